// Frequency lists of a corpus: the word list (most frequent first), the
// character list, character n-grams inside words and word n-grams.
#pragma once

#include "corpus/Corpus.h"
#include "filters/vkWordParser.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

class tcProgress;

// One line of a word list.
struct tsWordlistEntry
{
    std::wstring m_sWord;
    uint32_t m_uCount = 0;
};

// Count descending, then word ascending by character code.
struct tcWordlistOrder
{
    bool operator()(const tsWordlistEntry& a, const tsWordlistEntry& b) const
    {
        if (a.m_uCount != b.m_uCount)
            return a.m_uCount > b.m_uCount;
        return a.m_sWord < b.m_sWord;
    }
};

typedef std::set<tsWordlistEntry, tcWordlistOrder> tSortedWordlist;
// Word, character or n-gram to its count, ordered by the text.
typedef std::map<std::wstring, uint64_t> tFrequencyMap;

// The generators below show progress in the given reporter, or in a
// progress dialog of their own when it is null; false when the user
// cancelled. Texts are read through text access, so protected and
// converted texts count by their text.

// The word list of all texts; false without a corpus, texts or words.
bool tGenerateWordlist(CCorpus* pCorpus, tSortedWordlist& out, unsigned uMinCount, tcProgress* pProgress = nullptr);
// Moves the counter's words with at least uMinCount occurrences into out.
bool ConvertToSortedWordlist(tcWordCounter& counter, tSortedWordlist& out, bool bShowProgress, unsigned uMinCount,
                             tcProgress* pProgress = nullptr);
void tWordMapToCountSortedWordSet(const std::map<std::wstring, uint32_t>& in, tSortedWordlist& out);
// Writes "word,count" lines in UTF-8 after a byte-order mark; false when the
// file cannot be written (an earlier file then stays).
bool tSaveWordlist(const tSortedWordlist& list, const std::wstring& sPath);
// Counts of every character of the given texts, or of all texts for null.
bool tGenerateCharlist(CCorpus* pCorpus, tFrequencyMap& out, std::vector<CText*>* paTexts,
                       tcProgress* pProgress = nullptr);
// Every run of n characters inside a word; shorter words count whole.
bool tGenerateCharNGrams(CCorpus* pCorpus, const std::vector<CText*>& aTexts, tFrequencyMap& out, int n,
                         tcProgress* pProgress = nullptr);
// Every run of n consecutive words of each text.
bool tGenerateWordNGrams(CCorpus* pCorpus, const std::vector<tTEXT_HANDLE>& aHandles, tFrequencyMap& out, int n,
                         tcProgress* pProgress = nullptr);
void tGenerateWordNGrams(CCorpus* pCorpus, tTEXT_HANDLE uHandle, tFrequencyMap& out, int n);
// True for images, audio, video and archives, judged by the file name.
bool tIsNonTextFileType(const std::wstring& sPath);

// tcWordParserReceiverDeque queues the words it is given.
class tcWordParserReceiverDeque : public tcWordParserReceiver
{
public:
    ~tcWordParserReceiverDeque() override = default;
    void GotWord(const wchar_t* sWord) override;
    std::deque<std::wstring> m_aWords;
};

// tcWordParserReceiverDequeNGramCounter counts each run of m_N words.
class tcWordParserReceiverDequeNGramCounter : public tcWordParserReceiverDeque
{
public:
    tcWordParserReceiverDequeNGramCounter(tFrequencyMap* pMap, int n) : m_pMapStrCount(pMap), m_N(n) {}
    void GotWord(const wchar_t* sWord) override;
    tFrequencyMap* m_pMapStrCount;
    int m_N;
};
