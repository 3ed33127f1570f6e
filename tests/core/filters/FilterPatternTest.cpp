// Pattern filters: child element sets and run sequences, attribute value
// sets, sibling sets, adjacent kinds of node, multi-list item counts and
// list items.
#include "MarkTestSupport.h"
#include "vkExportFixture.h"

#include "filters/vkFilterPattern.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttrList.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using qfilter::Marks;
using qfilter::tPairs;

namespace
{
struct tcPatternDoc
{
    // The fixture is built without its own entries; BuildCheckFixture then sets up the ones the
    // tests reach through c.
    qtest::tcExportFixture f{NoEntries()};
    // Holds pointers to objects of f's document, so they are valid only as long as f is.
    qtest::tsCheckFixture c;
    tcElement* pDefinition = nullptr;
    tcElement* pExample = nullptr;
    tcPatternDoc()
    {
        qtest::BuildCheckFixture(f, c);
        pDefinition = c.pDefinitionElement;
        pExample = c.pExampleElement;
    }
    // Static, because the initialiser of f calls it while the object is still being constructed.
    static qtest::tsExportFixtureOptions NoEntries()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        return o;
    }
    tcNode* Add(tcNode* pParent, tcElement* pElement) { return qtest::AddChildOfType(f, pParent, pElement); }
    // The document allocates the node and the parent gets it as its last child, so repeated calls
    // keep the order of the calls.
    tcNode* AddText(tcNode* pParent)
    {
        auto* p = static_cast<tcText*>(f.doc.AllocateTextNode());
        p->SetText(L"t");
        pParent->AddChildLast(p);
        return p;
    }
    // A sense below a new entry whose children are of the given types in
    // order (null: a text node).
    tcNode* SenseWith(std::initializer_list<tcElement*> aTypes)
    {
        // Each call makes an entry of its own, so the senses built by earlier calls stay
        // unchanged. The sense is returned, not the entry.
        tcEntry* e = f.AddEntry(f.pSection1, L"pattern");
        tcNode* s = Add(e, f.pSenseElement);
        for (tcElement* t : aTypes)
        {
            if (t)
                Add(s, t);
            else
                AddText(s);
        }
        return s;
    }
};
}

TEST(FilterPattern, ChildElementSetsExactAndSubset)
{
    tcPatternDoc d;
    // apple's first sense: Definition, Definition, Example.
    struct tsCase
    {
        std::set<tcElement*> aPattern;
        bool bSubset;
        bool bPasses;
    };
    // The children count as a set, so Definition, Definition, Example becomes {Definition,
    // Example}. Exact needs the same set: {Definition} fails because Example is left over. Subset
    // needs each pattern member to occur: {Definition} passes, but adding null fails because this
    // sense has no text child. The empty pattern is a subset of anything, yet exact only for a
    // node without children.
    const tsCase aCases[] = {
        {{d.pDefinition}, false, false},
        {{d.pDefinition}, true, true},
        {{d.pDefinition, d.pExample}, false, true},
        {{d.pDefinition, d.pExample}, true, true},
        {{d.pDefinition, d.pExample, nullptr}, true, false},
        {{}, false, false},
        {{}, true, true},
    };
    for (const tsCase& t : aCases)
    {
        tcFilterChildPattern filter;
        filter.m_pElement = d.f.pSenseElement;
        filter.m_ChildElements = t.aPattern;
        filter.m_bSubset = t.bSubset;
        std::vector<tsHighlight> aMarks;
        EXPECT_EQ(filter.Pass(d.c.pAppleSense1, &aMarks), t.bPasses);
        // The mark is the sense itself, not the children that matched. The outer parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ(Marks(aMarks), (t.bPasses ? tPairs{{d.c.pAppleSense1, nullptr}} : tPairs{}));
        EXPECT_EQ(filter.Pass(d.c.pAppleSense1, nullptr), t.bPasses);
    }
    // Asked about the entry, the matching sense below it is found; with the
    // empty exact pattern the childless second sense is.
    tcFilterChildPattern exact;
    // Only the element is set, so the test relies on the defaults: no child elements and exact
    // comparison.
    exact.m_pElement = d.f.pSenseElement;
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(exact.Pass(d.c.pApple, &aMarks));
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pAppleSense2, nullptr}}));

    // A text child is a null member: an exact pattern without it fails.
    tcNode* pMixed = d.SenseWith({d.pDefinition, nullptr});
    exact.m_ChildElements = {d.pDefinition};
    EXPECT_FALSE(exact.Pass(pMixed, nullptr));
    exact.m_ChildElements = {d.pDefinition, nullptr};
    EXPECT_TRUE(exact.Pass(pMixed, nullptr));
    // Another element's nodes are not tested themselves.
    exact.m_pElement = d.pDefinition;
    // The first sense passes through the Definition nodes below it, which have no children. The
    // second sense is childless too, but it is not a Definition and has none below it, so it
    // fails.
    exact.m_ChildElements = {};
    EXPECT_TRUE(exact.Pass(d.c.pAppleSense1, nullptr));
    EXPECT_FALSE(exact.Pass(d.c.pAppleSense2, nullptr));
}

TEST(FilterPattern, ChildSequencesOfRuns)
{
    tcPatternDoc d;
    tcFilterChildPatternMulti filter;
    filter.m_pElement = d.f.pSenseElement;
    // Each member stands for a run of one or more neighbouring children of that type, and the runs
    // must cover all the children.
    filter.m_apChildSequence = {d.pDefinition, d.pExample};
    struct tsCase
    {
        std::vector<tcElement*> aChildren;
        bool bPasses;
    };
    tcElement* D = d.pDefinition;
    tcElement* E = d.pExample;
    // D, D, E, E shrinks to the runs D, E and matches. D, E, D has a run too many, as has D, E
    // followed by text; E, D has the wrong order, and D alone lacks the second run.
    const tsCase aCases[] = {
        {{D, D, E, E}, true},
        {{D, E}, true},
        {{D, E, D}, false},
        {{E, D}, false},
        {{D}, false},
        {{D, E, nullptr}, false},
        {{}, false},
    };
    for (const tsCase& t : aCases)
    {
        tcEntry* e = d.f.AddEntry(d.f.pSection1, L"seq");
        tcNode* s = d.Add(e, d.f.pSenseElement);
        for (tcElement* p : t.aChildren)
        {
            if (p)
                d.Add(s, p);
            else
                d.AddText(s);
        }
        std::vector<tsHighlight> aMarks;
        // The filter is asked about the entry, but the mark falls on the sense below it, whose
        // children were compared.
        EXPECT_EQ(filter.Pass(e, &aMarks), t.bPasses) << t.aChildren.size();
        EXPECT_EQ(Marks(aMarks), (t.bPasses ? tPairs{{s, nullptr}} : tPairs{}));
    }
    // A text run in the pattern.
    tcNode* pMixed = d.SenseWith({nullptr, nullptr, D});
    // The two text nodes form a single run, so text, text, Definition matches null, D.
    filter.m_apChildSequence = {nullptr, D};
    EXPECT_TRUE(filter.Pass(pMixed, nullptr));
}

TEST(FilterPattern, AttributeValueSetsMarkNothing)
{
    tcPatternDoc d;
    tcFilterAttrPattern filter;
    filter.m_pElement = d.f.pEntryElement;
    // The set has to equal the set of attributes that have a value in the entry, no more and no
    // fewer; the values themselves play no part.
    filter.m_Attributes = {d.f.pLemma, d.f.pPOS, d.c.pChangedBy, d.c.pTags};
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(filter.Pass(d.c.pApple, &aMarks));
    EXPECT_TRUE(aMarks.empty());
    // bank 1 also has a homonym number and a creator, and no tags.
    EXPECT_FALSE(filter.Pass(d.c.pBank1, nullptr));
    filter.m_Attributes = {d.f.pLemma, d.f.pHom, d.f.pPOS, d.c.pChangedBy, d.c.pCreatedBy};
    EXPECT_TRUE(filter.Pass(d.c.pBank1, nullptr));
    // With neither element nor attributes set, the filter matches nothing.
    tcFilterAttrPattern noElement;
    EXPECT_FALSE(noElement.Pass(d.c.pApple, nullptr));
}

TEST(FilterPattern, SiblingSetsAndAdjacentKinds)
{
    tcPatternDoc d;
    // An empty sibling set restricts nothing, so each node is marked.
    tcFilterSiblingPattern any;
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(any.Pass(d.c.pApple, &aMarks));
    std::vector<tcNode*> aAll;
    d.c.pApple->GetAllDescendants(aAll);
    tPairs everyNode;
    for (tcNode* p : aAll)
        everyNode.emplace_back(p, nullptr);
    EXPECT_EQ(Marks(aMarks), everyNode);

    tcFilterSiblingPattern together;
    // The mark goes to the parent under which the elements occur together, here the first sense,
    // and not to the Definition and Example nodes.
    together.m_SiblingElements = {d.pDefinition, d.pExample};
    // The list still holds the marks of the call before, which would spoil the comparison.
    aMarks.clear();
    EXPECT_TRUE(together.Pass(d.c.pApple, &aMarks));
    EXPECT_EQ(Marks(aMarks), (tPairs{{d.c.pAppleSense1, nullptr}}));
    EXPECT_FALSE(together.Pass(d.c.pBank2, nullptr));

    auto descriptor = [](int nType, tcElement* p) {
        tcNodeTypeDescriptor r;
        r.m_nType = nType;
        r.m_pElement = p;
        return r;
    };
    // Type -1 stands for no node at that place, so {none, def} asks for a Definition that has no
    // sibling before it.
    const tcNodeTypeDescriptor none = descriptor(-1, nullptr);
    const tcNodeTypeDescriptor def = descriptor(0, d.pDefinition);
    const tcNodeTypeDescriptor ex = descriptor(0, d.pExample);
    const tcNodeTypeDescriptor text = descriptor(NODE_TEXTNODE, nullptr);
    const tcNodeTypeDescriptor error = descriptor(NODE_ERROR, nullptr);
    // The children are Definition, Definition, Example, at index 0, 1 and 2 in the rows below.
    const tcNodeChildren aSense1 = d.c.pAppleSense1->GetChildren();
    tcNode* pMixed = d.SenseWith({nullptr, d.pDefinition});
    struct tsCase
    {
        std::vector<tcNodeTypeDescriptor> aPattern;
        tcNode* pTested;
        tPairs marks;
    };
    // The mark falls on the first node of the pair: {def, ex} matches children 1 and 2 and marks
    // 1. When the first descriptor is none, the second node is marked instead. {none, ex} fails
    // because Example is not the first child. Patterns of one, three or no descriptors match
    // nothing, as only pairs are compared.
    const tsCase aCases[] = {
        {{none, def}, d.c.pApple, {{aSense1[0], nullptr}}},
        {{def, ex}, d.c.pApple, {{aSense1[1], nullptr}}},
        {{def, def}, d.c.pAppleSense1, {{aSense1[0], nullptr}}},
        {{none, ex}, d.c.pApple, {}},
        {{text, def}, pMixed, {{pMixed->GetChildren()[0], nullptr}}},
        {{none, error}, d.c.pCherry, {{d.c.pErrorNode, nullptr}}},
        {{def}, d.c.pApple, {}},
        {{none, def, ex}, d.c.pApple, {}},
        {{}, d.c.pApple, {}},
    };
    for (const tsCase& t : aCases)
    {
        tcFilterSiblingPatternAdjacent filter;
        filter.m_aDescriptors = t.aPattern;
        aMarks.clear();
        EXPECT_EQ(filter.Pass(t.pTested, &aMarks), !t.marks.empty()) << filter.GetFilterString();
        EXPECT_EQ(Marks(aMarks), t.marks) << filter.GetFilterString();
        EXPECT_EQ(filter.Pass(t.pTested, nullptr), !t.marks.empty());
    }
}

TEST(FilterPattern, MultiListCountsAndListItems)
{
    tcPatternDoc d;
    struct tsCount
    {
        int nCount;
        std::vector<const tcNode*> aMarked;
    };
    // apple's tags hold two items, bank 1's none; cherry's slot holds an
    // empty list as well.
    const tsCount aCounts[] = {
        {2, {d.c.pApple}}, {0, {d.c.pBank1, d.c.pCherry}}, {1, {}}, {-1, {}}};
    for (const tsCount& t : aCounts)
    {
        tcFilterNItemsCount filter;
        filter.m_pElement = d.f.pEntryElement;
        filter.m_pAttribute = d.c.pTags;
        filter.m_nCount = t.nCount;
        // Marks are gathered over all three entries before comparing, so an entry that passes
        // wrongly shows up as well. The expected nodes must stand in the order of the loop below.
        tPairs marks, expected;
        for (const tcNode* p : t.aMarked)
            expected.emplace_back(p, d.c.pTags);
        for (tcEntry* e : {d.c.pApple, d.c.pBank1, d.c.pCherry})
        {
            std::vector<tsHighlight> aMarks;
            const bool bPass = filter.Pass(e, &aMarks);
            EXPECT_EQ(bPass, !aMarks.empty());
            for (const auto& m : Marks(aMarks))
                marks.push_back(m);
        }
        EXPECT_EQ(marks, expected) << t.nCount;
    }
    // POS is not a multi-list attribute, so even a count of 0 does not match.
    tcFilterNItemsCount notMulti;
    notMulti.m_pElement = d.f.pEntryElement;
    notMulti.m_pAttribute = d.f.pPOS;
    notMulti.m_nCount = 0;
    EXPECT_FALSE(notMulti.Pass(d.c.pCherry, nullptr));

    struct tsItem
    {
        tcAttribute* pAttr;
        unsigned nItem;
        std::vector<const tcNode*> aPassing;
    };
    // An item matches as the single value of a list attribute or as one of several in a
    // multi-list: Food is found among apple's two tags. The item must be in the attribute asked
    // about, so the noun item finds nothing under Tags. LemmaSign never matches an item here.
    const tsItem aItems[] = {
        {d.f.pPOS, d.f.nNoun, {d.c.pApple, d.c.pBank1}},
        {d.f.pPOS, d.f.nVerb, {d.c.pBank2}},
        {d.c.pTags, d.c.nFood, {d.c.pApple}},
        {d.c.pTags, d.f.nNoun, {}},
        {d.f.pLemma, d.f.nNoun, {}},
    };
    for (const tsItem& t : aItems)
    {
        tcFilterAttrListItem filter;
        filter.m_pElement = d.f.pEntryElement;
        filter.m_pAttribute = t.pAttr;
        filter.m_nItemID = static_cast<int32_t>(t.nItem);
        std::vector<const tcNode*> aPassing;
        for (tcEntry* e : {d.c.pApple, d.c.pBank1, d.c.pBank2, d.c.pCherry})
        {
            std::vector<tsHighlight> aMarks;
            if (filter.Pass(e, &aMarks))
            {
                aPassing.push_back(e);
                // Unlike the child filters, this one marks the attribute within the entry, not the
                // whole node.
                EXPECT_EQ(Marks(aMarks), (tPairs{{e, t.pAttr}}));
            }
        }
        EXPECT_EQ(aPassing, t.aPassing) << filter.GetFilterString();
    }
}

TEST(FilterPattern, GUIDsAndDisplayTexts)
{
    tcPatternDoc d;
    // Sets list their members in identity order.
    const bool bDefFirst = std::less<tcElement*>()(d.pDefinition, d.pExample);
    const std::wstring sPair = bDefFirst ? L"Definition,Example" : L"Example,Definition";
    // Null (a node without element) comes first.
    const std::wstring sPairText = L"[text],Definition";

    tcFilterChildPattern child;
    child.m_pElement = d.f.pSenseElement;
    child.m_ChildElements = {d.pDefinition, d.pExample};
    // The element stays unset, so nothing stands between the colon and the arrow in the text.
    tcFilterChildPattern childText;
    childText.m_ChildElements = {nullptr, d.pDefinition};
    childText.m_bSubset = true;
    tcFilterChildPatternMulti multi;
    multi.m_pElement = d.f.pSenseElement;
    // A sequence keeps its order and its repeats, so Example appears twice in the text, where a
    // set would list it once.
    multi.m_apChildSequence = {d.pExample, nullptr, d.pExample};
    tcFilterAttrPattern attrs;
    attrs.m_pElement = d.f.pEntryElement;
    attrs.m_Attributes = {d.f.pLemma};
    tcFilterSiblingPattern siblings;
    siblings.m_SiblingElements = {d.pDefinition, d.pExample};
    tcFilterSiblingPatternAdjacent adjacent;
    tcNodeTypeDescriptor none, text;
    none.m_nType = -1;
    text.m_nType = NODE_TEXTNODE;
    adjacent.m_aDescriptors = {none, text};
    tcFilterNItemsCount items, itemsBare;
    items.m_pElement = d.f.pEntryElement;
    items.m_pAttribute = d.c.pTags;
    // The list adds only the name in parentheses at the end of the text.
    items.m_pList = d.c.pDomainList;
    items.m_nCount = 3;
    tcFilterAttrListItem item, itemBare;
    item.m_pElement = d.f.pEntryElement;
    item.m_pAttribute = d.f.pPOS;
    item.m_nItemID = 12;

    struct tsCase
    {
        tcFilter* pFilter;
        const wchar_t* sGUID;
        std::wstring sText;
    };
    // The bare filters show which parts vanish when nothing is set: the element and attribute
    // names are left out, while the count or item ID is shown as 0. The spaces before the missing
    // names stay and are part of the expected text. The name of the text node is looked up in the
    // localisation engine, so that row follows the current language.
    const tsCase aCases[] = {
        {&child, L"DFF36E1040D3A444969FA729DDDD87FF", L"OccurringChildren:Sense->{" + sPair + L"}[exact]"},
        {&childText, L"DFF36E1040D3A444969FA729DDDD87FF", L"OccurringChildren:->{" + sPairText + L"}[subset]"},
        {&multi, L"FD7BE2505E4C104B9EF3F1F8E837D61D", L"ChildPatternMulti:Sense->(Example,[text],Example)"},
        {&attrs, L"5CC1E41D034CFE419858D51FBFE53BFC", L"AttrPattern: Entry::LemmaSign"},
        {&siblings, L"269CDE4B50479D43BB3444E6CF427A7F", L"SiblingPattern{" + sPair + L"}"},
        {&adjacent, L"79E6642C0BFBC24E9BA25548E3EA4A42",
         L"SiblingPatternAdjacent:(-,[" + std::wstring(g_LocEngine.FindTranslation("TEXTNODE")) + L"])"},
        {&items, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"NItemsCount: [3] Entry::Tags (Domain)"},
        {&itemsBare, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"NItemsCount: [0] "},
        {&item, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"AttrListItem: Entry::POS (ItemID=12)"},
        {&itemBare, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"AttrListItem:  (ItemID=0)"},
    };
    for (const tsCase& t : aCases)
    {
        EXPECT_EQ(tGUIDToString(t.pFilter->GetFilterTypeGUID()), t.sGUID) << t.sText;
        EXPECT_EQ(t.pFilter->GetFilterString(), t.sText);
    }
}
