#include "lua/vkLuaIORegistry.h"

#include "lua/vkLuaBindingSupport.h"

#include "foundation/vkLog.h"
#include "io/vkIORegistry.h"

#include <cwchar>

namespace
{
// The sizes of an entry's fixed tag and name fields, without the end mark.
const size_t g_nMaxTag = 63;
const size_t g_nMaxName = 127;

// The messages are literals: the raised error keeps only their address.
void tCheckEntry(lua_State* L, const char* sRefusal, const char* sError, int nFlags, const wchar_t* sTag,
                 const wchar_t* sName)
{
    if (!nFlags)
        tLuaBindingError(L, sRefusal, nullptr);
    tolua_Error err{};
    err.array = 0;
    if (std::wcslen(sTag) > g_nMaxTag)
    {
        err.index = 4;
        err.type = "a tag of at most 63 characters";
        tLuaBindingError(L, sError, &err);
    }
    if (std::wcslen(sName) > g_nMaxName)
    {
        err.index = 5;
        err.type = "a name of at most 127 characters";
        tLuaBindingError(L, sError, &err);
    }
}
}

namespace luaio
{
void RegisterIO(tcIORegistry* self, lua_State* L, const _tGUID& id, int nFlags, const wchar_t* sTag,
                const wchar_t* sName, IO_ALLOCATER pAllocate, IO_SELECTDATASOURCE pSelect)
{
    tCheckEntry(L, "'RegisterIO' refused: an entry needs flags", "#ferror in function 'RegisterIO'.", nFlags, sTag, sName);
    if (!pAllocate)
        tLuaBindingError(L, "'RegisterIO' refused: no allocate procedure", nullptr);
    self->RegisterIO(id, nFlags, sTag, sName, pAllocate, pSelect);
}

void RegisterExporter(tcIORegistry* self, lua_State* L, const _tGUID& id, int nFlags, const wchar_t* sTag,
                      const wchar_t* sName, IO_EXPORTPROC pExport, IO_SELECTDATASOURCE pSelect)
{
    tCheckEntry(L, "'RegisterExporter' refused: an entry needs flags", "#ferror in function 'RegisterExporter'.", nFlags, sTag, sName);
    if (!pExport)
        tLuaBindingError(L, "'RegisterExporter' refused: no export procedure", nullptr);
    self->RegisterExporter(id, nFlags, sTag, sName, pExport, pSelect);
}

// The procedure fills a string of the binding's own, never the script's text.
bool SelectDatasource(tcIORegistry* self, const _tGUID& id, std::wstring& sDatasource)
{
    std::wstring sChosen = sDatasource;
    const bool bOK = self->SelectDatasource(id, sChosen);
    sDatasource = sChosen;
    return bOK;
}
}

void tLuaDeleteBound(tcIORegistry* p)
{
    if (p && p == g_pIORegistry)
    {
        vkLogError(L"The program's IO registry is not deleted");
        return;
    }
    delete p;
}

int tolua_apibind_tcIORegistry_GetIOType00(lua_State* L)
{
    tolua_Error err{};
    if (!tolua_isusertype(L, 1, "const tcIORegistry", 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        tLuaBindingError(L, "#ferror in function 'GetIOType'.", &err);
    const auto* self = static_cast<const tcIORegistry*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in function 'GetIOType'", nullptr);
    const double d = tolua_tonumber(L, 2, 0);
    if (!(d >= 0 && d < self->GetNumIO()))
    {
        lua_pushnil(L);
        return 1;
    }
    void* p = new _tGUID(self->GetIOType(static_cast<int>(d)));
    tolua_pushusertype(L, p, "tGUID");
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int tolua_set_g_pIORegistry_ptr(lua_State* L)
{
    tolua_Error err{};
    if (tolua_isvaluenil(L, 2, &err) || !tolua_isusertype(L, 2, "tcIORegistry", 0, &err))
        tLuaBindingError(L, "#vinvalid type in variable assignment.", &err);
    auto* p = static_cast<tcIORegistry*>(tolua_tousertype(L, 2, nullptr));
    if (p == g_pIORegistry)
        return 0;
    // Lua would collect a registry of its own, and the program keeps using
    // whichever registry this names: only one the script made with new
    // passes, and it is the program's from then on.
    if (!p || !tLuaTakeScriptOwned(p))
        tLuaBindingError(L, "'g_pIORegistry' refused: the registry is not the script's own", nullptr);
    // The old registry stays alive: allocated IO objects and callers may
    // still refer to its entries.
    g_pIORegistry = p;
    return 0;
}
