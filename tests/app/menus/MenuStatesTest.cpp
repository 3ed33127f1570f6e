// The enabled and ticked states of the real menu bar for the document, its
// sections and style sets, the current user's privileges and the current IO.
#include "../../support/vkFrameFixture.h"
#include "../../../scripts/bench/vkBenchTermbase.h"
#include "vkListedIOType.h"

#include "foundation/vkGUID.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkUser.h"
#include "commands/vkCommandBindings.h"
#include "foundation/vkPrompt.h"
#include "services/vkFrameCommands.h"

#include <wx/menu.h>

#include <functional>
#include <memory>
#include <vector>

using qmenus::AllocateNothing;
using qmenus::SelectNothing;

namespace
{
class tcLockIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "lock"; }
    bool CheckDocLock() override { return m_bLocked; }
    bool m_bLocked = false;
};

_tGUID StateTypeID(int n)
{
    _tGUID g{};
    g.m_aBytes[0] = 0x6b;
    g.m_aBytes[15] = static_cast<unsigned char>(n);
    return g;
}

class MenuStates : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_pSaved = g_pIORegistry;
        g_pIORegistry = &m_Registry;
        // 0: Save a copy and Export; 1: Export only; 2: locks.
        m_Registry.RegisterIO(StateTypeID(0), 0x2 | 0x8 | 0x10, L"a", L"Both", &AllocateNothing, &SelectNothing);
        m_Registry.RegisterIO(StateTypeID(1), 0x8, L"b", L"Export", &AllocateNothing, &SelectNothing);
        m_Registry.RegisterIO(StateTypeID(2), 0x100, L"l", L"Locking", &AllocateNothing, &SelectNothing);
        qbench::tsTermbaseOptions o;
        o.nEntries = 4;
        o.nSenses = 1;
        qbench::BuildTermbase(m_Doc, o);
        OpenFrame();
    }
    void TearDown() override
    {
        g_App.AppDeleteDoc();
        g_App.AppSetIO(nullptr);
        tcFrameTest::TearDown();
        if (m_pSaved)
            g_pIORegistry = m_pSaved;
    }
    bool On(wxMenu* pMenu, int nID) { return pMenu->FindItem(nID) && pMenu->IsEnabled(nID); }
    // The section taken out is freed after the frame, before its document.
    void RemoveSecondSection()
    {
        tcNode* pSection = m_Doc.GetDictionary()->GetChild(1);
        m_Doc.GetDictionary()->RemoveChildByIndex(1);
        m_pRemoved.reset(pSection);
    }

    tcIORegistry m_Registry;
    tcIORegistry* m_pSaved = nullptr;
    tcDocument m_Doc;
    std::unique_ptr<tcNode> m_pRemoved;
    tcLockIO m_IO;
};
}

TEST_F(MenuStates, EachInputEnablesItsItemsOnly)
{
    tcUserManager* pUsers = m_Doc.GetUserManager();
    ASSERT_TRUE(pUsers);
    tcUser* pUser = pUsers->AddUser(L"u", L"pw", L"U", L"", nullptr);
    struct tsCase
    {
        const char* sName;
        std::function<void()> fnSetUp;
        bool bDatabaseUpdate;
        // File save, current-section tag, style set, customise DTD, lock
        // enabled, lock ticked, user management, Export item (type 1),
        // Export submenu, Save a copy item (type 0), load colour scheme,
        // save colour scheme.
        std::string sWant;
    };
    // The steps the cases combine: a current IO of one registered type, and
    // the user logged on without one privilege.
    auto useIO = [&](int nType, bool bLocked) {
        m_IO.SetDatasourceType(StateTypeID(nType));
        m_IO.m_bLocked = bLocked;
        g_App.AppSetIO(&m_IO);
    };
    auto logOnWithout = [&](int nPrivilege) {
        pUsers->SetEnabled(true);
        pUsers->ForceLogon(pUser);
        pUser->RemovePrivilege(nPrivilege);
    };
    const tsCase aCases[] = {
        {"no document", [&] { g_App.AppDeleteDoc(); }, false, "000000000000"},
        {"a two-section document, one style set", [] {}, false, "110100111111"},
        {"a locking IO that holds the lock", [&] { useIO(2, true); }, false, "110111111111"},
        {"a non-locking IO that reports a lock: ticked but disabled", [&] { useIO(1, true); }, false,
         "110101111111"},
        {"no DTD privilege",
         [&] {
             logOnWithout(100);
             useIO(2, false);
         },
         false, "110000111101"},
        {"DTD but not user privilege: lock off after the full update",
         [&] {
             logOnWithout(200);
             useIO(2, false);
         },
         false, "110100011111"},
        {"... and on after the database update",
         [&] {
             logOnWithout(200);
             useIO(2, false);
         },
         true, "110110011111"},
        {"no export privilege: Export off, Save a copy on", [&] { logOnWithout(400); }, false, "110100100111"},
        // Last: the style set stays.
        {"a second style set", [&] { m_Doc.AddStyleSet(new tcStyles(L"Second")); }, false, "111100111111"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        g_App.AppSetDoc(&m_Doc);
        g_App.AppSetIO(nullptr);
        m_IO.m_bLocked = false;
        pUsers->SetEnabled(false);
        pUsers->m_pUser = nullptr;
        pUser->SetAllPrivileges();
        c.fnSetUp();
        m_pFrame->UpdateMenuStates(g_App.GetCurrentDoc() != nullptr);
        if (c.bDatabaseUpdate)
            m_pFrame->UpdateDatabaseMenuStates();
        std::string s;
        auto add = [&](bool b) { s += b ? '1' : '0'; };
        add(On(m_pFrame->m_pMenuFile, 26004));
        add(On(m_pFrame->m_pMenuEdit, 26040));
        add(On(m_pFrame->m_pMenuFormat, 26109));
        add(On(m_pFrame->m_pMenuDatabase, 26085));
        add(On(m_pFrame->m_pMenuDatabase, 26087));
        add(m_pFrame->m_pMenuDatabase->IsChecked(26087));
        add(On(m_pFrame->m_pMenuDatabase, 26088));
        add(On(m_pFrame->m_pMenuExport, 26728));
        add(On(m_pFrame->m_pMenuFile, 26006));
        add(On(m_pFrame->m_pMenuSaveACopy, 26727));
        add(On(m_pFrame->m_pMenuFormat, 26096));
        add(On(m_pFrame->m_pMenuFormat, 26097));
        EXPECT_EQ(c.sWant, s);
        // Close needs a document to close.
        EXPECT_EQ(On(m_pFrame->m_pMenuFile, 26003), g_App.GetCurrentDoc() != nullptr);
        // Always the same, whatever the case.
        EXPECT_TRUE(On(m_pFrame->m_pMenuFile, 26002));
        EXPECT_TRUE(On(m_pFrame->m_pMenuEntry, 26077));
        EXPECT_TRUE(On(m_pFrame->m_pMenuEntry, 26083));
        EXPECT_TRUE(On(m_pFrame->m_pMenuFile, 26007));
    }
    pUsers->SetEnabled(false);
    pUsers->m_pUser = nullptr;
}

TEST_F(MenuStates, TheExportSubmenuIsOffWhenEveryExportTypeAlsoSavesACopy)
{
    // Only type 0 (both kinds) counts, as a Save a copy item.
    m_Registry.Unregister(StateTypeID(1));
    CloseFrame();
    OpenFrame();
    g_App.AppSetDoc(&m_Doc);
    m_pFrame->UpdateMenuStates(true);
    EXPECT_TRUE(m_pFrame->m_pMenuExport->IsEnabled(26727));
    EXPECT_FALSE(m_pFrame->m_pMenuFile->IsEnabled(26006));
    EXPECT_TRUE(m_pFrame->m_pMenuFile->IsEnabled(26005));
}

TEST_F(MenuStates, OneSectionDisablesTheCurrentSectionTagCommands)
{
    g_App.AppSetDoc(&m_Doc);
    m_pFrame->UpdateMenuStates(true);
    for (int nID = 26035; nID <= 26044; ++nID)
        EXPECT_TRUE(m_pFrame->m_pMenuEdit->IsEnabled(nID)) << nID;
    RemoveSecondSection();
    ASSERT_EQ(m_Doc.GetNumSections(), 1);
    m_pFrame->UpdateMenuStates(true);
    for (int nID = 26035; nID <= 26039; ++nID)
        EXPECT_TRUE(m_pFrame->m_pMenuEdit->IsEnabled(nID)) << nID;
    for (int nID = 26040; nID <= 26044; ++nID)
        EXPECT_FALSE(m_pFrame->m_pMenuEdit->IsEnabled(nID)) << nID;
}

TEST_F(MenuStates, DocumentCommandsStayEnabledWithoutADocumentAndSayWhyInsteadOfRunning)
{
    // Found by label: the section commands get their ids from the toolkit.
    const int nCopySections = m_pFrame->m_pMenuEdit->FindItem("Copy section names");
    const int nEditSections = m_pFrame->m_pMenuDatabase->FindItem("Edit sections");
    ASSERT_NE(nCopySections, wxNOT_FOUND);
    ASSERT_NE(nEditSections, wxNOT_FOUND);
    struct tsItem
    {
        wxMenu* pMenu;
        int nID;
    };
    std::vector<tsItem> aItems;
    for (int nID = 26077; nID <= 26083; ++nID)
        aItems.push_back({m_pFrame->m_pMenuEntry, nID});
    for (int nID = 12293; nID <= 12296; ++nID)
        aItems.push_back({m_pFrame->m_pMenuEntry, nID});
    for (int nID = 26052; nID <= 26057; ++nID)
        aItems.push_back({m_pFrame->m_pMenuEdit, nID});
    aItems.push_back({m_pFrame->m_pMenuEdit, ID_EDIT_RESTORE});
    aItems.push_back({m_pFrame->m_pMenuEdit, nCopySections});
    aItems.push_back({m_pFrame->m_pMenuDatabase, nEditSections});
    for (bool bDoc : {true, false})
    {
        SCOPED_TRACE(bDoc ? "a document" : "no document");
        g_App.AppSetDoc(bDoc ? &m_Doc : nullptr);
        m_pFrame->UpdateMenuStates(bDoc);
        m_pFrame->UpdateWindowUI();
        for (const tsItem& item : aItems)
            EXPECT_TRUE(On(item.pMenu, item.nID)) << item.nID;
    }

    // Run as the menu runs them: none reaches its handler or the bound
    // interface method, and each tells the user once.
    tPromptSetNoUserInteraction(true);
    auto run = [&](int nID) {
        m_pFrame->m_sLastHandler.clear();
        g_nLastCommandID = 0;
        wxCommandEvent event(wxEVT_MENU, nID);
        event.SetEventObject(m_pFrame);
        m_pFrame->GetEventHandler()->ProcessEvent(event);
    };
    for (const tsItem& item : aItems)
    {
        run(item.nID);
        EXPECT_EQ(m_pFrame->m_sLastHandler, "") << item.nID;
        EXPECT_EQ(g_nLastCommandID, 0) << item.nID;
    }
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    // With a document the commands run again (without a section window
    // these few have nothing to do).
    g_App.AppSetDoc(&m_Doc);
    for (int nID : {26077, 12293, 26054})
    {
        run(nID);
        EXPECT_NE(m_pFrame->m_sLastHandler, "") << nID;
    }
    tPromptSetNoUserInteraction(false);
    const std::string sLog = Log();
    size_t nSaid = 0;
    for (size_t n = sLog.find("MSG:INFO:No document"); n != std::string::npos;
         n = sLog.find("MSG:INFO:No document", n + 1))
        ++nSaid;
    EXPECT_EQ(nSaid, aItems.size()) << sLog;
}

TEST_F(MenuStates, ReversingNeedsADictionaryOfTwoSections)
{
    g_App.AppSetDoc(&m_Doc);
    m_pFrame->UpdateMenuStates(true);
    EXPECT_TRUE(On(m_pFrame->m_pMenuEntry, ID_ENTRY_REVERSE));
    EXPECT_TRUE(On(m_pFrame->m_pMenuEntry, ID_ENTRY_REVERSE_SECTION));
    RemoveSecondSection();
    m_pFrame->UpdateMenuStates(true);
    EXPECT_FALSE(On(m_pFrame->m_pMenuEntry, ID_ENTRY_REVERSE));
    EXPECT_FALSE(On(m_pFrame->m_pMenuEntry, ID_ENTRY_REVERSE_SECTION));
}
