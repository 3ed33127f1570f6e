// The numbering style dialog on a copy of one attribute style's levels:
// adding, replacing and removing levels, the three switches, the schemes'
// names and samples, and OK or Cancel through the real modal loop.
#include "vkStylePagesSupport.h"
#include "vkPressButton.h"

#include "dtdeditor/DlgNumberingStyle.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace qdtd
{
namespace
{
// Each test works on the style of one attribute, Sense::Gloss, in style set 0. The helpers below
// read pNumbering, so Dialog() or a modal driver has to set it before any of them is called.
class NumberingStyleDialog : public tcDTDDialogTest
{
protected:
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        // The set has to be filled before FindAttributeStyle looks for the Gloss style, since
        // pStyle is taken from it.
        FillStyleSet(t, 0);
        pSet = t.doc.GetStyleSet(0);
        pGloss = t.pSenseType->GetAttribute(0);
        pStyle = pSet->FindAttributeStyle(t.pSenseType, pGloss);
        // Cleared last, because the preparation above edits the document. From here on IsDirty()
        // tells whether the dialog wrote something.
        t.doc.ClearDirty();
    }
    void TearDown() override
    {
        // A driver lambda may hold references to a test's locals, which are gone by now, so it is
        // dropped before anything else.
        tPromptSetDialogDriver(nullptr);
        if (pNumbering)
        {
            pNumbering->Hide();
            // Deleted directly instead of through Destroy(), which wxWidgets defers for top-level
            // windows, so the dialog is gone before the base fixture tears down.
            delete pNumbering;
        }
        pNumbering = nullptr;
        tcDTDDialogTest::TearDown();
    }
    // Shows the dialog without a modal loop, so a test can press buttons and look at members
    // between steps. The fixture keeps the pointer and deletes the dialog in TearDown.
    CDlgNumberingStyle* Dialog()
    {
        pNumbering = new CDlgNumberingStyle(&t.doc, nullptr, t.pSenseType, pGloss, pSet);
        pNumbering->Show();
        qtest::PumpEvents(10);
        return pNumbering;
    }
    // One string per row, the level number and the scheme name joined by a space, e.g. "1 i,ii,iii
    // ...".
    std::vector<std::string> Levels()
    {
        std::vector<std::string> a;
        for (long i = 0; i < pNumbering->m_pLevelList->GetItemCount(); ++i)
            a.push_back(Text(pNumbering->m_pLevelList, i, 0) + " " + Text(pNumbering->m_pLevelList, i, 1));
        return a;
    }
    // One digit per check box in the order always, two or more, two or more deep. "010" means that
    // just the middle one is ticked.
    std::string Switches()
    {
        std::string s;
        for (wxCheckBox* p : {pNumbering->m_pChkAlways, pNumbering->m_pChkTwoOrMore, pNumbering->m_pChkTwoOrMoreDeep})
            s += p->GetValue() ? "1" : "0";
        return s;
    }
    // The Replace button is not part of this check, although LevelControlsDisabled() includes it.
    // A test that expects Replace to be enabled asks for it separately.
    bool LevelControlsEnabled()
    {
        return pNumbering->m_pBtnRemove->IsEnabled() && pNumbering->m_pShowText->IsEnabled() &&
               pNumbering->m_pChkAlways->IsEnabled() && pNumbering->m_pChkTwoOrMore->IsEnabled() &&
               pNumbering->m_pChkTwoOrMoreDeep->IsEnabled();
    }
    // Not the negation of LevelControlsEnabled(): with some controls on and others off both return
    // false, so either check fails on a half-updated dialog.
    bool LevelControlsDisabled()
    {
        return !pNumbering->m_pBtnRemove->IsEnabled() && !pNumbering->m_pShowText->IsEnabled() &&
               !pNumbering->m_pChkAlways->IsEnabled() && !pNumbering->m_pChkTwoOrMore->IsEnabled() &&
               !pNumbering->m_pChkTwoOrMoreDeep->IsEnabled() && !pNumbering->m_pBtnReplace->IsEnabled();
    }

    tcStyles* pSet = nullptr;
    tcAttribute* pGloss = nullptr;
    tcStyleAttribute* pStyle = nullptr;
    // Owned by the fixture when Dialog() made it. In the modal test it is borrowed inside the
    // driver and must be null again before the modal loop ends.
    CDlgNumberingStyle* pNumbering = nullptr;
};
}

TEST(NumberingSchemes, NamesDescriptionsAndSamples)
{
    struct tsCase
    {
        int nScheme;
        const wchar_t* sName;
        const wchar_t* sDescription;
        const wchar_t* sSample;
    };
    // The last two rows are numbers without a scheme, which give "?" for both texts. Their null
    // sample skips the sample check.
    const tsCase aCases[] = {
        {0, L"-", L"(Hide numbers)", L""},
        {1, L"1,2,3 ...", L"Numerical digits", L"1 2 3"},
        {2, L"a,b,c ... z", L"Latin - lowercase", L"a b c"},
        {3, L"A,B,C ... Z", L"Latin - uppercase", L"A B C"},
        {4, L"i,ii,iii ...", L"Roman numerals - lowercase", L"i ii iii"},
        {5, L"I,II,III ...", L"Roman numerals - uppercase", L"I II III"},
        {16, L"\u03b1, \u03b2, \u03b3 ... (alpha, beta, gamma, ...)",
         L"Lowercase Greek alphabetic letters, e.g. alpha, beta, gamma", L"\u03b1 \u03b2 \u03b3"},
        {-1, L"?", L"?", nullptr},
        {17, L"?", L"?", nullptr},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.nScheme);
        EXPECT_EQ(std::wstring(c.sName), tGetNumberingSchemeName(c.nScheme));
        EXPECT_EQ(std::wstring(c.sDescription), tGetNumberingSchemeDescription(c.nScheme));
        if (c.sSample)
        {
            EXPECT_EQ(std::wstring(c.sSample), tGetNumberingSchemeSample(c.nScheme).ToStdWstring());
        }
    }
    // Every scheme but "hide" shows three numbers.
    for (int i = 1; i < AUTONUMBER_MAX; ++i)
    {
        const wxString sSample = tGetNumberingSchemeSample(i);
        // Two blanks separate three numbers, and three single characters with two blanks make
        // five, as in "1 2 3". Longer numerals such as "i ii iii" exceed that.
        EXPECT_EQ(2, sSample.Freq(L' ')) << i;
        EXPECT_GE(sSample.length(), 5u) << i;
    }
}

TEST_F(NumberingStyleDialog, AStyleWithoutLevelsOffersOnlyAdd)
{
    CDlgNumberingStyle* p = Dialog();
    // One row per scheme, with "hide" at row 0, so a row index in this list is also the scheme
    // number. The clicks in the other tests rely on that.
    EXPECT_EQ(AUTONUMBER_MAX, p->m_pSchemeList->GetItemCount());
    EXPECT_EQ("(Hide numbers)", Text(p->m_pSchemeList, 0, 1));
    EXPECT_EQ("1 2 3", Text(p->m_pSchemeList, 1, 2));
    EXPECT_EQ(0, p->m_nScheme);
    // -1 stands for no selected level. The scheme list does start with a choice, row 0, so Add has
    // a scheme to work with.
    EXPECT_EQ(-1, p->m_nLevel);
    EXPECT_EQ(0, p->m_pLevelList->GetItemCount());
    EXPECT_TRUE(p->m_pBtnAdd->IsEnabled());
    EXPECT_TRUE(LevelControlsDisabled());
    std::vector<std::string> aCaptions;
    // The caption is searched for by its text among the direct children, so neither its position
    // nor the other labels matter.
    for (wxWindow* pChild : p->GetChildren())
        if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
            aCaptions.push_back(pText->GetLabel().ToStdString());
    EXPECT_NE(aCaptions.end(), std::find(aCaptions.begin(), aCaptions.end(), "Attribute: Sense::Gloss"));
}

TEST_F(NumberingStyleDialog, AddReplaceAndRemoveRenumberTheLevels)
{
    CDlgNumberingStyle* p = Dialog();
    ClickRow(p->m_pSchemeList, 4);
    qtest::PressButton(p, ID_NUMBERING_ADD);
    EXPECT_EQ((std::vector<std::string>{"1 i,ii,iii ..."}), Levels());
    EXPECT_EQ(0, p->m_nLevel);
    // A new level starts with "always" ticked and the other two switches off.
    EXPECT_EQ("100", Switches());
    EXPECT_TRUE(LevelControlsEnabled());
    EXPECT_TRUE(p->m_pBtnReplace->IsEnabled());

    // The switches of each level are its own.
    ClickCheck(p->m_pChkTwoOrMore);
    ClickCheck(p->m_pChkAlways);
    EXPECT_FALSE(p->m_aLevels[0].bAlways);
    EXPECT_TRUE(p->m_aLevels[0].bBreadth);
    EXPECT_FALSE(p->m_aLevels[0].bDepth);
    ClickRow(p->m_pSchemeList, 2);
    qtest::PressButton(p, ID_NUMBERING_ADD);
    // The second level starts at "100" again, not at the first level's "010", so this click makes
    // it "101".
    ClickCheck(p->m_pChkTwoOrMoreDeep);
    ClickRow(p->m_pSchemeList, 3);
    qtest::PressButton(p, ID_NUMBERING_ADD);
    EXPECT_EQ((std::vector<std::string>{"1 i,ii,iii ...", "2 a,b,c ... z", "3 A,B,C ... Z"}), Levels());
    EXPECT_EQ(2, p->m_nLevel);
    // Going back to earlier rows has to load their switches from m_aLevels; the check boxes still
    // show the third level's "100" before this click.
    ClickRow(p->m_pLevelList, 0);
    EXPECT_EQ("010", Switches());
    ClickRow(p->m_pLevelList, 1);
    EXPECT_EQ("101", Switches());

    // Replace changes the scheme and keeps the switches.
    ClickRow(p->m_pSchemeList, 5);
    qtest::PressButton(p, ID_NUMBERING_REPLACE);
    EXPECT_EQ("2 I,II,III ...", Levels()[1]);
    EXPECT_EQ(AUTONUMBER_ROMANU, p->m_aLevels[1].eStyle);
    EXPECT_TRUE(p->m_aLevels[1].bAlways);
    EXPECT_TRUE(p->m_aLevels[1].bDepth);

    // Removing the first of three levels moves the others up. "2 I,II,III ..." becomes "1 I,II,III
    // ...", because the number is the position and not part of the level.
    ClickRow(p->m_pLevelList, 0);
    qtest::PressButton(p, ID_NUMBERING_REMOVE);
    EXPECT_EQ((std::vector<std::string>{"1 I,II,III ...", "2 A,B,C ... Z"}), Levels());
    ASSERT_EQ(2u, p->m_aLevels.size());
    EXPECT_EQ(AUTONUMBER_ROMANU, p->m_aLevels[0].eStyle);
    // No neighbour is selected after a removal, hence the disabled controls.
    EXPECT_EQ(-1, p->m_nLevel);
    EXPECT_TRUE(LevelControlsDisabled());
    EXPECT_TRUE(p->m_pBtnAdd->IsEnabled());
    // Without a level the handlers refuse as well.
    qtest::PressButton(p, ID_NUMBERING_REMOVE);
    qtest::PressButton(p, ID_NUMBERING_REPLACE);
    EXPECT_EQ(2u, p->m_aLevels.size());
    EXPECT_EQ(AUTONUMBER_ROMANU, p->m_aLevels[0].eStyle);
    // Everything stayed in the dialog's copy.
    EXPECT_TRUE(pStyle->aAutoNumber.empty());
    StyleShot("dtd_numbering_style.png");
}

TEST_F(NumberingStyleDialog, CancelLeavesTheStyleAndOKStoresTheEditedLevels)
{
    tcAutoNumber stored;
    stored.eStyle = 20;
    stored.bBreadth = true;
    pStyle->aAutoNumber = {stored};
    // Cancel has to run first: both passes share pStyle, and OK leaves two levels in it, which
    // would break the expectation of one.
    for (int nEnd : {wxID_CANCEL, wxID_OK})
    {
        SCOPED_TRACE(nEnd);
        std::vector<std::string> aShown;
        // Plays the user inside the modal loop. It borrows the dialog through pNumbering so that
        // Levels() works, adds scheme 1 and ends the loop with the button under test.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* p = dynamic_cast<CDlgNumberingStyle*>(pDialog);
            if (!p)
                return;
            pNumbering = p;
            aShown = Levels();
            ClickRow(p->m_pSchemeList, 1);
            qtest::PressButton(p, ID_NUMBERING_ADD);
            // This dialog is not the fixture's. With the pointer left set, TearDown would hide and
            // delete it as if Dialog() had made it.
            pNumbering = nullptr;
            p->EndModal(nEnd);
        });
        tcEventCount styles(Evt_StylesChanged);
        const bool bStored = tEditNumberingStyle(&t.doc, nullptr, t.pSenseType, pGloss, pSet);
        tPromptSetDialogDriver(nullptr);
        // An unknown stored scheme shows "?" and is kept as it is.
        EXPECT_EQ((std::vector<std::string>{"1 ?"}), aShown);
        if (nEnd == wxID_CANCEL)
        {
            EXPECT_FALSE(bStored);
            ASSERT_EQ(1u, pStyle->aAutoNumber.size());
            EXPECT_FALSE(t.doc.IsDirty());
            EXPECT_EQ(0, styles.n);
        }
        else
        {
            EXPECT_TRUE(bStored);
            // The stored level stays first with its scheme 20 and its breadth switch, and the
            // added one follows with the default "always".
            ASSERT_EQ(2u, pStyle->aAutoNumber.size());
            EXPECT_EQ(20, pStyle->aAutoNumber[0].eStyle);
            EXPECT_TRUE(pStyle->aAutoNumber[0].bBreadth);
            EXPECT_EQ(AUTONUMBER_NUMBERS, pStyle->aAutoNumber[1].eStyle);
            EXPECT_TRUE(pStyle->aAutoNumber[1].bAlways);
            EXPECT_TRUE(t.doc.IsDirty());
        }
    }
    // An attribute without a style in the set opens nothing.
    EXPECT_FALSE(tEditNumberingStyle(&t.doc, nullptr, t.pDictType, t.pDictType->GetAttribute(0), pSet));
}
}
