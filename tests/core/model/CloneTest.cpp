/*
 * Runs node copies through Clone, CloneTree and tCloneAttribute and compares what arrives in the
 * target with fixed expectations, both inside one document and between two whose schemas differ.
 * The fixtures build on each other: tcCloneDoc is one small document, tcTwoDocs pairs two of them
 * as source and target, and tcRefDoc adds a second section with namesake entries. A test fills
 * both sides, sets flags in a tcCloneContext and calls the copy on the target node with the source
 * node as argument. The context also carries results back, since reference nodes put off by
 * bRefsAtEnd are collected in it as pairs. Between documents, attributes, list values, reference
 * types and users have to meet by name or text, because their IDs differ.
 */
#include "model/vkClone.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using qnode::AddAttr;
using qnode::AddType;

// A one-section document on the shared small schema, with a cross-reference
// element type, a style set, and helpers to build entries.
struct tcCloneDoc : qdoc::tcTestDoc
{
    tcLanguage* s = nullptr;
    tcDTD* dtd = nullptr;
    tcElement* pEntryT = nullptr;
    tcElement* pSenseT = nullptr;
    tcElement* pRefsT = nullptr;

    // Any count other than 1 gives two sections, L1 and L2. The reference element type is added to
    // the schema before the sections exist, so entries made later can already hold it.
    explicit tcCloneDoc(int nSections = 1)
    {
        dtd = doc.GetDTD();
        pEntryT = dtd->GetElementByID(4);
        pSenseT = dtd->GetElementByID(5);
        // ID 6 is what the tests pass to GetNthChildOfElementType to find the reference node of an
        // entry.
        pRefsT = AddType(*dtd, L"Refs", 6, NODE_REFERENCES);
        pEntryT->AddChildElement(pRefsT, CHILD_ZEROORMORE, 0);
        doc.AddStyleSet(new tcStyles(L"Main"));
        if (nSections == 1)
            pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        else
            pRoot->Create(L"D", L"L1", 0, L"L2", 0, L"", L"");
        s = pRoot->GetLanguage(0);
    }
    tcEntry* Add(const wchar_t* sLemma, int nHom = 0, int nSection = 0)
    {
        tcEntry* e = Entry(sLemma, nHom);
        pRoot->GetLanguage(nSection)->InsertEntry(e);
        return e;
    }
    // Appends without regard to the schema's child constraints, so a test can build whatever
    // layout it needs. The parent holds the node from here on.
    tcNode* Child(tcNode* pParent, tcElement* pType)
    {
        tcNode* n = doc.AllocateElement(pType, true, false);
        pParent->AddChildLast(n);
        return n;
    }
    // The cast relies on pRefsT having been made with class NODE_REFERENCES.
    tcReferences* Refs(tcNode* pParent) { return static_cast<tcReferences*>(Child(pParent, pRefsT)); }
    // Look-up by name, because the same attribute can have another ID in the other document.
    tcAttribute* Attr(tcElement* e, const wchar_t* sName) { return e->FindAttributeByName(sName); }
};

tcText* AddText(tcNode* pParent, const wchar_t* sText)
{
    tcText* t = new tcText;
    t->SetText(sText);
    pParent->AddChildLast(t);
    return t;
}

// Item IDs come from the caller, while the ID of the list itself is drawn from the schema.
tcAttrList* AddList(tcDTD& dtd, const wchar_t* sName, std::vector<std::pair<unsigned, const wchar_t*>> aItems)
{
    tcAttrList* l = new tcAttrList(sName);
    l->SetID(dtd.AssignListID());
    for (auto& it : aItems)
        l->AddListItem(static_cast<int>(it.first), it.second, true);
    dtd.AddAttrListLoad(l);
    // The item IDs were set by hand and not drawn from the counter, so it has to be worked out
    // again before anything else asks for a new ID.
    dtd.CalculateNextListID();
    return l;
}

// Source and target documents whose schemas differ: the source's senses
// have a list attribute "Gram" and an "Example" child type (with text) that
// the target lacks; "Note" exists in both under different IDs.
struct tcTwoDocs
{
    tcCloneDoc src;
    tcCloneDoc dst;
    tcElement* pExampleT = nullptr;
    tcAttrList* pGramList = nullptr;
    tcEntry* pSrcEntry = nullptr;
    tcEntry* pSrcTarget = nullptr;

    tcTwoDocs()
    {
        pGramList = AddList(*src.dtd, L"GramList", {{100, L"noun"}, {101, L"verb"}});
        AddAttr(src.pSenseT, 30, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Note");
        AddAttr(src.pSenseT, 31, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pGramList, L"Gram");
        pExampleT = AddType(*src.dtd, L"Example", 40);
        pExampleT->SetAllowPCDATA(true);
        src.pSenseT->AddChildElement(pExampleT, CHILD_ZEROORMORE, 0);
        AddAttr(dst.pSenseT, 77, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Note");
        // "See" becomes type 1 here but type 2 in the target, where "Other" takes 1. A type copied
        // by its bare number would therefore turn "See" into "Other".
        src.dtd->AddNewRefType(L"See");
        dst.dtd->AddNewRefType(L"Other");
        dst.dtd->AddNewRefType(L"See");

        // Both documents get an entry "beta", so a reference to this one has a namesake to land on
        // in the target.
        pSrcTarget = src.Add(L"beta");
        pSrcEntry = src.Add(L"alpha");
        pSrcEntry->SetAttributeSByID(7, L"src note");
        // Equal in note, list value and example, so that after the first is copied the second
        // counts as a duplicate, provided the copy kept everything.
        for (int i = 0; i < 2; ++i) // two equal senses
        {
            tcNode* pSense = src.Child(pSrcEntry, src.pSenseT);
            pSense->SetAttributeS(src.Attr(src.pSenseT, L"Note"), L"n1");
            pSense->SetAttributeListID(src.Attr(src.pSenseT, L"Gram"), 101);
            AddText(src.Child(pSense, pExampleT), L"an example");
        }
        tcReferences* r = src.Refs(pSrcEntry);
        r->AddRefEntry(pSrcTarget, 1);
        dst.Add(L"beta");
    }
    // The context points into this fixture, which must outlive it. All flags keep their defaults,
    // so a test sets just those it is about.
    tcCloneContext Context()
    {
        tcCloneContext c;
        c.pTargetDoc = &dst.doc;
        c.pSourceDoc = &src.doc;
        return c;
    }
};

// The other tests change single flags and lean on these defaults for the rest; a changed default
// would shift what they measure.
TEST(CloneContext, StartsWithOnlySkipDuplicatesSet)
{
    tcCloneContext c;
    EXPECT_EQ(c.pTargetDoc, nullptr);
    EXPECT_EQ(c.pSourceDoc, nullptr);
    EXPECT_FALSE(c.bOverwriteAttributes);
    EXPECT_FALSE(c.bMergeDTDs);
    EXPECT_TRUE(c.bSkipDuplicates);
    EXPECT_FALSE(c.bRefsAtEnd);
    EXPECT_TRUE(c.aIgnoreFields.empty() && c.apRefL.empty() && c.apRefR.empty());
}

// The target entry already has the headword and a note of its own, so each row shows what the
// flags add to or replace in a node that is not empty. Rows 1 and 2 differ in the merge alone:
// without it two senses arrive, with it the second is skipped as equal to the first.
TEST(CloneTree, FlagsDecideWhatAnEntryCopyBetweenSchemasHolds)
{
    struct tsCase
    {
        bool bMerge, bOverwrite, bSkip, bRefsAtEnd;
        int nSenses;
        bool bExampleCopied;
        const wchar_t* sNotes;
        // Expected length of both pair lists; a deferred reference node leaves no records in the
        // copy, so nDeferred 1 goes with nRecords 0.
        size_t nDeferred;
        unsigned nRecords;
    };
    const tsCase aCases[] = {
        // Without the merge the copied sense lacks the source's list value
        // and example, so the second source sense no longer compares equal.
        {false, false, true, false, 2, false, L"mine", 0, 1},
        {true, false, true, false, 1, true, L"mine", 0, 1},
        {true, false, false, false, 2, true, L"mine", 0, 1},
        {false, true, true, false, 2, false, L"src note", 0, 1},
        {true, true, true, true, 1, true, L"src note", 1, 0},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "merge " << c.bMerge << " overwrite " << c.bOverwrite << " skip "
                                        << c.bSkip << " refsAtEnd " << c.bRefsAtEnd);
        tcTwoDocs t;
        tcEntry* pCopy = t.dst.Add(L"alpha");
        // The note is set before the copy: it survives as "mine" unless bOverwriteAttributes
        // replaces it with "src note".
        pCopy->SetAttributeSByID(7, L"mine");
        tcCloneContext ctx = t.Context();
        ctx.bMergeDTDs = c.bMerge;
        ctx.bOverwriteAttributes = c.bOverwrite;
        ctx.bSkipDuplicates = c.bSkip;
        ctx.bRefsAtEnd = c.bRefsAtEnd;
        pCopy->CloneTree(t.pSrcEntry, ctx);

        EXPECT_EQ(pCopy->GetNumChildrenOfElementType(5), c.nSenses);
        // The target schema gains "Example" only through the merge, so its presence tells whether
        // the schemas were merged.
        tcElement* pExample = t.dst.dtd->FindElementByName(L"Example");
        EXPECT_EQ(pExample != nullptr, c.bExampleCopied);
        tcNode* pSense = pCopy->GetNthChildOfElementType(5, 0);
        ASSERT_NE(pSense, nullptr);
        EXPECT_STREQ(pSense->GetAttributeSByName(L"Note"), L"n1");
        // The one child is the example. Without the merge the target has no type for it and the
        // sense arrives empty.
        EXPECT_EQ(pSense->GetNumChildren(), c.bExampleCopied ? 1u : 0u);
        EXPECT_STREQ(pCopy->GetAttributeSByID(7), c.sNotes);
        EXPECT_EQ(ctx.apRefL.size(), c.nDeferred);
        EXPECT_EQ(ctx.apRefR.size(), c.nDeferred);
        auto* pRefs = static_cast<tcReferences*>(pCopy->GetNthChildOfElementType(6, 0));
        ASSERT_NE(pRefs, nullptr);
        EXPECT_EQ(pRefs->GetNumRefEntries(), c.nRecords);
        // The node is created in its place at once and just its contents wait. apRefL holds the
        // target node and apRefR the source node at the same index.
        if (c.nDeferred)
        {
            EXPECT_EQ(ctx.apRefL[0], pRefs);
            EXPECT_EQ(ctx.apRefR[0], t.pSrcEntry->GetNthChildOfElementType(6, 0));
        }
        if (c.nRecords)
        {
            // The record must point to the target document's own "beta", never to the source entry
            // it was read from.
            EXPECT_EQ(pRefs->GetRefEntry(0), t.dst.s->FindEntries(L"beta").front());
            EXPECT_EQ(pRefs->GetRefType(0), 2u); // "See" by name
        }
    }
}

// Follows one merge through everything that has to agree afterwards: element type, child relation,
// ID counters, order, style, list, and the attribute slots of nodes that existed before it.
TEST(CloneTree, MergingCreatesThePlainChildTypeAndTheAttributeWithStylesAndOrder)
{
    tcTwoDocs t;
    tcNode* pOldSense = t.dst.Child(t.dst.Add(L"gamma"), t.dst.pSenseT);
    // Taken before the merge, as the baseline for both the attached and the detached sense.
    const unsigned nOldSlots = pOldSense->GetNumAttributes();
    tcNode* pDetached = t.dst.doc.AllocateElement(t.dst.pSenseT, true, false);
    tcEntry* pCopy = t.dst.Add(L"alpha");
    tcCloneContext ctx = t.Context();
    ctx.bMergeDTDs = true;
    pCopy->CloneTree(t.pSrcEntry, ctx);

    tcElement* pExample = t.dst.dtd->FindElementByName(L"Example");
    ASSERT_NE(pExample, nullptr);
    EXPECT_EQ(pExample->GetClass(), NODE_NODE);
    // The type keeps its source ID 40, so the next free type ID must lie at 41 or above, or a
    // later type would collide with it.
    EXPECT_EQ(pExample->GetID(), 40u);
    EXPECT_TRUE(pExample->AllowsPCDATA());
    tcChildRelation rel;
    ASSERT_TRUE(t.dst.pSenseT->GetChildByID(40, rel));
    EXPECT_EQ(rel.eConstraint, CHILD_ZEROORMORE);
    EXPECT_GE(t.dst.dtd->GetNextTypeID(), 41u);
    tcOrder* pOrder = t.dst.doc.GetStyleSet(0)->GetOrder();
    // An index of 0 or more means that text has a place in the order of the new type; a negative
    // one would mean it is not listed.
    EXPECT_GE(pOrder->GetOrderElement(pExample)->FindIndexPCDATA(), 0);

    tcAttribute* pGram = t.dst.Attr(t.dst.pSenseT, L"Gram");
    ASSERT_NE(pGram, nullptr);
    EXPECT_EQ(pGram->GetID(), 31u);
    ASSERT_NE(pGram->GetList(), nullptr);
    EXPECT_STREQ(pGram->GetList()->GetName(), L"GramList");
    // Item 100 sits at index 0 and 101 at index 1, so the list arrives with its IDs and its
    // sequence.
    EXPECT_EQ(pGram->GetList()->GetIndexFromID(101), 1);
    tcStyleAttribute* pStyle = t.dst.doc.GetStyleSet(0)->FindAttributeStyle(t.dst.pSenseT, pGram);
    ASSERT_NE(pStyle, nullptr);
    EXPECT_EQ(pStyle->sBeforeO, L" ");
    EXPECT_EQ(pStyle->sBetween, L", ");
    EXPECT_GE(pOrder->GetOrderElement(t.dst.pSenseT)->FindIndexAttribute(31), 0);
    // Later list items must not reuse the merged item IDs.
    EXPECT_GT(t.dst.dtd->GetNextListID(), 101u);

    tcNode* pSense = pCopy->GetNthChildOfElementType(5, 0);
    EXPECT_EQ(pSense->GetAttributeDisplayAsString(pGram, nullptr), L"verb");
    EXPECT_EQ(pSense->GetNthChildOfElementType(40, 0)->GetNumChildren(), 1u);
    // The source's Note (ID 30) meets the target's Note (ID 77) by name.
    EXPECT_EQ(t.dst.pSenseT->GetNumAttributes(), 2u);
    // A sense already in the tree gains exactly one slot, for "Gram". "Note" adds none, since it
    // met the existing attribute.
    EXPECT_EQ(pOldSense->GetNumAttributes(), nOldSlots + 1);
    EXPECT_EQ(pSense->GetNumAttributes(), 2u);

    // A node outside the tree got no slot: it reads the attribute as empty.
    EXPECT_EQ(pDetached->GetNumAttributes(), nOldSlots);
    EXPECT_EQ(pDetached->GetAttributeListID(pGram), 0u);
    EXPECT_EQ(pDetached->GetAttributeDisplayAsString(pGram, nullptr), L"");
    pDetached->SetAttributeListID(pGram, 101); // refused, not a crash
    EXPECT_EQ(pDetached->GetNumAttributes(), nOldSlots);
    // Never attached to a parent, so the test has to delete it itself.
    delete pDetached;
}

// Here the node being filled is itself in the tree when its type gains an attribute. It must not
// receive one slot from the update of the tree and a second one from the copy.
TEST(CloneTree, MergingAnAttributeIntoANodeInTheTreeGivesItExactlyOneSlot)
{
    tcTwoDocs t;
    tcNode* pSense = t.dst.Child(t.dst.Add(L"alpha"), t.dst.pSenseT);
    const unsigned n = pSense->GetNumAttributes();
    tcCloneContext ctx = t.Context();
    ctx.bMergeDTDs = true;
    pSense->Clone(t.pSrcEntry->GetNthChildOfElementType(5, 0), ctx);
    EXPECT_EQ(pSense->GetNumAttributes(), n + 1);
    // The stored value must be the target list's own ID for "verb", so both sides of the
    // comparison are read from the target.
    EXPECT_EQ(pSense->GetAttributeListID(t.dst.Attr(t.dst.pSenseT, L"Gram")),
              t.dst.Attr(t.dst.pSenseT, L"Gram")->GetList()->FindByText(L"verb"));
}

// Source and target are the same document, where reusing an ID would give two nodes the same one.
TEST(CloneTree, CopiesGetNewIdsTextHasNoIdAndParseErrorsAreLeftOut)
{
    tcCloneDoc d;
    tcEntry* e = d.Add(L"x");
    tcNode* pSense = d.Child(e, d.pSenseT);
    AddText(pSense, L"hello");
    pSense->AddChildLast(d.doc.AllocateErrorNode());
    tcCDATA* pC = static_cast<tcCDATA*>(d.doc.AllocateCDataNode());
    pC->SetText(L"<raw>");
    pSense->AddChildLast(pC);
    tcEntry* pCopy = d.Add(L"y");
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    ctx.pSourceDoc = &d.doc;
    // Needed for the headword: the copy starts as "y" and must end as "x".
    ctx.bOverwriteAttributes = true;
    pCopy->CloneTree(e, ctx);

    EXPECT_STREQ(pCopy->GetLemmaSign(), L"x");
    tcNode* pNew = pCopy->GetNthChildOfElementType(5, 0);
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew->GetID(), pSense->GetID());
    EXPECT_NE(pNew->GetID(), 0u);
    // The source sense has three children: text, error node, CDATA. The error node is dropped, so
    // the CDATA node moves up from index 2 to 1.
    ASSERT_EQ(pNew->GetNumChildren(), 2u);
    EXPECT_EQ(pNew->GetChild(0)->GetClassType(), NODE_TEXTNODE);
    EXPECT_EQ(pNew->GetChild(0)->GetID(), 0u);
    EXPECT_STREQ(static_cast<tcText*>(pNew->GetChild(0))->GetText(), L"hello");
    EXPECT_EQ(pNew->GetChild(1)->GetClassType(), NODE_CDATA);
    EXPECT_STREQ(static_cast<tcCDATA*>(pNew->GetChild(1))->GetText(), L"<raw>");
}

// The schema allows at most one Usage per entry and the target already has one. The copy must go
// into that node, attributes and children alike, and not add a second.
TEST(CloneTree, AChildLimitedToOneIsMergedIntoTheExistingOne)
{
    tcCloneDoc d;
    tcElement* pUsage = AddType(*d.dtd, L"Usage", 50);
    AddAttr(pUsage, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Label");
    d.pEntryT->AddChildElement(pUsage, CHILD_ZEROORONE, 0);
    pUsage->AddChildElement(d.pSenseT, CHILD_ZEROORMORE, 0);
    tcEntry* e = d.Add(L"src");
    tcNode* u = d.Child(e, pUsage);
    u->SetAttributeSByID(1, L"formal");
    d.Child(u, d.pSenseT);
    tcEntry* pCopy = d.Add(L"dst");
    tcNode* pExisting = d.Child(pCopy, pUsage);
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    pCopy->CloneTree(e, ctx);
    EXPECT_EQ(pCopy->GetNumChildrenOfElementType(50), 1);
    // The existing label was never set, so it takes the source's text even though overwriting is
    // off.
    EXPECT_STREQ(pExisting->GetAttributeSByID(1), L"formal");
    EXPECT_EQ(pExisting->GetNumChildrenOfElementType(5), 1);
}

TEST(CloneTree, IgnoredFieldsAndCopiesIntoTheSourceItselfAreLeftOut)
{
    tcCloneDoc d;
    tcAttribute* pNotes = d.pEntryT->FindAttributeByID(7);
    tcEntry* e = d.Add(L"src");
    e->SetAttributeS(pNotes, L"n");
    tcNode* pSense = d.Child(e, d.pSenseT);
    tcEntry* pCopy = d.Add(L"dst");
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    ctx.bOverwriteAttributes = true;
    // A null attribute leaves out the whole element type; the pair below with an attribute leaves
    // out that field alone.
    ctx.aIgnoreFields.push_back({d.pSenseT, nullptr});
    ctx.aIgnoreFields.push_back({d.pEntryT, pNotes});
    pCopy->CloneTree(e, ctx);
    EXPECT_EQ(pCopy->GetNumChildren(), 0u);
    EXPECT_STREQ(pCopy->GetAttributeS(pNotes), L"");
    // The headword still arrives, so the empty note is due to the ignore list and not to a copy
    // that did nothing.
    EXPECT_STREQ(pCopy->GetLemmaSign(), L"src");

    // Into its own subtree the copy would never end: refused.
    tcCloneContext all;
    all.pTargetDoc = &d.doc;
    // With duplicate skipping off, an empty result cannot come from a child that was passed over
    // as equal.
    all.bSkipDuplicates = false;
    pSense->CloneTree(e, all);
    EXPECT_EQ(pSense->GetNumChildren(), 0u);
    EXPECT_EQ(e->GetNumChildren(), 1u);
}

// A target text counts as unset when it is empty or equals the attribute's default. So "dflt" and
// "" give way to "src", while "mine" stays unless overwriting is on.
TEST(CloneAttribute, KeepsSetTargetTextsUnlessOverwriting)
{
    tcCloneDoc d;
    tcAttribute* pNote = AddAttr(d.pSenseT, 30, ATTR_CDATA, ATTRDEF_IMPLIED, L"dflt", nullptr, L"Note");
    struct tsCase
    {
        const wchar_t* sTarget;
        bool bOverwrite;
        const wchar_t* sResult;
    };
    const tsCase aCases[] = {
        {L"dflt", false, L"src"}, {L"mine", false, L"mine"}, {L"", false, L"src"}, {L"mine", true, L"src"}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "target '" << wxString(c.sTarget) << "' overwrite " << c.bOverwrite);
        // Neither node is attached to a parent, so the smart pointers free them after each case.
        std::unique_ptr<tcNode> a(d.doc.AllocateElement(d.pSenseT, true, false));
        std::unique_ptr<tcNode> b(d.doc.AllocateElement(d.pSenseT, true, false));
        a->SetAttributeS(pNote, L"src");
        b->SetAttributeS(pNote, c.sTarget);
        tcCloneContext ctx;
        ctx.pTargetDoc = &d.doc;
        ctx.bOverwriteAttributes = c.bOverwrite;
        b->Clone(a.get(), ctx);
        EXPECT_STREQ(b->GetAttributeS(pNote), c.sResult);
    }
}

// Case 0 flags neither side and shows that the copy works at all; case 1 flags the source
// attribute, case 2 the target's. One flag on either side is enough to stop it.
TEST(CloneAttribute, NoCloneOnEitherSideIsNeverCopied)
{
    tcTwoDocs t;
    tcAttribute* pSrcNote = t.src.Attr(t.src.pSenseT, L"Note");
    tcAttribute* pDstNote = t.dst.Attr(t.dst.pSenseT, L"Note");
    for (int nCase = 0; nCase < 3; ++nCase)
    {
        SCOPED_TRACE(nCase);
        pSrcNote->SetFlags(nCase == 1 ? ATTRFLAG_NOCLONE : 0);
        pDstNote->SetFlags(nCase == 2 ? ATTRFLAG_NOCLONE : 0);
        std::unique_ptr<tcNode> b(t.dst.doc.AllocateElement(t.dst.pSenseT, true, false));
        tcCloneContext ctx = t.Context();
        // Created after the set-up, so it counts just what Clone reports. A copy that stores
        // nothing must not announce a modification.
        qnode::tcNodeEventLog log;
        b->Clone(t.pSrcEntry->GetNthChildOfElementType(5, 0), ctx);
        EXPECT_STREQ(b->GetAttributeS(pDstNote), nCase == 0 ? L"n1" : L"");
        EXPECT_EQ(log.Count(L"NodeModified"), nCase == 0 ? 1 : 0);
    }
}

// The last argument of tCloneAttribute decides whether an item missing from the target list is
// added.
TEST(CloneAttribute, ListValuesTravelByTextAndMissingItemsAreAdded)
{
    tcTwoDocs t;
    tcAttrList* pDstList = AddList(*t.dst.dtd, L"Kinds", {{3, L"verb"}});
    tcAttribute* pDst = AddAttr(t.dst.pEntryT, 60, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pDstList, L"Kind");
    tcAttribute* pDstN = AddAttr(t.dst.pEntryT, 61, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pDstList, L"Kinds");
    tcAttribute* pSrc = AddAttr(t.src.pEntryT, 60, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, t.pGramList, L"Kind");
    tcAttribute* pSrcN = AddAttr(t.src.pEntryT, 61, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, t.pGramList, L"Kinds");
    tcEntry* a = t.src.Add(L"a");
    tcEntry* b = t.dst.Add(L"b");
    struct tsCase
    {
        unsigned uSource;
        const wchar_t* sResult;
    };
    // The order matters, as b keeps its value between cases. 101 is "verb" and is found as item 3;
    // 100 is "noun" and gets added; 999 is in no list, so b still shows "noun" from the case
    // before.
    for (const tsCase& c : {tsCase{101, L"verb"}, tsCase{100, L"noun"}, tsCase{999, L"noun"}})
    {
        SCOPED_TRACE(c.uSource);
        a->SetAttributeListID(pSrc, c.uSource);
        tCloneAttribute(b, pDst, a, pSrc, true);
        EXPECT_EQ(b->GetAttributeDisplayAsString(pDst, nullptr), c.sResult);
    }
    EXPECT_EQ(pDstList->GetNumItems(), 2u); // "noun" added once
    EXPECT_EQ(b->GetAttributeListID(pDst), pDstList->FindByText(L"noun"));
    EXPECT_NE(pDstList->FindByText(L"noun"), 100u); // a new ID of the target schema

    a->AddAttributeListID(pSrcN, 100);
    a->AddAttributeListID(pSrcN, 101);
    a->AddAttributeListID(pSrcN, 999);
    b->AddAttributeListID(pDstN, 3);
    tCloneAttribute(b, pDstN, a, pSrcN, true);
    // Traced: 100 becomes the target's "noun", 101 becomes 3, which b already holds and does not
    // get twice, and 999 has no text and is dropped.
    EXPECT_EQ(*b->GetAttributeListN(pDstN), (std::vector<unsigned>{3, pDstList->FindByText(L"noun")}));

    // Without adding, a text the target list lacks stores nothing.
    tcAttrList* pEmpty = AddList(*t.dst.dtd, L"Empty", {});
    tcAttribute* pDstE = AddAttr(t.dst.pEntryT, 62, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pEmpty, L"E");
    // A new entry whose value starts at 0, so a stored ID would show.
    tcEntry* c2 = t.dst.Add(L"c");
    a->SetAttributeListID(pSrc, 100);
    tCloneAttribute(c2, pDstE, a, pSrc, false);
    EXPECT_EQ(c2->GetAttributeListID(pDstE), 0u);
    EXPECT_EQ(pEmpty->GetNumItems(), 0u);
}

TEST(CloneAttribute, UsersAreMatchedByNameBetweenDocuments)
{
    tcTwoDocs t;
    t.src.doc.GetUserManager()->AddUserLoad(1, L"ann", L"", L"", L"");
    t.src.doc.GetUserManager()->AddUserLoad(2, L"bob", L"", L"", L"");
    t.dst.doc.GetUserManager()->AddUserLoad(7, L"Bob", L"", L"", L"");
    tcAttribute* pSrc = AddAttr(t.src.pEntryT, 70, ATTR_NDATA, ATTRDEF_USERCREATED, nullptr, nullptr, L"By");
    tcAttribute* pDst = AddAttr(t.dst.pEntryT, 70, ATTR_NDATA, ATTRDEF_USERCREATED, nullptr, nullptr, L"By");
    tcAttribute* pPlain = AddAttr(t.dst.pEntryT, 71, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Count");
    tcEntry* a = t.src.Add(L"a");
    tcEntry* b = t.dst.Add(L"b");
    // User 2 is "bob" and meets "Bob" under 7, so case is ignored. User 1, "ann", has no namesake
    // and 5 is no user at all; both numbers pass through unchanged.
    for (auto c : {std::pair<int, int>{2, 7}, {1, 1}, {5, 5}})
    {
        a->SetAttributeI(pSrc, c.first);
        tCloneAttribute(b, pDst, a, pSrc, true);
        EXPECT_EQ(b->GetAttributeI(pDst), c.second) << c.first;
    }
    a->SetAttributeI(pSrc, 2);
    // User numbers are translated only when both attributes are of the user kind; the target here
    // is a plain number.
    tCloneAttribute(b, pPlain, a, pSrc, true); // other kind: the number as it is
    EXPECT_EQ(b->GetAttributeI(pPlain), 2);
    tcAttribute* pText = AddAttr(t.dst.pEntryT, 72, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"T");
    tCloneAttribute(b, pText, a, pSrc, true); // types differ: nothing
    EXPECT_STREQ(b->GetAttributeS(pText), L"");
}

// --- Cross-reference nodes ---------------------------------------------------

// A two-section document: "head" in section 0 with senses interleaved with
// another element type, its namesakes (homonyms 1 and 2) in section 1.
struct tcRefDoc : tcCloneDoc
{
    tcElement* pUsageT = nullptr;
    tcEntry* pHead = nullptr;
    std::vector<tcNode*> aSenses;
    tcEntry* pHom1 = nullptr;
    tcEntry* pHom2 = nullptr;
    std::vector<tcNode*> aSenses2;

    tcRefDoc() : tcCloneDoc(2)
    {
        pUsageT = AddType(*dtd, L"Usage", 50);
        pEntryT->AddChildElement(pUsageT, CHILD_ZEROORMORE, 0);
        pSenseT->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
        dtd->AddNewRefType(L"See");
        pHead = Add(L"head", 2, 0);
        Build(pHead, aSenses);
        pHom1 = Add(L"head", 1, 1);
        // A single sense, where homonym 2 has three and a nested one. A test that needs a missing
        // counterpart aims at this entry.
        Child(pHom1, pSenseT);
        pHom2 = Add(L"head", 2, 1);
        Build(pHom2, aSenses2);
    }
    // Sense, Usage, Sense, Sense (with a nested sense in the last).
    void Build(tcEntry* e, std::vector<tcNode*>& a)
    {
        a.push_back(Child(e, pSenseT));
        Child(e, pUsageT);
        a.push_back(Child(e, pSenseT));
        a.push_back(Child(e, pSenseT));
        // The argument is evaluated before the push, so a.back() is still the third sense. The
        // vector ends as first, second and third sense at 0 to 2 and the nested one at 3; the
        // Usage node is not in it.
        a.push_back(Child(a.back(), pSenseT));
    }
};

// An unknown sense ID is kept under a known entry, but a record whose entry cannot be found is
// dropped.
TEST(CloneReferences, InTheSameSectionRecordsAreCopiedWithUnresolvedSenses)
{
    tcRefDoc d;
    tcEntry* pFrom = d.Add(L"from", 0, 0);
    tcReferences* r = d.Refs(pFrom);
    r->AddRefSense(d.pHead->GetID(), d.aSenses[1]->GetID(), 1);
    r->AddRefSense(d.pHead->GetID(), 99999, 1);
    r->AddRefEntry(88888u, 0); // unresolvable: dropped
    tcReferences* pCopy = d.Refs(d.Add(L"to", 0, 0));
    // Cleared so that the check after the copy sees Clone set it, and not a value left over from
    // building the document.
    d.s->m_bRebuildRefCache = false;
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    pCopy->Clone(r, ctx);
    EXPECT_TRUE(d.s->m_bRebuildRefCache);
    ASSERT_EQ(pCopy->GetNumRefEntries(), 1u);
    EXPECT_EQ(pCopy->GetRefEntryID(0), d.pHead->GetID());
    EXPECT_EQ(pCopy->GetRefType(0), 1u);
    // Both senses belong to the same entry, so they share one entry record.
    ASSERT_EQ(pCopy->GetNumRefSenses(d.pHead->GetID()), 2);
    EXPECT_EQ(pCopy->GetRefSenseID(d.pHead->GetID(), 0), d.aSenses[1]->GetID());
    EXPECT_EQ(pCopy->GetRefSenseID(d.pHead->GetID(), 1), 99999u);
}

// The section of the target node decides where the namesakes are looked for: "to" lies in section
// 1, so "head" with homonym 2 resolves to pHom2 there.
TEST(CloneReferences, IntoAnotherSectionTargetsAreFoundByHeadwordHomonymAndSensePath)
{
    tcRefDoc d;
    tcEntry* pFrom = d.Add(L"from", 0, 0);
    tcEntry* pLonely = d.Add(L"lonely", 0, 0);
    tcReferences* r = d.Refs(pFrom);
    // aSenses[2] follows one sense directly but is the third sense of all.
    r->AddRefSense(d.pHead->GetID(), d.aSenses[2]->GetID(), 1);
    r->AddRefSense(d.pHead->GetID(), d.aSenses[3]->GetID(), 1); // nested
    r->AddRefSense(d.pHead->GetID(), d.aSenses[0]->GetID(), 1);
    r->AddRefEntry(pLonely, 1); // no namesake in section 1
    tcReferences* pCopy = d.Refs(d.Add(L"to", 0, 1));
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    pCopy->Clone(r, ctx);

    ASSERT_EQ(pCopy->GetNumRefEntries(), 1u);
    EXPECT_EQ(pCopy->GetRefEntry(0), d.pHom2); // the same homonym number
    EXPECT_EQ(pCopy->GetRefType(0), 1u);
    const unsigned id = d.pHom2->GetID();
    // The senses keep the order in which they were added, 2, 3, 0, and are not sorted by position.
    // The nested one is reached through its parent: third sense, then first sense inside it.
    ASSERT_EQ(pCopy->GetNumRefSenses(id), 3);
    EXPECT_EQ(pCopy->GetRefSenseID(id, 0), d.aSenses2[2]->GetID());
    EXPECT_EQ(pCopy->GetRefSenseID(id, 1), d.aSenses2[3]->GetID());
    EXPECT_EQ(pCopy->GetRefSenseID(id, 2), d.aSenses2[0]->GetID());
}

TEST(CloneReferences, SensesWithoutCounterpartAreLoggedAndSkipped)
{
    tcRefDoc d;
    tcEntry* pFrom = d.Add(L"from", 0, 0);
    // The homonym number steers the match, so this change redirects the reference from pHom2 to
    // pHom1 without touching section 1.
    d.pHead->SetHomNum(1); // now only the sense-poor homonym matches
    tcReferences* r = d.Refs(pFrom);
    r->AddRefSense(d.pHead->GetID(), d.aSenses[2]->GetID(), 1);
    r->AddRefSense(d.pHead->GetID(), d.aSenses[0]->GetID(), 1);
    tcReferences* pCopy = d.Refs(d.Add(L"to", 0, 1));
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    // Capturing has to start before the copy, as the message is written while Clone runs.
    testing::internal::CaptureStdout();
    pCopy->Clone(r, ctx);
    const std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("NO CORRESPONDING SENSE"), std::string::npos);
    ASSERT_EQ(pCopy->GetNumRefEntries(), 1u);
    EXPECT_EQ(pCopy->GetRefEntry(0), d.pHom1);
    ASSERT_EQ(pCopy->GetNumRefSenses(d.pHom1->GetID()), 1);
    // The first sense still finds its partner although the one before it failed; a missing sense
    // costs neither the record nor the senses after it.
    EXPECT_EQ(pCopy->GetRefSenseID(d.pHom1->GetID(), 0), d.pHom1->GetChild(0)->GetID());
}

// Type 2 is "OnlyHere" in the source but "See" in the target, so keeping the number would give a
// valid but wrong type. Type 0 is the untyped value.
TEST(CloneReferences, TypesMapByNameAndUnknownNamesBecomeUntyped)
{
    tcTwoDocs t;
    t.src.dtd->AddNewRefType(L"OnlyHere"); // ID 2 in the source
    tcReferences* r = t.src.Refs(t.src.Add(L"from"));
    tcEntry* pGamma = t.src.Add(L"gamma");
    r->AddRefEntry(t.pSrcTarget, 1); // "See": 2 in the target
    r->AddRefEntry(pGamma, 2);       // no such name in the target
    r->AddRefEntry(t.src.Add(L"delta"), 0);
    t.dst.Add(L"gamma");
    t.dst.Add(L"delta");
    // The target has entries for beta, gamma and delta by now; without them the records would be
    // dropped and no types left to compare.
    tcReferences* pCopy = t.dst.Refs(t.dst.Add(L"to"));
    tcCloneContext ctx = t.Context();
    pCopy->Clone(r, ctx);
    ASSERT_EQ(pCopy->GetNumRefEntries(), 3u);
    EXPECT_EQ(pCopy->GetRefType(0), 2u);
    EXPECT_EQ(pCopy->GetRefType(1), 0u);
    EXPECT_EQ(pCopy->GetRefType(2), 0u);
}

// While bRefsAtEnd is set, the node's attributes wait along with its records, which the label
// makes visible.
TEST(CloneReferences, DeferredCloneListsThePairAndCopiesNothingUntilCalledAgain)
{
    tcRefDoc d;
    tcAttribute* pLabel = AddAttr(d.pRefsT, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Label");
    tcReferences* r = d.Refs(d.Add(L"from", 0, 0));
    r->SetAttributeS(pLabel, L"see also");
    r->AddRefEntry(d.pHead, 1);
    tcReferences* pCopy = d.Refs(d.Add(L"to", 0, 0));
    tcCloneContext ctx;
    ctx.pTargetDoc = &d.doc;
    ctx.bRefsAtEnd = true;
    pCopy->Clone(r, ctx);
    EXPECT_EQ(pCopy->GetNumRefEntries(), 0u);
    EXPECT_STREQ(pCopy->GetAttributeS(pLabel), L"");
    ASSERT_EQ(ctx.apRefL.size(), 1u);
    ASSERT_EQ(ctx.apRefR.size(), 1u);
    EXPECT_EQ(ctx.apRefL[0], pCopy);
    EXPECT_EQ(ctx.apRefR[0], r);

    // The flag must be off for the second call, or the pair would be put off again instead of
    // copied.
    ctx.bRefsAtEnd = false;
    ctx.apRefL[0]->Clone(ctx.apRefR[0], ctx);
    EXPECT_EQ(pCopy->GetNumRefEntries(), 1u);
    EXPECT_STREQ(pCopy->GetAttributeS(pLabel), L"see also");
}
}
