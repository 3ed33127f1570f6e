// What the frame does around a document's start and end as a user meets it:
// File/New asks before it closes anything, Close clears the document's
// status, files that are only imported stay out of the recent list, and
// the temporary pages go with the main window.
#include "../../support/vkFrameFixture.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"
#include "model/vkDictionary.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkMRU.h"

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/statusbr.h>

namespace
{
// Ends every modal dialog with the answer; questions are answered No.
void AnswerDialogs(int nAnswer)
{
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxNO; });
    tPromptSetDialogDriver([nAnswer](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(nAnswer);
    });
}

_tGUID TypeID(int n)
{
    _tGUID g{};
    g.m_aBytes[0] = 0x7c;
    g.m_aBytes[15] = static_cast<unsigned char>(n);
    return g;
}
}

TEST_F(tcRegistryFrameTest, FileNewClosesTheOpenDocumentOnlyOnceTheNewOneIsConfirmed)
{
    CFrameWindow* pFrame = OpenFrame();
    AnswerDialogs(wxID_OK);
    pFrame->DoFileNew();
    tcDocument* pFirst = g_App.GetCurrentDoc();
    ASSERT_NE(pFirst, nullptr);
    // Marked: a new document may take the old one's address.
    ASSERT_NE(pFirst->GetDictionary(), nullptr);
    pFirst->GetDictionary()->SetAttributeSByID(1, L"first");
    auto marked = [] {
        tcDocument* p = g_App.GetCurrentDoc();
        const wchar_t* sName = p && p->GetDictionary() ? p->GetDictionary()->GetAttributeSByID(1) : nullptr;
        return sName && std::wstring(sName) == L"first";
    };

    AnswerDialogs(wxID_CANCEL);
    pFrame->DoFileNew();
    EXPECT_TRUE(marked()) << "Cancel leaves the open document open";

    AnswerDialogs(wxID_OK);
    pFrame->DoFileNew();
    EXPECT_NE(g_App.GetCurrentDoc(), nullptr);
    EXPECT_FALSE(marked()) << "OK replaces it";
    tPromptSetDialogDriver(nullptr);
    tPromptSetAnswerer(nullptr);
}

TEST_F(tcRegistryFrameTest, CloseTakesTheWordCountAndTheEntryListCountOffTheStatusBar)
{
    CFrameWindow* pFrame = OpenFrame();
    AnswerDialogs(wxID_OK);
    pFrame->DoFileNew();
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    pFrame->m_sWordCount = L"13";
    pFrame->UpdateStatusBar2();
    ASSERT_NE(pFrame->m_pStatusBar, nullptr);
    ASSERT_EQ(pFrame->m_pStatusBar->GetStatusText(2), "Words: 13");
    pFrame->m_pStatusBar->SetStatusText(L"Entry list: 1073/1073 (4ms)", 0);
    tPromptSetNoUserInteraction(true);
    ASSERT_TRUE(pFrame->TryCloseCurrentDocument());
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    EXPECT_EQ(pFrame->m_pStatusBar->GetStatusText(2).Find("Words"), wxNOT_FOUND)
        << pFrame->m_pStatusBar->GetStatusText(2);
    EXPECT_EQ(pFrame->m_pStatusBar->GetStatusText(0), "");
    tPromptSetDialogDriver(nullptr);
    tPromptSetAnswerer(nullptr);
}

TEST_F(tcRegistryFrameTest, AFileThatIsOnlyImportedIsNoRecentDocument)
{
    const auto fAllocate = []() -> tcIO* { return nullptr; };
    const auto fSelect = [](std::wstring&) { return false; };
    // A document type, and an import that is always merged into one.
    m_Registry.RegisterIO(TypeID(1), 0x810, L"doc", L"Document", fAllocate, fSelect);
    m_Registry.RegisterIO(TypeID(2), 0x8A0, L"words", L"Word list", fAllocate, fSelect);
    CFrameWindow* pFrame = OpenFrame();
    pFrame->m_pMRU->m_asFiles.clear();
    pFrame->MRUAdd(TypeID(1), L"/tmp/terms.doc");
    pFrame->MRUAdd(TypeID(2), L"/tmp/words.txt");
    ASSERT_EQ(pFrame->m_pMRU->size(), 1u);
    EXPECT_EQ(pFrame->m_pMRU->GetFile(0), "doc|/tmp/terms.doc");
}

TEST_F(tcRegistryFrameTest, ARecentDatabaseSourceIsListedWithItsPasswordMasked)
{
    const auto fAllocate = []() -> tcIO* { return nullptr; };
    const auto fSelect = [](std::wstring&) { return false; };
    m_Registry.RegisterIO(TypeID(3), 0x10, L"odbc", L"Database", fAllocate, fSelect);
    CFrameWindow* pFrame = OpenFrame();
    pFrame->m_pMRU->m_asFiles.clear();
    pFrame->MRUAdd(TypeID(3), L"DRIVER=SQLite3;Database=/tmp/t.db;PWD=SUPERSECRETPWD|t_");
    ASSERT_EQ(pFrame->m_pMRU->size(), 1u);
    EXPECT_EQ(pFrame->m_pMRU->GetFile(0), "odbc|DRIVER=SQLite3;Database=/tmp/t.db;PWD=***|t_");
}

TEST_F(tcFrameTest, TheTemporaryPagesGoWithTheMainWindow)
{
    OpenFrame();
    std::vector<std::string> asPages;
    for (int i = 0; i < 3; ++i)
    {
        const std::wstring sPath = tWriteTempHTMLPage("<p>page</p>", L".html");
        ASSERT_FALSE(sPath.empty());
        asPages.push_back(tToUTF8(sPath));
        ASSERT_TRUE(wxFileExists(wxString(sPath)));
    }
    CloseFrame();
    for (const std::string& s : asPages)
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(s))) << s;
}
