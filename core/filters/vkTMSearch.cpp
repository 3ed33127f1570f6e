/*
 * Turns the units of a loaded translation document into results that are appended to aMatches, so
 * entries already there stay. On the TMX side the element types are resolved from the DTD,
 * candidate units come from the search index or from the body, and each segment is then tested
 * itself, since a candidate is only a possible match. On the XLIFF side one template walks the
 * sources and hands each source and target pair to a callback, which filters it and builds the
 * result. Every display line holds a text, its language label and a range, with -1 as start where
 * nothing is marked.
 */
#include "filters/vkTMSearch.h"

#include "foundation/vkURL.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

#include <set>

namespace
{
// Element types and language attribute of one document, to be used only after Find returned true
// for that document.
struct tsTMXTypes
{
    tcElement* pBody = nullptr;
    tcElement* pTU = nullptr;
    tcElement* pTUV = nullptr;
    tcElement* pSeg = nullptr;
    // May stay null after a successful Find; Label then gives an empty string instead of failing.
    tcAttribute* pLang = nullptr;

    // All four element types must exist; the language attribute is looked
    // for under the two names in the order given.
    bool Find(tcDocument* pDoc, const wchar_t* sLang1, const wchar_t* sLang2)
    {
        tcDTD* pDTD = pDoc->GetDTD();
        if (!pDTD)
            return false;
        pBody = pDTD->FindElementByName(L"body");
        pTU = pDTD->FindElementByName(L"tu");
        pTUV = pDTD->FindElementByName(L"tuv");
        pSeg = pDTD->FindElementByName(L"seg");
        if (!pBody || !pTU || !pTUV || !pSeg)
            return false;
        pLang = pTUV->FindAttributeByName(sLang1);
        if (!pLang)
            pLang = pTUV->FindAttributeByName(sLang2);
        return true;
    }
    // Compares element pointers, so the node must belong to the document whose DTD was searched. A
    // null node gives false, which lets callers pass children unchecked.
    bool Is(tcNode* pNode, tcElement* pType) const { return pNode && pNode->GetElement() == pType; }
    std::wstring Label(tcNode* pNode) const
    {
        if (pLang && Is(pNode, pTUV))
            return pNode->GetAttributeDisplayAsString(pLang, L",");
        return std::wstring();
    }
};

tsMatchInfo tUnitResult(int nScore, tcDocument* pDoc, const std::wstring& sText)
{
    tsMatchInfo m;
    m.nScore = nScore;
    m.pDoc = pDoc;
    m.sText = sText;
    return m;
}

// The first blank-separated word of the segment that equals the text
// loosely.
bool tSegmentHasWord(const std::wstring& sSeg, const wchar_t* sText)
{
    size_t i = 0;
    std::wstring sWord;
    while (i < sSeg.size())
    {
        // Runs of blanks count as one gap: in "red  car" the words are taken from 0 to 3 and from
        // 5 to 8.
        while (i < sSeg.size() && sSeg[i] == L' ')
            ++i;
        const size_t uStart = i;
        while (i < sSeg.size() && sSeg[i] != L' ')
            ++i;
        // Trailing blanks bring the scan to the end with nothing collected; without this test an
        // empty word would be compared.
        if (i > uStart)
        {
            sWord.assign(sSeg, uStart, i - uStart);
            // Only the blank splits words, so "car," enters the comparison together with its
            // comma.
            if (StrCmpLemmaInexactU(sWord.c_str(), sText) == 0)
                return true;
        }
    }
    return false;
}

// The units to read: with a generated index those listed under the keys of
// the words and of the whole text; else every unit under body. By identity.
std::set<tcNode*> tTMXCandidates(tcDocument* pDoc, tcNode* pBody, const tsTMXTypes& types,
                                 const tcSearchContextTest& context)
{
    // A set, because one unit can be listed under several keys and must give its results once. It
    // is ordered by pointer, so units do not come back in document order.
    std::set<tcNode*> units;
    if (g_bUseSearchIndex && g_SearchIndexManager.GetNumSearchIndexesForDocument(pDoc) > 0)
    {
        auto lock = g_SearchIndexManager.Lock();
        tcSearchIndex* pIndex = g_SearchIndexManager.GetSearchIndex(pDoc, 0);
        // Pending changes are taken in before the keys are read, otherwise edited units could be
        // missed.
        if (pIndex)
            pIndex->UpdateDirties();
        // An index that exists but has not been generated is passed over, and the scan of the body
        // below is used.
        if (pIndex && pIndex->m_bGenerated)
        {
            // Two search words can match one segment word that joins them,
            // so the key of the whole text counts as well.
            std::vector<std::wstring> aKeys;
            for (const std::wstring& sWord : context.aWords)
                aKeys.push_back(tLooseMatchKey(sWord.c_str()));
            aKeys.push_back(context.sKey);
            for (const std::wstring& sKey : aKeys)
                if (const tcSearchIndex::tsEntrySet* pSet = pIndex->FindKey(sKey))
                    units.insert(pSet->begin(), pSet->end());
            // An empty set is a final answer here: no key was found, and the body is not scanned
            // as a second try.
            return units;
        }
    }
    for (tcNode* pChild : pBody->GetChildren())
        if (types.Is(pChild, types.pTU))
            units.insert(pChild);
    return units;
}

// One source and target pair. The same object is refilled for each source of a file, so a callback
// must copy what it wants to keep.
struct tsXLIFFUnit
{
    std::wstring sSrc;
    std::wstring sTgt;
    std::wstring sSrcLang;
    std::wstring sTgtLang;
};

// Every source of the file-level nodes with its target and languages.
template <typename F>
void tForXLIFFSources(tcDocument* pDoc, F fn)
{
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pSource = pDTD ? pDTD->FindElementByName(L"source") : nullptr;
    if (!pSource || pDoc->GetNumSections() < 1)
        return;
    tcNode* pSection = pDoc->GetSection(0);
    std::vector<tcNode*> aSources;
    for (tcNode* pFile : pSection->GetChildren())
    {
        if (!pFile)
            continue;
        tsXLIFFUnit unit;
        unit.sSrcLang = tQueryS(pFile, L"@source-language");
        // The language on the file node wins; the one on the section node is the fallback for
        // files that name none.
        if (unit.sSrcLang.empty())
            unit.sSrcLang = tQueryS(pSection, L"@srcLang");
        unit.sTgtLang = tQueryS(pFile, L"@target-language");
        if (unit.sTgtLang.empty())
            unit.sTgtLang = tQueryS(pSection, L"@trgLang");
        // The vector is shared by all files and emptied first, so that sources of the previous
        // file are not reported again.
        aSources.clear();
        pFile->FindDescendantsOfElementType(pSource->GetID(), aSources);
        for (tcNode* pSrc : aSources)
        {
            unit.sSrc = tQueryS(pSrc, L"/");
            // The target is looked up from the parent of the source, as the two are siblings. A
            // source without a parent gets an empty target.
            unit.sTgt = pSrc->GetParent() ? tQueryS(pSrc->GetParent(), L"/target") : std::wstring();
            fn(unit);
        }
    }
}
}

void DoSearchTMX(tcDocument* pDoc, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                 const tcSearchContextTest& context)
{
    if (!pDoc || !sText || pDoc->GetNumSections() < 1)
        return;
    tcNode* pSection = pDoc->GetSection(0);
    // The body is looked for only directly under the first child of the first section.
    tcNode* pStart = pSection && pSection->GetNumChildren() > 0 ? pSection->GetChildren().front() : nullptr;
    if (!pStart)
        return;
    tsTMXTypes types;
    if (!types.Find(pDoc, L"lang", L"xml:lang"))
        return;
    // A missing body ends the search even when a generated index could have supplied units.
    tcNode* pBody = pStart->GetNthChildOfElementType(types.pBody->GetID(), 0);
    if (!pBody)
        return;
    for (tcNode* pUnit : tTMXCandidates(pDoc, pBody, types, context))
        for (tcNode* pTUV : pUnit->GetChildren())
        {
            if (!types.Is(pTUV, types.pTUV) || pTUV->GetNumChildren() == 0)
                continue;
            // Each matching segment makes a result of its own, so a unit whose text matches in two
            // languages is added twice, each time with a different line marked.
            for (tcNode* pSeg : pTUV->GetChildren())
            {
                if (!types.Is(pSeg, types.pSeg))
                    continue;
                const std::wstring sSeg = pSeg->GenerateXMLChildren(false, true);
                if (sSeg.empty() || !tSegmentHasWord(sSeg, sText))
                    continue;
                // The score is 0 here, while the other functions give 100, and the result carries
                // the search text, not the segment.
                tsMatchInfo m = tUnitResult(0, pDoc, sText);
                for (tcNode* pChild : pUnit->GetChildren())
                {
                    if (!types.Is(pChild, types.pTUV))
                        continue;
                    const std::wstring sLabel = types.Label(pChild);
                    if (pChild == pTUV)
                    {
                        // The whole segment is marked, not just the word that matched: a segment
                        // of 12 characters gets the range 0 and 12.
                        m.aLines.emplace_back(sSeg, sLabel, 0, static_cast<int>(sSeg.size()));
                        continue;
                    }
                    // Other variants contribute only their first segment, and none at all when
                    // that is missing or has no children.
                    tcNode* pFirstSeg = pChild->GetNthChildOfElementType(types.pSeg->GetID(), 0);
                    if (pFirstSeg && pFirstSeg->GetNumChildren() > 0)
                        m.aLines.emplace_back(pFirstSeg->GenerateXMLChildren(false, true), sLabel, -1, 0);
                }
                aMatches.push_back(std::move(m));
            }
        }
}

void DoSearchXLIFF(tcDocument* pDoc, const wchar_t* sText, std::vector<tsMatchInfo>& aMatches,
                   const CSearchOptions& options)
{
    if (!pDoc || !sText)
        return;
    // Built once, outside the callback, because the same words are tested against every pair.
    const tcSearchContextTest context(sText);
    tForXLIFFSources(pDoc, [&](const tsXLIFFUnit& unit) {
        bool bSrc, bTgt;
        // A partial search for one word accepts it anywhere in the text; several words are tested
        // as a phrase. Without partial matches the entire text has to equal the search text
        // loosely.
        if (options.m_bPartialMatches && context.aWords.size() == 1)
        {
            bSrc = tSearchAnyWordMatch(unit.sSrc, context);
            bTgt = tSearchAnyWordMatch(unit.sTgt, context);
        }
        else if (options.m_bPartialMatches)
        {
            bSrc = tSearchPhraseMatch(unit.sSrc, context);
            bTgt = tSearchPhraseMatch(unit.sTgt, context);
        }
        else
        {
            bSrc = StrCmpLemmaInexactU(unit.sSrc.c_str(), sText) == 0;
            bTgt = StrCmpLemmaInexactU(unit.sTgt.c_str(), sText) == 0;
        }
        if (!bSrc && !bTgt)
            return;
        // When both sides match, the source supplies the text of the result.
        tsMatchInfo m = tUnitResult(100, pDoc, bSrc ? unit.sSrc : unit.sTgt);
        // Both lines are added even if one side failed. With source "red car" matching and the
        // target not, the ranges are 0, 7 and -1, -1.
        m.aLines.emplace_back(unit.sSrc, unit.sSrcLang, bSrc ? 0 : -1, bSrc ? static_cast<int>(unit.sSrc.size()) : -1);
        m.aLines.emplace_back(unit.sTgt, unit.sTgtLang, bTgt ? 0 : -1, bTgt ? static_cast<int>(unit.sTgt.size()) : -1);
        aMatches.push_back(std::move(m));
    });
}

void DoShowAllXLIFF(tcDocument* pDoc, std::vector<tsMatchInfo>& aMatches)
{
    if (!pDoc)
        return;
    tForXLIFFSources(pDoc, [&](const tsXLIFFUnit& unit) {
        // Nothing was searched for, so the result text is empty and no line is marked.
        tsMatchInfo m = tUnitResult(100, pDoc, std::wstring());
        m.aLines.emplace_back(unit.sSrc, unit.sSrcLang, -1, 0);
        m.aLines.emplace_back(unit.sTgt, unit.sTgtLang, -1, 0);
        aMatches.push_back(std::move(m));
    });
}

void DoShowAllTMX(tcDocument* pDoc, std::vector<tsMatchInfo>& aMatches)
{
    if (!pDoc)
        return;
    tsTMXTypes types;
    tcNode* pRoot = pDoc->GetDocumentRoot();
    // The two attribute names are tried in the reverse order of DoSearchTMX, which matters only
    // for a DTD that declares both.
    if (!pRoot || !types.Find(pDoc, L"xml:lang", L"lang"))
        return;
    std::vector<tcNode*> aUnits, aSegs;
    // Units are collected at any depth below the root, in contrast to the search, which without an
    // index reads only direct children of the body.
    pRoot->FindDescendantsOfElementType(types.pTU->GetID(), aUnits);
    for (tcNode* pUnit : aUnits)
    {
        tsMatchInfo m = tUnitResult(100, pDoc, std::wstring());
        aSegs.clear();
        pUnit->FindDescendantsOfElementType(types.pSeg->GetID(), aSegs);
        for (tcNode* pSeg : aSegs)
        {
            const std::wstring sText = tQueryS(pSeg, L"/");
            // Empty segments give no line, but the unit is still added below, possibly without
            // lines.
            if (!sText.empty())
                m.aLines.emplace_back(sText, types.Label(pSeg->GetParent()), -1, 0);
        }
        aMatches.push_back(std::move(m));
    }
}
