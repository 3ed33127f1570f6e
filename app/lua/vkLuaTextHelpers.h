// What the text, GUID, utility and test-data bindings of the scripting API
// add to the library's operations: the value types scripts only pass on,
// byte results that may hold zero bytes, and the checks that keep a
// script's arguments inside what the operations can take. Included by the
// generated unit through vkLuaAPITypes.h.
#pragma once

#include "foundation/vkGUID.h"

#include <cstdint>
#include <utility>
#include <string>

struct lua_State;
class tcSort;
class wxString;

// Value types of the API without members; scripts receive and pass them.
typedef _tGUID tGUID;
typedef unsigned long long vkUINT64;
typedef int64_t tINT64;

// A byte result pushed with its length, so that zero bytes survive.
struct tcLuaBytes
{
    tcLuaBytes(std::string s) : sBytes(std::move(s)) {}
    std::string sBytes;
};
void tolua_pushlbytes(lua_State* L, const tcLuaBytes& bytes);

// The character at nIndex, or the code point of the surrogate pair that
// starts there; 0 for an index outside the text.
int tLuaUTF16StringCharToUTF32(const wchar_t* sText, int nIndex);

// Text that is not a GUID in either text form reads as the zero GUID.
tGUID tLuaStringToGUID(const std::wstring& sText);
void tLuaStringToGUIDInto(tGUID& guid, const std::wstring& sText);

// The zoom level as the table can take it: g_nZoom inside g_nZoomMin to
// g_nZoomMax, both inside the table's 24 levels.
int tLuaZoomLevel();
float tLuaGetZoomFactor();
int tLuaGetZoomLevelPercentage();
// The setters of the four zoom variables keep them inside the table.
int tLuaSetZoomVariable(lua_State* L, int& nTarget, bool bCurrentLevel);

// The test-data generators with their counts brought to the nearest value
// they can take: word counts from 0 with max at least min, at least one
// line, no negative pair count.
std::wstring tLuaGenFakeSentence(double fMin, double fMax, bool bCapitalise, const wchar_t* sLanguage);
std::wstring tLuaGenFakeSentenceRandomLanguage(double fMin, double fMax, bool bCapitalise);
bool tLuaCreateFakeRandomFile(const std::wstring& sPath, bool bSurrogates, double fMaxLines);
void tLuaSortFuzzTest(tcSort* pSort, double fCount, bool bLog);

// tRegSearch's binding: as the generated one, but the list of matches is
// moved into the object Lua collects instead of copied.
int tLuaRegSearch(lua_State* L);

#ifdef QUARN_TOLUA_GENERATED
#define TOLUA_DISABLE_tolua_apibind_tRegSearch00
static int tolua_apibind_tRegSearch00(lua_State* L) { return tLuaRegSearch(L); }

// The zoom variables' setters (see tLuaSetZoomVariable).
#define TOLUA_DISABLE_tolua_set_g_nZoom
#define TOLUA_DISABLE_tolua_set_g_nZoomDefault
#define TOLUA_DISABLE_tolua_set_g_nZoomMin
#define TOLUA_DISABLE_tolua_set_g_nZoomMax
extern int g_nZoom;
extern int g_nZoomDefault;
extern int g_nZoomMin;
extern int g_nZoomMax;
static int tolua_set_g_nZoom(lua_State* L) { return tLuaSetZoomVariable(L, g_nZoom, true); }
static int tolua_set_g_nZoomDefault(lua_State* L) { return tLuaSetZoomVariable(L, g_nZoomDefault, true); }
static int tolua_set_g_nZoomMin(lua_State* L) { return tLuaSetZoomVariable(L, g_nZoomMin, false); }
static int tolua_set_g_nZoomMax(lua_State* L) { return tLuaSetZoomVariable(L, g_nZoomMax, false); }
#endif
