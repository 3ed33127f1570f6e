// The settings keys of compare and merge.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Compare_AttrTypesStrict{L"/Compare", L"AttrTypesStrict", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Attributes of different data types differ"};
// Name and default match what tCompareMergeAddPreferences registers. ReadCompareStateSettings
// reads the same path with its own fallback of false, so a rename or new default has to be made in
// all three places.
inline constexpr tsSettingKey SK_CompareMerge_CompareAttributesByName{L"/CompareMerge", L"CompareAttributesByName", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Compare attributes by name, not by order"};
// The default agrees with the initial value of m_bCompareElementTypeIDs, which is what MakeContext
// passes on to a comparison.
inline constexpr tsSettingKey SK_CompareMerge_CompareElementTypeIDs{L"/CompareMerge", L"CompareElementTypeIDs", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Different element type IDs differ"};
// Independent of the ID key above: MakeContext copies both flags, so either, both or neither may
// be on.
inline constexpr tsSettingKey SK_CompareMerge_CompareElementTypesByName{L"/CompareMerge", L"CompareElementTypesByName", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Different element names differ"};
inline constexpr tsSettingKey SK_CompareMerge_CompareNodeIDs{L"/CompareMerge", L"CompareNodeIDs", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Different node IDs differ"};
// When this is on, SortForWalk orders both lists by ID and returns before any term key is built,
// so headwords play no part in the matching.
inline constexpr tsSettingKey SK_CompareMerge_EntryListCompareEntriesByNodeID{L"/CompareMerge", L"EntryListCompareEntriesByNodeID", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Match entries by node ID instead of headword (always on for termbases)"};
inline constexpr tsSettingKey SK_CompareMerge_SkipDuplicateSubtreesDuringMerge{L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Skip duplicate sub-trees when merging"};

// ---- Entries read and written through the settings-file object

inline constexpr tsSettingKey SK_Compare_ShowOnlyInCurrent{L"/Compare", L"ShowOnlyInCurrent", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// The engine creates and counts one-sided items whatever this holds, so its totals don't depend on
// the check boxes.
inline constexpr tsSettingKey SK_Compare_ShowOnlyInOther{L"/Compare", L"ShowOnlyInOther", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// A pair counts as different when its nResult is not 0, whichever sign it has.
inline constexpr tsSettingKey SK_Compare_ShowDifferent{L"/Compare", L"ShowDifferent", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_ShowDifferentNewer{L"/Compare", L"ShowDifferentNewer", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_AutoSelect{L"/Compare", L"AutoSelect", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
inline constexpr tsSettingKey SK_Compare_DiffCounts{L"/Compare", L"DiffCounts", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// Same means a pair whose content comparison gave 0; equal keys alone are not enough.
inline constexpr tsSettingKey SK_Compare_ShowSame{L"/Compare", L"ShowSame", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
// Not the key that selects matching by node ID: ReadCompareStateSettings takes that from
// EntryListCompareEntriesByNodeID under the other path.
inline constexpr tsSettingKey SK_Compare_SameID{L"/Compare", L"SameID", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Compare window check boxes; written and flushed when the window's settings are saved"};
