/*
 * Builds the start page as one HTML string and acts on the links clicked in it. BuildHTML writes
 * the navigation bar and the body chosen by m_nPage, and SetHtml gives the text to the web view
 * once there is one. A click comes back through LinkHandler to DispatchLink, which may change
 * m_nPage and rebuild the page or call one of the replaceable handlers held by tStartPageActions.
 * The link texts are the contract between the two halves, so a link and the test that recognises
 * it must change together. The web view is made late, after the first paint.
 */
#include "menus/StartPage.h"

#include "services/vkFrameFace.h"
#include "services/vkFrameCommands.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkFile.h"
#include "foundation/vkFormat.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "model/vkValueHelpers.h"
#include "settings/vkOptions.h"
#include "settings/vkSecretSettings.h"
#include "services/vkAIKeys.h"
#include "services/vkAssertReports.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "scripting/vkInterfaces.h"
#include "services/vkMRU.h"
#include "services/vkMessageBox.h"
#include "settings/vkAppProperties.h"
#include "services/vkToolbar.h"
#include "services/vkLoggableSource.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menuitem.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace
{
// The maker's pages; the host is a placeholder until the program has a
// home page of its own.
const wchar_t* const kMakerSite = L"https://kelvonilex.example";
const wchar_t* const kLuaSamplesRepository = L"https://github.com/kelvonilex.example/lua-samples";

std::string U8(const std::wstring& s) { return tToUTF8(s); }
// An attribute value: UTF-8, through the one attribute escaper.
std::string AttrUTF8(const std::wstring& s) { return tEscapeHTMLAttr8(U8(s)); }

std::wstring Stripped(const std::wstring& s) { return wxStripMenuCodes(s, wxStrip_All).ToStdWstring(); }

// The file URL of a data file under the folder; the edition's folder falls
// back to the data folder for files it does not hold.
std::string DataFileURL(const wxString& sFolder, const wchar_t* sRelative)
{
    // The folder is recognised by its address, not by its text: callers must pass g_sAppDataPath
    // itself, because a copy with the same content would take the plain path below and lose the
    // fallback.
    if (&sFolder == &g_sAppDataPath)
        return AttrUTF8(tPathToHTMLFileURL(tEditionDataFile(sRelative)));
    return AttrUTF8(tPathToHTMLFileURL(tPathCombineW(sFolder.ToStdWstring(), sRelative)));
}

// A task item; sLabelHTML is finished HTML (the label in its page's form).
void AppendTaskItem(std::string& sOut, const std::wstring& sLink, const std::string& sImageURL,
                    const std::string& sLabelHTML, const std::wstring& sTooltip = std::wstring())
{
    // The link and the tooltip are escaped here, but sImageURL goes in as it is, so it must
    // already be an attribute value, as DataFileURL returns it.
    sOut += "<div class=\"taskitem\"><a href=\"";
    sOut += AttrUTF8(sLink);
    if (sTooltip.empty())
        sOut += "\" class=\"task\">";
    else
        sOut += "\" class=\"task\" title=\"" + AttrUTF8(sTooltip) + "\">";
    sOut += "<img align=\"center\" src=\"" + sImageURL + "\" alt=\"-\" width=32 height=32 border=0>";
    sOut += sLabelHTML;
    sOut += "</a></div>";
}
std::string TasksLabel(const std::wstring& sLabel)
{
    return " <font color=\"#0000FF\">" + tEscapeHTMLText8(sLabel) + "</font>";
}
std::string PlainLabel(const std::wstring& sLabel) { return " " + tEscapeHTMLText8(sLabel); }

bool StartsWith(const std::wstring& s, const wchar_t* sPrefix) { return s.rfind(sPrefix, 0) == 0; }

void ReplaceAll(std::wstring& s, const std::wstring& sFrom, const std::wstring& sTo)
{
    // The search goes on behind the inserted text, so a replacement that contains sFrom is not
    // replaced again. sFrom must not be empty: an empty text is found at every position and the
    // loop would not end.
    for (size_t n = s.find(sFrom); n != std::wstring::npos; n = s.find(sFrom, n + sTo.size()))
        s.replace(n, sFrom.size(), sTo);
}

// The only escapes a document link carries: blanks, bars and the two smb
// forms of a network path.
std::wstring DecodeDocumentPayload(std::wstring s)
{
    ReplaceAll(s, L"%20", L" ");
    ReplaceAll(s, L"%7C", L"|");
    ReplaceAll(s, L"smb://", L"\\\\");
    ReplaceAll(s, L"smb:\\\\", L"\\\\");
    return s;
}

const wchar_t* TooltipForType(const std::wstring& sName)
{
    // The names are compared whole with the registry's type name, so a type renamed there loses
    // its tooltip here. Null means that there is none, and the caller has to turn it into an empty
    // text.
    if (sName == L"TMX (Translation Memory eXchange) in TMX mode [beta]")
        return L"Open and browse Translation Memory data for viewing in the open standard .tmx XML-based format";
    if (sName == L"ODBC database (with local cache)")
        return L"Open a project that is in a multi-user relational database server. You need the data-source name "
               L"and the table prefix that your administrator gave you; data sources are set up with "
               L"'Tools/ODBC Configuration Dialog'. The local cache makes working with the database much faster; "
               L"'Tools/Reset Cache' empties it.";
    if (sName == L"TBX (TermBase eXchange)")
        return L"Open and import terminology data that is in the open standard .tbx XML-based format. Some "
               L"conversions are one-way and make the data more wqTerm-like; extremely large files (such as the "
               L"IATE terminology) are supported.";
    return nullptr;
}

// ---- the default actions --------------------------------------------------

void DefaultPostCommand(int nID) { tPostUICommand(nID); }

void DefaultOpenDocument(const std::wstring& sDatasource, bool bMRU)
{
    // The link is heard inside the page's own navigation callback: a web
    // view the open makes before that callback has returned stays white.
    const auto fOpen = [sDatasource, bMRU] {
        // The frame wipes the name it was given (it may hold a password).
        std::wstring sName = sDatasource;
        // The frame is looked up when the queued call runs, not when the link was clicked, so a
        // frame that has gone in between is simply not used. The lambda holds its own copy of the
        // name, since the caller's string is gone by then.
        if (tiFrameFace* pFrame = tFrameFace())
            pFrame->OpenDocument(sName, false, bMRU);
    };
    if (wxTheApp)
        wxTheApp->CallAfter(fOpen);
    else
        fOpen();
}

// File/Open of a type is the frame's Open command of its registry index.
void DefaultFileOpen(const _tGUID& type)
{
    // The registry index is also the offset of the command, so the loop stops at the last index
    // that has an Open command; a type beyond it ends in the log line below instead of posting a
    // command that belongs to something else.
    for (int i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO() && i <= ID_IO_OPEN_LAST - ID_IO_OPEN_FIRST; ++i)
        if (tGUIDsEqual(g_pIORegistry->GetIOType(i), type))
        {
            tPostUICommand(ID_IO_OPEN_FIRST + i);
            return;
        }
    vkLog(L"Start page: no document type %s to open", tGUIDToString(type).c_str());
}

void DefaultCallNamed(const std::string& sInterface, const std::string& sMethod)
{
    tcInterfaceRegistry::ICallMethodInNamedInterface0(sInterface, sMethod);
}

// tShellExecute starts xdg-open with the target as its one argument and
// refuses targets that start with "-" or have an unknown scheme. The maker's
// pages are on the host the build names; without one the user hears why.
void DefaultShellOpen(const std::wstring& sTarget)
{
    const std::wstring sSite = kMakerSite;
    // Only the part behind the site is looked up: for the store link that is /store/. Every other
    // target goes to the system's open command.
    if (sTarget.compare(0, sSite.size(), sSite) == 0)
    {
        tOpenMakerPage(tGetMakerPage(sTarget.substr(sSite.size()).c_str()), L"This help page");
        return;
    }
    tShellExecuteW(sTarget, std::wstring());
}

tsStartPageActions MakeDefaults()
{
    // The handlers are given by position, so their order has to follow the members of
    // tsStartPageActions.
    return {&DefaultPostCommand, &DefaultOpenDocument, &DefaultFileOpen, &DefaultCallNamed, &DefaultShellOpen};
}

bool LinkHandler(void* pOwner, const wchar_t* sAddress)
{
    // The owner is the panel that CreateView gives to CreateHTMLWindow together with this
    // function; the cast relies on that pairing.
    return static_cast<CStartPage*>(pOwner)->DispatchLink(sAddress);
}
}

tsStartPageActions& tStartPageActions()
{
    // Made on first use and shared by all start pages. Callers get a reference and can replace
    // single handlers, for instance to record calls instead of making them; tResetStartPageActions
    // puts the defaults back.
    static tsStartPageActions s_Actions = MakeDefaults();
    return s_Actions;
}

void tResetStartPageActions() { tStartPageActions() = MakeDefaults(); }

std::wstring tMakeUICommandLink(int nCommand)
{
    return tAddLinkToken(L"vantor://UI_CMD_wqcmdsep_" + std::to_wstring(nCommand) + L"/");
}

std::wstring tGetSamplesFolder()
{
    // In a bundle the samples lie beside the bundle, otherwise beside the program.
    // /Applications/X.app/Contents/ is cut to /Applications/X, whose last slash gives
    // /Applications/Samples; /opt/wq/bin/ gives /opt/wq/bin/Samples. The slash position found in
    // sPart is valid in sApp too, because sPart is a prefix of it.
    const std::wstring sApp = g_sAppPath.ToStdWstring();
    const size_t nBundle = sApp.find(L".app");
    const std::wstring sPart = nBundle == std::wstring::npos ? sApp : sApp.substr(0, nBundle);
    const size_t nSlash = sPart.rfind(L'/');
    const std::wstring sFolder = nSlash == std::wstring::npos ? std::wstring() : sApp.substr(0, nSlash);
    return sFolder + L"/Samples";
}

std::wstring tGetSampleCopiesFolder() { return tPathCombineW(GetDefaultAppDocumentsFolder(), L"Samples"); }

std::wstring tSampleCopy(const std::wstring& sFileName, std::wstring& sError)
{
    // A bare name of a file in the samples folder, nothing that leads out.
    const std::wstring sSource = tPathCombineW(tGetSamplesFolder(), sFileName);
    // The name comes out of a link, so it is checked before anything is copied: a slash could lead
    // to another folder, and a leading dot covers the names . and .. as well as hidden files.
    if (sFileName.empty() || sFileName.find(L'/') != std::wstring::npos || sFileName[0] == L'.' ||
        !wxFileName::FileExists(wxString(sSource)))
    {
        sError = L"There is no sample named \"" + sFileName + L"\".";
        return std::wstring();
    }
    const std::wstring sFolder = tGetSampleCopiesFolder();
    const std::wstring sCopy = tPathCombineW(sFolder, sFileName);
    // An existing copy is opened as it is and never overwritten, so the user's changes to a sample
    // survive; a sample that ships with new content does not reach a user who already has a copy.
    if (wxFileName::FileExists(wxString(sCopy)))
        return sCopy;
    // The folder has to exist before the copy is made. Both failures give the same message, and
    // the empty result is what tells the caller to show sError.
    if (!tEnsureFolderTreeExists(sFolder) || !tCopyFile(sSource, sCopy))
    {
        sError = L"The sample could not be copied to " + sFolder + L".";
        return std::wstring();
    }
    vkLog(L"Start page: copied the sample %s to %s", sFileName.c_str(), sCopy.c_str());
    return sCopy;
}

// Read from the options at each call, so a folder changed in the preferences shows at the next
// Refresh of the backups page.
std::wstring tGetStartPageBackupFolder() { return g_Options.m_sBackupFolder; }

// ---- page pieces --------------------------------------------------------------

void AppendNavHeader(CStartPage* pStartPage, std::string& sOut, int nPage, const std::wstring& sLabel,
                     const std::wstring& sLink, const wchar_t* sIconPath)
{
    // Without a page no header is marked as selected. Several headers may carry the same page
    // number; they are then selected together, as the two Help headers are.
    const bool bSelected = pStartPage && pStartPage->m_nPage == nPage;
    sOut += "<a class=\"tasksectionheader ";
    sOut += bSelected ? "title_selected" : "title";
    sOut += "\" href=\"" + AttrUTF8(sLink) + "\">";
    if (sIconPath)
        sOut += "<img border=\"0\" width=\"16\" height=\"16\" src=\"" + DataFileURL(g_sDataPath, sIconPath) + "\"> ";
    sOut += tEscapeHTMLText8(sLabel);
    sOut += "</a>";
}

void AppendBulletImage(std::string& sOut)
{
    sOut += "<img src=\"" + DataFileURL(g_sDataPath, L"bullet.gif") + "\" alt=\"-\" width=\"12\" height=\"9\">";
}

// The AI configuration status page ---------------------------------------

namespace
{
// One environment variable of the status page. bSecret decides how its value is shown: a secret
// appears only as its length, while other values are shown with the secrets inside addresses
// masked. A new variable that holds a key or password needs true here.
struct tsEnvEntry
{
    const wchar_t* sName;
    bool bSecret;
};
// Each table is one group on the status page, and its order is the order of the rows.
const tsEnvEntry g_aEnvOpenAI[] = {
    {L"OPENAI_API_KEY", true}, {L"OPENAI_BASE_URL", false}, {L"OPENAI_ORG_ID", false}, {L"OPENAI_PROJECT", false}};
const tsEnvEntry g_aEnvAnthropic[] = {{L"ANTHROPIC_API_KEY", true}, {L"ANTHROPIC_BASE_URL", false}};
const tsEnvEntry g_aEnvGoogle[] = {{L"GEMINI_API_KEY", true},
                                   {L"GOOGLE_API_KEY", true},
                                   {L"GOOGLE_CLOUD_PROJECT", false},
                                   {L"GOOGLE_CLOUD_LOCATION", false},
                                   {L"GOOGLE_GENAI_USE_VERTEXAI", false}};
const tsEnvEntry g_aEnvXAI[] = {{L"XAI_API_KEY", true}, {L"XAI_BASE_URL", false}};
const tsEnvEntry g_aEnvAzure[] = {{L"AZURE_OPENAI_API_KEY", true},
                                  {L"AZURE_OPENAI_ENDPOINT", false},
                                  {L"AZURE_OPENAI_API_VERSION", false},
                                  {L"AZURE_OPENAI_DEPLOYMENT_NAME", false}};
const tsEnvEntry g_aEnvRunAI[] = {
    {L"RUNAI_API_KEY", true}, {L"RUNAI_BASE_URL", false}, {L"RUNAI_MODEL", false}, {L"RUNAI_PROJECT", false}};
const tsEnvEntry g_aEnvOther[] = {{L"MISTRAL_API_KEY", true},
                                  {L"COHERE_API_KEY", true},
                                  {L"OPENROUTER_API_KEY", true},
                                  {L"OPENROUTER_BASE_URL", false}};
const tsEnvEntry g_aEnvLocal[] = {{L"OLLAMA_HOST", false},        {L"OLLAMA_MODELS", false},
                                  {L"OLLAMA_ORIGINS", false},     {L"OLLAMA_KEEP_ALIVE", false},
                                  {L"OLLAMA_NUM_PARALLEL", false}, {L"VLLM_HOST_IP", false},
                                  {L"VLLM_PORT", false},          {L"VLLM_API_KEY", true},
                                  {L"LITELLM_PROXY_API_KEY", true}};

std::string EscapedUTF8(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }

std::wstring OnOff(bool b) { return b ? L"ON" : L"OFF"; }
}  // namespace

std::wstring tMaskedLengthText(const std::wstring& sText)
{
    if (sText.empty())
        return L"Not set";
    // Only the length leaves this function, never a character of the text: a value of five
    // characters reads as Set (5 chars).
    return L"Set (" + std::to_wstring(sText.size()) + L" chars)";
}

std::wstring tMaskURLSecrets(const std::wstring& sValue)
{
    const size_t nScheme = sValue.find(L"://");
    if (nScheme == std::wstring::npos)
        return sValue;
    std::wstring s = sValue;
    // The query first: masking the user-info moves its offset.
    const size_t nQuery = s.find(L'?', nScheme + 3);
    if (nQuery != std::wstring::npos)
        s = s.substr(0, nQuery + 1) + tMaskedLengthText(s.substr(nQuery + 1));
    // The authority ends at the first slash, question mark or hash, or at the end of the text.
    // Only an @ before that point separates user-info from the host; one in the path is no
    // separator.
    const size_t nAuthorityEnd = std::min(s.find_first_of(L"/?#", nScheme + 3), s.size());
    // The last @ of the authority is taken, so a password that contains an @ itself is masked as a
    // whole. An empty user-info, with the @ right behind the scheme, is left alone.
    const size_t nAt = s.rfind(L'@', nAuthorityEnd);
    if (nAt != std::wstring::npos && nAt > nScheme + 3 && nAt < nAuthorityEnd)
        s = s.substr(0, nScheme + 3) + tMaskedLengthText(s.substr(nScheme + 3, nAt - nScheme - 3)) + s.substr(nAt);
    return s;
}

void AppendStatusRow(std::string& sOut, const std::wstring& sName, bool bSet, const std::wstring& sValue,
                     const std::wstring& sSource)
{
    // The style attribute is left open on purpose: each use either closes it at once or adds a
    // colour first. A cell that does neither would swallow the text that follows.
    const char* const kCell = "<td style=\"border-top:1px dotted #c0c0c0;padding:0.35em 0.5em";
    sOut += "<tr>";
    sOut += std::string(kCell) + "\"><b>" + EscapedUTF8(sName) + "</b></td>";
    // The state column follows bSet alone, not sValue, so a switch that is OFF still counts as
    // set. The name, value and source are escaped in this function and must come in as plain text.
    sOut += std::string(kCell) + ";color:" + (bSet ? "#207520" : "#808080") + "\"><b>" + (bSet ? "Set" : "Not set") +
            "</b></td>";
    sOut += std::string(kCell) + "\">" + EscapedUTF8(sValue) + "</td>";
    sOut += std::string(kCell) + ";color:#666666\">" + EscapedUTF8(sSource) + "</td>";
    sOut += "</tr>";
}

void AppendEnvironmentGroup(std::string& sOut, const std::wstring& sTitle, const tsEnvEntry* pEntries, size_t nEntries)
{
    sOut += "<h3 style=\"margin:1.2em 0 0.4em 0\">" + EscapedUTF8(sTitle) + "</h3>";
    sOut += "<table border=0 cellspacing=0 cellpadding=0 style=\"width:100%;max-width:1000px\">";
    for (size_t i = 0; i < nEntries; ++i)
    {
        const char* sEnv = std::getenv(tToUTF8(pEntries[i].sName).c_str());
        // The value is copied at once, because the pointer belongs to the environment. A variable
        // that exists but is empty is treated like a missing one: both give an empty text and the
        // state Not set.
        const std::wstring sValue = sEnv ? tFromUTF8(sEnv) : std::wstring();
        std::wstring sShown;
        if (pEntries[i].bSecret)
            sShown = tMaskedLengthText(sValue);
        else
        {
            // Addresses may carry a key in their user-info or query.
            sShown = tMaskURLSecrets(sValue);
            // Shortening comes after masking. The other way round, a cut inside a long user-info
            // would remove the @ that marks it, and its beginning would be shown in clear.
            if (sShown.size() > 90)
                sShown = sShown.substr(0, 90) + L"...";
        }
        AppendStatusRow(sOut, pEntries[i].sName, !sValue.empty(), sShown, L"Environment");
    }
    sOut += "</table>";
}

int tCountAIServerEntries(const std::wstring& sServers)
{
    int n = 0;
    size_t nAt = 0;
    // The comparison includes the end of the text: after a final line break nAt equals the size,
    // substr gives an empty line there, and that line is not counted.
    while (nAt <= sServers.size())
    {
        const size_t nEnd = sServers.find(L'\n', nAt);
        std::wstring sLine = sServers.substr(nAt, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nAt);
        tStrTrim(sLine);
        if (!sLine.empty() && sLine[0] != L'#' && sLine.rfind(L"API=", 0) != 0)
            ++n;
        if (nEnd == std::wstring::npos)
            break;
        nAt = nEnd + 1;
    }
    return n;
}

void GeneratePage_Settings(std::string& sOut)
{
    sOut += "<div style=\"padding:1em 1.2em\"><div style=\"margin-bottom:0.8em\"><b>AI configuration status</b><br/>";
    sOut += "This page checks common AI-related environment variables and Vantor stored settings. Secret values are "
            "hidden on screen.<br/>";
    sOut += "Environment values are read from the current application process, so if you changed them after launch, "
            "restart Vantor/wqTerm/wqDatabase.<br/><br/>";
    sOut += "<a class=\"mru\" href=\"vantor://SP_SETTINGS/\">Refresh</a> | ";
    sOut += "<a class=\"mru\" href=\"" + AttrUTF8(tMakeUICommandLink(5022)) + "\">Open Options / Preferences</a></div>";

    sOut += "<h3 style=\"margin:1.2em 0 0.4em 0\">Vantor stored settings</h3>";
    sOut += "<table border=0 cellspacing=0 cellpadding=0 style=\"width:100%;max-width:1000px\">";
    tcOptions* pOptions = tGetOptions();
    // The option set may be missing. The page is still written then, with empty texts, switches
    // shown as OFF and a pause of 0, so no row needs a check of its own.
    auto String = [pOptions](const tsSettingKey& key) {
        return pOptions ? pOptions->GetString(key.m_sPath, key.m_sKey, wxString()).ToStdWstring() : std::wstring();
    };
    auto Bool = [pOptions](const tsSettingKey& key) {
        return pOptions && pOptions->GetBool(key.m_sPath, key.m_sKey, false);
    };
    const std::wstring kSource = L"Vantor setting";
    // The key through the option set, which holds it from the credential
    // store, or straight from the store when the set has not declared it.
    std::wstring sKey;
    if (pOptions && pOptions->PropertyExists(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey))
        sKey = String(SK_OpenAI_APIKey);
    else
        tReadSecretSetting(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey, sKey);
    // Only the length is written into the page; the key itself must not get into sOut, which ends
    // up in the web view.
    AppendStatusRow(sOut, L"/OpenAI/APIKey", !sKey.empty(), tMaskedLengthText(sKey), kSource);
    // The length was all that was needed, so the characters in this local string are overwritten
    // now rather than kept until the page is finished.
    sKey.assign(sKey.size(), L'\0');
    const tsSettingKey* const apSwitches[] = {&SK_OpenAI_AutoCreateEntries, &SK_OpenAI_AutoSaveChanges,
                                              &SK_OpenAI_MarkNewEntriesIncomplete, &SK_OpenAI_BatchMultiLineQueries,
                                              &SK_OpenAI_ShowProgressDialog, &SK_OpenAI_CopyToClipboard};
    // Switches are passed as set in either state, because OFF is a value too; the value column
    // tells the two apart.
    for (const tsSettingKey* pKey : apSwitches)
        AppendStatusRow(sOut, std::wstring(pKey->m_sPath) + L"/" + pKey->m_sKey, true, OnOff(Bool(*pKey)), kSource);
    const tsSettingKey& sleep = SK_OpenAI_SleepMillisecondsBetweenBatchQueries;
    const int nSleep = pOptions ? static_cast<int>(pOptions->GetInt(sleep.m_sPath, sleep.m_sKey, 0)) : 0;
    AppendStatusRow(sOut, L"/OpenAI/SleepMillisecondsBetweenBatchQueries", true, std::to_wstring(nSleep), kSource);
    const std::wstring sPrompts = String(SK_OpenAI_CustomPrompts);
    AppendStatusRow(sOut, L"/OpenAI/CustomPrompts", !sPrompts.empty(),
                    sPrompts.empty() ? std::wstring()
                                     : L"Configured (" + std::to_wstring(sPrompts.size()) + L" chars)",
                    kSource);
    const std::wstring sServers = String(SK_AI_Servers);
    AppendStatusRow(sOut, L"/AI/Servers", !sServers.empty(),
                    sServers.empty()
                        ? std::wstring()
                        : L"Configured (" + std::to_wstring(tCountAIServerEntries(sServers)) + L" server entries)",
                    kSource);
    sOut += "</table>";

    struct tsGroup
    {
        const wchar_t* sTitle;
        const tsEnvEntry* pEntries;
        size_t nEntries;
    };
// The entry count comes from std::size, which needs the array itself; a table passed as a pointer
// would not compile, so the count cannot drift from the table.
#define QUARN_ENV_GROUP(title, a) {title, a, std::size(a)}
    const tsGroup aGroups[] = {
        QUARN_ENV_GROUP(L"OpenAI and OpenAI-compatible", g_aEnvOpenAI),
        QUARN_ENV_GROUP(L"Anthropic / Claude", g_aEnvAnthropic),
        QUARN_ENV_GROUP(L"Google / Gemini", g_aEnvGoogle),
        QUARN_ENV_GROUP(L"xAI / Grok", g_aEnvXAI),
        QUARN_ENV_GROUP(L"Azure OpenAI", g_aEnvAzure),
        QUARN_ENV_GROUP(L"RunAI and similar project-scoped configs", g_aEnvRunAI),
        QUARN_ENV_GROUP(L"Other hosted providers", g_aEnvOther),
        QUARN_ENV_GROUP(L"Self-hosted and local runtimes", g_aEnvLocal),
    };
#undef QUARN_ENV_GROUP
    for (const tsGroup& g : aGroups)
        AppendEnvironmentGroup(sOut, g.sTitle, g.pEntries, g.nEntries);
    sOut += "<div style=\"font-size:0.95em;color:#555555;margin-top:1.5em\">Additional tools and SDKs sometimes use "
            "their own variable names. If needed, more providers can be added here later.</div></div>";
}

void GeneratePage_Extensions(std::string& sOut)
{
    // The folder is kept as a pointer to the global string and not as a copy, because DataFileURL
    // tells the folders apart by address. With a copy, the last row's image would lose its
    // fallback to the data folder.
    struct tsRow
    {
        int nCommand;
        const wxString* pFolder;
        const wchar_t* sImage;
        const wchar_t* sLabel;
    };
    const tsRow aRows[] = {
        {26200, &g_sDataPath, L"Images/Info32.png", L"Show installed extensions/plug-ins"},
        {26199, &g_sDataPath, L"Images/CheckForUpdates.png", L"Get extensions online"},
        {26198, &g_sAppDataPath, L"Images/Toolbar/32/NewEntry.png", L"Install an extension/plug-in (.zip)"},
    };
    for (const tsRow& row : aRows)
        AppendTaskItem(sOut, tMakeUICommandLink(row.nCommand), DataFileURL(*row.pFolder, row.sImage),
                       PlainLabel(Stripped(row.sLabel)));
}

void CStartPageBackups::GeneratePage(std::string& sOut)
{
    vkLog(L"GeneratePage");
    // Both members are filled afresh at each call, so they describe the listing last written.
    // Without the clearing, Refresh would add the same files again.
    m_asFiles.clear();
    m_mapFileSizes.clear();
    const std::wstring sFolder = tGetStartPageBackupFolder();
    if (!sFolder.empty() && tFolderExists(sFolder))
        tFindAllFilesW(m_asFiles, sFolder, L"*.*", true);
    // The total stands in the first row of the table, above the files, so the sizes are collected
    // in a pass of their own before any row is written.
    unsigned long long nTotal = 0;
    // Sizes by listing position too, so that the rows need no map look-up.
    std::vector<unsigned long long> anSizes(m_asFiles.size(), 0);
    for (size_t i = 0; i < m_asFiles.size(); ++i)
    {
        const int64_t nSize = tGetFileSizeW(m_asFiles[i]);
        // A file whose size cannot be read, perhaps because it was removed after the listing,
        // still gets a row, with the size 0; it is left out of the map and adds nothing to the
        // total.
        if (nSize < 0)
            continue;
        // The hint makes the insertion cheap when the paths arrive in ascending order. In any
        // other order the entry still ends up in its right place, only with a full search.
        m_mapFileSizes.emplace_hint(m_mapFileSizes.end(), m_asFiles[i], nSize);
        anSizes[i] = static_cast<unsigned long long>(nSize);
        nTotal += anSizes[i];
    }
    sOut += "<div style=\"padding:0.5em;margin:0.5em\">";
    sOut += tEscapeHTMLText8(tLocText("OPTIONS_BACKUPS_FOLDER"));
    sOut += "<br><b>" + tEscapeHTMLText8(sFolder) + "</b>";
    sOut += " (<a class=\"mru\" href=\"vantor://SP_BACKUPS_FOLDER_OPEN/\">Open &raquo;</a>";
    sOut += " | <a class=\"mru\" href=\"vantor://SP_BACKUPS_FOLDER_CONFIGURE/\">Configure &raquo;</a>)";
    sOut += "<br><br><a class=\"mru\" href=\"vantor://SP_BACKUPS/\">Refresh</a></div>";
    sOut += "<div style=\"padding:0.5em;margin:0.5em\"><table border=0 cellspacing=0 cellpadding=0>";
    sOut += "<tr><td>&nbsp;</td><td>&nbsp;</td><td><b>" + U8(tCommafyIntC(nTotal)) + "</b></td></tr>";
    static const char* const kStyle = " style=\"border-top:1px dotted #808080;padding:0.1em;\"";
    // Reserves about 400 bytes for each row, so that a long list does not make the string grow and
    // copy itself again and again. It is an estimate only; longer rows are still appended
    // correctly.
    sOut.reserve(sOut.size() + m_asFiles.size() * 400);
    unsigned n = 0;
    for (size_t i = 0; i < m_asFiles.size(); ++i)
    {
        const std::wstring& sPath = m_asFiles[i];
        std::wstring sShown = sPath;
        // Paths are shown relative to the backup folder: with /home/u/Backups as the folder,
        // /home/u/Backups/2/a.wqdict is shown as 2/a.wqdict. The link below keeps the full path,
        // since that is what has to be opened.
        if (!sFolder.empty() && sPath.compare(0, sFolder.size(), sFolder) == 0)
        {
            sShown = sPath.substr(sFolder.size());
            if (!sShown.empty() && (sShown[0] == L'/' || sShown[0] == L'\\'))
                sShown.erase(0, 1);
        }
        char sNumber[32];
        // The number takes at most ten digits; with the seven characters behind it and the
        // terminator that is 18 of the 32 bytes.
        std::snprintf(sNumber, sizeof sNumber, "%u.&nbsp;", ++n);
        sOut += "<tr><td";
        sOut += kStyle;
        sOut += ">";
        sOut += sNumber;
        sOut += "</td><td";
        sOut += kStyle;
        // The part before the bar names the kind of data source and the part behind it the file.
        // OnLinkClicked takes off the link prefix and passes the rest on as one name.
        sOut += "> <a href=\"vantor://OPEN_NO_MRU/wqdict|";
        sOut += AttrUTF8(sPath);
        sOut += "\" class=\"mru\"><font color=\"#0000FF\">";
        sOut += tEscapeHTMLText8(sShown);
        sOut += "</font></a></td><td";
        sOut += kStyle;
        sOut += " align=right>";
        sOut += U8(tCommafyIntC(anSizes[i]));
        sOut += "</td></tr>";
    }
    sOut += "</table></div>";
}

// Handles the links that belong to the backups page alone and returns false for the others, so
// that DispatchLink goes on with its own tests. The Refresh link is one of those others, because
// it selects a page.
bool CStartPageBackups::OnLinkClicked(const std::wstring& sLink)
{
    static const wchar_t kOpenNoMRU[] = L"vantor://OPEN_NO_MRU/";
    if (StartsWith(sLink, kOpenNoMRU))
    {
        // The false keeps an opened backup out of the list of recent documents, unlike the links
        // of the recent list and the samples, which pass true.
        tStartPageActions().fnOpenDocument(DecodeDocumentPayload(sLink.substr(wcslen(kOpenNoMRU))), false);
        return true;
    }
    if (sLink == L"vantor://SP_BACKUPS_FOLDER_OPEN/")
    {
        const std::wstring sFolder = tGetStartPageBackupFolder();
        // The folder is checked again at the click, since it may have been removed or reconfigured
        // after the page was written.
        if (!sFolder.empty() && tFolderExists(sFolder))
            tStartPageActions().fnShellOpen(sFolder);
        else
            vkLogVisibleWarning(L"Configured backup folder does not exist - use Tools/Options (or Preferences) "
                                L"dialog to fix this (%s)",
                                sFolder.c_str());
        return true;
    }
    if (sLink == L"vantor://SP_BACKUPS_FOLDER_CONFIGURE/")
    {
        tStartPageActions().fnPostCommand(ID_PREFERENCES);
        return true;
    }
    return false;
}

// ---- the panel -------------------------------------------------------------------

CStartPage::CStartPage(wxWindow* pParent, const wxSize& size)
    : wxPanel(pParent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SIMPLE)
{
    // The window owns the sizer from here on. It stays empty until CreateView adds the web view.
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Move(0, 0);
    // The view is a good part of a start (it loads the web engine): it is
    // made after the panel's first drawing, so that the user sees the window
    // first. A call queued now would run too early: with a window manager the
    // window is drawn only once the manager has placed it.
    Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        // Skipping lets the normal paint handling go on. Without it the panel would not be painted
        // by its default handler, and the paint request could come back endlessly.
        event.Skip();
        if (m_bPainted)
            return;
        // Set before the call is queued, so that further paint events do not queue more calls. The
        // call itself waits until this paint event has been dealt with.
        m_bPainted = true;
        CallAfter(&CStartPage::CreateViewIfShown);
    });
    vkLog(L"CStartPage");
}

CStartPage::~CStartPage() { DeleteHTMLWindow(m_pHTML); }

void CStartPage::CreateView()
{
    // Two paths lead here, the first paint and RefreshAndCentre, in either order; whichever comes
    // second finds the view and does nothing.
    if (m_pHTML)
        return;
    m_pHTML = CreateHTMLWindow(this, this, &LinkHandler, nullptr, -1);
    if (m_pHTML && m_pHTML->GetWindow())
        GetSizer()->Add(m_pHTML->GetWindow(), 1, wxEXPAND | wxALL, 0);
    Layout();
    tFitHTMLChildToClient(this);
    // Text given to SetHtml before the view existed was dropped, so the page has to be written
    // again now. The size is set first, so that the page is laid out for its final area.
    UpdateHTML();
}

void CStartPage::CreateViewIfShown()
{
    // A page hidden by then (a document opened at start) gets its view
    // when it is next shown.
    if (IsShown())
        CreateView();
}

void CStartPage::SetHtml(const std::string& sHTML)
{
    vkLog(L"SetHtml");
    // Without a view the text is dropped, not kept. That loses nothing, because the page is built
    // from the current state again when CreateView runs.
    if (m_pHTML)
        m_pHTML->SetPage8(sHTML);
}

void CStartPage::RefreshAndCentre()
{
    // Once the window is up the page shows at once.
    if (!m_pHTML && wxGetTopLevelParent(this) && wxGetTopLevelParent(this)->IsShown())
        CreateView();
    // Needed also when the view exists already: documents may have been opened or closed
    // meanwhile, and the recent list is read only while the page is being built.
    UpdateHTML();
    CentreOnParent(wxBOTH);
}

void CStartPage::UpdateHTML() { SetHtml(BuildHTML()); }

// Writes the complete page for the current m_nPage at each call; nothing of an earlier text is
// reused, so lists of files and recent documents are always read anew. The outer tags opened
// before the switch are closed after it, so each case has to close just what it opened itself.
std::string CStartPage::BuildHTML()
{
    vkLog(L"UpdateHTML");
    std::vector<std::string> asHead;
    tAddStylesheetToHTMLHead(tPathCombineW(g_sDataPath.ToStdWstring(), L"StartPage.css"), asHead);
    std::string s;
    tAppendHTMLPageHeader(s, nullptr, false, "style=\"font-family:Arial,Verdana;margin:0;padding:0;font-size:1em\"",
                          nullptr, nullptr, nullptr, &asHead);
    s += "<div class=\"main\"><div class=\"navbar\">";
    vkLog(L"<StartPage:TabTitles>");
    AppendNavHeader(this, s, STARTPAGE_TASKS, tLocText("STARTPAGE_TASKS"), L"vantor://SP_TASKS/", L"Images/F1.png");
    AppendNavHeader(this, s, STARTPAGE_SAMPLES, tLocText("STARTPAGE_SAMPLES"), L"vantor://SP_SAMPLES/",
                    L"Images/Samples.png");
    AppendNavHeader(this, s, STARTPAGE_BACKUPS, tStripMenuCodes(L"Backups"), L"vantor://SP_BACKUPS/",
                    L"Images/Menu/OpenDocument.png");
    // The number at the end of this link is read back by DispatchLink and becomes m_nPage, so it
    // has to stay equal to STARTPAGE_EXTENSIONS.
    AppendNavHeader(this, s, STARTPAGE_EXTENSIONS, tStripMenuCodes(L"Extensions"), L"vantor://SP_SELECT_PAGE/3",
                    L"Images/Info.png");
    AppendNavHeader(this, s, STARTPAGE_SETTINGS, tStripMenuCodes(L"Settings"), L"vantor://SP_SETTINGS/",
                    L"Images/Menu/Options.png");
    AppendNavHeader(this, s, STARTPAGE_HELP, tStripMenuCodes(tLocText("MENU_HELP")), L"vantor://SP_HELP/",
                    L"Images/Menu/Help.png");
    // A second header for the help page, without an icon. It leads to the same page, where the
    // text about the 64-bit version stands at the end.
    AppendNavHeader(this, s, STARTPAGE_HELP, L"64-bit", L"vantor://SP_HELP/", nullptr);
    s += "</div><div class=\"mainpage\">";

    switch (m_nPage)
    {
    case STARTPAGE_SAMPLES:
    {
        vkLog(L"<StartPage:SAMPLES>");
        // Holds back wxWidgets log messages until this block ends, so that a folder that cannot be
        // read leads to an empty list and not to a message box.
        wxLogNull noToolkitLog;
        std::vector<wxString> asFiles;
        const wxString sFolder = tGetSamplesFolder();
        // The folder is read once for each extension, so the samples are grouped by type in the
        // order of this list and not sorted by name across types.
        if (wxDir::Exists(sFolder))
            for (const wchar_t* sExtension : {L"wqdict", L"wqtbase", L"wqdatabase"})
            {
                wxDir dir(sFolder);
                wxString sName;
                for (bool b = dir.GetFirst(&sName, wxString(L"*.") + sExtension, wxDIR_FILES); b;
                     b = dir.GetNext(&sName))
                    asFiles.push_back(sFolder + "/" + sName);
            }
        s += "<div>";
        for (const wxString& sPath : asFiles)
        {
            AppendBulletImage(s);
            // For /x/Samples/Demo.wqdict the page shows Demo, while the link carries Demo.wqdict
            // without the folder; tSampleCopy accepts only such a bare name and adds the folder
            // itself.
            const std::wstring sName = sPath.AfterLast('/').BeforeLast('.').ToStdWstring();
            // The shipped file stays as shipped: the link opens the user's
            // copy of it.
            s += " <a href=\"" + AttrUTF8(L"vantor://OPEN_SAMPLE/" + sPath.AfterLast('/').ToStdWstring()) +
                 "\" class=\"mru\"><font color=\"#0000FF\">" + tEscapeHTMLText8(sName) + "</font></a><br />";
        }
        s += "</div>";
        break;
    }
    case STARTPAGE_BACKUPS:
        vkLog(L"<StartPage:BACKUPS>");
        m_Backups.GeneratePage(s);
        break;
    case STARTPAGE_EXTENSIONS:
        vkLog(L"<StartPage:EXTENSIONS>");
        GeneratePage_Extensions(s);
        break;
    case STARTPAGE_SETTINGS:
        vkLog(L"<StartPage:SETTINGS>");
        GeneratePage_Settings(s);
        break;
    case STARTPAGE_HELP:
    {
        vkLog(L"<StartPage:HELP>");
        struct tsRow
        {
            std::wstring sLink;
            const wchar_t* sImage;
            std::wstring sLabel;
        };
        const std::wstring sSite = kMakerSite;
        // Three kinds of link are mixed here. The SP_HELP ones are turned into menu commands by
        // DispatchLink, the command link carries its token, and the web addresses go to the
        // handler that opens them outside the page.
        const tsRow aRows[] = {
            {L"vantor://SP_HELP_VIDEOS/", L"Images/CrystalProject/32x32/mimetypes/video.png",
             Stripped(tLocText("MENU_HELP_VIDEOS"))},
            {L"vantor://SP_HELP_USERGUIDE/", L"Images/MustHave/Help_32x32.png",
             Stripped(tLocText("MENU_HELP_USERGUIDE"))},
            {L"vantor://SP_HELP_FAQ/", L"Images/MustHave/Help_32x32.png", Stripped(tLocText("MENU_HELP_FAQ"))},
            {L"vantor://SP_HELP_SUPPORT/", L"Images/CrystalProject/32x32/mimetypes/agt_support.png",
             Stripped(tLocText("MENU_HELP_SUPPORT"))},
            {tMakeUICommandLink(26341), L"Images/CheckForUpdates.png", Stripped(tLocText("MENU_HELP_UPDATES"))},
            {sSite + L"/kelvonilex/changelog.html", L"Images/WhatsNew.png",
             L"ChangeLog (\"What's New\"): List of new features in each release"},
            {sSite + L"/store/", L"Images/WhatsNew.png", L""},
            {sSite + L"/", L"Images/WhatsNew.png", Stripped(tLocText("MENU_HELP_WEBSITE"))},
            {sSite + L"/articles/Using-OpenAI-Integration/", L"Images/MustHave/Help_32x32.png",
             Stripped(L"Getting Started with AI Integration and Entry Creation How-To")},
            {sSite + L"/zeduvodari/", L"Images/MustHave/Help_32x32.png", Stripped(L"[Advanced] Lua scripting")},
            {kLuaSamplesRepository, L"Images/MustHave/Help_32x32.png",
             Stripped(L"[Advanced] Lua scripting samples (GitHub)")},
        };
        for (const tsRow& row : aRows)
        {
            // The store's label follows its image with no blank.
            const std::string sLabel = row.sLabel.empty() ? std::string("Online Store") : PlainLabel(row.sLabel);
            AppendTaskItem(s, row.sLink, DataFileURL(g_sDataPath, row.sImage), sLabel);
        }
        s += "<div style=\"font-size:0.9em;border:1px dotted grey;margin:2em 1em 1em 1em;padding:1em\">"
             "This is the 64-bit version of this application.<br/>"
             "Use 'Help / Check for updates' to look for a newer version, and keep complete backups of your "
             "work before upgrading.<br/>"
             "'Help/About' shows the version you are running.<br/>"
             "<b>To work with very large TBX files (e.g. 2GB or larger), the 64-bit version should be used.</b><br/>"
             "<b>Q: What is the difference between 64-bit and 32-bit?</b><br/>"
             "A 32-bit program can use only 2 to 4 GB of memory. On this system the program is built for "
             "64 bits only.<br/>"
             "<b>Q: Should I use the 64-bit version or the 32-bit version?</b><br/>"
             "The 64-bit version, the one built here; it holds data that needs more than about 2 GB of memory, "
             "such as IATE TBX data.<br/>"
             "<b>Q: Are my project files compatible between the 64-bit and 32-bit versions?</b><br/>"
             "Yes: both use the same file format and database schema.<br/>"
             "<b>Q: How can I tell how much memory my project requires?</b><br/>"
             "The desktop's system monitor shows the program's memory, and so does <code>top</code> in a "
             "terminal (its RES column).<br/>"
             "<b>Tips for working with large datasets:</b><br/>"
             "* Keep an eye on your local auto 'Backups' folder, as it may use up hard disk quickly."
             "</div>";
        break;
    }
    // The tasks page is also the answer to a number without a case of its own, so a page link with
    // an unknown number still shows something useful.
    default:
    {
        vkLog(L"<StartPage:TASKS>");
        vkLog(L"<StartPage:TASKS:New>");
        const wxString& sData = g_sDataPath;
        AppendTaskItem(s, L"vantor://NEW/", DataFileURL(sData, L"Images/CrystalProject/32x32/actions/new window.png"),
                       TasksLabel(tLocText("STARTPAGE_NEW")));
        vkLog(L"<StartPage:TASKS:Open>");
        for (int i = 0; g_pIORegistry && i < g_pIORegistry->GetNumIO(); ++i)
        {
            const _tGUID type = g_pIORegistry->GetIOType(i);
            // Only types that have this flag bit set are offered on the page; the others are
            // skipped but keep their index, so the numbers in the log may have gaps.
            if (!(g_pIORegistry->GetIOFlags(type) & 0x10))
                continue;
            // A type named TBX (TermBase eXchange) is labelled with the translated word for
            // opening, a colon and the name. A name that starts with Open and a blank is used as
            // it stands.
            const std::wstring sName = g_pIORegistry->GetIOName(type);
            // A type whose name already says "Open ..." is not opened twice.
            const std::wstring sLabel =
                sName.compare(0, 5, L"Open ") == 0 ? sName : tLocText("STARTPAGE_OPEN") + L": " + sName;
            const wchar_t* sTooltip = TooltipForType(sName);
            vkLog(L"<StartPage:TASKS:Open:%d>", i);
            // The GUID is written into the link as text, and DispatchLink accepts it only as 32
            // hexadecimal digits. The null tooltip is replaced because a std::wstring must not be
            // made from a null pointer.
            AppendTaskItem(s, L"vantor://OPEN/" + tGUIDToString(type),
                           DataFileURL(sData, L"Images/CrystalProject/32x32/actions/project_open.png"),
                           TasksLabel(sLabel), sTooltip ? sTooltip : L"");
        }
        AppendTaskItem(s, tMakeUICommandLink(ID_FILE_MULTIDOC),
                       DataFileURL(g_sAppDataPath, L"Images/Toolbar/32/MultiDocument.png"),
                       TasksLabel(L"Open for Multi-Document Smart-Search"),
                       L"This allows you to load many documents at once into the background, and search in all of "
                       L"them while you work: documents of many formats (TMX, TBX, XLIFF and wqTerm's own). Searches "
                       L"can run automatically, and translations can be inserted through the Microsoft Word or "
                       L"Microsoft Excel popup tool. It also offers basic batch conversion of translation-memory or "
                       L"XLIFF data into wqTerm format.");
        // Written out by hand because this item holds two links, which AppendTaskItem cannot make.
        // The two names behind Launch/ have to match the pair that DispatchLink lets through,
        // without a slash at the end.
        s += "<div class=\"taskitem\"><a href=\"vantor://CALLMETHOD_NAMED_INTERFACE/Launch/wqCorpus\" class=\"task\">";
        s += "<img align=\"center\" src=\"" + DataFileURL(g_sAppDataPath, L"Images/Toolbar/32/wqCorpus.png") +
             "\" alt=\"-\" width=32 height=32 border=0>";
        s += TasksLabel(L"Launch wqCorpus");
        s += "</a> | (<a href=\"vantor://CALLMETHOD_NAMED_INTERFACE/Launch/wqCorpusLinked\" class=\"task\">"
             "<font color=\"#0000FF\">Launch Linked</font></a>)</div>";

        // Without a frame, or with a frame that has no list, the count is 0 and the page says that
        // there are no recent documents.
        CMRU* pMRU = tFrameFace() ? tFrameFace()->GetMRU() : nullptr;
        const size_t nRecent = pMRU ? pMRU->size() : 0;
        vkLog(L"<StartPage:TASKS:Recent(%d)>", static_cast<int>(nRecent));
        s += "<div class=\"taskitem\"><img align=\"center\" src=\"" +
             DataFileURL(sData, L"Images/CrystalProject/32x32/actions/project_open.png") +
             "\" alt=\"-\" width=32 height=32 border=0>" + tEscapeHTMLText8(tLocText("STARTPAGE_OPENRECENT")) +
             ":</div><div>";
        if (nRecent == 0)
            s += "<font color=\"#0000FF\">" + tEscapeHTMLText8(tLocText("STARTPAGE_NO_RECENT")) + "</font>";
        else
        {
            s += "<table border=0 cellpadding=1 cellspacing=0>";
            // At most twelve entries are shown, however long the list is.
            for (size_t i = 0; i < nRecent && i < 12; ++i)
            {
                std::wstring sEntry = pMRU->GetFile(unsigned(i)).ToStdWstring();
                // A network path is written in its smb form in the link: wqdict|\\srv\a becomes
                // wqdict|smb:\\srv\a, and DecodeDocumentPayload turns it back when the link is
                // clicked.
                if (sEntry.find(L"|\\\\") != std::wstring::npos)
                    ReplaceAll(sEntry, L"|\\\\", L"|smb:\\\\");
                // The log gets the form made by tLoggableSource and not the entry itself, since a
                // data source may hold a password.
                vkLog(L"<StartPage:TASKS:Recent:%d,%s>", static_cast<int>(i), tLoggableSource(sEntry).c_str());
                const size_t nBar = sEntry.find(L'|');
                // The user sees only the part behind the bar, while the link keeps the whole entry
                // including the kind of data source in front of it.
                const std::wstring sShown = nBar == std::wstring::npos ? std::wstring() : sEntry.substr(nBar + 1);
                s += "<tr><td valign=\"top\">" + std::to_string(i + 1) + ".</td><td><a href=\"" +
                     AttrUTF8(L"vantor://OPEN_RECENT/" + sEntry) + "\" class=\"mru\"><font color=\"#0000FF\">" +
                     tEscapeHTMLText8(sShown) + "</font></a></td></tr>";
            }
            s += "</table>";
        }
        s += "</div>";
        break;
    }
    }
    s += "</div></div></body></html>";
    vkLog(L"<StartPage:SetHTML");
    return s;
}

// Returns true for a link that was dealt with, which includes refused ones, and false for a null
// or unknown link. The tests are made in order, and most prefixes end in a slash, so that OPEN/
// does not also catch OPEN_SAMPLE/, OPEN_RECENT/ or OPEN_NO_MRU/.
bool CStartPage::DispatchLink(const wchar_t* sLinkText)
{
    if (!sLinkText)
        return false;
    std::wstring sLink = sLinkText;
    // Web addresses are opened outside the page, and the page is then written again. They are
    // tested before the general log line, so they do not appear there.
    if (StartsWith(sLink, L"https://") || StartsWith(sLink, L"http://"))
    {
        tStartPageActions().fnShellOpen(sLink);
        UpdateHTML();
        return true;
    }
    vkLog(L"%s", sLink.c_str());
    tsStartPageActions& actions = tStartPageActions();
    if (StartsWith(sLink, L"vantor://NEW/"))
    {
        actions.fnPostCommand(ID_FILE_NEW);
        return true;
    }
    static const wchar_t kCall[] = L"vantor://CALLMETHOD_NAMED_INTERFACE/";
    if (StartsWith(sLink, kCall))
    {
        const std::wstring sRest = sLink.substr(wcslen(kCall));
        // Launch/wqCorpus is split into the interface Launch and the method wqCorpus. Without a
        // slash the whole rest is the interface and the method is empty, which the test below
        // refuses.
        const size_t nSlash = sRest.find(L'/');
        const std::wstring sInterface = sRest.substr(0, nSlash);
        const std::wstring sMethod = nSlash == std::wstring::npos ? std::wstring() : sRest.substr(nSlash + 1);
        // A page link can be pasted from anywhere: only the two calls the
        // page itself writes are made.
        if (sInterface == L"Launch" && (sMethod == L"wqCorpus" || sMethod == L"wqCorpusLinked"))
            actions.fnCallNamed(tToUTF8(sInterface), tToUTF8(sMethod));
        else
            vkLog(L"Start page: refused the named-interface call %s/%s", sInterface.c_str(), sMethod.c_str());
        return true;
    }
    if (StartsWith(sLink, L"vantor://UI_CMD"))
    {
        // The token is checked before the number is looked at, because a command link can start
        // any menu command of the program. A refused link still counts as handled, so nobody else
        // tries to follow it.
        if (!tStripLinkToken(sLink))
        {
            vkLog(L"Start page: refused a command link without this program's token");
            return true;
        }
        size_t nAt = sLink.find(L"_wqcmdsep_");
        size_t nSkip = 10;
        if (nAt == std::wstring::npos)
        {
            nAt = sLink.find(L':', wcslen(L"vantor://UI_CMD"));
            nSkip = 1;
        }
        const std::wstring sNumber = nAt == std::wstring::npos ? std::wstring() : sLink.substr(nAt + nSkip);
        const int nCommand = tStringToInt(sNumber.c_str());
        vkLog(L"UI_CMD:%d", nCommand);
        actions.fnPostCommand(nCommand);
        return true;
    }
    static const wchar_t kOpen[] = L"vantor://OPEN/";
    if (StartsWith(sLink, kOpen))
    {
        const std::wstring sGUID = sLink.substr(wcslen(kOpen));
        // Just the form that the tasks page writes is accepted, 32 digits without dashes or
        // braces. The length is tested first and the loop stops at the first character that is no
        // digit.
        bool bValid = sGUID.size() == 32;
        for (size_t i = 0; bValid && i < sGUID.size(); ++i)
            bValid = tHexDigitValue(sGUID[i]) >= 0;
        _tGUID type{};
        if (!bValid || !tTryStringToGUID(type, sGUID))
        {
            // Only the page's own links are sure to be well formed.
            vkLog(L"Start page: the document type of the open link is not 32 hexadecimal digits (%s)", sGUID.c_str());
            return true;
        }
        actions.fnFileOpen(type);
        return true;
    }
    static const wchar_t kOpenSample[] = L"vantor://OPEN_SAMPLE/";
    if (StartsWith(sLink, kOpenSample))
    {
        std::wstring sError;
        // The link names the shipped sample, but what is opened is the user's copy, made at the
        // first click. An empty result means that sError holds the reason to show.
        const std::wstring sCopy = tSampleCopy(DecodeDocumentPayload(sLink.substr(wcslen(kOpenSample))), sError);
        if (sCopy.empty())
            tMessageBox(sError.c_str(), nullptr, wxICON_ERROR);
        else
            actions.fnOpenDocument(L"wqdict|" + sCopy, true);
        return true;
    }
    static const wchar_t kOpenRecent[] = L"vantor://OPEN_RECENT/";
    if (StartsWith(sLink, kOpenRecent))
    {
        actions.fnOpenDocument(DecodeDocumentPayload(sLink.substr(wcslen(kOpenRecent))), true);
        return true;
    }
    // Comes before the page links, which it does not recognise, so the Backups header still
    // reaches the selection below.
    if (m_Backups.OnLinkClicked(sLink))
        return true;
    static const wchar_t kSelect[] = L"vantor://SP_SELECT_PAGE/";
    int nPage = -1;
    if (sLink == L"vantor://SP_BACKUPS/")
        nPage = STARTPAGE_BACKUPS;
    else if (StartsWith(sLink, kSelect))
        nPage = tStringToInt(sLink.substr(sLink.rfind(L'/') + 1).c_str());
    else if (sLink == L"vantor://SP_TASKS/")
        nPage = STARTPAGE_TASKS;
    else if (sLink == L"vantor://SP_SAMPLES/")
        nPage = STARTPAGE_SAMPLES;
    else if (sLink == L"vantor://SP_SETTINGS/")
        nPage = STARTPAGE_SETTINGS;
    else if (sLink == L"vantor://SP_HELP/")
        nPage = STARTPAGE_HELP;
    // A selection link is used up even when its number is negative; BuildHTML then shows the tasks
    // page. For any other link, -1 means that it named no page.
    if (nPage >= 0 || StartsWith(sLink, kSelect))
    {
        m_nPage = nPage;
        // The whole page is built again, which also makes a click on the header of the current
        // page work as a refresh.
        UpdateHTML();
        return true;
    }
    // The help commands are the frame's Help menu commands.
    const std::pair<const wchar_t*, int> aHelp[] = {{L"vantor://SP_HELP_USERGUIDE/", 26336},
                                                    {L"vantor://SP_HELP_FAQ/", 26337},
                                                    {L"vantor://SP_HELP_VIDEOS/", 26338},
                                                    {L"vantor://SP_HELP_SUPPORT/", 26340}};
    for (const auto& help : aHelp)
        if (sLink == help.first)
        {
            actions.fnPostCommand(help.second);
            return true;
        }
    return false;
}

void tFitHTMLChildToClient(CStartPage* pStartPage)
{
    // May be called at any time, also before the view exists; there is nothing to fit then, and
    // CreateView calls this function itself once the view is made.
    if (!pStartPage || !pStartPage->m_pHTML)
        return;
    const wxSize size = pStartPage->GetClientSize();
    // The position is relative to the panel, so 0, 0 with the client size fills it up to the
    // border.
    pStartPage->m_pHTML->SetSize(0, 0, size.GetWidth(), size.GetHeight());
}
