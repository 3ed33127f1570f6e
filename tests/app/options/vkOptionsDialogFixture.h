// A settings file, the English catalogue, the program's data folder and a
// fresh options record (built-in interface items and shortcuts) for tests
// of the options dialog and its pages; the old record comes back after.
#pragma once

#include "vkEnglishCatalogue.h"
#include "../../support/vkSettingsFixture.h"
#include "vkTestSupport.h"

#include "foundation/vkFonts.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "options/vkDlgOptions.h"
#include "settings/vkOptions.h"

#include <wx/arrstr.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <functional>

namespace qtest
{
// Selects a row as a click would; the selection event reaches the owner
// whether or not the toolkit's list sends one itself.
inline void SelectListRow(wxListCtrl* pList, long nRow)
{
    pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, pList->GetId());
    event.m_itemIndex = nRow;
    event.SetEventObject(pList);
    pList->GetEventHandler()->ProcessEvent(event);
}

// Chooses an item of a choice control as a click would.
inline void ChooseItem(wxChoice* pChoice, int n)
{
    pChoice->SetSelection(n);
    wxCommandEvent event(wxEVT_CHOICE, pChoice->GetId());
    event.SetInt(n);
    event.SetString(pChoice->GetString(n));
    event.SetEventObject(pChoice);
    pChoice->GetEventHandler()->ProcessEvent(event);
}
}  // namespace qtest

class tcOptionsDialogTest : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        tcSettingsFileTest::SetUp();
        qtest::LoadEnglishCatalogueOnce();
        if (g_FontFaces.empty())
            vkFontInit();
        OpenSettings();
        m_OldOptions = g_Options;
        m_sOldDataPath = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
        g_Options = COptions();
        AddDefaultUIItems(g_Options);
        LoadDefaultKeyboardShortcuts(g_Options);
    }
    void TearDown() override
    {
        if (!qtest::HaveGui())
            return;
        tPromptSetDialogDriver(nullptr);
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        g_App.SetNoUserInteraction(false);
        g_Options = m_OldOptions;
        g_sDataPath = m_sOldDataPath;
        tcSettingsFileTest::TearDown();
    }
    // Runs the dialog modally; fDrive ends it.
    static int Run(wxDialog& dlg, const std::function<void(wxDialog*)>& fDrive)
    {
        tPromptSetDialogDriver(fDrive);
        const int n = dlg.ShowModal();
        tPromptSetDialogDriver(nullptr);
        return n;
    }

    COptions m_OldOptions;
    wxString m_sOldDataPath;
};
