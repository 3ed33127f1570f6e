// The document error check of a section window: the walks, the progress
// and the report page in the search panel.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "tools/vkErrCheck.h"

#include <wx/utils.h>

#include <memory>

// Runs one pass from walks to report: a language must be present, otherwise nothing happens. The
// walks fill a local set of lists, and the report is built from these lists once every walk has
// ended. Progress goes through one object whose kind depends on whether a user is there.
void CSection::DoErrorCheck()
{
    tcDebugInfo trace("DoErrorCheck");
    vkLog(L"DoErrorCheck");
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    SelectNotebookPage(2, false);
    std::unique_ptr<wxBusyCursor> pBusy;
    if (!tPromptNoUserInteraction())
        pBusy = std::make_unique<wxBusyCursor>();
    std::unique_ptr<tcProgress> pProgress;
    // An installed hook takes precedence, even without user interaction. The plain tcProgress lets
    // the calls below run unconditionally.
    if (g_fnErrorCheckProgress)
        pProgress = g_fnErrorCheckProgress();
    else if (!tPromptNoUserInteraction())
        pProgress = std::make_unique<tcProgressDialog>();
    else
        pProgress = std::make_unique<tcProgress>();
    const std::wstring M = tLocText("ERRORCHECK_PROGRESS_MESSAGE");
    pProgress->Init(tLocText("ERRORCHECK_PROGRESS_TITLE"), M + std::wstring(81, L' '), 100, 239);
    pProgress->Update(1, M);

    tsErrorCheckLists lists;
    tRunErrorCheckWalks(m_pDoc, m_pLanguage, lists, pProgress.get());

    vkLog(L"ErrCheck:GenerateHTML");
    const size_t nTotal = lists.Total();
    vkLog(L"ErrCheck:TotalErrors:%d", static_cast<int>(nTotal));
    std::string sHTML;
    // Reserving avoids repeated regrowth: 200 errors reserve 200 * 100 + 32768 = 52768 characters.
    sHTML.reserve(nTotal * 100 + 32768);
    tBuildErrorCheckReport(this, m_pDoc, lists, sHTML);

    pProgress->Update(100, std::wstring(18, L' '));
    vkLog(L"ErrCheck:DONE");
    // Only the dialog kind needs Done.
    if (auto* pDialog = dynamic_cast<tcProgressDialog*>(pProgress.get()))
        pDialog->Done();
}
