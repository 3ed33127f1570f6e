// The tree text of a document in a form that two loads of the same
// content give alike, whatever reader or writer came between: used by the
// fuzz targets and by the test that replays what they found.
#pragma once

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace qfuzz
{
// The tree text with node IDs numbered in the order they first appear and
// the references to them ("lemmaid", "senseid") numbered alike: the
// document XML reader gives its nodes fresh IDs, so a round trip keeps the
// structure and what refers to what, not the numbers.
inline std::wstring WithCanonicalIDs(const std::wstring& s)
{
    const auto Next = [&s](size_t nFrom, size_t& nName, size_t& nValue, size_t& nEnd) {
        for (size_t i = s.find(L"=\"", nFrom); i != std::wstring::npos; i = s.find(L"=\"", i + 2))
        {
            size_t n = i;
            while (n > 0 && (iswalnum(s[n - 1]) || s[n - 1] == L'_' || s[n - 1] == L'.' || s[n - 1] == L':'))
                --n;
            const std::wstring sName = s.substr(n, i - n);
            if (sName != L"id" && sName != L"lemmaid" && sName != L"senseid")
                continue;
            nName = n;
            nValue = i + 2;
            nEnd = s.find(L'"', nValue);
            if (nEnd == std::wstring::npos)
                return false;
            return true;
        }
        return false;
    };
    std::map<std::wstring, size_t> mapIDs;
    size_t nName, nValue, nEnd;
    for (size_t i = 0; Next(i, nName, nValue, nEnd); i = nEnd)
        if (s.compare(nName, 3, L"id=") == 0)
            mapIDs.emplace(s.substr(nValue, nEnd - nValue), mapIDs.size() + 1);
    std::wstring sOut;
    size_t nDone = 0;
    for (size_t i = 0; Next(i, nName, nValue, nEnd); i = nEnd)
    {
        sOut.append(s, nDone, nValue - nDone);
        const auto it = mapIDs.find(s.substr(nValue, nEnd - nValue));
        sOut += it == mapIDs.end() ? L"?" + s.substr(nValue, nEnd - nValue) : std::to_wstring(it->second);
        nDone = nEnd;
    }
    sOut.append(s, nDone, std::wstring::npos);
    return sOut;
}

// The attributes of every start tag in one order: the order they are
// written in is no part of what a file holds.
inline std::wstring WithSortedAttributes(const std::wstring& s)
{
    std::wstring sOut;
    size_t i = 0;
    while (i < s.size())
    {
        const size_t nOpen = s.find(L'<', i);
        if (nOpen == std::wstring::npos || nOpen + 1 >= s.size() || !iswalpha(s[nOpen + 1]))
        {
            const size_t nTo = nOpen == std::wstring::npos ? s.size() : nOpen + 1;
            sOut.append(s, i, nTo - i);
            i = nTo;
            continue;
        }
        size_t n = nOpen + 1;
        while (n < s.size() && !iswspace(s[n]) && s[n] != L'>' && s[n] != L'/')
            ++n;
        sOut.append(s, i, n - i);
        std::vector<std::wstring> aAttrs;
        for (;;)
        {
            while (n < s.size() && iswspace(s[n]))
                ++n;
            if (n >= s.size() || s[n] == L'>' || s[n] == L'/')
                break;
            const size_t nStart = n;
            while (n < s.size() && s[n] != L'"' && s[n] != L'>')
                ++n;
            if (n < s.size() && s[n] == L'"')
            {
                const size_t nClose = s.find(L'"', n + 1);
                n = nClose == std::wstring::npos ? s.size() : nClose + 1;
            }
            aAttrs.push_back(s.substr(nStart, n - nStart));
        }
        std::sort(aAttrs.begin(), aAttrs.end());
        for (const std::wstring& a : aAttrs)
            sOut += L" " + a;
        i = n;
    }
    return sOut;
}

// Both of the above.
inline std::wstring CanonicalTree(const std::wstring& s) { return WithSortedAttributes(WithCanonicalIDs(s)); }
}
