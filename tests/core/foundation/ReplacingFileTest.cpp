#include "foundation/vkReplacingFile.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{
int tFilesIn(const std::string& sDir)
{
    int n = 0;
    if (DIR* d = opendir(sDir.c_str()))
    {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

mode_t tMode(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
}

TEST(ReplacingFile, CommitReplacesTheTargetAndKeepsItsPermissions)
{
    const std::string sDir = qtest::MakeTempDir("replace");
    const std::string sTarget = sDir + "/doc.txt";
    qtest::WriteFile(sTarget, "old");
    ::chmod(sTarget.c_str(), 0640);
    tcReplacingFile f;
    ASSERT_TRUE(f.Create(sTarget, "saving"));
    ASSERT_EQ(::write(f.GetFD(), "new", 3), 3);
    EXPECT_EQ(qtest::ReadFile(sTarget), "old");
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(qtest::ReadFile(sTarget), "new");
    EXPECT_EQ(tMode(sTarget), mode_t(0640));
    EXPECT_EQ(tFilesIn(sDir), 1);
}

TEST(ReplacingFile, DiscardOrDestructionKeepsTheOldFileAndLeavesNoTemporary)
{
    const std::string sDir = qtest::MakeTempDir("replace");
    const std::string sTarget = sDir + "/doc.txt";
    qtest::WriteFile(sTarget, "old");
    {
        tcReplacingFile f;
        ASSERT_TRUE(f.Create(sTarget, "saving"));
        ASSERT_EQ(::write(f.GetFD(), "new", 3), 3);
        EXPECT_EQ(tFilesIn(sDir), 2);
    }
    EXPECT_EQ(qtest::ReadFile(sTarget), "old");
    EXPECT_EQ(tFilesIn(sDir), 1);

    tcReplacingFile g;
    EXPECT_FALSE(g.Create(sDir + "/missing/doc.txt", "saving"));
    EXPECT_EQ(g.GetFailedStep(), tcReplacingFile::STEP_CREATE);
    EXPECT_FALSE(g.Commit());
    EXPECT_FALSE(g.Create("", "saving"));
}

TEST(ReplacingFile, ARenameThatFailsRemovesTheTemporary)
{
    const std::string sDir = qtest::MakeTempDir("replace");
    // A folder in the target's place cannot be replaced by a file.
    const std::string sTarget = sDir + "/doc";
    ASSERT_EQ(::mkdir(sTarget.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((sTarget + "/inside").c_str(), 0700), 0);
    tcReplacingFile f;
    ASSERT_TRUE(f.Create(sTarget, "saving"));
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(f.GetFailedStep(), tcReplacingFile::STEP_RENAME);
    EXPECT_EQ(tFilesIn(sDir), 1);
}
