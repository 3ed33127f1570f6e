#include "lua/vkLuaAPI.h"

#include "lua/vkLuaNodeBindings.h"
#include "lua/vkLuaOwnership.h"
#include "lua/vkLuaSchema.h"
#include "lua/vkLuaStyles.h"
#include "lua/vkLuaTextHelpers.h"

#include "foundation/vkLog.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBinding.h"
#include "scripting/vkLuaExecute.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <algorithm>
#include <string>
#include <vector>

// The generated registration (api.pkg).
int tolua_apibind_open(lua_State* L);

namespace
{
std::vector<tfLuaPackageOpen>& tAddedPackages()
{
    static std::vector<tfLuaPackageOpen> s_aPackages;
    return s_aPackages;
}

// Every type name a binding of the API tests or pushes, in the order the
// API declares them, before any class is registered.
const char* const g_asUserTypes[] = {
    "tcLabelSet",
    "tcEntry",
    "tcProperty",
    "vector<tcCompareHighlight>",
    "tcStrCmp",
    "vector<double>",
    "vector<tcNode*>",
    "vector<vector<vkUINT> >",
    "wxBitmap",
    "tcSubentry",
    "tcElementOrderItems",
    "tcLanguage",
    "tcMask",
    "vector<tcSection>",
    "vector<tsHighlight>",
    "tcNode",
    "tcDocument",
    "tcElement",
    "vector<tcMatch>",
    "vector<tcReferences*>",
    "tcSection",
    "tUTF32CHAR",
    "tcEvent",
    "tcAttributeDesc",
    "tcProperties",
    "vector<tcAutoNumber>",
    "IO_ALLOCATER",
    "tcEventReemit",
    "vector<tcSortedEntry*>",
    "tcCheckout",
    "tcCDATA",
    "tcSpecialType",
    "tcChildRelation",
    "tcDTD",
    "intptr_t",
    "tcFieldsList",
    "tcRefType",
    "vector<tcField>",
    "tcAppContext",
    "IO_EXPORTPROC",
    "SFormat",
    "vector<string>",
    "tcBlock",
    "tcIORegistry",
    "tcSleep",
    "tcApplication",
    "tcOrder",
    "tcRefLabelSet",
    "vector<int>",
    "wxInputStream",
    "vector<vkID>",
    "CCorpus",
    "tcElementNode",
    "wxMenu",
    "tGUID",
    "tcStyleAttribute",
    "tcErrorNode",
    "tcOrderPCDATA",
    "tcMatch",
    "tcVar",
    "tcDocumentBase",
    "tcDictionary",
    "teChangedStatus",
    "vector<wxString>",
    "set<int>",
    "tcFilter",
    "tcOrderElement",
    "IO_SELECTDATASOURCE",
    "tsSearchContext",
    "tcStyleElement",
    "tcStyle",
    "tcEventSuppressor",
    "tcUserManager",
    "tcTableCell",
    "tcDiff",
    "vkPROC_EVENTHANDLER",
    "vkUINT64",
    "wxDateTime",
    "tcSortedEntry",
    "vector<tcElement*>",
    "tcCompareHighlight",
    "set<tcNode*>",
    "tcSortMethod",
    "vector<tcEntry>",
    "tcCloneContext",
    "tcBorder",
    "tcRef",
    "tcSort",
    "tTEXT_HANDLE",
    "tcField",
    "tINT64",
    "tcCloneContext::tcField",
    "vector<tcSpecialType>",
    "tcOrderAttribute",
    "vector<tcFieldsList>",
    "pair<int,int>",
    "tcEntity",
    "vector<tcAttributeDesc>",
    "tcMasks",
    "vector<tcFilter*>",
    "vector<tcElement>",
    "vector<tcAttribute*>",
    "tcOrderItem",
    "vector<tcAttribute>",
    "vector<tcElementNode>",
    "vector<tcElementNode*>",
    "tcVantorAppContext",
    "vector<tcEntry*>",
    "tcAttribute",
    "vector<tcCloneContext::tcField>",
    "tcFetch",
    "tcIO",
    "SExportOptions",
    "tcAutoNumber",
    "wxWindow",
    "tcEventFreezer",
    "tcExportInfo",
    "tcText",
    "tcAttrList",
    "CText",
    "tsCompareContext",
    "tcProgress",
    "vector<vkUINT>",
    "wxOutputStream",
    "tcStyles",
    "tcReferences"};

const char* const g_asSystemReaching[] = {"tShellExecute", "tFindAllFiles", "tGetDropboxPath", "tLoadSortPlugin",
                                          "tSaveSortPlugin", "tCURLInit", "tCURLDone", "tGetURL",
                                          "tCreateFakeRandomFile", "tExecJavascript", "tWebSearch",
                                          "tWebImageSearch", "tcFetch", "tLuaBreakpoint", "CText", "CCorpus",
                                          "tStressTestsStart", "tStressTestsStop",
                                          "tStressTests_AddProgrammedAction",
                                          // Methods, written as class table and name.
                                          "tcIO.SaveAs", "tcIO.ExportDictionary", nullptr};
}

namespace
{
// Script arguments of an API type (a hook's document, an event's node) go
// through the API's own push, which forgets the objects destroyed on other
// threads before it looks their address up; others stay light user data.
void tPushUserObject(lua_State* L, void* pObject, const char* sType)
{
    if (pObject && sType && *sType)
    {
        luaL_getmetatable(L, sType);
        const bool bKnown = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (bKnown)
        {
            tLuaPushUserType(L, pObject, sType);
            return;
        }
    }
    lua_pushlightuserdata(L, pObject);
}
}

int tLuaRegisterAPI()
{
    tcLuaLock lock(tLuaMutex());
    tLuaSkipLibraryPackage();
    lua_State* L = g_pLua;
    if (!L)
    {
        vkLogError(L"The scripting API is not available: no Lua state");
        return 0;
    }
    tLuaInstallOwnership();
    tLuaInstallNodeScriptGate();
    const int nResult = tolua_api_open(L);
    tLuaSetUserObjectPusher(&tPushUserObject);
    return nResult;
}

namespace
{
int tCollectInt64(lua_State* L)
{
    delete static_cast<tINT64*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The collector of a type's metatable, or none; the metatable is popped.
lua_CFunction tCollectorOf(lua_State* L, const char* sType)
{
    luaL_getmetatable(L, sType);
    lua_CFunction f = nullptr;
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        f = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return f;
}

void tSetCollector(lua_State* L, const char* sType, lua_CFunction f)
{
    luaL_getmetatable(L, sType);
    if (lua_istable(L, -1))
    {
        lua_pushstring(L, ".collector");
        lua_pushcfunction(L, f);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// tolua++ looks a collector up in the object's own metatable only, and keeps
// a class's in the class's: a copy pushed as the const type, or a value of a
// type the package declares no class for, would go to its default
// collector, which frees with free() what the bindings made with new.
void tLuaCompleteCollectors(lua_State* L)
{
    for (const char* sType : {"tINT64", "const tINT64"})
        tSetCollector(L, sType, &tCollectInt64);
    for (const char* sType : g_asUserTypes)
    {
        lua_CFunction f = tCollectorOf(L, sType);
        const std::string sConst = std::string("const ") + sType;
        if (f && !tCollectorOf(L, sConst.c_str()))
            tSetCollector(L, sConst.c_str(), f);
    }
}
}

int tolua_api_open(lua_State* L)
{
    tolua_open(L);
    for (const char* sType : g_asUserTypes)
        tolua_usertype(L, sType);
    const int nResult = tolua_apibind_open(L);
    for (tfLuaPackageOpen fOpen : tAddedPackages())
        fOpen(L);
    tLuaRegisterValueCollectors(L);
    tLuaRegisterDateCollector(L);
    tLuaCompleteCollectors(L);
    return nResult;
}

void tLuaAddPackage(tfLuaPackageOpen fOpen)
{
    std::vector<tfLuaPackageOpen>& aPackages = tAddedPackages();
    if (fOpen && std::find(aPackages.begin(), aPackages.end(), fOpen) == aPackages.end())
        aPackages.push_back(fOpen);
}

const char* const* tLuaSystemReachingGlobals() { return g_asSystemReaching; }
