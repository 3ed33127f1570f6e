#include "net/vkCURLSockets.h"

#include <curl/curl.h>

#include <sys/socket.h>

namespace
{
curl_socket_t tOpenSocketCloseOnExec(void*, curlsocktype, curl_sockaddr* pAddress)
{
    return ::socket(pAddress->family, pAddress->socktype | SOCK_CLOEXEC, pAddress->protocol);
}
}

void tCURLOpenSocketsCloseOnExec(void* pCURL)
{
    curl_easy_setopt(static_cast<CURL*>(pCURL), CURLOPT_OPENSOCKETFUNCTION, &tOpenSocketCloseOnExec);
}
