// Export targets: which folders get ensured and in what order, the files
// they write (one byte-order mark at the start, also when appending), their
// failure texts, the settings text, the folder dialog, and the temporary
// target of the entry XML view (private folder, no links followed, its last
// file removed with it).
#include "exporters/ExportTarget.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkPrompt.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// A disk target that records the folders it is asked to ensure and fails
// those named in m_asFail.
class tcRecordingTarget : public CExportTargetDisk
{
public:
    // The path is recorded before the failure list is consulted, so a refused folder still shows
    // up in m_asAsked and a test can see where the walk stopped. The base method is not called, so
    // no folder is made on disk.
    bool EnsureFolder(const std::wstring& sPath) override
    {
        m_asAsked.push_back(sPath);
        for (const std::wstring& s : m_asFail)
            if (s == sPath)
                return false;
        return true;
    }
    std::vector<std::wstring> m_asAsked;
    std::vector<std::wstring> m_asFail;
};

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone. A failing lstat, whatever its cause, reads as absent.
bool tExists(const std::string& sPath)
{
    struct stat st;
    return ::lstat(sPath.c_str(), &st) == 0;
}
}

TEST(ExportTarget, EnsuresEachFolderOnTheWayOnceShortestFirst)
{
    tcRecordingTarget t;
    t.m_sFolder = "/data/out";
    EXPECT_TRUE(t.EnsureFoldersForFile(L"A/b.xml"));
    // The last part of A/b.xml is the file name and is left out, and the root "/" is not asked for
    // either.
    EXPECT_EQ((std::vector<std::wstring>{L"/data", L"/data/out", L"/data/out/A"}), t.m_asAsked);
    t.m_asAsked.clear();
    // The same target goes on, so folders that were ensured once are remembered: A/c.xml needs the
    // same three as before, d.xml just /data/out, and an empty name stands for the target folder
    // itself.
    EXPECT_TRUE(t.EnsureFoldersForFile(L"A/c.xml"));
    EXPECT_TRUE(t.EnsureFoldersForFile(L"d.xml"));
    EXPECT_TRUE(t.EnsureFoldersForFile(L""));
    EXPECT_TRUE(t.m_asAsked.empty());

    // A fresh target is needed here, because t has already ensured its folders and would record
    // nothing for the empty name.
    tcRecordingTarget u;
    u.m_sFolder = "/data/out";
    EXPECT_TRUE(u.EnsureFoldersForFile(L""));
    EXPECT_EQ((std::vector<std::wstring>{L"/data", L"/data/out"}), u.m_asAsked);
}

TEST(ExportTarget, AFailedFolderStopsTheWalkAndIsTriedAgainLater)
{
    tcRecordingTarget t;
    t.m_sFolder = "/data/out";
    t.m_asFail = {L"/data/out"};
    EXPECT_FALSE(t.EnsureFoldersForFile(L"A/b.xml"));
    // /data succeeds, /data/out is recorded and then refused, and /data/out/A is not asked for
    // because its parent is missing.
    EXPECT_EQ((std::vector<std::wstring>{L"/data", L"/data/out"}), t.m_asAsked);
    t.m_asAsked.clear();
    t.m_asFail.clear();
    EXPECT_TRUE(t.EnsureFoldersForFile(L"A/b.xml"));
    // The success of /data is kept from the broken walk while the refusal of /data/out is not, so
    // the second walk starts at the folder that failed.
    EXPECT_EQ((std::vector<std::wstring>{L"/data/out", L"/data/out/A"}), t.m_asAsked);
}

TEST(ExportTarget, FilesStartWithOneByteOrderMarkAlsoWhenAppended)
{
    const std::string sDir = qtest::MakeTempDir("target-write");
    CExportTargetDisk t;
    t.m_sFolder = sDir;
    ASSERT_TRUE(t.WriteItem("a.xml", "<a/>", false));
    // Without the append flag the second write replaces the file, so <a/> is gone and a single
    // mark precedes <b/>.
    ASSERT_TRUE(t.WriteItem("a.xml", "<b/>", false));
    EXPECT_EQ("\xEF\xBB\xBF<b/>", qtest::ReadFile(sDir + "/a.xml"));
    // Appending to a file with content adds no second mark in the middle.
    ASSERT_TRUE(t.WriteItem("a.xml", "<c/>", true));
    EXPECT_EQ("\xEF\xBB\xBF<b/><c/>", qtest::ReadFile(sDir + "/a.xml"));
    // An appending write that creates the file starts it with the mark.
    ASSERT_TRUE(t.WriteItem("new.xml", "<d/>", true));
    EXPECT_EQ("\xEF\xBB\xBF<d/>", qtest::ReadFile(sDir + "/new.xml"));
    EXPECT_EQ(0, t.GetNumErrors());
}

TEST(ExportTarget, AFileThatCannotBeCreatedIsCountedAndDescribed)
{
    const std::string sDir = qtest::MakeTempDir("target-fail");
    CExportTargetDisk t;
    t.m_sFolder = sDir;
    // No EnsureFoldersForFile call comes first, so the folder "missing" does not exist and the
    // file in it cannot be created.
    EXPECT_FALSE(t.WriteItem("missing/x.xml", "<x/>", false));
    EXPECT_TRUE(t.WriteItem("ok.xml", "<x/>", false)) << "the target stays usable";
    EXPECT_FALSE(t.WriteItem("missing/y.xml", "<y/>", false));
    // The good write in between neither clears the first error nor adds one. The count must be
    // certain before the two texts are read by index.
    ASSERT_EQ(2, t.GetNumErrors());
    // Errors keep the order in which they happened, and each names the full path: target folder,
    // slash, item name.
    EXPECT_EQ(L"Failed to create file [" + wxString(sDir).ToStdWstring() + L"/missing/x.xml]", t.GetError(0));
    EXPECT_EQ(L"Failed to create file [" + wxString(sDir).ToStdWstring() + L"/missing/y.xml]", t.GetError(1));
}

TEST(ExportTarget, SettingsNameTheFolderEvenWhenNoneWasChosen)
{
    CExportTargetDisk t;
    EXPECT_EQ(L"Settings:\nFolder:", t.GetSettings());
    t.m_sFolder = "/tmp/out";
    EXPECT_EQ(L"Settings:\nFolder:/tmp/out", t.GetSettings());
    EXPECT_EQ(L"", t.GetDefaultFolderStructureLua());
    EXPECT_TRUE(t.IsOK());
}

TEST(ExportTarget, TheFolderDialogSetsTheFolderAndACancelKeepsIt)
{
    tPromptSetNoUserInteraction(false);
    std::wstring sTitle;
    // One answer per Choose call, taken in order; the empty string plays the cancelled dialog. The
    // list must be at least as long as the number of dialogs.
    std::vector<std::wstring> asAnswers = {L"/srv/chosen", L""};
    size_t nAsked = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        sTitle = r.sTitle;
        EXPECT_EQ(tePromptFileKind::Folder, r.eKind);
        const std::wstring s = asAnswers[nAsked++];
        if (s.empty())
            return false;
        aPaths.push_back(s);
        return true;
    });
    CExportTargetDisk t;
    EXPECT_TRUE(t.Choose());
    EXPECT_EQ("/srv/chosen", t.m_sFolder);
    EXPECT_EQ(L"Choose target directory", sTitle);
    EXPECT_FALSE(t.Choose());
    EXPECT_EQ("/srv/chosen", t.m_sFolder);
    // The answerer holds references to this test's locals, so it has to be removed before they go
    // out of scope.
    tPromptSetFileAnswerer(nullptr);
}

TEST(ExportTarget, TheChooserMakesALocalDiskTargetWithoutAsking)
{
    // The caller owns the returned target and deletes it. The second cast rules out the temporary
    // variant.
    CExportTarget* p = tChooseExportTarget();
    EXPECT_NE(nullptr, dynamic_cast<CExportTargetDisk*>(p));
    EXPECT_EQ(nullptr, dynamic_cast<CExportTargetDiskTemp*>(p));
    delete p;
}

TEST(ExportTargetTemp, LivesInThePrivateFolderAndRemovesItsLastFile)
{
    const std::wstring sPrivate = tPrivateTempFolder();
    ASSERT_FALSE(sPrivate.empty());
    // Declared outside the inner block because the path is checked after the target has been
    // destroyed.
    std::string sFile;
    {
        CExportTargetDiskTemp t;
        ASSERT_TRUE(t.Choose());
        EXPECT_EQ(wxString(sPrivate + L"/vantorExport").ToStdString(), t.m_sFolder);
        struct stat st;
        ASSERT_EQ(0, ::stat(wxString(sPrivate).ToStdString().c_str(), &st));
        // The mask drops the file type bits and leaves the permissions: full access for the owner,
        // none for group and others.
        EXPECT_EQ(0700u, st.st_mode & 0777u);
        // Starting 7.xml makes it the last file, so the target's destructor no longer takes care
        // of first.xml and the test deletes that one itself.
        ASSERT_TRUE(t.WriteItem("first.xml", "<a/>", false));
        ASSERT_TRUE(t.WriteItem("7.xml", "<b>", false));
        ASSERT_TRUE(t.WriteItem("7.xml", "</b>", true));
        // The kept content joins both writes of the last file and has no byte-order mark, unlike
        // the file on disk. Nothing of first.xml remains in it.
        EXPECT_EQ("<b></b>", t.m_sContent);
        sFile = t.m_sFolder + "/7.xml";
        EXPECT_EQ(wxString(sFile).ToStdWstring(), t.m_sLastFile);
        EXPECT_EQ("\xEF\xBB\xBF<b></b>", qtest::ReadFile(sFile));
        ::unlink((t.m_sFolder + "/first.xml").c_str());
    }
    EXPECT_FALSE(tExists(sFile));
    // One that never wrote deletes nothing.
    CExportTargetDiskTemp* p = new CExportTargetDiskTemp;
    ASSERT_TRUE(p->Choose());
    // Written past the target, not through WriteItem, so the target has no last file and its
    // destructor must leave this one alone.
    qtest::WriteFile(p->m_sFolder + "/keep.xml", "x");
    delete p;
    EXPECT_TRUE(tExists(wxString(sPrivate).ToStdString() + "/vantorExport/keep.xml"));
    ::unlink((wxString(sPrivate).ToStdString() + "/vantorExport/keep.xml").c_str());
}

TEST(ExportTargetTemp, APlantedLinkIsNotFollowed)
{
    CExportTargetDiskTemp t;
    ASSERT_TRUE(t.Choose());
    const std::string sVictim = qtest::MakeTempDir("victim") + "/victim.txt";
    qtest::WriteFile(sVictim, "precious");
    const std::string sLink = t.m_sFolder + "/9.xml";
    ::unlink(sLink.c_str());
    // symlink fails when the name is already taken, which is why a leftover 9.xml is unlinked
    // first.
    ASSERT_EQ(0, ::symlink(sVictim.c_str(), sLink.c_str()));
    // Following the link would overwrite victim.txt outside the private folder. The write is
    // refused instead and counted as an error like any other failed creation.
    EXPECT_FALSE(t.WriteItem("9.xml", "<x/>", false));
    EXPECT_EQ("precious", qtest::ReadFile(sVictim));
    EXPECT_EQ(1, t.GetNumErrors());
    ::unlink(sLink.c_str());
    // With no last file recorded, the destructor has nothing to remove; the link is already gone
    // by now.
    t.m_sLastFile.clear();
}
