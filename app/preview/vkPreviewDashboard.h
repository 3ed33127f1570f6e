// The top of the section preview page: the snapshot toolbar, the
// advanced-search toolbar, the header table (section or sort-by name, mode,
// alphabet bar, style-set chooser, columns toggle, the document's own
// toolbar) and the status line. Every control is a link. GUI thread only.
#pragma once

#include <string>

struct tsSectionPreview;

// An image of the data folder as a page URL, ready for an attribute.
std::string tPreviewImageURL(const wchar_t* sImage);

// Nothing when /UserInterface Snapshots is 1; the reduced toolbar for 3.
void tAppendSnapshotsToolbarHTML(const tsSectionPreview& page, std::string& sOut, const std::wstring& sLabel);
void tAppendPreviewDashboardHTML(const tsSectionPreview& page, std::string& sOut);
// The row text of the document's CustomPreviewToolbar script: empty when
// there is none, when it fails or returns nothing, and when the document's
// code is not trusted to run.
std::string tRunCustomPreviewToolbar(const tsSectionPreview& page);
