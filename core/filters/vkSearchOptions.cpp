/*
 * Tests a value against a search text in two ways, both built on the word parser. One compares
 * each word with the search text's whole loose key; the other looks for the search words as a
 * consecutive run.
 */
#include "filters/vkSearchOptions.h"

#include "foundation/vkURL.h"

std::vector<std::wstring> tSplitSearchWords(const std::wstring& sText)
{
    tcSentenceParserHelperTest parser;
    parser.Start(nullptr, false);
    parser.ParseWordsNext(sText.c_str(), static_cast<unsigned int>(sText.size()));
    parser.ParseWordsEnd();
    // A member of a local is not moved implicitly, so without the move the words would be copied.
    return std::move(parser.m_aWords);
}

tcSearchContextTest::tcSearchContextTest(const std::wstring& text)
    : aWords(tSplitSearchWords(text)), sText(text), sKey(tLooseMatchKey(text.c_str()))
{
    bSingleWord = aWords.size() == 1;
}

void tcSentenceParserHelperTest2::Count(const wchar_t* sWord)
{
    // Without a context, words are still counted but none match.
    ++m_nWords;
    if (m_pContext && tLooseMatchCompare(sWord, m_pContext->sKey.c_str()) == 0)
        ++m_nMatches;
}

void tcSentenceParserHelperTest2::GotWord(const wchar_t* sWord, unsigned int, unsigned int) { Count(sWord); }

void tcSentenceParserHelperTest2::GotWordOneShot(const wchar_t* sWord, unsigned int) { Count(sWord); }

bool tSearchAnyWordMatch(const std::wstring& sText, const tcSearchContextTest& context)
{
    tcSentenceParserHelperTest2 parser;
    parser.m_pContext = &context;
    parser.Start(nullptr, false);
    parser.ParseWordsNext(sText.c_str(), static_cast<unsigned int>(sText.size()));
    parser.ParseWordsEnd();
    return parser.m_nMatches != 0;
}

bool tSearchPhraseMatch(const std::wstring& sText, const tcSearchContextTest& context)
{
    const std::vector<std::wstring> aText = tSplitSearchWords(sText);
    const std::vector<std::wstring>& aWords = context.aWords;
    // Checked first, so a text without words fails even when the search has none.
    if (aText.empty() || aText.size() < aWords.size())
        return false;
    if (aWords.empty())
        return true;
    // With text words a, b, a, c and search a, c, start 0 stops at j = 1 and start 2 reaches j =
    // 2.
    for (size_t s = 0; s < aText.size(); ++s)
    {
        size_t j = 0;
        while (j < aWords.size() && s + j < aText.size() &&
               StrCmpLemmaInexactU(aText[s + j].c_str(), aWords[j].c_str()) == 0)
            ++j;
        if (j == aWords.size())
            return true;
    }
    return false;
}
