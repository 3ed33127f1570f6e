// The settings keys of the exporters and of online publishing.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Exporters_HTML_GenerateIndex{L"/Exporters/HTML", L"GenerateIndex", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Alphabetic index when each entry goes to its own file"};
inline constexpr tsSettingKey SK_Exporters_HTML_GenerateHTMLHeader{L"/Exporters/HTML", L"GenerateHTMLHeader", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Header and footer; off gives the body content only"};
inline constexpr tsSettingKey SK_Exporters_HTML_FilenameQuery{L"/Exporters/HTML", L"FilenameQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the base file name in one-file-per-entry mode"};
inline constexpr tsSettingKey SK_Exporters_HTML_OverridePathImages{L"/Exporters/HTML", L"OverridePathImages", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of image files on the publishing server"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_OverridePathSounds{L"/Exporters/HTML/Sounds", L"OverridePathSounds", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of sound files on the publishing server"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTag{L"/Exporters/HTML/Sounds", L"AudioTag", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Sounds as HTML5 audio elements"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTagNoDownload{L"/Exporters/HTML/Sounds", L"AudioTagNoDownload", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Add the \"nodownload\" option"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTagControls{L"/Exporters/HTML/Sounds", L"AudioTagControls", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Add \"controls\""};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_GenerateParagraphStyles{L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"RTF paragraph styles for paragraph styles"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_OutputPlainWithDirectionTag{L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Alternative right-to-left output"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_SplitIntoNFiles{L"/Exporters/RichTextFormat", L"SplitIntoNFiles", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Split the output file into N sub-files. This option is mutually exclusive to the 'split into alphabetic sections' and 'SplitIntoFilesOfNEntriesEach' options. 0 disables. [Default is 0]"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_SplitIntoFilesOfNEntriesEach{L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Split the output into files of N entries each files. This option is mutually exclusive to the 'split into alphabetic sections' and 'SplitIntoNFiles' options. 0 disables. [Default is 0]"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputRTLMarkersAtCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputRTLMarkersAtCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Direction markers at character styles"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputLTRMarkersAtCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputLTRMarkersAtCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Direction markers at character styles"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputBothDirectionMarkersWithCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputBothDirectionMarkersWithCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Try this if you e.g. lose styles on LTR runs within RTL paragraphs, and/or if some data or punctuation appears in the wrong direction. If this is on, OutputRTLMarkersAtCharStyles and OutputLTRMarkersAtCharStyles have no effect."};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputZeroWidthNonJoiner{L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Zero-width non-joiner after direction runs"};
inline constexpr tsSettingKey SK_Exporters_XMLFormatted_ExportEntryID{L"/Exporters/XMLFormatted", L"ExportEntryID", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Output an attribute for entries containing a unique entry id. An empty string disables, if value is filled in it will be used as the attribute name for export. [Default is empty]"};
inline constexpr tsSettingKey SK_Exporters_XMLFormatted_ExportReferenceTargets{L"/Exporters/XMLFormatted", L"ExportReferenceTargets", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Output an attribute for references containing a unique targetid for the target entry. An empty string disables, if value is filled in it will be used as the attribute name for export. [Default is empty]"};
inline constexpr tsSettingKey SK_Exporters_Options_ExportAllStyleSets{L"/Exporters/Options", L"ExportAllStyleSets", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Each style set to its own file (text export only)"};
inline constexpr tsSettingKey SK_Exporters_Options_OutputEntryID{L"/Exporters/Options", L"OutputEntryID", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Output entry ID (this allows e.g. potential CSV export and re-import back onto the same original entries, if used correctly and carefully) [Default: OFF]"};
inline constexpr tsSettingKey SK_Exporters_DataOptions_UseFilters{L"/Exporters/DataOptions", L"UseFilters", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Exclude entries during export that are currently hidden by any applied filters, if any"};
inline constexpr tsSettingKey SK_Exporters_DataOptions_IncludeIncomplete{L"/Exporters/DataOptions", L"IncludeIncomplete", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Include entries during export are marked as incomplete"};
inline constexpr tsSettingKey SK_Exporters_FormatOptions_IncompleteMarker{L"/Exporters/FormatOptions", L"IncompleteMarker", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Exporters_FormatOptions_Timestamps{L"/Exporters/FormatOptions", L"Timestamps", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Exporters_FormatOptions_UserNames{L"/Exporters/FormatOptions", L"UserNames", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Exporters_FormatOptions_Notes{L"/Exporters/FormatOptions", L"Notes", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Exporters_RTF_RunningHeader{L"/Exporters/RTF", L"RunningHeader", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Running header on each page"};
inline constexpr tsSettingKey SK_Exporters_RTF_Colors{L"/Exporters/RTF", L"Colors", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Include colours"};
inline constexpr tsSettingKey SK_Exporters_RTF_OpenFile{L"/Exporters/RTF", L"OpenFile", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Open the created file or files automatically when finished"};
inline constexpr tsSettingKey SK_Exporters_RTF_SplitAlphabet{L"/Exporters/RTF", L"SplitAlphabet", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Split into alphabet sections"};
inline constexpr tsSettingKey SK_Exporters_RTF_GroupConsecutiveParagraphBorders{L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"The RTF option that groups consecutive paragraphs with identical borders"};
inline constexpr tsSettingKey SK_Exporters_XML_OutputElementIDs{L"/Exporters/XML", L"OutputElementIDs", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Element ID attributes where the exporter supports them"};
inline constexpr tsSettingKey SK_Exporters_XML_SingleCombinedTopLevelElement{L"/Exporters/XML", L"SingleCombinedTopLevelElement", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Import/Export single top-level root element for Vantor Dictionary+Section elements combined [Default: OFF]"};
inline constexpr tsSettingKey SK_Exporters_XML_IndentWhitespace{L"/Exporters/XML", L"IndentWhitespace", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Indent the XML"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StyleSet{L"/Exporters/OnlinePublishing", L"StyleSet", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Style set used for the export"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleID{L"/Exporters/OnlinePublishing", L"TitleID", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L"Title ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDBase{L"/Exporters/OnlinePublishing", L"EntryIDBase", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Lowest entry ID added for the title"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDMax{L"/Exporters/OnlinePublishing", L"EntryIDMax", tTYPE_INTEGER, L"9999999", tMETATYPE_UNSPECIFIED,
    L"Upper end of the title's ID range"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_BatchSize{L"/Exporters/OnlinePublishing", L"BatchSize", tTYPE_INTEGER, L"50000", tMETATYPE_UNSPECIFIED,
    L"Entries per output file (queries per upload)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDQuery{L"/Exporters/OnlinePublishing", L"EntryIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the entry ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleIDQuery{L"/Exporters/OnlinePublishing", L"TitleIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the title ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OverridePathImages{L"/Exporters/OnlinePublishing", L"OverridePathImages", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of images on the server"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_OverridePathSounds{L"/Exporters/OnlinePublishing/Sounds", L"OverridePathSounds", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of sounds on the server"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDropTables{L"/Exporters/OnlinePublishing", L"OutputDropTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Drop-table commands at the start"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputCreateTables{L"/Exporters/OnlinePublishing", L"OutputCreateTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Create-table commands at the start"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDeleteEntries{L"/Exporters/OnlinePublishing", L"OutputDeleteEntries", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Delete the title's entries first"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_UpdateIndexes{L"/Exporters/OnlinePublishing", L"UpdateIndexes", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Update the database search indexes"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Charset{L"/Exporters/OnlinePublishing", L"Charset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Connection encoding (MySQL \"SET NAMES\")"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCharset{L"/Exporters/OnlinePublishing", L"TableCharset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Table character set at creation"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCollation{L"/Exporters/OnlinePublishing", L"TableCollation", tTYPE_STRING, L"utf8mb4_general_ci", tMETATYPE_UNSPECIFIED,
    L"Table collation at creation"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_PublishURL{L"/Exporters/OnlinePublishing", L"PublishURL", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Address of the receiving script for automatic publishing"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTag{L"/Exporters/OnlinePublishing/Sounds", L"AudioTag", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"HTML5 audio elements"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagNoDownload{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagNoDownload", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"\"nodownload\" option"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagControls{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagControls", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"\"controls\""};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputFolder{L"/Exporters/OnlinePublishing", L"OutputFolder", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Output folder. SQL files will be generated here."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TablePrefix{L"/Exporters/OnlinePublishing", L"TablePrefix", tTYPE_STRING, L"t", tMETATYPE_UNSPECIFIED,
    L"Common table-name prefix"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StopWords{L"/Exporters/OnlinePublishing", L"StopWords", tTYPE_STRING, L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually", tMETATYPE_UNSPECIFIED,
    L"Comma-separated stop words of the search index"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Prefixes{L"/Exporters/OnlinePublishing/IndexGen", L"Prefixes", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Prefixes stripped when indexing"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Suffixes{L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes", tTYPE_STRING, L"!\r?", tMETATYPE_UNSPECIFIED,
    L"Suffixes stripped when indexing"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Replacements{L"/Exporters/OnlinePublishing/IndexGen", L"Replacements", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters{L"/Exporters/OnlinePublishing/IndexGen", L"HeadwordRegexSplitters", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"One regular expression per line; each bracketed sub-match is indexed too"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_MinScorePercent{L"/Exporters/OnlinePublishing/IndexGen", L"MinScorePercent", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Index keys below this relevance score (0..100) are left out"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableList{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableList", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Table prefix + \"l\""};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableFullText{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableFullText", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Table prefix + \"f\""};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableReverseIndex{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableReverseIndex", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Table prefix + \"ii\""};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableRefs{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableRefs", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Table prefix + \"r\""};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_HTMLGen_UseCSS{L"/Exporters/OnlinePublishing/HTMLGen", L"UseCSS", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"One CSS class per element and attribute"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_HTMLGen_AlwaysOutputClassNames{L"/Exporters/OnlinePublishing/HTMLGen", L"AlwaysOutputClassNames", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Class names even without CSS mode"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Events_OnExport_LuaScript{L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript", tTYPE_STRING, L"", tMETATYPE_LUASCRIPT,
    L"Lua script; run when the publishing export is complete (the path ends in \"/\")"};
