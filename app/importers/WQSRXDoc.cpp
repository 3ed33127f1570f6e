#include "importers/WQSRXDoc.h"

#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "importers/ImportInterchange.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bitset>
#include <cwchar>
#include <cwctype>
#include <cstdint>
#include <memory>
#include <utility>

namespace
{
// tcSRXPattern is one pattern of an SRX file compiled by ICU's regular
// expressions, as the standard writes them (no translation of the syntax).
// The text is handed over as a window around the position: "^" and "$"
// match only at the ends of the whole text, look-behind and \b see the text
// before the position.
class tcSRXPattern
{
public:
    // Throws the reason as a wide text when the pattern does not compile.
    tcSRXPattern(const std::wstring& sPattern, uint32_t nFlags)
    {
        UErrorCode e = U_ZERO_ERROR;
        UParseError pe;
        m_pPattern.reset(icu::RegexPattern::compile(Utf16(sPattern.data(), sPattern.data() + sPattern.size()), nFlags,
                                                    pe, e));
        if (U_FAILURE(e) || !m_pPattern)
            throw std::wstring(tFromUTF8(u_errorName(e))) + L" at offset " + std::to_wstring(pe.offset);
        m_pMatcher.reset(m_pPattern->matcher(e));
        if (U_FAILURE(e) || !m_pMatcher)
            throw std::wstring(tFromUTF8(u_errorName(e)));
    }

    // Whether the whole text is one match.
    bool MatchesWhole(const wchar_t* p, const wchar_t* pEnd) const
    {
        UErrorCode e = U_ZERO_ERROR;
        m_sText = Utf16(p, pEnd);
        m_pMatcher->reset(m_sText);
        return m_pMatcher->matches(e) && U_SUCCESS(e);
    }

    // Whether a match starts in [pFrom, pPos] and ends at pPos (the pattern
    // being compiled with "\z" at its end); with bAnchored only one starting
    // at pFrom.
    bool EndsAt(const wchar_t* pStart, const wchar_t* pFrom, const wchar_t* pPos, bool bAnchored) const
    {
        const wchar_t* pWindow = pFrom - std::min<std::ptrdiff_t>(m_nContext, pFrom - pStart);
        SetWindow(pWindow, pPos);
        const int32_t nFrom = Units(pWindow, pFrom);
        UErrorCode e = U_ZERO_ERROR;
        m_pMatcher->reset(m_sText);
        m_pMatcher->region(nFrom, m_sText.length(), e);
        m_pMatcher->useAnchoringBounds(false);
        m_pMatcher->useTransparentBounds(true);
        const bool b = bAnchored ? m_pMatcher->lookingAt(e) : m_pMatcher->find(e);
        return b && U_SUCCESS(e);
    }

    // A match that starts exactly at pPos: 1 one within pEnd, 0 the text
    // ends before one could complete, -1 none.
    int StartsAt(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const
    {
        const wchar_t* pWindow = pPos - std::min<std::ptrdiff_t>(m_nContext, pPos - pStart);
        for (std::ptrdiff_t nLength = 32;; nLength *= 4)
        {
            const bool bWhole = pEnd - pPos <= nLength;
            const wchar_t* pLimit = bWhole ? pEnd : pPos + nLength;
            // One character past a window that is not the whole rest, so
            // that "$" does not take the window's end for the text's.
            SetWindow(pWindow, bWhole ? pEnd : pLimit + 1);
            const int32_t nFrom = Units(pWindow, pPos);
            const int32_t nTo = nFrom + Units(pPos, pLimit);
            UErrorCode e = U_ZERO_ERROR;
            m_pMatcher->reset(m_sText);
            m_pMatcher->region(nFrom, nTo, e);
            m_pMatcher->useAnchoringBounds(false);
            m_pMatcher->useTransparentBounds(true);
            const bool b = m_pMatcher->lookingAt(e);
            if (U_FAILURE(e))
                return -1;
            if (b)
                return 1;
            if (!m_pMatcher->hitEnd())
                return -1;
            if (bWhole)
                return 0;
        }
    }

    // How far before the text searched look-behind and \b may look; all
    // of kContext unless the pattern's shape says less.
    void SetContext(std::ptrdiff_t n) { m_nContext = std::max<std::ptrdiff_t>(1, std::min(n, kContext)); }

private:
    static icu::UnicodeString Utf16(const wchar_t* p, const wchar_t* pEnd)
    {
        icu::UnicodeString s;
        for (; p < pEnd; ++p)
            s.append(static_cast<UChar32>(*p));
        return s;
    }
    // The window into the reused buffer, which the text then aliases.
    void SetWindow(const wchar_t* p, const wchar_t* pEnd) const
    {
        m_aBuffer.clear();
        for (; p < pEnd; ++p)
        {
            const uint32_t c = static_cast<uint32_t>(*p);
            if (c <= 0xFFFF)
                m_aBuffer.push_back(static_cast<char16_t>(c));
            else if (c <= 0x10FFFF)
            {
                m_aBuffer.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
                m_aBuffer.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
            }
            else
                m_aBuffer.push_back(u'\uFFFD');
        }
        m_sText.setTo(false, m_aBuffer.data(), static_cast<int32_t>(m_aBuffer.size()));
    }
    static int32_t Units(const wchar_t* p, const wchar_t* pEnd)
    {
        int32_t n = 0;
        for (; p < pEnd; ++p)
            n += static_cast<uint32_t>(*p) > 0xFFFF ? 2 : 1;
        return n;
    }
    // Characters before the window that look-behind and \b may look at.
    static constexpr std::ptrdiff_t kContext = 64;

    std::unique_ptr<icu::RegexPattern> m_pPattern;
    // One matcher, reused: a rule belongs to the thread that segments.
    std::unique_ptr<icu::RegexMatcher> m_pMatcher;
    mutable icu::UnicodeString m_sText;
    mutable std::u16string m_aBuffer;
    std::ptrdiff_t m_nContext = kContext;
};

std::unique_ptr<tcSRXPattern> CompileSRXPattern(const std::wstring& s, const std::wstring& sCompiled,
                                                uint32_t nFlags = 0)
{
    try
    {
        return std::make_unique<tcSRXPattern>(sCompiled, nFlags);
    }
    catch (const std::wstring& sReason)
    {
        throw tStrFormat(L"Invalid SRX File: the pattern '%s' does not compile (%s)", s.c_str(), sReason.c_str());
    }
}
}

namespace
{
// Characters an atom of a pattern may take: ASCII exactly, anything above
// as a whole.
struct tsCharSet
{
    std::bitset<128> ascii;
    bool bOther = false;
    void Add(const tsCharSet& o)
    {
        ascii |= o.ascii;
        bOther = bOther || o.bOther;
    }
    bool Has(wchar_t c) const { return static_cast<uint32_t>(c) < 128 ? ascii.test(static_cast<size_t>(c)) : bOther; }
};

// What a match of a pattern can consume first and last, and whether it can
// be empty.
const size_t kUnbounded = static_cast<size_t>(-1);

size_t AddLengths(size_t a, size_t b) { return a == kUnbounded || b == kUnbounded ? kUnbounded : a + b; }

struct tsShape
{
    bool bNullable = true;
    tsCharSet first;
    tsCharSet last;
    // The most characters a match can take (and a look-behind look at).
    size_t nMax = 0;
    // The sets of the last characters of every match, the last first (at
    // most kTail); every match has at least that many.
    std::vector<tsCharSet> aTail;
    // Every match has exactly aTail.size() characters.
    bool bExact = true;
    // The tail's sets are the characters of the matches' places, not a
    // union over alternatives of several characters.
    bool bPrecise = true;
    // The whole pattern is one character atom repeated one or more times
    // (as \s+): a match is its first character.
    bool bPlusOfChar = false;
    // Consuming atoms of the sequence.
    int nParts = 0;
    // The pattern as a run of character atoms, each once (0), one or more
    // times (1) or any number of times (2) (\s+\p{Ll}); valid only while
    // bRun.
    std::vector<std::pair<tsCharSet, int>> aRun;
    bool bRun = true;
    // The pattern as the ASCII texts it matches, when it is a few
    // alternatives of literal text ((Mr|Dr)\.); valid only while bLits.
    std::vector<std::wstring> aLits{std::wstring()};
    bool bLits = true;
};

const size_t kMaxLits = 32;

const size_t kTail = 3;

bool IsASCIIWord(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Reads the shape of a pattern for the common part of the syntax: literals,
// escapes, classes, groups, look-arounds, alternatives and quantifiers.
// Anything else (back-references, modifiers, quoting, named or conditional
// groups) leaves the shape unknown. The sets may hold more than the pattern
// can take, never less, so a character outside them proves that no match
// can begin or end with it.
class tcShapeReader
{
public:
    explicit tcShapeReader(std::wstring s) : m_s(std::move(s)) {}

    bool Read(tsShape& shape)
    {
        shape = Alternatives();
        return !m_bUnknown && m_n == m_s.size();
    }

    // A look-ahead reads past where its match ends: a partial match can
    // then come from text the first atom never takes.
    bool m_bLookAhead = false;
    // How far look-behinds look back (summed over all of them).
    size_t m_nLookBehind = 0;
    // The pattern asserts something of its place (\b, ^, a look-around),
    // apart from a word boundary at its very start.
    bool m_bAssertions = false;
    bool m_bLeadingBoundary = false;

private:
    wchar_t At(size_t n) const { return n < m_s.size() ? m_s[n] : L'\0'; }

    tsShape Alternatives()
    {
        tsShape r = Sequence();
        while (!m_bUnknown && At(m_n) == L'|' && m_n < m_s.size())
        {
            ++m_n;
            const tsShape b = Sequence();
            r.bNullable = r.bNullable || b.bNullable;
            r.first.Add(b.first);
            r.last.Add(b.last);
            r.nMax = std::max(r.nMax, b.nMax);
            r.bPrecise = r.bPrecise && b.bPrecise && r.bExact && b.bExact && r.aTail.size() == 1 &&
                         b.aTail.size() == 1;
            r.bPlusOfChar = false;
            r.nParts = 2;
            r.bRun = false;
            r.bLits = r.bLits && b.bLits && r.aLits.size() + b.aLits.size() <= kMaxLits;
            if (r.bLits)
                r.aLits.insert(r.aLits.end(), b.aLits.begin(), b.aLits.end());
            r.bExact = r.bExact && b.bExact && r.aTail.size() == b.aTail.size();
            r.aTail.resize(std::min(r.aTail.size(), b.aTail.size()));
            for (size_t i = 0; i < r.aTail.size(); ++i)
                r.aTail[i].Add(b.aTail[i]);
            if (r.bNullable)
                r.aTail.clear();
        }
        return r;
    }

    tsShape Sequence()
    {
        tsShape r;
        while (!m_bUnknown && m_n < m_s.size() && m_s[m_n] != L'|' && m_s[m_n] != L')')
        {
            const tsShape a = Repeated();
            if (r.bNullable)
                r.first.Add(a.first);
            if (a.bNullable)
                r.last.Add(a.last);
            else
                r.last = a.last;
            r.bNullable = r.bNullable && a.bNullable;
            r.nMax = AddLengths(r.nMax, a.nMax);
            // What takes no character leaves the tail; what may take none
            // leaves it unknown.
            if (a.nMax == 0 && a.bNullable)
                continue;
            r.bPlusOfChar = ++r.nParts == 1 && a.bPlusOfChar;
            r.bLits = r.bLits && a.bLits && r.aLits.size() * a.aLits.size() <= kMaxLits;
            if (r.bLits)
            {
                std::vector<std::wstring> aBoth;
                for (const std::wstring& x : r.aLits)
                    for (const std::wstring& y : a.aLits)
                        aBoth.push_back(x + y);
                r.aLits.swap(aBoth);
            }
            if (r.bRun && a.bRun && a.aRun.size() == 1 && r.aRun.size() < 8)
                r.aRun.push_back(a.aRun[0]);
            else
                r.bRun = false;
            if (a.bNullable)
            {
                r.aTail.clear();
                r.bExact = false;
                continue;
            }
            r.bPrecise = r.bPrecise && a.bPrecise;
            std::vector<tsCharSet> aTail = a.aTail;
            if (a.bExact)
                for (size_t i = 0; i < r.aTail.size() && aTail.size() < kTail; ++i)
                    aTail.push_back(r.aTail[i]);
            r.bExact = a.bExact && r.bExact && aTail.size() == a.aTail.size() + r.aTail.size();
            r.aTail.swap(aTail);
        }
        return r;
    }

    static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

    tsShape Repeated()
    {
        tsShape a = Atom();
        if (m_bUnknown || m_n >= m_s.size())
            return a;
        const wchar_t c = m_s[m_n];
        if (c == L'*' || c == L'?')
        {
            a.bNullable = true;
            if (c == L'*')
                a.nMax = a.nMax ? kUnbounded : 0;
            ++m_n;
        }
        else if (c == L'+')
        {
            a.nMax = a.nMax ? kUnbounded : 0;
            ++m_n;
        }
        else if (c == L'{')
        {
            size_t n = m_n + 1;
            bool bZero = true;
            if (!IsDigit(At(n)))
                return Unknown();
            size_t nCount = 0;
            for (; IsDigit(At(n)); ++n)
            {
                bZero = bZero && At(n) == L'0';
                nCount = std::min<size_t>(nCount * 10 + static_cast<size_t>(At(n) - L'0'), 100000);
            }
            if (At(n) == L',')
            {
                ++n;
                if (!IsDigit(At(n)))
                    nCount = kUnbounded;
                else
                    nCount = 0;
                for (; IsDigit(At(n)); ++n)
                    nCount = std::min<size_t>(nCount * 10 + static_cast<size_t>(At(n) - L'0'), 100000);
            }
            if (At(n) != L'}')
                return Unknown();
            m_n = n + 1;
            if (bZero)
                a.bNullable = true;
            a.nMax = a.nMax == 0 ? 0 : nCount == kUnbounded || a.nMax == kUnbounded ? kUnbounded : a.nMax * nCount;
        }
        else
            return a;
        // Repeated, a match ends with the atom's tail at most.
        a.bPlusOfChar = c == L'+' && a.nMax == kUnbounded && a.bPrecise && a.aTail.size() == 1 && !a.bNullable &&
                        a.nParts <= 1;
        a.bLits = false;
        const bool bRunAtom = a.bRun && a.aRun.size() == 1 && a.aRun[0].second == 0;
        a.bRun = (c == L'+' || c == L'*') && bRunAtom;
        if (a.bRun)
            a.aRun[0].second = c == L'+' ? 1 : 2;
        a.bExact = false;
        if (a.bNullable)
            a.aTail.clear();
        if (At(m_n) == L'?' || At(m_n) == L'+')
            ++m_n;
        if (m_n < m_s.size() && std::wstring(L"*+?{").find(m_s[m_n]) != std::wstring::npos)
            return Unknown();
        return a;
    }

    tsShape Unknown()
    {
        m_bUnknown = true;
        return tsShape();
    }

    // One character taken by the atom text, as the library itself reads it.
    tsShape Tested(size_t nEnd)
    {
        tsShape r;
        r.bNullable = false;
        r.nMax = 1;
        r.first.bOther = true;
        std::unique_ptr<tcSRXPattern> pAtom;
        try
        {
            pAtom = std::make_unique<tcSRXPattern>(m_s.substr(m_n, nEnd - m_n), 0);
        }
        catch (const std::wstring&)
        {
            return Unknown();
        }
        for (wchar_t c = 0; c < 128; ++c)
            if (pAtom->MatchesWhole(&c, &c + 1))
                r.first.ascii.set(static_cast<size_t>(c));
        r.last = r.first;
        r.aTail.assign(1, r.first);
        r.aRun.assign(1, std::make_pair(r.first, 0));
        r.bLits = false;
        m_n = nEnd;
        return r;
    }

    tsShape Literal(wchar_t c, size_t nLength)
    {
        tsShape r;
        r.bNullable = false;
        r.nMax = 1;
        if (static_cast<uint32_t>(c) < 128)
            r.first.ascii.set(static_cast<size_t>(c));
        else
            r.first.bOther = true;
        r.last = r.first;
        r.aTail.assign(1, r.first);
        r.aRun.assign(1, std::make_pair(r.first, 0));
        r.bLits = static_cast<uint32_t>(c) < 128;
        r.aLits.assign(1, std::wstring(1, c));
        m_n += nLength;
        return r;
    }

    tsShape Group()
    {
        // Reading recurses per group: a file's deep nesting stays unknown
        // rather than running out of stack.
        if (++m_nDepth > 100)
            return Unknown();
        ++m_n;
        bool bZeroWidth = false;
        bool bBehind = false;
        if (At(m_n) == L'?')
        {
            const wchar_t k = At(m_n + 1);
            if (k == L':' || k == L'>')
                m_n += 2;
            else if (k == L'=' || k == L'!')
            {
                m_n += 2;
                bZeroWidth = true;
                m_bLookAhead = true;
            }
            else if (k == L'<' && (At(m_n + 2) == L'=' || At(m_n + 2) == L'!'))
            {
                m_n += 3;
                bZeroWidth = true;
                bBehind = true;
            }
            else
                return Unknown();
        }
        const tsShape in = Alternatives();
        if (m_bUnknown || At(m_n) != L')' || m_n >= m_s.size())
            return Unknown();
        ++m_n;
        --m_nDepth;
        if (!bZeroWidth)
            return in;
        // A look-behind takes nothing but looks back as far as it can match.
        m_bAssertions = true;
        tsShape r;
        if (bBehind)
            m_nLookBehind = AddLengths(m_nLookBehind, in.nMax);
        return r;
    }

    tsShape Class()
    {
        size_t n = m_n + 1;
        if (At(n) == L'^')
            ++n;
        if (At(n) == L']')
            ++n;
        for (;;)
        {
            if (n >= m_s.size())
                return Unknown();
            const wchar_t c = m_s[n];
            if (c == L']')
                break;
            if (c == L'\\')
            {
                if (At(n + 1) == L'Q' || At(n + 1) == L'E')
                    return Unknown();
                n += 2;
            }
            else if (c == L'[' && At(n + 1) == L':')
            {
                const size_t e = m_s.find(L":]", n + 2);
                if (e == std::wstring::npos)
                    return Unknown();
                n = e + 2;
            }
            else if (c == L'[' && (At(n + 1) == L'.' || At(n + 1) == L'='))
                return Unknown(); // a collating element can take two characters
            else
                ++n;
        }
        return Tested(n + 1);
    }

    tsShape Escape()
    {
        const wchar_t k = At(m_n + 1);
        if (m_n + 1 >= m_s.size())
            return Unknown();
        if (std::wstring(L"bBAzZG<>`'").find(k) != std::wstring::npos)
        {
            // A word boundary that opens the pattern is told apart: with a
            // word character after it, it asks only that none comes before.
            if (k == L'b' && m_n == 0)
                m_bLeadingBoundary = true;
            else
                m_bAssertions = true;
            m_n += 2;
            return tsShape();
        }
        if (std::wstring(L"wWsSdDtnr").find(k) != std::wstring::npos)
            return Tested(m_n + 2);
        // A property or a code point: \p{Lu}, \pL, \x{2026}, \x41.
        if (k == L'p' || k == L'P' || k == L'x')
        {
            if (At(m_n + 2) == L'{')
            {
                const size_t e = m_s.find(L'}', m_n + 3);
                return e == std::wstring::npos ? Unknown() : Tested(e + 1);
            }
            if (k != L'x')
                return m_n + 2 < m_s.size() ? Tested(m_n + 3) : Unknown();
            // The library reads at most two hex digits.
            size_t n = m_n + 2;
            while (n < m_n + 4 && std::iswxdigit(At(n)))
                ++n;
            return n > m_n + 2 ? Tested(n) : Unknown();
        }
        // ICU's code points \uhhhh and \Uhhhhhhhh.
        if (k == L'u' || k == L'U')
        {
            const size_t nDigits = k == L'u' ? 4 : 8;
            for (size_t n = m_n + 2; n < m_n + 2 + nDigits; ++n)
                if (!std::iswxdigit(At(n)))
                    return Unknown();
            return Tested(m_n + 2 + nDigits);
        }
        const bool bAlnum = (k >= L'a' && k <= L'z') || (k >= L'A' && k <= L'Z') || IsDigit(k);
        if (static_cast<uint32_t>(k) < 128 && !bAlnum && k > L' ')
            return Literal(k, 2);
        return Unknown();
    }

    tsShape Atom()
    {
        const wchar_t c = m_s[m_n];
        switch (c)
        {
        case L'(':
            return Group();
        case L'^':
        case L'$':
            ++m_n;
            m_bAssertions = true;
            return tsShape();
        case L'.':
            return Tested(m_n + 1);
        case L'[':
            return Class();
        case L'\\':
            return Escape();
        case L'*':
        case L'+':
        case L'?':
        case L'{':
        case L'}':
        case L']':
            return Unknown();
        default:
            return Literal(c, 1);
        }
    }

    const std::wstring m_s;
    size_t m_n = 0;
    int m_nDepth = 0;
    bool m_bUnknown = false;
};
}

struct CWQSRXRule::tsCompiled
{
    // The before side as a match that ends at the end of the text searched,
    // and the after side.
    std::unique_ptr<tcSRXPattern> pBefore;
    std::unique_ptr<tcSRXPattern> pAfter;
    // How far back from a position a before-side match can start.
    size_t nBeforeReach = 0;
    // The characters a before-side match can end with and an after-side
    // match can begin with; a set is used only when its side's shape is
    // known and cannot match empty.
    bool bBeforeLast = false;
    bool bAfterFirst = false;
    tsCharSet beforeLast;
    tsCharSet afterFirst;
    // The characters the before side's matches end with, the last first.
    std::vector<tsCharSet> aBeforeTail;
    // The side is a fixed run of ASCII-tested characters and nothing else:
    // its sets decide it for ASCII text without the engine.
    bool bBeforeBySets = false;
    bool bAfterBySets = false;
    // The before side opens with \b before a word character: by its sets,
    // the character before the run must be no word character.
    bool bBeforeBoundary = false;
    // The before side as the literal texts it matches (a leading \b
    // allowed before texts that start with a word character).
    std::vector<std::wstring> aBeforeLits;
    // The before side as a run of character atoms, last atom first.
    std::vector<std::pair<tsCharSet, int>> aBeforeRunBackwards;
    // The after side as a run of character atoms (RunVerdict).
    std::vector<std::pair<tsCharSet, int>> aAfterRun;
    // The few characters a before-side match can start with, when it
    // cannot be empty and has no look-behind: its starts are then tried
    // back from the position, instead of a search from the reach's start.
    bool bBeforeStarts = false;
    tsCharSet beforeFirst;
};

namespace
{
// A before-side match longer than this is not looked for, unless the
// pattern says how long its matches can be: every position is tried, and
// scanning the whole text before each would cost its square.
const size_t kBeforeReach = 256;

// The pattern as the file meant it: text and CDATA sections are stored as
// the parser delivers them.
std::wstring PatternText(tcNode* pNode)
{
    std::wstring s;
    if (!pNode)
        return s;
    for (tcNode* c : pNode->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
            s += static_cast<tcText*>(c)->GetTextStr();
        else if (c->GetClassType() == NODE_CDATA)
            s += static_cast<tcCDATA*>(c)->GetTextStr();
    }
    return s;
}

[[noreturn]] void Fail(const wchar_t* s)
{
    vkLog(L"%s", s);
    throw s;
}

[[noreturn]] void Fail(const std::wstring& s)
{
    vkLog(L"%s", s.c_str());
    throw s;
}

std::wstring Lower(const std::wstring& s) { return tMakeLower(wxString(s)).ToStdWstring(); }

// The nodes of the element type of that name below pNode, in document order.
std::vector<tcNode*> NodesNamed(tcDTD* pDTD, tcNode* pNode, const wchar_t* sName)
{
    std::vector<tcNode*> a;
    tcElement* pElement = pDTD->FindElementByName(sName);
    if (pElement && pNode)
        pNode->FindDescendantsOfElementType(pElement->GetID(), a);
    return a;
}

std::wstring Attribute(tcNode* pNode, const wchar_t* sName)
{
    tcAttribute* pAttr = pNode && pNode->GetElement() ? pNode->GetElement()->FindAttributeByName(sName) : nullptr;
    const wchar_t* s = pAttr ? pNode->GetAttributeS(pAttr) : nullptr;
    return s ? s : L"";
}

bool HasAttribute(tcNode* pNode, const wchar_t* sName)
{
    return pNode && pNode->GetElement() && pNode->GetElement()->FindAttributeByName(sName);
}
}

namespace
{
// A match of a run of character atoms (each once, or repeated one or more
// or any number of times) starting at p and read forwards (or ending at p
// and read backwards over a run given in reverse, down to pLimit), as the
// engine finds one: 1 a whole match, 0 never, -1 none; 2 when a character
// above ASCII (which the sets do not tell apart) or, forwards, the end of
// the text comes first.
int RunVerdict(const std::vector<std::pair<tsCharSet, int>>& aRun, const wchar_t* p, const wchar_t* pLimit,
               bool bBackwards)
{
    // The states: before atom k (bit k of nAt), or inside repeated atom k
    // after one character of it (bit k of nIn); at the run's end = a match.
    const size_t n = aRun.size();
    uint32_t nAt = 1, nIn = 0;
    for (;;)
    {
        // Inside a repeated atom the run may go on to the next atom, and an
        // atom that may be absent may be passed.
        nAt |= nIn << 1;
        for (size_t k = 0; k < n; ++k)
            if (((nAt >> k) & 1u) && aRun[k].second == 2)
                nAt |= 1u << (k + 1);
        if (nAt & (1u << n))
            return 1;
        if (!nAt && !nIn)
            return -1;
        if (p == pLimit)
            return bBackwards ? -1 : 2;
        const wchar_t c = bBackwards ? *--p : *p++;
        if (static_cast<uint32_t>(c) >= 128)
            return 2;
        uint32_t nNextAt = 0, nNextIn = 0;
        for (size_t k = 0; k < n; ++k)
        {
            if (!aRun[k].first.Has(c))
                continue;
            if ((nAt >> k) & 1u)
            {
                if (aRun[k].second)
                    nNextIn |= 1u << k;
                else
                    nNextAt |= 1u << (k + 1);
            }
            if ((nIn >> k) & 1u)
                nNextIn |= 1u << k;
        }
        nAt = nNextAt;
        nIn = nNextIn;
    }
}
}

CWQSRXRule::CWQSRXRule(const std::wstring& sBefore, const std::wstring& sAfter, bool bBreak) : m_bBreak(bBreak)
{
    auto p = std::make_shared<tsCompiled>();
    m_bHasBefore = !sBefore.empty();
    m_bHasAfter = !sAfter.empty();
    if (m_bHasBefore)
    {
        const std::wstring& sEngine = sBefore;
        // Checked alone first, so that the message names the file's text.
        CompileSRXPattern(sBefore, sBefore);
        p->pBefore = CompileSRXPattern(sBefore, L"(?:" + sBefore + L")\\z");
        tcShapeReader reader(sEngine);
        tsShape shape;
        const bool bKnown = reader.Read(shape);
        if (bKnown && reader.m_nLookBehind != kUnbounded)
            p->pBefore->SetContext(static_cast<std::ptrdiff_t>(reader.m_nLookBehind) + 1);
        p->bBeforeLast = bKnown && !shape.bNullable;
        p->beforeLast = shape.last;
        if (bKnown)
            p->aBeforeTail = shape.aTail;
        p->bBeforeBySets = bKnown && shape.bExact && shape.bPrecise && !shape.aTail.empty() &&
                           shape.aTail.size() == shape.nMax && !reader.m_bAssertions;
        if (p->bBeforeBySets && reader.m_bLeadingBoundary)
        {
            // Only where every ASCII character the run starts with is a word
            // character; else the engine decides.
            const tsCharSet& firstOfRun = shape.aTail.back();
            for (wchar_t ch = 0; ch < 128 && p->bBeforeBySets; ++ch)
                if (firstOfRun.ascii.test(static_cast<size_t>(ch)) && !IsASCIIWord(ch))
                    p->bBeforeBySets = false;
            p->bBeforeBoundary = p->bBeforeBySets;
        }
        if (bKnown && shape.bRun && !shape.aRun.empty() && !reader.m_bAssertions && !reader.m_bLeadingBoundary)
            p->aBeforeRunBackwards.assign(shape.aRun.rbegin(), shape.aRun.rend());
        if (bKnown && shape.bLits && !shape.aLits.empty() && !reader.m_bAssertions)
        {
            p->aBeforeLits = shape.aLits;
            for (const std::wstring& sLit : p->aBeforeLits)
                if (sLit.empty() || (reader.m_bLeadingBoundary && !IsASCIIWord(sLit[0])))
                    p->aBeforeLits.clear();
            p->bBeforeBoundary = p->bBeforeBoundary || (reader.m_bLeadingBoundary && !p->aBeforeLits.empty());
        }
        p->bBeforeStarts = bKnown && !shape.bNullable && reader.m_nLookBehind == 0 && shape.first.ascii.count() <= 8;
        p->beforeFirst = shape.first;
        p->nBeforeReach = bKnown ? AddLengths(shape.nMax, reader.m_nLookBehind) : kUnbounded;
        if (p->nBeforeReach == kUnbounded)
            p->nBeforeReach = kBeforeReach;
    }
    if (m_bHasAfter)
    {
        p->pAfter = CompileSRXPattern(sAfter, sAfter);
        tcShapeReader reader(sAfter);
        tsShape shape;
        const bool bKnown = reader.Read(shape);
        if (bKnown && reader.m_nLookBehind != kUnbounded)
            p->pAfter->SetContext(static_cast<std::ptrdiff_t>(reader.m_nLookBehind) + 1);
        p->bAfterFirst = bKnown && !shape.bNullable && !reader.m_bLookAhead && !reader.m_nLookBehind;
        p->afterFirst = shape.first;
        p->bAfterBySets = p->bAfterFirst && !reader.m_bAssertions && !reader.m_bLeadingBoundary && shape.bRun &&
                          !shape.aRun.empty();
        if (p->bAfterBySets)
            p->aAfterRun = shape.aRun;
    }
    m_pCompiled = p;
}

CWQSRXRule::~CWQSRXRule() = default;

bool CWQSRXRule::CanFollow(wchar_t c) const
{
    return !m_bHasBefore || !m_pCompiled->bBeforeLast || m_pCompiled->beforeLast.Has(c);
}

bool CWQSRXRule::CanEndBefore(const wchar_t* pStart, const wchar_t* pPos) const
{
    const std::vector<tsCharSet>& a = m_pCompiled->aBeforeTail;
    if (!m_bHasBefore || a.empty())
        return true;
    if (static_cast<size_t>(pPos - pStart) < a.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].Has(pPos[-1 - static_cast<std::ptrdiff_t>(i)]))
            return false;
    return true;
}

bool CWQSRXRule::CanEndWithPair(wchar_t cLast, wchar_t cBefore) const
{
    const std::vector<tsCharSet>& a = m_pCompiled->aBeforeTail;
    return !m_bHasBefore || a.size() < 2 || (a[0].Has(cLast) && a[1].Has(cBefore));
}

bool CWQSRXRule::CanPrecede(wchar_t c) const
{
    return !m_bHasAfter || !m_pCompiled->bAfterFirst || m_pCompiled->afterFirst.Has(c);
}

int CWQSRXRule::Match(const wchar_t* pStart, const wchar_t* pPos, const wchar_t* pEnd) const
{
    // Most positions fail on the characters beside them alone.
    const tsCompiled& c = *m_pCompiled;
    if (m_bHasBefore && c.bBeforeLast && (pPos == pStart || !c.beforeLast.Has(pPos[-1])))
        return -1;
    if (!CanEndBefore(pStart, pPos))
        return -1;
    if (m_bHasAfter && c.bAfterFirst && pPos < pEnd && !c.afterFirst.Has(*pPos))
        return -1;
    // The after side is one anchored attempt and fails at most positions;
    // testing it first gives the same verdicts with fewer searches.
    int nAfter = 1;
    if (m_bHasAfter)
    {
        nAfter = c.bAfterBySets ? RunVerdict(c.aAfterRun, pPos, pEnd, false) : 2;
        if (nAfter == 2)
            nAfter = c.pAfter->StartsAt(pStart, pPos, pEnd);
        if (nAfter < 0)
            return -1;
    }
    if (m_bHasBefore && !c.aBeforeRunBackwards.empty())
    {
        const size_t nBack = static_cast<size_t>(pPos - pStart);
        const int nVerdict =
            RunVerdict(c.aBeforeRunBackwards, pPos, nBack > c.nBeforeReach ? pPos - c.nBeforeReach : pStart, true);
        if (nVerdict < 0)
            return -1;
        if (nVerdict == 1)
            return nAfter;
    }
    else if (m_bHasBefore && !c.aBeforeLits.empty())
    {
        // One of the texts ends at the position (and, after a leading \b,
        // no word character comes before it).
        int nVerdict = -1;
        const size_t nBack = static_cast<size_t>(pPos - pStart);
        for (const std::wstring& sLit : c.aBeforeLits)
        {
            if (sLit.size() > nBack || std::wmemcmp(pPos - sLit.size(), sLit.data(), sLit.size()) != 0)
                continue;
            if (c.bBeforeBoundary && nBack > sLit.size())
            {
                const wchar_t cPrev = pPos[-static_cast<std::ptrdiff_t>(sLit.size()) - 1];
                if (static_cast<uint32_t>(cPrev) >= 128)
                {
                    nVerdict = 2;
                    break;
                }
                if (IsASCIIWord(cPrev))
                    continue;
            }
            nVerdict = 1;
            break;
        }
        if (nVerdict < 0)
            return -1;
        if (nVerdict == 1)
            return nAfter;
    }
    else if (m_bHasBefore && c.bBeforeBySets)
    {
        const size_t n = c.aBeforeTail.size();
        bool bASCII = true;
        for (size_t i = 1; i <= n && bASCII; ++i)
            bASCII = static_cast<uint32_t>(pPos[-static_cast<std::ptrdiff_t>(i)]) < 128;
        if (bASCII && c.bBeforeBoundary && static_cast<size_t>(pPos - pStart) > n)
        {
            const wchar_t cPrev = pPos[-static_cast<std::ptrdiff_t>(n) - 1];
            if (static_cast<uint32_t>(cPrev) >= 128)
                bASCII = false;
            else if (IsASCIIWord(cPrev))
                return -1;
        }
        if (bASCII)
            return nAfter;
    }
    if (m_bHasBefore)
    {
        const size_t nBack = static_cast<size_t>(pPos - pStart);
        const wchar_t* pFrom = nBack > c.nBeforeReach ? pPos - c.nBeforeReach : pStart;
        if (c.bBeforeStarts)
        {
            // The same starts as the search from pFrom would try, nearest
            // first: a match ending at the position mostly starts close by.
            // Characters above ASCII may all be starts: after a few of them
            // one search is cheaper.
            const wchar_t* q = pPos;
            int nTries = 8;
            while (q > pFrom && nTries > 0 &&
                   !(c.beforeFirst.Has(q[-1]) && (--nTries, c.pBefore->EndsAt(pStart, q - 1, pPos, true))))
                --q;
            if (nTries == 0 ? !c.pBefore->EndsAt(pStart, pFrom, pPos, false) : q == pFrom)
                return -1;
        }
        else if (!c.pBefore->EndsAt(pStart, pFrom, pPos, false))
            return -1;
    }
    return nAfter;
}

CWQSRXDoc::CWQSRXDoc(const std::wstring& sPath)
{
    m_pSRXDocument = new tcDocument();
    m_pSRXIO = g_pIORegistry ? g_pIORegistry->AllocateIO(g_SRXImporterGUID) : nullptr;
    if (!m_pSRXIO)
    {
        delete m_pSRXDocument;
        m_pSRXDocument = nullptr;
        throw L"Could not assign an IO handler for type SRX";
    }
    m_pSRXIO->AttachDoc(m_pSRXDocument);
    m_pSRXIO->OpenDatasource(sPath.c_str());
    m_pSRXDocument->CreateDoc(L"SRX");
    int nProgress = 0;
    std::vector<wchar_t> aStatus(16384 / sizeof(wchar_t), 0);
    int n;
    while ((n = m_pSRXIO->LoadDictionary(nProgress, aStatus.data())) > 0)
    {
    }
    if (n < 0)
    {
        std::wstring s;
        for (const std::wstring& e : m_pSRXIO->GetLoadErrors())
            s += e + L"\n";
        throw s;
    }
}

CWQSRXDoc::~CWQSRXDoc()
{
    if (m_pSRXIO)
        m_pSRXIO->DetachDoc();
    if (m_pSRXDocument)
        m_pSRXDocument->RecreateDefaultIDAssigner();
    delete m_pSRXIO;
    if (m_pSRXDocument)
    {
        m_pSRXDocument->DeleteDoc();
        m_pSRXDocument->ClearDeleted();
    }
    delete m_pSRXDocument;
}

void CWQSRXDoc::SetLanguage(const std::wstring& sLanguage)
{
    m_sLanguage = sLanguage;
    const std::wstring sLower = Lower(sLanguage);
    if (sLower == L"all" || sLower == L"default")
        m_sLanguage = L".*";
    tcDTD* pDTD = m_pSRXDocument->GetDTD();
    tcNode* pRoot = m_pSRXDocument->GetDictionary();
    if (!pRoot)
        Fail(L"Invalid SRX File: no maprule elements present");

    // SRX 2.0 puts the language maps straight into maprules; SRX 1.0 into
    // named maprule elements, of which the first is used.
    std::vector<tcNode*> aMapRules = NodesNamed(pDTD, pRoot, L"maprule");
    std::vector<tcNode*> aMaps = NodesNamed(pDTD, aMapRules.empty() ? pRoot : aMapRules[0], L"languagemap");
    if (aMaps.empty())
        Fail(aMapRules.empty() && NodesNamed(pDTD, pRoot, L"maprules").empty()
                 ? L"Invalid SRX File: no maprule elements present"
                 : L"Invalid SRX File: no languagemap elements present");
    // Only SRX 2.0 cascades: every matching map's rules then apply, in order.
    const std::vector<tcNode*> aHeaders = NodesNamed(pDTD, pRoot, L"header");
    const std::wstring sCascade = aHeaders.empty() ? L"" : Lower(Attribute(aHeaders[0], L"cascade"));
    const bool bCascade = sCascade == L"yes" || sCascade == L"true";

    std::vector<std::wstring> aRuleSetNames;
    for (tcNode* p : aMaps)
    {
        if (!HasAttribute(p, L"languagepattern"))
            Fail(L"Invalid SRX File: missing languagepattern attribute");
        if (!HasAttribute(p, L"languagerulename"))
            Fail(L"Invalid SRX File: missing languagerulename attribute");
        const std::wstring sPattern = Attribute(p, L"languagepattern");
        // Language codes compare without letter case.
        std::unique_ptr<tcSRXPattern> pPattern;
        try
        {
            pPattern = std::make_unique<tcSRXPattern>(sPattern, UREGEX_CASE_INSENSITIVE);
        }
        catch (const std::wstring& sReason)
        {
            Fail(tStrFormat(L"Invalid SRX File: the language pattern '%s' does not compile (%s)", sPattern.c_str(),
                            sReason.c_str()));
        }
        if (!pPattern->MatchesWhole(sLower.data(), sLower.data() + sLower.size()))
            continue;
        const std::wstring sName = Attribute(p, L"languagerulename");
        if (sName.empty())
            Fail(L"Invalid SRX File: empty languagerulename attribute");
        aRuleSetNames.push_back(sName);
        if (!bCascade)
            break;
    }
    if (aRuleSetNames.empty())
        Fail(tStrFormat(L"Invalid SRX File: no languagemap element matches the language %s", m_sLanguage.c_str()));

    const std::vector<tcNode*> aRuleSets = NodesNamed(pDTD, pRoot, L"languagerule");
    if (aRuleSets.empty())
        Fail(L"Invalid SRX File: no languagerule elements");
    tcElement* pRule = pDTD->FindElementByName(L"rule");
    tcElement* pBefore = pDTD->FindElementByName(L"beforebreak");
    tcElement* pAfter = pDTD->FindElementByName(L"afterbreak");
    for (const std::wstring& sRuleSet : aRuleSetNames)
    {
        tcNode* pRuleSet = nullptr;
        for (tcNode* p : aRuleSets)
            if (Attribute(p, L"languagerulename") == sRuleSet)
            {
                pRuleSet = p;
                break;
            }
        if (!pRuleSet)
            Fail(tStrFormat(L"Invalid SRX File: no languagerule element to match name specified in languagemap "
                            L"element %s for language %s",
                            sRuleSet.c_str(), m_sLanguage.c_str()));
        std::vector<tcNode*> aRules;
        if (pRule)
            pRuleSet->FindDescendantsOfElementType(pRule->GetID(), aRules);
        for (tcNode* p : aRules)
        {
            // Without the attribute a rule breaks; both sides may be left
            // out or empty, and then hold everywhere.
            const std::wstring sBreak = HasAttribute(p, L"break") ? Attribute(p, L"break") : L"yes";
            const bool bBreak = sBreak == L"yes" || sBreak == L"true" || sBreak.empty();
            if (!bBreak && sBreak != L"no" && sBreak != L"false")
                Fail(tStrFormat(L"Invalid SRX File: rule with break value '%s'", sBreak.c_str()));
            tcNode* pB = pBefore ? p->GetNthChildOfElementType(pBefore->GetID(), 0) : nullptr;
            tcNode* pA = pAfter ? p->GetNthChildOfElementType(pAfter->GetID(), 0) : nullptr;
            try
            {
                m_aRules.emplace_back(PatternText(pB), PatternText(pA), bBreak);
            }
            catch (const std::wstring& s)
            {
                Fail(s);
            }
        }
    }
    m_aAfterSets.assign(m_aRules.size(), std::bitset<129>());
    for (unsigned i = 0; i < m_aRules.size(); ++i)
        for (wchar_t c = 0; c <= 128; ++c)
            m_aAfterSets[i][static_cast<size_t>(c)] = m_aRules[i].CanPrecede(c);
    m_aCandidates.assign(128, std::vector<unsigned>());
    m_aOtherCandidates.clear();
    // Rules without a before side depend on the next character only.
    m_aNoBeforeCandidates.assign(129, std::vector<unsigned>());
    for (unsigned i = 0; i < m_aRules.size(); ++i)
    {
        if (!m_aRules[i].m_bHasBefore)
        {
            for (size_t c = 0; c <= 128; ++c)
                if (m_aAfterSets[i][c])
                    m_aNoBeforeCandidates[c].push_back(i);
            continue;
        }
        for (wchar_t c = 0; c < 128; ++c)
            if (m_aRules[i].CanFollow(c))
                m_aCandidates[static_cast<size_t>(c)].push_back(i);
        // Any character above ASCII, as the shapes tell them apart.
        if (m_aRules[i].CanFollow(0x80))
            m_aOtherCandidates.push_back(i);
    }
    // After a character that ends many rules (the full stop of hundreds of
    // abbreviations) the one before it chooses among them.
    m_aPairCandidates.assign(128, std::vector<std::vector<unsigned>>());
    for (wchar_t c = 0; c < 128; ++c)
    {
        const std::vector<unsigned>& aAll = m_aCandidates[static_cast<size_t>(c)];
        if (aAll.size() < 16)
            continue;
        std::vector<std::vector<unsigned>>& aByBefore = m_aPairCandidates[static_cast<size_t>(c)];
        aByBefore.assign(129, std::vector<unsigned>());
        for (wchar_t b = 0; b <= 128; ++b)
            for (unsigned n : aAll)
                if (m_aRules[n].CanEndWithPair(c, b))
                    aByBefore[static_cast<size_t>(b)].push_back(n);
    }
}

int CWQSRXDoc::FindNextSegmentBreak(const wchar_t* pBegin, const wchar_t* pEnd)
{
    if (m_sLanguage.empty())
        tAssert(__FILE__, __LINE__, "!m_sLanguage.empty()");
    const int nLength = static_cast<int>(pEnd - pBegin);
    if (m_nSearchPos >= nLength)
        return -1;
    for (int i = m_nSearchPos; i < nLength; ++i)
    {
        const wchar_t cBefore = pBegin[i - 1];
        const bool bASCII = static_cast<uint32_t>(cBefore) < 128;
        // Most positions (inside words) have no rule to try at all.
        if (bASCII && m_aCandidates[static_cast<size_t>(cBefore)].empty() &&
            m_aNoBeforeCandidates[static_cast<uint32_t>(pBegin[i]) < 128 ? static_cast<size_t>(pBegin[i]) : 128]
                .empty())
            continue;
        const std::vector<unsigned>* pCandidates =
            bASCII ? &m_aCandidates[static_cast<size_t>(cBefore)] : &m_aOtherCandidates;
        if (bASCII && i >= 2 && !m_aPairCandidates[static_cast<size_t>(cBefore)].empty())
        {
            const uint32_t c2 = static_cast<uint32_t>(pBegin[i - 2]);
            pCandidates = &m_aPairCandidates[static_cast<size_t>(cBefore)][c2 < 128 ? c2 : 128];
        }
        const uint32_t cNext = static_cast<uint32_t>(pBegin[i]);
        const size_t nNext = cNext < 128 ? cNext : 128;
        // The two lists merged in the file's order.
        const std::vector<unsigned>& aNoBefore = m_aNoBeforeCandidates[nNext];
        size_t a = 0, b = 0;
        while (a < pCandidates->size() || b < aNoBefore.size())
        {
            unsigned n;
            if (b >= aNoBefore.size() || (a < pCandidates->size() && (*pCandidates)[a] < aNoBefore[b]))
                n = (*pCandidates)[a++];
            else
                n = aNoBefore[b++];
            if (!m_aAfterSets[n][nNext])
                continue;
            const CWQSRXRule& r = m_aRules[n];
            const int nVerdict = r.Match(pBegin, pBegin + i, pEnd);
            if (nVerdict == 0)
                return -1;
            if (nVerdict == 1)
            {
                if (r.m_bBreak)
                    return i;
                break;
            }
        }
    }
    m_nSearchPos = nLength;
    return -1;
}
