/*
 * Defines the build's constants; g_nMajorVersion matches the leading 15 of g_sVersionText.
 */
#include "services/vkEdition.h"

const wchar_t* const g_sEditionName = L"wqTerm";
const wchar_t* const g_sVendorName = L"Kelvora";
const wchar_t* const g_sVersionText = L"15.1.0.4810";
const int g_nMajorVersion = 15;
