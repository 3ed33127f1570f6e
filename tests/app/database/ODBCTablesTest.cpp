/*
 * Checks how a tcODBC source defines, creates and reopens its tables, and how it judges the schema
 * version stored in them. Most database tests follow one path: connect, SetupTables,
 * OpenTables(true) to choose the layout of a new database, CreateTables, and a committed document
 * row that carries the version. A second source on the same prefix then calls OpenTables(false)
 * and has to find what the first one left. Other tests need no database and check refusals, start
 * values, text formats, the thread count and the maps of loaded and checked-out entries.
 */
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "services/vkDatabaseIOTypes.h"
#include "settings/vkConfig.h"
#include "foundation/vkAppContext.h"
#include "shell/vkRegistrations.h"

#include <wx/fileconf.h>

#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

using namespace qtest;

namespace
{
// Message boxes of the tests are recorded and answered with their default.
class tcPromptRecorder
{
public:
    // The previous setting is saved before it is overwritten and goes back in the destructor. The
    // answerer points at this object, so the recorder must not be copied, and only one may exist
    // at a time.
    tcPromptRecorder() : m_bWasNoUser(tPromptNoUserInteraction())
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long, int nDefault) {
            m_aTexts.push_back(sTitle + L": " + sText);
            return nDefault;
        });
    }
    ~tcPromptRecorder()
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(m_bWasNoUser);
    }
    std::vector<std::wstring> m_aTexts;

private:
    bool m_bWasNoUser;
};

// Process ID and counter together keep apart tests that share one server database, also when
// several processes run at once. Process 4711 gets "wq4711_1_", then "wq4711_2_".
std::wstring tPrefix()
{
    static int s_n = 0;
    return L"wq" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
}

// A source on the backend, connected, with the tables defined.
std::unique_ptr<tcODBC> tMakeSource(const tsDbConnectInfo& info, const std::wstring& sPrefix, int nThreads)
{
    // Only connects; SetupTables is left to the caller. The caller owns the source, and its
    // destruction closes the first session before a test opens the next.
    auto p = std::make_unique<tcODBC>();
    p->m_sDataSourceName = info.sConnectionString;
    p->m_sTablePrefix = sPrefix;
    p->m_nNumThreads = nThreads;
    // Has to come before Connect(true), which takes its log-on from what is remembered instead of
    // asking.
    RememberDbLogon(*p, info);
    // A failed connect gives null, so callers check the pointer before they use it.
    if (!p->Connect(true))
        return nullptr;
    return p;
}

// The first argument has one question mark for each value that follows, eight here. Without this
// row a database that has all its tables still refuses to open.
bool tWriteDocumentRow(tcODBC& s, float fVersion)
{
    if (!s.m_pDocumentTable->InsertRow("????????", 1, L"Test", L"", L"", L"", L"", static_cast<double>(fVersion), L""))
        return false;
    return s.m_pDb->CommitTrans();
}

class ODBCTables : public ::testing::TestWithParam<teBackend>
{
};
}

TEST_P(ODBCTables, TwentySevenTablesAreCreatedAndOpenedAgain)
{
    tsDbConnectInfo info;
    std::string sWhy;
    if (!BackendConnectInfo(GetParam(), info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " server not available: " << sWhy;
    const std::wstring sPrefix = tPrefix();
    {
        // Two worker threads mean two extra connections, and SetupTables must then define one tree
        // table for each of them.
        auto p = tMakeSource(info, sPrefix, 2);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->m_apWorkerDb.size(), 2u);
        ASSERT_TRUE(p->SetupTables());
        EXPECT_EQ(p->m_apWorkerTreeTables.size(), 2u);
        // Before a version is known the info table is defined with five columns. OpenTables(true)
        // below widens it to seven, so CreateTables has to come after that call.
        EXPECT_EQ(p->m_pInfoTable->GetNumColumns(), 5);
        // The false result is the normal outcome with the creation flag, not an error. For that
        // reason the other tests call OpenTables(true) without checking it.
        EXPECT_FALSE(p->OpenTables(true)) << "the creation flag only defines";
        EXPECT_EQ(p->m_pInfoTable->GetNumColumns(), 7) << "a new database gets the document version";
        EXPECT_EQ(p->m_pUsersTable->GetNumColumns(), 9) << "a new database gets layout B";
        EXPECT_EQ(p->m_pStylesTable->GetNumColumns(), 4);
        EXPECT_EQ(p->m_pLabelsTable->GetNumColumns(), 5);
        ASSERT_TRUE(p->CreateTables());
        // Committed, so that the second source, on a connection of its own, can read the version.
        ASSERT_TRUE(tWriteDocumentRow(*p, ODBC_SCHEMA_VERSION));
        // Every table exists under the prefix.
        int nTables = 0;
        for (const wchar_t* s :
             {L"blocks", L"sortorders", L"specialtypes", L"elements", L"attributes", L"relations", L"entities", L"lists",
              L"listitems", L"reference_types", L"reference_labelsets", L"reference_labels", L"stylesets", L"styles",
              L"styles_order", L"styles_autonumber", L"styles_masks", L"labelsets", L"labels", L"document", L"sections",
              L"entries", L"nextid", L"users", L"checkouts", L"info", L"tree"})
            nTables += p->m_pDb->TableExists(sPrefix + s) ? 1 : 0;
        EXPECT_EQ(nTables, 27);
    }
    // A new source with no memory of the creation: the layout it shows can only come from the
    // stored version. One worker this time, hence a single tree table below.
    auto p = tMakeSource(info, sPrefix, 1);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetupTables());
    ASSERT_TRUE(p->OpenTables(false));
    EXPECT_NEAR(p->m_fSchemaVersion, ODBC_SCHEMA_VERSION, 1e-5);
    EXPECT_EQ(p->m_pUsersTable->GetNumColumns(), 9);
    EXPECT_EQ(p->m_apWorkerTreeTables.size(), 1u);
    EXPECT_TRUE(p->HasStoredVersions());
    EXPECT_EQ(p->m_pInfoTable->GetNumColumns(), 7);
    // A user row goes in and its logged-in mark is set and cleared.
    ASSERT_TRUE(p->m_pUsersTable->InsertRow("?????????", 7, L"ann", L"", L"Ann", L"", 0, L"200,400", L"", 0));
    ASSERT_TRUE(p->m_pDb->CommitTrans());
    p->SetUserLoggedInState(7, 1);
    ASSERT_TRUE(p->m_pUsersTable->StartRead(L"", L"user_id = 7"));
    ASSERT_TRUE(p->m_pUsersTable->SelectNext());
    // Columns count from 0 here: 0 is the ID 7, 1 is "ann", 5 the logged-in mark and 6 the
    // privilege text "200,400".
    EXPECT_EQ(p->m_pUsersTable->GetInt(5), 1);
    EXPECT_EQ(p->m_pUsersTable->GetColumnString(6), L"200,400");
    // Ends the read after one row and drops its buffers before the transaction is closed.
    p->m_pUsersTable->ClearBulkQueryBuffers(true);
    p->m_pDb->CommitTrans();
}

// The suffix of each test name comes from BackendName, so a skipped server can be seen by name.
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Backends, ODBCTables,
                         ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

TEST(ODBCSchema, StoredVersionsAreJudgedAndChooseTheirLayout)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tPrefix();
    {
        // One database serves all the cases below; only the version in its document row changes.
        auto p = tMakeSource(info, sPrefix, 0);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->SetupTables());
        p->OpenTables(true);
        ASSERT_TRUE(p->CreateTables());
        ASSERT_TRUE(tWriteDocumentRow(*p, ODBC_SCHEMA_VERSION));
    }
    enum
    {
        NONE,
        OLD_DEPRECATED,
        OLDER,
        NEWER,
        LOAD_ERROR
    };
    // Each row gives the stored version, whether it opens, the message expected and the users
    // table layout. 2.5 opens with the older-schema message and layout B, 3.0 with the same
    // message but without layout B, and 4.0 is refused with a load error instead of a box.
    struct
    {
        float fVersion;
        bool bOpens;
        int nMessage;
        bool bLayoutB;
    } aCases[] = {{0.0f, false, OLD_DEPRECATED, false}, {1.0f, false, OLD_DEPRECATED, false},
                  {2.0f, true, NONE, false},            {2.5f, true, OLDER, true},
                  {3.0f, true, OLDER, false},           {3.07f, true, NONE, true},
                  {3.1f, true, NONE, true},             {3.12f, true, NONE, true},
                  {3.5f, true, NEWER, true},            {4.0f, false, LOAD_ERROR, true},
                  {7.2f, false, LOAD_ERROR, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fVersion);
        // A new source for each case, because the version read and the tables defined stay in the
        // source.
        auto p = tMakeSource(info, sPrefix, 0);
        ASSERT_TRUE(p);
        wchar_t sSql[128];
        // The float is not exact, but %g rounds to six significant digits, so 3.07f is written as
        // 3.07. The wide format needs %ls for the wide prefix.
        swprintf(sSql, 128, L"UPDATE %lsdocument SET schema_version = %g", sPrefix.c_str(), static_cast<double>(c.fVersion));
        ASSERT_TRUE(p->m_pDb->ExecSql(sSql));
        ASSERT_TRUE(p->m_pDb->CommitTrans());
        // Set up after connecting, so that only messages from defining and opening the tables are
        // counted.
        tcPromptRecorder prompts;
        ASSERT_TRUE(p->SetupTables());
        EXPECT_EQ(p->OpenTables(false), c.bOpens);
        const std::wstring sAll = prompts.m_aTexts.empty() ? L"" : prompts.m_aTexts[0];
        // A version that is too new to open is reported through the load errors, so it must show
        // no box, just like a version that opens without remark.
        EXPECT_EQ(prompts.m_aTexts.size(), (c.nMessage == NONE || c.nMessage == LOAD_ERROR) ? 0u : 1u);
        if (c.nMessage == OLD_DEPRECATED)
        {
            EXPECT_NE(sAll.find(L"Schema 1.0"), std::wstring::npos);
        }
        if (c.nMessage == OLDER)
        {
            EXPECT_NE(sAll.find(L"uses an older schema"), std::wstring::npos);
        }
        if (c.nMessage == NEWER)
        {
            EXPECT_NE(sAll.find(L"newer schema version"), std::wstring::npos);
        }
        EXPECT_EQ(p->GetLoadErrors().size(), c.nMessage == LOAD_ERROR ? 1u : 0u);
        if (c.bOpens)
        {
            // Layout B has nine users columns and the other layout eight. Refused versions are
            // left out, as their tables are not put to use.
            EXPECT_EQ(p->m_pUsersTable->GetNumColumns(), c.bLayoutB ? 9 : 8);
        }
    }
}

TEST(ODBCSchema, AnEmptyDocumentTableRefusesWithoutAMessage)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tPrefix();
    auto p = tMakeSource(info, sPrefix, 0);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetupTables());
    p->OpenTables(true);
    ASSERT_TRUE(p->CreateTables());
    tcPromptRecorder prompts;
    // All tables exist but no document row was written, so there is no version to read.
    EXPECT_FALSE(p->LoadSchema());
    EXPECT_TRUE(prompts.m_aTexts.empty());
    // Tells the refusal apart from a broken connection, which would also make LoadSchema fail.
    EXPECT_FALSE(p->m_pDb->IsConnectionLost());
}

TEST(ODBCSchema, LayoutPredicateAgreesForEveryStoredVersion)
{
    // One test for every caller: between 3.04 and 3.06 as elsewhere.
    struct
    {
        float f;
        // Layout B is not a simple "from this version on": it holds for 2.05 to 2.95, not for 2.97
        // to 3.03, and again from 3.05. A single threshold would get one of these ranges wrong.
        bool b;
    } aCases[] = {{2.0f, false}, {2.04f, false}, {2.05f, true}, {2.5f, true},  {2.95f, true}, {2.97f, false},
                  {3.0f, false}, {3.03f, false}, {3.05f, true}, {3.06f, true}, {3.1f, true}, {7.2f, true}};
    for (const auto& c : aCases)
        EXPECT_EQ(tSchemaUsesLayoutB(c.f), c.b) << c.f;
}

TEST(ODBCSetup, AccessAndTheSqlServerDriverMatrixAreRefused)
{
    struct
    {
        int nDbms;
        int nSystemMajor;
        int nDriverMajor;
        bool bAccepted;
        // For SQL Server the driver has to fit the server: 10 with 9 is refused and 10 with 10
        // accepted, while server 8 takes driver 3 but not 4. The unknown kind 42 in the last row
        // shows that an unlisted system is let through.
        const wchar_t* sMessagePart;
    } aCases[] = {{DBMS_ACCESS, 4, 4, false, L"Microsoft Access"},
                  {DBMS_MS_SQL_SERVER, 10, 9, false, L"SQL server 2008"},
                  {DBMS_MS_SQL_SERVER, 10, 10, true, nullptr},
                  {DBMS_MS_SQL_SERVER, 9, 8, false, L"SQL server 2005"},
                  {DBMS_MS_SQL_SERVER, 9, 9, true, nullptr},
                  {DBMS_MS_SQL_SERVER, 8, 3, true, nullptr},
                  {DBMS_MS_SQL_SERVER, 8, 4, false, L"too new to be used with SQL server 2000"},
                  {DBMS_INFORMIX, 1, 1, true, nullptr},
                  {42, 1, 1, true, nullptr}};
    for (const auto& c : aCases)
    {
        // Packs the three numbers into one for the failure text: 42, 1 and 1 become 420101.
        SCOPED_TRACE(c.nDbms * 10000 + c.nSystemMajor * 100 + c.nDriverMajor);
        tcODBC source;
        source.m_sTablePrefix = L"wq_";
        // Carries only the kind of database and the two versions, so the checks run without any
        // server.
        auto pDb = tcDbConnection::CreateUnconnected(c.nDbms, {c.nSystemMajor, 0, 0}, {c.nDriverMajor, 0, 0});
        source.m_pDb = pDb.get();
        tcPromptRecorder prompts;
        EXPECT_EQ(source.SetupTables(), c.bAccepted);
        EXPECT_TRUE(source.m_pBlocksTable != nullptr) << "defined before the checks";
        // The tree table is defined after the checks, so its absence shows that SetupTables
        // stopped there, and the blocks table shows that it had already begun.
        EXPECT_EQ(source.m_pTreeTable != nullptr, c.bAccepted);
        // Some refusals use a message box and others the error lists; joined, they can be searched
        // for the expected part in one go.
        std::wstring sSeen;
        for (const std::wstring& s : prompts.m_aTexts)
            sSeen += s;
        for (const std::wstring& s : source.GetLoadErrors())
            sSeen += s;
        if (c.sMessagePart)
        {
            EXPECT_NE(sSeen.find(c.sMessagePart), std::wstring::npos) << Narrow(sSeen);
        }
        if (c.nDbms == DBMS_ACCESS)
        {
            EXPECT_TRUE(source.GetLoadErrors().empty()) << "Access: a message box only";
        }
        if (c.nDbms == DBMS_MS_SQL_SERVER && !c.bAccepted)
        {
            EXPECT_EQ(source.GetLoadErrors().size(), 1u);
            // The same refusal is entered for saving as well as for loading.
            EXPECT_EQ(source.GetSaveErrors().size(), 1u);
        }
        // The order matters: the source is taken down while it still has its connection, then the
        // pointer is cleared so its destructor finds none. release() keeps the unique_ptr from
        // deleting the object at the end of the round.
        source.ODBC_Destroy();
        source.m_pDb = nullptr;
        pDb.release();
    }
}

TEST(ODBCSetup, UnsafeTablePrefixesAreRefusedWithAMessage)
{
    // What follows the "|" is the table prefix. It becomes part of SQL table names, so a hyphen, a
    // semicolon or a space must be refused.
    for (const wchar_t* s : {L"wq-", L"x;DROP TABLE y;--", L"a b", L""})
    {
        tcODBC source;
        // -1 sets this refusal apart from 0, the result for a log-on that failed.
        EXPECT_EQ(source.OpenDatasource((std::wstring(L"anything|") + s).c_str()), -1) << Narrow(s);
        ASSERT_EQ(source.GetLoadErrors().size(), 1u);
        EXPECT_NE(source.GetLoadErrors()[0].find(L"table prefix"), std::wstring::npos);
        EXPECT_EQ(source.m_pDb, nullptr) << "nothing was connected";
    }
}

TEST(ODBCSetup, ANameWithoutADataSourceOpensAnSQLiteFileInTheDataFolder)
{
    // The driver manager reads its driver list once, at the process's first
    // connection: that must be the tests' private list, or later tests of
    // the process find none of their drivers.
    qtest::tcOdbcTestConfig odbc;
    tsDbConnectInfo info;
    std::wstring sError;
    // A bare name is no known data source, so it is turned into a connection string with the
    // SQLite driver and a file named after it.
    ASSERT_TRUE(tODBCConnectInfoFor(L"MyTerms", info, sError)) << Narrow(sError);
    EXPECT_NE(info.sConnectionString.find(L"libsqlite3odbc.so"), std::wstring::npos);
    EXPECT_NE(info.sConnectionString.find(L"/Databases/MyTerms.sqlite"), std::wstring::npos);
    tcODBC source;
    source.m_nNumThreads = 0;
    source.m_sDataSourceName = L"MyTerms";
    source.m_sTablePrefix = L"wq_";
    ASSERT_TRUE(source.Connect(true));
    ASSERT_TRUE(source.m_pDb);
    EXPECT_NE(source.m_pDb->GetDbmsName().find(L"SQLite"), std::wstring::npos);
    EXPECT_EQ(source.GetDatasource(), L"MyTerms|wq_");
    // These names would leave the folder or add a setting of their own to the connection string.
    // Either outcome passes: the name is refused, or it does not lead into the Databases folder.
    for (const wchar_t* s : {L"../escape", L"a/b", L"x;Driver=evil"})
        EXPECT_FALSE(tODBCConnectInfoFor(s, info, sError) && info.sConnectionString.find(L"/Databases/") != std::wstring::npos)
            << Narrow(s);
}

TEST(ODBCSource, MembersStartAsSpecifiedAndStatisticsCountBothMaps)
{
    tcODBC source;
    EXPECT_TRUE(source.m_dtDocumentModified.IsValid());
    // The start value is a valid date of 0, not wxWidgets' invalid date, so it can be compared
    // without a test first.
    EXPECT_EQ(source.m_dtDocumentModified.GetValue(), 0);
    EXPECT_EQ(source.m_nLoadCheckInterval, 10000);
    EXPECT_EQ(source.m_nCheckoutStatusInterval, 60000);
    EXPECT_TRUE(source.m_bAlwaysReloadEntries);
    EXPECT_TRUE(source.m_bCheckoutStatusesStale);
    EXPECT_NEAR(source.m_fSchemaVersion, 3.1f, 1e-6);
    EXPECT_EQ(source.m_nEntryBatchSize, 200);
    EXPECT_EQ(source.m_nLoadStep, -1);
    EXPECT_EQ(source.GetMaximumEntriesAllowedInMemory(), -1);
    EXPECT_TRUE(source.CanIOUpdate());
    EXPECT_FALSE(source.CanModifyDTDWithoutLocking());
    int n = 0;
    EXPECT_EQ(source.LoadMerge(n, nullptr), -1);
    // Null pointers do here, as only the keys and the sizes are looked at. The keys 1 to 3 and 10
    // to 19 do not overlap, so the number loaded is 3 + 10 = 13.
    for (unsigned i = 1; i <= 3; ++i)
        source.m_mapCheckedOut[i] = nullptr;
    for (unsigned i = 10; i < 20; ++i)
        source.m_mapLoadedEntries[i] = nullptr;
    tcIOStatusInfo status;
    source.GetStatusInfo(status);
    EXPECT_EQ(status[L"numloaded"], L"13");
    EXPECT_EQ(status[L"numcheckouts"], L"3");
    // Either map is enough: 2 is only checked out, 15 only loaded, and 5 is in neither.
    EXPECT_TRUE(source.IsEntryAvailable(2));
    EXPECT_TRUE(source.IsEntryAvailable(15));
    EXPECT_FALSE(source.IsEntryAvailable(5));
    EXPECT_EQ(source.GetNumCheckouts(), 3);
    // Emptied before the source is destroyed, so that nothing meets the null entries.
    source.m_mapCheckedOut.clear();
    source.m_mapLoadedEntries.clear();
    // Never opened: destroying writes nothing and frees nothing twice.
    source.ODBC_Destroy();
    source.ODBC_Destroy();
}

TEST(ODBCFormats, DurationsAsTheProgressTextsShowThem)
{
    struct
    {
        int n;
        // Below a minute the text is plain seconds, negative ones included. From 60 it is mm:ss,
        // and from 3600 hours are put in front without padding. Hours do not turn into days: 90061
        // = 25 * 3600 + 61 gives 25:01:01.
        const wchar_t* s;
    } aCases[] = {{0, L"0s"},          {59, L"59s"},          {-5, L"-5s"},           {60, L"01:00"},   {62, L"01:02"},
                  {3599, L"59:59"},    {3600, L"1:00:00"},    {3725, L"1:02:05"},     {90061, L"25:01:01"}};
    for (const auto& c : aCases)
        EXPECT_EQ(tFormatDuration(c.n), c.s) << c.n;
}

TEST(ODBCFormats, IntegerListsAndPrivilegeTexts)
{
    struct
    {
        const wchar_t* sText;
        // Parts that are not whole numbers are dropped, so "7x" gives nothing rather than 7.
        // 4294967297 is 2^32 + 1 and comes out as 1, its low 32 bits.
        std::vector<int> a;
    } aParse[] = {{L"200,abc,,400", {200, 400}}, {L"", {}}, {L"5", {5}}, {L"-3,7x,8", {-3, 8}}, {L"4294967297", {1}}};
    for (const auto& c : aParse)
        EXPECT_EQ(tStringToIntList(c.sText), c.a) << Narrow(c.sText);
    EXPECT_EQ(tIntListToString({}), L"");
    EXPECT_EQ(tIntListToString({5}), L"5");
    EXPECT_EQ(tIntListToString({200, 400, -1}), L"200,400,-1");

    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    tcUserManager* pManager = doc.GetUserManager();
    ASSERT_TRUE(pManager);
    ASSERT_EQ(pManager->m_aPrivilegeTypes.size(), 6u);
    tcUser user;
    EXPECT_EQ(tGetRevokedPrivilegesString(&doc, &user), L"");
    // The text names what the user may not do: 200 and 400 are withdrawn and other privileges
    // stay.
    tSetPrivilegesFromString(&user, L"200,400");
    EXPECT_FALSE(user.HasPrivilege(PRIVILEGE_MANAGE_USERS));
    EXPECT_FALSE(user.HasPrivilege(PRIVILEGE_EXPORT));
    EXPECT_TRUE(user.HasPrivilege(PRIVILEGE_EDIT_ENTRIES));
    // Needs the document, whose user manager holds the list of privilege types. The text comes
    // back just as it was set.
    EXPECT_EQ(tGetRevokedPrivilegesString(&doc, &user), L"200,400");
    tSetPrivilegesFromString(&user, L"");
    EXPECT_EQ(tGetRevokedPrivilegesString(&doc, &user), L"");
    doc.DeleteDoc();
}

TEST(ODBCSettings, TheThreadCountIsClampedToOneToSixtyFour)
{
    // Remembers whether this test made the settings file, as only then may it delete it at the
    // end.
    const bool bOwnConfig = !g_pConfig;
    if (bOwnConfig)
        tCreateSettingsFile(MakeTempDir("conf") + "/wqTerm.conf");
    ASSERT_TRUE(g_pConfig);
    // hardware_concurrency may return 0 when the number is unknown; the default is then 2. With 8
    // processors it is 10, and from 62 on the limit of 64 applies.
    const int nDefault = static_cast<int>(std::thread::hardware_concurrency()) + 2;
    g_pConfig->DeleteEntry(L"/Settings/ODBCNumThreads");
    EXPECT_EQ(tODBCNumThreads(), std::min(nDefault, 64));
    struct
    {
        long nStored;
        // Both ends are covered: 0 and -3 are raised to 1, 64 stays, and 65 is cut to 64.
        int nThreads;
    } aCases[] = {{-3, 1}, {0, 1}, {1, 1}, {12, 12}, {64, 64}, {65, 64}, {100000, 64}};
    for (const auto& c : aCases)
    {
        g_pConfig->Write(L"/Settings/ODBCNumThreads", c.nStored);
        EXPECT_EQ(tODBCNumThreads(), c.nThreads) << c.nStored;
        // Built after the setting is written, since the count is read once, in the constructor.
        tcODBC source;
        EXPECT_EQ(source.m_nNumThreads, c.nThreads) << "read by the constructor";
    }
    g_pConfig->DeleteEntry(L"/Settings/ODBCNumThreads");
    if (bOwnConfig)
        tDeleteSettingsFile();
}

TEST(ODBCSource, TheCurrentIOIsADatabaseOnlyForTheTwoDatabaseKinds)
{
    tcDocument doc;
    EXPECT_FALSE(tIsCurrentIODatabase(nullptr));
    // Kept so it can be put back at the end: the application holds a plain pointer, and the source
    // is destroyed when the test returns.
    tcIO* pOld = tApp()->GetCurrentIO();
    tApp()->AppSetIO(nullptr);
    EXPECT_FALSE(tIsCurrentIODatabase(&doc)) << "no current IO object";
    tcODBC source;
    tApp()->AppSetIO(&source);
    for (size_t i = 0; i < g_nIORegistrations; ++i)
    {
        const tsIORegistration& row = g_aIORegistrations[i];
        if (!row.pGUID)
            continue;
        // One source plays each registered kind in turn, so the answer has to depend on the type
        // it reports and not on its class.
        source.SetDatasourceType(*row.pGUID);
        const std::wstring sTag = row.sTag;
        // Goes through the whole registration table, so a new kind with another tag is expected to
        // count as no database.
        EXPECT_EQ(tIsCurrentIODatabase(&doc), sTag == L"odbc" || sTag == L"cached") << Narrow(sTag);
    }
    EXPECT_FALSE(tIsCurrentIODatabase(nullptr));
    tApp()->AppSetIO(pOld);
}

TEST(ODBCSource, AnEntryInTheCheckoutSetIsNeverMarkedLoaded)
{
    tcODBC source;
    tcEntry held, other;
    held.SetID(3);
    other.SetID(4);
    source.m_mapCheckedOut[3] = &held;
    // The result is true although nothing is added: an entry that is checked out counts as dealt
    // with, and one ID must not stand in both maps.
    EXPECT_TRUE(source.MarkNodeAsLoaded(&held));
    EXPECT_TRUE(source.m_mapLoadedEntries.empty());
    EXPECT_TRUE(source.MarkNodeAsLoaded(&other));
    EXPECT_EQ(source.m_mapLoadedEntries.count(4), 1u);
    EXPECT_TRUE(source.MarkNodeAsNotLoaded(&other));
    EXPECT_TRUE(source.m_mapLoadedEntries.empty());
    // The map holds the address of a local entry that is destroyed before the source, so it is
    // emptied first.
    source.m_mapCheckedOut.clear();
}

TEST(ODBCSource, DestroyingWithoutALoggedOnUserWritesNothing)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tPrefix();
    {
        auto p = tMakeSource(info, sPrefix, 0);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->SetupTables());
        p->OpenTables(true);
        ASSERT_TRUE(p->CreateTables());
        ASSERT_TRUE(tWriteDocumentRow(*p, ODBC_SCHEMA_VERSION));
        // The row is written with its logged-in mark already at 1, so a logout by the destructor
        // would show as a 0.
        ASSERT_TRUE(p->m_pUsersTable->InsertRow("?????????", 7, L"ann", L"", L"", L"", 1, L"", L"", 0));
        ASSERT_TRUE(p->m_pDb->CommitTrans());
        // No document attached: the destructor leaves the row alone.
    }
    auto p = tMakeSource(info, sPrefix, 0);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetupTables());
    ASSERT_TRUE(p->OpenTables(false));
    ASSERT_TRUE(p->m_pUsersTable->StartRead(L"", L"user_id = 7"));
    ASSERT_TRUE(p->m_pUsersTable->SelectNext());
    EXPECT_EQ(p->m_pUsersTable->GetInt(5), 1);
    p->m_pUsersTable->ClearBulkQueryBuffers(true);
}

TEST(ODBCSource, DestroyingMarksTheLoggedOnUserLoggedOut)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tPrefix();
    // Lives outside the block below, because the source still needs the document and its user
    // while it is being destroyed.
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    tcUser* pUser = doc.GetUserManager()->AddUserLoad(7, L"ann", L"", L"Ann", L"");
    ASSERT_TRUE(pUser);
    // Logs the user on without a password. The ID 7 has to match the row inserted below, as the
    // destructor finds the row by the user's ID.
    doc.GetUserManager()->ForceLogon(pUser);
    {
        auto p = tMakeSource(info, sPrefix, 0);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->SetupTables());
        p->OpenTables(true);
        ASSERT_TRUE(p->CreateTables());
        ASSERT_TRUE(tWriteDocumentRow(*p, ODBC_SCHEMA_VERSION));
        ASSERT_TRUE(p->m_pUsersTable->InsertRow("?????????", 7, L"ann", L"", L"", L"", 0, L"", L"", 0));
        ASSERT_TRUE(p->m_pDb->CommitTrans());
        p->SetDoc(&doc);
        // Raises the mark from the 0 it was inserted with. Without this step the 0 read at the end
        // would prove nothing.
        p->SetUserLoggedInState(7, 1);
    }
    auto p = tMakeSource(info, sPrefix, 0);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetupTables());
    ASSERT_TRUE(p->OpenTables(false));
    ASSERT_TRUE(p->m_pUsersTable->StartRead(L"", L"user_id = 7"));
    ASSERT_TRUE(p->m_pUsersTable->SelectNext());
    // Read by a second source after the first is gone, so the logout must have been committed and
    // not just carried out.
    EXPECT_EQ(p->m_pUsersTable->GetInt(5), 0);
    p->m_pUsersTable->ClearBulkQueryBuffers(true);
    doc.DeleteDoc();
}
