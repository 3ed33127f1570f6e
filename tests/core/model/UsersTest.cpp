/*
 * Checks user accounts and the manager that creates, finds and authenticates them. A tcUser
 * carries its revoked privileges, its field privileges and its stored password; tcUserManager
 * compares a name and password with these and keeps the user who is logged on. Stored passwords
 * come in two forms, a salted hash and an enciphered text that depends on a process-wide key, so
 * the fixture resets that key after every test. Changes are announced through global events, which
 * an event log collects in order for comparison with an expected list.
 */
#include "foundation/vkEncryption.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Restores the process-wide key setting after each test.
struct UsersTest : ::testing::Test
{
    // Runs even when an ASSERT ends a test early. A key left behind would break the test that
    // starts by expecting none to be configured.
    void TearDown() override { tSetTextEncryptionKey(L""); }
};

// XTEA, 32 cycles, all-zero key and block: the published vector DEE9D4D8
// F7131ED9, stored as little-endian words. It is the stored form of the
// empty password (one zero unit padded to 8 bytes).
const wchar_t* const g_sZeroKey = L"00000000000000000000000000000000";
const wchar_t* const g_sEmptyPasswordUnderZeroKey = L"D8465858F7DC3444";

// Records the triggers of the user events while it exists.
struct tsUserEventLog
{
    // Event name, first argument and second argument. The name is needed because one handler
    // serves all the events listed below.
    typedef std::tuple<std::wstring, void*, void*> tsCall;
    std::vector<tsCall> aCalls;
    // Both the constructor and the destructor walk this list, so an event added here is registered
    // and removed alike.
    std::vector<tcEvent*> aEvents{&Evt_UserLogon, &Evt_UserLogoff, &Evt_PrivilegesChanged,
                                  &Evt_UserManagementStatusChanged, &Evt_UserPurged};

    tsUserEventLog()
    {
        for (tcEvent* e : aEvents)
            e->AddHandler(this, &Record);
    }
    ~tsUserEventLog()
    {
        for (tcEvent* e : aEvents)
            e->RemoveHandler(this);
    }
    static void Record(tcEvent* e, void* pContext, void* p1, void* p2)
    {
        static_cast<tsUserEventLog*>(pContext)->aCalls.emplace_back(e->GetName(), p1, p2);
    }
    // The calls so far, and forgets them.
    std::vector<tsCall> Take()
    {
        // Swapping with an empty vector hands over the calls and clears the log in one step, so
        // each check sees what happened since the one before.
        std::vector<tsCall> a;
        a.swap(aCalls);
        return a;
    }
};

// Some events pass a number in a pointer argument, such as a privilege ID or a user ID. The
// expected value is converted the same way so that the two can be compared.
void* Int(intptr_t n) { return reinterpret_cast<void*>(n); }
}

// A user stores what was revoked, not what was granted, so a new user with an empty list holds
// every privilege. Revoking adds an ID once, and granting takes it out again.
TEST_F(UsersTest, PrivilegesAreHeldUntilRevoked)
{
    tcUser u;
    EXPECT_TRUE(u.HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    u.RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    u.RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    EXPECT_FALSE(u.HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    EXPECT_EQ(u.m_aRevoked.size(), 1u) << "revoking twice lists it once";
    EXPECT_TRUE(u.HasPrivilege(PRIVILEGE_EXPORT));
    u.SetPrivilege(PRIVILEGE_EDIT_ENTRIES);
    EXPECT_TRUE(u.HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    u.RemovePrivilege(PRIVILEGE_EXPORT);
    u.ClearAttrPrivileges(4, 1, FIELDPRIVILEGE_NOEDIT);
    u.SetAllPrivileges();
    EXPECT_TRUE(u.HasPrivilege(PRIVILEGE_EXPORT));
    // SetAllPrivileges also lifts the field restrictions, not just the list of revoked IDs.
    EXPECT_TRUE(u.HasAttrPrivileges(4, 1, FIELDPRIVILEGE_NOEDIT));
}

// A denial applies to the exact combination: clearing bit 1 for element 4 leaves bit 2 allowed,
// and clearing attribute 7 of element 4 affects neither attribute 8 nor attribute 7 of element 5.
TEST_F(UsersTest, FieldPrivilegesDenyAndAllowByBit)
{
    tcUser u;
    EXPECT_TRUE(u.HasElemPrivileges(4, 1));
    u.ClearElemPrivileges(4, 1);
    EXPECT_FALSE(u.HasElemPrivileges(4, 1));
    EXPECT_TRUE(u.HasElemPrivileges(4, 2));
    u.SetElemPrivileges(4, 1);
    EXPECT_TRUE(u.HasElemPrivileges(4, 1));
    u.ClearAttrPrivileges(4, 7, 1);
    EXPECT_FALSE(u.HasAttrPrivileges(4, 7, 1));
    EXPECT_TRUE(u.HasAttrPrivileges(4, 8, 1));
    EXPECT_TRUE(u.HasAttrPrivileges(5, 7, 1));
}

TEST_F(UsersTest, PackedFieldPrivilegesRoundTrip)
{
    tcUser u;
    u.ClearAttrPrivileges(10, 2, 1);
    u.ClearAttrPrivileges(4, 7, 1);
    u.ClearAttrPrivileges(4, 9, 2);  // only bit 1 is packed
    u.ClearElemPrivileges(3, 1);
    u.PackFieldPrivilegesString();
    // Packing covers attribute denials with bit 1, so the entry with bit 2 and the element denial
    // are left out. The order is by number, not by time of clearing or by text: 4 comes before 10.
    EXPECT_EQ(u.m_sPackedFieldPrivileges,
              L"<privileges><attr>4,7,NoEdit</attr><attr>10,2,NoEdit</attr></privileges>");
    tcUser v;
    // The added entry has an unknown word in place of NoEdit, and reading skips it without
    // disturbing the others.
    v.m_sPackedFieldPrivileges = u.m_sPackedFieldPrivileges + L"<attr>5,5,Other</attr>";
    v.UnpackFieldPrivilegesString();
    EXPECT_FALSE(v.HasAttrPrivileges(4, 7, 1));
    EXPECT_FALSE(v.HasAttrPrivileges(10, 2, 1));
    EXPECT_TRUE(v.HasAttrPrivileges(5, 5, 1));
    EXPECT_TRUE(v.HasAttrPrivileges(4, 9, 2));
    tcUser w;
    w.PackFieldPrivilegesString();
    EXPECT_EQ(w.m_sPackedFieldPrivileges, L"<privileges></privileges>");
}

TEST_F(UsersTest, InitAddsTheSixPrivilegeTypesInOrder)
{
    tcUserManager m;
    m.UserManagerInit();
    ASSERT_EQ(m.m_aPrivilegeTypes.size(), 6u);
    const int aIDs[] = {100, 200, 300, 301, 302, 400};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m.m_aPrivilegeTypes[i].m_nID, aIDs[i]);
    tsPrivilege p;
    EXPECT_TRUE(m.GetPrivilegeTypeByID(302, p));
    EXPECT_FALSE(p.m_sName.empty());
    EXPECT_FALSE(m.PrivilegeExists(500));
    EXPECT_TRUE(m.m_bAllowWithoutLogon);
    EXPECT_FALSE(m.m_bEnabled);
}

// The stored counter is set back to 2 while IDs 1, 5 and 3 are in use. The highest ID counts,
// wherever it stands in the list, so the new one is 6 and the counter moves on to 7.
TEST_F(UsersTest, NewIdsStayAboveEveryExistingId)
{
    tcUserManager m;
    m.AddUserLoad(1, L"a", L"", nullptr, nullptr);
    m.AddUserLoad(5, L"b", L"", nullptr, nullptr);
    m.AddUserLoad(3, L"c", L"", nullptr, nullptr);
    m.m_nNextUserID = 2;
    EXPECT_EQ(m.AllocUserID(), 6u);
    EXPECT_EQ(m.m_nNextUserID, 7u);
}

// Names match without regard to case, passwords exactly, and deleted users are passed over. Where
// two users share a name, a wrong password for the first does not end the search: "SAM" with
// "second" reaches the later one.
TEST_F(UsersTest, LogonTable)
{
    tcUserManager m;
    m.UserManagerInit();
    tcUser* pAnna = m.AddUser(L"anna", L"secret", L"Anna A.", nullptr, nullptr);
    tcUser* pGone = m.AddUser(L"gone", L"pw", nullptr, nullptr, nullptr);
    pGone->m_bDeleted = true;
    tcUser* pSam1 = m.AddUser(L"sam", L"first", nullptr, nullptr, nullptr);
    tcUser* pSam2 = m.AddUser(L"Sam", L"second", nullptr, nullptr, nullptr);
    tcUser* pEmpty = m.AddUser(L"nopw", L"", nullptr, nullptr, nullptr);

    struct tsCase
    {
        const char* sWhy;
        const wchar_t* sName;
        const wchar_t* sPassword;
        tcUser* pExpected;
    };
    const tsCase aCases[] = {
        {"exact", L"anna", L"secret", pAnna},
        {"name in another case", L"ANNA", L"secret", pAnna},
        {"password case matters", L"anna", L"SECRET", nullptr},
        {"wrong password", L"anna", L"nope", nullptr},
        {"deleted user", L"gone", L"pw", nullptr},
        {"unknown name", L"bob", L"secret", nullptr},
        {"null name", nullptr, L"secret", nullptr},
        {"first of two same names", L"sam", L"first", pSam1},
        {"later user of the same name", L"SAM", L"second", pSam2},
        {"empty password", L"nopw", L"", pEmpty},
        {"null password counts as empty", L"nopw", nullptr, pEmpty},
    };
    for (const tsCase& c : aCases)
    {
        bool bOk = m.Logon(c.sName, c.sPassword);
        EXPECT_EQ(bOk, c.pExpected != nullptr) << c.sWhy;
        // After a failed logon nobody is logged on, not even the user from the row before, so a
        // failure also ends the earlier session.
        EXPECT_EQ(m.GetLoggedOnUser(), c.pExpected) << c.sWhy;
        // Authenticate takes strings that cannot be built from null, so null is replaced by an
        // empty text here.
        EXPECT_EQ(m.Authenticate(c.sName ? c.sName : L"", c.sPassword ? c.sPassword : L""), c.pExpected) << c.sWhy;
    }
    // What stands after a zero is part of the text: cut there, "anna" with
    // "secret" would match.
    for (const std::wstring& sName : {std::wstring(L"anna\0x", 6), std::wstring(L"anna", 4)})
        for (const std::wstring& sPassword : {std::wstring(L"secret\0junk", 11), std::wstring(L"\0", 1)})
            EXPECT_EQ(m.Authenticate(sName, sPassword), nullptr);
    EXPECT_EQ(m.Authenticate(std::wstring(L"anna\0x", 6), L"secret"), nullptr);
    // LogonHashed expects the password as it is stored, so the user's own stored text works and
    // the plain password below does not.
    EXPECT_TRUE(m.LogonHashed(L"Anna", pAnna->m_sPassword.c_str()));
    EXPECT_EQ(m.GetLoggedOnUser(), pAnna);
    EXPECT_FALSE(m.LogonHashed(L"anna", L"secret")) << "the plain text is no stored form";
    m.ForceLogon(pSam2);
    EXPECT_EQ(m.GetLoggedOnUser(), pSam2);
    EXPECT_TRUE(m.Logoff(true));
    EXPECT_EQ(m.GetLoggedOnUser(), nullptr);
}

TEST_F(UsersTest, PasswordsAreStoredAsSaltedHashes)
{
    tcUser a, b;
    a.SetPassword(L"same");
    b.SetPassword(L"same");
    // Searching backwards from position 0 can match at the start alone, so this is a test for the
    // prefix.
    EXPECT_EQ(a.m_sPassword.rfind(L"$pbkdf2-sha256$", 0), 0u);
    EXPECT_NE(a.m_sPassword, b.m_sPassword) << "salted";
    EXPECT_EQ(a.m_sPassword.find(L"same"), std::wstring::npos);
    EXPECT_TRUE(tUserPasswordMatches(a.m_sPassword, L"same"));
    EXPECT_FALSE(tUserPasswordMatches(a.m_sPassword, L"Same"));
}

// Starts from a valid stored password and damages one aspect at a time: nothing after the prefix,
// an iteration count of zero, a huge count, a last part cut short, and a last part that is not
// hexadecimal.
TEST_F(UsersTest, DamagedHashesMatchNothing)
{
    tcUser a;
    a.SetPassword(L"pw");
    const std::wstring s = a.m_sPassword;
    const std::wstring aBad[] = {
        L"$pbkdf2-sha256$",
        L"$pbkdf2-sha256$0$00$" + s.substr(s.rfind(L'$') + 1),
        L"$pbkdf2-sha256$999999999$00$" + s.substr(s.rfind(L'$') + 1),
        s.substr(0, s.size() - 2),
        s.substr(0, s.rfind(L'$')) + L"$ZZ",
    };
    for (const std::wstring& sBad : aBad)
        EXPECT_FALSE(tUserPasswordMatches(sBad, L"pw")) << std::string(sBad.begin(), sBad.end());
}

TEST_F(UsersTest, EncipheredFormLogsOnOnlyWithTheConfiguredKey)
{
    tcUserManager m;
    // AddUserLoad takes the password in its stored form, while AddUser takes plain text and stores
    // a hash.
    tcUser* p = m.AddUserLoad(1, L"old", g_sEmptyPasswordUnderZeroKey, nullptr, nullptr);
    EXPECT_TRUE(tGetTextEncryptionKey().empty());
    EXPECT_FALSE(m.Logon(L"old", L"")) << "no key configured";
    EXPECT_FALSE(tSetTextEncryptionKey(L"1234")) << "malformed key";
    ASSERT_TRUE(tSetTextEncryptionKey(g_sZeroKey));
    EXPECT_TRUE(m.Logon(L"old", L""));
    EXPECT_EQ(m.GetLoggedOnUser(), p);
    EXPECT_FALSE(m.Logon(L"old", L"x"));
    // The key is read at logon, not when the user is loaded, so changing it affects a user who is
    // already in the list.
    ASSERT_TRUE(tSetTextEncryptionKey(L"000102030405060708090A0B0C0D0E0F"));
    EXPECT_FALSE(m.Logon(L"old", L"")) << "another key";
    // A changed password moves to the hashed form.
    p->SetPassword(L"new");
    // Without a key the enciphered form could not match, so this logon shows that SetPassword
    // replaced it by a hash.
    tSetTextEncryptionKey(L"");
    EXPECT_TRUE(m.Logon(L"old", L"new"));
}

TEST_F(UsersTest, EncipheredFormIsTheShortTextCipherUnderTheTextKey)
{
    ASSERT_TRUE(tSetTextEncryptionKey(L"000102030405060708090A0B0C0D0E0F"));
    unsigned aKey[4];
    ASSERT_TRUE(tGetTextEncryptionKeyWords(aKey));
    tcUserManager m;
    // The stored text is made with the cipher itself, using the configured key as four words and
    // 32 cycles, so a logon succeeds only if the manager handles the key and the text in the same
    // way.
    m.AddUserLoad(1, L"old", tEncryptStringW(L"p\u00e4ss", aKey, 32).c_str(), nullptr, nullptr);
    EXPECT_FALSE(m.Logon(L"old", L"pass"));
    EXPECT_TRUE(m.Logon(L"OLD", L"p\u00e4ss"));
}

TEST_F(UsersTest, AddUserCopiesTheTemplate)
{
    tcUserManager m;
    m.UserManagerInit();
    tcUser tmpl;
    tmpl.RemovePrivilege(PRIVILEGE_EXPORT);
    tmpl.RemovePrivilege(999);  // not a registered type
    tmpl.ClearAttrPrivileges(4, 1, 1);
    tmpl.PackFieldPrivilegesString();
    // The copy of field privileges goes through the packed string, made one line earlier. This
    // later denial is missing from it and so does not reach the new user.
    tmpl.ClearAttrPrivileges(4, 2, 1);  // live map only, not packed
    tcUser* p = m.AddUser(L"new", L"pw", L"Full", L"Desc", &tmpl);
    // Revoked IDs are copied for registered types, which drops 999.
    EXPECT_EQ(p->m_aRevoked, std::vector<int>{PRIVILEGE_EXPORT});
    EXPECT_FALSE(p->HasAttrPrivileges(4, 1, 1));
    EXPECT_TRUE(p->HasAttrPrivileges(4, 2, 1));
    EXPECT_EQ(p->m_sFullname, L"Full");
    EXPECT_EQ(p->m_nID, 1u);
}

TEST_F(UsersTest, LookupsAndPurge)
{
    tcUserManager m;
    tcUser* a = m.AddUser(L"Alice", L"", nullptr, nullptr, nullptr);
    tcUser* b = m.AddUser(L"Bob", L"", nullptr, nullptr, nullptr);
    b->m_bDeleted = true;
    tcUser* c = m.AddUser(L"Carol", L"", nullptr, nullptr, nullptr);
    EXPECT_EQ(m.GetNumActiveUsers(), 2u);
    // The index counts active users, so Carol is number 1 although the deleted Bob stands before
    // her in the list.
    EXPECT_EQ(m.GetActiveUser(1), c);
    EXPECT_EQ(m.GetActiveUser(2), nullptr);
    EXPECT_EQ(m.FindUserByName(L"bob"), b) << "deleted users are found";
    EXPECT_EQ(m.FindUserByName(L""), nullptr);
    EXPECT_EQ(m.FindUserByID(c->m_nID), c);
    m.ForceLogon(a);
    m.PurgeUser(a);
    EXPECT_EQ(m.GetLoggedOnUser(), nullptr);
    EXPECT_FALSE(m.UserExists(a));
    tcUser stranger;
    m.PurgeUser(&stranger);
    // Alice is gone, while Bob still counts here: marking a user as deleted keeps the entry, and
    // purging removes it. Purging an unknown user changes nothing.
    EXPECT_EQ(m.m_aUsers.size(), 2u);
}

TEST_F(UsersTest, PrivilegeEventsFireOnlyWhenTheListChanges)
{
    typedef std::vector<tsUserEventLog::tsCall> tsCalls;
    tsUserEventLog log;
    tcUser u;
    u.RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_PrivilegesChanged", &u, Int(301)}}));
    u.RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    u.SetPrivilege(PRIVILEGE_EXPORT);
    EXPECT_TRUE(log.Take().empty()) << "already revoked, or never revoked";
    u.SetPrivilege(PRIVILEGE_EDIT_ENTRIES);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_PrivilegesChanged", &u, Int(301)}}));
    u.SetAllPrivileges();
    // Nothing was revoked at this point, yet the call announces itself once, with -1 in place of a
    // privilege ID.
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_PrivilegesChanged", &u, Int(-1)}}));

    tcUserManager m;
    m.UserManagerInit();
    tcUser tmpl;
    // Set directly, so that the template raises no events and the log holds those of the new user
    // alone.
    tmpl.m_aRevoked = {PRIVILEGE_EXPORT, PRIVILEGE_EDIT_DTD};
    tcUser* p = m.AddUser(L"new", L"", nullptr, nullptr, &tmpl);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_PrivilegesChanged", p, Int(100)}, {L"Evt_PrivilegesChanged", p, Int(400)}}))
        << "one per revoked type, in the manager's order";
}

TEST_F(UsersTest, LogonLogoffAndManagementEventsCarryTheManagerAndTheUser)
{
    typedef std::vector<tsUserEventLog::tsCall> tsCalls;
    tcUserManager m;
    tcUser* a = m.AddUser(L"anna", L"pw", nullptr, nullptr, nullptr);
    tcUser* b = m.AddUser(L"bob", L"", nullptr, nullptr, nullptr);
    tsUserEventLog log;

    EXPECT_FALSE(m.Logon(L"anna", L"wrong"));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_TRUE(m.Logon(L"ANNA", L"pw"));
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserLogon", &m, a}}));
    // Anna is still logged on here. She is logged off without an event, so just the logon of Bob
    // is recorded.
    EXPECT_TRUE(m.LogonHashed(L"bob", b->m_sPassword.c_str()));
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserLogon", &m, b}})) << "the quiet log-off before it announces nothing";
    m.ForceLogon(a);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserLogon", &m, a}}));
    m.Logoff(true);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserLogoff", &m, a}}));
    m.Logoff(true);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserLogoff", &m, nullptr}})) << "nobody was logged on";
    m.ForceLogon(b);
    log.Take();
    // The argument decides whether the log-off is announced.
    m.Logoff(false);
    EXPECT_TRUE(log.Take().empty());

    m.SetEnabled(true);
    m.SetEnabled(true);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserManagementStatusChanged", &m, nullptr},
                                   {L"Evt_UserManagementStatusChanged", &m, nullptr}}))
        << "also when the value did not change";

    // Read before the purge, because the user may no longer exist afterwards. For the same reason
    // the event carries the ID and not a pointer to the user.
    unsigned nID = b->m_nID;
    tcUser stranger;
    m.PurgeUser(&stranger);
    EXPECT_TRUE(log.Take().empty());
    m.PurgeUser(b);
    EXPECT_EQ(log.Take(), (tsCalls{{L"Evt_UserPurged", &m, Int(nID)}}));
}
