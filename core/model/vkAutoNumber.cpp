/*
 * Decides whether children may be added or deleted, and stores and displays the numbers of
 * same-type siblings. Storing and showing are separate: CalculateAutoNumberingForElement writes
 * positions into the nodes, and tFixAutoNumbering drives it down a whole entry or dictionary. The
 * display functions read those stored values, or count afresh when masks are in force, and hand
 * the number to FormatNumber, which picks the style level by nesting depth. Stored numbers must
 * therefore be recalculated after children are added, removed or moved, before unmasked text is
 * asked for.
 */
#include "model/vkAutoNumber.h"

#include "foundation/vkAssert.h"
#include "model/vkNodeActions.h"
#include "foundation/vkURL.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <wx/string.h>

namespace
{
wxString Decimal(int n)
{
    return wxString::Format(L"%d", n);
}

// One character from base for 1..nLimit, the decimal form above, empty
// for 0. Negative numbers are shown in decimal rather than as characters
// below the range.
wxString CharStyle(int n, unsigned uBase, int nLimit)
{
    // Zero is handled first because it would pass the range test below and yield the character
    // just before uBase.
    if (n == 0)
        return wxString();
    if (n < 0 || n > nLimit)
        return Decimal(n);
    // n is 1-based, hence the minus one: with uBase 0x61, n = 3 gives 0x63. With a limit of 26, n
    // = 27 has already left as "27".
    return wxString(wxUniChar(uBase + static_cast<unsigned>(n) - 1));
}

// The nesting depth and the top container of a node.
int NestingDepth(tcNode* pNode, tcNode*& pTop)
{
    const unsigned uID = pNode->GetElementTypeID();
    int nDepth = 0;
    tcNode* p = pNode->GetParent();
    // Follows only the unbroken chain of same-type ancestors; one beyond a parent of another type
    // adds nothing. pTop becomes the node where the chain ends: the direct parent at depth 0, null
    // when the chain runs past the root.
    while (p && p->GetElement() && p->GetElementTypeID() == uID)
    {
        ++nDepth;
        p = p->GetParent();
    }
    pTop = p;
    return nDepth;
}

bool SameElementType(const tcNode* a, const tcNode* b)
{
    // A null a is an expected input: it is how the sibling walks below end at the first or last
    // child.
    return a && b && a->GetElement() && a->GetElementTypeID() == b->GetElementTypeID();
}

// An unmasked same-type sibling in the unbroken runs just before or after.
bool HasUnmaskedRunSibling(tcNode* pNode, tcStyles* pStyles)
{
    // The node itself is not tested. Each walk ends at the first sibling of another type or
    // without an element, so same-type nodes beyond such a gap do not count.
    for (tcNode* p = pNode->GetPrevious(); SameElementType(p, pNode); p = p->GetPrevious())
        if (!tIsMasked(p, pStyles))
            return true;
    for (tcNode* p = pNode->GetNext(); SameElementType(p, pNode); p = p->GetNext())
        if (!tIsMasked(p, pStyles))
            return true;
    return false;
}

// Steps 2 to 7 of the display: the level for the depth decides.
wxString FormatNumber(tcNode* pNode, const tcStyleAttribute* pStyle, int nNumber, bool bBreadthMet)
{
    tcNode* pTop = nullptr;
    const int nDepth = NestingDepth(pNode, pTop);
    // A depth without a level of its own falls back to the plain number: with two levels, depths 0
    // and 1 are styled and depth 2 is shown in decimal.
    if (!pStyle || static_cast<size_t>(nDepth) >= pStyle->aAutoNumber.size())
        return Decimal(nNumber);
    const tcAutoNumber& level = pStyle->aAutoNumber[static_cast<size_t>(nDepth)];
    const teAutoNumberStyle eStyle = static_cast<teAutoNumberStyle>(level.eStyle);
    // The three flags are tried in turn and the first whose condition holds shows the number. If
    // none does, the text is empty, which callers take as nothing to show.
    if (level.bAlways)
        return AutoNumberHelper_GetString(nNumber, eStyle);
    if (level.bBreadth && bBreadthMet)
        return AutoNumberHelper_GetString(nNumber, eStyle);
    if (level.bDepth)
    {
        // A nested node meets the depth condition by itself. A node at depth 0 meets it when it or
        // a same-type sibling contains a child of that type, so the whole top level is numbered
        // alike once one of its members is subdivided.
        bool bNests = nDepth > 0;
        const unsigned uID = pNode->GetElementTypeID();
        if (!bNests && pTop)
            for (tcNode* c : pTop->GetChildren())
                if (c && c->GetElement() && c->GetElementTypeID() == uID && c->HaveChildrenOfElementType(uID))
                {
                    bNests = true;
                    break;
                }
        if (bNests)
            return AutoNumberHelper_GetString(nNumber, eStyle);
    }
    return wxString();
}

void FixBelow(tcNode* pNode)
{
    for (tcNode* c : pNode->GetChildren())
    {
        if (!c)
            continue;
        // Each call renumbers the whole group of that type under pNode. Further children of the
        // same type repeat the call, but then find their values already right and write nothing.
        if (tIsPlainNode(c) && c->GetElement())
            CalculateAutoNumberingForElement(pNode, c->GetElementTypeID());
        FixBelow(c);
    }
}
}

bool tMayAddMoreChildren(tcNode* pNode, unsigned uElementID)
{
    if (!pNode || !pNode->GetElement())
        return false;
    tcChildRelation rel;
    if (!pNode->GetElement()->GetChildByID(uElementID, rel))
        return false;
    switch (rel.eConstraint)
    {
    case CHILD_ZEROORMORE:
    case CHILD_ONEORMORE:
        return true;
    // Both kinds allow a single child, so one more fits only while there is none of that type.
    case CHILD_ONE:
    case CHILD_ZEROORONE:
        return !pNode->HaveChildrenOfElementType(uElementID);
    default:
        return false;
    }
}

bool tMayNotDelete(tcNode* pNode)
{
    if (!pNode)
        return false;
    tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE)
        return false;
    // These node classes are refused before the relation is looked up, so the answer for them does
    // not depend on the parent's element.
    if (nClass == NODE_ERROR || nClass == NODE_CDATA)
        return true;
    tcChildRelation rel;
    if (!pParent->GetElement() || !pParent->GetElement()->GetChildByID(pNode->GetElementTypeID(), rel))
        return false;
    if (rel.eConstraint != CHILD_ONE && rel.eConstraint != CHILD_ONEORMORE)
        return false;
    // A same-type neighbour directly before or after the node still meets the parent's
    // requirement, so the node may then go.
    tcNode* pPrev = pNode->GetPrevious();
    if (pPrev && pPrev->GetElementTypeID() == pNode->GetElementTypeID() && pPrev->GetElement())
        return false;
    tcNode* pNext = pNode->GetNext();
    if (!pNext)
        return true;
    return !(pNext->GetElement() && pNext->GetElementTypeID() == pNode->GetElementTypeID());
}

void CalculateAutoNumbering(tcNode* pNode)
{
    if (!pNode || !tIsPlainNode(pNode) || !pNode->GetElement())
        return;
    // The whole sibling group is renumbered, not just this node, since one change shifts the nodes
    // after it. A node without a parent is left alone by the callee.
    CalculateAutoNumberingForElement(pNode->GetParent(), pNode->GetElementTypeID());
}

bool CalculateAutoNumberingForElement(tcNode* pParent, unsigned uElementID)
{
    if (!pParent || !pParent->GetElement())
        return false;
    tcElement* pChildType = pParent->GetElement()->FindChildByID(uElementID);
    if (!pChildType)
        return false;
    // The attributes are collected once, ahead of the child walk, so that types without automatic
    // numbers return early and leave the children untouched.
    std::vector<tcAttribute*> apAttrs;
    for (unsigned i = 0; i < pChildType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pChildType->GetAttribute(static_cast<int>(i));
        if (pAttr->GetDefaultType() == ATTRDEF_AUTONUMBER)
            apAttrs.push_back(pAttr);
    }
    if (apAttrs.empty())
        return false;
    bool bChanged = false;
    int nCount = 0;
    for (tcNode* c : pParent->GetChildren())
    {
        if (!c || !c->GetElement() || !tIsPlainNode(c) || c->GetElementTypeID() != uElementID)
            continue;
        ++nCount;
        // Every automatic-number attribute of a child gets the same position. Only differing
        // values are written: stored 1, 3, 4 become 1, 2, 3 with two writes, and a second run
        // returns false.
        for (tcAttribute* pAttr : apAttrs)
            if (c->GetAttributeI(pAttr) != nCount)
            {
                c->SetAttributeI(pAttr, nCount);
                bChanged = true;
            }
    }
    return bChanged;
}

wxString AutoNumberHelper_GetString(int n, teAutoNumberStyle eStyle)
{
    switch (eStyle)
    {
    case AUTONUMBER_HIDE:
        return wxString();
    case AUTONUMBER_NUMBERS:
        return Decimal(n);
    case AUTONUMBER_ALPHABETL:
        return CharStyle(n, 0x61, 26);
    case AUTONUMBER_ALPHABETU:
        return CharStyle(n, 0x41, 26);
    case AUTONUMBER_ROMANL:
        return tToRomanNumerals(n);
    case AUTONUMBER_ROMANU:
        return tToRomanNumerals(n).Upper();
    case AUTONUMBER_CIRCLEDDIGIT:
        return CharStyle(n, 0x2460, 20);
    case AUTONUMBER_PARENTHESIZEDDIGIT:
        return CharStyle(n, 0x2474, 20);
    case AUTONUMBER_DIGITFULLSTOP:
        return CharStyle(n, 0x2488, 20);
    case AUTONUMBER_PARENTHESIZEDLATIN:
        return CharStyle(n, 0x249C, 26);
    case AUTONUMBER_CIRCLEDLATINL:
        return CharStyle(n, 0x24D0, 26);
    case AUTONUMBER_CIRCLEDLATINU:
        return CharStyle(n, 0x24B6, 26);
    case AUTONUMBER_DOUBLECIRCLEDDIGIT:
        return CharStyle(n, 0x24F5, 10);
    case AUTONUMBER_NEGCIRCLEDDIGIT:
        // The characters for this style lie in two separate ranges: 11 to 20 start at 0x24EB, so
        // 11 gives 0x24EB and 20 gives 0x24F4, while 1 to 10 start at 0x2776. From 21 on,
        // CharStyle falls back to decimal.
        if (n >= 11 && n <= 20)
            return wxString(wxUniChar(0x24EB + static_cast<unsigned>(n) - 11));
        return CharStyle(n, 0x2776, 10);
    case AUTONUMBER_CIRCLEDSANSSERIFDIGIT:
        return CharStyle(n, 0x2780, 10);
    case AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT:
        return CharStyle(n, 0x278A, 10);
    case AUTONUMBER_GREEKALPHABETL:
    {
        // The letters repeat after 24: n = 24 gives index 23 and n = 25 gives index 0 again.
        // Values below 1 are held at index 0 so that the table is never read before its start.
        const int nIndex = n - 1 < 0 ? 0 : (n - 1) % 24;
        return wxString(g_sGreekAlphabet[nIndex]);
    }
    default:
        return Decimal(n);
    }
}

wxString tGetAutoNumberString(tcNode* pNode, tcAttribute* pAttr, tcStyleAttribute* pStyle, bool bUseMasks,
                              tcStyles* pStyles)
{
    if (!pNode || !pNode->GetElement())
        return wxString();
    // Counting afresh costs a walk over the siblings, so it is done only when masks are asked for
    // and the style set has some.
    const bool bMasked = pStyles && bUseMasks && pStyles->GetMasks() && !pStyles->GetMasks()->m_apMasks.empty();
    int nNumber = 0;
    if (bMasked)
    {
        // The node counts as 1 even if it is masked itself, and each unmasked predecessor in its
        // run adds one. With the second of three siblings masked, the third shows 2 although 3 is
        // stored.
        nNumber = 1;
        for (tcNode* p = pNode->GetPrevious(); SameElementType(p, pNode); p = p->GetPrevious())
            if (!tIsMasked(p, pStyles))
                ++nNumber;
    }
    else
        nNumber = pNode->GetAttributeI(pAttr);
    bool bBreadth = false;
    if (pStyle)
    {
        // The breadth condition must count the same way as the number: with masks, a node whose
        // run siblings are all hidden stands alone. Without a style it is not needed, as
        // FormatNumber then ignores it.
        if (bMasked)
            bBreadth = HasUnmaskedRunSibling(pNode, pStyles);
        else
            bBreadth = pNode->GetParent() &&
                       pNode->GetParent()->GetNumChildrenOfElementType(pNode->GetElementTypeID()) > 1;
    }
    return FormatNumber(pNode, pStyle, nNumber, bBreadth);
}

wxString tGetAutoNumberStringOverrideNumber(tcNode* pNode, const tcAttribute*, const tcStyleAttribute* pStyle,
                                            int nNumber, int nSiblings)
{
    if (!pNode)
        return wxString();
    // nSiblings includes the node itself, so 2 means one other sibling, matching the "more than 1"
    // test of the stored-number path.
    return FormatNumber(pNode, pStyle, nNumber, nSiblings >= 2);
}

wxString tGetAutoNumbersString(tcNode* pNode, tcStyles* pStyles, bool bUseMasks)
{
    wxString sOut;
    if (!pNode || !pNode->GetElement())
        return sOut;
    for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pNode->GetAttrDesc(static_cast<int>(i));
        if (!pAttr || pAttr->GetDefaultType() != ATTRDEF_AUTONUMBER)
            continue;
        const wxString s =
            pStyles ? tGetAutoNumberString(pNode, pAttr, pStyles->FindAttributeStyle(pNode->GetElement(), pAttr),
                                           bUseMasks, pStyles)
                    : tGetAutoNumberString(pNode, pAttr, nullptr, bUseMasks, nullptr);
        if (s.empty())
            continue;
        // The comma is added only between texts, so "1", an empty text and "a" give "1,a".
        if (!sOut.empty())
            sOut += L",";
        sOut += s;
    }
    return sOut;
}

int tGetRecalculatedHomNum(tcLanguage* pSection, tcEntry* pEntry, tcAttribute* pHomNumAttr, tcStyles* pStyles)
{
    if (!pEntry)
        return 0;
    const int nStored = pEntry->GetAttributeIIntValue(pHomNumAttr);
    if (!pStyles || !pStyles->GetMasks() || pStyles->GetMasks()->m_apMasks.empty() || !pSection ||
        !pSection->IsKindOfClass(NODE_SECTION))
        return nStored;
    // A stored 0 is returned as it is, before the search for homonyms.
    if (nStored == 0)
        return 0;
    std::vector<tcEntry*> aHomonyms;
    pSection->FindAllExactHomonyms(pEntry, aHomonyms);
    std::vector<tcEntry*> aKept;
    for (tcEntry* p : aHomonyms)
        if (!tIsMasked(p, pStyles))
            aKept.push_back(p);
    // A lone visible homonym needs no number to tell it apart.
    if (aKept.size() < 2)
        return 0;
    // The number is the position among the kept entries, in the order the section delivered them:
    // with the second of three masked, the third gets 2. A masked pEntry was not kept and ends at
    // the 0 below.
    for (size_t i = 0; i < aKept.size(); ++i)
        if (aKept[i] == pEntry)
            return static_cast<int>(i) + 1;
    return 0;
}

void tFixAutoNumbering(tcEntry* pEntry)
{
    if (pEntry)
        FixBelow(pEntry);
}

void tFixAutoNumbering(tcDictionary* pDictionary)
{
    if (!pDictionary)
        return;
    for (int s = 0; s < pDictionary->GetNumSections(); ++s)
    {
        tcLanguage* pSection = pDictionary->GetLanguage(s);
        if (!pSection)
            continue;
        for (int e = 0; e < pSection->GetNumEntries(); ++e)
            tFixAutoNumbering(pSection->GetEntry(e));
    }
}

void tCondenseNumberList(const std::vector<unsigned>& aNumbers, std::vector<std::vector<unsigned>>& aRuns)
{
    size_t i = 0;
    while (i < aNumbers.size())
    {
        size_t j = i;
        // A run grows only while the next number is exactly one higher, so the input should be
        // ascending. 1, 2, 3, 5, 7, 8 gives {1, 3}, {5}, {7, 8}; a duplicate starts a new run.
        while (j + 1 < aNumbers.size() && aNumbers[j + 1] == aNumbers[j] + 1)
            ++j;
        if (j == i)
            aRuns.push_back({aNumbers[i]});
        else
            aRuns.push_back({aNumbers[i], aNumbers[j]});
        i = j + 1;
    }
}

int GetSenseNumber(tcNode* pNode)
{
    if (!pNode)
        return 0;
    tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return 1;
    const unsigned uID = pNode->GetElementTypeID();
    int n = 0;
    for (tcNode* p : pParent->GetChildren())
    {
        // The node is counted before it is compared, which makes the first one 1. This counts the
        // current children and reads no stored attribute, so it does not depend on an earlier
        // renumbering.
        if (p && p->GetElementTypeID() == uID)
            ++n;
        if (p == pNode)
            return n;
    }
    tAssert("vkHelpers", __LINE__, "0");
}
