/*
 * Checks the three DTD validation calls on small node trees: broken child constraints, broken
 * child order and missing required attributes. tcValidateSchema builds a parent type with two
 * ordered relations and turns a string of letters into a node of that type, so a table row can
 * state its tree as text. The tests pass the node and a result vector to a check and compare the
 * records found there. The schema has to outlive its nodes, which refer to its element types, so
 * the tests declare it first and it is destroyed last.
 */
#include "model/vkDTDValidate.h"
#include "model/vkTextNode.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using qnode::AddAttr;
using qnode::AddType;
using qnode::Make;

// Parent type P (ID 10) with relations A (11) then B (12); C (13) is no
// relation of P. Children are given as letters: A, B, C, t (text),
// d (CDATA), e (parse error).
struct tcValidateSchema
{
    // Stands before the type pointers because members are initialised in order of declaration, and
    // the AddType calls below need a constructed dtd.
    tcDTD dtd;
    tcElement* P = AddType(dtd, L"P", 10);
    tcElement* A = AddType(dtd, L"A", 11);
    tcElement* B = AddType(dtd, L"B", 12);
    tcElement* C = AddType(dtd, L"C", 13);

    tcValidateSchema(teChildRelationConstraint eA = CHILD_ZEROORMORE, teChildRelationConstraint eB = CHILD_ZEROORMORE)
    {
        // The sequence of these two calls is what the order check enforces: A belongs before B.
        P->AddChildElement(A, eA, 0);
        P->AddChildElement(B, eB, 0);
    }
    // Builds a node of pType, or of P when none is given, with one child per letter in string
    // order. The returned pointer owns the parent node.
    std::unique_ptr<tcNode> Node(const char* sChildren, tcElement* pType = nullptr)
    {
        std::unique_ptr<tcNode> p(Make(pType ? pType : P));
        for (const char* c = sChildren; *c; ++c)
        {
            tcNode* n = nullptr;
            switch (*c)
            {
            case 'A': n = Make(A); break;
            case 'B': n = Make(B); break;
            case 'C': n = Make(C); break;
            case 't': n = new tcText(L"x", 1); break;
            case 'd': n = new tcCDATA; break;
            // A letter without a case of its own also lands here, so a mistyped letter gives an
            // error node and no failure.
            default: n = new tcErrorNode; break;
            }
            p->AddChildLast(n);
        }
        return p;
    }
};

TEST(DTDValidate, RecordsDefaultToNoTypeAndNoConstraint)
{
    SConstraintViolation c;
    EXPECT_EQ(c.pNode, nullptr);
    EXPECT_EQ(c.nNodeClass, -1);
    EXPECT_EQ(c.eConstraint, CHILD_MAXIMUM);
    SOrderViolation o;
    EXPECT_EQ(o.pChild, nullptr);
    SRequiredAttribute r;
    EXPECT_EQ(r.pAttribute, nullptr);
}

TEST(DTDValidate, ChildCountsAndContentAgainstTheRelations)
{
    struct tsCase
    {
        teChildRelationConstraint eB;
        const char* sChildren;
        bool bPCDATA;
        // Expected records as "child:class:constraint", child "-" for text.
        std::vector<std::string> aRecords;
    };
    // In a record the class is 0 for an element child and 13 for text. A broken relation repeats
    // its own constraint number, while 4 stands with content that is not allowed at all. With
    // CHILD_ONE for B, the children CtB give two records: C has no relation (C:0:4) and the text
    // is refused because PCDATA is off (-:13:4); the single B satisfies its relation.
    const tsCase aCases[] = {
        {CHILD_ONE, "", false, {"B:0:0"}},
        {CHILD_ONE, "B", false, {}},
        {CHILD_ONE, "BB", false, {"B:0:0"}},
        {CHILD_ONEORMORE, "", false, {"B:0:2"}},
        {CHILD_ONEORMORE, "BBB", false, {}},
        {CHILD_ZEROORONE, "BB", false, {"B:0:3"}},
        {CHILD_ZEROORONE, "B", false, {}},
        {CHILD_ZEROORMORE, "", false, {}},
        {CHILD_ZEROORMORE, "tt", false, {"-:13:4", "-:13:4"}},
        {CHILD_ZEROORMORE, "tt", true, {}},
        {CHILD_ZEROORMORE, "AdeC", false, {"C:0:4"}},
        {CHILD_ONE, "CtB", false, {"C:0:4", "-:13:4"}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "constraint " << c.eB << " children '" << c.sChildren << "' pcdata "
                                        << c.bPCDATA);
        tcValidateSchema s(CHILD_ZEROORMORE, c.eB);
        s.P->SetAllowPCDATA(c.bPCDATA);
        auto n = s.Node(c.sChildren);
        std::vector<SConstraintViolation> aOut(1); // kept: the list is not cleared
        tDTDValidate_BrokenConstraint(n.get(), aOut);
        // One more than the expected records, for the entry put in beforehand, so the new results
        // start at index 1.
        ASSERT_EQ(aOut.size(), c.aRecords.size() + 1);
        for (size_t i = 0; i < c.aRecords.size(); ++i)
        {
            const SConstraintViolation& v = aOut[i + 1];
            EXPECT_EQ(v.pNode, n.get());
            EXPECT_EQ(v.pElement, s.P);
            // Text has no element type, so a null pChildElement becomes a dash here and is not
            // dereferenced.
            std::string sGot = std::string(v.pChildElement ? wxString(v.pChildElement->GetName()).ToStdString() : "-") +
                               ":" + std::to_string(v.nNodeClass) + ":" + std::to_string(v.eConstraint);
            EXPECT_EQ(sGot, c.aRecords[i]);
        }
    }
}

TEST(DTDValidate, TheFirstChildOutOfOrderIsReportedOnce)
{
    struct tsCase
    {
        const char* sChildren;
        int nOffending; // -1: none
        const wchar_t* sPrev;
    };
    // In ABA the last A follows a B although its relation comes first, so child 2 is the offender
    // and B the previous type. ABAB has the same offender and still gives one record.
    const tsCase aCases[] = {
        {"BA", 1, L"B"}, {"AABB", -1, nullptr}, {"ABA", 2, L"B"}, {"ABAB", 2, L"B"},
        {"AC", -1, nullptr}, // no relation: a constraint matter, not an order one
        {"", -1, nullptr},   {"At", -1, nullptr},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sChildren);
        tcValidateSchema s;
        auto n = s.Node(c.sChildren);
        std::vector<SOrderViolation> aOut;
        tDTDValidate_BrokenOrder(n.get(), aOut);
        if (c.nOffending < 0)
        {
            EXPECT_TRUE(aOut.empty());
            // Without a violation there is no aOut[0] to look at below.
            continue;
        }
        ASSERT_EQ(aOut.size(), 1u);
        EXPECT_EQ(aOut[0].pElement, s.P);
        EXPECT_STREQ(aOut[0].pPrevElement->GetName(), c.sPrev);
        EXPECT_EQ(aOut[0].pChild, n->GetChild(c.nOffending));
        EXPECT_EQ(aOut[0].pChildElement, n->GetChild(c.nOffending)->GetElement());
    }
}

TEST(DTDValidate, MixedContentHasNoOrderToCheck)
{
    for (int nCase = 0; nCase < 2; ++nCase)
    {
        tcValidateSchema s;
        if (nCase == 0)
            s.P->SetAllowPCDATA(true);
        else
            AddAttr(s.P, 0, ATTR_CDATA); // text-content attribute
        // The same children BA are reported with child 1 as the offender when P has neither text
        // nor a text-content attribute, so an empty result here comes from the mixed content
        // alone.
        auto n = s.Node("BA");
        std::vector<SOrderViolation> aOut;
        tDTDValidate_BrokenOrder(n.get(), aOut);
        EXPECT_TRUE(aOut.empty()) << nCase;
    }
}

TEST(DTDValidate, RequiredAttributesWithoutValueAreReported)
{
    tcValidateSchema s;
    tcAttrList list(L"L");
    list.AddListItem(5, L"five", true);
    tcAttribute* pText = AddAttr(s.P, 1, ATTR_CDATA, ATTRDEF_REQUIRED);
    tcAttribute* pNum = AddAttr(s.P, 2, ATTR_NDATA, ATTRDEF_REQUIRED);
    tcAttribute* pList = AddAttr(s.P, 3, ATTR_LIST, ATTRDEF_REQUIRED, nullptr, &list);
    // An implied attribute without a value must not appear in the result, which is why three
    // records are expected for four attributes.
    AddAttr(s.P, 4, ATTR_CDATA, ATTRDEF_IMPLIED);
    auto n = s.Node("");
    // Sets an empty text explicitly, while the number and the list attribute stay unset; both
    // situations have to be reported.
    n->SetAttributeS(pText, L"");
    std::vector<SRequiredAttribute> aOut;
    tDTDValidate_MissingRequired(n.get(), aOut);
    ASSERT_EQ(aOut.size(), 3u);
    EXPECT_EQ(aOut[0].pAttribute, pText); // an empty text counts as missing
    EXPECT_EQ(aOut[1].pAttribute, pNum);
    EXPECT_EQ(aOut[2].pAttribute, pList);
    EXPECT_EQ(aOut[0].pNode, n.get());
    EXPECT_EQ(aOut[0].pElement, s.P);

    n->SetAttributeS(pText, L"x");
    n->SetAttributeI(pNum, 3);
    // The value is the ID of the list item added above, not its index.
    n->SetAttributeListID(pList, 5);
    // Emptied so that the second check is judged by its own records and not by the three from
    // before.
    aOut.clear();
    tDTDValidate_MissingRequired(n.get(), aOut);
    EXPECT_TRUE(aOut.empty());
    list.Destroy();
}

TEST(DTDValidate, RootSectionsTextCDATAAndErrorNodesAreNeverChecked)
{
    tcValidateSchema s;
    s.P->SetID(1); // the dictionary root's ID
    tcElement* pSection = AddType(s.dtd, L"Section", 2);
    pSection->AddChildElement(s.A, CHILD_ONE, 0);
    AddAttr(pSection, 1, ATTR_CDATA, ATTRDEF_REQUIRED);
    std::vector<std::unique_ptr<tcNode>> aNodes;
    // With ordinary IDs this node would fail twice: C and the text are not allowed, and A follows
    // B.
    aNodes.push_back(s.Node("CBAt"));
    // This section lacks both its one required A and its required attribute, so a check that did
    // not skip sections would report it.
    aNodes.push_back(s.Node("", pSection));
    aNodes.emplace_back(new tcText(L"x", 1));
    aNodes.emplace_back(new tcCDATA);
    aNodes.emplace_back(new tcErrorNode);
    for (auto& n : aNodes)
    {
        std::vector<SConstraintViolation> a1;
        std::vector<SOrderViolation> a2;
        std::vector<SRequiredAttribute> a3;
        tDTDValidate_BrokenConstraint(n.get(), a1);
        tDTDValidate_BrokenOrder(n.get(), a2);
        tDTDValidate_MissingRequired(n.get(), a3);
        EXPECT_TRUE(a1.empty() && a2.empty() && a3.empty()) << n->GetClassType();
    }
}
}
