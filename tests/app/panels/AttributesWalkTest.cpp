// A script selects entry after entry without the event loop turning: the
// F2 page's columns of one entry are reused by the next, so the walk holds
// the same windows and memory at its end as at its start, and every column
// still shows the entry it stands for.
#include "vkAttrPanelFixture.h"

#include <wx/checklst.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace qtest;

namespace
{
// What this process holds of its own (heap and stacks), in KiB.
long AnonymousKiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string sLine; std::getline(in, sLine);)
        if (sLine.rfind("RssAnon:", 0) == 0)
            return std::atol(sLine.c_str() + 8);
    return 0;
}

class AttributesWalk : public tcAttrPanelFixture
{
};
}

TEST_F(AttributesWalk, SelectingTwoThousandEntriesInARowHoldsTheSameWindowsAndMemory)
{
    auto* pColours = new tcAttrList(L"Colours");
    pColours->SetID(901);
    pColours->AddListItem(31, L"red", true);
    pColours->AddListItem(32, L"green", true);
    pColours->AddListItem(33, L"blue", true);
    f.doc.GetDTD()->AddAttrListLoad(pColours);
    tcAttribute* pTags = AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    tcAttribute* pMarks = AddAttr(f.pEntryElement, 61, ATTR_LISTN, L"Marks", ATTRDEF_IMPLIED, nullptr, pColours);
    const int kEntries = 2000;
    std::vector<tcEntry*> aEntries;
    for (int i = 0; i < kEntries; ++i)
    {
        tcEntry* e = f.AddEntry(f.pSection1, (L"entry" + std::to_wstring(i)).c_str());
        e->AddAttributeListID(pTags, 31 + static_cast<unsigned>(i % 3));
        if (i % 2)
            e->AddAttributeListID(pMarks, 33);
        aEntries.push_back(e);
    }
    MakePanels(500, 200);
    // No event loop between the selections, as in a script.
    auto Select = [&](tcEntry* e) {
        state.pSelectedEntry = e;
        tRebuildAttributes(state, false);
    };
    for (int i = 0; i < 100; ++i)
        Select(aEntries[static_cast<size_t>(i)]);
    const size_t nWindowsAtStart = p2->GetChildren().size();
    const long nKiBAtStart = AnonymousKiB();
    ASSERT_GT(nKiBAtStart, 0);
    for (int i = 100; i < kEntries; ++i)
    {
        Select(aEntries[static_cast<size_t>(i)]);
        ASSERT_EQ(2u, p2->m_aCheckLists.size()) << i;
        // The reused columns show this entry's ticks, nothing left of the last.
        wxCheckListBox* pTagList = p2->m_aCheckLists[0].pList;
        wxCheckListBox* pMarkList = p2->m_aCheckLists[1].pList;
        ASSERT_EQ(3u, pTagList->GetCount());
        for (unsigned k = 0; k < 3; ++k)
        {
            ASSERT_EQ(pTagList->IsChecked(k), k == static_cast<unsigned>(i % 3)) << i << " " << k;
            ASSERT_EQ(pMarkList->IsChecked(k), k == 2 && i % 2 == 1) << i << " " << k;
        }
        ASSERT_TRUE(pTagList->IsShown());
        ASSERT_EQ(aEntries[static_cast<size_t>(i)], p2->m_aCheckLists[0].pNode);
    }
    const long nKiBAtEnd = AnonymousKiB();
    std::printf("held at the start %ld KiB, at the end %ld KiB\n", nKiBAtStart, nKiBAtEnd);
    EXPECT_EQ(nWindowsAtStart, p2->GetChildren().size());
    // Each selection once kept its columns' windows (some 700 KB) until the
    // program was next idle: 1,900 selections would hold over a gigabyte.
    // The address sanitizer holds freed memory back for a while, so there
    // the windows' count is the measure.
#ifndef QUARN_SANITIZED
    EXPECT_LT(nKiBAtEnd - nKiBAtStart, 16 * 1024);
#endif

    // A click on a reused column still reaches the entry it now shows.
    tcNode* pAsked = nullptr;
    unsigned nAskedItem = 0;
    state.fnSetMultiListItem = [&](tcNode*, tcNode* pNode, tcAttribute* pAttribute, unsigned nItem, bool bSet)
    {
        pAsked = pNode;
        nAskedItem = nItem;
        EXPECT_EQ(pTags, pAttribute);
        EXPECT_TRUE(bSet);
        return true;
    };
    wxCheckListBox* pTagList = p2->m_aCheckLists[0].pList;
    pTagList->Check(0, true);
    wxCommandEvent click(wxEVT_CHECKLISTBOX, pTagList->GetId());
    click.SetEventObject(pTagList);
    click.SetInt(0);
    p2->GetEventHandler()->ProcessEvent(click);
    state.fnSetMultiListItem = nullptr;
    EXPECT_EQ(aEntries.back(), pAsked);
    EXPECT_EQ(31u, nAskedItem);
}
