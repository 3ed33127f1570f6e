// The section window as the frame creates it: panes, lists, notebook and
// the log line of its opening.
#include "vkSectionFixture.h"

#include <wx/listctrl.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/notebook.h>

#include <cstdlib>

TEST_F(tcSectionTest, TwoSectionDocumentOpensTwoWindowsWithBilingualReferences)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    EXPECT_EQ(p1->GetWindowType(), WQWINDOW_SECTION);
    EXPECT_EQ(p1->GetDocument(), &f.doc);
    EXPECT_EQ(p2->GetSectionNode(), f.pSection2);
    ASSERT_NE(p1->m_pBilingualRefs, nullptr);
    ASSERT_NE(p2->m_pBilingualRefs, nullptr);
    ASSERT_NE(p1->m_pEntryList, nullptr);
    EXPECT_EQ(p1->m_pEntryList->GetItemCount(), f.pSection1->GetNumEntries());
    EXPECT_EQ(p1->m_pEntryList->GetItemText(0), "apple");
    ASSERT_NE(p1->m_pNotebook, nullptr);
    EXPECT_EQ(p1->m_pNotebook->GetSelection(), 1);
    CloseSections();
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("Section window opened: English, 4 entries"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Section window opened: Arabic, 1 entries"), std::string::npos);
}

// Both sections of a two-section document side by side in one frame; with
// QUARN_SECTION_SHOT set the screen goes to that PNG file.
TEST_F(tcSectionTest, TwoSectionsSideBySideScreenshot)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1200, 800));
    m_pFrame->m_bTabbedMode = false;
    wxSize client = m_pFrame->GetClientSize();
    CSection* p1 = OpenSection(&f.doc, f.pSection1, wxSize(client.GetWidth() / 2, client.GetHeight()));
    CSection* p2 = OpenSection(&f.doc, f.pSection2, wxSize(client.GetWidth() / 2, client.GetHeight()));
    p2->SetPosition(wxPoint(client.GetWidth() / 2, 0));
    p1->UpdateLayout();
    p2->UpdateLayout();
    qtest::PumpEvents(300);
    // Two windows side by side use the stacked arrangement.
    EXPECT_FALSE(p1->m_bCompactLayout);
    EXPECT_EQ(p1->m_LastLayout.rcEntryList.w, p1->m_nSidePanelWidth);
    if (const char* sShot = std::getenv("QUARN_SECTION_SHOT"))
    {
        wxScreenDC dc;
        const wxSize size = dc.GetSize();
        wxBitmap bmp(size);
        wxMemoryDC mem(bmp);
        mem.Blit(0, 0, size.GetWidth(), size.GetHeight(), &dc, 0, 0);
        mem.SelectObject(wxNullBitmap);
        bmp.SaveFile(sShot, wxBITMAP_TYPE_PNG);
    }
}
