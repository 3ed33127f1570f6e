/*
 * Checks the repair of duplicate node IDs within one entry: each test plants IDs in the "apple"
 * entry, runs the check and reads back the IDs and the captured log. A repair is expected when the
 * preset title in the settings equals the root's attribute 1, which SetUp sets, so a test calls
 * SetPreset before Run.
 */
#include "preview/vkDupIDCheck.h"

#include "vkExportFixture.h"
#include "vkLogCapture.h"
#include "vkTestSupport.h"

#include "model/vkIDAssigner.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>

using qtest::tcExportFixture;

namespace
{
class DupIDCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sDir = qtest::MakeTempDir("dupid");
        tCreateSettingsFile(wxString::FromUTF8(sDir + "/wqTerm.conf"));
        f.pRoot->SetAttributeSByID(1, L"Preset Dictionary");
        pEntry = f.Find(f.pSection1, L"apple");
        std::vector<tcNode*> aAll;
        pEntry->GetAllDescendants(aAll);
        // With three or more nodes, index 1 and the last are different nodes, so pA and pB can be
        // given the same ID as a real pair.
        ASSERT_GE(aAll.size(), 3u);
        pA = aAll[1];
        pB = aAll.back();
    }
    void TearDown() override { tDeleteSettingsFile(); }
    void SetPreset(const wchar_t* sTitle) { g_pConfig->Write("/Preview/DupIDRepairDocTitle", sTitle); }
    std::string Run()
    {
        return tCaptureLog([&] { tDoEntryRealTimeDuplicateIDCheck(&f.doc, pEntry, L"FullPreviewRefresh"); });
    }

    tcExportFixture f;
    tcEntry* pEntry = nullptr;
    tcNode* pA = nullptr;
    tcNode* pB = nullptr;
};
}

TEST_F(DupIDCheck, TwoNodesSharingAnIDBothGetFreshOnesAndEachIsReported)
{
    SetPreset(L"Preset Dictionary");
    // The entry keeps its own ID; 57 twice, 58 once.
    std::vector<tcNode*> aAll;
    pEntry->GetAllDescendants(aAll);
    ASSERT_GE(aAll.size(), 4u);
    aAll[1]->SetID(57);
    aAll[2]->SetID(57);
    aAll[3]->SetID(58);
    // Moves the remaining IDs out of the way, node 4 to 1004 for instance, so 57 and 58 occur just
    // where planted. Nodes with ID 0 stay at 0.
    for (size_t i = 4; i < aAll.size(); ++i)
        if (aAll[i]->GetID())
            aAll[i]->SetID(1000 + static_cast<unsigned>(i));
    // Read after the planting and before Run: the repairs are expected to count up from here in
    // node order.
    const unsigned uNext = f.doc.GetIDAssigner()->GetNextID();
    // Cleared first, so a flag found true afterwards was set by the run. The entry sits in section
    // 1, yet section 2 must be flagged too.
    f.pSection1->m_bRebuildRefCache = false;
    f.pSection2->m_bRebuildRefCache = false;
    const std::string sLog = Run();
    EXPECT_EQ(uNext, aAll[1]->GetID());
    EXPECT_EQ(uNext + 1, aAll[2]->GetID());
    EXPECT_EQ(58u, aAll[3]->GetID());
    EXPECT_TRUE(f.pSection1->m_bRebuildRefCache);
    EXPECT_TRUE(f.pSection2->m_bRebuildRefCache);
    EXPECT_NE(std::string::npos, sLog.find("nAutoRepairingDupIDInEntry!=0")) << sLog;
    const auto aWarnings = tVisibleWarnings(sLog);
    // Guards the size() - 2 index below, which would wrap around on a shorter list.
    ASSERT_GE(aWarnings.size(), 2u) << sLog;
    EXPECT_EQ("[FullPreviewRefresh]Auto-correcting duplicate ID 57 -> " + std::to_string(uNext) +
                  " within entry (please inform Kelvora Support if this is happening, and what you were doing "
                  "just before this happened)",
              aWarnings[aWarnings.size() - 2]);
    EXPECT_NE(std::string::npos, aWarnings.back().find("57 -> " + std::to_string(uNext + 1)));
    EXPECT_TRUE(tFindDuplicateIDsWithinEntry(pEntry).empty());
}

TEST_F(DupIDCheck, EntryRepeatedByADescendantBothChange)
{
    SetPreset(L"Preset Dictionary");
    const unsigned uOld = pEntry->GetID();
    // An ID of 0 does not count as a duplicate, so the entry needs a real one to share.
    ASSERT_NE(0u, uOld);
    pB->SetID(uOld);
    const std::vector<tcNode*> aDup = tFindDuplicateIDsWithinEntry(pEntry);
    ASSERT_EQ(2u, aDup.size());
    EXPECT_EQ(pEntry, aDup[0]);
    Run();
    EXPECT_NE(uOld, pEntry->GetID());
    EXPECT_NE(uOld, pB->GetID());
    EXPECT_NE(pEntry->GetID(), pB->GetID());
}

TEST_F(DupIDCheck, OffWithoutTheMatchingPresetTitle)
{
    pA->SetID(57);
    pB->SetID(57);
    // The last title differs from the document's in case alone, so the match must be exact. The
    // pair of 57s survives each pass and serves the next.
    for (const wchar_t* sPreset : {L"", L"Another Dictionary", L"preset dictionary"})
    {
        SetPreset(sPreset);
        const std::string sLog = Run();
        EXPECT_EQ(57u, pA->GetID()) << wxString(sPreset);
        EXPECT_EQ(57u, pB->GetID());
        EXPECT_TRUE(tVisibleWarnings(sLog).empty()) << sLog;
    }
}

TEST_F(DupIDCheck, TextNodesNeverCountAndNullsDoNothing)
{
    SetPreset(L"Preset Dictionary");
    // The fixture's senses hold text nodes, all with ID 0.
    EXPECT_TRUE(tFindDuplicateIDsWithinEntry(pEntry).empty());
    EXPECT_TRUE(tFindDuplicateIDsWithinEntry(nullptr).empty());
    // Nothing is asserted on the two null calls; returning without a crash is the test.
    tDoEntryRealTimeDuplicateIDCheck(nullptr, pEntry, L"x");
    tDoEntryRealTimeDuplicateIDCheck(&f.doc, nullptr, L"x");
    EXPECT_TRUE(tVisibleWarnings(Run()).empty());
}
