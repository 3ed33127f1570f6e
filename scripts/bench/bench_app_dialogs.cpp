// Speed of the shared dialogs' hot paths, against baselines measured in the
// same run:
// - a keystroke in the language chooser panel over the full language
//   registry, against a bare SearchLanguageList of the same text (target:
//   within 2x and under 30 ms per key);
// - CFieldList::RebuildList for 500 element types of 10 attributes each
//   (5,500 rows), against building the row labels alone (target: within 3x
//   and under 100 ms).
//   bench_app_dialogs [registry folder]   (default: LanguageRegistry, which
//   the test build generates into build/bin)
#include "languages/vkLanguageDatabase.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "options/vkCheckList.h"
#include "options/vkFieldList.h"
#include "options/vkPanelLangSelector.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTargetMs, double dMaxRatio)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = dMs <= dTargetMs && dRatio <= dMaxRatio;
    std::printf("%-30s %8.2f ms   baseline %-24s %8.2f ms   ratio %5.2f   target %.0f ms, ratio %.0f  %s\n", sWhat,
                dMs, sBase, dBaseMs, dRatio, dTargetMs, dMaxRatio, bMet ? "met" : "MISSED");
}

// Every prefix of each word, as the user types it.
std::vector<std::wstring> Keystrokes()
{
    std::vector<std::wstring> a;
    for (const wchar_t* sWord : {L"English", L"Spanish", L"Mandarin Chinese", L"Swahili", L"arabic"})
    {
        const std::wstring s = sWord;
        for (size_t n = 1; n <= s.size(); ++n)
            a.push_back(s.substr(0, n));
    }
    return a;
}

void BenchChooser(wxFrame* pFrame, const std::string& sRegistry)
{
    tInitLanguageDatabase(wxString::FromUTF8(sRegistry).ToStdWstring());
    const size_t nNames = tcLanguageDatabase::m_paLanguageList ? tcLanguageDatabase::m_paLanguageList->size() : 0;
    if (nNames < 1000)
    {
        std::printf("chooser: the registry in %s has %zu names; skipped\n", sRegistry.c_str(), nNames);
        return;
    }
    auto* pPanel = new CPanelLangSelector(pFrame);
    pFrame->GetSizer()->Add(pPanel, 1, wxEXPAND);
    pFrame->Layout();
    wxTheApp->ProcessPendingEvents();

    const std::vector<std::wstring> asKeys = Keystrokes();
    double dPanel = 0, dSearch = 0, dWorst = 0;
    size_t nMatches = 0;
    for (const std::wstring& sText : asKeys)
    {
        const double dKey = qbench::tBestMs(3, [&] {
            pPanel->m_pName->ChangeValue(wxString());
            pPanel->m_pName->SetValue(sText);
            wxTheApp->ProcessPendingEvents();
        });
        // ChangeValue does not search; the empty text would give no matches
        // anyway, so the key is what was timed.
        const double dBare = qbench::tBestMs(3, [&] {
            std::vector<std::wstring> asNames;
            tcLanguageDatabase::SearchLanguageList(sText, asNames);
            nMatches += asNames.size();
        });
        dPanel += dKey;
        dSearch += dBare;
        dWorst = std::max(dWorst, dKey);
    }
    const double n = static_cast<double>(asKeys.size());
    std::printf("chooser: %zu registry names, %zu keystrokes, worst key %.2f ms\n", nNames, asKeys.size(), dWorst);
    Report("keystroke (mean)", dPanel / n, "SearchLanguageList", dSearch / n, 30, 2);
    pPanel->Destroy();
    wxTheApp->ProcessIdle();
    tDoneLanguageDatabase();
}

void BenchFieldList(wxFrame* pFrame)
{
    tcDocument doc;
    doc.CreateDoc(L"Fields");
    tcDTD& dtd = *doc.GetDTD();
    for (unsigned e = 0; e < 500; ++e)
    {
        tcElement* pElement = qtest::AddType(dtd, (L"Element" + std::to_wstring(e)).c_str(), 100 + e, NODE_NODE);
        for (unsigned a = 0; a < 10; ++a)
            qtest::AddAttr(pElement, 10000 + e * 10 + a, ATTR_CDATA, (L"attribute" + std::to_wstring(a)).c_str());
    }
    auto* pList = new CFieldList(&doc, false, true, false, pFrame, 6605, false);
    pFrame->GetSizer()->Add(pList, 1, wxEXPAND);
    pFrame->Layout();
    wxTheApp->ProcessPendingEvents();
    const size_t nRows = pList->m_aItems.size();

    const double dRebuild = qbench::tBestMs(5, [&] {
        pList->RebuildList();
        wxTheApp->ProcessPendingEvents();
    });
    // The labels alone, as the list writes them.
    size_t nChars = 0;
    const double dLabels = qbench::tBestMs(5, [&] {
        std::vector<std::wstring> asLabels;
        for (unsigned i = 0; i < dtd.GetNumElements(); ++i)
        {
            tcElement* pElement = dtd.GetElement(static_cast<int>(i));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            const std::wstring sElement = pElement->GetName();
            asLabels.push_back(sElement);
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                asLabels.push_back(L"  " + sElement + L"::" + pElement->GetAttribute(static_cast<int>(a))->GetName());
        }
        for (const std::wstring& s : asLabels)
            nChars += s.size();
    });
    std::printf("field list: %zu rows (%zu label characters per build)\n", nRows, nChars / 5);
    {
        // For comparison: the same rows in the toolkit's own check list,
        // where every row and every tick is a call into the toolkit.
        wxArrayString aLabels;
        for (unsigned n = 0; n < pList->m_pCheckList->GetCount(); ++n)
            aLabels.Add(pList->m_pCheckList->GetString(n));
        auto* pNative = new wxCheckListBox(pFrame, wxID_ANY);
        pFrame->GetSizer()->Add(pNative, 1, wxEXPAND);
        pFrame->Layout();
        const double dNative = qbench::tBestMs(3, [&] {
            pNative->Freeze();
            pNative->Clear();
            pNative->Append(aLabels);
            for (unsigned n = 0; n < pNative->GetCount(); ++n)
                pNative->Check(n, true);
            pNative->Thaw();
            wxTheApp->ProcessPendingEvents();
        });
        std::printf("field list: the toolkit's check list fills the same rows in %.2f ms (ratio %.2f)\n", dNative,
                    dLabels > 0 ? dNative / dLabels : 0.0);
        pNative->Destroy();
        wxTheApp->ProcessIdle();
    }
    Report("RebuildList", dRebuild, "row labels alone", dLabels, 100, 3);
    pList->Destroy();
    wxTheApp->ProcessIdle();
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    const std::string sRegistry = argc > 1 ? argv[1] : "LanguageRegistry";
    if (!qbench::tStartProgram("bench_app_dialogs", argc, argv))
        return 0;
    if (g_EvtGroupDTD.GetNumEvents() == 0)
        tInitEventGroups();
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(700, 500));
    pFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
    pFrame->Show();
    wxTheApp->ProcessPendingEvents();
    BenchChooser(pFrame, sRegistry);
    BenchFieldList(pFrame);
    pFrame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
