/*
 * Tests document nodes for structural and content problems: broken document type rules, references
 * to masked entries, user stamps, repeated values, and the kind, number and mutuality of
 * references. Pass answers yes or no for a node and what lies below it, mostly through
 * tFilterVisitSubtree, whose callback returns false to end the walk. Where a filter supports
 * highlights, a non-null list makes it go on and mark what it finds, while null lets it stop at
 * the first hit. The filters read their settings from members that must be set before Pass, and
 * GetFilterString turns the same settings into a label.
 */
#include "filters/vkFilterCheck.h"

#include "filters/vkFilterNode.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTDValidate.h"
#include "model/vkDocument.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace
{
// The reference node itself when pNode is one, else null.
tcReferences* tAsReferences(tcNode* pNode)
{
    // The class type is compared first, so the costlier dynamic_cast runs only on nodes that claim
    // to be references. A null node gives null.
    return pNode && pNode->GetClassType() == NODE_REFERENCES ? dynamic_cast<tcReferences*>(pNode) : nullptr;
}

// Calls fn on every reference node of the subtree in pre-order; stops when
// fn returns false. False when it stopped.
template <typename F>
bool tVisitReferenceNodes(tcNode* pNode, F&& fn)
{
    // Nodes of other kinds answer true, which keeps the walk going down to the references below
    // them.
    return tFilterVisitSubtree(pNode, [&](tcNode* p) {
        tcReferences* pRefs = tAsReferences(p);
        return !pRefs || fn(pRefs);
    });
}

// Whether one of the entry's reference nodes names the target entry ID.
bool tEntryRefersTo(tcNode* pEntry, unsigned uTargetID)
{
    // The callback stops the walk at the first node that names the target, and a stopped walk
    // returns false, hence the negation. An entry without reference nodes is walked to the end and
    // so refers to nothing.
    return !tVisitReferenceNodes(pEntry, [&](tcReferences* pRefs) { return !pRefs->HasRefEntry(uTargetID); });
}

// Two values count as the same only under the same attribute: "red" in two different attributes
// makes two keys and no duplicate.
struct tsAttrValueKey
{
    const tcAttribute* pAttr;
    std::wstring sValue;
    bool operator==(const tsAttrValueKey& o) const { return pAttr == o.pAttr && sValue == o.sValue; }
};

struct tsAttrValueHash
{
    size_t operator()(const tsAttrValueKey& k) const
    {
        // Built from the same two fields as operator==. A field added to one must be weighed for
        // the other, because equal keys have to give equal hashes.
        return std::hash<std::wstring>()(k.sValue) ^ (std::hash<const void*>()(k.pAttr) * 31u);
    }
};

// The standard library has no hash for pairs, so the set of marked node and attribute pairs needs
// this one.
struct tsNodeAttrHash
{
    size_t operator()(const std::pair<const tcNode*, const tcAttribute*>& k) const
    {
        return std::hash<const void*>()(k.first) ^ (std::hash<const void*>()(k.second) * 31u);
    }
};
} // namespace

void tAddDuplicateHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode, tcAttribute* pAttribute)
{
    // The reference taken below stays valid because nothing more is appended to the vector before
    // the function returns.
    aHighlights.emplace_back();
    tsHighlight& h = aHighlights.back();
    h.pNode = pNode;
    h.pAttribute = pAttribute;
    h.Style.sColourF = L"FFFF22";
    h.Style.sColourB = L"555555";
    for (tcBorder* b : {&h.Style.BorderT, &h.Style.BorderB, &h.Style.BorderL, &h.Style.BorderR})
    {
        b->SetWidth(1.0f);
        b->SetColour(L"404090");
        b->SetBorderStyle(BORDER_DASHED);
    }
}

// ---- tcFilterDTDValidate ----

const _tGUID& tcFilterDTDValidate::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterDTDValidate;
}

bool tcFilterDTDValidate::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // The lists serve only to show whether a check reported something. They can be shared by the
    // whole walk because it ends with the first report, so they are still empty whenever another
    // node is looked at.
    std::vector<SConstraintViolation> aConstraints;
    std::vector<SOrderViolation> aOrder;
    std::vector<SRequiredAttribute> aRequired;
    bool bFound = false;
    tFilterVisitSubtree(pNode, [&](tcNode* d) {
        // m_nChecks is a set of bits: 5, for instance, runs the constraint check (1) and the
        // required attribute check (4). This first test needs no look at bFound, which is false at
        // the start of a node; the later ones skip their work once something is found.
        if (m_nChecks & 1)
        {
            tDTDValidate_BrokenConstraint(d, aConstraints);
            bFound = !aConstraints.empty();
        }
        if (!bFound && (m_nChecks & 2))
        {
            tDTDValidate_BrokenOrder(d, aOrder);
            bFound = !aOrder.empty();
        }
        if (!bFound && (m_nChecks & 4))
        {
            tDTDValidate_MissingRequired(d, aRequired);
            bFound = !aRequired.empty();
        }
        if (!bFound && (m_nChecks & 8) && d->GetClassType() == NODE_ERROR)
        {
            const auto* pError = dynamic_cast<const tcErrorNode*>(d);
            // An error type of 0 accepts any parse error; another number accepts only errors of
            // that type.
            bFound = pError &&
                     (m_nParseErrorType == 0 || pError->GetErrorType() == static_cast<unsigned>(m_nParseErrorType));
        }
        return !bFound;
    });
    return bFound;
}

std::wstring tcFilterDTDValidate::GetFilterString()
{
    // Only a single check has a label of its own. A combination such as 3 falls to the general
    // translated text.
    switch (m_nChecks)
    {
    case 1: return L"Child relation constraint violation";
    case 2: return L"Child order violation";
    case 4: return L"Required attribute missing";
    case 8:
        if (m_nParseErrorType != 0)
            return L"Parse error: " + tGetErrorText(m_nParseErrorType);
        return L"Parse error";
    default: return g_LocEngine.FindTranslation("GENERIC_DTD_VALIDATION_ERROR");
    }
}

// ---- tcFilterMaskedReferences ----

const _tGUID& tcFilterMaskedReferences::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterMaskedReferences;
}

bool tcFilterMaskedReferences::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    // The entry is looked up from the node, so a node outside any entry does not pass.
    auto* pEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (!m_pDocument || !pEntry)
        return false;
    // A chosen style set is the only one tested. Without one, a reference counts as soon as its
    // target is masked in at least one of the document's style sets.
    if (m_pStyleSet)
        return Match(m_pStyleSet, pEntry, pNode, pHighlights);
    bool bAny = false;
    for (int i = 0; i < m_pDocument->GetNumStyleSets(); ++i)
    {
        if (Match(m_pDocument->GetStyleSet(i), pEntry, pNode, pHighlights))
            bAny = true;
        // Without highlights one style set that matches settles the answer; with them the
        // remaining sets are still searched so that their references are marked too.
        if (bAny && !pHighlights)
            break;
    }
    return bAny;
}

bool tcFilterMaskedReferences::Match(tcStyles* pStyleSet, tcEntry* pEntry, tcNode* pNode,
                                     std::vector<tsHighlight>* pHighlights)
{
    if (!pStyleSet || !pNode || !pEntry || !m_pDocument)
        return false;
    // A masked node ends the search of its branch: what the style hides cannot show a reference,
    // so its children are not looked at either.
    if (tIsMasked(pNode, pStyleSet))
        return false;
    bool bAny = false;
    if (tcReferences* pRefs = tAsReferences(pNode))
    {
        const int n = static_cast<int>(pRefs->GetNumRefEntries());
        for (int i = 0; i < n; ++i)
        {
            tcEntry* pTarget = pRefs->GetRefEntry(i);
            // A target that cannot be found is passed over and does not count as masked.
            if (!pTarget || !tIsMasked(pTarget, pStyleSet))
                continue;
            bAny = true;
            if (!pHighlights)
                return true;
            tAddNodeHighlight(*pHighlights, pRefs);
        }
    }
    // Recursion is done by hand here, unlike in the other filters, because a masked node must cut
    // off its own subtree while its siblings are still searched.
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (pChild && Match(pStyleSet, pEntry, pChild, pHighlights))
            bAny = true;
        if (bAny && !pHighlights)
            return true;
    }
    return bAny;
}

std::wstring tcFilterMaskedReferences::GetFilterString()
{
    if (m_pStyleSet)
    {
        const wchar_t* sName = m_pStyleSet->GetName();
        return tStrFormat(L"Cross-reference to masked-out entry (%s)", sName ? sName : L"");
    }
    return L"Cross-reference to masked-out entry";
}

// ---- tcFilterUser ----

const _tGUID& tcFilterUser::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterUser;
}

bool tcFilterUser::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* d) {
        const unsigned n = d->GetNumAttributes();
        for (unsigned i = 0; i < n; ++i)
        {
            tcAttribute* pAttr = d->GetAttributeDescriptor(static_cast<int>(i));
            // Attributes are picked by their default type, so the same filter serves creation and
            // change stamps depending on m_nUserAttrKind.
            if (!pAttr || static_cast<int32_t>(pAttr->GetDefaultType()) != m_nUserAttrKind)
                continue;
            const auto uStored = static_cast<uint32_t>(d->GetAttributeI(pAttr));
            // User ID 0 means any user: a stored 7 passes and a stored 0, an empty stamp, does
            // not. With user ID 5 only a stored 5 passes.
            if (m_nUserID == 0 ? uStored == 0 : uStored != m_nUserID)
                continue;
            bAny = true;
            // Returning false ends the whole walk, not just the attributes of this node.
            if (!pHighlights)
                return false;
            tAddAttributeHighlight(*pHighlights, d, pAttr);
        }
        return true;
    });
    return bAny;
}

std::wstring tcFilterUser::GetFilterString()
{
    // A user ID that the manager does not know is shown as "?". Without a manager or an ID the
    // label tells only the kind of stamp.
    if (m_pUserManager && m_nUserID != 0)
    {
        tcUser* pUser = m_pUserManager->FindUserByID(m_nUserID);
        return pUser ? pUser->m_sName : L"?";
    }
    switch (m_nUserAttrKind)
    {
    case ATTRDEF_USERCHANGED: return L"Last modified by:";
    case ATTRDEF_USERCREATED: return L"Created by:";
    default: return L"User:";
    }
}

// ---- tcFilterDoubles ----

const _tGUID& tcFilterDoubles::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterDoubles;
}

// The marks come out as the comparison of every pair would make them: pairs
// (a, b) in pre-order of a, then of b, then attribute order, a's mark before
// b's, each (node, attribute) marked once. A repeated value's earliest pair
// is the one with the value's first node, so each mark is keyed by that
// pair and sorted once.
bool tcFilterDoubles::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    struct tsFirst
    {
        size_t uNode;         // pre-order position of the value's first node
        tcNode* pNode;
        // Zero can stand for "none yet" because position 0 belongs to the first node visited, and
        // a second node always comes later.
        size_t uSecond = 0;   // position of its second node, once seen
    };
    // A mark to make: the pair that first makes it, and its side.
    struct tsMark
    {
        size_t uA, uB, uAttr;
        int nSide; // 0: the pair's first node, 1: its second
        tcNode* pNode;
        tcAttribute* pAttr;
    };
    std::unordered_map<tsAttrValueKey, tsFirst, tsAttrValueHash> aFirst;
    std::vector<tsMark> aMarks;
    bool bAny = false;
    size_t uPos = 0;
    tFilterVisitSubtree(pNode, [&](tcNode* d) {
        // Nodes without an element are counted as well, so the number is the true place in
        // pre-order, which the sort below depends on.
        const size_t uThis = uPos++;
        tcElement* pElement = d->GetElement();
        if (!pElement)
            return true;
        const unsigned n = pElement->GetNumAttributes();
        for (unsigned j = 0; j < n; ++j)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(j));
            // Only text and Lua script attributes are compared; equal values of other kinds are
            // not reported.
            if (!pAttr || (pAttr->GetType() != ATTR_CDATA && pAttr->GetType() != ATTR_LUASCRIPT))
                continue;
            tsAttrValueKey key{pAttr, d->GetAttributeDeprecatedAsString(pAttr, L",")};
            // Empty values are left out, or all nodes with an unfilled attribute would be
            // duplicates of one another.
            if (key.sValue.empty())
                continue;
            auto it = aFirst.find(key);
            if (it == aFirst.end())
            {
                aFirst.emplace(std::move(key), tsFirst{uThis, d});
                continue;
            }
            bAny = true;
            if (!pHighlights)
                return false;
            tsFirst& first = it->second;
            // The first node is marked only when its value turns up again, and just once. A value
            // at positions 2, 5 and 9 gives the marks (2, 5, side 0), (2, 5, side 1) and (2, 9,
            // side 1).
            if (first.uSecond == 0)
            {
                first.uSecond = uThis;
                aMarks.push_back({first.uNode, uThis, j, 0, first.pNode, pAttr});
            }
            aMarks.push_back({first.uNode, uThis, j, 1, d, pAttr});
        }
        return true;
    });
    if (!pHighlights || aMarks.empty())
        return bAny;

    // Marks are collected by the position of the repeat, but are wanted by the position of the
    // first node. If x stands at 1 and 6 and y at 2 and 4, y is found first, and sorting by (1, 6)
    // before (2, 4) puts x ahead.
    std::stable_sort(aMarks.begin(), aMarks.end(), [](const tsMark& a, const tsMark& b) {
        return std::tie(a.uA, a.uB, a.uAttr, a.nSide) < std::tie(b.uA, b.uB, b.uAttr, b.nSide);
    });
    // A value that another filter already marked in the vector is not
    // marked again.
    std::unordered_set<std::pair<const tcNode*, const tcAttribute*>, tsNodeAttrHash> aMarked;
    for (const tsHighlight& h : *pHighlights)
        aMarked.emplace(h.pNode, h.pAttribute);
    // The insertion reports whether the pair is new, so testing and recording are one step.
    for (const tsMark& m : aMarks)
        if (aMarked.emplace(m.pNode, m.pAttr).second)
            tAddDuplicateHighlight(*pHighlights, m.pNode, m.pAttr);
    return bAny;
}

std::wstring tcFilterDoubles::GetFilterString()
{
    return L"Duplicate attributes";
}

// ---- tcFilterRefType ----

const _tGUID& tcFilterRefType::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterRefType;
}

bool tcFilterRefType::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // The walk goes on while a node has no reference of the wanted type and stops at the first
    // that has one; the negation turns that stop into a pass. A subtree without references does
    // not pass.
    return !tVisitReferenceNodes(pNode, [&](tcReferences* pRefs) {
        return pRefs->GetNumRefEntriesOfType(m_nRefTypeID) == 0;
    });
}

std::wstring tcFilterRefType::GetFilterString()
{
    return m_sRefTypeName;
}

// ---- tcFilterNonBidirectionalReferences ----

bool tcFilterNonBidirectionalReferences::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    tcDebugInfo dbg("Pass");
    // The whole entry is examined whichever of its nodes was passed in, since being mutual is a
    // matter between entries.
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (!pEntry)
        return false;
    // Distinct targets in the order first met.
    std::vector<tcEntry*> aTargets;
    // The set weeds out repeats while the vector keeps the order, so a target named several times
    // has its subtree walked only once.
    std::unordered_set<const tcEntry*> aSeen;
    tVisitReferenceNodes(pEntry, [&](tcReferences* pRefs) {
        const int n = static_cast<int>(pRefs->GetNumRefEntries());
        for (int i = 0; i < n; ++i)
        {
            // A target that cannot be found is not followed.
            tcEntry* pTarget = pRefs->GetRefEntry(i);
            if (pTarget && aSeen.insert(pTarget).second)
                aTargets.push_back(pTarget);
        }
        return true;
    });
    const unsigned uSelf = pEntry->GetID();
    // One target that does not point back is enough. If A refers to B and C and only B refers to
    // A, A passes. A reference to the entry itself is ignored, and an entry without targets does
    // not pass.
    for (tcEntry* pTarget : aTargets)
        if (pTarget != pEntry && !tEntryRefersTo(pTarget, uSelf))
            return true;
    return false;
}

std::wstring tcFilterNonBidirectionalReferences::GetFilterString()
{
    return L"Entries with non-mutually-bidirectional cross-references";
}

// ---- tcFilterNumRefsCount ----

const _tGUID& tcFilterNumRefsCount::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterNumRefsCount;
}

bool tcFilterNumRefsCount::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    bool bAny = false;
    tVisitReferenceNodes(pNode, [&](tcReferences* pRefs) {
        // The count is taken per reference node and not summed over the subtree: with "at least
        // 3", two nodes of 2 references each do not match.
        const uint32_t s = pRefs->GetNumRefEntries();
        bool bMatch;
        // The codes run from -2 (less than) to 2 (greater than), with 0 for equal; an unknown code
        // matches nothing.
        switch (m_nCompare)
        {
        case -2: bMatch = s < m_nCount; break;
        case -1: bMatch = s <= m_nCount; break;
        case 0: bMatch = s == m_nCount; break;
        case 1: bMatch = s >= m_nCount; break;
        case 2: bMatch = s > m_nCount; break;
        default: bMatch = false; break;
        }
        if (!bMatch)
            return true;
        bAny = true;
        if (!pHighlights)
            return false;
        tAddNodeHighlight(*pHighlights, pRefs);
        return true;
    });
    return bAny;
}

std::wstring tcFilterNumRefsCount::GetFilterString()
{
    // The order of the signs must follow the codes in Pass, shifted by 2 to start at 0: code 1
    // picks index 3, so a count of 3 reads "NumRefs>=3". A code outside the range leaves the sign
    // out instead of reading past the array.
    static const wchar_t* const aSigns[] = {L"<", L"<=", L"=", L">=", L">"};
    const wchar_t* sSign = (m_nCompare >= -2 && m_nCompare <= 2) ? aSigns[m_nCompare + 2] : L"";
    return L"NumRefs" + std::wstring(sSign) + tStrFormat(L"%d", static_cast<int>(m_nCount));
}
