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
    L"Generate running header on each page"};
inline constexpr tsSettingKey SK_Exporters_RTF_Colors{L"/Exporters/RTF", L"Colors", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Include colours in output"};
inline constexpr tsSettingKey SK_Exporters_RTF_OpenFile{L"/Exporters/RTF", L"OpenFile", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Open file(s) automatically when finished creating"};
inline constexpr tsSettingKey SK_Exporters_RTF_SplitAlphabet{L"/Exporters/RTF", L"SplitAlphabet", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Split file into alphabet sections"};
inline constexpr tsSettingKey SK_Exporters_RTF_GroupConsecutiveParagraphBorders{L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable RTF option 'Consecutive paragraphs with identical border formatting are considered part of a single "
    L"group with the border information applying to the entire group'"};
inline constexpr tsSettingKey SK_Exporters_XML_OutputElementIDs{L"/Exporters/XML", L"OutputElementIDs", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Element ID attributes where the exporter supports them"};
inline constexpr tsSettingKey SK_Exporters_XML_SingleCombinedTopLevelElement{L"/Exporters/XML", L"SingleCombinedTopLevelElement", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Import/Export single top-level root element for Vantor Dictionary+Section elements combined [Default: OFF]"};
inline constexpr tsSettingKey SK_Exporters_XML_IndentWhitespace{L"/Exporters/XML", L"IndentWhitespace", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Indent the XML"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StyleSet{L"/Exporters/OnlinePublishing", L"StyleSet", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Set of styles to use during export"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleID{L"/Exporters/OnlinePublishing", L"TitleID", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L"Title ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDBase{L"/Exporters/OnlinePublishing", L"EntryIDBase", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Minimum entry ID to add to entries for title"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDMax{L"/Exporters/OnlinePublishing", L"EntryIDMax", tTYPE_INTEGER, L"9999999", tMETATYPE_UNSPECIFIED,
    L"Upper value of ID range for title"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_BatchSize{L"/Exporters/OnlinePublishing", L"BatchSize", tTYPE_INTEGER, L"50000", tMETATYPE_UNSPECIFIED,
    L"[Advanced] If this batch size is too large, individual queries may take too long .. if too small, we have too "
    L"many thousands of files to send to the server (with a relatively high latency on each one). If you have less "
    L"than 50,000 entries in your dictionary, set this to 10,000,000."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDQuery{L"/Exporters/OnlinePublishing", L"EntryIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional][Advanced] Use this tQuery expression to determine entry ID instead of automatically generating the "
    L"entry ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleIDQuery{L"/Exporters/OnlinePublishing", L"TitleIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional][Advanced] Use this tQuery expression to determine title ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OverridePathImages{L"/Exporters/OnlinePublishing", L"OverridePathImages", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] URL or absolute path or relative path for image files on the publish server; specify this if the "
    L"images for this document are stored in a different folder online than the main path specified in the main "
    L"document properties dialog (e.g. if locally you use \"./Images\" but on the server it should be e.g. "
    L"\"/data/images/\" or even an absolute URL, e.g. \"https://www.example.com/data/images/\"). Using a URL has "
    L"the advantage that images would work for e.g. Search API clients."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_OverridePathSounds{L"/Exporters/OnlinePublishing/Sounds", L"OverridePathSounds", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] URL or absolute path or relative path for sound files on the publish server; specify this if the "
    L"sound files for this document are stored in a different folder online than the main path specified in the "
    L"main document properties dialog (e.g. if locally you use \"./Sounds\" but on the server it should be e.g. "
    L"\"/data/sounds/\" or even an absolute URL, e.g. \"https://www.example.com/data/sounds/\"). Using a URL has "
    L"the advantage that it should work better for e.g. Search API clients also, where the entry may be loaded from "
    L"a different client site address."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDropTables{L"/Exporters/OnlinePublishing", L"OutputDropTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Export 'drop table' commands at start of output, to totally delete and re-create the tables for the database. "
    L"Normally only 'true' for initial database setup, or major schema change (along with 'create tables')."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputCreateTables{L"/Exporters/OnlinePublishing", L"OutputCreateTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Export 'create table' commands at start of output, to re-create the tables for the database.  Normally only "
    L"'true' for initial database setup, or major schema change (along with 'drop tables')."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDeleteEntries{L"/Exporters/OnlinePublishing", L"OutputDeleteEntries", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Delete entire title first (export commands at start of output to first delete all entries for this title that "
    L"are currently online). Normally true."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_UpdateIndexes{L"/Exporters/OnlinePublishing", L"UpdateIndexes", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Update database search indexes. Normally 'true', though if you are publishing a lot of titles, you might want "
    L"to do this only for the last export of a set, for speed reasons. Needs to be ON the first time you publish a "
    L"database, or if dropping/recreating the tables."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Charset{L"/Exporters/OnlinePublishing", L"Charset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Connection encoding (MySQL 'SET NAMES') - if you have problems with utf8mb4 try utf8 or vice versa"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCharset{L"/Exporters/OnlinePublishing", L"TableCharset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Table charset specified during table create (in theory utf8mb4 'better' but you may need to use 'utf8' here "
    L"if exporting to older system)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCollation{L"/Exporters/OnlinePublishing", L"TableCollation", tTYPE_STRING, L"utf8mb4_general_ci", tMETATYPE_UNSPECIFIED,
    L"Table collation specified during table create"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_PublishURL{L"/Exporters/OnlinePublishing", L"PublishURL", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Address (URL) to automatically 'publish' to (sends the output as commands - this must be a proper "
    L"Vantor/wqTerm/wqDatabase online publishing receiving URL)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTag{L"/Exporters/OnlinePublishing/Sounds", L"AudioTag", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Export sounds using new HTML5 audio tag"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagNoDownload{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagNoDownload", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If exporting HTML5 audio tag, add 'nodownload' option"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagControls{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagControls", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If exporting HTML5 audio tag, add 'controls'"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputFolder{L"/Exporters/OnlinePublishing", L"OutputFolder", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Output folder. SQL files will be generated here."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TablePrefix{L"/Exporters/OnlinePublishing", L"TablePrefix", tTYPE_STRING, L"t", tMETATYPE_UNSPECIFIED,
    L"Optional common database table name prefix"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StopWords{L"/Exporters/OnlinePublishing", L"StopWords", tTYPE_STRING, L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually", tMETATYPE_UNSPECIFIED,
    L"Comma-separated search index 'stop word' list, to prevent large numbers of pointless search results for very "
    L"commonly used words"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Prefixes{L"/Exporters/OnlinePublishing/IndexGen", L"Prefixes", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Common prefixes to strip from front of strings when generating search index (e.g. 'to call' => "
    L"index as 'call' and 'to call', or 'he/she eats' => 'eats' etc.)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Suffixes{L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes", tTYPE_STRING, L"!\r?", tMETATYPE_UNSPECIFIED,
    L"[Optional] Common suffixes to strip from end of strings when generating search index (e.g. 'call someone' => "
    L"index as 'call', etc.)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Replacements{L"/Exporters/OnlinePublishing/IndexGen", L"Replacements", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters{L"/Exporters/OnlinePublishing/IndexGen", L"HeadwordRegexSplitters", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional][Advanced] If you have headwords/terms such as \"dog/hound\" or \"World Health Organization (WHO)\" "
    L"- this could be used to index these as e.g. \"dog\" and \"hound\" separately, and \"World Health "
    L"Organization\" and \"WHO\" also separately in the index (in addition to the full form in the index). Use the "
    L"regex syntax for bracketed submatches - each bracketed matching substring will be added to the search index. "
    L"Stored as a multi-line, one splitter per line."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_MinScorePercent{L"/Exporters/OnlinePublishing/IndexGen", L"MinScorePercent", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"[Optional][Advanced] Search index keys have a relevance score percentage rating from 0 to 100; use this "
    L"setting to optionally exclude words from the search index keys below the specified score (typically less "
    L"relevant material relating to a search)."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableList{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableList", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"tableprefix+l [Optional][Advanced] This should usually be ON. By default all tables are generated, but you "
    L"can use this to optionally disable this if not needed for a particular application"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableFullText{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableFullText", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"tableprefix+f [Optional][Advanced] This should usually be ON. By default all tables are generated, but you "
    L"can use this to optionally disable this if not needed for a particular application"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableReverseIndex{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableReverseIndex", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"tableprefix+ii [Optional][Advanced] This should usually be ON. By default all tables are generated, but you "
    L"can use this to optionally disable this if not needed for a particular application"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Tables_GenerateTableRefs{L"/Exporters/OnlinePublishing/Tables", L"GenerateTableRefs", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"tableprefix+r [Optional][Advanced] This should usually be ON. By default all tables are generated, but you "
    L"can use this to optionally disable this if not needed for a particular application"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_HTMLGen_UseCSS{L"/Exporters/OnlinePublishing/HTMLGen", L"UseCSS", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"[Default: OFF] If true, generates HTML that uses a CSS class for each element and attribute in your DTD, "
    L"allowing you to style your dictionary with CSS. Note a potential disadvantage is that this may make your "
    L"dictionary data a bit easier to reverse engineer, which is why the default is OFF."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_HTMLGen_AlwaysOutputClassNames{L"/Exporters/OnlinePublishing/HTMLGen", L"AlwaysOutputClassNames", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Default: OFF] If enabled, always output class=\"classname\" in generated span tags even when the UseCSS "
    L"(HTML_CSS) option is off, so you effectively get a classname and the actual styling in a style=\"\" tag (the "
    L"class names can then be used to do things like toggle visibility of e.g. specific elements within a browser "
    L"client by JavaScript, and could also be optionally used for styling). Note that if one has 'complex' styles, "
    L"like smart styles that change contextually, then you may have to still use the style=\"\" span tag output for "
    L"the 'actual' styling even though you're generating a classname (to do things like visibility toggling)."};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Events_OnExport_LuaScript{L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript", tTYPE_STRING, L"", tMETATYPE_LUASCRIPT,
    L"[Optional][Advanced] Run this Lua script when the export (publish) is complete"};
