// Where this platform keeps the user's files. Every folder the system uses is
// decided here, so the rest of the code never spells a platform path.
#pragma once

#include <string>

// The user's home folder ($HOME).
std::wstring tPlatformHomeFolder();
// Logs and error logs: $XDG_STATE_HOME (default ~/.local/state) / app name.
std::wstring tPlatformLogsFolder(const std::wstring& sAppName);
// The user's documents folder: the toolkit's (the desktop's user folders
// name it), else the home folder when no application object is there yet.
std::wstring tPlatformDocumentsFolder();
// The user's data folder: $XDG_DATA_HOME (default ~/.local/share) / app name.
std::wstring tPlatformUserDataFolder(const std::wstring& sAppName);
// The settings file of an edition: $XDG_CONFIG_HOME (default ~/.config) /
// app name + ".conf", where wxFileConfig keeps it in the XDG layout.
std::wstring tPlatformSettingsFile(const std::wstring& sAppName);
// The log file of this process: the logs folder / executable name + ".log".
std::wstring tPlatformLogFile(const std::wstring& sAppName, const std::wstring& sExecutableName);
// Error logs (text copies of the log); the archives for the fault-report
// sender go into its "Pending" sub-folder.
std::wstring tPlatformErrorLogsFolder(const std::wstring& sAppName);
// Makes sPath with its missing parents (mode 0700) and closes to group and
// others each folder from sRoot down to sPath that is this user's own and no
// link; sRoot is sPath or one of its parents, the folders above it stay as
// they are. True when sPath is a folder at the end.
bool tPlatformMakePrivateFolder(const std::wstring& sPath, const std::wstring& sRoot);

// A settings file that a maker shares between its programs: the settings
// folder / vendor / app name + ".conf".
std::wstring tPlatformVendorSettingsFile(const std::wstring& sVendor, const std::wstring& sAppName);
