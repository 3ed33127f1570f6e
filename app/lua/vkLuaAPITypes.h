// What the generated unit of the scripting API (api.pkg) includes: the bound
// classes, the glue of every binding, the constants and the list classes.
// Included only by the generated unit and by hand-written bindings.
#pragma once

#include "lua/vkLuaBindingSupport.h"
#include "lua/vkLuaConstants.h"
#include "lua/vkLuaLists.h"
#include "lua/vkLuaNodeBindings.h"

#include "foundation/vkRegEx.h"
#include "model/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkClone.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "options/vkFieldLists.h"
#include "scripting/vkLuaCurrent.h"
#include "lua/vkLuaSchema.h"
#include "lua/vkLuaStyles.h"
#include "model/vkBlock.h"

#include <string>
#include <utility>

using std::pair;
using std::string;
