// Times the main frame's timer tick when nothing changed: 10,000 ticks with
// a document open and automatic backups on, against 10,000 calls of an empty
// handler, and counts the title and status-field writes among them (there
// must be none).
// Watch folders: the same ticks with a document whose watch folders are not
// due (within 5 % of the ticks without), and one poll over a folder of
// 10,000 files of another kind against a bare listing of that folder.
// Each pair takes turns, five rounds or more until the median of their
// ratio holds still; the best of each is the figure.
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchTiming.h"
#include "shell/KelvoniLexFrm.h"

#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkOptions.h"
// Watch folders
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "settings/vkConfig.h"
#include "services/vkWatchFolders.h"

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
constexpr int kTicks = 10000;


class tcCountingFrame : public CFrameWindow
{
public:
    tcCountingFrame() : CFrameWindow("bench", wxDefaultPosition, wxSize(800, 600)) {}
    void SetTitle(const wxString& sTitle) override
    {
        ++m_nTitleWrites;
        CFrameWindow::SetTitle(sTitle);
    }
    unsigned m_nTitleWrites = 0;
};

class tcCountingStatusBar : public wxStatusBar
{
public:
    explicit tcCountingStatusBar(wxWindow* pParent) : wxStatusBar(pParent, wxID_ANY) {}
    unsigned m_nWrites = 0;

protected:
    // Every field text that reaches the bar passes here.
    void DoUpdateStatusText(int nField) override
    {
        ++m_nWrites;
        wxStatusBar::DoUpdateStatusText(nField);
    }
};

// The baseline: a timer handler that does nothing, called the same way.
class tcEmptyHandler
{
public:
    // Polymorphic like the frame, so that both calls go the same way.
    virtual ~tcEmptyHandler() = default;
    void OnTimer(wxTimerEvent&) { ++m_nCalls; }
    volatile unsigned m_nCalls = 0;
};

// A data source name, so that the folder approval has its settings path.
class tcNamedIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "bench.wqtbase"; }
};

using qbench::tTimeMs;

}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_frametick", argc, argv))
        return 0;

    tcDocument doc;
    g_App.AppSetDoc(&doc);
    g_App.AppSetDoc(&doc);
    g_Options.m_bDoAutomaticBackups = true;
    g_Options.m_nAutomaticBackupInterval = 3600;
    g_Options.m_bShowWordCount = true;

    tcCountingFrame* pFrame = new tcCountingFrame;
    pFrame->m_FrameTimer.Stop();
    pFrame->m_TimerQ.Stop();
    pFrame->m_UserIdleTimer.Stop();
    tcCountingStatusBar* pBar = new tcCountingStatusBar(pFrame);
    const int anWidths[] = {-1, 90, 300};
    pBar->SetFieldsCount(3, anWidths);
    pFrame->SetStatusBar(pBar);
    pFrame->m_pStatusBar = pBar;

    wxTimerEvent event(pFrame->m_FrameTimer);
    // The first ticks build the status fields and the title once.
    for (int i = 0; i < 3; ++i)
        pFrame->FrmTimer(event);
    pFrame->m_nTitleWrites = 0;
    pBar->m_nWrites = 0;

    tcEmptyHandler empty;
    void (tcEmptyHandler::*volatile pfnEmpty)(wxTimerEvent&) = &tcEmptyHandler::OnTimer;
    void (CFrameWindow::*volatile pfnTick)(wxTimerEvent&) = &CFrameWindow::FrmTimer;

    double dEmpty = 0, dTicks = 0;
    qbench::tBestInTurns(
        [&] {
            return tTimeMs([&] {
                for (int i = 0; i < kTicks; ++i)
                    (empty.*pfnEmpty)(event);
            });
        },
        [&] {
            return tTimeMs([&] {
                for (int i = 0; i < kTicks; ++i)
                    (pFrame->*pfnTick)(event);
            });
        },
        dEmpty, dTicks);

    std::printf("frame ticks, nothing changed: %d ticks in %.3f ms (%.3f us per tick; target 20 ms): %s\n", kTicks,
                dTicks, dTicks * 1000.0 / kTicks, qbench::Verdict(dTicks <= 20));
    std::printf("empty handler calls:          %d calls in %.3f ms\n", kTicks, dEmpty);
    std::printf("ratio ticks / empty calls:    %.1f\n", dEmpty > 0 ? dTicks / dEmpty : 0.0);
    std::printf("SetTitle calls among the ticks: %u; status-field updates: %u\n", pFrame->m_nTitleWrites,
                pBar->m_nWrites);

    // ---- watch folders
    char sTemplate[] = "/tmp/bench_watch_XXXXXX";
    const std::string sRoot = mkdtemp(sTemplate) ? sTemplate : "";
    const std::string sFolder = sRoot + "/in";
    mkdir(sFolder.c_str(), 0700);
    for (int i = 0; i < 10000; ++i)
    {
        char sName[64];
        std::snprintf(sName, sizeof sName, "/incoming-%05d.txt", i);
        if (FILE* f = std::fopen((sFolder + sName).c_str(), "w"))
            std::fclose(f);
    }
    tCreateSettingsFile(wxString::FromUTF8(sRoot + "/bench.conf"));
    tcNamedIO io;
    g_App.AppSetIO(&io);
    tcDocument watched;
    tcProperties* pProps = watched.GetProperties();
    pProps->SetProperty(tTYPE_STRING, L"WatchFolders", L"WatchFolders", tFromUTF8(sFolder));
    pProps->SetProperty(tTYPE_STRING, L"WatchFolders", L"ImportFileTypes", L"*.xml");
    // Never due while the ticks run.
    pProps->SetProperty(tTYPE_INTEGER, L"WatchFolders", L"CheckIntervalMilliseconds", L"2000000000");
    g_pConfig->Write("/PerDatasource/bench_wqtbase/WatchFolders/Approved", wxString(tWatchFolderApprovalText(&watched)));

    double dPlain = 0, dWatched = 0;
    qbench::tBestInTurns(
        [&] {
            g_App.AppSetDoc(&doc);
            return tTimeMs([&] {
                for (int i = 0; i < kTicks; ++i)
                    (pFrame->*pfnTick)(event);
            });
        },
        [&] {
            g_App.AppSetDoc(&watched);
            tGetWatchFolderState() = 0;
            return tTimeMs([&] {
                for (int i = 0; i < kTicks; ++i)
                    (pFrame->*pfnTick)(event);
            });
        },
        dPlain, dWatched);
    std::printf("ticks, watch folders not due:  %d ticks in %.3f ms against %.3f ms without (ratio %.3f; target "
                "within 5 %%): %s\n",
                kTicks, dWatched, dPlain, dPlain > 0 ? dWatched / dPlain : 0.0,
                qbench::Verdict(dPlain > 0 && dWatched / dPlain <= 1.05));

    pProps->SetProperty(tTYPE_INTEGER, L"WatchFolders", L"CheckIntervalMilliseconds", L"1");
    tWatchFoldersReread();
    g_pConfig->Write("/PerDatasource/bench_wqtbase/WatchFolders/Approved", wxString(tWatchFolderApprovalText(&watched)));
    double dPoll = 0, dList = 0;
    size_t nListed = 0;
    qbench::tBestInTurns(
        [&] {
            return tTimeMs([&] {
                wxDir dir(wxString::FromUTF8(sFolder));
                wxString sName;
                nListed = 0;
                for (bool b = dir.GetFirst(&sName, wxString(), wxDIR_FILES); b; b = dir.GetNext(&sName))
                    ++nListed;
            });
        },
        [&] { return tTimeMs([&] { WatchFolderManager_Update(&watched, 1); }); }, dList, dPoll);
    std::printf("one poll over %zu files, none of the kind: %.3f ms against %.3f ms for a bare listing (ratio %.2f; "
                "target under 50 ms): %s\n",
                nListed, dPoll, dList, dList > 0 ? dPoll / dList : 0.0, qbench::Verdict(dPoll < 50));

    g_App.AppSetIO(nullptr);
    tDeleteSettingsFile();
    for (int i = 0; i < 10000; ++i)
    {
        char sName[64];
        std::snprintf(sName, sizeof sName, "/incoming-%05d.txt", i);
        unlink((sFolder + sName).c_str());
    }
    rmdir(sFolder.c_str());
    unlink((sRoot + "/bench.conf").c_str());
    rmdir(sRoot.c_str());

    g_App.AppSetDoc(nullptr);
    g_App.AppSetDoc(nullptr);
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
