// The settings keys of the AI services (the local model servers, the prompt
// menu and the AI service switches). The key itself is a secret setting: it
// lives in the credential store, never in the file.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// The default of /AI Servers: an empty first line, then commented groups;
// only the servers on this computer are active, the local-network lines
// are commented-out examples.
inline constexpr wchar_t g_sDefaultAIServers[] =
    L"\n"
    L"# LM Studio localhost (same computer)\n"
    L"127.0.0.1:1234\n"
    L"API=LMStudio\n"
    L"# ollama localhost (same computer)\n"
    L"127.0.0.1:11434\n"
    L"API=ollama\n"
    L"# LM Studio remote on Local Area Network (change this for your own config)\n"
    L"#10.0.0.12:1234\n"
    L"#API=LMStudio\n"
    L"# ollama remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.14:11434\n"
    L"#API=ollama\n"
    L"# LiteLLM localhost (same computer)\n"
    L"#127.0.0.1:8000\n"
    L"#API=LiteLLM\n"
    L"# LiteLLM remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.10:8000\n"
    L"#API=LiteLLM\n";

// The default of /OpenAI CustomPrompts: an empty first line, the header,
// then tab-separated name, prompt ($term$ stands for the selected text)
// and return format; empty trailing fields are kept.
inline constexpr wchar_t g_sDefaultCustomPrompts[] =
    L"\n"
    L"#Name\tPrompt\tReturn format\t\n"
    L"Create a quality, professional dictionary entry for $term$ [XML]\t . Create a quality, professional dictionary entry for '$term$'. Return as XML\tStructured XML\n"
    L"Create a detailed, quality, professional dictionary entry for . Return in structured XML\tCreate a detailed, quality, professional dictionary entry for . Return in structured XML\n"
    L"Check and Correct Grammar\tCheck and correct the grammar: $term$\t\n"
    L"List all Senses (Meanings) of\tList all the different senses (meanings) of the word '$term$'\t\n"
    L"Term in South African Languages\tCreate a terminology entry for the English term '$term$' with its translations into all the other official languages of South Africa. Return in structured XML\t\n"
    L"Create Humorous English Dutch Entry [XML]\tCreate a humorous English dictionary entry for '$term$' with Dutch translations. Return it as XML in this shape: <entry><headword></headword><partOfSpeech></partOfSpeech><definition><en></en><nl></nl></definition><humorousExample><en></en><nl></nl></humorousExample></entry>\t\n"
    L"Write Funny Story About\tWrite a funny story about $term$\t\n"
    L"Write Funny Short Story About\tWrite a funny short story about $term$\t\n"
    L"Create Funny Story About\tCreate a funny story about $term$\t\n"
    L"Create Funny Short Story About\tCreate a funny short story about $term$\t\n"
    L"noTell Joke About\tTell me a joke about $term$\t\n"
    L"Extract keywords\tExtract keywords from this text: $term$\n"
    L"Write a dictionary definition for\tWrite a dictionary definition for '$term$'\n"
    L"Write a dictionary usage example for\tWrite a dictionary usage example for '$term$'\n"
    L"Write a few dictionary definitions for\tWrite a few dictionary definitions for '$term$'\n"
    L"Write a few dictionary usage examples for\tWrite a few dictionary usage example for '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and\tCreate a humorous conversation between a ChatGPT and a '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and [dictionary entry]\tCreate a humorous conversation in which a '$term$' asks ChatGPT for help on writing a dictionary entry for itself\n";

// ---- Option set: the start-up batch of the controller

inline constexpr tsSettingKey SK_AI_Servers{L"/AI", L"Servers", tTYPE_STRING, g_sDefaultAIServers, tMETATYPE_UNSPECIFIED,
    L"List of local AI servers"};
// Each line is one menu entry with its fields parted by tabs. "Check and Correct Grammar", tab,
// "Check and correct the grammar: $term$", tab makes three fields, the last one empty; with "teh
// cat" selected its prompt reads "Check and correct the grammar: teh cat".
// tGetOpenAI_CustomPrompts splits at line ends only, so its caller receives the "#" header line
// and the tabs unchanged.
inline constexpr tsSettingKey SK_OpenAI_CustomPrompts{L"/OpenAI", L"CustomPrompts", tTYPE_STRING, g_sDefaultCustomPrompts, tMETATYPE_UNSPECIFIED,
    L"The user's prompt menu"};
// This key and the next two are not in g_apOpenAIPreferences, so tDefineOpenAIPreferences does not
// declare them. The default of a bool is written as text, "ON" or "OFF", because the default field
// holds a string whatever the type is.
inline constexpr tsSettingKey SK_OpenAI_AutoCreateEntries{L"/OpenAI", L"AutoCreateEntries", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then automatically create entries return as XML in formats like e.g. <entry>...</entry>"};
// Separate from AutoCreateEntries on purpose of control: with the defaults of both, entries are
// created from the returned XML but the document is not saved after it, so the user can still
// discard the change.
inline constexpr tsSettingKey SK_OpenAI_AutoSaveChanges{L"/OpenAI", L"AutoSaveChanges", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then automatically save document after performing changes e.g. automatic entry creation"};
// Concerns only entries that were created automatically, so it has no effect while
// AutoCreateEntries is OFF.
inline constexpr tsSettingKey SK_OpenAI_MarkNewEntriesIncomplete{L"/OpenAI", L"MarkNewEntriesIncomplete", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then mark automatic new entries as incomplete by default"};
// The password meta-type is what marks this value as secret; with tMETATYPE_UNSPECIFIED it would
// be treated like the plain settings around it. tLoadOpenAIAPIKey uses this same path and name for
// the option set and for the credential store, so renaming either one would cut users off from the
// key they have stored.
inline constexpr tsSettingKey SK_OpenAI_APIKey{L"/OpenAI", L"APIKey", tTYPE_STRING, L"", tMETATYPE_PASSWORD,
    L"Your secret API key that you generate in the OpenAI website under your account; this is necessary for direct integration with OpenAI"};
// ON makes line breaks significant: a query of three lines becomes three queries, run one after
// another with the pause of the next key between them. A prompt that is meant to span several
// lines as one query needs this OFF.
inline constexpr tsSettingKey SK_OpenAI_BatchMultiLineQueries{L"/OpenAI", L"BatchMultiLineQueries", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then treat a multi-line query as a batch of multiple queries to queue and run"};
// The number is in milliseconds and is given as text like the other defaults. With 5000, a batch
// of ten queries has nine pauses between them, so it takes at least 45 seconds besides the time of
// the queries themselves.
inline constexpr tsSettingKey SK_OpenAI_SleepMillisecondsBetweenBatchQueries{L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", tTYPE_INTEGER, L"5000", tMETATYPE_UNSPECIFIED,
    L"[Beta] If running batch queries, pause in milliseconds between queries to keep within your API rate limits, and to avoid over-spamming server with queries. Check your API rate limits on your API plan and OpenAI terms of service."};
// Matters most together with BatchMultiLineQueries: a message box waits for an answer, so without
// a user present one box would hold up the rest of the batch.
inline constexpr tsSettingKey SK_OpenAI_NoMessageBoxes{L"/OpenAI", L"NoMessageBoxes", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then do not display message boxes (for automated unattended use, e.g. batch queries)"};
// A copy replaces what the user had on the clipboard, which is why turning this ON has an effect
// outside the program.
inline constexpr tsSettingKey SK_OpenAI_CopyToClipboard{L"/OpenAI", L"CopyToClipboard", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then copy the result text automatically to clipboard"};
// Listed last in g_apOpenAIPreferences, and the order there is the order in the options dialog.
// The array holds the addresses of these keys; "inline" makes each key a single object across the
// program, so such an address means the same key in every source file.
inline constexpr tsSettingKey SK_OpenAI_ShowProgressDialog{L"/OpenAI", L"ShowProgressDialog", tTYPE_BOOL, L"ON", tMETATYPE_UNSPECIFIED,
    L"[Beta] If ON, then show progress dialog while querying"};
