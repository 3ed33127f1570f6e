// Making a node with its text in one step, and inserting several children
// at once: the same tree and the same events as doing it one by one.
#include "../../support/NodeTestSupport.h"

#include "model/vkDocument.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

using namespace qnode;

namespace
{
// Reads one attribute back as a comparable string, so the tables can hold plain std::wstring
// values.
std::wstring Text(const tcNode* p, const tcAttribute* a)
{
    // Fixed-aware: a fixed definition reads as its default text.
    const wchar_t* s = p->GetAttributePStrValue(a);
    // Building a std::wstring from a null pointer is undefined, so an attribute without text reads
    // as empty here. A row therefore can't tell a null text from an empty one.
    return s ? s : L"";
}
}

// Each row fills a new node through one target attribute and then reads back all four attributes
// of T. Text that lands in the wrong attribute fails the row just as text that is missing does.
TEST(NodeWithText, TheTextGoesOnlyIntoAPlainTextDefinition)
{
    tcDTD dtd;
    tcElement* T = AddType(dtd, L"T", 1);
    tcAttribute* pPlain = AddAttr(T, 10, ATTR_CDATA, ATTRDEF_VALUE, L"dflt");
    tcAttribute* pOther = AddAttr(T, 11, ATTR_CDATA, ATTRDEF_VALUE, L"keep");
    tcAttribute* pFixed = AddAttr(T, 12, ATTR_CDATA, ATTRDEF_FIXED, L"fixed");
    tcAttribute* pNumber = AddAttr(T, 13, ATTR_NDATA, ATTRDEF_VALUE, L"7");
    tcDTD dtd2;
    tcElement* U = AddType(dtd2, L"U", 1);
    // Shares ID 10 with pPlain but belongs to U. If the target were matched by ID alone, the last
    // row would read "part" instead of "dflt".
    tcAttribute* pForeign = AddAttr(U, 10, ATTR_CDATA);

    struct tsRow
    {
        const char* sName;
        const tcAttribute* pAttr;
        const wchar_t* sText;
        std::wstring sPlain, sOther, sFixed;
        int nNumber;
    } rows[] = {
        {"plain text replaces the default", pPlain, L"part", L"part", L"keep", L"fixed", 7},
        {"empty text stores none", pPlain, L"", L"", L"keep", L"fixed", 7},
        {"null text keeps the default", pPlain, nullptr, L"dflt", L"keep", L"fixed", 7},
        {"a fixed definition keeps its text", pFixed, L"part", L"dflt", L"keep", L"fixed", 7},
        {"a number definition keeps its default", pNumber, L"5", L"dflt", L"keep", L"fixed", 7},
        {"a definition of another type changes nothing", pForeign, L"part", L"dflt", L"keep", L"fixed", 7},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sName);
        tcElementNode n;
        // The log starts after the node exists and before it is filled, so an event fired while
        // filling would show up in it.
        tcNodeEventLog log;
        n.SetElementWithText(T, false, r.pAttr, r.sText);
        EXPECT_TRUE(log.m_aCalls.empty());
        // Stops the row here if the count is wrong, because the check by position further down
        // needs a third attribute.
        ASSERT_EQ(4u, n.GetNumAttributes());
        EXPECT_EQ(r.sPlain, Text(&n, pPlain));
        EXPECT_EQ(r.sOther, Text(&n, pOther));
        EXPECT_EQ(r.sFixed, Text(&n, pFixed));
        // Position 2 is pFixed, as the attributes were added in the order 10, 11, 12, 13. The
        // refused text must not change the type of value stored there.
        EXPECT_EQ(ATTR_CDATA, n.GetAttributeValueType(2));
        // In the number row the text "5" is refused and the default 7 stays, so the text isn't
        // converted to a number either.
        EXPECT_EQ(r.nNumber, n.GetAttributeI(pNumber));
    }
}

TEST(NodeWithText, WithALengthTakesThatStretchOfTheText)
{
    tcDTD dtd;
    tcElement* T = AddType(dtd, L"T", 1);
    tcAttribute* pPlain = AddAttr(T, 10, ATTR_CDATA, ATTRDEF_VALUE, L"dflt");
    tcAttribute* pFixed = AddAttr(T, 12, ATTR_CDATA, ATTRDEF_FIXED, L"fixed");
    // The first four characters are "one;", so sLine + 4 starts at "two". Nothing ends the string
    // after that word, and a copy that ignored the length would give "two;three".
    const wchar_t* sLine = L"one;two;three";
    struct tsRow
    {
        const char* sName;
        const tcAttribute* pAttr;
        const wchar_t* sText;
        // Counts characters from sText. The whole line has 3 + 1 + 3 + 1 + 5 = 13, and 0 stores an
        // empty text in place of the default.
        size_t nLen;
        std::wstring sPlain;
    } rows[] = {
        {"a stretch inside a longer text", pPlain, sLine + 4, 3, L"two"},
        {"the whole text", pPlain, sLine, 13, L"one;two;three"},
        {"no characters store none", pPlain, sLine, 0, L""},
        {"a fixed definition keeps its default", pFixed, sLine, 3, L"dflt"},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sName);
        tcElementNode n;
        n.SetElementWithText(T, false, r.pAttr, r.sText, r.nLen);
        EXPECT_EQ(r.sPlain, Text(&n, pPlain));
        EXPECT_EQ(L"fixed", Text(&n, pFixed));
        // Position 0 is pPlain. It must stay a text value in the zero length row and in the row
        // that aims at pFixed too.
        EXPECT_EQ(ATTR_CDATA, n.GetAttributeValueType(0));
    }
}

TEST(NodeWithText, TheDocumentMakesTheSameNodeAsDefaultThenSet)
{
    tcDocument doc;
    doc.CreateDoc(L"");
    tcDTD* pDTD = doc.GetDTD();
    tcElement* T = AddType(*pDTD, L"T", 901);
    tcAttribute* pPlain = AddAttr(T, 10, ATTR_CDATA, ATTRDEF_VALUE, L"dflt");
    AddAttr(T, 11, ATTR_NDATA, ATTRDEF_VALUE, L"3");

    // The two-step way: build the node with its defaults, then overwrite one text. It serves as
    // the model for the node made in one step below.
    tcNode* pOld = doc.AllocateElement(T, true, false);
    pOld->SetAttributeS(pPlain, L"value");
    tcNode* pNew = doc.AllocateElementWithText(T, true, false, pPlain, L"value");
    ASSERT_NE(nullptr, pNew);
    // The nodes are allocated directly one after the other, so neighbouring IDs show that the
    // one-step call takes a single ID from the document.
    EXPECT_EQ(pOld->GetID() + 1, pNew->GetID());
    EXPECT_EQ(pOld->GenerateXML(true, false, false), pNew->GenerateXML(true, false, false));
    // The default of the number attribute must be filled in as well, although the call names the
    // text attribute alone.
    EXPECT_EQ(3, pNew->GetAttributeIByID(11));
    // Neither node was put into the tree, so the test releases them itself, while the document and
    // its schema still exist.
    delete pOld;
    delete pNew;
    doc.DeleteDoc();
}

TEST(NodeInsertChildren, InsertsInOrderAndFiresOneEventEachAfterwards)
{
    tcDTD dtd;
    tcElement* P = AddType(dtd, L"P", 100);
    tcElement* A = AddType(dtd, L"A", 1);
    struct tsRow
    {
        const char* sName;
        int nIndex;
        // Expected order of all six children, written as labels so that a failure prints readable
        // numbers instead of pointers.
        std::vector<int> aWant; // the old children as 0, 1, 2; the new as 10, 11, 12
    } rows[] = {
        {"at the front", 0, {10, 11, 12, 0, 1, 2}},
        {"in the middle", 1, {0, 10, 11, 12, 1, 2}},
        {"at the end", 3, {0, 1, 2, 10, 11, 12}},
        {"past the end appends", 9, {0, 1, 2, 10, 11, 12}},
        {"a negative position appends", -1, {0, 1, 2, 10, 11, 12}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sName);
        tcNode* p = Make(P);
        std::vector<tcNode*> aAll;
        for (int i = 0; i < 3; ++i)
        {
            aAll.push_back(Make(A));
            p->AddChildLast(aAll.back());
        }
        std::vector<tcNode*> aNew{Make(A), Make(A), Make(A)};
        // Created after the three old children are attached, so that their insertion isn't counted
        // and the log holds just what InsertChildren fires.
        tcNodeEventLog log;
        p->InsertChildren(r.nIndex, aNew);
        std::vector<int> aGot;
        for (tcNode* c : p->GetChildren())
        {
            EXPECT_EQ(p, c->GetParent());
            // Turns each child pointer back into its label. For position 1 the walk gives 0, 10,
            // 11, 12, 1, 2. A child that is in neither list adds no label, so the result would be
            // too short and the comparison would fail.
            for (size_t i = 0; i < 3; ++i)
            {
                if (c == aAll[i])
                    aGot.push_back(static_cast<int>(i));
                if (c == aNew[i])
                    aGot.push_back(10 + static_cast<int>(i));
            }
        }
        EXPECT_EQ(r.aWant, aGot);
        ASSERT_EQ(3u, log.m_aCalls.size());
        // The events come in the order of the new nodes, with the parent first and the inserted
        // child second.
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(L"Evt_NodeInserted", log.m_aCalls[i].sWhat);
            EXPECT_EQ(p, log.m_aCalls[i].p1);
            EXPECT_EQ(aNew[i], log.m_aCalls[i].p2);
        }
        delete p;
    }
}

TEST(NodeInsertChildren, RefusesNullAttachedRepeatedAndItself)
{
    tcDTD dtd;
    tcElement* P = AddType(dtd, L"P", 100);
    tcElement* A = AddType(dtd, L"A", 1);
    tcNode* p = Make(P);
    tcNode* pOtherParent = Make(P);
    tcNode* pAttached = Make(A);
    pOtherParent->AddChildLast(pAttached);
    tcNode* pFree = Make(A);
    tcNode* pText = new tcText(L"t", 1);
    tcNodeEventLog log;
    // Of the six entries two get in. The null, the node with another parent, the second mention of
    // pFree and the parent itself are passed over. pFree is already a child when it comes up
    // again.
    p->InsertChildren(0, {nullptr, pAttached, pFree, pFree, p, pText});
    ASSERT_EQ(2u, p->GetNumChildren());
    EXPECT_EQ(pFree, p->GetChild(0));
    // The refused entries leave no gap: pText was sixth in the list and still lands directly
    // behind pFree.
    EXPECT_EQ(pText, p->GetChild(1));
    // A node that already has a parent is left where it is and not moved over.
    EXPECT_EQ(pOtherParent, pAttached->GetParent());
    EXPECT_EQ(nullptr, p->GetParent());
    EXPECT_EQ(2, log.Count(L"NodeInserted"));
    // An empty list is allowed and leaves the two children as they are.
    p->InsertChildren(0, {});
    EXPECT_EQ(2u, p->GetNumChildren());
    delete p;
    delete pOtherParent;
}
