/*
 * Checks the display helpers: dialog sizes taken from the screen, list scrolling, grid selections
 * and column widths, writing direction and the commands that open folders. Calculations are
 * checked with tables of inputs and results, and parts that need windows or an application are
 * left out when there is no display. The surroundings are replaced for a while: the screen size by
 * an override, the desktop's opener by a recording script, the application name and log path
 * through global variables. These have to be put back, or later tests would see them.
 */
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "settings/vkAppProperties.h"
#include "services/vkDisplayHelpers.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
// The destructor passes 0 by 0, so the size set for one table row does not reach the next row or a
// later test.
struct tcScreenScope
{
    tcScreenScope(int w, int h) { tOverrideScreenSize(w, h); }
    ~tcScreenScope() { tOverrideScreenSize(0, 0); }
};

// A stand-in for the desktop's opener on PATH that records its arguments.
class tcRecordingOpener
{
public:
    // The script appends one line for each argument to opened.txt beside itself. Opening one
    // folder thus gives its path and a newline, and a second call would show as an extra line.
    tcRecordingOpener() : m_Opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n")
    {
        m_sRecord = m_Opener.Dir() + "/opened.txt";
    }
    // The recorded lines once the opener ran, or after nMs without a run.
    std::string Wait(int nMs = 20000)
    {
        // Returns as soon as the record has text. A test that expects no run has to sit out the
        // whole time, so those pass 300 instead of the default 20 seconds.
        qtest::PumpUntil([&] { return !qtest::ReadFile(m_sRecord).empty(); }, nMs);
        return qtest::ReadFile(m_sRecord);
    }

private:
    qtest::tcFakeProgram m_Opener;
    std::string m_sRecord;
};

struct tcNewDoc
{
    tcDocument doc;
    tcNewDoc()
    {
        doc.CreateDoc(L"Vantor");
        CreateDefaultVantorDTD(&doc);
    }
    ~tcNewDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
};
}

TEST(DisplayHelpersTest, DialogSizesFollowTheScreenAsATable)
{
    struct tsRow
    {
        int nScreenW, nScreenH;
        unsigned nMin;
        double fFraction, fAspect;
        unsigned nHeight, nWidth;
    };
    // Height is the fraction of the screen height, cut to a whole number, but at least the
    // minimum: 1024 * 0.6 = 614.4 gives 614, and 600 * 0.65 = 390 is raised to 440. Width is
    // height times aspect, at most 95% of the screen width: 614 * 1.5 = 921, 440 * 4 / 3 = 586.67
    // gives 586, and 500 * 4 = 2000 is held to 1520.
    const tsRow aRows[] = {
        {1600, 1000, 450, 0.5, 1.5, 500, 750},
        {1600, 1000, 450, 0.5, 4.0, 500, 1520},  // 95% of the screen width
        {1600, 1000, 540, 0.5, 1.0, 540, 540},   // the fraction gives less than the minimum
        {1280, 1024, 540, 0.6, 1.5, 614, 921},   // the options dialog's numbers
        {1280, 1024, 450, 0.76, 43.0 / 30, 778, 1115},
        {800, 600, 440, 0.65, 4.0 / 3, 440, 586},
        {100, 100, 0, 0.0, 2.0, 0, 0},
    };
    for (const tsRow& r : aRows)
    {
        tcScreenScope screen(r.nScreenW, r.nScreenH);
        EXPECT_EQ(tGetDialogDefaultHeight(r.nMin, r.fFraction), r.nHeight) << r.nScreenW << "x" << r.nScreenH;
        EXPECT_EQ(tGetDialogDefaultWidth(r.nMin, r.fFraction, r.fAspect), r.nWidth)
            << r.nScreenW << "x" << r.nScreenH << " aspect " << r.fAspect;
    }
}

TEST(DisplayHelpersTest, ListScrollsToAnItemWithTwoItemsOfContextAbove)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"list", wxDefaultPosition, wxSize(300, 260));
    wxListCtrl* pList = new wxListCtrl(pFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    pList->AppendColumn(L"Entry");
    for (int i = 0; i < 200; ++i)
        pList->InsertItem(i, wxString::Format(L"row %d", i));
    pFrame->Show();
    qtest::PumpEvents(200);
    const int nPage = pList->GetCountPerPage();
    // The checks below need a page of more than three rows that does not reach row 100, whatever
    // font and theme make of the window size.
    ASSERT_GT(nPage, 3);
    ASSERT_LT(nPage, 100);
    EXPECT_EQ(pList->GetTopItem(), 0);

    // On the visible page: no scrolling.
    tListCtrlEnsureVisibleWithContext(pList, nPage - 1);
    EXPECT_EQ(pList->GetTopItem(), 0);
    EXPECT_TRUE(tListCtrlIsItemVisible(pList, nPage - 1));
    EXPECT_FALSE(tListCtrlIsItemVisible(pList, nPage));

    tListCtrlEnsureVisibleWithContext(pList, 100);
    qtest::PumpEvents(50);
    EXPECT_EQ(pList->GetTopItem(), 98);
    EXPECT_TRUE(tListCtrlIsItemVisible(pList, 100));
    EXPECT_FALSE(tListCtrlIsItemVisible(pList, 0));

    // Item 0 scrolls to the end and back to the top.
    tListCtrlEnsureVisibleWithContext(pList, 0);
    qtest::PumpEvents(50);
    EXPECT_EQ(pList->GetTopItem(), 0);

    // No rows follow the last one to fill a page, so the top row depends on the page height and
    // just visibility is checked.
    tListCtrlEnsureVisibleWithContext(pList, 199);
    qtest::PumpEvents(50);
    EXPECT_TRUE(tListCtrlIsItemVisible(pList, 199));
    const long nTop = pList->GetTopItem();
    // Valid items are 0 to 199; anything outside must leave the scroll position alone.
    for (int nOut : {-1, 200, 5000})
    {
        tListCtrlEnsureVisibleWithContext(pList, nOut);
        EXPECT_EQ(pList->GetTopItem(), nTop) << nOut;
        EXPECT_FALSE(tListCtrlIsItemVisible(pList, nOut)) << nOut;
    }
    EXPECT_FALSE(tListCtrlIsItemVisible(nullptr, 0));
    tListCtrlEnsureVisibleWithContext(nullptr, 0);
    pFrame->Destroy();
    qtest::PumpEvents(20);
}

TEST(DisplayHelpersTest, GridSelectionsAndColumnWidths)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"grid", wxDefaultPosition, wxSize(500, 400));
    wxGrid* pGrid = new wxGrid(pFrame, wxID_ANY);
    pGrid->CreateGrid(20, 8);
    // The grid ignores widths below this; narrow columns are the point here.
    pGrid->SetColMinimalAcceptableWidth(1);
    pFrame->Show();
    qtest::PumpEvents(50);

    EXPECT_TRUE(tGetGridSelectedRows(pGrid).empty());
    // Without the last argument the selection is replaced, with true it grows. A row counts if any
    // cell in it is selected: the block over rows 4 to 6 gives three rows, the single cell in row
    // 10 gives one.
    pGrid->SelectRow(1);
    pGrid->SelectBlock(4, 1, 6, 2, true);
    pGrid->SelectBlock(10, 3, 10, 3, true);
    pGrid->SelectRow(15, true);
    EXPECT_EQ(tGetGridSelectedRows(pGrid), (std::set<int>{1, 4, 5, 6, 10, 15}));
    pGrid->ClearSelection();
    EXPECT_TRUE(tGetGridSelectedRows(pGrid).empty());
    EXPECT_TRUE(tGetGridSelectedRows(nullptr).empty());

    struct tsRow
    {
        const char* sCase;
        unsigned nTotal;
        std::vector<float> aWeights;
        std::vector<int> aWidths;
    };
    // In the second case a share is 12.5 pixels: four columns get 12 and four get 13, so the sum
    // is still 100. In the third the weights add up to 4, so one unit is 400 / 4 = 100. In the
    // fourth 10 / 4 = 2.5 is raised to 6, and the columns add up to 24 instead of 10.
    const std::vector<tsRow> aRows = {
        {"equal thirds: the last takes the rest", 100, {1, 1, 1}, {33, 33, 34}},
        {"half pixels carried on", 100, {1, 1, 1, 1, 1, 1, 1, 1}, {12, 12, 13, 12, 13, 12, 13, 13}},
        {"by weight", 400, {1, 1, 2}, {100, 100, 200}},
        {"at least six pixels a column", 10, {1, 1, 1, 1}, {6, 6, 6, 6}},
        {"one column takes all", 77, {5}, {77}},
        {"weights that add up to nothing share equally", 100, {0, 0, 0, 0}, {25, 25, 25, 25}},
    };
    for (const tsRow& r : aRows)
    {
        // The table expects 40 nowhere, so a column still at 40 was not touched.
        for (int c = 0; c < 8; ++c)
            pGrid->SetColSize(c, 40);
        tGridDistributeColumnWidths(r.nTotal, pGrid, r.aWeights.data(), static_cast<unsigned>(r.aWeights.size()));
        int nSum = 0;
        for (size_t c = 0; c < r.aWidths.size(); ++c)
        {
            EXPECT_EQ(pGrid->GetColSize(static_cast<int>(c)), r.aWidths[c]) << r.sCase << " column " << c;
            nSum += pGrid->GetColSize(static_cast<int>(c));
        }
        EXPECT_EQ(nSum, static_cast<int>(std::max<unsigned>(r.nTotal, 6 * r.aWeights.size()))) << r.sCase;
        for (size_t c = r.aWidths.size(); c < 8; ++c)
            EXPECT_EQ(pGrid->GetColSize(static_cast<int>(c)), 40) << r.sCase << " untouched column " << c;
    }
    tGridDistributeColumnWidths(100, pGrid, nullptr, 0);
    // More weights than columns: the grid's columns only.
    const std::vector<float> aMany(12, 1.0f);
    // The shares count all 12 weights, 120 / 12 = 10, although the grid has 8 columns; shared
    // among those alone, each would get 15.
    tGridDistributeColumnWidths(120, pGrid, aMany.data(), 12);
    EXPECT_EQ(pGrid->GetColSize(0), 10);
    pFrame->Destroy();
    qtest::PumpEvents(20);
}

TEST(DisplayHelpersTest, WritingDirectionOfAttributesHeadwordsAndWindows)
{
    tcNewDoc d;
    tcDocument* pDoc = &d.doc;
    tcElement* pEntry = pDoc->GetDTD()->GetElementByID(4);
    ASSERT_NE(pEntry, nullptr);
    tcAttribute* pHeadword = pEntry->FindAttributeByID(1);
    ASSERT_NE(pHeadword, nullptr);
    // Never attached to the document's tree, so the test frees it itself below.
    tcNode* pSection = pDoc->AllocateElementByID(2, true, false);
    ASSERT_NE(pSection, nullptr);

    struct tsRow
    {
        const char* sCase;
        unsigned nFlags;
        int nSectionOptions;
        bool bAttributeRTL;
        bool bHeadwordRTL;
    };
    // A headword runs right to left if its attribute says so or its section has LANG_RTL; 0x400 on
    // the attribute does not outweigh the section. ATTRFLAG_RTL and 0x400 together cancel out for
    // the attribute.
    const tsRow aRows[] = {
        {"inherits, left-to-right section", 0, 0, false, false},
        {"right-to-left headword", ATTRFLAG_RTL, 0, true, true},
        {"right-to-left with other flags", ATTRFLAG_RTL | ATTRFLAG_FIXED, 0, true, true},
        {"both bits are no explicit direction", ATTRFLAG_RTL | 0x400, 0, false, false},
        {"left-to-right headword in a right-to-left section", 0x400, LANG_RTL, false, true},
        {"inheriting headword in a right-to-left section", 0, LANG_RTL | LANG_NOUNCLASSES, false, true},
        {"other section options", 0, LANG_NOUNCLASSES, false, false},
    };
    for (const tsRow& r : aRows)
    {
        pHeadword->SetFlags(r.nFlags);
        pSection->SetAttributeIByID(2, r.nSectionOptions);
        EXPECT_EQ(tIsAttributeRTL(pDoc, 4, 1), r.bAttributeRTL) << r.sCase;
        EXPECT_EQ(tIsHeadwordRTL(pDoc, pSection), r.bHeadwordRTL) << r.sCase;
    }
    pHeadword->SetFlags(0);
    EXPECT_FALSE(tIsAttributeRTL(nullptr, 4, 1));
    EXPECT_FALSE(tIsAttributeRTL(pDoc, 99999, 1));
    EXPECT_FALSE(tIsAttributeRTL(pDoc, 4, 99999));
    // With the headword flags at 0 the section option decides alone, and no document is needed for
    // it.
    pSection->SetAttributeIByID(2, LANG_RTL);
    EXPECT_TRUE(tIsHeadwordRTL(nullptr, pSection));
    EXPECT_FALSE(tIsHeadwordRTL(nullptr, nullptr));
    pDoc->DeleteTreeFromMem(pSection);

    EXPECT_FALSE(tDocumentHasDictionary(nullptr));
    EXPECT_FALSE(tDocumentHasDictionary(pDoc));
    pDoc->SetDictionary(static_cast<tcDictionary*>(pDoc->AllocateElementByID(1, true, false)));
    EXPECT_TRUE(tDocumentHasDictionary(pDoc));

    if (qtest::HaveGui())
    {
        wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"dir");
        tSetWindowRTL(pFrame, true);
        EXPECT_EQ(pFrame->GetLayoutDirection(), wxLayout_RightToLeft);
        tSetWindowRTL(pFrame, false);
        EXPECT_EQ(pFrame->GetLayoutDirection(), wxLayout_LeftToRight);
        tNoOpControlHook(pFrame);
        pFrame->Destroy();
    }
    tSetWindowRTL(nullptr, true);
}

TEST(DisplayHelpersTest, FolderCommandsOpenExistingFoldersOnly)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a running application";
    const wxString sOldApp = g_sAppName;
    const std::wstring sOldLog = g_sLogFilename;
    // Set before the documents folder is asked for. That folder must not exist until the second
    // block makes it.
    g_sAppName = L"wqTermFolderTest";
    const std::string sDocs = tToUTF8(GetDefaultAppDocumentsFolder());
    ASSERT_FALSE(sDocs.empty());
    {
        tcRecordingOpener opener;
        Tools_OpenDocumentFolder();
        EXPECT_EQ(opener.Wait(300), "") << "a missing documents folder opens nothing";
    }
    {
        wxMkDir(wxString::FromUTF8(sDocs), 0777);
        tcRecordingOpener opener;
        Tools_OpenDocumentFolder();
        EXPECT_EQ(opener.Wait(), sDocs + "\n");
    }
    // With a document file open, its own folder; with a source that is no
    // file (a database), the documents folder again.
    {
        const std::string sFolder = qtest::MakeTempDir("docfolder");
        qtest::WriteFile(sFolder + "/terms.wqdict", "x");
        // The first source is a file on disk, so its folder opens. The second names no file, and
        // the third a file that is gone from an existing folder; both lead back to the documents
        // folder.
        const struct
        {
            std::string sSource, sOpened;
        } aCases[] = {{sFolder + "/terms.wqdict", sFolder}, {"Main|wq_", sDocs}, {sFolder + "/gone.wqdict", sDocs}};
        for (const auto& c : aCases)
        {
            tcNewDoc d;
            tcKelvoniFile file;
            file.AttachDoc(&d.doc);
            file.OpenDatasource(wxString::FromUTF8(c.sSource).wc_str());
            tApp()->AppSetIO(&file);
            tcRecordingOpener opener;
            Tools_OpenDocumentFolder();
            EXPECT_EQ(opener.Wait(), c.sOpened + "\n") << c.sSource;
            // The application still points at the local file object, so it has to let go before
            // the block ends.
            tApp()->AppSetIO(nullptr);
            file.DetachDoc();
        }
    }

    const std::string sBase = qtest::MakeTempDir("logfolder");
    // "other" is never created, so the path has to be tidied as text: "other/.." and "." drop out,
    // and "logs" remains.
    g_sLogFilename = tFromUTF8(sBase + "/other/../logs/./wqTerm.log");
    {
        tcRecordingOpener opener;
        Tools_OpenLogFolder();
        EXPECT_EQ(opener.Wait(300), "") << "a missing log folder opens nothing";
    }
    wxMkDir(wxString::FromUTF8(sBase + "/logs"), 0777);
    {
        tcRecordingOpener opener;
        Tools_OpenLogFolder();
        EXPECT_EQ(opener.Wait(), sBase + "/logs\n");
    }
    // The logs folder exists by now, so nothing opens because the log path is empty.
    g_sLogFilename = L"";
    {
        tcRecordingOpener opener;
        Tools_OpenLogFolder();
        EXPECT_EQ(opener.Wait(300), "");
    }
    g_sLogFilename = sOldLog;
    g_sAppName = sOldApp;
}
