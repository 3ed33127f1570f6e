// What other parts of the program ask of the section windows arrives at the
// real windows: the controller's refreshes, the shared helpers' section
// calls, the Lua key bindings, the idle word count and the focus moves.
#include "../../support/vkSectionFixture.h"

#include "commands/vkInterfaceController.h"
#include "filters/vkWordParser.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkNodeHelpers.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "options/vkFieldLists.h"
#include "settings/vkOptions.h"
#include "services/vkFrameFace.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "shell/vkAppEvents.h"
#include "tree/LemmaTree.h"

#include <lua5.1/lua.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

namespace
{
// Lines of the log that end with the text after their time stamp and indent.
int tCountLines(const std::string& sLog, const std::string& sText)
{
    int n = 0;
    size_t nStart = 0;
    while (nStart < sLog.size())
    {
        size_t nEnd = sLog.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = sLog.size();
        std::string sLine = sLog.substr(nStart, nEnd - nStart);
        // After a last line without a newline, nStart ends up one past the size, which ends the
        // loop.
        nStart = nEnd + 1;
        // A carriage return or trailing blanks would otherwise sit between the text and the end of
        // the line, and the comparison below would miss it.
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' '))
            sLine.pop_back();
        if (sLine.size() >= sText.size() && sLine.compare(sLine.size() - sText.size(), sText.size(), sText) == 0)
        {
            // The match has to begin a word. With the text "ReinitTreeView", a line ending in "|
            // ReinitTreeView" counts, while one ending in "DoReinitTreeView" does not, because the
            // character before the match is a letter.
            const size_t nBefore = sLine.size() - sText.size();
            if (nBefore == 0 || sLine[nBefore - 1] == ' ' || sLine[nBefore - 1] == '|' || sLine[nBefore - 1] == '\t')
                ++n;
        }
    }
    return n;
}

// Written by tProbe and read by the key binding case. Nothing clears them between calls, so each
// expectation there reads what the latest run of the script left.
tcNode* g_pSeenNode = nullptr;
tcEntry* g_pSeenEntry = nullptr;
int tProbe(lua_State*)
{
    // The globals are copied while the script runs, because they hold only for that time: the case
    // expects gCurrentEntry to be null again once the binding has returned.
    g_pSeenNode = gCurrentNode;
    g_pSeenEntry = gCurrentEntry;
    // Tells Lua that the function leaves no results on the stack.
    return 0;
}
} // namespace

// Runs every case with prompts switched off and lets a case start its log again, so that lines can
// be counted for one call at a time.
class tcSectionReachTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // Message boxes answer without a user.
        tPromptSetNoUserInteraction(true);
    }
    void TearDown() override
    {
        // Prompts are switched on again for the tests that follow, before the base fixture takes
        // its own things down.
        tPromptSetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
    // Reopens the log so that a case reads only its own lines.
    void RestartLog()
    {
        // An open log is closed before its file is removed and started again. The flag keeps the
        // first call from closing a log that was never opened.
        if (m_bLogOpen)
            vkLogDone();
        std::remove(m_sLog.c_str());
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
    }
};

TEST_F(tcSectionReachTest, TheControllersRefreshesReachEverySectionWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    tcInterfaceController controller(nullptr);
    // Each row names a controller method, its arguments and a log line. The same method appears
    // with two paths, /AttrWindow and /TreeView, because the path decides which part of the window
    // is rebuilt.
    struct
    {
        const char* sMethod;
        std::vector<std::wstring> asArgs;
        // The line each window logs when the call reaches it.
        const char* sLine;
    } const aCases[] = {
        {"ToggleDebugInfo", {}, "CSection::RebuildAttributes"},
        {"ToggleUserSetting", {L"/AttrWindow", L"ReachTestSwitch"}, "CSection::RebuildAttributes"},
        {"ChangeUserSettingInt", {L"/AttrWindow", L"ReachTestNumber", L"3"}, "CSection::RebuildAttributes"},
        {"ToggleUserSetting", {L"/TreeView", L"ReachTestSwitch"}, "ReinitTreeView"},
        {"ToggleSmartPreview", {}, "ReinitializePreviewArea"},
    };
    for (const auto& c : aCases)
    {
        // ChangeUserSettingInt is no switch: its second run passes the same 3 again, and the call
        // must still reach both windows.
        for (int nRun = 0; nRun < 2; ++nRun)
        {
            // The second run flips each switch back.
            RestartLog();
            p1->m_bRefreshPreview = p2->m_bRefreshPreview = false;
            EXPECT_TRUE(controller.ICallMethod(c.sMethod, c.asArgs));
            const std::string sLog = Log();
            // Two windows are open, so the line is due exactly twice. A count of 1 means that a
            // window was left out, and 3 or more that one was refreshed again.
            EXPECT_EQ(tCountLines(sLog, c.sLine), 2) << c.sMethod << "\n" << sLog;
            EXPECT_EQ(sLog.find("no receiver yet"), std::string::npos) << c.sMethod << "\n" << sLog;
        }
    }
    RestartLog();
    // This method is checked by the windows' flags and not by a log line. Both flags are cleared
    // first, so a true value afterwards can only come from the call.
    p1->m_bRefreshPreview = p2->m_bRefreshPreview = false;
    EXPECT_TRUE(controller.ICallMethodNew("TogglePreviewMaskedEntries", {}).GetBool());
    EXPECT_TRUE(p1->m_bRefreshPreview);
    EXPECT_TRUE(p2->m_bRefreshPreview);
    // The second call puts the switch back, so that the setting does not carry over into other
    // tests.
    controller.ICallMethodNew("TogglePreviewMaskedEntries", {});
    EXPECT_EQ(Log().find("no receiver yet"), std::string::npos);
}

TEST_F(tcSectionReachTest, AHeadwordChangeMovesTheRowInTheWindowOfItsSection)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    OpenSection(&f.doc, f.pSection2);
    // The move below means something only if the entry starts in the first row.
    ASSERT_EQ(p1->m_pEntryList->GetItemText(0), "apple");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // Attribute 1 holds the headword. Setting it changes the entry, and tLemmaSignHasChanged then
    // passes the news on to the section windows.
    pApple->SetAttributeSByID(1, L"zebra");
    tLemmaSignHasChanged(pApple);
    // "zebra" sorts after the other headwords, so its row must now be the last one, and the row
    // that followed "apple" moves up to 0.
    const int nLast = p1->m_pEntryList->GetItemCount() - 1;
    EXPECT_EQ(p1->m_pEntryList->GetItemText(nLast), "zebra");
    // Only the start is compared, because entries that share a headword carry a number in their
    // rows, such as "bank [2]".
    EXPECT_TRUE(p1->m_pEntryList->GetItemText(0).StartsWith("bank")) << p1->m_pEntryList->GetItemText(0);
}

TEST_F(tcSectionReachTest, ANodeBuiltForTheSectionIsSelectedInItsTree)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    // The tree must show this entry before the node is built, or there would be no item for the
    // new node to be selected in.
    p1->SetSelectedEntry(pCherry->GetID(), true);
    qtest::PumpEvents(20);
    ASSERT_NE(p1->m_pTree, nullptr);
    const size_t nBefore = pCherry->GetNumChildren();
    // The path runs from the entry element down to a sense. The entry already exists as pCherry,
    // so only the sense is new, which is why one more child is expected below.
    std::vector<tcField> aPath(2);
    aPath[0].pElement = f.pEntryElement;
    aPath[1].pElement = f.pSenseElement;
    tcNode* pNew = tBuildTreeFromFieldList(pCherry, aPath, 2, true, true, true, -1);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pCherry->GetNumChildren(), nBefore + 1);
    // The tree takes the selection once it has redrawn.
    EXPECT_TRUE(qtest::PumpUntil([&] { return p1->m_pTree->GetNodeOfItem(p1->m_pTree->GetSelection()) == pNew; }));
    // The window's own record of the selected node has to agree with the tree's selection.
    EXPECT_EQ(p1->m_pSelectedNode, pNew);
}

TEST_F(tcSectionReachTest, ALuaKeyBindingSeesTheSelectedWindowsEntryAndNode)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    {
        // The lock covers the registration only. It is released at the end of this block, before
        // the key binding runs the script.
        tcLuaLock lock(tLuaMutex());
        lua_register(g_pLua, "probe", &tProbe);
    }
    // The shortcuts are global options, so they are kept here and put back at the end of the case.
    const std::vector<tsKeyboardShortcut> aSaved = g_Options.m_aShortcuts;
    tsKeyboardShortcut key;
    key.m_nKeyCode = 'P';
    key.m_bControl = true;
    // The prefix marks the text as a script, and what follows it, probe(), is what gets run.
    key.m_sText = L"$LUA$:probe()";
    // With this one shortcut in the list, the key below can match nothing else.
    g_Options.m_aShortcuts = {key};
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p1->SetSelectedEntry(pApple->GetID(), true);
    // Index 0 asks for the first child of element type 5, which is the sense that the test
    // selects.
    tcNode* pSense = pApple->GetNthChildOfElementType(5, 0);
    ASSERT_NE(pSense, nullptr);
    p1->SetSelectedNode(pSense);
    // The second window gets a selection as well, and gets it last. Seeing "apple" in the probe
    // then shows that the focused window was asked and not the one changed most recently.
    p2->SetSelectedEntry(f.pSection2->GetEntry(0)->GetID(), true);
    p1->OnWQSetFocus();
    // The first true stands for the control key and matches m_bControl. The result 1 says that the
    // key was taken by a binding.
    EXPECT_EQ(tAppRunLuaKeyBinding('P', true, false, false), 1);
    EXPECT_EQ(g_pSeenEntry, pApple);
    EXPECT_EQ(g_pSeenNode, pSense);
    // The current entry is set only for the length of the script, so nothing may be left in the
    // global afterwards.
    EXPECT_EQ(gCurrentEntry, nullptr);
    // No node selected: the entry stands for it.
    p1->m_pSelectedNode = nullptr;
    tAppRunLuaKeyBinding('P', true, false, false);
    EXPECT_EQ(g_pSeenNode, static_cast<tcNode*>(pApple));
    // The other window once it is the selected one.
    p2->OnWQSetFocus();
    tAppRunLuaKeyBinding('P', true, false, false);
    EXPECT_EQ(g_pSeenEntry, f.pSection2->GetEntry(0));
    g_Options.m_aShortcuts = aSaved;
}

TEST_F(tcSectionReachTest, TheIdleCountsTheWordsOfTheSelectedEntry)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const bool bSaved = g_Options.m_bShowWordCount;
    // A count is due only when the option is on and an entry is selected; the other two rows
    // switch off one of these conditions each.
    struct
    {
        bool bShow;
        bool bSelected;
        bool bCounted;
    } const aCases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
    };
    // The counted case comes first, so the -1 expected in the second shows that an earlier count
    // is dropped when the option goes off.
    for (const auto& c : aCases)
    {
        g_Options.m_bShowWordCount = c.bShow;
        // An ID of 0 selects no entry.
        p1->SetSelectedEntry(c.bSelected ? pApple->GetID() : 0, true);
        // The idle handler is called directly with the recount flag set by hand, so each case has
        // work waiting and does not depend on when real idle events arrive.
        p1->m_bRecountWords = true;
        wxIdleEvent idle;
        p1->SectOnIdle(idle);
        if (c.bCounted)
        {
            const int nWords = tCountWords(p1->GetEntryAsText(pApple));
            // Guards the comparison that follows, which would prove nothing if the text of the
            // entry had no words.
            EXPECT_GT(nWords, 0);
            EXPECT_EQ(p1->m_nWordCount, nWords);
        }
        else
            EXPECT_EQ(p1->m_nWordCount, -1) << c.bShow << c.bSelected;
    }
    g_Options.m_bShowWordCount = bSaved;
}

TEST_F(tcSectionReachTest, FocusMovesToTheFieldThatEditsTheNodeOrAttribute)
{
    qtest::tcExportFixture& f = Doc();
    const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(f);
    // Fields are shown to the current document's user.
    g_App.AppSetDoc(&f.doc);
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1, wxSize(1000, 700));
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p1->SetSelectedEntry(pApple->GetID(), true);
    qtest::PumpEvents(50);
    ASSERT_NE(p1->m_pAttributes1, nullptr);
    tcNode* pSense = pApple->GetNthChildOfElementType(5, 0);
    ASSERT_NE(pSense, nullptr);
    tcNode* pSenseText = pSense->GetChild(0);
    ASSERT_TRUE(pSenseText && pSenseText->IsClass(NODE_TEXTNODE));
    // The controls the panel made for the sense's text, its definition and
    // the entry's note.
    WQXMLEditor* pSenseEditor = nullptr;
    CTextCtrl* pDefinition = nullptr;
    CTextCtrl* pNote = nullptr;
    // The panel keeps one record for each control, so a control is found by the node it edits
    // together with the attribute's ID. The definition belongs to the sense and the note to the
    // entry.
    for (const tsF1Control& c : p1->m_pAttributes1->m_aControls)
    {
        if (c.pNode == pSense && c.pXMLEditor)
            pSenseEditor = c.pXMLEditor;
        if (c.pNode == pSense && c.idAttr == parts.pDefinition->GetID())
            pDefinition = c.pText;
        if (c.pNode == pApple && c.idAttr == parts.pNote->GetID())
            pNote = c.pText;
    }
    // All three must exist before the table is built, since a null expected window would match a
    // state in which no window has the focus.
    ASSERT_NE(pSenseEditor, nullptr);
    ASSERT_NE(pDefinition, nullptr);
    ASSERT_NE(pNote, nullptr);
    struct
    {
        const char* sCase;
        tcNode* pNode;
        tcAttribute* pAttr;
        bool bScrollOnly;
        wxWindow* pExpected;
    } const aCases[] = {
        // A text node is edited in its parent's editor.
        {"text node", pSenseText, nullptr, false, pSenseEditor},
        // The element: its first field that can be typed into.
        {"element", pSense, nullptr, false, pDefinition},
        {"scroll only", pSenseText, nullptr, true, p1->m_pEntryList},
        {"attribute", pApple, parts.pNote, false, pNote},
        {"attribute of another node", pSense, parts.pNote, false, p1->m_pEntryList},
        // A stamped attribute is never typed into.
        {"stamped attribute", pApple, parts.pChangedBy, false, p1->m_pEntryList},
    };
    for (const auto& c : aCases)
    {
        // Every case starts with the focus in the entry list. The cases that expect the list
        // therefore show that the call moved nothing.
        p1->m_pEntryList->SetFocus();
        qtest::PumpEvents(20);
        ASSERT_EQ(wxWindow::FindFocus(), p1->m_pEntryList);
        // A row with an attribute goes through SetFocusToAttribute, where its bScrollOnly value is
        // not used.
        if (c.pAttr)
            p1->SetFocusToAttribute(c.pNode, c.pAttr);
        else
            p1->SetFocusToAttributesWindow(c.pNode, c.bScrollOnly);
        qtest::PumpEvents(20);
        EXPECT_EQ(wxWindow::FindFocus(), c.pExpected) << c.sCase;
    }
    // The windows are closed while the document is still the current one, and only then is it
    // taken away from the application.
    CloseSections();
    g_App.AppSetDoc(nullptr);
}

TEST_F(tcSectionReachTest, TheCorpusLinksNewEntryIsMadeByTheSelectedWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    OpenSection(&f.doc, f.pSection2);
    // The first window takes the focus although the second was opened later, so the new entry must
    // follow the focus and not the order of opening.
    p1->OnWQSetFocus();
    ASSERT_TRUE(tFrameFace());
    tiSectionFace* pSelected = tFrameFace()->GetSelectedSectionFace();
    ASSERT_EQ(pSelected, tSectionFace(p1));
    const int nBefore = f.pSection1->GetNumEntries();
    // The earlier value is kept and put back after the call, so the switch covers EntryNew alone.
    const bool bWas = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    pSelected->EntryNew(L"kiwi");
    g_App.SetNoUserInteraction(bWas);
    qtest::PumpEvents(20);
    EXPECT_EQ(f.pSection1->GetNumEntries(), nBefore + 1);
    EXPECT_NE(f.Find(f.pSection1, L"kiwi"), nullptr);
    // The other section still has its single entry, so the new one went to one section only.
    EXPECT_EQ(f.pSection2->GetNumEntries(), 1);
}
