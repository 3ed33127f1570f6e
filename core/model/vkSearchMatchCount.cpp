#include "model/vkSearchMatchCount.h"

#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSearch.h"

#include <memory>
#include <vector>

namespace
{
void tCountRegExMatches(const tcRegEx& regEx, tcNode* pEntry, std::map<std::wstring, int>& aCounts)
{
    const std::wstring sXML = pEntry->GenerateXMLChildren(false, true);
    for (const tcMatch& m : tRegSearchMatches(sXML, regEx))
        ++aCounts[m.GetStrW()];
}

// The options of a plain count: every hit, each with its text.
tsSearchContext tCountContext(const tsSearchContext* pContext)
{
    tsSearchContext context = pContext ? *pContext : tsSearchContext();
    context.m_bFindAll = true;
    context.m_bStoreMatchText = true;
    return context;
}

// One searcher serves every entry of a count: the pattern is prepared once.
void tCountPlainMatches(const wchar_t* sSearchText, tcTextSearcher& searcher, tcNode* pEntry,
                        std::map<std::wstring, int>& aCounts, tsSearchContext& context,
                        std::vector<tsSearchResult>& aResults)
{
    aResults.clear();
    tSearch(sSearchText, searcher, pEntry, aResults, context);
    for (const tsSearchResult& r : aResults)
        if (r.m_pMatchText)
            ++aCounts[r.m_pMatchText];
}

void tCountPlainMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                        const tsSearchContext* pContext)
{
    tsSearchContext context = tCountContext(pContext);
    tcTextSearcher searcher(sSearchText, context);
    std::vector<tsSearchResult> aResults;
    tCountPlainMatches(sSearchText, searcher, pEntry, aCounts, context, aResults);
}

bool tCaseSensitive(const tsSearchContext* pContext) { return pContext ? pContext->m_bCaseSensitive : true; }
}

std::string tSearchMatchesReport(const std::map<std::wstring, int>& aCounts)
{
    std::string s;
    for (const auto& c : aCounts)
        s += std::to_string(c.second) + "," + tToUTF8(c.first) + "\n";
    return s;
}

void genNodeSearchMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                          tsSearchContext* pContext, bool bRegEx)
{
    if (!sSearchText || !pEntry)
        return;
    if (!bRegEx)
    {
        tCountPlainMatches(sSearchText, pEntry, aCounts, pContext);
        return;
    }
    std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(sSearchText, tCaseSensitive(pContext)));
    if (!pRegEx->IsValid())
    {
        vkLog(L"tRegSearch:%s", pRegEx->m_sError.c_str());
        return;
    }
    tCountRegExMatches(*pRegEx, pEntry, aCounts);
}

void tCountDocumentSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext,
                                 bool bRegEx, std::map<std::wstring, int>& aCounts)
{
    if (!pDoc || !sSearchText)
        return;
    // The pattern is compiled once for the whole document.
    std::unique_ptr<tcRegEx> pRegEx;
    if (bRegEx)
    {
        pRegEx.reset(tAllocRegEx(sSearchText, tCaseSensitive(pContext)));
        if (!pRegEx->IsValid())
        {
            vkLog(L"tRegSearch:%s", pRegEx->m_sError.c_str());
            return;
        }
    }
    tsSearchContext context = tCountContext(pContext);
    tcTextSearcher searcher(sSearchText, context);
    std::vector<tsSearchResult> aResults;
    const int nSections = pDoc->GetNumSections();
    for (int s = 0; s < nSections; ++s)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
        if (!pSection)
            continue;
        const int nEntries = pSection->GetNumEntries();
        for (int i = 0; i < nEntries; ++i)
        {
            tcEntry* pEntry = pSection->GetEntry(i);
            if (!pEntry)
                continue;
            if (pRegEx)
                tCountRegExMatches(*pRegEx, pEntry, aCounts);
            else
                tCountPlainMatches(sSearchText, searcher, pEntry, aCounts, context, aResults);
        }
    }
}
