// The entry list of a real section window: the control's texts, selection
// rules, list moves, upkeep after deletions and headword changes, quick
// search, the recent entries and the idle handler, read back from the
// controls.
#include "../../support/vkSectionFixture.h"
#include "vkScreenshot.h"
#include "vkTestSchema.h"

#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "services/vkEntryHelpers.h"
#include "scripting/vkScriptTrust.h"
#include "section/vkEntryListCtrl.h"
#include "tree/LemmaTree.h"
#include "foundation/vkUtils.h"
#include "options/vkFieldEditControl.h"

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

using qtest::AddAttr;

namespace
{
// Counts the calls of the section's interim operations by name.
std::map<std::string, int> g_mapSeamCalls;
// Runs after each counted call, so a test can act in the middle of a window operation. It is a
// plain function pointer: only a lambda without captures fits.
void (*g_pfOnSeam)(CSection*, const char*) = nullptr;
void tCountSeam(CSection* pWindow, const char* sOperation, int)
{
    ++g_mapSeamCalls[sOperation];
    if (g_pfOnSeam)
        g_pfOnSeam(pWindow, sOperation);
}

// Passes entries whose headword starts with the prefix.
class tcPrefixFilter : public tcFilter
{
public:
    // The text is matched with rfind at position 0, so an empty prefix would pass each entry.
    // Nodes other than entries, and null, do not pass.
    explicit tcPrefixFilter(std::wstring s) : m_sPrefix(std::move(s)) {}
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override
    {
        auto* pEntry = pNode && pNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pNode) : nullptr;
        if (!pEntry || std::wstring(pEntry->GetLemmaSign()).rfind(m_sPrefix, 0) != 0)
            return false;
        tMarkNode(pHighlights, pNode);
        return true;
    }
    std::wstring m_sPrefix;
};

class tcEntryListTest : public tcSectionTest
{
protected:
    // The counters and hooks are globals and are reset for each test. The counting hook goes in
    // before a window opens, so calls made during opening are counted too; tests clear the map or
    // take a difference.
    void SetUp() override
    {
        tcSectionTest::SetUp();
        g_mapSeamCalls.clear();
        g_pfOnSeam = nullptr;
        g_pfSectionSeamHook = tCountSeam;
    }
    // The hooks go first so that closing the windows calls no test code. The document may still
    // hold the address of a filter that lived in the test body, so it is cleared before the base
    // class continues. The fixture can be null here, because one test resets it itself.
    void TearDown() override
    {
        g_pfSectionSeamHook = nullptr;
        g_pfOnSeam = nullptr;
        CloseSections();
        if (m_pFixture)
            m_pFixture->doc.SetFilter(0, nullptr);
        g_pIndexByAttribute = nullptr;
        tcSectionTest::TearDown();
    }
    // A window over the fixture's first section (apple, bank 1, bank 2,
    // cherry), with extra entries first when given.
    CSection* Open(std::initializer_list<const wchar_t*> asMore = {})
    {
        // Extra entries are added before the window opens, so that its first list build already
        // contains them.
        qtest::tcExportFixture& f = Doc();
        for (const wchar_t* s : asMore)
            f.AddEntry(f.pSection1, s);
        OpenFrame();
        return OpenSection(&f.doc, f.pSection1);
    }
    // Gives the first selected row of the control, or -1 when none is selected. It can differ from
    // the window's own selected entry, and several tests below compare the two.
    static long Selected(CSection* p) { return p->m_pEntryList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
    // Asks the control and not the row vector, so the text is the one a user would see.
    static std::wstring Text(CSection* p, long nRow, long nColumn = 0)
    {
        return p->m_pEntryList->GetItemText(nRow, nColumn).ToStdWstring();
    }
    tcEntry* Find(const wchar_t* s, int nHom = 0) { return Doc().Find(Doc().pSection1, s, nHom); }
};
} // namespace

// The control --------------------------------------------------------------------

TEST_F(tcEntryListTest, ControlShowsRowTextsAndChangedColour)
{
    CSection* p = Open();
    auto* pList = dynamic_cast<CWQListCtrl*>(p->m_pEntryList);
    ASSERT_NE(pList, nullptr);
    EXPECT_TRUE(pList->HasFlag(wxLC_VIRTUAL));
    EXPECT_TRUE(pList->HasFlag(wxLC_NO_HEADER)) << "only a termbase's list has a header";
    ASSERT_EQ(pList->GetItemCount(), 4);
    EXPECT_EQ(Text(p, 1), L"bank [1]");
    EXPECT_EQ(Text(p, 2), L"bank [2]");
    // Row 9 lies past the four rows; a placeholder comes back and nothing is read beyond the end
    // of the vector.
    EXPECT_EQ(pList->OnGetItemText(9, 0), L"(?)");
    EXPECT_EQ(pList->OnGetItemAttr(0), nullptr);
    Find(L"apple")->SetChanged(true, false);
    p->Tag(Find(L"apple"));
    // The mark for a changed entry and the tag symbol are appended to the headword for display;
    // the stored headword stays as it was.
    EXPECT_EQ(Text(p, 0), L"apple   * \U0001F3F7\uFE0F");
    wxItemAttr* pAttr = pList->OnGetItemAttr(0);
    ASSERT_NE(pAttr, nullptr);
    EXPECT_EQ(pAttr->GetTextColour(), wxColour(150, 20, 20));
    // -1 and 4 are the first indexes outside the rows 0 to 3, and both give no attribute.
    EXPECT_EQ(pList->OnGetItemAttr(-1), nullptr);
    EXPECT_EQ(pList->OnGetItemAttr(4), nullptr);
}

TEST_F(tcEntryListTest, ControlOnATestFrameReadsTheOwnersRows)
{
    qtest::tcExportFixture& f = Doc();
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "rows");
    // The vector stays with the test and the control receives just its address. It must therefore
    // outlive the control.
    std::vector<tcSortedEntry*> apRows;
    tsEntryRowsInput in;
    in.pDoc = &f.doc;
    in.pSection = f.pSection2;
    // The built rows move into the vector, which makes the test responsible for freeing them at
    // the end.
    tBuildEntryRows(in).MoveInto(apRows);
    bool bRTL = true;
    // The state callback is asked again for each text, so flipping bRTL changes the next answer
    // without refilling the list.
    auto* pList = new CWQListCtrl(pFrame, wxID_ANY, &f.doc, &apRows,
                                  [&](tsEntryRowState& state) { state.bRightToLeft = bRTL; });
    pList->InsertColumn(0, "Entries");
    pList->SetItemCount(static_cast<long>(apRows.size()));
    pFrame->Show();
    qtest::PumpEvents(30);
    // A right-to-left row is enclosed in the override character U+202E and the closing U+202C.
    EXPECT_EQ(pList->GetItemText(0).ToStdWstring(), L"\u202Esalaam\u202C");
    bRTL = false;
    EXPECT_EQ(pList->GetItemText(0).ToStdWstring(), L"salaam");
    // The frame goes at a later idle: it must not paint the rows then.
    pList->SetItemCount(0);
    pFrame->Hide();
    pFrame->Destroy();
    qtest::PumpEvents(30);
    // The rows may be freed only now: the events pumped above have carried out the delayed
    // destruction of the frame and, with it, the list that pointed to them.
    tDeleteEntryRows(apRows);
}

// Selection rules ----------------------------------------------------------------

TEST_F(tcEntryListTest, SelectingAFilteredOutEntryGivesItARow)
{
    CSection* p = Open();
    tcPrefixFilter filter(L"bank");
    Doc().doc.SetFilter(0, &filter);
    p->RebuildLemmaList();
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 2);
    EXPECT_EQ(p->m_nListEntries, 2u);
    EXPECT_EQ(p->m_nFilterMatches, 2u) << "every filtered rebuild counts its matches";
    // The two numbers start out equal, but an entry added by selection raises the row count and is
    // tracked in m_nExtraRows.
    p->SetSelectedEntry(Find(L"cherry")->GetID());
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 3);
    EXPECT_EQ(p->m_nExtraRows, 1);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"cherry"));
    // The extra row is put in at its sorted place, after both banks, and not simply marked as
    // selected somewhere else.
    EXPECT_EQ(Selected(p), 2);
    // Without a filter an entry that has no row is not selected.
    Doc().doc.SetFilter(0, nullptr);
    p->RebuildLemmaList();
    tcEntry* pNew = static_cast<tcEntry*>(Doc().doc.AllocateElementByID(4, true, false));
    pNew->SetLemmaSign(L"date");
    Doc().pSection1->InsertEntry(pNew);
    // The section already contains the new entry, but the list was built before it. No row is made
    // for it, and the selection ends empty.
    p->SetSelectedEntry(pNew->GetID());
    EXPECT_EQ(p->GetSelectedEntry(), nullptr);
}

TEST_F(tcEntryListTest, ReselectWithoutForceDoesNothingAndPastTheEndSelectsTheLast)
{
    CSection* p = Open();
    p->SetSelectedEntry(Find(L"apple")->GetID());
    ASSERT_EQ(p->GetSelectedEntry(), Find(L"apple"));
    // Each refresh of the selection calls this operation once, so the counter tells whether a
    // selection request was acted on. The value is kept because opening the window may have
    // counted already.
    const int nTrees = g_mapSeamCalls["RecreateBilingualRefs"];
    p->SetSelectedEntry(Find(L"apple")->GetID());
    EXPECT_EQ(g_mapSeamCalls["RecreateBilingualRefs"], nTrees) << "no refresh for the same entry";
    p->SetSelectedEntry(Find(L"apple")->GetID(), true);
    EXPECT_EQ(g_mapSeamCalls["RecreateBilingualRefs"], nTrees + 1);
    // Row 99 is limited to the last of the four rows, which is cherry.
    p->UpdateSelectedEntry(99, false);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"cherry"));
    // ID 0 stands for no entry and clears the entry and the node together.
    p->SetSelectedEntry(0);
    EXPECT_EQ(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->GetSelectedNode(), nullptr);
}

// Moves ---------------------------------------------------------------------------

TEST_F(tcEntryListTest, MovesStopAtTheEnds)
{
    CSection* p = Open();
    p->EntryNext();
    EXPECT_EQ(Selected(p), 0) << "no selection: the first row";
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"apple"));
    p->EntryLast();
    EXPECT_EQ(Selected(p), 3);
    p->EntryNext();
    EXPECT_EQ(Selected(p), 3) << "the last row stays";
    p->EntryPrevious();
    EXPECT_EQ(Selected(p), 2);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"bank", 2));
    p->EntryFirst();
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"apple"));
    // Apple was visited twice, first and last, and still has one row; the EntryNext that stayed on
    // the last row added none.
    EXPECT_EQ(p->m_pMRUList->GetItemCount(), 3) << "apple, cherry and bank 2, once each";
}

TEST_F(tcEntryListTest, PreviousOnAOneRowListDoesNothing)
{
    CSection* p = Open();
    tcPrefixFilter filter(L"apple");
    Doc().doc.SetFilter(0, &filter);
    p->RebuildLemmaList();
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 1);
    p->EntryFirst();
    // The row before 0 would be -1, which the control uses for "no row", so the move has to stop
    // here.
    p->EntryPrevious();
    EXPECT_EQ(Selected(p), 0);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"apple"));
}

TEST_F(tcEntryListTest, EscapeFocusesQuickSearchAndShiftEscapeTheList)
{
    CSection* p = Open();
    // ChangeValue sets the text without sending a text event, so no search runs and the list keeps
    // its state.
    p->m_pQuickSearch->ChangeValue("bank");
    wxKeyEvent other(wxEVT_KEY_DOWN);
    other.m_keyCode = 'A';
    // False tells the caller that the key was not handled here.
    EXPECT_FALSE(p->OnEscapeKey(other));
    wxKeyEvent esc(wxEVT_KEY_DOWN);
    esc.m_keyCode = WXK_ESCAPE;
    EXPECT_TRUE(p->OnEscapeKey(esc));
    // The focus change takes effect through the event loop, so events are pumped before the result
    // is read.
    qtest::PumpEvents(20);
    long nFrom = -1, nTo = -1;
    p->m_pQuickSearch->GetSelection(&nFrom, &nTo);
    EXPECT_EQ(nFrom, 0);
    // The range 0 to 4 covers the whole of "bank", so the next typed character replaces the old
    // search text.
    EXPECT_EQ(nTo, 4);
    esc.SetShiftDown(true);
    EXPECT_TRUE(p->OnEscapeKey(esc));
    qtest::PumpEvents(20);
    EXPECT_EQ(wxWindow::FindFocus(), p->m_pEntryList);
}

// Idle ------------------------------------------------------------------------------

TEST_F(tcEntryListTest, TenPreviewRequestsGiveOnePageBuild)
{
    CSection* p = Open();
    wxIdleEvent idle;
    // The first idle works off what opening the window left pending. With the counter cleared
    // after it, the single page build belongs to the ten requests alone.
    p->SectOnIdle(idle);
    g_mapSeamCalls.clear();
    for (int i = 0; i < 10; ++i)
        p->RefreshPreview();
    p->SectOnIdle(idle);
    EXPECT_EQ(g_mapSeamCalls["CreatePreviewHtml"], 1);
    p->SectOnIdle(idle);
    EXPECT_EQ(g_mapSeamCalls["CreatePreviewHtml"], 1) << "an idle with nothing pending builds nothing";
    EXPECT_FALSE(p->m_bRefreshPreview);
    EXPECT_FALSE(p->m_bRefreshListRows);
    // The idle handler leaves the word count at -1 and its own entry counter back at zero.
    EXPECT_EQ(p->m_nWordCount, -1);
    EXPECT_EQ(p->m_nDebugInOnIdle, 0);
}

TEST_F(tcEntryListTest, SaveNotificationFromAnotherThreadIsHandledAtTheNextIdle)
{
    CSection* p = Open();
    p->m_setCheckedOutToSelf.insert(Find(L"apple")->GetID());
    // The save notification just sets a flag on the calling thread, since controls may be touched
    // on the main thread only. The join comes before the flag is read, so the write is finished by
    // then.
    std::thread t([p] { p->OnDocumentSaved(); });
    t.join();
    EXPECT_TRUE(p->m_bDocumentSaved);
    wxIdleEvent idle;
    p->SectOnIdle(idle);
    EXPECT_FALSE(p->m_bDocumentSaved);
    // The entries checked out by this user are forgotten when the save is handled, not when it is
    // announced.
    EXPECT_TRUE(p->m_setCheckedOutToSelf.empty());
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("DoUIHandlingForDocumentWasSaved"), std::string::npos);
    EXPECT_NE(sLog.find("RefreshMRUStrings"), std::string::npos);
}

TEST_F(tcEntryListTest, NodeRemovedDuringAnAttributeEditStopsTheFollowUp)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcAttribute* pDef = AddAttr(f.pSenseElement, 40, ATTR_CDATA, L"Definition");
    tcEntry* pApple = Find(L"apple");
    tcNode* pSense = f.doc.AllocateElementByID(5, true, false);
    pApple->AddChildLast(pSense);
    f.pSection1->m_aTEDesc.push_back(tcAttributeDesc(5, 40));
    // The entry is selected before the hook is installed. Selecting calls RecreateBilingualRefs as
    // well and would otherwise remove the sense too early.
    p->SetSelectedEntry(pApple->GetID());
    // The pointer is static because the hook cannot capture locals.
    static tcNode* s_pRemove = nullptr;
    s_pRemove = pSense;
    // Removes the sense while OnAttributeEdited is still running, as another user's deletion
    // might. Clearing the pointer makes it happen once, even if the operation is called again.
    g_pfOnSeam = [](CSection*, const char* sOperation) {
        if (std::string(sOperation) == "RecreateBilingualRefs" && s_pRemove && s_pRemove->GetParent())
        {
            s_pRemove->GetParent()->RemoveChild(s_pRemove);
            s_pRemove = nullptr;
        }
    };
    g_mapSeamCalls.clear();
    p->OnAttributeEdited(pSense, pDef);
    g_pfOnSeam = nullptr;
    // The entry was marked as changed although the rest of the work stopped when the node turned
    // out to be gone.
    EXPECT_TRUE(pApple->HasChanged());
    // RemoveChild only detached the sense, so the test frees it, and does so after the window has
    // finished with it.
    f.doc.DeleteTreeFromMem(pSense);
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("appears to have been remotedly deleted"), std::string::npos) << sLog;
}

// Deletions -------------------------------------------------------------------------

TEST_F(tcEntryListTest, DeletingRowsKeepsTheSelectionWithoutSelectingAnotherEntry)
{
    CSection* p = Open({L"dog", L"egg", L"fig", L"gnu", L"hat", L"ink"});
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 10);
    // The ten rows are apple, two banks, cherry, dog, egg, fig, gnu, hat and ink, so row 5 is egg
    // and fig follows it.
    p->SetSelectedEntry(p->GetLemmaListEntry(5)->GetID());
    tcEntry* pSelected = p->GetSelectedEntry();
    tcEntry* pNext = p->GetLemmaListEntry(6);
    p->LC_EntryPreDelete(pSelected);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 9);
    // The highlight stays at index 5, which now shows the entry that used to be at 6.
    EXPECT_EQ(Selected(p), 5);
    EXPECT_EQ(p->GetLemmaListEntry(5), pNext);
    EXPECT_EQ(p->GetSelectedEntry(), pSelected) << "the selection event does not reach the window";
    // The last row, selected.
    p->SetSelectedEntry(p->GetLemmaListEntry(8)->GetID());
    p->LC_EntryPreDelete(p->GetLemmaListEntry(8));
    // Row 8 was the last of nine; with no row following it, the highlight moves up to the new last
    // row, 7.
    EXPECT_EQ(Selected(p), 7);
    // An entry without a row changes nothing.
    tcEntry* pLoose = static_cast<tcEntry*>(Doc().doc.AllocateElementByID(4, true, false));
    p->LC_EntryPreDelete(pLoose);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 8);
    EXPECT_EQ(Selected(p), 7);
    // The loose entry was never inserted into a section, so no section will free it.
    Doc().doc.DeleteTreeFromMem(pLoose);
    // Down to the only row, then none.
    while (p->m_pEntryList->GetItemCount() > 1)
        p->LC_EntryPreDelete(p->GetLemmaListEntry(0));
    // The step from one row to none is taken on its own, because no row is left to carry the
    // highlight.
    p->LC_EntryPreDelete(p->GetLemmaListEntry(0));
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 0);
    EXPECT_TRUE(p->m_apSorted.empty());
}

TEST_F(tcEntryListTest, DeletingTwoSortByRowsAboveTheSelectionLowersItByTwo)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    tcAttribute* pLabel = AddAttr(f.pSenseElement, 72, ATTR_CDATA, L"Label");
    tcEntry* pApple = f.AddEntry(f.pSection1, L"apple");
    tcEntry* pBank = f.AddEntry(f.pSection1, L"bank");
    for (const wchar_t* s : {L"a1", L"a2"})
        f.AddSense(pApple, L"x")->SetAttributeS(pLabel, s);
    f.AddSense(pBank, L"y")->SetAttributeS(pLabel, L"z");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->m_pIndexByAttribute = pLabel;
    p->RebuildLemmaList();
    // A list sorted by a sense attribute has one row per sense: "a1" and "a2" from apple and "z"
    // from bank.
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 3);
    EXPECT_EQ(Text(p, 2), L"z");
    p->SetSelectedEntry(pBank->GetID());
    EXPECT_EQ(Selected(p), 2);
    p->LC_EntryPreDelete(pApple);
    // Both rows of apple stood above the selected one, so its index drops from 2 to 0 and the
    // highlight stays with bank.
    EXPECT_EQ(Selected(p), 0);
    EXPECT_EQ(Text(p, 0), L"z");
}

// Headword changes --------------------------------------------------------------

TEST_F(tcEntryListTest, LocalHeadwordChangeMovesTheSelectedRow)
{
    CSection* p = Open();
    tcEntry* pApple = Find(L"apple");
    p->SetSelectedEntry(pApple->GetID());
    // The new headword is stored first and the window is told afterwards, which is the order the
    // edit handler expects.
    pApple->SetLemmaSign(L"date");
    p->OnAttributeEdited_CheckIfLemmaSignEdited(pApple, Doc().pLemma);
    EXPECT_EQ(Text(p, 3), L"date");
    EXPECT_EQ(Selected(p), 3);
    EXPECT_EQ(p->GetSelectedEntry(), pApple);
    // The section's own order and the rows of the list must agree after the move.
    EXPECT_EQ(Doc().pSection1->GetEntry(3), pApple);
}

// A changed entry that is not selected moves too, so that the rows stay in
// order for quick search and sorted insertion.
TEST_F(tcEntryListTest, HeadwordChangesKeepTheRowsSortedLocallyAndFromElsewhere)
{
    CSection* p = Open();
    p->SetSelectedEntry(Find(L"cherry")->GetID());
    tcEntry* pApple = Find(L"apple");
    pApple->SetLemmaSign(L"date");
    p->OnAttributeEdited_CheckIfLemmaSignEdited(pApple, Doc().pLemma);
    EXPECT_EQ(Text(p, 3), L"date");
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"cherry"));
    // Taking apple out of row 0 shifts cherry from 3 to 2, and "date" is inserted after it.
    EXPECT_EQ(Selected(p), 2) << "the selection follows its entry";
    // From elsewhere: the language was re-sorted by the back end.
    tcEntry* pCherry = Find(L"cherry");
    pCherry->SetLemmaSign(L"aardvark");
    std::vector<tcEntry*> apChanged;
    // Here the section is put in order first, and the window is told afterwards and has to bring
    // its rows into line.
    Doc().pSection1->OnLemmaSignChanged(pCherry, apChanged, true);
    p->OnLemmaSignHasChanged(pCherry);
    EXPECT_EQ(Text(p, 0), L"aardvark");
    EXPECT_EQ(Selected(p), 0);
    // Checks each neighbouring pair; a single row left out of order would mislead a search that
    // relies on sorted rows.
    for (int i = 1; i < p->m_pEntryList->GetItemCount(); ++i)
        EXPECT_LE(Doc().pSection1->CmpLemmaSigns(p->GetLemmaListEntry(i - 1), p->GetLemmaListEntry(i)), 0) << i;
}

namespace
{
// A store that refuses every entry but the one being edited.
class tcAllowOneController : public tcCheckoutController
{
public:
    bool RequestModify(tcNode* pNode, bool, wxWindow*, void*) override
    {
        ++m_nAsked;
        return pNode == m_pAllowed;
    }
    tcNode* m_pAllowed = nullptr;
    int m_nAsked = 0;
};

class tcPlainIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "plain.test"; }
};
} // namespace

TEST_F(tcEntryListTest, RefusedHomonymsAreNotRenumbered)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcEntry* pApple = Find(L"apple");
    tcPlainIO io;
    io.SetDoc(&f.doc);
    tcAllowOneController controller;
    controller.m_pAllowed = pApple;
    // The controller is registered under the document's address, and both it and the IO are
    // locals, so each has to be taken out again before the test ends.
    g_CheckoutControllers[&f.doc] = &controller;
    g_App.AppSetIO(&io);
    g_App.SetNoUserInteraction(true);
    p->SetSelectedEntry(pApple->GetID());
    pApple->SetLemmaSign(L"bank");
    p->OnAttributeEdited_CheckIfLemmaSignEdited(pApple, f.pLemma);
    g_App.AppSetIO(nullptr);
    g_CheckoutControllers.erase(&f.doc);
    g_App.SetNoUserInteraction(false);
    EXPECT_GE(controller.m_nAsked, 2) << "both bank homonyms were asked about";
    EXPECT_EQ(Find(L"bank", 1), f.Find(f.pSection1, L"bank", 1));
    EXPECT_NE(Find(L"bank", 2), nullptr) << "the refused homonyms keep their numbers";
    // With the bank homonyms refused, apple joins them under its new headword without a number of
    // its own.
    EXPECT_EQ(pApple->GetHomNum(), 0);
    const std::string sLog = Log();
    const size_t nAt = sLog.find("OnLSChanged: Some failed");
    EXPECT_NE(nAt, std::string::npos);
    // The second search starts just behind the first hit, so a repeated message would be found.
    EXPECT_EQ(sLog.find("OnLSChanged: Some failed", nAt + 1), std::string::npos) << "reported once";
}

namespace
{
// Allows every request and keeps the entries asked about.
class tcRecordingController : public tcCheckoutController
{
public:
    bool RequestModify(tcNode* pNode, bool, wxWindow*, void*) override
    {
        m_apAsked.push_back(pNode);
        return true;
    }
    std::vector<tcNode*> m_apAsked;
};
} // namespace

// The homonyms asked about before a headword change are those of the group
// the entry joins and those above it in the group it leaves, wherever the
// entry stood in the section.
TEST_F(tcEntryListTest, HeadwordChangeAsksExactlyTheHomonymsItRenumbers)
{
    struct tsCase
    {
        const wchar_t* sFrom;
        int nFromHom;
        const wchar_t* sTo;
        std::vector<std::pair<const wchar_t*, int>> aAsked;
    };
    // Joining bank asks about both homonyms, and joining apple asks about the lone apple, which
    // has no number yet. Nothing is asked for "zebra", which forms no group. The last case keeps
    // the headword: bank 1 leaves its group and joins it again, so just bank 2 above it is
    // affected.
    const std::vector<tsCase> aCases = {
        {L"apple", 0, L"bank", {{L"bank", 1}, {L"bank", 2}}},
        {L"cherry", 0, L"bank", {{L"bank", 1}, {L"bank", 2}}},
        {L"cherry", 0, L"apple", {{L"apple", 0}}},
        {L"apple", 0, L"zebra", {}},
        {L"bank", 1, L"bank", {{L"bank", 2}}},
    };
    for (const tsCase& c : aCases)
    {
        // The change alters the section for good, so each case builds its own document and window
        // and takes them down at the end of the loop.
        CSection* p = Open();
        qtest::tcExportFixture& f = Doc();
        tcEntry* pEntry = Find(c.sFrom, c.nFromHom);
        ASSERT_NE(pEntry, nullptr) << c.sFrom;
        // The expected entries are looked up before the edit, because Find goes by headword and
        // number and the edit can change both.
        std::vector<tcNode*> apExpected;
        for (const auto& a : c.aAsked)
            apExpected.push_back(Find(a.first, a.second));
        tcPlainIO io;
        io.SetDoc(&f.doc);
        tcRecordingController controller;
        g_CheckoutControllers[&f.doc] = &controller;
        g_App.AppSetIO(&io);
        p->SetSelectedEntry(pEntry->GetID());
        pEntry->SetLemmaSign(c.sTo);
        p->OnAttributeEdited_CheckIfLemmaSignEdited(pEntry, f.pLemma);
        g_App.AppSetIO(nullptr);
        g_CheckoutControllers.erase(&f.doc);
        std::vector<tcNode*> apAsked = controller.m_apAsked;
        // Both vectors are sorted by address since the order of asking does not matter. An entry
        // asked about twice would still show as a difference in length.
        std::sort(apAsked.begin(), apAsked.end());
        std::sort(apExpected.begin(), apExpected.end());
        EXPECT_EQ(apAsked, apExpected) << c.sFrom << " to " << c.sTo;
        EXPECT_EQ(p->GetSelectedEntry(), pEntry);
        EXPECT_EQ(p->GetLemmaListEntry(static_cast<int>(Selected(p))), pEntry) << "the selected row follows its entry";
        for (int i = 1; i < p->m_pEntryList->GetItemCount(); ++i)
            EXPECT_LE(f.pSection1->CmpLemmaSignsAndHomNum(p->GetLemmaListEntry(i - 1), p->GetLemmaListEntry(i)), 0)
                << c.sFrom << " to " << c.sTo << " row " << i;
        // The sections close before their frame, and the document goes last because the windows
        // refer to it until then.
        CloseSections();
        CloseFrame();
        m_pFixture.reset();
    }
}

// Index-by upkeep -------------------------------------------------------------------

TEST_F(tcEntryListTest, EditOfAFilteredOutEntryGivesItNoRow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // The sort attribute is set both globally and on the window, and the rebuild below applies it
    // together with the filter.
    g_pIndexByAttribute = f.pLemma;
    p->m_pIndexByAttribute = f.pLemma;
    tcPrefixFilter filter(L"bank");
    f.doc.SetFilter(0, &filter);
    p->RebuildLemmaList();
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 2);
    // Apple has no row because of the filter. An update for it must not insert one, or the list
    // would show an entry that does not match.
    p->UpdateLemmaListOnEntryChange(Find(L"apple"));
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 2);
    EXPECT_EQ(p->m_nExtraRows, 0);
    // A listed entry's rows move with its value.
    tcEntry* pBank1 = Find(L"bank", 1);
    // "zebra" no longer matches the filter, but an entry update does not filter again: the row
    // just moves behind bank 2 and the count stays at two.
    pBank1->SetLemmaSign(L"zebra");
    p->UpdateLemmaListOnEntryChange(pBank1);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 2);
    EXPECT_EQ(p->GetLemmaListEntry(1), pBank1);
    EXPECT_EQ(p->m_nExtraRows, 0);
}

// Quick search ----------------------------------------------------------------------

TEST_F(tcEntryListTest, QuickSearchSelectsBeforeAllAfterAllAndTheFirstHomonym)
{
    CSection* p = Open();
    struct
    {
        const wchar_t* sText;
        long nRow;
    } aCases[] = {{L"a", 0}, {L"zzz", 3}, {L"bank", 1}, {L"ch", 3}};
    // "a" sorts before apple and selects row 0, "zzz" lies past the end and selects the last row,
    // "bank" takes the first of its homonyms, and "ch" goes to cherry.
    for (const auto& c : aCases)
    {
        // SetValue sends a text event, unlike ChangeValue, so the search runs as it does when a
        // user types.
        p->m_pQuickSearch->SetValue(c.sText);
        qtest::PumpEvents(5);
        EXPECT_EQ(Selected(p), c.nRow) << c.sText;
        EXPECT_EQ(p->GetSelectedEntry(), p->GetLemmaListEntry(static_cast<int>(c.nRow))) << c.sText;
    }
}

namespace
{
// The same value registers the IO type, marks the IO object as being of that type and removes the
// registration at the end.
const _tGUID g_CheckingOutIO = {{0x51, 0x4E, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0x07}};
tcIO* tAllocNothing() { return nullptr; }
bool tSelectNothing(std::wstring&) { return false; }
} // namespace

TEST_F(tcEntryListTest, CheckingOutIOUpdatesTheSelectionOnceAfterTheLastKeystroke)
{
    if (!g_pIORegistry)
        GTEST_SKIP() << "no IO registry";
    g_pIORegistry->RegisterIO(g_CheckingOutIO, 0x100, L"CHECKOUTTEST", L"Checking out", tAllocNothing,
                              tSelectNothing);
    CSection* p = Open({L"bark", L"barn", L"basil", L"bat"});
    tcPlainIO io;
    io.SetDatasourceType(g_CheckingOutIO);
    g_App.AppSetIO(&io);
    int nMoves = 0;
    // -2 is neither a row nor the -1 for no selection, so the first search is counted whatever it
    // selects.
    long nLast = -2;
    g_mapSeamCalls.clear();
    const int nTrees = g_mapSeamCalls["RecreateBilingualRefs"];
    // The rows run apple, bank 1, bank 2, bark, barn, basil, bat, cherry. The five texts select
    // rows 1, 3, 4, 5 and 6, so the highlight moves each time.
    for (const wchar_t* s : {L"bank", L"bar", L"barn", L"bas", L"bat"})
    {
        p->SelectBySearchString(s);
        if (Selected(p) != nLast)
            ++nMoves;
        nLast = Selected(p);
    }
    EXPECT_EQ(nMoves, 5);
    // During typing just the highlight in the control moves; the window's selected entry waits for
    // the timer.
    EXPECT_EQ(p->GetSelectedEntry(), nullptr) << "no update before the timer";
    EXPECT_EQ(g_mapSeamCalls["RecreateBilingualRefs"], nTrees);
    EXPECT_TRUE(p->m_SearchTimer.IsRunning());
    // The handler is called directly, so the test need not wait for the interval to pass.
    wxTimerEvent tick(p->m_SearchTimer);
    p->OnSelectBySearchStringTimer(tick);
    EXPECT_EQ(g_mapSeamCalls["RecreateBilingualRefs"], nTrees + 1);
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(std::wstring(p->GetSelectedEntry()->GetLemmaSign()), L"bat");
    // Calling the handler by hand does not use up the running timer, so it is stopped before it
    // can fire into the cleanup.
    p->m_SearchTimer.Stop();
    g_App.AppSetIO(nullptr);
    g_pIORegistry->Unregister(g_CheckingOutIO);
}

// Recent entries ----------------------------------------------------------------------

TEST_F(tcEntryListTest, RecentEntriesKeepOneRowPerEntryAndClicksKeepTheOrder)
{
    CSection* p = Open();
    p->SetSelectedEntry(Find(L"apple")->GetID());
    p->SetSelectedEntry(Find(L"cherry")->GetID());
    p->SetSelectedEntry(Find(L"apple")->GetID());
    // The second visit to apple moves its row back to the top and adds no third one.
    ASSERT_EQ(p->m_pMRUList->GetItemCount(), 2);
    EXPECT_EQ(p->m_pMRUList->GetItemText(0), "apple");
    EXPECT_EQ(p->m_pMRUList->GetItemText(1), "cherry");
    // The event is built by hand and passed to the handler; m_itemIndex names the clicked row.
    wxListEvent click(wxEVT_LIST_ITEM_SELECTED, ID_SECTION_MRULIST);
    click.m_itemIndex = 1;
    p->OnMRU(click);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"cherry"));
    EXPECT_EQ(p->m_pMRUList->GetItemText(0), "apple") << "a click keeps the order";
    // A row whose entry is gone is ignored.
    p->m_pMRUList->SetItemData(1, 987654);
    click.m_itemIndex = 1;
    p->OnMRU(click);
    EXPECT_EQ(p->GetSelectedEntry(), Find(L"cherry"));
    // The guard flag is released on the path that ignores the click as well; left set, it would
    // still mark a click as in progress.
    EXPECT_FALSE(p->m_bInMRUSelect);
}

TEST_F(tcEntryListTest, TheNinetySeventhEntryPushesTheOldestOut)
{
    qtest::tcExportFixture& f = Doc();
    for (int i = 0; i < 100; ++i)
        f.AddEntry(f.pSection1, (L"w" + std::to_wstring(1000 + i)).c_str());
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // Rows 0 to 96 are visited in order. The list keeps 96, so recent row k holds list entry 96 -
    // k: entry 96 is on top, entry 1 is at the bottom and entry 0 has fallen out.
    for (int i = 0; i < 97; ++i)
        p->SetSelectedEntry(p->GetLemmaListEntry(i)->GetID());
    EXPECT_EQ(p->m_pMRUList->GetItemCount(), 96);
    EXPECT_EQ(p->GetMRUEntry(0), p->GetLemmaListEntry(96));
    EXPECT_EQ(p->FindMRURow(p->GetLemmaListEntry(0)), -1);
    EXPECT_EQ(p->GetMRUEntry(95), p->GetLemmaListEntry(1));
}

// A language's own search script runs only once the document is trusted;
// until then the typed text positions the list as without one.
TEST_F(tcEntryListTest, SearchScriptRunsOnlyThroughTheTrustGate)
{
    qtest::tcExportFixture& f = Doc();
    tcElement* pLanguage = f.doc.GetDTD()->GetElementByID(2);
    // The attribute has to exist in the schema before a script can be stored in it; the assertion
    // below confirms that the text was kept.
    AddAttr(pLanguage, 9000, ATTR_CDATA, L"SearchScript");
    AddAttr(pLanguage, 9001, ATTR_CDATA, L"ClickScript");
    tcLanguage* pThird = f.pRoot->AddLanguage(L"Third", 0);
    f.AddEntry(pThird, L"alpha");
    f.AddEntry(pThird, L"beta");
    pThird->SetSearchScript(L"function main()%n  wqt_searched = 1%nend");
    ASSERT_FALSE(pThird->GetSearchScript().empty());
    // The trust state is shared by the program. It is reset here to start untrusted, and again at
    // the end so that the permission does not reach later tests.
    tScriptTrustReset();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, pThird);
    p->m_pQuickSearch->SetValue("beta");
    qtest::PumpEvents(5);
    EXPECT_EQ(Selected(p), 1) << "untrusted: searched as without a script";
    tScriptTrustSetAllowWithoutUser(true);
    p->m_pQuickSearch->SetValue("alpha");
    qtest::PumpEvents(5);
    // The built-in search would have moved to alpha in row 0, so staying at row 1 shows that it
    // did not run.
    EXPECT_EQ(Selected(p), 1) << "trusted: the script decides, the list stays";
    tScriptTrustReset();
}

// Editing the entry element's "Incomplete" flag (element 4, attribute 8)
// marks the entry changed without new time stamps; other edits stamp.
TEST_F(tcEntryListTest, IncompleteFlagEditStampsNothing)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    tcAttribute* pChanged = AddAttr(f.pEntryElement, 50, ATTR_CDATA, L"Changed", ATTRDEF_DATECHANGED);
    tcEntry* pApple = f.AddEntry(f.pSection1, L"apple");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->SetSelectedEntry(pApple->GetID());
    // A date far in the past makes any new stamp stand out as a different text.
    pApple->SetAttributeS(pChanged, L"2000-01-01 00:00:00");
    pApple->SetIncomplete(true);
    p->OnAttributeEdited(pApple, f.pIncomplete);
    EXPECT_TRUE(pApple->HasChanged());
    EXPECT_EQ(std::wstring(pApple->GetAttributeS(pChanged)), L"2000-01-01 00:00:00")
        << "the flag edit left the stamp alone";
    // The counter-check: an ordinary edit of the same entry does renew the stamp, so stamping is
    // active and the flag was really treated as an exception.
    pApple->SetHomNum(3);
    p->OnAttributeEdited(pApple, f.pHom);
    EXPECT_NE(std::wstring(pApple->GetAttributeS(pChanged)), L"2000-01-01 00:00:00");
}

// In a list sorted by a sense attribute, a new sense gets its own row at
// its sorted place, selected.
TEST_F(tcEntryListTest, AddedNodeOfTheSortByTypeGetsItsOwnRow)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    tcAttribute* pLabel = AddAttr(f.pSenseElement, 72, ATTR_CDATA, L"Label");
    tcEntry* pApple = f.AddEntry(f.pSection1, L"apple");
    tcEntry* pBank = f.AddEntry(f.pSection1, L"bank");
    f.AddSense(pApple, L"x")->SetAttributeS(pLabel, L"b");
    f.AddSense(pBank, L"y")->SetAttributeS(pLabel, L"d");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->m_pIndexByAttribute = pLabel;
    p->RebuildLemmaList();
    p->SetSelectedEntry(pBank->GetID());
    tcNode* pNew = f.AddSense(pBank, L"z");
    // The label is set before the window is told, because the new row is placed by this value: "c"
    // goes between "b" and "d", into row 1.
    pNew->SetAttributeS(pLabel, L"c");
    p->OnNodeAdded(pNew);
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 3);
    EXPECT_EQ(Text(p, 1), L"c   *") << "the changed entry's new row";
    EXPECT_EQ(Selected(p), 1);
    EXPECT_TRUE(pBank->HasChanged());
}

TEST_F(tcEntryListTest, SwapExchangesTwoSingleRowsAndTheirRecentLabels)
{
    CSection* p = Open();
    tcEntry* pApple = Find(L"apple");
    tcEntry* pCherry = Find(L"cherry");
    p->SetSelectedEntry(pApple->GetID());
    p->SetSelectedEntry(pCherry->GetID());
    pApple->SetChanged(true, false);
    // Rows 0 and 3 trade places and the two banks between them stay where they are.
    p->SwapLemmasInList(0, 3);
    EXPECT_EQ(p->GetLemmaListEntry(0), pCherry);
    EXPECT_EQ(p->GetLemmaListEntry(3), pApple);
    EXPECT_EQ(p->GetLemmaListEntry(1), Find(L"bank", 1));
    // Cherry was selected last, so apple is the second recent entry. Its label was written before
    // the change mark was set, and the swap renewed it.
    EXPECT_EQ(p->m_pMRUList->GetItemText(1), "apple (*)");
    // A row past the end swaps nothing.
    p->SwapLemmasInList(0, 9);
    EXPECT_EQ(p->GetLemmaListEntry(0), pCherry);
}

TEST_F(tcEntryListTest, ReselectingTheFirstRecentEntryKeepsOneRowAndRenewsAChangedLabel)
{
    CSection* p = Open();
    tcEntry* pApple = Find(L"apple");
    tcEntry* pCherry = Find(L"cherry");
    p->SetSelectedEntry(pCherry->GetID());
    p->SetSelectedEntry(pApple->GetID());
    // The force argument makes the window go through the selection again, including the recent
    // list, although the entry is already selected.
    p->SetSelectedEntry(pApple->GetID(), true);
    ASSERT_EQ(p->m_pMRUList->GetItemCount(), 2);
    EXPECT_EQ(p->m_pMRUList->GetItemText(0), "apple");
    EXPECT_EQ(p->GetMRUEntry(1), pCherry);
    // The mark is set behind the window's back, and the forced selection that follows brings the
    // label up to date.
    pApple->SetChanged(true, false);
    p->SetSelectedEntry(pApple->GetID(), true);
    ASSERT_EQ(p->m_pMRUList->GetItemCount(), 2);
    EXPECT_EQ(p->m_pMRUList->GetItemText(0), "apple (*)");
    EXPECT_EQ(p->GetMRUEntry(0), pApple);
}

// Editing the sort-by value of one node moves that node's row and selects
// it; the entry's other row stays where it was.
TEST_F(tcEntryListTest, SortByEditMovesJustThatRow)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture& f = Doc(o);
    tcAttribute* pLabel = AddAttr(f.pSenseElement, 72, ATTR_CDATA, L"Label");
    tcEntry* pApple = f.AddEntry(f.pSection1, L"apple");
    tcEntry* pBank = f.AddEntry(f.pSection1, L"bank");
    tcNode* pFirst = f.AddSense(pApple, L"x");
    pFirst->SetAttributeS(pLabel, L"a");
    f.AddSense(pApple, L"x")->SetAttributeS(pLabel, L"c");
    f.AddSense(pBank, L"y")->SetAttributeS(pLabel, L"b");
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->m_pIndexByAttribute = pLabel;
    p->RebuildLemmaList();
    ASSERT_EQ(Text(p, 0), L"a");
    p->SetSelectedEntry(pApple->GetID());
    // The rows are "a" and "c" of apple with "b" of bank between them. Changing "a" to "d" gives
    // b, c, d, and the selection goes to row 2, the edited sense.
    pFirst->SetAttributeS(pLabel, L"d");
    p->OnAttributeEdited(pFirst, pLabel);
    EXPECT_EQ(Text(p, 0), L"b");
    // This row did not move but shows the mark as well, because the mark belongs to the entry and
    // not to the edited sense.
    EXPECT_EQ(Text(p, 1), L"c   *");
    EXPECT_EQ(Text(p, 2), L"d   *");
    EXPECT_EQ(Selected(p), 2);
    EXPECT_EQ(p->GetSelectedEntry(), pApple);
}

// The status bar after a list build: the final count of the whole list,
// whatever pace the texts in between were written at; a list under a
// thousand writes none.
TEST_F(tcEntryListTest, ListBuildLeavesTheFinalCountInTheStatusBar)
{
    qtest::tcExportFixture& f = Doc();
    std::vector<std::wstring> asLemmas;
    // Together with the four entries of the fixture this makes 1073, above the thousand from which
    // progress is written.
    for (int i = 0; i < 1069; ++i)
        asLemmas.push_back(L"w" + std::to_wstring(100000 + i));
    for (const std::wstring& s : asLemmas)
        f.AddEntry(f.pSection1, s.c_str());
    OpenFrame();
    if (!m_pFrame->GetStatusBar())
        m_pFrame->CreateStatusBar(1);
    // The build reports to the application's top window.
    wxWindow* pOldTop = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_pFrame);
    // A known text, so that it can be told whether the build wrote to the status bar at all.
    m_pFrame->SetStatusText(L"before", 0);
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 1073);
    const std::wstring sText = m_pFrame->GetStatusBar()->GetStatusText(0).ToStdWstring();
    // Just the start is compared; what follows the bracket is left open.
    EXPECT_EQ(sText.rfind(L"Entry list: 1073/1073 (", 0), 0u) << sText;
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        m_pFrame->Show();
        qtest::PumpEvents(200);
        EXPECT_TRUE(qtest::SaveScreenshot((std::string(sDir) + "/entry-list-final-count.png").c_str()));
    }

    CloseSections();
    m_pFrame->SetStatusText(L"before", 0);
    // The second section is short, so its build must leave the text alone.
    OpenSection(&f.doc, f.pSection2);
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetStatusText(0), L"before");
    // The top window is a setting of the whole application, and the frame is about to go away with
    // the fixture.
    wxTheApp->SetTopWindow(pOldTop);
}

// The list and the tree show a headword as the preview does: references
// resolved, and a line separator as a blank that keeps the row whole.
TEST_F(tcEntryListTest, RowsAndTreeLabelsShowReferencesResolvedOnOneLine)
{
    // The entity is defined before the window opens, since the rows are read with this definition
    // in place.
    Doc().doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    CSection* p = Open({L"caf&#233;", L"smile &#x1F600;", L"line\u2028two", L"x &ndash; y &amp; z"});
    std::vector<std::wstring> aRows;
    for (long i = 0; i < p->m_pEntryList->GetItemCount(); ++i)
        aRows.push_back(Text(p, i));
    // The named and numeric references are resolved, but "&amp;" stays as it is stored. The search
    // goes over all rows, so their order is not part of the check.
    for (const wchar_t* s : {L"caf\u00E9", L"smile \U0001F600", L"line two", L"x \u2013 y &amp; z"})
        EXPECT_NE(aRows.end(), std::find(aRows.begin(), aRows.end(), std::wstring(s))) << tToUTF8(s);
    // The tree's label of the entry.
    p->SetSelectedEntry(Find(L"caf&#233;")->GetID(), true);
    qtest::PumpEvents(20);
    ASSERT_NE(p->m_pTree, nullptr);
    const wxTreeItemId idRoot = p->m_pTree->GetRootItem();
    ASSERT_TRUE(idRoot.IsOk());
    const std::wstring sLabel = p->m_pTree->GetItemText(idRoot).ToStdWstring();
    EXPECT_NE(std::wstring::npos, sLabel.find(L"caf\u00E9")) << tToUTF8(sLabel);
    EXPECT_EQ(std::wstring::npos, sLabel.find(L"&#233;")) << tToUTF8(sLabel);
}
