// Words: the one rule of what separates words, the incremental tokenizer
// that hands words to a receiver, the word counter with its bounded
// frequency map, and the helpers that count words, pick the n-th word and
// find sentence breaks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class wxString;

// True when the character separates words. ASCII letters never do; every
// other function of this unit uses exactly this set.
bool tIsWordSeparator(wchar_t c);

// The ASCII punctuation of the separator set in its stored order, followed
// by CR, LF, TAB and U+00A0.
extern const wchar_t* const g_sWordSeparators;

// tcWordParserReceiver is told of each finished word.
class tcWordParserReceiver
{
public:
    virtual ~tcWordParserReceiver() = default;
    // The word, zero-terminated; valid only during the call.
    virtual void GotWord(const wchar_t* sWord) = 0;
};

// tcWordParser cuts a text, given in one or more chunks, into words of at
// most 31 characters. An apostrophe after a word character stays in the word
// only when a word character follows it (don't), and U+2019 counts as an
// apostrophe.
class tcWordParser
{
public:
    static constexpr unsigned int MAX_WORD = 31;

    tcWordParser();
    virtual ~tcWordParser() = default;

    // The word, its position in the current chunk (the index of the
    // character that ended it, minus its length) and its length. Passes the
    // word to the receiver when one is set.
    virtual void GotWord(const wchar_t* sWord, unsigned int uPosition, unsigned int uLength);
    // The words of ParseWordsOneShot; nothing here.
    virtual void GotWordOneShot(const wchar_t* sWord, unsigned int uLength);

    // Begins a new text.
    void Start(tcWordParserReceiver* pReceiver, bool bLowerCase);
    // The next chunk; a word may run on into the next chunk. A zero
    // character ends the chunk.
    void ParseWordsNext(const wchar_t* sText, unsigned int uCount);
    // Delivers a word still pending; the state stays until the next Start.
    void ParseWordsEnd();
    // A whole zero-terminated text on its own, delivered to GotWordOneShot;
    // keeps the lower-casing setting.
    void ParseWordsOneShot(const wchar_t* sText);

    // Each character is lower-cased before it is classified and stored.
    bool m_bLowerCase;
    // The word being collected, zero-terminated when delivered.
    wchar_t m_aWord[MAX_WORD + 1];
    unsigned int m_uWordLength;
    // The length given to the last ParseWordsNext.
    unsigned int m_uChunkLength;
    // An apostrophe is held at the end of the word until the next character
    // decides whether it belongs to it.
    bool m_bApostrophe;
    // The previous character was a separator (true at the start).
    bool m_bAfterSeparator;
    // Not owned; may be null.
    tcWordParserReceiver* m_pReceiver;

private:
    // The held apostrophe was stored (the word was not full yet).
    bool m_bHeldStored = false;
    // One character (steps 1 to 6); false at the zero character.
    template <bool bOneShot>
    bool Step(wchar_t c, unsigned int uIndex);
    template <bool bOneShot>
    void Finish(unsigned int uEnd);
    template <bool bOneShot>
    void Deliver(unsigned int uIndex);
    void Append(wchar_t c)
    {
        if (m_uWordLength < MAX_WORD)
            m_aWord[m_uWordLength++] = c;
    }
};

// tcWordCounter counts words and, when asked, how often each occurs. Its map
// is bounded: past m_uMaxWords distinct words the rarest are dropped until
// m_uTrimTo remain.
class tcWordCounter : public tcWordParserReceiver
{
public:
    tcWordCounter();
    ~tcWordCounter() override = default;

    void GotWord(const wchar_t* sWord) override;

    // Starts the embedded parser with this counter as receiver and
    // lower-casing on.
    void CountWordsStart(bool bCountFrequencies);
    void CountWordsNext(const wchar_t* sText, unsigned int uCount) { m_Parser.ParseWordsNext(sText, uCount); }
    void CountWordsEnd() { m_Parser.ParseWordsEnd(); }
    // Start, the whole text as one chunk, end; adds to what was counted.
    void CountWords(const std::wstring& sText, bool bCountFrequencies);
    void CountWords(const wxString& sText, bool bCountFrequencies);
    // Empties the map and the total, frequencies on, parser started again.
    void Reset();
    // The same without restarting the parser.
    void Cleanup();
    // Drops the rarest words (earlier in key order first among equals) until
    // m_uTrimTo remain; nothing while the map holds no more than that.
    void TrimLeastFrequent();

    // Word -> count, by code units.
    std::map<std::wstring, uint64_t, std::less<>> m_Words;
    // Every word received since the last clear.
    uint64_t m_uTotalWords;
    tcWordParser m_Parser;
    bool m_bCountFrequencies;
    // The bounds of m_Words.
    size_t m_uMaxWords = 5010000;
    size_t m_uTrimTo = 5000000;

private:
    // Finds a word's count without a search of the ordered map: open
    // addressing over the map's own items, which stay where they are.
    struct tsLookupItem
    {
        size_t uHash;
        std::pair<const std::wstring, uint64_t>* pItem;
    };
    std::vector<tsLookupItem> m_aLookup;
    size_t m_uLookupUsed = 0;
    void LookupInsert(size_t uHash, std::pair<const std::wstring, uint64_t>* pItem);
    void RebuildLookup();
};

// The number of words of the text.
int tCountWords(const wxString& sText);
// The n-th word (n = 0 and 1 both give the first), a word being a run of
// non-separators; empty for n < 0 or too few words.
wxString tGetNthWord(const wxString& sText, int n);
// The same counted from the end: 0 and 1 give the last word.
wxString tGetNthWordFromEnd(const wxString& sText, int n);

// The index of the first (last) sentence-break character, ";" counting only
// for Greek ("el" or "el-..."); -1 when there is none.
int tFindSentenceBreakCharacter(const wxString& sText, const wchar_t* sLanguage);
int tFindSentenceBreakCharacterFromEnd(const wxString& sText, const wchar_t* sLanguage);
// The first one at or after uStart; all bits set when there is none or
// uStart is not below the length.
unsigned int tFindSentenceBreakCharacterW(const std::wstring& sText, unsigned int uStart, const wchar_t* sLanguage);
