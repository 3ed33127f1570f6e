// What a client of a served document tells its user when an edit cannot be
// had through the server at all.
#pragma once

#include <string>

class tcDocument;

// Why the served document pDoc, opened here without a log-on, cannot be
// edited, and what to do: users to be set in the serving program (the menu
// item as its menu bar names it) when the document has none, a log-on
// otherwise.
std::wstring tClientNoLogonEditText(tcDocument* pDoc);

// A menu item as the menu bar shows it ("Database > User management"), from
// the catalogue keys of the menu and its item.
std::wstring tMenuItemPath(const char* sMenuKey, const char* sItemKey);
