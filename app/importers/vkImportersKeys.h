// The settings keys of the XML and TBX importers.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Importers_XML_AutoSort{L"/Importers/XML", L"AutoSort", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Default: ON] If OFF, disables auto-sort for new sections created during import so that entries for those sections will remain in the same order as the original XML"};
// A mixed content model in a DTD, such as (#PCDATA | Child1 | Child2)*, accepts its children in
// any order and number. That is how one relation per child can still hold the sequence Child1,
// Child2, Child1; the price is that the order is no longer checked.
inline constexpr tsSettingKey SK_Importers_XML_PreferPCDATAToSecondChild{L"/Importers/XML", L"PreferPCDATAToSecondChild", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"If true, prefer to 'turn element into' a PCDATA type instead of adding a second out-of-order child relation for the given element type (e.g. instead of two Child1 relations in a case like 'Parent->Child1,Child2,Child1', favor selecting PCDATA child option on Parent instead)"};
// The default is a bare comma with no space after it.
inline constexpr tsSettingKey SK_Importers_XML_StyleBetween{L"/Importers/XML", L"StyleBetween", tTYPE_STRING, L",", tMETATYPE_UNSPECIFIED,
    L"Default 'between' value for styles"};
inline constexpr tsSettingKey SK_Importers_XML_VisibleLogging{L"/Importers/XML", L"VisibleLogging", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Visible importer log"};
// This goes by lines, not by XML structure: where an element's text runs over several lines, the
// indentation of the later lines belongs to that text and is removed with the rest.
inline constexpr tsSettingKey SK_Importers_XML_RemoveLeadingWhitespace{L"/Importers/XML", L"RemoveLeadingWhitespace", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Preprocess: remove leading whitespace from each line"};
inline constexpr tsSettingKey SK_Importers_XML_CombineEntryLines{L"/Importers/XML", L"CombineEntryLines", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Preprocess: combine the lines of each entry into one line"};
// The tags are named as fixed texts, so a start tag that carries attributes is not one of them.
inline constexpr tsSettingKey SK_Importers_XML_StripEntryTags{L"/Importers/XML", L"StripEntryTags", tTYPE_BOOL, L"false", tMETATYPE_UNSPECIFIED,
    L"Preprocess: strip \"<Entry>\" and \"</Entry>\" from each line"};

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_Importers_TBX_MaxMemoryUsage64bit{L"/Importers/TBX", L"MaxMemoryUsage64bit", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Megabytes of memory use before loading stops; 0 = no limit"};
// With this on, a value of two lines, a and b, becomes a%nb.
inline constexpr tsSettingKey SK_Importers_TBX_ReplaceNewlinesWithOurPercentMarkup{L"/Importers/TBX", L"ReplaceNewlinesWithOurPercentMarkup", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Newlines become the %n markup"};
inline constexpr tsSettingKey SK_Importers_TBX_wqTermStructureConversions{L"/Importers/TBX", L"wqTermStructureConversions", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Structural conversions of TBX data"};
// Works together with LoadLanguageList. While this is on, the list has no say; turning it off
// narrows the load only once the list names codes, since an empty list also loads everything.
inline constexpr tsSettingKey SK_Importers_TBX_LoadAllLanguages{L"/Importers/TBX", L"LoadAllLanguages", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"Load every language"};
inline constexpr tsSettingKey SK_Importers_TBX_LoadLanguageList{L"/Importers/TBX", L"LoadLanguageList", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Comma-separated language codes to load when LoadAllLanguages is off; empty loads all"};
