/*
 * Checks the functions that say what a user may do, by putting a document, its user manager and
 * two users into a known state and reading the answers back. Answers turns nine questions into a
 * string of ones and zeros, so each row of the case table shows the whole effect of one change,
 * including the rights it must leave alone. The questions depend on the document passed, on
 * whether user management is on and on who is logged on or acting. All of these persist in the
 * fixture, so the loop resets them before each case.
 */
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkPrivileges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
class Privileges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.CreateDoc(L"Test");
        pUsers = doc.GetUserManager();
        ASSERT_TRUE(pUsers);
        pAnna = pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
        pBen = pUsers->AddUser(L"ben", L"pw", L"Ben", L"", nullptr);
    }
    void TearDown() override { g_App.AppDeleteDoc(); }

public:
    // An empty string puts the document back to having no special type; the loop relies on that
    // between cases.
    void SetType(const wchar_t* sType) { doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", sType); }

    // The nine answers in a fixed order, for the document passed (or none).
    std::string Answers(tcDocument* pDoc)
    {
        std::string s;
        auto add = [&](bool b) { s += b ? '1' : '0'; };
        add(tMayEditEntries(pDoc));
        add(tMayCreateEntries(pDoc));
        add(tMayDeleteEntries(pDoc));
        add(tMayEditDTD(pDoc));
        add(tMayExport(pDoc));
        add(tUserHasPrivilege(PRIVILEGE_MANAGE_USERS, pDoc));
        // Asks about ben whoever is logged on, so this seventh digit moves independently of the
        // six before it.
        add(tGivenUserHasPrivilege(pBen, PRIVILEGE_EDIT_ENTRIES, pDoc));
        // These two take no document and so answer for the open one. That is why passing an XML
        // document changes the first three digits but not the last two.
        add(tMayEditElement(10, 1));
        add(tMayEditAttribute(10, 20, 1));
        return s;
    }

    tcDocument doc;
    tcUserManager* pUsers = nullptr;
    tcUser* pAnna = nullptr;
    tcUser* pBen = nullptr;
};
}

// The type rule applies to the document passed in: XML passed gives "000111111", even with user
// management off, while the same document merely open gives "111111111".
TEST_F(Privileges, EveryCheckFollowsOneRule)
{
    struct tsCase
    {
        const char* sName;
        std::function<void(Privileges&)> fnSetUp;
        bool bPassDoc;
        std::string sWant; // edit create delete dtd export users given field attribute
    } aCases[] = {
        {"no document at all", [](Privileges& t) { g_App.AppDeleteDoc(); t.pUsers->SetEnabled(false); }, false,
         "000000000"},
        {"user management off, nobody logged on", [](Privileges&) {}, true, "111111111"},
        {"off: the open document", [](Privileges&) {}, false, "111111111"},
        {"on, every user deleted",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             // With no user left who could log on, the checks answer as if user management were
             // off.
             t.pAnna->m_bDeleted = t.pBen->m_bDeleted = true;
         },
         true, "111111111"},
        {"on, nobody logged on", [](Privileges& t) { t.pUsers->SetEnabled(true); }, true, "000000100"},
        {"on, anna logged on",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
         },
         true, "111111111"},
        {"301 revoked: creating still allowed",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
             t.pAnna->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
         },
         true, "011111111"},
        {"every code revoked but the given user's",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
             // The logged-on user loses the first six answers. The seventh belongs to ben, and the
             // field rights are kept apart from these codes, so the last three digits stay 1.
             for (int n : {100, 200, 300, 301, 302, 400})
                 t.pAnna->RemovePrivilege(n);
         },
         true, "000000111"},
        {"field edit right denied",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
             t.pAnna->ClearElemPrivileges(10, 1);
             t.pAnna->ClearAttrPrivileges(10, 20, 1);
         },
         true, "111111100"},
        {"given user revoked",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
             t.pBen->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
         },
         true, "111111011"},
        {"the acting user of a remote request answers",
         [](Privileges& t) {
             t.pUsers->SetEnabled(true);
             t.pUsers->ForceLogon(t.pAnna);
             t.pBen->RemovePrivilege(PRIVILEGE_EXPORT);
             // The acting user goes before the one logged on: anna still holds the export right,
             // but ben has lost it, so the fifth digit is 0.
             t.doc.SetActingUser(t.pBen);
         },
         true, "111101111"},
        {"XLIFF passed in, management off", [](Privileges& t) { t.SetType(L"XLIFF"); }, true, "000111111"},
        {"TMX passed in", [](Privileges& t) { t.SetType(L"TMX"); }, true, "000111111"},
        {"XML passed in", [](Privileges& t) { t.SetType(L"XML"); }, true, "000111111"},
        {"XML open but not passed",
         [](Privileges& t) { t.SetType(L"XML"); },
         false, "111111111"},
        {"another type passed", [](Privileges& t) { t.SetType(L"Terminology"); }, true, "111111111"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Set again for each case because the first one deletes the application's document.
        g_App.AppSetDoc(&doc);
        pUsers->SetEnabled(false);
        // Ends the previous case's logon; otherwise "nobody logged on" would still find anna.
        pUsers->m_pUser = nullptr;
        doc.SetActingUser(nullptr);
        pAnna->SetAllPrivileges();
        pBen->SetAllPrivileges();
        pAnna->m_bDeleted = pBen->m_bDeleted = false;
        SetType(L"");
        c.fnSetUp(*this);
        EXPECT_EQ(c.sWant, Answers(c.bPassDoc ? &doc : nullptr));
    }
}

TEST_F(Privileges, ANullGivenUserAndTheShowRight)
{
    g_App.AppSetDoc(&doc);
    // With user management off even a null user is granted the right; once it is on, the same
    // question is refused.
    EXPECT_TRUE(tGivenUserHasPrivilege(nullptr, PRIVILEGE_EXPORT, &doc));
    pUsers->SetEnabled(true);
    EXPECT_FALSE(tGivenUserHasPrivilege(nullptr, PRIVILEGE_EXPORT, &doc));
    pUsers->ForceLogon(pAnna);
    // Only the edit right is ever denied, so showing is always held.
    pAnna->ClearAttrPrivileges(10, 20, 1);
    EXPECT_TRUE(tMayEditAttribute(10, 20, 2));
    EXPECT_FALSE(tMayEditAttribute(10, 20, 1));
    // Clearing the right for attribute 20 must not spill over to its neighbour 21 in the same
    // element.
    EXPECT_TRUE(tMayEditAttribute(10, 21, 1));
    // Each call reads afresh.
    pAnna->SetAttrPrivileges(10, 20, 1);
    EXPECT_TRUE(tMayEditAttribute(10, 20, 1));
}
