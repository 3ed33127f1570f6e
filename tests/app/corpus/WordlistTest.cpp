// Word lists, character lists and n-grams of a corpus, and the saved list.
#include "corpus/Corpus.h"
#include "corpus/Wordlist.h"

#include "foundation/vkProgressDialog.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace
{
using qtest::CorpusFixture;

// An empty subclass, so that the tests are listed under their own suite name while set-up,
// temporary folder and file helpers come from CorpusFixture.
class Wordlist : public CorpusFixture
{
};

// Cancels at the first update whose message starts with sCancelAt (every
// update for an empty text).
class tcScriptedProgress : public tcProgress
{
public:
    explicit tcScriptedProgress(const std::wstring& sCancelAt) : m_sCancelAt(sCancelAt) {}
    // Keeps each message before deciding, so the one that cancels is recorded too. Returning false
    // is what asks the generator to stop.
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        m_asMessages.push_back(sMessage);
        // Compares just the leading characters: "Sorting" matches any message that begins with it,
        // and an empty text compares zero characters and so matches at once.
        return sMessage.compare(0, m_sCancelAt.size(), m_sCancelAt) != 0;
    }
    std::wstring m_sCancelAt;
    std::vector<std::wstring> m_asMessages;
};

// Turns the entries into plain pairs in list order, so that a single comparison checks words,
// counts and sorting together.
std::vector<std::pair<std::wstring, uint32_t>> Lines(const tSortedWordlist& list)
{
    std::vector<std::pair<std::wstring, uint32_t>> a;
    for (const tsWordlistEntry& e : list)
        a.emplace_back(e.m_sWord, e.m_uCount);
    return a;
}

TEST_F(Wordlist, WordsAreLowerCasedAndOrderedByCountThenWord)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(File("one.txt", "B a\nb"), L"", L"", false, L"", L"");
    corpus.AddText(File("two.txt", "A c"), L"", L"", false, L"", L"");
    tcProgress silent;
    tSortedWordlist list;
    ASSERT_TRUE(tGenerateWordlist(&corpus, list, 1, &silent));
    typedef std::vector<std::pair<std::wstring, uint32_t>> tLines;
    // "B a", "b" and "A c" add up over both files to a=2, b=2, c=1. The tie between a and b is
    // settled by the alphabet.
    EXPECT_EQ(Lines(list), (tLines{{L"a", 2}, {L"b", 2}, {L"c", 1}}));
    // The third argument is the lowest count that is kept, so 2 drops c. The same list is passed
    // again and must be replaced, not appended to.
    ASSERT_TRUE(tGenerateWordlist(&corpus, list, 2, &silent));
    EXPECT_EQ(Lines(list), (tLines{{L"a", 2}, {L"b", 2}}));

    const std::string sPath = m_sDir + "/Wordlist.txt";
    ASSERT_TRUE(tSaveWordlist(list, W(sPath)));
    // The literal is split after the byte order mark because a hex escape takes in all hex digits
    // that follow; joined, "\xBFa" would be read as one escape.
    EXPECT_EQ(qtest::ReadFile(sPath), "\xEF\xBB\xBF" "a,2\nb,2\n");
    // A list that cannot be written leaves the earlier file.
    EXPECT_FALSE(tSaveWordlist(list, W(m_sDir + "/no/such/folder/list.txt")));
    EXPECT_EQ(qtest::ReadFile(sPath), "\xEF\xBB\xBF" "a,2\nb,2\n");
}

TEST_F(Wordlist, ProtectedTextsAreCountedByTheirText)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* p = corpus.AddText(Protected("secret.txt.wqcrypt", "hidden words hidden", L"pw"), L"", L"", false, L"",
                              L"");
    ASSERT_NE(p, nullptr);
    // This must be the password the file was enciphered with, as the key is derived from it.
    // Counting "hidden" twice and "words" once is possible only from the deciphered text.
    p->SetPassword(L"pw");
    tcProgress silent;
    tSortedWordlist list;
    ASSERT_TRUE(tGenerateWordlist(&corpus, list, 1, &silent));
    typedef std::vector<std::pair<std::wstring, uint32_t>> tLines;
    EXPECT_EQ(Lines(list), (tLines{{L"hidden", 2}, {L"words", 1}}));
}

// Three ways of having nothing to count: no corpus at all, a corpus without texts, and a corpus
// whose one text is a PDF that has not been converted. Each gives false and leaves the list empty.
TEST_F(Wordlist, NothingToCountGivesFalse)
{
    tcProgress silent;
    tSortedWordlist list;
    EXPECT_FALSE(tGenerateWordlist(nullptr, list, 1, &silent));
    CCorpus corpus(nullptr, nullptr, L"");
    EXPECT_FALSE(tGenerateWordlist(&corpus, list, 1, &silent));
    // Waiting for its converted copy: nothing readable yet.
    corpus.AddText(File("book.pdf", "%PDF-1.4"), L"", L"", false, L"", L"");
    EXPECT_FALSE(tGenerateWordlist(&corpus, list, 1, &silent));
    EXPECT_TRUE(list.empty());
}

TEST_F(Wordlist, CancelStopsWithAnEmptyList)
{
    CCorpus corpus(nullptr, nullptr, L"");
    corpus.AddText(File("one.txt", "x y z"), L"", L"", false, L"", L"");
    // The empty text cancels at the very first update, while "Sorting" lets the counting finish
    // and cancels afterwards, when words have already been collected. Neither may leave a partial
    // list behind.
    for (const wchar_t* sAt : {L"", L"Sorting"})
    {
        tcScriptedProgress progress(sAt);
        tSortedWordlist list;
        EXPECT_FALSE(tGenerateWordlist(&corpus, list, 1, &progress)) << wxString(sAt);
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(progress.m_asMessages.empty());
    }
}

TEST_F(Wordlist, CharacterListsAndNGrams)
{
    CCorpus corpus(nullptr, nullptr, L"");
    CText* pChars = corpus.AddText(File("chars.txt", "Aa\n"), L"", L"", false, L"", L"");
    CText* pWords = corpus.AddText(File("words.txt", "corpus on"), L"", L"", false, L"", L"");
    CText* pLines = corpus.AddText(File("lines.txt", "a b\nc"), L"", L"", false, L"", L"");
    tcProgress silent;

    tFrequencyMap chars;
    // The character list takes a pointer to the chosen texts, so it needs a named vector. Passing
    // one text keeps the other two files out of the counts.
    std::vector<CText*> aOne = {pChars};
    ASSERT_TRUE(tGenerateCharlist(&corpus, chars, &aOne, &silent));
    // Unlike the word list, characters keep their case, so A and a are separate, and the line
    // break is counted as a character.
    EXPECT_EQ(chars, (tFrequencyMap{{L"\n", 1}, {L"A", 1}, {L"a", 1}}));

    tFrequencyMap grams;
    ASSERT_TRUE(tGenerateCharNGrams(&corpus, {pWords}, grams, 3, &silent));
    // The window stays inside a word: "corpus" gives cor, orp, rpu and pus, and nothing spans the
    // blank. A word shorter than three characters, such as "on", counts as a whole.
    EXPECT_EQ(grams, (tFrequencyMap{{L"cor", 1}, {L"on", 1}, {L"orp", 1}, {L"pus", 1}, {L"rpu", 1}}));

    tFrequencyMap words;
    ASSERT_TRUE(tGenerateWordNGrams(&corpus, {pLines->GetHandle()}, words, 2, &silent));
    // A line break does not end the window for words: "a b" and "c" on two lines still give "b c".
    EXPECT_EQ(words, (tFrequencyMap{{L"a b", 1}, {L"b c", 1}}));
    // Each text gets its own window: no n-gram runs from one into the next.
    ASSERT_TRUE(tGenerateWordNGrams(&corpus, {pWords->GetHandle(), pLines->GetHandle()}, words, 2, &silent));
    EXPECT_EQ(words, (tFrequencyMap{{L"a b", 1}, {L"b c", 1}, {L"corpus on", 1}}));
    // An empty selection of texts is a success with no n-grams, not a failure, and it clears what
    // the previous call left in the map.
    EXPECT_TRUE(tGenerateWordNGrams(&corpus, {}, words, 2, &silent));
    EXPECT_TRUE(words.empty());
}

int64_t g_nFakeNow = 0;
// Every read of the clock is 100 ms on: the limiter lets every update
// through, and a second has passed after ten.
int64_t SteppingClock() { return g_nFakeNow += 100; }

// Runs both character generators over a tiny and a larger file with a scripted clock, then reads
// the recorded progress messages back. For each file the percentage must never fall and must end
// at 100 with all bytes read.
TEST_F(Wordlist, CharacterGeneratorsShowHowFarEachFileIsRead)
{
    CCorpus corpus(nullptr, nullptr, L"");
    std::string sBig;
    for (int i = 0; i < 2000; ++i)
        sBig += "line " + std::to_string(i) + " of a text\n";
    CText* pSmall = corpus.AddText(File("small.txt", "ab\ncd\n"), L"", L"", false, L"", L"");
    CText* pBig = corpus.AddText(File("big.txt", sBig), L"", L"", false, L"", L"");
    const std::vector<CText*> aTexts = {pSmall, pBig};
    // "ab\ncd\n" is six bytes, line breaks included.
    const uint64_t aSizes[] = {6, sBig.size()};
    // Groups: 1 the optional rate, 2 the path, 3 the percentage, 4 the bytes read so far, 5 the
    // size of the file, 6 the running total over the files.
    const std::wregex reReading(LR"(^(\{[0-9,]+KB/s\} )?(.+) ([0-9]+)% \[([0-9,]+) / ([0-9,]+)\] \(([0-9,]+)\)$)");
    // The numbers carry thousands commas, and stoull stops at the first character that is no
    // digit: "1,234" would give 1. The text is taken by value because it is edited.
    auto Number = [](std::wstring s) {
        s.erase(std::remove(s.begin(), s.end(), L','), s.end());
        return std::stoull(s);
    };
    struct
    {
        const char* sName;
        std::function<bool(tcProgress*)> fRun;
    } aCases[] = {
        {"character list",
         [&](tcProgress* p) {
             tFrequencyMap m;
             std::vector<CText*> a = aTexts;
             return tGenerateCharlist(&corpus, m, &a, p);
         }},
        {"character n-grams",
         [&](tcProgress* p) {
             tFrequencyMap m;
             return tGenerateCharNGrams(&corpus, aTexts, m, 2, p);
         }},
    };
    tcStopWatch::SetClock(&SteppingClock);
    // The clock is shared by the whole program. A destructor takes the stepping clock out again
    // even when a failing ASSERT leaves the test early.
    struct tsClockBack
    {
        ~tsClockBack() { tcStopWatch::SetClock(nullptr); }
    } clockBack;
    for (const auto& c : aCases)
    {
        // A control character that no message is expected to start with, so this progress records
        // everything and never cancels.
        tcScriptedProgress progress(L"\x1");
        ASSERT_TRUE(c.fRun(&progress)) << c.sName;
        // Per file: the last percentage, bytes read and the running total.
        std::vector<uint64_t> aRead(2, 0), aTotal(2, 0);
        std::vector<int> aPercent(2, -1);
        bool bRate = false;
        // Starts before the first file: each message with a path alone moves it on, so the first
        // one selects index 0.
        int nFile = -1;
        for (const std::wstring& sMessage : progress.m_asMessages)
        {
            std::wsmatch m;
            // Whatever does not match in full is taken for the start of a file. The check for a
            // percent sign keeps a badly formed reading from passing as one.
            if (!std::regex_match(sMessage, m, reReading))
            {
                // Before a file is opened: its path alone.
                EXPECT_EQ(std::wstring::npos, sMessage.find(L'%')) << c.sName << ": " << wxString(sMessage);
                ++nFile;
                continue;
            }
            // A reading that comes before any path, or after a third one, would index outside the
            // two-element vectors, hence ASSERT and not EXPECT.
            ASSERT_GE(nFile, 0);
            ASSERT_LT(nFile, 2);
            bRate = bRate || m[1].matched;
            const int nPercent = std::stoi(m[3].str());
            EXPECT_GE(nPercent, aPercent[nFile]) << c.sName;
            EXPECT_EQ(aSizes[nFile], Number(m[5].str())) << c.sName;
            aPercent[nFile] = nPercent;
            // Overwritten by each reading, so after the loop the vectors hold the last values
            // shown for each file.
            aRead[nFile] = Number(m[4].str());
            aTotal[nFile] = Number(m[6].str());
        }
        EXPECT_EQ(1, nFile) << c.sName;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(100, aPercent[i]) << c.sName << " file " << i;
            EXPECT_EQ(aSizes[i], aRead[i]) << c.sName << " file " << i;
        }
        // The total counts each file once it is open.
        EXPECT_EQ(aSizes[0], aTotal[0]) << c.sName;
        EXPECT_EQ(aSizes[0] + aSizes[1], aTotal[1]) << c.sName;
        EXPECT_TRUE(bRate) << c.sName << ": the rate shows once a second has passed";
    }
}

TEST_F(Wordlist, NonTextFileTypes)
{
    // "a.MP4" shows that the case of the extension does not matter. PDF and HTML are not in this
    // group, although they need converting before they can be read.
    for (const wchar_t* s : {L"a.png", L"a.mp3", L"a.zip", L"a.MP4"})
        EXPECT_TRUE(tIsNonTextFileType(s)) << wxString(s);
    for (const wchar_t* s : {L"a.txt", L"a.html", L"a.pdf"})
        EXPECT_FALSE(tIsNonTextFileType(s)) << wxString(s);
}
} // namespace
