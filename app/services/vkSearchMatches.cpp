#include "services/vkSearchMatches.h"

#include "foundation/vkDebug.h"
#include "foundation/vkExternalTools.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkServiceHooks.h"
#include "model/vkSearch.h"
#include "services/vkLoadGuards.h"

#include <wx/string.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
void tCountRegExMatches(const tcRegEx& regEx, tcNode* pEntry, std::map<std::wstring, int>& aCounts)
{
    const std::wstring sXML = pEntry->GenerateXMLChildren(false, true);
    for (const tcMatch& m : tRegSearchMatches(sXML, regEx))
        ++aCounts[m.GetStrW()];
}

void tCountPlainMatches(const wchar_t* sSearchText, tcNode* pEntry, std::map<std::wstring, int>& aCounts,
                        const tsSearchContext* pContext)
{
    tsSearchContext context = pContext ? *pContext : tsSearchContext();
    context.m_bFindAll = true;
    context.m_bStoreMatchText = true;
    std::vector<tsSearchResult> aResults;
    tSearch(sSearchText, pEntry, aResults, context);
    for (const tsSearchResult& r : aResults)
        if (r.m_pMatchText)
            ++aCounts[r.m_pMatchText];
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

namespace
{
// False when the entries could not all be loaded (refused or cancelled).
bool tCollectSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                           std::map<std::wstring, int>& aCounts)
{
    if (tRequestLoadAll(nullptr, true) != 1)
        return false;
    // The pattern is compiled once for the whole document.
    std::unique_ptr<tcRegEx> pRegEx;
    if (bRegEx)
    {
        pRegEx.reset(tAllocRegEx(sSearchText, tCaseSensitive(pContext)));
        if (!pRegEx->IsValid())
        {
            vkLog(L"tRegSearch:%s", pRegEx->m_sError.c_str());
            return true;
        }
    }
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
                tCountPlainMatches(sSearchText, pEntry, aCounts, pContext);
        }
    }
    return true;
}
}

void genSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                      std::map<std::wstring, int>& aCounts)
{
    tcDebugInfo debug("genSearchMatches");
    if (pDoc && sSearchText)
        tCollectSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts);
}

void genAndShowSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx)
{
    tcDebugInfo debug("genAndShowSearchMatches");
    if (!pDoc || !sSearchText)
        return;
    std::map<std::wstring, int> aCounts;
    {
        tcDebugInfo collect("genSearchMatches");
        if (!tCollectSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts))
            return;
    }
    // Created once and exclusively: a name that is made, deleted and made
    // again could be taken over in between.
    std::wstring sPath;
    const int nFD = tCreatePrivateTempFile(L"wqM", L".txt", sPath);
    FILE* pFile = nFD >= 0 ? fdopen(nFD, "wb") : nullptr;
    if (!pFile)
    {
        if (nFD >= 0)
        {
            close(nFD);
            tRmFile(sPath.c_str());
        }
        vkLogVisibleWarning(L"Failed to create temporary file to save the results");
        return;
    }
    const std::string sReport = "\xEF\xBB\xBF" + tSearchMatchesReport(aCounts);
    const bool bWritten = std::fwrite(sReport.data(), 1, sReport.size(), pFile) == sReport.size();
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        tRmFile(sPath.c_str());
        vkLogVisibleWarning(L"Failed to create temporary file to save the results");
        return;
    }
    // While the random-action stress tests run the report is deleted unshown.
    const auto& fnRunning = tServiceHooks().StressTests.fRunning;
    if (fnRunning && fnRunning())
        tRmFile(sPath.c_str());
    else
        tShellExecuteW(sPath, std::wstring());
}
