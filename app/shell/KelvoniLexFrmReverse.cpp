// The Entry menu's reversal commands: one entry, or the whole section, into
// the other section of a two-section dictionary.
#include "shell/KelvoniLexFrm.h"

#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkFrameCommands.h"
#include "tree/DlgReverse.h"
#include "tree/Reverse.h"
#include "tree/vkEditHelpers.h"
#include "services/vkPrivileges.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"

namespace
{
// Both rights are needed together: having only one of them still ends in a warning and false. The
// refusal is reported here, so the callers just return without a message of their own.
bool MayReverse(tcDocument* pDoc)
{
    if (tMayCreateEntries(pDoc) && tMayEditEntries(pDoc))
        return true;
    // A read-only document type is no missing right.
    if (tIsXMLTypeDocument(pDoc))
        vkLogVisibleWarning(L"%s", tReadOnlyDocumentText(pDoc).c_str());
    else
        vkLogVisibleWarning(L"Reversing needs the privileges to create and to edit entries.");
    return false;
}
}

// Unbind merely returns false when nothing was bound, so the first call works like any later one.
// Without the Unbind pair, a second call would leave two bindings per ID.
void CFrameWindow::BindReverseCommands()
{
    // The menus may be built again; a handler is bound once.
    Unbind(wxEVT_MENU, &CFrameWindow::OnEntryReverse, this, ID_ENTRY_REVERSE);
    Unbind(wxEVT_MENU, &CFrameWindow::OnEntryReverseSection, this, ID_ENTRY_REVERSE_SECTION);
    Bind(wxEVT_MENU, &CFrameWindow::OnEntryReverse, this, ID_ENTRY_REVERSE);
    Bind(wxEVT_MENU, &CFrameWindow::OnEntryReverseSection, this, ID_ENTRY_REVERSE_SECTION);
}

// Exactly two sections are required, so that "the other section" is unambiguous: a dictionary with
// one or three gives false, as does having no document or no dictionary.
bool CFrameWindow::ReverseAvailable()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    return pDict && pDict->GetNumLanguages() == 2;
}

// Works on the entry selected in the current section window. The dialog only collects the choices;
// the writing happens here after OK, so cancelling leaves the dictionary unchanged by this
// handler.
void CFrameWindow::OnEntryReverse(wxCommandEvent&)
{
    tiSectionFace* pWindow = tSectionFace(GetSelectedSectionWindow());
    tcDocument* pDoc = pWindow ? pWindow->GetDocument() : nullptr;
    tcEntry* pEntry = pWindow ? pWindow->GetSelectedEntry() : nullptr;
    // A missing selection or target section ends the command silently, whereas missing rights are
    // reported by MayReverse.
    if (!pEntry || !ReverseAvailable() || !tReverseOtherSection(static_cast<tcLanguage*>(tGetNodeSection(pEntry))))
        return;
    if (!MayReverse(pDoc))
        return;
    CDlgReverse dlg(this, pDoc, pEntry);
    // The order matters: tEditWithUser is asked first, and if it refuses, the dialog is never
    // shown.
    if (!tEditWithUser() || dlg.ShowModal() != wxID_OK)
        return;
    // Starts at zero because the call reports refused entries through this pointer, separately
    // from the count it returns. Both can be above zero after one run, for example 5 written and 2
    // refused.
    int nRefused = 0;
    const int nWritten = tWriteReverseCandidates(dlg, &nRefused);
    vkLog(L"Reverse entry: %d translation equivalents written", nWritten);
    if (nRefused > 0)
        vkLogVisibleWarning(L"Reverse entry: %d entries could not be changed (checked out or locked) and were left out.",
                            nRefused);
    // The other section may have no window, in which case there is nothing to refresh. The dialog
    // object is still in scope, so its m_pOther can be read after it closes.
    if (tiSectionFace* pOther = tSectionFace(GetLanguageWindow(dlg.m_pOther)))
        pOther->RefreshEverything();
}

// Follows the same order of checks as OnEntryReverse but needs only a section, not a selected
// entry. After OK, this handler makes no write call and reports no counts; it only refreshes the
// other section's window.
void CFrameWindow::OnEntryReverseSection(wxCommandEvent&)
{
    tiSectionFace* pWindow = tSectionFace(GetSelectedSectionWindow());
    tcDocument* pDoc = pWindow ? pWindow->GetDocument() : nullptr;
    tcLanguage* pSection = pWindow ? pWindow->GetLanguage() : nullptr;
    if (!pSection || !ReverseAvailable() || !tReverseOtherSection(pSection))
        return;
    if (!MayReverse(pDoc))
        return;
    CDlgReverseAll dlg(this, pSection);
    if (!tEditWithUser() || dlg.ShowModal() != wxID_OK)
        return;
    if (tiSectionFace* pOther = tSectionFace(GetLanguageWindow(dlg.m_pOther)))
        pOther->RefreshEverything();
}
