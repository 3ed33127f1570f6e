// The settings keys of the preview and of the web layout engine.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Preview_MultipleStyleSetsColumnView{L"/Preview", L"MultipleStyleSetsColumnView", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"If multiple stylesets, display them in columns in the Preview Area instead of one below the other"};
// Default text is spelled both as ON/OFF and as true/false among these boolean entries, so
// whatever parses a tTYPE_BOOL default has to accept both spellings.
inline constexpr tsSettingKey SK_Preview_ShowWhitespace{L"/Preview", L"ShowWhitespace", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Show whitespace and paragraph markers (pilcrow symbols) in place of spaces, newlines, start of paragraph, etc."};
inline constexpr tsSettingKey SK_Preview_SmartPreview{L"/Preview", L"SmartPreview", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable experimental smart-preview. May require restart of application. Requires WebKit-based HTML component (see 'View / HTML provider/layout engine' menu option)."};
// Rendering a whole page makes the selected entry editable only while this switch and SmartPreview
// are both on; the refresh of a single entry tests this one alone.
inline constexpr tsSettingKey SK_Preview_EditPreview{L"/Preview", L"EditPreview", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable experimental editable-preview. May require restart of application. Requires WebKit-based HTML component (see 'View / HTML provider/layout engine' menu option)."};
// The error row of the preview builds a link that toggles this entry by its path and key as plain
// text. Renaming either here without changing that link would leave the link pointing at another
// setting.
inline constexpr tsSettingKey SK_Preview_RealTimeErrorChecks{L"/Preview", L"RealTimeErrorChecks", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If off, all real-time error checks will be disabled"};
// Has an effect only on an entry that is rendered for editing; other entries leave the generator's
// tag option untouched.
inline constexpr tsSettingKey SK_Preview_EditInPreviewShowEditTags{L"/Preview", L"EditInPreviewShowEditTags", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"For edit-in-preview, show in-preview element edit menu tags"};
inline constexpr tsSettingKey SK_Preview_NoPreviewHighlights{L"/Preview", L"NoPreviewHighlights", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Default: OFF. If ON, disables all in-Preview-Area highlighting of selected nodes, nodes being edited, or nodes the mouse cursor in Tree View is over"};
inline constexpr tsSettingKey SK_Preview_ShowOriginalSnapshot{L"/Preview", L"ShowOriginalSnapshot", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show the snapshot of original version of selected entry as you started making changes to it below the entry in the Preview Area"};
// The value passes through tClampMaxRefreshTime before use, so 0 does not mean an endless redraw:
// 0, negative values and values above 120000 all become 120000 milliseconds, while 1000 stays
// 1000.
inline constexpr tsSettingKey SK_Preview_MaxRefreshTime{L"/Preview", L"MaxRefreshTime", tTYPE_INTEGER, L"1000", tMETATYPE_UNSPECIFIED,
    L"If Preview Area is taking longer than this amount of time to redraw, then it stops displaying 'extras'. 0 disables. [Milliseconds]"};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_WebLayoutEngine_SelectedBrowserComponent{L"/WebLayoutEngine", L"SelectedBrowserComponent", tTYPE_INTEGER, L"", tMETATYPE_UNSPECIFIED,
    L"HTML component of the preview: the View menu writes 0, 1 or 2 and flushes; the preview reads it"};
