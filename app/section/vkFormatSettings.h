// The preview format settings of one section window, and the side-panel
// state record the window keeps for its filter panel (its search results are
// the field list's tsSectionSearchResults).
#pragma once

#include "io/vkExportOptions.h"
#include "model/vkSpecialType.h"
#include "panels/vkSpecialFilters.h"

#include <vector>

class tcFilter;

// tsFormatSettings is how a section window formats its preview; stored per
// data source and section.
struct tsFormatSettings
{
    tsFormatSettings() { ExportOptions.bNotes = true; }

    bool bEntities = true;
    bool bFrequency = false;
    bool bTimestamps = false;
    bool bUsernames = true;
    // Follows the user-names flag; set on every load, never stored.
    bool bUserStamps = true;
    // Label set of the references; 0 the first.
    int nReferenceLabelSet = 0;
    // Label set shown per attribute list.
    tcLSMap mapLabelSets;
    SExportOptions ExportOptions;

    // The values a new section window starts from.
    void Reset() { *this = tsFormatSettings(); }
};
