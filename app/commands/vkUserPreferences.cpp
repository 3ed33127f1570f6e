#include "commands/vkController.h"

#include "commands/Section_Interface.h"
#include "commands/vkCommandSwitches.h"
#include "compare/vkCompareEngine.h"
#include "exporters/OnlinePublishingOptions.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkLog.h"
#include "foundation/vkProperties.h"
#include "model/vkReference.h"
#include "options/vkOptions.h"
#include "options/vkSettingsKeys.h"
#include "services/vkAISettings.h"

#include <initializer_list>

namespace
{
void tDeclareAll(tcProperties& options, std::initializer_list<const tsSettingKey*> apKeys)
{
    for (const tsSettingKey* pKey : apKeys)
        tDeclareSetting(options, *pKey);
}

bool tMirror(const tcProperties& options, const tsSettingKey& key, bool bDefault)
{
    return options.GetBool(key.m_sPath, key.m_sKey, bDefault);
}
}  // namespace

void CController::InitUserPreferenceProperties(tcProperties& options)
{
    tcLog::Log("InitUserPreferenceProperties");

    tDefineOpenAIPreferences(&options);

    tDeclareAll(options, {&SK_AI_Servers, &SK_OpenAI_CustomPrompts, &SK_OpenAI_AutoCreateEntries,
                          &SK_OpenAI_AutoSaveChanges, &SK_OpenAI_MarkNewEntriesIncomplete,
                          &SK_EditOptions_DisableAutoSortElements, &SK_Custom_XSLT_ScriptFolder,
                          &SK_Custom_XSLT_KeepOriginal, &SK_Custom_XSLT_KeepAllPasses,
                          &SK_Snapshots_DiffStripPunctation});
    g_bSnapshotDiffStripPunctuation = tMirror(options, SK_Snapshots_DiffStripPunctation, false);

    tDeclareAll(options,
                {&SK_UserInterface_Section_SidePanelWidth, &SK_UserInterface_Section_PreviewWidth,
                 &SK_UserInterface_Section_EditPanelsHeight, &SK_UserInterface_Section_ShowDeleteEntryButton,
                 &SK_UserInterface_ExpandedViewDefault, &SK_UserInterface_ShowWordCount,
                 &SK_UserInterface_AutoCheckout, &SK_Preview_MultipleStyleSetsColumnView,
                 &SK_UserInterface_NewEntry_PreserveEmptyColumns, &SK_Find_WholeWordOnly, &SK_Find_CaseSensitive,
                 &SK_Find_RegularExpression, &SK_Find_UpdateTimestamps, &SK_Find_UpdateModifiedBy,
                 &SK_Find_UseFilters, &SK_Find_UseMasks, &SK_Find_SearchMode, &SK_Find_FilterMode,
                 &SK_Corpus_GrabExampleSource, &SK_Corpus_RegexExtractTranslation, &SK_Corpus_RegexExtractExample,
                 &SK_CorpusConfigure_LastFolderAddMulti});

    InitLocalSettings(options);

    tDeclareAll(options, {&SK_TreeView_LetterShortcuts,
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
                          &SK_Exporters_XMLFormatted_ExportEntryID,
                          &SK_Exporters_XMLFormatted_ExportReferenceTargets,
                          &SK_Exporters_RichTextFormat_Direction_OutputRTLMarkersAtCharStyles,
                          &SK_Exporters_RichTextFormat_Direction_OutputLTRMarkersAtCharStyles,
                          &SK_Exporters_RichTextFormat_Direction_OutputBothDirectionMarkersWithCharStyles,
                          &SK_Exporters_RichTextFormat_Direction_OutputZeroWidthNonJoiner,
                          &SK_UserInterface_TabbedMode,
                          &SK_Preview_ShowWhitespace,
                          &SK_Preview_SmartPreview,
                          &SK_Preview_EditPreview,
                          &SK_Preview_RealTimeErrorChecks,
                          &SK_Preview_EditInPreviewShowEditTags,
                          &SK_Preview_NoPreviewHighlights,
                          &SK_Preview_ShowOriginalSnapshot,
                          &SK_Preview_MaxRefreshTime,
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
                          &SK_Exporters_Options_ExportAllStyleSets,
                          &SK_Exporters_Options_OutputEntryID,
                          &SK_Exporters_DataOptions_UseFilters,
                          &SK_Exporters_DataOptions_IncludeIncomplete,
                          &SK_Exporters_FormatOptions_IncompleteMarker,
                          &SK_Exporters_FormatOptions_Timestamps,
                          &SK_Exporters_FormatOptions_UserNames,
                          &SK_Exporters_FormatOptions_Notes,
                          &SK_Exporters_XML_OutputElementIDs,
                          &SK_Exporters_XML_SingleCombinedTopLevelElement,
                          &SK_DuplicateFinder_CaseSensitive,
                          &SK_DuplicateFinder_IgnorePunctuationFront,
                          &SK_DuplicateFinder_IgnorePunctuationEnd,
                          &SK_DuplicateFinder_IncludeDefinitions,
                          &SK_DuplicateFinder_IncludePartOfSpeech,
                          &SK_Exporters_RTF_RunningHeader,
                          &SK_Exporters_RTF_Colors,
                          &SK_Exporters_RTF_OpenFile,
                          &SK_Exporters_RTF_SplitAlphabet,
                          &SK_Exporters_RTF_GroupConsecutiveParagraphBorders});

    tCompareMergeAddPreferences(&options);

    tDeclareAll(options, {&SK_Importers_XML_AutoSort, &SK_Importers_XML_PreferPCDATAToSecondChild,
                          &SK_Importers_XML_StyleBetween, &SK_Importers_XML_VisibleLogging,
                          &SK_Importers_XML_RemoveLeadingWhitespace, &SK_Importers_XML_CombineEntryLines,
                          &SK_Importers_XML_StripEntryTags, &SK_TermDisplay_SynonymsAsXRefs,
                          &SK_TermDisplay_ReferenceArrowString, &SK_Output_ShowSenseNumbersIfAllSensesReferenced});
    g_bShowSenseNumbersIfAllSensesReferenced = tMirror(options, SK_Output_ShowSenseNumbersIfAllSensesReferenced, true);
    tDeclareSetting(options, SK_App_UseBetaSearchIndex);
    g_bUseSearchIndex = tMirror(options, SK_App_UseBetaSearchIndex, false);
    tDeclareSetting(options, SK_App_UseNewerEditController);
    g_bUseNewEditController = tMirror(options, SK_App_UseNewerEditController, true);

    tDeclareAll(options, {&SK_UserInterface_Section_EntryListWidthCol0, &SK_UserInterface_Section_EntryListWidthCol1,
                          &SK_UserInterface_MainToolbarIconSize, &SK_UserInterface_PreviewToolbarIconSize,
                          &SK_UserInterface_AdvancedSearch, &SK_UserInterface_Snapshots});

    GetSomeSettingsFromOptions(g_Options, options);
}
