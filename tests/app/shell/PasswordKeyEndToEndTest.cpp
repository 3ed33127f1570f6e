// The user-password key: what a key file must be, and the log-on of a
// document whose user keeps the older enciphered password, in the real
// program started with and without a configured key.
#include "foundation/vkEncryption.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "users/vkUserPasswordKey.h"

#include "../../support/vkEndToEnd.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
// 32 hexadecimal digits make 128 bits, the four words that tGetTextEncryptionKeyWords fills. The
// letters among them let the lower-case case below differ from this spelling.
const char* const g_sKey = "00112233445566778899AABBCCDDEEFF";

// The mode is set by chmod after writing, so the umask has no say in it and a file written again
// under the same name gets the new mode.
std::string tKeyFile(const std::string& sDir, const std::string& sName, const std::string& sText, mode_t mode)
{
    const std::string sPath = sDir + "/" + sName;
    qtest::WriteFile(sPath, sText);
    chmod(sPath.c_str(), mode);
    return sPath;
}

// A termbase whose one user, maria, keeps "old-pw" enciphered under the key,
// and which opens only for a logged-on user.
std::string tWriteDocumentWithOldPassword(const std::string& sDir)
{
    qtest::tcExportFixture f;
    unsigned aKey[4];
    // The key is set in this process only while the password is enciphered. The program under test
    // runs as its own process and has to obtain the key through its configuration.
    EXPECT_TRUE(tSetTextEncryptionKey(wxString(g_sKey).ToStdWstring()));
    EXPECT_TRUE(tGetTextEncryptionKeyWords(aKey));
    const std::wstring sStored = tEncryptStringW(L"old-pw", aKey, 32);
    tSetTextEncryptionKey(L"");
    // Without this check a password stored in some other form could let the log-on cases pass or
    // fail for the wrong reason.
    EXPECT_TRUE(tUserPasswordIsEnciphered(sStored));
    tcUserManager* pUsers = f.doc.GetUserManager();
    pUsers->AddUserLoad(1, L"maria", sStored.c_str(), L"Maria", L"");
    // User 1 was added with a fixed ID, so the counter is moved past it by hand.
    pUsers->m_nNextUserID = 2;
    pUsers->SetEnabled(true);
    pUsers->m_bAllowWithoutLogon = false;
    const std::string sPath = sDir + "/users.wqdict";
    tcKelvoniFile file;
    file.AttachDoc(&f.doc);
    EXPECT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
    // The document belongs to the fixture f, so the file object lets go of it before both are
    // destroyed.
    file.DetachDoc();
    return sPath;
}

// Looks for a part of a line, so whatever the log puts before or after the message does not
// matter.
bool tHasLine(const std::vector<std::string>& a, const std::string& s)
{
    for (const std::string& sLine : a)
        if (sLine.find(s) != std::string::npos)
            return true;
    return false;
}
}

TEST(UserPasswordKey, AKeyFileIsTakenOnlyWhenItsOwnerAloneMayReadItAndItHoldsAKey)
{
    const std::string sDir = qtest::MakeTempDir("keyfile");
    // The refused modes each add one read bit, 0040 for the group or 0004 for others. The test's
    // own user can still open these files, so the refusal has to come from the mode. The
    // foreign-digit text has the full 32 characters, so its length alone cannot be what rejects
    // it.
    const struct
    {
        const char* sCase;
        std::string sPath;
        bool bTaken;
        // Part of the expected error text, used only for refused files.
        const wchar_t* sWhy;
    } aCases[] = {
        {"owner only, with a line break", tKeyFile(sDir, "a", std::string(g_sKey) + "\n", 0600), true, L""},
        {"lower-case digits, read-only", tKeyFile(sDir, "b", "  00112233445566778899aabbccddeeff ", 0400), true, L""},
        {"group may read", tKeyFile(sDir, "c", g_sKey, 0640), false, L"group or by others"},
        {"others may read", tKeyFile(sDir, "d", g_sKey, 0604), false, L"group or by others"},
        {"too short", tKeyFile(sDir, "e", "0011223344", 0600), false, L"32 hexadecimal"},
        {"a foreign digit", tKeyFile(sDir, "f", "G0112233445566778899AABBCCDDEEFF", 0600), false, L"32 hexadecimal"},
        {"two keys", tKeyFile(sDir, "g", std::string(g_sKey) + "\n" + g_sKey, 0600), false, L"32 hexadecimal"},
        {"missing", sDir + "/none", false, L"cannot be read"},
        {"a folder", sDir, false, L"regular file"},
    };
    for (const auto& c : aCases)
    {
        std::wstring sKey, sError;
        EXPECT_EQ(tReadUserPasswordKeyFile(wxString::FromUTF8(c.sPath).ToStdWstring(), sKey, sError), c.bTaken)
            << c.sCase;
        // Compared in upper case, because one file spells the key in lower case and the test
        // leaves open which case the reader returns.
        if (c.bTaken)
            EXPECT_EQ(wxString(sKey).Upper(), wxString(g_sKey)) << c.sCase;
        else
        {
            EXPECT_TRUE(sKey.empty()) << c.sCase;
            EXPECT_NE(sError.find(c.sWhy), std::wstring::npos) << c.sCase << ": " << wxString(sError).utf8_string();
        }
    }

    // The environment names the file; a refused one leaves no key.
    for (const bool bPrivate : {true, false})
    {
        // The order true, false matters: the first round leaves a key in place, so the second
        // shows that a refused file also clears a key loaded earlier. Both modes let the owner
        // write, which the second round needs to rewrite the file.
        setenv("WQTERM_USER_PASSWORD_KEY_FILE", tKeyFile(sDir, "h", g_sKey, bPrivate ? 0600 : 0644).c_str(), 1);
        tLoadUserPasswordKey();
        EXPECT_EQ(tGetTextEncryptionKey(), bPrivate ? wxString(g_sKey).ToStdWstring() : std::wstring());
    }
    // The variable and the key belong to the whole process and would otherwise carry over into
    // later tests.
    unsetenv("WQTERM_USER_PASSWORD_KEY_FILE");
    tSetTextEncryptionKey(L"");
}

TEST(UserPasswordKey, AnEncipheredPasswordLogsOnOnlyUnderTheConfiguredKey)
{
    const struct
    {
        const char* sCase;
        mode_t keyMode;    // 0: no key file
        bool bBySetting;   // the settings file names the key file, not the environment
        bool bOpens;
        const char* sMessage;
    } aCases[] = {
        {"key named by the environment", 0600, false, true, "User-password key: read from"},
        {"key named by the setting", 0600, true, true, "User-password key: read from"},
        {"no key", 0, false, false, "no user-password key is configured"},
        {"key file others may read", 0644, false, false, "may be read by its group or by others"},
    };
    for (const auto& c : aCases)
    {
        // A home of its own for each case keeps a settings file from an earlier case from naming a
        // key.
        const std::string sHome = qtest::MakeTempDir("keylogon");
        const std::string sDoc = tWriteDocumentWithOldPassword(sHome);
        qtest::WriteFile(sHome + "/open.lua", "tLuaLog('OPEN ' .. tostring(g_pDoc ~= nil))\n");
        std::system(("mkdir -p '" + sHome + "/config'").c_str());
        std::string sKeyFile;
        if (c.keyMode)
            sKeyFile = tKeyFile(sHome, "user-password.key", std::string(g_sKey) + "\n", c.keyMode);
        // Only one route names the key file in a case, so each is proved without help from the
        // other. With no key file neither is used.
        if (c.bBySetting)
            qtest::WriteFile(sHome + "/config/wqTerm.conf", "[Security]\nUserPasswordKeyFile=" + sKeyFile + "\n");
        else if (!sKeyFile.empty())
            setenv("WQTERM_USER_PASSWORD_KEY_FILE", sKeyFile.c_str(), 1);
        // User and password stand before the '?' and the document path after it. The single quotes
        // keep the shell from treating '?' as a wildcard.
        const qe2e::tsRun r =
            qe2e::tRunAutoExit("--runluascript '" + sHome + "/open.lua' 'maria:old-pw?" + sDoc + "'", sHome);
        // Done after each run, whichever route was used, or the case without a key would inherit
        // the path from the first case.
        unsetenv("WQTERM_USER_PASSWORD_KEY_FILE");
        // A log-on refused leaves no document: the run says so, and the
        // script given with it does not run.
        EXPECT_EQ(r.nExit, c.bOpens ? 0 : 1) << c.sCase;
        EXPECT_EQ(tHasLine(r.aLines, "LUA: OPEN true"), c.bOpens) << c.sCase;
        EXPECT_FALSE(tHasLine(r.aLines, "LUA: OPEN false")) << c.sCase;
        EXPECT_TRUE(tHasLine(r.aLines, c.sMessage)) << c.sCase;
        // Neither the key nor the password reaches the log.
        EXPECT_FALSE(tHasLine(r.aLines, g_sKey)) << c.sCase;
        EXPECT_FALSE(tHasLine(r.aLines, "old-pw")) << c.sCase;
        EXPECT_EQ(r.sStderr.find("old-pw"), std::string::npos) << c.sCase;
    }
}
