// The Indents and Borders tabs of the styles page: numbers stored at once,
// table roles, border sides, apply-to-all, colours and the sample page.
#include "vkPageNonce.h"
#include "vkStylesPageFixture.h"

#include "preview/vkHtmlProvider.h"
#include "vkRecordingHtmlView.h"

#include <wx/bmpcbox.h>
#include <wx/checkbox.h>

namespace qdtd
{
namespace
{
using StylesIndents = tcStylesPageTest;
using StylesBorders = tcStylesPageTest;

}

TEST_F(StylesIndents, NumbersAreStoredAtOnceAndNonNumbersStoreZero)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    CStylesIndents* pPage = p->m_pIndents;
    EXPECT_EQ("0.000", pPage->m_pTextIndent->GetValue().ToStdString());
    const struct
    {
        wxTextCtrl* pBox;
        // The pointer to member lets one loop check boxes that store into different fields of the
        // same style.
        float tcStyle::*pMember;
        const wchar_t* sTyped;
        float fStored;
    } aCases[] = {
        {pPage->m_pTextIndent, &tcStyle::fIndent, L"12.5", 12.5f},
        {pPage->m_pTextIndent, &tcStyle::fIndent, L"", 0.0f},
        {pPage->m_pTextIndentL, &tcStyle::fIndentL, L"-4", -4.0f},
        {pPage->m_pTextIndentR, &tcStyle::fIndentR, L"abc", 0.0f},
        {pPage->m_pTextIndentNested, &tcStyle::fIndentNested, L"7", 7.0f},
        {pPage->m_pTextSpaceA, &tcStyle::fSpaceA, L"1e3", 1000.0f},
        {pPage->m_pTextSpaceB, &tcStyle::fSpaceB, L"2.25", 2.25f},
    };
    for (const auto& c : aCases)
    {
        c.pBox->SetValue(c.sTyped);
        EXPECT_FLOAT_EQ(c.fStored, pStyle->*c.pMember) << wxString(c.sTyped);
        // The box keeps what was typed.
        EXPECT_EQ(wxString(c.sTyped), c.pBox->GetValue());
    }
    EXPECT_TRUE(t.doc.IsDirty());
    // Leaving the row and coming back refills the boxes from the style. Here the typed 2.25 takes
    // its three-decimal form, 2.250.
    Click(ROW_ENTRY);
    Click(ROW_SENSE);
    EXPECT_EQ("2.250", pPage->m_pTextSpaceB->GetValue().ToStdString());
}

// The table choice can show one role while the style holds three separate flags. Both Table and
// Col are set before the page opens, to see which one is shown and what a later choice does with
// the other.
TEST_F(StylesIndents, TableRolesShowTheFirstFlagAndAChoiceLeavesOnlyOne)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    pStyle->SetTable(true);
    pStyle->SetCol(true);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    wxChoice* pChoice = p->m_pIndents->m_pChoiceTableType;
    EXPECT_EQ("Table", Sel(pChoice));
    // Showing the row must not write back: Col is still set although the choice has no way to show
    // it beside Table.
    EXPECT_TRUE(pStyle->GetTable() && pStyle->GetCol());
    // Index 2 is the row role. It sets that flag and clears the two that were set before.
    Pick(pChoice, 2);
    EXPECT_TRUE(!pStyle->GetTable() && pStyle->GetRow() && !pStyle->GetCol());
    // Index 0 stands for no role, so all three flags end up cleared.
    Pick(pChoice, 0);
    EXPECT_TRUE(!pStyle->GetTable() && !pStyle->GetRow() && !pStyle->GetCol());
    // A new style shows Justify and an empty paragraph switch.
    EXPECT_EQ(ALIGN_JUSTIFY, p->m_pIndents->m_pComboAlignment->GetSelection());
    // Without a row the boxes are disabled and show "0".
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    EXPECT_FALSE(p->m_pIndents->m_pTextIndent->IsEnabled());
    EXPECT_EQ("0", p->m_pIndents->m_pTextIndent->GetValue().ToStdString());
}

// Needs no dialog, so it runs without a display. Both ends of each run of four ids are checked:
// 9939 to 9942 is side 0, 9943 to 9946 side 1, 9947 to 9950 side 2 and 9951 to 9954 side 3. The
// single ids 9955 to 9958 follow another side order, 2, 3, 0, 1, so the side cannot be had from
// one division. The ids just outside, 9938 and 9959, give -1.
TEST(StylesBorderSides, ControlIdsNameTheirSide)
{
    const struct
    {
        int nID;
        int nSide;
    } aCases[] = {{9939, 0}, {9940, 0}, {9942, 0}, {9943, 1}, {9946, 1}, {9947, 2}, {9950, 2}, {9951, 3},
                  {9954, 3}, {9955, 2}, {9956, 3}, {9957, 0}, {9958, 1}, {9938, -1}, {9959, -1}};
    for (const auto& c : aCases)
        EXPECT_EQ(c.nSide, tBorderSideOfControl(c.nID)) << c.nID;
}

// Runs the same kinds of edit with the box ticked and then unticked. The second half depends on
// the first, which leaves all four sides solid with width 2, so a change to one side stands out
// against the others.
TEST_F(StylesBorders, ApplyToAllCopiesStylesAndWidthsToEverySide)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    CStylesBorders* pPage = p->m_pBorders;
    // A side without a style has its width, colour and button disabled.
    EXPECT_FALSE(pPage->m_pTextWidth[BORDERSIDE_LEFT]->IsEnabled());
    // Padding does not depend on the border style, so its box stays enabled on a side without one.
    EXPECT_TRUE(pPage->m_pTextPadding[BORDERSIDE_LEFT]->IsEnabled());
    ClickCheck(pPage->m_pCheckApplyAll);
    Pick(pPage->m_pChoiceStyle[BORDERSIDE_TOP], BORDER_SOLID);
    for (tcBorder* b : {&pStyle->BorderL, &pStyle->BorderR, &pStyle->BorderT, &pStyle->BorderB})
        EXPECT_EQ(BORDER_SOLID, b->GetBorderStyle());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(BORDER_SOLID, pPage->m_pChoiceStyle[i]->GetSelection()) << i;
        EXPECT_TRUE(pPage->m_pTextWidth[i]->IsEnabled()) << i;
    }
    pPage->m_pTextWidth[BORDERSIDE_LEFT]->SetValue(L"2");
    for (tcBorder* b : {&pStyle->BorderL, &pStyle->BorderR, &pStyle->BorderT, &pStyle->BorderB})
        EXPECT_FLOAT_EQ(2.0f, b->GetWidth());
    // The box being edited keeps the typed text, while another side's box is refilled from the
    // stored number and shows it with six decimals.
    EXPECT_EQ("2", pPage->m_pTextWidth[BORDERSIDE_LEFT]->GetValue().ToStdString());
    EXPECT_EQ("2.000000", pPage->m_pTextWidth[BORDERSIDE_BOTTOM]->GetValue().ToStdString());

    // Unticked, an edit touches one side only.
    ClickCheck(pPage->m_pCheckApplyAll);
    pPage->m_pTextPadding[BORDERSIDE_RIGHT]->SetValue(L"3");
    EXPECT_FLOAT_EQ(3.0f, pStyle->BorderR.GetPadding());
    EXPECT_FLOAT_EQ(0.0f, pStyle->BorderL.GetPadding());
    Pick(pPage->m_pChoiceStyle[BORDERSIDE_BOTTOM], BORDER_NONE);
    EXPECT_EQ(BORDER_NONE, pStyle->BorderB.GetBorderStyle());
    EXPECT_EQ(BORDER_SOLID, pStyle->BorderT.GetBorderStyle());
    // Taking the style away disables the width box but keeps the stored width of 2.
    EXPECT_FALSE(pPage->m_pTextWidth[BORDERSIDE_BOTTOM]->IsEnabled());
    EXPECT_FLOAT_EQ(2.0f, pStyle->BorderB.GetWidth());
}

// The cases share one style and run in order: after ff0000 is stored, each rejected text must
// leave it in place. Five, three and seven characters fail on length, zz0000 on its letters. The
// last case shows that letter case is stored as typed.
TEST_F(StylesBorders, OnlySixHexDigitsStoreAColour)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    // Set before the row is loaded, so that the left side's colour box and button are enabled.
    pStyle->BorderL.SetBorderStyle(BORDER_DOTTED);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    wxTextCtrl* pBox = p->m_pBorders->m_pTextColour[BORDERSIDE_LEFT];
    const struct
    {
        const wchar_t* sTyped;
        const wchar_t* sStored;
    } aCases[] = {
        {L"ff0000", L"ff0000"}, {L"12345", L"ff0000"}, {L"000", L"ff0000"},
        {L"00ff00x", L"ff0000"}, {L"zz0000", L"ff0000"}, {L"00FF00", L"00FF00"},
    };
    for (const auto& c : aCases)
    {
        pBox->SetValue(c.sTyped);
        EXPECT_EQ(std::wstring(c.sStored), std::wstring(pStyle->BorderL.GetColour())) << wxString(c.sTyped);
    }
    pickedColour = wxColour(0, 0, 255);
    Press(static_cast<wxButton*>(p->FindWindow(ID_BORDER_BUTTON_L)));
    ASSERT_FALSE(startColours.empty());
    // The colour dialog starts from the stored 00FF00, which is (0, 255, 0). The picked (0, 0,
    // 255) is then stored as upper-case 0000FF.
    EXPECT_EQ(wxColour(0, 255, 0), startColours.back());
    EXPECT_EQ(L"0000FF", std::wstring(pStyle->BorderL.GetColour()));
}

TEST_F(StylesBorders, TheSampleIsThePreviewsHTMLOfTheStyle)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    CStylesBorders* pPage = p->m_pBorders;
    tcRecordingProvider* pRecorder = new tcRecordingProvider;
    CHtmlProvider* pReal = pPage->m_pSample;
    // The page now writes its sample to the recorder. The swap comes before the click so that the
    // first page for the row is caught as well.
    pPage->m_pSample = pRecorder;
    Click(ROW_SENSE);
    ASSERT_FALSE(pRecorder->asPages.empty());
    ClickCheck(pPage->m_pCheckApplyAll);
    Pick(pPage->m_pChoiceStyle[BORDERSIDE_LEFT], BORDER_DASHED);
    pPage->m_pTextWidth[BORDERSIDE_LEFT]->SetValue(L"2");
    pPage->m_pTextColour[BORDERSIDE_TOP]->SetValue(L"AA0000");
    // This reference points into the recorder's vector, so it must not be used after the rename
    // event below, which adds another page.
    const std::string& sPage = pRecorder->asPages.back();
    // The nonce may differ between two builds of the same page, so it is taken out of both before
    // they are compared.
    EXPECT_EQ(qtest::WithoutNonce(CStylesBorders::SampleHTML(pStyle)), qtest::WithoutNonce(sPage));
    EXPECT_NE(std::string::npos, sPage.find("nowrap=\"true\" style=\"font-family: Arial; margin: 6px; font-size: 1em\""));
    EXPECT_NE(std::string::npos, sPage.find("<p style=\"margin-left:9px\">"));
    EXPECT_NE(std::string::npos, sPage.find("Sample text"));
    EXPECT_NE(std::string::npos, sPage.find("dashed")) << sPage;
    EXPECT_NE(std::string::npos, sPage.find("AA0000")) << sPage;
    // 18 is the length of the closing tags: 4 for the paragraph and 7 each for body and html.
    EXPECT_EQ("</p></body></html>", sPage.substr(sPage.size() - 18));
    // Without a row the view gets an empty page.
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    EXPECT_EQ("", pRecorder->asPages.back());
    // Put back before the recorder is deleted, as TearDown destroys the page later and it must not
    // hold a dangling pointer then.
    pPage->m_pSample = pReal;
    delete pRecorder;
}
}
