// Building schemas in tests: the library's schema builders under the tests' names.
#pragma once

#include "model/vkSchemaBuild.h"

namespace qtest
{
using qschema::AddAttr;
using qschema::AddType;
}
