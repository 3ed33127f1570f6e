/*
 * Brings script arguments into ranges that the library's text, zoom and test-data functions can
 * take before calling them. Counts arrive as doubles and pass through one clamping helper; zoom
 * levels are held inside the table and the limits kept in the shared globals g_nZoomMin and
 * g_nZoomMax. The regular-expression binding checks its own arguments on the Lua stack and leaves
 * its match list to Lua's collector.
 */
#include "lua/vkLuaTextHelpers.h"

#include "lua/vkLuaBindingSupport.h"

#include "export/vkExportHTML.h"
#include "foundation/vkCSV.h"
#include "foundation/vkRegEx.h"
#include "services/vkTestData.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace
{
// The zoom table's levels (export/vkExportHTML.cpp).
const int kZoomLevels = 24;

// A script's number as a count: the nearest integer inside lo..hi, 0 for
// not-a-number.
long long tCountArgument(double f, long long lo, long long hi)
{
    // NaN would fail both comparisons below, and casting it to an integer is undefined, so it is
    // settled first; with lo at 1 it gives 1.
    if (std::isnan(f))
        return std::max(lo, std::min(hi, 0LL));
    if (f <= static_cast<double>(lo))
        return lo;
    if (f >= static_cast<double>(hi))
        return hi;
    // The fraction is dropped, so 2.9 gives 2. The value now lies strictly between the bounds, so
    // the cast cannot overflow.
    return static_cast<long long>(f);
}
}

void tolua_pushlbytes(lua_State* L, const tcLuaBytes& bytes)
{
    lua_pushlstring(L, bytes.sBytes.data(), bytes.sBytes.size());
}

int tLuaUTF16StringCharToUTF32(const wchar_t* sText, int nIndex)
{
    if (!sText || nIndex < 0 || static_cast<size_t>(nIndex) >= std::wcslen(sText))
        return 0;
    // The character after the last one is the terminator, so a high
    // surrogate at the end reads as itself.
    return tUTF16StringCharToUTF32(sText, nIndex);
}

tGUID tLuaStringToGUID(const std::wstring& sText)
{
    tGUID guid;
    tTryStringToGUID(guid, sText);
    return guid;
}

void tLuaStringToGUIDInto(tGUID& guid, const std::wstring& sText) { tTryStringToGUID(guid, sText); }

int tLuaZoomLevel()
{
    const int nLow = std::max(0, std::min(kZoomLevels - 1, g_nZoomMin));
    // The lower limit wins when the two cross: a minimum of 5 and a maximum of 2 give the range 5
    // to 5.
    const int nHigh = std::max(nLow, std::min(kZoomLevels - 1, g_nZoomMax));
    return std::max(nLow, std::min(nHigh, g_nZoom));
}

float tLuaGetZoomFactor()
{
    // The library's functions read the table at g_nZoom.
    const int nKeep = g_nZoom;
    // The global is changed only for the length of the call, so scripts that read g_nZoom
    // afterwards still see the stored value.
    g_nZoom = tLuaZoomLevel();
    const float f = tGetZoomFactor();
    g_nZoom = nKeep;
    return f;
}

int tLuaGetZoomLevelPercentage()
{
    const int nKeep = g_nZoom;
    g_nZoom = tLuaZoomLevel();
    const int n = tGetZoomLevelPercentage();
    g_nZoom = nKeep;
    return n;
}

int tLuaSetZoomVariable(lua_State* L, int& nTarget, bool bCurrentLevel)
{
    tolua_Error err;
    if (!tolua_isnumber(L, 2, 0, &err))
        tLuaBindingError(L, "#vinvalid type in variable assignment.", &err);
    const int nLevel = static_cast<int>(tCountArgument(tolua_tonumber(L, 2, 0), 0, kZoomLevels - 1));
    // The two limits are held to the table only, since either may be assigned first; the current
    // and default levels are held to the limits as well.
    if (!bCurrentLevel)
    {
        nTarget = nLevel;
        return 0;
    }
    // The preview and the zoom commands index the table with these.
    const int nLow = std::max(0, std::min(kZoomLevels - 1, g_nZoomMin));
    const int nHigh = std::max(nLow, std::min(kZoomLevels - 1, g_nZoomMax));
    nTarget = std::max(nLow, std::min(nHigh, nLevel));
    return 0;
}

std::wstring tLuaGenFakeSentence(double fMin, double fMax, bool bCapitalise, const wchar_t* sLanguage)
{
    const long long nMin = tCountArgument(fMin, 0, INT32_MAX - 1);
    // The minimum is the lower bound of the maximum, so 8 and 3 become 8 and 8.
    const long long nMax = tCountArgument(fMax, nMin, INT32_MAX - 1);
    return tGenFakeSentence(static_cast<int>(nMin), static_cast<int>(nMax), bCapitalise, sLanguage);
}

std::wstring tLuaGenFakeSentenceRandomLanguage(double fMin, double fMax, bool bCapitalise)
{
    const long long nMin = tCountArgument(fMin, 0, INT32_MAX - 1);
    const long long nMax = tCountArgument(fMax, nMin, INT32_MAX - 1);
    return tGenFakeSentenceRandomLanguage(static_cast<int>(nMin), static_cast<int>(nMax), bCapitalise);
}

bool tLuaCreateFakeRandomFile(const std::wstring& sPath, bool bSurrogates, double fMaxLines)
{
    return tCreateFakeRandomFile(sPath, bSurrogates, static_cast<unsigned>(tCountArgument(fMaxLines, 1, UINT32_MAX)));
}

void tLuaSortFuzzTest(tcSort* pSort, double fCount, bool bLog)
{
    tSortFuzzTest(pSort, static_cast<unsigned>(tCountArgument(fCount, 0, UINT32_MAX)), bLog);
}

int tLuaRegSearch(lua_State* L)
{
    tolua_Error err;
    if (!tolua_iswstring(L, 1, 0, &err) || !tolua_iswstring(L, 2, 0, &err) || !tolua_isboolean(L, 3, 1, &err) ||
        !tolua_isnoobj(L, 4, &err))
        tLuaBindingError(L, "#ferror in function 'tRegSearch'.", &err);
    // The decoded text stays in the call's frame; searching it there saves
    // a copy of what may be megabytes.
    const wchar_t* sText = tolua_towstring(L, 1, 0);
    const std::wstring sPattern = tolua_towstring(L, 2, 0);
    const bool bCase = tolua_toboolean(L, 3, 1) != 0;
    auto* pMatches =
        new std::vector<tcMatch>(tRegSearchFromEachStart(sText, std::wcslen(sText), sPattern, bCase));
    tLuaPushUserType(L, pMatches, "vector<tcMatch>");
    // From here Lua's collector owns the vector at the top of the stack, so nothing here deletes
    // it.
    tolua_register_gc(L, lua_gettop(L));
    tolua_pushwstring(L, sText);
    tolua_pushwstring(L, sPattern);
    return 3;
}
