// The loaded-entry map's quick answer against the map itself, the idle walk
// that relies on it, and the timing lines of a status question.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkSaveFixture.h"

#include <gtest/gtest.h>
#include <wx/stopwatch.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace qtest;

namespace
{
// Word edges, the last ID with a bit, the first without, and the largest.
const std::vector<unsigned> kIDs = {0, 1, 63, 64, 65, 127, 128, (1u << 26) - 1, 1u << 26, (1u << 26) + 64,
                                    0xFFFFFFFFu};

// Lists the IDs for which Has() and count() disagree, each with a leading blank, so "" means full
// agreement and disagreement on 63 and 64 would read " 63 64". The map comes in as const, so the
// check cannot insert a key the way operator[] would.
std::string tMismatches(const tcLoadedEntryMap& map)
{
    std::string s;
    for (unsigned n : kIDs)
        if (map.Has(n) != (map.count(n) != 0))
            s += " " + std::to_string(n);
    return s;
}

// An idle walk's source with no database: a load only marks its entries.
class tcMarkingSource : public tcODBC
{
public:
    bool LoadEntries(const std::vector<tcNode*>& aEntries, bool, tcNode*, bool& bCancelled, bool& bInvalidated,
                     bool) override
    {
        // Both out flags are written on each call, so the walk never reads a stale cancel or
        // invalidation.
        bCancelled = bInvalidated = false;
        m_aBatch = aEntries;
        // Entering the batch in the map stands in for the load. Without it the next walk would
        // collect the same entries again.
        for (tcNode* p : aEntries)
            m_mapLoadedEntries[p->GetID()] = static_cast<tcEntry*>(p);
        return true;
    }
    // Idle, but not for so long that the batch grows.
    long long MillisSinceUserActivity() override { return 31000; }
    std::vector<tcNode*> m_aBatch;
};
}

// Runs a chain of changes on one map and compares both answers after each. The steps build on one
// another, so their order matters: erasing even positions of kIDs and then positions 1, 5 and 9
// leaves just 64 and (1u << 26) - 1 for the steps that follow.
TEST(LoadedEntryMap, AnswersAsTheMapThroughEveryChangeOfItsKeys)
{
    tcEntry entry;
    tcLoadedEntryMap map;
    EXPECT_EQ(tMismatches(map), "") << "empty";
    const std::vector<std::pair<const char*, std::function<void()>>> aSteps = {
        {"all in", [&] { for (unsigned n : kIDs) map[n] = &entry; }},
        {"erased by ID", [&] { for (size_t i = 0; i < kIDs.size(); i += 2) map.erase(kIDs[i]); }},
        {"erased by position",
         [&] {
             // Positions 1, 5 and 9 are odd and so survived the step before; find() therefore
             // never hands end() to erase().
             for (size_t i = 1; i < kIDs.size(); i += 4)
                 map.erase(map.find(kIDs[i]));
         }},
        {"an absent ID erased", [&] { map.erase(5u); }},
        {"back in, one pointer replaced", [&] { map[0] = &entry; map[63] = nullptr; map[63] = &entry; }},
        {"copied", [&] { tcLoadedEntryMap copy = map; map = copy; }},
        {"cleared", [&] { map.clear(); }},
        {"in after the clear", [&] { map[64] = &entry; map[0xFFFFFFFFu] = &entry; }},
    };
    for (const auto& step : aSteps)
    {
        step.second();
        EXPECT_EQ(tMismatches(map), "") << step.first;
    }
    // Agreement alone would also hold if both answers were wrong together, so the final content is
    // checked outright: 64 was put back after the clear, 63 was not.
    EXPECT_TRUE(map.Has(64));
    EXPECT_FALSE(map.Has(63));
}

// Drives ProcessUserIdleFor() with a source that records each batch, and changes the two maps
// between walks to see which entries are picked.
TEST(LoadedEntryMap, TheIdleWalkCollectsWhatLeftTheMapAndSkipsWhatCameBack)
{
    tcSaveTermbase base;
    tcDocument& doc = base.doc;
    tcLanguage* pSection = base.pEnglish;
    const unsigned nBefore = pSection->GetNumChildren();
    tcMarkingSource s;
    s.SetDoc(&doc);
    s.m_pDb = tcDbConnection::CreateUnconnected(DBMS_POSTGRES, tsDbVersion(), tsDbVersion()).release();
    s.m_bCheckoutStatusesStale = false;
    s.m_pDocCheckTimer = new wxStopWatch();
    s.m_pCheckoutStatusTimer = new wxStopWatch();
    // Limits of 2^40 lie far beyond what the two fresh stopwatches can show, so neither periodic
    // check falls due during the test and only the loading part of the idle work acts.
    s.m_nDocCheckInterval = s.m_nCheckoutStatusInterval = 1LL << 40;
    s.m_nIdleLoadBatch = 3;
    std::vector<tcEntry*> a;
    for (unsigned i = 0; i < 10; ++i)
    {
        auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, false, false));
        // The IDs run 5000, 5064 up to 5576. A step of 64 puts each one in a different 64-bit word
        // at the same bit position, 8.
        e->SetID(5000 + 64 * i);
        pSection->AddChildLast(e);
        a.push_back(e);
    }
    tcDictionary* pRoot = doc.GetDictionary();
    // The fixture's own entries have to be marked as well as the ten new ones, or the first walk
    // would find something to load.
    for (int n = 0; n < pRoot->GetNumSections(); ++n)
        for (tcNode* p : pRoot->GetSection(n)->GetChildren())
            s.m_mapLoadedEntries[p->GetID()] = static_cast<tcEntry*>(p);
    // Runs one idle step and returns the collected IDs in batch order. The batch is emptied first
    // because LoadEntries() may not be called at all, which would leave the previous one in place.
    auto fBatch = [&] {
        s.m_aBatch.clear();
        EXPECT_TRUE(s.ProcessUserIdleFor(nullptr));
        std::string sIDs;
        for (tcNode* p : s.m_aBatch)
            sIDs += " " + std::to_string(p->GetID());
        return sIDs;
    };
    EXPECT_EQ(fBatch(), "") << "everything loaded";
    // The entries leave in the order 7, 2, 9, 4, by both forms of erase. Then 9 returns to the map
    // and 4 goes into the checked-out map, which leaves 2 (5000 + 128) and 7 (5000 + 448) to
    // collect.
    s.m_mapLoadedEntries.erase(a[7]->GetID());
    s.m_mapLoadedEntries.erase(s.m_mapLoadedEntries.find(a[2]->GetID()));
    s.m_mapLoadedEntries.erase(a[9]->GetID());
    s.m_mapLoadedEntries.erase(a[4]->GetID());
    s.m_mapLoadedEntries[a[9]->GetID()] = a[9];
    s.m_mapCheckedOut[a[4]->GetID()] = a[4];
    EXPECT_EQ(fBatch(), " 5128 5448") << "in tree order; back in the map or checked out: skipped";
    EXPECT_EQ(fBatch(), "") << "the walk went round once";
    s.m_mapLoadedEntries.clear();
    s.m_mapCheckedOut.clear();
    fBatch();
    // At least ten entries are missing now, so the limit of 3 decides the size.
    EXPECT_EQ(s.m_aBatch.size(), 3u) << "a full batch after the clear";
    EXPECT_EQ(pSection->GetNumChildren(), nBefore + 10);
    s.m_mapLoadedEntries.clear();
    s.DetachDoc();
}

// Asks for a status twice, with no entry and with a new one. The pattern must match the whole
// captured text, so the two calls together may write just one pair of lines, such as "<GCOS>" and
// "<~GCOS:0,57>".
TEST(LoadedEntryMap, AStatusQuestionWritesItsTwoTimingLines)
{
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    tcEntry entry;
    entry.SetNew(true, false);
    tcCheckout status;
    const std::string sOut = tCaptureStdout([&] {
        s.GetCheckoutStatus(nullptr, status, false);
        s.GetCheckoutStatus(&entry, status, false);
    });
    EXPECT_EQ(status.m_nStatus, CHECKOUT_CHECKEDOUTSELF);
    EXPECT_TRUE(std::regex_match(sOut, std::regex("<GCOS>\n<~GCOS:[0-9]+,[0-9]{1,3}>\n"))) << sOut;
    entry.SetNew(false, false);
}
