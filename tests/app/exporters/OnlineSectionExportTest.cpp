/*
 * Runs ExportSection on small dictionaries and checks the SQL it writes, the state it leaves
 * behind and how it reacts to a cancel. A tsRun prepares the context and hands out entry IDs, the
 * test calls ExportSection for one or more sections, and All() then closes the writer and returns
 * the text of the command files. Most checks search that text, while one test loads the files into
 * a real MariaDB server. Index presets and the stopwatch clock are program-wide, so tests that set
 * them also reset them.
 */
#include "exporters/OnlineSectionExport.h"

#include "exporters/OnlineIndexKeys.h"
#include "exporters/OnlinePublishingContext.h"

#include "vkExportFixture.h"
#include "vkOnlineTestSupport.h"

#include "../../../scripts/bench/vkBenchTermbase.h"

#include "exporters/tcSQLFileWriter.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "services/vkEntryHelpers.h"

#include <gtest/gtest.h>

#include <wx/string.h>

#include <atomic>
#include <regex>
#include <thread>

using namespace qtest;

namespace
{
// Answers every progress check at once (each call waits out the 81 ms
// between checks) and cancels at check number nCancelAt (0: never).
class tcScriptedProgress : public tcProgress
{
public:
    explicit tcScriptedProgress(int nCancelAt) : m_nCancelAt(nCancelAt) {}
    void Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags) override
    {
        tcProgress::Init(sTitle, sMessage, uRange, uFlags);
        m_nRange = uRange;
        // The wait makes the first check after Init due as well, so no check is passed over and
        // the count stays exact.
        Wait();
    }
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        // The message is kept before the decision, so the size of the list is the number of the
        // current check, counted from 1. With nCancelAt 2 the first check passes and the second
        // cancels.
        m_asMessages.push_back(sMessage);
        if (m_nCancelAt && static_cast<int>(m_asMessages.size()) >= m_nCancelAt)
            return false;
        Wait();
        return true;
    }
    // Slightly longer than the 81 ms between checks, so that the next check is due when the call
    // returns.
    static void Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(85)); }
    int m_nCancelAt;
    unsigned m_nRange = 0;
    std::vector<std::wstring> m_asMessages;
};

// A context on a fresh folder with IDs 1, 2, ... for every entry of the
// document, as the run hands them out before the sections are exported.
struct tsRun
{
    explicit tsRun(tcDocument& doc, const std::string& sTag, const std::wstring& sPrefix = L"t")
    {
        m_sDir = MakeTempDir(sTag);
        tsOnlinePublishingOptions o;
        o.m_sOutputFolder = tFromUTF8(m_sDir);
        o.m_sTablePrefix = sPrefix;
        // The rows of the browse list are numbered from here, which is where the 20000000 in the
        // expected values comes from.
        o.m_nEntryIDBase = 20000000;
        Adjust(o);
        std::wstring sError;
        // A constructor cannot use ASSERT, which returns from the function, so a failure is only
        // recorded here.
        EXPECT_TRUE(tPrepareOnlineContext(ctx, &doc, o, sError)) << Narrow(sError);
        // All sections get their IDs before any is exported, so a reference can name an entry
        // whose section has not been written yet. The IDs rise in the order of the entries.
        for (tcNode* pSection : doc.GetDictionary()->GetChildren())
            for (tcNode* pEntry : pSection->GetChildren())
                ctx.m_aEntryIDs[pEntry->GetID()] = ctx.m_nNextEntryID++;
    }
    virtual ~tsRun() = default;
    virtual void Adjust(tsOnlinePublishingOptions&) {}
    // Every command file's text, in order.
    std::string All()
    {
        // The files are read back from disk, so the writer is closed first. This ends the run:
        // call it only after the last export.
        ctx.m_Writer.Close();
        std::string s;
        for (const std::wstring& sFile : ctx.m_Writer.m_asFiles)
            s += ReadFile(tToUTF8(sFile));
        return s;
    }
    std::string m_sDir;
    tsOnlinePublishingContext ctx;
};

// Counts the places where sWhat begins. For rows joined in one statement, "(1),(2),(3)" holds
// "),(" twice, and a single row holds it 0 times.
int tCount(const std::string& s, const std::string& sWhat)
{
    int n = 0;
    for (size_t i = s.find(sWhat); i != std::string::npos; i = s.find(sWhat, i + 1))
        ++n;
    return n;
}
}

// Exports both sections with one context, loads the files into the server and asks it what
// arrived. This covers what a text search cannot: that the statements are accepted, that escaped
// texts come back unchanged and that references point to real entries.
TEST(OnlineSectionExport, TwoSectionsLoadIntoMariaDB)
{
    QUARN_NEED_MARIADB(pServer);
    tcExportFixture f;
    // Markup and the plus sign drop out of the published headword and the homonym number is added:
    // this one becomes "cats 2".
    f.AddEntry(f.pSection1, L"%bcat%b+s", 2);
    // A lemma sign of markup only has an empty headword but is still published, hence the expected
    // list that begins with a separator.
    f.AddEntry(f.pSection1, L"%b%B");
    // The quote and the backslash have to survive both the SQL text and the server's reading of
    // it.
    f.AddEntry(f.pSection1, L"it's a \\ path");
    tsRun run(f.doc, "sect_db", L"se_");
    for (const std::string& s : tGetOnlineCreateStatements(run.ctx))
        run.ctx.m_Writer.WriteLine("%s", s.c_str());
    // The site keeps one list number per row of a title.
    run.ctx.m_Writer.WriteLine("ALTER TABLE `se_l` ADD UNIQUE(listnum);");
    EXPECT_EQ(ExportSection(run.ctx, &f.doc, f.pSection1), 1);
    EXPECT_EQ(ExportSection(run.ctx, &f.doc, f.pSection2), 1);
    run.ctx.m_Writer.Close();
    // The order matters: the first file creates the tables that the rows need.
    for (const std::wstring& sFile : run.ctx.m_Writer.m_asFiles)
    {
        std::string sOut;
        ASSERT_EQ(pServer->RunFile(tToUTF8(sFile), &sOut), 0) << tToUTF8(sFile) << ": " << sOut;
    }
    auto id = [&](tcEntry* p) { return std::to_string(run.ctx.m_aEntryIDs[p->GetID()]); };
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    EXPECT_EQ(pServer->QueryValue("SELECT GROUP_CONCAT(headword ORDER BY headword SEPARATOR '|') FROM se_e"),
              "|apple|bank 1|cats 2|cherry|it's a \\ path|salaam")
        << "the masked verb bank 2 is not published";
    // Apple and bank refer to each other, so two rows are expected. The server sorts them by entry
    // ID, and the expected text is put together in the same order, whichever of the two has the
    // lower one.
    EXPECT_EQ(pServer->QueryValue("SELECT GROUP_CONCAT(CONCAT(entry_id,'>',refentry_id) ORDER BY entry_id SEPARATOR "
                                  "' ') FROM se_r"),
              id(pApple) < id(pBank1) ? id(pApple) + ">" + id(pBank1) + " " + id(pBank1) + ">" + id(pApple)
                                      : id(pBank1) + ">" + id(pApple) + " " + id(pApple) + ">" + id(pBank1));
    EXPECT_EQ(pServer->QueryValue("SELECT COUNT(*) FROM se_e WHERE html LIKE '%index.php?qi=" + id(pBank1) + "%' AND entry_id=" +
                                  id(pApple)),
              "1");
    EXPECT_EQ(pServer->QueryValue("SELECT MAX(score) FROM se_i WHERE s='apple' AND entry_id=" + id(pApple)), "100");
    EXPECT_EQ(pServer->QueryValue("SELECT COUNT(*) FROM se_f WHERE s LIKE '% round %' AND i=" + id(pApple)), "1");
    // Seven published headwords take seven numbers in a row, 20000000 to 20000006, across both
    // sections.
    EXPECT_EQ(pServer->QueryValue("SELECT CONCAT(MIN(listnum),'-',MAX(listnum),'/',COUNT(*)) FROM se_l"),
              "20000000-20000006/7")
        << "list numbers run on into the second section";
    EXPECT_EQ(pServer->QueryValue("SELECT GROUP_CONCAT(DISTINCT lang ORDER BY lang) FROM se_l"), "1,2");
    EXPECT_EQ(pServer->QueryValue("SELECT COUNT(*) FROM se_ii"), "0");
}

// A section without entries is a success, not a cancel: the result is 1, the writer stays on its
// first file and that file stays empty.
TEST(OnlineSectionExport, EmptySectionWritesNothingNotEvenAFileChange)
{
    tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    tsRun run(f.doc, "sect_empty");
    EXPECT_EQ(ExportSection(run.ctx, &f.doc, f.pSection1), 1);
    EXPECT_EQ(run.ctx.m_Writer.m_asFiles.size(), 1u);
    EXPECT_EQ(run.All(), "");
}

// Checks the exact wording of the rows for headwords, browse list and index. The table names are
// the prefix t of tsRun followed by the table's own letters, such as te and tl.
TEST(OnlineSectionExport, StatementFormsAndHeadwords)
{
    tcExportFixture f;
    // Gives the browse list and the headword table different texts for one entry: the stored lemma
    // sign with its markup in the first, "cats 2" in the second.
    tcEntry* pCat = f.AddEntry(f.pSection2, L"%bcat%b+s", 2);
    tsRun run(f.doc, "sect_forms");
    ASSERT_EQ(ExportSection(run.ctx, &f.doc, f.pSection2), 1);
    const std::string s = run.All();
    const std::string sCatID = std::to_string(run.ctx.m_aEntryIDs[pCat->GetID()]);
    EXPECT_NE(s.find("INSERT INTO `te` VALUES (" + sCatID + ",'"), std::string::npos) << s;
    EXPECT_NE(s.find("','cats 2');\n"), std::string::npos) << s;
    // The dictionary section at position 1 writes language 2, lemma signs
    // as stored, markup included.
    EXPECT_NE(s.find("INSERT INTO `tl` VALUES(20000000,"), std::string::npos) << s;
    EXPECT_NE(s.find(",2,'%bcat%b+s',1);\n"), std::string::npos) << s;
    // Grouped index rows stay under 400 bytes per statement.
    std::istringstream lines(s);
    std::string sLine;
    int nIndex = 0;
    while (std::getline(lines, sLine))
        if (sLine.rfind("INSERT INTO `ti` VALUES", 0) == 0)
        {
            ++nIndex;
            // getline drops the line break, so 1 is added back: a line read as 399 characters took
            // 400 bytes in the file.
            EXPECT_LT(sLine.size() + 1, 401u) << sLine;
            EXPECT_EQ(sLine.back(), ';');
        }
    EXPECT_GE(nIndex, 1);
}

// Index rows are gathered into one statement until it nears 400 bytes, and the gathering does not
// stop at the end of an entry. A row too long for the limit gets a statement to itself.
TEST(OnlineSectionExport, IndexRowsGroupUnderFourHundredBytesAcrossEntries)
{
    tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    std::wstring sLong;
    // Twelve different words, worda to wordl, give an entry enough index rows to fill statements.
    for (int i = 0; i < 12; ++i)
        sLong += L"word" + std::wstring(1, wchar_t(L'a' + i)) + L" ";
    tcEntry* pA = f.AddEntry(f.pSection1, sLong.c_str());
    // The second entry repeats the words and adds one, so its rows can follow those of the first
    // within a statement.
    tcEntry* pB = f.AddEntry(f.pSection1, (sLong + L"extra").c_str());
    // One word of 450 letters makes a row that is over the limit on its own.
    f.AddEntry(f.pSection1, std::wstring(450, L'x').c_str());
    tsRun run(f.doc, "sect_group");
    ASSERT_EQ(ExportSection(run.ctx, &f.doc, f.pSection1), 1);
    const std::string s = run.All();
    std::istringstream lines(s);
    std::string sLine;
    std::vector<std::string> aIndex;
    while (std::getline(lines, sLine))
        if (sLine.rfind("INSERT INTO `ti` VALUES", 0) == 0)
            aIndex.push_back(sLine);
    ASSERT_GE(aIndex.size(), 3u);
    bool bShared = false;
    const std::string sA = "," + std::to_string(run.ctx.m_aEntryIDs[pA->GetID()]) + ",";
    const std::string sB = "," + std::to_string(run.ctx.m_aEntryIDs[pB->GetID()]) + ",";
    int nOversized = 0;
    for (const std::string& l : aIndex)
    {
        // Only a statement with a single row may reach this size; if it held the text between two
        // rows, another row would have been added to an oversized one.
        if (l.size() + 1 >= 400)
        {
            ++nOversized;
            EXPECT_EQ(tCount(l, "),("), 0) << "a long row stands alone: " << l;
        }
        bShared = bShared || (l.find(sA) != std::string::npos && l.find(sB) != std::string::npos);
    }
    EXPECT_TRUE(bShared) << "rows of the second entry follow the first in one statement";
    EXPECT_GE(nOversized, 1);
    // No row is written twice.
    std::set<std::string> aRows;
    for (const std::string& l : aIndex)
    {
        const std::string sBody = l.substr(l.find("VALUES") + 6);
        // Matches one row: a quoted key, in which a quote is written twice, and four numbers. Rows
        // are compared as whole texts, so the same key may occur again for another entry.
        std::regex row("\\('(?:[^']|'')*',\\d+,\\d+,\\d+,\\d+\\)");
        // insert reports false for a text already in the set, which is how a repeated row is
        // found.
        for (auto it = std::sregex_iterator(sBody.begin(), sBody.end(), row); it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(aRows.insert(it->str()).second) << it->str();
    }
}

// Exports with a preset that asks for an index of its own for the Sense field. It checks the
// field's rows, the replacement made before indexing, the patterns kept in the context from one
// section to the next, and the style that is marked for the export and given back.
TEST(OnlineSectionExport, FieldIndexFromAPreset)
{
    tcExportFixture f;
    // The preset applies by its match text, which occurs in this title.
    f.pRoot->SetAttributeSByID(1, L"Fixture dictionary");
    tsOnlineIndexPreset preset;
    preset.sMatchText = L"Fixture";
    // The first path fits nothing in the fixture. It still takes position 0, so Sense is at
    // position 1, while the field number 7 is set separately.
    preset.asFields = {L"Sense/Missing", L"Sense"};
    preset.aFieldNumbers[L"Sense"] = 7;
    preset.aFieldReplacements[L"Sense"] = {{L"round", L"ROUND"}};
    tSetOnlineIndexPresets({preset});
    tcStyle* pSenseStyle = f.pStyles->FindElementStyle(f.pSenseElement);
    ASSERT_NE(pSenseStyle, nullptr);
    // The style's text is noted before the export, which changes it for a time to find the field.
    const std::wstring sBefore = pSenseStyle->GetBeforeI();
    // This pattern has no closing bracket and does not compile. The export must go on without it,
    // with the first replacement still at work.
    preset.aFieldReplacements[L"Sense"].push_back({L"(unclosed", L"x"});
    tSetOnlineIndexPresets({preset});
    tsRun run(f.doc, "sect_field");
    const int nResult = ExportSection(run.ctx, &f.doc, f.pSection1);
    // The patterns are compiled once for the run, not again per section;
    // one that does not compile is remembered as such.
    ASSERT_EQ(run.ctx.m_aFieldPatterns.size(), 2u);
    // The address is kept to compare after the second section: the same pointer means that the
    // pattern was not compiled again.
    const tcRegEx* pRound = run.ctx.m_aFieldPatterns[L"round"].get();
    EXPECT_NE(pRound, nullptr);
    // The failed pattern has an entry with a null pointer, so it is not tried again for another
    // section.
    EXPECT_EQ(run.ctx.m_aFieldPatterns[L"(unclosed"], nullptr);
    EXPECT_EQ(ExportSection(run.ctx, &f.doc, f.pSection2), 1);
    EXPECT_EQ(run.ctx.m_aFieldPatterns[L"round"].get(), pRound);
    // Presets apply to the whole program, so they are cleared before the result and the rows are
    // checked.
    tSetOnlineIndexPresets({});
    ASSERT_EQ(nResult, 1);
    EXPECT_EQ(pSenseStyle->GetBeforeI(), sBefore) << "the marked style is given back";
    const std::string s = run.All();
    const std::string sApple = std::to_string(run.ctx.m_aEntryIDs[f.Find(f.pSection1, L"apple")->GetID()]);
    EXPECT_NE(s.find("INSERT INTO `tj` VALUES"), std::string::npos) << s;
    // The replacement ran before the keys were made (and they are lower case).
    EXPECT_NE(s.find("('round'," + sApple + ",58,1,7)"), std::string::npos) << s;
    EXPECT_NE(s.find("('money',"), std::string::npos);
    // Per-field full text uses the position of the path, without replacements.
    EXPECT_NE(s.find("INSERT INTO `tg` VALUES(" + sApple + ",' a___ round fruit ',1,1);"), std::string::npos) << s;
    EXPECT_EQ(s.find("Missing"), std::string::npos);
}

// The export changes styles and the section's list of lemma sign fields while it runs. Cancelling
// early, among the entries, and late, in the field index, must both return 0 and leave these as
// they were.
TEST(OnlineSectionExport, CancelGivesBackStylesAndLemmaList)
{
    tcExportFixture f;
    f.pRoot->SetAttributeSByID(1, L"Fixture dictionary");
    tsOnlineIndexPreset preset;
    preset.sMatchText = L"Fixture";
    preset.asFields = {L"Sense"};
    tSetOnlineIndexPresets({preset});
    tcStyle* pEntryStyle = f.pStyles->FindElementStyle(f.pEntryElement);
    tcStyle* pSenseStyle = f.pStyles->FindElementStyle(f.pSenseElement);
    // A colour and a lemma sign list that are not the defaults show whether the old values come
    // back, or merely empty ones.
    pEntryStyle->SetColourB(L"FFEECC");
    f.pSection1->m_aOutputLemmaSignDesc = {tcAttributeDesc(4, 1)};
    const size_t nEntries = f.pSection1->GetNumChildren();
    // Check 2 falls in the entries phase; the field index begins after the
    // entries (n), the references (2n) and the main index (n) checks.
    for (int nCancelAt : {2, static_cast<int>(4 * nEntries + 2)})
    {
        // Declared before the run, so that it outlives the context that points to it.
        tcScriptedProgress progress(nCancelAt);
        tsRun run(f.doc, "sect_cancel");
        run.ctx.m_pProgress = &progress;
        EXPECT_EQ(ExportSection(run.ctx, &f.doc, f.pSection1), 0) << nCancelAt;
        // The range announced covers the four rounds over the entries; the field index comes on
        // top of it.
        EXPECT_EQ(progress.m_nRange, 4 * nEntries);
        EXPECT_EQ(std::wstring(pEntryStyle->GetColourB()), L"FFEECC") << nCancelAt;
        EXPECT_EQ(std::wstring(pSenseStyle->GetBeforeI()), L"") << nCancelAt;
        EXPECT_EQ(std::wstring(pSenseStyle->GetAfterI()), L"") << nCancelAt;
        ASSERT_EQ(f.pSection1->m_aOutputLemmaSignDesc.size(), 1u);
        ASSERT_FALSE(progress.m_asMessages.empty());
        if (nCancelAt == 2)
            EXPECT_EQ(progress.m_asMessages[0].rfind(L"Generating entries [view 1/1]: 1/", 0), 0u)
                << Narrow(progress.m_asMessages[0]);
        else
            EXPECT_EQ(progress.m_asMessages.back().rfind(L"Generating forward index:", 0), 0u)
                << Narrow(progress.m_asMessages.back());
    }
    tSetOnlineIndexPresets({});
}

// In a term document the browse list is written once per term language, one part after the other,
// with each part sorted by itself and the numbers running on.
TEST(OnlineSectionExport, TermbaseListHasOnePartPerTermPair)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 6;
    o.nSenses = 1;
    o.bTerms = true;
    o.aTermLanguages = {L"English", L"German"};
    qbench::BuildTermbase(doc, o);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    ASSERT_NE(pSection, nullptr);
    const size_t nEntries = pSection->GetNumChildren();
    ASSERT_GT(nEntries, 1u);
    struct tsTermRun : tsRun
    {
        using tsRun::tsRun;
    } run(doc, "sect_terms");
    // Options may still be changed here: the context is prepared, but the export reads this one
    // only when it runs.
    run.ctx.m_Options.m_bTermDocument = true;
    ASSERT_EQ(ExportSection(run.ctx, &doc, pSection), 1);
    const std::string s = run.All();
    // Groups 1, 3 and 4 are the list number, the language and the text. Inside the text a quote is
    // written twice.
    std::regex row("INSERT INTO `tl` VALUES\\((\\d+),(\\d+),(\\d+),'((?:[^']|'')*)',(\\d+)\\);");
    std::vector<std::smatch> aRows;
    std::vector<unsigned long> aNumbers;
    std::vector<int> aLanguages;
    std::vector<std::wstring> aTexts;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), row); it != std::sregex_iterator(); ++it)
    {
        aNumbers.push_back(std::stoul((*it)[1]));
        aLanguages.push_back(std::stoi((*it)[3]));
        aTexts.push_back(tFromUTF8((*it)[4].str()));
    }
    ASSERT_EQ(aNumbers.size(), 2 * nEntries);
    // For 6 entries there are 12 rows, numbered 20000000 to 20000011: rows 0 to 5 have language 1
    // and rows 6 to 11 language 2.
    for (size_t i = 0; i < aNumbers.size(); ++i)
    {
        EXPECT_EQ(aNumbers[i], 20000000 + i) << "list numbers run on from the first part into the second";
        EXPECT_EQ(aLanguages[i], i < nEntries ? 1 : 2);
        // Neighbours are compared only within one language, as the order starts anew with the
        // second part.
        if (i > 0 && aLanguages[i] == aLanguages[i - 1])
        {
            // Uses the section's own comparison, not that of plain strings; equal neighbours are
            // allowed.
            EXPECT_LE(pSection->CmpLemmaSignsSS(aTexts[i - 1].c_str(), aTexts[i].c_str()), 0) << "sorted part";
        }
    }
    // The headword of a termbase entry is its terms joined.
    EXPECT_NE(s.find(" / "), std::string::npos);
}

// Leaves the part of speech out of the index. The word "noun" must then be missing from the index
// rows, yet still stand in the full text of the entry.
TEST(OnlineSectionExport, ExcludedFieldsStayOutOfTheIndexButNotOutOfTheFullText)
{
    tcExportFixture f;
    struct tsExcludingRun : tsRun
    {
        tsExcludingRun(tcDocument& doc, tcAttribute* pPOS) : tsRun(doc, "sect_excl"), m_pPOS(pPOS) {}
        tcAttribute* m_pPOS;
    } run(f.doc, f.pPOS);
    run.ctx.m_Options.m_aExcludedFields.insert(f.pPOS);
    ASSERT_EQ(ExportSection(run.ctx, &f.doc, f.pSection1), 1);
    const std::string s = run.All();
    const std::string sApple = std::to_string(run.ctx.m_aEntryIDs[f.Find(f.pSection1, L"apple")->GetID()]);
    std::istringstream lines(s);
    std::string sLine;
    bool bIndexHasApple = false;
    while (std::getline(lines, sLine))
        if (sLine.rfind("INSERT INTO `ti` VALUES", 0) == 0)
        {
            EXPECT_EQ(sLine.find("noun"), std::string::npos) << sLine;
            // The headword keeps its full score of 100, so leaving out one field does not disturb
            // the rest of the entry.
            bIndexHasApple = bIndexHasApple || sLine.find("('apple'," + sApple + ",100") != std::string::npos;
        }
    EXPECT_TRUE(bIndexHasApple);
    // The fields follow each other without a blank: apple, noun, "a round fruit" and bank. The
    // word "a" is joined to "noun" here and so is not filled up with underscores.
    EXPECT_NE(s.find("INSERT INTO `tf` VALUES(" + sApple + ",' applenouna round fruitbank ',1);"), std::string::npos)
        << s;
}

// Compares the export's own UTF-8 reader with wxString::FromUTF8 on well-formed, cut short,
// overlong and out-of-range input. The toolkit rejects a malformed text as a whole and gives an
// empty string, so one bad byte at the end also empties what came before it.
TEST(OnlineSectionExport, EntryTextReadsAsTheToolkitReadsIt)
{
    // Well-formed text is read here; everything else must come out as the
    // toolkit's strict conversion gives it.
    const std::string kCases[] = {
        "",
        "plain ascii",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
        "cut\0after the zero",
        "\xC3",                     // cut short
        "a\xE2\x82",               // cut short
        "\xC0\x80 overlong zero",
        "\xC1\xBF overlong",
        "\xE0\x80\xAF overlong",
        "\xF0\x80\x80\xAF overlong",
        "\xED\xA0\x80 surrogate",
        "\xF4\x90\x80\x80 too high",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80 lone continuation",
        "\xEF\xBB\xBF byte-order mark",
        "\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 non-characters",
        "\xF0\x9F\xBF\xBE",
        "\xC3\xA9\xC3",
    };
    for (const std::string& s : kCases)
    {
        // The toolkit is given a text that ends at the first zero byte. Without one, find returns
        // npos and substr takes the whole string.
        const std::string sUpToNul = s.substr(0, s.find('\0'));
        const std::wstring sToolkit = wxString::FromUTF8(sUpToNul.c_str()).ToStdWstring();
        EXPECT_EQ(tOnlineTextFromUTF8(s.data(), s.size()), sToolkit) << s;
    }
    // A null pointer with length 0 is allowed and gives an empty text.
    EXPECT_EQ(tOnlineTextFromUTF8(nullptr, 0), L"");
}

namespace
{
// A clock that moves on a second at every look, so that every progress
// check is answered at once.
std::atomic<int64_t> g_nSteppingMs{0};
// The first look gives 1000, the next 2000, and so on. The counter is atomic, so looks from
// several threads each get a value of their own.
int64_t tSteppingClock()
{
    return g_nSteppingMs += 1000;
}
}

// Makes one whole run and one cancelled at entry 1500, then compares their index statements. Both
// use the same document and get the same IDs, so the shorter list has to be the exact beginning of
// the longer one.
TEST(OnlineSectionExport, ACancelInTheMainIndexLeavesItsRowsInEntryOrder)
{
    // The index rows are made on helper threads: cancelled part way, the
    // rows written are the first rows of a whole run, nothing skipped or
    // out of order.
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    // Enough entries that a good part of the work still lies ahead when the cancel comes at entry
    // 1500.
    o.nEntries = 4000;
    o.nSenses = 2;
    qbench::BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    auto indexRows = [](const std::string& s)
    {
        std::vector<std::string> a;
        std::istringstream lines(s);
        std::string sLine;
        while (std::getline(lines, sLine))
            if (sLine.rfind("INSERT INTO `ti` VALUES", 0) == 0)
                a.push_back(sLine);
        return a;
    };
    tsRun whole(doc, "sect_whole");
    ASSERT_EQ(ExportSection(whole.ctx, &doc, pSection), 1);
    const std::vector<std::string> asWhole = indexRows(whole.All());
    // Every check is answered; the one at entry 1500 of the main index
    // cancels.
    class tcCancelInIndex : public tcProgress
    {
    public:
        bool Update(unsigned, const std::wstring& sMessage) override
        {
            // False, the cancel, is returned only for this one message. The slash ends the number,
            // so a longer number beginning with 1500 would not match.
            return sMessage.rfind(L"Generating forward index: 1500/", 0) != 0;
        }
    } progress;
    tcStopWatch::SetClock(&tSteppingClock);
    tsRun cancelled(doc, "sect_cancelled");
    cancelled.ctx.m_pProgress = &progress;
    const int nResult = ExportSection(cancelled.ctx, &doc, pSection);
    // The real clock is put back before the first ASSERT after the export, so a failure does not
    // leave the stepping clock to later tests.
    tcStopWatch::SetClock(nullptr);
    ASSERT_EQ(nResult, 0);
    const std::vector<std::string> asPart = indexRows(cancelled.All());
    ASSERT_GT(asPart.size(), 0u);
    ASSERT_LT(asPart.size(), asWhole.size());
    // Whole statements are compared, so even the last one of the cancelled run must have the same
    // rows as in the full run.
    EXPECT_TRUE(std::equal(asPart.begin(), asPart.end(), asWhole.begin()));
    // The rows of entry 1500 on are not there: the last row written is
    // one of an earlier entry.
    const std::string sLastID = asPart.back().substr(asPart.back().rfind("',") + 2);
    // Children are counted from 0, so child 1499 is entry 1500. IDs rise with the entries, so a
    // smaller one belongs to an earlier entry.
    EXPECT_LT(std::stol(sLastID.substr(0, sLastID.find(','))),
              static_cast<long>(cancelled.ctx.m_aEntryIDs[pSection->GetChild(1499)->GetID()]));
}

// Builds the expected row from tExportNodeAsText for entries with awkward lemma signs and compares
// it with the row in the file, character by character.
TEST(OnlineSectionExport, FullTextRowsHoldTheEntryTextAsTheTextExportGivesIt)
{
    // The section renders its text its own way; each row must still hold
    // what the program's plain-text export of the entry gives.
    tcExportFixture f;
    // Covers markup, a line break code, percent signs that are doubled, unknown or at the end,
    // characters beyond 16 bits, a non-character, half a surrogate pair, and the quote and
    // backslash that SQL needs escaped.
    const wchar_t* kLemmas[] = {
        L"%bbold%b and %iitalic%i",   L"line%nbreak",          L"100%% sure",     L"odd %x code",
        L"ends in %",                 L"caf\u00E9 \u20AC",     L"\U0001F600 smile", L"non\uFFFEchar",
        L"lone \xD800 surrogate",     L"it's a \\ path",       L"a\u00B7b+c",
    };
    std::vector<tcEntry*> apEntries;
    for (const wchar_t* s : kLemmas)
    {
        tcEntry* pEntry = f.AddEntry(f.pSection2, s);
        f.AddSense(pEntry, L"%uunder%u sense");
        apEntries.push_back(pEntry);
    }
    tsRun run(f.doc, "sect_fulltext");
    ASSERT_EQ(ExportSection(run.ctx, &f.doc, f.pSection2), 1);
    const std::string s = run.All();
    for (tcEntry* pEntry : apEntries)
    {
        const std::wstring sText = tExportNodeAsText(f.pSection2, pEntry, nullptr, true);
        const std::string sID = std::to_string(run.ctx.m_aEntryIDs[pEntry->GetID()]);
        const std::string sPrefix = "INSERT INTO `tf` VALUES(" + sID + ",";
        const size_t nAt = s.find(sPrefix);
        // An entry without any text gets no row at all, rather than a row with an empty text.
        if (sText.empty())
        {
            EXPECT_EQ(nAt, std::string::npos) << sID;
            continue;
        }
        ASSERT_NE(nAt, std::string::npos) << sID;
        // The row ends at the first line break, so a line break left in the text would cut it
        // short and fail the comparison.
        const std::string sRow = s.substr(nAt, s.find('\n', nAt) - nAt);
        // The order matters: the text is normalised first and escaped afterwards, so the escape
        // characters are not themselves normalised.
        EXPECT_EQ(sRow, sPrefix + "'" + tToUTF8(tEscapeSQLString(tNormaliseOnlineFullText(sText))) + "',1);");
    }
}
