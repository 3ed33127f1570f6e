/*
 * Writes a termbase as TBX by copying its concepts into a scratch document, whose schema is a copy
 * of the source's, and serializing that tree through the XML exporter. WriteSection drives the
 * work: it builds root, header and body, then builds, writes and frees one concept at a time, or
 * builds the whole tree first if the frame is unusual. Documents read from TBX are rebuilt element
 * by element with their kept markup; others have their fields mapped to data categories. Records
 * keyed by scratch nodes must not outlive those nodes. The token tables must be filled before
 * writing starts.
 */
#include "io/vkExportTBX.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "io/vkExportInterchange.h"
#include "io/vkKelvoniDTD.h"
#include "io/vkKelvoniStream.h"
#include "io/vkXMLOutput.h"
#include "languages/vkLanguageList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkSchemaEdit.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <unordered_map>

const wchar_t* const g_sTBXXCSHost = L"http://www.tbxinfo.net";
// Part with the markup found outside the concepts. ReadStructureMarkup splits it into records for
// the root, the text element and the body.
const wchar_t* const g_sFrameStructureComments = L"structure-comments";
const wchar_t* const g_sFrameReadFromTBX = L"tbx-file";
// The value of the tbx-file part tells WriteSection whether a missing header is to be replaced by
// a default one; only the "no header" value prevents that.
const wchar_t* const g_sTBXReadWithHeader = L"1";
const wchar_t* const g_sTBXReadWithoutHeader = L"no header";
// IDs of term nodes whose language section gets its code in a "lang" attribute instead of
// "xml:lang".
const wchar_t* const g_sFrameOlderLangSets = L"lang-attribute-langsets";
// One or two names separated by a blank: the concept element and the language section element of a
// TBX-Min file.
const wchar_t* const g_sFrameTBXMinNames = L"tbx-min-names";
const wchar_t* const g_sFrameTextSections = L"tbx-text-sections";
// Blank-separated pairs of a source node ID and the term's child position there, such as "12:1".
const wchar_t* const g_sFrameTermPlaces = L"tbx-term-places";
const wchar_t* const g_sFrameSharedTermSections = L"tbx-shared-term-sections";

namespace
{
const wchar_t* const kXCSPath = L"/fileadmin/standards/tbx/TBXXCSV02.XCS";

// Accepts null and nodes without an element type, so callers can pass children unchecked. The
// comparison is case-sensitive.
bool HasName(tcNode* pNode, const wchar_t* sName)
{
    return pNode && pNode->GetElement() && std::wcscmp(pNode->GetElement()->GetName(), sName) == 0;
}

// Walks depth first and tests the node before its children, so the result is in document order and
// can include pNode itself. pNode must not be null.
void CollectByName(tcNode* pNode, const wchar_t* sName, std::vector<tcNode*>& aOut)
{
    if (HasName(pNode, sName))
        aOut.push_back(pNode);
    for (tcNode* p : pNode->GetChildren())
        if (p)
            CollectByName(p, sName, aOut);
}

tcNode* NthChildByName(tcNode* pNode, const wchar_t* sName, int n)
{
    // The count goes down only on a matching name, because the && stops earlier otherwise: n = 1
    // passes over the first match and returns the second.
    for (tcNode* p : pNode->GetChildren())
        if (HasName(p, sName) && n-- == 0)
            return p;
    return nullptr;
}

int CountChildrenByName(tcNode* pNode, const wchar_t* sName)
{
    int n = 0;
    for (tcNode* p : pNode->GetChildren())
        n += HasName(p, sName);
    return n;
}

// The structural names of the two forms: martif (TBX 2) and tbx (TBX 2019).
struct tsTBXNames
{
    const wchar_t* sRoot;
    const wchar_t* sHeader;
    const wchar_t* sEntry;
    const wchar_t* sLangSet;
};
const tsTBXNames kMartifNames = {L"martif", L"martifHeader", L"termEntry", L"langSet"};
const tsTBXNames kTBX2019Names = {L"tbx", L"tbxHeader", L"conceptEntry", L"langSec"};
// The entry and language section names here are defaults; BuildTermEntry prefers the names kept
// from the file when there are any.
const tsTBXNames kTBXMinNames = {L"TBX", L"header", L"entry", L"langGroup"};

// The lemma sign the TBX importer gives the entry of the file's header.
const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";

// A term node's own term section, as the TBX importer keeps it: what lies
// inside it is term-level data, what lies beside it language-level data.
bool IsTermGroup(tcNode* pNode)
{
    return HasName(pNode, L"tig") || HasName(pNode, L"termSec") || HasName(pNode, L"ntig") ||
           HasName(pNode, L"termGroup");
}

bool IsListType(teType e) { return e == ATTR_LIST || e == ATTR_LISTN || e == ATTR_LISTNS; }

// The item IDs of a list value, in stored order; none for an empty one.
std::vector<unsigned> ListItems(tcNode* pNode, tcAttribute* pAttr)
{
    // A single list holds one item ID, with 0 for none; the two multiple kinds hold a vector that
    // may be absent.
    if (pAttr->GetType() == ATTR_LIST)
    {
        const unsigned n = pNode->GetAttributeListID(pAttr);
        return n ? std::vector<unsigned>{n} : std::vector<unsigned>();
    }
    const std::vector<unsigned>* p = pNode->GetAttributeListN(pAttr);
    return p ? *p : std::vector<unsigned>();
}

// Ignores case and requires both strings to end together: "notes" matches "Notes", while "Note"
// does not.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// The date of a stored stamp ("2026-12-30 18:00:00") in the ISO 8601 form
// TBX dates take; false for a value of another form.
bool StampDate(const std::wstring& s, std::wstring& sDate)
{
    // The length test must come first, since the tests after it index up to position 9.
    // "2026-12-30 18:00:00" yields "2026-12-30"; "30.12.2026" fails because its fifth character is
    // no hyphen.
    if (s.size() < 10 || s[4] != L'-' || s[7] != L'-')
        return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < L'0' || s[i] > L'9')
            return false;
    sDate = s.substr(0, 10);
    return true;
}

// The levels of a concept that hold elements only.
enum teTBXLevel
{
    kLevelNone,
    kLevelConcept,
    kLevelLanguage,
    kLevelTerm,
    kLevelTermGroup,
};

// Sorts a scratch node by element name into the levels that PlaceLooseText has to keep free of
// text. A node without a level is left as it is, with everything below it.
teTBXLevel TBXLevel(tcNode* pNode)
{
    if (!pNode || !pNode->GetElement())
        return kLevelNone;
    const wchar_t* s = pNode->GetElement()->GetName();
    if (!s)
        return kLevelNone;
    // TBX-Min's entry, langGroup and termGroup are named so only inside
    // their TBX root: elsewhere the names are data categories.
    if (!std::wcscmp(s, L"termEntry") || !std::wcscmp(s, L"conceptEntry") ||
        (!std::wcscmp(s, L"entry") && pNode->GetParent() && HasName(pNode->GetParent(), L"body")))
        return kLevelConcept;
    if (!std::wcscmp(s, L"langSet") || !std::wcscmp(s, L"langSec") || !std::wcscmp(s, L"langGroup"))
        return kLevelLanguage;
    // ntig is the term level and the termGrp inside it a level of its own, which lets
    // PlaceLooseText move a note out of the group into its section.
    if (!std::wcscmp(s, L"tig") || !std::wcscmp(s, L"termSec") || !std::wcscmp(s, L"ntig") ||
        !std::wcscmp(s, L"termGroup"))
        return kLevelTerm;
    if (!std::wcscmp(s, L"termGrp"))
        return kLevelTermGroup;
    return kLevelNone;
}

// The node must be a text or CDATA node, because one of the two casts is made without a further
// test. Null text counts as blank.
bool IsBlankText(tcNode* pNode)
{
    const wchar_t* s = pNode->GetClassType() == NODE_TEXTNODE ? static_cast<tcText*>(pNode)->GetText()
                                                               : static_cast<tcCDATA*>(pNode)->GetText();
    for (; s && *s; ++s)
        if (*s != L' ' && *s != L'\t' && *s != L'\n' && *s != L'\r')
            return false;
    return true;
}

// Text and the inline elements that go with it.
bool IsLooseContent(tcNode* pNode)
{
    // A null node is given the error class, so it matches neither text class and ends as not
    // loose.
    const int nClass = pNode ? pNode->GetClassType() : NODE_ERROR;
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
        return true;
    const wchar_t* s = pNode && pNode->GetElement() ? pNode->GetElement()->GetName() : nullptr;
    return s && (!std::wcscmp(s, L"hi") || !std::wcscmp(s, L"foreign") || !std::wcscmp(s, L"ph") ||
                 !std::wcscmp(s, L"bpt") || !std::wcscmp(s, L"ept"));
}

// Looks at direct children only. The answer decides whether the term goes into a section copied
// from the source or into one made for it.
bool HasTermGroup(tcNode* pNode)
{
    for (tcNode* p : pNode->GetChildren())
        if (IsTermGroup(p))
            return true;
    return false;
}
}

tcExportTBX::tcExportTBX()
{
    tDebugContextEnter(L"ExportTBX");
    // Owned by the writer and deleted in the destructor; LanguageCode asks it for codes.
    m_pLanguageList = new tcLanguageList();
}

tcExportTBX::~tcExportTBX()
{
    delete m_pLanguageList;
    tDebugContextLeave(L"ExportTBX");
}

// Drops the program's own attributes and passes the rest to the XML exporter, except for text
// attributes that are empty but recorded as present in the source.
void tcExportTBX::WriteAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr || IsProgramAttribute(pNode, pAttr))
        return;
    const wchar_t* s = pAttr->GetType() == ATTR_CDATA ? pNode->GetAttributeS(pAttr) : nullptr;
    // OutputTBX switches the general export of empty attributes off, so a recorded one is written
    // by hand here. The record is the pair of scratch node and attribute that CopyEmptyAttributes
    // stored.
    if (s && !*s && m_setEmptyCopies.count({pNode, pAttr}))
    {
        m_pStream->WriteChar(' ');
        m_pStream->Write(AttributeName8(pAttr));
        m_pStream->Write("=\"\"");
        return;
    }
    tcExportXML::WriteAttribute(pNode, pAttr);
}

bool tcExportTBX::WritesContentAsIs(tcNode* pNode, const tcElement*) const
{
    // Mixed content (text with inline elements) is written as it stands:
    // a line break or indent added between its pieces would become text.
    return IsMixedContent(pNode);
}

// Tests direct children only, and blank text counts as text. A paragraph holding "a" and a hi
// element is mixed; one holding only "a", or only elements, is not.
bool tcExportTBX::IsMixedContent(tcNode* pNode)
{
    bool bText = false;
    bool bElement = false;
    for (tcNode* p : pNode->GetChildren())
    {
        if (!p)
            continue;
        const int nClass = p->GetClassType();
        if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
            bText = true;
        else if (nClass != NODE_ERROR)
            bElement = true;
    }
    return bText && bElement;
}

// Records which attributes of the copy are to be written with an empty value. The list comes
// either from the caller, by node and attribute ID, or from the interchange frame, by node ID and
// name.
void tcExportTBX::CopyEmptyAttributes(tcNode* pDest, tcNode* pSource)
{
    tcElement* pType = pSource->GetElement();
    tcElement* pDestType = pDest->GetElement();
    // A non-empty set from the caller replaces the kept one altogether; the two are not merged.
    const bool bGiven = m_pEmptyAttributes && !m_pEmptyAttributes->empty();
    if ((!bGiven && m_setKeptEmptyAttributes.empty()) || !pType || !pDestType)
        return;
    for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
        // The kept form is the source node's ID, a blank and the name: "57 type" stands for an
        // empty type attribute on node 57. IDs of the source are used, never those of the copy.
        if (bGiven ? !m_pEmptyAttributes->count({pSource->GetID(), pAttr->GetID()})
                   : !m_setKeptEmptyAttributes.count(std::to_wstring(pSource->GetID()) + L" " + pAttr->GetName()))
            continue;
        tcAttribute* pDestAttr = pDestType->FindAttributeByName(pAttr->GetName());
        if (!pDestAttr)
        {
            // Only the definition is made, without a value: the writer goes through the
            // definitions of the element type, so a missing one would never reach WriteAttribute.
            pDestAttr = tCreateAttribute(m_pScratch.get(), pDestType, pAttr->GetName(), ATTRDEF_IMPLIED, ATTR_CDATA,
                                         false, 0);
            AttributeCreated(pDestType, pAttr->GetName());
        }
        if (pDestAttr)
            m_setEmptyCopies.insert({pDest, pDestAttr});
    }
}

int tcExportTBX::WriteXMLHeader(const wchar_t*)
{
    WriteInterchangeHeader("<!-- Kelvora - TBX version 0.05 -->", IsReadFromTBX());
    return 0;
}

void tcExportTBX::WriteXMLDTD() {}

// Enters through the one-argument WriteNode, whose branch for the document root gathers all
// sections into one file. The epilog follows after the root element has been closed.
void tcExportTBX::WriteXMLDoc()
{
    WriteNode(m_pDoc->GetDocumentRoot());
    WriteInterchangeEpilog();
}

// "Term" is refused because its value becomes the text of a term element; as an attribute it would
// be written twice.
bool tcExportTBX::IsFileAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    // Values read from a file are text attributes the import made; the
    // program's own (names, options, the lemma sign, "Term") stay home.
    return pAttr->GetType() == ATTR_CDATA && !(pAttr->GetFlags() & ATTRFLAG_FIXED) &&
           pAttr->GetDefaultType() != ATTRDEF_FIXED && !IsProgramAttribute(pNode, pAttr) &&
           std::wcscmp(pAttr->GetName(), L"Term") != 0;
}

// Copies the non-empty text values that came from a file and then records the empty ones. The
// target should already hang in the scratch tree, since definitions made on the way reach only
// nodes that are there.
void tcExportTBX::CopyFileAttributes(tcNode* pDest, tcNode* pSource)
{
    tcElement* pType = pSource ? pSource->GetElement() : nullptr;
    if (!pType)
        return;
    for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
        const wchar_t* s = pSource->GetAttributeS(pAttr);
        if (s && *s && IsFileAttribute(pSource, pAttr))
            forceSetAttrib(pDest, pAttr->GetName(), s);
    }
    CopyEmptyAttributes(pDest, pSource);
}

// Gives false for a null section and for a type without a style attribute. The two values are
// compared in lower case as they stand.
bool tcExportTBX::IsTBX2019(tcNode* pSection)
{
    // The style (DCA or DCT) that only a TBX 2019 root carries, as the
    // importer kept it on the section; martif files may share its namespace.
    tcElement* pType = pSection ? pSection->GetElement() : nullptr;
    tcAttribute* pStyle = pType ? pType->FindAttributeByName(L"style") : nullptr;
    const wchar_t* s = pStyle ? pSection->GetAttributeS(pStyle) : nullptr;
    return s && (std::wcscmp(s, L"dca") == 0 || std::wcscmp(s, L"dct") == 0);
}

// WriteSection asks this only when the section is not TBX 2019, so at most one of the two flags is
// set.
bool tcExportTBX::IsTBXMin(tcNode* pSection)
{
    // The dialect the TBX-Min root names, as the importer kept it.
    tcElement* pType = pSection ? pSection->GetElement() : nullptr;
    tcAttribute* pDialect = pType ? pType->FindAttributeByName(L"dialect") : nullptr;
    const wchar_t* s = pDialect ? pSection->GetAttributeS(pDialect) : nullptr;
    return s && std::wcscmp(s, L"TBX-Min") == 0;
}

const tcNode* tcExportTBX::EntryOfMessages(const tcNode* pNode) const
{
    // What is written is the scratch tree; of its nodes only a concept
    // starts an entry, named by the document's entry it was built from.
    auto it = m_mapConceptSources.find(pNode);
    return it == m_mapConceptSources.end() ? nullptr : it->second;
}

void tcExportTBX::WriteNode(tcNode* pNode)
{
    if (!pNode)
        return;
    const unsigned nID = pNode->GetElementTypeID();
    if (nID == 2)
        WriteSection(pNode);
    else if (nID == 1)
    {
        // One file holds every section's concepts, each term in its
        // section's language: a second section left out would be lost
        // from the copy without a word. A file needs its root element even
        // when there is no section.
        m_bAllSections = true;
        // The first child stands for all: with m_bAllSections set, WriteSection reaches the others
        // through its parent. With no child it gets null and writes the frame with an empty body.
        WriteSection(pNode->GetNumChildren() > 0 ? pNode->GetChild(0) : nullptr);
        m_bAllSections = false;
    }
    else
        tcExportXML::WriteNode(pNode, false);
}

// A node in m_mapKeptParts is a placeholder, namely the header or the back matter. Its stored text
// is written in place of the element.
void tcExportTBX::WriteNode(tcNode* pNode, bool bPreserve)
{
    auto it = pNode ? m_mapKeptParts.find(pNode) : m_mapKeptParts.end();
    if (it == m_mapKeptParts.end())
        return tcExportXML::WriteNode(pNode, bPreserve);
    if (!bPreserve)
        WriteIndent();
    // The stored text is markup already, so it goes out unescaped.
    m_pStream->WriteW(it->second);
    if (!bPreserve)
        m_pStream->WriteChar('\n');
}

// Finds the element type by name in the scratch schema, adding it when missing. The node comes
// back unattached: the caller has to link it into the tree or free it.
tcNode* tcExportTBX::CreateNodeByElementName(const wchar_t* sName)
{
    tcDTD* pDTD = m_pScratch->GetDTD();
    tcElement* pElement = pDTD->FindElementByName(sName);
    if (!pElement)
    {
        // Added silently: the scratch schema has no listeners to tell.
        pElement = new tcElement(pDTD);
        pElement->SetName(sName);
        pElement->SetID(pDTD->AssignTypeID());
        pElement->SetClass(NODE_SUBENTRY);
        pDTD->AddElementLoad(pElement);
    }
    return m_pScratch->AllocateElement(pElement, true, true);
}

// Sets a value by name and defines the attribute first if the element type lacks it. The
// definition belongs to the type and so is shared by its other nodes. A node without a type is
// ignored.
void tcExportTBX::forceSetAttrib(tcNode* pNode, const wchar_t* sName, const wchar_t* sValue)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    if (!pElement)
        return;
    tcAttribute* pAttr = pElement->FindAttributeByName(sName);
    if (!pAttr)
    {
        pAttr = tCreateAttribute(m_pScratch.get(), pElement, sName, ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
        AttributeCreated(pElement, sName);
    }
    if (pAttr)
        pNode->SetAttributeDisplayByString(pAttr, sValue, true, wxString(L","));
}

// Copies number, text and list values by attribute name; other kinds are passed over, as are empty
// texts and empty lists. Without bCreate, attributes that the copy's type lacks are left out.
void tcExportTBX::copyAllAttribs(tcNode* pDest, tcNode* pSource, bool bCreate)
{
    tcElement* pSourceType = pSource->GetElement();
    tcElement* pDestType = pDest->GetElement();
    if (!pSourceType || !pDestType)
        return;
    for (unsigned i = 0; i < pSourceType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pSourceType->GetAttribute(static_cast<int>(i));
        const teType eType = pAttr->GetType();
        const bool bList = IsListType(eType);
        if (eType != ATTR_NDATA && eType != ATTR_CDATA && !bList)
            continue;
        const wchar_t* sText = eType == ATTR_CDATA ? pSource->GetAttributeS(pAttr) : nullptr;
        if (eType == ATTR_CDATA && (!sText || !*sText))
            continue;
        const std::vector<unsigned> aItems = bList ? ListItems(pSource, pAttr) : std::vector<unsigned>();
        if (bList && aItems.empty())
            continue;
        tcAttribute* pDestAttr = pDestType->FindAttributeByName(pAttr->GetName());
        if (!pDestAttr && bCreate)
        {
            // A list value is copied as its item text: the copy's type has
            // no list of its own.
            pDestAttr = tCreateAttribute(m_pScratch.get(), pDestType, pAttr->GetName(), ATTRDEF_IMPLIED,
                                         bList ? ATTR_CDATA : eType, false, 0);
            AttributeCreated(pDestType, pAttr->GetName());
        }
        if (!pDestAttr)
            continue;
        // Item IDs can be carried over only between lists of the same kind. In any other case,
        // such as a list copied to a text attribute, the item texts are used.
        if (bList && pDestAttr->GetType() == eType)
        {
            // The scratch schema is a copy of the document's: same lists,
            // same item IDs.
            for (unsigned nItem : aItems)
                if (eType == ATTR_LIST)
                    pDest->SetAttributeListID(pDestAttr, nItem);
                else
                    pDest->AddAttributeListID(pDestAttr, nItem);
        }
        else if (bList)
        {
            // Items are joined by semicolons: "noun" and "verb" become "noun;verb".
            std::wstring sItems;
            for (const std::wstring& sItem : FieldValues(pSource, pAttr))
                sItems += (sItems.empty() ? L"" : L";") + sItem;
            pDest->SetAttributeDisplayByString(pDestAttr, sItems.c_str(), true, wxString(L","));
        }
        else if (eType == ATTR_NDATA)
            pDest->SetAttributeI(pDestAttr, pSource->GetAttributeI(pAttr));
        else
            pDest->SetAttributeDisplayByString(pDestAttr, sText, true, wxString(L","));
    }
}

// The three places that define an attribute on a scratch type call this straight afterwards, and a
// new one must do the same, or the cached lookup of xml:space goes stale.
void tcExportTBX::AttributeCreated(tcElement* pElement, const wchar_t* sName)
{
    // Nodes written before the definition existed left its absence cached.
    if (std::wcscmp(sName, L"xml:space") == 0)
        m_mapSpaceAttrs.erase(pElement);
}

// Gives the node one text, replacing that of its first text child if there is one, so a second
// call overwrites and does not append. Null is taken as empty text.
void tcExportTBX::SetPCData(tcNode* pNode, const wchar_t* sText)
{
    std::wstring s = sText ? sText : L"";
    // The two characters "%n" stand for a line break: "a%nb" becomes two lines. The step after the
    // replacement moves the search past the new character.
    for (size_t n = 0; (n = s.find(L"%n", n)) != std::wstring::npos;)
        s.replace(n, 2, L"\n"), ++n;
    tcText* pText = nullptr;
    for (tcNode* p : pNode->GetChildren())
        if (p && p->IsClass(NODE_TEXTNODE))
        {
            pText = static_cast<tcText*>(p);
            break;
        }
    if (!pText)
    {
        pText = static_cast<tcText*>(m_pScratch->AllocateTextNode());
        pNode->AddChildLast(pText);
    }
    pText->SetText(s.c_str());
}

// Appends a copy of the node and all below it to the node on top of m_aParents, so callers push
// the target first and pop it afterwards. With an empty stack nothing is copied.
void tcExportTBX::RecursiveBuildTree(tcNode* pNode)
{
    if (!pNode || m_aParents.empty())
        return;
    tcNode* pTop = m_aParents.back();
    switch (pNode->GetClassType())
    {
    case NODE_TEXTNODE:
    {
        tcText* pText = static_cast<tcText*>(m_pScratch->AllocateTextNode());
        pText->SetText(static_cast<tcText*>(pNode)->GetText());
        pTop->AddChildLast(pText);
        return;
    }
    case NODE_CDATA:
    {
        tcCDATA* pCDATA = static_cast<tcCDATA*>(m_pScratch->AllocateCDataNode());
        pCDATA->SetText(static_cast<tcCDATA*>(pNode)->GetText());
        pTop->AddChildLast(pCDATA);
        return;
    }
    // Error nodes are dropped, together with anything below them.
    case NODE_ERROR:
        return;
    default:
        break;
    }
    if (!pNode->GetElement())
        return;
    tcNode* pCopy = CreateNodeByElementName(pNode->GetElementName());
    // Linked before its attributes are copied, because a definition made by copyAllAttribs has to
    // reach this node too.
    pTop->AddChildLast(pCopy);
    // Sources listed here held text directly in the file; the mark makes PlaceLooseText leave the
    // copy's text where it is.
    if (!m_setTextSectionIDs.empty() && m_setTextSectionIDs.count(pNode->GetID()))
        m_setTextCopies.insert(pCopy);
    copyAllAttribs(pCopy, pNode, true);
    CopyEmptyAttributes(pCopy, pNode);
    m_aParents.push_back(pCopy);
    for (tcNode* pChild : pNode->GetChildren())
        RecursiveBuildTree(pChild);
    m_aParents.pop_back();
}

// Any single trace is enough: a part of the interchange frame, a header entry, or the TBX 2019
// style on the first section. The answer chooses between copying entries as they stand and mapping
// their fields.
bool tcExportTBX::IsReadFromTBX()
{
    const tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
    for (const wchar_t* sPart : {g_sFrameReadFromTBX, g_sFrameHeader, g_sFrameBackMatter, g_sFrameSeparateLangSets,
                                 g_sFrameConceptComments, g_sFrameStructureComments})
        if (frame.Find(sPart))
            return true;
    if (FindHeaderEntry())
        return true;
    tcDictionary* pDict = m_pDoc->GetDictionary();
    return pDict && pDict->GetNumSections() > 0 && IsTBX2019(pDict->GetSection(0));
}

// Searches the first section only and returns the first entry that has the header's lemma sign or
// a child that belongs to a header. WriteSection keeps that entry out of the concepts.
tcNode* tcExportTBX::FindHeaderEntry()
{
    tcDictionary* pDict = m_pDoc->GetDictionary();
    tcNode* pFirst = pDict && pDict->GetNumSections() > 0 ? pDict->GetSection(0) : nullptr;
    if (!pFirst)
        return nullptr;
    for (tcNode* pEntry : pFirst->GetChildren())
        if (pEntry)
        {
            // A header without an encoding description is still the
            // header: it is never written as a term entry.
            if (pEntry->IsKindOfClass(NODE_ENTRY))
            {
                const wchar_t* s = static_cast<tcEntry*>(pEntry)->GetLemmaSign();
                if (s && std::wcscmp(s, kHeaderLemma) == 0)
                    return pEntry;
            }
            // Only a header holds a file description.
            for (tcNode* pChild : pEntry->GetChildren())
                if (HasName(pChild, L"encodingDesc") || HasName(pChild, L"fileDesc"))
                    return pEntry;
        }
    return nullptr;
}

// With a header entry its children are copied, not the entry itself, since pHeader takes its
// place. Otherwise a default header is made: a source description with an empty paragraph and an
// encoding description naming the XCS file.
void tcExportTBX::BuildHeader(tcNode* pHeader, tcNode* pHeaderEntry)
{
    if (pHeaderEntry)
    {
        m_aParents.push_back(pHeader);
        for (tcNode* pChild : pHeaderEntry->GetChildren())
            RecursiveBuildTree(pChild);
        m_aParents.pop_back();
        return;
    }
    tcNode* pFileDesc = CreateNodeByElementName(L"fileDesc");
    pHeader->AddChildLast(pFileDesc);
    tcNode* pSourceDesc = CreateNodeByElementName(L"sourceDesc");
    pFileDesc->AddChildLast(pSourceDesc);
    pSourceDesc->AddChildLast(CreateNodeByElementName(L"p"));
    tcNode* pEncodingDesc = CreateNodeByElementName(L"encodingDesc");
    pHeader->AddChildLast(pEncodingDesc);
    tcNode* pP = CreateNodeByElementName(L"p");
    pEncodingDesc->AddChildLast(pP);
    SetPCData(pP, (std::wstring(g_sTBXXCSHost) + kXCSPath).c_str());
}

// Turns a language name into its code and caches the answer, including an empty one for an unknown
// name. The result is a reference into the cache.
const std::wstring& tcExportTBX::LanguageCode(const wchar_t* sLang)
{
    auto it = m_mapLangCodes.find(sLang);
    if (it != m_mapLangCodes.end())
        return it->second;
    // The list answers an unknown name with the name itself.
    std::wstring sCode = m_pLanguageList->GetLanguageCode(sLang);
    // A name equal to its own code is kept if the list knows it as a code: "de" stays "de" when a
    // language has that code, while an invented name is returned unchanged by the list and ends as
    // empty.
    if (sCode == sLang && m_pLanguageList->GetLanguageFromCode(sCode).empty())
        sCode.clear();
    return m_mapLangCodes.emplace(sLang, std::move(sCode)).first->second;
}

// Having an attribute named "Term" is what makes an element type a term type throughout this
// writer. A negative answer is cached as null, so the search by name runs once per type.
tcAttribute* tcExportTBX::TermAttribute(tcElement* pType)
{
    if (!pType)
        return nullptr;
    auto it = m_mapTermAttrs.find(pType);
    if (it == m_mapTermAttrs.end())
        it = m_mapTermAttrs.emplace(pType, pType->FindAttributeByName(L"Term")).first;
    return it->second;
}

// Builds one concept below pBody and returns it; the caller writes it and, when streaming, frees
// it. Children that are no terms are copied as concept data; each term finds or opens its language
// section and is placed in a tig or ntig there. bNtig tells whether the schema has an ntig
// element.
tcNode* tcExportTBX::BuildTermEntry(tcNode* pEntry, tcNode* pBody, bool bNtig)
{
    // Language element name and its langSet; an entry has a few at most.
    std::vector<std::pair<const wchar_t*, tcNode*>>& aLangSets = m_aLangSets;
    // The vector is a member and reused, so without this a term could join a language section of
    // the concept before, whose nodes may be freed.
    aLangSets.clear();
    const tsTBXNames& names = m_bTBXMin ? kTBXMinNames : m_bTBX2019 ? kTBX2019Names : kMartifNames;
    tcNode* pTermEntry =
        CreateNodeByElementName(m_sMinConceptName.empty() ? names.sEntry : m_sMinConceptName.c_str());
    pBody->AddChildLast(pTermEntry);
    // Lets EntryOfMessages name the source entry when something is reported while this scratch
    // concept is written.
    m_mapConceptSources[pTermEntry] = pEntry;
    // Data that did not come from TBX has no TBX structure to copy, so its fields are mapped
    // instead. PlaceLooseText runs on both paths.
    if (!m_bFromFile)
    {
        BuildFieldEntry(pEntry, pTermEntry);
        PlaceLooseText(pTermEntry);
        return pTermEntry;
    }
    CopyFileAttributes(pTermEntry, pEntry);
    if (m_setTextSectionIDs.count(pEntry->GetID()))
        m_setTextCopies.insert(pTermEntry);
    // From here on the kept comments are looked up by the scratch node, which leads back to the
    // source entry's ID.
    if (m_mapConceptComments.count(pEntry->GetID()))
        m_mapCommentedConcepts[pTermEntry] = pEntry->GetID();
    if (!m_mapBodyMarkup.empty())
    {
        const std::wstring sKey = std::to_wstring(pEntry->GetID());
        if (m_mapBodyMarkup.count(sKey))
            m_mapBodyEntries[pTermEntry] = sKey;
    }
    // The concept is the bottom of the stack for this loop. Each path through the loop has to
    // leave it on top, or the next child lands in the wrong place.
    m_aParents.push_back(pTermEntry);
    for (tcNode* pChild : pEntry->GetChildren())
    {
        tcElement* pType = pChild ? pChild->GetElement() : nullptr;
        // A null child yields no term attribute and goes to RecursiveBuildTree, which ignores it.
        tcAttribute* pTermAttr = TermAttribute(pType);
        tcNode* pLangSet = nullptr;
        tcNode* pTerm = nullptr;
        tcNode* pTig = nullptr;
        if (!pTermAttr)
        {
            // Concept-level data: the element itself with what it holds.
            RecursiveBuildTree(pChild);
            continue;
        }
        {
            // A term joins the last section of its language, unless it
            // opened one of its own in the file.
            const wchar_t* sLang = pType->GetName();
            // Searching from the back finds the newest section. With terms en, fr, en and en,
            // where the third is marked separate, the third opens a second en section and the
            // fourth joins that one.
            if (!m_setSeparateLangSets.count(pChild->GetID()))
                for (auto it = aLangSets.rbegin(); it != aLangSets.rend(); ++it)
                    if (std::wcscmp(it->first, sLang) == 0)
                    {
                        pLangSet = it->second;
                        break;
                    }
            if (!pLangSet)
            {
                pLangSet =
                    CreateNodeByElementName(m_sMinLangSetName.empty() ? names.sLangSet : m_sMinLangSetName.c_str());
                pTermEntry->AddChildLast(pLangSet);
                // A term type read from TBX carries its language code.
                tcAttribute* pCode = pType->FindAttributeByName(L"xml:lang");
                const wchar_t* sCode = pCode ? pCode->GetDefault() : nullptr;
                // The code given as default on the term type wins; the lookup by the type's name
                // is only used without one.
                forceSetAttrib(pLangSet, m_setOlderLangSets.count(pChild->GetID()) ? L"lang" : L"xml:lang",
                               sCode && *sCode ? sCode : LanguageCode(sLang).c_str());
                aLangSets.emplace_back(sLang, pLangSet);
            }
            if (m_setTextSectionIDs.count(pChild->GetID()))
                m_setTextCopies.insert(pLangSet);
            // Not linked anywhere yet. Each branch below has to attach it, hold it in
            // m_aHeldTerms, or free it.
            pTerm = CreateNodeByElementName(L"term");
            SetPCData(pTerm, pChild->GetAttributePStrValue(pTermAttr));
            // The source kept the term's own section, so that section is copied and the term put
            // into it, instead of a new one being made. Nothing has been pushed yet, so continuing
            // is balanced.
            if (HasTermGroup(pChild))
            {
                BuildGroupedTerm(pChild, pLangSet, pTerm);
                continue;
            }
            // This term stands in the same section as a later one that is not built yet. Its
            // language data is copied now, and the term waits with its source node.
            if (bNtig && SharesNextTermSection(pChild))
            {
                m_aParents.push_back(pLangSet);
                for (tcNode* pGrandChild : pChild->GetChildren())
                    RecursiveBuildTree(pGrandChild);
                m_aParents.pop_back();
                m_aHeldTerms.emplace_back(pTerm, pChild);
                continue;
            }
            if (!bNtig)
            {
                pTig = CreateNodeByElementName(m_bTBXMin ? L"termGroup" : L"tig");
                pLangSet->AddChildLast(pTig);
                if (m_setTextSectionIDs.count(pChild->GetID()))
                    m_setTextCopies.insert(pTig);
                // The term goes in first, so that what RecursiveBuildTree appends to the tig comes
                // after it.
                pTig->AddChildLast(pTerm);
                // Once in the tree: attribute definitions made now reach
                // only the nodes there.
                CopyFileAttributes(pTerm, pChild);
                m_aParents.push_back(pTig);
            }
            else
                m_aParents.push_back(pLangSet);
        }
        if (pChild)
            for (tcNode* pGrandChild : pChild->GetChildren())
                RecursiveBuildTree(pGrandChild);
        // A term the file had after text of its language section.
        if (const unsigned nPlace = pTig ? TermPlace(pChild, pTig) : 0)
        {
            pTig->RemoveChild(pTerm);
            pTig->InsertChild(static_cast<int>(nPlace), pTerm);
        }
        if (pTermAttr && bNtig)
        {
            std::vector<tcNode*> aGroups;
            CollectByName(pLangSet, L"termGrp", aGroups);
            const int i = pChild->FindOurIndexOfSameType();
            // The i-th term of its type belongs in the i-th termGrp of the section. With i = 1 and
            // one group found, the second ntig is taken if there is one, and otherwise a new ntig
            // is added; the group is made inside it.
            if (static_cast<int>(aGroups.size()) < i + 1)
            {
                tcNode* pNtig = CountChildrenByName(pLangSet, L"ntig") > i ? NthChildByName(pLangSet, L"ntig", i)
                                                                           : nullptr;
                if (!pNtig)
                {
                    pNtig = CreateNodeByElementName(L"ntig");
                    pLangSet->AddChildLast(pNtig);
                }
                tcNode* pGroup = CreateNodeByElementName(L"termGrp");
                pNtig->AddChildLast(pGroup);
                pGroup->AddChildLast(pTerm);
            }
            else
                aGroups[static_cast<size_t>(i)]->AddChildLast(pTerm);
            // Only now is the term part of the tree in the ntig form, so its attributes are copied
            // here and not at its creation.
            CopyFileAttributes(pTerm, pChild);
        }
        // Undoes the push of the tig or the language section. The paths that continue earlier have
        // balanced their own pushes.
        if (pTermAttr)
            m_aParents.pop_back();
    }
    // Held for a section that was not built after all.
    if (!m_aHeldTerms.empty())
        PlaceHeldTerms(aLangSets.empty() ? nullptr : aLangSets.back().second, nullptr, 0);
    m_aParents.pop_back();
    // Comes last, because it moves nodes that the steps above find by position.
    PlaceLooseText(pTermEntry);
    return pTermEntry;
}

// True when this term has to wait for a later one's section. With A and B listed and C holding its
// own section, A and B answer true and C false, which puts all three terms into C's section.
bool tcExportTBX::SharesNextTermSection(tcNode* pTermNode) const
{
    // Each term node of the run but the last shares the last one's section.
    tcNode* pEntry = pTermNode->GetParent();
    if (!pEntry || m_setSharedTermSections.empty())
        return false;
    bool bAfter = false;
    for (tcNode* p : pEntry->GetChildren())
    {
        if (p == pTermNode)
        {
            // A term with a section of its own is the end of a run, so it never waits.
            if (!m_setSharedTermSections.count(p->GetID()) || HasTermGroup(p))
                return false;
            bAfter = true;
            continue;
        }
        // Terms of other types and concept data may stand between the members of a run; they are
        // passed over.
        if (!bAfter || p->GetElement() != pTermNode->GetElement())
            continue;
        if (HasTermGroup(p))
            return true;
        // A term that is neither listed nor has a section breaks the run, so there is nothing to
        // wait for.
        if (!m_setSharedTermSections.count(p->GetID()))
            return false;
    }
    return false;
}

// Puts the waiting terms into pGroup from position nAt, or gives each an ntig and termGrp in
// pLangSet when there is no group. With neither, nothing owns them and they are freed.
void tcExportTBX::PlaceHeldTerms(tcNode* pLangSet, tcNode* pGroup, unsigned nAt)
{
    // The list is taken over before the loop, leaving the member empty for the next run of terms.
    const std::vector<std::pair<tcNode*, tcNode*>> aHeld = std::move(m_aHeldTerms);
    m_aHeldTerms.clear();
    for (const auto& held : aHeld)
    {
        // The position advances, which keeps the order. With the section's own term already at 0,
        // held terms A and B go to 0 and 1 and push it to 2.
        if (pGroup)
            pGroup->InsertChild(static_cast<int>(nAt++), held.first);
        else if (pLangSet)
        {
            tcNode* pNtig = CreateNodeByElementName(L"ntig");
            pLangSet->AddChildLast(pNtig);
            tcNode* pTermGrp = CreateNodeByElementName(L"termGrp");
            pNtig->AddChildLast(pTermGrp);
            pTermGrp->AddChildLast(held.first);
        }
        else
        {
            m_pScratch->DeleteTreeFromMem(held.first);
            continue;
        }
        // Done after linking, so that attribute definitions made for the copy reach it.
        CopyFileAttributes(held.first, held.second);
    }
}

// Wraps text lying directly in a concept, language or term level in note elements, since those
// levels hold elements only. Nested levels are treated first.
void tcExportTBX::PlaceLooseText(tcNode* pNode)
{
    const teTBXLevel eLevel = TBXLevel(pNode);
    if (eLevel == kLevelNone)
        return;
    // A copy of the child list, because the loops below take children out and put notes in while
    // they go through it.
    const std::vector<tcNode*> aChildren = pNode->GetChildren().ToVector();
    for (tcNode* p : aChildren)
        PlaceLooseText(p);
    // Text the file had there goes back there.
    if (m_setTextCopies.count(pNode))
        return;
    // A term group takes no note: its term section does, after it.
    tcNode* pTarget = pNode;
    if (eLevel == kLevelTermGroup && TBXLevel(pNode->GetParent()) == kLevelTerm)
        pTarget = pNode->GetParent();
    for (size_t i = 0; i < aChildren.size();)
    {
        if (!IsLooseContent(aChildren[i]))
        {
            ++i;
            continue;
        }
        // One run becomes one note: for the children "a", hi, "b" and descrip, i is 0 and e
        // becomes 3, so the first three move together and the sentence stays whole.
        size_t e = i;
        bool bText = false;
        for (; e < aChildren.size() && IsLooseContent(aChildren[e]); ++e)
        {
            const int nClass = aChildren[e]->GetClassType();
            // An inline element makes the run count as text even if it is empty; a run of nothing
            // but blank text stays where it is.
            bText = bText || (nClass != NODE_TEXTNODE && nClass != NODE_CDATA) || !IsBlankText(aChildren[e]);
        }
        // Blank text between elements is layout, which the structure allows.
        if (bText)
        {
            tcNode* pNote = CreateNodeByElementName(L"note");
            for (size_t k = i; k < e; ++k)
            {
                pNode->RemoveChild(aChildren[k]);
                pNote->AddChildLast(aChildren[k]);
            }
            // Notes come before the language sections of a concept and the
            // term sections of a language, and last in a term section.
            int nAt = -1;
            // The place is searched after the text has been taken out, so the index fits the
            // children that are left. -1 means that no section follows and the note is appended.
            if (eLevel == kLevelConcept || eLevel == kLevelLanguage)
            {
                const teTBXLevel eBefore = eLevel == kLevelConcept ? kLevelLanguage : kLevelTerm;
                int n = 0;
                for (tcNode* p : pTarget->GetChildren())
                {
                    if (TBXLevel(p) == eBefore)
                    {
                        nAt = n;
                        break;
                    }
                    ++n;
                }
            }
            if (nAt < 0)
                pTarget->AddChildLast(pNote);
            else
                pTarget->InsertChild(nAt, pNote);
            // The file had no such note. It is remembered so that the paths of kept comments,
            // which count elements, are not shifted by it.
            m_setPlacedNotes.insert(pNote);
        }
        i = e;
    }
}

// Returns the kept child position of the term in the section copied from pSourceGroup, or 0 for
// first. It is limited to the copy's child count, as the copy may have fewer children than the
// file had.
unsigned tcExportTBX::TermPlace(tcNode* pSourceGroup, tcNode* pCopy) const
{
    if (!pSourceGroup || m_mapTermPlaces.empty())
        return 0;
    auto it = m_mapTermPlaces.find(pSourceGroup->GetID());
    return it == m_mapTermPlaces.end() ? 0 : std::min(it->second, pCopy->GetNumChildren());
}

// Places a term whose source node kept its own section. All children are copied to the language
// section, and the first term section among them receives the term along with the terms waiting
// for it.
void tcExportTBX::BuildGroupedTerm(tcNode* pTermNode, tcNode* pLangSet, tcNode* pTerm)
{
    // Beside the term's own section: language-level data, in order; the
    // section itself gets the term as its first child.
    m_aParents.push_back(pLangSet);
    bool bPlaced = false;
    for (tcNode* pChild : pTermNode->GetChildren())
    {
        RecursiveBuildTree(pChild);
        if (bPlaced || !IsTermGroup(pChild) || pLangSet->GetNumChildren() == 0)
            continue;
        // RecursiveBuildTree has just appended its copy, so the last child of the language section
        // is the copy of pChild.
        tcNode* pGroup = pLangSet->GetChild(static_cast<int>(pLangSet->GetNumChildren() - 1));
        if (HasName(pGroup, L"ntig"))
        {
            // In an ntig the term belongs in the termGrp, which is made and put in front when the
            // copy has none.
            tcNode* pTermGrp = NthChildByName(pGroup, L"termGrp", 0);
            if (!pTermGrp)
            {
                pTermGrp = CreateNodeByElementName(L"termGrp");
                pGroup->InsertChild(0, pTermGrp);
            }
            // The place is kept under the source's termGrp, not under the ntig. If the source has
            // no such group, TermPlace gets null and answers 0.
            const unsigned nAt = TermPlace(NthChildByName(pChild, L"termGrp", 0), pTermGrp);
            pTermGrp->InsertChild(static_cast<int>(nAt), pTerm);
            // Called with the position just used, so the waiting terms end up in front of this
            // one.
            PlaceHeldTerms(pLangSet, pTermGrp, nAt);
        }
        else
        {
            const unsigned nAt = TermPlace(pChild, pGroup);
            pGroup->InsertChild(static_cast<int>(nAt), pTerm);
            PlaceHeldTerms(pLangSet, pGroup, nAt);
        }
        CopyFileAttributes(pTerm, pTermNode);
        bPlaced = true;
    }
    // The new term was not linked, so it has to be freed here; the waiting terms are placed
    // without a group.
    if (!bPlaced)
    {
        PlaceHeldTerms(pLangSet, nullptr, 0);
        m_pScratch->DeleteTreeFromMem(pTerm);
    }
    m_aParents.pop_back();
}

// Gives an attribute's value as display texts, one for each list item. An empty text, a plain
// number 0 and an item without text yield nothing, so an empty vector means there is nothing to
// write.
std::vector<std::wstring> tcExportTBX::FieldValues(tcNode* pNode, tcAttribute* pAttr)
{
    std::vector<std::wstring> a;
    switch (pAttr->GetType())
    {
    case ATTR_CDATA:
        if (const wchar_t* s = pNode->GetAttributeS(pAttr); s && *s)
            a.emplace_back(s);
        break;
    case ATTR_NDATA:
    {
        const int n = pNode->GetAttributeI(pAttr);
        const teDefaultType eKind = pAttr->GetDefaultType();
        // Numbers of these two kinds are user IDs and are shown by name. An ID without a user, say
        // 7, becomes "[7]", so that the information is not lost.
        if (eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
        {
            tcUserManager* pUsers = m_pDoc->GetUserManager();
            tcUser* pUser = pUsers ? pUsers->FindUserByID(static_cast<unsigned>(n)) : nullptr;
            if (pUser)
                a.push_back(pUser->m_sName);
            else if (n)
                a.push_back(L"[" + std::to_wstring(n) + L"]");
        }
        else if (n)
            a.push_back(std::to_wstring(n));
        break;
    }
    case ATTR_LIST:
    case ATTR_LISTN:
    case ATTR_LISTNS:
        for (unsigned nItem : ListItems(pNode, pAttr))
        {
            std::wstring sItem = ListItemText(pAttr, nItem);
            if (!sItem.empty())
                a.push_back(std::move(sItem));
        }
        break;
    default:
        break;
    }
    return a;
}

// Turns a node's data into fields in a fixed order: its own content, its attributes, the creation
// and change stamps, then its children if bChildren is set. bTerm selects termNote over descrip as
// the general element.
void tcExportTBX::CollectFields(tcNode* pNode, bool bTerm, std::vector<tsField>& aFields, bool bChildren)
{
    tcElement* pType = pNode ? pNode->GetElement() : nullptr;
    if (!pType)
        return;
    // The data category a field is: part of speech, definition and notes
    // by their TBX names, anything else under its own name.
    auto Field = [&](const std::wstring& sName, const std::wstring& sValue) -> tsField {
        const wchar_t* sOther = bTerm ? L"termNote" : L"descrip";
        if (SameName(sName, L"PartOfSpeech"))
            return {sOther, L"partOfSpeech", sValue, {}, {}};
        if (SameName(sName, L"Definition") || SameName(sName, L"Sense"))
            return {L"descrip", L"definition", sValue, {}, {}};
        if (SameName(sName, L"Notes") || SameName(sName, L"Note"))
            return {L"note", {}, sValue, {}, {}};
        return {sOther, sName, sValue, {}, {}};
    };
    tsField created{L"transacGrp", L"origination", {}, {}, {}};
    tsField changed{L"transacGrp", L"modification", {}, {}, {}};
    std::wstring sContent;
    std::vector<tsField> aOwn;
    for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
        // The term itself becomes a term element, and BuildFieldEntry writes an entry's id as an
        // attribute of the concept, so neither may appear as a field too.
        if (pAttr->GetDefaultType() == ATTRDEF_FIXED || (pAttr->GetFlags() & ATTRFLAG_FIXED) ||
            IsProgramAttribute(pNode, pAttr) || pAttr == TermAttribute(pType) ||
            std::wcscmp(pAttr->GetName(), L"id") == 0)
            continue;
        const std::vector<std::wstring> aValues = FieldValues(pNode, pAttr);
        if (aValues.empty())
            continue;
        switch (pAttr->GetDefaultType())
        {
        // The continue belongs to the attribute loop, not to the switch: stamps are gathered for
        // the two transaction groups and never become ordinary fields.
        case ATTRDEF_DATECREATED: created.sText = aValues[0]; continue;
        case ATTRDEF_DATECHANGED: changed.sText = aValues[0]; continue;
        case ATTRDEF_USERCREATED: created.sUser = aValues[0]; continue;
        case ATTRDEF_USERCHANGED: changed.sUser = aValues[0]; continue;
        default: break;
        }
        // The attribute with ID 0 is treated as the element's content and goes under the element's
        // name, not under that of the attribute. Several values are joined with a semicolon and a
        // blank.
        if (pAttr->GetID() == 0)
        {
            for (const std::wstring& v : aValues)
                sContent += (sContent.empty() ? L"" : L"; ") + v;
            continue;
        }
        for (const std::wstring& v : aValues)
            aOwn.push_back(Field(pAttr->GetName(), v));
    }
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && pChild->GetClassType() == NODE_TEXTNODE)
            sContent += static_cast<tcText*>(pChild)->GetText();
        else if (pChild && pChild->GetClassType() == NODE_CDATA)
            sContent += static_cast<tcCDATA*>(pChild)->GetText();
    if (!sContent.empty())
        aFields.push_back(Field(pType->GetName(), sContent));
    aFields.insert(aFields.end(), aOwn.begin(), aOwn.end());
    for (tsField* p : {&created, &changed})
    {
        if (p->sText.empty() && p->sUser.empty())
            continue;
        // TBX dates are days: a stamp with a time of day, or of another
        // form, keeps its whole text in a note of the group.
        if (!p->sText.empty() && StampDate(p->sText, p->sDate) && p->sText.size() == p->sDate.size())
            p->sText.clear();
        aFields.push_back(*p);
    }
    if (bChildren)
        CollectChildFields(pNode, bTerm, aFields);
}

// Collects fields from the children, except for term nodes, which get their own section, and
// elements with TBX names, which CopyTBXChildren copies instead.
void tcExportTBX::CollectChildFields(tcNode* pNode, bool bTerm, std::vector<tsField>& aFields)
{
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (!pChild || !pChild->GetElement() || TermAttribute(pChild->GetElement()))
            continue;
        if (pChild->GetClassType() == NODE_REFERENCES)
        {
            // A cross-reference names its target by headword: the concepts
            // written here carry no IDs to point at.
            auto* pRefs = static_cast<tcReferences*>(pChild);
            // References are resolved before their targets are read. A target that is still null,
            // or has no lemma sign, gives no field.
            ResolveReferences(pRefs);
            for (unsigned i = 0; i < pRefs->GetNumRefEntries(); ++i)
                if (tcEntry* pTarget = pRefs->GetRefEntry(static_cast<int>(i)))
                    if (const wchar_t* sSign = pTarget->GetLemmaSign(); sSign && *sSign)
                        aFields.push_back({L"ref", L"crossReference", sSign, {}, {}});
        }
        else if (GetTokenFromInputString(pChild->GetElementName()) == TBX_TOKEN_UNKNOWN)
            CollectFields(pChild, bTerm, aFields, true);
    }
}

// Turns the collected fields into elements below pParent. The set of transaction groups is
// expanded into its parts here, with those left empty not written.
void tcExportTBX::AppendFields(tcNode* pParent, const std::vector<tsField>& aFields)
{
    auto Append = [&](tcNode* pTo, const wchar_t* sElement, const wchar_t* sType, const std::wstring& sText) {
        tcNode* p = CreateNodeByElementName(sElement);
        pTo->AddChildLast(p);
        if (sType && *sType)
            forceSetAttrib(p, L"type", sType);
        if (!sText.empty())
            SetPCData(p, sText.c_str());
        return p;
    };
    // The first pass writes the termNote fields and the second all others: in a tig the term notes
    // stand directly after the term. Within a pass the order of the fields is kept.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (const tsField& f : aFields)
        {
            if ((std::wcscmp(f.sElement, L"termNote") == 0) != (nPass == 0))
                continue;
            if (std::wcscmp(f.sElement, L"transacGrp") != 0)
            {
                Append(pParent, f.sElement, f.sType.c_str(), f.sText);
                continue;
            }
            // A creation stamp by user "Ann" gives a group with a transac saying "origination", a
            // transacNote saying "Ann" and, if known, the date and the full stamp as a note.
            tcNode* pGroup = Append(pParent, L"transacGrp", nullptr, std::wstring());
            Append(pGroup, L"transac", L"transactionType", f.sType);
            if (!f.sUser.empty())
                Append(pGroup, L"transacNote", L"responsibility", f.sUser);
            if (!f.sDate.empty())
                Append(pGroup, L"date", nullptr, f.sDate);
            if (!f.sText.empty())
                Append(pGroup, L"note", nullptr, f.sText);
        }
}

// Copies the TBX-named children to the node on top of m_aParents, which the caller has pushed.
// Below an unknown element the search goes on, so TBX elements inside it move up to that same
// parent; its own data is left to CollectFields.
void tcExportTBX::CopyTBXChildren(tcNode* pNode)
{
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (!pChild || !pChild->GetElement() || TermAttribute(pChild->GetElement()) ||
            pChild->GetClassType() == NODE_REFERENCES)
            continue;
        if (GetTokenFromInputString(pChild->GetElementName()) != TBX_TOKEN_UNKNOWN)
            RecursiveBuildTree(pChild);
        else
            CopyTBXChildren(pChild);
    }
}

// Prefers the code given as default on the term type over the one found by the type's name. The
// result is empty when neither is known.
std::wstring tcExportTBX::TermLanguage(tcElement* pType)
{
    tcAttribute* pCode = pType->FindAttributeByName(L"xml:lang");
    const wchar_t* sCode = pCode ? pCode->GetDefault() : nullptr;
    return sCode && *sCode ? std::wstring(sCode) : LanguageCode(pType->GetName());
}

// The section's own xml:lang value wins over the code found by the section's name. Empty for a
// null section or one without a usable name.
std::wstring tcExportTBX::SectionLanguage(tcNode* pSection)
{
    tcElement* pType = pSection ? pSection->GetElement() : nullptr;
    if (!pType)
        return std::wstring();
    if (tcAttribute* pCode = pType->FindAttributeByName(L"xml:lang"))
        if (const wchar_t* s = pSection->GetAttributeS(pCode); s && *s)
            return s;
    // The cast below needs a real section node, hence the test.
    if (!pSection->IsClass(NODE_SECTION))
        return std::wstring();
    const std::wstring sName = static_cast<tcLanguage*>(pSection)->GetName().ToStdWstring();
    return sName.empty() ? sName : LanguageCode(sName.c_str());
}

// Finds a language for the root: that of the first term with a known code, or else the section's
// own.
std::wstring tcExportTBX::FirstLanguage(tcNode* pSection, const std::vector<tcNode*>& aEntries)
{
    for (tcNode* pEntry : aEntries)
    {
        if (!pEntry)
            continue;
        bool bTerms = false;
        for (tcNode* pChild : pEntry->GetChildren())
            if (tcElement* pType = pChild ? pChild->GetElement() : nullptr; pType && TermAttribute(pType))
            {
                bTerms = true;
                const std::wstring sCode = TermLanguage(pType);
                if (!sCode.empty())
                    return sCode;
            }
        // An entry without terms is written as a headword in the section's language, so the search
        // ends there and the section decides, even if later entries have terms.
        if (!bTerms && pEntry->IsKindOfClass(NODE_ENTRY))
            break;
    }
    return SectionLanguage(pSection);
}

// Builds a concept from the fields of an entry that did not come from TBX. An entry with term
// children gets a language section for each language; one without any is a dictionary entry, whose
// headword becomes the single term.
void tcExportTBX::BuildFieldEntry(tcNode* pEntry, tcNode* pTermEntry)
{
    bool bTerms = false;
    for (tcNode* pChild : pEntry->GetChildren())
        bTerms = bTerms || (pChild && TermAttribute(pChild->GetElement()));
    if (tcAttribute* pID = pEntry->GetElement() ? pEntry->GetElement()->FindAttributeByName(L"id") : nullptr)
        if (const wchar_t* s = pEntry->GetAttributeS(pID); s && *s && pID->GetType() == ATTR_CDATA)
            forceSetAttrib(pTermEntry, L"id", s);
    // The concept's own data comes before its language sections. Without
    // terms (a dictionary) the children are the headword's data instead.
    std::vector<tsField> aFields;
    // Child data is concept data only if there are terms. Without them bTerms is false here, and
    // the children are collected further down, as data of the headword.
    CollectFields(pEntry, false, aFields, bTerms);
    AppendFields(pTermEntry, aFields);
    m_aParents.push_back(pTermEntry);
    if (bTerms)
        CopyTBXChildren(pEntry);
    m_aParents.pop_back();
    if (!bTerms)
    {
        tcNode* pLangSet = CreateNodeByElementName(L"langSet");
        pTermEntry->AddChildLast(pLangSet);
        // m_pSection has to be the section this entry lies in; WriteSection sets it before each
        // concept.
        const std::wstring sCode = SectionLanguage(m_pSection);
        if (!sCode.empty())
            forceSetAttrib(pLangSet, L"xml:lang", sCode.c_str());
        tcNode* pTig = CreateNodeByElementName(L"tig");
        pLangSet->AddChildLast(pTig);
        tcNode* pTerm = CreateNodeByElementName(L"term");
        pTig->AddChildLast(pTerm);
        const wchar_t* sSign = pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntry)->GetLemmaSign() : nullptr;
        SetPCData(pTerm, sSign ? sSign : L"");
        std::vector<tsField> aTermFields;
        // Collected with bTerm set, so unknown names become termNote here and not descrip.
        CollectChildFields(pEntry, true, aTermFields);
        AppendFields(pTig, aTermFields);
        m_aParents.push_back(pTig);
        CopyTBXChildren(pEntry);
        m_aParents.pop_back();
        return;
    }
    // BuildTermEntry has emptied this list just before calling, so it starts without sections.
    std::vector<std::pair<const wchar_t*, tcNode*>>& aLangSets = m_aLangSets;
    auto TermText = [this](tcNode* pChild) -> std::wstring {
        tcAttribute* pAttr = TermAttribute(pChild ? pChild->GetElement() : nullptr);
        const wchar_t* s = pAttr ? pChild->GetAttributePStrValue(pAttr) : nullptr;
        return s ? s : L"";
    };
    // Needed before the loop below: whether an empty term may be dropped depends on the terms
    // after it as well.
    bool bAnyTerm = false;
    for (tcNode* pChild : pEntry->GetChildren())
        bAnyTerm = bAnyTerm || !TermText(pChild).empty();
    for (tcNode* pChild : pEntry->GetChildren())
    {
        tcElement* pType = pChild ? pChild->GetElement() : nullptr;
        tcAttribute* pTermAttr = TermAttribute(pType);
        if (!pTermAttr)
            continue;
        std::vector<tsField> aTermFields;
        CollectFields(pChild, true, aTermFields, true);
        // A new concept has a term of every language, most of them never
        // filled in: one without text, children or data beyond its stamps
        // is no term, unless the concept has none at all.
        if (bAnyTerm && TermText(pChild).empty() && pChild->GetNumChildren() == 0 &&
            std::all_of(aTermFields.begin(), aTermFields.end(),
                        [](const tsField& f) { return std::wcscmp(f.sElement, L"transacGrp") == 0; }))
            continue;
        // The terms of one language share its section.
        tcNode* pLangSet = nullptr;
        // Unlike the path for TBX files, no term opens a second section for a language already
        // present.
        for (auto it = aLangSets.rbegin(); it != aLangSets.rend() && !pLangSet; ++it)
            if (std::wcscmp(it->first, pType->GetName()) == 0)
                pLangSet = it->second;
        if (!pLangSet)
        {
            pLangSet = CreateNodeByElementName(L"langSet");
            pTermEntry->AddChildLast(pLangSet);
            forceSetAttrib(pLangSet, L"xml:lang", TermLanguage(pType).c_str());
            aLangSets.emplace_back(pType->GetName(), pLangSet);
        }
        tcNode* pTig = CreateNodeByElementName(L"tig");
        pLangSet->AddChildLast(pTig);
        tcNode* pTerm = CreateNodeByElementName(L"term");
        pTig->AddChildLast(pTerm);
        // The term is followed by its fields and then by nested TBX elements, which keeps it first
        // in the tig.
        SetPCData(pTerm, pChild->GetAttributePStrValue(pTermAttr));
        AppendFields(pTig, aTermFields);
        m_aParents.push_back(pTig);
        CopyTBXChildren(pChild);
        m_aParents.pop_back();
    }
}

// Tells whether OpenElement and CloseElement may write this frame element in place of the general
// writer. A false answer makes WriteSection build the whole tree first.
bool tcExportTBX::IsPlainContainer(tcNode* pNode)
{
    tcElement* pElement = pNode->GetElement();
    if (!pElement || pElement->GetID() == 1 || pElement->GetID() == 4 || tGetNodeEntry(pNode))
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA || nClass == NODE_ERROR || nClass == NODE_REFERENCES ||
        nClass == NODE_ENTRY)
        return false;
    tcAttribute* pSpace = pElement->FindAttributeByName(L"xml:space");
    // Preserved space rules out the streaming form, because that form adds line breaks and
    // indents.
    return !pSpace || pNode->GetAttributeDisplayAsString(pSpace, nullptr) != L"preserve";
}

// Writes the start tag but not its closing bracket, so that the caller can end it as an open or an
// empty element.
void tcExportTBX::StartTag(tcNode* pNode, std::wstring& sText)
{
    WriteIndent();
    m_pStream->WriteChar('<');
    m_pStream->Write(ElementName8(pNode->GetElement()));
    tcElement* pElement = pNode->GetElement();
    WriteNodeID(pNode, pElement);
    m_sPCDATA.clear();
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        WriteAttribute(pNode, pElement->GetAttribute(static_cast<int>(i)));
    sText.clear();
    // Content text gathered while the attributes were written is handed to the caller and the
    // member emptied; otherwise it would be mixed with that of the elements written in between.
    sText.swap(m_sPCDATA);
}

// Must be matched by CloseElement with the same node and text, which takes the indent back and
// writes the gathered text before the end tag.
void tcExportTBX::OpenElement(tcNode* pNode, std::wstring& sText)
{
    StartTag(pNode, sText);
    m_pStream->Write(">\n");
    ++m_nIndent;
}

void tcExportTBX::CloseElement(tcNode* pNode, const std::wstring& sText)
{
    // The indent is lowered first, so the end tag lines up with its start tag.
    --m_nIndent;
    WriteIndent();
    if (!sText.empty())
    {
        WriteEscapedText(sText.c_str(), true);
        m_pStream->WriteChar('\n');
        WriteIndent();
    }
    m_pStream->Write("</");
    m_pStream->Write(ElementName8(pNode->GetElement()));
    m_pStream->Write(">\n");
}

namespace
{
bool IsElementNode(const tcNode* p)
{
    return p && p->GetClassType() != NODE_TEXTNODE && p->GetClassType() != NODE_CDATA;
}
}

// Climbs from a scratch node to the concept whose comments were kept, giving its source entry ID
// and, if asked, the path to the node. The second element in the concept's third element has the
// path "3.2"; the concept itself has "-". Null means no such concept.
const tcNode* tcExportTBX::CommentedConcept(const tcNode* pNode, unsigned& nEntry, std::wstring* pPath) const
{
    std::vector<unsigned> aPlaces;
    for (const tcNode* p = pNode; p; p = p->GetParent())
    {
        auto it = m_mapCommentedConcepts.find(p);
        if (it != m_mapCommentedConcepts.end())
        {
            nEntry = it->second;
            if (pPath)
            {
                pPath->clear();
                // Places were gathered from the node upwards, so they are joined in reverse.
                for (auto r = aPlaces.rbegin(); r != aPlaces.rend(); ++r)
                    *pPath += (pPath->empty() ? L"" : L".") + std::to_wstring(*r);
                if (pPath->empty())
                    *pPath = L"-";
            }
            return p;
        }
        // Without a path to fill, only the climb matters and the counting of siblings is saved.
        if (!pPath || !p->GetParent())
            continue;
        unsigned nPlace = 0;
        for (tcNode* pSibling : p->GetParent()->GetChildren())
        {
            // Text and notes added by PlaceLooseText are not counted, since paths refer to the
            // elements of the file. Counting includes the node itself, so places start at 1.
            if (IsElementNode(pSibling) && !m_setPlacedNotes.count(pSibling))
                ++nPlace;
            if (pSibling == p)
                break;
        }
        aPlaces.push_back(nPlace);
    }
    return nullptr;
}

// Splits the kept markup into records ended by the character 1. A record is a level, a blank, a
// key, a tab and the markup, so "root 1", a tab and a comment mean the comment stands before the
// root's child with index 1.
void tcExportTBX::ReadStructureMarkup(const std::wstring& sPart)
{
    for (size_t n = 0; n < sPart.size();)
    {
        const size_t e = std::min(sPart.find(L'\x01', n), sPart.size());
        const size_t nSpace = sPart.find(L' ', n);
        const size_t nTab = sPart.find(L'\t', n);
        // The searches may run past this record, so both marks must lie before its end; a record
        // without them is skipped. Blanks and tabs inside the markup do no harm, as the first ones
        // found are used.
        if (nSpace < nTab && nTab < e)
        {
            const std::wstring sLevel = sPart.substr(n, nSpace - n);
            const std::wstring sKey = sPart.substr(nSpace + 1, nTab - nSpace - 1);
            std::wstring sMarkup = sPart.substr(nTab + 1, e - nTab - 1);
            // Root and text use the key as a number. Body keys stay text, because they are entry
            // IDs or "-" for the end of the body.
            const unsigned nIndex = static_cast<unsigned>(std::wcstoul(sKey.c_str(), nullptr, 10));
            if (sLevel == L"root")
                m_mapRootMarkup[nIndex].push_back(std::move(sMarkup));
            else if (sLevel == L"text")
                m_mapTextMarkup[nIndex].push_back(std::move(sMarkup));
            else if (sLevel == L"body")
                m_mapBodyMarkup[sKey].push_back(std::move(sMarkup));
        }
        n = e + 1;
    }
}

// Writes stored markup unescaped. With bInner set nothing is added around it, since a break or
// indent would become part of mixed content.
void tcExportTBX::WriteMarkupLines(const std::vector<std::wstring>& aMarkup, bool bInner)
{
    for (const std::wstring& s : aMarkup)
    {
        if (!bInner)
            WriteIndent();
        m_pStream->WriteW(s.c_str(), s.size());
        if (!bInner)
            m_pStream->WriteChar('\n');
    }
}

// Writes the markup kept before the child with this index. At the end of the parent it also writes
// what has a higher index: with two children left, markup kept at 3 still goes out in the call for
// index 2.
void tcExportTBX::WriteLevelMarkup(const std::map<unsigned, std::vector<std::wstring>>& mapMarkup, size_t nIndex,
                                   size_t nChildren, bool bInner)
{
    auto it = mapMarkup.lower_bound(static_cast<unsigned>(nIndex));
    const auto end = nIndex >= nChildren ? mapMarkup.end() : mapMarkup.upper_bound(static_cast<unsigned>(nIndex));
    for (; it != end; ++it)
        WriteMarkupLines(it->second, bInner);
}

// Written markup is erased, so it cannot appear twice, and what is left at the end is what
// WriteSection reports as not written.
void tcExportTBX::WriteBodyMarkup(const std::wstring& sKey, bool bInner)
{
    auto it = m_mapBodyMarkup.find(sKey);
    if (it == m_mapBodyMarkup.end())
        return;
    WriteMarkupLines(it->second, bInner);
    m_mapBodyMarkup.erase(it);
}

// Says whether WriteKeptMarkup may have something to write for this parent. The frame pointers for
// root and text are set only when they have markup, so a match is enough there; the body pointer
// is always set, so its map is tested.
bool tcExportTBX::HasKeptMarkup(const tcNode* pParent) const
{
    if (pParent && (pParent == m_pFrameRoot || pParent == m_pFrameText))
        return true;
    if (pParent && pParent == m_pFrameBody)
        return !m_mapBodyMarkup.empty();
    unsigned nEntry = 0;
    return !m_mapCommentedConcepts.empty() && CommentedConcept(pParent, nEntry, nullptr);
}

// Writes the markup that stands before the child nIndex of pParent; an index equal to the number
// of children means the end. Root, text and body have their own lists, and anything else is looked
// up by its path in a concept.
void tcExportTBX::WriteKeptMarkup(tcNode* pParent, size_t nIndex, bool bInner)
{
    if (pParent && (pParent == m_pFrameRoot || pParent == m_pFrameText))
        return WriteLevelMarkup(pParent == m_pFrameRoot ? m_mapRootMarkup : m_mapTextMarkup, nIndex,
                                pParent->GetNumChildren(), bInner);
    if (pParent && pParent == m_pFrameBody)
    {
        // The key "-" holds the markup that stood after the last entry.
        if (nIndex >= pParent->GetNumChildren())
            return WriteBodyMarkup(L"-", bInner);
        // Body markup is tied to the entry it stood before and not to a position, so it stays with
        // that entry when others are left out.
        auto it = m_mapBodyEntries.find(pParent->GetChild(static_cast<int>(nIndex)));
        if (it != m_mapBodyEntries.end())
            WriteBodyMarkup(it->second, bInner);
        return;
    }
    unsigned nEntry = 0;
    std::wstring sPath;
    if (!CommentedConcept(pParent, nEntry, &sPath))
        return;
    // Markup goes before the next element (or the end), so that text
    // beside it is not split.
    const tcNodeChildren aChildren = pParent->GetChildren();
    // Text and added notes have no markup of their own; it waits for the next element in the
    // file's sense, or for the end.
    if (nIndex < aChildren.size() &&
        (!IsElementNode(aChildren[nIndex]) || m_setPlacedNotes.count(aChildren[nIndex])))
        return;
    size_t nElements = 0;
    for (size_t i = 0; i < nIndex && i < aChildren.size(); ++i)
        if (IsElementNode(aChildren[i]) && !m_setPlacedNotes.count(aChildren[i]))
            ++nElements;
    const auto& mapEntry = m_mapConceptComments[nEntry];
    // The key is the path and the number of elements before the spot: "3.2 1" is the place after
    // the first element in the concept's 3.2. Several comments can share one key.
    const auto range = mapEntry.equal_range(sPath + L" " + std::to_wstring(nElements));
    for (auto c = range.first; c != range.second; ++c)
    {
        if (!bInner)
            WriteIndent();
        m_pStream->WriteW(c->second.c_str(), c->second.size());
        if (!bInner)
            m_pStream->WriteChar('\n');
    }
}

// Writes one whole TBX file: sets up the scratch schema, builds the frame, reads the kept parts,
// and then writes the concepts of the section, or of all sections when m_bAllSections is set.
// pSection may be null, which leaves an empty body. All per-file state is reset here and dropped
// again at the end.
void tcExportTBX::WriteSection(tcNode* pSection)
{
    // The scratch document: a copy of the schema, through the native
    // DTD-and-styles section, so that copies keep their element types and
    // attribute definitions.
    m_pScratch.reset(new tcDocument());
    m_pScratch->CreateDoc(L"TBX");
    {
        wxMemoryOutputStream out;
        // The schema is saved to memory in the native format and loaded again, which gives the
        // scratch document element types of its own; the ones added later do not touch the source
        // document.
        Save_DTDAndStyles(&out, m_pDoc);
        const size_t nSize = out.GetSize();
        std::vector<char> aBytes(nSize);
        out.CopyTo(aBytes.data(), nSize);
        wxMemoryInputStream in(aBytes.data(), nSize);
        Load_DTDAndStyles(&in, m_pScratch.get(), KELVONI_FILE_VERSION, true, nullptr);
    }
    // Asked before elements are created, so the answer reflects the source's schema and not what
    // this writer adds to it.
    const bool bNtig = m_pScratch->GetDTD()->FindElementByName(L"ntig") != nullptr;
    // A document read from TBX 2019 is written back in that form; any
    // other as martif.
    m_bTBX2019 = IsTBX2019(pSection);
    // A document read from TBX-Min goes back as TBX-Min, root and all.
    m_bTBXMin = !m_bTBX2019 && IsTBXMin(pSection);
    const tsTBXNames& names = m_bTBXMin ? kTBXMinNames : m_bTBX2019 ? kTBX2019Names : kMartifNames;

    tcNode* pMartif = CreateNodeByElementName(names.sRoot);
    // The tree is the scratch document's root, so that attribute
    // definitions made later reach the nodes that exist by then.
    m_pScratch->SetDocumentRoot(pMartif);
    if (!m_bTBX2019 && !m_bTBXMin)
        forceSetAttrib(pMartif, L"type", L"TBX");
    // The root attributes of the file the section was read from, foreign
    // ones too when it was read from TBX; the section's own (its name and
    // options) are no TBX attributes.
    const bool bKeepForeign = IsReadFromTBX();
    if (tcElement* pType = pSection ? pSection->GetElement() : nullptr)
        for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
        {
            tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(i));
            const std::wstring sName = pAttr->GetName();
            const wchar_t* s = pSection->GetAttributeS(pAttr);
            // These names are taken over from any document, and the last test lets "xmlns:" with
            // any prefix through. Other names pass only if the document was read from TBX.
            const bool bTBX = sName == L"type" || sName == L"style" || sName == L"xml:lang" || sName == L"lang" ||
                              sName.compare(0, 5, L"xmlns") == 0;
            if (s && *s && IsFileAttribute(pSection, pAttr) &&
                (bTBX || (bKeepForeign && sName != L"Name" && sName != L"Options")))
                forceSetAttrib(pMartif, sName.c_str(), s);
        }

    const tsInterchangeFrame frame = tGetInterchangeFrame(m_pDoc);
    m_mapKeptParts.clear();
    m_setPlacedNotes.clear();
    m_setTextCopies.clear();
    m_setTextSectionIDs.clear();
    m_setSharedTermSections.clear();
    m_aHeldTerms.clear();
    m_mapTermPlaces.clear();
    if (const std::wstring* ps = frame.Find(g_sFrameTermPlaces))
        for (size_t n = 0; n < ps->size();)
        {
            // A last item without a blank after it ends at the end of the text. The same pattern
            // serves the other lists below.
            const size_t e = std::min(ps->find(L' ', n), ps->size());
            // In "12:3 15:1" node 12 has its term at place 3 and node 15 at place 1. An item
            // without a colon before its end is skipped.
            const size_t nColon = ps->find(L':', n);
            // The first place given for a section holds.
            if (nColon < e)
                m_mapTermPlaces.emplace(
                    static_cast<unsigned>(std::wcstoul(ps->substr(n, nColon - n).c_str(), nullptr, 10)),
                    static_cast<unsigned>(std::wcstoul(ps->substr(nColon + 1, e - nColon - 1).c_str(), nullptr, 10)));
            n = e + 1;
        }
    tcNode* pHeaderEntry = FindHeaderEntry();
    // BuildTermEntry chooses its way of building by this flag, so it has to be set before the
    // first concept.
    m_bFromFile = IsReadFromTBX();
    m_pSection = pSection;
    // A file read without a header goes back without one; a header part
    // lost since (or a termbase of the program's own) gets the default.
    const std::wstring* psReadFrom = frame.Find(g_sFrameReadFromTBX);
    tcNode* pHeader = nullptr;
    // A header is left out only when all four tests fail: no kept header text, no header entry,
    // and a source recorded as read without one.
    if (frame.Find(g_sFrameHeader) || pHeaderEntry || !psReadFrom || *psReadFrom != g_sTBXReadWithoutHeader)
    {
        pHeader = CreateNodeByElementName(names.sHeader);
        pMartif->AddChildLast(pHeader);
        // Kept header text takes precedence over a header entry; the node is then a mere
        // placeholder that WriteNode replaces by the text.
        if (const std::wstring* ps = frame.Find(g_sFrameHeader))
            m_mapKeptParts[pHeader] = *ps;
        else
            BuildHeader(pHeader, pHeaderEntry);
    }
    m_setKeptEmptyAttributes.clear();
    if (const std::wstring* ps = frame.Find(g_sFrameEmptyAttributes))
        for (size_t n = 0; n < ps->size();)
        {
            const size_t e = std::min(ps->find(L'\n', n), ps->size());
            // Each line is a node ID, a blank and an attribute name, just as CopyEmptyAttributes
            // puts its key together.
            if (e > n)
                m_setKeptEmptyAttributes.insert(ps->substr(n, e - n));
            n = e + 1;
        }
    m_mapConceptComments.clear();
    m_mapCommentedConcepts.clear();
    if (const std::wstring* ps = frame.Find(g_sFrameConceptComments))
        for (size_t n = 0; n < ps->size();)
        {
            const size_t e = std::min(ps->find(L'\x01', n), ps->size());
            const size_t nSpace = ps->find(L' ', n);
            const size_t nTab = ps->find(L'\t', n);
            // The first blank ends the entry ID, and the rest up to the tab is the key. "57 3.2 1"
            // gives the key "3.2 1" under entry 57, which is the form WriteKeptMarkup looks up.
            if (nSpace < nTab && nTab < e)
                m_mapConceptComments[static_cast<unsigned>(std::wcstoul(ps->substr(n, nSpace - n).c_str(), nullptr, 10))]
                    .emplace(ps->substr(nSpace + 1, nTab - nSpace - 1), ps->substr(nTab + 1, e - nTab - 1));
            n = e + 1;
        }
    m_setSeparateLangSets.clear();
    m_setOlderLangSets.clear();
    m_sMinConceptName.clear();
    m_sMinLangSetName.clear();
    if (const std::wstring* ps = frame.Find(g_sFrameTBXMinNames); ps && m_bTBXMin)
    {
        // "entry langGroup" sets both names. With a single name the second stays empty, and
        // BuildTermEntry uses the default for it.
        const size_t nBlank = ps->find(L' ');
        m_sMinConceptName = ps->substr(0, nBlank);
        m_sMinLangSetName = nBlank == std::wstring::npos ? std::wstring() : ps->substr(nBlank + 1);
    }
    // These four parts have the same form, node IDs separated by blanks, so one loop fills the
    // four sets.
    for (const auto& part : {std::make_pair(g_sFrameSeparateLangSets, &m_setSeparateLangSets),
                             std::make_pair(g_sFrameOlderLangSets, &m_setOlderLangSets),
                             std::make_pair(g_sFrameTextSections, &m_setTextSectionIDs),
                             std::make_pair(g_sFrameSharedTermSections, &m_setSharedTermSections)})
        if (const std::wstring* ps = frame.Find(part.first))
            for (size_t n = 0; n < ps->size();)
            {
                const size_t e = std::min(ps->find(L' ', n), ps->size());
                if (e > n)
                    part.second->insert(static_cast<unsigned>(std::wcstoul(ps->substr(n, e - n).c_str(), nullptr, 10)));
                n = e + 1;
            }
    m_mapRootMarkup.clear();
    m_mapTextMarkup.clear();
    m_mapBodyMarkup.clear();
    m_mapBodyEntries.clear();
    m_mapConceptSources.clear();
    if (const std::wstring* ps = frame.Find(g_sFrameStructureComments))
        ReadStructureMarkup(*ps);
    // TBX-Min holds its body directly in the root.
    tcNode* pText = m_bTBXMin ? nullptr : CreateNodeByElementName(L"text");
    if (pText)
        pMartif->AddChildLast(pText);
    tcNode* pBody = CreateNodeByElementName(L"body");
    (pText ? pText : pMartif)->AddChildLast(pBody);
    tcNode* pBackMatter = nullptr;
    if (const std::wstring* ps = frame.Find(g_sFrameBackMatter))
    {
        pBackMatter = CreateNodeByElementName(L"back");
        (pText ? pText : pMartif)->AddChildLast(pBackMatter);
        // Like a kept header, the back matter is a placeholder whose stored text is written as it
        // stands.
        m_mapKeptParts[pBackMatter] = *ps;
    }
    // Set only when there is markup, because HasKeptMarkup takes a match with this pointer as a
    // yes.
    if (!m_mapRootMarkup.empty())
        m_pFrameRoot = pMartif;
    if (!m_mapTextMarkup.empty())
        m_pFrameText = pText;
    m_pFrameBody = pBody;

    // The header entry lies among the entries of the first section and would otherwise be written
    // as a concept as well.
    auto Skipped = [&](tcNode* pEntry) {
        return !pEntry || pEntry == pHeaderEntry ||
               (pEntry->IsKindOfClass(NODE_ENTRY) && m_Exclusions.IsEntryExcluded(static_cast<tcEntry*>(pEntry)));
    };
    std::vector<tcNode*> aEntries;
    // The section each entry lies in, for its terms' language.
    std::vector<tcNode*> aSectionOf;
    tcNode* pRoot = pSection ? pSection->GetParent() : nullptr;
    const bool bAll = m_bAllSections && pRoot && pRoot->GetElementTypeID() == 1;
    // For all sections the children of the document root are taken in order, and those that are no
    // sections are passed over. Otherwise the list has just the given section, which may be null.
    for (tcNode* pEach : bAll ? pRoot->GetChildren().ToVector() : std::vector<tcNode*>{pSection})
        if (pEach && (pEach == pSection || pEach->GetElementTypeID() == 2))
            for (tcNode* pEntry : pEach->GetChildren())
            {
                aEntries.push_back(pEntry);
                aSectionOf.push_back(pEach);
            }
    // The core structure requires the root's language; a file's root is
    // written as it came.
    if (!m_bFromFile)
    {
        tcAttribute* pLang = pMartif->GetElement()->FindAttributeByName(L"xml:lang");
        const wchar_t* s = pLang ? pMartif->GetAttributeS(pLang) : nullptr;
        // A language already set on the root is left alone. This has to happen before the root's
        // tag is written, since nothing can be added to it after that.
        const std::wstring sCode = s && *s ? std::wstring() : FirstLanguage(pSection, aEntries);
        if (!sCode.empty())
            forceSetAttrib(pMartif, L"xml:lang", sCode.c_str());
    }

    // The usual frame lets each term entry be built, written and freed on
    // its own, which keeps the scratch tree small; anything unusual on the
    // frame (preserved space, entry classes) writes the whole tree at once.
    const bool bStream = !m_pXMLOptions->bUseHiddenCharactersForPCDATA && IsPlainContainer(pMartif) &&
                         (!pText || IsPlainContainer(pText)) && IsPlainContainer(pBody);
    if (!bStream)
    {
        for (size_t i = 0; i < aEntries.size(); ++i)
            if (!Skipped(aEntries[i]))
            {
                // Set for each entry, as headwords and languages are looked up through the entry's
                // own section when several are written.
                m_pSection = aSectionOf[i];
                BuildTermEntry(aEntries[i], pBody, bNtig);
            }
        m_pSection = pSection;
        tcExportXML::WriteNode(pMartif, false);
    }
    else
    {
        std::wstring sMartifText, sTextText, sBodyText;
        // The tag goes out now, so attributes added to the root from here on would not be written.
        OpenElement(pMartif, sMartifText);
        WriteKeptMarkup(pMartif, 0, false);
        if (pHeader)
        {
            // The two-argument form is used because it replaces placeholders by their kept text.
            WriteNode(pHeader, false);
            WriteKeptMarkup(pMartif, 1, false);
        }
        if (pText)
        {
            OpenElement(pText, sTextText);
            WriteKeptMarkup(pText, 0, false);
        }
        bool bBodyOpen = false;
        for (size_t i = 0; i < aEntries.size(); ++i)
        {
            tcNode* pEntry = aEntries[i];
            if (Skipped(pEntry))
                continue;
            m_pSection = aSectionOf[i];
            tcNode* pTermEntry = BuildTermEntry(pEntry, pBody, bNtig);
            // The body is opened with the first concept that is really written. If none is, it can
            // still be written as an empty element below.
            if (!bBodyOpen)
            {
                OpenElement(pBody, sBodyText);
                bBodyOpen = true;
            }
            // The body holds one concept at a time, so the one to be written has index 0.
            WriteKeptMarkup(pBody, 0, false);
            tcExportXML::WriteNode(pTermEntry, false);
            // These maps are keyed by the concept's address and must forget it before it is freed,
            // or a later node at the same address would be taken for it.
            m_mapCommentedConcepts.erase(pTermEntry);
            m_mapBodyEntries.erase(pTermEntry);
            m_mapConceptSources.erase(pTermEntry);
            // Unlinked first, so the body keeps no pointer to a freed child.
            pBody->RemoveChild(pTermEntry);
            m_pScratch->DeleteTreeFromMem(pTermEntry);
            // Freed nodes' addresses come back for the next entry; what was
            // written before (root, header) needs its records no more.
            m_setEmptyCopies.clear();
            m_setPlacedNotes.clear();
            m_setTextCopies.clear();
        }
        // Markup at the end of the body needs an open body to stand in, even without a concept.
        if (!bBodyOpen && m_mapBodyMarkup.count(L"-"))
        {
            OpenElement(pBody, sBodyText);
            bBodyOpen = true;
        }
        if (bBodyOpen)
        {
            // The body has no children left at this point, so index and count are both 0, which
            // selects the markup after the last entry.
            WriteKeptMarkup(pBody, pBody->GetNumChildren(), false);
            CloseElement(pBody, sBodyText);
        }
        else
        {
            StartTag(pBody, sBodyText);
            // Without content text the empty body is closed in its own tag; with text it is
            // written on one line with an end tag.
            if (sBodyText.empty())
                m_pStream->Write("/>");
            else
            {
                m_pStream->WriteChar('>');
                WriteEscapedText(sBodyText.c_str(), true);
                m_pStream->Write("</");
                m_pStream->Write(ElementName8(pBody->GetElement()));
                m_pStream->WriteChar('>');
            }
            m_pStream->WriteChar('\n');
        }
        if (pText)
            WriteKeptMarkup(pText, 1, false);
        if (pBackMatter)
        {
            WriteNode(pBackMatter, false);
            if (pText)
                WriteKeptMarkup(pText, 2, false);
        }
        if (pText)
            CloseElement(pText, sTextText);
        // The count follows the root's children: with a header and a text element the end is index
        // 2, without a header it is 1.
        WriteKeptMarkup(pMartif, pHeader ? 2 : 1, false);
        CloseElement(pMartif, sMartifText);
    }
    // A concept left out of the export (a filter, the header entry) or
    // deleted takes the markup before it along: written before another
    // concept it would say something of that one.
    m_mapBodyMarkup.erase(L"-");
    if (!m_mapBodyMarkup.empty())
        vkLog(L"TBX: %d comments or instructions between entries were not written: the entries they stood before "
              L"are not written",
              static_cast<int>(m_mapBodyMarkup.size()));
    m_mapRootMarkup.clear();
    m_mapTextMarkup.clear();
    m_mapBodyMarkup.clear();
    m_mapBodyEntries.clear();
    m_mapConceptSources.clear();
    // The three pointers lead into the tree that is freed below; a later node at one of these
    // addresses would otherwise pass for the frame.
    m_pFrameRoot = m_pFrameText = m_pFrameBody = nullptr;

    // The tree is taken off the document first, because it is freed separately before DeleteDoc
    // runs.
    m_pScratch->SetDocumentRoot(nullptr);
    m_setEmptyCopies.clear();
    m_mapKeptParts.clear();
    m_mapCommentedConcepts.clear();
    // At once: children that unlink themselves one by one cost a pass over
    // their siblings each.
    m_pScratch->DeleteTreeFromMem(pMartif);
    m_pScratch->DeleteDoc();
    m_pScratch.reset();
}

// Sets the options TBX needs and runs the writer over the whole document. Returns -1 without
// touching the target for an interchange document, and otherwise the result of WriteXML.
int OutputTBX(tcDocument* pDoc, tcDictionary& /*root*/, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions, const tsEmptyAttributes* pEmptyAttributes)
{
    vkLog(L"OutputTBX(%s)", sPath ? sPath : L"");
    // Refused before the target is touched: its segments are no terms.
    if (tIsInterchangeDocument(pDoc))
    {
        vkLogError(L"TBX: the document was read from a TMX, XLIFF or SRX file and cannot be written whole as TBX; "
                   L"nothing written");
        return -1;
    }
    tcExportTBX writer;
    // Only the pointer is kept, so the caller's set has to live until WriteXML returns.
    writer.m_pEmptyAttributes = pEmptyAttributes;
    tsXMLExportOptions none;
    // A record passed in is changed by the lines below, and the caller sees those values
    // afterwards; the local one serves when none is given.
    tsXMLExportOptions* p = pXMLOptions ? pXMLOptions : &none;
    p->bCrossReferencesAsText = true;
    p->bListAttributesAsText = true;
    p->bXSLStylesheet = false;
    // WriteSection streams concept by concept only with this off.
    p->bUseHiddenCharactersForPCDATA = false;
    // Empty attributes are chosen one by one through CopyEmptyAttributes, so the general switch
    // stays off.
    p->bExportEmptyAttributes = false;
    SExportOptions copy = options;
    copy.bNoIdExport = true;
    // Must come before WriteXML: with empty tables each element name would count as unknown, and
    // TBX elements in other documents would be turned into fields.
    InitTBXTokens();
    return writer.WriteXML(pDoc, sPath, copy, p);
}

// ---- token tables ----------------------------------------------------------

namespace
{
struct tsTBXTables
{
    std::map<std::wstring, int> mapInputNames;
    std::map<int, std::wstring> mapInputTokens;
    std::map<std::wstring, int> mapOutputNames;
    std::map<int, int> mapOutputToInput;
    std::map<int, int> mapInputToOutput;
};

// A local static is made on first use, so the tables exist whenever they are asked for, whatever
// the order in which global objects are set up.
tsTBXTables& Tables()
{
    static tsTBXTables t;
    return t;
}

std::once_flag g_TBXTokensOnce;

// Changes A to Z only and does not depend on the locale: "termEntry" becomes "termentry", and
// other characters stay as they are.
std::wstring AsciiLower(const std::wstring& s)
{
    std::wstring w = s;
    for (wchar_t& c : w)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return w;
}
}

void InitTBXTokens()
{
    // Runs once even if several threads call it. After that, nothing here changes the tables, so
    // they can be read without a lock.
    std::call_once(g_TBXTokensOnce, [] {
        // Names have to be in lower case, since the lookups convert only the name they are given.
        static const std::pair<const wchar_t*, int> kTokens[] = {
            {L"martif", 0},        {L"martifheader", 1}, {L"filedesc", 2},     {L"encodingdesc", 3},
            {L"revisiondesc", 4},  {L"text", 5},         {L"body", 6},         {L"termentry", 7},
            {L"back", 8},          {L"auxinfo", 9},      {L"langset", 10},     {L"ntig", 11},
            {L"tig", 12},          {L"termgrp", 13},     {L"term", 14},        {L"termnote", 15},
            {L"termnotegrp", 16},  {L"termcomplist", 17}, {L"titlestmt", 18},  {L"title", 19},
            {L"descrip", 20},      {L"descripgrp", 21},  {L"admin", 22},       {L"admingrp", 23},
            {L"transacgrp", 25},   {L"note", 26},        {L"ref", 27},         {L"xref", 28},
            {L"foreign", 29},      {L"hi", 30},          {L"bpt", 31},         {L"ept", 32},
            {L"ph", 33},           {L"transac", 34},     {L"transacnote", 35}, {L"descripnote", 36},
            {L"termcompgrp", 37},  {L"item", 38},        {L"itemgrp", 39},     {L"sourcedesc", 40},
            {L"date", 42},
        };
        tsTBXTables& t = Tables();
        for (const auto& k : kTokens)
        {
            t.mapInputNames[k.first] = k.second;
            t.mapOutputNames[k.first] = k.second;
            // Input and output numbers are the same, so this map and its inverse below give back
            // what they are given.
            t.mapOutputToInput[k.second] = k.second;
        }
        // Inverting works because no number occurs twice in the table; with a shared number the
        // name later in sort order would win.
        for (const auto& it : t.mapInputNames)
            t.mapInputTokens[it.second] = it.first;
        for (const auto& it : t.mapOutputToInput)
            t.mapInputToOutput[it.second] = it.first;
    });
}

// Ignores ASCII case. The export uses the unknown token to tell fields of the termbase from real
// TBX elements.
int GetTokenFromInputString(const std::wstring& sName)
{
    const auto& m = Tables().mapInputNames;
    auto it = m.find(AsciiLower(sName));
    return it == m.end() ? TBX_TOKEN_UNKNOWN : it->second;
}

int GetTokenFromOutputString(const std::wstring& sName)
{
    const auto& m = Tables().mapOutputNames;
    auto it = m.find(AsciiLower(sName));
    return it == m.end() ? TBX_TOKEN_UNKNOWN : it->second;
}

int GetInputTokenFromOutputToken(int nToken)
{
    const auto& m = Tables().mapOutputToInput;
    auto it = m.find(nToken);
    return it == m.end() ? TBX_TOKEN_UNKNOWN : it->second;
}

// Goes from name to output token, to input token and back to a name: "termEntry" gives 7, then 7,
// then "termentry". The result is therefore the table's lower-case spelling, not the caller's.
std::wstring GetOutputFromTokenString(const std::wstring& sName)
{
    const auto& m = Tables().mapInputTokens;
    auto it = m.find(GetInputTokenFromOutputToken(GetTokenFromOutputString(sName)));
    return it == m.end() ? std::wstring() : it->second;
}
