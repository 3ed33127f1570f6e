/*
 * Provides the text work of the compare: character differences between two strings, the keys that
 * decide which entries match, and the rescue of links to senses while an entry's children are
 * replaced. Marks found by tFindCharDifferences become marker words in tInsertCharMarkers, which
 * callers later swap for HTML. For the links, RemoveChildrenSaveSenseRefs records each one as it
 * deletes the children. Once the entry has its new children, TryRecreateSenseRefs finds the senses
 * again by their number path.
 */
#include "compare/vkCompareText.h"
#include "compare/vkCompareEngine.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"

#include <algorithm>
#include <cwchar>

// Walks A once and marks the runs of A that B lacks; each run gets a mark of length 0 at the
// matching place in B. For "abxc" and "abc", MA receives {2,1} and MB {2,0}. A null text differs
// from an empty one: null against "ab" gives {0,0} and {0,2}.
void tFindCharDifferences(const wchar_t* A, const wchar_t* B, tcCharMarks& MA, tcCharMarks& MB)
{
    if (!A && !B)
        return;
    if (!A)
    {
        MA.push_back({0, 0});
        MB.push_back({0, int32_t(wcslen(B))});
        return;
    }
    if (!B)
    {
        MA.push_back({0, int32_t(wcslen(A))});
        MB.push_back({0, 0});
        return;
    }
    if (!*A)
        return;
    size_t i = 0, j = 0;
    for (;;)
    {
        // A[i] is tested for its end first, and equality then means B[j] is not at its end either,
        // so neither index passes a terminator.
        while (A[i] && A[i] == B[j])
            ++i, ++j;
        if (!A[i])
            return;
        size_t n = 0;
        // Skips ahead in A to the next character equal to B[j]. If B is used up or that character
        // does not come again, the run takes the rest of A: "abc" against "axc" gives {1,2}.
        while (A[i + n] && (B[j] == 0 || A[i + n] != B[j]))
            ++n;
        MA.push_back({int32_t(i), int32_t(n)});
        MB.push_back({int32_t(j), 0});
        i += n;
        if (!A[i])
            return;
    }
}

void tReplaceAllFromStart(std::string& sText, const char* sSearch, const char* sReplace)
{
    const std::string sFind(sSearch), sWith(sReplace);
    if (sFind.empty())
        return;
    // No occurrence lies before the last replaced one, so the search may
    // resume just before it; the result equals searching from the start.
    size_t nFrom = 0;
    for (;;)
    {
        const size_t p = sText.find(sFind, nFrom);
        if (p == std::string::npos)
            return;
        sText.replace(p, sFind.size(), sWith);
        // Steps back by one less than the search length, because the replacement may form a new
        // match with the text before it. Removing "ab" from "aabb" leaves "ab", found again at 0.
        // The replacement must not contain the search text, or the loop does not end.
        nFrom = p >= sFind.size() - 1 ? p - (sFind.size() - 1) : 0;
    }
}

static const wchar_t* const s_sInsStart = L"___wqinsstart___";
static const wchar_t* const s_sInsEnd = L"___wqinsend___";
static const wchar_t* const s_sDeletion = L"___wqdeletion___";

std::wstring tInsertCharMarkers(const std::wstring& sText, const tcCharMarks& aMarks)
{
    std::wstring s = sText;
    // Goes from the last mark to the first, so an insertion does not shift the positions still to
    // come. The marks must be in ascending order for this.
    for (auto it = aMarks.rbegin(); it != aMarks.rend(); ++it)
    {
        // Clamped to the text's end, so a run that ends there is closed
        // after its last character; an empty text takes markers at 0.
        const int32_t L = int32_t(s.size());
        auto clamp = [L](int32_t n) { return n < 0 ? 0 : (n > L ? L : n); };
        if (it->nLength > 0)
        {
            // The end marker goes in first, since the start marker would move its position. "abxc"
            // with {2,1} becomes "ab", start marker, "x", end marker, "c".
            s.insert(size_t(clamp(it->nPos + it->nLength)), s_sInsEnd);
            s.insert(size_t(clamp(it->nPos)), s_sInsStart);
        }
        else
            s.insert(size_t(clamp(it->nPos)), s_sDeletion);
    }
    return s;
}

namespace
{
// The term key into s. With bPlainOnly only plain text values are read, and
// false is answered (s unfinished) where another kind would be needed.
bool tTermKey(tcNode* pEntry, tcAttribute* pAttribute, tcSpecialType* pType, bool bPlainOnly, std::wstring& s)
{
    s.clear();
    if (!pEntry)
        return true;
    if (pAttribute && pAttribute->GetOwnerElement())
    {
        if (bPlainOnly && pAttribute->GetType() != ATTR_CDATA)
            return false;
        // Found by type number; read only when it is the attribute's own
        // type (an index-by attribute of another document is not).
        if (tcNode* p = pEntry->GetNthDescendantOfElementType(pAttribute->GetOwnerElement()->GetID(), 0))
            if (p->GetElement() == pAttribute->GetOwnerElement())
                s = p->GetAttributeDisplayAsString(pAttribute, nullptr);
    }
    if (s.empty())
        s = L"-";
    if (pType)
    {
        std::wstring sOthers;
        for (const tcAttributeDesc& d : pType->aDesc)
        {
            // The main attribute already forms the front of the key and is not repeated among the
            // others.
            if (pAttribute && pAttribute->GetID() == d.idAttribute && pAttribute->GetOwnerElement() &&
                pAttribute->GetOwnerElement()->GetID() == d.idElement)
                continue;
            tcNode* p = pEntry->GetNthDescendantOfElementType(d.idElement, 0);
            if (!p || !p->GetElement())
                continue;
            tcAttribute* pA = p->GetElement()->FindAttributeByID(d.idAttribute);
            if (!pA)
                continue;
            // Plain text is appended where it lies, without a copy of its own.
            if (pA->GetType() == ATTR_CDATA)
            {
                const wchar_t* v = p->GetAttributePStrValue(pA);
                if (!v || !*v)
                    continue;
                if (!sOthers.empty())
                    sOthers += L" ; ";
                sOthers += v;
                continue;
            }
            if (bPlainOnly)
                return false;
            std::wstring v = p->GetAttributeDisplayAsString(pA, nullptr);
            if (v.empty())
                continue;
            if (sOthers.empty())
                sOthers = std::move(v);
            else
            {
                sOthers += L" ; ";
                sOthers += v;
            }
        }
        // With the main value "run" and the others "verb" and "old" the key is "run [verb ; old]".
        // Without a main attribute it is "verb ; old", and the "-" remains only if no other value
        // was found.
        if (!sOthers.empty())
            s = pAttribute ? s + L" [" + sOthers + L"]" : std::move(sOthers);
    }
    return true;
}
}

std::wstring GetTermCompareString(tcNode* pEntry, tcAttribute* pAttribute, tcSpecialType* pType)
{
    tcDebugInfo debug("GetTermCompareString");
    std::wstring s;
    tTermKey(pEntry, pAttribute, pType, false, s);
    return s;
}

bool tGetPlainTermCompareString(tcNode* pEntry, tcAttribute* pAttribute, tcSpecialType* pType, std::wstring& sOut)
{
    return tTermKey(pEntry, pAttribute, pType, true, sOut);
}

// Orders two entries by node ID, by lemma sign or by term key, in that order of choice. Without a
// language it answers 0, so the entries count as equal. The left document alone decides whether
// term keys are used.
int CompareEntryKeys(tsCompareState& state, tcLanguage* pSection, tcNode* pLeft, tcNode* pRight)
{
    if (state.bCompareByNodeID)
    {
        // Compared rather than subtracted, since a difference of two large IDs could overflow.
        const int32_t a = int32_t(pLeft->GetID()), b = int32_t(pRight->GetID());
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (!pSection)
        return 0;
    if (!tIsTermDocument(state.pDocLeft))
        return pSection->CmpLemmaSigns(static_cast<tcEntry*>(pLeft), static_cast<tcEntry*>(pRight));
    // The type is used only when no attribute is set; the two are never combined here.
    const std::wstring a =
        GetTermCompareString(pLeft, state.pTermAttrLeft, state.pTermAttrLeft ? nullptr : state.pTermTypeLeft);
    const std::wstring b =
        GetTermCompareString(pRight, state.pTermAttrRight, state.pTermAttrRight ? nullptr : state.pTermTypeRight);
    return pSection->CmpLemmaSignsSS(a.c_str(), b.c_str());
}

// Answers the value of the first auto-numbered attribute, or -1 if there is none.
// TryRecreateSenseRefs cannot follow a -1 and stops at that level.
int tGetSenseNumber(tcNode* pNode)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    if (!pElement)
        return -1;
    for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
        if (tcAttribute* pA = pElement->GetAttribute(int(k)))
            if (pA->GetDefaultType() == ATTRDEF_AUTONUMBER)
                return pNode->GetAttributeI(pA);
    return -1;
}

void CollectSensePath(tcNode* pSense, tsSenseRef& ref)
{
    if (!pSense)
        return;
    // The parent is handled first, so both lists run from the outermost sense inwards. Sense 2
    // inside sense 1 gives the numbers {1, 2}.
    if (pSense->GetParent() && IsSenseNode(pSense->GetParent(), nullptr))
        CollectSensePath(pSense->GetParent(), ref);
    ref.anNodeIDs.push_back(pSense->GetID());
    ref.anSenseNumbers.push_back(tGetSenseNumber(pSense));
}

void RemoveChildrenSaveSenseRefs(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, std::vector<tsSenseRef>& aRefs)
{
    if (!pDoc || !pEntry || !pNode)
        return;
    while (pNode->GetNumChildren() > 0)
    {
        tcNode* pChild = pNode->GetChild(0);
        std::vector<tcReferences*> aReferrers;
        LemmaFindReferrers(pEntry, aReferrers);
        const unsigned idEntry = pEntry->GetID();
        for (tcReferences* pRefs : aReferrers)
        {
            int n = 0;
            while (n < pRefs->GetNumRefSenses(idEntry))
            {
                tcNode* pSense = pRefs->GetRefSense(idEntry, n);
                if (pSense && pChild->FindDescendantByID(pSense->GetID()))
                {
                    tsSenseRef ref;
                    ref.pReferences = pRefs;
                    // Type and path are read while the link and the tree still exist; after the
                    // removal and deletion below they could no longer be asked for.
                    ref.nRefType = pRefs->GetRefTypeBySense(pSense->GetID());
                    CollectSensePath(pSense, ref);
                    aRefs.push_back(ref);
                    pRefs->RemoveRefSense(pSense->GetID());
                    continue; // the same position holds the next one now
                }
                ++n;
            }
        }
        pDoc->DeleteTreeFromDoc(pChild);
        // Only an entry waits on the document's deleted list; any other tree
        // taken out is ours to free.
        const std::vector<tcNode*>& apDeleted = pDoc->GetDeleted();
        // Freeing a tree that is on the deleted list would leave a dangling pointer there.
        if (std::find(apDeleted.begin(), apDeleted.end(), pChild) == apDeleted.end())
            pDoc->DeleteTreeFromMem(pChild);
    }
}

void TryRecreateSenseRefs(tcEntry* pEntry, std::vector<tsSenseRef>& aRefs)
{
    vkLog(L"CMP:TryRecreateSenseRefs (%d refs)", int(aRefs.size()));
    if (!pEntry)
        return;
    for (const tsSenseRef& ref : aRefs)
    {
        std::wstring sPath;
        for (int32_t k : ref.anSenseNumbers)
            sPath += L"[" + std::to_wstring(k) + L"]";
        vkLog(L"SENSEREF: %sCMP:", sPath.c_str());
        tcNode* pAt = pEntry;
        for (int32_t k : ref.anSenseNumbers)
        {
            // Each number is taken as a position, counted from 1, among the children of element
            // type 5. The path {2, 1} leads to the second such child of the entry and then to its
            // first.
            std::vector<tcNode*> aSenses;
            for (unsigned c = 0; c < pAt->GetNumChildren(); ++c)
                if (tcNode* p = pAt->GetChild(int(c)); p && p->GetElementTypeID() == 5)
                    aSenses.push_back(p);
            // pAt stays at the last level found. If {2, 3} finds sense 2 but no third one inside
            // it, the link is attached to sense 2. Only a failure at the first level leaves pAt on
            // the entry.
            if (k < 1 || size_t(k) > aSenses.size())
                break;
            pAt = aSenses[size_t(k - 1)];
        }
        if (pAt != pEntry && IsSenseNode(pAt, nullptr) && ref.pReferences)
            ref.pReferences->AddRefSense(pEntry->GetID(), pAt->GetID(), ref.nRefType);
        else
            // The referring entry would otherwise lose its link unnoticed.
            vkLogVisibleWarning(L"A reference to a sense of the entry \"%s\" (path %s) could not be restored.",
                                pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", sPath.c_str());
    }
}
