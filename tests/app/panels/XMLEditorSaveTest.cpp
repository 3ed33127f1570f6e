// Text typed into an XML source editor a moment before a save or before
// the unsaved-changes question is part of what is saved or asked about.
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"

#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"

#include "preview/vkPreviewSwitches.h"
#include "io/vkKelvoniFile.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include <wx/notebook.h>

namespace
{
class XMLEditorSave : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        if (IsSkipped())
            return;
        tRegisterKelvoniFile(&m_Registry, nullptr);
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer(
            [this](const std::wstring&, const std::wstring&, long, int)
            {
                ++m_nQuestions;
                return static_cast<int>(wxNO);
            });
        m_bOldController = g_bUseNewEditController;
        g_bUseNewEditController = true;
        tClearEditEvents(nullptr);
        OpenFrame();
        m_sPath = m_sDir + "/typed.wqtbase";
        ASSERT_TRUE(qshell::tWriteDocument(m_sPath, qshell::tSections(1)));
        Open();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            g_bUseNewEditController = m_bOldController;
            tClearEditEvents(nullptr);
        }
        tcRegistryFrameTest::TearDown();
    }
    void Open()
    {
        m_pFrame->LoadDatasource(wxString::FromUTF8(m_sPath).wc_str(), g_KelvoniFileGUID, L"", L"", true);
        qtest::PumpEvents(5);
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    }
    CSection* Section()
    {
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
            if (tGetWQWindow(i)->GetWindowType() == WQWINDOW_SECTION)
                return dynamic_cast<CSection*>(tGetWQWindow(i));
        return nullptr;
    }
    tcEntry* Apple()
    {
        tcDocument* pDoc = g_App.GetCurrentDoc();
        auto* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            if (pSection->GetEntry(i)->GetLemmaSignL() == L"apple")
                return pSection->GetEntry(i);
        return nullptr;
    }
    // An editor page of the section window, showing what follows the
    // entry's children, with a word typed into it just now.
    void TypeIntoApple(const wchar_t* sWord)
    {
        CSection* pSection = Section();
        ASSERT_NE(nullptr, pSection);
        tcEntry* pApple = Apple();
        ASSERT_NE(nullptr, pApple);
        auto* pEditor = new WQXMLEditor(pSection->m_pNotebook, wxID_ANY, g_App.GetCurrentDoc(), false, 1, true,
                                        nullptr, wxDefaultPosition, wxSize(400, 400), 0);
        pSection->m_pNotebook->AddPage(pEditor, L"XML", true);
        pEditor->SetEditNode(pApple, static_cast<int>(pApple->GetNumChildren()));
        pEditor->AddText(sWord);
        ASSERT_EQ(1u, g_aXMLEditEvents.size());
    }

    std::string m_sPath;
    int m_nQuestions = 0;
    bool m_bOldController = true;
};
} // namespace

TEST_F(XMLEditorSave, ASaveRightAfterTypingWritesTheTypedText)
{
    TypeIntoApple(L"crunchy");
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_TRUE(m_pFrame->Save());
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());

    tPromptSetNoUserInteraction(true);
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Open();
    tcEntry* pApple = Apple();
    ASSERT_NE(nullptr, pApple);
    EXPECT_NE(std::wstring::npos, pApple->GenerateXMLChildren(false, true).find(L"crunchy"))
        << pApple->GenerateXMLChildren(false, true);
}

TEST_F(XMLEditorSave, PendingTypingMakesTheCloseAskAboutUnsavedChanges)
{
    TypeIntoApple(L"sour");
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_TRUE(m_pFrame->TakeCareOfDirtyDocument());
    EXPECT_EQ(1, m_nQuestions);
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_NE(std::wstring::npos, Apple()->GenerateXMLChildren(false, true).find(L"sour"));
}
