// The settings keys of the tree view.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_TreeView_LetterShortcuts{L"/TreeView", L"LetterShortcuts", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Enable shortcut keys beyond 1..9 using alphabetic characters for 'Add' shortcuts"};
// The fourth field is the default, and it is text whatever the type: switches in this file spell
// it false, OFF, true or 0, and the integer below is L"3".
inline constexpr tsSettingKey SK_TreeView_ShowNumberingAsLetters{L"/TreeView", L"ShowNumberingAsLetters", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show integer attributes in the Tree View using the numbering scheme defined in the current Styles"};
// The space after the comma belongs to the value: two attribute values a and b show as "a, b".
inline constexpr tsSettingKey SK_TreeView_AttributeSeparator{L"/TreeView", L"AttributeSeparator", tTYPE_STRING, L", ", tMETATYPE_UNSPECIFIED,
    L"Display this string between attribute values in Tree View"};
// Unlike the other switches in this file, this one starts out on.
inline constexpr tsSettingKey SK_TreeView_ShowMaskedItemsBold{L"/TreeView", L"ShowMaskedItemsBold", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Show masked (excluded) elements in bold in the Tree View"};
// Negative sense: OFF leaves smart-collapse working, and turning it on expands everything.
inline constexpr tsSettingKey SK_TreeView_NoIntelliCollapse{L"/TreeView", L"NoIntelliCollapse", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Always expand elements, i.e. disable 'smart-collapse' of certain configured elements"};
// The range stands only in the description, as no field holds the bounds 1 and 100 as numbers. The
// default is written twice, so a change to L"3" must also change the closing "Default: 3."
inline constexpr tsSettingKey SK_TreeView_MaxDepth{L"/TreeView", L"MaxDepth", tTYPE_INTEGER, L"3", tMETATYPE_UNSPECIFIED,
    L"[Advanced] Maximum hierarchy depth for Tree View right-click 'add element' commands. Warning: Setting this too high can make Tree View right-click slow, though this depends entirely on your particular document's structure (DTD) - for many documents, higher values may be perfectly fine or desirable. Range: [1 - 100]. Default: 3."};

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_UserInterface_TreeView_DontShowNodeDeleteWarning{L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Don't show warning every time"};
// Also negative: OFF shows the message. The path starts with /Warnings, not /UserInterface as for
// the delete warning.
inline constexpr tsSettingKey SK_Warnings_TreeView_DontShowDragDropDisabledMessage{L"/Warnings/TreeView", L"DontShowDragDropDisabledMessage", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Don't show message every time"};
