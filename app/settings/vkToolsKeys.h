// The settings keys of the tools: conversion scripts, copy field, attribute
// to text, the reference resolver and the node sort.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_Custom_XSLT_ScriptFolder{L"/Custom/XSLT", L"ScriptFolder", tTYPE_STRING, L"", tMETATYPE_FOLDER,
    L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); to enable multi-pass, create subfolders in this folder named Pass001, Pass002 etc."};
inline constexpr tsSettingKey SK_Custom_XSLT_KeepOriginal{L"/Custom/XSLT", L"KeepOriginal", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If OFF, replaces the original entry with the final pass."};
inline constexpr tsSettingKey SK_Custom_XSLT_KeepAllPasses{L"/Custom/XSLT", L"KeepAllPasses", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If OFF, prune all intermediate passes, but still keep the final pass."};

// ---- Option set: declared by each tool before its dialog opens

inline constexpr tsSettingKey SK_CopyField_Element{L"/CopyField", L"Element", tTYPE_STRING, L"Lemma", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_Attribute{L"/CopyField", L"Attribute", tTYPE_STRING, L"LemmaSign", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery1{L"/CopyField", L"CopyFromQuery1", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery2{L"/CopyField", L"CopyFromQuery2", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_CopyFromQuery3{L"/CopyField", L"CopyFromQuery3", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_RegexExtract{L"/CopyField", L"RegexExtract", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_ConditionQuery{L"/CopyField", L"ConditionQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_ConditionMatch{L"/CopyField", L"ConditionMatch", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_TryAddListItemsToDTD{L"/CopyField", L"TryAddListItemsToDTD", tTYPE_BOOL, L"1", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_CopyField_UseFilters{L"/CopyField", L"UseFilters", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)"};
inline constexpr tsSettingKey SK_CopyField_CurrentSectionOnly{L"/CopyField", L"CurrentSectionOnly", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)"};
inline constexpr tsSettingKey SK_CopyField_AppendIfValueExists{L"/CopyField", L"AppendIfValueExists", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_Element{L"/ConvertAttributeToPCData", L"Element", tTYPE_STRING, L"TE", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_Attribute{L"/ConvertAttributeToPCData", L"Attribute", tTYPE_STRING, L"TE", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ConvertAttributeToPCData_UseFilters{L"/ConvertAttributeToPCData", L"UseFilters", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"Apply only to entries that pass the current filter, if any (if no filter, applies to all entries)"};
inline constexpr tsSettingKey SK_ReferenceResolver_Element{L"/ReferenceResolver", L"Element", tTYPE_STRING, L"ref", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Attribute{L"/ReferenceResolver", L"Attribute", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Type{L"/ReferenceResolver", L"Type", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Ref{L"/ReferenceResolver", L"Ref", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Homonym{L"/ReferenceResolver", L"Homonym", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateElement{L"/ReferenceResolver", L"CreateElement", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeType{L"/ReferenceResolver", L"CreateAttributeType", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeRef{L"/ReferenceResolver", L"CreateAttributeRef", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_CreateAttributeHomonym{L"/ReferenceResolver", L"CreateAttributeHomonym", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Skip{L"/ReferenceResolver", L"Skip", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsLink{L"/ReferenceResolver", L"FieldsLink", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsDest{L"/ReferenceResolver", L"FieldsDest", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_FieldsType{L"/ReferenceResolver", L"FieldsType", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_ReferenceResolver_Split{L"/ReferenceResolver", L"Split", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_Element{L"/Tool/NodeSort", L"Element", tTYPE_STRING, L"Subentry", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_Attribute{L"/Tool/NodeSort", L"Attribute", tTYPE_STRING, L"LemmaSign", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_tQuery{L"/Tool/NodeSort", L"tQuery", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_CurrentSectionOnly{L"/Tool/NodeSort", L"CurrentSectionOnly", tTYPE_BOOL, L"true", tMETATYPE_UNSPECIFIED,
    L"If document has multiple 'sections', apply to current section only (otherwise, apply to all sections)"};
inline constexpr tsSettingKey SK_Tool_NodeSort_DryRunOnly{L"/Tool/NodeSort", L"DryRunOnly", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Tool_NodeSort_TagEntries{L"/Tool/NodeSort", L"TagEntries", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
