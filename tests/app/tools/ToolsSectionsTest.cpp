// The section tools under a real frame: the refusals, adding, deleting and
// the section editor's list and moves with the frame's tab labels.
#include "../../support/vkFrameFixture.h"
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"
#include "vkScreenshot.h"

#include "tools/vkTools.h"
#include "tools/vkToolsSections.h"

#include "services/vkServiceHooks.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkSchemaEdit.h"
#include "model/vkUser.h"
#include "section/Section.h"
#include "services/vkWindowList.h"
#include "model/vkNodeHelpers.h"

#include <wx/listctrl.h>
#include <wx/toolbar.h>

#include <memory>

namespace
{
class SectionTools : public tcFrameTest
{
protected:
    void TearDown() override
    {
        tPromptSetDialogDriver({});
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(false);
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    tcDocument* MakeDoc(int n)
    {
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        tcDocument* pDoc = &m_pDoc->doc;
        m_pLang = tCreateAttribute(pDoc, pDoc->GetDTD()->GetElementByID(2), L"xml:lang", ATTRDEF_IMPLIED, ATTR_CDATA,
                                   false, 30);
        const wchar_t* aNames[] = {L"English", L"French", L"German"};
        const wchar_t* aLangs[] = {L"en", L"fr", L"de"};
        for (int i = 0; i < n; ++i)
        {
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(aNames[i], 0);
            pSection->SetAttributeS(m_pLang, aLangs[i]);
            pSection->AddChildLast(m_pDoc->Entry(L"word"));
        }
        g_App.AppSetDoc(pDoc);
        g_App.aSections.clear();
        m_pFrame->OnDocumentChanged(pDoc);
        qtest::PumpEvents(5);
        return pDoc;
    }
    static std::string Quiet(void (*fn)())
    {
        tPromptSetNoUserInteraction(true);
        std::string s = qtest::tCaptureStdout([fn] { fn(); });
        tPromptSetNoUserInteraction(false);
        return s;
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
    tcAttribute* m_pLang = nullptr;
};
}  // namespace

// Without a document, then without the DTD right: each tool refuses with
// its text and in the stated order after the advanced-users notice.
TEST_F(SectionTools, RefusalsInOrder)
{
    EXPECT_EQ(Quiet(&tEditSection).find("MSG:"), std::string::npos);
    OpenFrame();
    std::string sLog = Quiet(&tAddSection);
    const size_t nWarn = sLog.find("MSG:Warning: This functionality is for advanced users only.");
    const size_t nOpen = sLog.find("MSG:Please first open or select the desired document");
    ASSERT_NE(nWarn, std::string::npos) << sLog;
    ASSERT_NE(nOpen, std::string::npos) << sLog;
    EXPECT_LT(nWarn, nOpen);

    // A document open whose window is not made yet is told as such.
    {
        qdoc::tcTestDoc opening(true);
        opening.pRoot->AddLanguage(L"English", 0);
        g_App.AppSetDoc(&opening.doc);
        for (void (*fn)() : {&tEditSection, &tAddSection, &tDeleteSelectedSection})
        {
            sLog = Quiet(fn);
            EXPECT_NE(sLog.find("The document's window is not ready yet."), std::string::npos) << sLog;
            EXPECT_EQ(sLog.find("Please first open"), std::string::npos) << sLog;
        }
        EXPECT_EQ(opening.doc.GetNumSections(), 1);
        g_App.AppSetDoc(nullptr);
    }

    tcDocument* pDoc = MakeDoc(2);
    CSection* pWindow = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(pWindow, nullptr);
    pWindow->m_bIsLanguage = false;
    EXPECT_NE(Quiet(&tEditSection).find("MSG:This is not yet supported for generic XML documents"),
              std::string::npos);
    pWindow->m_bIsLanguage = true;

    tcUserManager* pUsers = pDoc->GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"ed", L"pw", L"Ed", L"", nullptr);
    pUser->RemovePrivilege(100);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    for (void (*fn)() : {&tEditSection, &tAddSection, &tDeleteSelectedSection})
        EXPECT_NE(Quiet(fn).find("MSG:Sorry, you currently need DTD edit privileges in order to carry out this action"),
                  std::string::npos);
    EXPECT_EQ(pDoc->GetNumSections(), 2);
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);
}

// Adding an unnamed section and deleting the selected one rebuild the
// section windows; the only section is never deleted.
TEST_F(SectionTools, AddThenDeleteAndTheLastStays)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    EXPECT_NE(Quiet(&tDeleteSelectedSection).find("Already only one section"), std::string::npos);
    EXPECT_EQ(pDoc->GetNumSections(), 1);

    Quiet(&tAddSection);
    ASSERT_EQ(pDoc->GetNumSections(), 2);
    EXPECT_STREQ(pDoc->GetSection(1)->GetAttributeSByID(1), L"");
    EXPECT_TRUE(pDoc->IsDirty());
    EXPECT_NE(m_pFrame->GetSectionWindow(pDoc->GetSection(1)), nullptr);

    // Delete the first: the English section and its entry go.
    m_pFrame->SetSelectedTabBySectionWindow(m_pFrame->GetSectionWindow(pDoc->GetSection(0)));
    tcNode* pSecond = pDoc->GetSection(1);
    std::vector<std::wstring> asQuestions;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asQuestions.push_back(sText);
        return wxYES;
    });
    tPromptSetDialogDriver([](wxDialog* p) { p->EndModal(wxID_OK); });
    tDeleteSelectedSection();
    qtest::PumpEvents(5);
    ASSERT_EQ(asQuestions.size(), 2u);
    EXPECT_NE(asQuestions[1].find(L"Section name: English\nNumber of entries that will be deleted: 1"),
              std::wstring::npos);
    ASSERT_EQ(pDoc->GetNumSections(), 1);
    EXPECT_EQ(pDoc->GetSection(0), pSecond);
    EXPECT_NE(m_pFrame->GetSectionWindow(pSecond), nullptr);
}

// The editor lists the sections; Move up on the second swaps them, the
// tab labels follow, the moved row is selected, and a second Move up on
// the first row does nothing.
TEST_F(SectionTools, EditorMovesUpWithTabLabels)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(2);
    ASSERT_TRUE(tServiceHooks().Commands.fSectionEditor);
    tcNode* pEnglish = pDoc->GetSection(0);
    tcNode* pFrench = pDoc->GetSection(1);
    bool bDriven = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        CEditSections* pPanel = nullptr;
        for (wxWindow* p : pDialog->GetChildren())
            if (auto* pEdit = dynamic_cast<CEditSections*>(p))
                pPanel = pEdit;
        ASSERT_NE(pPanel, nullptr);
        bDriven = true;
        wxListCtrl* pList = pPanel->m_pList;
        ASSERT_EQ(pList->GetItemCount(), 2);
        EXPECT_EQ(pList->GetItemText(0, 1), "English");
        EXPECT_EQ(pList->GetItemText(1, 2), "fr");
        EXPECT_EQ(pList->GetItemText(1, 3), wxString::Format("%u", pFrench->GetID()));
        EXPECT_GE(pDialog->GetSize().GetWidth(), 800);
        qtest::SaveScreenshot("/tmp/shot_section_editor.png");
        pList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxCommandEvent up(wxEVT_TOOL, pPanel->m_ControlMap.GetControlID(L"MoveUp"));
        up.SetEventObject(pPanel->m_pToolBar);
        pPanel->GetEventHandler()->ProcessEvent(up);
        EXPECT_EQ(pList->GetItemText(0, 1), "French");
        EXPECT_EQ(pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
        // At the top already: nothing moves.
        pPanel->GetEventHandler()->ProcessEvent(up);
        EXPECT_EQ(pList->GetItemText(0, 1), "French");
        pDialog->EndModal(wxID_OK);
    });
    tCallHook("tSectionEditor", tServiceHooks().Commands.fSectionEditor);
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(pDoc->GetSection(0), pFrench);
    EXPECT_EQ(pDoc->GetSection(1), pEnglish);
    EXPECT_TRUE(pDoc->IsDirty());
    EXPECT_EQ(m_pFrame->GetTabTitle(0), L"1. French [fr]");
    EXPECT_EQ(m_pFrame->GetTabTitle(1), L"2. English [en]");
    // The registered windows keep the order of the sections.
    EXPECT_EQ(static_cast<CWQWindow*>(m_pFrame->GetSectionWindow(pFrench)), tGetWQWindow(0));
}

// The editor is modal: every box its tools open (the notice, the details,
// the refusals) belongs to it, so that a window manager shows the box over
// the editor rather than behind it, where the user could neither see nor
// close it. Cancel and No leave the sections as they were.
TEST_F(SectionTools, TheEditorsBoxesComeOverTheEditor)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(2);
    m_pFrame->SetSelectedTabBySectionWindow(m_pFrame->GetSectionWindow(pDoc->GetSection(0)));
    const struct
    {
        const wchar_t* sCommand;
        int nAnswer;  // to the Yes/No questions, which have no box here
        size_t nBoxes;
    } aCases[] = {
        {L"Edit", wxNO, 1},    // the details
        {L"Add", wxYES, 2},    // the notice, then the details
        {L"Delete", wxNO, 1},  // the notice
    };
    int nAnswer = wxNO;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { return nAnswer; });
    wxDialog* pEditor = nullptr;
    std::vector<wxWindow*> aOwners;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (pEditor)
        {
            aOwners.push_back(pDialog->GetParent() ? wxGetTopLevelParent(pDialog->GetParent()) : nullptr);
            pDialog->EndModal(wxID_CANCEL);
            return;
        }
        pEditor = pDialog;
        CEditSections* pPanel = nullptr;
        for (wxWindow* p : pDialog->GetChildren())
            if (auto* pEdit = dynamic_cast<CEditSections*>(p))
                pPanel = pEdit;
        EXPECT_NE(pPanel, nullptr);
        if (pPanel)
            for (const auto& c : aCases)
            {
                aOwners.clear();
                nAnswer = c.nAnswer;
                wxCommandEvent command(wxEVT_TOOL, pPanel->m_ControlMap.GetControlID(c.sCommand));
                command.SetEventObject(pPanel->m_pToolBar);
                pPanel->GetEventHandler()->ProcessEvent(command);
                EXPECT_EQ(aOwners, std::vector<wxWindow*>(c.nBoxes, pDialog)) << c.sCommand;
            }
        // A refusal is told over the editor too.
        m_pFrame->GetSelectedSectionWindow()->m_bIsLanguage = false;
        aOwners.clear();
        tEditSectionOver(pDialog);
        EXPECT_EQ(aOwners, std::vector<wxWindow*>{pDialog});
        m_pFrame->GetSelectedSectionWindow()->m_bIsLanguage = true;
        pDialog->EndModal(wxID_OK);
    });
    tCallHook("tSectionEditor", tServiceHooks().Commands.fSectionEditor);
    ASSERT_NE(pEditor, nullptr);
    ASSERT_EQ(pDoc->GetNumSections(), 2);
    EXPECT_STREQ(pDoc->GetSection(0)->GetAttributeSByID(1), L"English");
    EXPECT_STREQ(pDoc->GetSection(1)->GetAttributeSByID(1), L"French");
}

// Editing renames the section; an xml:lang of a list type stays.
TEST_F(SectionTools, EditRenamesAndKeepsAListLanguage)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(2);
    std::vector<std::wstring> asAnswer = {L"Anglais", L"en-GB"};
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring& sCaption, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        EXPECT_EQ(sCaption, L"Edit section details");
        EXPECT_EQ(asTexts, (std::vector<std::wstring>{L"English", L"en"}));
        asTexts = asAnswer;
        return true;
    });
    m_pFrame->SetSelectedTabBySectionWindow(m_pFrame->GetSectionWindow(pDoc->GetSection(0)));
    tEditSection();
    EXPECT_STREQ(pDoc->GetSection(0)->GetAttributeSByID(1), L"Anglais");
    EXPECT_EQ(tGetXMLLang(pDoc->GetSection(0)), L"en-GB");
    EXPECT_NE(m_pFrame->GetTabTitle(0).find(L"Anglais"), std::wstring::npos);

    m_pLang->SetType(ATTR_LIST);
    asAnswer = {L"English", L"xx"};
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        asTexts = asAnswer;
        return true;
    });
    tEditSection();
    EXPECT_STREQ(pDoc->GetSection(0)->GetAttributeSByID(1), L"English");
    m_pLang->SetType(ATTR_CDATA);
    EXPECT_EQ(tGetXMLLang(pDoc->GetSection(0)), L"en-GB");
    tPromptSetTextAnswerer({});
}
