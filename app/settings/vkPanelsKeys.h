// The settings keys of the attribute window and the section search panel.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_AttrWindow_ShowNewBoxes{L"/AttrWindow", L"ShowNewBoxes", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show special 'new' boxes under Attributes (F1)"};
// "ON" is only the declared text. Once an entry is read from the file, OnPropertyAdded holds the
// value as "true" or "false", so code must test it through GetBool and not compare the text with
// "ON".
inline constexpr tsSettingKey SK_AttrWindow_GroupFields{L"/AttrWindow", L"GroupFields", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Group configured related text fields on single rows under Attributes (F1)"};
// A change is written and the change handlers are told at once, even though an open document may
// go on showing the old style of heading.
inline constexpr tsSettingKey SK_AttrWindow_BoldHeadings{L"/AttrWindow", L"BoldHeadings", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Show headings in bold under Attributes (F1). Setting may require re-opening the document."};
inline constexpr tsSettingKey SK_AttrWindow_BoldLabels{L"/AttrWindow", L"BoldLabels", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show labels in bold under Attributes (F1). Setting may require re-opening the document."};
inline constexpr tsSettingKey SK_AttrWindow_ShowFixedAttributes{L"/AttrWindow", L"ShowFixedAttributes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show 'fixed value' (read-only) attributes under Attributes (F1) (except 'fixed script attribute values', which are controlled by a separate setting)."};
inline constexpr tsSettingKey SK_AttrWindow_ShowFixedScriptAttributes{L"/AttrWindow", L"ShowFixedScriptAttributes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Show 'fixed script attribute values' under Attributes (F1)."};
inline constexpr tsSettingKey SK_AttrWindow_EditNumberingAsLetters{L"/AttrWindow", L"EditNumberingAsLetters", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Allow display and edit of integer attributes based on numbering scheme (e.g. letters) defined in Styles system instead of underlying numberical value under Attributes (F1)"};
inline constexpr tsSettingKey SK_AttrWindow_ShowHeadingHierarchy{L"/AttrWindow", L"ShowHeadingHierarchy", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta/Experimental] Show element nesting hierarchy for element headings instead of only the element name itself (e.g. Grandparent/Parent/Element)"};
// A stored number may have blanks around it, but "90px" does not convert. The declared 90 is then
// used and written over that entry, unlike a yes/no entry, whose unreadable text is left in the
// file.
inline constexpr tsSettingKey SK_AttrWindow_TextLabelWidth{L"/AttrWindow", L"TextLabelWidth", tTYPE_INTEGER, L"90", tMETATYPE_UNSPECIFIED,
    L"Width in pixels of left-side edit control labels under Attributes (F1)."};
// The default of 6000 is six seconds. The option set applies no range, so any whole number in the
// file reaches the code that reads this setting.
inline constexpr tsSettingKey SK_AttrWindow_MaxRebuildTime{L"/AttrWindow", L"MaxRebuildTime", tTYPE_INTEGER, L"6000", tMETATYPE_UNSPECIFIED,
    L"If attributes windows is taking longer than this amount of time to rebuild, then stop. [Milliseconds]"};
inline constexpr tsSettingKey SK_SectionSearch_ResultsPerPage{L"/SectionSearch", L"ResultsPerPage", tTYPE_INTEGER, L"200", tMETATYPE_UNSPECIFIED,
    L"Maximum number of results to display at a time (use/increase with caution)"};
// "true" and "ON" mean the same to the yes/no reader. A later change is written to the file as 1
// or 0, whichever spelling stood there before.
inline constexpr tsSettingKey SK_SectionSearch_UseFilters{L"/SectionSearch", L"UseFilters", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Search only entries that pass the current filter"};
