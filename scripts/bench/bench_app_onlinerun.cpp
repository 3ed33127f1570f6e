// The whole online publishing run and its upload, each against a baseline
// measured in the same run:
//  1. (run second) the shared termbase of 100,000 entries published into command files
//     (no address, nothing uploaded) against the HTML export of both its
//     sections, in rounds of both taking turns until the median of their
//     ratio holds still (target: within 4x and under 2 minutes);
//  2. 20 command files of 512 KiB zipped and posted through the upload
//     queue to a loopback peer, the progress window following them, against
//     packing the same files plus the same posts made by a bare libcurl loop
//     (target: within 1.3x).
// Needs a display (xvfb-run -a).
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "../../tests/support/vkLoopbackPeer.cpp"

#include "exporters/DlgQueueProgress.h"
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingRun.h"
#include "exporters/OnlinePublishingUpload.h"
#include "exporters/OnlineSectionExport.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "io/vkExportOptions.h"
#include "services/vkHTTPAccess.h"

#include <curl/curl.h>
#include <wx/evtloop.h>

#include <clocale>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

// The loopback peer scales its waits for sanitized test runs; a benchmark runs unscaled.
namespace qtest
{
int TimeScale() { return 1; }
}

using namespace qbench;

namespace
{
size_t tDiscard(char*, size_t n, size_t m, void*)
{
    return n * m;
}

// Runs the toolkit's events until the upload window has finished.
void tRunUntilUploaded()
{
    while (g_pQueueProgressDialog)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    wxTheApp->Yield(true);
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!tStartProgram("bench_app_onlinerun", argc, argv))
        return 0;
    tQuietLog();
    const std::string sBase = "/tmp/bench_onlinerun_" + std::to_string(getpid());
    std::filesystem::create_directories(sBase);

    // 1. Twenty command files of 512 KiB through the upload queue.
    if (!tCURLInit())
    {
        Out("tCURLInit failed\n");
        return 1;
    }
    qtest::tcLoopbackPeer peer;
    peer.SetDefaultReply(qtest::tsPeerReply::Text("<result>Success</result>"));
    const std::string sURL = peer.URL("/publish.php");
    tsOnlinePublishingContext ctx;
    ctx.m_Options.m_sPublishURL = tFromUTF8(sURL);
    ctx.m_Options.m_sPublishPassword = L"bench";
    ctx.m_Writer.Open(tFromUTF8(sBase + "/upload"));
    std::mt19937 random(7);
    for (int f = 0; f < 20; ++f)
    {
        if (f)
            ctx.m_Writer.NextFile();
        // Statements with varied words, so that the archives are of a
        // realistic size rather than a few bytes of repeats.
        std::string s;
        while (s.size() < 512 * 1024 - 200)
        {
            s += "INSERT INTO `ti` VALUES('";
            for (int w = 0; w < 12; ++w)
                s += static_cast<char>('a' + random() % 26), s += static_cast<char>('a' + random() % 26),
                    s += static_cast<char>('a' + random() % 26), s += ' ';
            s += "'," + std::to_string(random() % 10000000) + ",100,1,0);\n";
        }
        ctx.m_Writer.WriteRaw(s);
    }
    ctx.m_Writer.Close();
    // Packing alone, into archives of their own names.
    auto t0 = std::chrono::steady_clock::now();
    for (const std::wstring& sFile : ctx.m_Writer.m_asFiles)
        tPackOnlineCommandFile(sFile, sFile + L".packed.zip");
    const double dPack = tMs(t0);
    t0 = std::chrono::steady_clock::now();
    ctx.QueueUploads();
    const double dQueued = tMs(t0);
    while (g_pUploadWorkQueue && g_pUploadWorkQueue->GetNumUnfinishedJobs() > 0)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    const double dPosted = tMs(t0);
    tRunUntilUploaded();
    const double dQueue = tMs(t0);
    const size_t nPosted = peer.NumRequests();

    // The same archives posted by a bare loop with the same fields.
    t0 = std::chrono::steady_clock::now();
    long long nZipBytes = 0;
    for (const std::wstring& sFile : ctx.m_Writer.m_asFiles)
    {
        const std::string sZip = tToUTF8(sFile) + ".zip";
        nZipBytes += static_cast<long long>(std::filesystem::file_size(sZip));
        CURL* p = curl_easy_init();
        curl_mime* pForm = curl_mime_init(p);
        curl_mimepart* pPart = curl_mime_addpart(pForm);
        curl_mime_name(pPart, "file1");
        curl_mime_filedata(pPart, sZip.c_str());
        const std::pair<const char*, std::string> aFields[] = {
            {"submit", "send"}, {"magic", tOnlinePublishingMagic()}, {"uploadpass", "bench"}};
        for (const auto& [sName, sValue] : aFields)
        {
            pPart = curl_mime_addpart(pForm);
            curl_mime_name(pPart, sName);
            curl_mime_data(pPart, sValue.c_str(), CURL_ZERO_TERMINATED);
        }
        curl_easy_setopt(p, CURLOPT_URL, sURL.c_str());
        curl_easy_setopt(p, CURLOPT_MIMEPOST, pForm);
        curl_easy_setopt(p, CURLOPT_WRITEFUNCTION, &tDiscard);
        curl_easy_perform(p);
        curl_mime_free(pForm);
        curl_easy_cleanup(p);
    }
    const double dBare = tMs(t0);
    Out("20 files of 512 KiB (%.1f MB zipped): %zu posts\n", double(nZipBytes) / 1e6, nPosted);
    Out("bare libcurl loop over the archives (baseline): %8.1f ms\n", dBare);
    Out("packing the 20 archives at level 9 alone:        %8.1f ms\n", dPack);
    Out("upload queue: packed and queued after %.1f ms, all posted after %.1f ms, window closed after %.1f ms\n",
        dQueued, dPosted, dQueue);
    // The queue posts while it packs the next file, so its posts are
    // measured against packing plus the bare posts.
    const double dBaseline = dPack + dBare;
    Out("baseline, packing then the bare posts:          %8.1f ms\n", dBaseline);
    Out("queue until the last post / baseline: %.2f  (target <= 1.3): %s\n", dBaseline > 0 ? dPosted / dBaseline : 0.0,
        qbench::Verdict(dBaseline > 0 && dPosted / dBaseline <= 1.3));
    Out("queue until the window closed (100 ms polling) / baseline: %.2f\n", dBaseline > 0 ? dQueue / dBaseline : 0.0);
    // 2. The whole document.
    tcDocument doc;
    BuildTermbase(doc);
    size_t nEntries = 0;
    for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
        nEntries += doc.GetDictionary()->GetLanguage(i)->GetNumChildren();
    SExportOptions options;
    tsHTMLOptions html;
    tsOnlinePublishingOptions record;
    record.m_sTablePrefix = L"t";
    record.m_bOutputDropTables = record.m_bOutputCreateTables = true;
    record.m_bOutputDeleteEntries = true;
    GetDefaultReplacements(record.m_aReplacements);
    record.m_aSuffixes = {L"!", L"?"};
    int nHTML = 1, nOnline = 1, nRound = 0;
    size_t nFiles = 0;
    long long nBytes = 0;
    std::vector<double> aHTML, aOnline;
    // Each round writes into folders of its own, removed after it.
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            const std::string sRound = sBase + "/round" + std::to_string(++nRound);
            std::filesystem::create_directories(sRound + "/sql");
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
                nHTML = std::min(nHTML, tExportHTMLSection(&doc, doc.GetDictionary()->GetLanguage(i), options, html,
                                                           tFromUTF8(sRound + "/section" + std::to_string(i) + ".html")));
            aHTML.push_back(tMs(t0));
            record.m_sOutputFolder = tFromUTF8(sRound + "/sql");
            t0 = std::chrono::steady_clock::now();
            nOnline = std::min(nOnline, Export_OnlinePublishing(&doc, options, &record));
            aOnline.push_back(tMs(t0));
            nFiles = 0;
            nBytes = 0;
            for (const auto& e : std::filesystem::directory_iterator(sRound + "/sql"))
            {
                ++nFiles;
                nBytes += static_cast<long long>(e.file_size());
            }
            std::error_code ec;
            std::filesystem::remove_all(sRound, ec);
            return aHTML.back() > 0 ? aOnline.back() / aHTML.back() : 0.0;
        },
        3, 7);
    const double dHTML = qbench::tMedianOf(aHTML), dOnline = qbench::tMedianOf(aOnline);
    Out("document: %zu entries in %d sections; command files %zu, %.1f MB\n", nEntries,
        doc.GetDictionary()->GetNumSections(), nFiles, double(nBytes) / 1e6);
    Out("HTML export of both sections (baseline): %9.1f ms, result %d\n", dHTML, nHTML);
    Out("whole online publish, no upload:         %9.1f ms, result %d  (target < 120000 ms): %s\n", dOnline, nOnline,
        qbench::Verdict(dOnline < 120000));
    Out("publish / HTML: %.2f, %s  (target <= 4): %s\n", ratio.dMedian, ratio.Said().c_str(),
        qbench::Verdict(ratio.dMedian > 0 && ratio.dMedian <= 4));

    // The section exports alone, as the run calls them: what the run adds
    // around them (deletes, indexes, styles.css, the ID map) is the rest.
    {
        tsOnlinePublishingContext sections;
        std::wstring sError;
        record.m_sOutputFolder = tFromUTF8(sBase + "/sections");
        tPrepareOnlineContext(sections, &doc, record, sError);
        for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
            for (tcNode* p : doc.GetDictionary()->GetLanguage(i)->GetChildren())
                sections.m_aEntryIDs[p->GetID()] = sections.m_nNextEntryID++;
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < doc.GetDictionary()->GetNumSections(); ++i)
            ExportSection(sections, &doc, doc.GetDictionary()->GetLanguage(i));
        const double dSections = tMs(t0);
        Out("section exports alone: %9.1f ms (%.2f x HTML); the run adds %.1f ms around them\n", dSections,
            dHTML > 0 ? dSections / dHTML : 0.0, dOnline - dSections);
    }
    // The statements before the sections: mostly the batched deletes, one
    // statement to a file.
    {
        tsOnlinePublishingContext first;
        std::wstring sError;
        record.m_sOutputFolder = tFromUTF8(sBase + "/first");
        tPrepareOnlineContext(first, &doc, record, sError);
        t0 = std::chrono::steady_clock::now();
        ExportFirst(first);
        first.m_Writer.Close();
        const double dFirst = tMs(t0);
        Out("statements before the sections (drops, creates, deletes): %.1f ms, %zu files\n", dFirst,
            first.m_Writer.m_asFiles.size());
    }
    doc.DeleteDoc();
    doc.ClearDeleted();

    std::error_code ec;
    std::filesystem::remove_all(sBase, ec);
    return nOnline == 1 && nPosted == 20 ? 0 : 1;
}
