// The HTML, RTF and XML option pages in the real export options dialog
// under the display: what they start with, what their controls change in
// the record, the template chooser, and the RTF settings stored only when
// the dialog is confirmed. States are read back from the controls.
#include "exporters/ExportOptionPanels.h"

#include "export/vkHTMLGenerator.h"
#include "export/vkRTFGenerator.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportXML.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "exporters/DlgExportOptions.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkPropertiesPanel.h"

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
// The export type the dialogs of these tests are opened for; SetUp registers it as a formatted
// exporter.
const _tGUID g_PagesGUID = tStringToGUID(L"5EED00000000000000000000000C8301");

// The registry wants an export function, but these tests end at the dialog, so this one reports 0
// and writes nothing.
int tExportNone(tcDocument*, const SExportOptions&, void*) { return 0; }

// The settings, the exporter registry, the prompt hooks and the no-user flags are shared by the
// whole process. SetUp therefore puts them into a known state, and TearDown removes what a test
// left in them. Only the registered exporter stays.
class ExportOptionPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        // Needed before each test, because TearDown clears the settings; the RTF test relies on
        // the declared defaults.
        tDeclareStartupSettings(*tGetOptions());
        // The registry outlives a single test, so the exporter is registered only by the first
        // test that gets here.
        static bool bOnce = false;
        if (!bOnce)
        {
            bOnce = true;
            if (!g_pIORegistry)
                g_pIORegistry = new tcIORegistry;
            g_pIORegistry->RegisterExporter(g_PagesGUID, IOFLAG_EXPORT | IOFLAG_FORMATTED, L"c83pages", L"Pages",
                                            tExportNone, nullptr);
        }
        // Saved before the flags are switched off. With no user present tRunExportOptionsDialog
        // would show no dialog, and the driver in Run would not be called.
        m_bOldNoUser = tApp()->GetNoUserInteraction();
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
    }
    void TearDown() override
    {
        // The driver installed by Run captures Run's locals by reference and stays installed after
        // Run returns, so it must be dropped before anything else could call it.
        tPromptSetDialogDriver(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tApp()->SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
        qtest::PumpEvents(20);
        tGetOptions()->Clear();
    }

    // Runs the dialog with the page made by fMake; fDrive acts on the page
    // while the dialog shows, then OK (or Cancel) is pressed.
    bool Run(const std::function<CExportPanel*(wxWindow*)>& fMake, const std::function<void(CExportPanel*)>& fDrive,
             bool bOK, const char* sShot)
    {
        SExportOptions record;
        CDlgExportOptions dlg(&record, &f.doc, g_PagesGUID, nullptr, wxSize(720, 620), L"Pages", L"");
        // The page is a child of the notebook, which destroys it along with the dialog; the raw
        // pointer is good for as long as dlg lives.
        CExportPanel* pPage = fMake(dlg.m_pNotebook);
        dlg.AddOptionsPage(pPage, L"Page");
        // Set before the dialog runs, since tRunExportOptionsDialog comes back only once the
        // dialog has ended.
        tPromptSetDialogDriver([&](wxDialog* p) {
            // An added page is not selected by itself. The page under test was added last, so it
            // has the highest index.
            dlg.m_pNotebook->SetSelection(dlg.m_pNotebook->GetPageCount() - 1);
            qtest::PumpEvents(100);
            fDrive(pPage);
            // The picture is taken after fDrive, so it shows the page with its changed controls.
            // Without the variable nothing is saved.
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            {
                qtest::PumpEvents(300);
                qtest::SaveScreenshot((std::string(sDir) + "/" + sShot).c_str());
            }
            qtest::PressButton(p, bOK ? wxID_OK : wxID_CANCEL);
        });
        return tRunExportOptionsDialog(dlg, record);
    }

    // SetValue changes the box without raising an event, so the event is built by hand. The new
    // value is set first, because a handler may read either the box or the event.
    static void Click(wxCheckBox* pBox)
    {
        pBox->SetValue(!pBox->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, pBox->GetId());
        event.SetInt(pBox->GetValue() ? 1 : 0);
        event.SetEventObject(pBox);
        pBox->GetEventHandler()->ProcessEvent(event);
    }
    // An index outside the box's range leaves the selection alone but is still sent in the event.
    // That is how the HTML test hands the page -1 and 5, which no real click could produce.
    static void Choose(wxRadioBox* pBox, int n)
    {
        if (n >= 0 && n < static_cast<int>(pBox->GetCount()))
            pBox->SetSelection(n);
        wxCommandEvent event(wxEVT_RADIOBOX, pBox->GetId());
        event.SetInt(n);
        event.SetEventObject(pBox);
        pBox->GetEventHandler()->ProcessEvent(event);
    }
    // The handler runs inside ProcessEvent, so its effects can be checked as soon as Press
    // returns.
    static void Press(wxButton* pButton)
    {
        wxCommandEvent event(wxEVT_BUTTON, pButton->GetId());
        event.SetEventObject(pButton);
        pButton->GetEventHandler()->ProcessEvent(event);
    }

    qtest::tcExportFixture f;
    // Initialised because TearDown also runs when SetUp has skipped the test before saving the
    // flag.
    bool m_bOldNoUser = false;
};
}

TEST_F(ExportOptionPages, HTMLPageStartsWithOneFileAndTheOverrideEnablesThePath)
{
    tsHTMLOptions html;
    // A mode other than 0, so that the 0 found later proves that the page itself reset the record.
    html.nOutputMode = 2;
    // One answer for each press of the browse button: first a chosen file, then an empty string,
    // which the answerer turns into a cancelled chooser.
    std::vector<std::wstring> asAnswers = {L"/tpl/page.html", L""};
    size_t nAsked = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        EXPECT_NE(std::wstring::npos, r.sWildcard.find(L"(*.html;*.htm)|*.html;*.htm|"));
        const std::wstring s = asAnswers[nAsked++];
        if (s.empty())
            return false;
        aPaths.push_back(s);
        return true;
    });
    const bool bOK = Run([&](wxWindow* p) { return new CHTMLOptions(p, &html); },
                         [&](CExportPanel* pPanel) {
                             auto* p = static_cast<CHTMLOptions*>(pPanel);
                             EXPECT_EQ(0, p->m_pOutputAs->GetSelection());
                             EXPECT_EQ(wxString(L"One large file"), p->m_pOutputAs->GetString(0));
                             EXPECT_EQ(0, html.nOutputMode);
                             // The index sent and the mode expected in the record. Indices outside
                             // the three choices end at the nearest one: -1 gives 0 and 5 gives 2.
                             const struct
                             {
                                 int nChosen, nMode;
                             } aModes[] = {{2, 2}, {1, 1}, {-1, 0}, {5, 2}};
                             for (const auto& c : aModes)
                             {
                                 Choose(p->m_pOutputAs, c.nChosen);
                                 EXPECT_EQ(c.nMode, html.nOutputMode) << c.nChosen;
                             }
                             EXPECT_FALSE(p->m_pImagePath->IsEnabled());
                             // Three clicks in all leave the override on, off and on again, which
                             // is why the record has it set after OK. The path is typed while it
                             // is on and must survive its being switched off.
                             Click(p->m_pOverrideImagePath);
                             EXPECT_TRUE(p->m_pImagePath->IsEnabled());
                             EXPECT_TRUE(html.bOverrideImagePath);
                             p->m_pImagePath->SetValue(L"/img/");
                             Click(p->m_pOverrideImagePath);
                             EXPECT_FALSE(p->m_pImagePath->IsEnabled());
                             EXPECT_EQ(wxString(L"/img/"), html.sImagePathOverride) << "the typed path stays";
                             Click(p->m_pOverrideImagePath);
                             Press(p->m_pBrowse);
                             EXPECT_EQ(wxString(L"/tpl/page.html"), p->m_pTemplateFile->GetValue());
                             // This press gets the empty answer, so the earlier template name must
                             // remain.
                             Press(p->m_pBrowse);
                             EXPECT_EQ(wxString(L"/tpl/page.html"), p->m_pTemplateFile->GetValue());
                             Click(p->m_pUseStylesheets);
                             EXPECT_NE(nullptr, p->m_pProperties);
                         },
                         true, "export-page-html.png");
    EXPECT_TRUE(bOK);
    EXPECT_EQ(2u, nAsked);
    EXPECT_EQ(wxString(L"/tpl/page.html"), html.sTemplateFile);
    EXPECT_TRUE(html.bUseStyleSheets);
    EXPECT_TRUE(html.bOverrideImagePath);
}

TEST_F(ExportOptionPages, RTFSettingsAreStoredOnlyOnOK)
{
    // A setting that has no box on the page. It is switched on to show that the page loads it and
    // that storing the others does not lose it.
    tGetOptions()->SetBool(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", true);
    // One digit per setting in the order of the page's boxes, so that the result can be compared
    // with what Shown returns.
    auto Stored = [] {
        std::string s;
        for (const wchar_t* k : {L"RunningHeader", L"Colors", L"OpenFile", L"SplitAlphabet"})
            s += tGetOptions()->GetBool(L"/Exporters/RTF", k, false) ? '1' : '0';
        return s;
    };
    auto Shown = [](CRTFOptions* p) {
        std::string s;
        for (wxCheckBox* b : p->m_apChecks)
            s += b->GetValue() ? '1' : '0';
        return s;
    };
    ASSERT_EQ("1010", Stored()) << "the declared defaults";
    // Cancel has to come first: it leaves 1010 stored, which the second round expects to start
    // from. After OK the stored values are 0111.
    for (bool bOK : {false, true})
    {
        tsRTFOptions rtf;
        std::string sShown;
        const bool bResult = Run([&](wxWindow* p) { return new CRTFOptions(p, &rtf); },
                                 [&](CExportPanel* pPanel) {
                                     auto* p = static_cast<CRTFOptions*>(pPanel);
                                     sShown = Shown(p);
                                     // Flipping boxes 0, 1 and 3 turns 1010 into 0111; box 2 keeps
                                     // its 1.
                                     Click(p->m_apChecks[0]);
                                     Click(p->m_apChecks[1]);
                                     Click(p->m_apChecks[3]);
                                 },
                                 bOK, bOK ? "export-page-rtf.png" : "export-page-rtf-cancel.png");
        EXPECT_EQ(bOK, bResult);
        EXPECT_EQ("1010", sShown);
        // These hold after Cancel too: the page changes the caller's RTF record at the click, and
        // only the stored settings wait for OK.
        EXPECT_TRUE(rtf.bGroupConsecutiveParagraphBorders) << "read although no box shows it";
        EXPECT_FALSE(rtf.bRunningHeader);
        EXPECT_TRUE(rtf.bColours);
        EXPECT_TRUE(rtf.bSplitAlphabet);
        EXPECT_EQ(bOK ? "0111" : "1010", Stored());
    }
    // The next export's page shows what was stored.
    tsRTFOptions rtf;
    std::string sShown;
    // Ended with Cancel, so that looking at the page stores nothing.
    Run([&](wxWindow* p) { return new CRTFOptions(p, &rtf); },
        [&](CExportPanel* pPanel) { sShown = Shown(static_cast<CRTFOptions*>(pPanel)); }, false, "export-page-rtf-2.png");
    EXPECT_EQ("0111", sShown);
    EXPECT_TRUE(tGetOptions()->GetBool(L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", false));
}

TEST_F(ExportOptionPages, XMLBoxesStartClearAndSetTheirSwitches)
{
    // Each box gets a fresh record and a fresh dialog, so a box wired to the wrong switch shows
    // up. With nBox 2 only bXSLStylesheet may be set. Although each round ends with OK, the next
    // page starts clear again, so these switches are not remembered.
    for (int nBox = 0; nBox < 5; ++nBox)
    {
        tsXMLExportOptions xml;
        std::string sShown;
        Run([&](wxWindow* p) { return new CXMLOptions(p, &xml); },
            [&](CExportPanel* pPanel) {
                auto* p = static_cast<CXMLOptions*>(pPanel);
                for (wxCheckBox* b : p->m_apChecks)
                    sShown += b->GetValue() ? '1' : '0';
                Click(p->m_apChecks[nBox]);
            },
            true, "export-page-xml.png");
        EXPECT_EQ("00000", sShown);
        // Listed in the order of the page's boxes, because the loop below compares by index.
        const bool abSet[5] = {xml.bCrossReferencesAsText, xml.bListAttributesAsText, xml.bXSLStylesheet,
                               xml.bUseHiddenCharactersForPCDATA, xml.bExportEmptyAttributes};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(i == nBox, abSet[i]) << nBox << " " << i;
    }
}
