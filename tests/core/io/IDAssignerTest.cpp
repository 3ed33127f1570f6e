#include "model/vkIDAssigner.h"
#include "io/vkIO.h"
#include "model/vkDocument.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(IDAssignerTest, AssignsAscendingIDsFromOneAndPeeksWithoutTaking)
{
    tcIDAssigner a;
    EXPECT_EQ(1u, a.AssignID());
    EXPECT_EQ(2u, a.AssignID());
    EXPECT_EQ(3u, a.RetrieveNextID());
    EXPECT_EQ(3u, a.GetNextID());
    a.UnassignID(2);
    EXPECT_EQ(3u, a.AssignID());
    a.m_nNextID = 100;
    EXPECT_EQ(100u, a.AssignID());
}

// A source that draws its IDs elsewhere.
struct tcBlockAssigner : tcIDAssigner
{
    unsigned RetrieveNextID() override { return 5000; }
};

TEST(IDAssignerTest, ReplacedAssignerContinuesFromTheOldNextID)
{
    tcDocument doc;
    EXPECT_EQ(nullptr, doc.GetIDAssigner());
    doc.CreateDoc(L"Vantor");
    ASSERT_NE(nullptr, doc.GetIDAssigner());
    doc.GetIDAssigner()->AssignID();
    doc.GetIDAssigner()->AssignID();

    tcBlockAssigner* pOwn = new tcBlockAssigner;
    doc.ReassignIDAssigner(pOwn);
    EXPECT_EQ(pOwn, doc.GetIDAssigner());
    EXPECT_EQ(3u, pOwn->GetNextID());

    // The replaced assigner answers 5000 for its next ID.
    doc.RecreateDefaultIDAssigner();
    EXPECT_EQ(5000u, doc.GetIDAssigner()->AssignID());

    // Without an assigner the new one starts at 1.
    doc.Destroy();
    doc.RecreateDefaultIDAssigner();
    EXPECT_EQ(1u, doc.GetIDAssigner()->AssignID());
}

TEST(IDAssignerTest, ReloadedNextIDIsContinuedAndGivenBackIDsAreNeverReused)
{
    qdoc::tcTestDoc t(false);
    // A loader stores the file's next ID directly.
    t.doc.GetIDAssigner()->m_nNextID = 500;
    tcEntry* a = t.Entry(L"a");
    tcEntry* b = t.Entry(L"b");
    EXPECT_EQ(500u, a->GetID());
    EXPECT_EQ(501u, b->GetID());
    // Deleting a tree gives its IDs back, which the default assigner ignores.
    t.pRoot->AddChildLast(b);
    t.doc.DeleteTreeFromDoc(b);
    t.doc.ClearDeleted();
    tcEntry* c = t.Entry(L"c");
    EXPECT_EQ(502u, c->GetID());
    EXPECT_EQ(503u, t.doc.GetIDAssigner()->RetrieveNextID());
    delete a;
    delete c;
}

// Draws IDs in blocks reserved from a store, as a database source does.
struct tcReservingAssigner : tcIDAssigner
{
    unsigned* pStoreNext;
    unsigned nBlockNext = 0, nBlockEnd = 0;
    explicit tcReservingAssigner(unsigned* p) : pStoreNext(p) {}
    unsigned AssignID() override
    {
        if (nBlockNext == nBlockEnd)
        {
            nBlockNext = *pStoreNext;
            nBlockEnd = nBlockNext + 10;
            *pStoreNext = nBlockEnd;
        }
        return nBlockNext++;
    }
    unsigned RetrieveNextID() override { return *pStoreNext; }
};

struct tcPlainIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L""; }
};

TEST(IDAssignerTest, DetachingASourceThatReservedIDsContinuesAfterItsLastReservation)
{
    qdoc::tcTestDoc t(false);
    unsigned nStore = 1000;
    tcPlainIO io;
    io.AttachDoc(&t.doc);
    t.doc.ReassignIDAssigner(new tcReservingAssigner(&nStore));
    tcEntry* a = t.Entry(L"a");
    tcEntry* b = t.Entry(L"b");
    EXPECT_EQ(1000u, a->GetID());
    EXPECT_EQ(1001u, b->GetID());
    EXPECT_EQ(1010u, nStore);

    // Back to a plain assigner: the rest of the reserved block is skipped, so
    // no ID another user's copy may hold is handed out twice.
    io.DetachDoc();
    tcEntry* c = t.Entry(L"c");
    EXPECT_EQ(1010u, c->GetID());
    EXPECT_EQ(1011u, t.doc.GetIDAssigner()->GetNextID());
    delete a;
    delete b;
    delete c;
}
}
