// The section windows' document-event handlers: what reaches which window,
// on which thread, and nothing after a window is gone.
#include "../../support/vkSectionFixture.h"
#include "services/vkSnapshotStore.h"

#include "commands/vkController.h"
#include "section/vkEntryRows.h"
#include "section/vkSectionHandlers.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "model/vkElement.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkIO.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "model/vkDTD.h"
#include "model/vkStyle.h"
#include "model/vkOrder.h"
#include "net/vkOpenAIController.h"
#include "settings/vkConfig.h"
#include "services/vkFrameCommands.h"
#include "services/vkServiceHooks.h"
#include "vkLogCapture.h"

#include <wx/listctrl.h>

#include <cstdio>
#include <thread>

namespace
{
// Receives the selected-node announcements.
struct tsAnnouncements
{
    // Holds one pair per call, in order of arrival. For the selected-node event the first pointer
    // is the announcing window and the second the node, or null when that window has withdrawn its
    // node.
    std::vector<std::pair<void*, void*>> a;
    // An event calls a plain function and hands back the context given to AddHandler, so the
    // object has to outlive its registration. The tests below call RemoveHandler before their
    // local object ends.
    static void Handler(tcEvent*, void* pContext, void* p1, void* p2)
    {
        static_cast<tsAnnouncements*>(pContext)->a.emplace_back(p1, p2);
    }
};

// A search from -1 begins at the first row. The result is -1 when no row is selected, which the
// tests use as a value of its own.
long SelectedRow(wxListCtrl* pList) { return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }
} // namespace

// Opening a section must add one handler to each of the two counted events and closing must take
// it away again. The counts are compared with those from before the opening, so handlers
// registered by others do not matter.
TEST_F(tcSectionTest, NoEventReachesADestroyedWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    const unsigned nBefore = Evt_NodeModified.GetNumHandlers();
    const unsigned nIndexBy = Evt_IndexBy.GetNumHandlers();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(Evt_NodeModified.GetNumHandlers(), nBefore + 1);
    EXPECT_EQ(Evt_IndexBy.GetNumHandlers(), nIndexBy + 1);
    CloseSection(p);
    EXPECT_EQ(Evt_IndexBy.GetNumHandlers(), nIndexBy);
    EXPECT_EQ(Evt_NodeModified.GetNumHandlers(), nBefore);
    // What was recorded while the window opened and closed is dropped, so the emptiness check
    // below covers just the four triggers.
    s_aSeamCalls.clear();
    // This line splits the log. Whatever the window wrote before it was closed stands in front of
    // the marker and is not searched.
    vkLog(L"-- window closed --");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // The entry belongs to the closed window's section. A handler left behind could not pass it
    // over as another section's entry and would show itself in the log.
    Evt_EntryPreDelete.Trigger(nullptr, pApple);
    Evt_NodeModified.Trigger(pApple, pApple);
    Evt_OptionsLayoutChanged.Trigger(nullptr, nullptr);
    Evt_UserAdded.Trigger(nullptr, nullptr);
    EXPECT_TRUE(s_aSeamCalls.empty());
    // The delete handler logs its steps when it runs.
    const std::string sLog = Log();
    // The marker has to be found first: a search starting at npos finds nothing, and the check
    // after it would then pass without having looked at any text.
    const size_t nClosed = sLog.find("-- window closed --");
    ASSERT_NE(nClosed, std::string::npos);
    EXPECT_EQ(sLog.find("EntryPreDelete:", nClosed), std::string::npos) << sLog.substr(nClosed);
}

// Evt_UserAdded is fired from a worker thread. The handler may not run there; it has to wait until
// the GUI thread processes its events, and by then the window may be gone.
TEST_F(tcSectionTest, AnEventFiredOnAnotherThreadArrivesOnTheGuiThread)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    s_aSeamCalls.clear();
    // The rebuild of the filter conditions clears the panel's modes.
    p->m_SpecialFilters.nIncludeMode = 2;
    std::thread t([] { Evt_UserAdded.Trigger(nullptr, nullptr); });
    // After the join the trigger has returned, while this thread has not processed any events yet.
    // A mode that is still 2 therefore shows that the handler was queued and did not run inside
    // the trigger.
    t.join();
    EXPECT_EQ(p->m_SpecialFilters.nIncludeMode, 2) << "nothing ran on the other thread";
    // The events are processed here, on the GUI thread, until the handler has reset the mode. The
    // assertion that follows catches a wait that ended without the reset.
    qtest::PumpUntil([&] { return p->m_SpecialFilters.nIncludeMode == 0; });
    ASSERT_EQ(p->m_SpecialFilters.nIncludeMode, 0);
    // The loop has nothing to check if no operation was recorded. The proof that the handler ran
    // at all is the mode of 0 above.
    for (const tsSeamCall& c : s_aSeamCalls)
        EXPECT_TRUE(c.bMainThread) << c.sOperation;

    // Queued for a window that is gone by the time the queue runs.
    s_aSeamCalls.clear();
    // The order matters: the event is queued while the window lives, the window is closed before
    // any event is processed, and the pumping afterwards meets a queued call whose window is gone.
    std::thread t2([] { Evt_UserAdded.Trigger(nullptr, nullptr); });
    t2.join();
    CloseSection(p);
    vkLog(L"-- window closed --");
    qtest::PumpEvents(100);
    const std::string sLog = Log();
    const size_t nClosed = sLog.find("-- window closed --");
    ASSERT_NE(nClosed, std::string::npos);
    // RecreateFilter is the line this event's handler leaves in the log, as the table of update
    // operations further down shows, so its absence after the marker means the queued call was
    // dropped.
    EXPECT_EQ(sLog.find("RecreateFilter", nClosed), std::string::npos);
}

// Two windows show the first section and one the second. pB plays the deleting window, and the
// test follows what the announcement changes in each of the three.
TEST_F(tcSectionTest, AnotherWindowsPreDeleteUntagsAndDropsTheRecentRow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* pA = OpenSection(&f.doc, f.pSection1);
    CSection* pB = OpenSection(&f.doc, f.pSection1);
    CSection* pOther = OpenSection(&f.doc, f.pSection2);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    pA->Tag(pApple);
    pA->Tag(pCherry);
    // Cherry becomes row 0 and apple row 1. Once apple has gone, one row is left and row 0 must
    // still be cherry.
    pA->AppendMRURow(pCherry);
    pA->AppendMRURow(pApple);
    pA->m_pSelectedEntry = pApple;
    pB->Tag(pApple);
    ASSERT_NE(pOther->m_pBilingualRefs, nullptr);
    // A row made by hand stands for a reference to apple in the other section's window. Its item
    // data carries the entry's ID, so the announcement has to reach windows that do not list the
    // entry itself.
    pOther->m_pBilingualRefs->InsertItem(0, "apple");
    pOther->m_pBilingualRefs->SetItemData(0, pApple->GetID());
    ASSERT_TRUE(pA->IsEntryVisible(pApple));
    ASSERT_TRUE(pB->IsEntryVisible(pApple));
    const int nOtherRows = pOther->m_pEntryList->GetItemCount();

    // The first argument is the window that deletes, the second the entry. The entry still exists
    // at this point, so handlers may read it.
    Evt_EntryPreDelete.Trigger(pB, pApple);
    EXPECT_FALSE(pA->IsTagged(pApple));
    EXPECT_TRUE(pA->IsTagged(pCherry));
    EXPECT_FALSE(pB->IsTagged(pApple));
    ASSERT_EQ(pA->m_pMRUList->GetItemCount(), 1);
    EXPECT_EQ(pA->GetMRUEntry(0), pCherry);
    EXPECT_EQ(pA->FindMRURow(pApple), -1);
    // The deleting window takes its own rows out; the others are told.
    EXPECT_FALSE(pA->IsEntryVisible(pApple));
    // The list control shows one row per element of m_apSorted. Taking a row out of just one of
    // them would make the later rows stand for the wrong entries.
    EXPECT_EQ(pA->m_pEntryList->GetItemCount(), static_cast<int>(pA->m_apSorted.size()));
    EXPECT_TRUE(pB->IsEntryVisible(pApple));
    // The entry is about to be deleted, so a window that kept the pointer would later use a dead
    // object.
    EXPECT_EQ(pA->m_pSelectedEntry, nullptr);
    EXPECT_EQ(pOther->m_pBilingualRefs->GetItemCount(), 0);
    EXPECT_EQ(pOther->m_pEntryList->GetItemCount(), nOtherRows);
}

// Both windows get the same changed search setting, yet after the event it may be stored for the
// first section alone.
TEST_F(tcSectionTest, IndexByChangesSaveSettingsOnlyForTheFirstSection)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    tcNamedIO io("handlers");
    // The name of the IO is part of the settings path read below, /PerDatasource/handlers/..., so
    // it has to be set before anything is stored.
    g_App.AppSetIO(&io);
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    p1->m_SearchContext.m_bCaseSensitive = true;
    // The second window has the value to save as well. A missing entry for it then means that it
    // did not save, and not that it had nothing to write.
    p2->m_SearchContext.m_bCaseSensitive = true;
    Evt_IndexBy.Trigger(nullptr, nullptr);
    // HasEntry looks below the current path, which is state shared by all users of the
    // configuration. The path is therefore set back to the root before the answer is returned.
    auto stored = [](tcNode* pSection)
    {
        g_pConfig->SetPath(wxString::Format(L"/PerDatasource/handlers/SectionID%u", pSection->GetID()));
        const bool b = g_pConfig->HasEntry("SearchCaseSensitive");
        g_pConfig->SetPath("/");
        return b;
    };
    EXPECT_TRUE(stored(f.pSection1));
    EXPECT_FALSE(stored(f.pSection2));
    // The windows are closed while the IO is still set. After that g_App lets go of it, because io
    // is a local object and the pointer would outlive it.
    CloseSections();
    g_App.AppSetIO(nullptr);
}

// A closing window clears its section's filter and withdraws its node, but it may withdraw the
// node just when it was itself the last to announce one.
TEST_F(tcSectionTest, DestructionClearsTheFilterAndAnnouncesNoNode)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection2);
    tcFilter filter;
    // Index 1 is the filter of the second section. The document keeps the address of this local
    // object, so the filter has to be cleared before the test ends, which closing the window does.
    f.doc.SetFilter(1, &filter);
    tcEntry* pSalaam = f.pSection2->GetEntry(0);
    // Selecting the entry selects its node and announces it.
    p->SetSelectedEntry(pSalaam->GetID(), false);
    ASSERT_EQ(p->m_pSelectedNode, pSalaam);
    ASSERT_EQ(tLastSelectedNodeAnnouncer(), p);
    CloseSection(p);
    EXPECT_EQ(f.doc.GetCurrentFilter(1), nullptr);
    tsAnnouncements later;
    // No event is triggered after this registration, and still one call arrives: the event repeats
    // its last announcement to a new handler. The test can so read what the closed window left
    // behind.
    Evt_CLang_SelectedNodeChanged.AddHandler(&later, &tsAnnouncements::Handler);
    ASSERT_EQ(later.a.size(), 1u);
    // The window is gone by now, so p serves as an address to compare and must not be used to
    // reach the object.
    EXPECT_EQ(later.a[0].first, static_cast<void*>(p));
    EXPECT_EQ(later.a[0].second, nullptr);
    // The windows opened next announce nodes too, and they must not be added to this finished
    // record.
    Evt_CLang_SelectedNodeChanged.RemoveHandler(&later);

    // A window whose node was not the last announcement stays quiet.
    CSection* pA = OpenSection(&f.doc, f.pSection1);
    CSection* pB = OpenSection(&f.doc, f.pSection2);
    // First pA announces apple, then pB announces its own entry. If closing pA withdrew a node
    // regardless, the repeated announcement below would be null instead of pB's entry.
    pA->SetSelectedEntry(f.Find(f.pSection1, L"apple")->GetID(), false);
    pB->SetSelectedEntry(pSalaam->GetID(), false);
    ASSERT_EQ(tLastSelectedNodeAnnouncer(), pB);
    CloseSection(pA);
    tsAnnouncements after;
    Evt_CLang_SelectedNodeChanged.AddHandler(&after, &tsAnnouncements::Handler);
    ASSERT_EQ(after.a.size(), 1u);
    EXPECT_EQ(after.a[0].second, static_cast<void*>(pSalaam));
    Evt_CLang_SelectedNodeChanged.RemoveHandler(&after);
}

// While the document is locked for writing, a change to the shown entry is noted in
// m_pReselectEntry and the refresh flags stay untouched. Unlocked, the same event marks the
// preview at once.
TEST_F(tcSectionTest, ChangesDuringABulkWriteAreDeferredToTheNextIdle)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    ASSERT_NE(pSense, nullptr);
    // The member is set directly, without the steps of a real selection. It makes the events about
    // apple and its sense concern this window.
    p->m_pSelectedEntry = pApple;
    ASSERT_NE(f.doc.GetReadersWriter(), nullptr);
    ASSERT_NE(p->m_pPreviewAreaController, nullptr);
    // The flag is set by hand to play the running write. It has to be reset below, because the
    // second half of the test needs the unlocked way.
    f.doc.GetReadersWriter()->m_bLocked = true;
    p->m_bRefreshPreview = false;
    p->m_bRefreshListRows = false;
    s_aSeamCalls.clear();
    Evt_AttributeModified.Trigger(pSense, nullptr);
    // A bulk insert logs nothing per node: its lines would rotate the log's
    // earlier ones away.
    EXPECT_EQ(tCaptureLog([&] {
                  for (int i = 0; i < 3; ++i)
                      Evt_NodeInserted.Trigger(pApple, pSense);
              }).find("OnEvent_NodeInserted"),
              std::string::npos);
    // The three insertions and the attribute change leave one note, the entry to select again, so
    // the work after a bulk write does not grow with its number of nodes.
    EXPECT_EQ(p->m_pReselectEntry, pApple);
    // Nothing of the preview is touched while the write runs.
    EXPECT_FALSE(p->m_bRefreshPreview);
    EXPECT_FALSE(p->m_bRefreshListRows);
    f.doc.GetReadersWriter()->m_bLocked = false;
    // No idle processing has run here, so the note is still set. It is cleared by hand to show
    // that the event after the unlocking does not set it again.
    p->m_pReselectEntry = nullptr;
    Evt_AttributeModified.Trigger(pSense, nullptr);
    EXPECT_TRUE(p->m_bRefreshPreview);
    EXPECT_EQ(p->m_pReselectEntry, nullptr);

    // Events about other entries leave the window alone; a new entry of the
    // section marks the list rows.
    s_aSeamCalls.clear();
    p->m_bRefreshPreview = false;
    p->m_bRefreshListRows = false;
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    Evt_AttributeModified.Trigger(pCherry, nullptr);
    Evt_NodeModified.Trigger(pCherry, pCherry);
    EXPECT_TRUE(s_aSeamCalls.empty());
    EXPECT_FALSE(p->m_bRefreshPreview);
    EXPECT_FALSE(p->m_bRefreshListRows);
    // Here the first argument is the section and the second an entry, which means a new entry in
    // this window's section. In the locked part above the parent was the entry and the new node
    // its sense.
    EXPECT_EQ(tCaptureLog([&] { Evt_NodeInserted.Trigger(f.pSection1, pCherry); }).find("OnEvent_NodeInserted"),
              std::string::npos);
    EXPECT_TRUE(p->m_bRefreshListRows);
}

// After entries were inserted in bulk the section's filter is dropped, so that the new entries can
// be seen, and the rebuilt list gets its old selection back.
TEST_F(tcSectionTest, InsertedEntriesClearTheFilterAndSelectTheEntryAgain)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    // Setting the member alone selects no row in the list, as the assertion of -1 below confirms.
    // A selected row at the end can therefore only come from the handler.
    p->m_pSelectedEntry = pBank;
    tcFilter filter;
    f.doc.SetFilter(0, &filter);
    ASSERT_EQ(SelectedRow(p->m_pEntryList), -1);
    // Another section's insertion is not for this window.
    Evt_LemmasInserted.Trigger(nullptr, f.pSection2);
    EXPECT_EQ(f.doc.GetCurrentFilter(0), &filter);
    EXPECT_EQ(SelectedRow(p->m_pEntryList), -1);
    // The second argument names the section that received the entries. The window compares it with
    // its own, and the filter of index 0 belongs to the first section.
    Evt_LemmasInserted.Trigger(nullptr, f.pSection1);
    EXPECT_EQ(f.doc.GetCurrentFilter(0), nullptr);
    // The rebuilt list has the same entry selected, row and node.
    EXPECT_EQ(p->m_pSelectedEntry, pBank);
    // The row number is turned back into an entry, because a selected row alone would not show
    // that it is the row of bank.
    EXPECT_EQ(p->GetLemmaListEntry(static_cast<int>(SelectedRow(p->m_pEntryList))), pBank);
    EXPECT_EQ(p->m_pSelectedNode, pBank);
}

// Both handlers are called directly. Checking out remembers the entry by its ID and marks the
// rows; the call before a change marks the rows too, and afterwards a snapshot must exist.
TEST_F(tcSectionTest, CheckedOutEntriesAreRememberedAndMarkTheList)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p->m_bRefreshListRows = false;
    p->HandleEntryCheckedOut(pApple);
    EXPECT_EQ(p->m_setCheckedOutToSelf.count(pApple->GetID()), 1u);
    EXPECT_TRUE(p->m_bRefreshListRows);
    // The first handler has set the flag, so it is lowered again. Otherwise the second check would
    // pass on the work of the first.
    p->m_bRefreshListRows = false;
    p->HandleEntryBeforeChange(pApple);
    EXPECT_TRUE(p->m_bRefreshListRows);
    ASSERT_NE(p->GetSnapshots(), nullptr);
    EXPECT_TRUE(p->GetSnapshots()->Has(pApple->GetID()));
}

TEST_F(tcSectionTest, LinkedViewChangesRefreshOtherWindowsWhenBothModesAreOff)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    // Index 0 makes the first window the selected one. With both modes off it is left alone and
    // the other window's preview is marked for rebuilding.
    g_App.nSelectedSection = 0;
    p1->m_bRefreshPreview = p2->m_bRefreshPreview = false;
    g_bLinkedView = false;
    g_bLinkedViewTE = false;
    s_aSeamCalls.clear();
    Evt_LinkedViewModeChanged.Trigger(nullptr, nullptr);
    EXPECT_FALSE(p1->m_bRefreshPreview);
    EXPECT_TRUE(p2->m_bRefreshPreview);
    // With the linked view on, the selected window recreates its references and the other does
    // not. The calls were cleared before the first trigger, so the count of 1 covers both
    // triggers.
    g_bLinkedView = true;
    Evt_LinkedViewModeChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(SeamCount("RecreateBilingualRefs", -1, p1), 1);
    EXPECT_EQ(SeamCount("RecreateBilingualRefs", -1, p2), 0);
    // The mode is a global variable and would otherwise stay on for later tests.
    g_bLinkedView = false;
}

namespace
{
// One row of the table below: the event to trigger, which section goes in as its first argument,
// and the operations it must cause.
struct tsDispatchCase
{
    tcEvent* pEvent;
    // 1: the first section, 2: the second, 0: null.
    int nFirst;
    // Names are separated by one space and compared as a whole string, so order and repetitions
    // count. An empty string means that the event must do nothing in this window.
    const char* sExpected;
};

// The update operations a log shows, in order: the tree's reinit, the DTD
// upkeep and the operations that are not built yet.
std::string UpdateOperations(const std::string& sLog)
{
    std::string s;
    // The space goes in front of every name but the first. A trailing space would break the exact
    // comparison with the table.
    auto add = [&s](const std::string& sOperation)
    {
        if (!s.empty())
            s += " ";
        s += sOperation;
    };
    size_t nStart = 0;
    while (nStart < sLog.size())
    {
        // A last line without a line feed ends at the end of the text. The next start then lies
        // beyond the size, which ends the loop.
        size_t nEnd = sLog.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = sLog.size();
        std::string sLine = sLog.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // Past the time stamp and the indent.
        const size_t nBar = sLine.find('|');
        // The cut is made at the first bar; a line without one is kept whole. From a line "x|
        // ReinitTreeView" the text "ReinitTreeView" remains after the indent is skipped below.
        if (nBar != std::string::npos)
            sLine = sLine.substr(nBar + 1);
        const size_t nText = sLine.find_first_not_of(" \t");
        if (nText == std::string::npos)
            continue;
        sLine = sLine.substr(nText);
        // The names below are compared with the whole line, so a carriage return or a space at its
        // end would make a known operation go unnoticed.
        while (!sLine.empty() && (sLine.back() == '\r' || sLine.back() == ' '))
            sLine.pop_back();
        static const std::string sSeam = "Section: ";
        // "CSection::" has 10 characters and "CSection::Rebuild_FormatLabelSetR(" has 34, which
        // are the offsets used below. The line "CSection::Rebuild_FormatLabelSetR(-2)" so becomes
        // "Rebuild_FormatLabelSetR:-2".
        if (sLine == "ReinitTreeView")
            add("TreeReinit");
        else if (sLine == "CSection::OnDTDChanged")
            add("OnDTDChanged");
        else if (sLine == "CSection::RebuildAttributes")
            add("RebuildAttributes");
        else if (sLine == "CSection::UpdateToolbar2Status")
            add("UpdateToolbar2Status");
        else if (sLine == "CSection::OnPrivilegesChanged")
            add("OnPrivilegesChanged");
        else if (sLine == "RecreateFilter")
            add("RecreateFilter");
        else if (sLine == "Corpus: - Resort")
            add("ResortAllSearches");
        else if (sLine == "CSection::RecreateBilingualRefs")
            add("RecreateBilingualRefs");
        else if (sLine == "CSection::FormatPanelRefresh" || sLine == "CSection::CheckSelectedLabelSetValidity" ||
                 sLine == "CSection::Rebuild_FormatLabelSets")
            add(sLine.substr(10));
        else if (sLine.compare(0, 34, "CSection::Rebuild_FormatLabelSetR(") == 0)
            add("Rebuild_FormatLabelSetR:" + sLine.substr(34, sLine.find(')') - 34));
        else if (sLine.compare(0, sSeam.size(), sSeam) == 0 && sLine.find(" not available yet") != std::string::npos)
        {
            // The name lies between the prefix and the bracket. "Section: Rebuild_FormatLabelSetR
            // (-2) not available yet" gives the name and, from inside the brackets, "-2", the same
            // text as the finished operation gives above.
            const size_t nParen = sLine.find(" (");
            std::string sName = sLine.substr(sSeam.size(), nParen - sSeam.size());
            if (sName == "Rebuild_FormatLabelSetR")
                sName += ":" + sLine.substr(nParen + 2, sLine.find(')', nParen) - nParen - 2);
            add(sName);
        }
    }
    return s;
}
} // namespace

// Each document event is triggered once on an open window, and the operations are read back from
// the log. Adding, dropping or swapping a call in a handler shows up as a different string.
TEST_F(tcSectionTest, DocumentEventsCallTheirUpdateOperationsInOrder)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->m_pTree, nullptr);
    // A corpus that was reached has its searches resorted with the entries.
    ASSERT_NE(p->Corpus(), nullptr);
    // "+preview": the preview is rebuilt at the next idle.
    const tsDispatchCase aCases[] = {
        {&Evt_DTDStructureHasChanged, 0, "TreeReinit RecreateBilingualRefs +preview"},
        {&Evt_ElementAttributeIDChanged, 0, "RecreateBilingualRefs RebuildAttributes +preview"},
        {&Evt_StylesChanged, 0, "RecreateBilingualRefs RebuildAttributes +preview"},
        {&Evt_ElementRenamed, 0,
         "TreeReinit RecreateBilingualRefs RebuildAttributes OnDTDChanged RecreateFilter FormatPanelRefresh +preview"},
        {&Evt_ElementsReordered, 0,
         "TreeReinit RecreateBilingualRefs RebuildAttributes OnDTDChanged RecreateFilter FormatPanelRefresh +preview"},
        {&Evt_ElementDeleted, 0,
         "TreeReinit RebuildAttributes RecreateBilingualRefs OnDTDChanged RecreateFilter FormatPanelRefresh +preview"},
        {&Evt_ListAdded, 0,
         "CheckSelectedLabelSetValidity Rebuild_FormatLabelSets RecreateBilingualRefs RebuildAttributes OnDTDChanged "
         "RecreateFilter +preview"},
        {&Evt_ListItemRenamed, 0, "RecreateBilingualRefs RebuildAttributes OnDTDChanged RecreateFilter +preview"},
        {&Evt_ListOrderChanged, 0, "OnDTDChanged RecreateFilter"},
        {&Evt_LabelSetChanged, 0, "CheckSelectedLabelSetValidity Rebuild_FormatLabelSets RebuildAttributes +preview"},
        {&Evt_UserAdded, 0, "RecreateFilter"},
        {&Evt_RefTypesChanged, 0,
         "RecreateBilingualRefs Rebuild_FormatLabelSetR:-2 OnDTDChanged RecreateFilter +preview"},
        {&Evt_PreviewOptionChanged, 0, "UpdateToolbar2Status +preview"},
        {&Evt_UserLogon, 0, "OnPrivilegesChanged"},
        {&Evt_UserManagementStatusChanged, 0, "OnPrivilegesChanged"},
        {&Evt_LemmasResorted, 1, "ResortAllSearches RecreateBilingualRefs RebuildAttributes +preview"},
        {&Evt_LemmasResorted, 2, ""},
        {&Evt_OptionsFontsChanged, 0, "RebuildAttributes"},
        {&Evt_EntityChanged, 0, "+preview"},
    };
    for (const tsDispatchCase& c : aCases)
    {
        // Every case starts with an empty log. The file can be removed once the log is closed, and
        // the lines of the previous event are then not counted for this one.
        vkLogDone();
        std::remove(m_sLog.c_str());
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        p->m_bRefreshPreview = false;
        void* pFirst = c.nFirst == 1 ? f.pSection1 : c.nFirst == 2 ? static_cast<void*>(f.pSection2) : nullptr;
        c.pEvent->Trigger(pFirst, nullptr);
        std::string s = UpdateOperations(Log());
        // The log is opened again after it was read, so that the vkLogDone of the next round, or
        // the end of the test, finds an open log. The flag is set to match.
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        // The preview mark is a flag and not a log line. It is added last whenever it is set, so
        // its place at the end says nothing about when the handler set it.
        if (p->m_bRefreshPreview)
            s += s.empty() ? "+preview" : " +preview";
        EXPECT_EQ(s, c.sExpected) << wxString(c.pEvent->GetName());
    }
}

// The sender decides what an inserted entry does: from the AI controller it is selected and, if
// the option is on, saved; from elsewhere it just gets its row.
TEST_F(tcSectionTest, AnEntryFromTheAIControllerIsSavedAndSelectedInItsSection)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    tDeclareSectionSettings();
    // The option is declared here and is off at first, so the first insertion shows the behaviour
    // without saving.
    tGetOptions()->AddProperty(tTYPE_BOOL, L"/OpenAI", L"AutoSaveChanges", L"OFF");
    // The entry joins the document without an event, so the window does not list it yet. The
    // assertion below makes sure that the row counted later comes from the handler.
    tcEntry* pNew = f.AddEntry(f.pSection1, L"date");
    const int nRows1 = p1->m_pEntryList->GetItemCount();
    const int nRows2 = p2->m_pEntryList->GetItemCount();
    ASSERT_FALSE(p1->IsEntryVisible(pNew));
    // Rows of the entry in the window's list.
    auto rows = [](CSection* p, tcEntry* pEntry)
    {
        // Each index is one row of the entry. A count of 2 would mean that the handler and the
        // selection had both inserted it.
        std::vector<int> an;
        p->GetLBCurrentIndexes(pEntry, an);
        return an.size();
    };
    // The document is saved through the program's save, the frame's.
    int nSaves = 0;
    // The replacement counts the calls and reports success, since the raised counter is above 0.
    m_pFrame->fnSave = [&nSaves] { return ++nSaves > 0; };
    Evt_LemmaInserted.Trigger(tControllerOpenAI(), pNew);
    EXPECT_EQ(nSaves, 0);
    // Its one new row is the selected one.
    EXPECT_EQ(p1->m_pSelectedEntry, pNew);
    EXPECT_EQ(rows(p1, pNew), 1u);
    EXPECT_EQ(p1->m_pEntryList->GetItemCount(), nRows1 + 1);
    // The row is checked before it is used, because -1 stands for no selection and is no row to
    // look up.
    ASSERT_GE(SelectedRow(p1->m_pEntryList), 0);
    EXPECT_EQ(p1->GetLemmaListEntry(static_cast<int>(SelectedRow(p1->m_pEntryList))), pNew);
    EXPECT_EQ(p2->m_pSelectedEntry, nullptr);
    EXPECT_EQ(p2->m_pEntryList->GetItemCount(), nRows2);
    // The same insertion with a filter on: still one row.
    tcFilter filter;
    f.doc.SetFilter(0, &filter);
    // Together with the next call this goes back to the starting state, the entry without a row
    // and nothing selected, so that the same insertion can be repeated.
    p1->LC_EntryPreDelete(pNew);
    p1->SetSelectedEntry(0, false);
    tGetOptions()->SetBool(L"/OpenAI", L"AutoSaveChanges", true);
    Evt_LemmaInserted.Trigger(tControllerOpenAI(), pNew);
    // Each window's handler asks for it: one save per section window.
    EXPECT_EQ(nSaves, 2);
    EXPECT_EQ(p1->m_pSelectedEntry, pNew);
    EXPECT_EQ(rows(p1, pNew), 1u);
    // The document has to let go of the local filter, and the last case is meant to run without
    // one.
    f.doc.SetFilter(0, nullptr);
    // Any other sender only adds the row.
    p1->LC_EntryPreDelete(pNew);
    p1->SetSelectedEntry(0, false);
    // The option is still on, so the unchanged count of saves shows that the sender is what
    // matters and not the setting alone.
    Evt_LemmaInserted.Trigger(nullptr, pNew);
    EXPECT_EQ(nSaves, 2);
    EXPECT_EQ(p1->m_pSelectedEntry, nullptr);
    EXPECT_EQ(rows(p1, pNew), 1u);
    EXPECT_EQ(p1->m_pEntryList->GetItemCount(), nRows1 + 1);
    tGetOptions()->SetBool(L"/OpenAI", L"AutoSaveChanges", false);
    // The function refers to the local counter and must not stay in the frame after the test has
    // ended.
    m_pFrame->fnSave = nullptr;
}

// The first argument is the window that made the change. The three triggers are a foreign change,
// the window's own change and a change in another section; the first alone may mark the preview.
TEST_F(tcSectionTest, ChangesFromTheWindowsOwnEditorsOnlyUpdateItsList)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // A change from elsewhere refreshes the preview as well as the rows;
    // the window's own change and another section's entry leave it.
    p->m_bRefreshPreview = false;
    Evt_EntryChanged.Trigger(nullptr, pApple);
    EXPECT_TRUE(p->m_bRefreshPreview);
    p->m_bRefreshPreview = false;
    Evt_EntryChanged.Trigger(p, pApple);
    EXPECT_FALSE(p->m_bRefreshPreview);
    Evt_EntryChanged.Trigger(nullptr, f.pSection2->GetEntry(0));
    EXPECT_FALSE(p->m_bRefreshPreview);
    EXPECT_TRUE(f.doc.IsDirty());
}

TEST_F(tcSectionTest, SelectEntryAndDeleteIOReachOnlyTheirOwnWindows)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    tcEntry* pSalaam = f.pSection2->GetEntry(0);
    s_aSeamCalls.clear();
    // The section is taken from the entry, so the window of the second section selects it and the
    // other keeps its empty selection.
    Evt_SelectEntry.Trigger(nullptr, pSalaam);
    EXPECT_EQ(p1->m_pSelectedEntry, nullptr);
    EXPECT_EQ(p2->m_pSelectedEntry, pSalaam);

    tcNamedIO io("handlers");
    qtest::tcExportFixture other;
    // At first the IO belongs to a document that no window shows, then to the one shown by both
    // windows.
    io.SetDoc(&other.doc);
    vkLogDone();
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    Evt_DeleteIO.Trigger(nullptr, &io);
    io.SetDoc(&f.doc);
    Evt_DeleteIO.Trigger(nullptr, &io);
    const std::string sLog = Log();
    size_t n = 0;
    // The lines of both triggers are counted together: 0 for the foreign document and one per
    // window for the shown one. A total of 4 would mean that the windows do not compare the
    // document.
    for (size_t i = sLog.find("OnIODelete"); i != std::string::npos; i = sLog.find("OnIODelete", i + 1))
        ++n;
    EXPECT_EQ(n, 2u) << sLog;
}

TEST_F(tcSectionTest, FocusMakesTheWindowsSectionTheSelectedOne)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // The windows are opened in the reverse order of their sections. An index of 1 for p2
    // therefore comes from the section's place in the document and not from the order of opening.
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    p2->OnWQSetFocus();
    EXPECT_EQ(g_App.nSelectedSection, 1);
    p1->OnWQSetFocus();
    EXPECT_EQ(g_App.nSelectedSection, 0);
    // The event is sent by hand, so the test does not depend on the display giving focus. It shows
    // that the handler is connected and not just callable.
    wxFocusEvent ev(wxEVT_SET_FOCUS, p2->GetId());
    ev.SetEventObject(p2);
    p2->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(g_App.nSelectedSection, 1);
}

TEST_F(tcSectionTest, ANodeLeavingAnotherSectionTakesItsSortByRowsAlong)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // The entry belongs to the second section although its rows are placed in the first section's
    // window below.
    tcEntry* pSalaam = f.pSection2->GetEntry(0);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = f.AddSense(pSalaam, L"peace");
    tcNode* pSense2 = f.AddSense(pSalaam, L"greeting");
    // Rows standing for the values of the senses' attribute.
    p->m_pIndexByAttribute = qtest::tAddSearchFixtureParts(f).pDefinition;
    ASSERT_NE(p->m_pIndexByAttribute, nullptr);
    // A row stands for an entry and, when sorted by an attribute, for one node with a value. The
    // value 0 marks a plain row without such a node.
    auto row = [](tcEntry* pEntry, tcNode* pNode)
    {
        tcSortedEntry* pRow = new tcSortedEntry(pEntry);
        pRow->idValNode = pNode ? static_cast<int>(pNode->GetID()) : 0;
        return pRow;
    };
    // The vector holds plain pointers, and assigning new contents frees nothing. The old rows are
    // therefore disposed of first.
    tDeleteEntryRows(p->m_apSorted);
    p->m_apSorted = {row(pApple, nullptr), row(pSalaam, pSense), row(pSalaam, pSense2)};
    // Of the rows apple, salaam with the first sense and salaam with the second, the middle one
    // has to go. The second sense moves up to index 1.
    Evt_NodeDeleteFromDoc.Trigger(pSense, pSense);
    ASSERT_EQ(p->m_apSorted.size(), 2u);
    EXPECT_EQ(p->m_apSorted[1]->idValNode, static_cast<int>(pSense2->GetID()));
    // The last value row of the entry gives way to one plain row.
    Evt_NodeDeleteFromDoc.Trigger(pSense2, pSense2);
    // The count stays at 2: the last value row is removed and a plain row for the same entry is
    // added, so the entry does not vanish from the list with its last value.
    ASSERT_EQ(p->m_apSorted.size(), 2u);
    // Either place is accepted for the plain row; what counts is that the entry still has one.
    EXPECT_EQ(p->m_apSorted[0]->GetEntry() == pSalaam || p->m_apSorted[1]->GetEntry() == pSalaam, true);
    EXPECT_EQ(p->m_pEntryList->GetItemCount(), 2);
}
