// The settings key table: every entry of the settings file with its path,
// key, type, default, editor hint and help text, as named constants. Paths
// and keys are exact and case-sensitive. Code that declares an option-set
// setting passes the row to tDeclareSetting; code that reads its own
// entries through the settings-file object uses the path and key.
#pragma once

#include "foundation/vkProperties.h"

#include <cstddef>

// tsSettingKey is one row of the table.
struct tsSettingKey
{
    // Path and key go to AddProperty separately, so the pair names the setting and one key may
    // stand under several paths, as UseFilters does. The rows fill the fields by position, and
    // path and key have the same type: swapping them in a row still compiles and declares a
    // different setting.
    const wchar_t* m_sPath;
    // A key holding %d is a pattern. The number has to be formatted in before the entry is read or
    // written, because tDeclareSetting passes the text on unchanged.
    const wchar_t* m_sKey;
    // Defaults are kept as text whatever the type: the integer 5000 and the double 0.55 are string
    // literals in their rows. A changed type therefore compiles even when the default no longer
    // fits it.
    teVarType m_eType;
    // The default exactly as declared ("ON", "OFF", "true", "false", "1" or
    // "0" for Booleans).
    const wchar_t* m_sDefault;
    // A hint beside the type, not a type of its own: the folder, password and Lua script rows are
    // all tTYPE_STRING. Ordinary rows give tMETATYPE_UNSPECIFIED.
    teMetatype m_eMetatype;
    // Shown by the options dialog; empty for none.
    const wchar_t* m_sHelp;
};

// Declares the row's setting in the set; sDefault, when given, replaces the
// row's default (for defaults known only at run time, such as folders).
// True when the setting was new.
bool tDeclareSetting(tcProperties& set, const tsSettingKey& key, const wchar_t* sDefault = nullptr);

// The default of /AI Servers: an empty first line, then commented groups;
// only the servers on this computer are active, the local-network lines
// are commented-out examples.
inline constexpr wchar_t g_sDefaultAIServers[] =
    L"\n"
    L"# LM Studio localhost (same computer)\n"
    L"127.0.0.1:1234\n"
    L"API=LMStudio\n"
    L"# ollama localhost (same computer)\n"
    L"127.0.0.1:11434\n"
    L"API=ollama\n"
    L"# LM Studio remote on Local Area Network (change this for your own config)\n"
    L"#10.0.0.12:1234\n"
    L"#API=LMStudio\n"
    L"# ollama remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.14:11434\n"
    L"#API=ollama\n"
    L"# LiteLLM localhost (same computer)\n"
    L"#127.0.0.1:8000\n"
    L"#API=LiteLLM\n"
    L"# LiteLLM remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.10:8000\n"
    L"#API=LiteLLM\n";

// The default of /OpenAI CustomPrompts: an empty first line, the header,
// then tab-separated name, prompt ($term$ stands for the selected text)
// and return format; empty trailing fields are kept.
inline constexpr wchar_t g_sDefaultCustomPrompts[] =
    L"\n"
    L"#Name\tPrompt\tReturn format\t\n"
    L"Create a quality, professional dictionary entry for $term$ [XML]\t . Create a quality, professional dictionary entry for '$term$'. Return as XML\tStructured XML\n"
    L"Create a detailed, quality, professional dictionary entry for . Return in structured XML\tCreate a detailed, quality, professional dictionary entry for . Return in structured XML\n"
    L"Check and Correct Grammar\tCheck and correct the grammar: $term$\t\n"
    L"List all Senses (Meanings) of\tList all the different senses (meanings) of the word '$term$'\t\n"
    L"Term in South African Languages\tCreate a terminology entry for the English term '$term$' with its translations into all the other official languages of South Africa. Return in structured XML\t\n"
    L"Create Humorous English Dutch Entry [XML]\tCreate a humorous English dictionary entry for '$term$' with Dutch translations. Return it as XML in this shape: <entry><headword></headword><partOfSpeech></partOfSpeech><definition><en></en><nl></nl></definition><humorousExample><en></en><nl></nl></humorousExample></entry>\t\n"
    L"Write Funny Story About\tWrite a funny story about $term$\t\n"
    L"Write Funny Short Story About\tWrite a funny short story about $term$\t\n"
    L"Create Funny Story About\tCreate a funny story about $term$\t\n"
    L"Create Funny Short Story About\tCreate a funny short story about $term$\t\n"
    L"noTell Joke About\tTell me a joke about $term$\t\n"
    L"Extract keywords\tExtract keywords from this text: $term$\n"
    L"Write a dictionary definition for\tWrite a dictionary definition for '$term$'\n"
    L"Write a dictionary usage example for\tWrite a dictionary usage example for '$term$'\n"
    L"Write a few dictionary definitions for\tWrite a few dictionary definitions for '$term$'\n"
    L"Write a few dictionary usage examples for\tWrite a few dictionary usage example for '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and\tCreate a humorous conversation between a ChatGPT and a '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and [dictionary entry]\tCreate a humorous conversation in which a '$term$' asks ChatGPT for help on writing a dictionary entry for itself\n";

// Secret settings (/OpenAI APIKey, /Settings proxypass and the per-data-source
// ODBCPassword) are kept in the credential store, never in the file.
// Per-data-source rows below give the path below "/PerDatasource/" and the
// data source's name; "SectionID%d" stands for one element per section.
// The /Keyboard and /UserInterface/Fonts groups hold "Entries" and, per item
// n from 0, "Entry<n>" followed by the field names below.
inline constexpr const wchar_t* g_asKeyboardEntryFields[] = {L"KeyCode", L"Text", L"Flags"};
// With Entries at 2 the fonts are stored as Entry0ID, Entry0Font, Entry0Size and Entry1ID,
// Entry1Font, Entry1Size. The names are part of the file's format, so renaming one here loses the
// values already stored under it.
inline constexpr const wchar_t* g_asFontsEntryFields[] = {L"ID", L"Font", L"Size"};

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_AI_Servers{L"/AI", L"Servers", tTYPE_STRING, g_sDefaultAIServers, tMETATYPE_UNSPECIFIED,
    L"List of local AI servers"};
// The default is a whole table in one string, with real tabs between fields and a newline after
// each prompt, so an edit must keep the tabs. In the grammar line the name ends at the first tab,
// and with "cat" selected the prompt reads "Check and correct the grammar: cat".
inline constexpr tsSettingKey SK_OpenAI_CustomPrompts{L"/OpenAI", L"CustomPrompts", tTYPE_STRING, g_sDefaultCustomPrompts, tMETATYPE_UNSPECIFIED,
    L"The user's prompt menu"};
// On by default while AutoSaveChanges below is off, so with untouched settings an answer can
// create entries without the document being saved as well.
inline constexpr tsSettingKey SK_OpenAI_AutoCreateEntries{L"/OpenAI", L"AutoCreateEntries", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then automatically create entries return as XML in formats like e.g. <entry>...</entry>"};
inline constexpr tsSettingKey SK_OpenAI_AutoSaveChanges{L"/OpenAI", L"AutoSaveChanges", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then automatically save document after performing changes e.g. automatic entry creation"};
inline constexpr tsSettingKey SK_OpenAI_MarkNewEntriesIncomplete{L"/OpenAI", L"MarkNewEntriesIncomplete", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then mark automatic new entries as incomplete by default"};
// tDeclareStartupSettings compares each batch pointer with this row's address and, on meeting it,
// calls tDefineOpenAIPreferences before declaring the row itself. An inline variable has one
// address in the whole program, which the comparison needs; a copy of the row in the batch would
// not trigger the call.
inline constexpr tsSettingKey SK_OpenAI_APIKey{L"/OpenAI", L"APIKey", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Your secret API key that you generate in the OpenAI website under your account; this is necessary for direct integration with OpenAI"};
// With this on, a query of four lines counts as four queries, separated by the pause of the next
// row; with it off, it is sent as one.
inline constexpr tsSettingKey SK_OpenAI_BatchMultiLineQueries{L"/OpenAI", L"BatchMultiLineQueries", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then treat a multi-line query as a batch of multiple queries to queue and run"};
// 5000 is five seconds. The pause lies between queries, so a batch of ten waits nine times, 45
// seconds in all, on top of the time the queries take.
inline constexpr tsSettingKey SK_OpenAI_SleepMillisecondsBetweenBatchQueries{L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", tTYPE_INTEGER, L"5000", tMETATYPE_UNSPECIFIED,
    L"[Beta] If running batch queries, pause in milliseconds between queries to keep within your API rate limits, and to avoid over-spamming server with queries. Check your API rate limits on your API plan and OpenAI terms of service."};
// A modal message box holds everything up until someone closes it, which is why the help text ties
// this switch to unattended batches.
inline constexpr tsSettingKey SK_OpenAI_NoMessageBoxes{L"/OpenAI", L"NoMessageBoxes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then do not display message boxes (for automated unattended use, e.g. batch queries)"};
// Turning this on makes a result replace whatever the user had on the clipboard; in a batch each
// result would replace the one before.
inline constexpr tsSettingKey SK_OpenAI_CopyToClipboard{L"/OpenAI", L"CopyToClipboard", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then copy the result text automatically to clipboard"};
// Separate from NoMessageBoxes: an unattended run that wants no window at all needs this one off
// too.
inline constexpr tsSettingKey SK_OpenAI_ShowProgressDialog{L"/OpenAI", L"ShowProgressDialog", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then show progress dialog while querying"};
// Worded in the negative: false leaves automatic sorting on. The import switch /Importers/XML
// AutoSort is worded the other way round.
inline constexpr tsSettingKey SK_EditOptions_DisableAutoSortElements{L"/EditOptions", L"DisableAutoSortElements", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
// The subfolder numbers are padded to three digits, so that sorting the names as text gives the
// order of the passes as far as Pass999.
inline constexpr tsSettingKey SK_Custom_XSLT_ScriptFolder{L"/Custom/XSLT", L"ScriptFolder", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); to enable multi-pass, create subfolders in this folder named Pass001, Pass002 etc."};
// OFF is the destructive choice, since the original entry is then replaced and not kept beside the
// result.
inline constexpr tsSettingKey SK_Custom_XSLT_KeepOriginal{L"/Custom/XSLT", L"KeepOriginal", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If OFF, replaces the original entry with the final pass."};
// Independent of KeepOriginal: after three passes with both on, the original, passes 1 and 2 and
// the final one remain. Turning this off removes just passes 1 and 2.
inline constexpr tsSettingKey SK_Custom_XSLT_KeepAllPasses{L"/Custom/XSLT", L"KeepAllPasses", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If OFF, prune all intermediate passes, but still keep the final pass."};
// The key has to keep exactly this spelling. It is the name stored in the settings file, and
// another spelling would no longer find a saved value.
inline constexpr tsSettingKey SK_Snapshots_DiffStripPunctation{L"/Snapshots", L"DiffStripPunctation", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Strip common punctuation characters for purposes of showing differences"};
// A fixed number of pixels, unlike the two proportions that follow. What is left of the window
// beside it is what PreviewWidth divides.
inline constexpr tsSettingKey SK_UserInterface_Section_SidePanelWidth{L"/UserInterface/Section", L"SidePanelWidth", tTYPE_INTEGER, L"140", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of the main entry list side panel"};
// By the help text's rule, a section window 1140 pixels wide with a 140-pixel side panel gives the
// preview 0.55 * (1140 - 140) = 550 pixels, measured from the right.
inline constexpr tsSettingKey SK_UserInterface_Section_PreviewWidth{L"/UserInterface/Section", L"PreviewWidth", tTYPE_DOUBLE, L"0.55", tMETATYPE_UNSPECIFIED,
    L"Preview Area relative width from right side [0.05..0.95] as proportion of width of 'section' window, minus the width of the 'side panel' at left (e.g. 0.5 means '50% of width excluding side panel'). We use a 'double' rather than 'integer' width so that we can resize subwindows proportionally when the main window size changes without 'losing' info on the relative proportions that were in place immediately after the initial sash drag, when e.g. making the window very small then large again."};
// Taken from the full height with nothing subtracted: 0.6 of 700 pixels is 420 for the notebook
// and 280 above it. The range 0.05 to 0.95 stands in the help text alone; the row carries no
// limits that a declaration could enforce.
inline constexpr tsSettingKey SK_UserInterface_Section_EditPanelsHeight{L"/UserInterface/Section", L"EditPanelsHeight", tTYPE_DOUBLE, L"0.6", tMETATYPE_UNSPECIFIED,
    L"Notebook 'tools and attributes' relative height from bottom [0.05..0.95] as proportion of height of 'section' window (e.g. 0.5 means '50% of height'). We use a 'double' rather than 'integer' width so that we can resize subwindows proportionally when the main window size changes without 'losing' info on the relative proportions that were in place immediately after the initial sash drag, when e.g. making the window very small then large again."};
inline constexpr tsSettingKey SK_UserInterface_Section_ShowDeleteEntryButton{L"/UserInterface/Section", L"ShowDeleteEntryButton", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show the delete-entry button"};
// Zero is a request for the default width and not a width, so a column cannot be remembered as 0
// pixels wide.
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListWidthCol0{L"/UserInterface/Section", L"EntryListWidthCol0", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of Entry List column [user preference]. 0 means reset to default width."};
// There is one row per column. A third column would need its own row here and its pointer in
// g_apSettingsStartupBatch.
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListWidthCol1{L"/UserInterface/Section", L"EntryListWidthCol1", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of Entry List column [user preference]. 0 means reset to default width."};
// Three states, hence an integer. Only 2 brings SK_PerDatasource_UserInterface_ExpandedView into
// play; with 0 or 1 the state remembered for a document is not what decides.
inline constexpr tsSettingKey SK_UserInterface_ExpandedViewDefault{L"/UserInterface", L"ExpandedViewDefault", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Expanded View: 0 = off by default, 1 = on by default, 2 = remember last setting for each document"};
inline constexpr tsSettingKey SK_UserInterface_ShowWordCount{L"/UserInterface", L"ShowWordCount", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Word count of the selected entry"};
inline constexpr tsSettingKey SK_UserInterface_AutoCheckout{L"/UserInterface", L"AutoCheckout", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Advanced users] Automatically check out without warning when you start editing an entry with network data sources such as ODBC"};
// A document with a single section gives this switch nothing to act on.
inline constexpr tsSettingKey SK_UserInterface_TabbedMode{L"/UserInterface", L"TabbedMode", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Use tabbed view mode for documents with two or more 'sections' (instead of e.g. totally hiding all but the current section in Expanded View mode). Split side-by-side view mode still applies if you turn off Expanded View mode."};
// Zero stands for automatic sizing, not for an icon of no size, while a value such as 24 is taken
// as pixels. The preview toolbar has a row of its own, so the two sizes can differ.
inline constexpr tsSettingKey SK_UserInterface_MainToolbarIconSize{L"/UserInterface", L"MainToolbarIconSize", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Preferred icon size in pixels (or if '0' use default auto-size)"};
inline constexpr tsSettingKey SK_UserInterface_PreviewToolbarIconSize{L"/UserInterface", L"PreviewToolbarIconSize", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Preferred icon size in pixels (or if '0' use default auto-size)"};
// Declared as an integer although it may look like a switch, as is the Snapshots row below. Code
// that reads either one must ask for an integer.
inline constexpr tsSettingKey SK_UserInterface_AdvancedSearch{L"/UserInterface", L"AdvancedSearch", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_Snapshots{L"/UserInterface", L"Snapshots", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// This row and the two DontShow rows after it are not in g_apSettingsStartupBatch, so
// tDeclareStartupSettings passes them by; they get into the set when other code hands them to
// tDeclareSetting. Zero means that the warning is still shown.
inline constexpr tsSettingKey SK_UserInterface_DontShowMissingFontsWarning{L"/UserInterface", L"DontShowMissingFontsWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
inline constexpr tsSettingKey SK_UserInterface_DontShowFullscreenWarning{L"/UserInterface", L"DontShowFullscreenWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
inline constexpr tsSettingKey SK_UserInterface_DontShowDTDEditorOpenWarning{L"/UserInterface", L"DontShowDTDEditorOpenWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
// A matter of layout alone. Whether more than one style set is previewed is a different entry,
// SK_UserInterface_PreviewAllStyleSets.
inline constexpr tsSettingKey SK_Preview_MultipleStyleSetsColumnView{L"/Preview", L"MultipleStyleSetsColumnView", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"If multiple stylesets, display them in columns in the Preview Area instead of one below the other"};
inline constexpr tsSettingKey SK_Preview_ShowWhitespace{L"/Preview", L"ShowWhitespace", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Show whitespace and paragraph markers (pilcrow symbols) in place of spaces, newlines, start of paragraph, etc."};
// Being on is not enough: by the help text it also needs the WebKit component. That choice is
// stored elsewhere, in SK_WebLayoutEngine_SelectedBrowserComponent.
inline constexpr tsSettingKey SK_Preview_SmartPreview{L"/Preview", L"SmartPreview", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable experimental smart-preview. May require restart of application. Requires WebKit-based HTML component (see 'View / HTML provider/layout engine' menu option)."};
inline constexpr tsSettingKey SK_Preview_EditPreview{L"/Preview", L"EditPreview", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable experimental editable-preview. May require restart of application. Requires WebKit-based HTML component (see 'View / HTML provider/layout engine' menu option)."};
inline constexpr tsSettingKey SK_Preview_RealTimeErrorChecks{L"/Preview", L"RealTimeErrorChecks", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If off, all real-time error checks will be disabled"};
// Adds menu tags to editing in the preview, which EditPreview above switches on. With EditPreview
// at its default of false, the true here has nothing to show.
inline constexpr tsSettingKey SK_Preview_EditInPreviewShowEditTags{L"/Preview", L"EditInPreviewShowEditTags", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"For edit-in-preview, show in-preview element edit menu tags"};
// Negative wording again: false keeps the highlights. /UserInterface HighlightSelected is a
// separate entry with the positive sense, so look at both when a highlight is missing.
inline constexpr tsSettingKey SK_Preview_NoPreviewHighlights{L"/Preview", L"NoPreviewHighlights", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Default: OFF. If ON, disables all in-Preview-Area highlighting of selected nodes, nodes being edited, or nodes the mouse cursor in Tree View is over"};
// Not to be confused with /UserInterface Snapshots, an integer under another path. This one
// concerns the state of the entry before the current changes.
inline constexpr tsSettingKey SK_Preview_ShowOriginalSnapshot{L"/Preview", L"ShowOriginalSnapshot", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show the snapshot of original version of selected entry as you started making changes to it below the entry in the Preview Area"};
// 1000 is one second. Zero removes the limit and does not make it immediate: the extras then stay
// however slow the redraw is.
inline constexpr tsSettingKey SK_Preview_MaxRefreshTime{L"/Preview", L"MaxRefreshTime", tTYPE_INTEGER, L"1000", tMETATYPE_UNSPECIFIED,
    L"If Preview Area is taking longer than this amount of time to redraw, then it stops displaying 'extras'. 0 disables. [Milliseconds]"};
// The digits serve nine commands. With this on, the tenth and later ones can be reached by
// letters.
inline constexpr tsSettingKey SK_TreeView_LetterShortcuts{L"/TreeView", L"LetterShortcuts", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable shortcut keys beyond 1..9 using alphabetic characters for 'Add' shortcuts"};
// Concerns display in the Tree View. The Attributes window has its own switch,
// EditNumberingAsLetters, which covers typing as well.
inline constexpr tsSettingKey SK_TreeView_ShowNumberingAsLetters{L"/TreeView", L"ShowNumberingAsLetters", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show integer attributes in the Tree View using the numbering scheme defined in the current Styles"};
// The blank after the comma belongs to the value: the attribute values noun and plural are shown
// as "noun, plural". Without it they would read "noun,plural".
inline constexpr tsSettingKey SK_TreeView_AttributeSeparator{L"/TreeView", L"AttributeSeparator", tTYPE_STRING, L", ", tMETATYPE_UNSPECIFIED,
    L"Display this string between attribute values in Tree View"};
inline constexpr tsSettingKey SK_TreeView_ShowMaskedItemsBold{L"/TreeView", L"ShowMaskedItemsBold", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Show masked (excluded) elements in bold in the Tree View"};
// A double negative that is easily set the wrong way round: OFF means that smart collapse is
// working.
inline constexpr tsSettingKey SK_TreeView_NoIntelliCollapse{L"/TreeView", L"NoIntelliCollapse", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Always expand elements, i.e. disable 'smart-collapse' of certain configured elements"};
// The range 1 to 100 is told to the user but not checked by the declaration. The cost grows
// quickly with depth: if every element allowed five children, depth 3 would give 5 + 25 + 125 =
// 155 commands and depth 4 already 780.
inline constexpr tsSettingKey SK_TreeView_MaxDepth{L"/TreeView", L"MaxDepth", tTYPE_INTEGER, L"3", tMETATYPE_UNSPECIFIED,
    L"[Advanced] Maximum hierarchy depth for Tree View right-click 'add element' commands. Warning: Setting this too high can make Tree View right-click slow, though this depends entirely on your particular document's structure (DTD) - for many documents, higher values may be perfectly fine or desirable. Range: [1 - 100]. Default: 3."};
// Applies to the one-file-per-entry mode, the same mode that FilenameQuery serves.
inline constexpr tsSettingKey SK_Exporters_HTML_GenerateIndex{L"/Exporters/HTML", L"GenerateIndex", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Alphabetic index when each entry goes to its own file"};
// Off suits output that is to be placed inside a page which already has its own header and footer.
inline constexpr tsSettingKey SK_Exporters_HTML_GenerateHTMLHeader{L"/Exporters/HTML", L"GenerateHTMLHeader", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Header and footer; off gives the body content only"};
// Two entries for which the expression yields the same text ask for the same base name, so an
// expression that is unique for each entry is wanted.
inline constexpr tsSettingKey SK_Exporters_HTML_FilenameQuery{L"/Exporters/HTML", L"FilenameQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the base file name in one-file-per-entry mode"};
inline constexpr tsSettingKey SK_Exporters_HTML_OverridePathImages{L"/Exporters/HTML", L"OverridePathImages", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of image files on the publishing server"};
// The sound path sits one level deeper than the image path, in the Sounds subgroup. The online
// publishing rows are divided in the same way.
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_OverridePathSounds{L"/Exporters/HTML/Sounds", L"OverridePathSounds", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of sound files on the publishing server"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTag{L"/Exporters/HTML/Sounds", L"AudioTag", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Sounds as HTML5 audio elements"};
// In HTML this word is a value of the controlsList attribute, which trims the browser's own audio
// controls. It therefore shows an effect only with AudioTag and AudioTagControls on as well.
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTagNoDownload{L"/Exporters/HTML/Sounds", L"AudioTagNoDownload", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Add the \"nodownload\" option"};
inline constexpr tsSettingKey SK_Exporters_HTML_Sounds_AudioTagControls{L"/Exporters/HTML/Sounds", L"AudioTagControls", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Add \"controls\""};
// The group /Exporters/RichTextFormat is separate from /Exporters/RTF further down, although both
// concern the same format. A setting looked up under the other path is not found.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_GenerateParagraphStyles{L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"RTF paragraph styles for paragraph styles"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_OutputPlainWithDirectionTag{L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Alternative right-to-left output"};
// N is a number of files here and a number of entries in the next row. For 1000 entries, 4 here
// means four files of about 250 entries, while 4 there means 250 files of four.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_SplitIntoNFiles{L"/Exporters/RichTextFormat", L"SplitIntoNFiles", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Split the output file into N sub-files. This option is mutually exclusive to the 'split into alphabetic sections' and 'SplitIntoFilesOfNEntriesEach' options. 0 disables. [Default is 0]"};
// The exclusion between the splitting options is stated in the help texts and not enforced by the
// declaration. At the defaults none of them is chosen: both numbers are 0 and
// SK_Exporters_RTF_SplitAlphabet is false.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_SplitIntoFilesOfNEntriesEach{L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Split the output into files of N entries each files. This option is mutually exclusive to the 'split into alphabetic sections' and 'SplitIntoNFiles' options. 0 disables. [Default is 0]"};
// Shares its help text with the next row, so only the key tells the user which direction is
// marked: right-to-left here, left-to-right there. Either can be on alone.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputRTLMarkersAtCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputRTLMarkersAtCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Direction markers at character styles"};
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputLTRMarkersAtCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputLTRMarkersAtCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Direction markers at character styles"};
// Outranks the two rows above. While this is on, their four possible combinations all come to the
// same output.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputBothDirectionMarkersWithCharStyles{L"/Exporters/RichTextFormat/Direction", L"OutputBothDirectionMarkersWithCharStyles", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Try this if you e.g. lose styles on LTR runs within RTL paragraphs, and/or if some data or punctuation appears in the wrong direction. If this is on, OutputRTLMarkersAtCharStyles and OutputLTRMarkersAtCharStyles have no effect."};
// The non-joiner, U+200C, has no width and does not show on the page, yet it is a character in the
// file. Searches and comparisons of the exported text will meet it.
inline constexpr tsSettingKey SK_Exporters_RichTextFormat_Direction_OutputZeroWidthNonJoiner{L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Zero-width non-joiner after direction runs"};
// A string and not a switch: the value itself becomes the attribute's name. Set to "id" it gives
// entries an attribute id; set to "ON" it would give them one called ON.
inline constexpr tsSettingKey SK_Exporters_XMLFormatted_ExportEntryID{L"/Exporters/XMLFormatted", L"ExportEntryID", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Output an attribute for entries containing a unique entry id. An empty string disables, if value is filled in it will be used as the attribute name for export. [Default is empty]"};
// Works by name like ExportEntryID. Target IDs can be followed in the output only if the entries
// carry their own, so the two are most useful together.
inline constexpr tsSettingKey SK_Exporters_XMLFormatted_ExportReferenceTargets{L"/Exporters/XMLFormatted", L"ExportReferenceTargets", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Output an attribute for references containing a unique targetid for the target entry. An empty string disables, if value is filled in it will be used as the attribute name for export. [Default is empty]"};
// Multiplies the output: a document with three style sets gives three files from one text export.
inline constexpr tsSettingKey SK_Exporters_Options_ExportAllStyleSets{L"/Exporters/Options", L"ExportAllStyleSets", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Each style set to its own file (text export only)"};
// Without the IDs a CSV file has nothing that ties a line to the entry it came from, so a
// re-import cannot find that entry by ID.
inline constexpr tsSettingKey SK_Exporters_Options_OutputEntryID{L"/Exporters/Options", L"OutputEntryID", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Write entry IDs (allows CSV re-import onto the same entries)"};
// The exporters' own UseFilters. /Find has another, also false, while those of /SectionSearch,
// /CopyField and /ConvertAttributeToPCData are on by default. They share the key's name and
// nothing else.
inline constexpr tsSettingKey SK_Exporters_DataOptions_UseFilters{L"/Exporters/DataOptions", L"UseFilters", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Leave out entries hidden by filters"};
inline constexpr tsSettingKey SK_Exporters_DataOptions_IncludeIncomplete{L"/Exporters/DataOptions", L"IncludeIncomplete", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Include entries marked incomplete"};
// The path changes from DataOptions to FormatOptions here. IncludeIncomplete above settles whether
// incomplete entries are exported, so at its default of false a marker for them has nothing to
// mark.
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
// By the help text this covers split output too, so an export split into 20 files would open 20.
inline constexpr tsSettingKey SK_Exporters_RTF_OpenFile{L"/Exporters/RTF", L"OpenFile", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Open the created file or files automatically when finished"};
// This is the alphabetic split that the help texts of SplitIntoNFiles and
// SplitIntoFilesOfNEntriesEach exclude, though it is stored under /Exporters/RTF and they are
// under /Exporters/RichTextFormat.
inline constexpr tsSettingKey SK_Exporters_RTF_SplitAlphabet{L"/Exporters/RTF", L"SplitAlphabet", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Split into alphabet sections"};
inline constexpr tsSettingKey SK_Exporters_RTF_GroupConsecutiveParagraphBorders{L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"The RTF option that groups consecutive paragraphs with identical borders"};
// Concerns elements. The IDs of entries are governed by /Exporters/XMLFormatted ExportEntryID,
// whose value is a name and not a Boolean.
inline constexpr tsSettingKey SK_Exporters_XML_OutputElementIDs{L"/Exporters/XML", L"OutputElementIDs", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Element ID attributes where the exporter supports them"};
// Affects import as well by its help text, although the path is under /Exporters. A file written
// with one value should be read back with the same value.
inline constexpr tsSettingKey SK_Exporters_XML_SingleCombinedTopLevelElement{L"/Exporters/XML", L"SingleCombinedTopLevelElement", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Import/Export single top-level root element for Vantor Dictionary+Section elements combined [Default: OFF]"};
// Indenting adds whitespace between elements, and where an element mixes text and children a
// reader of the file may take that whitespace as content. Turning this off avoids it.
inline constexpr tsSettingKey SK_Exporters_XML_IndentWhitespace{L"/Exporters/XML", L"IndentWhitespace", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Indent the XML"};
// Touches sections that the import creates; the order in sections that were there before is
// outside its reach.
inline constexpr tsSettingKey SK_Importers_XML_AutoSort{L"/Importers/XML", L"AutoSort", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Default: ON] If OFF, disables auto-sort for new sections created during import so that entries for those sections will remain in the same order as the original XML"};
// In the help text's case Child1 comes both before and after Child2, so one relation for each
// cannot express the order. With false a second Child1 relation is added; with true Parent takes
// the PCDATA option instead.
inline constexpr tsSettingKey SK_Importers_XML_PreferPCDATAToSecondChild{L"/Importers/XML", L"PreferPCDATAToSecondChild", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"If true, prefer to 'turn element into' a PCDATA type instead of adding a second out-of-order child relation for the given element type (e.g. instead of two Child1 relations in a case like 'Parent->Child1,Child2,Child1', favor selecting PCDATA child option on Parent instead)"};
// A bare comma, without the blank that /TreeView AttributeSeparator has. It goes into styles as
// the import creates them, so changing it does not alter styles that already exist.
inline constexpr tsSettingKey SK_Importers_XML_StyleBetween{L"/Importers/XML", L"StyleBetween", tTYPE_STRING, L",", tMETATYPE_UNSPECIFIED,
    L"Default \"between\" text of created styles"};
inline constexpr tsSettingKey SK_Importers_XML_VisibleLogging{L"/Importers/XML", L"VisibleLogging", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Visible importer log"};
// This and the next two rows change the text before it is parsed. All three are off, so by default
// the XML is read as it stands.
inline constexpr tsSettingKey SK_Importers_XML_RemoveLeadingWhitespace{L"/Importers/XML", L"RemoveLeadingWhitespace", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Pre-processing"};
inline constexpr tsSettingKey SK_Importers_XML_CombineEntryLines{L"/Importers/XML", L"CombineEntryLines", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Pre-processing: one line per entry"};
// Works line by line, which suits CombineEntryLines: once an entry is on a single line, stripping
// leaves just what stood between its opening and closing tags.
inline constexpr tsSettingKey SK_Importers_XML_StripEntryTags{L"/Importers/XML", L"StripEntryTags", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Pre-processing: strip \"<Entry>\" and \"</Entry>\" from each line"};
// For an entry with the synonyms car, auto and automobile, on gives the full entry at car and
// references at the other two. Off gives the full entry three times.
inline constexpr tsSettingKey SK_TermDisplay_SynonymsAsXRefs{L"/TermDisplay", L"SynonymsAsXRefs", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If on, the second synonym onwards within an entry will be displayed as an automatically-generated special 'cross-reference entry' to the main entry. If off, the full entry is duplicated."};
// The blanks round the arrow belong to the value, giving "auto → car". The arrow is not an ASCII
// character, so the compiler must read this file in the encoding it is saved in, or the default
// comes out garbled.
inline constexpr tsSettingKey SK_TermDisplay_ReferenceArrowString{L"/TermDisplay", L"ReferenceArrowString", tTYPE_STRING, L" → ", tMETATYPE_UNSPECIFIED,
    L"If SynonymsAsXRefs is on, then use this string for the automatically-generated cross-reference text (typically a rightwards arrow)"};
// Because the value is kept on the computer and not in the document, two people can see different
// sense numbers in the same document.
inline constexpr tsSettingKey SK_Output_ShowSenseNumbersIfAllSensesReferenced{L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show target sense numbers of cross-referenced senses always, even if only one target sense, or all visible target senses are referenced [Setting is saved local to computer, not in document] [Default: ON]"};
inline constexpr tsSettingKey SK_App_UseBetaSearchIndex{L"/App", L"UseBetaSearchIndex", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Use new (~Aug 2018) search index functionality to speed up searches [this functionality is in development and still being tested - if you experience problems, please turn this OFF again] [May require restart of application]"};
// Like the search index row above this chooses newer code, but here the newer code is the default
// and OFF is the way back.
inline constexpr tsSettingKey SK_App_UseNewerEditController{L"/App", L"UseNewerEditController", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Use new (~Aug 2020) edit controller. If you experience problems with this, please turn it off again, and please report problems to Kelvora."};
inline constexpr tsSettingKey SK_AttrWindow_ShowNewBoxes{L"/AttrWindow", L"ShowNewBoxes", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show special 'new' boxes under Attributes (F1)"};
inline constexpr tsSettingKey SK_AttrWindow_GroupFields{L"/AttrWindow", L"GroupFields", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Group configured related text fields on single rows under Attributes (F1)"};
inline constexpr tsSettingKey SK_AttrWindow_BoldHeadings{L"/AttrWindow", L"BoldHeadings", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show headings in bold under Attributes (F1). Setting may require re-opening the document."};
// The default is the opposite of BoldHeadings, which lets headings stand out from labels. With
// both on they have the same weight.
inline constexpr tsSettingKey SK_AttrWindow_BoldLabels{L"/AttrWindow", L"BoldLabels", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show labels in bold under Attributes (F1). Setting may require re-opening the document."};
// Turning this on still leaves fixed script attribute values hidden, as they wait for the next
// row.
inline constexpr tsSettingKey SK_AttrWindow_ShowFixedAttributes{L"/AttrWindow", L"ShowFixedAttributes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show 'fixed value' (read-only) attributes under Attributes (F1) (except 'fixed script attribute values', which are controlled by a separate setting)."};
inline constexpr tsSettingKey SK_AttrWindow_ShowFixedScriptAttributes{L"/AttrWindow", L"ShowFixedScriptAttributes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show 'fixed script attribute values' under Attributes (F1)."};
// Covers typing as well as display: under a letter scheme the user can enter b where the number 2
// is what is stored.
inline constexpr tsSettingKey SK_AttrWindow_EditNumberingAsLetters{L"/AttrWindow", L"EditNumberingAsLetters", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Allow display and edit of integer attributes based on numbering scheme (e.g. letters) defined in Styles system instead of underlying numberical value under Attributes (F1)"};
// For a Sense inside an Entry the heading would read Entry/Sense where it otherwise reads Sense.
inline constexpr tsSettingKey SK_AttrWindow_ShowHeadingHierarchy{L"/AttrWindow", L"ShowHeadingHierarchy", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta/Experimental] Show element nesting hierarchy for element headings instead of only the element name itself (e.g. Grandparent/Parent/Element)"};
// The width is in pixels and does not follow the font, so 90 holds fewer letters of a larger font.
inline constexpr tsSettingKey SK_AttrWindow_TextLabelWidth{L"/AttrWindow", L"TextLabelWidth", tTYPE_INTEGER, L"90", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of left-side edit control labels under Attributes (F1)."};
// 6000 is six seconds, against one second for /Preview MaxRefreshTime. The help text gives zero no
// special meaning here, so do not take 0 as "no limit" by analogy with that row.
inline constexpr tsSettingKey SK_AttrWindow_MaxRebuildTime{L"/AttrWindow", L"MaxRebuildTime", tTYPE_INTEGER, L"6000", tMETATYPE_UNSPECIFIED,
    L"If attributes windows is taking longer than this amount of time to rebuild, then stop. [Milliseconds]"};
// At 200 a page, 450 matches make three pages, the last with 50.
inline constexpr tsSettingKey SK_SectionSearch_ResultsPerPage{L"/SectionSearch", L"ResultsPerPage", tTYPE_INTEGER, L"200", tMETATYPE_UNSPECIFIED,
    L"Maximum number of results to display at a time (use/increase with caution)"};
// True here but false in /Find. With a filter set, an entry hidden by it is missed by this search
// and still found by the other, until one of the two is changed.
inline constexpr tsSettingKey SK_SectionSearch_UseFilters{L"/SectionSearch", L"UseFilters", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Search only entries that pass the current filter"};
inline constexpr tsSettingKey SK_DuplicateFinder_CaseSensitive{L"/DuplicateFinder", L"CaseSensitive", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
// Front and end are treated separately. At the defaults ".com:" equals "com", as both marks are
// ignored; with this row off, ".com" and "com" are different.
inline constexpr tsSettingKey SK_DuplicateFinder_IgnorePunctuationFront{L"/DuplicateFinder", L"IgnorePunctuationFront", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"\"com\" equals \".com\""};
inline constexpr tsSettingKey SK_DuplicateFinder_IgnorePunctuationEnd{L"/DuplicateFinder", L"IgnorePunctuationEnd", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"\"word\" equals \"word:\""};
inline constexpr tsSettingKey SK_DuplicateFinder_IncludeDefinitions{L"/DuplicateFinder", L"IncludeDefinitions", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_DuplicateFinder_IncludePartOfSpeech{L"/DuplicateFinder", L"IncludePartOfSpeech", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
// On meeting this row tDeclareStartupSettings calls InitLocalSettings, and it skips every batch
// row whose path begins with /Exporters/OnlinePublishing, this one included. The row must
// therefore stay in the batch: without it that function would still skip the others and never make
// the call. The loop does not pass the group's defaults to tDeclareSetting.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StyleSet{L"/Exporters/OnlinePublishing", L"StyleSet", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Style set used for the export"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleID{L"/Exporters/OnlinePublishing", L"TitleID", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L"Title ID"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDBase{L"/Exporters/OnlinePublishing", L"EntryIDBase", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Lowest entry ID added for the title"};
// With EntryIDBase at 0 the range has room for ten million IDs, counting both ends.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDMax{L"/Exporters/OnlinePublishing", L"EntryIDMax", tTYPE_INTEGER, L"9999999", tMETATYPE_UNSPECIFIED,
    L"Upper end of the title's ID range"};
// 120000 entries at 50000 a file make three files, the last with 20000. A larger number means
// fewer but bigger uploads, which the receiving server has to accept.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_BatchSize{L"/Exporters/OnlinePublishing", L"BatchSize", tTYPE_INTEGER, L"50000", tMETATYPE_UNSPECIFIED,
    L"Entries per output file (queries per upload)"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_EntryIDQuery{L"/Exporters/OnlinePublishing", L"EntryIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the entry ID"};
// An expression can give different entries different titles, which the single number in TitleID
// cannot.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TitleIDQuery{L"/Exporters/OnlinePublishing", L"TitleIDQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"tQuery expression giving the title ID"};
// Stored apart from the HTML exporter's OverridePathImages, so images used by both kinds of output
// need the path entered twice.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OverridePathImages{L"/Exporters/OnlinePublishing", L"OverridePathImages", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of images on the server"};
// The test in tDeclareStartupSettings looks only at the start of the path, so the subgroups
// Sounds, IndexGen, Tables, HTMLGen and Events are skipped together with their parent.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_OverridePathSounds{L"/Exporters/OnlinePublishing/Sounds", L"OverridePathSounds", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Path or address of sounds on the server"};
// Dropping reaches further than OutputDeleteEntries: it removes whole tables with whatever they
// hold, while the deletion is limited to the entries of one title.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDropTables{L"/Exporters/OnlinePublishing", L"OutputDropTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Drop-table commands at the start"};
// Belongs with OutputDropTables: dropping without creating leaves the data that follows no tables
// to go into.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputCreateTables{L"/Exporters/OnlinePublishing", L"OutputCreateTables", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Create-table commands at the start"};
// On by default, so publishing again replaces what the title had. Without the deletion, entries
// since removed from the document would remain on the server.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputDeleteEntries{L"/Exporters/OnlinePublishing", L"OutputDeleteEntries", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Delete the title's entries first"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_UpdateIndexes{L"/Exporters/OnlinePublishing", L"UpdateIndexes", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Update the database search indexes"};
// In MySQL utf8mb4 is UTF-8 with up to four bytes a character, where the older utf8 stops at three
// and cannot hold an emoji, for example. This row is for the connection and TableCharset for
// storage; a character missing from either does not get through.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Charset{L"/Exporters/OnlinePublishing", L"Charset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Connection encoding (MySQL \"SET NAMES\")"};
// Used when tables are created, so it has its effect together with OutputCreateTables. Existing
// tables keep the character set they have.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCharset{L"/Exporters/OnlinePublishing", L"TableCharset", tTYPE_STRING, L"utf8mb4", tMETATYPE_UNSPECIFIED,
    L"Table character set at creation"};
// A MySQL collation belongs to one character set, named by its prefix, so a change of TableCharset
// requires a change here. The ending ci means that case is ignored in comparisons: Cat and cat
// count as equal.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TableCollation{L"/Exporters/OnlinePublishing", L"TableCollation", tTYPE_STRING, L"utf8mb4_general_ci", tMETATYPE_UNSPECIFIED,
    L"Table collation at creation"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_PublishURL{L"/Exporters/OnlinePublishing", L"PublishURL", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Address of the receiving script for automatic publishing"};
// The online exporter has its own copies of the three audio switches, with the same defaults as in
// /Exporters/HTML/Sounds. Changing one group leaves the other as it was.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTag{L"/Exporters/OnlinePublishing/Sounds", L"AudioTag", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"HTML5 audio elements"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagNoDownload{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagNoDownload", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"\"nodownload\" option"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Sounds_AudioTagControls{L"/Exporters/OnlinePublishing/Sounds", L"AudioTagControls", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"\"controls\""};
// The real default depends on the user's folders and is known only at run time, so it cannot stand
// in a constexpr row. A routine that knows it passes it as the sDefault argument of
// tDeclareSetting or declares the setting itself.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_OutputFolder{L"/Exporters/OnlinePublishing", L"OutputFolder", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Output folder. SQL files will be generated here."};
// With the prefix t, the endings given in the Tables rows below make the names tl, tf, tii and tr.
// A prefix changed after publishing leads to a new set of tables and leaves the old ones where
// they are.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_TablePrefix{L"/Exporters/OnlinePublishing", L"TablePrefix", tTYPE_STRING, L"t", tMETATYPE_UNSPECIFIED,
    L"Common table-name prefix"};
// Twenty-seven words with commas and no blanks between them; keep that form when adding one.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_StopWords{L"/Exporters/OnlinePublishing", L"StopWords", tTYPE_STRING, L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually", tMETATYPE_UNSPECIFIED,
    L"Comma-separated stop words of the search index"};
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Prefixes{L"/Exporters/OnlinePublishing/IndexGen", L"Prefixes", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Prefixes stripped when indexing"};
// The \r is the escape for a real carriage return, so the value has three characters: an
// exclamation mark, the return and a question mark.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Suffixes{L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes", tTYPE_STRING, L"!\r?", tMETATYPE_UNSPECIFIED,
    L"Suffixes stripped when indexing"};
// A line "colour,color" asks for colour to be indexed as color. The order matters: first the text
// to look for, then its replacement.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_Replacements{L"/Exporters/OnlinePublishing/IndexGen", L"Replacements", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional] Common string replacements when generating search index. Comma-Separated-Values multi-line two-column data, with each line being a pair consisting of StringToReplace,StringToReplaceWith"};
// An expression with two bracketed parts, written to take apart "Nile, River", would index Nile
// and River besides the headword. Brackets put in merely for grouping count as sub-matches too.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters{L"/Exporters/OnlinePublishing/IndexGen", L"HeadwordRegexSplitters", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"One regular expression per line; each bracketed sub-match is indexed too"};
// At 0 no score lies below the limit, so nothing is left out. At 40 a key scoring 39 goes and one
// scoring 40 stays.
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
// Together with UseCSS this gives three outcomes: no class names, names alone, or full CSS mode.
// With UseCSS on, this row adds nothing.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_HTMLGen_AlwaysOutputClassNames{L"/Exporters/OnlinePublishing/HTMLGen", L"AlwaysOutputClassNames", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Class names even without CSS mode"};
// Keep the final slash, since paths in this table are exact. The beginning of the path still
// matches the prefix test in tDeclareStartupSettings, so the row is skipped there like the rest of
// its group.
inline constexpr tsSettingKey SK_Exporters_OnlinePublishing_Events_OnExport_LuaScript{L"/Exporters/OnlinePublishing/Events/OnExport/", L"LuaScript", tTYPE_STRING, L"", tMETATYPE_LUASCRIPT,
    L"Lua script; run when the publishing export is complete (the path ends in \"/\")"};
// Stored under /Compare, the path of the compare window's check boxes further down, while the
// following rows use /CompareMerge. Strict means that the text "1" and the integer 1 are a
// difference.
inline constexpr tsSettingKey SK_Compare_AttrTypesStrict{L"/Compare", L"AttrTypesStrict", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Attributes of different data types differ"};
// While this is off, order counts: attributes a, b against b, a are a difference. Turned on, they
// are paired by name and only their contents matter.
inline constexpr tsSettingKey SK_CompareMerge_CompareAttributesByName{L"/CompareMerge", L"CompareAttributesByName", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Compare attributes by name, not by order"};
// Type ID, type name and node ID are three separate tests. At the defaults only this one is on, so
// two elements of one type do not differ merely because their node IDs do.
inline constexpr tsSettingKey SK_CompareMerge_CompareElementTypeIDs{L"/CompareMerge", L"CompareElementTypeIDs", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Different element type IDs differ"};
// Useful between documents whose element types were numbered separately. There the same name can
// have different IDs, and the ID test would report differences that the names do not show.
inline constexpr tsSettingKey SK_CompareMerge_CompareElementTypesByName{L"/CompareMerge", L"CompareElementTypesByName", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Different element names differ"};
inline constexpr tsSettingKey SK_CompareMerge_CompareNodeIDs{L"/CompareMerge", L"CompareNodeIDs", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Different node IDs differ"};
// Decides which entries are set against each other, whereas CompareNodeIDs decides whether a pair
// counts as different. Headwords cannot tell two entries of the same spelling apart; node IDs can.
inline constexpr tsSettingKey SK_CompareMerge_EntryListCompareEntriesByNodeID{L"/CompareMerge", L"EntryListCompareEntriesByNodeID", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Match entries by node ID instead of headword (always on for termbases)"};
// A sub-tree already present in the target is not added again, so repeating a merge does not
// double it.
inline constexpr tsSettingKey SK_CompareMerge_SkipDuplicateSubtreesDuringMerge{L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Skip duplicate sub-trees when merging"};

// ---- Option set, start-up batch: search, corpus and new-entry settings

inline constexpr tsSettingKey SK_Find_WholeWordOnly{L"/Find", L"WholeWordOnly", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Whole words only"};
// The table has four separate case switches: this one for find and replace, and those of
// /DuplicateFinder, /Corpus/Search and the per-section quick search. Changing one leaves the other
// three alone.
inline constexpr tsSettingKey SK_Find_CaseSensitive{L"/Find", L"CaseSensitive", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Case-sensitive search"};
// When on, characters such as the full stop take their pattern meaning: "a.c" also finds "abc".
// When off, it finds just those three characters.
inline constexpr tsSettingKey SK_Find_RegularExpression{L"/Find", L"RegularExpression", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"The search text is a regular expression"};
inline constexpr tsSettingKey SK_Find_UpdateTimestamps{L"/Find", L"UpdateTimestamps", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Replacing updates the time stamps"};
// Independent of UpdateTimestamps. With one on and the other off, an entry's time stamp and its
// last user no longer describe the same change, so the two are normally changed together.
inline constexpr tsSettingKey SK_Find_UpdateModifiedBy{L"/Find", L"UpdateModifiedBy", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Replacing updates the modified-by user"};
inline constexpr tsSettingKey SK_Find_UseFilters{L"/Find", L"UseFilters", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Search only entries that pass the current filter"};
// A filter selects entries, a mask selects nodes within them. This row therefore narrows a search
// in a way that UseFilters cannot, and both can be on.
inline constexpr tsSettingKey SK_Find_UseMasks{L"/Find", L"UseMasks", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"[BETA] Limit search to nodes that pass the current mask"};
inline constexpr tsSettingKey SK_Find_SearchMode{L"/Find", L"SearchMode", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// The help text explains 0 and 2 and says nothing about 1, so do not store 1 in the hope of
// something in between. The value 2 is stricter: the matching node itself has to pass, not just
// its entry.
inline constexpr tsSettingKey SK_Find_FilterMode{L"/Find", L"FilterMode", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"[BETA] 0=default; 2=Match only on actual NODES (elements) that pass the current filter [applies to normal default field search/replace mode only]"};
inline constexpr tsSettingKey SK_Corpus_GrabExampleSource{L"/Corpus", L"GrabExampleSource", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If enabled, the 'Paste Examples From wqCorpus' and Ctrl+F7 corpus commands for grabbing usage examples from corpus lines will also fill in the example 'Source' field based on the filename"};
// This pattern and RegexExtractExample are applied to the same corpus line. For "cat = kat" this
// one would be written to take out kat and the other to take out cat.
inline constexpr tsSettingKey SK_Corpus_RegexExtractTranslation{L"/Corpus", L"RegexExtractTranslation", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression here to extract the translation portion only."};
inline constexpr tsSettingKey SK_Corpus_RegexExtractExample{L"/Corpus", L"RegexExtractExample", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression here to extract the example portion only."};
// A memory of the last use more than a preference. The group is /CorpusConfigure, written as one
// word and not a subgroup of /Corpus.
inline constexpr tsSettingKey SK_CorpusConfigure_LastFolderAddMulti{L"/CorpusConfigure", L"LastFolderAddMulti", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Remember last-used folder for adding multiple files"};
// The help text's cat#kat##katse has the columns cat, kat, an empty one and katse. Dropping the
// empty one moves katse from place 4 to place 3, so OFF shifts whatever follows a gap into the
// wrong language if the gap was intended.
inline constexpr tsSettingKey SK_UserInterface_NewEntry_PreserveEmptyColumns{L"/UserInterface/NewEntry", L"PreserveEmptyColumns", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[wqTerm] Specifies whether to preserve or remove empty columns when using multiple columns (i.e. separated by tab or #) to immediately specify multiple terms/translations at once (e.g. if you enter 'cat#kat##katse', then if this option is ticked, the empty column at '##' will cause 'katse' to be mapped to the 4th language in your wqTerm document; if unticked, 'katse' will be mapped to the 3rd language)"};

// ---- Option set: declared by features right before first use

inline constexpr tsSettingKey SK_App_ForceLowPowerMode{L"/App", L"ForceLowPowerMode", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Force lowpower mode always?"};
// Not in g_apSettingsStartupBatch, like the other rows of this section, so the feature has to call
// tDeclareSetting before it reads the value. The result of that call tells it whether it was the
// first to declare the setting.
inline constexpr tsSettingKey SK_App_DeveloperTools{L"/App", L"DeveloperTools", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"internal developer commands such as the GUID generator; may need a restart"};
inline constexpr tsSettingKey SK_App_Experimental{L"/App", L"Experimental", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"functions in development; may need a restart"};
// Of use only if it is declared and read before the splash screen would appear, so its place in
// the start-up order matters.
inline constexpr tsSettingKey SK_App_NoSplash{L"/App", L"NoSplash", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"no splash screen"};
// On unless the user turns it off, so code that sends a report has to read this value first.
inline constexpr tsSettingKey SK_App_FaultReports_AllowSend{L"/App/FaultReports", L"AllowSend", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"automatic anonymous fault reports"};
inline constexpr tsSettingKey SK_CheckIfNewVersion_Enabled{L"/CheckIfNewVersion", L"Enabled", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Check for a newer version"};
// Counts only while Enabled above is on. At 30, a check made 12 days ago means that none is due
// for another 18 days.
inline constexpr tsSettingKey SK_CheckIfNewVersion_CheckEveryNDays{L"/CheckIfNewVersion", L"CheckEveryNDays", tTYPE_INTEGER, L"30", tMETATYPE_UNSPECIFIED,
    L"Days between automatic checks"};
// A record kept by the check itself and not a choice of the user's, as are the two rows below.
inline constexpr tsSettingKey SK_CheckIfNewVersion_LastChecked{L"/CheckIfNewVersion", L"LastChecked", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// Kept as text, since a version number with more than one dot does not fit a numeric type.
inline constexpr tsSettingKey SK_CheckIfNewVersion_LatestVersion{L"/CheckIfNewVersion", L"LatestVersion", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Version reported by the last check"};
inline constexpr tsSettingKey SK_CheckIfNewVersion_NewVersionURL{L"/CheckIfNewVersion", L"NewVersionURL", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Download address reported by the last check"};
// A number, a comma and a text, such as "2,abc". A reader should split at the first comma, as the
// text part may contain others.
inline constexpr tsSettingKey SK_Network_PreferredConnection{L"/Network", L"PreferredConnection", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"HTTP access: the connection variant that last worked, as \"%d,%s\"; tried first"};
// Not the proxy of the proxy dialog, which is kept in four entries under /Settings. Server and
// port share this one string, so the port has to be split off at the colon.
inline constexpr tsSettingKey SK_Network_UseProxy{L"/Network", L"UseProxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"If configured, network access always tries to use this proxy first before trying other options. Format is server:port."};
inline constexpr tsSettingKey SK_Corpus_Search_CaseSensitive{L"/Corpus/Search", L"CaseSensitive", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Case-sensitive corpus search"};
// On here while /Find WholeWordOnly is false. With untouched settings a corpus search for cat
// passes over catalogue, while a search in the document stops at it.
inline constexpr tsSettingKey SK_Corpus_Search_WholeWordOnlyBoundaryTags{L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Word-boundary tags around the query"};
inline constexpr tsSettingKey SK_Corpus_Search_MaxResults{L"/Corpus/Search", L"MaxResults", tTYPE_INTEGER, L"10000", tMETATYPE_UNSPECIFIED,
    L"Most results shown"};
// At 1 every result is kept, which switches the sampling off. At 5 one result in five is kept,
// bringing 10000 down to 2000.
inline constexpr tsSettingKey SK_Corpus_Search_SampleEveryNthResult{L"/Corpus/Search", L"SampleEveryNthResult", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L"Keep only every Nth result"};
// Counted in megabytes, so 2048 is 2 GB. Reaching the limit ends the loading, so the document may
// then hold only part of the file.
inline constexpr tsSettingKey SK_Importers_TBX_MaxMemoryUsage64bit{L"/Importers/TBX", L"MaxMemoryUsage64bit", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Megabytes of memory use before loading stops; 0 = no limit"};
// A line break between cat and dog becomes the two characters % and n, giving "cat%ndog". When
// off, the line breaks stay as they are.
inline constexpr tsSettingKey SK_Importers_TBX_ReplaceNewlinesWithOurPercentMarkup{L"/Importers/TBX", L"ReplaceNewlinesWithOurPercentMarkup", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Newlines become the %n markup"};
// The key begins with a small w. Keys are case-sensitive, so a capital letter would name a
// different entry.
inline constexpr tsSettingKey SK_Importers_TBX_wqTermStructureConversions{L"/Importers/TBX", L"wqTermStructureConversions", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Structural conversions of TBX data"};
inline constexpr tsSettingKey SK_Importers_TBX_LoadAllLanguages{L"/Importers/TBX", L"LoadAllLanguages", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Load every language"};
// "en,nl" loads two languages, but only once LoadAllLanguages is off. A list entered while that
// row is still true has no effect.
inline constexpr tsSettingKey SK_Importers_TBX_LoadLanguageList{L"/Importers/TBX", L"LoadLanguageList", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Comma-separated language codes to load when LoadAllLanguages is off; empty loads all"};
inline constexpr tsSettingKey SK_ODBC_LastDatasource{L"/ODBC", L"LastDatasource", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Last data source"};
// The default includes its own underscore, whereas the online exporter's TablePrefix is a bare t.
// The two are separate entries.
inline constexpr tsSettingKey SK_ODBC_LastPrefix{L"/ODBC", L"LastPrefix", tTYPE_STRING, L"wq_", tMETATYPE_UNSPECIFIED,
    L"Last table-name prefix"};
// 80 is the standard HTTP port. On Unix systems the ports below 1024 traditionally need special
// rights, so a server run by an ordinary user may have to use a higher one; /wqClient Port has to
// be changed to match.
inline constexpr tsSettingKey SK_Server_Network_Port{L"/Server/Network", L"Port", tTYPE_INTEGER, L"80", tMETATYPE_UNSPECIFIED,
    L"Port of the document server"};
inline constexpr tsSettingKey SK_Server_Log_ServerLogBaseFilename{L"/Server/Log", L"ServerLogBaseFilename", tTYPE_STRING, L"ServerLog", tMETATYPE_UNSPECIFIED,
    L"Base name of the server log"};
inline constexpr tsSettingKey SK_Server_Log_VisibleLogging{L"/Server/Log", L"VisibleLogging", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
// Each guest right is granted separately. Both are off, so at the defaults a guest can neither
// list entries nor search by ID.
inline constexpr tsSettingKey SK_Server_Permissions_GuestAllowEntryList{L"/Server/Permissions", L"GuestAllowEntryList", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Guests may list entries"};
inline constexpr tsSettingKey SK_Server_Permissions_GuestAllowSearchByID{L"/Server/Permissions", L"GuestAllowSearchByID", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Guests may search by ID"};
// localhost is the computer the client itself runs on. With both ports at 80, an untouched client
// and an untouched server on one machine fit together.
inline constexpr tsSettingKey SK_wqClient_Server{L"/wqClient", L"Server", tTYPE_STRING, L"localhost", tMETATYPE_UNSPECIFIED,
    L"Host of the document server"};
// Text here but an integer in /Server/Network Port, although both hold a port number. Code that
// compares or copies them has to convert.
inline constexpr tsSettingKey SK_wqClient_Port{L"/wqClient", L"Port", tTYPE_STRING, L"80", tMETATYPE_UNSPECIFIED,
    L""};

// Zero keeps the warning. Three groups carry the name TreeView: this one under /UserInterface, the
// display settings in /TreeView and the message below under /Warnings.
inline constexpr tsSettingKey SK_UserInterface_TreeView_DontShowNodeDeleteWarning{L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
// A separate entry from /UserInterface TreeViewDragAndDrop, which is the switch for dragging
// itself and 0 by default; this one only silences the message.
inline constexpr tsSettingKey SK_Warnings_TreeView_DontShowDragDropDisabledMessage{L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Don't show message every time"};

// ---- Option set: tool settings, each group declared by its tool before its dialog opens

inline constexpr tsSettingKey SK_CopyField_Element{L"/CopyField", L"Element", tTYPE_STRING, L"Lemma", tMETATYPE_UNSPECIFIED,
    L""};
// Element and Attribute name one field together, LemmaSign of Lemma by default. After a change of
// element the attribute must be one that the new element has.
inline constexpr tsSettingKey SK_CopyField_Attribute{L"/CopyField", L"Attribute", tTYPE_STRING, L"LemmaSign", tMETATYPE_UNSPECIFIED,
    L""};
// Three numbered rows stand in for a list, so a fourth query would need a row of its own and code
// in the tool to read it.
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery1{L"/CopyField", L"CopyFromQuery1", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery2{L"/CopyField", L"CopyFromQuery2", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery3{L"/CopyField", L"CopyFromQuery3", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_RegexExtract{L"/CopyField", L"RegexExtract", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_ConditionQuery{L"/CopyField", L"ConditionQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_ConditionMatch{L"/CopyField", L"ConditionMatch", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// Spelt "1" here and "ON" in the rows that follow. Both are allowed for Booleans, and
// tDeclareSetting passes the text on as written.
inline constexpr tsSettingKey SK_CopyField_TryAddListItemsToDTD{L"/CopyField", L"TryAddListItemsToDTD", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// The filter is respected by default, so with a filter set the tool leaves the hidden entries
// alone. To reach the whole document the user has to turn this off or clear the filter.
inline constexpr tsSettingKey SK_CopyField_UseFilters{L"/CopyField", L"UseFilters", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)"};
// Narrows the target along with UseFilters: at the defaults the tool reaches entries that are in
// the current section and also pass the filter.
inline constexpr tsSettingKey SK_CopyField_CurrentSectionOnly{L"/CopyField", L"CurrentSectionOnly", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)"};
inline constexpr tsSettingKey SK_CopyField_AppendIfValueExists{L"/CopyField", L"AppendIfValueExists", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_Element{L"/ConvertAttributeToPCData", L"Element", tTYPE_STRING, L"TE", tMETATYPE_UNSPECIFIED,
    L""};
// The same default text, TE, is given to the element and to the attribute. They are two settings
// and can be changed separately.
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_Attribute{L"/ConvertAttributeToPCData", L"Attribute", tTYPE_STRING, L"TE", tMETATYPE_UNSPECIFIED,
    L""};
// This group has no CurrentSectionOnly row, unlike /CopyField and /Tool/NodeSort, so the table
// offers no way to limit the tool to one section.
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_UseFilters{L"/ConvertAttributeToPCData", L"UseFilters", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)"};
// Written in small letters. XML names are case-sensitive, so Ref would be a different element.
inline constexpr tsSettingKey SK_ReferenceResolver_Element{L"/ReferenceResolver", L"Element", tTYPE_STRING, L"ref", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Attribute{L"/ReferenceResolver", L"Attribute", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Type{L"/ReferenceResolver", L"Type", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Ref{L"/ReferenceResolver", L"Ref", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Homonym{L"/ReferenceResolver", L"Homonym", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateElement{L"/ReferenceResolver", L"CreateElement", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeType{L"/ReferenceResolver", L"CreateAttributeType", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeRef{L"/ReferenceResolver", L"CreateAttributeRef", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeHomonym{L"/ReferenceResolver", L"CreateAttributeHomonym", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// Every row of the /ReferenceResolver group is a string, and that includes this one and Split.
// Neither may be read as a Boolean, whatever the key suggests.
inline constexpr tsSettingKey SK_ReferenceResolver_Skip{L"/ReferenceResolver", L"Skip", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsLink{L"/ReferenceResolver", L"FieldsLink", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsDest{L"/ReferenceResolver", L"FieldsDest", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsType{L"/ReferenceResolver", L"FieldsType", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Split{L"/ReferenceResolver", L"Split", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// The path has two levels, /Tool/NodeSort, whereas the other tools in this section sit directly
// below the root, as /CopyField does.
inline constexpr tsSettingKey SK_Tool_NodeSort_Element{L"/Tool/NodeSort", L"Element", tTYPE_STRING, L"Subentry", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_Attribute{L"/Tool/NodeSort", L"Attribute", tTYPE_STRING, L"LemmaSign", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_tQuery{L"/Tool/NodeSort", L"tQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// On by default, so in a document with two sections the other one keeps its order until the tool
// is run there too or this is turned off.
inline constexpr tsSettingKey SK_Tool_NodeSort_CurrentSectionOnly{L"/Tool/NodeSort", L"CurrentSectionOnly", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)"};
inline constexpr tsSettingKey SK_Tool_NodeSort_DryRunOnly{L"/Tool/NodeSort", L"DryRunOnly", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_TagEntries{L"/Tool/NodeSort", L"TagEntries", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};

// ---- Option set: self-test settings

inline constexpr tsSettingKey SK_StressTest_NumSectionsToCreate{L"/StressTest", L"NumSectionsToCreate", tTYPE_INTEGER, L"2", tMETATYPE_UNSPECIFIED,
    L"2=bilingual, 1=monolingual, etc."};
// None of the /StressTest and /InternalTests rows is in g_apSettingsStartupBatch, so the test code
// has to declare them before reading them.
inline constexpr tsSettingKey SK_StressTest_MaxEntries{L"/StressTest", L"MaxEntries", tTYPE_INTEGER, L"200000", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_MaxAttrLen{L"/StressTest", L"MaxAttrLen", tTYPE_INTEGER, L"100000", tMETATYPE_UNSPECIFIED,
    L""};
// In builds with assertions enabled, wxWidgets normally reports a failed one in a dialog, which
// holds up an unattended run. False leaves that reporting as it is.
inline constexpr tsSettingKey SK_StressTest_SuppressWxWidgetsAssertions{L"/StressTest", L"SuppressWxWidgetsAssertions", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Checks_RefCacheChecks{L"/StressTest/Checks", L"RefCacheChecks", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L""};
// A debug break stops the process in the debugger and, without one attached, usually ends it. Turn
// this off to let a run without a debugger continue past a failed check.
inline constexpr tsSettingKey SK_StressTest_Checks_RefCacheChecksDebugBreak{L"/StressTest/Checks", L"RefCacheChecksDebugBreak", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Fullscreen{L"/StressTest/Tests", L"Fullscreen", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Frame_Maximize{L"/StressTest/Tests/Frame", L"Maximize", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Frame_Minimize{L"/StressTest/Tests/Frame", L"Minimize", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Corpus_CorpusTests{L"/StressTest/Tests/Corpus", L"CorpusTests", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Corpus_Encryption{L"/StressTest/Tests/Corpus", L"Encryption", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Miscellaneous_FakeIdle{L"/StressTest/Tests/Miscellaneous", L"FakeIdle", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
// Exporters, Filters, SortBy and Replace all use the key Enable, so only the path tells these four
// switches apart.
inline constexpr tsSettingKey SK_StressTest_Tests_Exporters_Enable{L"/StressTest/Tests/Exporters", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Filters_Enable{L"/StressTest/Tests/Filters", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_SortBy_Enable{L"/StressTest/Tests/SortBy", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Replace_Enable{L"/StressTest/Tests/Replace", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_InternalTests_BulkExport_OverwriteIfExists{L"/InternalTests/BulkExport", L"OverwriteIfExists", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoHTML{L"/InternalTests/BulkExport", L"DoHTML", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoText{L"/InternalTests/BulkExport", L"DoText", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
// The one output kind that is off at the defaults; HTML and text are exported.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoLua{L"/InternalTests/BulkExport", L"DoLua", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
// 2147483647 is 2^31 - 1, the largest signed 32-bit integer, with all 31 lower bits set, so every
// flag in that range is chosen. The value 5 chooses bits 0 and 2, which makes four exports: two
// flags, each once off and once on.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoTheseExportOptionFlags{L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", tTYPE_INTEGER, L"2147483647", tMETATYPE_UNSPECIFIED,
    L"One bit per export option flag; each chosen flag is exported once off and once on"};
// The doubled backslashes are C++ escapes; the value has single ones. The separator at the end is
// needed where a name is simply appended: without it, FILES and a.xml would run together as
// FILESa.xml.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_InFolder{L"/InternalTests/BulkExport", L"InFolder", tTYPE_STRING, L"c:\\wqTest\\FILES\\", tMETATYPE_FOLDER,
    L"Folder searched recursively for documents; needs a trailing separator"};
// Lies beside the input folder and not inside it. InFolder is searched recursively, so an output
// folder below it would have its files picked up as input by the next run.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_OutFolder{L"/InternalTests/BulkExport", L"OutFolder", tTYPE_STRING, L"c:\\wqTest\\OUT\\", tMETATYPE_FOLDER,
    L"Output folder; needs a trailing separator"};

// ---- Entries of the direct options record

inline constexpr tsSettingKey SK_Projects_ProjectFolder{L"/Projects", L"ProjectFolder", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
// Has the unspecified metatype although it holds a folder, while rows such as ScriptFolder carry
// tMETATYPE_FOLDER. Code that goes by the metatype will treat it as plain text.
inline constexpr tsSettingKey SK_Backups_BackupFolder{L"/Backups", L"BackupFolder", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Backups_DoAutomaticBackups{L"/Backups", L"DoAutomaticBackups", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// Has a meaning only while DoAutomaticBackups above is on.
inline constexpr tsSettingKey SK_Backups_AutomaticBackupInterval{L"/Backups", L"AutomaticBackupInterval", tTYPE_INTEGER, L"3600", tMETATYPE_UNSPECIFIED,
    L""};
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
inline constexpr tsSettingKey SK_UserInterface_PreviewAllStyleSets{L"/UserInterface", L"PreviewAllStyleSets", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_HighlightSelected{L"/UserInterface", L"HighlightSelected", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_ClickToSelect{L"/UserInterface", L"ClickToSelect", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// tRAYT does not look at this switch; it matches against whatever rules are in g_Options.m_aRAYT.
// The switch therefore has to be applied by its callers or when the rules are loaded.
inline constexpr tsSettingKey SK_ReplaceAsYouType_EnableRAYT{L"/ReplaceAsYouType", L"EnableRAYT", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// The number of stored items: at 2 there are Entry0 and Entry1, each with KeyCode, Text and Flags.
// It has to be written in step with them, since too small a number hides the last items and too
// large a one points at items that do not exist.
inline constexpr tsSettingKey SK_Keyboard_Entries{L"/Keyboard", L"Entries", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// The same scheme with the fields ID, Font and Size. Since numbering starts at 0, the last item is
// Entry followed by this number less one.
inline constexpr tsSettingKey SK_UserInterface_Fonts_Entries{L"/UserInterface/Fonts", L"Entries", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};

// ---- Entries that features read and write through the settings-file object

inline constexpr tsSettingKey SK_Window_x{L"/Window", L"x", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Main frame position (start-up reads, frame close writes)"};
inline constexpr tsSettingKey SK_Window_y{L"/Window", L"y", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Main frame position (start-up reads, frame close writes)"};
inline constexpr tsSettingKey SK_Window_width{L"/Window", L"width", tTYPE_INTEGER, L"780", tMETATYPE_UNSPECIFIED,
    L"Main frame size"};
inline constexpr tsSettingKey SK_Window_height{L"/Window", L"height", tTYPE_INTEGER, L"585", tMETATYPE_UNSPECIFIED,
    L"Main frame size"};
// With 1 as the default the frame first appears maximised, so the 780 by 585 pixels above show
// only once the user restores it.
inline constexpr tsSettingKey SK_Window_maximized{L"/Window", L"maximized", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Main frame maximised"};
inline constexpr tsSettingKey SK_Window_StatusBar{L"/Window", L"StatusBar", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Status bar shown (written on frame close)"};
// wxWidgets uses -1 as the coordinate that leaves the choice of place to the system, so -1 here
// works as "no position stored". The main frame's default of 0 is a real position.
inline constexpr tsSettingKey SK_Window_Overlay_XPos{L"/Window/Overlay", L"XPos", tTYPE_INTEGER, L"-1", tMETATYPE_UNSPECIFIED,
    L"Overlay editor position"};
inline constexpr tsSettingKey SK_Window_Overlay_YPos{L"/Window/Overlay", L"YPos", tTYPE_INTEGER, L"-1", tMETATYPE_UNSPECIFIED,
    L"Overlay editor position"};
inline constexpr tsSettingKey SK_Window_Overlay_XSize{L"/Window/Overlay", L"XSize", tTYPE_INTEGER, L"500", tMETATYPE_UNSPECIFIED,
    L"Overlay editor size"};
inline constexpr tsSettingKey SK_Window_Overlay_YSize{L"/Window/Overlay", L"YSize", tTYPE_INTEGER, L"200", tMETATYPE_UNSPECIFIED,
    L"Overlay editor size"};
// SmartPreview and EditPreview depend on this choice, as they need the WebKit component. It takes
// three values and so cannot be treated as a switch.
inline constexpr tsSettingKey SK_WebLayoutEngine_SelectedBrowserComponent{L"/WebLayoutEngine", L"SelectedBrowserComponent", tTYPE_INTEGER, L"", tMETATYPE_UNSPECIFIED,
    L"HTML component of the preview: the View menu writes 0, 1 or 2 and flushes; the preview reads it"};
// Not the switch of the periodic version check, which is /CheckIfNewVersion Enabled.
inline constexpr tsSettingKey SK_Settings_AutoUpdate{L"/Settings", L"AutoUpdate", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Check state of the Help menu's automatic-update item; read by the menus and on frame close"};
// The four proxy keys are written entirely in small letters, unlike their neighbours ODBCBatchSize
// and MaxCorpusCachedResults. Keys are case-sensitive, so the difference matters.
inline constexpr tsSettingKey SK_Settings_autoproxy{L"/Settings", L"autoproxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
inline constexpr tsSettingKey SK_Settings_proxy{L"/Settings", L"proxy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
inline constexpr tsSettingKey SK_Settings_proxyuser{L"/Settings", L"proxyuser", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
// The row exists to give the secret its path and key. Writing it through the settings-file object
// as its three neighbours are written would put the password into the file.
inline constexpr tsSettingKey SK_Settings_proxypass{L"/Settings", L"proxypass", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Proxy settings of the proxy dialog; each written entry is flushed at once; proxypass is a secret (see above)"};
// Nothing in the program offers to change a read-only entry, so another value has to be put into
// the settings file by hand. At 50 a batch, 1000 records make 20 batches.
inline constexpr tsSettingKey SK_Settings_ODBCBatchSize{L"/Settings", L"ODBCBatchSize", tTYPE_INTEGER, L"50", tMETATYPE_UNSPECIFIED,
    L"Database bulk loading; read only"};
// Twelve threads mean up to twelve batches under way at once; with the batch size of 50 above,
// that is up to 600 records.
inline constexpr tsSettingKey SK_Settings_ODBCNumThreads{L"/Settings", L"ODBCNumThreads", tTYPE_INTEGER, L"12", tMETATYPE_UNSPECIFIED,
    L"Database bulk loading; read only"};
inline constexpr tsSettingKey SK_Settings_MaxCorpusCachedResults{L"/Settings", L"MaxCorpusCachedResults", tTYPE_INTEGER, L"", tMETATYPE_UNSPECIFIED,
    L"Corpus text cache"};
// The eight rows from here to SameID are stored through the settings-file object. AttrTypesStrict
// has the same path but is declared in the option set, so one path is served in two ways.
inline constexpr tsSettingKey SK_Compare_ShowOnlyInCurrent{L"/Compare", L"ShowOnlyInCurrent", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_ShowOnlyInOther{L"/Compare", L"ShowOnlyInOther", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_ShowDifferent{L"/Compare", L"ShowDifferent", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_ShowDifferentNewer{L"/Compare", L"ShowDifferentNewer", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_AutoSelect{L"/Compare", L"AutoSelect", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_DiffCounts{L"/Compare", L"DiffCounts", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// At 1 the window also lists what is equal on both sides; turning it off leaves the differences.
inline constexpr tsSettingKey SK_Compare_ShowSame{L"/Compare", L"ShowSame", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_SameID{L"/Compare", L"SameID", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// Twenty texts numbered from 0 run from Recent0 to Recent19. The row as it stands names no entry
// until a number replaces %d.
inline constexpr tsSettingKey SK_Find_Recent_d{L"/Find", L"Recent%d", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The last 20 search texts of the search-and-replace dialog, numbered from 0"};
// 256 entries numbered from 0 end at Document255, so a loop over them must stop before 256.
inline constexpr tsSettingKey SK_RecentDocuments_Document_d{L"/RecentDocuments", L"Document%d", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The recent-documents list, at most 256 entries, numbered from 0"};
// The path is empty because the key stands directly below the data source's name. Indexes count
// from 0: with three section windows 0, 1 and 2 are valid, and a stored 3 selects the first.
inline constexpr tsSettingKey SK_PerDatasource_SelectedSection{L"", L"SelectedSection", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"The main frame writes the index of the selected section when a document of two or more sections closes, and selects that section again when it builds the section windows (the first one when the number is not below the number of section windows)"};
// The same path text as the general /UserInterface rows, but here it is only the part after the
// data source's name. Passed to tDeclareSetting without that prefix, the row would declare a
// general setting and not one for the document.
inline constexpr tsSettingKey SK_PerDatasource_UserInterface_ExpandedView{L"/UserInterface", L"ExpandedView", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Expanded view of this document, used when /UserInterface ExpandedViewDefault is 2"};
inline constexpr tsSettingKey SK_PerDatasource_User_Username{L"/User", L"Username", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Last user name logged on to this data source"};
// A second log-on beside Username: that one is for the data source's own users and this one for
// the database, and the two names may differ.
inline constexpr tsSettingKey SK_PerDatasource_User_ODBCUsername{L"/User", L"ODBCUsername", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Database log-on of this data source; ODBCPassword is a secret (see above)"};
// There is one secret for each data source, so its name in the credential store has to tell the
// sources apart. Like proxypass, it must not be written through the settings-file object.
inline constexpr tsSettingKey SK_PerDatasource_User_ODBCPassword{L"/User", L"ODBCPassword", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Database log-on of this data source; ODBCPassword is a secret (see above)"};
// Here the pattern is in the path, whereas Recent%d has it in the key. For the number 7 the
// element becomes SectionID7, below the data source's name.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchCaseSensitive{L"SectionID%d", L"SearchCaseSensitive", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
// Kept for each section of each data source, so a change here does not touch /Find WholeWordOnly
// or the other sections.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchWholeWordOnly{L"SectionID%d", L"SearchWholeWordOnly", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_SearchRegEx{L"SectionID%d", L"SearchRegEx", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Quick-search options of the section"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatReferenceLabelSet{L"SectionID%d", L"FormatReferenceLabelSet", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatLabelSetMap{L"SectionID%d", L"FormatLabelSetMap", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The label-set map of the section in its text form"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatEntities{L"SectionID%d", L"FormatEntities", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatUsernames{L"SectionID%d", L"FormatUsernames", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_ShowNotes{L"SectionID%d", L"ShowNotes", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
// Frequency and time stamps are off by default, while entities, user names and notes in the rows
// above are on.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatFrequency{L"SectionID%d", L"FormatFrequency", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_FormatTimestamps{L"SectionID%d", L"FormatTimestamps", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_ShowHeadwordPreview{L"SectionID%d", L"ShowHeadwordPreview", tTYPE_BOOL, L"", tMETATYPE_UNSPECIFIED,
    L"Read only"};
// As the program only reads this, any value other than 100 comes from editing the file by hand,
// separately for each section concerned.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_MaxPreviewEntries{L"SectionID%d", L"MaxPreviewEntries", tTYPE_INTEGER, L"100", tMETATYPE_UNSPECIFIED,
    L"Read only"};
inline constexpr tsSettingKey SK_PerDatasource_SectionID_IndexBy{L"SectionID%d", L"IndexBy", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Sort-by choice of the section"};
// Shares its help text with MRU below. Both are strings because they hold lists such as "12,7,40",
// which have to be split at the commas and converted.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_Selected{L"SectionID%d", L"Selected", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Selected entry and recent entries of the section, comma-separated numbers; written and flushed when the selection is saved"};
// Written at the same moment as Selected, so the two entries describe the same state of the
// section. Code that updates one should update the other.
inline constexpr tsSettingKey SK_PerDatasource_SectionID_MRU{L"SectionID%d", L"MRU", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Selected entry and recent entries of the section, comma-separated numbers; written and flushed when the selection is saved"};

// The batch the controller declares when it starts, in its order (the AI
// settings first, online publishing and compare and merge last). The
// default of /Exporters/OnlinePublishing IndexGen Replacements is the online
// exporter's table, passed by its settings routine.
inline constexpr const tsSettingKey* g_apSettingsStartupBatch[] = {
    &SK_AI_Servers,
    &SK_OpenAI_CustomPrompts,
    &SK_OpenAI_AutoCreateEntries,
    &SK_OpenAI_AutoSaveChanges,
    &SK_OpenAI_MarkNewEntriesIncomplete,
    &SK_OpenAI_APIKey,
    &SK_OpenAI_BatchMultiLineQueries,
    &SK_OpenAI_SleepMillisecondsBetweenBatchQueries,
    &SK_OpenAI_NoMessageBoxes,
    &SK_OpenAI_CopyToClipboard,
    &SK_OpenAI_ShowProgressDialog,
    &SK_EditOptions_DisableAutoSortElements,
    &SK_Custom_XSLT_ScriptFolder,
    &SK_Custom_XSLT_KeepOriginal,
    &SK_Custom_XSLT_KeepAllPasses,
    &SK_Snapshots_DiffStripPunctation,
    &SK_UserInterface_Section_SidePanelWidth,
    &SK_UserInterface_Section_PreviewWidth,
    &SK_UserInterface_Section_EditPanelsHeight,
    &SK_UserInterface_Section_ShowDeleteEntryButton,
    &SK_UserInterface_Section_EntryListWidthCol0,
    &SK_UserInterface_Section_EntryListWidthCol1,
    &SK_UserInterface_ExpandedViewDefault,
    &SK_UserInterface_ShowWordCount,
    &SK_UserInterface_AutoCheckout,
    &SK_UserInterface_TabbedMode,
    &SK_UserInterface_MainToolbarIconSize,
    &SK_UserInterface_PreviewToolbarIconSize,
    &SK_UserInterface_AdvancedSearch,
    &SK_UserInterface_Snapshots,
    &SK_Preview_MultipleStyleSetsColumnView,
    &SK_Preview_ShowWhitespace,
    &SK_Preview_SmartPreview,
    &SK_Preview_EditPreview,
    &SK_Preview_RealTimeErrorChecks,
    &SK_Preview_EditInPreviewShowEditTags,
    &SK_Preview_NoPreviewHighlights,
    &SK_Preview_ShowOriginalSnapshot,
    &SK_Preview_MaxRefreshTime,
    &SK_Find_WholeWordOnly,
    &SK_Find_CaseSensitive,
    &SK_Find_RegularExpression,
    &SK_Find_UpdateTimestamps,
    &SK_Find_UpdateModifiedBy,
    &SK_Find_UseFilters,
    &SK_Find_UseMasks,
    &SK_Find_SearchMode,
    &SK_Find_FilterMode,
    &SK_Corpus_GrabExampleSource,
    &SK_Corpus_RegexExtractTranslation,
    &SK_Corpus_RegexExtractExample,
    &SK_CorpusConfigure_LastFolderAddMulti,
    &SK_UserInterface_NewEntry_PreserveEmptyColumns,
    &SK_TreeView_LetterShortcuts,
    &SK_TreeView_ShowNumberingAsLetters,
    &SK_TreeView_AttributeSeparator,
    &SK_TreeView_ShowMaskedItemsBold,
    &SK_TreeView_NoIntelliCollapse,
    &SK_TreeView_MaxDepth,
    &SK_Exporters_HTML_GenerateIndex,
    &SK_Exporters_HTML_GenerateHTMLHeader,
    &SK_Exporters_HTML_FilenameQuery,
    &SK_Exporters_HTML_OverridePathImages,
    &SK_Exporters_HTML_Sounds_OverridePathSounds,
    &SK_Exporters_HTML_Sounds_AudioTag,
    &SK_Exporters_HTML_Sounds_AudioTagNoDownload,
    &SK_Exporters_HTML_Sounds_AudioTagControls,
    &SK_Exporters_RichTextFormat_GenerateParagraphStyles,
    &SK_Exporters_RichTextFormat_OutputPlainWithDirectionTag,
    &SK_Exporters_RichTextFormat_SplitIntoNFiles,
    &SK_Exporters_RichTextFormat_SplitIntoFilesOfNEntriesEach,
    &SK_Exporters_RichTextFormat_Direction_OutputRTLMarkersAtCharStyles,
    &SK_Exporters_RichTextFormat_Direction_OutputLTRMarkersAtCharStyles,
    &SK_Exporters_RichTextFormat_Direction_OutputBothDirectionMarkersWithCharStyles,
    &SK_Exporters_RichTextFormat_Direction_OutputZeroWidthNonJoiner,
    &SK_Exporters_XMLFormatted_ExportEntryID,
    &SK_Exporters_XMLFormatted_ExportReferenceTargets,
    &SK_Exporters_Options_ExportAllStyleSets,
    &SK_Exporters_Options_OutputEntryID,
    &SK_Exporters_DataOptions_UseFilters,
    &SK_Exporters_DataOptions_IncludeIncomplete,
    &SK_Exporters_FormatOptions_IncompleteMarker,
    &SK_Exporters_FormatOptions_Timestamps,
    &SK_Exporters_FormatOptions_UserNames,
    &SK_Exporters_FormatOptions_Notes,
    &SK_Exporters_RTF_RunningHeader,
    &SK_Exporters_RTF_Colors,
    &SK_Exporters_RTF_OpenFile,
    &SK_Exporters_RTF_SplitAlphabet,
    &SK_Exporters_RTF_GroupConsecutiveParagraphBorders,
    &SK_Exporters_XML_OutputElementIDs,
    &SK_Exporters_XML_SingleCombinedTopLevelElement,
    &SK_Exporters_XML_IndentWhitespace,
    &SK_Importers_XML_AutoSort,
    &SK_Importers_XML_PreferPCDATAToSecondChild,
    &SK_Importers_XML_StyleBetween,
    &SK_Importers_XML_VisibleLogging,
    &SK_Importers_XML_RemoveLeadingWhitespace,
    &SK_Importers_XML_CombineEntryLines,
    &SK_Importers_XML_StripEntryTags,
    &SK_TermDisplay_SynonymsAsXRefs,
    &SK_TermDisplay_ReferenceArrowString,
    &SK_Output_ShowSenseNumbersIfAllSensesReferenced,
    &SK_App_UseBetaSearchIndex,
    &SK_App_UseNewerEditController,
    &SK_AttrWindow_ShowNewBoxes,
    &SK_AttrWindow_GroupFields,
    &SK_AttrWindow_BoldHeadings,
    &SK_AttrWindow_BoldLabels,
    &SK_AttrWindow_ShowFixedAttributes,
    &SK_AttrWindow_ShowFixedScriptAttributes,
    &SK_AttrWindow_EditNumberingAsLetters,
    &SK_AttrWindow_ShowHeadingHierarchy,
    &SK_AttrWindow_TextLabelWidth,
    &SK_AttrWindow_MaxRebuildTime,
    &SK_SectionSearch_ResultsPerPage,
    &SK_SectionSearch_UseFilters,
    &SK_DuplicateFinder_CaseSensitive,
    &SK_DuplicateFinder_IgnorePunctuationFront,
    &SK_DuplicateFinder_IgnorePunctuationEnd,
    &SK_DuplicateFinder_IncludeDefinitions,
    &SK_DuplicateFinder_IncludePartOfSpeech,
    &SK_Exporters_OnlinePublishing_StyleSet,
    &SK_Exporters_OnlinePublishing_TitleID,
    &SK_Exporters_OnlinePublishing_EntryIDBase,
    &SK_Exporters_OnlinePublishing_EntryIDMax,
    &SK_Exporters_OnlinePublishing_BatchSize,
    &SK_Exporters_OnlinePublishing_EntryIDQuery,
    &SK_Exporters_OnlinePublishing_TitleIDQuery,
    &SK_Exporters_OnlinePublishing_OverridePathImages,
    &SK_Exporters_OnlinePublishing_Sounds_OverridePathSounds,
    &SK_Exporters_OnlinePublishing_OutputDropTables,
    &SK_Exporters_OnlinePublishing_OutputCreateTables,
    &SK_Exporters_OnlinePublishing_OutputDeleteEntries,
    &SK_Exporters_OnlinePublishing_UpdateIndexes,
    &SK_Exporters_OnlinePublishing_Charset,
    &SK_Exporters_OnlinePublishing_TableCharset,
    &SK_Exporters_OnlinePublishing_TableCollation,
    &SK_Exporters_OnlinePublishing_PublishURL,
    &SK_Exporters_OnlinePublishing_Sounds_AudioTag,
    &SK_Exporters_OnlinePublishing_Sounds_AudioTagNoDownload,
    &SK_Exporters_OnlinePublishing_Sounds_AudioTagControls,
    &SK_Exporters_OnlinePublishing_OutputFolder,
    &SK_Exporters_OnlinePublishing_TablePrefix,
    &SK_Exporters_OnlinePublishing_StopWords,
    &SK_Exporters_OnlinePublishing_IndexGen_Prefixes,
    &SK_Exporters_OnlinePublishing_IndexGen_Suffixes,
    &SK_Exporters_OnlinePublishing_IndexGen_Replacements,
    &SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters,
    &SK_Exporters_OnlinePublishing_IndexGen_MinScorePercent,
    &SK_Exporters_OnlinePublishing_Tables_GenerateTableList,
    &SK_Exporters_OnlinePublishing_Tables_GenerateTableFullText,
    &SK_Exporters_OnlinePublishing_Tables_GenerateTableReverseIndex,
    &SK_Exporters_OnlinePublishing_Tables_GenerateTableRefs,
    &SK_Exporters_OnlinePublishing_HTMLGen_UseCSS,
    &SK_Exporters_OnlinePublishing_HTMLGen_AlwaysOutputClassNames,
    &SK_Exporters_OnlinePublishing_Events_OnExport_LuaScript,
    &SK_Compare_AttrTypesStrict,
    &SK_CompareMerge_CompareAttributesByName,
    &SK_CompareMerge_CompareElementTypeIDs,
    &SK_CompareMerge_CompareElementTypesByName,
    &SK_CompareMerge_CompareNodeIDs,
    &SK_CompareMerge_EntryListCompareEntriesByNodeID,
    &SK_CompareMerge_SkipDuplicateSubtreesDuringMerge};
// Worked out by the compiler from the array, so adding a row needs no number changed: three
// pointers of 8 bytes would give 24 / 8 = 3. The division is right for the array itself and not
// for a pointer to its first element.
inline constexpr size_t g_nSettingsStartupBatch = sizeof(g_apSettingsStartupBatch) / sizeof(g_apSettingsStartupBatch[0]);

// Declares the whole start-up batch; /Exporters/OnlinePublishing
// OutputFolder gets the application documents folder plus
// "_wqOnlinePublishExport_".
void tDeclareStartupSettings(tcProperties& set);
