// 100,000 rows of the entries table inserted in bulk and read back through
// the SQL table layer, against a bare unixODBC prepared insert and fetch
// loop on the same table in the same run: on the embedded SQLite file and
// on a private PostgreSQL server. Target: at most 1.3 times the bare loop
// each way; PostgreSQL inserts at least 20,000 rows/s. Beside the
// PostgreSQL insert its best: multi-row INSERTs of 1,000 rows each,
// prepared once and bound once, in one transaction (ratio reported, median
// of the interleaved rounds).
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "dbcache/tcDbTable.h"

#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"
#include "vkBenchStop.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace
{
// Sizes the generator, each insert loop and the rows/s figure together. Both read counts printed
// at the end come out at this number when every row was stored and fetched.
const int g_nRows = 100000;

// Only the names are stored. The other columns follow from the row index i in the insert loops:
// node_id is i + 1, section_id 2, number i, deleted 0, and modified comes from tStamp(i).
struct tsRows
{
    std::vector<std::wstring> aNames;
};

tsRows tMakeRows()
{
    tsRows r;
    // The fixed seed gives the SQLite and the PostgreSQL run the same names, so their figures rest
    // on the same data.
    std::mt19937 rng(12345);
    for (int i = 0; i < g_nRows; ++i)
        r.aNames.push_back(qbench::Word(rng, 3, 14));
    return r;
}

// The one definition of the table's shape: tRun creates all the tables from it, and tLayer writes
// and reads through it. The column order is a contract, as InsertRow takes its values in this
// order and tLayer reads node_id as column 0 and name as column 2.
std::unique_ptr<tcDbTable> tEntriesTable(tcDbConnection* pDb, const std::wstring& sName)
{
    auto p = std::make_unique<tcDbTable>(sName, 6, pDb);
    p->AddColumn(L"node_id", 2, 1);
    p->AddColumn(L"section_id", 2, 3);
    p->AddColumn(L"name", 1, 3);
    p->AddColumn(L"number", 2, 0);
    p->AddColumn(L"deleted", 2, 3);
    p->AddColumn(L"modified", 4, 3);
    // The bulk loader's read count; writes in batches of 1000.
    p->SetBulkCounts(1000, 10000);
    return p;
}

// Derives a valid timestamp from the row index alone, so all insert loops store the same value for
// a row. The day stays within 1 to 28 and therefore exists in each month. Row 3725 gives month 6,
// day 2, hour 5, minute 5, second 2 and 725 ms: 2025-06-02 05:05:02.725.
tsDbTimestamp tStamp(int i)
{
    tsDbTimestamp ts;
    ts.year = 2025;
    ts.month = 1 + i % 12;
    ts.day = 1 + i % 28;
    ts.hour = i % 24;
    ts.minute = i % 60;
    ts.second = (i / 60) % 60;
    // ODBC counts the fraction in nanoseconds. Whole milliseconds fit the three decimal digits the
    // timestamp parameters are bound with, and the largest value, 999,000,000, fits 32 bits.
    ts.fraction = static_cast<uint32_t>(i % 1000) * 1000000u;
    return ts;
}

// The bare loop: one prepared INSERT executed per row with bound values,
// then one SELECT fetched row by row into bound buffers, texts widened as
// the program needs them, and the statement closed.
void tBareLoop(tcDbConnection* pDb, const std::wstring& sTable, const tsRows& rows, double& dInsertMs, double& dReadMs,
               long& nRead)
{
    // A statement of its own on the same connection handle.
    const bool bWide = pDb->UsesWideText();
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string sInsert = tDbToUTF8(L"INSERT INTO " + sTable +
                                    L" (node_id,section_id,name,number,deleted,modified) VALUES (?,?,?,?,?,?)");
    // The clock covers the prepare and the binds as well, a one-time cost spread over all rows.
    auto t0 = std::chrono::steady_clock::now();
    SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(sInsert.data()), SQL_NTS);
    SQLINTEGER nId = 0, nSection = 2, nNumber = 0, nDeleted = 0;
    char acName[256];
    SQLLEN nNameLen = 0, nInd = 0, nTsInd = sizeof(SQL_TIMESTAMP_STRUCT);
    SQL_TIMESTAMP_STRUCT ts{};
    // Parameters are bound by address: the driver reads these variables at each SQLExecute, so the
    // loop only overwrites them. They must stay in place until the last execute.
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nId, 0, &nInd);
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nSection, 0, &nInd);
    // acName is a plain byte buffer that holds UTF-16 or UTF-8, depending on what the connection
    // uses. An encoded name has to fit its 256 bytes, which is 128 UTF-16 units.
    SQLBindParameter(h, 3, SQL_PARAM_INPUT, bWide ? SQL_C_WCHAR : SQL_C_CHAR, bWide ? SQL_WVARCHAR : SQL_VARCHAR, 64, 0,
                     acName, sizeof acName, &nNameLen);
    SQLBindParameter(h, 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nNumber, 0, &nInd);
    SQLBindParameter(h, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nDeleted, 0, &nInd);
    SQLBindParameter(h, 6, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &ts, sizeof ts, &nTsInd);
    // The indicator is read at execute time, so setting it after the binds is early enough. The
    // four integer parameters can share it because none of them is ever null.
    nInd = sizeof(SQLINTEGER);
    for (int i = 0; i < g_nRows; ++i)
    {
        nId = i + 1;
        nNumber = i;
        const tsDbTimestamp s = tStamp(i);
        // The byte copy relies on tsDbTimestamp having the same field order and sizes as
        // SQL_TIMESTAMP_STRUCT.
        memcpy(&ts, &s, sizeof ts);
        if (bWide)
        {
            const std::u16string u = tDbToUTF16(rows.aNames[static_cast<size_t>(i)]);
            memcpy(acName, u.data(), u.size() * 2);
            // The length is in bytes, not characters: a name of 5 UTF-16 units is 10. No
            // terminator is copied, so the driver depends on this value to find the end of the
            // name.
            nNameLen = static_cast<SQLLEN>(u.size() * 2);
        }
        else
        {
            const std::string u = tDbToUTF8(rows.aNames[static_cast<size_t>(i)]);
            memcpy(acName, u.data(), u.size());
            nNameLen = static_cast<SQLLEN>(u.size());
        }
        SQLExecute(h);
    }
    // The statement belongs to this connection, so its commit covers the rows, and it is inside
    // the timed window as in the other insert loops.
    pDb->CommitTrans();
    dInsertMs = qbench::tMs(t0);
    // The handle is used again for a SELECT without parameters, so the insert's bindings are
    // dropped first.
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    SQLFreeStmt(h, SQL_CLOSE);

    // Reads are short: the best of three or more, until their median holds.
    long long nSum = 0;
    dReadMs = qbench::tBestMs(3, [&] {
        std::string sSelect = tDbToUTF8(L"SELECT node_id,section_id,name,number,deleted,modified FROM " + sTable);
        SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(sSelect.data()), SQL_NTS);
        SQLINTEGER an[4];
        SQLLEN aInd[6];
        SQLBindCol(h, 1, SQL_C_SLONG, &an[0], 0, &aInd[0]);
        SQLBindCol(h, 2, SQL_C_SLONG, &an[1], 0, &aInd[1]);
        SQLBindCol(h, 3, bWide ? SQL_C_WCHAR : SQL_C_CHAR, acName, sizeof acName, &aInd[2]);
        SQLBindCol(h, 4, SQL_C_SLONG, &an[2], 0, &aInd[3]);
        SQLBindCol(h, 5, SQL_C_SLONG, &an[3], 0, &aInd[4]);
        SQLBindCol(h, 6, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &aInd[5]);
        // Reset in each round, so the caller gets the count of the last read and not a total over
        // all of them.
        nRead = 0;
        // The loop ends on SQL_NO_DATA and also on an error; a read cut short shows up as a
        // smaller row count in the report.
        while (SQL_SUCCEEDED(SQLFetch(h)))
        {
            // The indicator holds the length in bytes, hence the division by 2 for UTF-16 units.
            // It is a length and not SQL_NULL_DATA because the insert above gives each row a name.
            const std::wstring s = bWide ? tDbFromUTF16(reinterpret_cast<const char16_t*>(acName), static_cast<size_t>(aInd[2]) / 2)
                                         : tDbFromUTF8(acName, static_cast<size_t>(aInd[2]));
            // Using the values keeps the decoding from being optimized away. As node_id starts at
            // 1, a single row already makes the sum positive, so zero afterwards means that
            // nothing was read.
            nSum += an[0] + static_cast<long long>(s.size());
            ++nRead;
        }
        // Closed and unbound inside the window, as the layer's read ends: the
        // driver frees the result it holds here.
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
    });
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    pDb->CommitTrans();
    if (nSum == 0)
        qbench::Out("(no rows)\n");
}

// The best insert: multi-row INSERTs of up to 1,000 rows, each statement
// prepared once with its parameters bound once to a slot of row buffers, the
// rows copied into the slots, one transaction.
double tBestInsert(tcDbConnection* pDb, const std::wstring& sTable, const tsRows& rows)
{
    const bool bWide = pDb->UsesWideText();
    // A full statement has 1,000 * 6 = 6,000 parameters. PostgreSQL takes at most 65,535 in one
    // statement, so with six columns the chunk could not go beyond 10,922 rows.
    const size_t nChunk = 1000, nRows = static_cast<size_t>(g_nRows);
    const size_t nNameBytes = 256;
    // These buffers are sized once and must not be resized later: both statements keep the
    // addresses of their elements. section_id and deleted are filled here and never change.
    std::vector<SQLINTEGER> aId(nChunk), aSection(nChunk, 2), aNumber(nChunk), aDeleted(nChunk, 0);
    std::vector<SQL_TIMESTAMP_STRUCT> aTs(nChunk);
    // One block with a fixed slot of 256 bytes per name; the name of row 3 starts at byte 768.
    std::vector<char> aNames(nChunk * nNameBytes);
    std::vector<SQLLEN> aNameLen(nChunk), aTsInd(nChunk, sizeof(SQL_TIMESTAMP_STRUCT));
    SQLLEN nIntInd = sizeof(SQLINTEGER);
    // Builds an INSERT with one group of markers per row and binds each marker to its slot. The
    // caller owns the returned handle and has to free it.
    auto Prepare = [&](size_t nInRows) {
        SQLHSTMT h = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
        std::wstring sSql = L"INSERT INTO " + sTable + L" (node_id,section_id,name,number,deleted,modified) VALUES ";
        for (size_t r = 0; r < nInRows; ++r)
            sSql += r ? L",(?,?,?,?,?,?)" : L"(?,?,?,?,?,?)";
        std::string s = tDbToUTF8(sSql);
        SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS);
        for (size_t r = 0; r < nInRows; ++r)
        {
            // Parameter numbers start at 1 and run on across the rows: row 0 has 1 to 6, row 999
            // has 5995 to 6000.
            const SQLUSMALLINT p = static_cast<SQLUSMALLINT>(r * 6 + 1);
            SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aId[r], 0, &nIntInd);
            SQLBindParameter(h, p + 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aSection[r], 0, &nIntInd);
            SQLBindParameter(h, p + 2, SQL_PARAM_INPUT, bWide ? SQL_C_WCHAR : SQL_C_CHAR, bWide ? SQL_WVARCHAR : SQL_VARCHAR,
                             64, 0, &aNames[r * nNameBytes], static_cast<SQLLEN>(nNameBytes), &aNameLen[r]);
            SQLBindParameter(h, p + 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aNumber[r], 0, &nIntInd);
            SQLBindParameter(h, p + 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aDeleted[r], 0, &nIntInd);
            SQLBindParameter(h, p + 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &aTs[r],
                             sizeof(SQL_TIMESTAMP_STRUCT), &aTsInd[r]);
        }
        return h;
    };
    const auto t0 = std::chrono::steady_clock::now();
    SQLHSTMT hFull = Prepare(nChunk);
    // A remainder needs a statement with fewer marker groups. 100,000 rows divide evenly and leave
    // hTail null; 100,500 rows would prepare one for 500.
    SQLHSTMT hTail = nRows % nChunk ? Prepare(nRows % nChunk) : nullptr;
    bool bFailed = false;
    for (size_t nFrom = 0; nFrom < nRows; nFrom += nChunk)
    {
        // A chunk smaller than nChunk can only be the last one, and its size is then nRows %
        // nChunk, just the row count hTail was prepared for.
        const size_t n = std::min(nChunk, nRows - nFrom);
        for (size_t r = 0; r < n; ++r)
        {
            const size_t i = nFrom + r;
            aId[r] = static_cast<SQLINTEGER>(i + 1);
            aNumber[r] = static_cast<SQLINTEGER>(i);
            const tsDbTimestamp ts = tStamp(static_cast<int>(i));
            memcpy(&aTs[r], &ts, sizeof(SQL_TIMESTAMP_STRUCT));
            char* pName = &aNames[r * nNameBytes];
            if (bWide)
            {
                const std::u16string u = tDbToUTF16(rows.aNames[i]);
                memcpy(pName, u.data(), u.size() * 2);
                aNameLen[r] = static_cast<SQLLEN>(u.size() * 2);
            }
            else
            {
                const std::string u = tDbToUTF8(rows.aNames[i]);
                memcpy(pName, u.data(), u.size());
                aNameLen[r] = static_cast<SQLLEN>(u.size());
            }
        }
        // A failure is remembered and the loop goes on, so the message after the loop appears once
        // however many chunks failed.
        bFailed |= !SQL_SUCCEEDED(SQLExecute(n == nChunk ? hFull : hTail));
    }
    pDb->CommitTrans();
    // Taken before the handles are freed, so only the prepares, the executes and the commit count.
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, hFull);
    if (hTail)
        SQLFreeHandle(SQL_HANDLE_STMT, hTail);
    if (bFailed)
        qbench::Out("(a multi-row insert failed)\n");
    return d;
}

// Returns -1 when the query or the fetch fails, which keeps a failed count apart from an empty
// table's 0. It runs outside the timed windows.
long long tCountRows(tcDbConnection* pDb, const std::wstring& sTable)
{
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string s = tDbToUTF8(L"SELECT COUNT(*) FROM " + sTable);
    long long n = -1;
    if (SQL_SUCCEEDED(SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(h)))
    {
        SQLBIGINT v = 0;
        SQLGetData(h, 1, SQL_C_SBIGINT, &v, 0, nullptr);
        n = static_cast<long long>(v);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    pDb->CommitTrans();
    return n;
}

// Sorts a copy, so the caller's order survives. With an even count it takes the upper of the two
// middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0.0 : a[a.size() / 2];
}

// Does the work of tBareLoop through tcDbTable, with the same values in the same order. The table
// must already exist; tRun creates it just before.
void tLayer(tcDbConnection* pDb, const std::wstring& sTable, const tsRows& rows, double& dInsertMs, double& dReadMs,
            long& nRead)
{
    auto p = tEntriesTable(pDb, sTable);
    p->Open(false);
    auto t0 = std::chrono::steady_clock::now();
    p->StartBulkInsert();
    for (int i = 0; i < g_nRows; ++i)
        p->InsertRow("??????", i + 1, 2, rows.aNames[static_cast<size_t>(i)].c_str(), i, 0, tStamp(i));
    // Ends the bulk insert before the commit, so that whatever it still has to send belongs to the
    // same transaction and the same timing.
    p->EndBulkInsert();
    pDb->CommitTrans();
    dInsertMs = qbench::tMs(t0);

    long long nSum = 0;
    dReadMs = qbench::tBestMs(3, [&] {
        nRead = 0;
        p->StartRead(L"", L"");
        while (p->SelectNext())
        {
            // Columns count from 0 here, so 2 is the name that tBareLoop binds as column 3.
            const std::wstring s = p->GetColumnString(2);
            nSum += p->GetInt(0) + static_cast<long long>(s.size());
            ++nRead;
        }
        p->ClearBulkQueryBuffers(true);
    });
    pDb->CommitTrans();
    if (nSum == 0)
        qbench::Out("(no rows)\n");
}

// Runs one database from connection to report. Without a connection it prints the reason and
// returns, so main can go on. bBest adds the multi-row insert to each round.
void tRun(const char* sName, const tsDbConnectInfo& info, bool bBest)
{
    std::wstring sError;
    auto pDb = tDbGetConnection(info, &sError);
    if (!pDb)
    {
        qbench::Out("%s: no connection: %ls\n", sName, sError.c_str());
        return;
    }
    const tsRows rows = tMakeRows();
    // Larger than any real time, so the first round always replaces them in std::min.
    double dBareIns = 1e300, dBareRead = 1e300, dIns = 1e300, dRead = 1e300;
    long nBare = 0, nLayer = 0;
    std::vector<double> adBest, adRatio;
    long long nBestRows = 0;
    // Alternating runs on fresh tables, until the median of the runs' insert
    // ratio holds still (bounded); the best of each is the figure.
    int nRun = 0;
    const qbench::tsStableMedian settled = qbench::tBoundedRounds(
        [&] {
            // A name of its own for each round lets every insert start on an empty table.
            const std::wstring sBare = L"bench_bare_" + std::to_wstring(nRun);
            const std::wstring sLayer = L"bench_layer_" + std::to_wstring(nRun);
            for (const std::wstring& s : {sBare, sLayer})
            {
                pDb->ExecSql(L"DROP TABLE " + s);
                // The DROP fails when the table does not exist, and a failed statement can leave a
                // PostgreSQL transaction refusing everything until it ends. Ending it here gives
                // Create a fresh one.
                pDb->CommitTrans();
                tEntriesTable(pDb.get(), s)->Create();
            }
            double a, b, dRunBare;
            tBareLoop(pDb.get(), sBare, rows, a, b, nBare);
            // Saved because tLayer writes its own times into a and b.
            dRunBare = a;
            dBareIns = std::min(dBareIns, a);
            dBareRead = std::min(dBareRead, b);
            tLayer(pDb.get(), sLayer, rows, a, b, nLayer);
            dIns = std::min(dIns, a);
            dRead = std::min(dRead, b);
            if (bBest)
            {
                const std::wstring sBest = L"bench_best_" + std::to_wstring(nRun);
                pDb->ExecSql(L"DROP TABLE " + sBest);
                pDb->CommitTrans();
                tEntriesTable(pDb.get(), sBest)->Create();
                const double dBest = tBestInsert(pDb.get(), sBest, rows);
                nBestRows = tCountRows(pDb.get(), sBest);
                adBest.push_back(dBest);
                // By now a holds the table layer's insert time of this round, so 600 ms against
                // 300 ms is stored as 2.0.
                adRatio.push_back(dBest > 0 ? a / dBest : 0.0);
            }
            ++nRun;
            // Both times come from the same round, so a slow spell of the machine tends to affect
            // both sides of the ratio.
            return dRunBare > 0 ? a / dRunBare : 0.0;
        },
        bBest ? 3 : 2, bBest ? 5 : 4);
    qbench::Out("%s: %d alternating runs, the insert ratio's %s\n", sName, nRun, settled.Said().c_str());
    // This ratio divides the two best times, which may stem from different rounds, so it can
    // differ from the median reported above. The times are in milliseconds: 2,500 ms for 100,000
    // rows is 40,000 rows/s.
    qbench::Out("%s insert: table layer %.0f ms, bare loop %.0f ms, ratio %.2f (target <= 1.3 the bare loop): %s; %.0f rows/s\n",
                sName, dIns, dBareIns, dIns / dBareIns, qbench::Verdict(dIns / dBareIns <= 1.3),
                g_nRows / (dIns / 1000.0));
    // The ratio is the median of the rounds' own ratios, not the quotient of the two times printed
    // beside it.
    if (bBest)
        qbench::Out("%s insert: table layer %.0f ms, best: multi-row inserts of 1,000 rows %.0f ms, ratio %.2f (median "
                    "of %zu); rows %lld\n",
                    sName, dIns, Median(adBest), Median(adRatio), adRatio.size(), nBestRows);
    qbench::Out("%s read:   table layer %.0f ms, bare loop %.0f ms, ratio %.2f (target <= 1.3 the bare loop): %s; rows %ld/%ld\n",
                sName, dRead, dBareRead, dRead / dBareRead, qbench::Verdict(dRead / dBareRead <= 1.3), nLayer, nBare);

}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char sDir[] = "/tmp/quarn_benchdb_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sDir);
    const std::string sDriver = "/usr/lib/x86_64-linux-gnu/odbc/";
    {
        tsDbConnectInfo info;
        const std::string s = "DRIVER=" + sDriver + "libsqlite3odbc.so;Database=" + std::string(sDir) + "/bench.sqlite";
        // Widening byte by byte is right for ASCII text only, which the driver path and the
        // temporary directory are.
        info.sConnectionString = std::wstring(s.begin(), s.end());
        tRun("SQLite", info, false);
    }
    // --sqlite-only: the embedded file alone, without the server.
    if (!(argc > 1 && std::strcmp(argv[1], "--sqlite-only") == 0))
    {
        // The server lives until the end of this block and so outlasts the whole of tRun.
        qtest::tcPostgreSQLServer server;
        if (!server.Start())
            qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        else
        {
            tsDbConnectInfo info;
            const std::string s = "DRIVER=" + sDriver + "psqlodbcw.so;Server=127.0.0.1;Port=" + std::to_string(server.Port()) +
                                  ";Database=" + server.Database();
            info.sConnectionString = std::wstring(s.begin(), s.end());
            info.sUser = L"quarn";
            info.sPassword = L"quarn-test";
            tRun("PostgreSQL", info, true);
        }
    }
    // With the error code, a failed removal neither throws nor changes the exit status.
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
    return 0;
}
