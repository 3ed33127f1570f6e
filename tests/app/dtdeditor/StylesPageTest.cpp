// The styles page: its style-set and style lists, missing styles, the
// signpost, the element selection of the dialog and smart-style stepping.
#include "vkStylesPageFixture.h"

#include "options/vkFieldEditControl.h"

#include <wx/listctrl.h>

namespace qdtd
{
namespace
{
using StylesPage = tcStylesPageTest;
}

// Attributes follow their element type and are indented by four spaces, so the row constants
// depend on the order of the schema. A numeric attribute names its kind in the second column.
TEST_F(StylesPage, ListsElementTypesThenTheirAttributesWithoutStructuralTypes)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    wxListCtrl* pList = p->m_pListStyles;
    ASSERT_EQ(ROW_COUNT, pList->GetItemCount());
    const struct
    {
        int nRow;
        const char* sName;
        const char* sType;
    } aCases[] = {
        {ROW_ENTRY, "Entry", "Element"},          {ROW_LEMMASIGN, "    LemmaSign", "Attribute"},
        {ROW_SENSE, "Sense", "Element"},          {ROW_ONE, "    One", "Attribute"},
        {ROW_EXAMPLE, "Example", "Element"},      {ROW_NUMBER, "    Number", "Attribute (integer)"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.sName, Text(pList, c.nRow, 0)) << c.nRow;
        EXPECT_EQ(c.sType, Text(pList, c.nRow, 1)) << c.nRow;
    }
    // The root and section types have no row at all, whichever position they might have taken.
    for (long i = 0; i < pList->GetItemCount(); ++i)
    {
        EXPECT_NE("Dictionary", Text(pList, i, 0));
        EXPECT_NE("Language", Text(pList, i, 0));
    }
    // No row is current, so the General tab is disabled.
    EXPECT_EQ(-1, p->m_nCurStyle);
    EXPECT_FALSE(p->m_pChoiceBold->IsEnabled());
    EXPECT_TRUE(pList->IsEnabled());
}

// With three sets and no current one, the page falls back to index 2, the last. From there on the
// page keeps its own choice, which the test follows through a click and two deletions.
TEST_F(StylesPage, NoCurrentSetChoosesTheLastAndTheDocumentsSetStays)
{
    FillStyleSet(t, 0);
    t.doc.GetStyleSet(0)->SetName(L"First");
    t.doc.AddStyleSet(tCloneStyleSet(t.doc.GetStyleSet(0), L"Second"));
    t.doc.AddStyleSet(tCloneStyleSet(t.doc.GetStyleSet(0), L"Third"));
    // -1 means that the document has no current set. The page must cope with it without changing
    // it.
    t.doc.SetCurrentStyleSet(-1);
    CStyles* p = OpenStyles();
    EXPECT_EQ(2, p->m_nCurStyleSet);
    EXPECT_EQ(t.doc.GetStyleSet(2), p->m_pStyleSet);
    EXPECT_EQ(2, SelectedRow(p->m_pListStyleSets));

    ClickRow(p->m_pListStyleSets, 0);
    EXPECT_EQ(t.doc.GetStyleSet(0), p->m_pStyleSet);
    // Choosing a set on the page does not make it the document's current set.
    EXPECT_EQ(-1, t.doc.GetCurrentStyleSet());

    // Deleted elsewhere: the same index, or the last set past the end.
    ClickRow(p->m_pListStyleSets, 2);
    // The page is on index 2 when that set goes. Two sets remain, so 2 is past the end and the
    // page moves to 1.
    t.doc.DeleteStyleSet(2);
    Evt_StyleSetDeleted.Trigger(&t.doc, nullptr);
    qtest::PumpEvents(5);
    ASSERT_EQ(2, p->m_pListStyleSets->GetItemCount());
    EXPECT_EQ(1, p->m_nCurStyleSet);
    EXPECT_EQ(t.doc.GetStyleSet(1), p->m_pStyleSet);
    // Now one set remains: index 1 is past the end again and becomes 0. The page must also take
    // the new pointer, since the set at index 0 is another object than before.
    t.doc.DeleteStyleSet(0);
    Evt_StyleSetDeleted.Trigger(&t.doc, nullptr);
    qtest::PumpEvents(5);
    EXPECT_EQ(0, p->m_nCurStyleSet);
    EXPECT_EQ(t.doc.GetStyleSet(0), p->m_pStyleSet);
    EXPECT_EQ(-1, p->m_nCurStyle);
}

// A click returns what was logged during it, so each count covers one click. The set is empty, and
// the first visit to a row has to create its style.
TEST_F(StylesPage, AMissingStyleIsCreatedOnceWithOneVisibleWarning)
{
    // The set starts without any style.
    CStyles* p = OpenStyles();
    tcStyles* pSet = t.doc.GetStyleSet(0);
    ASSERT_EQ(0u, pSet->GetNumStyles());
    const std::string sFirst = Click(ROW_ENTRY);
    EXPECT_EQ(1u, Count(sFirst, "Visible warning: Adding missing element style [Entry]")) << sFirst;
    tcStyleElement* pStyle = pSet->FindElementStyle(t.pEntryType);
    ASSERT_NE(nullptr, pStyle);
    // The new style comes with a default separator and is not blank.
    EXPECT_EQ(L", ", pStyle->sBetween);
    // Filling the gap is not an edit by the user: no change is reported and the document stays
    // clean.
    EXPECT_EQ(0, nChanged);
    EXPECT_FALSE(t.doc.IsDirty());

    const std::string sAttr = Click(ROW_GLOSS);
    EXPECT_EQ(1u, Count(sAttr, "Visible warning: Adding missing attribute style [Sense:Gloss]")) << sAttr;
    // The second visit finds the style made before, so there is no warning and the pointer is the
    // same.
    const std::string sAgain = Click(ROW_ENTRY);
    EXPECT_EQ(0u, Count(sAgain, "Visible warning")) << sAgain;
    EXPECT_EQ(pStyle, pSet->FindElementStyle(t.pEntryType));
    EXPECT_EQ(" Styles / Entry", p->m_pSignpost->GetValue().ToStdString());
    Click(ROW_GLOSS);
    // The signpost joins element and attribute with two colons, where the warning above uses one.
    EXPECT_EQ(" Styles / Sense::Gloss", p->m_pSignpost->GetValue().ToStdString());
}

// The page opens on the empty second set, and the click creates the style for One there. Moving to
// the first set keeps the row, so that set, which is empty too, needs the same style at once.
TEST_F(StylesPage, SwitchingSetsKeepsTheRowAndCreatesItsStyleInTheOldSetFirst)
{
    t.doc.GetStyleSet(0)->SetName(L"First");
    t.doc.AddStyleSet(new tcStyles(L"Second"));
    t.doc.SetCurrentStyleSet(1);
    CStyles* p = OpenStyles();
    Click(ROW_ONE);
    ASSERT_NE(nullptr, t.doc.GetStyleSet(1)->FindAttributeStyle(t.pSenseType, pOne));
    // The capture covers the switch alone. A count of one means that the style was created once,
    // although the switch refreshes the page.
    const std::string sLog = qtest::tCaptureStdout([&] { ClickRow(p->m_pListStyleSets, 0); });
    EXPECT_EQ(t.doc.GetStyleSet(0), p->m_pStyleSet);
    EXPECT_EQ(ROW_ONE, p->m_nCurStyle);
    EXPECT_EQ(ROW_ONE, SelectedRow(p->m_pListStyles));
    EXPECT_NE(nullptr, t.doc.GetStyleSet(0)->FindAttributeStyle(t.pSenseType, pOne));
    EXPECT_EQ(1u, Count(sLog, "Adding missing attribute style [Sense:One]")) << sLog;
    EXPECT_EQ(" First / Sense::One", p->m_pSignpost->GetValue().ToStdString());
}

// The dialog's element list and the page's style list number their rows differently, so the page
// has to find the row by element. Row 3 of the first list is Sense, whose style row is ROW_SENSE.
TEST_F(StylesPage, TheDialogsElementSelectionSelectsTheElementsRow)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles(t.pExampleType);
    // The preselected element arrived before the dialog was shown.
    EXPECT_EQ(ROW_EXAMPLE, p->m_nCurStyle);
    EXPECT_EQ(t.pExampleType, p->m_pLastElement);
    // Element list: Dictionary, Language, Entry, Sense, Note, Example.
    SelectRow(3);
    EXPECT_EQ(ROW_SENSE, p->m_nCurStyle);
    EXPECT_EQ(ROW_SENSE, SelectedRow(p->m_pListStyles));
    // Structural types have no row: nothing changes.
    SelectRow(1);
    EXPECT_EQ(ROW_SENSE, p->m_nCurStyle);
    // The page still remembers Language as the last element, so m_pLastElement and the current row
    // can differ.
    EXPECT_EQ(t.pLangType, p->m_pLastElement);
}

// A schema event rebuilds the list, and a row number from before may then mean another style. The
// page therefore drops its current row and disables the controls that would write to it.
TEST_F(StylesPage, SchemaEventsRefillTheListWithoutARow)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    EXPECT_EQ(-1, p->m_nCurStyle);
    EXPECT_EQ(-1, SelectedRow(p->m_pListStyles));
    EXPECT_FALSE(p->m_pChoiceFont->IsEnabled());
    EXPECT_EQ(ROW_COUNT, p->m_pListStyles->GetItemCount());
}

// Two rows, Sense and Example, have a modifier. Next goes from no row to Sense and then Example,
// and Previous goes back to Sense. At either end a further press leaves the current row alone and
// does not wrap round.
TEST_F(StylesPage, PreviousAndNextStepOverStylesWithoutModifiers)
{
    FillStyleSet(t, 0);
    tcStyles* pSet = t.doc.GetStyleSet(0);
    pSet->FindElementStyle(t.pSenseType)->SetLuaModifier(L"style.nB = 1");
    pSet->FindElementStyle(t.pExampleType)->SetLuaModifier(L"style.nI = 1");
    CStyles* p = OpenStyles();
    wxButton* pNext = static_cast<wxButton*>(p->FindWindow(ID_STYLES_NEXT_SMARTSTYLE));
    wxButton* pPrev = static_cast<wxButton*>(p->FindWindow(ID_STYLES_PREV_SMARTSTYLE));
    ASSERT_NE(nullptr, pNext);
    ASSERT_NE(nullptr, pPrev);
    // No row yet: Previous does nothing, Next starts at row 0.
    Press(pPrev);
    EXPECT_EQ(-1, p->m_nCurStyle);
    Press(pNext);
    EXPECT_EQ(ROW_SENSE, p->m_nCurStyle);
    Press(pNext);
    EXPECT_EQ(ROW_EXAMPLE, p->m_nCurStyle);
    Press(pNext);
    EXPECT_EQ(ROW_EXAMPLE, p->m_nCurStyle);
    Press(pPrev);
    EXPECT_EQ(ROW_SENSE, p->m_nCurStyle);
    Press(pPrev);
    EXPECT_EQ(ROW_SENSE, p->m_nCurStyle);

    // Emptying the script on the Smart-styles tab takes Sense out.
    Click(ROW_SENSE);
    p->m_pAdvanced->m_pTextLuaModifier->SetValue(L"");
    EXPECT_FALSE(pSet->FindElementStyle(t.pSenseType)->HasLuaModifier());
    // Entry lies before Sense, so Next would stop at Sense if it still counted. It goes on to
    // Example, and Previous then finds nothing before that.
    Click(ROW_ENTRY);
    Press(pNext);
    EXPECT_EQ(ROW_EXAMPLE, p->m_nCurStyle);
    Press(pPrev);
    EXPECT_EQ(ROW_EXAMPLE, p->m_nCurStyle);
}

// The handle is given a text beforehand, since a new style's empty handle could not show that the
// edit clears it.
TEST_F(StylesPage, TheScriptIsStoredAsTypedAndTheHandleCleared)
{
    FillStyleSet(t, 0);
    tcStyleElement* pStyle = t.doc.GetStyleSet(0)->FindElementStyle(t.pNoteType);
    pStyle->m_sCompiledHandle = "compiled";
    pStyle->SetHTMLStyle(L"color:red");
    CStyles* p = OpenStyles();
    Click(ROW_NOTE);
    // Loading the row fills the script box, and that must not count as an edit.
    EXPECT_EQ(0, nChanged);
    wxWindow* pHTML = p->m_pAdvanced->m_Controls.GetControlByName(L"style_html");
    ASSERT_NE(nullptr, pHTML);
    EXPECT_EQ("color:red", pHTML->GetLabel().ToStdString());
    p->m_pAdvanced->m_pTextLuaModifier->SetValue(L"if x then");
    // The text is an incomplete Lua statement and is stored all the same: typing passes through
    // such states, so the page does not wait for a valid script.
    EXPECT_EQ(L"if x then", std::wstring(pStyle->GetLuaModifier()));
    EXPECT_TRUE(pStyle->m_sCompiledHandle.empty());
    EXPECT_EQ(1, nChanged);
    EXPECT_TRUE(t.doc.IsDirty());
    // Without a row the box is empty and disabled.
    Evt_ElementRenamed.Trigger(nullptr, nullptr);
    EXPECT_FALSE(p->m_pAdvanced->m_pTextLuaModifier->IsEnabled());
    EXPECT_TRUE(p->m_pAdvanced->m_pTextLuaModifier->GetValue().empty());
}

// The four edits cover a colour, a choice, a text and a number, three on the General tab and one
// on Indents. Index 2 of the bold choice is stored as STYLE_ON.
TEST_F(StylesPage, AnEditedStyleSurvivesANativeSaveAndReload)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    Click(ROW_EXAMPLE);
    p->m_pTextColourF->SetValue(L"12AB34");
    Pick(p->m_pChoiceBold, 2);
    p->m_pTextBeforeI->SetValue(L"[");
    p->m_pIndents->m_pTextIndent->SetValue(L"12.5");
    delete pDlg;
    // TearDown deletes the dialog if the pointer is set, so it is cleared here to prevent a second
    // delete.
    pDlg = nullptr;
    tcReloadedDoc reloaded(t.doc);
    ASSERT_GE(reloaded.nSaved, 0);
    ASSERT_NE(nullptr, reloaded.doc.GetStyleSet(0));
    // The reloaded document has its own element types, so the style is looked up by name and not
    // by the fixture's pointers.
    tcStyleElement* pStyle = reloaded.doc.GetStyleSet(0)->FindElementStyleByName(L"Example");
    ASSERT_NE(nullptr, pStyle);
    EXPECT_EQ(L"12AB34", pStyle->sColourF);
    EXPECT_EQ(STYLE_ON, pStyle->nB);
    EXPECT_EQ(L"[", pStyle->sBeforeI);
    EXPECT_FLOAT_EQ(12.5f, pStyle->fIndent);
}

TEST_F(StylesPage, OneScreenshotPerTab)
{
    FillStyleSet(t, 0);
    CStyles* p = OpenStyles();
    Click(ROW_SENSE);
    const char* asNames[] = {"styles-general.png", "styles-indents.png", "styles-borders.png",
                             "styles-smart.png"};
    // The names follow the order of the tabs, so index i must select the tab that asNames[i]
    // describes.
    for (int i = 0; i < 4; ++i)
    {
        ShowTab(i);
        EXPECT_EQ(i, p->m_pNotebook->GetSelection());
        StyleShot(asNames[i]);
    }
}
}
