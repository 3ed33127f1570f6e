// The application's event filter with real events posted to a window: user
// activity stamps and Lua keyboard bindings.
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "shell/vkAppEvents.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

namespace
{
// The filter as the application object installs it, for the test program's
// own application object.
class tcAppFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override { return tAppFilterEvent(event); }
};

// Resets the protected last-activity time of the application context.
struct tcActivityReset : tcVantorAppContext
{
    static void Reset(const wxDateTime& when = wxDateTime()) { g_App.*(&tcActivityReset::m_LastActivity) = when; }
};

tcNode* g_pSeenNode = nullptr;
tcEntry* g_pSeenEntry = nullptr;
int tProbe(lua_State*)
{
    g_pSeenNode = gCurrentNode;
    g_pSeenEntry = gCurrentEntry;
    return 0;
}

std::string tLuaGlobal(const char* sName)
{
    wxString sResult;
    tLuaExecuteScriptFromString(wxString("return tostring(") + sName + ")", sResult, "main", 0);
    return sResult.ToStdString();
}

tsKeyboardShortcut tKey(int nKey, const wchar_t* sText, bool bControl = false, bool bAlt = false, bool bShift = false)
{
    tsKeyboardShortcut k;
    k.m_nKeyCode = nKey;
    k.m_sText = sText;
    k.m_bControl = bControl;
    k.m_bAlt = bAlt;
    k.m_bShift = bShift;
    return k;
}

class EventFilter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        m_aSaved = g_Options.m_aShortcuts;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "filter");
        m_pPanel = new wxPanel(m_pFrame);
        m_pPanel->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++m_nKeysSeen; });
        m_pPanel->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { ++m_nMotionsSeen; });
        m_pPanel->Bind(wxEVT_SIZE, [](wxSizeEvent& e) { e.Skip(); });
        wxEvtHandler::AddFilter(&m_Filter);
        tcLuaLock lock(tLuaMutex());
        lua_register(g_pLua, "probe", &tProbe);
        luaL_dostring(g_pLua, "first = nil; second = nil; typed = nil");
    }
    void TearDown() override
    {
        if (!m_pFrame)
            return;
        wxEvtHandler::RemoveFilter(&m_Filter);
        m_pFrame->Destroy();
        qtest::PumpEvents(20);
        g_Options.m_aShortcuts = m_aSaved;
    }

    void PostKey(int nKey, bool bControl, bool bAlt, bool bShift)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = nKey;
        e.SetControlDown(bControl);
        e.SetAltDown(bAlt);
        e.SetShiftDown(bShift);
        e.SetEventObject(m_pPanel);
        m_pPanel->GetEventHandler()->QueueEvent(e.Clone());
        qtest::PumpEvents(20);
    }

    tcAppFilter m_Filter;
    std::vector<tsKeyboardShortcut> m_aSaved;
    wxFrame* m_pFrame = nullptr;
    wxPanel* m_pPanel = nullptr;
    int m_nKeysSeen = 0;
    int m_nMotionsSeen = 0;
};
}

TEST_F(EventFilter, LuaBindingsTakeOnlyTheirExactKey)
{
    g_Options.m_aShortcuts = {
        tKey('K', L"typed text"),
        tKey('K', L"$LUA$:first = (first or 0) + 1"),
        tKey('K', L"$LUA$:second = 1"),
        tKey('E', L"$LUA$:"),
        tKey('T', L"typed text"),
    };
    struct
    {
        int nKey;
        bool bControl, bAlt, bShift;
        bool bHandled;
        const char* sFirst;
        const char* sSecond;
    } aCases[] = {
        // Shift differs from the binding: the key goes on to the window.
        {'K', false, false, true, false, "nil", "nil"},
        {'K', true, false, false, false, "nil", "nil"},
        {'K', false, true, false, false, "nil", "nil"},
        // Two Lua bindings on the key: only the first runs, the text binding
        // before them is passed over.
        {'K', false, false, false, true, "1", "nil"},
        // "$LUA$:" alone consumes the key and runs nothing.
        {'E', false, false, false, true, "1", "nil"},
        // Text bindings are left to the windows.
        {'T', false, false, false, false, "1", "nil"},
    };
    for (const auto& c : aCases)
    {
        const int nBefore = m_nKeysSeen;
        PostKey(c.nKey, c.bControl, c.bAlt, c.bShift);
        EXPECT_EQ(m_nKeysSeen - nBefore, c.bHandled ? 0 : 1) << char(c.nKey) << c.bControl << c.bAlt << c.bShift;
        EXPECT_EQ(tLuaGlobal("first"), c.sFirst) << char(c.nKey);
        EXPECT_EQ(tLuaGlobal("second"), c.sSecond) << char(c.nKey);
    }
}

// With a section window selected the script sees its selection; that case
// runs with the real windows among the section window's tests.
TEST_F(EventFilter, LuaKeyScriptWithoutAFrameSeesNothing)
{
    g_Options.m_aShortcuts = {tKey('P', L"$LUA$:probe()", true)};
    tcNode* pNode = reinterpret_cast<tcNode*>(0x2000);
    gCurrentNode = pNode;
    PostKey('P', true, false, false);
    EXPECT_EQ(g_pSeenEntry, nullptr);
    EXPECT_EQ(g_pSeenNode, nullptr);
    EXPECT_EQ(m_nKeysSeen, 0);
}

TEST_F(EventFilter, MotionAndKeysStampActivityOtherEventsDoNot)
{
    g_Options.m_aShortcuts.clear();
    tcActivityReset::Reset();
    wxSizeEvent size(wxSize(10, 10));
    size.SetEventObject(m_pPanel);
    m_pPanel->GetEventHandler()->QueueEvent(size.Clone());
    qtest::PumpEvents(20);
    EXPECT_FALSE(tApp()->GetLastActivity().IsValid());

    const wxDateTime before = wxDateTime::Now();
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetEventObject(m_pPanel);
    m_pPanel->GetEventHandler()->QueueEvent(motion.Clone());
    qtest::PumpEvents(20);
    ASSERT_TRUE(tApp()->GetLastActivity().IsValid());
    EXPECT_FALSE(tApp()->GetLastActivity().IsEarlierThan(before));
    EXPECT_EQ(m_nMotionsSeen, 1) << "motion goes on to the window";

    tcActivityReset::Reset();
    PostKey('Z', false, false, false);
    EXPECT_TRUE(tApp()->GetLastActivity().IsValid());
    EXPECT_EQ(m_nKeysSeen, 1);

    // An activity stored an hour ago is moved on by the next motion.
    const wxDateTime old = wxDateTime::Now() - wxTimeSpan::Hour();
    tcActivityReset::Reset(old);
    m_pPanel->GetEventHandler()->QueueEvent(motion.Clone());
    qtest::PumpEvents(20);
    EXPECT_FALSE(tApp()->GetLastActivity().IsEarlierThan(before));
}

// Events handled inside a yield are the user's long operation, unless the
// yield is the idle work's own: a poll applying a change leaves the user
// away, so that the next poll comes on time.
TEST_F(EventFilter, AYieldCountsAsActivityExceptInsideTheIdleWork)
{
    g_Options.m_aShortcuts.clear();
    struct tsCase
    {
        const char* sWhat;
        bool bIdleWork;
        bool bStamped;
    } aCases[] = {{"a long operation's yield", false, true}, {"the idle work's yield", true, false}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tcActivityReset::Reset();
        if (c.bIdleWork)
            g_App.PreventBackgroundProcess();
        wxSizeEvent size(wxSize(10, 10));
        size.SetEventObject(m_pPanel);
        m_pPanel->GetEventHandler()->QueueEvent(size.Clone());
        wxTheApp->Yield(true);
        if (c.bIdleWork)
            g_App.AllowBackgroundProcess();
        EXPECT_EQ(tApp()->GetLastActivity().IsValid(), c.bStamped);
    }
}
