// Regular expressions and text search: compiled expressions that carry their
// error text, the options and hit records of a text search, the characters
// that end a word, and replace / search / match helpers on strings.
//
// Expressions are wide-character, Perl-compatible (the engine's default
// syntax); a match that the engine gives up on (too complex, out of stack)
// counts as no match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class wxString;
class tcNode;
class tcAttribute;
class tcElement;

// tcRegEx is one compiled expression, or the reason why a pattern did not
// compile. A compiled tcRegEx may be shared by threads that only read it.
class tcRegEx
{
public:
    struct tsCompiled;

    tcRegEx();
    virtual ~tcRegEx();
    // True when the pattern compiled.
    virtual bool IsValid() const;

    // The compiled expression; null when the pattern did not compile.
    std::shared_ptr<const tsCompiled> m_pCompiled;
    // Why the pattern did not compile (tGetBoostRegExError); else empty.
    std::wstring m_sError;
};

// A new expression, owned by the caller; compiled ignoring case when
// bCaseSensitive is false. Never null: check IsValid().
tcRegEx* tAllocRegEx(const std::wstring& sPattern, bool bCaseSensitive);
// The text for an engine error code at a position of the pattern.
std::wstring tGetBoostRegExError(int nCode, int nPosition);

// An expression written in the ICU syntax that interchange files use (SRX
// rules and language patterns): \uhhhh and \Uhhhhhhhh name code points as
// \x{...} does, "^" and "$" match only at the ends of the text and "."
// matches no line end. Owned by the caller; never null: check IsValid().
tcRegEx* tAllocICURegEx(const std::wstring& sPattern, bool bCaseSensitive);
// The pattern of the ICU syntax in this engine's own syntax.
std::wstring tICUPatternToEngine(const std::wstring& sPattern);
// A match that starts exactly at pPos: 1 a whole match within pEnd, 0 the
// text ends before one could complete (only when bPartial), -1 none. The
// text from pBegin to pPos is seen by look-behind and \b, not by "^".
int tRegExMatchAt(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pPos, const wchar_t* pEnd,
                  bool bPartial);
// Whether a match starts in [pFrom, pEnd]; the text from pBegin to pFrom is
// seen by look-behind and \b ("^" matches at pFrom only when it is pBegin).
bool tRegExFindFrom(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pFrom, const wchar_t* pEnd);
// Whether the expression matches the whole text.
bool tRegExMatchesWhole(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pEnd);

// tsSearchResult is one hit of a text search.
struct tsSearchResult
{
    tsSearchResult();
    ~tsSearchResult();
    tsSearchResult(const tsSearchResult& o);
    tsSearchResult& operator=(const tsSearchResult& o);
    tsSearchResult(tsSearchResult&& o) noexcept;
    tsSearchResult& operator=(tsSearchResult&& o) noexcept;

    // Frees the current copy and stores a copy of sText (none for null).
    void SetMatchingSubstring(const wchar_t* sText);

    // The node in which the text was found.
    tcNode* m_pNode;
    // The attribute whose value held the text; null for a text node's text.
    tcAttribute* m_pAttribute;
    // Position and length of the hit in characters; 0xFFFFFFFF for none.
    uint32_t m_nPos;
    uint32_t m_nLen;
    // A copy of the matched text (new[]), or null.
    wchar_t* m_pMatchText;
};

// tcSearchExclusion answers whether a node and everything below it is left
// out of a search. The search does not own it.
class tcSearchExclusion
{
public:
    virtual ~tcSearchExclusion() = default;
    virtual bool Excludes(tcNode* pNode) = 0;
};

// tsSearchContext holds the options and the resume point of a text search.
struct tsSearchContext
{
    tsSearchContext();

    // Record every hit; false stops at the first.
    bool m_bFindAll;
    // Give each result a copy of the matched text.
    bool m_bStoreMatchText;
    // Plain search compares case (expressions follow their own case option).
    bool m_bCaseSensitive;
    // Accept only hits with a non-letter or the text's edge on both sides.
    bool m_bWholeWord;
    // Also search list attribute values, as their display texts.
    bool m_bSearchListValues;
    // Search with m_pRegEx instead of the plain text.
    bool m_bUseRegEx;
    // The expression of regular-expression mode; not owned.
    tcRegEx* m_pRegEx;
    // Attributes whose values are not searched.
    std::vector<tcAttribute*> m_vExcludedAttributes;
    // Search the text nodes under every element.
    bool m_bSearchAllText;
    // Without m_bSearchAllText: the elements whose text nodes are searched.
    std::vector<tcElement*> m_vTextElements;
    // Resume point: nothing before this node is searched; null for all.
    tcNode* m_pStartNode;
    // The attribute of the start node at which searching starts.
    tcAttribute* m_pStartAttribute;
    // Position in the start text; negative counts as 0.
    int m_nStartPos;
    // A node that any of these excludes is skipped with its subtree.
    std::unordered_set<tcSearchExclusion*> m_setExclusions;
};

// tcTextSearcher finds the hits of one search in single texts under the
// options of a context. A node-tree search makes one per search and hands it
// each text node and attribute value; the context must outlive it.
class tcTextSearcher
{
public:
    // sPattern is the plain text searched for (not used in regular-expression
    // mode); it is lower-cased here when the context ignores case.
    tcTextSearcher(const wchar_t* sPattern, const tsSearchContext& context);
    ~tcTextSearcher();
    tcTextSearcher(const tcTextSearcher&) = delete;
    tcTextSearcher& operator=(const tcTextSearcher&) = delete;

    // Appends the hits in sText (null counts as empty) from nStartPos
    // (negative counts as 0) to results, recorded with pNode and pAttribute.
    // True only when it stopped at a first hit because the context does not
    // find all; a tree walk then stops too.
    bool SearchText(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute, int nStartPos,
                    std::vector<tsSearchResult>& results);
    bool SearchText(const wchar_t* sText, tcNode* pNode, tcAttribute* pAttribute, int nStartPos,
                    std::vector<tsSearchResult>& results);

private:
    bool SearchRegEx(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute, size_t nStart,
                     std::vector<tsSearchResult>& results);
    bool SearchPlain(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute, size_t nStart,
                     std::vector<tsSearchResult>& results);
    // SearchPlain of a whole terminated text, comparing case, without
    // measuring the text first.
    bool SearchTerminated(const wchar_t* sText, tcNode* pNode, tcAttribute* pAttribute,
                          std::vector<tsSearchResult>& results);

    const tsSearchContext& m_Context;
    // The pattern, lower-cased when the search ignores case.
    std::wstring m_sPattern;
    // The lower-cased text being searched, kept to reuse its storage.
    std::wstring m_sLowered;
    // tSearchFoldChar of the characters below 256, taken once per search.
    wchar_t m_aLower[256];
    // 0 plain, 1 regular expression, 2 regular expression that did not
    // compile (finds nothing).
    int m_nMode;
};

// One character as a plain search that ignores case compares it: the wide
// C library's towlower under the current locale, so every cased letter
// folds, one character to one.
wchar_t tSearchFoldChar(wchar_t c);
// Lower-cases character by character with tSearchFoldChar, as the plain
// search does when it ignores case.
std::wstring tSearchLowerCase(const wchar_t* sText);

// Character classes that decide where a word ends.
// ( ) < > [ ] { }
bool tIsBracket(wchar_t c);
// ! " & ' * + , - . / : ; = ? ` ~ and the Arabic comma U+060C
bool tIsPunctuation(wchar_t c);
// The zero character, whitespace (9-13, 28-31, 32), brackets, punctuation.
bool tIsNonLetter(wchar_t c);
// Whether the occurrence of sWord at pAt inside sText has a non-letter or the
// start of sText before it and a non-letter or the end after it.
bool CheckWholeWordOnlyU(const wchar_t* sText, const wchar_t* sWord, const wchar_t* pAt);
bool tCheckWholeWordOnlyByPos(const wchar_t* sText, int nPosition, int nLength);

// tcMatch is one match of an expression with its sub-matches.
class tcMatch
{
public:
    tcMatch();
    void Init(int nPosition, int nLength, const wxString& sText);
    void Init(int nPosition, int nLength, const std::wstring& sText);
    void AddSubmatch(int nPosition, int nLength, const wxString& sText);
    void AddSubmatch(int nPosition, int nLength, const std::wstring& sText);
    // The same, taking over the text.
    void Init(int nPosition, int nLength, std::wstring&& sText);
    void AddSubmatch(int nPosition, int nLength, std::wstring&& sText);
    void ReserveSubmatches(size_t nCount) { m_vSubmatches.reserve(nCount); }

    // Position in characters from the start of the searched text; -1 none.
    int GetPos() const { return m_nPos; }
    // Length in characters; -1 none.
    int GetLen() const { return m_nLen; }
    wxString GetStr() const;
    const wchar_t* GetStrW() const { return m_sText.c_str(); }
    int GetNumSubmatches() const { return static_cast<int>(m_vSubmatches.size()); }
    // The sub-match at nIndex (from 0); an empty match outside the range.
    const tcMatch& GetSubmatch(int nIndex) const;
    bool Matched() const { return m_nPos >= 0; }

private:
    int m_nPos;
    int m_nLen;
    std::wstring m_sText;
    std::vector<tcMatch> m_vSubmatches;
};

// Each helper compiles sPattern anew (ignoring case when bCaseSensitive is
// false). A pattern that does not compile is logged and gives the text
// unchanged, an empty vector or false.
// Every match replaced by sFormat, in which "$&", "$1" and "\1" stand for the
// whole match and the numbered sub-matches.
std::wstring tRegReplaceW(const std::wstring& sText, const std::wstring& sPattern, const std::wstring& sFormat,
                          bool bCaseSensitive);
wxString tRegReplace(const std::wstring& sText, const std::wstring& sPattern, const std::wstring& sFormat,
                     bool bCaseSensitive);
// The same with a compiled expression; bFirstOnly replaces only the first
// match. An invalid expression gives the text unchanged.
std::wstring tRegExReplace(const std::wstring& sText, const tcRegEx& regEx, const std::wstring& sFormat,
                           bool bFirstOnly);
// Every match in text order. After a match the search goes on at its end (one
// character further after an empty match), and the text before stays
// visible, so "^" matches only at the start of the text or of a line.
std::vector<tcMatch> tRegSearch(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive);
std::vector<tcMatch> tRegSearchMatches(const std::wstring& sText, const tcRegEx& regEx);
// As tRegSearch, but each search after a match takes its starting place as
// the beginning of a text: "^" matches there again and the text before it is
// absent for word boundaries (the scripting API's form).
std::vector<tcMatch> tRegSearchFromEachStart(const std::wstring& sText, const std::wstring& sPattern,
                                             bool bCaseSensitive);
std::vector<tcMatch> tRegSearchFromEachStart(const wchar_t* pText, size_t nLength, const std::wstring& sPattern,
                                             bool bCaseSensitive);
// True when the whole text matches.
bool tRegMatch(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive);
// True when a match occurs anywhere in the text.
bool tRegContains(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive);
// The same with a compiled expression; an invalid one never matches.
bool tRegExContains(const std::wstring& sText, const tcRegEx& regEx);
