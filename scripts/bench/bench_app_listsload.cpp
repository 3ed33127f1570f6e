// Speed of the schema editor's Lists page on a list of 10,000 items, on the
// real page in a frame, against baselines measured in the same run:
// - Load items of a 10,000-line file with two label columns into a fresh
//   list, against reading the same file with the text-file reader, splitting
//   its lines and adding the items and labels to a detached list (target:
//   within 3x and under 1 s);
// - Sort items of those 10,000 items by the document's default sort method,
//   against sorting their texts alone with the same comparison (target:
//   under 200 ms).
//   bench_app_listsload   (run in build/bin, where the sort tables are)
#include "dtdeditor/DlgDTD_ListFiles.h"
#include "dtdeditor/DlgDTD_Lists.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkTextFile.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "vkBenchGui.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
const int kItems = 10000;
const int kRuns = 3;

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs, double dTargetMs, double dMaxRatio)
{
    const double dRatio = dBaseMs > 0 ? dMs / dBaseMs : 0.0;
    const bool bMet = dMs <= dTargetMs && (dMaxRatio <= 0 || dRatio <= dMaxRatio);
    qbench::Out("%-22s %8.2f ms   baseline %-30s %8.2f ms   ratio %5.2f   target %.0f ms", sWhat, dMs, sBase, dBaseMs,
                dRatio, dTargetMs);
    if (dMaxRatio > 0)
        qbench::Out(", ratio %.0f", dMaxRatio);
    qbench::Out("  %s\n", bMet ? "met" : "MISSED");
}

// 10,000 distinct words in no order, each with two labels; every tenth
// label needs CSV quoting.
std::string MakeFile()
{
    std::mt19937 rng(42);
    std::vector<int> aOrder(kItems);
    std::iota(aOrder.begin(), aOrder.end(), 0);
    std::shuffle(aOrder.begin(), aOrder.end(), rng);
    static const char* const s_asSyllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zu", "pe"};
    std::string s = "\xEF\xBB\xBF";
    for (int n : aOrder)
    {
        std::string sWord;
        for (int k = n, d = 0; d < 4; ++d, k /= 10)
            sWord += s_asSyllables[k % 10];
        s += sWord + "," + (n % 10 == 0 ? "\"" + sWord + ", de\"" : sWord + "-de") + "," + sWord + "-fr\n";
    }
    return s;
}

// The fresh list the page loads into, selected on the page.
tcAttrList* FreshList(tcDocument& doc, CLists* pPage)
{
    tcDTD* pDTD = doc.GetDTD();
    while (pDTD->GetNumLists() > 0)
        pDTD->DeleteList(pDTD->GetAttrList(0));
    tcAttrList* pList = new tcAttrList(L"Bench");
    pList->SetID(pDTD->AssignListID());
    pDTD->AddAttrList(pList);
    pPage->RefreshListList();
    wxTheApp->ProcessPendingEvents();
    return pPage->GetSelectedList() == pList ? pList : nullptr;
}

// What a load needs at least: read, split and add to a list nobody shows.
double BaselineLoad(const std::string& sPath)
{
    return qbench::tBestMs(kRuns, [&]() {
        tcAttrList list(L"Detached");
        tcLabelSet* apSets[2] = {new tcLabelSet(), new tcLabelSet()};
        list.AddLabelSetLoad(apSets[0]);
        list.AddLabelSetLoad(apSets[1]);
        unsigned uID = 1;
        tForEachTextFileLine(wxString(sPath), static_cast<teEncoding>(g_nEncoding), [&](const std::wstring& sLine) {
            std::vector<std::wstring> as = tItemFileFields(sLine);
            if (as.size() < 3)
                return true;
            list.AddListItem(static_cast<int>(uID), as[0].c_str(), true);
            apSets[0]->AddLabel(uID, as[1].c_str());
            apSets[1]->AddLabel(uID, as[2].c_str());
            ++uID;
            return true;
        });
        if (list.GetNumItems() != static_cast<unsigned>(kItems))
            std::printf("baseline read %u items\n", list.GetNumItems());
    });
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartProgram("bench_app_listsload", argc, argv))
        return 0;
    qbench::tQuietLog();
    if (g_EvtGroupDTD.GetNumEvents() == 0)
        tInitEventGroups();
    const std::string sPath = "/tmp/bench_app_listsload.csv";
    {
        FILE* pFile = std::fopen(sPath.c_str(), "wb");
        const std::string s = MakeFile();
        std::fwrite(s.data(), 1, s.size(), pFile);
        std::fclose(pFile);
    }

    {
        tcDocument doc;
        doc.CreateDoc(L"Bench");
        doc.SetupDefaultSorting();
        auto* pFrame = new wxFrame(nullptr, wxID_ANY, L"bench", wxPoint(0, 0), wxSize(1000, 700));
        auto* pPage = new CLists(pFrame);
        pPage->Init(&doc);
        pFrame->SetSizer(new wxBoxSizer(wxVERTICAL));
        pFrame->GetSizer()->Add(pPage, 1, wxEXPAND);
        pFrame->Show();
        wxTheApp->ProcessPendingEvents();

        const double dBaseLoad = BaselineLoad(sPath);
        double dLoad = 1e300, dSort = 1e300, dBaseSort = 1e300;
        bool bOk = true;
        for (int r = 0; r < kRuns && bOk; ++r)
        {
            tcAttrList* pList = FreshList(doc, pPage);
            if (!pList)
            {
                bOk = false;
                break;
            }
            dLoad = std::min(dLoad, qbench::tTimeMs([&]() { pPage->LoadItemsFromFile(wxString(sPath).ToStdWstring()); }));
            wxTheApp->ProcessPendingEvents();
            bOk = pList->GetNumItems() == static_cast<unsigned>(kItems) && pList->GetNumLabelSets() == 2 &&
                  pPage->m_pListItems->GetItemCount() == kItems;

            // The baseline sort: the same texts and comparison, no list.
            tcSort* pSort = doc.GetSortMethod(0)->GetSort();
            std::vector<std::wstring> asText;
            for (unsigned i = 0; i < pList->GetNumItems(); ++i)
                asText.push_back(pList->GetItemText(i));
            dBaseSort = std::min(dBaseSort, qbench::tTimeMs([&]() {
                                     std::stable_sort(asText.begin(), asText.end(),
                                                      [&](const std::wstring& a, const std::wstring& b) {
                                                          return pSort->Cmp(a.c_str(), b.c_str()) < 0;
                                                      });
                                 }));
            dSort = std::min(dSort, qbench::tTimeMs([&]() { pPage->SortItemsByMethod(0); }));
            wxTheApp->ProcessPendingEvents();
            for (unsigned i = 0; bOk && i + 1 < pList->GetNumItems(); ++i)
                bOk = pSort->Cmp(pList->GetItemText(i), pList->GetItemText(i + 1)) <= 0;
        }
        if (!bOk)
            qbench::Out("the page did not load or sort the %d items as expected\n", kItems);
        else
        {
            Report("load 10,000 items", dLoad, "read and add to a detached list", dBaseLoad, 1000, 3);
            Report("sort 10,000 items", dSort, "sort the texts alone", dBaseSort, 200, 0);
        }
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
    }
    std::remove(sPath.c_str());
    wxEntryCleanup();
    return 0;
}
