// What the searches of the multi-document search share: the option flags,
// the search text prepared once, the result records and counters, and the
// ways in which a value matches the search text.
#pragma once

#include "filters/vkSearchIndex.h"

#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcNode;

// CSearchOptions: the flags of one multi-document search.
class CSearchOptions
{
public:
    CSearchOptions() = default;

    // The dictionary search also compares subentry headwords.
    bool m_bSubentries = false;
    // Entries of the current document pass through the section's filter.
    bool m_bUseFilter = false;
    // Entries marked incomplete (attribute 8) are searched too.
    bool m_bIncludeIncomplete = true;
    // The termbase search ignores a given attribute: every term attribute.
    bool m_bAllAttributes = true;
    // A value matches when it holds the search word or words in sequence;
    // off, the whole value must equal the search text loosely.
    bool m_bPartialMatches = true;
    // Read by no search.
    bool m_bOption5 = true;
    bool m_bOption6 = true;
};

// tcSearchContextTest is the search text prepared once per search.
class tcSearchContextTest
{
public:
    explicit tcSearchContextTest(const std::wstring& sText);

    // The words as the tokenizer cuts them, case kept.
    std::vector<std::wstring> aWords;
    std::wstring sText;
    // The loose-match key of the whole text.
    std::wstring sKey;
    bool bSingleWord = false;
};

// tsLineInfo is one display line of a result.
struct tsLineInfo
{
    tsLineInfo() = default;
    tsLineInfo(const std::wstring& text, const std::wstring& label, int highlightStart, int highlightLength)
        : sText(text), sLabel(label), nHighlightStart(highlightStart), nHighlightLength(highlightLength)
    {
    }

    std::wstring sText;
    // Shown before the text in brackets (the language); may be empty.
    std::wstring sLabel;
    // 0 on the line that matched, else -1.
    int nHighlightStart = -1;
    // Above 0 on the line that matched, which is drawn with a border.
    int nHighlightLength = 0;
};

// tsMatchInfo is one result; its pointers are not owned.
struct tsMatchInfo
{
    // 0 to 100.
    int nScore = 100;
    tcDocument* pDoc = nullptr;
    // Null for translation-memory and XLIFF results.
    tcEntry* pEntry = nullptr;
    // The node inside the entry that matched (a subentry), else null.
    tcNode* pNode = nullptr;
    // The heading: the search text, the matching value or segment.
    std::wstring sText;
    std::vector<tsLineInfo> aLines;
};

// tsResultsTest: the results of one multi-document search. Searches append
// and add; they never clear.
struct tsResultsTest
{
    std::vector<tsMatchInfo> aMatches;
    // Counted by the single-word partial termbase search only.
    int nWordHits = 0;
    int nEntries = 0;
    int nFieldMatches = 0;
};

// tcSentenceParserHelperTest2 counts the words it is given and those whose
// loose folding equals the context's whole key.
class tcSentenceParserHelperTest2 : public tcWordParser
{
public:
    ~tcSentenceParserHelperTest2() override = default;
    void GotWord(const wchar_t* sWord, unsigned int uPosition, unsigned int uLength) override;
    void GotWordOneShot(const wchar_t* sWord, unsigned int uLength) override;

    int m_nMatches = 0;
    int m_nWords = 0;
    // Not owned.
    const tcSearchContextTest* m_pContext = nullptr;

private:
    void Count(const wchar_t* sWord);
};

// True when a word of the text folds to the context's whole key.
bool tSearchAnyWordMatch(const std::wstring& sText, const tcSearchContextTest& context);
// True when the context's words occur in sequence among the text's words.
bool tSearchPhraseMatch(const std::wstring& sText, const tcSearchContextTest& context);
// The words of a text as the tokenizer cuts them, case kept.
std::vector<std::wstring> tSplitSearchWords(const std::wstring& sText);
