// What the generated bindings of the scripting API's packages include: the
// bound classes, the converters of wide texts, and the accessors written by
// hand where a bound name is not a plain member (node IDs, element names,
// headwords) or a write must be checked (colours). Included only by the
// generated units.
#pragma once

#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkLuaCurrent.h"

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include <string>

// std::wstring values travel as UTF-8 Lua strings.
void tLuaPushWString(lua_State* L, void* pText, const char* sType);
int tLuaIsWString(lua_State* L, int nIndex, const char* sType, int nDef, tolua_Error* pErr);
// A pointer to a per-thread text holding the value; valid until the next
// call.
void* tLuaToWString(lua_State* L, int nIndex, int nDef);

#define TOLUA_DISABLE_tolua_get_tcNode_unsigned_ID
#define TOLUA_DISABLE_tolua_get_tcNode_ElementName
#define TOLUA_DISABLE_tolua_get_tcEntry_LemmaSign
#define TOLUA_DISABLE_tolua_get_tcAttribute_unsigned_ID
#define TOLUA_DISABLE_tolua_get_tcAttribute_Name
#define TOLUA_DISABLE_tolua_set_tcStyle_sColourF
#define TOLUA_DISABLE_tolua_set_tcStyle_sColourB

int tolua_get_tcNode_unsigned_ID(lua_State* L);
int tolua_get_tcNode_ElementName(lua_State* L);
int tolua_get_tcEntry_LemmaSign(lua_State* L);
int tolua_get_tcAttribute_unsigned_ID(lua_State* L);
int tolua_get_tcAttribute_Name(lua_State* L);
// Colours go through the style's checked setter: six hexadecimal digits or
// nothing.
int tolua_set_tcStyle_sColourF(lua_State* L);
int tolua_set_tcStyle_sColourB(lua_State* L);
