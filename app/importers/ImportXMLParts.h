// What the native, schema, reference and generic XML readers share: the
// attribute list of a start tag, name views, the helpers of the schema
// records and the character-data rules. Included by those readers only.
#pragma once

#include "importers/ImportXML.h"

#include "foundation/vkStrSplit.h"
#include "foundation/vkXML.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <climits>
#include <cwctype>
#include <deque>
#include <map>

namespace xmlimport
{
// Deeper nesting inside an entry is refused (see tcXMLReader).
const size_t kMaxElementDepth = tcXMLReader::kMaxElementDepth;
// Parents with fewer children than this have their instance order matched
// afresh each time instead of kept.
const size_t kKeptMatchChildren = 16;
const wchar_t* const kListSeparatorEntity = L"kelvonilex__list__seperator";
const wchar_t* const kListSeparatorRef = L"&kelvonilex__list__seperator;";

inline bool Contains(const std::wstring& s, const wchar_t* sPart) { return s.find(sPart) != std::wstring::npos; }

inline std::wstring Trim(const std::wstring& s)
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
inline int ReadNumber(const std::wstring& s)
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

inline std::vector<std::wstring> Split(const std::wstring& s, wchar_t c)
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

    // bParsed: values as the parser delivered them (interchange text);
    // with pKeepFor, made values of that document (tKeepParsedAmpersands).
    // pWritten: values as the writer wrote them (with references to the
    // document's entities), which stand for the parser's of those names.
    explicit tsTagAttributes(const tcXMLAttributes& attrs, bool bParsed = false, const tcDocument* pKeepFor = nullptr,
                             const std::map<std::wstring, std::wstring>* pWritten = nullptr)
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
            if (bParsed)
            {
                XMLChToParsedString(attrs.GetValue(i), aPairs[i].second);
                if (pKeepFor)
                    tKeepParsedAmpersands(pKeepFor, aPairs[i].second);
                if (pKeepFor && pWritten && !pWritten->empty())
                {
                    auto it = pWritten->find(aPairs[i].first);
                    if (it != pWritten->end())
                        aPairs[i].second = tWrittenValueKeepingEntities(pKeepFor, it->second.c_str());
                }
            }
            else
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

inline tcElement* ElementByName(tcDocument* pDoc, const std::wstring& sName)
{
    return pDoc && pDoc->GetDTD() ? pDoc->GetDTD()->FindElementByName(sName) : nullptr;
}

// An element type ID that no element type holds.
inline unsigned FreeTypeID(tcDTD* pDTD)
{
    unsigned n = pDTD->AssignTypeID();
    while (pDTD->GetElementByID(n))
        n = pDTD->AssignTypeID();
    return n;
}

// A new element type under the given free ID, with its plain style; the
// document's next type ID moves past it.
inline tcElement* AddTypeWithStyle(tcDocument* pDoc, const std::wstring& sName, int nClass, unsigned nID,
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

inline void AddToOrders(tcDocument* pDoc, tcElement* pParent, tcElement* pChild)
{
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            pOrder->AddElementOrderChild(pParent, pChild, true);
}

inline bool HasChildRelation(const tcElement* pParent, const tcElement* pChild)
{
    for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
        if (pParent->GetChildElement(static_cast<int>(i)) == pChild)
            return true;
    return false;
}

inline std::wstring NodeEntryLemma(tcNode* pNode)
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

inline teDefaultType DefaultKindFromMode(const std::wstring& sMode)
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

// The character-data rules on text in place, and the parser's runs of
// character data (see ImportXML.cpp).
bool ApplyTextRules(std::wstring& s, bool bPreserve, bool bZeroWidthSpaces, bool bEscape);
bool OnlyBlanks(const tXMLCh* p, size_t n);
bool OnlyDroppedBreaks(const tXMLCh* p, size_t n);
void AppendImportedCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces,
                              std::wstring& s);
void ImportCharacters(const tXMLCh* chars, size_t length, bool bPreserve, bool bZeroWidthSpaces, std::wstring& s);
// The load error of the first attribute a record of the file needs and
// lacks, in the order of the table of required attributes
// (ImportXMLSchema.cpp); null when it has them all. sIDName is the file's
// ID attribute, which the table names by an empty text.
const wchar_t* MissingRequiredAttribute(const std::wstring& sRecord, const tsTagAttributes& a,
                                        const std::wstring& sIDName);
// The chooser of an XML file for the two XML importer types.
bool SelectXMLFile(std::wstring& sPath);
}

