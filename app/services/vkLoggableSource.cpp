#include "services/vkLoggableSource.h"

#include <cwctype>

std::wstring tLoggableSource(const std::wstring& sSource)
{
    std::wstring s = sSource;
    size_t nStart = 0;
    while (nStart < s.size())
    {
        size_t nEnd = s.find(L';', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = s.size();
        const size_t nEq = s.find(L'=', nStart);
        if (nEq != std::wstring::npos && nEq < nEnd)
        {
            std::wstring sKey = s.substr(nStart, nEq - nStart);
            for (wchar_t& c : sKey)
                c = static_cast<wchar_t>(towlower(c));
            while (!sKey.empty() && sKey.front() == L' ')
                sKey.erase(0, 1);
            if (sKey == L"pwd" || sKey == L"password")
            {
                s.replace(nEq + 1, nEnd - nEq - 1, L"***");
                nEnd = nEq + 4;
            }
        }
        nStart = nEnd + 1;
    }
    return s;
}
