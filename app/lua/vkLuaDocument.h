// The checked forms of the document bindings that the generated API calls
// in place of the model operations of the same names. They differ from the
// model only where a script could otherwise end the process or free an
// object twice:
// - CreateDoc and Destroy on a document that still holds a tree delete the
//   tree first, since they replace the schema its nodes point into;
// - indexes outside a list give nil or change nothing;
// - a style set or sort method is handed to the document only when the
//   script owns it (made with new), since the document deletes it later;
// - a block copies bytes only from block data of at least that size;
// - confined code (a document's own scripts) may not empty or destroy a
//   document it did not make, the one running it above all, and reaches no
//   user management: both raise a script error.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "foundation/vkGUID.h"

#include <string>
#include <vector>

struct lua_State;
class tcBlock;
class tcCDATA;
class tcDocument;
class tcErrorNode;
class tcLanguage;
class tcNode;
class tcOrder;
class tcSortMethod;
class tcStyles;
class tcText;
class tcUserManager;

namespace luadoc
{
void CreateDoc(tcDocument* self, std::wstring& sDocType);
void Destroy(tcDocument* self);
void DeleteDoc(tcDocument* self);
tcUserManager* GetUserManager(tcDocument* self);
tcText* AllocateTextNode(tcDocument* self);
tcCDATA* AllocateCDataNode(tcDocument* self);
tcErrorNode* AllocateErrorNode(tcDocument* self);
// Nil without a root, past the last section, or for a root that is no
// section list.
tcLanguage* GetSection(tcDocument* self, unsigned int nIndex);
tcStyles* GetStyleSet(tcDocument* self, unsigned int nIndex);
void AddStyleSet(tcDocument* self, lua_State* L, tcStyles* pStyles);
void DeleteStyleSet(tcDocument* self, unsigned int nIndex);
void SwopStyleSets(tcDocument* self, int nFirst, int nSecond);
tcOrder* GetOrderByIndex(tcDocument* self, unsigned int nIndex);
void CreateEmptyVantorDTD(tcDocument* self);
void CreateEmptyTermDTD(tcDocument* self);
void CreateDefaultVantorDTD(tcDocument* self);
void CreatePOSAndLabelLists(tcDocument* self);
void CreateNounClassList(tcDocument* self);
void CreateXMLPredefinedEntities(tcDocument* self);
void CreateDefaultEntities(tcDocument* self);
void CreateDefaultPOSs(tcDocument* self);
void CreateDefaultLabelSets(tcDocument* self);
void SetupDefaultAutonumbering(tcDocument* self);
void CreateDefaultRefLabels(tcDocument* self);
void SetBlock(tcDocument* self, lua_State* L, _tGUID guid, unsigned int nBlockNum, const wchar_t* sName, void* pData,
              unsigned int nSize);
void SetBlockLoad(tcDocument* self, lua_State* L, _tGUID guid, unsigned int nBlockNum, const wchar_t* sName,
                  void* pData, unsigned int nSize);
const tcBlock* GetBlock(const tcDocument* self, unsigned int nIndex);
const tcBlock* GetBlockByID(tcDocument* self, _tGUID guid, unsigned int nBlockNum);
void AddSortMethod(tcDocument* self, lua_State* L, tcSortMethod* pMethod);
tcSortMethod* GetSortMethod(tcDocument* self, unsigned int nIndex);
void DeleteSortMethod(tcDocument* self, unsigned int nIndex);
}

// The deleted trees are the document's private list: read and assigned
// through its accessor.
int tolua_get_tcDocument_m_apDeleted(lua_State* L);
int tolua_set_tcDocument_m_apDeleted(lua_State* L);

#ifdef QUARN_TOLUA_GENERATED
using namespace luadoc;
#define TOLUA_DISABLE_tolua_get_tcDocument_m_apDeleted
#define TOLUA_DISABLE_tolua_set_tcDocument_m_apDeleted
#endif
