/*
 * Fills a document with a fixed table of test users. Passwords of the rows marked bConfigured are
 * declared as settings and read back under the same path, with tPasswordKey shaping the key for
 * both sides, such as Password_a for user a. The users are added first, and user management is
 * switched on afterwards, if at all.
 */
#include "selftest/vkSelfTestTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "services/vkDefaultDTDs.h"

#include <cstdlib>

namespace
{
const wchar_t* const kUsersPath = L"/StressTest/TestUsers";

struct tsTestUser
{
    const wchar_t* sName;
    const wchar_t* sFullName;
    // Whether the password comes from the settings (else none).
    bool bConfigured;
};

const tsTestUser s_aTestUsers[] = {
    {L"Bob", L"Monkey Bob", false}, {L"Alice", L"Monkey Alice", false}, {L"a", L"User", true},
    {L"b", L"User", true},          {L"c", L"User", true},              {L"d", L"User", true},
    {L"e", L"User", true},          {L"f", L"User", true},              {L"g", L"User", true},
    {L"h", L"User", true},          {L"Admin", L"User", true},
};

std::wstring tPasswordKey(const wchar_t* sUser) { return std::wstring(L"Password_") + sUser; }
}  // namespace

void tSelfTestDeclareUserPasswords()
{
    tcOptions* pOptions = tGetOptions();
    for (const tsTestUser& u : s_aTestUsers)
        if (u.bConfigured)
            pOptions->AddProperty(tTYPE_STRING, kUsersPath, tPasswordKey(u.sName), L"",
                                  L"Password of this stress-test user (empty: none)", tMETATYPE_PASSWORD);
}

void tCreateSomeMonkeyUsers(tcDocument* pDoc)
{
    tcDebugInfo debug("tCreateSomeMonkeyUsers");
    vkLog(L"tCreateSomeMonkeyUsers");
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    if (!pUsers)
        return;
    // Declared before the loop reads them, so the password settings exist with their empty default
    // when GetString asks for them.
    tSelfTestDeclareUserPasswords();
    for (const tsTestUser& u : s_aTestUsers)
    {
        std::wstring sPassword;
        if (u.bConfigured)
            sPassword = tGetOptions()->GetString(kUsersPath, tPasswordKey(u.sName), wxString()).ToStdWstring();
        tcUser* pUser = pUsers->AddUser(u.sName, sPassword.c_str(), u.sFullName, L"", nullptr);
        Evt_UserAdded.Trigger(pUsers, pUser);
    }
    // Draws 0 to 49 out of 0 to 99 pass, 50 in 100. The user tracking attributes are created in
    // this case alone.
    if (std::rand() % 100 <= 49)
    {
        pUsers->SetEnabled(true);
        tCreateUserTrackingAttributesIfNotExist(pDoc);
    }
}
