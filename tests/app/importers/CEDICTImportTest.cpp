// CEDICT import: tone marks from numbered pinyin, the line format, a new
// dictionary and a merge.
#include "importers/ImporterCEDICT.h"

#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "../../support/vkEndToEnd.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Calls the converter directly, without a document or importer. Further cases fit in the table;
// the import tests below check that the same text reaches the Pinyin field.
TEST(CEDICTPinyin, NumberedPinyinTakesToneMarksOnTheRightVowel)
{
    // The cases fix where the mark goes. "xiao3" marks the a and "you3" the o, while "liu2" and
    // "gui4" mark the last vowel. "u:" becomes ü before a mark is placed, so "nu:3" gives nǚ, but
    // "lu:e4" marks the e and gives lüè. Tone 5 loses its digit and takes no mark: "ma5" gives
    // "ma".
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"ni3 hao3", L"nǐ hǎo"}, {L"xiao3", L"xiǎo"},  {L"liu2", L"liú"},   {L"gui4", L"guì"},
        {L"xue2", L"xué"},        {L"you3", L"yǒu"},    {L"er2", L"ér"},     {L"ma5", L"ma"},
        {L"A A zhi4", L"A A zhì"},  {L"nu:3", L"nǚ"},     {L"lu:e4", L"lüè"},  {L"Ou1", L"Ōu"},
        {L"Ai4", L"Ài"},          {L"Bei3", L"Běi"},    {L"lu:5", L"lü"},    {L"", L""},
        {L"ni3  hao3", L"nǐ  hǎo"}, {L"xx", L"xx"},
        // What is not a numbered syllable (a letter, a number, a mark) is
        // kept as it stands, with the blanks as read.
        {L"32 wei4 yuan2", L"32 wèi yuán"}, {L"yi1 ge4 jin4 r", L"yī gè jìn r"},
        {L"yi1 … er4", L"yī … èr"}, {L"A A", L"A A"}, {L"\u00B7", L"\u00B7"}, {L"xi1 , ma5", L"xī , ma"},
        // Syllables written together or hyphenated are found by their tone
        // numbers; what stands between them stays.
        {L"Kai1feng1", L"Kāifēng"}, {L"gong1shi4", L"gōngshì"}, {L"Xi1-an1", L"Xī-ān"},
        {L"lu:e4shi4", L"lüèshì"}, {L"Bai2 ge1cheng2", L"Bái gēchéng"}, {L"er4r5", L"èrr"},
        {L"Kai1feng", L"Kāifeng"}, {L"A1B", L"Ā" L"B"}, {L"ma5,", L"ma,"},
    };
    // EXPECT lets the rest of the table run after a mismatch, and the input is printed to tell
    // which row failed.
    for (const auto& c : aCases)
        EXPECT_EQ(tCEDICTPinyinToToneMarks(c.sIn), c.sOut) << c.sIn;
}

namespace
{
// Shared by the new-dictionary test and the merge test, whose counts of 19 and 20 depend on it:
// adding or removing an entry line changes both. Of its 23 lines, the two starting with #, the
// blank one and "noline" make no entry, which leaves 19. 行 stands twice on purpose, and the last
// line has no line end.
const char* const kCEDICT = "# CC-CEDICT\n"
                            "#! version=1\n"
                            "\n"
                            "你好 你好 [ni3 hao3] /hello/hi/\n"
                            "中國 中国 [Zhong1 guo2] /China/\n"
                            "女 女 [nu:3] /female/woman/\n"
                            "行 行 [xing2] /to walk//OK/\n"
                            "行 行 [hang2] /row/\n"
                            "空 空 [kong1] /\n"
                            "無 无 [wu2]\n"
                            "單 单 [dan1] /single/\n"
                            "謝謝 谢谢 [xie4 xie5] /thanks/\n"
                            "學 学 [xue2] /to learn/\n"
                            "書 书 [shu1] /book/\n"
                            "綠 绿 [lu:4] /green/\n"
                            "歐 欧 [Ou1] /Europe/\n"
                            "愛 爱 [ai4] /love/\n"
                            "水 水 [shui3] /water/\n"
                            "山 山 [shan1] /mountain/\n"
                            "noline\n"
                            "火 火 [huo3] /fire/\n"
                            "月 月 [yue4] /moon/ month/\n"
                            "日 日 [ri4] /sun/";

// A document with an importer opened on the file and attached, but nothing loaded yet: each test
// calls LoadDictionary itself and checks its result before it reads the tree.
struct tsCEDICT
{
    // Declared before the importer, so it is destroyed after it; the importer never outlives the
    // document it was attached to.
    tcDocument doc;
    CImporterCEDICT io;
    explicit tsCEDICT(const std::string& sPath)
    {
        doc.CreateDoc(L"Vantor");
        io.OpenDatasource(tFromUTF8(sPath).c_str());
        io.AttachDoc(&doc);
    }
    // The importer is detached while the document still has its content; only then is the content
    // deleted and the deleted list cleared.
    ~tsCEDICT()
    {
        io.DetachDoc();
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Searches the first section in child order and returns null when nothing matches. nSkip
    // passes over earlier entries with the same headword. It is counted down only on a match,
    // because && stops at a different headword: Find(L"行", 1) meets the xing2 entry with nSkip 1,
    // lowers it to 0, and returns the hang2 entry.
    tcNode* Find(const std::wstring& sTraditional, int nSkip = 0)
    {
        tcLanguage* p = doc.GetDictionary()->GetLanguage(0);
        tcAttribute* pAttr = doc.GetDTD()->GetElementByID(4)->FindAttributeByName(L"Traditional");
        for (tcNode* e : p->GetChildren())
            if (e->GetAttributeDisplayAsString(pAttr, L",") == sTraditional && nSkip-- == 0)
                return e;
        return nullptr;
    }
    // The node is dereferenced at once, so p must not be null. The attribute is looked up by name
    // on the node's own element type, so this works for any node whose type has that attribute.
    std::wstring Value(tcNode* p, const wchar_t* s)
    {
        return p->GetAttributeDisplayAsString(p->GetElement()->FindAttributeByName(s), L",");
    }
    // Adds up the grandchildren of the entry, that is the children of each sense. An entry without
    // senses and one with an empty sense both give 0, so a test that must tell them apart also
    // checks GetNumChildren.
    int Glosses(tcNode* pEntry)
    {
        int n = 0;
        for (tcNode* s : pEntry->GetChildren())
            n += static_cast<int>(s->GetNumChildren());
        return n;
    }
};
}

TEST(CEDICTImport, ANewDictionaryHoldsOneEntryPerLineWithFieldsAndSenses)
{
    const std::string sPath = qtest::MakeTempDir("cedict") + "/a.u8";
    qtest::WriteFile(sPath, kCEDICT);
    tsCEDICT t(sPath);
    int n = 0;
    wchar_t buf[16] = {0};
    // ASSERT, since everything after this reads the loaded tree. 0 means success; the merge test
    // shows -1 for a file that is not there.
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    tcDictionary* pRoot = t.doc.GetDictionary();
    ASSERT_EQ(pRoot->GetNumSections(), 2);
    EXPECT_EQ(pRoot->GetLanguage(0)->GetNumChildren(), 19u);
    tcElement* pEntryType = t.doc.GetDTD()->GetElementByID(4);
    // A new dictionary keeps the headword in Traditional and Simplified and has no LemmaSign,
    // which is why Find compares Traditional.
    EXPECT_EQ(pEntryType->FindAttributeByName(L"LemmaSign"), nullptr);
    EXPECT_NE(pEntryType->FindAttributeByName(L"Simplified"), nullptr);
    tcNode* p = t.Find(L"中國");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.Value(p, L"Simplified"), L"中国");
    EXPECT_EQ(t.Value(p, L"Pinyin"), L"Zhōng guó");
    // PinyinNum holds the text from the brackets as it was read, capital and digits included,
    // beside the converted Pinyin.
    EXPECT_EQ(t.Value(p, L"PinyinNum"), L"Zhong1 guo2");
    EXPECT_EQ(t.Value(t.Find(L"女"), L"Pinyin"), L"nǚ");
    EXPECT_EQ(t.Glosses(t.Find(L"你好")), 2);
    // Two slashes in a row add nothing; a single slash gives a sense without
    // glosses; no glosses give no sense.
    EXPECT_EQ(t.Glosses(t.Find(L"行")), 2);
    EXPECT_EQ(t.Find(L"空")->GetNumChildren(), 1u);
    EXPECT_EQ(t.Glosses(t.Find(L"空")), 0);
    EXPECT_EQ(t.Find(L"無")->GetNumChildren(), 0u);
    // Same simplified form: two entries in file order; the last line without
    // a line end is read.
    EXPECT_EQ(t.Value(t.Find(L"行", 1), L"PinyinNum"), L"hang2");
    EXPECT_NE(t.Find(L"日"), nullptr);
}

// Two importers work on one document in turn: the first builds the dictionary, the second adds a
// one-line file to it. A third, opened on a path that does not exist, covers the failure.
TEST(CEDICTImport, AMergeAddsToTheFirstSectionAndKeepsLemmaSign)
{
    const std::string sDir = qtest::MakeTempDir("cedictmerge");
    qtest::WriteFile(sDir + "/a.u8", kCEDICT);
    qtest::WriteFile(sDir + "/b.u8", "人 人 [ren2] /person/\n");
    tsCEDICT t(sDir + "/a.u8");
    int n = 0;
    wchar_t buf[16] = {0};
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    CImporterCEDICT second;
    second.OpenDatasource(tFromUTF8(sDir + "/b.u8").c_str());
    second.AttachDoc(&t.doc);
    EXPECT_EQ(second.LoadMerge(n, buf), 0);
    second.DetachDoc();
    // 19 entries from the first file and one from the second; a merge that replaced the section
    // would leave 1.
    EXPECT_EQ(t.doc.GetDictionary()->GetLanguage(0)->GetNumChildren(), 20u);
    EXPECT_EQ(t.Value(t.Find(L"人"), L"Pinyin"), L"rén");
    CImporterCEDICT missing;
    missing.OpenDatasource(L"/nonexistent/file.u8");
    missing.AttachDoc(&t.doc);
    // The result of OpenDatasource is not looked at, so the missing file is noticed here, as the
    // -1 of LoadMerge.
    EXPECT_EQ(missing.LoadMerge(n, buf), -1);
    missing.DetachDoc();
}

// Letters, numbers and marks between the syllables are words of the
// headword: the tone-marked field keeps them where they stand.
TEST(CEDICTImport, TokensThatAreNoNumberedSyllableStayInTheToneMarkedPinyin)
{
    const std::string sPath = qtest::MakeTempDir("cedict-tokens") + "/tokens.u8";
    qtest::WriteFile(sPath, "AA制 AA制 [A A zhi4] /to split the bill/to go Dutch/\n"
                            "32位元 32位元 [32 wei4 yuan2] /(computing) 32-bit/\n"
                            "一個勁兒 一个劲儿 [yi1 ge4 jin4 r] /continuously/persistently/\n"
                            "一…就… 一…就… [yi1 … jiu4 …] /as soon as/\n");
    tsCEDICT t(sPath);
    int n = 0;
    wchar_t buf[16] = {0};
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    // Each row gives the headword to find, the bracket text expected unchanged, and its converted
    // form. In "yi1 … jiu4 …" the two ellipses have to keep their places between and after the
    // marked syllables.
    const struct
    {
        const wchar_t* sTraditional;
        const wchar_t* sNumbered;
        const wchar_t* sMarked;
    } aCases[] = {
        {L"AA制", L"A A zhi4", L"A A zhì"},
        {L"32位元", L"32 wei4 yuan2", L"32 wèi yuán"},
        {L"一個勁兒", L"yi1 ge4 jin4 r", L"yī gè jìn r"},
        {L"一…就…", L"yi1 … jiu4 …", L"yī … jiù …"},
    };
    for (const auto& c : aCases)
    {
        tcNode* p = t.Find(c.sTraditional);
        // Value dereferences the node, so a headword that is not found has to end the test here.
        ASSERT_NE(p, nullptr) << tToUTF8(c.sTraditional);
        EXPECT_EQ(t.Value(p, L"PinyinNum"), c.sNumbered);
        EXPECT_EQ(t.Value(p, L"Pinyin"), c.sMarked);
    }
}

TEST(CEDICTImport, LinesOfOtherToolsKeepEveryFieldAndBadBytesAreSaidOnce)
{
    tsCEDICT t(std::string(QUARN_TEST_DATA_DIR) + "/cedict/other-tools.u8");
    int n = 0;
    wchar_t buf[16] = {0};
    ASSERT_EQ(t.io.LoadDictionary(n, buf), 0);
    // The table below has a row for each of these seven entries, so a new line in the data file
    // needs a new row as well as a new count.
    EXPECT_EQ(t.doc.GetDictionary()->GetLanguage(0)->GetNumChildren(), 7u);
    // The row with U+FFFD has bad bytes in its traditional form only: the entry is found under the
    // replaced text, while its simplified form and pinyin come through whole.
    struct tsCase
    {
        const wchar_t* sTraditional;
        const wchar_t* sSimplified;
        const wchar_t* sPinyin;
    } aCases[] = {
        {L"白鴿城", L"白鸽城", L"Bái gē chéng"}, {L"開封", L"开封", L"Kāifēng"}, {L"公式", L"公式", L"gōngshì"},
        {L"西安", L"西安", L"Xī-ān"},          {L"中國", L"中国", L"Zhōng guó"},
        {L"人\uFFFD", L"人", L"rén"},         {L"大", L"大", L"dà"},
    };
    for (const tsCase& c : aCases)
    {
        tcNode* p = t.Find(c.sTraditional);
        ASSERT_NE(p, nullptr) << tToUTF8(c.sTraditional);
        EXPECT_EQ(t.Value(p, L"Simplified"), c.sSimplified);
        EXPECT_EQ(t.Value(p, L"Pinyin"), c.sPinyin);
        EXPECT_EQ(t.Glosses(p), 1) << tToUTF8(c.sTraditional);
    }
    EXPECT_EQ(t.Value(t.Find(L"開封"), L"PinyinNum"), L"Kai1feng1");
    // The bad bytes inside the glosses are replaced, not dropped with the line.
    tcNode* pBig = t.Find(L"大");
    // This check and the next guard the [0] indexing that follows: one sense, holding one gloss.
    ASSERT_EQ(pBig->GetNumChildren(), 1u);
    ASSERT_EQ(pBig->GetChildren()[0]->GetNumChildren(), 1u);
    tcNode* pTE = pBig->GetChildren()[0]->GetChildren()[0];
    // Looks through all attributes of the gloss node, so the test does not depend on the name of
    // the one that holds the text.
    bool bFound = false;
    for (unsigned i = 0; i < pTE->GetElement()->GetNumAttributes(); ++i)
        bFound = bFound || pTE->GetAttributeDisplayAsString(pTE->GetElement()->GetAttribute(static_cast<int>(i)), L",")
                                   .find(L"big\uFFFD") != std::wstring::npos;
    EXPECT_TRUE(bFound);
    // One message for the file, naming both lines.
    ASSERT_EQ(t.io.GetLoadErrors().size(), 1u);
    const std::wstring sError = t.io.GetLoadErrors()[0];
    EXPECT_NE(sError.find(L"line 7, 8"), std::wstring::npos) << tToUTF8(sError);
    EXPECT_TRUE(t.doc.IsDirty());
}

// Bytes that begin a valid sequence but break off are replaced together, while a byte that can't
// belong to one is replaced alone. E4 BD at the end of the text or before z gives one U+FFFD, and
// the z is kept. C0 AF gives two, as C0 never starts a character. ED A0 80 would be a surrogate
// and gives three; F4 90 80 80 lies above U+10FFFF and gives four.
TEST(CEDICTImport, BadUTF8BecomesOneReplacementPerBadSequence)
{
    struct tsCase
    {
        std::string sBytes;
        std::wstring sText;
        bool bBad;
    } aCases[] = {
        {"abc", L"abc", false},
        {"\xe4\xbd\xa0", L"你", false},
        {"\xf0\x9f\x98\x80", L"\U0001F600", false},
        {"a\xe4\xbd", L"a\uFFFD", true},
        {"\xe4\xbdz", L"\uFFFDz", true},
        {"\xff\x80x", L"\uFFFD\uFFFDx", true},
        {"\xc0\xaf", L"\uFFFD\uFFFD", true},
        {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD", true},
        {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD", true},
    };
    for (const tsCase& c : aCases)
    {
        // Set afresh for each case, so that a flag raised by one row can't pass for the result of
        // the next.
        bool bBad = false;
        EXPECT_EQ(tDecodeUTF8Replacing(c.sBytes, bBad), c.sText) << c.sBytes;
        EXPECT_EQ(bBad, c.bBad) << c.sBytes;
    }
}

// A merge into a document that has no section for entries (a file opened
// with an inferred schema) is refused, and a batch run says why on its
// standard error, for the CEDICT and the CSV importer alike.
TEST(CEDICTImport, AMergeIntoAGenericXMLDocumentSaysWhyOnStandardError)
{
    const std::string sHome = qtest::MakeTempDir("merge-generic");
    const std::string sDoc = sHome + "/thai.xml";
    // The LIFT sample is copied under an .xml name, and the copy is what the program opens.
    qtest::WriteFile(sDoc, qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/lift/thai.lift"));
    const std::string sCEDICT = sHome + "/words.u8";
    qtest::WriteFile(sCEDICT, "你好 你好 [ni3 hao3] /hello/\n");
    const std::string sCSV = sHome + "/words.tsv";
    qtest::WriteFile(sCSV, "cat\tKatze\n");
    // sTag selects the importer in the script and sReason is the part of its message to look for.
    // The two importers word their refusal differently, so each row has its own text.
    const struct
    {
        const char* sTag;
        std::string sFile;
        const char* sReason;
    } aCases[] = {
        {"cedict", sCEDICT, "no section with entries to merge into"},
        {"csv", sCSV, "no language section to import into"},
    };
    for (const auto& c : aCases)
    {
        // A home of its own for each run keeps the files of one importer's run out of the other's.
        const std::string sRunHome = qtest::MakeTempDir("merge-generic-run");
        std::filesystem::create_directories(sRunHome + "/config");
        qtest::WriteFile(sRunHome + "/config/wqTerm.conf", "[Importers/CSV]\nColumns=Entry::LemmaSign|\n");
        const std::string sScript = sRunHome + "/merge.lua";
        // The script takes the document opened from the command line, has the registry fill g from
        // the tag, and allocates the importer by it. It then follows the same order as the tests
        // above: open, attach, merge, detach. The file path goes between single quotes in Lua, so
        // it must not contain a quote or a backslash.
        qtest::WriteFile(sScript, std::string("local doc = tApp():GetCurrentIO():GetDoc()\n"
                                              "local g = tStringToGUID('00000000000000000000000000000000')\n"
                                              "g_pIORegistry:GetIOTypeFromTag('") +
                                      c.sTag +
                                      "', g)\n"
                                      "local io = g_pIORegistry:AllocateIO(g)\n"
                                      "io:OpenDatasource('" +
                                      c.sFile +
                                      "')\n"
                                      "io:AttachDoc(doc)\n"
                                      "local r = io:LoadMerge(0, '')\n"
                                      "io:DetachDoc()\n"
                                      "print('MERGED ' .. tostring(r))\n");
#ifdef QUARN_SANITIZED
        // Declared in the loop body, so it lasts until the end of this round and covers the run
        // below. A memory error stops the program, leaks are not reported, and an allocation that
        // is too large returns null.
        qtest::tcEnvGuard asan("ASAN_OPTIONS", "halt_on_error=1:detect_leaks=0:allocator_may_return_null=1");
#endif
        const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + sDoc + "'", sRunHome);
        // The line is printed last, so finding it shows that the script ran through to its end and
        // that LoadMerge returned -1 instead of stopping the program.
        EXPECT_NE(r.sStdout.find("MERGED -1"), std::string::npos) << c.sTag << "\n" << r.sStdout;
        std::string sLog;
        // The log lines are gathered only to be shown if the next check fails; the reason itself
        // has to be on standard error.
        for (const std::string& sLine : r.aLines)
            sLog += sLine + "\n";
        EXPECT_NE(r.sStderr.find(c.sReason), std::string::npos) << c.sTag << "\n" << r.sStderr << sLog;
    }
}
