#include "ScriptTestSupport.h"

#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkLanguage.h"
#include "model/vkRefCache.h"
#include "scripting/vkScripts.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qscript;

namespace
{
struct tsAsked
{
    std::wstring sText, sTitle;
    long nStyle;
};

// Answers every question with nAnswer and keeps what was asked; the
// catalogue's English texts are loaded, as the program loads them.
struct tcAnswerer
{
    std::vector<tsAsked> aAsked;
    explicit tcAnswerer(int nAnswer)
    {
        static bool bLoaded = false;
        if (!bLoaded)
        {
            std::wstring sPath = tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang");
            g_LocEngine.LoadLocStrings(sPath.c_str(), true, false);
            bLoaded = true;
        }
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this, nAnswer](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
            aAsked.push_back({sText, sTitle, nStyle});
            return nAnswer;
        });
    }
};

std::vector<int> HomNums(const std::vector<tcEntry*>& a)
{
    std::vector<int> n;
    for (tcEntry* e : a)
        n.push_back(e->GetHomNum());
    return n;
}
}

TEST(DeleteEntry, ConfirmedWithoutReferrers)
{
    tcTermbase t;
    tcAnswerer ask(wxYES);
    tcEntry* pDog = t.Lemma(L"dog");
    tcEntry* pCat = t.Lemma(L"cat");
    tcReferences* pOwn = t.Refs(pDog);
    pOwn->AddRefEntry(pCat->GetID(), 0);
    t.pSection->RebuildRefCache(true);
    ASSERT_EQ(t.pSection->m_apRefCache.size(), 1u);
    t.ClearChangeState();
    qdoc::tcEventRecorder rec({&Evt_EntryPreDelete});
    bool bDeleted = false;
    std::string sOut = CaptureOutput([&] { bDeleted = tDeleteEntry(t.pSection, pDog, false); });
    EXPECT_TRUE(bDeleted);
    ASSERT_EQ(ask.aAsked.size(), 1u);
    EXPECT_EQ(ask.aAsked[0].sText, L"Are you sure you want to delete the entry dog?");
    EXPECT_EQ(ask.aAsked[0].sTitle, L"Confirm");
    EXPECT_EQ(ask.aAsked[0].nStyle & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_TRUE(t.OnDeletedList(pDog));
    EXPECT_EQ(pDog->GetParent(), nullptr);
    EXPECT_EQ(qdoc::Listing(t.pSection), std::vector<std::wstring>{L"cat/0"});
    // The cache no longer holds the deleted entry's cross-reference node.
    EXPECT_FALSE(t.pSection->m_bRebuildRefCache);
    EXPECT_TRUE(t.pSection->m_apRefCache.empty());
    EXPECT_EQ(rec.aCalls, (std::vector<qdoc::tcEventRecorder::tsCall>{{L"Evt_EntryPreDelete", nullptr, pDog}}));
    EXPECT_NE(sOut.find("tDeleteEntry(" + std::to_string(pDog->GetID()) + ":dog)"), std::string::npos);
    EXPECT_NE(sOut.find("tDeleteEntry done"), std::string::npos);
    EXPECT_FALSE(t.doc.IsDirty());
}

TEST(DeleteEntry, DeclinedChangesNothing)
{
    tcTermbase t;
    tcAnswerer ask(wxNO);
    tcEntry* pDog = t.Lemma(L"dog", 1);
    tcEntry* pDog2 = t.Lemma(L"dog", 2);
    tcEntry* pCat = t.Lemma(L"cat");
    t.Refs(pCat)->AddRefEntry(pDog->GetID(), 0);
    t.pSection->RebuildRefCache(true);
    t.ClearChangeState();
    qdoc::tcEventRecorder rec({&Evt_EntryPreDelete});
    EXPECT_FALSE(tDeleteEntry(t.pSection, pDog, false));
    ASSERT_EQ(ask.aAsked.size(), 1u);
    EXPECT_EQ(ask.aAsked[0].sText, L"This entry is referred to by the following entries:\n\ncat\n\n"
                                   L"Their references to it will be removed. Delete the entry anyway?");
    EXPECT_TRUE(rec.aCalls.empty());
    EXPECT_EQ(qdoc::Listing(t.pSection), (std::vector<std::wstring>{L"cat/0", L"dog/1", L"dog/2"}));
    EXPECT_TRUE(static_cast<tcReferences*>(pCat->GetChild(0))->HasRefEntry(pDog->GetID()));
    EXPECT_FALSE(pCat->HasChanged() || pDog2->HasChanged());
    EXPECT_TRUE(t.doc.GetDeleted().empty());
    EXPECT_FALSE(tDeleteEntry(nullptr, pDog, true));
    EXPECT_FALSE(tDeleteEntry(t.pSection, nullptr, true));
}

TEST(DeleteEntry, NoConfirmRemovesEveryIncomingReference)
{
    for (bool bBatch : {false, true})
    {
        tcTermbase t;
        tcAnswerer ask(wxNO);
        if (bBatch)
            tPromptSetNoUserInteraction(true);
        tcEntry* pDog = t.Lemma(L"dog");
        tcEntry* pCat = t.Lemma(L"cat");
        tcEntry* pCow = t.Lemma(L"cow");
        tcEntry* pEel = t.Lemma(L"eel");
        tcReferences* r1 = t.Refs(pCat);
        r1->AddRefEntry(pDog->GetID(), 0);
        r1->AddRefEntry(pEel->GetID(), 0);
        tcReferences* r2 = t.Refs(pCow);
        r2->AddRefEntry(pDog->GetID(), 0);
        t.pSection->RebuildRefCache(true);
        t.ClearChangeState();
        std::string sOut;
        bool bDeleted = false;
        sOut = CaptureOutput([&] { bDeleted = tDeleteEntry(t.pSection, pDog, !bBatch); });
        EXPECT_TRUE(bDeleted);
        EXPECT_TRUE(ask.aAsked.empty());
        EXPECT_TRUE(MsgLines(sOut).empty()) << sOut;
        EXPECT_FALSE(r1->HasRefEntry(pDog->GetID()));
        EXPECT_TRUE(r1->HasRefEntry(pEel->GetID()));
        EXPECT_FALSE(r2->HasRefEntry(pDog->GetID()));
        EXPECT_TRUE(pCat->HasChanged());
        EXPECT_TRUE(pCow->HasChanged());
        EXPECT_FALSE(pEel->HasChanged());
        EXPECT_TRUE(t.OnDeletedList(pDog));
    }
}

TEST(DeleteEntry, RenumbersTheRemainingHomonyms)
{
    struct
    {
        std::vector<int> anHom;
        size_t nDelete;
        std::vector<int> anAfter;
    } aCases[] = {
        {{1, 2, 3}, 1, {1, 2}},
        {{1, 2, 3}, 0, {1, 2}},
        {{1, 2, 3}, 2, {1, 2}},
        {{1, 2}, 0, {0}},
        {{1, 2}, 1, {0}},
        {{0, 0, 0}, 1, {0, 0}},
        {{1, 3, 4}, 0, {1, 2}},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        std::vector<tcEntry*> apGroup;
        for (int n : c.anHom)
            apGroup.push_back(t.Lemma(L"run", n));
        tcEntry* pOther = t.Lemma(L"walk");
        t.ClearChangeState();
        tcEntry* pGone = apGroup[c.nDelete];
        ASSERT_TRUE(tDeleteEntry(t.pSection, pGone, true));
        apGroup.erase(apGroup.begin() + long(c.nDelete));
        EXPECT_EQ(HomNums(apGroup), c.anAfter);
        for (size_t i = 0; i < apGroup.size(); ++i)
        {
            const int nBefore = c.anHom[i < c.nDelete ? i : i + 1];
            EXPECT_EQ(apGroup[i]->HasChanged(), nBefore != c.anAfter[i]) << i;
        }
        EXPECT_FALSE(pOther->HasChanged());
    }
}

namespace
{
// A homonym document: each row is one entry (lemma, homonym number, part of
// speech, frequency, corpus marker, corpus form, notes, children).
struct tsRow
{
    const wchar_t* sLemma;
    int nHom;
    const wchar_t* sPOS;
    int nFreq;
    const wchar_t* sCorp;
    const wchar_t* sForm;
    const wchar_t* sNotes;
    const wchar_t* sChildren = L""; // "" none, "S" a sense, "R:text" a References node
    const wchar_t* sInitial = L"";
};

struct tcHomonymDoc : tcTermbase
{
    std::vector<tcEntry*> apEntries;
    explicit tcHomonymDoc(const std::vector<tsRow>& aRows)
    {
        for (const tsRow& r : aRows)
        {
            tcEntry* e = Lemma(r.sLemma, r.nHom, r.sPOS, r.nFreq, r.sCorp, r.sForm, r.sNotes);
            e->SetAttributeS(pInitial, r.sInitial);
            std::wstring s = r.sChildren;
            if (s == L"S")
                Sense(e, L"s");
            else if (s.rfind(L"R:", 0) == 0)
                Refs(e, s.substr(2).c_str());
            apEntries.push_back(e);
        }
        ClearChangeState();
    }
    // "lemma/hom pos freq [initial] {notes} (children)" per entry of the
    // section.
    std::vector<std::wstring> Rows()
    {
        std::vector<std::wstring> a;
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
        {
            tcEntry* e = pSection->GetEntry(i);
            std::wstring s = std::wstring(e->GetLemmaSign()) + L"/" + std::to_wstring(e->GetHomNum()) + L" " +
                             e->GetAttributePStrValue(pPOS) + L" " + std::to_wstring(e->GetAttributeI(pFreq)) +
                             L" [" + e->GetAttributePStrValue(pInitial) + L"] {" +
                             e->GetAttributePStrValue(pNotes) + L"}";
            for (tcNode* c : e->GetChildren())
                s += c->GetElement() == pRefs ? L" R:" + std::wstring(c->GetAttributePStrValue(pRefText))
                                              : L" " + std::wstring(c->GetElementName());
            a.push_back(s);
        }
        return a;
    }
    size_t Index(tcEntry* e) const
    {
        return size_t(std::find(apEntries.begin(), apEntries.end(), e) - apEntries.begin());
    }
};
}

TEST(CombineHomonyms, MergesBareCorpusEntriesIntoTheirPartOfSpeechTarget)
{
    struct
    {
        const char* sCase;
        std::vector<tsRow> aRows;
        std::vector<std::wstring> asAfter;
        std::vector<size_t> anRemoved; // rows taken out, in removal order
    } aCases[] = {
        {"a corpus entry merges into the other entry of its part of speech",
         {{L"run", 1, L"n", 4, L"", L"run", L""}, {L"run", 2, L"n", 10, L"[CORP2]", L"runs", L""}},
         {L"run/0 n 14 [runs <10>,run <4>] {}"},
         {1}},
        {"the older marker counts too; other texts do not",
         {{L"run", 1, L"n", 4, L"", L"run", L""},
          {L"run", 2, L"n", 1, L"[CORP]", L"ran", L""},
          {L"run", 3, L"n", 2, L"[corp2]", L"runs", L""}},
         {L"run/1 n 5 [run <4>,ran <1>] {}", L"run/2 n 2 [] {}"},
         {1}},
        {"targets per part of speech",
         {{L"set", 1, L"n", 3, L"", L"set", L""},
          {L"set", 2, L"v", 5, L"", L"set", L""},
          {L"set", 3, L"v", 7, L"[CORP2]", L"sets", L""},
          {L"set", 4, L"n", 1, L"[CORP2]", L"sets", L""}},
         {L"set/1 n 4 [set <3>,sets <1>] {}", L"set/2 v 12 [sets <7>,set <5>] {}"},
         {2, 3}},
        {"a corpus entry with a sense is a target, never merged",
         {{L"go", 1, L"v", 2, L"[CORP2]", L"goes", L"", L"S"}, {L"go", 2, L"v", 3, L"[CORP2]", L"went", L""}},
         {L"go/0 v 5 [went <3>,goes <2>] {} Sense"},
         {1}},
        {"a first corpus entry is the target until a later entry replaces it",
         {{L"do", 1, L"v", 1, L"[CORP2]", L"did", L""},
          {L"do", 2, L"v", 2, L"", L"do", L""},
          {L"do", 3, L"v", 3, L"[CORP2]", L"does", L""}},
         {L"do/1 v 1 [] {}", L"do/2 v 5 [does <3>,do <2>] {}"},
         {2}},
        {"notes: trimmed and joined; an empty merged note leaves the target's",
         {{L"be", 1, L"v", 1, L"", L"be", L" a "},
          {L"be", 2, L"v", 1, L"[CORP2]", L"is", L" b"},
          {L"ox", 1, L"n", 1, L"", L"ox", L" a "},
          {L"ox", 2, L"n", 1, L"[CORP2]", L"oxen", L"  "},
          {L"up", 1, L"n", 1, L"", L"up", L""},
          {L"up", 2, L"n", 1, L"[CORP2]", L"ups", L"c"}},
         {L"be/0 v 2 [be <1>,is <1>] {a|b}", L"ox/0 n 2 [ox <1>,oxen <1>] { a }", L"up/0 n 2 [up <1>,ups <1>] {c}"},
         {1, 3, 5}},
        {"corpus lists joined and sorted by their numbers, equal ones kept in order",
         {{L"cat", 1, L"n", 5, L"", L"cat", L"", L"", L"a <5>,b <2>,x"},
          {L"cat", 2, L"n", 9, L"[CORP2]", L"cats", L"", L"", L"c <3>,,d <2>"}},
         {L"cat/0 n 14 [cats <9>,a <5>,c <3>,b <2>,d <2>,x] {}"},
         {1}},
        {"only the merged entry has a corpus list",
         {{L"cow", 1, L"n", 5, L"", L"cow", L""},
          {L"cow", 2, L"n", 2, L"[CORP2]", L"cows", L"", L"", L"kine <7>"}},
         {L"cow/0 n 7 [kine <7>,cow <5>,cows <2>] {}"},
         {1}},
        {"cross-reference texts: (r3) arrives as (f4, r3)",
         {{L"ink", 1, L"n", 1, L"", L"ink", L"", L"R:(r1) see"},
          {L"ink", 2, L"n", 4, L"[CORP2]", L"inks", L"", L"R: (r3) (r5) "}},
         {L"ink/0 n 5 [inks <4>,ink <1>] {} R:(r1) see, (f4, r3) (f4, r5)"},
         {1}},
        {"a target without cross-references receives the node unchanged",
         {{L"oak", 1, L"n", 1, L"", L"oak", L""}, {L"oak", 2, L"n", 4, L"[CORP2]", L"oaks", L"", L"R:(r3)"}},
         {L"oak/0 n 5 [oaks <4>,oak <1>] {} R:(r3)"},
         {1}},
        {"a lone corpus entry gets its own corpus list and stays",
         {{L"elk", 0, L"n", 7, L"[CORP2]", L"elks", L""}, {L"emu", 0, L"n", 2, L"", L"emu", L""}},
         {L"elk/0 n 7 [elks <7>] {}", L"emu/0 n 2 [] {}"},
         {}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        tcHomonymDoc t(c.aRows);
        qdoc::tcEventRecorder rec({&Evt_EntryPreDelete, &Evt_LemmasResorted});
        ASSERT_TRUE(tCombineHomonyms(t.pSection, &t.doc));
        EXPECT_EQ(t.Rows(), c.asAfter);
        std::vector<size_t> anRemoved;
        for (const auto& call : rec.aCalls)
            if (std::get<0>(call) == L"Evt_EntryPreDelete")
                anRemoved.push_back(t.Index(static_cast<tcEntry*>(std::get<2>(call))));
        EXPECT_EQ(anRemoved, c.anRemoved);
        for (size_t n : c.anRemoved)
            EXPECT_TRUE(t.OnDeletedList(t.apEntries[n])) << n;
        EXPECT_EQ(t.doc.GetDeleted().size(), c.anRemoved.size());
        EXPECT_EQ(rec.Count(L"Evt_LemmasResorted"), 1);
        EXPECT_TRUE(t.doc.IsDirty());
    }
}

TEST(CombineHomonyms, MarksTargetsChangedAndAnnouncesThem)
{
    tcHomonymDoc t({{L"run", 1, L"n", 4, L"", L"run", L""},
                    {L"run", 2, L"n", 10, L"[CORP2]", L"runs", L""},
                    {L"elk", 0, L"n", 7, L"[CORP2]", L"elks", L""},
                    {L"emu", 0, L"n", 2, L"", L"emu", L""}});
    qdoc::tcEventRecorder rec({&Evt_EntryChanged});
    ASSERT_TRUE(tCombineHomonyms(t.pSection, &t.doc));
    // The lone entries are announced in section order, then the target.
    std::vector<void*> apChanged;
    for (const auto& call : rec.aCalls)
        apChanged.push_back(std::get<2>(call));
    EXPECT_EQ(apChanged, (std::vector<void*>{t.apEntries[2], t.apEntries[3], t.apEntries[0]}));
    EXPECT_TRUE(t.apEntries[0]->HasChanged());
    EXPECT_TRUE(t.apEntries[2]->HasChanged());
}

TEST(CombineHomonyms, NullArgumentsAndAMissingSchemaChangeNothingHarmful)
{
    tcHomonymDoc t({{L"run", 1, L"n", 4, L"", L"run", L""}, {L"run", 2, L"n", 10, L"[CORP2]", L"runs", L""}});
    EXPECT_FALSE(tCombineHomonyms(nullptr, &t.doc));
    EXPECT_FALSE(tCombineHomonyms(t.pSection, nullptr));
    // Without the corpus marker nothing counts as a corpus entry.
    t.pCorp->SetName(L"CorpusMarker");
    ASSERT_TRUE(tCombineHomonyms(t.pSection, &t.doc));
    EXPECT_EQ(t.pSection->GetNumEntries(), 2);
    EXPECT_TRUE(t.doc.GetDeleted().empty());
}

TEST(CombineHomonyms, AComparisonThatGroupsDifferentTextsMergesEachEntryOnce)
{
    // Without a sort method every headword compares equal to every other,
    // so the whole section is one homonym group, met once per text.
    tcTermbase t;
    t.pSection->SetSortMethod(nullptr);
    tcEntry* pRun = t.Lemma(L"run", 0, L"n", 4, L"", L"run");
    tcEntry* pRuns = t.Lemma(L"run", 0, L"n", 2, L"[CORP2]", L"runs");
    tcEntry* pWalk = t.Lemma(L"walk", 0, L"n", 1, L"[CORP2]", L"walk");
    t.ClearChangeState();
    qdoc::tcEventRecorder rec({&Evt_EntryPreDelete});
    ASSERT_TRUE(tCombineHomonyms(t.pSection, &t.doc));
    EXPECT_EQ(rec.aCalls.size(), 2u);
    EXPECT_EQ(t.doc.GetDeleted(), (std::vector<tcNode*>{pRuns, pWalk}));
    EXPECT_EQ(t.pSection->GetNumEntries(), 1);
    EXPECT_EQ(pRun->GetAttributeI(t.pFreq), 7);
    EXPECT_STREQ(pRun->GetAttributePStrValue(t.pInitial), L"run <4>,runs <2>,walk <1>");
}
