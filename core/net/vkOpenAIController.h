// The AI query controller: runs a batch of language-model queries over a
// list of terms, logs every answer and exchange, shows the results and can
// turn an XML answer into a new entry of the current document. Menus, text
// commands and scripts reach it through the named interface "OpenAI". Main
// thread only.
#pragma once

#include "scripting/vkInterfaces.h"

#include <memory>
#include <string>
#include <vector>

class tcOpenAI;
class tcOpenAIQuery;
class tcOpenAIRequestSettings;
class tcProgress;
class tcProperties;

// tcOpenAIController is the library's one query controller.
class tcOpenAIController
{
public:
    tcOpenAIController();
    virtual ~tcOpenAIController();
    tcOpenAIController(const tcOpenAIController&) = delete;
    tcOpenAIController& operator=(const tcOpenAIController&) = delete;

    // Creates the controller's client (empty key) when it has none.
    virtual void Init();
    // Releases the controller's client.
    virtual void Done();
    // Nothing: the settings dialog is the program's.
    virtual void ShowSettings();
    // Runs the batch: one query per task of sTerms, the prompt built from
    // sPromptTemplate ("$term$" stands for the task) and sReturnFormat.
    // pSettings may be null (completion, "gpt-5.4", key required). All texts
    // UTF-8. True in every case.
    virtual bool DoQuery(tcOpenAIRequestSettings* pSettings, const std::string& sTerms,
                         const std::string& sPromptTemplate, const std::string& sReturnFormat);
    // The progress reporter of a run with "ShowProgressDialog" on: the
    // progress dialog (tests put a scripted reporter in its place).
    virtual std::unique_ptr<tcProgress> NewProgress();

    // The provider's endpoints: "/OpenAI" "CompletionURL" and
    // "ChatCompletionURL" when set, else the process-wide defaults.
    std::string GetCompletionURL() const;
    std::string GetChatCompletionURL() const;
    // The service key (UTF-8): the credential store's "/OpenAI" "APIKey",
    // else a value an older settings file still holds under that name, else
    // the environment variable OPENAI_API_KEY; empty when none.
    std::string ReadAPIKey() const;

    // Every query that completed its handling, in order; owned.
    std::vector<tcOpenAIQuery*> m_apQueries;
    // The answer log; the full log is this path and "_FullOpenAILog.txt".
    std::wstring m_sLogFile;
    // The settings every run reads; not owned.
    tcProperties* m_pProperties = nullptr;
    // A client created by Init, released by Done; runs use their own.
    tcOpenAI* m_pOpenAI = nullptr;
};

// The one controller.
tcOpenAIController* tControllerOpenAI();
// Creates the controller's client, stores the log path and the settings
// object, and registers the interface "OpenAI".
void tOpenAIController_Init(const std::wstring& sLogFile, tcProperties* pProperties);
// Unregisters "OpenAI" and releases the controller's client.
void tOpenAIController_Done();

// The number of 10 ms steps of the wait before a query: one per multiple of
// 10 below the delay; none for 0 or a negative delay.
unsigned tOpenAIDelaySteps(int nDelayMs);
// The XML of an answer as an entry's content: the fenced block when there
// is one, without XML declarations, "<entry>" tags, tabs and the line
// breaks between tags, trimmed.
std::wstring tOpenAIExtractEntryXML(const std::wstring& sAnswer);

// tcInterfaceOpenAI maps the "DoQuery" methods to service variants and
// starts a run of the one controller.
//   arguments: 1 terms, 2 prompt template, 3 unused, 4 return format,
//   5 model ("DoQuery.OpenAI"), 6 local server URL ("DoQuery.LMStudio",
//   "DoQuery.ollama"), 7 URL, 8 service kind.
class tcInterfaceOpenAI : public tcInterface
{
public:
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;
    bool ICallMethod0(const std::string& sMethod) override;
};
