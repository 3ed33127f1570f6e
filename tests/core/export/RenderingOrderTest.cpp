// Request threads render entries side by side and must leave the style
// set's output order as it is; the main thread still completes it.
#include "export/vkExportFormatted.h"
#include "foundation/vkThreads.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"
#include "vkRecordingGenerator.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <string>
#include <thread>

using qtest::tcExportFixture;
using qtest::tcRecordingGenerator;

namespace
{
std::wstring Render(tcExportFixture& f, tcEntry* pEntry)
{
    tcExportFormatted e;
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    e.Init(&out, nullptr, &g);
    e.SetLanguage(f.pSection1);
    e.WriteArticle(pEntry);
    e.Done();
    return g.Joined();
}

// Drops the order's list of the element type, as a set saved before the
// type had one.
void DropOrderList(tcOrder* pOrder, const tcElement* pElement)
{
    for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
        if (pOrder->GetOrderElementByIndex(i)->GetElement() == pElement)
        {
            pOrder->RemoveOrderElement(i);
            return;
        }
}
}

TEST(RenderingOrder, ARequestThreadReadsAMissingListWithoutAddingIt)
{
    tcExportFixture f;
    tcOrder* pOrder = f.pStyles->GetOrder();
    ASSERT_NE(pOrder, nullptr);
    DropOrderList(pOrder, f.pSenseElement);
    ASSERT_EQ(pOrder->FindOrderElement(f.pSenseElement), nullptr);
    const unsigned nLists = pOrder->GetNumElements();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(pApple, nullptr);

    std::wstring sOnThread;
    std::thread([&] { sOnThread = Render(f, pApple); }).join();
    EXPECT_EQ(pOrder->GetNumElements(), nLists);
    EXPECT_EQ(pOrder->FindOrderElement(f.pSenseElement), nullptr);
    EXPECT_FALSE(sOnThread.empty());

    if (!tcThreads::IsMainThread())
        GTEST_SKIP() << "the main thread is not known here";
    // The main thread adds the empty list (and those of other types the
    // set lacks), which renders the same.
    EXPECT_EQ(Render(f, pApple), sOnThread);
    EXPECT_GT(pOrder->GetNumElements(), nLists);
    EXPECT_NE(pOrder->FindOrderElement(f.pSenseElement), nullptr);
    std::wstring sAfter;
    std::thread([&] { sAfter = Render(f, pApple); }).join();
    EXPECT_EQ(sAfter, sOnThread);
}
