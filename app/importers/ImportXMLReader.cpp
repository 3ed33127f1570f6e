#include "importers/ImportXMLReader.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "io/vkIO.h"

#include <wx/filename.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xc = XERCES_CPP_NAMESPACE;
using namespace xmlimport;

namespace
{
// Entity references one document may expand.
const XMLSize_t kEntityExpansionLimit = 100000;
// Nesting of the whole document, counted by the parser frame for every
// importer: the importers' trees and the parser's own element stack must
// stay small whatever the file holds. It lies above the depth an entry of
// the native format may reach (kMaxElementDepth below its three levels).
const size_t kMaxDocumentDepth = tcXMLReader::kMaxElementDepth + 8;
// Text one load may receive from the parser (character data and attribute
// values, in characters): without entity expansion a file cannot give more
// than its own size, so a document that grows past this is expanding
// entities without bound.
const uint64_t kMinExpansionLimit = 10ull * 1024 * 1024;
const uint64_t kExpansionFactor = 10;
// What the parser may hold allocated at once beyond the expansion limit
// (its tables, buffers and grammar); a single attribute value that entities
// blow up is built whole inside the parser, so only this cap bounds it.
const size_t kParserMemoryReserve = 64u * 1024 * 1024;

class tcXercesAttributes : public tcXMLAttributes
{
public:
    explicit tcXercesAttributes(const xc::Attributes& a) : m_a(a) {}
    size_t GetLength() const override { return m_a.getLength(); }
    const tXMLCh* GetQName(size_t n) const override { return m_a.getQName(n); }
    const tXMLCh* GetLocalName(size_t n) const override { return m_a.getLocalName(n); }
    const tXMLCh* GetValue(size_t n) const override { return m_a.getValue(n); }
    const tXMLCh* GetType(size_t n) const override { return m_a.getType(n); }

private:
    const xc::Attributes& m_a;
};

tsXMLParseProblem ProblemOf(const xc::SAXParseException& e)
{
    tsXMLParseProblem p;
    p.sSystemID = FromXMLCh(e.getSystemId());
    p.nLine = static_cast<long long>(e.getLineNumber());
    p.nColumn = static_cast<long long>(e.getColumnNumber());
    p.sMessage = FromXMLCh(e.getMessage());
    return p;
}

// What the first bytes of a file say about its encoding: the byte-order
// mark, whether every other byte is zero (UTF-16 without a mark), the
// encoding its declaration names and where that declaration ends.
struct tsEncodingHead
{
    // "UTF-8", "UTF-16 little-endian", "UTF-16 big-endian" or empty.
    std::string sMark;
    // "UTF-16 little-endian", "UTF-16 big-endian" or empty.
    std::string sLooksLike;
    // As the declaration spells it; empty without one.
    std::string sDeclared;
    // The first byte after the declaration (after the mark without one).
    size_t nTextStart = 0;
};

std::string LowerASCII(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsUTF16Name(const std::string& sName) { return LowerASCII(sName).compare(0, 6, "utf-16") == 0; }

bool IsUTF8Name(const std::string& sName)
{
    const std::string s = LowerASCII(sName);
    return s == "utf-8" || s == "utf8";
}

tsEncodingHead ReadEncodingHead(const unsigned char* a, size_t n)
{
    tsEncodingHead h;
    size_t nMark = 0;
    if (n >= 3 && a[0] == 0xEF && a[1] == 0xBB && a[2] == 0xBF)
        h.sMark = "UTF-8", nMark = 3;
    else if (n >= 2 && a[0] == 0xFF && a[1] == 0xFE)
        h.sMark = "UTF-16 little-endian", nMark = 2;
    else if (n >= 2 && a[0] == 0xFE && a[1] == 0xFF)
        h.sMark = "UTF-16 big-endian", nMark = 2;
    // Every other byte zero over the first units: ASCII markup in UTF-16.
    const size_t nProbe = std::min<size_t>((n - nMark) & ~size_t(1), 64);
    bool bEvenZero = nProbe >= 8, bOddZero = nProbe >= 8;
    for (size_t i = 0; i < nProbe; i += 2)
    {
        bEvenZero = bEvenZero && a[nMark + i] == 0 && a[nMark + i + 1] != 0;
        bOddZero = bOddZero && a[nMark + i + 1] == 0 && a[nMark + i] != 0;
    }
    h.sLooksLike = bOddZero ? "UTF-16 little-endian" : bEvenZero ? "UTF-16 big-endian" : "";
    // The declaration is ASCII: read it with the zeros of UTF-16 left out.
    const size_t nStep = h.sLooksLike.empty() ? 1 : 2;
    const size_t nFirst = nMark + (bEvenZero && !bOddZero ? 1 : 0);
    std::string sHead;
    std::vector<size_t> aOffset;
    for (size_t i = nFirst; i < n && sHead.size() < 256; i += nStep)
    {
        sHead += static_cast<char>(a[i]);
        aOffset.push_back(i);
    }
    h.nTextStart = nMark;
    if (sHead.compare(0, 5, "<?xml") != 0)
        return h;
    const size_t nDeclEnd = sHead.find("?>");
    if (nDeclEnd == std::string::npos)
        return h;
    h.nTextStart = nDeclEnd + 2 < aOffset.size() ? aOffset[nDeclEnd + 2] - (nFirst - nMark) : n;
    const size_t nEnc = sHead.find("encoding");
    if (nEnc == std::string::npos || nEnc > nDeclEnd)
        return h;
    const size_t q = sHead.find_first_of("\"'", nEnc);
    const size_t e = q == std::string::npos ? q : sHead.find(sHead[q], q + 1);
    if (e != std::string::npos && e < nDeclEnd)
        h.sDeclared = sHead.substr(q + 1, e - q - 1);
    return h;
}

// What the head of the file says against the encoding it declares, as a
// clause of a message; empty when nothing clashes (a file without a
// declaration is read in the encoding its start shows).
std::wstring EncodingClash(const tsEncodingHead& h)
{
    if (h.sDeclared.empty())
        return std::wstring();
    const std::wstring sAs = L"declares the encoding \"" + tFromUTF8(h.sDeclared) + L"\"";
    if (!h.sMark.empty() && (h.sMark == "UTF-8" ? !IsUTF8Name(h.sDeclared) : !IsUTF16Name(h.sDeclared)))
        return L"the file starts with the byte-order mark of " + tFromUTF8(h.sMark) + L" but " + sAs;
    if (!h.sLooksLike.empty() && !IsUTF16Name(h.sDeclared))
        return L"the bytes look like " + tFromUTF8(h.sLooksLike) + L" (every other byte is zero) but the file " + sAs;
    return std::wstring();
}

// The first byte at or after nFrom that is no UTF-8 (the lead byte of a
// sequence that breaks off): its offset, line and column in characters
// (both from 1, counted from nFrom) and the byte.
bool FirstNonUTF8Byte(FILE* f, size_t nFrom, long long& nOffset, long long& nLine, long long& nColumn,
                      unsigned& nByte)
{
    if (std::fseek(f, static_cast<long>(nFrom), SEEK_SET) != 0)
        return false;
    std::vector<unsigned char> a(1 << 16);
    long long nAt = static_cast<long long>(nFrom);
    long long l = 1, c = 1;
    unsigned nNeed = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    long long nLeadAt = 0;
    unsigned nLead = 0;
    for (size_t n; (n = std::fread(a.data(), 1, a.size(), f)) > 0; nAt += static_cast<long long>(n))
    {
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char b = a[i];
            if (nNeed > 0)
            {
                if (b < lo || b > hi)
                {
                    nOffset = nLeadAt, nLine = l, nColumn = c, nByte = nLead;
                    return true;
                }
                lo = 0x80, hi = 0xBF;
                if (--nNeed == 0)
                    ++c;
                continue;
            }
            nLeadAt = nAt + static_cast<long long>(i);
            nLead = b;
            if (b < 0x80)
            {
                if (b == '\n')
                    ++l, c = 1;
                else
                    ++c;
            }
            else if (b >= 0xC2 && b <= 0xDF)
                nNeed = 1;
            else if (b >= 0xE0 && b <= 0xEF)
            {
                nNeed = 2;
                lo = b == 0xE0 ? 0xA0 : 0x80;
                hi = b == 0xED ? 0x9F : 0xBF;
            }
            else if (b >= 0xF0 && b <= 0xF4)
            {
                nNeed = 3;
                lo = b == 0xF0 ? 0x90 : 0x80;
                hi = b == 0xF4 ? 0x8F : 0xBF;
            }
            else
            {
                nOffset = nLeadAt, nLine = l, nColumn = c, nByte = b;
                return true;
            }
        }
    }
    // A sequence cut by the end of the file.
    if (nNeed > 0)
    {
        nOffset = nLeadAt, nLine = l, nColumn = c, nByte = nLead;
        return true;
    }
    return false;
}

// The parser names a byte its decoder refused as a raw character (often
// the replacement character) where the block of input holding it began.
// The problem is moved to the byte itself and names it in hex, and a file
// whose bytes or mark clash with the encoding it declares says so.
void PlaceEncodingError(tsXMLParseProblem& p)
{
    std::string sName = tToUTF8(p.sSystemID);
    if (sName.compare(0, 7, "file://") == 0)
        sName.erase(0, 7);
    FILE* f = std::fopen(sName.c_str(), "rb");
    if (!f)
        return;
    unsigned char aHead[1024];
    const size_t nHead = std::fread(aHead, 1, sizeof aHead, f);
    const tsEncodingHead h = ReadEncodingHead(aHead, nHead);
    const std::wstring sClash = EncodingClash(h);
    // The decoder's messages speak of bytes and sequences; others keep
    // their place.
    const bool bDecoder = p.sMessage.find(L"byte") != std::wstring::npos ||
                          p.sMessage.find(L"sequence") != std::wstring::npos ||
                          p.sMessage.find(L"UTF-8") != std::wstring::npos;
    // The parser decodes by the declaration from where it ends: UTF-8 when
    // it names UTF-8, or names nothing and neither mark nor bytes say UTF-16.
    const bool bReadAsUTF8 = h.sDeclared.empty() ? h.sLooksLike.empty() && (h.sMark.empty() || h.sMark == "UTF-8")
                                                 : IsUTF8Name(h.sDeclared);
    long long nOffset = 0, nLine = 0, nColumn = 0;
    unsigned nByte = 0;
    if (sClash.empty())
    {
        const bool bFound = bDecoder && bReadAsUTF8 && FirstNonUTF8Byte(f, 0, nOffset, nLine, nColumn, nByte);
        std::fclose(f);
        if (!bFound || nLine < p.nLine || (nLine == p.nLine && nColumn < p.nColumn))
            return;
        p.nLine = nLine;
        p.nColumn = nColumn;
        p.sMessage = tStrFormat(L"the byte 0x%02X is not UTF-8, the encoding the file is read in", nByte);
        return;
    }
    // After a UTF-16 start the decoder reads UTF-8 from the end of the
    // declaration: the first byte there that is no UTF-8 is the one it
    // refused, on a line that is not the file's own.
    const bool bAfter =
        bDecoder && bReadAsUTF8 && FirstNonUTF8Byte(f, h.nTextStart, nOffset, nLine, nColumn, nByte);
    std::fclose(f);
    if (bAfter)
        p.sMessage = tStrFormat(L"the byte 0x%02X at byte offset %lld is not valid UTF-8; %s", nByte, nOffset,
                                sClash.c_str());
    else
        p.sMessage += L"; " + sClash;
}
}

namespace
{
// tcEntityReferenceScan reads a file's code units lexically and finds the
// first reference in its content (outside comments, CDATA sections,
// instructions and the DOCTYPE) to a general entity that was not declared.
// Once the DTD has an external part, the parser drops such a reference
// without a word.
class tcEntityReferenceScan
{
public:
    tcEntityReferenceScan(const std::unordered_set<std::u16string>& declared, bool bUTF8Names)
        : m_Declared(declared), m_bUTF8Names(bUTF8Names)
    {
    }
    // False once an undeclared reference is found (m_sFound, its line and
    // column).
    bool Feed(unsigned c)
    {
        if (c == u'\n' ? m_nPrev != u'\r' : c == u'\r')
            ++m_nLine, m_nColumn = 0;
        else if (c != u'\n' && (!m_bUTF8Names || (c & 0xC0) != 0x80))
            // The parser counts characters, not the bytes of one.
            ++m_nColumn;
        m_nPrev = c;
        switch (m_eState)
        {
        case kText: return Text(c);
        case kLt:
            if (c == u'?')
                m_eState = kInstruction;
            else if (c == u'!')
                m_eState = kBang, m_sHead.clear();
            else
                return Text(c);
            break;
        case kBang:
        {
            m_sHead.push_back(static_cast<char16_t>(c));
            static const std::u16string s_aHeads[] = {u"--", u"[CDATA[", u"DOCTYPE"};
            static const tsState s_aStates[] = {kComment, kCData, kDoctype};
            bool bPrefix = false;
            for (size_t i = 0; i < 3; ++i)
                if (s_aHeads[i] == m_sHead)
                {
                    m_eState = s_aStates[i];
                    m_nTail = 0;
                    m_nQuote = 0;
                    return true;
                }
                else if (s_aHeads[i].compare(0, m_sHead.size(), m_sHead) == 0)
                    bPrefix = true;
            if (!bPrefix)
                m_eState = kText;
            break;
        }
        case kComment: EndsWith(c, u'-', 2, kText); break;
        case kCData: EndsWith(c, u']', 2, kText); break;
        case kInstruction: EndsWith(c, u'?', 1, kText); break;
        case kDoctype:
            if (Quoted(c))
                break;
            if (c == u'[')
                m_eState = kSubset, m_nTail = 0;
            else if (c == u'>')
                m_eState = kText;
            break;
        case kSubset:
            if (Quoted(c))
                break;
            // Comments and instructions of the subset may hold quotes.
            if (c == u'-' && m_nTail == 3)
                m_eState = kSubsetComment, m_nTail = 0;
            else if (c == u'?' && m_nTail == 1)
                m_eState = kSubsetInstruction, m_nTail = 0;
            else if (c == u']')
                m_eState = kDoctype;
            else
                m_nTail = c == u'<' ? 1 : c == u'!' && m_nTail == 1 ? 2 : c == u'-' && m_nTail == 2 ? 3 : 0;
            break;
        case kSubsetComment: EndsWith(c, u'-', 2, kSubset); break;
        case kSubsetInstruction: EndsWith(c, u'?', 1, kSubset); break;
        case kReference:
            if (m_sName.empty() && c == u'#')
            {
                m_eState = kCharReference;
                break;
            }
            if (c == u';')
                return Check();
            if (c <= u' ' || c == u'<' || c == u'&' || c == u'"' || c == u'\'' || m_sName.size() > 1000)
                return Text(c);
            m_sName.push_back(static_cast<char16_t>(c));
            break;
        case kCharReference:
            if (c == u';' || c == u'<' || c == u'&')
                return Text(c == u';' ? u' ' : c);
            break;
        }
        return true;
    }
    // Passes over the bytes of text that start nothing (no reference, no
    // markup, no line end) at once; what it took, 0 outside text.
    size_t SkipText(const unsigned char* p, size_t n)
    {
        if (m_eState != kText)
            return 0;
        size_t i = 0;
        long long nColumn = m_nColumn;
        for (; i < n; ++i)
        {
            const unsigned char c = p[i];
            if (c == '&' || c == '<' || c == '\n' || c == '\r')
                break;
            nColumn += !m_bUTF8Names || (c & 0xC0) != 0x80;
        }
        m_nColumn = nColumn;
        if (i)
            m_nPrev = p[i - 1];
        return i;
    }
    std::wstring m_sFound;
    long long m_nFoundLine = 0;
    long long m_nFoundColumn = 0;

private:
    enum tsState : uint8_t
    {
        kText,
        kLt,
        kBang,
        kComment,
        kCData,
        kInstruction,
        kDoctype,
        kSubset,
        kSubsetComment,
        kSubsetInstruction,
        kReference,
        kCharReference
    };

    bool Text(unsigned c)
    {
        m_eState = kText;
        if (c == u'&')
            m_eState = kReference, m_sName.clear(), m_nRefLine = m_nLine, m_nRefColumn = m_nColumn;
        else if (c == u'<')
            m_eState = kLt;
        return true;
    }
    // Counts the run of cEnd before a '>'; n of them end the section.
    void EndsWith(unsigned c, char16_t cEnd, unsigned n, tsState eNext)
    {
        if (c == u'>' && m_nTail >= n)
            m_eState = eNext, m_nTail = 0;
        else
            m_nTail = c == cEnd ? m_nTail + 1 : 0;
    }
    bool Quoted(unsigned c)
    {
        if (m_nQuote)
        {
            if (c == m_nQuote)
                m_nQuote = 0;
            return true;
        }
        if (c == u'"' || c == u'\'')
        {
            m_nQuote = c;
            return true;
        }
        return false;
    }
    bool Check()
    {
        m_eState = kText;
        static const std::u16string s_aPredefined[] = {u"lt", u"gt", u"amp", u"apos", u"quot"};
        for (const std::u16string& s : s_aPredefined)
            if (m_sName == s)
                return true;
        bool bASCII = true;
        for (char16_t c : m_sName)
            bASCII = bASCII && c < 0x80;
        std::u16string sName;
        if (bASCII || !m_bUTF8Names)
            sName = m_sName;
        else
        {
            // The bytes of a UTF-8 name, as the parser decodes them.
            std::string sBytes(m_sName.begin(), m_sName.end());
            sName = ToXMLCh(tFromUTF8(sBytes));
        }
        if (m_Declared.count(sName))
            return true;
        m_sFound = FromXMLCh(sName.c_str());
        m_nFoundLine = m_nRefLine;
        m_nFoundColumn = m_nRefColumn;
        return false;
    }

    const std::unordered_set<std::u16string>& m_Declared;
    // In an 8-bit file the bytes of a name are UTF-8; false: names whose
    // bytes are not ASCII are not looked at (the encoding's letters are
    // not known here).
    const bool m_bUTF8Names;
    tsState m_eState = kText;
    unsigned m_nTail = 0;
    unsigned m_nQuote = 0;
    unsigned m_nPrev = 0;
    long long m_nLine = 1;
    long long m_nColumn = 0;
    long long m_nRefLine = 0;
    long long m_nRefColumn = 0;
    std::u16string m_sHead;
    std::u16string m_sName;
};
}

namespace
{
// The first undeclared general entity the content of the file at sPath
// refers to, with its line; false when there is none or the file cannot
// be read.
bool FindUndeclaredEntity(const std::wstring& sPath, const std::unordered_set<std::u16string>& declared,
                          std::wstring& sName, long long& nLine, long long& nColumn)
{
    FILE* f = std::fopen(tToUTF8(sPath).c_str(), "rb");
    if (!f)
        return false;
    std::vector<unsigned char> aBuffer(1 << 16);
    size_t n = std::fread(aBuffer.data(), 1, aBuffer.size(), f);
    const tsEncodingHead h = ReadEncodingHead(aBuffer.data(), n);
    const std::string& sUTF16 = !h.sMark.empty() && h.sMark != "UTF-8" ? h.sMark : h.sLooksLike;
    const bool bUTF16 = !sUTF16.empty();
    const bool bBigEndian = sUTF16 == "UTF-16 big-endian";
    const bool bUTF8 = !bUTF16 && (h.sDeclared.empty() || IsUTF8Name(h.sDeclared));
    tcEntityReferenceScan scan(declared, bUTF8);
    size_t nSkip = h.sMark.empty() ? 0 : h.sMark == "UTF-8" ? 3 : 2;
    bool bFound = false;
    // A unit split between two reads keeps its first byte here.
    int nHalf = -1;
    while (n > 0 && !bFound)
    {
        size_t i = nSkip;
        nSkip = 0;
        if (!bUTF16)
        {
            for (; i < n; ++i)
            {
                i += scan.SkipText(aBuffer.data() + i, n - i);
                if (i < n && !scan.Feed(aBuffer[i]))
                {
                    bFound = true;
                    break;
                }
            }
        }
        else
            for (; i < n && !bFound; ++i)
            {
                if (nHalf < 0)
                {
                    nHalf = aBuffer[i];
                    continue;
                }
                const unsigned a = static_cast<unsigned>(nHalf), b = aBuffer[i];
                nHalf = -1;
                bFound = !scan.Feed(bBigEndian ? (a << 8 | b) : (b << 8 | a));
            }
        if (!bFound)
            n = std::fread(aBuffer.data(), 1, aBuffer.size(), f);
    }
    std::fclose(f);
    if (!bFound)
        return false;
    sName = scan.m_sFound;
    nLine = scan.m_nFoundLine;
    nColumn = scan.m_nFoundColumn;
    return true;
}
}

namespace
{
// A parse ended by one of the limits of the parser frame; its message is
// the load error.
class tcXMLLimitExceeded : public xc::SAXException
{
public:
    explicit tcXMLLimitExceeded(const XMLCh* sMessage) : xc::SAXException(sMessage) {}
};

[[noreturn]] void ThrowLimitExceeded(const std::wstring& sMessage)
{
    const std::u16string s = ToXMLCh(sMessage);
    throw tcXMLLimitExceeded(s.c_str());
}

// A parse the reader ended for damage it found itself, after the handler's
// fatalError recorded it.
class tcXMLRefused : public xc::SAXException
{
public:
    tcXMLRefused() : xc::SAXException(u"") {}
};

// tcBoundedMemoryManager gives the parser its memory and refuses more than
// the cap at once, so that text the parser builds whole (an attribute value
// that entity references blow up) ends the parse instead of the process.
class tcBoundedMemoryManager : public xc::MemoryManager
{
public:
    explicit tcBoundedMemoryManager(size_t nCap) : m_nCap(nCap) {}
    xc::MemoryManager* getExceptionMemoryManager() override { return xc::XMLPlatformUtils::fgMemoryManager; }
    void* allocate(XMLSize_t nSize) override
    {
        if (nSize > m_nCap || m_nInUse > m_nCap - nSize)
        {
            m_bRefused = true;
            throw xc::OutOfMemoryException();
        }
        // The size and the links of the list of live blocks ride in front
        // of the block, which keeps the alignment of operator new.
        void* p = ::operator new(nSize + kHeader, std::nothrow);
        if (!p)
            throw xc::OutOfMemoryException();
        tsBlock* pBlock = static_cast<tsBlock*>(p);
        pBlock->nSize = nSize;
        pBlock->pPrev = nullptr;
        pBlock->pNext = m_pLive;
        if (m_pLive)
            m_pLive->pPrev = pBlock;
        m_pLive = pBlock;
        m_nInUse += nSize;
        return static_cast<char*>(p) + kHeader;
    }
    void deallocate(void* p) override
    {
        if (!p)
            return;
        tsBlock* pBlock = reinterpret_cast<tsBlock*>(static_cast<char*>(p) - kHeader);
        m_nInUse -= pBlock->nSize;
        if (pBlock->pPrev)
            pBlock->pPrev->pNext = pBlock->pNext;
        else
            m_pLive = pBlock->pNext;
        if (pBlock->pNext)
            pBlock->pNext->pPrev = pBlock->pPrev;
        ::operator delete(pBlock);
    }
    // The parser loses what it was building when a fatal error inside the
    // document type declaration unwinds it; the parser is gone by now, so
    // nothing can use those blocks any more.
    ~tcBoundedMemoryManager() override
    {
        while (m_pLive)
        {
            tsBlock* pNext = m_pLive->pNext;
            ::operator delete(m_pLive);
            m_pLive = pNext;
        }
    }
    tcBoundedMemoryManager(const tcBoundedMemoryManager&) = delete;
    tcBoundedMemoryManager& operator=(const tcBoundedMemoryManager&) = delete;
    bool Refused() const { return m_bRefused; }
    size_t Cap() const { return m_nCap; }

private:
    struct tsBlock
    {
        size_t nSize;
        tsBlock* pPrev;
        tsBlock* pNext;
    };
    static constexpr size_t kHeader =
        (sizeof(tsBlock) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    tsBlock* m_pLive = nullptr;
    size_t m_nCap;
    size_t m_nInUse = 0;
    bool m_bRefused = false;
};
}

// tcXMLImportHandler passes the parser's events to the handler and answers
// its entity requests through the resolver. It also holds the
// limits every importer shares: nesting depth and the text a load may
// receive, each ending the parse at once with a load error.
class tcXMLImportHandler : public xc::DefaultHandler
{
public:
    tcXMLImportHandler(tiXMLHandler* pImporter, const CXMLEntityResolver& resolver, uint64_t nTextLimit,
                       const std::wstring& sPath)
        : m_pImporter(pImporter), m_Resolver(resolver), m_nTextLimit(nTextLimit), m_sPath(sPath)
    {
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xc::Attributes& attrs) override
    {
        if (++m_nDepth > kMaxDocumentDepth)
            ThrowLimitExceeded(tStrFormat(L"Error, elements nested deeper than %d levels, parsing abandoned",
                                          static_cast<int>(kMaxDocumentDepth)));
        if (m_nDepth == 1)
        {
            m_sRoot.assign(localname ? localname : u"");
            CheckEntityReferences();
        }
        else if (localname && m_pImporter->IsRootName(localname, qname, m_sRoot.c_str()))
            Refuse(tStrFormat(L"the root element '%s' appears again on line %lld, inside the root; a file has one "
                              L"root",
                              FromXMLCh(qname && *qname ? qname : localname).c_str(), LocatorLine()));
        for (XMLSize_t i = 0, n = attrs.getLength(); i < n; ++i)
            CountText(Length16(attrs.getValue(i)));
        tcXercesAttributes a(attrs);
        m_pImporter->startElement(uri, localname, qname, a);
    }
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override
    {
        if (m_nDepth)
            --m_nDepth;
        m_pImporter->endElement(uri, localname, qname);
    }
    void endDocument() override { m_pImporter->endDocument(); }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        CountText(length);
        m_pImporter->characters(chars, length);
    }
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t length) override { CountText(length); }
    void comment(const XMLCh* const chars, const XMLSize_t length) override { m_pImporter->comment(chars, length); }
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override
    {
        m_pImporter->processingInstruction(target, data);
    }
    void startCDATA() override { m_pImporter->startCDATA(); }
    void endCDATA() override { m_pImporter->endCDATA(); }
    void startEntity(const XMLCh* const name) override { m_pImporter->startEntity(name); }
    void endEntity(const XMLCh* const name) override { m_pImporter->endEntity(name); }
    void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override
    {
        m_bDTDExternalPart = m_bDTDExternalPart || (systemId && *systemId);
        m_pImporter->startDTD(name, publicId, systemId);
    }
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override
    {
        Declared(name);
        m_pImporter->internalEntityDecl(name, value);
    }
    void elementDecl(const XMLCh* const name, const XMLCh* const model) override
    {
        m_pImporter->elementDecl(name, model);
    }
    void attributeDecl(const XMLCh* const eName, const XMLCh* const aName, const XMLCh* const type,
                       const XMLCh* const mode, const XMLCh* const value) override
    {
        m_pImporter->attributeDecl(eName, aName, type, mode, value);
    }
    void warning(const xc::SAXParseException& e) override { m_pImporter->warning(ProblemOf(e)); }
    void error(const xc::SAXParseException& e) override { m_pImporter->error(ProblemOf(e)); }
    void fatalError(const xc::SAXParseException& e) override
    {
        tsXMLParseProblem p = ProblemOf(e);
        PlaceEncodingError(p);
        UndeclaredEntityText(p);
        m_pImporter->fatalError(p);
    }
    void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const, const XMLCh* const,
                            const XMLCh* const) override
    {
        Declared(name);
    }

    void setDocumentLocator(const xc::Locator* const pLocator) override { m_pLocator = pLocator; }
    const xc::Locator* Locator() const { return m_pLocator; }
    void externalEntityDecl(const XMLCh* const name, const XMLCh* const, const XMLCh* const systemId) override
    {
        Declared(name);
        // Parameter entities ('%' names) belong to the schema, never to the text.
        if (name && name[0] != u'%')
            m_aExternalEntities.emplace_back(FromXMLCh(name), FromXMLCh(systemId));
    }

    xc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override
    {
        tcDebugInfo di("xResE");
        std::wstring sSystemID;
        XMLChToString(systemId, sSystemID);
        xc::InputSource* pSource = nullptr;
        if (m_nDepth > 0)
            // Inside the root only a reference in the text asks for an
            // entity: its text would be lost, so the file is refused.
            RefuseExternalEntity(FromXMLCh(systemId));
        else if (const std::wstring sPath = m_Resolver.Resolve(sSystemID); !sPath.empty())
        {
            vkLog(L"Loading XML schema [%s]", sPath.c_str());
            const std::u16string sPath16 = ToXMLCh(sPath);
            const std::u16string sEmpty;
            pSource = new xc::LocalFileInputSource(sEmpty.c_str(), sPath16.c_str());
        }
        else if (!m_bExternalIgnored)
        {
            // Once per load: a hostile file may name thousands.
            // The parser is given an empty entity instead: it never opens
            // what the document names itself.
            vkLog(L"Could not find XML schema in our own schema paths [%s]", sSystemID.c_str());
            m_bExternalIgnored = true;
        }
        if (!pSource)
        {
            // An empty entity: the parser never reads what the document
            // names itself.
            static const XMLByte s_aEmpty[1] = {0};
            pSource = new xc::MemBufInputSource(s_aEmpty, 0, systemId ? systemId : u"", false);
        }
        if (publicId)
            pSource->setPublicId(publicId);
        return pSource;
    }

private:
    void Declared(const XMLCh* name)
    {
        if (!name)
            return;
        // A parameter entity gives the DTD a part that may declare what the
        // file does not show.
        if (name[0] == u'%')
            m_bDTDExternalPart = true;
        else
            m_setDeclared.emplace(name);
    }

    // With an external part in the DTD (a subset or parameter entity, read
    // or not) the parser drops a reference to an undeclared entity without
    // a word, losing its text; the file is refused before its root instead.
    // Without one the parser refuses such a file itself.
    void CheckEntityReferences()
    {
        std::wstring sName;
        long long nLine = 0, nColumn = 0;
        if (m_bDTDExternalPart && !m_sPath.empty() &&
            FindUndeclaredEntity(m_sPath, m_setDeclared, sName, nLine, nColumn))
            Refuse(UndeclaredEntityMessage(sName, nLine), nLine, nColumn);
    }

    long long LocatorLine() const
    {
        return m_pLocator ? static_cast<long long>(m_pLocator->getLineNumber()) : 0;
    }

    static std::wstring UndeclaredEntityMessage(const std::wstring& sName, long long nLine)
    {
        return tStrFormat(L"the entity '%s' used on line %lld is not declared in the file", sName.c_str(), nLine);
    }

    // The parser's own text for an undeclared entity (a file without a
    // DOCTYPE) reads as the one for a skipped entity.
    static void UndeclaredEntityText(tsXMLParseProblem& p)
    {
        static const std::wstring s_sHead = L"entity '";
        static const std::wstring s_sTail = L"' not found";
        const std::wstring& s = p.sMessage;
        if (s.size() <= s_sHead.size() + s_sTail.size() || s.compare(0, s_sHead.size(), s_sHead) != 0 ||
            s.compare(s.size() - s_sTail.size(), s_sTail.size(), s_sTail) != 0)
            return;
        p.sMessage = UndeclaredEntityMessage(
            s.substr(s_sHead.size(), s.size() - s_sHead.size() - s_sTail.size()), p.nLine);
    }

    // The file is damage: the handler's fatalError records it at the
    // parser's place, and the parse ends here.
    // The place is the parser's unless given.
    [[noreturn]] void Refuse(const std::wstring& sMessage, long long nLine = 0, long long nColumn = 0)
    {
        tsXMLParseProblem p;
        p.sSystemID = m_pLocator ? FromXMLCh(m_pLocator->getSystemId()) : std::wstring();
        p.nLine = nLine ? nLine : LocatorLine();
        p.nColumn = nLine ? nColumn : m_pLocator ? static_cast<long long>(m_pLocator->getColumnNumber()) : 0;
        p.sMessage = sMessage;
        m_pImporter->fatalError(p);
        throw tcXMLRefused();
    }

    void CountText(uint64_t n)
    {
        m_nText += n;
        if (m_nText > m_nTextLimit)
            ThrowLimitExceeded(tStrFormat(L"Error, the document expands to more than %lld characters of text "
                                          L"(entity references), parsing abandoned",
                                          static_cast<long long>(m_nTextLimit)));
    }

    // A fatal error of the load naming the entity (by the first name
    // declared for the system identifier).
    void RefuseExternalEntity(const std::wstring& sSystemID)
    {
        // The first refuses the file; a hostile file may hold thousands.
        if (m_bEntityRefused)
            return;
        m_bEntityRefused = true;
        std::wstring sName;
        for (const auto& e : m_aExternalEntities)
            if (e.second == sSystemID)
            {
                sName = e.first;
                break;
            }
        tsXMLParseProblem p;
        p.sSystemID = m_pLocator ? FromXMLCh(m_pLocator->getSystemId()) : std::wstring();
        p.nLine = m_pLocator ? static_cast<long long>(m_pLocator->getLineNumber()) : 0;
        p.nColumn = m_pLocator ? static_cast<long long>(m_pLocator->getColumnNumber()) : 0;
        p.sMessage = tStrFormat(L"the text uses the external entity '%s' (SYSTEM \"%s\"); external entities are "
                                L"never read, so its text cannot be loaded",
                                sName.empty() ? L"?" : sName.c_str(), sSystemID.c_str());
        m_pImporter->fatalError(p);
    }

    tiXMLHandler* m_pImporter;
    const CXMLEntityResolver& m_Resolver;
    const xc::Locator* m_pLocator = nullptr;
    std::vector<std::pair<std::wstring, std::wstring>> m_aExternalEntities;
    const uint64_t m_nTextLimit;
    uint64_t m_nText = 0;
    size_t m_nDepth = 0;
    // The root's local name.
    std::u16string m_sRoot;
    const std::wstring m_sPath;
    // The general entities the DTD declared.
    std::unordered_set<std::u16string> m_setDeclared;
    bool m_bDTDExternalPart = false;
    bool m_bExternalIgnored = false;
    bool m_bEntityRefused = false;
};

// ---------------------------------------------------------------------------
// Text helpers

void XMLChToString(const tXMLCh* text, std::wstring& out)
{
    out.clear();
    if (!text)
        return;
    const size_t n = Length16(text);
    AppendUTF16(text, n, out);
    // Looked for in the source: names and values are short, and most hold none.
    if (!std::char_traits<char16_t>::find(text, n, u'&'))
        return;
    ReplaceAll(out, L"&gt;", L">");
    ReplaceAll(out, L"&lt;", L"<");
    ReplaceAll(out, L"&amp;", L"&");
    ReplaceAll(out, L"&apos;", L"'");
    ReplaceAll(out, L"&quot;", L"\"");
}

void XMLChToParsedString(const tXMLCh* text, std::wstring& out)
{
    out.clear();
    if (text)
        AppendUTF16(text, Length16(text), out);
}

std::wstring XMLChToStringNew(const tXMLCh* text)
{
    std::wstring s;
    XMLChToString(text, s);
    return s;
}

void XMLChToWString(const tXMLCh* text, std::wstring& out)
{
    out = UnescapeXMLEntities(FromXMLCh(text));
}

std::wstring UnescapeXMLEntities(const std::wstring& text)
{
    struct tsPair
    {
        const wchar_t* sEntity;
        size_t nLen;
        wchar_t c;
    };
    static const tsPair s_aPairs[] = {
        {L"&gt;", 4, L'>'}, {L"&lt;", 4, L'<'}, {L"&amp;", 5, L'&'}, {L"&apos;", 6, L'\''}, {L"&quot;", 6, L'"'}};
    if (text.find(L'&') == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == L'&')
        {
            bool bDone = false;
            for (const tsPair& p : s_aPairs)
                if (text.compare(i, p.nLen, p.sEntity) == 0)
                {
                    out.push_back(p.c);
                    i += p.nLen;
                    bDone = true;
                    break;
                }
            if (bDone)
                continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

bool ParseXMLBool(const std::wstring& text)
{
    return text == L"1" || text == L"yes" || text == L"y" || text == L"true" || text == L"t";
}

// ---------------------------------------------------------------------------
// Entity resolution

CXMLEntityResolver::CXMLEntityResolver(const std::wstring& sDocumentFolder) : m_sDocumentFolder(sDocumentFolder) {}

bool CXMLEntityResolver::IsServableName(const std::wstring& s)
{
    if (s.empty() || s[0] == L'/' || s[0] == L'~')
        return false;
    // A scheme, a drive letter or a Windows path.
    if (s.find(L':') != std::wstring::npos || s.find(L'\\') != std::wstring::npos)
        return false;
    std::vector<std::wstring> aParts;
    tcStrTok::StrTokFast(s.c_str(), aParts, L'/');
    for (const std::wstring& sPart : aParts)
        if (sPart == L"..")
            return false;
    return true;
}

std::wstring CXMLEntityResolver::Resolve(const std::wstring& sSystemID) const
{
    if (!IsServableName(sSystemID))
        return std::wstring();
    std::vector<std::wstring> aFolders = tXMLSchemaFolders();
    if (!m_sDocumentFolder.empty())
        aFolders.push_back(m_sDocumentFolder);
    for (const std::wstring& sFolder : aFolders)
    {
        const std::wstring sPath = tPathCombineW(sFolder, sSystemID);
        if (tFileExists(sPath))
            return sPath;
    }
    return std::wstring();
}

std::vector<std::wstring> tXMLSchemaFolders()
{
    const std::wstring sApp = g_sAppPath.ToStdWstring();
    std::vector<std::wstring> a = {tPathCombineW(sApp, L"Resources"), tPathCombineW(sApp, L"Data"),
                                   tPathCombineW(g_sDataPath.ToStdWstring(), L"Schemas"),
                                   tPathCombineW(sApp, L"../LibraryData/Schemas")};
    const std::wstring sLib = g_sLibDataPath.ToStdWstring();
    if (!sLib.empty() && tFolderExists(sLib))
        a.push_back(tPathCombineW(sLib, L"Schemas"));
    return a;
}

// ---------------------------------------------------------------------------
// The reader

namespace
{
// The parser and its helpers live for one parse and go on every path out.
struct tsParserSet
{
    // First, so that it goes last: the parser returns its memory to it.
    std::unique_ptr<tcBoundedMemoryManager> pMemory;
    std::unique_ptr<xc::SecurityManager> pSecurity;
    std::unique_ptr<CXMLEntityResolver> pResolver;
    std::unique_ptr<tcXMLImportHandler> pHandler;
    std::unique_ptr<xc::SAX2XMLReader> pParser;
    ~tsParserSet() { pParser.reset(); }
};

// What a file's prolog, read as bytes up to the first start tag, says of
// its document type declaration.
struct tsDoctype
{
    // The prolog was read to its first start tag and holds only the XML
    // declaration, instructions, comments, white space and at most one
    // DOCTYPE without an internal subset. False when unsure (UTF-16, a long
    // prolog).
    bool bPlain = false;
    bool bPresent = false;
    // A comment or instruction comes before the DOCTYPE.
    bool bAfterOther = false;
    std::string sName, sPublicID, sSystemID;
};

// Reads a quoted literal of the DOCTYPE at i (past it on success).
bool ReadDoctypeLiteral(std::string_view s, size_t& i, std::string& sOut)
{
    if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
        return false;
    const size_t nEnd = s.find(s[i], i + 1);
    if (nEnd == std::string_view::npos)
        return false;
    sOut.assign(s.substr(i + 1, nEnd - i - 1));
    i = nEnd + 1;
    return true;
}

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The DOCTYPE at i ("<!DOCTYPE"), i past its '>'; false for an internal
// subset or anything the parser would read otherwise.
bool ReadDoctypeDecl(std::string_view s, size_t& i, tsDoctype& d)
{
    size_t j = i + 9;
    const auto SkipSpace = [&] {
        const size_t n0 = j;
        while (j < s.size() && IsXMLSpace(s[j]))
            ++j;
        return j > n0;
    };
    if (!SkipSpace())
        return false;
    const size_t nName = j;
    while (j < s.size() && !IsXMLSpace(s[j]) && s[j] != '>' && s[j] != '[')
        ++j;
    d.sName.assign(s.substr(nName, j - nName));
    if (d.sName.empty())
        return false;
    bool bSpace = SkipSpace();
    if (bSpace && s.compare(j, 6, "SYSTEM") == 0)
    {
        j += 6;
        if (!SkipSpace() || !ReadDoctypeLiteral(s, j, d.sSystemID))
            return false;
        SkipSpace();
    }
    else if (bSpace && s.compare(j, 6, "PUBLIC") == 0)
    {
        j += 6;
        if (!SkipSpace() || !ReadDoctypeLiteral(s, j, d.sPublicID) || !SkipSpace() ||
            !ReadDoctypeLiteral(s, j, d.sSystemID))
            return false;
        SkipSpace();
    }
    if (j >= s.size() || s[j] != '>')
        return false;
    i = j;
    return true;
}

// The prolog of the file at sPath. A file whose prolog is plain and whose
// DOCTYPE names no DTD the program holds has no DTD to read: the parser's
// well-formedness scanner reads it as the validating scanner would, at a
// fraction of the cost.
tsDoctype ReadDoctype(const std::wstring& sPath)
{
    tsDoctype d;
    FILE* f = std::fopen(tToUTF8(sPath).c_str(), "rb");
    if (!f)
        return d;
    std::vector<unsigned char> aHead(1 << 16);
    const size_t n = std::fread(aHead.data(), 1, aHead.size(), f);
    std::fclose(f);
    const tsEncodingHead h = ReadEncodingHead(aHead.data(), n);
    if (!h.sLooksLike.empty() || (!h.sMark.empty() && h.sMark != "UTF-8"))
        return d;
    const std::string_view s(reinterpret_cast<const char*>(aHead.data()), n);
    const size_t nStart = h.sMark.empty() ? 0 : 3;
    for (size_t i = s.find('<'); i != std::string_view::npos && i + 1 < s.size(); i = s.find('<', i))
    {
        const char c = s[i + 1];
        size_t nEnd = std::string_view::npos;
        if (c == '?')
        {
            nEnd = s.find("?>", i + 2);
            // The XML declaration stands at the start; any other instruction
            // is one the handler hears of.
            d.bAfterOther = d.bAfterOther || (!d.bPresent && i != nStart);
        }
        else if (c == '!' && s.compare(i + 2, 2, "--") == 0)
        {
            nEnd = s.find("-->", i + 4);
            d.bAfterOther = d.bAfterOther || !d.bPresent;
        }
        else if (c == '!' && !d.bPresent && s.compare(i + 2, 7, "DOCTYPE") == 0)
        {
            if (!ReadDoctypeDecl(s, i, d))
                return d;
            d.bPresent = true;
            continue;
        }
        else
        {
            // A start tag; any other declaration is the parser's to judge.
            d.bPlain = c != '!';
            return d;
        }
        if (nEnd == std::string_view::npos)
            return d;
        i = nEnd;
    }
    return d;
}

// Whether a file of that prolog goes to the well-formedness scanner: it has
// no DOCTYPE, or one that names no DTD the program holds, with nothing
// before it that the handler would hear of ahead of the DTD.
bool NoDTDToRead(const tsDoctype& d, const std::wstring& sPath)
{
    if (!d.bPlain || (d.bPresent && d.bAfterOther))
        return false;
    if (!d.bPresent || d.sSystemID.empty())
        return true;
    const CXMLEntityResolver resolver(wxFileName(sPath).GetPath().ToStdWstring());
    const std::wstring sSystemID = tFromUTF8(d.sSystemID.c_str());
    if (!resolver.Resolve(sSystemID).empty())
        return false;
    vkLog(L"Could not find XML schema in our own schema paths [%s]", sSystemID.c_str());
    return true;
}

// The DOCTYPE the well-formedness scanner passes over, told to the handler.
void TellDoctype(const tsDoctype& d, tiXMLHandler& handler)
{
    if (!d.bPresent)
        return;
    const std::u16string sName = ToXMLCh(tFromUTF8(d.sName.c_str()));
    const std::u16string sPublic = ToXMLCh(tFromUTF8(d.sPublicID.c_str()));
    const std::u16string sSystem = ToXMLCh(tFromUTF8(d.sSystemID.c_str()));
    handler.startDTD(sName.c_str(), d.sPublicID.empty() ? nullptr : sPublic.c_str(),
                     d.sSystemID.empty() ? nullptr : sSystem.c_str());
}

// The SAX2 reader of sPath with its features, resolver, limits and handlers.
void CreateParser(tsParserSet& set, const std::wstring& sPath, tiXMLHandler& handler, bool bWellFormedness)
{
    // Expanded text may reach ten times the file, and at least 10 MB.
    const int64_t nBytes = sPath.empty() ? 0 : tGetFileSize(wxString(sPath));
    const uint64_t nTextLimit =
        std::max<uint64_t>(kMinExpansionLimit, static_cast<uint64_t>(std::max<int64_t>(nBytes, 0)) * kExpansionFactor);
    // The parser's buffers double as they grow: room for twice the limit in
    // UTF-16, beyond its own tables.
    const uint64_t nMemory = kParserMemoryReserve + nTextLimit * 2 * sizeof(XMLCh);
    set.pMemory = std::make_unique<tcBoundedMemoryManager>(
        static_cast<size_t>(std::min<uint64_t>(nMemory, std::numeric_limits<size_t>::max() / 2)));
    set.pParser.reset(xc::XMLReaderFactory::createXMLReader(set.pMemory.get(), nullptr));
    xc::SAX2XMLReader* pParser = set.pParser.get();
    if (bWellFormedness)
        pParser->setProperty(xc::XMLUni::fgXercesScannerName, const_cast<XMLCh*>(xc::XMLUni::fgWFXMLScanner));
    std::wstring sFolder;
    if (!sPath.empty())
        sFolder = wxFileName(sPath).GetPath().ToStdWstring();
    set.pResolver = std::make_unique<CXMLEntityResolver>(sFolder);
    set.pHandler = std::make_unique<tcXMLImportHandler>(&handler, *set.pResolver, nTextLimit, sPath);
    pParser->setEntityResolver(set.pHandler.get());
    pParser->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, true);
    pParser->setFeature(xc::XMLUni::fgXercesSchema, false);
    pParser->setFeature(xc::XMLUni::fgXercesSchemaFullChecking, false);
    pParser->setFeature(xc::XMLUni::fgXercesIdentityConstraintChecking, false);
    pParser->setFeature(xc::XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    pParser->setFeature(xc::XMLUni::fgXercesCalculateSrcOfs, false);
    // Validate against a DTD only when the document has one.
    pParser->setFeature(xc::XMLUni::fgXercesDynamic, true);
    // Nothing the document names is fetched by the parser itself.
    pParser->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    // Without a DTD no entity can be declared; the well-formedness scanner
    // would count every predefined reference (&lt;) as an expansion.
    set.pSecurity = std::make_unique<xc::SecurityManager>();
    set.pSecurity->setEntityExpansionLimit(kEntityExpansionLimit);
    if (!bWellFormedness)
        pParser->setProperty(xc::XMLUni::fgXercesSecurityManager, set.pSecurity.get());
    pParser->setContentHandler(set.pHandler.get());
    pParser->setErrorHandler(set.pHandler.get());
    pParser->setDTDHandler(set.pHandler.get());
    pParser->setLexicalHandler(set.pHandler.get());
    pParser->setDeclarationHandler(set.pHandler.get());
}

tsXMLParseOutcome Outcome(tsXMLParseOutcome::teKind eKind, const std::wstring& sMessage)
{
    tsXMLParseOutcome o;
    o.eKind = eKind;
    o.sMessage = sMessage;
    return o;
}

// The outcome of a parse that ran out of memory, made while there is some:
// the outcome of an exception needs room for its text, and an exception out
// of a parse whose thread is still running would end the process.
tsXMLParseOutcome OutOfMemoryOutcome()
{
    return Outcome(tsXMLParseOutcome::FAILED, L"XML parse stopped: out of memory");
}

// How an exception out of a parse (the parser's, the reader's limits, a
// handler's stop) ends it.
tsXMLParseOutcome OutcomeOf(std::exception_ptr pException, const tcBoundedMemoryManager* pMemory)
{
    try
    {
        std::rethrow_exception(pException);
    }
    catch (const tcXMLRefused&)
    {
        return Outcome(tsXMLParseOutcome::FAILED, std::wstring());
    }
    catch (const tcXMLLimitExceeded& e)
    {
        return Outcome(tsXMLParseOutcome::LIMIT_EXCEEDED, XMLChToStringNew(e.getMessage()));
    }
    catch (const xc::SAXException& e)
    {
        return Outcome(tsXMLParseOutcome::STOPPED, XMLChToStringNew(e.getMessage()));
    }
    catch (const xc::XMLException& e)
    {
        return Outcome(tsXMLParseOutcome::FAILED,
                       tStrFormat(L"XML parse stopped at line %lld : %s", static_cast<long long>(e.getSrcLine()),
                                  XMLChToStringNew(e.getMessage()).c_str()));
    }
    catch (const xc::OutOfMemoryException&)
    {
        if (pMemory && pMemory->Refused())
            return Outcome(tsXMLParseOutcome::LIMIT_EXCEEDED,
                           tStrFormat(L"Error, the document needs more than %lld MB in the XML parser (entity "
                                      L"references), parsing abandoned",
                                      static_cast<long long>(pMemory->Cap() / (1024 * 1024))));
        return OutOfMemoryOutcome();
    }
    catch (const std::exception& e)
    {
        return Outcome(tsXMLParseOutcome::FAILED, tStrFormat(L"XML parse stopped: %S", e.what()));
    }
    catch (...)
    {
        return Outcome(tsXMLParseOutcome::FAILED, L"XML parse stopped");
    }
}

// OutcomeOf, or the spare made ahead when there is no room for its text.
tsXMLParseOutcome OutcomeOrSpare(std::exception_ptr pException, const tcBoundedMemoryManager* pMemory,
                                 tsXMLParseOutcome& spare) noexcept
{
    try
    {
        return OutcomeOf(pException, pMemory);
    }
    catch (...)
    {
        return std::move(spare);
    }
}

// ---------------------------------------------------------------------------
// A file without a DTD is parsed on a thread of its own: the parser's
// events, limits applied, are recorded in blocks that the calling thread
// hands to the handler in their order while the parser reads on. Such a
// file has only elements, text, comments, instructions and CDATA sections;
// everything the handler does happens on the calling thread, and once it
// stops, nothing recorded after that reaches it.

enum teRecorded : char16_t
{
    kRecName = 1,
    kRecSystemID,
    kRecStart,
    kRecEnd,
    kRecText,
    kRecComment,
    kRecInstruction,
    kRecStartCDATA,
    kRecEndCDATA,
    kRecStartEntity,
    kRecEndEntity,
    kRecEndDocument,
    kRecWarning,
    kRecError,
    kRecFatal
};

// One block of recorded events: UTF-16 units, texts zero-terminated; the
// parser's problems beside them.
struct tsRecordBlock
{
    // Room for the units, n of them used.
    std::vector<char16_t> a;
    size_t n = 0;
    std::vector<tsXMLParseProblem> aProblems;
};

// The blocks between the two threads. The parser waits while the handler
// is many blocks behind, so a file never lies in memory twice.
class tcRecordQueue
{
public:
    // False once the handler side has stopped: the block is dropped.
    bool Push(std::unique_ptr<tsRecordBlock> pBlock)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Room.wait(lock, [this] { return m_aFull.size() < kMaxBlocks || m_bAbandoned; });
        if (m_bAbandoned)
            return false;
        m_aFull.push_back(std::move(pBlock));
        m_Ready.notify_one();
        return true;
    }
    // Null once the parser has ended and every block was taken.
    std::unique_ptr<tsRecordBlock> Pop()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Ready.wait(lock, [this] { return !m_aFull.empty() || m_bClosed; });
        if (m_aFull.empty())
            return nullptr;
        std::unique_ptr<tsRecordBlock> p = std::move(m_aFull.front());
        m_aFull.pop_front();
        m_Room.notify_one();
        return p;
    }
    std::unique_ptr<tsRecordBlock> Spare()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_aSpare.empty())
            return std::make_unique<tsRecordBlock>();
        std::unique_ptr<tsRecordBlock> p = std::move(m_aSpare.back());
        m_aSpare.pop_back();
        return p;
    }
    void GiveBack(std::unique_ptr<tsRecordBlock> p)
    {
        p->n = 0;
        p->aProblems.clear();
        std::lock_guard<std::mutex> lock(m_Lock);
        m_aSpare.push_back(std::move(p));
    }
    void Close(tsXMLParseOutcome outcome)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Outcome = std::move(outcome);
        m_bClosed = true;
        m_Ready.notify_one();
    }
    void Abandon()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_bAbandoned = true;
        m_bAbandonedFlag.store(true, std::memory_order_relaxed);
        m_Room.notify_one();
    }
    bool Abandoned() const { return m_bAbandonedFlag.load(std::memory_order_relaxed); }
    // Once the parser has ended.
    tsXMLParseOutcome TakeOutcome()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return std::move(m_Outcome);
    }

private:
    static constexpr size_t kMaxBlocks = 16;
    std::mutex m_Lock;
    std::condition_variable m_Ready;
    std::condition_variable m_Room;
    std::deque<std::unique_ptr<tsRecordBlock>> m_aFull;
    std::vector<std::unique_ptr<tsRecordBlock>> m_aSpare;
    bool m_bClosed = false;
    bool m_bAbandoned = false;
    std::atomic<bool> m_bAbandonedFlag{false};
    tsXMLParseOutcome m_Outcome;
};

// The parse ends because the handler side stopped; nothing hears of it.
class tcXMLAbandoned : public xc::SAXException
{
public:
    tcXMLAbandoned() : xc::SAXException(u"") {}
};

// tcXMLEventRecorder stands for the handler on the parser's thread. Names
// are sent once each and then by number. The root's reappearance is judged
// on the handler side, which knows what the handler has read.
class tcXMLEventRecorder : public tiXMLHandler
{
public:
    explicit tcXMLEventRecorder(tcRecordQueue& queue) : m_Queue(queue), m_pBlock(queue.Spare()) {}
    void SetFrame(const tcXMLImportHandler* pFrame) { m_pFrame = pFrame; }

    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override
    {
        Check();
        if (!m_bSystemIDSent && m_pFrame && m_pFrame->Locator())
        {
            m_bSystemIDSent = true;
            const tXMLCh* sID = m_pFrame->Locator()->getSystemId();
            Put(kRecSystemID);
            PutText(sID ? sID : u"");
        }
        const size_t nAttrs = attrs.GetLength();
        m_aIDs.resize(3 + 3 * nAttrs);
        m_aIDs[0] = NameID(uri);
        m_aIDs[1] = NameID(localname);
        m_aIDs[2] = NameID(qname);
        for (size_t i = 0; i < nAttrs; ++i)
        {
            m_aIDs[3 + 3 * i] = NameID(attrs.GetQName(i));
            m_aIDs[4 + 3 * i] = NameID(attrs.GetLocalName(i));
            m_aIDs[5 + 3 * i] = NameID(attrs.GetType(i));
        }
        const xc::Locator* pLocator = m_pFrame ? m_pFrame->Locator() : nullptr;
        char16_t* q = Room(17);
        *q++ = kRecStart;
        q = Write64(q, pLocator ? static_cast<uint64_t>(pLocator->getLineNumber()) : 0);
        q = Write64(q, pLocator ? static_cast<uint64_t>(pLocator->getColumnNumber()) : 0);
        for (size_t i = 0; i < 3; ++i)
            q = Write32(q, m_aIDs[i]);
        q = Write32(q, static_cast<uint32_t>(nAttrs));
        Used(q);
        for (size_t i = 0; i < nAttrs; ++i)
        {
            const tXMLCh* sValue = attrs.GetValue(i);
            const size_t n = sValue ? Length16(sValue) : 0;
            q = Room(6);
            for (size_t k = 0; k < 3; ++k)
                q = Write32(q, m_aIDs[3 + 3 * i + k]);
            Used(q);
            PutText(sValue ? sValue : u"", n);
        }
        Sent();
    }
    // An end tag names what its start tag named (the parser refuses any
    // other), which the handler side keeps.
    void endElement(const tXMLCh*, const tXMLCh*, const tXMLCh*) override { Mark(kRecEnd); }
    void characters(const tXMLCh* chars, size_t length) override { Text(kRecText, chars, length); }
    void comment(const tXMLCh* chars, size_t length) override { Text(kRecComment, chars, length); }
    void processingInstruction(const tXMLCh* target, const tXMLCh* data) override
    {
        Check();
        Put(kRecInstruction);
        PutText(target);
        PutText(data);
        Sent();
    }
    void startCDATA() override { Mark(kRecStartCDATA); }
    void endCDATA() override { Mark(kRecEndCDATA); }
    void startEntity(const tXMLCh* name) override { Named(kRecStartEntity, name); }
    void endEntity(const tXMLCh* name) override { Named(kRecEndEntity, name); }
    void endDocument() override { Mark(kRecEndDocument); }
    void warning(const tsXMLParseProblem& problem) override { Problem(kRecWarning, problem); }
    void error(const tsXMLParseProblem& problem) override { Problem(kRecError, problem); }
    void fatalError(const tsXMLParseProblem& problem) override { Problem(kRecFatal, problem); }

    // The last block goes, then how the parse ended. A whole parse whose
    // last block finds no room fails (the spare's text): the handler would
    // miss its last events.
    void Finish(tsXMLParseOutcome outcome, tsXMLParseOutcome& spare) noexcept
    {
        try
        {
            if (m_pBlock && (m_pBlock->n || !m_pBlock->aProblems.empty()))
                m_Queue.Push(std::move(m_pBlock));
        }
        catch (...)
        {
            if (outcome.eKind == tsXMLParseOutcome::PARSED)
                outcome = std::move(spare);
        }
        m_Queue.Close(std::move(outcome));
    }

private:
    static constexpr size_t kBlockUnits = 1 << 16;
    void Check()
    {
        if (m_Queue.Abandoned())
            throw tcXMLAbandoned();
    }
    // Room for n more units in the block, written through the pointer and
    // then marked used.
    char16_t* Room(size_t n)
    {
        tsRecordBlock& b = *m_pBlock;
        if (b.n + n > b.a.size())
            b.a.resize(std::max(b.a.size() * 2, std::max<size_t>(b.n + n, kBlockUnits + 1024)));
        return b.a.data() + b.n;
    }
    void Used(const char16_t* q) { m_pBlock->n = static_cast<size_t>(q - m_pBlock->a.data()); }
    static char16_t* Write32(char16_t* q, uint32_t n)
    {
        q[0] = static_cast<char16_t>(n >> 16);
        q[1] = static_cast<char16_t>(n & 0xFFFF);
        return q + 2;
    }
    static char16_t* Write64(char16_t* q, uint64_t n)
    {
        q = Write32(q, static_cast<uint32_t>(n >> 32));
        return Write32(q, static_cast<uint32_t>(n & 0xFFFFFFFF));
    }
    void Put(char16_t c)
    {
        char16_t* q = Room(1);
        *q++ = c;
        Used(q);
    }
    void Put32(uint32_t n) { Used(Write32(Room(2), n)); }
    // n is at most UINT32_MAX.
    void PutText(const tXMLCh* p, size_t n)
    {
        char16_t* q = Write32(Room(n + 3), static_cast<uint32_t>(n));
        std::copy(p, p + n, q);
        q[n] = 0;
        Used(q + n + 1);
    }
    void PutText(const tXMLCh* p) { PutText(p ? p : u"", p ? Length16(p) : 0); }
    void Sent()
    {
        if (m_pBlock->n < kBlockUnits)
            return;
        if (!m_Queue.Push(std::move(m_pBlock)))
            throw tcXMLAbandoned();
        m_pBlock = m_Queue.Spare();
    }
    void Text(char16_t cKind, const tXMLCh* p, size_t n)
    {
        Check();
        Put(cKind);
        // A text longer than a record can say goes in pieces, as the parser
        // may hand any text.
        while (n > UINT32_MAX)
        {
            PutText(p, UINT32_MAX);
            p += UINT32_MAX;
            n -= UINT32_MAX;
            Put(cKind);
        }
        PutText(p, n);
        Sent();
    }
    void Mark(char16_t cKind)
    {
        Check();
        Put(cKind);
        Sent();
    }
    void Named(char16_t cKind, const tXMLCh* name)
    {
        Check();
        Put(cKind);
        PutText(name);
        Sent();
    }
    void Problem(char16_t cKind, const tsXMLParseProblem& problem)
    {
        Check();
        Put(cKind);
        Put32(static_cast<uint32_t>(m_pBlock->aProblems.size()));
        m_pBlock->aProblems.push_back(problem);
        Sent();
    }
    // The number of a name (0 for none), sending it first when new. The
    // parser hands a name in the same place each time, so the place is
    // tried before the text is hashed.
    uint32_t NameID(const tXMLCh* p)
    {
        if (!p)
            return 0;
        // The parser reuses the room of an attribute name for other names:
        // the first letter chooses the slot too.
        const uintptr_t nPlace = reinterpret_cast<uintptr_t>(p);
        tsRecent& recent = m_aRecent[((nPlace >> 4) ^ (nPlace >> 12) ^ (p[0] * 0x9E37u)) % kRecent];
        if (recent.p == p && recent.pName && SameText(p, *recent.pName))
            return recent.nID;
        const std::u16string_view sKey(p, Length16(p));
        auto it = m_mapNames.find(sKey);
        if (it == m_mapNames.end())
        {
            m_aNames.emplace_back(sKey);
            it = m_mapNames.emplace(std::u16string_view(m_aNames.back()), static_cast<uint32_t>(m_aNames.size())).first;
            Put(kRecName);
            Put32(it->second);
            PutText(m_aNames.back().data(), m_aNames.back().size());
        }
        recent = tsRecent{p, &it->first, it->second};
        return it->second;
    }
    static bool SameText(const tXMLCh* p, std::u16string_view s)
    {
        for (size_t i = 0; i < s.size(); ++i)
            if (p[i] != s[i])
                return false;
        return p[s.size()] == 0;
    }
    struct tsRecent
    {
        const tXMLCh* p = nullptr;
        const std::u16string_view* pName = nullptr;
        uint32_t nID = 0;
    };
    static constexpr size_t kRecent = 256;
    tcRecordQueue& m_Queue;
    std::unique_ptr<tsRecordBlock> m_pBlock;
    const tcXMLImportHandler* m_pFrame = nullptr;
    bool m_bSystemIDSent = false;
    std::deque<std::u16string> m_aNames;
    std::unordered_map<std::u16string_view, uint32_t> m_mapNames;
    tsRecent m_aRecent[kRecent];
    std::vector<uint32_t> m_aIDs;
};

// The attributes of one recorded start tag.
class tcRecordedAttributes : public tcXMLAttributes
{
public:
    struct tsAttr
    {
        const tXMLCh* sQName;
        const tXMLCh* sLocalName;
        const tXMLCh* sType;
        const tXMLCh* sValue;
    };
    std::vector<tsAttr> a;
    size_t GetLength() const override { return a.size(); }
    const tXMLCh* GetQName(size_t n) const override { return a[n].sQName; }
    const tXMLCh* GetLocalName(size_t n) const override { return a[n].sLocalName; }
    const tXMLCh* GetValue(size_t n) const override { return a[n].sValue; }
    const tXMLCh* GetType(size_t n) const override { return a[n].sType; }
};

// Hands the recorded events to the handler on the calling thread; throws
// what the handler throws, and tcXMLRefused for a root inside the root.
class tcRecordPlayer
{
public:
    explicit tcRecordPlayer(tiXMLHandler& handler) : m_Handler(handler) {}

    void Play(const tsRecordBlock& block)
    {
        const char16_t* p = block.a.data();
        const char16_t* const pEnd = p + block.n;
        while (p < pEnd)
        {
            const char16_t cKind = *p++;
            switch (cKind)
            {
            case kRecName:
            {
                const uint32_t nID = Get32(p);
                size_t n = 0;
                const tXMLCh* s = GetText(p, n);
                if (nID != m_apNames.size() + 1)
                    throw tcXMLRefused();
                m_aNames.emplace_back(s, n);
                m_apNames.push_back(m_aNames.back().c_str());
                break;
            }
            case kRecSystemID:
            {
                size_t n = 0;
                m_sSystemID = FromXMLCh(GetText(p, n));
                break;
            }
            case kRecStart:
            {
                const uint64_t nLine = Get64(p), nColumn = Get64(p);
                const tXMLCh* uri = Name(Get32(p));
                const tXMLCh* localname = Name(Get32(p));
                const tXMLCh* qname = Name(Get32(p));
                const uint32_t nAttrs = Get32(p);
                m_Attrs.a.resize(nAttrs);
                for (uint32_t i = 0; i < nAttrs; ++i)
                {
                    tcRecordedAttributes::tsAttr& a = m_Attrs.a[i];
                    a.sQName = Name(Get32(p));
                    a.sLocalName = Name(Get32(p));
                    a.sType = Name(Get32(p));
                    size_t n = 0;
                    a.sValue = GetText(p, n);
                }
                if (++m_nDepth == 1)
                    m_sRoot.assign(localname ? localname : u"");
                else if (localname && m_Handler.IsRootName(localname, qname, m_sRoot.c_str()))
                    Refuse(tStrFormat(L"the root element '%s' appears again on line %lld, inside the root; a file "
                                      L"has one root",
                                      FromXMLCh(qname && *qname ? qname : localname).c_str(),
                                      static_cast<long long>(nLine)),
                           nLine, nColumn);
                m_aOpen.push_back(tsOpen{uri, localname, qname});
                m_Handler.startElement(uri, localname, qname, m_Attrs);
                break;
            }
            case kRecEnd:
            {
                if (m_aOpen.empty())
                    throw tcXMLRefused();
                const tsOpen open = m_aOpen.back();
                m_aOpen.pop_back();
                if (m_nDepth)
                    --m_nDepth;
                m_Handler.endElement(open.uri, open.localname, open.qname);
                break;
            }
            case kRecText:
            case kRecComment:
            {
                size_t n = 0;
                const tXMLCh* s = GetText(p, n);
                if (cKind == kRecText)
                    m_Handler.characters(s, n);
                else
                    m_Handler.comment(s, n);
                break;
            }
            case kRecInstruction:
            {
                size_t n = 0;
                const tXMLCh* sTarget = GetText(p, n);
                const tXMLCh* sData = GetText(p, n);
                m_Handler.processingInstruction(sTarget, sData);
                break;
            }
            case kRecStartCDATA: m_Handler.startCDATA(); break;
            case kRecEndCDATA: m_Handler.endCDATA(); break;
            case kRecStartEntity:
            case kRecEndEntity:
            {
                size_t n = 0;
                const tXMLCh* s = GetText(p, n);
                if (cKind == kRecStartEntity)
                    m_Handler.startEntity(s);
                else
                    m_Handler.endEntity(s);
                break;
            }
            case kRecEndDocument: m_Handler.endDocument(); break;
            case kRecWarning:
            case kRecError:
            case kRecFatal:
            {
                const tsXMLParseProblem& problem = block.aProblems.at(Get32(p));
                if (cKind == kRecWarning)
                    m_Handler.warning(problem);
                else if (cKind == kRecError)
                    m_Handler.error(problem);
                else
                    m_Handler.fatalError(problem);
                break;
            }
            default: throw tcXMLRefused();
            }
        }
    }

private:
    static uint32_t Get32(const char16_t*& p)
    {
        const uint32_t n = (static_cast<uint32_t>(p[0]) << 16) | p[1];
        p += 2;
        return n;
    }
    static uint64_t Get64(const char16_t*& p)
    {
        const uint64_t nHigh = Get32(p);
        return (nHigh << 32) | Get32(p);
    }
    static const tXMLCh* GetText(const char16_t*& p, size_t& n)
    {
        n = Get32(p);
        const tXMLCh* s = p;
        p += n + 1;
        return s;
    }
    const tXMLCh* Name(uint32_t nID) const { return nID && nID <= m_apNames.size() ? m_apNames[nID - 1] : nullptr; }
    [[noreturn]] void Refuse(const std::wstring& sMessage, uint64_t nLine, uint64_t nColumn)
    {
        tsXMLParseProblem problem;
        problem.sSystemID = m_sSystemID;
        problem.nLine = static_cast<long long>(nLine);
        problem.nColumn = static_cast<long long>(nColumn);
        problem.sMessage = sMessage;
        m_Handler.fatalError(problem);
        throw tcXMLRefused();
    }

    tiXMLHandler& m_Handler;
    // The names of the open elements.
    struct tsOpen
    {
        const tXMLCh* uri;
        const tXMLCh* localname;
        const tXMLCh* qname;
    };
    std::vector<tsOpen> m_aOpen;
    std::deque<std::u16string> m_aNames;
    std::vector<const tXMLCh*> m_apNames;
    tcRecordedAttributes m_Attrs;
    std::wstring m_sSystemID;
    std::u16string m_sRoot;
    size_t m_nDepth = 0;
};

// The parse of a file without a DTD to read, the parser on its own thread;
// its DOCTYPE, if any, is told to the handler first.
tsXMLParseOutcome ParseOnAThreadOfItsOwn(const std::wstring& sPath, tiXMLHandler& handler, const tsDoctype& doctype)
{
    tcRecordQueue queue;
    tcXMLEventRecorder recorder(queue);
    tsParserSet set;
    try
    {
        CreateParser(set, sPath, recorder, true);
    }
    catch (...)
    {
        return OutcomeOf(std::current_exception(), set.pMemory.get());
    }
    recorder.SetFrame(set.pHandler.get());
    // Made before the thread starts: from then on every way out joins it,
    // and neither side's end may throw.
    tcRecordPlayer player(handler);
    tsXMLParseOutcome parserSpare = OutOfMemoryOutcome(), handlerSpare = OutOfMemoryOutcome();
    std::thread parser;
    try
    {
        parser = std::thread([&] {
            tsXMLParseOutcome outcome;
            try
            {
                const std::u16string sPath16 = ToXMLCh(sPath);
                set.pParser->parse(sPath16.c_str());
            }
            catch (...)
            {
                outcome = OutcomeOrSpare(std::current_exception(), set.pMemory.get(), parserSpare);
            }
            recorder.Finish(std::move(outcome), parserSpare);
        });
    }
    catch (...)
    {
        // No thread to be had (or no memory to start one): the parse runs
        // here, as for any file.
        tsParserSet setHere;
        try
        {
            CreateParser(setHere, sPath, handler, true);
            TellDoctype(doctype, handler);
            const std::u16string sPath16 = ToXMLCh(sPath);
            setHere.pParser->parse(sPath16.c_str());
            return tsXMLParseOutcome();
        }
        catch (...)
        {
            return OutcomeOrSpare(std::current_exception(), setHere.pMemory.get(), handlerSpare);
        }
    }
    tsXMLParseOutcome outcome;
    bool bStopped = false;
    try
    {
        TellDoctype(doctype, handler);
        while (std::unique_ptr<tsRecordBlock> pBlock = queue.Pop())
        {
            player.Play(*pBlock);
            queue.GiveBack(std::move(pBlock));
        }
    }
    catch (...)
    {
        // The handler's own exception: the parser's memory is the parser
        // thread's until it has ended.
        outcome = OutcomeOrSpare(std::current_exception(), nullptr, handlerSpare);
        bStopped = true;
        queue.Abandon();
    }
    parser.join();
    if (bStopped)
        return outcome;
    return queue.TakeOutcome();
}
}

tcXMLReader::tcXMLReader()
{
    try
    {
        xc::XMLPlatformUtils::Initialize();
    }
    catch (const xc::XMLException& e)
    {
        m_bInitFailed = true;
        m_sInitError = XMLChToStringNew(e.getMessage());
    }
}

tcXMLReader::~tcXMLReader()
{
    if (!m_bInitFailed)
        xc::XMLPlatformUtils::Terminate();
}

bool tcXMLReader::ReadsWithoutDTD(const std::wstring& sPath)
{
    return !sPath.empty() && NoDTDToRead(ReadDoctype(sPath), sPath);
}

void tcXMLReader::Stop(const std::wstring& sMessage)
{
    const std::u16string s = ToXMLCh(sMessage);
    throw xc::SAXException(s.c_str());
}

namespace
{
// A UTF-8 byte-order mark before a declaration of another encoding: the
// parser would read the file in the declared one (UTF-8 letters as pairs of
// Latin-1 ones) and say nothing, where a UTF-16 mark's clash is an error.
// XML makes both errors; the handler is told at line 1. False then.
bool MarkAgreesWithDeclaration(const std::wstring& sPath, tiXMLHandler& handler)
{
    FILE* f = tOpenFile(sPath.c_str(), L"rb");
    if (!f)
        return true; // the parser says why it cannot be read
    unsigned char aHead[1024];
    const size_t nHead = std::fread(aHead, 1, sizeof aHead, f);
    std::fclose(f);
    const tsEncodingHead h = ReadEncodingHead(aHead, nHead);
    if (h.sMark != "UTF-8" || h.sDeclared.empty() || IsUTF8Name(h.sDeclared))
        return true;
    tsXMLParseProblem p;
    p.sSystemID = sPath;
    p.nLine = 1;
    p.nColumn = 1;
    p.sMessage = EncodingClash(h) + L"; the file is not read";
    handler.fatalError(p);
    return false;
}
}

tsXMLParseOutcome tcXMLReader::Parse(const std::wstring& sPath, tiXMLHandler& handler)
{
    // A failure the spare tells when there is no room left to say more.
    tsXMLParseOutcome spare;
    spare.eKind = tsXMLParseOutcome::FAILED;
    try
    {
        spare = OutOfMemoryOutcome();
        if (!sPath.empty() && !MarkAgreesWithDeclaration(sPath, handler))
            return tsXMLParseOutcome{tsXMLParseOutcome::FAILED, std::wstring()};
        // Parser, resolver and handler go on every way out, the user's cancel
        // and the parser's exceptions included.
        // A file without a DTD to read is read by the well-formedness scanner,
        // on a thread of its own while the handler builds what it reads.
        if (!sPath.empty())
            if (const tsDoctype doctype = ReadDoctype(sPath); NoDTDToRead(doctype, sPath))
                return ParseOnAThreadOfItsOwn(sPath, handler, doctype);
        tsParserSet set;
        try
        {
            CreateParser(set, sPath, handler, false);
            const std::u16string sPath16 = ToXMLCh(sPath);
            set.pParser->parse(sPath16.c_str());
            return tsXMLParseOutcome();
        }
        catch (...)
        {
            return OutcomeOrSpare(std::current_exception(), set.pMemory.get(), spare);
        }
    }
    catch (...)
    {
        return OutcomeOrSpare(std::current_exception(), nullptr, spare);
    }
}

std::wstring tXMLProblemText(const wchar_t* sKind, const tsXMLParseProblem& p)
{
    return tStrFormat(L"%s in file %s at line %lld , column %lld : %s", sKind, p.sSystemID.c_str(), p.nLine, p.nColumn,
                      p.sMessage.c_str());
}

bool tXMLParseFile(tcXMLReader& reader, const std::wstring& sPath, tiXMLHandler& handler, tcIO& io,
                   std::wstring& sStopped, bool& bLimitExceeded)
{
    sStopped.clear();
    if (sPath.empty())
    {
        io.AddLoadError(L"No XML file given.");
        return false;
    }
    const tsXMLParseOutcome outcome = reader.Parse(sPath, handler);
    switch (outcome.eKind)
    {
    case tsXMLParseOutcome::PARSED: return true;
    case tsXMLParseOutcome::LIMIT_EXCEEDED:
        sStopped = outcome.sMessage;
        io.AddLoadError(wxString(sStopped));
        bLimitExceeded = true;
        break;
    case tsXMLParseOutcome::STOPPED: sStopped = outcome.sMessage; break;
    case tsXMLParseOutcome::FAILED:
        if (!outcome.sMessage.empty())
            io.AddLoadError(wxString(outcome.sMessage));
        break;
    }
    return false;
}
