// The checked forms of the style, style-set and output-order bindings, and
// of the schema-editing and node-query globals, that the generated API calls
// in place of the model functions of the same names:
// - an order item handed to a list must be the script's own (made by new and
//   not yet handed on); anything else is refused with a Lua error;
// - positions outside a style set give nil;
// - SetOrder copies the order it is given, so that no order has two owners;
// - missing documents, element types, attributes and nodes give nil, false
//   or nothing.
// Included by the generated unit (through lua/vkLuaAPITypes.h) and tests.
#pragma once

#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <string>
#include <vector>

struct lua_State;
class tcAttrList;
class tcDictionary;
class tcDocument;
class tcDTD;
class tcEntry;
class tcLanguage;
class tcRefType;
class tcReferences;

// A copy of the order: the same lists of the same element types, with the
// same items and visibility.
void tLuaCopyOrder(const tcOrder& source, tcOrder& target);

namespace luastyle
{
// tcElementOrderItems
void AddOrderItem(tcElementOrderItems* self, lua_State* L, tcOrderItem* pItem);

// tcStyles
tcStyle* GetStyle(const tcStyles* self, unsigned int uIndex);
// Empties and replaces the set's order by a copy of the given one; the
// set's own order, and nil, change nothing.
void SetOrder(tcStyles* self, tcOrder* pOrder);

// tcStyle
void SetTableHeadings(tcStyle* self, std::wstring& sText);
void SetLuaModifier(tcStyle* self, const wchar_t* sScript);

// tcBorder
void SetColour(tcBorder* self, std::wstring& sColour);
}

// The global functions of schema and style-set editing.
bool tLuaEdit_tIsFreqDesc(tcLanguage* pSection, unsigned int uElementID, unsigned int uAttributeID);
void tLuaEdit_tDTDStructureHasChanged(tcDocument* pDoc, bool bDirty, tcDTD* pDTD);
void tLuaEdit_tStyleSetsChanged(tcDocument* pDoc, bool bDirty, bool bFireEvent);
void tLuaEdit_tStyleChanged(tcDocument* pDoc, tcStyle* pStyle, bool bDirty);
void tLuaEdit_tMasksChanged(tcDocument* pDoc, tcStyles* pStyles, bool bDirty);
void tLuaEdit_DeleteAttributeHelper(tcDocument* pDoc, unsigned int uElementID, unsigned int uAttributeID);
void tLuaEdit_tDeleteAttribute(tcDocument* pDoc, std::wstring& sElementName, std::wstring& sAttributeName);
tcElement* tLuaEdit_AddElement(tcDocument* pDoc, const wchar_t* sName, int nClass, int nID, int nFlags, bool bPCDATA,
                               tcDTD* pDTD);
void tLuaEdit_AddElementChild(tcDocument* pDoc, tcElement* pParent, tcElement* pChild, int nConstraint, int nFlags);
tcAttribute* tLuaEdit_AddElementAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType,
                                          int nDefault, const wchar_t* sDefault, int nID, int nFlags,
                                          bool bCreateList, bool bAddToOrders);
tcAttribute* tLuaEdit_InsertElementAttribute(tcDocument* pDoc, int nPosition, tcElement* pElement,
                                             const wchar_t* sName, int nType, int nDefault, const wchar_t* sDefault,
                                             int nID, int nFlags);
void tLuaEdit_tAddStyleElement(tcDocument* pDoc, tcElement* pElement, const wchar_t* sFont, float fSize, int nB,
                               int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                               const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                               const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                               const wchar_t* sBetween);
void tLuaEdit_tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const tcStyle& style);
void tLuaEdit_tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const wchar_t* sFont,
                                 float fSize, int nB, int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI,
                                 const wchar_t* sAfterI, const wchar_t* sBeforeO, const wchar_t* sAfterO,
                                 const wchar_t* sColourF, const wchar_t* sColourB, const wchar_t* sBeforeG,
                                 const wchar_t* sAfterG, const wchar_t* sBetween);
tcAttribute* tLuaEdit_tFindAttributeByName(tcDTD* pDTD, const wchar_t* sElementName, const wchar_t* sAttributeName);
tcAttribute* tLuaEdit_AddElementListAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName,
                                              const wchar_t* sListName, int nType, int nDefault,
                                              const wchar_t* sDefault, int nID, int nFlags);
tcAttrList* tLuaEdit_tEnsureListExists(tcDTD* pDTD, const wchar_t* sName);
tcAttribute* tLuaEdit_CheckAttributeExists(tcElement* pElement, unsigned int uAttributeID, int nType);
tcAttribute* tLuaEdit_CheckElementAndAttributeExist(tcDTD* pDTD, unsigned int uElementID, unsigned int uAttributeID,
                                                    int nType);
tcAttribute* tLuaEdit_CheckElementAndAttributeExist(tcDTD* pDTD, unsigned int uElementID, unsigned int uAttributeID);
tcElement* tLuaEdit_CheckElementExists(tcDTD* pDTD, unsigned int uElementID);
tcRefType* tLuaEdit_tCreateCrossRefType(tcDocument* pDoc, wxString& sName);
tcAttribute* tLuaEdit_tCreateAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nDefault,
                                       int nType, bool bCreateList, unsigned int uID);
bool tLuaEdit_tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, int nType);
bool tLuaEdit_tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, int nType,
                                   const wchar_t* sListName);
tcElement* tLuaEdit_tEnsureElementExists(tcDocument* pDoc, const wchar_t* sName, tcElement* pParent, bool bUnused,
                                         int nConstraint);
void tLuaEdit_DeleteElementHelper(tcDocument* pDoc, unsigned int uElementID);
void tLuaEdit_tEnsureElementAllowsPCDATA(tcDocument* pDoc, tcElement* pElement);
bool tLuaEdit_tIsNotesField(tcLanguage* pSection, unsigned int uElementID, unsigned int uAttributeID);
void tLuaEdit_tLoadColours(tcDocument* pDoc, const wchar_t* sPath);
bool tLuaEdit_tSaveColours(tcDocument* pDoc, const wchar_t* sPath);
tcStyles* tLuaEdit_tCloneStyleSet(tcStyles* pStyles, wxString& sName);
void tLuaEdit_tSetStyleOrderToDTDOrder(tcStyles* pStyles, tcDTD* pDTD);

// The global functions of node queries.
void tLuaQuery_tSetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr, const wxDateTime& dt);
void tLuaQuery_tSetChangedTimestamp(tcNode* pNode, const wxDateTime& dt);
wxDateTime tLuaQuery_tGetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr);
wxDateTime tLuaQuery_tGetChangedTimestamp(tcNode* pNode);
bool tLuaQuery_tMayAddMoreChildren(tcNode* pNode, unsigned int uElementID);
bool tLuaQuery_tMayNotDelete(tcNode* pNode);
bool tLuaQuery_tHasListItem(tcNode* pNode, tcAttrList* pList, unsigned int uItemID, bool bDescendants);
bool tLuaQuery_tIsInlineNode(tcNode* pNode);
tcDictionary* tLuaQuery_tGetNodeDictionary(tcNode* pNode);
int tLuaQuery_NodeAddReference(tcNode* pNode, tcReferences* pRefs);
bool tLuaQuery_tIsAttributeVisible(tcNode* pNode, tcDocument* pDoc, tcAttribute* pAttr, tcStyles* pStyles,
                                   bool bNodeOnly);
bool tLuaQuery_tIsAttributeVisible(tcNode* pNode, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly);
bool tLuaQuery_tAttributeHasValue(tcNode* pNode, tcAttribute* pAttr, bool bCountFixed);
bool tLuaQuery_tElementIsEmpty(tcNode* pNode);
wxString tLuaQuery_tQuery(tcNode* pNode, const wchar_t* sPath);

// Date results are made with new (by value); they are released with delete.
void tLuaRegisterDateCollector(lua_State* L);

// The style's alignment as the unsigned number it is stored as.
int tolua_get_tcStyle_eAlignment(lua_State* L);

#ifdef QUARN_TOLUA_GENERATED
#include "lua/vkLuaBindingSupport.h"
#include "model/vkEvent.h"
#include "model/vkDictionary.h"
#include "model/vkMask.h"
#include "model/vkMasking.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeActions.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"
using namespace luastyle;
#define TOLUA_DISABLE_tolua_get_tcStyle_eAlignment
#define TOLUA_DISABLE_tolua_set_Evt_StylesChanged
QUARN_LUA_EVENT_SETTER(Evt_StylesChanged)
#endif
