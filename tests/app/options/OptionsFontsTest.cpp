// The interface-font page under the display: the rows the stored settings
// give, and what selecting a row and choosing a face or size do.
#include "vkOptionsDialogFixture.h"

#include "foundation/vkFonts.h"
#include "options/vkOptionsFonts.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

namespace
{
// Open rebuilds the global font items from a settings text and puts a new page over them, and Rows
// reads the page's list back. g_Options holds what was loaded, g_EditedOptions is the copy the
// page changes, and g_bFontsChanged tells whether it changed anything.
class FontsPage : public tcOptionsDialogTest
{
protected:
    void TearDown() override
    {
        // The frame is null when a test ended before its first Open.
        if (m_pFrame)
        {
            m_pFrame->Destroy();
            // Destroy only queues a top-level window for deletion; idle processing deletes it, so
            // the page is gone before the base fixture is torn down.
            wxTheApp->ProcessIdle();
        }
        tcOptionsDialogTest::TearDown();
    }
    // Loads the items as start-up does from a settings file holding
    // sEntries under /UserInterface/Fonts, and opens the page over them.
    void Open(const std::string& sEntries)
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        // A test may call Open several times, so the old file goes first and entries of the
        // previous case cannot show up in the next.
        tDeleteSettingsFile();
        // With no entries the file still gets an unrelated section, so there is a settings file
        // but nothing in it about fonts.
        OpenSettings(sEntries.empty() ? std::string("[Other]\nx=1\n") : "[UserInterface/Fonts]\n" + sEntries);
        ClearUIItems(g_Options);
        // The defaults go in before the stored entries are loaded. An entry then changes the item
        // with its identifier or, if there is none, adds a new one.
        AddDefaultUIItems(g_Options);
        LoadFontSettings(g_Options);
        // The working copy is taken after loading and before Init, so the page starts from the
        // loaded values.
        g_EditedOptions = g_Options;
        g_bFontsChanged = false;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"fonts", wxPoint(0, 0), wxSize(700, 400));
        m_pPage = new COptionsFonts(m_pFrame);
        m_pPage->Init();
        m_pFrame->Show();
        qtest::PumpEvents(20);
    }
    // Each row becomes its text, a bar and its item data. The data is the item's index in
    // m_aUIConfig, as with "Tree view|1", or -1 for a heading; the cast to long brings that -1
    // back from the unsigned type GetItemData returns.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> a;
        for (int i = 0; i < m_pPage->m_pList->GetItemCount(); ++i)
            a.push_back(m_pPage->m_pList->GetItemText(i).utf8_string() + "|" +
                        std::to_string(static_cast<long>(m_pPage->m_pList->GetItemData(i))));
        return a;
    }

    wxFrame* m_pFrame = nullptr;
    COptionsFonts* m_pPage = nullptr;
};

// This identifier belongs to the "Tree view" item, so entries using it change m_aUIConfig[1].
const char* const kTreeID = "58925E82F0FFA24387C01A01B61D1181";
}  // namespace

// The unknown identifier gets a heading "?" with -1 and an item below it with index 3, the next
// after 0 to 2, and its size 9 leaves the tree view at 14. A missing face is dropped by itself:
// the 12.5 stored beside it is kept.
TEST_F(FontsPage, StoredSettingsGiveTheseRowsAndItems)
{
    ASSERT_FALSE(g_FontFaces.empty());
    const std::string sFace = g_FontFaces[0].utf8_string();
    const std::vector<std::string> aFresh = {"Default|0", "Section window|-1", "    Tree view|1",
                                             "    Entry list|2"};
    struct
    {
        const char* sWhat;
        std::string sEntries;
        std::vector<std::string> aRows;
        std::string sTreeFace;
        float fTreeSize;
    } aCases[] = {
        {"fresh settings", "", aFresh, "", 14},
        {"an identifier of 31 digits is ignored", "Entries=1\nEntry0ID=58925E82F0FFA24387C01A01B61D118\nEntry0Size=9\n",
         aFresh, "", 14},
        {"an unknown identifier adds an item \"?\"",
         "Entries=1\nEntry0ID=00112233445566778899AABBCCDDEEFF\nEntry0Size=9\n",
         {"Default|0", "Section window|-1", "    Tree view|1", "    Entry list|2", "?|-1", "    ?|3"}, "", 14},
        {"a face no longer installed loads as empty",
         std::string("Entries=1\nEntry0ID=") + kTreeID + "\nEntry0Font=No Such Face 123\nEntry0Size=12.5\n", aFresh,
         "", 12.5f},
        {"an installed face is kept", std::string("Entries=1\nEntry0ID=") + kTreeID + "\nEntry0Font=" + sFace +
                                          "\nEntry0Size=30\n",
         aFresh, sFace, 30},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        Open(c.sEntries);
        EXPECT_EQ(Rows(), c.aRows);
        EXPECT_EQ(wxString(g_EditedOptions.m_aUIConfig[1].m_sFont).utf8_string(), c.sTreeFace);
        EXPECT_EQ(g_EditedOptions.m_aUIConfig[1].m_fSize, c.fTreeSize);
        // No row is selected yet, so there is no item to edit, and the check fails if either
        // choice is enabled.
        EXPECT_FALSE(m_pPage->m_pFace->IsEnabled() || m_pPage->m_pSize->IsEnabled());
    }
}

TEST_F(FontsPage, SelectingAndChoosingAsATable)
{
    ASSERT_GE(g_FontFaces.size(), 1u);
    const std::string sFace = g_FontFaces[0].utf8_string();
    Open(std::string("Entries=1\nEntry0ID=") + kTreeID + "\nEntry0Font=" + sFace + "\nEntry0Size=30\n");
    // Index 1 holds 6 and the last entry is 24, so the stored 30 has no entry to select.
    EXPECT_EQ(m_pPage->m_pSize->GetString(1), L"6");
    EXPECT_EQ(m_pPage->m_pSize->GetString(m_pPage->m_pSize->GetCount() - 1), L"24");
    EXPECT_EQ(m_pPage->m_pFace->GetString(0), L"");
    struct
    {
        const char* sWhat;
        int nRow;
        const wchar_t* sChooseSize;  // null: no choice made
        bool bEnabled;
        const wchar_t* sFaceShown;
        const wchar_t* sSizeShown;
        bool bChanged;
    } aSteps[] = {
        {"the entry list inherits both", 3, nullptr, true, L"", L"", false},
        {"size 30 is not offered: the last selection stays", 2, nullptr, true, g_FontFaces[0].wc_str(), L"", false},
        {"choosing a size replaces 30", 2, L"12", true, g_FontFaces[0].wc_str(), L"12", true},
        {"a heading disables both and shows the empty entries", 1, nullptr, false, L"", L"", false},
        {"the default item", 0, L"", true, L"", L"", true},
    };
    // The steps share one page and build on each other. In the second, 30 matches no entry, so the
    // size still shows the empty text left by the entry list; the third then stores 12 for the
    // tree view.
    for (const auto& s : aSteps)
    {
        SCOPED_TRACE(s.sWhat);
        // Cleared before the row is selected, so a change caused by selecting alone would be
        // noticed.
        g_bFontsChanged = false;
        qtest::SelectListRow(m_pPage->m_pList, s.nRow);
        EXPECT_EQ(m_pPage->m_nSelectedRow, s.nRow);
        // An empty string is not null, so the last step does make a choice: it picks the empty
        // entry, which stores 0.
        if (s.sChooseSize)
            qtest::ChooseItem(m_pPage->m_pSize, m_pPage->m_pSize->FindString(s.sChooseSize, true));
        EXPECT_EQ(m_pPage->m_pFace->IsEnabled(), s.bEnabled);
        EXPECT_EQ(m_pPage->m_pSize->IsEnabled(), s.bEnabled);
        EXPECT_EQ(m_pPage->m_pFace->GetStringSelection(), s.sFaceShown);
        EXPECT_EQ(m_pPage->m_pSize->GetStringSelection(), s.sSizeShown);
        EXPECT_EQ(g_bFontsChanged, s.bChanged);
    }
    EXPECT_EQ(g_EditedOptions.m_aUIConfig[1].m_fSize, 12);
    // The default item with the empty size falls back to 14 points.
    EXPECT_EQ(g_EditedOptions.m_aUIConfig[0].m_fSize, 0);
    // The 14 comes from GetUIConfig when it is read; the item itself keeps its 0.
    EXPECT_EQ(GetUIConfig(g_EditedOptions, g_guidUIItemDefault).m_fSize, 14);
    EXPECT_EQ(g_Options.m_aUIConfig[1].m_fSize, 30) << "only the working copy changes";
}
