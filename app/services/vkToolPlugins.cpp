/*
 * Keeps a list of the GUIDs under which tools were registered, so that they can all be taken out
 * of the plug-in registry again, and starts the corpus program with an environment prepared for
 * its link. The rest converts between bytes and hexadecimal text, with one digit table shared by
 * the encoders.
 */
#include "services/vkToolPlugins.h"

#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkPlugins.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace
{
// A function-local static is constructed on first use, so registration does not depend on the
// initialisation order of other globals.
std::vector<_tGUID>& tRegisteredToolGUIDs()
{
    static std::vector<_tGUID> a;
    return a;
}

const char kToolHexDigits[] = "0123456789ABCDEF";

// A character that is no hexadecimal digit counts as 0.
int tToolHexValue(wchar_t c) { return std::max(0, tHexDigitValue(c)); }
}  // namespace

void tRegisterToolPlugin(void (*fn)(), const std::wstring& sName, const std::wstring& sDescription,
                         const _tGUID* pGUID)
{
    if (!fn || !g_pPluginRegistry)
        return;
    _tGUID id{};
    if (pGUID)
        id = *pGUID;
    else if (!tCreateGUID(id))
        return;
    g_pPluginRegistry->RegisterToolPlugin(id, wxString(sName), wxString(sDescription), fn);
    tRegisteredToolGUIDs().push_back(id);
}

void tUnregisterToolPluginsGeneric()
{
    vkLog(L"tUnregisterToolPluginsGeneric");
    std::vector<_tGUID>& aGUIDs = tRegisteredToolGUIDs();
    while (!aGUIDs.empty())
    {
        // Copied before pop_back, which would leave a reference to the last element dangling. The
        // list is emptied even when the registry no longer exists.
        const _tGUID id = aGUIDs.back();
        aGUIDs.pop_back();
        if (g_pPluginRegistry)
            g_pPluginRegistry->UnregisterPlugin(id);
    }
}

size_t tNumRegisteredToolPlugins() { return tRegisteredToolGUIDs().size(); }

bool tLaunch_wqCorpus()
{
    tcDebugInfo debug("tLaunch_wqCorpus");
    vkLog(L"tLaunch_wqCorpus");
    std::wstring sProgram = L"wqCorpus";
    if (g_pConfig)
        sProgram = g_pConfig->Read(L"/Corpus/Program", wxString(sProgram)).ToStdWstring();
    std::wstring sPath;
    // A name with a slash is taken as a path and not searched for; a relative one is resolved
    // against the current directory.
    if (sProgram.find(L'/') != std::wstring::npos)
        sPath = wxFileExists(sProgram) ? sProgram : std::wstring();
    else if (!sProgram.empty())
        sPath = tAutoSearchForTool(g_sAppPath.ToStdWstring(), sProgram, true);
    if (sPath.empty())
    {
        vkLogError(L"tLaunch_wqCorpus: the corpus program \"%s\" is not beside this program or on PATH "
                   L"(setting /Corpus Program)",
                   sProgram.c_str());
        return true;
    }
    wxLogNull noLog;
    const wchar_t* apArgv[] = {sPath.c_str(), nullptr};
    // The corpus link refuses a caller without its secret: the program we
    // start gets it, no one else.
    wxExecuteEnv env;
    // The map given to wxExecute replaces the child's whole environment, so it starts as a copy of
    // this process's own.
    wxGetEnvMap(&env.env);
    // An inherited secret is dropped first; otherwise the child would receive an outdated one
    // whenever the file yields none.
    env.env.erase(wxS("WQCORPUS_LINK_SECRET"));
    const std::wstring sSecretFile = tCorpusLinkSecretFile();
    if (!sSecretFile.empty())
    {
        env.env[wxS("WQCORPUS_LINK_SECRET_FILE")] = sSecretFile;
        std::ifstream in(tToUTF8(sSecretFile));
        std::string sSecret;
        if (in && std::getline(in, sSecret) && !sSecret.empty())
            env.env[wxS("WQCORPUS_LINK_SECRET")] = wxString::FromUTF8(sSecret);
    }
    if (wxExecute(apArgv, wxEXEC_ASYNC, nullptr, &env) <= 0)
        vkLogError(L"tLaunch_wqCorpus: %s could not be started", sPath.c_str());
    return true;
}

std::wstring tCorpusLinkSecretFile()
{
    const std::wstring sFolder = tPrivateTempFolder();
    return sFolder.empty() ? std::wstring() : sFolder + L"/corpus-link-secret";
}

std::wstring tBinToHexHelper(const unsigned char* pBytes, int nCount)
{
    std::wstring s;
    tBinToHexAppend(s, pBytes, nCount);
    return s;
}

void tBinToHexAppend(std::wstring& sText, const unsigned char* pBytes, int nCount)
{
    if (!pBytes || nCount <= 0)
        return;
    // The cast comes before the doubling, so that a large nCount does not overflow int.
    sText.reserve(sText.size() + 2 * static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
    {
        sText += static_cast<wchar_t>(kToolHexDigits[pBytes[i] >> 4]);
        sText += static_cast<wchar_t>(kToolHexDigits[pBytes[i] & 0xF]);
    }
}

unsigned char* tHexToBinHelper(const std::wstring& sHex, int& nCount)
{
    nCount = static_cast<int>(sHex.size() / 2);
    // At least one zeroed byte is allocated, even for an empty text. For "4G7" nCount is 1 and the
    // byte is 16 * 4 + 0 = 0x40.
    unsigned char* p = new unsigned char[nCount > 0 ? nCount : 1]();
    for (int i = 0; i < nCount; ++i)
        p[i] = static_cast<unsigned char>(16 * tToolHexValue(sHex[2 * i]) + tToolHexValue(sHex[2 * i + 1]));
    return p;
}

std::string tUTF8ToHex(const std::wstring& sText)
{
    const std::string s8 = tToUTF8(sText);
    std::string sHex;
    sHex.reserve(2 * s8.size());
    // The bytes must be unsigned: a negative char would index outside the digit table. The letter
    // U+00E9 is C3 A9 in UTF-8 and gives "C3A9".
    for (unsigned char b : s8)
    {
        sHex += kToolHexDigits[b >> 4];
        sHex += kToolHexDigits[b & 0xF];
    }
    return sHex;
}
