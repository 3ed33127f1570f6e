// The callbacks of an IO type that the menu tests register only to be
// listed: it makes no data source and selects nothing.
#pragma once

#include <string>

class tcIO;

namespace qmenus
{
inline tcIO* AllocateNothing() { return nullptr; }
inline bool SelectNothing(std::wstring&) { return false; }
}
