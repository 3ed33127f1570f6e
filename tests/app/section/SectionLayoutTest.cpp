// The pane layout of a section window as a pure function of the client
// size, the window count, the view mode, the tree, the wide-tools setting
// and the stored proportions; and the replacements of stored values.
#include "section/Section.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Str(const tsPaneRect& rc)
{
    if (!rc.bShown)
        return "-";
    return std::to_string(rc.x) + "," + std::to_string(rc.y) + "," + std::to_string(rc.w) + "," +
           std::to_string(rc.h);
}

struct tsLayoutCase
{
    const char* sName;
    int nWidth, nHeight;
    unsigned nWindows;
    bool bTabbed, bTree, bToolPanel, bWide;
    int nSide;
    double dPreview, dEdit;
    // Expected: compact, L, then entry list, tool panel, tree, notebook,
    // preview.
    bool bCompact;
    int nL;
    const char *sList, *sTool, *sTree, *sNotebook, *sPreview;
    // The least width the toolkit draws the notebook in.
    int nLeastNotebook = 0;
};

const tsLayoutCase g_aCases[] = {
    {"one window, preview right", 900, 600, 1, false, false, false, false, 140, 0.55, 0.6, true, 140,
     "0,0,140,600", "-", "-", "140,0,342,600", "482,0,418,600"},
    {"one window, wide tools", 900, 600, 1, false, false, false, true, 140, 0.55, 0.6, true, 140, "0,0,140,600",
     "-", "-", "140,240,760,360", "140,0,760,240"},
    {"one window, tree with tool panel", 900, 600, 1, false, true, true, false, 140, 0.55, 0.6, true, 140,
     "0,0,140,600", "140,0,342,20", "140,20,342,220", "140,240,342,360", "482,0,418,600"},
    {"one window, tree, wide tools", 900, 600, 1, false, true, false, true, 140, 0.55, 0.6, true, 140,
     "0,0,140,600", "-", "140,0,342,240", "140,240,760,360", "482,0,418,240"},
    {"two windows side by side, tree", 900, 600, 2, false, true, false, false, 140, 0.55, 0.6, false, 140,
     "0,0,140,600", "-", "140,200,760,160", "140,360,760,240", "140,0,760,200"},
    {"two windows side by side, tree with tool panel", 900, 600, 2, false, true, true, true, 140, 0.55, 0.6, false,
     140, "0,0,140,600", "140,200,760,20", "140,220,760,140", "140,360,760,240", "140,0,760,200"},
    {"two windows side by side, no tree", 900, 600, 2, false, false, false, false, 140, 0.55, 0.6, false, 140,
     "0,0,140,600", "-", "-", "140,240,760,360", "140,0,760,240"},
    {"two windows tabbed", 900, 600, 2, true, false, false, false, 140, 0.55, 0.6, true, 140, "0,0,140,600", "-",
     "-", "140,0,342,600", "482,0,418,600"},
    {"three windows", 900, 600, 3, false, false, false, false, 140, 0.55, 0.6, true, 140, "0,0,140,600", "-", "-",
     "140,0,342,600", "482,0,418,600"},
    {"no window yet, not tabbed", 900, 600, 0, false, false, false, false, 140, 0.55, 0.6, false, 140,
     "0,0,140,600", "-", "-", "140,240,760,360", "140,0,760,240"},
    {"below 320 by 280", 100, 100, 1, false, false, false, false, 0, 0.55, 0.6, true, 100, "0,0,100,280", "-", "-",
     "100,0,190,280", "290,0,30,280"},
    {"below 320 by 280, stacked, tree", 100, 100, 2, false, true, false, false, 0, 0.55, 0.6, false, 100,
     "0,0,100,280", "-", "100,93,220,75", "100,168,220,112", "100,0,220,93"},
    {"nothing reported", 0, 0, 1, false, false, false, false, 140, 0.55, 0.6, true, 140, "0,0,140,280", "-", "-",
     "140,0,150,280", "290,0,30,280"},
    // The notebook and the preview keep their room together; a window too
    // narrow for it gives the list its default width.
    {"entry list wider than the window", 900, 600, 1, false, false, false, false, 5000, 0.55, 0.6, true, 500,
     "0,0,500,600", "-", "-", "500,0,210,600", "710,0,190,600"},
    {"entry list wider than a narrow window", 500, 600, 1, false, false, false, false, 5000, 0.55, 0.6, true, 140,
     "0,0,140,600", "-", "-", "140,0,210,600", "350,0,150,600"},
    {"narrow entry list raised to 20", 900, 600, 1, false, false, false, false, 5, 0.55, 0.6, true, 20,
     "0,0,20,600", "-", "-", "20,0,396,600", "416,0,484,600"},
    {"stored shares out of range", 900, 600, 1, false, false, false, true, 140, 0.01, 0.99, true, 140,
     "0,0,140,600", "-", "-", "140,300,760,300", "140,0,760,300"},
    // A window too narrow for the notebook's tabs beside the list and the
    // preview shows less of the list; its stored width stays.
    {"three windows tiled, tabs wider than the notebook's room", 329, 653, 3, false, false, false, false, 140, 0.55,
     0.6, true, 140, "0,0,104,653", "-", "-", "104,0,195,653", "299,0,30,653", 195},
    {"two windows side by side, tree, tabs wider than the room", 329, 600, 2, false, true, false, false, 140, 0.55,
     0.6, false, 140, "0,0,134,600", "-", "134,200,195,160", "134,360,195,240", "134,0,195,200", 195},
    {"tabs wider than the list can give", 329, 653, 3, false, false, false, false, 140, 0.55, 0.6, true, 140,
     "0,0,20,653", "-", "-", "20,0,279,653", "299,0,30,653", 400},
    {"tabs that fit change nothing", 900, 600, 1, false, false, false, false, 140, 0.55, 0.6, true, 140,
     "0,0,140,600", "-", "-", "140,0,342,600", "482,0,418,600", 342},
};

class SectionLayoutTable : public ::testing::TestWithParam<tsLayoutCase>
{
};
} // namespace

TEST_P(SectionLayoutTable, PanesFollowTheInputs)
{
    const tsLayoutCase& c = GetParam();
    tsSectionLayoutInput in;
    in.nClientWidth = c.nWidth;
    in.nClientHeight = c.nHeight;
    in.nFrameWidth = 1000;
    in.nNumWindows = c.nWindows;
    in.bTabbedView = c.bTabbed;
    in.bHaveTree = c.bTree;
    in.bHaveTreeToolPanel = c.bToolPanel;
    in.nTitleHeight = 20;
    in.bWideToolsWindow = c.bWide;
    in.nSidePanelWidth = c.nSide;
    in.dPreviewWidth = c.dPreview;
    in.dEditPanelsHeight = c.dEdit;
    in.nLeastNotebookWidth = c.nLeastNotebook;
    const tsSectionLayout out = tComputeSectionLayout(in);
    EXPECT_EQ(out.bCompactLayout, c.bCompact) << c.sName;
    EXPECT_EQ(out.nSidePanelWidth, c.nL) << c.sName;
    EXPECT_EQ(Str(out.rcEntryList), c.sList) << c.sName;
    EXPECT_EQ(Str(out.rcToolPanel), c.sTool) << c.sName;
    EXPECT_EQ(Str(out.rcTree), c.sTree) << c.sName;
    EXPECT_EQ(Str(out.rcNotebook), c.sNotebook) << c.sName;
    EXPECT_EQ(Str(out.rcPreview), c.sPreview) << c.sName;
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionLayoutTable, ::testing::ValuesIn(g_aCases));

TEST(SectionLayout, FirstStartTakesATenthOfTheFrameButAtLeast20)
{
    tsSectionLayoutInput in;
    in.nClientWidth = 900;
    in.nClientHeight = 600;
    in.nSidePanelWidth = 0;
    in.nFrameWidth = 1234;
    EXPECT_EQ(tComputeSectionLayout(in).nSidePanelWidth, 123);
    in.nFrameWidth = 150;
    EXPECT_EQ(tComputeSectionLayout(in).nSidePanelWidth, 20);
}

TEST(SectionLayout, OutOfRangeSharesAreStoredBack)
{
    tsSectionLayoutInput in;
    in.nClientWidth = 900;
    in.nClientHeight = 600;
    in.nSidePanelWidth = 140;
    in.dPreviewWidth = 0.96;
    in.dEditPanelsHeight = 0.04;
    const tsSectionLayout out = tComputeSectionLayout(in);
    EXPECT_DOUBLE_EQ(out.dPreviewWidth, 0.55);
    EXPECT_DOUBLE_EQ(out.dEditPanelsHeight, 0.5);
    in.dPreviewWidth = 0.05;
    in.dEditPanelsHeight = 0.95;
    const tsSectionLayout kept = tComputeSectionLayout(in);
    EXPECT_DOUBLE_EQ(kept.dPreviewWidth, 0.05);
    EXPECT_DOUBLE_EQ(kept.dEditPanelsHeight, 0.95);
}

TEST(SectionLayout, StoredValuesAreReplacedNotRejected)
{
    struct
    {
        int nStored, nExpected;
    } aSide[] = {{0, 140}, {-3, 140}, {5, 20}, {19, 20}, {20, 20}, {10000, 10000}, {10001, 140}};
    for (const auto& c : aSide)
        EXPECT_EQ(tClampStoredSidePanelWidth(c.nStored), c.nExpected) << c.nStored;
    EXPECT_EQ(tEntryListColumn0Width(0, 140), 90);
    EXPECT_EQ(tEntryListColumn0Width(0, 40), 70);
    EXPECT_EQ(tEntryListColumn0Width(0, 600), 500);
    EXPECT_EQ(tEntryListColumn0Width(2000, 140), 2000);
    EXPECT_EQ(tEntryListColumn0Width(2001, 140), 90);
    EXPECT_EQ(tEntryListColumn0Width(19, 140), 90);
    EXPECT_EQ(tEntryListColumn1Width(0), 320);
    EXPECT_EQ(tEntryListColumn1Width(2000), 2000);
    EXPECT_EQ(tEntryListColumn1Width(2001), 320);
    EXPECT_DOUBLE_EQ(tClampStoredShare(0.049, 0.55), 0.55);
    EXPECT_DOUBLE_EQ(tClampStoredShare(0.05, 0.55), 0.05);
}

TEST(SectionLayout, NotebookTitleMovesTheKeyToTheFront)
{
    EXPECT_EQ(GetMacNotebookTitle(L"Attributes (F1)"), L"F1 Attributes");
    EXPECT_EQ(GetMacNotebookTitle(L"Search"), L"Search");
    EXPECT_EQ(GetMacNotebookTitle(L"A (b) (F1)"), L"A (b) (F1)");
    EXPECT_EQ(GetMacNotebookTitle(L""), L"");
}
