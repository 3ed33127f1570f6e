// The special types page inside the real editor: the roles offered for
// dictionaries and termbases, the candidates of each role, ticks written
// into the section or the document's records (and the stored block), and
// the page following the section choice and the schema's events.
#include "vkStylePagesSupport.h"

#include "dtdeditor/DlgDTD_Special.h"
#include "model/vkBlock.h"
#include "model/vkDocInfo.h"
#include "model/vkSpecialType.h"
#include "services/vkFrameCommands.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/notebook.h>

#include <cstdint>
#include <cstring>

namespace qdtd
{
namespace
{
// Turns the page's two lists into plain strings so that a whole list can be compared in one
// expectation, and stands in for the mouse when a box is ticked or a section is chosen. A test
// prepares the document first and then calls Open, because the helpers read the page through pDlg.
// Expected changes are then looked up in the section or in the document's records, not only in the
// controls.
class SpecialTypesPage : public tcDTDDialogTest
{
protected:
    // New sections come with default roles; the tests start from none.
    static void ClearRoles(tcLanguage* p)
    {
        p->m_aTEDesc.clear();
        p->m_aSenseDesc.clear();
        p->m_aOutputLemmaSignDesc.clear();
        p->m_aNotesDesc.clear();
        // The frequency is one pair and not a list like the other four, so a pair of zeros stands
        // for no field chosen.
        p->m_FreqDesc = tcAttributeDesc(0, 0);
    }
    void SetUp() override
    {
        tcDTDDialogTest::SetUp();
        // This reaches one section only; a test that adds another must clear it itself, as
        // ChecksFollowTheChosenSection does.
        ClearRoles(t.pLang);
    }
    CSpecial* Page()
    {
        CSpecial* p = pDlg->m_pSpecial;
        EXPECT_NE(nullptr, p);
        return p;
    }
    // The Type property is what makes the page offer the termbase rows, so this has to run before
    // Open.
    void MakeTermbase() { t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology"); }
    // Joins a row's label with its item data, as in "Senses=2". The data is the number of the role
    // and not its row: in a termbase, row 6 carries 101.
    std::vector<std::string> Roles()
    {
        std::vector<std::string> a;
        for (long i = 0; i < Page()->m_pTypeList->GetItemCount(); ++i)
            a.push_back(Text(Page()->m_pTypeList, i, 0) + "=" +
                        std::to_string(Page()->m_pTypeList->GetItemData(i)));
        return a;
    }
    // Each candidate row, with "*" when ticked.
    std::vector<std::string> Fields()
    {
        std::vector<std::string> a;
        wxCheckListBox* p = Page()->m_pFieldsList;
        // The item text comes back as the list stores it, so an ampersand in a type's name appears
        // doubled here.
        for (unsigned i = 0; i < p->GetCount(); ++i)
            a.push_back((p->IsChecked(i) ? "*" : "") + p->GetString(i).ToStdString());
        return a;
    }
    // Compares whole labels with and without the tick mark, so "Note" finds neither "Note::Text"
    // nor a row further on. A missing label is recorded as a failure and gives -1, which the
    // caller has to test before using it as a row.
    int RowOf(const std::string& sLabel)
    {
        const std::vector<std::string> a = Fields();
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] == sLabel || a[i] == "*" + sLabel)
                return static_cast<int>(i);
        ADD_FAILURE() << "no row " << sLabel;
        return -1;
    }
    // Check changes the box but raises no event, so the event is sent by hand afterwards. The
    // page's handler therefore finds the box already in its new state, as after a real click.
    void Toggle(const std::string& sLabel)
    {
        const int n = RowOf(sLabel);
        if (n < 0)
            return;
        wxCheckListBox* p = Page()->m_pFieldsList;
        p->Check(static_cast<unsigned>(n), !p->IsChecked(static_cast<unsigned>(n)));
        wxCommandEvent event(wxEVT_CHECKLISTBOX, p->GetId());
        event.SetEventObject(p);
        event.SetInt(n);
        p->GetEventHandler()->ProcessEvent(event);
    }
    void ShowPageAndShot()
    {
        ShowEditorPage(pDlg, pDlg->m_pSpecial);
        StyleShot("dtd_special_types.png");
    }
    // SetSelection raises no event either; without the one sent here the page would go on showing
    // the ticks of the former section.
    void ChooseSection(int n)
    {
        wxChoice* p = Page()->m_pLanguageChoice;
        p->SetSelection(n);
        wxCommandEvent event(wxEVT_CHOICE, p->GetId());
        event.SetEventObject(p);
        event.SetInt(n);
        p->GetEventHandler()->ProcessEvent(event);
    }
};

void PutInt32(std::vector<unsigned char>& a, int32_t n)
{
    // Going through the unsigned type keeps negative numbers well defined: -1 becomes four bytes
    // of 255.
    const uint32_t u = static_cast<uint32_t>(n);
    // The lowest byte goes first, so 101 is written as 101, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<unsigned char>(u >> (8 * i)));
}
}

TEST_F(SpecialTypesPage, TheRolesOfferedFollowTheKindOfDocument)
{
    struct tsCase
    {
        bool bTermbase, bLemmaRecord;
        std::vector<std::string> aExtra;
    };
    // Numbers 0 to 4 are the roles kept in the section itself; those from 100 on belong to records
    // of the document.
    const std::vector<std::string> aSection = {"Translation equivalents=0", "Frequency=1", "Senses=2",
                                               "Display term=3", "Notes=4"};
    const tsCase aCases[] = {
        {false, false, {}},
        {false, true, {"Lex.LemmaSign (Attribute)=200"}},
        {true, false, {"Termbase.Language (Element)=100", "Termbase.Term (Attribute)=101"}},
        {true, true,
         {"Termbase.Language (Element)=100", "Termbase.Term (Attribute)=101", "Lex.LemmaSign (Attribute)=200"}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.bTermbase) + std::to_string(c.bLemmaRecord));
        // Drops the records of the previous pass. Otherwise the lemma sign record made in the
        // second case would still add its row in the third, which expects none.
        t.doc.ResetDefaultSpecialTypes();
        t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type",
                                           c.bTermbase ? L"Terminology" : L"Dictionary");
        // The true creates the record if there is none. Its mere existence brings the row, in a
        // dictionary as well as in a termbase.
        if (c.bLemmaRecord)
            t.doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, true);
        Open();
        std::vector<std::string> aExpected = aSection;
        aExpected.insert(aExpected.end(), c.aExtra.begin(), c.aExtra.end());
        EXPECT_EQ(aExpected, Roles());
        EXPECT_EQ(0, Page()->m_nType);
        EXPECT_EQ(0, SelectedRow(Page()->m_pTypeList));
        // Each pass needs a page built from the changed document, and pDlg must not keep pointing
        // at the deleted dialog.
        delete pDlg;
        pDlg = nullptr;
    }
}

TEST_F(SpecialTypesPage, EachRoleOffersItsCandidatesAfterTheFixedTwoTypes)
{
    // A single ampersand in a label would be taken as a keyboard mnemonic, which is why the rows
    // below are expected with two.
    t.pSenseType->GetAttribute(1)->SetName(L"Field&Domain");
    Open();
    const std::vector<std::string> aAll = {"Entry", "Entry::LemmaSign", "Sense", "Sense::Gloss",
                                           "Sense::Field&&Domain", "Note", "Note::Text", "Example",
                                           "Example::Source"};
    EXPECT_EQ(aAll, Fields());
    // Frequency takes attributes only and Senses takes elements only, while Translation
    // equivalents and Notes offer both.
    ClickRow(Page()->m_pTypeList, 1);
    EXPECT_EQ((std::vector<std::string>{"Entry::LemmaSign", "Sense::Gloss", "Sense::Field&&Domain", "Note::Text",
                                        "Example::Source"}),
              Fields());
    ClickRow(Page()->m_pTypeList, 2);
    EXPECT_EQ((std::vector<std::string>{"Entry", "Sense", "Note", "Example"}), Fields());
    ClickRow(Page()->m_pTypeList, 4);
    EXPECT_EQ(aAll, Fields());
    // Renamed and deleted on another page: relabelled at once.
    t.pEntryType->SetName(L"Headword");
    Evt_ElementRenamed.Trigger(nullptr, t.pEntryType);
    // Role 4 is still chosen, so row 0 is the element row of the renamed type and must change
    // without another click.
    EXPECT_EQ("Headword", Fields()[0]);
}

TEST_F(SpecialTypesPage, TheFrequencyRoleKeepsOneFieldAndRolesAreSeparate)
{
    Open();
    ClickRow(Page()->m_pTypeList, 1);
    Toggle("Entry::LemmaSign");
    // The second tick replaces the first instead of joining it, so LemmaSign loses its mark.
    Toggle("Sense::Gloss");
    EXPECT_EQ((std::vector<std::string>{"Entry::LemmaSign", "*Sense::Gloss", "Sense::Domain", "Note::Text",
                                        "Example::Source"}),
              Fields());
    EXPECT_EQ(tcAttributeDesc(ID_SENSE, 21), t.pLang->m_FreqDesc);
    Toggle("Sense::Gloss");
    EXPECT_EQ(tcAttributeDesc(0, 0), t.pLang->m_FreqDesc);
    EXPECT_EQ("Sense::Gloss", Fields()[1]);

    // The same field can hold two roles, each in its own list.
    ClickRow(Page()->m_pTypeList, 0);
    Toggle("Sense::Gloss");
    // An attribute number of 0 stands for the whole element. The pairs stay in the order of
    // ticking, so Gloss comes before Sense although the list shows Sense first.
    Toggle("Sense");
    ClickRow(Page()->m_pTypeList, 4);
    Toggle("Sense::Gloss");
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_SENSE, 21}, {ID_SENSE, 0}}), t.pLang->m_aTEDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_SENSE, 21}}), t.pLang->m_aNotesDesc);
    ClickRow(Page()->m_pTypeList, 0);
    Toggle("Sense::Gloss");
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_SENSE, 0}}), t.pLang->m_aTEDesc);
    EXPECT_TRUE(t.doc.m_bDTDChanged);
    EXPECT_TRUE(t.doc.IsDirty());
}

TEST_F(SpecialTypesPage, ChecksFollowTheChosenSection)
{
    // The empty name is deliberate input: the choice then shows a dash after the number, "2. -".
    tcLanguage* pSecond = t.pDict->AddLanguage(L"", 0);
    ClearRoles(pSecond);
    Open();
    wxChoice* pChoice = Page()->m_pLanguageChoice;
    ASSERT_NE(nullptr, pChoice);
    ASSERT_EQ(2u, pChoice->GetCount());
    EXPECT_EQ("1. First", pChoice->GetString(0).ToStdString());
    EXPECT_EQ("2. -", pChoice->GetString(1).ToStdString());
    EXPECT_EQ(0, pChoice->GetSelection());

    // The page opens on role 0, so this tick goes to the translation equivalents of the first
    // section.
    Toggle("Note");
    EXPECT_EQ("*Note", Fields()[RowOf("Note")]);
    ChooseSection(1);
    EXPECT_EQ(1, Page()->m_nLanguage);
    EXPECT_EQ("Note", Fields()[RowOf("Note")]);
    Toggle("Example");
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_EXAMPLE, 0}}), pSecond->m_aTEDesc);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_NOTE, 0}}), t.pLang->m_aTEDesc);
    ChooseSection(0);
    EXPECT_EQ("*Note", Fields()[RowOf("Note")]);
    EXPECT_EQ("Example", Fields()[RowOf("Example")]);
}

TEST_F(SpecialTypesPage, ATermbaseRoleWithoutItsRecordKeepsTheFirstTickAndTheBlockIsRewritten)
{
    MakeTermbase();
    t.doc.ResetDefaultSpecialTypes();
    ASSERT_EQ(nullptr, t.doc.FindSpecial(SPECIAL_TERM_TERM, false));
    Open();
    // Five section roles take rows 0 to 4, the language role is row 5 and the term role row 6.
    ClickRow(Page()->m_pTypeList, 6);
    EXPECT_EQ((std::vector<std::string>{"Entry::LemmaSign", "Sense::Gloss", "Sense::Domain", "Note::Text",
                                        "Example::Source"}),
              Fields());
    // Counting starts after the page is open and the role chosen, so only the ticks below are
    // counted.
    tcEventCount changed(Evt_SpecialTypesChanged), schema(Evt_DTDStructureHasChanged);
    Toggle("Entry::LemmaSign");
    EXPECT_EQ(1, changed.n);
    EXPECT_EQ(Page(), changed.aArgs.back().first);
    EXPECT_EQ(1, schema.n);
    tcSpecialType* pTerm = t.doc.FindSpecial(SPECIAL_TERM_TERM, false);
    ASSERT_NE(nullptr, pTerm);
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_ENTRY, 1}}), pTerm->aDesc);
    // After a refresh the tick is still shown.
    ClickRow(Page()->m_pTypeList, 0);
    ClickRow(Page()->m_pTypeList, 6);
    EXPECT_EQ("*Entry::LemmaSign", Fields()[0]);

    // version 1, three records: the two reference kinds (empty), then 101
    // with the one pair.
    std::vector<unsigned char> aExpected;
    // Each record is its kind, its number of pairs and the pairs themselves. These ten numbers of
    // four bytes make a block of 40 bytes.
    for (int32_t n : {1, 3, 5, 0, 6, 0, 101, 1, static_cast<int32_t>(ID_ENTRY), 1})
        PutInt32(aExpected, n);
    tcBlock* pBlock = nullptr;
    for (unsigned i = 0; i < t.doc.GetNumBlocks(); ++i)
        if (std::wstring(t.doc.GetBlock(i)->GetName()) == g_sSpecialTypesBlockName)
            pBlock = t.doc.GetBlock(i);
    ASSERT_NE(nullptr, pBlock);
    ASSERT_EQ(aExpected.size(), pBlock->GetSize());
    EXPECT_EQ(0, std::memcmp(aExpected.data(), pBlock->GetData(), aExpected.size()));

    // The language role takes elements; unticking removes the pair.
    ClickRow(Page()->m_pTypeList, 5);
    Toggle("Entry");
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_ENTRY, 0}}),
              t.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc);
    Toggle("Entry");
    // Removing the last pair empties the record but does not delete it.
    EXPECT_TRUE(t.doc.FindSpecial(SPECIAL_TERM_LANGUAGE, false)->aDesc.empty());
    // One event for the term tick and one for each of the two language clicks.
    EXPECT_EQ(3, changed.n);
    ShowPageAndShot();
}

TEST_F(SpecialTypesPage, TheLemmaSignRowEditsItsRecord)
{
    // The record must exist before Open, or the page would have no row 5 in a dictionary.
    t.doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, true)->aDesc = {{ID_SENSE, 22}};
    Open();
    ClickRow(Page()->m_pTypeList, 5);
    EXPECT_EQ("*Sense::Domain", Fields()[RowOf("Sense::Domain")]);
    Toggle("Sense::Domain");
    Toggle("Example::Source");
    EXPECT_EQ((std::vector<tcAttributeDesc>{{ID_EXAMPLE, 31}}), t.doc.FindSpecial(SPECIAL_LEX_LEMMASIGN, false)->aDesc);
    // A row that is not a role shows nothing.
    Page()->m_nType = -1;
    Page()->RefreshFields();
    EXPECT_TRUE(Fields().empty());
}
}
