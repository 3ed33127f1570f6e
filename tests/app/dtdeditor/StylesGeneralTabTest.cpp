// The General tab of the styles page: switch values to choice entries and
// back, sizes, fonts, colour fields and buttons, and refills that write
// nothing.
#include "vkStylesPageFixture.h"

#include "dtdeditor/DlgNumberingStyle.h"

namespace qdtd
{
namespace
{
using StylesGeneralTab = tcStylesPageTest;
}

// Checks the General tab in both directions between a style object and its controls. A test either
// writes a style's fields directly and clicks a row to load them, or works the controls with Pick,
// SetValue and Press and reads the style back. Direct writes do not tell the page, so a row has to
// be clicked afterwards to show them. The running count nChanged tells real edits, which raise it,
// from refills, which must not.
TEST_F(StylesGeneralTab, StoredSwitchesShowTheirEntriesAndInvertWithoutAnEntryShowsInherit)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    const struct
    {
        // A pointer to member lets one table cover different switches; pStyle->*c.pMember reads or
        // writes the field it names.
        int tcStyle::*pMember;
        wxChoice* pChoice;
        int nValue;
        // A value without an entry shows as "<Inherit>": 7 for subscript, or Off for superscript,
        // whose entry 1 is On.
        const char* sShown;
    } aCases[] = {
        {&tcStyle::nB, p->m_pChoiceBold, STYLE_INHERIT, "<Inherit>"},
        {&tcStyle::nB, p->m_pChoiceBold, STYLE_OFF, "Off"},
        {&tcStyle::nB, p->m_pChoiceBold, STYLE_ON, "On"},
        {&tcStyle::nB, p->m_pChoiceBold, STYLE_INVERT, "Invert"},
        {&tcStyle::nI, p->m_pChoiceItalics, STYLE_INVERT, "Invert"},
        {&tcStyle::nU, p->m_pChoiceUnderline, STYLE_ON, "On"},
        {&tcStyle::nU, p->m_pChoiceUnderline, STYLE_INVERT, "<Inherit>"},
        {&tcStyle::nSC, p->m_pChoiceSmallCaps, STYLE_OFF, "Off"},
        {&tcStyle::nC, p->m_pChoiceAllCaps, STYLE_INVERT, "<Inherit>"},
        {&tcStyle::nSup, p->m_pChoiceSuperscript, STYLE_ON, "On"},
        {&tcStyle::nSup, p->m_pChoiceSuperscript, STYLE_OFF, "<Inherit>"},
        {&tcStyle::nSup, p->m_pChoiceSuperscript, STYLE_INVERT, "<Inherit>"},
        {&tcStyle::nSub, p->m_pChoiceSubscript, STYLE_INVERT, "<Inherit>"},
        {&tcStyle::nSub, p->m_pChoiceSubscript, 7, "<Inherit>"},
    };
    for (const auto& c : aCases)
    {
        pStyle->*c.pMember = c.nValue;
        // Going through another row makes the click on Sense a change of row, which loads the
        // value just written.
        Click(ROW_ENTRY);
        Click(ROW_SENSE);
        EXPECT_EQ(c.sShown, Sel(c.pChoice)) << c.nValue;
        // Showing it wrote nothing back.
        EXPECT_EQ(c.nValue, pStyle->*c.pMember);
    }
    EXPECT_EQ(0, nChanged);
}

TEST_F(StylesGeneralTab, PickedEntriesStoreTheirSwitchValues)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    const struct
    {
        int tcStyle::*pMember;
        wxChoice* pChoice;
        // The entry index is not the stored value: entry 1 stores Off for italics but On for
        // superscript, which has no Off entry.
        int nEntry;
        int nStored;
    } aCases[] = {
        {&tcStyle::nB, p->m_pChoiceBold, 3, STYLE_INVERT},
        {&tcStyle::nB, p->m_pChoiceBold, 0, STYLE_INHERIT},
        {&tcStyle::nI, p->m_pChoiceItalics, 1, STYLE_OFF},
        {&tcStyle::nU, p->m_pChoiceUnderline, 2, STYLE_ON},
        {&tcStyle::nSC, p->m_pChoiceSmallCaps, 2, STYLE_ON},
        {&tcStyle::nC, p->m_pChoiceAllCaps, 1, STYLE_OFF},
        {&tcStyle::nSup, p->m_pChoiceSuperscript, 1, STYLE_ON},
        {&tcStyle::nSub, p->m_pChoiceSubscript, 1, STYLE_ON},
        {&tcStyle::nSub, p->m_pChoiceSubscript, 0, STYLE_INHERIT},
    };
    int nEvents = 0;
    for (const auto& c : aCases)
    {
        Pick(c.pChoice, c.nEntry);
        EXPECT_EQ(c.nStored, pStyle->*c.pMember) << c.nEntry;
        // The expected count goes up by one per pick, so a missing or doubled event fails at the
        // very case that caused it.
        EXPECT_EQ(++nEvents, nChanged);
    }
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(StylesGeneralTab, SizesShowTheirIntegerPartAndUnknownOnesKeepTheEntry)
{
    FillStyleSet(t, 0);
    tcStyles* pSet = t.doc.GetStyleSet(0);
    pSet->FindElementStyle(t.pEntryType)->fSize = 10.5f;
    // No entry matches 40, so this row leaves the size choice as it was.
    pSet->FindElementStyle(t.pSenseType)->fSize = 40.0f;
    // A size of -1 means inherit, and picking entry 0 below stores -1 again.
    pSet->FindElementStyle(t.pNoteType)->fSize = -1.0f;
    CStyles* p = OpenStyles();
    Click(ROW_ENTRY);
    EXPECT_EQ("10", Sel(p->m_pChoiceFontSize));
    // The order of clicks matters: "10" is what the entry row's 10.5 left in the choice, not
    // something read from this style.
    Click(ROW_SENSE);
    EXPECT_EQ("10", Sel(p->m_pChoiceFontSize));
    Click(ROW_NOTE);
    EXPECT_EQ("<Inherit>", Sel(p->m_pChoiceFontSize));
    // FindString looks up the position of "12", so the test does not depend on where the list has
    // it.
    Pick(p->m_pChoiceFontSize, p->m_pChoiceFontSize->FindString(L"12"));
    EXPECT_FLOAT_EQ(12.0f, pSet->FindElementStyle(t.pNoteType)->fSize);
    Pick(p->m_pChoiceFontSize, 0);
    EXPECT_FLOAT_EQ(-1.0f, pSet->FindElementStyle(t.pNoteType)->fSize);
}

TEST_F(StylesGeneralTab, FontsComeFromTheInstalledListAfterTheMissingOnes)
{
    FillStyleSet(t, 0);
    tcStyles* pSet = t.doc.GetStyleSet(0);
    // Stored before the page opens, so that its font list can take in this name, which is not
    // installed.
    pSet->FindElementStyle(t.pEntryType)->sFont = L"Zeta Lost";
    pSet->FindElementStyle(t.pSenseType)->sFont = L"Beta Serif";
    CStyles* p = OpenStyles();
    wxChoice* pFont = p->m_pChoiceFont;
    // "<Inherit>", the missing names in order (the default styles may
    // name some too), then the installed ones in their order.
    const unsigned n = pFont->GetCount();
    // Five is "<Inherit>", one missing font and three installed ones. The checks count back from
    // the end because the number of missing names may vary; n is unsigned, so n - 4 would wrap on
    // a shorter list.
    ASSERT_GE(n, 5u);
    EXPECT_EQ("<Inherit>", pFont->GetString(0).ToStdString());
    EXPECT_EQ("Zeta Lost", pFont->GetString(n - 4).ToStdString());
    EXPECT_EQ("Alpha Sans", pFont->GetString(n - 3).ToStdString());
    EXPECT_EQ("Gamma Mono", pFont->GetString(n - 1).ToStdString());
    Click(ROW_SENSE);
    EXPECT_EQ("Beta Serif", Sel(pFont));
    Click(ROW_ENTRY);
    EXPECT_EQ("Zeta Lost", Sel(pFont));
    Pick(pFont, static_cast<int>(n - 1));
    EXPECT_EQ(L"Gamma Mono", pSet->FindElementStyle(t.pEntryType)->sFont);
    // Entry 0 stores an empty font name, which is how a style inherits its font.
    Pick(pFont, 0);
    EXPECT_TRUE(pSet->FindElementStyle(t.pEntryType)->sFont.empty());
}

TEST_F(StylesGeneralTab, ColourTextsAreStoredAsTypedAndOnlySixCharactersPaintTheButton)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    // Taken before a colour is typed, as the reference for a button that is not painted.
    const wxColour normal = p->m_pButtonColourF->GetBackgroundColour();
    // SetValue sends a text event as typing does, where ChangeValue would not, so the page's
    // handler runs.
    p->m_pTextColourF->SetValue(L"ff0000");
    EXPECT_EQ(L"ff0000", pStyle->sColourF);
    EXPECT_EQ("ff0000", p->m_pButtonColourF->GetLabel().ToStdString());
    EXPECT_EQ(wxColour(255, 0, 0), p->m_pButtonColourF->GetBackgroundColour());
    p->m_pTextColourF->SetValue(L"f00");
    EXPECT_EQ(L"f00", pStyle->sColourF);
    EXPECT_EQ("...", p->m_pButtonColourF->GetLabel().ToStdString());
    EXPECT_EQ(normal, p->m_pButtonColourF->GetBackgroundColour());
    // Two texts were set, with one change each; the short "f00" counts like the full one.
    EXPECT_EQ(2, nChanged);

    // The dialog starts on the field's colour and writes upper case.
    p->m_pTextColourB->SetValue(L"00ff00");
    // The colour the picker will return; startColours records the colour it was opened with.
    pickedColour = wxColour(255, 0, 0);
    Press(p->m_pButtonColourB);
    ASSERT_EQ(1u, startColours.size());
    EXPECT_EQ(wxColour(0, 255, 0), startColours[0]);
    // The picked colour is written as "FF0000", while the typed "ff0000" above kept its lower
    // case.
    EXPECT_EQ(L"FF0000", pStyle->sColourB);
    EXPECT_EQ("FF0000", p->m_pTextColourB->GetValue().ToStdString());
    // Cancelled: nothing changes.
    pickedColour = wxColour();
    const int nBefore = nChanged;
    // An invalid, default-made wxColour stands for a cancelled picker.
    Press(p->m_pButtonColourB);
    EXPECT_EQ(L"FF0000", pStyle->sColourB);
    EXPECT_EQ(nBefore, nChanged);
    Press(p->m_pButtonClearColourB);
    EXPECT_TRUE(pStyle->sColourB.empty());
    EXPECT_EQ("...", p->m_pButtonColourB->GetLabel().ToStdString());
}

TEST_F(StylesGeneralTab, ShowingAStyleWritesNothing)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pSenseType);
    pStyle->sBeforeI = L"(";
    pStyle->sAfterO = L")";
    pStyle->sColourF = L"abc";
    // Superscript and underline have no Invert entry, and the size choice has no 40. A refill that
    // wrote its controls back would therefore lose these values and show up in the comparison.
    pStyle->nSup = STYLE_INVERT;
    pStyle->nU = STYLE_INVERT;
    pStyle->fSize = 40.0f;
    pStyle->BorderL.SetBorderStyle(BORDER_SOLID);
    pStyle->fIndent = 3.25f;
    // Cleared after the direct writes, so the flag can be set by the page alone.
    t.doc.ClearDirty();
    // One text of the whole style is compared at the end, which also covers fields that have no
    // check of their own.
    const std::string sBefore = CSV(pStyle);
    CStyles* p = OpenStyles();
    // Sense is loaded, left and loaded again, so both leaving a row and returning to it are
    // covered.
    for (int nRow : {ROW_SENSE, ROW_ENTRY, ROW_SENSE})
        Click(nRow);
    EXPECT_EQ("(", p->m_pTextBeforeI->GetValue().ToStdString());
    EXPECT_EQ("abc", p->m_pTextColourF->GetValue().ToStdString());
    EXPECT_EQ(sBefore, CSV(pStyle));
    EXPECT_EQ(0, nChanged);
    EXPECT_FALSE(t.doc.IsDirty());
}

TEST_F(StylesGeneralTab, NumberingAndGroupFieldsFollowTheRowKind)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    const struct
    {
        int nRow;
        // Of these four rows only ROW_NUMBER enables the numbering button, and ROW_GLOSS enables
        // neither field.
        bool bNumbering;
        bool bGroup;
    } aCases[] = {
        {ROW_ENTRY, false, true},
        {ROW_GLOSS, false, false},
        {ROW_ONE, false, true},
        {ROW_NUMBER, true, false},
    };
    for (const auto& c : aCases)
    {
        Click(c.nRow);
        EXPECT_EQ(c.bNumbering, p->m_pButtonNumbering->IsEnabled()) << c.nRow;
        EXPECT_EQ(c.bGroup, p->m_pTextBetween->IsEnabled()) << c.nRow;
        // The bold switch applies to all four kinds of row, so a disabled one would mean the whole
        // tab was off.
        EXPECT_TRUE(p->m_pChoiceBold->IsEnabled()) << c.nRow;
    }
}
}

namespace qdtd
{
TEST_F(StylesGeneralTab, EditNumberingCopiesTheLevelsBackUnlessCancelled)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    Click(ROW_NUMBER);
    tcStyleAttribute* pStyle = t.doc.GetStyleSet(0)->FindAttributeStyle(t.pExampleType, pNumber);
    ASSERT_NE(nullptr, pStyle);
    // Starts from no levels, so a count of 0 after the cancel means nothing was copied.
    pStyle->aAutoNumber.clear();
    const struct
    {
        int nAnswer;
        size_t nLevels;
        // Cancel comes before OK because both cases share one style: after OK it holds two levels,
        // and the expected 0 could no longer be met.
        int nEvents;
    } aCases[] = {{wxID_CANCEL, 0, 0}, {wxID_OK, 2, 1}};
    for (const auto& c : aCases)
    {
        const int nBefore = nChanged;
        // The driver is handed the dialog while it is modal, and EndModal lets the Press below
        // return. Dialogs of other types fail the cast and are left alone.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (auto* pNumbering = dynamic_cast<CDlgNumberingStyle*>(pDialog))
            {
                // Both cases put two levels into the dialog, so the answer alone decides whether
                // they reach the style.
                pNumbering->m_aLevels.assign(2, tcAutoNumber());
                pNumbering->EndModal(c.nAnswer);
            }
        });
        Press(p->m_pButtonNumbering);
        // The lambda refers to c, a variable of this round, so it is removed before the round
        // ends.
        tPromptSetDialogDriver(nullptr);
        EXPECT_EQ(c.nLevels, pStyle->aAutoNumber.size()) << c.nAnswer;
        EXPECT_EQ(c.nEvents, nChanged - nBefore) << c.nAnswer;
    }
}
}
