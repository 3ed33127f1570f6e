/*
 * Keeps a cross-reference node's list of records, each naming a target entry, a reference type and
 * target senses by ID, with resolved pointers beside the IDs. The IDs are the lasting data;
 * GetRefEntry and SenseAt fill the pointers on demand, and SyncCache forgets them once a node has
 * been deleted. Changes of the records bump a second generation, which tells the section's
 * referrer index that its keys are out of date. The display texts and Clone build on these
 * look-ups: the first write lemmas and sense numbers, the second copies records within a section
 * or maps them to another one.
 */
#include "model/vkReference.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkClone.h"
#include "model/vkDTD.h"
#include "model/vkAutoNumber.h"
#include "model/vkDictionary.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkMasking.h"

#include <wx/string.h>

#include <atomic>
#include <utility>

// When false, a level whose unmasked senses are all referenced gets only the labels of its
// enclosing senses, without its own numbers; see tsSenseWalk.
bool g_bShowSenseNumbersIfAllSensesReferenced = true;

namespace
{
// Bumped by the node tree whenever a node leaves a tree or is deleted, also
// while node events are suppressed; resolved targets stored under an older
// value are forgotten before use.
std::atomic<unsigned long long> g_uNodeDeletionGeneration{1};
// Bumped after every change of records; see tGetRefRecordsGeneration.
std::atomic<unsigned long long> g_uRefRecordsGeneration{1};

void NoteRecordsChanged()
{
    // The release pairs with the acquire load in tGetRefRecordsGeneration: a thread that reads the
    // new value also sees the record changes made before the bump.
    g_uRefRecordsGeneration.fetch_add(1, std::memory_order_release);
}
}

void tNoteNodeDeleted()
{
    g_uNodeDeletionGeneration.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long tGetNodeDeletionGeneration()
{
    return g_uNodeDeletionGeneration.load(std::memory_order_relaxed);
}

unsigned long long tGetRefRecordsGeneration()
{
    return g_uRefRecordsGeneration.load(std::memory_order_acquire);
}

tcReferences::tcReferences() : m_uCacheGeneration(tGetNodeDeletionGeneration())
{
}

tcReferences::~tcReferences()
{
    // The node takes its records with it, so a referrer index built earlier must stop counting as
    // current.
    NoteRecordsChanged();
}

int tcReferences::GetClassType() const
{
    return NODE_REFERENCES;
}

bool tcReferences::IsKindOfClass(int nClass) const
{
    return nClass == NODE_NODE || nClass == NODE_REFERENCES;
}

const wchar_t* tcReferences::GetClassName() const
{
    return L"NODE_REFERENCES";
}

void tcReferences::PreDeleteFromDoc()
{
    tcNode::PreDeleteFromDoc();
    // Asks for a full rebuild, not just a recollection: the next tRebuildRefCache also clears the
    // resolved targets of the nodes it collects. Without a section there is no cache to mark.
    if (tcLanguage* pSection = tGetNodeLanguage(this))
        pSection->m_bRebuildRefCache = true;
    else
        vkLogVisibleWarning(L"PreDeleteFromDoc: Node not in document");
}

// Must run before a stored pointer is read or written. A deletion anywhere may have freed a
// target, so all pointers go and the IDs stay to resolve them again. A node last synchronised at 5
// that finds the counter at 7 clears once and stores 7.
void tcReferences::SyncCache()
{
    const unsigned long long uNow = tGetNodeDeletionGeneration();
    if (m_uCacheGeneration != uNow)
    {
        ClearCachedReferences();
        m_uCacheGeneration = uNow;
    }
}

// Gives the first record naming the entry, or -1. AddRefEntry accepts an entry that is already
// listed, so an ID can occur twice; methods that look up through here then reach only the first
// record.
int tcReferences::FindRefIndex(unsigned idEntry) const
{
    for (size_t i = 0; i < m_aRecords.size(); ++i)
        if (m_aRecords[i].idEntry == idEntry)
            return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------
// Records

void tcReferences::AddRefEntry(tcEntry* pEntry, unsigned idType)
{
    if (!pEntry)
        return;
    // Comes before the new pointer is stored: with an old generation left in place, the next
    // look-up would clear this pointer too and have to search for the entry by its ID.
    SyncCache();
    tcRef r;
    r.idRefType = idType;
    r.idEntry = pEntry->GetID();
    r.pEntryRef = pEntry;
    m_aRecords.push_back(std::move(r));
    NoteRecordsChanged();
}

void tcReferences::AddRefEntry(unsigned idEntry, unsigned idType)
{
    tcRef r;
    r.idRefType = idType;
    r.idEntry = idEntry;
    m_aRecords.push_back(std::move(r));
    NoteRecordsChanged();
}

void tcReferences::AppendRefRecord(const tcRef& record)
{
    SyncCache();
    m_aRecords.push_back(record);
    NoteRecordsChanged();
}

// Prefers the record with both this entry and this type, then the first one with the entry, then
// adds one. The middle case changes the type: if the only record is entry 7, type 1, a call for
// entry 7, sense 40, type 2 turns it into type 2 and appends sense 40. A sense already listed is
// appended again.
void tcReferences::AddRefSense(unsigned idEntry, unsigned idSense, unsigned idType)
{
    int n = -1;
    for (size_t i = 0; i < m_aRecords.size() && n < 0; ++i)
        if (m_aRecords[i].idEntry == idEntry && m_aRecords[i].idRefType == idType)
            n = static_cast<int>(i);
    if (n < 0)
        n = FindRefIndex(idEntry);
    if (n < 0)
    {
        AddRefEntry(idEntry, idType);
        n = static_cast<int>(m_aRecords.size()) - 1;
    }
    tcRef& r = m_aRecords[n];
    r.idRefType = idType;
    r.aidSenses.push_back(idSense);
    // Keeps apSenses in step with aidSenses: SenseAt uses one index for both, and null means not
    // resolved yet.
    r.apSenses.push_back(nullptr);
    NoteRecordsChanged();
}

bool tcReferences::AddRefSenseOnce(unsigned idEntry, unsigned idSense)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
        return false;
    tcRef& r = m_aRecords[n];
    for (unsigned id : r.aidSenses)
        if (id == idSense)
            return false;
    r.aidSenses.push_back(idSense);
    r.apSenses.push_back(nullptr);
    NoteRecordsChanged();
    return true;
}

void tcReferences::SetRefEntry(unsigned uIndex, tcEntry* pEntry)
{
    if (!pEntry || uIndex >= m_aRecords.size())
        return;
    SyncCache();
    m_aRecords[uIndex].idEntry = pEntry->GetID();
    m_aRecords[uIndex].pEntryRef = pEntry;
    NoteRecordsChanged();
}

// Stores a target found elsewhere without touching the ID. The records generation stays, because
// the referrer index is built from IDs and not from pointers.
void tcReferences::SetResolvedRefEntry(int nIndex, tcEntry* pEntry)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size())
        return;
    SyncCache();
    m_aRecords[nIndex].pEntryRef = pEntry;
}

void tcReferences::SetRefType(unsigned idEntry, unsigned idType)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
    {
        tSoftAssert(false, "vkReference", __LINE__, "0");
        return;
    }
    m_aRecords[n].idRefType = idType;
    NoteRecordsChanged();
}

void tcReferences::SetRefTypeByIndex(int nIndex, unsigned idType)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size())
    {
        tSoftAssert(false, "vkReference", __LINE__, "0");
        return;
    }
    m_aRecords[nIndex].idRefType = idType;
    NoteRecordsChanged();
}

void tcReferences::SetRefSenseID(unsigned idEntry, int n, unsigned idSense)
{
    const int i = FindRefIndex(idEntry);
    if (i < 0 || n < 0 || static_cast<size_t>(n) >= m_aRecords[i].aidSenses.size())
        return;
    m_aRecords[i].aidSenses[n] = idSense;
    NoteRecordsChanged();
}

void tcReferences::RemoveRefEntryByIndex(unsigned uIndex)
{
    if (uIndex >= m_aRecords.size())
        return;
    m_aRecords.erase(m_aRecords.begin() + uIndex);
    NoteRecordsChanged();
}

void tcReferences::RemoveRefEntry(unsigned idEntry)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
        return;
    m_aRecords.erase(m_aRecords.begin() + n);
    NoteRecordsChanged();
}

// Removes the first occurrence only and returns at once, since the erase has shifted what the
// inner loop walks. The record itself stays even when its last sense goes.
void tcReferences::RemoveRefSense(unsigned idSense)
{
    for (tcRef& r : m_aRecords)
        for (size_t j = 0; j < r.aidSenses.size(); ++j)
            if (r.aidSenses[j] == idSense)
            {
                r.aidSenses.erase(r.aidSenses.begin() + j);
                r.apSenses.erase(r.apSenses.begin() + j);
                NoteRecordsChanged();
                return;
            }
}

void tcReferences::RemoveRefSenseByIndex(unsigned idEntry, unsigned n)
{
    const int i = FindRefIndex(idEntry);
    if (i < 0 || n >= m_aRecords[i].aidSenses.size())
        return;
    RemoveRefSenseAt(static_cast<unsigned>(i), n);
}

void tcReferences::RemoveRefSenseAt(unsigned uRecord, unsigned n)
{
    if (uRecord >= m_aRecords.size() || n >= m_aRecords[uRecord].aidSenses.size())
        return;
    tcRef& r = m_aRecords[uRecord];
    r.aidSenses.erase(r.aidSenses.begin() + n);
    if (n < r.apSenses.size())
        r.apSenses.erase(r.apSenses.begin() + n);
    NoteRecordsChanged();
}

// Returns the record's new index, or -1 when nothing moved: an unknown entry (-1) and the first
// record (0) both fail the test below. An entry at index 2 changes places with index 1 and gives
// 1.
int tcReferences::MoveU(unsigned idEntry)
{
    const int n = FindRefIndex(idEntry);
    if (n <= 0)
        return -1;
    std::swap(m_aRecords[n], m_aRecords[n - 1]);
    NoteRecordsChanged();
    return n - 1;
}

int tcReferences::MoveD(unsigned idEntry)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0 || static_cast<size_t>(n) + 1 >= m_aRecords.size())
        return -1;
    std::swap(m_aRecords[n], m_aRecords[n + 1]);
    NoteRecordsChanged();
    return n + 1;
}

// ---------------------------------------------------------------------------
// Look-ups

bool tcReferences::HasRefEntry(unsigned idEntry) const
{
    return FindRefIndex(idEntry) >= 0;
}

bool tcReferences::HasRefSense(unsigned idEntry, unsigned idSense) const
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
        return false;
    for (unsigned id : m_aRecords[n].aidSenses)
        if (id == idSense)
            return true;
    return false;
}

unsigned tcReferences::GetRefEntryID(int nIndex) const
{
    // The cast turns a negative index into a huge one, so a single comparison covers both ends.
    if (tSoftAssert(static_cast<unsigned>(nIndex) < m_aRecords.size(), "vkReference", __LINE__,
                    "nIndex<m_aRefs.size()"))
        return 0;
    return m_aRecords[nIndex].idEntry;
}

unsigned tcReferences::GetRefType(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size())
    {
        vkLogError(L"GetRefType:Out of range:%d", nIndex);
        return 0;
    }
    return m_aRecords[nIndex].idRefType;
}

unsigned tcReferences::GetRefTypeByEntry(unsigned idEntry) const
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
    {
        tSoftAssert(false, "vkReference", __LINE__, "0");
        return 0;
    }
    return m_aRecords[n].idRefType;
}

namespace
{
const tcRef* FindRecordWithSense(const std::vector<tcRef>& aRefs, unsigned idSense)
{
    for (const tcRef& r : aRefs)
        for (unsigned id : r.aidSenses)
            if (id == idSense)
                return &r;
    return nullptr;
}
}

unsigned tcReferences::GetRefTypeBySense(unsigned idSense) const
{
    const tcRef* p = FindRecordWithSense(m_aRecords, idSense);
    if (!p)
    {
        tSoftAssert(false, "vkReference", __LINE__, "0");
        return 0;
    }
    return p->idRefType;
}

unsigned tcReferences::GetRefEntryIDFromSenseID(unsigned idSense) const
{
    const tcRef* p = FindRecordWithSense(m_aRecords, idSense);
    if (!p)
    {
        tSoftAssert(false, "vkReference", __LINE__, "0");
        return 0;
    }
    return p->idEntry;
}

int tcReferences::GetNumRefSenses(unsigned idEntry) const
{
    const int n = FindRefIndex(idEntry);
    return n < 0 ? 0 : static_cast<int>(m_aRecords[n].aidSenses.size());
}

unsigned tcReferences::GetRefSenseID(unsigned idEntry, int n) const
{
    const int i = FindRefIndex(idEntry);
    if (i < 0 || n < 0 || static_cast<size_t>(n) >= m_aRecords[i].aidSenses.size())
        return 0;
    return m_aRecords[i].aidSenses[n];
}

int tcReferences::GetNumRefEntriesOfType(unsigned idType) const
{
    int nCount = 0;
    for (const tcRef& r : m_aRecords)
        nCount += r.idRefType == idType;
    return nCount;
}

// Counts n down on records of the wanted type only, since the type test comes first. With types 2,
// 3, 2 and n = 1 for type 2, the first record lowers n to 0, the second is passed over and the
// third is returned. A negative n finds nothing.
tcEntry* tcReferences::GetRefEntryOfType(unsigned idType, int n)
{
    for (size_t i = 0; i < m_aRecords.size(); ++i)
        if (m_aRecords[i].idRefType == idType && n-- == 0)
            return GetRefEntry(static_cast<int>(i));
    return nullptr;
}

// Resolves on demand: the stored pointer first, then the node's own section, then the dictionary's
// other sections by index. A hit is kept in the record; a miss is not remembered, so a reference
// without a target costs the full search on each call.
tcEntry* tcReferences::GetRefEntry(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size())
    {
        vkLogError(L"GetRefEntry:Out of range:%d", nIndex);
        return nullptr;
    }
    SyncCache();
    tcRef& r = m_aRecords[nIndex];
    if (r.pEntryRef)
        return r.pEntryRef;
    tcLanguage* pSection = tGetNodeLanguage(this);
    if (!pSection)
        return r.pEntryRef;
    r.pEntryRef = pSection->FindEntryByID(r.idEntry);
    if (r.pEntryRef)
        return r.pEntryRef;
    if (tcDictionary* pDict = pSection->GetDictionary())
    {
        const int nSections = pDict->GetNumSections();
        for (int s = 0; s < nSections; ++s)
        {
            tcLanguage* pOther = pDict->GetLanguage(s);
            if (!pOther || pOther == pSection)
                continue;
            r.pEntryRef = pOther->FindEntryByID(r.idEntry);
            if (r.pEntryRef)
                break;
        }
    }
    return r.pEntryRef;
}

int tcReferences::GetNumRefSensesOfRecord(int nIndex) const
{
    return nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size()
               ? 0
               : static_cast<int>(m_aRecords[static_cast<size_t>(nIndex)].aidSenses.size());
}

tcNode* tcReferences::GetRefSenseOfRecord(int nIndex, int n)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aRecords.size())
        return nullptr;
    return SenseAt(nIndex, n);
}

tcNode* tcReferences::GetRefSense(unsigned idEntry, int n)
{
    return SenseAt(FindRefIndex(idEntry), n);
}

// The index i must be -1 or a valid record index; both callers see to that. An unknown entry gives
// null without a log line, unless n is negative.
tcNode* tcReferences::SenseAt(int i, int n)
{
    if (n < 0 || (i >= 0 && static_cast<size_t>(n) >= m_aRecords[i].apSenses.size()))
    {
        vkLogError(L"GetRefSense:Out of range:%d", n);
        return nullptr;
    }
    if (i < 0)
        return nullptr;
    // Needed before the test below, which would otherwise read a pointer to a sense that may have
    // been deleted.
    SyncCache();
    if (!m_aRecords[i].apSenses[n])
    {
        if (tcEntry* pEntry = GetRefEntry(i))
        {
            tcNode* pSense = pEntry->FindDescendantByID(m_aRecords[i].aidSenses[n]);
            if (pSense && pSense->GetElement())
                m_aRecords[i].apSenses[n] = pSense;
        }
    }
    return m_aRecords[i].apSenses[n];
}

// ---------------------------------------------------------------------------
// Cache

void tcReferences::ClearCachedReferences()
{
    // Drops only pointers. The IDs are unchanged, so the records generation is not bumped and the
    // referrer index stays current. CollectReferences calls this on walker threads, each for the
    // nodes of its own chunk, so it must touch nothing but this node.
    for (tcRef& r : m_aRecords)
    {
        r.pEntryRef = nullptr;
        for (tcNode*& p : r.apSenses)
            p = nullptr;
    }
}

void tcReferences::ClearCachedRefSenses(unsigned idEntry)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
        return;
    for (tcNode*& p : m_aRecords[n].apSenses)
        p = nullptr;
}

// ---------------------------------------------------------------------------
// Display texts

void tcReferences::AppendRefEntryString(wxString& sOut, unsigned idEntry)
{
    const int n = FindRefIndex(idEntry);
    if (n < 0)
    {
        sOut += wxString::Format(L"(ERROR: UNKNOWN REFENTRY ID: %d)", static_cast<int>(idEntry));
        return;
    }
    tcEntry* pEntry = GetRefEntry(n);
    if (!pEntry)
    {
        sOut += L"(* INVALID CROSS-REFERENCE *)";
        return;
    }
    sOut += wxString(pEntry->GetLemmaSignL());
    const int nHom = pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM);
    if (nHom != 0)
        sOut += wxString::Format(L" %d", nHom);
}

namespace
{
bool IsTextLike(const tcNode* p)
{
    const int c = p->GetClassType();
    return c == NODE_TEXTNODE || c == NODE_ERROR || c == NODE_CDATA;
}

// True for element types 5 and those listed as senses by the section.
bool IsSense(tcNode* pNode, tcLanguage* pSection)
{
    if (!pNode || IsTextLike(pNode) || !pNode->GetElement())
        return false;
    const unsigned uID = pNode->GetElementTypeID();
    if (uID == 5)
        return true;
    if (!pSection)
        pSection = tGetNodeLanguage(pNode);
    if (!pSection)
        return false;
    for (const tcAttributeDesc& d : pSection->m_aSenseDesc)
        if (d.idElement == uID)
            return true;
    return false;
}

wxString tGetSenseLabel(tcNode* pNode, tcStyles* pStyles)
{
    wxString s = tGetAutoNumbersString(pNode, pStyles, true);
    if (s.empty())
        s = wxString::Format(L"%d", GetSenseNumber(pNode));
    return s;
}

// Writes the numbers of one entry's referenced senses into sOut. As pRecord points into the node's
// record list, records must not be added or removed during the walk.
struct tsSenseWalk
{
    wxString& sOut;
    const tcRef* pRecord; // null: the node has no record for the entry
    const wchar_t* sSuffix;
    tcStyles* pStyles;
    tcLanguage* pSection;

    bool Lists(unsigned idNode) const
    {
        if (!pRecord)
            return false;
        for (unsigned id : pRecord->aidSenses)
            if (id == idNode)
                return true;
        return false;
    }

    // C is the entry or subentry whose numbers are being written, N the node visited, P the labels
    // of the enclosing senses and K the number of groups written for C so far. A node first writes
    // one group for its direct sense children, then descends. With senses 1 and 3 listed, and a
    // and c below sense 2, the groups "1,3" and "2a,c" join as "1,3,2a,c".
    void tAppendRefSenseLevel(tcNode* C, tcNode* N, std::vector<wxString>& P, int& K)
    {
        if (IsTextLike(N) || tIsMasked(N, pStyles))
            return;
        const bool bSense = IsSense(N, pSection);
        if (bSense)
            P.push_back(tGetSenseLabel(N, pStyles));

        std::vector<unsigned> aOrdinals;
        std::vector<tcNode*> aNoted;
        unsigned o = 0;
        int m = 0;
        for (tcNode* X : N->GetChildren())
        {
            // Masked senses take no ordinal, so a run can span one that is not displayed.
            if (!X || !IsSense(X, pSection) || tIsMasked(X, pStyles))
                continue;
            ++o;
            if (Lists(X->GetID()))
            {
                aOrdinals.push_back(o);
                aNoted.push_back(X);
            }
            else
                ++m;
        }

        bool F = false;
        if (!aOrdinals.empty())
        {
            if (K <= 0)
                F = true;
            else
                sOut += L",";
            for (const wxString& s : P)
                sOut += s;
            ++K;
            if (m > 0 || g_bShowSenseNumbersIfAllSensesReferenced)
            {
                // Ordinals are condensed but labels are printed: if the runs are 1 to 3 and 5, and
                // the labels equal the ordinals, the text is "1-3,5". Only the ends of a run need
                // their nodes back, which nodeOf finds.
                std::vector<std::vector<unsigned>> aRuns;
                tCondenseNumberList(aOrdinals, aRuns);
                auto nodeOf = [&](unsigned uOrdinal) {
                    for (size_t i = 0; i < aOrdinals.size(); ++i)
                        if (aOrdinals[i] == uOrdinal)
                            return aNoted[i];
                    return static_cast<tcNode*>(nullptr);
                };
                wxString sRuns;
                for (size_t r = 0; r < aRuns.size(); ++r)
                {
                    if (r > 0)
                        sRuns += L",";
                    sRuns += tGetSenseLabel(nodeOf(aRuns[r].front()), pStyles);
                    if (aRuns[r].size() > 1)
                    {
                        sRuns += L"-";
                        sRuns += tGetSenseLabel(nodeOf(aRuns[r].back()), pStyles);
                    }
                }
                sOut += sRuns;
            }
        }

        for (tcNode* X : N->GetChildren())
        {
            if (!X)
                continue;
            if (X->IsKindOfClass(NODE_SUBENTRY))
            {
                // A subentry starts afresh with its own path and count, as its sense numbers
                // belong to its lemma and not to the enclosing senses.
                std::vector<wxString> aPath;
                int nCount = 0;
                tAppendRefSenseLevel(X, X, aPath, nCount);
            }
            else
                tAppendRefSenseLevel(C, X, P, K);
        }

        if (bSense)
            P.pop_back();

        if (F)
        {
            // F is set by the first group for C only, so this runs once per entry or subentry,
            // after the levels below have added theirs. From an empty sOut, "1,3" becomes " 1,3"
            // for an entry with homonym number 0; sSuffix goes between that blank and the numbers.
            // L is 0 when no number was written, and a subentry then gets just a blank and its
            // lemma.
            const size_t L = sOut.length();
            wxString R;
            if (C->IsKindOfClass(NODE_SUBENTRY))
            {
                R = L" ";
                R += wxString(static_cast<tcEntry*>(C)->GetLemmaSignL());
                if (L > 0)
                    R += L" ";
            }
            else if (L > 0 && C->GetAttributeIByID(tcEntry::ATTRID_HOMNUM) == 0)
                R = L" ";
            if (sSuffix && L > 0)
                R += sSuffix;
            if (!R.empty())
                sOut = R + sOut;
        }
    }
};
}

void tAppendRefSenseString(tcReferences* pRefs, wxString& sOut, unsigned idEntry, const wchar_t* sSuffix,
                           tcStyles* pStyles)
{
    if (!pRefs)
        return;
    int nIndex = -1;
    for (size_t i = 0; i < pRefs->GetRefRecords().size(); ++i)
        if (pRefs->GetRefRecords()[i].idEntry == idEntry)
        {
            nIndex = static_cast<int>(i);
            break;
        }
    tAppendRecordSenseString(pRefs, sOut, nIndex, sSuffix, pStyles);
}

void tAppendRecordSenseString(tcReferences* pRefs, wxString& sOut, int nIndex, const wchar_t* sSuffix,
                              tcStyles* pStyles)
{
    if (!pRefs || nIndex < 0 || static_cast<size_t>(nIndex) >= pRefs->GetRefRecords().size())
        return;
    tcEntry* E = pRefs->GetRefEntry(nIndex);
    if (!E)
        return;
    tsSenseWalk walk{sOut, &pRefs->GetRefRecords()[static_cast<size_t>(nIndex)], sSuffix, pStyles,
                     tGetNodeLanguage(E)};
    std::vector<wxString> aPath;
    int K = 0;
    walk.tAppendRefSenseLevel(E, E, aPath, K);
}

// ---------------------------------------------------------------------------
// Cloning

namespace
{
// The node's position among all its parent's children of its element type
// (the count that GetNthChildOfElementType walks), not only the directly
// preceding run: senses interleaved with other types keep their place.
int IndexAmongSameType(const tcNode* pNode)
{
    const tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return -1;
    const unsigned uID = pNode->GetElementTypeID();
    int n = 0;
    for (const tcNode* p : pParent->GetChildren())
    {
        if (p == pNode)
            return n;
        if (p && p->GetElementTypeID() == uID)
            ++n;
    }
    return -1;
}

// The counterpart in pTo of pSense below pFrom, found by the position path
// from pFrom down to pSense; null when pSense is pFrom, lies outside it, or
// a step does not exist in pTo.
tcNode* CorrespondingSense(tcNode* pFrom, tcNode* pSense, tcNode* pTo)
{
    // For the second sense in the first block of pFrom the path is (sense, 1), (block, 0); read
    // backwards, it leads from pTo to its first block and the second sense there. A sense outside
    // pFrom climbs to a root, where IndexAmongSameType gives -1.
    std::vector<std::pair<unsigned, int>> aPath; // {element type ID, position}, bottom up
    for (tcNode* p = pSense; p && p != pFrom; p = p->GetParent())
    {
        const int n = IndexAmongSameType(p);
        if (n < 0)
            return nullptr;
        aPath.emplace_back(p->GetElementTypeID(), n);
    }
    if (aPath.empty() || !pSense->IsDescendantOf(pFrom))
        return nullptr;
    tcNode* pAt = pTo;
    for (auto it = aPath.rbegin(); it != aPath.rend(); ++it)
    {
        if (it->second >= pAt->GetNumChildrenOfElementType(it->first))
            return nullptr;
        pAt = pAt->GetNthChildOfElementType(it->first, it->second);
        if (!pAt)
            return nullptr;
    }
    return pAt;
}

// The type in the target schema with the name the type has in the source
// schema; 0 when either schema lacks it or it has no name.
unsigned MapRefType(tcNode* pSource, tcNode* pTarget, unsigned idType)
{
    if (idType == 0)
        return 0;
    tcDTD* pSrcDTD = pSource->GetDTD();
    tcDTD* pDstDTD = pTarget->GetDTD();
    tcRefType* pType = pSrcDTD ? pSrcDTD->GetCrossRefTypeByID(static_cast<int>(idType)) : nullptr;
    const wchar_t* sName = pType ? pType->GetName() : nullptr;
    if (!sName || !*sName || !pDstDTD)
        return 0;
    tcRefType* pDst = pDstDTD->GetCrossRefTypeByName(sName);
    return pDst ? static_cast<unsigned>(pDst->GetID()) : 0;
}
}

// Unless postponed, copies the base part and then appends the source's records to those already
// here. A source of another class gives only the base part. Records whose entry cannot be resolved
// are left out.
void tcReferences::Clone(tcNode* pSource, tcCloneContext& ctx)
{
    tcReferences* pSrc = dynamic_cast<tcReferences*>(pSource);
    if (!pSrc)
    {
        tcNode::Clone(pSource, ctx);
        return;
    }
    if (ctx.bRefsAtEnd)
    {
        // Nothing is copied on this path, not even the base part. The two lists run in parallel,
        // so the same index gives the target and its source.
        ctx.apRefL.push_back(this);
        ctx.apRefR.push_back(pSrc);
        return;
    }
    tcNode::Clone(pSource, ctx);
    // Cloning onto itself would append a second set of the same records.
    if (pSrc == this)
        return;

    tcLanguage* T = tGetNodeLanguage(this);
    tcLanguage* S = tGetNodeLanguage(pSrc);
    // Set before the early return for an empty source, because this node must be collected into
    // the section's cache either way.
    if (T)
        T->m_bRebuildRefCache = true;
    const unsigned nRecords = pSrc->GetNumRefEntries();
    if (nRecords == 0)
        return;

    // Within one section, or with no target section to search, the copy refers to the very same
    // entries and senses.
    if (!T || T == S)
    {
        for (unsigned i = 0; i < nRecords; ++i)
        {
            tcEntry* E = pSrc->GetRefEntry(static_cast<int>(i));
            if (!E)
                continue;
            const unsigned t = pSrc->GetRefType(static_cast<int>(i));
            AddRefEntry(E, t);
            const int nSenses = pSrc->GetNumRefSenses(E->GetID());
            // Passing t again makes AddRefSense match entry and type, so a record of the same
            // entry with another type is not changed.
            for (int j = 0; j < nSenses; ++j)
                AddRefSense(E->GetID(), pSrc->GetRefSenseID(E->GetID(), j), t);
        }
        return;
    }

    for (unsigned i = 0; i < nRecords; ++i)
    {
        tcEntry* E = pSrc->GetRefEntry(static_cast<int>(i));
        if (!E)
            continue;
        const int h = E->GetHomNum();
        const std::wstring sLemma = E->GetLemmaSignL();
        std::vector<tcEntry*> aFound = T->FindEntries(sLemma.c_str());
        if (aFound.empty())
            continue;
        // The first entry with the lemma serves, unless one of several candidates shares the
        // source's non-zero homonym number. Number 2 against candidates 1 and 2 picks the second;
        // against 1 and 3 it falls back to the first found.
        tcEntry* E2 = aFound.front();
        if (h != 0 && aFound.size() > 1)
            for (tcEntry* p : aFound)
                if (p->GetHomNum() == h)
                {
                    E2 = p;
                    break;
                }

        unsigned idType = 0;
        const int nRecord = pSrc->FindRefIndex(E->GetID());
        if (nRecord < 0)
            tSoftAssert(false, "vkReference", __LINE__, "0");
        else
            idType = MapRefType(pSrc, this, pSrc->GetRefRecords()[nRecord].idRefType);

        AddRefEntry(E2, idType);
        const int nSenses = pSrc->GetNumRefSenses(E->GetID());
        for (int j = 0; j < nSenses; ++j)
        {
            tcNode* X = pSrc->GetRefSense(E->GetID(), j);
            if (!X)
                continue;
            // The counterpart is found by its position below the entry, not by ID. A sense without
            // one is logged and left out, while the record for the entry stays.
            tcNode* Y = CorrespondingSense(E, X, E2);
            if (!Y)
            {
                vkLog(L"NO CORRESPONDING SENSE");
                continue;
            }
            // Two source homonyms can fall back to the same target entry, where the same position
            // gives the same sense twice.
            if (!HasRefSense(E2->GetID(), Y->GetID()))
                AddRefSense(E2->GetID(), Y->GetID(), idType);
        }
    }
}
