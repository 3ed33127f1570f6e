// The checked forms of the filter and sort bindings. They differ from the
// library where a script could otherwise make it read memory it does not
// own or free an object twice:
// - a configuration block is read only from block data of at least that
//   size (tcBlock:GetData) or from the method's own block;
// - a sort method's identifier comes back as a copy: it lies at the
//   method's own address, where tolua++ would retype the method's object;
// - a sort method takes only a sort object the script owns (made with new);
//   the one it held stays alive, since sections may still use it.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"

#include <set>
#include <string>
#include <vector>

struct lua_State;

namespace luafiltersort
{
bool Pass(tcFilter* self, tcNode* pNode);
bool Pass(tcFilter* self, tcNode* pNode, std::vector<tsHighlight>& aHighlights);
void Optimise(tcFilter* self);
_tGUID GetID(const tcSortMethod* self);
std::wstring GetName(const tcSortMethod* self);
bool InitUsingCfgData(tcSortMethod* self, lua_State* L, void* pBlock, unsigned int nSize);
void SetCfgData(tcSortMethod* self, lua_State* L, void* pBlock, unsigned int nSize);
void* GetCfgData(const tcSortMethod* self);
void SetSort(tcSortMethod* self, lua_State* L, tcSort* pSort);
int InitializeSort(tcSort* self, lua_State* L, void* pBlock, unsigned int nSize);
}

#ifdef QUARN_TOLUA_GENERATED
using namespace luafiltersort;
using std::set;
#endif
