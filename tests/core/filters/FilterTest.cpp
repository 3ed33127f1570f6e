/*
 * Checks what filters share, using plain tcFilter objects, the stub filter and small local
 * subclasses. Trees are built on the stack by putting pointers into m_apFilters, where null
 * entries are allowed and must be skipped. The HTML export appends to one string and passes one
 * counter through the whole tree, while the search by type compares the GUID that each filter
 * reports through a virtual method. The last test pins GUID values as text and checks that no two
 * listed types share one.
 */
#include "FilterTestSupport.h"

#include "filters/vkFilterLogical.h"

#include <gtest/gtest.h>

using qfilter::tcStubFilter;

TEST(FilterBase, PlainFilterPassesEveryNodeWithoutMarks)
{
    qfilter::tcFilterFixture f;
    tcFilter filter;
    std::vector<tsHighlight> h;
    // The casts give the braced list a single element type; pSense1 is a tcNode pointer already.
    for (tcNode* p : {static_cast<tcNode*>(f.pEntry), f.pSense1, static_cast<tcNode*>(f.pText)})
    {
        EXPECT_TRUE(filter.Pass(p, nullptr));
        EXPECT_TRUE(filter.Pass(p, &h));
    }
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(filter.GetFilterString(), L"-");
    EXPECT_TRUE(filter.RequiresLoadedEntries());
    EXPECT_EQ(tGUIDToString(filter.GetFilterTypeGUID()), L"08CDDD524AF4564CA2D0F1BFC0FFCAEB");
}

TEST(FilterBase, HTMLTreeNumbersFiltersInPreOrderAndSkipsNullChildren)
{
    tcFilter root;
    tcFilter child;
    // The list length becomes the first part of the label: three IDs and the filter string "-"
    // give "3 - -".
    root.m_anEntries = {1, 2, 3};
    root.m_apFilters = {&child};
    std::wstring s;
    int nCounter = 0;
    root.GenerateHTMLTree(s, 0, nCounter);
    // The first two numbers of a line are the filter's own and its parent's; the root has -1 for a
    // parent.
    EXPECT_EQ(s, L"t.add(0,-1,'3 - -',null,null,\"#F08080\");\n"
                 L"t.add(1,0,'0 - -',null,null,\"#F08080\");\n");
    EXPECT_EQ(nCounter, 2);

    // Deeper tree, a null child, and a counter that does not start at 0.
    tcFilter grandchild, second;
    child.m_apFilters = {nullptr, &grandchild};
    root.m_apFilters = {&child, nullptr, &second};
    s = L"x";
    // The second argument and the counter start at the same number, as in the first call, and the
    // root again gets -1 as its parent.
    nCounter = 5;
    root.GenerateHTMLTree(s, 5, nCounter);
    // The root takes 5, child 6, grandchild 7 under 6, and second 8 under 5, so 9 is the next free
    // number. Null children use up none. The leading x shows that the text is appended.
    EXPECT_EQ(s, L"x"
                 L"t.add(5,-1,'3 - -',null,null,\"#F08080\");\n"
                 L"t.add(6,5,'0 - -',null,null,\"#F08080\");\n"
                 L"t.add(7,6,'0 - -',null,null,\"#F08080\");\n"
                 L"t.add(8,5,'0 - -',null,null,\"#F08080\");\n");
    EXPECT_EQ(nCounter, 9);
}

TEST(FilterBase, HTMLTreeEscapesFilterStringForAScriptLiteralInAPage)
{
    struct tsCase
    {
        std::wstring sIn;
        std::wstring sOut;
    };
    // Quotes, backslashes and line ends would break the string literal. The characters <, > and &
    // are written as hex codes because a page parser ends a script at a closing tag even inside a
    // literal. U+2028 can count as a line end in a script, while accented letters pass unchanged.
    const tsCase aCases[] = {
        {L"plain text", L"plain text"},
        {L"it's", L"it\\'s"},
        {L"say \"hi\"", L"say \\\"hi\\\""},
        {L"back\\slash", L"back\\\\slash"},
        {L"two\nlines\r", L"two\\nlines\\r"},
        {L"</script><script>alert(1)</script>", L"\\x3C/script\\x3E\\x3Cscript\\x3Ealert(1)\\x3C/script\\x3E"},
        {L"a &amp; b", L"a \\x26amp; b"},
        {L"<!--", L"\\x3C!--"},
        {L"tab\there", L"tab\\x09here"},
        {std::wstring(L"sep\u2028arator"), L"sep\\u2028arator"},
        {L"\u00e9t\u00e9", L"\u00e9t\u00e9"},
    };
    for (const tsCase& c : aCases)
    {
        tcStubFilter filter(true, c.sIn);
        std::wstring s;
        int nCounter = 0;
        filter.GenerateHTMLTree(s, 0, nCounter);
        // First the whole path through the tree output, then the escaping function by itself, so a
        // failure shows which of the two is wrong.
        EXPECT_EQ(s, L"t.add(0,-1,'0 - " + c.sOut + L"',null,null,\"#F08080\");\n") << c.sIn;
        EXPECT_EQ(tEscapeFilterStringForScript(c.sIn), c.sOut);
    }
}

TEST(FilterBase, FindAllFiltersOfTypeStopsAtMatchesAndSkipsNulls)
{
    tcFilter root, a, b, c, d;
    // Differs from tcFilter in its reported GUID alone, which is all the search by type looks at.
    struct tcTyped : tcFilter
    {
        const _tGUID& GetFilterTypeGUID() const override { return g_GUID_tcFilterText; }
    } t1, t2, t3;
    // root { a { t1 { t3 } }, null, t2, b { null, c } }
    root.m_apFilters = {&a, nullptr, &t2, &b};
    a.m_apFilters = {&t1};
    t1.m_apFilters = {&t3};
    b.m_apFilters = {nullptr, &c};

    std::vector<tcFilter*> aFound;
    tFindAllFiltersOfType(&root, aFound, g_GUID_tcFilterText);
    // t3 is missing because the search does not go below a match, here t1. Filter a does not
    // match, so its children are still visited.
    EXPECT_EQ(aFound, (std::vector<tcFilter*>{&t1, &t2}));

    aFound.clear();
    tFindAllFiltersOfType(&root, aFound, g_GUID_tcFilter);
    // The root matches at once, so a, b and c are not reported although they have the same type.
    EXPECT_EQ(aFound, (std::vector<tcFilter*>{&root}));

    // A conjunction of two conjunctions: only the root.
    tcFilterAnd inner1(&a, &b), inner2(&c, &d);
    tcFilterAnd outer(&inner1, &inner2);
    aFound.clear();
    tFindAllFiltersOfType(&outer, aFound, g_GUID_tcFilterAnd);
    EXPECT_EQ(aFound, (std::vector<tcFilter*>{&outer}));

    // Starts with an unrelated entry to show that results are appended: neither a search without
    // matches nor a null root may clear it.
    aFound = {&d};
    tFindAllFiltersOfType(&b, aFound, g_GUID_tcFilterText);
    EXPECT_EQ(aFound, (std::vector<tcFilter*>{&d}));
    tFindAllFiltersOfType(nullptr, aFound, g_GUID_tcFilter);
    EXPECT_EQ(aFound.size(), 1u);
}

TEST(FilterBase, BaseTreeOperationsVisitChildrenAndKeepOwnList)
{
    struct tcCounting : tcFilter
    {
        int nOptimise = 0, nCalc = 0;
        void Optimise(std::vector<tcFilter*>*) override { ++nOptimise; }
        void CalcAllPasses(std::set<int>&) override
        {
            ++nCalc;
            // Gives each child a list of its own, so the test would notice if the root took over
            // or merged its children's results.
            m_anEntries = {7};
        }
    } a, b;
    tcFilter root;
    root.m_anEntries = {1, 2};
    root.m_apFilters = {&a, nullptr, &b};
    std::set<int> all = {1, 2, 3};
    root.Optimise();
    root.CalcAllPasses(all);
    // Two children and one null make two calls in all; the null must neither be called nor removed
    // from m_apFilters.
    EXPECT_EQ(a.nOptimise + b.nOptimise, 2);
    EXPECT_EQ(a.nCalc + b.nCalc, 2);
    EXPECT_EQ(root.m_anEntries, (std::vector<int>{1, 2}));
    EXPECT_EQ(root.m_apFilters, (std::vector<tcFilter*>{&a, nullptr, &b}));
}

TEST(FilterBase, TypeGUIDsAreTheStoredValuesAndDistinct)
{
    const std::pair<const _tGUID*, const wchar_t*> aKnown[] = {
        {&g_GUID_tcFilter, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB"},
        {&g_GUID_tcFilterAnd, L"A381C6DC733EE0438CB62E0683D2EA54"},
        {&g_GUID_tcFilterOr, L"AF7F06CF842CDF40A6425C47BAF2B77C"},
        {&g_GUID_tcFilterNot, L"18FB4702D25AD8418D7C9A114EB8FDA0"},
        {&g_GUID_tcFilterNodeIntersection, L"5583AC21F6C0DE4A86E0467A3CEF76F3"},
        {&g_GUID_tcFilterNode, L"0EFF7468F3653D469246142CC7CD779F"},
        {&g_GUID_tcFilterSiblingPatternAdjacent, L"79E6642C0BFBC24E9BA25548E3EA4A42"},
    };
    // These literals pin the values themselves. The set below would not notice a changed GUID as
    // long as it stayed unique.
    for (const auto& k : aKnown)
        EXPECT_EQ(tGUIDToString(*k.first), k.second);

    const _tGUID* aAll[] = {
        &g_GUID_tcFilter, &g_GUID_tcFilterAnd, &g_GUID_tcFilterNodeIntersection, &g_GUID_tcFilterOr,
        &g_GUID_tcFilterNot, &g_GUID_tcFilterElementChild, &g_GUID_tcFilterNode, &g_GUID_tcFilterElement,
        &g_GUID_tcFilterText, &g_GUID_tcFilterHasParent, &g_GUID_tcFilterHomographs, &g_GUID_tcFilterMarkup,
        &g_GUID_tcFilterAttribute, &g_GUID_tcFilterList, &g_GUID_tcFilterSearchBase, &g_GUID_tcFilterSearch,
        &g_GUID_tcFilterSearchPhrase, &g_GUID_tcFilterSearchProximity, &g_GUID_tcFilterSearchAttribute,
        &g_GUID_tcFilterSearchAttributePhrase, &g_GUID_tcFilterSearchSection, &g_GUID_tcFilterDTDValidate,
        &g_GUID_tcFilterMaskedReferences, &g_GUID_tcFilterUser, &g_GUID_tcFilterDoubles, &g_GUID_tcFilterRefType,
        &g_GUID_tcFilterNumRefsCount, &g_GUID_tcFilterLua, &g_GUID_tcFilterChildPattern,
        &g_GUID_tcFilterChildPatternMulti, &g_GUID_tcFilterAttrPattern, &g_GUID_tcFilterSiblingPattern,
        &g_GUID_tcFilterSiblingPatternAdjacent};
    // Equal GUIDs give equal texts and collapse in the set, so a size below the array length means
    // a duplicate. A new filter type is covered once it is added to the array by hand.
    std::set<std::wstring> aTexts;
    for (const _tGUID* g : aAll)
        aTexts.insert(tGUIDToString(*g));
    EXPECT_EQ(aTexts.size(), sizeof(aAll) / sizeof(aAll[0]));
}
