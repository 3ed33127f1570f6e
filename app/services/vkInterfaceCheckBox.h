// Check boxes wired straight to a method of a command interface: each click
// calls the method with the box's new state first, then the arguments fixed
// when the link was made.
#pragma once

#include "scripting/vkInterfaces.h"

#include <string>
#include <vector>

class tcEvtHandlerTest;
class wxEvtHandler;

// Stores the variant-form call under the identifier in the handler's map
// (replacing an earlier link) and binds the check-box event of exactly that
// identifier on the box, or on the handler when no box is given. The
// identifier must be the box's own, also when the toolkit assigned it.
void LinkIDToInterfaceCallCheckBox(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pCheckBox,
                                   int nID, const std::string& sMethod, const std::vector<tcVariant>& aArgs);
