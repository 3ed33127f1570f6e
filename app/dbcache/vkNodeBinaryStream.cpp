/*
 * Turns a document node and its subtree into bytes and back. WriteNode recurses over the children
 * and ReadBody mirrors it field by field, so a change to one must be made in the other at the same
 * place. BodyKind and HasEntryHeader decide for both sides which parts a node has. While reading,
 * a mismatch goes through Fail, which records the reason while the callers unwind with null or
 * false; duplicates among references go through Warn and reading goes on. ReadNode either fills a
 * given node or builds a new entry, which joins its section only when complete.
 */
#include "dbcache/vkNodeBinaryStream.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "io/vkIO.h"
#include "model/vkAttribute.h"
#include "model/vkAutoNumber.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeStream.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include <wx/stream.h>

#include <memory>
#include <vector>

namespace
{
// The element type ID that marks an entry, used to decide on the header and to allocate the new
// entry in ReadNode.
const unsigned STREAM_ENTRY_TYPE = 4;

// The smallest child: its class byte and a four-byte body.
const int MIN_CHILD_BYTES = 5;
// A reference without senses: type, entry and sense count.
const int MIN_REFERENCE_BYTES = 12;

// The four body layouts. A node's class picks one, and both directions switch on it.
enum teBodyKind
{
    BODY_TEXT,
    BODY_ERROR,
    BODY_CDATA,
    BODY_ELEMENT
};

// Whatever is not text, error or CDATA counts as an element, so references nodes land there too
// and carry their references ahead of the attributes.
teBodyKind BodyKind(const tcNode* pNode)
{
    if (pNode->IsKindOfClass(NODE_TEXTNODE))
        return BODY_TEXT;
    if (pNode->IsKindOfClass(NODE_ERROR))
        return BODY_ERROR;
    if (pNode->IsKindOfClass(NODE_CDATA))
        return BODY_CDATA;
    return BODY_ELEMENT;
}

// The kind is tested first, so the element type ID is not asked of text, CDATA or error nodes.
bool HasEntryHeader(const tcNode* pNode)
{
    return BodyKind(pNode) == BODY_ELEMENT && pNode->GetElementTypeID() == STREAM_ENTRY_TYPE;
}
}

// ---- writing ----

bool tcNodeStreamCodec::WriteReferences(wxOutputStream* pOut, tcReferences* pRefs)
{
    const int nRefs = static_cast<int>(pRefs->GetNumRefEntries());
    // The count goes first so that ReadReferences can hold it against the bytes left before it
    // adds anything.
    Str_WriteInt32(pOut, nRefs);
    std::vector<unsigned> aSenses;
    for (int i = 0; i < nRefs; ++i)
    {
        const unsigned idEntry = pRefs->GetRefEntryID(i);
        Str_WriteInt32(pOut, static_cast<int>(pRefs->GetRefType(i)));
        Str_WriteInt32(pOut, static_cast<int>(idEntry));
        aSenses.clear();
        // Senses are looked up by entry ID, not by the position i. A reference with two senses
        // takes 4 + 4 + 4 + 2 x 4 = 20 bytes; one without senses still writes its count of 0.
        const int nSenses = pRefs->GetNumRefSenses(idEntry);
        for (int k = 0; k < nSenses; ++k)
            aSenses.push_back(pRefs->GetRefSenseID(idEntry, k));
        Str_WriteInt32(pOut, static_cast<int>(aSenses.size()));
        for (unsigned id : aSenses)
            Str_WriteInt32(pOut, static_cast<int>(id));
    }
    return true;
}

// Works depth first. Nothing in the stream names the parts of an element, so their order (header,
// references, attributes, children) is what ReadBody relies on. An entry without attributes or
// children comes to 16 bytes: ID, section position and two zero counts.
bool tcNodeStreamCodec::WriteNode(wxOutputStream* pOut, tcNode* pNode, bool bChildren)
{
    switch (BodyKind(pNode))
    {
    case BODY_TEXT:
        Str_WriteString(pOut, static_cast<tcText*>(pNode)->GetText());
        return true;
    case BODY_ERROR:
        Str_WriteInt32(pOut, static_cast<int>(static_cast<tcErrorNode*>(pNode)->GetErrorType()));
        return true;
    case BODY_CDATA:
        Str_WriteString(pOut, static_cast<tcCDATA*>(pNode)->GetText());
        return true;
    case BODY_ELEMENT:
        break;
    }
    if (HasEntryHeader(pNode))
    {
        Str_WriteInt32(pOut, static_cast<int>(pNode->GetID()));
        // An entry without a parent gets -1, which ReadNode refuses for a new entry but ReadBody
        // reads past when it fills a node the caller gave.
        Str_WriteInt32(pOut, pNode->GetParent() ? pNode->GetParent()->FindOurIndex() : -1);
    }
    if (pNode->IsKindOfClass(NODE_REFERENCES))
        WriteReferences(pOut, static_cast<tcReferences*>(pNode));
    tcElement* pElement = pNode->GetElement();
    const int nAttrs = pElement ? static_cast<int>(pElement->GetNumAttributes()) : 0;
    // Each attribute of the type is written, set or not, in the type's order. The reader compares
    // count and IDs with its own DTD and so notices a differing schema.
    Str_WriteInt32(pOut, nAttrs);
    for (int i = 0; i < nAttrs; ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(i);
        // A fixed value belongs to the element type; the empty text or 0 written for it only keeps
        // the field in place, and the reader discards it.
        const bool bFixed = pAttr->GetDefaultType() == ATTRDEF_FIXED;
        Str_WriteInt32(pOut, static_cast<int>(pAttr->GetID()));
        switch (pAttr->GetType())
        {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
            Str_WriteString(pOut, bFixed ? L"" : pNode->GetAttributeS(pAttr));
            break;
        case ATTR_NDATA:
            Str_WriteInt32(pOut, bFixed ? 0 : pNode->GetAttributeI(pAttr));
            break;
        case ATTR_LIST:
            // List items are written for fixed attributes as well, and the reader stores them the
            // same way.
            Str_WriteInt32(pOut, static_cast<int>(pNode->GetAttributeListID(pAttr)));
            break;
        case ATTR_LISTN:
        case ATTR_LISTNS:
        {
            const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
            // A null vector still needs its count of 0, or the reader would take the next
            // attribute's ID for a count.
            Str_WriteInt32(pOut, pIDs ? static_cast<int>(pIDs->size()) : 0);
            if (pIDs)
                for (unsigned id : *pIDs)
                    Str_WriteInt32(pOut, static_cast<int>(id));
            break;
        }
        // A value of unknown type has no layout the reader could follow, so writing ends here.
        default:
            vkLogError(L"Node stream: attribute %d has no known value type", static_cast<int>(pAttr->GetID()));
            return false;
        }
    }
    if (!bChildren)
    {
        // The count is written even when the children are left out, because the reader expects it
        // after the attributes.
        Str_WriteInt32(pOut, 0);
        return true;
    }
    Str_WriteInt32(pOut, static_cast<int>(pNode->GetNumChildren()));
    for (tcNode* pChild : pNode->GetChildren())
    {
        // The class byte tells the reader what to allocate. An element child gives its ID and type
        // before its own layout, so a child of the entry type carries its ID twice: here and in
        // the header that WriteNode adds.
        Str_WriteByte(pOut, static_cast<unsigned char>(pChild->GetClassType()));
        if (BodyKind(pChild) == BODY_ELEMENT)
        {
            Str_WriteInt32(pOut, static_cast<int>(pChild->GetID()));
            Str_WriteInt32(pOut, static_cast<int>(pChild->GetElementTypeID()));
        }
        if (!WriteNode(pOut, pChild, true))
            return false;
    }
    return true;
}

// ---- reading ----

bool tcNodeStreamCodec::Fail(wxInputStream* pIn, const std::wstring& sWhat)
{
    // The offset is taken after the failed read and so lies behind the bytes already consumed. The
    // result is always false, which lets bool callers return the call itself.
    m_sFailure = sWhat + L" at byte " + std::to_wstring(static_cast<long long>(pIn->TellI()));
    return false;
}

void tcNodeStreamCodec::Warn(const std::wstring& sText)
{
    // Counted even without an IO to report to. ReadNode does not reset the number, so it sums over
    // all reads of one codec.
    ++m_nWarnings;
    if (m_pMessages)
        m_pMessages->AddLoadError(sText);
}

bool tcNodeStreamCodec::ReadInt(wxInputStream* pIn, int& n, const wchar_t* sField)
{
    unsigned char a[4];
    if (tStreamReadRaw(pIn, a, 4) != 4)
        return Fail(pIn, std::wstring(L"stream ends inside ") + sField);
    // Assembled low byte first whatever the host's order, in unsigned arithmetic so that the shift
    // by 24 cannot overflow a signed int: 2A 01 00 00 gives 298, FF FF FF FF gives -1.
    n = static_cast<int>(static_cast<unsigned>(a[0]) | static_cast<unsigned>(a[1]) << 8 |
                         static_cast<unsigned>(a[2]) << 16 | static_cast<unsigned>(a[3]) << 24);
    return true;
}

bool tcNodeStreamCodec::CountFits(wxInputStream* pIn, int n, int nMinBytes, const wchar_t* sField)
{
    if (n < 0)
        return Fail(pIn, std::wstring(L"negative ") + sField);
    const int64_t nLeft = tStreamBytesLeft(pIn);
    // The product is 64-bit because 1,000,000,000 children at 5 bytes each exceed an int. Three
    // references need 36 bytes, so 35 left is a failure. A negative remainder means the length is
    // unknown; later reads then notice an early end.
    if (nLeft >= 0 && static_cast<int64_t>(n) * nMinBytes > nLeft)
        return Fail(pIn, std::wstring(sField) + L" " + std::to_wstring(n) + L" does not fit the bytes left");
    return true;
}

bool tcNodeStreamCodec::ReadReferences(wxInputStream* pIn, tcReferences* pRefs)
{
    int nRefs = 0;
    if (!ReadInt(pIn, nRefs, L"reference count") || !CountFits(pIn, nRefs, MIN_REFERENCE_BYTES, L"reference count"))
        return false;
    // The holding entry serves the warning text and the change mark. References outside an entry
    // are read all the same, with an empty lemma sign and ID 0 in the message.
    tcNode* pHolder = tGetNodeEntry(pRefs);
    tcEntry* pEntry = pHolder && pHolder->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pHolder) : nullptr;
    for (int i = 0; i < nRefs; ++i)
    {
        int nType = 0, nEntry = 0, nSenses = 0;
        if (!ReadInt(pIn, nType, L"reference type") || !ReadInt(pIn, nEntry, L"referenced entry"))
            return false;
        const unsigned idEntry = static_cast<unsigned>(nEntry);
        // A repeated entry is not added again, but its senses still follow in the stream and must
        // be read; new ones join the first reference. Entry 7 with senses 1, 2 and again with 2, 3
        // ends as 7 with 1, 2, 3 and two warnings.
        if (pRefs->HasRefEntry(idEntry))
        {
            Warn(wxString::Format(L"Warning: Duplicate reference. This will automatically be corrected. "
                                  L"%s(id=%d)->(id=%d)",
                                  pEntry ? pEntry->GetLemmaSign() : L"", pEntry ? static_cast<int>(pEntry->GetID()) : 0,
                                  nEntry)
                     .ToStdWstring());
            // What the entry now holds differs from the bytes it came from, hence the change mark.
            if (pEntry)
                pEntry->SetChanged(true, false);
        }
        else
            pRefs->AddRefEntry(idEntry, static_cast<unsigned>(nType));
        if (!ReadInt(pIn, nSenses, L"sense count") || !CountFits(pIn, nSenses, 4, L"sense count"))
            return false;
        for (int k = 0; k < nSenses; ++k)
        {
            int nSense = 0;
            if (!ReadInt(pIn, nSense, L"sense ID"))
                return false;
            if (pRefs->HasRefSense(idEntry, static_cast<unsigned>(nSense)))
                Warn(L"Warning: Duplicate reference sense. This will automatically be corrected.");
            else
                pRefs->AddRefSense(idEntry, static_cast<unsigned>(nSense), static_cast<unsigned>(nType));
        }
    }
    return true;
}

// Gives back pNode itself, or null on failure. Attributes and children read before the failure
// stay in pNode, so its owner decides what becomes of them.
tcNode* tcNodeStreamCodec::ReadBody(wxInputStream* pIn, tcNode* pNode, int nDepth, bool bHeaderRead)
{
    // The top node has depth 0, so 200 levels below it pass and level 201 fails. This bounds a
    // recursion that the stream's data drives.
    if (nDepth > NODESTREAM_MAX_DEPTH)
    {
        Fail(pIn, L"nesting deeper than " + std::to_wstring(NODESTREAM_MAX_DEPTH));
        return nullptr;
    }
    switch (BodyKind(pNode))
    {
    case BODY_TEXT:
        if (!Str_ReadTextNode(pIn, static_cast<tcText*>(pNode), true))
        {
            Fail(pIn, L"text cut short or negative");
            return nullptr;
        }
        return pNode;
    case BODY_ERROR:
    {
        int nType = 0;
        if (!ReadInt(pIn, nType, L"error type"))
            return nullptr;
        static_cast<tcErrorNode*>(pNode)->SetErrorType(static_cast<unsigned>(nType));
        return pNode;
    }
    case BODY_CDATA:
    {
        // Read through a scratch text node so that the count is checked the
        // same way as for text.
        tcText scratch;
        if (!Str_ReadTextNode(pIn, &scratch, false))
        {
            Fail(pIn, L"CDATA text cut short or negative");
            return nullptr;
        }
        static_cast<tcCDATA*>(pNode)->SetText(scratch.GetText());
        return pNode;
    }
    case BODY_ELEMENT:
        break;
    }
    // Both values are read just to get past them: a child already has its ID from the child
    // header, and a node given by the caller keeps its own ID and place.
    if (!bHeaderRead && HasEntryHeader(pNode))
    {
        int nIgnored = 0;
        if (!ReadInt(pIn, nIgnored, L"entry ID") || !ReadInt(pIn, nIgnored, L"section position"))
            return nullptr;
    }
    if (pNode->IsKindOfClass(NODE_REFERENCES) && !ReadReferences(pIn, static_cast<tcReferences*>(pNode)))
        return nullptr;
    tcElement* pElement = pNode->GetElement();
    int nAttrs = 0;
    if (!ReadInt(pIn, nAttrs, L"attribute count"))
        return nullptr;
    // With a different DTD the values would land on the wrong attributes, so a difference in
    // number here, or in ID or order below, ends the reading.
    if (!pElement || nAttrs != static_cast<int>(pElement->GetNumAttributes()))
    {
        Fail(pIn, L"attribute count " + std::to_wstring(nAttrs) + L" differs from the element type's");
        return nullptr;
    }
    for (int i = 0; i < nAttrs; ++i)
    {
        tcAttribute* pAttr = pElement->GetAttribute(i);
        int nID = 0;
        if (!ReadInt(pIn, nID, L"attribute ID"))
            return nullptr;
        if (static_cast<unsigned>(nID) != pAttr->GetID())
        {
            Fail(pIn, L"attribute ID " + std::to_wstring(nID) + L" where the element type has " +
                          std::to_wstring(pAttr->GetID()));
            return nullptr;
        }
        const bool bFixed = pAttr->GetDefaultType() == ATTRDEF_FIXED;
        switch (pAttr->GetType())
        {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
        {
            bool bOK;
            if (bFixed)
            {
                // The element type gives the value; the stream's text is read past.
                tcText scratch;
                bOK = Str_ReadTextNode(pIn, &scratch, false);
            }
            else
                bOK = Str_ReadAttrS(pIn, pNode, pAttr, false);
            if (!bOK)
            {
                Fail(pIn, L"text of attribute " + std::to_wstring(nID) + L" cut short or negative");
                return nullptr;
            }
            break;
        }
        case ATTR_NDATA:
        {
            int n = 0;
            if (!ReadInt(pIn, n, L"integer value"))
                return nullptr;
            // A zero is stored only over a value that is not zero; an attribute already at 0 is
            // not touched.
            if (!bFixed && (n != 0 || pNode->GetAttributeI(pAttr) != 0))
                pNode->SetAttributeI(pAttr, n);
            break;
        }
        case ATTR_LIST:
        {
            int n = 0;
            if (!ReadInt(pIn, n, L"list item"))
                return nullptr;
            if (n != 0 || pNode->GetAttributeListID(pAttr) != 0)
                pNode->SetAttributeListID(pAttr, static_cast<unsigned>(n));
            break;
        }
        case ATTR_LISTN:
        case ATTR_LISTNS:
        {
            int nItems = 0;
            if (!ReadInt(pIn, nItems, L"list item count") || !CountFits(pIn, nItems, 4, L"list item count"))
                return nullptr;
            for (int k = 0; k < nItems; ++k)
            {
                int n = 0;
                if (!ReadInt(pIn, n, L"list item"))
                    return nullptr;
                // Items are added to those the attribute has, which matters when the caller's node
                // was not empty.
                pNode->AddAttributeListID(pAttr, static_cast<unsigned>(n));
            }
            break;
        }
        default:
            Fail(pIn, L"attribute " + std::to_wstring(nID) + L" has no known value type");
            return nullptr;
        }
    }
    int nChildren = 0;
    if (!ReadInt(pIn, nChildren, L"child count") || !CountFits(pIn, nChildren, MIN_CHILD_BYTES, L"child count"))
        return nullptr;
    // The children already present are included, since the new ones are appended behind them.
    pNode->ReserveSpaceForChildren(static_cast<int>(pNode->GetNumChildren()) + nChildren);
    for (int i = 0; i < nChildren; ++i)
    {
        unsigned char nClass = 0;
        if (tStreamReadRaw(pIn, &nClass, 1) != 1)
        {
            Fail(pIn, L"stream ends inside child class");
            return nullptr;
        }
        tcNode* pChild = nullptr;
        // These three classes have no ID and type in the child header. Any other byte is taken as
        // an element, and then the element type ID, not the byte, decides what is allocated.
        if (nClass == NODE_CDATA)
            pChild = m_pDoc->AllocateCDataNode();
        else if (nClass == NODE_ERROR)
            pChild = m_pDoc->AllocateErrorNode();
        else if (nClass == NODE_TEXTNODE)
            pChild = m_pDoc->AllocateTextNode();
        else
        {
            int nID = 0, nType = 0;
            if (!ReadInt(pIn, nID, L"child node ID") || !ReadInt(pIn, nType, L"child element type"))
                return nullptr;
            pChild = nType > 0 ? m_pDoc->AllocateElementByID(static_cast<unsigned>(nType), false, true) : nullptr;
            if (!pChild)
            {
                Fail(pIn, L"element type " + std::to_wstring(nType) + L" is not in the DTD");
                return nullptr;
            }
            pChild->SetID(static_cast<unsigned>(nID));
        }
        // Attached before its body is read: the child then belongs to the tree, so a failure
        // further down leaves no loose node, and ReadReferences can look for the entry above it.
        pNode->AddChildLast(pChild);
        if (!ReadBody(pIn, pChild, nDepth + 1, false))
            return nullptr;
        // Comes after the body, when the child's own attributes and children are complete.
        CalculateAutoNumbering(pChild);
    }
    return pNode;
}

// Clears the reason of the previous read. A missing document or stream gives null with an empty
// reason, as nothing was read.
tcNode* tcNodeStreamCodec::ReadNode(wxInputStream* pIn, tcNode* pNode)
{
    m_sFailure.clear();
    if (!m_pDoc || !pIn)
        return nullptr;
    if (pNode)
        return ReadBody(pIn, pNode, 0, false);
    int nID = 0, nSection = 0;
    if (!ReadInt(pIn, nID, L"entry ID") || !ReadInt(pIn, nSection, L"section position"))
        return nullptr;
    tcDictionary* pDict = m_pDoc->GetDictionary();
    // The position comes from the stream and is checked against the sections there are; -1,
    // written for an entry without a parent, also ends here.
    tcNode* pSection = pDict && nSection >= 0 && nSection < pDict->GetNumSections() ? pDict->GetSection(nSection)
                                                                                      : nullptr;
    if (!pSection)
    {
        Fail(pIn, L"section position " + std::to_wstring(nSection) + L" names no section");
        return nullptr;
    }
    tcNode* pEntry = m_pDoc->AllocateElementByID(STREAM_ENTRY_TYPE, false, true);
    if (!pEntry)
    {
        Fail(pIn, L"the DTD has no entry element type");
        return nullptr;
    }
    pEntry->SetID(static_cast<unsigned>(nID));
    // The header is read already; the body follows without one.
    // Not yet in the tree: a failed read deletes it whole.
    std::unique_ptr<tcNode> pHold(pEntry);
    if (!ReadBody(pIn, pEntry, 0, true))
        return nullptr;
    // release() gives up ownership just as the section takes it; keeping both would delete the
    // entry twice.
    pSection->AddChildLast(pHold.release());
    return pEntry;
}

// ---- the scratch entry points ----

bool TestCached_WriteNodeToStream(tcDocument* pDoc, wxOutputStream* pOut, tcNode* pNode, bool bChildren)
{
    tcDebugInfo debug("TestCached_WriteNodeToStream");
    if (!pDoc || !pOut || !pNode)
        return false;
    tcNodeStreamCodec codec(pDoc);
    return codec.WriteNode(pOut, pNode, bChildren);
}

tcNode* TestCached_ReadNodeFromStream(tcDocument* pDoc, wxInputStream* pIn, tcNode* pNode, std::wstring* psFailure)
{
    tcDebugInfo debug("TestCached_ReadNodeFromStream");
    tcNodeStreamCodec codec(pDoc);
    tcNode* pRead = codec.ReadNode(pIn, pNode);
    // The reason is copied out because the codec that holds it ends with this call.
    if (psFailure)
        *psFailure = codec.GetFailure();
    return pRead;
}
