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

// The maker's extensions page: the maker host (the build setting
// QUARN_MAKER_HOST, "https://" when it names no scheme) + "/extensions/";
// empty without a host.
std::wstring tGetExtensionsPage();
// Replaces the host while the program runs (tests, embedding builds).
void tSetExtensionsMakerHost(const std::wstring& sHost);
// Opens the page in the user's browser; without a maker host nothing opens.
void Tools_GetExtensions();

// The page of Tools_ShowExtensions (UTF-8).
std::string tBuildExtensionsPage();
// Shows the external-tools table in the HTML popup.
void Tools_ShowExtensions();
