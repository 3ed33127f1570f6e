// A client's edits of a served database document against the same edits of
// a program on the database itself. A generated termbase (20,000 entries) is
// stored twice in one database, in one SQLite folder (two files) and in a
// private PostgreSQL server on loopback (two table prefixes): the real
// program (wqTerm, on a display of its own) serves the first copy once it
// has loaded it, and this process opens it as a client (tcClientIO) and the
// second copy directly (tcODBC). Each round, both in turn do what a user's
// edit does on 55 entries of their own, loaded first: check each out (each
// check-out timed), change it, and save the 55 in one save (timed); the
// database is then read by another program for the client's last save. The
// ratios of a round are the client's median check-out to the direct
// program's, and the client's save to the direct program's: both meet the
// same database and the same moment. Rounds repeat, after one that is not
// counted, until the medians of both ratios hold still within 2 % (21 to 61
// rounds).
// The whole run (this process, the program, its display and PostgreSQL)
// keeps to the core that was idlest at its start, above other work there,
// and the SQLite files are on memory: hand-overs between the client, the
// program and the database are then switches on one core and commits cost
// no wait for the disk, so that the ratios do not follow the load of the
// machine's other cores nor of its disk (the programs' homes, and the
// client's recovery copies, stay on disk).
// Targets: each median ratio within 10 % of the ratio this benchmark
// measured on the code of its writing (the table below), so that a change
// of the client, its server or what the program writes for it shows as a
// ratio grown. Beside each: the medians in milliseconds.
//
// Usage: bench_app_servededit [sqlite|postgresql ...] (default: both)
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "server/ClientIO.h"

#include "vkBenchDatabase.h"
#include "vkBenchOut.h"
#include "vkBenchServer.h"
#include "vkBenchStop.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <curl/curl.h>

#include <wx/init.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
const int kEntries = 20000;
const size_t kSaved = 55;

// The ratios measured on the code this benchmark was written for: the
// medians of fifteen runs beside the builds and tests of four other
// developers (load averages of 4 to 23 on 15 cores). Those of PostgreSQL
// lay within -7 % and +15 % of them; those of SQLite within -8 % and +10 %
// but for three runs of the busiest minutes (up to +28 %, and once +87 %).
struct tsToday
{
    double dCheckout;
    double dSave;
};
const std::map<std::string, tsToday> kToday = {
    {"sqlite", {7.08, 5.42}},
    {"postgresql", {4.79, 3.66}},
};
const double kAllowed = 1.10;

const wchar_t* const kServing = L"ann";
const wchar_t* const kUser = L"bob";
const wchar_t* const kPassword = L"bench-pass";

// One party's figures of one round.
struct tsTurn
{
    double dCheckoutMs = 0;
    double dSaveMs = 0;
};

// The entries [nFrom, nFrom + kSaved) of the document's first section.
std::vector<tcEntry*> tSlice(tcDocument& doc, size_t nFrom)
{
    std::vector<tcEntry*> a;
    tcNode* pSection = doc.GetSection(0);
    for (size_t i = nFrom; pSection && i < pSection->GetNumChildren() && a.size() < kSaved; ++i)
        if (auto* e = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i))))
            a.push_back(e);
    return a;
}

void tChange(tcEntry* e, int nRound)
{
    if (e->GetNumChildren() > 0)
        e->GetChild(0)->SetAttributeSByID(ATTR_SENSE_LABEL, (L"changed in round " + std::to_wstring(nRound)).c_str());
    e->SetChanged(true, false);
}

// One user's edit of 55 entries through io: loaded, each checked out
// (timed), changed, saved at once (timed). False (said) when a step failed.
bool tEditThrough(tcIO& io, tcDocument& doc, size_t nFrom, int nRound, bool bClient, tsTurn& turn)
{
    const std::vector<tcEntry*> aEntries = tSlice(doc, nFrom);
    auto* pODBC = dynamic_cast<tcODBC*>(&io);
    if (aEntries.size() != kSaved)
    {
        Out("too few entries for round %d\n", nRound);
        return false;
    }
    for (tcEntry* e : aEntries)
    {
        bool bDeleted = false;
        if (!io.LoadEntry(e, bDeleted, bClient))
        {
            Out("entry %u did not load\n", e->GetID());
            return false;
        }
    }
    if (pODBC)
        pODBC->m_pDb->CommitTrans();
    std::vector<double> aCheckouts;
    for (tcEntry* e : aEntries)
    {
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        const auto t0 = std::chrono::steady_clock::now();
        const bool bHeld = io.RequestCheckout(e, status, eChanged);
        aCheckouts.push_back(tMs(t0));
        if (!bHeld)
        {
            Out("entry %u was not checked out (status %d)\n", e->GetID(), status.m_nStatus);
            return false;
        }
    }
    for (tcEntry* e : aEntries)
        tChange(e, nRound);
    std::vector<tcEntry*> aWritten;
    const auto t0 = std::chrono::steady_clock::now();
    const int nSaved = io.Save(aWritten);
    turn.dSaveMs = tMs(t0);
    if (pODBC)
        pODBC->m_pDb->CommitTrans();
    turn.dCheckoutMs = tMedianOf(aCheckouts);
    // The client's save is stored at 1, the direct program's at 0.
    if (nSaved != (bClient ? 1 : 0))
    {
        Out("the save of round %d failed (%d)\n", nRound, nSaved);
        return false;
    }
    return true;
}

// The served and the direct copy of one database; false when a step failed.
bool tMeasure(const std::string& sName, const std::wstring& sServed, const std::wstring& sDirect,
              const std::string& sFolder, const std::string& sBinDir, const tsToday& today, tcCoreWatch& watch)
{
    tsTermbaseOptions options;
    options.nEntries = kEntries;
    const auto tStored = std::chrono::steady_clock::now();
    for (const std::wstring* p : {&sServed, &sDirect})
        if (!tStoreTermbase(options, *p, {{kServing, kPassword}, {kUser, kPassword}}))
        {
            Out("%s: the termbase could not be stored\n", sName.c_str());
            return false;
        }
    const double dStored = tMs(tStored);

    const std::string sHome = sFolder + "/program-" + sName;
    mkdir(sHome.c_str(), 0700);
    const unsigned nPort = FreePort();
    std::string sDoc = "ann:";
    for (const wchar_t* p = kPassword; *p; ++p)
        sDoc += static_cast<char>(*p);
    sDoc += "?odbc|" + std::string(sServed.begin(), sServed.end());
    const auto tStart = std::chrono::steady_clock::now();
    const pid_t program = Spawn("",
                                {"xvfb-run", "-a", sBinDir + "/wqTerm", "--nouserinteraction", "--serversetting",
                                 "port=" + std::to_string(nPort), "--serverstart", sDoc},
                                sHome, sHome + "/program.out");
    struct tsStopProgram
    {
        pid_t pid;
        ~tsStopProgram() { Stop(pid); }
    } stopProgram{program};
    if (!WaitFor(nPort, "/jsonrpc/ServerStatus/", "\"databases\":\"1\"", 120))
    {
        Out("%s: the program did not serve the database within 120 s\n", sName.c_str());
        return false;
    }
    const double dServing = tMs(tStart);
    // The program loads the entries in the background once it serves: the
    // rounds begin when that is done, as a team's serving program has long
    // done it.
    const pid_t nProgram = ProgramPid(program);
    if (nProgram <= 0 || !WaitUntilIdle(nProgram, 120))
    {
        Out("%s: the program %s\n", sName.c_str(), nProgram <= 0 ? "was not found" : "did not settle within 120 s");
        return false;
    }
    const double dSettled = tMs(tStart);

    tcDocument clientDoc;
    clientDoc.CreateDoc(L"");
    tcClientIO client;
    client.AttachDoc(&clientDoc);
    client.SetAuthCredentials(kUser, kPassword);
    int nPercent = 0;
    std::vector<wchar_t> aBuffer(8192);
    if (client.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str()) != 1 ||
        client.LoadDictionary(nPercent, aBuffer.data()) != 0)
    {
        Out("%s: the client could not open the served database\n", sName.c_str());
        return false;
    }
    tcDocument directDoc;
    tcODBC direct;
    if (!tOpenDirect(direct, directDoc, sDirect, kUser, kPassword, true))
    {
        Out("%s: the direct program could not open its copy\n", sName.c_str());
        return false;
    }
    Out("%s: %d entries stored twice in %.0f ms; the program served its copy %.0f ms after its start and had "
        "loaded it %.0f ms after; all on core %d\n",
        sName.c_str(), kEntries, dStored, dServing, dSettled, watch.Core());

    std::vector<std::vector<double>> aRatios(2);
    std::vector<double> aClientCheckout, aDirectCheckout, aClientSave, aDirectSave;
    bool bFailed = false;
    int nRound = 0, nDisturbed = 0, nInARow = 0, nMoves = 0;
    watch.AddGroup(program);
    // One round: both parties on 55 entries of their own, the one that
    // goes first taking turns. A round in which other work took more than
    // a twentieth of the core is not counted; after two such in a row the
    // run moves to the core that is idlest then.
    auto fRound = [&](bool bCounted) {
        const size_t nFrom = static_cast<size_t>(nRound) * kSaved;
        tsTurn c, d;
        const bool bClientFirst = nRound % 2 == 1;
        watch.Begin();
        for (int k = 0; k < 2 && !bFailed; ++k)
            bFailed = (k == 0) == bClientFirst ? !tEditThrough(client, clientDoc, nFrom, nRound, true, c)
                                               : !tEditThrough(direct, directDoc, nFrom, nRound, false, d);
        ++nRound;
        if (bFailed || !bCounted)
            return;
        if (watch.OthersShare() > 0.05)
        {
            ++nDisturbed;
            if (++nInARow == 2)
            {
                watch.MoveTo(IdlestCore(200, watch.Core()));
                ++nMoves;
                nInARow = 0;
            }
            return;
        }
        nInARow = 0;
        aClientCheckout.push_back(c.dCheckoutMs);
        aDirectCheckout.push_back(d.dCheckoutMs);
        aClientSave.push_back(c.dSaveMs);
        aDirectSave.push_back(d.dSaveMs);
        aRatios[0].push_back(d.dCheckoutMs > 0 ? c.dCheckoutMs / d.dCheckoutMs : 0.0);
        aRatios[1].push_back(d.dSaveMs > 0 ? c.dSaveMs / d.dSaveMs : 0.0);
    };
    // The first round, not counted, makes the connections and caches.
    fRound(false);
    const std::vector<tsStableMedian> settled = tStableMedians(
        aRatios, [&] { fRound(!bFailed); }, 21, 61, 0.02);
    if (nDisturbed)
        Out("%s: %d rounds not counted: other work took more than a twentieth of the core in each%s\n",
            sName.c_str(), nDisturbed,
            nMoves ? ("; the run moved " + (nMoves == 1 ? std::string("once") : std::to_string(nMoves) + " times") +
                      ", to core " + std::to_string(watch.Core()))
                         .c_str()
                   : "");

    // The client's last save is in the database, as another program reads
    // it: a save that stored nothing would be quick.
    size_t nStored = 0;
    if (!bFailed)
    {
        const std::vector<tcEntry*> aLast = tSlice(clientDoc, static_cast<size_t>(nRound - 1) * kSaved);
        const std::wstring sLabel = L"changed in round " + std::to_wstring(nRound - 1);
        tcDocument readDoc;
        tcODBC reader;
        if (tOpenDirect(reader, readDoc, sServed, kUser, kPassword))
        {
            for (tcEntry* e : aLast)
            {
                auto* pRead = dynamic_cast<tcEntry*>(readDoc.GetDictionary()->FindDescendantByID(e->GetID()));
                bool bDeleted = false;
                const wchar_t* sRead = pRead && reader.LoadEntry(pRead, bDeleted, false) && pRead->GetNumChildren()
                                           ? pRead->GetChild(0)->GetAttributeSByID(ATTR_SENSE_LABEL)
                                           : nullptr;
                nStored += sRead && sLabel == sRead ? 1 : 0;
            }
            reader.m_pDb->CommitTrans();
            reader.DetachDoc();
        }
        if (nStored != kSaved)
        {
            Out("%s: the database holds %zu of the %zu entries of the client's last save\n", sName.c_str(), nStored,
                kSaved);
            bFailed = true;
        }
    }
    client.DetachDoc();
    if (tcUserManager* p = clientDoc.GetUserManager())
        if (p->GetLoggedOnUser())
            p->Logoff(false);
    direct.DetachDoc();
    if (bFailed)
    {
        Out("%s: a round failed: MISSED\n", sName.c_str());
        return false;
    }

    struct tsFigure
    {
        const char* sWhat;
        const std::vector<double>& aClient;
        const std::vector<double>& aDirect;
        const tsStableMedian& ratio;
        double dToday;
    };
    const tsFigure aFigures[] = {
        {"check-out of one entry", aClientCheckout, aDirectCheckout, settled[0], today.dCheckout},
        {"save of 55 changed entries", aClientSave, aDirectSave, settled[1], today.dSave},
    };
    for (const tsFigure& f : aFigures)
    {
        const double dTarget = f.dToday * kAllowed;
        const double dRatio = f.ratio.dMedian;
        // A median that did not hold still is no ground for a verdict.
        const char* sVerdict = !f.ratio.bStable ? "not judged" : Verdict(dRatio <= dTarget);
        Out("%s, %s: client through the server %.2f ms, direct %.2f ms: ratio %.2fx (%s); today %.2fx, target "
            "<= %.2fx: %s\n",
            sName.c_str(), f.sWhat, tMedianOf(f.aClient), tMedianOf(f.aDirect), dRatio, f.ratio.Said().c_str(),
            f.dToday, dTarget, sVerdict);
    }
    return true;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> aNames;
    for (int i = 1; i < argc; ++i)
        aNames.push_back(argv[i]);
    if (aNames.empty())
        aNames = {"sqlite", "postgresql"};
    char sSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sSelfPath = nSelf > 0 ? std::string(sSelf, static_cast<size_t>(nSelf)) : std::string(argv[0]);
    const std::string sBinDir = sSelfPath.substr(0, sSelfPath.rfind('/'));

    // The programs' homes (the client's recovery copies among them) are on
    // disk, as a user's are; the SQLite files on memory, as PostgreSQL
    // writes without waiting for the disk: a commit costs the same whatever
    // else writes to the disk, and the client's three commits against the
    // direct program's one do not turn the ratio with the disk's load.
    std::string aFolders[2] = {"/tmp/bench-servededit-XXXXXX", "/dev/shm/bench-servededit-XXXXXX"};
    struct tsRemove
    {
        std::vector<std::string> a;
        ~tsRemove()
        {
            for (const std::string& s : a)
                std::filesystem::remove_all(s);
        }
    } remove;
    for (std::string& s : aFolders)
    {
        if (!mkdtemp(s.data()))
        {
            Out("no folder for the run could be made in %s\n", s.c_str());
            return 1;
        }
        remove.a.push_back(s);
        tRemoveOnStop(s);
    }
    const std::string& sFolder = aFolders[0];
    const std::string& sMemory = aFolders[1];
    // The client's settings and recovery copies stay in the run's folder.
    const std::string sClientHome = sFolder + "/client";
    mkdir(sClientHome.c_str(), 0700);
    setenv("HOME", sClientHome.c_str(), 1);
    setenv("XDG_STATE_HOME", (sClientHome + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sClientHome + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (sClientHome + "/data").c_str(), 1);
    // Everything of the run on one core, the one idlest now: a hand-over
    // from the client to the program, its threads and the database is a
    // switch on that core, not a wake-up of another core, whose cost
    // follows the machine's load; a core shared with other work slows the
    // client and the direct program alike.
    const int nCore = IdlestCore(500);
    if (!PinToCore(nCore))
        Out("the run could not be kept on core %d\n", nCore);
    tcCoreWatch watch(nCore);
    // Above other work on that core: work that lands there later takes its
    // turns between the run's, not in the middle of each hand-over.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        Out("the run keeps its priority (%s): other work on its core slows the client most\n", std::strerror(errno));
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init(argc, argv);
    if (!getenv("BENCH_LOG"))
        tQuietLog();
    tPromptSetNoUserInteraction(true);
    curl_global_init(CURL_GLOBAL_ALL);

    qtest::tcPostgreSQLServer postgresql;
    bool bOK = true;
    for (const std::string& sName : aNames)
    {
        auto itToday = kToday.find(sName);
        if (itToday == kToday.end())
        {
            Out("%s: not a database this benchmark knows\n", sName.c_str());
            bOK = false;
            continue;
        }
        std::wstring sServed, sDirect;
        if (sName == "sqlite")
        {
            const std::wstring sDir(sMemory.begin(), sMemory.end());
            sServed = sDir + L"/served.sqlite|bs_";
            sDirect = sDir + L"/direct.sqlite|bd_";
        }
        else
        {
            if (!postgresql.Start())
            {
                Out("%s: not measured: %s; skipped\n", sName.c_str(), postgresql.Error().c_str());
                bOK = false;
                continue;
            }
            watch.AddFolder(postgresql.Dir());
            const std::wstring sSource = tPostgreSQLSource(postgresql);
            sServed = sSource + L"|bs_";
            sDirect = sSource + L"|bd_";
        }
        bOK = tMeasure(sName, sServed, sDirect, sFolder, sBinDir, itToday->second, watch) && bOK;
    }
    return bOK ? 0 : 1;
}
