// Small text and colour helpers of the editor's style pages.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <string>

// The text with every space replaced by a no-break space (U+00A0); other
// blanks stay.
wxString tMakeSpacesNonBreaking(wxString sText);
// A menu label as a caption: cut at the first tab (the accelerator goes),
// then every "&" removed.
std::wstring tStripMenuLabel(const std::wstring& sLabel);
// Each of red, green and blue less the amount (0 at least), made opaque;
// unchanged, alpha included, when no channel is above the amount.
void tDarkenColour(wxColour& colour, int nAmount);
