// The format panel (F4) in a real section window: what it offers to sort
// by, the label-set rows and what choosing them stores in the settings
// file, the reference label set, the switches, and a stale stored value.
#include "../../support/vkSectionFixture.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"

#include "panels/Section_Format.h"

#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include <cstdlib>

namespace
{
// Fixture for tests that work the format panel as a user would. Schema() adds the attributes and
// label sets to the document, and Open() shows its first section. Choose(), Tick() and ClickRow()
// then operate the controls, and each test compares three places that must agree: the control,
// p->m_FormatSettings, and the text Stored() reads back from the settings file.
class FormatPanel : public tcSectionTest
{
protected:
    void TearDown() override
    {
        // The base class tears down first, while the IO object is still set in g_App. The pointer
        // is cleared afterwards, before m_pIO is destroyed together with the fixture.
        tcSectionTest::TearDown();
        g_App.AppSetIO(nullptr);
    }
    // The schema of the tests: Sense gets Form and Frequency, the POS list
    // three label sets, and there are two reference label sets.
    qtest::tcExportFixture& Schema()
    {
        qtest::tcExportFixture& f = Doc();
        // Kept in pForm so that a test can compare the section's sort attribute with this very
        // object.
        pForm = qtest::AddAttr(f.pSenseElement, 50, ATTR_CDATA, L"Form");
        qtest::AddAttr(f.pSenseElement, 51, ATTR_NDATA, L"Frequency");
        // The list already has one label set, so Long gets index 1 and Greek index 2.
        for (const wchar_t* sName : {L"Long", L"Greek"})
        {
            auto* pSet = new tcLabelSet;
            pSet->SetName(sName);
            f.pPOSList->AddLabelSetLoad(pSet);
        }
        for (const wchar_t* sName : {L"English labels", L"French labels"})
        {
            auto* pSet = new tcRefLabelSet;
            pSet->SetName(sName);
            f.doc.GetDTD()->AddRefLabelSet(pSet);
        }
        return f;
    }
    CSection* Open(qtest::tcExportFixture& f)
    {
        // The settings group is named after this IO, with the dot turned into an underscore, so a
        // changed name must be changed in Path() too. The IO is set before the section opens
        // because the window reads its stored settings while opening.
        m_pIO = std::make_unique<tcNamedIO>(L"format.test");
        g_App.AppSetIO(m_pIO.get());
        OpenFrame(std::string(), wxSize(1200, 800));
        CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
        qtest::PumpEvents(50);
        return p;
    }
    // The group in which a section's settings are kept. A section with ID 3 gives
    // /PerDatasource/format_test/SectionID3.
    wxString Path(qtest::tcExportFixture& f) const
    {
        return wxString::Format(L"/PerDatasource/format_test/SectionID%u", f.pSection1->GetID());
    }
    std::string Stored(qtest::tcExportFixture& f, const wxString& sKey)
    {
        const wxString sOld = g_pConfig->GetPath();
        g_pConfig->SetPath(Path(f));
        wxString s;
        const bool b = g_pConfig->Read(sKey, &s);
        g_pConfig->SetPath(sOld);
        return b ? s.ToStdString() : std::string("<none>");
    }
    // Writes past the panel, so that a test can plant an outdated value or a marker. It restores
    // the shared path just as Stored() does.
    void Store(qtest::tcExportFixture& f, const wxString& sKey, const wxString& sValue)
    {
        const wxString sOld = g_pConfig->GetPath();
        g_pConfig->SetPath(Path(f));
        g_pConfig->Write(sKey, sValue);
        g_pConfig->SetPath(sOld);
    }
    // The search starts before the first row, and the result is -1 if no row is selected.
    static long Selected(wxListCtrl* p) { return p->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    // A click on a list row: the row is selected with its event.
    static void ClickRow(wxListCtrl* p, long nRow)
    {
        // The old selection is removed first, even if it is the row about to be clicked. Selecting
        // a row that is already selected would change no state and send no event, and the test of
        // the already mapped row depends on that event.
        const long nOld = Selected(p);
        if (nOld >= 0)
            p->SetItemState(nOld, 0, wxLIST_STATE_SELECTED);
        p->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        qtest::PumpEvents(10);
    }
    static void Choose(wxChoice* p, int n)
    {
        // SetSelection() sends no event by itself, so the one a user's choice would cause is built
        // by hand. ProcessEvent() runs the handler before it returns.
        p->SetSelection(n);
        wxCommandEvent e(wxEVT_CHOICE, p->GetId());
        e.SetEventObject(p);
        e.SetInt(n);
        e.SetString(p->GetString(static_cast<unsigned>(n)));
        p->GetEventHandler()->ProcessEvent(e);
        qtest::PumpEvents(10);
    }
    static void Tick(wxCheckBox* p, bool b)
    {
        // As with the choice, SetValue() changes the box silently and the event has to be sent
        // separately.
        p->SetValue(b);
        wxCommandEvent e(wxEVT_CHECKBOX, p->GetId());
        e.SetEventObject(p);
        e.SetInt(b ? 1 : 0);
        p->GetEventHandler()->ProcessEvent(e);
        qtest::PumpEvents(10);
    }

    // Owns the IO object. g_App is given just the raw pointer, so this must live until TearDown()
    // has cleared it.
    std::unique_ptr<tcNamedIO> m_pIO;
    // Null until Schema() has run; the attribute itself is created on the Sense element.
    tcAttribute* pForm = nullptr;
};
} // namespace

TEST_F(FormatPanel, IsPageFourAndOffersTheAttributesOfOrdinaryElementsToSortBy)
{
    qtest::tcExportFixture& f = Schema();
    CSection* p = Open(f);
    ASSERT_NE(nullptr, p->FormatPage());
    // Page four has index 3, and the notebook and the m_apPanels array must hold the same window
    // there.
    EXPECT_EQ(p->FormatPage(), p->m_pNotebook->GetPage(3));
    EXPECT_EQ(p->FormatPage(), p->m_apPanels[3]);
    wxChoice* pSortBy = p->FormatPage()->m_pSortBy;
    ASSERT_NE(nullptr, pSortBy);
    std::vector<std::wstring> as;
    for (unsigned i = 0; i < pSortBy->GetCount(); ++i)
        as.push_back(pSortBy->GetString(i).ToStdWstring());
    // The root and the section element have attributes, and none is offered.
    const std::vector<std::wstring> asExpected = {
        L"- [clear sort-by]", L"Entry::LemmaSign", L"Entry::HomonymNumber", L"Entry::Incomplete", L"Entry::POS",
        L"Sense::Form",       L"Sense::Frequency", L"Subentry::Headword"};
    // The whole list is compared, so the order counts as well as the names.
    EXPECT_EQ(asExpected, as);

    // Choosing an entry sorts by it; the first entry clears it again.
    Choose(pSortBy, 5);
    // The index counts the clear entry: 0 is the clear entry, 1 to 4 belong to Entry, and 5 is
    // Sense::Form, the attribute in pForm.
    EXPECT_EQ(pForm, p->m_pIndexByAttribute);
    Choose(pSortBy, 0);
    EXPECT_EQ(nullptr, p->m_pIndexByAttribute);
    // A text naming nothing that exists clears too.
    p->OnSortBy(L"Sense::Colour");
    EXPECT_EQ(nullptr, p->m_pIndexByAttribute);

    // Runs just when the variable names a file to write; otherwise the test ends here.
    if (const char* sShot = std::getenv("QUARN_FORMAT_SHOT"))
    {
        p->m_pNotebook->SetSelection(3);
        qtest::PumpEvents(300);
        EXPECT_TRUE(qtest::SaveScreenshot(sShot));
    }
}

TEST_F(FormatPanel, LabelSetRowsStoreTheirChoiceAndTheMappedRowStoresNothing)
{
    qtest::tcExportFixture& f = Schema();
    CSection* p = Open(f);
    CFormat* pFormat = p->FormatPage();
    ASSERT_EQ(1, pFormat->m_pLists->GetItemCount());
    EXPECT_EQ(L"POS", pFormat->m_pLists->GetItemText(0));
    // The first list is selected without a click, which is why its label sets can be checked at
    // once.
    EXPECT_EQ(0, Selected(pFormat->m_pLists));
    // "Don't use" and the three sets; an unmapped list uses its first set.
    ASSERT_EQ(4, pFormat->m_pLabelSets->GetItemCount());
    EXPECT_EQ(wxString(tLocText("FORMAT_LABELSET_DONT_USE_ALTERNATIVES")), pFormat->m_pLabelSets->GetItemText(0));
    EXPECT_EQ(L"Greek", pFormat->m_pLabelSets->GetItemText(3));
    // A row number is the label-set index plus one: row 0 stands for -1 (don't use), row 1 for
    // index 0, and row 3 for index 2.
    EXPECT_EQ(1, Selected(pFormat->m_pLabelSets));
    const int nID = static_cast<int>(f.pPOSList->GetID());
    EXPECT_EQ(0, p->m_FormatSettings.mapLabelSets.Get(nID));

    ClickRow(pFormat->m_pLabelSets, 0);
    EXPECT_EQ(-1, p->m_FormatSettings.mapLabelSets.Get(nID));
    // The map is stored as list ID, colon, index. With list ID 12, row 0 gives "12:-1" and row 3
    // gives "12:2".
    EXPECT_EQ(std::to_string(nID) + ":-1", Stored(f, "FormatLabelSetMap"));
    ClickRow(pFormat->m_pLabelSets, 3);
    EXPECT_EQ(std::to_string(nID) + ":2", Stored(f, "FormatLabelSetMap"));

    // The row already mapped: nothing changes and nothing is written.
    Store(f, "FormatLabelSetMap", "untouched");
    ClickRow(pFormat->m_pLabelSets, 3);
    // A write by the click would have replaced the marker with the ID and ":2".
    EXPECT_EQ("untouched", Stored(f, "FormatLabelSetMap"));
    EXPECT_EQ(2, p->m_FormatSettings.mapLabelSets.Get(nID));
}

TEST_F(FormatPanel, SwitchesAndTheReferenceSetAreSavedAndTheToggleTicksTheBox)
{
    qtest::tcExportFixture& f = Schema();
    CSection* p = Open(f);
    CFormat* pFormat = p->FormatPage();
    EXPECT_TRUE(pFormat->m_pEntities->GetValue());
    EXPECT_FALSE(pFormat->m_pFrequency->GetValue());
    EXPECT_FALSE(pFormat->m_pTimestamps->GetValue());
    EXPECT_TRUE(pFormat->m_pUsernames->GetValue());
    struct tsCase
    {
        wxCheckBox* pBox;
        const char* sKey;
        // A pointer to member lets one loop read the matching setting of each box.
        bool tsFormatSettings::*pField;
    };
    const tsCase aCases[] = {{pFormat->m_pFrequency, "FormatFrequency", &tsFormatSettings::bFrequency},
                             {pFormat->m_pEntities, "FormatEntities", &tsFormatSettings::bEntities},
                             {pFormat->m_pTimestamps, "FormatTimestamps", &tsFormatSettings::bTimestamps},
                             {pFormat->m_pUsernames, "FormatUsernames", &tsFormatSettings::bUsernames}};
    for (const tsCase& c : aCases)
    {
        // The new value is the opposite of the current one, so each tick is a real change whatever
        // the default is: frequency goes from off to "1", entities from on to "0".
        const bool bNew = !(p->m_FormatSettings.*c.pField);
        Tick(c.pBox, bNew);
        EXPECT_EQ(bNew, p->m_FormatSettings.*c.pField) << c.sKey;
        EXPECT_EQ(bNew ? "1" : "0", Stored(f, c.sKey)) << c.sKey;
    }

    wxChoice* pRef = pFormat->m_pReferenceLabelSet;
    ASSERT_EQ(2u, pRef->GetCount());
    EXPECT_EQ(0, pRef->GetSelection());
    Choose(pRef, 1);
    EXPECT_EQ(1, p->m_FormatSettings.nReferenceLabelSet);
    EXPECT_EQ("1", Stored(f, "FormatReferenceLabelSet"));

    // What the preview's timestamp toggle does to the settings and the panel.
    p->m_FormatSettings.bTimestamps = false;
    pFormat->SyncShowOptions();
    // The loop above left this box ticked, so finding it clear shows that SyncShowOptions() copied
    // the setting into the control.
    EXPECT_FALSE(pFormat->m_pTimestamps->GetValue());
    p->m_FormatSettings.bTimestamps = true;
    pFormat->SyncShowOptions();
    p->OnFormatSettingsChanged(-1);
    EXPECT_TRUE(pFormat->m_pTimestamps->GetValue());
    EXPECT_EQ("1", Stored(f, "FormatTimestamps"));
}

TEST_F(FormatPanel, StaleStoredIndexesAreRepairedWhenTheWindowOpens)
{
    qtest::tcExportFixture& f = Schema();
    // The steps of Open() are written out here because the outdated values must be stored before
    // OpenSection() reads them.
    m_pIO = std::make_unique<tcNamedIO>(L"format.test");
    g_App.AppSetIO(m_pIO.get());
    OpenFrame(std::string(), wxSize(1200, 800));
    const int nID = static_cast<int>(f.pPOSList->GetID());
    // Both values are out of range: two reference sets allow 0 and 1, and three label sets allow 0
    // to 2.
    Store(f, "FormatReferenceLabelSet", "5");
    Store(f, "FormatLabelSetMap", wxString::Format(L"%d:7", nID));
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
    qtest::PumpEvents(30);
    EXPECT_EQ(0, p->m_FormatSettings.nReferenceLabelSet);
    EXPECT_EQ(0, p->FormatPage()->m_pReferenceLabelSet->GetSelection());
    EXPECT_EQ(0, p->m_FormatSettings.mapLabelSets.Get(nID));
    // Index 0 after the repair, shown as row 1 because row 0 is the "don't use" row.
    EXPECT_EQ(1, Selected(p->FormatPage()->m_pLabelSets));
    // Without reference label sets the choice is empty and the index 0.
    p->Rebuild_FormatLabelSetR(1);
    // Index 1 is valid while two sets exist, so it is kept. It also makes the later return to 0 a
    // visible change.
    EXPECT_EQ(1, p->m_FormatSettings.nReferenceLabelSet);
    while (f.doc.GetDTD()->GetNumRefLabelSets() > 0)
        f.doc.GetDTD()->DeleteRefLabelSet(0);
    p->Rebuild_FormatLabelSetR(-2);
    EXPECT_EQ(0, p->m_FormatSettings.nReferenceLabelSet);
    EXPECT_EQ(0u, p->FormatPage()->m_pReferenceLabelSet->GetCount());
}
