// The settings keys of search and replace and of the duplicate finder.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_DuplicateFinder_CaseSensitive{L"/DuplicateFinder", L"CaseSensitive", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_DuplicateFinder_IgnorePunctuationFront{L"/DuplicateFinder", L"IgnorePunctuationFront", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"\"com\" equals \".com\""};
inline constexpr tsSettingKey SK_DuplicateFinder_IgnorePunctuationEnd{L"/DuplicateFinder", L"IgnorePunctuationEnd", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"\"word\" equals \"word:\""};
inline constexpr tsSettingKey SK_DuplicateFinder_IncludeDefinitions{L"/DuplicateFinder", L"IncludeDefinitions", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_DuplicateFinder_IncludePartOfSpeech{L"/DuplicateFinder", L"IncludePartOfSpeech", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Find_WholeWordOnly{L"/Find", L"WholeWordOnly", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Whole words only"};
inline constexpr tsSettingKey SK_Find_CaseSensitive{L"/Find", L"CaseSensitive", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Case-sensitive search"};
inline constexpr tsSettingKey SK_Find_RegularExpression{L"/Find", L"RegularExpression", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"The search text is a regular expression"};
inline constexpr tsSettingKey SK_Find_UpdateTimestamps{L"/Find", L"UpdateTimestamps", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Replacing updates the time stamps"};
inline constexpr tsSettingKey SK_Find_UpdateModifiedBy{L"/Find", L"UpdateModifiedBy", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Replacing updates the modified-by user"};
inline constexpr tsSettingKey SK_Find_UseFilters{L"/Find", L"UseFilters", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Search only entries that pass the current filter"};
inline constexpr tsSettingKey SK_Find_UseMasks{L"/Find", L"UseMasks", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"[BETA] Limit search to nodes that pass the current mask"};
inline constexpr tsSettingKey SK_Find_SearchMode{L"/Find", L"SearchMode", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Find_FilterMode{L"/Find", L"FilterMode", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"[BETA] 0=default; 2=Match only on actual NODES (elements) that pass the current filter [applies to normal default field search/replace mode only]"};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_Find_Recent_d{L"/Find", L"Recent%d", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"The last 20 search texts of the search-and-replace dialog, numbered from 0"};
