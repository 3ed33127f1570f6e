// The GUI thread of a program on an SQLite file while another program holds
// the file locked: a 20,000-entry termbase saved into one file and opened by
// program A, whose periodic GUI-thread calls (the idle call with the
// document check due, and the heartbeat, each its own event) run in a loop;
// the longest single call is measured with
// nothing else on the file (the baseline), while the system's sqlite3 shell
// holds an exclusive transaction for 3 s, and while a third program saves a
// second termbase as into the same file. Target: the longest call under
// 250 ms in both, printed with its ratio to the baseline.
#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchStop.h"

#include "../../tests/support/vkTestProcess.h"

#include <wx/init.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The longer of program A's two periodic GUI-thread calls, each its own
// event as in the program: the idle call with the document check due, and
// the heartbeat timer's beat; in ms.
double tIdleCall(tcODBC& a)
{
    auto t0 = std::chrono::steady_clock::now();
    a.m_nDocCheckInterval = -1;
    a.ProcessUserIdleFor(nullptr);
    const double dIdle = qbench::tMs(t0);
    t0 = std::chrono::steady_clock::now();
    a.SessionHeartbeat(true);
    return std::max(dIdle, qbench::tMs(t0));
}

// The longest idle call while fBusy answers true (at least nMinMs long).
double tLongestWhile(tcODBC& a, int nMinMs, const std::function<bool()>& fBusy, int& nCalls)
{
    double dMax = 0;
    nCalls = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (qbench::tMs(t0) < nMinMs || fBusy())
    {
        dMax = std::max(dMax, tIdleCall(a));
        ++nCalls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return dMax;
}

void tAddUser(tcDocument& doc)
{
    doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"admin", nullptr);
    doc.GetUserManager()->Logon(L"bench", L"bench-pass");
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    char sTemplate[] = "/tmp/quarn_dblock_XXXXXX";
    if (!mkdtemp(sTemplate))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sTemplate);
    const std::string sDir = sTemplate;
    // The folder goes however the run ends.
    struct tsRemove
    {
        std::string s;
        ~tsRemove() { std::filesystem::remove_all(s); }
    } remove{sDir};
    const std::wstring sFile = std::wstring(sDir.begin(), sDir.end()) + L"/shared.sqlite";

    qbench::tsTermbaseOptions options;
    options.nEntries = 20000;
    options.nSenses = 2;
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        tAddUser(doc);
        tcODBC s;
        s.SetDoc(&doc);
        s.m_nNumThreads = 0;
        if (s.SaveAs((sFile + L"|ba_").c_str(), nullptr) != 1)
        {
            qbench::Out("the first Save As failed\n");
            return 1;
        }
        s.DetachDoc();
    }

    // Program A.
    tcDocument docA;
    docA.CreateDoc(L"Terminology");
    tcODBC a;
    a.SetDoc(&docA);
    a.m_nNumThreads = 0;
    a.SetAuthCredentials(L"bench", L"bench-pass");
    if (a.OpenDatasource((sFile + L"|ba_").c_str()) != 1)
    {
        std::string sErrors;
        for (const auto& e : a.GetLoadErrors())
            sErrors += wxString(e).utf8_string() + "; ";
        qbench::Out("program A could not open the file: %s\n", sErrors.c_str());
        return 1;
    }
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0;
    for (int i = 0, n = 1; i < 40 && n > 0; ++i)
        n = a.LoadDictionary(nPercent, aBuffer.data());
    a.AttachDoc(&docA);
    a.m_pDb->CommitTrans();
    qbench::Out("20,000-entry termbase in one SQLite file, program A's idle call and heartbeat\n");

    int nCalls = 0;
    const double dBase = tLongestWhile(a, 2000, [] { return false; }, nCalls);
    qbench::Out("  nothing else on the file:             longest call %7.1f ms (%d calls)\n", dBase, nCalls);

    // The sqlite3 shell inside an exclusive transaction.
    double dShell = -1;
    if (access("/usr/bin/sqlite3", X_OK) == 0)
    {
        const std::string sFifo = sDir + "/in";
        mkfifo(sFifo.c_str(), 0600);
        const pid_t pid = qtest::SpawnProgram({"/usr/bin/sqlite3", sDir + "/shared.sqlite"}, sFifo, nullptr);
        const int fd = open(sFifo.c_str(), O_WRONLY);
        const std::string s = ".timeout 5000\nBEGIN EXCLUSIVE;\nSELECT count(*) FROM sqlite_master;\n";
        if (fd >= 0 && write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()))
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            dShell = tLongestWhile(a, 3000, [] { return false; }, nCalls);
        }
        if (fd >= 0)
            close(fd);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        qbench::Out("  the sqlite3 shell holds it exclusive: longest call %7.1f ms (%d calls), %.1f x the baseline\n",
                    dShell, nCalls, dBase > 0 ? dShell / dBase : 0);
    }
    else
        qbench::Out("  the sqlite3 shell is not installed: that phase is left out\n");

    // A third program saves another termbase as into the same file.
    std::atomic<bool> bSaving{true};
    std::atomic<int> nSaved{0};
    std::thread saver([&] {
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        tAddUser(doc);
        tcODBC s;
        s.SetDoc(&doc);
        s.m_nNumThreads = 0;
        const auto t0 = std::chrono::steady_clock::now();
        nSaved = s.SaveAs((sFile + L"|bc_").c_str(), nullptr);
        qbench::Out("  (the third program's Save As took %.0f ms)\n", qbench::tMs(t0));
        s.DetachDoc();
        bSaving = false;
    });
    const double dSaveAs = tLongestWhile(a, 500, [&] { return bSaving.load(); }, nCalls);
    saver.join();
    qbench::Out("  a third program saves as into it:     longest call %7.1f ms (%d calls), %.1f x the baseline%s\n",
                dSaveAs, nCalls, dBase > 0 ? dSaveAs / dBase : 0, nSaved == 1 ? "" : " (its Save As failed)");
    const double dWorst = std::max(dShell, dSaveAs);
    qbench::Out("longest GUI-thread stall while another holds the lock: %.1f ms (target < 250 ms): %s\n", dWorst,
                qbench::Verdict(dWorst < 250));

    a.DetachDoc();
    a.ODBC_Destroy();
    docA.DeleteDoc();
    return 0;
}
