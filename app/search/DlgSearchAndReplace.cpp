/*
 * Runs the find and replace dialog of a document: it walks the sections entry by entry for the
 * next match, rewrites matched text, attributes or entry XML, and tags, filters or lists what
 * matches. A command copies the find text to m_sSearchText, then InitSearchContext compiles the
 * expression and the bulk pairs from it, and BeginWalk may make a searcher for the whole walk;
 * this order matters, because each step reads the result of the one before. The current match is
 * kept as plain pointers into the live document, so document events reset it. The preview draws
 * the matches from the shared g_aSearchHighlights.
 */
#include "search/DlgSearchAndReplace.h"

#include "services/vkBookPages.h"
#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "model/vkFilter.h"
#include "filters/vkFilterNode.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSearchShortcut.h"
#include "gui/vkStressTestControls.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkHandleMap.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSearch.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFrameCommands.h"
#include "options/vkFieldEditControl.h"
#include "options/vkFieldList.h"
#include "panels/Section_Search.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "settings/vkSearchKeys.h"
#include "search/OperandCompareConfig.h"
#include "search/vkSearchHighlights.h"
#include "services/vkSectionFace.h"
#include "services/vkServiceHooks.h"
#include "services/vkElementCreation.h"
#include "services/vkInterfaceCheckBox.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkLoadGuards.h"
#include "services/vkMenuItems.h"
#include "services/vkSearchMatches.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowPosition.h"
#include "services/vkWindowList.h"
#include "services/vkPrivileges.h"

#include <wx/bmpbndl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/tipwin.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>

namespace
{
// The options group in which the dialog's switches are read and written. The recent texts and the
// window's place go through wxConfig instead.
const wchar_t* const kFind = L"/Find";
// OnReplace and OnReplaceAll warn with this text and stop in search modes 2 and 3, the same modes
// in which OnSearchModeChanged greys out the replace buttons.
const wchar_t* const kNotSupported =
    L"Sorry, this is not presently supported ('replace' does not work with 'compare' or 'formatted-text' search)";
// The XML rewrite of one entry stops growing past this many characters
// (or after 200 passes): a replacement that re-matches its own output would
// otherwise grow without end.
constexpr size_t kMaxXMLReplaceLength = 1024u * 1024u;

// The values from ID_SHORTCUT_FIRST to ID_SHORTCUT_LAST are bound as one range to OnShortcutMenu,
// so an ID for another purpose must stay outside 9322 to 9352.
enum
{
    ID_FIND = 9299,
    ID_REPLACE_TEXT = 9300,
    ID_FIELDS = 9301,
    ID_REGEX = 9302,
    ID_WHOLE_WORD = 9303,
    ID_CASE = 9304,
    ID_USE_FILTERS = 9305,
    ID_FILTER_MODE = 9306,
    ID_USE_MASKS = 9307,
    ID_NOTEBOOK = 9308,
    ID_UPDATE_TIMESTAMPS = 9309,
    ID_UPDATE_MODIFIED_BY = 9310,
    ID_FIND_NEXT = 9311,
    ID_SEARCH_MODE = 9312,
    ID_REPLACE = 9313,
    ID_REPLACE_ALL = 9314,
    ID_TAG = 9315,
    ID_UNTAG = 9316,
    ID_FILTER_REVEAL = 9317,
    ID_FILTER_HIDE = 9318,
    ID_MATCHES = 9319,
    ID_HELP_TIP = 9320,
    ID_SHORTCUTS = 9321,
    ID_SHORTCUT_FIRST = 9322,
    // Lies inside the quick-set range on purpose of the range binding: it reaches OnShortcut as
    // index 9349 - 9322 = 27, so the quick-sets themselves have the indices 0 to 26 to use.
    ID_SHORTCUT_RESET = 9349,
    ID_SHORTCUT_LAST = 9352,
    ID_BULK = 9353
};

wxString Loc(const char* sKey) { return wxString(tLocText(sKey)); }

// Puts a word-boundary mark at each end that does not have one yet: "cat" becomes "\bcat\b", and
// "\bcat" gets just the closing mark. Wrapping a text twice changes nothing, which matters because
// InitSearchContext may meet a text that it has wrapped before.
std::wstring WrapWholeWord(std::wstring s)
{
    if (s.compare(0, 2, L"\\b") != 0)
        s.insert(0, L"\\b");
    if (s.size() < 2 || s.compare(s.size() - 2, 2, L"\\b") != 0)
        s += L"\\b";
    return s;
}

// Splits at the two-character line-break markup "%n", keeping empty pieces.
std::vector<std::wstring> SplitBulk(const std::wstring& s)
{
    // The empty pieces keep the positions right, because InitSearchContext pairs find and
    // replacement pieces by index: "a%n%nc" gives "a", an empty piece and "c", so "c" stays at
    // index 2.
    std::vector<std::wstring> a;
    size_t nStart = 0;
    for (;;)
    {
        const size_t n = s.find(L"%n", nStart);
        if (n == std::wstring::npos)
        {
            // The rest after the last mark is a piece too, so the result holds at least one item:
            // an empty text gives one empty piece.
            a.push_back(s.substr(nStart));
            return a;
        }
        a.push_back(s.substr(nStart, n - nStart));
        nStart = n + 2;
    }
}

// The position of sPart in sText from nFrom on, by the case rule; npos for
// none.
size_t FindOccurrence(const std::wstring& sText, const std::wstring& sPart, size_t nFrom, bool bCase)
{
    // An empty part counts as not found, since a caller that steps on by the part's length would
    // otherwise stay in place. A start equal to the text's length is allowed and finds nothing; a
    // stored match position may lie beyond a text that has since become shorter.
    if (sPart.empty() || nFrom > sText.size())
        return std::wstring::npos;
    const wchar_t* pStart = sText.c_str() + nFrom;
    const wchar_t* p = bCase ? teStrstr(pStart, sPart.c_str()) : vkStrIStrU(pStart, sPart.c_str());
    // The position is counted from the start of sText, not from nFrom.
    return p ? static_cast<size_t>(p - sText.c_str()) : std::wstring::npos;
}

bool IsTextNode(tcNode* p) { return p && p->GetClassType() == NODE_TEXTNODE; }
bool IsCDATANode(tcNode* p) { return p && p->GetClassType() == NODE_CDATA; }

wxConfigBase* Config() { return wxConfigBase::Get(); }
} // namespace

// Construction ------------------------------------------------------------------

CDlgSearchAndReplace::CDlgSearchAndReplace(wxWindow* pParent, tcDocument* pDoc, bool bReplace, const wxPoint& pos,
                                           const wxSize& size)
    : m_pDocument(pDoc), m_nDocumentHandle(pDoc ? pDoc->GetHandle() : 0)
{
    // Decides, together with bReplace, which of the two dialogs is built.
    const bool bMayEdit = tMayEditEntries(pDoc);
    // Replace asked of a document that its type makes read-only: Find
    // opens, and the status bar says why.
    if (bReplace && !bMayEdit)
        tTellDocumentReadOnly(pDoc, false);
    const wxString sTitle = Loc(bReplace && bMayEdit ? "SEARCHANDREPLACE_TITLE" : "GENERIC_FIND");
    Create(pParent, wxID_ANY, sTitle, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX);
    // The toolkit may not know the window manager's frame before the first
    // show (not yet learnt, or forgotten when the window manager hid the
    // last of these dialogs): it lays the contents out in the whole window,
    // then keeps the window's size when the frame comes and takes the frame
    // off the contents, once at the show and once more when that size comes
    // back after the dialog grew. A size below what the contents need is
    // passed through with the contents as they are (cut at the edge rather
    // than squeezed below the least size the toolkit draws them in).
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Before SetSizer has been called the least size is zero by zero, so the size events pass
        // on to the default handling.
        const wxSize least = GetSizer() ? GetSizer()->GetMinSize() : wxSize();
        const wxSize client = GetClientSize();
        // Skipping the event lets the toolkit lay the contents out again; without the skip the
        // handling ends here and the controls keep their places.
        event.Skip(client.x >= least.x && client.y >= least.y);
    });
    tDebugContextEnter("DlgReplace");
    // Held while the dialog is open. OnClosing gives it up, because a closed dialog is merely
    // hidden and may live on; the destructor does so for a dialog that goes without closing.
    m_pBackgroundLock = new tcBackgroundProcessingLocker();

    // Settles which controls are made below: in a Find dialog the replace box, the update boxes
    // and the replace buttons do not exist, so code that uses them has to test for that.
    m_bReplaceMode = bReplace && bMayEdit;
    // These values stand until the stored settings are read below; searching list values has no
    // setting and stays on.
    m_SearchContext.m_bSearchListValues = true;
    m_SearchContext.m_bCaseSensitive = true;
    m_SearchContext.m_bWholeWord = false;
    m_SearchContext.m_bUseRegEx = false;
    m_SearchContext.m_pRegEx = nullptr;

    tcOptions* pOptions = tGetOptions();
    for (const tsSettingKey* pKey :
         {&SK_Find_WholeWordOnly, &SK_Find_CaseSensitive, &SK_Find_RegularExpression, &SK_Find_UpdateTimestamps,
          &SK_Find_UpdateModifiedBy, &SK_Find_UseFilters, &SK_Find_UseMasks, &SK_Find_SearchMode, &SK_Find_FilterMode})
        tDeclareSetting(*pOptions, *pKey);
    // The stored switches replace the defaults above, and here the fallback for case is off.
    m_SearchContext.m_bWholeWord = pOptions->GetBool(kFind, L"WholeWordOnly", false);
    m_SearchContext.m_bCaseSensitive = pOptions->GetBool(kFind, L"CaseSensitive", false);
    m_SearchContext.m_bUseRegEx = pOptions->GetBool(kFind, L"RegularExpression", false);
    m_bUpdateTimestamps = pOptions->GetBool(kFind, L"UpdateTimestamps", true);
    m_bUpdateModifiedBy = pOptions->GetBool(kFind, L"UpdateModifiedBy", true);
    m_bUseFilters = pOptions->GetBool(kFind, L"UseFilters", false);
    m_bUseMasks = pOptions->GetBool(kFind, L"UseMasks", false);
    // The mode is the index of an item in m_pSearchModeChoice: 0 field search, 1 entry as XML, 2
    // entry as formatted text, 3 compare. A stored value outside this range, such as 7, falls back
    // to 0.
    m_nSearchMode = static_cast<int>(pOptions->GetInt(kFind, L"SearchMode", 0));
    if (m_nSearchMode < 0 || m_nSearchMode > 3)
        m_nSearchMode = 0;
    m_nFilterMode = 0;
    // Mode 2 restricts the search to the nodes that the filter matched. The check box writes 0 or
    // 2; a stored 1 or 3 is accepted too and acts like 0 in the searches here.
    m_nFilterMode = static_cast<int>(pOptions->GetInt(kFind, L"FilterMode", 0));
    if (m_nFilterMode < 0 || m_nFilterMode > 3)
        m_nFilterMode = 0;

    m_pNotebook = new wxNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxImageList* pImages = new wxImageList(16, 16);
    const wxString sDataDir = wxPathOnly(wxStandardPaths::Get().GetExecutablePath());
    const wxString sImage = sDataDir + "/Images/Search.png";
    wxBitmap image;
    if (wxFileExists(sImage))
        image.LoadFile(sImage, wxBITMAP_TYPE_PNG);
    // Without a usable picture a blank bitmap takes its place, so that image index 0, which
    // AddPage is given below, exists in any case.
    pImages->Add(image.IsOk() ? image : wxBitmap(16, 16));
    // AssignImageList hands the list over to the notebook, which frees it.
    m_pNotebook->AssignImageList(pImages);
    wxPanel* pFindPage = new wxPanel(m_pNotebook, wxID_ANY);
    m_pNotebook->AddPage(pFindPage, sTitle, true, 0);

    m_pFindText = new CTextCtrl(pFindPage, ID_FIND, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
    if (m_bReplaceMode)
        m_pReplaceText = new CTextCtrl(pFindPage, ID_REPLACE_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    m_pWholeWord = new wxCheckBox(pFindPage, ID_WHOLE_WORD, Loc("SEARCH_WHOLE_WORD_ONLY"));
    m_pWholeWord->SetValue(m_SearchContext.m_bWholeWord);
    m_pCaseSensitive = new wxCheckBox(pFindPage, ID_CASE, Loc("SEARCH_CASE_SENSITIVE"));
    m_pCaseSensitive->SetValue(m_SearchContext.m_bCaseSensitive);
    m_pUseFilters = new wxCheckBox(pFindPage, ID_USE_FILTERS, Loc("GENERIC_USE_FILTERS"));
    m_pUseFilters->SetValue(m_bUseFilters);
    wxCheckBox* pFilterMode = new wxCheckBox(
        pFindPage, ID_FILTER_MODE, "Use filter-mode 'elements': Restrict to specific nodes that match the current filter [beta]");
    pFilterMode->SetValue(m_nFilterMode == 2);
    wxCheckBox* pUseMasks = new wxCheckBox(pFindPage, ID_USE_MASKS,
                                           "Use masks: Restrict to nodes that pass the current style-set mask [beta]");
    pUseMasks->SetValue(m_bUseMasks);
    wxCheckBox* pShowHidden =
        new wxCheckBox(pFindPage, wxID_ANY, "Show-hidden-fields in Preview Area when iterating search results");
    // The flag is a global shared with the preview, so the box starts from its present value and
    // not from this dialog's own settings.
    pShowHidden->SetValue(g_bShowAllFieldsDuringFind);
    m_UIControlMap.AddControl(pFilterMode, L"");
    m_UIControlMap.AddControl(pUseMasks, L"");
    m_UIControlMap.AddControl(pShowHidden, L"OptionShowAllFieldsDuringFind");
    m_mapControls[ID_FILTER_MODE] = pFilterMode;
    m_mapControls[ID_USE_MASKS] = pUseMasks;
    m_mapControls[pShowHidden->GetId()] = pShowHidden;

    // The handler is passed on as a plain pointer, so the dialog owns it as a member; a local one
    // would be gone once the constructor returns.
    m_pCheckBoxLink = std::make_unique<tcEvtHandlerTest>();
    // The global interface comes first and the controller's own is the fallback; with neither of
    // them the pointer stays null.
    tcInterface* pInterface = g_pControllerInterface;
    if (!pInterface && tController())
        pInterface = tController()->GetControllerInterface();
    LinkIDToInterfaceCallCheckBox(m_pCheckBoxLink.get(), pInterface, pShowHidden, pShowHidden->GetId(),
                                  "SetOptionShowAllFieldsDuringFind", {});

    // Reads the keys Recent0 to Recent19, newest first. Empty ones are passed over, so a gap in
    // the stored list closes up; OnClosing writes the same twenty keys.
    for (int i = 0; i < 20; ++i)
    {
        wxString sValue;
        Config()->Read(wxString::Format("/Find/Recent%d", i), &sValue, wxEmptyString);
        if (!sValue.empty())
            m_aRecentFinds.push_back(sValue.ToStdWstring());
    }
    m_pFindText->SetDropdownValues(&m_aRecentFinds);
    if (!m_aRecentFinds.empty())
    {
        // ChangeValue sends no text event, so OnFindTextChanged does not run and m_sFind has to be
        // set by hand.
        m_sFind = m_aRecentFinds.front();
        m_pFindText->ChangeValue(m_sFind);
        m_pFindText->SelectAll();
    }

    m_pRegularExpression = new wxCheckBox(pFindPage, ID_REGEX, Loc("SEARCH_REGULAR_EXPRESSION"));
    m_pRegularExpression->SetValue(m_SearchContext.m_bUseRegEx);
    wxCheckBox* pBulk = nullptr;
    if (m_bReplaceMode)
    {
        m_pUpdateTimestamps = new wxCheckBox(pFindPage, ID_UPDATE_TIMESTAMPS, "Update timestamps");
        m_pUpdateTimestamps->SetValue(m_bUpdateTimestamps);
        m_pUpdateModifiedBy = new wxCheckBox(pFindPage, ID_UPDATE_MODIFIED_BY, "Update 'modified by'");
        m_pUpdateModifiedBy->SetValue(m_bUpdateModifiedBy);
        pBulk = new wxCheckBox(pFindPage, ID_BULK,
                               "Bulk replace [Beta]; use F12 and multiple-lines for find and replacement text [Normal "
                               "field search only]");
        m_mapControls[0] = pBulk;
    }

    wxBoxSizer* pPage = new wxBoxSizer(wxVERTICAL);
    const int kAll = wxEXPAND | wxALL;
    pPage->Add(new wxStaticText(pFindPage, wxID_ANY, Loc("SEARCHANDREPLACE_FIND")), 0, kAll, 2);
    pPage->Add(m_pFindText, 0, kAll, 2);
    if (m_pReplaceText)
    {
        pPage->Add(new wxStaticText(pFindPage, wxID_ANY, Loc("SEARCHANDREPLACE_REPLACE_WITH")), 0, kAll, 2);
        pPage->Add(m_pReplaceText, 0, kAll, 2);
    }
    pPage->Add(m_pWholeWord, 0, kAll, 2);
    pPage->Add(m_pCaseSensitive, 0, kAll, 2);
    pPage->Add(m_pRegularExpression, 0, kAll, 2);
    pPage->Add(new wxStaticLine(pFindPage), 0, kAll, 2);
    pPage->Add(m_pUseFilters, 0, kAll, 2);
    pPage->Add(pFilterMode, 0, wxEXPAND | wxLEFT, 20);
    pPage->Add(pUseMasks, 0, kAll, 2);
    pPage->Add(new wxStaticLine(pFindPage), 0, kAll, 2);
    pPage->Add(pShowHidden, 0, kAll, 2);
    if (m_bReplaceMode)
    {
        pPage->Add(new wxStaticLine(pFindPage), 0, kAll, 2);
        pPage->Add(m_pUpdateTimestamps, 0, kAll, 2);
        pPage->Add(m_pUpdateModifiedBy, 0, kAll, 2);
        pPage->Add(new wxStaticLine(pFindPage), 0, kAll, 2);
        pPage->Add(pBulk, 0, kAll, 2);
    }
    pFindPage->SetSizer(pPage);

    // The Fields page is the source of the excluded attributes and searched text elements, which
    // InitSearchContext reads anew from its items before a search.
    m_pFieldList = new CFieldList(pDoc, true, false, false, m_pNotebook, ID_FIELDS, true);
    m_pNotebook->AddPage(m_pFieldList, Loc("GENERIC_FIELDS"), false);
    // The page count before the Compare page is added is that page's index, here 2 after Find and
    // Fields. OnNotebookPageChanged takes 0 to mean that there is no such page.
    m_nComparePage = static_cast<int>(m_pNotebook->GetPageCount());
    m_pCompareConfigPanel = new COperandCompareConfig(m_pNotebook);
    m_pCompareConfigPanel->Init(pDoc, &m_CompareConfig);
    // An edit on the page just sets the flag. FindEntryMatches compiles the configuration when the
    // next compare needs it, so a series of edits costs one compile.
    m_pCompareConfigPanel->AddChangeListener(
        std::make_shared<std::function<void()>>([this]() { m_bCompareConfigChanged = true; }));
    m_pNotebook->AddPage(m_pCompareConfigPanel, "Compare", false);

    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(m_pNotebook, 1, wxEXPAND, 0);
    wxBoxSizer* pModeRow = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* pLabelBox = new wxBoxSizer(wxVERTICAL);
    wxStaticText* pModeLabel = new wxStaticText(this, wxID_ANY, "Search mode: ");
    tTryAdjustFont(pModeLabel, true, 1);
    pLabelBox->Add(pModeLabel, 0, wxALL, 2);
    pModeRow->Add(pLabelBox, 0, wxALL, 2);
    m_pSearchModeChoice = new wxChoice(this, ID_SEARCH_MODE);
    // The order of these items defines the mode numbers, and the number is what the settings
    // store: an item inserted in the middle would change the meaning of stored values.
    m_pSearchModeChoice->Append("Default field search");
    m_pSearchModeChoice->Append("Search across entry as XML [Advanced][beta]");
    m_pSearchModeChoice->Append("Search across entry as formatted text [Advanced][beta]");
    m_pSearchModeChoice->Append("Compare");
    tTryAdjustFont(m_pSearchModeChoice, true, 1);
    pModeRow->Add(m_pSearchModeChoice, 1, wxALL, 2);
    pTop->Add(pModeRow, 0, kAll, 2);
    pTop->Add(new wxStaticLine(this), 0, kAll, 2);

    // Makes a button of the dialog itself, not of a page, and returns it so that the caller can
    // keep it for enabling, pictures or the default key.
    auto addButton = [this](wxSizer* pRow, int nID, const wxString& sLabel, const wxSize& sz = wxDefaultSize) {
        wxButton* p = new wxButton(this, nID, sLabel, wxDefaultPosition, sz);
        pRow->Add(p, 0, wxALIGN_CENTER | wxALL, 2);
        return p;
    };
    wxBoxSizer* pCommands = new wxBoxSizer(wxHORIZONTAL);
    m_mapControls[ID_TAG] = addButton(pCommands, ID_TAG, "Tag all");
    m_mapControls[ID_UNTAG] = addButton(pCommands, ID_UNTAG, "Untag all");
    m_mapControls[ID_FILTER_REVEAL] = addButton(pCommands, ID_FILTER_REVEAL, "Filter +");
    m_mapControls[ID_FILTER_HIDE] = addButton(pCommands, ID_FILTER_HIDE, "Filter -");
    m_mapControls[ID_MATCHES] = addButton(pCommands, ID_MATCHES, "List all matching values");
    pTop->Add(pCommands, 0, wxALIGN_CENTER | wxALL, 2);
    pTop->Add(new wxStaticLine(this), 0, kAll, 2);

    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    addButton(pButtons, ID_HELP_TIP, "?", wxSize(40, -1));
    addButton(pButtons, ID_SHORTCUTS, "Quick-sets >>");
    pButtons->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0, kAll, 2);
    wxButton* pFindNext = addButton(pButtons, ID_FIND_NEXT, "&Find next");
    pFindNext->SetDefault();
    m_mapControls[ID_FIND_NEXT] = pFindNext;
    if (m_bReplaceMode)
    {
        wxButton* pReplace = addButton(pButtons, ID_REPLACE, "&Replace");
        wxButton* pReplaceAll = addButton(pButtons, ID_REPLACE_ALL, Loc("SEARCHANDREPLACE_REPLACE_ALL"));
        m_mapControls[ID_REPLACE] = pReplace;
        m_mapControls[ID_REPLACE_ALL] = pReplaceAll;
        m_UIControlMap.AddControl(pReplace, L"");
        m_UIControlMap.AddControl(pReplaceAll, L"");
    }
    addButton(pButtons, wxID_CANCEL, Loc("DIALOG_CLOSE"));
    pTop->Add(pButtons, 0, wxALIGN_CENTER | wxALL, 2);

    // Setting the choice from code sends no choice event, so the stored mode is shown here without
    // OnSearchMode running.
    SyncSearchModeChoice();
    const std::wstring sImages = (sDataDir + "/Images/Menu/").ToStdWstring();
    std::map<int, wxWindow*> aControls(m_mapControls.begin(), m_mapControls.end());
    tApplyButtonImages(sImages,
                       {{ID_TAG, L"Tag.png"},
                        {ID_UNTAG, L"ClearTags.png"},
                        {ID_FILTER_REVEAL, L"Filter.png"},
                        {ID_FILTER_HIDE, L"Filter.png"},
                        {ID_FIND_NEXT, L"FindNext.png"}},
                       aControls);
    m_pFindText->SetFocus();
    SetSizer(pTop);
    // A stored or default size smaller than the controls need would clip
    // the lower boxes of the Find page.
    auto keepBestSize = [this] {
        // The best size becomes the least size too, so the user cannot drag the dialog below it
        // afterwards.
        const wxSize best = GetBestSize();
        SetMinSize(best);
        // Just the side that is too short grows: a window of 700 by 300 with a best size of 580 by
        // 450 becomes 700 by 450.
        if (GetSize().x < best.x || GetSize().y < best.y)
            SetSize(wxSize(std::max(GetSize().x, best.x), std::max(GetSize().y, best.y)));
    };
    keepBestSize();
    // The pages are laid out by their own sizers only when the notebook
    // resizes them; a dialog shown at the size it was made with would leave
    // the Find page's controls piled at its top left.
    // The Fields and Compare pages, too, would be allocated at the
    // toolkit's placeholder size before their first show.
    Layout();
    tLayOutBookPages(m_pNotebook);
    // The lambda takes keepBestSize by value, since the local one ends with the constructor while
    // this handler runs at later shows.
    Bind(wxEVT_SHOW, [this, keepBestSize](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown())
            return;
        // The fields' fonts are measured only once the dialog is shown;
        // the dialog grows by what they need beyond the first measure.
        keepBestSize();
        Layout();
        tLayOutBookPages(m_pNotebook);
    });

    // The frame's Save key saves from here too: the dialog stays open over
    // the document its replacements changed, and the frame's own keys do
    // not reach a window of its own.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // A key that ran the frame's command is not skipped, so the control with the focus does
        // not get it as well.
        if (!tDialogKeyRunsFrameCommand(event, this, ID_FILE_SAVE))
            event.Skip();
    });
    Bind(wxEVT_TEXT, &CDlgSearchAndReplace::OnFindTextChanged, this, ID_FIND);
    Bind(wxEVT_TEXT_ENTER, &CDlgSearchAndReplace::OnFindNext, this, ID_FIND);
    Bind(wxEVT_TEXT, &CDlgSearchAndReplace::OnReplaceTextChanged, this, ID_REPLACE_TEXT);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnRegularExpression, this, ID_REGEX);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnWholeWordOnly, this, ID_WHOLE_WORD);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnCaseSensitive, this, ID_CASE);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnUseFilters, this, ID_USE_FILTERS);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnFilterMode, this, ID_FILTER_MODE);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnUseMasks, this, ID_USE_MASKS);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnUpdateTimestamps, this, ID_UPDATE_TIMESTAMPS);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnUpdateModifiedBy, this, ID_UPDATE_MODIFIED_BY);
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnCommand, this, ID_BULK);
    // Bound without an ID, so presses that bubble up from buttons inside the pages arrive here
    // too. OnButton skips the IDs that it does not know.
    Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnButton, this);
    Bind(wxEVT_CHOICE, &CDlgSearchAndReplace::OnSearchMode, this, ID_SEARCH_MODE);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CDlgSearchAndReplace::OnNotebookPageChanged, this, ID_NOTEBOOK);
    Bind(wxEVT_MENU, &CDlgSearchAndReplace::OnShortcutMenu, this, ID_SHORTCUT_FIRST, ID_SHORTCUT_LAST);
    Bind(wxEVT_MENU, &CDlgSearchAndReplace::OnCloseButton, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgSearchAndReplace::OnCloseWindow, this);

    // Brings the buttons in line with the stored mode, which has been set without an event up to
    // here.
    OnSearchModeChanged();
    // ChangeSelection sends no page event, so OnNotebookPageChanged does not run and
    // m_nPrevSearchMode is left as it is.
    if (m_nSearchMode == 3)
        m_pNotebook->ChangeSelection(static_cast<size_t>(m_nComparePage));

    // The dialog itself is the handlers' context. The destructor has to remove them all, otherwise
    // a later event would call into a freed dialog.
    Evt_EntryChanged.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
    Evt_EntryPreDelete.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
    Evt_NodeDeleteFromDoc.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
    Evt_NodePostRemove.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
}

CDlgSearchAndReplace::~CDlgSearchAndReplace()
{
    if (m_pStressTester)
    {
        // The member is cleared before the hook runs, so the tester is popped once, whether here
        // or earlier in OnClosing.
        tcStressTest* p = m_pStressTester;
        m_pStressTester = nullptr;
        if (tServiceHooks().fStressTestPop)
            tServiceHooks().fStressTestPop(p);
    }
    // Null when OnClosing has already released the lock, and deleting null does nothing.
    delete m_pBackgroundLock;
    m_pBackgroundLock = nullptr;
    Evt_EntryChanged.RemoveHandler(this);
    Evt_EntryPreDelete.RemoveHandler(this);
    Evt_NodeDeleteFromDoc.RemoveHandler(this);
    Evt_NodePostRemove.RemoveHandler(this);
    // InitSearchContext allocated the expression and the search context does not free it here by
    // itself, so the dialog does.
    delete m_SearchContext.m_pRegEx;
    m_SearchContext.m_pRegEx = nullptr;
    ResetBulkConfig();
    // The preview must not draw records of a dialog that is gone.
    g_aSearchHighlights.clear();
    tDebugContextLeave("DlgReplace");
}

// Control handlers --------------------------------------------------------------

void CDlgSearchAndReplace::OnFindTextChanged(wxCommandEvent& event)
{
    // A stored position belongs to the old text, so the match is dropped and the next find starts
    // at the first section again.
    m_sFind = event.GetString().ToStdWstring();
    ResetMatch();
}

void CDlgSearchAndReplace::OnReplaceTextChanged(wxCommandEvent& event) { m_sReplace = event.GetString().ToStdWstring(); }

// Keeps the flag, the box and the stored setting the same. Handlers of a box's own click pass
// null, because that box already shows the value. The current match is not reset, so a changed
// switch takes effect from the present place onwards.
void CDlgSearchAndReplace::SetSwitch(wxCheckBox* pBox, bool& bFlag, const wchar_t* sKey, bool bValue)
{
    bFlag = bValue;
    if (pBox)
        pBox->SetValue(bValue);
    tGetOptions()->SetBool(kFind, sKey, bValue);
}

void CDlgSearchAndReplace::OnRegularExpression(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_SearchContext.m_bUseRegEx, L"RegularExpression", event.IsChecked());
}

void CDlgSearchAndReplace::OnWholeWordOnly(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_SearchContext.m_bWholeWord, L"WholeWordOnly", event.IsChecked());
}

void CDlgSearchAndReplace::OnCaseSensitive(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_SearchContext.m_bCaseSensitive, L"CaseSensitive", event.IsChecked());
}

void CDlgSearchAndReplace::OnUseFilters(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_bUseFilters, L"UseFilters", event.IsChecked());
    if (m_nFilterMode > 3)
        m_nFilterMode = 0;
}

void CDlgSearchAndReplace::OnFilterMode(wxCommandEvent& event)
{
    m_nFilterMode = event.IsChecked() ? 2 : 0;
    tGetOptions()->SetInt(kFind, L"FilterMode", static_cast<unsigned>(m_nFilterMode));
    // The mode has an effect only together with the filters, so turning it on turns them on as
    // well, and here the other box has to be updated too. Turning it off leaves the filters on.
    if (m_nFilterMode != 0 && !m_bUseFilters)
        SetSwitch(m_pUseFilters, m_bUseFilters, L"UseFilters", true);
}

void CDlgSearchAndReplace::OnUseMasks(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_bUseMasks, L"UseMasks", event.IsChecked());
}

void CDlgSearchAndReplace::OnUpdateTimestamps(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_bUpdateTimestamps, L"UpdateTimestamps", event.IsChecked());
}

void CDlgSearchAndReplace::OnUpdateModifiedBy(wxCommandEvent& event)
{
    SetSwitch(nullptr, m_bUpdateModifiedBy, L"UpdateModifiedBy", event.IsChecked());
}

// Unlike the other switches, bulk replace is not written to the settings. The pairs are rebuilt at
// once from the last search text, and again at the next search from the text that is then current.
void CDlgSearchAndReplace::OnCommand(wxCommandEvent& event)
{
    m_bBulkReplace = event.IsChecked();
    InitSearchContext();
}

void CDlgSearchAndReplace::OnFindNext(wxCommandEvent&)
{
    // The Enter key in the find box comes straight here without passing OnButton, so the check for
    // a closed document is made here as well.
    ForgetClosedDocument();
    DoFind();
}

void CDlgSearchAndReplace::OnButton(wxCommandEvent& event)
{
    // Done ahead of every command, because the handlers below follow m_pDocument.
    ForgetClosedDocument();
    switch (event.GetId())
    {
    case ID_FIND_NEXT:
        OnFindNext(event);
        break;
    case ID_REPLACE:
        OnReplace();
        break;
    case ID_REPLACE_ALL:
        OnReplaceAll();
        break;
    case ID_TAG:
        OnTag();
        break;
    case ID_UNTAG:
        OnUntag();
        break;
    case ID_FILTER_REVEAL:
        OnFilterReveal();
        break;
    case ID_FILTER_HIDE:
        OnFilterHide();
        break;
    case ID_MATCHES:
        OnMatches();
        break;
    case ID_HELP_TIP:
        OnHelpTip();
        break;
    case ID_SHORTCUTS:
        OnShortcuts();
        break;
    case wxID_CANCEL:
        OnCloseButton(event);
        break;
    default:
        event.Skip();
    }
}

void CDlgSearchAndReplace::OnCloseWindow(wxCloseEvent& event)
{
    OnClosing();
    event.Skip();
}

// Closes by saving the state and hiding. The hidden dialog still exists until tOpenSearchDialog or
// its parent destroys it, which is why OnClosing already gives up the lock and the highlights.
void CDlgSearchAndReplace::OnCloseButton(wxCommandEvent& event)
{
    OnClosing();
    // A modeless dialog is hidden, not ended, by the default handling.
    Hide();
    event.Skip(false);
}

void CDlgSearchAndReplace::OnShortcutMenu(wxCommandEvent& event) { OnShortcut(event.GetId()); }

// Modes ----------------------------------------------------------------------------

void CDlgSearchAndReplace::OnSearchMode(wxCommandEvent& event)
{
    vkLog(L"OnSearchMode");
    if (tGetUsageLog())
        tGetUsageLog()->Log("func,OnSearchMode");
    int n = event.GetSelection();
    // The choice reports a negative index when nothing is selected; that counts as field search.
    if (n < 0 || n > 3)
        n = 0;
    m_nSearchMode = n;
    tGetOptions()->SetInt(kFind, L"SearchMode", static_cast<unsigned>(m_nSearchMode));
    // No page event follows from ChangeSelection, so the mode set above is not handled a second
    // time by OnNotebookPageChanged.
    if (m_nSearchMode == 3)
        m_pNotebook->ChangeSelection(static_cast<size_t>(m_nComparePage));
    OnSearchModeChanged();
}

void CDlgSearchAndReplace::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Without a Compare page there is no mode to switch to or back from.
    if (m_nComparePage == 0 || !m_pNotebook || static_cast<int>(m_pNotebook->GetPageCount()) <= m_nComparePage)
        return;
    if (event.GetSelection() == m_nComparePage)
    {
        // Going to the Compare page sets mode 3 and leaving it brings the former mode back: with
        // mode 1, opening Compare stores 1 and sets 3, and going on to Find sets 1 again.
        m_nPrevSearchMode = m_nSearchMode;
        m_nSearchMode = 3;
        m_pSearchModeChoice->SetSelection(3);
        OnSearchModeChanged();
    }
    else if (event.GetOldSelection() == m_nComparePage)
    {
        // The mode has to be restored before the call below, which reads it to set the choice.
        m_nSearchMode = m_nPrevSearchMode;
        SyncSearchModeChoice();
        OnSearchModeChanged();
    }
    tGetOptions()->SetInt(kFind, L"SearchMode", static_cast<unsigned>(m_nSearchMode));
}

void CDlgSearchAndReplace::SyncSearchModeChoice()
{
    if (!m_pSearchModeChoice)
        return;
    // The open Compare page outranks the stored number, and the clamp keeps the index within the
    // four items.
    if (m_pNotebook && m_nComparePage > 0 && m_pNotebook->GetSelection() == m_nComparePage)
        m_pSearchModeChoice->SetSelection(3);
    else
        m_pSearchModeChoice->SetSelection(std::clamp(m_nSearchMode, 0, 3));
}

void CDlgSearchAndReplace::OnSearchModeChanged()
{
    // Filtering is off for compare, and also for a field search that is already restricted to the
    // nodes of the current filter. The other combinations leave the two buttons usable.
    const bool bFilters = m_nSearchMode != 3 && !(m_nSearchMode == 0 && m_bUseFilters && m_nFilterMode == 2);
    for (int nID : {ID_FILTER_REVEAL, ID_FILTER_HIDE})
        if (m_mapControls.count(nID) && m_mapControls[nID])
            m_mapControls[nID]->Enable(bFilters);
    const bool bReplace = m_nSearchMode == 0 || m_nSearchMode == 1;
    for (int nID : {ID_REPLACE, ID_REPLACE_ALL})
        if (m_mapControls.count(nID) && m_mapControls[nID])
            m_mapControls[nID]->Enable(bReplace);
    // The match goes because its position has no meaning in another mode. The section and entry
    // indices stay, unlike in ResetMatch, so the next find goes on from the same entry and the
    // preview of that section can still be refreshed.
    if (!g_aSearchHighlights.empty() || m_pMatchEntry || m_pMatchNode || m_nMatchPos >= 0)
    {
        g_aSearchHighlights.clear();
        m_pMatchEntry = nullptr;
        m_pMatchNode = nullptr;
        m_pMatchAttribute = nullptr;
        m_nMatchPos = -1;
        m_nMatchLen = -1;
        m_bReplaced = false;
        m_setFilterNodes.clear();
        if (tiSectionFace* p = SectionWindowAt(m_nMatchSection))
            p->RefreshPreview();
    }
    // Mode 1 goes with g_bPreviewXML on and the other modes with it off. The command is posted
    // where the two disagree, so switching between modes 0 and 2 posts nothing.
    if ((m_nSearchMode == 1) != g_bPreviewXML && tFrameFace())
        tPostUICommand(26060);
}

void CDlgSearchAndReplace::ForgetClosedDocument()
{
    // A press queued before the document closed may arrive after it went,
    // also in a dialog that the frame no longer holds and has not yet freed.
    if (m_pDocument && tcDocumentManager::DocumentTracker.FindByHandle(m_nDocumentHandle) != m_pDocument)
        ForgetDocument();
}

void CDlgSearchAndReplace::ForgetDocument()
{
    // With the document gone the commands return early, since they test m_pDocument, and OnReplace
    // ends up in DoFind, which tests it too.
    ResetMatch();
    m_setFilterNodes.clear();
    m_pDocument = nullptr;
}

void CDlgSearchAndReplace::ResetMatch()
{
    // Also sets the entry index to -1, by which DoFind knows that it has to begin at the first
    // section. The preview is not redrawn here; callers that need that do it themselves.
    g_aSearchHighlights.clear();
    m_nMatchSection = -1;
    m_nMatchEntryIndex = -1;
    m_pMatchEntry = nullptr;
    m_pMatchNode = nullptr;
    m_pMatchAttribute = nullptr;
    m_nMatchPos = -1;
    m_nMatchLen = -1;
    m_bReplaced = false;
}

void CDlgSearchAndReplace::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    // Events call this as a static function, so the dialog comes back through the context given to
    // AddHandler.
    CDlgSearchAndReplace* pThis = static_cast<CDlgSearchAndReplace*>(pContext);
    if (!pThis)
        return;
    // Tested first because p1 is the removed node here, whereas for the other events it is
    // compared with the dialog as their sender. Removals outside the matched entry leave the match
    // alone.
    if (pEvent == &Evt_NodePostRemove)
    {
        if (pThis->m_pMatchEntry && tGetNodeEntry(static_cast<tcNode*>(p1)) == pThis->m_pMatchEntry)
            pThis->ResetMatch();
        return;
    }
    (void)p2;
    // ReportEntryChanged triggers with the dialog as first argument. Skipping these keeps the
    // match alive across the dialog's own replacements, which OnReplace needs for going on to the
    // next one.
    if (p1 == pThis)
        return;
    // Any other change may have replaced or freed the matched nodes, so the pointers to them are
    // dropped without being followed.
    pThis->ResetMatch();
}

// The section's index serves as the window's index. The result is null for a negative index, a
// missing window or a window of another type, so callers test it.
tiSectionFace* CDlgSearchAndReplace::SectionWindowAt(int nIndex) const
{
    if (nIndex < 0)
        return nullptr;
    CWQWindow* p = tGetWQWindow(static_cast<uint32_t>(nIndex));
    if (!p || p->GetWindowType() != WQWINDOW_SECTION)
        return nullptr;
    return dynamic_cast<tiSectionFace*>(p);
}

// Search context and find -------------------------------------------------------

bool CDlgSearchAndReplace::UsesNodeRestriction() const
{
    // When this holds, m_setFilterNodes names the nodes whose matches count, and
    // DoFilterOrMaskCheck has to fill it for an entry before that entry is searched or replaced
    // in.
    return m_nSearchMode == 0 && (m_bUseMasks || (m_bUseFilters && m_nFilterMode == 2));
}

void CDlgSearchAndReplace::ResetBulkConfig()
{
    // The compiled expressions belong to the dialog and run parallel to the pairs, so both lists
    // are emptied together.
    m_aBulkPairs.clear();
    for (tcRegEx* p : m_aBulkRegEx)
        delete p;
    m_aBulkRegEx.clear();
}

void CDlgSearchAndReplace::InitSearchContext()
{
    // Rebuilt at each call, so attributes that OnReplaceAll adds for its own run do not stay for
    // later searches.
    m_SearchContext.m_vExcludedAttributes.clear();
    if (m_pFieldList)
    {
        m_SearchContext.m_vTextElements.clear();
        FillInExcludesFromFieldListUI(m_pFieldList->m_aItems, m_SearchContext.m_vExcludedAttributes,
                                      &m_SearchContext.m_bSearchAllText, nullptr, &m_SearchContext.m_vTextElements);
    }
    delete m_SearchContext.m_pRegEx;
    m_SearchContext.m_pRegEx = nullptr;
    if (m_SearchContext.m_bUseRegEx)
    {
        // This changes m_sSearchText itself, not a copy. Commands therefore copy it afresh from
        // m_sFind before they call here.
        if (m_SearchContext.m_bWholeWord)
            m_sSearchText = WrapWholeWord(m_sSearchText);
        m_SearchContext.m_pRegEx = tAllocRegEx(m_sSearchText, m_SearchContext.m_bCaseSensitive);
        // After this block m_bUseRegEx is on only together with a valid m_pRegEx. Later code
        // counts on that and does not report a bad expression again.
        if (!m_SearchContext.m_pRegEx)
            m_SearchContext.m_bUseRegEx = false;
        else if (!m_SearchContext.m_pRegEx->IsValid())
        {
            tPromptMessageBox(m_SearchContext.m_pRegEx->m_sError, tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR,
                              wxOK);
            m_SearchContext.m_bUseRegEx = false;
            delete m_SearchContext.m_pRegEx;
            m_SearchContext.m_pRegEx = nullptr;
        }
    }

    ResetBulkConfig();
    if (m_bBulkReplace)
    {
        const std::vector<std::wstring> aFind = SplitBulk(m_sSearchText);
        const std::vector<std::wstring> aReplace = SplitBulk(m_sReplace);
        // A find piece without a partner gets an empty replacement, which deletes its matches:
        // "a%nb%nc" with "x%ny" gives a to x, b to y and c to nothing. An empty find piece is
        // dropped together with its replacement.
        for (size_t i = 0; i < aFind.size(); ++i)
            if (!aFind[i].empty())
                m_aBulkPairs.emplace_back(aFind[i], i < aReplace.size() ? aReplace[i] : std::wstring());
    }
    if (!m_aBulkPairs.empty() && m_SearchContext.m_bUseRegEx)
    {
        for (const auto& pair : m_aBulkPairs)
        {
            // The whole text was wrapped before it was split, so just the outer ends have their
            // marks: "a%nb" became "\ba%nb\b" and was split into "\ba" and "b\b". Wrapping each
            // piece adds what is missing and gives "\ba\b" and "\bb\b".
            const std::wstring s = m_SearchContext.m_bWholeWord ? WrapWholeWord(pair.first) : pair.first;
            tcRegEx* p = tAllocRegEx(s, m_SearchContext.m_bCaseSensitive);
            if (p && !p->IsValid())
            {
                vkLogVisibleWarning(L"BAD REGULAR EXPRESSION: %ls", p->m_sError.c_str());
                delete p;
                p = nullptr;
            }
            // A null goes in for a bad expression, so that index i still belongs to pair i. Such a
            // pair is then looked for as plain text, both in EntryHasMatch and in
            // ReplaceWithCurrentPair.
            m_aBulkRegEx.push_back(p);
        }
    }
}

void CDlgSearchAndReplace::AddRecentFindText(const std::wstring& sText)
{
    // Looks for m_sSearchText, which the callers have just set equal to sText. It has to be called
    // before InitSearchContext, which may wrap the search text so that an older equal entry would
    // not be found.
    auto it = std::find(m_aRecentFinds.begin(), m_aRecentFinds.end(), m_sSearchText);
    if (it != m_aRecentFinds.end())
        m_aRecentFinds.erase(it);
    m_aRecentFinds.insert(m_aRecentFinds.begin(), sText);
    // One text is added at a time, so removing one is enough to stay at twenty.
    if (m_aRecentFinds.size() > 20)
        m_aRecentFinds.pop_back();
    // The control is given the list again after it has changed.
    if (m_pFindText)
        m_pFindText->SetDropdownValues(&m_aRecentFinds);
}

// Tells whether the entry takes part in the search. With a node restriction it also fills
// m_setFilterNodes with the nodes that the mask or the filter highlighted, which FindEntryMatches
// and DoReplaceAll then read; callers clear that set after the entry.
bool CDlgSearchAndReplace::DoFilterOrMaskCheck(tcFilter* pFilter, tcNode* pEntry)
{
    if (!pEntry)
        return false;
    const bool bElements = m_bUseFilters && m_nFilterMode == 2;
    if (UsesNodeRestriction())
    {
        std::set<tcNode*> setMask;
        std::set<tcNode*> setFilter;
        if (m_bUseMasks)
        {
            tcFilterMaskVisible mask(m_pDocument);
            std::vector<tsHighlight> a;
            if (mask.Pass(pEntry, &a))
                for (const tsHighlight& h : a)
                    setMask.insert(h.pNode);
        }
        // Without a current filter setFilter stays empty, so in the 'elements' mode no node
        // qualifies and the entry is passed over.
        if (bElements && pFilter)
        {
            std::vector<tsHighlight> a;
            if (pFilter->Pass(pEntry, &a))
                for (const tsHighlight& h : a)
                    setFilter.insert(h.pNode);
        }
        if (m_bUseMasks && bElements)
        {
            // With both restrictions a node has to be in both sets. Emptied first, because the
            // inserter adds to what is there.
            m_setFilterNodes.clear();
            std::set_intersection(setMask.begin(), setMask.end(), setFilter.begin(), setFilter.end(),
                                  std::inserter(m_setFilterNodes, m_setFilterNodes.begin()));
        }
        else
            m_setFilterNodes = m_bUseMasks ? setMask : setFilter;
        // An entry in which no node qualifies cannot have a match that counts.
        return !m_setFilterNodes.empty();
    }
    // Here the filter judges the entry as a whole. A section without a filter lets its entries
    // through.
    if (m_bUseFilters && pFilter)
        return pFilter->Pass(pEntry, nullptr);
    return true;
}

// Modes 1 and 2 just answer yes or no for the whole entry and leave aResults empty, while modes 0
// and 3 add the places found. DoFind tells the two kinds apart by that.
bool CDlgSearchAndReplace::FindEntryMatches(tcNode* pEntry, std::vector<tsSearchResult>& aResults)
{
    switch (m_nSearchMode)
    {
    case 1:
        // The search runs over the XML of the entry's children, and m_bUseRegEx is not consulted
        // in this mode.
        return tRegContains(pEntry->GenerateXMLChildren(false, true), m_sSearchText, m_SearchContext.m_bCaseSensitive);
    case 2:
    {
        const std::wstring sText = tExportNodeAsText(tGetNodeSection(pEntry), pEntry, nullptr, true);
        if (m_SearchContext.m_bUseRegEx)
            return tRegContains(sText, m_sSearchText, m_SearchContext.m_bCaseSensitive);
        return tStrContainsW(sText, m_sSearchText);
    }
    case 3:
    {
        // Compiled at the first entry after an edit on the Compare page, then reused for the
        // entries that follow.
        if (m_bCompareConfigChanged)
        {
            m_CompareConfig.CompileConfig();
            m_bCompareConfigChanged = false;
        }
        tcOperandCompareQuery query(&m_CompareConfig);
        return query.FindMatches(pEntry, aResults);
    }
    default:
        break;
    }
    // aResults may already hold results, so those added from here on are the ones that are
    // filtered and that decide the answer.
    const size_t nBefore = aResults.size();
    // Within a walk the searcher prepared by BeginWalk is reused for each entry; outside of one
    // the text is given directly.
    const bool bHit = m_pWalkSearcher
                          ? tSearch(m_sSearchText.c_str(), *m_pWalkSearcher, pEntry, aResults, m_SearchContext)
                          : tSearch(m_sSearchText.c_str(), pEntry, aResults, m_SearchContext);
    if (!bHit)
        return false;
    // Drops matches in nodes outside the restriction but keeps results that name no node. An entry
    // whose matches were all outside then counts as having none.
    if (UsesNodeRestriction())
        aResults.erase(std::remove_if(aResults.begin() + static_cast<long>(nBefore), aResults.end(),
                                      [this](const tsSearchResult& r) {
                                          return r.m_pNode && !m_setFilterNodes.count(r.m_pNode);
                                      }),
                       aResults.end());
    return aResults.size() > nBefore;
}

// Finds the next match after the current one. The section index, the entry index and the position
// within the entry are kept from call to call, so each call goes on where the last one stopped.
void CDlgSearchAndReplace::DoFind()
{
    vkLog(L"DoFind");
    m_bReplaced = false;
    g_aSearchHighlights.clear();
    m_setFilterNodes.clear();
    if (m_sFind.empty() || !m_pDocument)
        return;
    m_sSearchText = m_sFind;
    AddRecentFindText(m_sFind);
    tiFrameFace* pFrame = tFrameFace();
    if (pFrame)
        pFrame->EnsureNotInExpandedView();
    // The walk runs over the entries of all sections, so nothing is searched unless the load
    // succeeded.
    if (tRequestLoadAll() <= 0)
        return;
    tcDictionary* pDict = m_pDocument->GetDictionary();
    if (!pDict)
        return;
    const int nSections = pDict->GetNumSections();
    // Starts at the beginning after ResetMatch, which left -1, and also after a find that ran off
    // the end, which left the section index equal to nSections. A find that reaches the end thus
    // shows nothing, and the next press begins again at the first entry.
    if (m_nMatchEntryIndex < 0 || m_nMatchSection >= nSections)
    {
        m_nMatchSection = 0;
        m_nMatchEntryIndex = 0;
        m_pMatchEntry = nullptr;
        m_pMatchNode = nullptr;
        m_pMatchAttribute = nullptr;
        m_nMatchPos = -1;
        m_nMatchLen = -1;
    }
    InitSearchContext();
    // Has to follow InitSearchContext, since the searcher is built from the prepared text and
    // context.
    BeginWalk();
    m_setFilterNodes.clear();
    wxBusyCursor busy;
    const tcStyle current = tCurrentMatchStyle();
    const tcStyle further = tFurtherMatchStyle();
    bool bFound = false;
    while (m_nMatchSection < nSections)
    {
        tcNode* pSection = pDict->GetSection(m_nMatchSection);
        // A null section is treated like one whose entries are used up.
        if (!pSection || m_nMatchEntryIndex >= static_cast<int>(pSection->GetNumChildren()))
        {
            ++m_nMatchSection;
            m_nMatchEntryIndex = 0;
            continue;
        }
        tcNode* pEntry = pSection->GetChild(m_nMatchEntryIndex);
        // Leaves the current entry and forgets the place in it, so that the next entry is searched
        // from its start.
        auto nextEntry = [this]() {
            m_pMatchEntry = nullptr;
            m_pMatchNode = nullptr;
            m_pMatchAttribute = nullptr;
            m_nMatchPos = -1;
            m_nMatchLen = -1;
            ++m_nMatchEntryIndex;
        };
        if (!tRequestLoadSafe(pEntry))
        {
            nextEntry();
            continue;
        }
        // The load may have replaced the entry object.
        pEntry = pSection->GetChild(m_nMatchEntryIndex);
        if (!DoFilterOrMaskCheck(m_pDocument->GetCurrentFilter(m_nMatchSection), pEntry))
        {
            nextEntry();
            continue;
        }
        m_SearchContext.m_pStartNode = m_pMatchNode;
        m_SearchContext.m_pStartAttribute = m_pMatchAttribute;
        // Goes on behind the last match: position 5 with length 3 gives 8. An empty match at 5
        // gives 6, since it would be found again at 5 without end. With no match the position is
        // -1 and stays -1, and with an unknown length of -1 the search starts at the position
        // itself.
        m_SearchContext.m_nStartPos = m_nMatchPos + (m_nMatchLen > 0 ? m_nMatchLen : 0) +
                                      ((m_nMatchPos >= 0 && m_nMatchLen == 0) ? 1 : 0);
        std::vector<tsSearchResult> aResults;
        const bool bMatch = FindEntryMatches(pEntry, aResults);
        // The start values are for this one search. Left in place, they would make tagging or
        // replace-all, which use the same context, begin in the middle of an entry.
        m_SearchContext.m_pStartNode = nullptr;
        m_SearchContext.m_pStartAttribute = nullptr;
        m_SearchContext.m_nStartPos = -1;
        if (!bMatch)
        {
            m_setFilterNodes.clear();
            nextEntry();
            continue;
        }
        // Only these two modes give places within the entry. The first becomes the current match
        // and the rest are shown as further ones.
        if ((m_nSearchMode == 0 || m_nSearchMode == 3) && !aResults.empty())
        {
            const tsSearchResult& r = aResults.front();
            m_pMatchEntry = pEntry;
            m_pMatchNode = r.m_pNode;
            m_pMatchAttribute = r.m_pAttribute;
            // 0xFFFFFFFF marks a result without a position or length; the dialog uses -1 for that.
            m_nMatchPos = r.m_nPos == 0xFFFFFFFFu ? -1 : static_cast<int>(r.m_nPos);
            m_nMatchLen = r.m_nLen == 0xFFFFFFFFu ? -1 : static_cast<int>(r.m_nLen);
            for (size_t i = 0; i < aResults.size(); ++i)
            {
                tsHighlight h;
                h.pNode = aResults[i].m_pNode;
                h.pAttribute = aResults[i].m_pAttribute;
                h.nStart = aResults[i].m_nPos == 0xFFFFFFFFu ? -1 : static_cast<int>(aResults[i].m_nPos);
                h.nLength = aResults[i].m_nLen == 0xFFFFFFFFu ? -1 : static_cast<int>(aResults[i].m_nLen);
                // The current match has to be at the front of the list, since OnReplace adjusts
                // the first highlight as the replaced one and the others as those after it.
                h.Style = i == 0 ? current : further;
                g_aSearchHighlights.push_back(h);
            }
        }
        else
        {
            m_pMatchEntry = nullptr;
            m_pMatchNode = nullptr;
            m_pMatchAttribute = nullptr;
            m_nMatchPos = -1;
        }
        // A match without a position stands for the whole entry, so the next find has to go on
        // with the next entry. With a position the index stays, and the next find continues in the
        // same entry.
        if (m_nMatchPos < 0)
            ++m_nMatchEntryIndex;
        m_setFilterNodes.clear();
        bFound = true;
        tiSectionFace* pWindow = SectionWindowAt(m_nMatchSection);
        if (pWindow)
        {
            pWindow->RefreshPreview();
            if (pFrame)
                pFrame->SetSelectedTabBySectionWindow(tSectionWindowOf(pWindow));
            // The tab is brought to the front first, then the entry is selected and the preview
            // drawn again for it.
            pWindow->SetSelectedEntry(pEntry->GetID());
            pWindow->RefreshPreview();
        }
        break;
    }
    // Ends with the walk, because it was built for this text and these settings and
    // FindEntryMatches would otherwise use it for a later search.
    m_pWalkSearcher.reset();
    (void)bFound;
}

// Prepares the text once for the many entries of a field search; the other modes do not use a
// searcher. Each walk resets m_pWalkSearcher when it is done.
void CDlgSearchAndReplace::BeginWalk()
{
    m_pWalkSearcher.reset();
    if (m_nSearchMode == 0 && !m_sSearchText.empty())
        m_pWalkSearcher = std::make_unique<tcTextSearcher>(m_sSearchText.c_str(), m_SearchContext);
}

void CDlgSearchAndReplace::OnClosing()
{
    // Leaves the XML preview that mode 1 had turned on; with the preview already off nothing is
    // posted.
    if (m_nSearchMode == 1 && g_bPreviewXML && tFrameFace())
        tPostUICommand(26060);
    if (m_pStressTester)
    {
        tcStressTest* p = m_pStressTester;
        m_pStressTester = nullptr;
        if (tServiceHooks().fStressTestPop)
            tServiceHooks().fStressTestPop(p);
        else
            vkLog(L"StressTestPop: no receiver yet, nothing done");
    }
    wxConfigBase* pConfig = Config();
    if (pConfig)
    {
        // The config object is shared with the rest of the program, so its current path is put
        // back after the window's place has been written beneath another one.
        const wxString sOldPath = pConfig->GetPath();
        pConfig->SetPath("/Find/WindowSize");
        tWriteWindowPosition(pConfig, this);
        pConfig->SetPath(sOldPath);
        // Writes all twenty keys, with empty texts for the unused ones, so that older values do
        // not come back at the next start.
        for (int i = 0; i < 20; ++i)
            pConfig->Write(wxString::Format("/Find/Recent%d", i),
                           i < static_cast<int>(m_aRecentFinds.size()) ? wxString(m_aRecentFinds[static_cast<size_t>(i)])
                                                                       : wxString());
        pConfig->Flush();
    }
    if (!g_aSearchHighlights.empty())
    {
        // Cleared ahead of the refresh, so that the preview is redrawn without marks.
        g_aSearchHighlights.clear();
        if (tiSectionFace* p = SectionWindowAt(m_nMatchSection))
            p->RefreshPreview();
    }
    delete m_pBackgroundLock;
    m_pBackgroundLock = nullptr;
}

// Replace ----------------------------------------------------------------------------

bool CDlgSearchAndReplace::IsReplaceableAttribute(tcAttribute* pAttr)
{
    // Fixed values and automatic numbers are not the user's to change. Of the rest, plain text,
    // numbers and lists can be replaced in; other types are refused.
    if (!pAttr || pAttr->GetDefaultType() == ATTRDEF_FIXED)
        return false;
    if (pAttr->GetType() == ATTR_NDATA && pAttr->GetDefaultType() == ATTRDEF_AUTONUMBER)
        return false;
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
    case ATTR_NDATA:
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS:
        return true;
    default:
        return false;
    }
}

// The value as the text in which a replacement is made. Numbers are written in decimal and list
// items are joined with commas, the same separator at which SetReplaceFieldText splits them.
std::wstring CDlgSearchAndReplace::GetReplaceFieldText(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr)
        return std::wstring();
    if (pAttr->GetType() == ATTR_NDATA)
        return std::to_wstring(pNode->GetAttributeI(pAttr));
    return pNode->GetAttributeDeprecatedAsString(pAttr, L",");
}

// Writes a replaced text back and tells whether the field took it. Without an attribute the node's
// own text is meant, which just text and CDATA nodes have.
bool CDlgSearchAndReplace::SetReplaceFieldText(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sText)
{
    if (!pNode)
        return false;
    if (!pAttr)
    {
        if (IsTextNode(pNode))
            static_cast<tcText*>(pNode)->SetText(sText.c_str());
        else if (IsCDATANode(pNode))
            static_cast<tcCDATA*>(pNode)->SetText(sText.c_str());
        else
            return false;
        return true;
    }
    if (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
    {
        // Every item must resolve before the old ones go, so that a text that
        // names an unknown item leaves the value as it was.
        tcAttrList* pList = pAttr->GetList();
        if (!pList)
            return false;
        std::vector<unsigned> aNew;
        size_t nStart = 0;
        while (nStart <= sText.size())
        {
            size_t nEnd = sText.find(L',', nStart);
            if (nEnd == std::wstring::npos)
                nEnd = sText.size();
            std::wstring sItem = sText.substr(nStart, nEnd - nStart);
            // Spaces around an item do not count, and blank items are passed over: "red, ,blue"
            // checks "red" and "blue".
            const size_t a = sItem.find_first_not_of(L' ');
            const size_t b = sItem.find_last_not_of(L' ');
            sItem = a == std::wstring::npos ? std::wstring() : sItem.substr(a, b - a + 1);
            if (!sItem.empty())
            {
                // FindByText gives 0 for a text that is not in the list, and the field is then
                // left untouched.
                if (pList->FindByText(sItem.c_str()) == 0)
                    return false;
            }
            nStart = nEnd + 1;
        }
        // The loop ends because pOld is the node's live list, which gets shorter with each
        // removal. The front is read anew each time, since the item before it is gone.
        const std::vector<unsigned>* pOld = pNode->GetAttributeListN(pAttr);
        while (pOld && !pOld->empty())
            pNode->RemoveAttributeListID(pAttr, pOld->front());
        return pNode->SetAttributeDisplayByString(pAttr, sText.c_str(), false, ",");
    }
    return pNode->SetAttributeDeprecatedByString(pAttr, sText.c_str(), false, ",");
}

// Replaces m_sSearchText by m_sReplace in one text, either everywhere or just the one match at
// m_nMatchPos, and returns whether something was replaced. ReplaceInText swaps in the pairs of a
// bulk run before calling it.
bool CDlgSearchAndReplace::ReplaceWithCurrentPair(std::wstring& sText, bool bAll)
{
    tcRegEx* pRegEx = m_SearchContext.m_pRegEx;
    if (pRegEx && pRegEx->IsValid())
    {
        const std::wstring sOld = sText;
        if (bAll)
            sText = tRegExReplace(sText, *pRegEx, m_sReplace, false);
        else
        {
            // The text before the match is left alone and the first match in the rest is replaced:
            // in "aXbX" with position 3, "aXb" is kept and the second X goes. The minimum guards
            // against a position behind the end.
            const size_t nPos = m_nMatchPos > 0 ? std::min(static_cast<size_t>(m_nMatchPos), sText.size()) : 0;
            sText = sText.substr(0, nPos) + tRegExReplace(sText.substr(nPos), *pRegEx, m_sReplace, true);
        }
        // Only a text that really changed counts as a replacement.
        return sText != sOld;
    }
    const bool bCase = m_SearchContext.m_bCaseSensitive;
    if (m_sSearchText.empty())
        return false;
    if (!bAll)
    {
        const size_t nFrom = m_nMatchPos > 0 ? static_cast<size_t>(m_nMatchPos) : 0;
        const size_t n = FindOccurrence(sText, m_sSearchText, nFrom, bCase);
        if (n == std::wstring::npos)
            return false;
        // The check is given the text from nFrom on, so the position is made relative to it as
        // well.
        if (m_SearchContext.m_bWholeWord &&
            !tCheckWholeWordOnlyByPos(sText.c_str() + nFrom, static_cast<int>(n - nFrom),
                                      static_cast<int>(m_sSearchText.size())))
            return false;
        sText.replace(n, m_sSearchText.size(), m_sReplace);
        return true;
    }
    // The places are gathered first and replaced afterwards, so inserted text is not searched
    // again: replacing "a" by "aa" comes to an end.
    std::vector<size_t> aAt;
    size_t nFrom = 0;
    for (;;)
    {
        const size_t n = FindOccurrence(sText, m_sSearchText, nFrom, bCase);
        if (n == std::wstring::npos)
            break;
        // Goes on behind the whole occurrence, so matches do not overlap: "aa" is found once in
        // "aaa".
        nFrom = n + m_sSearchText.size();
        // An occurrence inside a longer word is passed over and the search
        // goes on past it: stopping at the first such one would leave every
        // later whole word of the field unreplaced.
        if (m_SearchContext.m_bWholeWord &&
            !tCheckWholeWordOnlyByPos(sText.c_str(), static_cast<int>(n), static_cast<int>(m_sSearchText.size())))
            continue;
        aAt.push_back(n);
    }
    // From back to front, because a replacement of another length moves what comes after it but
    // not the places still to be done.
    for (auto it = aAt.rbegin(); it != aAt.rend(); ++it)
        sText.replace(*it, m_sSearchText.size(), m_sReplace);
    return !aAt.empty();
}

bool CDlgSearchAndReplace::ReplacementsHoldMarkup() const
{
    // A "<" in any replacement sends the text through ReplaceTextWithMarkup. An "&" alone does
    // not, so "&amp;" is inserted as those five characters.
    if (m_sReplace.find(L'<') != std::wstring::npos)
        return true;
    for (const auto& pair : m_aBulkPairs)
        if (pair.second.find(L'<') != std::wstring::npos)
            return true;
    return false;
}

namespace
{
// The marks that bracket each replacement while a text is replaced, so that
// the replacements can be told from the text around them: noncharacters,
// which no text of a document holds.
const wchar_t kReplacementStart = 0xFDD0;
const wchar_t kReplacementEnd = 0xFDD1;

// Whether the parsed nodes may stand under pParent: no parse error and every
// element one the schema allows under its parent.
bool tMarkupAllowedUnder(const tcNode* pParent, const std::vector<tcNode*>& aNodes)
{
    // The parent is passed in because the parsed nodes are not linked under it yet; further down
    // the recursion passes each parsed node as the parent of its own children.
    const tcElement* pParentType = pParent ? pParent->GetElement() : nullptr;
    for (tcNode* p : aNodes)
    {
        if (!p || p->IsClass(NODE_ERROR))
            return false;
        // Text is accepted under any parent; just elements are checked against the schema.
        if (tIsTextNode(p))
            continue;
        const tcElement* pType = p->GetElement();
        if (!pType || !pParentType || !pParentType->FindChildByID(pType->GetID()))
            return false;
        std::vector<tcNode*> aChildren(p->GetChildren().begin(), p->GetChildren().end());
        if (!tMarkupAllowedUnder(p, aChildren))
            return false;
    }
    return true;
}
}

// Replaces the text node at nIndex by text nodes and parsed elements. It starts again from the
// original text, since in the text already replaced the insertions can no longer be told from what
// was there. Returns the index behind the new nodes.
unsigned CDlgSearchAndReplace::ReplaceTextWithMarkup(tcNode* pNode, unsigned nIndex, const std::wstring& sOriginal)
{
    // The matches are found again with each replacement bracketed.
    std::wstring sMarked = sOriginal;
    {
        const std::wstring sReplace = m_sReplace;
        const auto aPairs = m_aBulkPairs;
        auto bracket = [](const std::wstring& s) { return kReplacementStart + s + kReplacementEnd; };
        // The members are changed just for this one call and restored right after it; otherwise
        // the marks would get into the following texts.
        m_sReplace = bracket(m_sReplace);
        for (auto& pair : m_aBulkPairs)
            pair.second = bracket(pair.second);
        ReplaceInText(sMarked, true);
        m_sReplace = sReplace;
        m_aBulkPairs = aPairs;
    }
    std::vector<tcNode*> aNew;
    std::wstring sRun;
    // Neighbouring pieces of plain text are gathered in sRun, so they become one text node instead
    // of several in a row. Nothing is made for an empty run.
    auto flush = [&]() {
        if (sRun.empty())
            return;
        tcText* p = static_cast<tcText*>(m_pDocument->AllocateTextNode());
        p->SetText(sRun.c_str());
        aNew.push_back(p);
        sRun.clear();
    };
    const bool bMarked = sOriginal.find(kReplacementStart) == std::wstring::npos &&
                         sOriginal.find(kReplacementEnd) == std::wstring::npos;
    size_t n = 0;
    while (n < sMarked.size())
    {
        if (!bMarked || sMarked[n] != kReplacementStart)
        {
            sRun += sMarked[n++];
            continue;
        }
        // A replacement, up to its end mark (bulk pairs may nest them).
        int nDepth = 0;
        // The marks themselves are left out. If one pair gives "<b>x</b>" and a later one turns x
        // into y, the inner replacement lies within the outer one, and the count ends at the outer
        // end mark with "<b>y</b>".
        std::wstring sReplacement;
        for (; n < sMarked.size(); ++n)
        {
            const wchar_t c = sMarked[n];
            if (c == kReplacementStart)
                ++nDepth;
            else if (c == kReplacementEnd)
            {
                if (--nDepth == 0)
                {
                    ++n;
                    break;
                }
            }
            else
                sReplacement += c;
        }
        std::vector<tcNode*> aParsed;
        // The order matters: text without "<" is not parsed at all, and the schema is asked only
        // about nodes that parsed.
        if (sReplacement.find(L'<') != std::wstring::npos &&
            pNode->ParseXML(wxString(sReplacement), m_pDocument, -1, &aParsed) &&
            tMarkupAllowedUnder(pNode, aParsed))
        {
            // The text gathered so far comes before the new elements, so it has to become a node
            // first.
            flush();
            aNew.insert(aNew.end(), aParsed.begin(), aParsed.end());
            continue;
        }
        // Parsing may have made nodes even if they are not accepted. They are in no tree, so they
        // are freed here.
        for (tcNode* p : aParsed)
            m_pDocument->DeleteTreeFromMem(p);
        // OnReplaceAll lists these at the end of the run; being a set, it names each text once.
        if (sReplacement.find(L'<') != std::wstring::npos)
            m_setReplacementsAsText.insert(sReplacement);
        sRun += sReplacement;
    }
    flush();
    tcNode* pOld = pNode->GetChild(static_cast<int>(nIndex));
    // Unlinking comes before freeing, as the node is still a child until then.
    m_pDocument->DeleteTreeFromDoc(pOld);
    m_pDocument->DeleteTreeFromMem(pOld);
    for (size_t k = 0; k < aNew.size(); ++k)
    {
        const unsigned nAt = nIndex + static_cast<unsigned>(k);
        // When the old text was the last child there is nothing to insert before, so the new node
        // is appended.
        if (nAt >= pNode->GetNumChildren())
            pNode->AddChildLast(aNew[k]);
        else
            pNode->InsertChild(static_cast<int>(nAt), aNew[k]);
    }
    // The caller goes on behind the inserted nodes, so a replacement is not searched itself. With
    // no new nodes this is nIndex, where the next sibling now stands.
    return nIndex + static_cast<unsigned>(aNew.size());
}

bool CDlgSearchAndReplace::ReplaceInText(std::wstring& sText, bool bAll)
{
    if (m_aBulkPairs.empty())
        return ReplaceWithCurrentPair(sText, bAll);
    // The pairs run one after the other over the same text, so a later pair also sees what an
    // earlier one inserted: with a to b and b to c, an "a" ends up as "c".
    const std::wstring sSearch = m_sSearchText;
    const std::wstring sReplace = m_sReplace;
    tcRegEx* pRegEx = m_SearchContext.m_pRegEx;
    bool bChanged = false;
    for (size_t i = 0; i < m_aBulkPairs.size(); ++i)
    {
        m_sSearchText = m_aBulkPairs[i].first;
        m_sReplace = m_aBulkPairs[i].second;
        // Borrowed from m_aBulkRegEx. The context's own expression has to be put back below,
        // otherwise both owners would free the same one.
        m_SearchContext.m_pRegEx =
            (m_SearchContext.m_bUseRegEx && i < m_aBulkRegEx.size()) ? m_aBulkRegEx[i] : nullptr;
        if (ReplaceWithCurrentPair(sText, bAll))
            bChanged = true;
    }
    m_SearchContext.m_pRegEx = pRegEx;
    m_sSearchText = sSearch;
    m_sReplace = sReplace;
    return bChanged;
}

void CDlgSearchAndReplace::ReportEntryChanged(tcNode* pEntryNode)
{
    tcNode* pEntryOf = tGetNodeEntry(pEntryNode);
    if (!pEntryOf)
        return;
    // The entry is marked as changed before the event goes out, so receivers see it in its new
    // state. The dialog names itself as the sender, by which OnEvent recognises its own change.
    tcEntry* pEntry = static_cast<tcEntry*>(pEntryOf);
    pEntry->SetChanged(true, m_bUpdateTimestamps);
    Evt_EntryChanged.Trigger(this, pEntry);
}

void CDlgSearchAndReplace::OnReplace()
{
    tcDebugInfo debug("OnReplace");
    // Without a match, or when the current one has been replaced already, the press acts as Find
    // next. Pressing Replace repeatedly therefore alternates between showing a match and replacing
    // it.
    if (!m_pMatchNode || !m_pMatchEntry || m_bReplaced || !m_bReplaceMode)
    {
        DoFind();
        return;
    }
    if (m_nSearchMode == 2 || m_nSearchMode == 3)
    {
        vkLogVisibleWarningStr(std::wstring(kNotSupported));
        return;
    }
    // The call returns true when the condition failed. A match without a position gives no place
    // to replace at, so it is dropped.
    if (tSoftAssert(m_nMatchPos >= 0, "DlgSearchAndReplace", __LINE__, "m_nMatchPos>=0"))
    {
        ResetMatch();
        return;
    }
    // Checks that the matched node is still part of the matched entry, before the node pointer is
    // used. It runs before and after the checkout, since the tree may have changed meanwhile.
    auto dangling = [this](const wchar_t* sWhen) {
        if (m_pMatchEntry->FindDescendant(m_pMatchNode))
            return false;
        vkLog(L"S&R:Dangling matchnode[%ls] on matchEntry[%ls] %ls", tPointerToStringHex(m_pMatchNode).c_str(),
              tPointerToStringHex(m_pMatchEntry).c_str(), sWhen);
        tSoftAssert(false, "DlgSearchAndReplace", __LINE__, "m_pMatchEntry->FindDescendant(pNode)");
        ResetMatch();
        vkLogVisibleWarningStr(
            std::wstring(L"Sorry, something went wrong - please try again (dangling matchnode on matchentry)"));
        return true;
    };
    if (dangling(L"before checkout"))
        return;
    teChangedStatus status{};
    // The entry has to be available for changes before it is touched. On refusal the match goes,
    // so the next press searches again.
    if (!tRequestModify(m_pMatchEntry, &status, true, nullptr))
    {
        ResetMatch();
        if (!g_App.GetNoUserInteraction())
            tPromptMessageBox(L"Sorry, unable to 'replace' - the entry may be checked out to another user, or it may "
                              L"have been remotely modified. Please try again.",
                              tLocText("MESSAGETITLE_ERROR"), wxOK, wxOK);
        return;
    }
    if (dangling(L"after checkout"))
        return;
    tcNode* pNode = m_pMatchNode;
    tcAttribute* pAttr = m_pMatchAttribute;
    std::wstring sText;
    if (!pAttr)
    {
        if (IsTextNode(pNode))
            sText = static_cast<tcText*>(pNode)->GetTextStr();
        else if (IsCDATANode(pNode))
            sText = static_cast<tcCDATA*>(pNode)->GetTextStr();
    }
    else
    {
        if (!IsReplaceableAttribute(pAttr))
            return;
        sText = GetReplaceFieldText(pNode, pAttr);
    }
    // Taken before the change, as the difference in length moves the marks behind the replacement.
    const int nOldLength = static_cast<int>(sText.size());
    if (!ReplaceInText(sText, false))
        return;
    if (!SetReplaceFieldText(pNode, pAttr, sText))
        return;
    // An attribute may store the text in another form, such as a number written "007" that reads
    // back as "7", so the length is measured on what is stored.
    if (pAttr)
        sText = GetReplaceFieldText(pNode, pAttr);
    // Replacing "cat" by "horse" gives 2: a further mark at 10 in the same field moves to 12, and
    // the current mark grows from 3 to 5.
    const int d = static_cast<int>(sText.size()) - nOldLength;

    bool bNextInField = false;
    if (!g_aSearchHighlights.empty())
    {
        for (size_t i = 1; i < g_aSearchHighlights.size(); ++i)
        {
            tsHighlight& h = g_aSearchHighlights[i];
            if (h.pNode == pNode && h.pAttribute == pAttr)
            {
                h.nStart += d;
                // The results are in search order, so whether the second highlight lies in this
                // field tells whether the next match does.
                if (i == 1)
                {
                    bNextInField = true;
                    h.Style.SetColourB(L"FFFF00");
                }
            }
        }
        tsHighlight& first = g_aSearchHighlights.front();
        first.nLength += d;
        first.Style.SetColourB(L"73D69B");
        if (bNextInField)
        {
            // The next find starts behind the inserted text, at start plus new length, so it does
            // not match within its own replacement.
            m_nMatchPos = first.nStart;
            m_nMatchLen = first.nLength;
        }
    }
    if (!bNextInField)
    {
        // With nothing more marked in this field, the next find starts at the end of its text and
        // goes on to what follows.
        m_nMatchPos = static_cast<int>(sText.size());
        m_nMatchLen = -1;
    }
    // Makes the next press of Replace look for the next match instead of replacing this one twice.
    m_bReplaced = true;

    tNodeModified(m_pDocument, pNode, m_bUpdateTimestamps, m_bUpdateModifiedBy);
    tcNode* pEntryNode = tGetNodeEntry(pNode);
    // OnEvent ignores this report, so the match position set above survives.
    ReportEntryChanged(pNode);
    // A changed headword has effects beyond the field, so it is reported separately, after the
    // node and the entry.
    if (pAttr && pEntryNode && tIsHeadword(pNode, pAttr))
        tLemmaSignHasChanged(static_cast<tcEntry*>(pEntryNode), false);
    if (tiSectionFace* p = SectionWindowAt(m_nMatchSection))
        p->RefreshPreview();
}

// Replace all ---------------------------------------------------------------------------

bool CDlgSearchAndReplace::EntryHasMatch(tcNode* pEntry)
{
    // Tells OnReplaceAll whether an entry has something to replace. An entry that cannot be loaded
    // counts as having nothing.
    if (!tRequestLoadSafe(pEntry))
        return false;
    std::vector<tsSearchResult> aResults;
    switch (m_nSearchMode)
    {
    case 1:
    case 2:
    case 3:
        return FindEntryMatches(pEntry, aResults);
    default:
        break;
    }
    // In a bulk run one matching pair is enough. The walk's searcher was built for the whole
    // unsplit text, so the pairs are searched without it.
    if (m_aBulkPairs.empty())
        return FindEntryMatches(pEntry, aResults);
    tcRegEx* pSaved = m_SearchContext.m_pRegEx;
    bool bFound = false;
    for (size_t i = 0; i < m_aBulkPairs.size() && !bFound; ++i)
    {
        m_SearchContext.m_pRegEx =
            (m_SearchContext.m_bUseRegEx && i < m_aBulkRegEx.size()) ? m_aBulkRegEx[i] : nullptr;
        const bool bUseRegEx = m_SearchContext.m_bUseRegEx;
        // A pair whose expression did not compile is looked for as plain text. The switch is put
        // back after each pair, and the context's own expression after the loop.
        m_SearchContext.m_bUseRegEx = bUseRegEx && m_SearchContext.m_pRegEx;
        bFound = tSearch(m_aBulkPairs[i].first.c_str(), pEntry, aResults, m_SearchContext);
        m_SearchContext.m_bUseRegEx = bUseRegEx;
    }
    m_SearchContext.m_pRegEx = pSaved;
    return bFound;
}

// Works in two steps: it first collects the entries that match, then asks the user and changes
// them one by one. Entries may disappear between the steps, so nodeSet keeps track of which are
// still there.
void CDlgSearchAndReplace::OnReplaceAll()
{
    vkLog(L"OnReplaceAll");
    tcLogIndentHelper indent;
    if (!m_bReplaceMode || !m_pDocument)
        return;
    if (m_nSearchMode == 2 || m_nSearchMode == 3)
    {
        vkLogVisibleWarningStr(std::wstring(kNotSupported));
        return;
    }
    if (m_sFind.empty())
        return;
    m_sSearchText = m_sFind;
    AddRecentFindText(m_sFind);
    if (tRequestLoadAll() <= 0)
        return;
    InitSearchContext();
    // Attributes that cannot be replaced in are excluded from the search too, so an entry whose
    // only match is in one of them is not counted or checked out. The list is rebuilt by the next
    // InitSearchContext.
    if (tcDTD* pDTD = m_pDocument->GetDTD())
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                std::vector<tcAttribute*>& v = m_SearchContext.m_vExcludedAttributes;
                if (pAttr && !IsReplaceableAttribute(pAttr) && std::find(v.begin(), v.end(), pAttr) == v.end())
                    v.push_back(pAttr);
            }
        }

    tcDictionary* pDict = m_pDocument->GetDictionary();
    if (!pDict)
        return;
    std::vector<tcNode*> aMatching;
    {
        wxBusyCursor busy;
        BeginWalk();
        for (int s = 0; s < pDict->GetNumSections(); ++s)
        {
            tcNode* pSection = pDict->GetSection(s);
            if (!pSection)
                continue;
            tcFilter* pFilter = m_pDocument->GetCurrentFilter(s);
            const bool bLoad = pFilter && pFilter->RequiresLoadedEntries();
            for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
            {
                // A filter that looks inside the entries needs them loaded. The child is fetched
                // again afterwards, as loading may put another object in its place.
                if (bLoad)
                    tRequestLoadSafe(pSection->GetChild(static_cast<int>(i)));
                tcNode* pEntry = pSection->GetChild(static_cast<int>(i));
                if (!DoFilterOrMaskCheck(pFilter, pEntry))
                    continue;
                // EntryHasMatch loads the entry as well, so the pointer that is kept is read from
                // the section after it.
                if (EntryHasMatch(pEntry))
                    aMatching.push_back(pSection->GetChild(static_cast<int>(i)));
                m_setFilterNodes.clear();
            }
        }
        m_pWalkSearcher.reset();
    }
    if (aMatching.empty())
    {
        tPromptMessageBox(tLocText("SEARCHANDREPLACE_NO_OCCURRENCES"), tLocText("SEARCHANDREPLACE_NO_OCCURRENCES"),
                          wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    tcIO* pIO = g_App.GetCurrentIO();
    // The number of entries that the IO allows in memory; -1 stands for no limit, and for no IO.
    const int N = pIO ? pIO->GetMaximumEntriesAllowedInMemory() : -1;
    const int nCount = static_cast<int>(aMatching.size());
    wxString sConfirm = nCount == 1 ? Loc("SEARCHANDREPLACE_CONFIRM1")
                                    : wxString::Format(Loc("SEARCHANDREPLACE_CONFIRM"), nCount);
    // How often the document saves during the run is for the log, not the
    // user's question.
    vkLog(L"Replace all: %d entries", nCount);
    vkLog(L"IO auto-save-internal at each N modified entries: %d", N);
    // The set follows removals from here on, the prompts included: an entry
    // deleted while the user decides must not be touched afterwards.
    tcNodeSet nodeSet;
    nodeSet.InitNodeList();
    for (tcNode* p : aMatching)
        nodeSet.AddNode(p);
    // No is the default answer, and nothing has been changed up to here.
    if (tPromptMessageBox(sConfirm.ToStdWstring(), tLocText("MESSAGETITLE_CONFIRM"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, wxNO) != wxYES)
    {
        vkLog(L"User abandoned replace at 'are you sure' prompt.");
        return;
    }
    // Asked when the run cannot be held in memory: with a limit of 100, a run of 101 entries
    // brings up the question and one of 100 does not.
    if (pIO && N != -1 && nCount > N)
    {
        if (tPromptMessageBox(L"Warning - Due to the number of entries involved it will be necessary to save the "
                              L"changes as they are made.\nThis means the changes will not be reversible even if "
                              L"replace is cancelled halfway through.\nPlease ensure you have an adequate backup "
                              L"before proceeding.",
                              tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION,
                              wxNO) != wxYES)
        {
            vkLog(L"User abandoned replace at 'irreversible changes for large' data prompt.");
            return;
        }
    }
    m_pDocument->SetDirty();
    m_nReplacedFields = 0;
    m_setReplacementsAsText.clear();
    int nChangedEntries = 0;

    // A factory set from outside may supply another kind of progress display; without one the
    // normal dialog is used.
    std::unique_ptr<tcProgress> pProgress =
        m_fnMakeProgress ? m_fnMakeProgress() : std::make_unique<tcProgressDialog>();
    pProgress->Init(L"Busy", wxString::Format("0/%d", nCount).ToStdWstring() + std::wstring(40, L' '),
                    static_cast<unsigned>(nCount), 15);
    std::vector<tcNode*> aSkipped;
    std::vector<tcEntry*> aUnsaved;
    bool bCancelled = false;
    {
        wxBusyCursor busy;
        for (int i = 0; i < nCount; ++i)
        {
            tcNode* pNode = aMatching[static_cast<size_t>(i)];
            // A removed entry is gone from the set; its pointer must not be
            // touched, not even to load it.
            if (!nodeSet.NodeInSet(pNode))
            {
                aSkipped.push_back(pNode);
                vkLog(L"Skipped entry due to checkout problems");
                continue;
            }
            tRequestLoadSafe(pNode);
            tcNode* pEntryNode = tGetNodeEntry(pNode);
            teChangedStatus status{};
            // A refused checkout does not stop the run; the entry is counted and reported at the
            // end.
            if (!pEntryNode || !tRequestModify(pEntryNode, &status, true, nullptr))
                aSkipped.push_back(pNode);
            else if (m_nSearchMode == 1)
            {
                // The XML rewrite reports no result of its own, so the counter tells whether it
                // changed the entry.
                const int nBefore = m_nReplacedFields;
                DoReplaceAllXMLSearch(pEntryNode, pEntryNode);
                if (m_nReplacedFields > nBefore)
                    ++nChangedEntries;
                aUnsaved.push_back(static_cast<tcEntry*>(pEntryNode));
            }
            else
            {
                bool bChanged = false;
                if (!UsesNodeRestriction())
                    DoReplaceAll(pEntryNode, pEntryNode, bChanged);
                else
                {
                    // The set was cleared while collecting, so the nodes of this entry are worked
                    // out again just before its fields are replaced.
                    m_setFilterNodes.clear();
                    tcNode* pSection = tGetNodeSection(pEntryNode);
                    if (!pSection)
                    {
                        // Without its section the entry has no filter to
                        // pass; it is reported with the skipped ones.
                        aSkipped.push_back(pNode);
                        vkLog(L"Skipped entry without a section");
                    }
                    else if (DoFilterOrMaskCheck(m_pDocument->GetCurrentFilter(pSection->FindOurIndex()), pEntryNode))
                        DoReplaceAll(pEntryNode, pEntryNode, bChanged);
                    m_setFilterNodes.clear();
                }
                if (bChanged)
                {
                    ++nChangedEntries;
                    // Sent once for the entry, after its whole tree has been worked through, and
                    // not for each changed field.
                    ReportEntryChanged(pEntryNode);
                    aUnsaved.push_back(static_cast<tcEntry*>(pEntryNode));
                }
            }
            // The last entry is shown in any case, so the count ends at the full number. Update
            // returns false when the user cancels.
            if (i == nCount - 1 || pProgress->ShouldUpdate())
                if (!pProgress->Update(static_cast<unsigned>(i + 1),
                                       wxString::Format("%d/%d", i + 1, nCount).ToStdWstring()))
                    bCancelled = true;
            // On passes 0, N, 2N and so on, the entries changed since the last save are handed to
            // the IO and the list starts afresh. Those left after the last such pass stay in the
            // document, which is marked dirty.
            if (N > 0 && i % N == 0 && pIO)
            {
                pIO->Save(aUnsaved);
                aUnsaved.clear();
            }
            // Tested at the end of the pass, so a cancel does not leave an entry half replaced.
            if (bCancelled)
                break;
        }
    }
    // The progress display goes before the result is shown.
    pProgress.reset();
    nodeSet.Done();
    // What the run did, also when it was cancelled: the changes made stay.
    std::wstring sDone =
        (bCancelled ? L"Cancelled. " : L"") + std::wstring(L"Replaced in ") + std::to_wstring(m_nReplacedFields) +
        (m_nReplacedFields == 1 ? L" place" : L" places") + L" in " + std::to_wstring(nChangedEntries) +
        (nChangedEntries == 1 ? L" entry." : L" entries.");
    std::wstring sAsText;
    for (const std::wstring& sReplacement : m_setReplacementsAsText)
        sAsText += L"\n\"" + sReplacement + L"\"";
    if (!sAsText.empty())
        sDone += L"\n\nNot markup that the field may hold, so inserted as text:" + sAsText;
    vkLog(L"Replace all: %ls", sDone.c_str());
    tPromptMessageBox(sDone, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
    if (!aSkipped.empty())
    {
        const wxString s = wxString::Format(
            "Some entries could not be modified (this typically means they are checked out or have been removed by "
            "another user). Skipped entries: %d Successful entries: %d",
            static_cast<int>(aSkipped.size()), nCount - static_cast<int>(aSkipped.size()));
        // With no user at hand the text goes to the log as a warning, since nobody could answer a
        // message box.
        if (g_App.GetNoUserInteraction())
            vkLogVisibleWarning(L"%ls", s.wc_str());
        else
            tPromptMessageBox(s.ToStdWstring(), tLocText("MESSAGETITLE_WARNING"), wxOK | wxICON_EXCLAMATION, wxOK);
    }
}

// Replaces in the node's own fields, then in its text children, and calls itself for the other
// children. bChanged is only ever set, not cleared, so one change anywhere below makes the whole
// entry count as changed.
void CDlgSearchAndReplace::DoReplaceAll(tcNode* pEntry, tcNode* pNode, bool& bChanged)
{
    if (!pNode)
        return;
    bool bNodeChanged = false;
    bool bHeadwordChanged = false;
    const bool bRestricted = UsesNodeRestriction();
    // The restriction applies to each node for itself: the children of a node outside the set are
    // still visited, as one of them may be in it.
    const bool bOwnFields = !bRestricted || m_setFilterNodes.count(pNode);
    if (bOwnFields && IsCDATANode(pNode))
    {
        tcCDATA* pCDATA = static_cast<tcCDATA*>(pNode);
        std::wstring s = pCDATA->GetTextStr();
        if (ReplaceInText(s, true))
        {
            pCDATA->SetText(s.c_str());
            bNodeChanged = true;
            ++m_nReplacedFields;
        }
    }
    tcElement* pElement = pNode->GetElement();
    if (bOwnFields && pElement)
    {
        const std::vector<tcAttribute*>& vEx = m_SearchContext.m_vExcludedAttributes;
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            // Fields turned off on the Fields page are left alone, just as in the search.
            if (!pAttr || std::find(vEx.begin(), vEx.end(), pAttr) != vEx.end() || !IsReplaceableAttribute(pAttr))
                continue;
            std::wstring s = GetReplaceFieldText(pNode, pAttr);
            if (!ReplaceInText(s, true))
                continue;
            // A field that does not take the new value, such as a list without an item of that
            // name, keeps the old one and is not counted.
            if (!SetReplaceFieldText(pNode, pAttr, s))
                continue;
            bNodeChanged = true;
            ++m_nReplacedFields;
            if (tIsHeadword(pNode, pAttr))
                bHeadwordChanged = true;
        }
    }
    // The text under a node counts if all text is searched or if the node's element is among those
    // chosen.
    const bool bTextSearched =
        m_SearchContext.m_bSearchAllText ||
        std::find(m_SearchContext.m_vTextElements.begin(), m_SearchContext.m_vTextElements.end(),
                  pNode->GetElement()) != m_SearchContext.m_vTextElements.end();
    auto skipText = [&](tcNode* pChild) { return (bRestricted && !m_setFilterNodes.count(pChild)) || !bTextSearched; };
    // The index is moved by hand in each branch, because children may be added or removed on the
    // way.
    for (unsigned i = 0; i < pNode->GetNumChildren();)
    {
        tcNode* pChild = pNode->GetChild(static_cast<int>(i));
        if (!IsTextNode(pChild))
        {
            DoReplaceAll(pEntry, pChild, bChanged);
            ++i;
            continue;
        }
        tcText* pText = static_cast<tcText*>(pChild);
        const std::wstring sOriginal = pText->GetTextStr();
        std::wstring s = sOriginal;
        // The child is stepped over without change; s is used below only if something was replaced
        // in it.
        if (skipText(pChild) || !ReplaceInText(s, true))
        {
            ++i;
            continue;
        }
        bNodeChanged = true;
        ++m_nReplacedFields;
        if (ReplacementsHoldMarkup())
        {
            // Only the replacements may be markup: read as XML again, a "<"
            // or "&" of the text around them would turn into markup too.
            const unsigned nBefore = pNode->GetNumChildren();
            i = ReplaceTextWithMarkup(pNode, i, sOriginal);
            if (pNode->GetNumChildren() > nBefore)
                vkLog(L"[%d] New nodes added by text replace",
                      static_cast<int>(pNode->GetNumChildren() - nBefore + 1));
        }
        else if (!s.empty())
        {
            pText->SetText(s.c_str());
            ++i;
        }
        else
        {
            // A node below an entry is only unlinked by the document.
            m_pDocument->DeleteTreeFromDoc(pText);
            // The index stays, as the next child has moved into this place. An empty text node is
            // thus not left behind.
            m_pDocument->DeleteTreeFromMem(pText);
        }
    }
    if (bNodeChanged)
    {
        bChanged = true;
        // Done once for each changed node, after its fields and its text, so the stamps are not
        // written for every single field.
        tNodeModified(m_pDocument, pNode, m_bUpdateTimestamps, m_bUpdateModifiedBy);
        if (bHeadwordChanged && pEntry)
            tLemmaSignHasChanged(static_cast<tcEntry*>(pEntry), false);
    }
}

// Rewrites the XML of all the entry's children as one text and builds the children anew from it.
// The search text is applied again until it no longer matches, so inserted text may match once
// more, unlike in a field replace.
void CDlgSearchAndReplace::DoReplaceAllXMLSearch(tcNode* pEntry, tcNode* pNode)
{
    const std::wstring sOld = pNode->GenerateXMLChildren(false, true);
    std::wstring sWork = sOld;
    const bool bCase = m_SearchContext.m_bCaseSensitive;
    int nPasses = 0;
    // The pass test and the rewrite use the same case rule, so that a text
    // that matches only in another case is not rewritten in an endless loop.
    while (nPasses < 200 && tRegContains(sWork, m_sSearchText, bCase))
    {
        const std::wstring sNext = tRegReplaceW(sWork, m_sSearchText, m_sReplace, bCase);
        ++nPasses;
        // A pass that changes nothing, as when a text is replaced by itself, would repeat itself
        // until the limit.
        if (sNext == sWork)
            break;
        sWork = sNext;
        if (sWork.size() > kMaxXMLReplaceLength)
            break;
    }
    // A text that grew past the limit is given up, and the entry stays as it was.
    if (sWork.size() > kMaxXMLReplaceLength)
    {
        vkLogVisibleWarningStr(std::wstring(L"Possible infinite replacement broken"));
        return;
    }
    // Reaching the pass limit just warns. The text got so far is still parsed and written below,
    // unlike at the length limit above.
    if (nPasses >= 200)
        vkLogVisibleWarningStr(std::wstring(L"Possible infinite replacement broken"));
    // Nothing changed, so the entry is neither rebuilt nor stamped nor counted.
    if (sWork == sOld)
        return;
    vkLog(L"BEFORE : %ls", sOld.c_str());
    vkLog(L"AFTER  : %ls", sWork.c_str());
    // The rewritten XML is parsed first; the old children go only when it
    // parsed, so a broken result leaves the entry as it was.
    std::vector<tcNode*> aNew;
    if (!pNode->ParseXML(sWork, m_pDocument, -1, &aNew))
    {
        // The nodes that were made before parsing failed are in no tree and are freed here.
        for (tcNode* p : aNew)
            delete p;
        vkLogVisibleWarning(L"The replacement does not give valid XML; the entry was left unchanged");
        return;
    }
    // The old children are only unlinked by the document; they are ours to
    // free (an entry's children are never on its deleted list).
    while (pNode->GetNumChildren() > 0)
    {
        // The first child is taken each time, since the others move up when it is unlinked.
        tcNode* pOld = pNode->GetChild(0);
        m_pDocument->DeleteTreeFromDoc(pOld);
        m_pDocument->DeleteTreeFromMem(pOld);
    }
    for (tcNode* p : aNew)
        pNode->AddChildLast(p);
    // The entry's XML is rewritten as one place.
    ++m_nReplacedFields;
    tNodeModified(m_pDocument, pNode, m_bUpdateTimestamps, m_bUpdateModifiedBy);
    ReportEntryChanged(pEntry);
    m_pDocument->SetDirty();
}

// Dialog commands --------------------------------------------------------------------

bool CDlgSearchAndReplace::SectionCommandStart()
{
    // The common start of the tag and filter commands: takes over the find text, loads the entries
    // and prepares the context. On false the caller stops without having changed anything.
    if (m_sFind.empty() || !m_pDocument)
        return false;
    m_sSearchText = m_sFind;
    AddRecentFindText(m_sFind);
    if (tRequestLoadAll() <= 0)
        return false;
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->EnsureNotInExpandedView();
    InitSearchContext();
    return true;
}

void CDlgSearchAndReplace::TagOrUntag(bool bTag)
{
    wxBusyCursor busy;
    if (!SectionCommandStart())
        return;
    tcDictionary* pDict = m_pDocument->GetDictionary();
    tiFrameFace* pFrame = tFrameFace();
    if (!pDict || !pFrame)
        return;
    // Follows SectionCommandStart, which has prepared the text and the context that the searcher
    // is built from.
    BeginWalk();
    for (int s = 0; s < pDict->GetNumSections(); ++s)
    {
        tcNode* pSection = pDict->GetSection(s);
        tiSectionFace* pWindow = tSectionFace(pFrame->GetSectionWindow(pSection));
        if (!pSection || !pWindow || pSection->GetNumChildren() == 0)
            continue;
        tcFilter* pFilter = m_pDocument->GetCurrentFilter(s);
        bool bAny = false;
        // The section's entries are not in ID order, so tagging one by one
        // would shift the sorted tag list at nearly every insert; the
        // matches are tagged in one merge instead.
        std::vector<tcNode*> apMatched;
        std::vector<tsSearchResult> aResults;
        for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
        {
            // The child is read again after the load, which may have put another object in its
            // place.
            tRequestLoadSafe(pSection->GetChild(static_cast<int>(i)));
            tcNode* pEntry = pSection->GetChild(static_cast<int>(i));
            // The vector is reused for all entries, so the results of the previous one go first.
            aResults.clear();
            if (DoFilterOrMaskCheck(pFilter, pEntry) && FindEntryMatches(pEntry, aResults))
            {
                if (bTag)
                    apMatched.push_back(pEntry);
                else
                    pWindow->Untag(pEntry);
                bAny = true;
            }
            m_setFilterNodes.clear();
        }
        if (!apMatched.empty())
            pWindow->TagNodes(apMatched);
        // The window is redrawn once per section and only if something matched there.
        if (bAny)
        {
            pWindow->RefreshPreview();
            pWindow->RefreshWindow();
        }
    }
    m_pWalkSearcher.reset();
}

void CDlgSearchAndReplace::OnTag() { TagOrUntag(true); }
void CDlgSearchAndReplace::OnUntag() { TagOrUntag(false); }

// Hands the search text and the context to each section's window, which applies them as a filter;
// no entries are walked here. Sections without a window are passed over.
void CDlgSearchAndReplace::FilterRevealOrHide(bool bInclude)
{
    wxBusyCursor busy;
    if (!SectionCommandStart())
        return;
    tcDictionary* pDict = m_pDocument->GetDictionary();
    tiFrameFace* pFrame = tFrameFace();
    if (!pDict || !pFrame)
        return;
    for (int s = 0; s < pDict->GetNumSections(); ++s)
    {
        tiSectionFace* pWindow = tSectionFace(pFrame->GetSectionWindow(pDict->GetSection(s)));
        if (!pWindow)
            continue;
        pWindow->ApplySearchFilter(m_sSearchText, m_SearchContext, bInclude);
    }
}

void CDlgSearchAndReplace::OnFilterReveal() { FilterRevealOrHide(true); }
void CDlgSearchAndReplace::OnFilterHide() { FilterRevealOrHide(false); }

void CDlgSearchAndReplace::OnMatches()
{
    vkLog(L"OnMatches");
    if (m_sFind.empty() || !m_pDocument)
        return;
    m_sSearchText = m_sFind;
    if (tGetUsageLog())
        tGetUsageLog()->Log("ui,SearchMatches");
    wxBusyCursor busy;
    // Prepares the context for the list, which gets it by address together with the text. The last
    // argument below is true for the XML mode.
    InitSearchContext();
    genAndShowSearchMatches(m_pDocument, m_sSearchText.c_str(), &m_SearchContext, m_nSearchMode == 1);
}

void CDlgSearchAndReplace::OnHelpTip()
{
    const wxString sText = "Regular Expression Quick-help:\n"
                           "\n"
                           "^   Beginning of field\n"
                           "$   End of field\n"
                           ".   Single-character wildcard, e.g. 'gr.y'\n"
                           "?   Zero or one of preceding character(s) ('optional'), e.g. 'loo?se'\n"
                           "+   One or more of preceding character(s), e.g. 'lo+se'\n"
                           "*   Zero or more of preceding character(s), e.g. 'loo*se'\n"
                           "(string){n}   Match string n times, e.g. 'lo{2}se'\n"
                           "[...]   Character group, or character range, e.g. '[a-z0-9]'\n"
                           "[^...]   Inverse ('not') character group\n"
                           "\\   'Escape' following regular expression special character, e.g. '\\.'\n"
                           "\n"
                           "\\w+   Word (/ word count)\n"
                           "\n"
                           "^$   Empty field";
    if (!g_App.GetNoUserInteraction())
        new wxTipWindow(this, sText, 500);
}

void CDlgSearchAndReplace::OnShortcuts()
{
    if (!m_pFindText)
        return;
    wxMenu menu;
    // The items are numbered from ID_SHORTCUT_FIRST on, and OnShortcut subtracts it again to get
    // the index of the quick-set.
    FillInSearchQuicksetsMenu(&menu, ID_SHORTCUT_FIRST);
    menu.AppendSeparator();
    AppendMenuItem(&menu, ID_SHORTCUT_RESET, wxString("Reset settings"), wxString());
    menu.AppendSeparator();
    AppendMenuItem(&menu, wxID_CANCEL, wxString("Cancel"), wxString());
    // PopupMenu returns after the menu has closed, so a menu on the stack is enough. A choice
    // arrives through the menu handlers that the constructor bound.
    if (!g_App.GetNoUserInteraction())
        PopupMenu(&menu);
}

void CDlgSearchAndReplace::OnShortcut(int nID)
{
    if (!m_pFindText || nID < ID_SHORTCUT_FIRST || nID > ID_SHORTCUT_LAST)
        return;
    // Filled in beforehand to tell a quick-set that leaves the find text alone from one that sets
    // it, perhaps to an empty text.
    const wxString sMarker = "_leave_unchanged_magic_number_F3EBCE21_";
    wxString sText = sMarker;
    // For each of the three switches 0 means leave as it is, a positive number on and a negative
    // one off.
    int nRegEx = 0;
    int nWholeWord = 0;
    int nCase = 0;
    tGetSearchShortcut(nID - ID_SHORTCUT_FIRST, sText, nRegEx, nWholeWord, nCase);
    if (sText != sMarker)
        m_pFindText->SetValue(sText);
    // The box is passed along here, because the change does not come from a click on it and it has
    // to be brought in line.
    if (nRegEx != 0)
        SetSwitch(m_pRegularExpression, m_SearchContext.m_bUseRegEx, L"RegularExpression", nRegEx > 0);
    if (nWholeWord != 0)
        SetSwitch(m_pWholeWord, m_SearchContext.m_bWholeWord, L"WholeWordOnly", nWholeWord > 0);
    if (nCase != 0)
        SetSwitch(m_pCaseSensitive, m_SearchContext.m_bCaseSensitive, L"CaseSensitive", nCase > 0);
}

// Opens a new dialog for the current document in place of the one in rpDialog. The caller's
// pointer is set to the new dialog, or to null after the old one is destroyed, so there is one
// dialog at a time to refer to.
CDlgSearchAndReplace* tOpenSearchDialog(wxWindow* pParent, wxWindow*& rpDialog, bool bReplace)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        return nullptr;
    // wxWidgets puts off freeing a top-level window until the program is idle, so the old dialog
    // may still exist for a moment while the new one is made.
    if (rpDialog)
        rpDialog->Destroy();
    rpDialog = nullptr;
    wxSize size(580, 450);
    wxPoint pos = wxDefaultPosition;
    bool bStored = false;
    if (wxConfigBase* pConfig = Config())
    {
        long x = 0, y = 0, w = 0, h = 0;
        // The stored place is used only if all four numbers are there and the size is plausible,
        // that is, more than 50 both ways. Otherwise the default size holds and the dialog is
        // centred.
        if (pConfig->Read("/Find/WindowSize/x", &x) && pConfig->Read("/Find/WindowSize/y", &y) &&
            pConfig->Read("/Find/WindowSize/w", &w) && pConfig->Read("/Find/WindowSize/h", &h) && w > 50 && h > 50)
        {
            pos = wxPoint(static_cast<int>(x), static_cast<int>(y));
            size = wxSize(static_cast<int>(w), static_cast<int>(h));
            bStored = true;
        }
    }
    // The constructor enlarges a stored size that is too small for the controls, so this size is a
    // wish and not a promise.
    CDlgSearchAndReplace* pDlg = new CDlgSearchAndReplace(pParent, pDoc, bReplace, pos, size);
    if (!bStored)
        pDlg->CentreOnParent();
    rpDialog = pDlg;
    // The show event makes the dialog measure itself and lay out its pages once more, now with the
    // real fonts.
    pDlg->Show();
    return pDlg;
}
