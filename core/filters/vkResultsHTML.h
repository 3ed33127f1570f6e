// The HTML of a search result's display lines: one coloured block per line
// with its language label, and, for a result shown on the results page, the
// link commands that act on the result.
#pragma once

#include "filters/vkSearchOptions.h"

#include <string>
#include <vector>

// The colours of result lines; line i takes colour i modulo 10.
extern const wchar_t* const g_aResultLineColours[10];

// tcResultsHTMLGenerator writes result lines into a UTF-8 page.
class tcResultsHTMLGenerator
{
public:
    tcResultsHTMLGenerator() = default;

    // Appends the lines. A result position of 0 or more adds the links of
    // that result; a negative one writes the blocks alone. No lines, nothing.
    void GenerateLines(std::string& sHtml, int nResultIndex, const std::vector<tsLineInfo>& aLines);
};
