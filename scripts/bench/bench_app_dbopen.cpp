// The entry list of the shared 100,000-entry termbase written into a
// private PostgreSQL server on loopback and read back as a document
// skeleton (ODBCLoadDocument: entry shells read, created and sorted), against
// a bare unixODBC SELECT of the same columns fetched in the same run.
// Target: at most 2 times the bare SELECT and under 2 s; the resident memory
// after the open is printed.
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkGUID.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
// The one prefix serves both sides: fPoint gives it to tcODBC, and tBareSelect puts it before
// "entries", so both reads go to bench_entries.
const wchar_t* const g_sPrefix = L"bench_";

// The second field of statm is the resident size in pages; with 4096-byte pages, 5000 pages give
// 5000 * 4 = 20000 KiB. If the file can't be read, both fields stay 0 and so does the result.
long tResidentKiB()
{
    std::ifstream f("/proc/self/statm");
    long nSize = 0, nResident = 0;
    f >> nSize >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One row of the entries table, with its own copy of the name, so that it outlives the document it
// was taken from.
struct tsEntry
{
    int nID;
    int nSection;
    std::wstring sName;
    int nNumber;
};

// The entry list of the generated termbase.
std::vector<tsEntry> tTermbaseEntries(std::vector<int>& aSections)
{
    std::vector<tsEntry> a;
    tcDocument doc;
    qbench::BuildTermbase(doc);
    for (int i = 0; i < doc.GetNumSections(); ++i)
    {
        tcNode* pSection = doc.GetSection(i);
        aSections.push_back(static_cast<int>(pSection->GetID()));
        for (unsigned j = 0; j < pSection->GetNumChildren(); ++j)
        {
            auto* p = static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(j)));
            // A null headword becomes an empty string, since a std::wstring must not be built from
            // a null pointer.
            a.push_back({static_cast<int>(p->GetID()), static_cast<int>(pSection->GetID()),
                         p->GetLemmaSign() ? p->GetLemmaSign() : L"", p->GetHomNum()});
        }
    }
    doc.DeleteDoc();
    return a;
}

// Two upper-case digits per byte, high half first: the bytes 0x0A 0x3F give "0A3F". A null p gives
// an empty string whatever n is.
std::wstring tHex(const void* p, unsigned n)
{
    static const wchar_t* s_sDigits = L"0123456789ABCDEF";
    std::wstring s;
    for (unsigned i = 0; p && i < n; ++i)
    {
        const unsigned char c = static_cast<const unsigned char*>(p)[i];
        s += s_sDigits[c >> 4];
        s += s_sDigits[c & 15];
    }
    return s;
}

// Creates the tables and fills them, the small ones in a first commit and the entries in a second.
// From the first failure on, b stays false, so the later inserts and commits are skipped and the
// caller gets false.
bool tWriteDatabase(tcODBC& s, const std::vector<tsEntry>& aEntries, const std::vector<int>& aSections)
{
    if (!s.Connect(true) || !s.SetupTables())
        return false;
    s.OpenTables(true);
    if (!s.CreateTables())
        return false;
    // In each InsertRow call the string has one question mark for each value after it; a changed
    // column list needs both changed together.
    bool b = s.m_pDocumentTable->InsertRow("????????", 1, L"Bench", L"", L"", L"", L"", 3.1, L"");
    for (int n : {1, 2, 4})
        b = b && s.m_pElementsTable->InsertRow("?????", n, n, n == 1 ? L"Dictionary" : n == 2 ? L"Language" : L"Entry", 0, n);
    // Each pair is the element's number, then the attribute's, and the insert passes them the
    // other way round. The first numbers must be among the elements 1, 2 and 4 inserted above.
    // nOrder runs from 0 to 9 over the ten rows.
    const int aAttrs[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 1}, {2, 2}, {2, 4}, {4, 1}, {4, 6}};
    int nOrder = 0;
    for (const auto& a : aAttrs)
        b = b && s.m_pAttributesTable->InsertRow("?????????", a[1], a[0], L"A", a[1] == 2 || a[1] == 6 ? 1 : 0, 0, L"", 0,
                                                 0, nOrder++);
    // Links element 1 to 2 and 2 to 4, by the numbers given to Dictionary, Language and Entry
    // above.
    b = b && s.m_pRelationsTable->InsertRow("?????", 1, 2, 1, 0, 0) && s.m_pRelationsTable->InsertRow("?????", 2, 4, 1, 0, 1);
    tcSortMethod m;
    m.Init(tSortGUIDFromHex(g_sDefaultSortGUID));
    m.InitUsingCfgData(nullptr, 0);
    // In pieces of 500 bytes, numbered down to 0, as the program stores them.
    const auto* pCfg = static_cast<const unsigned char*>(m.GetCfgData());
    const unsigned nSize = m.GetCfgSize();
    // Rounds up: 1200 bytes make (1200 + 499) / 500 = 3 pieces of 500, 500 and 200 bytes, numbered
    // 2, 1 and 0, and the last one carries the name. Empty data still gets one row, with length 0
    // and no digits.
    const unsigned nPieces = nSize ? (nSize + 499) / 500 : 1;
    for (unsigned i = 0; i < nPieces; ++i)
    {
        // The inner min keeps the unsigned subtraction from wrapping below zero; the outer one
        // cuts the last piece to what is left.
        const unsigned nFrom = i * 500, nPart = std::min(500u, nSize - std::min(nSize, nFrom));
        b = b && s.m_pSortOrdersTable->InsertRow("??????", 0, tGUIDToString(m.GetID()).c_str(), static_cast<int>(nPieces - 1 - i),
                                                 i + 1 == nPieces ? L"Default" : L"", static_cast<int>(nPart),
                                                 tHex(pCfg ? pCfg + nFrom : nullptr, nPart).c_str());
    }
    for (size_t i = 0; i < aSections.size(); ++i)
        b = b && s.m_pSectionsTable->InsertRow("?????", aSections[i], i ? L"Second" : L"First", 0, L"", 0);
    b = b && s.m_pDb->CommitTrans();
    s.m_pEntriesTable->SetBulkCounts(1000, 10000);
    b = b && s.m_pEntriesTable->StartBulkInsert();
    // Taken once before the loop, so all the entries carry the same time.
    const tsDbTimestamp ts = tDateTimeToSQLTimestamp(wxDateTime::Now());
    for (const tsEntry& e : aEntries)
        b = b && s.m_pEntriesTable->InsertRow("??????", e.nID, e.nSection, e.sName.c_str(), e.nNumber, 0, ts);
    b = b && s.m_pEntriesTable->EndBulkInsert() && s.m_pDb->CommitTrans();
    return b;
}

// The bare loop: one SELECT of the five columns the entry list's query
// fetches, row by row into bound buffers, texts widened as the program
// needs them.
double tBareSelect(tcDbConnection* pDb, long& nRows)
{
    // Decides both how column 3 is bound and how its bytes are decoded below; the two must agree.
    const bool bWide = pDb->UsesWideText();
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    // The clock covers building the statement, running it, fetching and widening the names.
    // Allocating the handle comes before it, closing and committing after it.
    const auto t0 = std::chrono::steady_clock::now();
    std::string sSelect = tDbToUTF8(std::wstring(L"SELECT node_id,section_id,name,number,deleted FROM ") + g_sPrefix +
                                    L"entries WHERE deleted='0'");
    SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(sSelect.data()), SQL_NTS);
    // Four numbers for five columns, because the name goes to acName; the fifth column therefore
    // lands in an[3]. SQLFetch writes into these bound buffers on every row, so they must stay in
    // scope until the loop ends.
    SQLINTEGER an[4];
    SQLLEN aInd[5];
    char acName[512];
    SQLBindCol(h, 1, SQL_C_SLONG, &an[0], 0, &aInd[0]);
    SQLBindCol(h, 2, SQL_C_SLONG, &an[1], 0, &aInd[1]);
    SQLBindCol(h, 3, bWide ? SQL_C_WCHAR : SQL_C_CHAR, acName, sizeof acName, &aInd[2]);
    SQLBindCol(h, 4, SQL_C_SLONG, &an[2], 0, &aInd[3]);
    SQLBindCol(h, 5, SQL_C_SLONG, &an[3], 0, &aInd[4]);
    nRows = 0;
    long long nSum = 0;
    while (SQL_SUCCEEDED(SQLFetch(h)))
    {
        // The indicator counts bytes, not characters, so a wide name of 10 bytes is 5 UTF-16
        // units.
        const std::wstring s = bWide ? tDbFromUTF16(reinterpret_cast<const char16_t*>(acName), static_cast<size_t>(aInd[2]) / 2)
                                     : tDbFromUTF8(acName, static_cast<size_t>(aInd[2]));
        // The sum is tested after the loop, which gives the widened text a use and keeps the
        // conversion from being dead work.
        nSum += an[0] + static_cast<long long>(s.size());
        ++nRows;
    }
    const double d = qbench::tMs(t0);
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    pDb->CommitTrans();
    if (nSum == 0)
        qbench::Out("(no rows)\n");
    return d;
}
}

int main(int argc, char** argv)
{
    // Must live until main returns, as its destructor shuts wxWidgets down.
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    // A writable array, because mkdtemp replaces the six X characters in place.
    char sDir[] = "/tmp/quarn_benchdbopen_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sDir);
    // The settings file and the credential store are set up before the first fPoint call, which
    // writes to both.
    tCreateSettingsFile(wxString::FromUTF8(sDir) + L"/wqTerm.conf");
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    qtest::tcPostgreSQLServer server;
    if (!server.Start())
    {
        qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string sConn = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                              std::to_string(server.Port()) + ";Database=" + server.Database();
    // Widening char by char is right for ASCII text only.
    const std::wstring sSource(sConn.begin(), sConn.end());
    // Sets up the writer and each measured reader alike. The connection string holds no user or
    // password, so they are filed under LogonConfigPath(), which is asked for only after the
    // source name is set.
    auto fPoint = [&](tcODBC& s) {
        s.m_sDataSourceName = sSource;
        s.m_sTablePrefix = g_sPrefix;
        s.m_nNumThreads = 0;
        g_pConfig->Write(s.LogonConfigPath() + L"/ODBCUsername", L"quarn");
        tCredentialStoreSet(s.LogonConfigPath(), L"ODBCPassword", L"quarn-test");
    };
    std::vector<int> aSections;
    const std::vector<tsEntry> aEntries = tTermbaseEntries(aSections);
    {
        tcODBC writer;
        fPoint(writer);
        if (!tWriteDatabase(writer, aEntries, aSections))
        {
            qbench::Out("PostgreSQL: the database could not be written\n");
            return 1;
        }
        // Refreshes PostgreSQL's planner statistics after the bulk load, so that the plans of the
        // timed reads don't depend on when autovacuum gets to the new table.
        writer.m_pDb->ExecSql(L"ANALYZE");
        writer.m_pDb->CommitTrans();
    }
    // aEntries is still alive here and at the later reading, so its memory drops out of the
    // difference.
    const long nBaseKiB = tResidentKiB();
    // Larger than any real time, so the first run's figures replace them through std::min.
    double dBare = 1e300, dOpen = 1e300;
    long nBareRows = 0, nEntries = 0, nOpenKiB = 0;
    // Runs of each, alternating, until the median of their ratio holds
    // still; the best of each is the figure.
    bool bFailed = false;
    // Each call does one bare run and one open and returns open time over bare time.
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&]() -> double {
            // The callback can only return a number, so after a failure the remaining calls return
            // 0 at once and bFailed is checked after the loop.
            if (bFailed)
                return 0;
            double dRunBare = 0, dRunOpen = 0;
            {
                tsDbConnectInfo info;
                info.sConnectionString = sSource;
                info.sUser = L"quarn";
                info.sPassword = L"quarn-test";
                auto pDb = tDbGetConnection(info);
                if (!pDb)
                {
                    bFailed = true;
                    return 0;
                }
                dRunBare = tBareSelect(pDb.get(), nBareRows);
                dBare = std::min(dBare, dRunBare);
            }
            // A new document for each run, so that entries of an earlier run are neither counted
            // nor sorted again.
            tcDocument doc;
            doc.CreateDoc(L"Termbase");
            {
                // This block ends before doc.DeleteDoc(), so s, which was given a pointer to doc,
                // is destroyed first.
                tcODBC s;
                s.SetDoc(&doc);
                fPoint(s);
                // Connecting and loading the sort orders and the DTD happen before the clock
                // starts; only ODBCLoadDocument is timed.
                if (!s.Connect(true) || !s.SetupTables() || !s.OpenTables(false) || !s.LoadSortOrders() || !s.LoadDTD())
                {
                    qbench::Out("PostgreSQL: the database could not be opened\n");
                    bFailed = true;
                    return 0;
                }
                const auto t0 = std::chrono::steady_clock::now();
                const bool bOK = s.ODBCLoadDocument();
                dRunOpen = qbench::tMs(t0);
                dOpen = std::min(dOpen, dRunOpen);
                if (!bOK)
                {
                    qbench::Out("PostgreSQL: ODBCLoadDocument failed\n");
                    bFailed = true;
                    return 0;
                }
                // Captured by reference, so it is reset on each run and ends up as the last run's
                // count.
                nEntries = 0;
                for (int i = 0; i < doc.GetNumSections(); ++i)
                    nEntries += static_cast<long>(doc.GetSection(i)->GetNumChildren());
                // Read while the document and its connection still exist, so the loaded entry
                // shells are included.
                nOpenKiB = tResidentKiB();
            }
            doc.DeleteDoc();
            return dRunBare > 0 ? dRunOpen / dRunBare : 0;
        },
        5, 15);
    if (bFailed)
        return 1;
    // The ratio judged here divides the best open by the best bare time, which may come from
    // different runs. With runs of 300/200 and 330/190 ms it is 300/190 = 1.58, while the single
    // runs give 1.50 and 1.74; the line below prints the median of those.
    qbench::Out("PostgreSQL entry list of %ld entries: ODBCLoadDocument %.0f ms, bare SELECT of the same five columns "
                "%.0f ms (%ld rows), ratio %.2f (target <= 2, under 2000 ms): %s; %u hardware threads\n",
                nEntries, dOpen, dBare, nBareRows, dOpen / dBare, qbench::Verdict(dOpen / dBare <= 2 && dOpen < 2000),
                std::thread::hardware_concurrency());
    qbench::Out("  ratio of the runs: %.2f (%s)\n", ratio.dMedian, ratio.Said().c_str());

    qbench::Out("Resident memory after the open: %ld KiB (%ld KiB above the state before it)\n", nOpenKiB,
                nOpenKiB - nBaseKiB);
    server.Stop();
    // With an error_code, a folder that can't be removed raises no exception and the run still
    // returns 0.
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
    return 0;
}
