// The entry-list action driver with a counting action and a data source
// that loads entries on demand, and the short actions that need no window.
#include "commands/vkEntryListActions.h"

#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkTextInput.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Every call, in order: "B", "pre<id>", "do<id>/<pass>", "post<id>", "F";
// and the change-stamp switch seen by each call.
class tcCountingAction : public tcActionEntries
{
public:
    std::wstring GetName() const override { return L"Count"; }
    bool Begin(tcDocument*) override
    {
        Note("B");
        return bBegin;
    }
    void DoStuffPreEntry(tcDocument*, tcEntry* p) override { Note("pre" + Id(p)); }
    void DoStuffToEntry(tcDocument*, tcEntry* p, int nPass) override
    {
        Note("do" + Id(p) + "/" + std::to_string(nPass));
    }
    void DoStuffPostEntry(tcDocument*, tcEntry* p) override { Note("post" + Id(p)); }
    void Finish(tcDocument*) override { Note("F"); }
    unsigned GetNumPasses() const override { return nPasses; }

    void Note(const std::string& s)
    {
        asCalls.push_back(s);
        bStampsOff = bStampsOff && g_bAdminNoUpdateTimestamps;
    }
    static std::string Id(tcEntry* p) { return std::to_string(p->GetID()); }
    std::vector<std::string> asCalls;
    unsigned nPasses = 1;
    bool bBegin = true;
    bool bStampsOff = true;
};

// Holds at most a few entries in memory; Save is counted with the number of
// entries loaded so far.
class tcLimitedIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
    int GetMaximumEntriesAllowedInMemory() override { return nLimit; }
    int Save(std::vector<tcEntry*>&) override
    {
        anSavedAt.push_back(static_cast<int>(setLoaded.size()));
        return 1;
    }
    // What the driver reads to count freshly loaded entries.
    bool IsEntryAvailable(unsigned nEntryID) override
    {
        for (tcNode* p : setLoaded)
            if (p->GetID() == nEntryID)
                return true;
        return false;
    }
    bool LoadEntry(tcNode* p, bool& bDeleted, bool) override
    {
        bDeleted = false;
        if (setRefused.count(p))
            return false;
        setLoaded.insert(p);
        return true;
    }
    int nLimit = 3;
    std::set<tcNode*> setLoaded;
    std::set<tcNode*> setRefused;
    std::vector<int> anSavedAt;
};
tcLimitedIO* s_pIO = nullptr;

// Asks for an update at every entry and cancels at the given one.
class tcCancellingProgress : public tcProgress
{
public:
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        asMessages.push_back(sMessage);
        return nCancelAt < 0 || static_cast<int>(uValue) < nCancelAt;
    }
    int nCancelAt = -1;
    std::vector<std::wstring> asMessages;
};
int64_t s_nClock = 0;
int64_t SteppingClock() { return s_nClock += 100; }

class tcDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        m_pFixture = std::make_unique<qtest::tcExportFixture>(o);
        for (int i = 0; i < 7; ++i)
            {
            m_apEntries.push_back(m_pFixture->AddEntry(m_pFixture->pSection1, (L"w" + std::to_wstring(i)).c_str()));
            m_pFixture->AddSense(m_apEntries.back(), i == 3 ? L"a verb" : L"a noun");
        }
        tPromptSetNoUserInteraction(true);
        s_pIO = &m_IO;
        tcStopWatch::SetClock(&SteppingClock);
    }
    void TearDown() override
    {
        tcStopWatch::SetClock(nullptr);
        g_App.AppSetIO(nullptr);
        s_pIO = nullptr;
        g_bAdminNoUpdateTimestamps = false;
    }
    tcDocument* Doc() { return &m_pFixture->doc; }
    std::string Id(int n) { return std::to_string(m_apEntries[static_cast<size_t>(n)]->GetID()); }

    std::unique_ptr<qtest::tcExportFixture> m_pFixture;
    std::vector<tcEntry*> m_apEntries;
    tcLimitedIO m_IO;
};
} // namespace

TEST_F(tcDriverTest, NullElementsOnlyRunBeginAndFinish)
{
    std::vector<tcEntry*> ap(3, nullptr);
    tcCountingAction action;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    EXPECT_EQ(action.asCalls, (std::vector<std::string>{"B", "F"}));
    EXPECT_TRUE(progress.asMessages.empty()) << "the first message stays";
}

namespace
{
// What one entry's work saw of the node events: the counts of two of them,
// whether the driver held them quiet, and the insertions a listener got.
struct tsEventsSeen
{
    int nInsertedCount = 0;
    int nRemovedCount = 0;
    bool bQuiet = false;
    int nHeard = 0;
    bool operator==(const tsEventsSeen& o) const
    {
        return nInsertedCount == o.nInsertedCount && nRemovedCount == o.nRemovedCount && bQuiet == o.bQuiet &&
               nHeard == o.nHeard;
    }
};
int s_nHeard = 0;
void HearInsert(tcEvent*, void*, void*, void*) { ++s_nHeard; }

// Adds a sense to each entry and notes what the events looked like.
class tcInsertingAction : public tcActionEntries
{
public:
    explicit tcInsertingAction(qtest::tcExportFixture& f) : m_f(f) {}
    void DoStuffToEntry(tcDocument*, tcEntry* p, int) override
    {
        tsEventsSeen seen;
        seen.nInsertedCount = Evt_NodeInserted.GetSuppressCount();
        seen.nRemovedCount = Evt_NodeRemoved.GetSuppressCount();
        seen.bQuiet = tEntryEventsQuiet();
        const int nBefore = s_nHeard;
        m_f.AddSense(p, L"more");
        seen.nHeard = s_nHeard - nBefore;
        aSeen.push_back(seen);
    }
    qtest::tcExportFixture& m_f;
    std::vector<tsEventsSeen> aSeen;
};

// Notes the counts whenever the dialog would show a message.
class tcCountsAtUpdate : public tcCancellingProgress
{
public:
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        anCounts.push_back(Evt_NodeInserted.GetSuppressCount() + Evt_NodeRemoved.GetSuppressCount() +
                           (tEntryEventsQuiet() ? 100 : 0));
        return tcCancellingProgress::Update(uValue, sMessage);
    }
    std::vector<int> anCounts;
};
int64_t StillClock() { return 0; }
} // namespace

// Each quiet entry sees the events suppressed once by the driver (removal
// twice: alone and in the load group), the shown one sees them live, and the
// dialog's messages run with them live, whether the dialog shows a message
// at every entry, at none, or cancels.
TEST_F(tcDriverTest, QuietEntriesGetTheirEventsSuppressedAndTheShownEntryAndTheDialogGetThemLive)
{
    struct tsCase
    {
        const char* sWhat;
        bool bUpdates;
        int nCancelAt;
    };
    const tsCase aCases[] = {{"a message at every entry", true, -1},
                             {"no message", false, -1},
                             {"cancelled at the fifth", true, 4}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tcStopWatch::SetClock(c.bUpdates ? &SteppingClock : &StillClock);
        Evt_NodeInserted.AddHandler(&s_nHeard, &HearInsert);
        std::vector<tcEntry*> ap = m_apEntries;
        tcInsertingAction action(*m_pFixture);
        tcCountsAtUpdate progress;
        progress.nCancelAt = c.nCancelAt;
        tDoStuff_Generic(Doc(), ap, &action, m_apEntries[2], &progress);
        Evt_NodeInserted.RemoveHandler(&s_nHeard);

        const tsEventsSeen quiet{1, 2, true, 0};
        // The sense and its text.
        const tsEventsSeen shown{0, 0, false, 2};
        const size_t nRun = c.nCancelAt < 0 ? m_apEntries.size() : static_cast<size_t>(c.nCancelAt);
        ASSERT_EQ(action.aSeen.size(), nRun);
        for (size_t i = 0; i < nRun; ++i)
            EXPECT_TRUE(action.aSeen[i] == (i == 2 ? shown : quiet)) << "entry " << i;
        for (int n : progress.anCounts)
            EXPECT_EQ(n, 0);
        EXPECT_EQ(progress.anCounts.size(), c.bUpdates ? nRun + (c.nCancelAt < 0 ? 0u : 1u) : 0u);
        EXPECT_EQ(Evt_NodeInserted.GetSuppressCount(), 0);
        EXPECT_EQ(Evt_NodeRemoved.GetSuppressCount(), 0);
        EXPECT_FALSE(tEntryEventsQuiet());
    }
}

TEST_F(tcDriverTest, EveryPassRunsWhenTheEntryLoads)
{
    g_App.AppSetIO(&m_IO);
    m_IO.nLimit = -1;
    m_IO.setRefused.insert(m_apEntries[1]);
    std::vector<tcEntry*> ap = {m_apEntries[0], m_apEntries[1]};
    tcCountingAction action;
    action.nPasses = 3;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    const std::string a = Id(0), b = Id(1);
    EXPECT_EQ(action.asCalls, (std::vector<std::string>{"B", "pre" + a, "do" + a + "/0", "do" + a + "/1",
                                                        "do" + a + "/2", "post" + a, "pre" + b, "post" + b, "F"}));
    EXPECT_TRUE(m_IO.anSavedAt.empty()) << "no limit, no save";
}

TEST_F(tcDriverTest, AMemoryLimitOfThreeSavesAfterEveryThirdFreshLoadAndAtTheEnd)
{
    g_App.AppSetIO(&m_IO);
    // One entry is in memory already and does not count.
    m_IO.setLoaded.insert(m_apEntries[0]);
    std::vector<tcEntry*> ap = m_apEntries;
    ap.push_back(m_pFixture->AddEntry(m_pFixture->pSection1, L"w7"));
    tcCountingAction action;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    // Loaded counts include the one held before: saves after fresh loads 3
    // and 6, then at the end.
    EXPECT_EQ(m_IO.anSavedAt, (std::vector<int>{4, 7, 8}));
}

TEST_F(tcDriverTest, WithoutACurrentIONothingIsSaved)
{
    std::vector<tcEntry*> ap = m_apEntries;
    tcCountingAction action;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    EXPECT_TRUE(m_IO.anSavedAt.empty());
    EXPECT_EQ(action.asCalls.size(), 2u + 3u * ap.size());
}

TEST_F(tcDriverTest, CancelEndsTheLoopAndFinishStillRunsWithTheStampSwitchRestored)
{
    for (bool bBefore : {false, true})
    {
        g_bAdminNoUpdateTimestamps = bBefore;
        std::vector<tcEntry*> ap = m_apEntries;
        tcCountingAction action;
        tcCancellingProgress progress;
        progress.nCancelAt = 2;
        tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
        EXPECT_EQ(action.asCalls.size(), 2u + 3u * 2u);
        EXPECT_EQ(action.asCalls.back(), "F");
        EXPECT_TRUE(action.bStampsOff) << "stamps are off during the run";
        EXPECT_EQ(g_bAdminNoUpdateTimestamps, bBefore);
        ASSERT_FALSE(progress.asMessages.empty());
        EXPECT_EQ(progress.asMessages[0], L"Count: 0/7 [w0]");
    }
    // Begin declining skips every entry; Finish still runs.
    std::vector<tcEntry*> ap = m_apEntries;
    tcCountingAction action;
    action.bBegin = false;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    EXPECT_EQ(action.asCalls, (std::vector<std::string>{"B", "F"}));
}

TEST_F(tcDriverTest, SaveTagsetWritesIDsInListOrder)
{
    const std::string sDir = qtest::MakeTempDir("tagset");
    const std::wstring sPath = wxString::FromUTF8(sDir + "/Tagset.txt").ToStdWstring();
    tcActionEntriesSaveTagset action;
    action.m_sPath = sPath;
    std::vector<tcEntry*> ap = {m_apEntries[4], m_apEntries[0], m_apEntries[6]};
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    EXPECT_EQ(qtest::ReadFile(sDir + "/Tagset.txt"), "\xEF\xBB\xBF" + Id(4) + "\n" + Id(0) + "\n" + Id(6) + "\n");
    // A file that cannot be made: Begin declines and nothing is written.
    tcActionEntriesSaveTagset bad;
    bad.m_sPath = wxString::FromUTF8(sDir + "/no/such/folder/x.txt").ToStdWstring();
    tDoStuff_Generic(Doc(), ap, &bad, nullptr, &progress);
    EXPECT_EQ(bad.m_pFile, nullptr);
}

TEST_F(tcDriverTest, RegexReplaceRefusesABadPatternAndLeavesUnchangedEntriesAlone)
{
    struct
    {
        const wchar_t* sPattern;
        const wchar_t* sReplacement;
        bool bConfigured;
    } aCases[] = {{L"w(", L"x", false}, {L"", L"x", false}, {L"verb", L"adjective", true}};
    tPromptSetNoUserInteraction(false);
    int nQuestions = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nQuestions;
        return static_cast<int>(wxYES);
    });
    for (const auto& c : aCases)
    {
        tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                   std::vector<std::wstring>& asTexts) {
            asTexts = {c.sPattern, c.sReplacement};
            return true;
        });
        tcActionEntriesXMLRegexReplace action;
        EXPECT_EQ(action.InitialConfigure(Doc(), nullptr), c.bConfigured) << c.sPattern;
    }
    tPromptSetTextAnswerer(nullptr);
    tPromptSetAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    EXPECT_EQ(nQuestions, 3) << "two refusals and one confirmation";

    tcActionEntriesXMLRegexReplace action;
    action.m_sPattern = L"VERB";
    action.m_sReplacement = L"adjective";
    std::vector<unsigned> anChildIDs;
    for (tcEntry* p : m_apEntries)
        anChildIDs.push_back(p->GetNumChildren() ? p->GetChild(0)->GetID() : 0);
    std::vector<tcEntry*> ap = m_apEntries;
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    for (size_t i = 0; i < m_apEntries.size(); ++i)
    {
        tcEntry* p = m_apEntries[i];
        const bool bHit = i == 3;
        EXPECT_EQ(p->HasChanged(), bHit) << i;
        ASSERT_GT(p->GetNumChildren(), 0u);
        if (!bHit)
        {
            EXPECT_EQ(p->GetChild(0)->GetID(), anChildIDs[i]) << "no new node IDs, entry " << i;
        }
    }
    EXPECT_NE(m_apEntries[3]->GenerateXMLChildren(false, true).find(L"adjective"), std::wstring::npos);
}

TEST_F(tcDriverTest, ReparseRebuildsChildrenFromTheirOwnXMLAndMarksTheEntry)
{
    std::vector<tcEntry*> ap = {m_apEntries[2]};
    const std::wstring sBefore = m_apEntries[2]->GenerateXMLChildren(true, true);
    tcActionEntriesReparseXML action;
    ASSERT_TRUE(action.InitialConfigure(Doc(), nullptr)) << "no user: no question";
    tcCancellingProgress progress;
    tDoStuff_Generic(Doc(), ap, &action, nullptr, &progress);
    EXPECT_EQ(m_apEntries[2]->GenerateXMLChildren(true, true), sBefore);
    EXPECT_TRUE(m_apEntries[2]->HasChanged());
    EXPECT_FALSE(m_apEntries[1]->HasChanged());
}
