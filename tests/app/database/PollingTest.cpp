// Change polling between two instances of one database document: what the
// info row's stamps and lock make an instance read and apply, and the idle
// work of the user-idle timer.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"

#include "vkTwoInstances.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace qtest;
using qpoll::tcPollPromptRecorder;
using qpoll::tsTwoInstances;

namespace
{
// Counts the statements of a connection that contain a text.
struct tcStatementCounter
{
    // The hook sees the SQL text only. A statement counts when it contains sPart and does not
    // contain a non-empty sExcept; with bFail set, counted statements are made to fail and the
    // others still run.
    tcStatementCounter(tcDbConnection* pDb, const std::wstring& sPart, bool bFail = false,
                       const std::wstring& sExcept = L"")
        : m_pDb(pDb)
    {
        // The strings are captured by value, so callers may pass temporaries such as t.sPrefix +
        // L"entries". The object itself is captured by address and must stay where it is while the
        // hook is set.
        pDb->SetStatementHook([this, sPart, bFail, sExcept](const std::wstring& s, const std::vector<tsDbParam>&) {
            if (s.find(sPart) == std::wstring::npos || (!sExcept.empty() && s.find(sExcept) != std::wstring::npos))
                return DB_HOOK_RUN;
            // Counted before the outcome is chosen, so with bFail the number also tells how many
            // statements were made to fail.
            ++nCount;
            return bFail ? DB_HOOK_FAIL : DB_HOOK_RUN;
        });
    }
    // The scope of the counter is the span of statements it watches. Without the reset the
    // connection would keep a callback into a destroyed object.
    ~tcStatementCounter() { m_pDb->SetStatementHook(nullptr); }
    // Borrowed: the connection must outlive the counter, because the destructor still calls it.
    tcDbConnection* m_pDb;
    int nCount = 0;
};

// Depth-first search of the node itself and then everything below it, ending at the first
// reference entry with this ID. Null children are skipped, but pNode itself must not be null.
bool tRefersTo(tcNode* pNode, unsigned nID)
{
    if (auto* r = dynamic_cast<tcReferences*>(pNode))
        for (unsigned i = 0; i < r->GetNumRefEntries(); ++i)
            if (r->GetRefEntryID(static_cast<int>(i)) == nID)
                return true;
    for (tcNode* c : pNode->GetChildren())
        if (c && tRefersTo(c, nID))
            return true;
    return false;
}
}

TEST(Polling, AnUnmovedStampReadsNoEntryAndAnEmptyInfoTableFailsTheCheck)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    // The row changes but the stamp stays where this instance has it.
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET name = ?, modified = ? WHERE node_id = ?",
                      {L"bonk", t.Later(), static_cast<int>(pBank->GetID())}));
    // With 0 the stored stamp equals the one this instance holds, with 1 it is a minute older.
    // Neither is newer, so the changed row must stay unnoticed although its own modified time has
    // moved.
    for (int nEarlier : {0, 1})
    {
        ASSERT_TRUE(t.Sql(L"UPDATE $info SET document_modified = ?",
                          {t.a.m_dtDocumentModified - wxTimeSpan::Minutes(nEarlier)}));
        // Matches any statement that names the entries table, so a count of 0 means the check
        // never touched it.
        tcStatementCounter entries(t.a.m_pDb, t.sPrefix + L"entries");
        bool bDeleted = false;
        EXPECT_TRUE(t.a.CheckDocUpToDate(nullptr, bDeleted));
        t.Quiet();
        EXPECT_EQ(entries.nCount, 0) << nEarlier;
        EXPECT_STREQ(pBank->GetLemmaSign(), L"bank");
    }
    // With no info row there is no stamp to compare. That has to come back as a failure, not as
    // "nothing changed".
    ASSERT_TRUE(t.Sql(L"DELETE FROM $info"));
    bool bDeleted = false;
    EXPECT_FALSE(t.a.CheckDocUpToDate(nullptr, bDeleted));
    EXPECT_FALSE(t.a.IOUpdate());
    t.Quiet();
}

TEST(Polling, RowsChangedDeletedAndAddedElsewhereAreReloadedGoAwayOrArrive)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcDocument& doc = t.docA.doc;
    tcEntry* pApple = t.Find(doc, L"apple");
    tcEntry* pBank = t.Find(doc, L"bank");
    tcEntry* pApfel = t.Find(doc, L"Apfel");
    tcEntry* pEmpty = nullptr;
    // Picks the first entry of the section with a null or empty headword. The cast passes over
    // children that are not entries.
    for (unsigned k = 0; k < doc.GetSection(0)->GetNumChildren() && !pEmpty; ++k)
    {
        auto* p = dynamic_cast<tcEntry*>(doc.GetSection(0)->GetChild(static_cast<int>(k)));
        if (p && (!p->GetLemmaSign() || !*p->GetLemmaSign()))
            pEmpty = p;
    }
    ASSERT_TRUE(pApple && pBank && pApfel && pEmpty);
    // The IDs are kept because the poll below removes both entries; after it, pBank and pEmpty
    // must no longer be used.
    const unsigned nBank = pBank->GetID(), nEmpty = pEmpty->GetID();
    // Makes sure the reference exists beforehand, or its absence after the poll would prove
    // nothing.
    ASSERT_TRUE(tRefersTo(pApple, nBank));
    // Ann works on the apple and the empty entry, both checked out.
    for (tcEntry* p : {pApple, pEmpty})
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(p, status, eChanged));
        t.Quiet();
    }
    pEmpty->SetLemmaSign(L"my unsaved headword");
    pEmpty->SetChanged(true, false);
    const unsigned nAppleChildren = pApple->GetNumChildren();
    pApple->SetChanged(true, false);

    // One stamp serves all changed rows and the info row, so a single poll has to pick up all six
    // changes.
    const wxDateTime dt = t.Later();
    const int nSection = static_cast<int>(doc.GetSection(0)->GetID());
    // Deletion is a flag on a row that stays in the table, which is how another instance can learn
    // of it.
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt, static_cast<int>(nBank)}));
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET deleted = 1, modified = ? WHERE node_id = ?", {dt, static_cast<int>(nEmpty)}));
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET name = ?, modified = ? WHERE node_id = ?",
                      {L"appleX", dt, static_cast<int>(pApple->GetID())}));
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET name = ?, modified = ? WHERE node_id = ?",
                      {L"ApfelX", dt, static_cast<int>(pApfel->GetID())}));
    // Already deleted when it first appears: this instance has never had an entry 99999.
    ASSERT_TRUE(t.Sql(L"INSERT INTO $entries (node_id, section_id, name, number, deleted, modified) VALUES (?,?,?,?,?,?)",
                      {99999, nSection, L"ghost", 0, 1, dt}));
    ASSERT_TRUE(t.Sql(L"INSERT INTO $entries (node_id, section_id, name, number, deleted, modified) VALUES (?,?,?,?,?,?)",
                      {99998, nSection, L"zebra", 0, 0, dt}));
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET document_modified = ?", {dt}));
    ASSERT_TRUE(t.StampVersion(dt));

    bool bDeleted = false;
    // bDeleted speaks for the entry passed in, here pEmpty, not for the other deleted entry.
    ASSERT_TRUE(t.a.CheckDocUpToDate(pEmpty, bDeleted));
    t.Quiet();
    EXPECT_TRUE(bDeleted) << "the caller's entry was deleted";
    EXPECT_EQ(t.FindID(doc, nBank), nullptr);
    EXPECT_EQ(t.FindID(doc, nEmpty), nullptr);
    // Two entries were checked out above; one goes with its entry, which leaves 1.
    EXPECT_EQ(t.a.GetNumCheckouts(), 1) << "the deleted entry left the check-out set, the apple stays";
    // The unsaved work on the deleted entry is in a recovery file.
    ASSERT_FALSE(t.a.m_sLastRecoveryFile.empty());
    std::ifstream in(wxString(t.a.m_sLastRecoveryFile).utf8_string());
    const std::string sRecovered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(sRecovered.find("my unsaved headword"), std::string::npos) << sRecovered;
    EXPECT_FALSE(tRefersTo(pApple, nBank)) << "the reference to the deleted entry is gone";
    // Changed on both sides: the local work stays.
    EXPECT_STREQ(pApple->GetLemmaSign(), L"apple");
    EXPECT_EQ(pApple->GetNumChildren(), nAppleChildren);
    // Changed elsewhere, untouched here: read again whole, with the new
    // headword, before any view hears of it.
    EXPECT_STREQ(pApfel->GetLemmaSign(), L"ApfelX");
    EXPECT_EQ(pApfel->GetNumChildren(), 1u) << "its sense";
    EXPECT_TRUE(t.a.IsEntryLoaded(pApfel->GetID()));
    // The new row: a stub in its section.
    tcEntry* pZebra = static_cast<tcLanguage*>(doc.GetSection(0))->FindEntryByID(99998);
    ASSERT_NE(pZebra, nullptr);
    EXPECT_STREQ(pZebra->GetLemmaSign(), L"zebra");
    EXPECT_FALSE(t.a.IsEntryLoaded(99998));
    EXPECT_EQ(t.FindID(doc, 99999), nullptr) << "a deleted row of an unknown entry changes nothing";
    // The instance takes over the stamp it has caught up with, so a further poll finds it unmoved.
    EXPECT_EQ(t.a.m_dtDocumentModified, dt);
    EXPECT_FALSE(g_bInCheckIfDocModified);
    // The stub loads in full when asked for.
    bool bInvalidated = false;
    // Apfel already counts as loaded at this point, so this also shows that asking again does not
    // add its sense a second time.
    EXPECT_TRUE(t.a.LoadEntry(pApfel, bInvalidated, false));
    t.Quiet();
    EXPECT_EQ(pApfel->GetNumChildren(), 1u);
}

TEST(Polling, AnEmptiedUsersTablePurgesEveryoneAndAFailedReadKeepsTheUserOn)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcUserManager* pUsers = t.docA.doc.GetUserManager();
    ASSERT_TRUE(pUsers->GetLoggedOnUser());
    const wxDateTime dtOld = t.a.m_dtUsersModified;
    const wxDateTime dt = t.Later();
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET users_modified = ?", {dt}));
    {
        // The users table cannot be read.
        tcStatementCounter fail(t.a.m_pDb, t.sPrefix + L"users", true);
        bool bDeleted = false;
        EXPECT_FALSE(t.a.CheckDocUpToDate(nullptr, bDeleted));
        // Guards against a check that fails for some other reason before it gets to the users.
        EXPECT_GT(fail.nCount, 0);
    }
    t.Quiet();
    ASSERT_NE(pUsers->GetLoggedOnUser(), nullptr) << "still logged on";
    EXPECT_EQ(pUsers->GetLoggedOnUser()->m_sName, L"ann");
    EXPECT_EQ(t.a.m_dtUsersModified, dtOld) << "the next poll reads the users again";

    // A renamed Bob arrives; then everybody is gone.
    ASSERT_TRUE(t.Sql(L"UPDATE $users SET fullname = ? WHERE name = ?", {L"Robert", L"bob"}));
    bool bDeleted = false;
    ASSERT_TRUE(t.a.CheckDocUpToDate(nullptr, bDeleted));
    t.Quiet();
    ASSERT_NE(pUsers->FindUserByName(L"bob"), nullptr);
    EXPECT_EQ(pUsers->FindUserByName(L"bob")->m_sFullname, L"Robert");
    EXPECT_EQ(pUsers->GetLoggedOnUser() ? pUsers->GetLoggedOnUser()->m_sName : L"", L"ann") << "logged on again";

    ASSERT_TRUE(t.Sql(L"DELETE FROM $users"));
    // The previous check brought this instance up to dt, so the stamp has to move past dt for the
    // emptied table to be noticed.
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET users_modified = ?", {dt + wxTimeSpan::Minutes(1)}));
    tcPollPromptRecorder prompts;
    ASSERT_TRUE(t.a.CheckDocUpToDate(nullptr, bDeleted));
    t.Quiet();
    EXPECT_EQ(pUsers->m_nNextUserID, 1u);
    EXPECT_TRUE(pUsers->m_aUsers.empty());
    EXPECT_EQ(pUsers->GetLoggedOnUser(), nullptr);
    EXPECT_EQ(prompts.Count(L"Failed to log on with your supplied username and password"), 1);
    EXPECT_EQ(t.a.m_dtUsersModified, dt + wxTimeSpan::Minutes(1));
}

TEST(Polling, AFailedStyleReloadKeepsTheStylesInUseAndTheNextPollTriesAgain)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcDocument& doc = t.docA.doc;
    // Ann has a second set in use that the database lacks.
    doc.AddStyleSet(new tcStyles(L"Mine"));
    // Pointers are collected, not names, so the later comparison shows that the very same objects
    // are still in place.
    std::vector<tcStyles*> aBefore;
    for (int i = 0; i < doc.GetNumStyleSets(); ++i)
        aBefore.push_back(doc.GetStyleSet(i));
    doc.SetCurrentStyleSet(0);
    const wxDateTime dtOld = t.a.m_dtStylesModified;
    const bool bPluginsChanged = doc.m_bPluginsChanged;
    const wxDateTime dt = t.Later();
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET styles_modified = ?", {dt}));
    {
        // The style sets load; the styles of the third stage cannot be read.
        int nFailed = 0;
        const std::wstring sTable = t.sPrefix + L"styles";
        t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
            // Fails a statement only where the table name stands whole. In "SELECT * FROM
            // p_stylesets" with the name "p_styles", i is 14 and n is 22, where an 'e' follows, so
            // the search goes on from 15. A plain substring test would also hit such longer names.
            for (size_t i = s.find(sTable); i != std::wstring::npos; i = s.find(sTable, i + 1))
            {
                const size_t n = i + sTable.size();
                if (n == s.size() || !(iswalnum(s[n]) || s[n] == L'_'))
                {
                    ++nFailed;
                    return DB_HOOK_FAIL;
                }
            }
            return DB_HOOK_RUN;
        });
        bool bDeleted = false;
        EXPECT_FALSE(t.a.CheckDocUpToDate(nullptr, bDeleted));
        // The hook refers to nFailed and sTable, which end with this block, so it must be taken
        // off before the closing brace.
        t.a.m_pDb->SetStatementHook(nullptr);
        EXPECT_GT(nFailed, 0);
    }
    t.Quiet();
    std::vector<tcStyles*> aAfter;
    for (int i = 0; i < doc.GetNumStyleSets(); ++i)
        aAfter.push_back(doc.GetStyleSet(i));
    EXPECT_EQ(aAfter, aBefore) << "the same sets, nothing half loaded";
    EXPECT_EQ(doc.GetCurrentStyleSet(), 0);
    // The old stamp is what makes the next check try again, with no further change to the info
    // row.
    EXPECT_EQ(t.a.m_dtStylesModified, dtOld);

    bool bDeleted = false;
    ASSERT_TRUE(t.a.CheckDocUpToDate(nullptr, bDeleted));
    t.Quiet();
    // The set "Mine" existed in memory only, so a successful reload drops it.
    ASSERT_EQ(doc.GetNumStyleSets(), 1) << "the database's sets";
    EXPECT_STREQ(doc.GetCurrentStyles()->GetName(), L"Default styles") << "the current set, by name";
    EXPECT_GT(doc.GetCurrentStyles()->GetNumStyles(), 0u);
    EXPECT_EQ(t.a.m_dtStylesModified, dt);
    EXPECT_EQ(doc.m_bPluginsChanged, bPluginsChanged) << "a reload is no change of this user";
}

TEST(Polling, TheLockWarningComesAtMostOnceIn20001000Microseconds)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    tcPollPromptRecorder prompts;
    // Runs one check and returns the total of warnings since the recorder was made, not those of
    // this check alone. The check itself succeeds even while the lock is held.
    auto fCheck = [&]() {
        bool bDeleted = false;
        EXPECT_TRUE(t.a.CheckDocUpToDate(nullptr, bDeleted));
        t.Quiet();
        return prompts.Count(L"Sorry, this database has been locked for maintenance");
    };
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET database_lock_user_id = ?", {nBob}));
    EXPECT_EQ(fCheck(), 1);
    EXPECT_EQ(prompts.Count(L"(by user: bob)"), 1);
    struct
    {
        long long nMicro;
        int nShown;
    } aSteps[] = {{0, 1}, {20000999, 1}, {20001000, 2}, {5, 2}, {20001001, 3}};
    for (const auto& s : aSteps)
    {
        t.a.m_nElapsedMicro = s.nMicro;
        EXPECT_EQ(fCheck(), s.nShown) << s.nMicro;
    }
    EXPECT_FALSE(t.a.CheckDocLock());
    // A holder the users table does not know: an empty name.
    t.a.m_nElapsedMicro = 30000000;
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET database_lock_user_id = ?", {77}));
    EXPECT_EQ(fCheck(), 4);
    EXPECT_EQ(prompts.Count(L"(by user: )"), 1);
    // This user's own lock, left from an earlier run: held, no message.
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET database_lock_user_id = ?", {nAnn}));
    EXPECT_EQ(fCheck(), 4);
    EXPECT_TRUE(t.a.CheckDocLock());
}

TEST(Idle, EachCallDoesTheFirstDueStepAndLoadsBatchesWhenNothingIsDue)
{
    tcNoUserInteraction noUser;
    tsTwoInstances t;
    std::string sWhy;
    ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcDocument& doc = t.docA.doc;
    // The export stamps its rows after the info row; older rows keep this
    // test about the new ones.
    ASSERT_TRUE(t.Sql(L"UPDATE $entries SET modified = ?", {wxDateTime(1, wxDateTime::Jan, 2020, 0, 0, 0)}));
    // 450 new entries elsewhere, in one statement.
    const wxDateTime dt = t.Later();
    const int nSection = static_cast<int>(doc.GetSection(0)->GetID());
    // The recursion yields x from 1 to 450, giving IDs 200001 to 200450 and names gen1 to gen450.
    // The parameters follow the order of the question marks: section, then stamp.
    ASSERT_TRUE(t.Sql(L"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 450) "
                      L"INSERT INTO $entries (node_id, section_id, name, number, deleted, modified) "
                      L"SELECT 200000 + x, ?, 'gen' || x, 0, 0, ? FROM c",
                      {nSection, dt}));
    ASSERT_TRUE(t.Sql(L"UPDATE $info SET document_modified = ?", {dt}));
    ASSERT_TRUE(t.StampVersion(dt));
    t.a.m_nIdleMillis = 31000;
    t.a.m_aLastBatch.clear();
    // The pointer must be cleared after the delete, since a null timer is the "no stopwatch" case
    // wanted here.
    delete t.a.m_pDocCheckTimer;
    t.a.m_pDocCheckTimer = nullptr;
    // No stopwatch yet: the document check.
    t.a.m_bCheckoutStatusesStale = true;
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    // The 3 children the section had before, plus 450.
    EXPECT_EQ(doc.GetSection(0)->GetNumChildren(), 453u) << "the new rows arrived as stubs";
    EXPECT_TRUE(t.a.m_aLastBatch.empty());
    // Exactly the interval: not due; the stale statuses are refreshed.
    t.a.m_nElapsedMicro = 10000 * 1000LL + 999;
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    EXPECT_FALSE(t.a.m_bCheckoutStatusesStale);
    EXPECT_TRUE(t.a.m_aLastBatch.empty());
    // Nothing due: a batch of 200.
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    EXPECT_EQ(t.a.m_aLastBatch.size(), 200u);
    // Away for long: the boosted batch.
    t.a.m_nIdleMillis = 180001;
    t.a.m_nIdleBoostFactor = 2;
    t.a.m_aLastBatch.clear();
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    std::string sOthers;
    // Only for the failure message: lists batch members that are not among the generated rows,
    // with an L after those already loaded.
    for (tcNode* p : t.a.m_aLastBatch)
        if (p->GetID() < 200000)
            sOthers += " " + std::to_string(p->GetID()) + (t.a.IsEntryLoaded(p->GetID()) ? "L" : "");
    EXPECT_EQ(t.a.m_aLastBatch.size(), 250u) << "the rest, at most 400:" << sOthers;
    // 10001 ms: the document check again.
    t.a.m_aLastBatch.clear();
    t.a.m_nElapsedMicro = 10001 * 1000LL;
    tcStatementCounter info(t.a.m_pDb, t.sPrefix + L"info");
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    // One statement on the info table shows that the check ran; the empty batch shows that the
    // same call loaded nothing.
    EXPECT_EQ(info.nCount, 1);
    EXPECT_TRUE(t.a.m_aLastBatch.empty());
    // Everything loaded: the user's last activity stays as it was, so that
    // the next document check comes at its own period, not 30 seconds on.
    t.a.m_nElapsedMicro = 1000;
    g_App.SetLastActivity();
    const wxDateTime before = g_App.GetLastActivity();
    // Longer than a second, so that a refreshed activity time would differ even if it is kept in
    // whole seconds.
    wxMilliSleep(1100);
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    EXPECT_TRUE(t.a.m_aLastBatch.empty());
    EXPECT_TRUE(g_App.GetLastActivity() == before) << "the idle walk is no user activity";
    t.a.m_nElapsedMicro = 10001 * 1000LL;
    // A new counter starts from 0, so the 1 expected below belongs to this call alone.
    tcStatementCounter again(t.a.m_pDb, t.sPrefix + L"info");
    EXPECT_TRUE(t.a.ProcessUserIdleFor(nullptr));
    t.Quiet();
    EXPECT_EQ(again.nCount, 1) << "the next check comes when due";
}
