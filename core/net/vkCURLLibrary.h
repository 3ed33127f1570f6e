// libcurl, loaded on its first use (foundation/vkRuntimeLibrary.h): the
// functions the library's transfers call.
#pragma once

#include <curl/curl.h>

struct tsCURL
{
    decltype(&curl_easy_init) EasyInit = nullptr;
    decltype(&curl_easy_setopt) EasySetopt = nullptr;
    decltype(&curl_easy_perform) EasyPerform = nullptr;
    decltype(&curl_easy_cleanup) EasyCleanup = nullptr;
    decltype(&curl_easy_strerror) EasyStrerror = nullptr;
    decltype(&curl_free) Free = nullptr;
    decltype(&curl_url) URL = nullptr;
    decltype(&curl_url_set) URLSet = nullptr;
    decltype(&curl_url_get) URLGet = nullptr;
    decltype(&curl_url_cleanup) URLCleanup = nullptr;
    decltype(&curl_slist_append) SlistAppend = nullptr;
    decltype(&curl_slist_free_all) SlistFreeAll = nullptr;
};

// Null when libcurl cannot be loaded: then no handle can be made, and
// every transfer fails as when a handle cannot be made.
const tsCURL* tCURL();
