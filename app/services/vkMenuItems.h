// Menu items and platform labels. An interface text may carry a variant for
// another platform after the marker "/mac/"; this program shows the text
// before the first marker. In a menu label the part after a tab is the
// accelerator, and "&" marks the mnemonic ("&&" is a literal ampersand).
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class wxBitmap;
class wxMenu;
class wxMenuItem;
class wxString;

// Every "&" doubled; null counts as empty.
wxString EscapeMenuString(const wchar_t* sText);
// Every "&&" made "&"; null counts as empty.
wxString UnEscapeMenuString(const wchar_t* sText);

// This platform's text: everything before the first "/mac/", accelerator
// included where it stands there; a text without the marker is unchanged.
std::wstring ProcessMenuString(const std::wstring& sLabel);
std::wstring ProcessButtonString(const std::wstring& sText);
std::wstring ProcessMessageBoxString(const std::wstring& sText);
std::wstring ProcessMultiPlatformStringGeneric(const std::wstring& sText);

// Appends an item with the processed label, the help text and, when the
// image name is not empty, its PNG image from the menu image folders (a
// name holding "/" is a path). A check item (bCheckable) shows its checked
// image when one is named. An image that cannot be read leaves the item
// without one; nothing is reported.
void AppendMenuItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxString& sHelp,
                    const wxString& sImage = wxString(), bool bCheckable = false,
                    const wxString& sCheckedImage = wxString());
void AppendMenuItem(wxMenu* pMenu, int nID, const std::wstring& sLabel, const std::wstring& sHelp,
                    const std::wstring& sImage = std::wstring(), bool bCheckable = false,
                    const std::wstring& sCheckedImage = std::wstring());
void AppendCheckItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxString& sHelp,
                     const wxString& sImage = wxString(), const wxString& sCheckedImage = wxString());
// The PNG image of an existing file, decoded once and again only when the
// file changed: menus are built afresh on every right click, mostly with the
// same few icons. GUI thread only.
const wxBitmap& tCachedMenuIcon(const std::wstring& sPath);
// A normal item with the label as given (no platform processing), no help
// text and the bitmap.
void AppendMenuItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxBitmap& bitmap);
// A normal item with the processed label and help; the icon is a full path,
// attached when the file exists and reads as PNG. Answers the item.
wxMenuItem* tAppendMenuItem(wxMenu* pMenu, int nID, const std::wstring& sLabel, const std::wstring& sHelp,
                            const std::wstring& sIconPath);
// The ids of the menu's items, submenus' items after their own, separators
// left out; each is logged.
void GetCommandListFromMenuIDs(wxMenu* pMenu, std::vector<int>& aIDs);
