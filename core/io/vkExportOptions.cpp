/*
 * Decides which entries an export leaves out. Mask conditions are asked node by node, while the
 * exclusion set is filled first, by section or by entry, and then used to reduce a reference list
 * to the indices still wanted.
 */
#include "io/vkExportOptions.h"

#include "model/vkReference.h"

#include "model/vkNode.h"

bool SExportOptions::bShowMaskedEntries = false;

SExportOptions::SExportOptions() { hashReserved.max_load_factor(1.0f); }

bool SExportOptions::IsMaskedByCondition(tcNode* pNode) const
{
    for (tcNodeCondition* pCondition : setMaskConditions)
        if (pCondition && pCondition->Test(pNode))
            return true;
    return false;
}

void tcExclusionHelper::ExcludeEntry(tcEntry* pEntry) { m_setExcluded.insert(pEntry); }

bool tcExclusionHelper::IsEntryExcluded(tcEntry* pEntry) const { return m_setExcluded.count(pEntry) != 0; }

void tcExclusionHelper::CalculateIncludedRefs(const std::vector<tcEntry*>& aTargets, std::vector<int>& aOut) const
{
    aOut.reserve(aOut.size() + aTargets.size());
    // With targets A, null and B and A excluded, 1 and 2 are appended: the numbers are positions
    // in aTargets, not in the reduced list.
    for (size_t i = 0; i < aTargets.size(); ++i)
        if (m_setExcluded.empty() || !aTargets[i] || !IsEntryExcluded(aTargets[i]))
            aOut.push_back(static_cast<int>(i));
}

void tcExclusionHelper::ExcludeSectionEntries(tcNode* pSection, const SExportOptions& options,
                                              const std::function<bool(tcEntry*)>& fPasses)
{
    if (!pSection)
        return;
    for (tcNode* pChild : pSection->GetChildren())
    {
        if (!pChild || !pChild->IsKindOfClass(NODE_ENTRY))
            continue;
        tcEntry* pEntry = static_cast<tcEntry*>(pChild);
        // The incomplete test comes first, so the filter is not run for an entry that is already
        // out.
        if (!options.bIncludeIncomplete && pEntry->GetAttributeIByID(tcEntry::ATTRID_INCOMPLETE) != 0)
            ExcludeEntry(pEntry);
        else if (fPasses && options.bUseFilter && !fPasses(pEntry))
            ExcludeEntry(pEntry);
    }
}

void tcExclusionHelper::CalculateIncludedRefs(tcReferences* pRefs, std::vector<int>& aOut) const
{
    if (!pRefs)
        return;
    std::vector<tcEntry*> aTargets;
    const int nRefs = static_cast<int>(pRefs->GetNumRefEntries());
    // Null targets are pushed too, so that a position in aTargets stays the record's own number.
    for (int i = 0; i < nRefs; ++i)
        aTargets.push_back(pRefs->GetRefEntry(i));
    CalculateIncludedRefs(aTargets, aOut);
}
