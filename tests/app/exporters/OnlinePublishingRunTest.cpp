/*
 * Drives the online publishing run and checks what it leaves behind: SQL command files, a
 * stylesheet, prompts and result codes. Some tests prepare a context, call one export stage, close
 * the writer and read the files back as joined text; others call Export_OnlinePublishing from end
 * to end, where 1 means the run went through, 0 that the user declined and -1 that the output
 * folder could not be had. One test feeds the files to a MariaDB server and compares its rows with
 * those parsed from the INSERT statements. Prompts are answered through process-wide hooks and
 * flags, so a test that sets them has to put them back before the next one runs.
 */
#include "exporters/OnlineExportOptions.h"
#include "exporters/OnlinePublishingContext.h"
#include "exporters/OnlinePublishingRun.h"
#include "exporters/OnlinePublishingUpload.h"

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkOnlineTestSupport.h"
#include "vkTestSchema.h"

#include "../../../scripts/bench/vkBenchTermbase.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkStyle.h"

#include <wx/defs.h>

#include <gtest/gtest.h>

#include <map>

using namespace qtest;

namespace
{
// Every command file's text, the files joined by "|".
std::string tJoinedFiles(const tsOnlinePublishingContext& ctx)
{
    // The writer has to be closed before this is called, as the files are read back from disk. An
    // empty file still adds its separator, so a trailing "|" shows that the last file was opened
    // but got no text.
    std::string s;
    for (size_t i = 0; i < ctx.m_Writer.m_asFiles.size(); ++i)
        s += (i ? "|" : "") + ReadFile(tToUTF8(ctx.m_Writer.m_asFiles[i]));
    return s;
}

// Splits the joined text at line ends and at the "|" between files, so a statement that opens a
// file is found as a line of its own. A statement containing "|" would be cut in two.
std::vector<std::string> tLinesWith(const std::string& sAll, const std::string& sWhat)
{
    std::vector<std::string> a;
    size_t nStart = 0;
    while (nStart < sAll.size())
    {
        size_t nEnd = sAll.find_first_of("\n|", nStart);
        if (nEnd == std::string::npos)
            nEnd = sAll.size();
        const std::string sLine = sAll.substr(nStart, nEnd - nStart);
        if (sLine.find(sWhat) != std::string::npos)
            a.push_back(sLine);
        // Steps over the separator. When the last line has no separator, nEnd is the text's size
        // and this ends the loop.
        nStart = nEnd + 1;
    }
    return a;
}

// The short prefix "t" gives table names such as `te` and `tii`. The tests search for them with
// their backquotes, so that `ti` does not also match `tii`.
tsOnlinePublishingOptions tOptionsIn(const std::string& sDir)
{
    tsOnlinePublishingOptions o;
    o.m_sOutputFolder = tFromUTF8(sDir);
    o.m_sTablePrefix = L"t";
    return o;
}

// User interaction on with a scripted answerer for the scope.
struct tsAnswering
{
    // The answerer holds this object's address, so the object must stay where it was built until
    // its destructor takes the answerer out again.
    explicit tsAnswering(std::vector<int> aAnswers) : m_aAnswers(std::move(aAnswers))
    {
        m_bOldNoUser = g_App.GetNoUserInteraction();
        g_App.SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            // The question is recorded first, so the count less one is the index of its answer.
            // With {wxYES, wxNO}, the second question gives size 2 and takes answer 1; a third
            // would fall back to the prompt's own default.
            m_asAsked.push_back(sText);
            return m_asAsked.size() <= m_aAnswers.size() ? m_aAnswers[m_asAsked.size() - 1] : nDefault;
        });
    }
    ~tsAnswering()
    {
        // The answerer goes first, because it points into this object. Both flags are then set
        // from the one saved application value, which expects the two to have agreed beforehand.
        tPromptSetAnswerer(nullptr);
        g_App.SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
    }
    std::vector<int> m_aAnswers;
    std::vector<std::wstring> m_asAsked;
    bool m_bOldNoUser = false;
};
}

// A title owns 10000000 entry IDs from its base, and the deletes must cover that range without a
// gap in steps of the batch size. ExportFirst is enough here, as it writes the deletes.
TEST(OnlinePublishingRun, DeleteBatchesCoverTheWholeTitleRangeInBatchSizedFiles)
{
    // A batch of 50000 gives 10000000 / 50000 = 200 steps. One of 5000 is raised to 10000, hence
    // 1000 steps and a first range ending at 9999. One of 4000000000 is cut to the title's range,
    // which leaves a single step.
    const struct
    {
        uint32_t nBatch;
        uint32_t nBase;
        // Number of delete steps expected; each of the eight tables gets one statement per step.
        size_t nBatches;
        const char* sFirstI;
        const char* sLastI;
        // The entries table is deleted with a half-open range, so its upper bound is one above the
        // inclusive BETWEEN bound. At the highest base that bound is 4294967296, which no longer
        // fits 32 bits.
        const char* sLastE;
    } kCases[] = {
        {50000, 0, 200, "BETWEEN 0 AND 49999;", "BETWEEN 9950000 AND 9999999;", "(entry_id>=9950000) AND (entry_id<10000000);"},
        {5000, 0, 1000, "BETWEEN 0 AND 9999;", "BETWEEN 9990000 AND 9999999;", "(entry_id>=9990000) AND (entry_id<10000000);"},
        {10000000, 20000000, 1, "BETWEEN 20000000 AND 29999999;", "BETWEEN 20000000 AND 29999999;",
         "(entry_id>=20000000) AND (entry_id<30000000);"},
        {4000000000u, 0, 1, "BETWEEN 0 AND 9999999;", "BETWEEN 0 AND 9999999;", "(entry_id>=0) AND (entry_id<10000000);"},
        // The highest base whose range still fits 32 bits; above it nothing.
        {10000000, 4284967296u, 1, "BETWEEN 4284967296 AND 4294967295;", "BETWEEN 4284967296 AND 4294967295;",
         "(entry_id>=4284967296) AND (entry_id<4294967296);"},
        {50000, 4284967297u, 0, "", "", ""},
    };
    for (const auto& c : kCases)
    {
        tcExportFixture f;
        tsOnlinePublishingContext ctx;
        tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("batches"));
        o.m_bOutputDeleteEntries = true;
        o.m_nBatchSize = c.nBatch;
        o.m_nEntryIDBase = c.nBase;
        std::wstring sError;
        ASSERT_TRUE(tPrepareOnlineContext(ctx, &f.doc, o, sError));
        ExportFirst(ctx);
        ctx.m_Writer.Close();
        const std::string sAll = tJoinedFiles(ctx);
        const auto aI = tLinesWith(sAll, "DELETE FROM `ti`");
        const auto aE = tLinesWith(sAll, "DELETE FROM `te`");
        SCOPED_TRACE(std::to_string(c.nBatch) + " from " + std::to_string(c.nBase));
        // These two counts are asserted, not just expected, because front() and back() below need
        // lists that are not empty.
        ASSERT_EQ(aI.size(), c.nBatches);
        ASSERT_EQ(aE.size(), c.nBatches);
        for (const char* sTable : {"`tj`", "`tf`", "`tg`", "`tii`", "`tr`", "`tl`"})
            EXPECT_EQ(tLinesWith(sAll, std::string("DELETE FROM ") + sTable).size(), c.nBatches) << sTable;
        // A base of 4284967297 would put the last ID at 4294967296, past 32 bits, so no delete is
        // written. The joined text then has no "|" either: the character set line stands in the
        // one file.
        if (c.nBatches == 0)
        {
            EXPECT_EQ(sAll, "SET NAMES 'utf8mb4';\n");
            continue;
        }
        EXPECT_NE(aI.front().find(c.sFirstI), std::string::npos) << aI.front();
        EXPECT_NE(aI.back().find(c.sLastI), std::string::npos) << aI.back();
        EXPECT_NE(aE.back().find(c.sLastE), std::string::npos) << aE.back();
        // Every delete closes its command file.
        EXPECT_EQ(ctx.m_Writer.m_asFiles.size(), 1 + 8 * c.nBatches);
    }
}

// Fixes the exact text and order of the deletes. With the field and reverse index tables off,
// nothing is written for `tj` and `tii`, and the entries table comes last.
TEST(OnlinePublishingRun, OneBatchTitleGivesTheseCommandFiles)
{
    tcExportFixture f;
    tsOnlinePublishingContext ctx;
    tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("golden"));
    o.m_bOutputDeleteEntries = true;
    // One batch as large as the title's range keeps the expected text to one statement per table.
    o.m_nBatchSize = 10000000;
    o.m_nEntryIDBase = 0;
    // With an empty character set the first line names utf8, where the default options give
    // utf8mb4.
    o.m_sCharset.clear();
    o.m_bGenerateTableFieldIndex = false;
    o.m_bGenerateTableReverseIndex = false;
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, &f.doc, o, sError));
    ExportFirst(ctx);
    ctx.m_Writer.Close();
    // The closing "|" stands for the empty seventh file, opened after the sixth delete closed its
    // own.
    EXPECT_EQ(tJoinedFiles(ctx), "SET NAMES 'utf8';\nDELETE FROM `ti` WHERE `entry_id` BETWEEN 0 AND 9999999;\n"
                                 "|DELETE FROM `tf` WHERE `i` BETWEEN 0 AND 9999999;\n"
                                 "|DELETE FROM `tg` WHERE `i` BETWEEN 0 AND 9999999;\n"
                                 "|DELETE FROM `tr` WHERE (entry_id>=0) AND (entry_id<10000000);\n"
                                 "|DELETE FROM `tl` WHERE (entry_id>=0) AND (entry_id<10000000);\n"
                                 "|DELETE FROM `te` WHERE (entry_id>=0) AND (entry_id<10000000);\n"
                                 "|");
}

// With the full-text, field index and reference tables off, ExportLast must leave those tables
// alone and treat just `ti`, `tl` and `tii`.
TEST(OnlinePublishingRun, IndexAndOptimiseStatementsOfTheTablesPresent)
{
    tcExportFixture f;
    tsOnlinePublishingContext ctx;
    tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("last"));
    o.m_bGenerateTableFullText = false;
    o.m_bGenerateTableFieldIndex = false;
    o.m_bGenerateTableRefs = false;
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, &f.doc, o, sError));
    ExportLast(ctx);
    ctx.m_Writer.Close();
    // Each index change in a file of its own, run only when the catalogue
    // says the index is there (a drop) or missing (an addition).
    const std::string sJoined = tJoinedFiles(ctx);
    // Boils each guarded change down to its condition and its statement, so that the comparison
    // does not depend on the SQL wrapped around them.
    std::string sChanges;
    for (size_t n = sJoined.find("IF(COUNT(*) "); n != std::string::npos; n = sJoined.find("IF(COUNT(*) ", n + 1))
    {
        // The text searched for is 12 characters long, so n + 12 is where the condition starts, ">
        // 0" or "= 0". The statement is what stands between the next two single quotes.
        const size_t nFrom = sJoined.find('\'', n) + 1;
        sChanges += sJoined.substr(n + 12, 3) + sJoined.substr(nFrom, sJoined.find('\'', nFrom) - nFrom) + "\n";
    }
    // Each drop comes before the addition of the same index, so an index that exists is rebuilt
    // and a missing one is simply added.
    EXPECT_EQ(sChanges, "> 0ALTER TABLE `ti` DROP INDEX `s`\n= 0ALTER TABLE `ti` ADD INDEX `s` (`s`)\n"
                        "> 0ALTER TABLE `tl` DROP INDEX `entry_id`\n= 0ALTER TABLE `tl` ADD INDEX `entry_id` (`entry_id`)\n"
                        "> 0ALTER TABLE `tl` DROP INDEX `listnum`\n= 0ALTER TABLE `tl` ADD UNIQUE `listnum` (`listnum`)\n");
    // Ten separators, thus eleven files: six for the index changes and the rest for other text or
    // none.
    EXPECT_EQ(6, std::count(sJoined.begin(), sJoined.end(), '|') - 4) << sJoined;
    // The double separator means that an empty file stands between the last index change and the
    // first OPTIMIZE.
    EXPECT_NE(std::string::npos, sJoined.find("||OPTIMIZE TABLE `ti`;\n|OPTIMIZE TABLE `tl`;\n|OPTIMIZE TABLE `tii`;\n"));
}

// Uploading needs one confirmation, and a second when tables are to be dropped. Declining either
// one gives 0, and the second is not reached if the first is declined.
TEST(OnlinePublishingRun, ConfirmationsAskedWithAUserAndSkippedWithout)
{
    LoadEnglishCatalogueOnce();
    // In the second case the user agrees to the upload but declines the drop, so two questions are
    // asked and the result is still 0. In the third, Cancel counts as a refusal just as No does.
    const struct
    {
        bool bDrop;
        std::vector<int> aAnswers;
        int nResult;
        size_t nAsked;
    } kCases[] = {
        {false, {wxNO}, 0, 1},
        {true, {wxYES, wxNO}, 0, 2},
        {true, {wxCANCEL}, 0, 1},
    };
    for (const auto& c : kCases)
    {
        tcExportFixture f;
        auto* pWeb = new tcStyles(L"Web");
        f.doc.AddStyleSet(pWeb);
        // The run is told to use the style set "Web" while set 0 is current, so the check for 0
        // further down shows that the switch is undone even when the user declines.
        f.doc.SetCurrentStyleSet(0);
        const std::string sDir = MakeTempDir("confirm");
        tsOnlinePublishingOptions o = tOptionsIn(sDir);
        o.m_sPublishURL = L"https://publish.invalid/recv.php";
        o.m_sPublishPassword = L"secret";
        o.m_sStyleSet = L"Web";
        o.m_bOutputDropTables = c.bDrop;
        tsAnswering answering(c.aAnswers);
        EXPECT_EQ(Export_OnlinePublishing(&f.doc, SExportOptions(), &o), c.nResult);
        // Asserted because the checks below index into the list of questions.
        ASSERT_EQ(answering.m_asAsked.size(), c.nAsked);
        // rfind with position 0 looks at the start of the text alone, so this tests that the
        // question begins with these lines.
        EXPECT_EQ(answering.m_asAsked[0].rfind(L"You are about to upload/publish this database to:\n\nURL: "
                                               L"https://publish.invalid/recv.php\nTable prefix: t\n",
                                               0),
                  0u);
        // The question shows the address and table prefix but must not show the password.
        EXPECT_EQ(answering.m_asAsked[0].find(L"secret"), std::wstring::npos);
        EXPECT_EQ(answering.m_asAsked[0].find(L"!!!!!!!!!!!!!!!!!!\nWARNING:") != std::wstring::npos, c.bDrop);
        if (c.nAsked > 1)
        {
            EXPECT_EQ(answering.m_asAsked[1], tOnlineSecondConfirmation());
        }
        EXPECT_EQ(f.doc.GetCurrentStyleSet(), 0) << "the style set is given back";
        EXPECT_EQ(ReadFile(sDir + "/db0001_utf8.sql"), "") << "a declined run writes no statement";
        EXPECT_EQ(g_pQueueProgressDialog, nullptr);
    }
    // Without a user nothing is asked, whatever the settings.
    tcExportFixture f;
    tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("noask"));
    o.m_bOutputDropTables = o.m_bOutputCreateTables = true;
    o.m_sPublishURL = L"http://publish.invalid/recv.php";
    o.m_sPublishPassword = L"secret";
    // Counts any prompt that slips through. It returns the default, so a stray question would show
    // up as a wrong count and not block the test.
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int n) {
        ++nAsked;
        return n;
    });
    const bool bOld = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    // The files are still written and the result is 1 although the upload is refused: the missing
    // progress dialog is what shows that no sending began.
    EXPECT_EQ(Export_OnlinePublishing(&f.doc, SExportOptions(), &o), 1);
    g_App.SetNoUserInteraction(bOld);
    tPromptSetAnswerer(nullptr);
    EXPECT_EQ(nAsked, 0);
    EXPECT_EQ(g_pQueueProgressDialog, nullptr) << "plain http with a password is refused in batch mode";
}

// An entry whose computed ID lies outside the title's range must not be written, since the deletes
// of a later run would not reach its row. Here ID 0 is below 20000000, so the entry is noted as
// skipped and the run still succeeds.
TEST(OnlinePublishingRun, EntryIDsOutsideTheTitleRangeAreSkipped)
{
    tcExportFixture f;
    tsOnlinePublishingContext ctx;
    tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("range"));
    o.m_nEntryIDBase = 20000000;
    // Not a number: ID 0, which belongs to another title.
    o.m_sEntryIDQuery = L"@LemmaSign";
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, &f.doc, o, sError));
    EXPECT_EQ(ExportSections(ctx, &f.doc), 1);
    ctx.m_Writer.Close();
    EXPECT_TRUE(ctx.m_aEntryIDs.empty());
    EXPECT_FALSE(ctx.m_aSkippedEntries.empty());
    EXPECT_EQ(tLinesWith(tJoinedFiles(ctx), "INSERT INTO `te`").size(), 0u);
}

TEST(OnlinePublishingRun, StylesheetIsWrittenWithByteOrderMark)
{
    tcExportFixture f;
    tsOnlinePublishingContext ctx;
    const std::string sDir = MakeTempDir("css");
    std::wstring sError;
    ASSERT_TRUE(tPrepareOnlineContext(ctx, &f.doc, tOptionsIn(sDir), sError));
    EXPECT_EQ(ExportSections(ctx, &f.doc), 1);
    // The stylesheet is complete once ExportSections returns; unlike the command files it can be
    // read without closing the writer.
    const std::string sCSS = ReadFile(sDir + "/styles.css");
    // Makes sure the three bytes of the UTF-8 mark can be there before they are compared.
    ASSERT_GE(sCSS.size(), 3u);
    EXPECT_EQ(sCSS.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_GT(sCSS.size(), 3u) << "the fixture's style set has rules";
}

namespace
{
// The command files of a run in the order the upload sends them.
std::vector<std::string> tCommandFiles(const std::string& sDir)
{
    // Keeps the order ListFiles gives and takes the .sql files alone, which leaves out others in
    // the folder such as styles.css.
    std::vector<std::string> a;
    for (const std::string& s : ListFiles(sDir))
        if (s.size() > 4 && s.compare(s.size() - 4, 4, ".sql") == 0)
            a.push_back(sDir + "/" + s);
    return a;
}

// One quoted value of a command file at i (on its opening quote), with the
// writer's escapes undone: the bytes the server is to store.
std::string tUnquote(const std::string& s, size_t& i)
{
    // On return i is just past the closing quote, which lets the caller go on to the next value.
    // For 'it''s' the result is it's, with i on the character after the last quote.
    std::string sOut;
    for (++i; i < s.size(); ++i)
    {
        if (s[i] == '\'')
        {
            // A doubled quote stands for one quote inside the value; a single one ends it.
            if (i + 1 < s.size() && s[i + 1] == '\'')
            {
                sOut += '\'';
                ++i;
                continue;
            }
            ++i;
            break;
        }
        if (s[i] == '\\' && i + 1 < s.size())
        {
            // The character after the backslash is consumed here, so an escaped quote is never
            // taken for the end of the value. Characters without a special meaning, such as a
            // quote or a second backslash, stand for themselves.
            const char c = s[++i];
            sOut += c == 'n' ? '\n' : c == 'r' ? '\r' : c == '0' ? '\0' : c == 'Z' ? '\x1a' : c;
            continue;
        }
        sOut += s[i];
    }
    return sOut;
}

std::string tHex(const std::string& s)
{
    static const char* const kDigits = "0123456789ABCDEF";
    std::string sOut;
    // The bytes are taken as unsigned because a negative char would give an index outside the
    // digit table. Byte 0xE6 gives digits 14 and 6, thus "E6".
    for (unsigned char c : s)
        sOut += std::string{kDigits[c >> 4], kDigits[c & 15]};
    return sOut;
}

// The entries table as its INSERT statements give it, one "id, html,
// headword" line per row with the texts in hexadecimal, as the server's
// HEX() writes them.
std::string tEntryRowsOfFiles(const std::vector<std::string>& asFiles, const std::string& sTable)
{
    const std::string sHead = "INSERT INTO `" + sTable + "` VALUES (";
    // Keyed by ID so that the rows come out in the order of the server's ORDER BY entry_id,
    // whatever order the files hold them in. A repeated ID keeps the last row read.
    std::map<long long, std::string> aRows;
    for (const std::string& sFile : asFiles)
    {
        const std::string sText = ReadFile(sFile);
        // The search resumes after the values already read, so text inside an entry that looks
        // like an INSERT is not taken for a row.
        for (size_t i = sText.find(sHead); i != std::string::npos; i = sText.find(sHead, i))
        {
            i += sHead.size();
            const long long nID = std::stoll(sText.substr(i));
            // Moves to the opening quote of the first text value. After that value i is on the
            // comma, and one step further is the opening quote of the headword.
            i = sText.find(",'", i) + 1;
            const std::string sHTML = tUnquote(sText, i);
            ++i;
            const std::string sHeadword = tUnquote(sText, i);
            // Tabs between the columns and a line end per row match the text that the server query
            // returns, so the two can be compared as whole strings.
            aRows[nID] = std::to_string(nID) + "\t" + tHex(sHTML) + "\t" + tHex(sHeadword) + "\n";
        }
    }
    std::string s;
    for (const auto& r : aRows)
        s += r.second;
    return s;
}

tcDocument* tPublishedTermbase(tcDocument& doc)
{
    // Small but with terms in two languages, so that the run has term data to publish. The
    // document belongs to the caller and must outlive the returned pointer.
    qbench::tsTermbaseOptions t;
    t.nEntries = 12;
    t.nSenses = 2;
    t.bTerms = true;
    t.aTermLanguages = {L"English", L"German"};
    qbench::BuildTermbase(doc, t);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    return &doc;
}
}

// Publishes a dictionary and a termbase into real tables, first creating them and then three times
// updating them. Each update must leave the same rows and the same indexes.
TEST(OnlinePublishingRun, DropAndCreateRunsLoadIntoMariaDBWithoutAnError)
{
    QUARN_NEED_MARIADB(pServer);
    const char* const kTables[] = {"pub_e", "pub_i", "pub_j", "pub_f", "pub_g", "pub_r", "pub_l", "pub_ii"};
    struct tsCase
    {
        const char* sName;
        bool bTermbase;
        // The trailing space ends the number, so "pub_e=5 " does not match a count of 50.
        const char* sEntries;
    };
    const tsCase aCases[] = {{"dictionary", false, "pub_e=5 "}, {"termbase", true, "pub_e=12 "}};
    for (const tsCase& c : aCases)
    {
        // Each run publishes the whole document; bCreate drops and creates
        // the tables first.
        const auto fRun = [&](bool bCreate, const std::string& sTag) {
            // A new document with the same content is built for each run, so a difference between
            // two runs cannot come from changes the earlier export made to the document.
            tcExportFixture f;
            tcDocument termbase;
            tcDocument* pDoc = &f.doc;
            if (c.bTermbase)
                pDoc = tPublishedTermbase(termbase);
            else
                f.AddEntry(f.pSection1, L"date");
            const std::string sDir = MakeTempDir(sTag);
            tsOnlinePublishingOptions o = tOptionsIn(sDir);
            o.m_sTablePrefix = L"pub_";
            o.m_nEntryIDBase = 30000000;
            o.m_bOutputDropTables = o.m_bOutputCreateTables = bCreate;
            o.m_bOutputDeleteEntries = true;
            // Splits the title into two batches, 30000000 to 34999999 and 35000000 to 39999999, so
            // the deletes run in more than one step.
            o.m_nBatchSize = 5000000;
            EXPECT_EQ(Export_OnlinePublishing(pDoc, SExportOptions(), &o), 1) << c.sName;
            const std::vector<std::string> asFiles = tCommandFiles(sDir);
            // Failures are gathered with their file names and the loop goes on, so one test run
            // reports every command file the server rejected.
            std::string sFailures;
            for (const std::string& s : asFiles)
            {
                std::string sOut;
                if (pServer->RunFile(s, &sOut) != 0)
                    sFailures += s.substr(s.find_last_of('/') + 1) + ": " + sOut + "\n";
            }
            EXPECT_EQ(sFailures, "") << c.sName << (bCreate ? ", drop and create" : ", tables kept");
            return tEntryRowsOfFiles(asFiles, "pub_e");
        };
        // Table counts plus the list of IDs and headwords: equal strings mean that not just the
        // number of entries but also their IDs and headwords stayed the same.
        const auto fRows = [&] {
            std::string s;
            for (const char* t : kTables)
                s += std::string(t) + "=" + pServer->QueryValue(std::string("SELECT COUNT(*) FROM ") + t) + " ";
            s += pServer->QueryValue(
                "SELECT GROUP_CONCAT(CONCAT(entry_id,':',headword) ORDER BY entry_id) FROM pub_e");
            return s;
        };
        std::string sLoaded;
        const std::string sWritten = fRun(true, std::string("pub1") + c.sName);
        pServer->Query("SELECT entry_id, HEX(html), HEX(headword) FROM pub_e ORDER BY entry_id", &sLoaded);
        EXPECT_EQ(sLoaded, sWritten) << c.sName << ": the server holds the entries byte for byte";
        const std::string sRows = fRows();
        EXPECT_NE(sRows.find(c.sEntries), std::string::npos) << sRows;
        // The tables are kept this time, so the rows of the first run are still there and the
        // deletes have to clear them before the inserts.
        fRun(false, std::string("pub2") + c.sName);
        EXPECT_EQ(fRows(), sRows) << c.sName << ": publishing again replaces the title's rows";
        for (const char* t : {"pub_f", "pub_g"})
            EXPECT_EQ(pServer->QueryValue(std::string("SELECT COUNT(*) FROM information_schema.statistics WHERE "
                                                      "table_name='") +
                                          t + "' AND index_name='i'"),
                      "1")
                << c.sName << " " << t;
        // A non_unique value of 0 marks a unique index, so this also fails if listnum was added as
        // a plain one.
        EXPECT_EQ(pServer->QueryValue("SELECT COUNT(*) FROM information_schema.statistics WHERE table_name='pub_l' "
                                      "AND index_name='listnum' AND non_unique=0"),
                  "1")
            << c.sName;
        // Tables of an earlier build lack index i of the full-text tables;
        // an update run adds it, and repeated runs add none twice.
        std::string sIgnored;
        // Brings the tables into the older state. The next run must add the index and the one
        // after it must see that it is there.
        pServer->Query("ALTER TABLE pub_f DROP INDEX i; ALTER TABLE pub_g DROP INDEX i;", &sIgnored);
        fRun(false, std::string("pub3") + c.sName);
        fRun(false, std::string("pub4") + c.sName);
        for (const char* t : {"pub_f", "pub_g"})
            EXPECT_EQ(pServer->QueryValue(std::string("SELECT COUNT(*) FROM information_schema.statistics WHERE "
                                                      "table_name='") +
                                          t + "' AND index_name='i'"),
                      "1")
                << c.sName << " " << t;
        // A doubled or extra index on the reference table would show up as a further name in the
        // list.
        EXPECT_EQ(pServer->QueryValue("SELECT GROUP_CONCAT(index_name ORDER BY index_name) FROM "
                                      "information_schema.statistics WHERE table_name='pub_r'"),
                  "entry_id,refentry_id")
            << c.sName;
        EXPECT_EQ(fRows(), sRows) << c.sName;
    }
}

// Lines are appended to what the list already holds, and a line already in it is dropped, so {y,
// z} with the text x and y gains just x. Empty lines vanish, and case matters: A and a are two
// lines.
TEST(OnlinePublishingOptionPanel, GetLinesSplitsAtEveryLineBreakAndDropsRepeats)
{
    const struct
    {
        std::wstring sText;
        std::vector<std::wstring> aBefore;
        std::vector<std::wstring> aLines;
    } kCases[] = {
        {L"a\n\rb\r\na\n\nc", {}, {L"a", L"b", L"c"}},
        {L"", {}, {}},
        {L"\r\n\r\n", {}, {}},
        {L"x\ry", {L"y", L"z"}, {L"y", L"z", L"x"}},
        {L"A\na", {}, {L"A", L"a"}},
    };
    for (const auto& c : kCases)
    {
        std::vector<std::wstring> a = c.aBefore;
        tGetLines(c.sText, a);
        EXPECT_EQ(a, c.aLines) << Narrow(c.sText);
    }
}

// A line is split at its commas, and quotes protect a comma, so "a,b",c has two parts. An empty
// second part is valid and maps the key to nothing; one part or three leave the map unchanged. For
// a repeated key the later line wins, so k ends as 2.
TEST(OnlinePublishingOptionPanel, ReplacementLinesNeedExactlyTwoParts)
{
    const struct
    {
        std::wstring sText;
        std::map<std::wstring, std::wstring> aMap;
    } kCases[] = {
        {L"ae,\xE6\noe,\x153", {{L"ae", L"\xE6"}, {L"oe", L"\x153"}}},
        {L"a,b,c", {}},
        {L"x,", {{L"x", L""}}},
        {L"\"a,b\",c", {{L"a,b", L"c"}}},
        {L"k,1\nk,2", {{L"k", L"2"}}},
        {L"alone", {}},
    };
    for (const auto& c : kCases)
    {
        std::map<std::wstring, std::wstring> a;
        tAddOnlineReplacements(c.sText, a);
        EXPECT_EQ(a, c.aMap) << Narrow(c.sText);
    }
}

// The question appears when there is an address, no password and a user to answer. Cancelling it
// does not fail Prepare; the password just stays empty. What is typed goes into the context's own
// copy of the options.
TEST(OnlinePublishingRun, PasswordIsAskedOnlyWhenNeededAndKeptInTheRunAlone)
{
    const struct
    {
        const wchar_t* sURL;
        const wchar_t* sPassword;
        bool bUser;
        bool bAnswerOK;
        size_t nAsked;
        const wchar_t* sResult;
    } kCases[] = {
        {L"https://example.org/r.php", L"", true, true, 1, L"typed"},
        {L"https://example.org/r.php", L"", true, false, 1, L""},
        {L"https://example.org/r.php", L"given", true, true, 0, L"given"},
        {L"https://example.org/r.php", L"", false, true, 0, L""},
        {L"", L"", true, true, 0, L""},
    };
    for (const auto& c : kCases)
    {
        tcExportFixture f;
        tsOnlinePublishingOptions o = tOptionsIn(MakeTempDir("password"));
        o.m_sPublishURL = c.sURL;
        o.m_sPublishPassword = c.sPassword;
        std::vector<std::wstring> asAsked;
        const bool bOld = g_App.GetNoUserInteraction();
        g_App.SetNoUserInteraction(!c.bUser);
        tPromptSetNoUserInteraction(!c.bUser);
        tPromptSetTextAnswerer([&](const std::wstring& sMessage, const std::wstring& sCaption,
                                   const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts) {
            asAsked.push_back(sMessage + L"|" + sCaption + L"|" + (asLabels.empty() ? L"" : asLabels[0]));
            if (c.bAnswerOK && !asTexts.empty())
                asTexts[0] = L"typed";
            return c.bAnswerOK;
        });
        tsOnlinePublishingContext ctx;
        EXPECT_TRUE(ctx.Prepare(&f.doc, &o, SExportOptions()));
        // Hook and flags are put back before the first ASSERT, which leaves the test at once when
        // it fails. The hook refers to locals of this loop and must not outlive them.
        tPromptSetTextAnswerer(nullptr);
        g_App.SetNoUserInteraction(bOld);
        tPromptSetNoUserInteraction(bOld);
        ASSERT_EQ(asAsked.size(), c.nAsked) << Narrow(c.sURL);
        if (c.nAsked)
        {
            EXPECT_EQ(asAsked[0], L"Enter publish password|Publish to Web|Password");
        }
        EXPECT_EQ(ctx.m_Options.m_sPublishPassword, c.sResult);
        EXPECT_EQ(o.m_sPublishPassword, c.sPassword) << "the caller's record is not changed";
        ctx.Finish();
    }
}

// The run creates the last folder of the path if its parent exists. With two levels missing it
// tells the user and returns -1.
TEST(OnlinePublishingRun, OutputFolderIsCreatedOneLevelDeepOrTheRunFails)
{
    tcExportFixture f;
    const std::string sDir = MakeTempDir("outfolder");
    int nTold = 0;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int n) {
        // Adds 1 when the text is this message and 0 for other prompts, which get their default
        // answer.
        nTold += sText == L"Error: Output folder does not exist";
        return n;
    });
    const bool bOld = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(false);
    tPromptSetNoUserInteraction(false);
    tsOnlinePublishingOptions o = tOptionsIn(sDir + "/new");
    EXPECT_EQ(Export_OnlinePublishing(&f.doc, SExportOptions(), &o), 1);
    EXPECT_FALSE(ReadFile(sDir + "/new/db0001_utf8.sql").empty());
    o = tOptionsIn(sDir + "/missing/deeper");
    EXPECT_EQ(Export_OnlinePublishing(&f.doc, SExportOptions(), &o), -1);
    g_App.SetNoUserInteraction(bOld);
    tPromptSetNoUserInteraction(bOld);
    tPromptSetAnswerer(nullptr);
    // Both runs share the counter, so 1 means that the first run raised no error and the second
    // reported it once.
    EXPECT_EQ(nTold, 1);
}
