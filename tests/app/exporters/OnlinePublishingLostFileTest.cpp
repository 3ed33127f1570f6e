// A publishing run whose command file cannot be put in place, or is gone
// before the upload, fails and names the file instead of sending the
// statements that are left.
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingRun.h"
#include "exporters/OnlinePublishingUpload.h"
#include "exporters/tcSQLFileWriter.h"

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace qtest;

namespace
{
// Message boxes answered with their default and kept, user interaction on.
struct tsLostFileMessages
{
    // Both the application and the prompt module hold an interaction flag, and both must be on for
    // a message to reach the answerer. The lambda holds a pointer to this object, so the object
    // must not be copied or moved.
    tsLostFileMessages() : m_bOld(g_App.GetNoUserInteraction())
    {
        g_App.SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_asTexts.push_back(sText);
            return nDefault;
        });
    }
    ~tsLostFileMessages()
    {
        // The answerer goes first, since it points into the object being destroyed. The value
        // saved from g_App is then put back into both flags.
        tPromptSetAnswerer(nullptr);
        g_App.SetNoUserInteraction(m_bOld);
        tPromptSetNoUserInteraction(m_bOld);
    }
    bool m_bOld;
    std::vector<std::wstring> m_asTexts;
};
}

TEST(OnlinePublishingLostFile, ACommandFileThatCannotBeMovedIntoPlaceFailsTheRunAndIsNamed)
{
    tcExportFixture f;
    const std::string sDir = MakeTempDir("lostfile");
    // A folder where the first file belongs: the rename over it fails.
    ASSERT_EQ(mkdir((sDir + "/db0001_utf8.sql").c_str(), 0700), 0);
    // The file inside keeps the folder from being removed as an empty one, so the name stays
    // taken.
    WriteFile(sDir + "/db0001_utf8.sql/keep", "x");
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sDir);
    o.m_sTablePrefix = L"t";
    tsLostFileMessages messages;
    EXPECT_EQ(Export_OnlinePublishing(&f.doc, SExportOptions(), &o), -1);
    ASSERT_EQ(messages.m_asTexts.size(), 1u);
    EXPECT_EQ(messages.m_asTexts[0],
              L"The command file \"" + tFromUTF8(sDir) + L"/db0001_utf8.sql\" could not be written; nothing was "
              L"uploaded.");
    struct stat st;
    // stat has to fail: the .part file written under the temporary name must be gone after the
    // failed rename.
    EXPECT_NE(stat((sDir + "/db0001_utf8.sql.part").c_str(), &st), 0) << "no part is left behind";

    // The counterpart: a writer whose file reaches its place reports no failed name after Close.
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(tFromUTF8(sDir + "/fine")));
    writer.WriteLine("SELECT 1;");
    writer.Close();
    EXPECT_TRUE(writer.GetFailedFile().empty());
}

TEST(OnlinePublishingLostFile, AFileGoneBeforeTheUploadSendsNothingAndNamesIt)
{
    tcExportFixture f;
    const std::string sDir = MakeTempDir("gonefile");
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sDir);
    o.m_sTablePrefix = L"t";
    o.m_sPublishURL = L"https://127.0.0.1:9/receive.php";
    o.m_sPublishPassword = L"p";
    tsLostFileMessages messages;
    tsOnlinePublishingContext ctx;
    ASSERT_TRUE(ctx.Prepare(&f.doc, &o, SExportOptions()));
    ExportFirst(ctx);
    // Starts a second file, so one is still there to send after the first has been removed.
    // Without it the test could not tell a refused upload from an empty one.
    ctx.m_Writer.NextFile();
    ctx.m_Writer.WriteLine("SELECT 2;");
    ctx.Finish();
    ASSERT_GE(ctx.m_Writer.m_asFiles.size(), 2u);
    // At this point all files exist, so the failure below comes from the removal and not from the
    // run.
    ASSERT_TRUE(ctx.CheckCommandFiles());
    const std::wstring sGone = ctx.m_Writer.m_asFiles[0];
    ASSERT_EQ(std::remove(tToUTF8(sGone).c_str()), 0);
    // The files are checked again when the upload is queued. One lost file stops the whole upload
    // before the queue dialog is made, and exactly one message names it.
    EXPECT_FALSE(ctx.QueueUploads());
    EXPECT_EQ(g_pQueueProgressDialog, nullptr) << "nothing was queued";
    ASSERT_EQ(messages.m_asTexts.size(), 1u);
    EXPECT_EQ(messages.m_asTexts[0], L"The command file \"" + sGone + L"\" is missing; nothing was uploaded.");
}
