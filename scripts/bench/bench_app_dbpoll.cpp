// Change polling of a database document on a private PostgreSQL server on
// loopback: the shared 100,000-entry termbase saved into the database, then
// an unchanged document check set against one bare SELECT of the info row
// (target < 5 ms, at most 3 times the SELECT), the check over 10,000 rows
// changed elsewhere (target < 1 s), the poll that finds 100 changed entries
// against a bare SELECT of the info row and those rows (at most 2 times), 10,000 cached check-out statuses
// (target < 10 ms, no statement sent), and the idle walk over 500,000
// entries of which 99 % are loaded (target < 1 ms per call).
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkUser.h"

#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/init.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
double tMedian(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
}

// One bare statement through unixODBC, every row fetched, then closed.
double tBareSelect(tcDbConnection* pDb, const std::wstring& sStatement)
{
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string s = tDbToUTF8(sStatement);
    const auto t0 = std::chrono::steady_clock::now();
    if (SQL_SUCCEEDED(SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS)))
        while (SQL_SUCCEEDED(SQLFetch(h)))
        {
        }
    SQLCloseCursor(h);
    pDb->CommitTrans();
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return d;
}

// The same, every column of every row read as text, as a client of the
// rows reads them.
double tBareSelectRead(tcDbConnection* pDb, const std::wstring& sStatement)
{
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string s = tDbToUTF8(sStatement);
    const auto t0 = std::chrono::steady_clock::now();
    if (SQL_SUCCEEDED(SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS)))
    {
        SQLSMALLINT nColumns = 0;
        SQLNumResultCols(h, &nColumns);
        char sBuffer[512];
        SQLLEN nLength = 0;
        while (SQL_SUCCEEDED(SQLFetch(h)))
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(nColumns); ++c)
                SQLGetData(h, c, SQL_C_CHAR, sBuffer, sizeof sBuffer, &nLength);
    }
    SQLCloseCursor(h);
    pDb->CommitTrans();
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return d;
}

// One bare SELECT of the info row.
double tBareInfoSelect(tcDbConnection* pDb, const std::wstring& sTable) { return tBareSelect(pDb, L"SELECT * FROM " + sTable); }

// The idle walk's source: no database behind it, and a load that only
// marks what it was given.
class tcWalkSource : public tcODBC
{
public:
    bool LoadEntries(const std::vector<tcNode*>& aEntries, bool, tcNode*, bool& bCancelled, bool& bInvalidated,
                     bool) override
    {
        bCancelled = bInvalidated = false;
        for (tcNode* p : aEntries)
            m_mapLoadedEntries[p->GetID()] = static_cast<tcEntry*>(p);
        m_nCollected += aEntries.size();
        return true;
    }
    size_t m_nCollected = 0;
};
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    qtest::tcPostgreSQLServer server;
    if (!server.Start())
    {
        qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string sConn = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                              std::to_string(server.Port()) + ";Database=" + server.Database() +
                              ";UID=quarn;PWD=quarn-test";
    const std::wstring sConnW(sConn.begin(), sConn.end());

    tcDocument doc;
    qbench::tsTermbaseOptions options;
    options.nSenses = 1;
    qbench::BuildTermbase(doc, options);
    doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"", nullptr);
    doc.GetUserManager()->Logon(L"bench", L"bench-pass");

    tcODBC s;
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (s.SaveAs((sConnW + L"|bp_").c_str(), nullptr) != 1)
    {
        qbench::Out("export failed\n");
        return 1;
    }
    qbench::Out("export of the 100,000-entry termbase: %.0f ms\n", qbench::tMs(t0));
    s.AttachDoc(&doc);
    // The first check takes over whatever the export stamped after the
    // info row.
    bool bDeleted = false;
    t0 = std::chrono::steady_clock::now();
    s.CheckDocUpToDate(nullptr, bDeleted);
    s.m_pDb->CommitTrans();
    qbench::Out("first check after the export: %.0f ms\n", qbench::tMs(t0));

    // 1. An unchanged check against the bare SELECT, interleaved.
    std::vector<double> aCheck, aBare;
    for (int i = 0; i < 200; ++i)
    {
        t0 = std::chrono::steady_clock::now();
        s.CheckDocUpToDate(nullptr, bDeleted);
        s.m_pDb->CommitTrans();
        aCheck.push_back(qbench::tMs(t0));
        aBare.push_back(tBareInfoSelect(s.m_pDb, L"bp_info"));
    }
    const double dCheck = tMedian(aCheck), dBare = tMedian(aBare);
    const qbench::tsStableMedian check = qbench::tSettledOf(aCheck, 0.05), bare = qbench::tSettledOf(aBare, 0.05);

    // 2. 10,000 rows changed elsewhere.
    const wxDateTime dtLater = s.m_dtDocumentModified + wxTimeSpan::Minutes(5);
    const std::wstring sLater = s.m_pEntriesTable->FormatDateTimeLiteral(dtLater);
    s.m_pDb->ExecSql(L"UPDATE bp_entries SET modified = " + sLater + L" WHERE node_id IN (SELECT node_id FROM "
                     L"bp_entries ORDER BY node_id LIMIT 10000)");
    s.m_pDb->ExecSql(L"UPDATE bp_info SET document_modified = " + sLater);
    s.m_pDb->CommitTrans();
    t0 = std::chrono::steady_clock::now();
    const bool bChanged = s.CheckDocUpToDate(nullptr, bDeleted);
    s.m_pDb->CommitTrans();
    const double dCIDM = qbench::tMs(t0);

    // 5. The idle poll that finds 100 entries changed elsewhere, again and
    // again, against a bare SELECT of the same 100 rows.
    std::vector<double> aPoll100, aBare100;
    wxDateTime dtStamp = dtLater;
    bool bPolled = true;
    for (int i = 0; i < 21; ++i)
    {
        const std::wstring sFrom = s.m_pEntriesTable->FormatDateTimeLiteral(s.m_dtDocumentModified);
        dtStamp = dtStamp + wxTimeSpan::Minutes(1);
        const std::wstring sNew = s.m_pEntriesTable->FormatDateTimeLiteral(dtStamp);
        s.m_pDb->ExecSql(L"UPDATE bp_entries SET modified = " + sNew + L" WHERE node_id IN (SELECT node_id FROM "
                         L"bp_entries ORDER BY node_id OFFSET " + std::to_wstring(20000 + 100 * i) + L" LIMIT 100)");
        s.m_pDb->ExecSql(L"UPDATE bp_info SET document_modified = " + sNew);
        s.m_pDb->CommitTrans();
        t0 = std::chrono::steady_clock::now();
        bPolled = s.CheckDocUpToDate(nullptr, bDeleted) && bPolled;
        s.m_pDb->CommitTrans();
        const double dPoll = qbench::tMs(t0);
        const double dRows = tBareSelectRead(s.m_pDb, L"SELECT node_id, section_id, name, number, deleted, modified FROM "
                                                  L"bp_entries WHERE modified > " + sFrom);
        // The first round warms the statement caches of both.
        if (i > 0)
        {
            aPoll100.push_back(dPoll);
            aBare100.push_back(dRows + tBareSelectRead(s.m_pDb, L"SELECT * FROM bp_info"));
        }
    }
    const double dPoll100 = tMedian(aPoll100), dBare100 = tMedian(aBare100);
    const qbench::tsStableMedian poll100 = qbench::tSettledOf(aPoll100, 0.05),
                                 bare100 = qbench::tSettledOf(aBare100, 0.05);
    for (const qbench::tsStableMedian* p : {&check, &bare, &poll100, &bare100})
        qbench::tCountSettled(p->bStable);

    // 3. 10,000 cached check-out statuses.
    s.m_bCheckoutStatusCache = true;
    s.m_bCheckoutStatusesStale = true;
    std::vector<tcNode*> aEntries;
    for (tcNode* c : doc.GetSection(0)->GetChildren())
        if (aEntries.size() < 10000)
            aEntries.push_back(c);
    tcCheckout first;
    s.GetCheckoutStatus(aEntries[0], first, false);
    s.m_pDb->CommitTrans();
    int nStatements = 0;
    s.m_pDb->SetStatementHook([&](const std::wstring&, const std::vector<tsDbParam>&) {
        ++nStatements;
        return DB_HOOK_RUN;
    });
    // The best of three walks or more, until their median holds still.
    const double dStatuses = qbench::tBestMs(3, [&] {
        for (tcNode* p : aEntries)
        {
            tcCheckout c;
            s.GetCheckoutStatus(p, c, false);
        }
    });
    s.m_pDb->SetStatementHook(nullptr);
    s.DetachDoc();

    // 4. The idle walk over 500,000 entries, 99 % loaded.
    tcDocument walkDoc;
    qbench::tsTermbaseOptions walkOptions;
    walkOptions.nEntries = 1;
    walkOptions.nSenses = 0;
    qbench::BuildTermbase(walkDoc, walkOptions);
    auto* pSection = static_cast<tcLanguage*>(walkDoc.GetSection(0));
    tcWalkSource w;
    w.SetDoc(&walkDoc);
    w.m_pDb = tcDbConnection::CreateUnconnected(DBMS_POSTGRES, tsDbVersion(), tsDbVersion()).release();
    std::vector<tcEntry*> aNew;
    for (unsigned i = 0; i < 500000; ++i)
    {
        auto* e = static_cast<tcEntry*>(walkDoc.AllocateElementByID(4, false, false));
        e->SetID(1000000 + i);
        pSection->AddChildLast(e);
        if (i % 100 != 0)
            w.m_mapLoadedEntries[e->GetID()] = e;
    }
    w.m_bCheckoutStatusesStale = false;
    w.m_pDocCheckTimer = new wxStopWatch();
    w.m_pCheckoutStatusTimer = new wxStopWatch();
    w.m_nDocCheckInterval = w.m_nCheckoutStatusInterval = 1LL << 40;
    const int nCalls = 24;
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nCalls; ++i)
        w.ProcessUserIdleFor(nullptr);
    const double dWalk = qbench::tMs(t0) / nCalls;
    w.DetachDoc();

    qbench::Out("(the machine is shared with other builds; figures vary between runs)\n");
    qbench::Out("unchanged CheckDocUpToDate: median %.3f ms (target < 5): %s; bare SELECT of the info row %.3f ms, "
                "ratio %.2f (target <= 3): %s\n",
                dCheck, qbench::Verdict(dCheck < 5), dBare, dBare > 0 ? dCheck / dBare : 0.0,
                qbench::Verdict(dBare > 0 && dCheck / dBare <= 3));
    qbench::Out("CheckDocUpToDate over 10,000 changed rows: %.0f ms (target < 1000): %s, %s\n", dCIDM,
                qbench::Verdict(dCIDM < 1000), bChanged ? "succeeded" : "FAILED");
    qbench::Out("idle poll of 100 entries changed elsewhere: median %.3f ms; bare SELECT of the info row and the "
                "same 100 rows, every value read, %.3f ms, ratio %.2f (target <= 2): %s, %s\n",
                dPoll100, dBare100, dBare100 > 0 ? dPoll100 / dBare100 : 0.0,
                qbench::Verdict(dBare100 > 0 && dPoll100 / dBare100 <= 2), bPolled ? "succeeded" : "FAILED");
    qbench::Out("  the unchanged checks' %s; the polls' %s\n", check.Said().c_str(), poll100.Said().c_str());
    qbench::Out("10,000 cached GetCheckoutStatus: %.3f ms (target < 10), %d statements sent (target 0): %s\n",
                dStatuses, nStatements, qbench::Verdict(dStatuses < 10 && nStatements == 0));
    qbench::Out("idle walk, 500,000 entries 99%% loaded: %.3f ms per call over %d calls (target < 1): %s, %zu "
                "collected\n",
                dWalk, nCalls, qbench::Verdict(dWalk < 1), w.m_nCollected);

    doc.DeleteDoc();
    doc.ClearDeleted();
    walkDoc.DeleteDoc();
    walkDoc.ClearDeleted();
    return 0;
}
