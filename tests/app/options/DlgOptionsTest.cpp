// The options dialog and its general page under the display: the size
// rule, the tab images, what OK applies and Cancel drops, the backup
// interval, the interface catalogue and the participation switch.
#include "vkOptionsDialogFixture.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"

#include "io/vkCheckout.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDocument.h"
#include "foundation/vkFonts.h"
#include "foundation/vkPlatformLinux.h"
#include "model/vkEvent.h"
#include "settings/vkCatalogs.h"
#include "options/vkFieldEditControl.h"
#include "options/vkOptionsGeneral.h"
#include "options/vkOptionsKeyboard.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkUsageLog.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>

// The tests drive a real CDlgOptions through its controls and compare three places: the edited
// copy g_EditedOptions, the live g_Options and the stored settings. Opening the dialog fills the
// copy from the live options and edits on its pages go to the copy; after OK the test itself calls
// tApplyEditedOptions, which carries them into the live options, stores them and fires the font
// event if fonts were touched. Participation and the interface catalogue bypass this path and take
// effect at once. OptionsDialog counts font and language events, and OptionsLanguage adds
// temporary catalogues and a message counter.
extern tcEvent Evt_OptionsFontsChanged;

namespace
{
// The handlers are plain functions without captures, so the counters live at file scope. They
// outlast a test, and SetUp has to zero them.
int g_nFontEvents = 0;
int g_nLanguageEvents = 0;
void CountFontEvents(tcEvent*, void*, void*, void*) { ++g_nFontEvents; }
void CountLanguageEvents(tcEvent*, void*, void*, void*) { ++g_nLanguageEvents; }

// The page number is fixed here. If the order of the pages changed, the cast would give null, and
// the callers dereference it without a check.
COptionsGeneral* General(CDlgOptions& dlg) { return dynamic_cast<COptionsGeneral*>(dlg.m_pNotebook->GetPage(0)); }
COptionsKeyboard* Keyboard(CDlgOptions& dlg) { return dynamic_cast<COptionsKeyboard*>(dlg.m_pNotebook->GetPage(1)); }

// wxCheckBox::SetValue changes the box without sending an event, so the event of a user's click is
// built and sent by hand. Without it the page's handler would not run.
void Check(wxCheckBox* pBox, bool bChecked)
{
    pBox->SetValue(bChecked);
    wxCommandEvent event(wxEVT_CHECKBOX, pBox->GetId());
    event.SetInt(bChecked ? 1 : 0);
    event.SetEventObject(pBox);
    pBox->GetEventHandler()->ProcessEvent(event);
}

class OptionsDialog : public tcOptionsDialogTest
{
protected:
    void SetUp() override
    {
        tcOptionsDialogTest::SetUp();
        if (IsSkipped())
            return;
        g_nFontEvents = g_nLanguageEvents = 0;
        // The counter's address serves as the handler's identity. RemoveHandler in TearDown has to
        // pass the same address to find it.
        Evt_OptionsFontsChanged.AddHandler(&g_nFontEvents, &CountFontEvents);
        Evt_InterfaceLanguageChanged.AddHandler(&g_nLanguageEvents, &CountLanguageEvents);
    }
    void TearDown() override
    {
        // A skipped test added no handlers, so there are none to remove.
        if (!IsSkipped())
        {
            Evt_OptionsFontsChanged.RemoveHandler(&g_nFontEvents);
            Evt_InterfaceLanguageChanged.RemoveHandler(&g_nLanguageEvents);
        }
        tcOptionsDialogTest::TearDown();
    }
};
}  // namespace

// The height comes first, never below 540, and the width follows from it: 2000 gives 1200 high and
// 1800 wide. On 800 by 600 the height is 540 and the width would be 810, but 95 % of 800 caps it
// at 760. An empty screen keeps the minimum height, while the cap takes the width to 0.
TEST(OptionsDialogSize, FollowsTheScreenAsATable)
{
    struct
    {
        wxSize screen, dialog;
    } aCases[] = {
        {{1920, 1080}, {972, 648}},  // 0.6 of the height, 1.5 times as wide
        {{1024, 768}, {810, 540}},   // 460 would be below the minimum
        {{800, 600}, {760, 540}},    // the width capped at 95 % of the screen
        {{3000, 2000}, {1800, 1200}},
        {{0, 0}, {0, 540}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tOptionsDialogSize(c.screen), c.dialog) << c.screen.x << "x" << c.screen.y;
}

TEST_F(OptionsDialog, FourPagesWithTheirImagesOrNone)
{
    struct
    {
        bool bImages;
    } aCases[] = {{true}, {false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.bImages ? "images" : "no images");
        // Set before the dialog is built, because the constructor looks for the images there. The
        // fresh temporary folder has none.
        g_sDataPath = c.bImages ? wxString(QUARN_BIN_DIR) : wxString::FromUTF8(qtest::MakeTempDir("no-images"));
        CDlgOptions dlg(nullptr);
        ASSERT_EQ(dlg.m_pNotebook->GetPageCount(), 4u);
        EXPECT_EQ(dlg.m_pNotebook->GetSelection(), 0);
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(0), tLocText("OPTIONS_TAB_GENERAL"));
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(1), tLocText("OPTIONS_TAB_SHORTCUTS"));
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(2), tLocText("OPTIONS_TAB_USERINTERFACE"));
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(3), L"User Preferences Properties List [Advanced]");
        // With images, the image number equals the page number; without them it is -1, the
        // toolkit's value for no image.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dlg.m_pNotebook->GetPageImage(i), c.bImages ? i : -1) << i;
        EXPECT_EQ(dlg.GetIcons().IsEmpty(), !c.bImages);
        auto* pProperties = dynamic_cast<CPropertiesPanel*>(dlg.m_pNotebook->GetPage(3));
        ASSERT_NE(pProperties, nullptr);
        // The advanced page works on the very object tGetOptions() returns, not on a copy, and its
        // empty prefix leaves nothing out.
        EXPECT_EQ(pProperties->m_pProperties, tGetOptions());
        EXPECT_EQ(pProperties->m_sPrefix, L"");
        EXPECT_EQ(dlg.GetDefaultItem(), dlg.FindWindow(wxID_OK));
        EXPECT_NE(dlg.FindWindow(wxID_CANCEL), nullptr);
    }
}

TEST_F(OptionsDialog, CancelKeepsTheLiveShortcutsAndTheNextOpeningShowsThem)
{
    // A copy, taken before the dialog exists, to compare with after the Cancel.
    const auto aLive = g_Options.m_aShortcuts;
    {
        CDlgOptions dlg(nullptr);
        const int n = Run(dlg, [&](wxDialog* p) {
            // Pictures are taken only on request, and before the edits below, so that they show
            // the untouched pages.
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            {
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/options-general.png").c_str());
                dlg.m_pNotebook->SetSelection(1);
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/options-keyboard.png").c_str());
                dlg.m_pNotebook->SetSelection(2);
                qtest::PumpEvents(200);
                qtest::SaveScreenshot((std::string(sDir) + "/options-fonts.png").c_str());
            }
            // Button 6410 adds a shortcut, so the edited copy is one longer than the live list
            // while the dialog is open.
            qtest::PressButton(Keyboard(dlg), 6410);
            Keyboard(dlg)->m_pText->SetValue(L"cancelled");
            EXPECT_EQ(g_EditedOptions.m_aShortcuts.size(), aLive.size() + 1);
            qtest::PressButton(p, wxID_CANCEL);
        });
        EXPECT_EQ(n, wxID_CANCEL);
    }
    ASSERT_EQ(g_Options.m_aShortcuts.size(), aLive.size());
    // A second dialog has to fill the edited copy from the live shortcuts again; otherwise the
    // cancelled row would come back in its list.
    CDlgOptions again(nullptr);
    EXPECT_EQ(Keyboard(again)->m_pList->GetItemCount(), static_cast<int>(aLive.size()));
    EXPECT_EQ(g_EditedOptions.m_aShortcuts.size(), aLive.size());
}

TEST_F(OptionsDialog, OKAppliesSavesAndFiresTheFontEventOnlyAfterAFontChange)
{
    struct
    {
        const char* sWhat;
        bool bTouchFonts;
        int nEvents;
    } aCases[] = {{"fonts untouched", false, 0}, {"a face chosen and chosen back", true, 1}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        g_nFontEvents = 0;
        // The case with fonts chooses entries 1 and 2 of the face list, which needs two installed
        // faces.
        ASSERT_GE(g_FontFaces.size(), 2u) << "installed faces";
        const std::wstring sFace = g_FontFaces[0].ToStdWstring();
        g_Options.m_aUIConfig[0].m_sFont = sFace;
        CDlgOptions dlg(nullptr);
        const int n = Run(dlg, [&](wxDialog* p) {
            General(dlg)->m_pProjectFolder->SetValue(L"/tmp/projects");
            if (c.bTouchFonts)
            {
                auto* pFonts = dlg.m_pNotebook->GetPage(2);
                auto* pList = dynamic_cast<wxListCtrl*>(pFonts->FindWindow(6416));
                auto* pFace = dynamic_cast<wxChoice*>(pFonts->FindWindow(6417));
                // An ASSERT would return from the lambda before OK is pressed and leave the modal
                // dialog open, so a failure is only recorded and the null case is stepped over.
                EXPECT_NE(pList, nullptr);
                if (pList)
                {
                    qtest::SelectListRow(pList, 0);
                    // The first installed face is entry 1, as entry 0 of the choice is not an
                    // installed face.
                    EXPECT_EQ(pFace->GetSelection(), 1);
                    // Entry 2 and back to 1 ends with the same face, yet one event is expected:
                    // touching the fonts counts, not a difference in the result.
                    qtest::ChooseItem(pFace, 2);
                    qtest::ChooseItem(pFace, 1);
                }
            }
            qtest::PressButton(p, wxID_OK);
        });
        ASSERT_EQ(n, wxID_OK);
        // Running the dialog only yields its answer. Applying is the caller's part, done here by
        // the test.
        tApplyEditedOptions(nullptr);
        EXPECT_EQ(g_nFontEvents, c.nEvents);
        EXPECT_EQ(g_Options.m_aUIConfig[0].m_sFont, sFace);
        EXPECT_EQ(g_Options.m_sProjectFolder, L"/tmp/projects");
        EXPECT_EQ(Entry(L"/Projects", L"ProjectFolder"), "/tmp/projects");
    }
}

// The field is in minutes and the option in seconds: 15 gives 900, and 1440, one day, gives 86400.
// Below 1, above 1440 or with anything but a whole number, the last accepted value stays.
TEST_F(OptionsDialog, TheIntervalChangesOnlyForMinutesLoadingAccepts)
{
    struct
    {
        const wchar_t* sText;
        bool bAccepted;
        int nSeconds;
    } aCases[] = {
        {L"15", true, 900},   {L"1440", true, 86400}, {L"1", true, 60},       {L"", false, 900},
        {L"abc", false, 900}, {L"0", false, 900},     {L"1441", false, 900},  {L"-5", false, 900},
        {L"1.5", false, 900}, {L"15x", false, 900},   {L"99999999999", false, 900},
    };
    CDlgOptions dlg(nullptr);
    auto* pInterval = dynamic_cast<wxTextCtrl*>(General(dlg)->FindWindow(6404));
    ASSERT_NE(pInterval, nullptr);
    EXPECT_EQ(pInterval->GetValue(), L"60") << "3600 seconds shown in minutes";
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sText).utf8_string());
        // Each case starts from 15 minutes.
        pInterval->SetValue(L"15");
        // A rejected text has to leave the 900 seconds from the line above. Without that restart,
        // a case would inherit the value of the case before it.
        pInterval->SetValue(c.sText);
        EXPECT_EQ(g_EditedOptions.m_nAutomaticBackupInterval, c.nSeconds);
        int nSeconds = -1;
        // The parsing function is asked directly as well, so that the field and the function
        // cannot disagree about a text.
        EXPECT_EQ(tParseBackupIntervalMinutes(c.sText, nSeconds), c.bAccepted);
    }
}

TEST_F(OptionsDialog, EditCatalogueEndsTheDialogAsCancelAndDropsTheFolderChange)
{
    g_Options.m_sProjectFolder = L"/live/projects";
    // Both buttons open the catalogue editor's way out: the dialog ends with the answer of Cancel
    // although nobody pressed Cancel.
    for (int nButton : {6406, 6407})
    {
        CDlgOptions dlg(nullptr);
        const int n = Run(dlg, [&](wxDialog*) {
            General(dlg)->m_pProjectFolder->SetValue(L"/edited/projects");
            // Shows that the edit did reach the copy, so the unchanged live folder below means
            // that it was dropped and not that it was never made.
            EXPECT_EQ(g_EditedOptions.m_sProjectFolder, L"/edited/projects");
            qtest::PressButton(General(dlg), nButton);
        });
        EXPECT_EQ(n, wxID_CANCEL) << nButton;
        EXPECT_EQ(g_Options.m_sProjectFolder, L"/live/projects") << nButton;
    }
}

TEST_F(OptionsDialog, ParticipationIsStoredAtOnce)
{
    // The usage log's own settings file; without a user nobody is asked.
    tcImprovementProgram* pUsage = tGetUsageLog();
    tPromptSetNoUserInteraction(true);
    pUsage->Init(L"QuarnTests", L"OptionsParticipation", wxString::FromUTF8(m_sDir + "/usage.txt").ToStdWstring());
    tPromptSetNoUserInteraction(false);
    const std::string sOwn = wxString(tPlatformVendorSettingsFile(L"QuarnTests", L"OptionsParticipation")).utf8_string();
    CDlgOptions dlg(nullptr);
    EXPECT_EQ(General(dlg)->m_pParticipate->GetValue(), pUsage->IsParticipating());
    // Whatever the state at the start, at least one of the two passes is a real change.
    for (bool b : {true, false})
    {
        // Neither OK nor tApplyEditedOptions follows: the click alone has to reach the usage log
        // and its file.
        Check(General(dlg)->m_pParticipate, b);
        EXPECT_EQ(pUsage->IsParticipating(), b);
        EXPECT_NE(qtest::ReadFile(sOwn).find(b ? "Participate=1" : "Participate=0"), std::string::npos) << b;
    }
    pUsage->Done(false);
}

TEST_F(OptionsDialog, BrowsingSetsTheFolderAndCancellingKeepsIt)
{
    CDlgOptions dlg(nullptr);
    std::wstring sAnswer;
    std::wstring sAsked;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        sAsked = r.sDefaultFolder;
        if (sAnswer.empty())
            return false;
        aPaths.assign(1, sAnswer);
        return true;
    });
    // Set after the dialog is built, since opening it refills the edited copy from the live
    // options.
    g_EditedOptions.m_sBackupFolder = L"/old/backups";
    sAnswer = L"/new/backups";
    qtest::PressButton(General(dlg), 6400);
    EXPECT_EQ(sAsked, L"/old/backups");
    EXPECT_EQ(g_EditedOptions.m_sBackupFolder, L"/new/backups");
    EXPECT_EQ(General(dlg)->m_pBackupFolder->GetValue(), L"/new/backups");
    // An empty answer makes the file answerer return false, as a cancelled dialog does.
    sAnswer.clear();
    qtest::PressButton(General(dlg), 6400);
    EXPECT_EQ(g_EditedOptions.m_sBackupFolder, L"/new/backups");
}

namespace
{
class OptionsLanguage : public OptionsDialog
{
protected:
    void SetUp() override
    {
        OptionsDialog::SetUp();
        if (IsSkipped())
            return;
        const std::string sRoot = qtest::MakeTempDir("options-catalogs");
        qtest::WriteFile(sRoot + "/English.lang", "DIALOG_OK,OK\n");
        qtest::WriteFile(sRoot + "/Deutsch.lang", "DIALOG_OK,Jawohl\n");
        g_sCatalogFolder = wxString::FromUTF8(sRoot + "/");
        // Without a user folder, the list holds just the two catalogues written above.
        g_sCatalogFolderUser.clear();
        g_sCatalogFile = L"Deutsch";
        g_nMessages = 0;
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) {
            ++g_nMessages;
            return nDefault;
        });
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            g_LocEngine.ResetLocStrings();
            tLocalisationDone();
            g_sCatalogFolder.clear();
            g_sCatalogFile.clear();
        }
        OptionsDialog::TearDown();
    }
    // The search is case-sensitive. A missing name gives wxNOT_FOUND.
    int Find(wxChoice* p, const wchar_t* s) { return p->FindString(s, true); }
    static int g_nMessages;
};
int OptionsLanguage::g_nMessages = 0;
}  // namespace

TEST_F(OptionsLanguage, TheCurrentCatalogueAgainChangesNothing)
{
    CDlgOptions dlg(nullptr);
    wxChoice* pLanguage = General(dlg)->m_pLanguage;
    ASSERT_EQ(pLanguage->GetCount(), 2u);
    const int nDeutsch = Find(pLanguage, L"Deutsch");
    EXPECT_EQ(pLanguage->GetSelection(), nDeutsch);
    // The choice is made although the entry is selected already, so the page has to notice that
    // nothing changed.
    qtest::ChooseItem(pLanguage, nDeutsch);
    // "<absent>" is what Entry gives for a setting that is not stored.
    EXPECT_EQ(Entry(L"/Localisation", L"CatalogFile"), "<absent>");
    EXPECT_EQ(g_nLanguageEvents, 0);
    EXPECT_EQ(g_nMessages, 0);
}

TEST_F(OptionsLanguage, EnglishInBatchModeIsStoredAndLeavesTheBuiltInTextsWithoutAMessage)
{
    g_App.SetNoUserInteraction(true);
    // Planted so that the "OK" expected below can come only from the switch to English.
    g_LocEngine.SetLocString("DIALOG_OK", L"Jawohl");
    CDlgOptions dlg(nullptr);
    qtest::ChooseItem(General(dlg)->m_pLanguage, Find(General(dlg)->m_pLanguage, L"English"));
    EXPECT_EQ(g_sCatalogFile, L"English");
    EXPECT_EQ(Entry(L"/Localisation", L"CatalogFile"), "English");
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("DIALOG_OK")), L"OK");
    // One event for each change of catalogue, hence 2 after the way back to German.
    EXPECT_EQ(g_nLanguageEvents, 1);
    EXPECT_EQ(g_nMessages, 0);
    // Back to the other catalogue: its texts are loaded.
    qtest::ChooseItem(General(dlg)->m_pLanguage, Find(General(dlg)->m_pLanguage, L"Deutsch"));
    EXPECT_EQ(Entry(L"/Localisation", L"CatalogFile"), "Deutsch");
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("DIALOG_OK")), L"Jawohl");
    EXPECT_EQ(g_nLanguageEvents, 2);
    EXPECT_EQ(g_nMessages, 0);
}

TEST_F(OptionsDialog, OKHandsTheCurrentDocumentsCheckoutControllerTheAutomaticSwitch)
{
    tcDocument doc;
    tcCheckoutControllerIO checkout(&doc, nullptr);
    doc.SetCheckoutController(&checkout);
    g_App.AppSetDoc(&doc);
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface", L"AutoCheckout", L"OFF", L"");
    // On and then off, so that the controller is seen to follow in both directions.
    for (bool b : {true, false})
    {
        pOptions->SetBool(L"/UserInterface", L"AutoCheckout", b);
        // The edited copy is brought level with the live options first, so that applying it brings
        // in no leftovers from an earlier dialog.
        g_EditedOptions = g_Options;
        tApplyEditedOptions(nullptr);
        EXPECT_EQ(g_Options.m_bAutoCheckout, b);
        EXPECT_EQ(checkout.GetAutoCheckout(), b);
    }
    g_App.AppDeleteDoc();
    // checkout is declared after doc and is destroyed before it, so doc has to let go of the
    // pointer first.
    doc.SetCheckoutController(nullptr);
    // Without a document there is no controller to tell.
    pOptions->SetBool(L"/UserInterface", L"AutoCheckout", true);
    tApplyEditedOptions(nullptr);
    EXPECT_TRUE(g_Options.m_bAutoCheckout);
    // The options object outlives this test, so the switch is put back to off.
    pOptions->SetBool(L"/UserInterface", L"AutoCheckout", false);
}
