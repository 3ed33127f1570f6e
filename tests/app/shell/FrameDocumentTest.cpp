// The frame following the open document: per-section view records and the
// registered windows.
#include "../../support/vkFrameFixture.h"

#include "../../support/DocTestSupport.h"

#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkWindowList.h"

namespace
{
class CClosingWindow : public CWQWindow
{
public:
    CClosingWindow(wxWindow* pParent, int* pnClosed)
        : CWQWindow(pParent, wxID_ANY, wxDefaultPosition, wxSize(10, 10), 0, "section"), m_pnClosed(pnClosed)
    {
    }
    int GetWindowType() override { return WQWINDOW_SECTION; }
    void OnWindowClosing() override { ++*m_pnClosed; }
    int* m_pnClosed;
};
}

TEST_F(tcFrameTest, DocumentGetsOneViewRecordPerSectionOrOneForTMXAndXLIFF)
{
    CFrameWindow* pFrame = OpenFrame();
    qdoc::tcTestDoc d(false);
    std::vector<tcNode*> apSections;
    for (int i = 0; i < 3; ++i)
    {
        tcNode* pSection = d.doc.AllocateElementByID(2, true, false);
        d.pRoot->AddChildLast(pSection);
        apSections.push_back(pSection);
    }
    struct tsCase
    {
        const wchar_t* sType;
        size_t nRecords;
    } aCases[] = {{L"", 3}, {L"TMX", 1}, {L"XLIFF", 1}, {L"tmx", 3}};
    // The type is compared with its case: "TMX" gives one record, "tmx" is taken as an ordinary
    // type and gives three.
    for (const auto& c : aCases)
    {
        d.doc.GetProperties()->SetStringW(L"Document", L"Type", c.sType);
        // Emptied before each call, so that the size checked next comes from this row and not from
        // the one before.
        g_App.aSections.clear();
        pFrame->OnDocumentChanged(&d.doc);
        ASSERT_EQ(g_App.aSections.size(), c.nRecords) << c.sType;
        // Three records follow the order in which the sections were added under the root. A single
        // record stands for the whole document and has no section, so its pointer is null.
        if (c.nRecords == 3)
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(static_cast<tcNode*>(g_App.aSections[i].pLanguage), apSections[i]);
        else
            EXPECT_EQ(g_App.aSections[0].pLanguage, nullptr);
    }
    // The section windows go before their document does.
    pFrame->OnDocumentChanged(nullptr);
    g_App.aSections.clear();
}

TEST_F(tcFrameTest, DocumentWithoutItsDictionaryClosesEveryWindow)
{
    CFrameWindow* pFrame = OpenFrame();
    int nClosed = 0;
    tAddWQWindow(new CClosingWindow(pFrame, &nClosed));
    tAddWQWindow(new CClosingWindow(pFrame, &nClosed));
    tcDocument empty;
    g_App.aSections.clear();
    pFrame->OnDocumentChanged(&empty);
    EXPECT_EQ(tGetNumWQWindows(), 0u);
    EXPECT_EQ(nClosed, 2);
    EXPECT_TRUE(g_App.aSections.empty());
    // Closing two windows above took the path of a document without a dictionary. This third one
    // takes the path of no document at all and brings the count from 2 to 3.
    tAddWQWindow(new CClosingWindow(pFrame, &nClosed));
    pFrame->OnDocumentChanged(nullptr);
    EXPECT_EQ(tGetNumWQWindows(), 0u);
    EXPECT_EQ(nClosed, 3);
    EXPECT_NE(Log().find("Load time CREATE SECTION WINDOWS: "), std::string::npos);
}

TEST_F(tcFrameTest, ExpandedViewDefaultOnePostsTheExpandedViewCommand)
{
    CFrameWindow* pFrame = OpenFrame();
    tDeclareStartupSettings(*tGetOptions());
    qdoc::tcTestDoc d(false);
    struct tsCase
    {
        unsigned nDefault;
        const char* sHandler;
    } aCases[] = {{1, "OnWindowExpandedView"}, {0, ""}, {3, ""}};
    // Only the value 1 posts the command. The row with 3 shows that the option is not read as a
    // plain on/off flag, where every value but 0 would count as on.
    for (const auto& c : aCases)
    {
        tGetOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", c.nDefault);
        g_App.aSections.clear();
        // Emptied so that a handler name left by the row before cannot pass for this row's result.
        pFrame->m_sLastHandler.clear();
        pFrame->OnDocumentChanged(&d.doc);
        // Posted, not run inside the call.
        EXPECT_EQ(pFrame->m_sLastHandler, "");
        RunPending();
        EXPECT_EQ(pFrame->m_sLastHandler, c.sHandler) << c.nDefault;
    }
    tGetOptions()->SetInt(L"/UserInterface", L"ExpandedViewDefault", 0);
    pFrame->OnDocumentChanged(nullptr);
    g_App.aSections.clear();
}
