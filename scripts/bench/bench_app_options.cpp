// Option-set speed against plain baselines measured in the same run:
// declaring 2,000 settings against a settings file of 2,000 entries, against
// reading the same keys straight from wxFileConfig; and 10^6 GetBool calls
// over those settings, against a std::map look-up of the same keys.
// With a display, also:
// - a filter keystroke in the localisation editor over a catalogue of 3,000
//   records, against the same substring scan feeding a bare virtual list of
//   the editor's size and columns, painted as the editor's is; rounds of
//   the keystrokes taking turns until the median of their ratio holds still
//   (targets: the mean and the worst key within 1.5x the bare list's);
// - constructing the options dialog over an option set of 2,000 settings,
//   against the property-list panel alone over the same set (target: within
//   1.5x and under 400 ms).
#include "foundation/vkFonts.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkProperties.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkCatalogs.h"
#include "settings/vkConfig.h"
#include "options/vkDlgLocalise.h"
#include "options/vkDlgOptions.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "services/vkPropertiesPanel.h"
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
const int kGroups = 200;
const int kKeysPerGroup = 10;
const int kCalls = 1000000;

template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTarget)
{
    std::printf("%-40s %8.1f ms   baseline %-26s %8.1f ms   ratio %6.2f   target %.0f ms %s\n", sWhat, dMs, sBase,
                dBaseMs, dBaseMs > 0 ? dMs / dBaseMs : 0.0, dTarget, dMs <= dTarget ? "met" : "MISSED");
}

struct tsKey
{
    std::wstring sPath, sName;
    teVarType eType;
};

// Every fourth key of a group is Boolean, then integer, double and string.
std::vector<tsKey> MakeKeys()
{
    std::vector<tsKey> a;
    for (int g = 0; g < kGroups; ++g)
        for (int k = 0; k < kKeysPerGroup; ++k)
            a.push_back({L"/Bench/Group" + std::to_wstring(g), L"Key" + std::to_wstring(k),
                         static_cast<teVarType>(k % 4)});
    return a;
}

void WriteFile(const std::string& sFile, const std::vector<tsKey>& aKeys)
{
    std::ofstream out(sFile);
    std::wstring sGroup;
    for (const tsKey& k : aKeys)
    {
        if (k.sPath != sGroup)
        {
            sGroup = k.sPath;
            out << "[" << std::string(sGroup.begin() + 1, sGroup.end()) << "]\n";
        }
        static const char* aValues[] = {"1", "42", "0.5", "some text"};
        out << std::string(k.sName.begin(), k.sName.end()) << "=" << aValues[k.eType] << "\n";
    }
}
void ReportRatio(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTarget, double dMaxRatio)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = dMs <= dTarget && (dMaxRatio <= 0 || dRatio <= dMaxRatio);
    std::printf("%-40s %8.2f ms   baseline %-26s %8.2f ms   ratio %6.2f   target %.0f ms", sWhat, dMs, sBase, dBaseMs,
                dRatio, dTarget);
    if (dMaxRatio > 0)
        std::printf(", ratio %.1f", dMaxRatio);
    std::printf(" %s\n", bMet ? "met" : "MISSED");
}

// A ratio target alone: the ratio is the median of the rounds' ratios.
void ReportRatioOnly(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dRatio, double dMaxRatio)
{
    std::printf("%-40s %8.2f ms   baseline %-26s %8.2f ms   ratio %6.2f   target ratio %.1f %s\n", sWhat, dMs, sBase,
                dBaseMs, dRatio, dMaxRatio, qbench::Verdict(dRatio <= dMaxRatio));
}

// A virtual list that reads its cells from the records of the rows given.
class tcBareList : public wxListCtrl
{
public:
    tcBareList(wxWindow* pParent, const tcLocalisationEngine& catalog, const std::vector<size_t>& aRows)
        : wxListCtrl(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_VIRTUAL),
          m_Catalog(catalog), m_aRows(aRows)
    {
        InsertColumn(0, L"Key");
        InsertColumn(1, L"Original string");
        InsertColumn(2, L"Translation");
    }
    wxString OnGetItemText(long nRow, long nColumn) const override
    {
        if (nRow < 0 || static_cast<size_t>(nRow) >= m_aRows.size())
            return wxString();
        const tcLocalisationEngine::tsRecord* p = m_Catalog.GetRecord(m_aRows[static_cast<size_t>(nRow)]);
        return nColumn == 0 ? p->m_sKeyW : nColumn == 1 ? p->m_sEnglish : p->m_sTranslation;
    }

private:
    const tcLocalisationEngine& m_Catalog;
    const std::vector<size_t>& m_aRows;
};

const int kCatalogRecords = 3000;

// A catalogue of 3,000 keys with English texts and translations for every
// other key, written as the program's English and one other catalogue.
void WriteCatalogues(const std::string& sDir)
{
    std::ofstream english(sDir + "/English.lang"), other(sDir + "/Bench.lang");
    for (int i = 0; i < kCatalogRecords; ++i)
    {
        english << "BENCH_KEY_" << i << ",Interface text number " << i << " of the bench\n";
        if (i % 2 == 0)
            other << "BENCH_KEY_" << i << ",Oberflaechentext Nummer " << i << "\n";
    }
}

void BenchEditorFilter(const std::string& sDir)
{
    WriteCatalogues(sDir);
    g_sCatalogFolder = wxString::FromUTF8(sDir + "/");
    g_sCatalogFile = L"Bench";
    auto* pDlg = new CDlgLocalise(nullptr, false, -1, -1, 900, 600);
    pDlg->Show();
    wxTheApp->ProcessPendingEvents();
    const size_t nRecords = pDlg->m_Catalog.GetNumRecords();
    // Typing "number 12" and "KEY_29", then clearing the filter (all rows).
    std::vector<std::wstring> asKeys;
    for (const wchar_t* sWord : {L"number 12", L"KEY_29"})
    {
        const std::wstring s = sWord;
        for (size_t n = 1; n <= s.size(); ++n)
            asKeys.push_back(s.substr(0, n));
    }
    asKeys.push_back(L"");
    // The bare list: the toolkit's own virtual list at the editor list's
    // size and column widths, its cells read straight from the records.
    auto* pBareFrame = new wxFrame(nullptr, wxID_ANY, L"bare", wxPoint(0, 0), wxDefaultSize);
    std::vector<size_t> aBareRows;
    auto* pBare = new tcBareList(pBareFrame, pDlg->m_Catalog, aBareRows);
    auto* pBareText = new wxTextCtrl(pBareFrame, wxID_ANY, L"");
    for (int c = 0; c < 3; ++c)
        pBare->SetColumnWidth(c, pDlg->m_pList->GetColumnWidth(c));
    pBareFrame->SetClientSize(pDlg->m_pList->GetSize());
    pBare->SetSize(pBareFrame->GetClientSize());
    pBareText->SetSize(pDlg->m_pFilter->GetSize());
    pBareFrame->Show();
    wxTheApp->ProcessPendingEvents();
    size_t nRows = 0, nBareRows = 0;
    std::vector<double> aEditor, aBare, aWorst, aBareWorst;
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            double dEditor = 0, dBare = 0, dWorst = 0, dBareWorst = 0;
            for (const std::wstring& sText : asKeys)
            {
                const double dKey = qbench::tTimeMs([&] {
                    pDlg->m_pFilter->ChangeValue(L"-");
                    pDlg->m_pFilter->SetValue(sText);
                    wxTheApp->ProcessPendingEvents();
                    // The rows on screen are painted as part of the keystroke.
                    pDlg->m_pList->Update();
                });
                nRows += static_cast<size_t>(pDlg->m_pList->GetItemCount());
                const double dBareKey = qbench::tTimeMs([&] {
                    pBareText->ChangeValue(L"-");
                    pBareText->SetValue(sText);
                    aBareRows.clear();
                    for (size_t n = 0; n < nRecords; ++n)
                    {
                        const tcLocalisationEngine::tsRecord* p = pDlg->m_Catalog.GetRecord(n);
                        if (sText.empty() || tStrContainsW(p->m_sKeyW, sText) ||
                            tStrContainsW(p->m_sEnglish, sText) || tStrContainsW(p->m_sTranslation, sText))
                            aBareRows.push_back(n);
                    }
                    pBare->SetItemCount(static_cast<long>(aBareRows.size()));
                    pBare->Refresh();
                    wxTheApp->ProcessPendingEvents();
                    pBare->Update();
                });
                nBareRows += aBareRows.size();
                dEditor += dKey;
                dBare += dBareKey;
                dWorst = std::max(dWorst, dKey);
                dBareWorst = std::max(dBareWorst, dBareKey);
            }
            const double n = static_cast<double>(asKeys.size());
            aEditor.push_back(dEditor / n);
            aBare.push_back(dBare / n);
            aWorst.push_back(dWorst);
            aBareWorst.push_back(dBareWorst);
            return dBare > 0 ? dEditor / dBare : 0.0;
        },
        5, 15);
    std::vector<double> aWorstRatio;
    for (size_t i = 0; i < aWorst.size(); ++i)
        aWorstRatio.push_back(aBareWorst[i] > 0 ? aWorst[i] / aBareWorst[i] : 0.0);
    std::printf("editor: %zu records, %zu keystrokes a round, %zu rows shown in all (the bare list %zu), %s\n",
                nRecords, asKeys.size(), nRows, nBareRows, ratio.Said().c_str());
    ReportRatioOnly("editor filter keystroke (mean)", qbench::tMedianOf(aEditor), "bare virtual list",
                qbench::tMedianOf(aBare), ratio.dMedian, 1.5);
    ReportRatioOnly("editor filter keystroke (worst)", qbench::tMedianOf(aWorst), "bare list (worst)",
                qbench::tMedianOf(aBareWorst), qbench::tMedianOf(aWorstRatio), 1.5);
    pBareFrame->Destroy();
    pDlg->Destroy();
    wxTheApp->ProcessIdle();
    g_sCatalogFile.clear();
}

void BenchOptionsDialog(const std::vector<tsKey>& aKeys)
{
    static const wchar_t* aDefaults[] = {L"OFF", L"7", L"0.25", L"default"};
    tcOptions* pOptions = tGetOptions();
    for (const tsKey& k : aKeys)
        pOptions->AddProperty(k.eType, k.sPath, k.sName, aDefaults[k.eType], L"bench setting");
    if (g_FontFaces.empty())
        vkFontInit();
    AddDefaultUIItems(g_Options);
    LoadDefaultKeyboardShortcuts(g_Options);
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(900, 600));
    pFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
    pFrame->Show();
    wxTheApp->ProcessPendingEvents();
    size_t nRows = 0;
    const double dPanel = qbench::tBestMs(3, [&] {
        auto* pPanel = new CPropertiesPanel(pFrame, pOptions, L"", wxDefaultSize, L"bench");
        pFrame->GetSizer()->Add(pPanel, 1, wxEXPAND);
        pFrame->Layout();
        wxTheApp->ProcessPendingEvents();
        nRows = static_cast<size_t>(pPanel->m_pList->GetItemCount());
        pPanel->Destroy();
    });
    wxTheApp->ProcessIdle();
    const double dDialog = qbench::tBestMs(3, [&] {
        auto* pDlg = new CDlgOptions(pFrame);
        wxTheApp->ProcessPendingEvents();
        pDlg->Destroy();
    });
    wxTheApp->ProcessIdle();
    std::printf("options dialog: %u settings, %zu property rows\n", pOptions->GetNumProperties(), nRows);
    ReportRatio("options dialog construction", dDialog, "CPropertiesPanel alone", dPanel, 400, 1.5);
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
}
}  // namespace

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    // The dialog rows need the toolkit's GUI; the option-set rows run without.
    const bool bGui = std::getenv("DISPLAY") && qbench::tStartToolkit("bench_app_options", argc, argv);
    std::unique_ptr<wxInitializer> pInit;
    if (!bGui)
        pInit.reset(new wxInitializer);
    char sTemplate[] = "/tmp/bench-options-XXXXXX";
    const char* sDir = mkdtemp(sTemplate);
    if (!sDir)
        return 1;
    std::string sFile = std::string(sDir) + "/wqTerm.conf";
    std::vector<tsKey> aKeys = MakeKeys();
    WriteFile(sFile, aKeys);
    static const wchar_t* aDefaults[] = {L"OFF", L"7", L"0.25", L"default"};

    // Baseline: the same keys read straight from the toolkit's store.
    size_t nRead = 0;
    wxFileConfig* pPlain = new wxFileConfig(L"wqTerm", wxEmptyString, wxString::FromUTF8(sFile), wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE);
    double dBase = Ms([&] {
        for (const tsKey& k : aKeys)
        {
            pPlain->SetPath(k.sPath);
            wxString s;
            nRead += pPlain->Read(k.sName, &s) ? s.length() : 0;
        }
    });
    delete pPlain;

    tCreateSettingsFile(wxString::FromUTF8(sFile));
    tcOptions options;
    double dDeclare = Ms([&] {
        for (const tsKey& k : aKeys)
            options.AddProperty(k.eType, k.sPath, k.sName, aDefaults[k.eType], L"bench setting");
    });
    Report("declare 2,000 settings", dDeclare, "wxFileConfig reads", dBase, 200);

    // GetBool over every key in turn, against a map of the same texts.
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> map;
    for (unsigned i = 0; i < options.GetNumProperties(); ++i)
    {
        tcProperty p = options.GetProperty(i);
        map[{p.m_Var.m_sPath, p.m_Var.m_sName}] = p.m_sValue;
    }
    std::vector<std::pair<std::wstring, std::wstring>> aPairs;
    for (const tsKey& k : aKeys)
        aPairs.push_back({k.sPath, k.sName});
    size_t nTrue = 0, nTrueMap = 0;
    double dMap = Ms([&] {
        for (int i = 0; i < kCalls; ++i)
        {
            auto it = map.find(aPairs[i % aPairs.size()]);
            nTrueMap += it != map.end() && (it->second == L"1" || it->second == L"true");
        }
    });
    double dGetBool = Ms([&] {
        for (int i = 0; i < kCalls; ++i)
        {
            const tsKey& k = aKeys[i % aKeys.size()];
            nTrue += options.GetBool(k.sPath, k.sName, false);
        }
    });
    Report("10^6 GetBool", dGetBool, "std::map look-up", dMap, 100);
    std::printf("(checks: %zu read, %zu true, %zu true in the map)\n", nRead, nTrue, nTrueMap);

    if (bGui)
    {
        tPromptSetNoUserInteraction(true);
        g_App.SetNoUserInteraction(true);
        BenchEditorFilter(sDir);
        BenchOptionsDialog(aKeys);
    }
    else
        std::printf("dialog rows: need a display; skipped\n");

    tDeleteSettingsFile();
    for (const char* sName : {"/wqTerm.conf", "/English.lang", "/Bench.lang"})
        std::remove((std::string(sDir) + sName).c_str());
    rmdir(sDir);
    if (bGui)
        wxEntryCleanup();
    return 0;
}
