/*
 * Exports the fixture's document to RTF files and checks the return code, the dialogs and
 * messages, the files opened and the text that ends up on disk. A tcRun has to exist before the
 * export starts, since it answers the dialogs and catches the requests to open files; its records
 * are compared afterwards. Export_RTF answers 1 for a run that went through, 0 for a cancelled one
 * and -1 when a file could not be created. File contents are checked both raw, for control words,
 * and through the unrtf program, for what a reader would see. Tests of the split modes set them
 * through tcProperties or tsRTFOptions and look for the numbered or lettered files.
 */
#include "export/vkExportRTF.h"
#include "export/vkExportFileNames.h"
#include "export/vkRTFGenerator.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkPaths.h"
#include "model/vkSpecialType.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"
#include "vkTickingClock.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/filefn.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <sys/stat.h>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// Scripted answers for the file dialogs and message boxes of one export,
// a recording hook instead of opening files, and a silent progress.
struct tcRun
{
    // Path, File and Exists resolve their names against this directory, so the files of one run
    // stay apart from those of another.
    std::string sDir = qtest::MakeTempDir("rtf");
    // The paths the file dialogs answer, in order; "" cancels.
    std::deque<std::wstring> asAnswers;
    std::vector<tsPromptFileRequest> aRequests;
    // "text|title|icon" of each message box.
    std::vector<std::wstring> asMessages;
    std::vector<std::wstring> asOpened;
    tcProgress silent;

    tcRun()
    {
        // The request is recorded before it is answered, so a cancelled dialog counts in aRequests
        // too. An empty queue cancels like "" does, and a "" is not taken off the queue, so it
        // cancels the requests after it as well.
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
            aRequests.push_back(request);
            if (asAnswers.empty() || asAnswers.front().empty())
                return false;
            aPaths.push_back(asAnswers.front());
            asAnswers.pop_front();
            return true;
        });
        // Each box is answered with its default button. The error icon is tested first, and a box
        // with neither icon leaves the last part of the record empty.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault) {
            const wchar_t* sIcon = (nStyle & wxICON_ERROR) ? L"error" : (nStyle & wxICON_INFORMATION) ? L"info" : L"";
            asMessages.push_back(sText + L"|" + sTitle + L"|" + sIcon);
            return nDefault;
        });
        tSetOpenExportedFileHook([this](const std::wstring& sPath) {
            asOpened.push_back(sPath);
            return true;
        });
        tSetRTFExportProgress(&silent);
    }
    ~tcRun()
    {
        // The callbacks hold this object's address and the progress is one of its members, while
        // the setters' state outlives it. They are therefore unset here, before the members go.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        tSetOpenExportedFileHook(nullptr);
        tSetRTFExportProgress(nullptr);
    }
    std::wstring Path(const std::string& sName) const { return tFromUTF8(sDir + "/" + sName); }
    std::string File(const std::string& sName) const { return qtest::ReadFile(sDir + "/" + sName); }
    bool Exists(const std::string& sName) const
    {
        struct stat st;
        return stat((sDir + "/" + sName).c_str(), &st) == 0;
    }
};

// Braces balance and never close more than was opened; escaped braces do
// not count.
bool BracesBalanced(const std::string& s)
{
    // In "{a\}}" the first brace gives depth 1, the escaped one is passed over and the last gives
    // 0. A negative depth fails at once, so "}{" is refused although it would also end at 0.
    int nDepth = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Skipping whatever follows a backslash also handles an escaped backslash: in "\\}" the
        // second backslash is skipped and the brace counts.
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '{')
            ++nDepth;
        else if (s[i] == '}' && --nDepth < 0)
            return false;
    }
    return nDepth == 0;
}

// The file's text as Debian's RTF reader shows it.
std::string ReadBack(const std::string& sPath)
{
    // The answer is empty when the pipe cannot be opened, and also when unrtf is not installed,
    // because the shell's complaint goes to /dev/null. The checks for words in the text then fail.
    // The path stands in single quotes for the shell and so must not contain one.
    std::string sText;
    FILE* p = popen(("unrtf --text '" + sPath + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return sText;
    char sBuf[4096];
    size_t n;
    while ((n = fread(sBuf, 1, sizeof sBuf, p)) > 0)
        sText.append(sBuf, n);
    pclose(p);
    return sText;
}

bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// A section of the fixture without its default entries, holding these
// headwords in this order (no sorting).
struct tcWords
{
    tcExportFixture f;
    // The first list fills pSection1 and the second pSection2. With the second left out, that
    // section has no entries at all.
    explicit tcWords(const std::vector<std::wstring>& asWords, const std::vector<std::wstring>& asSecond = {})
        : f(Options())
    {
        for (const std::wstring& s : asWords)
            f.AddEntry(f.pSection1, s.c_str());
        for (const std::wstring& s : asSecond)
            f.AddEntry(f.pSection2, s.c_str());
    }
    // Static, because the constructor's initialiser list needs the options before f is built.
    static qtest::tsExportFixtureOptions Options()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        // Without sorting the entries keep the order in which they were added, and the expected
        // contents of the split files depend on that order.
        o.bSorting = false;
        return o;
    }
};

// No word is part of another. Shown looks for plain substrings, so an overlap would report words
// that a file does not hold.
const std::vector<std::wstring> kSeven = {L"alpha", L"bravo", L"charlie", L"delta", L"echo", L"foxtrot", L"golf"};

// Gives "wordax", "wordbx" and so on up to "wordlx" for 12 words; the closing x keeps each word
// from being the beginning of another. The letter is counted up from 'a', so n should not go
// beyond 26.
std::vector<std::wstring> Words(int n)
{
    std::vector<std::wstring> as;
    for (int i = 0; i < n; ++i)
        as.push_back(L"word" + std::wstring(1, wchar_t(L'a' + i)) + L"x");
    return as;
}

// The words (of asAll) that the file shows, joined by ",".
std::string Shown(const tcRun& run, const std::string& sName, const std::vector<std::wstring>& asAll)
{
    // The result follows the order of asAll, not that of the file, so it tells which words are
    // there but not how they are arranged. A file with none of them, or no file, gives "".
    const std::string sText = ReadBack(run.sDir + "/" + sName);
    std::string s;
    for (const std::wstring& w : asAll)
        if (Has(sText, tToUTF8(w)))
            s += (s.empty() ? "" : ",") + tToUTF8(w);
    return s;
}
}

TEST(RTFExport, AWholeSectionIsReadBackWithItsHeadwordsAndLineBreaks)
{
    tcExportFixture f;
    // The braces test the escaping, and U+1F600 lies above U+FFFF, so it must come out as two
    // escapes. Its surrogates D83D and DE00, read as signed 16-bit numbers, are 55357 - 65536 =
    // -10179 and 56832 - 65536 = -8704.
    f.AddSense(f.AddEntry(f.pSection1, L"caf\u00E9"), L"{coffee} \U0001F600");
    // LF, CR LF and CR each stand for one break here, so exactly three \line words are expected,
    // and the tab becomes \tab.
    f.AddSense(f.AddEntry(f.pSection1, L"breaks"), L"line\nbreak first\r\nsecond third\rfourth tab\there");
    tcRun run;
    ASSERT_EQ(Test_ExportRTF(&f.doc, f.pSection1, run.Path("one.rtf").c_str()), 0);
    const std::string s = run.File("one.rtf");
    EXPECT_TRUE(BracesBalanced(s)) << s;
    // rfind with start 0 can match only at the beginning, which makes this a test for the prefix.
    EXPECT_EQ(s.rfind("{\\rtf1", 0), 0u);
    // A file of code page 1252 with every other character escaped, and no
    // control character but the file's own line feeds between words.
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }), 0);
    // Where char is signed, bytes from 0x80 up are negative and would pass c < 0x20; c >= 0 leaves
    // them to the count above.
    EXPECT_EQ(std::count_if(s.begin(), s.end(), [](char c) { return c != '\n' && c >= 0 && c < 0x20; }), 0);
    EXPECT_TRUE(Has(s, "caf\\u233 ?")) << s;
    EXPECT_TRUE(Has(s, "\\{coffee\\} \\u-10179 ?\\u-8704 ?")) << s;
    EXPECT_TRUE(Has(s, "line\\line break first\\line second third\\line fourth tab\\tab here")) << s;
    const std::string sText = ReadBack(run.sDir + "/one.rtf");
    for (const char* sWord : {"apple", "bank", "a round fruit", "money", "cherry"})
        EXPECT_TRUE(Has(sText, sWord)) << sWord << "\n" << sText;
    // Each break of the value is a new line for the reader.
    std::vector<std::string> asLines;
    // The condition is <= so that text after the last line feed becomes a line too. For "a\nb" i
    // runs 0, 2, 4: "a" and "b" are stored, then 4 > 3 ends the loop. When no line feed is left,
    // min turns npos into the text's size.
    for (size_t i = 0; i <= sText.size();)
    {
        const size_t nEnd = std::min(sText.find('\n', i), sText.size());
        asLines.push_back(sText.substr(i, nEnd - i));
        i = nEnd + 1;
    }
    // True when some line ends with sFirst and the very next one begins with sNext. Looking only
    // at the end of the first line lets a headword or other text of the entry stand before it.
    auto Follows = [&](const std::string& sFirst, const std::string& sNext) {
        for (size_t i = 0; i + 1 < asLines.size(); ++i)
            if (asLines[i].size() >= sFirst.size() &&
                asLines[i].compare(asLines[i].size() - sFirst.size(), sFirst.size(), sFirst) == 0 &&
                asLines[i + 1].rfind(sNext, 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(Follows("line", "break first")) << sText;
    EXPECT_TRUE(Follows("first", "second third")) << sText;
    EXPECT_TRUE(Follows("third", "fourth tab")) << sText;
    // This would appear if the break were dropped and the two words ran together.
    EXPECT_FALSE(Has(sText, "linebreak")) << sText;
}

TEST(RTFExport, OneFilePerSectionAndBothFilesOpened)
{
    tcExportFixture f;
    tcRun run;
    // The answers are handed out in the order of the sections, so the first one belongs to English
    // and the second to Arabic.
    run.asAnswers = {run.Path("en.rtf"), run.Path("ar.rtf")};
    tsRTFOptions rtf;
    rtf.bOpenFile = true;
    rtf.bRunningHeader = true;
    SExportOptions options;
    EXPECT_EQ(Export_RTF(&f.doc, options, &rtf), 1);
    ASSERT_EQ(run.aRequests.size(), 2u);
    EXPECT_EQ(run.aRequests[0].sDefaultFile, L"Untitled - English.rtf");
    EXPECT_EQ(run.aRequests[1].sDefaultFile, L"Untitled - Arabic.rtf");
    EXPECT_EQ(run.aRequests[0].sWildcard, L"RTF files (*.rtf)|*.rtf");
    EXPECT_EQ(run.aRequests[0].eKind, tePromptFileKind::Save);
    EXPECT_EQ(run.asOpened, (std::vector<std::wstring>{run.Path("en.rtf"), run.Path("ar.rtf")}));
    const std::string sEnglish = run.File("en.rtf");
    EXPECT_TRUE(BracesBalanced(sEnglish));
    EXPECT_TRUE(Has(sEnglish, "STYLEREF \"Entry__LemmaSign\"")) << sEnglish;
    EXPECT_TRUE(Has(ReadBack(run.sDir + "/en.rtf"), "apple"));
    EXPECT_TRUE(Has(run.File("ar.rtf"), "\\rtlpar")) << "a right-to-left section";
    EXPECT_FALSE(Has(sEnglish, "\\rtlpar"));
    const std::string sArabic = ReadBack(run.sDir + "/ar.rtf");
    EXPECT_TRUE(Has(sArabic, "salaam")) << sArabic;
    EXPECT_FALSE(Has(sArabic, "apple"));
}

// A batch run takes the suggested names in the export folder and opens
// nothing; with a user each written file is opened.
TEST(RTFExport, ABatchExportOpensNoFileWhileAUserExportOpensEach)
{
    for (bool bBatch : {true, false})
    {
        tcExportFixture f;
        tcRun run;
        // In the batch round these answers stay unused: the empty aRequests below proves that no
        // dialog was asked for.
        run.asAnswers = {run.Path("en.rtf"), run.Path("ar.rtf")};
        tPromptSetNoUserInteraction(bBatch);
        tsRTFOptions rtf;
        rtf.bOpenFile = true;
        EXPECT_EQ(Export_RTF(&f.doc, SExportOptions(), &rtf), 1) << bBatch;
        // The setting is not tied to the run object, so it is put back right after the export;
        // otherwise the user round would run as a batch too.
        tPromptSetNoUserInteraction(false);
        if (bBatch)
        {
            EXPECT_TRUE(run.aRequests.empty());
            const std::wstring sFolder = tExportFolder(&f.doc);
            for (const wchar_t* sName : {L"Untitled - English.rtf", L"Untitled - Arabic.rtf"})
            {
                const std::wstring sPath = tPathCombineW(sFolder, sName);
                EXPECT_TRUE(wxFileExists(sPath)) << sPath;
                // Removed so that a file left over from this run cannot satisfy the wxFileExists
                // check of a later one.
                wxRemoveFile(sPath);
            }
            EXPECT_TRUE(run.asOpened.empty());
        }
        else
            EXPECT_EQ(run.asOpened, (std::vector<std::wstring>{run.Path("en.rtf"), run.Path("ar.rtf")}));
    }
}

// The same through the real opener: a stand-in xdg-open records what it is
// asked to open.
TEST(RTFExport, ABatchExportStartsNoViewer)
{
    // The script appends its first argument to opened.txt beside itself, one line per start, so
    // the record keeps the number of starts as well as the paths.
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    // A system that names a viewer for the file: the opener is only started
    // where there is one.
    qtest::tcFakeProgram mime("xdg-mime", "case \"$2\" in filetype) echo application/rtf ;; "
                                          "default) echo viewer.desktop ;; esac\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";
    tcExportFixture f;
    tcRun run;
    // Takes out the recording hook that tcRun has just installed. With it in place the export
    // would never reach the program.
    tSetOpenExportedFileHook(nullptr);
    tsRTFOptions rtf;
    rtf.bOpenFile = true;
    tPromptSetNoUserInteraction(true);
    EXPECT_EQ(Export_RTF(&f.doc, SExportOptions(), &rtf), 1);
    tPromptSetNoUserInteraction(false);
    const std::wstring sBatchFile = tPathCombineW(tExportFolder(&f.doc), L"Untitled - English.rtf");
    EXPECT_TRUE(wxFileExists(sBatchFile)) << sBatchFile;
    wxRemoveFile(sBatchFile);
    wxRemoveFile(tPathCombineW(tExportFolder(&f.doc), L"Untitled - Arabic.rtf"));
    // A user's export afterwards does start it, so the record shows that
    // the batch before it started nothing.
    run.asAnswers = {run.Path("en.rtf"), run.Path("ar.rtf")};
    EXPECT_EQ(Export_RTF(&f.doc, SExportOptions(), &rtf), 1);
    const std::string sOpened = run.sDir + "/en.rtf\n" + run.sDir + "/ar.rtf\n";
    // The opener runs as a process of its own and may write after Export_RTF has returned. Both
    // orders of the two lines have the same length, so the size alone tells when both have
    // arrived.
    EXPECT_TRUE(qtest::PumpUntil([&] { return qtest::ReadFile(sRecord).size() >= sOpened.size(); }));
    // Gives a start too many the time to show itself; it would make the record longer than either
    // accepted text.
    qtest::PumpEvents(200);
    std::string sRecorded = qtest::ReadFile(sRecord);
    // Two viewers may start in either order.
    const std::string sSwapped = run.sDir + "/ar.rtf\n" + run.sDir + "/en.rtf\n";
    EXPECT_TRUE(sRecorded == sOpened || sRecorded == sSwapped) << sRecorded;
}

TEST(RTFExport, ASectionWithoutEntriesIsSkippedButCounted)
{
    tcWords w({}, {L"salaam"});
    // Attribute 1 of the root and of the section supply the two halves of the suggested name. The
    // slash in "Ara/bic" would otherwise separate folders, so it becomes "_".
    w.f.pRoot->SetAttributeSByID(1, L"Dict");
    w.f.pSection2->SetAttributeSByID(1, L"Ara/bic");
    tcRun run;
    // One answer is enough: the empty first section asks for no file, so "x.rtf" goes to the
    // second.
    run.asAnswers = {run.Path("x.rtf")};
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), nullptr), 1);
    ASSERT_EQ(run.aRequests.size(), 1u);
    EXPECT_EQ(run.aRequests[0].sDefaultFile, L"Dict - Ara_bic.rtf");
    EXPECT_TRUE(run.asOpened.empty());
}

TEST(RTFExport, NothingToDoShowsTheMessageAndAsksForNoFile)
{
    tcWords w({});
    tcRun run;
    // Having nothing to export still answers 1, as a finished run does; it is the message, which
    // uses the same text as its title, that tells the two apart.
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), nullptr), 1);
    EXPECT_TRUE(run.aRequests.empty());
    const std::wstring sText = g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO");
    EXPECT_EQ(run.asMessages, (std::vector<std::wstring>{sText + L"|" + sText + L"|info"}));
}

TEST(RTFExport, ACancelledDialogAnswersZeroAndOpensNothing)
{
    // With 0 the first dialog is cancelled, with 1 the queue runs dry at the second. The number of
    // requests is therefore one more than the number of answers.
    for (int nAnswered : {0, 1})
    {
        tcExportFixture f;
        tcRun run;
        if (nAnswered)
            run.asAnswers = {run.Path("first.rtf")};
        tsRTFOptions rtf;
        rtf.bOpenFile = true;
        EXPECT_EQ(Export_RTF(&f.doc, SExportOptions(), &rtf), 0);
        EXPECT_EQ(run.aRequests.size(), size_t(nAnswered + 1));
        // The first file is on disk by then and yet was not opened, so opening does not happen
        // straight after a file is written.
        EXPECT_TRUE(run.asOpened.empty());
        // A file written before the cancel stays.
        EXPECT_EQ(run.Exists("first.rtf"), nAnswered == 1);
    }
}

TEST(RTFExport, AFileThatCannotBeCreatedIsAnErrorAndNotOpened)
{
    tcExportFixture f;
    tcRun run;
    // The folder "missing" is not created, so the file cannot be either.
    const std::wstring sMissing = run.Path("missing/en.rtf");
    run.asAnswers = {sMissing, run.Path("ar.rtf")};
    tsRTFOptions rtf;
    rtf.bOpenFile = true;
    // The error is remembered: the second section succeeds and the answer is still -1.
    EXPECT_EQ(Export_RTF(&f.doc, SExportOptions(), &rtf), -1);
    ASSERT_EQ(run.asMessages.size(), 1u);
    EXPECT_NE(run.asMessages[0].find(sMissing), std::wstring::npos) << run.asMessages[0];
    // "|error" is six characters long, so this compares the icon part of the record.
    EXPECT_EQ(run.asMessages[0].substr(run.asMessages[0].size() - 6), L"|error");
    // The next section is still written, and only it is opened.
    EXPECT_EQ(run.asOpened, std::vector<std::wstring>{run.Path("ar.rtf")});
}

TEST(RTFExport, SplitArithmeticInIntegers)
{
    // Entry k, counted from 1, belongs to file k * files / entries, rounded up. For 7 entries in 3
    // files, entry 2 gives 6 / 7 and so file 1, entry 3 gives 9 / 7 and so file 2, and entry 5
    // gives 15 / 7 and so file 3. Two entries in 5 files land in 3 and 5, leaving files 1, 2 and 4
    // without an entry.
    EXPECT_EQ(tRTFSplitIntoFiles(7, 3), (std::vector<int>{1, 1, 2, 2, 3, 3, 3}));
    EXPECT_EQ(tRTFSplitIntoFiles(2, 5), (std::vector<int>{3, 5}));
    // In floating point 7 / 25 * 25 lands in file 8.
    EXPECT_EQ(tRTFSplitIntoFiles(25, 25)[6], 7);
    EXPECT_EQ(tRTFSplitIntoFiles(49, 49)[48], 49);
    // Here the file number is (k - 1) / 5 + 1 in whole numbers: entry 5 is still in file 1, entry
    // 6 opens file 2 and entry 12 is in file 3.
    EXPECT_EQ(tRTFSplitByCount(12, 5), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3}));
    // No entries, or a file size of zero, give an empty list.
    EXPECT_TRUE(tRTFSplitIntoFiles(0, 3).empty());
    EXPECT_TRUE(tRTFSplitByCount(3, 0).empty());
}

TEST(RTFExport, InitialsOfTheLetterSplit)
{
    struct tsCase
    {
        const wchar_t* sLemma;
        const wchar_t* sInitial;
    };
    // Punctuation in front is passed over, an accent is dropped and the letter comes out in upper
    // case. The codes %i and %b do not count as letters, so "%ibold%i" gives B, but "%Ix" gives I.
    // Without a letter the initial is empty.
    for (const tsCase& c : {tsCase{L"(apple)", L"A"}, tsCase{L"Apple", L"A"}, tsCase{L"\u00E9clair", L"E"},
                            tsCase{L"\u00E0 la carte", L"A"}, tsCase{L"-ism", L"I"}, tsCase{L"%ibold%i", L"B"},
                            tsCase{L"\u2018tis", L"T"}, tsCase{L"'s", L"S"}, tsCase{L"...", L""}, tsCase{L"", L""},
                            tsCase{L"@home", L"H"}, tsCase{L"%Ix", L"I"}})
        EXPECT_EQ(tRTFSplitInitial(c.sLemma), c.sInitial) << c.sLemma;
}

TEST(RTFExport, SplitModesWriteTheirFiles)
{
    struct tsCase
    {
        const char* sName;
        int nFiles, nPerFile, nEntries;
        // Per file: its name suffix and the words it shows.
        std::vector<std::pair<std::string, std::string>> aFiles;
    };
    const std::vector<std::wstring> a2 = {L"alpha", L"bravo"};
    // In the case of 5 files for 2 words, the files without a word are still expected among the
    // opened ones. In the last case both settings are given and the number of entries per file
    // decides.
    const tsCase aCases[] = {
        {"N = 3 of 7", 3, 0, 7,
         {{"_1", "alpha,bravo"}, {"_2", "charlie,delta"}, {"_3", "echo,foxtrot,golf"}}},
        {"N = 5 of 2", 5, 0, 2, {{"_1", ""}, {"_2", ""}, {"_3", "alpha"}, {"_4", ""}, {"_5", "bravo"}}},
        {"M = 5 of 7 (N = 10,000 is ignored)", 10000, 5, 7,
         {{"_1", "alpha,bravo,charlie,delta,echo"}, {"_2", "foxtrot,golf"}}},
    };
    for (const tsCase& c : aCases)
    {
        std::vector<std::wstring> asWords(kSeven.begin(), kSeven.begin() + c.nEntries);
        tcWords w(asWords);
        tcRun run;
        // The path chosen in the dialog serves as a pattern: the suffix goes in before the
        // extension, giving out_1.rtf, and out.rtf itself is not written.
        run.asAnswers = {run.Path("out.rtf")};
        tcProperties settings;
        settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles",
                             std::to_wstring(c.nFiles));
        settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach",
                             std::to_wstring(c.nPerFile));
        tsRTFOptions rtf;
        rtf.pSettings = &settings;
        rtf.bOpenFile = true;
        EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), 1) << c.sName;
        std::vector<std::wstring> asExpectedOpened;
        for (const auto& file : c.aFiles)
        {
            const std::string sFile = "out" + file.first + ".rtf";
            asExpectedOpened.push_back(run.Path(sFile));
            EXPECT_TRUE(BracesBalanced(run.File(sFile))) << c.sName << sFile;
            EXPECT_EQ(Shown(run, sFile, kSeven), file.second) << c.sName << " " << sFile;
        }
        EXPECT_EQ(run.asOpened, asExpectedOpened) << c.sName;
        EXPECT_FALSE(run.Exists("out.rtf")) << c.sName;
    }
}

TEST(RTFExport, FilesOfFiveEntriesForTwelve)
{
    const std::vector<std::wstring> asWords = Words(12);
    tcWords w(asWords);
    tcRun run;
    run.asAnswers = {run.Path("m.rtf")};
    tcProperties settings;
    settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"5");
    tsRTFOptions rtf;
    rtf.pSettings = &settings;
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), 1);
    // Counts the commas in the joined list and adds one; the empty list needs its own answer,
    // since it would count as 1.
    auto count = [&](const std::string& sName) {
        const std::string s = Shown(run, sName, asWords);
        return s.empty() ? 0 : int(std::count(s.begin(), s.end(), ',')) + 1;
    };
    EXPECT_EQ(count("m_1.rtf"), 5);
    EXPECT_EQ(count("m_2.rtf"), 5);
    EXPECT_EQ(count("m_3.rtf"), 2);
    EXPECT_FALSE(run.Exists("m_4.rtf"));
}

TEST(RTFExport, TheLetterSplitKeepsOneFilePerInitial)
{
    // The initials run A, B, A, E, A, so the A file is left and returned to twice.
    const std::vector<std::wstring> asWords = {L"apple", L"banana", L"(avocado)", L"\u00E9clair", L"Almond"};
    tcWords w(asWords);
    tcRun run;
    run.asAnswers = {run.Path("abc.rtf")};
    tsRTFOptions rtf;
    rtf.bSplitAlphabet = true;
    rtf.bOpenFile = true;
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), 1);
    // The returning A appends to its own file instead of replacing it.
    EXPECT_EQ(Shown(run, "abc_A.rtf", asWords), "apple,(avocado),Almond");
    EXPECT_EQ(Shown(run, "abc_B.rtf", asWords), "banana");
    // Looked up in the raw file, where the accented letter stands as an escape, instead of through
    // the reader.
    EXPECT_TRUE(Has(run.File("abc_E.rtf"), "\\u233 ?clair"));
    // Each file is opened once, in the order in which its initial first came up.
    EXPECT_EQ(run.asOpened,
              (std::vector<std::wstring>{run.Path("abc_A.rtf"), run.Path("abc_B.rtf"), run.Path("abc_E.rtf")}));
}

TEST(RTFExport, ASplitSectionWithoutCandidatesWarnsAndTheExportGoesOn)
{
    tcWords w({L"draft"}, {L"salaam"});
    // The only entry of the first section is left out by bIncludeIncomplete = false below. The
    // section is thus not empty, and its file is still asked for, but there is nothing to split.
    w.f.Find(w.f.pSection1, L"draft")->SetIncomplete(true);
    tcRun run;
    run.asAnswers = {run.Path("first.rtf"), run.Path("second.rtf")};
    tcProperties settings;
    settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"5");
    tsRTFOptions rtf;
    rtf.pSettings = &settings;
    SExportOptions options;
    options.bIncludeIncomplete = false;
    EXPECT_EQ(Export_RTF(&w.f.doc, options, &rtf), 1);
    EXPECT_EQ(run.aRequests.size(), 2u);
    EXPECT_FALSE(run.Exists("first_1.rtf"));
    EXPECT_TRUE(Has(ReadBack(run.sDir + "/second_1.rtf"), "salaam"));
}

TEST(RTFExport, ASplitFileThatCannotBeCreatedEndsTheExport)
{
    tcWords w({L"alpha"}, {L"salaam"});
    tcRun run;
    run.asAnswers = {run.Path("missing/first.rtf"), run.Path("second.rtf")};
    tcProperties settings;
    settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"2");
    tsRTFOptions rtf;
    rtf.pSettings = &settings;
    rtf.bOpenFile = true;
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), -1);
    // Unlike an unsplit file that fails, where the next section is still written, this one stops
    // the run before the second dialog.
    EXPECT_EQ(run.aRequests.size(), 1u);
    ASSERT_EQ(run.asMessages.size(), 1u);
    // The message names the numbered file that failed, not the path chosen in the dialog.
    EXPECT_NE(run.asMessages[0].find(run.Path("missing/first_1.rtf")), std::wstring::npos);
    EXPECT_TRUE(run.asOpened.empty());
}

namespace
{
// Answers false to the first update, which means cancel, and keeps the messages so that the test
// can see how far the export got.
class tcCancelling : public tcProgress
{
public:
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        asShown.push_back(sMessage);
        return false;
    }
    std::vector<std::wstring> asShown;
};
}

TEST(RTFExport, CancellingTheSplitProgressAnswersZero)
{
    tcStopWatch::SetClock(&qtest::tTickingClock);
    tcWords w(kSeven);
    tcRun run;
    tcCancelling cancelling;
    // Replaces the silent progress that tcRun installed.
    tSetRTFExportProgress(&cancelling);
    run.asAnswers = {run.Path("c.rtf")};
    tcProperties settings;
    settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"3");
    tsRTFOptions rtf;
    rtf.pSettings = &settings;
    rtf.bOpenFile = true;
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), 0);
    // The clock is static and outlives this test, so it is put back before the first ASSERT, which
    // could leave the function early.
    tcStopWatch::SetClock(nullptr);
    ASSERT_EQ(cancelling.asShown.size(), 1u);
    // The first entry is announced before anything is written: its headword is in the message, yet
    // c_1.rtf does not exist.
    EXPECT_EQ(cancelling.asShown[0], L"[0 / 7 / 7] alpha");
    EXPECT_FALSE(run.Exists("c_1.rtf"));
    EXPECT_TRUE(run.asOpened.empty());
}

TEST(RTFExport, SettingsCompleteTheRecord)
{
    tcWords w({L"alpha"});
    tcRun run;
    run.asAnswers = {run.Path("s.rtf")};
    tcProperties settings;
    settings.SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"1");
    settings.SetProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", L"true");
    settings.SetProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", L"false");
    settings.SetProperty(tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputLTRMarkersAtCharStyles",
                         L"true");
    // Export_RTF writes the values found in the settings into this record, which is why the caller
    // can read them afterwards. A key that is not set, such as the right-to-left marker, leaves
    // its field at the default.
    tsRTFOptions rtf;
    rtf.pSettings = &settings;
    EXPECT_EQ(Export_RTF(&w.f.doc, SExportOptions(), &rtf), 1);
    EXPECT_TRUE(rtf.bGenerateParagraphStyles);
    EXPECT_FALSE(rtf.bZeroWidthNonJoiner);
    EXPECT_TRUE(rtf.bLTRMarkersAtCharStyles);
    EXPECT_FALSE(rtf.bRTLMarkersAtCharStyles);
    // N = 1 is no split: one file through the section walk, with the
    // entry's paragraph style as an RTF paragraph style.
    const std::string s = run.File("s.rtf");
    EXPECT_TRUE(Has(s, "{\\*\\s500 \\additive Entry;}")) << s;
    EXPECT_TRUE(Has(ReadBack(run.sDir + "/s.rtf"), "alpha"));
}

TEST(RTFExport, TheUnattendedExportChecksItsArguments)
{
    tcExportFixture f;
    tcRun run;
    const std::wstring sPath = run.Path("t.rtf");
    // With everything null the answer is -1, not the -2 of a missing document, so the path is
    // looked at first. The same -1 also stands for a file that cannot be created.
    EXPECT_EQ(Test_ExportRTF(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(Test_ExportRTF(nullptr, f.pSection1, sPath.c_str()), -2);
    EXPECT_EQ(Test_ExportRTF(&f.doc, nullptr, sPath.c_str()), -3);
    EXPECT_EQ(Test_ExportRTF(&f.doc, f.pSection1, run.Path("missing/t.rtf").c_str()), -1);
    EXPECT_FALSE(run.Exists("t.rtf"));
}
