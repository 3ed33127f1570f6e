// Times the value inventory of a headword field with 500,000 distinct
// values against inserting the same texts into a std::map in the same run
// (target: under 2 s and at most 1.5 times the map), and the child-value
// tables (content, left, right and between) of every element type of the
// shared 100,000-entry termbase from one gathering of their nodes, as the
// child-value page makes them (target: under 20 s).
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "statistics/vkStatsDetails.h"

#include <wx/init.h>

#include <clocale>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using qbench::Out;

// Reports nothing and never cancels, as a batch run does.
struct tcSilent : tcProgress
{
};
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");

    {
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        o.nEntries = 500000;
        o.nSenses = 0;
        qbench::BuildTermbase(doc, o);
        tcDictionary* pRoot = doc.GetDictionary();
        std::vector<std::wstring> asTexts;
        int n = 0;
        for (unsigned s = 0; s < 2; ++s)
            for (tcNode* pEntry : pRoot->GetLanguage(static_cast<int>(s))->GetChildren())
            {
                tcEntry* e = static_cast<tcEntry*>(pEntry);
                const std::wstring sText = std::wstring(e->GetLemmaSign()) + L"_" + std::to_wstring(n++);
                e->SetLemmaSign(sText.c_str());
                asTexts.push_back(sText);
            }
        tcElement* pEntryType = doc.GetDTD()->GetElementByID(qbench::ID_ENTRY);
        tcAttribute* pLemma = pEntryType->FindAttributeByID(1);
        size_t nDistinct = 0;
        tcSilent silent;
        const double dMap = qbench::tBestMs(3, [&] {
            std::map<std::wstring, uint32_t> m;
            for (const std::wstring& s : asTexts)
                ++m[s];
            nDistinct = m.size();
        });
        size_t nListed = 0;
        const double dGAV = qbench::tBestMs(3, [&] {
            tcTextCountList list;
            statsGAV(&doc, 0, 1, static_cast<unsigned>(asTexts.size()), pEntryType, pLemma, &list, &silent);
            nListed = list.size();
        });
        // The floor: the same walk reading the same values, counting nothing.
        size_t nChars = 0;
        std::function<void(tcNode*)> fWalk = [&](tcNode* p) {
            if (p->GetElement() == pEntryType)
                nChars += p->GetAttributeDisplayAsString(pLemma, L",").size();
            for (tcNode* c : p->GetChildren())
                fWalk(c);
        };
        const double dWalk = qbench::tBestMs(3, [&] { fWalk(pRoot); });
        Out("Value walk alone (reads %zu characters): %.0f ms\n", nChars, dWalk);
        Out("Value inventory, %zu distinct headwords (%zu listed): std::map inserts %.0f ms, statsGAV %.0f ms, "
            "ratio %.2f (target <= 1.5, under 2000 ms): %s\n",
            nDistinct, nListed, dMap, dGAV, dGAV / dMap, qbench::Verdict(dGAV / dMap <= 1.5 && dGAV < 2000));
    }

    tcDocument doc;
    qbench::BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    tcDTD* pDTD = doc.GetDTD();
    tcSilent silent;
    size_t nBytes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // The child-value page gathers the nodes of every type once for all its
    // tables; the time counts in the total.
    const tcStatsSubjects subjects(&doc, false);
    Out("  gathering  %.0f ms\n", qbench::tMs(t0));
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pType = pDTD->GetElement(static_cast<int>(i));
        if (!pType)
            continue;
        const auto t1 = std::chrono::steady_clock::now();
        std::string s;
        statsSCV(false, &doc, pType, s, 0, false, L"", 1, false, &silent, &subjects);
        statsSCV(false, &doc, pType, s, -1, false, L"", 1, false, &silent, &subjects);
        statsSCV(false, &doc, pType, s, 1, false, L"", 1, false, &silent, &subjects);
        statsSCV(false, &doc, pType, s, 0, false, L"", 1, true, &silent, &subjects);
        nBytes += s.size();
        Out("  %-12ls %.0f ms\n", pType->GetName(), qbench::tMs(t1));
    }
    const double dAll = qbench::tMs(t0);
    Out("Child values, %u element types x 4 variants, 100,000 entries: %.0f ms, %zu page bytes (target under 20000 "
        "ms): %s\n",
        pDTD->GetNumElements(), dAll, nBytes, qbench::Verdict(dAll < 20000));

    g_App.AppSetDoc(nullptr);
    return 0;
}
