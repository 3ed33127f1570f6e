// The local cache of database documents: the shared 100,000-entry termbase
// written into a private PostgreSQL server on loopback, opened through the
// cache, each figure against the plain database open of the same document in
// the same run.
//   - plain open (tcODBC, every step), the baseline
//   - first cached open: the same steps plus every entry written into
//     "Partial" (target: under 5 s more than the baseline)
//   - half the entries loaded into "Cached", then a second cached open:
//     ReadNodesFromFiles of those datasets (target: under 3 s) and the whole
//     open (target: at most 0.3 of the baseline)
//   - tFindDuplicateIDs over the termbase's nodes (about 2 million) against a
//     plain pre-order walk of the same nodes (target: under 1 s)
#include "database/vkAdminAnalysis.h"
#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "dbcache/vkCached.h"
#include "foundation/vkCredentialStore.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"

#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"
#include "vkBenchStop.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
const wchar_t* const g_sPrefix = L"benchc_";

int tNumEntries(tcDocument& doc)
{
    int n = 0;
    for (int i = 0; i < doc.GetNumSections(); ++i)
        n += static_cast<int>(doc.GetSection(i)->GetNumChildren());
    return n;
}

// Every step of the opening; the milliseconds, or a negative value when it
// failed. With pRead the time of the cache's step 9 (ReadNodesFromFiles).
double tOpen(tcODBC& s, tcDocument& doc, const std::wstring& sSource, double* pRead = nullptr)
{
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"Admin", L"bench-admin");
    const auto t0 = std::chrono::steady_clock::now();
    if (s.OpenDatasource(sSource.c_str()) != 1)
        return -1;
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0, n = 2;
    auto* pCached = dynamic_cast<tcCached*>(&s);
    while (n > 0)
    {
        const bool bRead = pCached && pCached->m_nCacheLoadStep == 9;
        const auto t1 = std::chrono::steady_clock::now();
        n = s.LoadDictionary(nPercent, aBuffer.data());
        if (bRead && pRead)
            *pRead = qbench::tMs(t1);
    }
    const double d = qbench::tMs(t0);
    if (n != 0)
        return -1;
    s.AttachDoc(&doc);
    return d;
}

// The first half of the document's entries.
std::vector<tcNode*> tHalf(tcDocument& doc, int nAll)
{
    std::vector<tcNode*> a;
    for (int i = 0; i < doc.GetNumSections() && static_cast<int>(a.size()) < nAll / 2; ++i)
        for (unsigned k = 0; k < doc.GetSection(i)->GetNumChildren() && static_cast<int>(a.size()) < nAll / 2; ++k)
            a.push_back(doc.GetSection(i)->GetChild(static_cast<int>(k)));
    return a;
}

// Pre-order walk of every node: the baseline of the duplicate search.
size_t tWalk(tcNode* pRoot)
{
    size_t n = 0;
    std::vector<tcNode*> a{pRoot};
    while (!a.empty())
    {
        tcNode* p = a.back();
        a.pop_back();
        n += p->GetID() & 1;
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            a.push_back(p->GetChild(static_cast<int>(i)));
    }
    return n;
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    char sDir[] = "/tmp/quarn_benchdbcache_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sDir);
    tCreateSettingsFile(wxString::FromUTF8(sDir) + L"/wqTerm.conf");
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    tGetOptions()->AddProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"", L"");
    tGetOptions()->SetStringW(L"/ODBC", L"CachePath", wxString::FromUTF8(sDir).ToStdWstring() + L"/cache");

    tcDocument source;
    qbench::BuildTermbase(source);
    // The duplicate search over the whole generated tree.
    {
        double dWalk = 1e300, dFind = 1e300;
        size_t nNodes = static_cast<size_t>(source.GetDictionary()->GetNumDescendants()) + 1, nPairs = 0;
        // Taking turns until the median of their ratio holds still; the best
        // of each is the figure.
        const qbench::tsStableMedian settled = qbench::tBoundedRounds(
            [&] {
                const double dRunWalk = qbench::tTimeMs([&] {
                    volatile size_t n = tWalk(source.GetDictionary());
                    (void)n;
                });
                dWalk = std::min(dWalk, dRunWalk);
                std::vector<tcNode*> a;
                const double dRunFind = qbench::tTimeMs([&] { tFindDuplicateIDs(&source, a); });
                dFind = std::min(dFind, dRunFind);
                nPairs = a.size() / 2;
                return dRunWalk > 0 ? dRunFind / dRunWalk : 0.0;
            },
            3, 9);
        qbench::Out("tFindDuplicateIDs over %zu nodes: %.0f ms (%zu pairs); plain pre-order walk %.0f ms, ratio %.2f "
                    "(target: under 1000 ms): %s; %u hardware threads\n",
                    nNodes, dFind, nPairs, dWalk, dFind / dWalk, qbench::Verdict(dFind < 1000),
                    std::thread::hardware_concurrency());
        qbench::Out("  the best of each of %d turns, their ratio's %s\n", settled.nRounds, settled.Said().c_str());
    }

    qtest::tcPostgreSQLServer server;
    if (!server.Start())
    {
        qbench::Out("PostgreSQL: not started: %s\n", server.Error().c_str());
        return 1;
    }
    const std::string sConn = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                              std::to_string(server.Port()) + ";Database=" + server.Database();
    const std::wstring sName(sConn.begin(), sConn.end());
    const std::wstring sSource = sName + L"|" + g_sPrefix;
    {
        tcODBC probe;
        probe.m_sDataSourceName = sName;
        probe.m_sTablePrefix = g_sPrefix;
        g_pConfig->Write(probe.LogonConfigPath() + L"/ODBCUsername", L"quarn");
        tCredentialStoreSet(probe.LogonConfigPath(), L"ODBCPassword", L"quarn-test");
    }
    {
        const auto t0 = std::chrono::steady_clock::now();
        tcODBC writer;
        writer.SetDoc(&source);
        // The generated termbase has no users: the export makes "Admin".
        writer.m_sInitialAdminPassword = L"bench-admin";
        if (writer.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr) != 1)
        {
            qbench::Out("PostgreSQL: the termbase could not be written\n");
            for (const auto& e : writer.GetSaveErrors())
                qbench::Out("  %s\n", wxString(e).ToStdString().c_str());
            return 1;
        }
        writer.m_pDb->ExecSql(L"ANALYZE");
        writer.m_pDb->CommitTrans();
        qbench::Out("(the termbase written into PostgreSQL in %.0f ms)\n", qbench::tMs(t0));
    }
    const int nAll = tNumEntries(source);
    source.DeleteDoc();

    // The baseline: the best of two plain opens or more, until their median
    // holds still (bounded).
    double dPlain = 1e300, dPlainHalf = 0;
    bool bPlainFailed = false;
    int nRun = 0;
    const qbench::tsStableMedian plain = qbench::tBoundedRounds(
        [&] {
            if (bPlainFailed)
                return 0.0;
            double d = 0;
            tcDocument doc;
            doc.CreateDoc(L"Termbase");
            {
                tcODBC s;
                d = tOpen(s, doc, sSource);
                if (d < 0)
                {
                    qbench::Out("PostgreSQL: the plain open failed\n");
                    bPlainFailed = true;
                    return 0.0;
                }
                dPlain = std::min(dPlain, d);
                if (nRun == 0)
                {
                    // What the cache saves: the same half of the entries loaded
                    // from the database.
                    bool bCancelled = false, bInvalidated = false;
                    const auto t0 = std::chrono::steady_clock::now();
                    s.LoadEntries(tHalf(doc, nAll), false, nullptr, bCancelled, bInvalidated, false);
                    dPlainHalf = qbench::tMs(t0);
                }
            }
            doc.DeleteDoc();
            ++nRun;
            return d;
        },
        2, 7);
    if (bPlainFailed)
        return 1;

    double dFirst = 0, dLoadHalf = 0;
    int nCachedEntries = 0;
    {
        tcDocument doc;
        doc.CreateDoc(L"Termbase");
        {
            tcCached s;
            dFirst = tOpen(s, doc, sSource);
            if (dFirst < 0 || !s.UsesCache())
            {
                qbench::Out("PostgreSQL: the first cached open failed\n");
                return 1;
            }
            // Half the entries become whole entries in "Cached".
            const std::vector<tcNode*> aHalf = tHalf(doc, nAll);
            bool bCancelled = false, bInvalidated = false;
            const auto t0 = std::chrono::steady_clock::now();
            s.LoadEntries(aHalf, false, nullptr, bCancelled, bInvalidated, false);
            dLoadHalf = qbench::tMs(t0);
            nCachedEntries = static_cast<int>(s.m_mapLoadedEntries.size());
        }
        doc.DeleteDoc();
    }

    double dSecond = 0, dRead = 0, dReadCached = 0, dReadPartial = 0;
    int nLoaded = 0;
    {
        tcDocument doc;
        doc.CreateDoc(L"Termbase");
        {
            tcCached s;
            dSecond = tOpen(s, doc, sSource, &dRead);
            if (dSecond < 0 || s.m_nCacheLoadStep != 0)
            {
                qbench::Out("PostgreSQL: the second cached open failed\n");
                return 1;
            }
            nLoaded = static_cast<int>(s.m_mapLoadedEntries.size());
            dReadCached = s.m_nCachedReadMicro / 1000.0;
            dReadPartial = s.m_nPartialReadMicro / 1000.0;
        }
        doc.DeleteDoc();
    }
    qbench::Out("Plain database open of %d entries (entry list only): %.0f ms (the baseline); loading the same "
                "%d entries' content from the database afterwards: %.0f ms more\n",
                nAll, dPlain, nAll / 2, dPlainHalf);
    qbench::Out("  the plain open the best of %d, their %s\n", plain.nRounds, plain.Said().c_str());
    qbench::Out("First open through the cache, writing %d \"Partial\" datasets: %.0f ms, %.0f ms more than the "
                "baseline (target: under 5000 ms more): %s, ratio %.2f\n",
                nAll, dFirst, dFirst - dPlain, qbench::Verdict(dFirst - dPlain < 5000), dFirst / dPlain);
    qbench::Out("(loading %d entries into \"Cached\" took %.0f ms)\n", nCachedEntries, dLoadHalf);
    qbench::Out("Second open through the cache: ReadNodesFromFiles %.0f ms: %d \"Cached\" datasets in %.0f ms "
                "(target: under 3000 ms): %s, %d \"Partial\" datasets in %.0f ms\n",
                dRead, nLoaded, dReadCached, qbench::Verdict(dReadCached < 3000), nAll - nLoaded, dReadPartial);
    qbench::Out("Second open through the cache, whole: %.0f ms; ratio %.2f of the plain open (target <= 0.3): %s, "
                "ratio %.2f of the plain open plus loading the same %d entries\n",
                dSecond, dSecond / dPlain, qbench::Verdict(dSecond / dPlain <= 0.3), dSecond / (dPlain + dPlainHalf),
                nLoaded);

    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
    return 0;
}
