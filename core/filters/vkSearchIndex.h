// The search index: for one language section of one document, which entries
// hold which word or whole value, each reduced to its loose-match key; and
// the process-wide manager that keeps one index per section of the
// documents it was asked for, following the model's events, and brings an
// index up to date right before a search uses it.
#pragma once

#include "filters/vkWordParser.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class tcDocument;
class tcEntry;
class tcEvent;
class tcLanguage;
class tcNode;
class tcSearchIndex;

// tcSentenceParserHelperTest collects the words of a text.
class tcSentenceParserHelperTest : public tcWordParser
{
public:
    ~tcSentenceParserHelperTest() override = default;
    void GotWord(const wchar_t* sWord, unsigned int uPosition, unsigned int uLength) override;

    std::vector<std::wstring> m_aWords;
};

// tcSentenceParserHelperTestSearchIndex adds the key of every word it is
// given one-shot to the keys being collected for an entry.
class tcSentenceParserHelperTestSearchIndex : public tcSentenceParserHelperTest
{
public:
    ~tcSentenceParserHelperTestSearchIndex() override = default;
    void GotWordOneShot(const wchar_t* sWord, unsigned int uLength) override;

    // Where the keys go; not owned.
    tcSearchIndex* m_pIndex = nullptr;
    // The key buffer of the run in progress, 32768 characters; not owned.
    wchar_t* m_pKeyBuffer = nullptr;
};

// tcSearchIndex lists the entries of one section (in a "TMX" document the
// translation units "tu" of the whole document) under the keys of their
// values and words. It never owns the entries.
class tcSearchIndex
{
public:
    // The size of a key buffer: a key keeps at most 32767 characters.
    static constexpr unsigned int KEY_BUFFER = 32768;
    typedef std::set<tcNode*> tsEntrySet;

    tcSearchIndex(tcDocument* pDoc, tcLanguage* pSection);

    // Empties the maps; the new and dirty sets stay. Not generated after it.
    void InvalidateIndex();
    // Rebuilds the whole index; the milliseconds taken, 0 when it did not
    // run (no document, no section, a "TMX" document without "tu").
    unsigned int GenerateIndex();
    // Adds the keys of the node's subtree to the keys being collected.
    void GenerateIndexRecurse(tcNode* pEntry, tcNode* pNode);
    // Indexes one entry or unit; its old keys must have been removed.
    void GenerateEntry(tcNode* pEntry);
    // Takes an entry out; null or an entry not indexed does nothing.
    void RemoveEntryFromIndex(tcNode* pNode);
    // Logs the entry and records it as changed.
    void AddDirtyEntry(tcNode* pEntry);
    // Indexes the new entries and re-indexes the dirty ones; nothing while
    // not generated. Entries that no longer belong here are only taken out.
    void UpdateDirties();

    // The entries under an exact key; null when the key is absent.
    const tsEntrySet* FindKey(const std::wstring& sKey) const;
    // Whether the entry is indexed, and its keys (empty when it is not).
    bool HasEntry(tcNode* pEntry) const { return m_mapEntryKeys.count(pEntry) != 0; }
    std::vector<std::wstring> GetEntryKeys(tcNode* pEntry) const;
    size_t GetNumKeys() const { return m_mapKeyEntries.size(); }
    size_t GetNumEntries() const { return m_mapEntryKeys.size(); }
    // Every key with its entries, by code units: for comparing two indexes.
    std::map<std::wstring, tsEntrySet> GetContents() const;
    // The bytes the index holds, roughly.
    size_t GetMemoryUsage() const;
    // Whether the node belongs to what this index covers now.
    bool Covers(tcNode* pEntry) const;
    // Lists the entry with no keys (a new entry waiting for the update).
    void MarkEntryUnindexed(tcNode* pEntry);
    // The listed, new and dirty entries that lie in the tree, by identity.
    void CollectEntriesUnder(tcNode* pTree, std::vector<tcNode*>& aOut) const;

    tcDocument* m_pDoc;
    tcLanguage* m_pSection;
    bool m_bGenerated = false;
    std::set<tcNode*> m_setNewEntries;
    std::set<tcNode*> m_setDirtyEntries;
    // Scratch: the keys of the entry being indexed.
    std::set<std::wstring> m_setCurrentKeys;

private:
    typedef std::unordered_map<std::wstring, tsEntrySet> tsKeyMap;
    // Each indexed entry lists the map items of its keys, which stay where
    // they are while they exist.
    typedef std::vector<tsKeyMap::value_type*> tsEntryKeys;

    // Collects keys with the parser and buffer of one run.
    void AddValueKeys(tcSentenceParserHelperTestSearchIndex& parser, const wchar_t* sText);
    void Recurse(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pNode);
    void GenerateEntryWith(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pEntry);

    tsKeyMap m_mapKeyEntries;
    std::unordered_map<tcNode*, tsEntryKeys> m_mapEntryKeys;
    // The parser of the run in progress (GenerateIndexRecurse called alone
    // makes its own).
    tcSentenceParserHelperTestSearchIndex* m_pRunParser = nullptr;
};

// tcSearchIndexManager holds the indexes of each document, one per section
// in section order, and keeps them informed of the model's changes. Model
// events may fire on request threads: one lock guards the maps for the
// handler and for every search that uses an index (see Lock()).
class tcSearchIndexManager
{
public:
    tcSearchIndexManager() = default;
    // Frees the map only; the indexes must have been destroyed.
    ~tcSearchIndexManager() = default;

    // Hooks and unhooks the event handler; Done also destroys every index.
    void InitSearchIndexManager();
    void DoneSearchIndexManager();
    // Makes and generates the document's indexes once.
    void InitSearchIndexes(tcDocument* pDoc);
    void DestroySearchIndexes(tcDocument* pDoc);
    // 0 for null or a document without indexes.
    unsigned int GetNumSearchIndexesForDocument(tcDocument* pDoc) const;
    // The document's i-th index, or null.
    tcSearchIndex* GetSearchIndex(tcDocument* pDoc, unsigned int i) const;

    void OnEvent(tcEvent* pEvent, void* pExtra, void* p1, void* p2);
    static void EventHandler(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // The lock a search holds while it updates and reads an index.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_Lock); }

    tcSearchIndexManager(const tcSearchIndexManager&) = delete;
    tcSearchIndexManager& operator=(const tcSearchIndexManager&) = delete;

private:
    enum teAction
    {
        ACTION_NEW,
        ACTION_CHANGED,
        ACTION_REMOVED
    };
    void Apply(tcNode* pEntry, teAction eAction);
    void ApplyTo(tcSearchIndex* pIndex, tcNode* pEntry, teAction eAction);
    // The indexes that may list the entry: the one of its section, or
    // every index of a "TMX" document.
    std::vector<tcSearchIndex*> IndexesFor(tcNode* pEntry, tcNode* pSection);
    // A tree left the document: every unit of it leaves the index.
    void RemoveUnitsUnder(tcSearchIndex* pIndex, tcNode* pTree);

    std::map<tcDocument*, std::vector<tcSearchIndex*>> m_mapDocIndexes;
    mutable std::recursive_mutex m_Lock;
};

// The manager of the process (constructed with the library's other
// process-wide objects).
extern tcSearchIndexManager g_SearchIndexManager;
// Whether indexes are made and used; off when the library loads.
extern bool g_bUseSearchIndex;

// The unit (entry, or "tu" in a "TMX" document) that holds the node, or null.
tcNode* tGetSearchIndexUnit(tcNode* pNode);
