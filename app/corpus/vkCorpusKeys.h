// The settings keys of the corpus and its search.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Corpus_GrabExampleSource{L"/Corpus", L"GrabExampleSource", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If enabled, the 'Paste Examples From wqCorpus' and Ctrl+F7 corpus commands for grabbing usage examples from corpus lines will also fill in the example 'Source' field based on the filename"};
// This pattern and the one for the example portion are separate settings, so either can be set
// without the other. The declaration does not check that the text is a valid regular expression;
// code that compiles it has to cope with a malformed one.
inline constexpr tsSettingKey SK_Corpus_RegexExtractTranslation{L"/Corpus", L"RegexExtractTranslation", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression here to extract the translation portion only."};
inline constexpr tsSettingKey SK_Corpus_RegexExtractExample{L"/Corpus", L"RegexExtractExample", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"[Optional / Advanced] If your corpus lines include a translation, you can specify a regular expression here to extract the example portion only."};
// The folder metatype marks this string as a folder path; the other keys here leave the metatype
// unspecified.
inline constexpr tsSettingKey SK_CorpusConfigure_LastFolderAddMulti{L"/CorpusConfigure", L"LastFolderAddMulti", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Remember last-used folder for adding multiple files"};

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_Corpus_Search_CaseSensitive{L"/Corpus/Search", L"CaseSensitive", tTYPE_BOOL, L"0", tMETATYPE_UNSPECIFIED,
    L"Case-sensitive search (default is case-insensitive)"};
// The booleans of this group default to digits, while GrabExampleSource above defaults to the word
// true, so both spellings occur as default text.
inline constexpr tsSettingKey SK_Corpus_Search_WholeWordOnlyBoundaryTags{L"/Corpus/Search", L"WholeWordOnlyBoundaryTags", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L"Whole word only search; disable to enable partial-string matching (by automatically adding regular expression word boundary tags at front/back of search query). This is the default."};
// The default is text even for an integer, and the declaration carries no range, so any limit has
// to be applied where the value is read.
inline constexpr tsSettingKey SK_Corpus_Search_MaxResults{L"/Corpus/Search", L"MaxResults", tTYPE_INTEGER, L"10000", tMETATYPE_UNSPECIFIED,
    L"Maximum number of results to display (too many may cause search to take long)"};
// A step of 1 returns each hit; with 5, one hit in five is returned, so 1,000 hits give 200.
inline constexpr tsSettingKey SK_Corpus_Search_SampleEveryNthResult{L"/Corpus/Search", L"SampleEveryNthResult", tTYPE_INTEGER, L"1", tMETATYPE_UNSPECIFIED,
    L"Return only every Nth result found - for a large corpus or common search word, increasing this value will give results from a broader spread across the corpus (instead of only mostly from the first few texts)"};
