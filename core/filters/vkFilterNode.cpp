/*
 * Tests the nodes of an entry's subtree for one property per filter and records the matches as
 * highlights. Control enters at a filter's Pass, which recurses through the two shared child
 * helpers, through a walk of its own, or, for depth and nesting, through one visiting walk with a
 * callback. The highlight vector steers the work: with one the walks go on to collect marks,
 * without one several of them stop at the first match. The quick search keeps its prepared
 * searcher and hit buffer between calls. The N-of-each filter keeps running counts and the mask
 * filter a cached style set, so their answers depend on the order in which nodes are asked.
 */
#include "filters/vkFilterNode.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkMasking.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSearch.h"
#include "model/vkStyleSetHelpers.h"

#include <algorithm>
#include <climits>

namespace
{
// Counts one use of a field; the field drops out when its count is used up.
template <typename M>
void tCountDown(M& map, typename M::iterator it)
{
    if (it->second > 0)
        --it->second;
    // A count of 2 goes to 1 and stays, a count of 1 goes to 0 and is erased, so a key found in
    // the map has uses left. The iterator is invalid after the erase; callers must not touch it
    // again.
    if (it->second <= 0)
        map.erase(it);
}

// The node's depth below its entry: steps up until an entry or the root.
unsigned tDepthBelowEntry(tcNode* pNode)
{
    unsigned uDepth = 0;
    // The entry itself gives 0, its child 1, its grandchild 2. In a tree without an entry above
    // the node, the count runs from the topmost node instead.
    for (tcNode* p = pNode; !tIsEntryNode(p) && p->GetParent(); p = p->GetParent())
        ++uDepth;
    return uDepth;
}

// The number of directly enclosing nodes of the node's own element type.
unsigned tNesting(tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    if (!pElement)
        return 0;
    unsigned uNesting = 0;
    // The chain ends at the first ancestor of another type: in A > A > A the innermost node gives
    // 2, but in A > B > A it gives 0.
    for (tcNode* p = pNode->GetParent(); p && p->GetElement() == pElement; p = p->GetParent())
        ++uNesting;
    return uNesting;
}

// Marks the nodes for which depthOf gives uDepth. The depth is measured upwards from each node, so
// it does not depend on which node the walk starts from. A null start node is never visited and
// gives false.
template <typename F>
bool tPassWhereDepth(tcNode* pNode, std::vector<tsHighlight>* pHighlights, unsigned uDepth, F&& depthOf)
{
    bool bAny = false;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        if (depthOf(p) == uDepth)
        {
            bAny = true;
            // Returning false ends the whole walk, not just this branch; bAny is already set by
            // then.
            if (!pHighlights)
                return false;
            tAddNodeHighlight(*pHighlights, p);
        }
        return true;
    });
    return bAny;
}
} // namespace

// Recursion runs through the virtual Pass, so a filter that calls this from its own Pass covers
// the whole subtree. The node must not be null; a node without children gives false.
bool tFilterPassChildren(tcFilter* pFilter, tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    bool bAny = false;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && pFilter->Pass(pChild, pHighlights))
        {
            bAny = true;
            if (!pHighlights)
                break;
        }
    return bAny;
}

bool tFilterPassNodeOrChildren(tcFilter* pFilter, tcNode* pNode, std::vector<tsHighlight>* pHighlights,
                               bool bMatch)
{
    if (bMatch)
    {
        if (!pHighlights)
            return true;
        // The node's own mark goes in before those of its children, so the vector is in pre-order.
        tAddNodeHighlight(*pHighlights, pNode);
    }
    // The children must stand first: with bMatch on the left, a matching node would short-circuit
    // the walk and the marks below it would be lost.
    return tFilterPassChildren(pFilter, pNode, pHighlights) || bMatch;
}

// ---- tcFilterNode ----

const _tGUID& tcFilterNode::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterNode;
}

bool tcFilterNode::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // Without a vector there is nothing more to collect: the section's entry
    // list asks every entry, so the answer comes at the first match.
    return tFilterPassNodeOrChildren(this, pNode, pHighlights, NodeMatch(pNode));
}

// Adds to nMarks without resetting it, one for each node that Pass would mark. It does not stop at
// a match, since the count needs the whole subtree; the scratch vector is only handed down.
bool tcFilterNode::CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch)
{
    if (!pNode)
        return false;
    const bool bMatch = NodeMatch(pNode);
    if (bMatch)
        ++nMarks;
    bool bAny = false;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && CountMarks(pChild, nMarks, aScratch))
            bAny = true;
    return bAny || bMatch;
}

bool tcFilterNode::NodeMatch(tcNode*)
{
    return false;
}

// ---- tcFilterText ----

const _tGUID& tcFilterText::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterText;
}

std::wstring tcFilterText::GetFilterString()
{
    return L"[" + std::wstring(g_LocEngine.FindTranslation("TEXTNODE")) + L"]";
}

bool tcFilterText::NodeMatch(tcNode* pNode)
{
    return pNode->IsKindOfClass(NODE_TEXTNODE);
}

// ---- tcFilterHasParent ----

const _tGUID& tcFilterHasParent::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterHasParent;
}

std::wstring tcFilterHasParent::GetFilterString()
{
    if (!m_pElement)
        return L"HasParent:(null-err)";
    const wchar_t* sName = m_pElement->GetName();
    return L"HasParent:" + std::wstring(sName ? sName : L"");
}

// A node without a parent never matches, whatever its own type.
bool tcFilterHasParent::NodeMatch(tcNode* pNode)
{
    return m_pElement && pNode->GetParent() && pNode->GetParent()->GetElement() == m_pElement;
}

// ---- tcFilterMissingFile ----

bool tcFilterMissingFile::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bPass = false;
    if (tcElement* pElement = pNode->GetElement())
    {
        // The two counts can differ, so the smaller one keeps the index valid for both the node
        // and its element type.
        const unsigned n = std::min(pNode->GetNumAttributes(), pElement->GetNumAttributes());
        bool bFolderKnown = false;
        bool bHaveFolder = false;
        std::wstring sFolder;
        for (unsigned i = 0; i < n; ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (!pAttr)
                continue;
            const teDefaultType eKind = pAttr->GetDefaultType();
            if (eKind != ATTRDEF_SOUNDFILE && eKind != ATTRDEF_IMAGEFILE && eKind != ATTRDEF_VIDEOFILE)
                continue;
            const std::wstring sValue = pNode->GetAttributeDisplayAsString(pAttr, L",");
            // An empty value names no file, and a value that starts with one of these tags is
            // markup, so neither is looked up on disk.
            if (sValue.empty() || tStrStartsWithW(sValue, L"<iframe ") || tStrStartsWithW(sValue, L"<video"))
                continue;
            // The folder is looked up at the first media value only, so a node without one costs
            // no document lookup. The answer holds for this node's remaining attributes; each
            // child looks it up afresh in its own Pass.
            if (!bFolderKnown)
            {
                // A tree outside any document has no media folder to resolve
                // against: nothing can be called missing there.
                bFolderKnown = true;
                tcDocument* pDoc = tGetNodeDoc(pNode);
                tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
                if (pDict)
                {
                    sFolder = pDict->GetDocumentSoundPath();
                    bHaveFolder = true;
                }
            }
            // This leaves the attribute loop only; the children are still asked below.
            if (!bHaveFolder)
                break;
            if (!tFileExists(tPathCombineW(sFolder, sValue)))
            {
                if (!pHighlights)
                    return true;
                bPass = true;
                // One mark is added per missing file, so a node with a missing sound and a missing
                // image appears twice.
                tAddNodeHighlight(*pHighlights, pNode);
            }
        }
    }
    return tFilterPassChildren(this, pNode, pHighlights) || bPass;
}

std::wstring tcFilterMissingFile::GetFilterString()
{
    return L"[Error Check] Missing file";
}

// ---- tcFilterSearchSection ----

tcFilterSearchSection::tcFilterSearchSection() : m_bExclude(false)
{
    m_SearchContext.m_bCaseSensitive = false;
    m_SearchContext.m_bWholeWord = false;
    m_SearchContext.m_bSearchListValues = false;
    m_SearchContext.m_bUseRegEx = false;
    m_SearchContext.m_pRegEx = nullptr;
}

tcFilterSearchSection::~tcFilterSearchSection()
{
    // The searcher was made from the context that holds the expression, so it has to go first.
    // Left to the automatic member destruction, it would outlive the expression deleted in this
    // body.
    m_pSearcher.reset();
    delete m_SearchContext.m_pRegEx;
    m_SearchContext.m_pRegEx = nullptr;
}

const _tGUID& tcFilterSearchSection::GetFilterTypeGUID() const
{
    return g_GUID_tcFilterSearchSection;
}

// Has to run after a change to the text, the case option or the regular-expression option.
// Searcher notices such a change too, but only makes a new searcher from the expression already in
// the context; it does not compile one.
void tcFilterSearchSection::ApplySearchSettings()
{
    // The reset also guards the address comparison in Searcher: a new expression may be allocated
    // where the old one was, and a kept searcher would then look current.
    m_pSearcher.reset();
    delete m_SearchContext.m_pRegEx;
    m_SearchContext.m_pRegEx = nullptr;
    if (!m_SearchContext.m_bUseRegEx)
        return;
    tcRegEx* pRegEx = tAllocRegEx(m_sSearchText, m_SearchContext.m_bCaseSensitive);
    if (!pRegEx || !pRegEx->IsValid())
    {
        // Not reported: the quick search falls back to the plain text.
        delete pRegEx;
        m_SearchContext.m_bUseRegEx = false;
        return;
    }
    m_SearchContext.m_pRegEx = pRegEx;
}

tcTextSearcher& tcFilterSearchSection::Searcher()
{
    // The searcher fixes the pattern, its case and the mode when it is made;
    // the other options it reads from the context at each search.
    if (!m_pSearcher || m_sSearcherText != m_sSearchText ||
        m_bSearcherCase != m_SearchContext.m_bCaseSensitive || m_bSearcherRegEx != m_SearchContext.m_bUseRegEx ||
        m_pSearcherRegEx != m_SearchContext.m_pRegEx)
    {
        m_pSearcher.reset();
        m_pSearcher.reset(new tcTextSearcher(m_sSearchText.c_str(), m_SearchContext));
        // The copies are taken only once the searcher exists, and they describe exactly what it
        // was made from.
        m_sSearcherText = m_sSearchText;
        m_bSearcherCase = m_SearchContext.m_bCaseSensitive;
        m_bSearcherRegEx = m_SearchContext.m_bUseRegEx;
        m_pSearcherRegEx = m_SearchContext.m_pRegEx;
    }
    return *m_pSearcher;
}

bool tcFilterSearchSection::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    // With no node or no text there can be no hit, so the normal search fails and the excluding
    // one passes.
    if (!pNode || m_sSearchText.empty())
        return m_bExclude;
    m_aHits.clear();
    tcTextSearcher& searcher = Searcher();
    // Only the hits become highlights: without a vector (and when
    // excluding) the first hit decides.
    const bool bFindAll = m_SearchContext.m_bFindAll;
    if (!pHighlights || m_bExclude)
        m_SearchContext.m_bFindAll = false;
    const bool bFound = tSearch(m_sSearchText.c_str(), searcher, pNode, m_aHits, m_SearchContext);
    // The caller's setting is put back, because the switch above was meant for this one search.
    m_SearchContext.m_bFindAll = bFindAll;

    if (m_bExclude)
    {
        // When excluding, a hit means failure and nothing is marked, so the hits are dropped.
        // Clearing keeps the buffer's capacity for the next entry.
        m_aHits.clear();
        return !bFound;
    }
    if (!bFound)
        return false;
    if (pHighlights)
    {
        for (const tsSearchResult& hit : m_aHits)
        {
            if (!hit.m_pNode)
                continue;
            if (hit.m_pNode->GetElement())
                tAddAttributeHighlight(*pHighlights, hit.m_pNode, hit.m_pAttribute);
            else
                tAddNodeHighlight(*pHighlights, hit.m_pNode);
            // The position and length belong to the highlight just added, which is why back() is
            // read straight after the call that appends it.
            pHighlights->back().nStart = static_cast<int>(hit.m_nPos);
            pHighlights->back().nLength = static_cast<int>(hit.m_nLen);
        }
    }
    m_aHits.clear();
    return true;
}

// The text "cat" with case and regular expression on gives "Search: cat [c][r]"; excluding with
// case on gives "Search: cat - [c]".
std::wstring tcFilterSearchSection::GetFilterString()
{
    std::wstring s = L"Search: " + m_sSearchText + L" ";
    if (m_bExclude)
        s += L"- ";
    if (m_SearchContext.m_bCaseSensitive)
        s += L"[c]";
    if (m_SearchContext.m_bWholeWord)
        s += L"[w]";
    if (m_SearchContext.m_bUseRegEx)
        s += L"[r]";
    return s;
}

// ---- tcFilterNOfEach ----

bool tcFilterNOfEach::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // "No previous sibling", read off the parent's list directly: asking the
    // node for its previous sibling searches the whole list, which over a
    // section's entries would be quadratic.
    tcNode* pParent = pNode->GetParent();
    // A node without a parent, or the first in its parent's list, starts a new count. Siblings
    // have to be asked in order from the first: until a restart has filled the maps nothing
    // passes, and asking an entry again uses up further counts.
    if (!pParent || pParent->GetChildren().empty() || pParent->GetChildren().front() == pNode)
        Init(tGetNodeDoc(pNode));
    return FindMatches(pNode, pHighlights);
}

void tcFilterNOfEach::Init(tcDocument* pDoc)
{
    // The maps are cleared before the schema is checked, so a tree without one matches nothing
    // instead of using counts left from another document.
    m_ElementsLeft.clear();
    m_AttributesLeft.clear();
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    // Without the clamp a count such as 3000000000 could turn negative, and tCountDown would then
    // drop each field after its first match.
    const int32_t nCount = m_uCount > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(m_uCount);
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || tIsSpecialElement(pElement->GetID()))
            continue;
        m_ElementsLeft[pElement] = nCount;
        for (unsigned j = 0; j < pElement->GetNumAttributes(); ++j)
            if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(j)))
                m_AttributesLeft[pAttr] = nCount;
    }
}

// With N = 2, the first two nodes of a type pass and the third does not, though it may still pass
// through one of its attributes or a child. Element and attribute counts run down independently.
bool tcFilterNOfEach::FindMatches(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    bool bPass = false;
    if (tcElement* pElement = pNode->GetElement())
    {
        auto itE = m_ElementsLeft.find(pElement);
        if (itE != m_ElementsLeft.end())
        {
            tMarkNode(pHighlights, pNode);
            bPass = true;
            tCountDown(m_ElementsLeft, itE);
        }
        for (unsigned j = 0; j < pElement->GetNumAttributes(); ++j)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(j));
            auto itA = m_AttributesLeft.find(pAttr);
            // A null attribute is never a key, as Init stores only real ones, so it is skipped
            // here. An attribute without a value uses up no count.
            if (itA == m_AttributesLeft.end() || !tAttributeHasValue(pNode, pAttr, true))
                continue;
            tMarkAttribute(pHighlights, pNode, pAttr);
            bPass = true;
            tCountDown(m_AttributesLeft, itA);
        }
    }
    // The walk never stops early, even without a vector: each node has to be counted, or later
    // entries would find too many uses left.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && FindMatches(pChild, pHighlights))
            bPass = true;
    return bPass;
}

std::wstring tcFilterNOfEach::GetFilterString()
{
    return tStrFormat(L"Show-N-of-each-field: %d", static_cast<int>(m_uCount));
}

// ---- tcFilterMaskVisible ----

void tcFilterMaskVisible::FilterBeginEntry()
{
    // Cleared first, so that a missing document or an index out of range leaves no style set from
    // an earlier entry. With none cached, no node counts as masked and Pass lets them all through.
    m_pStyles = nullptr;
    if (!m_pDocument)
        return;
    const int n = m_pDocument->GetCurrentStyleSet();
    if (n >= 0 && n < m_pDocument->GetNumStyleSets())
        m_pStyles = m_pDocument->GetStyleSet(n);
}

bool tcFilterMaskVisible::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // The style set is read again at each entry and reused for the nodes below it, so a switch of
    // style set takes effect at the next entry.
    if (tIsEntryNode(pNode))
        FilterBeginEntry();
    // Returning here also skips the children, so nothing below a masked node is marked.
    if (m_pStyles && tIsMasked(pNode, m_pStyles))
        return false;
    // The children's answers do not count (a masked child only loses its
    // own mark), so without a vector they need not be asked.
    if (pHighlights)
    {
        tAddNodeHighlight(*pHighlights, pNode);
        tFilterPassChildren(this, pNode, pHighlights);
    }
    return true;
}

std::wstring tcFilterMaskVisible::GetFilterString()
{
    return L"Current style-set mask visible nodes [beta]";
}

// ---- tcFilterNodeDepth, tcFilterNodeNestedDepth, tcFilterNodeID ----

bool tcFilterNodeDepth::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    return tPassWhereDepth(pNode, pHighlights, m_uDepth, tDepthBelowEntry);
}

std::wstring tcFilterNodeDepth::GetFilterString()
{
    return tStrFormat(L"Node depth (%d)", static_cast<int>(m_uDepth));
}

bool tcFilterNodeNestedDepth::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    return tPassWhereDepth(pNode, pHighlights, m_uDepth, tNesting);
}

std::wstring tcFilterNodeNestedDepth::GetFilterString()
{
    return tStrFormat(L"Node nested depth (%d)", static_cast<int>(m_uDepth));
}

bool tcFilterNodeID::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return false;
    // With a vector the walk continues past a match, so further nodes with the same ID are marked
    // as well.
    return tFilterPassNodeOrChildren(this, pNode, pHighlights, pNode->GetID() == m_uID);
}

std::wstring tcFilterNodeID::GetFilterString()
{
    return tStrFormat(L"ID:%d", static_cast<int>(m_uID));
}
