// The node functions of the scripting API that need more than a call of the
// model: who owns a node once a script hands it over or takes it out, the
// positions and lengths a script passes, and the fixed separator of the
// short string setters. Included by the generated unit (vkLuaAPITypes.h).
// Each stands behind the Lua entry whose name follows its "tLua<Class>_",
// which is the name its errors report.
#pragma once

#include "lua/vkLuaLists.h"

#include <wx/string.h>

#include <cstdint>
#include <string>

class tcAttribute;
class tcCDATA;
class tcDocument;
class tcElement;
class tcNode;
class tcText;

// Element type: a nil element type changes nothing.
void tLuaNode_SetElement(tcNode* self, tcElement* pElement, bool bEmpty);

// The string setters with "," as separator.
bool tLuaNode_SetAttributeDisplayByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd);
bool tLuaNode_SetAttributeRawByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd);
bool tLuaNode_SetAttributeDeprecatedByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd);
// The node's own item IDs, read and written through vector_int_; nil for a
// nil attribute or a slot that holds no item list.
vector<int>* tLuaNode_GetAttributeListN(const tcNode* self, tcAttribute* pAttr);
// Another name of GetAttributeSByIndex.
const wchar_t* tLuaNode_GetAttributePByIndex(const tcNode* self, unsigned int uIndex);
// Empties the text of a text slot: a script cannot fill a buffer, so it gets
// none to read before it was written, and no allocation it did not need.
const wchar_t* tLuaNode_AllocAttributeS(tcNode* self, int nIndex, unsigned int uLength);

// Hand-over and removal. A node that has a parent, the node itself, one of
// its ancestors (a cycle) and nil are refused without change; a node the
// tree takes is no longer the script's to delete, and one the script takes
// out becomes its own.
// The rule itself, for other containers' hand-overs: false (logged with the
// operation's name) when the tree may not take the node; after an attach the
// node is the tree's.
bool tLuaNodeMayTake(tcNode* self, tcNode* pChild, const char* sOperation);
void tLuaNodeTaken(tcNode* self, tcNode* pChild);
int tLuaNode_AddChildOrdered(tcNode* self, tcNode* pChild);
void tLuaNode_MoveNode(tcNode* self, tcNode* pNode);
void tLuaNode_AddChildLast(tcNode* self, tcNode* pChild);
// Appends the child; an entry of a sorted section goes to its sorted place
// instead, as one added in a window does, since the entry list, the quick
// search and the native file take a sorted section's order as sorted.
void tLuaAppendChild(tcNode* self, tcNode* pChild);
void tLuaNode_InsertChild(tcNode* self, int nPosition, tcNode* pChild);
void tLuaNode_ReplaceChild(tcNode* self, tcNode* pOld, tcNode* pNew);
void tLuaNode_RemoveChild(tcNode* self, tcNode* pChild);
void tLuaNode_RemoveNode(tcNode* self);
void tLuaNode_RemoveChildByIndex(tcNode* self, unsigned int uPosition);
void tLuaNode_ReserveSpaceForChildren(tcNode* self, int nCount);
// Fills an empty place, or the place just after the last child, or a place
// inside the room reserved before; never overwrites a child.
void tLuaNode_SetChildAt(tcNode* self, int nPosition, tcNode* pChild);

// Where the children of the relation with that number begin; with a number
// beyond the element type's relations, the number of children.
int tLuaNode_FindChildElementInChildNodes(tcNode* self, int nRelation);

// Entry XML. A subtree to be written in which a node other than a text, CDATA
// or error node has no element type is refused with a Lua error: the writer
// has no name for it. The nodes handed back in pNodes are the script's own.
std::wstring tLuaNode_GenerateXML(tcNode* self, bool bChildren, bool bIDs, bool bCDATA);
std::wstring tLuaNode_GenerateXMLChildren(tcNode* self, bool bIDs, bool bCDATA);
bool tLuaNode_ParseXML(tcNode* self, const wxString& sXML, tcDocument* pDoc, int nFirst, vector<tcNode*>* pNodes);

// Value slots: a type outside the value types makes an empty slot; a
// definition that the element type does not hold at the slot's place is
// refused.
void tLuaNode_CreateDefaultAttrValue(tcNode* self, int nPosition, int nType, int nValue, const wchar_t* sText,
                                    bool bNoDefault);
void tLuaNode_ChangeAttributeType(tcNode* self, int nPosition, int nType, int nValue, const wchar_t* sText);
void tLuaNode_AttributeAdded(tcNode* self, tcAttribute* pAttr);
void tLuaNode_AttributeInserted(tcNode* self, int nPosition, tcAttribute* pAttr);

// Text nodes: at most the characters the text has.
void tLuaText_SetTextWithLen(tcText* self, const wchar_t* sText, unsigned int uLength);
void tLuaCDATA_SetTextWithLen(tcCDATA* self, const wchar_t* sText, unsigned int uLength);

// Lua-script attribute values run as code of their document: through the
// document-script gate, confined, and only when trusted. Installed with the
// API.
void tLuaInstallNodeScriptGate();

// The node events are the model's own objects; assigning one copies only
// what a script may change of an event.
#ifdef QUARN_TOLUA_GENERATED
#include "lua/vkLuaBindingSupport.h"
#include "model/vkEvent.h"
#define TOLUA_DISABLE_tolua_set_Evt_NodeDeleteFromDoc
#define TOLUA_DISABLE_tolua_set_Evt_NodeModified
#define TOLUA_DISABLE_tolua_set_Evt_NodeInserted
#define TOLUA_DISABLE_tolua_set_Evt_NodeRemoved
#define TOLUA_DISABLE_tolua_set_Evt_AttributeModified
#define TOLUA_DISABLE_tolua_set_Evt_EntryChanged
QUARN_LUA_EVENT_SETTER(Evt_NodeDeleteFromDoc)
QUARN_LUA_EVENT_SETTER(Evt_NodeModified)
QUARN_LUA_EVENT_SETTER(Evt_NodeInserted)
QUARN_LUA_EVENT_SETTER(Evt_NodeRemoved)
QUARN_LUA_EVENT_SETTER(Evt_AttributeModified)
QUARN_LUA_EVENT_SETTER(Evt_EntryChanged)
#endif
