// Save As of a database document into the SQLite file it lives in (a new
// table prefix of the same file), as the program does it: a new source
// writes the copy, then the old source ends its session and logs its user
// off. Set against the write of the copy alone (the save's own time) and
// against a Save As of the same document into a file of its own, both in
// the same run. Target: the whole step within 2 times the save's own time.
// Medians of at least 7 rounds, repeated until the median of the rounds'
// ratio of the whole step to the save's own time holds still; the entry
// count is the first argument (2,000).
#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"
#include "vkBenchStop.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string tErrors(const tcIO& s, bool bLoad)
{
    std::string r;
    for (const auto& e : bLoad ? s.GetLoadErrors() : s.GetSaveErrors())
        r += wxString(e).utf8_string() + "; ";
    return r;
}

// The document opened from the file with the user's log-on and loaded
// whole, as before a Save As; null with the reason printed.
std::unique_ptr<tcODBC> tOpen(tcDocument& doc, const std::wstring& sSource)
{
    auto p = std::make_unique<tcODBC>();
    p->SetDoc(&doc);
    p->m_nNumThreads = 0;
    p->SetAuthCredentials(L"bench", L"bench-pass");
    if (p->OpenDatasource(sSource.c_str()) != 1)
    {
        qbench::Out("the document could not be opened: %s\n", tErrors(*p, true).c_str());
        return nullptr;
    }
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0;
    for (int i = 0, n = 1; i < 40 && n > 0; ++i)
        n = p->LoadDictionary(nPercent, aBuffer.data());
    p->AttachDoc(&doc);
    bool bCancelled = false, bInvalidated = false;
    if (!p->LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated))
    {
        qbench::Out("the document could not be loaded whole: %s\n", tErrors(*p, true).c_str());
        return nullptr;
    }
    p->EndReads();
    p->m_pDb->CommitTrans();
    return p;
}

// A Save As of doc into sTarget on the calling thread, its time put into
// aTimes; fAfter runs at once after it, and the two together are timed into
// *paWhole. Whether it stored, saying why not.
bool tTimedSaveAs(tcDocument& doc, const std::wstring& sTarget, const char* sWhat, std::vector<double>& aTimes,
                  const std::function<void()>& fAfter = {}, std::vector<double>* paWhole = nullptr)
{
    tcODBC copy;
    copy.SetDoc(&doc);
    copy.m_nNumThreads = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const int n = copy.SaveAs(sTarget.c_str(), nullptr);
    aTimes.push_back(qbench::tMs(t0));
    if (fAfter)
        fAfter();
    if (paWhole)
        paWhole->push_back(qbench::tMs(t0));
    copy.DetachDoc();
    if (n != 1)
        qbench::Out("the Save As %s failed: %s\n", sWhat, tErrors(copy, false).c_str());
    return n == 1;
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    char sTemplate[] = "/tmp/quarn_dbsaveas_XXXXXX";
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
    const std::wstring sDirW(sDir.begin(), sDir.end());
    const std::wstring sFile = sDirW + L"/shared.sqlite";

    qbench::tsTermbaseOptions options;
    options.nEntries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    options.nSenses = 3;
    {
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"admin", nullptr);
        doc.GetUserManager()->Logon(L"bench", L"bench-pass");
        tcODBC s;
        s.SetDoc(&doc);
        s.m_nNumThreads = 0;
        if (s.SaveAs((sFile + L"|ba_").c_str(), nullptr) != 1)
        {
            qbench::Out("the first Save As failed: %s\n", tErrors(s, false).c_str());
            return 1;
        }
        s.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    std::vector<double> aOwnFile, aWrite, aWhole;
    bool bFailed = false;
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&]() -> double {
            if (bFailed)
                return 0;
            const int r = static_cast<int>(aWhole.size());
            tcDocument doc;
            doc.CreateDoc(L"Terminology");
            std::unique_ptr<tcODBC> pOld = tOpen(doc, sFile + L"|ba_");
            if (!pOld)
            {
                bFailed = true;
                return 0;
            }
            // The baseline: the same document saved as into a file of its own.
            if (!tTimedSaveAs(doc, sDirW + L"/own" + std::to_wstring(r) + L".sqlite|bo_", "into a file of its own",
                              aOwnFile))
            {
                bFailed = true;
                return 0;
            }
            // Into the same file, then the old source goes as the program's
            // frame lets it go.
            if (!tTimedSaveAs(
                    doc, sFile + L"|bc" + std::to_wstring(r) + L"_", "into the same file", aWrite,
                    [&] {
                        pOld->DetachDoc();
                        pOld.reset();
                    },
                    &aWhole))
            {
                bFailed = true;
                return 0;
            }
            doc.DeleteDoc();
            doc.ClearDeleted();
            return aWrite.back() > 0 ? aWhole.back() / aWrite.back() : 0;
        },
        7, 21);
    if (bFailed)
        return 1;
    const double dOwn = qbench::tMedianOf(aOwnFile), dWrite = qbench::tMedianOf(aWrite),
                 dWhole = qbench::tMedianOf(aWhole);
    qbench::Out("Save As of a %d-entry termbase opened from an SQLite file with a user's log-on, medians of %d rounds\n",
                options.nEntries, ratio.nRounds);
    qbench::Out("  into a file of its own:                      %8.1f ms\n", dOwn);
    qbench::Out("  into its own file, the copy written:         %8.1f ms (the save's own time)\n", dWrite);
    qbench::Out("  into its own file, the old session ended:    %8.1f ms, %.2f x the save's own time, %.2f x the "
                "file of its own\n",
                dWhole, dWrite > 0 ? dWhole / dWrite : 0, dOwn > 0 ? dWhole / dOwn : 0);
    qbench::Out("  the whole step over the save's own time, by round: %.2f x (%s)\n", ratio.dMedian,
                ratio.Said().c_str());
    const bool bMet = dWrite > 0 && dWhole <= 2 * dWrite;
    qbench::Out("target: the whole step within 2 x the save's own time: %s\n", qbench::Verdict(bMet));

    return 0;
}
