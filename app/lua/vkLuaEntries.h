// The checked forms of the entry, dictionary, section, numbering and
// restructuring bindings that the generated API calls in place of the model
// operations of the same names. They differ from the model only where a
// script could otherwise end the process, crash or leave a dangling node:
// - nil entries, nodes, sections and elements give nil, 0, false or "";
// - a dictionary keeps its invariants: Create on a non-empty one, and
//   AddLanguage without a document or a sort method, change nothing, and
//   Destroy (and delete) without a document keeps the sections it has;
// - a section takes only nodes the script owns, and hands what it removes
//   back to the script;
// - child and parent results are typed by what the node is, or nil;
// - the reference cache is replaced under the section's write lock.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "model/vkAutoNumber.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "scripting/vkScripts.h"

#include <wx/string.h>

#include <string>
#include <vector>

struct lua_State;
class tcDocument;
class tcSort;
class tcSortMethod;
class tcStyleAttribute;
class tcStyles;

// The scripting API's names of the numbers in ID and number lists.
typedef unsigned int vkUINT;
typedef unsigned int vkID;

namespace luaentries
{
// tcDictionary
void Create(tcDictionary* self, wxString& sName, wxString& sLang1Name, int nLang1Options, wxString& sLang2Name,
            int nLang2Options, wxString& sDescription, wxString& sCreatedBy);
void CreateMonolingual(tcDictionary* self, wxString& sName, wxString& sLangName, int nLangOptions,
                       wxString& sDescription, wxString& sCreatedBy);
tcLanguage* AddLanguage(tcDictionary* self, wxString& sName, int nOptions);
tcLanguage* InsertLanguage(tcDictionary* self, wxString& sName, int nPosition, int nOptions);
// False (nothing changed) where the model's Destroy could not keep its
// invariant: no document while sections remain.
bool Destroy(tcDictionary* self);

// tcLanguage
int CmpLemmaSigns(tcLanguage* self, tcEntry* a, tcEntry* b);
int CmpLemmaSignsAndHomNumInsert(tcLanguage* self, tcEntry* a, tcEntry* b);
int CmpLemmaSignsAndHomNum(tcLanguage* self, tcEntry* a, tcEntry* b);
// A detached node, the script's own or one the document allocated, as
// tcNode's AddChildLast takes one; nil, a node with a parent or an ancestor
// changes nothing (InsertEntry gives -1). A node that Lua collects is refused
// with an error: the tree would own it too.
int InsertEntry(tcLanguage* self, lua_State* L, tcEntry* pEntry);
void AddChildLast(tcLanguage* self, lua_State* L, tcNode* pNode);
void OnLemmaSignChanged(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bFix);
tcEntry* GetEntry(tcLanguage* self, int i);
void RemoveLemma(tcLanguage* self, tcEntry* pEntry);
void FindAllExactHomonyms(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aOut);
int GetNumExactHomonyms(tcLanguage* self, tcEntry* pEntry);
void FixHomonymNumbers(tcLanguage* self, tcEntry* pEntry, std::vector<tcEntry*>& aChanged);
tcDictionary* GetDictionary(tcLanguage* self);
void RemoveChild(tcLanguage* self, tcNode* pNode);
void SetSearchScript(tcLanguage* self, wxString& s);
void SetClickScript(tcLanguage* self, wxString& s);
// m_apRefCache := aCache, under the section's write lock.
void SetRefCache(tcLanguage* self, const std::vector<tcReferences*>& aCache);

// Global functions.
void tLuaLemmaFindReferrers(tcEntry* pEntry, std::vector<tcReferences*>& aOut);
void tLuaEntryFindReferred(tcEntry* pEntry, std::vector<tcEntry*>& aOut);
void tLuaCalculateAutoNumbering(tcNode* pNode);
bool tLuaCalculateAutoNumberingForElement(tcNode* pParent, unsigned int uElementID);
wxString tLuaGetAutoNumberString(tcNode* pNode, tcAttribute* pAttr, tcStyleAttribute* pStyle, bool bUseMasks,
                                 tcStyles* pStyles);
wxString tLuaGetAutoNumberStringOverrideNumber(tcNode* pNode, const tcAttribute* pAttr,
                                               const tcStyleAttribute* pStyle, int nNumber, int nSiblings);
wxString tLuaGetAutoNumbersString(tcNode* pNode, tcStyles* pStyles, bool bUseMasks);
int tLuaGetRecalculatedHomNum(tcLanguage* pSection, tcEntry* pEntry, tcAttribute* pHomNumAttr, tcStyles* pStyles);
void tLuaFixAutoNumbering(tcDictionary* pDictionary);
void tLuaFixAutoNumbering(tcEntry* pEntry);
void tLuaFixLangHomonymNumbers(tcLanguage* pSection, bool bMarkChanged);
int tLuaGetSenseNumber(tcNode* pNode);
}

// The section's reference-cache setter (takes the write lock).
int tolua_set_tcLanguage_m_apRefCache(lua_State* L);
// A dictionary's delete: refused without a document while sections remain.
int tolua_apibind_tcDictionary_delete00(lua_State* L);
// What the collector and delete of a bound class run. A dictionary without
// a document sheds its sections first, which its own Destroy cannot do.
template <class T> inline void tLuaDeleteBound(T* p) { delete p; }
void tLuaDeleteBound(tcDictionary* p);

#ifdef QUARN_TOLUA_GENERATED
using namespace luaentries;
#define TOLUA_DISABLE_tolua_set_tcLanguage_m_apRefCache
#define TOLUA_DISABLE_tolua_apibind_tcDictionary_delete00
#undef Mtolua_delete
#define Mtolua_delete(EXP) tLuaDeleteBound(EXP)
#define TOLUA_DISABLE_tolua_set_Evt_LemmasInserted
QUARN_LUA_EVENT_SETTER(Evt_LemmasInserted)
#define TOLUA_DISABLE_tolua_set_Evt_LemmasResorted
QUARN_LUA_EVENT_SETTER(Evt_LemmasResorted)
#define TOLUA_DISABLE_tolua_set_Evt_EntryPreDelete
QUARN_LUA_EVENT_SETTER(Evt_EntryPreDelete)
#define TOLUA_DISABLE_tolua_set_Evt_LemmaInserted
QUARN_LUA_EVENT_SETTER(Evt_LemmaInserted)
#define TOLUA_DISABLE_tolua_set_Evt_LemmaHomNumChanged
QUARN_LUA_EVENT_SETTER(Evt_LemmaHomNumChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ElementChildRelationsChanged
QUARN_LUA_EVENT_SETTER(Evt_ElementChildRelationsChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ElementChildOrderChanged
QUARN_LUA_EVENT_SETTER(Evt_ElementChildOrderChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ElementChildRemoved
QUARN_LUA_EVENT_SETTER(Evt_ElementChildRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_ElementAttributesChanged
QUARN_LUA_EVENT_SETTER(Evt_ElementAttributesChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ElementAttributeDeleted
QUARN_LUA_EVENT_SETTER(Evt_ElementAttributeDeleted)
#define TOLUA_DISABLE_tolua_set_Evt_ElementAttributeRenamed
QUARN_LUA_EVENT_SETTER(Evt_ElementAttributeRenamed)
#define TOLUA_DISABLE_tolua_set_Evt_ElementAttributeIDChanged
QUARN_LUA_EVENT_SETTER(Evt_ElementAttributeIDChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ElementRenamed
QUARN_LUA_EVENT_SETTER(Evt_ElementRenamed)
#define TOLUA_DISABLE_tolua_set_Evt_ElementAdded
QUARN_LUA_EVENT_SETTER(Evt_ElementAdded)
#define TOLUA_DISABLE_tolua_set_Evt_ElementDeleted
QUARN_LUA_EVENT_SETTER(Evt_ElementDeleted)
#define TOLUA_DISABLE_tolua_set_Evt_ElementsReordered
QUARN_LUA_EVENT_SETTER(Evt_ElementsReordered)
#define TOLUA_DISABLE_tolua_set_Evt_EntityChanged
QUARN_LUA_EVENT_SETTER(Evt_EntityChanged)
#define TOLUA_DISABLE_tolua_set_Evt_EntityRemoved
QUARN_LUA_EVENT_SETTER(Evt_EntityRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_ListAdded
QUARN_LUA_EVENT_SETTER(Evt_ListAdded)
#define TOLUA_DISABLE_tolua_set_Evt_ListChanged
QUARN_LUA_EVENT_SETTER(Evt_ListChanged)
#define TOLUA_DISABLE_tolua_set_Evt_ListToBeRemoved
QUARN_LUA_EVENT_SETTER(Evt_ListToBeRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_ListRemoved
QUARN_LUA_EVENT_SETTER(Evt_ListRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_ListItemRemoved
QUARN_LUA_EVENT_SETTER(Evt_ListItemRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_ListItemRenamed
QUARN_LUA_EVENT_SETTER(Evt_ListItemRenamed)
#define TOLUA_DISABLE_tolua_set_Evt_ListOrderChanged
QUARN_LUA_EVENT_SETTER(Evt_ListOrderChanged)
#define TOLUA_DISABLE_tolua_set_Evt_LabelSetAdded
QUARN_LUA_EVENT_SETTER(Evt_LabelSetAdded)
#define TOLUA_DISABLE_tolua_set_Evt_LabelSetChanged
QUARN_LUA_EVENT_SETTER(Evt_LabelSetChanged)
#define TOLUA_DISABLE_tolua_set_Evt_LabelSetRemoved
QUARN_LUA_EVENT_SETTER(Evt_LabelSetRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_LabelRemoved
QUARN_LUA_EVENT_SETTER(Evt_LabelRemoved)
#define TOLUA_DISABLE_tolua_set_Evt_LabelRenamed
QUARN_LUA_EVENT_SETTER(Evt_LabelRenamed)
#define TOLUA_DISABLE_tolua_set_Evt_DTDStructureHasChanged
QUARN_LUA_EVENT_SETTER(Evt_DTDStructureHasChanged)
#endif
