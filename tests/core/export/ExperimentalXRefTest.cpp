/*
 * Checks that, with g_bEnableExperimentalXRefs on, a link element is exported as a hyperlink to
 * the entry whose node carries the matching identifier. Each test builds a small two-entry
 * document, walks its source entry with hyperlinks enabled and searches the recorded calls. The
 * lookups through FindExperimentalXRefTarget read a global cache bound to one document, so they
 * follow a WriteSource call. The switch object is created before the documents, so it outlives
 * them and drops the cache last.
 */
#include "export/vkExportFormatted.h"
#include "export/vkXRefCache.h"
#include "model/vkDTD.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "vkTestSchema.h"
#include "vkWalkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qtest;

namespace
{
// A document whose entry "target" carries the identifier "id1" in a "jd"
// element and whose entry "source" links to it with a "JL" element.
struct tcLinkDoc
{
    tcExportFixture f;
    // These point into f.doc and are valid only while f lives.
    tcEntry* pTarget = nullptr;
    tcEntry* pSource = nullptr;
    tcNode* pId = nullptr;

    explicit tcLinkDoc(const wchar_t* sTargetName)
    {
        tcDTD& dtd = *f.doc.GetDTD();
        tcElement* pJd = AddType(dtd, L"jd", 70, NODE_NODE, ELEMENTFLAG_PCDATA);
        tcElement* pJL = AddType(dtd, L"JL", 71, NODE_NODE, ELEMENTFLAG_PCDATA);
        tcAttribute* pTargetAttr = AddAttr(pJL, 72, ATTR_CDATA, L"target");
        AddAttr(pJL, 73, ATTR_CDATA, L"type");
        f.pEntryElement->AddChildElement(pJd, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pJL, CHILD_ZEROORMORE, 0);
        tcOrder* pOrder = f.pStyles->GetOrder();
        pOrder->AddElementOrderChild(f.pEntryElement, pJd, true);
        pOrder->AddElementOrderChild(f.pEntryElement, pJL, true);
        pOrder->AddElementOrderPCDATA(pJd, true);
        pOrder->AddElementOrderPCDATA(pJL, true);
        pTarget = f.AddEntry(f.pSection1, sTargetName);
        pId = Add(pTarget, 70, L"id1");
        pSource = f.AddEntry(f.pSection1, L"source");
        tcNode* pLink = Add(pSource, 71, L"see");
        // The attribute equals the text of the id node, "id1", and this match is what the lookup
        // resolves; "see" is just the link's own text.
        pLink->SetAttributeS(pTargetAttr, L"id1");
    }
    // Wraps the text in a new element of the given type and appends it to the entry. It returns
    // the element, not the text node, because a lookup yields the element.
    tcNode* Add(tcEntry* e, unsigned nType, const wchar_t* sText)
    {
        tcNode* p = f.doc.AllocateElementByID(nType, true, false);
        auto* t = static_cast<tcText*>(f.doc.AllocateTextNode());
        t->SetText(sText);
        p->AddChildLast(t);
        e->AddChildLast(p);
        return p;
    }
    // Each call makes a new run, so the returned list holds the calls of this walk alone, even
    // when the same exporter is passed again.
    std::vector<std::wstring> WriteSource(tcExportFormatted& e)
    {
        tcWalkRun run(f, &e);
        run.options.bHyperlink = true;
        run.Entry(pSource);
        return run.g.m_asCalls;
    }
};

// Keeps the global switch on for one test. The destructor also runs after a failed ASSERT, so
// neither the switch nor the cache reaches the next test.
class tcSwitchOn
{
public:
    tcSwitchOn() { g_bEnableExperimentalXRefs = true; }
    ~tcSwitchOn()
    {
        g_bEnableExperimentalXRefs = false;
        tDropExperimentalXRefCache();
    }
};
}

TEST(ExperimentalXRef, LinkElementsLinkToTheEntryThatCarriesTheIdentifier)
{
    tcSwitchOn on;
    tcLinkDoc d(L"first");
    tcExportFormatted e;
    EXPECT_TRUE(Has(d.WriteSource(e), L"BeginHyperlink(entry:first,true,null)"));
    EXPECT_EQ(FindExperimentalXRefTarget(d.f.pSection1, L"id1"), d.pId);
    EXPECT_EQ(FindExperimentalXRefTarget(d.f.pSection1, L"none"), nullptr);

    // Off, the walk writes no such link.
    g_bEnableExperimentalXRefs = false;
    tcExportFormatted e2;
    EXPECT_FALSE(Has(d.WriteSource(e2), L"BeginHyperlink(entry:first,true,null)"));
}

TEST(ExperimentalXRef, CacheBelongsToOneDocument)
{
    tcSwitchOn on;
    auto pFirst = std::make_unique<tcLinkDoc>(L"first");
    tcExportFormatted e;
    EXPECT_TRUE(Has(pFirst->WriteSource(e), L"BeginHyperlink(entry:first,true,null)"));
    EXPECT_EQ(tExperimentalXRefCacheDocument(), &pFirst->f.doc);

    // Another document bound: its own identifiers, none of the first's.
    auto pSecond = std::make_unique<tcLinkDoc>(L"second");
    const auto calls = pSecond->WriteSource(e);
    EXPECT_TRUE(Has(calls, L"BeginHyperlink(entry:second,true,null)"));
    EXPECT_FALSE(Has(calls, L"BeginHyperlink(entry:first,true,null)"));
    EXPECT_EQ(tExperimentalXRefCacheDocument(), &pSecond->f.doc);
    // The first document is still alive here; the lookup fails because the cache is now bound to
    // the second one.
    EXPECT_EQ(FindExperimentalXRefTarget(pFirst->f.pSection1, L"id1"), nullptr);

    // Closing the document drops the cache with it.
    tcLanguage* pGoneSection = pSecond->f.pSection1;
    // The section's address was read beforehand, as pSecond holds nothing after this line.
    pSecond.reset();
    EXPECT_EQ(tExperimentalXRefCacheDocument(), nullptr);
    EXPECT_EQ(FindExperimentalXRefTarget(pGoneSection, L"id1"), nullptr);
    EXPECT_TRUE(g_mapIdAttr.empty());
}

TEST(ExperimentalXRef, RemovedNodesLeaveTheIndex)
{
    tcSwitchOn on;
    tcLinkDoc d(L"first");
    tcExportFormatted e;
    d.WriteSource(e);
    ASSERT_EQ(FindExperimentalXRefTarget(d.f.pSection1, L"id1"), d.pId);
    // Removal leaves the node to the caller, which frees it. d.pId dangles from then on, so a
    // stale index entry would show as a non-null result below.
    d.pTarget->RemoveChild(d.pId);
    delete d.pId;
    EXPECT_EQ(FindExperimentalXRefTarget(d.f.pSection1, L"id1"), nullptr);
    EXPECT_FALSE(Has(d.WriteSource(e), L"BeginHyperlink(entry:first,true,null)"));
}
