/*
 * Checks the text rules for menu labels, the lookup of menu images and the functions that append
 * items to a wxMenu. A label can hold a /mac/ marker followed by the text for macOS, and the
 * Process functions cut that part off here. Image names are looked up in the user's folder and
 * then in the program's, so the fixture points both global paths at temporary folders and uses the
 * image size to show which file was taken. The last test flattens a menu and its submenu into a
 * list of command IDs.
 */
#include "../../support/CommandDescTestSupport.h"
#include "../../support/vkCaptureStdout.h"

#include "foundation/vkPaths.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"

#include <wx/filename.h>
#include <wx/menu.h>

#include <memory>

// The expected texts are those of a platform other than macOS, where the part before the marker is
// used.
TEST(MenuStrings, ThisPlatformsTextAndEscapingAsOneTable)
{
    struct
    {
        const wchar_t* sText;
        const wchar_t* sMenu;       // ProcessMenuString
        // ProcessMenuString treats the label and the accelerator separately, split at the tab,
        // while these forms cut the whole text at the first marker. For "A/mac/B\tCtrl+O" the
        // first gives "A\tCtrl+O" and the others give "A", losing the accelerator.
        const wchar_t* sProcessed;  // the other Process* forms
        // Escaping doubles each ampersand, including ones that are already doubled, and leaves
        // markers and tabs alone: "R&&D" becomes "R&&&&D".
        const wchar_t* sEscaped;
    } aCases[] = {
        {L"Open\tCtrl+O", L"Open\tCtrl+O", L"Open\tCtrl+O", L"Open\tCtrl+O"},
        // The marker in the label, an accelerator after the tab that both
        // labels share.
        {L"A/mac/B\tCtrl+O", L"A\tCtrl+O", L"A", L"A/mac/B\tCtrl+O"},
        {L"E&xit\tAlt+F4/mac/Quit\tCmd+Q", L"E&xit\tAlt+F4", L"E&xit\tAlt+F4", L"E&&xit\tAlt+F4/mac/Quit\tCmd+Q"},
        // The marker in the accelerator part.
        {L"&Find\tCtrl+F/mac/Cmd+F", L"&Find\tCtrl+F", L"&Find\tCtrl+F", L"&&Find\tCtrl+F/mac/Cmd+F"},
        // In both parts.
        {L"Options/mac/Preferences\tCtrl+P/mac/Cmd+,", L"Options\tCtrl+P", L"Options",
         L"Options/mac/Preferences\tCtrl+P/mac/Cmd+,"},
        // No tab.
        {L"Options/mac/Preferences", L"Options", L"Options", L"Options/mac/Preferences"},
        // Two markers: the text before the first.
        {L"A/mac/B/mac/C", L"A", L"A", L"A/mac/B/mac/C"},
        {L"/mac/Only there", L"", L"", L"/mac/Only there"},
        // Not the marker.
        {L"Path/Mac/x and /mac", L"Path/Mac/x and /mac", L"Path/Mac/x and /mac", L"Path/Mac/x and /mac"},
        {L"Save & Close", L"Save & Close", L"Save & Close", L"Save && Close"},
        {L"R&&D && more", L"R&&D && more", L"R&&D && more", L"R&&&&D &&&& more"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sText).utf8_string());
        EXPECT_EQ(ProcessMenuString(c.sText), c.sMenu);
        EXPECT_EQ(ProcessButtonString(c.sText), c.sProcessed);
        EXPECT_EQ(ProcessMessageBoxString(c.sText), c.sProcessed);
        EXPECT_EQ(ProcessMultiPlatformStringGeneric(c.sText), c.sProcessed);
        EXPECT_EQ(EscapeMenuString(c.sText), wxString(c.sEscaped));
        // Unescaping must undo escaping exactly, also for texts that held doubled ampersands from
        // the start.
        EXPECT_EQ(UnEscapeMenuString(EscapeMenuString(c.sText).wc_str()), wxString(c.sText));
    }
    EXPECT_EQ(EscapeMenuString(nullptr), wxString());
    EXPECT_EQ(UnEscapeMenuString(nullptr), wxString());
    // A pair becomes one ampersand and the odd one is kept, so three give two.
    EXPECT_EQ(UnEscapeMenuString(L"&&&"), wxString(L"&&"));
}

namespace
{
// Menu image folders of their own, with PNG files whose sizes tell them
// apart: 16 in the user's folder, 24 in the program's, 20 elsewhere.
class MenuIcons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sOldAppData = g_sAppDataPath;
        m_sOldData = g_sDataPath;
        m_sUser = qtest::MakeTempDir("appdata");
        // The program path ends with a slash and the user path does not. The folder test expects
        // exactly one slash at the join in both cases.
        m_sProgram = qtest::MakeTempDir("data") + "/";
        g_sAppDataPath = wxString::FromUTF8(m_sUser);
        g_sDataPath = wxString::FromUTF8(m_sProgram);
        // The full flag creates the Images parent folder as well.
        wxFileName::Mkdir(wxString::FromUTF8(m_sUser + "/Images/Menu"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(wxString::FromUTF8(m_sProgram + "Images/Menu"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        tWritePNG(m_sUser + "/Images/Menu/Both.png", 16);
        // A size of its own marks the image for the checked state.
        tWritePNG(m_sUser + "/Images/Menu/BothOn.png", 18);
        tWritePNG(m_sProgram + "Images/Menu/Both.png", 24);
        tWritePNG(m_sProgram + "Images/Menu/ProgramOnly.png", 24);
        m_sElsewhere = qtest::MakeTempDir("icons") + "/Elsewhere.png";
        tWritePNG(m_sElsewhere, 20);
        // This file is found by name but cannot be decoded, which separates a failed load from a
        // failed lookup.
        qtest::WriteFile(m_sUser + "/Images/Menu/Broken.png", "not an image");
    }
    void TearDown() override
    {
        // The paths are global, and other tests in the same process would otherwise look into
        // these temporary folders.
        g_sAppDataPath = m_sOldAppData;
        g_sDataPath = m_sOldData;
    }

    wxString m_sOldAppData, m_sOldData;
    std::string m_sUser, m_sProgram, m_sElsewhere;
};

// Gives 0 by 0 for an item without a usable image, so the tables can state that case as a size.
// The bitmap is tested first because an invalid one must not be asked for its size.
wxSize tItemImageSize(wxMenuItem* pItem)
{
    const wxBitmap bitmap = pItem->GetBitmap();
    return bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0);
}
}

TEST_F(MenuIcons, FoldersComeFromOneFunctionUserFolderFirst)
{
    const std::vector<std::wstring> asFolders = tGetImageFolders(L"Menu");
    ASSERT_EQ(asFolders.size(), 2u);
    EXPECT_EQ(asFolders[0], wxString::FromUTF8(m_sUser + "/Images/Menu/").ToStdWstring());
    EXPECT_EQ(asFolders[1], wxString::FromUTF8(m_sProgram + "Images/Menu/").ToStdWstring());
    EXPECT_EQ(tFindImageFile(L"Menu", L"Both.png"), asFolders[0] + L"Both.png");
    EXPECT_EQ(tFindImageFile(L"Menu", L"ProgramOnly.png"), asFolders[1] + L"ProgramOnly.png");
    // A missing file still gives a path, in the last folder searched, so a result does not prove
    // that the file exists.
    EXPECT_EQ(tFindImageFile(L"Menu", L"Missing.png"), asFolders[1] + L"Missing.png");
    // A name with a separator is taken as a path and returned unchanged, without searching the
    // folders.
    EXPECT_EQ(tFindImageFile(L"Menu", L"sub/Both.png"), L"sub/Both.png");
}

TEST_F(MenuIcons, ItemsFindTheirImagesLabelsAndKinds)
{
    wxMenu menu;
    // The table below stores a pointer into this string, so it has to outlive the loops.
    const wxString sElsewhere = wxString::FromUTF8(m_sElsewhere);
    struct
    {
        const wchar_t* sLabel;
        const wchar_t* sImage;
        bool bCheckable;
        // For a check item with both images, GetBitmap returns the checked one, hence 18 and not
        // 16 in that row.
        const wchar_t* sChecked;
        const wchar_t* sExpectedLabel;
        wxSize imageSize;
    } aCases[] = {
        {L"&Open\tCtrl+O", L"Both.png", false, L"", L"&Open\tCtrl+O", wxSize(16, 16)},
        {L"Program", L"ProgramOnly.png", false, L"", L"Program", wxSize(24, 24)},
        {L"Path", sElsewhere.wc_str(), false, L"", L"Path", wxSize(20, 20)},
        {L"Missing", L"Missing.png", false, L"", L"Missing", wxSize(0, 0)},
        {L"Broken", L"Broken.png", false, L"", L"Broken", wxSize(0, 0)},
        {L"None/mac/Mac", L"", false, L"", L"None", wxSize(0, 0)},
        {L"Check", L"Both.png", true, L"", L"Check", wxSize(16, 16)},
        {L"Check on", L"Both.png", true, L"BothOn.png", L"Check on", wxSize(18, 18)},
        // The checked image only counts for check items.
        {L"Normal", L"Both.png", false, L"BothOn.png", L"Normal", wxSize(16, 16)},
    };
    int nID = 7000;
    std::string sLog = tCaptureLog([&] {
        for (const auto& c : aCases)
            AppendMenuItem(&menu, nID++, wxString(c.sLabel), wxString(L"Help ") + c.sLabel, wxString(c.sImage),
                           c.bCheckable, wxString(c.sChecked));
    });
    // Neither the missing nor the broken image may produce a visible warning; the item is simply
    // added without one.
    EXPECT_TRUE(tVisibleWarnings(sLog).empty()) << sLog;
    ASSERT_EQ(menu.GetMenuItemCount(), std::size(aCases));
    for (size_t i = 0; i < std::size(aCases); ++i)
    {
        SCOPED_TRACE(wxString(aCases[i].sLabel).utf8_string());
        wxMenuItem* pItem = menu.FindItemByPosition(i);
        EXPECT_EQ(pItem->GetId(), 7000 + static_cast<int>(i));
        EXPECT_EQ(pItem->GetItemLabel(), wxString(aCases[i].sExpectedLabel));
        // Only the label goes through the marker rule. The help text is stored as passed, so
        // "None/mac/Mac" keeps its marker there.
        EXPECT_EQ(pItem->GetHelp(), wxString(L"Help ") + aCases[i].sLabel);
        EXPECT_EQ(pItem->GetKind(), aCases[i].bCheckable ? wxITEM_CHECK : wxITEM_NORMAL);
        EXPECT_EQ(tItemImageSize(pItem), aCases[i].imageSize);
    }
}

TEST_F(MenuIcons, TheOtherAppendFormsKeepTheirOwnRules)
{
    wxMenu menu;
    AppendCheckItem(&menu, 7100, L"Tick/mac/Mac tick", L"help", L"Both.png");
    AppendMenuItem(&menu, 7101, std::wstring(L"Wide\tCtrl+W/mac/Cmd+W"), std::wstring(L"wide help"),
                   std::wstring(L"ProgramOnly.png"));
    wxBitmap bitmap(12, 12);
    // The form that takes a ready bitmap uses the label as given, marker included, and sets no
    // help text.
    AppendMenuItem(&menu, 7102, wxString(L"As/mac/given"), bitmap);
    wxMenuItem* pWithIcon = tAppendMenuItem(&menu, 7103, L"Icon/mac/x", L"icon help",
                                            wxString::FromUTF8(m_sElsewhere).ToStdWstring());
    // An image path that cannot be read does not stop the item from being added and returned.
    wxMenuItem* pWithout = tAppendMenuItem(&menu, 7104, L"No icon", L"", L"/nonexistent/icon.png");
    ASSERT_EQ(menu.GetMenuItemCount(), 5u);
    wxMenuItem* pTick = menu.FindItem(7100);
    EXPECT_EQ(pTick->GetKind(), wxITEM_CHECK);
    EXPECT_EQ(pTick->GetItemLabel(), "Tick");
    wxMenuItem* pWide = menu.FindItem(7101);
    EXPECT_EQ(pWide->GetItemLabel(), "Wide\tCtrl+W");
    EXPECT_EQ(pWide->GetHelp(), "wide help");
    EXPECT_EQ(tItemImageSize(pWide), wxSize(24, 24));
    wxMenuItem* pAs = menu.FindItem(7102);
    EXPECT_EQ(pAs->GetItemLabel(), "As/mac/given");
    EXPECT_EQ(pAs->GetHelp(), "");
    EXPECT_EQ(tItemImageSize(pAs), wxSize(12, 12));
    ASSERT_EQ(pWithIcon, menu.FindItem(7103));
    EXPECT_EQ(pWithIcon->GetItemLabel(), "Icon");
    EXPECT_EQ(pWithIcon->GetKind(), wxITEM_NORMAL);
    EXPECT_EQ(tItemImageSize(pWithIcon), wxSize(20, 20));
    ASSERT_EQ(pWithout, menu.FindItem(7104));
    EXPECT_EQ(tItemImageSize(pWithout), wxSize(0, 0));
}

TEST(MenuCommandList, EveryItemIdWithSubmenusAfterTheirOwnItemAndNoSeparators)
{
    wxMenu menu;
    menu.Append(101, "One");
    menu.AppendSeparator();
    // The parent menu takes ownership when the submenu is appended, so it is not deleted here.
    auto* pSub = new wxMenu;
    pSub->Append(201, "Inner");
    pSub->AppendSeparator();
    pSub->Append(202, "Inner two");
    menu.AppendSubMenu(pSub, "Sub");
    menu.Append(102, "Two");
    // The submenu's own item gets its ID from wxWidgets, so it is read back. Its position is 2
    // because the separator occupies position 1.
    const int nSubID = menu.FindItemByPosition(2)->GetId();

    // The list starts with an unrelated ID to show that existing content is kept in front.
    std::vector<int> anIDs{7};
    const std::string sLog = qtest::tCaptureStdout([&] { GetCommandListFromMenuIDs(&menu, anIDs); });
    EXPECT_EQ(anIDs, (std::vector<int>{7, 101, nSubID, 201, 202, 102})) << "appends to what the list holds";
    // The function also prints to standard output, with the label and the ID joined by a bar,
    // which is why the call is captured.
    EXPECT_NE(sLog.find("|||Inner two|202"), std::string::npos) << sLog;

    // A null menu adds nothing, so the six IDs from before remain.
    GetCommandListFromMenuIDs(nullptr, anIDs);
    EXPECT_EQ(anIDs.size(), 6u);
}
