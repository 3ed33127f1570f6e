// The attribute pages inside a real section window of a real main frame.
#include "../../support/vkSectionFixture.h"

#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "options/vkFieldEditControl.h"

#include "model/vkAttrList.h"
#include "vkScreenshot.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <cstdlib>

TEST_F(tcSectionTest, SelectingAnEntryFillsTheF1AndF2Pages)
{
    qtest::tcExportFixture& f = Doc();
    // The privilege checks read the current document.
    g_App.AppSetDoc(&f.doc);
    OpenFrame(std::string(), wxSize(1200, 800));
    CSection* pSection = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
    qtest::PumpEvents(100);
    ASSERT_NE(nullptr, pSection->m_pAttributes1);
    ASSERT_NE(nullptr, pSection->m_pAttributes2);
    EXPECT_EQ(pSection->m_pAttributes1, pSection->m_pNotebook->GetPage(0));
    EXPECT_EQ(pSection->m_pAttributes2, pSection->m_pNotebook->GetPage(1));
    EXPECT_NE(wxNOT_FOUND, pSection->m_pNotebook->GetPageText(0).Find(L"F1"));
    EXPECT_NE(wxNOT_FOUND, pSection->m_pNotebook->GetPageText(1).Find(L"F2"));
    // The incomplete box carries the entry element's attribute 8.
    ASSERT_NE(nullptr, pSection->m_pAttributes1->m_pIncompleteCheckBox);
    EXPECT_EQ(ID_F1_INCOMPLETE, pSection->m_pAttributes1->m_pIncompleteCheckBox->GetId());
    EXPECT_EQ(L"Incomplete", pSection->m_pAttributes1->m_pIncompleteCheckBox->GetLabel());

    // The row height follows a probe field's best height (at least 24),
    // with room for the marks of scripts that reach past the font's lines.
    {
        CTextCtrl probe(pSection->m_pAttributes1, wxID_ANY, L"S", wxDefaultPosition, wxDefaultSize, 0);
        EXPECT_EQ(tF1RowHeightFromProbe(tF1FieldHeight(&probe)), pSection->m_pAttributes1->m_nControlHeight);
    }
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pSection->m_pNotebook->SetSelection(0);
    pSection->m_pSelectedEntry = pCherry;
    pSection->RebuildAttributes(false);
    qtest::PumpEvents(50);
    EXPECT_TRUE(pSection->m_pAttributes1->m_pIncompleteCheckBox->GetValue());

    // Selecting the entry in the list rebuilds the pages.
    pSection->SelectListRow(0, false);
    qtest::PumpEvents(100);
    ASSERT_EQ(pApple, pSection->m_pSelectedEntry);
    CAttributes1* p1 = pSection->m_pAttributes1;
    EXPECT_FALSE(p1->m_pIncompleteCheckBox->GetValue());
    // Heading, headword, homonym number, incomplete flag, part of speech,
    // the sense's text and the references element's heading.
    ASSERT_GE(p1->m_aControls.size(), 6u);
    EXPECT_NE(nullptr, p1->m_aControls[0].pHeading);
    ASSERT_NE(nullptr, p1->m_aControls[1].pText);
    EXPECT_EQ(L"apple", p1->m_aControls[1].pText->GetValue());
    EXPECT_EQ(L"LemmaSign", p1->m_aControls[1].pLabel->GetLabel());
    ASSERT_NE(nullptr, p1->m_aControls[4].pChoice);
    EXPECT_EQ(L"noun", p1->m_aControls[4].pChoice->GetStringSelection());
    ASSERT_NE(nullptr, p1->m_aControls[5].pXMLEditor);
    EXPECT_EQ(L"a round fruit", p1->m_aControls[5].pXMLEditor->GetValue());
    EXPECT_EQ(ID_F1_FIRST_CONTROL + 1, p1->m_aControls[1].pText->GetId());
    // Rows sit one under the other, inside the page's width.
    const int H = p1->m_nControlHeight;
    EXPECT_EQ(H, p1->m_aControls[1].pText->GetPosition().y);
    EXPECT_EQ(p1->m_F1Config.m_nTextLabelWidth, p1->m_aControls[1].pText->GetPosition().x);
    EXPECT_LE(p1->m_aControls[1].pText->GetRect().GetRight(), p1->GetSize().GetWidth());

    // Fields of the panel ask the modification gate, which lets a document
    // without a data source be edited.
    CTextCtrl* pField = p1->m_aControls[1].pText;
    EXPECT_TRUE(pField->AskOverlayCallback(pField));

    // A node of the entry removed: its controls are disabled.
    tcNode* pSense = pApple->GetChild(0);
    pApple->RemoveChild(pSense);
    qtest::PumpEvents(20);
    EXPECT_FALSE(p1->m_aControls[5].pXMLEditor->IsEnabled());
    EXPECT_TRUE(p1->m_aControls[1].pText->IsEnabled());
    pApple->InsertChild(0, pSense);
    pSection->RebuildAttributes(false);
    qtest::PumpEvents(50);
    EXPECT_TRUE(p1->m_aControls[5].pXMLEditor->IsEnabled());

    if (const char* sShot = std::getenv("QUARN_ATTR_SHOT"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot(sShot);
    }
    CloseSections();
    g_App.AppDeleteDoc();
}
