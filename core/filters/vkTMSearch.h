// The searches and listings of translation-memory ("TMX") and "XLIFF"
// documents: each result carries the language variants of a unit, or the
// source and target of a segment, as display lines.
#pragma once

#include "filters/vkSearchOptions.h"

#include <vector>

class tcDocument;

// Segments of the units with a blank-separated word equal (loosely) to the
// text; the search index of the document's first section narrows the units.
void DoSearchTMX(tcDocument* pDoc, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                 const tcSearchContextTest& context);
// Sources and targets that match: by word, by phrase or whole.
void DoSearchXLIFF(tcDocument* pDoc, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                   const CSearchOptions& options);
// Every unit, with every segment as a line.
void DoShowAllTMX(tcDocument* pDoc, std::vector<tsMatchInfo>& aMatches);
// Every source with its target.
void DoShowAllXLIFF(tcDocument* pDoc, std::vector<tsMatchInfo>& aMatches);
