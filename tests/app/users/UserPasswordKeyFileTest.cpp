// Where a user-password key file may lie: as an SSH client's keys, only a
// file of the user's own, reached directly, that nobody else may write, in
// a folder that nobody else may write.
#include "users/vkUserPasswordKey.h"

#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const g_sKeyFileKey = "00112233445566778899AABBCCDDEEFF";

// Sets the mode with chmod after writing, since the mode of a newly created file is cut down by
// the umask.
std::string tPrivateKeyFile(const std::string& sDir, const std::string& sName, mode_t mode)
{
    const std::string sPath = sDir + "/" + sName;
    qtest::WriteFile(sPath, g_sKeyFileKey);
    chmod(sPath.c_str(), mode);
    return sPath;
}
}

TEST(UserPasswordKeyFile, FilesOthersMayWriteOrReplaceAreRefused)
{
    const std::string sDir = qtest::MakeTempDir("keyplace");
    const std::string sOpen = sDir + "/open";
    mkdir(sOpen.c_str(), 0700);
    // The key itself is private, so the mode of its folder is the one thing left to refuse it for.
    // Both folders are opened up after their keys are written.
    const std::string sInOpen = tPrivateKeyFile(sOpen, "key", 0600);
    const std::string sGroupFolder = sDir + "/group";
    mkdir(sGroupFolder.c_str(), 0700);
    const std::string sInGroupFolder = tPrivateKeyFile(sGroupFolder, "key", 0600);
    chmod(sOpen.c_str(), 0777);
    chmod(sGroupFolder.c_str(), 0770);
    const std::string sTarget = tPrivateKeyFile(sDir, "target", 0600);
    const std::string sLink = sDir + "/link";
    ASSERT_EQ(symlink(sTarget.c_str(), sLink.c_str()), 0);

    // The link points at the very file that the first case accepts, so being a link is the sole
    // reason for its refusal. In 0620 and 0602 the 2 is the write bit, for the group and for
    // others.
    const struct
    {
        const char* sCase;
        std::string sPath;
        bool bTaken;
        const wchar_t* sWhy;
    } kCases[] = {
        {"owner only", sTarget, true, L""},
        {"group may write", tPrivateKeyFile(sDir, "gw", 0620), false, L"written by its group or by others"},
        {"others may write", tPrivateKeyFile(sDir, "ow", 0602), false, L"written by its group or by others"},
        {"a symbolic link to a private file", sLink, false, L"symbolic link"},
        {"in a folder everyone may write", sInOpen, false, L"folder"},
        {"in a folder its group may write", sInGroupFolder, false, L"folder"},
    };
    for (const auto& c : kCases)
    {
        std::wstring sKey, sError;
        EXPECT_EQ(tReadUserPasswordKeyFile(wxString::FromUTF8(c.sPath).ToStdWstring(), sKey, sError), c.bTaken)
            << c.sCase;
        // Comparing in upper case lets the reader return the digits in either case. On refusal the
        // key must stay empty and the message must name the reason.
        if (c.bTaken)
            EXPECT_EQ(wxString(sKey).Upper(), wxString(g_sKeyFileKey)) << c.sCase;
        else
        {
            EXPECT_TRUE(sKey.empty()) << c.sCase;
            EXPECT_NE(sError.find(c.sWhy), std::wstring::npos) << c.sCase << ": " << wxString(sError).utf8_string();
        }
    }
    // Takes back the wide modes after the checks, so the temporary folders are not left open to
    // other accounts.
    chmod(sOpen.c_str(), 0700);
    chmod(sGroupFolder.c_str(), 0700);
}
