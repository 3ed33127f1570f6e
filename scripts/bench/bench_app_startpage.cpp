// The start page's backups page over a folder of 10,000 files (100 sub-folders
// of 100 files), against a plain recursive listing of the same folder
// (wxDir::GetAllFiles) measured in the same run. Target: under 100 ms and at
// most 3 times the listing. Each figure is the best of five runs, after one
// warm-up run that fills the file-system cache.
#include "foundation/vkFile.h"
#include "settings/vkOptions.h"
#include "menus/StartPage.h"
#include "vkBenchTiming.h"

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int kFolders = 100;
const int kFilesPerFolder = 100;

// One call to warm the caches, then the best of nRuns or more.
template <class F> double BestMs(F f, int nRuns = 5)
{
    f();
    return qbench::tBestMs(nRuns, f);
}

std::string MakeFolder()
{
    char sTemplate[] = "/tmp/bench-startpage-XXXXXX";
    const char* sDir = mkdtemp(sTemplate);
    if (!sDir)
        std::exit(1);
    for (int d = 0; d < kFolders; ++d)
    {
        const std::string sSub = std::string(sDir) + "/Backup " + std::to_string(d);
        mkdir(sSub.c_str(), 0700);
        for (int f = 0; f < kFilesPerFolder; ++f)
        {
            std::ofstream out(sSub + "/Termbase " + std::to_string(f) + " (auto).wqdict");
            out << std::string(static_cast<size_t>(100 + f), 'x');
        }
    }
    return sDir;
}
}

int main()
{
    wxInitializer init;
    const std::string sDir = MakeFolder();
    g_Options.m_sBackupFolder = wxString::FromUTF8(sDir).ToStdWstring();

    size_t nListed = 0;
    const double dList = BestMs([&] {
        wxArrayString asFiles;
        wxDir::GetAllFiles(wxString::FromUTF8(sDir), &asFiles, "*.*", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        nListed = asFiles.size();
    });
    // The page's own listing step alone, for where the time goes.
    const double dFind = BestMs([&] {
        std::vector<std::wstring> asFiles;
        tFindAllFilesW(asFiles, g_Options.m_sBackupFolder, L"*.*", true);
    });
    CStartPageBackups backups;
    size_t nBytes = 0;
    const double dPage = BestMs([&] {
        std::string sOut;
        backups.GeneratePage(sOut);
        nBytes = sOut.size();
    });
    std::printf("tFindAllFilesW alone: %.1f ms\n", dFind);
    std::printf("files: %zu listed, %zu on the page, %zu bytes of HTML\n", nListed, backups.m_asFiles.size(), nBytes);
    const double dRatio = dList > 0 ? dPage / dList : 0.0;
    std::printf("%-34s %8.1f ms   baseline %-24s %8.1f ms   ratio %5.2f   target 100 ms, ratio 3: %s\n",
                "backups page (10,000 files)", dPage, "wxDir::GetAllFiles", dList, dRatio,
                dPage < 100 && dRatio <= 3 ? "met" : "MISSED");
    std::system(("rm -rf '" + sDir + "'").c_str());
    return 0;
}
