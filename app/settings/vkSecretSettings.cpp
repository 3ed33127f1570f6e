#include "settings/vkSecretSettings.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>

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
    if (!bClear)
        return false;
    if (!sClear.empty() && tCredentialStoreSet(sPath, sKey, sClear))
    {
        tRemoveClearEntry(sPath, sKey);
        vkLog(L"Moved the secret setting %s %s from the settings file into the credential store", sPath.c_str(),
              sKey.c_str());
    }
    else if (sClear.empty())
        tRemoveClearEntry(sPath, sKey);
    sSecret = sClear;
    return true;
}

bool tWriteSecretSetting(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    bool bKept = tCredentialStoreSet(sPath, sKey, sSecret);
    // A clear copy of an older installation goes only once the store holds
    // its successor: without a store it is the one copy that lasts.
    if (bKept)
        tRemoveClearEntry(sPath, sKey);
    return bKept;
}
