// Memory statistics of small trees: every key and figure of the walk, the
// reset of the starting counts, keys per element type, and damaged nodes.
#include "model/vkMemStats.h"
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using qnode::AddAttr;
using qnode::AddType;
using qnode::Make;
// Whole maps are compared in these tests, so a surplus key fails as much as a wrong figure. An
// expected key whose value is 0 has to be entered as well.
typedef std::map<std::wstring, uint64_t> tBytes;
typedef std::map<std::wstring, uint32_t> tCounts;

// Sizes come from sizeof rather than fixed numbers, as they differ between platforms; wchar_t, for
// instance, has 2 bytes on Windows and usually 4 on Linux.
const uint64_t V = sizeof(std::vector<tcNode*>);
const uint64_t I = sizeof(std::vector<unsigned int>);
const uint64_t N = sizeof(tcNode);
const uint64_t T = sizeof(tcText);
const uint64_t P = sizeof(void*);
const uint64_t W = sizeof(wchar_t);
// The quotation marks are part of the key.
const std::wstring Q = L"\"wasted\"";
const std::wstring kApprox = L"/total(approx-min-usage)";

// Entries that a run writes even without a tree. The second test also uses these keys to tell
// which counts are set afresh on each run and which add up.
tCounts StartCounts()
{
    return {{L"num_element_nodes", 0},
            {L"text", 0},
            {L"CDATA", 0},
            {L"/size-of/tcNode(bytes)", uint32_t(sizeof(tcNode))},
            {L"/size-of/tcText(bytes)", uint32_t(sizeof(tcText))},
            {L"/size-of/tcCDATA(bytes)", uint32_t(sizeof(tcText))},
            {L"/size-of/tcEntry(bytes)", uint32_t(sizeof(tcEntry))},
            {L"/size-of/wchar_t(bytes)", uint32_t(sizeof(wchar_t))},
            {L"/size-of/long(bytes)", uint32_t(sizeof(long))},
            {L"/size-of/int(bytes)", uint32_t(sizeof(int))},
            {L"/size-of/wchar_t*(bytes)", uint32_t(sizeof(wchar_t*))},
            {L"/size-of/std::vector<tcNode*>(bytes)", uint32_t(sizeof(std::vector<tcNode*>))}};
}

// The child-list figures of a whole tree, added to the expected bytes.
void AddChildFigures(tcNode* p, tBytes& b)
{
    // Capacity is read from the real vectors, because how far a vector grows is up to the standard
    // library. With 8-byte pointers, 3 children and a capacity of 4, the figures are 32 allocated,
    // 24 used and 8 wasted.
    const uint64_t uCap = p->GetChildren().capacity(), uUsed = p->GetChildren().size();
    b[L"/total/node-children-objects"] += V;
    b[L"/total/node-children-alloc-capacity"] += uCap * P;
    b[L"/total/node-children-alloc-size"] += uUsed * P;
    b[L"/total/node-children-" + Q] += (uCap - uUsed) * P;
    // The approximate total takes the capacity, not the size, so the unused slots count as memory
    // in use.
    b[kApprox] += V + uCap * P;
    for (tcNode* c : p->GetChildren())
        AddChildFigures(c, b);
}

// Each case builds its tree and writes down the matching figures side by side. The returned node
// belongs to the caller, which puts it in a unique_ptr.
struct tsTreeCase
{
    const char* sName;
    // Builds the tree in the schema and fills the expected figures other
    // than the child lists and the starting counts.
    std::function<tcNode*(tcDTD&, tBytes&, tCounts&)> fnBuild;
};

// The second test picks its tree by position, kCases[2]. Putting a new case before that one would
// change what the test runs on, so add new cases at the end.
const tsTreeCase kCases[] = {
    {"a bare root adds the child list and one plain node",
     [](tcDTD&, tBytes& b, tCounts&) {
         // Keys that belong to this case alone are assigned. The approximate total is added to
         // instead, since AddChildFigures puts its share into the same key.
         b[L"/total/node-objects(unknown,errornodes,etc.)"] = N;
         b[kApprox] += N;
         return new tcNode;
     }},
    {"an error node counts as a plain node",
     [](tcDTD&, tBytes& b, tCounts&) {
         b[L"/total/node-objects(unknown,errornodes,etc.)"] = N;
         b[kApprox] += N;
         return new tcErrorNode;
     }},
    {"element, text and CDATA figures",
     [](tcDTD& dtd, tBytes& b, tCounts& c) {
         tcElement* e = AddType(dtd, L"Head", 1);
         tcAttribute* a = AddAttr(e, 10, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"a");
         tcAttribute* m = AddAttr(e, 11, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, nullptr, L"m");
         // Has neither text nor an item list, so it adds an instance and a pointer-sized slot but
         // no further bytes.
         AddAttr(e, 12, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"n");
         tcNode* root = Make(e);
         root->SetAttributeS(a, L"xyz");
         root->AddAttributeListID(m, 5);
         root->AddAttributeListID(m, 7);
         root->AddChildLast(new tcText(L"caf\u00e9", 4));
         tcCDATA* pCData = new tcCDATA;
         pCData->SetText(L"ab");
         root->AddChildLast(pCData);
         // Has to be read after both items were added, because adding can enlarge the vector.
         const uint64_t uCap = root->GetAttributeListN(m)->capacity();
         c[L"/num_element_nodes"] = 1;
         c[L"/total/attribute_instances"] = 3;
         c[L"Head::a"] = c[L"Head::m"] = c[L"Head::n"] = 1;
         c[L"text"] = 1;
         c[L"CDATA"] = 1;
         b[L"/total/attrib_value_structs(ptr-size * numattr)"] = 3 * P;
         b[L"/total/element-node-objects"] = N;
         // Three characters for "xyz"; the terminating zero is not counted.
         b[L"attrib_strings(Head::a)"] = 3 * W;
         // There is one multi-value attribute in the tree, so its own figures and the totals over
         // all such attributes are equal.
         for (const std::wstring& s : {std::wstring(L"attrib_multilists(Head::m)/"), std::wstring(L"attrib_multilists(total)/")})
         {
             b[s + L"vector<int>-objects"] = I;
             b[s + L"vector<int>-capacity"] = uCap * sizeof(int);
             b[s + L"vector<int>-size"] = 2 * sizeof(int);
             b[s + L"vector<int>-" + Q] = (uCap - 2) * sizeof(int);
         }
         b[L"/total/mem/text"] = 4 * W;
         // In UTF-8 the first three letters take one byte each and the accented one two, which
         // makes 5. This is a figure for comparison and is not part of the approximate total
         // below.
         b[L"/total/mem/text-if-utf8"] = 5;
         b[L"/total/text-node-objects"] = T;
         b[L"/total/mem/CDATA"] = 2 * W;
         b[L"/total/CDATA-node-objects"] = T;
         // In order: three attribute slots, the element node, the string "xyz", the list's vector
         // object and its capacity, then characters and node for the text and for the CDATA. The
         // child lists of all three nodes follow in AddChildFigures.
         b[kApprox] += 3 * P + N + 3 * W + I + uCap * sizeof(int) + 4 * W + T + 2 * W + T;
         return root;
     }},
    {"equally named attributes are told apart by the element name; no name gives \"::\"",
     [](tcDTD& dtd, tBytes& b, tCounts& c) {
         tcElement* e1 = AddType(dtd, L"One", 1);
         tcElement* e2 = AddType(dtd, L"Two", 2);
         tcElement* e3 = AddType(dtd, L"", 3);
         // Gives the attributes the IDs 11, 12 and 13 but one common name, so the element name in
         // the key is what keeps the counts apart.
         for (tcElement* e : {e1, e2, e3})
             AddAttr(e, 10 + e->GetID(), ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"a");
         tcNode* root = Make(e1);
         root->AddChildLast(Make(e2));
         root->AddChildLast(Make(e2));
         root->AddChildLast(Make(e3));
         c[L"/num_element_nodes"] = 4;
         c[L"/total/attribute_instances"] = 4;
         c[L"One::a"] = 1;
         c[L"Two::a"] = 2;
         c[L"::a"] = 1;
         b[L"/total/attrib_value_structs(ptr-size * numattr)"] = 4 * P;
         b[L"/total/element-node-objects"] = 4 * N;
         b[kApprox] += 4 * P + 4 * N;
         return root;
     }},
    {"empty text attribute and empty item list still create their keys",
     [](tcDTD& dtd, tBytes& b, tCounts& c) {
         tcElement* e = AddType(dtd, L"E", 1);
         AddAttr(e, 10, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"s");
         AddAttr(e, 11, ATTR_LISTNS, ATTRDEF_IMPLIED, nullptr, nullptr, L"l");
         tcNode* root = Make(e);
         // The vector exists although no item was ever added, so its object size counts. Its
         // capacity is again read rather than assumed to be 0.
         const uint64_t uCap = root->GetAttributeListN(e->GetAttribute(1))->capacity();
         c[L"/num_element_nodes"] = 1;
         c[L"/total/attribute_instances"] = 2;
         c[L"E::s"] = c[L"E::l"] = 1;
         b[L"/total/attrib_value_structs(ptr-size * numattr)"] = 2 * P;
         b[L"/total/element-node-objects"] = N;
         // Zero bytes, yet the key must be there: an empty string attribute still makes its entry.
         b[L"attrib_strings(E::s)"] = 0;
         for (const std::wstring& s : {std::wstring(L"attrib_multilists(E::l)/"), std::wstring(L"attrib_multilists(total)/")})
         {
             b[s + L"vector<int>-objects"] = I;
             b[s + L"vector<int>-capacity"] = uCap * sizeof(int);
             b[s + L"vector<int>-size"] = 0;
             b[s + L"vector<int>-" + Q] = uCap * sizeof(int);
         }
         b[kApprox] += 2 * P + N + I + uCap * sizeof(int);
         return root;
     }},
    {"a slot without its definition is not read",
     [](tcDTD& dtd, tBytes& b, tCounts& c) {
         tcElement* e = AddType(dtd, L"E", 1);
         tcAttribute* a = AddAttr(e, 10, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"a");
         AddAttr(e, 11, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"b");
         tcNode* root = Make(e);
         root->SetAttributeS(a, L"hi");
         root->SetAttributeS(e->GetAttribute(1), L"orphan");
         // The definition goes; nothing tells the node, which keeps two slots.
         e->DeleteAttribute(e->GetAttribute(1));
         // The node still has both slots, but the figures below cover just the one that has a
         // definition: one instance, one pointer and the two characters of "hi". The six
         // characters of "orphan" appear nowhere.
         EXPECT_EQ(2u, root->GetNumAttributes());
         c[L"/num_element_nodes"] = 1;
         c[L"/total/attribute_instances"] = 1;
         c[L"E::a"] = 1;
         b[L"/total/attrib_value_structs(ptr-size * numattr)"] = P;
         b[L"/total/element-node-objects"] = N;
         b[L"attrib_strings(E::a)"] = 2 * W;
         b[kApprox] += P + N + 2 * W;
         return root;
     }},
};

TEST(MemStatsTest, EveryFigureOfSmallTrees)
{
    for (const tsTreeCase& k : kCases)
    {
        SCOPED_TRACE(k.sName);
        tcDTD dtd;
        tBytes bytes;
        tCounts counts = StartCounts();
        // Declared after the schema and thus destroyed before it, while the element types that the
        // nodes point to still exist.
        std::unique_ptr<tcNode> root(k.fnBuild(dtd, bytes, counts));
        // Runs once the tree is complete, because adding a child later could change a capacity.
        AddChildFigures(root.get(), bytes);
        tsMemStats stats;
        tcMemStats::GenerateDocumentStatistics(stats, root.get());
        EXPECT_EQ(bytes, stats.aBytes);
        EXPECT_EQ(counts, stats.aCounts);
    }
}

TEST(MemStatsTest, SecondRunResetsStartingCountsAndDoublesTheRest)
{
    tcDTD dtd;
    tBytes bytes;
    tCounts counts = StartCounts();
    // The case with element, text and CDATA nodes, as it has both kinds of counts: those that are
    // reset and those that add up.
    std::unique_ptr<tcNode> root(kCases[2].fnBuild(dtd, bytes, counts));
    tsMemStats once, twice;
    tcMemStats::GenerateDocumentStatistics(once, root.get());
    tcMemStats::GenerateDocumentStatistics(twice, root.get());
    // The second run on the same object is the point here: byte figures add up, while the starting
    // counts begin again.
    tcMemStats::GenerateDocumentStatistics(twice, root.get());
    for (const auto& b : once.aBytes)
        EXPECT_EQ(2 * b.second, twice.aBytes[b.first]) << b.first;
    const tCounts start = StartCounts();
    for (const auto& c : once.aCounts)
    {
        // For example "text" is a starting count and stays at 1 after two runs, whereas
        // "/num_element_nodes" is not and goes from 1 to 2.
        const bool bReset = start.count(c.first) > 0;
        EXPECT_EQ(bReset ? c.second : 2 * c.second, twice.aCounts[c.first]) << c.first;
    }
    EXPECT_EQ(1u, twice.aCounts[L"text"]);
    EXPECT_EQ(2u, twice.aCounts[L"/num_element_nodes"]);
    // The loop above walks the keys of the single run, so a key that first appears in the second
    // run would go unnoticed without this check.
    EXPECT_EQ(once.aCounts.size(), twice.aCounts.size());
}

TEST(MemStatsTest, InitStatsKeepsOtherEntriesAndNullRootAddsNothing)
{
    tsMemStats stats;
    stats.aCounts[L"mine"] = 9;
    stats.aBytes[L"mine"] = 9;
    // A null root still writes the starting counts but no byte figures, and entries under other
    // keys keep their values.
    tcMemStats::GenerateDocumentStatistics(stats, nullptr);
    tCounts expected = StartCounts();
    expected[L"mine"] = 9;
    EXPECT_EQ(expected, stats.aCounts);
    EXPECT_EQ((tBytes{{L"mine", 9}}), stats.aBytes);
}
}
