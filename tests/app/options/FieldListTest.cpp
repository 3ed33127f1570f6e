// The field check list on the export fixture's schema: its rows for the
// owners' layouts, ticking and unticking by the user and by the owners,
// rebuilding after a schema change, and the exclusions read from its ticks.
#include "options/vkFieldList.h"

#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "options/vkCheckList.h"

#include "vkDisplayInputLock.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Hosts the lists in a frame over the export fixture's document and counts their change events.
// Every list built by Make reports to the same counter, so a test with two lists sees the sum of
// both.
class FieldList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        // The event groups are process-wide, so they are set up by the first test that finds them
        // empty and left alone by the later ones.
        if (g_EvtGroupDTD.GetNumEvents() == 0)
            tInitEventGroups();
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"Field list host", wxDefaultPosition, wxSize(400, 500));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        // The lists go before the fixture's document does.
        if (m_pFrame)
        {
            // Children are deleted at once, while a top-level window's Destroy only queues the
            // frame for deletion. The pumping below gives the queued deletion its turn while the
            // document f still exists.
            m_pFrame->DestroyChildren();
            m_pFrame->Destroy();
        }
        qtest::PumpEvents(20);
    }
    // The export options' layout or the section search's.
    CFieldList* Make(bool bElementRows, bool bElementTextRows, bool bDocumentTextRow = true)
    {
        CFieldList* p = new CFieldList(&f.doc, bDocumentTextRow, bElementRows, false, m_pFrame, 6605,
                                       bElementTextRows);
        // The fixture itself is the handler's context, which OnChanged casts back to reach the
        // counter.
        p->m_EventSelectionChanged.AddHandler(this, &FieldList::OnChanged);
        m_pFrame->Layout();
        return p;
    }
    // Event handlers are plain functions, so this one is static. It keeps the two event arguments,
    // letting a test check that the first is the list that fired.
    static void OnChanged(tcEvent*, void* pContext, void* p1, void* p2)
    {
        auto* self = static_cast<FieldList*>(pContext);
        ++self->m_nChanged;
        self->m_pLastSender = p1;
        self->m_pLastSecond = p2;
    }
    static std::vector<std::wstring> Labels(CFieldList* p)
    {
        std::vector<std::wstring> a;
        for (unsigned n = 0; n < p->m_pCheckList->GetCount(); ++n)
            a.push_back(p->m_pCheckList->GetString(n).ToStdWstring());
        return a;
    }
    // Ticks as the control shows them; they must match the rows.
    static std::string Ticks(CFieldList* p)
    {
        std::string s;
        // A non-fatal check is needed here, since the ASSERT macros return without a value and
        // this function returns a string.
        EXPECT_EQ(p->m_aItems.size(), p->m_pCheckList->GetCount());
        for (unsigned n = 0; n < p->m_pCheckList->GetCount(); ++n)
        {
            s += p->m_pCheckList->IsChecked(n) ? '1' : '0';
            EXPECT_EQ(p->m_pCheckList->IsChecked(n), p->m_aItems[n].bTicked) << "row " << n;
        }
        return s;
    }
    // The user toggles a row of the check list.
    static void Toggle(CFieldList* p, unsigned nRow, bool bTick)
    {
        // Check changes the box without sending an event, so the event a real click would cause is
        // built by hand. The row is ticked first because the list's handler must find the new
        // state when it runs.
        p->m_pCheckList->Check(nRow, bTick);
        wxCommandEvent event(wxEVT_CHECKLISTBOX, ID_FIELDLIST_CHECKLIST);
        event.SetInt(static_cast<int>(nRow));
        event.SetEventObject(p->m_pCheckList);
        // The event is queued, not handled on the spot; pumping afterwards makes the handler run
        // before the caller reads the ticks.
        wxPostEvent(p->m_pCheckList->GetEventHandler(), event);
        qtest::PumpEvents(20);
    }
    static void Click(CFieldList* p, int nID)
    {
        wxCommandEvent event(wxEVT_BUTTON, nID);
        event.SetEventObject(p->FindWindow(nID));
        wxPostEvent(p->FindWindow(nID)->GetEventHandler(), event);
        qtest::PumpEvents(20);
    }

    // The document belongs to the fixture object, and the lists hold a pointer to it. It is
    // destroyed after TearDown, which is why the lists have to be gone by then.
    qtest::tcExportFixture f;
    wxFrame* m_pFrame = nullptr;
    int m_nChanged = 0;
    void* m_pLastSender = nullptr;
    // Starts as a non-null marker, so finding null later proves that a handler ran and was passed
    // null.
    void* m_pLastSecond = reinterpret_cast<void*>(1);
};
}

TEST_F(FieldList, RowsFollowTheOwnersLayout)
{
    // The three switches decide which rows appear and how they read. With element rows the
    // attributes are indented by two spaces below their element; with element text rows an element
    // reads "Entry->[Text]" and its attributes are not indented; with neither, elements such as
    // Sense that have no attributes drop out.
    struct
    {
        bool bElementRows, bElementTextRows, bDocumentTextRow;
        std::vector<std::wstring> asLabels;
    } aCases[] = {
        // The export options.
        {true, false, true,
         {L"[Text]", L"Entry", L"  Entry::LemmaSign", L"  Entry::HomonymNumber", L"  Entry::Incomplete",
          L"  Entry::POS  [POS]", L"Sense", L"References", L"Subentry", L"  Subentry::Headword"}},
        // The section search and search and replace.
        {false, true, true,
         {L"[Text]", L"Entry->[Text]", L"Entry::LemmaSign", L"Entry::HomonymNumber", L"Entry::Incomplete",
          L"Entry::POS  [POS]", L"Sense->[Text]", L"References->[Text]", L"Subentry->[Text]",
          L"Subentry::Headword"}},
        // The online-publishing options.
        {false, false, false,
         {L"Entry::LemmaSign", L"Entry::HomonymNumber", L"Entry::Incomplete", L"Entry::POS  [POS]",
          L"Subentry::Headword"}},
    };
    for (const auto& c : aCases)
    {
        CFieldList* p = Make(c.bElementRows, c.bElementTextRows, c.bDocumentTextRow);
        EXPECT_EQ(c.asLabels, Labels(p));
        EXPECT_EQ(std::string(c.asLabels.size(), '1'), Ticks(p)) << "every row starts ticked";
        EXPECT_EQ(p->m_pCheckList, p->m_ControlMap.GetControlByName(L"checklist_fields"));
        // The counter is not reset between the cases, so zero here covers the lists built so far.
        EXPECT_EQ(0, m_nChanged) << "building fires nothing";
        p->Destroy();
    }
    // The labels above do not show what a row points to. This part checks the items behind them: a
    // text row for the whole document has no element, and row 5 carries the POS attribute.
    CFieldList* p = Make(true, false);
    ASSERT_EQ(10u, p->m_aItems.size());
    EXPECT_EQ(tsFieldListItem::KIND_TEXT, p->m_aItems[0].nKind);
    EXPECT_EQ(nullptr, p->m_aItems[0].pElement);
    EXPECT_EQ(tsFieldListItem::KIND_ELEMENT, p->m_aItems[1].nKind);
    EXPECT_EQ(f.pEntryElement, p->m_aItems[1].pElement);
    EXPECT_EQ(tsFieldListItem::KIND_ATTRIBUTE, p->m_aItems[5].nKind);
    EXPECT_EQ(f.pPOS, p->m_aItems[5].pAttribute);
    // The owners reach the check list by its identifier and its name.
    EXPECT_EQ(ID_FIELDLIST_CHECKLIST, p->m_pCheckList->GetId());
    // Tooltips are matched to controls by name: the key here must equal the name under which the
    // check list is found in the control map.
    p->m_Tooltips[L"checklist_fields"] = L"The fields searched";
    tApplyControlTooltipsByName(p->m_ControlMap, p->m_Tooltips);
    EXPECT_EQ(L"The fields searched", p->m_pCheckList->GetToolTipText().ToStdWstring());
}

TEST_F(FieldList, AStructureOnlySchemaGivesAnEmptyListWhoseButtonsStillFire)
{
    // A separate document is used because the fixture's schema has fields. Its two types are a
    // dictionary and a section without attributes, neither of which gives a row.
    tcDocument doc;
    doc.CreateDoc(L"Structure only");
    qtest::AddType(*doc.GetDTD(), L"Dictionary", 1, NODE_DICTIONARY);
    qtest::AddType(*doc.GetDTD(), L"Language", 2, NODE_SECTION);
    CFieldList* p = new CFieldList(&doc, false, true, false, m_pFrame, 6605, false);
    p->m_EventSelectionChanged.AddHandler(this, &FieldList::OnChanged);
    EXPECT_TRUE(p->m_aItems.empty());
    EXPECT_EQ(0u, p->m_pCheckList->GetCount());
    Click(p, ID_FIELDLIST_ALL);
    Click(p, ID_FIELDLIST_NONE);
    // The buttons fire once per press whether or not there was a row to change, so two presses
    // over no rows count as two.
    EXPECT_EQ(2, m_nChanged);
    EXPECT_EQ(p, m_pLastSender);
    EXPECT_EQ(nullptr, m_pLastSecond);
    // The list points at the local document, so it goes before DeleteDoc empties that document.
    p->Destroy();
    qtest::PumpEvents(20);
    doc.DeleteDoc();
}

TEST_F(FieldList, TickingAnAttributeTicksItsElementAgainOnlyWithElementRows)
{
    // In this layout row 0 is [Text], row 1 is Entry and rows 2 to 5 are Entry's attributes, with
    // POS at 5. Row 9 is Subentry's Headword.
    CFieldList* p = Make(true, false);
    Toggle(p, 1, false);
    EXPECT_EQ("1011111111", Ticks(p)) << "unticking the element leaves its attributes";
    Toggle(p, 5, false);
    EXPECT_EQ("1011101111", Ticks(p));
    // Row 1 is still unticked from the first step. Ticking POS brings it back, since a ticked
    // attribute inside an excluded element could not take effect in an element-row layout.
    Toggle(p, 5, true);
    EXPECT_EQ("1111111111", Ticks(p)) << "the element row is ticked again";
    // Three toggles gave three events: the element row that was ticked along with POS adds none of
    // its own.
    EXPECT_EQ(3, m_nChanged);
    // Unticking an attribute never touches its element.
    Toggle(p, 9, false);
    EXPECT_EQ("1111111110", Ticks(p));

    // Here row 1 is "Entry->[Text]", a text row and not the element itself. It stays unticked when
    // POS is ticked again, so the result keeps its 0 at index 1.
    CFieldList* q = Make(false, true);
    Toggle(q, 1, false);
    Toggle(q, 5, false);
    Toggle(q, 5, true);
    EXPECT_EQ("1011111111", Ticks(q)) << "without element rows nothing else changes";
}

TEST_F(FieldList, TheUsersClickOnABoxAndSpaceOnTheCurrentRowToggleIt)
{
    // Apart from the other tests' windows, which would take the clicks.
    m_pFrame->SetSize(620, 60, 360, 480);
    CFieldList* p = Make(true, false);
    CCheckList* pList = p->m_pCheckList;
    // Held until the end of the test, so its scope covers all the simulated mouse and key input
    // below.
    tcDisplayInputLock input;
    // Box positions are turned into screen coordinates later, which needs a list that is really on
    // the screen.
    ASSERT_TRUE(qtest::PumpUntil([&] { return pList->IsShownOnScreen(); }));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/fieldlist.png").c_str());
    enum
    {
        BOX,
        LABEL,
        SPACE,
        UP
    };
    // The steps build on each other: sTicks is the state of all ten rows after the step, and
    // nChanged is the running total of events, not the number for that step. Selecting a row, by
    // LABEL or UP, leaves both as they were.
    struct
    {
        int nAction;
        unsigned nRow;
        const char* sTicks;
        int nChanged;
    } aSteps[] = {
        {BOX, 1, "1011111111", 1},
        {BOX, 5, "1011101111", 2},
        // The element row is ticked again.
        {BOX, 5, "1111111111", 3},
        // A click beside the box selects the row and leaves its tick.
        {LABEL, 9, "1111111111", 3},
        {SPACE, 9, "1111111110", 4},
        {UP, 8, "1111111110", 4},
        {SPACE, 8, "1111111100", 5},
    };
    wxUIActionSimulator sim;
    for (const auto& c : aSteps)
    {
        // The rectangle is in the list's client coordinates and is read anew at each step, since a
        // selection change may scroll the rows.
        const wxRect rectBox = pList->GetBoxRect(c.nRow);
        ASSERT_FALSE(rectBox.IsEmpty()) << "row " << c.nRow << " is in view";
        const wxPoint pointBox(rectBox.x + rectBox.width / 2, rectBox.y + rectBox.height / 2);
        switch (c.nAction)
        {
        case BOX:
        case LABEL:
            // The label click lands 60 pixels to the right of the box's centre, still in the same
            // row but off the box.
            sim.MouseMove(pList->ClientToScreen(c.nAction == BOX ? pointBox : pointBox + wxPoint(60, 0)));
            // The move is processed before the button goes down, so the click is delivered at the
            // new position.
            qtest::PumpEvents(30);
            sim.MouseClick();
            break;
        case SPACE:
            // Simulated keys go to whichever window has the focus. Without it the space would
            // reach another window and the step would fail for a misleading reason.
            ASSERT_EQ(pList, wxWindow::FindFocus()) << "the click gave the list the focus";
            sim.Char(WXK_SPACE);
            break;
        case UP:
            sim.Char(WXK_UP);
            break;
        }
        // Input arrives through the display and takes an unknown time, so the wait ends as soon as
        // both the event count and the selected row are right.
        EXPECT_TRUE(qtest::PumpUntil(
            [&] { return m_nChanged == c.nChanged && pList->GetSelection() == static_cast<int>(c.nRow); }, 5000))
            << "step at row " << c.nRow << ": " << m_nChanged << " changes, row " << pList->GetSelection()
            << " selected";
        // One more round of events after the wait: a surplus event from the same click would raise
        // the count and be caught by the checks below.
        qtest::PumpEvents(30);
        EXPECT_EQ(c.sTicks, Ticks(p)) << "row " << c.nRow;
        EXPECT_EQ(c.nChanged, m_nChanged) << "row " << c.nRow;
    }
}

TEST_F(FieldList, TheCheckListKeepsItsRowsAndTellsOnlyOfTheUsersToggles)
{
    // The control is tested here without a CFieldList around it, so the events counted are its
    // own.
    CCheckList* pList = new CCheckList(m_pFrame, ID_FIELDLIST_CHECKLIST);
    int nEvents = 0;
    pList->Bind(wxEVT_CHECKLISTBOX, [&](wxCommandEvent&) { ++nEvents; });
    pList->Set({L"one", L"  two", L"three"}, true);
    pList->SetSelection(2);
    pList->Check(1, false);
    // Row 7 does not exist in a list of three. The call must change nothing and must not add rows,
    // as the count below confirms.
    pList->Check(7, false);
    EXPECT_EQ(3u, pList->GetCount());
    EXPECT_EQ(L"  two", pList->GetString(1).ToStdWstring());
    EXPECT_EQ(L"", pList->GetString(3).ToStdWstring());
    EXPECT_TRUE(pList->IsChecked(0));
    EXPECT_FALSE(pList->IsChecked(1));
    EXPECT_FALSE(pList->IsChecked(3)) << "beyond the last row";
    EXPECT_EQ(0, nEvents) << "Check sends nothing";
    // Set replaces the rows instead of adding to them, and its second argument is the tick given
    // to the new rows. The selection made at row 2 must not survive, since that row is gone.
    pList->Set({L"four"}, false);
    EXPECT_EQ(1u, pList->GetCount());
    EXPECT_FALSE(pList->IsChecked(0));
    EXPECT_EQ(wxNOT_FOUND, pList->GetSelection()) << "new rows, nothing selected";
    pList->Clear();
    EXPECT_EQ(0u, pList->GetCount());
    EXPECT_EQ(0u, pList->GetItemCount());
    pList->Destroy();
}

TEST_F(FieldList, AllAndNoneTickEveryRowAndFireOnce)
{
    CFieldList* p = Make(true, false);
    // Ten rows change with one press, yet the owners hear of it once, so they do not recompute ten
    // times.
    Click(p, ID_FIELDLIST_NONE);
    EXPECT_EQ("0000000000", Ticks(p));
    EXPECT_EQ(1, m_nChanged);
    Click(p, ID_FIELDLIST_ALL);
    EXPECT_EQ("1111111111", Ticks(p));
    EXPECT_EQ(2, m_nChanged);
}

TEST_F(FieldList, OwnersTickAndUntickListedFieldsOnly)
{
    // Without text and element rows five rows remain: LemmaSign, HomonymNumber, Incomplete, POS
    // and Headword. POS is at index 3, hence "11101".
    CFieldList* p = Make(false, false, false);
    p->UncheckField(f.pEntryElement, f.pPOS);
    EXPECT_EQ("11101", Ticks(p));
    // A change made by an owner fires the event too, unlike Check on the bare check list.
    EXPECT_EQ(1, m_nChanged);
    // Not listed: the element rows are off, and Sense has no attributes.
    p->UncheckField(f.pEntryElement, nullptr);
    p->UncheckField(f.pSenseElement, nullptr);
    EXPECT_EQ("11101", Ticks(p));
    EXPECT_EQ(1, m_nChanged) << "nothing fires for a field that is not listed";
    p->CheckField(f.pEntryElement, f.pPOS);
    EXPECT_EQ("11111", Ticks(p));
    EXPECT_EQ(2, m_nChanged);

    CFieldList* q = Make(true, false);
    // Subentry's own row is at index 8, before its Headword at 9, which stays ticked.
    q->UncheckField(f.pSubentryElement, nullptr);
    EXPECT_EQ("1111111101", Ticks(q)) << "a null attribute finds the element's own row";
}

TEST_F(FieldList, ASchemaChangeRebuildsWithTheNewLabelAndEveryRowTicked)
{
    CFieldList* p = Make(true, false);
    // The rows are unticked first so that the rebuild can be seen: it discards the old ticks and
    // starts with all of them set.
    Click(p, ID_FIELDLIST_NONE);
    const int nBefore = m_nChanged;
    // On the GUI thread the rebuild happens inside this call, so the new label is read without
    // pumping. The name changes while the part in brackets stays.
    f.pPOS->RenameAttribute(L"PartOfSpeech");
    EXPECT_EQ(L"  Entry::PartOfSpeech  [POS]", p->m_pCheckList->GetString(5).ToStdWstring());
    EXPECT_EQ("1111111111", Ticks(p));
    EXPECT_EQ(nBefore, m_nChanged) << "a rebuild fires nothing";
    p->Destroy();
    qtest::PumpEvents(20);
    // The destroyed list no longer listens.
    f.pPOS->RenameAttribute(L"POS");
}

TEST_F(FieldList, ASchemaChangeOnAnotherThreadRebuildsOnTheGUIThreadWhileTheListLives)
{
    CFieldList* p = Make(true, false);
    Click(p, ID_FIELDLIST_NONE);
    // The join makes sure the rename is complete before the ticks are read. That they are still
    // all 0 shows that the rebuild was handed over to the GUI thread and is waiting there.
    std::thread([&] { f.pPOS->RenameAttribute(L"PartOfSpeech"); }).join();
    EXPECT_EQ("0000000000", Ticks(p)) << "the other thread does not touch the window";
    // Pumping runs the waiting call, and the label and ticks now change together.
    qtest::PumpEvents(50);
    EXPECT_EQ(L"  Entry::PartOfSpeech  [POS]", p->m_pCheckList->GetString(5).ToStdWstring());
    EXPECT_EQ("1111111111", Ticks(p));

    // A list that is gone by the time the call runs is left alone.
    std::thread([&] { f.pPOS->RenameAttribute(L"POS"); }).join();
    // The list is destroyed between the rename and the pumping, so the queued call comes up with
    // its list gone and must not reach into freed memory.
    p->Destroy();
    qtest::PumpEvents(50);
}

TEST(FieldListExcludes, TicksBecomeExclusions)
{
    qtest::tcExportFixture f;
    auto fItem = [](int nKind, tcElement* e, tcAttribute* a, bool bTicked) {
        tsFieldListItem item;
        item.nKind = nKind;
        item.pElement = e;
        item.pAttribute = a;
        item.bTicked = bTicked;
        return item;
    };
    const int T = tsFieldListItem::KIND_TEXT, E = tsFieldListItem::KIND_ELEMENT, A = tsFieldListItem::KIND_ATTRIBUTE;
    tcElement* pEntry = f.pEntryElement;
    tcElement* pSense = f.pSenseElement;
    // Unticked attributes become exclusions, as do unticked element rows, whereas an element's
    // text row is collected when it is ticked. A text row without an element sets bAllText from
    // its tick. The last case has no such row, so the flag keeps its starting value of true, and
    // its row of kind 7 is passed over although it is unticked.
    struct
    {
        std::vector<tsFieldListItem> aItems;
        bool bAllText;
        std::vector<tcAttribute*> apAttributes;
        std::vector<tcElement*> apElements, apTextElements;
    } aCases[] = {
        // Everything ticked: nothing excluded, all text searched.
        {{fItem(T, nullptr, nullptr, true), fItem(T, pEntry, nullptr, true), fItem(A, pEntry, f.pLemma, true)},
         true, {}, {}, {pEntry}},
        // Every attribute unticked, the all-text row ticked.
        {{fItem(T, nullptr, nullptr, true), fItem(A, pEntry, f.pLemma, false), fItem(A, pEntry, f.pPOS, false)},
         true, {f.pLemma, f.pPOS}, {}, {}},
        // Text only from senses.
        {{fItem(T, nullptr, nullptr, false), fItem(T, pEntry, nullptr, false), fItem(T, pSense, nullptr, true)},
         false, {}, {}, {pSense}},
        // Unticked element rows (the export options).
        {{fItem(E, pEntry, nullptr, false), fItem(E, pSense, nullptr, true), fItem(7, pSense, nullptr, false)},
         true, {}, {pEntry}, {}},
    };
    for (const auto& c : aCases)
    {
        // Starts with an attribute that none of the cases expects, so a result equal to the
        // expected list proves that old contents were removed.
        std::vector<tcAttribute*> apAttributes = {f.pHom};
        bool bAllText = true;
        std::vector<tcElement*> apElements, apTextElements;
        FillInExcludesFromFieldListUI(c.aItems, apAttributes, &bAllText, &apElements, &apTextElements);
        EXPECT_EQ(c.apAttributes, apAttributes) << "emptied first";
        EXPECT_EQ(c.bAllText, bAllText);
        EXPECT_EQ(c.apElements, apElements);
        EXPECT_EQ(c.apTextElements, apTextElements);
        // The searches pass no element lists.
        FillInExcludesFromFieldListUI(c.aItems, apAttributes, &bAllText, nullptr, nullptr);
        EXPECT_EQ(c.apAttributes, apAttributes);
    }
}

TEST(FieldListExcludes, ASecondCallKeepsTheAttributesButAppendsTextElementsAgain)
{
    qtest::tcExportFixture f;
    std::vector<tsFieldListItem> aItems(2);
    aItems[0].nKind = tsFieldListItem::KIND_ATTRIBUTE;
    aItems[0].pElement = f.pEntryElement;
    aItems[0].pAttribute = f.pPOS;
    aItems[0].bTicked = false;
    // This item's kind and tick are left at their defaults. It ends up among the text elements, so
    // a default item counts as a ticked text row.
    aItems[1].pElement = f.pSenseElement;
    std::vector<tcAttribute*> apAttributes;
    std::vector<tcElement*> apTextElements;
    // False is the telling start value here: neither item is a text row without an element, so
    // nothing may turn it to true.
    bool bAllText = false;
    FillInExcludesFromFieldListUI(aItems, apAttributes, &bAllText, nullptr, &apTextElements);
    FillInExcludesFromFieldListUI(aItems, apAttributes, &bAllText, nullptr, &apTextElements);
    EXPECT_EQ(std::vector<tcAttribute*>{f.pPOS}, apAttributes);
    // The attribute list is emptied at the start of a call and the text elements list is not. Two
    // calls therefore leave one POS but two entries for Sense; a caller that reuses its vector
    // must empty it first.
    EXPECT_EQ((std::vector<tcElement*>{f.pSenseElement, f.pSenseElement}), apTextElements);
    EXPECT_FALSE(bAllText) << "no whole-text row, no change";
}

TEST(SectionSearchResults, ClearEmptiesEverything)
{
    qtest::tcExportFixture f;
    tsSectionSearchResults r;
    EXPECT_TRUE(r.m_aEntries.empty());
    EXPECT_EQ(0u, r.m_nEntries);
    EXPECT_EQ(0u, r.m_nHits);
    EXPECT_EQ(0u, r.m_nTextHits);
    EXPECT_TRUE(r.m_sSearchText.empty());
    // The entries get 4, 3 and 3 hits, matching the total of 10 set below, which is made up of 6
    // attribute hits and 4 text hits.
    for (uint32_t n = 0; n < 3; ++n)
    {
        tsSectionSearchEntry entry;
        entry.nEntryID = 100 + n;
        entry.aHits.resize(n == 0 ? 4 : 3);
        entry.aHits[0].SetMatchingSubstring(L"bank");
        r.m_aEntries.push_back(std::move(entry));
    }
    r.m_nEntries = 3;
    r.m_nHits = 10;
    r.m_AttributeHits[f.pLemma] = 6;
    r.m_ElementTextHits[f.pSenseElement] = 4;
    r.m_nTextHits = 4;
    r.m_sSearchText = L"bank";
    // Taken before Clear, because the point is that the vector's storage is kept while its entries
    // go.
    const size_t nCapacity = r.m_aEntries.capacity();
    r.Clear();
    EXPECT_TRUE(r.m_aEntries.empty());
    EXPECT_EQ(nCapacity, r.m_aEntries.capacity()) << "the storage stays for the next search";
    EXPECT_EQ(0u, r.m_nEntries);
    EXPECT_EQ(0u, r.m_nHits);
    EXPECT_TRUE(r.m_AttributeHits.empty());
    EXPECT_TRUE(r.m_ElementTextHits.empty());
    EXPECT_EQ(0u, r.m_nTextHits);
    EXPECT_TRUE(r.m_sSearchText.empty());
}
