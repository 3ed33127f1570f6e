// Cross-reference nodes: records, resolution across sections, the caches and
// their invalidation, display texts, the section cache and the referrer
// look-ups.
#include "foundation/vkAssert.h"
#include "io/vkExportOptions.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"

#include "model/vkEvent.h"
#include "scripting/vkScripts.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

using qnode::tcConditionLog;

namespace
{
// A dictionary tree without a document: root, sections, entries with senses
// (which may nest), subentries and cross-reference nodes, with node IDs
// given in creation order from 100.
class tcRefTree
{
public:
    // Builds the schema first and then the root with its sections. The sections take the first
    // node IDs, so with two sections they are 100 and 101 and the first node made afterwards is
    // 102.
    explicit tcRefTree(int nSections = 2)
    {
        pRootT = Type(L"Dictionary", 1, NODE_DICTIONARY);
        pSectionT = Type(L"Language", 2, NODE_SECTION);
        pEntryT = Type(L"Entry", 4, NODE_ENTRY);
        // One pass per attribute: ID 1 becomes LemmaSign as ATTR_CDATA, ID 6 becomes HomonymNumber
        // as ATTR_NDATA.
        for (unsigned id : {1u, 6u})
        {
            auto* a = new tcAttribute(pEntryT);
            a->SetID(id);
            a->SetName(id == 1 ? L"LemmaSign" : L"HomonymNumber");
            a->SetType(id == 1 ? ATTR_CDATA : ATTR_NDATA);
            pEntryT->AddAttribute(a);
        }
        auto* pName = new tcAttribute(pRootT);
        // Attribute IDs are unique per element type only: ID 1 is the name on the root and the
        // headword on entries and subentries.
        pName->SetID(1);
        pName->SetName(L"Name");
        pRootT->AddAttribute(pName);
        pSenseT = Type(L"Sense", 5);
        pRefsT = Type(L"Refs", 20, NODE_REFERENCES);
        pSubT = Type(L"Subentry", 30, NODE_SUBENTRY);
        pSubT->AddAttribute(MakeLemmaAttr(pSubT));
        pRootT->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        pSectionT->AddChildElement(pEntryT, CHILD_ZEROORMORE, 0);
        // Entries, senses and subentries all accept one another's inner types, so tests can nest
        // senses and subentries to any depth and put cross-references at each level.
        for (tcElement* p : {pEntryT, pSenseT, pSubT})
        {
            p->AddChildElement(pSenseT, CHILD_ZEROORMORE, 0);
            p->AddChildElement(pSubT, CHILD_ZEROORMORE, 0);
            p->AddChildElement(pRefsT, CHILD_ZEROORMORE, 0);
        }
        pRoot = new tcDictionary;
        pRoot->SetElement(pRootT, true);
        for (int i = 0; i < nSections; ++i)
        {
            auto* s = new tcLanguage;
            s->SetElement(pSectionT, true);
            s->SetID(m_uNextID++);
            pRoot->AddChildLast(s);
            apSections.push_back(s);
        }
    }
    // RemoveChild detaches a section and leaves its deletion to the caller. Detaching comes first
    // so that the root has no freed child when it is deleted. The DTD is a member and goes after
    // this body, so the element types outlive the nodes.
    ~tcRefTree()
    {
        for (tcLanguage* s : apSections)
        {
            pRoot->RemoveChild(s);
            delete s;
        }
        delete pRoot;
    }

    // Appends at the end of the section, so entries stand in creation order whatever their
    // headwords. The element type is set before the headword and number, which are attributes of
    // that type. A homonym number of 0 means that none is set.
    tcEntry* Entry(int nSection, const wchar_t* sLemma, int nHom = 0)
    {
        auto* e = new tcEntry;
        e->SetElement(pEntryT, true);
        e->SetID(m_uNextID++);
        e->SetLemmaSign(sLemma);
        if (nHom)
            e->SetHomNum(nHom);
        apSections[nSection]->AddChildLast(e);
        return e;
    }
    tcNode* Sense(tcNode* pParent)
    {
        auto* n = new tcElementNode;
        n->SetElement(pSenseT, true);
        n->SetID(m_uNextID++);
        pParent->AddChildLast(n);
        return n;
    }
    tcSubentry* Subentry(tcNode* pParent, const wchar_t* sLemma)
    {
        auto* n = new tcSubentry;
        n->SetElement(pSubT, true);
        n->SetID(m_uNextID++);
        n->SetLemmaSign(sLemma);
        pParent->AddChildLast(n);
        return n;
    }
    // Without a parent the node stays loose and the caller has to delete it.
    tcReferences* Refs(tcNode* pParent)
    {
        auto* r = new tcReferences;
        r->SetElement(pRefsT, true);
        r->SetID(m_uNextID++);
        if (pParent)
            pParent->AddChildLast(r);
        return r;
    }

    tcDTD dtd;
    tcElement* pRootT;
    tcElement* pSectionT;
    tcElement* pEntryT;
    tcElement* pSenseT;
    tcElement* pRefsT;
    tcElement* pSubT;
    tcDictionary* pRoot;
    std::vector<tcLanguage*> apSections;

private:
    tcElement* Type(const wchar_t* sName, unsigned uID, int nClass = NODE_NODE)
    {
        auto* p = new tcElement(&dtd);
        p->SetName(sName);
        p->SetID(uID);
        p->SetClass(nClass);
        dtd.AddElementLoad(p);
        return p;
    }
    static tcAttribute* MakeLemmaAttr(tcElement* pOwner)
    {
        auto* a = new tcAttribute(pOwner);
        a->SetID(1);
        a->SetName(L"LemmaSign");
        return a;
    }
    // Initialised before the constructor body runs, which already draws section IDs from it. Nodes
    // of all kinds share the one counter, so an ID is unique in the tree.
    unsigned m_uNextID = 100;
};

std::wstring SenseString(tcReferences* r, unsigned idEntry, const wchar_t* sSuffix = nullptr)
{
    wxString s;
    tAppendRefSenseString(r, s, idEntry, sSuffix, nullptr);
    return s.ToStdWstring();
}
}

// ---------------------------------------------------------------------------
// Records

TEST(References, RecordsForTheSameEntryAreSeenThroughTheFirstOnly)
{
    // AddRefEntry adds a second record for entry 7, but calls that name a record by entry ID reach
    // the first one. So the sense lands in record 0 and replaces its type 1 by 3, while record 1
    // keeps type 2.
    tcReferences r;
    r.AddRefEntry(7u, 1);
    r.AddRefEntry(7u, 2);
    r.AddRefSense(7, 70, 3);
    EXPECT_EQ(r.GetNumRefEntries(), 2u);
    EXPECT_EQ(r.GetRefType(0), 3u); // the sense's type overwrote the first record's
    EXPECT_EQ(r.GetRefType(1), 2u);
    EXPECT_TRUE(r.HasRefSense(7, 70));
    EXPECT_EQ(r.GetNumRefSenses(7), 1);
    // Takes the first record together with its sense 70. The second record moves up to index 0,
    // and it never had a sense.
    r.RemoveRefEntry(7);
    EXPECT_EQ(r.GetNumRefEntries(), 1u);
    EXPECT_EQ(r.GetNumRefSenses(7), 0);
    EXPECT_EQ(r.GetRefType(0), 2u);
}

TEST(References, AddRefSenseCreatesTheRecordWithItsTypeAndKeepsSlotsInStep)
{
    tcReferences r;
    r.AddRefSense(9, 90, 4);
    r.AddRefSense(9, 91, 4);
    r.AddRefSense(9, 90, 4); // duplicates are appended
    ASSERT_EQ(r.GetNumRefEntries(), 1u);
    EXPECT_EQ(r.GetRefTypeByEntry(9), 4u);
    // A record keeps two parallel lists, sense IDs and resolved nodes. An addition or removal has
    // to change both, or a cached node would answer for the wrong ID.
    EXPECT_EQ(r.GetRefRecords()[0].aidSenses, (std::vector<unsigned>{90, 91, 90}));
    EXPECT_EQ(r.GetRefRecords()[0].apSenses.size(), 3u);
    // Removes the first match only: {90, 91, 90} becomes {91, 90}.
    r.RemoveRefSense(90);
    EXPECT_EQ(r.GetRefRecords()[0].aidSenses, (std::vector<unsigned>{91, 90}));
    r.RemoveRefSenseByIndex(9, 1);
    // The one remaining slot is 0, so index 5 changes nothing.
    r.RemoveRefSenseByIndex(9, 5);
    EXPECT_EQ(r.GetRefRecords()[0].aidSenses, std::vector<unsigned>{91});
    EXPECT_EQ(r.GetRefRecords()[0].apSenses.size(), 1u);
    EXPECT_EQ(r.GetRefEntryIDFromSenseID(91), 9u);
    EXPECT_EQ(r.GetRefTypeBySense(91), 4u);
    r.SetRefSenseID(9, 0, 92);
    EXPECT_EQ(r.GetRefSenseID(9, 0), 92u);
    EXPECT_EQ(r.GetRefSenseID(8, 0), 0u);
}

TEST(References, MovesSwapWholeRecordsAndStopAtTheEnds)
{
    // ID, sense and type are all derived from one number (2 goes with sense 20 and type 2), so a
    // move that left part of a record behind would show.
    tcReferences r;
    for (unsigned id : {1u, 2u, 3u})
        r.AddRefSense(id, id * 10, id);
    EXPECT_EQ(r.MoveU(1), -1);
    EXPECT_EQ(r.MoveD(3), -1);
    // A move returns the new index, or -1 at the end of the list. From 1,2,3 this gives 2,1,3, and
    // the later MoveU(3) gives 2,3,1; both answer 1.
    EXPECT_EQ(r.MoveD(1), 1);
    EXPECT_EQ(r.GetRefEntryID(0), 2u);
    EXPECT_EQ(r.GetRefEntryID(1), 1u);
    EXPECT_EQ(r.GetRefRecords()[1].aidSenses, std::vector<unsigned>{10});
    EXPECT_EQ(r.GetRefType(1), 1u);
    EXPECT_EQ(r.MoveU(3), 1);
    EXPECT_EQ(r.GetRefEntryID(1), 3u);
}

TEST(References, CountsAndOfTypeLookUps)
{
    tcReferences r;
    r.AddRefEntry(1u, 5);
    r.AddRefEntry(2u, 6);
    r.AddRefEntry(3u, 5);
    EXPECT_EQ(r.GetNumRefEntriesOfType(5), 2);
    EXPECT_EQ(r.GetNumRefEntriesOfType(7), 0);
    // The first setter takes an entry ID, the second a position. The types go from 5,6,5 to 5,5,5
    // and then to 8,5,5, so two of type 5 remain.
    r.SetRefType(2, 5);
    r.SetRefTypeByIndex(0, 8);
    EXPECT_EQ(r.GetNumRefEntriesOfType(5), 2);
    EXPECT_EQ(r.GetRefType(0), 8u);
}

TEST(References, BadIndexesAndUnknownIDsReportAndAnswerZero)
{
    tcConditionLog log;
    tcReferences r;
    r.AddRefEntry(1u, 5);
    // The index is signed, so -1 has to be caught as well as the first position past the end.
    EXPECT_EQ(r.GetRefEntryID(-1), 0u);
    EXPECT_EQ(r.GetRefEntryID(1), 0u);
    EXPECT_EQ(r.GetRefType(3), 0u);
    EXPECT_EQ(r.GetRefEntry(3), nullptr);
    EXPECT_EQ(r.GetRefSense(1, 0), nullptr);
    EXPECT_EQ(r.GetRefSense(2, 0), nullptr);
    EXPECT_EQ(r.GetRefTypeByEntry(2), 0u);
    EXPECT_EQ(r.GetRefTypeBySense(2), 0u);
    EXPECT_EQ(r.GetRefEntryIDFromSenseID(2), 0u);
    r.SetRefType(2, 9);
    r.SetRefTypeByIndex(4, 9);
    EXPECT_EQ(r.GetRefType(0), 5u);
    // Compares number and order of the reports. Eleven calls lead to seven of them, so some calls
    // answer zero or null silently. A further reporting call above needs its own text here.
    EXPECT_EQ(log.m_aConditions,
              (std::vector<std::string>{"[Soft]nIndex<m_aRefs.size()", "[Soft]nIndex<m_aRefs.size()", "[Soft]0",
                                        "[Soft]0", "[Soft]0", "[Soft]0", "[Soft]0"}));
}

// ---------------------------------------------------------------------------
// Resolution and caches

TEST(References, TargetsResolveInTheOwnSectionThenInTheOthersAndAreCached)
{
    // The three records cover the possible outcomes: b is in the referrer's own section, c is two
    // sections away, and 999 exists nowhere.
    tcRefTree t(3);
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcEntry* c = t.Entry(2, L"c");
    tcReferences* r = t.Refs(a);
    r->AddRefEntry(b->GetID(), 0);
    r->AddRefEntry(c->GetID(), 0);
    r->AddRefEntry(999u, 0);
    EXPECT_EQ(r->GetRefEntry(0), b);
    EXPECT_EQ(r->GetRefEntry(1), c);
    // The look-up stored the node it found in the record, so the next one can answer without a
    // search.
    EXPECT_EQ(r->GetRefRecords()[1].pEntryRef, c);
    EXPECT_EQ(r->GetRefEntry(2), nullptr);
    r->ClearCachedReferences();
    EXPECT_EQ(r->GetRefRecords()[1].pEntryRef, nullptr);
    EXPECT_EQ(r->GetRefEntry(1), c);

    // Outside any section only the cache answers.
    tcReferences loose;
    loose.AddRefEntry(b->GetID(), 0);
    EXPECT_EQ(loose.GetRefEntry(0), nullptr);
    // Sets the cached target directly, which is the one way for a node outside a section to get an
    // answer.
    loose.SetResolvedRefEntry(0, b);
    EXPECT_EQ(loose.GetRefEntry(0), b);
}

TEST(References, SenseTargetsResolveInsideTheEntryAndKeepTheirCache)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcNode* s1 = t.Sense(b);
    tcNode* s2 = t.Sense(b);
    tcReferences* r = t.Refs(a);
    r->AddRefSense(b->GetID(), s1->GetID(), 0);
    // No node has this ID. The slot for its node stays in the list as null, so that both sense
    // lists keep the same length.
    r->AddRefSense(b->GetID(), 4242, 0);
    EXPECT_EQ(r->GetRefSense(b->GetID(), 0), s1);
    EXPECT_EQ(r->GetRefSense(b->GetID(), 1), nullptr);
    EXPECT_EQ(r->GetRefRecords()[0].apSenses[1], nullptr);

    // Changing the ID does not clear the cached node of the slot, so the old sense still answers.
    // Code that retargets a sense has to call ClearCachedRefSenses as well.
    r->SetRefSenseID(b->GetID(), 0, s2->GetID());
    EXPECT_EQ(r->GetRefSense(b->GetID(), 0), s1); // the old cached node
    r->ClearCachedRefSenses(b->GetID());
    // Clearing the senses keeps the resolved entry, which is still the right one.
    EXPECT_EQ(r->GetRefRecords()[0].pEntryRef, b);
    EXPECT_EQ(r->GetRefSense(b->GetID(), 0), s2);
}

TEST(References, DeletingATargetMakesCachedPointersStale)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(1, L"b");
    tcNode* s = t.Sense(b);
    tcReferences* r = t.Refs(a);
    // Saved now because b is freed before the ID is used again.
    const unsigned idB = b->GetID();
    r->AddRefSense(idB, s->GetID(), 0);
    ASSERT_EQ(r->GetRefEntry(0), b);
    ASSERT_EQ(r->GetRefSense(idB, 0), s);

    delete b; // leaves its section, then is freed
    // The record still names the deleted ID and had a cached pointer to it. The answer must be
    // null and not the old address.
    EXPECT_EQ(r->GetRefEntry(0), nullptr);
    EXPECT_EQ(r->GetRefSense(idB, 0), nullptr);
    wxString sText;
    r->AppendRefEntryString(sText, idB);
    EXPECT_EQ(sText, L"(* INVALID CROSS-REFERENCE *)");

    // A deleted sense alone is forgotten as well.
    tcEntry* c = t.Entry(0, L"c");
    tcNode* cs = t.Sense(c);
    r->AddRefSense(c->GetID(), cs->GetID(), 0);
    ASSERT_EQ(r->GetRefSense(c->GetID(), 0), cs);
    // Here just the sense goes: its slot must answer null while its entry, in record 1 after the
    // one for the deleted b, still resolves.
    c->RemoveChild(cs);
    delete cs;
    EXPECT_EQ(r->GetRefSense(c->GetID(), 0), nullptr);
    EXPECT_EQ(r->GetRefEntry(1), c);
}

TEST(References, TargetsDeletedWhileNodeEventsAreSuppressedAreForgottenToo)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(1, L"b");
    tcReferences* r = t.Refs(a);
    r->AddRefSense(b->GetID(), 0, 0);
    // Fills the cache; without a cached pointer the check after the deletion would prove nothing.
    ASSERT_EQ(r->GetRefEntry(0), b);
    // Loading suppresses the node events; deletions must still count.
    tDocLoadEventsSuppress();
    // With the node events off, the cache can't depend on them to learn about this deletion.
    delete b;
    tDocLoadEventsAllow();
    EXPECT_EQ(r->GetRefEntry(0), nullptr);
}

TEST(References, PreDeleteMarksTheSectionCacheOrWarnsOutsideASection)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcReferences* r = t.Refs(a);
    // Cleared by hand, so that a true value below can come from PreDeleteFromDoc alone.
    t.apSections[0]->m_bRebuildRefCache = false;
    r->PreDeleteFromDoc();
    EXPECT_TRUE(t.apSections[0]->m_bRebuildRefCache);

    tcReferences loose;
    testing::internal::CaptureStdout();
    loose.PreDeleteFromDoc();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PreDeleteFromDoc: Node not in document"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Display texts

TEST(References, EntryStringShowsHeadwordHomonymNumberOrErrors)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b2 = t.Entry(0, L"bank", 2);
    tcEntry* c = t.Entry(0, L"cat");
    tcReferences* r = t.Refs(a);
    r->AddRefEntry(b2->GetID(), 0);
    r->AddRefEntry(c->GetID(), 0);
    r->AddRefEntry(555u, 0);
    // ID 555 has a record but no entry behind it, while 777 has no record in this node at all. The
    // two give different error texts.
    struct
    {
        unsigned id;
        const wchar_t* sExpected;
    } const aCases[] = {
        {b2->GetID(), L"bank 2"},
        {c->GetID(), L"cat"},
        {555, L"(* INVALID CROSS-REFERENCE *)"},
        {777, L"(ERROR: UNKNOWN REFENTRY ID: 777)"},
    };
    for (const auto& k : aCases)
    {
        // Starting from ">" shows that the text is appended and what was there is kept.
        wxString s = L">";
        r->AppendRefEntryString(s, k.id);
        EXPECT_EQ(s, wxString(L">") + k.sExpected);
    }
}

namespace
{
// An entry "t" with three senses, the first with three sub-senses, and a
// referring entry.
struct tsSenseTree
{
    // Members are initialised in the order of declaration and each uses earlier ones, so they
    // can't be reordered. With two sections the IDs are 102 for "from", 103 for "to", 104 to 106
    // for the senses, 107 to 109 for the sub-senses and 110 for the reference node.
    tcRefTree t;
    tcEntry* pFrom = t.Entry(0, L"from");
    tcEntry* pTo = t.Entry(0, L"to");
    tcNode* s[3] = {t.Sense(pTo), t.Sense(pTo), t.Sense(pTo)};
    tcNode* sub[3] = {t.Sense(s[0]), t.Sense(s[0]), t.Sense(s[0])};
    tcReferences* r = t.Refs(pFrom);
    unsigned id = pTo->GetID();
};
}

TEST(References, SenseStringExamples)
{
    // Senses are numbered from 1 and a run is joined: indexes 0 and 2 give "1,3", all three give
    // "1-3". A sub-sense follows its parent's number, so the second one under sense 1 is "12". In
    // "2,11-2" the range runs from 11 to 12 and shows just the last digit at its end. With
    // bShowAll off, a reference to all senses gives no text.
    struct
    {
        std::vector<int> aTop; // indexes of referenced top senses
        std::vector<int> aSub; // indexes of referenced sub-senses of sense 1
        bool bShowAll;
        const wchar_t* sSuffix;
        const wchar_t* sExpected;
    } const aCases[] = {
        {{0, 2}, {}, true, nullptr, L" 1,3"},
        {{0, 1, 2}, {}, true, nullptr, L" 1-3"},
        {{0, 1, 2}, {}, false, nullptr, L""},
        {{}, {1}, true, nullptr, L" 12"},
        {{0, 2}, {}, true, L":", L" :1,3"},
        {{1}, {0, 1}, true, nullptr, L" 2,11-2"},
        {{}, {}, true, nullptr, L""},
    };
    for (const auto& k : aCases)
    {
        // A fresh tree for each case, so no record from an earlier case is left.
        tsSenseTree x;
        for (int i : k.aTop)
            x.r->AddRefSense(x.id, x.s[i]->GetID(), 0);
        for (int i : k.aSub)
            x.r->AddRefSense(x.id, x.sub[i]->GetID(), 0);
        // A case without senses still gets a record for the entry, so that it tests an entry with
        // no senses referenced and not an unknown entry.
        if (k.aTop.empty() && k.aSub.empty())
            x.r->AddRefEntry(x.id, 0);
        g_bShowSenseNumbersIfAllSensesReferenced = k.bShowAll;
        EXPECT_EQ(SenseString(x.r, x.id, k.sSuffix), k.sExpected) << k.sExpected;
    }
    // The setting is global; this puts back the value that the other tests expect.
    g_bShowSenseNumbersIfAllSensesReferenced = true;
}

TEST(References, SenseStringOfANumberedHomonymHasNoLeadingBlank)
{
    tsSenseTree x;
    x.pTo->SetHomNum(2);
    // Index 1 is the second sense, so the "2" below is its sense number, which happens to equal
    // the homonym number.
    x.r->AddRefSense(x.id, x.s[1]->GetID(), 0);
    EXPECT_EQ(SenseString(x.r, x.id), L"2");
    EXPECT_EQ(SenseString(x.r, 4711), L"");
    EXPECT_EQ(SenseString(nullptr, x.id), L"");
}

TEST(References, SubentrySensesFormTheirOwnGroupWithTheSubentryLemmaInFront)
{
    tsSenseTree x;
    tcSubentry* pSub = x.t.Subentry(x.pTo, L"to go");
    tcNode* q1 = x.t.Sense(pSub);
    x.t.Sense(pSub);
    x.r->AddRefSense(x.id, x.s[0]->GetID(), 0);
    x.r->AddRefSense(x.id, q1->GetID(), 0);
    // The entry's group "1" comes first; the subentry's group "1" is then
    // put after " to go " and the suffix, and the whole gets the entry's
    // blank and suffix in front.
    EXPECT_EQ(SenseString(x.r, x.id, L":"), L" : to go :11");
}

// ---------------------------------------------------------------------------
// Section cache

TEST(RefCache, RebuildsOnlyWhenAskedAndClearsTargetsOnFullRebuild)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcReferences* r1 = t.Refs(a);
    r1->AddRefEntry(b->GetID(), 0);
    tcLanguage* s = t.apSections[0];
    // No flag is set by hand here: a new section is collected at its first rebuild.
    tRebuildRefCache(s);
    EXPECT_EQ(s->m_apRefCache, std::vector<tcReferences*>{r1});
    EXPECT_FALSE(s->m_bRebuildRefCache);

    // AddChildLast does not mark the section, so r2 stays out of the list until a flag is set.
    tcReferences* r2 = t.Refs(b);
    tRebuildRefCache(s); // both flags clear: unchanged
    EXPECT_EQ(s->m_apRefCache.size(), 1u);

    // Puts a target in the cache, which tells the two kinds of rebuild apart: recollecting keeps
    // it, a full rebuild drops it.
    ASSERT_EQ(r1->GetRefEntry(0), b);
    s->m_bRecollectRefCache = true;
    tRebuildRefCache(s);
    EXPECT_EQ(s->m_apRefCache, (std::vector<tcReferences*>{r1, r2}));
    EXPECT_EQ(r1->GetRefRecords()[0].pEntryRef, b); // recollecting keeps targets
    EXPECT_FALSE(s->m_bRecollectRefCache);

    tRebuildRefCache(s, true);
    EXPECT_EQ(r1->GetRefRecords()[0].pEntryRef, nullptr);
    EXPECT_EQ(s->m_apRefCache.size(), 2u);

    // A null section is accepted and does nothing.
    tRebuildRefCache(nullptr, true);
}

// ---------------------------------------------------------------------------
// Referrer look-ups

TEST(RefLookUps, LemmaReferrersOfTheOwnSectionOncePerRecord)
{
    tcRefTree t;
    tcEntry* e = t.Entry(0, L"e");
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* other = t.Entry(1, L"x");
    tcReferences* r = t.Refs(a);
    r->AddRefEntry(e->GetID(), 0);
    // A second record for the same entry in the same node. The result has one element per record,
    // so r is found twice.
    r->AddRefEntry(e->GetID(), 1);
    tcReferences* rOther = t.Refs(other);
    rOther->AddRefEntry(e->GetID(), 0);

    // A filled vector shows that matches are appended. The node of the other section appears once,
    // from this line, since just e's own section is searched.
    std::vector<tcReferences*> out{rOther};
    LemmaFindReferrers(e, out);
    EXPECT_EQ(out, (std::vector<tcReferences*>{rOther, r, r}));

    std::vector<tcReferences*> none;
    LemmaFindReferrers(nullptr, none);
    // An entry outside any section has no cache to search and gives no result, like null.
    tcEntry loose;
    LemmaFindReferrers(&loose, none);
    EXPECT_TRUE(none.empty());
}

TEST(RefLookUps, ListedDictionaryNameSearchesEverySectionExactNameOnly)
{
    tcRefTree t;
    t.pRoot->SetAttributeSByID(1, L"Bilingual");
    tcEntry* e = t.Entry(0, L"e");
    tcEntry* x = t.Entry(1, L"x");
    tcEntry* y = t.Entry(0, L"y");
    tcReferences* rX = t.Refs(x);
    rX->AddRefEntry(e->GetID(), 0);
    tcReferences* rY = t.Refs(y);
    rY->AddRefEntry(e->GetID(), 0);

    const auto saved = g_asRefsToAllSectionsNames;
    // Differs from the dictionary's name in case alone. That is no match, so the search stays in
    // e's own section and finds rY but not rX.
    g_asRefsToAllSectionsNames = {L"bilingual"};
    std::vector<tcReferences*> out;
    LemmaFindReferrers(e, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{rY});

    // A match at any place in the list is enough, here the second name.
    g_asRefsToAllSectionsNames = {L"Other", L"Bilingual"};
    out.clear();
    LemmaFindReferrers(e, out);
    EXPECT_EQ(out, (std::vector<tcReferences*>{rY, rX})); // sections in root order
    // The list is global, so it is restored for the tests that follow.
    g_asRefsToAllSectionsNames = saved;
}

TEST(RefLookUps, LemmaReferrersSeeNewReferencesOnlyAfterTheCacheIsMarked)
{
    tcRefTree t;
    tcEntry* e = t.Entry(0, L"e");
    tcEntry* a = t.Entry(0, L"a");
    std::vector<tcReferences*> out;
    // This look-up builds the cache while there is nothing to find. The node added next is
    // therefore missing from it until the flag below is set.
    LemmaFindReferrers(e, out);
    EXPECT_TRUE(out.empty());
    tcReferences* r = t.Refs(a);
    r->AddRefEntry(e->GetID(), 0);
    t.apSections[0]->m_bRebuildRefCache = true;
    LemmaFindReferrers(e, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{r});
}

TEST(RefLookUps, SenseReferrersOfTheOwnSectionOncePerMatch)
{
    tcRefTree t;
    tcEntry* e = t.Entry(0, L"e");
    tcNode* s = t.Sense(e);
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* x = t.Entry(1, L"x");
    tcReferences* r = t.Refs(a);
    r->AddRefSense(e->GetID(), s->GetID(), 0);
    // The same sense twice in one record counts as two matches. The node in the other section is
    // not searched.
    r->AddRefSense(e->GetID(), s->GetID(), 0);
    tcReferences* rX = t.Refs(x);
    rX->AddRefSense(e->GetID(), s->GetID(), 0);
    std::vector<tcReferences*> out;
    SenseFindReferrers(s, out);
    EXPECT_EQ(out, (std::vector<tcReferences*>{r, r}));
}

TEST(RefLookUps, ReferredEntriesFollowChainsAndCyclesOnce)
{
    tcRefTree t;
    tcEntry* A = t.Entry(0, L"A");
    tcEntry* B = t.Entry(0, L"B");
    tcEntry* C = t.Entry(0, L"C");
    tcEntry* D = t.Entry(1, L"D");
    tcEntry* S = t.Entry(0, L"S");
    t.Refs(A)->AddRefEntry(B->GetID(), 0);
    tcReferences* rB = t.Refs(B);
    rB->AddRefEntry(A->GetID(), 0);
    rB->AddRefEntry(C->GetID(), 0);
    rB->AddRefEntry(9999u, 0); // unresolvable: contributes nothing
    // This reference hangs on a sense of C, so the search has to look below an entry and not just
    // at its direct children. D is in the other section and is still reached.
    t.Refs(t.Sense(C))->AddRefEntry(D->GetID(), 0);
    t.Refs(S)->AddRefEntry(S->GetID(), 0);

    std::vector<tcEntry*> out;
    tEntryFindReferred(A, out);
    // The walk goes depth first: A leads to B, B leads back to A and then to C, and C leads to D.
    // The start entry is listed because the cycle refers to it, and it is not followed a second
    // time.
    EXPECT_EQ(out, (std::vector<tcEntry*>{B, A, C, D}));

    out.clear();
    tEntryFindReferred(S, out);
    EXPECT_EQ(out, std::vector<tcEntry*>{S});

    // An entry that is already in the output counts as visited. B is all that A refers to, so the
    // search ends there and adds nothing.
    out = {B};
    tEntryFindReferred(A, out);
    EXPECT_EQ(out, std::vector<tcEntry*>{B});

    out.clear();
    tGetReferencedLemmas(rB, out);
    // Starting from B's node, A comes first and is followed to B before C gets its turn; a
    // breadth-first walk would give A, C, B, D.
    EXPECT_EQ(out, (std::vector<tcEntry*>{A, B, C, D}));
}

TEST(RefLookUps, ReferredEntriesOfAVeryLongChainNeedNoDeepStack)
{
    tcRefTree t(1);
    // Large enough that a search with one nested call per entry would risk running out of stack.
    const int n = 200000;
    std::vector<tcEntry*> a;
    a.reserve(n);
    for (int i = 0; i < n; ++i)
        a.push_back(t.Entry(0, L"e"));
    for (int i = 0; i + 1 < n; ++i)
    {
        tcReferences* r = t.Refs(a[i]);
        r->AddRefEntry(a[i + 1]->GetID(), 0);
        // Sets the target in advance, so the walk need not search the section for each of the
        // 199,999 references.
        r->SetResolvedRefEntry(0, a[i + 1]);
    }
    std::vector<tcEntry*> out;
    tEntryFindReferred(a[0], out);
    // Every entry but the first is referred to, which makes n - 1.
    ASSERT_EQ(out.size(), static_cast<size_t>(n - 1));
    EXPECT_EQ(out.front(), a[1]);
    EXPECT_EQ(out.back(), a[n - 1]);
}

TEST(RefLookUps, DocumentPropertyWidensTheSearchToEverySection)
{
    tcDocument doc;
    doc.CreateDoc(L"Dictionary");
    tcRefTree t(3);
    t.pRoot->SetDoc(&doc);
    tcEntry* e = t.Entry(1, L"e");
    tcEntry* x = t.Entry(2, L"x");
    tcEntry* y = t.Entry(0, L"y");
    tcReferences* rX = t.Refs(x);
    rX->AddRefEntry(e->GetID(), 0);
    tcReferences* rY = t.Refs(y);
    rY->AddRefEntry(e->GetID(), 0);

    std::vector<tcReferences*> out;
    LemmaFindReferrers(e, out);
    // Section 1 holds e itself and no references; both referrers are in other sections.
    EXPECT_TRUE(out.empty()); // a bilingual dictionary without the property

    doc.GetProperties()->SetProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllSections", L"1");
    LemmaFindReferrers(e, out);
    // Y was given its reference last but is in section 0, so it comes before x of section 2.
    EXPECT_EQ(out, (std::vector<tcReferences*>{rY, rX})); // sections in root order

    // Resolution scans the other sections whatever the property says.
    EXPECT_EQ(rX->GetRefEntry(0), e);
    // The tree and the document are separate objects that are destroyed one after the other, so
    // the link is cut while both exist.
    t.pRoot->SetDoc(nullptr);
}

TEST(References, ExportLeavesOutReferencesToExcludedEntries)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcEntry* c = t.Entry(1, L"c");
    tcReferences* r = t.Refs(a);
    r->AddRefSense(b->GetID(), 0, 0);
    r->AddRefSense(c->GetID(), 0, 0);
    tcExclusionHelper ex;
    ex.ExcludeEntry(b);
    std::vector<int> aIncluded;
    // The result holds positions of records, not entry IDs. Record 0 names the excluded b, so
    // position 1 remains.
    ex.CalculateIncludedRefs(r, aIncluded);
    EXPECT_EQ(aIncluded, std::vector<int>({1}));
}

// ---------------------------------------------------------------------------
// Referrer index: look-ups answer exactly what a scan of the caches answers

namespace
{
// The look-up as a plain scan of the searched sections' caches: the
// reference the index is held to.
std::vector<tcReferences*> ScanReferrers(tcEntry* pEntry, bool bAllSections)
{
    std::vector<tcReferences*> aOut;
    // The cast needs the entry to be a direct child of its section, as the entries of tcRefTree
    // are.
    auto* pSection = static_cast<tcLanguage*>(pEntry->GetParent());
    std::vector<tcLanguage*> apSections;
    if (bAllSections)
    {
        for (tcNode* p : pSection->GetParent()->GetChildren())
            if (p && p->IsClass(NODE_SECTION))
                apSections.push_back(static_cast<tcLanguage*>(p));
    }
    else
        apSections.push_back(pSection);
    for (tcLanguage* pT : apSections)
    {
        // With false the cache is rebuilt only if the section is marked. The scan thus reads the
        // same cache state as the look-up it is compared with and does not hide a missing mark.
        tRebuildRefCache(pT, false);
        // Adds the node once per matching record, because the look-ups do the same; a node with
        // two records for the entry counts twice.
        for (tcReferences* pRefs : pT->m_apRefCache)
            for (const tcRef& r : pRefs->GetRefRecords())
                if (r.idEntry == pEntry->GetID())
                    aOut.push_back(pRefs);
    }
    return aOut;
}

std::vector<tcEntry*> AllEntries(tcRefTree& t)
{
    std::vector<tcEntry*> a;
    // Goes through the direct children of each section, so subentries are left out.
    for (tcLanguage* s : t.apSections)
        for (tcNode* p : s->GetChildren())
            if (p && p->IsKindOfClass(NODE_ENTRY))
                a.push_back(static_cast<tcEntry*>(p));
    return a;
}

// Every entry's referrers, looked up twice (the second look-up answers
// from the index, since nothing changed in between), against the scan.
void ExpectIndexAgreesWithScan(tcRefTree& t, bool bAllSections, const char* sCase)
{
    const std::vector<tcEntry*> apEntries = AllEntries(t);
    // All entries are looked up before the second pass begins, so that pass meets an index that is
    // already complete.
    for (int nPass = 0; nPass < 2; ++nPass)
        for (tcEntry* e : apEntries)
        {
            std::vector<tcReferences*> out;
            LemmaFindReferrers(e, out);
            EXPECT_EQ(out, ScanReferrers(e, bAllSections)) << sCase << ", pass " << nPass << ", entry "
                                                           << e->GetID();
        }
    for (tcLanguage* s : t.apSections)
    {
        // In a section without children no entry was looked up, so its index need not have been
        // built.
        if (s->GetNumChildren() > 0)
        {
            EXPECT_TRUE(tReferrerIndexIsCurrent(s)) << sCase;
        }
    }
}
}

TEST(ReferrerIndex, AnswersWhatTheScanAnswersForEveryKindOfDocument)
{
    // The cases build with plain function pointers, so the lambdas can't capture anything and get
    // the tree and entries as arguments.
    struct tsCase
    {
        const char* sName;
        bool bAllSections;
        // Builds references on entries e[0..5] (e[0..3] in section 0).
        void (*fnBuild)(tcRefTree& t, std::vector<tcEntry*>& e);
    };
    const tsCase aCases[] = {
        {"no references", false, [](tcRefTree&, std::vector<tcEntry*>&) {}},
        {"a reference to itself", false,
         [](tcRefTree& t, std::vector<tcEntry*>& e) { t.Refs(e[0])->AddRefEntry(e[0]->GetID(), 0); }},
        {"several records of several nodes name one entry", false,
         [](tcRefTree& t, std::vector<tcEntry*>& e) {
             // Entry e[0] gets five matches in this case: two from r1, one from r2 two senses
             // deep, and two from r3 inside a subentry.
             tcReferences* r1 = t.Refs(e[1]);
             r1->AddRefEntry(e[0]->GetID(), 0);
             r1->AddRefEntry(e[2]->GetID(), 0);
             r1->AddRefEntry(e[0]->GetID(), 1);
             tcReferences* r2 = t.Refs(t.Sense(t.Sense(e[3])));
             r2->AddRefEntry(e[0]->GetID(), 0);
             tcReferences* r3 = t.Refs(t.Subentry(e[2], L"sub"));
             // Creates a record for e[0] through a sense. The next line then adds a second record,
             // since AddRefEntry does not look for an existing one.
             r3->AddRefSense(e[0]->GetID(), 5, 0);
             r3->AddRefEntry(e[0]->GetID(), 0);
             t.Refs(e[2]); // an empty one
         }},
        {"references between sections, every section searched", true,
         [](tcRefTree& t, std::vector<tcEntry*>& e) {
             // In this case the entries of both sections refer to one another, so a result has to
             // join matches from more than one section's cache.
             t.Refs(e[4])->AddRefEntry(e[0]->GetID(), 0);
             t.Refs(e[0])->AddRefEntry(e[5]->GetID(), 0);
             t.Refs(e[1])->AddRefEntry(e[0]->GetID(), 0);
             t.Refs(e[5])->AddRefEntry(e[4]->GetID(), 0);
         }},
        {"references between sections, own section searched", false,
         [](tcRefTree& t, std::vector<tcEntry*>& e) {
             // The same kind of reference as above, but without the property: the one from section
             // 1 must not be found, the one from e[1] must.
             t.Refs(e[4])->AddRefEntry(e[0]->GetID(), 0);
             t.Refs(e[1])->AddRefEntry(e[0]->GetID(), 0);
         }},
        {"a record to an entry that does not exist", false,
         [](tcRefTree& t, std::vector<tcEntry*>& e) { t.Refs(e[1])->AddRefEntry(99999u, 0); }},
    };
    for (const tsCase& c : aCases)
    {
        tcDocument doc;
        doc.CreateDoc(L"Dictionary");
        tcRefTree t;
        t.pRoot->SetDoc(&doc);
        // Set before the first look-up, since the property decides which sections are searched.
        if (c.bAllSections)
            doc.GetProperties()->SetProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllSections", L"1");
        std::vector<tcEntry*> e;
        for (const wchar_t* s : {L"a", L"b", L"c", L"d"})
            e.push_back(t.Entry(0, s));
        // These two become e[4] and e[5], the entries of section 1 on which the cross-section
        // cases depend.
        e.push_back(t.Entry(1, L"x"));
        e.push_back(t.Entry(1, L"y"));
        c.fnBuild(t, e);
        ExpectIndexAgreesWithScan(t, c.bAllSections, c.sName);
        t.pRoot->SetDoc(nullptr);
    }
}

TEST(ReferrerIndex, EveryChangeOfRecordsShowsAtTheNextLookUp)
{
    // Each mutator applied to a node whose records the index already holds.
    struct tsCase
    {
        const char* sName;
        void (*fnChange)(tcReferences* r, std::vector<tcEntry*>& e);
    };
    const tsCase aCases[] = {
        {"AddRefEntry by entry", [](tcReferences* r, std::vector<tcEntry*>& e) { r->AddRefEntry(e[2], 0); }},
        {"AddRefEntry by ID", [](tcReferences* r, std::vector<tcEntry*>& e) { r->AddRefEntry(e[2]->GetID(), 0); }},
        {"AppendRefRecord",
         [](tcReferences* r, std::vector<tcEntry*>& e) {
             tcRef rec;
             rec.idEntry = e[2]->GetID();
             r->AppendRefRecord(rec);
         }},
        {"AddRefSense of a new record",
         [](tcReferences* r, std::vector<tcEntry*>& e) { r->AddRefSense(e[2]->GetID(), 7, 0); }},
        {"SetRefEntry", [](tcReferences* r, std::vector<tcEntry*>& e) { r->SetRefEntry(0, e[2]); }},
        {"RemoveRefEntryByIndex", [](tcReferences* r, std::vector<tcEntry*>&) { r->RemoveRefEntryByIndex(0); }},
        {"RemoveRefEntry", [](tcReferences* r, std::vector<tcEntry*>& e) { r->RemoveRefEntry(e[0]->GetID()); }},
        {"MoveD", [](tcReferences* r, std::vector<tcEntry*>& e) { r->MoveD(e[0]->GetID()); }},
        {"MoveU", [](tcReferences* r, std::vector<tcEntry*>& e) { r->MoveU(e[1]->GetID()); }},
        {"AddRefSenseOnce, SetRefSenseID, sense removals, types",
         [](tcReferences* r, std::vector<tcEntry*>& e) {
             // Each sense is removed before the next one is added, so slot 0 exists whenever a
             // call names it. The last call turns record 1 from b to c and so changes which entry
             // is referred to.
             r->AddRefSenseOnce(e[0]->GetID(), 8);
             r->SetRefSenseID(e[0]->GetID(), 0, 9);
             r->RemoveRefSense(9);
             r->AddRefSense(e[0]->GetID(), 10, 2);
             r->RemoveRefSenseByIndex(e[0]->GetID(), 0);
             r->AddRefSense(e[0]->GetID(), 11, 2);
             r->RemoveRefSenseAt(0, 0);
             r->SetRefType(e[0]->GetID(), 3);
             r->SetRefTypeByIndex(1, 4);
             r->SetRefEntry(1, e[2]);
         }},
    };
    for (const tsCase& c : aCases)
    {
        tcRefTree t;
        std::vector<tcEntry*> e{t.Entry(0, L"a"), t.Entry(0, L"b"), t.Entry(0, L"c"), t.Entry(0, L"d")};
        // The changed node has a record for a, then one for b. That order lets MoveD move the
        // first and MoveU the second, and leaves c free as a new target.
        tcReferences* r = t.Refs(e[3]);
        r->AddRefEntry(e[0]->GetID(), 0);
        r->AddRefEntry(e[1]->GetID(), 0);
        t.Refs(e[2])->AddRefEntry(e[0]->GetID(), 0);
        // Builds the index before the change; without it the check after the change would hold for
        // every mutator.
        ExpectIndexAgreesWithScan(t, false, c.sName);
        ASSERT_TRUE(tReferrerIndexIsCurrent(t.apSections[0])) << c.sName;
        c.fnChange(r, e);
        // Checked before the next look-up, which builds the index again. Moves count as changes
        // too, although the node names the same entries afterwards.
        EXPECT_FALSE(tReferrerIndexIsCurrent(t.apSections[0])) << c.sName;
        ExpectIndexAgreesWithScan(t, false, c.sName);
    }
}

TEST(ReferrerIndex, ARebuiltCacheOrADestroyedNodeRetiresTheIndex)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcEntry* c = t.Entry(0, L"c");
    tcReferences* r1 = t.Refs(b);
    r1->AddRefEntry(a->GetID(), 0);
    ExpectIndexAgreesWithScan(t, false, "start");
    ASSERT_TRUE(tReferrerIndexIsCurrent(t.apSections[0]));

    // A node the cache does not hold yet shows once the cache is marked.
    tcReferences* r2 = t.Refs(c);
    r2->AddRefEntry(a->GetID(), 0);
    // Adding the node did not put it into the cached list. The index covers what that list holds,
    // so the section has to be collected again first.
    t.apSections[0]->m_bRecollectRefCache = true;
    std::vector<tcReferences*> out;
    LemmaFindReferrers(a, out);
    EXPECT_EQ(out, (std::vector<tcReferences*>{r1, r2}));
    ExpectIndexAgreesWithScan(t, false, "recollected");

    // Destroying a cached node counts as a change of records.
    ASSERT_TRUE(tReferrerIndexIsCurrent(t.apSections[0]));
    // The node is deleted directly, without being removed by way of its entry or section.
    delete r1;
    EXPECT_FALSE(tReferrerIndexIsCurrent(t.apSections[0]));
    // Marked before the look-up, so that the section is collected afresh without the deleted node.
    t.apSections[0]->m_bRebuildRefCache = true;
    out.clear();
    LemmaFindReferrers(a, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{r2});
}

TEST(ReferrerIndex, ScriptDeletionOfAReferencedEntryLeavesNoStaleReferrer)
{
    tcDocument doc;
    doc.CreateDoc(L"Dictionary");
    tcRefTree t;
    t.pRoot->SetDoc(&doc);
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    tcEntry* c = t.Entry(0, L"c");
    // The entry to be deleted is a referrer of a as well as a target of c, so its removal touches
    // both directions.
    t.Refs(b)->AddRefEntry(a->GetID(), 0);
    tcReferences* rC = t.Refs(c);
    rC->AddRefEntry(a->GetID(), 0);
    rC->AddRefEntry(b->GetID(), 0);
    ExpectIndexAgreesWithScan(t, false, "before");
    ASSERT_TRUE(tDeleteEntry(t.apSections[0], b, true));
    ExpectIndexAgreesWithScan(t, false, "after the script's deletion");
    std::vector<tcReferences*> out;
    LemmaFindReferrers(a, out);
    // The node inside b is gone from the result, and c's node stays although it also has a record
    // for the deleted b.
    EXPECT_EQ(out, std::vector<tcReferences*>{rC});
    // With a document the test does not delete b itself; it clears the document's deleted nodes
    // while the tree is still linked to it.
    doc.ClearDeleted();
    t.pRoot->SetDoc(nullptr);
}

TEST(RefCache, ParallelCollectionEqualsTheSerialOneOnABigSection)
{
    tcRefTree t(1);
    tcLanguage* s = t.apSections[0];
    std::vector<tcEntry*> apEntries;
    for (int i = 0; i < 20000; ++i)
        apEntries.push_back(t.Entry(0, (L"e" + std::to_wstring(i)).c_str()));
    // Cross-reference nodes at every depth, some inside others, some
    // entries with many and long runs without any.
    unsigned x = 12345;
    // A linear congruential generator with a fixed start, so each run builds the same tree.
    // Unsigned overflow wraps by definition. The users shift right by 8 because the low bits of
    // such a generator repeat after short periods.
    auto next = [&x] { return x = x * 1103515245u + 12345u; };
    for (int i = 0; i < 6000; ++i)
    {
        tcEntry* e = apEntries[(next() >> 8) % apEntries.size()];
        // This entry never gets a reference node of its own, though it may still be the target of
        // one.
        if (e == apEntries[10000])
            continue;
        tcNode* pAt = e;
        const unsigned nDepth = (next() >> 8) % 4;
        // Depth is 0 to 3 and the second level is a subentry, so the deepest nodes sit in a sense
        // in a subentry in a sense.
        for (unsigned d = 0; d < nDepth; ++d)
            pAt = d == 1 ? static_cast<tcNode*>(t.Subentry(pAt, L"s")) : t.Sense(pAt);
        tcReferences* r = t.Refs(pAt);
        r->AddRefEntry(apEntries[(next() >> 8) % apEntries.size()], 0);
        // Every seventh pass puts a node inside another one, so collection must go on below a node
        // it has already found.
        if (i % 7 == 0)
            t.Refs(r)->AddRefEntry(apEntries[0], 0);
    }
    for (int i = 0; i < 1000; ++i) // a long run without any at the end
        t.Sense(t.Entry(0, L"z"));

    // The returned entries are dropped; the calls are made to fill the cached targets in the
    // records.
    auto resolveAll = [&] {
        for (tcReferences* r : s->m_apRefCache)
            for (unsigned i = 0; i < r->GetNumRefEntries(); ++i)
                r->GetRefEntry(static_cast<int>(i));
    };
    auto anyResolved = [&] {
        for (tcReferences* r : s->m_apRefCache)
            for (const tcRef& rec : r->GetRefRecords())
                if (rec.pEntryRef)
                    return true;
        return false;
    };
    // One walker gives the serial result that the parallel runs are compared with.
    tRebuildRefCacheWith(s, true, 1);
    const std::vector<tcReferences*> aSerial = s->m_apRefCache;
    // The 6,000 passes give one node each and up to 858 a nested one as well, less the few passes
    // that are skipped.
    ASSERT_GT(aSerial.size(), 6000u);
    std::vector<tcNode*> aWalk;
    s->FindDescendantsOfClassKind(NODE_REFERENCES, aWalk);
    // Must hold before the next line: std::equal takes its length from the first range and would
    // read past the end of a shorter second one.
    ASSERT_EQ(aWalk.size(), aSerial.size());
    EXPECT_TRUE(std::equal(aWalk.begin(), aWalk.end(), aSerial.begin()));

    for (unsigned nWalkers : {2u, 3u, 8u})
    {
        // Targets have to be cached before each forced rebuild, or there would be nothing for it
        // to forget.
        resolveAll();
        ASSERT_TRUE(anyResolved());
        tRebuildRefCacheWith(s, true, nWalkers);
        EXPECT_EQ(s->m_apRefCache, aSerial) << nWalkers << " walkers";
        EXPECT_FALSE(anyResolved()) << "a forced rebuild forgets every target, " << nWalkers << " walkers";

        // Resolved again, because the rebuild above cleared the targets that this step has to
        // keep.
        resolveAll();
        s->m_bRecollectRefCache = true;
        tRebuildRefCacheWith(s, false, nWalkers);
        EXPECT_EQ(s->m_apRefCache, aSerial);
        EXPECT_TRUE(anyResolved()) << "recollecting keeps targets";

        // The flag must have the same effect as the forced rebuild above, though the argument is
        // false this time.
        s->m_bRebuildRefCache = true;
        tRebuildRefCacheWith(s, false, nWalkers);
        EXPECT_EQ(s->m_apRefCache, aSerial);
        EXPECT_FALSE(anyResolved()) << "a flagged rebuild forgets every target";
    }
    // The default rebuild gives the same.
    tRebuildRefCache(s, true);
    EXPECT_EQ(s->m_apRefCache, aSerial);
}

TEST(RefCache, SubtreesAttachedOrDetachedOutsideTheMarkingPathsMarkTheCache)
{
    tcRefTree t;
    tcLanguage* s = t.apSections[0];
    tcEntry* a = t.Entry(0, L"a");
    std::vector<tcReferences*> out;
    // Brings the cache up to date and clears the flags, so a later mark comes from the operations
    // under test.
    LemmaFindReferrers(a, out);
    ASSERT_TRUE(out.empty());

    // An entry built outside the tree, then inserted.
    auto* pNew = new tcEntry;
    pNew->SetElement(t.pEntryT, true);
    pNew->SetID(5000);
    tcReferences* r = t.Refs(t.Sense(pNew));
    r->AddRefEntry(a->GetID(), 0);
    // Unlike AddChildLast, InsertEntry has to notice the reference node inside the new entry, here
    // below a sense, and mark the section itself.
    s->InsertEntry(pNew);
    LemmaFindReferrers(a, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{r}) << "inserted";

    // A move inside the section (a changed headword) marks nothing.
    EXPECT_FALSE(s->m_bRecollectRefCache);
    std::vector<tcEntry*> aChanged;
    // The entry stays in the section with the same nodes, so the cached list remains right and a
    // new collection would be wasted work.
    s->OnLemmaSignChanged(pNew, aChanged);
    EXPECT_FALSE(s->m_bRecollectRefCache);

    // Taken out again.
    s->RemoveLemma(pNew);
    out.clear();
    LemmaFindReferrers(a, out);
    EXPECT_TRUE(out.empty()) << "removed";
    // RemoveLemma takes the entry out and leaves it to the caller to delete.
    delete pNew;

    // An entry without any leaves the cache alone.
    auto* pPlain = new tcEntry;
    pPlain->SetElement(t.pEntryT, true);
    s->InsertEntry(pPlain);
    // The mark depends on what the entry holds: without reference nodes neither insertion nor
    // removal asks for a new collection.
    EXPECT_FALSE(s->m_bRecollectRefCache);
    s->RemoveLemma(pPlain);
    EXPECT_FALSE(s->m_bRecollectRefCache);
    delete pPlain;

    std::vector<tcEntry*> apBatch;
    for (unsigned id : {5001u, 5002u})
    {
        auto* e = new tcEntry;
        e->SetElement(t.pEntryT, true);
        e->SetID(id);
        apBatch.push_back(e);
    }
    // The second entry alone has references, so checking just the first one of the batch would
    // miss them.
    tcReferences* r2 = t.Refs(apBatch[1]);
    r2->AddRefEntry(a->GetID(), 0);
    s->InsertEntries(apBatch);
    out.clear();
    LemmaFindReferrers(a, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{r2}) << "inserted in a batch";
}

TEST(RefCache, ScriptDeletionWithoutADocumentForgetsTheEntrysOwnReferences)
{
    tcRefTree t;
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    t.Refs(b)->AddRefEntry(a->GetID(), 0);
    std::vector<tcReferences*> out;
    LemmaFindReferrers(a, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_TRUE(tDeleteEntry(t.apSections[0], b, true));
    // The list is read directly, before any look-up could rebuild it, so the deletion itself must
    // have dropped b's node.
    EXPECT_TRUE(t.apSections[0]->m_apRefCache.empty());
    out.clear();
    LemmaFindReferrers(a, out);
    EXPECT_TRUE(out.empty());
    // Without a document the deleted entry is detached but not freed, so the test does it.
    delete b;
}

TEST(RefCache, ReferencesParsedFromXMLIntoAnEntryAreListed)
{
    tcDocument doc;
    doc.CreateDoc(L"Dictionary");
    tcRefTree t;
    // The parser looks targets up under the document's root.
    tcNode* pDocRoot = doc.GetDocumentRoot();
    doc.SetDocumentRoot(t.pRoot);
    tcEntry* a = t.Entry(0, L"a");
    tcEntry* b = t.Entry(0, L"b");
    std::vector<tcReferences*> out;
    // Builds the cache while b has no references; the parser has to mark the section for the later
    // look-up to find the new node.
    LemmaFindReferrers(a, out);
    ASSERT_TRUE(out.empty());
    // The target's ID is written into the XML at run time, as the tree assigns it.
    const std::wstring sXML = L"<Refs><reflemma lemmaid=\"" + std::to_wstring(a->GetID()) +
                              L"\" type=\"0\"></reflemma></Refs>";
    ASSERT_TRUE(b->ParseXML(wxString(sXML), &doc, -1, nullptr));
    std::vector<tcNode*> apParsed;
    b->FindDescendantsOfClassKind(NODE_REFERENCES, apParsed);
    ASSERT_EQ(apParsed.size(), 1u);
    LemmaFindReferrers(a, out);
    EXPECT_EQ(out, std::vector<tcReferences*>{static_cast<tcReferences*>(apParsed[0])});
    // From here on, document and tree again have a root each, so neither destroys the other's
    // nodes.
    doc.SetDocumentRoot(pDocRoot);
    t.pRoot->SetDoc(nullptr);
}
