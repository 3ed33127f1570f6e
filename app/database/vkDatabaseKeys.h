// The settings keys of database documents: the last data source, and the
// entries kept per data source. Per-data-source rows give the path below
// "/PerDatasource/" and the data source's name; "SectionID%d" stands for one
// element per section. The ODBCPassword is a secret setting, kept in the
// credential store.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_ODBC_LastDatasource{L"/ODBC", L"LastDatasource", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Last data source"};
// The fields are path, key, type, default as text, metatype and description. The default here is a
// real prefix: with nothing stored, wq_ is used as the last table-name prefix.
inline constexpr tsSettingKey SK_ODBC_LastPrefix{L"/ODBC", L"LastPrefix", tTYPE_STRING, L"wq_", tMETATYPE_UNSPECIFIED,
    L"Last table-name prefix"};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_PerDatasource_SelectedSection{L"", L"SelectedSection", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"The main frame writes the index of the selected section when a document of two or more sections closes, and selects that section again when it builds the section windows (the first one when the number is not below the number of section windows)"};
// The path is relative to the part that belongs to one data source, so two documents can differ in
// this value. It matters only while the general setting named in the description is 2.
inline constexpr tsSettingKey SK_PerDatasource_UserInterface_ExpandedView{L"/UserInterface", L"ExpandedView", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Expanded view of this document, used when /UserInterface ExpandedViewDefault is 2"};
// The user name of the log-on to the data in this source. The database's own log-on has the two
// ODBC rows below, and the two names may differ.
inline constexpr tsSettingKey SK_PerDatasource_User_Username{L"/User", L"Username", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Last user name logged on to this data source"};
inline constexpr tsSettingKey SK_PerDatasource_User_ODBCUsername{L"/User", L"ODBCUsername", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Database log-on of this data source; ODBCPassword is a secret (see above)"};
// The metatype marks this row as a password, and it is the one row of this file that has it.
// Changing it to the unspecified metatype would drop the mark that tells the secret from ordinary
// settings.
inline constexpr tsSettingKey SK_PerDatasource_User_ODBCPassword{L"/User", L"ODBCPassword", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Database log-on of this data source; ODBCPassword is a secret (see above)"};
// The path is a format pattern and has to be filled with an integer before use: 3 gives
// SectionID3. Used unformatted, every section would share one literal path. The default is text
// even for a switch, 0 for off and 1 for on.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchCaseSensitive{L"SectionID%d", L"SearchCaseSensitive", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchWholeWordOnly{L"SectionID%d", L"SearchWholeWordOnly", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchRegEx{L"SectionID%d", L"SearchRegEx", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatReferenceLabelSet{L"SectionID%d", L"FormatReferenceLabelSet", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatLabelSetMap{L"SectionID%d", L"FormatLabelSetMap", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The label-set map of the section in its text form"};
// On unless stored otherwise, like the user names and the notes below; frequency and timestamps
// start off. Changing a default alters the display for every section without a stored value.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatEntities{L"SectionID%d", L"FormatEntities", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatUsernames{L"SectionID%d", L"FormatUsernames", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_ShowNotes{L"SectionID%d", L"ShowNotes", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatFrequency{L"SectionID%d", L"FormatFrequency", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatTimestamps{L"SectionID%d", L"FormatTimestamps", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_ShowHeadwordPreview{L"SectionID%d", L"ShowHeadwordPreview", tTYPE_BOOL, L"", tMETATYPE_UNSPECIFIED,
    L"Read only"};
// A number, but its default is written as text like the others: 100 entries when nothing is
// stored.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_MaxPreviewEntries{L"SectionID%d", L"MaxPreviewEntries", tTYPE_INTEGER, L"100", tMETATYPE_UNSPECIFIED,
    L"Read only"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_IndexBy{L"SectionID%d", L"IndexBy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Sort-by choice of the section"};
// This row and the next have the same description and are saved on the same occasion. The numbers
// are one comma-separated text, so the type is string and not integer.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_Selected{L"SectionID%d", L"Selected", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Selected entry and recent entries of the section, comma-separated numbers; written and flushed when the selection is saved"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_MRU{L"SectionID%d", L"MRU", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Selected entry and recent entries of the section, comma-separated numbers; written and flushed when the selection is saved"};
