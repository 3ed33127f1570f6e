// The glue that every generated binding of the scripting API goes through:
// wide-text and unsigned conversions, the decoded texts a call owns, and the
// guard that keeps C++ exceptions and Lua's long jumps apart. Included by the
// generated units (after tolua++.h) and by hand-written bindings.
#pragma once

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "lua/vkLuaOwnership.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

// The decoded texts of one binding call: a text argument stays valid until
// the call returns, however many texts the call decodes. Outside any call
// (hand-written code) a decoded text lives until the thread's next one.
class tcLuaTextFrame
{
public:
    tcLuaTextFrame() : m_pOuter(s_pCurrent) { s_pCurrent = this; }
    ~tcLuaTextFrame()
    {
        s_pCurrent = m_pOuter;
        if (m_pImpl)
            Release(m_pImpl);
    }
    tcLuaTextFrame(const tcLuaTextFrame&) = delete;
    tcLuaTextFrame& operator=(const tcLuaTextFrame&) = delete;

    // Keeps the decoding of the UTF-8 text (empty for invalid bytes or null).
    static const wchar_t* Keep(const char* sUTF8, size_t nLen);

private:
    struct tsImpl;
    static void Release(tsImpl* pImpl);
    // The thread's innermost frame; inline, so that a call sets it without
    // a call of its own.
    static inline thread_local tcLuaTextFrame* s_pCurrent = nullptr;
    tsImpl* m_pImpl = nullptr;
    tcLuaTextFrame* m_pOuter;
};

// A text result on its way to Lua, from any of the wide text types.
struct tcLuaWPush
{
    tcLuaWPush(const wchar_t* s) : p(s) {}
    tcLuaWPush(const std::wstring& s) : p(s.c_str()) {}
    tcLuaWPush(const wxString& s) : p(s.wc_str()) {}
    const wchar_t* p;
};

// The generator's name for zero-terminated wide strings.
typedef const wchar_t* _wcstring;

// The wide text kinds of the generator's hooks: a string, a number or nil.
int tolua_iswstring(lua_State* L, int nIndex, int nDef, tolua_Error* pErr);
// Never null: nil, a left-out argument without default and invalid UTF-8
// give an empty text.
const wchar_t* tolua_towstring(lua_State* L, int nIndex, int nDef);
const wchar_t* tolua_towstring(lua_State* L, int nIndex, const wchar_t* sDef);
// UTF-8; null gives the empty string.
void tolua_pushwstring(lua_State* L, tcLuaWPush s);

// Unsigned 32-bit parameters: the number truncated toward zero to 64 bits,
// then taken modulo 2^32, so that -1 arrives as 4294967295.
struct tcLuaUInt
{
    tcLuaUInt(double d) : n(static_cast<unsigned int>(static_cast<uint32_t>(static_cast<int64_t>(d)))) {}
    operator unsigned int() const { return n; }
    unsigned int n;
};
typedef tcLuaUInt _vkuint;

// An error raised by a binding; thrown, so that the binding's C++ objects
// are destroyed before the guard hands it to Lua.
struct tsLuaBindingRaise
{
    const char* sMessage;
    tolua_Error Err;
    bool bHasErr;
};
[[noreturn]] void tLuaBindingError(lua_State* L, const char* sMessage, tolua_Error* pErr);

// What a guarded call ended with; plain data, so that nothing needs
// destroying when the guard raises the Lua error.
struct tsLuaGuardOutcome
{
    bool bHasErr = false;
    tolua_Error Err{};
};
// Inside a catch handler: puts the caught exception's message on the stack.
void tLuaCatchCurrent(lua_State* L, tsLuaGuardOutcome& out);
// Raises the message on top of the stack as the binding's Lua error.
[[noreturn]] int tLuaRaiseCaught(lua_State* L, const tsLuaGuardOutcome& out);

// What a state's bindings look up on every call (the type checks passed, the
// metatables of the types pushed), kept in the state so that it ends with it.
struct tsLuaStateCache;

// The state cache of the binding that runs, for the calls it makes: a
// guarded binding carries its state's cache as its first upvalue.
class tcLuaCallCache
{
public:
    explicit tcLuaCallCache(lua_State* L) : m_pOuterState(s_pState), m_pOuterCache(s_pCache)
    {
        // Null for the variable getters, which tolua++ registers without
        // upvalues.
        if (void* p = lua_touserdata(L, lua_upvalueindex(1)))
        {
            s_pState = L;
            s_pCache = static_cast<tsLuaStateCache*>(p);
        }
    }
    ~tcLuaCallCache()
    {
        s_pState = m_pOuterState;
        s_pCache = m_pOuterCache;
    }
    tcLuaCallCache(const tcLuaCallCache&) = delete;
    tcLuaCallCache& operator=(const tcLuaCallCache&) = delete;

    // The cache of the state whose binding runs on this thread (or null).
    static tsLuaStateCache* For(lua_State* L) { return s_pState == L ? s_pCache : nullptr; }

private:
    static inline thread_local lua_State* s_pState = nullptr;
    static inline thread_local tsLuaStateCache* s_pCache = nullptr;
    lua_State* m_pOuterState;
    tsLuaStateCache* m_pOuterCache;
};

// tolua_isusertype with its answers remembered per metatable, so that a
// check passed once costs a metatable read and a compare of pointers. The
// type must be a text with static storage (the generator's literals).
int tLuaIsUserType(lua_State* L, int nIndex, const char* sType, int nDef, tolua_Error* pErr);

// tolua_tousertype for the arguments its check let through: a userdata's
// object directly, the rest (left out, nil, tables) the library's way.
inline void* tLuaToUserType(lua_State* L, int nIndex, void* pDef)
{
    if (lua_type(L, nIndex) == LUA_TUSERDATA)
        return *static_cast<void**>(lua_touserdata(L, nIndex));
    return (tolua_tousertype)(L, nIndex, pDef);
}

// A binding under its guard: exceptions become Lua errors, and the call owns
// the texts it decodes. A plain C function of its own per binding, so that
// the path without an exception costs no more than the frame's few pointers.
template <lua_CFunction F> int tLuaGuarded(lua_State* L)
{
    tLuaForgetPending(L);
    tsLuaGuardOutcome out;
    {
        tcLuaCallCache cache(L);
        tcLuaTextFrame frame;
        try
        {
            return F(L);
        }
        catch (...)
        {
            tLuaCatchCurrent(L, out);
        }
    }
    return tLuaRaiseCaught(L, out);
}

// tolua_register_gc, after which every class finalizer is in place (they
// are set aside while no object is registered for collection).
int tLuaRegisterGC(lua_State* L, int nIndex);
#define tolua_register_gc(L, n) tLuaRegisterGC(L, n)

// Registers a guarded binding (see tLuaGuarded). A binding of the list
// below is registered behind its refusal.
void tLuaGuardedFunction(lua_State* L, const char* sName, lua_CFunction fnGuarded);
// The getter comes guarded; the setter (or null) is guarded here. A variable
// of the list below is registered behind its refusal, both ways.
void tLuaGuardedVariable(lua_State* L, const char* sName, lua_CFunction fnGuardedGet, lua_CFunction set);

// A binding that can free, empty or re-root a document: a document's own
// code runs while its document is in use below it (a window, an import, a
// merge, the server), which would be left with freed nodes. Registration
// puts every one of them behind one refusal: confined code calling it on an
// object the script did not make itself fails with "'<name>' refused: a
// document's script may not <what> a document it did not make".
struct tsLuaDestroyingBinding
{
    const char* sClass;
    const char* sName;
    const char* sWhat;
};
// The list, ended by an entry whose names are null.
const tsLuaDestroyingBinding* tLuaDestroyingBindings();

class tcEvent;
// The setter of a variable that holds one of the model's events: refuses
// anything but an event, then copies what a script may change of an event
// (tcEvent::AssignScriptState). A unit that binds such a variable disables
// the generated setter and defines this one in its place:
//   QUARN_LUA_EVENT_SETTER(Evt_NodeModified)
int tLuaSetEventVariable(lua_State* L, tcEvent& target);
#define QUARN_LUA_EVENT_SETTER(NAME)                                                                                   \
    static int tolua_set_##NAME(lua_State* L) { return tLuaSetEventVariable(L, NAME); }

// True when nIndex names an element of the list; .geti and .seti of a
// position outside it give nil and change nothing.
template <class L> inline bool tLuaInRange(const L* pList, int nIndex)
{
    return nIndex >= 0 && static_cast<size_t>(nIndex) < static_cast<size_t>(pList->size());
}

// In the generated units, errors are thrown to the guard and every entry is
// registered under it.
#ifdef QUARN_TOLUA_GENERATED
#define tolua_error(L, m, e) tLuaBindingError(L, m, e)
#define tolua_function(L, n, f) tLuaGuardedFunction(L, n, &tLuaGuarded<f>)
#define tolua_variable(L, n, g, s) tLuaGuardedVariable(L, n, &tLuaGuarded<g>, s)
#define tolua_pushusertype(L, p, t) tLuaPushUserType(L, p, t)
#define tolua_isusertype(L, n, t, d, e) tLuaIsUserType(L, n, t, d, e)
#define tolua_tousertype(L, n, d) tLuaToUserType(L, n, d)
#endif
