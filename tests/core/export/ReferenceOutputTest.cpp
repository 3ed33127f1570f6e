/*
 * Checks how an exporter turns a references node into output, by comparing recorded generator
 * calls and text with expected strings. A fixture builds a small dictionary, attaches an exporter
 * to a recording generator, and lets each test add references to one source entry before writing
 * them. Element, attribute and child-element hooks are overridden to log into the same recorder or
 * into lists, so framing and generated groups can be compared as strings. References come out
 * either as text sent straight to the generator or, when the schema has the group and reference
 * element types, as temporary nodes passed to the child-element hook. Options, orders and styles
 * are changed after the exporter is initialised but before writing.
 */
#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "foundation/vkPaths.h"
#include "model/vkIDAssigner.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"
#include "vkRecordingGenerator.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using qtest::tcExportFixture;
using qtest::tcRecordingGenerator;

namespace
{
// Maps a null pointer to the text "null", because building a std::wstring from a null pointer is
// undefined.
std::wstring S(const wchar_t* s) { return s ? s : L"null"; }

// Records what the cross-reference output hands to the element machinery,
// in line with the generator's calls: elements and attributes framed, and
// the generated groups as they stand when they are handed over.
class tcRefExporter : public tcExportFormatted
{
public:
    explicit tcRefExporter(tcRecordingGenerator& g) : m_g(g) {}

    // None of these overrides calls its base version, so the log holds just the frame markers,
    // placed among the generator's own calls in the order they happen.
    void BeginElement(tcNode* pNode, const tcStyle*) override
    {
        m_g.m_asCalls.push_back(L"Element(" + S(pNode ? pNode->GetElementName() : nullptr) + L")");
    }
    void EndElement(tcNode*, const tcStyle*) override { m_g.m_asCalls.push_back(L"/Element"); }
    void BeginAttribute(tcNode*, tcElement*, tcAttribute* pAttr, const tcStyle*, const wchar_t* sText) override
    {
        m_g.m_asCalls.push_back(L"Attribute(" + S(pAttr ? pAttr->GetName() : nullptr) + L"," + S(sText) + L")");
    }
    void EndAttribute(tcNode*, tcElement*, tcAttribute*, const tcStyle*, const wchar_t*) override
    {
        m_g.m_asCalls.push_back(L"/Attribute");
    }
    // Lines "Group(label){target/hom/senses->entry,...}" per generated group.
    void WriteChildElementsOfType(tcNode* pNode, tcElement* pElement, int nOccurrence) override
    {
        // Logged before the children are scanned, so a call that finds no matching group still
        // shows up; a null element is logged as 0.
        m_asChildCalls.push_back(pElement ? pElement->GetID() : 0);
        m_nOccurrence = nOccurrence;
        for (tcNode* pGroup : pNode->GetChildren())
        {
            if (!pGroup || pGroup->GetElement() != pElement)
                continue;
            // Adds up the IDs of the generated groups and references. A total of 0 shows that the
            // temporary nodes were given no document IDs.
            m_nGeneratedIDs += pGroup->GetID();
            std::wstring s = L"Group(" + pGroup->GetAttributeDeprecatedAsString(m_pSmartRefGroupTypeAttr, nullptr) + L"){";
            bool bFirst = true;
            for (tcNode* pRef : pGroup->GetChildren())
            {
                m_nGeneratedIDs += pRef->GetID();
                if (!bFirst)
                    s += L",";
                bFirst = false;
                s += pRef->GetAttributeDeprecatedAsString(m_pSmartRefTargetAttr, nullptr) + L"/" +
                     pRef->GetAttributeDeprecatedAsString(m_pSmartRefHomNumAttr, nullptr) + L"/" +
                     pRef->GetAttributeDeprecatedAsString(m_pSmartRefSenseNumAttr, nullptr);
                // The entry has to be looked up while the hook runs, since the map is expected to
                // be empty again once writing ends. A reference without a mapped entry gets no
                // "->" part, as with "bank//".
                const auto it = m_mapSmartRefEntries.find(pRef);
                if (it != m_mapSmartRefEntries.end())
                    s += L"->" + std::wstring(it->second->GetLemmaSign()) + std::to_wstring(it->second->GetHomNum());
            }
            m_asGroups.push_back(s + L"}");
        }
    }

    tcRecordingGenerator& m_g;
    std::vector<unsigned> m_asChildCalls;
    std::vector<std::wstring> m_asGroups;
    int m_nOccurrence = -1;
    unsigned m_nGeneratedIDs = 0;
};

// Hides the entries it names.
class tcHideEntries : public tcNodeCondition
{
public:
    std::wstring GetConditionString() override { return L"hide"; }
    // Compares node addresses, so it hides exactly the listed objects and not other entries with
    // the same headword.
    bool Test(tcNode* pNode) override
    {
        for (tcNode* p : apHidden)
            if (p == pNode)
                return true;
        return false;
    }
    std::vector<tcNode*> apHidden;
};

// The fixture dictionary with two reference types and a label set, three
// homonyms of "cat", a "dog", and a source entry whose references the tests
// fill.
struct tcRefFixture
{
    // Builds in dependency order: schema first, then entries, then the exporter, which is
    // initialised against the finished schema. With bSmartRefs the two extra element types exist
    // and references are delivered as groups; without them they are written as text.
    explicit tcRefFixture(bool bSmartRefs = false)
    {
        tcDTD* pDTD = f.doc.GetDTD();
        pDTD->AddCrossRefType(new tcRefType(1, L"Synonym"));
        pDTD->AddCrossRefType(new tcRefType(2, L"Antonym"));
        // This is the one label set the fixture adds, so index 0 selects it and a larger index
        // such as 4 names no set.
        auto* pLabels = new tcRefLabelSet;
        pLabels->SetName(L"English");
        pLabels->AddLabelU(1, L"syn.", L"syns.");
        pLabels->AddLabelU(2, L"ant.", L"ants.");
        pDTD->AddRefLabelSet(pLabels);
        if (bSmartRefs)
        {
            // Text values throughout, since a collated number reads "1-3".
            tcElement* pGroup = qtest::AddType(*pDTD, L"RefGroup", 7500, NODE_NODE);
            qtest::AddAttr(pGroup, 7510, ATTR_CDATA, L"Type");
            tcElement* pRef = qtest::AddType(*pDTD, L"SmartRef", 7501, NODE_NODE);
            qtest::AddAttr(pRef, 7520, ATTR_CDATA, L"Target");
            qtest::AddAttr(pRef, 7521, ATTR_CDATA, L"HomNum");
            qtest::AddAttr(pRef, 7522, ATTR_CDATA, L"Senses");
            f.pEntryElement->AddChildElement(pGroup, CHILD_ZEROORMORE, 0);
            pGroup->AddChildElement(pRef, CHILD_ZEROORMORE, 0);
        }
        // Homonym numbers start at 1 and the vector at 0, so apCat[0] is cat1 and apCat[2] is
        // cat3.
        for (int n = 1; n <= 3; ++n)
            apCat.push_back(f.AddEntry(f.pSection1, L"cat", n, L"noun"));
        pDog = f.AddEntry(f.pSection1, L"dog", 0, L"noun");
        pSource = f.AddEntry(f.pSection1, L"source", 0, L"noun");
        pBank1 = f.Find(f.pSection1, L"bank", 1);
        pBank2 = f.Find(f.pSection1, L"bank", 2); // a verb: the style set masks it
        pRefs = static_cast<tcReferences*>(f.doc.AllocateElementByID(6, true, false));
        pSource->AddChildLast(pRefs);
        e.Init(&out, nullptr, &g);
        e.SetLanguage(f.pSection1);
        // Drops whatever initialisation and the language change recorded, so tests see just the
        // calls from their own writes.
        g.Clear();
    }
    // Done runs in the destructor body, while the stream, generator and document are still alive.
    // Left to member destruction, the stream would go before the exporter, because it is declared
    // after it.
    ~tcRefFixture() { e.Done(); }

    void Ref(tcEntry* pTarget, unsigned idType = 0) { pRefs->AddRefEntry(pTarget->GetID(), idType); }
    // Puts the homonym number in front of the headword in the entry's order.
    void HomNumFirst()
    {
        tcElementOrderItems* pItems = f.pStyles->GetOrder()->GetOrderElement(f.pEntryElement);
        pItems->SwopItems(static_cast<unsigned>(pItems->FindIndexAttribute(1)),
                          static_cast<unsigned>(pItems->FindIndexAttribute(6)));
    }
    // Clears first, so the returned string covers this one write and the method can be called
    // repeatedly on one fixture. Calls are joined with "|".
    std::wstring Write()
    {
        g.Clear();
        e.WriteReferencesBegin(pRefs);
        e.WriteReferencesEnd(pRefs);
        return g.Joined();
    }

    tcExportFixture f;
    // Must stay declared before the exporter, whose initialiser binds a reference to it.
    tcRecordingGenerator g;
    tcRefExporter e{g};
    wxMemoryOutputStream out;
    std::vector<tcEntry*> apCat;
    tcEntry* pDog = nullptr;
    tcEntry* pSource = nullptr;
    tcEntry* pBank1 = nullptr;
    tcEntry* pBank2 = nullptr;
    tcReferences* pRefs = nullptr;
};

// Scope guard for a global flag, so a failed ASSERT that leaves the test early cannot leak the
// setting into later tests. It resets to false rather than to the previous value, so guards must
// not be nested.
struct tcShowIDs
{
    tcShowIDs() { g_bShowIDs = true; }
    ~tcShowIDs() { g_bShowIDs = false; }
};

// Counts the node itself plus all its descendants; a null child adds 0.
unsigned CountNodes(tcNode* pNode)
{
    if (!pNode)
        return 0;
    unsigned n = 1;
    for (tcNode* p : pNode->GetChildren())
        n += CountNodes(p);
    return n;
}

// Counts every trigger of the events that announce changes of the tree.
struct tcEventCounter
{
    static void Handler(tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); }
    tcEventCounter()
    {
        // The address of nCount serves both as the handler's context and as the key for removal,
        // so the object must stay in place while registered. Without the removal in the
        // destructor, later events would write to a dead counter.
        for (tcEvent* p : aEvents)
            p->AddHandler(&nCount, &Handler);
    }
    ~tcEventCounter()
    {
        for (tcEvent* p : aEvents)
            p->RemoveHandler(&nCount);
    }
    int nCount = 0;
    std::vector<tcEvent*> aEvents{&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_NodePostRemove,
                                  &Evt_AttributeModified, &Evt_DirtyStateChanged, &Evt_NodeDeleteFromDoc};
};
}

TEST(ReferenceOutput, NodeWithoutReferencesWritesNothing)
{
    tcRefFixture t;
    EXPECT_EQ(t.Write(), L"");
    // The guard starts after the first write, so the same empty node is written once without and
    // once with IDs. With IDs shown, the node's own ID appears even though it has no references.
    tcShowIDs ids;
    EXPECT_EQ(t.Write(), L"WriteStr( [" + std::to_wstring(t.pRefs->GetID()) + L"] )");
}

// Labels depend on the number of references of a type, and groups follow the schema rather than
// insertion. In the fourth row dog (type 2), cat1 (type 1) and cat2 (untyped) are added in that
// order and come out reversed: "cat2, syn. cat1, ant. dog".
TEST(ReferenceOutput, LabelsByCountAndSeparatorBetweenTypes)
{
    struct tsCase
    {
        const char* sName;
        std::vector<std::pair<int, unsigned>> aRefs; // (target: cat index or 9 = dog, type)
        int nLabelSet;                               // -1: none chosen
        const wchar_t* sText;
    };
    const tsCase aCases[] = {
        {"untyped has no label", {{9, 0}}, -1, L"dog"},
        {"one reference: singular", {{9, 1}}, -1, L"syn. dog"},
        {"two references: plural", {{9, 1}, {0, 1}}, -1, L"syns. dog, cat1"},
        {"types in schema order after untyped", {{9, 2}, {0, 1}, {1, 0}}, -1, L"cat2, syn. cat1, ant. dog"},
        {"label set chosen for the section", {{9, 2}}, 0, L"ant. dog"},
        {"unknown label set: the type's name", {{9, 2}, {0, 2}}, 4, L"Antonym dog, cat1"},
    };
    for (const tsCase& c : aCases)
    {
        tcRefFixture t;
        for (const auto& r : c.aRefs)
            t.Ref(r.first == 9 ? t.pDog : t.apCat[r.first], r.second);
        // With -1 the map is left untouched, and the expected labels still come from the fixture's
        // set. With 4 the type name is used, and it has no plural form: two antonyms still read
        // "Antonym dog, cat1".
        if (c.nLabelSet >= 0)
            t.e.m_Options.mapLabelSets[0].nRefLabelSet = c.nLabelSet;
        t.Write();
        EXPECT_EQ(t.g.m_sText, c.sText) << c.sName;
    }
}

// Both separators read ", " but take different routes: between types it is a bare WriteStr, while
// within a type WriteReferenceSeparator is recorded as well. The homonym number has its own
// attribute frame, opened after the headword's element frame has closed.
TEST(ReferenceOutput, TypeSeparatorAndLabelSpaceAreRawGeneratorText)
{
    tcRefFixture t;
    t.Ref(t.pDog, 0);
    t.Ref(t.apCat[0], 1);
    t.Ref(t.apCat[1], 1);
    EXPECT_EQ(t.Write(), L"Element(References)|WriteStr(dog)|/Element|WriteStr(, )|WriteStr(syns.)|WriteStr( )|"
                         L"Element(References)|WriteStr(cat)|/Element|Attribute(HomonymNumber,1)|WriteStr(1)|"
                         L"/Attribute|WriteReferenceSeparator(, )|WriteStr(, )|Element(References)|WriteStr(cat)|"
                         L"/Element|Attribute(HomonymNumber,2)|WriteStr(2)|/Attribute");
}

// Each block uses a fresh fixture, since the order is altered in place. The change comes after the
// exporter's initialisation, so the order must be consulted when writing.
TEST(ReferenceOutput, HomonymNumberFollowsTheEntryOrder)
{
    {
        tcRefFixture t;
        t.Ref(t.apCat[2]);
        t.Write();
        EXPECT_EQ(t.g.m_sText, L"cat3");
    }
    {
        tcRefFixture t;
        t.HomNumFirst();
        t.Ref(t.apCat[2]);
        t.Write();
        EXPECT_EQ(t.g.m_sText, L"3cat");
    }
    {
        // Switched off in the order: no number at all.
        tcRefFixture t;
        t.f.pStyles->GetOrder()->AddElementOrderAttribute(t.f.pEntryElement, t.f.pHom, false);
        t.Ref(t.apCat[2]);
        EXPECT_EQ(t.Write(), L"Element(References)|WriteStr(cat)|/Element");
    }
}

TEST(ReferenceOutput, HomonymNumberUsesTheNumberingStyle)
{
    tcRefFixture t;
    auto* pStyle = new tcStyleAttribute;
    // The style is tied to both the entry element and its homonym attribute, which is how it
    // reaches the number in a reference: 3 becomes "III".
    pStyle->pElement = t.f.pEntryElement;
    pStyle->pAttribute = t.f.pHom;
    tcAutoNumber an;
    an.eStyle = AUTONUMBER_ROMANU;
    pStyle->aAutoNumber.push_back(an);
    t.f.pStyles->AddStyle(pStyle);
    t.Ref(t.apCat[2]);
    t.Write();
    EXPECT_EQ(t.g.m_sText, L"catIII");
}

TEST(ReferenceOutput, LinksAndMaskedTargets)
{
    tcRefFixture t;
    tcHideEntries rule;
    rule.apHidden.push_back(t.pDog);
    t.e.m_Options.setMaskConditions.insert(&rule);
    t.e.m_Options.bHyperlink = true;
    t.e.m_Options.bUnderlineLinks = false;
    t.Ref(t.pBank1);
    t.Ref(t.pBank2); // masked by the style set
    t.Ref(t.pDog);   // hidden by a rule
    t.Write();
    // Masked and rule-hidden targets are named without a link; bank 1 is the
    // only visible homonym and so has no number.
    const std::vector<std::wstring> aExpected = {
        L"BeginHyperlink(entry:bank,false,References#" + std::to_wstring(t.pRefs->GetID()) + L")",
        L"WriteStr(bank)", L"EndHyperlink", L"WriteStr(, )", L"WriteStr(bank)", L"WriteStr(, )", L"WriteStr(dog)"};
    // Calls keeps just the calls with these prefixes, so element and attribute frames are left out
    // of the comparison.
    EXPECT_EQ(t.g.Calls({L"BeginHyperlink", L"EndHyperlink", L"WriteStr"}), aExpected);
}

TEST(ReferenceOutput, MissingTargetKeepsItsSeparator)
{
    tcRefFixture t;
    t.Ref(t.pDog);
    // No entry has this ID. The reference yields no text but still takes part in separation:
    // "dog", ", ", nothing, ", ", "cat1".
    t.pRefs->AddRefEntry(999999u, 0);
    t.Ref(t.apCat[0]);
    t.Write();
    EXPECT_EQ(t.g.m_sText, L"dog, , cat1");
}

TEST(ReferenceOutput, SenseNumbersAndIDsFollowTheHeadword)
{
    tcRefFixture t;
    t.f.AddSense(t.pDog, L"first");
    tcNode* pSecond = t.f.AddSense(t.pDog, L"second");
    t.pRefs->AddRefSense(t.pDog->GetID(), pSecond->GetID(), 0);
    wxString sExpected;
    tAppendRefSenseString(t.pRefs, sExpected, t.pDog->GetID(), L":", t.f.pStyles);
    // The expected sense text comes from the shared helper, so this test checks its position and
    // not its format. Were it empty, the comparison below would pass without any sense number
    // being written.
    ASSERT_FALSE(sExpected.empty());
    tcShowIDs ids;
    t.Write();
    // The order is the references node's ID, headword, senses, then the target entry's ID.
    EXPECT_EQ(t.g.m_sText, L" [" + std::to_wstring(t.pRefs->GetID()) + L"] dog" + sExpected.ToStdWstring() + L" [" +
                               std::to_wstring(t.pDog->GetID()) + L"] ");
}

TEST(ReferenceOutput, CollatedHomonymsBeforeOrAfterTheHeadword)
{
    struct tsCase
    {
        bool bHomFirst;
        const wchar_t* sText;
    };
    for (const tsCase& c : {tsCase{false, L"cat1-3,dog"}, tsCase{true, L"1-3cat,dog"}})
    {
        tcRefFixture t;
        t.e.m_bCollateReferencedHomonyms = true;
        if (c.bHomFirst)
            t.HomNumFirst();
        for (tcEntry* p : t.apCat)
            t.Ref(p);
        t.Ref(t.pDog);
        t.Write();
        EXPECT_EQ(t.g.m_sText, c.sText);
        // Three references share a single attribute frame holding the condensed text, instead of
        // one frame per homonym.
        EXPECT_EQ(t.g.Calls({L"Attribute("}), std::vector<std::wstring>{L"Attribute(HomonymNumber,1-3)"});
    }
}

TEST(ReferenceOutput, CollatedRunsAreCondensedAndConsecutiveOnly)
{
    tcRefFixture t;
    t.e.m_bCollateReferencedHomonyms = true;
    t.Ref(t.apCat[0]);
    t.Ref(t.apCat[2]);
    t.Ref(t.pDog);
    t.Ref(t.apCat[1]); // another run of the same headword after dog
    t.Write();
    // 1 and 3 are not adjacent, so they are listed and not joined as a range. Dog ends the run, so
    // cat2 starts a new one and does not fill the gap to make "1-3".
    EXPECT_EQ(t.g.m_sText, L"cat1,3,dog,cat2");
}

TEST(ReferenceOutput, CollatedHiddenTargetsOnlyWithShowAll)
{
    for (bool bShowAll : {false, true})
    {
        tcRefFixture t;
        t.e.m_bCollateReferencedHomonyms = true;
        t.e.m_Options.bHyperlink = true;
        t.e.m_Options.bShowAll = bShowAll;
        t.Ref(t.pBank2); // masked
        t.Ref(t.pDog);
        t.Write();
        // A dropped target takes its separator with it, so the text is "dog" and not ",dog". This
        // differs from a missing target in uncollated output, which keeps one.
        EXPECT_EQ(t.g.m_sText, bShowAll ? L"bank,dog" : L"dog") << bShowAll;
        // Only dog is linked.
        EXPECT_EQ(t.g.Calls({L"BeginHyperlink"}).size(), 1u);
        // The first 25 characters end at the comma after the target, leaving out the remaining
        // arguments, which include the node's ID.
        EXPECT_EQ(t.g.Calls({L"BeginHyperlink"})[0].substr(0, 25), L"BeginHyperlink(entry:dog,");
    }
}

TEST(ReferenceOutput, DisplayedThroughChildrenOnlyLinksTheNode)
{
    tcRefFixture t;
    t.e.m_bReferencesDisplayChildren = true;
    t.Ref(t.pDog);
    t.Ref(t.apCat[0], 1);
    EXPECT_EQ(t.Write(), L"");
    t.e.m_Options.bHyperlink = true;
    t.g.Clear();
    // Begin and End are called separately here so the state between them can be checked: the link
    // opens on the first reference's target, dog, and stays open until End.
    t.e.WriteReferencesBegin(t.pRefs);
    EXPECT_TRUE(t.g.m_asCalls.size() == 1 && t.g.m_asCalls[0].substr(0, 25) == L"BeginHyperlink(entry:dog,") << t.g.Joined();
    EXPECT_FALSE(t.e.m_bInReferences);
    t.e.WriteReferencesEnd(t.pRefs);
    EXPECT_EQ(t.g.m_asCalls.back(), L"EndHyperlink");
}

TEST(ReferenceOutput, WithoutDocumentNothingIsWritten)
{
    tcRefFixture t;
    t.Ref(t.pDog);
    t.e.InitFormattedExporter(nullptr);
    t.g.Clear();
    t.e.WriteRefLemmaString(t.pRefs, t.pDog->GetID());
    EXPECT_EQ(t.g.Joined(), L"");
    // The current target is remembered even when there is no document to write from.
    EXPECT_EQ(t.e.m_idCurrentRefEntry, t.pDog->GetID());
}

TEST(ReferenceOutput, SmartReferencesLeaveTheDocumentAsItWas)
{
    tcRefFixture t(true);
    ASSERT_NE(t.e.m_pSmartRefGroupElement, nullptr);
    t.Ref(t.pDog);
    t.Ref(t.apCat[0], 1);
    t.Ref(t.apCat[2], 1);
    t.Ref(t.pBank2, 2); // masked: generated, but not linked
    // The baseline is taken after all references are added, with the dirty flag cleared, so any
    // difference found later comes from the write alone.
    t.f.doc.ClearDirty();
    const unsigned nNodes = CountNodes(t.f.pRoot);
    const unsigned nNextID = t.f.doc.GetIDAssigner()->GetNextID();
    const unsigned nRefsChildren = t.pRefs->GetNumChildren();
    {
        // The inner scope removes this counter's handlers before the document is changed on
        // purpose further down.
        tcEventCounter events;
        t.Write();
        EXPECT_EQ(events.nCount, 0);
    }
    // The overridden hook just records the groups, so no text reaches the generator.
    EXPECT_EQ(t.g.m_sText, L"");
    EXPECT_EQ(t.e.m_asChildCalls, std::vector<unsigned>{7500});
    EXPECT_EQ(t.e.m_nOccurrence, 0);
    // Fields are target, homonym number and senses. The untyped group has an empty label, type 1
    // has two references and takes the plural, and the masked bank has no mapped entry.
    const std::vector<std::wstring> aGroups = {L"Group(){dog//->dog0}", L"Group(syns.){cat/1/->cat1,cat/3/->cat3}",
                                               L"Group(ant.){bank//}"};
    EXPECT_EQ(t.e.m_asGroups, aGroups);
    EXPECT_EQ(t.e.m_nGeneratedIDs, 0u);
    EXPECT_EQ(CountNodes(t.f.pRoot), nNodes);
    EXPECT_EQ(t.pRefs->GetNumChildren(), nRefsChildren);
    EXPECT_EQ(t.f.doc.GetIDAssigner()->GetNextID(), nNextID);
    EXPECT_FALSE(t.f.doc.IsDirty());
    EXPECT_TRUE(t.e.m_mapSmartRefEntries.empty());
    EXPECT_FALSE(t.e.m_bInReferences);
    // The events are back: a real change is announced again.
    tcEventCounter events;
    // Guards against a write that leaves the events silenced, which would make the zero count
    // above pass while later edits went unannounced.
    t.pDog->SetLemmaSign(L"hound");
    EXPECT_GT(events.nCount, 0);
}

TEST(ReferenceOutput, SmartReferencesCollatedAndWithSenses)
{
    tcRefFixture t(true);
    t.e.m_bCollateReferencedHomonyms = true;
    for (tcEntry* p : t.apCat)
        t.Ref(p);
    t.Ref(t.pBank2); // masked: left out without bShowAll
    t.Write();
    // One generated reference stands for all three cats, with "1-3" as its number and the first of
    // them, cat1, as its mapped entry.
    EXPECT_EQ(t.e.m_asGroups, std::vector<std::wstring>{L"Group(){cat/1-3/->cat1}"});

    tcRefFixture s(true);
    s.f.AddSense(s.pDog, L"first");
    tcNode* pSecond = s.f.AddSense(s.pDog, L"second");
    s.pRefs->AddRefSense(s.pDog->GetID(), pSecond->GetID(), 0);
    wxString sSenses;
    tAppendRefSenseString(s.pRefs, sSenses, s.pDog->GetID(), L":", s.f.pStyles);
    s.Write();
    // Dog was added with homonym number 0, so the number field stays blank while the mapped entry
    // still reports 0.
    EXPECT_EQ(s.e.m_asGroups, std::vector<std::wstring>{L"Group(){dog//" + sSenses.ToStdWstring() + L"->dog0}"});
}
