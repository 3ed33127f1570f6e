/*
 * Checks how publishing settings are declared, stored and turned into a usable context. The
 * profile tests build a document with a chosen number of sections, store a few properties, run
 * InitDocumentProperties and look at what was added, kept or moved. The settings tests do the same
 * for the local preferences, their default replacement table and their descriptions. The context
 * tests cover table names, ID ranges, batch sizes and the refusal of unfit names, and run the
 * create statements on a MariaDB server.
 */
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingOptions.h"

#include "vkExportFixture.h"
#include "vkOnlineTestSupport.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "commands/vkStartupSettings.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace
{
// Properties of a document with nSections sections.
struct tsProfileDoc
{
    // Brings the fixture to the wanted number of sections, cutting from the end or adding empty
    // ones. The member f is built by its initialiser before this body runs. A removed section is
    // owned by m_apRemoved from then on, because the root no longer holds it.
    explicit tsProfileDoc(int nSections)
    {
        while (f.pRoot->GetNumSections() > nSections)
        {
            tcNode* p = f.pRoot->GetChild(static_cast<int>(f.pRoot->GetNumChildren()) - 1);
            f.pRoot->RemoveChild(p);
            m_apRemoved.emplace_back(p);
        }
        while (f.pRoot->GetNumSections() < nSections)
            f.pRoot->AddLanguage(L"Extra", 0);
    }
    tcProperties* Props() { return f.doc.GetProperties(); }
    // The lambda is there to change one field of the fixture options in an initialiser: these
    // tests need sections but no entries.
    tcExportFixture f{[] {
        tsExportFixtureOptions o;
        o.bEntries = false;
        return o;
    }()};
    // Detached sections, freed before the document.
    std::vector<std::unique_ptr<tcNode>> m_apRemoved;
};
}

TEST(OnlinePublishingProfiles, ProfileOneWithoutCountGetsCountOneAndItsKeys)
{
    tsProfileDoc d(2);
    // A key is stored for profile 1 while no count exists, and the declaration has to conclude
    // that there is one profile.
    d.Props()->SetProperty(tTYPE_STRING, L"OnlinePublishing/1", L"TablePrefix", L"dict");
    InitDocumentProperties(d.Props(), &d.f.doc);
    // The fallback 99 would show up if the count had not been declared.
    EXPECT_EQ(d.Props()->GetInt(L"OnlinePublishing", L"NumProfiles", 99), 1u);
    EXPECT_EQ(d.Props()->GetStringS(L"OnlinePublishing/1", L"TablePrefix", L"?"), L"dict");
    EXPECT_TRUE(d.Props()->PropertyExists(L"OnlinePublishing/1", L"PublishURL"));
    EXPECT_TRUE(d.Props()->PropertyExists(L"OnlinePublishing/1/IndexGen", L"Replacements"));
    EXPECT_FALSE(d.Props()->PathExists(L"OnlinePublishing/2"));
}

TEST(OnlinePublishingProfiles, NoProfilesDeclaresOnlyTheCount)
{
    tsProfileDoc d(3);
    InitDocumentProperties(d.Props(), &d.f.doc);
    EXPECT_TRUE(d.Props()->PropertyExists(L"OnlinePublishing", L"NumProfiles"));
    EXPECT_FALSE(d.Props()->PropertyExists(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection"));
    EXPECT_FALSE(d.Props()->PathExists(L"OnlinePublishing/1"));
    // Null properties and a null document must be accepted without a crash.
    InitDocumentProperties(nullptr, nullptr);
}

TEST(OnlinePublishingProfiles, AutoIncrementDefaultsByTheSectionCountAndKeepsAStoredValue)
{
    // Without a stored value the switch comes on for three sections and stays off for two; a
    // stored value wins in both directions.
    const struct
    {
        int nSections;
        const wchar_t* sStored;
        bool bExpected;
    } kCases[] = {{3, nullptr, true}, {2, nullptr, false}, {3, L"OFF", false}, {2, L"ON", true}};
    for (const auto& c : kCases)
    {
        tsProfileDoc d(c.nSections);
        // At least one profile is needed, since with none the switch is not declared at all.
        d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"1");
        if (c.sStored)
            d.Props()->SetProperty(tTYPE_BOOL, L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", c.sStored);
        InitDocumentProperties(d.Props(), &d.f.doc);
        // The fallback is the opposite of the expected value, so an undeclared property fails the
        // row and cannot pass by chance.
        EXPECT_EQ(d.Props()->GetBool(L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", !c.bExpected),
                  c.bExpected)
            << c.nSections << " " << (c.sStored ? "stored" : "new");
    }
}

TEST(OnlinePublishingProfiles, CountsOfSixtyFourAndMoreLoseSixtyFour)
{
    // Negative counts become 0 and values up to 63 stay as they are. From 64 on, 64 is taken off:
    // 64 gives 0 and 70 gives 6.
    const struct
    {
        int nStored;
        int nProfiles;
    } kCases[] = {{-3, 0}, {0, 0}, {2, 2}, {63, 63}, {64, 0}, {70, 6}};
    for (const auto& c : kCases)
    {
        tcProperties props;
        props.SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", std::to_wstring(c.nStored));
        EXPECT_EQ(tGetOnlineProfileCount(&props), c.nProfiles) << c.nStored;
    }
    tsProfileDoc d(2);
    // 66 stands for two profiles, so the declaration creates profile 2 and stops before 3.
    d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"66");
    InitDocumentProperties(d.Props(), &d.f.doc);
    EXPECT_TRUE(d.Props()->PathExists(L"OnlinePublishing/2"));
    EXPECT_FALSE(d.Props()->PathExists(L"OnlinePublishing/3"));
}

TEST(OnlinePublishingProfiles, SuffixesDefaultIsBangCarriageReturnQuestionMark)
{
    tsProfileDoc d(1);
    d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"1");
    InitDocumentProperties(d.Props(), &d.f.doc);
    // The two suffixes are separated by a bare carriage return, which tGetLines accepts as a line
    // end, so the default reads back as two suffixes.
    EXPECT_EQ(d.Props()->GetStringS(L"OnlinePublishing/1/IndexGen", L"Suffixes", L""), L"!\r?");
    EXPECT_EQ(tGetLines(L"!\r?"), (std::vector<std::wstring>{L"!", L"?"}));
    EXPECT_EQ(d.Props()->GetStringS(L"OnlinePublishing/1/IndexGen", L"Replacements", L""), DefaultReplacementsString());
}

TEST(OnlinePublishingProfiles, ClearPasswordOfAnOldDocumentMovesIntoTheStore)
{
    // The memory store keeps the test away from the credentials of the user who runs it.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    tsProfileDoc d(1);
    // The path has to be set before the properties are declared: the password is filed under it,
    // as the lookup from another path at the end shows.
    d.f.doc.SetDocumentPath(L"/tmp/old-document.wqt");
    d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"2");
    d.Props()->SetProperty(tTYPE_STRING, L"OnlinePublishing/2", L"PublishURLPassword", L"s3cret");
    InitDocumentProperties(d.Props(), &d.f.doc);
    // After the move the property still exists but is empty, so the password is no longer saved
    // with the document.
    EXPECT_EQ(d.Props()->GetStringS(L"OnlinePublishing/2", L"PublishURLPassword", L"?"), L"");
    std::wstring s;
    EXPECT_TRUE(tGetOnlineProfilePassword(&d.f.doc, 2, s));
    EXPECT_EQ(s, L"s3cret");
    // Passwords are kept per profile: the one of profile 2 is not returned for profile 1.
    EXPECT_FALSE(tGetOnlineProfilePassword(&d.f.doc, 1, s));
    // Another document under another path does not see it.
    tsProfileDoc other(1);
    other.f.doc.SetDocumentPath(L"/tmp/another.wqt");
    EXPECT_FALSE(tGetOnlineProfilePassword(&other.f.doc, 2, s));
}

TEST(OnlinePublishingProfiles, WithoutAStoreTheClearPasswordStaysAndIsStillUsed)
{
    // With no store to move it to, the password must stay in the document's properties, or it
    // would be lost.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_NONE);
    tsProfileDoc d(1);
    d.f.doc.SetDocumentPath(L"/tmp/no-store.wqt");
    d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"1");
    d.Props()->SetProperty(tTYPE_STRING, L"OnlinePublishing/1", L"PublishURLPassword", L"kept");
    InitDocumentProperties(d.Props(), &d.f.doc);
    std::wstring s;
    EXPECT_TRUE(tGetOnlineProfilePassword(&d.f.doc, 1, s));
    EXPECT_EQ(s, L"kept");
    // The choice of store outlives the test, so later tests in the same process get the memory
    // store.
    tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
}

TEST(OnlinePublishingSettings, DefaultReplacementsHoldFiftyFiveLines)
{
    std::map<std::wstring, std::wstring> aMap;
    GetDefaultReplacements(aMap);
    EXPECT_EQ(aMap.size(), 55u);
    EXPECT_EQ(aMap[L"\u00C4"], L"a");
    EXPECT_EQ(aMap[L"\u0160"], L"s");
    EXPECT_EQ(aMap[L"\u01D4"], L"u");
    for (const wchar_t* s : {L"'", L".", L"\u2019"})
    {
        // The presence check has to come first: aMap[s] would insert an absent key with an empty
        // value and the comparison would then pass.
        ASSERT_TRUE(aMap.count(s));
        EXPECT_EQ(aMap[s], L"");
    }
    const std::wstring sText = DefaultReplacementsString();
    // Each pair is one line, "key,value" and a line feed, so a character that is merely removed
    // gives a line such as "'," with nothing after the comma. The start, the end and two whole
    // lines are compared; the leading line feed in the searches makes sure a line is matched from
    // its beginning.
    EXPECT_EQ(std::count(sText.begin(), sText.end(), L'\n'), 55);
    EXPECT_EQ(sText.substr(0, 6), L"',\n.,\n");
    EXPECT_EQ(sText.substr(sText.size() - 3), L"\u2019,\n");
    EXPECT_NE(sText.find(L"\n\u00C4,a\n"), std::wstring::npos);
    EXPECT_NE(sText.find(L"\n\u0160,s\n"), std::wstring::npos);
}

TEST(OnlinePublishingSettings, LocalSettingsDeclareThirtyFiveWithTheReplacementTable)
{
    tcProperties options;
    InitLocalSettings(options);
    EXPECT_EQ(options.GetNumProperties(), 35u);
    EXPECT_EQ(options.GetStringS(L"/Exporters/OnlinePublishing/IndexGen", L"Replacements", L""),
              DefaultReplacementsString());
    EXPECT_EQ(options.GetStringS(L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes", L""), L"!\r?");
    // The folder path ends in a slash here and in the description table of the next test.
    const int n = options.FindPropertyIndex(L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript");
    // The index is negative when the property is not found, so it is checked before it is used.
    ASSERT_GE(n, 0);
    EXPECT_EQ(options.GetPropertyVar(n).GetMetatype(), tMETATYPE_LUASCRIPT);
    // A stored value survives a later declaration.
    options.SetStringW(L"/Exporters/OnlinePublishing", L"TablePrefix", L"mine");
    // Declaring again must fill gaps without touching what is stored; the prefix set just before
    // has to come through.
    InitLocalSettings(options);
    EXPECT_EQ(options.GetStringS(L"/Exporters/OnlinePublishing", L"TablePrefix", L""), L"mine");
    // The start-up batch declares them through the same routine.
    tcProperties startup;
    tDeclareStartupSettings(startup);
    EXPECT_EQ(startup.GetStringS(L"/Exporters/OnlinePublishing/IndexGen", L"Replacements", L""),
              DefaultReplacementsString());
}

TEST(OnlinePublishingSettings, PreferencesAndProfilesShowTheirDescriptionsAsWritten)
{
    tcProperties options;
    InitLocalSettings(options);
    tsProfileDoc d(2);
    // One profile is enough to have the keys under OnlinePublishing/1 declared.
    d.Props()->SetProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", L"1");
    InitDocumentProperties(d.Props(), &d.f.doc);
    const struct
    {
        tcProperties* pSet;
        const wchar_t* sPath;
        const wchar_t* sKey;
        const wchar_t* sDescription;
    } aRows[] = {
        {&options, L"/Exporters/OnlinePublishing", L"StyleSet", L"[Optional] Set of styles to use during export"},
        {&options, L"/Exporters/OnlinePublishing", L"EntryIDMax", L"Upper value of ID range for title"},
        {&options, L"/Exporters/OnlinePublishing", L"Charset",
         L"Connection encoding (MySQL 'SET NAMES') - if you have problems with utf8mb4 try utf8 or vice versa"},
        {&options, L"/Exporters/OnlinePublishing", L"TableCollation", L"Table collation specified during table create"},
        {&options, L"/Exporters/OnlinePublishing/Sounds", L"AudioTagNoDownload",
         L"If exporting HTML5 audio tag, add 'nodownload' option"},
        {&options, L"/Exporters/OnlinePublishing/Tables", L"GenerateTableReverseIndex",
         L"tableprefix+ii [Optional][Advanced] This should usually be ON. By default all tables are generated, but you "
         L"can use this to optionally disable this if not needed for a particular application"},
        {&options, L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript",
         L"[Optional][Advanced] Run this Lua script when the export (publish) is complete"},
        // Profile keys share the preference's description.
        {d.Props(), L"OnlinePublishing/1", L"TitleIDQuery",
         L"[Optional][Advanced] Use this tQuery expression to determine title ID"},
        {d.Props(), L"OnlinePublishing/1/IndexGen", L"Suffixes",
         L"[Optional] Common suffixes to strip from end of strings when generating search index (e.g. 'call "
         L"someone' => index as 'call', etc.)"},
    };
    for (const auto& row : aRows)
    {
        // Names the row in any failure below, as the comparison alone would not tell which
        // property it belongs to.
        SCOPED_TRACE(wxString(row.sPath) + L" " + row.sKey);
        const int nIndex = row.pSet->FindPropertyIndex(row.sPath, row.sKey);
        // An undeclared property ends the whole test here, so the rows after it are not looked at.
        ASSERT_GE(nIndex, 0);
        EXPECT_EQ(row.pSet->GetPropertyVar(static_cast<unsigned>(nIndex)).GetDescription(), row.sDescription);
    }
    const int nImages = options.FindPropertyIndex(L"/Exporters/OnlinePublishing", L"OverridePathImages");
    ASSERT_GE(nImages, 0);
    const std::wstring sImages = options.GetPropertyVar(static_cast<unsigned>(nImages)).GetDescription();
    // For this long description just the passage with the two example folders is compared.
    EXPECT_NE(sImages.find(L"\"./Images\" but on the server it should be e.g. \"/data/images/\""), std::wstring::npos);
}

TEST(OnlinePublishingSettings, FreshRecordDefaults)
{
    tsOnlinePublishingOptions o;
    EXPECT_EQ(o.m_nEntryIDBase, 10000000u);
    // The maximum is smaller than the base because it is the width of the range, not an ID: the
    // last ID is the base plus this value.
    EXPECT_EQ(o.m_nEntryIDMax, 9999999u);
    EXPECT_EQ(o.m_sOutputFolder, L"/");
    EXPECT_TRUE(o.m_bUpdateIndexes);
    EXPECT_FALSE(o.m_bOutputDeleteEntries);
    o.m_aPrefixes.push_back(L"to ");
    // A copied record has its own list of prefixes with equal contents.
    tsOnlinePublishingOptions copy = o;
    EXPECT_EQ(copy.m_aPrefixes, o.m_aPrefixes);
}

TEST(OnlinePublishingSettings, LinesSplitOnEveryLineEndAndDropEmptiesAndRepeats)
{
    // A carriage return with line feed, a lone line feed and a lone carriage return each end a
    // line. The empty line goes, the second "a" is a repeat and goes too, and the others keep the
    // order in which they first came.
    EXPECT_EQ(tGetLines(L"a\r\nb\n\nc\ra\r\n"), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_TRUE(tGetLines(L"").empty());
}

TEST(OnlinePublishingContext, TableNamesIdRangesAndBatchSizes)
{
    tsOnlinePublishingContext ctx;
    // The prefix is set by hand, so this test needs no prepared context and writes no files.
    ctx.m_sTablePrefixUTF8 = "t";
    EXPECT_EQ(GetQuotedTableName(ctx, "f"), "`tf`");
    tsOnlinePublishingOptions o;
    // With the default width of 9,999,999 the base 20,000,000 gives the last ID 29,999,999.
    o.m_nEntryIDBase = 20000000;
    EXPECT_EQ(tGetOnlineEntryIDFirst(o), 20000000u);
    EXPECT_EQ(tGetOnlineEntryIDLast(o), 29999999u);
    // Sizes are held between 10,000 and 10,000,000: 0 and 9,999 rise to the lower limit,
    // 10,000,001 falls to the upper one, and values in between are kept.
    for (auto [nIn, nOut] : {std::pair<uint32_t, uint32_t>{0, 10000}, {9999, 10000}, {50000, 50000},
                             {10000000, 10000000}, {10000001, 10000000}})
    {
        o.m_nBatchSize = nIn;
        EXPECT_EQ(tGetOnlineBatchSize(o), nOut) << nIn;
    }
    EXPECT_EQ(tGetOnlineTableOptions(o), " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci");
    // An empty collation drops the whole COLLATE clause, so the server's default for the charset
    // applies.
    o.m_sTableCollation.clear();
    EXPECT_EQ(tGetOnlineTableOptions(o), " DEFAULT CHARSET=utf8mb4");
}

TEST(OnlinePublishingContext, HostilePrefixOrCharsetIsRefusedAndNothingIsWritten)
{
    const struct
    {
        const wchar_t* sPrefix;
        const wchar_t* sCharset;
        const wchar_t* sTableCharset;
        const wchar_t* sCollation;
        bool bAccepted;
        const char* sPrefix8;
    } kCases[] = {
        {L"t", L"utf8mb4", L"utf8mb4", L"utf8mb4_general_ci", true, "t"},
        {L" 't x\"\t", L"utf8mb4", L"utf8mb4", L"utf8mb4_general_ci", true, "tx"},
        {L"t`; DROP TABLE users; --", L"utf8mb4", L"utf8mb4", L"utf8mb4_general_ci", false, ""},
        {L"t\u00E9", L"utf8mb4", L"utf8mb4", L"utf8mb4_general_ci", false, ""},
        {L"t", L"utf8mb4; DROP DATABASE x", L"utf8mb4", L"utf8mb4_general_ci", false, ""},
        {L"t", L"utf8mb4", L"latin1 COMMENT='x'", L"utf8mb4_general_ci", false, ""},
        {L"t", L"utf8mb4", L"utf8mb4", L"x)--", false, ""},
    };
    for (const auto& c : kCases)
    {
        const std::string sDir = MakeTempDir("ctx_names");
        tsOnlinePublishingOptions o;
        // The output folder does not exist yet. An empty parent after a refusal thus shows that
        // the names were checked before the folder was made.
        o.m_sOutputFolder = tFromUTF8(sDir + "/out");
        o.m_sTablePrefix = c.sPrefix;
        o.m_sCharset = c.sCharset;
        o.m_sTableCharset = c.sTableCharset;
        o.m_sTableCollation = c.sCollation;
        tsOnlinePublishingContext ctx;
        std::wstring sError;
        EXPECT_EQ(tPrepareOnlineContext(ctx, nullptr, o, sError), c.bAccepted) << Narrow(c.sPrefix);
        if (c.bAccepted)
        {
            EXPECT_EQ(ctx.m_sTablePrefixUTF8, c.sPrefix8);
            EXPECT_TRUE(ctx.m_Writer.IsOpen());
        }
        else
        {
            EXPECT_NE(sError.find(L"may hold only"), std::wstring::npos);
            EXPECT_FALSE(ctx.m_Writer.IsOpen());
            EXPECT_TRUE(ListFiles(sDir).empty()) << "nothing written";
        }
    }
}

TEST(OnlinePublishingContext, CreateStatementsRunInMariaDB)
{
    QUARN_NEED_MARIADB(pServer);
    const std::string sDir = MakeTempDir("ctx_create");
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sDir);
    o.m_sTablePrefix = L"cr_";
    tsOnlinePublishingContext ctx;
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, nullptr, o, sError));
    const std::vector<std::string> a = tGetOnlineCreateStatements(ctx);
    ASSERT_EQ(a.size(), 8u);
    // The statement is passed as an argument and not as the format, so a percent sign in it would
    // be written unchanged.
    for (const std::string& s : a)
        ctx.m_Writer.WriteLine("%s", s.c_str());
    // The file has to be closed before the server reads it under its final name.
    ctx.m_Writer.Close();
    std::string sOut;
    ASSERT_EQ(pServer->RunFile(sDir + "/db0001_utf8.sql", &sOut), 0) << sOut;
    // In LIKE a bare underscore matches any character, so it is escaped to find just the tables
    // with this prefix. The sorting inside GROUP_CONCAT makes the joined list the same on each
    // run.
    EXPECT_EQ(pServer->QueryValue("SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM information_schema.tables "
                                  "WHERE table_schema='quarn' AND table_name LIKE 'cr\\_%'"),
              "cr_e,cr_f,cr_g,cr_i,cr_ii,cr_j,cr_l,cr_r");
    EXPECT_EQ(pServer->QueryValue("SELECT table_collation FROM information_schema.tables WHERE table_schema='quarn' "
                                  "AND table_name='cr_e'"),
              "utf8mb4_general_ci");

    tsOnlinePublishingContext ctx2;
    // These four switches take away five of the eight tables, so the number of switches cannot be
    // used to work out the number of statements.
    o.m_bGenerateTableFullText = false;
    o.m_bGenerateTableRefs = false;
    o.m_bGenerateTableReverseIndex = false;
    o.m_bGenerateTableList = false;
    ASSERT_TRUE(tPrepareOnlineContext(ctx2, nullptr, o, sError));
    EXPECT_EQ(tGetOnlineCreateStatements(ctx2).size(), 3u);
    // The flag is set in the context's own record, which the statements are made from, so no
    // second preparation is needed. The list switch is still off, yet the count rises from 3 to 4.
    ctx2.m_Options.m_bTermDocument = true;
    EXPECT_EQ(tGetOnlineCreateStatements(ctx2).size(), 4u) << "a termbase always gets its entry list";
}
