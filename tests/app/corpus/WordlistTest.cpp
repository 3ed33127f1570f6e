// Word lists, character lists and n-grams of a corpus, and the saved list.
#include "corpus/Corpus.h"
#include "corpus/Wordlist.h"

#include "foundation/vkProgressDialog.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qtest::CorpusFixture;

class Wordlist : public CorpusFixture
{
};

// Cancels at the first update whose message starts with sCancelAt (every
// update for an empty text).
class tcScriptedProgress : public tcProgress
{
public:
    explicit tcScriptedProgress(const std::wstring& sCancelAt) : m_sCancelAt(sCancelAt) {}
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        m_asMessages.push_back(sMessage);
        return sMessage.compare(0, m_sCancelAt.size(), m_sCancelAt) != 0;
    }
    std::wstring m_sCancelAt;
    std::vector<std::wstring> m_asMessages;
};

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
    EXPECT_EQ(Lines(list), (tLines{{L"a", 2}, {L"b", 2}, {L"c", 1}}));
    ASSERT_TRUE(tGenerateWordlist(&corpus, list, 2, &silent));
    EXPECT_EQ(Lines(list), (tLines{{L"a", 2}, {L"b", 2}}));

    const std::string sPath = m_sDir + "/Wordlist.txt";
    ASSERT_TRUE(tSaveWordlist(list, W(sPath)));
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
    p->SetPassword(L"pw");
    tcProgress silent;
    tSortedWordlist list;
    ASSERT_TRUE(tGenerateWordlist(&corpus, list, 1, &silent));
    typedef std::vector<std::pair<std::wstring, uint32_t>> tLines;
    EXPECT_EQ(Lines(list), (tLines{{L"hidden", 2}, {L"words", 1}}));
}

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
    std::vector<CText*> aOne = {pChars};
    ASSERT_TRUE(tGenerateCharlist(&corpus, chars, &aOne, &silent));
    EXPECT_EQ(chars, (tFrequencyMap{{L"\n", 1}, {L"A", 1}, {L"a", 1}}));

    tFrequencyMap grams;
    ASSERT_TRUE(tGenerateCharNGrams(&corpus, {pWords}, grams, 3, &silent));
    EXPECT_EQ(grams, (tFrequencyMap{{L"cor", 1}, {L"on", 1}, {L"orp", 1}, {L"pus", 1}, {L"rpu", 1}}));

    tFrequencyMap words;
    ASSERT_TRUE(tGenerateWordNGrams(&corpus, {pLines->GetHandle()}, words, 2, &silent));
    EXPECT_EQ(words, (tFrequencyMap{{L"a b", 1}, {L"b c", 1}}));
    // Each text gets its own window: no n-gram runs from one into the next.
    ASSERT_TRUE(tGenerateWordNGrams(&corpus, {pWords->GetHandle(), pLines->GetHandle()}, words, 2, &silent));
    EXPECT_EQ(words, (tFrequencyMap{{L"a b", 1}, {L"b c", 1}, {L"corpus on", 1}}));
    EXPECT_TRUE(tGenerateWordNGrams(&corpus, {}, words, 2, &silent));
    EXPECT_TRUE(words.empty());
}

TEST_F(Wordlist, NonTextFileTypes)
{
    for (const wchar_t* s : {L"a.png", L"a.mp3", L"a.zip", L"a.MP4"})
        EXPECT_TRUE(tIsNonTextFileType(s)) << wxString(s);
    for (const wchar_t* s : {L"a.txt", L"a.html", L"a.pdf"})
        EXPECT_FALSE(tIsNonTextFileType(s)) << wxString(s);
}
} // namespace
