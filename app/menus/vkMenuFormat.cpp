/*
 * Fills a catalogue text with one value by walking it character by character, so the text is never
 * handed to a printf-style function and its conversions cannot read arguments that were not
 * passed.
 */
#include "menus/vkMenuFormat.h"

bool tIsOneStringFormat(const wchar_t* sFormat)
{
    if (!sFormat)
        return false;
    int nStrings = 0;
    for (const wchar_t* p = sFormat; *p; ++p)
    {
        if (*p != L'%')
            continue;
        if (p[1] == L'%')
        {
            ++p;
            continue;
        }
        // A "%" at the end fails here too, because p[1] is then the terminator.
        if (p[1] != L's')
            return false;
        ++nStrings;
        ++p;
    }
    return nStrings == 1;
}

std::wstring tFormatCatalogueOneS(const wchar_t* sCatalogue, const wchar_t* sEnglish, const std::wstring& sValue)
{
    const wchar_t* sFormat = tIsOneStringFormat(sCatalogue) ? sCatalogue : sEnglish;
    std::wstring sOut;
    for (const wchar_t* p = sFormat ? sFormat : L""; *p; ++p)
    {
        if (p[0] == L'%' && p[1] == L'%')
        {
            sOut += L'%';
            ++p;
        }
        else if (p[0] == L'%' && p[1] == L's')
        {
            sOut += sValue;
            ++p;
        }
        else
            sOut += *p;
    }
    return sOut;
}
