/*
 * Runs the file functions against real folders on disk, covering opening, creating, deleting,
 * copying, listing and memory mapping. The tests build their trees in fresh temporary folders with
 * narrow byte paths, call the functions with wide paths made by W, and look at the result through
 * lstat and direct reads. Links are therefore judged as links and not by what they point to. Where
 * a failure should be reported, standard output is captured around the call and searched for the
 * log line. Listings are sorted before they are compared, so their order on disk does not matter.
 */
#include "foundation/vkFile.h"

#include "foundation/vkUtils.h"
#include "FoundationTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using qfound::W;

namespace
{
// Uses lstat, so a link that points to a folder does not count as one.
bool tIsDir(const std::string& s)
{
    struct stat st;
    return lstat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the path names anything, a dangling link included.
bool tExistsNoFollow(const std::string& s)
{
    struct stat st;
    return lstat(s.c_str(), &st) == 0;
}

// Cuts the prefix off by length without comparing it, so callers pass the searched folder with its
// trailing slash. With the prefix "/tmp/d/" the path "/tmp/d/sub/c.txt" becomes "sub/c.txt".
std::vector<std::string> tSorted(const std::vector<wxString>& a, const std::string& sPrefix)
{
    std::vector<std::string> aOut;
    for (const wxString& s : a)
        aOut.push_back(tToUTF8(s.ToStdWstring()).substr(sPrefix.size()));
    std::sort(aOut.begin(), aOut.end());
    return aOut;
}

// Runs the current folder elsewhere for one scope.
class tcChangeDir
{
public:
    explicit tcChangeDir(const std::string& s)
    {
        // With a null buffer glibc's getcwd allocates one of the needed size, which has to be
        // freed here. If the folder cannot be read, the destructor goes back to the root instead.
        char* p = getcwd(nullptr, 0);
        m_sOld = p ? p : "/";
        std::free(p);
        // EXPECT and not ASSERT, because a fatal assertion contains a return statement with a
        // value, which a constructor does not allow.
        EXPECT_EQ(chdir(s.c_str()), 0);
    }
    ~tcChangeDir() { (void)chdir(m_sOld.c_str()); }

private:
    std::string m_sOld;
};
}

TEST(Files, OpenFileTakesWidePathsAndFallsBackToTheDefaultEncoding)
{
    std::string sDir = qtest::MakeTempDir("open");
    // The bytes C3 A9 are the letter é in UTF-8, so the first attempt to open the file already
    // fits this name.
    qtest::WriteFile(sDir + "/\xC3\xA9t\xC3\xA9.txt", "utf8 name");
    FILE* f = tOpenFile(W(sDir + "/\xC3\xA9t\xC3\xA9.txt").c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    fclose(f);

    // A name stored in windows-1252 bytes is found by the second attempt.
    qtest::WriteFile(sDir + "/caf\xE9.txt", "legacy name");
    // The same é is the single byte E9 on disk here. The UTF-8 attempt looks for C3 A9 and finds
    // nothing, and the attempt in the default encoding then finds the file.
    std::wstring sLegacy = W(sDir) + L"/caf\u00e9.txt";
    testing::internal::CaptureStdout();
    f = tOpenFile(sLegacy.c_str(), L"rb");
    std::string sLog = testing::internal::GetCapturedStdout();
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Success on the second attempt is logged as well, so a log line from tOpenFile does not by
    // itself mean that the file could not be opened.
    EXPECT_NE(sLog.find("tOpenFile failed on " + tToUTF8(sLegacy) + ", succeeded on fopen."), std::string::npos)
        << sLog;

    testing::internal::CaptureStdout();
    EXPECT_EQ(tOpenFile(W(sDir + "/missing").c_str(), L"rb"), nullptr);
    sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("tOpenFile totally failed on " + sDir + "/missing"), std::string::npos) << sLog;

    // A null path or mode gives a null result instead of being passed on to the conversion.
    EXPECT_EQ(_wfopen(nullptr, L"rb"), nullptr);
    EXPECT_EQ(_wfopen(W(sDir + "/x").c_str(), nullptr), nullptr);
}

TEST(Files, MkdirAndRmFileWithEmptyPaths)
{
    // Removing nothing counts as success, while creating a folder without a name is a failure.
    EXPECT_TRUE(tRmFile(nullptr));
    EXPECT_TRUE(tRmFile(L""));
    EXPECT_FALSE(tMkdir(static_cast<const wchar_t*>(nullptr)));
    EXPECT_FALSE(tMkdir(L""));
    EXPECT_FALSE(tMkdir(std::wstring()));

    std::string sDir = qtest::MakeTempDir("mkdir");
    EXPECT_TRUE(tMkdir(W(sDir + "/new")));
    EXPECT_TRUE(tIsDir(sDir + "/new"));
    EXPECT_FALSE(tMkdir(W(sDir + "/new")));   // an existing folder is a failure
    // tMkdir makes the last level only. Missing parents are the business of
    // tEnsureFolderTreeExists.
    EXPECT_FALSE(tMkdir(W(sDir + "/no/such/parent")));

    qtest::WriteFile(sDir + "/f", "x");
    EXPECT_TRUE(tRmFile(W(sDir + "/f").c_str()));
    EXPECT_FALSE(tExistsNoFollow(sDir + "/f"));
    // A file that is already gone is a failure, unlike the empty path above.
    EXPECT_FALSE(tRmFile(W(sDir + "/f").c_str()));
}

TEST(Files, RecursiveRmDirRemovesOnlyTheFolderWithOrWithoutSeparator)
{
    for (const char* sEnd : {"", "/"})
    {
        SCOPED_TRACE(sEnd);
        std::string sParent = qtest::MakeTempDir("rmdir");
        std::string sOutside = qtest::MakeTempDir("rmdir-outside");
        qtest::WriteFile(sOutside + "/keep", "keep");
        std::string sVictim = sParent + "/victim";
        mkdir(sVictim.c_str(), 0777);
        mkdir((sVictim + "/a").c_str(), 0777);
        mkdir((sVictim + "/a/b").c_str(), 0777);
        qtest::WriteFile(sVictim + "/a/b/deep", "x");
        // A listing that left out hidden names would leave this file behind, and the folder could
        // then not be removed.
        qtest::WriteFile(sVictim + "/.hidden", "x");
        // The link leads to a folder outside the victim. Following it would delete the file "keep"
        // there, which is checked at the end.
        ASSERT_EQ(symlink(sOutside.c_str(), (sVictim + "/link").c_str()), 0);
        qtest::WriteFile(sParent + "/sibling", "stays");
        // Its name begins with the victim's name, so it would be lost if entries were chosen by a
        // bare path prefix.
        mkdir((sParent + "/victim2").c_str(), 0777);

        EXPECT_TRUE(tRmDir(wxString(W(sVictim + sEnd)), true));
        EXPECT_FALSE(tExistsNoFollow(sVictim));
        EXPECT_TRUE(tIsDir(sParent));
        EXPECT_EQ(qtest::ReadFile(sParent + "/sibling"), "stays");
        EXPECT_TRUE(tIsDir(sParent + "/victim2"));
        // The link was removed, not followed.
        EXPECT_EQ(qtest::ReadFile(sOutside + "/keep"), "keep");
    }
}

TEST(Files, PlainRmDirRemovesOnlyAnEmptyFolder)
{
    std::string sDir = qtest::MakeTempDir("rmdir-plain");
    mkdir((sDir + "/empty").c_str(), 0777);
    mkdir((sDir + "/full").c_str(), 0777);
    qtest::WriteFile(sDir + "/full/f", "x");
    EXPECT_TRUE(tRmDir(wxString(W(sDir + "/empty")), false));
    EXPECT_FALSE(tExistsNoFollow(sDir + "/empty"));
    // Without the recursive flag a folder with contents is refused, and the file in it must still
    // be there afterwards.
    EXPECT_FALSE(tRmDir(wxString(W(sDir + "/full")), false));
    EXPECT_TRUE(tExistsNoFollow(sDir + "/full/f"));
    // Even with the recursive flag, a missing folder, a plain file and an empty path are failures.
    EXPECT_FALSE(tRmDir(wxString(W(sDir + "/missing")), true));
    EXPECT_FALSE(tRmDir(wxString(W(sDir + "/full/f")), true));
    EXPECT_FALSE(tRmDir(wxString(), true));
}

TEST(Files, FolderTreeIsCreatedParentFirst)
{
    std::string sDir = qtest::MakeTempDir("tree");
    EXPECT_TRUE(tEnsureFolderTreeExists(W(sDir + "/one/two/three")));
    EXPECT_TRUE(tIsDir(sDir + "/one/two/three"));
    // A tree that already exists is a success here, whereas tMkdir reports an existing folder as a
    // failure.
    EXPECT_TRUE(tEnsureFolderTreeExists(W(sDir + "/one/two/three")));

    qtest::WriteFile(sDir + "/file", "x");
    // A plain file stands where a parent folder is needed, so nothing can be created below it.
    EXPECT_FALSE(tEnsureFolderTreeExists(W(sDir + "/file/sub")));
    EXPECT_FALSE(tEnsureFolderTreeExists(std::wstring()));
}

TEST(Files, FolderTreeResolvesRelativePathsDotsAndHome)
{
    std::string sDir = qtest::MakeTempDir("tree-rel");
    {
        // The inner block limits the change of folder. The checks after it use absolute paths and
        // do not depend on it.
        tcChangeDir cd(sDir);
        // x/.. cancels out and the single dot is dropped, which leaves y/z below the current
        // folder.
        EXPECT_TRUE(tEnsureFolderTreeExists(L"x/../y/./z"));
    }
    EXPECT_TRUE(tIsDir(sDir + "/y/z"));
    // ".." is resolved by name before anything is created.
    EXPECT_FALSE(tExistsNoFollow(sDir + "/x"));

    // The leading ~ stands for the folder in HOME, so this test needs that variable to be set.
    EXPECT_TRUE(tEnsureFolderTreeExists(L"~/from-home/a"));
    EXPECT_TRUE(tIsDir(std::string(std::getenv("HOME")) + "/from-home/a"));
}

TEST(Files, CopyFileCopiesBytesAndReplacesTheTarget)
{
    std::string sDir = qtest::MakeTempDir("copy");
    qtest::WriteFile(sDir + "/empty", "");
    EXPECT_TRUE(tCopyFile(W(sDir + "/empty"), W(sDir + "/empty-copy")));
    // Existence is checked on its own, because reading an empty copy says little about whether the
    // file was made.
    EXPECT_TRUE(tExistsNoFollow(sDir + "/empty-copy"));
    EXPECT_EQ(qtest::ReadFile(sDir + "/empty-copy"), "");

    std::string sData;
    // 7 is odd, so i * 7 runs through the 256 byte values before it repeats. The data thus holds
    // zero bytes and line breaks, which a copy in text form or by C strings would damage.
    for (int i = 0; i < 100000; ++i)
        sData += static_cast<char>(i * 7);
    qtest::WriteFile(sDir + "/data", sData);
    qtest::WriteFile(sDir + "/target", "old contents");
    EXPECT_TRUE(tCopyFile(W(sDir + "/data"), W(sDir + "/target")));
    EXPECT_EQ(qtest::ReadFile(sDir + "/target"), sData);

    // Nothing but the target is left beside it.
    std::vector<wxString> aFiles;
    // An empty pattern matches any file name, so a temporary file left over from the copying would
    // show up in this list.
    tFindAllFiles(aFiles, wxString(W(sDir)), wxString(), false);
    EXPECT_EQ(tSorted(aFiles, sDir + "/"),
              (std::vector<std::string>{"data", "empty", "empty-copy", "target"}));
}

TEST(Files, CopyFileFailuresAreLoggedAndKeepTheOldTarget)
{
    std::string sDir = qtest::MakeTempDir("copy-fail");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tCopyFile(W(sDir + "/missing"), W(sDir + "/out")));
    std::string sLog = testing::internal::GetCapturedStdout();
    // -1 is the size reported for a file that cannot be found. The copy stops there, before a
    // target is created.
    EXPECT_NE(sLog.find("tCopyFile: Input path filesize returned -1 (" + sDir + "/missing => " + sDir + "/out)"),
              std::string::npos)
        << sLog;
    EXPECT_FALSE(tExistsNoFollow(sDir + "/out"));

    qtest::WriteFile(sDir + "/in", "new");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tCopyFile(W(sDir + "/in"), W(sDir + "/no/such/folder/out")));
    sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("tCopyFile: Couldn't open output path"), std::string::npos) << sLog;

    // A target that cannot be replaced keeps its contents.
    mkdir((sDir + "/ro").c_str(), 0777);
    qtest::WriteFile(sDir + "/ro/out", "old");
    // Without write permission on the folder, no entry in it can be created or replaced.
    chmod((sDir + "/ro").c_str(), 0555);
    // The superuser may write in spite of the mode, and the copy would then succeed, so the check
    // runs only where the folder really is closed to this process.
    if (access((sDir + "/ro").c_str(), W_OK) != 0)
    {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(tCopyFile(W(sDir + "/in"), W(sDir + "/ro/out")));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(qtest::ReadFile(sDir + "/ro/out"), "old");
    }
    // Write permission comes back so that the folder's contents can be removed later.
    chmod((sDir + "/ro").c_str(), 0755);
}

TEST(Files, CopyFileCopiesEveryByteOfAFileAbove4GiB)
{
    // Writes 4 GiB to disk: run on request only.
    if (!std::getenv("QUARN_SLOW_TESTS"))
        GTEST_SKIP() << "set QUARN_SLOW_TESTS=1 to copy a 4 GiB file";
    std::string sDir = qtest::MakeTempDir("copy-big");
    struct statvfs vfs;
    // The size is 12345 bytes above 2^32, so a size cut to 32 bits would come out as 12345 and the
    // copy would stop almost at once.
    const unsigned long long uSize = (1ULL << 32) + 12345;
    if (statvfs(sDir.c_str(), &vfs) != 0 ||
        static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize < 3 * uSize)
        GTEST_SKIP() << "not enough free space for a 4 GiB copy";
    std::string sIn = sDir + "/big", sOut = sDir + "/big-copy";
    int fd = open(sIn.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data. The gaps between the markers read as zeros, and on
    // most file systems they take no space in the source.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(uSize)), 0);
    ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(pwrite(fd, "tail", 4, static_cast<off_t>(uSize - 4)), 4);
    // This marker sits exactly at offset 2^32. An offset cut to 32 bits would wrap to 0 there, so
    // "4GiB" and "head" would be mixed up.
    ASSERT_EQ(pwrite(fd, "4GiB", 4, static_cast<off_t>(1ULL << 32)), 4);
    close(fd);
    EXPECT_TRUE(tCopyFile(W(sIn), W(sOut)));
    EXPECT_EQ(tGetFileSize(wxString(W(sOut))), static_cast<int64_t>(uSize));
    fd = open(sOut.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Five bytes, so that the four read by pread are followed by a terminator for the string
    // comparison.
    char a[5] = {0};
    EXPECT_EQ(pread(fd, a, 4, 0), 4);
    EXPECT_STREQ(a, "head");
    EXPECT_EQ(pread(fd, a, 4, static_cast<off_t>(1ULL << 32)), 4);
    EXPECT_STREQ(a, "4GiB");
    EXPECT_EQ(pread(fd, a, 4, static_cast<off_t>(uSize - 4)), 4);
    EXPECT_STREQ(a, "tail");
    close(fd);
    // Removed here because a copy of this size should not stay in the temporary folder.
    unlink(sIn.c_str());
    unlink(sOut.c_str());
}

TEST(Files, CopyDirCopiesHiddenFilesAndNestedFolders)
{
    // The tree has to come out the same for both values of the last argument.
    for (bool bThird : {false, true})
    {
        SCOPED_TRACE(bThird);
        std::string sDir = qtest::MakeTempDir("copydir");
        std::string sSrc = sDir + "/src";
        mkdir(sSrc.c_str(), 0777);
        mkdir((sSrc + "/sub").c_str(), 0777);
        mkdir((sSrc + "/sub/deeper").c_str(), 0777);
        mkdir((sSrc + "/.hiddendir").c_str(), 0777);
        mkdir((sSrc + "/emptydir").c_str(), 0777);
        qtest::WriteFile(sSrc + "/top.txt", "top");
        qtest::WriteFile(sSrc + "/.hidden", "hidden");
        qtest::WriteFile(sSrc + "/sub/deeper/leaf", "leaf");
        qtest::WriteFile(sSrc + "/.hiddendir/x", "x");
        // A link back up would loop if it were followed.
        ASSERT_EQ(symlink("..", (sSrc + "/sub/up").c_str()), 0);

        EXPECT_TRUE(tCopyDir(wxString(W(sSrc)), wxString(W(sDir + "/dst")), bThird));
        EXPECT_EQ(qtest::ReadFile(sDir + "/dst/top.txt"), "top");
        EXPECT_EQ(qtest::ReadFile(sDir + "/dst/.hidden"), "hidden");
        EXPECT_EQ(qtest::ReadFile(sDir + "/dst/sub/deeper/leaf"), "leaf");
        EXPECT_EQ(qtest::ReadFile(sDir + "/dst/.hiddendir/x"), "x");
        EXPECT_TRUE(tIsDir(sDir + "/dst/emptydir"));
        char aLink[16] = {0};
        // readlink gives the length of the target, 2 for "..", and adds no terminator. The zeroed
        // buffer and the size less one supply it. The link is copied as a link with its relative
        // target unchanged.
        EXPECT_EQ(readlink((sDir + "/dst/sub/up").c_str(), aLink, sizeof(aLink) - 1), 2);
        EXPECT_STREQ(aLink, "..");
    }
}

TEST(Files, CopyDirIntoItsOwnSubfolderEnds)
{
    std::string sDir = qtest::MakeTempDir("copydir-self");
    qtest::WriteFile(sDir + "/f", "f");
    // The target lies inside the source, so the copy could find its own output and descend into it
    // without end. The missing copy/copy below shows that the target was left out.
    EXPECT_TRUE(tCopyDir(wxString(W(sDir)), wxString(W(sDir + "/copy")), false));
    EXPECT_EQ(qtest::ReadFile(sDir + "/copy/f"), "f");
    EXPECT_FALSE(tExistsNoFollow(sDir + "/copy/copy"));
    EXPECT_FALSE(tCopyDir(wxString(W(sDir + "/missing")), wxString(W(sDir + "/out")), false));
}

TEST(Files, FindAllFilesListsByPatternAndAppends)
{
    std::string sDir = qtest::MakeTempDir("find");
    mkdir((sDir + "/sub").c_str(), 0777);
    qtest::WriteFile(sDir + "/a.txt", "");
    qtest::WriteFile(sDir + "/b.csv", "");
    qtest::WriteFile(sDir + "/.h.txt", "");
    qtest::WriteFile(sDir + "/sub/c.txt", "");
    // The link points to its own folder, so a recursive search that followed it would list
    // sub/c.txt again under sub/loop.
    ASSERT_EQ(symlink(".", (sDir + "/sub/loop").c_str()), 0);
    wxString sFolder(W(sDir));

    std::vector<wxString> a;
    tFindAllFiles(a, sFolder, wxString("*.txt"), false);
    EXPECT_EQ(tSorted(a, sDir + "/"), (std::vector<std::string>{".h.txt", "a.txt"}));
    // The results are appended without looking for duplicates: the same two files found again make
    // four entries.
    tFindAllFiles(a, sFolder, wxString("*.txt"), false);
    EXPECT_EQ(a.size(), 4u);

    EXPECT_EQ(tSorted(tFindAllFiles(sFolder, wxString("*.txt"), true), sDir + "/"),
              (std::vector<std::string>{".h.txt", "a.txt", "sub/c.txt"}));
    // An empty pattern takes in every file, hidden ones too, but the folder sub is not listed as
    // an entry.
    EXPECT_EQ(tSorted(tFindAllFiles(sFolder, wxString(), false), sDir + "/"),
              (std::vector<std::string>{".h.txt", "a.txt", "b.csv"}));
    EXPECT_EQ(tSorted(tFindAllFiles(sFolder, wxString("?.csv"), true), sDir + "/"),
              (std::vector<std::string>{"b.csv"}));

    std::vector<std::wstring> aW{L"kept"};
    // The wide form appends as well, keeping the entry already there. The pattern a.* needs the
    // name to begin with a, so .h.txt does not fit.
    tFindAllFilesW(aW, W(sDir), L"a.*", false);
    EXPECT_EQ(aW, (std::vector<std::wstring>{L"kept", W(sDir + "/a.txt")}));
    EXPECT_TRUE(tFindAllFiles(wxString(W(sDir + "/missing")), wxString(), true).empty());
}

TEST(Files, FileSizeAndValidFileNames)
{
    std::string sDir = qtest::MakeTempDir("size");
    qtest::WriteFile(sDir + "/f", "12345");
    EXPECT_EQ(tGetFileSize(wxString(W(sDir + "/f"))), 5);
    EXPECT_EQ(tGetFileSize(wxString(W(sDir + "/missing"))), -1);
    // A folder has no file size and gives -1, the same value as a missing file.
    EXPECT_EQ(tGetFileSize(wxString(W(sDir))), -1);

    struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"a/b:c?d", L"a_b_c_d"},
        {L"\\/:*?\"<>|", L"_________"},
        {L"plain name-1.txt", L"plain name-1.txt"},
        {L"\u00e9t\u00e9: r\u00e9sum\u00e9", L"\u00e9t\u00e9_ r\u00e9sum\u00e9"},
        {L"", L""},
    };
    for (const auto& c : aCases)
    {
        wxString s(c.sIn);
        tMakeValidFilename(s);
        EXPECT_EQ(s, wxString(c.sOut));
    }
}

TEST(Files, MappedFileReadsInPlaceAndUnmapsOnce)
{
    std::string sDir = qtest::MakeTempDir("map");
    std::string sData(300000, 'm');
    // One differing byte far from the start, so that a mapping with wrong contents at that place
    // does not compare equal.
    sData[123456] = 'X';
    qtest::WriteFile(sDir + "/doc", sData);
    unsigned long long uSize = 0;
    const char* p = static_cast<const char*>(tMapFile(wxString(W(sDir + "/doc")), uSize));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uSize, sData.size());
    // The mapped bytes carry no terminator, so the string has to be built with the size that
    // tMapFile reported.
    EXPECT_EQ(std::string(p, uSize), sData);
    EXPECT_EQ(tUnmapFile(const_cast<char*>(p)), 0);

    testing::internal::CaptureStdout();
    uSize = 7;
    EXPECT_EQ(tMapFile(wxString(W(sDir + "/missing")), uSize), nullptr);
    std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("Error opening file descriptor of file to memory map [" + sDir + "/missing]"),
              std::string::npos)
        << sLog;
}

TEST(FilesDeathTest, UnmappingAnAddressTwiceIsFatal)
{
    // In this style the child process starts the test program afresh and runs this test again up
    // to the death check, so it makes its own mapping and first unmapping there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string sDir = qtest::MakeTempDir("map-twice");
    qtest::WriteFile(sDir + "/doc", "contents");
    unsigned long long uSize = 0;
    void* p = tMapFile(wxString(W(sDir + "/doc")), uSize);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tUnmapFile(p), 0);
    // The second call for the same address must end the process by an ordinary exit with status
    // 255, not by a signal or an error return.
    EXPECT_EXIT(tUnmapFile(p), testing::ExitedWithCode(255), "");
    int nLocal = 0;
    // An address that did not come from tMapFile is treated in the same way as one already
    // unmapped.
    EXPECT_EXIT(tUnmapFile(&nLocal), testing::ExitedWithCode(255), "");
}
