// The node, element and miscellaneous command interfaces on tiny trees,
// through the real modification gate.
#include "commands/vkNodeCommands.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkNodeXML.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "vkExportFixture.h"
#include "vkRefusingController.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// A data source that holds the document and nothing else, so that the
// modification gate asks the document's check-out controller.
class tcFileIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
};

class tcNodeCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bOldNoUser = tApp()->GetNoUserInteraction();
        tApp()->SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
        // The commands work on the application's current document, so the fixture's document has
        // to be set as such before any call.
        g_App.AppSetDoc(&f.doc);
        m_pEntry = f.AddEntry(f.pSection1, L"zebra");
        // Adding the entry may mark the document, so the mark is cleared and a dirty document
        // later points to the command under test.
        f.doc.ClearDirty();
    }
    void TearDown() override
    {
        // The fixture is a member and outlives this method, so the pointer is cleared while its
        // document still exists.
        g_App.AppSetDoc(nullptr);
        tPromptSetNoUserInteraction(false);
        tApp()->SetNoUserInteraction(m_bOldNoUser);
    }
    bool Call(const char* sMethod, std::vector<std::wstring> asArgs)
    {
        return m_Commands.ICallMethod(sMethod, asArgs);
    }
    // The interface takes its arguments as strings, so a node is passed as its address in decimal
    // digits.
    static std::wstring Ptr(const void* p) { return tPointerToStringDec(p); }
    tcNode* EmptySense(tcNode* pParent)
    {
        // Unlike the fixture's AddSense this gives a sense without a text child, which the merges
        // treat as a case of its own.
        tcNode* p = f.doc.AllocateElementByID(5, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    // Serves as a snapshot: equal strings before and after a command mean that the content below
    // the node is unchanged.
    std::wstring XML(tcNode* p) { return p->GenerateXMLChildren(false, false); }
    // The log lines the calls write.
    template <class F>
    static std::string Logged(F f)
    {
        ::testing::internal::CaptureStdout();
        f();
        // Flushed before the capture ends, or buffered lines would be missing from the result.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    bool m_bOldNoUser = false;
    // The options have to be set before the fixture is built, hence the function called on the
    // spot. With the sample entries turned off, the tests start from the one entry added in SetUp.
    qtest::tcExportFixture f{[] {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = false;
        return o;
    }()};
    tcEntry* m_pEntry = nullptr;
    tcInterfaceNodeCommand m_Commands;
};
}

TEST_F(tcNodeCommandsTest, MergePrevWithoutChildrenChangesNothingButMarksTheEntry)
{
    tcNode* pFirst = f.AddSense(m_pEntry, L"one");
    tcNode* pEmpty = EmptySense(m_pEntry);
    const std::wstring sBefore = XML(m_pEntry);
    // The direction matters: an empty sense told to merge into its previous sibling stays where it
    // is, while an empty next sibling is removed by MergeNext, as the table in the next test
    // shows.
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pEmpty), L"tcNodeActionMergePrev"}));
    EXPECT_EQ(XML(m_pEntry), sBefore);
    EXPECT_EQ(m_pEntry->GetNumChildren(), 2u);
    EXPECT_EQ(m_pEntry->GetChild(0), pFirst);
    EXPECT_TRUE(m_pEntry->HasChanged());
}

TEST_F(tcNodeCommandsTest, MergesMoveChildrenAndRemoveTheEmptiedSibling)
{
    struct
    {
        const wchar_t* sAction;
        bool bSecondEmpty;
        // Texts of the senses' text children afterwards, per remaining sense.
        std::vector<std::wstring> asAfter;
    } kCases[] = {
        {L"tcNodeActionMergePrev", false, {L"onetwo"}},
        {L"tcNodeActionMergeNext", false, {L"onetwo"}},
        // The next sibling without children is removed all the same.
        {L"tcNodeActionMergeNext", true, {L"one"}},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(wxString(k.sAction).utf8_string() + (k.bSecondEmpty ? " empty" : ""));
        // The rows share one entry, so children and both marks are reset each time. The marks are
        // cleared after the deletion, which could set them. AddSense sets neither, as other tests
        // here rely on.
        m_pEntry->DeleteAllChildren();
        m_pEntry->SetChanged(false, false);
        f.doc.ClearDirty();
        tcNode* pFirst = f.AddSense(m_pEntry, L"one");
        tcNode* pSecond = k.bSecondEmpty ? EmptySense(m_pEntry) : f.AddSense(m_pEntry, L"two");
        // MergePrev is called on the second sense and MergeNext on the first. Either way the texts
        // must end in the order "one", "two".
        tcNode* pTarget = std::wstring(k.sAction) == L"tcNodeActionMergePrev" ? pSecond : pFirst;
        EXPECT_TRUE(Call("DoNodeAction", {Ptr(pTarget), k.sAction}));
        ASSERT_EQ(m_pEntry->GetNumChildren(), k.asAfter.size());
        std::wstring sTexts;
        // The merged sense may hold the two texts as separate nodes, so they are joined before
        // comparing. The cast holds because these senses have text children only.
        for (tcNode* pText : m_pEntry->GetChild(0)->GetChildren())
            sTexts += static_cast<tcText*>(pText)->GetTextStr();
        EXPECT_EQ(sTexts, k.asAfter[0]);
        EXPECT_TRUE(m_pEntry->HasChanged());
        EXPECT_TRUE(f.doc.IsDirty());
    }
}

TEST_F(tcNodeCommandsTest, MergesOnAnEntryAreRefusedAndLeaveBothEntriesAlone)
{
    // Both entries get a neighbour and a child, so a merge would have something to move. The
    // refusal then comes from the node being an entry and not from a missing sibling.
    tcEntry* pNext = f.AddEntry(f.pSection1, L"zoo");
    f.AddSense(pNext, L"animals");
    f.AddSense(m_pEntry, L"stripes");
    const std::string sLog = Logged([&] {
        // A refused action still returns true. The refusal can be seen in the log and in the
        // unchanged tree, not in the result.
        EXPECT_TRUE(Call("DoNodeAction", {Ptr(m_pEntry), L"tcNodeActionMergeNext"}));
        EXPECT_TRUE(Call("DoNodeAction", {Ptr(pNext), L"tcNodeActionMergePrev"}));
    });
    EXPECT_EQ(m_pEntry->GetNumChildren(), 1u);
    EXPECT_EQ(pNext->GetNumChildren(), 1u);
    EXPECT_EQ(pNext->GetParent(), f.pSection1);
    EXPECT_FALSE(m_pEntry->HasChanged());
    EXPECT_FALSE(pNext->HasChanged());
    EXPECT_NE(sLog.find("tcNodeActionMergeNext refused: the node is an entry"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("tcNodeActionMergePrev refused: the node is an entry"), std::string::npos) << sLog;
}

TEST_F(tcNodeCommandsTest, InsertParentAndTextCombineMarkTheEntryAndTheDocument)
{
    tcNode* pSense = f.AddSense(m_pEntry, L"ab");
    auto* pFirst = static_cast<tcText*>(pSense->GetChild(0));
    auto* pSecond = static_cast<tcText*>(f.doc.AllocateTextNode());
    pSecond->SetText(L"cd");
    // Building the tree by hand like this marks neither the entry nor the document, which the two
    // checks after the unknown type depend on.
    pSense->AddChildLast(pSecond);

    // A type the DTD does not know: nothing at all.
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pSense), L"InsertParent", L"NoSuchType"}));
    EXPECT_EQ(pSense->GetParent(), m_pEntry);
    EXPECT_FALSE(m_pEntry->HasChanged());
    EXPECT_FALSE(f.doc.IsDirty());

    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pFirst), L"tcNodeActionCombineAdjacentTextNodes"}));
    ASSERT_EQ(pSense->GetNumChildren(), 1u);
    // The first node takes in the second one's text, "ab" and "cd" giving "abcd", and stays in the
    // tree. The second is no longer a child and must not be used from here on.
    EXPECT_EQ(pFirst->GetTextStr(), L"abcd");
    EXPECT_TRUE(m_pEntry->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());

    // Cleared again so that the marks checked at the end come from InsertParent and not from the
    // combining before it.
    m_pEntry->SetChanged(false, false);
    f.doc.ClearDirty();
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pSense), L"InsertParent", L"Sense"}));
    ASSERT_EQ(m_pEntry->GetNumChildren(), 1u);
    tcNode* pWrap = m_pEntry->GetChild(0);
    EXPECT_NE(pWrap, pSense);
    // The new node takes the sense's place, so the entry still has one child and the chain runs
    // from entry to wrapper to sense.
    EXPECT_EQ(pSense->GetParent(), pWrap);
    EXPECT_TRUE(m_pEntry->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());
}

TEST_F(tcNodeCommandsTest, ARefusedGateLeavesTheNodeAsItWas)
{
    qtest::tcRefusingController refusing;
    // The refusal is set on the entry although the commands name a sense or its text node, so the
    // gate has to look up the entry that holds the node.
    refusing.refused.insert(m_pEntry);
    tcFileIO io;
    io.AttachDoc(&f.doc);
    tApp()->AppSetIO(&io);
    // Controllers are looked up by document. This entry and the data source point to locals, so
    // both are taken out again before the test ends.
    g_CheckoutControllers[&f.doc] = &refusing;
    f.AddSense(m_pEntry, L"one");
    tcNode* pSecond = f.AddSense(m_pEntry, L"two");
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pSecond), L"tcNodeActionMergePrev"}));
    // The target is the text node inside the sense. Had the gate let this through, the sense's
    // first child would be the new parent element, which the class type check below would show.
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(pSecond->GetChild(0)), L"InsertParent", L"Sense"}));
    tcInterfaceNodeAction action;
    EXPECT_EQ(action.ICallMethodNew("ReplaceWith", {tcVariant(static_cast<void*>(pSecond)),
                                                    tcVariant(static_cast<void*>(f.pRefsElement))})
                  .GetKind(),
              tcVariant::KIND_EMPTY);
    // The globals are restored before the checks on the tree, so none of them can leave a pointer
    // to a local behind.
    g_CheckoutControllers.erase(&f.doc);
    tApp()->AppSetIO(nullptr);
    io.DetachDoc();
    EXPECT_EQ(m_pEntry->GetNumChildren(), 2u);
    EXPECT_EQ(pSecond->GetChild(0)->GetClassType(), NODE_TEXTNODE);
    EXPECT_FALSE(m_pEntry->HasChanged());
    // There is one question for each of the three commands. Adding the senses asked nothing, and
    // no command asks twice.
    EXPECT_EQ(refusing.nCalls, 3);
}

TEST_F(tcNodeCommandsTest, MissingOrForeignNodesAndUnknownMethods)
{
    // The address of an int stands for a pointer that is no node. It has to be turned down by
    // comparing it with known nodes, since following it would read unrelated memory.
    int nNotANode = 0;
    tcDocument other;
    // Missing arguments, bad pointers and unknown actions all return true, because the method
    // itself exists. An unknown method name alone gives false.
    EXPECT_TRUE(Call("ShowNodeInfo", {}));
    EXPECT_TRUE(Call("ShowNodeInfo", {Ptr(&nNotANode)}));
    EXPECT_TRUE(Call("DoNodeAction", {L"junk", L"tcNodeActionMergePrev"}));
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(m_pEntry)}));
    EXPECT_TRUE(Call("DoNodeAction", {Ptr(m_pEntry), L"NoSuchAction"}));
    EXPECT_FALSE(Call("NoSuchMethod", {Ptr(m_pEntry)}));
    EXPECT_EQ(m_pEntry->GetParent(), f.pSection1);
    EXPECT_FALSE(m_pEntry->HasChanged());
}

TEST_F(tcNodeCommandsTest, NodeInfoListsItsKeysInCodeOrder)
{
    f.AddSense(m_pEntry, L"one");
    const std::wstring sEntry = tNodeInfoText(m_pEntry);
    std::vector<std::wstring> asKeys;
    // Each pass takes one line, from n to the line break at e, and keeps what stands before ": ".
    // A last line without a line break would be skipped, so the text has to end with one.
    for (size_t n = 0, e; (e = sEntry.find(L'\n', n)) != std::wstring::npos; n = e + 1)
        asKeys.push_back(sEntry.substr(n, sEntry.find(L": ", n) - n));
    // The order is by character code, so capitals sort before small letters: "CDATA nodes" comes
    // before "Children" because D precedes h.
    EXPECT_EQ(asKeys, (std::vector<std::wstring>{L"CDATA nodes", L"Children", L"Class", L"Descendants (excl. self)",
                                                 L"Element", L"ID", L"Index (1-based)", L"Name", L"ParentElement",
                                                 L"ParentID", L"ParentNumChildren", L"Text nodes"}));
    EXPECT_NE(sEntry.find(L"Name: zebra\n"), std::wstring::npos);
    EXPECT_NE(sEntry.find(L"Children: 1\n"), std::wstring::npos);
    // The two descendants are the sense and its text node, while the child count above takes in
    // the sense alone.
    EXPECT_NE(sEntry.find(L"Descendants (excl. self): 2\n"), std::wstring::npos);
    EXPECT_NE(sEntry.find(L"Text nodes: 1\n"), std::wstring::npos);

    const std::wstring sRoot = tNodeInfoText(f.pRoot);
    // The root has no parent, so its parent fields hold placeholders and its index is 0, a value
    // that no child has in a count from 1.
    for (const wchar_t* s : {L"ParentElement: nil\n", L"ParentNumChildren: -\n", L"ParentID: -\n",
                             L"Index (1-based): 0\n"})
        EXPECT_NE(sRoot.find(s), std::wstring::npos) << wxString(s);
    EXPECT_EQ(sRoot.find(L"Name:"), std::wstring::npos);

    // Through the interface the text is the message; without a user it is
    // logged.
    const std::string sLog = Logged([&] { EXPECT_TRUE(Call("ShowNodeInfo", {Ptr(f.pRoot)})); });
    EXPECT_NE(sLog.find("MSG:CDATA nodes: 0"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("ParentElement: nil"), std::string::npos) << sLog;
}

TEST_F(tcNodeCommandsTest, CopyCommandsPutTheNodesXMLOnTheClipboard)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tcNode* pSense = f.AddSense(m_pEntry, L"one");
    struct
    {
        const char* sMethod;
        // In the expected calls the second argument asks for the node's children in place of the
        // node itself, and the third for IDs.
        std::wstring sExpected;
    } kCases[] = {
        // The form another program reads whole.
        {"Copy:GenerateXML", tStandaloneEntryXML(pSense, false, false)},
        {"Copy:GenerateXMLWithIDs", tStandaloneEntryXML(pSense, false, true)},
        {"Copy:GenerateXMLChildren", tStandaloneEntryXML(m_pEntry, true, false)},
        {"Copy:GenerateXMLChildrenWithIDs", tStandaloneEntryXML(m_pEntry, true, true)},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(k.sMethod);
        // The node has to match the one in the expected text: the entry for the two methods on
        // children, the sense for the others.
        tcNode* pNode = std::string(k.sMethod).find("Children") != std::string::npos ? m_pEntry : pSense;
        EXPECT_TRUE(Call(k.sMethod, {Ptr(pNode)}));
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->GetData(data);
        // The clipboard is closed before the next round, since the next copy command needs to open
        // it itself.
        wxTheClipboard->Close();
        EXPECT_EQ(data.GetText().ToStdWstring(), k.sExpected);
    }
}

TEST_F(tcNodeCommandsTest, SectionNamesGoToTheClipboardOneALine)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tcInterfaceMiscCommands misc;
    EXPECT_FALSE(misc.ICallMethod("Other", {}));
    EXPECT_TRUE(misc.ICallMethod("CopySectionNames", {}));
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    // Each name is followed by a line break, the last one too, and the names come in the order of
    // the sections.
    EXPECT_EQ(data.GetText().ToStdWstring(), std::wstring(f.pSection1->GetAttributeSByID(1)) + L"\n" +
                                                  f.pSection2->GetAttributeSByID(1) + L"\n");
}

TEST_F(tcNodeCommandsTest, ReplaceWithNeedsALiveNodeAndATypeOfTheDocument)
{
    tcInterfaceNodeAction action;
    tcNode* pSense = f.AddSense(m_pEntry, L"one");
    int nNotAType = 0;
    // ReplaceWith returns a value and so belongs to ICallMethodNew. The older call does not know
    // it and says false.
    EXPECT_FALSE(action.ICallMethod("ReplaceWith", {}));
    EXPECT_EQ(action.ICallMethodNew("ReplaceWith", {}).GetKind(), tcVariant::KIND_EMPTY);
    EXPECT_EQ(action.ICallMethodNew("ReplaceWith", {tcVariant(static_cast<void*>(pSense))}).GetKind(),
              tcVariant::KIND_EMPTY);
    // The node is real here but the second pointer is no element of the document, so both
    // arguments have to be checked before anything is changed.
    EXPECT_EQ(action.ICallMethodNew("ReplaceWith",
                                    {tcVariant(static_cast<void*>(pSense)), tcVariant(static_cast<void*>(&nNotAType))})
                  .GetKind(),
              tcVariant::KIND_EMPTY);
    EXPECT_EQ(m_pEntry->GetChild(0), pSense);
    // This covers all the failed calls above: an empty result goes with an untouched entry.
    EXPECT_FALSE(m_pEntry->HasChanged());

    // A node no section window shows is replaced without any tree view.
    tcElement* pRefs = f.pRefsElement;
    const tcVariant r =
        action.ICallMethodNew("ReplaceWith", {tcVariant(static_cast<void*>(pSense)), tcVariant(static_cast<void*>(pRefs))});
    ASSERT_EQ(r.GetKind(), tcVariant::KIND_POINTER);
    // The result is the replacement node and not the one passed in. The old sense has left the
    // tree, so callers must go on with this pointer.
    auto* pNew = static_cast<tcNode*>(r.GetPointer());
    EXPECT_EQ(m_pEntry->GetChild(0), pNew);
    EXPECT_EQ(pNew->GetElement(), pRefs);
    EXPECT_TRUE(m_pEntry->HasChanged());
}
