// The update-download dialog, its download entries and the check of a
// downloaded installer before it may start.
#include "../../support/vkSettingsFixture.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkUtils.h"
#include "services/vkDlgUpdate.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The toolkit deletes a closed dialog when it is next idle.
void Settle(int nMs = 50)
{
    // Pending events run first, and the idle pass by hand then makes wx delete the objects that
    // wait for destruction, even if the pump returned without going idle.
    qtest::PumpEvents(nMs);
    wxTheApp->ProcessIdle();
}

// Asks only whether the path resolves, not whether it may be read. The result is also false when a
// folder on the way cannot be searched.
bool Exists(const std::wstring& s) { return access(tToUTF8(s).c_str(), F_OK) == 0; }

// Runs a tool to its end and drops its standard output. The error output and the reason text are
// joined, so a caller's failure message has whichever of the two was filled. MakeKey calls
// tSpawnAndDrain itself for the export because there the output is the key.
long RunTool(const std::vector<std::wstring>& asCommand, std::string* psErr = nullptr)
{
    std::string sOut, sErr;
    std::wstring sReason;
    const long n = tSpawnAndDrain(asCommand, sOut, sErr, sReason);
    if (psErr)
        *psErr = sErr + tToUTF8(sReason);
    return n;
}

// A signing key made for the test in its own GnuPG home, its public
// keyring, and a stand-in for the desktop's opener that records what it was
// asked to open.
class UpdateDialog : public tcSettingsFileTest
{
protected:
    // The skip returns from here before the exit request is registered. GoogleTest still calls
    // TearDown after a skip, so each step there has to work on a fixture that was only partly set
    // up.
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_nExitRequests = 0;
        // The callback holds this fixture's pointer, so TearDown has to take it out again before
        // the object dies.
        tSetUpdateExitRequest([this] { ++m_nExitRequests; });
    }
    void TearDown() override
    {
        tSetUpdateExitRequest(nullptr);
        // A test that stopped early may have left a package set. Clearing it keeps the next test's
        // dialog from acting on it.
        tUpdateSetInstaller(L"", L"");
        // Only tests that called MakeKey have a home here. GNUPGHOME must name it while gpgconf
        // runs, or the command would stop the agent of whoever runs the tests.
        if (!m_sGnupgHome.empty())
        {
            qtest::tcEnvGuard home("GNUPGHOME", m_sGnupgHome.c_str());
            RunTool({L"gpgconf", L"--kill", L"all"});
        }
        tcSettingsFileTest::TearDown();
    }
    // Makes the key once per test; false (with the reason) when gpg fails.
    bool MakeKey()
    {
        // Set before the first gpg call, so that TearDown stops an agent even when making the key
        // fails halfway.
        m_sGnupgHome = m_sDir + "/gnupg";
        mkdir(m_sGnupgHome.c_str(), 0700);
        qtest::tcEnvGuard home("GNUPGHOME", m_sGnupgHome.c_str());
        std::string sErr;
        // Batch mode with loopback pinentry and an empty passphrase lets gpg make the key without
        // asking anybody. The key can only sign and does not expire.
        if (RunTool({L"gpg", L"--batch", L"--pinentry-mode", L"loopback", L"--passphrase", L"", L"--quick-gen-key",
                 L"Update Signer <signer@example.invalid>", L"ed25519", L"sign", L"never"},
                &sErr) != 0)
        {
            ADD_FAILURE() << sErr;
            return false;
        }
        m_sKeyring = m_sDir + "/maker.gpg";
        std::string sKey;
        std::wstring sReason;
        // The export is binary, not armoured, which is the form gpgv reads as a keyring. An exit
        // code of 0 does not prove that a key came out, so empty output counts as a failure too.
        if (tSpawnAndDrain({L"gpg", L"--batch", L"--export"}, sKey, sErr, sReason) != 0 || sKey.empty())
        {
            ADD_FAILURE() << sErr;
            return false;
        }
        qtest::WriteFile(m_sKeyring, sKey);
        return true;
    }
    std::wstring Package(const std::string& sName, const std::string& sBytes)
    {
        const std::string s = m_sDir + "/" + sName;
        qtest::WriteFile(s, sBytes);
        return tFromUTF8(s);
    }
    // Writes the detached signature beside the package as its path plus ".sig". Call it after the
    // package has its final bytes, since any later change makes the signature bad. MakeKey must
    // have succeeded before.
    bool Sign(const std::wstring& sPackage)
    {
        qtest::tcEnvGuard home("GNUPGHOME", m_sGnupgHome.c_str());
        std::string sErr;
        const bool b = RunTool({L"gpg", L"--batch", L"--yes", L"--pinentry-mode", L"loopback", L"--passphrase", L"",
                            L"--detach-sign", L"-o", sPackage + L".sig", sPackage},
                           &sErr) == 0;
        EXPECT_TRUE(b) << sErr;
        return b;
    }
    // An empty path stores an empty entry, which is how the table below gets its "no keyring set"
    // case.
    void SetKeyring(const std::string& sPath)
    {
        SetEntry(L"/Update", L"InstallerKeyring", tFromUTF8(sPath).c_str());
    }
    std::string m_sGnupgHome, m_sKeyring;
    int m_nExitRequests = 0;
};
}  // namespace

// The dialog is one kept instance: Close() hides it and the next call returns the same pointer,
// while tCloseUpdateDialog ends it. As no installer was set, ending it neither logs an "Execute:"
// line nor asks the program to exit.
TEST_F(UpdateDialog, TwoCallsGiveOneDialogThatClosingOnlyHides)
{
    OpenSettings("[Settings]\nproxy=p.example:8080\nproxyuser=ann\n");
    tCloseUpdateDialog();  // none yet: nothing happens
    CDlgUpdate* pDialog = tShowUpdateDialog(nullptr);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_EQ(tShowUpdateDialog(nullptr), pDialog);
    EXPECT_FALSE(pDialog->IsShown());
    EXPECT_EQ(pDialog->GetTitle(), "Update");
    EXPECT_EQ(pDialog->m_sProxy, L"p.example:8080");
    EXPECT_EQ(pDialog->m_sProxyUser, L"ann");
    auto* pGauge = dynamic_cast<wxGauge*>(pDialog->FindWindow("gauge"));
    ASSERT_NE(pGauge, nullptr);
    EXPECT_EQ(pGauge->GetRange(), 1000);
    EXPECT_EQ(pGauge->GetValue(), 0);
    ASSERT_NE(pDialog->FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(pDialog->FindWindow(wxID_OK)->GetLabel(), "OK");

    pDialog->Show();
    qtest::PumpEvents(50);
    // Runs only when the variable is set. The longer pump gives the window time to be drawn before
    // the picture is taken.
    if (const char* sShot = std::getenv("QUARN_SCREENSHOT"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot(sShot);
    }
    pDialog->Close();
    qtest::PumpEvents(50);
    EXPECT_FALSE(pDialog->IsShown());
    EXPECT_EQ(tShowUpdateDialog(nullptr), pDialog);

    const std::string sLog = qtest::tCaptureStdout([] {
        tCloseUpdateDialog();
        Settle();
    });
    EXPECT_EQ(sLog.find("Execute:"), std::string::npos);
    EXPECT_EQ(m_nExitRequests, 0);
    // Not compared with pDialog, because a new dialog may be given the address of the deleted one.
    CDlgUpdate* pNew = tShowUpdateDialog(nullptr);
    ASSERT_NE(pNew, nullptr);
    tCloseUpdateDialog();
    Settle(20);
}

// A download is one index into several parallel lists, so a removal has to take the same index out
// of every list. Here index 0 goes, and "second" and "third" move to 0 and 1 with their own paths,
// handles and flags.
TEST_F(UpdateDialog, RemovingAnEntryKeepsTheOthersAligned)
{
    OpenSettings();
    tUpdateDownloadClear();
    tUpdateDownloadAdd(L"https://x.example/a", L"first", true);
    tUpdateDownloadAdd(L"https://x.example/b", L"second", false);
    tUpdateDownloadAdd(L"https://x.example/c", L"third", true);
    // This is a reference to the live lists, so the checks after each removal see the change. The
    // paths and handles are copied below because the originals are needed for comparison and for
    // tidying up.
    const tsUpdateDownloads& d = tUpdateDownloads();
    ASSERT_EQ(d.asPaths.size(), 3u);
    const std::vector<std::wstring> asPaths = d.asPaths;
    const std::vector<FILE*> apFiles = d.apFiles;
    for (const std::wstring& s : asPaths)
    {
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(s.substr(s.rfind(L'/') + 1).rfind(L"wqU", 0), 0u) << tToUTF8(s);
        EXPECT_EQ(s.rfind(tPrivateTempFolder(), 0), 0u) << tToUTF8(s);
        struct stat st;
        ASSERT_EQ(stat(tToUTF8(s).c_str(), &st), 0);
        // The mask drops the file type bits. What remains must be read and write for the owner and
        // nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    tUpdateDownloadRemove(0);
    tUpdateDownloadRemove(7);  // out of range: nothing
    ASSERT_EQ(d.asPaths.size(), 2u);
    EXPECT_FALSE(Exists(asPaths[0]));
    EXPECT_EQ(d.asPaths, (std::vector<std::wstring>{asPaths[1], asPaths[2]}));
    // Equal pointers show that the handles were moved along and not opened anew.
    EXPECT_EQ(d.apFiles, (std::vector<FILE*>{apFiles[1], apFiles[2]}));
    EXPECT_EQ(d.asTexts, (std::vector<std::wstring>{L"second", L"third"}));
    EXPECT_EQ(d.abFlags, (std::vector<bool>{false, true}));
    // The handle still writes into its own file.
    fputs("bytes", d.apFiles[1]);
    // The bytes sit in the stdio buffer until the flush; without it the file would still read as
    // empty. Index 1 is now the third download, hence asPaths[2].
    fflush(d.apFiles[1]);
    EXPECT_EQ(qtest::ReadFile(tToUTF8(asPaths[2])), "bytes");

    const std::string sLog = qtest::tCaptureStdout([] { tUpdateDownloadClear(); });
    EXPECT_NE(sLog.find("Clear"), std::string::npos);
    EXPECT_TRUE(tUpdateDownloads().asPaths.empty());
    EXPECT_TRUE(tUpdateDownloads().apFiles.empty());
    // Clearing neither closes nor deletes.
    EXPECT_TRUE(Exists(asPaths[1]));
    // The removal deleted the first file but left its handle open, so the test closes it. If the
    // removal closed handles, this would be a double close.
    fclose(apFiles[0]);
    for (size_t i = 1; i < 3; ++i)
    {
        fclose(apFiles[i]);
        unlink(tToUTF8(asPaths[i]).c_str());
    }
}

// Abandoning wins over an installer that is set, signed and would pass its check. The second half
// runs the same package through a new dialog to show that only the flag had stopped it.
TEST_F(UpdateDialog, AnAbandonedUpdateStartsNothing)
{
    OpenSettings();
    ASSERT_TRUE(MakeKey());
    SetKeyring(m_sKeyring);
    const std::wstring sPackage = Package("wqTerm-setup.run", "installer");
    ASSERT_TRUE(Sign(sPackage));
    // Stands in for the opener and appends each argument as a line to opened.txt in its own
    // folder. Until it has run there is no such file, which the tests read as an empty string.
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    tShowUpdateDialog(nullptr);
    tUpdateSetInstaller(sPackage, L"https://maker.example/wqTerm-setup.run");
    tUpdateDownloadAbandon();
    const std::string sLog = qtest::tCaptureStdout([] {
        tCloseUpdateDialog();
        Settle(100);
    });
    EXPECT_NE(sLog.find("Abandoning update check"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Done abandoning updated check, continue exiting program"), std::string::npos);
    EXPECT_EQ(sLog.find("Execute:"), std::string::npos);
    // An opener started by mistake is a separate process, so it gets time to write before its file
    // is found empty.
    qtest::PumpEvents(200);
    EXPECT_TRUE(qtest::ReadFile(opener.Dir() + "/opened.txt").empty());
    EXPECT_EQ(m_nExitRequests, 0);
    // The flag lasts for one dialog: the next one runs what it is given.
    tShowUpdateDialog(nullptr);
    tUpdateSetInstaller(sPackage, L"https://maker.example/wqTerm-setup.run");
    tCloseUpdateDialog();
    Settle();
    EXPECT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(opener.Dir() + "/opened.txt").empty(); }));
    EXPECT_EQ(m_nExitRequests, 1);
}

// Each row breaks one condition, so the result names the check that stopped it. The same package
// then goes through the dialog, where refusal must also delete it together with its signature.
TEST_F(UpdateDialog, OnlyASignedPackageFromAnHttpsOriginStarts)
{
    OpenSettings();
    ASSERT_TRUE(MakeKey());
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sOpened = opener.Dir() + "/opened.txt";
    struct tsRow
    {
        const char* sCase;
        const wchar_t* sOrigin;
        bool bKeyring;
        enum { SIGNED, UNSIGNED, SIGNED_OTHER } eSignature;
        teInstallerCheck eExpected;
    };
    // The last row writes its scheme in capitals and still gets as far as the signature check, so
    // the comparison with https ignores case.
    const tsRow aRows[] = {
        {"http origin", L"http://maker.example/p", true, tsRow::SIGNED, teInstallerCheck::INSTALLER_NOT_HTTPS},
        {"no origin", L"", true, tsRow::SIGNED, teInstallerCheck::INSTALLER_NOT_HTTPS},
        {"no keyring set", L"https://maker.example/p", false, tsRow::SIGNED, teInstallerCheck::INSTALLER_NO_KEYRING},
        {"unsigned", L"https://maker.example/p", true, tsRow::UNSIGNED, teInstallerCheck::INSTALLER_NO_SIGNATURE},
        {"signature of another file", L"HTTPS://maker.example/p", true, tsRow::SIGNED_OTHER,
         teInstallerCheck::INSTALLER_BAD_SIGNATURE},
    };
    int n = 0;
    for (const tsRow& row : aRows)
    {
        SCOPED_TRACE(row.sCase);
        SetKeyring(row.bKeyring ? m_sKeyring : std::string());
        ++n;
        // The number gives each row its own file name and bytes, so no signature from an earlier
        // row can lie beside the unsigned package.
        const std::wstring sPackage = Package("setup" + std::to_string(n) + ".run", "installer " + std::to_string(n));
        if (row.eSignature == tsRow::SIGNED)
            ASSERT_TRUE(Sign(sPackage));
        else if (row.eSignature == tsRow::SIGNED_OTHER)
        {
            const std::wstring sOther = Package("other.run", "something else");
            ASSERT_TRUE(Sign(sOther));
            // Gives the package a well-formed signature by the right key, but made over the bytes
            // of other.run.
            rename(tToUTF8(sOther + L".sig").c_str(), tToUTF8(sPackage + L".sig").c_str());
        }
        EXPECT_EQ(tCheckInstaller(sPackage, row.sOrigin), row.eExpected);
        tShowUpdateDialog(nullptr);
        tUpdateSetInstaller(sPackage, row.sOrigin);
        const std::string sLog = qtest::tCaptureStdout([] {
            tCloseUpdateDialog();
            Settle();
        });
        // The "Execute:" line appears for a refused package too, so it is no sign of a start. The
        // refusal text and the unused opener are what count.
        EXPECT_NE(sLog.find("Execute:" + tToUTF8(sPackage)), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("was refused"), std::string::npos) << sLog;
        EXPECT_FALSE(Exists(sPackage));
        EXPECT_FALSE(Exists(sPackage + L".sig"));
    }
    qtest::PumpEvents(200);
    EXPECT_TRUE(qtest::ReadFile(sOpened).empty());
    EXPECT_EQ(m_nExitRequests, 0);

    // A keyring that holds another key refuses a good signature too.
    SetKeyring(m_sKeyring);
    const std::wstring sGood = Package("good.run", "the real installer");
    ASSERT_TRUE(Sign(sGood));
    EXPECT_EQ(tCheckInstaller(sGood, L"https://maker.example/good.run"), teInstallerCheck::INSTALLER_OK);
    // This keyring file holds no key at all, so the signer cannot be found in it. That gives a bad
    // signature, while INSTALLER_NO_KEYRING is the answer for an entry that is not set.
    const std::string sEmptyRing = m_sDir + "/empty.gpg";
    qtest::WriteFile(sEmptyRing, "");
    SetKeyring(sEmptyRing);
    EXPECT_EQ(tCheckInstaller(sGood, L"https://maker.example/good.run"), teInstallerCheck::INSTALLER_BAD_SIGNATURE);

    SetKeyring(m_sKeyring);
    tShowUpdateDialog(nullptr);
    tUpdateSetInstaller(sGood, L"https://maker.example/good.run");
    tCloseUpdateDialog();
    Settle();
    ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sOpened).empty(); }));
    // What starts is the checked copy in the private folder, by its name.
    const std::string sStarted = qtest::ReadFile(sOpened);
    EXPECT_EQ(sStarted.rfind(tToUTF8(tPrivateTempFolder()) + "/wqI", 0), 0u) << sStarted;
    // The opener writes the path and a newline, so the last five characters are the kept extension
    // and that newline. The newline is cut off before the path is used.
    EXPECT_EQ(sStarted.substr(sStarted.size() - 5), ".run\n");
    EXPECT_EQ(qtest::ReadFile(sStarted.substr(0, sStarted.size() - 1)), "the real installer");
    // This opener leaves the copy in place, so the test removes it. The accepted package itself
    // stays, unlike a refused one.
    unlink(sStarted.substr(0, sStarted.size() - 1).c_str());
    EXPECT_TRUE(Exists(sGood));
    EXPECT_EQ(m_nExitRequests, 1);
}

// The package is changed right after its signature checked, as another
// user with access to its folder could: what starts is still what was
// checked.
TEST_F(UpdateDialog, APackageSwappedAfterItsCheckIsNotWhatStarts)
{
    OpenSettings();
    ASSERT_TRUE(MakeKey());
    SetKeyring(m_sKeyring);
    const std::wstring sPackage = Package("setup.run", "the real installer");
    ASSERT_TRUE(Sign(sPackage));
    const std::string s8 = tToUTF8(sPackage);
    // Runs the real gpgv by its absolute path, so the script cannot call itself, then overwrites
    // the package and passes on the real exit code. The swap thus falls exactly between check and
    // start.
    qtest::tcFakeProgram checker("gpgv", "/usr/bin/gpgv \"$@\"; rc=$?\nprintf swapped > '" + s8 + "'\nexit $rc\n");
    // Records the bytes of the file it was handed and not its path, as the content is what matters
    // here.
    qtest::tcFakeProgram opener("xdg-open", "cat \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\nrm \"$1\"\n");
    tShowUpdateDialog(nullptr);
    tUpdateSetInstaller(sPackage, L"https://maker.example/setup.run");
    tCloseUpdateDialog();
    Settle();
    const std::string sOpened = opener.Dir() + "/opened.txt";
    ASSERT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(sOpened).empty(); }));
    // Proves that the swap took place. Without it the next check would pass even if the package
    // itself had been opened.
    EXPECT_EQ(qtest::ReadFile(s8), "swapped");
    EXPECT_EQ(qtest::ReadFile(sOpened), "the real installer");
    EXPECT_EQ(m_nExitRequests, 1);
}
