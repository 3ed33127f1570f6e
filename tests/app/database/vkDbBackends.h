// The database systems of the tests; shared with the other database test
// folders through the support folder.
#pragma once

#include "../../support/vkDbBackends.h"
