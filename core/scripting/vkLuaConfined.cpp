#include "scripting/vkLuaConfined.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

// Confined code gets its own pattern matcher, written from the pattern
// rules of the Lua 5.1 manual, because the library's cannot be stopped: it
// backtracks without bound and recurses on the C stack. This one compiles
// a pattern into a short list of items and matches it with an explicit
// stack of choice points, charging each step against the budget. Where
// the manual leaves a detail open (where gmatch goes on after an empty
// match, when an unfinished capture is an error) it does as the state's own
// string functions do. A pattern is compiled whole before any match, so a
// malformed one is rejected even where the state's own matcher would have
// failed the match before reaching the bad part: that check up front is
// what keeps the matcher's loop free of syntax errors, and it stays.
// Nothing here may need a destructor: Lua errors longjmp.

namespace
{
bool g_bMatchBudgeted = false;
long long g_nMatchStepsLeft = 0;

const int g_nMaxCaptures = 32;
// More quantified items than this make a pattern "too complex": the bound
// of the choice-point stack and so of the memory one match takes.
const int g_nMaxChoicePoints = 10000;
// Patterns up to this size are compiled into a buffer on the C stack.
const size_t g_nLocalPatternBytes = 4096;
// Patterns up to this length are compiled in one pass, into room sized by
// their length, which fits that buffer.
const size_t g_nOnePassPatternLength = 64;

char g_sTripMessage[160] = "";
// Steps until the limits are checked again, so that a long match without a
// budget still meets the deadline.
const long long g_nStepsPerCheck = 1 << 16;
long long g_nStepsToCheck = g_nStepsPerCheck;
// Ticks until the clock is read again (tLuaCheckRunLimits).
long long g_nTicksToClock = 0;

// Takes n steps from a budgeted run's allowance; past it the run trips.
void tSpendBudget(lua_State* L, long long n, const char* sWhy)
{
    if (!g_bMatchBudgeted)
        return;
    if (g_nMatchStepsLeft < n)
    {
        g_nMatchStepsLeft = 0;
        tLuaTripRun(L, 2, sWhy);
    }
    g_nMatchStepsLeft -= n;
}

// The clock's part of tLuaCheckRunLimits; the rest is inline here, so that
// the charges of short texts cost a few compares.
void tCheckClock(lua_State* L);

inline void tCheckLimits(lua_State* L, long long nTicks = 1)
{
    if (g_LuaRunLimits.nTripStatus)
        tLuaTripRun(L, g_LuaRunLimits.nTripStatus, g_sTripMessage);
    if (!g_LuaRunLimits.nTimeLimit || (g_nTicksToClock -= nTicks) > 0)
        return;
    tCheckClock(L);
}

inline void tCharge(lua_State* L, size_t nBytes)
{
    tCheckLimits(L, 1 + static_cast<long long>(nBytes >> 12));
    tSpendBudget(L, static_cast<long long>(nBytes / 32), "the script's work on texts ran past its budget");
}

void tChargeSteps(lua_State* L, long long n)
{
    if ((g_nStepsToCheck -= n) <= 0)
    {
        g_nStepsToCheck = g_nStepsPerCheck;
        tCheckLimits(L, g_nLuaTicksPerClock);
    }
    tSpendBudget(L, n, "pattern matching ran past its budget");
}

inline void tChargeScan(lua_State* L, ptrdiff_t nChars) { tChargeSteps(L, 1 + nChars / 32); }

enum teItemKind : uint8_t
{
    eChar,           // one given byte
    eAny,            // '.'
    eClass,          // %a and the like: cA is the class letter, cB nonzero when negated
    eSet,            // [...]: nSet
    eBalance,        // %bxy: cA, cB
    eFrontier,       // %f[...]: nSet
    eBackReference,  // %1 ... %9: cA is the capture
    eOpen,           // '(': cA is the capture
    ePosition,       // '()': cA is the capture
    eClose,          // ')': cA is the capture
    eEndAnchor,      // '$' ending the pattern
    eDone,
};

enum teQuantifier : uint8_t
{
    eOnce,
    eGreedy,  // '*', '+' and '?': as many as may be, then one fewer each time
    eLazy,    // '-': none first, then one more each time
};

struct tsItem
{
    teItemKind nKind;
    teQuantifier nQuantifier;
    unsigned char cA;
    unsigned char cB;
    uint32_t nMin;  // eGreedy: the fewest repetitions
    uint32_t nMax;  // eGreedy: the most ('?' has 1)
    int32_t nSet;
};

// 256 bits, one per byte value.
struct tsByteSet
{
    uint32_t aBits[8];
    bool Has(unsigned char c) const { return (aBits[c >> 5] >> (c & 31)) & 1u; }
    void Add(unsigned char c) { aBits[c >> 5] |= 1u << (c & 31); }
};

// A quantified item's remaining alternatives: where it started and how many
// bytes it takes now.
struct tsChoice
{
    int32_t nItem;
    size_t nCount;
    const char* pFrom;
};

struct tsCapture
{
    const char* pStart;
    ptrdiff_t nLen;  // or one of the two below
};
const ptrdiff_t g_nPositionCapture = -1;
// A capture still open where the pattern ended: an error only where its
// value is asked for.
const ptrdiff_t g_nUnfinishedCapture = -2;

struct tsPattern
{
    bool bCompiled;  // once it has been read (and charged) once
    bool bAnchored;
    int nItems;
    int nSets;
    int nChoices;
    int nCaptures;
    tsItem* pItems;
    tsByteSet* pSets;
    tsChoice* pChoices;
};

// One match of a compiled pattern in one subject.
struct tsMatcher
{
    lua_State* L;
    const tsPattern* pPattern;
    const char* pSubject;
    const char* pSubjectEnd;
    tsCapture aCaptures[g_nMaxCaptures];
};

inline unsigned char tUChar(char c) { return static_cast<unsigned char>(c); }

// Whether letter names a character class (%a, %D, ...); a class follows the
// current locale as <cctype> does.
bool tIsClassLetter(unsigned char cLetter) { return cLetter && std::strchr("acdlpsuwxz", std::tolower(cLetter)); }

bool tInClass(unsigned char c, unsigned char cLetter)
{
    bool b = false;
    switch (std::tolower(cLetter))
    {
    case 'a': b = std::isalpha(c); break;
    case 'c': b = std::iscntrl(c); break;
    case 'd': b = std::isdigit(c); break;
    case 'l': b = std::islower(c); break;
    case 'p': b = std::ispunct(c); break;
    case 's': b = std::isspace(c); break;
    case 'u': b = std::isupper(c); break;
    case 'w': b = std::isalnum(c); break;
    case 'x': b = std::isxdigit(c); break;
    case 'z': b = c == 0; break;
    default: return c == cLetter;
    }
    return std::isupper(cLetter) ? !b : b;
}

// Reads the set that opens at p ('['), into *pSet when it is given, and
// returns where the pattern goes on after it. The byte right after '[' (or
// "[^") belongs to the set even when it is ']'.
const char* tReadSet(lua_State* L, const char* p, const char* pEnd, tsByteSet* pSet)
{
    const char* q = p + 1;
    const bool bNegated = q < pEnd && *q == '^';
    if (bNegated)
        ++q;
    const char* const pFirst = q;
    const char* pClose = q;
    do
    {
        if (pClose >= pEnd)
            luaL_error(L, "malformed pattern (missing ']')");
        if (*pClose++ == '%' && pClose < pEnd)
            ++pClose;
    } while (pClose >= pEnd || *pClose != ']');
    if (pSet)
    {
        tsByteSet set = {};
        for (q = pFirst; q < pClose;)
        {
            if (*q == '%')
            {
                const unsigned char cLetter = tUChar(q[1]);
                for (int c = 0; c < 256; ++c)
                    if (tInClass(static_cast<unsigned char>(c), cLetter))
                        set.Add(static_cast<unsigned char>(c));
                q += 2;
            }
            else if (q[1] == '-' && q + 2 < pClose)
            {
                for (int c = tUChar(q[0]); c <= tUChar(q[2]); ++c)
                    set.Add(static_cast<unsigned char>(c));
                q += 3;
            }
            else
                set.Add(tUChar(*q++));
        }
        if (bNegated)
            for (uint32_t& n : set.aBits)
                n = ~n;
        *pSet = set;
    }
    return pClose + 1;
}

// Compiles pattern p. Without room in pPattern (null pItems) it only counts
// the items, sets and choice points, so that the room can be sized exactly.
void tCompile(lua_State* L, const char* p, const char* pEnd, bool bAnchorAllowed, tsPattern& pattern)
{
    tsItem* const pItems = pattern.pItems;
    tsByteSet* const pSets = pattern.pSets;
    int nItems = 0, nSets = 0, nChoices = 0, nCaptures = 0;
    int aOpen[g_nMaxCaptures];
    int nOpen = 0;
    bool aClosed[g_nMaxCaptures] = {};
    pattern.bAnchored = bAnchorAllowed && p < pEnd && *p == '^';
    if (pattern.bAnchored)
        ++p;
    // Compiling is charged too, the more for sets, which are read byte by byte.
    const bool bCharged = !pattern.bCompiled;
    pattern.bCompiled = true;
    if (bCharged)
        tChargeScan(L, pEnd - p);
    auto add = [&](teItemKind nKind, unsigned char cA = 0, unsigned char cB = 0) -> tsItem* {
        tsItem* pItem = pItems ? &pItems[nItems] : nullptr;
        if (pItem)
            *pItem = tsItem{nKind, eOnce, cA, cB, 1, 1, -1};
        ++nItems;
        return pItem;
    };
    auto addSet = [&](const char* q, teItemKind nKind) -> const char* {
        tsItem* pItem = add(nKind);
        const char* pNext = tReadSet(L, q, pEnd, pSets ? &pSets[nSets] : nullptr);
        if (bCharged)
            tChargeSteps(L, 8);
        if (pItem)
            pItem->nSet = nSets;
        ++nSets;
        return pNext;
    };
    while (p < pEnd)
    {
        tsItem* pSingle = nullptr;
        const char c = *p;
        if (c == '(')
        {
            if (nCaptures >= g_nMaxCaptures)
                luaL_error(L, "too many captures");
            const bool bPosition = p + 1 < pEnd && p[1] == ')';
            add(bPosition ? ePosition : eOpen, static_cast<unsigned char>(nCaptures));
            if (bPosition)
                aClosed[nCaptures] = true;
            else
                aOpen[nOpen++] = nCaptures;
            ++nCaptures;
            p += bPosition ? 2 : 1;
            continue;
        }
        if (c == ')')
        {
            if (nOpen == 0)
                luaL_error(L, "invalid pattern capture");
            const int nCapture = aOpen[--nOpen];
            aClosed[nCapture] = true;
            add(eClose, static_cast<unsigned char>(nCapture));
            ++p;
            continue;
        }
        if (c == '$' && p + 1 == pEnd)
        {
            add(eEndAnchor);
            ++p;
            continue;
        }
        if (c == '%')
        {
            if (p + 1 >= pEnd)
                luaL_error(L, "malformed pattern (ends with '%%')");
            const unsigned char cNext = tUChar(p[1]);
            if (cNext == 'b')
            {
                if (p + 3 >= pEnd)
                    luaL_error(L, "unbalanced pattern");
                add(eBalance, tUChar(p[2]), tUChar(p[3]));
                p += 4;
                continue;
            }
            if (cNext == 'f')
            {
                p += 2;
                if (p >= pEnd || *p != '[')
                    luaL_error(L, "missing '[' after '%%f' in pattern");
                p = addSet(p, eFrontier);
                continue;
            }
            if (std::isdigit(cNext))
            {
                const int nCapture = cNext - '1';
                if (nCapture < 0 || nCapture >= nCaptures || !aClosed[nCapture])
                    luaL_error(L, "invalid capture index");
                add(eBackReference, static_cast<unsigned char>(nCapture));
                p += 2;
                continue;
            }
            pSingle = tIsClassLetter(cNext) ? add(eClass, cNext, std::isupper(cNext) ? 1 : 0) : add(eChar, cNext);
            p += 2;
        }
        else if (c == '[')
        {
            const int nItem = nItems;
            p = addSet(p, eSet);
            pSingle = pItems ? &pItems[nItem] : nullptr;
        }
        else
        {
            pSingle = add(c == '.' ? eAny : eChar, tUChar(c));
            ++p;
        }
        if (p < pEnd && (*p == '*' || *p == '+' || *p == '?' || *p == '-'))
        {
            if (pSingle)
            {
                pSingle->nQuantifier = *p == '-' ? eLazy : eGreedy;
                pSingle->nMin = *p == '+' ? 1 : 0;
                pSingle->nMax = *p == '?' ? 1 : UINT32_MAX;
            }
            if (++nChoices > g_nMaxChoicePoints)
                luaL_error(L, "pattern too complex");
            ++p;
        }
    }
    add(eDone);
    pattern.nItems = nItems;
    pattern.nSets = nSets;
    pattern.nChoices = nChoices;
    pattern.nCaptures = nCaptures;
}

static_assert(sizeof(tsItem) * (g_nOnePassPatternLength + 1) + sizeof(tsByteSet) * (g_nOnePassPatternLength / 3 + 1) +
                      sizeof(tsChoice) * (g_nOnePassPatternLength / 2 + 2) <=
                  g_nLocalPatternBytes,
              "a short pattern's room fits the local buffer");

size_t tPatternBytes(const tsPattern& pattern)
{
    return sizeof(tsItem) * pattern.nItems + sizeof(tsByteSet) * pattern.nSets +
           sizeof(tsChoice) * (pattern.nChoices + 1);
}

// Lays the pattern's arrays out in pRoom (tPatternBytes large, aligned for
// pointers) and compiles into them.
void tCompileInto(lua_State* L, const char* p, const char* pEnd, bool bAnchorAllowed, tsPattern& pattern, void* pRoom)
{
    char* q = static_cast<char*>(pRoom);
    pattern.pChoices = reinterpret_cast<tsChoice*>(q);
    q += sizeof(tsChoice) * (pattern.nChoices + 1);
    pattern.pItems = reinterpret_cast<tsItem*>(q);
    q += sizeof(tsItem) * pattern.nItems;
    pattern.pSets = reinterpret_cast<tsByteSet*>(q);
    tCompile(L, p, pEnd, bAnchorAllowed, pattern);
}

// The pattern as the library reads it: up to its first zero byte.
const char* tPatternEnd(const char* p) { return p + std::strlen(p); }

inline bool tSingleMatches(const tsPattern& pattern, const tsItem& item, unsigned char c)
{
    switch (item.nKind)
    {
    case eChar: return c == item.cA;
    case eAny: return true;
    case eClass: return tInClass(c, item.cA);
    default: return pattern.pSets[item.nSet].Has(c);
    }
}

// Where a match of the pattern that starts at s ends, or null.
const char* tMatchAt(tsMatcher& m, const char* s)
{
    const tsPattern& pattern = *m.pPattern;
    const char* const pEnd = m.pSubjectEnd;
    tsChoice* const pChoices = pattern.pChoices;
    int nChoices = 0;
    int i = 0;
    for (;;)
    {
        tChargeSteps(m.L, 1);
        const tsItem& item = pattern.pItems[i];
        bool bOk = true;
        switch (item.nKind)
        {
        case eDone: return s;
        case eEndAnchor: bOk = s == pEnd; break;
        case eOpen: m.aCaptures[item.cA] = {s, g_nUnfinishedCapture}; break;
        case ePosition: m.aCaptures[item.cA] = {s, g_nPositionCapture}; break;
        case eClose: m.aCaptures[item.cA].nLen = s - m.aCaptures[item.cA].pStart; break;
        case eFrontier:
        {
            const tsByteSet& set = pattern.pSets[item.nSet];
            const unsigned char cBefore = s == m.pSubject ? 0 : tUChar(s[-1]);
            const unsigned char cAt = s == pEnd ? 0 : tUChar(*s);
            bOk = !set.Has(cBefore) && set.Has(cAt);
            break;
        }
        case eBalance:
        {
            bOk = false;
            if (s < pEnd && tUChar(*s) == item.cA)
            {
                int nDepth = 1;
                const char* q = s + 1;
                for (; q < pEnd; ++q)
                {
                    if (tUChar(*q) == item.cB)
                    {
                        if (--nDepth == 0)
                            break;
                    }
                    else if (tUChar(*q) == item.cA)
                        ++nDepth;
                }
                tChargeScan(m.L, q - s);
                if (q < pEnd)
                {
                    s = q + 1;
                    bOk = true;
                }
            }
            break;
        }
        case eBackReference:
        {
            // A position capture is no text and so matches nothing.
            const tsCapture& capture = m.aCaptures[item.cA];
            bOk = capture.nLen >= 0 && pEnd - s >= capture.nLen &&
                  std::memcmp(capture.pStart, s, static_cast<size_t>(capture.nLen)) == 0;
            if (bOk)
            {
                tChargeScan(m.L, capture.nLen);
                s += capture.nLen;
            }
            break;
        }
        default:
            if (item.nQuantifier == eOnce)
            {
                bOk = s < pEnd && tSingleMatches(pattern, item, tUChar(*s));
                s += bOk ? 1 : 0;
            }
            else if (item.nQuantifier == eLazy)
                pChoices[nChoices++] = {i, 0, s};
            else
            {
                size_t n = 0;
                const size_t nMost = std::min<size_t>(item.nMax, static_cast<size_t>(pEnd - s));
                while (n < nMost && tSingleMatches(pattern, item, tUChar(s[n])))
                    ++n;
                tChargeScan(m.L, static_cast<ptrdiff_t>(n));
                bOk = n >= item.nMin;
                if (bOk && n > item.nMin)
                    pChoices[nChoices++] = {i, n, s};
                s += bOk ? n : 0;
            }
        }
        if (bOk)
        {
            ++i;
            continue;
        }
        // Back to the latest choice point that has an alternative left.
        for (;;)
        {
            if (nChoices == 0)
                return nullptr;
            tChargeSteps(m.L, 1);
            tsChoice& choice = pChoices[nChoices - 1];
            const tsItem& chosen = pattern.pItems[choice.nItem];
            if (chosen.nQuantifier == eLazy)
            {
                const char* q = choice.pFrom + choice.nCount;
                if (q < pEnd && tSingleMatches(pattern, chosen, tUChar(*q)))
                {
                    ++choice.nCount;
                    s = q + 1;
                    i = choice.nItem + 1;
                    break;
                }
                --nChoices;
                continue;
            }
            --choice.nCount;
            s = choice.pFrom + choice.nCount;
            i = choice.nItem + 1;
            if (choice.nCount <= chosen.nMin)
                --nChoices;
            break;
        }
    }
}

void tPushCapture(tsMatcher& m, int nCapture, const char* s, const char* e)
{
    if (nCapture >= m.pPattern->nCaptures)
    {
        if (nCapture != 0)
            luaL_error(m.L, "invalid capture index");
        lua_pushlstring(m.L, s, static_cast<size_t>(e - s));
        return;
    }
    const tsCapture& capture = m.aCaptures[nCapture];
    if (capture.nLen == g_nUnfinishedCapture)
        luaL_error(m.L, "unfinished capture");
    if (capture.nLen == g_nPositionCapture)
        lua_pushinteger(m.L, capture.pStart - m.pSubject + 1);
    else
        lua_pushlstring(m.L, capture.pStart, static_cast<size_t>(capture.nLen));
}

// Pushes the captures, or the whole match s..e when there are none and s is
// given; returns how many values it pushed.
int tPushCaptures(tsMatcher& m, const char* s, const char* e)
{
    const int n = m.pPattern->nCaptures == 0 && s ? 1 : m.pPattern->nCaptures;
    luaL_checkstack(m.L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        tPushCapture(m, i, s, e);
    return n;
}

// The pattern at stack index nIndex, compiled into pLocal when it fits there
// or else into a new userdata left on the stack.
void tCompileArgument(lua_State* L, int nIndex, bool bAnchorAllowed, tsPattern& pattern, void* pLocal,
                      bool bUseLocal)
{
    const char* p = luaL_checkstring(L, nIndex);
    const char* const pEnd = tPatternEnd(p);
    pattern = {};
    const size_t nLength = static_cast<size_t>(pEnd - p);
    if (bUseLocal && nLength <= g_nOnePassPatternLength)
    {
        // Every item takes a byte at least, a set three and a quantified
        // item two.
        pattern.nItems = static_cast<int>(nLength) + 1;
        pattern.nSets = static_cast<int>(nLength / 3) + 1;
        pattern.nChoices = static_cast<int>(nLength / 2) + 1;
        tCompileInto(L, p, pEnd, bAnchorAllowed, pattern, pLocal);
        return;
    }
    tCompile(L, p, pEnd, bAnchorAllowed, pattern);
    const size_t nBytes = tPatternBytes(pattern);
    void* pRoom = bUseLocal && nBytes <= g_nLocalPatternBytes ? pLocal : lua_newuserdata(L, nBytes);
    tCompileInto(L, p, pEnd, bAnchorAllowed, pattern, pRoom);
}

void tInitMatcher(tsMatcher& m, lua_State* L, const tsPattern& pattern, const char* s, size_t nLen)
{
    m.L = L;
    m.pPattern = &pattern;
    m.pSubject = s;
    m.pSubjectEnd = s + nLen;
}

ptrdiff_t tRelativePosition(lua_Integer nPos, size_t nLen)
{
    if (nPos < 0)
        nPos += static_cast<lua_Integer>(nLen) + 1;
    return nPos >= 0 ? static_cast<ptrdiff_t>(nPos) : 0;
}

// A plain search, charged per place it compares.
const char* tFindPlain(lua_State* L, const char* s, size_t nLen, const char* p, size_t nPatternLen)
{
    if (nPatternLen == 0)
        return s;
    if (nPatternLen > nLen)
        return nullptr;
    const char* const pLast = s + (nLen - nPatternLen);
    const long long nCompareCost = 1 + static_cast<long long>(nPatternLen / 32);
    for (const char* q = s; q <= pLast;)
    {
        const char* pHit = static_cast<const char*>(std::memchr(q, *p, static_cast<size_t>(pLast - q) + 1));
        tChargeScan(L, (pHit ? pHit : pLast) - q);
        if (!pHit)
            return nullptr;
        tChargeSteps(L, nCompareCost);
        if (std::memcmp(pHit + 1, p + 1, nPatternLen - 1) == 0)
            return pHit;
        q = pHit + 1;
    }
    return nullptr;
}

int tFindOrMatch(lua_State* L, bool bFind)
{
    tCheckLimits(L);
    size_t nLen = 0, nPatternLen = 0;
    const char* s = luaL_checklstring(L, 1, &nLen);
    const char* p = luaL_checklstring(L, 2, &nPatternLen);
    ptrdiff_t nInit = tRelativePosition(luaL_optinteger(L, 3, 1), nLen) - 1;
    if (nInit < 0)
        nInit = 0;
    else if (static_cast<size_t>(nInit) > nLen)
        nInit = static_cast<ptrdiff_t>(nLen);
    // As with the library, a pattern with no special character before its
    // first zero byte is looked for as plain text.
    if (bFind && (lua_toboolean(L, 4) || !std::strpbrk(p, "^$*+?.([%-")))
    {
        const char* pHit = tFindPlain(L, s + nInit, nLen - static_cast<size_t>(nInit), p, nPatternLen);
        if (!pHit)
        {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, pHit - s + 1);
        lua_pushinteger(L, static_cast<lua_Integer>(pHit - s + nPatternLen));
        return 2;
    }
    alignas(tsChoice) char aLocal[g_nLocalPatternBytes];
    tsPattern pattern;
    tCompileArgument(L, 2, true, pattern, aLocal, true);
    tsMatcher m;
    tInitMatcher(m, L, pattern, s, nLen);
    for (const char* pStart = s + nInit;; ++pStart)
    {
        if (const char* e = tMatchAt(m, pStart))
        {
            if (!bFind)
                return tPushCaptures(m, pStart, e);
            lua_pushinteger(L, pStart - s + 1);
            lua_pushinteger(L, e - s);
            return tPushCaptures(m, nullptr, nullptr) + 2;
        }
        if (pStart >= m.pSubjectEnd || pattern.bAnchored)
            break;
    }
    lua_pushnil(L);
    return 1;
}

int tStrFind(lua_State* L) { return tFindOrMatch(L, true); }
int tStrMatch(lua_State* L) { return tFindOrMatch(L, false); }

// The iterator of gmatch; its upvalues are the subject, the compiled
// pattern and where the next search starts.
int tGmatchStep(lua_State* L)
{
    tCheckLimits(L);
    size_t nLen = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &nLen);
    tsPattern& pattern = *static_cast<tsPattern*>(lua_touserdata(L, lua_upvalueindex(2)));
    tsMatcher m;
    tInitMatcher(m, L, pattern, s, nLen);
    const lua_Integer nFrom = lua_tointeger(L, lua_upvalueindex(3));
    if (nFrom > static_cast<lua_Integer>(nLen))
        return 0;
    for (const char* pStart = s + nFrom; pStart <= m.pSubjectEnd; ++pStart)
    {
        if (const char* e = tMatchAt(m, pStart))
        {
            // After an empty match the next search starts one further on.
            lua_pushinteger(L, e - s + (e == pStart ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            return tPushCaptures(m, pStart, e);
        }
    }
    return 0;
}

int tStrGmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    const char* p = luaL_checkstring(L, 2);
    const char* const pEnd = tPatternEnd(p);
    lua_settop(L, 2);
    // No anchor: '^' is an ordinary character here.
    tsPattern counted = {};
    tCompile(L, p, pEnd, false, counted);
    void* pBlock = lua_newuserdata(L, sizeof(tsPattern) + tPatternBytes(counted));
    tsPattern& pattern = *static_cast<tsPattern*>(pBlock);
    pattern = counted;
    tCompileInto(L, p, pEnd, false, pattern, static_cast<char*>(pBlock) + sizeof(tsPattern));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &tGmatchStep, 3);
    return 1;
}

// Adds the replacement text for the match s..e: '%' and a digit stand for a
// capture (%0 the whole match), '%' and another byte for that byte.
void tAddReplacementText(tsMatcher& m, luaL_Buffer& b, const char* s, const char* e)
{
    size_t nLen = 0;
    const char* r = lua_tolstring(m.L, 3, &nLen);
    for (size_t i = 0; i < nLen; ++i)
    {
        if (r[i] != '%')
        {
            luaL_addchar(&b, r[i]);
            continue;
        }
        // A '%' that ends the text stands for the zero byte after it.
        const unsigned char c = tUChar(r[++i]);
        if (!std::isdigit(c))
            luaL_addchar(&b, static_cast<char>(c));
        else if (c == '0')
            luaL_addlstring(&b, s, static_cast<size_t>(e - s));
        else
        {
            tPushCapture(m, c - '1', s, e);
            luaL_addvalue(&b);
        }
    }
}

void tAddReplacement(tsMatcher& m, luaL_Buffer& b, const char* s, const char* e)
{
    lua_State* L = m.L;
    switch (lua_type(L, 3))
    {
    case LUA_TFUNCTION:
    {
        lua_pushvalue(L, 3);
        const int n = tPushCaptures(m, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        tPushCapture(m, 0, s, e);
        lua_gettable(L, 3);
        break;
    default: tAddReplacementText(m, b, s, e); return;
    }
    // false or nil keep the match as it was.
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        luaL_addlstring(&b, s, static_cast<size_t>(e - s));
    }
    else if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    else
        luaL_addvalue(&b);
}

int tStrGsub(lua_State* L)
{
    tCheckLimits(L);
    size_t nLen = 0;
    const char* s = luaL_checklstring(L, 1, &nLen);
    luaL_checkstring(L, 2);
    const int nType = lua_type(L, 3);
    const lua_Integer nMaxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(nLen) + 1);
    luaL_argcheck(L, nType == LUA_TNUMBER || nType == LUA_TSTRING || nType == LUA_TFUNCTION || nType == LUA_TTABLE,
                  3, "string/function/table expected");
    lua_settop(L, 4);
    alignas(tsChoice) char aLocal[g_nLocalPatternBytes];
    tsPattern pattern;
    tCompileArgument(L, 2, true, pattern, aLocal, true);
    tsMatcher m;
    tInitMatcher(m, L, pattern, s, nLen);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    const char* pAt = s;
    lua_Integer nDone = 0;
    while (nDone < nMaxReplacements)
    {
        const char* e = tMatchAt(m, pAt);
        if (e)
        {
            ++nDone;
            tAddReplacement(m, b, pAt, e);
        }
        if (e && e > pAt)
            pAt = e;
        else if (pAt < m.pSubjectEnd)
            luaL_addchar(&b, *pAt++);
        else
            break;
        if (pattern.bAnchored)
            break;
    }
    luaL_addlstring(&b, pAt, static_cast<size_t>(m.pSubjectEnd - pAt));
    luaL_pushresult(&b);
    tCharge(L, lua_objlen(L, -1));
    lua_pushinteger(L, nDone);
    return 2;
}

// The state's own library functions that the charged ones below call once
// charged. Every state's are the same functions of the Lua library, so each
// is kept once, as the confined libraries are made, and called directly.
enum teWrapped
{
    eUpper,
    eLower,
    eReverse,
    eSub,
    eFormat,
    eConcat,
    eSort,
    eInsert,
    eRemove,
    eToNumber,
    eToString,
    eWrappedCount
};
lua_CFunction g_afOriginal[eWrappedCount] = {};

// The state's own functions that copy a text whole (upper, lower,
// reverse), charged before they run by what they read and write.
template <int N> int tChargedCopy(lua_State* L)
{
    // A number (the one other argument they take) is short.
    tCharge(L, lua_type(L, 1) == LUA_TSTRING ? 2 * lua_objlen(L, 1) : 0);
    return g_afOriginal[N](L);
}

// string.sub, charged by the text it copies, reckoned from its arguments as
// the state's own function does before it copies.
int tChargedSub(lua_State* L)
{
    // Unchecked: arguments the function refuses make a charge of at most the
    // text's length, and then its own error.
    const size_t nLen = lua_objlen(L, 1);
    const ptrdiff_t nStart = std::max<ptrdiff_t>(tRelativePosition(lua_tointeger(L, 2), nLen), 1);
    const ptrdiff_t nEnd = std::min<ptrdiff_t>(
        tRelativePosition(lua_isnoneornil(L, 3) ? -1 : lua_tointeger(L, 3), nLen), static_cast<ptrdiff_t>(nLen));
    tCharge(L, nEnd >= nStart ? static_cast<size_t>(nEnd - nStart + 1) : 0);
    return g_afOriginal[eSub](L);
}

// string.format, charged by the texts it is given (a "%s" copies its
// argument whole) before it formats them.
int tChargedFormat(lua_State* L)
{
    size_t nBytes = 0;
    for (int i = 1; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            nBytes += lua_objlen(L, i);
    tCharge(L, nBytes);
    return g_afOriginal[eFormat](L);
}

// table.concat, charged by the text it will build: the lengths of the
// elements it joins, up to the first that it refuses.
int tChargedConcat(lua_State* L)
{
    // Unchecked, as sub: what the function refuses it refuses itself.
    if (!lua_istable(L, 1))
        return g_afOriginal[eConcat](L);
    const size_t nSeparator = lua_isstring(L, 2) ? lua_objlen(L, 2) : 0;
    const long long nFirst = lua_isnoneornil(L, 3) ? 1 : lua_tointeger(L, 3);
    const long long nLast = lua_isnoneornil(L, 4) ? static_cast<long long>(lua_objlen(L, 1)) : lua_tointeger(L, 4);
    size_t nBytes = 0;
    for (long long i = nFirst; i <= nLast; ++i)
    {
        lua_rawgeti(L, 1, static_cast<int>(i));
        const bool bText = lua_isstring(L, -1) != 0;
        if (bText)
            nBytes += lua_objlen(L, -1) + (i < nLast ? nSeparator : 0);
        lua_pop(L, 1);
        if (!bText)
            break;
    }
    tCharge(L, nBytes);
    return g_afOriginal[eConcat](L);
}

// table.sort: charged by the slots its comparisons read (n log n of them,
// 16 bytes each), which it may do without running an instruction.
int tChargedSort(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const size_t n = lua_objlen(L, 1);
    size_t nLog = 1;
    while ((size_t(1) << nLog) < n)
        ++nLog;
    tCharge(L, n * nLog * 16);
    return g_afOriginal[eSort](L);
}

// table.insert and remove shift the slots above the place, in one
// instruction: they meet the deadline before each call.
template <int N> int tCheckedCall(lua_State* L)
{
    tCheckLimits(L);
    return g_afOriginal[N](L);
}

// Replaces the C function t[sName] of the table on top by f, which calls it
// as the original in slot nSlot.
void tWrapField(lua_State* L, const char* sName, lua_CFunction f, teWrapped nSlot)
{
    lua_getfield(L, -1, sName);
    lua_CFunction fOriginal = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!fOriginal)
        return;
    g_afOriginal[nSlot] = fOriginal;
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, sName);
}

int tStrRep(lua_State* L)
{
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    const lua_Number n = luaL_checknumber(L, 2);
    // An empty text repeated is empty however often: no loop for it.
    if (l == 0 || !(n >= 1))
    {
        lua_pushliteral(L, "");
        return 1;
    }
    if (n > static_cast<lua_Number>(g_nConfinedRepLimit / l))
        return luaL_error(L, "string.rep: the result would be longer than %d bytes",
                          static_cast<int>(g_nConfinedRepLimit));
    const size_t nTimes = static_cast<size_t>(n);
    tCharge(L, l * nTimes);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < nTimes; ++i)
        luaL_addlstring(&b, s, l);
    luaL_pushresult(&b);
    return 1;
}

// The run's print: the texts tostring makes of its arguments, charged before
// they are written, and written only up to the run's share of output; the
// first text past it is cut and one line says so. The first upvalue is the
// state's own tostring, which a script cannot change.
size_t g_nOutputLimit = g_nDefaultConfinedOutputLimit;

void tWriteOutput(const char* s, size_t nLen)
{
    if (g_LuaRunLimits.bOutputCut)
        return;
    const size_t nLeft =
        g_LuaRunLimits.nPrinted < g_nOutputLimit ? g_nOutputLimit - g_LuaRunLimits.nPrinted : 0;
    const size_t nNow = std::min(nLen, nLeft);
    std::fwrite(s, 1, nNow, stdout);
    g_LuaRunLimits.nPrinted += nNow;
    if (nNow == nLen)
        return;
    g_LuaRunLimits.bOutputCut = true;
    std::fprintf(stdout, "\n[output cut: the script printed more than %zu bytes]\n", g_nOutputLimit);
    std::fflush(stdout);
}

int tConfinedPrint(lua_State* L)
{
    const int n = lua_gettop(L);
    size_t nBytes = 0;
    for (int i = 1; i <= n; ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            nBytes += lua_objlen(L, i);
    tCharge(L, nBytes);
    for (int i = 1; i <= n; ++i)
    {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        // As the state's print writes it: up to a zero byte.
        const size_t nLen = std::strlen(s);
        // A text a __tostring made was not charged above.
        if (lua_type(L, i) != LUA_TSTRING)
            tCharge(L, nLen);
        if (i > 1)
            tWriteOutput("\t", 1);
        tWriteOutput(s, nLen);
        lua_pop(L, 1);
    }
    tWriteOutput("\n", 1);
    return 0;
}

// tonumber and tostring, charged by the text they are given before they
// read it.
template <int N> int tChargedArgument(lua_State* L)
{
    tCharge(L, lua_type(L, 1) == LUA_TSTRING ? lua_objlen(L, 1) : 0);
    return g_afOriginal[N](L);
}

// The message handler that a confined xpcall installs around the script's
// (the first upvalue). Once a limit tripped no code of the script runs
// again: the handler is given nothing to do and the trip's message stands.
// The error that trips it may come from inside the count hook, where the
// script's code would run unseen by the hook.
int tConfinedMessageHandler(lua_State* L)
{
    if (g_LuaRunLimits.nTripStatus)
    {
        lua_pushstring(L, g_sTripMessage);
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int tConfinedXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    tCheckLimits(L);
    lua_settop(L, 2);
    lua_pushcclosure(L, &tConfinedMessageHandler, 1);
    lua_insert(L, 1);
    const int nStatus = lua_pcall(L, 0, LUA_MULTRET, 1);
    // A limit that tripped inside stays tripped: the caller goes no further.
    tCheckLimits(L, 0);
    lua_pushboolean(L, nStatus == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

// pcall as the state's own, except that a limit tripped inside ends the run
// right there (in a coroutine too, whose count hook may be far off).
int tConfinedPcall(lua_State* L)
{
    luaL_checkany(L, 1);
    tCheckLimits(L);
    const int nStatus = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    tCheckLimits(L, 0);
    lua_pushboolean(L, nStatus == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}
}  // namespace

void tLuaNoteMemoryRefused()
{
    // Outside a confined run a refusal is the caller's "not enough memory".
    if (!g_LuaRunLimits.pState || g_LuaRunLimits.nTripStatus)
        return;
    g_LuaRunLimits.nTripStatus = LUA_ERRMEM;
    std::snprintf(g_sTripMessage, sizeof g_sTripMessage, "%s", "the script needed more memory than it may use");
    // The main code fails at its next instruction; confined functions fail
    // at their next call, on every thread.
    lua_State* S = g_LuaRunLimits.pState;
    if (lua_gethook(S))
        lua_sethook(S, lua_gethook(S), lua_gethookmask(S) | LUA_MASKCOUNT, 1);
}

tsLuaRunLimits g_LuaRunLimits;


void tLuaSetRunLimits(const tsLuaRunLimits& limits)
{
    g_LuaRunLimits = limits;
    g_nTicksToClock = 0;
    if (!limits.nTripStatus)
        g_sTripMessage[0] = 0;
}

long long tLuaCoarseNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

const char* tLuaRunTripMessage() { return g_LuaRunLimits.nTripStatus ? g_sTripMessage : ""; }

void tLuaTripRun(lua_State* L, int nStatus, const char* sMessage)
{
    if (!g_LuaRunLimits.nTripStatus)
    {
        g_LuaRunLimits.nTripStatus = nStatus;
        std::snprintf(g_sTripMessage, sizeof g_sTripMessage, "%s", sMessage);
    }
    // Every thread of the run fails at its next instruction: a coroutine's
    // error caught in the main code, or the main code's caught by pcall,
    // ends the run all the same.
    for (lua_State* S : {L, g_LuaRunLimits.pState})
        if (S && lua_gethook(S))
            lua_sethook(S, lua_gethook(S), lua_gethookmask(S) | LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", g_sTripMessage);
}

namespace
{
void tCheckClock(lua_State* L)
{
    g_nTicksToClock = g_nLuaTicksPerClock;
    const long long nNow = tLuaCoarseNow();
    if (!g_LuaRunLimits.nDeadline)
        g_LuaRunLimits.nDeadline = nNow + g_LuaRunLimits.nTimeLimit;
    else if (nNow >= g_LuaRunLimits.nDeadline)
        tLuaTripRun(L, 2, "the script ran past its time limit");
}
}  // namespace

void tLuaCheckRunLimits(lua_State* L, long long nTicks) { tCheckLimits(L, nTicks); }

void tLuaChargeBytes(lua_State* L, size_t nBytes) { tCharge(L, nBytes); }

void tLuaSetConfinedOutputLimit(size_t nBytes)
{
    g_nOutputLimit = nBytes > 0 ? nBytes : g_nDefaultConfinedOutputLimit;
}

size_t tLuaGetConfinedOutputLimit() { return g_nOutputLimit; }

void tLuaBoundBaseFunctions(lua_State* L)
{
    lua_getfield(L, -1, "tostring");
    if (lua_iscfunction(L, -1))
    {
        lua_pushcclosure(L, &tConfinedPrint, 1);
        lua_setfield(L, -2, "print");
    }
    else
        lua_pop(L, 1);
    tWrapField(L, "tonumber", &tChargedArgument<eToNumber>, eToNumber);
    tWrapField(L, "tostring", &tChargedArgument<eToString>, eToString);
    lua_pushcfunction(L, &tConfinedXpcall);
    lua_setfield(L, -2, "xpcall");
    lua_pushcfunction(L, &tConfinedPcall);
    lua_setfield(L, -2, "pcall");
}

void tLuaBoundTableLibrary(lua_State* L)
{
    tWrapField(L, "concat", &tChargedConcat, eConcat);
    tWrapField(L, "sort", &tChargedSort, eSort);
    tWrapField(L, "insert", &tCheckedCall<eInsert>, eInsert);
    tWrapField(L, "remove", &tCheckedCall<eRemove>, eRemove);
}

tcLuaRunClockPause::tcLuaRunClockPause() : m_nTimeLimit(g_LuaRunLimits.nTimeLimit), m_nDeadline(g_LuaRunLimits.nDeadline)
{
    if (m_nDeadline)
        m_nStart = tLuaCoarseNow();
    g_LuaRunLimits.nTimeLimit = 0;
    g_LuaRunLimits.nDeadline = 0;
}

tcLuaRunClockPause::~tcLuaRunClockPause()
{
    g_LuaRunLimits.nTimeLimit = m_nTimeLimit;
    g_LuaRunLimits.nDeadline = m_nDeadline ? m_nDeadline + (tLuaCoarseNow() - m_nStart) : 0;
}

void tLuaSetMatchBudget(bool bBounded, long long nSteps)
{
    g_bMatchBudgeted = bBounded;
    g_nMatchStepsLeft = nSteps > 0 ? nSteps : 0;
}

bool tLuaGetMatchBudget(long long& nSteps)
{
    nSteps = g_nMatchStepsLeft;
    return g_bMatchBudgeted;
}

void tLuaPushConfinedStringLibrary(lua_State* L)
{
    lua_newtable(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    static const luaL_Reg aBounded[] = {{"rep", &tStrRep},     {"find", &tStrFind}, {"match", &tStrMatch},
                                        {"gmatch", &tStrGmatch}, {"gsub", &tStrGsub}, {nullptr, nullptr}};
    for (const luaL_Reg* p = aBounded; p->name; ++p)
    {
        lua_pushcfunction(L, p->func);
        lua_setfield(L, -2, p->name);
    }
    tWrapField(L, "upper", &tChargedCopy<eUpper>, eUpper);
    tWrapField(L, "lower", &tChargedCopy<eLower>, eLower);
    tWrapField(L, "reverse", &tChargedCopy<eReverse>, eReverse);
    tWrapField(L, "sub", &tChargedSub, eSub);
    tWrapField(L, "format", &tChargedFormat, eFormat);
    // Lua 5.1 keeps gfind as another name of gmatch.
    lua_getfield(L, -1, "gfind");
    const bool bHasGfind = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (bHasGfind)
    {
        lua_pushcfunction(L, &tStrGmatch);
        lua_setfield(L, -2, "gfind");
    }
}

int tLuaConfinedGetMetatable(lua_State* L)
{
    luaL_checkany(L, 1);
    if (lua_type(L, 1) != LUA_TTABLE || !lua_getmetatable(L, 1))
    {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;
}
