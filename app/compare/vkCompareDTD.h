// The DTD compare report: element types with their attributes, element
// styles and attribute styles of two documents, side by side, each row
// coloured by how its two values differ.
#pragma once

#include <string>

class tcDocument;

// Appends one row (label cell, current value, other value).
void tCompareHelper(std::string& sHTML, const std::wstring& sLabel, const std::wstring& sCurrent,
                    const std::wstring& sOther, bool bOnlyIfDifferent, int nIndent);
// The report page (UTF-8); empty without both documents.
std::string tBuildCompareDTDPage(tcDocument* pCurrent, tcDocument* pOther);
// Builds the report and shows it in the floating HTML popup.
void DoCompareDTD(tcDocument* pCurrent, tcDocument* pOther);
