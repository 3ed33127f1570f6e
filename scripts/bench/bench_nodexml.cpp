// Entry XML. (1) One entry of about 1 MB, senses nested 20 deep, each
// level holding translation equivalents with text: GenerateXML with IDs,
// then ParseXML of that text into a section. (2) A document of about 10^6
// nodes; one entry's text carrying 100 cross-references to entries spread
// over the section is parsed, against a baseline of one plain walk over the
// whole tree. Each step is the best of 5 runs or more, until their median
// holds still.
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "vkBenchTiming.h"

#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Two independent benchmarks each build their own tsBench document, prepare the XML text outside
// the clock, then time the parser against it. The measured lambdas return their own milliseconds
// to qbench::tBestOfMeasured, so checks, counting and deletion can sit in the same lambda without
// entering the figure. Element and attribute types are found again by the numeric IDs given in the
// tsBench constructor, and those numbers are repeated as literals wherever nodes are allocated.
typedef std::chrono::steady_clock tClock;

double Ms(tClock::time_point a, tClock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The class set here must match the casts made later: code that allocates by uID applies
// static_cast to the result, which checks nothing at run time.
tcElement* Type(tcDTD& dtd, const wchar_t* sName, unsigned uID, int nClass)
{
    auto* p = new tcElement(&dtd);
    p->SetName(sName);
    p->SetID(uID);
    p->SetClass(nClass);
    dtd.AddElementLoad(p);
    return p;
}

// Attribute IDs count per element type, so 1 is Name on a section, LemmaSign on an entry and Lang
// on a TE.
tcAttribute* Attr(tcElement* e, unsigned uID, const wchar_t* sName, teType eType)
{
    auto* a = new tcAttribute(e);
    a->SetID(uID);
    a->SetType(eType);
    a->SetDefaultType(ATTRDEF_IMPLIED);
    a->SetName(sName);
    e->AddAttribute(a);
    return a;
}

// Holds the document, its schema and an empty section. Types are registered first because
// AllocateElementByID looks them up by number.
struct tsBench
{
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection = nullptr;

    tsBench()
    {
        doc.CreateDoc(L"Bench");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRootT = Type(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        tcElement* pSectionT = Type(dtd, L"Language", 2, NODE_SECTION);
        Attr(pSectionT, 1, L"Name", ATTR_CDATA);
        tcElement* pEntryT = Type(dtd, L"Entry", 4, NODE_ENTRY);
        Attr(pEntryT, 1, L"LemmaSign", ATTR_CDATA);
        Attr(pEntryT, 6, L"HomonymNumber", ATTR_NDATA);
        tcElement* pSenseT = Type(dtd, L"Sense", 5, NODE_NODE);
        Attr(pSenseT, 2, L"Register", ATTR_CDATA);
        tcElement* pTEt = Type(dtd, L"TE", 8, NODE_NODE);
        Attr(pTEt, 1, L"Lang", ATTR_CDATA);
        pTEt->SetAllowPCDATA(true);
        tcElement* pRefsT = Type(dtd, L"Refs", 6, NODE_REFERENCES);
        pRootT->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        pSectionT->AddChildElement(pEntryT, CHILD_ZEROORMORE, 0);
        pEntryT->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
        pEntryT->AddChildElement(pRefsT, CHILD_ZEROORMORE, 0);
        // Sense is allowed inside itself, which the 20-level nesting in BenchBigEntry relies on.
        pSenseT->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
        pSenseT->AddChildElement(pTEt, CHILD_ZEROORMORE, 0);
        pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = static_cast<tcLanguage*>(doc.AllocateElementByID(2, true, false));
        pRoot->AddChildLast(pSection);
    }
    ~tsBench()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcNode* TE(const std::wstring& sText)
    {
        tcNode* p = doc.AllocateElementByID(8, true, false);
        p->SetAttributeSByID(1, L"en");
        p->AddChildLast(new tcText(sText.c_str(), static_cast<int>(sText.size())));
        return p;
    }
    tcEntry* Entry(const std::wstring& sLemma)
    {
        auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
        e->SetLemmaSign(sLemma.c_str());
        return e;
    }
};

// The finished entry holds 1 entry node, 20 senses, 10,000 TE nodes and 10,000 text nodes, 20,021
// in all.
void BenchBigEntry()
{
    tsBench b;
    tcEntry* pEntry = b.Entry(L"deep");
    tcNode* pParent = pEntry;
    const std::wstring sText = L"a translation equivalent &amp; &lt;its&gt; \"gloss\" with some more words in it";
    for (int nLevel = 0; nLevel < 20; ++nLevel)
    {
        tcNode* pSense = b.doc.AllocateElementByID(5, true, false);
        pSense->SetAttributeSByID(2, L"formal");
        pParent->AddChildLast(pSense);
        for (int i = 0; i < 500; ++i)
            pSense->AddChildLast(b.TE(sText));
        // Makes the next sense a child of this one, so each round goes one level deeper.
        pParent = pSense;
    }
    b.pSection->AddChildLast(pEntry);

    std::wstring sXML;
    // Each run overwrites sXML with the same entry's text; the last result is what the parse below
    // reads.
    const double dWrite = qbench::tBestOfMeasured(5, [&] {
        auto t0 = tClock::now();
        sXML = pEntry->GenerateXML(true, true, false);
        return Ms(t0, tClock::now());
    });
    // Converted once, ahead of the timed parse, so the conversion cost stays out of dParse.
    const wxString sText2(sXML);
    size_t nNodes = 0;
    const double dParse = qbench::tBestOfMeasured(5, [&] {
        std::vector<tcNode*> a;
        auto t0 = tClock::now();
        bool bOK = b.pSection->ParseXML(sText2, &b.doc, -1, &a);
        // Taken before the checks, the node count and the deletes, so only ParseXML is timed.
        const double dRun = Ms(t0, tClock::now());
        if (!bOK || a.size() != 1)
        {
            std::printf("parse failed: %zu nodes\n", a.size());
            std::vector<std::pair<tcNode*, int>> q{{a[0], 0}};
            while (!q.empty())
            {
                // The stack holds each node with its depth, which sets the indent at two spaces a
                // level. The last child pushed is popped first, so siblings print in reverse
                // order.
                auto [n, d] = q.back();
                q.pop_back();
                std::printf("%*s%d %ls\n", d * 2, "", n->GetClassType(), n->IsClass(NODE_ERROR) ? std::to_wstring(static_cast<tcErrorNode*>(n)->GetErrorType()).c_str() : n->IsClass(NODE_TEXTNODE) ? static_cast<tcText*>(n)->GetTextStr().substr(0, 60).c_str() : n->GetElementName());
                for (tcNode* c : n->GetChildren())
                    q.push_back({c, d + 1});
            }
            for (tcNode* p : a)
                if (p->IsClass(NODE_ERROR))
                    std::printf("  error %d\n", static_cast<tcErrorNode*>(p)->GetErrorType());
                else if (p->IsClass(NODE_TEXTNODE))
                    std::printf("  text %.80ls\n", static_cast<tcText*>(p)->GetTextStr().c_str());
        }
        // Reset here because the lambda runs several times; without it the count would add up over
        // the runs.
        nNodes = 0;
        std::vector<tcNode*> st(a.begin(), a.end());
        while (!st.empty())
        {
            tcNode* p = st.back();
            st.pop_back();
            ++nNodes;
            for (tcNode* c : p->GetChildren())
                st.push_back(c);
        }
        // The parsed nodes are freed after every run, so repeated runs do not pile up copies of
        // the entry.
        for (tcNode* p : a)
            delete p;
        return dRun;
    });
    // The size is the number of characters divided by a million, not the bytes the wide string
    // takes in memory.
    std::printf("entry XML of %.2f MB (%zu nodes, nested 20 deep): write %.1f ms, parse %.1f ms\n",
                sXML.size() / 1e6, nNodes, dWrite, dParse);
}

void BenchReferences()
{
    tsBench b;
    const int kEntries = 55000;
    std::vector<tcEntry*> ap;
    ap.reserve(kEntries);
    // Each entry brings 18 nodes: itself, one sense, 8 TE and 8 texts. With the section and the
    // root that makes 55,000 * 18 + 2 = 990,002.
    for (int i = 0; i < kEntries; ++i)
    {
        tcEntry* e = b.Entry(L"w" + std::to_wstring(i));
        tcNode* pSense = b.doc.AllocateElementByID(5, true, false);
        e->AddChildLast(pSense);
        for (int k = 0; k < 8; ++k)
            pSense->AddChildLast(b.TE(L"te"));
        b.pSection->AddChildLast(e);
        ap.push_back(e);
    }
    long nTree = 0;
    // The baseline walk is timed once, with an explicit stack instead of recursion, and includes
    // counting the nodes.
    auto t0 = tClock::now();
    std::vector<tcNode*> st{b.pRoot};
    while (!st.empty())
    {
        tcNode* p = st.back();
        st.pop_back();
        ++nTree;
        for (tcNode* c : p->GetChildren())
            st.push_back(c);
    }
    const double dWalk = Ms(t0, tClock::now());

    std::wstring s = L"<Entry LemmaSign=\"refs\"><Refs>";
    unsigned uSeed = 12345;
    for (int i = 0; i < 100; ++i)
    {
        // A fixed seed gives the same targets in every run. Unsigned overflow wraps by definition,
        // and the shift drops the low bits, which repeat soonest in such a generator. The first
        // step gives 3554416254, shifted to 13884438, and modulo 55,000 that picks ap[24438].
        uSeed = uSeed * 1103515245u + 12345u;
        tcEntry* pTarget = ap[(uSeed >> 8) % ap.size()];
        // The sense is the only child added to each entry above, so index 0 is that sense.
        tcNode* pSense = pTarget->GetChildren()[0];
        s += L"<reflemma lemmaid=\"" + std::to_wstring(pTarget->GetID()) + L"\" type=\"1\"><refsense senseid=\"" +
             std::to_wstring(pSense->GetID()) + L"\"/></reflemma>";
    }
    s += L"</Refs></Entry>";
    const wxString sText(s);
    const double dParse = qbench::tBestOfMeasured(5, [&] {
        std::vector<tcNode*> a;
        auto t1 = tClock::now();
        bool bOK = b.pSection->ParseXML(sText, &b.doc, -1, &a);
        const double dRun = Ms(t1, tClock::now());
        unsigned nRefs = 0;
        // The child count is tested before the cast, so a result of another shape leaves nRefs at
        // 0 and is reported below.
        if (bOK && a.size() == 1 && a[0]->GetNumChildren() == 1)
            nRefs = static_cast<tcReferences*>(a[0]->GetChildren()[0])->GetNumRefEntries();
        if (nRefs != 100)
            std::printf("references parse failed (%u)\n", nRefs);
        for (tcNode* p : a)
            delete p;
        return dRun;
    });
    std::printf("100 references in a document of %ld nodes: parse %.2f ms (one plain tree walk %.2f ms)\n", nTree,
                dParse, dWalk);
}
}

int main()
{
    // Each function destroys its document on return, so the large entry is gone before the
    // million-node tree is built.
    BenchBigEntry();
    BenchReferences();
    return 0;
}
