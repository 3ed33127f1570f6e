/*
 * Shows two documents side by side and lets the user add, merge, replace or delete entries in the
 * current one. The dialog loads the other document, hands both to its compare engine and acts as
 * the engine's view: the engine owns the compare items, and the list rows only point at them. A
 * change of a compare setting drops the items and compares again, while a change of a show filter
 * only rebuilds the rows. Selection is kept in two parallel vectors, items and row numbers, which
 * must change together. The preview is merely marked dirty and built on idle.
 */
#include "compare/vkDlgCompare.h"
#include "compare/vkBatchMerge.h"
#include "compare/vkCompareDTD.h"
#include "compare/vkCompareHost.h"
#include "compare/vkCompareList.h"
#include "compare/vkCompareText.h"
#include "compare/vkRestrict.h"

#include "foundation/vkAssert.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "settings/vkConfig.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkBookPages.h"
#include "services/vkLoadGuards.h"
#include "services/vkNativeWidget.h"
#include "services/vkPropertiesPanel.h"
#include "users/vkDlgLogon.h"
#include "services/vkPrivileges.h"
#include "users/vkUserPasswordKey.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <algorithm>

namespace
{
const wxColour kGrey(200, 200, 200);

// Turns a menu text into a button label by removing the ampersands and whatever follows the first
// tab: "&Tag all\tCtrl+T" becomes "Tag all".
std::wstring StripAccelerators(const std::wstring& s)
{
    std::wstring r;
    for (wchar_t c : s)
        if (c != L'&')
            r += c;
    const size_t nTab = r.find(L'\t');
    return nTab == std::wstring::npos ? r : r.substr(0, nTab);
}

// Returns null for a missing document, a missing dictionary or an index out of range, so a stale
// section number cannot reach GetLanguage.
tcLanguage* SectionOf(tcDocument* pDoc, int n)
{
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    return pDict && n >= 0 && n < pDict->GetNumLanguages() ? pDict->GetLanguage(n) : nullptr;
}
}

// Decides between the "newer" and "older" class of a differing pair. A right entry without a valid
// time is never newer; a left one without a valid time loses to any valid right time. Equal times
// count as not newer.
bool tCompareOtherIsNewer(tcNode* pLeft, tcNode* pRight)
{
    if (!pLeft || !pRight)
        return false;
    const wxDateTime tL = tGetChangedTimestamp(pLeft);
    const wxDateTime tR = tGetChangedTimestamp(pRight);
    if (!tR.IsValid())
        return false;
    if (!tL.IsValid())
        return true;
    return tL.IsEarlierThan(tR);
}

// Keeps the end of a long path, where the file name is. A text of 60 characters becomes "..." plus
// its last 47, 50 in all; one of exactly 50 is left whole.
std::wstring tCompareColumnTitle(const std::wstring& s)
{
    return s.size() >= 51 ? L"..." + s.substr(s.size() - 47) : s;
}

// Add and Select all appear twice because their keyboard shortcuts arrive as menu commands, while
// the buttons send button commands. Both have to lead to the same handler.
wxBEGIN_EVENT_TABLE(CDlgCompare, wxDialog)
    EVT_IDLE(CDlgCompare::CmpOnIdle)
    EVT_SIZE(CDlgCompare::OnSize)
    EVT_LIST_ITEM_SELECTED(ID_CMP_LIST, CDlgCompare::OnListSelect)
    EVT_LIST_ITEM_DESELECTED(ID_CMP_LIST, CDlgCompare::OnListDeselect)
    EVT_BUTTON(ID_CMP_DELETE, CDlgCompare::OnDelete)
    EVT_BUTTON(ID_CMP_TAG, CDlgCompare::OnTag)
    EVT_BUTTON(ID_CMP_ADD, CDlgCompare::OnAdd)
    EVT_MENU(ID_CMP_ADD, CDlgCompare::OnAdd)
    EVT_BUTTON(ID_CMP_MERGE, CDlgCompare::OnMerge)
    EVT_BUTTON(ID_CMP_REPLACE, CDlgCompare::OnReplace)
    EVT_BUTTON(ID_CMP_SCRIPT, CDlgCompare::OnCustomScript)
    EVT_BUTTON(ID_CMP_REPORT_FULL, CDlgCompare::OnSaveHTMLReportFull)
    EVT_BUTTON(ID_CMP_REPORT_SHOWN, CDlgCompare::OnSaveHTMLReport)
    EVT_CHECKBOX(ID_CMP_SHOW_ONLYLEFT, CDlgCompare::OnCheckShowOnlyInCurrent)
    EVT_CHECKBOX(ID_CMP_SHOW_ONLYRIGHT, CDlgCompare::OnCheckShowOnlyInOther)
    EVT_CHECKBOX(ID_CMP_SHOW_DIFFERENT, CDlgCompare::OnCheckShowDifferent)
    EVT_CHECKBOX(ID_CMP_SHOW_DIFFERENT_NEWER, CDlgCompare::OnCheckShowDifferentNewer)
    EVT_CHECKBOX(ID_CMP_SHOW_SAME, CDlgCompare::OnCheckShowSame)
    EVT_CHECKBOX(ID_CMP_SAMEID, CDlgCompare::OnCheckSameID)
    EVT_CHECKBOX(ID_CMP_ATTRTYPES_STRICT, CDlgCompare::OnCheckAttrTypesStrict)
    EVT_CHECKBOX(ID_CMP_AUTOSELECT, CDlgCompare::OnCheckAutoSelect)
    EVT_CHECKBOX(ID_CMP_DIFFCOUNTS, CDlgCompare::OnCheckDiffCounts)
    EVT_LIST_ITEM_SELECTED(ID_CMP_LEFT_LANGUAGE, CDlgCompare::OnSelectLeftLanguage)
    EVT_LIST_ITEM_SELECTED(ID_CMP_RIGHT_LANGUAGE, CDlgCompare::OnSelectRightLanguage)
    EVT_BUTTON(ID_CMP_APPLY, CDlgCompare::OnApply)
    EVT_BUTTON(ID_CMP_SELECTALL, CDlgCompare::CmpCmd)
    EVT_MENU(ID_CMP_SELECTALL, CDlgCompare::CmpCmd)
    EVT_CLOSE(CDlgCompare::OnClose)
wxEND_EVENT_TABLE()

CDlgCompare::CDlgCompare(const wchar_t* sOtherPath, wxWindow* pParent, tcDocument* pDoc, wxSize& size,
                         bool bCompareOutputText, tcCompareHost* pHost)
    : wxDialog(pParent, wxID_ANY, tLocText("MERGE_TITLE"), wxDefaultPosition, size,
               wxRESIZE_BORDER | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      m_bCompareOutputText(bCompareOutputText), m_pDocLeft(m_Engine.m_pDocLeft), m_pDocRight(m_Engine.m_pDocRight),
      m_apCompareItems(m_Engine.m_apCompareItems), m_apSelectedItems(m_Engine.m_apSelectedItems),
      m_anSelectedRows(m_Engine.m_anSelectedRows), m_pHost(pHost ? pHost : tFrameCompareHost())
{
    // The documents, items and selection used throughout the dialog are bound to the engine's
    // members in the initialiser list, so setting m_pDocLeft here also sets it for the engine. The
    // compare state holds document pointers of its own, which must be set alongside.
    m_Engine.m_bCompareOutputText = bCompareOutputText;
    vkLog(L"CDlgCompare");
    vkLog(L"CMP:CDlgCompare(%s)", sOtherPath ? sOtherPath : L"");
    tDebugContextEnter("DlgCompare");
    tSetWindowIcon(this, tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/Compare.png"));
    m_Engine.m_sOtherPath = sOtherPath ? sOtherPath : L"";
    m_pDocLeft = pDoc;
    m_Engine.m_CompareState.pDocLeft = pDoc;
    m_pDocRight = nullptr;
    m_Engine.m_CompareState.pDocRight = nullptr;
    m_Engine.m_pView = this;
    {
        wxBusyCursor busy;
        SExportOptions& o = m_Engine.m_ExportOptions;
        o.bUseFilter = false;
        o.bIncludeIncomplete = true;
        o.bNotes = true;
        o.bTimestamps = true;
        o.bUsernames = true;
        o.bHyperlink = false;
        o.bIncompleteMarker = true;
        o.bFrequency = false;
        o.bExpandTildes = false;
        o.bEntities = false;
        o.bNoTransforms = true;
        o.bShowAll = true;

        m_pList = new CCompareList(this, ID_CMP_LIST);
        // Label texts are built through this callback, since UpdateList fills the rows without
        // them. That spares a large compare from building texts for rows nobody looks at.
        m_pList->m_fLabels = [this](tsCompareRow& r) { FillLabels(r); };
        m_pList->SetFont(tDefaultInterfaceFont());
        tcIO* pIO = g_App.GetCurrentIO();
        const int nHalf = GetClientSize().GetWidth() / 2;
        // The data source text may be more than a file path, so it is masked before it appears as
        // a column title.
        const std::wstring sThisSource = pIO ? tMaskSecrets(pIO->GetDatasource().ToStdWstring()) : std::wstring();
        m_pList->InsertColumn(0, tCompareColumnTitle(sThisSource), wxLIST_FORMAT_LEFT, nHalf);
        m_pList->InsertColumn(1, tCompareColumnTitle(m_Engine.m_sOtherPath), wxLIST_FORMAT_LEFT, nHalf);

        m_pNotebook = new wxNotebook(this, ID_CMP_NOTEBOOK);
        m_pActionPage = new wxPanel(m_pNotebook, wxID_ANY);
        m_pSettingsPage = new wxPanel(m_pNotebook, wxID_ANY);
        m_pNotebook->AddPage(m_pActionPage, tLocText("MERGE_TAB_ACTION"), true);
        // Pages are added with the select flag set, so the notebook moves on with them; the
        // selection is put back to the first page once the controls exist.
        m_pNotebook->AddPage(m_pSettingsPage, tLocText("MERGE_TAB_SETTINGS"), true);
        m_pBatchMerge = new CBatchMerge(this, m_pNotebook);
        m_pBatchMerge->Init(pDoc);
        m_pNotebook->AddPage(m_pBatchMerge, tLocText("MERGE_TAB_BATCHMERGE"), true);
        m_pRestrict = new CRestrict(pDoc, this, m_pNotebook);
        m_pRestrict->CreateControls();
        m_pNotebook->AddPage(m_pRestrict, L"Merge restrictions", true);
        CreateDTDPage();

        auto* pSizer = new wxBoxSizer(wxVERTICAL);
        pSizer->Add(m_pList, 1, wxEXPAND | wxALL, 1);
        pSizer->Add(m_pNotebook, 1, wxEXPAND);
        SetSizer(pSizer);

        CreateActionPage();
        // Must run before the settings page is built, because the check boxes take their initial
        // state from the members read here.
        ReadSettings();
        CreateSettingsPage();

        // The other document is not loaded yet, so this disables the section controls. They are
        // evaluated again after a successful load.
        UpdateLanguageControls();
        m_pApplyButton->Enable(false);
        FillLanguageList(m_pLeftLanguageList, pDoc, 0);
        m_pNotebook->SetSelection(0);
        CentreOnParent(wxBOTH);
        Layout();
        // The pages got their controls after the notebook sized them.
        tLayOutBookPages(m_pNotebook);
    }
    // When the load fails or the log-on is refused, the dialog still opens, with an empty right
    // side. The restrictions page is told of the other document only after success.
    if (LoadAndDoCompare() && m_pRestrict)
        m_pRestrict->SetOtherDocument(m_pDocRight);

    wxAcceleratorEntry aEntries[2];
    aEntries[0].Set(wxACCEL_CTRL, WXK_INSERT, ID_CMP_ADD);
    aEntries[1].Set(wxACCEL_CTRL, static_cast<int>('A'), ID_CMP_SELECTALL);
    SetAcceleratorTable(wxAcceleratorTable(2, aEntries));
    // Registered after the first compare, so events raised while loading do not reach a half-built
    // dialog. The destructor removes both handlers.
    Evt_EntryChanged.AddHandler(this, &CDlgCompare::OnDocumentEvent);
    Evt_EntryPreDelete.AddHandler(this, &CDlgCompare::OnDocumentEvent);
    tDestroyWhenNativeWindowGoes(this);
}

CDlgCompare::~CDlgCompare()
{
    vkLog(L"~DlgCompare()");
    // Also when destroyed without a close (by its parent, or from outside):
    // whoever holds it must not keep a pointer to a window that is gone.
    if (m_pHost)
        m_pHost->CompareDialogClosed(this);
    // The order matters. The handlers go first so no event reaches a dying dialog, then the view
    // pointer, so cleaning the engine has no dialog to call back. The compare items refer to
    // entries of the other document and are therefore dropped before that document is freed.
    Evt_EntryPreDelete.RemoveHandler(this);
    Evt_EntryChanged.RemoveHandler(this);
    m_Engine.m_pView = nullptr;
    m_Engine.CleanExistingCompare();
    DeleteHTMLWindow(m_pPreview);
    FreeOtherDocument();
    tDebugContextLeave("DlgCompare");
}

// Does nothing when no document is loaded, so it may be called more than once. The compare state's
// pointer is cleared as well, or it would be left pointing at the deleted document.
void CDlgCompare::FreeOtherDocument()
{
    if (!m_pDocRight)
        return;
    m_pDocRight->DeleteDoc();
    delete m_pDocRight;
    m_pDocRight = nullptr;
    m_Engine.m_CompareState.pDocRight = nullptr;
}

void CDlgCompare::DeleteRow(int)
{
    // The engine already dropped the item; the rows follow the shown items.
    UpdateList();
}

// Rows hold plain pointers to compare items, so they have to go when the items do. The list is
// told afterwards so that it no longer asks for rows that are gone.
void CDlgCompare::ClearList()
{
    if (m_pList)
    {
        m_pList->m_aRows.clear();
        m_pList->RowsChanged();
    }
}

void CDlgCompare::EnableReports(bool bEnable)
{
    if (m_pSaveReportFullButton)
        m_pSaveReportFullButton->Enable(bEnable);
    if (m_pSaveReportShownButton)
        m_pSaveReportShownButton->Enable(bEnable);
}

void CDlgCompare::EnableApply(bool bEnable)
{
    if (m_pApplyButton)
        m_pApplyButton->Enable(bEnable);
}

// The log names an entry as its row shows it, without the change marks.
std::wstring CDlgCompare::EntryLabel(tcNode* pEntry) const
{
    // An entry that does not belong to the other document is labelled as one of the current
    // document. The zero counts keep stars and plus signs out of the label. A null entry gives an
    // empty text.
    tcDocument* pDoc = pEntry ? tGetNodeDoc(pEntry) : nullptr;
    return GetLemmaSignF(pDoc == m_pDocRight ? m_pDocRight : m_pDocLeft, pEntry, 0, 0, false);
}

void CDlgCompare::ShowPreview(const std::string& sPage)
{
    // Counts each page handed over, even when there is no preview window to show it.
    ++m_nPreviewBuilds;
    if (m_pPreview)
        m_pPreview->SetPage8(sPage);
}

void CDlgCompare::CreateDTDPage()
{
    auto* pPage = new wxPanel(m_pNotebook, wxID_ANY);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(new wxStaticText(pPage, wxID_ANY,
                                 L"Compare/Merge DTD [beta]. NB, make sure you have backups of your data before "
                                 L"attempting this."),
                0, wxALL, 2);
    const struct
    {
        const wchar_t* sLabel;
        const wchar_t* sName;
        const wchar_t* sTip;
    } aButtons[] = {{L"Compare DTDs", L"comparedtd", L"[Advanced] Compare DTDs [beta]"},
                    {L"Merge DTD", L"mergedtd", L"[Advanced] Merge DTDs [beta]"},
                    {L"Merge users", L"mergeusers", L"[Advanced] Merge users [beta]"}};
    // The buttons are created without fixed IDs. The name registered in the control map is what
    // links a button to its tooltip, so both must use the same text.
    for (const auto& b : aButtons)
    {
        auto* p = new wxButton(pPage, wxID_ANY, b.sLabel);
        m_ControlMap.AddControl(p, b.sName);
        m_Tooltips[b.sName] = b.sTip;
        p->Bind(wxEVT_BUTTON, &CDlgCompare::OnCompareMergeDTDCommand, this);
        pSizer->Add(p, 0, wxALL, 2);
    }
    tApplyControlTooltipsByName(m_ControlMap, m_Tooltips);
    pPage->SetSizer(pSizer);
    m_pNotebook->AddPage(pPage, L"Compare/Merge DTD [beta]", false);
}

void CDlgCompare::CreateActionPage()
{
    wxPanel* p = m_pActionPage;
    m_pDeleteButton = new wxButton(p, ID_CMP_DELETE, tLocText("MERGE_DELETE"));
    m_pTagButton = new wxButton(p, ID_CMP_TAG, StripAccelerators(tLocText("MENU_EDIT_TAG_ALL")));
    auto* pSelectAll = new wxButton(p, ID_CMP_SELECTALL, StripAccelerators(tLocText("GENERIC_SELECTALL")));
    // This button has no member of its own; the map makes it reachable by its ID.
    m_IdWindows[ID_CMP_SELECTALL] = pSelectAll;
    m_pAddButton = new wxButton(p, ID_CMP_ADD, tLocText("MERGE_ADD") + L" (Ctrl+Ins)");
    m_pMergeButton = new wxButton(p, ID_CMP_MERGE, tLocText("MERGE_MERGE"));
    m_pReplaceButton = new wxButton(p, ID_CMP_REPLACE, tLocText("MERGE_REPLACE"));
    m_pSaveReportFullButton = new wxButton(p, ID_CMP_REPORT_FULL, tLocText("MERGE_SAVEREPORT_FULL"));
    m_pSaveReportShownButton = new wxButton(p, ID_CMP_REPORT_SHOWN, tLocText("MERGE_SAVEREPORT_SHOWN"));
    // Disabled until there is something to act on: UpdateButtonStates switches the four edit
    // buttons by selection, EnableReports the two report buttons. Tag and Select all stay usable.
    for (wxButton* b : {m_pDeleteButton, m_pAddButton, m_pMergeButton, m_pReplaceButton, m_pSaveReportFullButton,
                        m_pSaveReportShownButton})
        b->Enable(false);
    // The preview calls back through a plain function, so the dialog travels as the owner pointer
    // and is cast back. A null link is passed on as an empty text.
    m_pPreview = CreateHTMLWindow(
        p, this,
        [](void* pOwner, const wchar_t* sLink) { return static_cast<CDlgCompare*>(pOwner)->OnLinkClicked(sLink ? sLink : L""); },
        nullptr, 0);

    // Two halves side by side; a narrow dialog puts the second below.
    auto* pRow = new wxWrapSizer(wxHORIZONTAL);
    auto* pLeft = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {m_pSaveReportFullButton, m_pSaveReportShownButton, m_pDeleteButton, m_pTagButton, pSelectAll})
        pLeft->Add(b, 0, wxALL, 1);
    // A stretching spacer takes up the spare width, so the buttons keep their size and stay at the
    // left of their half.
    pLeft->Add(1, 1, 1);
    auto* pRight = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* b : {m_pAddButton, m_pMergeButton, m_pReplaceButton})
        pRight->Add(b, 0, wxALL, 1);
    pRight->Add(1, 1, 1);
    pRow->Add(pLeft, 1, wxEXPAND);
    pRow->Add(pRight, 1, wxEXPAND);
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
    if (m_pPreview && m_pPreview->GetWindow())
        pSizer->Add(m_pPreview->GetWindow(), 1, wxEXPAND | wxALL, 1);
    p->SetSizer(pSizer);
}

void CDlgCompare::ReadSettings()
{
    if (wxConfigBase* pConfig = g_pConfig)
    {
        const wxString sPath = L"/Compare/";
        // A key that is absent reads as true, so with no saved settings all classes of rows are
        // shown.
        auto read = [&](const wchar_t* sKey, bool& b) { pConfig->Read(sPath + sKey, &b, true); };
        read(L"ShowOnlyInCurrent", m_bShowOnlyInCurrent);
        read(L"ShowOnlyInOther", m_bShowOnlyInOther);
        read(L"ShowDifferent", m_bShowDifferent);
        read(L"ShowDifferentNewer", m_bShowDifferentNewer);
        read(L"AutoSelect", m_bAutoSelect);
        read(L"DiffCounts", m_bDiffCounts);
        read(L"ShowSame", m_bShowSame);
        read(L"SameID", m_bSameID);
    }
    // These values live in the options store, not in the config read above. OnPropertyEdited reads
    // the /CompareMerge ones again; key names and defaults have to stay the same in both places.
    if (tcOptions* pOptions = tGetOptions())
    {
        m_Engine.m_bAttrTypesStrict = pOptions->GetBool(L"/Compare", L"AttrTypesStrict", true);
        m_Engine.m_bCompareElementTypeIDs = pOptions->GetBool(L"/CompareMerge", L"CompareElementTypeIDs", true);
        m_Engine.m_bCompareElementTypesByName =
            pOptions->GetBool(L"/CompareMerge", L"CompareElementTypesByName", false);
        m_bSkipDuplicateSubtreesDuringMerge =
            pOptions->GetBool(L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", true);
        m_Engine.m_bCompareNodeIDs = pOptions->GetBool(L"/CompareMerge", L"CompareNodeIDs", false);
        ReadCompareStateSettings(m_Engine.m_CompareState, pOptions);
    }
}

void CDlgCompare::CreateSettingsPage()
{
    wxPanel* p = m_pSettingsPage;
    auto* pTop = new wxBoxSizer(wxHORIZONTAL);
    auto* pGrid = new wxFlexGridSizer(5, 2, 1, 1);
    const struct
    {
        int nID;
        const char* sKey;
        bool bValue;
        wxColour fg, bg;
    } aShow[] = {
        {ID_CMP_SHOW_ONLYLEFT, "MERGE_SHOW_ONLYLEFT", m_bShowOnlyInCurrent, wxColour(0, 0, 128), kGrey},
        {ID_CMP_SHOW_ONLYRIGHT, "MERGE_SHOW_ONLYRIGHT", m_bShowOnlyInOther, wxColour(0, 128, 0), kGrey},
        {ID_CMP_SHOW_DIFFERENT, "MERGE_SHOW_DIFFERENT_OLDER", m_bShowDifferent, wxColour(192, 0, 0), kGrey},
        {ID_CMP_SHOW_DIFFERENT_NEWER, "MERGE_SHOW_DIFFERENT_NEWER", m_bShowDifferentNewer, wxColour(164, 0, 128),
         kGrey},
        {ID_CMP_SHOW_SAME, "MERGE_SHOW_SAME", m_bShowSame, *wxBLACK, *wxWHITE},
    };
    // The sample beside each check box uses the text colour its rows get in the list. The same
    // colours are written out in GetItemTextColour and UpdateList, so a change has to be made in
    // all three.
    for (const auto& s : aShow)
    {
        auto* pSample = new wxStaticText(p, wxID_ANY, L"[A]");
        pSample->SetForegroundColour(s.fg);
        pSample->SetBackgroundColour(s.bg);
        auto* pCheck = new wxCheckBox(p, s.nID, tLocText(s.sKey));
        pCheck->SetValue(s.bValue);
        // Check boxes are filed by their distance from ID_CMP_SHOW_ONLYLEFT, which itself gets
        // slot 0. The IDs used here and for the flags below must therefore not lie before it, nor
        // collide with one another.
        m_apChecks[s.nID - ID_CMP_SHOW_ONLYLEFT] = pCheck;
        pGrid->Add(pSample, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
        pGrid->Add(pCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    }
    pTop->Add(pGrid, 0, wxALL, 2);

    auto* pBox = new wxStaticBoxSizer(wxVERTICAL, p, tLocText("MERGE_SELECTLANGUAGES"));
    wxWindow* pBoxWindow = pBox->GetStaticBox();
    auto* pColumns = new wxBoxSizer(wxHORIZONTAL);
    auto makeList = [&](int nID) {
        // Above the least height the toolkit draws a list with its scroll
        // bars in (61 pixels here), which a list of 60 was squeezed below.
        auto* pList = new wxListCtrl(pBoxWindow, nID, wxDefaultPosition, wxSize(-1, 80),
                                     wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
        pList->InsertColumn(0, wxString());
        // A narrow dialog shares the box between both lists instead of
        // giving the first its full best width and squeezing the second.
        pList->SetMinSize(wxSize(100, 80));
        return pList;
    };
    auto* pLeftLabel = new wxStaticText(pBoxWindow, wxID_ANY, tLocText("MERGE_LEFTLANGUAGE"));
    auto* pRightLabel = new wxStaticText(pBoxWindow, wxID_ANY, tLocText("MERGE_RIGHTLANGUAGE"));
    m_pLeftLanguageList = makeList(ID_CMP_LEFT_LANGUAGE);
    m_pRightLanguageList = makeList(ID_CMP_RIGHT_LANGUAGE);
    auto* pLeftCol = new wxBoxSizer(wxVERTICAL);
    pLeftCol->Add(pLeftLabel, 0, wxALL, 1);
    pLeftCol->Add(m_pLeftLanguageList, 1, wxEXPAND | wxALL, 1);
    auto* pRightCol = new wxBoxSizer(wxVERTICAL);
    pRightCol->Add(pRightLabel, 0, wxALL, 1);
    pRightCol->Add(m_pRightLanguageList, 1, wxEXPAND | wxALL, 1);
    pColumns->Add(pLeftCol, 1, wxEXPAND);
    pColumns->Add(pRightCol, 1, wxEXPAND);
    pBox->Add(pColumns, 1, wxEXPAND);
    m_pApplyButton = new wxButton(pBoxWindow, ID_CMP_APPLY, tLocText("DIALOG_APPLY"));
    pBox->Add(m_pApplyButton, 0, wxALL, 2);
    pTop->Add(pBox, 1, wxEXPAND | wxALL, 2);

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pTop, 0, wxEXPAND);
    pSizer->Add(new wxStaticLine(p), 0, wxEXPAND | wxALL, 2);
    const struct
    {
        int nID;
        std::wstring sLabel;
        bool bValue;
    } aFlags[] = {
        {ID_CMP_SAMEID, tLocText("MERGE_REPLACE_SAMEID"), m_bSameID},
        {ID_CMP_ATTRTYPES_STRICT,
         L"Strict attribute type comparison (if attribute types differ, regard as different)",
         m_Engine.m_bAttrTypesStrict},
        {ID_CMP_AUTOSELECT, L"Automatically jump to selected entry in main window", m_bAutoSelect},
        {ID_CMP_DIFFCOUNTS, L"Show entry difference counts", m_bDiffCounts},
    };
    for (const auto& f : aFlags)
    {
        auto* pCheck = new wxCheckBox(p, f.nID, f.sLabel);
        pCheck->SetValue(f.bValue);
        m_apChecks[f.nID - ID_CMP_SHOW_ONLYLEFT] = pCheck;
        pSizer->Add(pCheck, 0, wxALL, 4);
    }
    if (tcOptions* pOptions = tGetOptions())
    {
        auto* pPanel = new CPropertiesPanel(p, pOptions, L"/CompareMerge");
        // An edit in the property panel leads to OnPropertyEdited, which reads the options again
        // and repeats the whole compare.
        pPanel->m_aChangeListeners.push_back(
            std::make_shared<CPropertiesPanel::tfChangeListener>([this](const tcVar&) { OnPropertyEdited(); }));
        pSizer->Add(pPanel, 3, wxEXPAND | wxALL, 2);
    }
    p->SetSizer(pSizer);
    // The controls UpdateLanguageControls enables or disables as a group when the number of
    // sections makes a choice meaningful or pointless.
    m_apLanguageControls = {pLeftLabel, pRightLabel, pBoxWindow, m_pLeftLanguageList, m_pRightLanguageList,
                            m_pApplyButton};
}

// Rows are numbered from 1 for the user while the row index stays the zero-based section number,
// so the third row reads "3." and stands for section 2. A section without a name shows "-".
void CDlgCompare::FillLanguageList(wxListCtrl* pList, tcDocument* pDoc, int nSelect)
{
    pList->DeleteAllItems();
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    for (int i = 0; pDict && i < pDict->GetNumLanguages(); ++i)
    {
        tcNode* pSection = pDict->GetSection(i);
        const wchar_t* sName = pSection ? pSection->GetAttributeSByID(1) : nullptr;
        pList->InsertItem(i, wxString::Format(L"%d. %s", i + 1, sName && *sName ? sName : L"-"));
    }
    pList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    // An index outside the list selects nothing. Selecting a row can raise the list's select
    // event, whose handler uses the Apply button, so that button has to exist before this is
    // called.
    if (nSelect >= 0 && nSelect < pList->GetItemCount())
        pList->SetItemState(nSelect, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// Loads the other document, logs on to it where needed and runs the first compare. False means
// that no other document is kept. It expects that none is loaded yet, because m_pDocRight is
// overwritten and not freed.
bool CDlgCompare::LoadAndDoCompare()
{
    m_Engine.CleanExistingCompare();
    auto* pDoc = new tcDocument();
    pDoc->CreateDoc(L"");
    _tGUID type{};
    tcIO* pIO = nullptr;
    if (g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"wqdict", type))
        pIO = g_pIORegistry->AllocateIO(type);
    // Starts as a failure, so a missing registry, an unknown type or a data source that cannot be
    // opened all end in the same error message below.
    int nResult = -1;
    if (pIO)
    {
        pIO->AttachDoc(pDoc);
        if (pIO->OpenDatasource(m_Engine.m_sOtherPath.c_str()) > 0)
        {
            // The loaders write messages of up to 8192 wide characters.
            std::vector<wchar_t> aMessage(8192, 0);
            int nState = 0;
            // A positive result means there is more to load, so the call is repeated; zero is
            // success and a negative value is failure.
            while ((nResult = pIO->LoadDictionary(nState, aMessage.data())) > 0)
            {
            }
        }
    }
    // Shared by both ways of giving up. The IO object is detached before it is deleted, and the
    // document is emptied with DeleteDoc before its own delete. It does not reset m_pDocRight; a
    // caller that has already set it must do so.
    auto discard = [&] {
        if (pIO)
        {
            pIO->DetachDoc();
            delete pIO;
        }
        pDoc->DeleteDoc();
        delete pDoc;
    };
    if (nResult != 0)
    {
        tPromptMessageBox(tLocText("MERGE_LOAD_ERROR"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxCENTRE, wxOK);
        discard();
        return false;
    }
    m_pDocRight = pDoc;
    m_Engine.m_CompareState.pDocRight = pDoc;

    tcUserManager* pUsers = pDoc->GetUserManager();
    // A log-on is needed only when user management is on, there is at least one active user and
    // nobody is logged on yet. Otherwise the compare goes straight ahead.
    if (pUsers && pUsers->IsEnabled() && pUsers->GetNumActiveUsers() > 0 && !pUsers->GetLoggedOnUser())
    {
        std::wstring sUser;
        wxString sConfig;
        // The user name last stored for this data source is offered in the log-on dialog, so often
        // only the password is left to type.
        if (tGetPerDatasourceConfigPath(sConfig))
            if (wxConfigBase* pConfig = g_pConfig)
                sUser = pConfig->Read(sConfig + L"/User/Username", wxString()).ToStdWstring();
        bool bLoggedOn = false;
        tcUserManager* pLeftUsers = m_pDocLeft ? m_pDocLeft->GetUserManager() : nullptr;
        // Stored passwords are salted, so two documents hardly ever keep the
        // same text: the password given at this session's log-on is checked,
        // the stored text only matches a copy of the same record.
        if (tcUser* pCurrent = pLeftUsers ? pLeftUsers->GetLoggedOnUser() : nullptr)
        {
            // An empty session password is not tried. If this attempt fails or is left out, the
            // stored text is tried next, and the user is asked only after both.
            if (!pLeftUsers->GetLogonPassword().empty())
                bLoggedOn = pUsers->Logon(pCurrent->m_sName.c_str(), pLeftUsers->GetLogonPassword().c_str());
            if (!bLoggedOn)
                bLoggedOn = pUsers->LogonHashed(pCurrent->m_sName.c_str(), pCurrent->m_sPassword.c_str());
        }
        // Without a user nobody can log on: only a document that allows
        // working without a log-on is compared then.
        bool bCancelled = false;
        // With no user to answer, the prompt would wait forever, so it is treated as cancelled at
        // once.
        if (!bLoggedOn && tAppNoUserInteraction())
            bCancelled = true;
        // Asks until a log-on succeeds or the user cancels. After a wrong password the name stays
        // in sUser, so the next prompt shows it again.
        while (!bLoggedOn && !bCancelled)
        {
            std::wstring sPassword;
            if (GetUserNameAndPassword(this, sUser, sPassword, tLocText("LOGON_TITLE").c_str()))
            {
                bLoggedOn = pUsers->Logon(sUser.c_str(), sPassword.c_str());
                if (!bLoggedOn)
                    tWarnLogonNeedsPasswordKey(pUsers, sUser);
            }
            else
                bCancelled = true;
            std::fill(sPassword.begin(), sPassword.end(), L'\0');
        }
        if (!bLoggedOn && bCancelled && !pUsers->m_bAllowWithoutLogon)
        {
            vkLog(L"CMP:Log-on to the other document refused");
            discard();
            // The document has just been deleted, and both pointers to it were set before the
            // log-on, so both must be cleared.
            m_pDocRight = nullptr;
            m_Engine.m_CompareState.pDocRight = nullptr;
            return false;
        }
    }
    // Reached only after loading and log-on are settled. The IO object is certainly there, since
    // the result can be zero only if it was used. From here on the other document lives in memory
    // without it.
    pDoc->OnLoaded();
    pIO->DetachDoc();
    delete pIO;

    // Both lists are filled and the section controls settled before the compare starts, so the
    // dialog already shows which sections are being compared.
    FillLanguageList(m_pRightLanguageList, pDoc, m_Engine.m_nSectionRight);
    UpdateLanguageControls();
    m_Engine.CompareDatabases();
    return true;
}

void CDlgCompare::UpdateLanguageControls()
{
    auto sections = [](tcDocument* p) {
        tcDictionary* pDict = p ? p->GetDictionary() : nullptr;
        return pDict ? pDict->GetNumLanguages() : 0;
    };
    // Choosing sections makes sense only with both documents present and more than one section in
    // at least one of them.
    const bool bEnable = m_pDocLeft && m_pDocRight && (sections(m_pDocLeft) > 1 || sections(m_pDocRight) > 1);
    for (wxWindow* p : m_apLanguageControls)
        p->Enable(bEnable);
    // Comes after the loop because the Apply button is in that group as well. Its final state
    // depends only on whether a chosen section differs from the compared one.
    if (m_pApplyButton)
        m_pApplyButton->Enable(m_Engine.m_nNewSectionLeft != m_Engine.m_nSectionLeft ||
                               m_Engine.m_nNewSectionRight != m_Engine.m_nSectionRight);
}

tcLanguage* CDlgCompare::LeftSection() const { return SectionOf(m_pDocLeft, m_Engine.m_nSectionLeft); }
tcLanguage* CDlgCompare::RightSection() const { return SectionOf(m_pDocRight, m_Engine.m_nSectionRight); }

// ---------------------------------------------------------------------------
// The list

bool CDlgCompare::IsItemShown(const tsCompareItem* pItem) const
{
    // The missing side is tested first, because the result and the change times mean something
    // only for a pair. UpdateList makes the same decisions inline, so the two have to be kept in
    // step.
    if (!pItem)
        return false;
    if (!pItem->pRight)
        return m_bShowOnlyInCurrent;
    if (!pItem->pLeft)
        return m_bShowOnlyInOther;
    if (pItem->nResult == 0)
        return m_bShowSame;
    return tCompareOtherIsNewer(pItem->pLeft, pItem->pRight) ? m_bShowDifferentNewer : m_bShowDifferent;
}

// The tests run in the same order as those for showing an item, so colour and filter agree on its
// class. The item must not be null.
wxColour CDlgCompare::GetItemTextColour(const tsCompareItem* pItem) const
{
    if (!pItem->pRight)
        return wxColour(0, 0, 128);
    if (!pItem->pLeft)
        return wxColour(0, 128, 0);
    if (pItem->nResult == 0)
        return wxColour(0, 0, 0);
    return tCompareOtherIsNewer(pItem->pLeft, pItem->pRight) ? wxColour(164, 0, 128) : wxColour(192, 0, 0);
}

std::wstring CDlgCompare::GetLemmaSignF(tcDocument* pDoc, tcNode* pEntry, int nChanges, int nOnly,
                                        bool bAddOnly) const
{
    // A side without an entry gives an empty cell, unlike an entry whose key is empty, which shows
    // as "-" below.
    if (!pDoc || !pEntry)
        return std::wstring();
    std::wstring s;
    const tsCompareState& st = m_Engine.m_CompareState;
    if (tIsTermDocument(pDoc))
    {
        // Each document has its own term attribute and special type, so the side has to be known
        // before the key is built.
        const bool bLeft = pDoc == m_pDocLeft;
        s = GetTermCompareString(pEntry, bLeft ? st.pTermAttrLeft : st.pTermAttrRight,
                                 bLeft ? st.pTermTypeLeft : st.pTermTypeRight);
    }
    else
    {
        s = static_cast<tcEntry*>(pEntry)->GetLemmaSignL();
        // A nonzero value is added in brackets to tell equal headwords apart: "bank" with the
        // value 2 shows as "bank [2]".
        const int nHom = pEntry->GetAttributeIByID(6);
        if (nHom != 0)
            s += wxString::Format(L" [%d]", nHom).ToStdWstring();
    }
    if (s.empty())
        s = L"-";
    // One star per change and one plus sign per part found only on this side: with 2 changes and 1
    // such part the label ends in "**" and then "+". The text grows with the counts.
    if (m_bDiffCounts)
    {
        s += L"   ";
        if (nChanges > 0)
            s += L"  " + std::wstring(static_cast<size_t>(nChanges), L'*');
        if (nOnly > 0)
            s += L"  " + std::wstring(static_cast<size_t>(nOnly), L'+');
        if (bAddOnly)
            s += L"  [ADD. ONLY]";
    }
    return s;
}

void CDlgCompare::UpdateTitle()
{
    std::wstring s = tLocText("MERGE_TITLE");
    const tcCompareEngine& e = m_Engine;
    // The statistics are left out while the four counts are zero, as before the first compare. The
    // localised text receives five integers: same, different, only here, only there and their sum,
    // so 10, 3, 2 and 1 end with 16. A translation has to keep that number and order of
    // placeholders.
    if (e.m_nSame || e.m_nDifferent || e.m_nOnlyInCurrent || e.m_nOnlyInOther)
        s += L" - " + wxString::Format(wxString(tLocText("MERGE_STATS")), e.m_nSame, e.m_nDifferent,
                                       e.m_nOnlyInCurrent, e.m_nOnlyInOther,
                                       e.m_nSame + e.m_nDifferent + e.m_nOnlyInCurrent + e.m_nOnlyInOther)
                           .ToStdWstring();
    if (m_pDocLeft && m_pDocRight && m_pDocLeft->GetDictionary() && m_pDocRight->GetDictionary())
    {
        tcLanguage* pL = LeftSection();
        tcLanguage* pR = RightSection();
        s += wxString::Format(L" | Left: %d, Right: %d", pL ? pL->GetNumEntries() : 0, pR ? pR->GetNumEntries() : 0)
                 .ToStdWstring();
    }
    if (e.m_nAdded > 0)
        s += wxString::Format(L" | Added: %d", e.m_nAdded).ToStdWstring();
    if (!m_anSelectedRows.empty())
        s += wxString::Format(L" | Selected: %d", static_cast<int>(m_anSelectedRows.size())).ToStdWstring();
    SetTitle(s);
}

void CDlgCompare::UpdateButtonStates()
{
    if (!m_pAddButton)
        return;
    bool bDelete = false, bAdd = false, bMerge = false;
    // Delete needs an entry found only in the current document; Merge and Replace need a pair that
    // differs. Add works for anything with a right side, even a pair.
    if (m_apSelectedItems.size() == 1)
    {
        const tsCompareItem* p = m_apSelectedItems[0];
        bDelete = p->pLeft && !p->pRight && tMayDeleteEntries(m_pDocLeft);
        bAdd = p->pRight != nullptr;
        bMerge = p->pLeft && p->pRight && p->nResult != 0;
    }
    else
        bAdd = !m_apSelectedItems.empty();
    // Rights in the current document can only take an action away here, never grant one that the
    // selection rules out.
    if (!tMayCreateEntries(m_pDocLeft))
        bAdd = false;
    if (!tMayEditEntries(m_pDocLeft))
        bMerge = false;
    m_pDeleteButton->Enable(bDelete);
    m_pAddButton->Enable(bAdd);
    m_pMergeButton->Enable(bMerge);
    m_pReplaceButton->Enable(bMerge);
}

int CDlgCompare::FindRow(const tsCompareItem* pItem) const { return FindRow(pItem, 0); }

int CDlgCompare::FindRow(const tsCompareItem* pItem, int nFrom) const
{
    if (!m_pList || !pItem)
        return -1;
    const std::vector<tsCompareRow>& a = m_pList->m_aRows;
    // Searches from nFrom to the end and then wraps to the start, so a caller walking the items in
    // row order finds the next one quickly. With 5 rows and nFrom 3 the order is 3, 4, 0, 1, 2. A
    // start beyond the end is cut to the row count, and the second loop then covers all rows.
    const size_t nStart = nFrom > 0 ? std::min(static_cast<size_t>(nFrom), a.size()) : 0;
    for (size_t i = nStart; i < a.size(); ++i)
        if (a[i].pItem == pItem)
            return static_cast<int>(i);
    for (size_t i = 0; i < nStart; ++i)
        if (a[i].pItem == pItem)
            return static_cast<int>(i);
    return -1;
}

void CDlgCompare::FillLabels(tsCompareRow& r)
{
    const tsCompareItem* pItem = r.pItem;
    if (!pItem)
        return;
    // An entry counts as "additions only" when nothing was changed and just this side has extra
    // parts. With 0 changes, 2 parts only left and 0 only right, the left label gets the mark and
    // the right one does not.
    const bool bAddOnlyLeft = pItem->nChanges == 0 && pItem->nOnlyLeft >= 1 && pItem->nOnlyRight == 0;
    const bool bAddOnlyRight = pItem->nChanges == 0 && pItem->nOnlyRight >= 1 && pItem->nOnlyLeft == 0;
    r.asText[0] = GetLemmaSignF(m_pDocLeft, pItem->pLeft, pItem->nChanges, pItem->nOnlyLeft, bAddOnlyLeft);
    r.asText[1] = GetLemmaSignF(m_pDocRight, pItem->pRight, pItem->nChanges, pItem->nOnlyRight, bAddOnlyRight);
    r.bLabels = true;
}

void CDlgCompare::FillRow(tsCompareRow& r, tsCompareItem* pItem, const wxColour* pColour, bool bLabels)
{
    r.pItem = pItem;
    // Cleared first because the row may still carry texts of an earlier fill. Left false, it says
    // that the labels have yet to be built.
    r.bLabels = false;
    if (bLabels)
        FillLabels(r);
    // An equal pair has no colour of its own, and r.colour is then left as it is, so readers must
    // check bColoured first. A caller that already knows the class passes the colour, which saves
    // reading the change times again.
    r.bColoured = pItem->nResult != 0 || !pItem->pLeft || !pItem->pRight;
    if (r.bColoured)
        r.colour = pColour ? *pColour : GetItemTextColour(pItem);
}

void CDlgCompare::WriteRow(tsCompareItem* pItem, int nRow)
{
    // The row number may come from a failed FindRow, so -1 and numbers past the end are ignored.
    // Only this row is rewritten and redrawn; whether the item still passes the show filters is
    // not checked here.
    if (!m_pList || !pItem || nRow < 0 || static_cast<size_t>(nRow) >= m_pList->m_aRows.size())
        return;
    FillRow(m_pList->m_aRows[static_cast<size_t>(nRow)], pItem, nullptr, true);
    m_pList->RefreshItem(nRow);
}

void CDlgCompare::UpdateList()
{
    if (!m_pList)
        return;
    // The selection is copied because it is cleared next and restored at the end. Old items are
    // only compared by address in FindRow and not read, so one that the engine has dropped is
    // simply not found.
    const std::vector<tsCompareItem*> apPrevious = m_apSelectedItems;
    m_apSelectedItems.clear();
    m_anSelectedRows.clear();
    // While this is set the select and deselect handlers return at once. Without it, clearing and
    // restoring the selection would change the vectors a second time through the events.
    m_bFilling = true;
    m_pList->ClearSelection();
    // The rows are emptied and the list told so before the title, the buttons and the new rows are
    // worked out, so it does not go on using the old items meanwhile.
    m_pList->m_aRows.clear();
    m_pList->RowsChanged();
    UpdateTitle();
    UpdateButtonStates();
    m_Engine.m_bPreviewDirty = true;

    std::vector<tsCompareRow>& a = m_pList->m_aRows;
    a.reserve(m_apCompareItems.size());
    const wxColour colOnlyLeft(0, 0, 128), colOnlyRight(0, 128, 0), colNewer(164, 0, 128), colOlder(192, 0, 0);
    for (tsCompareItem* pItem : m_apCompareItems)
    {
        // The class decides both whether the row shows and its colour;
        // the change times are read once per pair.
        bool bShown;
        const wxColour* pColour = nullptr;
        if (!pItem->pRight)
            bShown = m_bShowOnlyInCurrent, pColour = &colOnlyLeft;
        else if (!pItem->pLeft)
            bShown = m_bShowOnlyInOther, pColour = &colOnlyRight;
        else if (pItem->nResult == 0)
            bShown = m_bShowSame;
        else
        {
            const bool bNewer = tCompareOtherIsNewer(pItem->pLeft, pItem->pRight);
            bShown = bNewer ? m_bShowDifferentNewer : m_bShowDifferent;
            pColour = bNewer ? &colNewer : &colOlder;
        }
        if (!bShown)
            continue;
        a.emplace_back();
        // Labels are left for the list's callback, so filtering a large result again stays cheap.
        FillRow(a.back(), pItem, pColour, false);
    }
    m_pList->RowsChanged();
    if (!apPrevious.empty())
    {
        // Selection order is kept: the rows are selected in the order the
        // user selected them.
        std::vector<int> anRowOf;
        for (tsCompareItem* pPrev : apPrevious)
        {
            const int nRow = FindRow(pPrev);
            if (nRow < 0)
                continue;
            m_pList->SelectRow(nRow, true);
            m_pList->EnsureVisible(nRow);
            m_apSelectedItems.push_back(pPrev);
            m_anSelectedRows.push_back(nRow);
        }
        // Repeated because the first calls above saw an empty selection.
        UpdateTitle();
        UpdateButtonStates();
    }
    m_bFilling = false;
}

// ---------------------------------------------------------------------------
// Handlers

tcCompareSection* CDlgCompare::GetSectionWindowFor(tcNode* pNode)
{
    // Null is reported by the assertion but still returned, so callers have to test the result.
    tcCompareSection* pRet = m_pHost ? m_pHost->SectionWindowFor(pNode) : nullptr;
    tSoftAssert(pRet != nullptr, __FILE__, __LINE__, "pRet!=NULL");
    return pRet;
}

void CDlgCompare::OnListSelect(wxListEvent& event)
{
    if (m_bFilling)
        return;
    tcDebugInfo debug("OnListSelect");
    const long nRow = event.GetIndex();
    if (nRow < 0 || !m_pList || static_cast<size_t>(nRow) >= m_pList->m_aRows.size())
        return;
    // A row may already be recorded, since the list can report it again. A second record would
    // make one selected entry look like two and disable Merge and Delete.
    if (std::find(m_anSelectedRows.begin(), m_anSelectedRows.end(), static_cast<int>(nRow)) != m_anSelectedRows.end())
        return;
    vkLog(L"CMP:ListSel(%d,%d)", static_cast<int>(nRow), static_cast<int>(m_anSelectedRows.size() + 1));
    tsCompareItem* pItem = m_pList->m_aRows[static_cast<size_t>(nRow)].pItem;
    m_apSelectedItems.push_back(pItem);
    m_anSelectedRows.push_back(static_cast<int>(nRow));
    m_Engine.m_bPreviewDirty = true;
    // During Select all the buttons, the title and the jump in the main window are left out per
    // row; CmpCmd updates the first two once at the end.
    if (m_bSelectingAll)
        return;
    UpdateButtonStates();
    UpdateTitle();
    // Only an item with an entry in the current document can be shown in the main window, so rows
    // found only in the other document cause no jump.
    if (pItem && pItem->pLeft && m_bAutoSelect)
        if (tcCompareSection* pSection = GetSectionWindowFor(LeftSection()))
            pSection->SetSelectedEntry(pItem->pLeft->GetID());
}

void CDlgCompare::OnListDeselect(wxListEvent& event)
{
    if (m_bFilling)
        return;
    tcDebugInfo debug("OnListDeselect");
    const int nRow = static_cast<int>(event.GetIndex());
    vkLog(L"CMP:Desel:%d,%d", nRow, static_cast<int>(m_anSelectedRows.size()) - 1);
    auto it = std::find(m_anSelectedRows.begin(), m_anSelectedRows.end(), nRow);
    if (it == m_anSelectedRows.end())
        return;
    // The position in the row vector is also the position in the item vector, so the same index is
    // erased from both. If rows 4, 9, 2 are selected and 9 goes, index 1 is removed from each.
    const size_t n = static_cast<size_t>(it - m_anSelectedRows.begin());
    m_anSelectedRows.erase(it);
    m_apSelectedItems.erase(m_apSelectedItems.begin() + static_cast<long>(n));
    UpdateButtonStates();
    UpdateTitle();
    m_Engine.m_bPreviewDirty = true;
}

void CDlgCompare::CmpCmd(wxCommandEvent& event)
{
    tcDebugInfo debug(wxString::Format("CmpCmd:%d", event.GetId()).utf8_str().data());
    if (event.GetId() != ID_CMP_SELECTALL || !m_pList)
        return;
    // Automatic jumping is switched off for the loop and its old value put back afterwards, so the
    // user's setting survives.
    const bool bAutoSelect = m_bAutoSelect;
    m_bAutoSelect = false;
    m_bSelectingAll = true;
    const long nCount = static_cast<long>(m_pList->m_aRows.size());
    for (long i = 0; i < nCount; ++i)
    {
        m_pList->SelectRow(i, true);
        // A virtual list need not report every row; the selection is kept
        // in step here all the same.
        if (std::find(m_anSelectedRows.begin(), m_anSelectedRows.end(), static_cast<int>(i)) ==
            m_anSelectedRows.end())
        {
            m_apSelectedItems.push_back(m_pList->m_aRows[static_cast<size_t>(i)].pItem);
            m_anSelectedRows.push_back(static_cast<int>(i));
        }
    }
    m_bSelectingAll = false;
    m_bAutoSelect = bAutoSelect;
    m_Engine.m_bPreviewDirty = true;
    UpdateButtonStates();
    UpdateTitle();
}

void CDlgCompare::CmpOnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_Engine.m_bPreviewDirty)
        return;
    tcDebugInfo debug("CmpOnIdle");
    vkLog(L"OnIdle:UpdatePreview");
    // However many rows were selected since the last idle event, the preview is built once. The
    // flag is cleared after the build, so a mark set during UpdatePreview does not start another.
    m_Engine.UpdatePreview();
    m_Engine.m_bPreviewDirty = false;
}

void CDlgCompare::OnSize(wxSizeEvent& event)
{
    event.Skip();
    Layout();
    // Size events can arrive during construction, before the list or its two columns exist.
    if (m_pList && m_pList->GetColumnCount() == 2)
    {
        const int nHalf = GetClientSize().GetWidth() / 2;
        m_pList->SetColumnWidth(0, nHalf);
        m_pList->SetColumnWidth(1, nHalf);
    }
}

void CDlgCompare::OnDelete(wxCommandEvent&)
{
    tcDebugInfo debug("OnDelete");
    // The button is enabled for a single item only, but the handler checks again before it uses
    // index 0. Merge and Replace do the same.
    if (m_apSelectedItems.size() == 1)
        DoDeleteLeft(m_apSelectedItems[0]);
}

void CDlgCompare::OnMerge(wxCommandEvent&)
{
    tcDebugInfo debug("OnMerge");
    vkLog(L"OnMerge");
    if (m_apSelectedItems.size() == 1)
        DoMerge(m_apSelectedItems[0], m_anSelectedRows[0]);
}

void CDlgCompare::OnReplace(wxCommandEvent&)
{
    tcDebugInfo debug("OnReplace");
    if (m_apSelectedItems.size() != 1)
        return;
    DoReplace(m_apSelectedItems[0], m_anSelectedRows[0]);
    UpdateTitle();
}

void CDlgCompare::OnAdd(wxCommandEvent&)
{
    tcDebugInfo debug("OnAdd");
    if (m_apSelectedItems.empty())
        return;
    // A copy, because adding an entry can change the selection, and with it the vector this loop
    // would otherwise run over.
    const std::vector<tsCompareItem*> apItems = m_apSelectedItems;
    const bool bAutoSelect = m_bAutoSelect;
    // With two or more entries the main window would jump for each one added, so jumping is paused
    // and restored after the loop.
    if (apItems.size() >= 2)
        m_bAutoSelect = false;
    for (tsCompareItem* pItem : apItems)
        if (pItem->pRight)
            DoAdd(pItem, FindRow(pItem));
    m_bAutoSelect = bAutoSelect;
    UpdateTitle();
}

void CDlgCompare::OnTag(wxCommandEvent&)
{
    tcDebugInfo debug("OnTag");
    tcCompareSection* pSection = GetSectionWindowFor(LeftSection());
    if (!pSection || !m_pList)
        return;
    // Tags the current document's entries of the rows shown, not just the selected ones, so the
    // show filters decide what is tagged. The section window is refreshed once, after the loop.
    for (const tsCompareRow& r : m_pList->m_aRows)
        if (r.pItem && r.pItem->pLeft)
            pSection->Tag(r.pItem->pLeft);
    pSection->RefreshAfterTagging();
}

void CDlgCompare::OnSaveHTMLReportFull(wxCommandEvent&)
{
    tcDebugInfo debug("OnSaveHTMLReportFull");
    vkLog(L"OnSaveHTMLReportFull");
    m_Engine.SaveHTMLReport(L"Compare results.html", true);
}

void CDlgCompare::OnSaveHTMLReport(wxCommandEvent&)
{
    tcDebugInfo debug("OnSaveHTMLReport");
    vkLog(L"OnSaveHTMLReport");
    m_Engine.SaveHTMLReport(L"Compare results (Filtered).html", false);
}

void CDlgCompare::SaveCompareSettings()
{
    tcDebugInfo debug("SaveCompareSettings");
    wxConfigBase* pConfig = g_pConfig;
    if (!pConfig)
        return;
    // The config object is shared, so the path is set back to the root afterwards; code that reads
    // relative keys would otherwise look under /Compare. The key names must match those in
    // ReadSettings.
    pConfig->SetPath(L"/Compare");
    pConfig->Write(L"ShowOnlyInCurrent", m_bShowOnlyInCurrent);
    pConfig->Write(L"ShowOnlyInOther", m_bShowOnlyInOther);
    pConfig->Write(L"ShowDifferent", m_bShowDifferent);
    pConfig->Write(L"ShowDifferentNewer", m_bShowDifferentNewer);
    pConfig->Write(L"AutoSelect", m_bAutoSelect);
    pConfig->Write(L"DiffCounts", m_bDiffCounts);
    pConfig->Write(L"ShowSame", m_bShowSame);
    pConfig->Write(L"SameID", m_bSameID);
    pConfig->SetPath(L"/");
    pConfig->Flush();
}

namespace
{
// A filter changes which items are shown, not how they compare, so the list is rebuilt from the
// existing items without a new compare.
void ShowFlag(CDlgCompare* pDlg, bool& bFlag, wxCommandEvent& event)
{
    bFlag = event.IsChecked();
    wxBusyCursor busy;
    pDlg->SaveCompareSettings();
    pDlg->UpdateList();
}
}

void CDlgCompare::OnCheckShowOnlyInCurrent(wxCommandEvent& e) { ShowFlag(this, m_bShowOnlyInCurrent, e); }
void CDlgCompare::OnCheckShowOnlyInOther(wxCommandEvent& e) { ShowFlag(this, m_bShowOnlyInOther, e); }
void CDlgCompare::OnCheckShowDifferent(wxCommandEvent& e) { ShowFlag(this, m_bShowDifferent, e); }
void CDlgCompare::OnCheckShowDifferentNewer(wxCommandEvent& e) { ShowFlag(this, m_bShowDifferentNewer, e); }
void CDlgCompare::OnCheckShowSame(wxCommandEvent& e) { ShowFlag(this, m_bShowSame, e); }

void CDlgCompare::OnCheckSameID(wxCommandEvent& e)
{
    // Affects neither the result nor the rows, so it is only stored.
    m_bSameID = e.IsChecked();
    SaveCompareSettings();
}

void CDlgCompare::OnCheckAutoSelect(wxCommandEvent& e)
{
    m_bAutoSelect = e.IsChecked();
    SaveCompareSettings();
}

void CDlgCompare::OnCheckDiffCounts(wxCommandEvent& e)
{
    m_bDiffCounts = e.IsChecked();
    SaveCompareSettings();
}

void CDlgCompare::OnCheckAttrTypesStrict(wxCommandEvent& e)
{
    tcDebugInfo debug("OnCheckAttrTypesStrict");
    // This setting changes which entries count as different, so the old items are dropped and the
    // compare runs again. It is kept in the options store, which SaveCompareSettings does not
    // write.
    m_Engine.m_bAttrTypesStrict = e.IsChecked();
    if (tcOptions* pOptions = tGetOptions())
        pOptions->SetBool(L"/Compare", L"AttrTypesStrict", m_Engine.m_bAttrTypesStrict);
    m_Engine.CleanExistingCompare();
    m_Engine.CompareDatabases();
}

void CDlgCompare::OnPropertyEdited()
{
    tcDebugInfo debug("OnPropertyEdited");
    if (tcOptions* pOptions = tGetOptions())
    {
        m_Engine.m_bCompareElementTypeIDs = pOptions->GetBool(L"/CompareMerge", L"CompareElementTypeIDs", true);
        m_Engine.m_bCompareElementTypesByName =
            pOptions->GetBool(L"/CompareMerge", L"CompareElementTypesByName", false);
        m_bSkipDuplicateSubtreesDuringMerge =
            pOptions->GetBool(L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", true);
        m_Engine.m_bCompareNodeIDs = pOptions->GetBool(L"/CompareMerge", L"CompareNodeIDs", false);
        ReadCompareStateSettings(m_Engine.m_CompareState, pOptions);
    }
    // The old result was reached under the old options, so it is dropped as a whole rather than
    // adjusted.
    m_Engine.CleanExistingCompare();
    m_Engine.CompareDatabases();
}

void CDlgCompare::OnSelectLeftLanguage(wxListEvent& event)
{
    tcCompareEngine& e = m_Engine;
    // Only notes the wish; the compared section changes in OnApply. A negative index, meaning no
    // row, is taken as the first section.
    e.m_nNewSectionLeft = std::max(0L, event.GetIndex());
    m_pApplyButton->Enable(e.m_nNewSectionLeft != e.m_nSectionLeft || e.m_nNewSectionRight != e.m_nSectionRight);
}

void CDlgCompare::OnSelectRightLanguage(wxListEvent& event)
{
    tcCompareEngine& e = m_Engine;
    e.m_nNewSectionRight = std::max(0L, event.GetIndex());
    m_pApplyButton->Enable(e.m_nNewSectionLeft != e.m_nSectionLeft || e.m_nNewSectionRight != e.m_nSectionRight);
}

void CDlgCompare::OnApply(wxCommandEvent&)
{
    tcDebugInfo debug("OnApply");
    tcCompareEngine& e = m_Engine;
    if (e.m_nNewSectionLeft == e.m_nSectionLeft && e.m_nNewSectionRight == e.m_nSectionRight)
        return;
    // The chosen sections become the compared ones before the engine runs, because LeftSection,
    // RightSection and the title read them from there.
    e.m_nSectionLeft = e.m_nNewSectionLeft;
    e.m_nSectionRight = e.m_nNewSectionRight;
    e.CleanExistingCompare();
    e.CompareDatabases();
}

void CDlgCompare::OnCustomScript(wxCommandEvent&)
{
    tcDebugInfo debug("OnCustomScript");
    vkLog(L"OnCustomScript");
    if (!m_pDocLeft || !m_pDocRight)
        return;
    const std::wstring sPath = tDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*",
                                            std::wstring(), std::wstring(), std::wstring(), true);
    if (sPath.empty())
        return;
    vkLog(L"LuaExec:%s{", sPath.c_str());
    wxString sResult;
    // The script receives both documents as pairs of type name and pointer, the current one first;
    // the 2 is the number of pairs.
    const int nRet = tLuaExecuteScriptFromFile(sPath, sResult, "Compare", 2, L"tcDocument", m_pDocLeft,
                                               L"tcDocument", m_pDocRight);
    vkLog(L"}");
    if (nRet != 0 && !sResult.empty())
        vkLogVisibleWarning(L"Ret[%s]", sResult.wc_str());
    // The script may have changed either document, even if it then failed, so the compare is
    // repeated whatever it returned.
    m_Engine.CleanExistingCompare();
    m_Engine.CompareDatabases();
}

bool CDlgCompare::OnLinkClicked(const wxString& sLink)
{
    vkLog(L"CMP:%s", sLink.wc_str());
    // Web links open outside the dialog and are reported as handled with true. Any other link
    // returns false and is left to the preview.
    if (sLink.StartsWith(L"http://") || sLink.StartsWith(L"https://"))
    {
        tShellExecute(sLink, wxString());
        return true;
    }
    return false;
}

void CDlgCompare::OnDocumentEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    auto* pDlg = static_cast<CDlgCompare*>(pContext);
    tcNode* pEntry = static_cast<tcNode*>(p2);
    if (!pDlg || !pEntry)
        return;
    // Handled before the tests for the dialog's own changes: whoever deletes the entry, the engine
    // has to let go of its pointer while the entry still exists.
    if (pEvent == &Evt_EntryPreDelete)
    {
        pDlg->m_Engine.OnEntryPreDelete(pEntry);
        return;
    }
    // Changes the dialog makes itself are ignored, recognised by the sender or by the flag held
    // during its own operations. Otherwise an item could be compared again in the middle of its
    // own merge.
    if (pEvent != &Evt_EntryChanged || p1 == pDlg || pDlg->m_bOwnChange)
        return;
    for (tsCompareItem* pItem : pDlg->m_apCompareItems)
        if (pItem->pLeft == pEntry)
        {
            pDlg->m_Engine.Recompare(pItem, pDlg->FindRow(pItem), pItem->pLeft, pItem->pRight);
            // The loop has to end here, since comparing again may alter the item list it runs
            // over. Only the left side is searched, so changes to entries of the other document
            // are not followed.
            break;
        }
}

void CDlgCompare::OnClose(wxCloseEvent&)
{
    vkLog(L"DlgCompare::OnClose()");
    // The host is told before the window goes. The destructor tells it again, so the host must
    // accept the call twice for one dialog. Destroy deletes a top-level window later, once pending
    // events are done, so this handler can still return normally.
    if (m_pHost)
        m_pHost->CompareDialogClosed(this);
    Destroy();
}
