// The frame's statistics commands over every section window: the statistics
// page of each, and the word counts of the tagged entries. GUI thread only.
#pragma once

#include <string>

class CSection;

// Shows the statistics page (bFull: full statistics) in every section window.
void tShowStatisticsInAllSections(bool bFull);
// The tagged-entry word-count report of every section window that shows a
// language section; empty when the user cancelled.
std::string tBuildTaggedWordCountReport();
// Builds the report and shows it in the HTML popup; nothing without a
// document or after a cancel.
void tRunTaggedWordCount();
