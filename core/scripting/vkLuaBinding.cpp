/*
 * Opens the scripting API in a Lua state and holds the converters and accessors that its bindings
 * call. Opening happens once per state: the packages, the link-token function, a mark in the
 * registry, then, for the process-wide state, a lookup through which confined runs read the
 * current objects. Accessors take their object from stack slot 1, and texts cross the border as
 * UTF-8. A process-wide flag leaves the packages out, and setting it replaces the state.
 */
#include "scripting/vkLuaBinding.h"

#include "foundation/vkUtils.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBindingTypes.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstring>

TOLUA_API int tolua_quarn_open(lua_State* tolua_S);

namespace
{
// Marks a state that has the packages.
const char* const g_sOpenedKey = "wqScriptingAPI";
bool g_bSkipLibraryPackage = false;

// The names of the current objects that confined runs (among them Lua
// sorts, which see the comparison in progress) may read.
const char* const g_asCurrentNames[] = {"gCurrentNode",  "gCurrentEntry",          "gCurrentStyle",
                                        "gCurrentStyleAttribute", "gCurrentGroupItemIndex",
                                        "gCurrentGroupItemCount", "gCurrentSortSection",
                                        "gCurrentSortCmp1",       "gCurrentSortCmp2",       nullptr};

void tPushText(lua_State* L, const std::wstring& s)
{
    const std::string s8 = tToUTF8(s);
    lua_pushlstring(L, s8.data(), s8.size());
}

template <class T> T* tSelf(lua_State* L, const char* sName)
{
    T* p = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    // luaL_error does not return, so accessors use the result without a null test; nothing that
    // needs a destructor may be alive here.
    if (!p)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", sName);
    return p;
}

// __index of the confined environments' globals: the current objects as
// they are now (read through the bound globals), nothing else.
int tCurrentObjectIndex(lua_State* L)
{
    const char* sKey = lua_tostring(L, 2);
    if (sKey)
        for (const char* const* p = g_asCurrentNames; *p; ++p)
            if (std::strcmp(*p, sKey) == 0)
            {
                // Looked up anew each time and not stored in the table: __index is asked only for
                // absent keys, so a stored object would hide its successor.
                lua_getglobal(L, sKey);
                return 1;
            }
    lua_pushnil(L);
    return 1;
}

void tPushTyped(lua_State* L, void* pObject, const char* sType)
{
    if (pObject && sType && *sType)
    {
        luaL_getmetatable(L, sType);
        // An unregistered type leaves nil here. The object then goes out as light userdata, a bare
        // address without a bound class, and is not counted as a hand-out.
        const bool bKnown = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (bKnown)
        {
            tLuaNoteHandOut();
            tolua_pushusertype(L, pObject, sType);
            return;
        }
    }
    lua_pushlightuserdata(L, pObject);
}

void tExposeCurrentObjectsToConfinedRuns(lua_State* L)
{
    tLuaPushSafeGlobals(L);
    if (lua_istable(L, -1))
    {
        lua_newtable(L);
        lua_pushcfunction(L, &tCurrentObjectIndex);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}
}

// Converters ---------------------------------------------------------------

void tLuaPushWString(lua_State* L, void* pText, const char*)
{
    tPushText(L, pText ? *static_cast<const std::wstring*>(pText) : std::wstring());
}

int tLuaIsWString(lua_State* L, int nIndex, const char*, int nDef, tolua_Error* pErr)
{
    return tolua_isstring(L, nIndex, nDef, pErr);
}

void* tLuaToWString(lua_State* L, int nIndex, int)
{
    // One buffer per thread: a second wide text converted on the same thread overwrites the first.
    // An absent argument reads as empty, as the default is ignored.
    thread_local std::wstring s_sValue;
    s_sValue = tLuaText(L, nIndex);
    return &s_sValue;
}

// Hand-written accessors -----------------------------------------------------

int tolua_get_tcNode_unsigned_ID(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(tSelf<tcNode>(L, "ID")->GetID()));
    return 1;
}

int tolua_get_tcNode_ElementName(lua_State* L)
{
    const tcNode* p = tSelf<tcNode>(L, "ElementName");
    tPushText(L, p->GetElement() ? p->GetElement()->GetName() : L"");
    return 1;
}

int tolua_get_tcEntry_LemmaSign(lua_State* L)
{
    tPushText(L, tSelf<tcEntry>(L, "LemmaSign")->GetLemmaSign());
    return 1;
}

int tolua_get_tcAttribute_unsigned_ID(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(tSelf<tcAttribute>(L, "ID")->GetID()));
    return 1;
}

int tolua_get_tcAttribute_Name(lua_State* L)
{
    const wchar_t* s = tSelf<tcAttribute>(L, "Name")->GetName();
    // A null pointer may not be made into a std::wstring, so a missing name becomes empty text.
    tPushText(L, s ? s : L"");
    return 1;
}

int tolua_set_tcStyle_sColourF(lua_State* L)
{
    tSelf<tcStyle>(L, "sColourF")->SetColourF(tLuaText(L, 2).c_str());
    return 0;
}

int tolua_set_tcStyle_sColourB(lua_State* L)
{
    tSelf<tcStyle>(L, "sColourB")->SetColourB(tLuaText(L, 2).c_str());
    return 0;
}

// Opening ------------------------------------------------------------------

void tLuaOpenScriptingAPI(lua_State* L)
{
    if (!L)
        return;
    tcLuaLock lock(tLuaMutex());
    // The mark lives in the state, so it goes when the state is closed and the next one is opened
    // anew; a static flag would leave that one bare.
    lua_getfield(L, LUA_REGISTRYINDEX, g_sOpenedKey);
    const bool bOpened = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (bOpened)
        return;
    if (!g_bSkipLibraryPackage)
        tolua_quarn_open(L);
    // Before the confined runs' globals are taken, which include it.
    tLuaRegisterLinkTokenFunction(L);
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, g_sOpenedKey);
    tLuaSetUserObjectPusher(&tPushTyped);
    if (L == g_pLua)
        tExposeCurrentObjectsToConfinedRuns(L);
}

void tLuaEnsureScriptingAPI()
{
    tcLuaLock lock(tLuaMutex());
    tLuaOpenScriptingAPI(g_pLua);
}

void tLuaSkipLibraryPackage()
{
    tcLuaLock lock(tLuaMutex());
    if (g_bSkipLibraryPackage)
        return;
    // Set before the rebuild, because Lua_Init reaches tLuaOpenScriptingAPI, which reads it.
    g_bSkipLibraryPackage = true;
    // The library opened its packages at start-up; a fresh state is the only
    // way to take them out again entirely.
    Lua_Done();
    // Chunks compiled earlier went with the old state. Their keys find nothing in the new
    // registry, and since the numbering goes on, an old key never runs a new chunk.
    Lua_Init();
}

bool tLuaLibraryPackageSkipped() { return g_bSkipLibraryPackage; }
