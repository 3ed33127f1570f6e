// Entries of a database document loaded from the tree table: the shared
// 100,000-entry termbase written as tree rows into a private PostgreSQL
// server on loopback, then emptied in memory and loaded again.
// - LoadEntry of single entries against a bare indexed SELECT of the same
//   entry's rows, in rounds of 100 entries, three or more until the median
//   of the rounds' ratio holds still; the medians of all the entries are the
//   figures (target: <= 20 ms each and <= 3 times the SELECT);
// - LoadAll on 2 and on 8 loader connections, the best of three runs or more
//   (targets: >= 3,000 and >= 10,000 entries/s);
// - ProcessLoad of every row held in memory against the time spent fetching
//   them (target: under 1 s).
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "settings/vkConfig.h"

#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"
#include "vkBenchStop.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The loader objects get this prefix through fPoint, while the hand-written SELECT and INSERT
// paste it into their SQL, so they all reach the same tables only while they share this one
// constant.
const wchar_t* const g_sPrefix = L"bench_";
const wchar_t* const SEP = L"&___kelvonilex__list__separator___;";

// One tree table row waiting to be inserted. The fields stand in the order of the columns node_id,
// entry_id, type_id, data and sortorder, and the brace initialisers in tRowsOfNode rely on that
// order.
struct tsRow
{
    // The node the row belongs to. For a child row this is the parent, and the child's own ID goes
    // into sData.
    int nNode;
    std::wstring sEntry;
    // An attribute ID, a child's element ID, 13 for a text, the type of a reference, or -1 for a
    // sense of the reference before it.
    int nType;
    std::wstring sData;
    // Negative for children, 0 for attributes and from 1 up for references, so an ascending sort
    // yields a node's rows in that order.
    int nSort;
};

// Appends the rows of p and, by recursion, of the elements below it. It never clears the vector,
// so the caller does that between entries. sEntry is passed down unchanged, which lets one
// condition on entry_id fetch the whole tree of an entry. bEntry is true for the top node alone.
void tRowsOfNode(tcNode* p, const std::wstring& sEntry, bool bEntry, std::vector<tsRow>& a)
{
    if (p->GetElement())
        for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
        {
            tcAttribute* d = p->GetAttributeDescriptor(static_cast<int>(i));
            // Attributes 1 and 6 are left out on the entry node only; on nodes below it they are
            // written like the others.
            if (!d || (bEntry && (d->GetID() == 1 || d->GetID() == 6)))
                continue;
            const std::wstring s = p->GetAttributeRawAsString(d, SEP);
            // An empty value makes no row, so an unset attribute and an empty one look the same in
            // the table.
            if (!s.empty())
                a.push_back({static_cast<int>(p->GetID()), sEntry, static_cast<int>(d->GetID()), s, 0});
        }
    if (auto* r = dynamic_cast<tcReferences*>(p))
    {
        // One counter runs through the references and their senses, which keeps the senses right
        // behind their reference. A reference with two senses followed by a plain one gets 1, then
        // 2 and 3, then 4.
        int k = 0;
        for (unsigned i = 0; i < r->GetNumRefEntries(); ++i)
        {
            const unsigned nTarget = r->GetRefEntryID(static_cast<int>(i));
            a.push_back({static_cast<int>(p->GetID()), sEntry, static_cast<int>(r->GetRefType(static_cast<int>(i))),
                         std::to_wstring(nTarget), ++k});
            for (int s = 0; s < r->GetNumRefSenses(nTarget); ++s)
                a.push_back({static_cast<int>(p->GetID()), sEntry, -1, std::to_wstring(r->GetRefSenseID(nTarget, s)), ++k});
        }
    }
    // Children are numbered i - n: three children get -3, -2 and -1, which keeps their order and
    // stays below the 0 of the attributes. A child that is neither a text nor an element still
    // counts in n and merely leaves a gap.
    const int n = static_cast<int>(p->GetNumChildren());
    for (int i = 0; i < n; ++i)
    {
        tcNode* c = p->GetChild(i);
        // A text is stored whole in its parent's row; its own node ID is not written.
        if (auto* t = dynamic_cast<tcText*>(c))
            a.push_back({static_cast<int>(p->GetID()), sEntry, 13, t->GetText(), i - n});
        else if (c->GetElement())
        {
            // The link row goes under the parent with the child's ID as data. The recursion then
            // writes the child's own rows under that ID.
            a.push_back({static_cast<int>(p->GetID()), sEntry, static_cast<int>(c->GetElement()->GetID()),
                         std::to_wstring(c->GetID()), i - n});
            tRowsOfNode(c, sEntry, false, a);
        }
    }
}

// A bare indexed SELECT of one entry's rows into bound buffers.
double tBareEntrySelect(tcDbConnection* pDb, unsigned nID, long& nRows)
{
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    const auto t0 = std::chrono::steady_clock::now();
    // The ID is quoted because entry_id is written as text.
    std::string s = tDbToUTF8(std::wstring(L"SELECT node_id,entry_id,type_id,data,sortorder FROM ") + g_sPrefix +
                              L"tree WHERE entry_id = '" + std::to_wstring(nID) + L"' ORDER BY entry_id,node_id,sortorder");
    SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS);
    SQLINTEGER an[3];
    SQLLEN aInd[5];
    char acEntry[64], acData[4096];
    SQLBindCol(h, 1, SQL_C_SLONG, &an[0], 0, &aInd[0]);
    SQLBindCol(h, 2, SQL_C_CHAR, acEntry, sizeof acEntry, &aInd[1]);
    SQLBindCol(h, 3, SQL_C_SLONG, &an[1], 0, &aInd[2]);
    SQLBindCol(h, 4, SQL_C_CHAR, acData, sizeof acData, &aInd[3]);
    SQLBindCol(h, 5, SQL_C_SLONG, &an[2], 0, &aInd[4]);
    while (SQL_SUCCEEDED(SQLFetch(h)))
    {
        // A NULL column reports a negative length, which becomes 0 here. The conversion to a wide
        // string is part of the measured time.
        const std::wstring w = tDbFromUTF8(acData, aInd[3] > 0 ? static_cast<size_t>(aInd[3]) : 0);
        nRows += w.empty() ? 1 : 1;
    }
    const double d = qbench::tMs(t0);
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    pDb->CommitTrans();
    return d;
}


// Forgets which entries are loaded and clears their content, section by section. The entries must
// stay in their sections, because later steps look them up there by ID. The cast requires every
// child of a section to be an entry.
void tEmptyAll(tcODBC& s, tcDocument& doc)
{
    s.m_mapLoadedEntries.clear();
    for (int i = 0; i < doc.GetNumSections(); ++i)
        for (tcNode* p : doc.GetSection(i)->GetChildren())
            s.ClearEntryContent(static_cast<tcEntry*>(p));
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    // A writable array, because mkdtemp replaces the X characters in place.
    char sDir[] = "/tmp/quarn_benchentryload_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sDir);
    // This has to come before the first fPoint call, which writes the user name through g_pConfig.
    tCreateSettingsFile(wxString::FromUTF8(sDir) + L"/wqTerm.conf");
    // Passwords set by fPoint stay in this process and do not reach the desktop's own credential
    // store.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    qtest::tcPostgreSQLServer server;
    if (!server.Start())
    {
        qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        return 1;
    }
    // With UseDeclareFetch the driver reads through a cursor, 10,000 rows at a time, instead of
    // holding a whole result in client memory.
    const std::string sConn = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                              std::to_string(server.Port()) + ";Database=" + server.Database() +
                              ";UseDeclareFetch=1;Fetch=10000";
    // Widens byte by byte, which is right only while the connection string is plain ASCII.
    const std::wstring sSource(sConn.begin(), sConn.end());
    // Must run before Connect: it sets the source, prefix and thread count, and stores the logon
    // under the path that the object itself reports.
    auto fPoint = [&](tcODBC& s, int nThreads) {
        s.m_sDataSourceName = sSource;
        s.m_sTablePrefix = g_sPrefix;
        s.m_nNumThreads = nThreads;
        g_pConfig->Write(s.LogonConfigPath() + L"/ODBCUsername", L"quarn");
        tCredentialStoreSet(s.LogonConfigPath(), L"ODBCPassword", L"quarn-test");
    };

    tcDocument doc;
    qbench::BuildTermbase(doc);
    std::vector<unsigned> aIDs;
    long nTreeRows = 0;
    {
        tcODBC writer;
        fPoint(writer, 0);
        if (!writer.Connect(true) || !writer.SetupTables())
            return 1;
        writer.OpenTables(true);
        if (!writer.CreateTables())
        {
            qbench::Out("PostgreSQL: the tables could not be made\n");
            return 1;
        }
        // From here b gathers the outcome. After the first failure the && chains skip the
        // remaining inserts, and the check after the commit reports it.
        bool b = writer.m_pDocumentTable->InsertRow("????????", 1, L"Bench", L"", L"", L"", L"", 3.1, L"") &&
                 writer.m_pDb->CommitTrans();
        // The info row: the bulk load brings the document up to date first.
        const std::wstring sStamp = L"'2025-01-01 09:30:00'";
        // All five stamps hold the same moment as dtStamp in the bulk runs; change the two
        // together.
        b = b && writer.m_pDb->ExecSql(std::wstring(L"INSERT INTO ") + g_sPrefix +
                                       L"info (document_modified,styles_modified,users_modified,blocks_modified,"
                                       L"dtd_modified,database_lock_user_id) VALUES (" +
                                       sStamp + L"," + sStamp + L"," + sStamp + L"," + sStamp + L"," + sStamp + L",0)") &&
            writer.m_pDb->CommitTrans();
        tcDbTable* t = writer.m_pTreeTable;
        t->SetBulkCounts(2000, 10000);
        b = b && t->StartBulkInsert();
        std::vector<tsRow> a;
        for (int i = 0; i < doc.GetNumSections(); ++i)
            for (tcNode* p : doc.GetSection(i)->GetChildren())
            {
                // The IDs are collected in passing, and the single-entry rounds draw from them.
                aIDs.push_back(p->GetID());
                a.clear();
                tRowsOfNode(p, std::to_wstring(p->GetID()), true, a);
                for (const tsRow& r : a)
                    b = b && t->InsertRow("?????", r.nNode, r.sEntry.c_str(), r.nType, r.sData.c_str(), r.nSort);
                nTreeRows += static_cast<long>(a.size());
            }
        b = b && t->EndBulkInsert() && writer.m_pDb->CommitTrans();
        // Refreshes the planner's statistics after the mass insert, so the later SELECTs are
        // planned for the table's real size.
        writer.m_pDb->ExecSql(L"ANALYZE");
        writer.m_pDb->CommitTrans();
        if (!b)
        {
            qbench::Out("PostgreSQL: the tree rows could not be written\n");
            return 1;
        }
    }
    qbench::Out("Tree table: %ld rows of %zu entries\n", nTreeRows, aIDs.size());

    // Single entries.
    {
        tcODBC s;
        s.SetDoc(&doc);
        fPoint(s, 0);
        if (!s.Connect(true) || !s.SetupTables() || !s.OpenTables(false))
        {
            qbench::Out("PostgreSQL: the database could not be opened\n");
            return 1;
        }
        tEmptyAll(s, doc);
        // The fixed seed makes each run of the program draw the same sequence of entries.
        std::mt19937 rng(7);
        std::vector<double> aLoad, aBare;
        long nBareRows = 0;
        const qbench::tsStableMedian rounds = qbench::tStableMedian(
            [&] {
                std::vector<double> aRoundLoad, aRoundBare;
                for (int i = 0; i < 100; ++i)
                {
                    const unsigned nID = aIDs[rng() % aIDs.size()];
                    tcNode* p = nullptr;
                    for (int k = 0; k < doc.GetNumSections() && !p; ++k)
                        p = static_cast<tcLanguage*>(doc.GetSection(k))->FindEntryByID(nID);
                    // Picks can repeat, so the record of loaded entries is cleared before each
                    // load.
                    s.m_mapLoadedEntries.clear();
                    bool bInvalidated = false;
                    aRoundLoad.push_back(qbench::tTimeMs([&] { s.LoadEntry(p, bInvalidated, false); }));
                    // The SELECT comes second on the same entry, so it can profit from pages the
                    // server has just read; that can only make the ratio stricter.
                    aRoundBare.push_back(tBareEntrySelect(s.m_pDb, nID, nBareRows));
                }
                aLoad.insert(aLoad.end(), aRoundLoad.begin(), aRoundLoad.end());
                aBare.insert(aBare.end(), aRoundBare.begin(), aRoundBare.end());
                const double dRoundBare = qbench::tMedianOf(aRoundBare);
                // The rounds are judged by this ratio of medians, while the printed medians come
                // from the pooled times of all rounds.
                return dRoundBare > 0 ? qbench::tMedianOf(aRoundLoad) / dRoundBare : 0.0;
            },
            3, 9);
        std::sort(aLoad.begin(), aLoad.end());
        std::sort(aBare.begin(), aBare.end());
        // Needs the sorted vectors. With 300 times this takes index 150, the upper of the two
        // middle values.
        const double dLoad = aLoad[aLoad.size() / 2], dBare = aBare[aBare.size() / 2];
        const double dMax = aLoad.back();
        qbench::Out("LoadEntry of %zu single entries: median %.2f ms (slowest %.2f ms), bare indexed SELECT median "
                    "%.2f ms, ratio %.2f, rounds' %.2f (%s) (targets <= 20 ms, <= 3): %s\n",
                    aLoad.size(), dLoad, dMax, dBare, dLoad / dBare, rounds.dMedian, rounds.Said().c_str(),
                    qbench::Verdict(dLoad <= 20 && dLoad / dBare <= 3));
    }

    // Bulk.
    for (int nThreads : {2, 8})
    {
        tcODBC s;
        s.SetDoc(&doc);
        fPoint(s, nThreads);
        if (!s.Connect(true) || !s.SetupTables() || !s.OpenTables(false))
        {
            qbench::Out("PostgreSQL: the database could not be opened\n");
            return 1;
        }
        bool b = true;
        // The callback returns its own time, so emptying the document and setting the stamps are
        // not counted.
        const double d = qbench::tBestOfMeasuredBounded(3, [&] {
            tEmptyAll(s, doc);
            // As after an open: the stamps of the info row are known, so the
            // up-to-date check finds nothing new.
            const wxDateTime dtStamp(1, wxDateTime::Jan, 2025, 9, 30, 0);
            s.m_dtDocumentModified = s.m_dtUsersModified = s.m_dtStylesModified = s.m_dtBlocksModified =
                s.m_dtDTDModified = dtStamp;
            bool bCancelled = false, bInvalidated = false;
            // LoadAll stands before && b, so it still runs after a failed run, and one failure
            // keeps b false.
            return qbench::tTimeMs([&] { b = s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated) && b; });
        });
        // The rate is entries times 1000 over milliseconds: 100,000 entries in 20,000 ms are 5,000
        // per second, enough for the target on 2 connections but not on 8.
        qbench::Out("LoadAll on %d loader connections (%zu opened): %zu entries in %.0f ms, %.0f entries/s (target >= "
                    "%d): %s%s\n",
                    nThreads, s.m_apWorkerTreeTables.size(), s.m_mapLoadedEntries.size(), d,
                    s.m_mapLoadedEntries.size() * 1000.0 / d, nThreads == 2 ? 3000 : 10000,
                    qbench::Verdict(s.m_mapLoadedEntries.size() * 1000.0 / d >= (nThreads == 2 ? 3000 : 10000)),
                    b ? "" : " FAILED");
    }

    // ProcessLoad of every row in memory.
    {
        tcODBC s;
        s.SetDoc(&doc);
        fPoint(s, 0);
        if (!s.Connect(true) || !s.SetupTables() || !s.OpenTables(false))
        {
            qbench::Out("PostgreSQL: the database could not be opened\n");
            return 1;
        }
        tEmptyAll(s, doc);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<tsTreeRow> aRows;
        // Reserving for the count of rows written keeps regrowth of the vector out of the fetch
        // time.
        aRows.reserve(static_cast<size_t>(nTreeRows));
        tcDbTable* t = s.m_pTreeTable;
        t->SetBulkCounts(2000, 10000);
        // The sort keeps the rows of an entry together and, within it, those of each node.
        if (!t->StartRead(L"entry_id,node_id,sortorder", L""))
            return 1;
        while (t->SelectNext())
        {
            tsTreeRow r;
            r.nNodeID = t->GetInt(0);
            r.nEntryID = tWideDigitsToInt(static_cast<const char16_t*>(t->GetField(1)));
            r.nTypeID = t->GetInt(2);
            // The row owns this copy, so the text outlives the move to the next record.
            r.sData.reset(t->GetColumnStringCopy(3));
            r.nSortOrder = t->GetInt(4);
            aRows.push_back(std::move(r));
        }
        t->ClearBulkQueryBuffers(true);
        const double dFetch = qbench::tMs(t0);
        const size_t nRows = aRows.size();
        // ProcessLoad is called directly here, so the lookup from ID to entry is filled by hand,
        // outside both timings.
        s.m_mapEntryByID.clear();
        for (int i = 0; i < doc.GetNumSections(); ++i)
            for (tcNode* c : doc.GetSection(i)->GetChildren())
                s.m_mapEntryByID[c->GetID()] = c;
        bool bInvalidated = false;
        const auto t1 = std::chrono::steady_clock::now();
        s.ProcessLoad(bInvalidated, false, nullptr, aRows);
        const double dProc = qbench::tMs(t1);
        qbench::Out("ProcessLoad of %zu in-memory rows: %.0f ms, fetching them %.0f ms, ratio %.2f (target < 1000 ms): "
                    "%s; %u hardware threads\n",
                    nRows, dProc, dFetch, dProc / dFetch, qbench::Verdict(dProc < 1000),
                    std::thread::hardware_concurrency());

    }
    doc.DeleteDoc();
    server.Stop();
    std::error_code ec;
    // The error_code overload does not throw; a folder that cannot be removed is left behind
    // without a message.
    std::filesystem::remove_all(sDir, ec);
    return 0;
}
