// The export-options record that every exporter and export procedure
// receives, and the set of entries left out of an export.
#pragma once

#include <wx/string.h>

#include "model/vkSpecialType.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class tcAttribute;
class tcElement;
class tcEntry;
class tcReferences;
class tcNode;

// tcNodeCondition is a test of one node that callers hand to the exporters
// and searches (masking and skip rules); whoever creates it owns it.
class tcNodeCondition
{
public:
    virtual ~tcNodeCondition() = default;
    // Names the condition in traces.
    virtual std::wstring GetConditionString() = 0;
    // True when the condition holds for the node (for a mask: hide it).
    virtual bool Test(tcNode* pNode) = 0;
};

// The label sets chosen for one language section: the reference label-set
// index and the label set of each attribute list (list ID to index).
struct tsSectionLabelSets
{
    int nRefLabelSet = 0;
    tcLSMap mapLists;
};

// SExportOptions is a plain copyable record; the field names are also those
// of the scripting API.
struct SExportOptions
{
    SExportOptions();

    // Do not write node IDs.
    bool bNoIdExport = false;
    // Leave out entries that do not pass the section's current filter.
    bool bUseFilter = false;
    // Keep entries whose incomplete flag is set.
    bool bIncludeIncomplete = true;
    bool bNotes = false;
    bool bTimestamps = false;
    bool bUsernames = false;
    bool bHyperlink = false;
    bool bIncompleteMarker = false;
    bool bFrequency = false;
    bool bExpandTildes = true;
    bool bEntities = true;
    bool bNoTransforms = false;
    bool bNoLuaTransforms = false;
    bool bShowAll = false;
    bool bUnderlineLinks = true;
    bool bClickToSelect = false;
    bool bPerAttributeClickToSelect = false;
    bool bShowFileNameForSounds = true;
    wxString sSoundIcon;
    wxString sSoundMouseoverIcon;
    // Kept for the formatted exporters; nothing here reads them.
    bool bReserved = false;
    std::vector<std::wstring> aReservedList;
    std::set<unsigned> setReserved;
    tcAttribute* pAttrSortBy = nullptr;
    tcAttribute* pAttrSortOverride = nullptr;
    // Attributes and element types to leave out.
    std::vector<tcAttribute*> apExclude;
    std::vector<tcElement*> apExcludeElem;
    bool bIncludeTextNodes = true;
    int nHTMLProvider = 1;
    std::unordered_set<unsigned> hashReserved;
    // Write each entry's node ID as an "xml:id" value before the entry.
    bool bOutputEntryID = false;
    // (element ID, attribute ID) pairs that get click-to-select links when
    // bPerAttributeClickToSelect is set.
    std::vector<std::pair<int, int>> aClickToSelectAttributes;
    // Per section index; a section without an entry uses the lists' own
    // texts.
    std::map<int, tsSectionLabelSets> mapLabelSets;
    // Hidden-entry rules, not owned: a node for which one answers true is
    // left out.
    std::unordered_set<tcNodeCondition*> setMaskConditions;

    // True when one of the hidden-entry rules holds for the node.
    bool IsMaskedByCondition(tcNode* pNode) const;

    // Shared by every record; false at start.
    static bool bShowMaskedEntries;
};

// tcExclusionHelper is the set of entries left out of one export.
class tcExclusionHelper
{
public:
    tcExclusionHelper() = default;

    // No duplicates.
    void ExcludeEntry(tcEntry* pEntry);
    bool IsEntryExcluded(tcEntry* pEntry) const;
    size_t GetNumExcluded() const { return m_setExcluded.size(); }

    // Appends to aOut, ascending, the index of every reference whose target
    // entry is not excluded; aTargets holds the resolved target of each
    // reference in order (null for an unresolved one, which is kept). aOut
    // is not cleared first.
    void CalculateIncludedRefs(const std::vector<tcEntry*>& aTargets, std::vector<int>& aOut) const;
    // The same for the records of a references node, resolved in order.
    void CalculateIncludedRefs(tcReferences* pRefs, std::vector<int>& aOut) const;

    // Fills the set for one language section: an incomplete entry goes when
    // incomplete entries are not wanted; otherwise, with bUseFilter and a
    // filter test given, an entry that does not pass it goes.
    void ExcludeSectionEntries(tcNode* pSection, const SExportOptions& options,
                               const std::function<bool(tcEntry*)>& fPasses);

private:
    std::set<tcEntry*> m_setExcluded;
};
