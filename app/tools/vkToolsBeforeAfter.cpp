// The before/after regression run: every test document exported as plain
// text once per style set into the 'after' folder.
#include "tools/vkToolsUtilities.h"
#include "tools/vkTools.h"

#include "export/vkExportText.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "services/vkFrameFace.h"

#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/utils.h>

namespace
{
// Exports each test document as plain text, once per style set, into the after folder; the before
// folder is only created and checked for, and nothing is compared here. tBeforeAfterTests resolves
// the folders, collects the documents, then opens, exports and closes them one at a time through
// the frame. Each document passes through the application's current document, so none may be open
// at the start. The application's no-interaction flag is switched on for the loop and has to be
// put back on every way out of it.
const wchar_t* const kBeforeAfterPath = L"/Tool/BeforeAfter";

// An empty setting (its default) means the folder derived from the others,
// so that moving the test folder moves the two inside it.
std::wstring tBeforeAfterFolderSetting(const wchar_t* sName, const std::wstring& sDerived, const wchar_t* sHelp)
{
    std::wstring s;
    if (tcOptions* pOptions = tGetOptions())
    {
        pOptions->AddProperty(tTYPE_STRING, kBeforeAfterPath, sName, L"", sHelp);
        s = pOptions->GetString(kBeforeAfterPath, sName, L"").ToStdWstring();
    }
    // Reached with an empty text also when there is no options store. The derived path is returned
    // but not saved, so the setting stays empty and keeps following the test folder.
    if (s.empty())
        s = sDerived;
    // Callers append names directly to the result, as in f.sTest + L"before/", so it has to end in
    // a separator.
    tStrPathAddBackslashW(s);
    return s;
}

// nPos is the zero-based document index, so the fourth of 12 shows as "3/12". bCancelled is only
// ever set here, never cleared, and a cancel is noticed only when an update is due.
void tBeforeAfterProgress(tcProgress& progress, unsigned nPos, unsigned nCount, bool& bCancelled)
{
    if (progress.ShouldUpdate() &&
        !progress.Update(nPos, std::to_wstring(nPos) + L"/" + std::to_wstring(nCount)))
        bCancelled = true;
}
}  // namespace

// The test folder has to be resolved first because the defaults of the other two are built from
// it.
tsBeforeAfterFolders tBeforeAfterFolders()
{
    std::wstring sBase = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(sBase, L"BeforeAfterTests/");
    tsBeforeAfterFolders f;
    f.sTest = tBeforeAfterFolderSetting(
        L"TestFolder", sBase, L"Folder searched for test documents (empty: BeforeAfterTests in the documents folder)");
    f.sBefore = tBeforeAfterFolderSetting(L"BeforeFolder", f.sTest + L"before/",
                                          L"Folder of the expected exports (empty: before in the test folder)");
    f.sAfter = tBeforeAfterFolderSetting(L"AfterFolder", f.sTest + L"after/",
                                         L"Folder the run exports into (empty: after in the test folder)");
    return f;
}

// The matches of the three patterns are gathered in one list, grouped by pattern. The exports end
// in .txt, so a run does not pick up its own output even though the after folder lies inside the
// test folder by default.
std::vector<std::wstring> tBeforeAfterDocuments(const std::wstring& sTestFolder)
{
    std::vector<std::wstring> a;
    for (const wchar_t* sPattern : {L"*.wqdict", L"*.wqtbase", L"*.wqdatabase"})
        tFindAllFilesW(a, sTestFolder, sPattern, true);
    return a;
}

// nIndex counts from 1 and appears only when the document has several style sets. If
// tMakeValidFilenameW leaves the name alone, a.wqdict in the test folder gives a.wqdict.txt for a
// single set and a.wqdict(2).txt for the second of three. Keeping the document's extension
// separates documents that differ only in that.
std::wstring tBeforeAfterOutputPath(const tsBeforeAfterFolders& folders, const std::wstring& sDocPath, int nIndex,
                                    int nCount)
{
    std::wstring sName = sDocPath;
    // The prefix has to match exactly, including case; otherwise the whole document path goes into
    // the file name.
    if (!folders.sTest.empty() && sName.compare(0, folders.sTest.size(), folders.sTest) == 0)
        sName = sName.substr(folders.sTest.size());
    std::wstring s = folders.sAfter + tMakeValidFilenameW(sName);
    if (nCount > 1)
        s += L"(" + std::to_wstring(nIndex) + L")";
    return s + L".txt";
}

void tBeforeAfterTests()
{
    tcDebugInfo debug("tBeforeAfterTests");
    vkLog(L"tBeforeAfterTests");
    if (!g_App.GetNoUserInteraction() &&
        tPromptMessageBox(tLocText("GENERIC_CONFIRM_DANGEROUS"), tLocText("MESSAGETITLE_WARNING"),
                          wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) != wxYES)
        return;
    if (g_App.GetCurrentDoc())
    {
        vkLogVisibleWarning(L"Please close current document first");
        return;
    }
    const tsBeforeAfterFolders folders = tBeforeAfterFolders();
    tEnsureFolderTreeExists(folders.sAfter);
    tEnsureFolderTreeExists(folders.sBefore);
    if (!tFolderExists(folders.sAfter))
    {
        vkLogVisibleWarning(L"'After' folder not present");
        return;
    }
    if (!tFolderExists(folders.sBefore))
    {
        vkLogVisibleWarning(L"'Before' folder not present");
        return;
    }
    const std::vector<std::wstring> asDocs = tBeforeAfterDocuments(folders.sTest);
    if (asDocs.empty())
        return;
    // Checked before the interaction flag is changed, so the early returns up to here have nothing
    // to restore.
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return;
    const bool bOldNoUser = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    std::unique_ptr<tcProgress> pProgress = tMakeToolsProgress();
    const unsigned nCount = static_cast<unsigned>(asDocs.size());
    pProgress->Init(tLocText("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), nCount, 237);
    // Every exit from the loop goes through this. The old flag value is restored instead of false
    // because the run may itself have been started without user interaction.
    auto finish = [&] {
        g_App.SetNoUserInteraction(bOldNoUser);
        if (auto* pDialog = dynamic_cast<tcProgressDialog*>(pProgress.get()))
            pDialog->Done();
    };
    bool bCancelled = false;
    for (unsigned p = 0; p < nCount; ++p)
    {
        tBeforeAfterProgress(*pProgress, p, nCount, bCancelled);
        if (bCancelled)
            return finish();
        std::wstring sName = asDocs[p];
        pFrame->OpenDocument(sName, true, true);
        // A document that did not open leaves no current document; it is passed over, but its path
        // is still logged below.
        if (tcDocument* pDoc = g_App.GetCurrentDoc())
        {
            const int nSets = pDoc->GetNumStyleSets();
            // i counts from 1 for the file name, while the document's style sets are addressed
            // from 0, hence i - 1.
            for (int i = 1; i <= nSets; ++i)
            {
                tBeforeAfterProgress(*pProgress, p, nCount, bCancelled);
                if (bCancelled)
                    return finish();
                const std::wstring sOut = tBeforeAfterOutputPath(folders, asDocs[p], i, nSets);
                pDoc->SetCurrentStyleSet(i - 1);
                tcStopWatch watch;
                watch.Reset();
                watch.Resume();
                tcLog::LogStr(std::string("(Aft)DoExport"), true);
                SExportOptions options;
                tExportTextFile(pDoc, sOut, pDoc->GetStyleSet(i - 1), options);
                vkLog(L"(Aft)DoExportDone:TIME=%d", static_cast<int>(watch.GetTime()));
                wxMilliSleep(20);
            }
            // Cleared before the close, so that the close meets a document without unsaved
            // changes.
            pDoc->ClearDirty();
            pFrame->TryCloseCurrentDocument();
        }
        vkLogVisibleWarning(L"%s", asDocs[p].c_str());
        tFakeIdleProcessMessageLoop(50);
        // Processing messages can replace or remove the frame. The old pointer is only compared,
        // not used, and the run stops if it no longer matches.
        if (tFrameFace() != pFrame)
            break;
    }
    finish();
}
