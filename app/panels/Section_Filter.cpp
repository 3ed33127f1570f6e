/*
 * Tests entries and nodes for the filters of a section. Entry filters answer directly in Pass,
 * while node filters supply NodeMatch and leave Pass and CountMarks to their base class, except
 * for the one that also accepts a null node. The generic node filter hands its test to a condition
 * object that it owns, so a further test needs just another condition class. The sets and flags
 * that steer some of the tests are public members and have to be filled before the filter runs.
 */
#include "panels/Section_Filter.h"

#include "model/vkNodeActions.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "preview/vkPreviewDisplay.h"
#include "services/vkRelatedEntries.h"

namespace
{
bool PanelFilterIsTextNode(const tcNode* pNode) { return pNode && pNode->IsKindOfClass(NODE_TEXTNODE); }
} // namespace

// ---- entry filters ----

bool tcFilterReferenced::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // The class check must come first, because the static_cast below is valid for entries only.
    if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
        return false;
    std::vector<tcEntry*> aReferenced;
    std::vector<tcEntry*> aReferring;
    tGetRelatedReferences(static_cast<tcEntry*>(pNode), aReferenced, aReferring);
    // Both lists are filled by the call, but the second alone decides: an entry that refers to
    // others and is referred to by none fails.
    return !aReferring.empty();
}
std::wstring tcFilterReferenced::GetFilterString() { return L"[Referenced]"; }
bool tcFilterReferenced::RequiresLoadedEntries() { return true; }

bool tcFilterNeverMatch::Pass(tcNode*, std::vector<tsHighlight>*) { return false; }
std::wstring tcFilterNeverMatch::GetFilterString() { return L"[No entries]"; }
bool tcFilterNeverMatch::RequiresLoadedEntries() { return false; }

bool tcFilterAlwaysMatch::Pass(tcNode*, std::vector<tsHighlight>*) { return true; }
std::wstring tcFilterAlwaysMatch::GetFilterString() { return L"[All entries]"; }
bool tcFilterAlwaysMatch::RequiresLoadedEntries() { return false; }

bool tcFilterEntrySet::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // Compares addresses and never reads the node, so another object for the same entry does not
    // pass. An empty set passes nothing.
    return pNode && m_setEntries.count(pNode) > 0;
}
std::wstring tcFilterEntrySet::GetFilterString() { return L"Entry set"; }
bool tcFilterEntrySet::RequiresLoadedEntries() { return false; }

bool tcFilterEntrySetID::Pass(tcNode* pNode, std::vector<tsHighlight>*)
{
    // Looks up the ID, so the answer does not depend on which object stands for the entry.
    return pNode && m_setIDs.count(pNode->GetID()) > 0;
}
std::wstring tcFilterEntrySetID::GetFilterString() { return L"Entry set"; }
bool tcFilterEntrySetID::RequiresLoadedEntries() { return false; }

// ---- node filters ----

bool tcFilterPanelNode::RequiresLoadedEntries() { return true; }

bool tcFilterEmptyRef::NodeMatch(tcNode* pNode)
{
    // The cast gives null for a null node as well as for a node of another class, so neither
    // counts as an empty reference.
    tcReferences* pRefs = dynamic_cast<tcReferences*>(pNode);
    return pRefs && pRefs->GetNumRefEntries() == 0;
}
std::wstring tcFilterEmptyRef::GetFilterString() { return L"[Empty reference]"; }

bool tcFilterSenseRef::NodeMatch(tcNode* pNode)
{
    tcReferences* pRefs = dynamic_cast<tcReferences*>(pNode);
    if (!pRefs)
        return false;
    // One target with a sense is enough. Senses are counted by entry ID, not by position, hence
    // the step through GetRefEntryID.
    for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
        if (pRefs->GetNumRefSenses(pRefs->GetRefEntryID(static_cast<int>(i))) > 0)
            return true;
    return false;
}
std::wstring tcFilterSenseRef::GetFilterString() { return L"[Sense reference]"; }

// Walks the targets and stops at the first unresolved one that a set flag asks for. With both
// flags at 0 nothing matches.
bool tcFilterRefError::NodeMatch(tcNode* pNode)
{
    tcReferences* pRefs = dynamic_cast<tcReferences*>(pNode);
    if (!pRefs)
        return false;
    for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
    {
        const int n = static_cast<int>(i);
        tcEntry* pTarget = pRefs->GetRefEntry(n);
        if (!pTarget)
        {
            // An unresolved entry counts only under m_bCheckEntry. Otherwise the target is
            // skipped, senses included: with m_bCheckSense alone, a missing entry is no match, but
            // a missing sense of a later target still is.
            if (m_bCheckEntry)
                return true;
            continue;
        }
        if (!m_bCheckSense)
            continue;
        const unsigned idEntry = pRefs->GetRefEntryID(n);
        const int nSenses = pRefs->GetNumRefSenses(idEntry);
        for (int k = 0; k < nSenses; ++k)
            if (!pRefs->GetRefSense(idEntry, k))
                return true;
    }
    return false;
}
std::wstring tcFilterRefError::GetFilterString()
{
    // The sense flag wins, so a filter with both flags set shows the sense text, and one with
    // neither shows the entry text.
    if (m_bCheckSense)
        return L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")";
    return L"[Ref-to-entry] Unknown cross-reference target entry";
}

bool tcFilterTrue::Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights)
{
    // Null is accepted before the base class is asked; any other node takes the usual path.
    return !pNode || tcFilterPanelNode::Pass(pNode, pHighlights);
}
bool tcFilterTrue::CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch)
{
    // A null node passes but leaves nMarks as it was.
    return !pNode || tcFilterPanelNode::CountMarks(pNode, nMarks, aScratch);
}
bool tcFilterTrue::NodeMatch(tcNode*) { return true; }
std::wstring tcFilterTrue::GetFilterString() { return L"[true][match every node]"; }

bool tcFilterHasNoChildren::NodeMatch(tcNode* pNode) { return pNode && pNode->GetNumChildren() == 0; }
std::wstring tcFilterHasNoChildren::GetFilterString() { return L"[match node if it has no children]"; }

bool tcFilterHasOneChild::NodeMatch(tcNode* pNode) { return pNode && pNode->GetNumChildren() == 1; }
std::wstring tcFilterHasOneChild::GetFilterString() { return L"[match node if it has 1 child]"; }

bool tcFilterIsEmpty::NodeMatch(tcNode* pNode) { return pNode && NodeIsEmpty(pNode); }
std::wstring tcFilterIsEmpty::GetFilterString() { return L"[match node if 'is-empty']"; }

bool tcFilterHasOneTextChild::NodeMatch(tcNode* pNode)
{
    // The count is tested first so that element 0 is sure to exist.
    return pNode && pNode->GetNumChildren() == 1 && PanelFilterIsTextNode(pNode->GetChildren()[0]);
}
std::wstring tcFilterHasOneTextChild::GetFilterString() { return L"[match node if it has just 1 text child]"; }

bool tcFilterElementTypeNodes::NodeMatch(tcNode* pNode)
{
    return pNode && pNode->GetElement() && !pNode->IsKindOfClass(NODE_TEXTNODE) &&
           !pNode->IsKindOfClass(NODE_CDATA) && !pNode->IsKindOfClass(NODE_ERROR);
}
std::wstring tcFilterElementTypeNodes::GetFilterString() { return L"[match node it is an element type node]"; }

// ---- node conditions ----

bool tcConditionEmptyTextNode::TestNode(tcNode* pNode)
{
    if (!PanelFilterIsTextNode(pNode))
        return false;
    // A node that reports the text class but is no tcText counts as empty. Otherwise only the
    // first character is looked at, so a text of blanks is not empty.
    const tcText* pText = dynamic_cast<const tcText*>(pNode);
    return !pText || !*pText->GetText();
}
std::wstring tcConditionEmptyTextNode::GetConditionString() { return L"[empty text node]"; }

// Only the sibling link is tested, not the parent, so a node without either passes too.
bool tcConditionIsFirstChild::TestNode(tcNode* pNode) { return pNode && !pNode->GetPrevious(); }
std::wstring tcConditionIsFirstChild::GetConditionString() { return L"Node is first child"; }

bool tcConditionIsLastChild::TestNode(tcNode* pNode) { return pNode && !pNode->GetNext(); }
std::wstring tcConditionIsLastChild::GetConditionString() { return L"Node is last child"; }

bool tcConditionNoSiblings::TestNode(tcNode* pNode) { return pNode && !pNode->GetPrevious() && !pNode->GetNext(); }
std::wstring tcConditionNoSiblings::GetConditionString() { return L"Node has no siblings"; }

bool tcConditionAdjacentTextNodes::TestNode(tcNode* pNode) { return tIsFirstOfAdjacentTextNodes(pNode); }
std::wstring tcConditionAdjacentTextNodes::GetConditionString() { return L"[adjacent text nodes, first in sequence]"; }

// ---- generic node filter ----

tcFilterNodeGeneric::~tcFilterNodeGeneric()
{
    // The condition must come from new and belong to this filter alone; copying is disabled in the
    // class so that it is not deleted twice.
    delete m_pCondition;
    m_pCondition = nullptr;
}

// A filter without a condition matches nothing.
bool tcFilterNodeGeneric::NodeMatch(tcNode* pNode) { return pNode && m_pCondition && m_pCondition->TestNode(pNode); }

std::wstring tcFilterNodeGeneric::GetFilterString()
{
    return m_pCondition ? m_pCondition->GetConditionString() : std::wstring(L"Node-matches-condition");
}

// The filter takes over the condition, so deleting the filter frees both.
tcFilterNodeGeneric* tNewAdjacentTextNodesFilter() { return new tcFilterNodeGeneric(new tcConditionAdjacentTextNodes()); }
