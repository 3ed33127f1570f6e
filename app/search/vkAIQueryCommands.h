// The AI query groups of the text commands: per AI server and model or API
// variant a group of ready-made prompts, the same asking for an XML answer,
// and the user's own prompts. Each record calls the "OpenAI" interface with
// "DoQuery." and the API kind; the AI client sends the query.
#pragma once

#include "services/vkCommandDesc.h"

#include <map>
#include <string>
#include <vector>

// tsAIServer is what the server lines say of one server; empty values are
// unset.
struct tsAIServer
{
    std::string sAPI;
    std::string sBaseURL;
    std::string sURL;
};

// tsAIServers is the parsed /AI Servers list: the names in order, always
// starting with "OpenAI" (duplicates kept), and the values by name.
struct tsAIServers
{
    std::vector<std::wstring> asNames;
    std::map<std::string, tsAIServer> mapServers;
};

// The server kind of a line by its port, compared exactly: ":1234" is
// "LMStudio", ":11434" "ollama", anything else "".
std::string tAIServerKindByPort(const std::string& sLine);

// Parses the server lines (UTF-8): "#" lines and empty lines are skipped,
// "API=" sets the kind of the current server, any other line is a server.
// The "OpenAI" entry comes from the AI client's endpoint, after the lines.
tsAIServers tParseAIServers(const std::vector<std::string>& asLines);

// The "OpenAI" entry's base and engines addresses, from the scheme and host
// of the AI client's chat-completion endpoint setting.
void tOpenAIServerURLs(std::string& sBaseURL, std::string& sURL);

// Appends the AI query groups for the term to the record's children, with
// the servers and prompts given (the settings' lines when read by
// tAddAIQueryCommands).
void tAddAIQueryGroups(tsCommandDesc& root, const std::wstring& sTerm, const std::vector<std::string>& asServerLines,
                       const std::vector<std::wstring>& asCustomPrompts);
// The same with /AI Servers and /OpenAI CustomPrompts read now.
void tAddAIQueryCommands(tsCommandDesc& root, const std::wstring& sTerm);
