// Shared helpers of the filter tests: a small fixture document and stub
// filters whose answers and marks are set by the test.
#pragma once

#include "../../support/DocTestSupport.h"

#include "model/vkFilter.h"
#include "model/vkTextNode.h"

#include <string>
#include <vector>

namespace qfilter
{
// A leaf filter that answers as told, marks the given nodes (and attribute
// values) when asked with a vector, and counts its calls.
class tcStubFilter : public tcFilter
{
public:
    explicit tcStubFilter(bool bPass, std::wstring sText = L"stub") : m_bPass(bPass), m_sText(std::move(sText)) {}
    bool Pass(tcNode*, std::vector<tsHighlight>* pHighlights) override
    {
        ++m_nCalls;
        if (pHighlights)
            for (const auto& m : m_aMarks)
            {
                if (m.second)
                    tAddAttributeHighlight(*pHighlights, m.first, m.second);
                else
                    tAddNodeHighlight(*pHighlights, m.first);
            }
        return m_bPass;
    }
    std::wstring GetFilterString() override { return m_sText; }
    bool RequiresLoadedEntries() override { return m_bLoaded; }

    void Mark(tcNode* p, tcAttribute* a = nullptr) { m_aMarks.emplace_back(p, a); }

    bool m_bPass;
    bool m_bLoaded = false;
    int m_nCalls = 0;
    std::wstring m_sText;
    std::vector<std::pair<tcNode*, tcAttribute*>> m_aMarks;
};

// One entry "house" in a test document, with two senses (each with a TE)
// and a text node between them:
//   entry(1) { sense(2) { te(3) } , text , sense(4) { te(5) } }
// The node IDs are set by hand so the tests can name them.
struct tcFilterFixture
{
    qdoc::tcTestDoc t{false};
    tcEntry* pEntry = nullptr;
    tcNode* pSense1 = nullptr;
    tcNode* pTE1 = nullptr;
    tcText* pText = nullptr;
    tcNode* pSense2 = nullptr;
    tcNode* pTE2 = nullptr;
    tcAttribute* pLemma = nullptr;
    tcAttribute* pTEText = nullptr;

    tcFilterFixture()
    {
        pEntry = t.Entry(L"house");
        pEntry->SetID(1);
        pSense1 = Node(5, 2);
        pEntry->AddChildLast(pSense1);
        pTE1 = Node(8, 3);
        pSense1->AddChildLast(pTE1);
        pText = new tcText;
        pText->SetText(L"between");
        pEntry->AddChildLast(pText);
        pSense2 = Node(5, 4);
        pEntry->AddChildLast(pSense2);
        pTE2 = Node(8, 5);
        pSense2->AddChildLast(pTE2);
        pLemma = pEntry->GetElement()->FindAttributeByID(1);
        pTEText = pTE1->GetElement()->FindAttributeByID(1);
    }
    ~tcFilterFixture() { delete pEntry; }

    tcNode* Node(unsigned uType, unsigned uID)
    {
        tcNode* p = t.doc.AllocateElementByID(uType, true, false);
        p->SetID(uID);
        return p;
    }
};
}
