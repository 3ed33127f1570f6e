#include "filters/vkSearchIndex.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkURL.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"

#include <algorithm>
#include <cwchar>

bool g_bUseSearchIndex = false;

namespace
{
bool tIsTMX(tcDocument* pDoc) { return pDoc && pDoc->DocumentTypeIs(L"TMX"); }

bool tIsTU(tcNode* pNode)
{
    return pNode && pNode->GetElement() && std::wcscmp(pNode->GetElement()->GetName(), L"tu") == 0;
}

// One run of key collection: a parser and a key buffer of its own, so that
// two runs never share scratch space.
struct tsKeyRun
{
    tcSentenceParserHelperTestSearchIndex parser;
    std::unique_ptr<wchar_t[]> pBuffer{new wchar_t[tcSearchIndex::KEY_BUFFER]};

    explicit tsKeyRun(tcSearchIndex* pIndex)
    {
        parser.m_pIndex = pIndex;
        parser.m_pKeyBuffer = pBuffer.get();
        parser.m_bLowerCase = false;
    }
};
}

tcNode* tGetSearchIndexUnit(tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    if (tIsTMX(tGetNodeDoc(pNode)))
    {
        for (tcNode* p = pNode; p; p = p->GetParent())
            if (tIsTU(p))
                return p;
        return nullptr;
    }
    return tGetNodeEntry(pNode);
}

// ---------------------------------------------------------------------------
// Word receivers

void tcSentenceParserHelperTest::GotWord(const wchar_t* sWord, unsigned int, unsigned int)
{
    m_aWords.emplace_back(sWord);
}

void tcSentenceParserHelperTestSearchIndex::GotWordOneShot(const wchar_t* sWord, unsigned int)
{
    if (!m_pIndex || !m_pKeyBuffer)
        return;
    if (const unsigned int n = tLooseMatchKeyToBuffer(sWord, m_pKeyBuffer, tcSearchIndex::KEY_BUFFER))
        m_pIndex->AddCurrentKey(m_pKeyBuffer, n);
}

// ---------------------------------------------------------------------------
// tcSearchIndexEntrySet

tcSearchIndexEntrySet::tcSearchIndexEntrySet(std::initializer_list<tcNode*> a)
{
    for (tcNode* p : a)
        Insert(p);
}

tcSearchIndexEntrySet::tsMany* tcSearchIndexEntrySet::Allocate(uint32_t uCapacity)
{
    void* p = std::malloc(sizeof(tsMany) + (uCapacity - 1) * sizeof(tcNode*));
    if (!p)
        throw std::bad_alloc();
    auto* pMany = static_cast<tsMany*>(p);
    pMany->uSize = 0;
    pMany->uCapacity = uCapacity;
    return pMany;
}

void tcSearchIndexEntrySet::SetMany(tsMany* p)
{
    std::free(m_pMany);
    m_pMany = p;
}

tcSearchIndexEntrySet::tcSearchIndexEntrySet(const tcSearchIndexEntrySet& o) : m_pOne(o.m_pOne)
{
    if (o.m_pMany)
    {
        m_pMany = Allocate(o.m_pMany->uSize);
        m_pMany->uSize = o.m_pMany->uSize;
        std::copy(o.begin(), o.end(), m_pMany->a);
    }
}

tcSearchIndexEntrySet& tcSearchIndexEntrySet::operator=(const tcSearchIndexEntrySet& o)
{
    if (this != &o)
    {
        tcSearchIndexEntrySet copy(o);
        *this = std::move(copy);
    }
    return *this;
}

tcSearchIndexEntrySet& tcSearchIndexEntrySet::operator=(tcSearchIndexEntrySet&& o) noexcept
{
    if (this != &o)
    {
        SetMany(o.m_pMany);
        m_pOne = o.m_pOne;
        o.m_pMany = nullptr;
        o.m_pOne = nullptr;
    }
    return *this;
}

size_t tcSearchIndexEntrySet::count(tcNode* p) const
{
    if (!m_pMany)
        return p && p == m_pOne ? 1 : 0;
    return std::binary_search(begin(), end(), p, std::less<tcNode*>()) ? 1 : 0;
}

bool tcSearchIndexEntrySet::Insert(tcNode* p)
{
    if (!p)
        return false;
    const std::less<tcNode*> less;
    if (!m_pMany)
    {
        if (!m_pOne)
        {
            m_pOne = p;
            return true;
        }
        if (m_pOne == p)
            return false;
        tsMany* pMany = Allocate(4);
        pMany->uSize = 2;
        pMany->a[0] = less(p, m_pOne) ? p : m_pOne;
        pMany->a[1] = less(p, m_pOne) ? m_pOne : p;
        m_pMany = pMany;
        m_pOne = nullptr;
        return true;
    }
    tcNode** pBegin = m_pMany->a;
    tcNode** pEnd = pBegin + m_pMany->uSize;
    // Entries mostly come in address order during a build: try the end first.
    tcNode** it = less(pEnd[-1], p) ? pEnd : std::lower_bound(pBegin, pEnd, p, less);
    if (it != pEnd && *it == p)
        return false;
    if (m_pMany->uSize == m_pMany->uCapacity)
    {
        tsMany* pGrown = Allocate(m_pMany->uCapacity * 2);
        pGrown->uSize = m_pMany->uSize;
        std::copy(pBegin, pEnd, pGrown->a);
        it = pGrown->a + (it - pBegin);
        SetMany(pGrown);
        pBegin = m_pMany->a;
        pEnd = pBegin + m_pMany->uSize;
    }
    std::copy_backward(it, pEnd, pEnd + 1);
    *it = p;
    ++m_pMany->uSize;
    return true;
}

void tcSearchIndexEntrySet::Erase(tcNode* p)
{
    if (!m_pMany)
    {
        if (m_pOne == p)
            m_pOne = nullptr;
        return;
    }
    tcNode** pBegin = m_pMany->a;
    tcNode** pEnd = pBegin + m_pMany->uSize;
    tcNode** it = std::lower_bound(pBegin, pEnd, p, std::less<tcNode*>());
    if (it == pEnd || *it != p)
        return;
    std::copy(it + 1, pEnd, it);
    if (--m_pMany->uSize == 1)
    {
        m_pOne = m_pMany->a[0];
        SetMany(nullptr);
    }
}

bool tcSearchIndexEntrySet::operator==(const tcSearchIndexEntrySet& o) const
{
    return size() == o.size() && std::equal(begin(), end(), o.begin());
}

// ---------------------------------------------------------------------------
// tcSearchIndex

tcSearchIndex::tcSearchIndex(tcDocument* pDoc, tcLanguage* pSection) : m_pDoc(pDoc), m_pSection(pSection) {}

void tcSearchIndex::InvalidateIndex()
{
    m_aKeyBlocks.clear();
    m_uKeySlots = 0;
    m_aFreeKeys.clear();
    m_aChars.clear();
    m_uCharsEnd = 0;
    m_uDeadChars = 0;
    m_aTable.clear();
    m_uNumKeys = 0;
    m_mapEntryKeys.clear();
    m_aCurrentChars.clear();
    m_aCurrentKeys.clear();
    m_bGenerated = false;
}

namespace
{
uint32_t tKeyHash(const wchar_t* s, uint32_t uLength)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < uLength; ++i)
        h = (h ^ static_cast<uint32_t>(s[i])) * 16777619u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    return h;
}
}

void tcSearchIndex::AddCurrentKey(const wchar_t* sKey, unsigned int uLength)
{
    if (!sKey || uLength == 0)
        return;
    const auto uOffset = static_cast<uint32_t>(m_aCurrentChars.size());
    m_aCurrentChars.insert(m_aCurrentChars.end(), sKey, sKey + uLength);
    m_aCurrentKeys.push_back({uOffset, uLength, tKeyHash(sKey, uLength)});
}

int32_t tcSearchIndex::FindSlot(const wchar_t* s, uint32_t uLength, uint32_t uHash) const
{
    if (m_aTable.empty())
        return -1;
    const size_t uMask = m_aTable.size() - 1;
    for (size_t i = uHash & uMask;; i = (i + 1) & uMask)
    {
        const uint64_t u = m_aTable[i];
        if (u == 0)
            return -1;
        if (static_cast<uint32_t>(u >> 32) != uHash)
            continue;
        const auto uSlot = static_cast<uint32_t>(u) - 1;
        const tsKey& key = Key(uSlot);
        if (key.uLength == uLength && std::wmemcmp(KeyChars(key), s, uLength) == 0)
            return static_cast<int32_t>(uSlot);
    }
}

void tcSearchIndex::GrowTable()
{
    std::vector<uint64_t> aOld;
    aOld.swap(m_aTable);
    m_aTable.assign(aOld.empty() ? 4096 : aOld.size() * 2, 0);
    const size_t uMask = m_aTable.size() - 1;
    for (uint64_t u : aOld)
        if (u != 0)
        {
            size_t i = (u >> 32) & uMask;
            while (m_aTable[i] != 0)
                i = (i + 1) & uMask;
            m_aTable[i] = u;
        }
}

uint32_t tcSearchIndex::StoreChars(const wchar_t* s, uint32_t uLength)
{
    // A key too long for the rest of a block starts the next one; one longer
    // than a block gets a block of its own size.
    uint32_t uPos = m_uCharsEnd & CHAR_BLOCK_MASK;
    if (m_aChars.empty() || uPos + uLength > CHAR_BLOCK_MASK + 1 || (uPos == 0 && m_uCharsEnd != 0))
    {
        const size_t uSize = std::max<size_t>(CHAR_BLOCK_MASK + 1, uLength);
        m_aChars.emplace_back(new wchar_t[uSize]);
        m_uCharsEnd = static_cast<uint32_t>((m_aChars.size() - 1) << CHAR_BLOCK_BITS);
        uPos = 0;
    }
    std::wmemcpy(m_aChars.back().get() + uPos, s, uLength);
    const uint32_t uOffset = m_uCharsEnd;
    // A block holding a longer key is full.
    m_uCharsEnd = uPos + uLength > CHAR_BLOCK_MASK ? static_cast<uint32_t>(m_aChars.size() << CHAR_BLOCK_BITS)
                                                   : m_uCharsEnd + uLength;
    return uOffset;
}

uint32_t tcSearchIndex::FindOrAddSlot(const wchar_t* s, uint32_t uLength, uint32_t uHash)
{
    const int32_t nFound = FindSlot(s, uLength, uHash);
    if (nFound >= 0)
        return static_cast<uint32_t>(nFound);
    if ((m_uNumKeys + 1) * 10 > m_aTable.size() * 7)
        GrowTable();
    uint32_t uSlot;
    if (!m_aFreeKeys.empty())
    {
        uSlot = m_aFreeKeys.back();
        m_aFreeKeys.pop_back();
    }
    else
    {
        uSlot = m_uKeySlots++;
        if ((uSlot >> KEY_BLOCK_BITS) >= m_aKeyBlocks.size())
            m_aKeyBlocks.emplace_back(new tsKey[1u << KEY_BLOCK_BITS]);
    }
    tsKey& key = Key(uSlot);
    key.uOffset = StoreChars(s, uLength);
    key.uLength = uLength;
    key.uHash = uHash;
    const size_t uMask = m_aTable.size() - 1;
    size_t i = uHash & uMask;
    while (m_aTable[i] != 0)
        i = (i + 1) & uMask;
    m_aTable[i] = static_cast<uint64_t>(uHash) << 32 | (uSlot + 1);
    ++m_uNumKeys;
    return uSlot;
}

void tcSearchIndex::FreeSlot(uint32_t uSlot)
{
    tsKey& key = Key(uSlot);
    const size_t uMask = m_aTable.size() - 1;
    size_t i = key.uHash & uMask;
    while (static_cast<uint32_t>(m_aTable[i]) != uSlot + 1)
        i = (i + 1) & uMask;
    // Backward shift: later places of the run move up so that every key
    // stays reachable from its home place.
    for (size_t j = (i + 1) & uMask; m_aTable[j] != 0; j = (j + 1) & uMask)
    {
        const size_t uHome = (m_aTable[j] >> 32) & uMask;
        const bool bMovable = i <= j ? (uHome <= i || uHome > j) : (uHome <= i && uHome > j);
        if (bMovable)
        {
            m_aTable[i] = m_aTable[j];
            i = j;
        }
    }
    m_aTable[i] = 0;
    m_uDeadChars += key.uLength;
    key.uLength = 0;
    m_aFreeKeys.push_back(uSlot);
    --m_uNumKeys;
    if (m_uDeadChars > CHAR_BLOCK_MASK && m_uDeadChars * 2 > m_aChars.size() << CHAR_BLOCK_BITS)
        CompactChars();
}

void tcSearchIndex::CompactChars()
{
    std::vector<std::unique_ptr<wchar_t[]>> aOld;
    aOld.swap(m_aChars);
    m_uCharsEnd = 0;
    for (uint32_t uSlot = 0; uSlot < m_uKeySlots; ++uSlot)
        if (tsKey& key = Key(uSlot); !key.entries.empty())
            key.uOffset = StoreChars(aOld[key.uOffset >> CHAR_BLOCK_BITS].get() + (key.uOffset & CHAR_BLOCK_MASK),
                                     key.uLength);
    m_uDeadChars = 0;
}

void tcSearchIndex::AddValueKeys(tcSentenceParserHelperTestSearchIndex& parser, const wchar_t* sText)
{
    if (!sText || !*sText)
        return;
    if (const unsigned int n = tLooseMatchKeyToBuffer(sText, parser.m_pKeyBuffer, KEY_BUFFER))
        AddCurrentKey(parser.m_pKeyBuffer, n);
    parser.ParseWordsOneShot(sText);
}

void tcSearchIndex::Recurse(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pNode)
{
    if (!pNode)
        return;
    if (tcElement* pElement = pNode->GetElement())
    {
        tcAttribute* pLang = tGetXMLLangAttr(pElement);
        const unsigned int n = pElement->GetNumAttributes();
        for (unsigned int i = 0; i < n; ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (!pAttr || pAttr == pLang || pAttr->GetType() == ATTR_LUASCRIPT)
                continue;
            if (pAttr->GetType() == ATTR_CDATA)
                AddValueKeys(parser, pNode->GetAttributePStrValue(pAttr));
            else
                AddValueKeys(parser, pNode->GetAttributeDisplayAsString(pAttr, L",").c_str());
        }
    }
    else if (pNode->IsKindOfClass(NODE_TEXTNODE))
        AddValueKeys(parser, static_cast<tcText*>(pNode)->GetText());
    for (tcNode* pChild : pNode->GetChildren())
        Recurse(parser, pChild);
}

void tcSearchIndex::GenerateIndexRecurse(tcNode*, tcNode* pNode)
{
    if (m_pRunParser)
    {
        Recurse(*m_pRunParser, pNode);
        return;
    }
    tsKeyRun run(this);
    Recurse(run.parser, pNode);
}

void tcSearchIndex::GenerateEntryWith(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pEntry)
{
    parser.m_pIndex = this;
    parser.m_bLowerCase = false;
    m_aCurrentChars.clear();
    m_aCurrentKeys.clear();
    Recurse(parser, pEntry);
    tsEntryKeys aKeys;
    aKeys.reserve(m_aCurrentKeys.size());
    // The table is far larger than the caches: ask for every place the
    // entry's keys need before the first is looked at.
    if (!m_aTable.empty())
        for (const tsCurrentKey& k : m_aCurrentKeys)
            __builtin_prefetch(&m_aTable[k.uHash & (m_aTable.size() - 1)]);
    for (const tsCurrentKey& k : m_aCurrentKeys)
    {
        const uint32_t uSlot = FindOrAddSlot(m_aCurrentChars.data() + k.uOffset, k.uLength, k.uHash);
        // A key met twice in the entry is listed once.
        if (Key(uSlot).entries.Insert(pEntry))
            aKeys.push_back(uSlot);
    }
    m_mapEntryKeys[pEntry] = std::move(aKeys);
    m_aCurrentChars.clear();
    m_aCurrentKeys.clear();
}

void tcSearchIndex::GenerateEntry(tcNode* pEntry)
{
    if (!pEntry)
        return;
    if (m_pRunParser)
    {
        GenerateEntryWith(*m_pRunParser, pEntry);
        return;
    }
    tsKeyRun run(this);
    GenerateEntryWith(run.parser, pEntry);
}

void tcSearchIndex::RemoveEntryFromIndex(tcNode* pNode)
{
    if (!pNode)
        return;
    auto it = m_mapEntryKeys.find(pNode);
    if (it == m_mapEntryKeys.end())
        return;
    for (uint32_t uSlot : it->second)
    {
        tsEntrySet& entries = Key(uSlot).entries;
        entries.Erase(pNode);
        if (entries.empty())
            FreeSlot(uSlot);
    }
    m_mapEntryKeys.erase(it);
}

void tcSearchIndex::AddDirtyEntry(tcNode* pEntry)
{
    vkLog(L"AddDirtyEntry:%d", pEntry ? static_cast<int>(pEntry->GetID()) : 0);
    m_setDirtyEntries.insert(pEntry);
}

bool tcSearchIndex::Covers(tcNode* pEntry) const
{
    if (!pEntry || tGetNodeDoc(pEntry) != m_pDoc)
        return false;
    if (tIsTMX(m_pDoc))
        return tIsTU(pEntry);
    return pEntry->GetParent() == m_pSection && tGetNodeEntry(pEntry) == pEntry;
}

unsigned int tcSearchIndex::GenerateIndex()
{
    tcLog::LogStr("GenerateIndex", true);
    tcStopWatch watch;
    watch.Resume();
    InvalidateIndex();
    if (tSoftAssert(m_pDoc != nullptr, "vkSearchIndex", __LINE__, "m_pDoc!=NULL"))
        return 0;
    if (tSoftAssert(m_pSection != nullptr, "vkSearchIndex", __LINE__, "m_pSection!=NULL"))
        return 0;
    tsKeyRun run(this);
    m_pRunParser = &run.parser;
    if (tIsTMX(m_pDoc))
    {
        tcElement* pTU = m_pDoc->GetDTD() ? m_pDoc->GetDTD()->FindElementByName(L"tu") : nullptr;
        tcNode* pRoot = m_pDoc->GetDocumentRoot();
        if (!pTU || !pRoot)
        {
            m_pRunParser = nullptr;
            return 0;
        }
        std::vector<tcNode*> aUnits;
        pRoot->FindDescendantsOfElementType(pTU->GetID(), aUnits);
        for (tcNode* pUnit : aUnits)
            GenerateEntry(pUnit);
    }
    else
    {
        m_mapEntryKeys.reserve(m_pSection->GetChildren().size());
        for (tcNode* pEntry : m_pSection->GetChildren())
            if (pEntry)
                GenerateEntry(pEntry);
    }
    m_pRunParser = nullptr;
    m_bGenerated = true;
    watch.Pause();
    const unsigned int uMs = static_cast<unsigned int>(watch.GetTime());
    vkLog(L"GenerateIndex:TimeTaken:%d", static_cast<int>(uMs));
    return uMs;
}

void tcSearchIndex::UpdateDirties()
{
    if (!m_bGenerated)
        return;
    tsKeyRun run(this);
    m_pRunParser = &run.parser;
    // An entry that left this index's section (or its document) is only
    // taken out: the index of the section it went to lists it.
    auto Reindex = [this](tcNode* pEntry) {
        if (tSoftAssert(tGetNodeDoc(pEntry) != nullptr, "vkSearchIndex", __LINE__, "tGetNodeDoc(pEntry)!=NULL"))
        {
            RemoveEntryFromIndex(pEntry);
            return;
        }
        if (Covers(pEntry))
            GenerateEntry(pEntry);
        else
            RemoveEntryFromIndex(pEntry);
    };
    tcLog::LogStr(std::string("UpdateDirties:New"), true);
    for (tcNode* pEntry : m_setNewEntries)
    {
        vkLog(L"UpdateDirties:New entry:%d", static_cast<int>(pEntry->GetID()));
        auto it = m_mapEntryKeys.find(pEntry);
        if (it != m_mapEntryKeys.end() && !it->second.empty())
            RemoveEntryFromIndex(pEntry);
        Reindex(pEntry);
    }
    m_setNewEntries.clear();
    tcLog::LogStr(std::string("UpdateDirties"), true);
    for (tcNode* pEntry : m_setDirtyEntries)
    {
        vkLog(L"UpdateDirties:Regenerate entry:%d", static_cast<int>(pEntry->GetID()));
        RemoveEntryFromIndex(pEntry);
        Reindex(pEntry);
    }
    m_setDirtyEntries.clear();
    m_pRunParser = nullptr;
}

void tcSearchIndex::MarkEntryUnindexed(tcNode* pEntry)
{
    RemoveEntryFromIndex(pEntry);
    m_mapEntryKeys[pEntry];
}

void tcSearchIndex::CollectEntriesUnder(tcNode* pTree, std::vector<tcNode*>& aOut) const
{
    std::set<tcNode*> found;
    for (const auto& item : m_mapEntryKeys)
        if (item.first->IsDescendantOf(pTree))
            found.insert(item.first);
    for (const std::set<tcNode*>* pSet : {&m_setNewEntries, &m_setDirtyEntries})
        for (tcNode* pEntry : *pSet)
            if (pEntry->IsDescendantOf(pTree))
                found.insert(pEntry);
    aOut.assign(found.begin(), found.end());
}

const tcSearchIndex::tsEntrySet* tcSearchIndex::FindKey(const std::wstring& sKey) const
{
    const auto uLength = static_cast<uint32_t>(sKey.size());
    if (uLength == 0)
        return nullptr;
    const int32_t nSlot = FindSlot(sKey.data(), uLength, tKeyHash(sKey.data(), uLength));
    return nSlot < 0 ? nullptr : &Key(static_cast<uint32_t>(nSlot)).entries;
}

std::vector<std::wstring> tcSearchIndex::GetEntryKeys(tcNode* pEntry) const
{
    std::vector<std::wstring> a;
    auto it = m_mapEntryKeys.find(pEntry);
    if (it != m_mapEntryKeys.end())
        for (uint32_t uSlot : it->second)
            a.push_back(KeyText(Key(uSlot)));
    std::sort(a.begin(), a.end());
    return a;
}

std::map<std::wstring, tcSearchIndex::tsEntrySet> tcSearchIndex::GetContents() const
{
    std::map<std::wstring, tsEntrySet> map;
    for (uint32_t uSlot = 0; uSlot < m_uKeySlots; ++uSlot)
        if (const tsKey& key = Key(uSlot); !key.entries.empty())
            map.emplace(KeyText(key), key.entries);
    return map;
}

size_t tcSearchIndex::GetMemoryUsage() const
{
    // Node size of the standard hash map on this platform, roughly.
    constexpr size_t uHashNode = 16;
    size_t u = (m_aKeyBlocks.size() << KEY_BLOCK_BITS) * sizeof(tsKey) + m_aFreeKeys.capacity() * sizeof(uint32_t) +
               (m_aChars.size() << CHAR_BLOCK_BITS) * sizeof(wchar_t) + m_aTable.capacity() * sizeof(uint64_t) +
               m_mapEntryKeys.bucket_count() * sizeof(void*);
    for (uint32_t uSlot = 0; uSlot < m_uKeySlots; ++uSlot)
        u += Key(uSlot).entries.GetMemoryUsage();
    for (const auto& item : m_mapEntryKeys)
        u += uHashNode + sizeof(item) + item.second.capacity() * sizeof(uint32_t);
    return u;
}

// ---------------------------------------------------------------------------
// tcSearchIndexManager

void tcSearchIndexManager::EventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    if (pContext)
        static_cast<tcSearchIndexManager*>(pContext)->OnEvent(pEvent, nullptr, p1, p2);
}

void tcSearchIndexManager::InitSearchIndexManager()
{
    g_EvtGroupDTD.AddHandlerAll(this, &EventHandler);
    Evt_NodeModified.AddHandler(this, &EventHandler);
    Evt_AttributeModified.AddHandler(this, &EventHandler);
    Evt_NodePostRemove.AddHandler(this, &EventHandler);
    Evt_NodeRemoved.AddHandler(this, &EventHandler);
    Evt_NodeInserted.AddHandler(this, &EventHandler);
    Evt_EntryPreDelete.AddHandler(this, &EventHandler);
}

void tcSearchIndexManager::DoneSearchIndexManager()
{
    Evt_EntryPreDelete.RemoveHandler(this);
    Evt_NodeModified.RemoveHandler(this);
    Evt_AttributeModified.RemoveHandler(this);
    Evt_NodePostRemove.RemoveHandler(this);
    Evt_NodeRemoved.RemoveHandler(this);
    Evt_NodeInserted.RemoveHandler(this);
    g_EvtGroupDTD.RemoveHandlerAll(this);
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    while (!m_mapDocIndexes.empty())
    {
        tcLog::LogStr(std::string("DestroySearchIndexes for doc"), true);
        DestroySearchIndexes(m_mapDocIndexes.begin()->first);
        tcLog::LogStr(std::string("DestroySearchIndexes for doc:Done"), true);
    }
}

void tcSearchIndexManager::InitSearchIndexes(tcDocument* pDoc)
{
    tcLog::LogStr("InitSearchIndexes", true);
    if (!pDoc)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    std::vector<tcSearchIndex*>& aIndexes = m_mapDocIndexes[pDoc];
    if (!aIndexes.empty())
        return;
    const int n = pDoc->GetNumSections();
    for (int i = 0; i < n; ++i)
    {
        auto* pIndex = new tcSearchIndex(pDoc, static_cast<tcLanguage*>(pDoc->GetSection(i)));
        const unsigned int uMs = pIndex->GenerateIndex();
        if (g_bShowBenchmarkInfo)
            vkLogVisibleWarning(L"GenerateIndex[%d]:%dms [Entries:%d]", i, static_cast<int>(uMs),
                                static_cast<int>(pIndex->GetNumKeys()));
        aIndexes.push_back(pIndex);
    }
}

void tcSearchIndexManager::DestroySearchIndexes(tcDocument* pDoc)
{
    tcLog::LogStr("DestroySearchIndexes", true);
    if (!pDoc)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_mapDocIndexes.find(pDoc);
    if (it == m_mapDocIndexes.end())
        return;
    tcStopWatch watch;
    watch.Resume();
    for (tcSearchIndex* pIndex : it->second)
    {
        tcLog::LogStr(std::string("Delete search index"), true);
        delete pIndex;
        tcLog::LogStr(std::string("Delete search index:Done"), true);
    }
    tcLog::LogStr(std::string("Remove doc map searchindexes item"), true);
    m_mapDocIndexes.erase(it);
    watch.Pause();
    vkLog(L"DestroySearchIndexes:Took %dms", static_cast<int>(watch.GetTime()));
}

unsigned int tcSearchIndexManager::GetNumSearchIndexesForDocument(tcDocument* pDoc) const
{
    if (!pDoc)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_mapDocIndexes.find(pDoc);
    return it == m_mapDocIndexes.end() ? 0 : static_cast<unsigned int>(it->second.size());
}

tcSearchIndex* tcSearchIndexManager::GetSearchIndex(tcDocument* pDoc, unsigned int i) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto it = m_mapDocIndexes.find(pDoc);
    if (it == m_mapDocIndexes.end() || i >= it->second.size())
        return nullptr;
    return it->second[i];
}

std::vector<tcSearchIndex*> tcSearchIndexManager::IndexesFor(tcNode* pEntry, tcNode* pSection)
{
    std::vector<tcSearchIndex*> a;
    tcDocument* pDoc = tGetNodeDoc(pSection ? pSection : pEntry);
    auto it = m_mapDocIndexes.find(pDoc);
    if (!pDoc || it == m_mapDocIndexes.end())
        return a;
    if (tIsTMX(pDoc))
        return it->second;
    if (!pSection)
        pSection = tGetNodeSection(pEntry);
    for (tcSearchIndex* pIndex : it->second)
        if (pSection && pIndex && pIndex->m_pSection == pSection)
            a.push_back(pIndex);
    return a;
}

void tcSearchIndexManager::ApplyTo(tcSearchIndex* pIndex, tcNode* pEntry, teAction eAction)
{
    switch (eAction)
    {
    case ACTION_NEW:
        pIndex->RemoveEntryFromIndex(pEntry);
        pIndex->m_setDirtyEntries.erase(pEntry);
        pIndex->m_setNewEntries.insert(pEntry);
        // An empty key set, so that changes before the next update count.
        pIndex->MarkEntryUnindexed(pEntry);
        break;
    case ACTION_REMOVED:
        pIndex->RemoveEntryFromIndex(pEntry);
        pIndex->m_setDirtyEntries.erase(pEntry);
        pIndex->m_setNewEntries.erase(pEntry);
        break;
    case ACTION_CHANGED:
        if (pIndex->HasEntry(pEntry))
            pIndex->AddDirtyEntry(pEntry);
        break;
    }
}

void tcSearchIndexManager::Apply(tcNode* pEntry, teAction eAction)
{
    if (!pEntry)
        return;
    for (tcSearchIndex* pIndex : IndexesFor(pEntry, nullptr))
        ApplyTo(pIndex, pEntry, eAction);
}

void tcSearchIndexManager::OnEvent(tcEvent* pEvent, void*, void* p1, void* p2)
{
    if (!pEvent)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_mapDocIndexes.empty())
        return;
    if (g_EvtGroupDTD.IsInGroup(pEvent))
    {
        for (auto& item : m_mapDocIndexes)
            for (tcSearchIndex* pIndex : item.second)
                if (pIndex)
                    pIndex->InvalidateIndex();
        return;
    }
    auto* pNode1 = static_cast<tcNode*>(p1);
    auto* pNode2 = static_cast<tcNode*>(p2);
    if (pEvent == &Evt_NodeModified || pEvent == &Evt_NodeRemoved)
    {
        if (pNode2)
            Apply(tGetSearchIndexUnit(pNode2), ACTION_CHANGED);
    }
    else if (pEvent == &Evt_AttributeModified)
    {
        if (pNode1)
            Apply(tGetSearchIndexUnit(pNode1), ACTION_CHANGED);
    }
    else if (pEvent == &Evt_NodeInserted)
    {
        if (!pNode2)
            return;
        tcNode* pUnit = tGetSearchIndexUnit(pNode2);
        Apply(pUnit, pUnit == pNode2 ? ACTION_NEW : ACTION_CHANGED);
    }
    else if (pEvent == &Evt_EntryPreDelete)
    {
        if (pNode2)
            Apply(pNode2, ACTION_REMOVED);
    }
    else if (pEvent == &Evt_NodePostRemove)
    {
        // The child has no parent any more: what it left is found through
        // the former parent.
        if (!pNode1 || !pNode2)
            return;
        if (tcNode* pUnit = tGetSearchIndexUnit(pNode1))
        {
            Apply(pUnit, ACTION_CHANGED);
            return;
        }
        auto it = m_mapDocIndexes.find(tGetNodeDoc(pNode1));
        if (it == m_mapDocIndexes.end())
            return;
        for (tcSearchIndex* pIndex : it->second)
            if (pIndex)
                RemoveUnitsUnder(pIndex, pNode2);
    }
}

void tcSearchIndexManager::RemoveUnitsUnder(tcSearchIndex* pIndex, tcNode* pTree)
{
    if (pIndex->HasEntry(pTree) || pIndex->m_setNewEntries.count(pTree) || pIndex->m_setDirtyEntries.count(pTree))
    {
        ApplyTo(pIndex, pTree, ACTION_REMOVED);
        return;
    }
    // Only a tree above the units (a section, a body) can hold more of them.
    if (pTree->GetClassType() == NODE_ENTRY || tIsTU(pTree) || pTree->GetNumChildren() == 0)
        return;
    std::vector<tcNode*> aGone;
    pIndex->CollectEntriesUnder(pTree, aGone);
    for (tcNode* pEntry : aGone)
        ApplyTo(pIndex, pEntry, ACTION_REMOVED);
}
