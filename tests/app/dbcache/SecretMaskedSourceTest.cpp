// A connection string's password stays out of the settings file and the
// log, and the recent-documents entry that keeps it masked still opens the
// database: the password then comes from the credential store.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkSecretMask.h"
#include "model/vkDocument.h"
#include "services/vkMRU.h"

#include "../../support/vkDbBackends.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <algorithm>

using namespace qtest;

namespace
{
const wchar_t* const g_sSecretPwd = L"SUPERSECRETPWD";

// Records what each connection is opened with.
class tcSecretRecordingSource : public tcODBC
{
public:
    // Notes the arguments and then really opens the connection. Both lists grow by one per call,
    // so equal indexes belong to the same opening.
    std::unique_ptr<tcDbConnection> OpenConnection(const tsDbConnectInfo& info, std::wstring* pError) override
    {
        m_asStrings.push_back(info.sConnectionString);
        m_asPasswords.push_back(info.sPassword);
        return tcODBC::OpenConnection(info, pError);
    }
    std::vector<std::wstring> m_asStrings;
    std::vector<std::wstring> m_asPasswords;
};

// The fixture's source text with the password put before its prefix.
std::wstring tWithPassword(const tcDbDocumentFixture& fx)
{
    // Gives connection;PWD=password|prefix: the password has to stand before the bar, since what
    // follows it is the table prefix.
    return fx.Info().sConnectionString + L";PWD=" + g_sSecretPwd + L"|" + fx.Prefix();
}

bool tFillFixture(tcDbDocumentFixture& fx, std::string& sWhy)
{
    // Stops at the first step that fails. The comma expression runs the commit only after all
    // inserts succeeded and counts it as true whatever it returns.
    return fx.Create(BACKEND_SQLITE, 3.1f, &sWhy) && fx.AddSkeleton() &&
           fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                     {{20, L"English", 0, L"", -1}}) &&
           fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                     {{101, 20, L"cat", 0, 0, wxDateTime::Now()}, {102, 20, L"apple", 0, 0, wxDateTime::Now()}}) &&
           (fx.Db()->CommitTrans(), true);
}
}

TEST(SecretMaskedSource, TheMaskedRecentEntryOpensWithThePasswordFromTheCredentialStore)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    ASSERT_TRUE(tFillFixture(fx, sWhy)) << sWhy;
    // Chosen before the first opening, because the second one has to find in the same store what
    // the first one put there.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    const std::wstring sClear = tWithPassword(fx);
    const std::wstring sMasked = tMaskSecrets(sClear);
    // If the masked text still held the password, the second opening would prove nothing.
    ASSERT_EQ(sMasked.find(g_sSecretPwd), std::wstring::npos);

    std::wstring sPath;
    {
        tcTestDocument d;
        tcSecretRecordingSource s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        s.SetAuthCredentials(L"ann", DbFixturePassword());
        ASSERT_EQ(s.OpenDatasource(sClear.c_str()), 1);
        // Kept beyond this block: it is the key under which the store holds the password, and the
        // second opening must arrive at the same one.
        sPath = s.LogonConfigPath();
        EXPECT_EQ(sPath.find(g_sSecretPwd), std::wstring::npos) << "the settings group names no password";
        std::wstring sKept;
        EXPECT_TRUE(tCredentialStoreGet(sPath, L"ConnectionPassword", sKept));
        EXPECT_EQ(sKept, g_sSecretPwd);
    }
    {
        tcTestDocument d;
        tcSecretRecordingSource s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        s.SetAuthCredentials(L"ann", DbFixturePassword());
        // A new source object gets only the masked text, so the password can come from nowhere but
        // the store.
        ASSERT_EQ(s.OpenDatasource(sMasked.c_str()), 1);
        EXPECT_EQ(s.LogonConfigPath(), sPath) << "the same settings as the first opening";
        ASSERT_FALSE(s.m_asStrings.empty());
        EXPECT_EQ(s.m_asStrings[0].find(L"***"), std::wstring::npos) << Narrow(s.m_asStrings[0]);
        // SQLite itself checks no password, so a successful opening says little; the recorded
        // value shows that the real one was handed over, separately from the connection string.
        EXPECT_EQ(s.m_asPasswords[0], g_sSecretPwd);
    }
    // Later tests in this process should not find the entry.
    tCredentialStoreRemove(sPath, L"ConnectionPassword");
}

TEST(SecretMaskedSource, NeitherTheSettingsFileNorTheLogHoldThePasswordAfterAnOpen)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    ASSERT_TRUE(tFillFixture(fx, sWhy)) << sWhy;
    // The part before the question mark is the document's log-on, user and password; the
    // connection's own password sits further back, after PWD=.
    const std::string sSource = Narrow(L"ann:secret?odbc|" + tWithPassword(fx));
    const qe2e::tsRun r = qe2e::tRunAutoExit("'" + sSource + "'");
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    const std::string sLog = ReadFile(r.sHome + "/state/wqTerm/wqTerm.log");
    // Comes before the searches for the password, as a log that is empty or stems from a failed
    // opening would hold none either.
    EXPECT_NE(sLog.find("Section window opened: English, 2 entries"), std::string::npos) << r.sStdout;
    // Shows that the connection string was logged at all, with its password masked.
    EXPECT_NE(sLog.find("PWD=***"), std::string::npos);
    EXPECT_EQ(sLog.find("SUPERSECRETPWD"), std::string::npos);
    EXPECT_EQ(r.sSettings.find("SUPERSECRETPWD"), std::string::npos) << r.sSettings;

    // The masked form, as the recent-documents list keeps it (a batch run
    // leaves that list alone), opens again.
    const std::string sEntry = Narrow(L"odbc|" + tMaskSecrets(tWithPassword(fx)));
    // Reuses the first run's home folder, so this run starts with the settings left there.
    const qe2e::tsRun again = qe2e::tRunAutoExit("'ann:secret?" + sEntry + "'", r.sHome);
    ASSERT_EQ(again.nExit, 0) << again.sStdout;
    const std::string sAgain = ReadFile(r.sHome + "/state/wqTerm/wqTerm.log");
    EXPECT_NE(sAgain.find("Section window opened: English, 2 entries"), std::string::npos) << sAgain;
    EXPECT_EQ(sAgain.find("SUPERSECRETPWD"), std::string::npos);
}

TEST(SecretMaskedSource, ARecentEntryKeptWithItsPasswordIsMaskedWhenReadAgain)
{
    const std::string sDir = MakeTempDir("oldrecent");
    // A file whose name looks like a password setting: masking must depend on the entry's type, or
    // this document could no longer be found.
    const std::string sFile = sDir + "/PWD=kept.wqdict";
    WriteFile(sFile, "x");
    const std::string sConf = sDir + "/wqTerm.conf";
    WriteFile(sConf, "[RecentDocuments]\nDocument0=odbc|DSN=terms;PWD=SUPERSECRETPWD|t_\nDocument1=wqdict|" + sFile +
                         "\n");
    {
        // Reads just the given local file, so the user's own settings play no part.
        wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(sConf), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        CMRU mru;
        mru.Load(&config);
        ASSERT_EQ(mru.size(), 2u);
        EXPECT_EQ(mru.m_asFiles[0], L"odbc|DSN=terms;PWD=***|t_");
        EXPECT_EQ(mru.m_asFiles[1], wxString::FromUTF8("wqdict|" + sFile).ToStdWstring()) << "a file keeps its name";
        // Load masked the entry in memory only; Save and Flush carry that to the file, where the
        // clear text would otherwise remain.
        mru.Save(&config);
        config.Flush();
    }
    // Searches the whole file, so a copy left under any key would be noticed.
    EXPECT_EQ(ReadFile(sConf).find("SUPERSECRETPWD"), std::string::npos) << ReadFile(sConf);
}
