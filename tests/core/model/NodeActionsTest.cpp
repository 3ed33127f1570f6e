// Node actions and the small model helpers: inserting a parent, joining
// text nodes (with and without a document), the empty-node test, look-ups
// by type and by name, the painting freeze and the Greek numbering letters.
#include "model/vkNodeActions.h"
#include "model/vkAutoNumber.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/string.h>

#include <functional>
#include <memory>

namespace
{
using qnode::AddAttr;
using qnode::AddType;
using qnode::Make;

// A parent holding three children with fresh IDs, in a test document.
struct tsThreeChildren
{
    // The document is the first member, so it is destroyed last. The nodes below are plain
    // pointers into its tree and must not be deleted by a test.
    qdoc::tcTestDoc t;
    tcElement* pType = nullptr;
    tcNode* pParent = nullptr;
    tcNode* a[3] = {};
    tsThreeChildren()
    {
        pType = AddType(*t.doc.GetDTD(), L"Group", 50);
        pParent = t.doc.AllocateElementByID(5, true, false);
        t.pRoot->AddChildLast(pParent);
        // Iterates by reference, so the assignment fills the array itself.
        for (tcNode*& p : a)
        {
            p = t.doc.AllocateElementByID(8, true, false);
            pParent->AddChildLast(p);
        }
    }
};

TEST(NodeActionsTest, InsertParentPutsANewNodeBetweenNodeAndParent)
{
    tsThreeChildren s;
    tcNodeActionInsertParent action(s.pType);
    ASSERT_TRUE(action.OkToProceed(&s.t.doc, nullptr, s.a[1]));
    const tsNodeActionResult r = action.DoAction(&s.t.doc, s.a[1]);
    // The calls further down that change nothing return 7 as well, and bChanged is false here
    // although the tree did change. The effect therefore has to be checked on the tree.
    EXPECT_EQ(7, r.nStatus);
    EXPECT_FALSE(r.bChanged);
    EXPECT_EQ(L"", r.sMessage);
    // Still three children: the new node takes the place of the middle child, which moves one
    // level down, and its neighbours keep their positions.
    ASSERT_EQ(3u, s.pParent->GetNumChildren());
    EXPECT_EQ(s.a[0], s.pParent->GetChild(0));
    EXPECT_EQ(s.a[2], s.pParent->GetChild(2));
    tcNode* pNew = s.pParent->GetChild(1);
    EXPECT_EQ(s.pType, pNew->GetElement());
    ASSERT_EQ(1u, pNew->GetNumChildren());
    EXPECT_EQ(s.a[1], pNew->GetChild(0));
    // The new node needs an ID of its own, neither 0 nor one of its siblings' IDs.
    EXPECT_NE(0u, pNew->GetID());
    for (tcNode* p : s.a)
        EXPECT_NE(p->GetID(), pNew->GetID());

    // Refused: no node, no type, no parent; without a document nothing
    // can be made.
    tcNodeActionInsertParent noType(nullptr);
    EXPECT_FALSE(noType.OkToProceed(&s.t.doc, nullptr, s.a[0]));
    EXPECT_FALSE(action.OkToProceed(&s.t.doc, nullptr, nullptr));
    // Made by the document but never put into its tree, so it has no parent and the unique_ptr
    // must free it.
    std::unique_ptr<tcNode> pLoose(s.t.doc.AllocateElementByID(8, true, false));
    EXPECT_FALSE(action.OkToProceed(&s.t.doc, nullptr, pLoose.get()));
    // DoAction is called here without a positive OkToProceed. It has to refuse by itself, and the
    // checks below show that the tree stayed the same.
    EXPECT_EQ(7, action.DoAction(&s.t.doc, pLoose.get()).nStatus);
    EXPECT_EQ(7, noType.DoAction(&s.t.doc, s.a[0]).nStatus);
    EXPECT_EQ(7, action.DoAction(nullptr, s.a[0]).nStatus);
    EXPECT_EQ(3u, s.pParent->GetNumChildren());
    EXPECT_EQ(s.pParent, s.a[0]->GetParent());
    EXPECT_EQ(nullptr, pLoose->GetParent());
}

TEST(NodeActionsTest, CombineTextNodesWithAndWithoutDocument)
{
    // Each pass builds its own document, because joining the text nodes changes the tree.
    for (bool bDoc : {true, false})
    {
        SCOPED_TRACE(bDoc ? "with a document" : "without a document");
        tsThreeChildren s;
        tcNode* pSense = s.pParent;
        tcText* t1 = new tcText(L"ab", 2);
        tcText* t2 = new tcText(L"cd", 2);
        pSense->InsertChild(0, t1);
        pSense->InsertChild(1, t2);
        tcNodeActionCombineAdjacentTextNodes action;
        // A text node followed by an element node, and an element node.
        EXPECT_FALSE(action.OkToProceed(&s.t.doc, nullptr, t2));
        EXPECT_FALSE(action.OkToProceed(&s.t.doc, nullptr, s.a[0]));
        EXPECT_FALSE(action.OkToProceed(&s.t.doc, nullptr, nullptr));
        // The next sibling of t2 is an element node, so there is nothing to join, and all five
        // children remain: two texts and three elements.
        EXPECT_EQ(7, action.DoAction(bDoc ? &s.t.doc : nullptr, t2).nStatus);
        EXPECT_EQ(5u, pSense->GetNumChildren());

        // Created after the tree was set up, so the insertions above are not among the counted
        // events.
        qdoc::tcEventRecorder events({&Evt_NodeModified, &Evt_NodeRemoved, &Evt_NodeDeleteFromDoc});
        ASSERT_TRUE(action.OkToProceed(&s.t.doc, nullptr, t1));
        const tsNodeActionResult r = action.DoAction(bDoc ? &s.t.doc : nullptr, t1);
        EXPECT_EQ(7, r.nStatus);
        EXPECT_FALSE(r.bChanged);
        // The first node survives and takes the text of the second: "ab" and "cd" give "abcd".
        // From here on t2 must not be used.
        EXPECT_EQ(std::wstring(L"abcd"), t1->GetText());
        ASSERT_EQ(4u, pSense->GetNumChildren());
        EXPECT_EQ(t1, pSense->GetChild(0));
        EXPECT_EQ(s.a[0], pSense->GetChild(1));
        EXPECT_EQ(1, events.Count(L"Evt_NodeModified"));
        EXPECT_EQ(1, events.Count(L"Evt_NodeRemoved"));
        // Removing the node from its parent is announced in both passes, but its deletion from a
        // document just when one was passed in.
        EXPECT_EQ(bDoc ? 1 : 0, events.Count(L"Evt_NodeDeleteFromDoc"));
    }
}

TEST(NodeActionsTest, EmptyNodeEdgeCases)
{
    tcDTD dtd;
    tcElement* e = AddType(dtd, L"E", 1);
    // This attribute and the fixed one below have values that don't come from a user's input, so
    // they must not make a node count as filled.
    AddAttr(e, 10, ATTR_NDATA, ATTRDEF_AUTONUMBER);
    AddAttr(e, 11, ATTR_CDATA, ATTRDEF_FIXED, L"fixed");
    tcAttribute* pText = AddAttr(e, 12, ATTR_CDATA);
    tcAttribute* pItem = AddAttr(e, 13, ATTR_LIST);
    tcElement* pBare = AddType(dtd, L"Bare", 2);
    tcElement* pRefsType = AddType(dtd, L"Refs", 3, NODE_REFERENCES);

    // The functions capture the schema's types by reference and build a node when called, so they
    // must run while these locals exist. Each returns a new node that the loop owns.
    const struct
    {
        const char* sName;
        std::function<tcNode*()> fnMake;
        bool bEmpty;
    } kCases[] = {
        {"null", [] { return nullptr; }, true},
        {"only an automatic number and a fixed default",
         [&] {
             tcNode* p = Make(e);
             p->SetAttributeI(e->GetAttribute(0), 4);
             return p;
         },
         true},
        {"a text attribute with text",
         [&] {
             tcNode* p = Make(e);
             p->SetAttributeS(pText, L"x");
             return p;
         },
         false},
        {"a list attribute with an item",
         [&] {
             tcNode* p = Make(e);
             p->SetAttributeListID(pItem, 3);
             return p;
         },
         false},
        {"an element without attributes", [&] { return Make(pBare); }, true},
        {"a child", [&] {
             tcNode* p = Make(pBare);
             // An empty text node counts as empty by itself, as a case below shows, yet its parent
             // is not empty: having a child is enough, whatever the child holds.
             p->AddChildLast(new tcText());
             return p;
         },
         false},
        {"an empty text node", [] { return new tcText(); }, true},
        {"a text node with text", [] { return new tcText(L"a", 1); }, false},
        {"an empty CDATA node", [] { return new tcCDATA(); }, true},
        {"a CDATA node with text",
         [] {
             tcCDATA* p = new tcCDATA;
             p->SetText(L"x");
             return p;
         },
         false},
        {"an error node", [] { return new tcErrorNode(); }, false},
        {"a references node without references", [&] { return Make<tcReferences>(pRefsType); }, true},
        {"a references node with a reference",
         [&] {
             tcReferences* p = Make<tcReferences>(pRefsType);
             // One entry is enough to make the node non-empty. This type has no attributes, so the
             // result can't come from there.
             p->AddRefEntry(42, 1);
             return p;
         },
         false},
    };
    for (const auto& k : kCases)
    {
        std::unique_ptr<tcNode> p(k.fnMake());
        EXPECT_EQ(k.bEmpty, NodeIsEmpty(p.get())) << k.sName;
    }
}

TEST(NodeActionsTest, FirstNodeOfTypeAndAttributeByName)
{
    tcDTD dtd;
    tcElement* A = AddType(dtd, L"A", 1);
    tcElement* B = AddType(dtd, L"B", 2);
    tcElement* C = AddType(dtd, L"C", 3);
    tcAttribute* pAttr = AddAttr(B, 10, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"label");
    // A( text, B1( B2 ), C( B3 ) )
    std::unique_ptr<tcNode> root(Make(A));
    root->AddChildLast(new tcText(L"t", 1));
    tcNode* b1 = Make(B);
    tcNode* b2 = Make(B);
    b1->AddChildLast(b2);
    root->AddChildLast(b1);
    tcNode* c = Make(C);
    c->AddChildLast(Make(B));
    root->AddChildLast(c);

    // The search includes the node it starts from.
    EXPECT_EQ(root.get(), tGetFirstNodeOfTypeInTree(root.get(), A));
    // Three nodes have type B. The outer one comes before the one nested in it and before the one
    // under C.
    EXPECT_EQ(b1, tGetFirstNodeOfTypeInTree(root.get(), B));
    EXPECT_EQ(c->GetChild(0), tGetFirstNodeOfTypeInTree(c, B));
    EXPECT_EQ(c, tGetFirstNodeOfTypeInTree(root.get(), C));
    // The search stays below its starting node: the C node is a sibling of b1 and is not found.
    EXPECT_EQ(nullptr, tGetFirstNodeOfTypeInTree(b1, C));
    // Text nodes have no type, so asking for none finds nothing.
    EXPECT_EQ(nullptr, tGetFirstNodeOfTypeInTree(root.get(), nullptr));
    EXPECT_EQ(nullptr, tGetFirstNodeOfTypeInTree(nullptr, A));

    EXPECT_EQ(pAttr, tFindAttributeByName(&dtd, L"B", L"label"));
    // Type A exists but has no such attribute, type Z doesn't exist at all; both give null, as
    // does each null argument.
    EXPECT_EQ(nullptr, tFindAttributeByName(&dtd, L"A", L"label"));
    EXPECT_EQ(nullptr, tFindAttributeByName(&dtd, L"Z", L"label"));
    EXPECT_EQ(nullptr, tFindAttributeByName(nullptr, L"B", L"label"));
    EXPECT_EQ(nullptr, tFindAttributeByName(&dtd, nullptr, L"label"));
    EXPECT_EQ(nullptr, tFindAttributeByName(&dtd, L"B", nullptr));
}

TEST(NodeActionsTest, GreekNumberingUsesTheSharedAlphabet)
{
    const std::wstring sAlphabet(g_sGreekAlphabet);
    // Leaving out the final form of sigma gives 24 letters, so that each letter stands for one
    // number.
    ASSERT_EQ(24u, sAlphabet.size());
    EXPECT_EQ(std::wstring::npos, sAlphabet.find(L'\u03c2')); // final sigma
    EXPECT_EQ(L'\u03b1', sAlphabet.front());
    EXPECT_EQ(L'\u03c9', sAlphabet.back());
    const struct
    {
        // Numbers start at 1 and positions at 0, so 24 gives position 23, the last letter. After
        // that the alphabet starts again, with 25 back at position 0. Zero and negative numbers
        // give the first letter instead of reading outside the string.
        int n;
        int nIndex;
    } kNumbers[] = {{1, 0}, {2, 1}, {24, 23}, {25, 0}, {0, 0}, {-3, 0}};
    for (const auto& k : kNumbers)
        EXPECT_EQ(wxString(sAlphabet[size_t(k.nIndex)]), AutoNumberHelper_GetString(k.n, AUTONUMBER_GREEKALPHABETL))
            << k.n;
}

TEST(NodeActionsTest, PaintFreezerFreezesForItsScope)
{
    {
        // A null window is accepted. This part needs no display, so it runs before the test may be
        // skipped.
        tcWindowPaintFreezer nothing(nullptr);
    }
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    wxFrame* f = new wxFrame(nullptr, wxID_ANY, "freeze");
    {
        tcWindowPaintFreezer outer(f);
        EXPECT_TRUE(f->IsFrozen());
        {
            // wxWidgets counts freezes, so the end of the inner object leaves the window frozen.
            // It thaws when the outer one goes.
            tcWindowPaintFreezer inner(f);
            EXPECT_TRUE(f->IsFrozen());
        }
        EXPECT_TRUE(f->IsFrozen());
    }
    EXPECT_FALSE(f->IsFrozen());
    f->Destroy();
    // Destroying a frame is put off until the event loop is idle, so events are processed here to
    // let the deletion happen within this test.
    qtest::PumpEvents(10);
}
}
