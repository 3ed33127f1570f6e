// Two programs on one database document never lose a saved edit: a
// check-out taken just after another program's save edits the stored
// version, a copy older than the stored one is refused at save and kept in
// a file, and a save writes no entry this program has not checked out or
// whose user may not change it.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "io/vkCheckout.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkTwoInstances.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace qtest;
using qpoll::tsTwoInstances;

namespace
{
class StaleCopy : public ::testing::TestWithParam<teBackend>
{
protected:
    // The two instances on the backend; false (with a skip) when the
    // server is missing.
    bool Make(tsTwoInstances& t)
    {
        tcNoUserInteraction noUser;
        std::string sWhy;
        if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), t.info, &sWhy))
        {
            m_sSkip = std::string(BackendName(GetParam())) + " not available: " + sWhy;
            return false;
        }
        const bool bMade = t.Make(GetParam(), &sWhy);
        EXPECT_TRUE(bMade) << sWhy;
        return bMade;
    }
    std::string m_sSkip;
};

std::string tStaleBackendLabel(const ::testing::TestParamInfo<teBackend>& i) { return BackendName(i.param); }

bool tStaleCheckOut(tcODBC& src, tcEntry* pEntry, teChangedStatus* pChanged = nullptr)
{
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    const bool b = src.RequestCheckout(pEntry, status, eChanged);
    if (pChanged)
        *pChanged = eChanged;
    return b;
}

// The stored headword of the entry, as another program reads it.
std::wstring tStaleStoredName(tsTwoInstances& t, unsigned nID)
{
    t.Quiet();
    std::wstring s = L"?";
    if (t.b.m_pDb->ExecSql(L"SELECT name FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                           {tsDbValue(static_cast<int>(nID)).m}) &&
        t.b.m_pDb->GetNext())
        t.b.m_pDb->GetDataText(1, s);
    t.b.m_pDb->CommitTrans();
    return s;
}

std::string tStaleErrors(tcODBC& s)
{
    std::string r;
    for (const auto& e : s.GetSaveErrors())
        r += Narrow(std::wstring(e)) + "\n";
    return r;
}

bool tStaleHasError(tcODBC& s, const std::wstring& sPart)
{
    for (const auto& e : s.GetSaveErrors())
        if (std::wstring(e).find(sPart) != std::wstring::npos)
            return true;
    return false;
}
}

// Bob saves the bank between Ann's up-to-date check and her check-out row:
// Ann's check-out reads Bob's version, refuses the edit at hand (the entry
// on screen was replaced), and her next edit and save keep Bob's change.
TEST_P(StaleCopy, ACheckOutRightAfterAnotherProgramsSaveEditsTheStoredVersion)
{
    tsTwoInstances t;
    if (!Make(t))
    {
        if (!m_sSkip.empty())
            GTEST_SKIP() << m_sSkip;
        return;
    }
    tcNoUserInteraction noUser;
    tcEntry* pBankA = t.Find(t.docA.doc, L"bank");
    tcEntry* pBankB = t.Find(t.docB.doc, L"bank");
    ASSERT_TRUE(pBankA && pBankB);
    const unsigned nBank = pBankA->GetID();
    ASSERT_TRUE(tStaleCheckOut(t.b, pBankB));
    t.Quiet();
    pBankB->SetLemmaSign(L"bank of bob");
    pBankB->SetChanged(true, false);

    bool bSaved = false;
    int nBobSave = 99;
    t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        if (!bSaved && s.find(L"INSERT") != std::wstring::npos && s.find(t.sPrefix + L"checkouts") != std::wstring::npos)
        {
            bSaved = true;
            // Nothing of Ann's may hold the embedded file while Bob writes.
            t.a.m_pDb->CommitTrans();
            std::vector<tcEntry*> aWritten;
            nBobSave = t.b.Save(aWritten);
            t.b.m_pDb->CommitTrans();
        }
        return DB_HOOK_RUN;
    });
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    const bool bMine = tStaleCheckOut(t.a, pBankA, &eChanged);
    t.a.m_pDb->SetStatementHook(nullptr);
    t.Quiet();
    ASSERT_TRUE(bSaved);
    ASSERT_EQ(nBobSave, 0) << tStaleErrors(t.b);
    ASSERT_TRUE(bMine);
    EXPECT_EQ(eChanged, CHANGEDSTATUS_RELOADED) << "the edit at hand is refused: the entry was replaced";
    EXPECT_STREQ(pBankA->GetLemmaSign(), L"bank of bob");
    EXPECT_FALSE(pBankA->HasChanged());

    // Ann's edit on the fresh copy is saved, Bob's change stays in it.
    pBankA->SetAttributeSByID(qsave::A_NOTE, L"note of ann");
    pBankA->SetChanged(true, false);
    std::vector<tcEntry*> aWritten;
    ASSERT_EQ(t.a.Save(aWritten), 0) << tStaleErrors(t.a);
    t.Quiet();
    EXPECT_EQ(tStaleStoredName(t, nBank), L"bank of bob");
}

// Ann holds the bank; a script of another program writes it without a
// check-out. Ann's save refuses her older copy rather than write it over
// the newer one, keeps it in a file, shows the stored version and saves
// normally afterwards.
TEST_P(StaleCopy, ASaveOfACopyOlderThanTheStoredOneIsRefusedAndTheCopyKept)
{
    tsTwoInstances t;
    if (!Make(t))
    {
        if (!m_sSkip.empty())
            GTEST_SKIP() << m_sSkip;
        return;
    }
    const std::string sHome = MakeTempDir("stale-copy");
    tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
    tcNoUserInteraction noUser;
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_TRUE(pBank && pApple);
    const unsigned nBank = pBank->GetID();
    ASSERT_TRUE(tStaleCheckOut(t.a, pBank));
    ASSERT_TRUE(tStaleCheckOut(t.a, pApple));
    t.Quiet();
    ASSERT_TRUE(t.TouchEntry(nBank, L"bank elsewhere", pBank->GetHomNum(), 0, t.Later()));
    pBank->SetLemmaSign(L"bank of ann");
    pBank->SetChanged(true, false);
    pApple->SetLemmaSign(L"apple of ann");
    pApple->SetChanged(true, false);

    std::vector<tcEntry*> aWritten;
    EXPECT_EQ(t.a.Save(aWritten), -1);
    t.Quiet();
    EXPECT_TRUE(aWritten.empty());
    EXPECT_TRUE(tStaleHasError(t.a, L"The entry bank of ann was changed by another user after you began to edit it"))
        << tStaleErrors(t.a);
    EXPECT_EQ(tStaleStoredName(t, nBank), L"bank elsewhere") << "the newer version stays";
    EXPECT_EQ(tStaleStoredName(t, pApple->GetID()), L"apple") << "nothing of the refused save is written";
    EXPECT_STREQ(pBank->GetLemmaSign(), L"bank elsewhere") << "the entry shows the stored version";
    EXPECT_FALSE(pBank->HasChanged());
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sHome), &aFiles, L"entry_*.xml");
    ASSERT_EQ(aFiles.size(), 1u);
    std::ifstream in(aFiles[0].ToStdString());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("bank of ann"), std::string::npos) << "Ann's version is kept";
    EXPECT_NE(tStaleErrors(t.a).find(wxFileName(aFiles[0]).GetFullName().ToStdString()), std::string::npos)
        << "the message names the file";

    // The other changes go through with the next save.
    t.a.ClearSaveErrors();
    ASSERT_EQ(t.a.Save(aWritten), 0) << tStaleErrors(t.a);
    t.Quiet();
    EXPECT_EQ(tStaleStoredName(t, pApple->GetID()), L"apple of ann");
    EXPECT_EQ(tStaleStoredName(t, nBank), L"bank elsewhere");
}

// One save writes one stamp: the info row and every entry row it writes
// carry the same. An entry row whose stamp still lies a little above its
// save's info stamp (written so by older saves, whose clock was read twice)
// is not taken for another user's change once another program has saved:
// the edit on it is saved, not refused.
TEST_P(StaleCopy, AnEntryStampAboveItsOwnSavesInfoStampIsNotAChange)
{
    struct tsCase
    {
        const char* sWhat;
        long nAboveMs;
    } aCases[] = {{"1 ms above", 1}, {"a second boundary between the readings", 1000}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tsTwoInstances t;
        if (!Make(t))
        {
            if (!m_sSkip.empty())
                GTEST_SKIP() << m_sSkip;
            return;
        }
        tcNoUserInteraction noUser;
        tcEntry* pBank = t.Find(t.docA.doc, L"bank");
        tcEntry* pAppleB = t.Find(t.docB.doc, L"apple");
        ASSERT_TRUE(pBank && pAppleB);
        const unsigned nBank = pBank->GetID();
        ASSERT_TRUE(tStaleCheckOut(t.a, pBank));
        pBank->SetLemmaSign(L"bank one");
        pBank->SetChanged(true, false);
        std::vector<tcEntry*> aWritten;
        ASSERT_EQ(t.a.Save(aWritten), 0) << tStaleErrors(t.a);
        t.Quiet();

        std::wstring sInfo, sEntry;
        ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT document_modified FROM " + t.sPrefix + L"info") &&
                    t.b.m_pDb->GetNext() && t.b.m_pDb->GetDataText(1, sInfo));
        t.b.m_pDb->CommitTrans();
        ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT modified FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                                       {tsDbValue(static_cast<int>(nBank)).m}) &&
                    t.b.m_pDb->GetNext() && t.b.m_pDb->GetDataText(1, sEntry));
        t.b.m_pDb->CommitTrans();
        EXPECT_EQ(sEntry, sInfo) << "the save's entry row carries its info stamp";

        ASSERT_TRUE(t.a.m_dtDocumentModified.IsValid());
        ASSERT_TRUE(t.Sql(L"UPDATE $entries SET modified = ? WHERE node_id = ?",
                          {t.a.m_dtDocumentModified + wxTimeSpan::Milliseconds(c.nAboveMs), static_cast<int>(nBank)}));
        // Ann edits the bank again while Bob saves another entry.
        ASSERT_TRUE(tStaleCheckOut(t.a, pBank));
        t.Quiet();
        pBank->SetLemmaSign(L"bank two");
        pBank->SetChanged(true, false);
        ASSERT_TRUE(tStaleCheckOut(t.b, pAppleB));
        t.Quiet();
        pAppleB->SetLemmaSign(L"apple of bob");
        pAppleB->SetChanged(true, false);
        ASSERT_EQ(t.b.Save(aWritten), 0) << tStaleErrors(t.b);
        t.Quiet();

        aWritten.clear();
        EXPECT_EQ(t.a.Save(aWritten), 0) << tStaleErrors(t.a);
        t.Quiet();
        EXPECT_FALSE(tStaleHasError(t.a, L"changed by another user")) << tStaleErrors(t.a);
        EXPECT_EQ(tStaleStoredName(t, nBank), L"bank two");
        EXPECT_EQ(tStaleStoredName(t, pAppleB->GetID()), L"apple of bob");
    }
}

// Bob took over the check-out of the bank that Ann changed: her save is
// refused (not answered as done), names Bob, keeps her version in a file
// and writes nothing; her next save stores her other changes.
TEST_P(StaleCopy, ASaveOfAnEntryWhoseCheckOutWasTakenOverIsRefusedNamingTheTaker)
{
    struct tsCase
    {
        const char* sWhat;
        bool bStillHeld;
        const wchar_t* sSaid;
    } aCases[] = {{"bob holds it", true, L"was taken over by bob while"},
                  {"bob saved it and gave it back", false, L"was taken over by bob, who has saved it since"}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tsTwoInstances t;
        if (!Make(t))
        {
            if (!m_sSkip.empty())
                GTEST_SKIP() << m_sSkip;
            return;
        }
        const std::string sHome = MakeTempDir("taken-over");
        tcEnvGuard data("XDG_DATA_HOME", sHome.c_str());
        tcNoUserInteraction noUser;
        tcEntry* pBank = t.Find(t.docA.doc, L"bank");
        tcEntry* pApple = t.Find(t.docA.doc, L"apple");
        ASSERT_TRUE(pBank && pApple);
        const unsigned nBank = pBank->GetID();
        ASSERT_TRUE(tStaleCheckOut(t.a, pBank));
        ASSERT_TRUE(tStaleCheckOut(t.a, pApple));
        t.Quiet();
        pBank->SetLemmaSign(L"bank of ann");
        pBank->SetChanged(true, false);
        pApple->SetLemmaSign(L"apple of ann");
        pApple->SetChanged(true, false);
        const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
        if (c.bStillHeld)
            ASSERT_TRUE(t.Sql(L"UPDATE $checkouts SET user_id = ?, session_id = ? WHERE node_id = ?",
                              {nBob, t.b.m_nSessionID, static_cast<int>(nBank)}));
        else
            ASSERT_TRUE(t.Sql(L"DELETE FROM $checkouts WHERE node_id = ?", {static_cast<int>(nBank)}) &&
                        t.Sql(L"UPDATE $entries SET name = ?, entry_saved_by = ? WHERE node_id = ?",
                              {L"bank of bob", nBob, static_cast<int>(nBank)}));

        std::vector<tcEntry*> aWritten;
        EXPECT_EQ(t.a.Save(aWritten), -1) << "a refused save is no success";
        // While its message waits for the user, the refused save holds no
        // read that would stop another program's write.
        if (GetParam() == BACKEND_SQLITE)
        {
            t.b.m_pDb->CommitTrans();
            const bool bWritten = t.b.m_pDb->ExecSql(L"UPDATE " + t.sPrefix + L"entries SET name = name WHERE "
                                                                              L"node_id = ?",
                                                     {tsDbValue(static_cast<int>(pApple->GetID())).m}) &&
                                  t.b.m_pDb->CommitTrans();
            EXPECT_TRUE(bWritten) << Narrow(t.b.m_pDb->GetLastError());
            if (!bWritten)
                t.b.m_pDb->RollbackTrans();
        }
        t.Quiet();
        EXPECT_TRUE(tStaleHasError(t.a, c.sSaid)) << tStaleErrors(t.a);
        EXPECT_EQ(tStaleStoredName(t, pApple->GetID()), L"apple") << "nothing of the refused save is written";
        EXPECT_NE(tStaleStoredName(t, nBank), L"bank of ann");
        wxArrayString aFiles;
        wxDir::GetAllFiles(wxString::FromUTF8(sHome), &aFiles, L"entry_*.xml");
        ASSERT_EQ(aFiles.size(), 1u);
        EXPECT_NE(ReadFile(aFiles[0].ToStdString()).find("bank of ann"), std::string::npos) << "Ann's version is kept";

        t.a.ClearSaveErrors();
        aWritten.clear();
        ASSERT_EQ(t.a.Save(aWritten), 0) << tStaleErrors(t.a);
        t.Quiet();
        EXPECT_EQ(tStaleStoredName(t, pApple->GetID()), L"apple of ann");
        EXPECT_NE(tStaleStoredName(t, nBank), L"bank of ann");
    }
}

// What a save refuses to write, each with its message, nothing written: a
// changed entry, whether its content was read or only its record (of which
// the save could store no more than the homonym number), a new entry and a
// deletion.
TEST_P(StaleCopy, ASaveWritesNoEntryThisProgramHasNotCheckedOutOrMayNotChange)
{
    enum teWhat
    {
        CHANGE,
        CHANGE_RECORD_ONLY,
        MAKE,
        DELETE
    };
    struct tsCase
    {
        const char* sWhat;
        bool bCheckOut;
        const wchar_t* sRevoked;
        const wchar_t* sError;
        teWhat eWhat;
    } aCases[] = {
        {"changed without a check-out", false, L"", L"was changed without being checked out", CHANGE},
        {"checked out by a user who may not change entries", true, L"301",
         L"You may not change entries; the entry apple", CHANGE},
        {"neither checked out nor the user's to change", false, L"301", L"You may not change entries", CHANGE},
        {"only its record read, changed without a check-out", false, L"",
         L"was changed without being checked out", CHANGE_RECORD_ONLY},
        {"only its record read, by a user who may not change entries", false, L"301",
         L"was changed without being checked out", CHANGE_RECORD_ONLY},
        {"made by a user who may not make entries", false, L"300", L"You may not create entries", MAKE},
        {"deleted by a user who may not delete entries", true, L"302", L"You may not delete entries", DELETE},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tsTwoInstances t;
        if (!Make(t))
        {
            if (!m_sSkip.empty())
                GTEST_SKIP() << m_sSkip;
            return;
        }
        tcNoUserInteraction noUser;
        tcEntry* pApple = t.Find(t.docA.doc, L"apple");
        ASSERT_NE(pApple, nullptr);
        const unsigned nApple = pApple->GetID();
        if (c.bCheckOut)
        {
            ASSERT_TRUE(tStaleCheckOut(t.a, pApple));
        }
        t.Quiet();
        tcUser* pAnn = t.docA.doc.GetCurrentUser();
        ASSERT_NE(pAnn, nullptr);
        tSetPrivilegesFromString(pAnn, c.sRevoked);
        tcEntry* pNew = nullptr;
        switch (c.eWhat)
        {
        case CHANGE_RECORD_ONLY:
            // As an entry of which only the list was read.
            t.a.MarkNodeAsNotLoaded(pApple);
            t.a.ClearN(pApple);
            [[fallthrough]];
        case CHANGE:
            pApple->SetLemmaSign(L"apple changed");
            pApple->SetChanged(true, false);
            break;
        case MAKE:
            pNew = static_cast<tcEntry*>(t.docA.doc.AllocateElementByID(4, true, false));
            ASSERT_NE(pNew, nullptr);
            pNew->SetLemmaSign(L"new by ann");
            static_cast<tcLanguage*>(t.docA.doc.GetSection(0))->InsertEntry(pNew);
            pNew->SetNew(true, false);
            pNew->SetChanged(true, false);
            break;
        case DELETE:
            t.docA.doc.DeleteTreeFromDoc(pApple);
            break;
        }
        std::vector<tcEntry*> aWritten;
        EXPECT_EQ(t.a.Save(aWritten), -1);
        t.Quiet();
        EXPECT_TRUE(tStaleHasError(t.a, c.sError)) << tStaleErrors(t.a);
        EXPECT_TRUE(aWritten.empty());
        EXPECT_EQ(tStaleStoredName(t, nApple), L"apple");
        if (c.eWhat == CHANGE || c.eWhat == CHANGE_RECORD_ONLY)
        {
            EXPECT_TRUE(pApple->HasChanged()) << "the change stays for a save that may write it";
        }
        if (pNew)
        {
            EXPECT_EQ(tStaleStoredName(t, pNew->GetID()), L"?") << "no row stored";
        }
        if (c.eWhat == DELETE)
        {
            t.Quiet();
            ASSERT_TRUE(t.b.m_pDb->ExecSql(L"SELECT deleted FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                                           {tsDbValue(static_cast<int>(nApple)).m}));
            std::wstring sDeleted;
            EXPECT_TRUE(t.b.m_pDb->GetNext() && t.b.m_pDb->GetDataText(1, sDeleted));
            t.b.m_pDb->CommitTrans();
            EXPECT_EQ(sDeleted, L"0") << "not deleted";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StaleCopy, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         tStaleBackendLabel);
