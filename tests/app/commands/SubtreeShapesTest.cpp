// Subtree shapes: matching, ordering and text form, and the similarity
// filter's highlights.
#include "commands/vkSimilarSubtrees.h"

#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Turns short XML texts into real nodes and shapes in one fixture document, so a test can state
// both sides of a match as text.
class tcSubtreeShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The IDs matter to the ordering test: with Sense at 5, Definition at 60 and TE at 61,
        // rows sort in that order.
        tcDTD& dtd = *f.doc.GetDTD();
        qtest::AddType(dtd, L"Definition", 60, NODE_NODE);
        qtest::AddType(dtd, L"TE", 61, NODE_NODE);
    }
    // An entry whose children are the XML; its first child is returned.
    tcNode* First(const std::wstring& sXML)
    {
        // Each call adds an entry of its own, so nodes from earlier calls stay in place. The new
        // entry's children are deleted first, so that child 0 is the first node of the XML; later
        // siblings are reached through its parent.
        tcEntry* p = f.AddEntry(f.pSection1, L"x");
        p->DeleteAllChildren();
        p->ParseXML(wxString(sXML), &f.doc, 0, nullptr);
        return p->GetChild(0);
    }
    tsSubtreeShape Shape(const std::wstring& sXML)
    {
        tsSubtreeShape shape;
        tBuildSubtreeShape(shape, First(sXML));
        return shape;
    }
    static std::wstring Text(const tsSubtreeShape& shape)
    {
        std::wstring s;
        tSubtreeShapeToText(shape, s);
        return s;
    }
    // The lambda is called at once, because the options have to be complete when the member is
    // constructed.
    qtest::tcExportFixture f{[] {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        return o;
    }()};
};
} // namespace

TEST_F(tcSubtreeShapeTest, ShapesMatchNodesOfExactlyTheirForm)
{
    struct tsCase
    {
        const wchar_t* sShape;
        const wchar_t* sNode;
        bool bMatch;
    };
    // What a text says does not count, but its presence does: "d" matches "other", while an empty
    // Sense does not match one with text. Number, type and order of the children must agree, as
    // the last row shows with text and TE swapped.
    const tsCase aCases[] = {
        {L"<Sense/>", L"<Sense/>", true},
        {L"<Sense/>", L"<Sense>t</Sense>", false},
        {L"<Sense/>", L"<TE/>", false},
        {L"<Sense><Definition>d</Definition></Sense>", L"<Sense><Definition>other</Definition></Sense>", true},
        {L"<Sense><Definition>d</Definition></Sense>", L"<Sense><Definition>d</Definition>t</Sense>", false},
        {L"<Sense><Definition>d</Definition></Sense>", L"<Sense><TE>d</TE></Sense>", false},
        {L"<Sense>t<TE/></Sense>", L"<Sense><TE/>t</Sense>", false},
    };
    for (const tsCase& c : aCases)
    {
        const tsSubtreeShape shape = Shape(c.sShape);
        EXPECT_EQ(tSubtreeShapeMatches(First(c.sNode), shape), c.bMatch)
            << wxString(c.sShape).utf8_string() << " / " << wxString(c.sNode).utf8_string();
    }
    EXPECT_FALSE(tSubtreeShapeMatches(nullptr, Shape(L"<Sense/>")));
}

TEST_F(tcSubtreeShapeTest, TheChild2WildcardComparesOnlyTheFirstChildren)
{
    // From a node with one child: any node whose first child has its shape.
    tsSubtreeShape shape = Shape(L"<Sense><TE>x</TE></Sense>");
    // Kind 0 with no element accepts any top node, and the limit keeps later children out: the
    // Definition below has three children and still matches on its first.
    shape.m_nKind = 0;
    shape.m_pElement = nullptr;
    shape.m_nMaxChildren = 2;
    EXPECT_TRUE(tSubtreeShapeMatches(First(L"<Definition><TE>y</TE><Sense/><Sense/></Definition>"), shape));
    EXPECT_TRUE(tSubtreeShapeMatches(First(L"<TE><TE>y</TE></TE>"), shape));
    // The first child is still compared in full: an empty TE is not a TE with text. The next node
    // has no child at all.
    EXPECT_FALSE(tSubtreeShapeMatches(First(L"<TE><TE/></TE>"), shape));
    EXPECT_FALSE(tSubtreeShapeMatches(First(L"<TE/>"), shape));
    // Two children compared, the third ignored.
    tsSubtreeShape two = Shape(L"<Sense><TE/><Definition/></Sense>");
    two.m_nKind = 0;
    two.m_pElement = nullptr;
    two.m_nMaxChildren = 2;
    // The top node is a Subentry although the shape was built from a Sense, and the trailing text
    // is a third child, beyond the limit of two.
    EXPECT_TRUE(tSubtreeShapeMatches(First(L"<Subentry><TE/><Definition/>tail</Subentry>"), two));
    EXPECT_FALSE(tSubtreeShapeMatches(First(L"<Subentry><Definition/><TE/></Subentry>"), two));
}

TEST_F(tcSubtreeShapeTest, ShapesOrderByKindTypeAndChildrenAndReadAsTags)
{
    struct tsCase
    {
        const wchar_t* sNode;
        const wchar_t* sText;
    };
    const tsCase aCases[] = {
        {L"<Sense/>", L"<Sense/>"},
        {L"<Sense><Definition>text</Definition></Sense>", L"<Sense><Definition>text</Definition></Sense>"},
        {L"<Sense>a<TE/>b</Sense>", L"<Sense>text<TE/>text</Sense>"},
    };
    // The content is replaced by the word "text", so "a" and "b" in the last case read the same.
    for (const tsCase& c : aCases)
        EXPECT_EQ(Text(Shape(c.sNode)), c.sText);

    // Counted rows: by element ID (Sense 5 before Definition 60), then by
    // child count, then by the children (Definition 60 before TE 61); a
    // child of another type is another row.
    std::vector<tcNode*> ap = {First(L"<Definition/>"), First(L"<Sense><TE/></Sense>"), First(L"<Sense/>"),
                               First(L"<Sense><Definition/></Sense>"), First(L"<Sense/>"),
                               First(L"<Sense><TE/></Sense>")};
    // Six nodes fall into four rows: the two empty Senses merge, and so do the two that hold a TE,
    // which gives the counts 2, 1, 2, 1.
    const std::vector<tsShapeCount> aRows = tCountSubtreeShapes(ap);
    std::vector<std::wstring> as;
    std::vector<int> an;
    for (const tsShapeCount& row : aRows)
    {
        as.push_back(Text(row.shape));
        an.push_back(row.nCount);
    }
    EXPECT_EQ(as, (std::vector<std::wstring>{L"<Sense/>", L"<Sense><Definition/></Sense>", L"<Sense><TE/></Sense>",
                                             L"<Definition/>"}));
    EXPECT_EQ(an, (std::vector<int>{2, 1, 2, 1}));
    EXPECT_TRUE(Shape(L"<Sense><TE/></Sense>") == Shape(L"<Sense><TE/></Sense>"));
    EXPECT_FALSE(Shape(L"<Sense><TE/></Sense>") == Shape(L"<Sense><Definition/></Sense>"));
}

TEST_F(tcSubtreeShapeTest, EachOutermostMatchGetsOneHighlight)
{
    // The XML has two top nodes and First returns only the Sense, so the entry is taken from its
    // parent; the TE is the entry's child 1.
    tcNode* pFirst = First(L"<Sense><Sense/></Sense><TE><Sense/></TE>");
    tcNode* pEntry = pFirst->GetParent();
    tsSubtreeShape shape = Shape(L"<Sense/>");
    tcFilterSimilar filter(shape);
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(filter.Pass(pEntry, &aMarks));
    // The inner Sense of the first Sense and the Sense inside TE.
    ASSERT_EQ(aMarks.size(), 2u);
    EXPECT_EQ(aMarks[0].pNode, pFirst->GetChild(0));
    EXPECT_EQ(aMarks[1].pNode, pEntry->GetChild(1)->GetChild(0));
    EXPECT_EQ(aMarks[0].Style.BorderT.GetBorderStyle(), BORDER_DOUBLE);

    // A match of the outer node hides matches inside it.
    tsSubtreeShape outer = Shape(L"<Sense><Sense/></Sense>");
    // Any node whose first child is an empty Sense now matches. That holds for the first Sense and
    // for the TE, but not for the entry, whose first child is a Sense with a child.
    outer.m_nKind = 0;
    outer.m_pElement = nullptr;
    outer.m_nMaxChildren = 1;
    tcFilterSimilar any(outer);
    // Emptied so that the count below covers this filter alone.
    aMarks.clear();
    EXPECT_TRUE(any.Pass(pEntry, &aMarks));
    ASSERT_EQ(aMarks.size(), 2u) << "the first Sense and the TE, each once";
    EXPECT_EQ(aMarks[0].pNode, pFirst);
    EXPECT_EQ(aMarks[1].pNode, pEntry->GetChild(1));
    EXPECT_EQ(filter.GetFilterString(), L"Filter similar");
    EXPECT_TRUE(filter.RequiresLoadedEntries());
    // With no list to fill, the filter only answers yes or no; the entry holds no Definition.
    EXPECT_FALSE(tcFilterSimilar(Shape(L"<Definition/>")).Pass(pEntry, nullptr));
}
