// The shared XML reader of the importers: one parse of one file through the
// event-driven parser, with the limits every importer shares (nesting
// depth, the text entity references may expand to, the parser's memory)
// and an entity resolver that never lets a document make the parser read a
// file or address of its choosing. The parser library stays inside
// ImportXMLReader.cpp: handlers see its UTF-16 text as char16_t and its
// attributes through tcXMLAttributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

// The parser's character type.
typedef char16_t tXMLCh;

// tcXMLAttributes is the attribute list of one start tag, as the parser
// reports it; the texts are zero-terminated UTF-16 and live as long as the
// callback.
class tcXMLAttributes
{
public:
    virtual ~tcXMLAttributes() = default;
    virtual size_t GetLength() const = 0;
    virtual const tXMLCh* GetQName(size_t n) const = 0;
    virtual const tXMLCh* GetLocalName(size_t n) const = 0;
    virtual const tXMLCh* GetValue(size_t n) const = 0;
    // The declared type ("CDATA", "ID", ...) of attribute n; null when the
    // list does not know it.
    virtual const tXMLCh* GetType(size_t) const { return nullptr; }
};

// tsXMLParseProblem is one warning or error of the parser: where (the
// entity's system identifier, line, column) and the parser's own text.
struct tsXMLParseProblem
{
    std::wstring sSystemID;
    long long nLine = 0;
    long long nColumn = 0;
    std::wstring sMessage;
};

// tiXMLHandler receives the events of one parse. A callback ends the parse
// by throwing through tcXMLReader::Stop.
class tiXMLHandler
{
public:
    virtual ~tiXMLHandler() = default;
    virtual void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                              const tcXMLAttributes& attrs) = 0;
    virtual void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) = 0;
    virtual void endDocument() {}
    virtual void internalEntityDecl(const tXMLCh* /*name*/, const tXMLCh* /*value*/) {}
    virtual void startDTD(const tXMLCh* /*name*/, const tXMLCh* /*publicId*/, const tXMLCh* /*systemId*/) {}
    virtual void elementDecl(const tXMLCh* /*name*/, const tXMLCh* /*model*/) {}
    virtual void attributeDecl(const tXMLCh* /*eName*/, const tXMLCh* /*aName*/, const tXMLCh* /*type*/,
                               const tXMLCh* /*mode*/, const tXMLCh* /*value*/)
    {
    }
    virtual void comment(const tXMLCh* /*chars*/, size_t /*length*/) {}
    virtual void processingInstruction(const tXMLCh* /*target*/, const tXMLCh* /*data*/) {}
    virtual void characters(const tXMLCh* chars, size_t length) = 0;
    // Whether an element below the root (rootname: the root's local name)
    // carries the name of the format's root; the reader then refuses the
    // file at that start tag, before the handler sees it.
    virtual bool IsRootName(const tXMLCh* /*localname*/, const tXMLCh* /*qname*/, const tXMLCh* /*rootname*/)
    {
        return false;
    }
    virtual void startCDATA() {}
    virtual void endCDATA() {}
    // A general entity's replacement in content begins and ends.
    virtual void startEntity(const tXMLCh* /*name*/) {}
    virtual void endEntity(const tXMLCh* /*name*/) {}
    virtual void warning(const tsXMLParseProblem& /*problem*/) {}
    virtual void error(const tsXMLParseProblem& /*problem*/) {}
    virtual void fatalError(const tsXMLParseProblem& /*problem*/) {}
};

// tsXMLParseOutcome is how a parse ended.
struct tsXMLParseOutcome
{
    enum teKind
    {
        // The parser reached the end of the file.
        PARSED,
        // A limit of the reader ended it; sMessage is the load error.
        LIMIT_EXCEEDED,
        // A handler stopped it (tcXMLReader::Stop); sMessage is its text.
        STOPPED,
        // The parser failed; sMessage is the load error, empty when the
        // handler's fatalError was told already (the reader refused the
        // file: an entity it cannot expand, a root inside the root).
        FAILED
    };
    teKind eKind = PARSED;
    std::wstring sMessage;
};

// tcXMLReader parses files for one importer object; each Parse makes its
// own parser, resolver and limits, all gone when it returns.
class tcXMLReader
{
public:
    // The parser library is initialised for the reader's lifetime.
    tcXMLReader();
    ~tcXMLReader();
    tcXMLReader(const tcXMLReader&) = delete;
    tcXMLReader& operator=(const tcXMLReader&) = delete;

    // Whether the parser library could not be initialised, and its text.
    bool InitFailed() const { return m_bInitFailed; }
    const std::wstring& InitError() const { return m_sInitError; }

    // Parses the file at sPath, handing every event to the handler on the
    // calling thread (the parser of a file without a DTD reads on a thread
    // of its own meanwhile). Exceptions of the parser and of the handler
    // end here.
    tsXMLParseOutcome Parse(const std::wstring& sPath, tiXMLHandler& handler);
    // Whether Parse reads the file at sPath on that thread, with the
    // parser's well-formedness scanner: the file has no DOCTYPE, or one
    // without an internal subset that names no DTD the program holds (the
    // handler hears of it as of any DOCTYPE), and is not UTF-16.
    static bool ReadsWithoutDTD(const std::wstring& sPath);

    // Ends the parse from inside a callback; Parse reports STOPPED with the
    // text.
    [[noreturn]] static void Stop(const std::wstring& sMessage);

    // Deeper nesting inside an entry of the native format is refused: no
    // dictionary needs it, and the tree's recursive walks must not exhaust
    // the stack. The reader's own cap on the whole document lies a few
    // levels above it.
    static constexpr size_t kMaxElementDepth = 2000;

private:
    bool m_bInitFailed = false;
    std::wstring m_sInitError;
};

// CXMLEntityResolver finds DTDs and schemas that a document names in the
// program's schema folders and the document's own folder. Only relative
// names are served; anything else, and a name found nowhere, gets an empty
// entity, so a document never makes the parser read a file or address of
// its choosing.
class CXMLEntityResolver
{
public:
    explicit CXMLEntityResolver(const std::wstring& sDocumentFolder = std::wstring());
    virtual ~CXMLEntityResolver() = default;
    // The full path served for a system identifier, empty when none.
    std::wstring Resolve(const std::wstring& sSystemID) const;
    // Whether the name may be looked up at all.
    static bool IsServableName(const std::wstring& sSystemID);

private:
    std::wstring m_sDocumentFolder;
};

// The load error of a problem of the parser: sKind ("Warning", "Error",
// "Fatal error") with its place and text.
std::wstring tXMLProblemText(const wchar_t* sKind, const tsXMLParseProblem& problem);

class tcIO;
// Parses the file at sPath into the handler, with the outcome as load
// errors of io. False when the parse did not reach the end: stopped by a
// handler (its text in sStopped), by a limit (the load error added, its text
// in sStopped, bLimitExceeded set) or by another failure (the load error
// added, sStopped empty).
bool tXMLParseFile(tcXMLReader& reader, const std::wstring& sPath, tiXMLHandler& handler, tcIO& io,
                   std::wstring& sStopped, bool& bLimitExceeded);

// The folders a DTD or schema named by a document is looked for in, in
// order.
std::vector<std::wstring> tXMLSchemaFolders();

// Text helpers.
void XMLChToString(const tXMLCh* text, std::wstring& out);
// The parser's text as it delivered it, with no reference decoded again:
// what the interchange formats store.
void XMLChToParsedString(const tXMLCh* text, std::wstring& out);
std::wstring XMLChToStringNew(const tXMLCh* text);
void XMLChToWString(const tXMLCh* text, std::wstring& out);
std::wstring UnescapeXMLEntities(const std::wstring& text);
bool ParseXMLBool(const std::wstring& text);

// The parser's UTF-16 text: every name, value and text of a load passes
// here, so these stay inline.
namespace xmlimport
{
inline void AppendUTF16(const tXMLCh* p, size_t n, std::wstring& out)
{
    // Written through a pointer into room made once: every name, value and
    // text of a load passes here.
    const size_t nOld = out.size();
    out.resize(nOld + n);
    wchar_t* pOut = &out[nOld];
    // Most text holds no surrogate pair: it is widened and looked over for
    // surrogates in one branch-free pass, and only text with one is read
    // again pair by pair.
    unsigned nSurrogates = 0;
    for (size_t i = 0; i < n; ++i)
    {
        pOut[i] = static_cast<wchar_t>(p[i]);
        nSurrogates |= (p[i] & 0xF800u) == 0xD800u;
    }
    if (!nSurrogates)
        return;
    wchar_t* const pStart = pOut;
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned c = p[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
        {
            *pOut++ = static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00));
            ++i;
        }
        else
            *pOut++ = static_cast<wchar_t>(c);
    }
    out.resize(nOld + static_cast<size_t>(pOut - pStart));
}

inline size_t Length16(const tXMLCh* p)
{
    size_t n = 0;
    while (p[n])
        ++n;
    return n;
}

inline std::wstring FromXMLCh(const tXMLCh* p)
{
    std::wstring s;
    if (p)
        AppendUTF16(p, Length16(p), s);
    return s;
}

inline std::u16string ToXMLCh(const std::wstring& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (wchar_t wc : s)
    {
        const unsigned c = static_cast<unsigned>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

inline void ReplaceAll(std::wstring& s, const wchar_t* sFrom, const wchar_t* sTo)
{
    const size_t nFrom = wcslen(sFrom);
    const size_t nTo = wcslen(sTo);
    size_t n = 0;
    while ((n = s.find(sFrom, n)) != std::wstring::npos)
    {
        s.replace(n, nFrom, sTo);
        n += nTo;
    }
}
}
