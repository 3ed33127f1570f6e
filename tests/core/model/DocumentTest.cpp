#include "foundation/vkPaths.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkXML.h"
#include "io/vkCheckout.h"
#include "model/vkIDAssigner.h"
#include "model/vkSortMethod.h"
#include "model/vkBlock.h"
#include "model/vkHandleMap.h"
#include "model/vkParseContext.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
using qdoc::tcEventRecorder;
using qdoc::BlockGuid;
using qdoc::tcTestDoc;

TEST(DocumentTest, HandlesAscendAndAreNeverReused)
{
    unsigned long long nFirst;
    {
        tcDocument a;
        nFirst = a.GetHandle();
        EXPECT_GE(nFirst, 1u);
        EXPECT_EQ(&a, tcDocumentManager::DocumentTracker.FindByHandle(nFirst));
    }
    EXPECT_EQ(nullptr, tcDocumentManager::DocumentTracker.FindByHandle(nFirst));
    tcDocument b;
    EXPECT_EQ(nFirst + 1, b.GetHandle());
}

// The life of a document as the program drives it.
TEST(DocumentTest, CreatedFilledInTwoSectionsDirtiedAndCleanedWithEvents)
{
    tcTestDoc t;
    tcEventRecorder rec({&Evt_DirtyStateChanged, &Evt_FilterChanged});
    t.pRoot->Create(L"Test", L"English", 0, L"German", LANG_RTL, L"A test", L"me");
    ASSERT_EQ(2, t.doc.GetNumSections());
    tcLanguage* pEn = t.pRoot->GetLanguage(0);
    tcLanguage* pDe = t.pRoot->GetLanguage(1);
    EXPECT_EQ(pEn, t.doc.GetSection(0));
    EXPECT_EQ(L"German", pDe->GetName());
    EXPECT_EQ(LANG_RTL, pDe->GetOptions());
    EXPECT_EQ(t.doc.GetSortMethod(0), pEn->GetSectionSortMethod());
    EXPECT_NE(0u, pEn->GetID());

    for (const wchar_t* s : {L"pear", L"apple", L"fig"})
        pEn->InsertEntry(t.Entry(s));
    pDe->InsertEntry(t.Entry(L"Birne"));
    EXPECT_EQ((std::vector<std::wstring>{L"apple/0", L"fig/0", L"pear/0"}), qdoc::Listing(pEn));
    EXPECT_EQ(1u, pDe->FindEntries(L"Birne").size());

    EXPECT_FALSE(t.doc.IsDirty());
    EXPECT_FALSE(t.doc.GetTimestamp().IsValid());
    t.doc.SetDirty();
    const wxDateTime first = t.doc.GetTimestamp();
    EXPECT_TRUE(first.IsValid());
    EXPECT_EQ(0, first.GetMillisecond());
    t.doc.SetDirty();
    EXPECT_EQ(first, t.doc.GetTimestamp());
    t.doc.ClearDirty();
    t.doc.ClearDirty();
    ASSERT_EQ(2, rec.Count(L"Evt_DirtyStateChanged"));
    for (const auto& c : rec.aCalls)
    {
        EXPECT_EQ(&t.doc, std::get<1>(c));
        EXPECT_EQ(nullptr, std::get<2>(c));
    }
    EXPECT_FALSE(t.doc.IsDirty());

    t.doc.OnLoaded();
    EXPECT_EQ(2u, t.doc.GetNumFilters());
    EXPECT_EQ(0, rec.Count(L"Evt_FilterChanged"));
}

TEST(DocumentTest, FilterListGrowsWithNullsAndAnnouncesTheSection)
{
    tcDocument doc;
    tcEventRecorder rec({&Evt_FilterChanged});
    tcFilter* pFilter = reinterpret_cast<tcFilter*>(uintptr_t(0x1000));
    doc.SetFilter(3, pFilter);
    ASSERT_EQ(4u, doc.GetNumFilters());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nullptr, doc.GetCurrentFilter(i));
    EXPECT_EQ(pFilter, doc.GetCurrentFilter(3));
    EXPECT_EQ(nullptr, doc.GetCurrentFilter(7));
    EXPECT_EQ(nullptr, doc.GetCurrentFilter(-1));
    ASSERT_EQ(1u, rec.aCalls.size());
    EXPECT_EQ(&doc, std::get<1>(rec.aCalls[0]));
    EXPECT_EQ(3, static_cast<int>(reinterpret_cast<intptr_t>(std::get<2>(rec.aCalls[0]))));
    doc.SetFilter(-2, pFilter);
    EXPECT_EQ(1u, rec.aCalls.size());
}

TEST(DocumentTest, AllocationFollowsTheNodeClassOfTheElementType)
{
    tcTestDoc t;
    struct
    {
        unsigned nElement;
        int nClass;
    } cases[] = {{1, NODE_DICTIONARY}, {2, NODE_SECTION}, {4, NODE_ENTRY}, {5, NODE_NODE}, {8, NODE_NODE}};
    for (const auto& c : cases)
    {
        tcNode* p = t.doc.AllocateElementByID(c.nElement, false, false);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.nClass, p->GetClassType()) << c.nElement;
        EXPECT_EQ(t.doc.GetDTD()->GetElementByID(c.nElement), p->GetElement());
        t.doc.DeleteTreeFromMem(p);
    }
    tcElement* pSub = qnode::AddType(*t.doc.GetDTD(), L"Sub", 30, NODE_SUBENTRY);
    tcNode* p = t.doc.AllocateElement(pSub, false, false);
    EXPECT_EQ(NODE_SUBENTRY, p->GetClassType());
    delete p;

    EXPECT_EQ(nullptr, t.doc.AllocateElementByID(999, true, false));
    EXPECT_EQ(nullptr, t.doc.AllocateElementByName(L"Nope", true, false));
    EXPECT_EQ(nullptr, t.doc.AllocateElementByName(nullptr, true, false));
    p = t.doc.AllocateElementByName(L"Entry", false, false);
    EXPECT_EQ(NODE_ENTRY, p->GetClassType());
    delete p;

    tcNode* apPlain[] = {t.doc.AllocateTextNode(), t.doc.AllocateCDataNode(), t.doc.AllocateErrorNode()};
    EXPECT_EQ(NODE_TEXTNODE, apPlain[0]->GetClassType());
    EXPECT_EQ(NODE_CDATA, apPlain[1]->GetClassType());
    EXPECT_EQ(NODE_ERROR, apPlain[2]->GetClassType());
    for (tcNode* q : apPlain)
    {
        EXPECT_EQ(0u, q->GetID());
        delete q;
    }
}

TEST(DocumentTest, AssignedNodesGetTheNextIDAndTheirDefaults)
{
    tcTestDoc t;
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttrList* pList = new tcAttrList(L"POS");
    dtd.AddAttrListLoad(pList);
    pList->AddListItem(11, L"noun", true);
    pList->AddListItem(12, L"verb", true);
    tcElement* e = qnode::AddType(dtd, L"Thing", 40);
    tcAttribute* pOne = qnode::AddAttr(e, 1, ATTR_LIST, ATTRDEF_VALUE, L"verb", pList);
    tcAttribute* pMany = qnode::AddAttr(e, 2, ATTR_LISTN, ATTRDEF_VALUE, L"noun", pList);
    tcAttribute* pNum = qnode::AddAttr(e, 3, ATTR_NDATA, ATTRDEF_VALUE, L"42");
    tcAttribute* pUser = qnode::AddAttr(e, 4, ATTR_NDATA, ATTRDEF_USERCREATED);
    tcAttribute* pDate = qnode::AddAttr(e, 5, ATTR_CDATA, ATTRDEF_DATECREATED);

    tcUser* pMe = t.doc.GetUserManager()->AddUserLoad(7, L"me", L"", nullptr, nullptr);
    t.doc.SetActingUser(pMe);

    tcNode* pBare = t.doc.AllocateElement(e, false, false);
    EXPECT_EQ(0u, pBare->GetID());
    EXPECT_EQ(0u, pBare->GetAttributeListID(pOne));
    EXPECT_STREQ(L"", pBare->GetAttributeS(pDate));
    delete pBare;

    const unsigned nNext = t.doc.GetIDAssigner()->GetNextID();
    tcNode* p = t.doc.AllocateElement(e, true, false);
    EXPECT_EQ(nNext, p->GetID());
    EXPECT_EQ(12u, p->GetAttributeListID(pOne));
    ASSERT_NE(nullptr, p->GetAttributeListN(pMany));
    EXPECT_EQ((std::vector<unsigned>{11}), *p->GetAttributeListN(pMany));
    EXPECT_EQ(42, p->GetAttributeI(pNum));
    EXPECT_EQ(7, p->GetAttributeI(pUser));
    EXPECT_EQ(19u, std::wstring(p->GetAttributeS(pDate)).size()); // "%Y-%m-%d %H:%M:%S"
    delete p;

    g_bAdminNoUpdateTimestamps = true;
    p = t.doc.AllocateElement(e, true, false);
    g_bAdminNoUpdateTimestamps = false;
    EXPECT_EQ(0, p->GetAttributeI(pUser));
    EXPECT_STREQ(L"", p->GetAttributeS(pDate));
    EXPECT_EQ(12u, p->GetAttributeListID(pOne));
    delete p;
    t.doc.SetActingUser(nullptr);
}

// Records what the document gives back.
struct tcRecordingAssigner : tcIDAssigner
{
    std::vector<unsigned> aBack;
    void UnassignID(unsigned n) override { aBack.push_back(n); }
};

TEST(DocumentTest, DeletedEntryWaitsOnTheListAndOtherTreesAreOnlyUnlinked)
{
    tcTestDoc t;
    tcRecordingAssigner* pIDs = new tcRecordingAssigner;
    t.doc.ReassignIDAssigner(pIDs);
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    tcEntry* e = t.Entry(L"word");
    s->InsertEntry(e);
    tcNode* pSense = t.doc.AllocateElementByID(5, true, false);
    e->AddChildLast(pSense);
    t.doc.CopyNode(pSense);
    EXPECT_EQ(unsigned(CLIP_COPY), t.doc.GetClipType());

    t.doc.DeleteTreeFromDoc(e);
    EXPECT_EQ(0, s->GetNumEntries());
    EXPECT_EQ(nullptr, e->GetParent());
    ASSERT_EQ(1u, t.doc.GetDeleted().size());
    EXPECT_EQ(e, t.doc.GetDeleted()[0]);
    EXPECT_EQ(nullptr, t.doc.GetClipboard());
    EXPECT_EQ((std::vector<unsigned>{e->GetID(), pSense->GetID()}), pIDs->aBack);
    t.doc.ClearDeleted();
    EXPECT_TRUE(t.doc.GetDeleted().empty());

    tcEntry* f = t.Entry(L"other");
    s->InsertEntry(f);
    tcNode* pSense2 = t.doc.AllocateElementByID(5, true, false);
    f->AddChildLast(pSense2);
    t.doc.Cut(f);
    t.doc.DeleteTreeFromDoc(pSense2);
    EXPECT_EQ(nullptr, pSense2->GetParent());
    EXPECT_TRUE(t.doc.GetDeleted().empty());
    EXPECT_EQ(f, t.doc.GetClipboard());
    delete pSense2;

    t.doc.DeleteTreeFromDoc(nullptr);
    t.doc.DeleteTreeFromMem(nullptr);
}

TEST(DocumentTest, DeleteDocFreesDeletedTreesWhileTheirSchemaStillExists)
{
    qdoc::tcTestDoc t;
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcEntry* e = t.Entry(L"word");
    t.pRoot->GetLanguage(0)->InsertEntry(e);
    t.doc.DeleteTreeFromDoc(e);
    ASSERT_EQ(1u, t.doc.GetDeleted().size());
    t.doc.DeleteDoc();
    EXPECT_TRUE(t.doc.GetDeleted().empty());
    // Clearing again after the schema is gone finds nothing to read.
    t.doc.ClearDeleted();
}

TEST(DocumentTest, DeletingStyleSetsMovesTheCurrentIndex)
{
    static std::vector<tcStyles*> s_aDeleted;
    static int s_nAnnounced = 0;
    tsDocumentStyleHooks old = tGetDocumentStyleHooks();
    tsDocumentStyleHooks hooks;
    hooks.pfnDeleteStyleSet = [](tcStyles* p) { s_aDeleted.push_back(p); };
    hooks.pfnStyleSetDeleted = [](tcDocument*) { ++s_nAnnounced; };
    tSetDocumentStyleHooks(hooks);

    tcStyles* A = reinterpret_cast<tcStyles*>(uintptr_t(0xA0));
    tcStyles* B = reinterpret_cast<tcStyles*>(uintptr_t(0xB0));
    tcStyles* C = reinterpret_cast<tcStyles*>(uintptr_t(0xC0));
    struct
    {
        int nDelete;
        tcStyles* pCurrentAfter;
        int nIndexAfter;
    } cases[] = {{0, C, 1}, {2, B, 1}};
    for (const auto& c : cases)
    {
        tcDocument doc;
        EXPECT_EQ(-1, doc.GetCurrentStyleSet());
        doc.AddStyleSet(A);
        EXPECT_EQ(0, doc.GetCurrentStyleSet());
        doc.AddStyleSet(B);
        doc.AddStyleSet(C);
        doc.SetCurrentStyleSet(2);
        s_aDeleted.clear();
        s_nAnnounced = 0;
        doc.DeleteStyleSet(c.nDelete);
        EXPECT_EQ(c.nIndexAfter, doc.GetCurrentStyleSet());
        EXPECT_EQ(c.pCurrentAfter, doc.GetCurrentStyles());
        EXPECT_EQ(1u, s_aDeleted.size());
        EXPECT_EQ(1, s_nAnnounced);
        EXPECT_EQ(2, doc.GetNumOrders());
        EXPECT_EQ(nullptr, doc.GetCurrentOrder());
    }
    {
        // Its own scope: the fake style sets must go before the real hooks
        // come back.
        tcDocument doc;
        doc.AddStyleSet(A);
        doc.DeleteStyleSet(0);
        EXPECT_EQ(-1, doc.GetCurrentStyleSet());
        EXPECT_EQ(nullptr, doc.GetCurrentStyles());

        doc.AddStyleSet(A);
        doc.AddStyleSet(B);
        doc.SwopStyleSets(0, 1);
        EXPECT_EQ(1, doc.GetStyleSetIndex(A));
        EXPECT_EQ(0, doc.GetCurrentStyleSet());
    }
    tSetDocumentStyleHooks(old);
}

// Answers as told and records the question.
struct tcScriptedController : tcCheckoutController
{
    bool bAnswer = true;
    int nAsked = 0;
    bool bQuiet = false;
    void* pContext = nullptr;
    bool RequestModify(tcNode*, bool bQuietArg, wxWindow* pParent, void* pContextArg) override
    {
        ++nAsked;
        bQuiet = bQuietArg;
        pContext = pContextArg;
        EXPECT_EQ(nullptr, pParent);
        return bAnswer;
    }
};

TEST(DocumentTest, RequestModifyAsksPrivilegesThenTheCheckoutController)
{
    tcTestDoc t;
    tcNode* pNode = t.doc.AllocateElementByID(4, true, false);
    int nCtx = 0;

    EXPECT_FALSE(t.doc.RequestModify3(nullptr, false, nullptr));
    EXPECT_TRUE(t.doc.RequestModify3(pNode, false, nullptr));

    tcScriptedController ctl;
    t.doc.SetCheckoutController(&ctl);
    ctl.bAnswer = false;
    EXPECT_FALSE(t.doc.RequestModify3(pNode, true, &nCtx));
    EXPECT_EQ(1, ctl.nAsked);
    EXPECT_TRUE(ctl.bQuiet);
    EXPECT_EQ(&nCtx, ctl.pContext);
    ctl.bAnswer = true;

    tcUserManager* um = t.doc.GetUserManager();
    tcUser* pUser = um->AddUserLoad(3, L"editor", L"", nullptr, nullptr);
    um->SetEnabled(true);
    EXPECT_FALSE(t.doc.RequestModify3(pNode, false, nullptr)); // nobody logged on
    EXPECT_EQ(1, ctl.nAsked);
    t.doc.SetActingUser(pUser);
    EXPECT_TRUE(t.doc.RequestModify3(pNode, false, nullptr));
    EXPECT_EQ(2, ctl.nAsked);
    pUser->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    EXPECT_FALSE(t.doc.RequestModify3(pNode, false, nullptr));
    EXPECT_EQ(2, ctl.nAsked);
    t.doc.SetActingUser(nullptr);
    um->SetEnabled(false);
    t.doc.SetCheckoutController(nullptr);
    delete pNode;
}

TEST(DocumentTest, NodeModifiedStampsTheNodeAndItsAncestorsUpToTheEntry)
{
    tcTestDoc t;
    tcDTD& dtd = *t.doc.GetDTD();
    tcAttribute* pSecDate = qnode::AddAttr(dtd.GetElementByID(2), 20, ATTR_CDATA, ATTRDEF_DATECHANGED);
    tcAttribute* pEntryDate = qnode::AddAttr(dtd.GetElementByID(4), 20, ATTR_CDATA, ATTRDEF_DATECHANGED);
    tcAttribute* pEntryUser = qnode::AddAttr(dtd.GetElementByID(4), 21, ATTR_NDATA, ATTRDEF_USERCHANGED);
    tcAttribute* pSenseDate = qnode::AddAttr(dtd.GetElementByID(5), 20, ATTR_CDATA, ATTRDEF_DATECHANGED);
    g_bAdminNoUpdateTimestamps = true; // no stamps at creation
    t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    tcEntry* e = t.Entry(L"w");
    s->InsertEntry(e);
    tcNode* pSense = t.doc.AllocateElementByID(5, true, false);
    e->AddChildLast(pSense);
    tNodeModified(&t.doc, pSense, true, true);
    EXPECT_STREQ(L"", pSense->GetAttributeS(pSenseDate));
    g_bAdminNoUpdateTimestamps = false;

    tcUser* pUser = t.doc.GetUserManager()->AddUserLoad(9, L"u", L"", nullptr, nullptr);
    t.doc.GetUserManager()->ForceLogon(pUser);
    tNodeModified(&t.doc, pSense, true, false);
    EXPECT_STRNE(L"", pSense->GetAttributeS(pSenseDate));
    EXPECT_STRNE(L"", e->GetAttributeS(pEntryDate));
    EXPECT_STREQ(L"", s->GetAttributeS(pSecDate));
    EXPECT_EQ(0, e->GetAttributeI(pEntryUser));
    tNodeModified(&t.doc, pSense, false, true);
    EXPECT_EQ(9, e->GetAttributeI(pEntryUser));
    t.doc.GetUserManager()->Logoff(false);
}

TEST(DocumentTest, BlocksAreKeyedByGUIDAndNumber)
{
    tcDocument doc;
    const _tGUID g = BlockGuid("00112233445566778899AABBCCDDEEFF");
    const unsigned char a[] = {1, 2}, b[] = {9, 8, 7};
    doc.SetBlockLoad(g, 0, L"first", a, 2);
    EXPECT_FALSE(doc.m_bPluginsChanged);
    doc.SetBlock(g, 0, L"second", b, 3);
    EXPECT_TRUE(doc.m_bPluginsChanged);
    ASSERT_EQ(1u, doc.GetNumBlocks());
    EXPECT_STREQ(L"second", doc.GetBlock(0)->GetName());
    EXPECT_EQ(3u, doc.GetBlock(0)->GetSize());
    doc.SetBlock(g, 1, nullptr, a, 2);
    ASSERT_EQ(2u, doc.GetNumBlocks());
    EXPECT_STREQ(L"", doc.GetBlockByID(g, 1)->GetName());
    doc.SetBlock(g, 0, L"second", nullptr, 0);
    EXPECT_EQ(nullptr, doc.GetBlockByID(g, 0)->GetData());
    EXPECT_EQ(0u, doc.GetBlockByID(g, 0)->GetSize());
    EXPECT_EQ(nullptr, doc.GetBlockByID(g, 5));
    EXPECT_EQ(nullptr, doc.GetBlock(9));
}

TEST(DocumentTest, DocumentTypeComparesExactly)
{
    tcDocument doc;
    EXPECT_FALSE(doc.DocumentTypeIs(L""));
    EXPECT_FALSE(doc.DocumentTypeIs(nullptr));
    EXPECT_EQ(L"", doc.GetDocumentType());
    doc.CreateDoc(L"Terminology");
    EXPECT_EQ(L"Terminology", doc.GetDocumentType());
    EXPECT_TRUE(doc.DocumentTypeIs(L"Terminology"));
    EXPECT_FALSE(doc.DocumentTypeIs(L"terminology"));
    // A value change through a setter rewrites the block at once.
    EXPECT_EQ(nullptr, doc.GetBlockByID(BlockGuid(g_sPropertiesBlockGUID), 0));
    doc.GetProperties()->SetStringW(L"Document", L"Type", L"Vantor");
    EXPECT_NE(nullptr, doc.GetBlockByID(BlockGuid(g_sPropertiesBlockGUID), 0));

    // Read back on another document.
    tcDocument other;
    tcBlock* p = doc.GetBlockByID(BlockGuid(g_sPropertiesBlockGUID), 0);
    other.SetBlock(p->GetID(), 0, p->GetName(), p->GetData(), p->GetSize());
    EXPECT_TRUE(other.ReadPropertiesBlock());
    EXPECT_TRUE(other.DocumentTypeIs(L"Vantor"));
    // A damaged block is reported and keeps the defaults.
    const unsigned char bad[] = {1, 0, 0, 0, 5, 0, 0, 0, 2};
    tcDocument third;
    third.SetBlock(p->GetID(), 0, L"Properties", bad, sizeof bad);
    EXPECT_FALSE(third.ReadPropertiesBlock());
    EXPECT_EQ(0u, third.GetProperties()->GetNumProperties());
}

TEST(DocumentTest, SpecialTypesFollowTheBlockAndTheSchema)
{
    tcTestDoc t;
    EXPECT_EQ(2u, t.doc.m_aSpecial.size());
    EXPECT_EQ(nullptr, t.doc.FindSpecial(SPECIAL_TE, false));
    ASSERT_NE(nullptr, t.doc.FindSpecial(SPECIAL_TE, true));
    EXPECT_EQ(3u, t.doc.m_aSpecial.size());
    EXPECT_EQ(nullptr, t.doc.GetBlockByID(BlockGuid(g_sSpecialTypesBlockGUID), 0));

    tcSpecialType te;
    te.eID = SPECIAL_TE;
    te.aDesc = {{8, 1}, {4, 7}, {4, 0}, {4, 99}, {8, 1}};
    t.doc.AddSpecialType(te);
    ASSERT_NE(nullptr, t.doc.GetBlockByID(BlockGuid(g_sSpecialTypesBlockGUID), 0));

    // Reading the block drops the unknown attribute and the repeated pair.
    t.doc.ReadSpecialsBlock();
    tcSpecialType* p = t.doc.FindSpecial(SPECIAL_TE, false);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{8, 1}, {4, 7}, {4, 0}}), p->aDesc);

    // Schema events of this document's schema keep the pairs in step.
    tcAttribute* pNotes = t.doc.GetDTD()->GetElementByID(4)->FindAttributeByID(7);
    pNotes->SetID(70);
    Evt_ElementAttributeIDChanged.Trigger(pNotes, reinterpret_cast<void*>(uintptr_t(7)));
    p = t.doc.FindSpecial(SPECIAL_TE, false);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{8, 1}, {4, 70}, {4, 0}}), p->aDesc);

    // Another document's schema with the same IDs leaves these pairs alone.
    tcTestDoc other;
    tcAttribute* pOtherTE = other.doc.GetDTD()->GetElementByID(8)->FindAttributeByID(1);
    pOtherTE->SetID(10);
    Evt_ElementAttributeIDChanged.Trigger(pOtherTE, reinterpret_cast<void*>(uintptr_t(1)));
    EXPECT_EQ(1u, t.doc.FindSpecial(SPECIAL_TE, false)->aDesc[0].idAttribute);

    tcElement* pTE = t.doc.GetDTD()->GetElementByID(8);
    t.doc.GetDTD()->DeleteElement(pTE);
    Evt_ElementDeleted.Trigger(t.doc.GetDTD(), nullptr);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{4, 70}, {4, 0}}), t.doc.FindSpecial(SPECIAL_TE, false)->aDesc);
}

TEST(DocumentTest, DeleteDocKeepsSortMethodsAndMakesRoomForAnotherCreate)
{
    tcTestDoc t;
    ASSERT_EQ(1, t.doc.GetNumSortMethods());
    ASSERT_NE(nullptr, t.doc.GetSortMethod(0)->GetSort());
    EXPECT_STREQ(L"Default table-based sorting", t.doc.GetSortMethod(0)->GetName());
    t.pRoot->Create(L"D", L"A", 0, L"B", 0, L"", L"");
    tcLanguage* s = t.pRoot->GetLanguage(0);
    tcEntry* e = t.Entry(L"x");
    s->InsertEntry(e);
    t.doc.Cut(e);
    t.doc.SetDirty();
    t.doc.m_bDTDChanged = t.doc.m_bSortingChanged = true;
    t.doc.SetBlock(BlockGuid("00112233445566778899AABBCCDDEEFF"), 0, L"b", nullptr, 0);

    t.doc.DeleteDoc();
    EXPECT_EQ(nullptr, t.doc.GetDocumentRoot());
    EXPECT_EQ(nullptr, t.doc.GetClipboard());
    EXPECT_EQ(nullptr, t.doc.GetUserManager());
    EXPECT_FALSE(t.doc.IsDirty());
    EXPECT_FALSE(t.doc.m_bDTDChanged);
    EXPECT_TRUE(t.doc.m_bSortingChanged);
    EXPECT_EQ(0u, t.doc.GetNumBlocks());
    EXPECT_EQ(0u, t.doc.GetDTD()->GetNumElements());
    EXPECT_EQ(1, t.doc.GetNumSortMethods());

    t.doc.CreateDoc(L"Vantor");
    EXPECT_EQ(1, t.doc.GetNumSortMethods());
    EXPECT_NE(nullptr, t.doc.GetUserManager());
    t.doc.DeleteSortMethod(0);
    EXPECT_EQ(0, t.doc.GetNumSortMethods());
    EXPECT_EQ(-1, t.doc.GetSortMethodIndex(nullptr));
}

TEST(DocumentTest, WriteLockIsHeldAcrossALoadAndReadersWaitForIt)
{
    tcTestDoc t;
    std::atomic<bool> bReleased{false}, bReaderSawRelease{false}, bReaderIn{false};
    std::thread reader;
    {
        tcReadersWriterWriteLock lock(t.doc.GetReadersWriter());
        EXPECT_TRUE(t.doc.LockedForWriting());
        reader = std::thread([&] {
            tcReadersWriterReadLock rl(t.doc.GetReadersWriter());
            bReaderSawRelease = bReleased.load();
            bReaderIn = true;
        });
        // What a loader does under the lock.
        std::vector<tsSpecialTypeRecord> recs(1);
        recs[0].nKind = SPECIAL_FREQ;
        recs[0].aPairs = {{4, 3}};
        std::vector<unsigned char> a = tWriteSpecialTypesBlock(recs);
        t.doc.SetBlock(BlockGuid(g_sSpecialTypesBlockGUID), 0, L"SpecialTypes", a.data(), unsigned(a.size()));
        t.pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        t.doc.OnLoaded();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(bReaderIn.load());
        EXPECT_TRUE(t.doc.LockedForWriting());
        bReleased = true;
    }
    reader.join();
    EXPECT_TRUE(bReaderSawRelease.load());
    EXPECT_FALSE(t.doc.LockedForWriting());
    ASSERT_NE(nullptr, t.doc.FindSpecial(SPECIAL_FREQ, false));
    EXPECT_EQ(1u, t.doc.FindSpecial(SPECIAL_FREQ, false)->aDesc.size());
    EXPECT_EQ(1u, t.doc.GetNumFilters());
}

TEST(DocumentTest, SchemaChecksAndEscapersAskTheDocument)
{
    tcTestDoc t;
    const tsSchemaDocumentHooks& h = tGetSchemaDocumentHooks();
    ASSERT_NE(nullptr, h.pfnGetDTD);
    EXPECT_EQ(t.doc.GetDTD(), h.pfnGetDTD(&t.doc));
    h.pfnSchemaRepaired(&t.doc);
    EXPECT_TRUE(t.doc.m_bDTDChanged);
    EXPECT_TRUE(t.doc.IsDirty());
    tcNode* e = t.doc.AllocateElementByID(4, true, false);
    EXPECT_EQ(e->GetID(), h.pfnGetNodeID(e));
    EXPECT_EQ(nullptr, h.pfnGetParent(e));
    delete e;

    t.doc.GetDTD()->AddEntity(L"foo", L"x");
    EXPECT_EQ(L"&foo; &amp;bar;", tEscapeXMLCharacters(&t.doc, L"&foo; &bar;"));
}
}

namespace
{
TEST(DocumentTest, DictionaryRootLearnsItsDocumentHoweverItIsSet)
{
    qdoc::tcTestDoc t;
    tcNode* pOld = t.doc.GetDocumentRoot();
    tcDictionary* pNew = static_cast<tcDictionary*>(t.doc.AllocateElementByID(1, true, false));
    EXPECT_EQ(nullptr, pNew->GetDoc());
    t.doc.SetDocumentRoot(pNew);
    delete pOld;
    EXPECT_EQ(&t.doc, pNew->GetDoc());
    EXPECT_EQ(pNew, t.doc.GetDictionary());
    pNew->CreateMonolingual(L"D", L"L", 0, L"", L"");
    // DeleteDoc (in the fixture) deletes the sections through the document.
    tcNode* pPlain = t.doc.AllocateElementByID(5, true, false);
    tcDocument other;
    other.SetDocumentRoot(pPlain);
    EXPECT_EQ(nullptr, other.GetDictionary());
    EXPECT_EQ(0, other.GetNumSections());
    other.SetDocumentRoot(nullptr);
    delete pPlain;
}
}
