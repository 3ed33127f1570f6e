// Node comparison of element, text, CDATA and error nodes.
#include "model/vkNodeCompare.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <string>

namespace
{
enum teCategory
{
    CAT_CHANGED,
    CAT_ONLYLEFT,
    CAT_ONLYRIGHT
};

// Callers pass two values already known to differ, so at most one is empty. Left "" and right "x"
// give CAT_ONLYRIGHT, "a" and "x" give CAT_CHANGED.
teCategory tByEmptiness(bool bLeftEmpty, bool bRightEmpty)
{
    if (bRightEmpty)
        return CAT_ONLYLEFT;
    if (bLeftEmpty)
        return CAT_ONLYRIGHT;
    return CAT_CHANGED;
}

// Without an attribute the highlight stands for the node itself. pOther is the counterpart on the
// other side, set just for text and CDATA nodes.
tcCompareHighlight tHL(tcNode* pNode, tcAttribute* pAttr, tcNode* pOther = nullptr)
{
    tcCompareHighlight h;
    h.pNode = pNode;
    h.pAttr = pAttr;
    h.pNodeOther = pOther;
    return h;
}

void tCount(tsCompareContext& ctx, teCategory eCat)
{
    ++ctx.nDiffs;
    if (eCat == CAT_CHANGED)
        ++ctx.nDiffsChanged;
    else if (eCat == CAT_ONLYLEFT)
        ++ctx.nDiffsOnlyLeft;
    else
        ++ctx.nDiffsOnlyRight;
}

// Records one difference; false when the comparison has to stop.
bool tRecord(tsCompareContext& ctx, teCategory eCat, const tcCompareHighlight* pL, const tcCompareHighlight* pR,
             const tcDiff* pDiff)
{
    // A null pL or pR leaves that side without a highlight, as for an attribute only one side has.
    // A null pDiff means the difference is counted but not listed.
    if (ctx.bHighlights)
    {
        if (pL)
            ctx.aHighlightsL.push_back(*pL);
        if (pR)
            ctx.aHighlightsR.push_back(*pR);
    }
    // Counted whatever the options say, since CompareTree decides from nDiffs whether to stop.
    tCount(ctx, eCat);
    if (ctx.bCollectDiffs && pDiff)
        ctx.aDiffs.push_back(*pDiff);
    return ctx.bContinueAfterDiff;
}

// A node-level difference that stops the pair whatever the options say.
bool tNodeDiff(tsCompareContext& ctx, tcNode* pL, tcNode* pR)
{
    // Counted and highlighted on both sides, never listed in aDiffs. False here ends only this
    // pair: CompareTree goes on if bContinueAfterDiff is set.
    if (ctx.bHighlights)
    {
        ctx.aHighlightsL.push_back(tHL(pL, nullptr));
        ctx.aHighlightsR.push_back(tHL(pR, nullptr));
    }
    tCount(ctx, CAT_CHANGED);
    return false;
}

// A node-level difference of the given category; always stops the pair.
bool tNodeDiffOf(tsCompareContext& ctx, tcNode* pL, tcNode* pR, teCategory eCat)
{
    if (ctx.bHighlights)
    {
        ctx.aHighlightsL.push_back(tHL(pL, nullptr));
        ctx.aHighlightsR.push_back(tHL(pR, nullptr));
    }
    tCount(ctx, eCat);
    return false;
}

// No type, an unknown type ID and a type without a name all give the empty string, and so compare
// equal.
std::wstring tRefTypeName(tcReferences* pRefs, int nIndex)
{
    const unsigned uType = pRefs->GetRefType(nIndex);
    tcDTD* pDTD = pRefs->GetDTD();
    if (uType == 0 || !pDTD)
        return std::wstring();
    tcRefType* pType = pDTD->GetCrossRefTypeByID(static_cast<int>(uType));
    return pType && pType->GetName() ? std::wstring(pType->GetName()) : std::wstring();
}

bool tIsTimestamp(const tcAttribute* pAttr)
{
    return pAttr->GetDefaultType() == ATTRDEF_DATECREATED || pAttr->GetDefaultType() == ATTRDEF_DATECHANGED;
}

std::wstring tTextValue(tcNode* pNode, tcAttribute* pAttr)
{
    const wchar_t* s = pNode->GetAttributePStrValue(pAttr);
    return s ? s : L"";
}

std::wstring tRawText(tcNode* pNode, tcAttribute* pAttr)
{
    const wchar_t* s = pNode->GetAttributeS(pAttr);
    return s ? s : L"";
}

// Items are compared by text because an ID has meaning only within its own list: ID 3 on the left
// and ID 8 on the right are equal when both read "noun".
std::wstring tItemText(tcAttribute* pAttr, unsigned int uID)
{
    if (!pAttr->GetList())
        return std::wstring();
    const wchar_t* s = pAttr->GetList()->GetTextFromID(static_cast<int>(uID));
    return s ? s : L"";
}

const wchar_t* tAttrName(const tcAttribute* pAttr)
{
    return pAttr->GetName() ? pAttr->GetName() : L"";
}

// Compares two definitions of the same type; false when the comparison
// has to stop.
bool tCompareByType(tsCompareContext& ctx, tcNode* pL, tcAttribute* pAL, tcNode* pR, tcAttribute* pAR, bool bByName)
{
    // Both callers have made sure that the types match, so the switch looks at the left one alone.
    // bByName turns on logging and alters how a number 0 is classed.
    tcCompareHighlight hL = tHL(pL, pAL), hR = tHL(pR, pAR);
    tcDiff d(DIFF_ATTRIBUTE, pL, pR, pAL, pAR);
    switch (pAL->GetType())
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
    {
        std::wstring a = tTextValue(pL, pAL), b = tTextValue(pR, pAR);
        if (a == b)
            return true;
        if (bByName)
            vkLog(L"string diff (%s %s) %s %s", tAttrName(pAL), tAttrName(pAR), a.c_str(), b.c_str());
        return tRecord(ctx, tByEmptiness(a.empty(), b.empty()), &hL, &hR, &d);
    }
    case ATTR_NDATA:
    {
        teDefaultType eKind = pAL->GetDefaultType();
        // The kind is read from the left definition alone. Numbers skipped here are neither
        // counted nor highlighted.
        if (eKind == ATTRDEF_AUTONUMBER && !ctx.bCompareAutoNumbers)
            return true;
        int a = pL->GetAttributeIIntValue(pAL), b = pR->GetAttributeIIntValue(pAR);
        if (a == b)
            return true;
        if (bByName)
            vkLog(L"INTEGER miscompare: %d != %d", a, b);
        // These numbers are shown as different but not counted, so they neither stop the
        // comparison nor make the trees unequal.
        if (eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
        {
            if (ctx.bHighlights)
            {
                ctx.aHighlightsL.push_back(hL);
                ctx.aHighlightsR.push_back(hR);
            }
            return true;
        }
        // Compared by name, 0 counts as empty: 0 against 5 is CAT_ONLYRIGHT, 4 against 5
        // CAT_CHANGED. Compared by position, both are CAT_CHANGED.
        return tRecord(ctx, bByName ? tByEmptiness(a == 0, b == 0) : CAT_CHANGED, &hL, &hR, nullptr);
    }
    case ATTR_LIST:
    {
        std::wstring a = tItemText(pAL, pL->GetAttributeListID(pAL));
        std::wstring b = tItemText(pAR, pR->GetAttributeListID(pAR));
        if (a == b)
            return true;
        if (bByName)
            vkLog(L"list");
        return tRecord(ctx, tByEmptiness(a.empty(), b.empty()), &hL, &hR, nullptr);
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        static const std::vector<unsigned int> aNone;
        const std::vector<unsigned int>* pa = pL->GetAttributeListN(pAL);
        const std::vector<unsigned int>* pb = pR->GetAttributeListN(pAR);
        const std::vector<unsigned int>& a = pa ? *pa : aNone;
        const std::vector<unsigned int>& b = pb ? *pb : aNone;
        if (a.size() == b.size())
        {
            bool bAny = false;
            for (size_t i = 0; i < a.size(); ++i)
            {
                // Items are paired by place, so the order matters: a, b against b, a gives two
                // differences.
                std::wstring ta = tItemText(pAL, a[i]), tb = tItemText(pAR, b[i]);
                if (ta == tb)
                    continue;
                if (bByName)
                    vkLog(L"LIST value prob %s/%s", ta.c_str(), tb.c_str());
                bAny = true;
                if (!tRecord(ctx, CAT_CHANGED, &hL, &hR, nullptr))
                    return false;
            }
            // One record for the attribute however many items differ: three differing items add 3
            // to nDiffs and one entry here.
            if (bAny && ctx.bCollectDiffs)
                ctx.aDiffs.push_back(d);
            return true;
        }
        if (bByName)
            vkLog(L"list num items (%s %s %d : %s %s %d)", pL->GetElementName(), tAttrName(pAL),
                  static_cast<int>(a.size()), pR->GetElementName(), tAttrName(pAR), static_cast<int>(b.size()));
        // Lists of unequal length count as one difference, without a look at the items. An empty
        // one on the left gives CAT_ONLYRIGHT.
        if (!tRecord(ctx, tByEmptiness(a.empty(), b.empty()), &hL, &hR, nullptr))
            return false;
        if (ctx.bCollectDiffs)
            ctx.aDiffs.push_back(d);
        return true;
    }
    default:
        return true;
    }
}

bool tCompareByPosition(tsCompareContext& ctx, tcNode* pL, tcNode* pR)
{
    // Runs to the longer of the two rows, so that attributes beyond the end of the shorter one are
    // met as one-sided.
    unsigned int n = std::max(pL->GetNumAttributes(), pR->GetNumAttributes());
    for (unsigned int j = 0; j < n; ++j)
    {
        tcAttribute* pAL = j < pL->GetNumAttributes() ? pL->GetAttributeDescriptor(static_cast<int>(j)) : nullptr;
        tcAttribute* pAR = j < pR->GetNumAttributes() ? pR->GetAttributeDescriptor(static_cast<int>(j)) : nullptr;
        if (!pAL && !pAR)
            continue;
        if (!pAL)
        {
            if (tAttributeHasValue(pR, pAR, false))
            {
                tcCompareHighlight h = tHL(pR, pAR);
                tcDiff d(DIFF_ATTRIBUTE, pL, pR, nullptr, pAR);
                if (!tRecord(ctx, CAT_ONLYRIGHT, nullptr, &h, &d))
                    return false;
            }
            continue;
        }
        if (!pAR)
        {
            if (tAttributeHasValue(pL, pAL, false))
            {
                tcCompareHighlight h = tHL(pL, pAL);
                tcDiff d(DIFF_ATTRIBUTE, pL, pR, pAL, nullptr);
                if (!tRecord(ctx, CAT_ONLYLEFT, &h, nullptr, &d))
                    return false;
            }
            continue;
        }
        tcCompareHighlight hL = tHL(pL, pAL), hR = tHL(pR, pAR);
        // Tested before the no-compare flag, so differing time stamps are highlighted even on
        // flagged attributes; they are not counted.
        if (tIsTimestamp(pAL) && tIsTimestamp(pAR) && !ctx.bCompareTimestamps)
        {
            if (tRawText(pL, pAL) != tRawText(pR, pAR) && ctx.bHighlights)
            {
                ctx.aHighlightsL.push_back(hL);
                ctx.aHighlightsR.push_back(hR);
            }
            continue;
        }
        if ((pAL->GetFlags() & ATTRFLAG_NOCOMPARE) || (pAR->GetFlags() & ATTRFLAG_NOCOMPARE))
            continue;
        bool bNamesDiffer = teStrcmp(tAttrName(pAL), tAttrName(pAR)) != 0;
        bool bTypesDiffer = pAL->GetType() != pAR->GetType();
        // Unlike names at one position are a difference whatever the values are, even when both
        // are empty.
        if ((ctx.bAttrTypesStrict && bTypesDiffer) || bNamesDiffer)
        {
            if (!tRecord(ctx, CAT_CHANGED, &hL, &hR, nullptr))
                return false;
            continue;
        }
        if (bTypesDiffer)
        {
            // With loose types the shown text decides, so a list item and a text attribute that
            // both display "x" are equal.
            if (pL->GetAttributeDisplayAsString(pAL, L",") != pR->GetAttributeDisplayAsString(pAR, L","))
                if (!tRecord(ctx, CAT_CHANGED, &hL, &hR, nullptr))
                    return false;
            continue;
        }
        if (!tCompareByType(ctx, pL, pAL, pR, pAR, false))
            return false;
    }
    return true;
}

bool tCompareByName(tsCompareContext& ctx, tcNode* pL, tcNode* pR)
{
    std::vector<tcAttribute*> aL, aR;
    for (unsigned int j = 0; j < pL->GetNumAttributes(); ++j)
        aL.push_back(pL->GetAttributeDescriptor(static_cast<int>(j)));
    for (unsigned int j = 0; j < pR->GetNumAttributes(); ++j)
        aR.push_back(pR->GetAttributeDescriptor(static_cast<int>(j)));
    std::vector<bool> aMatchedL(aL.size()), aMatchedR(aR.size());
    for (size_t l = 0; l < aL.size(); ++l)
    {
        tcAttribute* pAL = aL[l];
        if (!pAL)
            continue;
        // Does not stop at the first match: a name occurring twice on the right is compared with
        // both.
        for (size_t r = 0; r < aR.size(); ++r)
        {
            tcAttribute* pAR = aR[r];
            if (!pAR || teStrcmp(tAttrName(pAL), tAttrName(pAR)) != 0)
                continue;
            // Set before the tests that skip a pair, or a skipped attribute would turn up below as
            // one-sided.
            aMatchedL[l] = aMatchedR[r] = true;
            tcCompareHighlight hL = tHL(pL, pAL), hR = tHL(pR, pAR);
            if (tIsTimestamp(pAL) && tIsTimestamp(pAR) && !ctx.bCompareTimestamps)
            {
                if (tRawText(pL, pAL) != tRawText(pR, pAR))
                {
                    vkLog(L"timestamp");
                    if (ctx.bHighlights)
                    {
                        ctx.aHighlightsL.push_back(hL);
                        ctx.aHighlightsR.push_back(hR);
                    }
                }
                continue;
            }
            if ((pAL->GetFlags() & ATTRFLAG_NOCOMPARE) || (pAR->GetFlags() & ATTRFLAG_NOCOMPARE))
                continue;
            // Two attributes without a value are equal here even when their types differ, unlike
            // in the strict comparison by position.
            if (!tAttributeHasValue(pL, pAL, false) && !tAttributeHasValue(pR, pAR, false))
                continue;
            if (pAL->GetType() != pAR->GetType())
            {
                if (!tRecord(ctx, CAT_CHANGED, &hL, &hR, nullptr))
                    return false;
                continue;
            }
            if (!tCompareByType(ctx, pL, pAL, pR, pAR, true))
                return false;
        }
    }
    // What is left are names the other side does not have; the left side's come first, then the
    // right side's, and the records follow that order.
    for (size_t l = 0; l < aL.size(); ++l)
        if (aL[l] && !aMatchedL[l] && tAttributeHasValue(pL, aL[l], false))
        {
            tcCompareHighlight h = tHL(pL, aL[l]);
            tcDiff d(DIFF_ATTRIBUTE, pL, pR, aL[l], nullptr);
            if (!tRecord(ctx, CAT_ONLYLEFT, &h, nullptr, &d))
                return false;
        }
    for (size_t r = 0; r < aR.size(); ++r)
        if (aR[r] && !aMatchedR[r] && tAttributeHasValue(pR, aR[r], false))
        {
            tcCompareHighlight h = tHL(pR, aR[r]);
            tcDiff d(DIFF_ATTRIBUTE, pL, pR, nullptr, aR[r]);
            if (!tRecord(ctx, CAT_ONLYRIGHT, nullptr, &h, &d))
                return false;
        }
    return true;
}

// Text and CDATA nodes: same class and same text.
bool tCompareText(tsCompareContext& ctx, tcNode* pL, const wchar_t* a, tcNode* pR, int nClass)
{
    // A null partner gives false with nothing counted. The class test must come first, as the
    // casts below are unchecked.
    if (!pR || !pR->IsKindOfClass(nClass))
        return pR ? tNodeDiff(ctx, pL, pR) : false;
    const wchar_t* b = nClass == NODE_TEXTNODE ? static_cast<tcText*>(pR)->GetText()
                                               : static_cast<tcCDATA*>(pR)->GetText();
    tcCompareHighlight hL = tHL(pL, nullptr, pR), hR = tHL(pR, nullptr, pL);
    bool bEmptyA = !a || !*a, bEmptyB = !b || !*b;
    if (bEmptyA && bEmptyB)
        return true;
    if (!bEmptyA && !bEmptyB && teStrcmp(a, b) == 0)
        return true;
    // The answer of tRecord is dropped: unequal texts give false even when the comparison goes on.
    tRecord(ctx, tByEmptiness(bEmptyA, bEmptyB), &hL, &hR, nullptr);
    return false;
}
}

// Compares two subtrees, parents before children, and gathers everything in ctx. True means that
// nDiffs is still 0, so ctx must come in with a count of 0; the recursive calls and their siblings
// share it.
bool tcNode::CompareTree(tcNode* pOther, tsCompareContext& ctx)
{
    if (!pOther)
        return false;
    CompareNode(pOther, ctx);
    if (!ctx.bContinueAfterDiff && ctx.nDiffs > 0)
        return false;
    const tcNodeChildren aL = GetChildren();
    const tcNodeChildren aR = pOther->GetChildren();
    // Children are paired by index, with no search for moved ones. Left a, b, c against right b, c
    // compares a with b and b with c, and c is left over as CAT_ONLYLEFT.
    size_t m = std::min(aL.size(), aR.size());
    for (size_t i = 0; i < m; ++i)
    {
        if (aL[i] && aR[i])
            aL[i]->CompareTree(aR[i], ctx);
        if (!ctx.bContinueAfterDiff && ctx.nDiffs > 0)
            return false;
    }
    if (aL.size() == aR.size())
        return ctx.nDiffs == 0;
    const bool bLeft = aL.size() > aR.size();
    const tcNodeChildren& aMore = bLeft ? aL : aR;
    for (size_t i = m; i < aMore.size(); ++i)
    {
        if (ctx.bHighlights)
            (bLeft ? ctx.aHighlightsL : ctx.aHighlightsR).push_back(tHL(aMore[i], nullptr));
        if (ctx.bCollectDiffs)
            ctx.aDiffs.push_back(bLeft ? tcDiff(DIFF_ONLYLEFT, aMore[i], nullptr, nullptr, nullptr)
                                       : tcDiff(DIFF_ONLYRIGHT, nullptr, aMore[i], nullptr, nullptr));
    }
    // The surplus counts once however long it is: 5 children against 2 give up to three highlights
    // and three records but add 1 to nDiffs.
    tCount(ctx, bLeft ? CAT_ONLYLEFT : CAT_ONLYRIGHT);
    return false;
}

bool tcNode::CompareNode(tcNode* pOther, tsCompareContext& ctx)
{
    // A partner without an element type is a difference, even when this node has none either.
    if (!pOther || !pOther->GetElement())
        return pOther ? tNodeDiff(ctx, this, pOther) : false;
    // The identity tests run from type to node ID, and the first that fails ends the pair, so
    // attributes are compared only between nodes that pass them all.
    if (ctx.bCompareElementTypeIDs && GetElementTypeID() != pOther->GetElementTypeID())
        return tNodeDiff(ctx, this, pOther);
    if (ctx.bCompareElementTypesByName && GetElement())
    {
        const wchar_t* a = GetElement()->GetName();
        const wchar_t* b = pOther->GetElement()->GetName();
        if (teStrcmp(a ? a : L"", b ? b : L"") != 0)
            return tNodeDiff(ctx, this, pOther);
    }
    if (ctx.bCompareNodeIDs && GetID() != pOther->GetID())
        return tNodeDiff(ctx, this, pOther);
    if (ctx.bCompareAttributesByName)
        return tCompareByName(ctx, this, pOther);
    return tCompareByPosition(ctx, this, pOther);
}

bool tcText::CompareNode(tcNode* pOther, tsCompareContext& ctx)
{
    return tCompareText(ctx, this, GetText(), pOther, NODE_TEXTNODE);
}

bool tcCDATA::CompareNode(tcNode* pOther, tsCompareContext& ctx)
{
    return tCompareText(ctx, this, GetText(), pOther, NODE_CDATA);
}

bool tcErrorNode::CompareNode(tcNode* pOther, tsCompareContext& ctx)
{
    // Error nodes are equal when their error types are; nothing else about them is compared.
    if (pOther && pOther->GetClassType() == NODE_ERROR &&
        static_cast<tcErrorNode*>(pOther)->GetErrorType() == GetErrorType())
        return true;
    return pOther ? tNodeDiff(ctx, this, pOther) : false;
}

bool tcReferences::CompareNode(tcNode* pOther, tsCompareContext& ctx)
{
    // Element type and attributes come first. With bContinueAfterDiff set, attribute differences
    // still let the references be compared, as the base then answers true.
    if (!tcNode::CompareNode(pOther, ctx))
        return false;
    if (!pOther || !pOther->IsClass(NODE_REFERENCES))
        return pOther ? tNodeDiff(ctx, this, pOther) : false;
    tcReferences* pR = static_cast<tcReferences*>(pOther);
    const unsigned nL = GetNumRefEntries();
    const unsigned nR = pR->GetNumRefEntries();
    // 3 references against none is CAT_ONLYLEFT, 3 against 2 is CAT_CHANGED.
    if (nL != nR)
        return tNodeDiffOf(ctx, this, pR, tByEmptiness(nL == 0, nR == 0));
    const bool bInSections = tGetNodeSection(this) && tGetNodeSection(pR);
    // The first mismatch ends the loop, so the references themselves add at most one difference
    // per node.
    for (unsigned i = 0; i < nL; ++i)
    {
        const int n = static_cast<int>(i);
        const unsigned eL = GetRefEntryID(n);
        const unsigned eR = pR->GetRefEntryID(n);
        const std::wstring sTypeL = tRefTypeName(this, n);
        const std::wstring sTypeR = tRefTypeName(pR, n);
        // References are paired by position and their types by name, since type IDs come from each
        // side's own DTD.
        if (teStrcmp(sTypeL.c_str(), sTypeR.c_str()) != 0)
            return tNodeDiffOf(ctx, this, pR, tByEmptiness(sTypeL.empty(), sTypeR.empty()));
        const int nSenses = GetNumRefSenses(eL);
        if (nSenses != pR->GetNumRefSenses(eR))
            return tNodeDiff(ctx, this, pR);
        if (bInSections)
        {
            // Entries with different IDs still match here when their lemma signs agree; the test
            // of bCompareRefsByID below is the one that looks at IDs.
            tcEntry* pTL = GetRefEntry(n);
            tcEntry* pTR = pR->GetRefEntry(n);
            // An unresolved target counts as a difference, not as a crash.
            if (!pTL || !pTR || pTL->GetLemmaSignL() != pTR->GetLemmaSignL())
                return tNodeDiff(ctx, this, pR);
        }
        if (ctx.bCompareRefsByID && eL != eR)
            return tNodeDiff(ctx, this, pR);
        for (int k = 0; k < nSenses; ++k)
        {
            tcNode* pSL = GetRefSense(eL, k);
            tcNode* pSR = pR->GetRefSense(eR, k);
            // Senses missing on both sides agree; one missing on a single side is a difference.
            if (!pSL && !pSR)
                continue;
            if (!pSL || !pSR)
                return tNodeDiff(ctx, this, pR);
            // Without bCompareRefsByID the sense numbers decide, so sense 2 on each side matches
            // though the node IDs differ.
            const bool bSame = ctx.bCompareRefsByID ? pSL->GetID() == pSR->GetID()
                                                    : GetSenseNumber(pSL) == GetSenseNumber(pSR);
            if (!bSame)
                return tNodeDiff(ctx, this, pR);
        }
    }
    return true;
}
