/*
 * Runs the scripts' tree-rewriting functions on small documents built in memory and compares the
 * outcome with text dumps of the nodes. Most tests build a tree, clear its change state and then
 * make the call, so that changed and dirty flags speak for that call alone. Event recorders are
 * created after the building for the same reason. Error messages are captured and compared next to
 * the return value. In the tables a null dump means that the tree must stay as it was, and the
 * expected flags and event counts follow from it.
 */
#include "ScriptTestSupport.h"

#include "model/vkLanguage.h"
#include "scripting/vkScripts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace qscript;

namespace
{
// dog: Sense one (Examples b, A, c), Sense two (no example); cat: Sense
// three (Example x).
struct tcTreeDoc : tcTermbase
{
    // Plain pointers into the tree of this document; a test that lets a node be deleted must keep
    // its ID instead.
    tcEntry *pDog, *pCat;
    tcNode *pOne, *pTwo, *pThree;
    tcTreeDoc()
    {
        pDog = Lemma(L"dog");
        pCat = Lemma(L"cat");
        pOne = Sense(pDog, L"one");
        // The order matters: wrapping, replacing and moving are all expected to keep b, A, c as it
        // is.
        for (const wchar_t* s : {L"b", L"A", L"c"})
            Example(pOne, s);
        pTwo = Sense(pDog, L"two");
        pThree = Sense(pCat, L"three");
        Example(pThree, L"x");
        // Must stay last, after all the building. A test that edits the tree further has to clear
        // the state again before its call.
        ClearChangeState();
    }
};

// A repeated ID would make the set smaller, so comparing sizes after a call also shows that new
// nodes do not share an ID.
std::set<unsigned> IDs(tcNode* p)
{
    std::vector<tcNode*> a;
    p->GetAllDescendants(a);
    std::set<unsigned> s;
    for (tcNode* q : a)
        s.insert(q->GetID());
    return s;
}
}

TEST(TreeScripts, InsertParentBetween)
{
    struct
    {
        int nForm; // 0 each, 1 all, 2 list
        // The order of names depends on the form. Forms 0 and 1 take parent, child, new element;
        // form 2 takes parent, new element and then all the children, so {Sense, ExampleGroup,
        // Nope, Example} wraps Nope and Example in ExampleGroup.
        std::vector<const wchar_t*> asNames;
        // A message does not imply failure. An unknown name in the child list of form 2 is
        // reported and passed over with result 0, even if no child name is left; an unknown parent
        // or new element gives -1.
        int nResult;
        // One message at most, for the first name that fails, so the cases with two unknown names
        // pin the order of lookup: form 2 looks for the new element before the parent, form 1 for
        // the child before the new element.
        std::vector<std::string> asMsg;
        const wchar_t *sOne, *sThree;
    } aCases[] = {
        {0, {L"Sense", L"Example", L"ExampleGroup"}, 0, {},
         L"Sense{Label=one}(ExampleGroup(Example{Text=b}) ExampleGroup(Example{Text=A}) ExampleGroup(Example{Text=c}))",
         L"Sense{Label=three}(ExampleGroup(Example{Text=x}))"},
        {1, {L"Sense", L"Example", L"ExampleGroup"}, 0, {},
         L"Sense{Label=one}(ExampleGroup(Example{Text=b} Example{Text=A} Example{Text=c}))",
         L"Sense{Label=three}(ExampleGroup(Example{Text=x}))"},
        {2, {L"Sense", L"ExampleGroup", L"Nope", L"Example"}, 0, {"MSG:ERROR:No such element: Nope"},
         L"Sense{Label=one}(ExampleGroup(Example{Text=b} Example{Text=A} Example{Text=c}))",
         L"Sense{Label=three}(ExampleGroup(Example{Text=x}))"},
        {2, {L"Sense", L"ExampleGroup", L"Nope"}, 0, {"MSG:ERROR:No such element: Nope"}, nullptr, nullptr},
        {2, {L"Sense", L"Gone", L"Example"}, -1, {"MSG:ERROR:No such element: Gone"}, nullptr, nullptr},
        {2, {L"Gone", L"Nope", L"Example"}, -1, {"MSG:ERROR:No such element: Nope"}, nullptr, nullptr},
        {0, {L"Gone", L"Example", L"ExampleGroup"}, -1, {"MSG:ERROR:No such element: Gone"}, nullptr, nullptr},
        {1, {L"Sense", L"Gone", L"Nope"}, -1, {"MSG:ERROR:No such element: Gone"}, nullptr, nullptr},
        {1, {L"Sense", L"Example", L"Nope"}, -1, {"MSG:ERROR:No such element: Nope"}, nullptr, nullptr},
    };
    for (const auto& c : aCases)
    {
        tcTreeDoc t;
        // The state before the call, which is the expectation wherever the table has null.
        const std::wstring sOne = Dump(t.pOne), sThree = Dump(t.pThree);
        const std::set<unsigned> aOldIDs = IDs(t.pRoot);
        const unsigned uNextID = t.doc.GetIDAssigner()->GetNextID();
        qdoc::tcEventRecorder rec({&Evt_EntryChanged});
        int nResult = 0;
        const auto& n = c.asNames;
        std::string sOut = CaptureOutput([&] {
            if (c.nForm == 0)
                nResult = tInsertParentBetweenEach(&t.doc, n[0], n[1], n[2]);
            else if (c.nForm == 1)
                nResult = tInsertParentBetweenAll(&t.doc, n[0], n[1], n[2]);
            else
                nResult = tInsertParentBetweenAll(&t.doc, n[0], n[1], std::vector<wxString>(n.begin() + 2, n.end()));
        });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        const bool bWrapped = c.sOne != nullptr;
        EXPECT_EQ(Dump(t.pOne), bWrapped ? c.sOne : sOne);
        EXPECT_EQ(Dump(t.pThree), bWrapped ? c.sThree : sThree);
        // A Sense without an Example gets no empty wrapper.
        EXPECT_EQ(Dump(t.pTwo), L"Sense{Label=two}");
        EXPECT_EQ(t.pDog->HasChanged(), bWrapped);
        EXPECT_EQ(t.pCat->HasChanged(), bWrapped);
        EXPECT_EQ(t.doc.IsDirty(), bWrapped);
        // One event for each changed entry, not for each wrapper: in form 0 dog gets three
        // wrappers and cat one, and still just two events are sent.
        EXPECT_EQ(rec.Count(L"Evt_EntryChanged"), bWrapped ? 2 : 0);
        // Wrappers get fresh node IDs; every old node keeps its own.
        std::set<unsigned> aNewIDs = IDs(t.pRoot);
        for (unsigned id : aOldIDs)
            EXPECT_TRUE(aNewIDs.count(id));
        // Form 0 makes a wrapper for each Example, 3 in dog and 1 in cat. The other forms make one
        // for each Sense that has examples, which is 2.
        const size_t nWrappers = bWrapped ? (c.nForm == 0 ? 4 : 2) : 0;
        EXPECT_EQ(aNewIDs.size(), aOldIDs.size() + nWrappers);
        // The next ID moves on by exactly the number of wrappers, so a failed call uses up no ID.
        EXPECT_EQ(t.doc.GetIDAssigner()->GetNextID(), uNextID + nWrappers);
    }
}

// A Sense hung directly under the root has no entry above it. Its examples are wrapped all the
// same and the document becomes dirty, but there is no entry to report, hence no event.
TEST(TreeScripts, ParentsOutsideEntriesAreWrappedWithoutMarkingAnEntry)
{
    tcTermbase t;
    tcNode* pLoose = t.doc.AllocateElement(t.pSense, true, false);
    t.pRoot->AddChildLast(pLoose);
    t.Example(pLoose, L"z");
    t.ClearChangeState();
    qdoc::tcEventRecorder rec({&Evt_EntryChanged});
    EXPECT_EQ(tInsertParentBetweenEach(&t.doc, L"Sense", L"Example", L"ExampleGroup"), 0);
    EXPECT_EQ(ChildNames(pLoose), L"ExampleGroup");
    EXPECT_TRUE(t.doc.IsDirty());
    EXPECT_EQ(rec.Count(L"Evt_EntryChanged"), 0);
}

TEST(TreeScripts, ReplaceElementInPlace)
{
    struct
    {
        const wchar_t *sOld, *sNew;
        bool bFromCat; // start node: the cat entry, else the root
        int nResult;
        std::vector<std::string> asMsg;
        // With the cat entry as the start node sDog is null while sCat is set: replacing stays
        // below the start node and dog keeps its examples.
        const wchar_t *sDog, *sCat;
    } aCases[] = {
        {L"Example", L"Citation", false, 0, {},
         L"Lemma{LemmaSign=dog,PartOfSpeech=n}(Sense{Label=one}(Citation{Text=b,Number=7,Register=slang}(\"t\") "
         L"Citation{Text=A} Citation{Text=c}) Sense{Label=two})",
         L"Lemma{LemmaSign=cat,PartOfSpeech=n}(Sense{Label=three}(Citation{Text=x}))"},
        {L"Example", L"Citation", true, 0, {}, nullptr,
         L"Lemma{LemmaSign=cat,PartOfSpeech=n}(Sense{Label=three}(Citation{Text=x}))"},
        {L"Example", L"Example", false, -1, {"MSG:ERROR:Elements the same"}, nullptr, nullptr},
        {L"Nope", L"Gone", false, -1, {"MSG:ERROR:No such element: Nope"}, nullptr, nullptr},
        {L"Example", L"Gone", false, -1, {"MSG:ERROR:No such element: Gone"}, nullptr, nullptr},
    };
    for (const auto& c : aCases)
    {
        tcTreeDoc t;
        tcNode* pB = t.pOne->GetChild(0);
        pB->SetAttributeI(t.pNumber, 7);
        pB->SetAttributeListID(t.pRegister, t.pRegisters->FindByText(L"slang"));
        // The expected dump shows Text, Number, Register and the text child on the new node but no
        // Source, so this value is not carried over.
        pB->SetAttributeS(t.doc.GetDTD()->GetElementByID(ID_EXAMPLE)->FindAttributeByName(L"Source"), L"lost");
        pB->AddChildLast(new tcText(L"t", 1));
        // The edits above came after the constructor had cleared the state, so it is cleared once
        // more.
        t.ClearChangeState();
        const std::wstring sDog = Dump(t.pDog), sCat = Dump(t.pCat);
        // Kept as a number because the node itself goes away when it is replaced.
        const unsigned uOldB = pB->GetID();
        qdoc::tcEventRecorder rec({&Evt_NodeDeleteFromDoc});
        int nResult = 0;
        std::string sOut = CaptureOutput([&] {
            nResult = tReplaceElementInPlace(&t.doc, c.sOld, c.sNew, c.bFromCat ? t.pCat : nullptr);
        });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        EXPECT_EQ(Dump(t.pDog), c.sDog ? c.sDog : sDog);
        EXPECT_EQ(Dump(t.pCat), c.sCat ? c.sCat : sCat);
        EXPECT_EQ(t.pDog->HasChanged(), c.sDog != nullptr);
        EXPECT_EQ(t.pCat->HasChanged(), c.sCat != nullptr);
        EXPECT_EQ(t.doc.IsDirty(), c.sCat != nullptr);
        // One deletion event for each replaced node: 3 in dog and 1 in cat make 4, from the cat
        // entry just 1, and 0 when the call fails.
        EXPECT_EQ(rec.Count(L"Evt_NodeDeleteFromDoc"), c.sDog ? 4 : c.sCat ? 1 : 0);
        // Replaced nodes do not end up in the document's list of deleted ones.
        EXPECT_TRUE(t.doc.GetDeleted().empty());
        if (c.sDog)
        {
            // The replacement is a new node with its own ID, and the old ID can no longer be found
            // in the tree. This holds just where dog was rewritten, hence the condition.
            EXPECT_NE(t.pOne->GetChild(0)->GetID(), uOldB);
            EXPECT_EQ(t.pRoot->FindDescendantByID(uOldB), nullptr);
        }
    }
}

// Moved children go behind the existing children of the grandparent and keep their order: b, A and
// c follow both Senses of dog. The emptied Sense stays. Moving out of an entry succeeds with 0 but
// changes nothing.
TEST(TreeScripts, MoveAllToGrandparent)
{
    struct
    {
        const wchar_t *sParent, *sChild;
        int nResult;
        std::vector<std::string> asMsg;
        const wchar_t *sDog, *sCat;
    } aCases[] = {
        {L"Sense", L"Example", 0, {},
         L"Lemma(Sense{Label=one} Sense{Label=two} Example{Text=b} Example{Text=A} Example{Text=c})",
         L"Lemma(Sense{Label=three} Example{Text=x})"},
        // A parent that is an entry keeps its children.
        {L"Lemma", L"Sense", 0, {}, nullptr, nullptr},
        {L"Nope", L"Gone", -1, {"MSG:ERROR:No such element: Nope"}, nullptr, nullptr},
        {L"Sense", L"Gone", -1, {"MSG:ERROR:No such element: Gone"}, nullptr, nullptr},
    };
    for (const auto& c : aCases)
    {
        tcTreeDoc t;
        // With both attributes blank the dumps begin with a bare "Lemma(", so the table can show
        // the structure alone.
        t.pDog->SetAttributeS(t.pPOS, L"");
        t.pCat->SetAttributeS(t.pPOS, L"");
        t.pDog->SetLemmaSign(L"");
        t.pCat->SetLemmaSign(L"");
        t.ClearChangeState();
        const std::wstring sDog = Dump(t.pDog), sCat = Dump(t.pCat);
        int nResult = 0;
        std::string sOut = CaptureOutput([&] { nResult = tMoveAllToGrandparent(&t.doc, c.sParent, c.sChild); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        EXPECT_EQ(Dump(t.pDog), c.sDog ? c.sDog : sDog);
        EXPECT_EQ(Dump(t.pCat), c.sCat ? c.sCat : sCat);
        EXPECT_EQ(t.pDog->HasChanged(), c.sDog != nullptr);
        // In this table both dumps are given or both are null, so one of them is enough to tell
        // whether the document was changed.
        EXPECT_EQ(t.doc.IsDirty(), c.sDog != nullptr);
    }
}

TEST(TreeScripts, SortElementsByAttribute)
{
    struct
    {
        std::vector<const wchar_t*> asTexts;
        std::vector<const wchar_t*> asSorted;
        // False where the children already stand in the right order: the call still returns 0, but
        // marks no entry, leaves the document undirtied and sends no event.
        bool bChanged;
    } aCases[] = {
        {{L"b", L"A", L"c"}, {L"A", L"b", L"c"}, true},
        {{L"\u00e9", L"e"}, {L"\u00e9", L"e"}, false},
        // Not stable: equal keys may change places.
        {{L"a-b", L"ab", L"Aa"}, {L"Aa", L"ab", L"a-b"}, true},
        {{L"x"}, {L"x"}, false},
        {{L"a", L"b"}, {L"a", L"b"}, false},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        tcEntry* e = t.Lemma(L"dog");
        tcNode* s = t.Sense(e);
        // A sibling of another type keeps its place before the group.
        t.Add(s, t.pCitation);
        for (const wchar_t* x : c.asTexts)
            t.Example(s, x);
        t.ClearChangeState();
        qdoc::tcEventRecorder rec({&Evt_EntryChanged});
        // Stops the whole test on failure, since the order read below would mean nothing.
        ASSERT_EQ(tSortElementsByAttribute(&t.doc, L"Sense", L"Example", L"Text"), 0);
        std::vector<std::wstring> asGot;
        // Counts through the Example children alone, so the Citation in front does not shift the
        // index.
        for (int i = 0; i < s->GetNumChildrenOfElementType(ID_EXAMPLE); ++i)
            asGot.push_back(s->GetNthChildOfElementType(ID_EXAMPLE, i)->GetAttributePStrValue(t.pText));
        EXPECT_EQ(asGot, std::vector<std::wstring>(c.asSorted.begin(), c.asSorted.end()));
        EXPECT_EQ(s->GetChild(0)->GetElement(), t.pCitation);
        EXPECT_EQ(e->HasChanged(), c.bChanged);
        EXPECT_EQ(t.doc.IsDirty(), c.bChanged);
        EXPECT_EQ(rec.Count(L"Evt_EntryChanged"), c.bChanged ? 1 : 0);
    }
}

// Names are looked up in the order parent, child, attribute, and the first one missing ends the
// call. Label does exist on Sense, so the last case shows that the attribute is sought on the
// child element.
TEST(TreeScripts, SortElementsByAttributeTellsMissingNames)
{
    struct
    {
        const wchar_t *sParent, *sChild, *sAttr;
        std::vector<std::string> asMsg;
    } aCases[] = {
        {L"Nope", L"Gone", L"Text", {"MSG:ERROR:No such element: Nope"}},
        {L"Sense", L"Gone", L"Text", {"MSG:ERROR:No such element: Gone"}},
        {L"Sense", L"Example", L"Label", {"MSG:ERROR:No such attribute: Label"}},
    };
    for (const auto& c : aCases)
    {
        tcTreeDoc t;
        int nResult = 0;
        std::string sOut =
            CaptureOutput([&] { nResult = tSortElementsByAttribute(&t.doc, c.sParent, c.sChild, c.sAttr); });
        EXPECT_EQ(nResult, -1);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        EXPECT_FALSE(t.doc.IsDirty());
    }
}

// Pulling a node out puts its children in its place, in order: p, q, (x, y), r becomes p, q, x, y,
// r.
TEST(TreeScripts, PullRug)
{
    tcTermbase t;
    tcEntry* e = t.Lemma(L"dog");
    tcNode* s = t.Sense(e);
    t.Example(s, L"p");
    t.Example(s, L"q");
    tcNode* pGroup = t.Add(s, t.pGroup);
    t.Example(pGroup, L"x");
    t.Example(pGroup, L"y");
    t.Example(s, L"r");
    // Noted beforehand, as pGroup must not be used once the call has removed it.
    const unsigned uGroup = pGroup->GetID();
    qdoc::tcEventRecorder rec({&Evt_NodeDeleteFromDoc});
    tPullRug(&t.doc, pGroup);
    EXPECT_EQ(Dump(s), L"Sense(Example{Text=p} Example{Text=q} Example{Text=x} Example{Text=y} Example{Text=r})");
    // The group's children are moved and not deleted, so they cause no event of their own.
    EXPECT_EQ(rec.Count(L"Evt_NodeDeleteFromDoc"), 1);
    EXPECT_EQ(t.pRoot->FindDescendantByID(uGroup), nullptr);
    EXPECT_TRUE(t.doc.GetDeleted().empty());

    // Without a document the emptied node stays in its place.
    tcNode* pGroup2 = t.Add(s, t.pGroup);
    t.Example(pGroup2, L"z");
    tPullRug(nullptr, pGroup2);
    // The first five are p, q, x, y and r. The emptied group follows and z stands right behind it.
    EXPECT_EQ(ChildNames(s), L"Example Example Example Example Example ExampleGroup Example");
    EXPECT_EQ(pGroup2->GetNumChildren(), 0u);

    // Null and parentless nodes are left alone.
    tPullRug(&t.doc, nullptr);
    // The root has no parent that could take its children, so it keeps its one child.
    tPullRug(&t.doc, t.pRoot);
    EXPECT_EQ(t.pRoot->GetNumChildren(), 1u);
}

// An entry is refused both when it is named directly and when it is reached by its element type.
// Tree, list of deleted nodes and dirty flag must all be as before.
TEST(TreeScripts, PullRugRefusesEntries)
{
    tcTermbase t;
    tcEntry* e = t.Lemma(L"dog");
    t.Sense(e, L"one");
    t.ClearChangeState();
    const std::wstring sBefore = Dump(t.pSection);
    std::string sOut = CaptureOutput([&] {
        tPullRug(&t.doc, e);
        tPullRugAllOfElementType(&t.doc, t.pRoot, t.pLemma);
    });
    EXPECT_NE(sOut.find("tPullRug: entry"), std::string::npos) << sOut;
    EXPECT_EQ(Dump(t.pSection), sBefore);
    EXPECT_TRUE(t.doc.GetDeleted().empty());
    EXPECT_FALSE(t.doc.IsDirty());
}

TEST(TreeScripts, PullRugAllOfElementTypeUnwrapsEachNodeOfTheType)
{
    tcTermbase t;
    tcEntry* e = t.Lemma(L"dog");
    tcNode* s = t.Sense(e);
    tcNode* g1 = t.Add(s, t.pGroup);
    t.Example(g1, L"a");
    // Nested inside the first group, so unwrapping g1 moves g2 up to the Sense while the work is
    // still going on; g2 has to be unwrapped as well.
    tcNode* g2 = t.Add(g1, t.pGroup);
    t.Example(g2, L"b");
    t.Example(s, L"c");
    // A null start node or a null type makes the call do nothing, which the child names below
    // confirm for both calls at once.
    tPullRugAllOfElementType(&t.doc, nullptr, t.pGroup);
    tPullRugAllOfElementType(&t.doc, s, nullptr);
    EXPECT_EQ(ChildNames(s), L"ExampleGroup Example");
    tPullRugAllOfElementType(&t.doc, s, t.pGroup);
    EXPECT_EQ(Dump(s), L"Sense(Example{Text=a} Example{Text=b} Example{Text=c})");
}
