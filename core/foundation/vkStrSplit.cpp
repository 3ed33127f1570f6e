#include "foundation/vkStrSplit.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"

#include <wx/arrstr.h>

#include <cwchar>

namespace
{
template <class Push>
void tTokenise(const wchar_t* sText, const wchar_t* sSep, const wchar_t* sQuote, Push push)
{
    const size_t q = sQuote ? std::wcslen(sQuote) : 0;
    const size_t s = sSep ? std::wcslen(sSep) : 0;
    std::wstring sField;
    bool bInQuotes = false;
    size_t i = 0;
    while (sText[i])
    {
        if (q > 0 && std::wcsncmp(sText + i, sQuote, q) == 0)
        {
            // A doubled quote: skip the first so that only the second is kept.
            if (std::wcsncmp(sText + i + q, sQuote, q) == 0)
                i += q;
            else
                bInQuotes = !bInQuotes;
        }
        if (s > 0 && !bInQuotes && std::wcsncmp(sText + i, sSep, s) == 0)
        {
            push(sField);
            sField.clear();
            i += s;
        }
        else
        {
            sField += sText[i];
            ++i;
        }
    }
    push(sField);
}

// Removes one pair of enclosing quotes; a lone quote becomes empty. True
// when it removed any.
bool tUnquote(std::wstring& sField, const std::wstring& sQuote)
{
    const size_t q = sQuote.length();
    if (sField == sQuote)
        sField.clear();
    else if (sField.length() >= 2 * q && sField.compare(0, q, sQuote) == 0 &&
             sField.compare(sField.length() - q, q, sQuote) == 0)
        sField = sField.substr(q, sField.length() - 2 * q);
    else
        return false;
    return true;
}

template <class S, class Push>
void tFastSplit(const S& sText, typename S::value_type cSep, Push push)
{
    S sField;
    for (auto c : sText)
    {
        if (c == cSep)
        {
            push(sField);
            sField.clear();
        }
        else
            sField += c;
    }
    push(sField);
}

bool tStartsAt(const std::wstring& sText, size_t p, const std::wstring& sPart)
{
    return !sPart.empty() && sText.compare(p, sPart.length(), sPart) == 0;
}
}

void tStrTokW(const wchar_t* sText, std::vector<std::wstring>& aOut, const wchar_t* sSep,
              const wchar_t* sQuote)
{
    if (!sText || !*sText)
        return;
    tTokenise(sText, sSep, sQuote, [&](const std::wstring& s) { aOut.push_back(s); });
    if (sQuote && *sQuote)
    {
        const std::wstring q(sQuote);
        for (auto& s : aOut)
            tUnquote(s, q);
    }
}

void tStrTokQuotedW(const wchar_t* sText, std::vector<std::wstring>& aOut, std::vector<bool>& aQuoted,
                    const wchar_t* sSep, const wchar_t* sQuote)
{
    aOut.clear();
    aQuoted.clear();
    if (!sText || !*sText)
        return;
    const std::wstring q(sQuote ? sQuote : L"");
    tTokenise(sText, sSep, sQuote, [&](const std::wstring& s) {
        aOut.push_back(s);
        aQuoted.push_back(!q.empty() && tUnquote(aOut.back(), q));
    });
}

void tStrTok(const wchar_t* sText, wxArrayString& aOut, const wchar_t* sSep, const wchar_t* sQuote)
{
    if (!sText || !*sText)
        return;
    tTokenise(sText, sSep, sQuote, [&](const std::wstring& s) { aOut.Add(wxString(s)); });
    if (sQuote && *sQuote)
    {
        const std::wstring q(sQuote);
        for (size_t i = 0; i < aOut.GetCount(); ++i)
        {
            std::wstring s = aOut[i].ToStdWstring();
            tUnquote(s, q);
            aOut[i] = wxString(s);
        }
    }
}

void tcStrTok::StrTokFast8(const char* sText, std::vector<std::string>& aOut, char cSep)
{
    if (!sText || !*sText)
        return;
    tFastSplit(std::string(sText), cSep, [&](const std::string& s) { aOut.push_back(s); });
}

void tcStrTok::StrTokFast(const wchar_t* sText, std::vector<std::wstring>& aOut, wchar_t cSep)
{
    if (!sText || !*sText)
        return;
    tFastSplit(std::wstring(sText), cSep, [&](const std::wstring& s) { aOut.push_back(s); });
}

void tcStrTok::StrTokFastWX(const wchar_t* sText, wxArrayString& aOut, wchar_t cSep)
{
    if (!sText || !*sText)
        return;
    tFastSplit(std::wstring(sText), cSep, [&](const std::wstring& s) { aOut.Add(wxString(s)); });
}

void tSmartSplit(const std::wstring& sText, std::vector<std::wstring>& aOut,
                 const std::vector<std::wstring>& aSeparators, bool bBrackets, bool bQuotes,
                 std::vector<std::pair<std::wstring, std::wstring>>* pPairs)
{
    tcDebugInfo trace("tSmartSplit");
    if (sText.empty())
        return;
    if (pPairs)
        for (auto iter = pPairs->begin(); iter != pPairs->end(); ++iter)
        {
            if (iter->first.empty())
                tAssert("vkStrSplit", 272, "iter->first.length()>0");
            if (iter->second.empty())
                tAssert("vkStrSplit", 273, "iter->second.length()>0");
        }

    int nDepth = 0;
    bool bInQuotes = false;
    std::wstring sToken;
    size_t p = 0;
    while (p < sText.length())
    {
        bool bPair = false;
        if (pPairs)
            for (const auto& pair : *pPairs)
            {
                if (tStartsAt(sText, p, pair.first))
                {
                    sToken += pair.first;
                    ++nDepth;
                    p += pair.first.length();
                    bPair = true;
                    break;
                }
                if (tStartsAt(sText, p, pair.second))
                {
                    sToken += pair.second;
                    --nDepth;
                    p += pair.second.length();
                    bPair = true;
                    break;
                }
            }
        if (bPair)
            continue;

        const wchar_t c = sText[p];
        if (c == L'"')
            bInQuotes = !bInQuotes;
        else if (c == L')')
            --nDepth;
        else if (c == L'(')
            ++nDepth;

        bool bSplit = false;
        if ((!bBrackets || nDepth == 0) && !(bQuotes && bInQuotes))
            for (const auto& sSep : aSeparators)
            {
                // An empty separator would match without advancing: ignored.
                if (tStartsAt(sText, p, sSep))
                {
                    aOut.push_back(sToken);
                    sToken.clear();
                    p += sSep.length();
                    bSplit = true;
                    break;
                }
            }
        if (!bSplit)
        {
            sToken += c;
            ++p;
        }
    }
    if (!sToken.empty())
        aOut.push_back(sToken);
}

void StrHelper_SplitAttrList(const wchar_t* sText, wxArrayString& aOut)
{
    if (!sText || !*sText)
        return;
    bool bInQuotes = false;
    std::wstring sItem;
    for (const wchar_t* p = sText; *p; ++p)
    {
        if (*p == L'"')
        {
            bInQuotes = !bInQuotes;
            sItem += *p;
        }
        else if (*p == L' ' && !bInQuotes)
        {
            if (!sItem.empty())
                aOut.Add(wxString(sItem));
            sItem.clear();
        }
        else
            sItem += *p;
    }
    if (!sItem.empty())
        aOut.Add(wxString(sItem));
}

std::wstring tStrJoin(const std::vector<std::wstring>& aPieces, const wchar_t* sSep)
{
    std::wstring s;
    for (size_t i = 0; i < aPieces.size(); ++i)
    {
        if (i && sSep)
            s += sSep;
        s += aPieces[i];
    }
    return s;
}
