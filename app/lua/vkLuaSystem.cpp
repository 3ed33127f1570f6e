/*
 * Casts type numbers to their enumerations only inside the known ranges, 0 to 3 and 0 to 7; other
 * numbers, such as -1 or 8, read as "?" instead.
 */
#include "lua/vkLuaSystem.h"

#include "foundation/vkProperties.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

std::wstring tLuaGetOSName(int) { return tGetOSName(tGetOSVersion()); }

bool tLuaShellExecute(wxString& sFile) { return tShellExecute(sFile, wxString()); }

std::wstring tLuaGetTypeName(int eType)
{
    return eType >= 0 && eType <= 3 ? tGetTypeName(static_cast<teVarType>(eType)) : std::wstring(L"?");
}

std::wstring tLuaGetMetatypeName(int eMetatype)
{
    return eMetatype >= 0 && eMetatype <= 7 ? tGetMetatypeName(static_cast<teMetatype>(eMetatype))
                                            : std::wstring(L"?");
}
