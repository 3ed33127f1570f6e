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
// False when the entries could not all be loaded (refused or cancelled).
bool tCollectSearchMatches(tcDocument* pDoc, const wchar_t* sSearchText, tsSearchContext* pContext, bool bRegEx,
                           std::map<std::wstring, int>& aCounts)
{
    if (tRequestLoadAll(nullptr, true) != 1)
        return false;
    tCountDocumentSearchMatches(pDoc, sSearchText, pContext, bRegEx, aCounts);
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
