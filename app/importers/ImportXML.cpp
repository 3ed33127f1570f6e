#include "importers/ImportXML.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "model/vkIDAssigner.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"
#include "scripting/vkInterfaces.h"

#include <boost/container/small_vector.hpp>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/filename.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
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
#include <chrono>
#include <climits>
#include <cstddef>
#include <limits>
#include <new>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace xc = XERCES_CPP_NAMESPACE;

const _tGUID g_XMLImporterGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x05}};
const _tGUID g_GenericXMLGUID = {
    {0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, 0x07}};

const wchar_t* const XMLIMPORT_SETTINGS_PATH = L"/Importers/XML";

namespace
{
// Start tags between two progress reports of the native reader.
const int32_t kProgressInterval = 80000;
// Deeper nesting inside an entry is refused: no dictionary needs it, and
// the tree's recursive walks must not exhaust the stack.
const size_t kMaxElementDepth = 2000;
// Entity references one document may expand.
const XMLSize_t kEntityExpansionLimit = 100000;
// Nesting of the whole document, counted by the parser frame for every
// importer: the importers' trees and the parser's own element stack must
// stay small whatever the file holds. It lies above the depth an entry of
// the native format may reach (kMaxElementDepth below its three levels).
const size_t kMaxDocumentDepth = kMaxElementDepth + 8;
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
// Parents with fewer children than this have their instance order matched
// afresh each time instead of kept.
const size_t kKeptMatchChildren = 16;
const wchar_t* const kListSeparatorEntity = L"kelvonilex__list__seperator";
const wchar_t* const kListSeparatorRef = L"&kelvonilex__list__seperator;";

void AppendUTF16(const tXMLCh* p, size_t n, std::wstring& out)
{
    // Written through a pointer into room made once: every name, value and
    // text of a load passes here.
    const size_t nOld = out.size();
    out.resize(nOld + n);
    wchar_t* pOut = &out[nOld];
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

size_t Length16(const tXMLCh* p)
{
    size_t n = 0;
    while (p[n])
        ++n;
    return n;
}

std::wstring FromXMLCh(const tXMLCh* p)
{
    std::wstring s;
    if (p)
        AppendUTF16(p, Length16(p), s);
    return s;
}

std::u16string ToXMLCh(const std::wstring& s)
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

void ReplaceAll(std::wstring& s, const wchar_t* sFrom, const wchar_t* sTo)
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

bool Contains(const std::wstring& s, const wchar_t* sPart) { return s.find(sPart) != std::wstring::npos; }

std::wstring Trim(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && iswspace(s[a]))
        ++a;
    while (b > a && iswspace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Leading decimal digits with an optional sign, after leading blanks; 0
// when there are none, clamped to the int range.
int ReadNumber(const std::wstring& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t'))
        ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+'))
        bNegative = s[i++] == L'-';
    long long n = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i)
        if (n <= INT_MAX)
            n = n * 10 + (s[i] - L'0');
    if (bNegative)
        n = -n;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, n)));
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t c)
{
    std::vector<std::wstring> a;
    tcStrTok::StrTokFast(s.c_str(), a, c);
    return a;
}

// The attribute list of a start tag, converted once.
class tsTagAttributes
{
    typedef std::pair<std::wstring, std::wstring> tsPair;
    // Buffers per nesting level of tag readers (a start tag's reader may
    // call one for a record): their texts keep their capacity from tag to
    // tag, so a long load makes no allocation per attribute.
    struct tsLevel
    {
        std::vector<tsPair> aPairs;
    };
    static std::deque<tsLevel>& Levels()
    {
        static thread_local std::deque<tsLevel> s_aLevels;
        return s_aLevels;
    }
    static size_t& Depth()
    {
        static thread_local size_t s_nDepth = 0;
        return s_nDepth;
    }

public:
    struct tsRange
    {
        const tsPair* pBegin;
        const tsPair* pEnd;
        const tsPair* begin() const { return pBegin; }
        const tsPair* end() const { return pEnd; }
    };
    tsRange a;

    explicit tsTagAttributes(const tcXMLAttributes& attrs)
    {
        std::deque<tsLevel>& aLevels = Levels();
        if (Depth() == aLevels.size())
            aLevels.emplace_back();
        std::vector<tsPair>& aPairs = aLevels[Depth()++].aPairs;
        const size_t n = attrs.GetLength();
        if (aPairs.size() < n)
            aPairs.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            XMLChToString(attrs.GetQName(i), aPairs[i].first);
            XMLChToString(attrs.GetValue(i), aPairs[i].second);
        }
        a.pBegin = aPairs.data();
        a.pEnd = aPairs.data() + n;
    }
    ~tsTagAttributes() { --Depth(); }
    tsTagAttributes(const tsTagAttributes&) = delete;
    tsTagAttributes& operator=(const tsTagAttributes&) = delete;
    const std::wstring* Find(const wchar_t* sName) const
    {
        const std::wstring* p = nullptr;
        // The later of two equal names counts.
        for (const auto& kv : a)
            if (kv.first == sName)
                p = &kv.second;
        return p;
    }
    const std::wstring* Find(const std::wstring& sName) const { return Find(sName.c_str()); }
};

// The name of an end tag compared with wide texts as XMLChToString would
// convert it, without converting (an end tag is compared a dozen times).
class tcNameView
{
public:
    explicit tcNameView(const tXMLCh* p) : m_p(p), m_n(p ? Length16(p) : 0)
    {
        for (size_t i = 0; i < m_n && m_bPlain; ++i)
            m_bPlain = p[i] != u'&' && (p[i] < 0xD800 || p[i] > 0xDFFF);
        if (!m_bPlain)
            XMLChToString(p, m_s);
    }
    bool operator==(const wchar_t* s) const
    {
        if (!m_bPlain)
            return m_s == s;
        for (size_t i = 0; i < m_n; ++i)
            if (s[i] != static_cast<wchar_t>(m_p[i]))
                return false;
        return s[m_n] == 0;
    }
    bool operator==(const std::wstring& s) const
    {
        if (!m_bPlain)
            return m_s == s;
        if (s.size() != m_n)
            return false;
        for (size_t i = 0; i < m_n; ++i)
            if (s[i] != static_cast<wchar_t>(m_p[i]))
                return false;
        return true;
    }

private:
    const tXMLCh* m_p;
    size_t m_n;
    bool m_bPlain = true;
    std::wstring m_s;
};

// The attributes of one element of an entry, ordered by name, a later
// value of a name replacing an earlier one. It points into the tag's
// attribute list, which outlives it, so a start tag copies no text.
class tcAttrMap
{
    struct tsRef
    {
        const std::wstring* pName;
        const std::wstring* pValue;
    };
    // An element has a few attributes: they stay off the heap.
    typedef boost::container::small_vector<tsRef, 8> tsRefs;

public:
    void Set(const std::wstring& sName, const std::wstring& sValue)
    {
        auto it = std::lower_bound(m_a.begin(), m_a.end(), sName,
                                   [](const tsRef& r, const std::wstring& s) { return *r.pName < s; });
        if (it != m_a.end() && *it->pName == sName)
            it->pValue = &sValue;
        else
            m_a.insert(it, tsRef{&sName, &sValue});
    }
    class const_iterator
    {
    public:
        explicit const_iterator(tsRefs::const_iterator it) : m_it(it) {}
        std::pair<const std::wstring&, const std::wstring&> operator*() const
        {
            return {*m_it->pName, *m_it->pValue};
        }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }

    private:
        tsRefs::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_a.begin()); }
    const_iterator end() const { return const_iterator(m_a.end()); }

private:
    tsRefs m_a;
};

tcElement* ElementByName(tcDocument* pDoc, const std::wstring& sName)
{
    return pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(sName) : nullptr;
}

// An element type ID that no element type holds.
unsigned FreeTypeID(tcDTD* pDTD)
{
    unsigned n = pDTD->AssignTypeID();
    while (pDTD->GetElementByID(n))
        n = pDTD->AssignTypeID();
    return n;
}

// A new element type under the given free ID, with its plain style; the
// document's next type ID moves past it.
tcElement* AddTypeWithStyle(tcDocument* pDoc, const std::wstring& sName, int nClass, unsigned nID,
                            const std::wstring& sStyleBetween)
{
    tcElement* pElement = AddElement(pDoc, sName.c_str(), nClass, static_cast<int>(nID), 0, false, nullptr);
    if (!pElement)
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    if (pDTD->GetNextTypeID() <= nID)
        pDTD->SetNextTypeID(nID + 1);
    tAddStyleElement(pDoc, pElement, L"", -1, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"",
                     sStyleBetween.c_str());
    return pElement;
}

void AddToOrders(tcDocument* pDoc, tcElement* pParent, tcElement* pChild)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            pOrder->AddElementOrderChild(pParent, pChild, true);
}

bool HasChildRelation(const tcElement* pParent, const tcElement* pChild)
{
    for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
        if (pParent->GetChildElement(static_cast<int>(i)) == pChild)
            return true;
    return false;
}

std::wstring NodeEntryLemma(tcNode* pNode)
{
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (!pEntry || !pEntry->IsKindOfClass(NODE_ENTRY))
        return L"-";
    const wchar_t* s = static_cast<tcEntry*>(pEntry)->GetLemmaSign();
    return s ? s : L"-";
}

const wchar_t* const kDataTypes[] = {L"CDATA", L"LDATA", L"LNDATA", L"LNSDATA", L"NDATA", L"LUASCRIPTDATA"};
const unsigned kDataTypeValues[] = {ATTR_CDATA, ATTR_LIST, ATTR_LISTN, ATTR_LISTNS, ATTR_NDATA, ATTR_LUASCRIPT};
const wchar_t* const kDefaultKinds[] = {L"#NORMAL",     L"#REQUIRED",    L"#IMPLIED",     L"#FIXED",
                                        L"#AUTONUMBER", L"#SOUNDFILE",   L"#IMAGEFILE",   L"#VIDEOFILE",
                                        L"#USERCREATED", L"#USERCHANGED", L"#DATECREATED", L"#DATECHANGED",
                                        L"#HYPERLINK"};

teDefaultType DefaultKindFromMode(const std::wstring& sMode)
{
    if (Contains(sMode, L"REQUIRED"))
        return ATTRDEF_REQUIRED;
    if (Contains(sMode, L"IMPLIED"))
        return ATTRDEF_IMPLIED;
    if (Contains(sMode, L"FIXED"))
        return ATTRDEF_FIXED;
    return ATTRDEF_VALUE;
}

// The content-model group tree of a declaration.
struct tsModelGroup
{
    std::wstring sText;
    std::vector<std::unique_ptr<tsModelGroup>> aChildren;

    void Build(const std::wstring& s, int nDepthLeft)
    {
        if (nDepthLeft <= 0)
        {
            sText = s;
            return;
        }
        int nDepth = 0;
        size_t nRun = 0;
        for (size_t i = 0; i < s.size(); ++i)
        {
            if (s[i] == L'(')
            {
                if (nDepth == 0)
                {
                    if (i > nRun)
                        AddChild(s.substr(nRun, i - nRun), nDepthLeft);
                    nRun = i + 1;
                }
                ++nDepth;
            }
            else if (s[i] == L')')
            {
                if (nDepth == 1)
                {
                    AddChild(s.substr(nRun, i - nRun), nDepthLeft);
                    nRun = i + 1;
                }
                if (nDepth > 0)
                    --nDepth;
            }
        }
        if (aChildren.empty())
        {
            sText = s;
            return;
        }
        if (nRun < s.size())
        {
            const std::wstring sRest = s.substr(nRun);
            if (sRest != L"+" && sRest != L"?" && sRest != L"*")
                AddChild(sRest, nDepthLeft);
        }
    }
    void AddChild(const std::wstring& s, int nDepthLeft)
    {
        aChildren.push_back(std::make_unique<tsModelGroup>());
        aChildren.back()->Build(s, nDepthLeft - 1);
    }
    void Leaves(std::vector<const tsModelGroup*>& aOut) const
    {
        if (aChildren.empty())
            aOut.push_back(this);
        for (const auto& p : aChildren)
            p->Leaves(aOut);
    }
};

// The attribute list of Xerces as the handlers see it.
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
        // The size rides in front of the block, which keeps the alignment
        // of operator new.
        void* p = ::operator new(nSize + kHeader, std::nothrow);
        if (!p)
            throw xc::OutOfMemoryException();
        *static_cast<size_t*>(p) = nSize;
        m_nInUse += nSize;
        return static_cast<char*>(p) + kHeader;
    }
    void deallocate(void* p) override
    {
        if (!p)
            return;
        void* pBlock = static_cast<char*>(p) - kHeader;
        m_nInUse -= *static_cast<size_t*>(pBlock);
        ::operator delete(pBlock);
    }
    bool Refused() const { return m_bRefused; }
    size_t Cap() const { return m_nCap; }

private:
    static constexpr size_t kHeader = alignof(std::max_align_t);
    size_t m_nCap;
    size_t m_nInUse = 0;
    bool m_bRefused = false;
};
}

// tcXMLImportHandler passes the parser's events to the importer and answers
// its entity requests through the importer's resolver. It also holds the
// limits every importer shares: nesting depth and the text a load may
// receive, each ending the parse at once with a load error.
class tcXMLImportHandler : public xc::DefaultHandler
{
public:
    tcXMLImportHandler(CXMLImporter* pImporter, const CXMLEntityResolver& resolver, uint64_t nTextLimit)
        : m_pImporter(pImporter), m_Resolver(resolver), m_nTextLimit(nTextLimit)
    {
    }

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xc::Attributes& attrs) override
    {
        if (++m_nDepth > kMaxDocumentDepth)
            ThrowLimitExceeded(tStrFormat(L"Error, elements nested deeper than %d levels, parsing abandoned",
                                          static_cast<int>(kMaxDocumentDepth)));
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
    void startCDATA() override { m_pImporter->startCDATA(); }
    void endCDATA() override { m_pImporter->endCDATA(); }
    void startDTD(const XMLCh* const name, const XMLCh* const publicId, const XMLCh* const systemId) override
    {
        m_pImporter->startDTD(name, publicId, systemId);
    }
    void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override
    {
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
    void fatalError(const xc::SAXParseException& e) override { m_pImporter->fatalError(ProblemOf(e)); }

    xc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override
    {
        tcDebugInfo di("xResE");
        std::wstring sSystemID;
        XMLChToString(systemId, sSystemID);
        const std::wstring sPath = m_Resolver.Resolve(sSystemID);
        xc::InputSource* pSource = nullptr;
        if (!sPath.empty())
        {
            vkLog(L"Loading XML schema [%s]", sPath.c_str());
            const std::u16string sPath16 = ToXMLCh(sPath);
            const std::u16string sEmpty;
            pSource = new xc::LocalFileInputSource(sEmpty.c_str(), sPath16.c_str());
        }
        else
        {
            // Once per load: a hostile file may name thousands.
            if (!m_bExternalIgnored)
            {
                vkLog(L"Could not find XML schema in our own schema paths [%s]", sSystemID.c_str());
                vkLog(L"XML import: external entity or DTD [%s] ignored; external entities are never read",
                      sSystemID.c_str());
                m_bExternalIgnored = true;
            }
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
    void CountText(uint64_t n)
    {
        m_nText += n;
        if (m_nText > m_nTextLimit)
            ThrowLimitExceeded(tStrFormat(L"Error, the document expands to more than %lld characters of text "
                                          L"(entity references), parsing abandoned",
                                          static_cast<long long>(m_nTextLimit)));
    }

    CXMLImporter* m_pImporter;
    const CXMLEntityResolver& m_Resolver;
    const uint64_t m_nTextLimit;
    uint64_t m_nText = 0;
    size_t m_nDepth = 0;
    bool m_bExternalIgnored = false;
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

namespace
{
// tXMLImportText on the text in place; false when the escaping is still to
// be done.
bool ApplyTextRules(std::wstring& s, bool bPreserve, bool bZeroWidthSpaces, bool bEscape)
{
    if (!bPreserve)
    {
        const auto fDropped = [](wchar_t c) { return c == L'\t' || c == L'\n'; };
        const auto it = std::find_if(s.begin(), s.end(), fDropped);
        if (it != s.end())
            s.erase(std::remove_if(it, s.end(), fDropped), s.end());
    }
    if (bZeroWidthSpaces)
    {
        if (!s.empty() && s.front() == 0x200B)
            s.erase(0, 1);
        if (!s.empty() && s.back() == 0x200B)
            s.pop_back();
    }
    if (!bEscape)
        return true;
    for (wchar_t c : s)
        if (c == L'"' || c == L'\'' || c == L'<' || c == L'>')
            return false;
    return true;
}

// Whether a run of character data is only XML whitespace.
bool OnlyBlanks(const tXMLCh* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != u' ' && p[i] != u'\t' && p[i] != u'\n' && p[i] != u'\r')
            return false;
    return true;
}

// Whether a run of character data is only line feeds and tabs, which the
// text rules drop unless space is preserved.
bool OnlyDroppedBreaks(const tXMLCh* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != u'\t' && p[i] != u'\n')
            return false;
    return true;
}

// ReplaceAll on the part of s from nFrom on.
void ReplaceAllFrom(std::wstring& s, size_t nFrom, const wchar_t* sFrom, const wchar_t* sTo)
{
    const size_t nFromLen = wcslen(sFrom);
    const size_t nTo = wcslen(sTo);
    size_t n = nFrom;
    while ((n = s.find(sFrom, n)) != std::wstring::npos)
    {
        s.replace(n, nFromLen, sTo);
        n += nTo;
    }
}

// ImportCharacters appended to s: the piece from nFrom on gets what
// ImportCharacters gives it alone, and the text before stays as it is.
void AppendImportedCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces,
                              bool bEscape, std::wstring& s)
{
    const size_t nFrom = s.size();
    AppendUTF16(chars, length, s);
    if (std::char_traits<char16_t>::find(chars, length, u'&'))
    {
        ReplaceAllFrom(s, nFrom, L"&gt;", L">");
        ReplaceAllFrom(s, nFrom, L"&lt;", L"<");
        ReplaceAllFrom(s, nFrom, L"&amp;", L"&");
        ReplaceAllFrom(s, nFrom, L"&apos;", L"'");
        ReplaceAllFrom(s, nFrom, L"&quot;", L"\"");
    }
    if (!bPreserve)
    {
        const auto fDropped = [](wchar_t c) { return c == L'\t' || c == L'\n'; };
        const auto it = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(nFrom), s.end(), fDropped);
        if (it != s.end())
            s.erase(std::remove_if(it, s.end(), fDropped), s.end());
    }
    if (bZeroWidthSpaces)
    {
        if (s.size() > nFrom && s[nFrom] == 0x200B)
            s.erase(nFrom, 1);
        if (s.size() > nFrom && s.back() == 0x200B)
            s.pop_back();
    }
    if (!bEscape)
        return;
    size_t nSpecial = nFrom;
    while (nSpecial < s.size() && s[nSpecial] != L'"' && s[nSpecial] != L'\'' && s[nSpecial] != L'<' &&
           s[nSpecial] != L'>')
        ++nSpecial;
    if (nSpecial == s.size())
        return;
    const std::wstring sPiece = s.substr(nFrom);
    s.resize(nFrom);
    s += tXMLImportText(sPiece, true, false, true);
}

// The parser's unescaping of character data, then the text rules, into s.
void ImportCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces, bool bEscape,
                      std::wstring& s)
{
    s.clear();
    AppendUTF16(chars, length, s);
    if (std::char_traits<char16_t>::find(chars, length, u'&'))
    {
        ReplaceAll(s, L"&gt;", L">");
        ReplaceAll(s, L"&lt;", L"<");
        ReplaceAll(s, L"&amp;", L"&");
        ReplaceAll(s, L"&apos;", L"'");
        ReplaceAll(s, L"&quot;", L"\"");
    }
    if (!ApplyTextRules(s, bPreserve, bZeroWidthSpaces, bEscape))
        s = tXMLImportText(s, true, false, true);
}
}

std::wstring tXMLImportText(const std::wstring& sText, bool bPreserve, bool bZeroWidthSpaces, bool bEscape)
{
    std::wstring s = sText;
    if (ApplyTextRules(s, bPreserve, bZeroWidthSpaces, bEscape))
        return s;
    std::wstring out;
    out.reserve(s.size() + 16);
    for (wchar_t c : s)
        switch (c)
        {
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        default: out.push_back(c);
        }
    return out;
}

void tAddLoadError(tcIO* pIO, const std::wstring& sText)
{
    if (pIO)
        pIO->AddLoadError(wxString(sText));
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
    for (const std::wstring& sPart : Split(s, L'/'))
        if (sPart == L"..")
            return false;
    return true;
}

std::wstring CXMLEntityResolver::Resolve(const std::wstring& sSystemID) const
{
    if (!IsServableName(sSystemID))
        return std::wstring();
    std::vector<std::wstring> aFolders = CXMLImporter::GetSchemaFolders();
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

std::vector<std::wstring> CXMLImporter::GetSchemaFolders()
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
// The importer object

// The wide form of the element and attribute names met in a file. A file
// uses a few dozen names a million times each; each is converted once and
// then found by its parser text. The names are kept at stable addresses, so
// the map's keys view them.
class tcXMLNameCache
{
public:
    // Null when the name is not known and the cache is full.
    const std::wstring* Find(const tXMLCh* p)
    {
        // The parser hands a name of an element type in the same place each
        // time: a text at the address of the last hit there is compared, not
        // hashed.
        tsRecent& recent = m_aRecent[(reinterpret_cast<uintptr_t>(p) >> 4) % kRecent];
        if (recent.p == p && recent.pName && SameText(p, recent.pName->s16))
            return &recent.pName->s;
        const std::u16string_view sKey(p, Length16(p));
        auto it = m_map.find(sKey);
        if (it != m_map.end())
        {
            recent = tsRecent{p, it->second};
            return &it->second->s;
        }
        // Files whose names never repeat get no cache beyond this.
        if (m_aNames.size() >= kMaxNames)
            return nullptr;
        m_aNames.emplace_back();
        tsName& name = m_aNames.back();
        name.s16.assign(sKey);
        XMLChToString(p, name.s);
        m_map.emplace(std::u16string_view(name.s16), &name);
        recent = tsRecent{p, &name};
        return &name.s;
    }

private:
    static const size_t kMaxNames = 4096;
    static const size_t kRecent = 16;
    struct tsName
    {
        std::u16string s16;
        std::wstring s;
    };
    struct tsRecent
    {
        const tXMLCh* p = nullptr;
        const tsName* pName = nullptr;
    };
    static bool SameText(const tXMLCh* p, const std::u16string& s)
    {
        const size_t n = s.size();
        for (size_t i = 0; i < n; ++i)
            if (p[i] != s[i])
                return false;
        return p[n] == 0;
    }
    std::deque<tsName> m_aNames;
    std::unordered_map<std::u16string_view, const tsName*> m_map;
    tsRecent m_aRecent[kRecent];
};

const std::wstring& CXMLImporter::KnownName(const tXMLCh* p, std::wstring& sScratch)
{
    if (!p)
    {
        sScratch.clear();
        return sScratch;
    }
    if (!m_pNames)
        m_pNames = std::make_unique<tcXMLNameCache>();
    if (const std::wstring* ps = m_pNames->Find(p))
        return *ps;
    XMLChToString(p, sScratch);
    return sScratch;
}

CXMLImporter::CXMLImporter()
{
    tDebugContextEnter(L"XMLImporter");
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

CXMLImporter::~CXMLImporter()
{
    delete static_cast<xc::SAX2XMLReader*>(m_pParser);
    m_pParser = nullptr;
    if (!m_bInitFailed)
        xc::XMLPlatformUtils::Terminate();
    tDebugContextLeave(L"XMLImporter");
}

int CXMLImporter::OpenDatasource(const wchar_t* sPath)
{
    m_sDatasource = sPath ? sPath : L"";
    return 1;
}

wxString CXMLImporter::GetDatasource() { return wxString(m_sDatasource); }

void CXMLImporter::ReadXMLImportOptions(tcProperties* pOptions, const std::wstring& sPath)
{
    if (!pOptions)
        return;
    m_Options.m_sStyleBetween = pOptions->GetString(sPath, L"StyleBetween", L",").ToStdWstring();
    m_Options.m_bAutoSort = pOptions->GetBool(sPath, L"AutoSort", true);
    m_Options.m_bPreferPCDATAToSecondChild = pOptions->GetBool(sPath, L"PreferPCDATAToSecondChild", false);
    m_Options.m_bVisibleLogging = pOptions->GetBool(sPath, L"VisibleLogging", false);
    m_Options.m_bRemoveLeadingWhitespace = pOptions->GetBool(sPath, L"RemoveLeadingWhitespace", false);
    m_Options.m_bCombineEntryLines = pOptions->GetBool(sPath, L"CombineEntryLines", false);
    m_Options.m_bStripEntryTags = pOptions->GetBool(sPath, L"StripEntryTags", false);
}

bool CXMLImporter::CallUpdateProgress(tcInterface* pProgress, const std::wstring& sText)
{
    if (!pProgress)
        return true;
    return pProgress->ICallMethod("UpdateProgress", std::vector<std::wstring>{sText});
}

void CXMLImporter::ThrowSAXException(const std::wstring& sMessage)
{
    const std::u16string s = ToXMLCh(sMessage);
    throw xc::SAXException(s.c_str());
}

int CXMLImporter::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    tcDebugInfo di("xL");
    if (!m_pDoc || m_pDoc->GetDictionary())
    {
        vkLogError(L"XMLImporter:Load: needs an attached document without a root node");
        return -1;
    }
    vkLog(L"XMLImporter:Load:sizeof(XMLCh)=%d", static_cast<int>(sizeof(XMLCh)));
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    CreateEmptyVantorDTD(m_pDoc);
    // The minimal schema leaves its references type unstyled; every type
    // gets its style here, so that nothing needs repair once loaded.
    if (tcElement* pRefs = m_pDoc->GetDTD()->GetElementByID(6))
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
            if (!m_pDoc->GetStyleSet(i)->FindElementStyle(pRefs))
            {
                auto* p = new tcStyleElement;
                p->pElement = pRefs;
                p->sBetween = L",";
                m_pDoc->GetStyleSet(i)->AddStyle(p);
            }
    if (tcElement* pLemma = ElementByName(m_pDoc, L"Lemma"))
    {
        // The schema gave the entry type its style (font, size, paragraph);
        // it is amended in place, since a set holds one style per type.
        for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pSet = m_pDoc->GetStyleSet(i);
            tcStyleElement* p = pSet->FindElementStyle(pLemma);
            if (!p)
            {
                p = new tcStyleElement;
                p->pElement = pLemma;
                pSet->AddStyle(p);
            }
            p->nB = p->nI = p->nU = p->nSup = p->nSub = 0;
            p->sColourF = L"000000";
            p->sColourB = L"FFFFFF";
        }
        if (tcAttribute* pSign = pLemma->FindAttributeByName(L"LemmaSign"))
            for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
                if (tcOrder* pOrder = m_pDoc->GetOrderByIndex(i))
                    pOrder->AddElementOrderAttribute(pLemma, pSign, true);
    }
    m_bNewDocument = true;
    return LoadMerge(nPercent, sMessage);
}

// The parser and its helpers live for one parse and go on every path out.
struct tsParserSet
{
    // First, so that it goes last: the parser returns its memory to it.
    std::unique_ptr<tcBoundedMemoryManager> pMemory;
    std::unique_ptr<xc::SecurityManager> pSecurity;
    std::unique_ptr<CXMLEntityResolver> pResolver;
    std::unique_ptr<tcXMLImportHandler> pHandler;
    void** ppParser = nullptr;
    ~tsParserSet()
    {
        if (ppParser)
        {
            delete static_cast<xc::SAX2XMLReader*>(*ppParser);
            *ppParser = nullptr;
        }
    }
};

int CXMLImporter::LoadMerge(int& /*nPercent*/, wchar_t* /*sMessage*/)
{
    tcDebugInfo di("xM");
    if (m_bInitFailed)
    {
        AddLoadError(tStrFormat(L"Error during initialization! : Exception message is: %s", m_sInitError.c_str()));
        return -1;
    }
    vkLog(L"XMLImporter:LoadMerge:sizeof(XMLCh)=%d", static_cast<int>(sizeof(XMLCh)));
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    if (!m_pDoc)
        return -1;
    // Parser, resolver and handler go on every way out, the user's cancel
    // and the parser's exceptions included; what was read stays.
    tsParserSet set;
    try
    {
        if (!m_pParser)
            CreateParser(set);
        xc::SAX2XMLReader* pParser = static_cast<xc::SAX2XMLReader*>(m_pParser);
        if (m_sDatasource.empty())
            AddLoadError(L"No XML file given.");
        else
        {
            // Room for the node IDs a file of this size may give (a node
            // with an ID takes far more than 32 bytes of the file), so that
            // the records are not copied as they grow; room never filled
            // is never touched.
            const int64_t nBytes = tGetFileSize(wxString(m_sDatasource));
            if (nBytes > 0)
                m_mapNodeIDs.Reserve(static_cast<size_t>(std::min<int64_t>(nBytes / 32, int64_t(1) << 22)));
            const std::u16string sPath = ToXMLCh(m_sDatasource);
            pParser->parse(sPath.c_str());
        }
    }
    catch (const tcXMLLimitExceeded& e)
    {
        m_bLoadIncomplete = true;
        LimitExceeded(XMLChToStringNew(e.getMessage()));
    }
    catch (const xc::SAXException& e)
    {
        m_bLoadIncomplete = true;
        const std::wstring s = XMLChToStringNew(e.getMessage());
        if (s != L"User cancelled")
            AddLoadError(tStrFormat(L"XML parse stopped: %s", s.c_str()));
    }
    catch (const xc::XMLException& e)
    {
        m_bLoadIncomplete = true;
        AddLoadError(tStrFormat(L"XML parse stopped at line %lld : %s", static_cast<long long>(e.getSrcLine()),
                                XMLChToStringNew(e.getMessage()).c_str()));
    }
    catch (const xc::OutOfMemoryException&)
    {
        m_bLoadIncomplete = true;
        ParserOutOfMemory(set);
    }
    catch (const std::exception& e)
    {
        m_bLoadIncomplete = true;
        AddLoadError(tStrFormat(L"XML parse stopped: %S", e.what()));
    }
    FlushText();
    m_aPendingBlanks.clear();
    m_sBlankText.clear();
    if (!m_bDocumentEnded && !m_aReflist.empty())
        ResolveCrossReferences();
    m_Stack.clear();
    m_mapInstanceMatch.clear();
    return m_pDictionary && !m_bParseLimitExceeded ? 0 : -1;
}

void CXMLImporter::LimitExceeded(const std::wstring& sMessage)
{
    AddLoadError(sMessage);
    m_bParseLimitExceeded = true;
}

void CXMLImporter::ParserOutOfMemory(const tsParserSet& set)
{
    if (set.pMemory && set.pMemory->Refused())
        LimitExceeded(tStrFormat(L"Error, the document needs more than %lld MB in the XML parser (entity "
                                 L"references), parsing abandoned",
                                 static_cast<long long>(set.pMemory->Cap() / (1024 * 1024))));
    else
        AddLoadError(L"XML parse stopped: out of memory");
}

bool CXMLImporter::ParseDatasource(std::wstring& sStopped)
{
    sStopped.clear();
    tsParserSet set;
    try
    {
        if (!m_pParser)
            CreateParser(set);
        if (m_sDatasource.empty())
        {
            AddLoadError(L"No XML file given.");
            return false;
        }
        const std::u16string sPath = ToXMLCh(m_sDatasource);
        static_cast<xc::SAX2XMLReader*>(m_pParser)->parse(sPath.c_str());
        return true;
    }
    catch (const tcXMLLimitExceeded& e)
    {
        sStopped = XMLChToStringNew(e.getMessage());
        LimitExceeded(sStopped);
    }
    catch (const xc::SAXException& e)
    {
        sStopped = XMLChToStringNew(e.getMessage());
    }
    catch (const xc::XMLException& e)
    {
        AddLoadError(tStrFormat(L"XML parse stopped at line %lld : %s", static_cast<long long>(e.getSrcLine()),
                                XMLChToStringNew(e.getMessage()).c_str()));
    }
    catch (const xc::OutOfMemoryException&)
    {
        ParserOutOfMemory(set);
    }
    catch (const std::exception& e)
    {
        AddLoadError(tStrFormat(L"XML parse stopped: %S", e.what()));
    }
    return false;
}

void CXMLImporter::CreateParser(tsParserSet& set)
{
    // Expanded text may reach ten times the file, and at least 10 MB.
    const int64_t nBytes = m_sDatasource.empty() ? 0 : tGetFileSize(wxString(m_sDatasource));
    const uint64_t nTextLimit =
        std::max<uint64_t>(kMinExpansionLimit, static_cast<uint64_t>(std::max<int64_t>(nBytes, 0)) * kExpansionFactor);
    // The parser's buffers double as they grow: room for twice the limit in
    // UTF-16, beyond its own tables.
    const uint64_t nMemory = kParserMemoryReserve + nTextLimit * 2 * sizeof(XMLCh);
    set.pMemory = std::make_unique<tcBoundedMemoryManager>(
        static_cast<size_t>(std::min<uint64_t>(nMemory, std::numeric_limits<size_t>::max() / 2)));
    xc::SAX2XMLReader* pParser = xc::XMLReaderFactory::createXMLReader(set.pMemory.get(), nullptr);
    m_pParser = pParser;
    set.ppParser = &m_pParser;
    std::wstring sFolder;
    if (!m_sDatasource.empty())
        sFolder = wxFileName(m_sDatasource).GetPath().ToStdWstring();
    set.pResolver = std::make_unique<CXMLEntityResolver>(sFolder);
    set.pHandler = std::make_unique<tcXMLImportHandler>(this, *set.pResolver, nTextLimit);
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
    set.pSecurity = std::make_unique<xc::SecurityManager>();
    set.pSecurity->setEntityExpansionLimit(kEntityExpansionLimit);
    pParser->setProperty(xc::XMLUni::fgXercesSecurityManager, set.pSecurity.get());
    pParser->setContentHandler(set.pHandler.get());
    pParser->setErrorHandler(set.pHandler.get());
    pParser->setDTDHandler(set.pHandler.get());
    pParser->setLexicalHandler(set.pHandler.get());
    pParser->setDeclarationHandler(set.pHandler.get());
}

// ---------------------------------------------------------------------------
// Diagnostics

void CXMLImporter::warning(const tsXMLParseProblem& p)
{
    AddLoadError(tStrFormat(L"Warning in file %s at line %lld , column %lld : %s", p.sSystemID.c_str(), p.nLine,
                        p.nColumn, p.sMessage.c_str()));
}

void CXMLImporter::error(const tsXMLParseProblem& p)
{
    AddLoadError(tStrFormat(L"Error in file %s at line %lld , column %lld : %s", p.sSystemID.c_str(), p.nLine,
                        p.nColumn, p.sMessage.c_str()));
}

void CXMLImporter::fatalError(const tsXMLParseProblem& p)
{
    AddLoadError(tStrFormat(L"Fatal error in file %s at line %lld , column %lld : %s", p.sSystemID.c_str(), p.nLine,
                        p.nColumn, p.sMessage.c_str()));
    m_bStopParsing = true;
    m_bLoadIncomplete = true;
}

// ---------------------------------------------------------------------------
// Text

tcNode* CXMLImporter::CurrentParent() const { return m_Stack.empty() ? m_pCurrentEntry : m_Stack.back().pNode; }

void CXMLImporter::AddText(tcNode* pParent, const std::wstring& sText)
{
    // The parser delivers text in pieces (entity by entity); they are joined
    // here and stored once, so a long text costs its length, not its square.
    if (m_pPendingTextParent != pParent)
        FlushText();
    m_pPendingTextParent = pParent;
    m_sPendingText += sText;
}

void CXMLImporter::FlushText()
{
    tcNode* pParent = m_pPendingTextParent;
    m_pPendingTextParent = nullptr;
    if (!pParent || m_sPendingText.empty())
    {
        m_sPendingText.clear();
        return;
    }
    const unsigned n = pParent->GetNumChildren();
    tcNode* pLast = n ? pParent->GetChild(static_cast<int>(n - 1)) : nullptr;
    if (pLast && pLast->GetClassType() == NODE_TEXTNODE)
    {
        tcText* pText = static_cast<tcText*>(pLast);
        std::wstring s = pText->GetText() ? pText->GetText() : L"";
        s += m_sPendingText;
        pText->SetText(s.c_str());
    }
    else
    {
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        // A node not yet in the tree: its text is copied by length, with no
        // event before the insertion announces it.
        if (m_sPendingText.size() < UINT_MAX)
            pText->SetTextWithLen(m_sPendingText.data(), static_cast<unsigned>(m_sPendingText.size()));
        else
            pText->SetText(m_sPendingText.c_str());
        pParent->AddChildLast(pText);
    }
    m_sPendingText.clear();
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::AddCDATA(tcNode* pParent, const std::wstring& sText)
{
    FlushText();
    tcCDATA* pNode = static_cast<tcCDATA*>(m_pDoc->AllocateCDataNode());
    pNode->SetText(sText.c_str());
    pParent->AddChildLast(pNode);
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::characters(const tXMLCh* chars, size_t length)
{
    if (m_bStopParsing)
        return;
    tcNode* pParent = CurrentParent();
    const bool bInEntry = (m_nState == 3 || m_nState == 4) && pParent;
    if (m_bInCDATA)
    {
        if (!bInEntry)
            return;
        if (m_bInterchangeText && !CurrentMixed())
            MarkCurrentMixed();
        std::wstring s;
        AppendUTF16(chars, length, s);
        AddCDATA(pParent, s);
        return;
    }
    if (!bInEntry)
        return;
    bool bPreserve = !m_abPreserveSpace.empty() && m_abPreserveSpace.back();
    if (m_bInterchangeText)
    {
        if (!CurrentMixed())
        {
            // Indentation, unless text follows in the same element.
            if (!bPreserve && OnlyBlanks(chars, length))
            {
                const size_t nIndex = pParent->GetNumChildren();
                if (!m_aPendingBlanks.empty() && m_aPendingBlanks.back().pParent == pParent &&
                    m_aPendingBlanks.back().nIndex == nIndex)
                    m_aPendingBlanks.back().nLength += length;
                else
                    m_aPendingBlanks.push_back({pParent, nIndex, m_sBlankText.size(), length});
                m_sBlankText.append(chars, length);
                return;
            }
            MarkCurrentMixed();
        }
        bPreserve = true;
    }
    // The indentation between elements is most of the character data.
    else if (!bPreserve && OnlyDroppedBreaks(chars, length))
        return;
    // Converted straight onto the text joined so far. Another parent's text
    // is stored first, as AddText would; every start and end tag stores it
    // anyway, so doing so for a piece that turns out empty changes nothing.
    if (m_pPendingTextParent != pParent)
        FlushText();
    m_pPendingTextParent = pParent;
    AppendImportedCharacters(chars, length, bPreserve, m_bZeroWidthSpaces, m_bEscapeText, m_sPendingText);
}

bool CXMLImporter::CurrentMixed() const
{
    return m_Stack.empty() ? m_bEntryMixed || m_bEntryInline : m_Stack.back().bMixed || m_Stack.back().bInline;
}

void CXMLImporter::MarkCurrentMixed()
{
    if (m_Stack.empty())
        m_bEntryMixed = true;
    else
        m_Stack.back().bMixed = true;
    InsertBlanks(CurrentParent());
}

void CXMLImporter::InsertBlanks(tcNode* pParent)
{
    size_t nFirst = m_aPendingBlanks.size();
    while (nFirst > 0 && m_aPendingBlanks[nFirst - 1].pParent == pParent)
        --nFirst;
    if (nFirst == m_aPendingBlanks.size())
        return;
    // Each goes where it was met; those before it have moved it on.
    size_t k = 0;
    for (size_t i = nFirst; i < m_aPendingBlanks.size(); ++i, ++k)
    {
        const tsPendingBlank& b = m_aPendingBlanks[i];
        std::wstring sText;
        AppendUTF16(m_sBlankText.data() + b.nOffset, b.nLength, sText);
        tcText* pText = static_cast<tcText*>(m_pDoc->AllocateTextNode());
        pText->SetTextWithLen(sText.data(), static_cast<unsigned>(sText.size()));
        const size_t nAt = b.nIndex + k;
        if (nAt >= pParent->GetNumChildren())
            pParent->AddChildLast(pText);
        else
            pParent->InsertChild(static_cast<int>(nAt), pText);
    }
    m_sBlankText.resize(m_aPendingBlanks[nFirst].nOffset);
    m_aPendingBlanks.resize(nFirst);
    if (pParent->GetElement() && !pParent->GetElement()->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pParent->GetElement());
}

void CXMLImporter::CloseBlanks(tcNode* pParent)
{
    if (m_aPendingBlanks.empty() || m_aPendingBlanks.back().pParent != pParent)
        return;
    // Whitespace that is all an element holds is its text.
    if (pParent->GetNumChildren() == 0)
    {
        InsertBlanks(pParent);
        return;
    }
    size_t nFirst = m_aPendingBlanks.size();
    while (nFirst > 0 && m_aPendingBlanks[nFirst - 1].pParent == pParent)
        --nFirst;
    m_sBlankText.resize(m_aPendingBlanks[nFirst].nOffset);
    m_aPendingBlanks.resize(nFirst);
}

tcElement* CXMLImporter::EnsureOtherEntryType(const std::wstring& sName)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sType = OtherEntryTypeName(sName);
    if (tcElement* p = pDTD->FindElementByName(sType))
        return p->GetClass() == NODE_ENTRY ? p : nullptr;
    const unsigned nID = FreeTypeID(pDTD);
    tcElement* pElement = AddTypeWithStyle(m_pDoc, sType, NODE_ENTRY, nID, m_Options.m_sStyleBetween);
    if (!pElement)
        return nullptr;
    if (tcElement* pSection = pDTD->GetElementByID(2))
        if (!HasChildRelation(pSection, pElement))
        {
            pSection->AddChildElement(pElement, CHILD_ZEROORMORE, 0);
            AddToOrders(m_pDoc, pSection, pElement);
        }
    return pElement;
}

void CXMLImporter::startCDATA()
{
    if (m_bImportCDATA)
        m_bInCDATA = true;
}

void CXMLImporter::endCDATA()
{
    if (m_bImportCDATA)
        m_bInCDATA = false;
}

void CXMLImporter::endDocument()
{
    tcDebugInfo di("xEnd");
    FlushText();
    ResolveCrossReferences();
    m_bDocumentEnded = true;
}

// ---------------------------------------------------------------------------
// Declarations

void CXMLImporter::ClearPendingMetadata()
{
    m_pnPendingDataType.reset();
    m_psPendingListName.reset();
    m_pnPendingDefaultType.reset();
    m_pbPendingRightToLeft.reset();
}

void CXMLImporter::startDTD(const tXMLCh* name, const tXMLCh*, const tXMLCh*)
{
    if (XMLChToStringNew(name) == L"kelvonilexicon")
        m_bNativeFormat = true;
}

void CXMLImporter::comment(const tXMLCh* chars, size_t length)
{
    std::wstring s;
    AppendUTF16(chars, length, s);
    if (s.find(L'&') != std::wstring::npos)
    {
        ReplaceAll(s, L"&gt;", L">");
        ReplaceAll(s, L"&lt;", L"<");
        ReplaceAll(s, L"&amp;", L"&");
        ReplaceAll(s, L"&apos;", L"'");
        ReplaceAll(s, L"&quot;", L"\"");
    }
    if (Contains(s, L"ExportListValuesByText: ON"))
    {
        m_bListValuesByText = true;
        return;
    }
    if (Contains(s, L"UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON"))
    {
        m_bZeroWidthSpaces = true;
        return;
    }
    if (!Contains(s, L"ATTDATA"))
        return;
    ClearPendingMetadata();
    s = Trim(s);
    wxArrayString aFields;
    // The quotes arrive already unescaped, so a list name with a comma is
    // read as one quoted field.
    tStrTok(s.c_str(), aFields, L",", L"\"");
    if (aFields.size() != 4)
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with too many or too few values '%s' - ignored.", s.c_str()));
        return;
    }
    const std::wstring sType = aFields[0].ToStdWstring();
    for (size_t i = 0; i < 6; ++i)
        if (Contains(sType, kDataTypes[i]))
        {
            m_pnPendingDataType = std::make_unique<unsigned>(kDataTypeValues[i]);
            break;
        }
    if (!m_pnPendingDataType)
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid Data type '%s'- ignored.", s.c_str()));
        return;
    }
    std::wstring sList = Trim(aFields[1].ToStdWstring());
    if (sList == L"NONE")
        sList.clear();
    m_psPendingListName = std::make_unique<std::wstring>(sList);
    const std::wstring sDefault = aFields[2].ToStdWstring();
    for (unsigned i = 0; i < 13; ++i)
        if (Contains(sDefault, kDefaultKinds[i]))
        {
            m_pnPendingDefaultType = std::make_unique<unsigned>(i);
            break;
        }
    if (!m_pnPendingDefaultType)
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid type '%s' - ignored.", s.c_str()));
        ClearPendingMetadata();
        return;
    }
    const std::wstring sDir = aFields[3].ToStdWstring();
    if (Contains(sDir, L"ltr"))
        m_pbPendingRightToLeft = std::make_unique<bool>(false);
    else if (Contains(sDir, L"rtl"))
        m_pbPendingRightToLeft = std::make_unique<bool>(true);
    else
    {
        AddLoadError(tStrFormat(L"ATTLIST Metadata with Invalid text orientation value '%s'- ignored.", s.c_str()));
        ClearPendingMetadata();
    }
}

void CXMLImporter::internalEntityDecl(const tXMLCh* name, const tXMLCh* value)
{
    const std::wstring sName = XMLChToStringNew(name);
    // Parameter entities are the DTD's own business.
    if (sName == kListSeparatorEntity || sName.empty() || sName[0] == L'%')
        return;
    const std::wstring sValue = XMLChToStringNew(value);
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return;
    for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
    {
        tcEntity* p = pDTD->GetEntity(static_cast<int>(i));
        if (p && p->GetEntity() && sName == p->GetEntity())
        {
            if (m_bNewDocument)
                p->SetValue(sValue.c_str());
            return;
        }
    }
    pDTD->AddEntity(sName.c_str(), sValue.c_str());
}

void CXMLImporter::ReadModelFields(tcElement* pElement, const std::vector<std::wstring>& aFields, bool bPCDATA)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sName = pElement->GetName();
    for (const std::wstring& sField : aFields)
    {
        if (sField.empty())
            continue;
        if (!pDTD->FindElementByName(sName))
        {
            AddLoadError(tStrFormat(L"Error in DTD - element (%s) is meant to have parent element(%s) but no such "
                                L"parent element exists, so it will not be added",
                                sField.c_str(), sName.c_str()));
            return;
        }
        const std::wstring sBare = sField.substr(0, sField.size() - 1);
        const std::wstring sBareOrWhole = bPCDATA ? sField : sBare;
        if (sBareOrWhole == L"reftypegroup" || sBareOrWhole == L"reflemma" || sBare == L"reftypegroup" ||
            sBare == L"reflemma")
        {
            m_sReferencesElement = sName;
            if (pElement->GetID() == 6)
                continue;
            tcElement* pOld = pDTD->GetElementByID(6);
            if (m_bNewDocument && sName != L"References")
            {
                if (pOld && pOld != pElement)
                    DeleteElementHelper(m_pDoc, 6);
                // Looked up again: the deletion may have reshaped the schema.
                if (tcElement* pNew = pDTD->FindElementByName(sName))
                {
                    pNew->SetID(6);
                    pNew->SetClass(NODE_REFERENCES);
                    pNew->EnableFlags(ELEMENTFLAG_NODELETE);
                }
            }
            // On a merge the open schema keeps its container type; the
            // file's container name maps onto it.
            continue;
        }
        if (bPCDATA)
        {
            EnsureElementType(m_pDoc, sField, pElement, nullptr, CHILD_ZEROORMORE);
            continue;
        }
        const wchar_t cLast = sField.back();
        teChildRelationConstraint e = CHILD_ONE;
        std::wstring sChild = sField;
        if (cLast == L'*')
            e = CHILD_ZEROORMORE;
        else if (cLast == L'+')
            e = CHILD_ONEORMORE;
        else if (cLast == L'?')
            e = CHILD_ZEROORONE;
        if (e != CHILD_ONE)
            sChild = sBare;
        if (!sChild.empty())
            EnsureElementType(m_pDoc, sChild, pElement, nullptr, e);
    }
}

void CXMLImporter::ReadContentModel(tcElement* pElement, const std::wstring& sModel)
{
    if (!pElement || sModel == L"EMPTY")
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    const std::wstring sName = pElement->GetName();
    auto ExistsCheck = [&](const std::wstring& sField) {
        if (pDTD->FindElementByName(sName))
            return true;
        AddLoadError(tStrFormat(L"Error in DTD - element (%s) is meant to have parent element(%s) but no such parent "
                            L"element exists, so it will not be added",
                            sField.c_str(), sName.c_str()));
        return false;
    };
    if (Contains(sModel, L"#PCDATA"))
    {
        tEnsureElementAllowsPCDATA(m_pDoc, pElement);
        std::wstring s = sModel.size() > 9 ? sModel.substr(8, sModel.size() - 9) : std::wstring();
        s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t c) { return c == L'(' || c == L')'; }), s.end());
        for (const std::wstring& sField : Split(s, L'|'))
        {
            if (sField.empty())
                continue;
            if (!ExistsCheck(sField))
                return;
            EnsureElementType(m_pDoc, sField, pElement, nullptr, CHILD_ZEROORMORE);
        }
        return;
    }
    tsModelGroup root;
    root.Build(sModel, 64);
    std::vector<const tsModelGroup*> aVisit = {&root};
    root.Leaves(aVisit);
    for (const tsModelGroup* pGroup : aVisit)
    {
        const std::wstring& sText = pGroup->sText;
        if (sText.empty())
            continue;
        const bool bChoice = Contains(sText, L"|");
        if (bChoice)
            tEnsureElementAllowsPCDATA(m_pDoc, pElement);
        for (std::wstring sField : Split(sText, bChoice ? L'|' : L','))
        {
            sField = Trim(sField);
            if (sField.empty())
                continue;
            if (!ExistsCheck(sField))
                return;
            teChildRelationConstraint e = bChoice ? CHILD_ZEROORMORE : CHILD_ONE;
            const wchar_t c = sField.back();
            if (c == L'*' || c == L'+' || c == L'?')
            {
                if (!bChoice)
                    e = c == L'*' ? CHILD_ZEROORMORE : c == L'+' ? CHILD_ONEORMORE : CHILD_ZEROORONE;
                sField.pop_back();
            }
            if (sField.empty())
                continue;
            EnsureElementType(m_pDoc, sField, pElement, nullptr, e);
        }
    }
}

void CXMLImporter::elementDecl(const tXMLCh* name, const tXMLCh* model)
{
    if (m_bIgnoreElementDecls || !m_pDoc)
        return;
    const std::wstring sName = XMLChToStringNew(name);
    const std::wstring sModel = XMLChToStringNew(model);
    tcDTD* pDTD = m_pDoc->GetDTD();
    auto Rename = [&](unsigned nID, const std::wstring& sTo) {
        tcElement* p = pDTD->GetElementByID(nID);
        tcElement* pHolder = pDTD->FindElementByName(sTo);
        // Never two types of one name: on a merge the open schema's type of
        // that name stays as it is.
        if (p && (!pHolder || pHolder == p))
            p->SetName(sTo.c_str());
    };
    if (!m_bNativeFormat)
    {
        if (!m_psDictionaryElement)
        {
            m_psDictionaryElement = std::make_unique<std::wstring>(sName);
            Rename(1, sName);
        }
        else if (!m_psLanguageElement)
        {
            m_psLanguageElement = std::make_unique<std::wstring>(sName);
            Rename(2, sName);
        }
        else
            ReadContentModel(EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE), sModel);
        return;
    }
    if (sName == L"kelvonilexicon")
    {
        const std::vector<std::wstring> a = Split(sModel, L',');
        if (a.empty() || a.back().empty())
            return;
        const std::wstring sDict = a.back().substr(0, a.back().size() - 1);
        m_psDictionaryElement = std::make_unique<std::wstring>(sDict);
        Rename(1, sDict);
        return;
    }
    auto Cut = [](const std::wstring& s) { return s.size() >= 3 ? s.substr(1, s.size() - 3) : std::wstring(); };
    if (m_psDictionaryElement && sName == *m_psDictionaryElement)
    {
        m_psLanguageElement = std::make_unique<std::wstring>(Cut(sModel));
        Rename(2, *m_psLanguageElement);
        return;
    }
    if (m_psLanguageElement && sName == *m_psLanguageElement)
    {
        m_psEntryElement = std::make_unique<std::wstring>(Cut(sModel));
        Rename(4, *m_psEntryElement);
        return;
    }
    if (sName == L"reftypegroup" || sName == L"reference" || sName == L"reflemma" || sName == L"refsense")
        return;
    if (!m_psEntryElement)
        return;
    tcElement* pElement = EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE);
    if (!pElement || sModel == L"EMPTY")
        return;
    if (!Contains(sModel, L"#PCDATA"))
    {
        std::wstring s = sModel.empty() ? sModel : sModel.substr(1);
        s.erase(std::remove(s.begin(), s.end(), L')'), s.end());
        ReadModelFields(pElement, Split(s, L','), false);
        return;
    }
    tEnsureElementAllowsPCDATA(m_pDoc, pElement);
    const std::wstring s = sModel.size() >= 10 ? sModel.substr(8, sModel.size() - 10) : std::wstring();
    ReadModelFields(pElement, Split(s, L'|'), true);
}

void CXMLImporter::attributeDecl(const tXMLCh* eName, const tXMLCh* aName, const tXMLCh* type, const tXMLCh* mode,
                                 const tXMLCh* value)
{
    if (m_bIgnoreAttributeDecls || !m_pDoc)
        return;
    std::wstring sElement;
    XMLChToWString(eName, sElement);
    const std::wstring sAttr = XMLChToStringNew(aName);
    const std::wstring sType = XMLChToStringNew(type);
    const std::wstring sMode = XMLChToStringNew(mode);
    const std::wstring sValue = XMLChToStringNew(value);
    tcElement* pElement = ElementByName(m_pDoc, sElement);
    const std::wstring sEntryName = m_psEntryElement ? *m_psEntryElement : std::wstring(L"Lemma");
    auto EntryIDs = [&](tcAttribute* pAttr) {
        if (!pAttr || sElement != sEntryName)
            return;
        if (sAttr == L"HomonymNumber" || sAttr == L"homónimo_nro")
        {
            pAttr->SetID(6);
            pAttr->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
        }
        else if (sAttr == L"pronunciation" || sAttr == L"pronunciación")
            pAttr->SetID(2);
        else if (sAttr == L"etimology" || sAttr == L"etimología")
            pAttr->SetID(5);
    };
    if (m_pnPendingDataType && m_psPendingListName && m_pnPendingDefaultType && m_pbPendingRightToLeft)
    {
        if (pElement)
        {
            unsigned nID = 0;
            if ((sAttr == L"definición" && sElement == L"Definición") ||
                (sAttr == L"enunciado_sublema" && sElement == L"Sublema"))
                nID = 1;
            else if (sAttr == L"homónimo_nro" && m_bNewDocument)
                if (tcAttribute* pOld = pElement->FindAttributeByName(L"HomonymNumber"))
                    DeleteAttributeHelper(m_pDoc, pElement->GetID(), pOld->GetID());
            if (nID && pElement->FindAttributeByID(nID) && !pElement->FindAttributeByName(sAttr.c_str()))
                nID = 0;
            tcAttribute* pAttr = tCreateAttribute(m_pDoc, pElement, sAttr.c_str(),
                                                  static_cast<teDefaultType>(*m_pnPendingDefaultType),
                                                  static_cast<teType>(*m_pnPendingDataType), false, nID);
            if (pAttr && m_bNewDocument)
            {
                pAttr->SetType(static_cast<teType>(*m_pnPendingDataType));
                pAttr->SetDefaultType(static_cast<teDefaultType>(*m_pnPendingDefaultType));
            }
            EntryIDs(pAttr);
            if (pAttr && !m_psPendingListName->empty())
            {
                auto p = std::make_unique<SPendingAttributeList>();
                p->pAttribute = pAttr;
                p->sListName = *m_psPendingListName;
                m_aPendingAttributeLists.push_back(std::move(p));
            }
            if (pAttr && value)
                pAttr->SetDefault(sValue.c_str());
            if (pAttr && *m_pbPendingRightToLeft)
                pAttr->EnableFlags(ATTRFLAG_RTL);
        }
        else
            AddLoadError(tStrFormat(L"Warning dtd attribute (%s) specified for element (%s) but no such element "
                                L"specified in dtd - attribute will not be added",
                                sAttr.c_str(), sElement.c_str()));
        ClearPendingMetadata();
        return;
    }
    if (m_bNativeFormat)
    {
        if (sAttr == m_sIDAttributeName)
            return;
        bool bAfterFormat = true;
        if (m_bSkipFormatAttributes)
        {
            if (!m_psDictionaryElement || sElement != *m_psDictionaryElement)
                return;
            m_bSkipFormatAttributes = false;
            bAfterFormat = false;
        }
        if (!pElement)
            return;
        tcAttribute* pAttr =
            tCreateAttribute(m_pDoc, pElement, sAttr.c_str(), DefaultKindFromMode(sMode), ATTR_CDATA, false, 0);
        if (bAfterFormat)
            EntryIDs(pAttr);
        return;
    }
    if (!pElement)
    {
        AddLoadError(
            tStrFormat(L"Could not add attribute [%s] as element [%s] does not exist", sAttr.c_str(), sElement.c_str()));
        return;
    }
    tcAttribute* pAttr =
        tCreateAttribute(m_pDoc, pElement, sAttr.c_str(), DefaultKindFromMode(sMode), ATTR_CDATA, false, 0);
    if (!pAttr)
        return;
    static const wchar_t* const s_aPlain[] = {L"CDATA",  L"NMTOKEN", L"NMTOKENS", L"ID",      L"IDREF",
                                              L"IDREFS", L"ENTITY",  L"ENTITIES", L"NOTATION"};
    bool bPlain = false;
    for (const wchar_t* s : s_aPlain)
        bPlain = bPlain || sType == s;
    if (!bPlain && sType.size() >= 2)
    {
        tcDTD* pDTD = m_pDoc->GetDTD();
        tcAttrList* pList = tEnsureListExists(pDTD, (sElement + L"_" + sAttr).c_str());
        if (pAttr->GetType() == ATTR_CDATA && !pAttr->GetList())
        {
            pAttr->SetType(ATTR_LIST);
            pAttr->SetList(pList);
        }
        for (const std::wstring& sItem : Split(sType.substr(1, sType.size() - 2), L'|'))
            if (!sItem.empty() && pList->FindByText(sItem.c_str()) == 0)
                Helper_AddListItem(pDTD, pList, sItem.c_str());
    }
    if (!sValue.empty())
        pAttr->SetDefault(sValue.c_str());
    EntryIDs(pAttr);
}

// ---------------------------------------------------------------------------
// Element types and attribute values

tcElement* CXMLImporter::EnsureElementType(tcDocument* pDoc, const std::wstring& sName, tcElement* pParent,
                                           tcNode* pInstanceParent, teChildRelationConstraint eConstraint)
{
    if (!pDoc || !pDoc->GetDTD() || sName.empty())
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pElement = pDTD->FindElementByName(sName);
    if (!pElement)
    {
        int nClass = NODE_NODE;
        unsigned nID = 0;
        if (pDTD->GetNumElements() == 0)
        {
            nID = 1;
            nClass = NODE_DICTIONARY;
        }
        else if (sName == L"Sense" || sName == L"Acepción")
            nID = 5;
        else if (sName == L"Example" || sName == L"Ejemplo")
            nID = 9;
        else if (sName == L"Subentry" || sName == L"Combination" || sName == L"Sublema")
        {
            nID = 7;
            nClass = NODE_SUBENTRY;
        }
        else if (sName == L"Definition" || sName == L"Definición")
            nID = 10;
        else if (sName == L"TE")
            nID = 8;
        // A fixed ID that another type already holds would make two types
        // of one ID.
        if (nID == 0 || pDTD->GetElementByID(nID))
        {
            nID = FreeTypeID(pDTD);
            if (nClass == NODE_DICTIONARY)
                nClass = NODE_NODE;
        }
        if (m_Options.m_bVisibleLogging)
            vkLogVisibleWarning(pInstanceParent ? L"Adding new element to the DTD (from encountering an instance): %s"
                                                : L"Adding new element to the DTD: %s",
                                sName.c_str());
        pElement = AddTypeWithStyle(pDoc, sName, nClass, nID, m_Options.m_sStyleBetween);
        if (!pElement)
            return nullptr;
    }
    if (!pParent)
        return pElement;
    if (!pInstanceParent)
    {
        if (HasChildRelation(pParent, pElement))
            return pElement;
        pParent->AddChildElement(pElement, eConstraint, 0);
        if (m_Options.m_bVisibleLogging)
            vkLogVisibleWarning(L"Adding a child relation: %s->%s [%s]", pParent->GetName(), sName.c_str(), L"-");
        AddToOrders(pDoc, pParent, pElement);
        return pElement;
    }
    bool bAccepted = pParent->AllowsPCDATA() && HasChildRelation(pParent, pElement);
    if (!bAccepted && !pParent->AllowsPCDATA())
    {
        const unsigned nRelations = pParent->GetNumChildren();
        // Children are only appended during a load and relations only added
        // at the end, so the match of the children seen so far holds; a
        // parent with many children is not matched again from the start.
        // A parent with few is matched afresh, which costs less than
        // keeping its match (most parents have one or two children).
        const std::vector<tcNode*>& aChildren = pInstanceParent->GetChildren();
        tsInstanceMatch mFresh;
        tsInstanceMatch& m =
            aChildren.size() < kKeptMatchChildren ? mFresh : m_mapInstanceMatch[pInstanceParent];
        if (!m.bMatched || m.nChildren > aChildren.size())
            m = tsInstanceMatch();
        unsigned r = m.nRelation;
        bool bMatched = true;
        for (size_t i = m.nChildren; i < aChildren.size(); ++i)
        {
            tcNode* pChild = aChildren[i];
            if (!pChild->GetElement())
                continue;
            while (r < nRelations && pParent->GetChildElement(static_cast<int>(r)) != pChild->GetElement())
                ++r;
            if (r >= nRelations)
            {
                bMatched = false;
                break;
            }
        }
        m.nChildren = aChildren.size();
        m.nRelation = r;
        m.bMatched = bMatched;
        if (bMatched)
            for (unsigned k = r; k < nRelations && !bAccepted; ++k)
                bAccepted = pParent->GetChildElement(static_cast<int>(k)) == pElement;
    }
    if (!bAccepted && m_Options.m_bPreferPCDATAToSecondChild && HasChildRelation(pParent, pElement))
    {
        if (!pParent->AllowsPCDATA())
        {
            if (m_Options.m_bVisibleLogging)
                vkLogVisibleWarning(L"[Setting:PreferPCDATAToSecondChild] Enabling PCDATA on element to "
                                    L"accommodation possible child element order inconsistency: %s->%s",
                                    pParent->GetName(), sName.c_str());
            pParent->EnableFlags(ELEMENTFLAG_PCDATA);
            for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
                if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
                    pOrder->AddElementOrderPCDATA(pParent, true);
        }
        bAccepted = true;
    }
    if (bAccepted)
        return pElement;
    pParent->AddChildElement(pElement, eConstraint, 0);
    if (m_Options.m_bVisibleLogging)
        vkLogVisibleWarning(L"Adding a (possibly additional) child relation from an instance (this might indicate an "
                            L"element ordering inconsistency between DTD and data being imported): %s->%s [%s]",
                            pParent->GetName(), sName.c_str(), NodeEntryLemma(pInstanceParent).c_str());
    AddToOrders(pDoc, pParent, pElement);
    return pElement;
}

void CXMLImporter::SetAttributeFromText(tcNode* pNode, const std::wstring& sAttribute, const std::wstring& sText)
{
    if (!pNode || !pNode->GetElement())
        return;
    tcAttribute* pAttr = pNode->GetElement()->FindAttributeByName(sAttribute.c_str());
    if (!pAttr)
        return;
    SetAttributeValue(pNode, pAttr, sAttribute, sText);
}

void CXMLImporter::SetAttributeValue(tcNode* pNode, tcAttribute* pAttr, const std::wstring& sAttribute,
                                     const std::wstring& sText)
{
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : pNode->GetDTD();
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        pNode->SetAttributeS(pAttr, sText.c_str());
        break;
    case ATTR_NDATA:
    {
        std::wstring s = sText;
        s.erase(std::remove(s.begin(), s.end(), L','), s.end());
        pNode->SetAttributeI(pAttr, ReadNumber(s));
        break;
    }
    case ATTR_LIST:
    {
        tcAttrList* pList = pAttr->GetList();
        if (sText.empty() || !pList)
            break;
        if (!m_bListValuesByText && tIsWholeNumber(sText))
        {
            const int nID = ReadNumber(sText);
            if (nID != 0 && pList->GetIndexFromID(nID) < 0)
            {
                AddLoadError(tStrFormat(L"Attribute (%s)  has list item id (%d) that does not exist, it will be set to "
                                    L"empty",
                                    sAttribute.c_str(), nID));
                pNode->SetAttributeListID(pAttr, 0);
            }
            else
                pNode->SetAttributeListID(pAttr, static_cast<unsigned>(nID));
            break;
        }
        unsigned nID = pList->FindByText(sText.c_str());
        if (nID == 0)
            nID = Helper_AddListItem(pDTD, pList, sText.c_str());
        pNode->SetAttributeListID(pAttr, nID);
        break;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        tcAttrList* pList = pAttr->GetList();
        if (sText.empty() || !pList)
            break;
        // The parser expands the separator entity to its declared value, so
        // the value arrives joined by ";"; the reference itself is split too
        // for text that did not come through the parser.
        std::wstring sJoined = sText;
        ReplaceAll(sJoined, kListSeparatorRef, L";");
        size_t nFrom = 0;
        while (nFrom <= sJoined.size())
        {
            size_t nAt = sJoined.find(L';', nFrom);
            if (nAt == std::wstring::npos)
                nAt = sJoined.size();
            const std::wstring sPart = sJoined.substr(nFrom, nAt - nFrom);
            nFrom = nAt + 1;
            if (sPart.empty())
                continue;
            if (!m_bListValuesByText && tIsWholeNumber(sPart))
            {
                const int nID = ReadNumber(sPart);
                if (nID == 0)
                    continue;
                if (pList->GetIndexFromID(nID) < 0)
                {
                    AddLoadError(tStrFormat(L"Attribute (%s)  has list item id (%d) that does not exist, it will be set "
                                        L"to empty",
                                        sAttribute.c_str(), nID));
                    continue;
                }
                if (!pNode->HasAttributeListID(pAttr, static_cast<unsigned>(nID)))
                    pNode->AddAttributeListID(pAttr, static_cast<unsigned>(nID));
                continue;
            }
            unsigned nID = pList->FindByText(sPart.c_str());
            if (nID == 0)
                nID = Helper_AddListItem(pDTD, pList, sPart.c_str());
            if (!pNode->HasAttributeListID(pAttr, nID))
                pNode->AddAttributeListID(pAttr, nID);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The native element reader

void CXMLImporter::AbandonParsing(const std::wstring& sError)
{
    AddLoadError(sError);
    m_bLoadIncomplete = true;
    m_bStopParsing = true;
}

void CXMLImporter::OpenSpaceScope(const std::wstring& sValue)
{
    if (sValue == L"preserve")
        m_abPreserveSpace.push_back(true);
    else if (sValue == L"default")
        m_abPreserveSpace.push_back(false);
    else
    {
        m_abScopePushed.push_back(false);
        return;
    }
    m_abScopePushed.push_back(true);
}

void CXMLImporter::KeepIDAbove(unsigned nID)
{
    tcIDAssigner* pAssigner = m_pDoc ? m_pDoc->GetIDAssigner() : nullptr;
    if (pAssigner && pAssigner->m_nNextID <= nID && nID < UINT_MAX)
        pAssigner->m_nNextID = nID + 1;
}

void CXMLImporter::ProgressStep()
{
    ++m_nElementsLoaded;
    const int32_t n = m_nElementsSinceProgress++;
    if (n < kProgressInterval)
        return;
    m_nElementsSinceProgress = 0;
    if (m_pProgressInterface)
    {
        const std::wstring sText =
            tStrFormat(L"Loading ... (loaded %s entries, %s elements)",
                   tCommafyIntC(static_cast<unsigned long long>(m_nEntriesLoaded)).c_str(),
                   tCommafyIntC(static_cast<unsigned long long>(m_nElementsLoaded)).c_str());
        if (!CallUpdateProgress(m_pProgressInterface, sText))
        {
            AddLoadError(L"WARNING: Loading stopped before completion due to user cancellation");
            ThrowSAXException(L"User cancelled");
        }
    }
    if (wxTheApp && wxIsMainThread())
        wxTheApp->Yield(true);
}

void CXMLImporter::ReplaceEntryElementDefinition(tcElement* pOld)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    tcElement* pEntryType = pDTD->GetElementByID(4);
    if (!pEntryType || !pOld || pOld == pEntryType)
        return;
    for (unsigned i = 0; i < pOld->GetNumChildren(); ++i)
    {
        const tcChildRelation* pRel = pOld->GetChildRelation(static_cast<int>(i));
        tcElement* pChild = pOld->GetChildElement(static_cast<int>(i));
        if (pRel && pChild && pChild->GetName() && *pChild->GetName())
            EnsureElementType(m_pDoc, pChild->GetName(), pEntryType, nullptr, pRel->eConstraint);
    }
    for (unsigned i = 0; i < pOld->GetNumAttributes(); ++i)
    {
        tcAttribute* pA = pOld->GetAttribute(static_cast<int>(i));
        tcAttribute* pNew =
            tCreateAttribute(m_pDoc, pEntryType, pA->GetName(), pA->GetDefaultType(), pA->GetType(), false, 0);
        if (pNew)
        {
            pNew->SetList(pA->GetList());
            pNew->SetDefault(pA->GetDefault());
        }
    }
    if (pOld->AllowsPCDATA())
        tEnsureElementAllowsPCDATA(m_pDoc, pEntryType);
    const unsigned nOldID = pOld->GetID();
    // Pending list bindings must not keep pointing into the deleted type.
    for (auto& p : m_aPendingAttributeLists)
        if (p->pAttribute && p->pAttribute->GetOwnerElement() == pOld)
            p->pAttribute = pEntryType->FindAttributeByName(p->pAttribute->GetName());
    DeleteElementHelper(m_pDoc, nOldID);
}

void CXMLImporter::startElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*, const tcXMLAttributes& attrs)
{
    FlushText();
    if (m_bStopParsing)
        return;
    ProgressStep();
    const std::wstring& sName = KnownName(localname, m_sTagName);
    if (m_bInStyleSet)
    {
        if (m_bNewDocument)
            StartStyleSetRecord(sName, attrs);
        return;
    }
    if (m_bInDTDSection)
    {
        if (m_bNewDocument)
            StartSchemaRecord(sName, attrs);
        return;
    }
    if ((m_bNativeFormat && !m_pDictionary) || !m_bNewDocument)
    {
        if (sName == L"styleset")
        {
            m_bInStyleSet = true;
            StartStyleSet(attrs);
            return;
        }
        if (sName == L"dtd")
        {
            m_bInDTDSection = true;
            return;
        }
    }
    tcDTD* pDTD = m_pDoc->GetDTD();
    switch (m_nState)
    {
    case 0:
    {
        const tsTagAttributes a(attrs);
        if (sName == L"kelvonilexicon")
        {
            m_bNativeFormat = true;
            return;
        }
        for (auto& p : m_aPendingAttributeLists)
            if (p->pAttribute && !p->pAttribute->GetList())
                p->pAttribute->SetList(tEnsureListExists(pDTD, p->sListName.c_str()));
        m_aPendingAttributeLists.clear();
        m_nState = 1;
        if (!m_psDictionaryElement)
        {
            m_psDictionaryElement = std::make_unique<std::wstring>(sName);
            if (tcElement* p = pDTD->GetElementByID(1))
                if (m_bNewDocument || !pDTD->FindElementByName(sName))
                    p->SetName(sName.c_str());
        }
        else if (*m_psDictionaryElement != sName)
        {
            AbandonParsing(L"ERROR: Dictionary has a different name in XML body than that of the DTD, the rest of the "
                           L"document will not be parsed.");
            return;
        }
        static const wchar_t* const s_aAside[] = {L"Name", L"Description", L"CreatedBy", L"Copyright", L"URL",
                                                  L"SoundPath"};
        std::map<std::wstring, std::wstring> mapAside;
        tcAttrMap map;
        const std::wstring* psID = nullptr;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            if (std::find_if(std::begin(s_aAside), std::end(s_aAside),
                             [&](const wchar_t* s) { return kv.first == s; }) != std::end(s_aAside))
                mapAside[kv.first] = kv.second;
            else if (kv.first == m_sIDAttributeName)
                psID = &kv.second;
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                }
                map.Set(kv.first, kv.second);
            }
        }
        if (!bSpace)
            m_abScopePushed.push_back(false);
        tcElement* pDictType = pDTD->GetElementByID(1);
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pDictType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        if (m_bNewDocument)
        {
            CallUpdateProgress(m_pProgressInterface, L"Loading ... (document root node)");
            tcNode* pRoot = nullptr;
            if (psID)
            {
                if (!tIsWholeNumber(*psID))
                    vkLogVisibleWarning(L"Invalid rootnode ID (%s)", psID->c_str());
                pRoot = m_pDoc->AllocateElementByID(1, false, false);
                if (pRoot)
                {
                    const int nID = ReadNumber(*psID);
                    pRoot->SetID(static_cast<unsigned>(nID));
                    if (nID > 0)
                        KeepIDAbove(static_cast<unsigned>(nID));
                }
            }
            else
                pRoot = m_pDoc->AllocateElementByID(1, true, false);
            if (!pRoot || !pRoot->IsKindOfClass(NODE_DICTIONARY))
            {
                if (pRoot)
                    m_pDoc->DeleteTreeFromMem(pRoot);
                AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
                return;
            }
            m_pDictionary = static_cast<tcDictionary*>(pRoot);
            m_pDoc->SetupDefaultSorting();
            m_pDoc->SetDictionary(m_pDictionary);
            m_pDictionary->SetDoc(m_pDoc);
            CreateXMLPredefinedEntities(m_pDoc);
            if (!m_bNativeFormat)
                CreateDefaultRefLabels(m_pDoc);
        }
        else
            m_pDictionary = m_pDoc->GetDictionary();
        if (!m_pDictionary)
        {
            AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
            return;
        }
        static const unsigned s_aAsideIDs[] = {1, 2, 3, 4, 5};
        for (size_t i = 0; i < 5; ++i)
        {
            auto it = mapAside.find(s_aAside[i]);
            if (it != mapAside.end())
                m_pDictionary->SetAttributeSByID(s_aAsideIDs[i], it->second.c_str());
        }
        auto itSound = mapAside.find(L"SoundPath");
        if (itSound != mapAside.end())
            m_pDictionary->SetSoundPath(itSound->second.c_str());
        for (const auto& kv : map)
            SetAttributeFromText(m_pDictionary, kv.first, kv.second);
        return;
    }
    case 1:
    {
        const tsTagAttributes a(attrs);
        CallUpdateProgress(m_pProgressInterface, L"Loading ... (section node)");
        m_nState = 2;
        if (!m_psLanguageElement)
        {
            m_psLanguageElement = std::make_unique<std::wstring>(sName);
            if (tcElement* p = pDTD->GetElementByID(2))
                if (m_bNewDocument || !pDTD->FindElementByName(sName))
                    p->SetName(sName.c_str());
        }
        else if (*m_psLanguageElement != sName)
        {
            AbandonParsing(tStrFormat(L"Two language (section) elements with different type names [%s - %s] "
                                  L"encountered, the rest of the document will not be parsed.",
                                  sName.c_str(), m_psLanguageElement->c_str()));
            return;
        }
        const std::wstring* psName = nullptr;
        const std::wstring* psQuick = nullptr;
        tcAttrMap map;
        int nID = 0;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            if (kv.first == L"Name")
                psName = &kv.second;
            else if (kv.first == L"AlphabetQuicklinks")
                psQuick = &kv.second;
            else if (kv.first == m_sIDAttributeName)
            {
                if (!tIsWholeNumber(kv.second))
                    vkLogVisibleWarning(L"Invalid ID for IDAttributeName (%s)", kv.second.c_str());
                nID = ReadNumber(kv.second);
            }
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                }
                map.Set(kv.first, kv.second);
            }
        }
        if (!bSpace)
            m_abScopePushed.push_back(false);
        if (!m_pDictionary)
        {
            AbandonParsing(L"Fatal internal error, no dictionary found, parsing abandoned");
            return;
        }
        tcLanguage* pSection = nullptr;
        const int nSections = m_pDictionary->GetNumSections();
        if (psName && !psName->empty())
        {
            for (int i = 0; i < nSections; ++i)
            {
                tcLanguage* p = m_pDictionary->GetLanguage(i);
                const wchar_t* s = p ? p->GetAttributeSByID(1) : nullptr;
                if (s && *psName == s)
                    pSection = p;
            }
        }
        else if (nSections > 0)
            pSection = m_pDictionary->GetLanguage(0);
        tcElement* pSectionType = pDTD->GetElementByID(2);
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pSectionType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        unsigned nFileID = nID > 0 ? static_cast<unsigned>(nID) : 0;
        if (!pSection)
        {
            pSection = m_pDictionary->AddLanguage(L"", 0);
            if (!pSection)
            {
                AbandonParsing(L"Fatal internal error, no Language found, parsing abandoned");
                return;
            }
            if (nID != -1)
            {
                const unsigned nGiven = pSection->GetID();
                pSection->SetID(static_cast<unsigned>(nID));
                if (nID < 1 && m_pDoc->GetIDAssigner())
                {
                    vkLogVisibleWarning(L"Assigning section ID");
                    pSection->SetID(m_pDoc->GetIDAssigner()->AssignID());
                }
                else
                {
                    // A file ID that a node of the document already holds
                    // would make two nodes of one ID.
                    bool bClash = false;
                    for (tcNode* pChild : m_pDictionary->GetChildren())
                        bClash = bClash || (pChild != pSection && pChild->GetID() == pSection->GetID());
                    bClash = bClash || m_pDictionary->GetID() == pSection->GetID();
                    if (!bClash)
                    {
                        pSection->SetID(0);
                        bClash = m_pDictionary->FindDescendantByID(static_cast<unsigned>(nID)) != nullptr;
                        pSection->SetID(static_cast<unsigned>(nID));
                    }
                    if (bClash)
                    {
                        pSection->SetID(nGiven);
                        m_mapRenumberedSections[pSection] = nFileID;
                    }
                    else
                        KeepIDAbove(static_cast<unsigned>(nID));
                }
            }
            if (!m_Options.m_bAutoSort)
                pSection->SetSortMethod(nullptr);
        }
        m_pCurrentlanguage = pSection;
        if (psName)
            pSection->SetAttributeSByID(1, psName->c_str());
        if (psQuick)
            pSection->SetAttributeSByID(4, psQuick->c_str());
        for (const auto& kv : map)
            SetAttributeFromText(pSection, kv.first, kv.second);
        if (nFileID && nFileID != pSection->GetID())
            ApplyPendingSpecialTypes(pSection, nFileID);
        else
            ApplyPendingSpecialTypes(pSection);
        tDTDStructureHasChanged(m_pDoc, true, nullptr);
        return;
    }
    case 2:
    {
        const tsTagAttributes a(attrs);
        m_nState = 3;
        if (!m_psEntryElement)
        {
            m_psEntryElement = std::make_unique<std::wstring>(sName);
            tcElement* pOld = pDTD->FindElementByName(sName);
            if (pOld && pOld->GetID() != 4)
            {
                // On a merge the open schema's type of that name stays.
                if (m_bNewDocument)
                {
                    ReplaceEntryElementDefinition(pOld);
                    if (tcElement* p = pDTD->GetElementByID(4))
                        p->SetName(sName.c_str());
                }
            }
            else if (tcElement* p = pDTD->GetElementByID(4))
                p->SetName(sName.c_str());
        }
        tcElement* pOtherType = nullptr;
        if (*m_psEntryElement != sName)
        {
            if (!m_bOtherEntryTypes)
            {
                AbandonParsing(tStrFormat(L"Two lemma elements with different type names (%s, %s) encountered, the rest "
                                          L"of the document will not be parsed.",
                                          sName.c_str(), m_psEntryElement->c_str()));
                return;
            }
            pOtherType = EnsureOtherEntryType(sName);
            if (!pOtherType)
            {
                AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
                return;
            }
        }
        if (!m_pCurrentlanguage)
        {
            AbandonParsing(L"Fatal internal error, no Language found, parsing abandoned");
            return;
        }
        tcElement* pEntryType = pOtherType ? pOtherType : pDTD->GetElementByID(4);
        // Another entry type has no headword or marker of its own.
        std::wstring sLemmaAttr = pOtherType ? L"" : L"LemmaSign";
        if (pEntryType && !pOtherType)
            if (tcAttribute* p = pEntryType->FindAttributeByID(1))
                sLemmaAttr = p->GetName();
        const std::wstring* psFileID = nullptr;
        const std::wstring* psLemma = nullptr;
        const std::wstring* psIncomplete = nullptr;
        tcAttrMap map;
        bool bSpace = false;
        for (const auto& kv : a.a)
        {
            if (m_bUseIDAttribute && kv.first == m_sIDAttributeName)
                psFileID = &kv.second;
            else if (!pOtherType && kv.first == sLemmaAttr)
                psLemma = &kv.second;
            else if (!pOtherType && kv.first == L"Incomplete")
                psIncomplete = &kv.second;
            else
            {
                if (kv.first == L"xml:space" && !bSpace)
                {
                    OpenSpaceScope(kv.second);
                    bSpace = true;
                }
                map.Set(kv.first, kv.second);
            }
        }
        if (!bSpace)
            m_abScopePushed.push_back(false);
        if (!pOtherType)
            if (tcElement* pNamed = pDTD->FindElementByName(*m_psEntryElement))
                if (pNamed->GetID() == 4)
                    pEntryType = pNamed;
        if (!pEntryType)
        {
            AbandonParsing(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
            return;
        }
        for (const auto& kv : map)
        {
            tcAttribute* pAttr =
                tCreateAttribute(m_pDoc, pEntryType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            if (pAttr && !pOtherType && (kv.first == L"HomonymNumber" || kv.first == L"homónimo_nro"))
            {
                pAttr->SetID(6);
                pAttr->SetFlags(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE);
            }
        }
        tcNode* pNode =
            pOtherType ? m_pDoc->AllocateElement(pOtherType, true, false) : m_pDoc->AllocateElementByID(4, true, false);
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(L"Fatal internal error, unable to locate lemma element, parsing abandoned");
            return;
        }
        tcEntry* pEntry = static_cast<tcEntry*>(pNode);
        m_pCurrentEntry = pEntry;
        m_bEntryMixed = false;
        m_sEntryName = sName;
        m_bEntryInline = m_bInterchangeText && IsMixedElementName(sName);
        ++m_nEntriesLoaded;
        if (psFileID)
        {
            if (!tIsWholeNumber(*psFileID))
                vkLogVisibleWarning(L"Invalid entry ID (%s)", psFileID->c_str());
            m_mapNodeIDs.Set(ReadNumber(*psFileID), pEntry->GetID(), pEntry);
        }
        if (!pOtherType)
            pEntry->SetLemmaSign(psLemma ? psLemma->c_str() : L"");
        if (psIncomplete)
            pEntry->SetAttributeIByID(8, ParseXMLBool(*psIncomplete) ? 1 : 0);
        for (const auto& kv : map)
            SetAttributeFromText(pEntry, kv.first, kv.second);
        pEntry->SetChanged(true, true);
        pEntry->SetNew(true, true);
        // A new document's sections hold only entries inserted in order by
        // this load, so one whose headword sorts strictly after the last
        // goes last, as inserting would place it; a file written in order
        // thus costs one comparison per entry, not a search.
        tcLanguage* pSection = m_pCurrentlanguage;
        const int nEntries = pSection->GetNumEntries();
        tcNode* pLast = nEntries > 0 ? pSection->GetChildren().back() : nullptr;
        // Entries of several element types keep the file's order: their
        // first attributes are no headwords to sort by.
        if (m_bOtherEntryTypes ||
            (m_bNewDocument && pSection->HasComparer() && pLast && pLast->IsKindOfClass(NODE_ENTRY) &&
             pSection->CmpLemmaSigns(static_cast<tcEntry*>(pLast), pEntry) < 0))
            pSection->AddChildLast(pEntry);
        else
            pSection->InsertEntry(pEntry);
        return;
    }
    case 3:
    case 4:
        break;
    default:
        return;
    }

    // Inside an entry.
    m_nState = 4;
    if (m_Stack.size() >= kMaxElementDepth)
    {
        AbandonParsing(tStrFormat(L"Error, elements nested deeper than %d levels in entry '%s', parsing abandoned",
                              static_cast<int>(kMaxElementDepth), NodeEntryLemma(m_pCurrentEntry).c_str()));
        return;
    }
    tcNode* pParent = CurrentParent();
    if (!m_bInReferences && sName == m_sReferencesElement)
    {
        m_bInReferences = true;
        const tsTagAttributes a(attrs);
        tcAttrMap map;
        const std::wstring* psFileID = nullptr;
        for (const auto& kv : a.a)
            if (kv.first == m_sIDAttributeName)
                psFileID = &kv.second;
            else
                map.Set(kv.first, kv.second);
        tcElement* pRefsType = pDTD->GetElementByID(6);
        if (!pRefsType)
        {
            AbandonParsing(L"Fatal internal error, unable to locate reference node element, parsing abandoned");
            return;
        }
        for (const auto& kv : map)
            tCreateAttribute(m_pDoc, pRefsType, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        tcNode* pNode = m_pDoc->AllocateElementByID(6, true, false);
        if (!pNode || !pNode->IsKindOfClass(NODE_REFERENCES))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(L"Fatal internal error, unable to locate reference node element, parsing abandoned");
            return;
        }
        if (psFileID)
        {
            m_mapNodeIDs.Set(ReadNumber(*psFileID), pNode->GetID(), pNode);
        }
        for (const auto& kv : map)
            SetAttributeFromText(pNode, kv.first, kv.second);
        pParent->AddChildLast(pNode);
        SPendingReferences refs;
        refs.pReferences = static_cast<tcReferences*>(pNode);
        m_aReflist.push_back(std::move(refs));
        PushElement(pNode);
        m_abScopePushed.push_back(false);
        return;
    }
    if (m_bInReferences &&
        (sName == L"reftypegroup" || sName == L"reference" || sName == L"reflemma" || sName == L"refsense"))
    {
        StartReferenceRecord(sName, attrs);
        return;
    }
    // Names from the cache, values into room kept from the last tag.
    const size_t nAttrs = attrs.GetLength();
    if (m_aAttrValues.size() < nAttrs)
    {
        m_aAttrValues.resize(nAttrs);
        m_aAttrNames.resize(nAttrs);
    }
    tcAttrMap map;
    const std::wstring* psFileID = nullptr;
    bool bSpace = false;
    for (size_t i = 0; i < nAttrs; ++i)
    {
        const std::wstring& sAttr = KnownName(attrs.GetQName(i), m_aAttrNames[i]);
        std::wstring& sValue = m_aAttrValues[i];
        XMLChToString(attrs.GetValue(i), sValue);
        if (m_bUseIDAttribute && sAttr == m_sIDAttributeName)
            psFileID = &sValue;
        else
        {
            if (!bSpace && sAttr.size() == 9 && sAttr == L"xml:space")
            {
                OpenSpaceScope(sValue);
                bSpace = true;
            }
            map.Set(sAttr, sValue);
        }
    }
    if (!bSpace)
        m_abScopePushed.push_back(false);
    // The parent node's own type: on a merge the open schema may name the
    // entry type differently from the file.
    tcElement* pParentType = pParent ? pParent->GetElement() : nullptr;
    tcElement* pElement = EnsureElementType(m_pDoc, sName, pParentType, pParent, CHILD_ZEROORMORE);
    if (!pElement || !pParent)
    {
        m_abScopePushed.pop_back();
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    // The definitions found or made here are the ones the values go to.
    boost::container::small_vector<tcAttribute*, 8> apAttrs;
    const std::wstring* psOnlyValue = nullptr;
    for (const auto& kv : map)
    {
        apAttrs.push_back(tCreateAttribute(m_pDoc, pElement, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0));
        psOnlyValue = &kv.second;
    }
    // A lone plain text attribute (most elements of interchange files have
    // one) is stored as the node is made, instead of a default replaced.
    // Only where making the node sets nothing of its own over it.
    tcAttribute* pOnly = apAttrs.size() == 1 ? apAttrs[0] : nullptr;
    if (pOnly && (pOnly->GetType() != ATTR_CDATA || pOnly->GetDefaultType() != ATTRDEF_IMPLIED ||
                  pOnly->GetOwnerElement() != pElement || psOnlyValue->empty()))
        pOnly = nullptr;
    tcNode* pNode = pOnly ? m_pDoc->AllocateElementWithText(pElement, true, false, pOnly, psOnlyValue->c_str(),
                                                            psOnlyValue->size())
                          : m_pDoc->AllocateElement(pElement, true, false);
    if (!pNode)
    {
        m_abScopePushed.pop_back();
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    if (psFileID)
    {
        if (!tIsWholeNumber(*psFileID))
            vkLogVisibleWarning(L"Invalid node ID (%s, element %s) (Vantor IDs should be numerical)",
                                psFileID->c_str(), sName.c_str());
        m_mapNodeIDs.Set(ReadNumber(*psFileID), pNode->GetID(), pNode);
    }
    size_t k = 0;
    const bool bOwnType = pNode->GetElement() == pElement;
    for (const auto& kv : map)
    {
        tcAttribute* pAttr = apAttrs[k++];
        if (pAttr && pAttr == pOnly && bOwnType)
            continue;
        if (pAttr && bOwnType)
            SetAttributeValue(pNode, pAttr, kv.first, kv.second);
        else
            SetAttributeFromText(pNode, kv.first, kv.second);
    }
    const bool bParentInline = m_Stack.empty() ? m_bEntryInline : m_Stack.back().bInline;
    const bool bInline = m_bInterchangeText && (bParentInline || IsMixedElementName(sName));
    pParent->AddChildLast(pNode);
    PushElement(pNode, bInline);
}

void CXMLImporter::PushElement(tcNode* pNode, bool bInline)
{
    SElementStackItem item;
    item.pNode = pNode;
    item.bInline = bInline;
    m_Stack.push_back(std::move(item));
}

void CXMLImporter::PopElement() { m_Stack.pop_back(); }

void CXMLImporter::endElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*)
{
    FlushText();
    if (m_bStopParsing)
        return;
    const tcNameView sName(localname);
    if (sName == L"specialtypes")
        m_bInSpecialTypes = false;
    if (m_bInStyleSet || m_bInDTDSection)
    {
        if (sName == L"styleset" && m_bInStyleSet)
            m_bInStyleSet = false;
        else if (sName == L"dtd" && m_bInDTDSection && !m_bInStyleSet)
            m_bInDTDSection = false;
        return;
    }
    auto PopScope = [&]() {
        if (m_abScopePushed.empty())
            return;
        if (m_abScopePushed.back() && !m_abPreserveSpace.empty())
            m_abPreserveSpace.pop_back();
        m_abScopePushed.pop_back();
    };
    if (m_bInReferences &&
        (sName == L"reference" || sName == L"reflemma" || sName == L"refsense" || sName == L"reftypegroup"))
        return;
    if (m_nState == 0)
        return;
    PopScope();
    if (m_bInterchangeText && m_nState >= 3 && CurrentParent())
        CloseBlanks(CurrentParent());
    if (m_psLanguageElement && sName == *m_psLanguageElement && m_nState == 2)
    {
        m_nState = 1;
        return;
    }
    if (m_psEntryElement && m_nState >= 3 && m_Stack.empty() &&
        (sName == *m_psEntryElement ||
         (m_bOtherEntryTypes && m_pCurrentEntry && sName == m_sEntryName)))
    {
        m_nState = 2;
        m_pCurrentEntry = nullptr;
        return;
    }
    if (m_psDictionaryElement && sName == *m_psDictionaryElement && m_nState == 1)
    {
        m_nState = 0;
        m_bStopParsing = true;
        return;
    }
    if (m_bInReferences)
    {
        if (sName == m_sReferencesElement)
            m_bInReferences = false;
        if (!m_Stack.empty())
            PopElement();
        return;
    }
    if (m_nState == 4)
    {
        if (m_Stack.empty())
            m_nState = 3;
        else
        {
            Evt_NodeInserted.Trigger(this, m_Stack.back().pNode);
            PopElement();
            if (m_Stack.empty())
                m_nState = 3;
        }
    }
}

// ---------------------------------------------------------------------------
// Style sets

namespace
{
// Leading decimal number as the style records store it; 0 when none.
float ReadDecimal(const std::wstring& s)
{
    const wchar_t* p = s.c_str();
    wchar_t* pEnd = nullptr;
    const double d = std::wcstod(p, &pEnd);
    if (pEnd == p || !std::isfinite(d))
        return 0.0f;
    return static_cast<float>(d);
}

// The writer's escapes for line breaks and tabs inside one attribute.
std::wstring UnescapeStyleText(const std::wstring& s)
{
    std::wstring r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == L'\\' && i + 1 < s.size() && (s[i + 1] == L'n' || s[i + 1] == L't'))
        {
            r += s[i + 1] == L'n' ? L'\n' : L'\t';
            ++i;
        }
        else
            r += s[i];
    }
    return r;
}

tcBorder* BorderOf(tcStyle* p, wchar_t c)
{
    switch (c)
    {
    case L'T':
        return &p->BorderT;
    case L'B':
        return &p->BorderB;
    case L'L':
        return &p->BorderL;
    case L'R':
        return &p->BorderR;
    }
    return nullptr;
}

// One style property by its attribute name; unknown names are ignored.
void ApplyStyleProperty(tcStyle* p, const std::wstring& sName, const std::wstring& v)
{
    struct tsText
    {
        const wchar_t* sName;
        std::wstring tcStyle::*pMember;
    };
    static const tsText s_aTexts[] = {
        {L"font", &tcStyle::sFont},         {L"colourf", &tcStyle::sColourF}, {L"colourb", &tcStyle::sColourB},
        {L"beforei", &tcStyle::sBeforeI},   {L"afteri", &tcStyle::sAfterI},   {L"beforeo", &tcStyle::sBeforeO},
        {L"aftero", &tcStyle::sAfterO},     {L"beforeg", &tcStyle::sBeforeG}, {L"afterg", &tcStyle::sAfterG},
        {L"between", &tcStyle::sBetween}};
    struct tsInt
    {
        const wchar_t* sName;
        int tcStyle::*pMember;
    };
    static const tsInt s_aInts[] = {{L"bold", &tcStyle::nB},      {L"italic", &tcStyle::nI},
                                    {L"underline", &tcStyle::nU}, {L"superscript", &tcStyle::nSup},
                                    {L"subscript", &tcStyle::nSub}, {L"smallcaps", &tcStyle::nSC},
                                    {L"caps", &tcStyle::nC}};
    struct tsFloat
    {
        const wchar_t* sName;
        float tcStyle::*pMember;
    };
    static const tsFloat s_aFloats[] = {{L"fontsize", &tcStyle::fSize},     {L"indent", &tcStyle::fIndentNested},
                                        {L"firstline", &tcStyle::fIndent},  {L"beforet", &tcStyle::fIndentL},
                                        {L"aftert", &tcStyle::fIndentR},    {L"abovep", &tcStyle::fSpaceA},
                                        {L"belowp", &tcStyle::fSpaceB}};
    if (sName == L"style")
    {
        p->SetStyleFromCSVString(wxString(UnescapeStyleText(v)));
        return;
    }
    if (sName == L"luaModifier")
    {
        p->m_sLuaModifier = UnescapeStyleText(v);
        return;
    }
    if (sName == L"paragraph")
    {
        p->bParagraph = ReadNumber(v) != 0;
        return;
    }
    for (const tsText& t : s_aTexts)
        if (sName == t.sName)
        {
            p->*t.pMember = v;
            return;
        }
    for (const tsInt& t : s_aInts)
        if (sName == t.sName)
        {
            p->*t.pMember = ReadNumber(v);
            return;
        }
    for (const tsFloat& t : s_aFloats)
        if (sName == t.sName)
        {
            p->*t.pMember = ReadDecimal(v);
            return;
        }
    // Borders: styleT, paddingB, widthL, colourR and so on.
    static const wchar_t* const s_aBorderKeys[] = {L"style", L"padding", L"width", L"colour"};
    for (int k = 0; k < 4; ++k)
    {
        const size_t n = wcslen(s_aBorderKeys[k]);
        if (sName.size() != n + 1 || sName.compare(0, n, s_aBorderKeys[k]) != 0)
            continue;
        tcBorder* pBorder = BorderOf(p, sName[n]);
        if (!pBorder)
            return;
        if (k == 0)
            pBorder->SetBorderStyle(ReadNumber(v));
        else if (k == 1)
            pBorder->SetPadding(ReadDecimal(v));
        else if (k == 2)
            pBorder->SetWidth(ReadDecimal(v));
        else
            pBorder->SetColour(v.c_str());
        return;
    }
}
}

void CXMLImporter::StartStyleSet(const tcXMLAttributes& attrs)
{
    // A merge keeps the document's own style sets: the file's sets would
    // arrive empty, since their contents are read only on a full load.
    m_pCurrentStyleSet = nullptr;
    m_pCurrentOrder = nullptr;
    m_pCurrentAttributeStyle = nullptr;
    if (!m_bNewDocument)
        return;
    const tsTagAttributes a(attrs);
    const std::wstring* pName = a.Find(L"name");
    if (!pName || pName->empty())
    {
        AddLoadError(L"styleset with invalid name attribute : not added");
        return;
    }
    if (!m_bStyleSetReadFromFile && m_pDoc->GetNumStyleSets() > 0)
        m_pDoc->DeleteStyleSet(0);
    m_bStyleSetReadFromFile = true;
    tcStyles* pSet = new tcStyles(pName->c_str());
    m_pDoc->AddStyleSet(pSet);
    m_pCurrentStyleSet = pSet;
}

void CXMLImporter::StartStyleSetRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const tsTagAttributes a(attrs);
    if (sName == L"order")
    {
        m_pCurrentOrder = m_pCurrentStyleSet ? m_pCurrentStyleSet->GetOrder() : nullptr;
        if (!m_pCurrentOrder)
            AddLoadError(L"order with no valid styleset to be added too: ignored");
        return;
    }
    if (sName == L"order_element")
    {
        m_pOrderElement = nullptr;
        if (!m_pCurrentOrder)
        {
            AddLoadError(L"order_element with no valid order: ignored");
            return;
        }
        const std::wstring* pName = a.Find(L"elementname");
        if (!pName)
        {
            AddLoadError(L"Order element with no name - ignored");
            return;
        }
        m_pOrderElement = pDTD->FindElementByName(pName->c_str());
        if (!m_pOrderElement)
            AbandonParsing(tStrFormat(L"could not find order element for :  '%s' - no further parsing will be done",
                                      pName->c_str()));
        return;
    }
    if (sName == L"order_item")
    {
        if (!m_pOrderElement || !m_pCurrentOrder)
        {
            AddLoadError(L"order_item with no valid order element: ignored");
            return;
        }
        const std::wstring* pType = a.Find(L"type");
        const std::wstring* pName = a.Find(L"name");
        const std::wstring* pVisible = a.Find(L"visible");
        if (!pType)
            return AddLoadError(L"order_item with no valid type attribute: not added");
        if (!pName)
            return AddLoadError(L"order_item with no valid name attribute: not added");
        if (!pVisible)
            return AddLoadError(L"order_item with no valid visible attribute: not added");
        const bool bVisible = ParseXMLBool(*pVisible);
        if (*pType == L"element")
        {
            if (tcElement* pChild = EnsureElementType(m_pDoc, *pName, m_pOrderElement, nullptr, CHILD_ZEROORMORE))
                m_pCurrentOrder->AddElementOrderChild(m_pOrderElement, pChild, bVisible);
        }
        else if (*pType == L"attribute")
        {
            tcAttribute* pAttr =
                tCreateAttribute(m_pDoc, m_pOrderElement, pName->c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            if (pAttr)
            {
                m_pCurrentOrder->RemoveAttributeCompletely(pAttr);
                m_pCurrentOrder->AddElementOrderAttribute(m_pOrderElement, pAttr, bVisible);
            }
        }
        else if (*pType == L"pcdata")
        {
            m_pOrderElement->SetFlags(m_pOrderElement->GetFlags() | ELEMENTFLAG_PCDATA);
            m_pCurrentOrder->AddElementOrderPCDATA(m_pOrderElement, bVisible);
        }
        else
            AddLoadError(tStrFormat(L"orderitem with invalid type '%s', not added.", pType->c_str()));
        return;
    }
    if (sName == L"style")
    {
        m_pCurrentAttributeStyle = nullptr;
        if (!m_pCurrentStyleSet)
            return AddLoadError(L"style with no valid styleset to be added to: not added");
        const tsTagAttributes::tsRange& r = a.a;
        const size_t n = static_cast<size_t>(r.end() - r.begin());
        auto NameAt = [&](size_t i) { return i < n ? r.begin()[i].first : std::wstring(); };
        if (NameAt(0) != L"type")
            return AddLoadError(L"the 'type' attribute must appear first: not added");
        const std::wstring& sType = r.begin()[0].second;
        if (sType != L"element" && sType != L"attribute")
            return AddLoadError(tStrFormat(L"Style with invalid type '%s', not added.", sType.c_str()));
        if (NameAt(1) != L"elementname")
            return AddLoadError(L"the 'elementname' attribute must appear second: not added");
        const std::wstring& sElement = r.begin()[1].second;
        tcElement* pElement = pDTD->FindElementByName(sElement.c_str());
        if (!pElement)
            return AddLoadError(L"style with invalid 'elementname': not added");
        if (NameAt(2) != L"attributename")
            return AddLoadError(L"the 'attributename' attribute must appear third: not added");
        tcStyle* pStyle = nullptr;
        if (sType == L"element")
        {
            tcStyleElement* p = m_pCurrentStyleSet->FindElementStyleByName(sElement.c_str());
            if (!p)
            {
                p = new tcStyleElement();
                p->pElement = pElement;
                m_pCurrentStyleSet->AddStyle(p);
            }
            pStyle = p;
        }
        else
        {
            const std::wstring& sAttribute = r.begin()[2].second;
            tcAttribute* pAttr = pElement->FindAttributeByName(sAttribute.c_str());
            if (!pAttr)
                return AddLoadError(L"style with invalid 'attributename': not added");
            tcStyleAttribute* p = m_pCurrentStyleSet->FindAttributeStyleByName(sElement.c_str(), sAttribute.c_str());
            if (!p)
            {
                p = new tcStyleAttribute();
                p->pElement = pElement;
                p->pAttribute = pAttr;
                m_pCurrentStyleSet->AddStyle(p);
            }
            m_pCurrentAttributeStyle = p;
            pStyle = p;
        }
        for (size_t i = 3; i < n; ++i)
            ApplyStyleProperty(pStyle, r.begin()[i].first, r.begin()[i].second);
        return;
    }
    if (sName == L"style_autonumber")
    {
        const std::wstring* pType = a.Find(L"type");
        const std::wstring* pAlways = a.Find(L"always");
        const std::wstring* pBreadth = a.Find(L"breadth");
        const std::wstring* pDepth = a.Find(L"depth");
        if (!pType)
            return AddLoadError(L"style_autonumber with invalid type attribute: not added");
        if (!pAlways)
            return AddLoadError(L"style_autonumber with invalid always attribute : not added");
        if (!pBreadth)
            return AddLoadError(L"style_autonumber with invalid breadth attribute : not added");
        if (!pDepth)
            return AddLoadError(L"style_autonumber with invalid depth attribute: not added");
        // Nothing to number after an element style or a refused style.
        if (!m_pCurrentAttributeStyle)
            return AddLoadError(L"style_autonumber with no valid attribute style: not added");
        tcAutoNumber num;
        num.eStyle = ReadNumber(*pType);
        num.bAlways = ParseXMLBool(*pAlways);
        num.bBreadth = ParseXMLBool(*pBreadth);
        num.bDepth = ParseXMLBool(*pDepth);
        m_pCurrentAttributeStyle->aAutoNumber.push_back(num);
    }
}

// ---------------------------------------------------------------------------
// Schema records

void CXMLImporter::StartSchemaRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    tcDTD* pDTD = m_pDoc->GetDTD();
    const tsTagAttributes a(attrs);
    if (sName == L"specialtypes")
    {
        m_bInSpecialTypes = true;
        return;
    }
    if (sName == L"special")
    {
        if (!m_bInSpecialTypes)
            return;
        SPendingSpecialType rec;
        for (const auto& kv : a.a)
        {
            if (kv.first == L"type")
                rec.nType = ReadNumber(kv.second);
            else if (kv.first == L"section")
                rec.nSection = ReadNumber(kv.second);
            else if (kv.first == L"elem")
                rec.sElement = kv.second;
            else if (kv.first == L"attr")
                rec.sAttribute = kv.second;
            else
            {
                AddLoadError(tStrFormat(L"Invalid attribute type \"%s\" on special type element.", kv.first.c_str()));
                return;
            }
        }
        // Senses are element types only; the writer gives headword and
        // notes roles on an element alone without "attr".
        const bool bElementOnly = rec.nType == 2 || rec.nType == 3 || rec.nType == 4;
        if (rec.nType != -1 && rec.nSection != -1 && !rec.sElement.empty() &&
            (bElementOnly || !rec.sAttribute.empty()))
            m_aPendingSpecialTypes.push_back(rec);
        else
            AddLoadError(L"Warning: Special type element with missing attributes");
        return;
    }
    const std::wstring* psID = a.Find(m_sIDAttributeName);
    const std::wstring* psName = a.Find(L"name");
    if (sName == L"dtdlist")
    {
        m_pCurrentList = nullptr;
        if (!psID)
        {
            AddLoadError(L"dtdlist with no id, not added.");
            return;
        }
        if (!psName)
        {
            AddLoadError(L"dtdlist with no name, not added.");
            return;
        }
        if (tcAttrList* pList = pDTD->FindListByName(psName->c_str()))
            m_pCurrentList = pList;
        else if (!tIsWholeNumber(*psID))
        {
            AddLoadError(L"dtdlist with invalid id #, not added.");
            return;
        }
        else
        {
            const int nID = ReadNumber(*psID);
            tcAttrList* pList = new tcAttrList(psName->c_str());
            pList->SetID(static_cast<unsigned>(nID));
            pDTD->AddAttrList(pList);
            m_pCurrentList = pList;
            if (nID >= 0 && static_cast<unsigned>(nID) >= pDTD->GetNextListID())
                pDTD->SetNextListID(static_cast<unsigned>(nID) + 1);
        }
        for (size_t i = 0; i < m_aPendingAttributeLists.size();)
            if (m_aPendingAttributeLists[i]->sListName == *psName)
            {
                if (m_aPendingAttributeLists[i]->pAttribute)
                    m_aPendingAttributeLists[i]->pAttribute->SetList(m_pCurrentList);
                m_aPendingAttributeLists.erase(m_aPendingAttributeLists.begin() + static_cast<long>(i));
            }
            else
                ++i;
        return;
    }
    if (sName == L"dtdlistitem")
    {
        if (!m_pCurrentList)
        {
            AddLoadError(L"dtdlistitem with no dtdlist specified, not added.");
            return;
        }
        if (!psID)
        {
            AddLoadError(L"dtdlistitem with no id, not added.");
            return;
        }
        if (!psName)
        {
            AddLoadError(L"dtdlistitem with no name, not added.");
            return;
        }
        if (!tIsWholeNumber(*psID))
        {
            const std::wstring s = tStrFormat(L"dtdlistitem: Invalid list item ID (%s,%s)", psID->c_str(), psName->c_str());
            AddLoadError(s);
            vkLogVisibleWarningStr(s);
            return;
        }
        m_pCurrentList->AddListItem(ReadNumber(*psID), psName->c_str(), true);
        return;
    }
    if (sName == L"listlabelset")
    {
        if (!m_pCurrentList)
        {
            AddLoadError(L"listlabelset with no dtdlist specified, not added.");
            m_pCurrentLabelSet = nullptr;
            return;
        }
        if (!psName)
        {
            AddLoadError(L"listlabelset with no name, not added.");
            m_pCurrentLabelSet = nullptr;
            return;
        }
        tcLabelSet* pSet = new tcLabelSet();
        pSet->SetName(psName->c_str());
        m_pCurrentLabelSet = pSet;
        m_pCurrentList->AddLabelSet(pSet);
        return;
    }
    if (sName == L"listlabel")
    {
        if (!m_pCurrentLabelSet)
        {
            AddLoadError(L"listlabel with no listlabelset specified, not added.");
            return;
        }
        const std::wstring* psItem = a.Find(L"listitemid");
        if (!psItem)
        {
            AddLoadError(L"listlabel with no listitemid, not added.");
            return;
        }
        if (!psName)
        {
            AddLoadError(L"listlabel with no name, not added.");
            return;
        }
        if (!tIsWholeNumber(*psItem))
        {
            vkLogVisibleWarning(L"listlabel: Invalid list item ID (%s,%s)", psItem->c_str(), psName->c_str());
            return;
        }
        m_pCurrentLabelSet->AddLabel(static_cast<unsigned>(ReadNumber(*psItem)), psName->c_str());
        return;
    }
    if (sName == L"xreftype")
    {
        if (!psID)
        {
            AddLoadError(L"cross reference type with no id specified, not added.");
            return;
        }
        if (!psName)
        {
            AddLoadError(L"cross reference type with no name specified, not added.");
            return;
        }
        if (!tIsWholeNumber(*psID))
        {
            vkLogVisibleWarning(L"xreftype: Invalid type ID (%s,%s)", psID->c_str(), psName->c_str());
            return;
        }
        pDTD->AddCrossRefType(new tcRefType(ReadNumber(*psID), psName->c_str()));
        return;
    }
    if (sName == L"xreflabelset")
    {
        tcRefLabelSet* pSet = new tcRefLabelSet();
        if (!psName)
            AddLoadError(L"Warning: cross reference labelset with no name specified, not added.");
        pSet->SetName(psName ? psName->c_str() : L"unnamed");
        m_pCurrentRefLabelSet = pSet;
        pDTD->AddRefLabelSet(pSet);
        return;
    }
    if (sName == L"xreflabel")
    {
        const std::wstring* psType = a.Find(L"xreftypeid");
        const std::wstring* psS = a.Find(L"labels");
        const std::wstring* psP = a.Find(L"labelp");
        if (!psType)
        {
            AddLoadError(L"cross reference label with no type id specified, not added.");
            return;
        }
        if (!psS)
        {
            AddLoadError(L"cross reference label with no labels specified, not added.");
            return;
        }
        if (!psP)
        {
            AddLoadError(L"cross reference label with no labelp specified, not added.");
            return;
        }
        if (!tIsWholeNumber(*psType))
        {
            vkLogVisibleWarning(L"xreflabel: Invalid type ID (%s,%s,%s)", psType->c_str(), psS->c_str(),
                                psP->c_str());
            return;
        }
        if (!m_pCurrentRefLabelSet)
        {
            AddLoadError(L"cross reference label with no cross reference labelset specified, not added.");
            return;
        }
        m_pCurrentRefLabelSet->AddLabel(ReadNumber(*psType), psS->c_str(), psP->c_str());
        return;
    }
}

void CXMLImporter::ApplyPendingSpecialTypes(tcLanguage* pSection)
{
    if (pSection)
        ApplyPendingSpecialTypes(pSection, pSection->GetID());
}

void CXMLImporter::ApplyPendingSpecialTypes(tcLanguage* pSection, unsigned nFileID)
{
    if (!pSection || !m_pDoc)
        return;
    tcDTD* pDTD = m_pDoc->GetDTD();
    auto AppendOnce = [](std::vector<tcAttributeDesc>& a, const tcAttributeDesc& d) {
        for (const tcAttributeDesc& x : a)
            if (x.idElement == d.idElement && x.idAttribute == d.idAttribute)
                return;
        a.push_back(d);
    };
    for (const SPendingSpecialType& rec : m_aPendingSpecialTypes)
    {
        if (rec.nSection < 0 || static_cast<unsigned>(rec.nSection) != nFileID)
            continue;
        tcElement* pElement = pDTD->FindElementByName(rec.sElement);
        if (!pElement)
            continue;
        tcAttributeDesc d(pElement->GetID(), 0);
        if (rec.nType != 2 && !(rec.sAttribute.empty() && (rec.nType == 3 || rec.nType == 4)))
        {
            tcAttribute* pAttr = pElement->FindAttributeByName(rec.sAttribute.c_str());
            if (!pAttr || rec.nType < 0 || rec.nType > 4)
                continue;
            d.idAttribute = pAttr->GetID();
        }
        switch (rec.nType)
        {
        case 0: AppendOnce(pSection->m_aTEDesc, d); break;
        case 1: pSection->m_FreqDesc = d; break;
        case 2: AppendOnce(pSection->m_aSenseDesc, d); break;
        case 3: AppendOnce(pSection->m_aOutputLemmaSignDesc, d); break;
        case 4: AppendOnce(pSection->m_aNotesDesc, d); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------
// Cross-references

void CXMLImporter::StartReferenceRecord(const std::wstring& sName, const tcXMLAttributes& attrs)
{
    if (m_aReflist.empty())
        return;
    const tsTagAttributes a(attrs);
    SPendingReferences& refs = m_aReflist.back();
    if (sName == L"reftypegroup" || sName == L"reflemma")
    {
        SPendingRefItem item;
        if (sName == L"reftypegroup")
        {
            const std::wstring* p = a.Find(L"reftype");
            if (!p)
            {
                AddLoadError(L"reftypegroup with no reftype specified, not added.");
                return;
            }
            item.sType = *p;
        }
        else
        {
            const std::wstring* pID = a.Find(L"lemmaid");
            const std::wstring* pType = a.Find(L"type");
            if (!pID || !pType)
            {
                AddLoadError(L"reflemma with no lemmaid or type specified, not added.");
                return;
            }
            item.nID = ReadNumber(*pID);
            item.sType = *pType;
        }
        refs.lemmalist.push_back(std::move(item));
        return;
    }
    // "reference" and "refsense" belong to the last group of their own kind.
    const bool bReference = sName == L"reference";
    if (refs.lemmalist.empty() || (refs.lemmalist.back().nID == -1) != bReference)
    {
        AddLoadError(bReference ? L"reference with no reftypegroup specified, not added."
                                : L"refsense with no reflemma specified, not added.");
        return;
    }
    SPendingRefTarget target;
    if (bReference)
    {
        const std::wstring* p = a.Find(L"target");
        if (!p)
        {
            AddLoadError(L"reference with no target specified, not added.");
            return;
        }
        target.sTarget = *p;
        if (const std::wstring* ph = a.Find(L"homonym"))
            target.nHomonym = ReadNumber(*ph);
        if (const std::wstring* ps = a.Find(L"senses"))
            target.sSenses = *ps;
        target.pLanguage = m_pCurrentlanguage;
    }
    else
    {
        const std::wstring* p = a.Find(L"senseid");
        if (!p)
        {
            AddLoadError(L"refsense with no senseid specified, not added.");
            return;
        }
        target.nID = ReadNumber(*p);
    }
    refs.lemmalist.back().aTargets.push_back(std::move(target));
}

const tcNodeIDMap::tsRecord* tcNodeIDMap::Find(int32_t nFileID)
{
    const auto fLess = [](const tsRecord& a, const tsRecord& b) { return a.nFileID < b.nFileID; };
    if (!m_bSorted)
    {
        // Stable, so that of two records of one file ID the later counts.
        std::stable_sort(m_a.begin(), m_a.end(), fLess);
        m_bSorted = true;
    }
    auto it = std::upper_bound(m_a.begin(), m_a.end(), tsRecord{nFileID, 0, nullptr}, fLess);
    return it == m_a.begin() || (it - 1)->nFileID != nFileID ? nullptr : &*(it - 1);
}

void tcNodeIDMap::ForgetNodes()
{
    for (tsRecord& r : m_a)
        r.pNode = nullptr;
}

void CXMLImporter::ResolveCrossReferences()
{
    tcDebugInfo di("xCR");
    for (SPendingReferences& refs : m_aReflist)
    {
        if (!refs.pReferences)
            continue;
        for (SPendingRefItem& item : refs.lemmalist)
        {
            if (item.nID == -1)
                ResolveReferenceGroup(refs, item);
            else
                ResolveReferenceByID(refs, item);
        }
    }
    m_aReflist.clear();
    m_aReflist.shrink_to_fit();
    m_mapNodeIDs.ForgetNodes();
}

void CXMLImporter::ResolveReferenceGroup(SPendingReferences& refs, SPendingRefItem& item)
{
    tcDebugInfo di("xCRFT");
    tcDTD* pDTD = m_pDoc->GetDTD();
    int nType = -1;
    for (unsigned s = 0; s < pDTD->GetNumRefLabelSets() && nType == -1; ++s)
    {
        tcRefLabelSet* pSet = pDTD->GetRefLabelSet(static_cast<int>(s));
        if (!pSet)
            continue;
        for (unsigned i = 0; i < pSet->GetNumLabels(); ++i)
        {
            const int nID = pSet->GetLabelTypeIDByIndex(i);
            const wchar_t* sLabel = pSet->GetLabelS(nID);
            if (sLabel && item.sType == sLabel)
            {
                nType = nID;
                break;
            }
        }
    }
    if (nType == -1)
    {
        AddLoadError(tStrFormat(L"Unable to create cross reference invalid type provided [%s]", item.sType.c_str()));
        return;
    }
    for (SPendingRefTarget& t : item.aTargets)
    {
        tcEntry* pTarget = nullptr;
        if (t.pLanguage)
        {
            const std::vector<tcEntry*> a = t.pLanguage->FindEntries(t.sTarget.c_str());
            for (tcEntry* p : a)
                if (t.nHomonym == -1 || p->GetAttributeIByID(6) == t.nHomonym)
                {
                    pTarget = p;
                    break;
                }
        }
        if (pTarget)
            refs.pReferences->AddRefEntry(pTarget->GetID(), static_cast<unsigned>(nType));
        else if (t.nHomonym != -1)
            AddLoadError(tStrFormat(L"Unable to create cross reference to lemma #%s with homonym number #%d , as no such "
                                L"lemma exists.",
                                t.sTarget.c_str(), t.nHomonym));
        else
            AddLoadError(
                tStrFormat(L"Unable to create cross reference to lemma #%s , as no such lemma exists.", t.sTarget.c_str()));
        if (t.sSenses.empty())
            continue;
        const unsigned nEntryID = pTarget ? pTarget->GetID() : 0;
        for (std::wstring sToken : Split(t.sSenses, L','))
        {
            if (sToken.find_first_not_of(L" :0123456789-") != std::wstring::npos && !m_bUnhandledSenseWarning)
            {
                vkLogVisibleWarning(L"Possibly unhandled sensereference string (%s). You should ideally try use node "
                                    L"IDs to resolve sensereferences more reliably on import.",
                                    sToken.c_str());
                m_bUnhandledSenseWarning = true;
            }
            const size_t nColon = sToken.find(L':', 1);
            if (sToken.size() > 1 && nColon != std::wstring::npos)
                sToken = sToken.substr(nColon + 1);
            int nFirst, nLast;
            const size_t nDash = sToken.find(L'-');
            if (nDash != std::wstring::npos)
            {
                nFirst = ReadNumber(sToken.substr(0, nDash));
                nLast = ReadNumber(sToken.substr(nDash + 1));
            }
            else
                nFirst = nLast = ReadNumber(sToken);
            if (nFirst < 1)
                nFirst = 1;
            if (nLast < nFirst)
                nLast = nFirst;
            tcNode* pFirstSense = pTarget ? pTarget->GetNthDescendantOfElementType(5, 0) : nullptr;
            if (!pFirstSense || !pFirstSense->GetParent())
            {
                AddLoadError(tStrFormat(L"Unable to create cross reference to sense range %d-%d of entry id %d. No such "
                                    L"sense exists...",
                                    nFirst, nLast, static_cast<int>(nEntryID)));
                continue;
            }
            tcNode* pSenseParent = pFirstSense->GetParent();
            const int nCount = pSenseParent->GetNumChildrenOfElementType(5);
            for (int n = nFirst; n <= nLast; ++n)
            {
                tcNode* pSense = n <= nCount ? pSenseParent->GetNthChildOfElementType(5, n - 1) : nullptr;
                if (pSense)
                    refs.pReferences->AddRefSense(nEntryID, pSense->GetID(), static_cast<unsigned>(nType));
                else
                {
                    AddLoadError(tStrFormat(L"Unable to create cross reference to sense number #%d of entry id %d. No "
                                        L"such sense exists...",
                                        n, static_cast<int>(nEntryID)));
                    // Every further number is beyond the last sense too.
                    if (n > nCount)
                        break;
                }
            }
        }
    }
}

void CXMLImporter::ResolveReferenceByID(SPendingReferences& refs, SPendingRefItem& item)
{
    tcDebugInfo di("xCRID");
    const unsigned nType = static_cast<unsigned>(ReadNumber(item.sType));
    const tcNodeIDMap::tsRecord* pRecord = m_mapNodeIDs.Find(item.nID);
    const unsigned nEntryID = pRecord ? pRecord->nID : 0;
    tcNode* pEntry = nEntryID && m_pDictionary ? pRecord->pNode : nullptr;
    if (!pEntry || !pEntry->IsKindOfClass(NODE_ENTRY))
    {
        AddLoadError(tStrFormat(L"Unable to create cross reference to lemma #%d , as no such lemma exists.",
                            static_cast<int>(nEntryID)));
        return;
    }
    refs.pReferences->AddRefEntry(nEntryID, nType);
    for (const SPendingRefTarget& t : item.aTargets)
    {
        const tcNodeIDMap::tsRecord* pSenseRecord = m_mapNodeIDs.Find(t.nID);
        const unsigned nSenseID = pSenseRecord ? pSenseRecord->nID : 0;
        tcNode* pSense = nSenseID ? pSenseRecord->pNode : nullptr;
        if (pSense && !pSense->IsDescendantOf(pEntry))
            pSense = nullptr;
        if (!pSense)
            AddLoadError(tStrFormat(L"Unable to create cross-reference to sense Id #%d of entry #%d, as no such sense "
                                L"exists under this entry.",
                                static_cast<int>(nSenseID), static_cast<int>(nEntryID)));
        else if (IsSenseNode(pSense, nullptr))
            refs.pReferences->AddRefSense(nEntryID, nSenseID, nType);
        else
            AddLoadError(tStrFormat(L"Unable to create cross-reference to sense #%d of entry #%d, The entry has a child of "
                                L"this ID, but it is not of type 'sense'.",
                                static_cast<int>(nSenseID), static_cast<int>(nEntryID)));
    }
}

// ---------------------------------------------------------------------------
// The generic XML importer

int CGenericXMLImporterTest::LoadDictionary(int& nPercent, wchar_t* sMessage)
{
    if (!m_pDoc || m_pDoc->GetDictionary())
    {
        vkLogError(L"XMLImporter:Load: needs an attached document without a root node");
        return -1;
    }
    m_nEntriesLoaded = m_nElementsLoaded = 0;
    m_nElementsSinceProgress = 0;
    m_bNewDocument = true;
    return LoadMerge(nPercent, sMessage);
}

void CGenericXMLImporterTest::startElement(const tXMLCh*, const tXMLCh* localname, const tXMLCh*,
                                           const tcXMLAttributes& attrs)
{
    FlushText();
    if (m_bStopParsing)
        return;
    // Pending events are let through about every 20 ms, not at every tag:
    // a yield sets up an event loop each time, which made a file of many
    // small elements load ten times slower than the native reader.
    if (wxTheApp && wxIsMainThread())
    {
        static thread_local std::chrono::steady_clock::time_point s_tLastYield;
        const auto tNow = std::chrono::steady_clock::now();
        if (tNow - s_tLastYield >= std::chrono::milliseconds(20))
        {
            wxTheApp->Yield(true);
            s_tLastYield = std::chrono::steady_clock::now();
        }
    }
    std::wstring sName;
    XMLChToString(localname, sName);
    tcAttrMap map;
    {
        const tsTagAttributes a(attrs);
        for (const auto& kv : a.a)
            map.Set(kv.first, kv.second);
    }
    if (m_Stack.size() >= kMaxElementDepth)
    {
        AbandonParsing(tStrFormat(L"Error, elements nested deeper than %d levels, parsing abandoned",
                              static_cast<int>(kMaxElementDepth)));
        return;
    }
    tcNode* pParent = m_Stack.empty() ? nullptr : m_Stack.back().pNode;
    tcElement* pParentType = m_Stack.empty() ? nullptr : ElementByName(m_pDoc, m_Stack.back().sElementName);
    // A merge puts the file's root under the open root.
    if (!pParent && !m_bNewDocument && m_pDoc->GetDictionary())
    {
        pParent = m_pDoc->GetDictionary();
        pParentType = pParent->GetElement();
    }
    tcElement* pElement = EnsureElementType(m_pDoc, sName, pParentType, pParent, CHILD_ZEROORMORE);
    if (!pElement)
    {
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    for (const auto& kv : map)
        tCreateAttribute(m_pDoc, pElement, kv.first.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    tcNode* pNode = nullptr;
    if (pParent)
        pNode = m_pDoc->AllocateElement(pElement, true, false);
    else
    {
        pNode = m_pDoc->AllocateElement(pElement, false, true);
        if (!pNode || !pNode->IsKindOfClass(NODE_DICTIONARY))
        {
            if (pNode)
                m_pDoc->DeleteTreeFromMem(pNode);
            AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
            return;
        }
        m_pDictionary = static_cast<tcDictionary*>(pNode);
        m_pDoc->GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", wxString(L"XML"));
        m_pDoc->SetDictionary(m_pDictionary);
        m_pDictionary->SetDoc(m_pDoc);
        CreateXMLPredefinedEntities(m_pDoc);
    }
    if (!pNode)
    {
        AbandonParsing(tStrFormat(L"Error, unable to locate '%s' node element, parsing abandoned", sName.c_str()));
        return;
    }
    for (const auto& kv : map)
        SetAttributeFromText(pNode, kv.first, kv.second);
    if (pParent)
        pParent->AddChildLast(pNode);
    m_Stack.push_back({pNode, sName});
}

void CGenericXMLImporterTest::endElement(const tXMLCh*, const tXMLCh*, const tXMLCh*)
{
    FlushText();
    if (m_bStopParsing)
        return;
    if (!m_Stack.empty())
        m_Stack.pop_back();
}

void CGenericXMLImporterTest::endDocument() { CXMLImporter::endDocument(); }

void CGenericXMLImporterTest::elementDecl(const tXMLCh* name, const tXMLCh* model)
{
    if (m_bIgnoreElementDecls || !m_pDoc)
        return;
    const std::wstring sName = XMLChToStringNew(name);
    if (sName.empty())
        return;
    ReadContentModel(EnsureElementType(m_pDoc, sName, nullptr, nullptr, CHILD_ZEROORMORE), XMLChToStringNew(model));
}

void CGenericXMLImporterTest::characters(const tXMLCh* chars, size_t length)
{
    if (m_bStopParsing || m_Stack.empty())
        return;
    tcNode* pNode = m_Stack.back().pNode;
    std::wstring s;
    if (m_bInCDATA)
    {
        AppendUTF16(chars, length, s);
        AddCDATA(pNode, s);
        return;
    }
    ImportCharacters(chars, length, false, false, m_bEscapeText, s);
    if (!s.empty())
        AddText(pNode, s);
}

// ---------------------------------------------------------------------------
// Registration

void tShowXMLImportOptions(const char* sTraceScope)
{
    if (tApp()->GetNoUserInteraction() || !wxTheApp)
        return;
    tcDebugInfo di(sTraceScope);
    CDlgProperties dlg(nullptr, tGetOptions(), L"XML Import Options", XMLIMPORT_SETTINGS_PATH, L"", L"");
    dlg.ShowModal();
}

tcIO* AllocateIO_XMLImporter()
{
    CXMLImporter* p = new CXMLImporter();
    tShowXMLImportOptions("XMLImportOptions");
    p->ReadXMLImportOptions(tGetOptions(), XMLIMPORT_SETTINGS_PATH);
    return p;
}

tcIO* AllocateIO_XMLImporterGeneric()
{
    CGenericXMLImporterTest* p = new CGenericXMLImporterTest();
    p->m_bUseIDAttribute = false;
    tShowXMLImportOptions("XMLImportGenericOptions");
    p->ReadXMLImportOptions(tGetOptions(), XMLIMPORT_SETTINGS_PATH);
    return p;
}

namespace
{
bool SelectXMLFile(std::wstring& sPath)
{
    const std::wstring sFilter = std::wstring(g_LocEngine.FindTranslation("FILETYPE_XML")) + L" (*.xml)|*.xml" +
                                 L"|" + g_LocEngine.FindTranslation("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sChosen = tDlgFileOpen(sFilter, std::wstring(), std::wstring(), std::wstring(), true);
    if (sChosen.empty())
        return false;
    // The caller's data-source buffer holds 65,536 characters.
    if (sChosen.size() >= 65536)
    {
        vkLogError(L"XML import: the chosen path is too long (%d characters)", static_cast<int>(sChosen.size()));
        return false;
    }
    sPath = sChosen;
    return true;
}
}

bool SelectDataSource_XMLImporter(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_XMLImporter");
    return SelectXMLFile(sPath);
}

bool SelectDataSource_XMLImporterGeneric(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_XMLImporterGeneric");
    return SelectXMLFile(sPath);
}

void Init_XMLImporter()
{
    if (!g_pIORegistry)
        return;
    const wchar_t* sName = g_LocEngine.FindTranslation("DATASOURCE_XML");
    g_pIORegistry->RegisterIO(g_XMLImporterGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"XMLImporter", sName ? sName : L"",
                              &AllocateIO_XMLImporter, &SelectDataSource_XMLImporter);
}

void Done_XMLImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_XMLImporterGUID);
}

void Init_GenericXMLImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_GenericXMLGUID, IOFLAG_IMPORT | IOFLAG_CANMERGE, L"xmlgeneric",
                                  L"Generic XML-mode XML importer [beta]", &AllocateIO_XMLImporterGeneric,
                                  &SelectDataSource_XMLImporterGeneric);
}

void Done_GenericXMLImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_GenericXMLGUID);
}
