// The settings keys of the main frame: its window position and size, the
// overlay window, the tabbed mode and the main toolbar.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_UserInterface_TabbedMode{L"/UserInterface", L"TabbedMode", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Use tabbed view mode for documents with two or more 'sections' (instead of e.g. totally hiding all but the current section in Expanded View mode). Split side-by-side view mode still applies if you turn off Expanded View mode."};
inline constexpr tsSettingKey SK_UserInterface_MainToolbarIconSize{L"/UserInterface", L"MainToolbarIconSize", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Preferred icon size in pixels (or if '0' use default auto-size)"};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_Window_x{L"/Window", L"x", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Main frame position (start-up reads, frame close writes)"};
inline constexpr tsSettingKey SK_Window_y{L"/Window", L"y", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Main frame position (start-up reads, frame close writes)"};
inline constexpr tsSettingKey SK_Window_width{L"/Window", L"width", tTYPE_INTEGER, L"780", tMETATYPE_UNSPECIFIED,
    L"Main frame size"};
inline constexpr tsSettingKey SK_Window_height{L"/Window", L"height", tTYPE_INTEGER, L"585", tMETATYPE_UNSPECIFIED,
    L"Main frame size"};
inline constexpr tsSettingKey SK_Window_maximized{L"/Window", L"maximized", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Main frame maximised"};
inline constexpr tsSettingKey SK_Window_StatusBar{L"/Window", L"StatusBar", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Status bar shown (written on frame close)"};
inline constexpr tsSettingKey SK_Window_Overlay_XPos{L"/Window/Overlay", L"XPos", tTYPE_INTEGER, L"-1", tMETATYPE_UNSPECIFIED,
    L"Overlay editor position"};
inline constexpr tsSettingKey SK_Window_Overlay_YPos{L"/Window/Overlay", L"YPos", tTYPE_INTEGER, L"-1", tMETATYPE_UNSPECIFIED,
    L"Overlay editor position"};
inline constexpr tsSettingKey SK_Window_Overlay_XSize{L"/Window/Overlay", L"XSize", tTYPE_INTEGER, L"500", tMETATYPE_UNSPECIFIED,
    L"Overlay editor size"};
inline constexpr tsSettingKey SK_Window_Overlay_YSize{L"/Window/Overlay", L"YSize", tTYPE_INTEGER, L"200", tMETATYPE_UNSPECIFIED,
    L"Overlay editor size"};
