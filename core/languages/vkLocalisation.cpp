#include "languages/vkLocalisation.h"

#include <map>
#include <string>

// Minimal form until the catalogues land: every key answers its own text.
tcLocalisationEngine g_LocEngine;

const wchar_t* tcLocalisationEngine::FindTranslation(const char* sKey)
{
    static std::map<std::string, std::wstring> s_Texts;
    if (!sKey || !*sKey)
        return L"";
    std::wstring& s = s_Texts[sKey];
    if (s.empty())
        for (const char* p = sKey; *p; ++p)
            s += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return s.c_str();
}
