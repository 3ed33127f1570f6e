// Selecting entries in a real section window over three entries: the parser
// analyzer's matches in the tree's labels and in the preview's analyzer box,
// what a re-selection after a deletion leaves alone, the fixed check box, the
// XML editor of a row that is a node and the default preview page.
#include "../../support/vkDisplayInputLock.h"
#include "../../support/vkSectionFixture.h"
#include "../../support/vkScreenshot.h"

#include "commands/vkParserFilterCommands.h"
#include "export/vkSortedEntry.h"
#include "filters/vkFilterParser.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkLanguage.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "preview/vkHtmlProvider.h"
#include "section/vkSectionHandlers.h"
#include "services/vkParserAnalyzerTables.h"
#include "tree/LemmaTree.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace
{
// Holds three entries: apple and pear have one sense each, plum has none, so plum is the case in
// which a "root=Sense" rule finds nothing. A test loads rules first and selects afterwards, since
// the checks look at what the selection leaves in the global analyzer tables, the tree labels and
// m_sPreviewHTML.
class SelectionAnalyzer : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so without this check the code
        // below would go on in a test that is not going to run.
        if (IsSkipped())
            return;
        tPromptSetNoUserInteraction(true);
        qtest::tsExportFixtureOptions o;
        // The three entries added below must be the only ones, because the first test counts the
        // rows of the list.
        o.bEntries = false;
        qtest::tcExportFixture& f = Doc(o);
        pApple = f.AddEntry(f.pSection1, L"apple");
        pAppleSense = f.AddSense(pApple, L"a round fruit");
        pPear = f.AddEntry(f.pSection1, L"pear");
        pPearSense = f.AddSense(pPear, L"a sweet fruit");
        pPlum = f.AddEntry(f.pSection1, L"plum");
        OpenFrame();
        p = OpenSection(&f.doc, f.pSection1);
        g_App.nSelectedSection = 0;
        tApp()->AppSetDoc(&f.doc);
        qtest::PumpEvents(10);
    }
    void TearDown() override
    {
        // The analyzer and its tables are globals that outlive the fixture. The tables are keyed
        // by node pointers, so entries left here could make a node of the next test look matched
        // if it got the same address. GoogleTest calls TearDown after a skip too, hence nothing
        // here uses p or the entries.
        g_pParserAnalyzer.reset();
        g_mapParserAnalyzerMarkers.clear();
        g_setParserAnalyzerHashNodes.clear();
        tPromptSetNoUserInteraction(false);
        tApp()->AppSetDoc(nullptr);
        tcSectionTest::TearDown();
    }
    // A failed load is recorded as a fatal failure but leaves only this helper, and the calling
    // test goes on.
    void LoadAnalyzer(const std::wstring& sRules)
    {
        g_pParserAnalyzer = std::make_shared<tcFilterParser>();
        ASSERT_TRUE(tLoadParserRules(g_pParserAnalyzer.get(), sRules, std::wstring(), &Doc().doc,
                                     L"PARSE-RULES-ERROR:%s"));
    }
    // Selects the entry and lets the idle handler build the preview.
    void Select(tcEntry* pEntry)
    {
        p->SetSelectedEntry(pEntry->GetID(), true);
        qtest::PumpEvents(10);
        // Idle passes are run by hand because no main loop is relied on here. The count is fixed,
        // so a handler that keeps asking for more idle time can't hang the test.
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
    }
    // Gives a readable text instead of failing when the tree or the item is absent. Neither text
    // starts with "#", so a missing item counts as unmarked, and the failure message shows which
    // of the two was absent.
    std::wstring Label(tcNode* pNode)
    {
        CLemmaTree* pTree = p->GetTree();
        if (!pTree)
            return L"<no tree>";
        const wxTreeItemId id = pTree->FindItemForNode(pNode);
        return id.IsOk() ? pTree->GetItemText(id).ToStdWstring() : L"<no item>";
    }
    // Searching backwards from position 0 can only match at the very start, so the rest of the
    // string is not scanned.
    static bool StartsWith(const std::wstring& s, const std::wstring& sStart) { return s.rfind(sStart, 0) == 0; }
    // The log so far; the log goes on afresh.
    std::string LogSoFar()
    {
        const std::string s = Log();
        // The log is started again at the same path only after its text was taken, and the open
        // flag is set to go with it. Two calls in a row therefore split the log into what came
        // before and after an action.
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        return s;
    }
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        // The search moves on by one character, so overlapping hits count: "aa" is found twice in
        // "aaa".
        for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
            ++n;
        return n;
    }

    CSection* p = nullptr;
    tcEntry* pApple = nullptr;
    // The deletion test frees this node itself and sets the pointer to null.
    tcNode* pAppleSense = nullptr;
    tcEntry* pPear = nullptr;
    tcNode* pPearSense = nullptr;
    tcEntry* pPlum = nullptr;
};

// The rules loader names the element item of "root=Sense" after its element.
const std::string kRootMatch = "match:(rule=<b><span style=\"color:navy\">Sense</span></b>)(node)(Sense)";
} // namespace

TEST_F(SelectionAnalyzer, LabelsAndTheAnalyzerBoxFollowTheSelectedEntry)
{
    ASSERT_EQ(p->m_apSorted.size(), 3u);
    LoadAnalyzer(L"root=Sense\n");
    struct
    {
        tcEntry* pSelect;
        // The steps end on apple again after plum, which shows that marks come back after a
        // selection that had none.
        tcNode* pMatched;  // the sense whose label carries the match, or none
    } aSteps[] = {{pApple, pAppleSense}, {pPear, pPearSense}, {pPlum, nullptr}, {pApple, pAppleSense}};
    for (const auto& step : aSteps)
    {
        Select(step.pSelect);
        const std::string sName = wxString(step.pSelect->GetLemmaSign()).utf8_string();
        ASSERT_EQ(p->GetSelectedEntry(), step.pSelect) << sName;
        // Only the selected entry's sense is matched and visited.
        for (tcNode* pSense : {pAppleSense, pPearSense})
        {
            // For plum pMatched is null and equals neither sense, so both must be absent from both
            // tables. For pear only pPearSense may be present.
            const bool bMatched = pSense == step.pMatched;
            EXPECT_EQ(g_mapParserAnalyzerMarkers.count(pSense), bMatched ? 1u : 0u) << sName;
            EXPECT_EQ(g_setParserAnalyzerHashNodes.count(pSense), bMatched ? 1u : 0u) << sName;
        }
        if (step.pMatched)
        {
            EXPECT_TRUE(StartsWith(Label(step.pMatched), L"#[Sense]")) << sName << ": " << Label(step.pMatched);
            EXPECT_FALSE(StartsWith(Label(step.pSelect), L"#")) << sName;
        }
        // The box sits in the selected entry's row only, with its match.
        const std::string& sPage = p->m_sPreviewHTML;
        // The box is expected exactly once even for plum, where it holds no match line.
        EXPECT_EQ(Count(sPage, "<div style=\"border:dotted:1px grey;font-size:0.9em;\">"), 1u) << sName << sPage;
        EXPECT_EQ(Count(sPage, kRootMatch), step.pMatched ? 1u : 0u) << sName << "\n" << sPage;
    }
    // A reload of rules empties the tables; without an analyzer nothing is
    // marked and no box is written.
    g_pParserAnalyzer.reset();
    // Pear has a sense, so an analysis that still ran would mark pPearSense. Apple's sense,
    // matched in the last step, must be gone from the tables as well.
    Select(pPear);
    EXPECT_TRUE(g_mapParserAnalyzerMarkers.empty());
    EXPECT_TRUE(g_setParserAnalyzerHashNodes.empty());
    EXPECT_FALSE(StartsWith(Label(pPearSense), L"#"));
    EXPECT_EQ(p->m_sPreviewHTML.find("border:dotted:1px grey"), std::string::npos);
}

TEST_F(SelectionAnalyzer, KeysThatMoveTheSelectionMoveTheMatches)
{
    // Held until the test ends, since the pointer and the keyboard focus belong to the whole
    // display.
    tcDisplayInputLock input;
    LoadAnalyzer(L"root=Sense\n");
    Select(pApple);
    ASSERT_EQ(g_mapParserAnalyzerMarkers.count(pAppleSense), 1u);
    wxWindow* pTop = wxGetTopLevelParent(p);
    pTop->Raise();
    qtest::PumpEvents(100);
    wxUIActionSimulator sim;
    // Without a window manager keys go to the window under the pointer.
    sim.MouseMove(p->m_pEntryList->GetScreenRect().GetPosition() + wxPoint(20, 40));
    qtest::PumpEvents(100);
    const struct
    {
        int nKey;
        tcEntry* pTo;
        // Starting from apple, Alt+End goes to plum and must remove the match, then Alt+Home
        // returns to apple and must bring it back.
        tcNode* pMatched;
    } aMoves[] = {{WXK_END, pPlum, nullptr}, {WXK_HOME, pApple, pAppleSense}};
    for (const auto& m : aMoves)
    {
        p->m_pEntryList->SetFocus();
        sim.Char(m.nKey, wxMOD_ALT);
        // Simulated keys arrive through the display's event queue, so the new selection is waited
        // for and can't be checked right after the call. The idle passes that follow do the same
        // job as those in Select.
        EXPECT_TRUE(qtest::PumpUntil([&] { return p->GetSelectedEntry() == m.pTo; })) << m.nKey;
        for (int i = 0; i < 3; ++i)
            wxTheApp->ProcessIdle();
        EXPECT_EQ(g_mapParserAnalyzerMarkers.count(pAppleSense), m.pMatched ? 1u : 0u) << m.nKey;
        EXPECT_EQ(StartsWith(Label(pAppleSense), L"#[Sense]"), m.pMatched != nullptr) << m.nKey;
        EXPECT_EQ(p->m_sPreviewHTML.find(kRootMatch) != std::string::npos, m.pMatched != nullptr) << m.nKey;
    }
}

TEST_F(SelectionAnalyzer, ActionsWhoseRuleMatchedAreMarkedInTheBox)
{
    // "Se.*" fits the matched item Sense while "other" fits nothing. Both actions are listed in
    // the box, but only the first gets the coloured span. The part after "=" splits at commas:
    // "wrap,x,y" is shown as wrap("x","y"), and "drop" as drop().
    LoadAnalyzer(L"root=Sense\naction:Se.*=wrap,x,y\naction:other=drop\n");
    Select(pApple);
    const std::string& sPage = p->m_sPreviewHTML;
    EXPECT_NE(sPage.find("<span style=\"background-color:#FFDDDD\">" + kRootMatch + "</span>"), std::string::npos)
        << sPage;
    EXPECT_NE(sPage.find("<br><span style=\"background-color:#FFDDDD\"><b>ACTION[Se.*]:wrap(\"x\",\"y\");</b></span>"),
              std::string::npos)
        << sPage;
    EXPECT_NE(sPage.find("<br><b>ACTION[other]:drop();</b>"), std::string::npos) << sPage;
    // The picture is taken only when the variable names a directory, and the longer pump gives the
    // window time to paint.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sDir) + "/parser_analyzer.png").c_str());
    }
}

TEST_F(SelectionAnalyzer, ReselectionAfterDeletingTheSelectedNodeLeavesThePanelsAlone)
{
    Select(pApple);
    ASSERT_TRUE(p->SetNodeSelection(pApple, pAppleSense, 0, false, false));
    ASSERT_EQ(p->GetSelectedNode(), pAppleSense);
    // Throws away what the selection logged, so that sLog holds only the lines written during
    // RemoveChild.
    LogSoFar();
    pApple->RemoveChild(pAppleSense);
    const std::string sLog = LogSoFar();
    // RemoveChild detaches the node without freeing it, which leaves the delete to the test.
    delete pAppleSense;
    pAppleSense = nullptr;
    // The selection has moved up from the removed sense to its parent entry.
    EXPECT_EQ(p->GetSelectedNode(), pApple);
    const size_t nAt = sLog.find("Suppressing RebuildAttributes (WQXMLEDITOR_DELETED_FROM_TIMER_WORKAROUND activating)");
    ASSERT_NE(nAt, std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("CSection::RebuildAttributes"), std::string::npos) << sLog;
    // Outside that re-selection the panels are rebuilt.
    p->SelectedNodeChanged();
    EXPECT_EQ(Count(LogSoFar(), "CSection::RebuildAttributes"), 1u);
    // The flag must not stay set after the deletion, or later rebuilds would be held back too.
    EXPECT_FALSE(g_bSuppressAttributeRebuild);
}

TEST_F(SelectionAnalyzer, TheFixedCheckBoxIsEnabledOnlyWithAnEntry)
{
    CAttributes1* pF1 = p->m_pAttributes1;
    ASSERT_NE(pF1, nullptr);
    ASSERT_NE(pF1->m_pIncompleteCheckBox, nullptr);
    // An entry is selected first so that the disabled state below is a real change. Id 0 then
    // selects no entry.
    Select(pPlum);
    EXPECT_TRUE(pF1->m_pIncompleteCheckBox->IsEnabled());
    p->SetSelectedEntry(0, true);
    qtest::PumpEvents(5);
    EXPECT_FALSE(pF1->m_pIncompleteCheckBox->IsEnabled());
}

TEST_F(SelectionAnalyzer, ARowOfItsOwnNodeShowsThatNodeInTheXMLEditor)
{
    Select(pApple);
    // The XML editor's page is built when it is first shown.
    p->m_pNotebook->SetSelection(6);
    qtest::PumpEvents(10);
    ASSERT_NE(p->m_pXMLEditor, nullptr);
    // Fixes the starting point: the editor holds apple, so pPearSense can only get there through
    // the new row.
    ASSERT_EQ(p->m_pXMLEditor->GetEditNode(), pApple);
    // Rows of XML-type documents carry a node instead of an entry.
    auto* pRow = new tcSortedEntry();
    pRow->pRowNode = pPearSense;
    p->m_apSorted.push_back(pRow);
    // The added row is the last one, index 3 after the three entries.
    p->UpdateSelectedEntry(static_cast<int>(p->m_apSorted.size()) - 1, false);
    EXPECT_EQ(p->GetSelectedNode(), pPearSense);
    EXPECT_EQ(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->m_pXMLEditor->GetEditNode(), pPearSense);
    // The row leaves the list before it is freed, so the list never holds a dangling pointer.
    p->m_apSorted.pop_back();
    delete pRow;
    p->SetSelectedEntry(0, true);
}

TEST_F(SelectionAnalyzer, TheDefaultPreviewPageIsShownAtOnce)
{
    Select(pPear);
    CHtmlProvider* pHtml = p->GetHtml();
    ASSERT_NE(pHtml, nullptr);
    auto* pWindow = dynamic_cast<wxHtmlWindow*>(pHtml->GetWindow());
    ASSERT_NE(pWindow, nullptr);
    // The window gets a placeholder and the stored page is emptied, so "pear" can turn up in
    // either only through the call below. The two are checked apart, because a page could be built
    // without being shown.
    pHtml->SetPage8("<html><body>placeholder</body></html>");
    p->m_sPreviewHTML.clear();
    // No event runs between the call and the look.
    p->ShowDefaultPreviewPage();
    EXPECT_NE(p->m_sPreviewHTML.find("pear"), std::string::npos);
    const std::wstring sShown = pWindow->ToText().ToStdWstring();
    EXPECT_EQ(sShown.find(L"placeholder"), std::wstring::npos) << sShown;
    EXPECT_NE(sShown.find(L"pear"), std::wstring::npos) << sShown;
}

TEST_F(SelectionAnalyzer, WithDebugInfoANodeSelectionNamesTheNodeItsTextAndItsParent)
{
    Select(pApple);
    // The text of a sense is a child node of its own, which gives the test a text node to select.
    tcNode* pText = pAppleSense->GetNumChildren() ? pAppleSense->GetChild(0) : nullptr;
    ASSERT_NE(pText, nullptr);
    // The switch is global and is put back at the end. No ASSERT follows the change, so no early
    // return can leave it on.
    const bool bOld = g_bShowDebugInfo;
    g_bShowDebugInfo = true;
    LogSoFar();
    const struct
    {
        tcNode* pNode;
        bool bFocus;
        // One piece of the log expected from the selection. Several cases repeat the same
        // selection, each looking for another piece in a log of its own.
        std::string sWant;
    } aCases[] = {
        {pAppleSense, true,
         "SetFocusToNode(setfocustoattribute=true,nodeptr=" + wxString(tPointerToStringHex(pAppleSense)).utf8_string() +
             ",nodeid=" + std::to_string(pAppleSense->GetID()) + ",elem=Sense,attr=)"},
        {pAppleSense, true, "SetNodeSelection:IsTextNode:-"},
        {pAppleSense, true, "SetNodeSelection:Parent:Entry"},
        {pAppleSense, true, "Calling SetFocusToAttributesWindow"},
        {pText, false, "SetFocusToNode(setfocustoattribute=false,"},
        {pText, false, "SetNodeSelection:IsTextNode:textnode"},
        {pText, false, "SetNodeSelection:Parent:Sense"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_TRUE(p->SetNodeSelection(pApple, c.pNode, 0, c.bFocus, false));
        const std::string sLog = LogSoFar();
        EXPECT_NE(sLog.find(c.sWant), std::string::npos) << c.sWant << "\n" << sLog;
    }
    // With the switch off the same selection must still succeed but write none of the
    // "SetNodeSelection:" lines.
    g_bShowDebugInfo = false;
    EXPECT_TRUE(p->SetNodeSelection(pApple, pAppleSense, 0, true, false));
    EXPECT_EQ(LogSoFar().find("SetNodeSelection:"), std::string::npos);
    g_bShowDebugInfo = bOld;
}
