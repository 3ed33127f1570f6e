// Rebuilds of the attribute page in a real section window: rows whose node
// did not change keep their windows, places and tab order; rows of changed,
// added and removed nodes follow the entry.
#include "../../support/vkSectionFixture.h"

#include "model/vkTextNode.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"

#include <algorithm>
#include <functional>

namespace
{
struct tsRowView
{
    wxWindow* pEdit;
    wxRect rect;
    wxString sValue;
};

std::vector<tsRowView> Rows(CAttributes1* p1)
{
    std::vector<tsRowView> a;
    for (int i = 0; i < p1->m_nNumUsedControls; ++i)
    {
        const tsF1Control& row = p1->m_aControls[static_cast<size_t>(i)];
        wxWindow* pEdit = CAttributes1::GetEditControl(row);
        wxString sValue = row.pXMLEditor ? row.pXMLEditor->GetValue() : wxString();
        a.push_back({pEdit, pEdit ? pEdit->GetRect() : wxRect(), sValue});
    }
    return a;
}

// The edit controls in the panel's child (tab) order are the rows' order.
bool TabOrderFollowsRows(CAttributes1* p1)
{
    std::vector<wxWindow*> aRows;
    for (int i = 0; i < p1->m_nNumUsedControls; ++i)
        if (wxWindow* w = CAttributes1::GetEditControl(p1->m_aControls[static_cast<size_t>(i)]))
            aRows.push_back(w);
    std::vector<wxWindow*> aChildren;
    for (wxWindow* w : p1->GetChildren())
        if (std::find(aRows.begin(), aRows.end(), w) != aRows.end())
            aChildren.push_back(w);
    return aChildren == aRows;
}

int RowShowing(CAttributes1* p1, const wxString& sValue)
{
    const std::vector<tsRowView> a = Rows(p1);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sValue == sValue)
            return static_cast<int>(i);
    return -1;
}
}

TEST_F(tcSectionTest, RebuildsKeepUnchangedRowsAndFollowChangedOnes)
{
    qtest::tcExportFixture& f = Doc();
    g_App.AppSetDoc(&f.doc);
    OpenFrame(std::string(), wxSize(1200, 800));
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSecond = f.AddSense(pApple, L"second sense");
    p->SetSelectedEntry(pApple->GetID(), true);
    p->RebuildAttributes(false);
    qtest::PumpEvents(50);
    CAttributes1* p1 = p->m_pAttributes1;
    ASSERT_NE(nullptr, p1);
    const std::vector<tsRowView> aBefore = Rows(p1);
    const int nFirst = RowShowing(p1, L"a round fruit");
    const int nSecond = RowShowing(p1, L"second sense");
    ASSERT_GE(nFirst, 0);
    ASSERT_GT(nSecond, nFirst);
    EXPECT_TRUE(TabOrderFollowsRows(p1));

    struct tsCase
    {
        const char* sWhat;
        std::function<void()> fnChange;
        // The value the first sense's row shows afterwards.
        const wchar_t* sFirst;
    };
    tcNode* pFirstSense = nullptr;
    for (tcNode* c : pApple->GetChildren())
        if (!pFirstSense && c->GetElement() == f.pSenseElement)
            pFirstSense = c;
    ASSERT_NE(nullptr, pFirstSense);
    tcText* pFirstText = static_cast<tcText*>(pFirstSense->GetChild(0));
    const tsCase aCases[] = {
        {"nothing changed", [] {}, L"a round fruit"},
        // Same length: only the text tells the change.
        {"a text of the same length", [&] { pFirstText->SetText(L"a green fruit"); }, L"a green fruit"},
        {"a longer text", [&] { pFirstText->SetText(L"a round red fruit"); }, L"a round red fruit"},
        // The node as it was, its editor's text not: the node's text again.
        {"the editor's text alone",
         [&]
         {
             g_bXMLEditorFilling = true;
             p1->m_aControls[static_cast<size_t>(nFirst)].pXMLEditor->AppendText(L" x");
             g_bXMLEditorFilling = false;
         },
         L"a round red fruit"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        c.fnChange();
        p->RebuildAttributes(false);
        qtest::PumpEvents(20);
        const std::vector<tsRowView> aAfter = Rows(p1);
        ASSERT_EQ(aBefore.size(), aAfter.size());
        for (size_t i = 0; i < aAfter.size(); ++i)
        {
            // Every row keeps its window and place.
            EXPECT_EQ(aBefore[i].pEdit, aAfter[i].pEdit) << "row " << i;
            EXPECT_EQ(aBefore[i].rect, aAfter[i].rect) << "row " << i;
            if (static_cast<int>(i) != nFirst)
            {
                EXPECT_EQ(aBefore[i].sValue, aAfter[i].sValue) << "row " << i;
            }
        }
        EXPECT_EQ(c.sFirst, aAfter[static_cast<size_t>(nFirst)].sValue);
        EXPECT_TRUE(TabOrderFollowsRows(p1));
    }

    // A sense added in front: the rows behind it move down and show what
    // their nodes hold, and the tab order follows.
    tcNode* pNew = f.AddSense(pApple, L"new sense");
    pApple->RemoveChild(pNew);
    pApple->InsertChild(pApple->FindIndex(pSecond), pNew);
    p->RebuildAttributes(false);
    qtest::PumpEvents(20);
    const int nNew = RowShowing(p1, L"new sense");
    ASSERT_GT(nNew, nFirst);
    EXPECT_GT(RowShowing(p1, L"second sense"), nNew);
    EXPECT_GT(static_cast<int>(Rows(p1).size()), static_cast<int>(aBefore.size()));
    for (const tsRowView& r : Rows(p1))
        if (r.pEdit)
        {
            EXPECT_TRUE(r.pEdit->IsEnabled());
        }
    EXPECT_TRUE(TabOrderFollowsRows(p1));
    const int H = p1->m_nControlHeight;
    const std::vector<tsRowView> aGrown = Rows(p1);
    for (size_t i = 0; i < aGrown.size(); ++i)
        if (aGrown[i].pEdit)
        {
            EXPECT_EQ(static_cast<int>(i) * H, aGrown[i].rect.GetY()) << "row " << i;
        }

    // Removed again: the rows shrink back and none shows it.
    pApple->RemoveChild(pNew);
    p->RebuildAttributes(false);
    qtest::PumpEvents(20);
    EXPECT_EQ(-1, RowShowing(p1, L"new sense"));
    EXPECT_EQ(aBefore.size(), Rows(p1).size());
    EXPECT_EQ(nSecond, RowShowing(p1, L"second sense"));
    EXPECT_TRUE(TabOrderFollowsRows(p1));
    f.doc.DeleteTreeFromMem(pNew);
    CloseSections();
    g_App.AppDeleteDoc();
}
