/*
 * Keeps, reads and removes secrets filed under a settings path and key, either in a map in memory
 * or in the desktop's Secret Service through libsecret. The public functions take one lock, look
 * at the chosen backend and, for the service, call a helper that opens a tcServiceSession for that
 * single operation. The session's tcWatchdog supplies the cancellable that limits its blocking
 * calls. libsecret is loaded at run time, so its functions are reached through Lib(), which may be
 * used only after tSecretLibrary has returned a library. The lock is held for the whole operation,
 * so a slow service call delays other callers.
 */
#include "foundation/vkCredentialStore.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRuntimeLibrary.h"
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
// Guards the backend choice and the map below. It is not recursive, so a function holding it must
// not call another public function of this store.
std::mutex g_CredentialLock;
teCredentialBackend g_eCredentialBackend = teCredentialBackend::CREDENTIALS_SECRET_SERVICE;
// The memory backend's secrets, keyed by path and key together, so the same key under two paths
// gives two entries.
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

// libsecret and the GLib functions that come with it, loaded on first use.
struct tsSecretLibrary
{
    // decltype takes each signature from the library's header without creating a link-time
    // reference to the function, so the program can start where libsecret is not installed.
    decltype(&g_clear_error) ClearError = nullptr;
    decltype(&g_cancellable_new) CancellableNew = nullptr;
    decltype(&g_cancellable_cancel) CancellableCancel = nullptr;
    decltype(&g_object_unref) ObjectUnref = nullptr;
    decltype(&g_bus_get_sync) BusGetSync = nullptr;
    decltype(&g_dbus_connection_set_exit_on_close) ConnectionSetExitOnClose = nullptr;
    decltype(&g_hash_table_unref) HashTableUnref = nullptr;
    decltype(&g_list_free_full) ListFreeFull = nullptr;
    decltype(&secret_service_get_type) ServiceGetType = nullptr;
    decltype(&secret_service_open_sync) ServiceOpenSync = nullptr;
    decltype(&secret_collection_for_alias_sync) CollectionForAliasSync = nullptr;
    decltype(&secret_collection_get_locked) CollectionGetLocked = nullptr;
    decltype(&secret_attributes_build) AttributesBuild = nullptr;
    decltype(&secret_service_search_sync) ServiceSearchSync = nullptr;
    decltype(&secret_item_get_locked) ItemGetLocked = nullptr;
    decltype(&secret_item_get_secret) ItemGetSecret = nullptr;
    decltype(&secret_value_get) ValueGet = nullptr;
    decltype(&secret_value_unref) ValueUnref = nullptr;
    decltype(&secret_value_new) ValueNew = nullptr;
    decltype(&secret_service_store_sync) ServiceStoreSync = nullptr;
    decltype(&secret_service_clear_sync) ServiceClearSync = nullptr;
};

// Null when libsecret cannot be loaded: then the service is unavailable
// and nothing is read, stored or removed.
const tsSecretLibrary* tSecretLibrary()
{
    return tRuntimeLibraryOnce<tsSecretLibrary>(
        "libsecret-1.so.0", L"CredentialStore: Secret Service: cannot load libsecret-1.so.0",
        [](void* pLibrary, tsSecretLibrary& api) {
            // The && chain stops with false at the first function that is not found. A member
            // added to tsSecretLibrary needs its own line here, or its pointer stays null and the
            // first call through it crashes.
            return tRuntimeFunction(pLibrary, api.ClearError, "g_clear_error") &&
                   tRuntimeFunction(pLibrary, api.CancellableNew, "g_cancellable_new") &&
                   tRuntimeFunction(pLibrary, api.CancellableCancel, "g_cancellable_cancel") &&
                   tRuntimeFunction(pLibrary, api.ObjectUnref, "g_object_unref") &&
                   tRuntimeFunction(pLibrary, api.BusGetSync, "g_bus_get_sync") &&
                   tRuntimeFunction(pLibrary, api.ConnectionSetExitOnClose, "g_dbus_connection_set_exit_on_close") &&
                   tRuntimeFunction(pLibrary, api.HashTableUnref, "g_hash_table_unref") &&
                   tRuntimeFunction(pLibrary, api.ListFreeFull, "g_list_free_full") &&
                   tRuntimeFunction(pLibrary, api.ServiceGetType, "secret_service_get_type") &&
                   tRuntimeFunction(pLibrary, api.ServiceOpenSync, "secret_service_open_sync") &&
                   tRuntimeFunction(pLibrary, api.CollectionForAliasSync, "secret_collection_for_alias_sync") &&
                   tRuntimeFunction(pLibrary, api.CollectionGetLocked, "secret_collection_get_locked") &&
                   tRuntimeFunction(pLibrary, api.AttributesBuild, "secret_attributes_build") &&
                   tRuntimeFunction(pLibrary, api.ServiceSearchSync, "secret_service_search_sync") &&
                   tRuntimeFunction(pLibrary, api.ItemGetLocked, "secret_item_get_locked") &&
                   tRuntimeFunction(pLibrary, api.ItemGetSecret, "secret_item_get_secret") &&
                   tRuntimeFunction(pLibrary, api.ValueGet, "secret_value_get") &&
                   tRuntimeFunction(pLibrary, api.ValueUnref, "secret_value_unref") &&
                   tRuntimeFunction(pLibrary, api.ValueNew, "secret_value_new") &&
                   tRuntimeFunction(pLibrary, api.ServiceStoreSync, "secret_service_store_sync") &&
                   tRuntimeFunction(pLibrary, api.ServiceClearSync, "secret_service_clear_sync");
        });
}

// Only once tSecretLibrary gave the library: every use below comes after
// a session found it.
const tsSecretLibrary& Lib() { return *tSecretLibrary(); }

// Items carry the schema name plus the settings path and key.
const SecretSchema* tSettingSchema()
{
    // Built once and kept for the life of the process, so the returned pointer stays valid.
    static const SecretSchema schema = [] {
        SecretSchema s;
        // Zeroing the whole structure also leaves the name of the attribute after "key" null, and
        // that is what ends the attribute list for libsecret.
        std::memset(&s, 0, sizeof s);
        // With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it, or an
        // attribute name, would leave items already stored impossible to find.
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
    // An address counts as soon as it is not empty; whether anything answers there shows only when
    // the session connects.
    if (sAddress && *sAddress)
        return true;
    const char* sRuntime = std::getenv("XDG_RUNTIME_DIR");
    if (!sRuntime || !*sRuntime)
        return false;
    struct stat st;
    std::string sSocket = std::string(sRuntime) + "/bus";
    // The path must exist and be a socket; a plain file or directory called "bus" does not count.
    return stat(sSocket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// clear() by itself only resets the length and leaves the characters in the buffer, so they are
// overwritten first. Other copies of the text are not affected.
void tWipe(std::string& s)
{
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// Accepts a null error, for which it logs "failed". The reference lets ClearError set the caller's
// pointer back to null, so the same variable can be passed to a further call.
void tLogServiceError(const char* sWhat, GError*& pError)
{
    // Error texts of the service name the call, never the secret.
    vkLogError(L"CredentialStore: %S: %S", sWhat, pError ? pError->message : "failed");
    Lib().ClearError(&pError);
}

// tcWatchdog cancels its cancellable when the operation outlives the timeout.
class tcWatchdog
{
public:
    // Get() returns null when the library could not be loaded; then no thread is started either,
    // and the session takes this as a sign to do nothing.
    tcWatchdog() : m_pCancellable(tSecretLibrary() ? Lib().CancellableNew() : nullptr)
    {
        if (!m_pCancellable)
            return;
        // The thread starts in the constructor body, when the mutex, the condition and m_bDone
        // have all been initialised; it uses each of them at once.
        m_Thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_Lock);
            // The predicate makes the wait ignore spurious wake-ups and return at once if m_bDone
            // is already set. The result is false only when the time has run out with the
            // operation still going.
            if (!m_Cond.wait_for(lock, kServiceTimeout, [this] { return m_bDone; }))
                Lib().CancellableCancel(m_pCancellable);
        });
    }
    ~tcWatchdog()
    {
        {
            // The flag is set under the lock, so the thread either sees it before it starts
            // waiting or is already waiting and gets the notification. The inner block releases
            // the lock before join(), since the thread needs it to leave wait_for.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_bDone = true;
        }
        m_Cond.notify_all();
        // Without a cancellable no thread was started, and join() on such a thread object would
        // throw.
        if (!m_pCancellable)
            return;
        // The thread may still be cancelling, so it has to finish before the reference is given
        // up.
        m_Thread.join();
        Lib().ObjectUnref(m_pCancellable);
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
    // Failure is not thrown: m_pService simply stays null, and the users of the session test for
    // that. A missing bus or library is passed over quietly here, while a failed connection is
    // logged.
    tcServiceSession()
    {
        if (!tSessionBusReachable() || !m_Watchdog.Get())
            return;
        GError* pError = nullptr;
        // The session owns the reference returned here and drops it in the destructor; the
        // connection itself is shared within the process.
        m_pBus = Lib().BusGetSync(G_BUS_TYPE_SESSION, m_Watchdog.Get(), &pError);
        if (!m_pBus)
        {
            tLogServiceError("session bus", pError);
            return;
        }
        // The shared connection would otherwise end the process when the
        // bus goes away.
        Lib().ConnectionSetExitOnClose(m_pBus, FALSE);
        // The null name selects the default service. The flag sets up the session for transferring
        // secrets during this call, so a failure there appears here and not at the first read.
        m_pService = Lib().ServiceOpenSync(Lib().ServiceGetType(), nullptr, SECRET_SERVICE_OPEN_SESSION,
                                              m_Watchdog.Get(), &pError);
        if (!m_pService)
            tLogServiceError("Secret Service", pError);
    }
    // The proxy goes before the connection it uses. The null tests also keep Lib() from being
    // called when the library was never loaded, as both pointers are then null.
    ~tcServiceSession()
    {
        if (m_pService)
            Lib().ObjectUnref(m_pService);
        if (m_pBus)
            Lib().ObjectUnref(m_pBus);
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
        SecretCollection* pCollection = Lib().CollectionForAliasSync(
            m_pService, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, Cancellable(), &pError);
        // Null without an error means that no default collection exists; that is an ordinary
        // answer and is not logged.
        if (!pCollection)
        {
            if (pError)
                tLogServiceError("default collection", pError);
            return false;
        }
        // The state is read before the reference is dropped, since the collection may not exist
        // afterwards.
        bool bOpen = !Lib().CollectionGetLocked(pCollection);
        Lib().ObjectUnref(pCollection);
        return bOpen;
    }

    tcServiceSession(const tcServiceSession&) = delete;
    tcServiceSession& operator=(const tcServiceSession&) = delete;

private:
    // The five seconds start when this member is built and cover the whole session, not each call.
    // If connecting takes three seconds, the operation that follows has two left.
    tcWatchdog m_Watchdog;
    GDBusConnection* m_pBus = nullptr;
    SecretService* m_pService = nullptr;
};

// The caller owns the returned table and must release it with HashTableUnref. The table holds
// copies of the strings, so temporaries may be passed; the final nullptr ends the argument list.
GHashTable* tAttributes(const std::string& sPath, const std::string& sKey)
{
    return Lib().AttributesBuild(tSettingSchema(), "path", sPath.c_str(), "key", sKey.c_str(), nullptr);
}

// Answers by opening a full session, so each call costs a round trip to the service and may take
// until the watchdog steps in.
bool SecretServiceAvailable()
{
    tcServiceSession session;
    return session.DefaultCollectionOpen();
}

// sSecret is written only when a secret is found; on every path that returns false it keeps its
// former value.
bool SecretServiceGet(const std::wstring& sPath, const std::wstring& sKey, std::wstring& sSecret)
{
    tcServiceSession session;
    if (!session.Service())
        return false;
    GHashTable* pAttributes = tAttributes(tToUTF8(sPath), tToUTF8(sKey));
    GError* pError = nullptr;
    // SECRET_SEARCH_ALL matters because a single result might be one from a locked collection
    // while an unlocked match exists. SECRET_SEARCH_LOAD_SECRETS fetches the secrets along with
    // the items; without it ItemGetSecret would have nothing to give.
    GList* pItems = Lib().ServiceSearchSync(session.Service(), tSettingSchema(), pAttributes,
                                               SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                               session.Cancellable(), &pError);
    Lib().HashTableUnref(pAttributes);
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
        if (Lib().ItemGetLocked(pItem))
            continue;
        SecretValue* pValue = Lib().ItemGetSecret(pItem);
        if (!pValue)
            continue;
        gsize nLength = 0;
        const gchar* pBytes = Lib().ValueGet(pValue, &nLength);
        // The length comes from the service value, so a NUL within the secret is kept. A null
        // pointer is replaced by an empty text, because std::string must not be built from null.
        std::string sUTF8(pBytes ? pBytes : "", pBytes ? nLength : 0);
        sSecret = tFromUTF8(sUTF8);
        // Only the UTF-8 copy made here is cleared; pBytes belongs to pValue and must not be used
        // after the release below.
        tWipe(sUTF8);
        Lib().ValueUnref(pValue);
        bFound = true;
    }
    // Frees the list and drops the reference on each item, including those the loop skipped or did
    // not reach; an empty list is accepted.
    Lib().ListFreeFull(pItems, Lib().ObjectUnref);
    return bFound;
}

bool SecretServiceSet(const std::wstring& sPath, const std::wstring& sKey, const std::wstring& sSecret)
{
    tcServiceSession session;
    // A missing service and a locked or absent default collection all end here, before the secret
    // is converted or handed to the library.
    if (!session.DefaultCollectionOpen())
        return false;
    std::string sPathUTF8 = tToUTF8(sPath), sKeyUTF8 = tToUTF8(sKey);
    std::string sLabel = tToUTF8(g_sAppName.ToStdWstring());
    // The label is for people browsing their stored secrets and plays no part in look-ups. For
    // application "App", path "a" and key "b" it reads "App setting a b"; without an application
    // name the leading space is left out too.
    sLabel += sLabel.empty() ? "" : " ";
    sLabel += "setting " + sPathUTF8 + " " + sKeyUTF8;
    std::string sUTF8 = tToUTF8(sSecret);
    // ValueNew copies the bytes, so the local text can be wiped straight away.
    SecretValue* pValue = Lib().ValueNew(sUTF8.data(), static_cast<gssize>(sUTF8.size()), "text/plain");
    tWipe(sUTF8);
    GHashTable* pAttributes = tAttributes(sPathUTF8, sKeyUTF8);
    GError* pError = nullptr;
    // An item with the same path and key is replaced.
    bool bStored = Lib().ServiceStoreSync(session.Service(), tSettingSchema(), pAttributes,
                                             SECRET_COLLECTION_DEFAULT, sLabel.c_str(), pValue,
                                             session.Cancellable(), &pError);
    Lib().HashTableUnref(pAttributes);
    Lib().ValueUnref(pValue);
    if (!bStored)
        tLogServiceError("store", pError);
    return bStored;
}

// True means that the service reported no error, whether or not an item matched. Unlike storing,
// this needs only a service and not an open default collection.
bool SecretServiceRemove(const std::wstring& sPath, const std::wstring& sKey)
{
    tcServiceSession session;
    if (!session.Service())
        return false;
    GHashTable* pAttributes = tAttributes(tToUTF8(sPath), tToUTF8(sKey));
    GError* pError = nullptr;
    // False without an error means there was nothing to remove.
    Lib().ServiceClearSync(session.Service(), tSettingSchema(), pAttributes, session.Cancellable(), &pError);
    Lib().HashTableUnref(pAttributes);
    if (pError)
    {
        tLogServiceError("remove", pError);
        return false;
    }
    return true;
}
}  // namespace

// The map is emptied even when the same backend is chosen again, so the memory backend starts
// without entries after each call. Secrets held by the service are not touched.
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
    // The memory backend needs nothing from outside the process, so it is always available.
    case teCredentialBackend::CREDENTIALS_MEMORY: return true;
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceAvailable();
    default: return false;
    }
}

// False covers a missing entry, an unreachable service and a backend that stores nothing; sSecret
// is left as it was in each case.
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
    // An empty secret is never stored but deletes the entry, and the result is then that of the
    // removal. This comes before the lock because tCredentialStoreRemove takes the same mutex, and
    // locking it twice in one thread is not allowed.
    if (sSecret.empty())
        return tCredentialStoreRemove(sPath, sKey);
    std::lock_guard<std::mutex> lock(g_CredentialLock);
    switch (g_eCredentialBackend)
    {
    // Adds the entry or replaces the value already held for this path and key.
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
    // Erasing a key that is not there does nothing and still counts as success, as in the
    // service's case.
    case teCredentialBackend::CREDENTIALS_MEMORY: g_mapMemorySecrets.erase({sPath, sKey}); return true;
    case teCredentialBackend::CREDENTIALS_SECRET_SERVICE: return SecretServiceRemove(sPath, sKey);
    // A backend that keeps nothing has nothing to remove, so this succeeds, whereas reading or
    // storing a non-empty secret there returns false.
    default: return true;
    }
}
