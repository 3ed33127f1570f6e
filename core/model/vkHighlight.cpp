/*
 * Builds highlight records with fixed border styles and sorts them by a key taken from each node's
 * place among its siblings and ancestors. The tMark functions forward to the tAdd functions unless
 * the vector is null. Sorting computes the keys first, orders positions by them and then moves the
 * records, while tHighlightLess works out keys for a single pair.
 */
#include "model/vkHighlight.h"

#include "model/vkNode.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace
{
void SetAllBorders(tcStyle& style, int nBorderStyle)
{
    for (tcBorder* b : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR})
    {
        b->SetWidth(2.0f);
        b->SetColour(L"404090");
        b->SetBorderStyle(nBorderStyle);
    }
}

bool IsElementNode(const tcNode* p)
{
    return p && p->IsElementNode();
}

int NodeIdKey(const tcNode* p)
{
    return static_cast<int>(p->GetID());
}
}

void tAddNodeHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode)
{
    aHighlights.emplace_back();
    tsHighlight& h = aHighlights.back();
    h.pNode = pNode;
    SetAllBorders(h.Style, BORDER_DOUBLE);
}

void tAddAttributeHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode, tcAttribute* pAttribute)
{
    aHighlights.emplace_back();
    tsHighlight& h = aHighlights.back();
    h.pNode = pNode;
    h.pAttribute = pAttribute;
    SetAllBorders(h.Style, BORDER_DASHED);
}

void tMarkNode(std::vector<tsHighlight>* pHighlights, tcNode* pNode)
{
    if (pHighlights)
        tAddNodeHighlight(*pHighlights, pNode);
}

void tMarkAttribute(std::vector<tsHighlight>* pHighlights, tcNode* pNode, tcAttribute* pAttr)
{
    if (pHighlights)
        tAddAttributeHighlight(*pHighlights, pNode, pAttr);
}

// Tries the two preceding siblings first, then the two following ones, then the ancestors. Text
// right after an element with ID 10 gets 11, while text with no element before it that stands
// right before an element with ID 10 gets 10.
int tHighlightNodeKey(tcNode* pNode)
{
    if (!pNode)
        return 0;
    if (pNode->IsElementNode())
        return NodeIdKey(pNode);
    if (tcNode* pPrev = pNode->GetPrevious())
    {
        if (IsElementNode(pPrev))
            return NodeIdKey(pPrev) + 1;
        tcNode* pPrev2 = pPrev->GetPrevious();
        if (IsElementNode(pPrev2))
            return NodeIdKey(pPrev2) + 1;
    }
    if (tcNode* pNext = pNode->GetNext())
    {
        if (IsElementNode(pNext))
            return NodeIdKey(pNext);
        tcNode* pNext2 = pNext->GetNext();
        if (IsElementNode(pNext2))
            return NodeIdKey(pNext2);
    }
    for (tcNode* pUp = pNode->GetParent(); pUp; pUp = pUp->GetParent())
    {
        // An ancestor without a parent is skipped, so siblings of the topmost node are not
        // consulted. Only the immediate next sibling counts here, unlike the two steps taken
        // above.
        tcNode* pNext = pUp->GetParent() ? pUp->GetNext() : nullptr;
        if (IsElementNode(pNext))
            return NodeIdKey(pNext);
    }
    return -1;
}

namespace
{
// The order of tHighlightLess with the node keys of a and b given.
bool LessWithKeys(const tsHighlight& a, int nKeyA, const tsHighlight& b, int nKeyB)
{
    if (a.pNode != b.pNode)
        return nKeyA < nKeyB;
    // The attributes are unrelated objects, for which std::less guarantees a total order and a
    // plain < does not.
    if (a.pAttribute != b.pAttribute)
        return std::less<const tcAttribute*>()(a.pAttribute, b.pAttribute);
    return a.nStart < b.nStart;
}
}

bool tHighlightLess(const tsHighlight& a, const tsHighlight& b)
{
    if (a.pNode != b.pNode)
        return tHighlightNodeKey(a.pNode) < tHighlightNodeKey(b.pNode);
    // Both records have the same node here, so the keys are not read and zeros will do.
    return LessWithKeys(a, 0, b, 0);
}

void tSortHighlights(std::vector<tsHighlight>& aHighlights)
{
    const size_t n = aHighlights.size();
    if (n < 2)
        return;
    // Records carry whole styles, so the stable sort runs on positions and
    // each record is then moved into place once. A key looks at siblings,
    // so each is computed once.
    std::vector<int> aKeys(n);
    for (size_t i = 0; i < n; ++i)
        aKeys[i] = tHighlightNodeKey(aHighlights[i].pNode);
    std::vector<size_t> aOrder(n);
    std::iota(aOrder.begin(), aOrder.end(), size_t(0));
    std::stable_sort(aOrder.begin(), aOrder.end(), [&](size_t a, size_t b) {
        return LessWithKeys(aHighlights[a], aKeys[a], aHighlights[b], aKeys[b]);
    });
    // Follow each cycle of the permutation: aOrder[i] is the record that
    // belongs at i.
    for (size_t i = 0; i < n; ++i)
    {
        // Already in place, either from the start or through an earlier cycle, which sets
        // aOrder[j] to j as it goes.
        if (aOrder[i] == i)
            continue;
        // Lifting record i out frees its slot for the chain of moves. With aOrder {2, 0, 1},
        // record 2 moves to 0, record 1 to 2, and the saved record 0 ends at 1.
        tsHighlight tmp = std::move(aHighlights[i]);
        size_t j = i;
        while (aOrder[j] != i)
        {
            const size_t k = aOrder[j];
            aHighlights[j] = std::move(aHighlights[k]);
            aOrder[j] = j;
            j = k;
        }
        aHighlights[j] = std::move(tmp);
        aOrder[j] = j;
    }
}
