// The controller's start-up batch: the settings it declares when it starts,
// drawn from the keys each subsystem declares. The keys of the subsystems
// above the controller sit in settings, as the shell's do, so that the list
// reaches nothing above it. Start-up and the controller's preferences both
// declare this one list.
#pragma once

#include "compare/vkCompareKeys.h"
#include "corpus/vkCorpusKeys.h"
#include "importers/vkImportersKeys.h"
#include "preview/vkPreviewKeys.h"
#include "services/vkAIKeys.h"
#include "services/vkSectionKeys.h"
#include "settings/vkExportersKeys.h"
#include "settings/vkPanelsKeys.h"
#include "settings/vkProgramKeys.h"
#include "settings/vkSearchKeys.h"
#include "settings/vkShellKeys.h"
#include "settings/vkToolsKeys.h"
#include "settings/vkTreeKeys.h"

#include <cstddef>

// Who declares a row of the batch in the controller's preferences
// (CController::InitUserPreferenceProperties), in the order it runs them:
// its own groups of keys, and between them the AI, online publishing and
// compare and merge routines, which declare their rows themselves.
enum teStartupGroup
{
    // Its value is 0, so a row written with a key but no group lands here through zero
    // initialisation, and the code still compiles. Such a row would be declared at start-up yet
    // belong to none of the groups the preferences run. One row carries this tag on purpose:
    // SK_Exporters_XML_IndentWhitespace.
    tGROUP_STARTUP_ONLY,  // declared at start-up only
    // Six adjacent rows, from SK_OpenAI_APIKey to SK_OpenAI_ShowProgressDialog. Four other
    // SK_OpenAI keys and SK_AI_Servers carry tGROUP_OWN_A instead, so the tag, not the key's
    // prefix, tells which routine declares a row. Keep the tags in step with that routine when a
    // key moves in or out.
    tGROUP_AI,            // tDefineOpenAIPreferences
    // Ten rows in two runs of five, one on each side of the AI rows. The preferences run the AI
    // group first, while the start-up batch opens with five rows of this group, so the order of
    // these enumerators says nothing about the order of the table.
    tGROUP_OWN_A,
    // Twenty-two rows in four runs of 4, 3, 1 and 14, with rows of tGROUP_OWN_C and tGROUP_OWN_E
    // between them. Collecting a group therefore takes a scan of the whole table; stopping at the
    // first row with another tag would give only the four rows from SidePanelWidth to
    // ShowDeleteEntryButton.
    tGROUP_OWN_B,
    // Thirty-five adjacent rows, and here prefix and tag agree: every
    // SK_Exporters_OnlinePublishing key in the table has this tag and no other key does. Two of
    // them, IndexGen_Replacements and OutputFolder, take a value that is supplied when they are
    // declared, so passing on the key alone is not enough for those two.
    tGROUP_ONLINE,  // InitLocalSettings
    // The largest group, with 65 rows in four runs of 1, 8, 39 and 17. The third run ends just
    // before the start-up-only row, and the last one, from the SK_AttrWindow keys to the
    // SK_DuplicateFinder keys, comes after the tGROUP_OWN_D rows, although the preferences run
    // this group before that one.
    tGROUP_OWN_C,
    // Seven rows that close the table, covering SK_Compare_AttrTypesStrict and the SK_CompareMerge
    // keys. They are last at start-up but not in the preferences, where two of the controller's
    // own groups still follow.
    tGROUP_COMPARE,  // tCompareMergeAddPreferences
    // Twelve adjacent rows, from the SK_Importers_XML keys to the two SK_App keys. They sit
    // between the start-up-only row and the last run of tGROUP_OWN_C.
    tGROUP_OWN_D,
    // Six SK_UserInterface rows, at table indexes 20 to 21 and 26 to 29. The group runs last in
    // the preferences although its rows come early in the batch. Other SK_UserInterface keys
    // belong to tGROUP_OWN_B or tGROUP_OWN_C, so the prefix does not settle the group here either.
    tGROUP_OWN_E,
};

// tsStartupSetting is one row of the batch with the group that declares it.
struct tsStartupSetting
{
    // Not owned. The table is constexpr, so each address must be a constant expression, which
    // means a key has to be an object with static storage and not one created at run time. Copying
    // a row copies this pointer, and both rows then refer to the same key.
    const tsSettingKey* m_pKey;
    // Used to pick out rows for one group; it has no influence on a row's place in the batch,
    // which is its position in the array alone. A row holds a single group, so a key that two
    // routines declared would need a second row.
    teStartupGroup m_eGroup;
    // Lets a row be passed where a plain key pointer is expected, dropping the group on the way.
    // The conversion has limits: a variable declared with auto stays a row, and the arrow operator
    // does not work on a row, so use m_pKey there. As a member function, it leaves the struct an
    // aggregate, which the brace-initialised rows below depend on.
    constexpr operator const tsSettingKey*() const { return m_pKey; }
};

// The batch the controller declares when it starts, in its order (the AI
// settings first, online publishing and compare and merge last). The
// default of /Exporters/OnlinePublishing IndexGen Replacements is the online
// exporter's table, passed by its settings routine.
inline constexpr tsStartupSetting g_apSettingsStartupBatch[] = {
    {&SK_AI_Servers, tGROUP_OWN_A},
    {&SK_OpenAI_CustomPrompts, tGROUP_OWN_A},
    {&SK_OpenAI_AutoCreateEntries, tGROUP_OWN_A},
    {&SK_OpenAI_AutoSaveChanges, tGROUP_OWN_A},
    {&SK_OpenAI_MarkNewEntriesIncomplete, tGROUP_OWN_A},
    {&SK_OpenAI_APIKey, tGROUP_AI},
    {&SK_OpenAI_BatchMultiLineQueries, tGROUP_AI},
    {&SK_OpenAI_SleepMillisecondsBetweenBatchQueries, tGROUP_AI},
    {&SK_OpenAI_NoMessageBoxes, tGROUP_AI},
    {&SK_OpenAI_CopyToClipboard, tGROUP_AI},
    {&SK_OpenAI_ShowProgressDialog, tGROUP_AI},
    {&SK_EditOptions_DisableAutoSortElements, tGROUP_OWN_A},
    {&SK_Custom_XSLT_ScriptFolder, tGROUP_OWN_A},
    {&SK_Custom_XSLT_KeepOriginal, tGROUP_OWN_A},
    {&SK_Custom_XSLT_KeepAllPasses, tGROUP_OWN_A},
    {&SK_Snapshots_DiffStripPunctation, tGROUP_OWN_A},
    {&SK_UserInterface_Section_SidePanelWidth, tGROUP_OWN_B},
    {&SK_UserInterface_Section_PreviewWidth, tGROUP_OWN_B},
    {&SK_UserInterface_Section_EditPanelsHeight, tGROUP_OWN_B},
    {&SK_UserInterface_Section_ShowDeleteEntryButton, tGROUP_OWN_B},
    {&SK_UserInterface_Section_EntryListWidthCol0, tGROUP_OWN_E},
    {&SK_UserInterface_Section_EntryListWidthCol1, tGROUP_OWN_E},
    {&SK_UserInterface_ExpandedViewDefault, tGROUP_OWN_B},
    {&SK_UserInterface_ShowWordCount, tGROUP_OWN_B},
    {&SK_UserInterface_AutoCheckout, tGROUP_OWN_B},
    {&SK_UserInterface_TabbedMode, tGROUP_OWN_C},
    {&SK_UserInterface_MainToolbarIconSize, tGROUP_OWN_E},
    {&SK_UserInterface_PreviewToolbarIconSize, tGROUP_OWN_E},
    {&SK_UserInterface_AdvancedSearch, tGROUP_OWN_E},
    {&SK_UserInterface_Snapshots, tGROUP_OWN_E},
    {&SK_Preview_MultipleStyleSetsColumnView, tGROUP_OWN_B},
    {&SK_Preview_ShowWhitespace, tGROUP_OWN_C},
    {&SK_Preview_SmartPreview, tGROUP_OWN_C},
    {&SK_Preview_EditPreview, tGROUP_OWN_C},
    {&SK_Preview_RealTimeErrorChecks, tGROUP_OWN_C},
    {&SK_Preview_EditInPreviewShowEditTags, tGROUP_OWN_C},
    {&SK_Preview_NoPreviewHighlights, tGROUP_OWN_C},
    {&SK_Preview_ShowOriginalSnapshot, tGROUP_OWN_C},
    {&SK_Preview_MaxRefreshTime, tGROUP_OWN_C},
    {&SK_Find_WholeWordOnly, tGROUP_OWN_B},
    {&SK_Find_CaseSensitive, tGROUP_OWN_B},
    {&SK_Find_RegularExpression, tGROUP_OWN_B},
    {&SK_Find_UpdateTimestamps, tGROUP_OWN_B},
    {&SK_Find_UpdateModifiedBy, tGROUP_OWN_B},
    {&SK_Find_UseFilters, tGROUP_OWN_B},
    {&SK_Find_UseMasks, tGROUP_OWN_B},
    {&SK_Find_SearchMode, tGROUP_OWN_B},
    {&SK_Find_FilterMode, tGROUP_OWN_B},
    {&SK_Corpus_GrabExampleSource, tGROUP_OWN_B},
    {&SK_Corpus_RegexExtractTranslation, tGROUP_OWN_B},
    {&SK_Corpus_RegexExtractExample, tGROUP_OWN_B},
    {&SK_CorpusConfigure_LastFolderAddMulti, tGROUP_OWN_B},
    {&SK_UserInterface_NewEntry_PreserveEmptyColumns, tGROUP_OWN_B},
    {&SK_TreeView_LetterShortcuts, tGROUP_OWN_C},
    {&SK_TreeView_ShowNumberingAsLetters, tGROUP_OWN_C},
    {&SK_TreeView_AttributeSeparator, tGROUP_OWN_C},
    {&SK_TreeView_ShowMaskedItemsBold, tGROUP_OWN_C},
    {&SK_TreeView_NoIntelliCollapse, tGROUP_OWN_C},
    {&SK_TreeView_MaxDepth, tGROUP_OWN_C},
    {&SK_Exporters_HTML_GenerateIndex, tGROUP_OWN_C},
    {&SK_Exporters_HTML_GenerateHTMLHeader, tGROUP_OWN_C},
    {&SK_Exporters_HTML_FilenameQuery, tGROUP_OWN_C},
    {&SK_Exporters_HTML_OverridePathImages, tGROUP_OWN_C},
    {&SK_Exporters_HTML_Sounds_OverridePathSounds, tGROUP_OWN_C},
    {&SK_Exporters_HTML_Sounds_AudioTag, tGROUP_OWN_C},
    {&SK_Exporters_HTML_Sounds_AudioTagNoDownload, tGROUP_OWN_C},
    {&SK_Exporters_HTML_Sounds_AudioTagControls, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_GenerateParagraphStyles, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_OutputPlainWithDirectionTag, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_SplitIntoNFiles, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_SplitIntoFilesOfNEntriesEach, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_Direction_OutputRTLMarkersAtCharStyles, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_Direction_OutputLTRMarkersAtCharStyles, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_Direction_OutputBothDirectionMarkersWithCharStyles, tGROUP_OWN_C},
    {&SK_Exporters_RichTextFormat_Direction_OutputZeroWidthNonJoiner, tGROUP_OWN_C},
    {&SK_Exporters_XMLFormatted_ExportEntryID, tGROUP_OWN_C},
    {&SK_Exporters_XMLFormatted_ExportReferenceTargets, tGROUP_OWN_C},
    {&SK_Exporters_Options_ExportAllStyleSets, tGROUP_OWN_C},
    {&SK_Exporters_Options_OutputEntryID, tGROUP_OWN_C},
    {&SK_Exporters_DataOptions_UseFilters, tGROUP_OWN_C},
    {&SK_Exporters_DataOptions_IncludeIncomplete, tGROUP_OWN_C},
    {&SK_Exporters_FormatOptions_IncompleteMarker, tGROUP_OWN_C},
    {&SK_Exporters_FormatOptions_Timestamps, tGROUP_OWN_C},
    {&SK_Exporters_FormatOptions_UserNames, tGROUP_OWN_C},
    {&SK_Exporters_FormatOptions_Notes, tGROUP_OWN_C},
    {&SK_Exporters_RTF_RunningHeader, tGROUP_OWN_C},
    {&SK_Exporters_RTF_Colors, tGROUP_OWN_C},
    {&SK_Exporters_RTF_OpenFile, tGROUP_OWN_C},
    {&SK_Exporters_RTF_SplitAlphabet, tGROUP_OWN_C},
    {&SK_Exporters_RTF_GroupConsecutiveParagraphBorders, tGROUP_OWN_C},
    {&SK_Exporters_XML_OutputElementIDs, tGROUP_OWN_C},
    {&SK_Exporters_XML_SingleCombinedTopLevelElement, tGROUP_OWN_C},
    {&SK_Exporters_XML_IndentWhitespace, tGROUP_STARTUP_ONLY},
    {&SK_Importers_XML_AutoSort, tGROUP_OWN_D},
    {&SK_Importers_XML_PreferPCDATAToSecondChild, tGROUP_OWN_D},
    {&SK_Importers_XML_StyleBetween, tGROUP_OWN_D},
    {&SK_Importers_XML_VisibleLogging, tGROUP_OWN_D},
    {&SK_Importers_XML_RemoveLeadingWhitespace, tGROUP_OWN_D},
    {&SK_Importers_XML_CombineEntryLines, tGROUP_OWN_D},
    {&SK_Importers_XML_StripEntryTags, tGROUP_OWN_D},
    {&SK_TermDisplay_SynonymsAsXRefs, tGROUP_OWN_D},
    {&SK_TermDisplay_ReferenceArrowString, tGROUP_OWN_D},
    {&SK_Output_ShowSenseNumbersIfAllSensesReferenced, tGROUP_OWN_D},
    {&SK_App_UseBetaSearchIndex, tGROUP_OWN_D},
    {&SK_App_UseNewerEditController, tGROUP_OWN_D},
    {&SK_AttrWindow_ShowNewBoxes, tGROUP_OWN_C},
    {&SK_AttrWindow_GroupFields, tGROUP_OWN_C},
    {&SK_AttrWindow_BoldHeadings, tGROUP_OWN_C},
    {&SK_AttrWindow_BoldLabels, tGROUP_OWN_C},
    {&SK_AttrWindow_ShowFixedAttributes, tGROUP_OWN_C},
    {&SK_AttrWindow_ShowFixedScriptAttributes, tGROUP_OWN_C},
    {&SK_AttrWindow_EditNumberingAsLetters, tGROUP_OWN_C},
    {&SK_AttrWindow_ShowHeadingHierarchy, tGROUP_OWN_C},
    {&SK_AttrWindow_TextLabelWidth, tGROUP_OWN_C},
    {&SK_AttrWindow_MaxRebuildTime, tGROUP_OWN_C},
    {&SK_SectionSearch_ResultsPerPage, tGROUP_OWN_C},
    {&SK_SectionSearch_UseFilters, tGROUP_OWN_C},
    {&SK_DuplicateFinder_CaseSensitive, tGROUP_OWN_C},
    {&SK_DuplicateFinder_IgnorePunctuationFront, tGROUP_OWN_C},
    {&SK_DuplicateFinder_IgnorePunctuationEnd, tGROUP_OWN_C},
    {&SK_DuplicateFinder_IncludeDefinitions, tGROUP_OWN_C},
    {&SK_DuplicateFinder_IncludePartOfSpeech, tGROUP_OWN_C},
    {&SK_Exporters_OnlinePublishing_StyleSet, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_TitleID, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_EntryIDBase, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_EntryIDMax, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_BatchSize, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_EntryIDQuery, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_TitleIDQuery, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_OverridePathImages, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Sounds_OverridePathSounds, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_OutputDropTables, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_OutputCreateTables, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_OutputDeleteEntries, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_UpdateIndexes, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Charset, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_TableCharset, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_TableCollation, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_PublishURL, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Sounds_AudioTag, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Sounds_AudioTagNoDownload, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Sounds_AudioTagControls, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_OutputFolder, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_TablePrefix, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_StopWords, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_IndexGen_Prefixes, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_IndexGen_Suffixes, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_IndexGen_Replacements, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_IndexGen_MinScorePercent, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Tables_GenerateTableList, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Tables_GenerateTableFullText, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Tables_GenerateTableReverseIndex, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Tables_GenerateTableRefs, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_HTMLGen_UseCSS, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_HTMLGen_AlwaysOutputClassNames, tGROUP_ONLINE},
    {&SK_Exporters_OnlinePublishing_Events_OnExport_LuaScript, tGROUP_ONLINE},
    {&SK_Compare_AttrTypesStrict, tGROUP_COMPARE},
    {&SK_CompareMerge_CompareAttributesByName, tGROUP_COMPARE},
    {&SK_CompareMerge_CompareElementTypeIDs, tGROUP_COMPARE},
    {&SK_CompareMerge_CompareElementTypesByName, tGROUP_COMPARE},
    {&SK_CompareMerge_CompareNodeIDs, tGROUP_COMPARE},
    {&SK_CompareMerge_EntryListCompareEntriesByNodeID, tGROUP_COMPARE},
    {&SK_CompareMerge_SkipDuplicateSubtreesDuringMerge, tGROUP_COMPARE}};
// Follows the table by itself when rows are added or removed. With 8-byte pointers and a 4-byte
// enum, a row is padded to 16 bytes, so 164 rows take 2624 bytes and 2624 / 16 gives 164, with 163
// as the last valid index. The division works only on the array itself: inside a function that
// receives the table as a pointer, sizeof would measure the pointer, so pass this count along with
// it.
inline constexpr size_t g_nSettingsStartupBatch = sizeof(g_apSettingsStartupBatch) / sizeof(g_apSettingsStartupBatch[0]);

// Declares the whole start-up batch; /Exporters/OnlinePublishing
// OutputFolder gets the application documents folder plus
// "_wqOnlinePublishExport_".
void tDeclareStartupSettings(tcProperties& set);

// Declares the rows of the batch that one of the controller's own groups
// declares, in the batch's order.
void tDeclareStartupGroup(tcProperties& set, teStartupGroup eGroup);
