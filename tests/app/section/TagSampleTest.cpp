// The Edit menu's tag commands on the sample glossary opened in the real
// frame: tag a range, invert and filter the tagged entries, read back from
// the lists (and shown in screenshots when QUARN_SCREENSHOT_DIR is set).
#include "../../support/vkSectionFixture.h"

#include "commands/vkController.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "vkScreenshot.h"

#include <wx/listctrl.h>

#include <cstdlib>

namespace
{
void Shot(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        // Painting and the preview's idle rebuild need the loop a while.
        qtest::PumpEvents(400);
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
    }
}
} // namespace

TEST_F(tcSectionTest, TagCommandsOnTheSampleGlossary)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    tPromptSetNoUserInteraction(true);
    CController controller;
    tSetController(&controller);
    OpenFrame(std::string(), wxSize(1100, 700));
    std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    qtest::PumpEvents(30);
    CSection* p = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(p, nullptr);
    const long nRows = p->m_pEntryList->GetItemCount();
    ASSERT_GE(nRows, 4);
    auto post = [&](int nID) {
        tPostUICommand(nID);
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessPendingEvents();
        // Yielding sends no idle events; the program's loop would.
        wxTheApp->ProcessIdle();
        qtest::PumpEvents(20);
    };
    auto taggedRows = [&] {
        long n = 0;
        for (long i = 0; i < static_cast<long>(p->m_apSorted.size()); ++i)
            n += p->IsTagged(p->GetSortedEntryAt(static_cast<unsigned>(i))) ? 1 : 0;
        return n;
    };

    post(26040);
    EXPECT_EQ(taggedRows(), nRows);
    // The rows are redrawn with their tag marker.
    EXPECT_FALSE(p->m_bRefreshListRows);
    EXPECT_NE(p->m_pEntryList->GetItemText(0).ToStdWstring().find(L"\U0001F3F7"), std::wstring::npos);
    Shot("sample-tag-all");
    post(26042);
    EXPECT_EQ(taggedRows(), 0);
    // Row 1 tagged by hand, row 3 selected: the range is rows 1 to 3.
    p->Tag(p->GetSortedEntryAt(1));
    p->SetSelectedEntry(p->GetSortedEntryAt(3)->GetID(), true);
    qtest::PumpEvents(10);
    post(26041);
    EXPECT_EQ(taggedRows(), 3);
    post(26043);
    EXPECT_EQ(taggedRows(), nRows - 3);
    Shot("sample-invert");
    post(26044);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), nRows - 3);
    Shot("sample-filter-tagged");

    m_pFrame->TryCloseCurrentDocument();
    qtest::PumpEvents(10);
    tSetController(nullptr);
}
