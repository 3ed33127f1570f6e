/*
 * Checks how CDocumentManager creates and deletes documents by listening to the two global events
 * it triggers. The handlers receive the fixture's tsSeen record as their context and copy into it
 * what they observe, and the tests compare that record with the returned pointers and with the
 * application's current document. Each test gets a fresh record, so its counters are running
 * totals within that test.
 */
#include "commands/vkDocumentManager.h"

#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "services/vkFrameCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct tsSeen
{
    int nCreate = 0;
    int nDelete = 0;
    std::wstring sType;
    bool bLocked = false;
    void* pSender = nullptr;
    tcDocument* pDoc = nullptr;
};

void tOnCreate(tcEvent*, void* pContext, void* p1, void* p2)
{
    auto* s = static_cast<tsSeen*>(pContext);
    auto* pDoc = static_cast<tcDocument*>(p2);
    ++s->nCreate;
    s->pSender = p1;
    s->pDoc = pDoc;
    s->sType = pDoc->GetDocumentType();
    // Sampled while the event runs, so the test can tell that the write lock was already held when
    // handlers were called.
    s->bLocked = pDoc->GetReadersWriter()->m_bLocked;
}

void tOnDelete(tcEvent*, void* pContext, void*, void* p2)
{
    auto* s = static_cast<tsSeen*>(pContext);
    ++s->nDelete;
    // Only the address is kept. The test compares it after the deletion and must not dereference
    // it.
    s->pDoc = static_cast<tcDocument*>(p2);
    vkLog(L"handler of the delete event");
}

class DocumentManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record's address is both the handler context and the key for RemoveHandler. The
        // events are global, so TearDown must unregister it before the fixture dies.
        Evt_CreateDoc.AddHandler(&m_Seen, tOnCreate);
        Evt_DeleteDoc.AddHandler(&m_Seen, tOnDelete);
    }
    void TearDown() override
    {
        Evt_CreateDoc.RemoveHandler(&m_Seen);
        Evt_DeleteDoc.RemoveHandler(&m_Seen);
    }
    tsSeen m_Seen;
    CDocumentManager m_Manager;
};
}

TEST_F(DocumentManager, CreateFiresOnceWithTypeAndOptionalWriteLock)
{
    tcDocument* pDoc = m_Manager.CreateEmptyDocument(L"Terminology");
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(m_Seen.nCreate, 1);
    EXPECT_EQ(m_Seen.pSender, &m_Manager);
    EXPECT_EQ(m_Seen.pDoc, pDoc);
    EXPECT_EQ(m_Seen.sType, L"Terminology");
    EXPECT_FALSE(m_Seen.bLocked);
    EXPECT_NE(tApp()->GetDoc(), pDoc);
    m_Manager.DeleteDocument(pDoc);

    tcReadersWriterWriteLock* pLock = nullptr;
    pDoc = m_Manager.CreateEmptyDocument(L"Dictionary", &pLock);
    ASSERT_NE(pLock, nullptr);
    EXPECT_EQ(m_Seen.nCreate, 2);
    EXPECT_TRUE(m_Seen.bLocked);
    EXPECT_EQ(m_Seen.sType, L"Dictionary");
    EXPECT_TRUE(pDoc->GetReadersWriter()->m_bLocked);
    // The caller owns the lock it asked for, and deleting it is what releases the document.
    delete pLock;
    EXPECT_FALSE(pDoc->GetReadersWriter()->m_bLocked);
    m_Manager.DeleteDocument(pDoc);
}

TEST_F(DocumentManager, DeleteFiresOnceLogsInOrderAndForgetsOnlyTheCurrent)
{
    tcDocument* pCurrent = m_Manager.CreateEmptyDocument(L"Terminology");
    tcDocument* pOther = m_Manager.CreateEmptyDocument(L"Terminology");
    tApp()->AppSetDoc(pCurrent);

    ::testing::internal::CaptureStdout();
    m_Manager.DeleteDocument(pOther);
    std::fflush(stdout);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_Seen.nDelete, 1);
    EXPECT_EQ(m_Seen.pDoc, pOther);
    EXPECT_EQ(tApp()->GetDoc(), pCurrent);
    const char* const asOrder[] = {"DeleteDocument", "tISSUE_DOCCLOSEASSERT_201905:Evt_DeleteDoc.Trigger\n",
                                   "handler of the delete event", "Evt_DeleteDoc.Trigger returned", "DEL:document"};
    size_t nAt = 0;
    for (const char* s : asOrder)
    {
        const size_t n = sOut.find(s, nAt);
        ASSERT_NE(n, std::string::npos) << s << " in\n" << sOut;
        // Each search starts one past the previous match, so a match at 40 makes the next begin at
        // 41 and the strings must appear in this order.
        nAt = n + 1;
    }

    m_Manager.DeleteDocument(pCurrent);
    EXPECT_EQ(m_Seen.nDelete, 2);
    EXPECT_EQ(tApp()->GetDoc(), nullptr);

    ::testing::internal::CaptureStdout();
    // A null document is ignored: no log output, no event, and the count stays at 2.
    m_Manager.DeleteDocument(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m_Seen.nDelete, 2);
}
