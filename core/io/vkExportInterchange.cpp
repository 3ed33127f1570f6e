/*
 * Writes documents back as TMX, XLIFF or SRX, and carries along what such a file holds beside the
 * modelled data. On the way in, the file's bytes are scanned for declaration, prolog, epilog and
 * line end, which go into a frame of keyed strings that is packed into a block of the document. On
 * the way out, an Output function first checks that the document has the shape of the format, then
 * runs a writer. Its header step unpacks the frame into lookup tables, and the node, attribute and
 * name methods consult these, so the header has to come before the first node.
 */
#include "io/vkExportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkXMLOutput.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include "model/vkBlock.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"

#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iconv.h>
#include <vector>

namespace
{
// Elements of the formats whose content models allow text (TMX 1.4 DTD,
// XLIFF 1.2 schema, SRX 2.0).
const wchar_t* const kTMXMixed[] = {L"seg", L"bpt", L"ept", L"it", L"ph", L"ut", L"sub", L"hi", L"note", L"prop",
                                    nullptr};
const wchar_t* const kXLIFFMixed[] = {L"source", L"target", L"seg-source", L"mrk",  L"g",    L"sub",  L"bpt",
                                      L"ept",    L"ph",     L"it",         L"note", L"context", L"prop", nullptr};
const wchar_t* const kSRXMixed[] = {L"beforebreak", L"afterbreak", nullptr};
}

const tsInterchangeFormat g_TMXFormat = {L"ExportTMX", "<!-- Kelvora - TMX version 1.00 -->", true, kTMXMixed, L"tmx"};
// XLIFF alone keeps its sections: there the single section is itself the root element and is
// written, while for the other two formats the root element is the single entry inside the
// section.
const tsInterchangeFormat g_XLIFFFormat = {L"ExportXLIFF", "<!-- Kelvora - XLIFF version 1.00 -->", false,
                                           kXLIFFMixed, L"xliff"};
const tsInterchangeFormat g_SRXFormat = {L"ExportSRX", "<!-- Kelvora - SRX version 1.00 -->", true, kSRXMixed, L"srx"};

namespace
{
const wchar_t kEntryTypeSuffix[] = L" (beside entries)";

// The frame is stored and looked up under this one value, so a changed value would no longer find
// the frames of documents saved before.
const _tGUID kFrameBlockGUID = {
    {0x3C, 0x91, 0x5E, 0x0A, 0x77, 0x2B, 0x4D, 0x18, 0x9F, 0x46, 0xB1, 0x0D, 0x62, 0xE8, 0x35, 0xC7}};
const wchar_t* const kFrameBlockName = L"InterchangeFrame";
// tGetInterchangeFrame accepts this number alone and answers any other with an empty frame, so a
// change of the layout needs a new number and a reader for the old one.
const int kFrameVersion = 1;

// The shifts put the low byte first whatever the byte order of the machine: 0x01020304 is stored
// as 04 03 02 01.
void PutInt32(std::vector<unsigned char>& a, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<unsigned char>(n >> (8 * i)));
}

// Strings are stored in UTF-16 so that the block does not depend on the width of wchar_t.
// tsFrameReader::String is the counterpart, and the two must change together.
void PutString(std::vector<unsigned char>& a, const std::wstring& s)
{
    std::u16string u;
    u.reserve(s.size());
    for (wchar_t wc : s)
    {
        const uint32_t c = static_cast<uint32_t>(wc);
        // A character above U+FFFF becomes a surrogate pair. For U+1F600 the offset is 0xF600; its
        // upper bits give 0x3D and its lower ten 0x200, so D83D and DE00 are stored.
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            u.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            u.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            u.push_back(static_cast<char16_t>(c));
    }
    // The count is known only after the conversion, because a character stored as a pair counts as
    // two units.
    PutInt32(a, static_cast<uint32_t>(u.size()));
    for (char16_t c : u)
    {
        a.push_back(static_cast<unsigned char>(c & 0xFF));
        a.push_back(static_cast<unsigned char>(c >> 8));
    }
}

// Reads from the block's bytes; every read checks what is left.
struct tsFrameReader
{
    // p and nLeft move together: p is the next unread byte and nLeft the number of bytes from
    // there to the end of the block.
    const unsigned char* p;
    size_t nLeft;
    bool Int32(uint32_t& n)
    {
        // With fewer than four bytes left nothing is consumed and n keeps its value.
        if (nLeft < 4)
            return false;
        n = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        nLeft -= 4;
        return true;
    }
    bool String(std::wstring& s)
    {
        uint32_t n = 0;
        // The count is compared by division because 2 * n could overflow where size_t has 32 bits,
        // and before reserve, so that a damaged count cannot ask for a huge buffer. With 9 bytes
        // left at most 4 units are accepted. The count itself is already consumed on failure, so
        // the caller has to give up the block.
        if (!Int32(n) || n > nLeft / 2)
            return false;
        s.clear();
        s.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t c = uint32_t(p[2 * i]) | uint32_t(p[2 * i + 1]) << 8;
            // The test of i + 1 keeps the look at the next unit inside this string. A high
            // surrogate without its partner is passed on as it is.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n)
            {
                const uint32_t d = uint32_t(p[2 * i + 2]) | uint32_t(p[2 * i + 3]) << 8;
                if (d >= 0xDC00 && d <= 0xDFFF)
                {
                    s.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00)));
                    // This steps over the low half; the loop's own increment then passes the high
                    // half.
                    ++i;
                    continue;
                }
            }
            s.push_back(static_cast<wchar_t>(c));
        }
        p += 2 * size_t(n);
        nLeft -= 2 * size_t(n);
        return true;
    }
};
}

const wchar_t* const g_sFrameBackMatter = L"back";
const wchar_t* const g_sFrameHeader = L"header";
const wchar_t* const g_sFrameSeparateLangSets = L"separate-langsets";
const wchar_t* const g_sFrameConceptComments = L"concept-comments";
const wchar_t* const g_sFrameEmptyAttributes = L"empty-attributes";
const wchar_t* const g_sFrameUnindented = L"unindented";
const wchar_t* const g_sFrameInnerComments = L"inner-comments";
const wchar_t* const g_sFrameElementPrefixes = L"element-prefixes";
const wchar_t* const g_sFrameDeclaration = L"declaration";
const wchar_t* const g_sFrameEncoding = L"encoding";
const wchar_t* const g_sFrameByteOrderMark = L"bom";
const wchar_t* const g_sFrameProlog = L"prolog";
const wchar_t* const g_sFrameEpilog = L"epilog";
const wchar_t* const g_sFrameLineEnd = L"line-end";

namespace
{
// The head and the tail of a file are read for its declarations; a prolog
// longer than this (a huge internal subset) is not kept.
const size_t kDeclarationBytes = 1 << 20;
const size_t kFirstHeadBytes = 1 << 16;
// The epilog is found only when it and the closing bracket of the root's end tag lie within these
// last 64 KiB.
const size_t kTailBytes = 1 << 16;

enum teUnits
{
    // Stands for every encoding that is not UTF-16; the bytes are then converted by the encoding's
    // name.
    kBytes,
    kUTF16LE,
    kUTF16BE
};

// Bytes of the file from nFrom, at most n.
bool ReadBytes(FILE* f, long long nFrom, size_t n, std::string& s)
{
    s.assign(n, '\0');
    if (fseeko(f, static_cast<off_t>(nFrom), SEEK_SET) != 0)
        return false;
    // A short read is no failure. ReadDeclarationsWith relies on that: a head shorter than it
    // asked for means that the whole file was read.
    s.resize(fread(&s[0], 1, n, f));
    return true;
}

// The bytes as text: UTF-16 by its units, anything else through iconv from
// the named encoding; false when that fails.
bool Decode(const std::string& s, teUnits eUnits, const std::string& sEncoding, std::wstring& out)
{
    out.clear();
    if (eUnits != kBytes)
    {
        std::u16string u;
        // A single byte left over at the end is ignored, as it is only half a unit.
        for (size_t i = 0; i + 1 < s.size(); i += 2)
        {
            const unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
            u.push_back(static_cast<char16_t>(eUnits == kUTF16LE ? a | b << 8 : b | a << 8));
        }
        for (size_t i = 0; i < u.size(); ++i)
        {
            const uint32_t c = u[i];
            // c is a copy of the high half, so i can be moved on to the low half within the
            // expression.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
                out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00)));
            else
                out.push_back(static_cast<wchar_t>(c));
        }
        return true;
    }
    iconv_t cd = iconv_open("WCHAR_T", sEncoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Room for one wide character per input byte, and one more so that the buffer is not empty for
    // an empty input. Should an encoding need more, iconv reports an error and the result is
    // false.
    std::vector<wchar_t> a(s.size() + 1);
    char* pIn = const_cast<char*>(s.data());
    size_t nIn = s.size();
    char* pOut = reinterpret_cast<char*>(a.data());
    size_t nOut = a.size() * sizeof(wchar_t);
    const size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    iconv_close(cd);
    // An incomplete character at the end counts as an error too, so a slice has to be cut where
    // markup begins or ends and not at any byte.
    if (r == static_cast<size_t>(-1))
        return false;
    out.assign(a.data(), static_cast<size_t>(reinterpret_cast<wchar_t*>(pOut) - a.data()));
    return true;
}

// The value of a pseudo-attribute of the declaration; empty when missing.
std::wstring DeclarationValue(const std::wstring& sDecl, const wchar_t* sName)
{
    size_t n = sDecl.find(sName);
    if (n == std::wstring::npos)
        return std::wstring();
    // The first quote of either kind opens the value and the same kind closes it: from
    // encoding='UTF-8' the text between the two single quotes is returned.
    n = sDecl.find_first_of(L"\"'", n);
    if (n == std::wstring::npos)
        return std::wstring();
    const size_t e = sDecl.find(sDecl[n], n + 1);
    return e == std::wstring::npos ? std::wstring() : sDecl.substr(n + 1, e - n - 1);
}

// Where the markup at n that is not an element ends (after its last
// character): a comment, a processing instruction, a DOCTYPE with its
// internal subset; npos when it does not end in the text.
size_t SkipMarkup(const std::wstring& s, size_t n)
{
    if (s.compare(n, 4, L"<!--") == 0)
    {
        // The search starts after the four opening characters, so that their hyphens are not taken
        // for those of the end.
        const size_t e = s.find(L"-->", n + 4);
        return e == std::wstring::npos ? e : e + 3;
    }
    if (s.compare(n, 2, L"<?") == 0)
    {
        const size_t e = s.find(L"?>", n + 2);
        return e == std::wstring::npos ? e : e + 2;
    }
    // <!DOCTYPE: quoted strings, and the internal subset with its own
    // comments, instructions and quoted values, up to its closing ">".
    int nDepth = 0;
    // Outside strings, comments and instructions a closing angle bracket ends the DOCTYPE only at
    // bracket depth 0. Inside the internal subset it merely ends one declaration, such as an
    // ENTITY.
    for (size_t i = n + 2; i < s.size(); ++i)
    {
        const wchar_t c = s[i];
        if (c == L'"' || c == L'\'')
        {
            // Quoted text is passed in one step, so brackets inside it do not count. The loop's
            // increment then moves past the closing quote.
            i = s.find(c, i + 1);
            if (i == std::wstring::npos)
                return i;
        }
        else if (nDepth > 0 && c == L'<' && (s.compare(i, 4, L"<!--") == 0 || s.compare(i, 2, L"<?") == 0))
        {
            // The recursion goes one level deep: it is entered only for a comment or an
            // instruction, and both return before this loop.
            i = SkipMarkup(s, i);
            if (i == std::wstring::npos)
                return i;
            // SkipMarkup returns the position after the markup; one step back makes the loop's
            // increment land exactly there.
            --i;
        }
        else if (c == L'[')
            ++nDepth;
        else if (c == L']')
            --nDepth;
        else if (c == L'>' && nDepth <= 0)
            return i + 1;
    }
    return std::wstring::npos;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }
}

namespace
{
// As tReadInterchangeDeclarations with the first nHead bytes read for the
// prolog and the last kTailBytes for the epilog; false when the prolog runs
// past nHead bytes of a longer file.
bool ReadDeclarationsWith(const std::wstring& sPath, tsInterchangeFrame& frame, size_t nHead)
{
    FILE* f = std::fopen(tToUTF8(sPath).c_str(), "rb");
    // True means that a larger read would not help, not that anything was stored. A file that
    // cannot be opened is therefore done with.
    if (!f)
        return true;
    std::string sHead, sTail;
    long long nSize = 0;
    if (fseeko(f, 0, SEEK_END) == 0)
        nSize = static_cast<long long>(ftello(f));
    // Of a file of 100000 bytes the tail starts at 100000 - 65536 = 34464. In a file of at most
    // 65536 bytes the tail is the whole file and overlaps the head.
    const bool bRead = nSize > 0 && ReadBytes(f, 0, nHead, sHead) &&
                       ReadBytes(f, nSize > static_cast<long long>(kTailBytes) ? nSize - kTailBytes : 0, kTailBytes,
                                 sTail);
    std::fclose(f);
    // The tests below look at the first four bytes, so a shorter file leaves the frame unchanged.
    if (!bRead || sHead.size() < 4)
        return true;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(sHead.data());
    teUnits eUnits = kBytes;
    size_t nBOM = 0;
    // A byte-order mark decides first. Without one, UTF-16 is recognised by the zero bytes around
    // the first two characters of a declaration or instruction: 3C 00 3F 00 is little-endian, 00
    // 3C 00 3F big-endian.
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        nBOM = 3;
    else if (b[0] == 0xFF && b[1] == 0xFE)
        eUnits = kUTF16LE, nBOM = 2;
    else if (b[0] == 0xFE && b[1] == 0xFF)
        eUnits = kUTF16BE, nBOM = 2;
    else if (b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0)
        eUnits = kUTF16LE;
    else if (b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?')
        eUnits = kUTF16BE;
    // The declaration is ASCII in every encoding of its family.
    std::wstring sHeadText;
    // The mark is cut off, so every position below counts from the first character after it.
    std::string sHeadBytes = sHead.substr(nBOM);
    if (eUnits != kBytes && (sHeadBytes.size() & 1))
        sHeadBytes.pop_back();
    if (!Decode(sHeadBytes, eUnits, "ISO-8859-1", sHeadText))
        return true;
    std::wstring sDecl;
    size_t nDeclEnd = 0;
    // The blank after the five characters matters: an xml-stylesheet instruction begins with the
    // same five, but belongs to the prolog and is no declaration.
    if (sHeadText.compare(0, 5, L"<?xml") == 0 && sHeadText.size() > 5 && IsBlank(sHeadText[5]))
    {
        nDeclEnd = sHeadText.find(L"?>");
        if (nDeclEnd == std::wstring::npos)
            return true;
        nDeclEnd += 2;
        sDecl = sHeadText.substr(0, nDeclEnd);
    }
    std::wstring sEncoding = DeclarationValue(sDecl, L"encoding");
    // For UTF-16 the bytes overrule the declared name, since a name like UTF-16 alone does not
    // tell the byte order.
    if (eUnits != kBytes)
        sEncoding = eUnits == kUTF16LE ? L"UTF-16LE" : L"UTF-16BE";
    else if (sEncoding.empty())
        sEncoding = L"UTF-8";
    const std::string sEncoding8 = tToUTF8(sEncoding);
    // Markup is found in a view of the bytes as Latin-1, where a position
    // is a byte (the characters it looks for are ASCII in every encoding of
    // the family); what is kept is decoded in the file's own encoding. An
    // encoding iconv does not know cannot be written again: nothing is kept.
    std::wstring sCheck;
    // An empty input converts nothing, so this call tests only whether the name can be opened.
    if (eUnits == kBytes && !Decode(std::string(), eUnits, sEncoding8, sCheck))
        return true;
    // The root element's start: past blanks and markup that is no element.
    size_t n = nDeclEnd;
    for (;;)
    {
        while (n < sHeadText.size() && IsBlank(sHeadText[n]))
            ++n;
        // Only blanks up to the end of what was read: a full buffer may hide more prolog and asks
        // for the larger read, while a shorter one means that the file has no root element.
        if (n >= sHeadText.size())
            return sHead.size() < nHead;
        if (sHeadText[n] != L'<')
            return true;
        // An opening angle bracket followed by neither a question nor an exclamation mark starts
        // the root element, and n stays on it as the end of the prolog.
        if (sHeadText.compare(n, 2, L"<?") != 0 && sHeadText.compare(n, 2, L"<!") != 0)
            break;
        n = SkipMarkup(sHeadText, n);
        if (n == std::wstring::npos)
            return sHead.size() < nHead;
    }
    std::wstring sProlog = sHeadText.substr(nDeclEnd, n - nDeclEnd);
    // The positions found in the Latin-1 view cut the bytes, which are then decoded properly. In
    // UTF-8 an e with acute accent is the two bytes C3 A9, two characters in the view but one in
    // sProlog.
    if (eUnits == kBytes && !Decode(sHeadBytes.substr(nDeclEnd, n - nDeclEnd), eUnits, sEncoding8, sProlog))
        return true;
    // Storing starts only here, when declaration, encoding and prolog are all known to be
    // readable. A return further down leaves out just the epilog.
    frame.mapParts[g_sFrameDeclaration] = sDecl;
    frame.mapParts[g_sFrameEncoding] = sEncoding;
    // Without a mark the key stays absent; there is no value for "no".
    if (nBOM)
        frame.mapParts[g_sFrameByteOrderMark] = L"1";
    frame.mapParts[g_sFrameProlog] = sProlog;
    // The first line end tells the file's.
    const size_t nBreak = sHeadText.find_first_of(L"\r\n");
    if (nBreak != std::wstring::npos && sHeadText[nBreak] == L'\r')
        frame.mapParts[g_sFrameLineEnd] =
            nBreak + 1 < sHeadText.size() && sHeadText[nBreak + 1] == L'\n' ? L"\r\n" : L"\r";

    // After the root's end: comments, instructions and blanks, found from
    // the end (a comment holds no "--", so its start is the last "<!--").
    std::string sTailBytes = sTail;
    if (eUnits != kBytes && (sTailBytes.size() & 1))
        sTailBytes.erase(0, 1);
    std::wstring sTailText;
    if (!Decode(sTailBytes, eUnits, "ISO-8859-1", sTailText))
        return true;
    size_t e = sTailText.size();
    // Each round steps back over blanks and then over one comment or instruction. After a root end
    // tag, a line feed, a comment and a line feed, the first round stops at the comment's start
    // and the second right behind the end tag.
    for (;;)
    {
        while (e > 0 && IsBlank(sTailText[e - 1]))
            --e;
        if (e >= 3 && sTailText.compare(e - 3, 3, L"-->") == 0)
        {
            const size_t s0 = sTailText.rfind(L"<!--", e - 3);
            if (s0 == std::wstring::npos)
                return true;
            e = s0;
        }
        else if (e >= 2 && sTailText.compare(e - 2, 2, L"?>") == 0)
        {
            const size_t s0 = sTailText.rfind(L"<?", e - 2);
            if (s0 == std::wstring::npos)
                return true;
            e = s0;
        }
        else
            break;
    }
    std::wstring sEpilog = sTailText.substr(e);
    // An e of 0 means that the root's end lies before the tail that was read, and a character
    // other than the closing bracket that no end tag stands there. In both cases the start of the
    // epilog is unknown and nothing is kept.
    if (e == 0 || sTailText[e - 1] != L'>' || sEpilog.empty())
        return true;
    if (eUnits == kBytes && !Decode(sTailBytes.substr(e), eUnits, sEncoding8, sEpilog))
        return true;
    frame.mapParts[g_sFrameEpilog] = sEpilog;
    return true;
}
}

void tReadInterchangeDeclarations(const std::wstring& sPath, tsInterchangeFrame& frame)
{
    // Most prologs are a few lines; a long internal subset is read again
    // with more room.
    tsInterchangeFrame small = frame;
    if (ReadDeclarationsWith(sPath, small, kFirstHeadBytes))
    {
        frame = std::move(small);
        return;
    }
    // The result can be ignored: false is returned only before any part is stored, so a prolog too
    // long even for this read leaves the frame as it came in.
    ReadDeclarationsWith(sPath, frame, kDeclarationBytes);
}
// The pointer leads into mapParts, so it is good only while the frame lives and the part is not
// removed.
const std::wstring* tsInterchangeFrame::Find(const std::wstring& sKey) const
{
    auto it = mapParts.find(sKey);
    return it == mapParts.end() ? nullptr : &it->second;
}

tsInterchangeFrame tGetInterchangeFrame(const tcDocument* pDoc)
{
    tsInterchangeFrame frame;
    const tcBlock* pBlock = pDoc ? pDoc->GetBlockByID(kFrameBlockGUID, 0) : nullptr;
    if (!pBlock || !pBlock->GetData())
        return frame;
    tsFrameReader r{pBlock->GetData(), pBlock->GetSize()};
    uint32_t nVersion = 0, nCount = 0;
    // A part takes at least 8 bytes, the counts of two empty strings, which bounds a plausible
    // number of parts: with 20 bytes left a count of 3 is refused.
    if (!r.Int32(nVersion) || nVersion != static_cast<uint32_t>(kFrameVersion) || !r.Int32(nCount) ||
        nCount > r.nLeft / 8)
        return frame;
    for (uint32_t i = 0; i < nCount; ++i)
    {
        std::wstring sKey, sText;
        // The parts read so far are dropped as well, so callers get a complete frame or an empty
        // one.
        if (!r.String(sKey) || !r.String(sText))
            return tsInterchangeFrame();
        frame.mapParts[sKey] = std::move(sText);
    }
    return frame;
}

void tSetInterchangeFrame(tcDocument* pDoc, const tsInterchangeFrame& frame)
{
    if (!pDoc || frame.mapParts.empty())
        return;
    std::vector<unsigned char> a;
    PutInt32(a, kFrameVersion);
    PutInt32(a, static_cast<uint32_t>(frame.mapParts.size()));
    // The map runs in key order, so equal frames give equal bytes.
    for (const auto& kv : frame.mapParts)
    {
        PutString(a, kv.first);
        PutString(a, kv.second);
    }
    pDoc->SetBlockLoad(kFrameBlockGUID, 0, kFrameBlockName, a.data(), static_cast<unsigned>(a.size()));
}

std::wstring tInterchangeEntryTypeName(const std::wstring& sElement) { return sElement + kEntryTypeSuffix; }

std::wstring tInterchangeFileName(const std::wstring& sTypeName)
{
    const size_t n = std::wcslen(kEntryTypeSuffix);
    // The name must be longer than the suffix, so something is left after cutting: "note (beside
    // entries)" gives "note", while the bare suffix is returned unchanged.
    if (sTypeName.size() > n && sTypeName.compare(sTypeName.size() - n, n, kEntryTypeSuffix) == 0)
        return sTypeName.substr(0, sTypeName.size() - n);
    return sTypeName;
}

bool tIsInterchangeMixedElement(const tsInterchangeFormat& format, const wchar_t* sName)
{
    if (!sName || !format.asMixedElements)
        return false;
    // Only the part after the last colon is compared, and with exact case: "x:source" matches
    // "source", "Source" does not.
    if (const wchar_t* pColon = std::wcsrchr(sName, L':'))
        sName = pColon + 1;
    for (const wchar_t* const* p = format.asMixedElements; *p; ++p)
        if (std::wcscmp(*p, sName) == 0)
            return true;
    return false;
}

// m_Format is a reference, so the format has to outlive the writer, as the global formats do. The
// debug context entered here is left in the destructor.
tcExportInterchange::tcExportInterchange(const tsInterchangeFormat& format) : m_Format(format)
{
    tDebugContextEnter(m_Format.sContext);
}

tcExportInterchange::~tcExportInterchange() { tDebugContextLeave(m_Format.sContext); }

void tcExportInterchange::WriteAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr || IsProgramAttribute(pNode, pAttr))
        return;
    const wchar_t* s = pAttr->GetType() == ATTR_CDATA ? pNode->GetAttributeS(pAttr) : nullptr;
    // OmitEmptyAttributeValues answers true, so an attribute that the file had with an empty value
    // is written here. It is recognised by a key such as "42 lang", node ID and attribute name,
    // which must be built exactly like the lines of the frame. Values that are not listed go on to
    // the base writer.
    if ((!s || !*s) && pAttr->GetType() == ATTR_CDATA && !m_setEmptyAttributes.empty() &&
        m_setEmptyAttributes.count(std::to_wstring(pNode->GetID()) + L" " + pAttr->GetName()))
    {
        m_pStream->WriteChar(' ');
        m_pStream->Write(AttributeName8(pAttr));
        m_pStream->Write("=\"\"");
        return;
    }
    tcExportXML::WriteAttribute(pNode, pAttr);
}

bool tcExportInterchange::WritesContentAsIs(tcNode* pNode, const tcElement* pElement) const
{
    if (pElement && tIsInterchangeMixedElement(m_Format, pElement->GetName()))
        return true;
    if (!m_setUnindented.empty() && m_setUnindented.count(pNode->GetID()))
        return true;
    // An element outside the format's list, a foreign one for example, can hold text as well;
    // indentation added there would become part of that text.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && (pChild->GetClassType() == NODE_TEXTNODE || pChild->GetClassType() == NODE_CDATA))
            return true;
    return false;
}

bool tcExportInterchange::HasKeptMarkup(const tcNode* pParent) const
{
    return !m_mapComments.empty() && pParent && m_mapComments.count(pParent->GetID());
}

// pParent must not be null here, unlike in HasKeptMarkup.
void tcExportInterchange::WriteKeptMarkup(tcNode* pParent, size_t nIndex, bool bInner)
{
    auto it = m_mapComments.find(pParent->GetID());
    if (it == m_mapComments.end())
        return;
    // Entries with the same index keep the order in which they were inserted, so two comments
    // before the same child come out in file order.
    auto range = it->second.equal_range(nIndex);
    for (auto c = range.first; c != range.second; ++c)
    {
        // Inside mixed content an indent or a line feed would change the text, so there the markup
        // is written bare.
        if (!bInner)
            WriteIndent();
        m_pStream->WriteW(c->second);
        if (!bInner)
            m_pStream->WriteChar('\n');
    }
}

std::wstring tcExportInterchange::FileElementName(const tcElement* pElement) const
{
    // The suffix of entry types goes first, because the prefix table is keyed by the plain names.
    // With the line "source x" in the frame, the type source is written as x:source.
    const std::wstring sName = tInterchangeFileName(tcExportXML::FileElementName(pElement));
    if (m_mapPrefixes.empty())
        return sName;
    auto it = m_mapPrefixes.find(sName);
    return it == m_mapPrefixes.end() ? sName : it->second + L":" + sName;
}

int tcExportInterchange::WriteXMLHeader(const wchar_t*)
{
    // The tables are emptied first, so that a second document written by the same writer does not
    // inherit the node IDs of the first.
    m_setEmptyAttributes.clear();
    m_setUnindented.clear();
    m_mapComments.clear();
    m_mapPrefixes.clear();
    const tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
    if (const std::wstring* ps = frame.Find(g_sFrameElementPrefixes))
        for (size_t n = 0; n < ps->size();)
        {
            // A last line without a line feed ends at the end of the text. Taking the minimum also
            // keeps npos out of e + 1, which would wrap to 0 and repeat the loop forever.
            const size_t e = std::min(ps->find(L'\n', n), ps->size());
            const size_t b = ps->find(L' ', n);
            // The blank may be found in a later line or not at all; only one before e belongs to
            // this line.
            if (b < e)
                m_mapPrefixes[ps->substr(n, b - n)] = ps->substr(b + 1, e - b - 1);
            n = e + 1;
        }
    if (const std::wstring* ps = frame.Find(g_sFrameInnerComments))
        for (size_t n = 0; n < ps->size();)
        {
            // Line feeds can occur inside a comment, so these records are ended by U+0001 and not
            // by lines.
            const size_t e = std::min(ps->find(L'\x01', n), ps->size());
            const size_t t = ps->find(L'\t', n);
            if (t < e)
            {
                wchar_t* pEnd = nullptr;
                const std::wstring sHead = ps->substr(n, t - n);
                // The first number stops at the blank and the second call goes on from there: "17
                // 2" gives parent 17 and index 2.
                const unsigned long nID = std::wcstoul(sHead.c_str(), &pEnd, 10);
                const unsigned long nIndex = std::wcstoul(pEnd, nullptr, 10);
                m_mapComments[static_cast<unsigned>(nID)].emplace(static_cast<size_t>(nIndex),
                                                                  ps->substr(t + 1, e - t - 1));
            }
            n = e + 1;
        }
    if (const std::wstring* ps = frame.Find(g_sFrameUnindented))
        for (size_t n = 0; n < ps->size();)
        {
            const size_t e = std::min(ps->find(L' ', n), ps->size());
            // Two blanks in a row give an empty piece, which would otherwise be read as node ID 0.
            if (e > n)
                m_setUnindented.insert(static_cast<unsigned>(std::wcstoul(ps->substr(n, e - n).c_str(), nullptr, 10)));
            n = e + 1;
        }
    if (const std::wstring* ps = frame.Find(g_sFrameEmptyAttributes))
        for (size_t n = 0; n < ps->size();)
        {
            const size_t e = std::min(ps->find(L'\n', n), ps->size());
            if (e > n)
                m_setEmptyAttributes.insert(ps->substr(n, e - n));
            n = e + 1;
        }
    WriteInterchangeHeader(m_Format.sHeaderComment);
    return 0;
}

// No DTD is generated; a DOCTYPE that the file had is part of the prolog kept in the frame.
void tcExportInterchange::WriteXMLDTD() {}

void tcExportInterchange::WriteXMLDoc()
{
    WriteNode(m_pDoc->GetDocumentRoot());
    // The epilog is the text that stood after the root's end tag, so it has to follow the last
    // node.
    WriteInterchangeEpilog();
}

bool tcExportInterchange::IsUnitOfMessages(const tcNode* pNode) const
{
    const tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    const wchar_t* sName = pElement ? pElement->GetName() : nullptr;
    if (!sName)
        return false;
    const wchar_t* sLocal = std::wcsrchr(sName, L':');
    sLocal = sLocal ? sLocal + 1 : sName;
    // Translation units: TMX's and XLIFF's.
    return std::wcscmp(sLocal, L"tu") == 0 || std::wcscmp(sLocal, L"trans-unit") == 0;
}

void tcExportInterchange::WriteNode(tcNode* pNode)
{
    if (!pNode)
        return;
    const unsigned nID = pNode->GetElementTypeID();
    if (nID == 1 || (nID == 2 && m_Format.bUnwrapSections))
    {
        const tcNodeChildren aChildren = pNode->GetChildren();
        for (size_t i = 0; i < aChildren.size(); ++i)
        {
            // Set only while the root's children are walked, so everything below the third of them
            // is written with m_nSection at 2, also when that section itself is unwrapped.
            if (nID == 1)
                m_nSection = static_cast<unsigned>(i);
            WriteNode(aChildren[i]);
        }
        return;
    }
    tcExportXML::WriteNode(pNode, false);
}

namespace
{
// The element type's name is sName, alone or after a namespace prefix.
bool IsNamed(const tcElement* pElement, const wchar_t* sName)
{
    const wchar_t* s = pElement ? pElement->GetName() : nullptr;
    if (!s || !sName)
        return false;
    const std::wstring sFull(s);
    // For "x:tmx" the first colon is at 1, so the text from 2 on, "tmx", is compared.
    const std::wstring sLocal = sFull.substr(sFull.find(L':') == std::wstring::npos ? 0 : sFull.find(L':') + 1);
    return sLocal == sName;
}
}

bool tInterchangeWritesWhole(tcDocument* pDoc, const tsInterchangeFormat& format)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    tcLanguage* pSection = pRoot && pRoot->GetNumSections() == 1 ? pRoot->GetLanguage(0) : nullptr;
    // The children of the root are counted besides its sections, so anything standing next to the
    // one section is refused too.
    if (!pSection || pRoot->GetNumChildren() != 1)
        return false;
    if (!format.bUnwrapSections)
        return IsNamed(pSection->GetElement(), format.sRootElement);
    const tcNode* pEntry = pSection->GetNumChildren() == 1 ? pSection->GetChild(0) : nullptr;
    return pEntry && IsNamed(pEntry->GetElement(), format.sRootElement);
}

bool tIsInterchangeDocument(tcDocument* pDoc)
{
    for (const tsInterchangeFormat* p : {&g_TMXFormat, &g_XLIFFFormat, &g_SRXFormat})
        if (tInterchangeWritesWhole(pDoc, *p))
            return true;
    return false;
}

namespace
{
int Output(tcExportInterchange& writer, tcDocument* pDoc, const wchar_t* sPath, const SExportOptions& options,
           tsXMLExportOptions* pXMLOptions)
{
    // Refused before the target is touched: written, it would not be a file
    // of the format.
    if (!tInterchangeWritesWhole(pDoc, writer.Format()))
    {
        vkLogError(L"%s: the document was not read from a file of this format and cannot be written whole as one; "
                   L"nothing written",
                   writer.Format().sContext);
        return -1;
    }
    tsXMLExportOptions none;
    // Without options from the caller, p points to the local defaults, which live until WriteXML
    // has returned.
    tsXMLExportOptions* p = pXMLOptions ? pXMLOptions : &none;
    p->bCrossReferencesAsText = true;
    p->bListAttributesAsText = true;
    p->bExportEmptyAttributes = true;
    p->bXSLStylesheet = false;
    p->bUseHiddenCharactersForPCDATA = false;
    // The general options are changed in a copy, so the caller's stay as they were, unlike the XML
    // options set through p.
    SExportOptions copy = options;
    copy.bNoIdExport = true;
    return writer.WriteXML(pDoc, sPath, copy, p);
}
}

int OutputTMX(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions)
{
    // The writer lives for this one call, so its debug context is left again on every way out, a
    // refused document included.
    tcExportTMX writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}

int OutputXLIFF(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
                tsXMLExportOptions* pXMLOptions)
{
    tcExportXLIFF writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}

int OutputSRX(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions)
{
    tcExportSRX writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}
