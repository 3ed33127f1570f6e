// Two instances of the program in one process: one saved termbase in a
// database, opened by two sources with documents of their own ("ann" in A,
// "bob" in B), and the SQL another instance would send.
#pragma once

#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "model/vkLanguage.h"

#include "../../support/vkSaveFixture.h"
#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace qpoll
{
using namespace qtest;

// A source whose stopwatches and idle time a test sets.
class tcClockedODBC : public tcODBC
{
public:
    long long ElapsedMicro(wxStopWatch* pWatch) override
    {
        return m_nElapsedMicro >= 0 ? m_nElapsedMicro : tcODBC::ElapsedMicro(pWatch);
    }
    long long MillisSinceUserActivity() override
    {
        return m_nIdleMillis >= 0 ? m_nIdleMillis : tcODBC::MillisSinceUserActivity();
    }
    // LoadEntry fails, or reports the entry deleted, when asked to.
    bool LoadEntry(tcNode* pEntry, bool& bInvalidated, bool bCheckUpToDate) override
    {
        ++m_nLoadEntryCalls;
        if (m_bFailLoad)
            return false;
        if (m_bLoadFindsDeleted)
        {
            bInvalidated = true;
            return false;
        }
        return tcODBC::LoadEntry(pEntry, bInvalidated, bCheckUpToDate);
    }
    bool LoadEntries(const std::vector<tcNode*>& aEntries, bool bFlag, tcNode* pNode, bool& bCancelled,
                     bool& bInvalidated, bool bShowProgress) override
    {
        m_aLastBatch = aEntries;
        return tcODBC::LoadEntries(aEntries, bFlag, pNode, bCancelled, bInvalidated, bShowProgress);
    }
    // Each connection opened from now on is shown to the test first; the
    // count of those asked for may be read on any thread.
    std::unique_ptr<tcDbConnection> OpenConnection(const tsDbConnectInfo& info, std::wstring* pError) override
    {
        ++m_nOpensAsked;
        std::unique_ptr<tcDbConnection> p = tcODBC::OpenConnection(info, pError);
        if (p && m_fOpened)
            m_fOpened(*p);
        return p;
    }
    std::function<void(tcDbConnection&)> m_fOpened;
    std::atomic<int> m_nOpensAsked{0};
    long long m_nElapsedMicro = -1;
    long long m_nIdleMillis = -1;
    bool m_bFailLoad = false;
    bool m_bLoadFindsDeleted = false;
    int m_nLoadEntryCalls = 0;
    std::vector<tcNode*> m_aLastBatch;
};

// A source text under a fresh prefix on the backend.
inline bool NewTwoInstanceTarget(teBackend e, std::wstring& sSource, tsDbConnectInfo& info, std::string* pWhy)
{
    static int s_n = 0;
    if (!BackendConnectInfo(e, info, pWhy))
        return false;
    sSource = info.sConnectionString + L"|ti" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
    tcODBC probe;
    std::wstring sName, sPrefix, sError;
    tODBCSplitDatasource(sSource, sName, sPrefix, sError);
    probe.m_sDataSourceName = sName;
    probe.m_sTablePrefix = sPrefix;
    RememberDbLogon(probe, info);
    return true;
}

struct tsTwoInstances
{
    bool Make(teBackend e, std::string* pWhy)
    {
        if (!NewTwoInstanceTarget(e, sSource, info, pWhy))
            return false;
        {
            tcODBC s;
            s.SetDoc(&tb.doc);
            if (s.SaveAs(sSource.c_str(), nullptr) != 1)
            {
                *pWhy = "SaveAs failed";
                return false;
            }
        }
        sPrefix = sSource.substr(sSource.find(L'|') + 1);
        if (!qsave::OpenAll(a, docA.doc, sSource, L"ann", DbFixturePassword(), pWhy))
            return false;
        Quiet();
        if (!qsave::OpenAll(b, docB.doc, sSource, L"bob", L"pw2", pWhy))
            return false;
        Quiet();
        return true;
    }
    ~tsTwoInstances()
    {
        // Each source marks its user logged out as it goes; on the embedded
        // file the other's open read would hold that write up.
        Quiet();
        a.DetachDoc();
        b.DetachDoc();
        a.ODBC_Destroy();
        Quiet();
    }
    // Ends the reads both connections keep open, which on the embedded
    // file would keep the other from writing.
    void Quiet()
    {
        for (tcODBC* p : {&a, &b})
            if (p->m_pDb && tDbTableOpenTransactions(p->m_pDb).empty())
                p->m_pDb->CommitTrans();
    }
    // One statement of "the other instance", sent on B's connection.
    bool Sql(const std::wstring& sStatement, const std::vector<qtest::tsDbValue>& aValues = {})
    {
        Quiet();
        std::wstring s = sStatement;
        for (size_t i; (i = s.find(L"$")) != std::wstring::npos;)
            s.replace(i, 1, sPrefix);
        std::vector<tsDbParam> a2;
        for (const auto& v : aValues)
            a2.push_back(v.m);
        const bool bOK = b.m_pDb->ExecSql(s, a2);
        if (!bOK)
        {
            ADD_FAILURE() << "SQL failed: " << Narrow(s) << ": " << Narrow(b.m_pDb->GetLastError());
            b.m_pDb->RollbackTrans();
            return false;
        }
        return b.m_pDb->CommitTrans();
    }
    // A stamp later than every stamp the instances hold.
    wxDateTime Later(int nMinutes = 5) const
    {
        wxDateTime dt = a.m_dtDocumentModified.IsValid() ? a.m_dtDocumentModified : wxDateTime::Now();
        for (const wxDateTime& d : {a.m_dtUsersModified, a.m_dtStylesModified, a.m_dtBlocksModified})
            if (d.IsValid() && d.IsLaterThan(dt))
                dt = d;
        return dt + wxTimeSpan::Minutes(nMinutes);
    }
    // Another instance changed the entry's row, with the next document
    // version where the database keeps versions, as every save writes it.
    bool TouchEntry(unsigned nID, const wchar_t* sName, int nNumber, int nDeleted, const wxDateTime& dt)
    {
        if (!a.HasStoredVersions())
            return Sql(L"UPDATE $entries SET name = ?, number = ?, deleted = ?, modified = ? WHERE node_id = ?",
                       {sName, nNumber, nDeleted, dt, static_cast<int>(nID)}) &&
                   Sql(L"UPDATE $info SET document_modified = ?", {dt});
        return Sql(L"UPDATE $info SET document_modified = ?, document_version = COALESCE(document_version, 0) + 1",
                   {dt}) &&
               Sql(L"UPDATE $entries SET name = ?, number = ?, deleted = ?, modified = ?, entry_saved_by = 0, entry_version = (SELECT "
                   L"document_version FROM $info) WHERE node_id = ?",
                   {sName, nNumber, nDeleted, dt, static_cast<int>(nID)});
    }
    // Another instance's save ends as every save does: the rows it wrote at
    // dt carry the next document version.
    bool StampVersion(const wxDateTime& dt)
    {
        return Sql(L"UPDATE $info SET document_version = COALESCE(document_version, 0) + 1") &&
               Sql(L"UPDATE $entries SET entry_version = (SELECT document_version FROM $info) WHERE modified = ?",
                   {dt});
    }
    std::map<int, int> Checkouts()
    {
        Quiet();
        std::map<int, int> m;
        EXPECT_TRUE(b.m_pCheckoutsTable->StartRead(L"", L""));
        while (b.m_pCheckoutsTable->SelectNext())
            m[b.m_pCheckoutsTable->GetInt(0)] = b.m_pCheckoutsTable->GetInt(1);
        b.m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        Quiet();
        return m;
    }
    int LockUser()
    {
        Quiet();
        int n = -1;
        if (b.m_pInfoTable->StartRead(L"", L"") && b.m_pInfoTable->SelectNext())
            n = b.m_pInfoTable->GetInt(5);
        b.m_pInfoTable->ClearBulkQueryBuffers(true);
        Quiet();
        return n;
    }
    static tcEntry* Find(tcDocument& doc, const wchar_t* sLemma)
    {
        for (int i = 0; i < doc.GetNumSections(); ++i)
            for (unsigned k = 0; k < doc.GetSection(i)->GetNumChildren(); ++k)
            {
                auto* e = dynamic_cast<tcEntry*>(doc.GetSection(i)->GetChild(static_cast<int>(k)));
                if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == sLemma)
                    return e;
            }
        return nullptr;
    }
    static tcEntry* FindID(tcDocument& doc, unsigned nID)
    {
        for (int i = 0; i < doc.GetNumSections(); ++i)
            if (tcEntry* e = static_cast<tcLanguage*>(doc.GetSection(i))->FindEntryByID(nID))
                return e;
        return nullptr;
    }

    qsave::tcSaveTermbase tb;
    std::wstring sSource;
    std::wstring sPrefix;
    tsDbConnectInfo info;
    tcTestDocument docA;
    tcTestDocument docB;
    tcClockedODBC a;
    tcClockedODBC b;
};

// Messages the prompt layer was asked to show, with a fixed answer.
struct tcPollPromptRecorder
{
    explicit tcPollPromptRecorder(int nAnswer = wxOK) : m_bWasNoUser(tPromptNoUserInteraction())
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this, nAnswer](const std::wstring& sText, const std::wstring&, long, int) {
            aTexts.push_back(sText);
            return nAnswer;
        });
    }
    ~tcPollPromptRecorder()
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(m_bWasNoUser);
    }
    int Count(const std::wstring& sPart) const
    {
        int n = 0;
        for (const auto& s : aTexts)
            n += s.find(sPart) != std::wstring::npos;
        return n;
    }
    std::vector<std::wstring> aTexts;
    bool m_bWasNoUser;
};
}
