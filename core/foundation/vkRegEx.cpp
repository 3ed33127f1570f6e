/*
 * Compiles patterns with Boost.Regex over UTF-32 characters and builds matching, searching and
 * replacing on the result, along with a searcher for plain or regular-expression text and the
 * whole-word tests it applies. A pattern that does not compile gives a tcRegEx with an error text
 * and no compiled pattern, which the functions taking one treat as no match. What the engine
 * throws while matching is caught on the spot and ends the search the same way, so a caller sees
 * false, fewer hits or the unchanged text. tcTextSearcher settles its mode once from the search
 * context and then appends hits to the caller's list, text by text.
 */
#include "foundation/vkRegEx.h"

#include "foundation/vkCase.h"
#include "foundation/vkCSV.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"

#include <boost/regex/icu.hpp>
#include <unicode/uchar.h>
#include <wx/string.h>

#include <cctype>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <iterator>

namespace
{
// The engine's Unicode traits lower-case a letter to ignore case, which
// leaves apart letters that differ only in their folded form (final and
// medial sigma); a full case fold compares every cased letter.
struct tcFoldingTraits : boost::icu_regex_traits
{
    char_type translate(char_type c) const { return c; }
    // Pattern and text characters both pass through here, so they meet in the folded form. The
    // folding maps one code point to one code point: a letter whose full folding is longer, such
    // as the German sharp s, does not match "ss".
    char_type translate_nocase(char_type c) const { return ::u_foldCase(c, U_FOLD_CASE_DEFAULT); }
    char_type translate(char_type c, bool bIcase) const { return bIcase ? translate_nocase(c) : c; }
};
// Wide characters are UTF-32 here, so the texts are searched in place.
static_assert(sizeof(wchar_t) == sizeof(UChar32), "wide characters are UTF-32");
typedef boost::basic_regex<UChar32, tcFoldingTraits> tcUnicodeRegEx;
} // namespace

// The classes (\w, \b, [[:alpha:]]) follow the Unicode character
// properties rather than the classic locale, which knows only ASCII.
struct tcRegEx::tsCompiled
{
    tcUnicodeRegEx re;
};

namespace
{
typedef const wchar_t* tpText;

// The compiled pattern, or null and the error text.
std::shared_ptr<const tcRegEx::tsCompiled> tCompile(const std::wstring& sPattern, bool bCaseSensitive,
                                                    std::wstring& sError)
{
    try
    {
        auto p = std::make_shared<tcRegEx::tsCompiled>();
        boost::regex_constants::syntax_option_type f = boost::regex_constants::normal;
        if (!bCaseSensitive)
            f |= boost::regex_constants::icase;
        // The pattern has to be given in the character type of the expression, hence the copy. The
        // searched texts need none, because the engine reads them through wchar_t pointers.
        const std::vector<UChar32> aPattern(sPattern.begin(), sPattern.end());
        p->re.assign(aPattern.data(), aPattern.data() + aPattern.size(), f);
        return p;
    }
    catch (const boost::regex_error& e)
    {
        sError = tGetBoostRegExError(static_cast<int>(e.code()), static_cast<int>(e.position()));
    }
    catch (const std::exception&)
    {
        // Whatever else is thrown while compiling is reported with the text of code 12 at position
        // 0.
        sError = tGetBoostRegExError(12, 0);
    }
    return nullptr;
}

// The match flags for a search that starts at nStart of a text: the text
// before stays visible, so "^" and "\b" see the character there.
boost::regex_constants::match_flag_type tFlagsAt(size_t nStart)
{
    return nStart > 0 ? boost::regex_constants::match_prev_avail : boost::regex_constants::match_default;
}

// Every match (or the first) replaced by the format, in which "$&", "$1"
// and "\1" stand for the match and its sub-matches.
std::wstring tReplace(const std::wstring& sText, const tcUnicodeRegEx& re, const std::wstring& sFormat,
                      boost::regex_constants::match_flag_type flags)
{
    tpText pBegin = sText.c_str();
    tpText pEnd = pBegin + sText.size();
    // Builds the result from three kinds of pieces: the text before each match, the formatted
    // match, and the tail after the last one. With the pattern "\d" and the format "<$&>", "a1b2c"
    // becomes "a<1>b<2>c".
    std::wstring sOut;
    sOut.reserve(sText.size());
    auto out = std::back_inserter(sOut);
    tpText pLast = pBegin;
    boost::regex_iterator<tpText, UChar32, tcFoldingTraits> it(pBegin, pEnd, re), end;
    for (; it != end; ++it)
    {
        const boost::match_results<tpText>& m = *it;
        sOut.append(m.prefix().first, m.prefix().second);
        m.format(out, sFormat, flags, re);
        // Marks where the tail begins. With no match it is still the start, so the whole text is
        // copied; after a first-only replacement the tail holds the later matches as they were.
        pLast = m[0].second;
        if (flags & boost::regex_constants::format_first_only)
            break;
    }
    sOut.append(pLast, pEnd);
    return sOut;
}


void tAddResult(std::vector<tsSearchResult>& results, tcNode* pNode, tcAttribute* pAttribute, size_t nPos,
                size_t nLen, const wchar_t* pText, bool bStoreText)
{
    // The record is created in the list and filled there, so no match text has to be copied
    // between records. Hits of earlier searches in the same list are kept.
    results.emplace_back();
    tsSearchResult& r = results.back();
    r.m_pNode = pNode;
    r.m_pAttribute = pAttribute;
    r.m_nPos = static_cast<uint32_t>(nPos);
    r.m_nLen = static_cast<uint32_t>(nLen);
    if (bStoreText)
    {
        // Position and length count from the start of pText, which is the original text even when
        // the search ran on a lowered copy. The stored text therefore keeps its case. The record
        // owns the buffer and frees it with delete[].
        r.m_pMatchText = new wchar_t[nLen + 1];
        std::wmemcpy(r.m_pMatchText, pText + nPos, nLen);
        r.m_pMatchText[nLen] = 0;
    }
}

bool tWholeWordAt(const wchar_t* sText, size_t nLength, size_t nPos, size_t nLen)
{
    // The start and the end of the text count as word borders. In "foo-bar" the word at 4 with
    // length 3 passes: '-' stands before it and 4 + 3 reaches the length 7. In "foobar" the same
    // word at 3 fails on the 'o' before it.
    if (nPos > 0 && !tIsNonLetter(sText[nPos - 1]))
        return false;
    return nPos + nLen >= nLength || tIsNonLetter(sText[nPos + nLen]);
}
} // namespace

// ---------------------------------------------------------------- tcRegEx

tcRegEx::tcRegEx() = default;
tcRegEx::~tcRegEx() = default;

bool tcRegEx::IsValid() const
{
    // A failed compilation leaves the pointer null and the reason in m_sError.
    return m_pCompiled != nullptr;
}

// Returns an object even for a pattern that does not compile, so the caller has to ask IsValid()
// rather than test the pointer. The object comes from new and belongs to the caller.
tcRegEx* tAllocRegEx(const std::wstring& sPattern, bool bCaseSensitive)
{
    tcRegEx* p = new tcRegEx;
    p->m_pCompiled = tCompile(sPattern, bCaseSensitive, p->m_sError);
    return p;
}

namespace
{
bool IsHex(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }
}

std::wstring tICUPatternToEngine(const std::wstring& s)
{
    // This engine reads \u as "an upper-case letter" and \U as its
    // opposite; everything else of the syntax it reads alike.
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        // A backslash that ends the pattern has no partner; it is copied and left for the engine
        // to judge.
        if (s[i] != L'\\' || i + 1 >= s.size())
        {
            out += s[i];
            continue;
        }
        const wchar_t k = s[i + 1];
        if (k == L'Q')
        {
            // Quoted to \E (or the end) as it stands.
            const size_t e = s.find(L"\\E", i + 2);
            // The closing \E is part of the copied piece. Setting i to the piece's last character
            // lets the loop's own increment step past it.
            const size_t nEnd = e == std::wstring::npos ? s.size() : e + 2;
            out.append(s, i, nEnd - i);
            i = nEnd - 1;
            continue;
        }
        // Zero for other escapes, which turns off both the digit count and the rewriting below.
        const size_t nDigits = k == L'u' ? 4 : k == L'U' ? 8 : 0;
        size_t n = 0;
        while (nDigits && n < nDigits && i + 2 + n < s.size() && IsHex(s[i + 2 + n]))
            ++n;
        if (nDigits && n == nDigits)
        {
            out += L"\\x{" + s.substr(i + 2, n) + L"}";
            i += 1 + n;
            continue;
        }
        // Both characters go out together, so that the second one, which may itself be a
        // backslash, is not read as the start of another escape.
        out += s[i];
        out += k;
        ++i;
    }
    return out;
}

// Like tAllocRegEx, but for patterns in ICU syntax. The two extra flags make "^" and "$" hold only
// at the ends of the text and keep "." from matching a line break, unless the pattern itself
// switches these modes on. A failure again shows in IsValid() and m_sError of the returned object,
// not as an exception.
tcRegEx* tAllocICURegEx(const std::wstring& sPattern, bool bCaseSensitive)
{
    tcRegEx* p = new tcRegEx;
    try
    {
        auto pCompiled = std::make_shared<tcRegEx::tsCompiled>();
        boost::regex_constants::syntax_option_type f =
            boost::regex_constants::normal | boost::regex_constants::no_mod_m | boost::regex_constants::no_mod_s;
        if (!bCaseSensitive)
            f |= boost::regex_constants::icase;
        const std::wstring s = tICUPatternToEngine(sPattern);
        const std::vector<UChar32> aPattern(s.begin(), s.end());
        pCompiled->re.assign(aPattern.data(), aPattern.data() + aPattern.size(), f);
        p->m_pCompiled = pCompiled;
    }
    catch (const boost::regex_error& e)
    {
        p->m_sError = tGetBoostRegExError(static_cast<int>(e.code()), static_cast<int>(e.position()));
    }
    catch (const std::exception&)
    {
        p->m_sError = tGetBoostRegExError(12, 0);
    }
    return p;
}

// Tests for a match that begins exactly at pPos. The answer is 1 for a full match, 0 for a partial
// one, which can come only with bPartial, and -1 for no match, an invalid expression or an engine
// failure. Since 0 is not a failure here, the result must not be used as a truth value.
int tRegExMatchAt(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pPos, const wchar_t* pEnd,
                  bool bPartial)
{
    if (!regEx.m_pCompiled)
        return -1;
    try
    {
        // Reused: a segmenter asks this for every rule at many positions.
        static thread_local boost::match_results<tpText> m;
        boost::regex_constants::match_flag_type f = boost::regex_constants::match_continuous |
                                                    boost::regex_constants::match_not_bob |
                                                    boost::regex_constants::match_not_bol;
        // Inside the text the engine may look at pPos[-1], which "^", "\b" and the like need,
        // while \A must not hold. At pBegin there is no character before, so the flags are
        // replaced and the position counts as the true beginning.
        if (pPos > pBegin)
            f |= boost::regex_constants::match_prev_avail;
        else
            f = boost::regex_constants::match_continuous;
        // Lets the engine report a text that ends before the pattern is decided: "abc" tried on
        // "ab" gives 0, where more text could still complete or refute the match.
        if (bPartial)
            f |= boost::regex_constants::match_partial;
        if (!boost::regex_search(pPos, pEnd, m, regEx.m_pCompiled->re, f) || m[0].first != pPos)
            return -1;
        return m[0].matched ? 1 : 0;
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

// Unlike tRegExMatchAt, accepts a match that begins anywhere from pFrom on, and tells only that
// there is one, not where.
bool tRegExFindFrom(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pFrom, const wchar_t* pEnd)
{
    if (!regEx.m_pCompiled)
        return false;
    try
    {
        static thread_local boost::match_results<tpText> m;
        // Past pBegin the character before pFrom is visible to the engine, and \A is kept from
        // matching at pFrom as if a text began there.
        return boost::regex_search(pFrom, pEnd, m, regEx.m_pCompiled->re,
                                   pFrom > pBegin ? boost::regex_constants::match_prev_avail |
                                                        boost::regex_constants::match_not_bob
                                                  : boost::regex_constants::match_default);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// The match has to cover everything from pBegin to pEnd; a match of only a part counts as false.
bool tRegExMatchesWhole(const tcRegEx& regEx, const wchar_t* pBegin, const wchar_t* pEnd)
{
    if (!regEx.m_pCompiled)
        return false;
    try
    {
        return boost::regex_match(pBegin, pEnd, regEx.m_pCompiled->re);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Turns the engine's numeric error code, as cast from boost::regex_error, into a message. Codes
// without a text of their own, 14 for example, are shown as numbers.
std::wstring tGetBoostRegExError(int nCode, int nPosition)
{
    const wchar_t* s = nullptr;
    switch (nCode)
    {
    case 2: s = L"Invalid regular expression - Position[%d]"; break;
    case 3:
        s = L"Invalid regular expression - An invalid collating element was specified in a [[.name.]] block. "
            L"Position[%d]";
        break;
    case 4:
        s = L"Invalid regular expression - An invalid character class name was specified in a [[:name:]] block. "
            L"Position[%d]";
        break;
    case 5: s = L"Invalid regular expression - An invalid or trailing escape was encountered. Position[%d]"; break;
    case 6:
        s = L"Invalid regular expression - A back-reference to a non-existent marked sub-expression was "
            L"encountered. Position[%d]";
        break;
    case 7: s = L"Invalid regular expression - An invalid character set [...] was encountered. Position[%d]"; break;
    case 8: s = L"Invalid regular expression - Mismatched '(' and ')' or '[' and ']'. Position[%d]"; break;
    case 9: s = L"Invalid regular expression - Mismatched '{' and '}'. Position[%d]"; break;
    case 10: s = L"Invalid regular expression - Invalid contents of a {...} block. Position[%d]"; break;
    case 11: s = L"Invalid regular expression - A character range was invalid, for example [d-a]. Position[%d]"; break;
    case 12: s = L"Invalid regular expression - Out of memory. Position[%d]"; break;
    case 13:
        s = L"Invalid regular expression - An attempt to repeat something that can not be repeated - for example "
            L"a*+ Position[%d]";
        break;
    case 18:
        s = L"Invalid regular expression - The expression became too complex to handle. Position[%d]";
        break;
    case 19: s = L"Invalid regular expression - Out of program stack space. Position[%d]"; break;
    default: return tStrFormat(L"Invalid regular expression - Code[%d] Position[%d]", nCode, nPosition);
    }
    // Each text chosen above has exactly one %d. A new text needs the same, because the position
    // is the only argument passed.
    return tStrFormat(s, nPosition);
}

// ---------------------------------------------------------- search records

tsSearchResult::tsSearchResult()
    : m_pNode(nullptr), m_pAttribute(nullptr), m_nPos(0xFFFFFFFF), m_nLen(0xFFFFFFFF), m_pMatchText(nullptr)
{
}

tsSearchResult::~tsSearchResult()
{
    // The match text is the only thing a record owns; node and attribute are borrowed.
    delete[] m_pMatchText;
}

// Copies share the node and attribute pointers but get a match text of their own, or two
// destructors would free the same buffer. The pointer starts as null because SetMatchingSubstring
// frees the previous one.
tsSearchResult::tsSearchResult(const tsSearchResult& o)
    : m_pNode(o.m_pNode), m_pAttribute(o.m_pAttribute), m_nPos(o.m_nPos), m_nLen(o.m_nLen), m_pMatchText(nullptr)
{
    SetMatchingSubstring(o.m_pMatchText);
}

tsSearchResult& tsSearchResult::operator=(const tsSearchResult& o)
{
    if (this != &o)
    {
        m_pNode = o.m_pNode;
        m_pAttribute = o.m_pAttribute;
        m_nPos = o.m_nPos;
        m_nLen = o.m_nLen;
        SetMatchingSubstring(o.m_pMatchText);
    }
    return *this;
}

// Takes over the text buffer and leaves null in the source, whose destructor then frees nothing.
// Being noexcept, it lets a growing std::vector move its records instead of copying every match
// text.
tsSearchResult::tsSearchResult(tsSearchResult&& o) noexcept
    : m_pNode(o.m_pNode), m_pAttribute(o.m_pAttribute), m_nPos(o.m_nPos), m_nLen(o.m_nLen),
      m_pMatchText(o.m_pMatchText)
{
    o.m_pMatchText = nullptr;
}

tsSearchResult& tsSearchResult::operator=(tsSearchResult&& o) noexcept
{
    // Moving a record onto itself would otherwise free the text it is about to keep.
    if (this != &o)
    {
        delete[] m_pMatchText;
        m_pNode = o.m_pNode;
        m_pAttribute = o.m_pAttribute;
        m_nPos = o.m_nPos;
        m_nLen = o.m_nLen;
        m_pMatchText = o.m_pMatchText;
        o.m_pMatchText = nullptr;
    }
    return *this;
}

void tsSearchResult::SetMatchingSubstring(const wchar_t* sText)
{
    // Copied before the old text is freed, so sText may point into the record's own text. The new
    // buffer is later released with delete[].
    wchar_t* pCopy = vkStrDupU(sText);
    delete[] m_pMatchText;
    m_pMatchText = pCopy;
}

// By default a search is plain, compares case, reports every hit and stores no match texts. A
// start position of -1 means the beginning of the text, as SearchText reads negative values as 0.
tsSearchContext::tsSearchContext()
    : m_bFindAll(true), m_bStoreMatchText(false), m_bCaseSensitive(true), m_bWholeWord(false),
      m_bSearchListValues(false), m_bUseRegEx(false), m_pRegEx(nullptr), m_bSearchAllText(true),
      m_pStartNode(nullptr), m_pStartAttribute(nullptr), m_nStartPos(-1)
{
}

// ------------------------------------------------------------ text search

wchar_t tSearchFoldChar(wchar_t c)
{
    // The byte form of tolower leaves every letter beyond ASCII as it is
    // under a UTF-8 locale; the wide form folds them all.
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// A null text counts as empty. The lowered pattern is compared with text folded by
// tSearchFoldChar, so the two foldings have to agree or a search ignoring case misses hits.
std::wstring tSearchLowerCase(const wchar_t* sText) { return tStrToLowerLocale(sText ? sText : L""); }

tcTextSearcher::tcTextSearcher(const wchar_t* sPattern, const tsSearchContext& context)
    : m_Context(context), m_nMode(0)
{
    // Mode 0 is a plain search and mode 1 a regular expression. Mode 2 stands for a requested
    // expression that is missing or did not compile: SearchText then finds nothing instead of
    // falling back to a plain search.
    if (context.m_bUseRegEx)
        m_nMode = (context.m_pRegEx && context.m_pRegEx->IsValid()) ? 1 : 2;
    else
        m_sPattern = context.m_bCaseSensitive ? std::wstring(sPattern ? sPattern : L"") : tSearchLowerCase(sPattern);
    // The table is filled at the first text that is searched ignoring
    // case: many searchers are made for one small entry each, most of them
    // comparing case. Until then its 'A' is 0 (filled, it folds to 'a').
    m_aLower[L'A'] = 0;
}

tcTextSearcher::~tcTextSearcher() = default;

// Returns true only when the search stopped at its first hit, that is with m_bFindAll off. When
// all hits are wanted the answer is false even if some were added, so such a caller has to look at
// the results.
bool tcTextSearcher::SearchText(const wchar_t* sText, tcNode* pNode, tcAttribute* pAttribute, int nStartPos,
                                std::vector<tsSearchResult>& results)
{
    // A plain search that compares case needs no length: one pass over the
    // text finds its hits as the counted search does, where measuring the
    // text first was a second pass over it.
    if (sText && m_nMode == 0 && m_Context.m_bCaseSensitive && !m_Context.m_bWholeWord && nStartPos <= 0 &&
        !m_sPattern.empty())
        return SearchTerminated(sText, pNode, pAttribute, results);
    // The length is measured up to the terminator. To search beyond a null character inside a
    // text, the overload with a length has to be called directly.
    return SearchText(sText, sText ? std::wcslen(sText) : 0, pNode, pAttribute, nStartPos, results);
}

bool tcTextSearcher::SearchTerminated(const wchar_t* sText, tcNode* pNode, tcAttribute* pAttribute,
                                      std::vector<tsSearchResult>& results)
{
    // Needs a non-empty pattern, which the caller checks: with an empty one the first character
    // would be the terminator itself.
    const wchar_t* pPat = m_sPattern.c_str();
    const size_t nPatLen = m_sPattern.size();
    const wchar_t cFirst = pPat[0];
    const wchar_t* p = sText;
    for (;; ++p)
    {
        // Most texts are a few words: a plain loop finds the first
        // character sooner than a library call set up for long ones.
        while (*p && *p != cFirst)
            ++p;
        if (!*p)
            return false;
        // The text's terminator differs from every character of the
        // pattern, so the comparison stops at the text's end.
        size_t k = 1;
        while (k < nPatLen && p[k] == pPat[k])
            ++k;
        if (k < nPatLen)
        {
            // The text ended inside the comparison, so fewer characters remain than the pattern
            // has and no later position can fit.
            if (!p[k])
                return false;
            continue;
        }
        tAddResult(results, pNode, pAttribute, static_cast<size_t>(p - sText), nPatLen, sText,
                   m_Context.m_bStoreMatchText);
        if (!m_Context.m_bFindAll)
            return true;
        // Moves to the last character of the hit, and the loop's increment then passes it, so hits
        // do not overlap. "ana" in "banana" is found at 1; the search goes on at 4 and reaches the
        // end without the occurrence at 3.
        p += nPatLen - 1;
    }
}

bool tcTextSearcher::SearchText(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute,
                                int nStartPos, std::vector<tsSearchResult>& results)
{
    // A null text is searched as an empty one, in which an expression that matches nothing at all
    // can still give a hit.
    if (!sText)
    {
        sText = L"";
        nLength = 0;
    }
    size_t nStart = nStartPos < 0 ? 0 : static_cast<size_t>(nStartPos);
    // A start equal to the length is allowed, so an expression can match the empty end of the
    // text. The check also keeps the subtraction in SearchPlain from wrapping around.
    if (nStart > nLength)
        return false;
    switch (m_nMode)
    {
    case 0: return SearchPlain(sText, nLength, pNode, pAttribute, nStart, results);
    case 1: return SearchRegEx(sText, nLength, pNode, pAttribute, nStart, results);
    default: return false;
    }
}

bool tcTextSearcher::SearchRegEx(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute,
                                 size_t nStart, std::vector<tsSearchResult>& results)
{
    // Reached only in mode 1, for which the constructor has checked that the expression exists and
    // is valid.
    const tcUnicodeRegEx& re = m_Context.m_pRegEx->m_pCompiled->re;
    tpText pEnd = sText + nLength;
    try
    {
        boost::regex_iterator<tpText, UChar32, tcFoldingTraits> it(sText + nStart, pEnd, re, tFlagsAt(nStart)), end;
        for (; it != end; ++it)
        {
            const boost::match_results<tpText>& m = *it;
            // Positions are taken from the start of the text, not from nStart. Hits already added
            // stay in the list if the engine gives up later.
            size_t nPos = static_cast<size_t>(m[0].first - sText);
            size_t nLen = static_cast<size_t>(m[0].second - m[0].first);
            // A match that is not a whole word is dropped and the iterator goes on behind it; a
            // shorter match at the same place is not tried.
            if (m_Context.m_bWholeWord && !tWholeWordAt(sText, nLength, nPos, nLen))
                continue;
            tAddResult(results, pNode, pAttribute, nPos, nLen, sText, m_Context.m_bStoreMatchText);
            if (!m_Context.m_bFindAll)
                return true;
        }
    }
    catch (const std::exception&)
    {
        // The engine gave up on this text: no further match in it.
    }
    return false;
}

bool tcTextSearcher::SearchPlain(const wchar_t* sText, size_t nLength, tcNode* pNode, tcAttribute* pAttribute,
                                 size_t nStart, std::vector<tsSearchResult>& results)
{
    size_t nPatLen = m_sPattern.size();
    // Past this check at least one place fits the pattern, so nLast cannot wrap around and the
    // lowering buffer is not empty.
    if (nPatLen == 0 || nLength - nStart < nPatLen)
        return false;
    // Ignoring case, the rest of the text is lowered once for the whole
    // search; the positions are the same in both.
    const wchar_t* pSearch = sText;
    if (!m_Context.m_bCaseSensitive)
    {
        // Table and buffer are members that a search ignoring case writes to, so one searcher must
        // not run such searches on two threads at once.
        if (m_aLower[L'A'] == 0)
            for (int c = 0; c < 256; ++c)
                m_aLower[c] = tSearchFoldChar(static_cast<wchar_t>(c));
        // The buffer only grows and is reused from text to text. Characters before nStart, or
        // beyond this text's length, may be left from an earlier one and are not read.
        if (m_sLowered.size() < nLength)
            m_sLowered.resize(nLength);
        wchar_t* pLow = &m_sLowered[0];
        for (size_t i = nStart; i < nLength; ++i)
        {
            wchar_t c = sText[i];
            // The table covers the first 256 characters; the test for negative values is needed
            // where wchar_t is signed, as the character serves as an index.
            pLow[i] = (c >= 0 && c < 256) ? m_aLower[c] : tSearchFoldChar(c);
        }
        pSearch = pLow;
    }
    const wchar_t* pPat = m_sPattern.data();
    const wchar_t cFirst = pPat[0];
    size_t nLast = nLength - nPatLen;
    size_t i = nStart;
    while (i <= nLast)
    {
        // Looks only at places where the whole pattern still fits. With a length of 10 and a
        // pattern of 3, nLast is 7, and from i = 5 the three places 5, 6 and 7 are examined.
        const wchar_t* p = std::wmemchr(pSearch + i, cFirst, nLast - i + 1);
        if (!p)
            break;
        i = static_cast<size_t>(p - pSearch);
        if (std::wmemcmp(p, pPat, nPatLen) != 0)
        {
            ++i;
            continue;
        }
        // Tested on the original text, since the lowered copy is not filled before nStart. After a
        // failure the search moves on by one character, so an overlapping occurrence can still
        // pass.
        if (m_Context.m_bWholeWord && !tWholeWordAt(sText, nLength, i, nPatLen))
        {
            ++i;
            continue;
        }
        tAddResult(results, pNode, pAttribute, i, nPatLen, sText, m_Context.m_bStoreMatchText);
        if (!m_Context.m_bFindAll)
            return true;
        // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1.
        i += nPatLen;
    }
    return false;
}

// ------------------------------------------------------------------ words

bool tIsBracket(wchar_t c)
{
    switch (c)
    {
    case L'(': case L')': case L'<': case L'>': case L'[': case L']': case L'{': case L'}': return true;
    default: return false;
    }
}

// Just the listed marks count. Characters such as '_', '#', '@' and '%' are neither here nor in
// tIsBracket, so adding one would change which hits pass as whole words.
bool tIsPunctuation(wchar_t c)
{
    switch (c)
    {
    case L'!': case L'"': case L'&': case L'\'': case L'*': case L'+': case L',': case L'-': case L'.':
    case L'/': case L':': case L';': case L'=': case L'?': case L'`': case L'~': case 0x060C: return true;
    default: return false;
    }
}

bool tIsNonLetter(wchar_t c)
{
    // The terminator counts as a non-letter, which lets CheckWholeWordOnlyU test the character
    // behind a word that ends the text.
    return c == 0 || tIsWhitespace(c) || tIsBracket(c) || tIsPunctuation(c);
}

bool CheckWholeWordOnlyU(const wchar_t* sText, const wchar_t* sWord, const wchar_t* pAt)
{
    if (!sText || !pAt)
        return false;
    // Only the length of sWord is used; that the word really stands at pAt is not compared. The
    // caller must have found it there, because pAt[nLen] is read without a check against the end
    // of the text.
    size_t nLen = sWord ? std::wcslen(sWord) : 0;
    if (pAt > sText && !tIsNonLetter(pAt[-1]))
        return false;
    return tIsNonLetter(pAt[nLen]);
}

bool tCheckWholeWordOnlyByPos(const wchar_t* sText, int nPosition, int nLength)
{
    if (!sText || nPosition < 0 || nLength < 0)
        return false;
    size_t nTextLen = std::wcslen(sText);
    // Both values are known to be non-negative here, and adding them as size_t avoids an int
    // overflow for large positions.
    if (static_cast<size_t>(nPosition) + static_cast<size_t>(nLength) > nTextLen)
        return false;
    return tWholeWordAt(sText, nTextLen, static_cast<size_t>(nPosition), static_cast<size_t>(nLength));
}

// ---------------------------------------------------------------- tcMatch

tcMatch::tcMatch() : m_nPos(-1), m_nLen(-1) {}

void tcMatch::Init(int nPosition, int nLength, const wxString& sText)
{
    Init(nPosition, nLength, sText.ToStdWstring());
}

// Sets position, length and text only; sub-matches added earlier remain.
void tcMatch::Init(int nPosition, int nLength, const std::wstring& sText)
{
    m_nPos = nPosition;
    m_nLen = nLength;
    m_sText = sText;
}

void tcMatch::Init(int nPosition, int nLength, std::wstring&& sText)
{
    m_nPos = nPosition;
    m_nLen = nLength;
    m_sText = std::move(sText);
}

// Sub-matches are numbered in the order they are added, starting at 0, so the search functions
// have to add one for every group, matched or not.
void tcMatch::AddSubmatch(int nPosition, int nLength, std::wstring&& sText)
{
    m_vSubmatches.emplace_back();
    m_vSubmatches.back().Init(nPosition, nLength, std::move(sText));
}

void tcMatch::AddSubmatch(int nPosition, int nLength, const wxString& sText)
{
    AddSubmatch(nPosition, nLength, sText.ToStdWstring());
}

void tcMatch::AddSubmatch(int nPosition, int nLength, const std::wstring& sText)
{
    m_vSubmatches.emplace_back();
    m_vSubmatches.back().Init(nPosition, nLength, sText);
}

wxString tcMatch::GetStr() const
{
    return wxString(m_sText);
}

const tcMatch& tcMatch::GetSubmatch(int nIndex) const
{
    // Shared answer for an index out of range, with position and length -1 and an empty text. A
    // group that took no part in the match looks the same. For a valid index the reference points
    // into the vector and can dangle once another sub-match is added.
    static const tcMatch kNone;
    if (nIndex < 0 || nIndex >= static_cast<int>(m_vSubmatches.size()))
        return kNone;
    return m_vSubmatches[static_cast<size_t>(nIndex)];
}

// ---------------------------------------------------------------- helpers

std::wstring tRegReplaceW(const std::wstring& sText, const std::wstring& sPattern, const std::wstring& sFormat,
                          bool bCaseSensitive)
{
    std::wstring sError;
    auto p = tCompile(sPattern, bCaseSensitive, sError);
    // A pattern that does not compile is logged and the text returned unchanged, which the caller
    // cannot tell from a pattern that found nothing.
    if (!p)
    {
        vkLogError(L"tRegReplace: %s", sError.c_str());
        return sText;
    }
    try
    {
        return tReplace(sText, p->re, sFormat, boost::regex_constants::format_default);
    }
    catch (const std::exception& e)
    {
        // Counted as no match: the text stays as it was.
        vkLogError(L"tRegReplace: %S", e.what());
        return sText;
    }
}

wxString tRegReplace(const std::wstring& sText, const std::wstring& sPattern, const std::wstring& sFormat,
                     bool bCaseSensitive)
{
    return wxString(tRegReplaceW(sText, sPattern, sFormat, bCaseSensitive));
}

// Works with an expression compiled beforehand, so repeated replacements save the compiling that
// tRegReplaceW does on each call. An invalid expression returns the text unchanged and, unlike
// there, logs nothing.
std::wstring tRegExReplace(const std::wstring& sText, const tcRegEx& regEx, const std::wstring& sFormat,
                           bool bFirstOnly)
{
    if (!regEx.m_pCompiled)
        return sText;
    try
    {
        return tReplace(sText, regEx.m_pCompiled->re, sFormat,
                        bFirstOnly ? boost::regex_constants::format_first_only : boost::regex_constants::format_default);
    }
    catch (const std::exception& e)
    {
        vkLogError(L"tRegReplace: %S", e.what());
        return sText;
    }
}

bool tRegExContains(const std::wstring& sText, const tcRegEx& regEx)
{
    if (!regEx.m_pCompiled)
        return false;
    try
    {
        return boost::regex_search(sText.c_str(), sText.c_str() + sText.size(), regEx.m_pCompiled->re);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Collects the matches from left to right without overlap, each with its groups. An engine failure
// ends the search but keeps the matches found so far.
std::vector<tcMatch> tRegSearchMatches(const std::wstring& sText, const tcRegEx& regEx)
{
    std::vector<tcMatch> v;
    if (!regEx.IsValid())
        return v;
    const tcUnicodeRegEx& re = regEx.m_pCompiled->re;
    tpText pBegin = sText.c_str();
    tpText pEnd = pBegin + sText.size();
    size_t nStart = 0;
    boost::match_results<tpText> m;
    for (;;)
    {
        try
        {
            // Searching again from nStart keeps the earlier text visible, so "^" does not hold
            // merely because a search resumes there.
            if (!boost::regex_search(pBegin + nStart, pEnd, m, re, tFlagsAt(nStart)))
                break;
        }
        catch (const std::exception&)
        {
            break; // too complex for the engine: no match
        }
        size_t nPos = static_cast<size_t>(m[0].first - pBegin);
        size_t nLen = static_cast<size_t>(m[0].second - m[0].first);
        tcMatch match;
        match.Init(static_cast<int>(nPos), m[0].matched ? static_cast<int>(nLen) : 0,
                   tSubstr(sText, static_cast<unsigned>(nPos), static_cast<unsigned>(nLen)));
        // Group 0 is the match itself, so the expression's group 1 becomes sub-match 0. A group
        // that did not take part gets a placeholder to keep the numbering: "(a)|(b)" on "b" gives
        // sub-match 0 at -1 and sub-match 1 at 0 with length 1.
        for (size_t i = 1; i < m.size(); ++i)
        {
            if (m[i].matched)
                match.AddSubmatch(static_cast<int>(m[i].first - pBegin), static_cast<int>(m[i].second - m[i].first),
                                  std::wstring(m[i].first, m[i].second));
            else
                match.AddSubmatch(-1, -1, std::wstring());
        }
        v.push_back(std::move(match));
        // An empty match has to move on by one character, or the same place would be found for
        // ever.
        size_t nNext = nLen ? nPos + nLen : nPos + 1;
        // Checked only after a match is stored, so an empty text can still yield one empty match.
        // Once a match reaches the end of the text, no further empty match is looked for there.
        if (nNext >= sText.size())
            break;
        nStart = nNext;
    }
    return v;
}

std::vector<tcMatch> tRegSearch(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive)
{
    tcRegEx regEx;
    regEx.m_pCompiled = tCompile(sPattern, bCaseSensitive, regEx.m_sError);
    if (!regEx.IsValid())
    {
        // A bad pattern is logged and gives an empty list, just as a search without matches does.
        vkLogError(L"tRegSearch:%s", regEx.m_sError.c_str());
        return {};
    }
    return tRegSearchMatches(sText, regEx);
}

std::vector<tcMatch> tRegSearchFromEachStart(const std::wstring& sText, const std::wstring& sPattern,
                                             bool bCaseSensitive)
{
    return tRegSearchFromEachStart(sText.c_str(), sText.size(), sPattern, bCaseSensitive);
}

// Differs from tRegSearch in what a resumed search sees: the place where it resumes counts as the
// beginning of a text. "^a" on "aab" therefore matches at 0 and again at 1, where tRegSearch finds
// only the first.
std::vector<tcMatch> tRegSearchFromEachStart(const wchar_t* pText, size_t nLength, const std::wstring& sPattern,
                                             bool bCaseSensitive)
{
    std::wstring sError;
    auto p = tCompile(sPattern, bCaseSensitive, sError);
    if (!p)
    {
        vkLogError(L"tRegSearch:%s", sError.c_str());
        return {};
    }
    std::vector<tcMatch> v;
    tpText pBegin = pText;
    tpText pEnd = pBegin + nLength;
    size_t nStart = 0;
    boost::match_results<tpText> m;
    // Each search runs on the rest of the same buffer with the default
    // flags, which makes its first character the beginning of a text
    // without copying the rest.
    for (;;)
    {
        try
        {
            if (!boost::regex_search(pBegin + nStart, pEnd, m, p->re, boost::regex_constants::match_default))
                break;
        }
        catch (const std::exception&)
        {
            break; // too complex for the engine: no match
        }
        // Positions still count from the start of the whole buffer, not from the place where this
        // search resumed.
        const size_t nPos = static_cast<size_t>(m[0].first - pBegin);
        const size_t nLen = static_cast<size_t>(m[0].second - m[0].first);
        v.emplace_back();
        // The reference stays valid while the groups are added, because the vector grows again
        // only in the next round.
        tcMatch& match = v.back();
        match.Init(static_cast<int>(nPos), static_cast<int>(nLen), std::wstring(m[0].first, m[0].second));
        match.ReserveSubmatches(m.size() - 1);
        for (size_t i = 1; i < m.size(); ++i)
        {
            if (m[i].matched)
                match.AddSubmatch(static_cast<int>(m[i].first - pBegin), static_cast<int>(m[i].second - m[i].first),
                                  std::wstring(m[i].first, m[i].second));
            else
                match.AddSubmatch(-1, -1, std::wstring());
        }
        nStart = nLen ? nPos + nLen : nPos + 1;
        if (nStart >= nLength)
            break;
    }
    return v;
}

// True only if the pattern covers the whole text; tRegContains is the test for a match somewhere
// inside. Both compile the pattern on each call.
bool tRegMatch(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive)
{
    std::wstring sError;
    auto p = tCompile(sPattern, bCaseSensitive, sError);
    // False stands for a bad pattern as well as for no match; the log entry tells them apart.
    if (!p)
    {
        vkLogError(L"tRegSearch:%s", sError.c_str());
        return false;
    }
    try
    {
        return boost::regex_match(sText.c_str(), sText.c_str() + sText.size(), p->re);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool tRegContains(const std::wstring& sText, const std::wstring& sPattern, bool bCaseSensitive)
{
    std::wstring sError;
    auto p = tCompile(sPattern, bCaseSensitive, sError);
    if (!p)
    {
        vkLogError(L"tRegSearch:%s", sError.c_str());
        return false;
    }
    try
    {
        // Stops at the first match, so "b+" is found in "abbc", which tRegMatch would refuse
        // because of the 'a' and the 'c'.
        return boost::regex_search(sText.c_str(), sText.c_str() + sText.size(), p->re);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
