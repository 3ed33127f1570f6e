// What the statistics tables share: the row frame, links, names and colours.
#pragma once

#include "services/vkStyleFallbacks.h"
#include "statistics/vkStatsCalc.h"

#include "foundation/vkLocalisation.h"

#include <map>
#include <string>
#include <vector>

class tcAttribute;
class tcDTD;
class tcDocument;
class tcElement;
class tcStyles;

namespace qstats
{
// tcRowWriter writes table rows whose cells all carry the same cell
// attributes and font attributes (each empty or starting with a blank).
class tcRowWriter
{
public:
    void Row(std::string& sPage, const std::vector<std::string>& asCells) const;

    std::string m_sCell;
    std::string m_sFont;
};

std::string Link(const std::string& sHref, const std::string& sText);
// The title goes through the attribute escaper.
std::string TitledLink(const std::string& sHref, const std::wstring& sTitle, const std::string& sText);
std::wstring Name(const tcElement* pElement);
std::wstring Name(const tcAttribute* pAttr);
// The document's style set at its current index; null when out of range.
tcStyles* CurrentStyles(tcDocument* pDoc);
// Six hex digits, or empty without a style set (or for a malformed colour).
std::string ElementColour(tcStyles* pStyles, const tcElement* pElement);
// The bold name in a font element of the element's colour.
std::string ColouredName(tcStyles* pStyles, const tcElement* pElement);
bool CarriesText(const tcElement* pElement);
// The value of the key, 0 when absent or negative.
int LSValue(const tcLSMap& map, int nKey);
// Element type to the position its record had when the run built it.
std::map<const tcElement*, size_t> ComputedPositions(tcDTD* pDTD);

extern const char* const kIndent5;
extern const char* const kIndent10;
} // namespace qstats
