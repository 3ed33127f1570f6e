// The export options dialog under the display: what it starts with (the
// stored settings over the caller's record), what its boxes change, OK and
// Cancel through its buttons, two exporter pages told in page order, and
// the export going on without a dialog when no user is there. States are
// read back from the controls.
#include "exporters/DlgExportOptions.h"
#include "exporters/ExportOptionPanels.h"
#include "export/vkHTMLGenerator.h"
#include "export/vkRTFGenerator.h"
#include "io/vkExportXML.h"

#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "options/vkCheckList.h"
#include "options/vkExportPanel.h"
#include "options/vkFieldList.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkPropertiesPanel.h"

#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Two export types that differ in IOFLAG_FORMATTED, which decides whether the dialog's format
// boxes can be used.
const _tGUID g_Formatted = tStringToGUID(L"5EED00000000000000000000000C5001");
const _tGUID g_Plain = tStringToGUID(L"5EED00000000000000000000000C5002");

// Fills the function slot of both registrations; the tests look at the dialog and the record, not
// at exported output.
int tExportNothing(tcDocument*, const SExportOptions&, void*) { return 0; }

// An exporter's page that records when it is told of OK.
class tcTestPage : public CExportPanel
{
public:
    // asOrder is kept by reference and shared between pages, so it must be declared before the
    // dialog that owns them and outlive it.
    tcTestPage(wxWindow* pParent, const std::wstring& sName, std::vector<std::wstring>& asOrder)
        : CExportPanel(pParent), m_sName(sName), m_asOrder(asOrder)
    {
    }
    void OnOK() override { m_asOrder.push_back(m_sName); }

private:
    std::wstring m_sName;
    std::vector<std::wstring>& m_asOrder;
};

// Group and key of the six settings, in the order in which Boxes and Fields print their digits.
// Setting, the defaults in SetUp and the expected values in the tests go by the same index, so a
// new row or another order has to be carried through all of them.
const wchar_t* const g_asKeys[][2] = {
    {L"/Exporters/DataOptions", L"UseFilters"},       {L"/Exporters/DataOptions", L"IncludeIncomplete"},
    {L"/Exporters/FormatOptions", L"IncompleteMarker"}, {L"/Exporters/FormatOptions", L"Timestamps"},
    {L"/Exporters/FormatOptions", L"UserNames"},      {L"/Exporters/FormatOptions", L"Notes"},
};

class ExportOptionsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        // Declared afresh and cleared after each test, so that the option-set
        // tests of this binary never see these declarations.
        tDeclareStartupSettings(*tGetOptions());
        static bool bOnce = false;
        if (!bOnce)
        {
            bOnce = true;
            // Another test of the same program may have created the registry already; then it is
            // used as it is.
            if (!g_pIORegistry)
                g_pIORegistry = new tcIORegistry;
            g_pIORegistry->RegisterExporter(g_Formatted, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"c50html", L"HTML",
                                            tExportNothing, nullptr);
            g_pIORegistry->RegisterExporter(g_Plain, IOFLAG_EXPORT, L"c50plain", L"Plain", tExportNothing, nullptr);
        }
        // The declared defaults, as on a fresh installation.
        const wchar_t* asDefaults[] = {L"false", L"false", L"true", L"false", L"false", L"false"};
        // Explicit values make the starting point the same for each test: 001000 in the notation
        // of Boxes, only the marker on.
        for (size_t i = 0; i < 6; ++i)
            tGetOptions()->SetString(g_asKeys[i][0], g_asKeys[i][1], asDefaults[i]);
        // Off at the start, so that the OK test can see the advanced box switch it on.
        tGetOptions()->SetString(L"/Exporters/Options", L"OutputEntryID", L"OFF");
        // Both flags are changed, since the application and the prompts each keep their own. The
        // test without a user switches them on again for itself, and TearDown puts back the value
        // saved here.
        m_bOldNoUser = tApp()->GetNoUserInteraction();
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
    }
    void TearDown() override
    {
        // The drivers capture locals of the test body by reference, and those are gone by now.
        tPromptSetDialogDriver(nullptr);
        tApp()->SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
        qtest::PumpEvents(20);
        tGetOptions()->Clear();
    }
    std::wstring Setting(int i) const
    {
        // Returns the stored text and not a truth value, so a test can tell a written "false" from
        // a setting with no value, which gives an empty string.
        return tGetOptions()->GetValue(g_asKeys[i][0], g_asKeys[i][1], L"").ToStdWstring();
    }
    // Null when the dialog has no check box with this ID. The callers use the result unchecked, so
    // they may pass only IDs the dialog really has.
    static wxCheckBox* Box(wxDialog* p, int nID) { return dynamic_cast<wxCheckBox*>(p->FindWindow(nID)); }
    // The six boxes as the dialog shows them: use filters, include
    // incomplete, marker, time stamps, user names, notes.
    static std::string Boxes(wxDialog* p)
    {
        std::string s;
        // Counts on the six IDs being consecutive and in the order of g_asKeys. "001000" means
        // that only the marker is ticked.
        for (int nID = ID_EXPORTOPTIONS_USEFILTERS; nID <= ID_EXPORTOPTIONS_NOTES; ++nID)
            s += Box(p, nID)->GetValue() ? '1' : '0';
        return s;
    }
    // A click on a box: its new state and the toolkit's event.
    static void Click(wxCheckBox* pBox)
    {
        // SetValue raises no event by itself, so the dialog learns of the change only through the
        // event sent below.
        pBox->SetValue(!pBox->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, pBox->GetId());
        event.SetInt(pBox->GetValue() ? 1 : 0);
        event.SetEventObject(pBox);
        pBox->GetEventHandler()->ProcessEvent(event);
    }
    // The caller's record with every field the dialog touches flipped from
    // the declared defaults.
    static SExportOptions Contrary()
    {
        SExportOptions o;
        o.bUseFilter = true;
        o.bIncludeIncomplete = true;
        o.bIncompleteMarker = false;
        o.bTimestamps = true;
        o.bUsernames = true;
        o.bNotes = true;
        // Neither of these two has one of the six boxes. The dialog switches bExpandTildes off in
        // its own copy, and true here lets a test see whether that reached the caller's record.
        // bOutputEntryID comes from the advanced settings list.
        o.bExpandTildes = true;
        o.bOutputEntryID = true;
        return o;
    }
    // Uses the same digits in the same order as Boxes, so what the record holds can be compared
    // directly with what the dialog shows. Contrary gives 110111.
    static std::string Fields(const SExportOptions& o)
    {
        std::string s;
        for (bool b : {o.bUseFilter, o.bIncludeIncomplete, o.bIncompleteMarker, o.bTimestamps, o.bUsernames, o.bNotes})
            s += b ? '1' : '0';
        return s;
    }

    qtest::tcExportFixture f;
    // TearDown reads this even when SetUp skipped for want of a display, so it needs a value from
    // the start.
    bool m_bOldNoUser = false;
};
}

TEST_F(ExportOptionsDialog, StartsFromTheStoredSettingsAndNeverExpandsTildes)
{
    struct
    {
        // Stored values of the six settings; "" for none.
        std::vector<std::wstring> asStored;
        // What the caller passes in. It matters only where a format option has no stored value:
        // Contrary then gives 000111, as the two data options stay off and the marker is false in
        // the record too.
        SExportOptions caller;
        std::string sStart;
    } aCases[] = {
        // Declared defaults: whatever the caller said, only the marker.
        {{L"false", L"false", L"true", L"false", L"false", L"false"}, Contrary(), "001000"},
        {{L"false", L"false", L"true", L"false", L"false", L"false"}, SExportOptions(), "001000"},
        {{L"true", L"ON", L"false", L"1", L"true", L"true"}, SExportOptions(), "110111"},
        // No value: the data options fall back to off, the format options to
        // the caller's record.
        {{L"", L"", L"", L"", L"", L""}, Contrary(), "000111"},
        {{L"", L"", L"", L"", L"", L""}, SExportOptions(), "000000"},
    };
    for (const auto& c : aCases)
    {
        for (size_t i = 0; i < 6; ++i)
            tGetOptions()->SetString(g_asKeys[i][0], g_asKeys[i][1], c.asStored[i]);
        // The dialog gets a copy, so that the row's own record remains for comparison afterwards.
        SExportOptions caller = c.caller;
        CDlgExportOptions dlg(&caller, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"HTML", L"");
        // The dialog is not shown here: its constructor alone has to fill the boxes and its own
        // copy of the options.
        EXPECT_EQ(c.sStart, Boxes(&dlg));
        EXPECT_EQ(c.sStart, Fields(dlg.m_Options));
        EXPECT_FALSE(dlg.m_Options.bExpandTildes);
        EXPECT_EQ(Fields(c.caller), Fields(caller)) << "the caller's record is untouched";
        EXPECT_TRUE(caller.bExpandTildes == c.caller.bExpandTildes);
    }
}

TEST_F(ExportOptionsDialog, OKStoresTheBoxesInTheSettingsAndTheRecord)
{
    // Starts with values opposite to the defaults, so that a field which OK failed to write would
    // stand out.
    SExportOptions record = Contrary();
    record.bOutputEntryID = false;
    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"HTML", L"");
    std::string sShown;
    tPromptSetDialogDriver([&](wxDialog* p) {
        sShown = Boxes(p);
        // From 001000 these clicks switch the filters on, the marker off and the notes on, which
        // gives the 100001 expected in the record.
        Click(Box(p, ID_EXPORTOPTIONS_USEFILTERS));
        Click(Box(p, ID_EXPORTOPTIONS_SHOWINCOMPLETE));
        Click(Box(p, ID_EXPORTOPTIONS_NOTES));
        // The advanced box stores its settings at once.
        tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                                  std::vector<std::wstring>& asTexts) {
            asTexts.assign(1, L"1");
            return true;
        });
        auto* pAdvanced = static_cast<CDlgExportOptions*>(p)->m_pAdvanced;
        // The row is looked up by its key in column 1, so the test does not depend on the order of
        // the list.
        for (long n = 0; n < pAdvanced->m_pList->GetItemCount(); ++n)
            if (pAdvanced->m_pList->GetItemText(n, 1) == L"OutputEntryID")
                pAdvanced->EditRow(n);
        tPromptSetTextAnswerer(nullptr);
        EXPECT_TRUE(tGetOptions()->GetBool(L"/Exporters/Options", L"OutputEntryID", false));
        // The setting has changed but the dialog's copy of the options has not; OK reads the
        // setting again, which the check on the record after the run confirms.
        EXPECT_FALSE(static_cast<CDlgExportOptions*>(p)->m_Options.bOutputEntryID) << "not before the settings are stored";
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_TRUE(tRunExportOptionsDialog(dlg, record));
    EXPECT_EQ("001000", sShown);
    EXPECT_EQ("100001", Fields(record));
    EXPECT_FALSE(record.bExpandTildes);
    EXPECT_TRUE(record.bOutputEntryID) << "read when the settings are stored";
    // All six settings are written as words, those of boxes that were not clicked included.
    const std::vector<std::wstring> asWritten = {L"true", L"false", L"false", L"false", L"false", L"true"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(asWritten[i], Setting(i)) << i;
}

TEST_F(ExportOptionsDialog, CancelLeavesTheRecordTheSettingsAndThePagesAlone)
{
    SExportOptions record = Contrary();
    // An exclusion that the dialog's Fields tab knows nothing of. If Cancel copied the tab's state
    // into the record, this entry would be lost.
    record.apExclude.push_back(f.pPOS);
    std::vector<std::wstring> asOrder;
    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"HTML", L"");
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"first", asOrder), L"First");
    tPromptSetDialogDriver([&](wxDialog* p) {
        // Flips each of the six boxes, so a single one that reached the record or the settings
        // despite Cancel would be noticed.
        for (int nID = ID_EXPORTOPTIONS_USEFILTERS; nID <= ID_EXPORTOPTIONS_NOTES; ++nID)
            Click(Box(p, nID));
        qtest::PressButton(p, wxID_CANCEL);
    });
    EXPECT_FALSE(tRunExportOptionsDialog(dlg, record));
    EXPECT_EQ(Fields(Contrary()), Fields(record));
    EXPECT_TRUE(record.bExpandTildes);
    EXPECT_EQ(std::vector<tcAttribute*>{f.pPOS}, record.apExclude);
    EXPECT_TRUE(asOrder.empty());
    const std::vector<std::wstring> asDefaults = {L"false", L"false", L"true", L"false", L"false", L"false"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(asDefaults[i], Setting(i)) << i;
}

TEST_F(ExportOptionsDialog, OKTellsEveryPageOnceInPageOrder)
{
    SExportOptions record;
    std::vector<std::wstring> asOrder;
    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"HTML", L"");
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"first", asOrder), L"HTML options");
    // Added without a title, which gives the tab an empty label. The two pages follow General and
    // Fields and so get the indices 2 and 3.
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"second", asOrder));
    ASSERT_EQ(4u, dlg.m_pNotebook->GetPageCount());
    EXPECT_EQ(L"General", dlg.m_pNotebook->GetPageText(0).ToStdWstring());
    EXPECT_EQ(L"Fields", dlg.m_pNotebook->GetPageText(1).ToStdWstring());
    EXPECT_EQ(L"HTML options", dlg.m_pNotebook->GetPageText(2).ToStdWstring());
    EXPECT_EQ(L"", dlg.m_pNotebook->GetPageText(3).ToStdWstring());
    EXPECT_EQ(0, dlg.m_pNotebook->GetSelection()) << "added pages are not selected";
    int nShown = 0;
    tPromptSetDialogDriver([&](wxDialog* p) {
        ++nShown;
        // Checked inside the driver, since only there is the dialog open and OK not yet pressed.
        EXPECT_TRUE(asOrder.empty()) << "no page is told before OK";
        qtest::PressButton(p, wxID_OK);
    });
    EXPECT_TRUE(tRunExportOptionsDialog(dlg, record));
    EXPECT_EQ(1, nShown);
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), asOrder);
}

TEST_F(ExportOptionsDialog, WithoutAUserNoDialogShowsAndTheExportGoesOnAsAfterOK)
{
    // Undoes what SetUp switched off, for the application and for the prompts alike.
    tApp()->SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    SExportOptions record = Contrary();
    std::vector<std::wstring> asOrder;
    CDlgExportOptions dlg(&record, &f.doc, g_Plain, nullptr, wxSize(640, 560), L"", L"");
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"first", asOrder));
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"second", asOrder));
    int nShown = 0;
    // Should a dialog appear after all, it is counted and cancelled at once, so the test fails
    // instead of waiting for a click.
    tPromptSetDialogDriver([&](wxDialog* p) {
        ++nShown;
        p->EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(tRunExportOptionsDialog(dlg, record));
    EXPECT_EQ(0, nShown);
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second"}), asOrder);
    // The stored settings replace the caller's 110111 even for the plain type, whose format boxes
    // are disabled.
    EXPECT_EQ("001000", Fields(record));
    EXPECT_FALSE(record.bExpandTildes);
}

TEST_F(ExportOptionsDialog, FormatBoxesAreDisabledForExportTypesThatAreNotFormatted)
{
    // The last row is an empty GUID that no exporter here is registered under; it counts as not
    // formatted.
    struct
    {
        _tGUID type;
        bool bEnabled;
    } aCases[] = {{g_Formatted, true}, {g_Plain, false}, {_tGUID{}, false}};
    // Row 3 is the time stamps setting. Its box is the second of the four format boxes, hence
    // index 1 in the check below.
    tGetOptions()->SetString(g_asKeys[3][0], g_asKeys[3][1], L"true");
    for (const auto& c : aCases)
    {
        SExportOptions record;
        CDlgExportOptions dlg(&record, &f.doc, c.type, nullptr, wxSize(640, 560), L"", L"");
        // Fatal on purpose: the check of index 1 below must not run on a shorter list.
        ASSERT_EQ(4u, dlg.m_apFormatChecks.size());
        for (wxCheckBox* p : dlg.m_apFormatChecks)
            EXPECT_EQ(c.bEnabled, p->IsEnabled());
        EXPECT_TRUE(dlg.m_apFormatChecks[1]->GetValue()) << "a disabled box still shows its value";
        EXPECT_TRUE(Box(&dlg, ID_EXPORTOPTIONS_USEFILTERS)->IsEnabled());
        EXPECT_TRUE(Box(&dlg, ID_EXPORTOPTIONS_INCLUDEINCOMPLETE)->IsEnabled());
    }
}

TEST_F(ExportOptionsDialog, TitleAndNoteFollowTheirTexts)
{
    SExportOptions record;
    CDlgExportOptions named(&record, &f.doc, g_Plain, nullptr, wxSize(640, 560), L"Rich text", L"Read me.\nTwice.");
    EXPECT_EQ(L"Export Options - Rich text", named.GetTitle().ToStdWstring());
    // Stops the test here if the note control is missing, because the next lines use the pointer.
    ASSERT_NE(nullptr, named.m_pNote);
    EXPECT_EQ(L"Read me.\nTwice.", named.m_pNote->GetValue().ToStdWstring());
    EXPECT_FALSE(named.m_pNote->IsEditable());
    // With an empty name the title has no dash and suffix, and with an empty note no note control
    // is created, so m_pNote may be null.
    CDlgExportOptions bare(&record, &f.doc, g_Plain, nullptr, wxSize(640, 560), L"", L"");
    EXPECT_EQ(L"Export Options", bare.GetTitle().ToStdWstring());
    EXPECT_EQ(nullptr, bare.m_pNote);
    EXPECT_EQ(ID_EXPORTOPTIONS_FIELDLIST, bare.m_pFieldList->GetId());
    EXPECT_EQ(wxID_OK, bare.m_pBtnOK->GetId());
    EXPECT_EQ(wxID_CANCEL, bare.m_pBtnCancel->GetId());
    EXPECT_TRUE(bare.m_pBtnOK->IsThisEnabled());
}

TEST_F(ExportOptionsDialog, TheFieldsTabBecomesTheRecordsExclusions)
{
    SExportOptions record;
    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"HTML", L"");
    CFieldList* pList = dlg.m_pFieldList;
    // The expected count ties the test to the fixture's document and makes sure that row 0 exists.
    ASSERT_EQ(10u, pList->m_aItems.size());
    pList->UncheckField(f.pEntryElement, f.pPOS);
    // A null attribute stands for the element itself, which therefore ends up in apExcludeElem and
    // not in apExclude.
    pList->UncheckField(f.pSenseElement, nullptr);
    // Row 0 stands for the text nodes. Check raises no event, so the list's own bTicked has to be
    // changed along with the visible tick.
    pList->m_pCheckList->Check(0, false);
    pList->m_aItems[0].bTicked = false;
    tPromptSetDialogDriver([&](wxDialog* p) { qtest::PressButton(p, wxID_OK); });
    ASSERT_TRUE(tRunExportOptionsDialog(dlg, record));
    EXPECT_EQ(std::vector<tcAttribute*>{f.pPOS}, record.apExclude);
    EXPECT_EQ(std::vector<tcElement*>{f.pSenseElement}, record.apExcludeElem);
    EXPECT_FALSE(record.bIncludeTextNodes);
}

TEST_F(ExportOptionsDialog, TheMaskedEntriesBoxTogglesAtOnceWhateverEndsTheDialog)
{
    // The masked entries box works through the global controller, so one is put in place for the
    // test and the previous pointer is kept.
    tcInterfaceController controller(nullptr);
    tcInterfaceController* pOld = g_pControllerInterface;
    g_pControllerInterface = &controller;
    const bool bOld = SExportOptions::bShowMaskedEntries;
    // Two clicks bring the flag back to where it was, one click leaves it changed. Cancel undoes
    // neither, because the flag is static and not part of the dialog's copy of the options.
    for (int nClicks : {2, 1})
    {
        // Read again in each round, since the flag carries over from one dialog to the next.
        const bool bBefore = SExportOptions::bShowMaskedEntries;
        SExportOptions record;
        CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 560), L"", L"");
        EXPECT_EQ(bBefore, dlg.m_pCheckMasked->GetValue()) << "the box starts from the flag";
        tPromptSetDialogDriver([&](wxDialog* p) {
            for (int i = 0; i < nClicks; ++i)
                Click(dlg.m_pCheckMasked);
            qtest::PressButton(p, wxID_CANCEL);
        });
        EXPECT_FALSE(tRunExportOptionsDialog(dlg, record));
        EXPECT_EQ(nClicks == 1 ? !bBefore : bBefore, SExportOptions::bShowMaskedEntries) << nClicks;
    }
    // Back as it was.
    if (SExportOptions::bShowMaskedEntries != bOld)
        controller.ICallMethodNew("TogglePreviewMaskedEntries", {});
    // The controller is a local object, so the global pointer must not keep its address past the
    // end of the test.
    g_pControllerInterface = pOld;
}

// Shows the dialog for a look; with QUARN_SCREENSHOT set to a file name the
// screen is saved there.
TEST_F(ExportOptionsDialog, ShowsItsTabsBoxesAndButtons)
{
    SExportOptions record;
    std::vector<std::wstring> asOrder;
    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, wxSize(640, 600), L"HTML",
                          L"The exporter writes one file per section.");
    dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"first", asOrder), L"HTML");
    // Shown without a modal loop, so no driver is needed and the test goes on while the window is
    // open.
    dlg.Show();
    qtest::PumpEvents(300);
    EXPECT_GE(dlg.GetPosition().x, 0);
    EXPECT_GE(dlg.GetPosition().y, 0);
    // A button's own position is relative to its parent; screen coordinates let it be compared
    // with the dialog's frame.
    const wxRect ok = dlg.m_pBtnOK->GetScreenRect();
    EXPECT_TRUE(dlg.GetScreenRect().Contains(ok)) << "the buttons lie inside the dialog";
    EXPECT_GT(dlg.m_pCheckMasked->GetSize().GetWidth(), 0);
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT"))
    {
        qtest::SaveScreenshot(sShot);
        // Page 1 is the Fields tab, saved as a second picture.
        dlg.m_pNotebook->SetSelection(1);
        qtest::PumpEvents(200);
        qtest::SaveScreenshot(("fields-" + std::string(sShot)).c_str());
    }
    dlg.Hide();
}

// Shown at the sizes users give it, through both its tabs, the dialog (its
// settings list and field list among them) leaves no toolkit complaint on
// the terminal.
TEST_F(ExportOptionsDialog, ShownThroughItsTabsItLeavesTheTerminalQuiet)
{
    for (const wxSize& size : {wxSize(640, 600), wxSize(420, 300)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        // The dialog is built, shown and destroyed inside the captured call, so complaints made
        // while it is torn down are caught as well.
        const std::string sErr = qtest::tCaptureStderr([&] {
            SExportOptions record;
            std::vector<std::wstring> asOrder;
            CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, size, L"CSV", L"One file per section.");
            dlg.AddOptionsPage(new tcTestPage(dlg.m_pNotebook, L"first", asOrder), L"CSV");
            dlg.Show();
            qtest::PumpEvents(300);
            for (size_t i = 0; i < dlg.m_pNotebook->GetPageCount(); ++i)
            {
                dlg.m_pNotebook->SetSelection(i);
                qtest::PumpEvents(150);
            }
            // Grows the window once the tabs have been visited, so that they are laid out a second
            // time at another size.
            dlg.SetSize(size.x + 200, size.y + 150);
            qtest::PumpEvents(150);
            dlg.Hide();
            qtest::PumpEvents(50);
        });
        // An empty string means that no toolkit complaint was found in the captured text.
        EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
    }
}

// The exporters' own pages come after the dialog is built: shown at the
// frame's sizes and closed without a visit to them, or through every tab,
// they too leave the terminal quiet.
TEST_F(ExportOptionsDialog, WithTheExportersOwnPagesItLeavesTheTerminalQuiet)
{
    // Three sizes, three pages and two ways of closing make 18 dialogs; the trace names the
    // combination that failed.
    for (const wxSize& size : {wxSize(608, 450), wxSize(450, 450), wxSize(972, 678)})
        for (int nPage = 0; nPage < 3; ++nPage)
            for (bool bVisit : {false, true})
            {
                SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " page " << nPage << " visit " << bVisit);
                const std::string sErr = qtest::tCaptureStderr([&] {
                    SExportOptions record;
                    // The pages are given pointers to these records, so they are declared before
                    // the dialog and destroyed after it.
                    tsHTMLOptions html;
                    tsRTFOptions rtf;
                    tsXMLExportOptions xml;
                    CDlgExportOptions dlg(&record, &f.doc, g_Formatted, nullptr, size, L"HTML", L"");
                    if (nPage == 0)
                        dlg.AddOptionsPage(new CHTMLOptions(dlg.m_pNotebook, &html), L"HTML");
                    else if (nPage == 1)
                        dlg.AddOptionsPage(new CRTFOptions(dlg.m_pNotebook, &rtf), L"RTF");
                    else
                        dlg.AddOptionsPage(new CXMLOptions(dlg.m_pNotebook, &xml), L"XML");
                    dlg.Show();
                    qtest::PumpEvents(300);
                    // With bVisit false the loop ends before its first step, and the added page is
                    // closed without ever having been selected.
                    for (size_t i = 0; bVisit && i < dlg.m_pNotebook->GetPageCount(); ++i)
                    {
                        dlg.m_pNotebook->SetSelection(i);
                        qtest::PumpEvents(150);
                    }
                    dlg.Hide();
                    qtest::PumpEvents(50);
                });
                EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
            }
}

namespace
{
// The toolkit's own allocation of a window (what it lays the window out at).
struct tsNativeRect
{
    // GTK writes its rectangle straight into this struct, so it must remain four ints in this
    // order.
    int x, y, nWidth, nHeight;
};
using tfAllocation = void (*)(void*, tsNativeRect*);

// The dialog as the program builds it for an exporter with a page of its
// own (none for the plain one).
std::unique_ptr<CDlgExportOptions> tDialogWithPage(tcDocument* pDoc, const wxSize& size, int nPage,
                                                   tsHTMLOptions& html, tsRTFOptions& rtf, tsXMLExportOptions& xml)
{
    // Static, because the dialog is given its address and lives on after this function has
    // returned.
    static SExportOptions record;
    auto pDlg = std::make_unique<CDlgExportOptions>(&record, pDoc, g_Formatted, nullptr, size, L"HTML", L"");
    if (nPage == 0)
        pDlg->AddOptionsPage(new CHTMLOptions(pDlg->m_pNotebook, &html), L"HTML");
    else if (nPage == 1)
        pDlg->AddOptionsPage(new CRTFOptions(pDlg->m_pNotebook, &rtf), L"RTF");
    else if (nPage == 2)
        pDlg->AddOptionsPage(new CXMLOptions(pDlg->m_pNotebook, &xml), L"XML");
    // For nPage 3 none of the branches applied, and the dialog has only its built-in tabs. The
    // caller must keep the three option records alive as long as the dialog, since its page points
    // into one of them.
    return pDlg;
}
}  // namespace

// Asked for a size below what its pages need, the dialog opens at its least
// size, and that leaves every page (the exporter's own, added after the
// dialog was built, too) room for its controls.
TEST_F(ExportOptionsDialog, AtItsLeastSizeEveryPageHasRoomForItsControls)
{
    for (int nPage = 0; nPage < 3; ++nPage)
    {
        SCOPED_TRACE(testing::Message() << "page " << nPage);
        // Declared before pDlg, so that the dialog and its page are destroyed first.
        tsHTMLOptions html;
        tsRTFOptions rtf;
        tsXMLExportOptions xml;
        auto pDlg = tDialogWithPage(&f.doc, wxSize(200, 200), nPage, html, rtf, xml);
        pDlg->Show();
        qtest::PumpEvents(300);
        for (size_t i = 0; i < pDlg->m_pNotebook->GetPageCount(); ++i)
        {
            pDlg->m_pNotebook->SetSelection(i);
            // A page may get its final size only once it has been selected and the events have
            // run, so measuring comes after this.
            qtest::PumpEvents(150);
            wxWindow* p = pDlg->m_pNotebook->GetPage(i);
            // A page without a sizer states no least size, so there is nothing to compare it with.
            if (!p->GetSizer())
                continue;
            const wxSize least = p->GetSizer()->GetMinSize();
            EXPECT_GE(p->GetSize().x, least.x) << "page " << i;
            EXPECT_GE(p->GetSize().y, least.y) << "page " << i;
        }
        pDlg->Hide();
        qtest::PumpEvents(50);
    }
}

// Before its first show under a window manager the toolkit lays a window out
// at the allocation it has (while it waits for the manager's frame sizes):
// the dialog, built as the program builds it, is laid out then at its own
// size, and the terminal stays quiet.
TEST_F(ExportOptionsDialog, LaidOutBeforeItsFirstShowItLeavesTheTerminalQuiet)
{
    // The GTK functions are looked up in the running program, so the test needs no GTK headers.
    // With another toolkit the lookup gives null and the test is skipped.
    static const auto fGet = reinterpret_cast<tfAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    static const auto fLayOut = reinterpret_cast<tfAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_size_allocate"));
    static const auto fRealize = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
    if (!fGet || !fLayOut || !fRealize)
        GTEST_SKIP() << "not the GTK toolkit";
    // Page number 3 is the dialog without an exporter page, hence four rounds here and not three.
    for (const wxSize& size : {wxSize(972, 678), wxSize(450, 450)})
        for (int nPage = 0; nPage < 4; ++nPage)
        {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " page " << nPage);
            tsHTMLOptions html;
            tsRTFOptions rtf;
            tsXMLExportOptions xml;
            auto pDlg = tDialogWithPage(&f.doc, size, nPage, html, rtf, xml);
            tsNativeRect allocation{};
            const std::string sErr = qtest::tCaptureStderr([&] {
                // The order matters: the allocation is read first, realizing then creates the
                // native window without showing it, and the layout is run at the very size that
                // was read.
                fGet(pDlg->GetHandle(), &allocation);
                fRealize(pDlg->GetHandle());
                fLayOut(pDlg->GetHandle(), &allocation);
                qtest::PumpEvents(100);
            });
            EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
            // The allocation must already be as wide as the dialog's least width; a smaller one
            // would squeeze the controls in this early layout.
            EXPECT_GE(allocation.nWidth, pDlg->GetMinSize().x);
            // The dialog then goes through a normal show and hide before it is destroyed; this
            // part lies outside the captured output.
            pDlg->Show();
            qtest::PumpEvents(200);
            pDlg->Hide();
            qtest::PumpEvents(50);
        }
}
