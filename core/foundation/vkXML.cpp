#include "foundation/vkXML.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <unordered_map>

const wchar_t* const g_sListSeparatorReference = L"&kelvonilex__list__seperator;";

namespace
{
std::atomic<tfXMLDocumentEntityTest> g_fDocumentEntityTest{nullptr};

bool tIsNameStartChar(uint32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool tIsNameChar(uint32_t c)
{
    return tIsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The Char production of XML 1.0.
bool tIsXMLChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// What the escapers of this thread left out, named as warnings name it.
thread_local std::wstring g_sXMLLeftOut;
constexpr size_t kLeftOutListMax = 64;

void tAppendLeftOut(std::wstring& sList, wchar_t c)
{
    if (sList.size() >= kLeftOutListMax)
        return;
    wchar_t sCode[16];
    std::swprintf(sCode, 16, L"U+%04X", static_cast<unsigned>(c));
    // Each kind once, in the order met.
    for (size_t n = sList.find(sCode); n != std::wstring::npos; n = sList.find(sCode, n + 1))
        if ((n == 0 || sList[n - 1] == L' ') && (n + std::wcslen(sCode) == sList.size() || sList[n + std::wcslen(sCode)] == L' '))
            return;
    if (!sList.empty())
        sList += L' ';
    sList += sCode;
}

thread_local int g_nKeepLeftOut = 0;

void tNoteLeftOut(wchar_t c)
{
    tAppendLeftOut(g_sXMLLeftOut, c);
}

const wchar_t* const kReservedNames[] = {L"dtd",       L"dtdlist",  L"dtdlistitem",  L"listlabelset",
                                         L"listlabel", L"xreftypes", L"xreftype",    L"xreflabelset",
                                         L"xreflabel", L"reflemma", L"refsense"};

const wchar_t* const kPredefined[] = {L"lt", L"gt", L"amp", L"apos", L"quot"};
const wchar_t kPredefinedChars[] = {L'<', L'>', L'&', L'\'', L'"'};

struct tsHTMLEntity
{
    const wchar_t* sName;
    wchar_t c;
    bool bEncode;
};

const tsHTMLEntity kHTMLEntities[] = {
    {L"lt", 0x3C, true},      {L"gt", 0x3E, true},       {L"amp", 0x26, false},     {L"apos", 0x27, true},
    {L"quot", 0x22, true},    {L"nbsp", 0xA0, true},     {L"iexcl", 0xA1, true},    {L"cent", 0xA2, true},
    {L"pound", 0xA3, true},   {L"curren", 0xA4, true},   {L"yen", 0xA5, true},      {L"brvbar", 0xA6, true},
    {L"sect", 0xA7, true},    {L"uml", 0xA8, true},      {L"copy", 0xA9, true},     {L"ordf", 0xAA, true},
    {L"laquo", 0xAB, true},   {L"not", 0xAC, true},      {L"shy", 0xAD, true},      {L"reg", 0xAE, true},
    {L"macr", 0xAF, true},    {L"deg", 0xB0, true},      {L"plusmn", 0xB1, true},   {L"sup2", 0xB2, true},
    {L"sup3", 0xB3, true},    {L"acute", 0xB4, true},    {L"micro", 0xB5, true},    {L"para", 0xB6, true},
    {L"middot", 0xB7, true},  {L"cedil", 0xB8, true},    {L"sup1", 0xB9, true},     {L"ordm", 0xBA, true},
    {L"raquo", 0xBB, true},   {L"frac14", 0xBC, true},   {L"frac12", 0xBD, true},   {L"frac34", 0xBE, true},
    {L"iquest", 0xBF, true},  {L"times", 0xD7, true},    {L"divide", 0xF7, true},   {L"Scaron", 0x160, false},
    {L"scaron", 0x161, false},
};

// The two look-up maps of the HTML table, made once on first use.
struct tsHTMLMaps
{
    std::unordered_map<std::wstring, wchar_t> mapDecode;
    std::unordered_map<wchar_t, std::wstring> mapEncode;
    tsHTMLMaps()
    {
        for (const tsHTMLEntity& e : kHTMLEntities)
        {
            mapDecode[e.sName] = e.c;
            if (e.bEncode)
                mapEncode[e.c] = std::wstring(L"&") + e.sName + L";";
        }
    }
};

const tsHTMLMaps& tHTMLMaps()
{
    static const tsHTMLMaps maps;
    return maps;
}

bool tIsDigitOfBase(wchar_t c, int nBase)
{
    if (c >= L'0' && c <= L'9')
        return true;
    return nBase == 16 && ((c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'));
}

int tDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return c - L'A' + 10;
}

// Reads the longest run of digits of the base; a value above U+10FFFF is
// held at 0x110000 so that it cannot overflow.
uint32_t tReadDigits(const wchar_t* s, int nBase, size_t& nDigits)
{
    uint32_t v = 0;
    nDigits = 0;
    while (tIsDigitOfBase(s[nDigits], nBase))
    {
        v = v * nBase + tDigitValue(s[nDigits]);
        if (v > 0x10FFFF)
            v = 0x110000;
        ++nDigits;
    }
    return v;
}

// "&#" digits ";" or "&#x" hex digits ";" naming a character XML allows;
// s points after the "&".
bool tIsWellFormedNumericReference(const wchar_t* s)
{
    if (s[0] != L'#')
        return false;
    int nBase = 10;
    const wchar_t* p = s + 1;
    if (*p == L'x')
    {
        nBase = 16;
        ++p;
    }
    size_t nDigits = 0;
    uint32_t v = tReadDigits(p, nBase, nDigits);
    return nDigits > 0 && p[nDigits] == L';' && tIsXMLChar(v);
}

typedef bool (*tfEntityTest)(const void* pOwner, const wchar_t* sAfterAmpersand);

// Whether the "&" at sAt is written unchanged: it starts the list-separator
// reference, one of the schema's entities with its terminator, or a
// well-formed numeric reference. Every other "&" is a character of its own,
// "&amp;" and the other predefined names included.
bool tKeepAmpersand(const wchar_t* sAt, tfEntityTest fTest, const void* pOwner)
{
    if (tStrStartsWithC(sAt, g_sListSeparatorReference))
        return true;
    const wchar_t* sAfter = sAt + 1;
    if (fTest && fTest(pOwner, sAfter))
        return true;
    return tIsWellFormedNumericReference(sAfter);
}

bool tDocumentEntityTest(const void* pOwner, const wchar_t* sAfter)
{
    tfXMLDocumentEntityTest f = g_fDocumentEntityTest.load();
    return f && f(static_cast<const tcDocument*>(pOwner), sAfter);
}

bool tListEntityTest(const void* pOwner, const wchar_t* sAfter)
{
    return static_cast<const tsXMLEntities*>(pOwner)->StartsEntity(sAfter);
}

enum teEscapeKind
{
    kEscapeXML,
    kEscapePCDATA,
};

std::wstring tEscapeXML(const wchar_t* sText, teEscapeKind nKind, tfEntityTest fTest, const void* pOwner)
{
    std::wstring sOut;
    if (!sText)
        return sOut;
    sOut.reserve(std::wcslen(sText));
    for (const wchar_t* p = sText; *p; ++p)
    {
        wchar_t c = *p;
        if (!tIsXMLChar(static_cast<uint32_t>(c)))
        {
            if (g_nKeepLeftOut > 0)
                sOut += c;
            else
                tNoteLeftOut(c);
            continue;
        }
        if (c == L'&')
        {
            if (tKeepAmpersand(p, fTest, pOwner))
                sOut += c;
            else
                sOut += L"&amp;";
            continue;
        }
        if (nKind == kEscapeXML)
        {
            switch (c)
            {
            case L'"': sOut += L"&quot;"; continue;
            case L'\'': sOut += L"&apos;"; continue;
            case L'<': sOut += L"&lt;"; continue;
            case L'>': sOut += L"&gt;"; continue;
            default: break;
            }
        }
        sOut += c;
    }
    return sOut;
}

wxString tEscapeHTML(const wchar_t* sText, tfEntityTest fTest, const void* pOwner)
{
    std::wstring sOut;
    if (!sText)
        return wxString();
    const tsHTMLMaps& maps = tHTMLMaps();
    for (const wchar_t* p = sText; *p; ++p)
    {
        wchar_t c = *p;
        if (c == L'&')
        {
            if (tKeepAmpersand(p, fTest, pOwner))
                sOut += c;
            else
                sOut += L"&amp;";
            continue;
        }
        auto it = maps.mapEncode.find(c);
        if (it != maps.mapEncode.end())
            sOut += it->second;
        else
            sOut += c;
    }
    return wxString(sOut);
}

// Writes the character of a numeric reference (sName without "&" and ";",
// starting with "#"); nothing when it has no digits or names no character.
void tDecodeNumeric(const std::wstring& sName, std::wstring& sOut)
{
    const wchar_t* p = sName.c_str() + 1;
    int nBase = 10;
    if (!(*p >= L'0' && *p <= L'9'))
    {
        if (!*p)
            return;
        nBase = 16;
        ++p;
    }
    size_t nDigits = 0;
    uint32_t v = tReadDigits(p, nBase, nDigits);
    if (nDigits == 0 || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return;
    sOut += static_cast<wchar_t>(v);
}

wxString tUnescape(const wchar_t* sText, bool bHTML)
{
    std::wstring sOut;
    if (!sText)
        return wxString();
    bool bOpen = false;
    std::wstring sName;
    for (const wchar_t* p = sText; *p; ++p)
    {
        wchar_t c = *p;
        if (!bOpen)
        {
            if (c == L'&')
                bOpen = true;
            else
                sOut += c;
            continue;
        }
        if (c != L';')
        {
            sName += c;
            continue;
        }
        bool bDone = false;
        if (bHTML)
        {
            const tsHTMLMaps& maps = tHTMLMaps();
            auto it = maps.mapDecode.find(sName);
            if (it != maps.mapDecode.end())
            {
                sOut += it->second;
                bDone = true;
            }
        }
        else
        {
            for (size_t i = 0; i < sizeof(kPredefined) / sizeof(kPredefined[0]); ++i)
                if (sName == kPredefined[i])
                {
                    sOut += kPredefinedChars[i];
                    bDone = true;
                    break;
                }
        }
        if (!bDone)
        {
            if (!sName.empty() && sName[0] == L'#')
                tDecodeNumeric(sName, sOut);
            else
            {
                sOut += L'&';
                sOut += sName;
                sOut += L';';
            }
        }
        sName.clear();
        bOpen = false;
    }
    if (bOpen && !sName.empty())
    {
        sOut += L'&';
        sOut += sName;
    }
    return wxString(sOut);
}

void tAppendUTF8Escaped(uint32_t c, std::string& sOut)
{
    unsigned char a[4];
    int n = 0;
    if (c < 0x80)
        a[n++] = static_cast<unsigned char>(c);
    else if (c < 0x800)
    {
        a[n++] = static_cast<unsigned char>(0xC0 | (c >> 6));
        a[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        a[n++] = static_cast<unsigned char>(0xE0 | (c >> 12));
        a[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        a[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    else
    {
        a[n++] = static_cast<unsigned char>(0xF0 | (c >> 18));
        a[n++] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        a[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        a[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    char sHex[4];
    for (int i = 0; i < n; ++i)
    {
        std::snprintf(sHex, sizeof(sHex), "%%%02X", a[i]);
        sOut += sHex;
    }
}
} // namespace

int tIsValidXMLName(const wchar_t* sName)
{
    if (!sName || !*sName)
        return 1;
    for (int i = 0; sName[i]; ++i)
    {
        uint32_t c = static_cast<uint32_t>(sName[i]);
        if (i == 0 ? !tIsNameStartChar(c) : !tIsNameChar(c))
            return i + 1;
    }
    return 0;
}

void tMakeValidXMLName(wxString& sName)
{
    static const wchar_t kReplaced[] = L" ,'|()?*+/\"";
    std::wstring w(sName.wc_str(), sName.length());
    for (wchar_t& c : w)
        if (c && std::wcschr(kReplaced, c))
            c = L'.';
    sName = w;
}

void tMakeValidXMLNameW(std::wstring& sName)
{
    wxString s(sName.c_str());
    tMakeValidXMLName(s);
    sName = s.ToStdWstring();
}

bool tCheckReservedXMLName(wxString sName)
{
    sName.MakeLower();
    bool bReserved = false;
    for (const wchar_t* s : kReservedNames)
        if (sName == s)
            bReserved = true;
    if (!bReserved)
        return false;
    const wchar_t* sText = g_LocEngine.FindTranslation("DTD_ELEMENTNAME_RESERVED");
    const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_ERROR");
    tPromptMessageBox(sText ? sText : L"", sTitle ? sTitle : L"", wxOK | wxICON_INFORMATION, wxOK);
    return true;
}

bool tsXMLEntities::StartsEntity(const wchar_t* sAfter) const
{
    if (!sAfter)
        return false;
    wchar_t cEnd = m_cEndChar ? m_cEndChar : L';';
    for (const std::wstring& sName : m_vNames)
        if (!sName.empty() && tStrStartsWithC(sAfter, sName.c_str()) && sAfter[sName.size()] == cEnd)
            return true;
    return false;
}

bool tIsXMLCharacter(uint32_t c)
{
    return tIsXMLChar(c);
}

std::wstring tXMLLeftOutList(const wchar_t* sText)
{
    std::wstring sList;
    for (const wchar_t* p = sText; p && *p && sList.size() < kLeftOutListMax; ++p)
        if (!tIsXMLChar(static_cast<uint32_t>(*p)))
            tAppendLeftOut(sList, *p);
    return sList;
}

void tNoteXMLLeftOut(wchar_t c)
{
    tNoteLeftOut(c);
}

tcKeepCharactersXMLCannotHold::tcKeepCharactersXMLCannotHold()
{
    ++g_nKeepLeftOut;
}

tcKeepCharactersXMLCannotHold::~tcKeepCharactersXMLCannotHold()
{
    --g_nKeepLeftOut;
}

bool tKeepsCharactersXMLCannotHold()
{
    return g_nKeepLeftOut > 0;
}

bool tHasXMLLeftOut()
{
    return !g_sXMLLeftOut.empty();
}

std::wstring tTakeXMLLeftOut()
{
    std::wstring s;
    s.swap(g_sXMLLeftOut);
    return s;
}

void tSetXMLDocumentEntityTest(tfXMLDocumentEntityTest fTest)
{
    g_fDocumentEntityTest.store(fTest);
}

wxString tUnescapeXMLCharacters(const tcDocument*, const wchar_t* sText)
{
    return tUnescape(sText, false);
}

wxString tUnescapeHTMLCharacters(const tcDocument*, const wchar_t* sText)
{
    return tUnescape(sText, true);
}

std::wstring tEscapeXMLCharacters(const tcDocument* pDoc, const wchar_t* sText)
{
    return tEscapeXML(sText, kEscapeXML, pDoc ? tDocumentEntityTest : nullptr, pDoc);
}

std::wstring tEscapeXMLCharacters_PCDATA(const tcDocument* pDoc, const wchar_t* sText)
{
    return tEscapeXML(sText, kEscapePCDATA, pDoc ? tDocumentEntityTest : nullptr, pDoc);
}

std::wstring tEscapeAngleBrackets(const std::wstring& s)
{
    std::wstring sOut;
    sOut.reserve(s.size() + 8);
    for (wchar_t c : s)
    {
        if (c == L'<')
            sOut += L"&lt;";
        else if (c == L'>')
            sOut += L"&gt;";
        else
            sOut += c;
    }
    return sOut;
}

std::wstring tEscapeXMLContent(const tcDocument* pDoc, const wchar_t* sText)
{
    return tEscapeAngleBrackets(tEscapeXMLCharacters_PCDATA(pDoc, sText));
}

std::wstring tEscapeXMLParsedText(const wchar_t* sText, bool bAttribute)
{
    std::wstring out;
    if (!sText)
        return out;
    out.reserve(std::wcslen(sText) + 16);
    for (const wchar_t* s = sText; *s; ++s)
        switch (*s)
        {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"':
            if (bAttribute)
                out += L"&quot;";
            else
                out.push_back(*s);
            break;
        default:
            if (tIsXMLChar(static_cast<uint32_t>(*s)) || g_nKeepLeftOut > 0)
                out.push_back(*s);
            else
                tNoteLeftOut(*s);
        }
    return out;
}

void tKeepParsedAmpersands(const tcDocument* pDoc, std::wstring& s)
{
    size_t i = s.find(L'&');
    if (i == std::wstring::npos)
        return;
    // The document's own "amp" where it has one: its exports expand it.
    const wchar_t* sAmpersand = pDoc && tDocumentEntityTest(pDoc, L"amp;") ? L"&amp;" : L"&#x26;";
    std::wstring sOut(s, 0, i);
    sOut.reserve(s.size() + 8);
    for (; i < s.size(); ++i)
    {
        if (s[i] == L'&' && tKeepAmpersand(s.c_str() + i, pDoc ? tDocumentEntityTest : nullptr, pDoc))
            sOut += sAmpersand;
        else
            sOut += s[i];
    }
    s.swap(sOut);
}

std::wstring tDecodeXMLText(const tcDocument* pDoc, const wchar_t* sText, size_t nLength)
{
    std::wstring sOut;
    if (!sText)
        return sOut;
    sOut.reserve(nLength);
    const std::wstring sAll(sText, nLength);
    for (size_t i = 0; i < nLength; ++i)
    {
        if (sText[i] != L'&')
        {
            sOut += sText[i];
            continue;
        }
        // The escapers write a character of its own as a predefined
        // reference; what they keep (numeric references, the document's
        // entities) stays as it stands.
        const wchar_t* sAfter = sText + i + 1;
        const size_t nLeft = nLength - i - 1;
        bool bDone = false;
        for (size_t k = 0; k < sizeof(kPredefined) / sizeof(kPredefined[0]) && !bDone; ++k)
        {
            const size_t n = std::wcslen(kPredefined[k]);
            if (n < nLeft && std::wcsncmp(sAfter, kPredefined[k], n) == 0 && sAfter[n] == L';')
            {
                // "&amp;" before what would make a lone "&" a kept reference
                // is that reference's text, not the reference.
                if (kPredefinedChars[k] == L'&')
                {
                    const wchar_t* sRest = sAll.c_str() + i + n + 2;
                    const bool bWouldKeep = tStrStartsWithC(sRest, g_sListSeparatorReference + 1) ||
                                            (pDoc && tDocumentEntityTest(pDoc, sRest)) ||
                                            tIsWellFormedNumericReference(sRest);
                    if (bWouldKeep)
                        break;
                }
                sOut += kPredefinedChars[k];
                i += n + 1;
                bDone = true;
            }
        }
        if (!bDone)
            sOut += L'&';
    }
    return sOut;
}

std::wstring tNumericReferencesAsCharacters(const wchar_t* sText)
{
    std::wstring sOut;
    if (!sText)
        return sOut;
    for (const wchar_t* s = sText; *s; ++s)
    {
        if (*s != L'&' || !tIsWellFormedNumericReference(s + 1))
        {
            sOut += *s;
            continue;
        }
        const bool bHex = s[2] == L'x';
        size_t nDigits = 0;
        const uint32_t v = tReadDigits(s + (bHex ? 3 : 2), bHex ? 16 : 10, nDigits);
        sOut += static_cast<wchar_t>(v);
        s += (bHex ? 3 : 2) + nDigits; // at the ";"
    }
    return sOut;
}

std::wstring tWrittenValueKeepingEntities(const tcDocument* pDoc, const wchar_t* sWritten)
{
    std::wstring sOut, sPart;
    if (!sWritten)
        return sOut;
    auto flush = [&]() {
        std::wstring s = tUnescapeXMLCharacters(pDoc, sPart.c_str()).ToStdWstring();
        tKeepParsedAmpersands(pDoc, s);
        sOut += s;
        sPart.clear();
    };
    for (const wchar_t* p = sWritten; *p; ++p)
    {
        bool bOwn = *p == L'&' && pDoc && tDocumentEntityTest(pDoc, p + 1);
        for (const wchar_t* sName : kPredefined)
            if (bOwn && std::wcsncmp(p + 1, sName, std::wcslen(sName)) == 0 &&
                !tIsNameChar(static_cast<uint32_t>(p[1 + std::wcslen(sName)])))
                bOwn = false;
        if (!bOwn)
        {
            sPart += *p;
            continue;
        }
        flush();
        // The name, then the schema's end character.
        const wchar_t* q = p + 1;
        while (*q && tIsNameChar(static_cast<uint32_t>(*q)))
            ++q;
        if (*q)
            ++q;
        sOut.append(p, static_cast<size_t>(q - p));
        p = q - 1;
    }
    flush();
    return sOut;
}

std::wstring tShowAmpersandsForDecoding(const tcDocument* pDoc, const wchar_t* sText)
{
    std::wstring sOut;
    if (!sText)
        return sOut;
    for (const wchar_t* s = sText; *s; ++s)
    {
        sOut += *s;
        if (*s != L'&' || tKeepAmpersand(s, pDoc ? tDocumentEntityTest : nullptr, pDoc))
            continue;
        for (const wchar_t* sName : kPredefined)
        {
            const size_t n = std::wcslen(sName);
            if (std::wcsncmp(s + 1, sName, n) == 0 && s[1 + n] == L';')
            {
                sOut += L"amp;";
                break;
            }
        }
    }
    return sOut;
}

wxString tEscapeHTMLCharacters(const tcDocument* pDoc, const wchar_t* sText)
{
    return tEscapeHTML(sText, pDoc ? tDocumentEntityTest : nullptr, pDoc);
}

std::wstring tEscapeXMLCharactersWith(const tsXMLEntities* pEntities, const wchar_t* sText)
{
    return tEscapeXML(sText, kEscapeXML, pEntities ? tListEntityTest : nullptr, pEntities);
}

std::wstring tEscapeXMLCharactersWith_PCDATA(const tsXMLEntities* pEntities, const wchar_t* sText)
{
    return tEscapeXML(sText, kEscapePCDATA, pEntities ? tListEntityTest : nullptr, pEntities);
}

wxString tEscapeHTMLCharactersWith(const tsXMLEntities* pEntities, const wchar_t* sText)
{
    return tEscapeHTML(sText, pEntities ? tListEntityTest : nullptr, pEntities);
}

std::string tGetURLFromFilename(const wchar_t* sName)
{
    std::string sOut;
    if (!sName)
        return sOut;
    for (const wchar_t* p = sName; *p; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c == ' ')
        {
            sOut += "%20";
            continue;
        }
        if (c < 0x7B)
        {
            // These would end an HTML attribute or change what the URL means.
            if (c < 0x20 || c == '"' || c == '#' || c == '%' || c == '?' || c == '<' || c == '>')
                tAppendUTF8Escaped(c, sOut);
            else
                sOut += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
            ++p;
        }
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            continue; // no UTF-8 form
        tAppendUTF8Escaped(c, sOut);
    }
    return sOut;
}
