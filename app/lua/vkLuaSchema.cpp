/*
 * Guards the changes a script makes to a schema, its element types, attributes, lists and label
 * sets, and to data blocks. The luaschema functions check positions and ownership, then call the
 * model's method of the same name. Objects to be added pass through tHandOver, which ends the
 * script's ownership; before an element type or attribute is deleted, the document that uses the
 * schema is searched for uses of it. For blocks, GetData records each address it hands out, and
 * Create and Set accept only recorded addresses, through a map shared under g_HandedLock.
 */
#include "lua/vkLuaSchema.h"

#include "lua/vkLuaBindingSupport.h"

extern "C" {
#include <lauxlib.h>
}

#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkHandleMap.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// The long long parameter takes both int and unsigned int without changing the value. With a count
// of 3, 0 to 2 pass, while -1 and 3 fail; with a count of 0 nothing passes.
bool tInRange(long long n, unsigned int uCount) { return n >= 0 && n < static_cast<long long>(uCount); }

// An owner takes only what the script still owns; the message names the
// function as the binding library's own errors do.
bool tHandOver(lua_State* L, const void* pObject, const char* sRefusal)
{
    // A nil object is no error: the caller gets false and skips the add.
    if (!pObject)
        return false;
    // Taking the object also clears its mark, so handing over the same object twice is refused the
    // second time. The caller must finish its other checks before this call, since the mark is not
    // put back.
    if (!tLuaTakeScriptOwned(pObject))
        tLuaBindingError(L, sRefusal, nullptr);
    return true;
}
// Joins the text at compile time from string literals, so NAME must be a literal.
#define QUARN_REFUSAL(NAME) "'" NAME "' refused: the object is not the script's own"

bool tTreeUses(tcNode* pRoot, const tcElement* pElement)
{
    // A null root counts as no use, so callers may pass a document's roots untested.
    if (!pRoot)
        return false;
    std::vector<tcNode*> apAll;
    pRoot->GetAllDescendants(apAll);
    for (const tcNode* pNode : apAll)
        if (pNode->GetElement() == pElement)
            return true;
    return false;
}

// Either pointer may be null, which means that it is not searched for; without the tests on them,
// a style with a null pointer would count as a match.
bool tStylesUse(const tcStyles* pStyles, const tcElement* pElement, const tcAttribute* pAttribute)
{
    for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
    {
        const tcStyle* pStyle = pStyles->GetStyle(i);
        if (!pStyle)
            continue;
        // The type of the style decides which class it is cast to, so it must be tested before the
        // cast. Styles of other types are passed over.
        if (pStyle->GetType() == STYLE_ELEMENT)
        {
            if (pElement && static_cast<const tcStyleElement*>(pStyle)->pElement == pElement)
                return true;
        }
        else if (pStyle->GetType() == STYLE_ATTRIBUTE)
        {
            const tcStyleAttribute* p = static_cast<const tcStyleAttribute*>(pStyle);
            // An attribute style points to an element type as well as an attribute, so it counts
            // as a use of either.
            if ((pElement && p->pElement == pElement) || (pAttribute && p->pAttribute == pAttribute))
                return true;
        }
    }
    return false;
}

bool tOrderUses(const tcOrder* pOrder, const tcElement* pElement, const tcAttribute* pAttribute)
{
    // The null test stands in the loop condition, so a style set without an order simply has no
    // uses.
    for (unsigned i = 0; pOrder && i < pOrder->GetNumElements(); ++i)
    {
        const tcElementOrderItems* pList = pOrder->GetOrderElementByIndex(i);
        if (!pList)
            continue;
        // The element type whose items are ordered counts as used even when its item list is
        // empty.
        if (pElement && pList->GetElement() == pElement)
            return true;
        for (unsigned j = 0; j < pList->GetNumOrderItems(); ++j)
        {
            const tcOrderItem* pItem = pList->GetOrderItem(j);
            if (!pItem)
                continue;
            // An element type can also appear as an item in another element type's order, so the
            // heads of the lists are not enough.
            if (pElement && pItem->GetType() == ORDER_ELEMENT &&
                static_cast<const tcOrderElement*>(pItem)->GetElement() == pElement)
                return true;
            if (pAttribute && pItem->GetType() == ORDER_ATTRIBUTE &&
                static_cast<const tcOrderAttribute*>(pItem)->GetAttribute() == pAttribute)
                return true;
        }
    }
    return false;
}

bool tStyleSetsUse(tcDocument* pDoc, const tcElement* pElement, const tcAttribute* pAttribute)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
    {
        const tcStyles* pStyles = pDoc->GetStyleSet(i);
        if (!pStyles)
            continue;
        // A style set can refer to the schema in two places, its styles and its order, and one hit
        // in either settles the answer.
        if (tStylesUse(pStyles, pElement, pAttribute) || tOrderUses(pStyles->GetOrder(), pElement, pAttribute))
            return true;
    }
    return false;
}

// Compares addresses only and does not read through pElement, so it can be asked before anything
// is known about the pointer.
bool tHoldsElement(const tcDTD* pDTD, const tcElement* pElement)
{
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        if (pDTD->GetElement(static_cast<int>(i)) == pElement)
            return true;
    return false;
}
}

namespace
{
int tCollectGUID(lua_State* L)
{
    // The collector gets the userdata as argument 1. Deleting null does nothing, so a reference
    // without an object needs no test.
    delete static_cast<tGUID*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}
}

void tLuaRegisterValueCollectors(lua_State* L)
{
    // The const name has a metatable of its own, so a value pushed as const needs the collector
    // there as well.
    for (const char* sType : {"tGUID", "const tGUID"})
    {
        luaL_getmetatable(L, sType);
        // A type not registered in this state yields nil instead of a table, and is skipped. The
        // pop below removes either one, so the stack ends as it began.
        if (lua_istable(L, -1))
        {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, &tCollectGUID);
            // With key and value pushed, the metatable is at -3; the call removes both and leaves
            // the table on top for the pop.
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
}

int tolua_get_tcChildRelation_eConstraint(lua_State* L)
{
    // No type check is made here beyond the null test, which catches a reference that has been
    // emptied.
    const tcChildRelation* self = static_cast<const tcChildRelation*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        tLuaBindingError(L, "invalid 'self' in accessing variable 'eConstraint'", nullptr);
    // Scripts may store any number here; it is read as the int it was
    // stored as, never loaded as an out-of-range enumerator.
    int nConstraint = 0;
    static_assert(sizeof nConstraint == sizeof self->eConstraint, "the constraint is stored as an int");
    std::memcpy(&nConstraint, &self->eConstraint, sizeof nConstraint);
    tolua_pushnumber(L, static_cast<lua_Number>(nConstraint));
    return 1;
}

bool tLuaElementInUse(tcDocument* pDoc, const tcElement* pElement)
{
    // Without a document there is nothing to search, so a schema no document uses reports no uses.
    if (!pDoc || !pElement)
        return false;
    // Nodes on the clipboard and in the deleted list still point to their element types, so they
    // block a deletion just as nodes in the main tree do.
    if (tTreeUses(pDoc->GetDocumentRoot(), pElement) || tTreeUses(pDoc->GetClipboard(), pElement))
        return true;
    for (tcNode* pDeleted : pDoc->GetDeleted())
        if (tTreeUses(pDeleted, pElement))
            return true;
    // The trees are searched first and the style sets last. The null attribute limits that search
    // to the element type.
    return tStyleSetsUse(pDoc, pElement, nullptr);
}

bool tLuaAttributeInUse(tcDocument* pDoc, const tcAttribute* pAttribute)
{
    // Only styles and orders count for an attribute. Nodes that hold a value for it are not
    // searched and do not block its deletion.
    return pDoc && pAttribute && tStyleSetsUse(pDoc, nullptr, pAttribute);
}

namespace luaschema
{
// --- tcDTD -------------------------------------------------------------------

bool Destroy(tcDTD* self)
{
    // All element types are checked before anything is destroyed, so a refusal at the last one
    // leaves the schema whole.
    if (tcDocument* pDoc = tcDocumentManager::FindByDTD(self))
        for (unsigned i = 0; i < self->GetNumElements(); ++i)
        {
            const tcElement* pElement = self->GetElement(static_cast<int>(i));
            if (tLuaElementInUse(pDoc, pElement))
            {
                vkLog(L"Lua: tcDTD.Destroy refused: element type '%s' is in use", pElement->GetName());
                return false;
            }
        }
    // Must come before Destroy, while the element types of these nodes still exist. It also comes
    // after the checks, so a refused call costs the script none of its nodes.
    tLuaDeleteScriptNodesOfSchema(self);
    self->Destroy();
    return true;
}

bool DeleteElement(tcDTD* self, tcElement* pElement)
{
    // Membership is settled first, because the search and the log line after it read through
    // pElement or rely on its belonging here.
    if (!pElement || !tHoldsElement(self, pElement))
        return false;
    if (tLuaElementInUse(tcDocumentManager::FindByDTD(self), pElement))
    {
        vkLog(L"Lua: tcDTD.DeleteElement refused: element type '%s' is in use", pElement->GetName());
        return false;
    }
    self->DeleteElement(pElement);
    return true;
}

void AddElement(tcDTD* self, lua_State* L, tcElement* pElement)
{
    if (tHandOver(L, pElement, QUARN_REFUSAL("AddElement")))
        self->AddElement(pElement);
}

void AddElementLoad(tcDTD* self, lua_State* L, tcElement* pElement)
{
    if (tHandOver(L, pElement, QUARN_REFUSAL("AddElementLoad")))
        self->AddElementLoad(pElement);
}

void SwopElements(tcDTD* self, int n1, int n2)
{
    if (tInRange(n1, self->GetNumElements()) && tInRange(n2, self->GetNumElements()))
        self->SwopElements(n1, n2);
}

void AddAttrList(tcDTD* self, lua_State* L, tcAttrList* pList)
{
    if (tHandOver(L, pList, QUARN_REFUSAL("AddAttrList")))
        self->AddAttrList(pList);
}

void AddAttrListLoad(tcDTD* self, lua_State* L, tcAttrList* pList)
{
    if (tHandOver(L, pList, QUARN_REFUSAL("AddAttrListLoad")))
        self->AddAttrListLoad(pList);
}

void DeleteList(tcDTD* self, tcAttrList* pList)
{
    // A list that this schema does not hold is left alone.
    if (!pList || self->GetListIndex(pList) < 0)
        return;
    // Definitions must not keep the freed list; their values then read empty.
    for (unsigned e = 0; e < self->GetNumElements(); ++e)
    {
        // One list can serve attributes of several element types, so the walk covers all of them
        // and does not stop at the first hit.
        const tcElement* pElement = self->GetElement(static_cast<int>(e));
        for (unsigned a = 0; pElement && a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttribute = pElement->GetAttribute(static_cast<int>(a));
            if (pAttribute && pAttribute->GetList() == pList)
                pAttribute->SetList(nullptr);
        }
    }
    // Comes last, once no definition in the schema refers to the list any more.
    self->DeleteList(pList);
}

void SwopLists(tcDTD* self, int n1, int n2)
{
    if (tInRange(n1, self->GetNumLists()) && tInRange(n2, self->GetNumLists()))
        self->SwopLists(n1, n2);
}

void DeleteEntity(tcDTD* self, unsigned int n)
{
    // The test runs on the unsigned value before the cast to int. A number such as 4294967295 is
    // therefore refused as too large and does not reach the model as -1.
    if (tInRange(n, self->GetNumEntities()))
        self->DeleteEntity(static_cast<int>(n));
}

tcRefType* GetCrossRefTypeByIndex(tcDTD* self, unsigned int n)
{
    // Null outside the range, which a script can test for.
    return tInRange(n, self->GetNumCrossRefTypes()) ? self->GetCrossRefTypeByIndex(static_cast<int>(n)) : nullptr;
}

void AddCrossRefType(tcDTD* self, lua_State* L, tcRefType* pType)
{
    if (tHandOver(L, pType, QUARN_REFUSAL("AddCrossRefType")))
        self->AddCrossRefType(pType);
}

void SwopCrossRefTypes(tcDTD* self, int n1, int n2)
{
    // Equal positions end here without a call to the model.
    if (n1 != n2 && tInRange(n1, self->GetNumCrossRefTypes()) && tInRange(n2, self->GetNumCrossRefTypes()))
        self->SwopCrossRefTypes(n1, n2);
}

void AddRefLabelSet(tcDTD* self, lua_State* L, tcRefLabelSet* pSet)
{
    if (tHandOver(L, pSet, QUARN_REFUSAL("AddRefLabelSet")))
        self->AddRefLabelSet(pSet);
}

tcRefLabelSet* GetRefLabelSet(tcDTD* self, int n)
{
    return tInRange(n, self->GetNumRefLabelSets()) ? self->GetRefLabelSet(n) : nullptr;
}

void DeleteRefLabelSet(tcDTD* self, int n)
{
    if (tInRange(n, self->GetNumRefLabelSets()))
        self->DeleteRefLabelSet(n);
}

// --- tcElement ---------------------------------------------------------------

void AddChildElementAt(tcElement* self, int n, tcElement* pChild, teChildRelationConstraint eConstraint, int nFlags)
{
    // The position may equal the count, which adds at the end: with 2 children, 0, 1 and 2 are
    // accepted. The child element type is not handed over, so the script's ownership of it does
    // not change.
    if (n >= 0 && n <= static_cast<long long>(self->GetNumChildren()))
        self->AddChildElementAt(n, pChild, eConstraint, nFlags);
}

void AddChildElementAt(tcElement* self, int n, tcChildRelation relation)
{
    // Same range as in the other overload; here the whole relation is given as one value.
    if (n >= 0 && n <= static_cast<long long>(self->GetNumChildren()))
        self->AddChildElementAt(n, relation);
}

void SwopChildElements(tcElement* self, int n1, int n2)
{
    if (tInRange(n1, self->GetNumChildren()) && tInRange(n2, self->GetNumChildren()))
        self->SwopChildElements(n1, n2);
}

void AddAttribute(tcElement* self, lua_State* L, tcAttribute* pAttribute)
{
    if (tHandOver(L, pAttribute, QUARN_REFUSAL("AddAttribute")))
        self->AddAttribute(pAttribute);
}

void InsertAttribute(tcElement* self, lua_State* L, int n, tcAttribute* pAttribute)
{
    // The position is checked before the hand-over. In the other order a bad position would take
    // the attribute from the script without giving it to the element type, and nobody would own
    // it.
    if (n < 0 || n > static_cast<long long>(self->GetNumAttributes()))
        return;
    if (tHandOver(L, pAttribute, QUARN_REFUSAL("InsertAttribute")))
        self->InsertAttribute(n, pAttribute);
}

bool DeleteAttribute(tcElement* self, tcAttribute* pAttribute)
{
    if (!pAttribute)
        return false;
    const int n = pAttribute->GetAttributeIndex();
    // The index the attribute reports may belong to another element type, so the slot there must
    // hold this very attribute. The range test comes first to keep the lookup valid.
    if (!tInRange(n, self->GetNumAttributes()) || self->GetAttribute(n) != pAttribute)
        return false;
    // A schema without a document gives a null document, which counts as no use, and the deletion
    // goes ahead.
    if (tLuaAttributeInUse(tcDocumentManager::FindByDTD(self->GetDTD()), pAttribute))
    {
        vkLog(L"Lua: tcElement.DeleteAttribute refused: attribute '%s' is in use", pAttribute->GetName());
        return false;
    }
    self->DeleteAttribute(pAttribute);
    return true;
}

void SwopAttributes(tcElement* self, int n1, int n2)
{
    if (tInRange(n1, self->GetNumAttributes()) && tInRange(n2, self->GetNumAttributes()))
        self->SwopAttributes(n1, n2);
}

// --- tcAttribute -------------------------------------------------------------

int GetType(const tcAttribute* self) { return static_cast<int>(self->GetType()); }

int GetDefaultType(const tcAttribute* self) { return static_cast<int>(self->GetDefaultType()); }

// --- tcAttrList --------------------------------------------------------------

void InsertListItem(tcAttrList* self, unsigned int n, int nID, const wchar_t* sText)
{
    // Inserting accepts the position just after the last item, so an empty list takes 0. Renaming
    // and removing need an item that exists.
    if (n <= self->GetNumItems())
        self->InsertListItem(n, nID, sText);
}

void RenameListItem(tcAttrList* self, unsigned int n, const wchar_t* sText)
{
    // Strictly below the count: with 3 items the last valid position is 2, and an empty list
    // accepts none.
    if (n < self->GetNumItems())
        self->RenameListItem(n, sText);
}

void RemoveListItem(tcAttrList* self, unsigned int n)
{
    if (n < self->GetNumItems())
        self->RemoveListItem(n);
}

void SwopListItems(tcAttrList* self, int n1, int n2, bool bQuiet)
{
    // Exchanging an item with itself ends here, so bQuiet has no effect in that case.
    if (n1 != n2 && tInRange(n1, self->GetNumItems()) && tInRange(n2, self->GetNumItems()))
        self->SwopListItems(n1, n2, bQuiet);
}

void AddLabelSet(tcAttrList* self, lua_State* L, tcLabelSet* pSet)
{
    if (tHandOver(L, pSet, QUARN_REFUSAL("AddLabelSet")))
        self->AddLabelSet(pSet);
}

void AddLabelSetLoad(tcAttrList* self, lua_State* L, tcLabelSet* pSet)
{
    if (tHandOver(L, pSet, QUARN_REFUSAL("AddLabelSetLoad")))
        self->AddLabelSetLoad(pSet);
}

// --- tcLabelSet --------------------------------------------------------------

int GetLabelIDFromIndex(const tcLabelSet* self, int n)
{
    // An index outside the set gives 0 and not an error.
    if (!tInRange(n, self->GetNumLabels()))
        return 0;
    return static_cast<int>(self->GetLabelIDFromIndex(static_cast<unsigned>(n)));
}

void InsertLabel(tcLabelSet* self, unsigned int n, unsigned int uID, const wchar_t* sText)
{
    // As with list items, the position equal to the count appends.
    if (n <= self->GetNumLabels())
        self->InsertLabel(n, uID, sText);
}

void SwopLabels(tcLabelSet* self, int n1, int n2)
{
    if (n1 != n2 && tInRange(n1, self->GetNumLabels()) && tInRange(n2, self->GetNumLabels()))
        self->SwopLabels(n1, n2);
}
}

// --- tcBlock -----------------------------------------------------------------

namespace
{
// The addresses GetData handed out, with the block they came from. An
// address counts only while that block lives and still holds its bytes
// there, so a stale or foreign pointer never reaches the copy.
std::mutex g_HandedLock;
// The caller must hold g_HandedLock while it uses the map, as tDataHolds and GetData do. The map
// is created on first use and not deleted, so it stays usable while static objects are destroyed
// at exit.
std::unordered_map<const void*, const tcBlock*>& tHanded()
{
    static auto* s_pMap = new std::unordered_map<const void*, const tcBlock*>;
    return *s_pMap;
}

bool tDataHolds(const void* pData, unsigned int uSize)
{
    std::lock_guard<std::mutex> lock(g_HandedLock);
    // Only the exact address that was handed out is a key; a pointer into the middle of a block's
    // data is not found.
    auto it = tHanded().find(pData);
    if (it == tHanded().end())
        return false;
    const tcBlock* pBlock = it->second;
    // IsLive must be asked first, because the recorded block may be gone and GetData would then
    // read freed memory. The second test catches a living block whose data has moved since.
    if (!tcBlock::IsLive(pBlock) || pBlock->GetData() != pData)
    {
        // The stale entry is dropped, so the address is unknown until GetData hands it out again.
        tHanded().erase(it);
        return false;
    }
    // A smaller size than the block's is fine: for 16 bytes, sizes up to 16 pass and 17 is
    // refused.
    return pBlock->GetSize() >= uSize;
}

// Raises the argument error for the data argument at nIndex.
void tCheckData(lua_State* L, int nIndex, const void* pData, unsigned int uSize, const char* sError)
{
    // Size 0 accepts any pointer, even an unknown one, since nothing is to be read; Create and Set
    // then pass null in its place.
    if (uSize == 0 || tDataHolds(pData, uSize))
        return;
    tolua_Error err{};
    // The index is the argument's place in the Lua call, which the message reports to the script.
    err.index = nIndex;
    err.array = 0;
    err.type = "block data of that size";
    tLuaBindingError(L, sError, &err);
}
}

namespace luaschema
{
const wchar_t* Create(tcBlock* self, lua_State* L, const tGUID& id, unsigned int uNum, const wchar_t* sName,
                      void* pData, unsigned int uSize)
{
    // Counted with self as 1, the data is argument 5, after id, number and name. The check
    // precedes the call, so a refused pointer leaves the block unchanged.
    tCheckData(L, 5, pData, uSize, "#ferror in function 'Create'.");
    // With size 0 the pointer was not checked, so null goes to the model instead.
    self->Create(id, uNum, sName, uSize ? pData : nullptr, uSize);
    return sName;
}

const wchar_t* Set(tcBlock* self, lua_State* L, const wchar_t* sName, void* pData, unsigned int uSize)
{
    // Here the data is argument 3, after self and the name.
    tCheckData(L, 3, pData, uSize, "#ferror in function 'Set'.");
    self->Set(sName, uSize ? pData : nullptr, uSize);
    return sName;
}

void* GetData(const tcBlock* self)
{
    const unsigned char* p = self->GetData();
    // A block without data gives null and leaves no record, so null does not become a known
    // address.
    if (!p)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_HandedLock);
    // Assignment replaces an older entry for the same address, so the record names the block that
    // holds the bytes now. Without this entry, Create and Set would refuse the pointer.
    tHanded()[p] = self;
    return const_cast<unsigned char*>(p);
}

// Offers the check of this unit's unnamed namespace to other binding code. nIndex must be the
// data's place in that function's own argument list.
void CheckBlockData(lua_State* L, int nIndex, const void* pData, unsigned int uSize, const char* sError)
{
    tCheckData(L, nIndex, pData, uSize, sError);
}
}
