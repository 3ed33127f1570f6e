// The style pages' actions of the editor's stress tester: their ids, names,
// kinds and weights, and a seeded run on the open editor in styles mode.
#include "vkStylesPageFixture.h"

#include "gui/vkStressTestControls.h"

#include <cstdio>
#include <cstdlib>

namespace qdtd
{
namespace
{
using StylesTester = tcStylesPageTest;
}

// Actions are checked by position, so their order counts as well as their content. Two actions
// come before the style pages' own, which gives 2 + 29 = 31.
TEST_F(StylesTester, RegistersTwentyNineActionsAfterTheDialogsOwn)
{
    Open(1);
    tcStressTest_DlgDTD tester(pDlg, 1);
    tcActionList& list = tester.GetActionList();
    ASSERT_EQ(31u, list.GetNumActions());
    const struct
    {
        unsigned uID;
        const char* sName;
        const char* sKind;
    } aCases[] = {
        {10599, "List_StyleSetsList", "tcAction_wxListCtrlRandomSelect"},
        {9901, "List_Order", "tcAction_wxListCtrlRandomSelect"},
        {9899, "ListOrder_StyleSets", "tcAction_wxListCtrlRandomSelect"},
        {9905, "List_StyleSets", "tcAction_wxListCtrlRandomSelect"},
        {9907, "List_Styles", "tcAction_wxListCtrlRandomSelect"},
        {9963, "List_Masks", "tcAction_wxListCtrlRandomSelect"},
        {9962, "ListMasks_StyleSets", "tcAction_wxListCtrlRandomSelect"},
        {9918, "Text_BeforeI", "tcActionRandomText"},
        {9920, "Text_BeforeO", "tcActionRandomText"},
        {9928, "Text_BeforeG", "tcActionRandomText"},
        {9919, "Text_AfterI", "tcActionRandomText"},
        {9921, "Text_AfterO", "tcActionRandomText"},
        {9929, "Text_AfterG", "tcActionRandomText"},
        {9930, "Text_Between", "tcActionRandomText"},
        {9922, "Text_ColourF", "tcActionRandomText"},
        {9923, "Text_ColourB", "tcActionRandomText"},
        {9908, "Choice_FontFace", "tcActionRandomChoiceSelect"},
        {9909, "Choice_FontSize", "tcActionRandomChoiceSelect"},
        {9910, "Choice_Bold", "tcActionRandomChoiceSelect"},
        {9911, "Choice_Italics", "tcActionRandomChoiceSelect"},
        {9912, "Choice_Underline", "tcActionRandomChoiceSelect"},
        {9913, "Choice_Superscript", "tcActionRandomChoiceSelect"},
        {9914, "Choice_Subscript", "tcActionRandomChoiceSelect"},
        {9915, "Choice_SmallCaps", "tcActionRandomChoiceSelect"},
        {9916, "Choice_AllCaps", "tcActionRandomChoiceSelect"},
        {9947, "Choice_Top_Style", "tcActionRandomChoiceSelect"},
        {9939, "Choice_Left_Style", "tcActionRandomChoiceSelect"},
        {9943, "Choice_Right_Style", "tcActionRandomChoiceSelect"},
        {9951, "Choice_Bottom_Style", "tcActionRandomChoiceSelect"},
    };
    // The offset of 2 skips the dialog's own actions: table row 0 is action 2 and row 28 is action
    // 30, the last.
    for (unsigned i = 0; i < 29; ++i)
    {
        const tcAction* p = list.GetActionByIndex(i + 2);
        ASSERT_NE(nullptr, p) << i;
        EXPECT_EQ(aCases[i].uID, p->m_uID) << i;
        EXPECT_EQ(aCases[i].sName, p->m_sName) << i;
        EXPECT_EQ(aCases[i].sKind, p->m_sDescription) << i;
        EXPECT_EQ(1u, p->m_uWeight) << i;
    }
}

// The foreground action draws from the digits 0 to 5 and the background action from the letters A
// to F. Both give six hex digits, a colour that the page accepts, so random runs really change
// styles.
TEST_F(StylesTester, TheColourActionsWriteSixCharactersOfTheirAlphabet)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    tcStressTest_DlgDTD tester(pDlg, 1);
    // A fixed seed repeats the same texts on each run with the same C library.
    std::srand(77);
    for (int i = 0; i < 20; ++i)
    {
        // The action is run directly by its id, so the result does not depend on which action a
        // tick would choose.
        tester.GetActionList().GetActionByID(ID_STYLE_COLOURF)->m_pAction->DoAction();
        tester.GetActionList().GetActionByID(ID_STYLE_COLOURB)->m_pAction->DoAction();
        const wxString sF = p->m_pTextColourF->GetValue(), sB = p->m_pTextColourB->GetValue();
        ASSERT_EQ(6u, sF.length());
        ASSERT_EQ(6u, sB.length());
        EXPECT_EQ(wxString::npos, sF.find_first_not_of(L"012345")) << sF;
        EXPECT_EQ(wxString::npos, sB.find_first_not_of(L"ABCDEF")) << sB;
    }
    // The box and the style agree after the last round, so the random text went through the page's
    // normal edit handler.
    EXPECT_EQ(p->m_pTextColourF->GetValue().ToStdWstring(),
              t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType)->sColourF);
}

// Random actions run on a page with two sets and filled styles, so that list selections have
// something to switch between. The test passes if no wxWidgets assertion was raised and the styles
// page is still there.
TEST_F(StylesTester, TwoThousandSeededTicksOnTheOpenEditorRaiseNoAssertion)
{
    FillStyleSet(t, 0);
    t.doc.AddStyleSet(tCloneStyleSet(t.doc.GetStyleSet(0), L"Second"));
    OpenStyles();
    // Static, because the assertion handler is a plain function pointer and its lambda can capture
    // nothing. A static keeps its value when the test is repeated in one process, hence the reset
    // on the next line.
    static int s_nAsserts;
    s_nAsserts = 0;
    // Replaces the default handler, so an assertion is counted and printed and the run goes on.
    const wxAssertHandler_t fOld =
        wxSetAssertHandler([](const wxString& sFile, int nLine, const wxString&, const wxString& sCond,
                              const wxString&) {
            ++s_nAsserts;
            std::fprintf(stderr, "assertion %s:%d %s\n", static_cast<const char*>(sFile.utf8_str()), nLine,
                         static_cast<const char*>(sCond.utf8_str()));
        });
    tcStressTest_DlgDTD tester(pDlg, 1);
    std::srand(4242);
    for (int i = 0; i < 2000; ++i)
    {
        tester.Tick();
        // A tick can leave the tester without its dialog. It is given back, so that the remaining
        // ticks still have something to act on.
        if (!tester.m_pDlg)
            tester.m_pDlg = pDlg;
        // Events are pumped at ticks 0, 50 and so on up to 1950, 40 times in all. That lets
        // pending events run without slowing down every tick.
        if (i % 50 == 0)
            qtest::PumpEvents(1);
    }
    // Pumped before the old handler returns, so assertions from late events are counted too.
    qtest::PumpEvents(10);
    wxSetAssertHandler(fOld);
    EXPECT_EQ(0, s_nAsserts);
    EXPECT_NE(nullptr, pDlg->m_pStyles);
}
}
