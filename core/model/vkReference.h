// Cross-reference nodes: an entry's links to other entries and to senses of
// other entries, named by node IDs and resolved to nodes on first use.
#pragma once

#include "model/vkNode.h"

#include <string>
#include <vector>

class tcEntry;
class tcStyles;
class wxString;

// tcRef is one reference record: a target entry, optionally some target
// senses inside it, and a cross-reference type (0: untyped). The two
// pointer members cache the resolved targets; aidSenses and apSenses always
// have the same length. Read targets through tcReferences::GetRefEntry and
// GetRefSense, which drop stale caches first, never through the members.
struct tcRef
{
    unsigned idRefType = 0;
    unsigned idEntry = 0;
    std::vector<unsigned> aidSenses;
    tcEntry* pEntryRef = nullptr;      // not owned; null: not resolved
    std::vector<tcNode*> apSenses;     // not owned; null: not resolved
};

// tcReferences is the element node (class NODE_REFERENCES) that holds an
// entry's reference records, in display order. Operations that take an
// entry ID act on the first record for that entry.
//
// The records change only through the member functions below; each change
// bumps tGetRefRecordsGeneration, which the sections' referrer indexes
// check before they answer (see vkRefCache.h).
//
// Resolved targets are forgotten whenever any node leaves a tree (see
// tNoteNodeDeleted), so a cached pointer is never followed after its target
// was deleted.
class tcReferences : public tcElementNode
{
public:
    tcReferences();
    // Counts as a change of records: a cache may still name this node.
    ~tcReferences() override;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;
    // Marks the section's cross-reference cache for rebuilding.
    void PreDeleteFromDoc() override;
    // Element part first, then the records; stops at the first difference.
    bool CompareNode(tcNode* pOther, tsCompareContext& ctx) override;
    // Copies a source cross-reference node's values and records into this
    // one. Inside one section the records are copied as they are; into
    // another section the targets are found again by headword and homonym
    // number, the types by name and the senses by their position path. With
    // the context's bRefsAtEnd the pair is only listed in the context. A
    // source of another class gives the plain value copy.
    void Clone(tcNode* pSource, tcCloneContext& ctx) override;

    // Records.
    unsigned GetNumRefEntries() const { return static_cast<unsigned>(m_aRecords.size()); }
    void ReserveSpaceForRefEntries(unsigned n) { m_aRecords.reserve(n); }
    void AddRefEntry(tcEntry* pEntry, unsigned idType);
    void AddRefEntry(unsigned idEntry, unsigned idType);
    // Appends a copy of the record as it stands, even when another record
    // names the same entry.
    void AppendRefRecord(const tcRef& record);
    // Appends the sense to the entry's record of that type; without one to
    // the entry's record (made when missing), whose type becomes idType.
    void AddRefSense(unsigned idEntry, unsigned idSense, unsigned idType);
    // Appends the sense to the entry's first record, keeping its type;
    // false (and nothing changed) when there is no such record or it
    // already lists the sense.
    bool AddRefSenseOnce(unsigned idEntry, unsigned idSense);
    void SetRefEntry(unsigned uIndex, tcEntry* pEntry);
    // Sets the cached target only; the index must be valid.
    void SetResolvedRefEntry(int nIndex, tcEntry* pEntry);
    void SetRefType(unsigned idEntry, unsigned idType);
    void SetRefTypeByIndex(int nIndex, unsigned idType);
    // The cached sense at n stays.
    void SetRefSenseID(unsigned idEntry, int n, unsigned idSense);
    // The index must be valid.
    void RemoveRefEntryByIndex(unsigned uIndex);
    void RemoveRefEntry(unsigned idEntry);
    // The first occurrence over all records.
    void RemoveRefSense(unsigned idSense);
    void RemoveRefSenseByIndex(unsigned idEntry, unsigned n);
    // The n-th sense of the record at uRecord; nothing when either index
    // is out of range.
    void RemoveRefSenseAt(unsigned uRecord, unsigned n);
    // Swap with the neighbour; -1 at the end of the list, else the new index.
    int MoveU(unsigned idEntry);
    int MoveD(unsigned idEntry);

    // Look-ups.
    bool HasRefEntry(unsigned idEntry) const;
    bool HasRefSense(unsigned idEntry, unsigned idSense) const;
    unsigned GetRefEntryID(int nIndex) const;
    unsigned GetRefType(int nIndex) const;
    unsigned GetRefTypeByEntry(unsigned idEntry) const;
    unsigned GetRefTypeBySense(unsigned idSense) const;
    unsigned GetRefEntryIDFromSenseID(unsigned idSense) const;
    int GetNumRefSenses(unsigned idEntry) const;
    // n must be below the record's number of senses.
    unsigned GetRefSenseID(unsigned idEntry, int n) const;
    int GetNumRefEntriesOfType(unsigned idType) const;
    // n must be below GetNumRefEntriesOfType; null otherwise.
    tcEntry* GetRefEntryOfType(unsigned idType, int n);
    // The target entry, resolved in this section first, then in the others.
    tcEntry* GetRefEntry(int nIndex);
    // The n-th target sense of the entry's record, resolved in the entry.
    tcNode* GetRefSense(unsigned idEntry, int n);
    // The same of the record at nIndex: an entry may have records of
    // several types, each with senses of its own.
    int GetNumRefSensesOfRecord(int nIndex) const;
    tcNode* GetRefSenseOfRecord(int nIndex, int n);

    // Cache.
    void ClearCachedReferences();
    void ClearCachedRefSenses(unsigned idEntry);

    // Appends the target's headword and homonym number, or an error text.
    void AppendRefEntryString(wxString& sOut, unsigned idEntry);

    // The records, for reading; change them through the functions above.
    const std::vector<tcRef>& GetRefRecords() const { return m_aRecords; }

private:
    std::vector<tcRef> m_aRecords;
    // The index of the first record for the entry, or -1.
    int FindRefIndex(unsigned idEntry) const;
    // The n-th sense of the record at i (-1: none), resolved and cached.
    tcNode* SenseAt(int i, int n);
    // Forgets resolved targets when a node left a tree since they were
    // stored.
    void SyncCache();
    unsigned long long m_uCacheGeneration;
};

// Show the numbers of the referenced senses of a level even when every
// visible sense of it is referenced. True at start.
extern bool g_bShowSenseNumbersIfAllSensesReferenced;

// Puts into sOut the referenced sense numbers of the entry's record, under
// the style set (null: none), with sSuffix after a leading lemma.
void tAppendRefSenseString(tcReferences* pRefs, wxString& sOut, unsigned idEntry, const wchar_t* sSuffix,
                           tcStyles* pStyles);
// The same of the record at nIndex.
void tAppendRecordSenseString(tcReferences* pRefs, wxString& sOut, int nIndex, const wchar_t* sSuffix,
                              tcStyles* pStyles);

// Every deletion of a node from a tree makes every resolved cross-reference
// target stale. Called by the node events; callers that delete nodes with
// those events silenced call it themselves.
void tNoteNodeDeleted();
unsigned long long tGetNodeDeletionGeneration();

// Bumped by every change of any cross-reference node's records (not of
// their resolved targets), and when such a node is destroyed. Process-wide.
unsigned long long tGetRefRecordsGeneration();
