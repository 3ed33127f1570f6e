// Times the user statistics over the shared termbase generator's document
// with 200,000 entries (two sections, no senses), last changed on 1,000 days
// by 20 users: the page (stamps read, bucketed and charted for everybody and
// each user, all days and the default 180) and the export (from scratch,
// and as the dialog does it after the page), each against one
// plain pass that reads both stamps of every entry, in the same run. Target:
// page and export under 300 ms and at most 2 times the pass.
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "preview/vkHtmlProvider.h"
#include "users/DlgUserStats.h"

#include <wx/filefn.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>

namespace
{
using qbench::Out;

// What any reader of the stamps must do at least: find both attributes of
// every entry and read their values.
size_t tReadBothStamps(tcDocument& doc)
{
    size_t nSum = 0;
    tcDictionary* pRoot = doc.GetDictionary();
    for (int s = 0; s < pRoot->GetNumSections(); ++s)
        for (tcNode* pEntry : pRoot->GetLanguage(s)->GetChildren())
        {
            const std::wstring sDate = pEntry->GetAttributeSByID(qbench::ATTR_ENTRY_MODIFIED);
            nSum += sDate.size() + static_cast<size_t>(pEntry->GetAttributeIByID(qbench::ATTR_ENTRY_MODIFIEDBY));
        }
    return nSum;
}
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!qbench::tStartProgram("bench_app_userstats", argc, argv))
        return 0;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    g_nHTMLProvider = 0;
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 200000;
    o.nSenses = 0;
    o.nStampDays = 1000;
    o.nStampUsers = 20;
    qbench::BuildTermbase(doc, o);
    for (int i = 1; i <= 20; ++i)
        doc.GetUserManager()->AddUser((L"user" + std::to_wstring(i)).c_str(), L"", L"", L"", nullptr);
    g_App.AppSetDoc(&doc);

    auto* pDlg = new CDlgUserStats(nullptr, &doc, wxSize(1200, 800));
    CDlgUserStats& dlg = *pDlg;
    CHtmlProvider* pView = dlg.m_pHtmlProvider;
    const std::string sPath = wxGetCwd().ToStdString() + "/bench_userstats.csv";
    size_t nSum = 0, nPageAll = 0, nPage180 = 0, nExport = 0;
    double dPass = 1e300, dPageAll = 1e300, dPage180 = 1e300, dExport = 1e300, dExportInDialog = 1e300, dShow = 1e300;
    // Alternating runs, the fastest of each kind kept, until the median of
    // the runs' ratio of the slower page to the pass holds still (five or
    // more).
    qbench::tStableMedian(
        [&] {
            const double dRunPass = qbench::tTimeMs([&] { nSum += tReadBothStamps(doc); });
            dPass = std::min(dPass, dRunPass);
            // The page text from scratch, without the view's own layout.
            dlg.m_pHtmlProvider = nullptr;
            dlg.m_nDays = -1;
            const double dRunAll = qbench::tTimeMs([&] {
                dlg.aSectionStats.clear();
                dlg.RefreshHTML();
            });
            dPageAll = std::min(dPageAll, dRunAll);
            nPageAll = dlg.m_sHTML.size();
            dlg.m_nDays = 180;
            const double dRun180 = qbench::tTimeMs([&] {
                dlg.aSectionStats.clear();
                dlg.RefreshHTML();
            });
            dPage180 = std::min(dPage180, dRun180);
            nPage180 = dlg.m_sHTML.size();
            dlg.m_pHtmlProvider = pView;
            dShow = std::min(dShow, qbench::tTimeMs([&] { pView->SetPage8(dlg.m_sHTML); }));
            dExport = std::min(dExport, qbench::tTimeMs([&] {
                                   CDlgUserStats::WriteExport(&doc, wxString::FromUTF8(sPath).ToStdWstring());
                               }));
            // As the dialog's button does it, after the page.
            dExportInDialog = std::min(dExportInDialog, qbench::tTimeMs([&] {
                                           CDlgUserStats::WriteExport(&doc, wxString::FromUTF8(sPath).ToStdWstring(),
                                                                      &dlg.aSectionStats);
                                       }));
            return dRunPass > 0 ? std::max(dRunAll, dRun180) / dRunPass : 0.0;
        },
        5, 15);
    {
        FILE* f = std::fopen(sPath.c_str(), "rb");
        if (f)
        {
            std::fseek(f, 0, SEEK_END);
            nExport = static_cast<size_t>(std::ftell(f));
            std::fclose(f);
        }
        std::remove(sPath.c_str());
    }
    const double dPage = std::max(dPageAll, dPage180);
    Out("user statistics, 200,000 entries, 1,000 days, 20 users (checksum %zu)\n", nSum);
    Out("  baseline: one pass reading both stamps   %8.1f ms\n", dPass);
    Out("  page text, all days (%zu bytes)          %8.1f ms  ratio %.2f\n", nPageAll, dPageAll, dPageAll / dPass);
    Out("  page text, 180 days (%zu bytes)          %8.1f ms  ratio %.2f\n", nPage180, dPage180, dPage180 / dPass);
    Out("  export (%zu bytes)                       %8.1f ms  ratio %.2f\n", nExport, dExport, dExport / dPass);
    Out("  export after the page, in the dialog     %8.1f ms  ratio %.2f\n", dExportInDialog,
        dExportInDialog / dPass);
    Out("  plain HTML view showing the 180-day page %8.1f ms (the toolkit's layout; not part of the target)\n",
        dShow);
    const bool bMet = dPage < 300 && dExport < 300 && dPage <= 2 * dPass && dExport <= 2 * dPass;
    Out("  target: page and export < 300 ms and <= 2x the pass: %s\n", qbench::Verdict(bMet));

    dlg.m_pHtmlProvider = pView;
    dlg.Destroy();
    wxTheApp->ProcessIdle();
    g_App.AppSetDoc(nullptr);
    wxEntryCleanup();
    return 0;
}
