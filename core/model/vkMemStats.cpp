/*
 * Estimates the memory a node tree takes and adds the result to a tsMemStats record under text
 * keys. The walk charges each node's child list first, then counts the node as an element, text,
 * CDATA or other node. Attribute figures are held by element type and slot position during the
 * walk, and become named keys only when the walk is flushed. The flush adds to what the record
 * holds, so the starting entries must be set before it and several trees can share one record.
 */
#include "model/vkMemStats.h"

#include "foundation/vkDebug.h"
#include "foundation/vkUtils.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <cwchar>
#include <unordered_map>
#include <vector>

namespace
{
// The eight characters that end the keys of reserved but unused space.
const std::wstring kWasted = L"\"wasted\"";
// Sums object sizes, list capacities and text bytes. The size and wasted figures stay out, since
// capacity already contains both.
const std::wstring kApprox = L"/total(approx-min-usage)";

constexpr uint64_t kNodeSize = sizeof(tcNode);
constexpr uint64_t kTextSize = sizeof(tcText);
constexpr uint64_t kChildListSize = sizeof(std::vector<tcNode*>);
constexpr uint64_t kItemListSize = sizeof(std::vector<unsigned int>);
// Serves for a child pointer and also as the nominal size of one attribute slot.
constexpr uint64_t kPtrSize = sizeof(wchar_t*);
constexpr uint64_t kCharSize = sizeof(wchar_t);
constexpr uint64_t kIntSize = sizeof(int);

// Bytes of the text in UTF-8, as the library's conversion gives them: a
// text the conversion rejects (a lone surrogate, a value beyond U+10FFFF)
// converts to nothing.
uint64_t Utf8Length(const wchar_t* s, size_t uLen)
{
    uint64_t n = 0;
    for (size_t i = 0; i < uLen; ++i)
    {
        // Where wchar_t is signed, a negative value becomes a huge one here and reaches the last
        // branch instead of passing as a one-byte character.
        const uint32_t c = static_cast<uint32_t>(s[i]);
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (c < 0x10000)
        {
            // The conversion judges the whole text, so the count so far is dropped. With a 16-bit
            // wchar_t, valid surrogate pairs come this way too. s must end in a null at uLen, as
            // the conversion is not told the length.
            if (c >= 0xD800 && c <= 0xDFFF)
                return tToUTF8(s).size();
            n += 3;
        }
        else if (c <= 0x10FFFF)
            n += 4;
        else
            return tToUTF8(s).size();
    }
    // For the three characters U+0061, U+00E9 and U+20AC this gives 1 + 2 + 3 = 6.
    return n;
}

// The four figures of one item list, kept for one attribute and in total.
struct tsListFigures
{
    // Set even by an empty list, so that its keys are written with their zeros.
    bool bSeen = false;
    uint64_t uObjects = 0, uCapacity = 0, uSize = 0, uWasted = 0;

    // uUsed must not exceed uCap, or the unsigned difference wraps. With 4-byte integers, a
    // capacity of 4 and 3 items add 16 to capacity, 12 to size and 4 to wasted.
    void Add(uint64_t uCap, uint64_t uUsed)
    {
        bSeen = true;
        uObjects += kItemListSize;
        uCapacity += uCap * kIntSize;
        uSize += uUsed * kIntSize;
        uWasted += (uCap - uUsed) * kIntSize;
    }
};

// What the walk found for one attribute (by position) of one element type.
struct tsAttrFigures
{
    // Nodes that have this slot, including those whose value is then skipped as unreadable.
    uint32_t uCount = 0;
    tsListFigures lists;
    bool bText = false;
    uint64_t uTextBytes = 0;
};

// The walk adds into plain counters and writes the map once at the end, so
// that a node costs no key text and no map look-up.
class tcMemWalk
{
public:
    void Walk(tcNode* pRoot);
    void Flush(tsMemStats& stats) const;

private:
    void Node(tcNode* pNode);
    void Element(tcNode* pNode, tcElement* pElement);
    // The reference points into m_aFigures and may dangle after a call for another type, which can
    // make the outer vector grow.
    std::vector<tsAttrFigures>& FiguresOf(const tcElement* pElement);

    uint64_t m_uApprox = 0;
    uint64_t m_uChildObjects = 0, m_uChildCapacity = 0, m_uChildSize = 0, m_uChildWasted = 0;
    bool m_bChildren = false;
    uint32_t m_uElements = 0, m_uAttrInstances = 0;
    uint64_t m_uAttrStructs = 0, m_uElementObjects = 0;
    uint32_t m_uTexts = 0;
    uint64_t m_uTextMem = 0, m_uTextUtf8 = 0, m_uTextObjects = 0;
    uint32_t m_uCDATAs = 0;
    uint64_t m_uCDATAMem = 0, m_uCDATAObjects = 0;
    uint32_t m_uOthers = 0;
    uint64_t m_uOtherObjects = 0;
    tsListFigures m_AllLists;

    // Element types in the order first met, so that keys are built once per
    // type and attribute.
    std::unordered_map<const tcElement*, size_t> m_aIndex;
    // Runs parallel to m_aFigures; m_aIndex gives the position in both.
    std::vector<const tcElement*> m_apTypes;
    std::vector<std::vector<tsAttrFigures>> m_aFigures;
    const tcElement* m_pLastType = nullptr;
    size_t m_uLastIndex = 0;
};

void tcMemWalk::Walk(tcNode* pRoot)
{
    // The callback captures nothing and gets the walker through the context pointer. pRoot is
    // followed untested, so the caller must rule out null.
    pRoot->ForAllNodes(
        [](tcNode* p, void* pContext) {
            static_cast<tcMemWalk*>(pContext)->Node(p);
            return true;
        },
        this);
}

void tcMemWalk::Node(tcNode* pNode)
{
    const tcNodeChildren apChildren = pNode->GetChildren();
    const uint64_t uCap = apChildren.capacity(), uUsed = apChildren.size();
    m_bChildren = true;
    // Charged for leaves too. The node really keeps its children behind one tagged pointer, so a
    // vector's size is only a nominal figure.
    m_uChildObjects += kChildListSize;
    m_uChildCapacity += uCap * kPtrSize;
    m_uChildSize += uUsed * kPtrSize;
    m_uChildWasted += (uCap - uUsed) * kPtrSize;
    m_uApprox += kChildListSize + uCap * kPtrSize;

    // Tested before the class, so entries and subentries with an element type count as elements,
    // at the size of a plain tcNode.
    if (tcElement* pElement = pNode->GetElement())
    {
        Element(pNode, pElement);
        return;
    }
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE)
    {
        const wchar_t* s = static_cast<tcText*>(pNode)->GetText();
        const size_t uLen = std::wcslen(s);
        ++m_uTexts;
        m_uTextMem += uLen * kCharSize;
        // For comparison only: the approximate total takes the wchar_t bytes, without the
        // terminator.
        m_uTextUtf8 += Utf8Length(s, uLen);
        m_uTextObjects += kTextSize;
        m_uApprox += uLen * kCharSize + kTextSize;
    }
    else if (nClass == NODE_CDATA)
    {
        const size_t uLen = std::wcslen(static_cast<tcCDATA*>(pNode)->GetText());
        ++m_uCDATAs;
        m_uCDATAMem += uLen * kCharSize;
        m_uCDATAObjects += kTextSize;
        m_uApprox += uLen * kCharSize + kTextSize;
    }
    else
    {
        ++m_uOthers;
        m_uOtherObjects += kNodeSize;
        m_uApprox += kNodeSize;
    }
}

std::vector<tsAttrFigures>& tcMemWalk::FiguresOf(const tcElement* pElement)
{
    // Saves the map look-up while nodes of one type follow each other. For types A, A, B, A the
    // map is searched three times and the indexes are 0, 0, 1, 0.
    if (pElement != m_pLastType)
    {
        auto it = m_aIndex.find(pElement);
        if (it == m_aIndex.end())
        {
            // The index is the size before the two appends below, which must stay together to keep
            // the lists in step.
            it = m_aIndex.emplace(pElement, m_apTypes.size()).first;
            m_apTypes.push_back(pElement);
            m_aFigures.emplace_back();
        }
        m_pLastType = pElement;
        m_uLastIndex = it->second;
    }
    return m_aFigures[m_uLastIndex];
}

void tcMemWalk::Element(tcNode* pNode, tcElement* pElement)
{
    const unsigned uDefs = pElement->GetNumAttributes();
    ++m_uElements;
    // Counts definitions, not slots: a node with 3 slots under a type with 5 definitions adds 5
    // here, but only positions 0 to 2 get figures.
    m_uAttrInstances += uDefs;
    m_uAttrStructs += uDefs * kPtrSize;
    m_uElementObjects += kNodeSize;
    m_uApprox += uDefs * kPtrSize + kNodeSize;

    // A slot without its definition (a damaged node) has nothing to be
    // counted under, so the walk stops at the fewer of the two.
    const unsigned uSlots = pNode->GetNumAttributes() < uDefs ? pNode->GetNumAttributes() : uDefs;
    if (uSlots == 0)
        return;
    std::vector<tsAttrFigures>& aFigures = FiguresOf(pElement);
    // Only grows, so a node with fewer slots cannot discard figures from earlier nodes.
    if (aFigures.size() < uSlots)
        aFigures.resize(uSlots);
    for (unsigned i = 0; i < uSlots; ++i)
    {
        tsAttrFigures& f = aFigures[i];
        ++f.uCount;
        const tcAttribute* pDef = pElement->GetAttribute(static_cast<int>(i));
        // ATTR_MAX matches neither branch below, so a slot without a definition is counted but
        // adds no bytes.
        const teType eType = pDef ? pDef->GetType() : ATTR_MAX;
        if (eType == ATTR_LISTN || eType == ATTR_LISTNS)
        {
            // The slot is read through its definition, which must stand at
            // the slot's own position.
            if (!tIsIDListValueType(pNode->GetAttributeValueType(static_cast<int>(i))) ||
                pDef->GetAttributeIndex() != static_cast<int>(i))
                continue;
            const std::vector<unsigned int>* pIDs = pNode->GetAttributeListN(pDef);
            if (!pIDs)
                continue;
            f.lists.Add(pIDs->capacity(), pIDs->size());
            // The same list goes into the attribute's figures and the overall ones, but into the
            // approximate total once.
            m_AllLists.Add(pIDs->capacity(), pIDs->size());
            m_uApprox += kItemListSize + pIDs->capacity() * kIntSize;
        }
        else if (eType == ATTR_CDATA)
        {
            const uint64_t uBytes = std::wcslen(pNode->GetAttributeSByIndex(i)) * kCharSize;
            f.bText = true;
            f.uTextBytes += uBytes;
            m_uApprox += uBytes;
        }
    }
}

void AddLists(tsMemStats& stats, const std::wstring& sPrefix, const tsListFigures& f)
{
    stats.aBytes[sPrefix + L"vector<int>-objects"] += f.uObjects;
    stats.aBytes[sPrefix + L"vector<int>-capacity"] += f.uCapacity;
    stats.aBytes[sPrefix + L"vector<int>-size"] += f.uSize;
    stats.aBytes[sPrefix + L"vector<int>-" + kWasted] += f.uWasted;
}

// Leaves the counters as they are, so a second call would add everything again. Keys for kinds of
// node that were not met are not created.
void tcMemWalk::Flush(tsMemStats& stats) const
{
    std::map<std::wstring, uint64_t>& B = stats.aBytes;
    std::map<std::wstring, uint32_t>& C = stats.aCounts;
    if (m_bChildren)
    {
        B[L"/total/node-children-objects"] += m_uChildObjects;
        B[L"/total/node-children-alloc-capacity"] += m_uChildCapacity;
        B[L"/total/node-children-alloc-size"] += m_uChildSize;
        B[L"/total/node-children-" + kWasted] += m_uChildWasted;
        B[kApprox] += m_uApprox;
    }
    if (m_uElements)
    {
        C[L"/num_element_nodes"] += m_uElements;
        C[L"/total/attribute_instances"] += m_uAttrInstances;
        B[L"/total/attrib_value_structs(ptr-size * numattr)"] += m_uAttrStructs;
        B[L"/total/element-node-objects"] += m_uElementObjects;
    }
    for (size_t t = 0; t < m_apTypes.size(); ++t)
    {
        const tcElement* pElement = m_apTypes[t];
        const wchar_t* sElement = pElement->GetName();
        const std::vector<tsAttrFigures>& aFigures = m_aFigures[t];
        for (size_t i = 0; i < aFigures.size(); ++i)
        {
            const tsAttrFigures& f = aFigures[i];
            if (!f.uCount)
                continue;
            const tcAttribute* pDef = pElement->GetAttribute(static_cast<int>(i));
            // Gives a key such as "Entry::Ref", or "Entry::" without a definition. Types that
            // share a name add into the same keys.
            const std::wstring sPair =
                std::wstring(sElement ? sElement : L"") + L"::" + (pDef ? pDef->GetName() : L"");
            C[sPair] += f.uCount;
            if (f.lists.bSeen)
                AddLists(stats, L"attrib_multilists(" + sPair + L")/", f.lists);
            if (f.bText)
                B[L"attrib_strings(" + sPair + L")"] += f.uTextBytes;
        }
    }
    if (m_AllLists.bSeen)
        AddLists(stats, L"attrib_multilists(total)/", m_AllLists);
    if (m_uTexts)
    {
        C[L"text"] += m_uTexts;
        B[L"/total/mem/text"] += m_uTextMem;
        B[L"/total/mem/text-if-utf8"] += m_uTextUtf8;
        B[L"/total/text-node-objects"] += m_uTextObjects;
    }
    if (m_uCDATAs)
    {
        C[L"CDATA"] += m_uCDATAs;
        B[L"/total/mem/CDATA"] += m_uCDATAMem;
        B[L"/total/CDATA-node-objects"] += m_uCDATAObjects;
    }
    if (m_uOthers)
        B[L"/total/node-objects(unknown,errornodes,etc.)"] += m_uOtherObjects;
}
}

void tcMemStats::InitStats(tsMemStats& stats)
{
    tcDebugInfo di("InitStats");
    std::map<std::wstring, uint32_t>& C = stats.aCounts;
    // Assigned, not added: a reused record starts these counts again but keeps its byte totals.
    C[L"num_element_nodes"] = 0;
    C[L"text"] = 0;
    C[L"CDATA"] = 0;
    C[L"/size-of/tcNode(bytes)"] = static_cast<uint32_t>(sizeof(tcNode));
    C[L"/size-of/tcText(bytes)"] = static_cast<uint32_t>(sizeof(tcText));
    C[L"/size-of/tcCDATA(bytes)"] = static_cast<uint32_t>(sizeof(tcText));
    C[L"/size-of/tcEntry(bytes)"] = static_cast<uint32_t>(sizeof(tcEntry));
    C[L"/size-of/wchar_t(bytes)"] = static_cast<uint32_t>(sizeof(wchar_t));
    C[L"/size-of/long(bytes)"] = static_cast<uint32_t>(sizeof(long));
    C[L"/size-of/int(bytes)"] = static_cast<uint32_t>(sizeof(int));
    C[L"/size-of/wchar_t*(bytes)"] = static_cast<uint32_t>(sizeof(wchar_t*));
    C[L"/size-of/std::vector<tcNode*>(bytes)"] = static_cast<uint32_t>(sizeof(std::vector<tcNode*>));
}

void tcMemStats::GenerateDocumentStatistics(tsMemStats& stats, tcNode* pRoot)
{
    tcDebugInfo di("GenerateDocumentStatistics");
    // Must come before the walk, since afterwards it would set the text and CDATA counts back to
    // 0. With a null root these entries are all that is written.
    InitStats(stats);
    GenerateDocumentStatisticsRecurse(stats, pRoot);
}

void tcMemStats::GenerateDocumentStatisticsRecurse(tsMemStats& stats, tcNode* pNode)
{
    tcDebugInfo di("GenerateDocumentStatisticsRecurse");
    if (!pNode)
        return;
    // A new walker starts from zero, so each call adds just its own tree. A subtree passed again
    // along with its ancestor is counted twice.
    tcMemWalk walk;
    walk.Walk(pNode);
    walk.Flush(stats);
}
