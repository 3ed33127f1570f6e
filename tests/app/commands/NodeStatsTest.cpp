// Parent-child statistics: the tree menu's records and the page.
#include "commands/vkNodeStats.h"

#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "preview/vkHTMLPopup.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Builds a document with two sections and puts one entry, "zebra", in the first. Titles and
// Targets run the same record generator for a node: the first checks how each record is wired and
// returns its label, the second returns the node each record points at. The generator yields
// nothing unless the interface is registered under "NodeStats", so SetUp registers it before any
// test asks for records.
class tcNodeStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tcInterfaceRegistry::RegisterNamedInterface("NodeStats", &m_Stats);
        g_App.AppSetDoc(&f.doc);
        m_pEntry = f.AddEntry(f.pSection1, L"zebra");
    }
    void TearDown() override
    {
        // The document is a member of the fixture and is destroyed after TearDown, so the global
        // pointer has to be cleared here or it would outlive its target.
        g_App.AppSetDoc(nullptr);
        tcInterfaceRegistry::UnregisterNamedInterface("NodeStats");
    }
    std::vector<std::wstring> Titles(tcNode* pNode)
    {
        std::vector<tsCommandDesc> a;
        tGenerateNodeStatsCommands(pNode, a);
        std::vector<std::wstring> as;
        for (const tsCommandDesc& d : a)
        {
            EXPECT_EQ(d.m_pInterface, &m_Stats);
            EXPECT_EQ(d.m_sMethod, "OccurringParentChild");
            EXPECT_TRUE(d.m_bCallNew);
            EXPECT_EQ(d.m_aVarArgs.size(), 1u);
            EXPECT_EQ(d.m_aVarArgs.at(0).GetKind(), tcVariant::KIND_POINTER);
            // Keeps what stands between the first opening bracket and the last character, so a
            // title ending in "(THIS ENTRY)" gives "THIS ENTRY". A title without a bracket would
            // lose only its last character, because npos + 1 wraps to 0.
            std::wstring s = d.m_sTitle.substr(d.m_sTitle.find(L'(') + 1);
            as.push_back(s.substr(0, s.size() - 1));
        }
        return as;
    }
    std::vector<void*> Targets(tcNode* pNode)
    {
        std::vector<tsCommandDesc> a;
        tGenerateNodeStatsCommands(pNode, a);
        std::vector<void*> ap;
        for (const tsCommandDesc& d : a)
            ap.push_back(d.m_aVarArgs.at(0).GetPointer());
        return ap;
    }

    // The lambda is called on the spot, so the options are set before the fixture object is
    // constructed from them. With bEntries off, the tests count only the nodes they add
    // themselves.
    qtest::tcExportFixture f{[] {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        return o;
    }()};
    tcInterfaceNodeStats m_Stats;
    tcEntry* m_pEntry = nullptr;
};

const std::string kHead = "<table border=\"1\"><tr><th>Occurring Elements</th><th>Occurring Parent Elements</th>"
                          "<th>Occurring Child Elements</th></tr>";
const std::string kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";
}

TEST_F(tcNodeStatsTest, RecordsFollowWhereTheNodeLies)
{
    tcNode* pSense = f.AddSense(m_pEntry, L"stripes");
    EXPECT_TRUE(Titles(pSense->GetChild(0)).empty()) << "a text node gets no records";
    EXPECT_TRUE(Titles(nullptr).empty());
    // Records run from the node outwards: its own sub-tree, its entry, its section, the root, and
    // then the other sections.
    EXPECT_EQ(Titles(pSense), (std::vector<std::wstring>{L"this node sub-tree", L"THIS ENTRY", L"THIS SECTION",
                                                         L"FULL DOCUMENT", L"OTHER SECTION"}));
    EXPECT_EQ(Targets(pSense), (std::vector<void*>{pSense, m_pEntry, f.pSection1, f.pRoot, f.pSection2}));
    // A level that would only name the node again is left out: an entry has no THIS ENTRY, a
    // section no THIS SECTION, and the root keeps nothing but its own sub-tree.
    EXPECT_EQ(Titles(m_pEntry),
              (std::vector<std::wstring>{L"this node sub-tree", L"THIS SECTION", L"FULL DOCUMENT", L"OTHER SECTION"}));
    EXPECT_EQ(Titles(f.pSection2), (std::vector<std::wstring>{L"this node sub-tree", L"FULL DOCUMENT", L"OTHER SECTION"}));
    EXPECT_EQ(Targets(f.pSection2), (std::vector<void*>{f.pSection2, f.pRoot, f.pSection1}));
    EXPECT_EQ(Titles(f.pRoot), (std::vector<std::wstring>{L"this node sub-tree"}));

    tcInterfaceRegistry::UnregisterNamedInterface("NodeStats");
    EXPECT_TRUE(Titles(pSense).empty()) << "no interface, no records";
    // Restores what SetUp left, so that the unregistering in TearDown has its registration to
    // remove.
    tcInterfaceRegistry::RegisterNamedInterface("NodeStats", &m_Stats);
}

TEST_F(tcNodeStatsTest, OnlyTheRootsFirstThirtyChildrenGetOtherSectionRecords)
{
    std::vector<tcLanguage*> apSections = {f.pSection1, f.pSection2};
    // Two sections exist already and i runs from 3 to 31, which adds 29 and makes 31, one more
    // than the limit under test.
    for (int i = 3; i <= 31; ++i)
        apSections.push_back(f.pRoot->AddLanguage(L"S" + std::to_wstring(i), 0));
    ASSERT_EQ(f.pRoot->GetNumChildren(), 31u);
    tcEntry* pLast = f.AddEntry(apSections.back(), L"last");
    const std::vector<void*> ap = Targets(pLast);
    // The three fixed records are sub-tree, section and document. The entry lies in the 31st
    // section, so none of the first thirty is its own and all thirty are offered.
    ASSERT_EQ(ap.size(), 3u + 30u);
    for (size_t i = 0; i < 30; ++i)
        EXPECT_EQ(ap[3 + i], apSections[i]);
    // A node of one of the first thirty sees the other twenty-nine.
    EXPECT_EQ(Targets(m_pEntry).size(), 3u + 29u);
}

TEST_F(tcNodeStatsTest, PageListsDTDElementsWithMinimalDepthAndCounts)
{
    f.AddSense(m_pEntry, L"a");
    f.AddSense(m_pEntry, L"b");
    // Element 5 is the one the page lists as Sense. The entry ends up with three Senses, a, b and
    // this outer one, and the outer one holds a fourth with the text c.
    tcNode* pOuter = f.doc.AllocateElementByID(5, true, false);
    m_pEntry->AddChildLast(pOuter);
    f.AddSense(pOuter, L"c");
    // Sense occurs at two depths, under the entry and under another Sense, but gets one row,
    // indented for the shallower place: one indent for Entry, two for Sense.
    const std::string sRows1 = "<tr><td>" + kIndent + "Entry</td><td>Language</td><td>Sense</td></tr><tr><td>" +
                               kIndent + kIndent + "Sense</td><td>Entry, Sense</td><td>(text), Sense</td></tr>";
    // Of the four Senses three lie under Entry and one under Sense, hence Entry (3), Sense (1).
    // Only a, b and c hold text, hence (text) (3). Language (1) shows that the start node's parent
    // is counted although it lies outside the sub-tree.
    const std::string sRows2 = "<tr><td>" + kIndent + "Entry</td><td>Language (1)</td><td>Sense (3)</td></tr><tr><td>" +
                               kIndent + kIndent +
                               "Sense</td><td>Entry (3), Sense (1)</td><td>(text) (3), Sense (1)</td></tr>";
    const std::string sExpected = "<html>\n<head>\n<title>Tag Statistics</title>\n</head>\n<body>\n"
                                  "<h2>Overview Table</h2>" +
                                  kHead + sRows1 + "</table><h2>Overview Table (With Counts)</h2>" + kHead + sRows2 +
                                  "</table></body>\n</html>\n";
    EXPECT_EQ(tBuildOccurringParentChildPage(&f.doc, {m_pEntry}), sExpected);

    // The root's parent is "ROOT"; two nodes add up.
    const std::string sTwo = tBuildOccurringParentChildPage(&f.doc, {f.pRoot, m_pEntry});
    EXPECT_NE(sTwo.find("Dictionary</td><td>ROOT (1)</td><td>Language (2)</td>"), std::string::npos) << sTwo;
    // The entry is walked twice, once below the root and once as a start node of its own, so its
    // single parent counts 1 + 1 and its three Senses 3 + 3.
    EXPECT_NE(sTwo.find("Entry</td><td>Language (2)</td><td>Sense (6)</td>"), std::string::npos) << sTwo;
}

TEST_F(tcNodeStatsTest, InterfaceTakesLiveNodesOnlyAndAnswersTrue)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    int nNotANode = 0;
    EXPECT_FALSE(m_Stats.ICallMethod("OccurringParentChild", {}));
    EXPECT_FALSE(m_Stats.ICallMethodNew("Other", {}).GetBool());
    // Neither argument is usable: the first points at an int that is no node of the document, the
    // second is not a pointer at all. Both are passed over, yet the page still opens and the
    // answer is true, unlike the false for an unknown method name.
    const tcVariant r = m_Stats.ICallMethodNew(
        "OccurringParentChild", {tcVariant(static_cast<void*>(&nNotANode)), tcVariant(int32_t(5))});
    EXPECT_EQ(r.GetKind(), tcVariant::KIND_BOOL);
    EXPECT_TRUE(r.GetBool());
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Occurring Parent Child Statistics");
    EXPECT_TRUE(m_Stats.ICallMethodNew("OccurringParentChild", {tcVariant(static_cast<void*>(m_pEntry))}).GetBool());
    tHTMLPopupClose();
}
