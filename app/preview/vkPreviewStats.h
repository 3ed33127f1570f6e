// The document-information and statistics block that the section preview
// shows when no entry is selected. GUI thread only.
#pragma once

#include <string>

struct tsSectionPreview;

// Appends the block: heading, last-modified time, records, data source,
// document type and language, search index, auto-sort method, reference
// properties, the command bar, and with bStatistics the statistics page.
void tPreviewGenerateStats(const tsSectionPreview& page, std::string& sOut, bool bStatistics, bool bFilter);
