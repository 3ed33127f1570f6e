/*
 * Drives the user management dialog and its page against an in-memory termbase, then compares what
 * the widgets show with what the user manager holds. Buttons and check boxes are worked by events
 * instead of a mouse, and prompts are replaced by answerers that hand out scripted texts and
 * record what was asked. A test therefore seeds users, opens the dialog, queues texts, presses
 * buttons and reads back the messages, the cells and the change flags. Later tests also take the
 * result through a save and reload, and through the modal command and resizing.
 */
#include "users/DlgUsers.h"

#include "users/DlgKelvoniTerm.h"
#include "services/vkPrivileges.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkSpecialType.h"
#include "model/vkUser.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Expected texts go through the catalogue, so rewording a message does not break a test. The field
// labels such as "  (Edit) Entry: Notes" are literals and do depend on the English catalogue
// loaded in SetUp.
std::wstring Tr(const char* sKey) { return g_LocEngine.FindTranslation(sKey); }

// A one-language termbase as File > New makes it, with its users.
class UsersDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_sOldDataPath = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
        doc.CreateDoc(L"Terminology");
        tcSpecialType lang;
        lang.eID = SPECIAL_TERM_LANGUAGE;
        doc.AddSpecialType(lang);
        tcSpecialType term;
        term.eID = SPECIAL_TERM_TERM;
        doc.AddSpecialType(term);
        tsTermbaseSetup setup;
        setup.m_aLanguages = {{L"English", L"en"}};
        CreateDefaultTermDTD(&doc, setup);
        doc.SetupDefaultSorting();
        auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pRoot->CreateMonolingual(L"T", L"", 0, L"", L"test");
        // Building the termbase counts as a change, so both flags are cleared last. From here on
        // Changed() reports only what the test itself causes.
        doc.ClearDirty();
        doc.m_bUsersChanged = false;
        UM()->SetEnabled(true);

        // Stands in for every dialog with text fields. It records the texts the dialog came up
        // with before replacing them, and returns false, meaning Cancel, once the queue is empty.
        // That also ends a dialog that keeps coming back after a refusal, so a test with too few
        // texts fails instead of looping.
        tPromptSetTextAnswerer([this](const std::wstring& sMessage, const std::wstring&,
                                      const std::vector<std::wstring>&, std::vector<std::wstring>& asTexts) {
            aShown.push_back(asTexts);
            aMessages.push_back(L"ASK:" + sMessage);
            if (aTexts.empty())
                return false;
            asTexts = aTexts.front();
            aTexts.pop_front();
            return true;
        });
        // Stands in for message boxes. nAnswer is read through this at each call, so a test can
        // switch from No to Yes between two presses.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            aMessages.push_back(sText);
            return nAnswer;
        });
    }
    void TearDown() override
    {
        // Both answerers hold a pointer to this fixture, so they are taken out before it is
        // destroyed.
        tPromptSetTextAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        // The dialog was built on a pointer to doc, so it goes before the document is emptied.
        pDlg.reset();
        g_sDataPath = m_sOldDataPath;
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcUserManager* UM() { return doc.GetUserManager(); }
    CUsers* Page() { return pDlg->m_pPage; }
    void Open()
    {
        // Built but never shown modally, so the test keeps control and can press buttons directly.
        // reset() constructs the new dialog before it destroys an old one, which is why tests that
        // open twice call pDlg.reset() first.
        pDlg.reset(new CDlgUsers(&doc, nullptr, 620, 440));
    }
    void Press(int nID) { qtest::PressButton(Page(), nID); }
    void Select(int nRow)
    {
        Page()->m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // The page learns of the selection from a list event, so events are pumped before
        // m_nSelected is compared.
        qtest::PumpEvents();
        ASSERT_EQ(nRow, Page()->m_nSelected);
    }
    std::wstring Cell(int nRow, int nColumn) { return Page()->m_pList->GetItemText(nRow, nColumn).ToStdWstring(); }
    // Ticks or unticks an item as a click does.
    void Toggle(int n, bool bOn)
    {
        wxCheckListBox* p = Page()->m_pPrivileges;
        // Check() changes the mark but sends no event, so the event a click would cause is built
        // by hand. The mark is set first, as with a real click, where the box has already changed
        // when the handler runs.
        p->Check(static_cast<unsigned>(n), bOn);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, p->GetId());
        event.SetInt(n);
        event.SetEventObject(p);
        p->GetEventHandler()->ProcessEvent(event);
    }
    // The check marks as 0/1 characters, general privileges first.
    std::string Marks()
    {
        // Position in the string equals position in the box: Marks()[5] is item 5, the export
        // right, and field rights start at position 6.
        std::string s;
        for (unsigned i = 0; i < Page()->m_pPrivileges->GetCount(); ++i)
            s += Page()->m_pPrivileges->IsChecked(i) ? '1' : '0';
        return s;
    }
    int ItemOf(const wchar_t* sText)
    {
        // The match is case-sensitive and covers the whole label, leading blanks included. A label
        // that is not in the box gives -1.
        return Page()->m_pPrivileges->FindString(sText, true);
    }
    // Needs both flags: the document must be due for saving and its users marked as changed.
    bool Changed() { return doc.IsDirty() && doc.m_bUsersChanged; }

    // Declared before pDlg so that, members being destroyed in reverse order, the document
    // outlives the dialog.
    tcDocument doc;
    std::unique_ptr<CDlgUsers> pDlg;
    // One entry for each time a dialog comes up, with its fields in order: name, full name,
    // description, password and confirmation for Add; the first three for Edit; the last two for
    // Password.
    std::deque<std::vector<std::wstring>> aTexts;
    // What the fields held each time a dialog came up, before the scripted texts went in. It shows
    // whether refused input was kept for the next round.
    std::vector<std::vector<std::wstring>> aShown;
    // Text dialogs, prefixed with ASK:, and message boxes in one sequence, so the order between
    // them can be tested.
    std::vector<std::wstring> aMessages;
    int nAnswer = wxYES;
    wxString m_sOldDataPath;
};
}  // namespace

TEST_F(UsersDialog, AddRefusesTakenNamesAndMismatchesUntilTheTextsAreRight)
{
    UM()->AddUser(L"Alice", L"a", L"Alice A", L"", nullptr);
    UM()->AddUser(L"bob", L"b", L"", L"", nullptr)->m_bDeleted = true;
    Open();
    // Round 1 breaks two rules and gets both messages, since ALICE matches Alice regardless of
    // case and pw1 differs from pw2. Round 2 hits the deleted bob, round 3 has no name, and round
    // 4 is accepted.
    aTexts = {{L"ALICE", L"Full", L"Desc", L"pw1", L"pw2"},
              {L"Bob", L"Full", L"Desc", L"pw", L"pw"},
              {L"", L"Full", L"Desc", L"pw", L"pw"},
              {L"carol", L"Carol C", L"Desc", L"pw", L"pw"}};
    Press(ID_USERS_ADD);
    const std::wstring sTaken = Tr("USERINFO_NAME_TAKEN"), sMismatch = Tr("USERINFO_PASS_MISMATCH");
    const std::wstring sAsk = L"ASK:" + Tr("USERINFO_NEWUSER");
    // Name first, then the passwords; a deleted user's name is taken; an
    // empty name comes back without a word.
    const std::vector<std::wstring> aExpected = {sAsk, sTaken, sMismatch, sAsk, sTaken, sAsk, sAsk};
    EXPECT_EQ(aExpected, aMessages);
    ASSERT_EQ(4u, aShown.size());
    EXPECT_EQ(std::vector<std::wstring>(5, L""), aShown[0]);
    // The second round opens with the texts refused in the first, so nobody has to type them
    // again.
    EXPECT_EQ((std::vector<std::wstring>{L"ALICE", L"Full", L"Desc", L"pw1", L"pw2"}), aShown[1]);

    // The two seeded users and carol: none of the three refused rounds left a user behind.
    ASSERT_EQ(3u, UM()->m_aUsers.size());
    tcUser* pCarol = UM()->m_aUsers[2];
    EXPECT_EQ(L"carol", pCarol->m_sName);
    // The password is not kept as typed, so it has to be checked with tUserPasswordMatches and not
    // by comparing strings.
    EXPECT_NE(L"pw", pCarol->m_sPassword);
    EXPECT_TRUE(tUserPasswordMatches(pCarol->m_sPassword, L"pw"));
    ASSERT_EQ(3, Page()->m_pList->GetItemCount());
    EXPECT_EQ(2, Page()->m_nSelected);
    EXPECT_EQ(L"carol", Cell(2, 0));
    EXPECT_EQ(L"Carol C", Cell(2, 1));
    // Column 3 is the status, blank for an active user, and column 4 the numeric ID.
    EXPECT_EQ(L"", Cell(2, 3));
    EXPECT_EQ(std::to_wstring(pCarol->m_nID), Cell(2, 4));
    EXPECT_EQ(wxLIST_STATE_SELECTED, Page()->m_pList->GetItemState(2, wxLIST_STATE_SELECTED));
    EXPECT_TRUE(Changed());
}

TEST_F(UsersDialog, WithoutAUserARefusedAddOrEditGivesUpAfterOneRound)
{
    // Two users that a loader let share a name: editing either is refused.
    UM()->AddUserLoad(1, L"x", L"", L"", L"");
    UM()->AddUserLoad(2, L"X", L"", L"", L"");
    Open();
    Select(0);
    const std::wstring sOld = UM()->m_aUsers[0]->m_sPassword;
    // With no answerer and no user at hand, a refused dialog would get the same texts again on
    // every round. The page has to notice this and stop by itself.
    tPromptSetTextAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    // The add dialog accepts its empty texts: an empty name, refused; the
    // edit dialog its texts as they are: a name another user has.
    const std::string sLog = qtest::tCaptureStdout([&] {
        Press(ID_USERS_ADD);
        Press(ID_USERS_EDIT);
    });
    int nGaveUp = 0;
    // Counts the log line: one for the refused Add and one for the refused Edit. More would mean
    // that a dialog was tried again with the same input.
    for (size_t n = sLog.find("refused input without user interaction"); n != std::string::npos;
         n = sLog.find("refused input without user interaction", n + 1))
        ++nGaveUp;
    EXPECT_EQ(2, nGaveUp) << sLog;
    EXPECT_EQ(2u, UM()->m_aUsers.size());
    EXPECT_EQ(L"x", UM()->m_aUsers[0]->m_sName);
    EXPECT_FALSE(Changed());
    // Empty password and confirmation agree: accepted like any other.
    Press(ID_USERS_PASSWORD);
    EXPECT_NE(sOld, UM()->m_aUsers[0]->m_sPassword);
    EXPECT_TRUE(tUserPasswordMatches(UM()->m_aUsers[0]->m_sPassword, L""));
    EXPECT_TRUE(Changed());
}

TEST_F(UsersDialog, PasswordDialogComesBackOnAMismatchAndCancelKeepsTheOldOne)
{
    UM()->AddUser(L"alice", L"old", L"", L"", nullptr);
    Open();
    Select(0);
    aTexts = {{L"new1", L"new2"}, {L"new", L"new"}};
    Press(ID_USERS_PASSWORD);
    ASSERT_EQ(2u, aShown.size());
    EXPECT_EQ((std::vector<std::wstring>{L"new1", L"new2"}), aShown[1]);
    // Entry 0 is the dialog being asked, entry 1 the complaint that follows the first round.
    EXPECT_EQ(Tr("USERINFO_PASS_MISMATCH"), aMessages[1]);
    EXPECT_TRUE(tUserPasswordMatches(UM()->m_aUsers[0]->m_sPassword, L"new"));
    // The accepted change has set both flags. They are cleared so that the cancelled dialog below
    // has to leave them alone.
    doc.ClearDirty();
    doc.m_bUsersChanged = false;
    Press(ID_USERS_PASSWORD);  // no texts left: Cancel
    EXPECT_TRUE(tUserPasswordMatches(UM()->m_aUsers[0]->m_sPassword, L"new"));
    EXPECT_FALSE(Changed());
}

TEST_F(UsersDialog, NewUsersCopyTheRestrictionsOfTheUserAtWork)
{
    tcUser* pBoss = UM()->AddUser(L"boss", L"", L"", L"", nullptr);
    pBoss->RemovePrivilege(PRIVILEGE_EXPORT);
    // The flag reads the other way round from its name: HasAttrPrivileges with
    // FIELDPRIVILEGE_NOEDIT is true while the field may be edited, and clearing it denies the
    // edit. Element 4 is the entry.
    pBoss->ClearAttrPrivileges(4, 7, FIELDPRIVILEGE_NOEDIT);
    pBoss->PackFieldPrivilegesString();
    Open();
    // Nobody logged on: no template, every right.
    aTexts = {{L"free", L"", L"", L"", L""}};
    Press(ID_USERS_ADD);
    tcUser* pFree = UM()->FindUserByName(L"free");
    ASSERT_TRUE(pFree);
    EXPECT_TRUE(pFree->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_TRUE(pFree->HasAttrPrivileges(4, 7, FIELDPRIVILEGE_NOEDIT));

    // The logged-on user is the template for new users. The same Add now yields a restricted user,
    // where the one before, with nobody logged on, gave full rights.
    UM()->ForceLogon(pBoss);
    aTexts = {{L"copy", L"", L"", L"", L""}};
    Press(ID_USERS_ADD);
    tcUser* pCopy = UM()->FindUserByName(L"copy");
    ASSERT_TRUE(pCopy);
    EXPECT_FALSE(pCopy->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_TRUE(pCopy->HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    EXPECT_FALSE(pCopy->HasAttrPrivileges(4, 7, FIELDPRIVILEGE_NOEDIT));
    // Selected at once: the box shows the copied restriction.
    EXPECT_EQ('0', Marks()[static_cast<size_t>(ItemOf(L"  (Edit) Entry: Notes"))]);
    EXPECT_EQ('0', Marks()[5]);
}

TEST_F(UsersDialog, EditKeepsLogOnNamesUniqueExceptForTheUserItself)
{
    UM()->AddUser(L"alice", L"", L"", L"", nullptr);
    UM()->AddUser(L"bob", L"", L"", L"", nullptr)->m_bDeleted = true;
    Open();
    Select(0);
    // BOB is held by another user, deleted or not, and is refused with a message. The empty name
    // just brings the dialog back. ALICE differs from the user's own name only in case and passes,
    // since the user being edited does not count as a clash.
    aTexts = {{L"BOB", L"Alice", L"x"}, {L"", L"Alice", L"x"}, {L"ALICE", L"Alice A", L"writes"}};
    Press(ID_USERS_EDIT);
    const std::wstring sAsk = L"ASK:" + Tr("USERINFO_MODIFY");
    EXPECT_EQ((std::vector<std::wstring>{sAsk, Tr("USERINFO_NAME_TAKEN"), sAsk, sAsk}), aMessages);
    EXPECT_EQ((std::vector<std::wstring>{L"alice", L"", L""}), aShown[0]);
    EXPECT_EQ(L"ALICE", UM()->m_aUsers[0]->m_sName);
    EXPECT_EQ(L"ALICE", Cell(0, 0));
    EXPECT_EQ(L"Alice A", Cell(0, 1));
    EXPECT_EQ(L"writes", Cell(0, 2));
    EXPECT_TRUE(Changed());
}

TEST_F(UsersDialog, DeleteAndUndeleteFlipTheMarkOnlyAfterYes)
{
    tcUser* pAlice = UM()->AddUser(L"alice", L"", L"", L"", nullptr);
    pAlice->RemovePrivilege(PRIVILEGE_EXPORT);
    UM()->ForceLogon(pAlice);
    Open();
    Select(0);
    // Alice is the only active user and lacks the export right, so the answer is no. The same call
    // gives yes further down, once she is marked deleted.
    EXPECT_FALSE(tUserHasPrivilege(PRIVILEGE_EXPORT, &doc));
    const std::string sMarks = Marks();
    nAnswer = wxNO;
    Press(ID_USERS_DELETE);
    EXPECT_FALSE(pAlice->m_bDeleted);
    EXPECT_FALSE(Changed());

    nAnswer = wxYES;
    Press(ID_USERS_DELETE);
    EXPECT_EQ(Tr("USER_DELETE_CONFIRM"), aMessages.back());
    EXPECT_TRUE(pAlice->m_bDeleted);
    EXPECT_EQ(Tr("USER_STATUS_DELETED"), Cell(0, 3));
    // One button serves both directions, and its label follows the state of the selected user.
    EXPECT_EQ(Tr("USERS_UNDELETE"), Page()->m_pDelete->GetLabel().ToStdWstring());
    EXPECT_FALSE(Page()->m_pPrivileges->IsEnabled() || Page()->m_pAll->IsEnabled() || Page()->m_pNone->IsEnabled());
    // A deleted user's rights stay visible but cannot be changed, and they return unaltered on
    // undelete.
    EXPECT_EQ(sMarks, Marks());
    // The last active user gone: every check answers yes again.
    EXPECT_TRUE(tUserHasPrivilege(PRIVILEGE_EXPORT, &doc));
    // Marking a user deleted does not log that user off; purging does.
    EXPECT_EQ(pAlice, UM()->GetLoggedOnUser());
    EXPECT_TRUE(Changed());

    Press(ID_USERS_DELETE);
    EXPECT_EQ(Tr("USER_UNDELETE_CONFIRM"), aMessages.back());
    EXPECT_FALSE(pAlice->m_bDeleted);
    EXPECT_EQ(L"", Cell(0, 3));
    EXPECT_EQ(Tr("USERS_DELETE"), Page()->m_pDelete->GetLabel().ToStdWstring());
    EXPECT_TRUE(Page()->m_pPrivileges->IsEnabled());
    EXPECT_EQ(sMarks, Marks());
}

// Purging removes the user for good, and the rows run as follows: a, b, c becomes b, c and then c.
// Adding b gives c, b, and two more purges leave c and finally nothing.
TEST_F(UsersDialog, PurgeLogsOffSelectsTheNeighbourAndEmptiesCleanly)
{
    tcUser* pA = UM()->AddUser(L"a", L"", L"", L"", nullptr);
    UM()->AddUser(L"b", L"", L"", L"", nullptr);
    UM()->AddUser(L"c", L"", L"", L"", nullptr);
    UM()->ForceLogon(pA);
    Open();
    Select(0);
    nAnswer = wxNO;
    Press(ID_USERS_PURGE);
    EXPECT_EQ(3u, UM()->m_aUsers.size());
    nAnswer = wxYES;
    Press(ID_USERS_PURGE);
    EXPECT_EQ(nullptr, UM()->GetLoggedOnUser());
    ASSERT_EQ(2, Page()->m_pList->GetItemCount());
    EXPECT_EQ(0, Page()->m_nSelected);
    EXPECT_EQ(L"b", Cell(0, 0));
    // A request user that is purged is not left behind.
    doc.SetActingUser(UM()->m_aUsers[0]);
    Press(ID_USERS_PURGE);
    EXPECT_EQ(nullptr, doc.GetActingUser());
    EXPECT_EQ(L"c", Cell(0, 0));
    // The name b is free again after a purge, whereas a user only marked deleted would still block
    // it.
    aTexts = {{L"b", L"", L"", L"", L""}};
    Press(ID_USERS_ADD);
    // The last row purged: the new last row is selected.
    Select(1);
    Press(ID_USERS_PURGE);
    EXPECT_EQ(0, Page()->m_nSelected);
    EXPECT_EQ(L"c", Cell(0, 0));
    Press(ID_USERS_PURGE);
    EXPECT_EQ(0, Page()->m_pList->GetItemCount());
    EXPECT_EQ(-1, Page()->m_nSelected);
    EXPECT_TRUE(UM()->m_aUsers.empty());
    EXPECT_FALSE(Page()->m_pPrivileges->IsEnabled());
    EXPECT_EQ(std::string(Page()->m_pPrivileges->GetCount(), '0'), Marks());
    // Nothing selected: the buttons do nothing and ask nothing.
    const size_t nAsked = aMessages.size();
    for (int nID : {ID_USERS_EDIT, ID_USERS_DELETE, ID_USERS_PURGE, ID_USERS_PASSWORD})
        Press(nID);
    // The message count is unchanged, so none of the four buttons brought up a prompt.
    EXPECT_EQ(nAsked, aMessages.size());
}

TEST_F(UsersDialog, SwitchingOnAddsTrackingOnceAndTheAllowSwitchLeavesTheDocumentClean)
{
    // SetUp has switched user management on, so it is turned off here to let the dialog make the
    // transition.
    UM()->SetEnabled(false);
    Open();
    tcElement* pEntry = doc.GetDTD()->GetElementByID(4);
    const unsigned nBefore = pEntry->GetNumAttributes();
    // The allow switch alone.
    pDlg->m_pAllow->SetValue(false);
    // SetValue() sends no event, so the handler is triggered by hand after each change of the box.
    wxCommandEvent allow(wxEVT_CHECKBOX, ID_USERS_ALLOW);
    pDlg->m_pAllow->GetEventHandler()->ProcessEvent(allow);
    EXPECT_FALSE(UM()->m_bAllowWithoutLogon);
    EXPECT_FALSE(doc.IsDirty());

    pDlg->m_pEnable->SetValue(true);
    wxCommandEvent enable(wxEVT_CHECKBOX, ID_USERS_ENABLE);
    pDlg->m_pEnable->GetEventHandler()->ProcessEvent(enable);
    EXPECT_TRUE(UM()->IsEnabled());
    // Two attributes are added, ModifiedBy and CreatedBy. The count is compared again after
    // switching off and on, where a second pair would give nBefore + 4.
    EXPECT_EQ(nBefore + 2, pEntry->GetNumAttributes());
    EXPECT_NE(nullptr, pEntry->FindAttributeByName(L"ModifiedBy"));
    EXPECT_NE(nullptr, pEntry->FindAttributeByName(L"CreatedBy"));
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_TRUE(Changed());

    pDlg->m_pEnable->SetValue(false);
    pDlg->m_pEnable->GetEventHandler()->ProcessEvent(enable);
    EXPECT_FALSE(UM()->IsEnabled());
    pDlg->ForceEnableUserManagement();
    EXPECT_TRUE(UM()->IsEnabled());
    EXPECT_TRUE(pDlg->m_pEnable->GetValue());
    EXPECT_EQ(nBefore + 2, pEntry->GetNumAttributes());
}

TEST_F(UsersDialog, WithoutManageUsersTheSwitchesAreOffButTheListWorks)
{
    tcUser* pClerk = UM()->AddUser(L"clerk", L"", L"", L"", nullptr);
    pClerk->RemovePrivilege(PRIVILEGE_MANAGE_USERS);
    UM()->ForceLogon(pClerk);
    Open();
    EXPECT_FALSE(pDlg->m_pEnable->IsEnabled());
    EXPECT_FALSE(pDlg->m_pAllow->IsEnabled());
    // The switch still shows that user management is on, although this user may not change it.
    EXPECT_TRUE(pDlg->m_pEnable->GetValue());
    EXPECT_TRUE(Page()->m_pAdd->IsEnabled());
    Select(0);
    EXPECT_TRUE(Page()->m_pEdit->IsEnabled());
    // The right is given back between two dialogs, so the test says nothing about a dialog already
    // open when rights change.
    pDlg.reset();

    pClerk->SetPrivilege(PRIVILEGE_MANAGE_USERS);
    Open();
    EXPECT_TRUE(pDlg->m_pEnable->IsEnabled());
    EXPECT_TRUE(pDlg->m_pAllow->IsEnabled());
}

TEST_F(UsersDialog, PrivilegeBoxListsGeneralRightsThenEditableFieldsOnly)
{
    UM()->AddUser(L"a", L"", L"", L"", nullptr);
    Open();
    wxCheckListBox* p = Page()->m_pPrivileges;
    ASSERT_GE(p->GetCount(), 6u);
    EXPECT_EQ(Tr("PRIVILEGE_EDIT_DTD"), p->GetString(0).ToStdWstring());
    EXPECT_EQ(Tr("PRIVILEGE_EXPORT"), p->GetString(5).ToStdWstring());
    std::vector<std::wstring> aFields;
    for (unsigned i = 6; i < p->GetCount(); ++i)
        aFields.push_back(p->GetString(i).ToStdWstring());
    // The entry's Notes and the language's term fields; stamps, user
    // fields and the structural elements have none.
    EXPECT_NE(aFields.end(), std::find(aFields.begin(), aFields.end(), L"  (Edit) Entry: Notes"));
    EXPECT_NE(aFields.end(), std::find(aFields.begin(), aFields.end(), L"  (Edit) English: Term"));
    for (const std::wstring& s : aFields)
    {
        EXPECT_EQ(std::wstring::npos, s.find(L": Created")) << s;
        EXPECT_EQ(std::wstring::npos, s.find(L": Modified")) << s;
        // find() returning 0 would mean that the label starts with this text, so no field of the
        // termbase or language element may be listed.
        EXPECT_NE(0u, s.find(L"  (Edit) Termbase")) << s;
        EXPECT_NE(0u, s.find(L"  (Edit) Language")) << s;
    }
    EXPECT_EQ(p->GetCount() - 6, Page()->m_FieldItems.size());
    // Nothing selected: all off and disabled.
    EXPECT_EQ(std::string(p->GetCount(), '0'), Marks());
    EXPECT_FALSE(p->IsEnabled());
}

TEST_F(UsersDialog, ManageUsersCannotBeTakenFromTheUserAtWork)
{
    tcUser* pMe = UM()->AddUser(L"me", L"", L"", L"", nullptr);
    tcUser* pOther = UM()->AddUser(L"other", L"", L"", L"", nullptr);
    UM()->ForceLogon(pMe);
    Open();
    Select(0);
    // Item 1 is the right to manage users. The handler has to put the tick back, keep the
    // privilege and leave the document unchanged, or users could lock themselves out of this
    // dialog's switches.
    Toggle(1, false);
    EXPECT_TRUE(Page()->m_pPrivileges->IsChecked(1));
    EXPECT_TRUE(pMe->HasPrivilege(PRIVILEGE_MANAGE_USERS));
    EXPECT_FALSE(doc.IsDirty());

    Select(1);
    Toggle(1, false);
    EXPECT_FALSE(pOther->HasPrivilege(PRIVILEGE_MANAGE_USERS));
    EXPECT_TRUE(Changed());

    // None: the user at work keeps manage-users alone; another keeps
    // nothing, fields included.
    Select(0);
    Press(ID_USERS_PRIVILEGES_NONE);
    const size_t nFields = Page()->m_FieldItems.size();
    // Only position 1 stays set, for the user at work. The same button on another user clears that
    // one too.
    EXPECT_EQ("010000" + std::string(nFields, '0'), Marks());
    Select(1);
    Press(ID_USERS_PRIVILEGES_NONE);
    EXPECT_EQ(std::string(6 + nFields, '0'), Marks());
    for (int nCode : {100, 200, 300, 301, 302, 400})
        EXPECT_FALSE(pOther->HasPrivilege(nCode)) << nCode;
    // All: everything back and the packed rights empty.
    Press(ID_USERS_PRIVILEGES_ALL);
    EXPECT_EQ(std::string(6 + nFields, '1'), Marks());
    // The packed text lists denials only, so a user with every right has an empty list.
    EXPECT_EQ(L"<privileges></privileges>", pOther->m_sPackedFieldPrivileges);
}

TEST_F(UsersDialog, UntickingAFieldDeniesItsEditRightInThePackedText)
{
    tcUser* pUser = UM()->AddUser(L"a", L"", L"", L"", nullptr);
    Open();
    Select(0);
    const int n = ItemOf(L"  (Edit) Entry: Notes");
    ASSERT_GE(n, 6);
    // m_FieldItems is looked up by the position in the box itself, not by that position minus 6,
    // though it has no entries for the six general rights.
    const tsFieldRightItem item = Page()->m_FieldItems[n];
    EXPECT_EQ(4u, item.nElementID);
    Toggle(n, false);
    EXPECT_FALSE(pUser->HasAttrPrivileges(4, item.nAttributeID, FIELDPRIVILEGE_NOEDIT));
    // With an attribute ID of 7 the text would read
    // <privileges><attr>4,7,NoEdit</attr></privileges>. Ticking the field again removes the entry
    // instead of adding an opposite one.
    EXPECT_EQ(L"<privileges><attr>4," + std::to_wstring(item.nAttributeID) + L",NoEdit</attr></privileges>",
              pUser->m_sPackedFieldPrivileges);
    Toggle(n, true);
    EXPECT_EQ(L"<privileges></privileges>", pUser->m_sPackedFieldPrivileges);
    EXPECT_TRUE(Changed());
}

TEST_F(UsersDialog, UsersAndRightsSurviveASaveAndReload)
{
    Open();
    aTexts = {{L"editor", L"The Editor", L"edits", L"secret", L"secret"}};
    Press(ID_USERS_ADD);
    const int n = ItemOf(L"  (Edit) Entry: Notes");
    // Read while the page exists, since the dialog is gone by the time the loaded user is checked.
    // No Select() is needed, because Add leaves the new user selected.
    const unsigned nAttr = Page()->m_FieldItems[n].nAttributeID;
    Toggle(n, false);
    Toggle(5, false);
    pDlg.reset();

    const std::string sDir = qtest::MakeTempDir("users");
    const std::wstring sPath = wxString::FromUTF8(sDir + "/users.wqterm").ToStdWstring();
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        ASSERT_GE(file.SaveAs(sPath.c_str(), nullptr), 0);
        // The saving file lets go of the document and leaves scope before another one opens the
        // same path.
        file.DetachDoc();
    }
    tcDocument loaded;
    loaded.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&loaded);
    file.OpenDatasource(sPath.c_str());
    int nPercent = 0, nResult;
    std::vector<wchar_t> aMessage(8192, 0);
    // Loading goes step by step: a result of 1 or more asks for another call, 0 means finished and
    // a negative one failed.
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    ASSERT_GE(nResult, 0);
    tcUserManager* pUM = loaded.GetUserManager();
    EXPECT_TRUE(pUM->IsEnabled());
    tcUser* pUser = pUM->FindUserByName(L"editor");
    ASSERT_TRUE(pUser);
    EXPECT_EQ(L"The Editor", pUser->m_sFullname);
    EXPECT_TRUE(tUserPasswordMatches(pUser->m_sPassword, L"secret"));
    // Item 5, unticked above, was the export right. The DTD right was not touched and must come
    // back granted.
    EXPECT_FALSE(pUser->HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_TRUE(pUser->HasPrivilege(PRIVILEGE_EDIT_DTD));
    EXPECT_FALSE(pUser->HasAttrPrivileges(4, nAttr, FIELDPRIVILEGE_NOEDIT));
    file.DetachDoc();
    loaded.DeleteDoc();
    loaded.ClearDeleted();
}

TEST_F(UsersDialog, FrameCommandOpensTheDialogModallyAndLooksRight)
{
    UM()->AddUser(L"alice", L"", L"Alice Adams", L"Terminologist", nullptr);
    UM()->AddUser(L"bob", L"", L"Bob Brown", L"Reviewer", nullptr)->m_bDeleted = true;
    bool bSeen = false;
    // The driver is called with the dialog while it runs modally and has to end it, or the call
    // below would not return. Other dialogs are passed over.
    tPromptSetDialogDriver([&](wxDialog* p) {
        auto* pUsers = dynamic_cast<CDlgUsers*>(p);
        if (!pUsers)
            return;
        bSeen = true;
        pUsers->m_pPage->m_pList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Gives the window time to paint before a picture is taken. The picture is written only if
        // the environment variable names a directory.
        qtest::PumpEvents(400);
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/users_dialog.png").c_str());
        EXPECT_TRUE(pUsers->m_pPage->m_pPrivileges->IsEnabled());
        pUsers->EndModal(wxID_OK);
    });
    EXPECT_TRUE(tShowUserManagementDialog(&doc, nullptr, 620, 440));
    // The driver captures bSeen by reference, so it is removed before the test's locals go out of
    // scope.
    tPromptSetDialogDriver(nullptr);
    // Without this check the test would pass even if the driver had never met the dialog and its
    // inner expectations had not run.
    EXPECT_TRUE(bSeen);
}

// Shown at the sizes the frame gives it and made smaller and larger by the
// user, the dialog (its user list and privilege list among them) leaves no
// toolkit complaint on the terminal.
TEST_F(UsersDialog, ShownAndResizedItLeavesTheTerminalQuiet)
{
    UM()->AddUser(L"alice", L"", L"Alice Adams", L"Terminologist", nullptr);
    for (const wxSize& size : {wxSize(620, 440), wxSize(1060, 850), wxSize(300, 200)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        CDlgUsers dlg(&doc, nullptr, size.x, size.y);
        const std::string sErr = qtest::tStderrShownAndResized(dlg, [&] {
            // Selecting alice enables the privilege list, so it is exercised in its active state
            // as well.
            dlg.m_pPage->m_pList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            qtest::PumpEvents(150);
        });
        // An empty string means no complaint. Otherwise the failure prints the first one, and the
        // trace above names the size at which it came.
        EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
    }
}
