// The native document file on a generated termbase of 100,000 entries in
// two sections (about 2 million nodes: each entry holds five senses, each
// sense a text, a note element with its text; every tenth entry also has a
// cross-reference node): saving it, reading the file back into a new
// document, and, as the baseline, a plain read of the same file into
// memory. Prints the times, their ratio and the peak memory of the process.
// Targets: load 1.5 s or better, save 1 s or better.
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <wx/init.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kEntries = 100000;
constexpr int kSenses = 5;

double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

tcElement* AddType(tcDTD& dtd, const wchar_t* sName, unsigned id, int nClass, unsigned nFlags = 0)
{
    tcElement* e = new tcElement(&dtd);
    e->SetName(sName);
    e->SetID(id);
    e->SetClass(nClass);
    e->SetFlags(nFlags);
    dtd.AddElementLoad(e);
    return e;
}

void AddAttr(tcElement* e, unsigned id, teType eType, const wchar_t* sName)
{
    tcAttribute* a = new tcAttribute(e);
    a->SetID(id);
    a->SetType(eType);
    a->SetName(sName);
    e->AddAttribute(a);
}

std::wstring Word(std::mt19937& rng, int nMin, int nMax)
{
    std::wstring w;
    int n = nMin + int(rng() % unsigned(nMax - nMin + 1));
    for (int k = 0; k < n; ++k)
        w += wchar_t(L'a' + rng() % 26);
    return w;
}

void Build(tcDocument& doc)
{
    doc.CreateDoc(L"Termbase");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    for (unsigned id = 1; id <= 5; ++id)
        AddAttr(pRoot, id, ATTR_CDATA, (L"R" + std::to_wstring(id)).c_str());
    tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
    tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, 10000, ATTR_CDATA, L"Label");
    tcElement* pRefs = AddType(dtd, L"References", 6, NODE_REFERENCES);
    tcElement* pNote = AddType(dtd, L"Note", 9, NODE_NODE, ELEMENTFLAG_PCDATA);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
    pSense->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
    tcStyles* pStyles = new tcStyles(L"Default styles");
    doc.AddStyleSet(pStyles);
    tCreateDefaultStyles(&doc, pStyles);
    doc.SetupDefaultSorting();

    tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pDict);
    pDict->SetDatabaseName(L"Bench termbase");
    std::mt19937 rng(12345);
    std::vector<tcEntry*> aAll;
    for (int s = 0; s < 2; ++s)
    {
        tcLanguage* pLang = pDict->AddLanguage(s ? L"Second" : L"First", 0);
        std::vector<tcEntry*> aEntries;
        for (int i = 0; i < kEntries / 2; ++i)
        {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
            e->SetLemmaSign(Word(rng, 4, 10).c_str());
            e->SetFrequency(int(rng() % 1000));
            for (int k = 0; k < kSenses; ++k)
            {
                tcNode* pS = doc.AllocateElementByID(5, true, false);
                pS->SetAttributeSByID(10000, Word(rng, 2, 6).c_str());
                tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
                t->SetText((Word(rng, 3, 8) + L" " + Word(rng, 3, 8) + L" " + Word(rng, 3, 8)).c_str());
                pS->AddChildLast(t);
                tcNode* pN = doc.AllocateElementByID(9, true, false);
                tcText* tn = static_cast<tcText*>(doc.AllocateTextNode());
                tn->SetText(Word(rng, 5, 12).c_str());
                pN->AddChildLast(tn);
                pS->AddChildLast(pN);
                e->AddChildLast(pS);
            }
            aEntries.push_back(e);
        }
        pLang->InsertEntries(aEntries);
        aAll.insert(aAll.end(), aEntries.begin(), aEntries.end());
    }
    for (size_t i = 0; i < aAll.size(); i += 10)
    {
        tcReferences* pR = static_cast<tcReferences*>(doc.AllocateElementByID(6, true, false));
        pR->AddRefEntry(aAll[(i * 7919 + 13) % aAll.size()]->GetID(), 1);
        pR->AddRefEntry(aAll[(i * 104729 + 5) % aAll.size()]->GetID(), 1);
        aAll[i]->AddChildLast(pR);
    }
}

long PeakKiB()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    const std::string sPath8 = "/tmp/bench_nativefile_" + std::to_string(getpid()) + ".wqdict";
    const std::wstring sPath(sPath8.begin(), sPath8.end());

    double dSave = 0;
    size_t nNodes = 0;
    long nPeakBuilt = 0;
    {
        tcDocument doc;
        Build(doc);
        nNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        nPeakBuilt = PeakKiB();
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        auto t0 = std::chrono::steady_clock::now();
        int n = file.SaveAs(sPath.c_str(), nullptr);
        dSave = tMs(t0);
        if (n < 0)
        {
            std::printf("save failed\n");
            return 1;
        }
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }

    // Baseline: the whole file read into memory.
    double dRead = 0;
    size_t nBytes = 0;
    {
        auto t0 = std::chrono::steady_clock::now();
        FILE* f = std::fopen(sPath8.c_str(), "rb");
        std::vector<char> a;
        if (f)
        {
            std::fseek(f, 0, SEEK_END);
            a.resize(size_t(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            nBytes = std::fread(a.data(), 1, a.size(), f);
            std::fclose(f);
        }
        dRead = tMs(t0);
    }

    double dLoad = 0;
    int nResult = -1;
    size_t nLoadedNodes = 0;
    {
        tcDocument doc;
        doc.CreateDoc(L"");
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(sPath.c_str());
        std::vector<wchar_t> aMessage(8192, 0);
        int nPercent = 0;
        // As the shell does, the document-load events are held back meanwhile.
        g_EvtGroupDocLoad.SuppressAll();
        auto t0 = std::chrono::steady_clock::now();
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        dLoad = tMs(t0);
        g_EvtGroupDocLoad.AllowAll();
        if (doc.GetDictionary())
            nLoadedNodes = size_t(doc.GetDictionary()->GetNumDescendants()) + 1;
        file.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    unlink(sPath8.c_str());

    std::printf("entries: %d, nodes: %zu (loaded %zu), file: %.1f MB\n", kEntries, nNodes, nLoadedNodes,
                double(nBytes) / 1e6);
    std::printf("save:       %8.1f ms  (target <= 1000 ms)\n", dSave);
    std::printf("plain read: %8.1f ms\n", dRead);
    std::printf("load:       %8.1f ms  (target <= 1500 ms), result %d\n", dLoad, nResult);
    std::printf("load / plain read: %.1f\n", dRead > 0 ? dLoad / dRead : 0.0);
    std::printf("peak memory: %.1f MB (after building the document: %.1f MB)\n", double(PeakKiB()) / 1024.0,
                double(nPeakBuilt) / 1024.0);
    return nResult == 0 ? 0 : 1;
}
