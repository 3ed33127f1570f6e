/*
 * Carries calls from Lua scripts to the style, schema and node functions of the model. The
 * luastyle functions and the order copier change model objects directly and watch who owns what,
 * while the tLuaEdit_ and tLuaQuery_ functions are thin wrappers that hold no state. Most wrappers
 * test the pointers they need, answer a missing one with a neutral result (nothing done, false,
 * nullptr, -1 or an empty value), and turn plain script numbers into the model's enumerations. The
 * date collector works on Lua metatables instead, so the type must already be registered in the
 * Lua state when it is installed.
 */
#include "lua/vkLuaStyles.h"

#include "lua/vkLuaBindingSupport.h"

extern "C" {
#include <lauxlib.h>
}

#include "model/vkNodeActions.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"

// Adds new copies of the source's items to the target, pairing the two orders by element type.
// Nothing is removed from the target first, so items it already holds stay beside the copies;
// SetOrder therefore empties its target before calling. With two items under one element in the
// source, the target entry for that element gains two new objects, added in the same sequence.
void tLuaCopyOrder(const tcOrder& source, tcOrder& target)
{
    for (unsigned i = 0; i < source.GetNumElements(); ++i)
    {
        const tcElementOrderItems* pFrom = source.GetOrderElementByIndex(i);
        tcElementOrderItems* pTo = target.GetOrderElement(pFrom->GetElement());
        // An element for which the target gives no entry is skipped with all its items, and the
        // loop goes on with the next one.
        if (!pTo)
            continue;
        for (unsigned k = 0; k < pFrom->GetNumOrderItems(); ++k)
        {
            const tcOrderItem* pItem = pFrom->GetOrderItem(k);
            tcOrderItem* pCopy = nullptr;
            // The type tag decides which static_cast is valid, since the casts themselves check
            // nothing. Any tag other than the two named ones is copied as a tcOrderPCDATA, so a
            // further kind of item needs its own case here or it would change kind when copied.
            switch (pItem->GetType())
            {
            case ORDER_ELEMENT:
                // Only the order item is new; it is built from the same element pointer that the
                // source item holds.
                pCopy = new tcOrderElement(static_cast<const tcOrderElement*>(pItem)->GetElement());
                break;
            case ORDER_ATTRIBUTE:
                pCopy = new tcOrderAttribute(static_cast<const tcOrderAttribute*>(pItem)->GetAttribute());
                break;
            default:
                pCopy = new tcOrderPCDATA;
                break;
            }
            // Visibility is not part of any of the constructor calls above, so it has to be
            // carried over separately.
            pCopy->SetVisible(pItem->IsVisible());
            // The new item is handed over here, and this function neither keeps nor deletes it
            // afterwards.
            pTo->AddOrderItem(pCopy);
        }
    }
}

namespace luastyle
{
// Ownership passes from the script to the order items, so the claim on the object must succeed
// before it is added. A nil item is ignored without an error. There is no return after the error
// call: the refusal relies on tLuaBindingError not coming back.
void AddOrderItem(tcElementOrderItems* self, lua_State* L, tcOrderItem* pItem)
{
    if (!pItem)
        return;
    if (!tLuaTakeScriptOwned(pItem))
        tLuaBindingError(L, "'AddOrderItem' refused: the object is not the script's own", nullptr);
    self->AddOrderItem(pItem);
}

// Valid indexes run from 0 to one below the count: with three styles, 2 gives a style and 3 gives
// nullptr. A negative number converted to unsigned becomes very large and so also fails the test.
tcStyle* GetStyle(const tcStyles* self, unsigned int uIndex)
{
    return uIndex < self->GetNumStyles() ? self->GetStyle(uIndex) : nullptr;
}

// Copies the contents of the given order and leaves that object with the caller.
void SetOrder(tcStyles* self, tcOrder* pOrder)
{
    tcOrder* pOwn = self->GetOrder();
    // Passing the set's own order must stop here, because Destroy would otherwise act on the
    // source before it is copied. A null order leaves the present one as it is.
    if (!pOrder || pOrder == pOwn)
        return;
    // The set's order object stays, so references to it remain valid.
    pOwn->Destroy();
    tLuaCopyOrder(*pOrder, *pOwn);
}

void SetTableHeadings(tcStyle* self, std::wstring& sText) { self->SetTableHeadings(sText.c_str()); }

void SetLuaModifier(tcStyle* self, const wchar_t* sScript)
{
    self->SetLuaModifier(sScript);
    // The compiled handle belongs to the former script text, so it is dropped whenever the text is
    // set, even if the new text is the same.
    self->m_sCompiledHandle.clear();
}

void SetColour(tcBorder* self, std::wstring& sColour) { self->SetColour(sColour.c_str()); }
}

namespace
{
// Garbage collection handler for dates. It uses delete with the real type, so it fits only objects
// made with new; a null pointer is harmless to delete. It returns 0 because it leaves no results
// for Lua.
int tCollectDateTime(lua_State* L)
{
    delete static_cast<wxDateTime*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}
}

void tLuaRegisterDateCollector(lua_State* L)
{
    // The const form has a metatable of its own under a separate name, so the collector is entered
    // in both.
    for (const char* sType : {"wxDateTime", "const wxDateTime"})
    {
        luaL_getmetatable(L, sType);
        // A name that is not registered yields nil instead of a table and is passed over without
        // an error.
        if (lua_istable(L, -1))
        {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, &tCollectDateTime);
            // With key and function pushed, the metatable sits at -3. The raw store bypasses any
            // __newindex handler and pops both values, leaving only the metatable.
            lua_rawset(L, -3);
        }
        // Removes the metatable or the nil, so each round leaves the stack as it found it.
        lua_pop(L, 1);
    }
}

int tolua_get_tcStyle_eAlignment(lua_State* L)
{
    const tcStyle* self = static_cast<const tcStyle*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in accessing variable 'eAlignment'", nullptr);
    // The value goes through unsigned int, so scripts never see a negative alignment: a stored -1
    // would arrive as 4294967295.
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<unsigned int>(self->eAlignment)));
    return 1;
}

// ---------------------------------------------------------------------------
// Schema and style-set editing

bool tLuaEdit_tIsFreqDesc(tcLanguage* pSection, unsigned int uElementID, unsigned int uAttributeID)
{
    return pSection && tIsFreqDesc(pSection, uElementID, uAttributeID);
}

// The pointers are handed on as they come, null included; the called function decides what null
// means.
void tLuaEdit_tDTDStructureHasChanged(tcDocument* pDoc, bool bDirty, tcDTD* pDTD)
{
    tDTDStructureHasChanged(pDoc, bDirty, pDTD);
}

void tLuaEdit_tStyleSetsChanged(tcDocument* pDoc, bool bDirty, bool bFireEvent)
{
    tStyleSetsChanged(pDoc, bDirty, bFireEvent);
}

void tLuaEdit_tStyleChanged(tcDocument* pDoc, tcStyle* pStyle, bool bDirty)
{
    if (pDoc)
        tStyleChanged(pDoc, pStyle, bDirty);
}

void tLuaEdit_tMasksChanged(tcDocument* pDoc, tcStyles* pStyles, bool bDirty)
{
    if (pDoc)
        tMasksChanged(pDoc, pStyles, bDirty);
}

void tLuaEdit_DeleteAttributeHelper(tcDocument* pDoc, unsigned int uElementID, unsigned int uAttributeID)
{
    if (pDoc)
        DeleteAttributeHelper(pDoc, uElementID, uAttributeID);
}

void tLuaEdit_tDeleteAttribute(tcDocument* pDoc, std::wstring& sElementName, std::wstring& sAttributeName)
{
    if (pDoc)
        tDeleteAttribute(pDoc, sElementName, sAttributeName);
}

// Either a document or a schema is enough to go on; only when both are null is the call skipped.
tcElement* tLuaEdit_AddElement(tcDocument* pDoc, const wchar_t* sName, int nClass, int nID, int nFlags, bool bPCDATA,
                               tcDTD* pDTD)
{
    if (!pDoc && !pDTD)
        return nullptr;
    return AddElement(pDoc, sName, nClass, nID, nFlags, bPCDATA, pDTD);
}

void tLuaEdit_AddElementChild(tcDocument* pDoc, tcElement* pParent, tcElement* pChild, int nConstraint, int nFlags)
{
    if (pDoc && pParent && pChild)
        AddElementChild(pDoc, pParent, pChild, static_cast<teChildRelationConstraint>(nConstraint), nFlags);
}

// Here the type number comes before the default number, whereas tLuaEdit_tCreateAttribute takes
// them the other way round. Both are plain ints, so the compiler would not notice a swap by a
// caller.
tcAttribute* tLuaEdit_AddElementAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nType,
                                          int nDefault, const wchar_t* sDefault, int nID, int nFlags,
                                          bool bCreateList, bool bAddToOrders)
{
    if (!pDoc || !pElement)
        return nullptr;
    return AddElementAttribute(pDoc, pElement, sName, static_cast<teType>(nType), static_cast<teDefaultType>(nDefault),
                               sDefault, nID, nFlags, bCreateList, bAddToOrders);
}

tcAttribute* tLuaEdit_InsertElementAttribute(tcDocument* pDoc, int nPosition, tcElement* pElement,
                                             const wchar_t* sName, int nType, int nDefault, const wchar_t* sDefault,
                                             int nID, int nFlags)
{
    if (!pDoc || !pElement)
        return nullptr;
    return InsertElementAttribute(pDoc, nPosition, pElement, sName, static_cast<teType>(nType),
                                  static_cast<teDefaultType>(nDefault), sDefault, nID, nFlags);
}

// Long runs of neighbouring parameters share one type, so the sequence must match the model
// function exactly; a swapped pair would still compile.
void tLuaEdit_tAddStyleElement(tcDocument* pDoc, tcElement* pElement, const wchar_t* sFont, float fSize, int nB,
                               int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                               const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                               const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                               const wchar_t* sBetween)
{
    if (pDoc && pElement)
        tAddStyleElement(pDoc, pElement, sFont, fSize, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO, sAfterO,
                         sColourF, sColourB, sBeforeG, sAfterG, sBetween);
}

// The style comes by reference, so only the three pointers need a test.
void tLuaEdit_tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const tcStyle& style)
{
    if (pDoc && pElement && pAttr)
        tAddStyleAttribute(pDoc, pElement, pAttr, style);
}

void tLuaEdit_tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const wchar_t* sFont,
                                 float fSize, int nB, int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI,
                                 const wchar_t* sAfterI, const wchar_t* sBeforeO, const wchar_t* sAfterO,
                                 const wchar_t* sColourF, const wchar_t* sColourB, const wchar_t* sBeforeG,
                                 const wchar_t* sAfterG, const wchar_t* sBetween)
{
    if (pDoc && pElement && pAttr)
        tAddStyleAttribute(pDoc, pElement, pAttr, sFont, fSize, nB, nI, nU, nSup, nSub, sBeforeI, sAfterI, sBeforeO,
                           sAfterO, sColourF, sColourB, sBeforeG, sAfterG, sBetween);
}

tcAttribute* tLuaEdit_tFindAttributeByName(tcDTD* pDTD, const wchar_t* sElementName, const wchar_t* sAttributeName)
{
    return pDTD ? tFindAttributeByName(pDTD, sElementName, sAttributeName) : nullptr;
}

tcAttribute* tLuaEdit_AddElementListAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName,
                                              const wchar_t* sListName, int nType, int nDefault,
                                              const wchar_t* sDefault, int nID, int nFlags)
{
    if (!pDoc || !pElement)
        return nullptr;
    return AddElementListAttribute(pDoc, pElement, sName, sListName, static_cast<teType>(nType),
                                   static_cast<teDefaultType>(nDefault), sDefault, nID, nFlags);
}

tcAttrList* tLuaEdit_tEnsureListExists(tcDTD* pDTD, const wchar_t* sName)
{
    return pDTD ? tEnsureListExists(pDTD, sName) : nullptr;
}

tcAttribute* tLuaEdit_CheckAttributeExists(tcElement* pElement, unsigned int uAttributeID, int nType)
{
    return pElement ? CheckAttributeExists(pElement, uAttributeID, static_cast<teType>(nType)) : nullptr;
}

tcAttribute* tLuaEdit_CheckElementAndAttributeExist(tcDTD* pDTD, unsigned int uElementID, unsigned int uAttributeID,
                                                    int nType)
{
    return pDTD ? CheckElementAndAttributeExist(pDTD, uElementID, uAttributeID, static_cast<teType>(nType)) : nullptr;
}

// Without a type number this reaches a different overload of the model function, not the typed one
// with a default.
tcAttribute* tLuaEdit_CheckElementAndAttributeExist(tcDTD* pDTD, unsigned int uElementID, unsigned int uAttributeID)
{
    return pDTD ? CheckElementAndAttributeExist(pDTD, uElementID, uAttributeID) : nullptr;
}

tcElement* tLuaEdit_CheckElementExists(tcDTD* pDTD, unsigned int uElementID)
{
    return pDTD ? CheckElementExists(pDTD, uElementID) : nullptr;
}

tcRefType* tLuaEdit_tCreateCrossRefType(tcDocument* pDoc, wxString& sName)
{
    return pDoc ? tCreateCrossRefType(pDoc, sName) : nullptr;
}

tcAttribute* tLuaEdit_tCreateAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, int nDefault,
                                       int nType, bool bCreateList, unsigned int uID)
{
    if (!pDoc || !pElement)
        return nullptr;
    return tCreateAttribute(pDoc, pElement, sName, static_cast<teDefaultType>(nDefault), static_cast<teType>(nType),
                            bCreateList, uID);
}

// Shares the pointer tests of the longer form by forwarding to it.
bool tLuaEdit_tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, int nType)
{
    return tLuaEdit_tChangeAttributeType(pDoc, pElement, pAttr, nType, L"");
}

bool tLuaEdit_tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, int nType,
                                   const wchar_t* sListName)
{
    if (!pDoc || !pElement || !pAttr)
        return false;
    // A null list name is replaced first, so the wxString is not built from a null pointer.
    return tChangeAttributeType(pDoc, pElement, pAttr, static_cast<teType>(nType), wxString(sListName ? sListName : L""));
}

tcElement* tLuaEdit_tEnsureElementExists(tcDocument* pDoc, const wchar_t* sName, tcElement* pParent, bool bUnused,
                                         int nConstraint)
{
    // No pointer is tested here, so a null document or parent reaches the model function
    // unchanged.
    return tEnsureElementExists(pDoc, sName, pParent, bUnused, static_cast<teChildRelationConstraint>(nConstraint));
}

void tLuaEdit_DeleteElementHelper(tcDocument* pDoc, unsigned int uElementID)
{
    if (pDoc)
        DeleteElementHelper(pDoc, uElementID);
}

void tLuaEdit_tEnsureElementAllowsPCDATA(tcDocument* pDoc, tcElement* pElement)
{
    if (pDoc && pElement)
        tEnsureElementAllowsPCDATA(pDoc, pElement);
}

bool tLuaEdit_tIsNotesField(tcLanguage* pSection, unsigned int uElementID, unsigned int uAttributeID)
{
    return pSection && tIsNotesField(pSection, uElementID, uAttributeID);
}

void tLuaEdit_tLoadColours(tcDocument* pDoc, const wchar_t* sPath)
{
    if (pDoc)
        tLoadColours(pDoc, sPath);
}

bool tLuaEdit_tSaveColours(tcDocument* pDoc, const wchar_t* sPath) { return pDoc && tSaveColours(pDoc, sPath); }

tcStyles* tLuaEdit_tCloneStyleSet(tcStyles* pStyles, wxString& sName)
{
    return pStyles ? tCloneStyleSet(pStyles, sName) : nullptr;
}

void tLuaEdit_tSetStyleOrderToDTDOrder(tcStyles* pStyles, tcDTD* pDTD)
{
    if (pStyles && pDTD)
        tSetStyleOrderToDTDOrder(pStyles, pDTD);
}

// ---------------------------------------------------------------------------
// Node queries

void tLuaQuery_tSetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr, const wxDateTime& dt)
{
    if (pNode && pAttr)
        tSetChangedTimestampAttr(pNode, pAttr, dt);
}

void tLuaQuery_tSetChangedTimestamp(tcNode* pNode, const wxDateTime& dt)
{
    if (pNode)
        tSetChangedTimestamp(pNode, dt);
}

wxDateTime tLuaQuery_tGetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr)
{
    // A missing node or attribute gives a default wxDateTime, which wxWidgets treats as invalid,
    // so callers can tell it from a real time with IsValid.
    return pNode && pAttr ? tGetChangedTimestampAttr(pNode, pAttr) : wxDateTime();
}

wxDateTime tLuaQuery_tGetChangedTimestamp(tcNode* pNode) { return pNode ? tGetChangedTimestamp(pNode) : wxDateTime(); }

bool tLuaQuery_tMayAddMoreChildren(tcNode* pNode, unsigned int uElementID)
{
    return pNode && tMayAddMoreChildren(pNode, uElementID);
}

// The question is a negative one: false for a null node means only that no bar was reported, not
// that there is something to delete.
bool tLuaQuery_tMayNotDelete(tcNode* pNode) { return pNode && tMayNotDelete(pNode); }

bool tLuaQuery_tHasListItem(tcNode* pNode, tcAttrList* pList, unsigned int uItemID, bool bDescendants)
{
    return pNode && pList && tHasListItem(pNode, pList, uItemID, bDescendants);
}

bool tLuaQuery_tIsInlineNode(tcNode* pNode) { return pNode && tIsInlineNode(pNode); }

tcDictionary* tLuaQuery_tGetNodeDictionary(tcNode* pNode)
{
    tcNode* p = tGetNodeDictionary(pNode);
    // The class tag is checked before the cast, so a node of another class gives nullptr instead
    // of a wrongly typed pointer.
    return p && p->GetClassType() == NODE_DICTIONARY ? static_cast<tcDictionary*>(p) : nullptr;
}

int tLuaQuery_NodeAddReference(tcNode* pNode, tcReferences* pRefs)
{
    // Without both pointers nothing is added and the answer is -1.
    return pNode && pRefs ? NodeAddReference(pNode, pRefs) : -1;
}

bool tLuaQuery_tIsAttributeVisible(tcNode* pNode, tcDocument* pDoc, tcAttribute* pAttr, tcStyles* pStyles,
                                   bool bNodeOnly)
{
    // Only the attribute is required; node, document and styles are passed on even when null.
    return pAttr && tIsAttributeVisible(pNode, pDoc, pAttr, pStyles, bNodeOnly);
}

bool tLuaQuery_tIsAttributeVisible(tcNode* pNode, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly)
{
    return pAttr && tIsAttributeVisible(pNode, pAttr, pStyles, bNodeOnly);
}

bool tLuaQuery_tAttributeHasValue(tcNode* pNode, tcAttribute* pAttr, bool bCountFixed)
{
    return pNode && pAttr && tAttributeHasValue(pNode, pAttr, bCountFixed);
}

bool tLuaQuery_tElementIsEmpty(tcNode* pNode) { return pNode && tElementIsEmpty(pNode); }

// A null node gives an empty text, which a script cannot tell from a query whose result is empty.
wxString tLuaQuery_tQuery(tcNode* pNode, const wchar_t* sPath) { return pNode ? tQuery(pNode, sPath) : wxString(); }
