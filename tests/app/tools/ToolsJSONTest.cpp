// The JSON tools under a real frame: the batch import with a file that
// fails, the windows of new sections, the single import without sections,
// the copy of the selected entry and the merge routine; and the developer
// routine that tags the first entries of each section window.
#include "../../support/vkFrameFixture.h"
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkToolsUtilities.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkUser.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include <memory>

namespace
{
class ToolsOnFrame : public tcFrameTest
{
protected:
    void TearDown() override
    {
        tPromptSetAnswerer({});
        tPromptSetFileAnswerer({});
        tPromptSetNoUserInteraction(false);
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    tcDocument* MakeDoc(int nSections)
    {
        // The windows of a document go before the document does.
        if (m_pDoc)
        {
            m_pFrame->OnDocumentChanged(nullptr);
            g_App.AppSetDoc(nullptr);
            g_App.aSections.clear();
            qtest::PumpEvents(5);
        }
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        for (int i = 0; i < nSections; ++i)
        {
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(L"English", 0);
            pSection->AddChildLast(m_pDoc->Entry(L"word"));
        }
        g_App.AppSetDoc(&m_pDoc->doc);
        g_App.aSections.clear();
        m_pFrame->OnDocumentChanged(&m_pDoc->doc);
        qtest::PumpEvents(5);
        return &m_pDoc->doc;
    }
    void AnswerFiles(const std::vector<std::string>& asPaths)
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([asPaths](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
            for (const std::string& s : asPaths)
                a.push_back(wxString::FromUTF8(s).ToStdWstring());
            return true;
        });
    }
    static std::wstring Name(tcNode* pSection)
    {
        const wchar_t* s = pSection->GetAttributeSByID(1);
        return s ? s : L"";
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};
}  // namespace

// a, b and c from the first section: a renames it, b fails and leaves the
// second section empty and unnamed, c goes into that section; the new
// section gets its window.
TEST_F(ToolsOnFrame, BatchWithAFailingFileAndWindowsForNewSections)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    const std::string sDir = qtest::MakeTempDir("json");
    qtest::WriteFile(sDir + "/a.json", "{\"entries\":[{\"LemmaSign\":\"apple\"}]}");
    qtest::WriteFile(sDir + "/b.json", "{\"entries\": [ broken");
    qtest::WriteFile(sDir + "/c.json", "{\"entries\":[{\"LemmaSign\":\"cherry\"}]}");
    AnswerFiles({sDir + "/a.json", sDir + "/b.json", sDir + "/c.json"});
    ASSERT_EQ(tGetNumWQWindowsOfType(0), 1u);
    const std::string sLog = qtest::tCaptureStdout([] { tImportJSON_Batch(); });
    EXPECT_NE(sLog.find("Parse error: Offset "), std::string::npos) << sLog;
    ASSERT_EQ(pDoc->GetNumSections(), 2);
    EXPECT_EQ(Name(pDoc->GetSection(0)), L"a");
    EXPECT_EQ(Name(pDoc->GetSection(1)), L"c");
    EXPECT_GT(pDoc->GetSection(0)->GetNumChildren(), 1u);
    EXPECT_GT(pDoc->GetSection(1)->GetNumChildren(), 0u);
    EXPECT_TRUE(pDoc->IsDirty());
    qtest::PumpEvents(5);
    EXPECT_EQ(tGetNumWQWindowsOfType(0), 2u);
}

// A file name without "." leaves the section's name alone; a document
// without sections is refused before any file is asked for.
TEST_F(ToolsOnFrame, NamesAndRefusals)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    pDoc->GetSection(0)->SetAttributeSByID(1, L"Original");
    const std::string sDir = qtest::MakeTempDir("json");
    qtest::WriteFile(sDir + "/plain", "{\"entries\":[{\"LemmaSign\":\"x\"}]}");
    qtest::tCaptureStdout([&] { tImportJSONFiles(pDoc, {wxString::FromUTF8(sDir + "/plain").ToStdWstring()}, 0); });
    EXPECT_EQ(Name(pDoc->GetSection(0)), L"Original");

    MakeDoc(0);
    int nAsked = 0;
    tPromptSetNoUserInteraction(false);
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) {
        ++nAsked;
        return false;
    });
    const std::string sLog = qtest::tCaptureStdout([] { tImportJSON(); });
    EXPECT_EQ(nAsked, 0);
    EXPECT_NE(sLog.find("The document has no section to import into"), std::string::npos) << sLog;
}

// The selected entry goes to the clipboard with the keys of node JSON.
TEST_F(ToolsOnFrame, CopyEntryAsJSONKeys)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    auto* pEntry = static_cast<tcEntry*>(pDoc->GetSection(0)->GetChild(0));
    pEntry->AddChildLast(pDoc->AllocateElementByID(5, true, false));
    CSection* pWindow = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(pWindow, nullptr);
    pWindow->SetSelectedEntry(pEntry->GetID(), true);
    ASSERT_EQ(pWindow->GetSelectedEntry(), pEntry);
    tCopyTextToClipboard(L"before");
    Tool_CopyEntryAsJSON();
    const std::wstring s = tCopyTextFromClipboard();
    for (const wchar_t* sKey : {L"\"__wqElementName__\":\"Entry\"", L"\"__wqNodeID__\":", L"\"LemmaSign\":\"word\"",
                                L"\"Frequency\":", L"\"__wqChildren__\":["})
        EXPECT_NE(s.find(sKey), std::wstring::npos) << sKey << "\n" << s;
}

// Headwords with "; more" and with a final full stop go to one entry of the
// first section.
TEST_F(ToolsOnFrame, MergeIntoFirstSection)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    auto* pSecond = m_pDoc->pRoot->AddLanguage(L"Other", 0);
    for (const wchar_t* s : {L"house; a building", L"house."})
    {
        tcEntry* e = m_pDoc->Entry(s);
        e->AddChildLast(pDoc->AllocateElementByID(5, true, false));
        pSecond->AddChildLast(e);
    }
    qtest::tCaptureStdout([] { tMergeIntoFirstSection(); });
    auto* pFirst = static_cast<tcLanguage*>(pDoc->GetSection(0));
    const std::vector<tcEntry*> a = pFirst->FindEntries(L"house");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]->GetNumChildren(), 2u);
}

// The developer routine tags at most the first 1000 entries of each section
// window of the current document.
TEST_F(ToolsOnFrame, FirstNTagsAtMostAThousandPerSection)
{
    OpenFrame();
    m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
    tcLanguage* pBig = m_pDoc->pRoot->AddLanguage(L"Big", 0);
    tcLanguage* pSmall = m_pDoc->pRoot->AddLanguage(L"Small", 0);
    for (int i = 0; i < 2500; ++i)
        pBig->AddChildLast(m_pDoc->Entry((L"w" + std::to_wstring(i)).c_str()));
    for (int i = 0; i < 10; ++i)
        pSmall->AddChildLast(m_pDoc->Entry((L"s" + std::to_wstring(i)).c_str()));
    g_App.AppSetDoc(&m_pDoc->doc);
    g_App.aSections.clear();
    m_pFrame->OnDocumentChanged(&m_pDoc->doc);
    qtest::PumpEvents(5);
    qtest::tCaptureStdout([] { tFirstN(); });
    CSection* pBigWindow = m_pFrame->GetLanguageWindow(pBig);
    CSection* pSmallWindow = m_pFrame->GetLanguageWindow(pSmall);
    ASSERT_NE(pBigWindow, nullptr);
    ASSERT_NE(pSmallWindow, nullptr);
    std::vector<tcEntry*> a;
    pBigWindow->GetTaggedEntries(a);
    EXPECT_EQ(a.size(), 1000u);
    EXPECT_TRUE(pBigWindow->IsTagged(pBig->GetChild(999)));
    EXPECT_FALSE(pBigWindow->IsTagged(pBig->GetChild(1000)));
    a.clear();
    pSmallWindow->GetTaggedEntries(a);
    EXPECT_EQ(a.size(), 10u);
}

// Importing creates entries and may grow the schema: without either right
// no file is asked for.
TEST_F(ToolsOnFrame, ImportNeedsTheCreateAndDTDRights)
{
    OpenFrame();
    tcDocument* pDoc = MakeDoc(1);
    tcUserManager* pUsers = pDoc->GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"reader", L"pw", L"Reader", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    int nAsked = 0, nRefusals = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) {
        ++nAsked;
        return false;
    });
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int nDefault) {
        ++nRefusals;
        return nDefault;
    });
    for (int nPrivilege : {300, 100})
    {
        pUser->SetPrivilege(300);
        pUser->SetPrivilege(100);
        pUser->RemovePrivilege(nPrivilege);
        tPromptSetNoUserInteraction(true);
        qtest::tCaptureStdout([] {
            tImportJSON();
            tImportJSON_Batch();
        });
        tPromptSetNoUserInteraction(false);
        qtest::tCaptureStdout([] {
            tImportJSON();
            tImportJSON_Batch();
        });
        EXPECT_EQ(nAsked, 0) << nPrivilege;
    }
    // With a user each refusal says why.
    EXPECT_EQ(nRefusals, 4);
    tPromptSetAnswerer({});
    pUser->SetPrivilege(300);
    pUser->SetPrivilege(100);
    tPromptSetNoUserInteraction(false);
    qtest::tCaptureStdout([] { tImportJSON(); });
    EXPECT_EQ(nAsked, 1);
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);
}
