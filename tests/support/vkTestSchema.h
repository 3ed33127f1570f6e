// Building schemas in tests: the helpers the sample generator uses too.
#pragma once

#include "../../tools/vkSchemaBuild.h"

namespace qtest
{
using qschema::AddAttr;
using qschema::AddType;
}
