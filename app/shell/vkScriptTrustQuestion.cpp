#include "shell/vkScriptTrustQuestion.h"

#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "scripting/vkLuaConfined.h"
#include "scripting/vkScriptTrust.h"

#include <wx/fileconf.h>
#include <wx/msgdlg.h>

#include <cstdint>
#include <cstdio>

namespace
{
// FNV-1a over the UTF-8 bytes: stable across builds, unlike std::hash.
uint64_t tHash(const std::string& s)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::wstring tDatasourceOf(tcDocument* pDoc)
{
    tcIO* pIO = g_App.GetCurrentIO();
    // Shown to the user and hashed into the settings: never a password.
    if (pIO && pIO->GetDoc() == pDoc)
        return tMaskSecrets(pIO->GetDatasource().ToStdWstring());
    return std::wstring();
}
}

std::wstring tScriptTrustKey(const std::wstring& sDatasource, const std::wstring& sKind, const std::wstring& sScript)
{
    const std::string s = std::string(wxString(sDatasource).utf8_str()) + '\n' +
                          std::string(wxString(sKind).utf8_str()) + '\n' + std::string(wxString(sScript).utf8_str());
    char aHex[17];
    std::snprintf(aHex, sizeof aHex, "%016llx", static_cast<unsigned long long>(tHash(s)));
    return wxString(aHex).ToStdWstring();
}

void tInstallScriptTrustQuestion()
{
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_BOOL, L"/Security", L"AllowDocumentScriptsWithoutUser", L"0",
                          L"Let scripts that come with a document run automatically when no user can be asked "
                          L"(batch runs)");
    tScriptTrustSetAllowWithoutUser(pOptions->GetBool(L"/Security", L"AllowDocumentScriptsWithoutUser", false));
    pOptions->AddProperty(tTYPE_INTEGER, L"/Security", L"DocumentScriptOutputLimit", L"1048576",
                          L"Most a document's script may print, in bytes; what it prints beyond is cut");
    tLuaSetConfinedOutputLimit(pOptions->GetInt(L"/Security", L"DocumentScriptOutputLimit",
                                                static_cast<unsigned>(g_nDefaultConfinedOutputLimit)));
    tScriptTrustSetAnswerer([](tcDocument* pDoc, const std::wstring& sKind, const std::wstring& sScript) {
        const std::wstring sDatasource = tDatasourceOf(pDoc);
        const wxString sKey = L"/DocumentTrust/" + tScriptTrustKey(sDatasource, sKind, sScript);
        if (g_pConfig && !sDatasource.empty() && g_pConfig->ReadBool(sKey, false))
            return true;
        const std::wstring sText =
            L"This document comes with a script (" + sKind +
            L") that runs automatically. Scripts can change your documents and files.\n\nRun scripts that come "
            L"with this document?\n\n" +
            sDatasource;
        const int nAnswer = tPromptMessageBox(sText, L"Document scripts", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                                              wxNO);
        if (nAnswer != wxYES)
        {
            vkLog(L"Document script not trusted: %s", sKind.c_str());
            return false;
        }
        if (g_pConfig && !sDatasource.empty())
        {
            g_pConfig->Write(sKey, true);
            g_pConfig->Flush();
        }
        return true;
    });
}
