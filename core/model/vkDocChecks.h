// Consistency checks of a document's style sets and label sets against its
// schema, and the fonts its styles use. The program runs the first two on
// every document it opens.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcStyle;
class tcStyles;

// Checks that every element type and every shown attribute definition has
// exactly one style in every style set, and that every style set's output
// order has an item for each text, child type and attribute. Without
// bRepair each problem is a visible warning; with it the problem is mended
// quietly. True when nothing was found (also for a null document).
bool tCheckStyles(tcDocument* pDoc, bool bRepair);

// Makes every label set of every list hold one label per list item, in the
// list's order; each label added or moved is a visible warning. True when
// nothing had to be repaired (also for a null document).
bool tCheckLabelSets(tcDocument* pDoc);

// Adds, over every style set's styles that name a font: the number of uses
// per font name, each (style set, style) pair, and the names that are not
// installed (compared without regard to case). Clears none of the outputs.
void tGetFontInfo(tcDocument* pDoc, std::map<std::wstring, unsigned>& fontCounts,
                  std::vector<std::pair<tcStyles*, tcStyle*>>& fontStyles, std::set<std::wstring>& missingFonts);
