// The scripting API's bindings against bare Lua C functions in the same
// state and run: reads of gCurrentNode and size calls of a list against a
// plain C function returning a light pointer or a number; filling and
// reading a list of entry pointers; and the delivery of triggers to Lua
// handlers (compiled once per text) against compiling each handler's text
// on every delivery.
#include "lua/vkLuaAPI.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "vkBenchLua.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

// Times the program's Lua bindings against hand-written functions in the same Lua state and prints
// one line per comparison with a verdict on its target. main takes the Lua mutex, registers the
// extra tolua++ bindings and then runs the call, list and event measurements in turn. The
// registration has to come first because chunks of the call measurement use its names. The
// measurements hand their test entry to Lua through the globals gCurrentNode and gCurrentEntry.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <string>
#include <vector>

using qbench::Out;

namespace
{
int tBarePointer(lua_State* L)
{
    // A light userdata is just the pointer value, so Lua allocates no object for it; that makes
    // this the cheapest way to hand a pointer to a script.
    lua_pushlightuserdata(L, gCurrentNode);
    return 1;
}

int tBareNumber(lua_State* L)
{
    lua_pushnumber(L, 3);
    return 1;
}

// The generator's bindings of the same two calls, without the API's guard
// and reference record: the floor that tolua++ itself sets.
int tUnguardedCurrentNode(lua_State* L)
{
    tolua_pushusertype(L, gCurrentNode, "tcNode");
    return 1;
}

int tUnguardedSize(lua_State* L)
{
    tolua_Error err;
    // Argument 1 must be the vector and there must be no argument 2, so calling with a dot instead
    // of a colon, or with an extra argument, fails here before the pointer is used.
    if (!tolua_isusertype(L, 1, "const vector<int>", 0, &err) || !tolua_isnoobj(L, 2, &err))
    {
        // tolua_error raises a Lua error and does not come back, so the return below it is not
        // reached.
        tolua_error(L, "#ferror in function 'size'.", &err);
        return 0;
    }
    const std::vector<int>* self = static_cast<const std::vector<int>*>(tolua_tousertype(L, 1, 0));
    if (!self)
        tolua_error(L, "invalid 'self' in function 'size'", nullptr);
    tolua_pushnumber(L, static_cast<lua_Number>(self->size()));
    return 1;
}

void tRegisterUnguarded(lua_State* L)
{
    // The 0 tells tolua_module not to install a metatable for variables, so reading
    // unguardedCurrentNode relies on the globals table already having one. Each tolua_beginmodule
    // pushes a table that its tolua_endmodule pops, so the calls must stay paired.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_variable(L, "unguardedCurrentNode", &tUnguardedCurrentNode, nullptr);
    tolua_beginmodule(L, "vector_int_");
    tolua_function(L, "unguardedSize", &tUnguardedSize);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

void tCallRows(lua_State* L)
{
    const int n = 1000000;
    tcEntry entry;
    gCurrentNode = &entry;
    lua_register(L, "barePointer", &tBarePointer);
    lua_register(L, "bareNumber", &tBareNumber);
    // The chunks differ only in the expression assigned to x, so the loop's own cost is in each
    // figure and pulls the ratios towards 1. Time per call is ms * 1000 / n: 50 ms for 1,000,000
    // reads is 0.05 us.
    const std::string sLoop = "local x for i = 1, " + std::to_string(n) + " do x = ";
    const double dBareRead = qbench::tRunChunkMs(L, sLoop + "barePointer() end");
    const double dRead = qbench::tRunChunkMs(L, sLoop + "gCurrentNode end");
    const double dRawRead = qbench::tRunChunkMs(L, sLoop + "unguardedCurrentNode end");
    Out("gCurrentNode reads: %d in %.1f ms (%.3f us each), bare C function %.1f ms: ratio %.2f (target <= 3, "
        "< 0.3 us): %s; unguarded generated binding %.1f ms: ratio %.2f\n",
        n, dRead, dRead * 1000.0 / n, dBareRead, dRead / dBareRead,
        qbench::Verdict(dRead / dBareRead <= 3 && dRead * 1000.0 / n < 0.3), dRawRead, dRawRead / dBareRead);

    // Creating the list is part of each of the three chunks, the bare one included, so it does not
    // favour any side. size() gives 1 here and bareNumber() gives 3; only the cost of the call is
    // compared, not the value.
    const std::string sList = "local l = vector_int_() l:push_back(1) local x for i = 1, " + std::to_string(n) +
                              " do x = ";
    const double dBareSize = qbench::tRunChunkMs(L, sList + "bareNumber() end");
    const double dSize = qbench::tRunChunkMs(L, sList + "l:size() end");
    const double dRawSize = qbench::tRunChunkMs(L, sList + "l:unguardedSize() end");
    Out("size calls: %d in %.1f ms (%.3f us each), bare C function %.1f ms: ratio %.2f (target <= 3, < 0.3 us): %s; "
        "unguarded generated binding %.1f ms: ratio %.2f\n",
        n, dSize, dSize * 1000.0 / n, dBareSize, dSize / dBareSize,
        qbench::Verdict(dSize / dBareSize <= 3 && dSize * 1000.0 / n < 0.3), dRawSize, dRawSize / dBareSize);
    // entry ends with this function, so the global must not go on pointing at it.
    gCurrentNode = nullptr;
}

void tListRow(lua_State* L)
{
    tcEntry entry;
    gCurrentEntry = &entry;
    // The global is read once into the local e, so its getter is not timed per element. The vector
    // is indexed from 0 to 99999 and the table below from 1 to 100000, which is the same number of
    // reads.
    const double dList = qbench::tRunChunkMs(L, "local l = vector_tcEntry__() local e = gCurrentEntry for i = 1, 100000 do "
                                   "l:push_back(e) end local x for i = 0, 99999 do x = l[i] end");
    const double dTable = qbench::tRunChunkMs(L, "local l = {} local e = gCurrentEntry for i = 1, 100000 do "
                                    "l[#l + 1] = e end local x for i = 1, 100000 do x = l[i] end");
    Out("vector_tcEntry__: 10^5 push_back and reads in %.1f ms, Lua table %.1f ms: ratio %.2f (target < 50 ms): %s\n",
        dList, dTable, dList / dTable, qbench::Verdict(dList < 50));
    gCurrentEntry = nullptr;
}

void tEventRow(lua_State* L)
{
    const int n = 10000;
    int dummy = 0;
    tcEvent event(L"Evt_Bench");
    const wxString sA = L"function EventHandler(e, k, a, b) hits = (hits or 0) + 1 end";
    const wxString sB = L"function EventHandler(e, k, a, b) other = (other or 0) + 1 end";
    event.AddLuaHandler(&event, sA);
    event.AddLuaHandler(&dummy, sB);
    const double dCached = qbench::tBestMs(3, [&] {
        for (int i = 0; i < n; ++i)
            event.Trigger(nullptr, nullptr);
    });
    // The same work with each text compiled on every delivery.
    const std::string aTexts[] = {std::string(sA.utf8_str()), std::string(sB.utf8_str())};
    const double dCompiled = qbench::tBestMs(3, [&] {
        for (int i = 0; i < n; ++i)
            for (const std::string& s : aTexts)
            {
                // Running the loaded chunk only defines the global EventHandler, so it must run
                // before the function is fetched and called. Both texts define that same name, so
                // load, run, fetch and call have to be finished for one text before the next.
                luaL_loadbuffer(L, s.data(), s.size(), "EventHandler");
                lua_pcall(L, 0, 0, 0);
                lua_getglobal(L, "EventHandler");
                lua_pushnil(L);
                lua_pushnil(L);
                lua_pushnil(L);
                lua_pushnil(L);
                lua_pcall(L, 4, 1, 0);
                // The handler returns nothing, but asking for 1 result makes Lua push nil, and a
                // failing call leaves one error message instead. One pop keeps the stack level in
                // both cases.
                lua_pop(L, 1);
            }
    });
    // One Trigger counts as two deliveries, one per handler: 100 ms for 10,000 triggers is 100 *
    // 1000 / 20,000 = 5 us each.
    const double dPer = dCached * 1000.0 / (2.0 * n);
    Out("Lua handlers: 2 x %d deliveries in %.1f ms (%.2f us each; target < 10 us): %s, compiling each time %.1f ms: "
        "ratio %.2f\n",
        n, dCached, dPer, qbench::Verdict(dPer < 10), dCompiled, dCached / dCompiled);

}
}

int main()
{
    lua_State* L = qbench::tBenchLuaState();
    if (!L)
        return 1;
    tcLuaLock lock(tLuaMutex());
    tRegisterUnguarded(L);
    tCallRows(L);
    tListRow(L);
    tEventRow(L);
    return 0;
}
