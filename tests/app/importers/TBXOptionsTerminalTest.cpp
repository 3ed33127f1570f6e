// The TBX import's options under a window manager, as a user opens a TBX
// file: the box that edits each of its settings comes over the options (a
// box the manager kept behind them was out of the user's reach), and the
// options and the boxes, at their own sizes and made smaller and larger by
// the user, leave no toolkit line on the terminal.
#include "importers/ImportTBX.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "options/vkDlgProperties.h"
#include "services/vkPropertiesPanel.h"
#include "services/vkTextInput.h"

#include "../../support/vkWindowManagerBorders.h"
#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <memory>
#include <string>

namespace
{
// The dialog made half its size and then larger than it came, as a user
// drags its corner, and back.
void tResizeByTheUser(wxDialog* pDialog)
{
    const wxSize size = pDialog->GetSize();
    for (const wxSize& user : {wxSize(size.x / 2, size.y / 2), wxSize(size.x + 200, size.y + 150), size})
    {
        pDialog->SetSize(user);
        qtest::PumpEvents(150);
    }
}
}

TEST(TBXOptionsTerminal, TheOptionsAndTheBoxOfEverySettingLeaveTheTerminalQuiet)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    qtest::LoadEnglishCatalogueOnce();
    DeclareTBXImportOptions();
    qtest::tcGuiWindowManager wm;
    if (qtest::tcGuiWindowManager::Installed())
    {
        ASSERT_TRUE(wm.Start());
    }
    qtest::PumpEvents(500);
    tcVantorAppContext* pApp = tApp();
    const bool bOld = pApp->GetNoUserInteraction();
    pApp->SetNoUserInteraction(false);
    int nRows = 0;
    int nBoxes = 0;
    wxDialog* pOptionsDialog = nullptr;
    const std::string sErr = qtest::tCaptureStderr([&] {
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            qtest::PumpEvents(300);
            if (auto* pOptions = dynamic_cast<CDlgProperties*>(pDialog))
            {
                pOptionsDialog = pOptions;
                tResizeByTheUser(pOptions);
                nRows = pOptions->m_pPanel->m_pList->GetItemCount();
                // Every setting's box in turn, each left with Cancel.
                for (long nRow = 0; nRow < nRows; ++nRow)
                    pOptions->m_pPanel->EditRow(nRow);
                pOptions->EndModal(wxID_OK);
                return;
            }
            ++nBoxes;
            EXPECT_EQ(pDialog->GetParent() ? wxGetTopLevelParent(pDialog->GetParent()) : nullptr, pOptionsDialog)
                << "the box of row " << nBoxes << " belongs to the options";
            tResizeByTheUser(pDialog);
            pDialog->EndModal(wxID_CANCEL);
        });
        std::unique_ptr<tcIO> pIO(AllocateTBXImporter());
        tPromptSetDialogDriver(nullptr);
        qtest::PumpEvents(300);
    });
    pApp->SetNoUserInteraction(bOld);
    EXPECT_EQ(nRows, 5);
    EXPECT_EQ(nBoxes, 5) << "each setting opens its box";
    EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "") << sErr;
}
