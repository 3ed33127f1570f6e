// The section window as the frame creates it: panes, lists, notebook and
// the log line of its opening.
#include "vkSectionFixture.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>

TEST_F(tcSectionTest, TwoSectionDocumentOpensTwoWindowsWithBilingualReferences)
{
    qtest::tcExportFixture f;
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
