// The preview format settings of one section window.
#pragma once

#include "io/vkExportOptions.h"
#include "model/vkSpecialType.h"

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
