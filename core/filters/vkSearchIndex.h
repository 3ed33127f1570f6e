// The search index: for one language section of one document, which entries
// hold which word or whole value, each reduced to its loose-match key; and
// the process-wide manager that keeps one index per section of the
// documents it was asked for, following the model's events, and brings an
// index up to date right before a search uses it.
#pragma once

#include "filters/vkWordParser.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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

// tcSearchIndexEntrySet holds the entries of one key, ordered by identity.
// Most keys hold a single entry, which is kept without an allocation.
class tcSearchIndexEntrySet
{
public:
    typedef tcNode* const* const_iterator;

    tcSearchIndexEntrySet() = default;
    tcSearchIndexEntrySet(std::initializer_list<tcNode*> a);
    tcSearchIndexEntrySet(const tcSearchIndexEntrySet& o);
    tcSearchIndexEntrySet(tcSearchIndexEntrySet&& o) noexcept : m_pOne(o.m_pOne), m_pMany(o.m_pMany)
    {
        o.m_pOne = nullptr;
        o.m_pMany = nullptr;
    }
    tcSearchIndexEntrySet& operator=(const tcSearchIndexEntrySet& o);
    tcSearchIndexEntrySet& operator=(tcSearchIndexEntrySet&& o) noexcept;
    ~tcSearchIndexEntrySet() { std::free(m_pMany); }

    const_iterator begin() const { return m_pMany ? m_pMany->a : &m_pOne; }
    const_iterator end() const { return begin() + size(); }
    size_t size() const { return m_pMany ? m_pMany->uSize : (m_pOne ? 1 : 0); }
    bool empty() const { return size() == 0; }
    size_t count(tcNode* p) const;
    // False when the entry was listed already (or is null).
    bool Insert(tcNode* p);
    void Erase(tcNode* p);
    size_t GetMemoryUsage() const { return m_pMany ? sizeof(tsMany) + (m_pMany->uCapacity - 1) * sizeof(tcNode*) : 0; }

    bool operator==(const tcSearchIndexEntrySet& o) const;
    bool operator!=(const tcSearchIndexEntrySet& o) const { return !(*this == o); }

private:
    // Two or more entries, sorted, in one allocation.
    struct tsMany
    {
        uint32_t uSize;
        uint32_t uCapacity;
        tcNode* a[1];
    };
    static tsMany* Allocate(uint32_t uCapacity);
    void SetMany(tsMany* p);

    // The only entry while there is at most one.
    tcNode* m_pOne = nullptr;
    tsMany* m_pMany = nullptr;
};

// tcSearchIndex lists the entries of one section (in a "TMX" document the
// translation units "tu" of the whole document) under the keys of their
// values and words. It never owns the entries.
class tcSearchIndex
{
public:
    // The size of a key buffer: a key keeps at most 32767 characters.
    static constexpr unsigned int KEY_BUFFER = 32768;
    typedef tcSearchIndexEntrySet tsEntrySet;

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

    // The entries under an exact key; null when the key is absent. Valid
    // until the index changes.
    const tsEntrySet* FindKey(const std::wstring& sKey) const;
    // Whether the entry is indexed, and its keys (empty when it is not).
    bool HasEntry(tcNode* pEntry) const { return m_mapEntryKeys.count(pEntry) != 0; }
    std::vector<std::wstring> GetEntryKeys(tcNode* pEntry) const;
    size_t GetNumKeys() const { return m_uNumKeys; }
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
    // Adds a key (not empty) to the keys being collected.
    void AddCurrentKey(const wchar_t* sKey, unsigned int uLength);

    tcDocument* m_pDoc;
    tcLanguage* m_pSection;
    bool m_bGenerated = false;
    std::set<tcNode*> m_setNewEntries;
    std::set<tcNode*> m_setDirtyEntries;

private:
    // A key: its characters in m_aChars, its hash and its entries. A free
    // slot has no entries.
    struct tsKey
    {
        uint32_t uOffset;
        uint32_t uLength;
        uint32_t uHash;
        tsEntrySet entries;
    };
    // A key being collected, its characters in m_aCurrentChars.
    struct tsCurrentKey
    {
        uint32_t uOffset;
        uint32_t uLength;
        uint32_t uHash;
    };
    // Each indexed entry lists the slots of its keys.
    typedef std::vector<uint32_t> tsEntryKeys;

    // Collects keys with the parser and buffer of one run.
    void AddValueKeys(tcSentenceParserHelperTestSearchIndex& parser, const wchar_t* sText);
    void Recurse(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pNode);
    void GenerateEntryWith(tcSentenceParserHelperTestSearchIndex& parser, tcNode* pEntry);

    // The slot of a key, or -1.
    int32_t FindSlot(const wchar_t* s, uint32_t uLength, uint32_t uHash) const;
    uint32_t FindOrAddSlot(const wchar_t* s, uint32_t uLength, uint32_t uHash);
    void FreeSlot(uint32_t uSlot);
    void GrowTable();
    void CompactChars();
    const wchar_t* KeyChars(const tsKey& key) const { return m_aChars[key.uOffset >> CHAR_BLOCK_BITS].get() + (key.uOffset & CHAR_BLOCK_MASK); }
    std::wstring KeyText(const tsKey& key) const { return std::wstring(KeyChars(key), key.uLength); }
    // Stores the characters of a key; the offset of the copy.
    uint32_t StoreChars(const wchar_t* s, uint32_t uLength);

    // Key characters live in fixed blocks, so that growing never copies
    // them; a key never spans two blocks.
    static constexpr uint32_t CHAR_BLOCK_BITS = 18;
    static constexpr uint32_t CHAR_BLOCK_MASK = (1u << CHAR_BLOCK_BITS) - 1;
    // Slots in fixed blocks: they stay where they are while more come.
    static constexpr uint32_t KEY_BLOCK_BITS = 14;
    tsKey& Key(uint32_t u) { return m_aKeyBlocks[u >> KEY_BLOCK_BITS][u & ((1u << KEY_BLOCK_BITS) - 1)]; }
    const tsKey& Key(uint32_t u) const
    {
        return m_aKeyBlocks[u >> KEY_BLOCK_BITS][u & ((1u << KEY_BLOCK_BITS) - 1)];
    }
    std::vector<std::unique_ptr<tsKey[]>> m_aKeyBlocks;
    uint32_t m_uKeySlots = 0;
    std::vector<uint32_t> m_aFreeKeys;
    std::vector<std::unique_ptr<wchar_t[]>> m_aChars;
    // Where the next key's characters go.
    uint32_t m_uCharsEnd = 0;
    // Characters of freed keys still stored.
    size_t m_uDeadChars = 0;
    // Open addressing: hash in the high half, slot + 1 in the low one, 0 for
    // an empty place.
    std::vector<uint64_t> m_aTable;
    size_t m_uNumKeys = 0;
    std::unordered_map<tcNode*, tsEntryKeys> m_mapEntryKeys;
    // Scratch: the keys of the entry being indexed.
    std::vector<wchar_t> m_aCurrentChars;
    std::vector<tsCurrentKey> m_aCurrentKeys;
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
