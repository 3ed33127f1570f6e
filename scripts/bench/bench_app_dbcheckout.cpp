// One entry's edit cycle on a database document: a 20,000-entry termbase
// in one SQLite file, and in a private PostgreSQL and MariaDB server on
// loopback, opened by a program that checks an entry out, changes it and
// saves, 200 times over different entries. The medians of the check-out
// and of the save are printed beside the median of a bare read of the info
// row on the same connection (the baseline of one round trip), as ratios to
// it. Compare the medians of two builds run on the same machine.
//
// Usage: bench_app_dbcheckout [sqlite|postgresql|mariadb ...] (default: all three)
#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkBenchDatabase.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchTermbase.h"
#include "vkBenchStop.h"

#include "../../tests/support/vkMariaDBServer.h"
#include "../../tests/support/vkPostgreSQLServer.h"

#include <wx/init.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
double tMedian(std::vector<double> a)
{
    if (a.empty())
        return 0;
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

// The cycles on one database; false when a step failed.
bool tRunCycles(const std::string& sName, const std::wstring& sSource)
{

    qbench::tsTermbaseOptions options;
    options.nEntries = 20000;
    options.nSenses = 2;
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"admin", nullptr);
        doc.GetUserManager()->Logon(L"bench", L"bench-pass");
        tcODBC s;
        s.SetDoc(&doc);
        s.m_nNumThreads = 0;
        if (s.SaveAs(sSource.c_str(), nullptr) != 1)
        {
            qbench::Out("%s: the Save As failed\n", sName.c_str());
            return false;
        }
        s.DetachDoc();
    }

    tcDocument doc;
    tcODBC a;
    if (!qbench::tOpenDirect(a, doc, sSource, L"bench", L"bench-pass"))
    {
        qbench::Out("%s: the document could not be opened\n", sName.c_str());
        return false;
    }

    std::vector<tcEntry*> aEntries;
    tcNode* pSection = doc.GetSection(0);
    for (unsigned i = 0; pSection && i < pSection->GetNumChildren() && aEntries.size() < 200; i += 53)
        if (auto* e = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i))))
            aEntries.push_back(e);
    // Loaded first, as an entry on screen is: the cycle measures the
    // check-out itself, not the first load of the entry.
    for (tcEntry* e : aEntries)
    {
        bool bInvalidated = false;
        a.LoadEntry(e, bInvalidated, false);
    }
    a.m_pDb->CommitTrans();

    std::vector<double> aCheckout, aSave, aBare;
    int nFailed = 0;
    for (tcEntry* e : aEntries)
    {
        auto t0 = std::chrono::steady_clock::now();
        a.m_pDb->ExecSql(L"SELECT * FROM " + a.m_pInfoTable->GetTableName());
        while (a.m_pDb->GetNext())
        {
        }
        a.m_pDb->CommitTrans();
        aBare.push_back(qbench::tMs(t0));

        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        t0 = std::chrono::steady_clock::now();
        const bool bMine = a.RequestCheckout(e, status, eChanged);
        aCheckout.push_back(qbench::tMs(t0));
        if (!bMine)
        {
            ++nFailed;
            continue;
        }
        if (e->GetNumChildren() > 0)
            e->GetChild(0)->SetAttributeSByID(qbench::ATTR_SENSE_LABEL, L"changed by the benchmark");
        e->SetChanged(true, false);
        std::vector<tcEntry*> aWritten;
        t0 = std::chrono::steady_clock::now();
        if (a.Save(aWritten) != 0)
            ++nFailed;
        aSave.push_back(qbench::tMs(t0));
    }
    const double dBare = tMedian(aBare);
    const double dCheckout = tMedian(aCheckout);
    const double dSave = tMedian(aSave);
    // Whether each median held still over the last cycles.
    const qbench::tsStableMedian bare = qbench::tSettledOf(aBare, 0.05), checkout = qbench::tSettledOf(aCheckout, 0.05),
                                 save = qbench::tSettledOf(aSave, 0.05);
    for (const qbench::tsStableMedian* p : {&bare, &checkout, &save})
        qbench::tCountSettled(p->bStable);
    qbench::Out("20,000-entry termbase, %s, %zu edit cycles (%d failed)\n", sName.c_str(), aEntries.size(), nFailed);
    qbench::Out("  bare read of the info row: median %.3f ms (%s)\n", dBare, bare.Said().c_str());
    qbench::Out("  check-out:                 median %.3f ms, %.1f x the bare read (%s)\n", dCheckout,
                dBare > 0 ? dCheckout / dBare : 0.0, checkout.Said().c_str());
    qbench::Out("  save of one entry:         median %.3f ms, %.1f x the bare read (%s)\n", dSave,
                dBare > 0 ? dSave / dBare : 0.0, save.Said().c_str());
    a.DetachDoc();
    return nFailed == 0;
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    std::vector<std::string> aNames;
    for (int i = 1; i < argc; ++i)
        aNames.push_back(argv[i]);
    if (aNames.empty())
        aNames = {"sqlite", "postgresql", "mariadb"};
    char sTemplate[] = "/tmp/quarn_dbcheckout_XXXXXX";
    if (!mkdtemp(sTemplate))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sTemplate);
    const std::string sDir = sTemplate;
    struct tsRemove
    {
        std::string s;
        ~tsRemove() { std::filesystem::remove_all(s); }
    } remove{sDir};
    qtest::tcPostgreSQLServer postgresql;
    qtest::tcMariaDBServer mariadb;
    bool bOK = true;
    for (const std::string& sName : aNames)
    {
        std::string sSource;
        std::string sWhy;
        if (sName == "sqlite")
            sSource = sDir + "/edits.sqlite";
        else if (sName == "postgresql")
        {
            if (postgresql.Start())
            {
                const std::wstring s = qbench::tPostgreSQLSource(postgresql);
                sSource.assign(s.begin(), s.end());
            }
            else
                sWhy = postgresql.Error();
        }
        else if (sName == "mariadb")
        {
            std::string sOut;
            if (!mariadb.Start("quarn"))
                sWhy = mariadb.Error();
            else if (mariadb.Query("CREATE USER 'quarn'@'127.0.0.1' IDENTIFIED BY 'quarn-test'; "
                                   "GRANT ALL ON *.* TO 'quarn'@'127.0.0.1';",
                                   &sOut) != 0)
                sWhy = "the user could not be made: " + sOut;
            else
                sSource = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Server=127.0.0.1;Port=" +
                          std::to_string(mariadb.Port()) + ";Database=quarn;CHARSET=utf8mb4;UID=quarn;PWD=quarn-test";
        }
        else
            sWhy = "not a database this benchmark knows";
        if (sSource.empty())
        {
            qbench::Out("%s: not measured: %s\n", sName.c_str(), sWhy.c_str());
            bOK = false;
            continue;
        }
        bOK = tRunCycles(sName, std::wstring(sSource.begin(), sSource.end()) + L"|bc_") && bOK;
    }
    return bOK ? 0 : 1;
}
