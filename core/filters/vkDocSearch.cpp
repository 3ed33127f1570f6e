/*
 * Compares a search text with the headwords or term values of a document and appends the hits,
 * with a score, to a list the caller owns. DoSearchHelper chooses the route by document kind: a
 * termbase section goes to tSearchTermSection, an XLIFF or TMX document to its own search, and the
 * rest to DoSearchVantor. In a termbase section the search index, updated beforehand by
 * tUpdatedIndex, only proposes entries through tCandidates; the filter and a comparison of the
 * actual values still decide. Single-word partial searches walk the entry tree with
 * tSearchTermNode, while whole and phrase searches read the nodes that own the attributes. Results
 * pile up across calls, and the termbase route sorts the whole list after a section is done.
 */
#include "filters/vkDocSearch.h"

#include "model/vkFilter.h"
#include "filters/vkTMSearch.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkURL.h"
#include "languages/vkSort.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <algorithm>
#include <set>

namespace
{
// True means leave the entry out. The filter is asked with a null highlight list because a search
// needs only its yes or no.
bool tSkipEntry(tcEntry* pEntry, tcFilter* pFilter, bool bIncludeIncomplete)
{
    if (!bIncludeIncomplete && pEntry->GetAttributeIByID(tcEntry::ATTRID_INCOMPLETE) != 0)
        return true;
    return pFilter && !pFilter->Pass(pEntry, nullptr);
}

tsMatchInfo tMatch(int nScore, tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, const std::wstring& sText)
{
    tsMatchInfo m;
    m.nScore = nScore;
    m.pDoc = pDoc;
    m.pEntry = pEntry;
    m.pNode = pNode;
    m.sText = sText;
    return m;
}

// The candidates of a section: with a generated index the entries listed
// under the keys, by identity; else every entry in section order.
std::vector<tcNode*> tCandidates(tcLanguage* pSection, tcSearchIndex* pIndex, const std::vector<std::wstring>& aKeys)
{
    // An index that exists but is not generated yet must not be used, since its missing keys would
    // look like missing entries; such a section is read in full. The flag and the key sets are
    // read under one lock so that they belong together.
    if (pIndex && g_bUseSearchIndex)
    {
        auto lock = g_SearchIndexManager.Lock();
        if (pIndex->m_bGenerated)
        {
            // The keys are joined as a union: an entry listed under two of the words comes out
            // once, and an entry listed under just one of them still comes out. The set orders by
            // pointer, so these candidates do not follow section order. An empty set is a final
            // answer and does not fall back to the full scan.
            std::set<tcNode*> found;
            for (const std::wstring& sKey : aKeys)
                if (const tcSearchIndex::tsEntrySet* pSet = pIndex->FindKey(sKey))
                    found.insert(pSet->begin(), pSet->end());
            return std::vector<tcNode*>(found.begin(), found.end());
        }
    }
    return pSection->GetChildren().ToVector();
}

// How many entries ahead a section scan asks for memory.
constexpr size_t kAhead = 4;

// A null section gives -1, which DoSearchHelper takes as having no current filter to ask for.
int tSectionIndex(tcLanguage* pSection)
{
    return pSection ? pSection->FindOurIndex() : -1;
}
}

// The termbase routes compare what this returns and also store it as the text of the match, so the
// list shows and sorts by the same string that was tested.
std::wstring tTermValue(tcNode* pNode, tcAttribute* pAttribute)
{
    if (pAttribute->GetType() == ATTR_CDATA)
        return pNode->GetAttributeS(pAttribute);
    return pNode->GetAttributeDisplayAsString(pAttribute, L",");
}

void FindEntriesInexactLinearHelper(tcLanguage* pSection, const wchar_t* sText, std::vector<tcEntry*>& aEntries,
                                    tcFilter* pFilter, bool bIncludeIncomplete)
{
    if (!sText || !pSection)
        return;
    const tcNodeChildren aSection = pSection->GetChildren();
    // The prefetch is only a hint and changes no result. With 10 children and kAhead at 4, step 0
    // asks for child 4 and step 5 for child 9; from step 6 on the bounds check stops it from
    // reading past the end.
    for (size_t i = 0; i < aSection.size(); ++i)
    {
        // Each entry is a cache miss: ask for the ones ahead early.
        if (i + kAhead < aSection.size() && aSection[i + kAhead])
            __builtin_prefetch(aSection[i + kAhead]);
        tcNode* pNode = aSection[i];
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pNode);
        // Without a filter the checks have no effects, so the cheap
        // comparison, which rejects nearly every entry, goes first.
        if (!pFilter)
        {
            if (StrCmpLemmaInexactU(pEntry->GetLemmaSign(), sText) == 0 &&
                !tSkipEntry(pEntry, nullptr, bIncludeIncomplete))
                aEntries.push_back(pEntry);
            continue;
        }
        // With a filter the order is turned round: Pass may have effects of its own, so it runs on
        // entries whose lemma will not match as well. Moving the comparison up would change which
        // entries the filter sees.
        if (tSkipEntry(pEntry, pFilter, bIncludeIncomplete))
            continue;
        if (StrCmpLemmaInexactU(pEntry->GetLemmaSign(), sText) == 0)
            aEntries.push_back(pEntry);
    }
}

void DoSearchVantor(tcDocument* pDoc, tcLanguage* pSection, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                    tcFilter* pFilter, bool bIncludeIncomplete, bool bSubentries)
{
    if (!sText || !pSection)
        return;
    // The headword pass finishes before the subentry pass starts, so headword hits come first in
    // the list. Nothing is sorted here, and an entry can appear in both passes.
    std::vector<tcEntry*> aEntries;
    FindEntriesInexactLinearHelper(pSection, sText, aEntries, pFilter, bIncludeIncomplete);
    for (tcEntry* pEntry : aEntries)
        aMatches.push_back(tMatch(0, pDoc, pEntry, nullptr, sText));
    if (!bSubentries || !pDoc || !pDoc->GetDTD())
        return;
    tcElement* pSubentry = pDoc->GetDTD()->GetElementByID(NODE_SUBENTRY);
    // The attribute with ID 1 of the subentry element is the one compared. If the document type
    // has no such element or attribute, the headword hits already appended stand and the search
    // ends.
    tcAttribute* pHeadword = pSubentry ? pSubentry->FindAttributeByID(1) : nullptr;
    if (!pHeadword)
        return;
    tcDebugInfo debug("WordSubentrySearch");
    // The per-entry trace lines are for developers only: at this rate they
    // would fill the log.
    const bool bTrace = g_bShowDebugInfo;
    const unsigned int uSubentry = pSubentry->GetID();
    // A text headword is read in place; other kinds need their display text.
    const bool bText = pHeadword->GetType() == ATTR_CDATA;
    // Declared outside the loops because sValue points into it for headwords that are not plain
    // text; the pointer holds until the next subentry overwrites the string.
    std::wstring sHeadword;
    // Pre-order over the entry's subtree, the entry itself included.
    std::vector<tcNode*> aStack;
    const tcNodeChildren aSection = pSection->GetChildren();
    for (size_t i = 0; i < aSection.size(); ++i)
    {
        if (i + kAhead < aSection.size() && aSection[i + kAhead])
            __builtin_prefetch(aSection[i + kAhead]);
        tcNode* pNode = aSection[i];
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pNode);
        if (bTrace)
            vkLog(L"<<<<<<<<COMPARE_SUB_LEMMA:%s>>>>>>>>>>>", pEntry->GetLemmaSign());
        // The stack is empty again whenever an entry is finished, so one vector serves the whole
        // section and keeps its memory between entries.
        aStack.assign(1, pEntry);
        while (!aStack.empty())
        {
            tcNode* pSub = aStack.back();
            aStack.pop_back();
            // Children are pushed last to first so that the first is popped first: A, B, C go on
            // as C, B, A and come off as A, B, C. This happens before the type test below, so
            // subentries nested in other elements, or in other subentries, are reached too.
            const tcNodeChildren aChildren = pSub->GetChildren();
            // The walk is bound by memory: fetch the children while the
            // nodes before them are looked at.
            for (auto it = aChildren.rbegin(); it != aChildren.rend(); ++it)
                if (*it)
                {
                    __builtin_prefetch(*it);
                    aStack.push_back(*it);
                }
            if (pSub->GetElementTypeID() != uSubentry)
                continue;
            const wchar_t* sValue;
            if (bText)
                sValue = pSub->GetAttributePStrValue(pHeadword);
            else
            {
                sHeadword = pSub->GetAttributeDisplayAsString(pHeadword, nullptr);
                sValue = sHeadword.c_str();
            }
            if (bTrace)
                vkLog(L"<<<<<<<<COMPARE_SUB:%s,%s>>>>>>>>>>>", sValue, sText);
            if (StrCmpLemmaInexactU(sValue, sText) == 0)
            {
                tcLog::LogStr(std::string("!!!! SUBENTRY_MATCH !!!!!!"), true);
                // Here the match carries the subentry node beside its entry; headword matches
                // leave the node null.
                aMatches.push_back(tMatch(100, pDoc, pEntry, pSub, sText));
            }
        }
    }
}

const std::vector<tcAttribute*>* tsTermNodeSearch::Find(const tcElement* pElement) const
{
    // Returns a pointer into aMarks, so the table must not grow while the pointer is in use.
    // tSearchTermSection fills it completely before the first entry is searched. Null means the
    // element has nothing to search.
    for (const auto& mark : aMarks)
        if (mark.first == pElement)
            return &mark.second;
    return nullptr;
}

bool tSearchTermNode(tsTermNodeSearch& search, tcNode* pNode, tcEntry* pEntry)
{
    // pEntry is handed down unchanged through the recursion, so a hit deep in the tree is reported
    // for the entry that holds it.
    if (!pNode)
        return false;
    bool bFound = false;
    if (const std::vector<tcAttribute*>* pAttrs = pNode->GetElement() ? search.Find(pNode->GetElement()) : nullptr)
    {
        tcSentenceParserHelperTest2 counter;
        counter.m_pContext = search.pContext;
        counter.m_bLowerCase = false;
        for (tcAttribute* pAttr : *pAttrs)
        {
            const std::wstring sValue = tTermValue(pNode, pAttr);
            if (sValue.empty())
                continue;
            // One counter serves all attributes of the node, so both counts have to be cleared
            // before the next value is parsed; otherwise hits of an earlier value would be
            // credited to this one.
            counter.m_nMatches = 0;
            counter.m_nWords = 0;
            counter.ParseWordsOneShot(sValue.c_str());
            if (counter.m_nMatches > 0)
            {
                // A value counted as a single word scores 100, a longer one 90. For the search
                // "cat", the value "cat" gets 100 and "cat food" gets 90, so the exact term sorts
                // ahead.
                search.pResults->aMatches.push_back(
                    tMatch(counter.m_nWords == 1 ? 100 : 90, search.pDoc, pEntry, nullptr, sValue));
                // The two totals differ on purpose of use: a value holding the word three times
                // adds 3 to nWordHits and 1 to nFieldMatches.
                search.pResults->nWordHits += counter.m_nMatches;
                search.pResults->nFieldMatches += 1;
                bFound = true;
            }
        }
    }
    // The recursive call stands to the left of the || so that it runs even after a hit. The other
    // way round, the first match would cut off the remaining children and their results would be
    // lost.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && !pChild->IsKindOfClass(NODE_TEXTNODE))
            bFound = tSearchTermNode(search, pChild, pEntry) || bFound;
    return bFound;
}

void tSearchTermSection(tcDocument* pDoc, tcLanguage* pSection, tcAttribute* pAttribute, const wchar_t* sText,
                        tcFilter* pFilter, const CSearchOptions& options, tsResultsTest& results,
                        const tcSearchContextTest& context, tcSearchIndex* pIndex)
{
    if (!pDoc || !pSection || !sText)
        return;
    // A given attribute restricts the search to itself; null means the attributes that the
    // document marks as terms.
    std::vector<tcAttribute*> aAttrs;
    if (pAttribute)
        aAttrs.push_back(pAttribute);
    else
        tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, aAttrs);
    // The three modes are fixed here for the whole section: partial with one word walks the tree,
    // partial with any other number of words tests phrases, and a search that is not partial
    // compares the whole value loosely.
    const bool bSingleWordMode = options.m_bPartialMatches && context.bSingleWord;
    tsTermNodeSearch search;
    search.pDoc = pDoc;
    search.pResults = &results;
    search.pContext = &context;
    if (bSingleWordMode)
        for (tcAttribute* pAttr : aAttrs)
        {
            const tcElement* pOwner = pAttr->GetOwnerElement();
            // Attributes of the same element share one mark and keep their order, so a node is
            // looked up once for all of them. An attribute without an owner lands under a null
            // key, which tSearchTermNode does not look up.
            auto it = std::find_if(search.aMarks.begin(), search.aMarks.end(),
                                   [pOwner](const auto& mark) { return mark.first == pOwner; });
            if (it == search.aMarks.end())
                search.aMarks.emplace_back(pOwner, std::vector<tcAttribute*>{pAttr});
            else
                it->second.push_back(pAttr);
        }

    // The keys must be made by the same function as those in the index. A partial search for "red
    // wine" asks for two keys and gets the entries under either; the phrase test below then drops
    // those that do not fit. A whole search asks for one key made from the full text.
    std::vector<std::wstring> aKeys;
    if (options.m_bPartialMatches)
        for (const std::wstring& sWord : context.aWords)
            aKeys.push_back(tLooseMatchKey(sWord.c_str()));
    else
        aKeys.push_back(tLooseMatchKey(sText));
    // A text without words passes every value by phrase: no key can narrow
    // that down, so every entry is read as without an index.
    const bool bNarrow = !options.m_bPartialMatches || !context.aWords.empty();
    const std::vector<tcNode*> aCandidates = tCandidates(pSection, bNarrow ? pIndex : nullptr, aKeys);

    std::vector<tcNode*> aNodes;
    for (tcNode* pNode : aCandidates)
    {
        // Candidates from a full scan are plain section children, so nulls and nodes that are not
        // entries have to be sorted out before the cast.
        if (!pNode || !pNode->IsKindOfClass(NODE_ENTRY))
            continue;
        auto* pEntry = static_cast<tcEntry*>(pNode);
        if (tSkipEntry(pEntry, pFilter, options.m_bIncludeIncomplete))
            continue;
        if (bSingleWordMode)
        {
            if (tSearchTermNode(search, pEntry, pEntry))
                results.nEntries += 1;
            continue;
        }
        for (tcAttribute* pAttr : aAttrs)
        {
            const tcElement* pOwner = pAttr->GetOwnerElement();
            if (!pOwner)
                continue;
            // The vector is shared by all attributes and entries to save allocations; clearing it
            // keeps nodes of the previous lookup out of this one.
            aNodes.clear();
            pEntry->FindDescendantsOfElementType(pOwner->GetID(), aNodes);
            for (tcNode* pValueNode : aNodes)
            {
                const std::wstring sValue = tTermValue(pValueNode, pAttr);
                if (sValue.empty())
                    continue;
                const bool bMatch = options.m_bPartialMatches ? tSearchPhraseMatch(sValue, context)
                                                              : StrCmpLemmaInexactU(sValue.c_str(), sText) == 0;
                if (bMatch)
                {
                    results.aMatches.push_back(tMatch(80, pDoc, pEntry, nullptr, sValue));
                    // One hit per attribute is enough for an entry here, so an entry with two
                    // matching attributes is listed twice at most by them. The single-word walk
                    // has no such limit and lists each matching value.
                    break;
                }
            }
        }
    }

    // Without a section sort the matches stay in the order found. With one, the whole list is
    // sorted, including matches that earlier calls put in the same results.
    if (tcStrCmp* pCmp = pSection->GetSectionSort())
        // A stable sort stays within the vector whatever the comparator of
        // a plug-in answers.
        std::stable_sort(results.aMatches.begin(), results.aMatches.end(),
                         [pCmp](const tsMatchInfo& a, const tsMatchInfo& b) {
                             // Score decides first, higher ahead of lower, and the section's own
                             // ordering breaks ties: "zebra" at 100 precedes "apple" at 90.
                             if (a.nScore != b.nScore)
                                 return a.nScore > b.nScore;
                             return pCmp->Cmp(a.sText.c_str(), b.sText.c_str()) < 0;
                         });
}

namespace
{
// The section's index when the manager has one for it, brought up to date.
tcSearchIndex* tUpdatedIndex(tcDocument* pDoc, int nSection)
{
    // The negative test comes before the cast, since -1 would turn into a huge unsigned number. A
    // null result is normal and makes the caller read the section in full.
    if (!g_bUseSearchIndex || nSection < 0 ||
        static_cast<unsigned int>(nSection) >= g_SearchIndexManager.GetNumSearchIndexesForDocument(pDoc))
        return nullptr;
    auto lock = g_SearchIndexManager.Lock();
    tcSearchIndex* pIndex = g_SearchIndexManager.GetSearchIndex(pDoc, static_cast<unsigned int>(nSection));
    // Pending changes are worked in before the index is handed out, so tCandidates finds edited
    // entries under their present keys. tCandidates takes the lock again for its own reading.
    if (pIndex)
        pIndex->UpdateDirties();
    return pIndex;
}
}

void DoSearchwqTerm(tcDocument* pDoc, tcAttribute* pAttribute, const wchar_t* sText, tsResultsTest& results,
                    tcFilter* pFilter, const CSearchOptions& options, const tcSearchContextTest& context,
                    tcSearchIndex*)
{
    if (!pDoc)
        return;
    const int n = pDoc->GetNumSections();
    for (int i = 0; i < n; ++i)
    {
        // The same attribute and filter are applied to all sections, while the index is fetched
        // anew by section number. Since the whole list is sorted after each section, the final
        // order is that of the last section that has a sort.
        auto* pSection = static_cast<tcLanguage*>(pDoc->GetSection(i));
        tSearchTermSection(pDoc, pSection, pAttribute, sText, pFilter, options, results, context,
                           tUpdatedIndex(pDoc, i));
    }
}

void DoSearchHelper(tcDocument* pDoc, bool bTermbase, tcAttribute* pAttribute, tcLanguage* pSection,
                    const wchar_t* sText, tsResultsTest& results, unsigned int&, const CSearchOptions& options,
                    tcSearchIndex*)
{
    if (!pDoc || !sText)
        return;
    const tcSearchContextTest context(sText);
    const int nSection = tSectionIndex(pSection);
    // A filter belongs to a section, so it applies only when the option is on and the section's
    // index is known; otherwise null lets all entries through.
    tcFilter* pFilter = options.m_bUseFilter && nSection >= 0 ? pDoc->GetCurrentFilter(nSection) : nullptr;
    // The termbase flag is tested before the document type, so it wins over both type names. The
    // XLIFF and TMX searches below receive neither section nor filter.
    if (bTermbase)
    {
        // The caller goes through the sections one by one: this call
        // searches the one it was given, in the document it was given.
        const bool bCurrent = tApp() && tApp()->GetCurrentDoc() == pDoc;
        // The chosen attribute counts only for the current document. In another document, or when
        // all attributes are wanted, null makes tSearchTermSection look up that document's own
        // term attributes.
        tcAttribute* pAttr = bCurrent && !options.m_bAllAttributes ? pAttribute : nullptr;
        // The section is found by identity, and its place in the document selects the index. A
        // section that is not part of this document ends the search with no results.
        int nPosition = -1;
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
            if (pDoc->GetSection(i) == pSection)
                nPosition = i;
        if (nPosition < 0)
            return;
        tSearchTermSection(pDoc, pSection, pAttr, sText, pFilter, options, results, context,
                           tUpdatedIndex(pDoc, nPosition));
    }
    else if (pDoc->DocumentTypeIs(L"XLIFF"))
        DoSearchXLIFF(pDoc, sText, results.aMatches, options);
    else if (pDoc->DocumentTypeIs(L"TMX"))
        DoSearchTMX(pDoc, sText, results.aMatches, context);
    else
        DoSearchVantor(pDoc, pSection, sText, results.aMatches, pFilter, options.m_bIncludeIncomplete,
                       options.m_bSubentries);
}
