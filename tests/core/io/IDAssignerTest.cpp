#include "io/vkIDAssigner.h"
#include "model/vkDocument.h"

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
}
