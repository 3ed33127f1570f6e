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
    if (tLooseMatchKeyToBuffer(sWord, m_pKeyBuffer, tcSearchIndex::KEY_BUFFER) > 0)
        m_pIndex->m_setCurrentKeys.emplace(m_pKeyBuffer);
}

// ---------------------------------------------------------------------------
// tcSearchIndex

tcSearchIndex::tcSearchIndex(tcDocument* pDoc, tcLanguage* pSection) : m_pDoc(pDoc), m_pSection(pSection) {}

void tcSearchIndex::InvalidateIndex()
{
    m_mapKeyEntries.clear();
    m_mapEntryKeys.clear();
    m_setCurrentKeys.clear();
    m_bGenerated = false;
}

void tcSearchIndex::AddValueKeys(tcSentenceParserHelperTestSearchIndex& parser, const wchar_t* sText)
{
    if (!sText || !*sText)
        return;
    if (tLooseMatchKeyToBuffer(sText, parser.m_pKeyBuffer, KEY_BUFFER) > 0)
        m_setCurrentKeys.emplace(parser.m_pKeyBuffer);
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
            const std::wstring sText = pNode->GetAttributeDisplayAsString(pAttr, L",");
            AddValueKeys(parser, sText.c_str());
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
    m_setCurrentKeys.clear();
    Recurse(parser, pEntry);
    tsEntryKeys aKeys;
    aKeys.reserve(m_setCurrentKeys.size());
    for (const std::wstring& sKey : m_setCurrentKeys)
    {
        auto it = m_mapKeyEntries.try_emplace(sKey).first;
        it->second.insert(pEntry);
        aKeys.push_back(&*it);
    }
    m_mapEntryKeys[pEntry] = std::move(aKeys);
    m_setCurrentKeys.clear();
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
    for (tsKeyMap::value_type* pItem : it->second)
    {
        pItem->second.erase(pNode);
        if (pItem->second.empty())
            m_mapKeyEntries.erase(pItem->first);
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
    tcLog::Log("GenerateIndex");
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
    auto it = m_mapKeyEntries.find(sKey);
    return it == m_mapKeyEntries.end() ? nullptr : &it->second;
}

std::vector<std::wstring> tcSearchIndex::GetEntryKeys(tcNode* pEntry) const
{
    std::vector<std::wstring> a;
    auto it = m_mapEntryKeys.find(pEntry);
    if (it != m_mapEntryKeys.end())
        for (const tsKeyMap::value_type* pItem : it->second)
            a.push_back(pItem->first);
    std::sort(a.begin(), a.end());
    return a;
}

std::map<std::wstring, tcSearchIndex::tsEntrySet> tcSearchIndex::GetContents() const
{
    return std::map<std::wstring, tsEntrySet>(m_mapKeyEntries.begin(), m_mapKeyEntries.end());
}

size_t tcSearchIndex::GetMemoryUsage() const
{
    // Node sizes of the standard containers on this platform, roughly.
    constexpr size_t uHashNode = 16, uTreeNode = 32;
    size_t u = m_mapKeyEntries.bucket_count() * sizeof(void*) + m_mapEntryKeys.bucket_count() * sizeof(void*);
    for (const auto& item : m_mapKeyEntries)
    {
        u += uHashNode + sizeof(item);
        if (item.first.capacity() > 3)
            u += (item.first.capacity() + 1) * sizeof(wchar_t);
        u += item.second.size() * (uTreeNode + sizeof(tcNode*));
    }
    for (const auto& item : m_mapEntryKeys)
        u += uHashNode + sizeof(item) + item.second.capacity() * sizeof(void*);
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
    tcLog::Log("InitSearchIndexes");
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
    tcLog::Log("DestroySearchIndexes");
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
