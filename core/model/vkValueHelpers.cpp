/*
 * Converts text for storage and display: strips percent markup, expands entity references, escapes
 * HTML, builds file URLs, checks digit strings and turns dates into stamps and back. Most
 * functions stand alone; the only state kept between calls is a per-thread copy of the last
 * formatted stamp. The changed-timestamp functions apply the date conversions to a node, finding
 * its attributes by their ATTRDEF_DATECHANGED default type.
 */
#include "model/vkValueHelpers.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkNode.h"

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <cwchar>

namespace
{
bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

int tHexDigitOrZero(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// One body for char and wchar_t, which is why the replacements are built from single characters.
// UTF-8 passes through intact, since bytes of multi-byte characters never equal the ASCII ones
// tested.
template <typename C, typename S>
S EscapeHTML(const C* sText)
{
    S sOut;
    if (!sText)
        return sOut;
    C cPrev = 0;
    for (const C* p = sText; *p; ++p)
    {
        const C c = *p;
        if (c == '&')
            sOut += S(1, '&') + S(1, 'a') + S(1, 'm') + S(1, 'p') + S(1, ';');
        else if (c == '<')
            sOut += S(1, '&') + S(1, 'l') + S(1, 't') + S(1, ';');
        else if (c == '>')
            sOut += S(1, '&') + S(1, 'g') + S(1, 't') + S(1, ';');
        else if (c == ' ' && cPrev == ' ')
            for (const char* q = "&nbsp;"; *q; ++q)
                sOut += static_cast<C>(*q);
        else
            sOut += c;
        cPrev = c;
    }
    return sOut;
}

const wchar_t* const gsTimestampFormat = L"%Y-%m-%d %H:%M:%S";
}

// A '%' and a known letter vanish, "%%" becomes '%', and an unknown pair stays: "%Bbold%b 100%%
// %z" gives "bold 100% %z".
std::wstring tStripMarkup(const wchar_t* sText)
{
    if (!sText)
        return std::wstring();
    if (!std::wcschr(sText, L'%'))
        return sText;
    std::wstring sOut;
    for (const wchar_t* p = sText; *p; ++p)
    {
        if (*p != L'%')
        {
            sOut += *p;
            continue;
        }
        const wchar_t c = p[1];
        // Must be tested before the letter list: wcschr also finds the terminating zero, and the
        // loop would then step past the end of the text.
        if (c == 0)
            sOut += L'%';
        else if (c == L'%')
        {
            sOut += L'%';
            ++p;
        }
        else if (std::wcschr(L"BIbiklnrsu", c))
            ++p;
        else
        {
            sOut += L'%';
            sOut += c;
            ++p;
        }
    }
    return sOut;
}

// Scans once from left to right. Inserted values are not scanned again, so references inside an
// entity's value stay as they are, and an entity cannot expand endlessly.
std::wstring tExpandEntities(tcDTD* pDTD, const wchar_t* sText)
{
    if (!sText || !*sText)
        return std::wstring();
    if (!pDTD)
        return sText;
    const wchar_t cStart = pDTD->GetEntityStartChar();
    const wchar_t cEnd = pDTD->GetEntityEndChar();
    if (!cStart || !std::wcschr(sText, cStart))
        return sText;
    std::wstring sOut;
    const size_t uLen = std::wcslen(sText);
    size_t i = 0;
    while (i < uLen)
    {
        if (sText[i] != cStart)
        {
            sOut += sText[i++];
            continue;
        }
        const wchar_t* pAfter = sText + i + 1;
        bool bDone = false;
        // The first entity that fits wins. Without an end character a name matches as a mere
        // prefix, so the order of the entities in the DTD decides between "a" and "ab".
        for (unsigned n = 0; n < pDTD->GetNumEntities() && !bDone; ++n)
        {
            tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(n));
            const wchar_t* sName = pEntity ? pEntity->GetEntity() : nullptr;
            if (!sName || !*sName)
                continue;
            const size_t uName = std::wcslen(sName);
            if (std::wcsncmp(pAfter, sName, uName) != 0)
                continue;
            // Reading pAfter[uName] stays within the text: the name matched in full, so the
            // terminating zero lies there at the earliest.
            if (cEnd && pAfter[uName] != cEnd)
                continue;
            // A null value adds nothing, but the reference is still consumed.
            if (const wchar_t* sValue = pEntity->GetValue())
                sOut += sValue;
            i += 1 + uName + (cEnd ? 1 : 0);
            bDone = true;
        }
        if (bDone)
            continue;
        if (pAfter[0] == L'#')
        {
            // "&#x" hexadecimal or "&#" decimal digits: one character alike.
            const bool bHex = pAfter[1] == L'x';
            const unsigned uBase = bHex ? 16 : 10;
            const size_t uFirst = bHex ? 2 : 1;
            auto isDigit = [bHex](wchar_t c) { return bHex ? IsHexDigit(c) : (c >= L'0' && c <= L'9'); };
            size_t uDigits = 0;
            unsigned long uCode = 0;
            while (isDigit(pAfter[uFirst + uDigits]))
            {
                // Accumulation stops once the code is out of range, so long digit runs cannot wrap
                // round to a valid code; the digits are still counted.
                if (uCode <= 0x10FFFF)
                    uCode = uCode * uBase +
                            static_cast<unsigned long>(tHexDigitOrZero(static_cast<char>(pAfter[uFirst + uDigits])));
                ++uDigits;
            }
            // Codes beyond Unicode or surrogates would make invalid text; they stay as written.
            const bool bValid = uDigits > 0 && uCode <= 0x10FFFF && !(uCode >= 0xD800 && uCode <= 0xDFFF) && uCode != 0;
            if ((!cEnd || pAfter[uFirst + uDigits] == cEnd) && bValid)
            {
                sOut += static_cast<wchar_t>(uCode);
                // For "&#x41;" with ';' as end character, uCode is 4 * 16 + 1 = 65 and i advances
                // by 1 + 2 + 2 + 1 = 6.
                i += 1 + uFirst + uDigits + (cEnd ? 1 : 0);
                continue;
            }
        }
        // Not a reference: only the start character is copied, and the text after it is scanned as
        // usual.
        sOut += cStart;
        ++i;
    }
    return sOut;
}

std::wstring tEscapeHTMLChars(const wchar_t* sText)
{
    return EscapeHTML<wchar_t, std::wstring>(sText);
}

std::string tEscapeHTMLChars8(const char* sText)
{
    return EscapeHTML<char, std::string>(sText);
}

std::string tEscapeHTMLText8(const std::wstring& sText) { return tToUTF8(tEscapeHTMLChars(sText.c_str())); }

// Also escapes both kinds of quote, so the result fits an attribute value quoted either way. Runs
// of spaces are left alone, unlike in tEscapeHTMLChars.
std::string tEscapeHTMLAttr8(const std::string& sText)
{
    std::string sOut;
    sOut.reserve(sText.size());
    for (const char c : sText)
        switch (c)
        {
        case '&': sOut += "&amp;"; break;
        case '<': sOut += "&lt;"; break;
        case '>': sOut += "&gt;"; break;
        case '"': sOut += "&quot;"; break;
        case '\'': sOut += "&#39;"; break;
        default: sOut += c; break;
        }
    return sOut;
}

std::wstring tCreateLocalFileURL2(const std::wstring& sPath, bool bAddPrefix)
{
    std::wstring s = sPath;
    if (bAddPrefix && s.compare(0, 8, L"file:///") != 0)
        s = L"file:///" + s;
    tStrReplaceW(s, L" ", L"%20", true);
    tStrReplaceW(s, L"\\", L"/", true);
    if (s.compare(0, 9, L"file:////") == 0)
        tStrReplaceW(s, L"file:////", L"file:///", true);
    return s;
}

std::string tGetFilenameString8(const std::wstring& sPath)
{
    return tToUTF8(sPath);
}

bool IsValidOctalString(const wchar_t* sText)
{
    if (!sText)
        return true;
    for (const wchar_t* p = sText; *p; ++p)
        if (*p < L'0' || *p > L'8')
            return false;
    return true;
}

// Null and empty texts count as valid; callers that need digits check the length, as
// IsValidColourString does.
bool IsValidHexString(const wchar_t* sText)
{
    if (!sText)
        return true;
    for (const wchar_t* p = sText; *p; ++p)
        if (!IsHexDigit(*p))
            return false;
    return true;
}

// Exactly six digits without a leading '#': "FF8000" passes, "#FF8000" does not.
bool IsValidColourString(const wchar_t* sText)
{
    if (!sText || std::wcslen(sText) != 6)
        return false;
    return IsValidHexString(sText);
}

wxString tDateTimeToStr(const wxDateTime& dt)
{
    if (!dt.IsValid())
        return wxString();
    // Stamps come in bursts within one second; formatting asks the C library
    // for the local zone each time.
    thread_local wxLongLong llSecond = 0;
    thread_local wxString sSecond;
    wxLongLong ll = dt.GetValue();
    // Division truncates towards zero, so times before 1970 are shifted to round down: -1 ms
    // becomes -1000 / 1000 = -1. Otherwise -1 ms and 1 ms would share second 0 and one cached
    // text.
    if (ll < 0)
        ll -= 999;
    ll /= 1000;
    // The empty test forces the first formatting, since the initial llSecond of 0 is itself a
    // valid second.
    if (sSecond.empty() || ll != llSecond)
    {
        sSecond = dt.Format(L"%Y-%m-%d %H:%M:%S");
        llSecond = ll;
    }
    return sSecond;
}

wxDateTime tStrToDateTime(const wxString& sText)
{
    wxDateTime dt;
    wxString::const_iterator end;
    if (!dt.ParseFormat(sText, gsTimestampFormat, wxDefaultDateTime, &end))
        return wxDateTime();
    return dt;
}

// An invalid date is written as an empty text, which tGetChangedTimestampAttr reads back as an
// invalid date.
void tSetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr, const wxDateTime& dt)
{
    if (!pNode || !pAttr)
        return;
    const std::wstring s = tDateTimeToStr(dt).ToStdWstring();
    pNode->SetAttributeS(pAttr, s.c_str());
}

// Stamps every date-changed attribute of the node, whereas tGetChangedTimestamp reads only the
// first one.
void tSetChangedTimestamp(tcNode* pNode, const wxDateTime& dt)
{
    if (!pNode)
        return;
    for (unsigned u = 0; u < pNode->GetNumAttributes(); ++u)
    {
        tcAttribute* pAttr = pNode->GetAttrDesc(static_cast<int>(u));
        if (pAttr && pAttr->GetDefaultType() == ATTRDEF_DATECHANGED)
            tSetChangedTimestampAttr(pNode, pAttr, dt);
    }
}

wxDateTime tGetChangedTimestampAttr(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr)
        return wxDateTime();
    const wchar_t* s = pNode->GetAttributeS(pAttr);
    return tStrToDateTime(wxString(s ? s : L""));
}

// The first date-changed attribute decides, even if its text does not parse; the result is then an
// invalid date, as it is when the node has no such attribute.
wxDateTime tGetChangedTimestamp(tcNode* pNode)
{
    if (!pNode)
        return wxDateTime();
    for (unsigned u = 0; u < pNode->GetNumAttributes(); ++u)
    {
        tcAttribute* pAttr = pNode->GetAttrDesc(static_cast<int>(u));
        if (pAttr && pAttr->GetDefaultType() == ATTRDEF_DATECHANGED)
            return tGetChangedTimestampAttr(pNode, pAttr);
    }
    return wxDateTime();
}
