/*
 * Loads libcurl at run time as a table of function pointers and gives its transfers a socket
 * opener that marks sockets close-on-exec. Callers take the table from tCURL, make a handle with
 * it and pass that handle to tCURLOpenSocketsCloseOnExec before the transfer runs.
 */
#include "net/vkCURLSockets.h"

#include "foundation/vkLog.h"
#include "foundation/vkRuntimeLibrary.h"
#include "net/vkCURLLibrary.h"

#include <sys/socket.h>

namespace
{
curl_socket_t tOpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* pAddress)
{
    // The flag is part of the socket call itself, so no fork and exec in another thread can fall
    // between opening and marking. A failure returns -1, libcurl's CURL_SOCKET_BAD.
    return ::socket(pAddress->family, pAddress->socktype | SOCK_CLOEXEC, pAddress->protocol);
}
}

const tsCURL* tCURL()
{
    return tRuntimeLibraryOnce<tsCURL>(
        "libcurl.so.4", L"HTTP: cannot load libcurl.so.4", [](void* pLibrary, tsCURL& api) {
            // The chain stops at the first function that is not found.
            return tRuntimeFunction(pLibrary, api.EasyInit, "curl_easy_init") &&
                   tRuntimeFunction(pLibrary, api.EasySetopt, "curl_easy_setopt") &&
                   tRuntimeFunction(pLibrary, api.EasyPerform, "curl_easy_perform") &&
                   tRuntimeFunction(pLibrary, api.EasyCleanup, "curl_easy_cleanup") &&
                   tRuntimeFunction(pLibrary, api.EasyStrerror, "curl_easy_strerror") &&
                   tRuntimeFunction(pLibrary, api.Free, "curl_free") &&
                   tRuntimeFunction(pLibrary, api.URL, "curl_url") &&
                   tRuntimeFunction(pLibrary, api.URLSet, "curl_url_set") &&
                   tRuntimeFunction(pLibrary, api.URLGet, "curl_url_get") &&
                   tRuntimeFunction(pLibrary, api.URLCleanup, "curl_url_cleanup") &&
                   tRuntimeFunction(pLibrary, api.SlistAppend, "curl_slist_append") &&
                   tRuntimeFunction(pLibrary, api.SlistFreeAll, "curl_slist_free_all");
        });
}

void tCURLOpenSocketsCloseOnExec(void* pCURL)
{
    // A handle exists only if the library was loaded.
    if (const tsCURL* pLib = tCURL())
        pLib->EasySetopt(static_cast<CURL*>(pCURL), CURLOPT_OPENSOCKETFUNCTION, &tOpenSocketCloseOnExec);
}
