// The cross-reference resolver in field-link mode: 50,000 source fields
// ("xr" Text) against 50,000 target fields ("xr" Id), every source naming
// one target. Baseline: one hash map of the target values and one look-up
// per source, in the same run. Target: the whole tool run under 2 s.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "tools/vkTools.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <wx/filename.h>
#include <wx/init.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qbench;

namespace
{
const int kPairs = 50000;

void Build(tcDocument& doc, tcAttribute*& pText, tcAttribute*& pId)
{
    doc.CreateDoc(L"Vantor");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", ID_ROOT, NODE_DICTIONARY);
    AddAttr(pRoot, 1, ATTR_CDATA, L"R1");
    tcElement* pSection = AddType(dtd, L"Language", ID_SECTION, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    tcElement* pEntry = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
    tcElement* pXR = AddType(dtd, L"xr", 20, NODE_NODE);
    pText = AddAttr(pXR, 1, ATTR_CDATA, L"Text");
    pId = AddAttr(pXR, 2, ATTR_CDATA, L"Id");
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pXR, CHILD_ZEROORMORE, 0);
    doc.SetupDefaultSorting();
    auto* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_ROOT, true, false));
    doc.SetDictionary(pDict);
    tcLanguage* pLang = pDict->AddLanguage(L"First", 0);
    std::mt19937 rng(7);
    for (int i = 0; i < 2 * kPairs; ++i)
    {
        auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        e->SetLemmaSign(Word(rng, 3, 9).c_str());
        tcNode* x = doc.AllocateElementByID(20, true, false);
        const std::wstring sKey = L"T" + std::to_wstring(i % kPairs);
        x->SetAttributeS(i < kPairs ? pId : pText, sKey.c_str());
        e->AddChildLast(x);
        pLang->AddChildLast(e);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    qbench::tQuietLog();
    // The reports go into a documents folder of its own, removed at the end.
    const std::string sDir = "/tmp/bench_xrefresolver_" + std::to_string(getpid());
    mkdir(sDir.c_str(), 0700);
    setenv("HOME", sDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sDir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (sDir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (sDir + "/state").c_str(), 1);
    wxInitializer init(argc, argv);
    tCreateSettingsFile(wxString::FromUTF8(sDir + "/bench.conf"));
    tPromptSetNoUserInteraction(true);
    std::vector<double> aBase, aTool;
    int run = 0;
    // Runs on a new document each until the median of the runs' ratio of the
    // tool to the baseline holds still (three or more).
    qbench::tStableMedian(
        [&] {
            tcDocument doc;
            tcAttribute *pText = nullptr, *pId = nullptr;
            Build(doc, pText, pId);
            // Baseline: the values of the targets in a map, one look-up each.
            auto t0 = std::chrono::steady_clock::now();
            std::unordered_map<std::wstring, tcNode*> map;
            std::vector<tcNode*> apNodes;
            doc.GetDictionary()->FindDescendantsOfElementType(20, apNodes);
            size_t nHits = 0;
            for (tcNode* p : apNodes)
                map.emplace(p->GetAttributeDisplayAsString(pId, L","), p);
            for (tcNode* p : apNodes)
                nHits += map.count(p->GetAttributeDisplayAsString(pText, L","));
            aBase.push_back(tMs(t0));

            g_App.AppSetDoc(&doc);
            tcOptions* o = tGetOptions();
            o->SetProperty(tTYPE_STRING, L"/ReferenceResolver", L"FieldsLink", L"xr/Text");
            o->SetProperty(tTYPE_STRING, L"/ReferenceResolver", L"FieldsDest", L"xr/Id");
            t0 = std::chrono::steady_clock::now();
            Tools_CrossReferenceResolver();
            aTool.push_back(tMs(t0));
            g_App.AppSetDoc(nullptr);
            qbench::Out("run %d: baseline hits %zu\n", run, nHits);
            doc.DeleteDoc();
            doc.ClearDeleted();
            ++run;
            return aBase.back() > 0 ? aTool.back() / aBase.back() : 0.0;
        },
        3, 9);
    const double base = qbench::tMedianOf(aBase), tool = qbench::tMedianOf(aTool);
    qbench::Out("cross-reference resolver, field-link mode, %d references against %d targets (median of %zu)\n",
                kPairs, kPairs, aTool.size());
    qbench::Out("  baseline map of target values and look-ups: %.1f ms\n", base);
    qbench::Out("  tool run: %.1f ms (ratio %.2f); under 2000 ms: %s\n", tool, tool / base,
                qbench::Verdict(tool < 2000.0));

    tDeleteSettingsFile();
    wxFileName::Rmdir(wxString::FromUTF8(sDir), wxPATH_RMDIR_RECURSIVE);
    return 0;
}
