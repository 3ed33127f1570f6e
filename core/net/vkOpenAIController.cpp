/*
 * Runs batches of language-model queries for scripts and turns the answers into log records,
 * messages and, if enabled, new dictionary entries. A named call reaches tcInterfaceOpenAI, which
 * maps the method name to a service kind, endpoint, model and budget and passes them to the
 * controller's DoQuery. DoQuery splits the terms into tasks, builds one prompt for each and sends
 * them one after the other, with a pause between them. Options, endpoints and the key are read
 * from the properties at the time of use, so tOpenAIController_Init must have set these for
 * configured values to apply.
 */
#include "net/vkOpenAIController.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkProperties.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeXML.h"
#include "net/vkOpenAI.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace
{
// The property path of the options, the endpoints and the key, also used for the credential store.
const wchar_t* const kPath = L"/OpenAI";

tcOpenAIController g_ControllerOpenAI;
tcInterfaceOpenAI g_InterfaceOpenAI;

// GUI calls are allowed on the main thread only, so a run on another thread counts as having no
// GUI.
bool tGuiHere() { return tGuiRunning() && wxIsMainThread(); }

std::wstring tDefaultCaption() { return kPromptDefaultCaption; }

// The busy cursor for the run, where there is a GUI to show it.
class tcBusyRun
{
public:
    // The decision is stored, so the destructor switches the cursor off exactly when the
    // constructor switched it on, whichever way the run is left.
    tcBusyRun() : m_bOn(tGuiHere() && tGetLibraryWindows().pfnBusyCursor)
    {
        if (m_bOn)
            tGetLibraryWindows().pfnBusyCursor(true);
    }
    ~tcBusyRun()
    {
        if (m_bOn)
            tGetLibraryWindows().pfnBusyCursor(false);
    }

private:
    bool m_bOn;
};

// The options a run reads, with the values it assumes for missing keys.
struct tsRunOptions
{
    bool bAutoCreateEntries = false;
    bool bNoMessageBoxes = false;
    bool bMarkNewEntriesIncomplete = false;
    int nDelayMs = 5000;
    bool bBatchMultiLineQueries = true;
    bool bCopyToClipboard = false;
    bool bShowProgressDialog = false;
};

// Each default is passed as the fallback of its own key; null properties leave them all in place.
tsRunOptions tReadRunOptions(const tcProperties* pProperties)
{
    tsRunOptions o;
    if (!pProperties)
        return o;
    o.bAutoCreateEntries = pProperties->GetBool(kPath, L"AutoCreateEntries", o.bAutoCreateEntries);
    o.bNoMessageBoxes = pProperties->GetBool(kPath, L"NoMessageBoxes", o.bNoMessageBoxes);
    o.bMarkNewEntriesIncomplete = pProperties->GetBool(kPath, L"MarkNewEntriesIncomplete", o.bMarkNewEntriesIncomplete);
    o.bBatchMultiLineQueries = pProperties->GetBool(kPath, L"BatchMultiLineQueries", o.bBatchMultiLineQueries);
    o.bCopyToClipboard = pProperties->GetBool(kPath, L"CopyToClipboard", o.bCopyToClipboard);
    o.bShowProgressDialog = pProperties->GetBool(kPath, L"ShowProgressDialog", o.bShowProgressDialog);
    // The program's option set declares the pause under the second name.
    for (const wchar_t* sKey : {L"DelayBetweenQueriesMilliseconds", L"SleepMillisecondsBetweenBatchQueries"})
    {
        // Read as text, to tell a missing key from a value of 0. The first name with a value wins,
        // and a negative number becomes 0, which means no pause.
        const std::wstring s = pProperties->GetValue(kPath, sKey, wxString()).ToStdWstring();
        if (!s.empty())
        {
            o.nDelayMs = std::max(0, int(tStringToLong(s.c_str())));
            break;
        }
    }
    return o;
}

// The pause before a query, in 10 ms steps that let the GUI run.
void tWaitBetweenQueries(int nDelayMs)
{
    tcDebugInfo debug("tFakeIdleProcessMessageLoopHelper");
    // The default of 5000 ms gives 500 steps. Work done while yielding comes on top, so the pause
    // can last longer than asked but not noticeably less.
    const unsigned nSteps = tOpenAIDelaySteps(nDelayMs);
    for (unsigned i = 0; i < nSteps; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With true, a call from inside another yield returns quietly instead of raising an error.
        if (tGuiHere())
            wxTheApp->Yield(true);
    }
}

// The casts matter: isspace is undefined for negative values, which bytes of UTF-8 text can be
// when char is signed.
std::string tTrimmed8(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// "%n" in the terms stands for a line break in both modes. In a batch " cat%ndog" gives the tasks
// "cat" and "dog"; otherwise it gives one task with the break inside it. Blank tasks are dropped,
// so the list can be empty.
std::vector<std::string> tMakeTasks(std::string sTerms, bool bBatch)
{
    tStrReplace8(sTerms, "%n", "\n", true);
    std::vector<std::string> aPieces;
    if (bBatch)
    {
        // A Windows line end becomes two breaks here; the blank piece between them is dropped
        // below.
        tStrReplace8(sTerms, "\r", "\n", true);
        tcStrTok::StrTokFast8(sTerms.c_str(), aPieces, '\n');
    }
    else
        aPieces.push_back(sTerms);
    std::vector<std::string> aTasks;
    for (const std::string& s : aPieces)
    {
        std::string t = tTrimmed8(s);
        if (!t.empty())
            aTasks.push_back(t);
    }
    return aTasks;
}

// The first 32 tasks, one a line, ">> " before the one after task i (from 1).
std::wstring tTaskListText(const std::vector<std::string>& aTasks, size_t i)
{
    std::wstring s;
    for (size_t k = 0; k < aTasks.size() && k < 32; ++k)
    {
        if (k == i)
            s += L">> ";
        s += tFromUTF8(aTasks[k]);
        s += L"\n";
    }
    return s;
}

void tAppendAnswerLog(const std::wstring& sPath, const std::string& sAnswer)
{
    // An empty path means that logging is off; a file that cannot be opened is passed over without
    // a message.
    FILE* f = sPath.empty() ? nullptr : tCreateUTF8TextFile(wxString(sPath), true);
    if (!f)
        return;
    std::fwrite(sAnswer.data(), 1, sAnswer.size(), f);
    std::fputc('\n', f);
    tCloseTextFile(f);
}

// One record of the full log (byte layout):
//   \n
//   #========================================\n      "#" and 40 "="
//   #date\t%04d-%02d-%02d %02d:%02d:%02d\n          local time
//   #prompt\t<prompt>\n
//   \n
//   #result_full:\n
//   <raw reply>\n
//   \n
//   #result_text_only:\n
//   <answer>\n
void tAppendFullLog(const std::wstring& sPath, const tcOpenAIQuery& query)
{
    FILE* f = sPath.empty() ? nullptr : tCreateUTF8TextFile(wxString(sPath), true);
    if (!f)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // The variant with a caller's buffer, because std::localtime shares one static buffer between
    // threads.
    localtime_r(&now, &t);
    std::string s = "\n#" + std::string(40, '=') + "\n";
    // tm counts years from 1900 and months from 0, hence the two additions.
    s += tStrFormat8("#date\t%04d-%02d-%02d %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
    s += "#prompt\t" + query.m_sPrompt + "\n";
    s += "\n#result_full:\n" + query.m_sResponse + "\n";
    s += "\n#result_text_only:\n" + query.m_sResult + "\n";
    std::fwrite(s.data(), 1, s.size(), f);
    tCloseTextFile(f);
}

// Only DECLINED changes what the caller does: DoQuery then skips the full log and the display for
// that task. NONE and CREATED both continue normally.
enum class teEntryOutcome
{
    NONE,
    CREATED,
    DECLINED
};

// Puts the answer as a new entry into the first section of the current document. Without a
// document, a dictionary or a section it gives NONE and asks nothing.
teEntryOutcome tCreateEntryFromAnswer(const std::string& sAnswer, const tsRunOptions& options)
{
    tcDocument* pDoc = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    tcLanguage* pSection = pRoot && pRoot->GetNumSections() > 0 ? pRoot->GetLanguage(0) : nullptr;
    if (!pSection)
        return teEntryOutcome::NONE;
    const std::wstring sAnswerW = tFromUTF8(sAnswer);
    // The question is asked only where someone can answer it; with message boxes off, or without
    // user interaction, the entry is created unasked. The default button is No.
    if (!options.bNoMessageBoxes && !tAppNoUserInteraction())
    {
        const std::wstring sText = std::wstring(g_LocEngine.FindTranslation("GENERIC_CONFIRM_DANGEROUS")) +
                                   L"\n\nAttempt to auto-create the following entry?\n\n" + sAnswerW;
        if (tPromptMessageBox(sText, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT,
                              wxNO) != wxYES)
            return teEntryOutcome::DECLINED;
    }
    const std::wstring sXML = tOpenAIExtractEntryXML(sAnswerW);
    tcNode* pNode = pDoc->AllocateElementByID(tcEntry::ELEMENTID, true, false);
    tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
    // The allocated node may be null or of another type; deleting null does nothing, so both cases
    // end here without a leak.
    if (!pEntry)
    {
        delete pNode;
        return teEntryOutcome::NONE;
    }
    pSection->InsertEntry(pEntry);
    // This parser setting is shared by the whole program. It is switched on for this one parse, so
    // that elements named in the answer are created, and then put back to its former value.
    const bool bAutoCreate = tcNodeParseSettings::m_bParseAutoCreateElements;
    tcNodeParseSettings::m_bParseAutoCreateElements = true;
    pEntry->ParseXML(wxString(sXML), pDoc, 0, nullptr);
    tcNodeParseSettings::m_bParseAutoCreateElements = bAutoCreate;

    // The paths are tried in this order and the first one that gives text becomes the headword; if
    // none does, the entry keeps the lemma sign it has after the parse.
    for (const wchar_t* sQuery : {L"/headword/text()", L"/title/text()", L"/name/text()", L"/term/text()",
                                  L"/word/text()", L"/dictionary/word/text()"})
    {
        const std::wstring sHeadword = tQueryS(pEntry, sQuery);
        if (sHeadword.empty())
            continue;
        pEntry->SetLemmaSign(sHeadword.c_str());
        // Inserted while its headword was empty: move it to its sorted place.
        std::vector<tcEntry*> aChanged;
        pSection->OnLemmaSignChanged(pEntry, aChanged);
        break;
    }
    if (options.bMarkNewEntriesIncomplete)
        pEntry->SetAttributeIByID(tcEntry::ATTRID_INCOMPLETE, 1);
    pEntry->SetNew(true, true);
    pEntry->SetChanged(true, true);
    // The notifications come last, so that whoever handles them sees the entry with its headword,
    // its place and its flags already set.
    tNodeModified(pDoc, pEntry, true, true);
    Evt_LemmaInserted.Trigger(tControllerOpenAI(), pEntry);
    return teEntryOutcome::CREATED;
}

void tShowResult(const tcOpenAIQuery& query, const tsRunOptions& options, size_t nTasks)
{
    std::wstring sText = tFromUTF8(query.m_sResponse);
    // The raw reply is JSON, where a line break is the two characters backslash and n. They become
    // real breaks for reading, and escaped tabs are removed; the query itself keeps the unchanged
    // reply.
    tStrReplaceW(sText, L"\\n", L"\n", true);
    tStrReplaceW(sText, L"\\t", L"", true);
    vkLogVisibleWarning(L"%s", sText.c_str());
    vkLog(L"RESULT:%s", sText.c_str());
    if (options.bCopyToClipboard)
        tCopyTextToClipboard(sText);
    const std::wstring sAnswer = tFromUTF8(query.m_sResult);
    // A run of several tasks only writes to the log, since a message box for each answer would
    // stop the batch until someone closes it.
    if (options.bNoMessageBoxes || nTasks > 1)
    {
        vkLogVisibleWarning(L"%s", sText.c_str());
        vkLogVisibleWarning(L"============ RESPONSE:");
        vkLogVisibleWarning(L"%s", sAnswer.c_str());
        vkLogVisibleWarningStr(std::wstring(92, L'_'));
        return;
    }
    // Without an answer the raw reply is shown, so a service's error text still reaches the user.
    const std::wstring sShown = sAnswer.empty() ? tFromUTF8(query.m_sResponse) : sAnswer;
    if (tAppNoUserInteraction())
        vkLogVisibleWarning(L"%s", sShown.c_str());
    else
        tPromptMessageBox(sShown, tDefaultCaption(), wxOK, wxOK);
}

// Arguments are counted from 1 here, as in the calls below; a missing one, or number 0, gives an
// empty string.
std::string tArg(const std::vector<std::wstring>& asArgs, size_t n)
{
    return n >= 1 && n <= asArgs.size() ? tToUTF8(asArgs[n - 1]) : std::string();
}
}

// Rounds up, so a short pause does not vanish: 1 ms gives 1 step, 11 ms give 2. The 64-bit sum
// keeps the added 9 from overflowing near the largest int.
unsigned tOpenAIDelaySteps(int nDelayMs) { return nDelayMs <= 0 ? 0u : unsigned((int64_t(nDelayMs) + 9) / 10); }

// Reduces an answer to the XML inside the entry element, because the caller parses it into an
// entry that already exists.
std::wstring tOpenAIExtractEntryXML(const std::wstring& sAnswer)
{
    std::wstring s = sAnswer;
    const size_t nFence = s.find(L"```xml");
    if (nFence != std::wstring::npos)
    {
        // The opening fence is six characters long. Text before it is dropped, and if there is no
        // closing fence, everything up to the end is kept.
        s = s.substr(nFence + 6);
        const size_t nEnd = s.find(L"```");
        if (nEnd != std::wstring::npos)
            s = s.substr(0, nEnd);
    }
    tStrReplaceW(s, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", L"", true);
    // Goes from strict to loose: the last pattern also takes declarations with other attributes or
    // single quotes, such as <?xml version='1.0'?>.
    for (const wchar_t* sPattern : {LR"(<\?xml\s+version="1\.0"\s+encoding="[^"]*"\s*\?>)",
                                    LR"(<\?xml\s+version="1\.0"\s*\?>)", LR"(<\?xml[^<>]*>)"})
        s = tRegReplaceW(s, sPattern, L"", true);
    // Only the bare tag matches; an entry tag with attributes stays in the text.
    tStrReplaceW(s, L"<entry>", L"", true);
    tStrReplaceW(s, L"</entry>", L"", true);
    // From here on only "\n" marks a line end, so the pairs below need no second form.
    tStrReplaceW(s, L"\r", L"\n", true);
    tStrReplaceW(s, L"\t", L"", true);
    const std::pair<const wchar_t*, const wchar_t*> aCollapse[] = {
        {L"\n\n", L"\n"}, {L"\n ", L"\n"}, {L">\n<", L"><"}, {L">\n", L">"}, {L"\n<", L"<"}};
    // Each pair is repeated until it no longer occurs, since one pass over a longer run can leave
    // a new pair; every replacement shortens the text, so the loop ends. "<a>\r\n  <b>" has become
    // "<a>\n\n  <b>" here, then turns into "<a>\n  <b>", "<a>\n<b>" and finally "<a><b>".
    for (const auto& c : aCollapse)
        while (s.find(c.first) != std::wstring::npos)
            tStrReplaceW(s, c.first, c.second, true);
    tStrTrim(s);
    return s;
}

// --- The controller -------------------------------------------------------------

tcOpenAIController* tControllerOpenAI() { return &g_ControllerOpenAI; }

tcOpenAIController::tcOpenAIController() = default;

tcOpenAIController::~tcOpenAIController()
{
    // The controller owns the queries that DoQuery has kept; they stay in memory until this point,
    // also after Done.
    for (tcOpenAIQuery* p : m_apQueries)
        delete p;
    delete m_pOpenAI;
}

void tcOpenAIController::Init()
{
    if (!m_pOpenAI)
        m_pOpenAI = new tcOpenAI();
}

void tcOpenAIController::Done()
{
    // Setting the pointer to null lets Init make a new client later and keeps the destructor from
    // deleting this one twice.
    delete m_pOpenAI;
    m_pOpenAI = nullptr;
}

void tcOpenAIController::ShowSettings() {}

std::unique_ptr<tcProgress> tcOpenAIController::NewProgress() { return std::make_unique<tcProgressDialog>(); }

// Read at each call, so a changed setting counts from the next query on. An empty setting, or no
// properties, gives the process-wide endpoint.
std::string tcOpenAIController::GetCompletionURL() const
{
    const std::wstring s = m_pProperties ? m_pProperties->GetStringS(kPath, L"CompletionURL", L"") : std::wstring();
    return s.empty() ? tOpenAIEndpoints().sCompletion : tToUTF8(s);
}

std::string tcOpenAIController::GetChatCompletionURL() const
{
    const std::wstring s = m_pProperties ? m_pProperties->GetStringS(kPath, L"ChatCompletionURL", L"") : std::wstring();
    return s.empty() ? tOpenAIEndpoints().sChatCompletion : tToUTF8(s);
}

// The first source with a value wins: the credential store, then the properties, then the
// environment. An empty key in the store counts as none, so the search goes on.
std::string tcOpenAIController::ReadAPIKey() const
{
    std::wstring s;
    if (tCredentialStoreGet(kPath, L"APIKey", s) && !s.empty())
        return tToUTF8(s);
    if (m_pProperties)
        s = m_pProperties->GetStringS(kPath, L"APIKey", L"");
    if (!s.empty())
        return tToUTF8(s);
    return tGetEnvString("OPENAI_API_KEY");
}

// Returns true on every path, also when no key was found, there was nothing to do or a request
// failed; the caller learns the outcome only from logs, messages and m_apQueries.
bool tcOpenAIController::DoQuery(tcOpenAIRequestSettings* pSettings, const std::string& sTerms,
                                 const std::string& sPromptTemplate, const std::string& sReturnFormat)
{
    tcDebugInfo debug("DoQuery");
    // Null settings count as a service that needs the key.
    const bool bKeyRequired = !pSettings || pSettings->m_bRequiresKey;
    std::string sKey = ReadAPIKey();
    if (bKeyRequired && sKey.empty())
    {
        const std::wstring sAsk =
            L"This functionality requires either entering your secret API key or having it in an environment "
            L"variable. The key you can generate and obtain from the provider e.g. OpenAI website after creating an "
            L"OpenAI account, then enter under this application's Settings";
        if (tAppNoUserInteraction())
            vkLogVisibleWarning(L"%s", sAsk.c_str());
        else
            tPromptMessageBox(sAsk, tDefaultCaption(), wxOK, wxOK);
        // Read a second time because the key may have been entered while the message was open.
        sKey = ReadAPIKey();
        if (sKey.empty())
        {
            vkLogVisibleWarning(L"APIKey not found - please enter your secret API key in the settings");
            return true;
        }
    }

    tcBusyRun busy;
    const tsRunOptions options = tReadRunOptions(m_pProperties);
    const std::vector<std::string> aTasks = tMakeTasks(sTerms, options.bBatchMultiLineQueries);
    if (aTasks.empty())
    {
        vkLogVisibleWarning(L"Tasklist: Nothing to do");
        return true;
    }
    const unsigned n = unsigned(aTasks.size());
    std::unique_ptr<tcProgress> pProgress;
    if (options.bShowProgressDialog)
    {
        pProgress = NewProgress();
        if (pProgress)
            pProgress->Init(L"Querying AI ", tStrFormat(L"[%d/%d]", 0, int(n)), n,
                            PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_ELAPSED_TIME |
                                PROGRESS_SMOOTH | PROGRESS_REMAINING_TIME | PROGRESS_CAN_SKIP);
    }

    // One client serves the whole run, so its tasks share a connection. It gets the key even if
    // the service needs none; the client then leaves it out of the request.
    tcOpenAI client;
    client.m_sAPIKey = sKey;
    // The suffix is added to the complete name: "out.txt" gives "out.txt_FullOpenAILog.txt".
    // Without a log file both logs are off.
    const std::wstring sFullLog = m_sLogFile.empty() ? std::wstring() : m_sLogFile + L"_FullOpenAILog.txt";
    // Counts from 1, since i is also the progress value; the task itself is at i - 1.
    for (unsigned i = 1; i <= n; ++i)
    {
        const std::string& sTask = aTasks[i - 1];
        // The pause lies between requests, so a single task starts at once and no wait follows the
        // last one.
        if (i > 1)
            tWaitBetweenQueries(options.nDelayMs);
        if (pProgress)
        {
            const std::wstring sMessage =
                tTaskListText(aTasks, i) + tStrFormat(L"[%d / %d] %S", int(i), int(n), sTask.c_str());
            // False means that the user has stopped the run; tasks already done keep their logs
            // and entries.
            if (!pProgress->Update(i, sMessage))
                break;
        }

        tcDebugInfo call("OpenAI METHOD CALL");
        vkLog(L"OpenAI doquery");
        std::string sPrompt = sPromptTemplate;
        // Every "$term$" is replaced. The template "Define $term$" with the task "cat" and the
        // format "XML" gives "Define cat, and return as structured XML"; another format is named
        // as it stands.
        tStrReplace8(sPrompt, "$term$", sTask, true);
        if (!sReturnFormat.empty())
            sPrompt += ", and return as " + (sReturnFormat == "XML" ? std::string("structured XML") : sReturnFormat);
        vkLogVisibleWarning(L"DoQuery %S", sPrompt.c_str());
        vkLog(L"OpenAI2");

        auto pQuery = std::make_unique<tcOpenAIQuery>();
        // Each task gets a fresh query, because a query's reply is only appended to and would
        // otherwise start with the previous one.
        if (pSettings)
        {
            pQuery->m_sURL = pSettings->m_sURL;
            pQuery->m_sAPI = pSettings->m_sAPI;
            pQuery->m_bRequiresKey = pSettings->m_bRequiresKey;
            pQuery->m_sModel = pSettings->m_sModel;
            pQuery->m_nMaxTokens = pSettings->m_nMaxTokens;
        }
        else
            pQuery->m_sURL = GetCompletionURL();
        pQuery->m_sPrompt = sPrompt;
        tcOpenAIDoRequestHelper helper;
        // The return value is not needed: an empty m_sResult covers both a failed transfer and a
        // reply without an answer.
        helper.DoRequest(&client, pQuery->m_sPrompt, *pQuery);

        if (pProgress)
        {
            const std::wstring sMessage =
                tTaskListText(aTasks, i) +
                tStrFormat(L"[%d / %d] Got response for query for %S ...", int(i + 1), int(n), sTask.c_str());
            if (!pProgress->Update(i, sMessage))
                break;
        }
        if (!pQuery->m_sResult.empty())
            tAppendAnswerLog(m_sLogFile, pQuery->m_sResult);
        // The test for '<' keeps plain-text answers from becoming entries. It runs before the
        // function call, so the user is not asked about them.
        if (options.bAutoCreateEntries && !pQuery->m_sResult.empty() &&
            pQuery->m_sResult.find('<') != std::string::npos &&
            tCreateEntryFromAnswer(pQuery->m_sResult, options) == teEntryOutcome::DECLINED)
            continue;
        tAppendFullLog(sFullLog, *pQuery);
        // Ownership passes to the controller here. On the paths that leave earlier, the unique_ptr
        // frees the query.
        m_apQueries.push_back(pQuery.release());
        tShowResult(*m_apQueries.back(), options, n);
    }
    pProgress.reset();
    return true;
}

// --- The named interface ------------------------------------------------------------

bool tcInterfaceOpenAI::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    if (sMethod == "Settings")
        return true;
    // Any name that begins with "DoQuery" goes on, also one that the table below does not hold. A
    // call without arguments or with another name does nothing and still returns true.
    if (asArgs.empty() || sMethod.compare(0, 7, "DoQuery") != 0)
        return true;
    tcOpenAIController* pController = tControllerOpenAI();
    const std::string sTerms = tArg(asArgs, 1);
    const std::string sTemplate = tArg(asArgs, 2);
    const std::string sFormat = tArg(asArgs, 4);
    const std::string sURL = tArg(asArgs, 7);

    tcOpenAIRequestSettings settings;
    settings.m_sURL = pController->GetCompletionURL();
    if (asArgs.size() >= 7)
        settings.m_sURL = sURL;
    if (asArgs.size() >= 8)
        settings.m_sAPI = tArg(asArgs, 8);
    vkLogVisibleWarningStr("Method=" + sMethod);
    vkLogVisibleWarningStr("API=" + settings.m_sAPI);
    vkLogVisibleWarningStr("sBaseURL=" + sURL);

    // One row for each known method name: what to send, where to, and whether a key is needed. The
    // budget reaches the service only for the kinds GPT, OpenAI and LMStudio, as chat bodies carry
    // no "max_tokens".
    struct tsVariant
    {
        const char* sMethod;
        const char* sAPI;
        int nEndpoint;  // 0 completion, 1 chat completion, 2 argument 6
        const char* sModel;
        int32_t nBudget;
        bool bRequiresKey;
    };
    static const tsVariant aVariants[] = {
        {"DoQuery", "GPT", 0, "gpt-5.4", 8192, true},
        {"DoQuery.GPT", "GPT", 0, "gpt-5.4", 8192, true},
        {"DoQuery.OpenAI", "OpenAI", 0, "gpt-5.4", 8192, true},
        {"DoQuery.ChatGPT", "ChatGPT", 1, "gpt-3.5-turbo", 4096, true},
        {"DoQuery.GPT4", "GPT4", 1, "gpt-4", 8192, true},
        {"DoQuery.GPT4-32k", "GPT4", 1, "gpt-4-32k", 32768, true},
        {"DoQuery.GPT4-128k", "GPT4", 1, "gpt-4-turbo-preview", 128000, true},
        {"DoQuery.o1-mini", "o1-mini", 1, "o1-mini", 65536, true},
        {"DoQuery.o1-preview", "o1-preview", 1, "o1-preview", 32768, true},
        {"DoQuery.o1", "o1", 1, "o1", 100000, true},
        {"DoQuery.o3-mini", "o3-mini", 1, "o3-mini", 100000, true},
        {"DoQuery.LMStudio", "LMStudio", 2, "gpt-5.4", 4096, false},
        {"DoQuery.ollama", "ollama", 2, "gpt-5.4", 4096, false},
    };
    const tsVariant* pVariant = nullptr;
    // The whole name must match; "DoQuery.GPT4" does not catch "DoQuery.GPT4-32k".
    for (const tsVariant& v : aVariants)
        if (sMethod == v.sMethod)
            pVariant = &v;
    if (pVariant)
    {
        settings.m_sAPI = pVariant->sAPI;
        // The two kinds that need no key take their address from argument 6; the others use the
        // configured endpoints, whatever arguments 6 and 7 say.
        settings.m_sURL = pVariant->nEndpoint == 0   ? pController->GetCompletionURL()
                          : pVariant->nEndpoint == 1 ? pController->GetChatCompletionURL()
                                                     : tArg(asArgs, 6);
        settings.m_sModel = pVariant->sModel;
        // Only this method lets the caller choose the model, by argument 5.
        if (sMethod == "DoQuery.OpenAI" && !tArg(asArgs, 5).empty())
            settings.m_sModel = tArg(asArgs, 5);
        settings.m_nMaxTokens = pVariant->nBudget;
        settings.m_bRequiresKey = pVariant->bRequiresKey;
    }
    else
    {
        // An unlisted name such as "DoQuery.LiteLLM" takes its service kind from argument 8 and
        // its address from argument 7. It requires a key, so that address must be https or on this
        // machine.
        settings.m_sAPI = tArg(asArgs, 8);
        settings.m_sURL = sURL.empty() ? pController->GetCompletionURL() : sURL;
        settings.m_sModel = "gpt-5.4";
        settings.m_nMaxTokens = 8192;
        settings.m_bRequiresKey = true;
    }

    vkLogVisibleWarning(L"[%S]", sTerms.c_str());
    vkLogVisibleWarning(L"[%S] [%S]", sTemplate.c_str(), sFormat.c_str());
    pController->DoQuery(&settings, sTerms, sTemplate, sFormat);
    return true;
}

tcVariant tcInterfaceOpenAI::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    return TmpPassthroughWrapperCall(sMethod, aArgs);
}

// Without arguments no query can start, so this form has no effect.
bool tcInterfaceOpenAI::ICallMethod0(const std::string& sMethod) { return ICallMethod(sMethod, {}); }

void tOpenAIController_Init(const std::wstring& sLogFile, tcProperties* pProperties)
{
    tcOpenAIController* p = tControllerOpenAI();
    p->Init();
    p->m_sLogFile = sLogFile;
    p->m_pProperties = pProperties;
    // Registered last, so a call that arrives by name finds the client, the log path and the
    // properties in place. The controller does not own the properties; they must live as long as
    // queries can run.
    tcInterfaceRegistry::RegisterNamedInterface("OpenAI", &g_InterfaceOpenAI);
}

void tOpenAIController_Done()
{
    // The reverse order of the start: the name goes first, so no new call by name arrives once the
    // client is deleted.
    tcInterfaceRegistry::UnregisterNamedInterface("OpenAI");
    tControllerOpenAI()->Done();
}
