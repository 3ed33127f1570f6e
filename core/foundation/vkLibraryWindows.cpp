#include "foundation/vkLibraryWindows.h"

namespace
{
// Constant-initialised: empty until the program fills it.
tsLibraryWindows g_LibraryWindows;
}

void tSetLibraryWindows(const tsLibraryWindows& windows) { g_LibraryWindows = windows; }
const tsLibraryWindows& tGetLibraryWindows() { return g_LibraryWindows; }
