/*
 * Counts words over a node tree and books them by parent element and by attribute definition. The
 * tree walkers hand one node at a time to a single counting function, which adds to the caller's
 * tsWordCounts, so several calls can build one total. A text node of 3 words below an element
 * whose attribute shows 2 gives nTextWords 3 and nWords 5. The total stays the sum of text and
 * attribute words, also after two scopes are added.
 */
#include "statistics/vkWordCounts.h"

#include "filters/vkWordParser.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <vector>

namespace
{
void tCountWordsInOneNode(tsWordCounts& counts, tcNode* pNode)
{
    if (tIsTextNode(pNode))
    {
        const uint64_t c = static_cast<uint64_t>(tCountWords(static_cast<tcText*>(pNode)->GetText()));
        counts.nTextWords += c;
        counts.nWords += c;
        // A text node whose parent has no element still counts in both totals, so the map's sum
        // can be below nTextWords.
        if (tcNode* pParent = pNode->GetParent())
            if (tcElement* pElement = pParent->GetElement())
                counts.TextWordsByElement[pElement] += c;
        return;
    }
    tcElement* pElement = pNode->GetElement();
    if (!pElement || pNode->IsKindOfClass(NODE_ERROR))
        return;
    const unsigned nAttributes = pElement->GetNumAttributes();
    for (unsigned i = 0; i < nAttributes; ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
        if (!pAttr || pAttr->GetType() == ATTR_NDATA)
            continue;
        const std::wstring sValue = pNode->GetAttributeDisplayAsString(pAttr, L",");
        const uint64_t e = sValue.empty() ? 0 : static_cast<uint64_t>(tCountWords(sValue));
        counts.nWords += e;
        counts.AttributeWords[pAttr] += e;
    }
}
}

void tCountWordsInNode(tsWordCounts* pCounts, tcNode* pNode)
{
    if (!pCounts || !pNode)
        return;
    // An explicit stack: entries nest deeply enough in some documents that
    // recursion would be a risk on a thread with a small stack.
    std::vector<tcNode*> apStack{pNode};
    while (!apStack.empty())
    {
        tcNode* p = apStack.back();
        apStack.pop_back();
        tCountWordsInOneNode(*pCounts, p);
        // Children are pushed in reverse so that the first is popped first and nodes are counted
        // in document order.
        const tcNodeChildren apChildren = p->GetChildren();
        for (auto it = apChildren.rbegin(); it != apChildren.rend(); ++it)
            if (*it)
                apStack.push_back(*it);
    }
}

void tCountWordsInNodeExcept(tsWordCounts* pCounts, tcNode* pNode, const std::vector<tcNode*>& apSkip)
{
    if (!pCounts || !pNode)
        return;
    // pNode itself is counted even if it is in apSkip; only its direct children are compared with
    // the list.
    tCountWordsInOneNode(*pCounts, pNode);
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && std::find(apSkip.begin(), apSkip.end(), pChild) == apSkip.end())
            tCountWordsInNode(pCounts, pChild);
}

void tAddWordCounts(tsWordCounts& to, const tsWordCounts& from)
{
    // operator[] starts a missing key at 0, so keys known only to one scope are carried over.
    for (const auto& item : from.AttributeWords)
        to.AttributeWords[item.first] += item.second;
    for (const auto& item : from.TextWordsByElement)
        to.TextWordsByElement[item.first] += item.second;
    to.nTextWords += from.nTextWords;
    to.nWords += from.nWords;
}
