#include "model/vkSearch.h"

#include "foundation/vkDebug.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{
// The state of one walk. One text searcher serves every text of the search,
// so the pattern is prepared (and lower-cased) once.
struct tsWalk
{
    tsWalk(tcTextSearcher& s, tsSearchContext& ctx, std::vector<tsSearchResult>& res, bool bStored = false)
        : context(ctx), searcher(s), results(res), bStarted(ctx.m_pStartNode == nullptr), bStoredOnly(bStored)
    {
    }

    tsSearchContext& context;
    tcTextSearcher& searcher;
    std::vector<tsSearchResult>& results;
    // False until the walk reaches the resume point.
    bool bStarted;
    // The walk reads stored values only, and stops at the first value it
    // would have to compute (bMissed).
    bool bStoredOnly;
    bool bMissed = false;
};

// In a walk of stored values: notes a value that must be computed and stops
// the walk.
bool tMissed(tsWalk& w)
{
    if (!w.bStoredOnly)
        return false;
    w.bMissed = true;
    return true;
}

template <typename T>
bool tListed(const std::vector<T*>& v, const T* p)
{
    return std::find(v.begin(), v.end(), p) != v.end();
}

bool tExcluded(const tsSearchContext& ctx, tcNode* pNode)
{
    for (tcSearchExclusion* p : ctx.m_setExclusions)
        if (p && p->Excludes(pNode))
            return true;
    return false;
}

int tStartPos(const tsSearchContext& ctx)
{
    return std::max(ctx.m_nStartPos, 0);
}

// Whether the text of a text node is searched: under every element, or under
// the listed element types only.
bool tSearchesTextOf(const tsSearchContext& ctx, const tcNode* pNode)
{
    if (ctx.m_bSearchAllText)
        return true;
    const tcNode* pParent = pNode->GetParent();
    return pParent && pParent->GetElement() && tListed(ctx.m_vTextElements, pParent->GetElement());
}

// Searches the value of one attribute in the text form its type is searched
// in; true when the search stopped at a first hit.
bool tSearchAttribute(tsWalk& w, tcNode* pNode, tcAttribute* pAttr, int nStart)
{
    const tsSearchContext& ctx = w.context;
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        return w.searcher.SearchText(pNode->GetAttributePStrValue(pAttr), pNode, pAttr, nStart, w.results);
    case ATTR_NDATA:
    {
        // The decimal form of "%d", without the formatter's locale work,
        // which cost more than the search of the number.
        const int nValue = pNode->GetAttributeIIntValue(pAttr);
        unsigned int uValue = nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
        wchar_t aNumber[16];
        wchar_t* pEnd = aNumber + sizeof aNumber / sizeof aNumber[0];
        wchar_t* p = pEnd;
        do
        {
            *--p = static_cast<wchar_t>(L'0' + uValue % 10);
            uValue /= 10;
        } while (uValue);
        if (nValue < 0)
            *--p = L'-';
        return w.searcher.SearchText(p, static_cast<size_t>(pEnd - p), pNode, pAttr, nStart, w.results);
    }
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        if (!ctx.m_bSearchListValues)
            return false;
        if (tMissed(w))
            return true;
        const std::wstring s =
            pNode->GetAttributeDisplayAsString(pAttr, pAttr->GetType() == ATTR_LIST ? nullptr : L",");
        return w.searcher.SearchText(s.c_str(), s.size(), pNode, pAttr, nStart, w.results);
    }
    case ATTR_LUASCRIPT:
    {
        if (pAttr->GetDefaultType() == ATTRDEF_FIXED)
            return false;
        if (tMissed(w))
            return true;
        const std::wstring s = pNode->GetAttributeLuaStrValue(pAttr);
        return w.searcher.SearchText(s.c_str(), s.size(), pNode, pAttr, nStart, w.results);
    }
    default:
        return false;
    }
}

// Visits a node and its subtree in document order; true when the search
// stopped at a first hit.
bool tSearchSubtree(tsWalk& w, tcNode* pNode)
{
    const tsSearchContext& ctx = w.context;
    if (tExcluded(ctx, pNode))
        return false;

    if (pNode->GetClassType() == NODE_TEXTNODE && tSearchesTextOf(ctx, pNode))
    {
        // Only tcText has this class type: no run-time cast for half the
        // nodes of a document.
        const tcText* pText = static_cast<const tcText*>(pNode);
        bool bSearch = true;
        int nStart = 0;
        if (bSearch && !w.bStarted)
        {
            bSearch = pNode == ctx.m_pStartNode;
            if (bSearch)
            {
                w.bStarted = true;
                nStart = tStartPos(ctx);
            }
        }
        if (bSearch && w.searcher.SearchText(pText->GetText(), pNode, nullptr, nStart, w.results))
            return true;
    }

    // As many definitions as the node has value slots, in the element
    // type's order.
    if (pNode->GetElement())
    {
        const int nSlots = static_cast<int>(pNode->GetNumAttributes());
        for (int i = 0; i < nSlots; ++i)
        {
            tcAttribute* pAttr = pNode->GetAttrDesc(i);
            if (!pAttr || tListed(ctx.m_vExcludedAttributes, pAttr))
                continue;
            int nStart = 0;
            if (!w.bStarted)
            {
                if (pNode != ctx.m_pStartNode || pAttr != ctx.m_pStartAttribute)
                    continue;
                w.bStarted = true;
                nStart = tStartPos(ctx);
            }
            if (tSearchAttribute(w, pNode, pAttr, nStart))
                return true;
        }
    }

    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && tSearchSubtree(w, pChild)) // loaders may leave empty places
            return true;
    return false;
}
} // namespace

bool tSearch(const wchar_t* pPattern, tcNode* pRoot, std::vector<tsSearchResult>& results,
             tsSearchContext& context)
{
    tcDebugInfo scope("tSearch");
    if (!pPattern || !*pPattern || !pRoot)
        return false;
    tcTextSearcher searcher(pPattern, context);
    return tSearch(pPattern, searcher, pRoot, results, context);
}

bool tSearch(const wchar_t* pPattern, tcTextSearcher& searcher, tcNode* pRoot,
             std::vector<tsSearchResult>& results, tsSearchContext& context)
{
    if (!pPattern || !*pPattern || !pRoot)
        return false;
    tsWalk w(searcher, context, results);
    // A first hit ends the walk at once; otherwise the walk goes through the
    // whole tree, and results may already hold hits of the caller's.
    const bool bStopped = tSearchSubtree(w, pRoot);
    return bStopped || !results.empty();
}

bool tSearchStoredValues(const wchar_t* pPattern, tcTextSearcher& searcher, tcNode* pRoot,
                         std::vector<tsSearchResult>& results, tsSearchContext& context)
{
    if (!pPattern || !*pPattern || !pRoot)
        return true;
    tsWalk w(searcher, context, results, true);
    tSearchSubtree(w, pRoot);
    return !w.bMissed;
}
