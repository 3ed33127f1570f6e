// The native XML import of the generated 100,000-entry termbase (written by
// the document XML writer), loaded headless into a new document, as a ratio
// to a parse of the same file with empty handlers in the same run; the peak
// memory the load adds, against the file size; 50,000 references by node ID
// resolved at the end of a load; and a generic import of one element with
// 100,000 children, per MB against the native load.
// Targets: load <= 3 x the bare parse and >= 25 MB/s, peak <= 3 x the file,
// references < 0.5 s, the generic import linear.
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "importers/ImportXML.h"
#include "io/vkExportXML.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "vkBenchSAX.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>


#include <algorithm>
#include <clocale>
#include <cwchar>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace qbench;

namespace
{
// Times the end-of-document step, where pending references resolve.
class tcTimedImporter : public CXMLImporter
{
public:
    void endDocument() override
    {
        auto t0 = std::chrono::steady_clock::now();
        CXMLImporter::endDocument();
        m_dResolveMs = tMs(t0);
    }
    double m_dResolveMs = 0;
};

// What the loaded tree itself occupies, counted node by node: the node
// objects, their value slots and texts as the node store hands them out
// (each piece rounded to 8 bytes), and the child lists on the heap (the
// allocator's smallest piece is 32 bytes, others round up to 16 with 8 of
// overhead). The memory a load keeps can go no lower without another node
// layout.
struct tsTreeBytes
{
    size_t nNodes = 0;
    size_t nObjects = 0;
    size_t nSlots = 0;
    size_t nTexts = 0;
    size_t nChildLists = 0;
    size_t Total() const { return nObjects + nSlots + nTexts + nChildLists; }
};

size_t Round8(size_t n) { return (n + 7) & ~size_t(7); }

size_t TextBytes(const wchar_t* s) { return s && *s ? Round8((wcslen(s) + 1) * sizeof(wchar_t)) : 0; }

size_t ObjectBytes(const tcNode* p)
{
    switch (p->GetClassType())
    {
    case NODE_DICTIONARY: return sizeof(tcDictionary);
    case NODE_SECTION: return sizeof(tcLanguage);
    case NODE_ENTRY: return sizeof(tcEntry);
    case NODE_SUBENTRY: return sizeof(tcSubentry);
    case NODE_REFERENCES: return sizeof(tcReferences);
    case NODE_TEXTNODE: return sizeof(tcText);
    case NODE_CDATA: return sizeof(tcCDATA);
    default: return sizeof(tcElementNode);
    }
}

void CountTree(const tcNode* p, tsTreeBytes& t)
{
    ++t.nNodes;
    t.nObjects += Round8(ObjectBytes(p));
    if (p->GetClassType() == NODE_TEXTNODE)
        t.nTexts += TextBytes(static_cast<const tcText*>(p)->GetText());
    else if (p->GetClassType() == NODE_CDATA)
        t.nTexts += TextBytes(static_cast<const tcCDATA*>(p)->GetText());
    else if (p->GetNumAttributes() > 0)
    {
        t.nSlots += Round8(p->GetNumAttributes() * sizeof(tcAttrValue));
        for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
        {
            const tcAttribute* pAttr = p->GetAttributeDescriptor(int(i));
            if (pAttr && (pAttr->GetType() == ATTR_CDATA || pAttr->GetType() == ATTR_LUASCRIPT))
                t.nTexts += TextBytes(p->GetAttributeS(pAttr));
        }
    }
    if (const size_t nCap = p->GetChildren().capacity())
        t.nChildLists += std::max<size_t>(32, (nCap * sizeof(tcNode*) + 8 + 15) & ~size_t(15));
    for (const tcNode* c : p->GetChildren())
        if (c)
            CountTree(c, t);
}

double LoadMs(CXMLImporter& imp, const std::wstring& sPath, size_t& nErrors, int& nEntries,
              tsTreeBytes* pTree = nullptr)
{
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    imp.OpenDatasource(sPath.c_str());
    imp.AttachDoc(&doc);
    int nPercent = 0;
    std::vector<wchar_t> buf(8192, 0);
    auto t0 = std::chrono::steady_clock::now();
    const int n = imp.LoadDictionary(nPercent, buf.data());
    const double d = tMs(t0);
    nErrors = imp.GetLoadErrors().size() + (n < 0 ? 1 : 0);
    // The first few, so that a failing run says why.
    for (size_t i = 0; i < imp.GetLoadErrors().size() && i < 5; ++i)
        Out("load error: %s\n", tToUTF8(imp.GetLoadErrors()[i]).c_str());
    nEntries = 0;
    if (tcDictionary* pRoot = doc.GetDictionary())
    {
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
            nEntries += pRoot->GetLanguage(i)->GetNumEntries();
        if (pTree)
            CountTree(pRoot, *pTree);
    }
    imp.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return d;
}

double FileMB(const std::wstring& s) { return double(tGetFileSize(wxString(s))) / 1e6; }
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    tQuietLog();
    g_sDataPath = ".";
    const std::string sBase = "/tmp/bench_xmlimport_" + std::to_string(getpid());
    const std::wstring sXML = tFromUTF8(sBase + ".xml");
    const std::wstring sRefs = tFromUTF8(sBase + "_refs.xml");
    const std::wstring sGeneric = tFromUTF8(sBase + "_generic.xml");

    // The termbase is built and written in a child, so that the peak memory
    // of this process is the load's own.
    const pid_t pid = fork();
    if (pid == 0)
    {
        tcDocument doc;
        BuildTermbase(doc);
        tsXMLExportOptions xo;
        tcExportXML writer;
        const int n = writer.WriteXML(&doc, sXML.c_str(), SExportOptions(), &xo);
        _exit(n == 0 ? 0 : 1);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
    {
        Out("writing the termbase failed\n");
        return 1;
    }
    {
        std::ofstream f(sBase + "_refs.xml");
        f << "<kelvonilexicon><Dictionary id=\"1\"><Language id=\"2\" Name=\"x\">";
        const int n = 50000;
        for (int i = 0; i < n; ++i)
        {
            const int nID = 10 + i * 2;
            const int nTarget = 10 + ((i * 7919 + 1) % n) * 2;
            f << "<Lemma id=\"" << nID << "\" LemmaSign=\"w" << i << "\"><References id=\"" << nID + 1
              << "\"><reflemma lemmaid=\"" << nTarget << "\" type=\"1\"/></References></Lemma>";
        }
        f << "</Language></Dictionary></kelvonilexicon>";
    }
    {
        std::ofstream f(sBase + "_generic.xml");
        f << "<list>";
        for (int i = 0; i < 100000; ++i)
            f << "<item n=\"" << i << "\">text " << i << "</item>";
        f << "</list>";
    }
    const double dMB = FileMB(sXML);
    const long nPeak0 = PeakKiB();
    size_t nErrors = 0;
    int nEntries = 0;
    tsTreeBytes tree;
    double dBare = 1e300, dLoad = 1e300;
    long nPeak1 = 0;
    bool bFirst = true;
    // Rounds of the bare parse and the load into a fresh importer, taking
    // turns, until the median of their ratio holds still (three or more, at
    // most four, as a round takes seconds); the fastest of each is the
    // figure, the peak and the tree the first load's.
    qbench::tStableMedian(
        [&] {
            const double dRoundBare = tBareParseMs(sXML);
            dBare = std::min(dBare, dRoundBare);
            CXMLImporter imp;
            size_t nRoundErrors = 0;
            const double dRoundLoad = LoadMs(imp, sXML, nRoundErrors, nEntries, bFirst ? &tree : nullptr);
            if (bFirst)
                nPeak1 = PeakKiB();
            bFirst = false;
            nErrors = std::max(nErrors, nRoundErrors);
            dLoad = std::min(dLoad, dRoundLoad);
            return dRoundBare > 0 ? dRoundLoad / dRoundBare : 0.0;
        },
        3, 4);
    Out("file: %.1f MB, %d entries loaded, %zu load errors\n", dMB, nEntries, nErrors);
    Out("bare parse:  %8.1f ms\n", dBare);
    Out("native load: %8.1f ms, %.2f x bare parse (target <= 3 x), %.1f MB/s (target >= 25): %s\n", dLoad,
        dBare > 0 ? dLoad / dBare : 0.0, dLoad > 0 ? dMB * 1000.0 / dLoad : 0.0,
        qbench::Verdict(dBare > 0 && dLoad / dBare <= 3 && dLoad > 0 && dMB * 1000.0 / dLoad >= 25));
    const double dPeakMB = double(nPeak1 - nPeak0) * 1024.0 / 1e6;
    Out("peak memory added by the load: %.1f MB, %.2f x the file (target <= 3 x): %s\n", dPeakMB,
        dPeakMB / (dMB > 0 ? dMB : 1), qbench::Verdict(dPeakMB / (dMB > 0 ? dMB : 1) <= 3));
    const double dTreeMB = double(tree.Total()) / 1e6;
    Out("the tree alone: %zu nodes, %.1f MB = %.1f bytes per node, %.2f x the file (node objects %.1f MB, "
        "value slots %.1f MB, texts %.1f MB, child lists %.1f MB); the rest of the peak: %.1f MB\n",
        tree.nNodes, dTreeMB, tree.nNodes ? double(tree.Total()) / double(tree.nNodes) : 0.0,
        dTreeMB / (dMB > 0 ? dMB : 1), double(tree.nObjects) / 1e6, double(tree.nSlots) / 1e6,
        double(tree.nTexts) / 1e6, double(tree.nChildLists) / 1e6, dPeakMB - dTreeMB);
    Out("a node object: %zu bytes (element), %zu (entry), %zu (text); texts are %zu bytes a character\n",
        sizeof(tcElementNode), sizeof(tcEntry), sizeof(tcText), sizeof(wchar_t));

    size_t nRefErrors = 0;
    int nRefEntries = 0;
    const double dResolve = qbench::tBestOfMeasured(3, [&] {
        tcTimedImporter refs;
        LoadMs(refs, sRefs, nRefErrors, nRefEntries);
        return refs.m_dResolveMs;
    });
    Out("50,000 references by ID: %.1f ms to resolve (target < 500 ms): %s, %zu load errors\n", dResolve,
        qbench::Verdict(dResolve < 500), nRefErrors);


    size_t nGenErrors = 0;
    int nGenEntries = 0;
    const double dGeneric = qbench::tBestOfMeasured(3, [&] {
        CGenericXMLImporterTest generic;
        generic.m_bUseIDAttribute = false;
        return LoadMs(generic, sGeneric, nGenErrors, nGenEntries);
    });
    const double dGenMB = FileMB(sGeneric);
    const double dNativePerMB = dLoad / (dMB > 0 ? dMB : 1);
    const double dGenericPerMB = dGeneric / (dGenMB > 0 ? dGenMB : 1);
    Out("generic, one element with 100,000 children: %.1f ms for %.1f MB, %.1f ms/MB = %.2f x the native load "
        "per MB, %zu load errors\n",
        dGeneric, dGenMB, dGenericPerMB, dNativePerMB > 0 ? dGenericPerMB / dNativePerMB : 0.0, nGenErrors);
    unlink((sBase + ".xml").c_str());
    unlink((sBase + "_refs.xml").c_str());
    unlink((sBase + "_generic.xml").c_str());
    return nErrors == 0 ? 0 : 1;
}
