#include "lua/vkLuaBindingSupport.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkUtils.h"
#include "model/vkDeletionHook.h"
#include "model/vkEvent.h"
#include "scripting/vkLua.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdlib>
#include <exception>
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
thread_local tcLuaTextFrame* g_pTextFrame = nullptr;

int tCallUpvalue(lua_State* L)
{
    return reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)))(L);
}

// The setters' guard: a closure over the plain setter.
int tGuard(lua_State* L) { return tLuaGuarded<&tCallUpvalue>(L); }

void tPushGuard(lua_State* L, lua_CFunction fn)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushcclosure(L, &tGuard, 1);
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

tcLuaTextFrame::tcLuaTextFrame() : m_pOuter(g_pTextFrame) { g_pTextFrame = this; }

tcLuaTextFrame::~tcLuaTextFrame()
{
    g_pTextFrame = m_pOuter;
    delete m_pImpl;
}

const wchar_t* tcLuaTextFrame::Keep(const char* sUTF8, size_t nLen)
{
    std::wstring s;
    // Text ends at an embedded zero byte, as the zero-terminated data it is.
    if (sUTF8 && nLen && !tUTF8AppendTo(std::string(sUTF8, nLen).c_str(), s))
        s.clear();
    tcLuaTextFrame* pFrame = g_pTextFrame;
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
        lua_pushstring(L, "");
        return;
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

void tLuaGuardedFunction(lua_State* L, const char* sName, lua_CFunction fnGuarded)
{
    lua_pushstring(L, sName);
    lua_pushcfunction(L, fnGuarded);
    lua_rawset(L, -3);
}

void tLuaGuardedVariable(lua_State* L, const char* sName, lua_CFunction fnGuardedGet, lua_CFunction set)
{
    (tolua_variable)(L, sName, fnGuardedGet, set);
    if (set)
        tGuardAccessor(L, ".set", sName, set);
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
void tPushRefs(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&g_RefsKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&g_RefsKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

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
// tolua++'s push for its common case: an object Lua already holds under the
// same type needs neither a new userdata nor the generator's search for a
// more specialised type. False (stack unchanged) for every other case.
bool tPushHeld(lua_State* L, void* pObject, const char* sType)
{
    luaL_getmetatable(L, sType);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_pushliteral(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, pObject);
        lua_rawget(L, -2);
        if (lua_isuserdata(L, -1) && lua_getmetatable(L, -1))
        {
            const bool bSame = lua_rawequal(L, -1, -4);
            lua_pop(L, 1);
            if (bSame)
            {
                lua_replace(L, -3);
                lua_pop(L, 1);
                return true;
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return false;
}
}

void tLuaPushUserType(lua_State* L, void* pObject, const char* sType)
{
    if (!pObject || !tPushHeld(L, pObject, sType))
        tolua_pushusertype(L, pObject, sType);
    if (!pObject || !lua_isuserdata(L, -1))
        return;
    tPushRefs(L);
    lua_pushlightuserdata(L, pObject);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void tLuaMarkScriptOwned(const void* pObject)
{
    std::lock_guard<std::mutex> lock(g_OwnedLock);
    tOwned().insert(pObject);
}

void tLuaMarkNewObject(lua_State* L)
{
    void** pp = static_cast<void**>(lua_touserdata(L, -1));
    if (!pp || !*pp)
        return;
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool bCollected = false;
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, *pp);
        lua_rawget(L, -2);
        bCollected = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    if (!bCollected)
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

void tForgetInState(lua_State* L, const void* pObject)
{
    const int nTop = lua_gettop(L);
    tPushRefs(L);
    lua_pushlightuserdata(L, const_cast<void*>(pObject));
    lua_rawget(L, -2);
    if (lua_isuserdata(L, -1))
    {
        const int nUD = lua_gettop(L);
        // A reused address must find neither the old userdata (with its
        // type) nor its collection mark.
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
        tClearEntry(L, nTop + 1, pObject);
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

void tLuaForgetObject(const void* pObject)
{
    if (!pObject)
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

void tLuaInstallOwnership() { tSetModelObjectDeletedHook(&tLuaForgetObject); }
