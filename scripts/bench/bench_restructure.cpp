// Restructuring. (1) tCombineHomonyms on one section of 100,000 entries, of
// which 30,000 stand in homonym groups of three (half of those corpus
// entries, some with a cross-reference node) and a tenth of the rest are
// lone corpus entries; against ResortEntries of the same section in the same
// run. Goal: at most 1 s and at most 3 times the re-sort. (2) tGenerateJSON
// of a subtree of about 100,000 nodes (a section of the shared benchmark
// termbase), against GenerateXML of the same subtree (best of 5 each). Goal:
// at most 0.1 s and no slower than the XML.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "scripting/vkNodeJSON.h"
#include "scripting/vkScripts.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
struct tsHomonymDoc
{
    tcDocument doc;
    tcLanguage* pSection = nullptr;
    tcAttribute *pPOS, *pFreq, *pNotes, *pForm, *pCorp, *pInitial, *pRefText;

    tsHomonymDoc()
    {
        doc.CreateDoc(L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRoot = AddType(dtd, L"Dictionary", ID_ROOT, NODE_DICTIONARY);
        for (unsigned id = 1; id <= 5; ++id)
            AddAttr(pRoot, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
        tcElement* pSectionT = AddType(dtd, L"Language", ID_SECTION, NODE_SECTION);
        AddAttr(pSectionT, 1, ATTR_CDATA, L"Name");
        AddAttr(pSectionT, 2, ATTR_NDATA, L"Options");
        tcElement* pLemma = AddType(dtd, L"Lemma", ID_ENTRY, NODE_ENTRY);
        AddAttr(pLemma, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pLemma, 6, ATTR_NDATA, L"HomonymNumber");
        pPOS = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_CDATA, L"PartOfSpeech");
        pFreq = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_NDATA, L"Frequency2");
        pNotes = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_CDATA, L"Notes");
        pForm = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_CDATA, L"CorpusForm2");
        pCorp = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_CDATA, L"CORP2");
        pInitial = AddAttr(pLemma, dtd.AssignTypeID(), ATTR_CDATA, L"InitialCorpus");
        tcElement* pSense = AddType(dtd, L"Sense", ID_SENSE, NODE_NODE, ELEMENTFLAG_PCDATA);
        tcElement* pRefs = AddType(dtd, L"References", ID_REFS, NODE_REFERENCES);
        pRefText = AddAttr(pRefs, dtd.AssignTypeID(), ATTR_CDATA, L"CorpusForm2");
        pRoot->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        pSectionT->AddChildElement(pLemma, CHILD_ZEROORMORE, 0);
        pLemma->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pLemma->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
        doc.SetupDefaultSorting();
        tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_ROOT, true, false));
        doc.SetDictionary(pDict);
        pSection = pDict->AddLanguage(L"Corpus", 0);

        std::mt19937 rng(4242);
        std::vector<tcEntry*> aEntries;
        auto Entry = [&](const std::wstring& sLemma, int nHom, bool bCorpus) {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
            e->SetLemmaSign(sLemma.c_str());
            e->SetHomNum(nHom);
            e->SetAttributeS(pPOS, rng() % 4 ? L"n" : L"v");
            e->SetAttributeI(pFreq, int(rng() % 1000));
            e->SetAttributeS(pForm, (sLemma + L"s").c_str());
            if (rng() % 3 == 0)
                e->SetAttributeS(pNotes, Word(rng, 3, 8).c_str());
            if (bCorpus)
            {
                e->SetAttributeS(pCorp, L"[CORP2]");
                if (rng() % 4 == 0)
                {
                    tcNode* pR = doc.AllocateElementByID(ID_REFS, true, false);
                    pR->SetAttributeS(pRefText, L"(r1)");
                    e->AddChildLast(pR);
                }
            }
            else
            {
                tcNode* pS = doc.AllocateElementByID(ID_SENSE, true, false);
                pS->AddChildLast(new tcText(L"meaning", 7));
                e->AddChildLast(pS);
            }
            aEntries.push_back(e);
        };
        // A counter suffix keeps the generated headwords apart.
        for (int i = 0; i < 70000; ++i)
            Entry(Word(rng, 3, 7) + std::to_wstring(i), 0, i % 10 == 0);
        for (int g = 0; g < 10000; ++g)
        {
            const std::wstring sLemma = Word(rng, 3, 7) + L"h" + std::to_wstring(g);
            // 15,000 corpus entries in all: two in odd groups, one in even.
            const bool abCorpus[3] = {false, g % 2 == 1, true};
            for (int k = 0; k < 3; ++k)
                Entry(sLemma, k + 1, abCorpus[k]);
        }
        pSection->InsertEntries(aEntries);
    }
    ~tsHomonymDoc()
    {
        // Deleted entries still name their element types.
        doc.ClearDeleted();
        doc.DeleteDoc();
    }
};

// The best of five runs or more, until their median holds still.
template <typename F>
double BestOf5(F f)
{
    return qbench::tBestMs(5, f);
}
}

int main()
{
    qbench::tQuietLog();
    g_sDataPath = ".";
    tPromptSetNoUserInteraction(true);
    {
        // Rounds on a new document each, until the median of their ratio
        // holds still (three or more, at most six); the best of each is the
        // figure.
        int nBefore = 0, nAfter = 0;
        size_t nMerged = 0;
        double dResort = 1e300, dCombine = 1e300;
        qbench::tStableMedian(
            [&] {
                tsHomonymDoc h;
                nBefore = h.pSection->GetNumEntries();
                auto t0 = std::chrono::steady_clock::now();
                h.pSection->ResortEntries(true, true, true);
                const double dRoundResort = tMs(t0);
                t0 = std::chrono::steady_clock::now();
                tCombineHomonyms(h.pSection, &h.doc);
                const double dRoundCombine = tMs(t0);
                nAfter = h.pSection->GetNumEntries();
                nMerged = h.doc.GetDeleted().size();
                dResort = std::min(dResort, dRoundResort);
                dCombine = std::min(dCombine, dRoundCombine);
                return dRoundResort > 0 ? dRoundCombine / dRoundResort : 0.0;
            },
            3, 6);
        qbench::Out("combine homonyms: %d entries -> %d (%zu merged)\n", nBefore, nAfter, nMerged);
        qbench::Out("  ResortEntries %.1f ms, tCombineHomonyms %.1f ms, ratio %.2f (goal <= 3, <= 1000 ms)\n",
                    dResort, dCombine, dCombine / dResort);
    }
    {
        tcDocument doc;
        tsTermbaseOptions o;
        o.nEntries = 9600;
        BuildTermbase(doc, o);
        tcNode* pSection = doc.GetDictionary()->GetLanguage(0);
        const int nNodes = pSection->GetNumDescendants() + 1;
        size_t nJSON = 0, nXML = 0;
        const double dXML = BestOf5([&] { nXML = pSection->GenerateXML(true, true, false).size(); });
        const double dJSON = BestOf5([&] {
            std::wstring s;
            tGenerateJSON(pSection, s);
            nJSON = s.size();
        });
        qbench::Out("node JSON: %d nodes, %zu characters (XML %zu)\n", nNodes, nJSON, nXML);
        qbench::Out("  GenerateXML %.1f ms, tGenerateJSON %.1f ms, ratio %.2f (goal <= 1, <= 100 ms)\n", dXML, dJSON,
                    dJSON / dXML);
        // Deleted entries still name their element types.
        doc.ClearDeleted();
        doc.DeleteDoc();
    }
    return 0;
}
