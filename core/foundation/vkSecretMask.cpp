#include "foundation/vkSecretMask.h"

#include <cwctype>
#include <functional>
#include <vector>

const wchar_t* const g_sSecretMask = L"***";

namespace
{
bool tIsPasswordKey(const std::wstring& sText, size_t nFrom, size_t nTo)
{
    std::wstring sKey;
    for (size_t i = nFrom; i < nTo; ++i)
        if (sText[i] != L' ' && sText[i] != L'\t')
            sKey += static_cast<wchar_t>(towlower(sText[i]));
    return sKey == L"pwd" || sKey == L"password";
}

bool tIsPrefixChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Calls f(nValueStart, nValueEnd) for the value of each password key, last
// first so that f may replace it. A braced value runs to its closing brace
// ("}}" stands for one brace inside); a plain one to the next ";". The last
// value stops before a "|prefix" that a data-source text appends.
void tForEachPassword(const std::wstring& s, const std::function<void(size_t, size_t, size_t)>& f)
{
    struct tsSpan
    {
        size_t nKey, nValue, nEnd;
    };
    std::vector<tsSpan> aSpans;
    size_t nStart = 0;
    while (nStart < s.size())
    {
        const size_t nSemi = s.find(L';', nStart);
        const size_t nEq = s.find(L'=', nStart);
        if (nEq == std::wstring::npos || (nSemi != std::wstring::npos && nSemi < nEq))
        {
            if (nSemi == std::wstring::npos)
                break;
            nStart = nSemi + 1;
            continue;
        }
        size_t nValue = nEq + 1;
        while (nValue < s.size() && s[nValue] == L' ')
            ++nValue;
        size_t nEnd;
        if (nValue < s.size() && s[nValue] == L'{')
        {
            nEnd = nValue + 1;
            while (nEnd < s.size())
            {
                if (s[nEnd] == L'}')
                {
                    if (nEnd + 1 < s.size() && s[nEnd + 1] == L'}')
                    {
                        nEnd += 2;
                        continue;
                    }
                    ++nEnd;
                    break;
                }
                ++nEnd;
            }
        }
        else
        {
            nEnd = s.find(L';', nValue);
            if (nEnd == std::wstring::npos)
            {
                nEnd = s.size();
                const size_t nBar = s.rfind(L'|');
                if (nBar != std::wstring::npos && nBar >= nValue)
                {
                    bool bPrefix = true;
                    for (size_t i = nBar + 1; bPrefix && i < s.size(); ++i)
                        bPrefix = tIsPrefixChar(s[i]);
                    if (bPrefix)
                        nEnd = nBar;
                }
            }
        }
        if (tIsPasswordKey(s, nStart, nEq))
            aSpans.push_back({nStart, nValue, nEnd});
        const size_t nNext = s.find(L';', nEnd);
        if (nNext == std::wstring::npos)
            break;
        nStart = nNext + 1;
    }
    for (auto it = aSpans.rbegin(); it != aSpans.rend(); ++it)
        f(it->nKey, it->nValue, it->nEnd);
}

std::wstring tMaskConnectionString(std::wstring s)
{
    tForEachPassword(s, [&s](size_t, size_t nValue, size_t nEnd) {
        if (nEnd > nValue)
            s.replace(nValue, nEnd - nValue, g_sSecretMask);
    });
    return s;
}

bool tIsTagChar(wchar_t c) { return tIsPrefixChar(c) || c == L'-' || c == L'.'; }

// The last "?" (not the first character) that an IO tag and its "|" follow:
// what stands before it is a document name's credentials, whatever they
// hold. npos when there is none.
size_t tTaggedCredentialsEnd(const std::wstring& s)
{
    for (size_t nQ = s.rfind(L'?'); nQ != std::wstring::npos && nQ > 0; nQ = s.rfind(L'?', nQ - 1))
    {
        size_t n = nQ + 1;
        while (n < s.size() && tIsTagChar(s[n]))
            ++n;
        if (n > nQ + 1 && n < s.size() && s[n] == L'|')
            return nQ;
    }
    return std::wstring::npos;
}

bool tHasEquals(const std::wstring& s, size_t nFrom, size_t nTo)
{
    const size_t n = s.find(L'=', nFrom);
    return n != std::wstring::npos && n < nTo;
}

// "user:***?" and the rest masked as a connection string; false when the
// text has no password before nQ.
bool tMaskCredentials(const std::wstring& s, size_t nQ, std::wstring& sOut)
{
    const size_t nColon = s.find(L':');
    if (nColon == std::wstring::npos || nColon + 1 >= nQ)
        return false;
    sOut = s.substr(0, nColon + 1) + g_sSecretMask + L"?" + tMaskConnectionString(s.substr(nQ + 1));
    return true;
}
}

namespace
{
// URLs: "scheme://" then the authority, which ends at "/", "?", "#", a blank,
// a quote or an angle bracket; its user information runs to its last "@".
template <typename C> bool tIsSchemeChar(C c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

template <typename C> bool tEndsAuthority(C c)
{
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' ||
           c == '\'' || c == '<' || c == '>';
}

template <typename S> S tMaskURLUserInfoOf(const S& sText)
{
    using C = typename S::value_type;
    const C aSep[] = {':', '/', '/', 0};
    const C aMask[] = {'*', '*', '*', 0};
    S s = sText;
    for (size_t nSep = s.find(aSep); nSep != S::npos; nSep = s.find(aSep, nSep + 1))
    {
        if (nSep == 0 || !tIsSchemeChar(s[nSep - 1]))
            continue;
        const size_t nFrom = nSep + 3;
        size_t nEnd = nFrom;
        while (nEnd < s.size() && !tEndsAuthority(s[nEnd]))
            ++nEnd;
        const size_t nAt = s.rfind(C('@'), nEnd == 0 ? 0 : nEnd - 1);
        if (nAt == S::npos || nAt < nFrom || nAt >= nEnd)
            continue;
        const size_t nColon = s.find(C(':'), nFrom);
        const size_t nMaskFrom = nColon != S::npos && nColon < nAt ? nColon + 1 : nFrom;
        if (nAt > nMaskFrom)
            s.replace(nMaskFrom, nAt - nMaskFrom, aMask);
    }
    return s;
}
}

std::wstring tMaskURLUserInfo(const std::wstring& sText)
{
    return sText.find(L"://") == std::wstring::npos ? sText : tMaskURLUserInfoOf(sText);
}

std::string tMaskURLUserInfo(const std::string& sText)
{
    return sText.find("://") == std::string::npos ? sText : tMaskURLUserInfoOf(sText);
}

namespace
{
std::wstring tMaskSourceSecrets(const std::wstring& sText)
{
    std::wstring sOut;
    const size_t nTagged = tTaggedCredentialsEnd(sText);
    if (nTagged != std::wstring::npos)
    {
        // A user name holds no "=": one that does is a connection string,
        // whose own password may hold the "?".
        const size_t nColon = sText.find(L':');
        if (nColon < nTagged && !tHasEquals(sText, 0, nColon) && tMaskCredentials(sText, nTagged, sOut))
            return sOut;
        std::wstring sMasked = tMaskConnectionString(sText);
        const size_t nAgain = tTaggedCredentialsEnd(sMasked);
        if (nAgain != std::wstring::npos && tMaskCredentials(sMasked, nAgain, sOut))
            return sOut;
        return sMasked;
    }
    // "user:password?source" without a tag: a user name holds no "=", a
    // connection string before its "?" always does. A URL's "scheme://" is
    // no log-on: its query stays, its user information is masked as a URL's.
    const size_t nQ = sText.find(L'?');
    if (nQ != std::wstring::npos && nQ > 0)
    {
        const size_t nColon = sText.find(L':');
        if (nColon < nQ && !tHasEquals(sText, 0, nColon) && sText.compare(nColon + 1, 2, L"//") != 0 &&
            tMaskCredentials(sText, nQ, sOut))
            return sOut;
    }
    return tMaskConnectionString(sText);
}
}

std::wstring tMaskSecrets(const std::wstring& sText) { return tMaskURLUserInfo(tMaskSourceSecrets(sText)); }

std::wstring tMaskedGroupName(const std::wstring& sText)
{
    std::wstring sName = tMaskSecrets(sText);
    for (wchar_t& c : sName)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')))
            c = L'_';
    return sName;
}

std::wstring tConnectionStringPassword(const std::wstring& sConnection)
{
    std::wstring sPassword;
    tForEachPassword(sConnection, [&](size_t, size_t nValue, size_t nEnd) {
        std::wstring v = sConnection.substr(nValue, nEnd - nValue);
        if (v.size() >= 2 && v.front() == L'{' && v.back() == L'}')
        {
            std::wstring sInner;
            for (size_t i = 1; i + 1 < v.size(); ++i)
            {
                sInner += v[i];
                if (v[i] == L'}' && i + 2 < v.size() && v[i + 1] == L'}')
                    ++i;
            }
            v.swap(sInner);
        }
        // Called last first: the first key wins, as drivers take it.
        sPassword = v == g_sSecretMask ? std::wstring() : v;
    });
    return sPassword;
}

bool tTakeOutMaskedPassword(std::wstring& sConnection)
{
    bool bTaken = false;
    tForEachPassword(sConnection, [&](size_t nKey, size_t nValue, size_t nEnd) {
        if (sConnection.compare(nValue, nEnd - nValue, g_sSecretMask) != 0)
            return;
        // The key, its value and one ";" next to them.
        size_t nFrom = nKey, nTo = nEnd;
        if (nTo < sConnection.size() && sConnection[nTo] == L';')
            ++nTo;
        else if (nFrom > 0 && sConnection[nFrom - 1] == L';')
            --nFrom;
        sConnection.erase(nFrom, nTo - nFrom);
        bTaken = true;
    });
    return bTaken;
}
