// Automatic numbers of nodes as the cross-reference texts need them. This
// is the least form: sense numbers and number runs are complete; the
// styled automatic-number texts are empty until automatic numbering is
// built, so callers fall back to plain sense numbers.
#pragma once

#include <vector>

class tcNode;
class tcStyles;
class wxString;

// The automatic-number texts of the node's automatic-number attributes
// under the style set, joined by ","; empty in this form.
wxString tGetAutoNumbersString(tcNode* pNode, tcStyles* pStyles, bool bUseMasks);

// Appends, for each maximal run of consecutive numbers, {first} or
// {first, last}.
void tCondenseNumberList(const std::vector<unsigned>& aNumbers, std::vector<std::vector<unsigned>>& aRuns);

// The node's 1-based position among its parent's children of its element
// type; 1 for a node without parent.
int GetSenseNumber(tcNode* pNode);
