// The document properties dialog on real windows: what it shows for each
// kind of document, what it hands back, and the add-languages binding.
#include "../../support/DocTestSupport.h"
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"

#include "commands/DlgDocumentProperties.h"
#include "commands/vkCommandBindings.h"
#include "commands/vkController.h"
#include "options/vkFieldEditControl.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkFrameCommands.h"
#include "shell/vkRegistrations.h"
#include "vkScreenshot.h"

#include "foundation/vkGUID.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
// An IO that matters only for its datasource type: opening does nothing but report 1, and the
// datasource string is empty.
class tcDatabaseIO : public tcIO
{
public:
    tcDatabaseIO()
    {
        // Finds the type by its tag in the registration table. Rows without a GUID are skipped,
        // and if no row carries the tag the type stays as the base class set it.
        for (size_t i = 0; i < g_nIORegistrations; ++i)
            if (g_aIORegistrations[i].pGUID && std::wstring(g_aIORegistrations[i].sTag) == L"odbc")
                SetDatasourceType(*g_aIORegistrations[i].pGUID);
    }
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return wxString(); }
};

// Saves nothing unless the environment variable names a directory; with "out" there, the name "a"
// gives "out/a.png".
void tShot(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
}

// Must be called before the dialog is built, because the tests expect the pages and buttons to
// match the type right after construction.
void tSetType(tcDocument& doc, const wchar_t* sType)
{
    doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", sType);
}

// Returns null both when the dialog has no control of that name and when the control is not a
// wxButton, since dynamic_cast passes null through.
wxButton* tAddLanguagesButton(CDlgDocumentProperties& dlg)
{
    return dynamic_cast<wxButton*>(dlg.m_ControlMap.GetControlByName(g_sAddLanguagesControl));
}
}  // namespace

class DocumentPropertiesDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_pParent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(0, 0), wxSize(900, 700));
        m_pParent->Show();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test at once and may skip its own cleanup, so the global IO
        // pointer is cleared here before it can refer to a dead local.
        g_App.AppSetIO(nullptr);
        // TearDown also runs after SetUp skipped the test, and then no frame was created.
        if (m_pParent)
            m_pParent->Destroy();
        // Destroying a frame is deferred by wxWidgets, so events are pumped to let the deletion
        // happen before the next test.
        qtest::PumpEvents(5);
    }
    wxFrame* m_pParent = nullptr;
};

TEST_F(DocumentPropertiesDialog, SectionValuesOfOneAndTwoSectionDictionaries)
{
    for (int nSections : {1, 2})
    {
        SCOPED_TRACE(nSections);
        qdoc::tcTestDoc d(true);
        // Attributes 1, 2, 4 and 5 are the ones compared below with text fields 0 to 3; field 4
        // shows the sound path.
        d.pRoot->SetAttributeSByID(1, L"My dictionary");
        d.pRoot->SetAttributeSByID(2, L"About it");
        d.pRoot->SetAttributeSByID(4, L"(c) us");
        d.pRoot->SetAttributeSByID(5, L"https://example.org/");
        d.pRoot->SetSoundPath(L"/sounds");
        tcLanguage* pFirst = d.pRoot->AddLanguage(L"English", 3);
        pFirst->SetAlphabetQuicklinks(L"A=a|B=b");
        if (nSections == 2)
            d.pRoot->AddLanguage(L"French", 5);  // no alphabet links

        CDlgDocumentProperties dlg(d.pRoot, L"Properties", m_pParent);
        EXPECT_EQ(dlg.GetTitle(), "Properties");
        EXPECT_EQ(dlg.m_pDoc, &d.doc);
        EXPECT_EQ(dlg.m_pNotebook->GetId(), 6917);
        ASSERT_EQ(dlg.m_pNotebook->GetPageCount(), 2u);
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(0), "General");
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(1), "Properties [Advanced]");
        EXPECT_EQ(dlg.m_pNotebook->GetSelection(), 0);
        ASSERT_NE(dlg.m_pPropertiesPanel, nullptr);
        EXPECT_EQ(dlg.m_pPropertiesPanel->m_pProperties, d.doc.GetProperties());
        EXPECT_EQ(tAddLanguagesButton(dlg), nullptr) << "a dictionary has no add-languages button";

        // The sound folder as the dictionary stores it.
        const std::wstring sSound = d.pRoot->GetSoundPath();
        // Listed in field order, so field 2 is compared with attribute 4 and has the id 6899 + 2 =
        // 6901. The array keeps a raw pointer into sSound, which must therefore stay alive through
        // the loop.
        const wchar_t* asShown[5] = {L"My dictionary", L"About it", L"(c) us", L"https://example.org/",
                                     sSound.c_str()};
        for (int i = 0; i < 5; ++i)
        {
            ASSERT_NE(dlg.m_apTextCtrl[i], nullptr);
            EXPECT_EQ(dlg.m_apTextCtrl[i]->GetId(), 6899 + i);
            EXPECT_EQ(dlg.m_apTextCtrl[i]->GetValue().ToStdWstring(), asShown[i]);
            EXPECT_FALSE(dlg.m_apTextCtrl[i]->IsMultiLine());
        }
        EXPECT_EQ(dlg.m_asSectionName[0], L"English");
        EXPECT_EQ(dlg.m_anSectionOptions[0], 3);
        EXPECT_EQ(dlg.m_asAlphabet[0], L"A=a|B=b");
        EXPECT_EQ(dlg.m_asSearchScript[0], pFirst->GetSearchScript().ToStdWstring());
        // The choice is a zero-based index: one section gives 0, two sections give 1.
        EXPECT_EQ(dlg.m_nSectionsChoice, nSections == 2 ? 1 : 0);
        if (nSections == 1)
        {
            // The slot of a section that does not exist gets an empty name and zero options but
            // the default alphabet links. An existing section without links, as French below, gets
            // an empty string instead.
            EXPECT_EQ(dlg.m_asSectionName[1], L"");
            EXPECT_EQ(dlg.m_anSectionOptions[1], 0);
            EXPECT_EQ(dlg.m_asAlphabet[1], g_sDefaultAlphabetQuicklinks);
        }
        else
        {
            EXPECT_EQ(dlg.m_asSectionName[1], L"French");
            EXPECT_EQ(dlg.m_anSectionOptions[1], 5);
            EXPECT_EQ(dlg.m_asAlphabet[1], L"") << "an absent attribute is empty, not the default";
        }
        const wxSize size = dlg.GetSize();
        EXPECT_GE(size.y, 440);
        EXPECT_GE(dlg.GetPosition().x, 0);
        EXPECT_GE(dlg.GetPosition().y, 0);
        if (nSections == 2)
        {
            dlg.Show();
            qtest::PumpEvents(20);
            tShot("docproperties_dictionary");
        }
    }
}

// Covers the two ways to end up with a single page. An XML document keeps only the advanced page,
// while a null dictionary, meaning a new document, keeps only the general one.
TEST_F(DocumentPropertiesDialog, XmlTypeAndNewDocumentModes)
{
    {
        qdoc::tcTestDoc d(true);
        tSetType(d.doc, L"XML");
        d.pRoot->SetAttributeSByID(1, L"Kept");
        d.pRoot->AddLanguage(L"Only", 0);
        CDlgDocumentProperties dlg(d.pRoot, L"P", m_pParent);
        ASSERT_EQ(dlg.m_pNotebook->GetPageCount(), 1u);
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(0), "Properties [Advanced]");
        EXPECT_NE(dlg.m_pPropertiesPanel, nullptr);
        for (CTextCtrl* p : dlg.m_apTextCtrl)
            EXPECT_EQ(p, nullptr);
        // The name is loaded into the member even though no text field was created to show it.
        EXPECT_EQ(dlg.m_sName, L"Kept");
    }
    {
        qdoc::tcDataPathScope path;
        CDlgDocumentProperties dlg(nullptr, L"New", m_pParent);
        EXPECT_EQ(dlg.m_pDoc, nullptr);
        ASSERT_EQ(dlg.m_pNotebook->GetPageCount(), 1u);
        EXPECT_EQ(dlg.m_pNotebook->GetPageText(0), "General");
        // The page's image index is 0, so the notebook's image list has to hold at least that one
        // image.
        EXPECT_EQ(dlg.m_pNotebook->GetPageImage(0), 0);
        ASSERT_NE(dlg.m_pNotebook->GetImageList(), nullptr);
        EXPECT_EQ(dlg.m_pNotebook->GetImageList()->GetImageCount(), 1);
        EXPECT_EQ(dlg.m_pPropertiesPanel, nullptr);
        // A new document starts with the same choice that a two-section dictionary gives, although
        // it has no sections yet.
        EXPECT_EQ(dlg.m_nSectionsChoice, 1);
        for (CTextCtrl* p : dlg.m_apTextCtrl)
        {
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->GetValue().empty());
        }
        EXPECT_EQ(dlg.m_asAlphabet[0], g_sDefaultAlphabetQuicklinks);
        EXPECT_EQ(dlg.m_asAlphabet[1], g_sDefaultAlphabetQuicklinks);
    }
}

// Follows a value from the text field to the dialog's member by two routes, simulated key presses
// and SetValue. Both must update the member at once, without the dialog being closed.
TEST_F(DocumentPropertiesDialog, TypedValuesAreHandedBack)
{
    qdoc::tcTestDoc d(true);
    d.pRoot->SetAttributeSByID(1, L"Old");
    d.pRoot->AddLanguage(L"English", 0);
    CDlgDocumentProperties dlg(d.pRoot, L"P", m_pParent);
    dlg.Show();
    qtest::PumpEvents(20);
    // Keys typed into the name field.
    dlg.m_apTextCtrl[0]->SetFocus();
    // With the old text selected, the typed keys replace "Old"; otherwise they would be added to
    // it.
    dlg.m_apTextCtrl[0]->SelectAll();
    qtest::PumpEvents(5);
    // The simulator sends keys to whatever window has the focus, which is why the dialog was
    // shown, focused and given time to process events first.
    wxUIActionSimulator sim;
    sim.Text("New name");
    qtest::PumpEvents(30);
    EXPECT_EQ(dlg.m_apTextCtrl[0]->GetValue(), "New name");
    EXPECT_EQ(dlg.m_sName, L"New name");
    // A changed value of another field, as the toolkit reports it.
    dlg.m_apTextCtrl[4]->SetValue("snd/ \u00e9t\u00e9");
    EXPECT_EQ(dlg.m_sSoundPath, L"snd/ \u00e9t\u00e9");
    // The description was never edited, so a change in field 4 must reach the sound path only.
    EXPECT_EQ(dlg.m_sDescription, L"");
    // The document itself is untouched until the caller writes back.
    EXPECT_STREQ(d.pRoot->GetAttributeSByID(1), L"Old");
}

TEST_F(DocumentPropertiesDialog, AddLanguagesButtonOfATermbase)
{
    CController controller;
    qdoc::tcTestDoc d(true);
    tSetType(d.doc, L"Terminology");
    d.pRoot->AddLanguage(L"Terms", 0);
    g_App.AppSetDoc(&d.doc);
    // Declared outside the block because the id is needed again after the dialog and its button
    // are gone.
    int nID = -1;
    {
        CDlgDocumentProperties dlg(d.pRoot, L"P", m_pParent);
        wxButton* pButton = tAddLanguagesButton(dlg);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->GetLabel(), "Add additional languages to existing termbase");
        EXPECT_TRUE(pButton->IsEnabled()) << "a file termbase without users may be extended";
        nID = pButton->GetId();
        // The button's window id is the key under which its command is bound in the global map.
        auto it = g_InterfaceCallMap.find(nID);
        ASSERT_NE(it, g_InterfaceCallMap.end());
        EXPECT_EQ(it->second.m_sMethod, "termbase:add_languages");
        dlg.Show();
        qtest::PumpEvents(20);
        tShot("docproperties_termbase");
    }
    EXPECT_EQ(g_InterfaceCallMap.count(nID), 0u) << "the binding goes with the dialog";

    // From a database the button is shown disabled.
    tcDatabaseIO io;
    // The document and its type stay the same as in the first block, so the changed button state
    // comes from the datasource type alone.
    g_App.AppSetIO(&io);
    {
        CDlgDocumentProperties dlg(d.pRoot, L"P", m_pParent);
        wxButton* pButton = tAddLanguagesButton(dlg);
        ASSERT_NE(pButton, nullptr);
        EXPECT_FALSE(pButton->IsEnabled());
    }
    // Both globals point at locals of this test, so they are reset before those go out of scope.
    g_App.AppSetIO(nullptr);
    g_App.AppSetDoc(nullptr);
}

using DocumentPropertiesCommand = tcFrameTest;

// Runs the properties command through the frame, with a real modal dialog, and compares the
// document after each answer.
TEST_F(DocumentPropertiesCommand, OkWritesTheValuesBackCancelNothing)
{
    const std::string sPath = qtest::MakeTempDir("docprops") + "/two.wqdict";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(2)));
    CFrameWindow* pFrame = OpenFrame();
    // The registry is global and may already hold this format; it is registered only when the
    // lookup reports no flags for it.
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    std::wstring sCopy(sPath.begin(), sPath.end());
    pFrame->OpenDocument(sCopy, true, false);
    qtest::PumpEvents(20);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    tcDictionary* pRoot = pDoc->GetDictionary();

    // Cancel has to come first. It is checked against an unchanged, clean document, and the OK
    // pass then renames that same document and makes it dirty.
    for (int nAnswer : {wxID_CANCEL, wxID_OK})
    {
        SCOPED_TRACE(nAnswer);
        // The callback captures this flag by reference. It proves that the dialog really appeared,
        // since otherwise the expectations inside the callback would never have run.
        bool bSeen = false;
        // Asked again until the modal dialog runs.
        std::function<void()> fAnswer = [&] {
            for (wxWindow* p : wxTopLevelWindows)
                if (auto* pDlg = dynamic_cast<CDlgDocumentProperties*>(p))
                    if (pDlg->IsModal())
                    {
                        bSeen = true;
                        EXPECT_EQ(pDlg->GetTitle(), "Document properties");
                        pDlg->m_apTextCtrl[0]->SetValue("Renamed");
                        pDlg->m_apTextCtrl[3]->SetValue("https://example.net/");
                        pDlg->EndModal(nAnswer);
                        // Returning here stops the chain, as the callback is queued again only
                        // when no modal dialog was found.
                        return;
                    }
            wxTheApp->CallAfter(fAnswer);
        };
        // Queued before the command starts, because DoDictionaryProperties blocks until the dialog
        // ends and only the event loop inside it can run the callback.
        wxTheApp->CallAfter(fAnswer);
        pFrame->DoDictionaryProperties();
        EXPECT_TRUE(bSeen);
        if (nAnswer == wxID_CANCEL)
        {
            EXPECT_STRNE(pRoot->GetAttributeSByID(1), L"Renamed");
            EXPECT_FALSE(pDoc->IsDirty());
        }
        else
        {
            // Field 0 is written back to attribute 1 and field 3 to attribute 5, the same mapping
            // by which the dialog loads them.
            EXPECT_STREQ(pRoot->GetAttributeSByID(1), L"Renamed");
            EXPECT_STREQ(pRoot->GetAttributeSByID(5), L"https://example.net/");
            EXPECT_TRUE(pDoc->IsDirty());
            // The sections pass through unchanged.
            EXPECT_EQ(pRoot->GetNumSections(), 2);
            EXPECT_EQ(pRoot->GetLanguage(1)->GetAttributeSByID(1), std::wstring(L"French"));
        }
    }
}
