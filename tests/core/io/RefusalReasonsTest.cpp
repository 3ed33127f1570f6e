// Each refusal names the reason that holds: the schema tool without the right
// to edit the schema, a native file too old or too new to read, and an output
// path of the command-line tool that looks like one of its options.
#include "io/vkBulkRename.h"
#include "io/vkIO.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkUser.h"

#include "../../support/DocTestSupport.h"
#include "../../support/IOTestSupport.h"
#include "../../support/XMLExportFixture.h"
#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
// A document source whose lock is not held.
struct tcUnlockedIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 0; }
    wxString GetDatasource() override { return wxString(); }
    bool CheckDocLock() override { return false; }
};

// What the schema tool says without a user, to a user who lacks the right
// to edit the schema, with or without the document's lock.
std::string BulkRenameSays(bool bLockHeld)
{
    qdoc::tcTestDoc d;
    tApp()->AppSetDoc(&d.doc);
    tcUnlockedIO io;
    if (!bLockHeld)
        tApp()->AppSetIO(&io);
    tcUserManager* pUsers = d.doc.GetUserManager();
    pUsers->SetEnabled(true);
    tcUser* pUser = pUsers->AddUser(L"ann", L"pw", L"", L"", nullptr);
    pUser->RemovePrivilege(PRIVILEGE_EDIT_DTD);
    EXPECT_TRUE(pUsers->Logon(L"ann", L"pw"));
    tApp()->SetNoUserInteraction(true);
    ::testing::internal::CaptureStdout();
    tBulkElemAndAttrRename();
    std::fflush(stdout);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    tApp()->SetNoUserInteraction(false);
    tApp()->AppSetIO(nullptr);
    tApp()->AppSetDoc(nullptr);
    return sOut;
}

// The load errors of a native file whose header says the version.
std::string NativeFileOfVersionSays(int nVersion)
{
    const std::string sDir = qtest::MakeTempDir("refusals");
    const std::string sPath = sDir + "/doc.wqtbase";
    {
        qdoc::tcTestDoc d;
        EXPECT_EQ(0, qio::SaveDoc(d.doc, sPath));
    }
    std::string s = qtest::ReadFile(sPath);
    // The file version is the 32-bit number at offset 32.
    s[32] = static_cast<char>(nVersion);
    qtest::WriteFile(sPath, s);
    qdoc::tcDataPathScope path;
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.OpenDatasource(qio::W(sPath).c_str());
    int nPercent = 0;
    std::vector<wchar_t> aStatus(8192, 0);
    EXPECT_LT(file.LoadDictionary(nPercent, aStatus.data()), 0);
    std::string sErrors;
    for (const std::wstring& e : file.GetLoadErrors())
        sErrors += qio::Narrow(e) + "\n";
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return sErrors;
}

// The command-line tool's exit status and output, run in a folder of its own
// with the arguments after the document's path.
std::string ToolSays(const std::string& sArguments, const std::string& sDir)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    const std::string sPath = sDir + "/doc.wqtbase";
    {
        qdoc::tcTestDoc d;
        EXPECT_EQ(0, qio::SaveDoc(d.doc, sPath));
    }
    std::string sOut;
    const int nStatus = qxml::RunCommand("cd " + qxml::Quote(sDir) + " && " + qxml::Quote(sTool) + " doc.wqtbase " + sArguments, &sOut);
    return "status " + std::to_string(nStatus) + "\n" + sOut;
}
}

TEST(RefusalReasons, EachRefusalNamesTheReasonThatHolds)
{
    if (access((std::string(QUARN_BIN_DIR) + "/wqdictinfo").c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    // The native file's messages are catalogue texts.
    qtest::LoadEnglishCatalogueOnce();
    const std::string sDir = qtest::MakeTempDir("refusals-tool");
    const struct
    {
        const char* sCase;
        std::function<std::string()> fSays;
        const char* sExpected;
        const char* sNotExpected;
        // A file that must not have been written, in the tool's folder.
        const char* sNotWritten;
    } aCases[] = {
        {"schema tool, lock held, no right", [] { return BulkRenameSays(true); },
         "Visible warning: You have no right to edit the schema.", "lock the database", nullptr},
        {"schema tool, lock not held", [] { return BulkRenameSays(false); },
         "Visible warning: You must first lock the database before you can edit the DTD.", "no right", nullptr},
        {"native file of version 16", [] { return NativeFileOfVersionSays(16); },
         "This file was written by a version too old for this program to read", "newer version", nullptr},
        {"native file of version 52", [] { return NativeFileOfVersionSays(52); },
         "A newer version of the program is needed to open it.", "too old", nullptr},
        {"resave into a path that looks like an option", [&] { return ToolSays("--resave --help", sDir); },
         "status 2\nwqdictinfo: --resave --help: an output path that starts with '-' is written ./--help",
         "resave: ok", "--help"},
        {"XML export into a path that looks like an option", [&] { return ToolSays("--xml -out.xml", sDir); },
         "status 2\n", "xml: ok", "-out.xml"},
        {"TBX export into a path that looks like an option", [&] { return ToolSays("--tbx -out.tbx", sDir); },
         "status 2\n", "tbx: ok", "-out.tbx"},
        {"a path that starts with '-', written as such", [&] { return ToolSays("--resave ./--help", sDir); },
         "resave: ok", "status 2", nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        const std::string sSays = c.fSays();
        EXPECT_NE(sSays.find(c.sExpected), std::string::npos) << sSays;
        EXPECT_EQ(sSays.find(c.sNotExpected), std::string::npos) << sSays;
        if (c.sNotWritten)
        {
            EXPECT_NE(access((sDir + "/" + c.sNotWritten).c_str(), F_OK), 0);
        }
    }
    // The last row wrote the file the first row refused to.
    EXPECT_EQ(access((sDir + "/--help").c_str(), F_OK), 0);
}
