// The checked forms of the schema bindings (tcDTD, tcElement, tcAttrList,
// tcLabelSet, tcBlock) that the generated API calls in place of the model
// members of the same names. They differ from the members only where a
// script could otherwise corrupt or free what others use:
// - objects handed to an owner must be the script's own (made by new and not
//   yet handed on); anything else is refused with a Lua error;
// - positions outside their lists give nil, 0 or "" and change nothing;
// - a document's schema keeps element types and attribute definitions that
//   its nodes, styles and output orders still use (the delete answers
//   false), and a deleted list is first detached from its attributes;
// - a block copies bytes only from an address its GetData handed out, still
//   holding at least the size asked for.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "foundation/vkGUID.h"
#include "model/vkElement.h"

struct lua_State;
class tcAttrList;
class tcBlock;
class tcDocument;
class tcDTD;
class tcLabelSet;
class tcRefLabelSet;
class tcRefType;

// The scripting API's name of the 16-byte identifier.
typedef _tGUID tGUID;

// Gives the identifier type, which has no class entry, the collector that
// matches how the bindings make its by-value results (new).
void tLuaRegisterValueCollectors(lua_State* L);

// Whether a document's nodes (its tree, clipboard and deleted trees), styles
// or output orders refer to the element type.
bool tLuaElementInUse(tcDocument* pDoc, const tcElement* pElement);
// Whether a document's styles or output orders refer to the definition.
bool tLuaAttributeInUse(tcDocument* pDoc, const tcAttribute* pAttribute);

namespace luaschema
{
// tcDTD
bool Destroy(tcDTD* self);
bool DeleteElement(tcDTD* self, tcElement* pElement);
void AddElement(tcDTD* self, lua_State* L, tcElement* pElement);
void AddElementLoad(tcDTD* self, lua_State* L, tcElement* pElement);
void SwopElements(tcDTD* self, int n1, int n2);
void AddAttrList(tcDTD* self, lua_State* L, tcAttrList* pList);
void AddAttrListLoad(tcDTD* self, lua_State* L, tcAttrList* pList);
void DeleteList(tcDTD* self, tcAttrList* pList);
void SwopLists(tcDTD* self, int n1, int n2);
void DeleteEntity(tcDTD* self, unsigned int n);
tcRefType* GetCrossRefTypeByIndex(tcDTD* self, unsigned int n);
void AddCrossRefType(tcDTD* self, lua_State* L, tcRefType* pType);
void SwopCrossRefTypes(tcDTD* self, int n1, int n2);
void AddRefLabelSet(tcDTD* self, lua_State* L, tcRefLabelSet* pSet);
tcRefLabelSet* GetRefLabelSet(tcDTD* self, int n);
void DeleteRefLabelSet(tcDTD* self, int n);

// tcElement
void AddChildElementAt(tcElement* self, int n, tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags);
void AddChildElementAt(tcElement* self, int n, tcChildRelation relation);
void SwopChildElements(tcElement* self, int n1, int n2);
void AddAttribute(tcElement* self, lua_State* L, tcAttribute* pAttribute);
void InsertAttribute(tcElement* self, lua_State* L, int n, tcAttribute* pAttribute);
bool DeleteAttribute(tcElement* self, tcAttribute* pAttribute);
void SwopAttributes(tcElement* self, int n1, int n2);

// tcAttribute: the stored numbers as signed values, also outside the
// constants (the enumerations are unsigned).
int GetType(const tcAttribute* self);
int GetDefaultType(const tcAttribute* self);

// tcAttrList
void InsertListItem(tcAttrList* self, unsigned int n, int nID, const wchar_t* sText);
void RenameListItem(tcAttrList* self, unsigned int n, const wchar_t* sText);
void RemoveListItem(tcAttrList* self, unsigned int n);
void SwopListItems(tcAttrList* self, int n1, int n2, bool bQuiet);
void AddLabelSet(tcAttrList* self, lua_State* L, tcLabelSet* pSet);
void AddLabelSetLoad(tcAttrList* self, lua_State* L, tcLabelSet* pSet);

// tcLabelSet
int GetLabelIDFromIndex(const tcLabelSet* self, int n);
void InsertLabel(tcLabelSet* self, unsigned int n, unsigned int uID, const wchar_t* sText);
void SwopLabels(tcLabelSet* self, int n1, int n2);

// tcBlock
const wchar_t* Create(tcBlock* self, lua_State* L, const tGUID& id, unsigned int uNum, const wchar_t* sName,
                      void* pData, unsigned int uSize);
const wchar_t* Set(tcBlock* self, lua_State* L, const wchar_t* sName, void* pData, unsigned int uSize);
// Remembers the address it hands out.
void* GetData(const tcBlock* self);
// Raises sError as the argument error of nIndex unless pData is block data
// that GetData handed out and that holds at least uSize bytes (or uSize is 0).
void CheckBlockData(lua_State* L, int nIndex, const void* pData, unsigned int uSize, const char* sError);
}

// The constraint of a child relation as the signed number it was given
// (the enumeration is unsigned).
int tolua_get_tcChildRelation_eConstraint(lua_State* L);

#ifdef QUARN_TOLUA_GENERATED
using namespace luaschema;
#define TOLUA_DISABLE_tolua_get_tcChildRelation_eConstraint
#endif
