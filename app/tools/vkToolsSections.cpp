// The section tools: rename, add and delete language sections, and the
// section editor dialog that also moves them.
#include "tools/vkToolsSections.h"
#include "tools/vkTools.h"

#include "commands/vkSectionWindows.h"
#include "database/vkODBC.h"
#include "services/vkDatabaseIOTypes.h"
#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "options/vkDlgProperties.h"
#include "services/vkServiceHooks.h"
#include "services/vkSectionFace.h"
#include "services/vkMessageBox.h"
#include "services/vkTextInput.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"
#include "services/vkPrivileges.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
// Either switch alone is enough to suppress the questions. Callers then go on as if the user had
// agreed.
bool tNoUser() { return g_App.GetNoUserInteraction() || tPromptNoUserInteraction(); }

// Only an explicit Yes counts; a box that is closed or answered in another way is taken as No.
bool tAskYesNo(const std::wstring& sText, const char* sTitleKey)
{
    return tPromptMessageBox(sText, tLocText(sTitleKey), wxYES_NO | wxICON_WARNING, wxNO) == wxYES;
}

// The common refusals, told over pParent; the selected section window when
// all pass.
tiSectionFace* tSectionToolWindow(wxWindow* pParent)
{
    // The order of the tests matters: the later ones use the window and its document, which the
    // earlier ones have shown to exist. Apart from a missing frame, each refusal is told here, so
    // a caller that gets null just returns.
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return nullptr;
    tiSectionFace* pWindow = pFrame->GetSelectedSectionFace();
    if (!pWindow || !pWindow->GetDocument())
    {
        // An open document whose window is still being made is no missing one.
        if (g_App.GetCurrentDoc())
            tToolWindowNotReady();
        else
            tMessageBox(L"Please first open or select the desired document", nullptr, 0, pParent);
        return nullptr;
    }
    if (!pWindow->IsLanguageSection())
    {
        tMessageBox(L"This is not yet supported for generic XML documents, or other documents that don't have a "
                    L"multi-section Vantor/wqTerm/wqDatabase-style DTD",
                    nullptr, 0, pParent);
        return nullptr;
    }
    if (tIsCurrentIODatabase(pWindow->GetDocument()))
    {
        tMessageBox(L"This cannot be performed directly on ODBC datasources, but you can work around this by first "
                    L"doing 'Save as' to a Vantor file (or wqTerm/wqDatabase file, as relevant) and then re-save as "
                    L"ODBC afterwards.",
                    nullptr, 0, pParent);
        return nullptr;
    }
    // The level asked for is the same as in CEditSections::OnCommandGeneric; the two should change
    // together.
    if (!tUserHasPrivilege(100, pWindow->GetDocument()))
    {
        tMessageBox(L"Sorry, you currently need DTD edit privileges in order to carry out this action", nullptr, 0,
                    pParent);
        return nullptr;
    }
    return pWindow;
}

void tAdvancedUsersWarning(wxWindow* pParent)
{
    tMessageBox(L"Warning: This functionality is for advanced users only. Use only if you know what you are doing, "
                L"and test first on a copy of your data before attempting this on your actual data.",
                nullptr, 0, pParent);
}

void tLogFields(const std::vector<tsTextInputField>& aFields)
{
    vkLog(L"SETTINGS/FIELDS:");
    for (const tsTextInputField& f : aFields)
        vkLog(L"'%s' (%s)", f.m_sResult.c_str(), f.m_sLabel.c_str());
}

// Attribute 1 holds the section's name, and tEditSectionOver writes to the same ID. A null section
// or an unset attribute gives an empty string, so callers can join the result to other text
// without a test.
std::wstring tSectionName(tcNode* pSection)
{
    const wchar_t* s = pSection ? pSection->GetAttributeSByID(1) : nullptr;
    return s ? s : L"";
}
}  // namespace

// The form without a parent is for callers that have no dialog open; the section editor calls the
// other one with its own top-level window.
void tEditSection() { tEditSectionOver(nullptr); }

void tEditSectionOver(wxWindow* pParent)
{
    vkLog(L"tEditSection");
    tiSectionFace* pWindow = tSectionToolWindow(pParent);
    if (!pWindow)
        return;
    tcNode* pSection = pWindow->GetLanguage();
    if (!pSection)
        return;
    tcDocument* pDoc = pWindow->GetDocument();
    const std::wstring sName = tSectionName(pSection);
    const std::wstring sLang = tGetXMLLang(pSection);
    // The results are read back by position, [0] for the name and [1] for the language, so the
    // order of the fields here must match the uses below.
    std::vector<tsTextInputField> aFields = {tsTextInputField(L"Name", sName),
                                             tsTextInputField(L"xml:lang", sLang)};
    if (!tShowTextInputDialog(pParent, aFields, L"Edit section details", L"Edit section details"))
        return;
    tLogFields(aFields);
    // Confirming the dialog without an edit leaves before SetDirty, so the document is not marked
    // as changed for nothing.
    if (aFields[0].m_sResult == sName && aFields[1].m_sResult == sLang)
        return;
    wxBusyCursor busy;
    pSection->SetAttributeSByID(1, aFields[0].m_sResult.c_str());
    // The language is written only if the section's element type has such an attribute and its
    // type is ATTR_CDATA. Otherwise the name alone is changed.
    tcAttribute* pLang = tGetXMLLangAttr(pSection->GetElement());
    if (pLang && pLang->GetType() == ATTR_CDATA)
        pSection->SetAttributeDisplayByString(pLang, aFields[1].m_sResult.c_str(), false, L",");
    pDoc->SetDirty();
    // The titles are refreshed after the attributes have been written, so that the frame can pick
    // up the new values.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->UpdateTabTitles();
}

void tAddSection() { tAddSectionOver(nullptr); }

void tAddSectionOver(wxWindow* pParent)
{
    vkLog(L"tAddSection");
    // The warning comes before the checks, so it is also shown when tSectionToolWindow goes on to
    // refuse.
    tAdvancedUsersWarning(pParent);
    tiSectionFace* pWindow = tSectionToolWindow(pParent);
    if (!pWindow)
        return;
    tcDocument* pDoc = pWindow->GetDocument();
    // Without a user the question is skipped, but the text input dialog below is still called and
    // can end the tool.
    if (!tNoUser() &&
        !tAskYesNo(tLocText("GENERIC_CONFIRM_DANGEROUS") +
                       L"\n\nThis tool will add a new 'section' to your document. Make sure you have a backup first, "
                       L"and only use this if you know what you are doing. This tool is for advanced users.",
                   "MESSAGETITLE_WARNING"))
        return;
    std::vector<tsTextInputField> aFields = {tsTextInputField(L"[Optional] Name", L"")};
    // The name may stay empty and is then passed to AddLanguage as it is; only leaving the dialog
    // stops the tool.
    if (!tShowTextInputDialog(pParent, aFields, L"Enter details for new section", L"Enter details for new section"))
        return;
    tLogFields(aFields);
    tcDictionary* pRoot = pDoc->GetDictionary();
    if (!pRoot)
        return;
    {
        // The inner block limits the busy cursor to the change itself, so it is gone before the
        // frame reacts to the new section.
        wxBusyCursor busy;
        vkLog(L"tAddSection:Adding section(%s)", aFields[0].m_sResult.c_str());
        pRoot->AddLanguage(aFields[0].m_sResult, 0);
        pDoc->SetDirty();
    }
    // A new section changes the number of sections, so the frame is told through
    // OnSectionsChanged, where a rename needs only UpdateTabTitles.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->OnSectionsChanged();
}

void tDeleteSelectedSection() { tDeleteSelectedSectionOver(nullptr); }

// Checks, asks twice, closes the section windows, deletes the nodes and then lets the frame react.
// The last three steps must keep this order, since the windows refer to the nodes that are
// deleted.
void tDeleteSelectedSectionOver(wxWindow* pParent)
{
    vkLog(L"tDeleteSelectedSection");
    tAdvancedUsersWarning(pParent);
    tiSectionFace* pWindow = tSectionToolWindow(pParent);
    if (!pWindow)
        return;
    tcDocument* pDoc = pWindow->GetDocument();
    // A document keeps at least one section: with two the deletion may go on, with one it stops
    // here.
    if (pDoc->GetNumSections() <= 1)
    {
        vkLogVisibleWarning(L"Already only one section");
        return;
    }
    tcNode* pSection = pWindow->GetLanguage();
    if (!pSection)
    {
        vkLogVisibleWarning(L"No selected section");
        return;
    }
    // Both questions must be answered with Yes. Without a user both are skipped and the section is
    // deleted unasked.
    if (!tNoUser())
    {
        if (!tAskYesNo(L"WARNING: This is extremely dangerous.", "MESSAGETITLE_CONFIRM"))
            return;
        // The number shown is that of the section's direct children, read before anything is
        // removed.
        const std::wstring sText = L"Are you absolutely sure you want to delete the entire selected section?\n\n"
                                   L"Section name: " +
                                   tSectionName(pSection) + L"\nNumber of entries that will be deleted: " +
                                   std::to_wstring(pSection->GetNumChildren()) +
                                   L"\n\nThis cannot be undone. Make sure you have a backup before proceeding.";
        if (!tAskYesNo(sText, "MESSAGETITLE_CONFIRM"))
            return;
    }
    vkLog(L"tDeleteSelectedSection:DeleteTreeFromDoc");
    // The windows let go of the section before its nodes go.
    tiFrameFace* pFrame = tFrameFace();
    // pWindow may be gone after this call and must not be used again. The document and the section
    // were fetched from it beforehand and are all that is needed from here on.
    if (pFrame)
        pFrame->DestroySectionWindows();
    tDelFromDoc(pDoc, pSection);
    pDoc->SetDirty();
    vkLog(L"tDeleteSelectedSection:OnSectionsChanged");
    // Told only once the section has left the document, so that the frame sees the shortened list
    // of sections.
    if (pFrame)
        pFrame->OnSectionsChanged();
    vkLog(L"tDeleteSelectedSection:Done");
}

namespace
{
enum
{
    // The values count up from 27801, so the list gets 27806. The toolbar entries are bound one by
    // one, which means a new ID also needs a line in the constructor's table.
    ID_SECTIONS_EDIT = 27801,
    ID_SECTIONS_MOVEUP,
    ID_SECTIONS_MOVEDOWN,
    ID_SECTIONS_DELETE,
    ID_SECTIONS_ADD,
    ID_SECTIONS_LIST
};
}  // namespace

// The panel keeps the document as a plain pointer and does not delete it, so the document must
// outlive the panel. A null pointer trips the assertion and leaves the list empty.
CEditSections::CEditSections(wxWindow* pParent, tcDocument* pDoc)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), m_pDoc(pDoc)
{
    tSoftAssert(m_pDoc != nullptr, __FILE__, __LINE__, "m_pDoc!=NULL");
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NOICONS);
    // Each row ties an ID and a label to a command name. OnCommandGeneric compares these names as
    // text, so a name changed here without its branch there makes the button do nothing.
    const struct
    {
        int nID;
        const wchar_t* sLabel;
        const wchar_t* sCommand;
    } aTools[] = {{ID_SECTIONS_EDIT, L"Rename/Edit", L"Edit"},
                  {ID_SECTIONS_MOVEUP, L"Move up", L"MoveUp"},
                  {ID_SECTIONS_MOVEDOWN, L"Move down", L"MoveDown"},
                  {ID_SECTIONS_DELETE, L"Delete", L"Delete"},
                  {ID_SECTIONS_ADD, L"Add", L"Add"}};
    for (const auto& t : aTools)
    {
        m_pToolBar->AddTool(t.nID, t.sLabel, wxNullBitmap, t.sLabel);
        m_ControlMap.AddControl(t.nID, t.sCommand);
        // The handler is bound to the toolbar and to the panel. It does not skip the event, so a
        // click handled at the toolbar does not travel on to the panel and run twice. The second
        // binding serves events sent to the panel directly.
        m_pToolBar->Bind(wxEVT_TOOL, &CEditSections::OnCommandGeneric, this, t.nID);
        Bind(wxEVT_TOOL, &CEditSections::OnCommandGeneric, this, t.nID);
    }
    // Realize must follow the last AddTool, as it lays out the tools added so far.
    m_pToolBar->Realize();
    pSizer->Add(m_pToolBar, 0, wxEXPAND);
    m_pList = new wxListCtrl(this, ID_SECTIONS_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, L"Number");
    m_pList->InsertColumn(1, L"Name", wxLIST_FORMAT_LEFT, 300);
    m_pList->InsertColumn(2, L"xml:lang");
    m_pList->InsertColumn(3, L"ID");
    pSizer->Add(m_pList, 1, wxEXPAND);
    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CEditSections::OnListItemActivated, this);
    // Selecting a row does the same as activating it, so one click is enough to bring the
    // section's tab to the front.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CEditSections::OnListItemActivated, this);
    SetSizer(pSizer);
    // This comes last because it fills m_pList and relies on the four columns being there.
    RefreshSectionList();
}

CEditSections::~CEditSections() = default;

// Rebuilds the list from the document. Row i stands for section i, an equality that
// OnListItemActivated and the move commands depend on, while the Number column counts from 1, so
// row 0 shows 1.
void CEditSections::RefreshSectionList()
{
    if (!m_pDoc || !m_pList)
        return;
    // Clearing the rows also loses the selection; a caller that wants a row selected has to set it
    // again afterwards.
    m_pList->DeleteAllItems();
    for (int i = 0; i < m_pDoc->GetNumSections(); ++i)
    {
        tcNode* pSection = m_pDoc->GetSection(i);
        const long n = m_pList->InsertItem(i, wxString::Format(L"%d", i + 1));
        // A missing section still gets a row, marked as an error. Leaving it out would shift the
        // rows after it away from their section numbers.
        m_pList->SetItem(n, 1, pSection ? wxString(tSectionName(pSection)) : wxString(L"(error)"));
        m_pList->SetItem(n, 2, pSection ? wxString(tGetXMLLang(pSection)) : wxString());
        m_pList->SetItem(n, 3, pSection ? wxString::Format(L"%d", static_cast<int>(pSection->GetID())) : wxString());
    }
}

void CEditSections::OnListItemActivated(wxListEvent& event)
{
    tiFrameFace* pFrame = tFrameFace();
    const long n = event.GetIndex();
    // The frame's tabs are left alone when another document has become current, or when the row no
    // longer matches a section because the document has changed since the list was filled.
    if (m_pDoc != g_App.GetCurrentDoc() || n < 0 || n >= m_pDoc->GetNumSections() || !pFrame)
        return;
    // A section without a window is passed over and the selected tab stays as it is.
    if (CSection* pWindow = pFrame->GetSectionWindow(m_pDoc->GetSection(static_cast<int>(n))))
        pFrame->SetSelectedTabBySectionWindow(pWindow);
}

void CEditSections::OnCommandGeneric(wxCommandEvent& event)
{
    const std::wstring sCommand = m_ControlMap.GetControlNameFromID(event.GetId());
    // The editor is modal: its boxes come over it, not behind it.
    wxWindow* const pOwner = wxGetTopLevelParent(this);
    vkLog(L"Command:%s", sCommand.c_str());
    // This check and the next are made here as well as in tSectionToolWindow, because the two move
    // commands change the document without passing through that function.
    if (!tUserHasPrivilege(100, m_pDoc))
    {
        vkLogVisibleWarning(L"Insufficient privileges, requires DTD edit privilges");
        return;
    }
    if (tIsCurrentIODatabase(m_pDoc))
    {
        tMessageBox(L"Sorry, these commands are not yet supported on ODBC datasources. You can work around this by "
                    L"first doing 'Save as' to a file, and then re-save as a new ODBC database/prefix afterwards.",
                    nullptr, 0, pOwner);
        return;
    }
    auto tRefreshPreviews = [] { RefreshAllPreviewWindows(); };
    // Edit and Delete act on the section window selected in the frame, whereas the moves read the
    // selected row of the list. OnListItemActivated brings the two together by switching the tab
    // when a row is selected.
    if (sCommand == L"Edit")
    {
        tEditSectionOver(pOwner);
        RefreshSectionList();
        tRefreshPreviews();
    }
    else if (sCommand == L"Delete")
    {
        tDeleteSelectedSectionOver(pOwner);
        RefreshSectionList();
    }
    else if (sCommand == L"Add")
    {
        tAddSectionOver(pOwner);
        RefreshSectionList();
    }
    else if (sCommand == L"MoveUp" || sCommand == L"MoveDown")
    {
        // The search starts before the first row. The list allows a single selection, so the first
        // hit is the only one, and a negative result means that no row is selected.
        const long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        const long n = m_pDoc->GetNumSections();
        if (i < 0)
            return;
        long j;
        if (sCommand == L"MoveUp")
        {
            // Row 0 has no neighbour above it. With three sections, rows 1 and 2 can move up.
            if (!(i > 0 && i < n))
                return;
            j = i - 1;
        }
        else
        {
            // The last row has no neighbour below it. With three sections, row 2 fails the test 2
            // < 2 and stays.
            if (!(i < n - 1))
                return;
            j = i + 1;
        }
        tcDictionary* pRoot = m_pDoc->GetDictionary();
        if (!pRoot)
            return;
        vkLog(L"SwopSections");
        // The root's children are its sections in order.
        pRoot->SwopChildren(static_cast<int>(i), static_cast<int>(j));
        vkLog(L"SwopSections:Done");
        // The window list runs parallel to the sections, so the same two places are exchanged to
        // keep each window at its section's index. If the list is too short to hold both places,
        // it is left alone.
        if (static_cast<size_t>(std::max(i, j)) < g_apWQWindows.size())
            std::swap(g_apWQWindows[static_cast<size_t>(i)], g_apWQWindows[static_cast<size_t>(j)]);
        m_pDoc->SetDirty();
        vkLog(L"SwopSections:OnSectionsChanged");
        // The windows themselves survive a move, so new titles are enough and OnSectionsChanged is
        // not called.
        if (tiFrameFace* pFrame = tFrameFace())
            pFrame->UpdateTabTitles();
        tRefreshPreviews();
        RefreshSectionList();
        // The refresh has dropped the selection. Selecting the new row j lets a repeated Move up
        // or Move down carry the same section further.
        m_pList->SetItemState(j, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        vkLog(L"SwopSections:Done");
    }
}

void tSectionEditor()
{
    vkLog(L"tSectionEditor");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return;
    // The expanded view is left before the test for a user, so this happens even when the dialog
    // is not shown.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->EnsureNotInExpandedView();
    // Without a user nobody could close the dialog.
    if (!tPromptMayShowModal())
    {
        vkLog(L"tSectionEditor: nobody to answer, not shown");
        return;
    }
    CDlgGeneric dlg(wxGetActiveWindow(), L"Section Editor [Advanced]", std::wstring());
    // The dialog is the panel's parent and destroys it when dlg goes out of scope, so there is no
    // delete here.
    auto* pPanel = new CEditSections(&dlg, pDoc);
    dlg.Init(pPanel);
    tFitToMinSize(&dlg, 800, 700);
    dlg.Centre();
    dlg.ShowModal();
}

void tInstallSectionEditorHook()
{
    // Until this has run, the hook does not lead to the editor. The function returns true whenever
    // it is called, also when tSectionEditor left without showing the dialog.
    tServiceHooks().Commands.fSectionEditor = [] {
        tSectionEditor();
        return true;
    };
}
