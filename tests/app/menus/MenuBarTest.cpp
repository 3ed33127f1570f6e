// The real frame's menu bar: built from the IO registry and the fixed
// tables, read back from the toolkit's menus.
#include "../../support/vkFrameFixture.h"
#include "vkListedIOType.h"

#include "commands/vkInterfaceLambda.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "menus/vkMenuFormat.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "model/vkPlugins.h"
#include "scripting/vkInterfaces.h"
#include "services/vkWindowList.h"
#include "commands/vkSectionNavigation.h"

#include <wx/menu.h>

#include <memory>

using qmenus::AllocateNothing;
using qmenus::SelectNothing;

namespace
{
// Builds a type id that differs only in its last byte. Values of n from 0 to 255 give distinct
// ids; 256 would wrap to 0 and collide with the first.
_tGUID BarTypeID(int n)
{
    _tGUID g{};
    g.m_aBytes[0] = 0x5a;
    g.m_aBytes[15] = static_cast<unsigned char>(n);
    return g;
}

// A frame over a registry of the test's own.
class MenuBar : public tcFrameTest
{
protected:
    // Points the program's registry at the test's own, which starts empty. Types have to be
    // registered before OpenFrame, because the menus are built from the registry at that point.
    void SetUp() override
    {
        tcFrameTest::SetUp();
        m_pSaved = g_pIORegistry;
        g_pIORegistry = &m_Registry;
    }
    // The base class cleans up first, while the pointer still names the test's registry. The old
    // pointer is back in place before m_Registry is destroyed with the fixture.
    void TearDown() override
    {
        tcFrameTest::TearDown();
        g_pIORegistry = m_pSaved;
    }
    // The callbacks do nothing, as these tests look only at the menus and never run an import or
    // export. The order of the calls is the registry order that the menus follow.
    void Register(int n, int nFlags, const wchar_t* sTag, const wchar_t* sName)
    {
        m_Registry.RegisterIO(BarTypeID(n), nFlags, sTag, sName, &AllocateNothing, &SelectNothing);
    }
    wxMenu* File() { return m_pFrame->m_pMenuFile; }
    std::string Label(wxMenu* pMenu, int nID)
    {
        wxMenuItem* p = pMenu ? pMenu->FindItem(nID) : nullptr;
        return p ? p->GetItemLabel().ToStdString(wxConvUTF8) : std::string("<none>");
    }
    // The ids of the menu's items in order; separators are 0.
    std::vector<int> Ids(wxMenu* pMenu)
    {
        std::vector<int> a;
        for (size_t i = 0; i < pMenu->GetMenuItemCount(); ++i)
        {
            wxMenuItem* p = pMenu->FindItemByPosition(i);
            a.push_back(p->IsSeparator() ? 0 : p->GetId());
        }
        return a;
    }
    // Takes expected texts from the loaded catalogue, so those checks do not depend on its
    // wording.
    static std::string T(const char* sKey) { return wxString(g_LocEngine.FindTranslation(sKey)).ToStdString(wxConvUTF8); }

    tcIORegistry m_Registry;
    tcIORegistry* m_pSaved = nullptr;
};
}

// The first Open item gets the mnemonic and Ctrl+O. For the second type the name already begins
// with "Open", so it becomes the label as it stands with only the dots added, not "Open Open
// document...".
TEST_F(MenuBar, AnOpenTypeWhoseNameSaysOpenIsNotOpenedTwice)
{
    Register(0, 0x17, L"a", L"Alpha");
    Register(1, 0x117, L"wqclient", L"Open document by connecting to daDoravi");
    OpenFrame();
    ASSERT_EQ(m_pFrame->m_anOpenIDs.size(), 2u);
    EXPECT_EQ(Label(File(), m_pFrame->m_anOpenIDs[0]), "&Open Alpha...\tCtrl+O");
    EXPECT_EQ(Label(File(), m_pFrame->m_anOpenIDs[1]), "Open document by connecting to daDoravi...");
}

// In the expected ids each family has a range of its own, and a type's place in the registry is
// added to it. Alpha, type 0, is 26727 in Save a copy, and Beta, type 1, is 26728 in Export,
// because those two menus share a range.
TEST_F(MenuBar, RegistryTypesGoIntoTheirFamiliesInRegistryOrder)
{
    Register(0, 0x817, L"a", L"Alpha");
    Register(1, 0x8, L"b", L"Beta");
    Register(2, 0x20 | 0x80, L"c", L"Gamma");
    OpenFrame();
    EXPECT_EQ(m_pFrame->m_anOpenIDs, std::vector<int>{26343});
    EXPECT_EQ(Label(File(), 26343), "&Open Alpha...\tCtrl+O");
    EXPECT_TRUE(File()->FindItem(26343)->GetBitmap().IsOk()) << "the first Open item carries the open icon";
    EXPECT_EQ(m_pFrame->m_anSaveAsIDs, std::vector<int>{26471});
    EXPECT_EQ(Label(File(), 26471), "Save &As Alpha...");
    ASSERT_NE(m_pFrame->m_pMenuSaveACopy, nullptr);
    EXPECT_EQ(Ids(m_pFrame->m_pMenuSaveACopy), std::vector<int>{26727});
    EXPECT_EQ(Ids(m_pFrame->m_pMenuImport), std::vector<int>{26601});
    EXPECT_EQ(Ids(m_pFrame->m_pMenuExport), std::vector<int>{26728});
    EXPECT_EQ(m_pFrame->m_anExportIDs, (std::vector<int>{26727, 26728}));
    EXPECT_TRUE(m_pFrame->m_anExportEntryIDs.empty()) << "no type exports single entries";
    EXPECT_EQ(m_pFrame->m_pMenuImport->FindItem(26601)->GetHelp().ToStdString(), "Gamma");
    // The subscript would insert a missing key, so the absence of "a" is tested with count on the
    // next line.
    EXPECT_TRUE(m_pFrame->m_mapMergeOnlyImport[L"c"]);
    EXPECT_EQ(m_pFrame->m_mapMergeOnlyImport.count(L"a"), 0u);
    // This item is disabled when the registry is empty, so here it shows that the registered types
    // enabled it.
    EXPECT_TRUE(File()->IsEnabled(26008));
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(7).ToStdString(), "Tabs");
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("Importer: Beta"), std::string::npos);
    EXPECT_NE(sLog.find("Adding to import menu"), std::string::npos);
}

// A single & in a label marks the next letter as the mnemonic, so R&D has to be stored as R&&D to
// show its ampersand. As the second Open type it also gets no mnemonic, no Ctrl+O and no icon.
TEST_F(MenuBar, NamesKeepTheirAmpersandsAndLaterTypesGetThePlainText)
{
    Register(0, 0x10 | 0x2 | 0x8, L"a", L"First");
    Register(1, 0x10, L"r", L"R&D");
    OpenFrame();
    EXPECT_EQ(Label(File(), 26344), "Open R&&D...");
    EXPECT_FALSE(File()->FindItem(26344)->GetBitmap().IsOk());
    // GetLabelText removes the mnemonic markers and turns && back into &, which gives the text the
    // user sees.
    EXPECT_EQ(wxMenuItem::GetLabelText(File()->FindItem(26344)->GetItemLabel()).ToStdString(), "Open R&D...");
    // Both Save a copy and Export hold the one id of type 0.
    EXPECT_EQ(Ids(m_pFrame->m_pMenuSaveACopy), std::vector<int>{26727});
    // Type 0 has the flags for both menus, and the same id in each means that one command id
    // serves both items.
    EXPECT_EQ(Ids(m_pFrame->m_pMenuExport), std::vector<int>{26727});
}

// With nothing registered the submenus still exist but hold no items, and the fixed items at the
// two ends of the File menu stay in place.
TEST_F(MenuBar, AnEmptyRegistryLeavesTheSubmenusWithoutItems)
{
    OpenFrame();
    EXPECT_TRUE(m_pFrame->m_anOpenIDs.empty());
    EXPECT_TRUE(m_pFrame->m_anSaveAsIDs.empty());
    EXPECT_FALSE(File()->IsEnabled(26005));
    EXPECT_FALSE(File()->IsEnabled(26008));
    // Export stays empty: no document disables it.
    EXPECT_TRUE(File()->IsEnabled(26007));
    EXPECT_EQ(m_pFrame->m_pMenuExport->GetMenuItemCount(), 0u);
    EXPECT_EQ(m_pFrame->m_pMenuExportEntry->GetMenuItemCount(), 0u);
    EXPECT_EQ(Ids(File()).front(), 26002);
    EXPECT_EQ(Ids(File()).back(), 5006);
}

// The plugins are registered before OpenFrame, since the Tools menu takes them in while it is
// built. The fixed items at the start must keep their positions, and 26196 must stay last.
TEST_F(MenuBar, ToolsKeepsItsFirstNinePositionsAroundPlugins)
{
    ASSERT_NE(g_pPluginRegistry, nullptr);
    _tGUID a{}, b{};
    a.m_aBytes[0] = 0x71;
    b.m_aBytes[0] = 0x72;
    g_pPluginRegistry->RegisterToolPlugin(a, "Tool A", "d", nullptr);
    g_pPluginRegistry->RegisterToolPlugin(b, "Tool B", "d", nullptr);
    OpenFrame();
    const std::vector<int> aIds = Ids(m_pFrame->m_pMenuTools);
    // The plugin registry outlives the test, so both entries are removed as soon as the ids are
    // copied. This has to come before the ASSERT, which would leave the function and skip the
    // removal.
    g_pPluginRegistry->UnregisterPlugin(a);
    g_pPluginRegistry->UnregisterPlugin(b);
    ASSERT_GE(aIds.size(), 12u);
    // One Options item: off macOS the standard preferences item stays here.
    EXPECT_EQ(std::vector<int>(aIds.begin(), aIds.begin() + 8),
              (std::vector<int>{5022, 0, 26110, 26111, 26112, 26113, 0, 26197}));
    EXPECT_EQ(aIds[8], 26115);
    EXPECT_EQ(aIds[9], 26116);
    EXPECT_EQ(aIds.back(), 26196);
}

// The interface is taken away before the frame opens, because the menu is built according to what
// is registered then. The six items and two separators give eight entries.
TEST_F(MenuBar, WindowMenuWithoutTheWindowCommandsInterfaceHasSixItems)
{
    tcInterface* pSaved = tcInterfaceRegistry::FindNamedInterface("WindowCommands");
    if (pSaved)
        tcInterfaceRegistry::UnregisterNamedInterface("WindowCommands");
    OpenFrame();
    EXPECT_EQ(Ids(m_pFrame->m_pMenuWindow), (std::vector<int>{26202, 26203, 0, 26204, 26207, 0, 26205, 26206}));
    // Puts back what was registered before, if anything was, for the tests that follow.
    if (pSaved)
        tcInterfaceRegistry::RegisterNamedInterface("WindowCommands", pSaved);
}

// Replaces the registered interface with one of the test's own, so that choosing the item runs the
// real command methods. First and Last add two entries to the eight of the menu without the
// interface, which makes ten, and stand at positions 2 and 3.
TEST_F(MenuBar, FirstAndLastWindowItemsCallTheWindowCommands)
{
    tcInterface* pSaved = tcInterfaceRegistry::FindNamedInterface("WindowCommands");
    if (pSaved)
        tcInterfaceRegistry::UnregisterNamedInterface("WindowCommands");
    auto pCommands = std::make_unique<tcInterfaceLambda>();
    tAddWindowCommandMethods(pCommands.get());
    tcInterfaceRegistry::RegisterNamedInterface("WindowCommands", pCommands.get());
    OpenFrame();
    wxMenu* pWindow = m_pFrame->m_pMenuWindow;
    ASSERT_EQ(pWindow->GetMenuItemCount(), 10u);
    wxMenuItem* pFirst = pWindow->FindItemByPosition(2);
    wxMenuItem* pLast = pWindow->FindItemByPosition(3);
    EXPECT_EQ(pFirst->GetItemLabel().ToStdString(), "First window");
    EXPECT_EQ(pLast->GetHelp().ToStdString(), "Select last section window of a multi-section document");
    // Sends the event that a click on the item would send, through the frame's own handlers.
    wxCommandEvent event(wxEVT_MENU, pFirst->GetId());
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    // The frame is closed before the interface is unregistered, and both happen before pCommands
    // deletes it at the end of the test.
    CloseFrame();
    tcInterfaceRegistry::UnregisterNamedInterface("WindowCommands");
    if (pSaved)
        tcInterfaceRegistry::RegisterNamedInterface("WindowCommands", pSaved);
    EXPECT_NE(Log().find("cmd,SectionWindowFirst"), std::string::npos);
}

// Opens the frame twice: without the setting the updates item 26342 is absent, and with
// AutoUpdate=1 it is there. About is counted over the whole menu, so a second copy under another
// id would also be found.
TEST_F(MenuBar, HelpHasTheAboutItemOnceAndTheUpdateItemOnlyWhenSet)
{
    g_sAppName = "wqTerm";
    OpenFrame();
    std::vector<int> aIds = Ids(m_pFrame->m_pMenuHelp);
    EXPECT_EQ(m_pFrame->m_pMenuHelp->FindItem(26342), nullptr);
    ASSERT_EQ(aIds.size(), 10u);
    EXPECT_EQ(aIds[8], 0) << "the updates item is followed by a separator";
    const std::string sAbout = "&About wqTerm...";
    EXPECT_EQ(m_pFrame->m_pMenuHelp->FindItemByPosition(9)->GetItemLabel().ToStdString(), sAbout);
    EXPECT_EQ(Label(m_pFrame->m_pMenuHelp, 5014), sAbout);
    int nAbout = 0;
    for (wxMenuItem* p : m_pFrame->m_pMenuHelp->GetMenuItems())
        nAbout += p->GetItemLabel().ToStdString() == sAbout;
    EXPECT_EQ(nAbout, 1);
    CloseFrame();
    // The settings of the first frame must not carry over, so the file is deleted before the
    // second frame opens with its own text.
    tDeleteSettingsFile();
    OpenFrame("[Settings]\nAutoUpdate=1\n");
    EXPECT_NE(m_pFrame->m_pMenuHelp->FindItem(26342), nullptr);
}

// The About text is formatted with one string, the application name. A catalogue entry with two %s
// would read an argument that was never passed, so the built-in English text is used instead.
TEST_F(MenuBar, CatalogueFormatsWithOtherConversionsFallBackToEnglish)
{
    g_sAppName = "wqTerm";
    g_LocEngine.SetLocString("MENU_HELP_ABOUT", L"About %s %s");
    OpenFrame();
    EXPECT_EQ(Label(m_pFrame->m_pMenuHelp, 5014), "&About wqTerm...");
    // The changed entry is in the shared catalogue and would otherwise reach later tests.
    g_LocEngine.ResetLocStrings();
}

// A catalogue text is used only if its sole conversion is one %s; otherwise the English "E %s" is
// formatted. A doubled %% is a literal percent sign and does not count, so "100%% %s" gives "100%
// X". A lone % at the end, a %d beside the %s and a null text all fall back to "E X".
TEST(MenuFormat, OnlyTextsWithExactlyOneStringConversionAreUsed)
{
    struct
    {
        const wchar_t* sCatalogue;
        const char* sWant;
    } aCases[] = {
        {L"Open %s now", "Open X now"},  {L"100%% %s", "100% X"},     {L"%s and %s", "E X"},
        {L"no value", "E X"},            {L"%d items %s", "E X"},     {nullptr, "E X"},
        {L"%s", "X"},                    {L"trailing %", "E X"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tToUTF8(tFormatCatalogueOneS(c.sCatalogue, L"E %s", L"X")), c.sWant)
            << (c.sCatalogue ? tToUTF8(c.sCatalogue) : "null");
}

// The provider value is 2 here and in the next test, yet there 26066 is ticked and here 26067. The
// tick follows the stored setting, not the engine that runs.
TEST_F(MenuBar, AStoredOlderEngineValueTicksItsOwnItemOnly)
{
    // The value 1 of older settings runs the web engine too.
    const int64_t nEngine = g_nHTMLProvider;
    g_nHTMLProvider = 2;
    OpenFrame("[WebLayoutEngine]\nSelectedBrowserComponent=1\n");
    // Put back right after the frame has opened, as the variable is shared by the whole program
    // and the ticks are already set.
    g_nHTMLProvider = nEngine;
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    EXPECT_TRUE(pBar->IsChecked(26067));
    EXPECT_FALSE(pBar->IsChecked(26066));
    EXPECT_FALSE(pBar->IsChecked(26065));
    EXPECT_EQ(Label(m_pFrame->m_pMenuView, 26059), T("Bilingual Linked View (TE)"));
}

// The options are written before OpenFrame, because the items take their ticks from them when the
// menus are built.
TEST_F(MenuBar, CheckItemsStartTickedFromTheirSettings)
{
    const int64_t nEngine = g_nHTMLProvider;
    g_nHTMLProvider = 2;
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/UserInterface", L"TreeViewDragAndDrop", L"1");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/UserInterface", L"UseColoursInAttributesWindow", L"0");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/UserInterface", L"WideToolsWindow", L"0");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/UserInterface", L"UnderlineLinks", L"1");
    OpenFrame();
    g_nHTMLProvider = nEngine;
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    // Filled only after the frame is open, since the last entry is compared with the frame's own
    // tabbed state rather than with a fixed value.
    struct
    {
        int nID;
        bool bTicked;
    } aCases[] = {{26070, true},  {26068, false}, {26069, false}, {26066, true},  {26065, false},
                  {26067, false}, {26058, false}, {26059, false}, {26062, true},  {26106, true},
                  {26087, false}, {26207, false}, {26204, m_pFrame->m_bTabbedMode}};
    for (const auto& c : aCases)
        EXPECT_EQ(pBar->IsChecked(c.nID), c.bTicked) << c.nID;
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/UserInterface", L"TreeViewDragAndDrop", L"0");
    // "Copy entry &XML" keeps X as its mnemonic; the prefixes stand before
    // the tag commands, not before their help.
    EXPECT_EQ(Label(m_pFrame->m_pMenuEdit, 26057), "Copy entry &XML");
    EXPECT_EQ(Label(m_pFrame->m_pMenuEdit, 26035), "[" + T("GENERIC_ALL_SECTIONS") + "] " + T("MENU_EDIT_TAG_ALL"));
    EXPECT_EQ(m_pFrame->m_pMenuEdit->FindItem(26035)->GetHelp().ToStdString(), T("MENU_EDIT_TAG_ALL2"));
    // The accelerator comes after the tab at the very end, so the section prefix does not disturb
    // it.
    EXPECT_EQ(Label(m_pFrame->m_pMenuEdit, 26041),
              "[" + T("GENERIC_CURRENT_SECTION") + "] " + T("MENU_EDIT_TAG_RANGE") + "\tCtrl+Shift+Enter");
}
