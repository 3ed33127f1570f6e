// A tab that is not selected when a document opens builds its section window
// only when it is first shown or first reached: once shown it is what an
// eagerly built window is, and every way of reaching it before then leaves
// the state the user and scripts would have had.
#include "vkPageNonce.h"
#include "../../support/vkDialogKeys.h"
#include "../../support/vkSectionFixture.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "lua/vkLuaAPI.h"
#include "model/vkDictionary.h"
#include "model/vkEvent.h"
#include "model/vkFilter.h"
#include "model/vkLanguage.h"
#include "model/vkUser.h"
#include "model/vkElement.h"
#include "panels/Section_Attributes.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkTabs.h"
#include "shell/vkShellScriptBindings.h"

#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace
{
// What a shown section window shows, read back from its controls.
struct tsShownState
{
    long nRows = 0;
    std::vector<std::string> asRows;
    std::vector<long> anSelectedRows;
    unsigned nSelectedEntry = 0;
    std::string sPreview;
    std::vector<std::string> asPreviewEntries;
    bool bPreviewPending = false;
    int nNotebookPage = -1;
    std::vector<std::string> asPages;
    std::vector<std::string> asF1;
    std::vector<std::string> asF2;
    unsigned nTreeItems = 0;
    std::vector<std::string> asRecent;
    std::vector<std::string> asBilingual;
    std::vector<wxRect> aPanes;
    int nSidePanelWidth = 0;
    bool bCompact = false;
    bool operator==(const tsShownState& o) const
    {
        return nRows == o.nRows && asRows == o.asRows && anSelectedRows == o.anSelectedRows &&
               nSelectedEntry == o.nSelectedEntry && sPreview == o.sPreview &&
               asPreviewEntries == o.asPreviewEntries && bPreviewPending == o.bPreviewPending && nNotebookPage == o.nNotebookPage &&
               asPages == o.asPages && asF1 == o.asF1 && asF2 == o.asF2 && nTreeItems == o.nTreeItems &&
               asRecent == o.asRecent && asBilingual == o.asBilingual && aPanes == o.aPanes &&
               nSidePanelWidth == o.nSidePanelWidth && bCompact == o.bCompact;
    }
};

std::string Utf8(const wxString& s) { return std::string(s.utf8_str()); }

// Every control below the window: its kind, text and place.
void DescribeControls(wxWindow* pParent, std::vector<std::string>& as)
{
    for (wxWindow* p : pParent->GetChildren())
    {
        std::ostringstream o;
        o << p->GetClassInfo()->GetClassName() << "|";
        if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
            o << Utf8(pText->GetValue());
        else
            o << Utf8(p->GetLabel());
        const wxRect rc = p->GetRect();
        o << "|" << p->IsShown() << "|" << rc.x << "," << rc.y << "," << rc.width << "," << rc.height;
        as.push_back(o.str());
        DescribeControls(p, as);
    }
}

std::vector<std::string> ListTexts(wxListCtrl* pList, long nMost)
{
    std::vector<std::string> as;
    for (long i = 0; pList && i < pList->GetItemCount() && i < nMost; ++i)
        for (int c = 0; c < pList->GetColumnCount(); ++c)
            as.push_back(Utf8(pList->GetItemText(i, c)));
    return as;
}

tsShownState ShownState(CSection* p)
{
    tsShownState s;
    s.nRows = p->m_pEntryList->GetItemCount();
    s.asRows = ListTexts(p->m_pEntryList, 40);
    for (long n = p->m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); n >= 0;
         n = p->m_pEntryList->GetNextItem(n, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        s.anSelectedRows.push_back(n);
    s.nSelectedEntry = p->m_pSelectedEntry ? p->m_pSelectedEntry->GetID() : 0;
    // The page the preview shows: built now, as the idle time builds it.
    s.bPreviewPending = p->m_bRefreshPreview;
    p->CreatePreviewHtml();
    // A command link names its window's interface by a number that counts
    // every window made so far.
    s.sPreview = std::regex_replace(qtest::WithoutNonce(p->m_sPreviewHTML), std::regex("COMMANDS_HEX/[0-9A-F]+"),
                                    "COMMANDS_HEX/*");
    for (tcEntry* pEntry : p->m_apPreviewWritten)
        s.asPreviewEntries.push_back(std::to_string(pEntry ? pEntry->GetID() : 0));
    s.nNotebookPage = p->m_pNotebook->GetSelection();
    for (size_t i = 0; i < p->m_pNotebook->GetPageCount(); ++i)
        s.asPages.push_back(Utf8(p->m_pNotebook->GetPageText(i)));
    if (p->m_pAttributes1)
        DescribeControls(p->m_pAttributes1, s.asF1);
    if (p->m_pAttributes2)
        DescribeControls(p->m_pAttributes2, s.asF2);
    if (auto* pTree = dynamic_cast<wxTreeCtrl*>(p->TreeWindow()))
        s.nTreeItems = pTree->GetCount();
    s.asRecent = ListTexts(p->m_pMRUList, 100);
    s.asBilingual = ListTexts(p->m_pBilingualRefs, 100);
    for (wxWindow* pPane : {static_cast<wxWindow*>(p->m_pSashEntryList), static_cast<wxWindow*>(p->m_pSashNotebook),
                            static_cast<wxWindow*>(p->m_pSashPreview), p->TreeWindow()})
        s.aPanes.push_back(pPane ? pPane->GetRect() : wxRect());
    s.nSidePanelWidth = p->m_nSidePanelWidth;
    s.bCompact = p->m_bCompactLayout;
    return s;
}

// The first difference of two states, for the failure message.
std::string Difference(const tsShownState& a, const tsShownState& b)
{
    if (a.nRows != b.nRows || a.asRows != b.asRows)
        return "entry-list rows";
    if (a.anSelectedRows != b.anSelectedRows || a.nSelectedEntry != b.nSelectedEntry)
        return "selection";
    if (a.sPreview != b.sPreview || a.asPreviewEntries != b.asPreviewEntries || a.bPreviewPending != b.bPreviewPending)
    {
        size_t n = 0;
        while (n < a.sPreview.size() && n < b.sPreview.size() && a.sPreview[n] == b.sPreview[n])
            ++n;
        return "preview (pending " + std::to_string(a.bPreviewPending) + "/" + std::to_string(b.bPreviewPending) +
               ", entries " + std::to_string(a.asPreviewEntries.size()) + "/" +
               std::to_string(b.asPreviewEntries.size()) + ", page from " + a.sPreview.substr(n > 80 ? n - 80 : 0, 200) +
               " || " + b.sPreview.substr(n > 80 ? n - 80 : 0, 200) + ")";
    }
    if (a.nNotebookPage != b.nNotebookPage || a.asPages != b.asPages)
        return "notebook";
    if (a.asF1 != b.asF1)
        return "F1 page";
    if (a.asF2 != b.asF2)
        return "F2 page";
    if (a.nTreeItems != b.nTreeItems)
        return "tree";
    if (a.asRecent != b.asRecent || a.asBilingual != b.asBilingual)
        return "recent or bilingual lists";
    if (a.aPanes != b.aPanes || a.nSidePanelWidth != b.nSidePanelWidth || a.bCompact != b.bCompact)
        return "panes";
    return "none";
}

class tcHiddenTabTest : public tcSectionTest
{
public:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        m_sCopy = CopyOfSample();
        if (m_sCopy.empty())
            GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
        tPromptSetNoUserInteraction(true);
        OpenFrame(std::string(), wxSize(1100, 700));
    }
    void TearDown() override
    {
        if (m_pFrame && g_App.GetCurrentDoc())
            m_pFrame->TryCloseCurrentDocument();
        qtest::PumpEvents(20);
        tPromptSetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
    // Opens the copy; the two windows as the frame made them.
    void Open()
    {
        std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        qtest::PumpEvents(60);
        ASSERT_EQ(tGetNumWQWindows(), 2u);
        ASSERT_NE(m_pFrame->GetTabs(), nullptr);
        for (uint32_t i = 0; i < 2; ++i)
        {
            ap[i] = dynamic_cast<CSection*>(tPeekWQWindow(i));
            ASSERT_NE(ap[i], nullptr);
        }
    }
    void SelectTab(int n)
    {
        m_pFrame->GetTabs()->SetSelection(n, true);
        qtest::PumpEvents(60);
    }
    void Close()
    {
        m_pFrame->TryCloseCurrentDocument();
        qtest::PumpEvents(20);
    }
    tcDocument* Doc() const { return g_App.GetCurrentDoc(); }
    CFrameWindow* Frame() const { return m_pFrame; }
    tcLanguage* Section(int n) const { return Doc()->GetDictionary()->GetLanguage(n); }
    // A new entry in the section, made as the document's own entries are.
    tcEntry* NewEntry(int nSection, const wchar_t* sLemma)
    {
        tcLanguage* pSection = Section(nSection);
        const unsigned nElement = pSection->GetChild(0)->GetElement()->GetID();
        auto* pEntry = static_cast<tcEntry*>(Doc()->AllocateElementByID(nElement, true, false));
        pEntry->SetLemmaSign(sLemma);
        pSection->InsertEntry(pEntry);
        return pEntry;
    }
    static size_t RowsOf(CSection* p, tcEntry* pEntry)
    {
        std::vector<int> an;
        p->GetLBCurrentIndexes(pEntry, an);
        return an.size();
    }
    std::string m_sCopy;
    CSection* ap[2] = {nullptr, nullptr};
};
} // namespace

TEST_F(tcHiddenTabTest, TheTabNotSelectedIsBuiltWhenShownAndThenShowsWhatAnEagerWindowShows)
{
    // First open: the second tab waits; each window gets a selected entry,
    // which closing stores with the selected tab.
    Open();
    EXPECT_TRUE(ap[0]->IsBuilt());
    EXPECT_FALSE(ap[1]->IsBuilt()) << "the hidden tab was built at open";
    EXPECT_EQ(ap[1]->m_pEntryList, nullptr);
    EXPECT_EQ(ap[1]->m_pNotebook, nullptr);
    qtest::PumpEvents(100);
    EXPECT_FALSE(ap[1]->IsBuilt()) << "idle time built the hidden tab";
    ap[0]->SetSelectedEntry(ap[0]->GetLemmaListEntry(3)->GetID(), false);
    SelectTab(1);
    ASSERT_TRUE(ap[1]->IsBuilt());
    ASSERT_GT(ap[1]->m_pEntryList->GetItemCount(), 2);
    ap[1]->SetSelectedEntry(ap[1]->GetLemmaListEntry(2)->GetID(), false);
    qtest::PumpEvents(30);
    Close();

    // Second open: the second tab is selected and built at once, the first
    // waits until it is shown.
    Open();
    EXPECT_TRUE(ap[1]->IsBuilt());
    EXPECT_FALSE(ap[0]->IsBuilt());
    qtest::PumpEvents(100);
    qtest::Shot("hidden-tab-second-eager.png");
    const tsShownState eager1 = ShownState(ap[1]);
    EXPECT_NE(eager1.nSelectedEntry, 0u);
    SelectTab(0);
    ASSERT_TRUE(ap[0]->IsBuilt());
    qtest::PumpEvents(100);
    qtest::Shot("hidden-tab-first-lazy.png");
    const tsShownState lazy0 = ShownState(ap[0]);
    Close();

    // Third open: the other way round.
    Open();
    EXPECT_TRUE(ap[0]->IsBuilt());
    EXPECT_FALSE(ap[1]->IsBuilt());
    qtest::PumpEvents(100);
    qtest::Shot("hidden-tab-first-eager.png");
    const tsShownState eager0 = ShownState(ap[0]);
    SelectTab(1);
    ASSERT_TRUE(ap[1]->IsBuilt());
    qtest::PumpEvents(100);
    qtest::Shot("hidden-tab-second-lazy.png");
    const tsShownState lazy1 = ShownState(ap[1]);

    EXPECT_NE(eager0.nSelectedEntry, 0u);
    EXPECT_FALSE(eager0.asF1.empty());
    EXPECT_FALSE(eager0.sPreview.empty());
    ASSERT_FALSE(eager0.asPreviewEntries.empty());
    EXPECT_EQ(eager0.asPreviewEntries[0], std::to_string(eager0.nSelectedEntry)) << "the preview shows the selection";
    EXPECT_TRUE(lazy0 == eager0) << "first section differs in " << Difference(lazy0, eager0);
    EXPECT_TRUE(lazy1 == eager1) << "second section differs in " << Difference(lazy1, eager1);
}

TEST_F(tcHiddenTabTest, WhatReachesTheHiddenTabBeforeItIsShownLeavesTheRightStateOnceShown)
{
    struct tsCase
    {
        const char* sName;
        // Reaches the second section before its tab is shown; the entry it
        // expects to see listed (null for none) and selected.
        std::function<void(tcHiddenTabTest&, tcEntry*& pListed, tcEntry*& pSelected)> fAct;
        bool bBuildsAtOnce;
        int nRowsAdded;
        // The rows are then those of a filter.
        bool bFiltered = false;
    };
    const tsCase aCases[] = {
        {"a script's call",
         [](tcHiddenTabTest& t, tcEntry*&, tcEntry*&) {
             tAddShellScriptBindings();
             ASSERT_EQ(tLuaRegisterAPI(), 1);
             wxString sOut;
             EXPECT_EQ(tLuaExecuteScriptFromString(
                           "return tFrameWindow():GetSectionWindow(g_pDoc:GetSection(1)):GetNumLemmaListEntries()",
                           sOut, "main", 0),
                       0)
                 << sOut;
             EXPECT_EQ(sOut, wxString::Format("%d", t.Section(1)->GetNumEntries()));
         },
         true, 0},
        {"an entry added to the section",
         [](tcHiddenTabTest& t, tcEntry*& pListed, tcEntry*&) {
             pListed = t.NewEntry(1, L"zzz added");
             Evt_LemmaInserted.Trigger(nullptr, pListed);
         },
         false, 1},
        {"an entry added by a request thread",
         [](tcHiddenTabTest& t, tcEntry*& pListed, tcEntry*&) {
             std::thread thread([&] {
                 tcReadersWriterWriteLock lock(t.Doc()->GetReadersWriter());
                 pListed = t.NewEntry(1, L"zzz served");
                 Evt_LemmaInserted.Trigger(nullptr, pListed);
             });
             thread.join();
             qtest::PumpEvents(20);
         },
         false, 1},
        {"an entry removed from the section",
         [](tcHiddenTabTest& t, tcEntry*&, tcEntry*&) {
             tcEntry* pGone = static_cast<tcEntry*>(t.Section(1)->GetChild(0));
             Evt_EntryPreDelete.Trigger(nullptr, pGone);
             pGone->PreDeleteFromDoc();
             t.Section(1)->RemoveLemma(pGone);
         },
         false, -1},
        {"an entry selected by another window",
         [](tcHiddenTabTest& t, tcEntry*& pListed, tcEntry*& pSelected) {
             pListed = pSelected = static_cast<tcEntry*>(t.Section(1)->GetChild(1));
             Evt_SelectEntry.Trigger(nullptr, pSelected);
         },
         true, 0},
        {"a filter through the frame",
         [](tcHiddenTabTest& t, tcEntry*&, tcEntry*&) {
             tiSectionFace* pFace = t.Frame()->GetSectionFace(t.Section(1));
             ASSERT_NE(pFace, nullptr);
             // The window owns it as the program's callers hand it over.
             auto* pFilter = new tcFilter();
             pFace->AddTemporaryUserFilter(pFilter);
             pFace->ApplySpecialFilter(pFilter);
         },
         true, 0, true},
        {"the fonts and privileges changing",
         [](tcHiddenTabTest&, tcEntry*&, tcEntry*&) {
             Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
             Evt_PrivilegesChanged.Trigger(nullptr, nullptr);
         },
         false, 0},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        Open();
        ASSERT_FALSE(ap[1]->IsBuilt());
        const int nEntries = Section(1)->GetNumEntries();
        tcEntry* pListed = nullptr;
        tcEntry* pSelected = nullptr;
        wxWindow* pFocus = wxWindow::FindFocus();
        c.fAct(*this, pListed, pSelected);
        EXPECT_EQ(ap[1]->IsBuilt(), c.bBuildsAtOnce);
        // Building it while hidden moves neither the focus nor the tab.
        EXPECT_EQ(wxWindow::FindFocus(), pFocus);
        EXPECT_EQ(m_pFrame->GetSelectedSection(), Section(0));
        qtest::PumpEvents(30);
        EXPECT_EQ(ap[1]->IsBuilt(), c.bBuildsAtOnce) << "idle time built it";
        SelectTab(1);
        ASSERT_TRUE(ap[1]->IsBuilt());
        EXPECT_EQ(Section(1)->GetNumEntries(), nEntries + c.nRowsAdded);
        if (c.bFiltered)
        {
            EXPECT_NE(ap[1]->GetSectionFilter(), nullptr);
        }
        else
        {
            EXPECT_EQ(ap[1]->m_pEntryList->GetItemCount(), Section(1)->GetNumEntries());
        }
        if (pListed)
        {
            EXPECT_EQ(RowsOf(ap[1], pListed), 1u);
        }
        if (pSelected)
        {
            EXPECT_EQ(ap[1]->m_pSelectedEntry, pSelected);
            const long nRow = ap[1]->m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
            ASSERT_GE(nRow, 0);
            EXPECT_EQ(ap[1]->GetLemmaListEntry(static_cast<int>(nRow)), pSelected);
        }
        // The list font of the shown window, as the first window has it.
        EXPECT_EQ(ap[1]->m_pEntryList->GetFont(), ap[0]->m_pEntryList->GetFont());
        // A section's filter goes with its window; the rows are then the
        // filter's.
        if (ap[1]->GetSectionFilter())
            Doc()->SetFilter(1, nullptr);
        // The next case opens on the first tab again.
        SelectTab(0);
        Close();
    }
}

TEST_F(tcHiddenTabTest, AHiddenTabNeverBuiltKeepsItsStoredSelectionWhenTheDocumentCloses)
{
    Open();
    SelectTab(1);
    const unsigned nID = ap[1]->GetLemmaListEntry(2)->GetID();
    ap[1]->SetSelectedEntry(nID, false);
    SelectTab(0);
    Close();
    // Opened on the first tab and closed again without showing the second.
    Open();
    ASSERT_FALSE(ap[1]->IsBuilt());
    Close();
    Open();
    SelectTab(1);
    ASSERT_NE(ap[1]->m_pSelectedEntry, nullptr);
    EXPECT_EQ(ap[1]->m_pSelectedEntry->GetID(), nID);
}

// In a run that ends before anything is drawn, the tab shown waits too: it
// is built when it is first drawn or first reached, and is then what an
// eagerly built window is; the main toolbar comes at the loop's next turn.
TEST_F(tcHiddenTabTest, TheTabShownInARunThatDrawsNothingIsBuiltWhenDrawnOrReached)
{
    Open();
    ASSERT_TRUE(ap[0]->IsBuilt());
    ap[0]->SetSelectedEntry(ap[0]->GetLemmaListEntry(3)->GetID(), false);
    qtest::PumpEvents(30);
    Close();
    Open();
    qtest::PumpEvents(100);
    const tsShownState eager = ShownState(ap[0]);
    ASSERT_NE(eager.nSelectedEntry, 0u);
    ASSERT_NE(m_pFrame->GetToolBar(), nullptr);
    const size_t nTools = m_pFrame->GetToolBar()->GetToolsCount();
    const wxRect rcEager = ap[0]->GetRect();
    Close();

    const struct
    {
        const char* sName;
        // Builds the window, or leaves it for the first paint.
        std::function<void(tcHiddenTabTest&)> fReach;
    } aCases[] = {
        {"drawn", [](tcHiddenTabTest&) {}},
        {"reached through the window list", [](tcHiddenTabTest&) { tGetWQWindow(0); }},
        {"reached by the frame's selected window",
         [](tcHiddenTabTest& t) { EXPECT_NE(t.Frame()->GetSelectedSectionWindow(), nullptr); }},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        {
            tcDeferredWQWindowBuilds deferred;
            std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
            m_pFrame->OpenDocument(sName, true, false);
            ASSERT_EQ(tGetNumWQWindows(), 2u);
            for (uint32_t i = 0; i < 2; ++i)
                ap[i] = dynamic_cast<CSection*>(tPeekWQWindow(i));
            ASSERT_TRUE(ap[0]->IsShown());
            EXPECT_FALSE(ap[0]->IsBuilt()) << "the tab shown was built at open";
            EXPECT_FALSE(ap[1]->IsBuilt());
            // The frame's own look at its selection builds nothing.
            EXPECT_EQ(m_pFrame->GetSelectedSection(), Section(0));
            EXPECT_FALSE(ap[0]->IsBuilt());
            // Nor is the main toolbar made before the frame is drawn.
            EXPECT_EQ(m_pFrame->GetToolBar(), nullptr);
            c.fReach(*this);
        }
        qtest::PumpEvents(100);
        ASSERT_TRUE(ap[0]->IsBuilt());
        EXPECT_FALSE(ap[1]->IsBuilt());
        ASSERT_NE(m_pFrame->GetToolBar(), nullptr);
        EXPECT_EQ(m_pFrame->GetToolBar()->GetToolsCount(), nTools);
        EXPECT_EQ(ap[0]->GetRect(), rcEager) << "the window sits below the toolbar";
        if (std::string(c.sName) == "drawn")
            qtest::Shot("deferred-tab-drawn.png");
        const tsShownState built = ShownState(ap[0]);
        EXPECT_TRUE(built == eager) << "differs in " << Difference(built, eager);
        Close();
    }
}
