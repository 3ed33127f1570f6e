// The tool plug-in items of the frame's Tools menu, rebuilt whenever the
// plug-in registry changes.
#include "FrameEventsTestSupport.h"

#include "model/vkPlugins.h"
#include "services/vkToolPlugins.h"

#include <wx/menu.h>

using qframe::FrameFixture;

namespace
{
// Byte 1 carries the number, narrowed to an unsigned char, so ids are distinct for n from 0 to
// 255; the tests go up to 84. The same n gives the same id again, which is how a plug-in is found
// when it is unregistered.
_tGUID PluginID(int n)
{
    _tGUID id{};
    id.m_aBytes[0] = 0x7e;
    id.m_aBytes[1] = static_cast<unsigned char>(n);
    return id;
}

class FramePlugins : public FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the frame's menu is touched.
        if (IsSkipped())
            return;
        // The program's own tools leave, so that the counts are the test's.
        tUnregisterToolPluginsGeneric();
        // Eight stand-in items before the plug-in items, in place of the
        // real menu's, so that the counts below are the plug-in block's.
        while (Tools()->GetMenuItemCount() > 0)
            Tools()->Destroy(Tools()->FindItemByPosition(0));
        // The ids 27000 to 27007 lie outside the range 26115 to 26194 that the plug-in items take.
        for (int i = 0; i < 8; ++i)
            m_pFrame->m_pMenuTools->Append(27000 + i, wxString::Format("Tool item %d", i));
    }
    // Runs after a failed assertion too. The registry is global, so whatever a test still has
    // registered must go before the next test counts from an empty one.
    void TearDown() override
    {
        for (int n : m_aRegistered)
            g_pPluginRegistry->UnregisterPlugin(PluginID(n));
        FrameFixture::TearDown();
    }
    // Only the registry is called; the menu has to follow by itself. The number is remembered for
    // the clean-up.
    void Register(int n, const wxString& sName)
    {
        g_pPluginRegistry->RegisterToolPlugin(PluginID(n), sName, "d", nullptr);
        m_aRegistered.push_back(n);
    }
    void UnregisterAll()
    {
        for (int n : m_aRegistered)
            g_pPluginRegistry->UnregisterPlugin(PluginID(n));
        // Emptied so that TearDown does not unregister the same plug-ins a second time.
        m_aRegistered.clear();
    }
    wxMenu* Tools() { return m_pFrame->m_pMenuTools; }
    std::vector<int> m_aRegistered;
};
}

// 85 plug-ins are five more than the menu takes: the last five get neither an id nor an item.
TEST_F(FramePlugins, EightyFiveToolPluginsGiveEightyNumberedItems)
{
    ASSERT_NE(g_pPluginRegistry, nullptr);
    const unsigned nBefore = g_pPluginRegistry->GetNumPlugins();
    ASSERT_EQ(nBefore, 0u) << "the test expects an empty registry";
    for (int n = 0; n < 85; ++n)
        Register(n, wxString::Format("Tool %d", n));

    ASSERT_EQ(m_pFrame->m_anToolIDs.size(), 80u);
    // 8 fixed items, 80 plug-in items, the separator.
    ASSERT_EQ(Tools()->GetMenuItemCount(), 8u + 80u + 1u);
    // The rows sit on the edges of the numbering: the first nine items get the digits 1 to 9, the
    // tenth gets 0, and from the eleventh on the name stands alone. For n = 9 the item is at
    // position 17 with the id 26124 and the label "&0. Tool 9".
    struct
    {
        int n;
        const char* sLabel;
    } aRows[] = {
        {0, "&1. Tool 0"}, {4, "&5. Tool 4"}, {8, "&9. Tool 8"}, {9, "&0. Tool 9"},
        {10, "Tool 10"},   {79, "Tool 79"},
    };
    for (const auto& r : aRows)
    {
        wxMenuItem* pItem = Tools()->FindItemByPosition(8 + r.n);
        ASSERT_NE(pItem, nullptr) << r.n;
        EXPECT_EQ(pItem->GetId(), 26115 + r.n) << r.n;
        EXPECT_EQ(pItem->GetItemLabel().ToStdString(), r.sLabel) << r.n;
        // The help text is the bare name, without digit or mnemonic.
        EXPECT_EQ(pItem->GetHelp().ToStdString(), wxString::Format("Tool %d", r.n).ToStdString()) << r.n;
    }
    EXPECT_EQ(m_pFrame->m_anToolIDs.front(), 26115);
    EXPECT_EQ(m_pFrame->m_anToolIDs.back(), 26194);
    // 26195 would be the id of an 81st item.
    EXPECT_EQ(Tools()->FindItem(26195 + 0), nullptr);
    // Positions count from zero, so 88 is the last of the 89 entries.
    EXPECT_TRUE(Tools()->FindItemByPosition(88)->IsSeparator());
}

// In a menu label a single ampersand marks the mnemonic and a doubled one is shown as a character.
// Each ampersand of a name is therefore doubled, while the one before the digit stays single.
TEST_F(FramePlugins, AmpersandInANameStaysVisible)
{
    Register(1, "Find && Replace");
    Register(2, "Cut & Paste");
    EXPECT_EQ(Tools()->FindItemByPosition(8)->GetItemLabel().ToStdString(), "&1. Find &&&& Replace");
    EXPECT_EQ(Tools()->FindItemByPosition(9)->GetItemLabel().ToStdString(), "&2. Cut && Paste");
    // The label text has the mnemonic mark removed and the doubled ampersand reduced to one, which
    // is what the user reads.
    EXPECT_EQ(Tools()->FindItemByPosition(9)->GetItemLabelText().ToStdString(), "2. Cut & Paste");
}

TEST_F(FramePlugins, RemovingAllPluginsRemovesTheirItemsAndTheSeparator)
{
    // With no plug-ins there is no separator.
    EXPECT_EQ(Tools()->GetMenuItemCount(), 8u);
    Register(1, "One");
    Register(2, "Two");
    // 8 fixed items, 2 plug-in items and the separator.
    EXPECT_EQ(Tools()->GetMenuItemCount(), 11u);
    UnregisterAll();
    EXPECT_EQ(Tools()->GetMenuItemCount(), 8u);
    EXPECT_TRUE(m_pFrame->m_anToolIDs.empty());
    for (size_t i = 0; i < Tools()->GetMenuItemCount(); ++i)
        EXPECT_FALSE(Tools()->FindItemByPosition(i)->IsSeparator()) << i;
    // One removed of two: the list is rebuilt and renumbered.
    Register(3, "Three");
    Register(4, "Four");
    // Unregistered directly, so that Four stays. It moves up from the second place to the first
    // and its digit changes from 2 to 1.
    g_pPluginRegistry->UnregisterPlugin(PluginID(3));
    EXPECT_EQ(Tools()->GetMenuItemCount(), 10u);
    EXPECT_EQ(Tools()->FindItemByPosition(8)->GetItemLabel().ToStdString(), "&1. Four");
    EXPECT_TRUE(Tools()->FindItemByPosition(9)->IsSeparator());
}

TEST_F(FramePlugins, LanguageChangeKeepsThePluginNumbers)
{
    Register(1, "One");
    // The new menu title proves that the language change reached the menu bar; without it an
    // unchanged plug-in label would show nothing.
    g_LocEngine.SetLocString("MENU_TOOLS", L"E&xtras");
    Evt_InterfaceLanguageChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(Tools()->FindItemByPosition(8)->GetItemLabel().ToStdString(), "&1. One");
    EXPECT_EQ(m_pFrame->GetMenuBar()->GetMenuLabel(6).ToStdString(), "E&xtras");
    // The localisation engine is global, so the changed title would otherwise reach later tests.
    g_LocEngine.ResetLocStrings();
}

// The fixed part is 10 entries here: 8 items, a separator and the last item. Two plug-ins make 12,
// not 13, because the existing separator serves them too.
TEST_F(FramePlugins, ASeparatorAlreadyBelowThePluginItemsIsNotDoubled)
{
    // The real menu has a separator at position 8, before its last items.
    Tools()->AppendSeparator();
    Tools()->Append(27100, "Last item");
    Register(1, "One");
    Register(2, "Two");
    ASSERT_EQ(Tools()->GetMenuItemCount(), 12u);
    // The plug-in items go in at position 8 and push the separator from 8 to 10 and the last item
    // from 9 to 11.
    EXPECT_EQ(Tools()->FindItemByPosition(8)->GetId(), 26115);
    EXPECT_EQ(Tools()->FindItemByPosition(9)->GetId(), 26116);
    EXPECT_TRUE(Tools()->FindItemByPosition(10)->IsSeparator());
    EXPECT_EQ(Tools()->FindItemByPosition(11)->GetId(), 27100);
    // Removing them leaves the menu's own separator in place.
    UnregisterAll();
    ASSERT_EQ(Tools()->GetMenuItemCount(), 10u);
    EXPECT_TRUE(Tools()->FindItemByPosition(8)->IsSeparator());
    EXPECT_EQ(Tools()->FindItemByPosition(9)->GetId(), 27100);
}
