/*
 * Runs the multi-document search panel: a toolbar with a search box, a page of results, and the
 * actions behind the page's links. DoSearch and ShowAll refill m_Results, then ShowPage hands the
 * matches to m_SearchInterface and renders the page from the same list, so the indexes in its
 * links fit the matches held. A click arrives at PanelLinkHandler and goes on to OnLinkClicked,
 * which opens text command menus, creates entries or runs hex-coded commands. Tagging and
 * quick-filters are methods of tcSearchInterface, called by name.
 */
#include "search/vkPanelMultiDocSearch.h"

#include "search/DlgMultiDocumentManager.h"
#include "search/vkMultiDocManager.h"
#include "search/vkMultiDocResults.h"
#include "search/vkTextCommands.h"

#include "commands/vkCommandBindings.h"
#include "commands/vkController.h"
#include "panels/Section_Filter.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkSectionFace.h"
#include "services/vkFrameFace.h"

#include "filters/vkDocSearch.h"
#include "filters/vkTMSearch.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <cwchar>

namespace
{
const char* const kPartialCommand = "option/partial_term_matches/toggle";

bool StartsWith(const std::wstring& s, const wchar_t* sPrefix)
{
    // compare clips the range at the end of s, so a text shorter than the prefix is simply unequal
    // and needs no length check.
    return s.compare(0, std::wcslen(sPrefix), sPrefix) == 0;
}

// The digits of the text as a number; -1 when it is not one (or too big).
long ReadIndex(const std::wstring& s)
{
    // Nine digits give at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow. Leading zeros count towards the nine.
    if (s.empty() || s.size() > 9)
        return -1;
    long n = 0;
    for (wchar_t c : s)
    {
        if (c < L'0' || c > L'9')
            return -1;
        n = n * 10 + (c - L'0');
    }
    return n;
}

bool PanelLinkHandler(void* pOwner, const wchar_t* sAddress)
{
    // pOwner is the panel pointer that Init gave to CreateHTMLWindow. A result of false means that
    // the panel did not handle the address.
    auto* pPanel = static_cast<CPanelMultiDocumentManagerSearch*>(pOwner);
    return pPanel && sAddress && pPanel->OnLinkClicked(sAddress);
}
}

// ---- tcSearchInterface ----

bool tcSearchInterface::ICallMethod(const std::string&, const std::vector<std::wstring>&) { return true; }

tcVariant tcSearchInterface::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>&)
{
    // The busy cursor lasts for the whole call. An unknown method name does nothing and returns
    // true as well.
    wxBusyCursor busy;
    if (sMethod == "TagAllMatches")
        TagAllMatches(true);
    else if (sMethod == "UntagAllMatches")
        TagAllMatches(false);
    else if (sMethod == "QuickFilterMatches")
        QuickFilterMatches();
    return tcVariant(true);
}

void tcSearchInterface::TagAllMatches(bool bTag)
{
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return;
    // Holds each touched window once, so a section with a hundred matches is redrawn one time,
    // after the loop.
    std::vector<tiSectionFace*> aChanged;
    for (const tsMatchInfo& m : m_aMatches)
    {
        if (!m.pEntry || !m.pEntry->GetParent())
            continue;
        // The window is found through the entry's parent. The document check leaves out matches of
        // side documents, which are not shown in section windows.
        tiSectionFace* pSection = pFrame->GetSectionFace(m.pEntry->GetParent());
        if (!pSection || pSection->GetDocument() != m.pDoc)
            continue;
        if (bTag)
            pSection->Tag(m.pEntry);
        else
            pSection->Untag(m.pEntry);
        if (std::find(aChanged.begin(), aChanged.end(), pSection) == aChanged.end())
            aChanged.push_back(pSection);
    }
    for (tiSectionFace* p : aChanged)
        p->RefreshWindow();
}

void tcSearchInterface::QuickFilterMatches()
{
    // Each section window gets a filter of its own, holding just the IDs of matches that lie in
    // its section.
    for (tiSectionFace* pSection : CController::GetAllSectionWindows())
    {
        tcNode* pNode = pSection ? pSection->GetSectionNode() : nullptr;
        // The class type must be checked before the cast to tcLanguage below, which does no check
        // itself.
        if (!pNode || pNode->GetClassType() != NODE_SECTION)
            continue;
        auto* pLanguage = static_cast<tcLanguage*>(pNode);
        auto pFilter = std::make_unique<tcFilterEntrySetID>();
        for (const tsMatchInfo& m : m_aMatches)
            // Entry IDs are only unique within one document: a side
            // document's entry must not pull in an unrelated open entry.
            if (m.pEntry && m.pDoc == pSection->GetDocument() && pLanguage->FindEntryByID(m.pEntry->GetID()) == m.pEntry)
                pFilter->m_setIDs.insert(m.pEntry->GetID());
        // A window without matches keeps its present view instead of getting a filter that passes
        // nothing. The unused filter is deleted by its unique_ptr.
        if (pFilter->m_setIDs.empty())
            continue;
        // The window gets the raw pointer, and the panel neither keeps nor deletes it. The filter
        // is added to the window's user filters first and applied afterwards through the same
        // pointer.
        tcFilter* p = pFilter.release();
        pSection->AddTemporaryUserFilter(p);
        pSection->ApplySpecialFilter(p);
    }
}

// ---- the panel ----

CPanelMultiDocumentManagerSearch::CPanelMultiDocumentManagerSearch(wxWindow* pParent)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE)
{
}

CPanelMultiDocumentManagerSearch::~CPanelMultiDocumentManagerSearch()
{
    // Any other ID means that Init has bound the tool and registered its command; both are undone
    // here.
    if (m_nShowAllID != wxID_NONE)
    {
        Unbind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnCommandGeneric, this, m_nShowAllID);
        tRemoveHandler(m_nShowAllID);
    }
    // The page window goes while the panel is still whole, because its link callback holds a raw
    // pointer to the panel.
    DeleteHTMLWindow(m_pHtml);
    // Links of pages still on screen must not reach a gone panel.
    tReleaseInterfaceHandle(&m_SearchInterface);
}

// Builds the controls and is to be called once, after construction; a second call would create a
// second set.
void CPanelMultiDocumentManagerSearch::Init()
{
    m_pToolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    m_pSearch = new wxSearchCtrl(m_pToolBar, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1),
                                 wxTE_PROCESS_ENTER | wxTE_NOHIDESEL);
    m_pSearch->ShowCancelButton(true);
    m_pSearch->Bind(wxEVT_TEXT_ENTER, &CPanelMultiDocumentManagerSearch::OnSearch, this);
    m_pSearch->Bind(wxEVT_SEARCHCTRL_SEARCH_BTN, &CPanelMultiDocumentManagerSearch::OnSearch, this);
    m_pToolBar->AddControl(m_pSearch, wxEmptyString);
    m_ControlMap.AddWindow(m_pSearch, L"search_text");

    auto* pMenu = new wxMenu;
    m_nPartialID = wxWindow::NewControlId();
    pMenu->AppendCheckItem(m_nPartialID, L"Partial term matches (wqTerm;XLIFF;TBX)", wxEmptyString);
    // The options belong to the global manager and outlive the panel, so a new panel starts with
    // the setting last used.
    pMenu->Check(m_nPartialID, g_MultiDocumentManager.m_Options.m_bPartialMatches);
    m_mapMenuCommands[m_nPartialID] = kPartialCommand;
    pMenu->Bind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnSearchMenu, this);
    // The search control owns the menu from here on, so the panel does not delete it.
    m_pSearch->SetMenu(pMenu);

    m_pToolBar->AddSeparator();
    m_nShowAllID = wxWindow::NewControlId();
    // A missing image leaves a blank tool, not a toolkit error box.
    wxString sImage = g_sAppDataPath + L"/Images/Toolbar/32/Search.png";
    // The program's own images lie beside it when the data folder has none.
    if (!wxFileExists(sImage))
        sImage = g_sDataPath + L"/Images/Toolbar/32/Search.png";
    wxBitmap image;
    if (wxFileExists(sImage))
    {
        // Keeps wx from reporting a file that exists but cannot be read as a PNG; it ends with
        // this block.
        wxLogNull quiet;
        image.LoadFile(sImage, wxBITMAP_TYPE_PNG);
    }
    // Covers both a missing and an unreadable image, since the tool needs a valid bitmap.
    if (!image.IsOk())
        image = wxBitmap(32, 32);
    m_pToolBar->AddTool(m_nShowAllID, L"dds", image, L"Show all entries in selected document(s)");
    // Stores the call "show_all" of "multidoc" under the tool's ID. OnCommandGeneric passes on
    // nothing but that ID, so a click depends on this registration.
    tAddHandler3(tcInterfaceRegistry::FindNamedInterface("multidoc"), m_nShowAllID, "show_all", {});
    m_ControlMap.AddControl(m_nShowAllID, L"multidoc/show_all");
    Bind(wxEVT_MENU, &CPanelMultiDocumentManagerSearch::OnCommandGeneric, this, m_nShowAllID);
    // The toolbar shows its tools only after Realize, which therefore follows the last addition.
    m_pToolBar->Realize();

    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pToolBar, 0, wxLEFT | wxRIGHT, 0);
    // The second "this" is the owner pointer that PanelLinkHandler receives back. Without a page
    // window the panel still works as a bare toolbar.
    m_pHtml = CreateHTMLWindow(this, this, &PanelLinkHandler, nullptr, 0);
    if (m_pHtml && m_pHtml->GetWindow())
        pSizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND);
    SetSizer(pSizer);
}

void CPanelMultiDocumentManagerSearch::OnSearch(wxCommandEvent&)
{
    if (m_pSearch)
        DoSearch(m_pSearch->GetValue().ToStdWstring());
}

void CPanelMultiDocumentManagerSearch::OnSearchMenu(wxCommandEvent& event)
{
    auto it = m_mapMenuCommands.find(event.GetId());
    if (it == m_mapMenuCommands.end() || it->second != kPartialCommand)
        return;
    CSearchOptions& options = g_MultiDocumentManager.m_Options;
    options.m_bPartialMatches = !options.m_bPartialMatches;
    // The check mark is set from the option, so the two agree whatever the toolkit did to the item
    // on the click.
    if (m_pSearch && m_pSearch->GetMenu())
        m_pSearch->GetMenu()->Check(event.GetId(), options.m_bPartialMatches);
    // Repeats the search so that the page fits the new setting. ShowAll leaves m_sLastSearch
    // alone, so after it this brings back the last search.
    if (!m_sLastSearch.empty())
        DoSearch(m_sLastSearch);
}

void CPanelMultiDocumentManagerSearch::OnCommandGeneric(wxCommandEvent& event)
{
    // The registered call of the tool: "show_all" of "multidoc".
    tGenericCommand1(event.GetId());
}

void CPanelMultiDocumentManagerSearch::DoSearch(const std::wstring& sText)
{
    vkLog(L"DoSearch");
    wxBusyCursor busy;
    // When OnSearchMenu repeats a search, sText is m_sLastSearch itself; assigning a string to
    // itself leaves it intact.
    m_sLastSearch = sText;
    m_Results = tsResultsTest();
    // Emptied before the search starts, so a tag or quick-filter call from the previous page finds
    // no matches until ShowPage fills in the new ones.
    m_SearchInterface.m_aMatches.clear();
    CSearchOptions& options = g_MultiDocumentManager.m_Options;
    // An empty text searches nothing but still shows a page, which replaces the old results with a
    // count of zero.
    if (!sText.empty())
    {
        // The open document comes first, so its matches get the lowest indexes and are the first
        // to appear when the page reaches its limit of blocks.
        if (tcDocument* pDoc = g_App.GetCurrentDoc())
        {
            const bool bTermbase = tIsTermDocument(pDoc);
            for (int i = 0; i < pDoc->GetNumSections(); ++i)
            {
                tcStopWatch watch;
                watch.Reset();
                watch.Resume();
                unsigned int uCount = 0;
                DoSearchHelper(pDoc, bTermbase, nullptr, static_cast<tcLanguage*>(pDoc->GetSection(i)),
                               sText.c_str(), m_Results, uCount, options, nullptr);
                const int nMs = int(watch.GetTime());
                // The first section searched for "pump" has the key "MDM_MainDoc_Search[0]pump".
                g_TimingStats[L"MDM_MainDoc_Search[" + std::to_wstring(i) + L"]" + sText] = nMs;
                if (g_bShowBenchmarkInfo)
                {
                    vkLogVisibleWarning(L"Timetook: %dms", nMs);
                    if (wxTheApp)
                        wxTheApp->Yield(true);
                }
            }
        }
        g_MultiDocumentManager.DoSearchHelperMDMTest(sText, m_Results, options);
    }
    ShowPage(m_sLastSearch, &options);
}

void CPanelMultiDocumentManagerSearch::ShowAll()
{
    vkLog(L"ShowAll");
    wxBusyCursor busy;
    m_Results = tsResultsTest();
    for (size_t i = 0; i < g_MultiDocumentManager.GetNumDocuments(); ++i)
    {
        tcDocument* pDoc = g_MultiDocumentManager.GetDocument(i);
        if (!pDoc)
            continue;
        // Held for one document at a time and released at the end of each turn of the loop.
        tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
        // Only TMX and XLIFF documents have a branch; side documents of other types add nothing to
        // this page.
        if (pDoc->DocumentTypeIs(L"TMX"))
            DoShowAllTMX(pDoc, m_Results.aMatches);
        else if (pDoc->DocumentTypeIs(L"XLIFF"))
            DoShowAllXLIFF(pDoc, m_Results.aMatches);
    }
    // The empty text and null options leave out the search link and the "Partial matches" line.
    ShowPage(std::wstring(), nullptr);
}

void CPanelMultiDocumentManagerSearch::ShowPage(const std::wstring& sSearch, const CSearchOptions* pOptions)
{
    // The interface gets the same list the page is made from, so "Tag all" also covers matches
    // beyond the blocks shown.
    m_SearchInterface.m_aMatches = m_Results.aMatches;
    m_sPage = tGenerateResultsPage(m_Results, sSearch, pOptions, &m_SearchInterface);
    if (m_pHtml)
        m_pHtml->SetPage8(m_sPage);
}

void CPanelMultiDocumentManagerSearch::DoGenericCommandTest(const std::string& sCommand,
                                                            const std::vector<std::wstring>& asArgs)
{
    // Other commands, and a search without an argument, are ignored; arguments after the first are
    // not read.
    if (sCommand == "search" && !asArgs.empty())
        DoSearch(asArgs[0]);
}

bool CPanelMultiDocumentManagerSearch::OnLinkClicked(const std::wstring& sAddress)
{
    vkLog(L"CPanelMultiDocumentManagerSearch::OnLinkClicked");
    std::wstring sLink = sAddress;
    if (StartsWith(sLink, L"vantor://"))
        sLink.erase(0, 9);
    if (DoMultiDocTextCommandMenuHelper(this, sLink, m_Results.aMatches))
        return true;
    // The helper above has not taken this link: its prefix "TEXT_COMMAND_MENU/" has a slash where
    // this one has an underscore. The link counts as handled even when there is no search text.
    if (StartsWith(sLink, L"TEXT_COMMAND_MENU_SEARCHSTRING/"))
    {
        if (!m_sLastSearch.empty())
            ShowTextCommands(m_sLastSearch);
        return true;
    }
    return false;
}

void CPanelMultiDocumentManagerSearch::ShowTextCommands(const std::wstring& sTerm)
{
    if (m_fnShowTextCommands)
        m_fnShowTextCommands(sTerm);
    else
        DoGeneralTextCommandMenuHelper(this, sTerm, std::wstring());
}

std::wstring CPanelMultiDocumentManagerSearch::TextCommandMenuTerm(const std::wstring& sRest,
                                                                   const std::vector<tsMatchInfo>& aMatches)
{
    const size_t nSlash = sRest.find(L'/');
    const std::wstring sLine = nSlash == std::wstring::npos ? std::wstring() : sRest.substr(nSlash + 1);
    long nResult, nLine;
    if (sLine.empty())
    {
        // Any negative line selects the match's own text below, which is also what an unreadable
        // or too large line number leads to.
        nLine = -2;
        nResult = ReadIndex(nSlash == std::wstring::npos ? sRest : sRest.substr(0, nSlash));
    }
    else
    {
        nResult = ReadIndex(sRest.substr(0, nSlash));
        nLine = ReadIndex(sLine);
    }
    // The index comes from a link, so it is checked against the list; an empty result opens no
    // menu.
    if (nResult < 0 || static_cast<size_t>(nResult) >= aMatches.size())
        return std::wstring();
    const tsMatchInfo& m = aMatches[static_cast<size_t>(nResult)];
    if (nLine < 0 || static_cast<size_t>(nLine) >= m.aLines.size())
        return m.sText;
    return m.aLines[static_cast<size_t>(nLine)].sText;
}

bool CPanelMultiDocumentManagerSearch::DoMultiDocTextCommandMenuHelper(wxWindow*, const std::wstring& sLink,
                                                                       const std::vector<tsMatchInfo>& aMatches)
{
    vkLog(L"DoMultiDocTextCommandMenuHelper");
    if (StartsWith(sLink, L"TEXT_COMMAND_MENU/"))
    {
        // Cuts at the first slash only: "TEXT_COMMAND_MENU/3/1" leaves "3/1", with the line number
        // still in it.
        const std::wstring sTerm = TextCommandMenuTerm(sLink.substr(sLink.find(L'/') + 1), aMatches);
        if (!sTerm.empty())
            ShowTextCommands(sTerm);
        return true;
    }
    if (StartsWith(sLink, L"MULTIDOC_CREATE_ENTRY_ALL_LINES/"))
    {
        vkLog(L"MultiDoc:AddAllLines:%s", sLink.c_str());
        std::wstring sIndex = sLink.substr(sLink.find(L'/') + 1);
        // Creates an entry: only the links this page wrote carry the token.
        if (!tStripLinkToken(sIndex))
        {
            vkLog(L"Create-entry link refused: it does not carry this program's link token");
            return true;
        }
        // ReadIndex accepts digits only, so the token must be gone by now: "12" with its token is
        // stripped to "12" above.
        const long n = ReadIndex(sIndex);
        if (n < 0 || static_cast<size_t>(n) >= aMatches.size())
        {
            vkLog(L"WARNING: Resultindex out of range");
            return false;
        }
        const int nAnswer = tPromptMessageBox(L"This will create a new entry, and automatically set up new DTD "
                                              L"elements as required for additional languages - are you sure?",
                                              L"Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxYES);
        // The match's lines go into the open document, not into the side document they came from.
        // The new entry is selected only if tAddAllLines returns one.
        if (nAnswer == wxYES)
            if (tcEntry* pEntry = tAddAllLines(g_App.GetCurrentDoc(), aMatches[static_cast<size_t>(n)]))
                Evt_SelectEntry.Trigger(nullptr, pEntry);
        return true;
    }
    if (StartsWith(sLink, L"COMMANDS_HEX/"))
    {
        CController::ExecuteCommandsHex(sLink.substr(sLink.find(L'/') + 1));
        return true;
    }
    return false;
}
