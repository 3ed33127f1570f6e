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
#include "lua/vkLuaTextHelpers.h"
#include "export/vkExportHTML.h"
#include "foundation/vkCSV.h"
#include "foundation/vkCase.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkMIME.h"
#include "foundation/vkWebSearch.h"
#include "foundation/vkXML.h"
#include "languages/vkSortMethod.h"
#include "model/vkDocument.h"
#include "model/vkValueHelpers.h"
#include "scripting/vkOpenAI.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkEntities.h"
#include "services/vkNodeReplace.h"
#include "services/vkStringDistance.h"
#include "services/vkTestData.h"
#include <wx/datetime.h>

#include <string>
#include <utility>

using std::pair;
using std::string;
#include "lua/vkLuaEntries.h"
