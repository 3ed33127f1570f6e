#include "foundation/vkCredentialStore.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
std::mutex g_CredentialLock;
teCredentialBackend g_eCredentialBackend = teCredentialBackend::CREDENTIALS_SECRET_SERVICE;
std::map<std::pair<std::wstring, std::wstring>, std::wstring> g_mapMemorySecrets;

// The Secret Service half lands with its own unit; until then it answers
// like no store, so nothing is kept in the clear meanwhile.
bool SecretServiceAvailable() { return false; }
bool SecretServiceGet(const std::wstring&, const std::wstring&, std::wstring&) { return false; }
bool SecretServiceSet(const std::wstring&, const std::wstring&, const std::wstring&) { return false; }
bool SecretServiceRemove(const std::wstring&, const std::wstring&) { return false; }
}  // namespace

void tCredentialStoreUse(teCredentialBackend eBackend)
{
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    g_eCredentialBackend = eBackend;
    g_mapMemorySecrets.clear();
}

teCredentialBackend tCredentialStoreBackend()
{
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    return g_eCredentialBackend;
}

bool tCredentialStoreAvailable()
{
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    switch (g_eCredentialBackend)
    {
    case teCredentialBackend::CREDENTIALS_MEMORY: return true;
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceAvailable();
    default: return false;
    }
}

bool tCredentialStoreGet(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret)
{
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    switch (g_eCredentialBackend)
    {
    case teCredentialBackend::CREDENTIALS_MEMORY:
    {
        auto it = g_mapMemorySecrets.find({sPath, sKey});
        if (it == g_mapMemorySecrets.end())
            return false;
        sSecret = it->second;
        return true;
    }
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceGet(sPath, sKey, sSecret);
    default: return false;
    }
}

bool tCredentialStoreSet(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    if (sSecret.empty())
        return tCredentialStoreRemove(sPath, sKey);
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    switch (g_eCredentialBackend)
    {
    case teCredentialBackend::CREDENTIALS_MEMORY: g_mapMemorySecrets[{sPath, sKey}] = sSecret; return true;
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceSet(sPath, sKey, sSecret);
    default: return false;
    }
}

bool tCredentialStoreRemove(const std::wstring& sPath, const std::wstring& sKey)
{
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    switch (g_eCredentialBackend)
    {
    case teCredentialBackend::CREDENTIALS_MEMORY: g_mapMemorySecrets.erase({sPath, sKey}); return true;
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceRemove(sPath, sKey);
    default: return true;
    }
}
