// The three extension commands of the main frame: install extension
// packages into the user's extensions folder, open the maker's extensions
// page, and show the table of optional external tools.
#pragma once

#include <string>

// The user's documents folder + the application name + "Plugins".
std::wstring tGetExtensionsFolder();
// Lets the user choose archives and unpacks them there; tells what was
// installed and that a restart is needed. Nothing is shown for a cancel.
void Tools_InstallExtensions();

// Opens the maker's extensions page (the caller builds it from the maker
// host) in the user's browser; an empty page, without a host, opens nothing.
void Tools_GetExtensions(const std::wstring& sPage);

// The maker's extensions page; empty without a maker host.
std::wstring tGetExtensionsPage();
// Hands that page to the library, whose warning about a missing xsltproc
// names it.
void tInitExtensionsPage();

// The page of Tools_ShowExtensions (UTF-8).
std::string tBuildExtensionsPage();
// Shows the external-tools table in the HTML popup.
void Tools_ShowExtensions();
