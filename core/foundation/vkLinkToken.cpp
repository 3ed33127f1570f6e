#include "foundation/vkLinkToken.h"

#include <random>

namespace
{
const wchar_t* const LINK_TOKEN_KEY = L"?wqt=";

std::wstring tMakeLinkToken()
{
    // random_device reads the system's entropy source; the token must not be
    // guessable from the time or the process id.
    std::random_device rd;
    static const wchar_t* const HEX = L"0123456789abcdef";
    std::wstring s;
    s.reserve(32);
    while (s.size() < 32)
    {
        unsigned int n = rd();
        for (int i = 0; i < 8 && s.size() < 32; ++i, n >>= 4)
            s += HEX[n & 0xF];
    }
    return s;
}
}

const std::wstring& tGetLinkToken()
{
    static const std::wstring sToken = tMakeLinkToken();
    return sToken;
}

std::wstring tLinkTokenSuffix() { return LINK_TOKEN_KEY + tGetLinkToken(); }

std::wstring tAddLinkToken(const std::wstring& sLink) { return sLink + tLinkTokenSuffix(); }

bool tStripLinkToken(std::wstring& sLink)
{
    const std::wstring sSuffix = tLinkTokenSuffix();
    if (sLink.size() < sSuffix.size() || sLink.compare(sLink.size() - sSuffix.size(), sSuffix.size(), sSuffix) != 0)
        return false;
    sLink.erase(sLink.size() - sSuffix.size());
    return true;
}
