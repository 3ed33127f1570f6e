#include "server/vkServerTransport.h"

#include "server/vkDocumentServer.h"
#include "server/vkServerLog.h"
#include "server/vkServerMethods.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

// ---- JSON ----

namespace
{
// Deeper nesting is refused: the tree and its writer recurse.
const int MAX_JSON_DEPTH = 200;

// What the readers below share: numbers come as their text (the parse asks
// for it), so the typed callbacks refuse, and null, true, false and a number
// reach the reader's Scalar as the text they were.
template <class D> struct tsTextScalars
{
    bool Null() { return Self().Scalar("null", 4); }
    bool Bool(bool b) { return b ? Self().Scalar("true", 4) : Self().Scalar("false", 5); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* p, rapidjson::SizeType n, bool) { return Self().Scalar(p, n); }

private:
    D& Self() { return static_cast<D&>(*this); }
};

// Builds the tree while the reader walks the text.
struct tsTreeBuilder : tsTextScalars<tsTreeBuilder>
{
    explicit tsTreeBuilder(tptree& root) { aStack.push_back(&root); }

    std::vector<tptree*> aStack;
    std::wstring sKey;
    bool bRootDone = false;

    tptree* Value(const std::wstring& sText)
    {
        tptree* pParent = aStack.back();
        if (aStack.size() == 1)
        {
            if (bRootDone)
                return nullptr;
            bRootDone = true;
            pParent->data() = sText;
            return pParent;
        }
        tptree& child = pParent->push_back(std::make_pair(sKey, tptree(sText)))->second;
        sKey.clear();
        return &child;
    }
    bool Scalar(const char* p, size_t n) { return Value(tFromUTF8(std::string(p, n))) != nullptr; }
    bool String(const char* p, rapidjson::SizeType n, bool) { return Scalar(p, n); }
    bool Key(const char* p, rapidjson::SizeType n, bool)
    {
        sKey = tFromUTF8(std::string(p, n));
        return true;
    }
    bool Start()
    {
        if (aStack.size() > size_t(MAX_JSON_DEPTH))
            return false;
        tptree* p = Value(std::wstring());
        if (!p)
            return false;
        aStack.push_back(p);
        return true;
    }
    bool StartObject() { return Start(); }
    bool StartArray() { return Start(); }
    bool EndObject(rapidjson::SizeType)
    {
        aStack.pop_back();
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return EndObject(0); }
};

void AppendHex4(std::wstring& s, unsigned n)
{
    wchar_t buf[8];
    swprintf(buf, 8, L"%04X", n & 0xFFFF);
    s += buf;
}

void WriteJSONString(const std::wstring& sText, std::wstring& out)
{
    out += L'"';
    // Runs of characters written as they are go in at once: a reply of
    // entries is mostly one long run of hexadecimal digits.
    const wchar_t* p = sText.data();
    const wchar_t* const pEnd = p + sText.size();
    while (p < pEnd)
    {
        const wchar_t* pRun = p;
        while (p < pEnd && static_cast<unsigned>(*p) >= 0x20 && static_cast<unsigned>(*p) <= 0xFF && *p != L'"' &&
               *p != L'\\' && *p != L'/')
            ++p;
        if (p != pRun)
            out.append(pRun, p);
        if (p == pEnd)
            break;
        const wchar_t c = *p++;
        const unsigned u = static_cast<unsigned>(c);
        switch (c)
        {
        case L'"': out += L"\\\""; break;
        case L'\\': out += L"\\\\"; break;
        case L'/': out += L"\\/"; break;
        case L'\b': out += L"\\b"; break;
        case L'\t': out += L"\\t"; break;
        case L'\n': out += L"\\n"; break;
        case L'\f': out += L"\\f"; break;
        case L'\r': out += L"\\r"; break;
        default:
            if (u >= 0x20 && u <= 0xFF)
                out += c;
            else if (u > 0xFFFF && u <= 0x10FFFF)
            {
                // A character beyond the basic plane travels as its
                // surrogate pair, as JSON readers expect.
                const unsigned v = u - 0x10000;
                out += L"\\u";
                AppendHex4(out, 0xD800 + (v >> 10));
                out += L"\\u";
                AppendHex4(out, 0xDC00 + (v & 0x3FF));
            }
            else if (u > 0x10FFFF)
                out += L"\\uFFFD";
            else
            {
                out += L"\\u";
                AppendHex4(out, u);
            }
        }
    }
    out += L'"';
}

bool WriteJSONValue(const tptree& tree, std::wstring& out, int nDepth)
{
    if (tree.empty())
    {
        WriteJSONString(tree.data(), out);
        return true;
    }
    if (!tree.data().empty() || nDepth > MAX_JSON_DEPTH)
        return false;
    // An array when every child is unnamed, as the tree library writes it.
    bool bArray = true;
    for (const auto& kv : tree)
        if (!kv.first.empty())
        {
            bArray = false;
            break;
        }
    out += bArray ? L'[' : L'{';
    bool bFirst = true;
    for (const auto& kv : tree)
    {
        if (!bFirst)
            out += L',';
        bFirst = false;
        if (!bArray)
        {
            WriteJSONString(kv.first, out);
            out += L':';
        }
        if (!WriteJSONValue(kv.second, out, nDepth + 1))
            return false;
    }
    out += bArray ? L']' : L'}';
    return true;
}

// Every request body is read the same way: a leading byte-order mark is
// skipped, nesting costs no stack, numbers keep their text, and the bytes
// must be UTF-8.
template <typename tHandler>
rapidjson::ParseResult tParseJSON(const std::string& sUTF8, tHandler& handler)
{
    size_t nStart = 0;
    if (sUTF8.size() >= 3 && static_cast<unsigned char>(sUTF8[0]) == 0xEF &&
        static_cast<unsigned char>(sUTF8[1]) == 0xBB && static_cast<unsigned char>(sUTF8[2]) == 0xBF)
        nStart = 3;
    rapidjson::MemoryStream stream(sUTF8.data() + nStart, sUTF8.size() - nStart);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result =
        reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                     rapidjson::kParseValidateEncodingFlag>(stream, handler);
    // The parser takes a zero byte for the end of the text; whatever a body
    // holds after one would go unread. Zero bytes and blanks that end it
    // are harmless.
    if (!result.IsError())
        for (size_t i = nStart + stream.Tell(); i < sUTF8.size(); ++i)
            if (sUTF8[i] != '\0' && sUTF8[i] != ' ' && sUTF8[i] != '\t' && sUTF8[i] != '\n' && sUTF8[i] != '\r')
                return rapidjson::ParseResult(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    return result;
}
}

bool tReadJSONTree(const std::string& sUTF8, tptree& tree)
{
    tree.clear();
    tsTreeBuilder builder(tree);
    const rapidjson::ParseResult result = tParseJSON(sUTF8, builder);
    if (result.IsError())
    {
        tree.clear();
        return false;
    }
    return true;
}

namespace
{
// Walks a reply as tsTreeBuilder would, with its depth cap, keeping only
// the tables of its first "result".
struct tsTableReader : tsTextScalars<tsTableReader>
{
    explicit tsTableReader(std::vector<tsReplyTable>& aTables) : aTables(aTables) {}

    std::vector<tsReplyTable>& aTables;
    // Containers open, and among them those being skipped.
    size_t nOpen = 0;
    size_t nSkip = 0;
    bool bResultSeen = false;
    // Open: the result (depth 2) or a table of it (depth 3).
    bool bInResult = false;
    bool bInTable = false;
    std::string sKey;
    std::vector<std::string> aNamesSeen;

    bool NameSeen(const std::string& s)
    {
        if (std::find(aNamesSeen.begin(), aNamesSeen.end(), s) != aNamesSeen.end())
            return true;
        aNamesSeen.push_back(s);
        return false;
    }
    bool Scalar(const char* p, size_t n)
    {
        if (nSkip)
            return true;
        if (nOpen == 0)
            return false; // the root is no object
        if (bInTable && nOpen == 3)
        {
            aTables.back().aItems.emplace_back(std::move(sKey), std::string(p, n));
            sKey.clear();
            return true;
        }
        if (nOpen == 1)
            return sKey != "result" || bResultSeen;
        // A member of the result that is not a table.
        NameSeen(sKey);
        return true;
    }
    bool String(const char* p, rapidjson::SizeType n, bool) { return Scalar(p, n); }
    bool Key(const char* p, rapidjson::SizeType n, bool)
    {
        if (nSkip)
            return true;
        sKey.assign(p, n);
        // A refusal is read from the tree.
        return nOpen != 1 || sKey != "error";
    }
    bool Start(bool bObject)
    {
        if (nOpen >= size_t(MAX_JSON_DEPTH))
            return false;
        ++nOpen;
        if (nSkip)
        {
            ++nSkip;
            return true;
        }
        if (nOpen == 1)
            return bObject;
        if (nOpen == 2 && sKey == "result" && !bResultSeen)
        {
            bResultSeen = true;
            bInResult = true;
            return bObject;
        }
        if (nOpen == 3 && bInResult)
        {
            // The tree would read an array's items as members named "".
            if (!bObject)
                return false;
            if (!NameSeen(sKey))
            {
                aTables.push_back(tsReplyTable{std::move(sKey), {}});
                sKey.clear();
                bInTable = true;
                return true;
            }
        }
        else if (nOpen == 4 && bInTable)
            return false; // a table member that is no scalar
        ++nSkip;
        return true;
    }
    bool StartObject() { return Start(true); }
    bool StartArray() { return Start(false); }
    bool End()
    {
        if (nSkip)
            --nSkip;
        else if (nOpen == 3)
            bInTable = false;
        else if (nOpen == 2)
            bInResult = false;
        --nOpen;
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return End(); }
    bool EndArray(rapidjson::SizeType) { return End(); }
};
}

bool tReadReplyTables(const std::string& sUTF8, std::vector<tsReplyTable>& aTables)
{
    aTables.clear();
    tsTableReader reader(aTables);
    if (tParseJSON(sUTF8, reader).IsError() || !reader.bResultSeen)
    {
        aTables.clear();
        return false;
    }
    return true;
}

bool tWriteJSONTree(const tptree& tree, std::wstring& sOut)
{
    sOut.clear();
    if (tree.empty())
    {
        sOut = L"{}";
        return true;
    }
    if (!WriteJSONValue(tree, sOut, 0))
    {
        sOut.clear();
        return false;
    }
    sOut += L'\n';
    return true;
}

std::wstring tEntryListJSON(const std::vector<tsEntryListItem>& aList, bool bEnvelope)
{
    std::wstring s;
    s.reserve(64 + aList.size() * 32);
    s += bEnvelope ? L"{\"result\":{" : L"{";
    s += L"\"succeeded\":\"y\",\"numentries\":\"" + std::to_wstring(aList.size()) + L"\",\"entries\":";
    // An empty member tree is written as an empty text.
    if (aList.empty())
        s += L"\"\"";
    else
    {
        s += L'{';
        bool bFirst = true;
        for (const tsEntryListItem& item : aList)
        {
            if (!bFirst)
                s += L',';
            bFirst = false;
            s += L'"';
            s += std::to_wstring(item.m_nID);
            s += L"\":";
            WriteJSONString(item.m_sName, s);
        }
        s += L'}';
    }
    s += bEnvelope ? L"},\"id\":\"unused\"}\n" : L"}\n";
    return s;
}

std::wstring tEntryHTMLJSON(const std::wstring& sHTML, bool bEnvelope)
{
    std::wstring s;
    s.reserve(sHTML.size() + sHTML.size() / 8 + 48);
    s += bEnvelope ? L"{\"result\":{\"entryhtml\":" : L"{\"entryhtml\":";
    WriteJSONString(sHTML, s);
    s += bEnvelope ? L"},\"id\":\"unused\"}\n" : L"}\n";
    return s;
}

namespace
{
// The wide HTML of a match: its own, or made from the UTF-8 it was kept as.
std::wstring WideHTML(const tsSearchMatch& m) { return m.m_sHTML.empty() ? tFromUTF8(m.m_sHTML8) : m.m_sHTML; }

void AppendHex4(std::string& s, unsigned n)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int nShift = 12; nShift >= 0; nShift -= 4)
        s += kDigits[(n >> nShift) & 0xF];
}

// WriteJSONString of the text tFromUTF8 makes of sBytes, encoded as
// tToUTF8 encodes it, straight from the bytes; false, with out as it was,
// for bytes that are not plain UTF-8 (a zero, a bad or overlong sequence,
// a surrogate, a value past Unicode), which the caller sends the long way.
bool WriteJSONStringBytes(const std::string& sBytes, std::string& out)
{
    const size_t nWas = out.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sBytes.data());
    const size_t n = sBytes.size();
    out += '"';
    size_t i = 0;
    while (i < n)
    {
        size_t j = i;
        while (j < n && p[j] >= 0x20 && p[j] < 0x80 && p[j] != '"' && p[j] != '\\' && p[j] != '/')
            ++j;
        out.append(sBytes, i, j - i);
        if (j == n)
            break;
        i = j;
        const unsigned c = p[i];
        if (c < 0x80)
        {
            switch (c)
            {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case 0: out.resize(nWas); return false;
            default:
                out += "\\u";
                AppendHex4(out, c);
            }
            ++i;
            continue;
        }
        size_t nLength = 0;
        unsigned u = 0;
        if (c >= 0xC2 && c <= 0xDF)
            nLength = 2, u = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            nLength = 3, u = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            nLength = 4, u = c & 0x07;
        bool bPlain = nLength > 0 && i + nLength <= n;
        for (size_t k = 1; bPlain && k < nLength; ++k)
        {
            bPlain = (p[i + k] & 0xC0) == 0x80;
            u = u << 6 | (p[i + k] & 0x3F);
        }
        if (!bPlain || (nLength == 3 && u < 0x800) || (nLength == 4 && (u < 0x10000 || u > 0x10FFFF)) ||
            (u >= 0xD800 && u <= 0xDFFF))
        {
            out.resize(nWas);
            return false;
        }
        if (u <= 0xFF)
            out.append(sBytes, i, nLength);
        else if (u > 0xFFFF)
        {
            const unsigned v = u - 0x10000;
            out += "\\u";
            AppendHex4(out, 0xD800 + (v >> 10));
            out += "\\u";
            AppendHex4(out, 0xDC00 + (v & 0x3FF));
        }
        else
        {
            out += "\\u";
            AppendHex4(out, u);
        }
        i += nLength;
    }
    out += '"';
    return true;
}
} // namespace

std::wstring tSearchResultsJSON(const tsSearchResults& results, bool bEnvelope)
{
    size_t nBytes = 160;
    for (const auto* pList : {&results.m_aExact, &results.m_aInexact})
        for (const tsSearchMatch& m : *pList)
            nBytes += m.m_sHTML.size() + m.m_sHTML8.size() + m.m_sHTML.size() / 8 + 40;
    std::wstring s;
    s.reserve(nBytes);
    s += bEnvelope ? L"{\"result\":{" : L"{";
    s += L"\"num_matches\":\"" + std::to_wstring(results.m_aExact.size() + results.m_aInexact.size());
    s += L"\",\"num_matches_exact\":\"" + std::to_wstring(results.m_aExact.size());
    s += L"\",\"num_matches_inexact\":\"" + std::to_wstring(results.m_aInexact.size()) + L"\"";
    for (const auto* pList : {&results.m_aExact, &results.m_aInexact})
    {
        s += pList == &results.m_aExact ? L",\"matches_exact\":" : L",\"matches_inexact\":";
        // An empty member tree is written as an empty text.
        if (pList->empty())
        {
            s += L"\"\"";
            continue;
        }
        s += L'[';
        for (const tsSearchMatch& m : *pList)
        {
            if (&m != pList->data())
                s += L',';
            s += L"{\"HTML\":";
            WriteJSONString(WideHTML(m), s);
            s += L",\"idEntry\":\"";
            s += std::to_wstring(m.m_nEntryID);
            s += L"\"}";
        }
        s += L']';
    }
    s += bEnvelope ? L"},\"id\":\"unused\"}\n" : L"}\n";
    return s;
}

std::string tSearchResultsJSONBytes(const tsSearchResults& results, bool bEnvelope)
{
    size_t nBytes = 160;
    for (const auto* pList : {&results.m_aExact, &results.m_aInexact})
        for (const tsSearchMatch& m : *pList)
            nBytes += m.m_sHTML8.size() + m.m_sHTML8.size() / 8 + m.m_sHTML.size() * 2 + 40;
    std::string s;
    s.reserve(nBytes);
    s += bEnvelope ? "{\"result\":{" : "{";
    s += "\"num_matches\":\"" + std::to_string(results.m_aExact.size() + results.m_aInexact.size());
    s += "\",\"num_matches_exact\":\"" + std::to_string(results.m_aExact.size());
    s += "\",\"num_matches_inexact\":\"" + std::to_string(results.m_aInexact.size()) + "\"";
    std::wstring sWide;
    for (const auto* pList : {&results.m_aExact, &results.m_aInexact})
    {
        s += pList == &results.m_aExact ? ",\"matches_exact\":" : ",\"matches_inexact\":";
        // An empty member tree is written as an empty text.
        if (pList->empty())
        {
            s += "\"\"";
            continue;
        }
        s += '[';
        for (const tsSearchMatch& m : *pList)
        {
            if (&m != pList->data())
                s += ',';
            s += "{\"HTML\":";
            if (!m.m_sHTML.empty() || !WriteJSONStringBytes(m.m_sHTML8, s))
            {
                sWide.clear();
                WriteJSONString(WideHTML(m), sWide);
                s += tToUTF8(sWide);
            }
            s += ",\"idEntry\":\"";
            s += std::to_string(m.m_nEntryID);
            s += "\"}";
        }
        s += ']';
    }
    s += bEnvelope ? "},\"id\":\"unused\"}\n" : "}\n";
    return s;
}

// ---- URIs and parameters ----

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes only ("+" stays): the unescaping of a URI reference.
bool PercentDecode(const char* s, size_t n, std::string& out)
{
    out.clear();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        if (s[i] != '%')
        {
            out += s[i];
            continue;
        }
        if (i + 2 >= n)
            return false;
        const int a = HexDigit(s[i + 1]);
        const int b = HexDigit(s[i + 2]);
        if (a < 0 || b < 0)
            return false;
        out += static_cast<char>(a * 16 + b);
        i += 2;
    }
    return true;
}

// The last "/" of the URI's path (npos when none): a query or fragment may
// hold "/" too. Large calls carry megabytes in the path: nothing is copied.
size_t LastPathSlash(const std::string& sURI)
{
    // Two single-byte searches run far faster over a long text than one
    // search for either byte.
    const size_t nEnd = std::min(sURI.find('?'), sURI.find('#'));
    if (nEnd == 0)
        return std::string::npos;
    return sURI.rfind('/', nEnd == std::string::npos ? std::string::npos : nEnd - 1);
}

// The text after the last "/" of the path, with the query and fragment.
std::string AfterLastSlash(const std::string& sURI)
{
    const size_t n = LastPathSlash(sURI);
    return n == std::string::npos ? sURI : sURI.substr(n + 1);
}
}

bool tURLDecode(const std::string& sText, std::string& sOut)
{
    sOut.clear();
    sOut.reserve(sText.size());
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const char c = sText[i];
        if (c == '+')
            sOut += ' ';
        else if (c == '%')
        {
            // The next two characters (fewer at the end); their leading
            // hexadecimal digits make the byte.
            int nValue = 0;
            int nDigits = 0;
            for (size_t k = i + 1; k < sText.size() && k <= i + 2; ++k)
            {
                const int d = HexDigit(sText[k]);
                if (d < 0)
                    break;
                nValue = nValue * 16 + d;
                ++nDigits;
            }
            if (nDigits == 0)
                return false;
            sOut += static_cast<char>(nValue);
            i += std::min<size_t>(2, sText.size() - 1 - i);
        }
        else
            sOut += c;
    }
    return true;
}

std::wstring tExtractMethodName(const std::string& sURI)
{
    const size_t nLast = LastPathSlash(sURI);
    if (nLast == std::string::npos || nLast == 0)
        return std::wstring();
    const size_t nPrev = sURI.rfind('/', nLast - 1);
    if (nPrev == std::string::npos || nPrev == 0)
        return std::wstring();
    return tFromUTF8(sURI.substr(nPrev + 1, nLast - nPrev - 1));
}

void ParseParamsJSONRPC(const std::string& sURI, tptree& params)
{
    params.clear();
    std::string sText = AfterLastSlash(sURI);
    // A URI reference: a query or fragment is not part of the parameters.
    const size_t nCut = sText.find_first_of("?#");
    if (nCut != std::string::npos)
        sText.resize(nCut);
    std::string sDecoded;
    if (!PercentDecode(sText.data(), sText.size(), sDecoded) || sDecoded.empty())
        return;
    tReadJSONTree(sDecoded, params);
}

namespace
{
// Walks the text as tsTreeBuilder does, with its depth cap and its single
// root, keeping only the top level's members.
struct tsMemberReader : tsTextScalars<tsMemberReader>
{
    tsMemberReader(std::string& sBytes, std::vector<size_t>& aOffsets) : sBytes(sBytes), aOffsets(aOffsets) {}

    std::string& sBytes;
    // Key and value offsets, in pairs.
    std::vector<size_t>& aOffsets;
    size_t nOpen = 0;
    bool bRootDone = false;
    // The key of the top-level value to come; npos: "" (an array's element).
    size_t nKey = std::string::npos;
    // Whether a key or a text held a zero ("\u0000").
    bool bZero = false;

    size_t Keep(const char* p, size_t n)
    {
        const size_t nAt = sBytes.size();
        sBytes.append(p, n);
        sBytes += '\0';
        return nAt;
    }
    bool Scalar(const char* p, size_t n)
    {
        if (nOpen == 0)
        {
            if (bRootDone)
                return false;
            bRootDone = true;
            return true;
        }
        if (nOpen == 1)
        {
            aOffsets.push_back(nKey == std::string::npos ? Keep("", 0) : nKey);
            aOffsets.push_back(Keep(p, n));
            nKey = std::string::npos;
        }
        return true;
    }
    // Texts are cut at a zero later: a log-on must know it held one.
    bool String(const char* p, rapidjson::SizeType n, bool)
    {
        bZero = bZero || std::memchr(p, 0, n);
        return Scalar(p, n);
    }
    bool Key(const char* p, rapidjson::SizeType n, bool)
    {
        bZero = bZero || std::memchr(p, 0, n);
        if (nOpen == 1)
            nKey = Keep(p, n);
        return true;
    }
    bool Start()
    {
        if (1 + nOpen > size_t(MAX_JSON_DEPTH) || !Scalar("", 0))
            return false;
        ++nOpen;
        return true;
    }
    bool StartObject() { return Start(); }
    bool StartArray() { return Start(); }
    bool EndObject(rapidjson::SizeType)
    {
        --nOpen;
        return true;
    }
    bool EndArray(rapidjson::SizeType) { return EndObject(0); }
};

// Larger buffers are not kept by a request thread between calls.
const size_t KEPT_PARAM_BYTES = 64 * 1024;
}

void tcRequestParams::ReadJSONRPC(const std::string& sURI)
{
    m_sBytes.clear();
    m_aMembers.clear();
    m_bMembers = false;
    m_Tree.clear();
    m_bTree = false;
    size_t nStart = LastPathSlash(sURI);
    nStart = nStart == std::string::npos ? 0 : nStart + 1;
    const size_t nEnd = std::min(sURI.find_first_of("?#", nStart), sURI.size());
    if (!PercentDecode(sURI.data() + nStart, nEnd - nStart, m_sText))
        m_sText.clear();
}

void tcRequestParams::ReadJSONBody(const std::string& sBody)
{
    m_sBytes.clear();
    m_aMembers.clear();
    m_bMembers = false;
    m_Tree.clear();
    m_bTree = false;
    m_sText = sBody;
}

bool tcRequestParams::HoldsZero()
{
    if (!m_bMembers)
        ReadMembers();
    return m_bZero;
}

void tcRequestParams::ReadMembers()
{
    m_bMembers = true;
    m_bZero = false;
    if (m_sText.empty())
        return;
    tsMemberReader reader(m_sBytes, m_aMembers);
    const rapidjson::ParseResult result = tParseJSON(m_sText, reader);
    m_bZero = reader.bZero;
    if (result.IsError())
    {
        m_sBytes.clear();
        m_aMembers.clear();
    }
}

const tptree& tcRequestParams::Tree()
{
    if (!m_bTree)
    {
        m_bTree = true;
        if (!m_sText.empty())
            tReadJSONTree(m_sText, m_Tree);
    }
    return m_Tree;
}

void tcRequestParams::Release()
{
    m_Tree.clear();
    m_bTree = false;
    for (std::string* p : {&m_sText, &m_sBytes})
        if (p->capacity() > KEPT_PARAM_BYTES)
            std::string().swap(*p);
    if (m_aMembers.capacity() > KEPT_PARAM_BYTES / sizeof(size_t))
        std::vector<size_t>().swap(m_aMembers);
}

const char* tcRequestParams::Find(const char* sName)
{
    if (!m_bMembers)
        ReadMembers();
    // The tree's text of a key ends at its first zero (tFromUTF8), as the
    // comparison does.
    for (size_t i = 0; i + 1 < m_aMembers.size(); i += 2)
        if (std::strcmp(m_sBytes.c_str() + m_aMembers[i], sName) == 0)
            return m_sBytes.c_str() + m_aMembers[i + 1];
    return nullptr;
}

std::wstring tcRequestParams::String(const char* sName, const wchar_t* sDefault)
{
    const char* sValue = Find(sName);
    return sValue ? tFromUTF8(sValue) : std::wstring(sDefault);
}

bool tcRequestParams::Bool(const char* sName, bool bDefault)
{
    const char* sValue = Find(sName);
    return sValue ? tStrIsTrueHelper(tFromUTF8(sValue).c_str()) : bDefault;
}

unsigned tcRequestParams::ID(const char* sName, unsigned nDefault)
{
    const char* sValue = Find(sName);
    if (!sValue)
        return nDefault;
    // A short plain text needs no wide string of its own.
    wchar_t aWide[32];
    size_t n = 0;
    for (; n + 1 < sizeof aWide / sizeof aWide[0] && sValue[n] && static_cast<unsigned char>(sValue[n]) < 0x80; ++n)
        aWide[n] = static_cast<wchar_t>(sValue[n]);
    if (sValue[n])
        return static_cast<unsigned>(tStringToID(tFromUTF8(sValue).c_str()));
    aWide[n] = 0;
    return static_cast<unsigned>(tStringToID(aWide));
}

void ParseParamsURI(const std::string& sURI, tptree& params, bool* pHeldZero)
{
    params.clear();
    if (pHeldZero)
        *pHeldZero = false;
    std::string sText = AfterLastSlash(sURI);
    const size_t nQuery = sText.find('?');
    if (nQuery == std::string::npos)
        return;
    std::string sQuery = sText.substr(nQuery + 1);
    const size_t nFragment = sQuery.find('#');
    if (nFragment != std::string::npos)
        sQuery.resize(nFragment);
    size_t nPos = 0;
    while (nPos <= sQuery.size())
    {
        size_t nAmp = sQuery.find('&', nPos);
        if (nAmp == std::string::npos)
            nAmp = sQuery.size();
        const std::string sPiece = sQuery.substr(nPos, nAmp - nPos);
        nPos = nAmp + 1;
        const size_t nEq = sPiece.find('=');
        const std::string sName = sPiece.substr(0, nEq);
        if (sName.empty())
            continue;
        std::string sValue;
        if (nEq != std::string::npos)
        {
            sValue = sPiece.substr(nEq + 1);
            const size_t nEq2 = sValue.find('=');
            if (nEq2 != std::string::npos)
                sValue.resize(nEq2);
        }
        // Every HTTP client escapes what it sends in a query, as in a form;
        // a piece with a stray "%" is taken as it stands.
        std::string sDecodedName, sDecodedValue;
        if (!tURLDecode(sName, sDecodedName))
            sDecodedName = sName;
        if (!tURLDecode(sValue, sDecodedValue))
            sDecodedValue = sValue;
        if (pHeldZero && (sDecodedName.find('\0') != std::string::npos || sDecodedValue.find('\0') != std::string::npos))
            *pHeldZero = true;
        if (sDecodedName.empty())
            continue;
        tPutParam(params, tFromUTF8(sDecodedName), tFromUTF8(sDecodedValue));
    }
}

std::wstring tGetParamString(const tptree& tree, const std::wstring& sName, const std::wstring& sDefault)
{
    auto it = tree.find(sName);
    return it == tree.not_found() ? sDefault : it->second.data();
}

bool tGetParamBool(const tptree& tree, const std::wstring& sName, bool bDefault)
{
    auto it = tree.find(sName);
    return it == tree.not_found() ? bDefault : tStrIsTrueHelper(it->second.data().c_str());
}

unsigned tGetParamID(const tptree& tree, const std::wstring& sName, unsigned nDefault)
{
    auto it = tree.find(sName);
    return it == tree.not_found() ? nDefault : static_cast<unsigned>(tStringToID(it->second.data().c_str()));
}

int tGetParamInt(const tptree& tree, const std::wstring& sName, int nDefault)
{
    auto it = tree.find(sName);
    return it == tree.not_found() ? nDefault : tStringToInt(it->second.data().c_str());
}

bool tHasParam(const tptree& tree, const std::wstring& sName) { return tree.find(sName) != tree.not_found(); }

tptree& tPutParam(tptree& tree, const std::wstring& sName, const std::wstring& sValue)
{
    auto it = tree.find(sName);
    if (it == tree.not_found())
        return tree.push_back(std::make_pair(sName, tptree(sValue)))->second;
    it->second.put_value(sValue);
    return it->second;
}

std::wstring tMaskSessionID(const std::wstring& sID)
{
    if (sID.size() <= 8)
        return std::wstring(sID.size(), L'*');
    return sID.substr(0, 4) + std::wstring(sID.size() - 6, L'*') + sID.substr(sID.size() - 2);
}

std::wstring tMaskSessionIDsInJSON(const std::wstring& sJSON)
{
    static const std::wstring KEY = L"\"authsessionid\":\"";
    std::wstring out = sJSON;
    size_t nPos = 0;
    while ((nPos = out.find(KEY, nPos)) != std::wstring::npos)
    {
        const size_t nStart = nPos + KEY.size();
        size_t nEnd = nStart;
        while (nEnd < out.size() && out[nEnd] != L'"')
            nEnd += out[nEnd] == L'\\' ? 2 : 1;
        nEnd = std::min(nEnd, out.size());
        out.replace(nStart, nEnd - nStart, tMaskSessionID(out.substr(nStart, nEnd - nStart)));
        nPos = nStart;
    }
    return out;
}

// ---- the handlers ----

namespace
{
bool IsGuiThreadMethod(const std::wstring& sName)
{
    return sName == L"AddExampleFromXML" || sName == L"LinkedModeNewEntry";
}

// What a request's line shows of a reply: its start with session IDs
// masked, or for a reply that echoes its parameters only its length.
std::wstring LoggedReply(const std::wstring& sText)
{
    return tMaskSessionIDsInJSON(sText.size() > 2000 ? sText.substr(0, 2000) : sText);
}
std::wstring LoggedLength(const std::wstring& sText) { return L"(" + std::to_wstring(sText.size()) + L" characters)"; }

tcVantorServer::tsReplyText MakeReplyText(const std::wstring& sText, bool bLogReply)
{
    tcVantorServer::tsReplyText reply;
    reply.sLogged = bLogReply ? LoggedReply(sText) : LoggedLength(sText);
    reply.sBytes = tToUTF8(sText);
    return reply;
}

void SendBytes(tcServerResponse* pResponse, const tcVantorServer::tsReplyText& reply)
{
    if (const unsigned nSeconds = tTakeServerRetryAfter())
        pResponse->SetRetryAfter(nSeconds);
    pResponse->SetChunkedTransferEncoding(false);
    pResponse->SetContentType("application/json");
    if (reply.pShared)
    {
        pResponse->SendShared(*reply.pShared);
        return;
    }
    // With its length the connection can carry the client's next call.
    pResponse->SetContentLength(static_cast<int64_t>(reply.sBytes.size()));
    pResponse->Send() << reply.sBytes;
}

// A kept reply whose log text the log makes from its bytes when it shows
// it: as LoggedReply would from the text the bytes were made of.
tcVantorServer::tsReplyText MakeKeptReplyText(const std::wstring& sText)
{
    tcVantorServer::tsReplyText reply;
    reply.sBytes = tToUTF8(sText);
    reply.bLogFromBytes = true;
    return reply;
}

tcVantorServer::tsReplyText MakeKeptReplyText(std::string&& sBytes)
{
    tcVantorServer::tsReplyText reply;
    reply.sBytes = std::move(sBytes);
    reply.bLogFromBytes = true;
    return reply;
}

// A reply kept for many requests: its logged text is not copied for each.
void SendKeptReply(tcServerResponse* pResponse, const std::shared_ptr<const tcVantorServer::tsReplyText>& pReply)
{
    if (pReply->bLogFromBytes)
        tcServerLogRequest::SetReplyBytes(std::shared_ptr<const std::string>(pReply, &pReply->sBytes), &LoggedReply);
    else
        tcServerLogRequest::SetReply(std::shared_ptr<const std::wstring>(pReply, &pReply->sLogged));
    SendBytes(pResponse, *pReply);
}

// Whether a reply tree is a failure form: a transport error or a method's
// own "no". An empty result is the success of a method that answers
// nothing (a save, a poll without news); a method that refuses says so
// itself (tcServerLogRequest::SetFailed).
bool IsFailureReply(const tptree& tree)
{
    if (tree.find(L"error") != tree.not_found())
        return true;
    const tptree* pResult = &tree;
    auto it = tree.find(L"result");
    if (it != tree.not_found())
        pResult = &it->second;
    for (const auto& check : {std::make_pair(L"succeeded", L"n"), std::make_pair(L"Succeeded", L"false"),
                              std::make_pair(L"ok", L"false")})
    {
        auto itMember = pResult->find(check.first);
        if (itMember != pResult->not_found() && itMember->second.data() == check.second)
            return true;
    }
    return false;
}

void SendJSON(tcServerResponse* pResponse, const tptree& tree, bool bLogReply = true)
{
    if (IsFailureReply(tree))
        tcServerLogRequest::SetFailed();
    std::wstring sText;
    if (!tWriteJSONTree(tree, sText))
        sText = L"{}";
    tcVantorServer::tsReplyText reply;
    reply.sBytes = tToUTF8(sText);
    SendBytes(pResponse, reply);
    // Most requests go well and show nothing of their reply.
    tcServerLogRequest::SetReplyText(std::move(sText), bLogReply ? &LoggedReply : &LoggedLength);
}

// What the kept replies are looked up by: the caller's session and the
// entry asked for.
struct tsKeptKey
{
    std::wstring sSession;
    bool bHasID = false;
    unsigned nID = 0;
};

// Read only for the two methods that have kept replies.
template <class F> bool ReadKeptKey(tcServerMethodMap::tfMethod fMethod, tsKeptKey& key, F fRead)
{
    if (fMethod != &tcServerMethodMap::EntryList && fMethod != &tcServerMethodMap::SearchByID)
        return false;
    fRead(key);
    return true;
}

// "EntryList" answered from the server's kept reply, which only a change of
// the document renews; false when it gave no list (the method then answers
// as any other). nForm 0: the JSON-RPC envelope, 1: the plain object.
bool SendKeptEntryList(tcServerMethodMap* pMap, tcServerMethodMap::tfMethod fMethod, const tsKeptKey& key, int nForm,
                       tcServerResponse* pResponse)
{
    if (fMethod != &tcServerMethodMap::EntryList || !pMap->m_pVantorServer)
        return false;
    auto pReply =
        pMap->m_pVantorServer->CachedEntryListReply(key.sSession, nForm, [nForm](const std::vector<tsEntryListItem>& aList) {
            tcVantorServer::tsReplyText reply = MakeReplyText(tEntryListJSON(aList, nForm == 0), true);
            // Sent again and again until the document changes: from one
            // copy the system holds.
            reply.pShared = std::make_shared<const tcSharedBody>(std::move(reply.sBytes));
            reply.sBytes.clear();
            return reply;
        });
    if (!pReply)
        return false;
    SendKeptReply(pResponse, pReply);
    return true;
}

// "searchbyid" answered from the reply kept with the entry's rendering,
// made as the method and the handler of form nForm would make it; false
// when it gave none, and then bNothing tells that the method would give
// nothing either (its result stays empty).
bool SendKeptEntryHTML(tcServerMethodMap* pMap, tcServerMethodMap::tfMethod fMethod, const tsKeptKey& key, int nForm,
                       tcServerResponse* pResponse, bool& bNothing)
{
    bNothing = false;
    if (fMethod != &tcServerMethodMap::SearchByID || !pMap->m_pVantorServer || !key.bHasID)
        return false;
    auto pReply = pMap->m_pVantorServer->CachedSearchByIDReply(
        key.sSession, key.nID, nForm,
        [nForm](const std::wstring& sHTML) { return MakeKeptReplyText(tEntryHTMLJSON(sHTML, nForm == 0)); });
    if (!pReply)
    {
        // The same checks and the same lookup would fail again.
        bNothing = true;
        tcServerLogRequest::SetFailed();
        return false;
    }
    SendKeptReply(pResponse, pReply);
    return true;
}

std::wstring SessionParam(const tptree& params) { return tGetParamString(params, L"authsessionid", L""); }
std::wstring SessionParam(tcRequestParams& params) { return params.String("authsessionid", L""); }

// "Search" answered from the reply kept with its results, made as the
// method and the handler of form nForm would make it; false when the
// session is refused (the method then gives its failure form).
// The parameters are read only for that method: params is a tree or the
// members of a JSON-RPC call.
template <class tParams>
bool SendKeptSearch(tcServerMethodMap* pMap, tcServerMethodMap::tfMethod fMethod, tParams& params, int nForm,
                    tcServerResponse* pResponse)
{
    if (fMethod != &tcServerMethodMap::Search || !pMap->m_pVantorServer)
        return false;
    auto pReply = pMap->m_pVantorServer->CachedSearchReply(
        SessionParam(params), tReadSearchRequest(params), nForm,
        [nForm](const tsSearchResults& results) {
            return MakeKeptReplyText(tSearchResultsJSONBytes(results, nForm == 0));
        });
    if (!pReply)
        return false;
    SendKeptReply(pResponse, pReply);
    return true;
}

// "ServerStatus", whose result is a few named texts: written from them as
// the tree writer writes their tree, in the form nForm (see
// SendKeptEntryList); false when the result would need the tree.
bool SendServerStatus(tcServerMethodMap* pMap, tcServerMethodMap::tfMethod fMethod, int nForm,
                      tcServerResponse* pResponse)
{
    if (fMethod != &tcServerMethodMap::ServerStatus || !pMap->m_pVantorServer)
        return false;
    const std::map<std::wstring, std::wstring> members = pMap->m_pVantorServer->ServerStatus();
    // Unnamed members would make an array; no result, a text.
    if (members.empty() || members.count(L""))
        return false;
    std::wstring sText;
    sText.reserve(256);
    sText += nForm == 0 ? L"{\"result\":{" : L"{";
    bool bFirst = true;
    for (const auto& kv : members)
    {
        if (!bFirst)
            sText += L',';
        bFirst = false;
        WriteJSONString(kv.first, sText);
        sText += L':';
        WriteJSONString(kv.second, sText);
    }
    sText += nForm == 0 ? L"},\"id\":\"unused\"}\n" : L"}\n";
    // As IsFailureReply reads the tree.
    for (const auto& check : {std::make_pair(L"succeeded", L"n"), std::make_pair(L"Succeeded", L"false"),
                              std::make_pair(L"ok", L"false")})
    {
        auto it = members.find(check.first);
        if (it != members.end() && it->second == check.second)
            tcServerLogRequest::SetFailed();
    }
    tcVantorServer::tsReplyText reply;
    reply.sBytes = tToUTF8(sText);
    SendBytes(pResponse, reply);
    tcServerLogRequest::SetReplyText(std::move(sText), &LoggedReply);
    return true;
}
}

namespace
{
// Every text is cut at its first zero on its way to the user manager: a
// name or password with one could log on as the shorter one. Such a
// log-on is refused as a wrong one is.
bool RefuseZeroInLogon(const std::wstring& sMethod, bool bZero)
{
    if (!bZero || (sMethod != L"Auth" && sMethod != L"auth"))
        return false;
    vkLog(L"Auth refused: a parameter holds a zero character");
    tcServerLogRequest::SetFailed();
    return true;
}
}

bool tcServerRequestHandlerJSONRPCMethodMap::handleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    // Made only for a reply that needs it: the kept replies go out without.
    std::optional<tptree> oReply;
    auto Reply = [&oReply]() -> tptree& {
        if (!oReply)
            oReply.emplace();
        return *oReply;
    };
    const std::wstring sName = tExtractMethodName(sPath);
    tcServerMethodMap::tfMethod fMethod = nullptr;
    if (sName.empty())
    {
        Reply().put(L"result", L"");
        Reply().put(L"error.ErrorInfo", L"No method specified");
    }
    else if (!m_pMethodMap || !(fMethod = m_pMethodMap->Find(sName)))
    {
        Reply().put(L"result", L"");
        Reply().put(L"error.ErrorInfo", L"Unknown method");
    }
    else
    {
        // The thread's own: its buffers serve its next call.
        thread_local tcRequestParams t_Params;
        tcRequestParams& params = t_Params;
        // A POST carries the parameters in its body, as long as a save
        // needs; a GET in its URI.
        if (tServedRequestMethod() == "POST" && !tServedRequestBody().empty())
            params.ReadJSONBody(tServedRequestBody());
        else
            params.ReadJSONRPC(sPath);
        // The caller's "ip" member is parameter text: not logged.
        tcServerLogRequest::SetMethod(sName);
        if (RefuseZeroInLogon(sName, params.HoldsZero()))
        {
            params.Release();
            Reply().put(L"result.authresult", L"fail");
            SendResultToClient(pResponse, Reply());
            return true;
        }
        bool bNothing = false;
        tsKeptKey key;
        if (!IsGuiThreadMethod(sName) && ReadKeptKey(fMethod, key, [&](tsKeptKey& k) {
                k.sSession = params.String("authsessionid", L"");
                k.bHasID = params.Has("id");
                k.nID = params.ID("id", 0);
            }) &&
            (SendKeptEntryList(m_pMethodMap, fMethod, key, 0, pResponse) ||
             SendKeptEntryHTML(m_pMethodMap, fMethod, key, 0, pResponse, bNothing)))
        {
            params.Release();
            return true;
        }
        // Handed over: a request thread serves the request from the start.
        if (SendServerStatus(m_pMethodMap, fMethod, 0, pResponse) ||
            SendKeptSearch(m_pMethodMap, fMethod, params, 0, pResponse) || tRequestHandedOver())
        {
            params.Release();
            return true;
        }
        tptree result;
        if (!bNothing)
        {
            static const tptree NONE;
            tcServerMethodMap::TakeCallRefusal();
            // The methods that change the document queue themselves for the
            // GUI thread. Called through std::invoke: the sanitized build's
            // compiler took the member call's temporary for one that may be
            // used uninitialised.
            std::invoke(fMethod, m_pMethodMap, tcServerMethodMap::ReadsParameters(fMethod) ? params.Tree() : NONE,
                        result);
        }
        params.Release();
        const std::wstring sRefused = tcServerMethodMap::TakeCallRefusal();
        if (tRequestHandedOver())
            return true;
        if (!sRefused.empty())
        {
            Reply().put(L"result", L"");
            Reply().put(L"error.ErrorInfo", sRefused);
            SendResultToClient(pResponse, Reply());
            return true;
        }
        // Swapped in: a deep copy of a large result would cost as much as
        // building it.
        Reply().push_back(std::make_pair(std::wstring(L"result"), tptree()))->second.swap(result);
    }
    SendResultToClient(pResponse, Reply());
    return true;
}

void tcServerRequestHandlerJSONRPCMethodMap::SendResultToClient(tcServerResponse* pResponse, tptree& tree)
{
    // Appended as put would, without its text conversion.
    auto it = tree.find(L"id");
    if (it == tree.not_found())
        tree.push_back(std::make_pair(std::wstring(L"id"), tptree(L"unused")));
    else
        it->second.put_value(std::wstring(L"unused"));
    SendJSON(pResponse, tree, !tree.get_child_optional(L"result.args"));
    tree.clear();
}

bool tcServerRequestHandlerMethodMap::handleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    tptree reply;
    const std::wstring sName = tExtractMethodName(sPath);
    tcServerMethodMap::tfMethod fMethod = nullptr;
    if (sName.empty())
    {
        reply.put(L"ok", L"false");
        reply.put(L"error.ErrorInfo", L"No method specified");
    }
    else if (!m_pMethodMap || !(fMethod = m_pMethodMap->Find(sName)))
    {
        reply.put(L"ok", L"false");
        reply.put(L"error.ErrorInfo", L"Unknown method");
    }
    else
    {
        tptree params;
        bool bZero = false;
        ParseParamsURI(sPath, params, &bZero);
        tcServerLogRequest::SetMethod(sName);
        if (RefuseZeroInLogon(sName, bZero))
        {
            reply.put(L"authresult", L"fail");
            SendResultToClient(pResponse, reply);
            return true;
        }
        bool bNothing = false;
        tsKeptKey key;
        if (!IsGuiThreadMethod(sName) && ReadKeptKey(fMethod, key, [&](tsKeptKey& k) {
                k.sSession = tGetParamString(params, L"authsessionid", L"");
                k.bHasID = tHasParam(params, L"id");
                k.nID = tGetParamID(params, L"id", 0);
            }) &&
            (SendKeptEntryList(m_pMethodMap, fMethod, key, 1, pResponse) ||
             SendKeptEntryHTML(m_pMethodMap, fMethod, key, 1, pResponse, bNothing)))
            return true;
        if (SendServerStatus(m_pMethodMap, fMethod, 1, pResponse) ||
            SendKeptSearch(m_pMethodMap, fMethod, params, 1, pResponse))
            return true;
        if (!bNothing)
        {
            tcServerMethodMap::TakeCallRefusal();
            std::invoke(fMethod, m_pMethodMap, params, reply);
        }
        const std::wstring sRefused = tcServerMethodMap::TakeCallRefusal();
        if (!sRefused.empty())
        {
            reply.clear();
            reply.put(L"ok", L"false");
            reply.put(L"error.ErrorInfo", sRefused);
        }
    }
    SendResultToClient(pResponse, reply);
    return true;
}

void tcServerRequestHandlerMethodMap::SendResultToClient(tcServerResponse* pResponse, tptree& tree)
{
    // "APITest" echoes its parameters: that reply is not logged.
    SendJSON(pResponse, tree, !tree.get_child_optional(L"args"));
    tree.clear();
}

bool tcServerRequestHandlerFavIcon::handleRequest(const std::string&, tcServerResponse* pResponse)
{
    vkLog(L"FAVICON");
    const wxString sPath = g_sAppDataPath + L"/Vantor.ico";
    vkLog(L"path=%s", sPath.wc_str());
    if (!wxFileExists(sPath))
        return true;
    vkLog(L"exists");
    pResponse->SetChunkedTransferEncoding(false);
    pResponse->SetContentType("image/x-icon");
    const wxULongLong nSize = wxFileName::GetSize(sPath);
    vkLog(L"size:%d", static_cast<int>(nSize.GetValue()));
    pResponse->SetContentLength(static_cast<int64_t>(nSize.GetValue()));
    std::ostream& out = pResponse->Send();
    std::ifstream in(tToUTF8(sPath.ToStdWstring()), std::ios::binary);
    if (!in)
        return true;
    vkLog(L"open");
    char buf[4096];
    while (in)
    {
        in.read(buf, sizeof buf);
        const std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        vkLog(L"bufwritebytes:%d", static_cast<int>(n));
        out.write(buf, n);
        if (n < static_cast<std::streamsize>(sizeof buf))
            break;
    }
    return true;
}
