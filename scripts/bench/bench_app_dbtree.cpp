// 1,000,000 rows (or as many as the first argument says) of the tree table,
// taken from the shared 100,000-entry termbase (element, attribute and text
// rows of each entry in turn), written into a private PostgreSQL server on
// loopback through tcDbTable::InsertRow (prepared, array-bound) and read
// back with StartRead, against a bare prepared unixODBC insert loop of the
// same rows and a bare SQLFetch loop in the same run (and, as the floor of
// the insert, the same INSERT bound as arrays of 1000 rows). Targets: at
// most 1.5 times the bare loop each way; at least 20,000 rows/s written.
// The bare loop's round trip a row takes most of the time (three to four
// minutes at the full size): the benchmark runner passes 150,000 rows.
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "dbcache/tcDbTable.h"

#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
// An upper limit, not the final count: main may replace it before tMakeRows runs, and a small
// termbase may yield fewer rows. Everything after the collection therefore goes by rows.size().
size_t g_nRows = 1000000;

// Parallel arrays: index i in all five makes up one row. Add appends to each of them, which keeps
// the lengths equal and lets size() look at just one.
struct tsTreeRows
{
    std::vector<int32_t> aNode, aType, aSort;
    std::vector<std::wstring> aEntry, aData;
    size_t size() const { return aNode.size(); }
    void Add(int32_t nNode, const std::wstring& sEntry, int32_t nType, const std::wstring& sData, int32_t nSort)
    {
        aNode.push_back(nNode);
        aEntry.push_back(sEntry);
        aType.push_back(nType);
        aData.push_back(sData);
        aSort.push_back(nSort);
    }
};

// One row per element (its type), per attribute value (attribute ID,
// negative order) and per text node, below each entry.
void tAddNode(tsTreeRows& r, const tcNode* p, const std::wstring& sEntry, int nPos)
{
    // Checked on entry to each node, and again in the attribute loop, so the limit is met exactly
    // even when it falls in the middle of an element. The recursion still unwinding then adds
    // nothing.
    if (r.size() >= g_nRows)
        return;
    // A text node is stored with type 0 and its text as data; it has no attributes or children to
    // follow.
    if (tIsTextNode(p))
    {
        r.Add(static_cast<int32_t>(p->GetID()), sEntry, 0, static_cast<const tcText*>(p)->GetText(), nPos);
        return;
    }
    // The element's own row comes before those of its attributes and children and has empty data.
    r.Add(static_cast<int32_t>(p->GetID()), sEntry, static_cast<int32_t>(p->GetElementTypeID()), L"", nPos);
    for (unsigned i = 0; i < p->GetNumAttributes() && r.size() < g_nRows; ++i)
    {
        const tcAttribute* pAttr = p->GetAttributeDescriptor(static_cast<int>(i));
        const wchar_t* s = pAttr ? p->GetAttributeS(pAttr) : nullptr;
        // Missing and empty values get no row. The order is -i - 1, so attribute 0 gets -1 and
        // attribute 2 gets -3, even if attribute 1 was skipped. Children count from 1, so the sign
        // tells the two kinds apart under one element.
        if (s && *s)
            r.Add(static_cast<int32_t>(p->GetID()), sEntry, static_cast<int32_t>(pAttr->GetID()), s, -static_cast<int>(i) - 1);
    }
    for (unsigned i = 0; i < p->GetNumChildren(); ++i)
        tAddNode(r, p->GetChild(static_cast<int>(i)), sEntry, static_cast<int>(i) + 1);
}

// Walks the entries of up to two languages until the row limit is reached. The entry itself gets
// no row; its ID is repeated on each row below it. Without a dictionary the result is empty, and a
// missing language is passed over.
tsTreeRows tMakeRows()
{
    tcDocument doc;
    qbench::BuildTermbase(doc);
    tsTreeRows r;
    tcDictionary* pDict = doc.GetDictionary();
    for (int l = 0; pDict && l < 2 && r.size() < g_nRows; ++l)
    {
        tcLanguage* pLang = pDict->GetLanguage(l);
        for (int i = 0; pLang && i < pLang->GetNumEntries() && r.size() < g_nRows; ++i)
        {
            const tcEntry* e = pLang->GetEntry(i);
            // The ID is turned into text because entry_id is written as a string column in all the
            // insert loops.
            const std::wstring sEntry = std::to_wstring(e->GetID());
            for (unsigned k = 0; k < e->GetNumChildren(); ++k)
                tAddNode(r, e->GetChild(static_cast<int>(k)), sEntry, static_cast<int>(k) + 1);
        }
    }
    return r;
}

// The shape shared by the three tables of a round. The order of the columns must match the INSERT
// column lists, the InsertRow arguments and the column indexes read in tLayer.
std::unique_ptr<tcDbTable> tTreeTable(tcDbConnection* pDb, const std::wstring& sName)
{
    auto p = std::make_unique<tcDbTable>(sName, 5, pDb);
    p->AddColumn(L"node_id", 2, 3);
    p->AddColumn(L"entry_id", 1, 3);
    p->AddColumn(L"type_id", 2, 3);
    p->AddColumn(L"data", 6, 3);
    p->AddColumn(L"sortorder", 2, 3);
    // The write batch of 1000 equals nBatch in tBareArrayInsert, so the layer and the floor send
    // rows in groups of the same size.
    p->SetBulkCounts(1000, 10000);
    return p;
}

// The bare loop: one prepared INSERT executed per row with bound values,
// then one SELECT fetched row by row into bound buffers, texts widened as
// the program needs them.
void tBare(tcDbConnection* pDb, const std::wstring& sTable, const tsTreeRows& rows, double& dInsertMs,
           double& dReadMs, size_t& nRead)
{
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string sInsert =
        tDbToUTF8(L"INSERT INTO " + sTable + L" (node_id,entry_id,type_id,data,sortorder) VALUES (?,?,?,?,?)");
    auto t0 = std::chrono::steady_clock::now();
    SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(sInsert.data()), SQL_NTS);
    SQLINTEGER nNode = 0, nType = 0, nSort = 0;
    // Sizes in UTF-16 units: 64 and 4096 units are the 128 and 8192 bytes named in the binds. On
    // reading, one unit goes to the terminator, so texts of up to 63 and 4095 units come back
    // whole. A row's texts have to fit these buffers, as the insert loop copies them in directly.
    std::vector<char16_t> aEntry(64), aData(4096);
    SQLLEN nInd = sizeof(SQLINTEGER), nEntryLen = 0, nDataLen = 0;
    // The binds store addresses, so each pass of the loop only refills the variables and buffers
    // before it executes. The vectors must not be resized while they are bound.
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nNode, 0, &nInd);
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0, aEntry.data(), 128, &nEntryLen);
    SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nType, 0, &nInd);
    SQLBindParameter(h, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 4095, 0, aData.data(), 8192, &nDataLen);
    SQLBindParameter(h, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nSort, 0, &nInd);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        nNode = rows.aNode[i];
        nType = rows.aType[i];
        nSort = rows.aSort[i];
        const std::u16string e = tDbToUTF16(rows.aEntry[i]);
        memcpy(aEntry.data(), e.data(), e.size() * 2);
        nEntryLen = static_cast<SQLLEN>(e.size() * 2);
        const std::u16string d = tDbToUTF16(rows.aData[i]);
        memcpy(aData.data(), d.data(), d.size() * 2);
        // Element rows have empty data. Length 0 sends an empty string, whereas a null would need
        // SQL_NULL_DATA.
        nDataLen = static_cast<SQLLEN>(d.size() * 2);
        SQLExecute(h);
    }
    // Part of the timed window, as the commit is in the table layer's and the array-bound insert.
    pDb->CommitTrans();
    dInsertMs = qbench::tMs(t0);
    // The same handle runs the SELECT next, which has no parameters.
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    SQLFreeStmt(h, SQL_CLOSE);

    // The best of three reads or more, until their median holds; the
    // statement is closed outside the timed window.
    long long nSum = 0;
    dReadMs = qbench::tBestOfMeasured(3, [&] {
        const auto t1 = std::chrono::steady_clock::now();
        std::string sSelect = tDbToUTF8(L"SELECT node_id,entry_id,type_id,data,sortorder FROM " + sTable);
        SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(sSelect.data()), SQL_NTS);
        SQLINTEGER an[3];
        SQLLEN aInd[5];
        SQLBindCol(h, 1, SQL_C_SLONG, &an[0], 0, &aInd[0]);
        SQLBindCol(h, 2, SQL_C_WCHAR, aEntry.data(), 128, &aInd[1]);
        SQLBindCol(h, 3, SQL_C_SLONG, &an[1], 0, &aInd[2]);
        SQLBindCol(h, 4, SQL_C_WCHAR, aData.data(), 8192, &aInd[3]);
        SQLBindCol(h, 5, SQL_C_SLONG, &an[2], 0, &aInd[4]);
        nRead = 0;
        while (SQL_SUCCEEDED(SQLFetch(h)))
        {
            // The indicator is a byte count: 14 bytes are 7 units. Zero and the negative
            // SQL_NULL_DATA both become an empty string, so a negative value never turns into a
            // huge size_t.
            const std::wstring e = tDbFromUTF16(aEntry.data(), aInd[1] > 0 ? static_cast<size_t>(aInd[1]) / 2 : 0);
            const std::wstring d = tDbFromUTF16(aData.data(), aInd[3] > 0 ? static_cast<size_t>(aInd[3]) / 2 : 0);
            // Adds up the same columns as tLayer does, so both sides decode the same values and
            // the compiler cannot drop the work.
            nSum += an[0] + an[1] + static_cast<long long>(e.size() + d.size());
            ++nRead;
        }
        // The time is taken here and returned, which leaves the close and unbind below out of the
        // figure.
        const double d = qbench::tMs(t1);
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
        return d;
    });
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    // Ends the transaction the reads ran in. A lock still held on the table would make the DROP at
    // the end of the round wait, as that comes over the other connection.
    pDb->CommitTrans();
    if (nSum == 0)
        qbench::Out("(no rows)\n");
}

// The floor: the same prepared INSERT with 1000 rows per execution bound
// as column-wise arrays, as the layer sends them.
double tBareArrayInsert(tcDbConnection* pDb, const std::wstring& sTable, const tsTreeRows& rows)
{
    const size_t nBatch = 1000;
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string sInsert =
        tDbToUTF8(L"INSERT INTO " + sTable + L" (node_id,entry_id,type_id,data,sortorder) VALUES (?,?,?,?,?)");
    const auto t0 = std::chrono::steady_clock::now();
    SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(sInsert.data()), SQL_NTS);
    // Allocated for a full batch and never resized, so their addresses hold for all batches. A
    // shorter last batch uses only the front part.
    std::vector<SQLINTEGER> aNode(nBatch), aType(nBatch), aSort(nBatch);
    std::vector<SQLLEN> aIntInd(nBatch, sizeof(SQLINTEGER)), aEntryInd(nBatch), aDataInd(nBatch);
    std::vector<char16_t> aEntry, aData;
    SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
    for (size_t n0 = 0; n0 < rows.size(); n0 += nBatch)
    {
        // The last batch may be smaller: 150,500 rows end with one of 500.
        const size_t n = std::min(nBatch, rows.size() - n0);
        size_t nEntryMax = 1, nDataMax = 1;
        // All texts of the batch are converted first, because the widest one must be known before
        // the arrays can be laid out.
        std::vector<std::u16string> aE(n), aD(n);
        for (size_t i = 0; i < n; ++i)
        {
            aE[i] = tDbToUTF16(rows.aEntry[n0 + i]);
            aD[i] = tDbToUTF16(rows.aData[n0 + i]);
            // The extra unit leaves room for a terminator and keeps the width above zero when all
            // texts in the batch are empty.
            nEntryMax = std::max(nEntryMax, aE[i].size() + 1);
            nDataMax = std::max(nDataMax, aD[i].size() + 1);
        }
        // Each text gets a slot as wide as the longest in the batch, and the rest is zeros. If the
        // longest data has 11 units, nDataMax is 12 and row 3 starts at unit 36. The assignment
        // may move the buffer, which is why the parameters are bound again for each batch.
        aEntry.assign(nEntryMax * n, 0);
        aData.assign(nDataMax * n, 0);
        for (size_t i = 0; i < n; ++i)
        {
            aNode[i] = rows.aNode[n0 + i];
            aType[i] = rows.aType[n0 + i];
            aSort[i] = rows.aSort[n0 + i];
            std::copy(aE[i].begin(), aE[i].end(), aEntry.begin() + static_cast<long>(i * nEntryMax));
            std::copy(aD[i].begin(), aD[i].end(), aData.begin() + static_cast<long>(i * nDataMax));
            // The true length in bytes, so the zero padding of the slot is not stored.
            aEntryInd[i] = static_cast<SQLLEN>(aE[i].size() * 2);
            aDataInd[i] = static_cast<SQLLEN>(aD[i].size() * 2);
        }
        // Tells the driver how many array elements one execute covers. The number itself is passed
        // in the pointer argument, and it has to follow n or the last batch would send stale rows.
        SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(n), 0);
        SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, aNode.data(), 0, aIntInd.data());
        // For text arrays the buffer length is also the distance from one row to the next. It has
        // to equal the slot width used in the copy above, here in bytes. The integer arrays pass
        // 0, as their step follows from the C type.
        SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, nEntryMax, 0, aEntry.data(),
                         static_cast<SQLLEN>(nEntryMax * 2), aEntryInd.data());
        SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, aType.data(), 0, aIntInd.data());
        SQLBindParameter(h, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, nDataMax, 0, aData.data(),
                         static_cast<SQLLEN>(nDataMax * 2), aDataInd.data());
        SQLBindParameter(h, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, aSort.data(), 0, aIntInd.data());
        SQLExecute(h);
        // Closing keeps the prepared statement and its bindings, so the next batch executes
        // without another prepare.
        SQLFreeStmt(h, SQL_CLOSE);
    }
    pDb->CommitTrans();
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return d;
}

// Writes and reads the rows through tcDbTable, in the order tBare uses. The table must have been
// created beforehand, which main does at the start of each round.
void tLayer(tcDbConnection* pDb, const std::wstring& sTable, const tsTreeRows& rows, double& dInsertMs,
            double& dReadMs, size_t& nRead)
{
    auto p = tTreeTable(pDb, sTable);
    p->Open(false);
    auto t0 = std::chrono::steady_clock::now();
    p->StartBulkInsert();
    for (size_t i = 0; i < rows.size(); ++i)
        p->InsertRow("?????", rows.aNode[i], rows.aEntry[i].c_str(), rows.aType[i], rows.aData[i].c_str(), rows.aSort[i]);
    // Comes before the commit, so the end of the bulk insert falls into the same transaction and
    // the measured time.
    p->EndBulkInsert();
    pDb->CommitTrans();
    dInsertMs = qbench::tMs(t0);

    long long nSum = 0;
    dReadMs = qbench::tBestMs(3, [&] {
        nRead = 0;
        p->StartRead(L"", L"");
        while (p->SelectNext())
        {
            // Columns count from 0: 1 is entry_id and 3 is data, while the integers in the sum are
            // node_id and type_id.
            const std::wstring e = p->GetColumnString(1);
            const std::wstring d = p->GetColumnString(3);
            nSum += p->GetInt(0) + p->GetInt(2) + static_cast<long long>(e.size() + d.size());
            ++nRead;
        }
        p->ClearBulkQueryBuffers(true);
    });
    pDb->CommitTrans();
    if (nSum == 0)
        qbench::Out("(no rows)\n");
}
}

int main(int argc, char** argv)
{
    // Only a positive number replaces the default; text that is not a number gives 0 from atol and
    // leaves 1,000,000. This has to happen before tMakeRows reads the limit.
    if (argc > 1 && std::atol(argv[1]) > 0)
        g_nRows = static_cast<size_t>(std::atol(argv[1]));
    wxInitializer init;
    qbench::tQuietLog();
    // Built once and before any clock starts. All rounds and all three insert methods use this
    // same set.
    const tsTreeRows rows = tMakeRows();
    // Declared before the connections, so on return from main it is destroyed after the variables
    // that hold them.
    qtest::tcPostgreSQLServer server;
    if (!server.Start())
    {
        qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        return 1;
    }
    tsDbConnectInfo info;
    const std::string s = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                          std::to_string(server.Port()) + ";Database=" + server.Database();
    info.sConnectionString = std::wstring(s.begin(), s.end());
    info.sUser = L"quarn";
    info.sPassword = L"quarn-test";
    std::wstring sError;
    auto pDb = tDbGetConnection(info, &sError);
    if (!pDb)
    {
        qbench::Out("PostgreSQL: no connection: %ls\n", sError.c_str());
        return 1;
    }
    // The bare loop on a connection of its own without the driver's
    // savepoint around each statement, which would cost each row a second
    // round trip: the baseline at its best.
    tsDbConnectInfo bareInfo = info;
    bareInfo.sConnectionString += L";Protocol=7.4-1";
    // Only tBare works on this connection. The layer, the array-bound insert and the creating and
    // dropping of tables use pDb.
    auto pBareDb = tDbGetConnection(bareInfo, &sError);
    if (!pBareDb)
    {
        qbench::Out("PostgreSQL: no connection for the bare loop: %ls\n", sError.c_str());
        return 1;
    }
    // Starting values above any real time, so the first round sets each minimum.
    double dBareIns = 1e300, dBareRead = 1e300, dIns = 1e300, dRead = 1e300, dArrayIns = 1e300;
    size_t nBare = 0, nLayer = 0;
    // Alternating runs on fresh tables of the same shape and indexes, until
    // the median of the runs' insert ratio holds still (bounded); the best of
    // each is the figure.
    int nRun = 0;
    const qbench::tsStableMedian settled = qbench::tBoundedRounds(
        [&] {
            const std::wstring sBare = L"bench_tree_bare_" + std::to_wstring(nRun);
            const std::wstring sLayer = L"bench_tree_layer_" + std::to_wstring(nRun);
            const std::wstring sArray = L"bench_tree_array_" + std::to_wstring(nRun);
            for (const std::wstring& sTable : {sBare, sLayer, sArray})
                tTreeTable(pDb.get(), sTable)->Create();
            // Needed before tBare starts: PostgreSQL does not show a table to another connection
            // until its creation is committed.
            pDb->CommitTrans();
            double a, b;
            tBare(pBareDb.get(), sBare, rows, a, b, nBare);
            dBareIns = std::min(dBareIns, a);
            dBareRead = std::min(dBareRead, b);
            // Keeps the bare loop's times, because tLayer overwrites a and b.
            const double a0 = a, b0 = b;
            tLayer(pDb.get(), sLayer, rows, a, b, nLayer);
            dIns = std::min(dIns, a);
            dRead = std::min(dRead, b);
            const double dArray = tBareArrayInsert(pDb.get(), sArray, rows);
            dArrayIns = std::min(dArrayIns, dArray);
            qbench::Out("run %d: bare loop insert %.0f ms, read %.0f ms; table layer insert %.0f ms, read %.0f ms; "
                        "array-bound insert %.0f ms\n",
                        nRun + 1, a0, b0, a, b, dArray);
            // Dropping the tables after each round keeps the server from piling up three full
            // copies of the rows per round.
            for (const std::wstring& sTable : {sBare, sLayer, sArray})
                pDb->ExecSql(L"DROP TABLE " + sTable);
            pDb->CommitTrans();
            ++nRun;
            // Layer time over bare time within one round: 3,000 ms against 6,000 ms gives 0.5. The
            // rounds go on until the median of this value settles.
            return a0 > 0 ? a / a0 : 0.0;
        },
        2, 4);
    qbench::Out("%d alternating runs, the insert ratio's %s\n", nRun, settled.Said().c_str());
    qbench::Out("tree rows: %zu from the 100,000-entry termbase\n", rows.size());
    // The verdict needs both conditions. 150,000 rows in 5,000 ms are 30,000 rows/s and meet the
    // rate, but a ratio above 1.5 would still miss the target.
    qbench::Out("PostgreSQL insert: table layer %.0f ms, bare loop %.0f ms, ratio %.2f (target <= 1.5); %.0f rows/s "
                "(target >= 20,000): %s\n",
                dIns, dBareIns, dIns / dBareIns, static_cast<double>(rows.size()) / (dIns / 1000.0),
                qbench::Verdict(dIns / dBareIns <= 1.5 && static_cast<double>(rows.size()) / (dIns / 1000.0) >= 20000));
    // Shows what the layer adds to sending the same arrays directly: 1.20 means it takes 20
    // percent longer.
    qbench::Out("PostgreSQL insert floor: bare array-bound insert %.0f ms, table layer ratio %.2f to it\n", dArrayIns,
                dIns / dArrayIns);
    // Each time is the best over all rounds, while the two row counts are those of the last read
    // on either side and should both equal the row total above.
    qbench::Out("PostgreSQL read:   table layer %.0f ms, bare loop %.0f ms, ratio %.2f (target <= 1.5): %s; rows %zu/%zu\n",
                dRead, dBareRead, dRead / dBareRead, qbench::Verdict(dRead / dBareRead <= 1.5), nLayer, nBare);

    return 0;
}
