// The option set over a temporary settings file: declarations take stored
// values, changes are written back, handlers are told, secrets stay out of
// the file and the log; the direct options record loads and saves.
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "settings/vkSecretSettings.h"

#include <sys/stat.h>
#include <vector>

namespace
{
// Runs the option set, the secret settings and the direct options record against a settings file
// in a temporary folder. Most tests write the file, open it, declare options or load the record,
// and then compare three places: the value in memory, the entry in the file and, for secrets, the
// credential store and the log. A restart is played by closing the settings or by declaring the
// same option in a new tcOptions. The open settings, g_Options and the set behind tGetOptions are
// shared by all tests, so those that change them clean up.
struct tsDeclareCase
{
    const char* sName;
    teVarType eType;
    const wchar_t* sDefault;
    const wchar_t* sStored;  // null: no entry in the file
    const wchar_t* sValue;   // the value text after declaring
    const char* sFileAfter;  // the entry's text in the file afterwards
};

// The value in memory and the text in the file can differ. An understood Boolean becomes "true" or
// "false" in memory while the file keeps its spelling, so "yes" reads "true" and stays "yes". A
// Boolean that is not understood keeps the default in memory and its own text in the file, whereas
// a malformed number is overwritten with the default: "12abc" becomes "5". An absent entry is
// written from the default, with a Boolean "ON" going out as "1".
const tsDeclareCase g_aDeclareCases[] = {
    {"stored 1 reads true and stays 1", tTYPE_BOOL, L"false", L"1", L"true", "1"},
    {"absent Boolean writes 0", tTYPE_BOOL, L"false", nullptr, L"false", "0"},
    {"absent Boolean ON writes 1", tTYPE_BOOL, L"ON", nullptr, L"ON", "1"},
    {"stored 0 against default ON", tTYPE_BOOL, L"ON", L"0", L"false", "0"},
    {"Boolean text yes reads true and stays yes", tTYPE_BOOL, L"OFF", L"yes", L"true", "yes"},
    {"Boolean ON reads true and stays ON", tTYPE_BOOL, L"OFF", L"ON", L"true", "ON"},
    {"Boolean True reads true and stays True", tTYPE_BOOL, L"OFF", L"True", L"true", "True"},
    {"Boolean off reads false against default ON", tTYPE_BOOL, L"ON", L"off", L"false", "off"},
    {"Boolean FALSE reads false", tTYPE_BOOL, L"ON", L"FALSE", L"false", "FALSE"},
    {"Boolean No reads false", tTYPE_BOOL, L"ON", L"No", L"false", "No"},
    {"Boolean text not understood keeps the default and stays", tTYPE_BOOL, L"ON", L"maybe", L"ON", "maybe"},
    {"integer with blanks", tTYPE_INTEGER, L"5", L" 42 ", L"42", "42"},
    {"integer text abc is replaced", tTYPE_INTEGER, L"5", L"abc", L"5", "5"},
    {"integer with trailing text is replaced", tTYPE_INTEGER, L"5", L"12abc", L"5", "5"},
    {"negative integer", tTYPE_INTEGER, L"5", L"-3", L"-3", "-3"},
    {"double in the toolkit's form", tTYPE_DOUBLE, L"0.55", L"0.25", L"0.250000", "0.25"},
    {"absent double writes its default", tTYPE_DOUBLE, L"0.55", nullptr, L"0.55", "0.55"},
    {"double text x is replaced", tTYPE_DOUBLE, L"0.55", L"x", L"0.55", "0.55"},
    {"string kept as stored, dollar not expanded", tTYPE_STRING, L"", L"a$HOME b", L"a$HOME b", "a$HOME b"},
    {"absent string writes its default", tTYPE_STRING, L"wq_", nullptr, L"wq_", "wq_"},
};
}  // namespace

class OptionsDeclare : public tcSettingsFileTest
{
};

TEST_F(OptionsDeclare, StoredValuesAndDefaultsAsTable)
{
    for (const tsDeclareCase& c : g_aDeclareCases)
    {
        SCOPED_TRACE(c.sName);
        // Each row starts without a file, so an entry written by the row before cannot pass for a
        // stored value.
        std::remove(m_sFile.c_str());
        OpenSettings();
        if (c.sStored)
            SetEntry(L"/Case", L"Key", c.sStored);
        tcOptions options;
        int nCalls = 0;
        // Subscribed before the declaration; otherwise a call made while declaring would go
        // unnoticed.
        options.SubscribeChangeHandler([&](const tcProperty&, const wchar_t*) { ++nCalls; });
        EXPECT_TRUE(options.AddProperty(c.eType, L"/Case", L"Key", c.sDefault, L"help"));
        // The fallback "?" is no row's expected value, so an option that was not declared shows up
        // as a failure.
        EXPECT_EQ(options.GetString(L"/Case", L"Key", L"?").ToStdWstring(), c.sValue);
        EXPECT_EQ(Entry(L"/Case", L"Key"), c.sFileAfter);
        EXPECT_EQ(nCalls, 0) << "declaring tells no handler";
        // Closed before the next pass removes the file and opens a new one.
        tDeleteSettingsFile();
    }
}

TEST_F(OptionsDeclare, FindCaseSensitiveFromFileAndFresh)
{
    OpenSettings("[Find]\nCaseSensitive=1\n");
    tcOptions options;
    options.AddProperty(tTYPE_BOOL, L"/Find", L"CaseSensitive", L"false", L"");
    EXPECT_TRUE(options.GetBool(L"/Find", L"CaseSensitive", false));
    EXPECT_NE(FileBytes().find("CaseSensitive=1"), std::string::npos);
    tDeleteSettingsFile();

    std::remove(m_sFile.c_str());
    OpenSettings();
    tcOptions fresh;
    fresh.AddProperty(tTYPE_BOOL, L"/Find", L"CaseSensitive", L"false", L"");
    // The fallback is the opposite of the expected value, so false can only come from the declared
    // option.
    EXPECT_FALSE(fresh.GetBool(L"/Find", L"CaseSensitive", true));
    EXPECT_NE(FileBytes().find("[Find]\nCaseSensitive=0"), std::string::npos);
}

TEST_F(OptionsDeclare, SecondDeclarationChangesOnlyDefaultAndHelp)
{
    OpenSettings();
    tcOptions options;
    ASSERT_TRUE(options.AddProperty(tTYPE_INTEGER, L"/P", L"N", L"3", L"first"));
    // A change behind the option set's back shows whether the file is read
    // or written again.
    SetEntry(L"/P", L"N", L"77");
    // False means that the option was already there. Default, help and metatype are replaced, but
    // the value stays 3. Reading the file again would give 77, and writing it again would replace
    // the 77 in the entry.
    EXPECT_FALSE(options.AddProperty(tTYPE_INTEGER, L"/P", L"N", L"9", L"second", tMETATYPE_FONTSIZE));
    int n = options.FindPropertyIndex(L"/P", L"N");
    tcVar var = options.GetPropertyVar(n);
    EXPECT_EQ(var.m_sDefault, L"9");
    EXPECT_EQ(var.m_sDescription, L"second");
    EXPECT_EQ(var.m_eMetatype, tMETATYPE_FONTSIZE);
    EXPECT_EQ(options.GetInt(L"/P", L"N", 0), 3u);
    EXPECT_EQ(Entry(L"/P", L"N"), "77");
}

TEST_F(OptionsDeclare, SameValueWritesNothingAndTellsNoOne)
{
    OpenSettings();
    tcOptions options;
    options.AddProperty(tTYPE_INTEGER, L"/P", L"N", L"3", L"");
    int nCalls = 0;
    options.SubscribeChangeHandler([&](const tcProperty&, const wchar_t*) { ++nCalls; });
    // Plants 99 in the file while the option set still holds 3. Setting 3 again is no change, so
    // the 99 survives and no handler runs; setting 4 overwrites it and makes one call.
    SetEntry(L"/P", L"N", L"99");
    options.SetInt(L"/P", L"N", 3);
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(Entry(L"/P", L"N"), "99");
    options.SetInt(L"/P", L"N", 4);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(Entry(L"/P", L"N"), "4");
}

TEST_F(OptionsDeclare, YesOnABooleanReadsFalseNowAndTrueAfterRestart)
{
    OpenSettings();
    {
        tcOptions options;
        options.AddProperty(tTYPE_BOOL, L"/P", L"B", L"false", L"");
        options.SetString(L"/P", L"B", L"yes");
        // The text "yes" set at run time does not count as true for GetBool, and the fallback true
        // is not used either, because the option exists. The entry is nevertheless written as "1",
        // which the next declaration reads as true.
        EXPECT_FALSE(options.GetBool(L"/P", L"B", true));
        EXPECT_EQ(Entry(L"/P", L"B"), "1");
    }
    tDeleteSettingsFile();
    OpenSettings();
    tcOptions restarted;
    restarted.AddProperty(tTYPE_BOOL, L"/P", L"B", L"false", L"");
    EXPECT_EQ(restarted.GetString(L"/P", L"B", L"").ToStdWstring(), L"true");
    EXPECT_TRUE(restarted.GetBool(L"/P", L"B", false));
}

TEST_F(OptionsDeclare, HandlersInOrderLaterChangesOnlyAndUnsubscribe)
{
    OpenSettings("[P]\nS=stored\n");
    tcOptions options;
    std::vector<std::wstring> aSeen;
    auto h1 = options.SubscribeChangeHandler(
        [&](const tcProperty& p, const wchar_t* s) { aSeen.push_back(L"1:" + p.m_Var.m_sName + L"=" + s); });
    auto h2 = options.SubscribeChangeHandler([&](const tcProperty&, const wchar_t* s) { aSeen.push_back(L"2:" + std::wstring(s)); });
    options.AddProperty(tTYPE_STRING, L"/P", L"S", L"default", L"");
    // Taking "stored" from the file in place of "default" is part of declaring and is not reported
    // as a change.
    EXPECT_TRUE(aSeen.empty());
    options.SetStringW(L"/P", L"S", L"new");
    ASSERT_EQ(aSeen.size(), 2u);
    EXPECT_EQ(aSeen[0], L"1:S=new");
    EXPECT_EQ(aSeen[1], L"2:new");
    options.UnsubscribeChangeHandler(h1);
    options.SetStringW(L"/P", L"S", L"newer");
    // The first change made two entries, one for each handler. With h1 gone the second change adds
    // only one, so the total is three.
    ASSERT_EQ(aSeen.size(), 3u);
    EXPECT_EQ(aSeen[2], L"2:newer");
    // Undeclared settings are left alone.
    options.SetStringW(L"/P", L"Other", L"x");
    EXPECT_EQ(aSeen.size(), 3u);
    // SetStringW does not create an option: the name gets no entry in the file and no handler is
    // called.
    EXPECT_EQ(Entry(L"/P", L"Other"), "<absent>");
    options.UnsubscribeChangeHandler(h2);
}

TEST_F(OptionsDeclare, WithoutSettingsFileDefaultsStayAndHandlersAreTold)
{
    // The option set has to work from memory alone here, which is why this is checked before
    // anything is declared.
    ASSERT_EQ(g_pConfig, nullptr);
    tcOptions options;
    int nCalls = 0;
    options.SubscribeChangeHandler([&](const tcProperty&, const wchar_t*) { ++nCalls; });
    options.AddProperty(tTYPE_BOOL, L"/P", L"B", L"ON", L"");
    EXPECT_TRUE(options.GetBool(L"/P", L"B", false));
    options.SetBool(L"/P", L"B", false);
    EXPECT_FALSE(options.GetBool(L"/P", L"B", true));
    EXPECT_EQ(nCalls, 1);
    // A copy to compare with: loading and saving without open settings must not disturb the
    // project folder in the record.
    COptions before = g_Options;
    LoadOptions();
    SaveOptions();
    EXPECT_EQ(g_Options.m_sProjectFolder, before.m_sProjectFolder);
    EXPECT_TRUE(g_Options.m_aShortcuts.empty() || g_Options.m_aShortcuts.size() == before.m_aShortcuts.size());
}

// ---- Secrets

class OptionsSecrets : public tcSettingsFileTest
{
protected:
    void StartLog()
    {
        m_sLog = m_sDir + "/secrets.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    }
    // Ends logging before reading, so the returned text covers everything logged since StartLog.
    // Logging is off afterwards, so this belongs after the last step that could leak a secret.
    std::string StopLog()
    {
        vkLogDone();
        return qtest::ReadFile(m_sLog);
    }
    std::string m_sLog;
};

TEST_F(OptionsSecrets, ApiKeyGoesToTheStoreNeverTheFileOrLog)
{
    // Logging starts before the settings are opened, so that messages from opening are searched
    // for the secret too.
    StartLog();
    OpenSettings();
    {
        // The inner scope destroys this option set, so the one declared further down cannot borrow
        // its value.
        tcOptions options;
        options.AddProperty(tTYPE_STRING, L"/OpenAI", L"APIKey", L"", L"key", tMETATYPE_PASSWORD);
        options.AddProperty(tTYPE_STRING, L"/OpenAI", L"Model", L"m", L"");
        options.SetStringW(L"/OpenAI", L"APIKey", L"sk-SECRET-4711");
        EXPECT_EQ(options.GetString(L"/OpenAI", L"APIKey", L"").ToStdWstring(), L"sk-SECRET-4711");
    }
    std::string sBytes = FileBytes();
    EXPECT_EQ(sBytes.find("sk-SECRET-4711"), std::string::npos);
    EXPECT_EQ(sBytes.find("APIKey"), std::string::npos) << "not even the empty default goes to the file";
    // The ordinary option beside the secret does reach the file, which shows that the missing key
    // is not just a file that was never written.
    EXPECT_NE(sBytes.find("Model=m"), std::string::npos);
    std::wstring sStored;
    ASSERT_TRUE(tCredentialStoreGet(L"/OpenAI", L"APIKey", sStored));
    EXPECT_EQ(sStored, L"sk-SECRET-4711");

    // The next start takes it from the store.
    tcOptions restarted;
    restarted.AddProperty(tTYPE_STRING, L"/OpenAI", L"APIKey", L"", L"key", tMETATYPE_PASSWORD);
    EXPECT_EQ(restarted.GetString(L"/OpenAI", L"APIKey", L"").ToStdWstring(), L"sk-SECRET-4711");
    EXPECT_EQ(StopLog().find("sk-SECRET-4711"), std::string::npos);
}

TEST_F(OptionsSecrets, ClearValueOfAnOldFileMovesIntoTheStore)
{
    StartLog();
    OpenSettings("[OpenAI]\nAPIKey=old-clear-key\n[Settings]\nproxypass=old-proxy-pw\n"
                 "[PerDatasource/MyDb/User]\nODBCUsername=ann\nODBCPassword=old-db-pw\n");
    tcOptions options;
    // Declared without the password hint: the fixed secret keys count too.
    options.AddProperty(tTYPE_STRING, L"/OpenAI", L"APIKey", L"", L"");
    EXPECT_EQ(options.GetString(L"/OpenAI", L"APIKey", L"").ToStdWstring(), L"old-clear-key");
    std::wstring s;
    // These two secrets were never declared as options; tReadSecretSetting handles entries that
    // only the fixed key list knows.
    EXPECT_TRUE(tReadSecretSetting(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-proxy-pw");
    EXPECT_TRUE(tReadSecretSetting(L"/PerDatasource/MyDb/User", L"ODBCPassword", s));
    EXPECT_EQ(s, L"old-db-pw");

    // Read from disk while the settings are still open: the clear text has to be gone by now, not
    // only after closing.
    std::string sBytes = qtest::ReadFile(m_sFile);
    for (const char* sSecret : {"old-clear-key", "old-proxy-pw", "old-db-pw"})
        EXPECT_EQ(sBytes.find(sSecret), std::string::npos) << sSecret;
    EXPECT_NE(sBytes.find("ODBCUsername=ann"), std::string::npos);
    EXPECT_TRUE(tCredentialStoreGet(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-proxy-pw");
    std::string sLog = StopLog();
    for (const char* sSecret : {"old-clear-key", "old-proxy-pw", "old-db-pw"})
        EXPECT_EQ(sLog.find(sSecret), std::string::npos) << sSecret;
}

TEST_F(OptionsSecrets, StoredSecretWinsAndAStaleClearCopyLeavesTheFile)
{
    // The store is filled before the file is opened, so both places hold a value for the same
    // setting and the store's has to win. Reading it also removes the file's copy, while the
    // neighbouring proxy entry stays.
    ASSERT_TRUE(tCredentialStoreSet(L"/Settings", L"proxypass", L"from-store"));
    OpenSettings("[Settings]\nproxy=host:8080\nproxypass=stale-clear\n");
    std::wstring s;
    ASSERT_TRUE(tReadSecretSetting(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"from-store");
    std::string sBytes = qtest::ReadFile(m_sFile);
    EXPECT_EQ(sBytes.find("stale-clear"), std::string::npos);
    EXPECT_NE(sBytes.find("proxy=host:8080"), std::string::npos);
    // A setting found neither in the store nor in the file gives false.
    EXPECT_FALSE(tReadSecretSetting(L"/Settings", L"other", s));
}

namespace
{
// Returns the nine permission bits, or 07777 if the path cannot be examined. No masked result can
// reach that value, so a missing file fails every comparison with an expected mode.
unsigned tMode(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 07777u;
}
}

TEST_F(OptionsSecrets, WithoutStoreAClearValueIsUsedForThisRunAndLeavesTheFile)
{
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_NONE);
    StartLog();
    qtest::WriteFile(m_sFile, "[OpenAI]\nAPIKey=old-clear-key\nModel=m\n[Settings]\nproxypass=old-proxy-pw\n");
    // Sets the mode explicitly, so the starting point does not depend on the umask of the process
    // running the tests.
    ASSERT_EQ(chmod(m_sFile.c_str(), 0644), 0);
    OpenSettings();
    // A file that may hold a secret is the owner's alone from the start.
    EXPECT_EQ(tMode(m_sFile), 0600u);
    tcOptions options;
    options.AddProperty(tTYPE_STRING, L"/OpenAI", L"APIKey", L"", L"", tMETATYPE_PASSWORD);
    EXPECT_EQ(options.GetString(L"/OpenAI", L"APIKey", L"").ToStdWstring(), L"old-clear-key");
    std::wstring s;
    ASSERT_TRUE(tReadSecretSetting(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-proxy-pw");
    // Gone from the file at once, still there for this run.
    std::string sBytes = FileBytes();
    for (const char* sSecret : {"old-clear-key", "old-proxy-pw"})
        EXPECT_EQ(sBytes.find(sSecret), std::string::npos) << sSecret;
    EXPECT_NE(sBytes.find("Model=m"), std::string::npos);
    // The same secret is read a second time, now that the file no longer has it, so it must come
    // from memory.
    ASSERT_TRUE(tReadSecretSetting(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"old-proxy-pw");

    // A new secret is not written in the clear; it lasts for this run.
    options.SetStringW(L"/OpenAI", L"APIKey", L"new-key");
    EXPECT_EQ(options.GetString(L"/OpenAI", L"APIKey", L"").ToStdWstring(), L"new-key");
    // False reports that no store took the value, not that it was lost: the next read still
    // returns it.
    EXPECT_FALSE(tWriteSecretSetting(L"/Settings", L"proxypass", L"pw-nowhere"));
    ASSERT_TRUE(tReadSecretSetting(L"/Settings", L"proxypass", s));
    EXPECT_EQ(s, L"pw-nowhere");
    tDeleteSettingsFile();
    // Looked at again after closing, because closing could write values that are still held in
    // memory. The fragment "old-" covers both earlier secrets at once.
    sBytes = FileBytes();
    for (const char* sSecret : {"new-key", "pw-nowhere", "old-"})
        EXPECT_EQ(sBytes.find(sSecret), std::string::npos) << sSecret;
    EXPECT_EQ(tMode(m_sFile), 0600u);
    const std::string sLog = StopLog();
    for (const char* sSecret : {"new-key", "pw-nowhere", "old-clear-key", "old-proxy-pw"})
        EXPECT_EQ(sLog.find(sSecret), std::string::npos) << sSecret;
    // The log names the path and the key of the removed entry but, as the loop above shows, not
    // its value.
    EXPECT_NE(sLog.find("Removed the secret setting /Settings proxypass from the settings file"), std::string::npos)
        << sLog;
    // Emptied at the end so that the values held for this run do not carry over into later tests.
    tWriteSecretSetting(L"/Settings", L"proxypass", L"");
    tWriteSecretSetting(L"/OpenAI", L"APIKey", L"");
}

TEST_F(OptionsSecrets, EverySettingsFileTheProgramWritesIsTheOwnersAlone)
{
    struct tsCase
    {
        const char* sName;
        teCredentialBackend eStore;
        bool bExisting;
    };
    const tsCase aCases[] = {
        {"new file, no store", teCredentialBackend::CREDENTIALS_NONE, false},
        {"new file, a store", teCredentialBackend::CREDENTIALS_MEMORY, false},
        {"older 0644 file, no store", teCredentialBackend::CREDENTIALS_NONE, true},
        {"older 0644 file, a store", teCredentialBackend::CREDENTIALS_MEMORY, true},
    };
    int n = 0;
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tCredentialStoreUse(c.eStore);
        // Every case gets its own folder, "config0/deeper" for the first. For a new file neither
        // level exists yet, so tCreateSettingsFile has to make both.
        const std::string sFolder = m_sDir + "/config" + std::to_string(n++) + "/deeper";
        const std::string sFile = sFolder + "/wqTerm.conf";
        if (c.bExisting)
        {
            // mkdir makes one level at a time, so the parent comes first. Both get 0700 here, and
            // only the file starts out too open.
            ASSERT_EQ(mkdir(sFolder.substr(0, sFolder.rfind('/')).c_str(), 0700), 0);
            ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
            qtest::WriteFile(sFile, "[Settings]\nproxypass=clear-pw\n");
            ASSERT_EQ(chmod(sFile.c_str(), 0644), 0);
        }
        tCreateSettingsFile(wxString::FromUTF8(sFile));
        tcOptions options;
        options.AddProperty(tTYPE_STRING, L"/Settings", L"proxy", L"", L"");
        options.SetStringW(L"/Settings", L"proxy", L"host:8080");
        // Without a store the write may return false; with one it has to succeed.
        EXPECT_TRUE(tWriteSecretSetting(L"/Settings", L"proxypass", L"pw") ||
                    c.eStore == teCredentialBackend::CREDENTIALS_NONE);
        // The modes are read after closing, so they also cover whatever the last write did to the
        // file.
        tDeleteSettingsFile();
        EXPECT_EQ(tMode(sFile), 0600u);
        EXPECT_EQ(tMode(sFolder), 0700u);
        if (!c.bExisting)
        {
            // Only checked where the program made the parent folder itself; in the other cases the
            // test set its mode.
            EXPECT_EQ(tMode(sFolder.substr(0, sFolder.rfind('/'))), 0700u);
        }
        const std::string sBytes = qtest::ReadFile(sFile);
        EXPECT_NE(sBytes.find("proxy=host:8080"), std::string::npos);
        // "pw" matches both the old clear value and the new one, but not the key name proxypass,
        // so one search covers both.
        EXPECT_EQ(sBytes.find("pw"), std::string::npos) << sBytes;
        tWriteSecretSetting(L"/Settings", L"proxypass", L"");
    }
}

TEST_F(OptionsSecrets, PasswordHintOnAnyPathIsSecret)
{
    OpenSettings();
    tcOptions options;
    // The path is not among the fixed secret entries, so the password metatype alone has to keep
    // the value out of the file.
    options.AddProperty(tTYPE_STRING, L"/Custom", L"Token", L"", L"", tMETATYPE_PASSWORD);
    options.SetStringW(L"/Custom", L"Token", L"tok-123");
    EXPECT_EQ(FileBytes().find("tok-123"), std::string::npos);
    std::wstring s;
    EXPECT_TRUE(tCredentialStoreGet(L"/Custom", L"Token", s));
    EXPECT_EQ(s, L"tok-123");
    // Emptying it removes it from the store.
    options.SetStringW(L"/Custom", L"Token", L"");
    EXPECT_FALSE(tCredentialStoreGet(L"/Custom", L"Token", s));
}

TEST(SecretSettingKeys, FixedSecretEntries)
{
    EXPECT_TRUE(tIsSecretSettingKey(L"/OpenAI", L"APIKey"));
    EXPECT_TRUE(tIsSecretSettingKey(L"/Settings", L"proxypass"));
    // The datasource name in the middle of the path is free; the start, the final /User and the
    // key decide. Names are compared with their case, so "apikey" is not a secret key.
    EXPECT_TRUE(tIsSecretSettingKey(L"/PerDatasource/Some DB/User", L"ODBCPassword"));
    EXPECT_FALSE(tIsSecretSettingKey(L"/PerDatasource/Some DB/User", L"ODBCUsername"));
    EXPECT_FALSE(tIsSecretSettingKey(L"/Settings", L"proxyuser"));
    EXPECT_FALSE(tIsSecretSettingKey(L"/OpenAI", L"apikey"));
}

// ---- The direct options record

class OptionsRecord : public tcSettingsFileTest
{
protected:
    void TearDown() override
    {
        // LoadOptions fills the global record, so it goes back to its defaults before the next
        // test.
        g_Options = COptions();
        tcSettingsFileTest::TearDown();
    }
};

TEST_F(OptionsRecord, BackupIntervalBoundsAsTable)
{
    struct
    {
        const char* sStored;  // null: absent
        int nLoaded;
    } aCases[] = {{"59", 3600}, {"60", 60}, {"86400", 86400}, {"86401", 3600}, {"10", 3600},
                  {nullptr, 3600}, {"abc", 3600}, {"1800", 1800}};
    // Values from 60 to 86400 seconds are taken, both ends included. Anything outside, absent or
    // not a number becomes 3600: 59 and 86401 both load as 3600 and are not moved to the nearer
    // bound.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sStored ? c.sStored : "absent");
        std::remove(m_sFile.c_str());
        OpenSettings(c.sStored ? std::string("[Backups]\nAutomaticBackupInterval=") + c.sStored + "\n" : "");
        LoadOptions();
        EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, c.nLoaded);
        tDeleteSettingsFile();
    }
}

TEST_F(OptionsRecord, YesNoFlagsReadAsWrittenInAnyCaseAndStaySo)
{
    const std::string sText = "[UserInterface]\nWideToolsWindow=ON\nClickToSelect=no\nHighlightSelected=False\n"
                              "UnderlineLinks=perhaps\nTreeViewDragAndDrop=Yes\n[ReplaceAsYouType]\nEnableRAYT=true\n";
    OpenSettings(sText);
    // Set against what the file says, so the two flags can only be true afterwards if loading
    // really set them.
    g_Options.m_bEnableRAYT = false;
    g_Options.m_bTreeViewDragAndDrop = false;
    LoadOptions();
    EXPECT_TRUE(g_Options.m_bWideToolsWindow);
    EXPECT_FALSE(g_Options.m_bClickToSelect);
    EXPECT_FALSE(g_Options.m_bHighlightSelected);
    EXPECT_TRUE(g_Options.m_bUnderlineLinks) << "not understood: the default";
    EXPECT_TRUE(g_Options.m_bTreeViewDragAndDrop);
    EXPECT_TRUE(g_Options.m_bEnableRAYT);
    // Loading must not normalise the entries: each spelling checked here, even the one not
    // understood, is still in the file.
    const std::string sBytes = FileBytes();
    for (const char* s : {"WideToolsWindow=ON", "ClickToSelect=no", "HighlightSelected=False", "UnderlineLinks=perhaps",
                          "EnableRAYT=true"})
        EXPECT_NE(sBytes.find(s), std::string::npos) << s << "\n" << sBytes;
}

TEST_F(OptionsRecord, FoldersFlagsAndSaveRoundTrip)
{
    OpenSettings("[Projects]\nProjectFolder=\n[UserInterface]\nPreviewSelectedSubtree=1\nWideToolsWindow=1\n"
                 "ClickToSelect=0\n[ReplaceAsYouType]\nEnableRAYT=0\n");
    // No entry in the file for this flag, so the false expected below shows that loading resets it
    // instead of keeping the earlier value.
    g_Options.m_bViewFanouts = true;
    LoadOptions();
    // The entry exists but is empty, and that counts as not set: the default documents folder is
    // used, and the backup folder is its "Backups" subfolder.
    EXPECT_EQ(g_Options.m_sProjectFolder, GetDefaultAppDocumentsFolder());
    EXPECT_FALSE(g_Options.m_sProjectFolder.empty());
    EXPECT_EQ(g_Options.m_sBackupFolder, tPathCombineW(GetDefaultAppDocumentsFolder(), L"Backups"));
    EXPECT_FALSE(g_Options.m_bPreviewSelectedSubtree) << "always starts false";
    EXPECT_TRUE(g_Options.m_bWideToolsWindow);
    EXPECT_FALSE(g_Options.m_bClickToSelect);
    EXPECT_TRUE(g_Options.m_bHighlightSelected) << "absent reads as true";
    EXPECT_FALSE(g_Options.m_bPreviewSelectedOnly);
    EXPECT_FALSE(g_Options.m_bEnableRAYT);
    EXPECT_FALSE(g_Options.m_bViewFanouts);
    EXPECT_EQ(g_Options.m_aShortcuts.size(), 16u) << "built-in shortcuts on a first start";
    EXPECT_EQ(g_Options.m_aUIConfig.size(), 3u);

    // Saved as 1 and found in the file below, yet the next load makes it false again: this flag is
    // written but not restored.
    g_Options.m_bPreviewSelectedSubtree = true;
    g_Options.m_nAutomaticBackupInterval = 120;
    g_Options.m_sProjectFolder = L"/data/projects";
    SaveOptions();
    std::string sBytes = qtest::ReadFile(m_sFile);
    EXPECT_NE(sBytes.find("PreviewSelectedSubtree=1"), std::string::npos);
    EXPECT_NE(sBytes.find("AutomaticBackupInterval=120"), std::string::npos);
    EXPECT_NE(sBytes.find("ProjectFolder=/data/projects"), std::string::npos);
    EXPECT_NE(sBytes.find("[Keyboard]\nEntries=16"), std::string::npos);
    EXPECT_NE(sBytes.find("Entry0ID=566E1738D8800B4CB26C15DDD51FFE7A"), std::string::npos);
    EXPECT_NE(sBytes.find("Entry0Size=14.000000"), std::string::npos);

    tDeleteSettingsFile();
    // Put back to the defaults so that the folder and the interval compared below can only come
    // from the file.
    g_Options = COptions();
    OpenSettings();
    LoadOptions();
    EXPECT_EQ(g_Options.m_sProjectFolder, L"/data/projects");
    EXPECT_EQ(g_Options.m_nAutomaticBackupInterval, 120);
    EXPECT_FALSE(g_Options.m_bPreviewSelectedSubtree);
    // Still 16 and not 32: the saved shortcuts are not added on top of the built-in ones.
    EXPECT_EQ(g_Options.m_aShortcuts.size(), 16u);
}

TEST_F(OptionsRecord, MirrorsWordCountAndCheckoutFromTheOptionSet)
{
    OpenSettings("[UserInterface]\nShowWordCount=0\nAutoCheckout=1\n");
    tcOptions* pOptions = tGetOptions();
    // Both stored values contradict their defaults (0 against ON, 1 against OFF), so the mirrored
    // flags prove that the file was used. The settings must be open before these declarations.
    pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface", L"ShowWordCount", L"ON", L"");
    pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface", L"AutoCheckout", L"OFF", L"");
    COptions options;
    GetSomeSettingsFromOptions(options);
    EXPECT_FALSE(options.m_bShowWordCount);
    EXPECT_TRUE(options.m_bAutoCheckout);
    // tGetOptions hands out a shared set, so the two declarations are removed again.
    pOptions->Clear();
}

TEST(OptionsLookup, GetBoolFindsEveryRecordAfterInsertsInAnyOrderAndClear)
{
    tcOptions options;
    std::vector<int> aOrder;
    for (int i = 0; i < 300; ++i)
        aOrder.push_back((i * 7919) % 300);
    for (int i : aOrder)
        options.AddProperty(tTYPE_BOOL, L"/G" + std::to_wstring(i % 17), L"K" + std::to_wstring(i),
                            i % 3 ? L"ON" : L"OFF", L"");
    // "/A" sorts before every "/G" section, and SetProperty adds it without a declaration. The
    // lookups that follow must still reach the right records.
    options.SetProperty(tTYPE_BOOL, L"/A", L"Inserted", L"1");
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(options.GetBool(L"/G" + std::to_wstring(i % 17), L"K" + std::to_wstring(i), false), i % 3 != 0) << i;
    EXPECT_TRUE(options.GetBool(L"/A", L"Inserted", false));
    EXPECT_TRUE(options.GetBool(L"/G1", L"Missing", true));
    options.Clear();
    // K1 was ON before clearing, so a lookup that still remembered the old record would give true.
    EXPECT_FALSE(options.GetBool(L"/G1", L"K1", false));
    options.AddProperty(tTYPE_BOOL, L"/G1", L"K1", L"true", L"");
    options.AddProperty(tTYPE_BOOL, L"/G0", L"K0", L"", L"");
    EXPECT_TRUE(options.GetBool(L"/G1", L"K1", false));
    EXPECT_TRUE(options.GetBool(L"/G0", L"K0", true)) << "an empty value gives the caller's default";
    // K2 was ON as well and has not been declared again, so the caller's false is right even
    // though the set holds other records by now.
    EXPECT_FALSE(options.GetBool(L"/G2", L"K2", false));
}
