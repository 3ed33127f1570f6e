/*
 * Checks that library code works when no window functions are installed. The fixture empties the
 * slots, each case then calls one feature that would normally open a window, and the test compares
 * the number of top-level windows before and after. A feature must give its default answer, such
 * as cancel, -1 or null, and open nothing.
 */
#include "export/vkExportBusy.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "gui/vkLibWindows.h"
#include "languages/vkSortTable.h"

#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/toplevel.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Empties the library's window slots, as in a console tool that links the
// library alone, while the test process's GUI runs on; the program's
// windows come back afterwards.
class LibraryWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tSetLibraryWindows(tsLibraryWindows());
        // The sort table editor has a slot of its own, which the call above does not cover.
        tSetSortTableEditor(nullptr);
    }
    void TearDown() override
    {
        // Without a GUI the slots stay empty.
        if (qtest::HaveGui())
            tInstallLibraryWindows();
    }
};
}

TEST_F(LibraryWindows, WithoutTheProgramsWindowsEveryPromptAnswersItsDefaultAndNothingOpens)
{
    const size_t nWindowsBefore = wxTopLevelWindows.GetCount();
    struct
    {
        const char* sWhat;
        // Returns true when the feature gave its default answer; sWhat names the case in a failure
        // message.
        std::function<bool()> fDefaultAnswered;
    } const aCases[] = {
        {"message box", [] { return tPromptMessageBox(L"Save?", L"Title", wxYES_NO | wxICON_QUESTION, wxNO) == wxNO; }},
        {"file chooser",
         [] {
             tsPromptFileRequest request;
             // Filled beforehand to show that a cancelled request also empties the list of paths.
             std::vector<std::wstring> aPaths{L"stale"};
             return !tPromptMayAskFile() && tPromptAskFile(request, aPaths) == wxID_CANCEL && aPaths.empty();
         }},
        {"choice among texts", [] { return tcSelectItem::SelectItem({"one", "two"}) == -1; }},
        {"generic progress",
         [] {
             tcProgressDialog progress;
             progress.Init(L"Title", L"Working", 10, PROGRESS_CAN_ABORT);
             // Update returns true, meaning carry on, so a long task is not aborted just because
             // there is no dialog.
             return !tPromptMayShowProgress() && progress.GetDialog() == nullptr && progress.Update(5, L"Half");
         }},
        {"progress over the top window",
         [] {
             tcProgressDialogWX progress;
             progress.Init(L"Title", L"Working", 10, 0);
             // Position 11 lies past the maximum of 10 and must still not stop the task.
             return progress.GetDialog() == nullptr && progress.Update(11, L"Past the end");
         }},
        {"clipboard",
         [] {
             // A failed paste must leave the caller's text as it was.
             std::wstring s = L"kept";
             return !tCopyTextToClipboard(L"text") && !tCopyTextFromClipboard(s) && s == L"kept";
         }},
        {"busy notice", [] { tcExportBusyNotice busy(L"Exporting"); return true; }},
        {"sort table configuration",
         [] {
             tcSortTable table;
             return !table.ConfigureSortMethod();
         }},
        {"log window", [] { return vkLogWindowFrame() == nullptr; }},
    };
    for (const auto& c : aCases)
    {
        EXPECT_TRUE(c.fDefaultAnswered()) << c.sWhat;
        // Lets queued events run first, so a window opened with a delay is counted too.
        qtest::PumpEvents(20);
        EXPECT_EQ(nWindowsBefore, wxTopLevelWindows.GetCount()) << c.sWhat;
    }
}

TEST_F(LibraryWindows, AVisibleWarningWithoutTheLogWindowStillReachesTheLog)
{
    // The warning is formatted and written to standard output, where it is captured.
    const std::string sOut = qtest::tCaptureStdout([] { vkLogVisibleWarning(L"Disk %s", L"low"); });
    EXPECT_NE(std::string::npos, sOut.find("Visible warning: Disk low")) << sOut;
    EXPECT_EQ(nullptr, vkLogWindowFrame());
}
