/*
 * Helpers that locate a node within its tree, read and test its values, evaluate short path
 * queries and copy nodes, keeping no state of their own between calls. The position functions
 * climb parent links; the one for the document needs a tree whose root is a dictionary node, so
 * path steps that name an element find nothing in a detached subtree. Functions for frequency,
 * notes and senses take element and attribute IDs from descriptors held by the section, then look
 * for a matching node. Queries enter through tQueryS and clones through tCloneTree, which
 * allocates the top node and lets CopyTree fill it recursively. A failed lookup mostly comes back
 * as null, false, 0 or an empty string.
 */
#include "model/vkNodeHelpers.h"

#include "foundation/vkAssert.h"
#include "foundation/vkXML.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <cwchar>
#include <set>

namespace
{
// The first node of the tree (pre-order, the top included) of that type.
tcNode* FirstOfType(tcNode* pTop, unsigned uElementID)
{
    if (!pTop)
        return nullptr;
    // The top is tested first, so an entry whose own element type is the wanted one wins over its
    // descendants.
    if (pTop->GetElement() && pTop->GetElementTypeID() == uElementID)
        return pTop;
    return pTop->GetNthDescendantOfElementType(uElementID, 0);
}

// The XML of the children without IDs, CDATA written as such.
std::wstring ChildrenXML(tcNode* pNode)
{
    std::wstring s;
    for (tcNode* p : pNode->GetChildren())
        if (p)
            s += p->GenerateXML(true, false, true);
    return s;
}

std::wstring IntText(long long n)
{
    return std::to_wstring(n);
}

// Value as shown to a user. A declared attribute named "id" takes precedence; only when the
// element has none does "id" fall back to the node's own ID.
std::wstring DisplayQuery(tcNode* pNode, const wchar_t* sName)
{
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return std::wstring();
    if (tcAttribute* pAttr = pElement->FindAttributeByName(sName))
        return pNode->GetAttributeDisplayAsString(pAttr, L",");
    if (std::wcscmp(sName, L"id") == 0)
        return IntText(pNode->GetID());
    return std::wstring();
}

// Stored value rather than display text: list attributes give item IDs, numbers give digits, and
// the remaining types fall back to the display string. "id" has the same fallback as in
// DisplayQuery.
std::wstring RawQuery(tcNode* pNode, const wchar_t* sName)
{
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return std::wstring();
    tcAttribute* pAttr = pElement->FindAttributeByName(sName);
    if (!pAttr)
        return std::wcscmp(sName, L"id") == 0 ? IntText(pNode->GetID()) : std::wstring();
    switch (pAttr->GetType())
    {
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
        // A multi-item list without items reads as "0", not as an empty string, so callers can't
        // use emptiness to detect it.
        if (!pIDs || pIDs->empty())
            return L"0";
        std::wstring s;
        for (size_t i = 0; i < pIDs->size(); ++i)
        {
            if (i)
                s += L",";
            // The cast prints IDs as signed numbers: items 3 and 7 give "3,7", and an ID of
            // 0xFFFFFFFF gives "-1".
            s += IntText(static_cast<int>((*pIDs)[i]));
        }
        return s;
    }
    case ATTR_NDATA:
        return IntText(pNode->GetAttributeI(pAttr));
    case ATTR_LIST:
        return IntText(static_cast<int>(pNode->GetAttributeListID(pAttr)));
    default:
        return pNode->GetAttributeDisplayAsString(pAttr, L",");
    }
}

// "name[N]" with N from 1: the name and N; false when the step is not of
// that form.
bool SplitIndexedStep(const std::wstring& sStep, std::wstring& sName, int& nIndex)
{
    const size_t uOpen = sStep.rfind(L'[');
    // The size test demands at least one character between the brackets, which keeps sDigits[0]
    // below valid.
    if (uOpen == std::wstring::npos || sStep.size() < uOpen + 3 || sStep.back() != L']')
        return false;
    // For "sense[12]" uOpen is 5 and the size 9, so two characters from position 6 are taken:
    // "12".
    const std::wstring sDigits = sStep.substr(uOpen + 1, sStep.size() - uOpen - 2);
    // Refusing a leading 0 rules out both "[0]" and "[01]", so an accepted index is at least 1 and
    // the caller may subtract 1.
    if (sDigits[0] < L'1' || sDigits[0] > L'9')
        return false;
    long long n = 0;
    for (wchar_t c : sDigits)
    {
        if (c < L'0' || c > L'9')
            return false;
        // Accumulation stops once n reaches the int maximum. The largest n still multiplied is
        // 2147483646, which long long holds easily; the result is clamped below, while the loop
        // goes on to check the remaining characters.
        if (n < 0x7fffffff)
            n = n * 10 + (c - L'0');
    }
    sName = sStep.substr(0, uOpen);
    nIndex = n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
    return true;
}

// Evaluates the path step by step, moving pNode through the tree. A step starting with "@", or
// "text()", returns at once and whatever follows it is ignored; a path that ends on a node returns
// the XML of its children. A child or parent that can't be found gives an empty string.
std::wstring WalkQuery(tcNode* pNode, const std::wstring& sPath)
{
    tcDocument* pDoc = nullptr;
    bool bDocLooked = false;
    // Looks the document up at most once, and only if a step names an element, because that means
    // climbing to the root. Caching is valid since the walk never leaves the tree it began in.
    auto docElement = [&](const std::wstring& sName) -> tcElement* {
        if (!bDocLooked)
        {
            pDoc = tGetNodeDoc(pNode);
            bDocLooked = true;
        }
        if (!pDoc || !pDoc->GetDTD())
            return nullptr;
        return pDoc->GetDTD()->FindElementByName(sName);
    };

    size_t uPos = 0;
    // The bound is inclusive because uPos is set one past the separator: after the last step it is
    // size + 1, which ends the loop. A trailing slash yields one more, empty step.
    while (uPos <= sPath.size())
    {
        size_t uEnd = sPath.find(L'/', uPos);
        if (uEnd == std::wstring::npos)
            uEnd = sPath.size();
        const std::wstring sStep = sPath.substr(uPos, uEnd - uPos);
        uPos = uEnd + 1;
        // Empty steps are skipped, so leading and doubled slashes have no effect; a leading slash
        // does not restart at the root.
        if (sStep.empty())
            continue;
        // Must be tested before the single "@", which would match too and look for a name
        // beginning with "@".
        if (sStep.compare(0, 2, L"@@") == 0)
            return RawQuery(pNode, sStep.c_str() + 2);
        if (sStep[0] == L'@')
            return DisplayQuery(pNode, sStep.c_str() + 1);
        if (sStep.back() == L']')
        {
            std::wstring sName;
            int nIndex = 0;
            if (!SplitIndexedStep(sStep, sName, nIndex))
                continue;
            tcElement* pElement = docElement(sName);
            // Paths count from 1 and GetNthChildOfElementType from 0, so "sense[2]" asks for child
            // 1. Only children of that element type are counted.
            tcNode* pChild = pElement ? pNode->GetNthChildOfElementType(pElement->GetID(), nIndex - 1) : nullptr;
            if (!pChild)
                return std::wstring();
            pNode = pChild;
        }
        else if (sStep == L"..")
        {
            if (!pNode->GetParent())
                return std::wstring();
            pNode = pNode->GetParent();
        }
        else if (sStep == L".")
        {
        }
        else if (sStep == L"text()")
        {
            // Joins the direct text children only; text inside child elements and CDATA nodes is
            // left out.
            std::wstring s;
            for (tcNode* p : pNode->GetChildren())
                if (p && p->GetClassType() == NODE_TEXTNODE)
                    s += static_cast<tcText*>(p)->GetText();
            return s;
        }
        else
        {
            tcElement* pElement = docElement(sStep);
            tcNode* pChild = pElement ? pNode->GetNthChildOfElementType(pElement->GetID(), 0) : nullptr;
            if (!pChild)
                return std::wstring();
            pNode = pChild;
        }
    }
    return ChildrenXML(pNode);
}

// Copies values and children of pSrc into pDst within one schema.
void CopyTree(tcDocument* pDoc, tcNode* pSrc, tcNode* pDst)
{
    // pDst must already have the class of pSrc, since the casts here are unchecked. tCloneTree and
    // the loop below ensure this by choosing the new node from the source's class.
    if (pSrc->GetClassType() == NODE_TEXTNODE)
    {
        const std::wstring s = static_cast<tcText*>(pSrc)->GetText();
        static_cast<tcText*>(pDst)->SetText(s.c_str());
        return;
    }
    if (pSrc->GetClassType() == NODE_CDATA)
    {
        const std::wstring s = static_cast<tcCDATA*>(pSrc)->GetText();
        static_cast<tcCDATA*>(pDst)->SetText(s.c_str());
        return;
    }
    // Attribute descriptors belong to an element type, so values are carried over only if both
    // nodes share the very same element object.
    if (pSrc->GetElement() && pSrc->GetElement() == pDst->GetElement())
        for (unsigned i = 0; i < pSrc->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pSrc->GetAttrDesc(static_cast<int>(i));
            // Fixed attributes take their value from the schema and need no copy; ATTRFLAG_NOCLONE
            // keeps an attribute's value out of clones.
            if (!pAttr || pAttr->GetDefaultType() == ATTRDEF_FIXED || pAttr->TestFlag(ATTRFLAG_NOCLONE))
                continue;
            const std::wstring sRaw = pSrc->GetAttributeRawAsString(pAttr, L",");
            pDst->SetAttributeRawByString(pAttr, sRaw.c_str(), false, L",");
        }
    for (tcNode* pChild : pSrc->GetChildren())
    {
        // Error nodes below the top are dropped together with their subtrees, so a clone can have
        // fewer children than its source.
        if (!pChild || pChild->GetClassType() == NODE_ERROR)
            continue;
        tcNode* pNew = nullptr;
        if (pChild->GetClassType() == NODE_TEXTNODE)
            pNew = new tcText();
        else if (pChild->GetClassType() == NODE_CDATA)
            pNew = pDoc->AllocateCDataNode();
        else if (pChild->GetElement())
            pNew = pDoc->AllocateElement(pChild->GetElement(), true, false);
        if (!pNew)
            continue;
        pDst->AddChildLast(pNew);
        CopyTree(pDoc, pChild, pNew);
    }
}
}

// --- Tree position ----------------------------------------------------------

tcNode* tGetNodeEntry(tcNode* pNode)
{
    // An entry counts only directly below a section or as the root of a detached tree. One nested
    // deeper is passed over and the climb continues to the outer entry.
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->GetClassType() == NODE_ENTRY && (!p->GetParent() || p->GetParent()->GetClassType() == NODE_SECTION))
            return p;
    return nullptr;
}

tcEntry* tEntryOf(tcNode* pNode)
{
    tcNode* p = tGetNodeEntry(pNode);
    return p && p->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(p) : nullptr;
}

bool tIsEntryNode(tcNode* pNode)
{
    // True for a detached entry as well, but false for an entry nested inside another one.
    return pNode && tGetNodeEntry(pNode) == pNode;
}

// Inline means free of data of its own: nodes without an element qualify, and an element does if
// it is not a references node, has no attribute other than fixed ones, and all its children are
// inline too. One child with an ordinary attribute makes the whole subtree non-inline. pNode must
// not be null.
bool tIsInlineNode(tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return true;
    if (pNode->GetClassType() == NODE_REFERENCES)
        return false;
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (pElement->GetAttribute(static_cast<int>(i))->GetDefaultType() != ATTRDEF_FIXED)
            return false;
    for (tcNode* p : pNode->GetChildren())
        if (p && !tIsInlineNode(p))
            return false;
    return true;
}

tcNode* tGetNodeSection(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->GetClassType() == NODE_SECTION)
            return p;
    return nullptr;
}

tcLanguage* tGetNodeLanguage(tcNode* pNode)
{
    // The cast relies on NODE_SECTION nodes being tcLanguage objects; a null result stays null.
    return static_cast<tcLanguage*>(tGetNodeSection(pNode));
}

tcNode* tGetNodeDictionary(tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    tcNode* p = pNode;
    while (p->GetParent())
        p = p->GetParent();
    // The root must be a dictionary. For a subtree not yet attached the answer is null, and
    // tGetNodeDoc then has no document to give.
    return p->GetClassType() == NODE_DICTIONARY ? p : nullptr;
}

tcDocument* tGetNodeDoc(tcNode* pNode)
{
    tcNode* pRoot = tGetNodeDictionary(pNode);
    return pRoot ? static_cast<tcDictionary*>(pRoot)->GetDoc() : nullptr;
}

tcNode* GetClosestLemmaParent(tcNode* pNode)
{
    // Unlike tGetNodeEntry, this accepts the nearest node of the entry kind, derived classes
    // included, wherever it sits, so for a nested entry the two can return different nodes.
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            return p;
    return nullptr;
}

bool tIsPlainNode(const tcNode* pNode)
{
    const int n = pNode->GetClassType();
    return n != NODE_TEXTNODE && n != NODE_ERROR && n != NODE_CDATA;
}

tcEntry* tMarkEntryChanged(tcNode* pNode)
{
    // The dynamic_cast turns both a missing entry and a node of another C++ type into null, which
    // is also what the caller gets back.
    tcEntry* pEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (pEntry)
        pEntry->SetChanged(true, false);
    return pEntry;
}

int NodeAddReference(tcNode* pNode, tcReferences* pRefs)
{
    const int nPos = pNode->AddChildOrdered(pRefs);
    // A new reference makes the section's reference cache stale, so the flag requests a rebuild.
    // Outside a section there is no cache to mark.
    if (tcNode* pSection = tGetNodeSection(pNode))
        static_cast<tcLanguage*>(pSection)->m_bRebuildRefCache = true;
    return nPos;
}

// --- Entry and node content -------------------------------------------------

std::wstring GetDefDefinition(tcNode* pNode)
{
    if (!pNode)
        return std::wstring();
    const wchar_t* s = pNode->GetAttributeSByID(1);
    return s ? s : L"";
}

namespace
{
// Keeps two cases apart: null means the node has no such attribute, an empty string means the
// attribute exists without text. The pointer from GetAttributeS is passed on without a copy.
const wchar_t* StoredTextByID(tcNode* pNode, unsigned uID)
{
    if (!pNode || !pNode->GetElement())
        return nullptr;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByID(uID);
    if (!pAttr)
        return nullptr;
    const wchar_t* s = pNode->GetAttributeS(pAttr);
    return s ? s : L"";
}
}

const wchar_t* GetExampleExample(tcNode* pNode)
{
    return StoredTextByID(pNode, 1);
}

const wchar_t* GetExampleTranslation(tcNode* pNode)
{
    return StoredTextByID(pNode, 2);
}

unsigned GetLemmaFrequency(tcLanguage* pSection, tcEntry* pEntry)
{
    if (!pSection || !pEntry)
        return 0;
    const tcAttributeDesc& d = pSection->m_FreqDesc;
    // An ID of 0 in either half means that no frequency field is set up, and the result is 0 as
    // for an entry without a value.
    if (d.idAttribute == 0 || d.idElement == 0)
        return 0;
    // Only the first matching node counts; later ones are not consulted even if this one holds no
    // value.
    tcNode* pNode = FirstOfType(pEntry, d.idElement);
    if (!pNode)
        return 0;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByID(d.idAttribute);
    if (!pAttr)
        return 0;
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttr);
        // Parsing stops at the first character that is not part of a number: "120 ca." gives 120,
        // and text without leading digits gives 0.
        return s ? static_cast<unsigned>(std::wcstol(s, nullptr, 10)) : 0;
    }
    case ATTR_NDATA:
        return static_cast<unsigned>(pNode->GetAttributeI(pAttr));
    default:
        return 0;
    }
}

bool IsSenseNode(tcNode* pNode, tcLanguage* pSection)
{
    if (!pNode || !tIsPlainNode(pNode))
        return false;
    // This element type counts as a sense whatever the section's descriptors say, so it is settled
    // before any section is needed.
    if (pNode->GetElementTypeID() == 5)
        return true;
    // Callers may pass null for the section; it is then found by climbing, which a loop over many
    // nodes can avoid by passing it.
    if (!pSection)
        pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode));
    return pSection && pNode->IsSpecialType(pSection->m_aSenseDesc);
}

// Searches all attributes drawing on pList, single-choice and multi-item alike, and stops at the
// first hit. Lists are compared by pointer, so pList must be the object the schema itself refers
// to.
bool tHasListItem(tcNode* pNode, tcAttrList* pList, unsigned uItemID, bool bDescendants)
{
    if (!pNode)
        return false;
    tcElement* pElement = pNode->GetElement();
    if (pElement)
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (pAttr->GetList() != pList)
                continue;
            if (pAttr->GetType() == ATTR_LIST && pNode->GetAttributeListID(pAttr) == uItemID)
                return true;
            if (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
                if (const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr))
                    for (unsigned u : *pIDs)
                        if (u == uItemID)
                            return true;
        }
    if (bDescendants)
        for (tcNode* p : pNode->GetChildren())
            if (p && tHasListItem(p, pList, uItemID, true))
                return true;
    return false;
}

// Decides by type whether a value is present. The number 0, list item 0, an empty item list and
// empty text all count as no value. A fixed attribute counts only on request, and then by its
// default.
bool tAttributeHasValue(tcNode* pNode, tcAttribute* pAttr, bool bCountFixed)
{
    if (!pNode || !pAttr)
        return false;
    if (pAttr->GetDefaultType() == ATTRDEF_FIXED)
    {
        if (!bCountFixed)
            return false;
        const wchar_t* s = pAttr->GetDefault();
        if (pAttr->GetType() == ATTR_NDATA)
            return std::wcstol(s, nullptr, 10) != 0;
        return s && *s;
    }
    switch (pAttr->GetType())
    {
    case ATTR_NDATA:
        return pNode->GetAttributeI(pAttr) != 0;
    case ATTR_LIST:
        return pNode->GetAttributeListID(pAttr) != 0;
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
        return pIDs && !pIDs->empty();
    }
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttr);
        return s && *s;
    }
    default:
        // A broken definition is reported; the value counts as absent.
        tSoftAssert(false, "vkHelpers", __LINE__, "0");
        return false;
    }
}

bool tElementIsEmpty(tcNode* pNode)
{
    if (!pNode)
        return true;
    // A references node keeps its entries apart from its children, so they need a check of their
    // own.
    if (pNode->IsKindOfClass(NODE_REFERENCES) && static_cast<tcReferences*>(pNode)->GetNumRefEntries() != 0)
        return false;
    // Any child makes the node non-empty, even one that is empty itself.
    if (pNode->GetNumChildren() != 0)
        return false;
    if (tcElement* pElement = pNode->GetElement())
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            // Automatic numbers and fixed values are ignored because they are there without anyone
            // having entered content.
            if (pAttr->GetDefaultType() != ATTRDEF_AUTONUMBER && tAttributeHasValue(pNode, pAttr, false))
                return false;
        }
    return true;
}

bool tIsTermDocument(tcDocument* pDoc)
{
    return pDoc && (pDoc->DocumentTypeIs(L"Terminology") || pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, false));
}

std::wstring tGetEntryFriendlyString(tcDocument* pDoc, tcEntry* pEntry, unsigned uMaxLen)
{
    if (!pEntry)
        return L"(null)";
    std::wstring s = pEntry->GetLemmaSign();
    // tIsTermDocument is false for a null document, which protects the dereferences that follow.
    if (tIsTermDocument(pDoc) && pDoc->GetDTD())
        if (tcSpecialType* pTerms = pDoc->FindSpecial(SPECIAL_TERM_TERM, false))
            for (const tcAttributeDesc& d : pTerms->aDesc)
            {
                tcElement* pElement = pDoc->GetDTD()->GetElementByID(d.idElement);
                tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(d.idAttribute) : nullptr;
                if (!pAttr)
                    continue;
                std::vector<tcNode*> aNodes;
                // The entry itself may carry the term attribute. It is added first and skipped in
                // the descendant loop, so it can't appear twice.
                if (pEntry->GetElementTypeID() == d.idElement)
                    aNodes.push_back(pEntry);
                for (int n = 0; tcNode* p = pEntry->GetNthDescendantOfElementType(d.idElement, n); ++n)
                    if (p != pEntry)
                        aNodes.push_back(p);
                for (tcNode* p : aNodes)
                {
                    const std::wstring sPart = p->GetAttributeDisplayAsString(pAttr, L"");
                    if (sPart.empty())
                        continue;
                    // Terms are appended to the lemma sign: sign "bank" with terms "shore" and
                    // "edge" gives "bank / shore / edge". Without a sign the text starts with the
                    // first term.
                    if (!s.empty())
                        s += L" / ";
                    s += sPart;
                }
            }
    // An entry with neither sign nor terms is still identifiable by its ID.
    if (s.empty())
        s = L"[id=" + std::to_wstring(static_cast<int>(pEntry->GetID())) + L"]";
    // A uMaxLen of 0 means no limit. The dots come on top of it: "dictionary" with limit 4 becomes
    // "dict...", seven characters.
    if (uMaxLen != 0 && s.size() > uMaxLen)
        s = s.substr(0, uMaxLen) + L"...";
    return s;
}

// --- Descriptors and notes --------------------------------------------------

bool tIsFreqDesc(tcLanguage* pSection, unsigned uElementID, unsigned uAttributeID)
{
    return pSection && pSection->m_FreqDesc == tcAttributeDesc(uElementID, uAttributeID);
}

bool tHasDesc(std::vector<tcAttributeDesc>& aDesc, unsigned uElementID, unsigned uAttributeID)
{
    for (const tcAttributeDesc& d : aDesc)
        if (d == tcAttributeDesc(uElementID, uAttributeID))
            return true;
    return false;
}

void tRemoveDesc(std::vector<tcAttributeDesc>& aDesc, const tcAttributeDesc& desc)
{
    for (auto it = aDesc.begin(); it != aDesc.end(); ++it)
        if (*it == desc)
        {
            aDesc.erase(it);
            // Only the first match is removed. Returning right away also matters because erase
            // invalidates the iterator.
            return;
        }
}

bool tIsNotesField(tcLanguage* pSection, unsigned uElementID, unsigned uAttributeID)
{
    return pSection && tHasDesc(pSection->m_aNotesDesc, uElementID, uAttributeID);
}

// Resolves descriptors to attribute objects. Results are appended, so aOut keeps what it held
// before, and descriptors whose element or attribute the schema lacks are skipped.
void tFindSpecialAttributes(tcDocument* pDoc, teSpecialType eType, std::vector<tcAttribute*>& aOut)
{
    if (!pDoc || !pDoc->GetDTD())
        return;
    tcSpecialType* pSpecial = pDoc->FindSpecial(eType, false);
    if (!pSpecial)
        return;
    for (const tcAttributeDesc& d : pSpecial->aDesc)
    {
        tcElement* pElement = pDoc->GetDTD()->GetElementByID(d.idElement);
        if (tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(d.idAttribute) : nullptr)
            aOut.push_back(pAttr);
    }
}

namespace
{
// The first notes node of the entry and its descriptor.
tcNode* FindNotesNode(tcEntry* pEntry, tcLanguage* pSection, tcAttributeDesc& desc)
{
    if (!pEntry || !pSection)
        return nullptr;
    // The order of the descriptors decides, not the order in the entry: a node for the first
    // descriptor wins even if one for the second stands earlier. desc is written only on success.
    for (const tcAttributeDesc& d : pSection->m_aNotesDesc)
        if (tcNode* p = FirstOfType(pEntry, d.idElement))
        {
            desc = d;
            return p;
        }
    return nullptr;
}
}

bool tSetNotes(tcEntry* pEntry, tcLanguage* pSection, const wchar_t* sText)
{
    tcAttributeDesc d;
    tcNode* pNode = FindNotesNode(pEntry, pSection, d);
    // No notes node is created here; an entry without one is left unchanged and the caller gets
    // false.
    if (!pNode)
        return false;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByID(d.idAttribute);
    if (!pAttr && pNode->GetElement()->AllowsPCDATA())
    {
        // A text node holds the characters typed; its writer escapes them.
        tcText* pText = new tcText();
        pText->SetText(sText ? sText : L"");
        pNode->AddChildLast(pText);
    }
    else if (pAttr)
        pNode->SetAttributeRawByString(pAttr, sText ? sText : L"", true, L",");
    return true;
}

wxString tGetNotes(tcEntry* pEntry, tcLanguage* pSection)
{
    tcAttributeDesc d;
    tcNode* pNode = FindNotesNode(pEntry, pSection, d);
    if (!pNode)
        return wxString();
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByID(d.idAttribute);
    // Notes kept as element content come back as the XML of the children, so special characters
    // are escaped there, while an attribute gives its raw string.
    if (!pAttr && pNode->GetElement()->AllowsPCDATA())
        return tQuery(pNode, L"/");
    if (!pAttr)
        return wxString();
    return wxString(pNode->GetAttributeRawAsString(pAttr, L","));
}

// --- Language tags ----------------------------------------------------------

tcAttribute* tGetXMLLangAttr(tcElement* pElement)
{
    if (!pElement)
        return nullptr;
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        // Both spellings are equal in rank; if an element declares both, the one declared first is
        // used.
        if (std::wcscmp(pAttr->GetName(), L"xml:lang") == 0 || std::wcscmp(pAttr->GetName(), L"lang") == 0)
            return pAttr;
    }
    return nullptr;
}

std::wstring tGetXMLLang(tcNode* pNode)
{
    if (!pNode)
        return std::wstring();
    tcAttribute* pAttr = tGetXMLLangAttr(pNode->GetElement());
    return pAttr ? pNode->GetAttributeDisplayAsString(pAttr, L"") : std::wstring();
}

std::wstring tGetInheritedXMLLang(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
    {
        std::wstring s = tGetXMLLang(p);
        // An empty language value does not end the search, so a node with a blank attribute still
        // inherits from its ancestors.
        if (!s.empty())
            return s;
    }
    return std::wstring();
}

// --- Queries, copies and clones ---------------------------------------------

wxString tQuery(tcNode* pNode, const wchar_t* sPath)
{
    return wxString(tQueryS(pNode, sPath));
}

std::wstring tQueryS(tcNode* pNode, const wchar_t* sPath)
{
    if (!pNode || !sPath || !*sPath)
        return std::wstring();
    // A path that begins with "@" is taken whole as an attribute name, without splitting at
    // slashes. Attributes of other nodes go through WalkQuery, as in "sense[2]/@nr".
    if (sPath[0] == L'@' && sPath[1] != L'@')
        return DisplayQuery(pNode, sPath + 1);
    if (sPath[0] == L'@')
        return RawQuery(pNode, sPath + 2);
    if (std::wcscmp(sPath, L"/") == 0)
        return ChildrenXML(pNode);
    return WalkQuery(pNode, sPath);
}

void tCopyAttribute(tcNode* pSrc, tcAttribute* pSrcAttr, tcNode* pDst, tcAttribute* pDstAttr)
{
    if (!pSrc || !pSrcAttr || !pDst || !pDstAttr)
        return;
    const std::wstring sRaw = pSrc->GetAttributeRawAsString(pSrcAttr, L",");
    // An empty source leaves the target's value alone instead of clearing it, unlike CopyTree,
    // which writes empty strings too.
    if (!sRaw.empty())
        pDst->SetAttributeRawByString(pDstAttr, sRaw.c_str(), false, L",");
}

// Copies between element types in two passes: first by equal name, then the leftovers into target
// attributes still free. With source a, b and target a, c, a goes to a and b to c. Sources that
// find no place are reported through pUnplaced, which may be null.
void tCopyAttributes(tcNode* pSrc, tcNode* pDst, std::vector<tcAttribute*>* pUnplaced)
{
    if (!pSrc || !pDst || !pSrc->GetElement() || !pDst->GetElement())
        return;
    tcElement* pSrcType = pSrc->GetElement();
    tcElement* pDstType = pDst->GetElement();
    std::set<tcAttribute*> aUsed;
    std::set<tcAttribute*> aLeft;
    for (unsigned i = 0; i < pSrcType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pSrcType->GetAttribute(static_cast<int>(i));
        tcAttribute* pTarget = pDstType->FindAttributeByName(pAttr->GetName());
        if (pTarget && pTarget->GetDefaultType() != ATTRDEF_FIXED)
        {
            tCopyAttribute(pSrc, pAttr, pDst, pTarget);
            // Marked as used even if the source value was empty, so that no leftover moves into an
            // attribute that has a namesake.
            aUsed.insert(pTarget);
        }
        else
            aLeft.insert(pAttr);
    }
    std::vector<tcAttribute*> aFree;
    for (unsigned i = 0; i < pDstType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pDstType->GetAttribute(static_cast<int>(i));
        // Fixed attributes can't take a value and are therefore not offered as free places.
        if (pAttr->GetDefaultType() != ATTRDEF_FIXED && !aUsed.count(pAttr))
            aFree.push_back(pAttr);
    }
    size_t uNext = 0;
    for (tcAttribute* pAttr : aLeft)
    {
        if (uNext < aFree.size())
            tCopyAttribute(pSrc, pAttr, pDst, aFree[uNext++]);
        else if (pUnplaced)
            pUnplaced->push_back(pAttr);
    }
}

// Builds a detached copy; attaching it is left to the caller. An error node is accepted here at
// the top, although CopyTree drops such nodes further down.
tcNode* tCloneTree(tcDocument* pDoc, tcNode* pNode)
{
    if (!pDoc || !pNode)
        return nullptr;
    tcNode* pNew = nullptr;
    switch (pNode->GetClassType())
    {
    case NODE_TEXTNODE:
        pNew = new tcText();
        break;
    case NODE_CDATA:
        pNew = pDoc->AllocateCDataNode();
        break;
    case NODE_ERROR:
        pNew = pDoc->AllocateErrorNode();
        break;
    default:
        // Using the source's own element object makes the pointer comparison in CopyTree succeed.
        // A node of another class without an element can't be cloned and gives null.
        if (pNode->GetElement())
            pNew = pDoc->AllocateElement(pNode->GetElement(), true, false);
        break;
    }
    if (pNew)
        CopyTree(pDoc, pNode, pNew);
    return pNew;
}
