#include "settings/vkSecretSettings.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>

#include <map>
#include <mutex>
#include <utility>

namespace
{
bool tReadClearEntry(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sValue)
{
    if (!g_pConfig)
        return false;
    g_pConfig->SetPath(sPath);
    wxString s;
    bool bFound = g_pConfig->Read(sKey, &s);
    if (bFound)
        sValue = s.ToStdWstring();
    return bFound;
}

// Secrets that no store keeps, for this run only: without a store nothing
// is remembered, and a clear value does not stay in the file.
std::mutex s_RunSecretsMutex;
std::map<std::pair<std::wstring, std::wstring>, std::wstring> s_mapRunSecrets;

bool tRunSecret(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret)
{
    std::lock_guard<std::mutex> lock(s_RunSecretsMutex);
    auto it = s_mapRunSecrets.find({sPath, sKey});
    if (it == s_mapRunSecrets.end())
        return false;
    sSecret = it->second;
    return true;
}

void tKeepRunSecret(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    std::lock_guard<std::mutex> lock(s_RunSecretsMutex);
    if (sSecret.empty())
        s_mapRunSecrets.erase({sPath, sKey});
    else
        s_mapRunSecrets[{sPath, sKey}] = sSecret;
}

void tRemoveClearEntry(const std::wstring& sPath, const std::wstring& sKey)
{
    if (!g_pConfig)
        return;
    g_pConfig->SetPath(sPath);
    if (!g_pConfig->HasEntry(sKey))
        return;
    g_pConfig->DeleteEntry(sKey, false);
    // Written at once, so that the clear text leaves the disk now.
    g_pConfig->Flush();
}
}  // namespace

bool tIsSecretSettingKey(const std::wstring& sPath, const std::wstring& sKey)
{
    if (sPath == L"/OpenAI" && sKey == L"APIKey")
        return true;
    if (sPath == L"/Settings" && sKey == L"proxypass")
        return true;
    return sKey == L"ODBCPassword" && tStrStartsWithW(sPath, L"/PerDatasource/") && tStrEndsWith(sPath, L"/User");
}

bool tReadSecretSetting(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret)
{
    std::wstring sClear;
    bool bClear = tReadClearEntry(sPath, sKey, sClear);
    std::wstring sStored;
    if (tCredentialStoreGet(sPath, sKey, sStored))
    {
        // A clear copy beside a stored secret is stale; it leaves the file.
        if (bClear)
            tRemoveClearEntry(sPath, sKey);
        sSecret = sStored;
        return true;
    }
    std::wstring sKept;
    if (tRunSecret(sPath, sKey, sKept))
    {
        if (bClear)
            tRemoveClearEntry(sPath, sKey);
        sSecret = sKept;
        return true;
    }
    if (!bClear)
        return false;
    if (!sClear.empty() && tCredentialStoreSet(sPath, sKey, sClear))
        vkLog(L"Moved the secret setting %s %s from the settings file into the credential store", sPath.c_str(),
              sKey.c_str());
    else if (!sClear.empty())
    {
        tKeepRunSecret(sPath, sKey, sClear);
        vkLog(L"Removed the secret setting %s %s from the settings file: no credential store keeps it, so it is "
              L"used for this run only and asked for again",
              sPath.c_str(), sKey.c_str());
    }
    tRemoveClearEntry(sPath, sKey);
    sSecret = sClear;
    return true;
}

bool tWriteSecretSetting(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    const bool bKept = tCredentialStoreSet(sPath, sKey, sSecret);
    // Without a store the secret lasts for this run; a clear copy of an
    // older installation goes either way.
    tKeepRunSecret(sPath, sKey, bKept ? std::wstring() : sSecret);
    tRemoveClearEntry(sPath, sKey);
    return bKept;
}
