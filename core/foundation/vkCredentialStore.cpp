#include "foundation/vkCredentialStore.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"

#include <wx/string.h>

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
std::mutex g_CredentialLock;
teCredentialBackend g_eCredentialBackend = teCredentialBackend::CREDENTIALS_SECRET_SERVICE;
std::map<std::pair<std::wstring, std::wstring>, std::wstring> g_mapMemorySecrets;

// ---------------------------------------------------------------------------
// The Secret Service half. Every call opens its own service proxy and
// releases it again, so that nothing cached outlives the session bus it was
// made for; the shared bus connection is told not to end the process when
// the bus goes away. Secrets
// are read only from unlocked collections and kept only in the default one
// when it is unlocked, so the service never has a reason to show an unlock
// prompt; a watchdog cancels whatever still takes too long.

constexpr auto kServiceTimeout = std::chrono::seconds(5);

// Items carry the schema name plus the settings path and key.
const SecretSchema* tSettingSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s;
        std::memset(&s, 0, sizeof s);
        s.name = "quarn.Setting";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"path", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Whether a session bus can be reached without starting one: a bus address
// in the environment, or the per-user bus socket.
bool tSessionBusReachable()
{
    const char* sAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (sAddress && *sAddress)
        return true;
    const char* sRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (!sRuntime || !*sRuntime)
        return false;
    struct stat st;
    std::string sSocket = std::string(sRuntime) + "/bus";
    return stat(sSocket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void tWipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

void tLogServiceError(const char* sWhat, GError*& pError)
{
    // Error texts of the service name the call, never the secret.
    vkLogError(L"CredentialStore: %S: %S", sWhat, pError ? pError->message : "failed");
    g_clear_error(&pError);
}

// tcWatchdog cancels its cancellable when the operation outlives the timeout.
class tcWatchdog
{
public:
    tcWatchdog() : m_pCancellable(g_cancellable_new())
    {
        m_Thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_Lock);
            if (!m_Cond.wait_for(lock, kServiceTimeout, [this] { return m_bDone; }))
                g_cancellable_cancel(m_pCancellable);
        });
    }
    ~tcWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_bDone = true;
        }
        m_Cond.notify_all();
        m_Thread.join();
        g_object_unref(m_pCancellable);
    }
    GCancellable* Get() const { return m_pCancellable; }

    tcWatchdog(const tcWatchdog&) = delete;
    tcWatchdog& operator=(const tcWatchdog&) = delete;

private:
    GCancellable* m_pCancellable;
    std::mutex m_Lock;
    std::condition_variable m_Cond;
    bool m_bDone = false;
    std::thread m_Thread;
};

// tcServiceSession is one private connection to the session bus and the
// Secret Service proxy on it, for the span of one operation.
class tcServiceSession
{
public:
    tcServiceSession()
    {
        if (!tSessionBusReachable())
            return;
        GError* pError = nullptr;
        m_pBus = g_bus_get_sync(G_BUS_TYPE_SESSION, m_Watchdog.Get(), &pError);
        if (!m_pBus)
        {
            tLogServiceError("session bus", pError);
            return;
        }
        // The shared connection would otherwise end the process when the
        // bus goes away.
        g_dbus_connection_set_exit_on_close(m_pBus, FALSE);
        m_pService = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                              m_Watchdog.Get(), &pError);
        if (!m_pService)
            tLogServiceError("Secret Service", pError);
    }
    ~tcServiceSession()
    {
        if (m_pService)
            g_object_unref(m_pService);
        if (m_pBus)
            g_object_unref(m_pBus);
    }

    SecretService* Service() const { return m_pService; }
    GCancellable* Cancellable() const { return m_Watchdog.Get(); }

    // Whether the default collection exists and is unlocked, so that
    // storing into it needs no prompt.
    bool DefaultCollectionOpen()
    {
        if (!m_pService)
            return false;
        GError* pError = nullptr;
        SecretCollection* pCollection = secret_collection_for_alias_sync(
            m_pService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, Cancellable(), &pError);
        if (!pCollection)
        {
            if (pError)
                tLogServiceError("default collection", pError);
            return false;
        }
        bool bOpen = !secret_collection_get_locked(pCollection);
        g_object_unref(pCollection);
        return bOpen;
    }

    tcServiceSession(const tcServiceSession&) = delete;
    tcServiceSession& operator=(const tcServiceSession&) = delete;

private:
    tcWatchdog m_Watchdog;
    GDBusConnection* m_pBus = nullptr;
    SecretService* m_pService = nullptr;
};

GHashTable* tAttributes(const std::string& sPath, const std::string& sKey)
{
    return secret_attributes_build(tSettingSchema(), "path", sPath.c_str(), "key", sKey.c_str(), nullptr);
}

bool SecretServiceAvailable()
{
    tcServiceSession session;
    return session.DefaultCollectionOpen();
}

bool SecretServiceGet(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret)
{
    tcServiceSession session;
    if (!session.Service())
        return false;
    GHashTable* pAttributes = tAttributes(tToUTF8(sPath), tToUTF8(sKey));
    GError* pError = nullptr;
    GList* pItems = secret_service_search_sync(session.Service(), tSettingSchema(), pAttributes,
                                               SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                               session.Cancellable(), &pError);
    g_hash_table_unref(pAttributes);
    if (pError)
    {
        tLogServiceError("search", pError);
        return false;
    }
    bool bFound = false;
    // Items of locked collections come back without their secret: they are
    // passed over rather than unlocked.
    for (GList* p = pItems; p && !bFound; p = p->next)
    {
        auto* pItem = static_cast<SecretItem*>(p->data);
        if (secret_item_get_locked(pItem))
            continue;
        SecretValue* pValue = secret_item_get_secret(pItem);
        if (!pValue)
            continue;
        gsize nLength = 0;
        const gchar* pBytes = secret_value_get(pValue, &nLength);
        std::string sUTF8(pBytes ? pBytes : "", pBytes ? nLength : 0);
        sSecret = tFromUTF8(sUTF8);
        tWipe(sUTF8);
        secret_value_unref(pValue);
        bFound = true;
    }
    g_list_free_full(pItems, g_object_unref);
    return bFound;
}

bool SecretServiceSet(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    tcServiceSession session;
    if (!session.DefaultCollectionOpen())
        return false;
    std::string sPathUTF8 = tToUTF8(sPath), sKeyUTF8 = tToUTF8(sKey);
    std::string sLabel = tToUTF8(g_sAppName.ToStdWstring());
    sLabel += sLabel.empty() ? "" : " ";
    sLabel += "setting " + sPathUTF8 + " " + sKeyUTF8;
    std::string sUTF8 = tToUTF8(sSecret);
    SecretValue* pValue = secret_value_new(sUTF8.data(), static_cast<gssize>(sUTF8.size()), "text/plain");
    tWipe(sUTF8);
    GHashTable* pAttributes = tAttributes(sPathUTF8, sKeyUTF8);
    GError* pError = nullptr;
    // An item with the same path and key is replaced.
    bool bStored = secret_service_store_sync(session.Service(), tSettingSchema(), pAttributes,
                                             SECRET_COLLECTION_DEFAULT, sLabel.c_str(), pValue,
                                             session.Cancellable(), &pError);
    g_hash_table_unref(pAttributes);
    secret_value_unref(pValue);
    if (!bStored)
        tLogServiceError("store", pError);
    return bStored;
}

bool SecretServiceRemove(const std::wstring& sPath, const std::wstring& sKey)
{
    tcServiceSession session;
    if (!session.Service())
        return false;
    GHashTable* pAttributes = tAttributes(tToUTF8(sPath), tToUTF8(sKey));
    GError* pError = nullptr;
    // False without an error means there was nothing to remove.
    secret_service_clear_sync(session.Service(), tSettingSchema(), pAttributes, session.Cancellable(), &pError);
    g_hash_table_unref(pAttributes);
    if (pError)
    {
        tLogServiceError("remove", pError);
        return false;
    }
    return true;
}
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
