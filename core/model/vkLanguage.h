// Language sections: the nodes that hold the entries of one side of a
// dictionary or one section of a termbase, kept in sort order with
// consistent homonym numbers.
#pragma once

#include "model/vkNode.h"

#include <wx/string.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class tcDictionary;
class tcEvent;
class tcLanguage;
class tcReadersWriter;
class tcReferences;
class tcReferrerIndex;
class tcSort;
class tcSortMethod;

// The section events. p1/p2 as announced:
//   Evt_LemmasInserted      inserting party, the section or null
//   Evt_LemmasResorted      the section, null
//   Evt_EntryPreDelete      null, the entry
//   Evt_LemmaInserted       null or the inserting party, the entry
//   Evt_LemmaHomNumChanged  null, the entry
//   Evt_SelectEntry         null, the entry
extern tcEvent Evt_LemmasInserted;
extern tcEvent Evt_LemmasResorted;
extern tcEvent Evt_EntryPreDelete;
extern tcEvent Evt_LemmaInserted;
extern tcEvent Evt_LemmaHomNumChanged;
extern tcEvent Evt_SelectEntry;

// Bits of a section's "Options" attribute.
enum
{
    LANG_GASASE_DEPRECATED = 1,
    LANG_NOUNCLASSES = 2,
    LANG_RTL = 4
};

// The section and entries of the comparison in progress, for sorts that
// need them; null outside a comparison. Not synchronised: a sort that reads
// them is used from one thread at a time.
extern tcLanguage* gCurrentSortSection;
extern tcEntry* gCurrentSortCmp1;
extern tcEntry* gCurrentSortCmp2;
// Re-sorts begun so far, so that a sort can tell one re-sort from the next.
extern unsigned gSortRun;
// The re-sort in which the sort gave up (a script that ran out of its
// budget): the section then takes the plain order of its lemma texts.
extern unsigned gSortRunGaveUp;

// tcLanguage is one language section. Its children are entries in the order
// of its sort method (lemma sign, then homonym number). Nothing here takes a
// lock except around the cross-reference cache.
class tcLanguage : public tcElementNode
{
public:
    tcLanguage();
    ~tcLanguage() override;

    int GetClassType() const override;
    bool IsKindOfClass(int nClass) const override;
    const wchar_t* GetClassName() const override;

    // The parent.
    tcDictionary* GetDictionary() const;
    int GetNumEntries() const { return static_cast<int>(GetNumChildren()); }
    tcEntry* GetEntry(int i) const;

    // Attributes of the section node.
    wxString GetName() const;
    void SetName(const wxString& sName);
    int GetOptions() const;
    void SetOptions(int nOptions);
    wxString GetAlphabetQuicklinks() const;
    void SetAlphabetQuicklinks(const wxString& s);
    // "" while element type 2 lacks attributes 9000 and 9001.
    wxString GetSearchScript() const;
    void SetSearchScript(const wxString& s);
    wxString GetClickScript() const;
    void SetClickScript(const wxString& s);

    // The sort method (owned by the document); no re-sort.
    void SetSortMethod(tcSortMethod* pMethod);
    tcSortMethod* GetSectionSortMethod() const { return m_pSortMethod; }
    tcSort* GetSectionSort() const { return m_pSort; }
    // A sort method whose plug-in is missing gives no comparer: insertion
    // appends, exact finds compare plainly and nothing is renumbered.
    bool HasComparer() const { return m_pSortMethod && m_pSort; }

    // Negative: a before b; 0 equal; positive: after. Inline markup codes
    // are ignored; a null text sorts after every text.
    int CmpLemmaSignsSS(const wchar_t* a, const wchar_t* b);
    int CmpLemmaSigns(tcEntry* a, tcEntry* b);
    // Lemma sign, then homonym number (an unnumbered entry first).
    int CmpLemmaSignsAndHomNum(tcEntry* a, tcEntry* b);
    // As above, but b is the entry being placed: unnumbered, it goes after
    // every numbered homonym.
    int CmpLemmaSignsAndHomNumInsert(tcEntry* a, tcEntry* b);

    // Inserts at the sorted place (after every entry that compares less or
    // equal); the position.
    int InsertEntry(tcEntry* pEntry);
    // Inserts many entries: appended and sorted once where that gives the
    // order that inserting them one by one would give, else one by one.
    void InsertEntries(const std::vector<tcEntry*>& apEntries);
    void RemoveLemma(tcEntry* pEntry);
    // Moves an entry whose lemma sign changed; the entries affected are
    // appended to aChanged.
    void OnLemmaSignChanged(tcEntry* pEntry, std::vector<tcEntry*>& aChanged, bool bFixHomonymNumbers = true);
    // Renumbers the entry's homonym group; appends the renumbered entries.
    void FixHomonymNumbers(tcEntry* pEntry, std::vector<tcEntry*>& aChanged);
    void ResortEntries(bool bFixHomonyms, bool bTriggerEvent, bool bMarkChanged);

    // Look-ups by lemma sign.
    bool EntryExists(const wchar_t* sText);
    std::vector<tcEntry*> FindEntries(const wchar_t* sText);
    void FindEntries(const wchar_t* sText, std::vector<tcEntry*>& aOut);
    // Loose match by binary search; may miss matches, since the order is the
    // sort method's and not the loose comparison's.
    void FindEntriesInexact(const wchar_t* sText, std::vector<tcEntry*>& aOut);
    // Loose match over every entry.
    void FindEntriesInexactLinear(const wchar_t* sText, std::vector<tcEntry*>& aOut);
    // The run of entries whose lemma sign equals the entry's.
    void FindAllExactHomonyms(tcEntry* pEntry, std::vector<tcEntry*>& aOut);
    int GetNumExactHomonyms(tcEntry* pEntry);
    // The first child with that ID when it is an entry, else null. Callers
    // that only read may call it at the same time.
    tcEntry* FindEntryByID(unsigned nID);
    int FindLemmaIndex(tcEntry* pEntry);

    // The schema-change handler of the descriptors.
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    // Rebuilds the cross-reference cache under the section's write lock;
    // without bForce only when it is marked for a rebuild.
    void RebuildRefCache(bool bForce = false);

    // The cross-reference cache and its lock.
    std::vector<tcReferences*> m_apRefCache;
    tcReadersWriter* m_pReadersWriter = nullptr;
    bool m_bRebuildRefCache = true;
    bool m_bRecollectRefCache = false;
    // Who refers to which entry, derived from m_apRefCache and used only
    // while neither it nor any record changed (see vkRefCache.h).
    std::shared_ptr<tcReferrerIndex> m_pReferrerIndex;

    // Element/attribute pairs that play roles in this section.
    std::vector<tcAttributeDesc> m_aTEDesc;
    tcAttributeDesc m_FreqDesc;
    std::vector<tcAttributeDesc> m_aSenseDesc;
    std::vector<tcAttributeDesc> m_aOutputLemmaSignDesc;
    std::vector<tcAttributeDesc> m_aNotesDesc;

protected:
    void ChildListChanged() override { ++m_uChildListVersion; }

private:
    // The entry's lemma sign as display text; tmp holds it when it is not
    // stored as text.
    static const wchar_t* LemmaText(tcEntry* pEntry, std::wstring& tmp);
    // Binary search of a text; the index of a hit or -1.
    int FindHit(const wchar_t* sText);
    // The run [nFirst, nEnd) of entries equal to the text around the hit
    // (with bWholeRun; else nFirst is the hit); -1 for both without one.
    void FindRun(const wchar_t* sText, int& nFirst, int& nEnd, bool bWholeRun);
    void OnSchemaChanged(tcEvent* pEvent, void* p1, void* p2);
    // Applies a permutation of the children without node events.
    void PermuteChildren(const std::vector<size_t>& aOrder);
    void FixLangHomonymNumbers(bool bMarkChanged);

    tcSort* m_pSort = nullptr;
    tcSortMethod* m_pSortMethod = nullptr;

    // Child positions by ID for FindEntryByID, kept while neither the list
    // nor any attached node's ID changed (model/vkLanguage.cpp).
    struct tsIDIndex;
    std::unique_ptr<tsIDIndex> m_pIDIndex;
    std::mutex m_IDIndexMutex;
    unsigned long long m_uChildListVersion = 0;
};
