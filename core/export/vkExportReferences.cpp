// Cross-reference output of the formatted exporter: the references of a
// cross-reference node grouped by type with their labels, each target as
// its headword with homonym and sense numbers, optionally collated by
// headword, and the generated reference nodes that documents with the
// generated-reference schema style like any other element.
#include "export/vkExportFormatted.h"

#include "export/vkOutputGenerator.h"
#include "foundation/vkAssert.h"
#include "foundation/vkPaths.h"
#include "model/vkAutoNumber.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"

#include <wx/string.h>

#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace
{
// Fixed schema IDs of dictionary entries.
const unsigned ELEMENTID_ENTRY = 4;
const unsigned ATTRID_ENTRY_LEMMA = 1;
const unsigned ATTRID_ENTRY_HOMNUM = 6;

// ID 42 gives " [42] ", with a blank on both sides so that it stands clear of the text around it.
std::wstring NodeIDText(unsigned uID) { return L" [" + std::to_wstring(uID) + L"] "; }

// The generated group and reference nodes live in the document's tree only
// while they are written. Nothing outside the export may see them: the node
// and attribute events stay quiet, and the nodes are gone (with their map
// entries) when the scope ends, whichever way it is left.
class tcGeneratedRefsScope
{
public:
    // The scope must be set up before the first group is allocated, since attaching a group to the
    // references node would otherwise already raise the insert event.
    explicit tcGeneratedRefsScope(std::map<tcNode*, tcEntry*>& mapEntries) : m_mapEntries(mapEntries)
    {
        for (tcEvent* pEvent : Events())
            pEvent->Suppress();
    }
    ~tcGeneratedRefsScope()
    {
        // The groups are deleted while the events are still suppressed, so their removal stays as
        // quiet as their insertion. The map is emptied afterwards because its keys point to nodes
        // that no longer exist.
        for (tcNode* pGroup : m_apGroups)
            delete pGroup; // detaches it from the references node
        m_apGroups.clear();
        for (tcEvent* pEvent : Events())
            pEvent->Allow();
        m_mapEntries.clear();
    }
    // Null is accepted, because WriteReferencesOfType answers null for a type without references
    // and its result is passed on unchecked.
    void Add(tcNode* pGroup)
    {
        if (pGroup)
            m_apGroups.push_back(pGroup);
    }

    // A copy would delete the same groups a second time and call Allow without a matching
    // Suppress.
    tcGeneratedRefsScope(const tcGeneratedRefsScope&) = delete;
    tcGeneratedRefsScope& operator=(const tcGeneratedRefsScope&) = delete;

private:
    // Constructor and destructor both go through this one list, so each event suppressed is
    // allowed again exactly once. An event added here is covered on both sides.
    static std::vector<tcEvent*> Events()
    {
        // Attribute changes of the generated nodes would otherwise reach
        // listeners such as the search index.
        return {&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_NodePostRemove, &Evt_AttributeModified};
    }

    // The exporter's own map, not a copy: generated reference node to the entry it stands for. It
    // is filled while the groups are built and is empty again after the scope.
    std::map<tcNode*, tcEntry*>& m_mapEntries;
    // Owned from Add until the destructor, although the groups hang in the references node
    // meanwhile.
    std::vector<tcNode*> m_apGroups;
};
}

// Framing -----------------------------------------------------------------

void tcExportFormatted::WriteReferencesBegin(tcReferences* pRefs)
{
    if (!pRefs)
        return;
    // The flag covers only what this call writes itself. Content that the element walk writes
    // between begin and end comes after it has been cleared.
    m_bInReferences = true;
    if (g_bShowIDs)
    {
        const std::wstring s = NodeIDText(pRefs->GetID());
        Outs(s.c_str(), static_cast<unsigned>(s.size()), false);
    }
    // One of three forms is chosen: the node's own children, generated nodes, or plain text. Only
    // the first leaves a hyperlink open on return, which WriteReferencesEnd has to close; the
    // other two end their links themselves.
    if (m_bReferencesDisplayChildren)
    {
        // The node's own content, written by the element walk, is the link.
        if (m_Options.bHyperlink && m_pGenerator && pRefs->GetNumRefEntries() > 0)
            if (tcEntry* pTarget = pRefs->GetRefEntry(0))
                m_pGenerator->BeginHyperlink(pTarget, m_Options.bUnderlineLinks, pRefs);
    }
    else if (m_pSmartRefGroupElement && m_pDoc)
        WriteSmartReferences(pRefs);
    else
        WriteReferencesPlain(pRefs);
    m_bInReferences = false;
}

void tcExportFormatted::WriteReferencesEnd(tcReferences* pRefs)
{
    // These tests repeat those under which WriteReferencesBegin opened the link. Change them
    // together, or a link is ended that was never begun, or one stays open.
    if (!pRefs || !m_bReferencesDisplayChildren || !m_Options.bHyperlink || !m_pGenerator)
        return;
    if (pRefs->GetNumRefEntries() > 0 && pRefs->GetRefEntry(0))
        m_pGenerator->EndHyperlink();
}

void tcExportFormatted::WriteReferencesPlain(tcReferences* pRefs)
{
    // The counter is shared by all calls so that the comma stands only between groups that have
    // references. If type 0 has none and the next two types are labelled "see" and "cf", the text
    // runs "see A, B, cf C", without a leading comma.
    int nGroups = 0;
    WriteReferencesOfType(pRefs, 0, nGroups);
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    for (unsigned u = 0; u < pDTD->GetNumCrossRefTypes(); ++u)
        if (tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(u)))
            WriteReferencesOfType(pRefs, static_cast<unsigned>(pType->GetID()), nGroups);
}

// Builds the groups under the references node, lets the normal element output write them, and
// drops them on return. The caller must have checked m_pDoc, which is used here without a test.
void tcExportFormatted::WriteSmartReferences(tcReferences* pRefs)
{
    tcGeneratedRefsScope scope(m_mapSmartRefEntries);
    int nGroups = 0;
    scope.Add(WriteReferencesOfType(pRefs, 0, nGroups));
    if (tcDTD* pDTD = m_pDoc->GetDTD())
        for (unsigned u = 0; u < pDTD->GetNumCrossRefTypes(); ++u)
            if (tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(u)))
                scope.Add(WriteReferencesOfType(pRefs, static_cast<unsigned>(pType->GetID()), nGroups));
    // This has to run inside the scope: the groups are written from the tree, and the scope's end
    // deletes them.
    WriteChildElementsOfType(pRefs, m_pSmartRefGroupElement, 0);
}

// One type ------------------------------------------------------------------

tcNode* tcExportFormatted::WriteReferencesOfType(tcReferences* pRefs, unsigned int idType, int& nGroupsWritten)
{
    if (!pRefs)
        return nullptr;
    const int nRefs = pRefs->GetNumRefEntriesOfType(idType);
    // Leaving before the counter is raised keeps a type without references from producing a label
    // or a comma.
    if (nRefs <= 0)
        return nullptr;
    tcNode* pGroup = nullptr;
    if (m_pSmartRefGroupElement && m_pDoc)
    {
        // No node ID: the generated nodes must not use up the document's IDs.
        pGroup = m_pDoc->AllocateElement(m_pSmartRefGroupElement, false, true);
        if (pGroup)
            pRefs->AddChildLast(pGroup);
    }
    else if (nGroupsWritten != 0)
        WriteStrRaw(L", ");
    ++nGroupsWritten;

    const std::wstring sLabel = RefTypeLabel(idType, nRefs);
    if (!sLabel.empty())
    {
        // With a group the label becomes an attribute, and the group's own output decides how it
        // appears; without one it is written as text, followed by a blank.
        if (pGroup)
            pGroup->SetAttributeRawByString(m_pSmartRefGroupTypeAttr, sLabel.c_str(), false, wxString());
        else
        {
            Outs(sLabel.c_str(), static_cast<unsigned>(sLabel.size()), false);
            WriteStrRaw(L" ");
        }
    }

    if (m_bCollateReferencedHomonyms)
        WriteCollatedReferences(pRefs, idType, pGroup);
    else
        for (int j = 0; j < nRefs; ++j)
        {
            tcEntry* pTarget = pRefs->GetRefEntryOfType(idType, j);
            if (pGroup)
            {
                // A target that is gone leaves no node in the group, and no separator is written
                // here between generated references.
                if (pTarget)
                    OutputSmartRef(pGroup, pRefs, pTarget);
                continue;
            }
            // The separator stands also before a reference whose target is
            // gone, as readers of older exports expect.
            if (j > 0 && m_pGenerator)
                m_pGenerator->WriteReferenceSeparator(L", ");
            if (pTarget)
                WriteRefLemmaString(pRefs, pTarget->GetID());
        }
    return pGroup;
}

// Finds the label of a reference type for the current language: singular for exactly one
// reference, plural otherwise. Type 0 has no label.
std::wstring tcExportFormatted::RefTypeLabel(unsigned int idType, int nRefs) const
{
    if (idType == 0 || !m_pDoc || !m_pDoc->GetDTD())
        return std::wstring();
    tcDTD* pDTD = m_pDoc->GetDTD();
    // A language without an entry in the map uses label set 0. An index outside the document's
    // sets, such as 5 where there are 2, falls through to the type's name below.
    int nSet = 0;
    const auto it = m_Options.mapLabelSets.find(m_nLanguage);
    if (it != m_Options.mapLabelSets.end())
        nSet = it->second.nRefLabelSet;
    if (nSet >= 0 && static_cast<unsigned>(nSet) < pDTD->GetNumRefLabelSets())
    {
        const tcRefLabelSet* pSet = pDTD->GetRefLabelSet(nSet);
        // A set without a label for the type has none; asking it anyway
        // would report a failed check for every reference node.
        if (!pSet || !pSet->HasLabel(static_cast<int>(idType)))
            return std::wstring();
        const wchar_t* s = nRefs == 1 ? pSet->GetLabelS(static_cast<int>(idType))
                                      : pSet->GetLabelP(static_cast<int>(idType));
        return s ? s : L"";
    }
    if (const tcRefType* pType = pDTD->GetCrossRefTypeByID(static_cast<int>(idType)))
        if (const wchar_t* s = pType->GetName())
            return s;
    return std::wstring();
}

// Collated form -------------------------------------------------------------

void tcExportFormatted::WriteCollatedReferences(tcReferences* pRefs, unsigned int idType, tcNode* pGroup)
{
    // Neighbouring references that share a headword. Only neighbours are joined, so the order of
    // the references is kept: bank, bank, bar gives two runs, but bank, bar, bank gives three.
    struct tsRun
    {
        std::wstring sLemma;
        std::vector<tcEntry*> apTargets;
    };
    std::vector<tsRun> aRuns;
    const int nRefs = pRefs->GetNumRefEntriesOfType(idType);
    for (int j = 0; j < nRefs; ++j)
    {
        tcEntry* pTarget = pRefs->GetRefEntryOfType(idType, j);
        if (!pTarget)
            continue;
        // A target without a headword is dropped, since there would be nothing to print or to
        // compare with.
        const wchar_t* sLemma = pTarget->GetLemmaSign();
        if (!sLemma || !*sLemma)
            continue;
        // Hidden targets take no part unless everything is to be shown, so their homonym numbers
        // don't appear in the list either.
        if (!m_Options.bShowAll && IsRefTargetHidden(pTarget))
            continue;
        if (aRuns.empty() || aRuns.back().sLemma != sLemma)
            aRuns.push_back(tsRun{sLemma, {}});
        aRuns.back().apTargets.push_back(pTarget);
    }

    tcElement* pEntryElement = m_pDoc && m_pDoc->GetDTD() ? m_pDoc->GetDTD()->GetElementByID(ELEMENTID_ENTRY) : nullptr;
    tcAttribute* pHomAttr = pEntryElement ? pEntryElement->FindAttributeByID(ATTRID_ENTRY_HOMNUM) : nullptr;
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    // In a group the numbers travel as an attribute, so no place in the text is looked up.
    const teRefHomNumPlace ePlace = pGroup ? REFHOM_NONE : RefHomNumPlace();
    bool bFirst = true;
    for (const tsRun& run : aRuns)
    {
        tcEntry* pFirst = run.apTargets.front();
        // The first target stands for the whole run: it alone decides whether there is a link and
        // where it leads. It can be hidden only when bShowAll let it through above.
        const bool bHidden = IsRefTargetHidden(pFirst);
        std::vector<unsigned> aNumbers;
        for (tcEntry* pTarget : run.apTargets)
        {
            // Without the homonym attribute in the schema the entry's stored number is used.
            // Numbers of 0 or less mean unnumbered and are left out.
            const int n = pHomAttr ? tGetRecalculatedHomNum(m_pLanguage, pTarget, pHomAttr, pStyles)
                                   : pTarget->GetHomNum();
            if (n > 0)
                aNumbers.push_back(static_cast<unsigned>(n));
        }
        std::vector<std::vector<unsigned>> aCondensed;
        tCondenseNumberList(aNumbers, aCondensed);
        std::wstring sNumbers;
        for (const std::vector<unsigned>& aRun : aCondensed)
        {
            // Each inner list is printed by its first and last number. The lists {1, 2, 3} and {5}
            // give "1-3,5", and {1, 2} gives "1-2".
            if (aRun.empty())
                continue;
            if (!sNumbers.empty())
                sNumbers += L",";
            sNumbers += std::to_wstring(aRun.front());
            if (aRun.size() > 1)
                sNumbers += L"-" + std::to_wstring(aRun.back());
        }

        if (pGroup)
        {
            tcNode* pRef = m_pDoc->AllocateElement(m_pSmartRefElement, false, true);
            if (!pRef)
                continue;
            pRef->SetAttributeRawByString(m_pSmartRefTargetAttr, run.sLemma.c_str(), false, wxString());
            // The collated form carries no sense numbers, neither here nor in the text form below,
            // because one reference may stand for several targets.
            pRef->SetAttributeRawByString(m_pSmartRefHomNumAttr, sNumbers.c_str(), false, wxString());
            pGroup->AddChildLast(pRef);
            // A hidden target gets its node but no map entry.
            if (!bHidden)
                m_mapSmartRefEntries[pRef] = pFirst;
            continue;
        }

        if (!bFirst)
            WriteStrRaw(L",");
        bFirst = false;
        m_idCurrentRefEntry = pFirst->GetID();
        // The number is written outside the hyperlink on either side, so only the headword is the
        // link. WriteRefLemmaString does the same.
        if (ePlace == REFHOM_BEFORE)
            WriteRefHomNum(pRefs, sNumbers);
        const bool bLink = m_Options.bHyperlink && !bHidden && m_pGenerator;
        if (bLink)
            m_pGenerator->BeginHyperlink(pFirst, m_Options.bUnderlineLinks, pRefs);
        const tcStyle* pRefsStyle = pStyles ? pStyles->FindElementStyle(pRefs->GetElement()) : nullptr;
        BeginElement(pRefs, pRefsStyle);
        Outs(run.sLemma.c_str(), static_cast<unsigned>(run.sLemma.size()), false);
        EndElement(pRefs, pRefsStyle);
        if (bLink)
            m_pGenerator->EndHyperlink();
        if (ePlace == REFHOM_AFTER)
            WriteRefHomNum(pRefs, sNumbers);
    }
}

// One target ----------------------------------------------------------------

void tcExportFormatted::WriteRefLemmaString(tcReferences* pRefs, unsigned int idEntry)
{
    // Set before the checks, so it changes even when nothing is written.
    m_idCurrentRefEntry = idEntry;
    if (tSoftAssert(m_pDoc != nullptr, "vkExportReferences", __LINE__, "m_pDoc!=NULL"))
        return;
    if (!pRefs)
        return;
    tcEntry* pTarget = nullptr;
    // The ID is looked up among this node's own references, not in the document; an ID that the
    // node doesn't hold writes nothing.
    for (unsigned u = 0; u < pRefs->GetNumRefEntries() && !pTarget; ++u)
        if (pRefs->GetRefEntryID(static_cast<int>(u)) == idEntry)
            pTarget = pRefs->GetRefEntry(static_cast<int>(u));
    if (!pTarget)
        return;

    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    const teRefHomNumPlace ePlace = RefHomNumPlace();
    const std::wstring sHom = ePlace == REFHOM_NONE ? std::wstring() : RefHomNumText(pTarget);
    if (ePlace == REFHOM_BEFORE)
        WriteRefHomNum(pRefs, sHom);

    // A hidden target is still named, only not linked.
    const bool bLink = m_Options.bHyperlink && m_pGenerator && !IsRefTargetHidden(pTarget);
    if (bLink)
        m_pGenerator->BeginHyperlink(pTarget, m_Options.bUnderlineLinks, pRefs);
    const tcStyle* pRefsStyle = pStyles ? pStyles->FindElementStyle(pRefs->GetElement()) : nullptr;
    BeginElement(pRefs, pRefsStyle);
    const wchar_t* sLemma = pTarget->GetLemmaSign();
    const std::wstring sHeadword = sLemma ? sLemma : L"";
    Outs(sHeadword.c_str(), static_cast<unsigned>(sHeadword.size()), false);
    EndElement(pRefs, pRefsStyle);
    if (bLink)
        m_pGenerator->EndHyperlink();

    if (ePlace == REFHOM_AFTER)
        WriteRefHomNum(pRefs, sHom);

    // The senses chosen for this target follow the headword and its number, outside the link.
    if (pRefs->GetNumRefSenses(idEntry) > 0)
    {
        wxString sSenses;
        tAppendRefSenseString(pRefs, sSenses, idEntry, m_sSenseReferencePrefix.wc_str(), pStyles);
        const std::wstring s = sSenses.ToStdWstring();
        Outs(s.c_str(), static_cast<unsigned>(s.size()), false);
    }
    if (g_bShowIDs)
    {
        const std::wstring s = NodeIDText(pTarget->GetID());
        Outs(s.c_str(), static_cast<unsigned>(s.size()), false);
    }
}

// Answers where the entry's output order puts the homonym number relative to the headword, so that
// references look like the entries themselves. A number that is missing from the order or
// invisible there gives REFHOM_NONE.
tcExportFormatted::teRefHomNumPlace tcExportFormatted::RefHomNumPlace() const
{
    if (!m_pDoc || !m_pDoc->GetDTD())
        return REFHOM_NONE;
    tcElement* pEntryElement = m_pDoc->GetDTD()->GetElementByID(ELEMENTID_ENTRY);
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
    if (!pEntryElement || !pOrder)
        return REFHOM_NONE;
    tcElementOrderItems* pItems = OrderItemsOf(pOrder, pEntryElement);
    if (!pItems)
        return REFHOM_NONE;
    const int nHom = pItems->FindIndexAttribute(ATTRID_ENTRY_HOMNUM);
    const tcOrderItem* pHomItem = nHom >= 0 ? pItems->GetOrderItem(static_cast<unsigned>(nHom)) : nullptr;
    if (!pHomItem || !pHomItem->IsVisible())
        return REFHOM_NONE;
    const int nLemma = pItems->FindIndexAttribute(ATTRID_ENTRY_LEMMA);
    // Number at index 0 and headword at 1 means before; number at 2 and headword at 1 means after.
    // A headword that isn't in the order (-1) also gives after.
    return nLemma >= 0 && nHom < nLemma ? REFHOM_BEFORE : REFHOM_AFTER;
}

bool tcExportFormatted::IsRefTargetHidden(tcEntry* pTarget) const
{
    // No target counts as hidden, so callers never link to null.
    if (!pTarget)
        return true;
    if (tIsMasked(pTarget, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr))
        return true;
    return m_Options.IsMaskedByCondition(pTarget);
}

std::wstring tcExportFormatted::RefHomNumText(tcEntry* pTarget) const
{
    if (!pTarget || !m_pDoc || !m_pDoc->GetDTD())
        return std::wstring();
    tcElement* pEntryElement = m_pDoc->GetDTD()->GetElementByID(ELEMENTID_ENTRY);
    tcAttribute* pHomAttr = pEntryElement ? pEntryElement->FindAttributeByID(ATTRID_ENTRY_HOMNUM) : nullptr;
    // An entry that has no number of its own stays unnumbered; recalculation is only asked for
    // numbered ones.
    if (!pHomAttr || pTarget->GetHomNum() <= 0)
        return std::wstring();
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    const int n = tGetRecalculatedHomNum(m_pLanguage, pTarget, pHomAttr, pStyles);
    if (n <= 0)
        return std::wstring();
    const tcStyleAttribute* pStyle = pStyles ? pStyles->FindAttributeStyle(pEntryElement, pHomAttr) : nullptr;
    // The first auto-number format of the attribute's style shapes the number; without one it is
    // written in plain digits.
    if (pStyle && !pStyle->aAutoNumber.empty())
        return AutoNumberHelper_GetString(n, static_cast<teAutoNumberStyle>(pStyle->aAutoNumber.front().eStyle))
            .ToStdWstring();
    return std::to_wstring(n);
}

void tcExportFormatted::WriteRefHomNum(tcReferences* pRefs, const std::wstring& sText)
{
    if (sText.empty() || !m_pDoc || !m_pDoc->GetDTD())
        return;
    tcElement* pEntryElement = m_pDoc->GetDTD()->GetElementByID(ELEMENTID_ENTRY);
    tcAttribute* pHomAttr = pEntryElement ? pEntryElement->FindAttributeByID(ATTRID_ENTRY_HOMNUM) : nullptr;
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    const tcStyle* pStyle = pStyles && pHomAttr ? pStyles->FindAttributeStyle(pEntryElement, pHomAttr) : nullptr;
    // The attribute belongs to the entry element but is framed on the references node, so the
    // number takes the style it has in an entry.
    BeginAttribute(pRefs, pEntryElement, pHomAttr, pStyle, sText.c_str());
    Outs(sText.c_str(), static_cast<unsigned>(sText.size()), false);
    EndAttribute(pRefs, pEntryElement, pHomAttr, pStyle, sText.c_str());
}

// Generated references ------------------------------------------------------

void tcExportFormatted::OutputSmartRef(tcNode* pGroup, tcReferences* pRefs, tcEntry* pTarget)
{
    if (!pGroup || !pRefs || !pTarget || !m_pDoc || !m_pSmartRefElement)
        return;
    // The number is given whatever the entry's output order says: the
    // generated node's own order decides whether it is seen.
    const std::wstring sHom = RefHomNumText(pTarget);
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    std::wstring sSenses;
    if (pRefs->GetNumRefSenses(pTarget->GetID()) > 0)
    {
        wxString s;
        tAppendRefSenseString(pRefs, s, pTarget->GetID(), m_sSenseReferencePrefix.wc_str(), pStyles);
        sSenses = s.ToStdWstring();
    }
    tcNode* pRef = m_pDoc->AllocateElement(m_pSmartRefElement, false, true);
    if (!pRef)
        return;
    const wchar_t* sLemma = pTarget->GetLemmaSign();
    pRef->SetAttributeRawByString(m_pSmartRefTargetAttr, sLemma ? sLemma : L"", false, wxString());
    // Number and senses are set even when they are empty, so each generated reference node gets
    // all three attributes.
    pRef->SetAttributeRawByString(m_pSmartRefHomNumAttr, sHom.c_str(), false, wxString());
    pRef->SetAttributeRawByString(m_pSmartRefSenseNumAttr, sSenses.c_str(), false, wxString());
    pGroup->AddChildLast(pRef);
    // The node of a masked target still carries its headword; it only has no entry in the map.
    if (!tIsMasked(pTarget, pStyles))
        m_mapSmartRefEntries[pRef] = pTarget;
}

// Passes fixed separators straight to the generator, while headwords, labels and numbers go
// through Outs. Does nothing without a generator or text.
void tcExportFormatted::WriteStrRaw(const wchar_t* sText)
{
    if (m_pGenerator && sText)
        m_pGenerator->WriteStr(sText, static_cast<unsigned>(std::wcslen(sText)));
}
