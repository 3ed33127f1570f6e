#include "scripting/vkLuaConfined.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cctype>
#include <cstring>

// The matcher below follows the one of Lua 5.1's string library step for
// step, so that confined code matches exactly as other code does; it adds
// the step budget and a bound on its own recursion, which the library's
// lacks (a long pattern of optional items overflows the C stack there).
// Nothing in these functions may need a destructor: Lua errors longjmp.

namespace
{
bool g_bMatchBudgeted = false;
long long g_nMatchStepsLeft = 0;

const char g_cEscape = '%';
const char* const g_sPatternSpecials = "^$*+?.([%-";
const int g_nMaxCaptures = 32;
const int g_nMaxMatchDepth = 200;
const ptrdiff_t g_nCapUnfinished = -1;
const ptrdiff_t g_nCapPosition = -2;

struct tsConfinedMatch
{
    const char* pSrcInit;
    const char* pSrcEnd;
    lua_State* L;
    int nLevel;
    int nDepth;
    struct
    {
        const char* pInit;
        ptrdiff_t nLen;
    } aCapture[g_nMaxCaptures];
};

inline unsigned char tUChar(char c) { return static_cast<unsigned char>(c); }

void tChargeSteps(lua_State* L, long long n)
{
    if (!g_bMatchBudgeted)
        return;
    if (g_nMatchStepsLeft < n)
    {
        g_nMatchStepsLeft = 0;
        luaL_error(L, "pattern matching ran past its budget");
    }
    g_nMatchStepsLeft -= n;
}

inline void tChargeScan(lua_State* L, ptrdiff_t nChars) { tChargeSteps(L, 1 + nChars / 32); }

int tCheckCapture(tsConfinedMatch* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->nLevel || ms->aCapture[l].nLen == g_nCapUnfinished)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

int tCaptureToClose(tsConfinedMatch* ms)
{
    int nLevel = ms->nLevel;
    for (nLevel--; nLevel >= 0; nLevel--)
        if (ms->aCapture[nLevel].nLen == g_nCapUnfinished)
            return nLevel;
    return luaL_error(ms->L, "invalid pattern capture");
}

const char* tClassEnd(tsConfinedMatch* ms, const char* p)
{
    switch (*p++)
    {
    case g_cEscape:
        if (*p == '\0')
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do
        {
            if (*p == '\0')
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == g_cEscape && *p != '\0')
                p++;
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

int tMatchClass(int c, int cl)
{
    int res;
    switch (std::tolower(cl))
    {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    default: return cl == c;
    }
    if (std::isupper(cl))
        res = !res;
    return res;
}

int tMatchBracketClass(int c, const char* p, const char* ec)
{
    int sig = 1;
    if (*(p + 1) == '^')
    {
        sig = 0;
        p++;
    }
    while (++p < ec)
    {
        if (*p == g_cEscape)
        {
            p++;
            if (tMatchClass(c, tUChar(*p)))
                return sig;
        }
        else if (*(p + 1) == '-' && p + 2 < ec)
        {
            p += 2;
            if (tUChar(*(p - 2)) <= c && c <= tUChar(*p))
                return sig;
        }
        else if (tUChar(*p) == c)
            return sig;
    }
    return !sig;
}

int tSingleMatch(int c, const char* p, const char* ep)
{
    switch (*p)
    {
    case '.': return 1;
    case g_cEscape: return tMatchClass(c, tUChar(*(p + 1)));
    case '[': return tMatchBracketClass(c, p, ep - 1);
    default: return tUChar(*p) == c;
    }
}

const char* tMatch(tsConfinedMatch* ms, const char* s, const char* p);

const char* tMatchBalance(tsConfinedMatch* ms, const char* s, const char* p)
{
    if (*p == 0 || *(p + 1) == 0)
        luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    const char* const pStart = s;
    while (++s < ms->pSrcEnd)
    {
        if (*s == e)
        {
            if (--cont == 0)
            {
                tChargeScan(ms->L, s - pStart);
                return s + 1;
            }
        }
        else if (*s == b)
            cont++;
    }
    tChargeScan(ms->L, s - pStart);
    return nullptr;
}

const char* tMaxExpand(tsConfinedMatch* ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0;
    while (s + i < ms->pSrcEnd && tSingleMatch(tUChar(*(s + i)), p, ep))
        i++;
    tChargeScan(ms->L, i);
    while (i >= 0)
    {
        const char* res = tMatch(ms, s + i, ep + 1);
        if (res)
            return res;
        i--;
    }
    return nullptr;
}

const char* tMinExpand(tsConfinedMatch* ms, const char* s, const char* p, const char* ep)
{
    for (;;)
    {
        const char* res = tMatch(ms, s, ep + 1);
        if (res)
            return res;
        if (s < ms->pSrcEnd && tSingleMatch(tUChar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

const char* tStartCapture(tsConfinedMatch* ms, const char* s, const char* p, ptrdiff_t nWhat)
{
    const int nLevel = ms->nLevel;
    if (nLevel >= g_nMaxCaptures)
        luaL_error(ms->L, "too many captures");
    ms->aCapture[nLevel].pInit = s;
    ms->aCapture[nLevel].nLen = nWhat;
    ms->nLevel = nLevel + 1;
    const char* res = tMatch(ms, s, p);
    if (!res)
        ms->nLevel--;
    return res;
}

const char* tEndCapture(tsConfinedMatch* ms, const char* s, const char* p)
{
    const int l = tCaptureToClose(ms);
    ms->aCapture[l].nLen = s - ms->aCapture[l].pInit;
    const char* res = tMatch(ms, s, p);
    if (!res)
        ms->aCapture[l].nLen = g_nCapUnfinished;
    return res;
}

const char* tMatchCapture(tsConfinedMatch* ms, const char* s, int l)
{
    l = tCheckCapture(ms, l);
    const size_t len = static_cast<size_t>(ms->aCapture[l].nLen);
    tChargeScan(ms->L, static_cast<ptrdiff_t>(len));
    if (static_cast<size_t>(ms->pSrcEnd - s) >= len && std::memcmp(ms->aCapture[l].pInit, s, len) == 0)
        return s + len;
    return nullptr;
}

const char* tMatchItem(tsConfinedMatch* ms, const char* s, const char* p);

const char* tMatch(tsConfinedMatch* ms, const char* s, const char* p)
{
    if (++ms->nDepth > g_nMaxMatchDepth)
        luaL_error(ms->L, "pattern too complex");
    const char* res = tMatchItem(ms, s, p);
    ms->nDepth--;
    return res;
}

const char* tMatchItem(tsConfinedMatch* ms, const char* s, const char* p)
{
init:
    tChargeSteps(ms->L, 1);
    switch (*p)
    {
    case '(':
        if (*(p + 1) == ')')
            return tStartCapture(ms, s, p + 2, g_nCapPosition);
        return tStartCapture(ms, s, p + 1, g_nCapUnfinished);
    case ')':
        return tEndCapture(ms, s, p + 1);
    case g_cEscape:
        switch (*(p + 1))
        {
        case 'b':
            s = tMatchBalance(ms, s, p + 2);
            if (!s)
                return nullptr;
            p += 4;
            goto init;
        case 'f':
        {
            p += 2;
            if (*p != '[')
                luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = tClassEnd(ms, p);
            const char previous = (s == ms->pSrcInit) ? '\0' : *(s - 1);
            if (tMatchBracketClass(tUChar(previous), p, ep - 1) || !tMatchBracketClass(tUChar(*s), p, ep - 1))
                return nullptr;
            p = ep;
            goto init;
        }
        default:
            if (std::isdigit(tUChar(*(p + 1))))
            {
                s = tMatchCapture(ms, s, tUChar(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                goto init;
            }
            goto dflt;
        }
    case '\0':
        return s;
    case '$':
        if (*(p + 1) == '\0')
            return (s == ms->pSrcEnd) ? s : nullptr;
        goto dflt;
    default:
    dflt:
    {
        const char* ep = tClassEnd(ms, p);
        const int m = s < ms->pSrcEnd && tSingleMatch(tUChar(*s), p, ep);
        switch (*ep)
        {
        case '?':
        {
            const char* res;
            if (m && (res = tMatch(ms, s + 1, ep + 1)) != nullptr)
                return res;
            p = ep + 1;
            goto init;
        }
        case '*':
            return tMaxExpand(ms, s, p, ep);
        case '+':
            return m ? tMaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return tMinExpand(ms, s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            goto init;
        }
    }
    }
}

void tInitMatch(tsConfinedMatch* ms, lua_State* L, const char* s, size_t l)
{
    ms->L = L;
    ms->pSrcInit = s;
    ms->pSrcEnd = s + l;
    ms->nLevel = 0;
    ms->nDepth = 0;
}

void tPushOneCapture(tsConfinedMatch* ms, int i, const char* s, const char* e)
{
    if (i >= ms->nLevel)
    {
        if (i == 0)
            lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const ptrdiff_t l = ms->aCapture[i].nLen;
    if (l == g_nCapUnfinished)
        luaL_error(ms->L, "unfinished capture");
    if (l == g_nCapPosition)
        lua_pushinteger(ms->L, ms->aCapture[i].pInit - ms->pSrcInit + 1);
    else
        lua_pushlstring(ms->L, ms->aCapture[i].pInit, static_cast<size_t>(l));
}

int tPushCaptures(tsConfinedMatch* ms, const char* s, const char* e)
{
    const int nLevels = (ms->nLevel == 0 && s) ? 1 : ms->nLevel;
    luaL_checkstack(ms->L, nLevels, "too many captures");
    for (int i = 0; i < nLevels; i++)
        tPushOneCapture(ms, i, s, e);
    return nLevels;
}

ptrdiff_t tRelativePosition(ptrdiff_t nPos, size_t nLen)
{
    if (nPos < 0)
        nPos += static_cast<ptrdiff_t>(nLen) + 1;
    return nPos >= 0 ? nPos : 0;
}

// A plain search, charged per place tried.
const char* tFindPlain(lua_State* L, const char* s, size_t l1, const char* p, size_t l2)
{
    if (l2 == 0)
        return s;
    if (l2 > l1)
        return nullptr;
    const char* const pLast = s + (l1 - l2);
    for (const char* q = s; q <= pLast; ++q)
    {
        q = static_cast<const char*>(std::memchr(q, *p, static_cast<size_t>(pLast - q) + 1));
        if (!q)
            return nullptr;
        tChargeScan(L, static_cast<ptrdiff_t>(l2));
        if (std::memcmp(q + 1, p + 1, l2 - 1) == 0)
            return q;
    }
    return nullptr;
}

int tStrFindAux(lua_State* L, bool bFind)
{
    size_t l1, l2;
    const char* s = luaL_checklstring(L, 1, &l1);
    const char* p = luaL_checklstring(L, 2, &l2);
    ptrdiff_t nInit = tRelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
    if (nInit < 0)
        nInit = 0;
    else if (static_cast<size_t>(nInit) > l1)
        nInit = static_cast<ptrdiff_t>(l1);
    if (bFind && (lua_toboolean(L, 4) || std::strpbrk(p, g_sPatternSpecials) == nullptr))
    {
        const char* s2 = tFindPlain(L, s + nInit, l1 - static_cast<size_t>(nInit), p, l2);
        if (s2)
        {
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
    }
    else
    {
        tsConfinedMatch ms;
        const bool bAnchor = (*p == '^');
        if (bAnchor)
            p++;
        const char* s1 = s + nInit;
        tInitMatch(&ms, L, s, l1);
        do
        {
            ms.nLevel = 0;
            ms.nDepth = 0;
            const char* res = tMatch(&ms, s1, p);
            if (res)
            {
                if (bFind)
                {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    return tPushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return tPushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.pSrcEnd && !bAnchor);
    }
    lua_pushnil(L);
    return 1;
}

int tStrFind(lua_State* L) { return tStrFindAux(L, true); }
int tStrMatch(lua_State* L) { return tStrFindAux(L, false); }

int tGmatchStep(lua_State* L)
{
    tsConfinedMatch ms;
    size_t ls;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    tInitMatch(&ms, L, s, ls);
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3))); src <= ms.pSrcEnd;
         src++)
    {
        ms.nLevel = 0;
        ms.nDepth = 0;
        const char* e = tMatch(&ms, src, p);
        if (e)
        {
            lua_Integer nNewStart = e - s;
            if (e == src)
                nNewStart++;
            lua_pushinteger(L, nNewStart);
            lua_replace(L, lua_upvalueindex(3));
            return tPushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int tStrGmatch(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &tGmatchStep, 3);
    return 1;
}

void tAddReplacementText(tsConfinedMatch* ms, luaL_Buffer* b, const char* s, const char* e)
{
    size_t l;
    const char* sNew = lua_tolstring(ms->L, 3, &l);
    for (size_t i = 0; i < l; i++)
    {
        if (sNew[i] != g_cEscape)
            luaL_addchar(b, sNew[i]);
        else
        {
            i++;
            if (!std::isdigit(tUChar(sNew[i])))
                luaL_addchar(b, sNew[i]);
            else if (sNew[i] == '0')
                luaL_addlstring(b, s, static_cast<size_t>(e - s));
            else
            {
                tPushOneCapture(ms, sNew[i] - '1', s, e);
                luaL_addvalue(b);
            }
        }
    }
}

void tAddReplacement(tsConfinedMatch* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* L = ms->L;
    switch (lua_type(L, 3))
    {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        tAddReplacementText(ms, b, s, e);
        return;
    case LUA_TFUNCTION:
    {
        lua_pushvalue(L, 3);
        const int n = tPushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        tPushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    }
    else if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
}

int tStrGsub(lua_State* L)
{
    size_t nSrc;
    const char* src = luaL_checklstring(L, 1, &nSrc);
    const char* p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    const int nMax = luaL_optint(L, 4, static_cast<int>(nSrc + 1));
    const bool bAnchor = (*p == '^');
    if (bAnchor)
        p++;
    int n = 0;
    tsConfinedMatch ms;
    luaL_Buffer b;
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    luaL_buffinit(L, &b);
    tInitMatch(&ms, L, src, nSrc);
    while (n < nMax)
    {
        ms.nLevel = 0;
        ms.nDepth = 0;
        const char* e = tMatch(&ms, src, p);
        if (e)
        {
            n++;
            tAddReplacement(&ms, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.pSrcEnd)
            luaL_addchar(&b, *src++);
        else
            break;
        if (bAnchor)
            break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(ms.pSrcEnd - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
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
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < nTimes; ++i)
        luaL_addlstring(&b, s, l);
    luaL_pushresult(&b);
    return 1;
}
}  // namespace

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
