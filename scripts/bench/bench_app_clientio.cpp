// The served-document client on the shared 100,000-entry termbase, served
// on loopback by the document server of the same process:
// 1. opening (construction data and 100,000 stubs), target < 3 s;
// 2. LoadAll of every entry, target < 60 s, against the node-stream round
//    trip (write, hex, unhex, read) of the same entries without HTTP;
// 3. saving 1,000 changed entries, target < 5 s, against the same round
//    trip of those entries.
#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "server/ClientIO.h"
#include "server/vkDocumentServer.h"
#include "services/vkToolPlugins.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"

#include <curl/curl.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <clocale>

using namespace qbench;

namespace
{
// Write, hex-encode, decode and read back each entry into a fresh node.
double RoundTripMs(tcDocument& doc, const std::vector<tcNode*>& aEntries)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (tcNode* p : aEntries)
    {
        wxMemoryOutputStream out;
        TestCached_WriteNodeToStream(&doc, &out, p, true);
        std::vector<unsigned char> a(out.GetLength());
        out.CopyTo(a.data(), a.size());
        const std::wstring sHex = tBinToHexHelper(a.data(), static_cast<int>(a.size()));
        int n = 0;
        std::unique_ptr<unsigned char[]> pBytes(tHexToBinHelper(sHex, n));
        wxMemoryInputStream in(pBytes.get(), static_cast<size_t>(n));
        std::unique_ptr<tcNode> pFresh(doc.AllocateElementByID(ID_ENTRY, false, true));
        if (!TestCached_ReadNodeFromStream(&doc, &in, pFresh.get()))
            Out("round trip failed\n");
    }
    return tMs(t0);
}

void Figure(const char* sName, double dMs, double dBaseMs, double dTargetMs)
{
    Out("%-40s %10.0f ms  baseline %8.0f ms  ratio %6.1fx  target < %.0f ms: %s\n", sName, dMs, dBaseMs,
        dBaseMs > 0 ? dMs / dBaseMs : 0.0, dTargetMs, dMs < dTargetMs ? "met" : "MISSED");
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    if (!getenv("BENCH_LOG")) tQuietLog();
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    curl_global_init(CURL_GLOBAL_ALL);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");

    tcDocument doc;
    tsTermbaseOptions o;
    o.bTerms = true;
    BuildTermbase(doc, o);
    tcUserManager* pUsers = doc.GetUserManager();
    pUsers->AddUser(L"bench", L"pw", L"Bench", L"", nullptr);
    pUsers->SetEnabled(true);
    g_App.AppSetDoc(&doc);
    tServerAttachDocument(&doc);
    tServerManagerInit();
    tStartVantorServer(false);
    const unsigned nPort = tServerPort();
    std::vector<tcNode*> aAll;
    for (int i = 0; i < doc.GetNumSections(); ++i)
        for (tcNode* p : doc.GetSection(i)->GetChildren())
            aAll.push_back(p);
    Out("served on port %u: %zu entries\n", nPort, aAll.size());

    const double dRoundTrip = RoundTripMs(doc, aAll);
    const std::vector<tcNode*> aThousand(aAll.begin(), aAll.begin() + 1000);
    const double dRoundTrip1000 = RoundTripMs(doc, aThousand);

    tcDocument client;
    client.CreateDoc(L"");
    tcClientIO io;
    io.AttachDoc(&client);
    io.SetAuthCredentials(L"bench", L"pw");
    auto t0 = std::chrono::steady_clock::now();
    const int nOpen = io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str());
    int nPercent = 0;
    std::vector<wchar_t> aBuffer(8192);
    const int nLoad = nOpen > 0 ? io.LoadDictionary(nPercent, aBuffer.data()) : -1;
    const double dOpen = tMs(t0);
    if (nLoad != 0 || io.GetNumStubs() != aAll.size())
        Out("open failed (%d, %d, %zu stubs)\n", nOpen, nLoad, io.GetNumStubs());
    // The open's baseline: the server's entry lists alone, without HTTP,
    // JSON or the stubs built.
    tcVantorServer direct;
    direct.m_bGuestAllowEntryList = true;
    t0 = std::chrono::steady_clock::now();
    direct.EntryLists(L"");
    Figure("1 open (100,000 stubs)", dOpen, tMs(t0), 3000);

    bool b1 = false, b2 = false;
    t0 = std::chrono::steady_clock::now();
    const bool bAll = io.LoadAll(nullptr, false, nullptr, b1, b2);
    const double dLoadAll = tMs(t0);
    if (!bAll || io.GetNumFullyLoaded() != aAll.size())
        Out("LoadAll failed (%zu loaded)\n", io.GetNumFullyLoaded());
    Figure("2 LoadAll (100,000 entries)", dLoadAll, dRoundTrip, 60000);

    int nChanged = 0;
    for (int i = 0; i < client.GetNumSections() && nChanged < 1000; ++i)
        for (tcNode* p : client.GetSection(i)->GetChildren())
        {
            if (nChanged == 1000)
                break;
            static_cast<tcEntry*>(p)->SetChanged(true, false);
            ++nChanged;
        }
    std::vector<tcEntry*> aUnused;
    t0 = std::chrono::steady_clock::now();
    const int nSave = io.Save(aUnused);
    const double dSave = tMs(t0);
    if (nSave != 1)
        Out("save failed (%d)\n", nSave);
    Figure("3 save (1,000 changed entries)", dSave, dRoundTrip1000, 5000);

    io.DetachDoc();
    pUsers->Logoff(false);
    client.GetUserManager()->Logoff(false);
    tStopVantorServer();
    tServerDetachDocument(&doc);
    g_App.AppSetDoc(nullptr);
    return 0;
}
