/*
 * Checks what a script passes to the node functions before the model acts on it, and keeps the
 * record of script-owned nodes in step with the tree. An attach runs in a fixed order:
 * tLuaNodeMayTake, the model's call, then tLuaNodeTaken; a removal ends in tReleased. The XML and
 * value slot functions test element types and positions in the same way before they call the
 * model. Separately, tLuaInstallNodeScriptGate hooks two functions into the model that run script
 * attribute values, and these two share the globals gCurrentNode and gCurrentEntry.
 */
#include "lua/vkLuaNodeBindings.h"

#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaOwnership.h"

#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

#include <cstdarg>
#include <cwchar>
#include <set>
#include <utility>

namespace
{
const wxString g_sComma = L",";

// The trust kind under which a document's script attribute values run.
const wchar_t* const g_sAttributeScriptKind = L"Lua/AttributeValue";

// After a removal: the node that left the tree is the script's.
void tReleased(tcNode* pChild)
{
    // A parent that is still set means the model kept the node, so ownership stays with the tree.
    // Null is allowed because a child place can be empty.
    if (pChild && !pChild->GetParent())
        tLuaMarkScriptOwned(pChild);
}

unsigned int tClampedLength(const wchar_t* sText, unsigned int uLength)
{
    // Counting stops at the terminator or at uLength, whichever comes first: "abc" with length 10
    // gives 3, with length 2 gives 2. Null text gives 0.
    return sText ? static_cast<unsigned int>(::wcsnlen(sText, uLength)) : 0;
}

// The model hands over the node whose value runs as the current node, just
// before it runs the script, and takes the previous ones back after it.
void tSwapScriptCurrent(tcNode*& pNode, tcEntry*& pEntry)
{
    // A swap serves both calls: the first leaves the previous node and entry in the caller's
    // variables, and the second, given the same variables, puts them back.
    std::swap(gCurrentNode, pNode);
    std::swap(gCurrentEntry, pEntry);
}

int tRunConfined(const wxString& sScript, wxString& sResult, ...)
{
    tsLuaRestriction restriction;
    restriction.nInstructionLimit = tScriptTrustGetInstructionLimit();
    va_list args;
    va_start(args, sResult);
    const int nStatus = tLuaExecuteScriptRestrictedV(restriction, sScript, sResult, nullptr, 0, args);
    va_end(args);
    return nStatus;
}

// Script values are the document's data, one text per node: the user trusts
// them once per document, not once per text.
int tRunAttributeScript(const wxString& sScript, wxString& sResult)
{
    // Cleared before the trust test, so that a refused script leaves no earlier text in the
    // result.
    sResult.clear();
    // The document is found through gCurrentNode, so tSwapScriptCurrent must have set that node
    // before this runs.
    tcDocument* pDoc = tGetNodeDoc(gCurrentNode);
    if (!tIsDocumentScriptTrusted(pDoc, g_sAttributeScriptKind, std::wstring()))
    {
        // The insert reports true only for an address not yet in the set, so a document with many
        // script values logs one line. The stored pointers are compared and not read through.
        static std::set<const tcDocument*> s_setLogged;
        if (s_setLogged.insert(pDoc).second)
            vkLog(L"The document's script attribute values are not trusted and did not run");
        return SCRIPT_NOT_TRUSTED;
    }
    wxString sBody(sScript);
    sBody.Replace(L"%n", L"\n");
    // The script's value is what its top level returns, or else what its
    // function "main" returns.
    const wxString sWrapped = L"local r = (function(...)\n" + sBody +
                              L"\nend)(...) if r == nil and type(main) == 'function' then r = main() end return r";
    // The line break before "end" keeps a Lua line comment at the end of the body from swallowing
    // it. A body "return 5" gives r = 5 and main is not called; even "return false" counts as a
    // value. A body that only defines a global main leaves r nil, and main() supplies the result.
    // A main declared local in the body is out of scope here.
    return tRunConfined(sWrapped, sResult);
}
}

// Changes nothing, so a caller can return at once on false. Null is refused silently, the other
// cases with a log line.
bool tLuaNodeMayTake(tcNode* self, tcNode* pChild, const char* sOperation)
{
    if (!pChild)
        return false;
    if (pChild->GetParent())
    {
        vkLogError(L"%S: the node still has a parent; remove it there first", sOperation);
        return false;
    }
    // The test asks from the receiving node upward: if it lay below pChild, attaching pChild would
    // close a loop cut off from the root.
    if (self->IsDescendantOf(pChild))
    {
        vkLogError(L"%S: a node cannot become a child of itself or of its own subtree", sOperation);
        return false;
    }
    return true;
}

void tLuaNodeTaken(tcNode* self, tcNode* pChild)
{
    // The parent is read again because the model may have declined the node. Dropping the script's
    // mark then would leave a node that neither side owns.
    if (pChild && pChild->GetParent() == self)
        tLuaTakeScriptOwned(pChild);
}

void tLuaNode_SetElement(tcNode* self, tcElement* pElement, bool bEmpty)
{
    if (!pElement)
    {
        vkLogError(L"SetElement: no element type given; the node keeps its own");
        return;
    }
    self->SetElement(pElement, bEmpty);
}

bool tLuaNode_SetAttributeDisplayByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd)
{
    return self->SetAttributeDisplayByString(pAttr, sText, bAdd, g_sComma);
}

bool tLuaNode_SetAttributeRawByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd)
{
    return self->SetAttributeRawByString(pAttr, sText, bAdd, g_sComma);
}

bool tLuaNode_SetAttributeDeprecatedByString(tcNode* self, tcAttribute* pAttr, const wchar_t* sText, bool bAdd)
{
    return self->SetAttributeDeprecatedByString(pAttr, sText, bAdd, g_sComma);
}

vector<int>* tLuaNode_GetAttributeListN(const tcNode* self, tcAttribute* pAttr)
{
    const std::vector<unsigned int>* pIDs = self->GetAttributeListN(pAttr);
    // pAttr is tested before its index is read. The value type is asked of the node's own slot,
    // and only a list type lets the pointer out.
    if (!pIDs || !pAttr || !tIsIDListValueType(self->GetAttributeValueType(pAttr->GetAttributeIndex())))
        return nullptr;
    // The list class of the API holds int; the node's IDs are the same 32
    // bits, so the script edits the node's own vector.
    return reinterpret_cast<vector<int>*>(const_cast<std::vector<unsigned int>*>(pIDs));
}

const wchar_t* tLuaNode_GetAttributePByIndex(const tcNode* self, unsigned int uIndex)
{
    return self->GetAttributeSByIndex(uIndex);
}

const wchar_t* tLuaNode_AllocAttributeS(tcNode* self, int nIndex, unsigned int)
{
    // The script's length is unnamed and ignored: the model is asked for length 0 and one
    // terminator is written. The literal returned is not the slot's buffer, so the script gets no
    // pointer into the slot.
    if (wchar_t* p = self->AllocAttributeS(nIndex, 0))
        p[0] = 0;
    return L"";
}

// The result comes from the model, or is -1 when the node was refused before the model was asked.
int tLuaNode_AddChildOrdered(tcNode* self, tcNode* pChild)
{
    if (!tLuaNodeMayTake(self, pChild, "AddChildOrdered"))
        return -1;
    const int n = self->AddChildOrdered(pChild);
    tLuaNodeTaken(self, pChild);
    return n;
}

void tLuaNode_MoveNode(tcNode* self, tcNode* pNode)
{
    // tLuaNodeMayTake does not fit here, since a node that already has a parent may be moved. Only
    // null and the loop are refused.
    if (!pNode || self->IsDescendantOf(pNode))
    {
        vkLogError(L"MoveNode: a node cannot move into itself or its own subtree");
        return;
    }
    // Read before the move, because afterwards the old state is lost. Only a node that came from
    // outside a tree can need its script mark removed.
    const bool bHadParent = pNode->GetParent() != nullptr;
    self->MoveNode(pNode);
    if (!bHadParent)
        tLuaNodeTaken(self, pNode);
}

// Does no checks of its own and reads through pChild, so the caller must have passed
// tLuaNodeMayTake first.
void tLuaAppendChild(tcNode* self, tcNode* pChild)
{
    // The class tests must come before the casts, since static_cast verifies nothing at run time.
    // HasComparer decides between the sorted insert and a plain append.
    if (self->GetClassType() == NODE_SECTION && pChild->IsKindOfClass(NODE_ENTRY) &&
        static_cast<tcLanguage*>(self)->HasComparer())
        static_cast<tcLanguage*>(self)->InsertEntry(static_cast<tcEntry*>(pChild));
    else
        self->AddChildLast(pChild);
}

void tLuaNode_AddChildLast(tcNode* self, tcNode* pChild)
{
    if (!tLuaNodeMayTake(self, pChild, "AddChildLast"))
        return;
    tLuaAppendChild(self, pChild);
    tLuaNodeTaken(self, pChild);
}

void tLuaNode_InsertChild(tcNode* self, int nPosition, tcNode* pChild)
{
    if (!tLuaNodeMayTake(self, pChild, "InsertChild"))
        return;
    self->InsertChild(nPosition, pChild);
    tLuaNodeTaken(self, pChild);
}

void tLuaNode_ReplaceChild(tcNode* self, tcNode* pOld, tcNode* pNew)
{
    // The parent pointer alone is not enough: the node must also be found in the child list, or
    // there is no place to put the new one.
    if (!pOld || pOld->GetParent() != self || self->FindIndex(pOld) < 0)
    {
        vkLogError(L"ReplaceChild: the node to replace is not a child; nothing replaced");
        return;
    }
    // Both nodes are checked before the tree changes, so a refusal leaves the old child where it
    // was.
    if (!tLuaNodeMayTake(self, pNew, "ReplaceChild"))
        return;
    self->ReplaceChild(pOld, pNew);
    tLuaNodeTaken(self, pNew);
    tReleased(pOld);
}

void tLuaNode_RemoveChild(tcNode* self, tcNode* pChild)
{
    if (!pChild || pChild->GetParent() != self)
        return;
    self->RemoveChild(pChild);
    tReleased(pChild);
}

void tLuaNode_RemoveNode(tcNode* self)
{
    if (!self->GetParent())
        return;
    self->RemoveNode();
    tReleased(self);
}

void tLuaNode_RemoveChildByIndex(tcNode* self, unsigned int uPosition)
{
    if (uPosition >= self->GetNumChildren())
        return;
    // The pointer is fetched before the removal, because afterwards the position no longer leads
    // to the removed child.
    tcNode* pChild = self->GetChildren()[uPosition];
    self->RemoveChildByIndex(uPosition);
    tReleased(pChild);
}

void tLuaNode_ReserveSpaceForChildren(tcNode* self, int nCount)
{
    if (nCount < 0)
        return;
    self->ReserveSpaceForChildren(nCount);
}

void tLuaNode_SetChildAt(tcNode* self, int nPosition, tcNode* pChild)
{
    const tcNodeChildren a = self->GetChildren();
    // The sign is tested before the cast to size_t, which would turn -1 into a huge position.
    if (nPosition < 0 || !pChild)
        return;
    const size_t uPos = static_cast<size_t>(nPosition);
    // Setting a child where it already stands is a quiet success; the next test would report its
    // place as taken.
    if (uPos < a.size() && a[uPos] == pChild)
        return;
    // With 3 children and room for 8, place 1 is accepted only if it is empty, place 3 appends,
    // places 4 to 7 lie in the reserved room, and 8 is refused.
    if (uPos < a.size() ? a[uPos] != nullptr : uPos > a.size() && uPos >= a.capacity())
    {
        vkLogError(L"SetChildAt(%d): the place is taken or lies beyond the room reserved (%d children); refused",
                   nPosition, static_cast<int>(a.size()));
        return;
    }
    if (!tLuaNodeMayTake(self, pChild, "SetChildAt"))
        return;
    self->SetChildAt(nPosition, pChild);
    tLuaNodeTaken(self, pChild);
}

int tLuaNode_FindChildElementInChildNodes(tcNode* self, int nRelation)
{
    const tcElement* pElement = self->GetElement();
    const int nChildren = static_cast<int>(self->GetNumChildren());
    if (nChildren == 0 || nRelation < 1)
        return 0;
    // With 3 relations and 5 children, relation 0 has already given 0 above, 1 and 2 are looked up
    // by the model, and 3 gives 5, the end of the children.
    if (!pElement || nRelation >= static_cast<int>(pElement->GetNumChildren()))
        return nChildren;
    return self->FindChildElementInChildNodes(nRelation);
}

namespace
{
// Text, CDATA and error nodes write themselves; every other node is written
// under its element type's name.
bool tWritesOwnXML(const tcNode* p)
{
    const int nClass = p->GetClassType();
    return nClass == NODE_TEXTNODE || nClass == NODE_CDATA || nClass == NODE_ERROR;
}

// True when a node below pNode would be written without an element type.
// The writer recurses as deep, so this walk may too.
bool tUntypedBelow(const tcNode* pNode)
{
    for (const tcNode* p : pNode->GetChildren())
    {
        if (!p)
            continue;
        // A typed node is searched further down. An untyped one is accepted if it writes itself,
        // and what lies below it is not walked.
        if (p->GetElement() ? tUntypedBelow(p) : !tWritesOwnXML(p))
            return true;
    }
    return false;
}

#define QUARN_UNTYPED_REFUSAL(NAME) "'" NAME "' refused: a node without element type has no XML form"
}

std::wstring tLuaNode_GenerateXML(tcNode* self, bool bChildren, bool bIDs, bool bCDATA)
{
    // The node itself is tested here because tUntypedBelow looks only at what is below it. Without
    // bChildren the subtree is not written, so it is not searched.
    if (!tWritesOwnXML(self) && (!self->GetElement() || (bChildren && tUntypedBelow(self))))
        tLuaBindingError(nullptr, QUARN_UNTYPED_REFUSAL("GenerateXML"), nullptr);
    return self->GenerateXML(bChildren, bIDs, bCDATA);
}

std::wstring tLuaNode_GenerateXMLChildren(tcNode* self, bool bIDs, bool bCDATA)
{
    // The node itself may lack an element type, since only its children are written.
    if (tUntypedBelow(self))
        tLuaBindingError(nullptr, QUARN_UNTYPED_REFUSAL("GenerateXMLChildren"), nullptr);
    return self->GenerateXMLChildren(bIDs, bCDATA);
}

bool tLuaNode_ParseXML(tcNode* self, const wxString& sXML, tcDocument* pDoc, int nFirst, vector<tcNode*>* pNodes)
{
    // Nodes already in the list keep their state: with 2 entries before and 3 added, only entries
    // 2 to 4 are looked at. This happens whatever ParseXML returned, so nodes from a failed parse
    // are marked too.
    const size_t uBefore = pNodes ? pNodes->size() : 0;
    const bool bResult = self->ParseXML(sXML, pDoc, nFirst, pNodes);
    if (pNodes)
        for (size_t i = uBefore; i < pNodes->size(); ++i)
            if ((*pNodes)[i] && !(*pNodes)[i]->GetParent())
                tLuaMarkScriptOwned((*pNodes)[i]);
    return bResult;
}

namespace
{
teType tValueType(int nType)
{
    // The number is compared as an int before the cast, so no value outside the range becomes an
    // enumerator; it becomes ATTR_MAX instead.
    return nType >= ATTR_CDATA && nType < ATTR_MAX ? static_cast<teType>(nType) : ATTR_MAX;
}

// The slot exists and has a definition of the element type at its place.
bool tHasSlot(const tcNode* self, int nPosition, const char* sOperation)
{
    // With 4 slots, positions 0 to 3 go on to the descriptor test, while -1 and 4 are logged and
    // refused.
    if (nPosition >= 0 && static_cast<unsigned int>(nPosition) < self->GetNumAttributes() &&
        self->GetAttributeDescriptor(nPosition))
        return true;
    vkLogError(L"%S(%d): no value slot at that position (%d slots)", sOperation, nPosition,
               static_cast<int>(self->GetNumAttributes()));
    return false;
}
}

void tLuaNode_CreateDefaultAttrValue(tcNode* self, int nPosition, int nType, int nValue, const wchar_t* sText,
                                    bool bNoDefault)
{
    if (tHasSlot(self, nPosition, "CreateDefaultAttrValue"))
        self->CreateDefaultAttrValue(nPosition, tValueType(nType), nValue, sText, bNoDefault);
}

void tLuaNode_ChangeAttributeType(tcNode* self, int nPosition, int nType, int nValue, const wchar_t* sText)
{
    if (tHasSlot(self, nPosition, "ChangeAttributeType"))
        self->ChangeAttributeType(nPosition, tValueType(nType), nValue, sText);
}

void tLuaNode_AttributeAdded(tcNode* self, tcAttribute* pAttr)
{
    const tcElement* pElement = self->GetElement();
    // The element type must get the definition first, the node its slot second. A node with 3
    // slots needs an element type with at least 4 definitions, and number 3 must be pAttr. The
    // count test also keeps that index in range.
    if (!pAttr || !pElement || self->GetNumAttributes() >= pElement->GetNumAttributes() ||
        pElement->GetAttribute(static_cast<int>(self->GetNumAttributes())) != pAttr)
    {
        vkLogError(L"AttributeAdded: the element type does not hold the definition after the node's slots");
        return;
    }
    self->AttributeAdded(pAttr);
}

void tLuaNode_AttributeInserted(tcNode* self, int nPosition, tcAttribute* pAttr)
{
    const tcElement* pElement = self->GetElement();
    // The position may equal the slot count, which inserts at the end. As the element type must
    // have more definitions than the node has slots, GetAttribute(nPosition) stays in range.
    if (!pAttr || !pElement || nPosition < 0 || static_cast<unsigned int>(nPosition) > self->GetNumAttributes() ||
        self->GetNumAttributes() >= pElement->GetNumAttributes() || pElement->GetAttribute(nPosition) != pAttr)
    {
        vkLogError(L"AttributeInserted(%d): the element type does not hold the definition at that position",
                   nPosition);
        return;
    }
    self->AttributeInserted(nPosition, pAttr);
}

void tLuaText_SetTextWithLen(tcText* self, const wchar_t* sText, unsigned int uLength)
{
    self->SetTextWithLen(sText, tClampedLength(sText, uLength));
}

void tLuaCDATA_SetTextWithLen(tcCDATA* self, const wchar_t* sText, unsigned int uLength)
{
    self->SetTextWithLen(sText, tClampedLength(sText, uLength));
}

void tLuaInstallNodeScriptGate()
{
    // The present hooks are read, two are replaced and the set is written back, so hooks installed
    // by others stay in place.
    tsNodeHooks hooks = tGetNodeHooks();
    hooks.pfnSwapScriptCurrent = &tSwapScriptCurrent;
    hooks.pfnExecuteScript = &tRunAttributeScript;
    tSetNodeHooks(hooks);
}
