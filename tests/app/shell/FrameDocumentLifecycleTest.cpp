// What the frame does around a document's start and end as a user meets it:
// File/New asks before it closes anything, Close clears the document's
// status, files that are only imported stay out of the recent list, and
// the temporary pages go with the main window.
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"
#include "../../support/vkUnderWindowManager.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkDictionary.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkMRU.h"
#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"
#include "options/vkFieldEditControl.h"

#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkSpecialType.h"
#include "search/DlgSearchAndReplace.h"

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/statusbr.h>
#include <wx/toplevel.h>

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

// Drops the files on the frame as the window system does.
void DropOnTheFrame(CFrameWindow* pFrame, const std::vector<std::string>& aFiles)
{
    wxString* asFiles = new wxString[aFiles.size()];
    for (size_t i = 0; i < aFiles.size(); ++i)
        asFiles[i] = wxString::FromUTF8(aFiles[i]);
    // The event owns the array.
    wxDropFilesEvent event(wxEVT_DROP_FILES, int(aFiles.size()), asFiles);
    event.SetEventObject(pFrame);
    pFrame->ProcessWindowEvent(event);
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

namespace
{
// File > New under a window manager, as a user's desktop has it.
class FileNewUnderAWindowManager : public qtest::tcUnderWindowManager<tcRegistryFrameTest>
{
protected:
    void TearDown() override
    {
        tPromptSetDialogDriver(nullptr);
        tcUnderWindowManager::TearDown();
    }
    void Menu(int nID)
    {
        wxCommandEvent event(wxEVT_MENU, nID);
        m_pFrame->GetEventHandler()->ProcessEvent(event);
        qtest::PumpEvents(100);
    }
    // The properties dialog is ended with OK after the languages and the
    // name are given, or with Cancel when aLanguages is empty; the users
    // dialog with OK; the question about the unsaved document with No.
    void AnswerFileNew(const std::vector<tsTermLanguage>& aLanguages, const std::wstring& sName)
    {
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxNO; });
        tPromptSetDialogDriver([aLanguages, sName](wxDialog* p) {
            if (auto* pProps = dynamic_cast<CDlgTermProperties*>(p))
            {
                if (aLanguages.empty())
                {
                    pProps->EndModal(wxID_CANCEL);
                    return;
                }
                for (const tsTermLanguage& l : aLanguages)
                    pProps->m_pPanelLanguages->AddLanguage(l.m_sName, l.m_sCode);
                pProps->m_pPanelBasic->m_apTexts[0]->SetValue(sName);
                pProps->EndModal(wxID_OK);
            }
            else if (p->IsModal())
                p->EndModal(wxID_OK);
        });
    }
    static std::vector<std::wstring> Languages(tcDocument* pDoc)
    {
        std::vector<std::wstring> a;
        tcSpecialType* pLanguages = pDoc ? pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false) : nullptr;
        if (!pLanguages || !pDoc->GetDTD())
            return a;
        for (const tcAttributeDesc& desc : pLanguages->aDesc)
            if (tcElement* pElement = pDoc->GetDTD()->GetElementByID(desc.idElement))
                a.push_back(pElement->GetName());
        return a;
    }
    static int FindDialogsShown()
    {
        int n = 0;
        for (wxWindow* p : wxTopLevelWindows)
            if (dynamic_cast<CDlgSearchAndReplace*>(p) && p->IsShown())
                ++n;
        return n;
    }
};
}  // namespace

// The Find and Replace dialog of the open document is open, one File > New is
// cancelled and the next makes a three-language termbase: the old document's
// dialog goes with it, and the new termbase is made whole, again and again.
TEST_F(FileNewUnderAWindowManager, FindOpenThenACancelledNewThenATrilingualTermbase)
{
    const std::vector<tsTermLanguage> aTri = {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Japanese", L"ja"}};
    OpenFrame();
    AnswerFileNew({{L"English", L"en"}}, L"First");
    Menu(26002);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        SCOPED_TRACE(nRound);
        tcDocument* pOld = g_App.GetCurrentDoc();
        Menu(26030);
        ASSERT_NE(m_pFrame->GetFindDialog(), nullptr) << "Find and Replace is open";
        EXPECT_EQ(FindDialogsShown(), 1);

        AnswerFileNew({}, L"");
        Menu(26002);
        EXPECT_EQ(g_App.GetCurrentDoc(), pOld) << "Cancel keeps the document";
        EXPECT_NE(m_pFrame->GetFindDialog(), nullptr) << "and its dialog";

        AnswerFileNew(aTri, L"Tri termbase");
        Menu(26002);
        tcDocument* pDoc = g_App.GetCurrentDoc();
        ASSERT_NE(pDoc, nullptr);
        ASSERT_NE(pDoc->GetDictionary(), nullptr);
        const wchar_t* sName = pDoc->GetDictionary()->GetAttributeSByID(1);
        EXPECT_EQ(std::wstring(sName ? sName : L""), L"Tri termbase");
        EXPECT_EQ(Languages(pDoc), (std::vector<std::wstring>{L"English", L"Arabic", L"Japanese"}));
        EXPECT_EQ(m_pFrame->GetFindDialog(), nullptr) << "the old document's dialog is gone";
        EXPECT_EQ(FindDialogsShown(), 0);
    }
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
    // Nothing unsaved to keep first.
    g_App.GetCurrentDoc()->ClearDirty();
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

TEST_F(tcRegistryFrameTest, ADroppedDocumentEntersTheRecentListAsOneOpenedFromIt)
{
    tRegisterKelvoniFile(&m_Registry, nullptr);
    // A user drops the files; the damaged one's message is answered.
    tPromptSetNoUserInteraction(false);
    int nMessages = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int nDefault) {
        ++nMessages;
        return nDefault;
    });
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_CANCEL);
    });
    const std::string sGood = m_sDir + "/dropped.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sGood, qshell::tSections(1)));
    const std::string sDamaged = m_sDir + "/damaged.wqtbase";
    qtest::WriteFile(sDamaged, std::string(4000, 'x'));
    CFrameWindow* pFrame = OpenFrame();
    const struct
    {
        const char* sCase;
        std::string sDropped;
        // The recent list afterwards, newest first.
        std::vector<std::string> asRecent;
    } aCases[] = {
        {"a document", sGood, {"wqdict|" + sGood}},
        {"the same document, written with its type", "wqdict|" + sGood, {"wqdict|" + sGood}},
        {"a file that cannot be opened stays off the list", sDamaged, {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        pFrame->m_pMRU->m_asFiles.clear();
        DropOnTheFrame(pFrame, {c.sDropped});
        RunPending();
        std::vector<std::string> asRecent;
        for (size_t i = 0; i < pFrame->m_pMRU->size(); ++i)
            asRecent.push_back(pFrame->m_pMRU->GetFile(i).ToStdString());
        EXPECT_EQ(asRecent, c.asRecent);
    }
    EXPECT_GE(nMessages, 1);
    tPromptSetDialogDriver(nullptr);
    // Kept in the settings file too, as after any opening.
    DropOnTheFrame(pFrame, {sGood});
    RunPending();
    g_pConfig->Flush();
    EXPECT_NE(qtest::ReadFile(m_sDir + "/wqTerm.conf").find("dropped.wqtbase"), std::string::npos);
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
