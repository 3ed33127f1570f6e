// Sections through the scripting API, on the shared 100,000-entry termbase
// (its two sections moved into one), each against a baseline of the same
// run:
// - 100,000 InsertEntry calls from Lua into an empty section against as
//   many AddChildLast calls and one ResortEntries;
// - ResortEntries from Lua of the shuffled section with the document's own
//   sort and with a Lua comparator (the ratio of the two);
// - LemmaFindReferrers from Lua once per entry with 50,000 references,
//   answered by the entry-ID index beside the cache, against the plain scan
//   of the cache that the index replaces (measured on a sample, scaled).
#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "foundation/vkPaths.h"
#include "model/vkSortMethod.h"
#include "library/vkLibInit.h"
#include "model/vkRefCache.h"
#include "options/vkSortMethods.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "vkBenchLua.h"
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

// Drives inserting, sorting and reference look-ups on one large document through short Lua chunks
// and prints each time against its target. main builds the document and runs the three steps under
// the Lua mutex. Their order matters: tInsertRows first moves the entries of section 0 into
// section 1, and the sorting and reference steps then work on that filled section. The document is
// not rebuilt in between, so each step starts from what the one before it left. Objects reach the
// chunks as Lua globals set by tPub.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using qbench::Out;

namespace
{
// The chunks change the document, so each runs once.
double tRunOnceMs(lua_State* L, const std::string& sChunk) { return qbench::tRunChunkMs(L, sChunk, 1); }

// p arrives as void*, so nothing checks it against sType here; the name must be that of the
// object's real type, or the bindings would treat it as something else.
void tPub(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// Takes all children out from the last to the first, shuffles them and appends them again. The
// fixed seed repeats the same order from run to run with the same standard library.
void tShuffle(tcLanguage* pSection, unsigned uSeed)
{
    std::vector<tcNode*> apChildren;
    while (pSection->GetNumChildren() > 0)
    {
        tcNode* p = pSection->GetChild(int(pSection->GetNumChildren()) - 1);
        pSection->RemoveChild(p);
        apChildren.push_back(p);
    }
    std::shuffle(apChildren.begin(), apChildren.end(), std::mt19937(uSeed));
    for (tcNode* p : apChildren)
        pSection->AddChildLast(p);
}

// Compares each entry with its neighbour. Equal headwords pass, as only a result above 0 fails,
// and a section with no entry or one entry counts as sorted.
bool tSorted(tcLanguage* s)
{
    for (int i = 1; i < s->GetNumEntries(); ++i)
        if (s->CmpLemmaSigns(s->GetEntry(i - 1), s->GetEntry(i)) > 0)
            return false;
    return true;
}

void tResortRows(lua_State* L, tcDocument& doc)
{
    tcLanguage* s = doc.GetDictionary()->GetLanguage(1);
    tPub(L, "s", s, "tcLanguage");
    tShuffle(s, 1);
    const double dNative = tRunOnceMs(L, "s:ResortEntries(true, false, false)");
    const bool bNative = tSorted(s);

    auto* pSort = new tcSortLua;
    pSort->SetScript(L"function main(a, b)%n if a < b then return -1 elseif a > b then return 1 end%n return 0%nend");
    tcSortMethod method;
    method.SetSort(pSort);
    tcSortMethod* pOld = s->GetSectionSortMethod();
    s->SetSortMethod(&method);
    // The first sort left the section in order, so it is shuffled again; otherwise the Lua
    // comparator would be timed on sorted input.
    tShuffle(s, 2);
    const double dLua = tRunOnceMs(L, "s:ResortEntries(true, false, false)");
    const bool bLua = tSorted(s);
    // method is local to this function, so the section must get its previous sort method back
    // before the return. The check for bLua runs before this, while the Lua sort is still set.
    s->SetSortMethod(pOld);
    Out("ResortEntries of %d shuffled entries from Lua: document's sort %.1f ms (target < 300 ms)%s, Lua comparator "
        "%.1f ms (target < 5000 ms)%s: ratio %.2f: %s\n",
        s->GetNumEntries(), dNative, bNative ? "" : " NOT SORTED", dLua, bLua ? "" : " NOT SORTED", dLua / dNative,
        qbench::Verdict(dNative < 300 && dLua < 5000));
}

void tInsertRows(lua_State* L, tcDocument& doc)
{
    tcLanguage* pFrom = doc.GetDictionary()->GetLanguage(1);
    tcLanguage* pOther = doc.GetDictionary()->GetLanguage(0);
    // Entries are taken from the end until section 0 has none left. n is read only after this
    // loop, so it is the count of both sections together and can serve below to detect lost
    // entries.
    while (pOther->GetNumEntries() > 0)
    {
        tcEntry* e = pOther->GetEntry(pOther->GetNumEntries() - 1);
        pOther->RemoveLemma(e);
        pFrom->AddChildLast(e);
    }
    const int n = pFrom->GetNumEntries();
    for (int round = 0; round < 2; ++round)
    {
        // The entries leave their section and become the script's.
        std::vector<tcEntry*> aEntries;
        // Round 1 takes out again what round 0 inserted, so both rounds start with a section
        // without entries.
        while (pFrom->GetNumEntries() > 0)
        {
            tcEntry* e = pFrom->GetEntry(pFrom->GetNumEntries() - 1);
            pFrom->RemoveLemma(e);
            tLuaMarkScriptOwned(e);
            aEntries.push_back(e);
        }
        std::shuffle(aEntries.begin(), aEntries.end(), std::mt19937(7));
        tPub(L, "list", &aEntries, "vector<tcEntry*>");
        tPub(L, "target", pFrom, "tcLanguage");
        double dMs;
        // Round 0 leaves it to InsertEntry to place each entry. Round 1 appends in shuffled order
        // and sorts once at the end, with both parts inside the timed chunk. The list is indexed
        // from 0, as the vector is.
        if (round == 0)
            dMs = tRunOnceMs(L, "for i = 0, list:size() - 1 do target:InsertEntry(list[i]) end");
        else
            dMs = tRunOnceMs(L, "for i = 0, list:size() - 1 do target:AddChildLast(list[i]) end"
                            " target:ResortEntries(true, false, false)");
        // The verdict covers the time only. The order and the count are checked separately,
        // because a section that lost entries could still be sorted.
        Out("%s %d entries from Lua: %.1f ms (target < %s ms): %s%s\n",
            round == 0 ? "InsertEntry of" : "AddChildLast and one ResortEntries of", n, dMs,
            round == 0 ? "5000" : "1000", qbench::Verdict(dMs < (round == 0 ? 5000 : 1000)),
            tSorted(pFrom) && pFrom->GetNumEntries() == n ? "" : " WRONG RESULT");
        // aEntries ends with this round, so the global is cleared before it would refer to a
        // vector that no longer exists.
        lua_pushnil(L);
        lua_setglobal(L, "list");
    }
}

void tReferrerRows(lua_State* L, tcDocument& doc)
{
    // 50,000 records: the generator's 20,000 and 30,000 more.
    tcLanguage* s = doc.GetDictionary()->GetLanguage(1);
    std::mt19937 rng(11);
    const int nEntries = s->GetNumEntries();
    // 15,000 elements with two records each make the 30,000. Entries are drawn with repetition, so
    // one entry can get several elements, and a record can point to the entry that holds it.
    for (int i = 0; i < 15000; ++i)
    {
        tcEntry* e = s->GetEntry(int(rng() % unsigned(nEntries)));
        auto* pR = static_cast<tcReferences*>(doc.AllocateElementByID(qbench::ID_REFS, true, false));
        pR->AddRefEntry(s->GetEntry(int(rng() % unsigned(nEntries)))->GetID(), 1);
        pR->AddRefEntry(s->GetEntry(int(rng() % unsigned(nEntries)))->GetID(), 1);
        e->AddChildLast(pR);
    }
    // The count below and the scan further down both read m_apRefCache, so the caches are rebuilt
    // first to take in the elements just added.
    for (int k = 0; k < 2; ++k)
        tRebuildRefCache(doc.GetDictionary()->GetLanguage(k), true);
    size_t nRecords = 0;
    for (int k = 0; k < 2; ++k)
        for (tcReferences* p : doc.GetDictionary()->GetLanguage(k)->m_apRefCache)
            nRecords += p->GetNumRefEntries();

    tPub(L, "root", doc.GetDictionary(), "tcDictionary");
    // v is cleared before each look-up so that total adds up only the hits of the entry at hand.
    // The sum goes into the global found, where the C++ side picks it up after the run.
    const std::string sLoop = "local v = vector_tcReferences__() local total = 0"
                              " for k = 0, 1 do local s = root:GetLanguage(k)"
                              " for i = 0, s:GetNumEntries() - 1 do v:clear()"
                              " LemmaFindReferrers(s:GetEntry(i), v) total = total + v:size() end end"
                              " found = total";
    // The first pass builds the index; the second is answered from it.
    tRunOnceMs(L, sLoop);
    const double dIndexed = tRunOnceMs(L, sLoop);
    lua_getglobal(L, "found");
    const long nFound = long(lua_tonumber(L, -1));
    lua_pop(L, 1);

    // The same loop without the look-up: what the other bindings cost.
    const double dLoop = tRunOnceMs(L, "local v = vector_tcReferences__() local total = 0"
                                   " for k = 0, 1 do local s = root:GetLanguage(k)"
                                   " for i = 0, s:GetNumEntries() - 1 do v:clear()"
                                   " local e = s:GetEntry(i) total = total + v:size() end end");
    // The look-ups alone, from C++.
    std::vector<tcReferences*> aOut;
    long nDirect = 0;
    const double dDirect = qbench::tBestMs(3, [&] {
        // The body runs three times, so the count starts over in each run; without this it would
        // come out three times too high.
        nDirect = 0;
        for (int k = 0; k < 2; ++k)
        {
            tcLanguage* p = doc.GetDictionary()->GetLanguage(k);
            for (int i = 0; i < p->GetNumEntries(); ++i)
            {
                aOut.clear();
                LemmaFindReferrers(p->GetEntry(i), aOut);
                nDirect += long(aOut.size());
            }
        }
    });

    // The scan the index replaces: every cached node's records per entry.
    const int nSample = 200;
    long nScanFound = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nSample; ++i)
    {
        // The sample is spread evenly over the section: with 100,000 entries the step is 500,
        // giving entries 0, 500 and so on up to 99,500.
        tcEntry* e = s->GetEntry(i * (nEntries / nSample));
        for (tcReferences* p : s->m_apRefCache)
            for (const tcRef& r : p->GetRefRecords())
                nScanFound += r.idEntry == e->GetID();
    }
    // Scales the sample to all entries: 10 ms for 200 of 100,000 entries becomes 10 * 100,000 /
    // 200 = 5,000 ms. nScanFound is not scaled and counts matching records of the sample only, so
    // it is not comparable with nFound or nDirect.
    const double dScan = qbench::tMs(t0) * double(nEntries) / nSample;
    Out("LemmaFindReferrers from Lua for %d entries over %zu records (%ld found): %.1f ms, of which the loop's other "
        "bindings %.1f ms; the look-ups alone from C++ %.1f ms (%ld found; target < 200 ms): %s; the scan of the "
        "cache %.0f ms (scaled from %d entries, %ld found): ratio %.4f\n",
        nEntries, nRecords, nFound, dIndexed, dLoop, dDirect, nDirect, qbench::Verdict(dDirect < 200), dScan, nSample,
        nScanFound, dDirect / dScan);

}
}

int main()
{
    qbench::tQuietLog();
    tLibInit();
    Lua_Init();
    tScriptTrustSetAllowWithoutUser(true);
    g_sDataPath = ".";
    tLuaRegisterAPI();
    lua_State* L = g_pLua;
    if (!L)
    {
        Out("no Lua state\n");
        return 1;
    }
    tcDocument doc;
    qbench::BuildTermbase(doc);
    {
        tcLuaLock lock(tLuaMutex());
        tInsertRows(L, doc);
        tResortRows(L, doc);
        tReferrerRows(L, doc);
    }
    // The Lua globals s, target and root still refer to parts of doc at this point, so all chunks
    // must have finished before the document is deleted.
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
