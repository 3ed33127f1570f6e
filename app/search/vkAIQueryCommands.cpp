/*
 * Builds a tree of AI commands for one term and sends nothing itself. tAddAIQueryCommands reads
 * the settings and passes them to tAddAIQueryGroups, which has tParseAIServers turn the server
 * lines into names and addresses. For each server and each of its variants it then appends three
 * groups to the root: plain prompts, the same prompts asking for XML, and the user's own. A
 * tsQueryContext carries the values of the current server and variant into tAddQueryRecord, which
 * writes them as positional arguments of one command.
 */
#include "search/vkAIQueryCommands.h"

#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "net/vkOpenAI.h"
#include "net/vkOpenAIController.h"
#include "services/vkAISettings.h"

namespace
{
// Name, tab, prompt; "$term$" is filled by the AI client.
const wchar_t* const g_asBuiltInPrompts[] = {
    L"Explain\tExplain: $term$",
    L"Check grammar of\tCheck grammar of: $term$",
    L"Proofread\tProofread: $term$",
    L"Check and correct grammar of\tCheck and correct grammar of: $term$",
    L"Guess the language of\tGuess the language of: $term$",
    L"List all senses of\tList all senses (meanings) of the word: '$term$'",
    L"List all homonyms of\tList all homonyms (along with part of speech) for: '$term$'",
    L"List synonyms of\tList synonyms of: '$term$'",
    L"List antonyms of\tList antonyms of: '$term$'",
    L"List collocations of\tList all collocations of '$term$'",
    L"List figurative collocations of\tList all figurative collocations of '$term$'",
    L"List non-literal collocations of\tList all non-literal collocations of '$term$'",
    L"List idioms for\tList all idioms for '$term$'",
    L"List `proverbs for\tList all proverbs for '$term$'",
    L"Create sample dictionary entry\tCreate a long, detailed sample dictionary entry for the word '$term$'",
    L"Create sample humorous dictionary entry\tCreate a long, detailed sample humorous dictionary entry for the word "
    L"'$term$'",
    L"Write long sample dictionary entry\tWrite a long, detailed sample dictionary entry for the word '$term$'",
    L"Write long sample humorous dictionary entry\tWrite a long, detailed sample humorous dictionary entry for the "
    L"word '$term$'",
    L"Write short sample dictionary entry\tWrite a short sample dictionary entry for the word '$term$'",
    L"Write short sample humorous dictionary entry\tWrite a short sample humorous dictionary entry for the word "
    L"'$term$'",
    L"Sample usage examples\tGive a few sample dictionary usage examples for: '$term$'",
    L"Sample definitions\tGive a few sample dictionary definitions for: '$term$'",
};

// Maps a variant's title to the API kind and model name to send. A variant without a row here,
// such as "o1", goes out with its own title as the API kind and no model name.
struct tsModel
{
    const wchar_t* sTitle;
    const wchar_t* sAPI;
    const wchar_t* sModel;
};
// Ordered by title.
const tsModel g_aModels[] = {
    {L"GPT-5.4", L"OpenAI", L"gpt-5.4"},
    {L"GPT-5.4 mini", L"OpenAI", L"gpt-5.4-mini"},
    {L"GPT-5.5", L"OpenAI", L"gpt-5.5"},
    {L"GPT-5.5 mini", L"OpenAI", L"gpt-5.5-mini"},
};

// Used for the "OpenAI" server only. Thirteen variants with three groups each make 39 groups;
// titles that also stand in g_aModels must be spelled the same in both tables, or the model is not
// found.
const wchar_t* const g_asOpenAIVariants[] = {L"GPT-5.4", L"GPT-5.4 mini", L"GPT-5.5",    L"GPT-5.5 mini", L"GPT",
                                             L"ChatGPT", L"GPT4",         L"GPT4-32k",   L"GPT4-128k",    L"o1",
                                             L"o1-mini", L"o1-preview",   L"o3-mini"};

// One prompt line split at tabs; false when it is no prompt.
bool tSplitPrompt(const std::wstring& sLine, std::vector<std::wstring>& aFields)
{
    // A rejected empty or "#" line leaves aFields as it was, so the fields may be read only after
    // true. A title and a prompt with a tab between them give two fields; a line without a tab
    // gives one at most and is refused. A third field, if present, is the answer format.
    if (sLine.empty() || sLine[0] == L'#')
        return false;
    aFields.clear();
    tcStrTok::StrTokFast(sLine.c_str(), aFields, L'\t');
    return aFields.size() >= 2;
}

struct tsQueryContext
{
    const std::wstring* pTerm;
    std::wstring sServer;
    std::wstring sModel;
    std::wstring sURL;
    std::wstring sBase;
    std::wstring sAPI;
    std::string sMethod;
    tcInterface* pOpenAI;
};

void tAddQueryRecord(tsCommandDesc& group, const tsQueryContext& c, std::wstring sTitle,
                     const std::vector<std::wstring>& aFields, const std::wstring& sFormat)
{
    group.m_aChildren.emplace_back(c.pOpenAI, c.sMethod);
    tsCommandDesc& d = group.m_aChildren.back();
    d.m_sTitle = std::move(sTitle);
    // Built in place: a term's table holds hundreds of these records.
    std::vector<std::wstring>& asArgs = d.m_asArgs;
    // The receiver gets these by position, so the order is fixed: term, prompt, title, format,
    // model or server, URL, base URL, API kind. For "GPT-5.4" the fifth is "gpt-5.4" and the last
    // "OpenAI"; for "o1", which has no model, they are "OpenAI" and "o1".
    asArgs.reserve(8);
    asArgs.push_back(*c.pTerm);
    asArgs.push_back(aFields[1]);
    asArgs.push_back(aFields[0]);
    asArgs.push_back(sFormat);
    asArgs.push_back(c.sModel.empty() ? c.sServer : c.sModel);
    asArgs.push_back(c.sURL);
    asArgs.push_back(c.sBase);
    asArgs.push_back(c.sAPI);
}

// The built-in prompts split into their fields, once: every query group of
// every term repeats them.
const std::vector<std::vector<std::wstring>>& tBuiltInPromptFields()
{
    static const std::vector<std::vector<std::wstring>> s_aFields = [] {
        std::vector<std::vector<std::wstring>> a;
        std::vector<std::wstring> aFields;
        for (const wchar_t* sPrompt : g_asBuiltInPrompts)
            if (tSplitPrompt(sPrompt, aFields))
                a.push_back(aFields);
        return a;
    }();
    return s_aFields;
}

std::string tPortOf(const std::string& sLine)
{
    // The last colon counts, so a scheme in front does not disturb: "host:1234/v1" gives "1234".
    // When the only colon is the scheme's, a slash follows at once and the result is empty.
    const size_t nColon = sLine.rfind(':');
    if (nColon == std::string::npos)
        return std::string();
    const size_t nEnd = sLine.find('/', nColon);
    return sLine.substr(nColon + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nColon - 1);
}
}  // namespace

std::string tAIServerKindByPort(const std::string& sLine)
{
    const std::string sPort = tPortOf(sLine);
    if (sPort == "1234")
        return "LMStudio";
    if (sPort == "11434")
        return "ollama";
    return std::string();
}

void tOpenAIServerURLs(std::string& sBaseURL, std::string& sURL)
{
    tcOpenAIController* pController = tControllerOpenAI();
    const std::string sEndpoint =
        pController ? pController->GetChatCompletionURL() : tOpenAIEndpoints().sChatCompletion;
    // Scheme and host only: the engines path is the table's own.
    std::string sRoot = sEndpoint.find("://") == std::string::npos ? "https://" + sEndpoint : sEndpoint;
    const size_t nScheme = sRoot.find("://");
    const size_t nPath = sRoot.find('/', nScheme == std::string::npos ? 0 : nScheme + 3);
    if (nPath != std::string::npos)
        sRoot.erase(nPath);
    sBaseURL = sRoot + "/";
    sURL = sRoot + "/v1/engines/";
}

tsAIServers tParseAIServers(const std::vector<std::string>& asLines)
{
    tsAIServers servers;
    servers.asNames.push_back(L"OpenAI");
    std::string sCurrent;
    for (const std::string& sLine : asLines)
    {
        if (sLine.empty() || sLine[0] == '#')
            continue;
        if (sLine.compare(0, 4, "API=") == 0)
        {
            // Applies to the server line read last and replaces the values its port had suggested.
            // Before the first server line the entry goes under an empty name, which is not in
            // asNames and so gets no groups.
            tsAIServer& s = servers.mapServers[sCurrent];
            s.sAPI = sLine.substr(4);
            s.sBaseURL = "http://" + sCurrent + "/";
            s.sURL = "http://" + sCurrent + "/chat/completions";
            continue;
        }
        sCurrent = sLine;
        servers.asNames.push_back(tFromUTF8(sLine));
        const std::string sKind = tAIServerKindByPort(sLine);
        // With an unknown port the server has a name but no map entry unless an "API=" line
        // follows; tAddAIQueryGroups then works with empty values.
        if (sKind.empty())
            continue;
        tsAIServer& s = servers.mapServers[sLine];
        s.sAPI = sKind;
        s.sBaseURL = "http://" + sLine + "/";
        s.sURL = "http://" + sLine + (sKind == "LMStudio" ? "/v1/chat/completions" : "/api/generate");
    }
    // Done after the loop so that a server line named "OpenAI" with its own "API=" cannot leave
    // values behind: the entry is emptied and then filled from the endpoint.
    tsAIServer& openAI = servers.mapServers["OpenAI"];
    openAI = tsAIServer();
    tOpenAIServerURLs(openAI.sBaseURL, openAI.sURL);
    return servers;
}

void tAddAIQueryGroups(tsCommandDesc& root, const std::wstring& sTerm, const std::vector<std::string>& asServerLines,
                       const std::vector<std::wstring>& asCustomPrompts)
{
    const tsAIServers servers = tParseAIServers(asServerLines);
    tsQueryContext c;
    c.pTerm = &sTerm;
    c.pOpenAI = tcInterfaceRegistry::FindNamedInterface("OpenAI");
    std::vector<std::wstring> aFields;
    const std::vector<std::vector<std::wstring>>& aBuiltIn = tBuiltInPromptFields();
    for (const std::wstring& sServer : servers.asNames)
    {
        const std::string sServer8 = tToUTF8(sServer);
        auto it = servers.mapServers.find(sServer8);
        const tsAIServer server = it != servers.mapServers.end() ? it->second : tsAIServer();
        c.sServer = sServer;
        c.sURL = tFromUTF8(server.sURL);
        c.sBase = tFromUTF8(server.sBaseURL);

        std::vector<std::wstring> asVariants;
        if (sServer == L"OpenAI")
            asVariants.assign(std::begin(g_asOpenAIVariants), std::end(g_asOpenAIVariants));
        else
        {
            const std::string sKind = tAIServerKindByPort(sServer8);
            asVariants.push_back(sKind.empty() ? tFromUTF8(server.sAPI) : tFromUTF8(sKind));
        }

        for (const std::wstring& sVariant : asVariants)
        {
            c.sAPI = sVariant;
            // The context is reused, so the last model has to go: otherwise "GPT" would still
            // carry the "gpt-5.5-mini" of the variant before it.
            c.sModel.clear();
            for (const tsModel& m : g_aModels)
                if (sVariant == m.sTitle)
                {
                    c.sAPI = m.sAPI;
                    c.sModel = m.sModel;
                }
            // The kind selects the method: "GPT-5.5" becomes "DoQuery.OpenAI", "GPT4" becomes
            // "DoQuery.GPT4".
            c.sMethod = "DoQuery." + tToUTF8(c.sAPI);
            const std::wstring sHead = sServer + L" " + sVariant;
            const std::wstring sQueryHead = sHead + L" query: ";
            for (const wchar_t* sFormat : {L"", L"XML"})
            {
                const bool bXML = *sFormat != 0;
                const std::wstring sFormatText = sFormat;
                root.m_aChildren.emplace_back();
                root.m_aChildren.back().m_sTitle = sHead + L" Query" + (bXML ? L" (Return XML)" : L"");
                // Taken only after the append, which can move the earlier children; the reference
                // is not used past the next append to root.
                tsCommandDesc& group = root.m_aChildren.back();
                group.m_aChildren.reserve(aBuiltIn.size());
                for (const std::vector<std::wstring>& aPrompt : aBuiltIn)
                    tAddQueryRecord(group, c, sQueryHead + aPrompt[0], aPrompt, sFormatText);
            }
            root.m_aChildren.emplace_back();
            root.m_aChildren.back().m_sTitle = sHead + L" Custom User Prompts";
            tsCommandDesc& custom = root.m_aChildren.back();
            for (const std::wstring& sLine : asCustomPrompts)
            {
                if (!tSplitPrompt(sLine, aFields))
                    continue;
                // A third field of "XML" puts "[return XML]" into the title and is passed on as
                // the format; with two fields the format is empty.
                const std::wstring sFormat = aFields.size() >= 3 ? aFields[2] : std::wstring();
                const std::wstring sTitle = sFormat.empty() ? L"Custom query: " + aFields[0]
                                                            : L"Custom query: [return " + sFormat + L"] " + aFields[0];
                tAddQueryRecord(custom, c, sTitle, aFields, sFormat);
            }
        }
    }
}

void tAddAIQueryCommands(tsCommandDesc& root, const std::wstring& sTerm)
{
    std::vector<std::string> asServers;
    std::vector<std::wstring> asPrompts;
    tGetAI_Servers(asServers);
    tGetOpenAI_CustomPrompts(asPrompts);
    tAddAIQueryGroups(root, sTerm, asServers, asPrompts);
}
