// Helpers of the dialog tests.
#pragma once

#include "vkEnglishCatalogue.h"

#include <wx/string.h>

#include <string>


