// The settings keys of the section windows (their panes, the new-entry
// columns, the snapshots and the display of terms). They sit beside the
// section-window face so that the folders below the section windows can
// name them.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// The snapshot diff removes punctuation before comparing; mirrors the
// setting /Snapshots DiffStripPunctation.
extern bool g_bSnapshotDiffStripPunctuation;

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_EditOptions_DisableAutoSortElements{L"/EditOptions", L"DisableAutoSortElements", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
// The key is spelled DiffStripPunctation, unlike the variable that mirrors it. Stored files hold
// this spelling, so changing it would leave saved choices unread and bring back the default OFF.
inline constexpr tsSettingKey SK_Snapshots_DiffStripPunctation{L"/Snapshots", L"DiffStripPunctation", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Strip common punctuation characters for purposes of showing differences"};
// An absolute width, unlike the two proportions that follow. It is taken off the window's width
// before the preview's share is worked out, so a change here also changes the preview's pixels.
inline constexpr tsSettingKey SK_UserInterface_Section_SidePanelWidth{L"/UserInterface/Section", L"SidePanelWidth", tTYPE_INTEGER, L"140", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of the main entry list side panel"};
// With the default side panel of 140, a window 1140 wide leaves 1000, of which 0.55 gives the
// preview 550. Shrunk to 640 it leaves 500 and the preview gets 275, while the stored value stays
// 0.55.
inline constexpr tsSettingKey SK_UserInterface_Section_PreviewWidth{L"/UserInterface/Section", L"PreviewWidth", tTYPE_DOUBLE, L"0.55", tMETATYPE_UNSPECIFIED,
    L"Preview Area relative width from right side [0.05..0.95] as proportion of width of 'section' window, minus the width of the 'side panel' at left (e.g. 0.5 means '50% of width excluding side panel'). We use a 'double' rather than 'integer' width so that we can resize subwindows proportionally when the main window size changes without 'losing' info on the relative proportions that were in place immediately after the initial sash drag, when e.g. making the window very small then large again."};
// Measured from the bottom against the whole height, with nothing subtracted first: at a height of
// 1000, 0.6 gives the panels 600 and leaves 400 above them.
inline constexpr tsSettingKey SK_UserInterface_Section_EditPanelsHeight{L"/UserInterface/Section", L"EditPanelsHeight", tTYPE_DOUBLE, L"0.6", tMETATYPE_UNSPECIFIED,
    L"Notebook 'tools and attributes' relative height from bottom [0.05..0.95] as proportion of height of 'section' window (e.g. 0.5 means '50% of height'). We use a 'double' rather than 'integer' width so that we can resize subwindows proportionally when the main window size changes without 'losing' info on the relative proportions that were in place immediately after the initial sash drag, when e.g. making the window very small then large again."};
inline constexpr tsSettingKey SK_UserInterface_Section_ShowDeleteEntryButton{L"/UserInterface/Section", L"ShowDeleteEntryButton", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show the delete-entry button"};
// The 0 is a marker, not a width: a column can't be stored as zero pixels wide. Each column has
// its own key, so resetting one leaves the other's width alone.
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListWidthCol0{L"/UserInterface/Section", L"EntryListWidthCol0", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of Entry List column [user preference]. 0 means reset to default width."};
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListWidthCol1{L"/UserInterface/Section", L"EntryListWidthCol1", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of Entry List column [user preference]. 0 means reset to default width."};
// An integer and not a BOOL because there are three states; read as a switch, 1 and 2 would become
// the same.
inline constexpr tsSettingKey SK_UserInterface_ExpandedViewDefault{L"/UserInterface", L"ExpandedViewDefault", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Expanded View: 0 = off by default, 1 = on by default, 2 = remember last setting for each document"};
inline constexpr tsSettingKey SK_UserInterface_ShowWordCount{L"/UserInterface", L"ShowWordCount", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Word count of the selected entry"};
// OFF by default, so checking out without a warning is something the user has to choose.
inline constexpr tsSettingKey SK_UserInterface_AutoCheckout{L"/UserInterface", L"AutoCheckout", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Advanced users] Automatically check out without warning when you start editing an entry with network data sources such as ODBC"};
// As with the column widths, 0 stands for automatic and not for a size.
inline constexpr tsSettingKey SK_UserInterface_PreviewToolbarIconSize{L"/UserInterface", L"PreviewToolbarIconSize", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Preferred icon size in pixels (or if '0' use default auto-size)"};
// Declared as an integer, as is the Snapshots key below, so a reader should not take it for a BOOL
// or assume that 0 and 1 are its only values.
inline constexpr tsSettingKey SK_UserInterface_AdvancedSearch{L"/UserInterface", L"AdvancedSearch", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_UserInterface_Snapshots{L"/UserInterface", L"Snapshots", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
// The sense is negative: the default 0 means that the warning is shown. The three DontShow keys
// are separate, so silencing one warning leaves the other two in place.
inline constexpr tsSettingKey SK_UserInterface_DontShowMissingFontsWarning{L"/UserInterface", L"DontShowMissingFontsWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
inline constexpr tsSettingKey SK_UserInterface_DontShowFullscreenWarning{L"/UserInterface", L"DontShowFullscreenWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
inline constexpr tsSettingKey SK_UserInterface_DontShowDTDEditorOpenWarning{L"/UserInterface", L"DontShowDTDEditorOpenWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
// For an entry with the synonyms A, B and C, on shows the full entry at A and short references to
// it at B and C; off shows the full entry three times.
inline constexpr tsSettingKey SK_TermDisplay_SynonymsAsXRefs{L"/TermDisplay", L"SynonymsAsXRefs", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If on, the second synonym onwards within an entry will be displayed as an automatically-generated special 'cross-reference entry' to the main entry. If off, the full entry is duplicated."};
// The spaces around the arrow belong to the value and keep it apart from the words on either side;
// a user's own string has to bring its own. It has no effect while SynonymsAsXRefs is off.
inline constexpr tsSettingKey SK_TermDisplay_ReferenceArrowString{L"/TermDisplay", L"ReferenceArrowString", tTYPE_STRING, L" → ", tMETATYPE_UNSPECIFIED,
    L"If SynonymsAsXRefs is on, then use this string for the automatically-generated cross-reference text (typically a rightwards arrow)"};
// Being local to the computer, it can make the same document show different reference text on two
// machines.
inline constexpr tsSettingKey SK_Output_ShowSenseNumbersIfAllSensesReferenced{L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show target sense numbers of cross-referenced senses always, even if only one target sense, or all visible target senses are referenced [Setting is saved local to computer, not in document] [Default: ON]"};
// Removal shifts every later column to the left. For 'a##b#c', ON keeps a, b and c in columns 1, 3
// and 4; OFF puts them in 1, 2 and 3, so b and c land in other languages.
inline constexpr tsSettingKey SK_UserInterface_NewEntry_PreserveEmptyColumns{L"/UserInterface/NewEntry", L"PreserveEmptyColumns", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[wqTerm] Specifies whether to preserve or remove empty columns when using multiple columns (i.e. separated by tab or #) to immediately specify multiple terms/translations at once (e.g. if you enter 'cat#kat##katse', then if this option is ticked, the empty column at '##' will cause 'katse' to be mapped to the 4th language in your wqTerm document; if unticked, 'katse' will be mapped to the 3rd language)"};
