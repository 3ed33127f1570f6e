/*
 * Owns the process's single Lua state: its creation and closing, its memory accounts, and the
 * chunks compiled into its registry. Lua_Init must run first; without a state, compiling returns
 * an empty key and running returns -1. A compiled chunk is reached by the key that Precompile
 * returns, and ExecCompiled looks it up again on each run. Lua's error messages are cut to a fixed
 * length on their way to the log.
 */
#include "scripting/vkLua.h"
#include "scripting/vkLuaConfined.h"

#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "scripting/vkLuaBinding.h"
#include "scripting/vkLuaExecute.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>

lua_State* g_pLua = nullptr;

namespace
{
std::atomic<unsigned long long> g_nHandOuts{0};
}

void tLuaNoteHandOut() { g_nHandOuts.fetch_add(1, std::memory_order_relaxed); }

unsigned long long tLuaHandOuts() { return g_nHandOuts.load(std::memory_order_relaxed); }

namespace
{
// Keys are never reused while the process runs, failed compilations
// included.
int g_nNextChunkNumber = 1;
}

namespace
{
// The state's allocator. Lua 5.1 passes a new block's old size as 0 and
// never expects a free or a shrink to fail, so only growth is refused.
void* tLuaAllocate(void* pUser, void* pBlock, size_t nOld, size_t nNew)
{
    tsLuaMemory* pMemory = static_cast<tsLuaMemory*>(pUser);
    if (nNew == 0)
    {
        std::free(pBlock);
        pMemory->nInUse -= nOld;
        return nullptr;
    }
    if (nNew > nOld)
    {
        // A block's old size is part of nInUse, so subtracting first cannot wrap. With a cap of
        // 1000 and 900 in use, growing a block from 100 to 200 just fits, while 250 would make
        // 1050 and is refused.
        if (pMemory->nCap > 0 && pMemory->nInUse - nOld + nNew > pMemory->nCap)
        {
            pMemory->bRefused = true;
            tLuaNoteMemoryRefused();
            return nullptr;
        }
        pMemory->nGrown += nNew - nOld;
    }
    void* p = std::realloc(pBlock, nNew);
    if (p)
        pMemory->nInUse = pMemory->nInUse - nOld + nNew;
    return p;
}

void tCloseState()
{
    void* pUser = nullptr;
    lua_Alloc fAlloc = lua_getallocf(g_pLua, &pUser);
    // Closing frees every block through the state's allocator, and tLuaAllocate still writes to
    // the accounts then, so they are deleted only afterwards, through the pointer fetched above.
    lua_close(g_pLua);
    g_pLua = nullptr;
    if (fAlloc == &tLuaAllocate)
        delete static_cast<tsLuaMemory*>(pUser);
}
}

tsLuaMemory* tLuaMemoryOf(lua_State* L)
{
    void* pUser = nullptr;
    return L && lua_getallocf(L, &pUser) == &tLuaAllocate ? static_cast<tsLuaMemory*>(pUser) : nullptr;
}

std::wstring tLuaText(lua_State* L, int nIndex)
{
    size_t nLen = 0;
    const char* s = lua_tolstring(L, nIndex, &nLen);
    return s ? tFromUTF8(std::string(s, nLen)) : std::wstring();
}

std::wstring tLuaMessageText(lua_State* L, int nIndex)
{
    size_t nLen = 0;
    const char* s = lua_tolstring(L, nIndex, &nLen);
    if (!s)
        return std::wstring();
    // Characters are counted by their lead bytes, so that the cut falls
    // between two of them and the text is read no further than it.
    size_t nChars = 0;
    size_t nCut = 0;
    // The count is compared before it is raised, so the loop stops on the lead byte of character
    // 4097. For 5000 ASCII letters nCut is 4096 and nMore becomes 904.
    for (; nCut < nLen; ++nCut)
        if ((static_cast<unsigned char>(s[nCut]) & 0xC0) != 0x80 && nChars++ == kLuaMessageChars)
            break;
    if (nCut == nLen)
        return tFromUTF8(std::string(s, nLen));
    size_t nMore = 0;
    for (size_t i = nCut; i < nLen; ++i)
        nMore += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return tFromUTF8(std::string(s, nCut)) + L"\u2026 (" + std::to_wstring(nMore) + L" more characters)";
}

std::wstring tLuaCutText(const std::wstring& sText)
{
    if (sText.size() <= kLuaMessageChars)
        return sText;
    return sText.substr(0, kLuaMessageChars) + L"\u2026 (" + std::to_wstring(sText.size() - kLuaMessageChars) +
           L" more characters)";
}

void Lua_Init()
{
    // tLuaOpenScriptingAPI takes this lock again further down, so the mutex must admit the thread
    // that already holds it.
    tcLuaLock lock(tLuaMutex());
    // A second start-up begins with a fresh state, as the first did.
    if (g_pLua)
        tCloseState();
    tsLuaMemory* pMemory = new tsLuaMemory;
    g_pLua = lua_newstate(&tLuaAllocate, pMemory);
    if (!g_pLua)
    {
        delete pMemory;
        return;
    }
    // Lua calls this for an error outside any protected call and ends the process once it returns,
    // so the message is logged here or lost.
    lua_atpanic(g_pLua, [](lua_State* L) -> int {
        vkLogError(L"Lua panic: %s", tLuaMessageText(L, -1).c_str());
        return 0;
    });
    luaL_openlibs(g_pLua);
    // Taken before any script can change the libraries.
    tLuaPushSafeGlobals(g_pLua);
    lua_pop(g_pLua, 1);
    tLuaOpenScriptingAPI(g_pLua);
}

void Lua_Done()
{
    tcLuaLock lock(tLuaMutex());
    if (g_pLua)
        tCloseState();
}

std::string tcLuaCompiler::Precompile(const std::wstring& sScript)
{
    tcLuaLock lock(tLuaMutex());
    char sKey[32];
    std::snprintf(sKey, sizeof sKey, "wq%d", g_nNextChunkNumber++);
    lua_State* L = g_pLua;
    if (!L)
        return std::string();

    const std::string sUTF8 = tToUTF8(sScript);
    // The key goes below the chunk, the order lua_settable wants; on an error the message takes
    // the chunk's place, hence two values to pop.
    lua_pushstring(L, sKey);
    if (luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "") == 0)
    {
        lua_settable(L, LUA_REGISTRYINDEX);
        return sKey;
    }
    const std::wstring sMessage = tLuaMessageText(L, -1);
    lua_pop(L, 2);
    vkLogVisibleWarning(L"Lua compile error: %s", sMessage.c_str());
    vkLogVisibleWarning(L"%s", sScript.c_str());
    return std::string();
}

int tcLuaCompiler::ExecCompiled(const std::string& sKey)
{
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (sKey.empty() || !L)
        return -1;
    const int nTop = lua_gettop(L);
    lua_pushlstring(L, sKey.data(), sKey.size());
    // A key unknown to this state yields nil, and calling nil fails like any runtime error, with a
    // warning and a nonzero code.
    lua_gettable(L, LUA_REGISTRYINDEX);
    const int nResult = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (nResult != 0 && lua_tostring(L, -1))
    {
        const std::wstring sMessage = tLuaMessageText(L, -1);
        vkLogVisibleWarning(L"Lua call error:%s", sMessage.c_str());
    }
    lua_settop(L, nTop);
    return nResult;
}

void tcLuaCompiler::DeleteCompiled(const std::string&) {}

int tcLua::CollectGarbage() { return g_pLua ? lua_gc(g_pLua, LUA_GCCOLLECT, 0) : 0; }

int tcLua::GetStackSize() { return g_pLua ? lua_gettop(g_pLua) : 0; }

void tcLua::LogStack() {}
