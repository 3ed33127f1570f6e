/*
 * Writes a node tree as JSON and builds nodes from JSON text. PutNode serves two purposes through
 * its sink parameter, counting characters or appending them, and tGenerateJSON does first one and
 * then the other so that the string can be reserved in one go. In the other direction Parse reads
 * the text into a JSON tree and hands the top-level members to tcJSONMapper, which recurses
 * through the values, hangs new nodes under the given one and extends the schema where a name is
 * unknown.
 */
#include "scripting/vkNodeJSON.h"

#include "foundation/vkDebug.h"
#include "foundation/vkJSONRead.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeXML.h"
#include "model/vkSchemaEdit.h"
#include "model/vkTextNode.h"

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <wx/string.h>

#include <cstring>
#include <string>

// --- Writer -----------------------------------------------------------------

namespace
{
// Where the writer puts its text: the output string, or a count of the
// characters it would put there. A large output string grown by doubling
// ends in blocks that the allocator takes fresh from the system every time;
// measuring first lets it be reserved once at its exact size.
struct tsStringSink
{
    std::wstring& s;
    void Put(wchar_t c) { s += c; }
    void Put(const wchar_t* p, size_t n) { s.append(p, n); }
    template <size_t N>
    void Put(const wchar_t (&a)[N])
    {
        // N counts the terminating zero of a literal, so N - 1 characters go in.
        s.append(a, N - 1);
    }
};

// Its Put overloads must count just what those of tsStringSink append, or the reserved size no
// longer fits the text.
struct tsCountSink
{
    size_t n = 0;
    void Put(wchar_t) { ++n; }
    void Put(const wchar_t*, size_t u) { n += u; }
    template <size_t N>
    void Put(const wchar_t (&)[N])
    {
        n += N - 1;
    }
};

bool NeedsJSONEscape(wchar_t c)
{
    // The cast turns a negative wchar_t into a large number, so such a character is not mistaken
    // for a control character.
    return c == L'"' || c == L'\\' || static_cast<unsigned>(c) < 0x20;
}

template <typename tSink>
void PutString(tSink& out, const wchar_t* s)
{
    static const wchar_t* const sHex = L"0123456789abcdef";
    out.Put(L'"');
    while (s && *s)
    {
        // Runs that need no escape go in at once.
        const wchar_t* pRun = s;
        while (*s && !NeedsJSONEscape(*s))
            ++s;
        out.Put(pRun, static_cast<size_t>(s - pRun));
        if (!*s)
            break;
        const wchar_t c = *s++;
        switch (c)
        {
        case L'"': out.Put(L"\\\""); break;
        case L'\\': out.Put(L"\\\\"); break;
        case L'\b': out.Put(L"\\b"); break;
        case L'\f': out.Put(L"\\f"); break;
        case L'\n': out.Put(L"\\n"); break;
        case L'\r': out.Put(L"\\r"); break;
        case L'\t': out.Put(L"\\t"); break;
        default:
            out.Put(L"\\u00");
            out.Put(sHex[(c >> 4) & 0xF]);
            out.Put(sHex[c & 0xF]);
        }
    }
    out.Put(L'"');
}

template <typename tSink>
void PutDecimal(tSink& out, unsigned u)
{
    // Digits are written from the back: 305 stores 5, then 0, then 3, and p ends at the 3. The do
    // loop gives 0 its one digit, and a 32-bit value needs at most 10 of the 12 places.
    wchar_t a[12];
    wchar_t* p = a + 12;
    do
        *--p = static_cast<wchar_t>(L'0' + u % 10);
    while (u /= 10);
    out.Put(p, static_cast<size_t>(a + 12 - p));
}

// PutNode writes nodes of these classes without name, ID, attributes or children, even when they
// have an element.
bool IsLeafClass(int nClass)
{
    return nClass == NODE_TEXTNODE || nClass == NODE_CDATA || nClass == NODE_ERROR;
}

template <typename tSink>
void PutNode(tcNode* pNode, tSink& out)
{
    out.Put(L"{\r\n");
    const int nClass = pNode->GetClassType();
    tcElement* pElement = pNode->GetElement();
    if (nClass == NODE_TEXTNODE)
    {
        out.Put(L"\"text\":");
        PutString(out, static_cast<tcText*>(pNode)->GetText());
    }
    else if (pElement && !IsLeafClass(nClass))
    {
        const unsigned uAttrs = pElement->GetNumAttributes();
        const bool bChildren = pNode->GetNumChildren() > 0;
        out.Put(L"\"__wqElementName__\":");
        PutString(out, pElement->GetName());
        out.Put(L",\r\n\"__wqNodeID__\":");
        PutDecimal(out, pNode->GetID());
        // JSON allows no comma after the last member, so here and below one is written only if
        // something follows: with two attributes and no children, the first gets a comma and the
        // second does not.
        if (uAttrs > 0 || bChildren)
            out.Put(L',');
        out.Put(L"\r\n");
        // The element type's attribute list drives the loop; the node may hold fewer values, hence
        // the range check before a stored text is read.
        for (unsigned i = 0; i < uAttrs; ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            PutString(out, pAttr && pAttr->GetName() ? pAttr->GetName() : L"");
            out.Put(L':');
            // A text value is displayed as stored; read it without a copy.
            if (pAttr && pAttr->GetType() == ATTR_CDATA)
                PutString(out, i < pNode->GetNumAttributes() ? pNode->GetAttributePStrValue(pAttr) : L"");
            else
                PutString(out, pNode->GetAttributeDisplayAsStringByIndex(i, nullptr).c_str());
            if (i + 1 < uAttrs || bChildren)
                out.Put(L',');
            out.Put(L"\r\n");
        }
        if (bChildren)
        {
            out.Put(L"\"__wqChildren__\":[");
            const tcNodeChildren apChildren = pNode->GetChildren();
            for (size_t i = 0; i < apChildren.size(); ++i)
            {
                PutNode(apChildren[i], out);
                if (i + 1 < apChildren.size())
                    out.Put(L',');
                out.Put(L"\r\n");
            }
            out.Put(L"]\r\n");
        }
    }
    out.Put(L'}');
}
} // namespace

void tGenerateJSON(tcNode* pNode, std::wstring& sOut)
{
    if (!pNode)
        return;
    tsCountSink count;
    PutNode(pNode, count);
    // Text already in sOut is kept, so its length is added to the count.
    sOut.reserve(sOut.size() + count.n);
    tGenerateJSONRec(pNode, sOut);
}

void tGenerateJSONRec(tcNode* pNode, std::wstring& sOut)
{
    tsStringSink out{sOut};
    PutNode(pNode, out);
}

std::string wqJSONEscape(const std::string& sText)
{
    std::string s;
    wqStrAppendJSONEscaped(s, sText);
    return s;
}

void wqStrAppendJSONEscaped(std::string& sTarget, const std::string& sText)
{
    // A lower bound: a quote adds one more character, so a"b grows from 3 to 4.
    sTarget.reserve(sTarget.size() + sText.size());
    for (char c : sText)
    {
        if (c == '"')
            sTarget += '\\';
        sTarget += c;
    }
}

// --- Reader -----------------------------------------------------------------

namespace
{
class tcJSONMapper
{
public:
    tcJSONMapper(tcDocument* pDoc, tcDTD* pDTD) : m_pDoc(pDoc), m_pDTD(pDTD) {}

    // Plain values become the attribute sKey of pNode. For an object sKey is not used: a member
    // gets a child named after its own key, and its value is mapped onto that child, so {"c": 5}
    // adds a child c with the attribute c = 5. An array's items go straight under pNode, also
    // without sKey. Kinds without a branch, such as null, change nothing.
    void Map(const std::wstring& sKey, const tvJSON& value, tcNode* pNode)
    {
        if (value.IsArray())
            for (const tvJSON& item : value.GetArray())
                MapArrayItem(item, pNode);
        if (value.IsString())
            SetAttribute(pNode, sKey, tFromUTF8(std::string(value.GetString(), value.GetStringLength())));
        else if (value.IsInt())
            SetAttribute(pNode, sKey, std::to_wstring(value.GetInt()));
        else if (value.IsBool())
            SetAttribute(pNode, sKey, value.GetBool() ? L"1" : L"0");
        else if (value.IsObject())
            for (const auto& member : value.GetObject())
            {
                std::wstring sName = tFromUTF8(std::string(member.name.GetString(), member.name.GetStringLength()));
                if (sName.empty())
                {
                    tcDev::DebugBreak();
                    sName = L"object";
                }
                tcElement* pType = ElementType(pNode, sName);
                tcNode* pChild = pType && m_pDoc ? m_pDoc->AllocateElement(pType, true, false) : nullptr;
                // A member whose element type or node cannot be made is skipped with everything
                // below it.
                if (!pChild)
                    continue;
                pNode->AddChildLast(pChild);
                Map(sName, member.value, pChild);
            }
    }

private:
    void MapArrayItem(const tvJSON& item, tcNode* pNode)
    {
        if (item.IsArray())
        {
            vkLogVisibleWarning(L"warning unhandled entry data array");
            tcDev::DebugBreak();
            return;
        }
        if (item.IsObject())
        {
            if (!m_pDTD || !m_pDoc)
                return;
            tcNode* pEntry = m_pDoc->AllocateElementByID(4, true, false);
            if (!pEntry)
                return;
            pNode->AddChildLast(pEntry);
            Map(L"array", item, pEntry);
            return;
        }
        // Array items spell a boolean true or false, where an attribute gets 1 or 0.
        std::wstring sText;
        if (item.IsString())
            sText = tFromUTF8(std::string(item.GetString(), item.GetStringLength()));
        else if (item.IsInt())
            sText = std::to_wstring(item.GetInt());
        else if (item.IsBool())
            sText = item.GetBool() ? L"true" : L"false";
        else
        {
            vkLogVisibleWarning(L"warning unhandled data");
            tcDev::DebugBreak();
        }
        tcElement* pType = ElementType(pNode, L"value");
        tcNode* pValue = pType && m_pDoc ? m_pDoc->AllocateElement(pType, true, false) : nullptr;
        if (!pValue)
            return;
        // Created after the checks above, so an early return leaves no text node without an owner.
        tcText* pText = new tcText(sText.c_str(), static_cast<unsigned>(sText.size()));
        pValue->AddChildLast(pText);
        pNode->AddChildLast(pValue);
    }

    // Looks the name up first, so a repeated name reuses its type; creation gets the current
    // node's element as context. The result is null without a DTD, and callers then skip the
    // value.
    tcElement* ElementType(tcNode* pNode, const std::wstring& sName)
    {
        if (!m_pDTD)
            return nullptr;
        if (tcElement* pType = m_pDTD->FindElementByName(sName))
            return pType;
        return tParseAutoCreateElementHelper(m_pDoc, m_pDTD, pNode->GetElement(), sName, true);
    }

    void SetAttribute(tcNode* pNode, const std::wstring& sKey, const std::wstring& sText)
    {
        tcElement* pElement = pNode->GetElement();
        if (!pElement)
            return;
        tcAttribute* pAttr = pElement->FindAttributeByName(sKey.c_str());
        if (!pAttr)
        {
            // The count comparison below keeps the attribute from being added twice: if the schema
            // edit already reached this node, both counts are equal and AttributeAdded is not
            // called.
            pAttr = tCreateAttribute(m_pDoc, pElement, sKey.c_str(), ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
            // The schema edit reaches the nodes of the document's tree only;
            // the node may not be in it yet.
            if (pAttr && pNode->GetNumAttributes() < pElement->GetNumAttributes())
                pNode->AttributeAdded(pAttr);
        }
        if (pAttr)
            pNode->SetAttributeDeprecatedByString(pAttr, sText.c_str(), true, wxString());
    }

    tcDocument* m_pDoc;
    tcDTD* m_pDTD;
};
} // namespace

// Mapping starts after the whole text has parsed without error, so a syntax error leaves pNode as
// it was. -1 is the one result after which pNode may have changed.
int tcParseToDocTreeJSON::Parse(const char* sText, tcNode* pNode, tcDocument* pDoc, tcDTD* pDTD)
{
    tcDebugInfo debugInfo("tcParseToDocTreeJSON::Parse");
    if (!pDTD && pDoc)
        pDTD = pDoc->GetDTD();
    tdJSON json;
    const char* s = sText ? sText : "";
    const rapidjson::ParseResult result = tParseJSONCapped(json, s, std::strlen(s), gnMaxParseJSONDepth);
    if (result.IsError())
        return static_cast<int>(result.Offset());
    if (!json.IsObject() || !pNode)
        return 0;
    tcJSONMapper mapper(pDoc, pDTD);
    for (const auto& member : json.GetObject())
        mapper.Map(tFromUTF8(std::string(member.name.GetString(), member.name.GetStringLength())), member.value, pNode);
    return -1;
}
