// The program's side of the AI service: the /OpenAI preferences, the key
// that the core's AI client sends, and the two user-written line lists of
// the text-command menu (custom prompts and extra AI servers).
#pragma once

#include <string>
#include <vector>

class tcProperties;

// Declares the six /OpenAI preferences (APIKey of the password meta-type,
// so it lives in the credential store) and then loads the key as
// tLoadOpenAIAPIKey does. A null set does nothing.
void tDefineOpenAIPreferences(tcProperties* pOptions);

// Puts the stored key into the AI client (g_sAPIKey_OpenAI). An empty
// stored key leaves a key already in memory; when the client still has
// none, OPENAI_API_KEY supplies it. A null set does nothing.
void tLoadOpenAIAPIKey(tcProperties* pOptions);

// The lines of /OpenAI CustomPrompts and of /AI Servers (UTF-8): every CR
// counts as a line break and empty pieces are kept, so CR LF gives an empty
// line between two lines. An empty setting gives an empty list.
void tGetOpenAI_CustomPrompts(std::vector<std::wstring>& asOut);
void tGetAI_Servers(std::vector<std::string>& asOut);
