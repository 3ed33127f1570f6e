// Edition, vendor and version of this build.
#pragma once

extern const wchar_t* const g_sEditionName;
extern const wchar_t* const g_sVendorName;
extern const wchar_t* const g_sVersionText;
extern const int g_nMajorVersion;
