// A document built, saved, loaded, edited (nodes deleted alone, nodes and
// entries moved into another document whose original is then closed), saved
// again and compared: byte for byte with a re-save of what was read back,
// and node for node with the document in memory. The node storage is shared
// by a document's nodes, so this is where a node that outlives its document's
// storage, or one freed twice, would show (the suite also runs under the
// address sanitizer).
#include "io/vkKelvoniFile.h"

#include "foundation/vkPaths.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeStore.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include "../../support/IOTestSupport.h"
#include "vkFileSizeLimit.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using qio::AddText;
using qio::SaveDoc;
using qio::W;

namespace
{
using qtest::AddAttr;
using qtest::AddType;

using tcDataPath = qdoc::tcDataPathScope;

std::string RoundTripFile(const std::string& sName)
{
    static std::string sDir = qtest::MakeTempDir("nativeroundtrip");
    return sDir + "/" + sName;
}

// Root 1, section 2, entry 4 (text, number and item-list values), sense 5
// with text content and a label, references 6, note 9 with text content.
void BuildRoundTripSchema(tcDocument& doc)
{
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    AddAttr(pRoot, 1, ATTR_CDATA, L"R1");
    tcElement* pSection = AddType(dtd, L"Language", 2, NODE_SECTION);
    AddAttr(pSection, 1, ATTR_CDATA, L"Name");
    AddAttr(pSection, 2, ATTR_NDATA, L"Options");
    AddAttr(pSection, 4, ATTR_CDATA, L"AlphabetQuicklinks");
    tcElement* pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
    AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
    AddAttr(pEntry, 6, ATTR_NDATA, L"HomonymNumber");
    AddAttr(pEntry, 8, ATTR_NDATA, L"Incomplete");
    AddAttr(pEntry, 10001, ATTR_LISTN, L"Tags");
    tcElement* pSense = AddType(dtd, L"Sense", 5, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, 10000, ATTR_CDATA, L"Label");
    tcElement* pRefs = AddType(dtd, L"References", 6, NODE_REFERENCES);
    tcElement* pNote = AddType(dtd, L"Note", 9, NODE_NODE, ELEMENTFLAG_PCDATA);
    dtd.SetNextTypeID(10010);
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
    pSense->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
}

// The note's status attribute that BuildDocument adds on request: a text,
// "new" by default.
const unsigned nNoteStatus = 10002;

// Two sections of entries with senses, notes, texts outside the basic plane
// and references from the later entries to the first ones. With bNoteStatus
// the notes have a status: "seen" on each sense's first note, the default
// on the second, stored empty on the third.
void BuildDocument(tcDocument& doc, int nEntries, bool bNoteStatus = false)
{
    doc.CreateDoc(L"Round trip");
    BuildRoundTripSchema(doc);
    if (bNoteStatus)
        AddAttr(doc.GetDTD()->GetElementByID(9), nNoteStatus, ATTR_CDATA, L"Status", ATTRDEF_VALUE, L"new");
    tcStyles* pStyles = new tcStyles(L"Default styles");
    doc.AddStyleSet(pStyles);
    tCreateDefaultStyles(&doc, pStyles);
    doc.SetupDefaultSorting();
    tcDictionary* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
    doc.SetDictionary(pRoot);
    std::vector<tcEntry*> apEntries;
    for (int s = 0; s < 2; ++s)
    {
        tcLanguage* pSection = pRoot->AddLanguage(s ? L"Second" : L"First", 0);
        for (int i = 0; i < nEntries; ++i)
        {
            tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
            const std::wstring sLemma = L"w" + std::to_wstring(s) + L"_" + std::to_wstring(1000 + i);
            e->SetLemmaSign(sLemma.c_str());
            e->SetFrequency(i * 7 + 1);
            if (i % 3 == 0)
                e->AddAttributeListID(e->GetElement()->FindAttributeByID(10001), static_cast<unsigned>(i + 1));
            for (int k = 0; k < 3; ++k)
            {
                tcNode* pSense = doc.AllocateElementByID(5, true, false);
                pSense->SetAttributeSByID(10000, (L"label " + std::to_wstring(k)).c_str());
                AddText(doc, pSense, L"sense \U0001D11E " + std::to_wstring(i) + L"." + std::to_wstring(k));
                tcNode* pNote = doc.AllocateElementByID(9, true, false);
                AddText(doc, pNote, L"note \u00E9 " + std::to_wstring(k));
                if (bNoteStatus && k != 1)
                    pNote->SetAttributeSByID(nNoteStatus, k == 0 ? L"seen" : L"");
                pSense->AddChildLast(pNote);
                e->AddChildLast(pSense);
            }
            pSection->AddChildLast(e);
            apEntries.push_back(e);
        }
    }
    // References point only into the first five entries, which no edit
    // below removes.
    for (size_t i = 5; i < apEntries.size(); i += 4)
    {
        tcReferences* pRefs = static_cast<tcReferences*>(doc.AllocateElementByID(6, true, false));
        pRefs->AddRefEntry(apEntries[i % 5]->GetID(), 1);
        apEntries[i]->AddChildLast(pRefs);
    }
}

// A document loaded from a file.
struct tcReloaded
{
    tcDataPath path;
    tcDocument doc;
    int nResult = -1;
    std::vector<std::wstring> aErrors;

    explicit tcReloaded(const std::string& sPath)
    {
        doc.CreateDoc(L"");
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(W(sPath).c_str());
        int nPercent = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        aErrors = file.GetLoadErrors();
        file.DetachDoc();
    }
    ~tcReloaded()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcNode* Section(int n) { return doc.GetDictionary()->GetChild(n); }
    tcEntry* Entry(int nSection, int n) { return static_cast<tcEntry*>(Section(nSection)->GetChild(n)); }
};

// The whole tree as entry XML with IDs, section by section.
std::wstring TreeXML(tcDocument& doc)
{
    std::wstring s;
    for (tcNode* pSection : doc.GetDictionary()->GetChildren())
        s += pSection->GenerateXMLChildren(true, true) + L"\n--\n";
    return s;
}

std::wstring NodeText(tcNode* p) { return static_cast<tcText*>(p)->GetTextStr(); }
}

TEST(NativeFileRoundTrip, EditedDocumentSavesAndLoadsBackTheSame)
{
    tcDataPath path;
    const std::string sFirst = RoundTripFile("first.wqdict");
    {
        tcDocument built;
        BuildDocument(built, 40);
        ASSERT_EQ(0, SaveDoc(built, sFirst));
        built.DeleteDoc();
        built.ClearDeleted();
    }

    // Read back and saved, then read and saved once more unchanged: the
    // same bytes. (The first save of a built document may differ: loading
    // completes the style sets' output orders.)
    const std::string sSecond = RoundTripFile("second.wqdict");
    const std::string sThird = RoundTripFile("third.wqdict");
    auto pB = std::make_unique<tcReloaded>(sFirst);
    ASSERT_EQ(0, pB->nResult);
    EXPECT_TRUE(pB->aErrors.empty());
    ASSERT_EQ(0, SaveDoc(pB->doc, sSecond));
    {
        tcReloaded again(sSecond);
        ASSERT_EQ(0, again.nResult);
        EXPECT_TRUE(TreeXML(pB->doc) == TreeXML(again.doc));
        ASSERT_EQ(0, SaveDoc(again.doc, sThird));
    }
    EXPECT_TRUE(qtest::ReadFile(sSecond) == qtest::ReadFile(sThird));

    tcReloaded c(sFirst);
    ASSERT_EQ(0, c.nResult);

    // Deleted alone: a sense, a note inside another sense, a whole entry.
    delete pB->Entry(0, 10)->GetChild(1);
    delete pB->Entry(0, 11)->GetChild(0)->GetChild(1);
    tcNode* pGone = pB->Entry(1, 20);
    pGone->RemoveNode();
    delete pGone;

    // Moved into the other document: a text node, and a note (with its text)
    // re-typed to that document's schema.
    tcNode* pMovedText = pB->Entry(0, 12)->GetChild(0)->GetChild(0);
    pMovedText->RemoveNode();
    tcNode* pTargetSense = c.Entry(0, 30)->GetChild(2);
    pTargetSense->AddChildLast(pMovedText);
    tcNode* pMovedNote = pB->Entry(1, 12)->GetChild(2)->GetChild(1);
    pMovedNote->RemoveNode();
    pMovedNote->SetElement(c.doc.GetDTD()->GetElementByID(9), true);
    c.Entry(1, 31)->GetChild(0)->AddChildLast(pMovedNote);

    // The edited document saves, loads back equal and saves to the same bytes.
    const std::string sEdited = RoundTripFile("edited.wqdict");
    const std::string sEditedAgain = RoundTripFile("edited-again.wqdict");
    ASSERT_EQ(0, SaveDoc(pB->doc, sEdited));
    {
        tcReloaded d(sEdited);
        ASSERT_EQ(0, d.nResult);
        EXPECT_TRUE(d.aErrors.empty());
        EXPECT_TRUE(TreeXML(pB->doc) == TreeXML(d.doc));
        EXPECT_EQ(39u, d.Section(1)->GetNumChildren());
        EXPECT_EQ(2u, d.Entry(0, 10)->GetNumChildren());
        ASSERT_EQ(0, SaveDoc(d.doc, sEditedAgain));
    }
    EXPECT_TRUE(qtest::ReadFile(sEdited) == qtest::ReadFile(sEditedAgain));

    // The moved nodes outlive the document (and the storage) they came from.
    const std::wstring sBefore = TreeXML(c.doc);
    pB.reset();
    EXPECT_TRUE(sBefore == TreeXML(c.doc));
    EXPECT_NE(std::wstring::npos, NodeText(pMovedText).find(L"sense \U0001D11E 12.0"));
    static_cast<tcText*>(pMovedText)->SetText(L"replaced \U0001F600");
    pMovedNote->GetChild(0)->RemoveNode();
    AddText(c.doc, pMovedNote, L"a new note");

    const std::string sOther = RoundTripFile("other.wqdict");
    const std::string sOtherAgain = RoundTripFile("other-again.wqdict");
    ASSERT_EQ(0, SaveDoc(c.doc, sOther));
    {
        tcReloaded e(sOther);
        ASSERT_EQ(0, e.nResult);
        EXPECT_TRUE(TreeXML(c.doc) == TreeXML(e.doc));
        tcNode* pSense = e.Entry(0, 30)->GetChild(2);
        ASSERT_EQ(3u, pSense->GetNumChildren());
        EXPECT_EQ(L"replaced \U0001F600", NodeText(pSense->GetChild(2)));
        tcNode* pNote = e.Entry(1, 31)->GetChild(0)->GetChild(2);
        EXPECT_EQ(9u, pNote->GetElementTypeID());
        ASSERT_EQ(1u, pNote->GetNumChildren());
        EXPECT_EQ(L"a new note", NodeText(pNote->GetChild(0)));
        ASSERT_EQ(0, SaveDoc(e.doc, sOtherAgain));
    }
    EXPECT_TRUE(qtest::ReadFile(sOther) == qtest::ReadFile(sOtherAgain));
}

// The reader makes the nodes of a type whose defaults hold no memory (the
// senses) as copies of one model, and the others (the notes, with their
// default text) one by one: either way every node read back holds values of
// its own, a change of one leaves the others as they were, and each node
// frees only its own (the suite also runs under the address sanitizer).
TEST(NativeFileRoundTrip, NodesOfOneTypeReadBackWithValuesOfTheirOwn)
{
    tcDataPath path;
    const std::string sFile = RoundTripFile("ownvalues.wqdict");
    {
        tcDocument built;
        BuildDocument(built, 6, true);
        ASSERT_EQ(0, SaveDoc(built, sFile));
        built.DeleteDoc();
        built.ClearDeleted();
    }
    tcReloaded back(sFile);
    ASSERT_EQ(0, back.nResult);
    auto Sense = [&](int nEntry, int k) { return back.Entry(0, nEntry)->GetChild(k); };
    auto Note = [&](int nEntry, int k) { return Sense(nEntry, k)->GetChild(1); };
    auto S = [](const wchar_t* s) { return std::wstring(s ? s : L"(null)"); };
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(testing::Message() << "entry " << i << " sense " << k);
            EXPECT_EQ(L"label " + std::to_wstring(k), S(Sense(i, k)->GetAttributeSByID(10000)));
            // A text stored empty leaves the default in place.
            EXPECT_EQ(k == 0 ? L"seen" : L"new", S(Note(i, k)->GetAttributeSByID(nNoteStatus)));
            EXPECT_EQ(i * 7 + 1, back.Entry(0, i)->GetAttributeIByID(3));
        }
    ASSERT_TRUE(Sense(0, 0)->SetAttributeSByID(10000, L"changed"));
    ASSERT_TRUE(Note(0, 1)->SetAttributeSByID(nNoteStatus, L"done"));
    ASSERT_TRUE(Note(0, 2)->SetAttributeSByID(nNoteStatus, L"kept"));
    back.Entry(0, 0)->SetFrequency(999);
    EXPECT_EQ(L"changed", S(Sense(0, 0)->GetAttributeSByID(10000)));
    EXPECT_EQ(L"done", S(Note(0, 1)->GetAttributeSByID(nNoteStatus)));
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k)
        {
            if (i == 0 && k != 0)
                continue;
            SCOPED_TRACE(testing::Message() << "entry " << i << " sense " << k);
            if (i > 0)
            {
                EXPECT_EQ(L"label " + std::to_wstring(k), S(Sense(i, k)->GetAttributeSByID(10000)));
                EXPECT_EQ(k == 0 ? L"seen" : L"new", S(Note(i, k)->GetAttributeSByID(nNoteStatus)));
                EXPECT_EQ(i * 7 + 1, back.Entry(0, i)->GetAttributeIByID(3));
            }
        }
    EXPECT_EQ(L"kept", S(Note(0, 2)->GetAttributeSByID(nNoteStatus)));
}

TEST(NativeFileRoundTrip, NodesMadeOnOtherThreadsAndFreedAnywhereStayIntact)
{
    // Nodes from the shared storage (no document) and from a document's,
    // made and freed on different threads, with their values and texts.
    tcDataPath path;
    tcDocument doc;
    BuildDocument(doc, 2);
    std::vector<tcNode*> apMade(4, nullptr);
    std::vector<std::thread> aThreads;
    for (size_t t = 0; t < apMade.size(); ++t)
        aThreads.emplace_back([&, t] {
            tcNode* pSense = t % 2 ? doc.AllocateElementByID(5, false, false) : new tcElementNode;
            // Placed without events: only the storage is under test here.
            for (int i = 0; i < 200; ++i)
                pSense->SetChildAt(i, new tcText(L"text", 4));
            apMade[t] = pSense;
        });
    for (std::thread& th : aThreads)
        th.join();
    aThreads.clear();
    for (size_t t = 0; t < apMade.size(); ++t)
    {
        ASSERT_EQ(200u, apMade[t]->GetNumChildren());
        EXPECT_EQ(L"text", NodeText(apMade[t]->GetChild(199)));
        aThreads.emplace_back([p = apMade[t]] { delete p; });
    }
    for (std::thread& th : aThreads)
        th.join();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Large enough for the save to pass many buffers to its writing thread: the
// pieces arrive in order, the file reads back whole, and the re-save is the
// same bytes.
TEST(NativeFileRoundTrip, DocumentOfManyWriteBuffersReadsBackAndResavesExactly)
{
    tcDataPath path;
    const std::string sFirst = RoundTripFile("many-first.wqdict");
    const std::string sSecond = RoundTripFile("many-second.wqdict");
    std::wstring sBuilt;
    {
        tcDocument built;
        BuildDocument(built, 6000);
        sBuilt = TreeXML(built);
        ASSERT_EQ(0, SaveDoc(built, sFirst));
        built.DeleteDoc();
        built.ClearDeleted();
    }
    const std::string sBytes = qtest::ReadFile(sFirst);
    // More bytes than all the buffers that take turns hold at once.
    ASSERT_GT(sBytes.size(), size_t(4) << 20);
    tcReloaded loaded(sFirst);
    ASSERT_EQ(0, loaded.nResult);
    EXPECT_TRUE(loaded.aErrors.empty());
    EXPECT_TRUE(TreeXML(loaded.doc) == sBuilt);
    ASSERT_EQ(0, SaveDoc(loaded.doc, sSecond));
    const std::string sSecondBytes = qtest::ReadFile(sSecond);
    // A re-save of what was read back is the same bytes.
    const std::string sThird = RoundTripFile("many-third.wqdict");
    tcReloaded again(sSecond);
    ASSERT_EQ(0, again.nResult);
    ASSERT_EQ(0, SaveDoc(again.doc, sThird));
    EXPECT_TRUE(qtest::ReadFile(sThird) == sSecondBytes);
}

// A write that fails while the walk is still filling later buffers: the
// save fails with one message, and the file it was to replace stays.
TEST(NativeFileRoundTrip, WriteFailingInTheMiddleOfALargeSaveKeepsThePreviousFile)
{
    tcDataPath path;
    tcDocument doc;
    BuildDocument(doc, 6000);
    const std::string sPath = RoundTripFile("failing.wqdict");
    qtest::WriteFile(sPath, "previous contents");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    int nResult = 0;
    {
        // Writes fail as on a full disk.
        qtest::tcFileSizeLimit limit(1500000);
        nResult = file.SaveAs(W(sPath).c_str(), nullptr);
    }
    EXPECT_EQ(-1, nResult);
    ASSERT_EQ(1u, file.GetSaveErrors().size());
    EXPECT_EQ(L"Error saving data. Please check that the disk is not full.", file.GetSaveErrors()[0]);
    EXPECT_EQ("previous contents", qtest::ReadFile(sPath));
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// Text and CDATA nodes keep their text where element nodes keep their value
// slots: giving one an element type is refused and leaves the text intact,
// and freeing it frees the text once (the sanitizer run would show more).
TEST(NativeFileRoundTrip, TextNodesRefuseAnElementTypeAndKeepTheirText)
{
    tcDataPath path;
    tcDocument doc;
    BuildDocument(doc, 2);
    tcElement* pSense = doc.GetDTD()->GetElementByID(5);
    tcText* pText = static_cast<tcText*>(doc.AllocateTextNode());
    pText->SetText(L"kept \U0001D11E");
    tcCDATA* pCDATA = static_cast<tcCDATA*>(doc.AllocateCDataNode());
    pCDATA->SetText(L"<raw>");
    tcText* pEmpty = static_cast<tcText*>(doc.AllocateTextNode());
    for (tcNode* p : std::vector<tcNode*>{pText, pCDATA, pEmpty})
    {
        p->SetElement(pSense, false);
        EXPECT_EQ(nullptr, p->GetElement());
        EXPECT_EQ(0u, p->GetNumAttributes());
        EXPECT_STREQ(L"", p->GetAttributeSByIndex(0));
    }
    EXPECT_EQ(L"kept \U0001D11E", pText->GetTextStr());
    EXPECT_EQ(L"<raw>", pCDATA->GetTextStr());
    EXPECT_EQ(L"", pEmpty->GetTextStr());
    pEmpty->SetText(L"later");
    EXPECT_EQ(L"later", pEmpty->GetTextStr());
    delete pText;
    delete pCDATA;
    delete pEmpty;
    doc.DeleteDoc();
    doc.ClearDeleted();
}
