// The checked forms of the IO registry bindings. They differ from the
// registry where a script could otherwise end the process or leave the
// program without a registry:
// - flags 0 raise a Lua error (the registry would assert); tags over 63 and
//   names over 127 characters are refused with the argument error;
// - SelectDatasource gives the chosen text back in its own string;
// - GetIOType outside the list gives nil;
// - g_pIORegistry takes only the registry it holds or one the script made
//   with new (which the program then owns), and the program's registry is
//   never deleted from a script.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "foundation/vkGUID.h"
#include "io/vkIORegistry.h"

#include <string>

struct lua_State;

namespace luaio
{
void RegisterIO(tcIORegistry* self, lua_State* L, const _tGUID& id, int nFlags, const wchar_t* sTag,
                const wchar_t* sName, IO_ALLOCATER pAllocate, IO_SELECTDATASOURCE pSelect);
void RegisterExporter(tcIORegistry* self, lua_State* L, const _tGUID& id, int nFlags, const wchar_t* sTag,
                      const wchar_t* sName, IO_EXPORTPROC pExport, IO_SELECTDATASOURCE pSelect);
bool SelectDatasource(tcIORegistry* self, const _tGUID& id, std::wstring& sDatasource);
}

void tLuaDeleteBound(tcIORegistry* p);

int tolua_apibind_tcIORegistry_GetIOType00(lua_State* L);
int tolua_set_g_pIORegistry_ptr(lua_State* L);

#ifdef QUARN_TOLUA_GENERATED
using namespace luaio;
#define TOLUA_DISABLE_tolua_apibind_tcIORegistry_GetIOType00
#define TOLUA_DISABLE_tolua_set_g_pIORegistry_ptr
#endif
