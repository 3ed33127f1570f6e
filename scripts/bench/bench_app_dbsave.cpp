// Saving into a database: the shared 100,000-entry termbase exported whole
// into a private PostgreSQL server on loopback (Save As into a new prefix),
// then 1,000 of its entries changed and written by tcODBC::Save. Each is
// set against a bare prepared unixODBC insert loop of the same rows in the
// same run (for the export the loop is timed on every tenth row and its time
// scaled by ten: a row costs it one round trip, whatever the table holds).
// Targets: export at least 20,000 rows/s and at most 2 times the bare loop;
// the save of 1,000 entries under 3 s and at most 2 times the bare loop of
// their rows. Beside each, its best: multi-row INSERTs of up to 1,000 rows
// prepared and bound once, one transaction, the indexes made after the rows
// (ratio reported, median of three rounds or more, until it holds still).
// The first argument gives another entry count; the benchmark runner passes
// 50,000, which keeps the ratios and halves the time.
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkUser.h"

#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct tsTreeRows
{
    std::vector<int32_t> aNode, aType, aSort;
    std::vector<std::wstring> aEntry, aData;
    size_t size() const { return aNode.size(); }
};

// The rows of the tree table as stored; with sWhere only those.
tsTreeRows tReadRows(tcODBC& s, const std::wstring& sWhere)
{
    tsTreeRows r;
    tcDbTable* t = s.m_pTreeTable;
    if (!t->StartRead(L"", sWhere))
        return r;
    while (t->SelectNext())
    {
        r.aNode.push_back(t->GetInt(0));
        r.aEntry.push_back(t->GetColumnString(1));
        r.aType.push_back(t->GetInt(2));
        r.aData.push_back(t->GetColumnString(3));
        r.aSort.push_back(t->GetInt(4));
    }
    t->ClearBulkQueryBuffers(true);
    s.m_pDb->CommitTrans();
    return r;
}

// The bare loop: one prepared INSERT executed per row with bound values,
// committed once.
double tBareInsert(tcDbConnection* pDb, const std::wstring& sTable, const tsTreeRows& rows)
{
    pDb->ExecSql(L"CREATE TABLE " + sTable +
                 L" (node_id integer, entry_id varchar(2000), type_id integer, data text, sortorder integer)");
    for (const wchar_t* c : {L"node_id", L"entry_id", L"type_id", L"sortorder"})
        pDb->ExecSql(L"CREATE INDEX " + sTable + L"_" + c + L" ON " + sTable + L" (" + c + L")");
    pDb->CommitTrans();
    SQLHSTMT h = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
    std::string sInsert =
        tDbToUTF8(L"INSERT INTO " + sTable + L" (node_id,entry_id,type_id,data,sortorder) VALUES (?,?,?,?,?)");
    const auto t0 = std::chrono::steady_clock::now();
    SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(sInsert.data()), SQL_NTS);
    SQLINTEGER nNode = 0, nType = 0, nSort = 0;
    std::vector<char16_t> aEntry(64), aData(65536);
    SQLLEN nInd = sizeof(SQLINTEGER), nEntryLen = 0, nDataLen = 0;
    SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nNode, 0, &nInd);
    SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0, aEntry.data(), 128, &nEntryLen);
    SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nType, 0, &nInd);
    SQLBindParameter(h, 4, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 65535, 0, aData.data(), 131072, &nDataLen);
    SQLBindParameter(h, 5, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nSort, 0, &nInd);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        nNode = rows.aNode[i];
        nType = rows.aType[i];
        nSort = rows.aSort[i];
        const std::u16string e = tDbToUTF16(rows.aEntry[i]);
        memcpy(aEntry.data(), e.data(), std::min<size_t>(e.size(), 63) * 2);
        nEntryLen = static_cast<SQLLEN>(std::min<size_t>(e.size(), 63) * 2);
        const std::u16string d = tDbToUTF16(rows.aData[i]);
        memcpy(aData.data(), d.data(), std::min<size_t>(d.size(), 65535) * 2);
        nDataLen = static_cast<SQLLEN>(std::min<size_t>(d.size(), 65535) * 2);
        SQLExecute(h);
    }
    pDb->CommitTrans();
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    pDb->ExecSql(L"DROP TABLE " + sTable);
    pDb->CommitTrans();
    return d;
}

// The best insert of the same rows: multi-row INSERTs of up to 1,000 rows,
// each statement prepared once with its parameters bound once to a slot of
// row buffers, one transaction, the indexes made after the rows.
double tBestInsert(tcDbConnection* pDb, const std::wstring& sTable, const tsTreeRows& rows)
{
    pDb->ExecSql(L"CREATE TABLE " + sTable +
                 L" (node_id integer, entry_id varchar(2000), type_id integer, data text, sortorder integer)");
    pDb->CommitTrans();
    // Slots as wide as the longest texts (cut as the bare loop cuts them).
    size_t nEntryMax = 1, nDataMax = 1;
    std::vector<std::u16string> aEntries(rows.size()), aDatas(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        aEntries[i] = tDbToUTF16(rows.aEntry[i]).substr(0, 63);
        aDatas[i] = tDbToUTF16(rows.aData[i]).substr(0, 65535);
        nEntryMax = std::max(nEntryMax, aEntries[i].size());
        nDataMax = std::max(nDataMax, aDatas[i].size());
    }
    aEntries.clear();
    aDatas.clear();
    const size_t nChunk = std::max<size_t>(1, std::min<size_t>(1000, (64u << 20) / (2 * (nEntryMax + nDataMax))));
    std::vector<SQLINTEGER> aNode(nChunk), aType(nChunk), aSort(nChunk);
    std::vector<char16_t> aEntry(nChunk * nEntryMax), aData(nChunk * nDataMax);
    std::vector<SQLLEN> aEntryLen(nChunk), aDataLen(nChunk);
    SQLLEN nInd = sizeof(SQLINTEGER);
    auto Prepare = [&](size_t nInRows) {
        SQLHSTMT h = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, pDb->Handles()->hDbc, &h);
        std::wstring sSql = L"INSERT INTO " + sTable + L" (node_id,entry_id,type_id,data,sortorder) VALUES ";
        for (size_t r = 0; r < nInRows; ++r)
            sSql += r ? L",(?,?,?,?,?)" : L"(?,?,?,?,?)";
        std::string sUTF8 = tDbToUTF8(sSql);
        SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(sUTF8.data()), SQL_NTS);
        for (size_t r = 0; r < nInRows; ++r)
        {
            const SQLUSMALLINT p = static_cast<SQLUSMALLINT>(r * 5 + 1);
            SQLBindParameter(h, p, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aNode[r], 0, &nInd);
            SQLBindParameter(h, p + 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 63, 0, &aEntry[r * nEntryMax],
                             static_cast<SQLLEN>(2 * nEntryMax), &aEntryLen[r]);
            SQLBindParameter(h, p + 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aType[r], 0, &nInd);
            SQLBindParameter(h, p + 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WLONGVARCHAR, 65535, 0, &aData[r * nDataMax],
                             static_cast<SQLLEN>(2 * nDataMax), &aDataLen[r]);
            SQLBindParameter(h, p + 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &aSort[r], 0, &nInd);
        }
        return h;
    };
    const auto t0 = std::chrono::steady_clock::now();
    SQLHSTMT hFull = Prepare(nChunk);
    SQLHSTMT hTail = rows.size() % nChunk ? Prepare(rows.size() % nChunk) : nullptr;
    bool bFailed = false;
    for (size_t nFrom = 0; nFrom < rows.size(); nFrom += nChunk)
    {
        const size_t n = std::min(nChunk, rows.size() - nFrom);
        for (size_t r = 0; r < n; ++r)
        {
            const size_t i = nFrom + r;
            aNode[r] = rows.aNode[i];
            aType[r] = rows.aType[i];
            aSort[r] = rows.aSort[i];
            const std::u16string e = tDbToUTF16(rows.aEntry[i]);
            const size_t nE = std::min(e.size(), nEntryMax);
            memcpy(&aEntry[r * nEntryMax], e.data(), nE * 2);
            aEntryLen[r] = static_cast<SQLLEN>(nE * 2);
            const std::u16string d = tDbToUTF16(rows.aData[i]);
            const size_t nD = std::min(d.size(), nDataMax);
            memcpy(&aData[r * nDataMax], d.data(), nD * 2);
            aDataLen[r] = static_cast<SQLLEN>(nD * 2);
        }
        bFailed |= !SQL_SUCCEEDED(SQLExecute(n == nChunk ? hFull : hTail));
    }
    for (const wchar_t* c : {L"node_id", L"entry_id", L"type_id", L"sortorder"})
        pDb->ExecSql(L"CREATE INDEX " + sTable + L"_" + c + L" ON " + sTable + L" (" + c + L")");
    pDb->CommitTrans();
    const double d = qbench::tMs(t0);
    SQLFreeHandle(SQL_HANDLE_STMT, hFull);
    if (hTail)
        SQLFreeHandle(SQL_HANDLE_STMT, hTail);
    if (bFailed)
        qbench::Out("(a multi-row insert failed)\n");
    pDb->ExecSql(L"DROP TABLE " + sTable);
    pDb->CommitTrans();
    return d;
}

double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0.0 : a[a.size() / 2];
}

long long tCount(tcDbConnection* pDb, const std::wstring& sTable)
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

    qbench::tsTermbaseOptions options;
    if (argc > 1 && std::atoi(argv[1]) >= 2000)
        options.nEntries = std::atoi(argv[1]);
    tcDocument doc;
    qbench::BuildTermbase(doc, options);
    doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"", nullptr);
    doc.GetUserManager()->Logon(L"bench", L"bench-pass");

    // Export: Save As into a new prefix, the source then serves the document.
    tcODBC s;
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    auto t0 = std::chrono::steady_clock::now();
    const int nExport = s.SaveAs((sConnW + L"|bs_").c_str(), nullptr);
    const double dExport = qbench::tMs(t0);
    if (nExport != 1)
    {
        qbench::Out("export failed:\n");
        for (const auto& e : s.GetSaveErrors())
            qbench::Out("  %ls\n", e.c_str());
        return 1;
    }
    qbench::Out("export done in %.0f ms\n", dExport);
    s.AttachDoc(&doc);
    const long long nTree = tCount(s.m_pDb, L"bs_tree");
    const long long nEntries = tCount(s.m_pDb, L"bs_entries");
    const long long nWritten = nTree + nEntries;

    // The bare loop of the same rows: the stored tree rows and one row per
    // entry in the same table shape.
    tsTreeRows all = tReadRows(s, L"");
    for (long long i = 0; i < nEntries; ++i)
    {
        all.aNode.push_back(static_cast<int32_t>(i));
        all.aEntry.push_back(L"entry" + std::to_wstring(i));
        all.aType.push_back(4);
        all.aData.push_back(L"lemma");
        all.aSort.push_back(0);
    }
    // The bare loop's time per row is one round trip: timed on every tenth
    // row, times ten.
    tsTreeRows tenth;
    for (size_t i = 0; i < all.size(); i += 10)
    {
        tenth.aNode.push_back(all.aNode[i]);
        tenth.aEntry.push_back(all.aEntry[i]);
        tenth.aType.push_back(all.aType[i]);
        tenth.aData.push_back(all.aData[i]);
        tenth.aSort.push_back(all.aSort[i]);
    }
    const double dExportBare =
        tBareInsert(s.m_pDb, L"bs_bare_all", tenth) * static_cast<double>(all.size()) / static_cast<double>(tenth.size());
    qbench::Out("bare loop of every tenth of the export's %zu rows done in %.0f ms (scaled)\n", all.size(), dExportBare);
    // Three runs of the best insert or more, until their median holds still
    // (bounded).
    int nExportBest = 0;
    const qbench::tsStableMedian exportBest = qbench::tBoundedRounds(
        [&] { return tBestInsert(s.m_pDb, L"bs_best_all" + std::to_wstring(nExportBest++), all); }, 3, 5);
    const double dExportBest = exportBest.dMedian;
    qbench::Out("best insert of the export's rows done in %.0f ms (%s)\n", dExportBest, exportBest.Said().c_str());

    // Save: 1,000 entries of both sections changed, every 97th of the
    // 100,000 (fewer apart in a smaller termbase).
    const unsigned nStep = std::max(1u, static_cast<unsigned>(97LL * options.nEntries / 100000));
    std::vector<tcEntry*> aChanged;
    for (int l = 0; l < doc.GetNumSections() && aChanged.size() < 1000; ++l)
    {
        tcNode* pSection = doc.GetSection(l);
        for (unsigned i = 0; i < pSection->GetNumChildren() && aChanged.size() < 1000; i += nStep)
            if (auto* e = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i))))
                aChanged.push_back(e);
    }
    std::wstring sWhere;
    // Only checked-out entries are saved; the check-outs are not timed.
    for (tcEntry* e : aChanged)
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        s.RequestCheckout(e, status, eChanged);
    }
    for (tcEntry* e : aChanged)
    {
        if (e->GetNumChildren() > 0)
            e->GetChild(0)->SetAttributeSByID(qbench::ATTR_SENSE_LABEL, L"changed by the benchmark");
        e->SetChanged(true, false);
        sWhere += (sWhere.empty() ? L"" : L",") + std::wstring(L"'") + std::to_wstring(e->GetID()) + L"'";
    }
    std::vector<tcEntry*> aWritten;
    t0 = std::chrono::steady_clock::now();
    const int nSave = s.Save(aWritten);
    const double dSave = qbench::tMs(t0);
    qbench::Out("save done in %.0f ms\n", dSave);
    if (nSave != 0)
    {
        qbench::Out("save failed:\n");
        for (const auto& e : s.GetSaveErrors())
            qbench::Out("  %ls\n", e.c_str());
        return 1;
    }
    tsTreeRows saved = tReadRows(s, L"entry_id IN (" + sWhere + L")");
    const size_t nSavedTree = saved.size();
    for (tcEntry* e : aChanged)
    {
        saved.aNode.push_back(static_cast<int32_t>(e->GetID()));
        saved.aEntry.push_back(std::to_wstring(e->GetID()));
        saved.aType.push_back(4);
        saved.aData.push_back(e->GetLemmaSign() ? e->GetLemmaSign() : L"");
        saved.aSort.push_back(0);
    }
    // The bare loop and the best insert of the saved rows take turns, three
    // times or more until the median of the bare loop holds still (bounded):
    // the fastest bare loop and the median best are the figures.
    double dSaveBare = 1e300;
    std::vector<double> adSaveBest;
    const qbench::tsStableMedian saveBare = qbench::tBoundedRounds(
        [&] {
            const std::wstring sRound = std::to_wstring(adSaveBest.size());
            const double d = tBareInsert(s.m_pDb, L"bs_bare_save" + sRound, saved);
            dSaveBare = std::min(dSaveBare, d);
            adSaveBest.push_back(tBestInsert(s.m_pDb, L"bs_best_save" + sRound, saved));
            return d;
        },
        3, 5);
    const double dSaveBest = Median(adSaveBest);
    qbench::Out("bare loop of the saved rows: the fastest of %d, %s\n", saveBare.nRounds, saveBare.Said().c_str());
    s.DetachDoc();

    qbench::Out("export: %lld entries, %lld tree rows in %.0f ms: %.0f rows/s (target >= 20,000); bare insert loop "
                "of the same rows %.0f ms, ratio %.2f (target <= 2 the bare loop): %s\n",
                nEntries, nTree, dExport, static_cast<double>(nWritten) / (dExport / 1000.0), dExportBare,
                dExport / dExportBare,
                qbench::Verdict(static_cast<double>(nWritten) / (dExport / 1000.0) >= 20000 &&
                                dExport / dExportBare <= 2));
    qbench::Out("export: %.0f ms; best: multi-row inserts of the same rows, indexes after, %.0f ms, ratio %.2f (the "
                "export once, the best the median of %d)\n",
                dExport, dExportBest, dExport / dExportBest, exportBest.nRounds);
    qbench::Out("save: %zu modified entries (%zu tree rows, %.1f per entry) in %.0f ms (target < 3000); bare insert "
                "loop of the same rows %.0f ms, ratio %.2f (target <= 2 the bare loop): %s\n",
                aWritten.size(), nSavedTree, static_cast<double>(nSavedTree) / std::max<size_t>(1, aWritten.size()),
                dSave, dSaveBare, dSave / dSaveBare, qbench::Verdict(dSave < 3000 && dSave / dSaveBare <= 2));
    qbench::Out("save: %.0f ms; best: multi-row inserts of the same rows, indexes after, %.0f ms, ratio %.2f (the "
                "save once, the best the median of %zu)\n",
                dSave, dSaveBest, dSave / dSaveBest, adSaveBest.size());

    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
