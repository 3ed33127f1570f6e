// The checked delete of the application contexts: a script may delete a
// context it made, never the program's own one, which lives as long as the
// process. Included by the generated unit (through lua/vkLuaAPITypes.h).
#pragma once

#include "lua/vkLuaEntries.h"

class tcAppContext;
class tcVantorAppContext;

void tLuaDeleteBound(tcAppContext* p);
void tLuaDeleteBound(tcVantorAppContext* p);
