/*
 * Zip archives are built in a temporary folder and unpacked by the extension installer, and the
 * resulting files, warnings and return values are compared with what each archive should give. Zip
 * writes the archives, and Tree lists what lies on disk afterwards. The fixture takes the user's
 * place: SetUp registers answerers for the file chooser and the yes/no question, they reply from
 * fixture members and record what was asked, and TearDown removes them. Those answerers, the
 * no-interaction setting and the loaded language strings are global, so a test must leave them as
 * the next one expects.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "scripting/vkExtensionInstaller.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <dirent.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qscript::CaptureOutput;
using qscript::VisibleWarnings;
using qscript::W;

namespace
{
// Whether the path names anything, a dangling link included.
bool ExistsNoFollow(const std::string& s)
{
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report a dangling one as
    // missing.
    return lstat(s.c_str(), &st) == 0;
}

// Every path below the folder, relative, folders with a trailing "/".
std::set<std::string> Tree(const std::string& sRoot, const std::string& sSub = "")
{
    std::set<std::string> a;
    // A folder that cannot be opened gives an empty set, the same as an empty folder, so tests
    // that care about the difference use ExistsNoFollow.
    DIR* d = opendir((sRoot + "/" + sSub).c_str());
    if (!d)
        return a;
    while (dirent* e = readdir(d))
    {
        const std::string s = e->d_name;
        // Following "." or ".." would make the recursion endless.
        if (s == "." || s == "..")
            continue;
        const std::string sRel = sSub.empty() ? s : sSub + "/" + s;
        struct stat st;
        // lstat keeps a link to a folder from counting as a folder: it is listed by its plain name
        // and not entered, so nothing outside the root gets into the set.
        lstat((sRoot + "/" + sRel).c_str(), &st);
        if (S_ISDIR(st.st_mode))
        {
            a.insert(sRel + "/");
            for (const std::string& t : Tree(sRoot, sRel))
                a.insert(t);
        }
        else
            a.insert(sRel);
    }
    closedir(d);
    return a;
}

// One entry for Zip to write. For a link, sData holds the path it points to; for a folder, sData
// is not written.
struct tsEntry
{
    std::string sName;
    std::string sData;
    bool bDir = false;
    bool bLink = false;
};

// An archive written by the toolkit. The toolkit cleans names as it
// writes them, so a name that must stay raw is written under a stand-in of
// the same length ("#" for its first character) and patched in the bytes
// afterwards, in the local header and the central directory alike.
std::string Zip(const std::string& sPath, const std::vector<tsEntry>& aEntries)
{
    // Pairs of the name as written and the name it must become.
    std::vector<std::pair<std::string, std::string>> aPatches;
    {
        // The inner scope ends both streams, and so closes the file, before its bytes are read
        // back below.
        wxFFileOutputStream file(wxString::FromUTF8(sPath.c_str()), wxT("wb"));
        wxZipOutputStream zip(file);
        for (const tsEntry& e : aEntries)
        {
            std::string sName = e.sName;
            // Only a leading "/" needs this detour; names such as "../x" are handed over as they
            // are.
            if (!sName.empty() && sName[0] == '/')
            {
                std::string sStandIn = "#" + sName.substr(1);
                aPatches.push_back({sStandIn, sName});
                sName = sStandIn;
            }
            wxZipEntry* p = new wxZipEntry(wxString::FromUTF8(sName.c_str()));
            // Storing without compression keeps the data readable in the file, which the
            // damaged-entry test needs to find and change its text.
            p->SetMethod(wxZIP_METHOD_STORE);
            if (e.bLink)
            {
                p->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
                // The upper 16 bits of the external attributes hold the Unix mode, here a symbolic
                // link (0120000) with permissions 0777. They have that meaning only with the Unix
                // system mark set above.
                p->SetExternalAttributes((0120777u) << 16);
            }
            if (e.bDir)
                p->SetIsDir(true);
            // The zip stream takes ownership of the entry, so it is not deleted here.
            zip.PutNextEntry(p);
            if (!e.bDir)
                zip.Write(e.sData.data(), e.sData.size());
        }
        zip.Close();
    }
    // "#abs" becomes "/abs" wherever it occurs. Equal lengths keep the archive's offsets right,
    // and the checksums cover entry data, not names. An entry's data must not contain such a
    // written name, or it would be changed too.
    std::string sBytes = qtest::ReadFile(sPath);
    for (const auto& patch : aPatches)
        for (size_t n = sBytes.find(patch.first); n != std::string::npos; n = sBytes.find(patch.first, n + 1))
            sBytes.replace(n, patch.first.size(), patch.second);
    qtest::WriteFile(sPath, sBytes);
    return sPath;
}

// Set asChosen and nAnswer before the call under test; aRequests and asAsked then hold, in order,
// the chooser requests and the question texts that came up.
struct Installer : ::testing::Test
{
    std::string sDir, sTarget;
    std::vector<std::wstring> asChosen;
    std::vector<tsPromptFileRequest> aRequests;
    std::vector<std::wstring> asAsked;
    int nAnswer = wxYES;
    void SetUp() override
    {
        // The strings go into the global g_LocEngine, so one load serves all tests of the process.
        // They are needed because the tests compare English messages.
        static bool bLoaded = false;
        if (!bLoaded)
        {
            g_LocEngine.LoadLocStrings(tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang").c_str(), true, false);
            bLoaded = true;
        }
        sDir = qtest::MakeTempDir("install");
        // Not created here, so the installer has to make docs, wqTerm and Plugins itself unless a
        // test does so first.
        sTarget = sDir + "/docs/wqTerm/Plugins";
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            aRequests.push_back(r);
            aPaths = asChosen;
            // An empty choice is reported as a cancelled dialog.
            return !asChosen.empty();
        });
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            asAsked.push_back(sText);
            return nAnswer;
        });
    }
    void TearDown() override
    {
        // Both answerers capture this fixture and must be gone before it is destroyed.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
    }
    bool Install(const std::string& sArchive, std::string* psLog = nullptr)
    {
        bool b = false;
        // The target is always sTarget; the captured log goes to psLog, replacing its former text,
        // if the caller wants it.
        const std::string sLog = CaptureOutput([&] { b = tInstallExtension(W(sTarget), W(sArchive)); });
        if (psLog)
            *psLog = sLog;
        return b;
    }
};
}  // namespace

TEST_F(Installer, NestedAndBackslashNamesUnpackIntoSubfoldersOfANewTarget)
{
    // tools/bin has no entry of its own and must be created for its file. The backslash name has
    // to land in the same tools folder as the one with slashes.
    const std::string sZip = Zip(sDir + "/a.zip", {{"tools/bin/tool", "T1"},
                                                  {"empty/", "", true},
                                                  {"tools\\lib\\x.dll", "X"},
                                                  {"readme.txt", "R"}});
    std::string sLog;
    ASSERT_TRUE(Install(sZip, &sLog));
    EXPECT_EQ(Tree(sTarget), (std::set<std::string>{"empty/", "readme.txt", "tools/", "tools/bin/", "tools/bin/tool",
                                                    "tools/lib/", "tools/lib/x.dll"}));
    EXPECT_EQ(qtest::ReadFile(sTarget + "/tools/bin/tool"), "T1");
    EXPECT_EQ(qtest::ReadFile(sTarget + "/tools/lib/x.dll"), "X");
    EXPECT_NE(sLog.find("UNPACK[" + sTarget + "/tools/bin/tool]"), std::string::npos);
    EXPECT_NE(sLog.find("DIR:" + sTarget + "/tools/bin"), std::string::npos);
    EXPECT_NE(sLog.find("tInstallExtension: Success"), std::string::npos);
    EXPECT_TRUE(VisibleWarnings(sLog).empty());

    // A second run overwrites what the first wrote and leaves other files.
    qtest::WriteFile(sTarget + "/mine.txt", "M");
    // The new archive holds one entry only, so the other files from the first run must simply
    // stay.
    Zip(sZip, {{"tools/bin/tool", "T2"}});
    ASSERT_TRUE(Install(sZip));
    EXPECT_EQ(qtest::ReadFile(sTarget + "/tools/bin/tool"), "T2");
    EXPECT_EQ(qtest::ReadFile(sTarget + "/mine.txt"), "M");
}

TEST_F(Installer, NamesLeadingOutOfTheTargetAndLinksAreSkippedWithAWarning)
{
    // One entry for each way out: up, absolute, down and then up twice, with backslashes, as a
    // folder, with a drive letter and as a link. Only good.txt may arrive.
    const std::string sZip = Zip(sDir + "/evil.zip", {{"../x", "1"},
                                                     {"/abs", "2"},
                                                     {"a/../../y", "3"},
                                                     {"..\\z", "4"},
                                                     {"../up/", "", true},
                                                     {"C:\\win.txt", "5"},
                                                     {"link", "/etc/passwd", false, true},
                                                     {"good.txt", "G"}});
    std::string sLog;
    // Skipped entries do not fail the installation; the rest is unpacked and the result is true.
    ASSERT_TRUE(Install(sZip, &sLog));
    EXPECT_EQ(Tree(sTarget), std::set<std::string>{"good.txt"});
    // One level up, where "../x" would have landed as wqTerm/x, nothing but the target may appear.
    EXPECT_EQ(Tree(sDir + "/docs/wqTerm"), (std::set<std::string>{"Plugins/", "Plugins/good.txt"}));
    EXPECT_FALSE(ExistsNoFollow("/abs"));
    const std::string sFrom = " of extension " + sZip + " ";
    // The warnings come in archive order and show names with slashes, so "..\z" is reported as
    // "../z".
    EXPECT_EQ(VisibleWarnings(sLog), (std::vector<std::string>{
                                         "Skipped the entry ../x" + sFrom + "(\"..\" in the name)",
                                         "Skipped the entry /abs" + sFrom + "(absolute name)",
                                         "Skipped the entry a/../../y" + sFrom + "(\"..\" in the name)",
                                         "Skipped the entry ../z" + sFrom + "(\"..\" in the name)",
                                         "Skipped the entry ../up/" + sFrom + "(\"..\" in the name)",
                                         "Skipped the entry C:/win.txt" + sFrom + "(drive-letter name)",
                                         "Skipped the entry link" + sFrom + "(a link)",
                                     }));
}

TEST_F(Installer, ALinkAlreadyInTheTargetDoesNotLeadOut)
{
    const std::string sOutside = qtest::MakeTempDir("outside");
    qtest::WriteFile(sOutside + "/victim", "V");
    // mkdir makes one level at a time, so the parents are created in turn.
    mkdir((sDir + "/docs").c_str(), 0700);
    mkdir((sDir + "/docs/wqTerm").c_str(), 0700);
    mkdir(sTarget.c_str(), 0700);
    // The target gets two links to the outside: bin to a folder and file to the file victim.
    ASSERT_EQ(symlink(sOutside.c_str(), (sTarget + "/bin").c_str()), 0);
    ASSERT_EQ(symlink((sOutside + "/victim").c_str(), (sTarget + "/file").c_str()), 0);
    const std::string sZip =
        Zip(sDir + "/a.zip", {{"bin/tool", "T"}, {"bin/sub/", "", true}, {"bin/sub/x", "X"}, {"file", "F"}});
    std::string sLog;
    ASSERT_TRUE(Install(sZip, &sLog));
    EXPECT_EQ(Tree(sOutside), std::set<std::string>{"victim"});
    EXPECT_EQ(qtest::ReadFile(sOutside + "/victim"), "V");
    // The link at a file's place is replaced, not written through.
    EXPECT_EQ(qtest::ReadFile(sTarget + "/file"), "F");
    struct stat st;
    // lstat is needed here: stat would follow a link that was still in place and report a regular
    // file too.
    ASSERT_EQ(lstat((sTarget + "/file").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::vector<std::string> a = VisibleWarnings(sLog);
    // One warning each for bin/tool, bin/sub/ and bin/sub/x; the entry "file" gives none because
    // its link is replaced.
    ASSERT_EQ(a.size(), 3u);
    for (const std::string& s : a)
        EXPECT_NE(s.find("a link there leads outside the target folder"), std::string::npos) << s;
}

TEST_F(Installer, ADestinationBlockedByAFolderFailsTheArchiveNamingTheFile)
{
    mkdir((sDir + "/docs").c_str(), 0700);
    mkdir((sDir + "/docs/wqTerm").c_str(), 0700);
    mkdir(sTarget.c_str(), 0700);
    // A folder now sits exactly where the archive's file "tool" must go.
    mkdir((sTarget + "/tool").c_str(), 0700);
    const std::string sZip = Zip(sDir + "/a.zip", {{"first.txt", "1"}, {"tool", "T"}, {"last.txt", "L"}});
    std::string sLog;
    EXPECT_FALSE(Install(sZip, &sLog));
    EXPECT_EQ(VisibleWarnings(sLog),
              std::vector<std::string>{"Could not write " + sTarget + "/tool (extension " + sZip + ")"});
    // Unpacking stops at the first failed write: first.txt stays, and last.txt is never reached.
    EXPECT_EQ(Tree(sTarget), (std::set<std::string>{"first.txt", "tool/"}));

    // A file where a folder must go fails too.
    qtest::WriteFile(sTarget + "/sub", "file");
    Zip(sZip, {{"sub/x", "X"}});
    EXPECT_FALSE(Install(sZip, &sLog));
    EXPECT_EQ(VisibleWarnings(sLog),
              std::vector<std::string>{"Cannot create the folder " + sTarget + "/sub (extension " + sZip + ")"});
}

TEST_F(Installer, ADamagedEntryOrAFileThatIsNoArchiveFails)
{
    std::string sZip = Zip(sDir + "/a.zip", {{"ok.txt", "hello world"}});
    std::string sBytes = qtest::ReadFile(sZip);
    // Five characters replace five, so the layout of the archive stays intact and only the data no
    // longer matches its stored checksum.
    sBytes.replace(sBytes.find("hello world"), 5, "jello");
    qtest::WriteFile(sZip, sBytes);
    std::string sLog;
    EXPECT_FALSE(Install(sZip, &sLog));
    // The output of the damaged entry must not stay behind in the target.
    EXPECT_FALSE(ExistsNoFollow(sTarget + "/ok.txt"));

    qtest::WriteFile(sDir + "/text.zip", "this is not an archive\n");
    EXPECT_FALSE(Install(sDir + "/text.zip", &sLog));
    EXPECT_EQ(VisibleWarnings(sLog),
              std::vector<std::string>{"Problem with Zip file, please check the file is in the correct format (Zip). (" +
                                       sDir + "/text.zip)"});
    // A missing archive, an empty target and an empty archive path all give false.
    EXPECT_FALSE(Install(sDir + "/missing.zip"));
    EXPECT_FALSE(tInstallExtension(L"", W(sZip)));
    EXPECT_FALSE(tInstallExtension(W(sTarget), L""));
}

TEST_F(Installer, ChoosingTwoWithANonArchiveSecondInstallsTheFirstOnly)
{
    const std::string sGood = Zip(sDir + "/good.zip", {{"g.txt", "G"}});
    qtest::WriteFile(sDir + "/bad.zip", "not a zip");
    asChosen = {W(sGood), W(sDir + "/bad.zip")};
    std::vector<std::wstring> asInstalled;
    const std::string sLog = CaptureOutput([&] { asInstalled = tInstallExtensions(W(sTarget)); });
    // The result lists the archives that were installed, not those chosen; a failure does not undo
    // the one before it.
    EXPECT_EQ(asInstalled, std::vector<std::wstring>{W(sGood)});
    EXPECT_EQ(qtest::ReadFile(sTarget + "/g.txt"), "G");
    ASSERT_EQ(aRequests.size(), 1u);
    EXPECT_EQ(aRequests[0].eKind, tePromptFileKind::OpenMulti);
    EXPECT_EQ(aRequests[0].sWildcard, L"*.zip");
    EXPECT_EQ(aRequests[0].sTitle, L"Please select one or more installable extensions");
    ASSERT_EQ(asAsked.size(), 1u);
    // The question names both files, so the bad archive is not sorted out before the user agrees.
    EXPECT_EQ(asAsked[0], L"Are you sure you would like to install the following?\n\n" + W(sGood) + L"\n" +
                              W(sDir + "/bad.zip") + L"\n\nThey will be installed into:\n" + W(sTarget));
    EXPECT_NE(sLog.find("Success[" + sGood + "]"), std::string::npos);
    EXPECT_NE(sLog.find("Failed; see log for reasons"), std::string::npos);
    // The number counts the chosen archives, 2, although only one was installed.
    EXPECT_NE(sLog.find("Install extensions[2]:Done"), std::string::npos);
}

TEST_F(Installer, DecliningOrChoosingNothingInstallsNothing)
{
    const std::string sGood = Zip(sDir + "/good.zip", {{"g.txt", "G"}});
    asChosen = {W(sGood)};
    nAnswer = wxNO;
    EXPECT_TRUE(tInstallExtensions(W(sTarget)).empty());
    // After a "no", not even the target folder may have been created.
    EXPECT_FALSE(ExistsNoFollow(sTarget));

    asChosen.clear();
    // The declined round left its question here; clearing it lets the check below show that an
    // empty choice leads to no question.
    asAsked.clear();
    EXPECT_TRUE(tInstallExtensions(W(sTarget)).empty());
    EXPECT_TRUE(asAsked.empty());

    // Without a user the chooser answers nothing.
    tPromptSetNoUserInteraction(true);
    // A file is on offer again, so the empty result must come from the no-interaction setting and
    // not from the answerer.
    asChosen = {W(sGood)};
    EXPECT_TRUE(tInstallExtensions(W(sTarget)).empty());
    // The setting is global and is switched back so that it does not reach later tests.
    tPromptSetNoUserInteraction(false);
    EXPECT_FALSE(ExistsNoFollow(sTarget));
}
