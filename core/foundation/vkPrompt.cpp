#include "foundation/vkPrompt.h"

// Minimal form until the prompt layer lands: always the default.
namespace { bool g_bNoUserInteraction = false; }
void tPromptSetNoUserInteraction(bool b) { g_bNoUserInteraction = b; }
bool tPromptNoUserInteraction() { return g_bNoUserInteraction; }
int tPromptMessageBox(const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; }
void tPromptSetAnswerer(tfPromptAnswerer) {}
