// Small HTTP client helpers of the benchmarks that load a served document.
#pragma once

#include <curl/curl.h>

#include <cctype>
#include <string>

namespace qbench
{
// Every byte but letters and digits as %XX, for a value inside a URI.
inline std::string tEscapeURIValue(const std::string& s)
{
    static const char* const HEX = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s)
        if (std::isalnum(c))
            out += char(c);
        else
        {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    return out;
}

// The body of one GET to the loopback server on nPort; empty when it fails.
inline std::string tGetBody(unsigned nPort, const std::string& sURI, long nTimeoutSeconds)
{
    std::string sBody;
    CURL* c = curl_easy_init();
    const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + sURI;
    curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t n, size_t k, void* pOut) {
        static_cast<std::string*>(pOut)->append(p, n * k);
        return n * k;
    });
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sBody);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_TIMEOUT, nTimeoutSeconds);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return sBody;
}
} // namespace qbench
