// The settings keys of the stress test and the internal tests.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: self-test settings

inline constexpr tsSettingKey SK_StressTest_NumSectionsToCreate{L"/StressTest", L"NumSectionsToCreate", tTYPE_INTEGER, L"2", tMETATYPE_UNSPECIFIED,
    L"2=bilingual, 1=monolingual, etc."};
// Defaults are written as text whatever the type, so a number is spelled out in digits here. Being
// inline constexpr, a key is one object shared by the sources that include this header, not a copy
// in each.
inline constexpr tsSettingKey SK_StressTest_MaxEntries{L"/StressTest", L"MaxEntries", tTYPE_INTEGER, L"200000", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_MaxAttrLen{L"/StressTest", L"MaxAttrLen", tTYPE_INTEGER, L"100000", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_SuppressWxWidgetsAssertions{L"/StressTest", L"SuppressWxWidgetsAssertions", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
// The two keys under Checks spell their BOOL default as ON and the other switches as true or
// false, so code that reads the defaults has to accept both spellings.
inline constexpr tsSettingKey SK_StressTest_Checks_RefCacheChecks{L"/StressTest/Checks", L"RefCacheChecks", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Checks_RefCacheChecksDebugBreak{L"/StressTest/Checks", L"RefCacheChecksDebugBreak", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Fullscreen{L"/StressTest/Tests", L"Fullscreen", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
// Maximize and Minimize share one path and differ only in the key, so either can be turned off
// alone.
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
// The key Enable occurs under four paths: Exporters, Filters, SortBy and Replace. Only path and
// key together identify a setting, so a lookup by key alone would mix them up.
inline constexpr tsSettingKey SK_StressTest_Tests_Exporters_Enable{L"/StressTest/Tests/Exporters", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Filters_Enable{L"/StressTest/Tests/Filters", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_SortBy_Enable{L"/StressTest/Tests/SortBy", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_StressTest_Tests_Replace_Enable{L"/StressTest/Tests/Replace", L"Enable", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
// Off by default, so replacing existing files has to be chosen.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_OverwriteIfExists{L"/InternalTests/BulkExport", L"OverwriteIfExists", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoHTML{L"/InternalTests/BulkExport", L"DoHTML", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoText{L"/InternalTests/BulkExport", L"DoText", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L""};
// The one export format that is off by default; HTML and text are on.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoLua{L"/InternalTests/BulkExport", L"DoLua", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L""};
// The default is 0x7FFFFFFF, the largest signed 32-bit value: bits 0 to 30 are set and the sign
// bit is clear. A value of 5 would choose bits 0 and 2 only.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_DoTheseExportOptionFlags{L"/InternalTests/BulkExport", L"DoTheseExportOptionFlags", tTYPE_INTEGER, L"2147483647", tMETATYPE_UNSPECIFIED,
    L"One bit per export option flag; each chosen flag is exported once off and once on"};
// The backslashes are doubled for the C++ literal; the value itself has single ones. The last pair
// is the trailing separator that the description asks for, so a new default must keep it.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_InFolder{L"/InternalTests/BulkExport", L"InFolder", tTYPE_STRING, L"c:\\wqTest\\FILES\\", tMETATYPE_FOLDER,
    L"Folder searched recursively for documents; needs a trailing separator"};
// Since InFolder is searched recursively, an output folder placed below it would put the exported
// files inside the searched tree. The defaults are siblings.
inline constexpr tsSettingKey SK_InternalTests_BulkExport_OutFolder{L"/InternalTests/BulkExport", L"OutFolder", tTYPE_STRING, L"c:\\wqTest\\OUT\\", tMETATYPE_FOLDER,
    L"Output folder; needs a trailing separator"};
