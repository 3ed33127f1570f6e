// The F2 page's check-list columns are drawn where the page placed them:
// the toolkit's own placement of each column (what it draws and where a
// click lands) is read back and compared with the page's, after a plain
// selection and after a selection made while the toolkit was laying the
// page out (columns made then could keep the toolkit's 1x1 placeholder).
#include "vkAttrPanelFixture.h"

#include <wx/checklst.h>
#include <wx/stattext.h>

#include <dlfcn.h>

#include <string>
#include <vector>

using namespace qtest;

namespace
{
// Where the toolkit holds the window (GtkAllocation); the window's own
// rectangle where the toolkit keeps no such state.
wxRect tNativeRect(wxWindow* pWindow)
{
    struct tsAllocation
    {
        int x, y, nWidth, nHeight;
    };
    using tfGet = void (*)(void*, tsAllocation*);
    static const auto fGet = reinterpret_cast<tfGet>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    if (!fGet || !pWindow->GetHandle())
        return pWindow->GetRect();
    tsAllocation a{};
    fGet(pWindow->GetHandle(), &a);
    return wxRect(a.x, a.y, a.nWidth, a.nHeight);
}

std::string tText(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class F2ColumnsPlaced : public tcAttrPanelFixture
{
protected:
    // Three check-list fields on the entry type, and an entry with values.
    tcEntry* MakeEntry()
    {
        auto* pColours = new tcAttrList(L"Colours");
        pColours->SetID(901);
        pColours->AddListItem(31, L"red", true);
        pColours->AddListItem(32, L"green", true);
        f.doc.GetDTD()->AddAttrListLoad(pColours);
        std::vector<tcAttribute*> apLists;
        for (unsigned id : {60u, 61u, 62u})
            apLists.push_back(AddAttr(f.pEntryElement, id, ATTR_LISTN, (L"List" + std::to_wstring(id)).c_str(),
                                      ATTRDEF_IMPLIED, nullptr, pColours));
        tcEntry* pEntry = f.AddEntry(f.pSection1, L"three");
        for (size_t i = 0; i < apLists.size(); ++i)
            pEntry->AddAttributeListID(apLists[i], 31 + static_cast<unsigned>(i % 2));
        return pEntry;
    }
    // The selection is made from the page's size event, which comes from
    // the toolkit's allocation of the page: made once, while it lays the
    // page out.
    void SelectDuringLayout(tcEntry* pEntry, int nWidth)
    {
        bool bDone = false;
        auto onSize = [&](wxSizeEvent& event) {
            event.Skip();
            if (bDone)
                return;
            bDone = true;
            state.pSelectedEntry = pEntry;
            tRebuildAttributes(state, false);
        };
        p2->Bind(wxEVT_SIZE, onSize);
        p2->SetSize(nWidth, 200);
        Settle();
        p2->Unbind(wxEVT_SIZE, onSize);
        ASSERT_TRUE(bDone);
        Settle();
    }
    void ExpectColumnsWhereThePagePlacedThem()
    {
        ASSERT_EQ(3u, p2->m_aCheckLists.size());
        for (size_t k = 0; k < p2->m_aCheckLists.size(); ++k)
            for (wxWindow* pControl : {static_cast<wxWindow*>(p2->m_aCheckLists[k].pLabel),
                                       static_cast<wxWindow*>(p2->m_aCheckLists[k].pList)})
            {
                ASSERT_NE(nullptr, pControl);
                ASSERT_TRUE(pControl->IsShown()) << k;
                EXPECT_EQ(tText(pControl->GetRect()), tText(tNativeRect(pControl))) << "column " << k;
            }
    }
};
}

TEST_F(F2ColumnsPlaced, NewColumnsOfAPlainSelection)
{
    tcEntry* pEntry = MakeEntry();
    MakePanels(600, 200);
    Rebuild(pEntry);
    ExpectColumnsWhereThePagePlacedThem();
}

TEST_F(F2ColumnsPlaced, NewAndReusedColumnsOfASelectionMadeWhileThePageIsLaidOut)
{
    tcEntry* pEntry = MakeEntry();
    MakePanels(600, 200);
    {
        SCOPED_TRACE("new columns");
        SelectDuringLayout(pEntry, 580);
        ExpectColumnsWhereThePagePlacedThem();
    }
    {
        SCOPED_TRACE("reused columns");
        SelectDuringLayout(pEntry, 540);
        ExpectColumnsWhereThePagePlacedThem();
    }
}
