#include "services/vkModifyGate.h"

#include "io/vkCheckout.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "foundation/vkPrompt.h"
#include "services/vkCheckoutQuestion.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFrameFace.h"
#include "services/vkMessageBox.h"
#include "services/vkNativeWidget.h"
#include "services/vkPrivileges.h"
#include "services/vkServiceHooks.h"
#include "scripting/vkInterfaces.h"

#include <optional>

#include <wx/app.h>
#include <wx/toplevel.h>

#include <wx/textentry.h>
#include <wx/thread.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace
{
void LockServedDocument(tcDocument* pDoc)
{
    if (tServiceHooks().fLockServedDocumentForGuiEdit)
        tServiceHooks().fLockServedDocumentForGuiEdit(pDoc);
}
} // namespace

std::wstring tReadOnlyDocumentText(tcDocument* pDoc)
{
    const wchar_t* sType = tIsTMXDocument(pDoc) ? L"TMX" : tIsXLIFFDocument(pDoc) ? L"XLIFF" : L"XML";
    return std::wstring(L"This ") + sType +
           L" document is open read-only: TMX, XLIFF and XML documents are opened to be read, searched and "
           L"saved again, and their content cannot be edited here. What you type in it is not taken.";
}

std::wstring tReadOnlyDocumentRoute()
{
    return L"To bring its units into a termbase: open the termbase, choose File > Open for Multi-Document "
           L"Smart-Search and add this file there, then right-click the file in that window and choose "
           L"\"Auto-add all entries from selected document(s)\".";
}

namespace
{
// A box after the event that asked has been handled, once per opened
// document for each kind of refusal: the keys after the first are dropped
// quietly.
void TellOncePerDocument(tcDocument* pDoc, const std::wstring& sBoxText, unsigned long long& nToldHandle)
{
    if (pDoc->GetHandle() == nToldHandle)
        return;
    nToldHandle = pDoc->GetHandle();
    if (tPromptNoUserInteraction())
    {
        tMessageBox(sBoxText.c_str(), nullptr, wxICON_INFORMATION);
        return;
    }
    // The box belongs to the program's window; without one nobody reads it.
    if (!wxTheApp || !tFrameParent() || !tPromptMayShowModal())
        return;
    // Shown after the key or command that asked has been handled, so that no
    // dialog opens inside a key handler; the control typed in gets the
    // keyboard back.
    wxWeakRef<wxWindow> pFocus(wxWindow::FindFocus());
    wxTheApp->CallAfter([sBoxText, pFocus] {
        if (!tFrameParent())
            return;
        tMessageBox(sBoxText.c_str(), nullptr, wxICON_INFORMATION, pFocus ? wxGetTopLevelParent(pFocus.get()) : nullptr);
        if (pFocus)
            pFocus->SetFocus();
    });
}

// A user without the right to edit entries of a document that may be
// edited: said once per document, so that a dropped key is not taken for a
// fault of the editor. The gate's answer stays a plain false for its
// callers; only this box is added, and only once, so typing is not
// interrupted by a box per key.
void TellNoEditRight(tcDocument* pDoc)
{
    if (!pDoc || tIsXMLTypeDocument(pDoc) || !wxIsMainThread())
        return;
    tcUser* pUser = pDoc->GetCurrentUser();
    const std::wstring sText = L"You may not change entries of this document" +
                               (pUser && !pUser->m_sName.empty() ? L" (user \"" + pUser->m_sName + L"\")"
                                                                 : std::wstring()) +
                               L": your user has no right to edit entries. What you type is not taken.";
    vkLog(L"No edit right: %ls", sText.c_str());
    static unsigned long long s_nToldHandle = 0;
    TellOncePerDocument(pDoc, sText, s_nToldHandle);
}
} // namespace

void tTellDocumentReadOnly(tcDocument* pDoc, bool bBox)
{
    if (!pDoc || !tIsXMLTypeDocument(pDoc) || !wxIsMainThread())
        return;
    const std::wstring sText = tReadOnlyDocumentText(pDoc);
    if (!bBox)
    {
        vkLog(L"Read-only document: %ls", sText.c_str());
        tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sText});
        return;
    }
    static unsigned long long s_nToldHandle = 0;
    if (pDoc->GetHandle() == s_nToldHandle)
        return;
    vkLog(L"Read-only document: %ls", sText.c_str());
    // The box has room for the way on, where the document holds units.
    const bool bUnits = tIsTMXDocument(pDoc) || tIsXLIFFDocument(pDoc);
    TellOncePerDocument(pDoc, bUnits ? sText + L"\n\n" + tReadOnlyDocumentRoute() : sText, s_nToldHandle);
}

namespace
{
// Check-out questions waiting for their answer.
int s_nCheckoutQuestions = 0;
// The field a caller found again after the check-out read the entry anew.
wxWeakRef<wxWindow> s_pReloadedField;
// The user's key press or click (the toolkit's time of it) whose check-out
// question was answered No last.
unsigned s_nDeclinedAction = 0;

// The keys typed while the question was up, typed into the field; command
// keys are not carried out, and said.
void TypeQueuedKeys(wxWindow* pField, const std::vector<tsQueuedKey>& aKeys)
{
    const int nNotTyped = tTypeQueuedKeys(pField, aKeys);
    if (nNotTyped > 0)
    {
        const std::wstring sText = std::to_wstring(nNotTyped) +
                                   L" command key(s) typed while the check-out question was up were not "
                                   L"carried out; press them again.";
        vkLog(L"RequestModify: %ls", sText.c_str());
        tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sText});
    }
}
} // namespace

void tCheckoutReloadedField(wxWindow* pField) { s_pReloadedField = pField; }

const wchar_t* const g_sCheckoutDeclinedText =
    L"The entry was not checked out, so what you typed was not taken; type again to be asked again.";

bool tCheckoutQuestionIsUp() { return s_nCheckoutQuestions > 0; }

bool tRequestModifyInDocument(tcDocument* pDoc, tcIO* pIO, tcNode* pNode, teChangedStatus* pStatus, bool bSilent,
                              wxWindow* pParent, void* pContext)
{
    teChangedStatus eLocal = CHANGEDSTATUS_NONE;
    teChangedStatus& eStatus = pStatus ? *pStatus : eLocal;
    eStatus = CHANGEDSTATUS_NONE;
    if (!pNode)
        return false;
    // What the caller changes next must reach a served document's requests
    // whole; the check-out below may reload the entry already.
    LockServedDocument(pDoc);
    if (!pDoc || !pIO)
        return true;
    if (!tMayEditEntries(pDoc))
    {
        // Automatic check-outs ask nothing, but a key refused for the
        // user's rights is still said.
        if (!bSilent)
        {
            tTellDocumentReadOnly(pDoc);
            TellNoEditRight(pDoc);
        }
        return false;
    }
    if (g_Options.m_bAutoCheckout)
        bSilent = true;
    auto it = g_CheckoutControllers.find(pDoc);
    if (it == g_CheckoutControllers.end() || !it->second)
        return true;
    // One question at a time: asked again from inside the first one's event
    // loop, the user answered twice and the second check-out worked on an
    // entry the first had just replaced.
    const bool bAsks = !bSilent && wxIsMainThread() && it->second->WouldAsk(pNode);
    if (bAsks && s_nCheckoutQuestions > 0)
    {
        vkLog(L"RequestModify: a check-out question is up already; not asked again");
        return false;
    }
    // One key asks once: the key whose question was answered No can reach
    // the gate again while it is still being handled (its character after
    // its key going down), and the user saw the same question again.
    const unsigned nAction = bAsks ? tNativeCurrentEventTime() : 0;
    if (bAsks && nAction != 0 && nAction == s_nDeclinedAction)
    {
        vkLog(L"RequestModify: the check-out was declined for this key already; not asked again");
        return false;
    }
    // A check-out question takes the keyboard; the control the user was
    // typing in gets it back, so the keys typed next reach the entry.
    wxWeakRef<wxWindow> pFocus(!bSilent && wxIsMainThread() ? wxWindow::FindFocus() : nullptr);
    // Its caret and selection too: a text box given the focus back selects
    // all its text, and the next key then replaced the whole field.
    auto* pTextFocus = dynamic_cast<wxTextEntryBase*>(pFocus.get());
    const wxString sTextBefore = pTextFocus ? pTextFocus->GetValue() : wxString();
    long nFrom = 0, nTo = 0;
    if (pTextFocus)
        pTextFocus->GetSelection(&nFrom, &nTo);
    // The program's own question, which keeps the keys typed while it is up.
    static const bool s_bQuestion = (tSetCheckoutQuestion(&tAskCheckoutQuestion), true);
    (void)s_bQuestion;
    std::optional<tcCheckoutKeyHold> keyHold;
    if (bAsks)
    {
        ++s_nCheckoutQuestions;
        s_pReloadedField = nullptr;
        keyHold.emplace(pFocus ? wxGetTopLevelParent(pFocus.get()) : tFrameParent());
    }
    const bool bResult = it->second->RequestModify(pNode, eStatus, bSilent, pParent, pContext);
    keyHold.reset();
    if (bAsks)
    {
        --s_nCheckoutQuestions;
        s_nDeclinedAction = !bResult && eStatus == CHANGEDSTATUS_NONE ? nAction : 0;
    }
    const std::vector<tsQueuedKey> aKeys = tTakeCheckoutQuestionKeys();
    // Declined: the key that asked is not taken, nor those typed while the
    // question was up, and the user is told so rather than left wondering
    // where they went.
    if (!bResult && eStatus == CHANGEDSTATUS_RELOADED && !aKeys.empty() && wxTheApp)
    {
        // Checked out, and the stored entry replaced the one typed at: the
        // keys follow the key that asked into the field as the caller shows
        // it again, where it placed the caret in the new text. A caller
        // that could not find the field again leaves them dropped, said.
        wxTheApp->CallAfter([aKeys] {
            wxWindow* pField = s_pReloadedField.get();
            s_pReloadedField = nullptr;
            if (pField)
            {
                TypeQueuedKeys(pField, aKeys);
                return;
            }
            const std::wstring sText = L"The entry was checked out and shows its stored version, which changed "
                                       L"meanwhile; the keys typed while you were asked were not taken.";
            vkLog(L"RequestModify: %ls", sText.c_str());
            tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sText});
        });
    }
    else if (!bResult && eStatus == CHANGEDSTATUS_NONE &&
             (!aKeys.empty() || (bAsks && it->second->WouldAsk(pNode))))
    {
        vkLog(L"RequestModify: %ls (%d key(s) typed meanwhile)", g_sCheckoutDeclinedText,
              static_cast<int>(aKeys.size()));
        tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {std::wstring(g_sCheckoutDeclinedText)});
    }
    // Checked out: the keys typed while the question was up follow the key
    // that asked, once the field has taken that one.
    if (bResult && !aKeys.empty() && pFocus && wxTheApp)
        wxTheApp->CallAfter([pFocus, aKeys] {
            if (pFocus)
                TypeQueuedKeys(pFocus.get(), aKeys);
        });
    if (pFocus && wxWindow::FindFocus() != pFocus.get())
    {
        if (wxWindow* pTop = wxGetTopLevelParent(pFocus.get()))
            pTop->Raise();
        pFocus->SetFocus();
    }
    // Only in the text it was made in; a text the check-out replaced gets
    // its caret from the caller. The toolkit may select all once more when
    // its focus event arrives, so that is undone after the event too.
    if (bAsks && pFocus && pTextFocus && pTextFocus->GetValue() == sTextBefore)
    {
        pTextFocus->SetSelection(nFrom, nTo);
        const bool bWasAll = nFrom == 0 && nTo == pTextFocus->GetLastPosition();
        if (!bWasAll && wxTheApp)
            wxTheApp->CallAfter([pFocus, pTextFocus, sTextBefore, nFrom, nTo] {
                long nNowFrom = 0, nNowTo = 0;
                if (!pFocus || pTextFocus->GetValue() != sTextBefore)
                    return;
                pTextFocus->GetSelection(&nNowFrom, &nNowTo);
                if (nNowFrom == 0 && nNowTo == pTextFocus->GetLastPosition() && nNowTo > 0)
                    pTextFocus->SetSelection(nFrom, nTo);
            });
    }
    return bResult;
}

bool tRequestModifyInDocument(tcDocument* pDoc, tcIO* pIO, tcNode* pNode, bool bSilent, wxWindow* pParent,
                              void* pContext)
{
    return tRequestModifyInDocument(pDoc, pIO, pNode, nullptr, bSilent, pParent, pContext);
}

bool tRequestModify(tcNode* pNode, teChangedStatus* pStatus, bool bSilent, wxWindow* pParent)
{
    if (pStatus)
        *pStatus = CHANGEDSTATUS_NONE;
    if (!pNode)
        return false;
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    if (!pIO)
    {
        LockServedDocument(tApp() ? tApp()->GetCurrentDoc() : nullptr);
        return true;
    }
    return tRequestModifyInDocument(pIO->GetDoc(), pIO, pNode, pStatus, bSilent, pParent, nullptr);
}

bool tEditWouldAsk(tcNode* pNode)
{
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    tcDocument* pDoc = pIO ? pIO->GetDoc() : nullptr;
    if (!pNode || !pDoc || g_Options.m_bAutoCheckout || !tMayEditEntries(pDoc))
        return false;
    auto it = g_CheckoutControllers.find(pDoc);
    return it != g_CheckoutControllers.end() && it->second && it->second->WouldAsk(pNode);
}

bool tRequestModify(tcNode* pNode, bool bSilent, wxWindow* pParent)
{
    return tRequestModify(pNode, static_cast<teChangedStatus*>(nullptr), bSilent, pParent);
}
