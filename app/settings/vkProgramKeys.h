// The settings keys of the program as a whole: the application switches,
// fault reports and the version check, the network and proxy settings (the
// proxy password is a secret setting, kept in the credential store), and the
// entries of the direct options record.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// The /Keyboard and /UserInterface/Fonts groups hold "Entries" and, per item
// n from 0, "Entry<n>" followed by the field names below.
inline constexpr const wchar_t* g_asKeyboardEntryFields[] = {L"KeyCode", L"Text", L"Flags"};
// The names are joined directly to the item's prefix, so the size of the second font is under
// "Entry1Size". Renaming a field here would leave the values already stored under the old name
// unread.
inline constexpr const wchar_t* g_asFontsEntryFields[] = {L"ID", L"Font", L"Size"};

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_App_UseBetaSearchIndex{L"/App", L"UseBetaSearchIndex", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Use new (~Aug 2018) search index functionality to speed up searches [this functionality is in development and still being tested - if you experience problems, please turn this OFF again] [May require restart of application]"};
// The default is written to the file when the setting is first declared without an entry. Changing
// "ON" here therefore reaches only settings files that do not hold the entry yet; the others keep
// the value stored earlier.
inline constexpr tsSettingKey SK_App_UseNewerEditController{L"/App", L"UseNewerEditController", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Use new (~Aug 2020) edit controller. If you experience problems with this, please turn it off again, and please report problems to Kelvora."};

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_App_ForceLowPowerMode{L"/App", L"ForceLowPowerMode", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Force lowpower mode always?"};
// The digits serve as well as words: 0 means no and any other whole number means yes.
inline constexpr tsSettingKey SK_App_DeveloperTools{L"/App", L"DeveloperTools", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"internal developer commands such as the GUID generator; may need a restart"};
inline constexpr tsSettingKey SK_App_Experimental{L"/App", L"Experimental", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"functions in development; may need a restart"};
// Being declared late matters: GetBool on an undeclared setting returns the caller's default, so a
// stored 1 has no effect until the declaration has run.
inline constexpr tsSettingKey SK_App_NoSplash{L"/App", L"NoSplash", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"no splash screen"};
// The subgroup is part of the path, and look-ups compare the whole path. Asking for AllowSend
// under "/App" does not find this setting.
inline constexpr tsSettingKey SK_App_FaultReports_AllowSend{L"/App/FaultReports", L"AllowSend", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"automatic anonymous fault reports"};
inline constexpr tsSettingKey SK_App_FaultReports_SupportAddress{L"/App/FaultReports", L"SupportAddress", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"e-mail address a crash report may be mailed to; empty: no report is asked"};
inline constexpr tsSettingKey SK_CheckIfNewVersion_Enabled{L"/CheckIfNewVersion", L"Enabled", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Check for a newer version"};
// Counted in whole days. The option set passes on 0 or a negative number unchanged, as it applies
// no lower limit.
inline constexpr tsSettingKey SK_CheckIfNewVersion_CheckEveryNDays{L"/CheckIfNewVersion", L"CheckEveryNDays", tTYPE_INTEGER, L"30", tMETATYPE_UNSPECIFIED,
    L"Days between automatic checks"};
// Loading turns a stored integer into an int before it becomes text again, so a value must fit
// that type to come back unchanged.
inline constexpr tsSettingKey SK_CheckIfNewVersion_LastChecked{L"/CheckIfNewVersion", L"LastChecked", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// A string entry is taken over as read, without the trimming that yes/no and number entries get,
// so a comparison must match it exactly.
inline constexpr tsSettingKey SK_CheckIfNewVersion_LatestVersion{L"/CheckIfNewVersion", L"LatestVersion", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Version reported by the last check"};
inline constexpr tsSettingKey SK_CheckIfNewVersion_NewVersionURL{L"/CheckIfNewVersion", L"NewVersionURL", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Download address reported by the last check"};
// A number and a text share one entry: 3 and abc are held as "3,abc". It has to stay a string
// setting, since the integer reader would refuse the comma.
inline constexpr tsSettingKey SK_Network_PreferredConnection{L"/Network", L"PreferredConnection", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"HTTP access: the connection variant that last worked, as \"%d,%s\"; tried first"};
// The server and the port are kept together in one text, and the option set checks neither part.
inline constexpr tsSettingKey SK_Network_UseProxy{L"/Network", L"UseProxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"If configured, network access always tries to use this proxy first before trying other options. Format is server:port."};

// ---- Entries of the direct options record

inline constexpr tsSettingKey SK_Projects_ProjectFolder{L"/Projects", L"ProjectFolder", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// When the entry is absent, LoadOptions uses a "Backups" folder below the default documents
// folder. SaveOptions then stores that full path, so a later change of the documents folder does
// not move the backups.
inline constexpr tsSettingKey SK_Backups_BackupFolder{L"/Backups", L"BackupFolder", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// Text that is not understood leaves the record's current value, which is true at start-up and so
// agrees with this "1".
inline constexpr tsSettingKey SK_Backups_DoAutomaticBackups{L"/Backups", L"DoAutomaticBackups", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// In seconds. LoadOptions accepts 60 to 86400, that is one minute to one day, and takes 3600 for
// anything else.
inline constexpr tsSettingKey SK_Backups_AutomaticBackupInterval{L"/Backups", L"AutomaticBackupInterval", tTYPE_INTEGER, L"3600", tMETATYPE_UNSPECIFIED,
    L""};
// LoadOptions and SaveOptions spell out group and key themselves. A rename here must be made in
// both of them too, or this constant and the stored entry no longer match.
inline constexpr tsSettingKey SK_UserInterface_UseColoursInAttributesWindow{L"/UserInterface", L"UseColoursInAttributesWindow", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_WideToolsWindow{L"/UserInterface", L"WideToolsWindow", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_TreeViewDragAndDrop{L"/UserInterface", L"TreeViewDragAndDrop", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_PreviewSelectedOnly{L"/UserInterface", L"PreviewSelectedOnly", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_PreviewSelectedSubtree{L"/UserInterface", L"PreviewSelectedSubtree", tTYPE_BOOL, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_UnderlineLinks{L"/UserInterface", L"UnderlineLinks", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// This default agrees with the one in LoadOptions, not with the record's initial false, which
// holds only until the settings are loaded. The same goes for HighlightSelected and ClickToSelect
// below.
inline constexpr tsSettingKey SK_UserInterface_PreviewAllStyleSets{L"/UserInterface", L"PreviewAllStyleSets", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_HighlightSelected{L"/UserInterface", L"HighlightSelected", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_ClickToSelect{L"/UserInterface", L"ClickToSelect", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReplaceAsYouType_EnableRAYT{L"/ReplaceAsYouType", L"EnableRAYT", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// Holds the number of items, not the last index: with 3 stored, the items are Entry0 to Entry2.
inline constexpr tsSettingKey SK_Keyboard_Entries{L"/Keyboard", L"Entries", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// The same key name as for the shortcuts, told apart only by its group, so the group must be set
// before the count is read.
inline constexpr tsSettingKey SK_UserInterface_Fonts_Entries{L"/UserInterface/Fonts", L"Entries", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_Settings_AutoUpdate{L"/Settings", L"AutoUpdate", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Check state of the Help menu's automatic-update item; read by the menus and on frame close"};
// The lower-case spelling is part of the key, unlike the capitalised names elsewhere, and must be
// kept for stored entries to be found.
inline constexpr tsSettingKey SK_Settings_autoproxy{L"/Settings", L"autoproxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
inline constexpr tsSettingKey SK_Settings_proxy{L"/Settings", L"proxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
inline constexpr tsSettingKey SK_Settings_proxyuser{L"/Settings", L"proxyuser", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
// The password metatype alone makes tIsSecret true for a record in the option set, which sends its
// value to the credential store and keeps it out of the settings file.
inline constexpr tsSettingKey SK_Settings_proxypass{L"/Settings", L"proxypass", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
// Entries of this section do not pass through the option set, so its change handlers hear nothing
// about them.
inline constexpr tsSettingKey SK_Settings_ODBCBatchSize{L"/Settings", L"ODBCBatchSize", tTYPE_INTEGER, L"50", tMETATYPE_UNSPECIFIED,
    L"Database bulk loading; read only"};
inline constexpr tsSettingKey SK_Settings_ODBCNumThreads{L"/Settings", L"ODBCNumThreads", tTYPE_INTEGER, L"12", tMETATYPE_UNSPECIFIED,
    L"Database bulk loading; read only"};
inline constexpr tsSettingKey SK_Settings_MaxCorpusCachedResults{L"/Settings", L"MaxCorpusCachedResults", tTYPE_INTEGER, L"", tMETATYPE_UNSPECIFIED,
    L"Corpus text cache"};
// The key is a pattern, not a finished name: the number has to be formatted in first. With at most
// 256 entries the names run from Document0 to Document255.
inline constexpr tsSettingKey SK_RecentDocuments_Document_d{L"/RecentDocuments", L"Document%d", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The recent-documents list, at most 256 entries, numbered from 0"};
