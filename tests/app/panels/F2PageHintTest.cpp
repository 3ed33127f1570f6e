// The F2 page says what it is for while it has no check-list columns, in
// the panel alone and in the real section window, which opens on it.
#include "vkAttrPanelFixture.h"
#include "../../support/vkSectionFixture.h"
#include "vkScreenshot.h"

#include <wx/notebook.h>

#include <algorithm>
#include <cstdlib>

using namespace qtest;

namespace
{
// The hint's text as the user reads it: wrapping turns spaces into breaks.
std::wstring Unwrapped(const wxStaticText* pHint)
{
    std::wstring s = pHint->GetLabel().ToStdWstring();
    std::replace(s.begin(), s.end(), L'\n', L' ');
    return s;
}

class F2PageHint : public tcAttrPanelFixture
{
protected:
    void SendSize(wxWindow* pPanel)
    {
        wxSizeEvent e(pPanel->GetSize(), pPanel->GetId());
        e.SetEventObject(pPanel);
        pPanel->GetEventHandler()->ProcessEvent(e);
    }
    // The hint is shown, whole and inside the panel.
    void ExpectHintShown(const char* sWhen)
    {
        SCOPED_TRACE(sWhen);
        ASSERT_NE(p2->m_pEmptyHint, nullptr);
        EXPECT_TRUE(p2->m_pEmptyHint->IsShown());
        EXPECT_EQ(Unwrapped(p2->m_pEmptyHint), CAttributes2::EmptyHintText());
        const wxRect rc = p2->m_pEmptyHint->GetRect();
        EXPECT_GE(rc.GetLeft(), 0);
        EXPECT_LE(rc.GetRight(), p2->GetClientSize().GetWidth());
        EXPECT_GT(rc.GetHeight(), 0);
    }
};
}

TEST_F(F2PageHint, ShownExactlyWhileThePageHasNoColumns)
{
    auto* pColours = new tcAttrList(L"Colours");
    pColours->SetID(901);
    pColours->AddListItem(31, L"red", true);
    pColours->AddListItem(32, L"green", true);
    f.doc.GetDTD()->AddAttrListLoad(pColours);
    tcAttribute* pTags = AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    tcEntry* pPlain = f.AddEntry(f.pSection1, L"apple");
    tcEntry* pTagged = f.AddEntry(f.pSection1, L"pear");
    pTagged->AddAttributeListID(pTags, 32);
    MakePanels(500, 200);
    SendSize(p2);
    ExpectHintShown("made, nothing selected");

    Rebuild(pTagged);
    ASSERT_EQ(p2->m_aCheckLists.size(), 1u);
    ASSERT_NE(p2->m_pEmptyHint, nullptr);
    EXPECT_FALSE(p2->m_pEmptyHint->IsShown()) << "a column to show";

    // An entry without the attribute shows one column too: the element
    // type has it. Without any entry there is none.
    Rebuild(pPlain);
    EXPECT_EQ(p2->m_aCheckLists.size(), 1u);
    EXPECT_FALSE(p2->m_pEmptyHint->IsShown());
    Rebuild(nullptr);
    EXPECT_TRUE(p2->m_aCheckLists.empty());
    ExpectHintShown("no entry");

    // A narrow page wraps the text to its width instead of cutting it.
    p2->SetSize(160, 200);
    SendSize(p2);
    ExpectHintShown("narrow");
    EXPECT_GT(p2->m_pEmptyHint->GetLabel().Find(L'\n'), 0);
}

TEST_F(tcSectionTest, TheWindowOpensOnTheF2PageWhichSaysWhatItShowsWhenEmpty)
{
    qtest::tcExportFixture& f = Doc();
    g_App.AppSetDoc(&f.doc);
    OpenFrame(std::string(), wxSize(1000, 700));
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(980, 640));
    qtest::PumpEvents(100);
    ASSERT_NE(p->m_pAttributes2, nullptr);
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 1);
    p->SelectListRow(0, false);
    qtest::PumpEvents(100);
    ASSERT_NE(p->m_pSelectedEntry, nullptr);
    CAttributes2* p2 = p->m_pAttributes2;
    ASSERT_TRUE(p2->m_aCheckLists.empty()) << "the fixture has no multiple-choice lists";
    ASSERT_NE(p2->m_pEmptyHint, nullptr);
    EXPECT_TRUE(p2->m_pEmptyHint->IsShownOnScreen());
    EXPECT_EQ(Unwrapped(p2->m_pEmptyHint), CAttributes2::EmptyHintText());
    EXPECT_LE(p2->m_pEmptyHint->GetRect().GetRight(), p2->GetClientSize().GetWidth());
    if (const char* sShot = std::getenv("QUARN_F2_SHOT"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot(sShot);
    }
    CloseSections();
    g_App.AppDeleteDoc();
}
