// The section preview page read as text: its fragments and their order,
// built from a record of a section window over small documents.
#include "preview/vkPreviewDashboard.h"
#include "preview/vkPreviewStats.h"
#include "preview/vkSectionPreview.h"

#include "../../support/DocTestSupport.h"
#include "../../support/vkSectionFaceDouble.h"
#include "vkExportFixture.h"

#include "export/vkExportFormatted.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkPaths.h"
#include "foundation/vkThreads.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "preview/vkEntry2HTML.h"
#include "foundation/vkReadersWriter.h"
#include "preview/vkHtmlProvider.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkServiceHooks.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using qtest::tcExportFixture;

namespace
{
size_t Count(const std::string& s, const std::string& sPart)
{
    // The search moves on by one character, so overlapping matches count: "aa" is found twice in
    // "aaa".
    size_t n = 0;
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}

// Position of each part, searched in order; npos when one is missing.
bool InOrder(const std::string& s, const std::vector<std::string>& aParts)
{
    size_t p = 0;
    for (const std::string& sPart : aParts)
    {
        p = s.find(sPart, p);
        if (p == std::string::npos)
            return false;
        // The search resumes behind the part just found, so a part listed twice must occur twice.
        // Other text may stand between the parts.
        p += sPart.size();
    }
    return true;
}

std::string Text(wxMemoryOutputStream& stream)
{
    // Copies the whole stream and leaves it as it is, so one stream can be read several times
    // within a test.
    std::string s(stream.GetLength(), '\0');
    if (!s.empty())
        stream.CopyTo(&s[0], s.size());
    return s;
}

// A data source that can lock the document, report check-outs and take
// time to load an entry.
class tcFakeIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return m_sSource; }
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool) override
    {
        // Statuses are looked up by entry ID; an entry the test has not listed counts as not
        // checked out.
        auto it = m_mapStatus.find(pEntry->GetID());
        status.m_nStatus = it == m_mapStatus.end() ? CHECKOUT_NOTCHECKEDOUT : it->second;
    }
    bool CheckDocLock() override { return m_bLocked; }
    bool LoadEntry(tcNode*, bool& bDeleted, bool) override
    {
        bDeleted = false;
        ++m_nLoads;
        // The delay makes loading use up real time, which the refresh budget test needs to run out
        // of its budget.
        if (m_nLoadMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_nLoadMs));
        return true;
    }

    wxString m_sSource = L"/home/u/terms.vtd";
    std::map<unsigned, int> m_mapStatus;
    bool m_bLocked = false;
    int m_nLoadMs = 0;
    int m_nLoads = 0;
};

// A document of the fixture's schema with the entries e01, e02, ... in the
// first section, and its sorted list.
class SectionPreviewPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::tsExportFixtureOptions o;
        // The fixture is built without entries, so the rows on a page are those a test adds itself
        // and can be counted exactly.
        o.bEntries = false;
        m_pFixture = std::make_unique<tcExportFixture>(o);
        // The hooks are global to the process. They are saved before ClearPreviewHooks empties
        // them, and TearDown puts them back.
        m_OldHooks = tServiceHooks();
        ClearPreviewHooks();
        m_nOldProvider = g_nHTMLProvider;
        g_nHTMLProvider = 0;
    }
    void TearDown() override
    {
        // Everything here is global state that a test may have changed. Restoring it in TearDown
        // also covers tests that stop early at a failed assertion.
        tServiceHooks() = m_OldHooks;
        g_aSearchHighlights.clear();
        g_nHTMLProvider = m_nOldProvider;
        g_bAdminNoUpdateTimestamps = false;
        tsSuperuserSettings::m_nEditEventsSuspended = 0;
        // m_IO is a member of this fixture and dies with it, so the application must not keep
        // pointing at it.
        if (g_App.GetCurrentIO() == &m_IO)
            g_App.AppSetIO(nullptr);
        // The rows point at entries of the fixture's document, so they are dropped while that
        // document still exists.
        m_apSorted.clear();
    }
    tcExportFixture& F() { return *m_pFixture; }
    // Pages of these tests see no server, administration mode, entry
    // errors, XML tree view or find.
    static void ClearPreviewHooks()
    {
        tsServiceHooks& h = tServiceHooks();
        h.fServerStatus = nullptr;
        h.fAdminMode = nullptr;
        h.fGetEntryErrors = nullptr;
        h.fXMLTreeView = nullptr;
        g_aSearchHighlights.clear();
    }
    tsServiceHooks m_OldHooks;

    // Adds n entries, each a noun with one sense whose text is "sense of" and the headword. Index
    // i of m_apEntries and m_apSorted is thus entry i+1: index 2 is e03. Call it once per test,
    // since the numbering starts again at 1.
    void AddEntries(int n)
    {
        for (int i = 1; i <= n; ++i)
        {
            wchar_t s[16];
            std::swprintf(s, 16, L"e%02d", i);
            tcEntry* p = F().AddEntry(F().pSection1, s, 0, L"noun");
            F().AddSense(p, (std::wstring(L"sense of ") + s).c_str());
            m_apEntries.push_back(p);
            m_apSorted.push_back(std::make_unique<tcSortedEntry>(p));
        }
        RebuildList();
    }
    // m_apList holds plain pointers to the rows owned by m_apSorted and must be rebuilt after each
    // change to them. Pages keep the address of m_apList, so a page made earlier sees the new rows
    // too.
    void RebuildList()
    {
        m_apList.clear();
        for (auto& p : m_apSorted)
            m_apList.push_back(p.get());
    }
    // Describes a section window over the first section. A row of -1, or one past the end, leaves
    // no selected entry; a test can then set one by hand, as for an entry that has no row in the
    // list.
    tsSectionPreview Page(int nSelectedRow)
    {
        tsSectionPreview page;
        page.Section.pDoc = &F().doc;
        page.Section.pLanguage = F().pSection1;
        page.pSectionNode = F().pSection1;
        page.papSorted = &m_apList;
        page.nSelectedRow = nSelectedRow;
        if (nSelectedRow >= 0 && nSelectedRow < static_cast<int>(m_apList.size()))
            page.Section.pSelectedEntry = m_apList[static_cast<size_t>(nSelectedRow)]->GetEntry();
        page.panTagged = &m_anTagged;
        // With a value of 1 the snapshot toolbar comes out empty; tests that want it or the
        // original box set another value.
        page.Settings.nSnapshots = 1;
        page.Settings.nAdvancedSearch = 1;
        return page;
    }
    // The page record is output as well as input: after the call it holds the written entries, the
    // number of extra renderings and the count of following rows, which the tests read.
    std::string Build(tsSectionPreview& page, bool bStatistics = false)
    {
        std::string s;
        tCreateSectionPreviewHtml(page, s, bStatistics, false);
        return s;
    }
    // The headwords of the written rows, in order.
    static std::vector<std::wstring> Written(const tsSectionPreview& page)
    {
        std::vector<std::wstring> a;
        // A null entry in the list is made visible as text, so a comparison fails with a readable
        // message instead of a crash.
        for (tcEntry* p : page.apWritten)
            a.push_back(p ? p->GetLemmaSign() : L"(null)");
        return a;
    }
    // The fixture's document already has one set at index 0, so the first set added gets index 1,
    // the next one 2 and so on. The set is handed to the document and not deleted here.
    tcStyles* AddStyleSet(const wchar_t* sName)
    {
        auto* p = new tcStyles(sName);
        F().doc.AddStyleSet(p);
        return p;
    }

    // Declared first and so destroyed last: the pointers and rows below refer to entries of its
    // document.
    std::unique_ptr<tcExportFixture> m_pFixture;
    std::vector<tcEntry*> m_apEntries;
    std::vector<std::unique_ptr<tcSortedEntry>> m_apSorted;
    // Does not own its rows; m_apSorted does.
    std::vector<tcSortedEntry*> m_apList;
    std::vector<unsigned> m_anTagged;
    tcFakeIO m_IO;
    int64_t m_nOldProvider = 0;
};

// ---- Element ids, counts and paths -------------------------------------------

TEST(SectionPreviewIds, ElementIdsRunFromOneToTenThousandAndWrap)
{
    // The counter holds the last number given out: from 9998 the next id is 9999, then 10000,
    // after which it starts again at 1 and not at 0.
    tSetWidgetElementCounter(9998);
    EXPECT_EQ("ri9999", tMakeWidgetElementID());
    EXPECT_EQ("ri10000", tMakeWidgetElementID());
    EXPECT_EQ("ri1", tMakeWidgetElementID());
    EXPECT_EQ("ri2", tMakeWidgetElementID());
}

TEST(SectionPreviewIds, RefreshBudgetIsClampedToTwoMinutes)
{
    // Zero and negative values mean the maximum, not "no time"; values between 1 and the maximum
    // stay as they are.
    const std::pair<int, int> aCases[] = {{0, 120000}, {-1, 120000}, {1, 1}, {500000, 120000}, {1000, 1000}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.second, tClampMaxRefreshTime(c.first)) << c.first;
}

TEST_F(SectionPreviewPage, FollowingEntryCountFollowsLayoutScreenAndCaps)
{
    struct tsCase
    {
        bool bFull;
        int nHeight;
        bool bWide;
        bool bTerm;
        bool bCheckout;
        int nMax;
        int nExtra;
        bool bSelectedOnly;
        int nExpected;
    };
    // The first row is the base, 16 entries. The full layout gives 60, and the wide tools window
    // halves that to 30. A terminology document gives 10, or 7 with the check-out column. Extra
    // renderings are subtracted (16 - 3 = 13), nMax cuts the result, and showing the selected
    // entry alone gives 0.
    const tsCase aCases[] = {
        {false, 1080, false, false, false, 100, 0, false, 16},
        {true, 1080, false, false, false, 100, 0, false, 60},
        {true, 1080, true, false, false, 100, 0, false, 30},
        {false, 1080, false, true, false, 100, 0, false, 10},
        {false, 1080, false, true, true, 100, 0, false, 7},
        {true, 2000, false, false, false, 100, 0, false, 100},
        {false, 1080, false, false, false, 5, 0, false, 5},
        {false, 1080, false, false, false, 100, 3, false, 13},
        {true, 1080, false, false, false, 100, 0, true, 0},
    };
    for (const tsCase& c : aCases)
    {
        tsSectionPreview page = Page(-1);
        page.bFullLayout = c.bFull;
        page.bWideToolsWindow = c.bWide;
        page.bTermDocument = c.bTerm;
        page.pIO = &m_IO;
        // The bit 0x100 turns check-out support on in these tests. It is set together with pIO,
        // because the flag describes that data source.
        page.nIOFlags = c.bCheckout ? 0x100 : 0;
        page.nMaxPreviewEntries = c.nMax;
        page.bPreviewSelectedOnly = c.bSelectedOnly;
        EXPECT_EQ(c.nExpected, tPreviewFollowingCount(page, c.nHeight, c.nExtra))
            << c.bFull << " " << c.nHeight << " " << c.bWide << " " << c.bTerm << " " << c.bCheckout;
    }
}

TEST_F(SectionPreviewPage, SiblingsAlongPathListEveryNodeBesideThePathDeepestFirst)
{
    AddEntries(1);
    tcEntry* pEntry = m_apEntries[0];
    // The tree is entry { sense 1 { deep, deep sibling }, sense 2 }. The path to the deep node
    // runs through sense 1, so the deep sibling and sense 2 are the nodes beside it.
    tcNode* pSense1 = pEntry->GetChildren()[0];
    tcNode* pSense2 = F().AddSense(pEntry, L"second");
    tcNode* pDeep = F().AddSense(pSense1, L"deep");
    tcNode* pDeepSibling = F().AddSense(pSense1, L"deep sibling");
    std::vector<tcNode*> a;
    tGetSiblingsAlongPath(pEntry, pDeep, a);
    ASSERT_GE(a.size(), 2u);
    // pSense1's own children beside pDeep, then the entry's beside pSense1.
    EXPECT_NE(a.end(), std::find(a.begin(), a.end(), pDeepSibling));
    EXPECT_NE(a.end(), std::find(a.begin(), a.end(), pSense2));
    // Positions are compared, not exact indexes, since a node may have further children beside the
    // path.
    EXPECT_LT(std::find(a.begin(), a.end(), pDeepSibling) - a.begin(), std::find(a.begin(), a.end(), pSense2) - a.begin());
    // Nodes on the path itself are left out; the preview uses the list to decide what to collapse
    // and must keep the path open.
    EXPECT_EQ(a.end(), std::find(a.begin(), a.end(), pSense1));
    EXPECT_EQ(a.end(), std::find(a.begin(), a.end(), pDeep));

    std::vector<tcNode*> aNone;
    tGetSiblingsAlongPath(nullptr, pDeep, aNone);
    EXPECT_TRUE(aNone.empty());
    // A start outside the stop node walks up to the root.
    std::vector<tcNode*> aUp;
    // The second section is not above the deep node, so the walk does not meet its stop and goes
    // on past the first section. That is how the second section, standing beside the first, gets
    // into the list.
    tGetSiblingsAlongPath(F().pSection2, pDeep, aUp);
    EXPECT_NE(aUp.end(), std::find(aUp.begin(), aUp.end(), static_cast<tcNode*>(F().pSection2)));
}

TEST(SectionPreviewAnalyzer, TextMatchesArePartialFullOrChain)
{
    // The arguments are start and length: 2 and 3 in "abcdef" mark "cde", leaving "ab" before and
    // "f" after.
    const std::string sPartial = tAnalyzerTextMatchHTML(L"abcdef", 2, 3);
    EXPECT_NE(std::string::npos, sPartial.find(" text[2,3]<b>PARTIAL</b>[<b>&ldquo;ab<span "
                                               "style=\"background-color:#CCFFCC;\">cde</span>f&rdquo;</b>]"))
        << sPartial;
    // A match that starts at 0 and covers all 6 characters is reported as full and in another
    // colour.
    const std::string sFull = tAnalyzerTextMatchHTML(L"abcdef", 0, 6);
    EXPECT_NE(std::string::npos, sFull.find("<b>FULLMATCH</b> <b>&ldquo;<span style=\"background-color:#CCCCFF;\">"
                                            "abcdef</span>&rdquo;</b>"))
        << sFull;
    // A start of -1 stands for a match without a position: nothing is marked, and the text is
    // still escaped.
    EXPECT_NE(std::string::npos, tAnalyzerTextMatchHTML(L"a<b", -1, 1).find("[<b>chain?</b>] <b>&ldquo;a&lt;b&rdquo;"));
    // A match longer than the text stays inside it.
    EXPECT_NE(std::string::npos, tAnalyzerTextMatchHTML(L"abc", 2, 9).find("&ldquo;ab<span"));
}

// ---- Status icons and cells ---------------------------------------------------

TEST_F(SectionPreviewPage, IncompleteTaggedFoundEntryShowsMarkerTagAndSearchWithBothBorders)
{
    AddEntries(3);
    tcEntry* pEntry = m_apEntries[1];
    pEntry->SetIncomplete(true);
    m_anTagged = {pEntry->GetID()};
    // The highlight sits on a sense and not on the entry, so the search icon has to appear for a
    // find anywhere below the entry.
    tsHighlight found;
    found.pNode = pEntry->GetChildren()[0];
    g_aSearchHighlights = {found};
    tsSectionPreview page = Page(1);
    const std::string s = GetEntryStatusHTML(page, pEntry, true);
    // The three icons stand one below the other in a fixed order, with a line break between
    // neighbours and none needed after the last.
    EXPECT_TRUE(InOrder(s, {"title=\"Entry incomplete marker\">?</a>", "<br>", "Images/Menu/Tag.png", "<br>",
                            "Images/Search.png"}))
        << s;
    wxMemoryOutputStream stream;
    OutputEntryStatusCell(page, pEntry, stream, true, "ri5");
    const std::string sCell = Text(stream);
    EXPECT_NE(std::string::npos, sCell.find("border-left:2px solid red;border-top:1px solid red;padding-left:1px;"
                                            "border-right:1px solid blue;border-bottom:1px solid blue;"
                                            "padding-right:1px;font-size:0.8em;min-width:8px;"))
        << sCell;
    // Another entry has none of it.
    EXPECT_EQ("&nbsp;", GetEntryStatusHTML(page, m_apEntries[0], true));
    // An ordinary entry gives a blank to fill its cell, while a null entry gives nothing at all.
    EXPECT_EQ("", GetEntryStatusHTML(page, nullptr, true));
}

TEST_F(SectionPreviewPage, CheckoutIconsFollowTheDataSourceAndTheNewFlag)
{
    AddEntries(3);
    // Entries 1 and 2 are both checked out. Only the first is also new, and that flag is what
    // makes its icon "self" and not "other".
    m_apEntries[0]->SetNew(true, false);
    m_IO.m_mapStatus[m_apEntries[0]->GetID()] = CHECKOUT_CHECKEDOUT;
    m_IO.m_mapStatus[m_apEntries[1]->GetID()] = CHECKOUT_CHECKEDOUT;
    m_IO.m_mapStatus[m_apEntries[2]->GetID()] = CHECKOUT_NOTCHECKEDOUT;
    tsSectionPreview page = Page(0);
    page.pIO = &m_IO;
    page.nIOFlags = 0x100;
    EXPECT_NE(std::string::npos, GetEntryStatusHTML(page, m_apEntries[0], true).find("Images/CheckedOutSelf.gif"));
    EXPECT_NE(std::string::npos, GetEntryStatusHTML(page, m_apEntries[1], true).find("Images/CheckedOutOther.gif"));
    EXPECT_NE(std::string::npos, GetEntryStatusHTML(page, m_apEntries[2], true).find("Images/CheckedIn.gif"));
    EXPECT_NE(std::string::npos,
              GetEntryStatusHTML(page, m_apEntries[2], true).find("\" border=0 width=15 height=14>"));
    wxMemoryOutputStream wide;
    OutputEntryStatusCell(page, m_apEntries[2], wide, true, "ri1");
    // The cell is 23 pixels wide with the 15 pixel icon and 8 without it. The width follows
    // check-out support and not the status of the single entry, so the column lines up over all
    // rows.
    EXPECT_NE(std::string::npos, Text(wide).find("<td width=23 class=\"EntryStatus\""));

    // Without the column or without check-out support: no icon, 8 pixels.
    EXPECT_EQ(std::string::npos, GetEntryStatusHTML(page, m_apEntries[1], false).find("Checked"));
    // The same entries and statuses as before; only the flag is gone, which shows that the data
    // source is not asked on its own account.
    page.nIOFlags = 0;
    EXPECT_EQ(std::string::npos, GetEntryStatusHTML(page, m_apEntries[1], true).find("Checked"));
    wxMemoryOutputStream narrow;
    OutputEntryStatusCell(page, m_apEntries[2], narrow, true, "ri1");
    EXPECT_NE(std::string::npos, Text(narrow).find("<td width=8 class=\"EntryStatus\""));
}

// ---- Entry rows -----------------------------------------------------------------

namespace
{
// An exporter whose articles are their headwords, with the style set the
// document had current when each was written.
class tcNamingExporter : public tcExportFormatted
{
public:
    // Writes a marker in place of the article, such as "[A:e01:2]" for e01 under style set 2.
    // Reading the current set at the moment of writing is what shows a pass under the wrong set.
    void WriteArticle(tcEntry* pEntry) override
    {
        std::string s = "[A:" + std::string(wxString(pEntry->GetLemmaSign()).utf8_str()) + ":" +
                        std::to_string(m_pTheDoc->GetCurrentStyleSet()) + "]";
        m_pOut->Write(s.data(), s.size());
    }
    // The marker for a term row begins with T, so tests can tell the short form from the full
    // article.
    void WriteEntrySorted(tcEntry* pEntry, tcSortedEntry*) override
    {
        std::string s = "[T:" + std::string(wxString(pEntry->GetLemmaSign()).utf8_str()) + "]";
        m_pOut->Write(s.data(), s.size());
    }
    // Both pointers must be set before the exporter is used; neither is owned.
    tcDocument* m_pTheDoc = nullptr;
    wxOutputStream* m_pOut = nullptr;
};
}

TEST_F(SectionPreviewPage, RightToLeftRowPutsTheEntryFirstAndNoColumnsOrWaypoint)
{
    tcEntry* pEntry = F().AddEntry(F().pSection2, L"salaam");
    AddStyleSet(L"Two");
    tsSectionPreview page = Page(-1);
    page.Section.pLanguage = F().pSection2;
    page.Section.pSelectedEntry = pEntry;
    // Column view is on and there are two style sets, yet a right-to-left row must hold a single
    // article, which the count below checks.
    page.Settings.bColumnView = true;
    page.Settings.bShowOriginalSnapshot = true;
    page.Settings.nSnapshots = 0;
    wxMemoryOutputStream stream;
    tcNamingExporter exporter;
    exporter.m_pTheDoc = &F().doc;
    exporter.m_pOut = &stream;
    OutputEntry(page, stream, pEntry, false, &exporter, nullptr);
    const std::string s = Text(stream);
    EXPECT_TRUE(InOrder(s, {"<tr>", "<td DIR=\"RTL\" class=\"Entry\">", "[A:salaam", "</td>",
                            "class=\"EntryStatus\" align=middle", "<td width=8 align=right class=\"EntryStatus\">",
                            "</tr>\r\n"}))
        << s;
    EXPECT_EQ(1u, Count(s, "[A:"));
    // The shadowed box and the waypoint belong to the original snapshot, which is switched on
    // above and still must not show.
    EXPECT_EQ(std::string::npos, s.find("box-shadow"));
    EXPECT_EQ(std::string::npos, s.find("waypoint"));
}

// An entry never changed showed an empty "Original:" box below it.
TEST_F(SectionPreviewPage, TheOriginalBoxComesOnlyWithASnapshotOfTheSelectedEntry)
{
    AddEntries(2);
    struct
    {
        const char* sCase;
        std::string sSnapshot;
        bool bBox;
    } aCases[] = {{"never changed", "", false}, {"changed", "<p>as it was</p>", true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        tsSectionPreview page = Page(0);
        page.Section.pSelectedEntry = m_apEntries[0];
        page.Settings.bShowOriginalSnapshot = true;
        page.Settings.nSnapshots = 0;
        const std::string sSnapshot = c.sSnapshot;
        // The snapshot's HTML comes from this callback. An empty string means the entry has no
        // snapshot, and then neither the caption nor the box may be written.
        page.fSnapshotHTML = [sSnapshot](tcEntry*) { return sSnapshot; };
        wxMemoryOutputStream stream;
        tcNamingExporter exporter;
        exporter.m_pTheDoc = &F().doc;
        exporter.m_pOut = &stream;
        OutputEntry(page, stream, m_apEntries[0], false, &exporter, m_apSorted[0].get());
        const std::string s = Text(stream);
        EXPECT_EQ(s.find("Original:") != std::string::npos, c.bBox) << s;
        // The caption and the box's element id must appear or stay away together.
        EXPECT_EQ(s.find("wp_entry-") != std::string::npos, c.bBox) << s;
        if (c.bBox)
        {
            EXPECT_NE(s.find("<p>as it was</p>"), std::string::npos) << s;
        }
    }
}

TEST_F(SectionPreviewPage, ColumnViewNamesTheCurrentSetFirstAndWritesEachSet)
{
    AddEntries(3);
    AddStyleSet(L"Second");
    AddStyleSet(L"Third");
    // With set 1 current the columns run 1, 2, 0: from the current set to the end and then round
    // to the start.
    F().doc.SetCurrentStyleSet(1);
    tsSectionPreview page = Page(0);
    page.Settings.bColumnView = true;
    page.pIndexByAttribute = F().pLemma;
    // The row now stands for the headword attribute the list is indexed by, so the first column is
    // written as a term row. The other columns hold the full article under sets 2 and 0.
    m_apSorted[0]->SetValAttr(m_apEntries[0], F().pLemma);
    wxMemoryOutputStream stream;
    tcNamingExporter exporter;
    exporter.m_pTheDoc = &F().doc;
    exporter.m_pOut = &stream;
    OutputEntry(page, stream, m_apEntries[0], false, &exporter, m_apSorted[0].get());
    const std::string s = Text(stream);
    EXPECT_TRUE(InOrder(s, {"<td style=\"font-size:0.8em\">Second</td>", "<td style=\"font-size:0.8em\">Third</td>",
                            "<td style=\"font-size:0.8em\">Fixture styles</td>", "[T:e01]", "[A:e01:2]",
                            "[A:e01:0]", "</tr></table>"}))
        << s;
    // Each column switches the document's current set, which must be back at its old value
    // afterwards.
    EXPECT_EQ(1, F().doc.GetCurrentStyleSet());
}

TEST_F(SectionPreviewPage, MaskedEntryShowsItsNoticeAndTheArticleOnlyWhenMaskedEntriesAreShown)
{
    // The fixture masks this verb entry. It gets its row by hand because AddEntries makes only
    // nouns.
    tcEntry* pVerb = F().AddEntry(F().pSection1, L"run", 0, L"verb");
    F().AddSense(pVerb, L"move fast");
    m_apSorted.push_back(std::make_unique<tcSortedEntry>(pVerb));
    RebuildList();
    tsSectionPreview page = Page(0);
    const bool bOldShowMasked = SExportOptions::bShowMaskedEntries;
    std::wstring sHTML = tGetEntryHTML(page, pVerb, false);
    std::string s = wxString(sHTML).utf8_string();
    char sLink[64];
    std::snprintf(sLink, sizeof sLink, "href=\"vantor://L_wqcmdsep_%u/\"><b>run</b>", pVerb->GetID());
    EXPECT_NE(std::string::npos, s.find(sLink)) << s;
    EXPECT_EQ(std::string::npos, s.find("move fast")) << s;

    // The switch and the exporter's copy of it go together.
    page.bShowMaskedEntries = true;
    SExportOptions::bShowMaskedEntries = true;
    s = wxString(tGetEntryHTML(page, pVerb, false)).utf8_string();
    // The option is static and shared with other tests, so it goes back right after the rendering
    // and before any expectation.
    SExportOptions::bShowMaskedEntries = bOldShowMasked;
    EXPECT_TRUE(InOrder(s, {"<div style=\"border:1px dotted #808080;\">", "Entry hidden/excluded", "move fast",
                            "</div>"}))
        << s;
}

TEST_F(SectionPreviewPage, SynonymTermRowIsFollowedByTheFullArticle)
{
    AddEntries(1);
    tcEntry* pEntry = m_apEntries[0];
    tsSectionPreview page = Page(0);
    page.pIndexByAttribute = F().pSubHeadword;
    page.bTermSynonymsAsXRefs = true;
    // The row stands for the entry's second term: not the first of its type.
    F().AddSubentry(pEntry, L"first term");
    // The entry's children are now its sense at index 0, the first term at 1 and the second term
    // at 2; the second half of the test picks the first term by that index.
    tcNode* pSecond = F().AddSubentry(pEntry, L"second term");
    m_apSorted[0]->SetValAttr(pSecond, F().pSubHeadword);
    wxMemoryOutputStream stream;
    tcNamingExporter exporter;
    exporter.m_pTheDoc = &F().doc;
    exporter.m_pOut = &stream;
    OutputEntry(page, stream, pEntry, false, &exporter, m_apSorted[0].get());
    // The term row alone would show a reader only part of the entry, so the full article under set
    // 0 follows it.
    EXPECT_TRUE(InOrder(Text(stream), {"[T:e01]", "[A:e01:0]"})) << Text(stream);

    // The first term's row is the term-row form alone.
    m_apSorted[0]->SetValAttr(pEntry->GetChildren()[1], F().pSubHeadword);
    wxMemoryOutputStream first;
    // The exporter keeps its old stream until told otherwise; without this line the second row
    // would be written into the first stream.
    exporter.m_pOut = &first;
    OutputEntry(page, first, pEntry, false, &exporter, m_apSorted[0].get());
    EXPECT_NE(std::string::npos, Text(first).find("[T:e01]"));
    EXPECT_EQ(std::string::npos, Text(first).find("[A:"));
}

// ---- Page: notices, warnings, bodies -------------------------------------------

TEST_F(SectionPreviewPage, NoticesAndWarningsAppearInTheirOrderBeforeTheEntries)
{
    AddEntries(3);
    m_IO.m_bLocked = true;
    m_IO.m_sSource = L"/home/u/Backups/old/terms.vtd";
    // These two switches are global and are turned off again in TearDown.
    g_bAdminNoUpdateTimestamps = true;
    tsSuperuserSettings::m_nEditEventsSuspended = 1;
    tsSectionPreview page = Page(0);
    page.pIO = &m_IO;
    page.nIOFlags = 0x100;
    page.Settings.sBackupFolder = L"/home/u/Backups";
    // The folder itself as well as a subfolder.
    for (const wchar_t* sSource : {L"/home/u/Backups/terms.vtd", L"/home/u/Backups/old/terms.vtd"})
    {
        // Only the source changes between the two builds. The loop ends on the subfolder, and that
        // is the source the order check below is made with.
        m_IO.m_sSource = sSource;
        EXPECT_NE(std::string::npos, Build(page).find("configured backups folder")) << wxString(sSource);
    }
    const std::string s = Build(page);
    // All notices must stand before the first entry's text, and the table and page still have to
    // be closed after it.
    EXPECT_TRUE(InOrder(s, {"[Database lock is set]", "[SUPERUSER NO-UPDATE-TIMESTAMPS IS ON!]",
                            "[SUPERUSER Edit Events Suspended]", "Warning: You are working 'in' your configured "
                            "backups folder.",
                            "sense of e01", "</table>", "</body></html>"}))
        << s;
    EXPECT_EQ(std::string::npos, s.find("no 'style set' defined"));

    // Without check-out support the lock is not asked; another folder gives
    // no warning.
    page.nIOFlags = 0;
    // The document lock is still set in the data source, so its notice goes away only because the
    // flag is cleared.
    m_IO.m_sSource = L"/home/u/terms.vtd";
    const std::string s2 = Build(page);
    EXPECT_EQ(std::string::npos, s2.find("[Database lock is set]"));
    EXPECT_EQ(std::string::npos, s2.find("backups folder"));
}

TEST_F(SectionPreviewPage, DocumentWithoutStyleSetIsWarned)
{
    AddEntries(3);
    F().doc.DeleteStyleSet(0);
    // With the only set deleted, index 0 would point at nothing, so the current set becomes -1.
    F().doc.SetCurrentStyleSet(-1);
    tsSectionPreview page = Page(0);
    const std::string s = Build(page);
    EXPECT_NE(std::string::npos, s.find("Warning: Your document has no 'style set' defined")) << s;
    // The missing style set brings a warning and not an empty page: the entry rows are still
    // written.
    EXPECT_NE(std::string::npos, s.find("<td DIR=\"LTR\" class=\"Entry\">"));
}

TEST_F(SectionPreviewPage, SelectedEntryAndTheFollowingSixteenAreWritten)
{
    AddEntries(20);
    tsSectionPreview page = Page(2);
    const std::string s = Build(page);
    // The selected entry plus 16 following ones make 17. Row 2 is e03, so the last one written is
    // e19, and e20 shows that the limit holds.
    ASSERT_EQ(17u, page.apWritten.size());
    EXPECT_EQ(L"e03", Written(page).front());
    EXPECT_EQ(L"e19", Written(page).back());
    EXPECT_TRUE(InOrder(s, {"sense of e03", "<tr><td colspan=3 style=\"font-size:10px\">&nbsp</td></tr>",
                            "border-bottom:1px dotted #808080;font-size:8px", "sense of e04", "sense of e19",
                            "</table>", "</body></html>"}));
    EXPECT_EQ(std::string::npos, s.find("sense of e20"));
    EXPECT_EQ(std::string::npos, s.find("sense of e02"));
}

TEST_F(SectionPreviewPage, SelectedEntryWithoutRowIsFollowedByTheTopOfTheList)
{
    AddEntries(5);
    tsSectionPreview page = Page(-1);
    page.Section.pSelectedEntry = m_apEntries[3];
    Build(page);
    // The selected entry comes first, then the list from its top. It is left out when the list
    // reaches it, so e04 does not appear twice.
    EXPECT_EQ((std::vector<std::wstring>{L"e04", L"e01", L"e02", L"e03", L"e05"}), Written(page));
}

TEST_F(SectionPreviewPage, OtherTermRowsOfTheSelectedEntryNeitherWriteNorCount)
{
    AddEntries(20);
    // Two more rows of e01 right after its own.
    m_apSorted.insert(m_apSorted.begin() + 1, std::make_unique<tcSortedEntry>(m_apEntries[0]));
    // Both copies go in right behind the first row, giving e01, e01, e01, e02 and so on.
    m_apSorted.insert(m_apSorted.begin() + 1, std::make_unique<tcSortedEntry>(m_apEntries[0]));
    RebuildList();
    tsSectionPreview page = Page(0);
    const std::string s = Build(page);
    ASSERT_EQ(17u, page.apWritten.size());
    // The two extra rows use up none of the 16 places: e02 to e17 follow. If they were counted,
    // the page would end at e15.
    EXPECT_EQ(L"e17", Written(page).back());
    EXPECT_EQ(1u, Count(s, "sense of e01"));
}

TEST_F(SectionPreviewPage, SelectedOnlyStillEndsTable)
{
    AddEntries(3);
    tsSectionPreview page = Page(0);
    page.bPreviewSelectedOnly = true;
    const std::string s = Build(page);
    EXPECT_EQ(1u, page.apWritten.size());
    const std::string sEnd = "</table></body></html>";
    // The closing tags are compared with the very end of the page, so they must be there exactly
    // as written even when no following rows come.
    EXPECT_EQ(sEnd, s.substr(s.size() - sEnd.size()));
}

TEST_F(SectionPreviewPage, FourStyleSetsWriteTheSelectedEntryFourTimesAndShortenTheList)
{
    AddEntries(20);
    AddStyleSet(L"Two");
    AddStyleSet(L"Three");
    AddStyleSet(L"Four");
    tsSectionPreview page = Page(0);
    page.Section.bPreviewAllStyleSets = true;
    const std::string s = Build(page);
    // Four sets mean three renderings beyond the usual one, and each takes one place from the
    // following rows: 16 - 3 = 13.
    EXPECT_EQ(3, page.nExtraRenders);
    EXPECT_EQ(13, page.nFollowingCount);
    // Four rows of the selected entry, then thirteen following ones.
    EXPECT_EQ(17u, Count(s, "class=\"Entry\""));
    EXPECT_TRUE(InOrder(s, {"<b>Fixture styles:</b>", "<b>Two:</b>", "<b>Three:</b>", "<b>Four:</b>",
                            "border-top: 1px solid #303030\">&nbsp;</td></tr>", "sense of e14"}));
    EXPECT_EQ(std::string::npos, s.find("sense of e15"));
    // The passes over the other sets must leave the document on the set it had before.
    EXPECT_EQ(0, F().doc.GetCurrentStyleSet());

    // One style set: no caption row and no pass.
    F().doc.DeleteStyleSet(3);
    // The sets are deleted from the last index down, so the indexes of the remaining ones do not
    // move.
    F().doc.DeleteStyleSet(2);
    F().doc.DeleteStyleSet(1);
    const std::string s1 = Build(page);
    // The same page record is used again, so this also shows that the count is reset by each
    // build.
    EXPECT_EQ(0, page.nExtraRenders);
    EXPECT_EQ(std::string::npos, s1.find("<b>Fixture styles:</b>"));
}

TEST_F(SectionPreviewPage, RefreshBudgetCutsTheFollowingEntriesWithoutNotice)
{
    AddEntries(8);
    // Entries are loaded through the application's current data source and not through the page's
    // own, so the slow one is installed there.
    g_App.AppSetIO(&m_IO);
    // The budget is counted from the start of the page, so it must cover
    // the selected entry even on a busy machine; one load then uses it up.
    m_IO.m_nLoadMs = 300;
    tsSectionPreview page = Page(0);
    // One load takes 300 ms and the budget is 200 ms, so the budget is spent after a single slow
    // load.
    page.Settings.nMaxRefreshTime = 200;
    const std::string s = Build(page);
    // The bounds leave room for timing: the selected entry and at least one more are written, but
    // far fewer than the 8 in the list.
    EXPECT_LE(page.apWritten.size(), 3u);
    EXPECT_GE(page.apWritten.size(), 2u);
    // Running out of time is not an error, so the page gives no message and is closed as usual.
    EXPECT_EQ(std::string::npos, s.find("(Error loading entry)"));
    EXPECT_NE(std::string::npos, s.find("</table></body></html>"));

    // 0 and negative mean two minutes: every row is written.
    m_IO.m_nLoadMs = 5;
    // Eight loads of 5 ms need about 40 ms, far below two minutes, so none of these settings may
    // cut the list.
    for (int n : {0, -1, 500000})
    {
        page.Settings.nMaxRefreshTime = n;
        Build(page);
        EXPECT_EQ(8u, page.apWritten.size()) << n;
    }
}

namespace
{
class tcPassAll : public tcFilter
{
public:
    // Passes everything and leaves the highlight list untouched. That is the case the test is
    // about: a match with no place to point at.
    bool Pass(tcNode*, std::vector<tsHighlight>*) override { return true; }
};
}

TEST_F(SectionPreviewPage, FilterAutoCheckWithoutHighlightsGivesOneErrorOnTheEntry)
{
    AddEntries(3);
    struct tcPassAllWindow : qtest::tcSectionFaceDouble
    {
        tcFilter* BuildPanelFilterForPreview(std::vector<tcFilter*>& apAllocated) override
        {
            tcFilter* p = new tcPassAll;
            // The filter is put on the caller's list of allocated filters and not kept here, so
            // the window has nothing to clean up.
            apAllocated.push_back(p);
            return p;
        }
    } window;
    tsSectionPreview page = Page(0);
    page.pWindow = &window;
    page.bRealtimeFilterCheck = true;
    const std::string s = Build(page);
    char sLink[64];
    // Since there is no highlighted node, the error links to the entry itself by its ID.
    std::snprintf(sLink, sizeof sLink, "<a href=\"vantor://ELEMENT_wqcmdsep_%u/\" style=\"color:#B01010\">",
                  m_apEntries[0]->GetID());
    EXPECT_TRUE(InOrder(s, {"sense of e01", "Hide real-time error checks</a><br>", "&nbsp;&bull; ", sLink,
                            "Filter auto-check condition match</a>&nbsp;", "sense of e02"}))
        << s;
    // All three entries pass the filter, but only the selected one is checked, so the message
    // occurs once.
    EXPECT_EQ(1u, Count(s, "Filter auto-check condition match"));
    // The switch-off link is a command link carrying the token.
    EXPECT_NE(std::string::npos, s.find("vantor://COMMANDS_HEX/"));
    EXPECT_NE(std::string::npos, s.find(wxString(tLinkTokenSuffix()).utf8_string()));

    // The filter check stays requested; the general switch for real-time checks has to be enough
    // to silence it.
    page.Settings.bRealTimeErrorChecks = false;
    EXPECT_EQ(std::string::npos, Build(page).find("Filter auto-check"));
}

TEST_F(SectionPreviewPage, NoSelectedEntryGivesTheStatisticsPageWithItsStylesheet)
{
    AddEntries(3);
    struct tcStatsBarWindow : qtest::tcSectionFaceDouble
    {
        void AppendStatisticsCommandBar(std::string& sOut) override
        {
            ++nBars;
            // Appends to the output as the real command bar would; the counter shows that the page
            // asks for it exactly once.
            sOut += "[statsbar]";
        }
        std::string GetStatisticsLinkCSS() override { return "a.statslink{color:red}"; }
        int nBars = 0;
    } window;
    tsSectionPreview page = Page(-1);
    page.pWindow = &window;
    const std::string s = Build(page);
    EXPECT_NE(std::string::npos, s.find("Preview/stats.css\" rel=\"stylesheet\" type=\"text/css\" >"));
    EXPECT_TRUE(InOrder(s, {"<div style=\"margin:0.2em;padding:0.2em;border:1px dotted #808080;\">",
                            "<b>English</b> -&gt; <b>Arabic</b><br>", "DocType=Vantor", "Search index:",
                            "Terminology&nbsp;Duplicate&nbsp;Finder", "Error Checks</a></div>", "[statsbar]"}))
        << s;
    // The statistics take the place of the entry table and do not stand beside it.
    EXPECT_EQ(std::string::npos, s.find("<table border=0 cellspacing=0"));
    EXPECT_EQ(1, window.nBars);
    EXPECT_NE(std::string::npos, s.find("a.statslink{color:red}"));
}

TEST_F(SectionPreviewPage, TheDataSourceLineShowsAConnectionStringsPasswordMasked)
{
    tsSectionPreview page = Page(-1);
    page.pIO = &m_IO;
    // A connection string with a suffix after the bar. Only the value of PWD is replaced by three
    // asterisks; the other parts and the suffix stay readable.
    m_IO.m_sSource = L"DSN=terms;UID=ann;PWD=SUPERSECRETPWD|t_";
    std::string s;
    tPreviewGenerateStats(page, s, false, false);
    EXPECT_NE(std::string::npos, s.find(": \"DSN=terms;UID=ann;PWD=***|t_\"<br>")) << s;
    EXPECT_EQ(std::string::npos, s.find("SUPERSECRETPWD")) << s;
}

TEST_F(SectionPreviewPage, StatisticsHeadingOfTheSecondSectionNamesItFirst)
{
    tsSectionPreview page = Page(-1);
    // Section and node are changed together, since the page record names the section in both
    // fields.
    page.Section.pLanguage = F().pSection2;
    page.pSectionNode = F().pSection2;
    std::string s;
    tPreviewGenerateStats(page, s, false, false);
    EXPECT_NE(std::string::npos, s.find("<b>Arabic</b> -&gt; <b>English</b><br>")) << s;
    // No last-modified time: "-".
    EXPECT_NE(std::string::npos, s.find("<br>-<div style=\"font-size:0.8em;\">")) << s;
}

// ---- XML-type documents -------------------------------------------------------------

namespace
{
using namespace qnode;

// A document of the given type: section { file { unit { source, target } ... } ... } or
// section { tu { tuv lang { seg } } }.
struct tsXMLDoc
{
    // Declared before doc, so it is set up before the document is constructed and goes away after
    // it.
    qdoc::tcDataPathScope path;
    tcDocument doc;
    tcLanguage* pSection = nullptr;
    tcAttribute* pLang = nullptr;
    // apRows owns the rows and apList holds plain pointers to them in the same order. Row() adds
    // to both, and pages point at apList.
    std::vector<std::unique_ptr<tcSortedEntry>> apRows;
    std::vector<tcSortedEntry*> apList;

    explicit tsXMLDoc(const wchar_t* sType, bool bTMXTypes = true)
    {
        doc.CreateDoc(sType);
        // The type is stored as a document property as well, under the same key another test
        // changes to switch a document to XLIFF.
        doc.GetProperties()->SetString(L"Document", L"Type", sType);
        tcDTD& dtd = *doc.GetDTD();
        // The numbers given here are the type IDs that Node() takes: 10 for a file, 11 for a unit,
        // 12 and 13 for source and target, 14 for a tu, 15 for a tuv and 16 for a seg.
        tcElement* pRootT = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        tcElement* pSectionT = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSectionT, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Name");
        pRootT->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        AddType(dtd, L"file", 10);
        AddType(dtd, L"unit", 11);
        AddType(dtd, L"source", 12)->SetAllowPCDATA(true);
        AddType(dtd, L"target", 13)->SetAllowPCDATA(true);
        AddType(dtd, L"tu", 14);
        // Without these two types the document stands for a broken TMX schema, and pLang stays
        // null.
        if (bTMXTypes)
        {
            pLang = AddAttr(AddType(dtd, L"tuv", 15), 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"xml:lang");
            AddType(dtd, L"seg", 16)->SetAllowPCDATA(true);
        }
        doc.SetupDefaultSorting();
        auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        // The root must be in place before a section is added, since AddLanguage is called on it.
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"Units", 0);
    }
    ~tsXMLDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Creates a node of the given type ID as the last child of pParent. A null sText gives a node
    // with no text child at all, which differs from a node with empty text.
    tcNode* Node(tcNode* pParent, unsigned nType, const wchar_t* sText = nullptr)
    {
        tcNode* p = doc.AllocateElementByID(nType, true, false);
        pParent->AddChildLast(p);
        if (sText)
        {
            auto* t = new tcText;
            t->SetText(sText);
            p->AddChildLast(t);
        }
        return p;
    }
    void Row(tcNode* pNode)
    {
        auto p = std::make_unique<tcSortedEntry>();
        // These rows stand for a plain node and not for an entry, so only pRowNode is set.
        p->pRowNode = pNode;
        apRows.push_back(std::move(p));
        apList.push_back(apRows.back().get());
    }
    tsSectionPreview Page(tcNode* pSelected, int nRow)
    {
        tsSectionPreview page;
        page.Section.pDoc = &doc;
        page.Section.pLanguage = pSection;
        page.pSectionNode = pSection;
        // The selection is a node here; pSelectedEntry stays as it is by default, because these
        // documents have no dictionary entries.
        page.Section.pSelectedNode = pSelected;
        page.papSorted = &apList;
        page.nSelectedRow = nRow;
        page.Settings.nSnapshots = 1;
        page.Settings.nAdvancedSearch = 1;
        return page;
    }
};
}

TEST(SectionPreviewXML, XLIFFUnitsSkipFileRowsButCountThem)
{
    tsXMLDoc x(L"XLIFF");
    tcNode* pFile = x.Node(x.pSection, 10);
    for (int i = 0; i < 12; ++i)
    {
        // Puts a second file row into the list just before unit 3, so it falls among the rows the
        // page goes through.
        if (i == 3)
            x.Row(x.Node(x.pSection, 10));
        tcNode* pUnit = x.Node(pFile, 11);
        x.Node(pUnit, 12, (L"src" + std::to_wstring(i)).c_str());
        x.Node(pUnit, 13, (L"tgt" + std::to_wstring(i)).c_str());
        x.Row(pUnit);
    }
    // Rows: u0 u1 u2 file u3 u4 ... ; the selected u0 and the nine rows
    // after it, of which one is a file.
    tsSectionPreview page = x.Page(x.apList[0]->pRowNode, 0);
    std::string s;
    tCreateSectionPreviewHtml(page, s, false, false);
    // The bracket after the number keeps "src1" from matching inside "src10" or "src11".
    for (int i = 0; i <= 8; ++i)
        EXPECT_NE(std::string::npos, s.find("src" + std::to_string(i) + "<")) << i;
    EXPECT_EQ(std::string::npos, s.find("src9<"));
    // Row 0 is selected and rows 1 to 9 follow. Row 3 is the file: it uses up a place but writes
    // no box, which leaves units 0 to 8, nine boxes in all.
    EXPECT_EQ(9u, Count(s, "box-shadow:0.1em 0.1em 0.3em #808080;margin:0.5em"));
    EXPECT_TRUE(InOrder(s, {"src0", "tgt0", "src1"}));

    // The same string goes in again, so the check below also shows that the earlier page does not
    // remain in it.
    page.bPreviewSelectedOnly = true;
    tCreateSectionPreviewHtml(page, s, false, false);
    EXPECT_EQ(std::string::npos, s.find("src1<"));
}

TEST(SectionPreviewXML, TMXSegmentsCarryTheirVariantLanguage)
{
    tsXMLDoc x(L"TMX");
    tcNode* pTU = x.Node(x.pSection, 14);
    tcNode* pTuvEn = x.Node(pTU, 15);
    pTuvEn->SetAttributeS(x.pLang, L"en");
    x.Node(pTuvEn, 16, L"fish");
    tcNode* pTuvDe = x.Node(pTU, 15);
    pTuvDe->SetAttributeS(x.pLang, L"de");
    x.Node(pTuvDe, 16, L"Fisch");
    // A segment without text: it must not upset the output of the two real ones.
    x.Node(pTuvDe, 16);
    tsSectionPreview page = x.Page(pTU, -1);
    std::string s;
    tCreateSectionPreviewHtml(page, s, false, false);
    EXPECT_TRUE(InOrder(s, {"[en] fish", "[de] Fisch"})) << s;
    // Both languages share a single box, because the box belongs to the tu and not to the segment.
    EXPECT_EQ(1u, Count(s, "box-shadow:0.1em 0.1em 0.3em #808080;margin:0.5em"));

    // The same document type without the tuv and seg types: the page has to say so instead of
    // staying empty.
    tsXMLDoc bad(L"TMX", false);
    tcNode* pBadTU = bad.Node(bad.pSection, 14);
    tsSectionPreview badPage = bad.Page(pBadTU, -1);
    tCreateSectionPreviewHtml(badPage, s, false, false);
    EXPECT_NE(std::string::npos, s.find("Could not find tuv or seg element in DTD, is this a valid TMX document?"));
}

TEST(SectionPreviewXML, NodeOfAnXMLDocumentOutsideALanguageSectionShowsItsXML)
{
    tsXMLDoc x(L"XML");
    tcNode* pFile = x.Node(x.pSection, 10);
    tcNode* pUnit = x.Node(pFile, 11);
    x.Node(pUnit, 12, L"a<b");
    tsSectionPreview page = x.Page(pUnit, -1);
    // The section node is a file and not a language section, which is what leads to the XML
    // display here.
    page.pSectionNode = pFile;
    std::string s;
    tCreateSectionPreviewHtml(page, s, false, false);
    // The element names are escaped, so the XML is shown as text and not read as tags by the
    // browser.
    EXPECT_NE(std::string::npos, s.find("&lt;source")) << s;
    // The node's text never becomes markup of the page.
    EXPECT_EQ(std::string::npos, s.find("a<b")) << s;
}

// ---- Single entries ----------------------------------------------------------------------

TEST_F(SectionPreviewPage, BareEntryHTMLHasNoLeadingOrTrailingLineBreaks)
{
    AddEntries(2);
    tsSectionPreview page = Page(0);
    // The last argument asks for the bare article. With false the same entry comes wrapped in its
    // table row, as checked below.
    const std::wstring s = tGetEntryHTML(page, m_apEntries[1], true);
    ASSERT_FALSE(s.empty());
    EXPECT_NE(L'\r', s.front());
    EXPECT_NE(L'\n', s.front());
    EXPECT_NE(L'\n', s.back());
    EXPECT_NE(std::wstring::npos, s.find(L"sense of e02"));
    EXPECT_EQ(std::wstring::npos, s.find(L"<tr>"));
    EXPECT_NE(std::wstring::npos, tGetEntryHTML(page, m_apEntries[1], false).find(L"<tr>"));
    // A null entry gives an empty string in place of a row.
    EXPECT_EQ(L"", tGetEntryHTML(page, nullptr, true));
}

TEST_F(SectionPreviewPage, SelectedSubtreeCollapsesEverythingOffThePath)
{
    AddEntries(1);
    tcEntry* pEntry = m_apEntries[0];
    tcNode* pSense1 = pEntry->GetChildren()[0];
    // The selected node is nested in the first sense, while the other sense hangs directly on the
    // entry and so lies off the path.
    tcNode* pDeep = F().AddSense(pSense1, L"deep path");
    F().AddSense(pEntry, L"sibling off path");
    tsSectionPreview page = Page(0);
    page.Section.pSelectedNode = pDeep;
    wxMemoryOutputStream open;
    tPreviewGenerateEntry(page, open, pEntry);
    // The first rendering proves that the sibling is normally shown; otherwise its absence later
    // would say nothing.
    EXPECT_NE(std::string::npos, Text(open).find("sibling off path"));
    // Only this flag changes between the two renderings, and the second gets a stream of its own.
    page.bPreviewSelectedSubtree = true;
    wxMemoryOutputStream collapsed;
    tPreviewGenerateEntry(page, collapsed, pEntry);
    const std::string s = Text(collapsed);
    EXPECT_NE(std::string::npos, s.find("deep path")) << s;
    EXPECT_EQ(std::string::npos, s.find("sibling off path")) << s;
}

// A server thread rendering through Entry2HTML while the GUI writes the
// other style sets always sees the document's own current style set.
TEST_F(SectionPreviewPage, ServerRenderingDuringStyleSetPassesSeesTheDocumentsOwnStyleSet)
{
    AddEntries(6);
    AddStyleSet(L"Two");
    AddStyleSet(L"Three");
    AddStyleSet(L"Four");
    tsSectionPreview page = Page(0);
    page.Section.bPreviewAllStyleSets = true;
    // Shared between the two threads, hence atomic. Wrong results are only counted in the thread
    // and judged after the join.
    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0};
    std::atomic<int> nRenders{0};
    tcDocument* pDoc = &F().doc;
    tcEntry* pEntry = m_apEntries[1];
    std::thread server([&] {
        while (!bStop)
        {
            wxMemoryOutputStream stream;
            tcNamingExporter exporter;
            exporter.m_pTheDoc = pDoc;
            exporter.m_pOut = &stream;
            std::string s;
            Entry2HTML(s, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, &exporter);
            // The marker ends in the set that was current at the moment of writing. Set 0 is the
            // document's own, so any other ending means that a pass of the page build was visible
            // to this thread.
            if (Text(stream).find(":0]") == std::string::npos)
                ++nWrong;
            ++nRenders;
        }
    });
    for (int i = 0; i < 30; ++i)
    {
        Build(page);
        // Set after the build, so it counts for the next one: the build for i = 2 is the first in
        // column view. Both ways of switching style sets thus run against the server thread.
        page.Settings.bColumnView = (i % 2) == 1;
    }
    // On a fast machine the builds could end before the thread has rendered much, so the test
    // waits for at least 50 renderings before it stops.
    while (nRenders < 50)
        std::this_thread::yield();
    bStop = true;
    server.join();
    EXPECT_EQ(0, nWrong.load()) << "of " << nRenders.load();
    EXPECT_EQ(0, pDoc->GetCurrentStyleSet());
}

// A request thread's rendering with an exporter of its own runs beside the
// others, not under the preview mutex; the page build's passes over other
// style sets must still wait until none is under way.
TEST_F(SectionPreviewPage, RenderingsOfTheirOwnDuringStyleSetPassesSeeTheDocumentsOwnStyleSet)
{
    AddEntries(6);
    AddStyleSet(L"Two");
    AddStyleSet(L"Three");
    tsSectionPreview page = Page(0);
    page.Section.bPreviewAllStyleSets = true;
    tcDocument* pDoc = &F().doc;
    tcEntry* pEntry = m_apEntries[1];
    std::string sExpected, sOther;
    // The reference texts are made before any thread starts, one under set 0 and one under set 1,
    // and the current set is put back to 0.
    Entry2HTML(sExpected, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    pDoc->SetCurrentStyleSet(1);
    Entry2HTML(sOther, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    pDoc->SetCurrentStyleSet(0);
    // If both sets gave the same HTML, a rendering under the wrong one would go unnoticed. The
    // assertion stands before the threads exist, so leaving the test here is no problem.
    ASSERT_NE(sExpected, sOther) << "the style sets render alike";

    std::atomic<bool> bStop{false};
    std::atomic<int> nWrong{0}, nRenders{0};
    std::vector<std::thread> aServers;
    for (int t = 0; t < 4; ++t)
        aServers.emplace_back([&] {
            // Each thread takes the document's read lock once and holds it over all its
            // renderings, so the page build has to get along with readers that do not let go.
            tcReadersWriterReadLock read(pDoc->GetReadersWriter());
            while (!bStop)
            {
                std::string s;
                // No exporter is passed, unlike in the test above, so each call renders with one
                // of its own.
                Entry2HTML(s, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
                if (s != sExpected)
                    ++nWrong;
                ++nRenders;
            }
        });
    for (int i = 0; i < 30; ++i)
    {
        Build(page);
        page.Settings.bColumnView = (i % 2) == 1;
    }
    // The 200 renderings are the total of all four threads.
    while (nRenders < 200)
        std::this_thread::yield();
    // The flag must be set before the joins, since the threads loop until they see it.
    bStop = true;
    for (auto& t : aServers)
        t.join();
    EXPECT_EQ(0, nWrong.load()) << "of " << nRenders.load();
    EXPECT_EQ(0, pDoc->GetCurrentStyleSet());
}

// ---- Dashboard -------------------------------------------------------------------------------

TEST_F(SectionPreviewPage, SnapshotToolbarHasItsThreeForms)
{
    tsSectionPreview page = Page(-1);
    std::string sAll, sNone, sReduced;
    // 0 gives the full toolbar, 1 gives none and 3 gives the reduced one. The reduced form is also
    // asked for without a caption, so its first link follows the opening tag directly.
    page.Settings.nSnapshots = 0;
    tAppendSnapshotsToolbarHTML(page, sAll, L"Original");
    page.Settings.nSnapshots = 1;
    tAppendSnapshotsToolbarHTML(page, sNone, L"Original");
    page.Settings.nSnapshots = 3;
    tAppendSnapshotsToolbarHTML(page, sReduced, std::wstring());
    // The eleven links are the ones listed by their labels in the next check.
    EXPECT_EQ(11u, Count(sAll, "<a href=\"vantor://COMMANDS_HEX/"));
    EXPECT_TRUE(InOrder(sAll, {"<div class=\"waypoint-toolbar\"><b>Original:</b>", ">Restore</a>", ">Show all</a>",
                               ">All with diffs</a>", ">First</a>", ">First+Diffs</a>", ">Next</a>", ">Next+Diffs</a>",
                               "><b>Show Differences</b></a>", ">Pause</a>", ">Settings</a>", ">Hide/Show</a>",
                               "</div>"}));
    EXPECT_EQ("", sNone);
    EXPECT_EQ(2u, Count(sReduced, "<a href="));
    EXPECT_TRUE(InOrder(sReduced, {"<div class=\"waypoint-toolbar\"><a", ">All with diffs</a>",
                                   "><b>Show Differences</b></a>", "</div>"}));
    // Every command link carries the link token.
    EXPECT_EQ(11u, Count(sAll, wxString(tLinkTokenSuffix()).utf8_string()));
}

TEST_F(SectionPreviewPage, StyleSetChooserDependsOnTheNumberOfSets)
{
    tsSectionPreview page = Page(-1);
    // Each call starts with an empty string, because the function appends, and reads the page and
    // document as they are at that moment.
    auto Dashboard = [&] {
        std::string s;
        tAppendPreviewDashboardHTML(page, s);
        return s;
    };
    std::string s = Dashboard();
    EXPECT_EQ(std::string::npos, s.find("pseudo_toolbar"));
    AddStyleSet(L"Two");
    s = Dashboard();
    // With two sets both are named: the current one as plain text, the other as a link whose
    // command ends in its index, 1.
    EXPECT_TRUE(InOrder(s, {"<span style=\"text-shadow:1px 1px black\">Fixture styles</span>",
                            "title=\"Select style-set to preview\" href=\"vantor://DOC_CMD/6,1?wqt=", ">Two</a>"}))
        << s;
    AddStyleSet(L"Three");
    AddStyleSet(L"Four");
    AddStyleSet(L"F<ive");
    // With five sets the chooser shows the current one, index 4, and a link to the next, and no
    // longer a link for every set.
    F().doc.SetCurrentStyleSet(4);
    s = Dashboard();
    EXPECT_NE(std::string::npos, s.find("<a title=\"Select next styleset\" href=\"vantor://UI_CMD_wqcmdsep_26109?wqt="))
        << s;
    // Style set names are free text and have to be escaped.
    EXPECT_NE(std::string::npos, s.find(">F&lt;ive</a>")) << s;
    EXPECT_EQ(std::string::npos, s.find(">Two</a>"));
}

TEST_F(SectionPreviewPage, XLIFFDocumentShowsItsMode)
{
    F().doc.GetProperties()->SetString(L"Document", L"Type", L"XLIFF");
    tsSectionPreview page = Page(-1);
    std::string s;
    tAppendPreviewDashboardHTML(page, s);
    EXPECT_NE(std::string::npos, s.find(">XLIFF Mode [beta]</td>"));
    EXPECT_EQ(std::string::npos, s.find("XML mode"));
}

TEST_F(SectionPreviewPage, FilterCountsTakeTheirFourForms)
{
    AddEntries(3);
    struct tsAlways : tcFilter
    {
        bool Pass(tcNode*, std::vector<tsHighlight>*) override { return true; }
    };
    tsAlways filter;
    // The filter is a local object and the document only gets its address, so it is taken out
    // again at the end of the test, before the object goes away.
    F().doc.SetFilter(0, &filter);
    struct tsCase
    {
        unsigned nHits;
        unsigned nAdded;
        const char* sCounts;
    };
    // Each text reads "passing / all", here 12 / 3. Hits put "(5) in" before it and are left out
    // at 0. Added entries make a semicolon follow; without any, a bracket opens there.
    const tsCase aCases[] = {
        {5, 2, "</font></a>: (5) in 12 / 3; "},
        {5, 0, "</font></a>: (5) in 12 / 3 ("},
        {0, 0, "</font></a>: 12 / 3 ("},
        {0, 2, "</font></a>: 12 / 3; "},
    };
    for (const tsCase& c : aCases)
    {
        tsSectionPreview page = Page(-1);
        page.nFilterHits = c.nHits;
        page.nFilterPassing = 12;
        page.nFilterAdded = c.nAdded;
        std::string s;
        tAppendPreviewDashboardHTML(page, s);
        EXPECT_NE(std::string::npos, s.find(c.sCounts)) << c.nHits << "/" << c.nAdded << "\n" << s;
        EXPECT_NE(std::string::npos, s.find("<div align=center class=\"dashboard2\">"));
        EXPECT_NE(std::string::npos, s.find("vantor://UI_CMD_wqcmdsep_26033/?wqt="));
    }
    F().doc.SetFilter(0, nullptr);
}

TEST_F(SectionPreviewPage, PlainSectionHasNoStatusLine)
{
    tsSectionPreview page = Page(-1);
    page.sSectionName = L"English";
    std::string s;
    tAppendPreviewDashboardHTML(page, s);
    EXPECT_EQ(std::string::npos, s.find("dashboard2"));
    // A dictionary document always has its title cell.
    EXPECT_NE(std::string::npos, s.find("<span style=\"font-size:0.9em;font-weight:bold\">English</span>"));
    // Showing all entries is enough by itself to bring the status line back.
    page.bShowAll = true;
    s.clear();
    tAppendPreviewDashboardHTML(page, s);
    EXPECT_NE(std::string::npos, s.find("<div align=center class=\"dashboard2\"> [<a href=\"vantor://UI_CMD_wqcmdsep_26107?wqt="));
}

TEST_F(SectionPreviewPage, CustomToolbarScriptRunsOnlyWhenTheDocumentIsTrusted)
{
    Lua_Init();
    // Earlier tests may have left an answer or a permission behind, so the state is reset before
    // anything is tried.
    tScriptTrustReset();
    F().doc.GetProperties()->SetProperty(tTYPE_STRING, L"Preview", L"CustomPreviewToolbar",
                                       L"function main() return '<b>mine</b>' end");
    tsSectionPreview page = Page(-1);
    // Batch run without the switch: refused.
    EXPECT_EQ("", tRunCustomPreviewToolbar(page));
    // The dashboard goes through the same check, so the refused script leaves no trace in the page
    // either.
    std::string s;
    tAppendPreviewDashboardHTML(page, s);
    EXPECT_EQ(std::string::npos, s.find("<b>mine</b>"));
    // The user refuses.
    tScriptTrustSetAnswerer([](tcDocument*, const std::wstring&, const std::wstring&) { return false; });
    EXPECT_EQ("", tRunCustomPreviewToolbar(page));
    // A batch run never asks: a willing answerer does not let it run.
    tScriptTrustReset();
    tScriptTrustSetAnswerer([](tcDocument*, const std::wstring&, const std::wstring&) { return true; });
    // Saved and put back around the one call, since the setting belongs to the application and not
    // to this test.
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    tApp()->SetNoUserInteraction(true);
    EXPECT_EQ("", tRunCustomPreviewToolbar(page));
    tApp()->SetNoUserInteraction(bOldNoUser);
    // With a user present again the same answerer is asked and agrees. The batch run before it
    // must therefore not have stored a refusal.
    EXPECT_EQ("<b>mine</b>", tRunCustomPreviewToolbar(page));
    // Allowed: the row holds the script's HTML; io is not reachable.
    tScriptTrustReset();
    tScriptTrustSetAllowWithoutUser(true);
    EXPECT_EQ("<b>mine</b>", tRunCustomPreviewToolbar(page));
    F().doc.GetProperties()->SetProperty(tTYPE_STRING, L"Preview", L"CustomPreviewToolbar",
                                       L"function main() return tostring(io) end");
    // The script turns the io library into text; "nil" shows that the name is not defined in the
    // script's environment.
    EXPECT_EQ("nil", tRunCustomPreviewToolbar(page));
    // Removes the permission and the answerer so that they do not reach later tests.
    tScriptTrustReset();
}
} // namespace

namespace
{
// Server values with markup in a key and in a value, listed out of order; the map sorts them, so
// "a" comes first on the page.
std::map<std::wstring, std::wstring> tHostileServerStatus() { return {{L"b<key>", L"x\"<script>"}, {L"a", L"1"}}; }
}

TEST_F(SectionPreviewPage, TextsFromOutsideStayTextAndAttributeValuesStayInside)
{
    AddEntries(3);
    // Installed after SetUp has cleared the hooks; TearDown restores the saved ones.
    tServiceHooks().fServerStatus = tHostileServerStatus;
    std::map<std::wstring, std::wstring> mapTips = {
        {L"preview_area/toggle_multiple_style_sets_columns_view", L"say \"hi\" <b>"}};
    // A document with a single set has no style set chooser, so a second one is added for the
    // tooltip to have its place.
    AddStyleSet(L"Two");
    tsSectionPreview page = Page(0);
    page.pToolTips = &mapTips;
    page.Settings.bColumnView = true;
    const std::string s = Build(page);
    // Status pairs in key order, as text.
    EXPECT_TRUE(InOrder(s, {"<div><b>Server Status:</b><br>", "a:1<br>", "b&lt;key&gt;:x\"&lt;script&gt;<br>",
                            "</div>"}))
        << s;
    EXPECT_EQ(std::string::npos, s.find("x\"<script>"));
    // The tooltip cannot leave its title attribute.
    EXPECT_NE(std::string::npos, s.find("title=\"say &quot;hi&quot; &lt;b&gt;\"")) << s;
    // The raw quotes must not occur anywhere in the page, since a quote would end the title
    // attribute early.
    EXPECT_EQ(std::string::npos, s.find("\"hi\""));
}

TEST_F(SectionPreviewPage, TaggedEntriesBoxAndXMLViewFollowTheSelectedEntry)
{
    AddEntries(4);
    m_anTagged = {m_apEntries[3]->GetID()};
    tsSectionPreview page = Page(0);
    page.bShowTagged = true;
    page.bXMLView = true;
    // Only the selected entry is written as a row, so the text of e04 can come from nowhere but
    // the box of tagged entries.
    page.bPreviewSelectedOnly = true;
    const std::string s = Build(page);
    // The order is entry, XML view, tagged box. The inner table has to be closed within its row
    // before the outer one ends.
    EXPECT_TRUE(InOrder(s, {"sense of e01", "XML: [ <a href=\"vantor://COMMANDS_HEX/", "\">Close XML View</a> ]<br>",
                            "&lt;<span style=\"color:#3152A5\">", "border: 1px solid red", "sense of e04",
                            "</td></tr></table></td></tr>", "</table>"}))
        << s;
}

// The images the preview pages point at are drawn by the build into the
// data folder; a missing one shows as a broken-image box in every entry.
TEST(PreviewImages, EveryDrawnImageIsInTheDataFolderAndLoads)
{
    // wxImage can read GIF and PNG only after their handlers are registered.
    wxInitAllImageHandlers();
    for (const char* sName : {"Images/CheckedIn.gif", "Images/CheckedOutSelf.gif", "Images/CheckedOutOther.gif",
                              "Images/TagStart.png", "Images/TagEnd.png"})
    {
        const wxString sPath = wxString::FromUTF8(QUARN_BIN_DIR "/") + sName;
        wxImage image;
        // Keeps wxWidgets from logging a failed load for the rest of this pass; the expectation
        // reports it with the image's name.
        wxLogNull quiet;
        EXPECT_TRUE(image.LoadFile(sPath)) << sName;
        EXPECT_GT(image.GetWidth(), 0) << sName;
    }
}
