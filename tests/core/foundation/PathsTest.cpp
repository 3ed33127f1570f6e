/*
 * Checks the helpers that join paths, confine media names to a folder, clean file names and query
 * the disk, mostly with tables of input and wanted result. Each join case runs through four
 * functions, wide and wxString, returning and in place, which must agree. Tests that touch
 * process-wide state either put the old value back or measure from a count read first.
 */
#include "foundation/vkPaths.h"
#include "model/vkEvent.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

// An empty folder turns into "./", and a backslash at the end counts as a separator, so none is
// added. A separator at the start of the name is kept, which is why "/x" and "/abs" give
// "/x//abs".
TEST(Paths, CombineEndsTheFolderWithOneSeparator)
{
    struct
    {
        const wchar_t* sFolder;
        const wchar_t* sName;
        const wchar_t* sWant;
    } aCases[] = {
        {L"", L"a.txt", L"./a.txt"},
        {L"/x/y", L"a.txt", L"/x/y/a.txt"},
        {L"/x/y/", L"a.txt", L"/x/y/a.txt"},
        {L"C:\\x\\", L"a.txt", L"C:\\x\\a.txt"},
        {L"/x/y", L"", L"/x/y/"},
        {L"/x", L"/abs", L"/x//abs"},
        {L"", L"", L"./"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tPathCombineW(c.sFolder, c.sName), c.sWant) << c.sFolder << "|" << c.sName;
        EXPECT_EQ(tPathCombine(wxString(c.sFolder), wxString(c.sName)), wxString(c.sWant));
        std::wstring s = c.sFolder;
        tStrPathAppendW(s, c.sName);
        EXPECT_EQ(s, c.sWant);
        wxString w = c.sFolder;
        tStrPathAppend(w, c.sName);
        EXPECT_EQ(w, wxString(c.sWant));
    }
}

// Two dots are refused only as a whole path component, so "..a.mp3" passes, and a backslash
// separates components too. An absolute name must lie below the folder itself: "/doc/mediaX"
// merely begins with the same text.
TEST(Paths, MediaNamesStayInsideTheirFolder)
{
    const struct
    {
        const wchar_t* sName;
        const wchar_t* sWant; // empty: refused
    } aCases[] = {
        {L"a.mp3", L"/doc/media/a.mp3"},
        {L"sub/a.mp3", L"/doc/media/sub/a.mp3"},
        {L"..a.mp3", L"/doc/media/..a.mp3"},
        {L"/doc/media/sub/a.mp3", L"/doc/media/sub/a.mp3"},
        {L"../tmp/run-me.mp3.desktop", L""},
        {L"sub/../../x", L""},
        {L"sub\\..\\..\\x", L""},
        {L"..", L""},
        {L"/doc/media/../../etc/passwd", L""},
        {L"/doc/mediaX/a.mp3", L""},
        {L"/tmp/a.mp3", L""},
        {L"-x.mp3", L""},
        {L"", L""},
    };
    for (const auto& c : aCases)
    {
        // Filled beforehand to show that a refusal empties the output rather than leaving the old
        // path in it.
        std::wstring sPath = L"unchanged";
        EXPECT_EQ(tMediaPathInFolder(L"/doc/media", c.sName, sPath), *c.sWant != 0) << c.sName;
        EXPECT_EQ(sPath, c.sWant) << c.sName;
    }
}

// Null differs from an empty name: appending L"" to an empty path gives "./", while appending null
// leaves it empty.
TEST(Paths, AppendWithANullNameChangesNothing)
{
    std::wstring s;
    tStrPathAppendW(s, nullptr);
    EXPECT_EQ(s, L"");
    s = L"/x";
    tStrPathAppendW(s, nullptr);
    EXPECT_EQ(s, L"/x");
    wxString w;
    tStrPathAppend(w, nullptr);
    EXPECT_TRUE(w.empty());
    std::wstring b;
    tStrPathAddBackslashW(b);
    EXPECT_EQ(b, L"./");
    wxString wb = L"a\\";
    tStrPathAddBackslash(wb);
    EXPECT_EQ(wb, wxString(L"a\\"));
}

// Each forbidden character becomes one underscore, so the length of the name does not change.
TEST(Paths, ValidFilenameReplacesTheNineCharacters)
{
    EXPECT_EQ(tMakeValidFilenameW(L"a\\b/c:d*e?f\"g<h>i|j"), L"a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(tMakeValidFilenameW(L"plain name (1).txt"), L"plain name (1).txt");
    EXPECT_EQ(tMakeValidFilenameW(L""), L"");
}

TEST(Paths, FilesFoldersAndSizes)
{
    const std::string sDir = qtest::MakeTempDir("paths");
    const std::string sFile = sDir + "/five.bin";
    qtest::WriteFile(sFile, "12345");
    const std::wstring wDir(sDir.begin(), sDir.end());
    const std::wstring wFile(sFile.begin(), sFile.end());
    EXPECT_TRUE(tFileExists(wFile));
    EXPECT_FALSE(tFileExists(wDir));
    EXPECT_TRUE(tFolderExists(wDir));
    EXPECT_TRUE(tIsFolder(wDir));
    EXPECT_FALSE(tFolderExists(wFile));
    EXPECT_EQ(tGetFileSizeW(wFile), 5);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(tGetFileSizeW(wDir + L"/missing"), -1);
    EXPECT_FALSE(tFileExists(wDir + L"/missing"));
    EXPECT_FALSE(tIsNetworkPath(L"//server/share"));
}

TEST(Paths, AppNameFollowsTheGlobal)
{
    const wxString sOld = g_sAppName;
    g_sAppName = L"wqTerm";
    EXPECT_STREQ(tcApp::GetAppName(), L"wqTerm");
    // Reached even when the check above fails, since EXPECT does not leave the test; later tests
    // then see the old name.
    g_sAppName = sOld;
}

// Suspensions nest, but only the outermost pair changes the event's suppress count. Pop tells
// whether a suspension is still in force: true with one left, false once the count is back at
// zero.
TEST(Paths, EditEventSuspensionSuppressesOnFirstPushAndAllowsOnLastPop)
{
    const int nBase = Evt_NodeModified.GetSuppressCount();
    EXPECT_TRUE(tsSuperuserSettings::PushSuspendEditEvents());
    EXPECT_TRUE(tsSuperuserSettings::PushSuspendEditEvents());
    EXPECT_EQ(Evt_NodeModified.GetSuppressCount(), nBase + 1);
    EXPECT_TRUE(tsSuperuserSettings::PopSuspendEditEvents());
    EXPECT_EQ(Evt_NodeModified.GetSuppressCount(), nBase + 1);
    EXPECT_EQ(tsSuperuserSettings::m_nEditEventsSuspended, 1);
    EXPECT_FALSE(tsSuperuserSettings::PopSuspendEditEvents());
    EXPECT_EQ(Evt_NodeModified.GetSuppressCount(), nBase);
}

TEST(Paths, DebugBreakCountsAndReturns)
{
    const uint64_t n = tcDev::GetDebugBreakCount();
    tcDev::DebugBreak();
    tcDev::DebugBreak();
    EXPECT_EQ(tcDev::GetDebugBreakCount(), n + 2);
}
