// The system functions of the scripting API where a binding does more than
// forward: the program's own system name, the one-argument open, and the
// type names by number. Included by the generated unit and tests.
#pragma once

#include <string>

class wxString;

// The name of the program's system; the number given does not choose it.
std::wstring tLuaGetOSName(int nOS);
// Opens the file or address with the system's open command.
bool tLuaShellExecute(wxString& sFile);
std::wstring tLuaGetTypeName(int eType);
std::wstring tLuaGetMetatypeName(int eMetatype);
