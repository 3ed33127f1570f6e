#include "lua/vkLuaBindingSupport.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkDeletionHook.h"
#include "model/vkNode.h"
#include "model/vkEvent.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <atomic>
#include <forward_list>
#include <mutex>
#include <unordered_set>
#include <vector>

struct tcLuaTextFrame::tsImpl
{
    std::forward_list<std::wstring> Texts;
};

namespace
{

void tPushStateCache(lua_State* L);

int tCallUpvalue(lua_State* L)
{
    return reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(2)))(L);
}

// The setters' guard: a closure over the state cache (as every guarded
// binding has) and the plain setter.
int tGuard(lua_State* L) { return tLuaGuarded<&tCallUpvalue>(L); }

void tPushGuard(lua_State* L, lua_CFunction fn)
{
    tPushStateCache(L);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushcclosure(L, &tGuard, 2);
}

// Puts the guarded accessor in place of the plain one that tolua++ stored
// in the table's .get or .set table.
void tGuardAccessor(lua_State* L, const char* sTable, const char* sName, lua_CFunction fn)
{
    lua_pushstring(L, sTable);
    lua_rawget(L, -2);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, sName);
        tPushGuard(L, fn);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}
}

// State cache ----------------------------------------------------------------

// Plain data inside a userdata of the state: it ends with the state, and it
// holds its Lua values only through the registry, which they live in anyway.
struct tsLuaStateCache
{
    // A type check passed: the value's metatable and the checked type's
    // text. One pair per slot; a pair that falls on a taken slot replaces it.
    struct tsPassed
    {
        const void* pMT;
        const char* sType;
    };
    // A type pushed: its metatable and the table of the objects Lua holds
    // (tolua++'s "tolua_ubox"), as registry references. A slot once taken
    // keeps its type, so that no reference is made twice.
    struct tsPushed
    {
        const char* sKey;
        int nMT;
        int nHeld;
        // The objects are found through the node table when they are
        // destroyed, and need no entry of their own.
        bool bNodeTree;
        char sName[51];
    };
    tsPassed aPassed[1024];
    tsPushed aPushed[512];
    bool bNodeTreeKnown;
};

namespace
{
// Registry keys, by address.
const char g_CacheKey = 0;
// The table of held nodes, where the deletion hook finds a node's userdata.
const char g_NodeHeldKey = 0;


// The state's cache on top of the stack (made on first use).
void tPushStateCache(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&g_CacheKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) == LUA_TUSERDATA)
        return;
    lua_pop(L, 1);
    void* p = lua_newuserdata(L, sizeof(tsLuaStateCache));
    std::memset(p, 0, sizeof(tsLuaStateCache));
    lua_pushlightuserdata(L, const_cast<char*>(&g_CacheKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

tsLuaStateCache* tStateCacheOutside(lua_State* L)
{
    tPushStateCache(L);
    tsLuaStateCache* p = static_cast<tsLuaStateCache*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return p;
}

// Inside a guarded call, the cache its binding carries.
inline tsLuaStateCache* tStateCache(lua_State* L)
{
    tsLuaStateCache* p = tcLuaCallCache::For(L);
    return p ? p : tStateCacheOutside(L);
}

size_t tPassedSlot(const void* pMT, const char* sType)
{
    const uint64_t h = (reinterpret_cast<uintptr_t>(pMT) >> 4) ^
                       (reinterpret_cast<uintptr_t>(sType) * UINT64_C(0x9E3779B97F4A7C15));
    return static_cast<size_t>((h * UINT64_C(0x9E3779B97F4A7C15)) >> 54);
}

// Finds the node table once tcNode is registered, and keeps it where the
// deletion hook looks.
void tResolveNodeTree(lua_State* L, tsLuaStateCache* pCache)
{
    luaL_getmetatable(L, "tcNode");
    if (lua_istable(L, -1))
    {
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
        {
            lua_pushlightuserdata(L, const_cast<char*>(&g_NodeHeldKey));
            lua_insert(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
            pCache->bNodeTreeKnown = true;
        }
        else
            lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// The library's __index of class metatables (of every class and state, the
// same function).
std::atomic<lua_CFunction> g_fnLibraryIndex{nullptr};

// Cannot be a number for Lua (whose strtod reads "inf" and "nan" too): the
// library tries numeric keys as positions, never as names.
bool tIsPlainName(lua_State* L, const char* sKey)
{
    const char c = sKey[0];
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N')
        return !lua_isnumber(L, 2);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// __index of an object of a bound class (upvalue 1: the text ".get"). A
// method is looked up on every call; for an object without a peer table the
// library looks for a name in each metatable up the class chain, where a
// method is found first and a variable of that class (in its ".get" table)
// next. The methods are found here; peers, variables, positions and names
// that no class holds are the library's.
int tClassIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TSTRING)
    {
        lua_getfenv(L, 1);
        // stack: object, key, peer (the registry when there is none)
        if (lua_rawequal(L, 3, TOLUA_NOPEER) && tIsPlainName(L, lua_tostring(L, 2)) && lua_getmetatable(L, 1))
        {
            // stack: object, key, peer, metatable
            for (int nDepth = 0; nDepth < 32; ++nDepth)
            {
                lua_pushvalue(L, 2);
                lua_rawget(L, 4);
                if (lua_type(L, -1) != LUA_TNIL)
                    return 1;
                lua_pop(L, 1);
                lua_pushvalue(L, lua_upvalueindex(1));
                lua_rawget(L, 4);
                bool bVariable = false;
                if (lua_istable(L, -1))
                {
                    lua_pushvalue(L, 2);
                    lua_rawget(L, -2);
                    bVariable = !lua_isnil(L, -1);
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
                if (bVariable || !lua_getmetatable(L, 4))
                    break;
                lua_replace(L, 4);
            }
        }
        lua_settop(L, 2);
    }
    return g_fnLibraryIndex.load(std::memory_order_relaxed)(L);
}

// Registry key of the state's tClassGC closure.
const char g_ClassGCKey = 0;

// __gc of an object of a bound class. Most objects Lua lets go were never
// registered for collection: the library looks them up and does nothing,
// after a type test of its own. Registered ones go to the library's
// function (upvalue 2); upvalue 1 is the library's table of registrations.
int tClassGC(lua_State* L)
{
    if (void** pp = static_cast<void**>(lua_touserdata(L, 1)))
    {
        lua_pushlightuserdata(L, *pp);
        lua_rawget(L, lua_upvalueindex(1));
        const bool bRegistered = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!bRegistered)
            return 0;
    }
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Puts tClassGC in place of the library's __gc of the metatable on top.
void tSpeedUpGC(lua_State* L)
{
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    lua_pushliteral(L, "tolua_gc_event");
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool bLibrary = lua_iscfunction(L, -1) && lua_rawequal(L, -1, -2);
    if (!bLibrary)
    {
        lua_pop(L, 2);
        return;
    }
    // stack: mt, library's __gc, library's __gc
    lua_pushlightuserdata(L, const_cast<char*>(&g_ClassGCKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "tolua_gc");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 3);
            return;
        }
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, &tClassGC, 2);
        lua_pushlightuserdata(L, const_cast<char*>(&g_ClassGCKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    // stack: mt, library's __gc, library's __gc, tClassGC
    lua_pushliteral(L, "__gc");
    lua_insert(L, -2);
    lua_rawset(L, -5);
    lua_pop(L, 2);
}

// Puts tClassIndex in place of the library's __index of the metatable on top.
void tSpeedUpIndex(lua_State* L)
{
    lua_CFunction fnLibrary = g_fnLibraryIndex.load(std::memory_order_relaxed);
    if (!fnLibrary)
    {
        luaL_getmetatable(L, "tolua_commonclass");
        if (lua_istable(L, -1))
        {
            lua_pushliteral(L, "__index");
            lua_rawget(L, -2);
            fnLibrary = lua_tocfunction(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (!fnLibrary)
            return;
        g_fnLibraryIndex.store(fnLibrary, std::memory_order_relaxed);
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -2);
    bool bLibrary = lua_tocfunction(L, -1) == fnLibrary;
    if (bLibrary && lua_getupvalue(L, -1, 1))
    {
        // Not the library's plain function after all.
        bLibrary = false;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!bLibrary)
        return;
    lua_pushliteral(L, "__index");
    lua_pushliteral(L, ".get");
    lua_pushcclosure(L, &tClassIndex, 1);
    lua_rawset(L, -3);
}

// Direct method look-up ------------------------------------------------------
//
// A class metatable whose __index is the metatable itself lets Lua find a
// method without calling C at all. For an object that is what the library
// answers too, as long as no class up the chain has variables or positions
// (which need the object) and no object of the chain has a peer table
// (looked at before the methods). A look-up that no class of the chain
// answers ends at the common class, whose __index then gives nil. The first
// peer a script makes turns every such metatable back. (A class table below
// the chain finds its bases' functions the same way; the API has no class
// variables that its look-up would pass over.)

// Registry keys: the table of direct metatables (metatable -> true), and
// the mark that a peer was seen (no more direct metatables in this state).
const char g_DirectKey = 0;
const char g_DirectOffKey = 0;

// The registry's table under a key's address on top, made on first use
// (with sMode as its __mode when given).
void tPushRegistryTable(lua_State* L, const char* pKey, const char* sMode = nullptr)
{
    lua_pushlightuserdata(L, const_cast<char*>(pKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (sMode)
    {
        lua_newtable(L);
        lua_pushstring(L, sMode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, const_cast<char*>(pKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The registry's flag under a key's address, and setting it.
bool tRegistryFlag(lua_State* L, const char* pKey)
{
    lua_pushlightuserdata(L, const_cast<char*>(pKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool bSet = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return bSet;
}

void tSetRegistryFlag(lua_State* L, const char* pKey)
{
    lua_pushlightuserdata(L, const_cast<char*>(pKey));
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool tIsDirectOff(lua_State* L) { return tRegistryFlag(L, &g_DirectOffKey); }

// The table of direct metatables on top (made on first use).
void tPushDirect(lua_State* L) { tPushRegistryTable(L, &g_DirectKey); }

// Every direct metatable gets tClassIndex back, for good.
void tDirectOffAll(lua_State* L)
{
    const int nTop = lua_gettop(L);
    tSetRegistryFlag(L, &g_DirectOffKey);
    tPushDirect(L);
    const int nDirect = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, nDirect))
    {
        lua_pop(L, 1);
        lua_pushliteral(L, "__index");
        lua_pushliteral(L, ".get");
        lua_pushcclosure(L, &tClassIndex, 1);
        lua_rawset(L, -3);
    }
    lua_pushlightuserdata(L, const_cast<char*>(&g_DirectKey));
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, nTop);
}

// True when the object at nIndex is a userdata with a peer table.
bool tHasPeer(lua_State* L, int nIndex)
{
    if (lua_type(L, nIndex) != LUA_TUSERDATA)
        return false;
    lua_getfenv(L, nIndex);
    const bool bPeer = !lua_rawequal(L, -1, TOLUA_NOPEER) && !lua_isnil(L, -1);
    lua_pop(L, 1);
    return bPeer;
}

// Calls upvalue 1 with the arguments, as the library's own function would
// have been called, and keeps its results.
int tCallWrapped(lua_State* L)
{
    const int nArgs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= nArgs; ++i)
        lua_pushvalue(L, i);
    lua_call(L, nArgs, LUA_MULTRET);
    return lua_gettop(L) - nArgs;
}

// __newindex of a direct metatable: the library's, after which a peer the
// assignment made turns the direct look-up off.
int tDirectNewIndex(lua_State* L)
{
    const int nResults = tCallWrapped(L);
    if (tHasPeer(L, 1) && !tIsDirectOff(L))
        tDirectOffAll(L);
    return nResults;
}

// tolua.setpeer and tolua.inherit: the library's, then no more direct look-up.
int tDirectOffAfter(lua_State* L)
{
    const int nResults = tCallWrapped(L);
    tDirectOffAll(L);
    return nResults;
}

// __index of the common class: nil for a direct metatable's look-up that
// none of its chain answered, the library's answer otherwise.
int tCommonIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE)
    {
        tPushDirect(L);
        lua_pushvalue(L, 1);
        lua_rawget(L, -2);
        const bool bDirect = lua_toboolean(L, -1) != 0;
        lua_pop(L, 2);
        if (bDirect)
        {
            lua_pushnil(L);
            return 1;
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

// True when the table at nIndex has no entry under the name, or an empty
// table there.
bool tHasNoEntries(lua_State* L, int nIndex, const char* sName)
{
    lua_pushstring(L, sName);
    lua_rawget(L, nIndex);
    bool bNone = lua_isnil(L, -1);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        bNone = lua_next(L, -2) == 0;
        if (!bNone)
            lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return bNone;
}

// Wraps a function field of the table at nIndex in fn (upvalue 1: the old
// function); false when the field is not a C function.
bool tWrapField(lua_State* L, int nIndex, const char* sName, lua_CFunction fn)
{
    lua_pushstring(L, sName);
    lua_rawget(L, nIndex);
    if (!lua_iscfunction(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_pushcclosure(L, fn, 1);
    lua_pushstring(L, sName);
    lua_insert(L, -2);
    lua_rawset(L, nIndex);
    return true;
}

// Makes the metatable on top and its chain direct, when that answers as
// the library does (see above).
void tTryDirect(lua_State* L)
{
    if (tIsDirectOff(L))
        return;
    const int nTop = lua_gettop(L);
    const int nMT = nTop;
    luaL_getmetatable(L, "tolua_commonclass");
    const int nCommon = nTop + 1;
    tPushDirect(L);
    const int nDirect = nTop + 2;
    lua_newtable(L);
    const int nChain = nTop + 3;
    bool bOk = lua_istable(L, nCommon);
    // The chain, up to the common class.
    lua_pushvalue(L, nMT);
    for (int nDepth = 0; bOk; ++nDepth)
    {
        const int nX = lua_gettop(L);
        if (nDepth == 32 || !lua_istable(L, nX))
        {
            bOk = false;
            break;
        }
        if (lua_rawequal(L, nX, nCommon))
            break;
        lua_pushvalue(L, nX);
        lua_rawget(L, nDirect);
        const bool bAlready = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (!bAlready)
        {
            lua_pushliteral(L, "__index");
            lua_rawget(L, nX);
            const bool bFunction = lua_iscfunction(L, -1) != 0;
            lua_pop(L, 1);
            lua_pushliteral(L, "__newindex");
            lua_rawget(L, nX);
            const bool bNewIndex = lua_iscfunction(L, -1) != 0;
            lua_pop(L, 1);
            bOk = bFunction && bNewIndex && tHasNoEntries(L, nX, ".get") && tHasNoEntries(L, nX, ".geti") &&
                  tHasNoEntries(L, nX, ".seti");
            if (!bOk)
                break;
            // No peer among the objects Lua holds already.
            lua_pushliteral(L, "tolua_ubox");
            lua_rawget(L, nX);
            if (lua_istable(L, -1))
            {
                const int nUbox = lua_gettop(L);
                lua_pushnil(L);
                while (bOk && lua_next(L, nUbox))
                {
                    bOk = !tHasPeer(L, -1);
                    lua_pop(L, 1);
                }
                if (!bOk)
                    lua_pop(L, 1);
            }
            lua_pop(L, 1);
            lua_pushvalue(L, nX);
            lua_pushboolean(L, 1);
            lua_rawset(L, nChain);
        }
        if (!lua_getmetatable(L, nX))
            bOk = false;
        lua_remove(L, nX);
    }
    if (bOk)
    {
        // The common class ends every direct look-up.
        lua_pushliteral(L, "__index");
        lua_rawget(L, nCommon);
        const bool bWrapped = lua_tocfunction(L, -1) == &tCommonIndex;
        lua_pop(L, 1);
        if (!bWrapped && !tWrapField(L, nCommon, "__index", &tCommonIndex))
            bOk = false;
    }
    if (bOk)
    {
        lua_getglobal(L, "tolua");
        if (lua_istable(L, -1))
        {
            const int nTolua = lua_gettop(L);
            for (const char* sName : {"setpeer", "inherit"})
            {
                lua_pushstring(L, sName);
                lua_rawget(L, nTolua);
                const bool bWrapped = lua_tocfunction(L, -1) == &tDirectOffAfter;
                lua_pop(L, 1);
                if (!bWrapped)
                    tWrapField(L, nTolua, sName, &tDirectOffAfter);
            }
        }
        lua_pop(L, 1);
        lua_pushnil(L);
        while (lua_next(L, nChain))
        {
            lua_pop(L, 1);
            const int nX = lua_gettop(L);
            tWrapField(L, nX, "__newindex", &tDirectNewIndex);
            lua_pushliteral(L, "__index");
            lua_pushvalue(L, nX);
            lua_rawset(L, nX);
            lua_pushvalue(L, nX);
            lua_pushboolean(L, 1);
            lua_rawset(L, nDirect);
        }
    }
    lua_settop(L, nTop);
}

// Finalizers set aside -------------------------------------------------------
//
// Lua finalizes every userdata whose metatable has __gc when it lets go of
// it, and frees it one cycle later. The class finalizer does something only
// for objects registered for collection; while none is registered, a pushed
// class's metatable does without it. The first registration puts every
// finalizer back, for good.

// Registry keys: the table of metatables without their finalizer
// (metatable -> finalizer), and the mark that one was put back.
const char g_GCAsideKey = 0;
const char g_GCBackKey = 0;

bool tIsGCBack(lua_State* L) { return tRegistryFlag(L, &g_GCBackKey); }

void tPutGCBack(lua_State* L)
{
    if (tIsGCBack(L))
        return;
    const int nTop = lua_gettop(L);
    tSetRegistryFlag(L, &g_GCBackKey);
    lua_pushlightuserdata(L, const_cast<char*>(&g_GCAsideKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        const int nAside = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, nAside))
        {
            // stack: ..., metatable, finalizer
            lua_pushliteral(L, "__gc");
            lua_insert(L, -2);
            lua_rawset(L, -3);
        }
    }
    lua_pushlightuserdata(L, const_cast<char*>(&g_GCAsideKey));
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_settop(L, nTop);
}

// tolua.takeownership: every finalizer back, then the library's.
int tGCBackBefore(lua_State* L)
{
    tPutGCBack(L);
    return tCallWrapped(L);
}

// Sets aside the class finalizer of the metatable on top, while no object
// is registered for collection.
void tSetGCAside(lua_State* L)
{
    if (tIsGCBack(L))
        return;
    const int nTop = lua_gettop(L);
    lua_pushliteral(L, "__gc");
    lua_rawget(L, nTop);
    lua_pushlightuserdata(L, const_cast<char*>(&g_ClassGCKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool bAside = lua_isfunction(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    // stack: metatable, finalizer
    if (bAside)
    {
        lua_pushliteral(L, "tolua_gc");
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushnil(L);
        bAside = lua_istable(L, -2) && lua_next(L, -2) == 0;
        lua_settop(L, nTop + 1);
    }
    if (bAside)
    {
        lua_pushlightuserdata(L, const_cast<char*>(&g_GCAsideKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlightuserdata(L, const_cast<char*>(&g_GCAsideKey));
            lua_pushvalue(L, -2);
            lua_rawset(L, LUA_REGISTRYINDEX);
            // Registrations the library makes on a script's behalf.
            lua_getglobal(L, "tolua");
            if (lua_istable(L, -1))
                tWrapField(L, lua_gettop(L), "takeownership", &tGCBackBefore);
            lua_pop(L, 1);
        }
        lua_pushvalue(L, nTop);
        lua_pushvalue(L, nTop + 1);
        lua_rawset(L, -3);
        lua_pushliteral(L, "__gc");
        lua_pushnil(L);
        lua_rawset(L, nTop);
    }
    lua_settop(L, nTop);
}
}

int tLuaRegisterGC(lua_State* L, int nIndex)
{
    if (nIndex < 0 && nIndex > LUA_REGISTRYINDEX)
        nIndex = lua_gettop(L) + nIndex + 1;
    tPutGCBack(L);
    return (tolua_register_gc)(L, nIndex);
}

namespace
{
// The cached metatable and held table of a type, or null for a type that
// is not registered (or has too long a name to be kept).
const tsLuaStateCache::tsPushed* tPushedType(lua_State* L, const char* sType)
{
    tsLuaStateCache* pCache = tStateCache(L);
    constexpr size_t nSlots = sizeof(pCache->aPushed) / sizeof(pCache->aPushed[0]);
    size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(sType) * UINT64_C(0x9E3779B97F4A7C15)) >> 55);
    for (size_t nProbe = 0; nProbe < 16; ++nProbe, i = (i + 1) % nSlots)
    {
        tsLuaStateCache::tsPushed& e = pCache->aPushed[i];
        if (e.sKey == sType && std::strcmp(e.sName, sType) == 0)
            return &e;
        if (e.sKey)
            continue;
        if (std::strlen(sType) >= sizeof(e.sName))
            return nullptr;
        luaL_getmetatable(L, sType);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            return nullptr;
        }
        tSpeedUpIndex(L);
        tSpeedUpGC(L);
        tSetGCAside(L);
        tTryDirect(L);
        // Where tolua++ keeps the type's held objects.
        lua_pushliteral(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 1);
            lua_pushliteral(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (!lua_istable(L, -1))
        {
            lua_pop(L, 2);
            return nullptr;
        }
        if (!pCache->bNodeTreeKnown)
            tResolveNodeTree(L, pCache);
        lua_pushlightuserdata(L, const_cast<char*>(&g_NodeHeldKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        e.bNodeTree = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
        e.nHeld = luaL_ref(L, LUA_REGISTRYINDEX);
        e.nMT = luaL_ref(L, LUA_REGISTRYINDEX);
        std::strcpy(e.sName, sType);
        e.sKey = sType;
        return &e;
    }
    return nullptr;
}
}

int tLuaIsUserType(lua_State* L, int nIndex, const char* sType, int nDef, tolua_Error* pErr)
{
    // Only a userdata's answer depends on its metatable alone; nil, tables
    // standing for objects and everything else take the library's way.
    if (lua_type(L, nIndex) != LUA_TUSERDATA || !lua_getmetatable(L, nIndex))
        return (tolua_isusertype)(L, nIndex, sType, nDef, pErr);
    const void* pMT = lua_topointer(L, -1);
    lua_pop(L, 1);
    tsLuaStateCache::tsPassed& e = tStateCache(L)->aPassed[tPassedSlot(pMT, sType)];
    if (e.pMT == pMT && e.sType == sType)
        return 1;
    const int nPassed = (tolua_isusertype)(L, nIndex, sType, nDef, pErr);
    // The library's answer for a metatable never changes: registering more
    // types adds base classes only to the new types.
    if (nPassed)
    {
        e.pMT = pMT;
        e.sType = sType;
    }
    return nPassed;
}

void tcLuaTextFrame::Release(tsImpl* pImpl) { delete pImpl; }

const wchar_t* tcLuaTextFrame::Keep(const char* sUTF8, size_t nLen)
{
    std::wstring s;
    // Text ends at an embedded zero byte, as the zero-terminated data it is.
    if (sUTF8 && nLen && !tUTF8AppendTo(std::string(sUTF8, nLen).c_str(), s))
        s.clear();
    tcLuaTextFrame* pFrame = s_pCurrent;
    if (!pFrame)
    {
        thread_local std::wstring s_sLoose;
        s_sLoose = std::move(s);
        return s_sLoose.c_str();
    }
    if (!pFrame->m_pImpl)
        pFrame->m_pImpl = new tsImpl;
    pFrame->m_pImpl->Texts.push_front(std::move(s));
    return pFrame->m_pImpl->Texts.front().c_str();
}

int tolua_iswstring(lua_State* L, int nIndex, int nDef, tolua_Error* pErr)
{
    return tolua_isstring(L, nIndex, nDef, pErr);
}

const wchar_t* tolua_towstring(lua_State* L, int nIndex, const wchar_t* sDef)
{
    if (lua_gettop(L) < std::abs(nIndex))
        return sDef ? sDef : L"";
    size_t nLen = 0;
    const char* s = lua_tolstring(L, nIndex, &nLen);
    return tcLuaTextFrame::Keep(s, nLen);
}

const wchar_t* tolua_towstring(lua_State* L, int nIndex, int)
{
    return tolua_towstring(L, nIndex, static_cast<const wchar_t*>(nullptr));
}

void tolua_pushwstring(lua_State* L, tcLuaWPush s)
{
    if (!s.p || !*s.p)
    {
        lua_pushlstring(L, "", 0);
        return;
    }
    // Most results are short and plain ASCII: their bytes are their
    // characters.
    {
        char aShort[128];
        size_t n = 0;
        for (const wchar_t* p = s.p; static_cast<uint32_t>(*p) - 1 < 0x7F; ++p)
        {
            if (n == sizeof(aShort))
                break;
            aShort[n++] = static_cast<char>(*p);
        }
        if (s.p[n] == 0)
        {
            lua_pushlstring(L, aShort, n);
            return;
        }
    }
    // The same bytes as tToUTF8, without its lock and, once the thread's
    // buffer has grown, without allocating. The buffer is borrowed, not
    // shared: a collector that runs inside the push and pushes a text itself
    // gets a buffer of its own.
    thread_local std::string t_sBuffer;
    std::string s8 = std::move(t_sBuffer);
    s8.clear();
    for (const wchar_t* p = s.p; *p; ++p)
    {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c > 0x10FFFF)
        {
            // Such a text has no UTF-8 form at all.
            s8.clear();
            break;
        }
        tAppendUTF8CodePoint(s8, c);
    }
    lua_pushlstring(L, s8.data(), s8.size());
    if (s8.capacity() <= 65536)
        t_sBuffer = std::move(s8);
}

void tLuaBindingError(lua_State*, const char* sMessage, tolua_Error* pErr)
{
    tsLuaBindingRaise e{sMessage, {}, pErr != nullptr};
    if (pErr)
        e.Err = *pErr;
    throw e;
}

void tLuaCatchCurrent(lua_State* L, tsLuaGuardOutcome& out)
{
    try
    {
        throw;
    }
    catch (const tsLuaBindingRaise& e)
    {
        lua_pushstring(L, e.sMessage);
        out.bHasErr = e.bHasErr;
        out.Err = e.Err;
    }
    catch (const std::exception& e)
    {
        lua_pushfstring(L, "C++ exception: %s", e.what());
    }
    catch (...)
    {
        lua_pushstring(L, "C++ exception");
    }
}

int tLuaRaiseCaught(lua_State* L, const tsLuaGuardOutcome& out)
{
    // The message stays on the stack (and so alive) while tolua++ formats it.
    const char* sMessage = lua_tostring(L, -1);
    if (sMessage && sMessage[0] == '#' && out.bHasErr)
        (tolua_error)(L, sMessage, const_cast<tolua_Error*>(&out.Err));
    // Not through tolua_error: it would read the text as a format.
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    lua_error(L);
    std::abort();
}

namespace
{
const tsLuaDestroyingBinding g_aDestroyingBindings[] = {
    {"tcDocument", "CreateDoc", "replace"},
    {"tcDocument", "Destroy", "destroy"},
    {"tcDocument", "DeleteDoc", "empty"},
    {"tcDocument", "SetDocumentRoot", "re-root"},
    {"tcDocument", "SetDictionary", "re-root"},
    {"tcDocument", "DeleteTreeFromDoc", "empty"},
    {"tcDocument", "DeleteTreeFromMem", "free the nodes of"},
    {"tcDocument", "ClearDeleted", "free the nodes of"},
    {"tcDocument", "m_apDeleted", "free the nodes of"},
    {"tcDictionary", "Destroy", "empty"},
    {"tcAppContext", "AppDeleteDoc", "destroy"},
    {"tcAppContext", "AppSetDoc", "replace"},
    {"tcVantorAppContext", "AppDeleteDoc", "destroy"},
    {"tcVantorAppContext", "AppSetDoc", "replace"},
    {nullptr, nullptr, nullptr},
};

// The entry of the list for the member sName of the class table on top
// (tolua++ keeps a class's name in the registry under its table); null for
// any other.
const tsLuaDestroyingBinding* tDestroyingBindingOf(lua_State* L, const char* sName)
{
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* sClass = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    const tsLuaDestroyingBinding* pFound = nullptr;
    for (const tsLuaDestroyingBinding* p = g_aDestroyingBindings; sClass && p->sName; ++p)
        if (std::strcmp(p->sClass, sClass) == 0 && std::strcmp(p->sName, sName) == 0)
            pFound = p;
    lua_pop(L, 1);
    return pFound;
}

// The refusal in front of a listed binding (upvalue 1, called as it would
// have been) or accessor: the user's own code and an object of the
// script's own pass.
int tRefuseToConfinedCode(lua_State* L)
{
    void* pSelf = lua_type(L, 1) == LUA_TUSERDATA ? *static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
    if (!tLuaRunningCodeIsTrusted() && !(pSelf && tLuaIsScriptOwned(pSelf)))
    {
        const auto* p = static_cast<const tsLuaDestroyingBinding*>(lua_touserdata(L, lua_upvalueindex(2)));
        return luaL_error(L, "'%s' refused: a document's script may not %s a document it did not make", p->sName,
                          p->sWhat);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the function on top by its refusal.
void tPushRefusal(lua_State* L, const tsLuaDestroyingBinding* p)
{
    lua_pushlightuserdata(L, const_cast<tsLuaDestroyingBinding*>(p));
    lua_pushcclosure(L, &tRefuseToConfinedCode, 2);
}

// Puts the refusal in front of the accessor in the class table's .get or
// .set table.
void tRefuseAccessor(lua_State* L, const char* sTable, const tsLuaDestroyingBinding* p)
{
    lua_pushstring(L, sTable);
    lua_rawget(L, -2);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, p->sName);
        lua_rawget(L, -2);
        if (lua_isfunction(L, -1))
        {
            tPushRefusal(L, p);
            lua_pushstring(L, p->sName);
            lua_insert(L, -2);
            lua_rawset(L, -3);
        }
        else
            lua_pop(L, 1);
    }
    lua_pop(L, 1);
}
}

const tsLuaDestroyingBinding* tLuaDestroyingBindings() { return g_aDestroyingBindings; }

void tLuaGuardedFunction(lua_State* L, const char* sName, lua_CFunction fnGuarded)
{
    const tsLuaDestroyingBinding* pDestroying = tDestroyingBindingOf(L, sName);
    lua_pushstring(L, sName);
    tPushStateCache(L);
    lua_pushcclosure(L, fnGuarded, 1);
    if (pDestroying)
        tPushRefusal(L, pDestroying);
    lua_rawset(L, -3);
}

void tLuaGuardedVariable(lua_State* L, const char* sName, lua_CFunction fnGuardedGet, lua_CFunction set)
{
    (tolua_variable)(L, sName, fnGuardedGet, set);
    if (set)
        tGuardAccessor(L, ".set", sName, set);
    if (const tsLuaDestroyingBinding* pDestroying = tDestroyingBindingOf(L, sName))
    {
        tRefuseAccessor(L, ".get", pDestroying);
        tRefuseAccessor(L, ".set", pDestroying);
    }
}

int tLuaSetEventVariable(lua_State* L, tcEvent& target)
{
    tolua_Error err;
    if (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "tcEvent", 0, &err))
        tLuaBindingError(L, "#vinvalid type in variable assignment.", &err);
    if (const tcEvent* pSource = static_cast<const tcEvent*>(tolua_tousertype(L, 2, 0)))
        target.AssignScriptState(*pSource);
    return 0;
}

// Ownership ------------------------------------------------------------------

namespace
{
// Registry key of the weak table (object address -> its userdata); an
// address, so that every push finds the table without hashing a name.
const char g_RefsKey = 0;

std::mutex g_OwnedLock;
std::unordered_set<const void*>& tOwned()
{
    static std::unordered_set<const void*> s_Owned;
    return s_Owned;
}

// The weak table on top of the stack (made on first use).
void tPushRefs(lua_State* L) { tPushRegistryTable(L, &g_RefsKey, "v"); }

// Takes the entry of the address out of the table at the index.
void tClearEntry(lua_State* L, int nTable, const void* pObject)
{
    if (!lua_istable(L, nTable))
        return;
    lua_pushlightuserdata(L, const_cast<void*>(pObject));
    lua_pushnil(L);
    lua_rawset(L, nTable);
}
}

namespace
{
// Adds the userdata on top of the stack to the weak table.
void tRemember(lua_State* L, void* pObject)
{
    tPushRefs(L);
    lua_pushlightuserdata(L, pObject);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The push tolua++ makes, where it costs the most: a type whose metatable
// and held table are cached. An object Lua holds under the same metatable is
// pushed as it is, and an object it does not hold gets its userdata as
// tolua++ makes it (no peer). False (stack unchanged) when the library has
// to decide: an unknown type, or an object held under another type, which
// the library may change to the more specialised one.
bool tPushCached(lua_State* L, void* pObject, const tsLuaStateCache::tsPushed& type)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, type.nHeld);
    lua_pushlightuserdata(L, pObject);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = pObject;
        lua_pushlightuserdata(L, pObject);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        lua_rawgeti(L, LUA_REGISTRYINDEX, type.nMT);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, TOLUA_NOPEER);
        lua_setfenv(L, -2);
        lua_remove(L, -2);
        return true;
    }
    bool bSame = false;
    if (lua_getmetatable(L, -1))
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, type.nMT);
        bSame = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
    }
    if (!bSame)
    {
        // Held as a more specialised type, which the library keeps (the
        // type check's answer, cached under the cache's own copy of the name).
        tolua_Error err;
        bSame = tLuaIsUserType(L, lua_gettop(L), type.sName, 0, &err) != 0;
    }
    if (!bSame)
    {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2);
    return true;
}
}

void tLuaPushUserType(lua_State* L, void* pObject, const char* sType)
{
    if (!pObject)
    {
        tolua_pushusertype(L, pObject, sType);
        return;
    }
    // An object destroyed on another thread may have left its address to
    // this one: its old userdata must be emptied before the address is
    // looked up, or the new object would be handed that userdata and lose
    // it when the pending forget comes.
    tLuaForgetPending(L);
    tLuaNoteHandOut();
    const tsLuaStateCache::tsPushed* pType = tPushedType(L, sType);
    if (!pType || !tPushCached(L, pObject, *pType))
        tolua_pushusertype(L, pObject, sType);
    if (!lua_isuserdata(L, -1) || (pType && pType->bNodeTree))
        return;
    tRemember(L, pObject);
}

void tLuaMarkScriptOwned(const void* pObject)
{
    tLuaNoteHandOut();
    std::lock_guard<std::mutex> lock(g_OwnedLock);
    tOwned().insert(pObject);
}

bool tLuaIsCollected(lua_State* L, const void* pObject)
{
    if (!L || !pObject)
        return false;
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool bCollected = false;
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, const_cast<void*>(pObject));
        lua_rawget(L, -2);
        bCollected = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return bCollected;
}

void tLuaMarkNewObject(lua_State* L)
{
    void** pp = static_cast<void**>(lua_touserdata(L, -1));
    if (pp && *pp && !tLuaIsCollected(L, *pp))
        tLuaMarkScriptOwned(*pp);
}

bool tLuaTakeScriptOwned(const void* pObject)
{
    std::lock_guard<std::mutex> lock(g_OwnedLock);
    return tOwned().erase(pObject) > 0;
}

bool tLuaIsScriptOwned(const void* pObject)
{
    std::lock_guard<std::mutex> lock(g_OwnedLock);
    return tOwned().count(pObject) > 0;
}

namespace
{
// Objects destroyed while another thread was inside Lua: their references
// are emptied by the next binding call, which holds the state's lock.
std::atomic<bool> g_bForgetPending{false};
std::mutex g_PendingLock;
std::vector<const void*> g_apPending;

// Empties the userdata at nUD, the object's, and takes it out of the
// tables that find it (the weak table is at nRefs).
void tForgetUserdata(lua_State* L, int nUD, int nRefs, const void* pObject)
{
    // A reused address must find neither the old userdata (with its type)
    // nor its collection mark.
    if (lua_getmetatable(L, nUD))
    {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        tClearEntry(L, lua_gettop(L), pObject);
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    tClearEntry(L, lua_gettop(L), pObject);
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    tClearEntry(L, lua_gettop(L), pObject);
    *static_cast<void**>(lua_touserdata(L, nUD)) = nullptr;
    tClearEntry(L, nRefs, pObject);
}

void tForgetInState(lua_State* L, const void* pObject)
{
    const int nTop = lua_gettop(L);
    tPushRefs(L);
    const int nRefs = nTop + 1;
    lua_pushlightuserdata(L, const_cast<void*>(pObject));
    lua_rawget(L, nRefs);
    if (lua_isuserdata(L, -1))
        tForgetUserdata(L, lua_gettop(L), nRefs, pObject);
    // Nodes are found through the table of held nodes instead.
    lua_settop(L, nRefs);
    lua_pushlightuserdata(L, const_cast<char*>(&g_NodeHeldKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, const_cast<void*>(pObject));
        lua_rawget(L, -2);
        if (lua_isuserdata(L, -1))
            tForgetUserdata(L, lua_gettop(L), nRefs, pObject);
    }
    lua_settop(L, nTop);
}
}

void tLuaForgetPending(lua_State* L)
{
    if (!g_bForgetPending.load(std::memory_order_relaxed) || L != g_pLua)
        return;
    std::vector<const void*> ap;
    {
        std::lock_guard<std::mutex> lock(g_PendingLock);
        ap.swap(g_apPending);
        g_bForgetPending = false;
    }
    for (const void* p : ap)
        tForgetInState(L, p);
}

// What Lua held when this thread's bulk forget began.
struct tsLuaBulkHeld
{
    std::unordered_set<const void*> Held;
    unsigned long long nHandOuts = 0;
};

namespace
{
thread_local tsLuaBulkHeld* t_pBulk = nullptr;

// Adds the keys of the registry table under the address-key whose values
// are set.
void tAddHeldKeys(lua_State* L, const void* pKey, std::unordered_set<const void*>& held)
{
    lua_pushlightuserdata(L, const_cast<void*>(pKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && !lua_isnil(L, -1))
                held.insert(lua_touserdata(L, -2));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}
}

tcLuaBulkForget::tcLuaBulkForget()
{
    if (t_pBulk)
        return;
    std::unique_lock<std::recursive_mutex> lock(tLuaMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    auto pHeld = std::make_unique<tsLuaBulkHeld>();
    // Read under the lock: no binding of another thread pushes meanwhile.
    pHeld->nHandOuts = tLuaHandOuts();
    if (lua_State* L = g_pLua)
    {
        tLuaForgetPending(L);
        tAddHeldKeys(L, &g_RefsKey, pHeld->Held);
        tAddHeldKeys(L, &g_NodeHeldKey, pHeld->Held);
    }
    {
        std::lock_guard<std::mutex> owned(g_OwnedLock);
        pHeld->Held.insert(tOwned().begin(), tOwned().end());
    }
    m_pHeld = pHeld.release();
    t_pBulk = m_pHeld;
}

tcLuaBulkForget::~tcLuaBulkForget()
{
    if (!m_pHeld)
        return;
    t_pBulk = nullptr;
    delete m_pHeld;
}

bool tcLuaBulkForget::IsActive() const { return m_pHeld && m_pHeld->nHandOuts == tLuaHandOuts(); }

void tLuaForgetObject(const void* pObject)
{
    if (!pObject)
        return;
    if (const tsLuaBulkHeld* pBulk = t_pBulk)
        if (pBulk->nHandOuts == tLuaHandOuts() && !pBulk->Held.count(pObject))
            return;
    tLuaTakeScriptOwned(pObject);
    // Never wait for the state here: the destroying thread may hold a lock
    // that the thread inside Lua waits for.
    std::unique_lock<std::recursive_mutex> lock(tLuaMutex(), std::try_to_lock);
    if (!lock.owns_lock())
    {
        std::lock_guard<std::mutex> pending(g_PendingLock);
        g_apPending.push_back(pObject);
        g_bForgetPending = true;
        return;
    }
    if (lua_State* L = g_pLua)
    {
        tLuaForgetPending(L);
        tForgetInState(L, pObject);
    }
}

void tLuaDeleteScriptNodesOfSchema(const tcDTD* pDTD)
{
    if (!pDTD)
        return;
    std::vector<tcNode*> apDoomed;
    {
        tcLuaLock lock(tLuaMutex());
        lua_State* L = g_pLua;
        if (!L)
            return;
        tLuaForgetPending(L);
        // By address only: an element deleted earlier may be gone.
        std::unordered_set<const void*> setElements;
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            setElements.insert(pDTD->GetElement(static_cast<int>(i)));
        lua_pushlightuserdata(L, const_cast<char*>(&g_NodeHeldKey));
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1))
        {
            lua_pushnil(L);
            while (lua_next(L, -2))
            {
                void** pp = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
                tcNode* pNode = pp ? static_cast<tcNode*>(*pp) : nullptr;
                if (pNode && !pNode->GetParent() && setElements.count(pNode->GetElement()) &&
                    tLuaIsScriptOwned(pNode))
                    apDoomed.push_back(pNode);
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    for (tcNode* pNode : apDoomed)
        if (tLuaTakeScriptOwned(pNode))
            delete pNode;
}

void tLuaInstallOwnership() { tSetModelObjectDeletedHook(&tLuaForgetObject); }
