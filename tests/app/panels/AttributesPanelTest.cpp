// The attribute pages under the display: arithmetic read back from the
// controls, row kinds per document shape, the row pool, the builders, the
// grouping and the new-box edits against the modification gate.
#include "vkAttrPanelFixture.h"
#include "vkScreenshot.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include "model/vkDocInfo.h"
#include "tree/vkElemDisplayItem.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkEvent.h"
#include "model/vkSpecialType.h"
#include "settings/vkAppProperties.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

using namespace qtest;

namespace
{
// Adds schema builders and event senders to the panel fixture. NewList and NewType extend the DTD
// of f.doc, so a test calls them before the Rebuild that should show the new types. FillHeadings,
// Scroll and SendSize act on the panels and need MakePanels first.
class AttributesPanel : public tcAttrPanelFixture
{
protected:
    // A list with three items, owned by the schema.
    tcAttrList* NewList(const wchar_t* sName)
    {
        auto* pList = new tcAttrList(sName);
        // The first list of a test gets ID 900, the next 901, so two lists in one schema don't
        // share an ID. The item IDs 31 to 33 are the same in each list; tests use 32 for "green",
        // which is row 1 of a check list.
        pList->SetID(900 + static_cast<unsigned>(m_nLists++));
        pList->AddListItem(31, L"red", true);
        pList->AddListItem(32, L"green", true);
        pList->AddListItem(33, L"blue", true);
        f.doc.GetDTD()->AddAttrListLoad(pList);
        return pList;
    }
    // With the default flag the element may hold text; tests pass 0 for types that carry
    // attributes or children alone. A null pParent leaves the element in the DTD without making it
    // a child of another.
    tcElement* NewType(const wchar_t* sName, unsigned id, tcElement* pParent, unsigned nFlags = ELEMENTFLAG_PCDATA)
    {
        tcElement* e = AddType(*f.doc.GetDTD(), sName, id, NODE_NODE, nFlags);
        if (pParent)
            pParent->AddChildElement(e, CHILD_ZEROORMORE, 0);
        return e;
    }
    // Heading rows make the pool N rows long.
    void FillHeadings(int n)
    {
        // Setting the used count back to 0 starts the pool again from its first record. The loop
        // after the fill then drops the records past the used count, so going from 10 rows to 3
        // leaves exactly 3.
        p1->m_nNumUsedControls = 0;
        for (int i = 0; i < n; ++i)
            p1->AddTextStatic(L"row " + std::to_wstring(i));
        while (static_cast<int>(p1->m_aControls.size()) > p1->m_nNumUsedControls)
        {
            // The window goes first, then the ID, then the record, because both calls read the
            // record that pop_back destroys.
            p1->DestroyControl(p1->m_aControls.back());
            p1->ReleaseControlID(p1->m_aControls.back().nID);
            p1->m_aControls.pop_back();
        }
    }
    // nPos matters for thumb events, which carry a position; the page and line moves are sent with
    // 0 and the panel works out the target itself.
    void Scroll(wxWindow* pPanel, wxEventType eType, int nOrientation, int nPos = 0)
    {
        wxScrollWinEvent e(eType, nPos, nOrientation);
        e.SetEventObject(pPanel);
        // ProcessEvent runs the handler before it returns, so the new position can be checked on
        // the next line without pumping events.
        pPanel->GetEventHandler()->ProcessEvent(e);
    }
    // Sends the size event by hand with the panel's present size, so the column arithmetic has run
    // when this returns, whether or not the toolkit has sent an event of its own.
    void SendSize(wxWindow* pPanel)
    {
        wxSizeEvent e(pPanel->GetSize(), pPanel->GetId());
        e.SetEventObject(pPanel);
        pPanel->GetEventHandler()->ProcessEvent(e);
    }
    // Google Test makes a new fixture object for each test, so the numbering starts again at 900
    // every time.
    int m_nLists = 0;
};

// The value is not reset between uses; what counts is the difference between readings, and that is
// at least 5.
std::atomic<int64_t> g_nFakeNow{0};
// Each reading is 5 later than the one before, so a limit of 1 is passed by the second reading
// without any real waiting.
int64_t tFakeClock() { return g_nFakeNow += 5; }
}

TEST_F(AttributesPanel, VerticalScrollingFollowsTheRowArithmetic)
{
    MakePanels(400, 100);
    // A fixed row height makes the numbers below independent of the font: 10 rows are 240 high,
    // which in a panel of 100 leaves a largest scroll position of 140, while 3 rows are 72 high
    // and fit.
    p1->m_nControlHeight = 24;
    // When the rows fit there is no scrollbar, and bKeep decides whether the old position stays:
    // 50 becomes 0 without it and stays 50 with it. When they don't fit, the position is cut to
    // the range either way, so 200 becomes 140 and 60 stays.
    struct
    {
        int nRows;
        int nStartPos;
        bool bKeep;
        int nWantPos;
        bool bWantShown;
    } aCases[] = {{3, 50, false, 0, false}, {3, 50, true, 50, false}, {10, 200, true, 140, true},
                  {10, 200, false, 140, true}, {10, 60, false, 60, true}};
    for (const auto& c : aCases)
    {
        FillHeadings(c.nRows);
        p1->m_nScrollPos = c.nStartPos;
        p1->UpdateScrollbars(c.bKeep);
        EXPECT_EQ(c.nWantPos, p1->m_nScrollPos) << c.nRows << " " << c.nStartPos;
        EXPECT_EQ(c.bWantShown, p1->m_bScrollbarShown) << c.nRows;
        // With the bar hidden the toolkit's own position says nothing about the panel, so it is
        // compared just for the cases that show one.
        if (c.bWantShown)
        {
            EXPECT_EQ(c.nWantPos, p1->GetScrollPos(wxVERTICAL)) << c.nRows;
        }
    }

    // Moves: (start, event, result) with 10 rows of 24 in a panel 100 high.
    struct
    {
        int nStart;
        wxEventType eType;
        int nWant;
    } aMoves[] = {{30, wxEVT_SCROLLWIN_PAGEUP, 0},     {100, wxEVT_SCROLLWIN_PAGEUP, 24},
                  {10, wxEVT_SCROLLWIN_LINEUP, 0},     {30, wxEVT_SCROLLWIN_LINEUP, 6},
                  {0, wxEVT_SCROLLWIN_PAGEDOWN, 76},   {100, wxEVT_SCROLLWIN_PAGEDOWN, 140},
                  {0, wxEVT_SCROLLWIN_LINEDOWN, 24},   {130, wxEVT_SCROLLWIN_LINEDOWN, 140},
                  {50, wxEVT_SCROLLWIN_TOP, 50},       {50, wxEVT_SCROLLWIN_THUMBRELEASE, 50}};
    FillHeadings(10);
    // A page is the panel height less one row, 100 - 24 = 76, and a line is one row. So page up
    // from 100 gives 24 and from 30 stops at 0; page down from 100 would give 176 and stops at
    // 140; line down from 130 would give 154 and stops at 140. TOP and THUMBRELEASE leave the
    // position alone.
    for (const auto& m : aMoves)
    {
        p1->m_nScrollPos = m.nStart;
        // Hands the start position to the toolkit's scrollbar too; otherwise the check of
        // GetScrollPos could compare with what the previous case left there.
        p1->UpdateScrollbars(true);
        p1->LayoutControls();
        Scroll(p1, m.eType, wxVERTICAL);
        EXPECT_EQ(m.nWant, p1->m_nScrollPos) << m.nStart;
        EXPECT_EQ(m.nWant, p1->GetScrollPos(wxVERTICAL)) << m.nStart;
    }
    p1->m_nScrollPos = 0;
    // A thumb drag takes the position from the event as it is, without rounding to a row: 33 lies
    // inside row 1.
    Scroll(p1, wxEVT_SCROLLWIN_THUMBTRACK, wxVERTICAL, 33);
    EXPECT_EQ(33, p1->m_nScrollPos);

    // Row 0 while scrolled down comes back to position 1; a visible row
    // stays; a row below goes to the middle.
    struct
    {
        int nStart, nRow, nWant;
    } aEnsure[] = {{140, 0, 1}, {24, 2, 24}, {0, 6, 144 - 50}, {0, 9, 140}};
    // Row 2 covers 48 to 72 and the view at 24 covers 24 to 124, so nothing moves. Row 6 starts at
    // 144, below the view, and goes to the middle: 144 - 50 = 94. Row 9 starts at 216 and would
    // give 166, which is cut to the end of the range, 140.
    for (const auto& e : aEnsure)
    {
        p1->m_nScrollPos = e.nStart;
        p1->UpdateScrollbars(true);
        p1->EnsureRowVisible(e.nRow);
        EXPECT_EQ(e.nWant, p1->m_nScrollPos) << e.nRow;
    }
    // The layout puts each heading at its row.
    p1->m_nScrollPos = 0;
    p1->UpdateScrollbars(false);
    p1->LayoutControls();
    // Row 3 starts at 72 and a heading sits 5 below the top of its row. The scroll position was
    // set to 0 before the layout, so no offset enters into the sum.
    EXPECT_EQ(3 * 24 + 5, p1->m_aControls[3].pHeading->GetPosition().y);
    EXPECT_EQ(200, p1->m_aControls[3].pHeading->GetSize().GetWidth());
}

TEST_F(AttributesPanel, TwoFieldsOnOneRowShareTheWidth)
{
    tsF1FieldGroup group;
    group.m_sName = L"Lemma";
    group.idElem = 4;
    // Each pair is an element ID and an attribute ID. Attribute 1 is the lemma and 6 is the field
    // in the row after it, so the two joined rows are neighbours.
    group.m_aFields = {{4, 1}, {4, 6}};
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple", 1);
    MakePanels(400, 300);
    p1->m_F1Config.m_aFieldGroups.push_back(group);
    Rebuild(pEntry);
    // Kinds gives one letter for each row: H is a heading, G a field group, T a text field and L a
    // list choice. Without the group this entry gives HTTTL.
    ASSERT_EQ("HGTL", Kinds());
    const tsF1Control& row = p1->m_aControls[1];
    ASSERT_EQ(2u, row.paSubControls->size());
    ASSERT_NE(nullptr, row.pLabel);
    EXPECT_EQ(L"Lemma", row.pLabel->GetLabel());
    const tsF1Control& a = (*row.paSubControls)[0];
    const tsF1Control& b = (*row.paSubControls)[1];
    // The group's label takes the first 90 pixels and the row ends at 395. That leaves 305, and
    // with a gap of 7 each field gets (305 - 7) / 2 = 149. The second one therefore starts at 90 +
    // 149 + 7 = 246, with 74 of its 149 for the label and 75 for the text.
    EXPECT_EQ(90, a.pLabel->GetPosition().x);
    EXPECT_EQ(246, b.pLabel->GetPosition().x);
    EXPECT_EQ(74, b.pLabel->GetSize().GetWidth());
    EXPECT_EQ(246 + 74, b.pText->GetPosition().x);
    EXPECT_EQ(149 - 74, b.pText->GetSize().GetWidth());
    // The group is row 1, so its top is one row height down; a field label has no offset like the
    // 5 pixels of a heading.
    EXPECT_EQ(p1->m_nControlHeight, a.pLabel->GetPosition().y);
}

TEST_F(AttributesPanel, FieldGroupsJoinListedFieldsAndTheMovedRecordIsReused)
{
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple", 1);
    MakePanels(400, 300);
    Rebuild(pEntry);
    ASSERT_EQ("HTTTL", Kinds());
    // Kept for comparison after the rebuild: the same pointer in row 2 shows that the window was
    // moved along with its record and not made again.
    CTextCtrl* pIncomplete = p1->m_aControls[3].pText;

    tsF1FieldGroup group;
    group.idElem = 4;
    group.m_aFields = {{4, 1}, {4, 6}};
    p1->m_F1Config.m_aFieldGroups.push_back(group);
    Rebuild(pEntry);
    EXPECT_EQ("HGTL", Kinds());
    // The record of the joined field left its place; the next row took the
    // record that moved up into it, with its window.
    EXPECT_EQ(pIncomplete, p1->m_aControls[2].pText);
    // Without a name the row has no label and the fields take the width.
    EXPECT_EQ(nullptr, p1->m_aControls[1].pLabel);
    const auto& fields = *p1->m_aControls[1].paSubControls;
    // With no group label the fields start at 0 and share 395, so each is (395 - 7) / 2 = 194 wide
    // and the second starts at 201.
    EXPECT_EQ(0, fields[0].pLabel->GetPosition().x);
    EXPECT_EQ((395 - 7) / 2 + 7, fields[1].pLabel->GetPosition().x);
    // Its ids stay held by the fields and come back when it is deleted.
    const size_t nIDs = p1->m_setUsedIDs.size();
    // Clearing has to go down into the sub-controls as well. An ID left behind by a joined field
    // would stay in m_setUsedIDs, and the pool would slowly run through its range.
    p1->ClearControls();
    EXPECT_TRUE(p1->m_setUsedIDs.empty()) << nIDs;
    EXPECT_EQ(8206, p1->AllocateControlID());
}

TEST_F(AttributesPanel, RowKindsFollowTheShapeOfEachNode)
{
    // Further letters of Kinds appear in this test: X is an XML editor and D a CDATA field. Each
    // type below has another mix of attributes, text and child elements, since that mix decides
    // the rows.
    tcElement* pGloss = NewType(L"Gloss", 200, f.pEntryElement);
    AddAttr(pGloss, 1, ATTR_CDATA, L"Gloss");
    tcElement* pNote = NewType(L"Note", 201, f.pEntryElement);
    AddAttr(pNote, 1, ATTR_CDATA, L"Kind");
    tcElement* pDef = NewType(L"Def", 202, f.pEntryElement);
    AddAttr(pDef, 1, ATTR_CDATA, L"Src");
    pDef->AddChildElement(pGloss, CHILD_ZEROORMORE, 0);
    tcElement* pEm = NewType(L"Em", 204, pDef);
    tcElement* pBlock = NewType(L"Block", 203, f.pEntryElement);
    AddAttr(pBlock, 1, ATTR_CDATA, L"Src");
    pBlock->AddChildElement(pGloss, CHILD_ZEROORMORE, 0);

    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    MakePanels(400, 600);
    // A type in this set gets one XML editor for its whole content instead of rows for its
    // children: the Gloss child and the text "t" together yield a single X, after the T of the
    // attribute.
    p1->m_F1Config.m_setXMLBlockElements.insert(pBlock);
    // In the mixed case, the text "see " and the Em element after it don't get an editor each; the
    // expected rows hold a single X.
    struct
    {
        const char* sName;
        std::function<void(tcNode*)> fnBuild;
        const char* sWant;
    } aCases[] = {
        {"attribute named like its element", [&](tcNode* e) { AddNode(e, pGloss); }, "T"},
        {"one text child", [&](tcNode* e) { f.AddSense(e, L"fruit"); }, "X"},
        {"only CDATA", [&](tcNode* e)
         {
             tcNode* n = AddNode(e, pNote);
             auto* c = new tcCDATA();
             c->SetText(L"raw");
             n->AddChildLast(c);
         },
         "HTD"},
        {"mixed content", [&](tcNode* e)
         {
             tcNode* n = AddNode(e, pDef);
             AddNode(n, pGloss);
             AddText(n, L"see ");
             AddText(AddNode(n, pEm), L"this");
             AddNode(n, pGloss);
         },
         "HTXT"},
        {"XML block", [&](tcNode* e)
         {
             tcNode* n = AddNode(e, pBlock);
             AddNode(n, pGloss);
             AddText(n, L"t");
         },
         "TX"},
    };
    for (const auto& c : aCases)
    {
        while (pEntry->GetNumChildren())
        {
            // RemoveChild takes the node out of the entry without freeing it, so the test deletes
            // it. Emptying the entry first keeps the rows of one case out of the next.
            tcNode* p = pEntry->GetChild(0);
            pEntry->RemoveChild(p);
            delete p;
        }
        c.fnBuild(pEntry);
        Rebuild(pEntry);
        // The entry's own rows come first: heading, three fields, the list.
        EXPECT_EQ(std::string("HTTTL") + c.sWant, Kinds()) << c.sName;
    }
    // The block's editor is labelled with its element.
    Rebuild(pEntry);
    // The last case is still in the entry: rows 0 to 4 are the entry's own, 5 is the Src field and
    // 6 the editor of the block.
    EXPECT_EQ(L"Block#", p1->m_aControls[6].pLabel->GetLabel());
}

TEST_F(AttributesPanel, HeadingsCarryDisplayItemsAlternativeNamesAndTheHierarchy)
{
    tcElement* pDefType = NewType(L"Def", 202, f.pEntryElement, 0);
    AddAttr(pDefType, 1, ATTR_CDATA, L"Text");
    tcElement* pSubType = NewType(L"Sub", 203, pDefType, 0);
    AddAttr(pSubType, 1, ATTR_CDATA, L"Text");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pDef = AddNode(pEntry, pDefType);
    AddNode(pDef, pSubType);
    MakePanels();
    // The items are joined with a space, and the empty one in the middle adds neither text nor a
    // second space, hence "one two".
    p1->m_F1Config.m_mapDisplayItems[pDefType].push_back(std::make_shared<tcElemDisplayText>(L"one"));
    p1->m_F1Config.m_mapDisplayItems[pDefType].push_back(std::make_shared<tcElemDisplayText>(L""));
    p1->m_F1Config.m_mapDisplayItems[pDefType].push_back(std::make_shared<tcElemDisplayText>(L"two"));
    tcDocDTDInfo info;
    info.m_ElementNames[pDefType] = L"Definition";
    // The configuration holds a plain pointer to a local object, so it must be set back to null
    // before the test returns.
    p1->m_F1Config.m_pDTDInfo = &info;
    p1->m_F1Config.m_bShowHeadingHierarchy = true;
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLHTHT", Kinds());
    EXPECT_EQ(L"Def: one two (Definition)", p1->m_aControls[5].pHeading->GetLabel());
    // Sub has no display items and no alternative name, so nothing follows the colon. Its path
    // starts at Def: the entry itself is not part of it.
    EXPECT_EQ(L"Def/Sub: ", p1->m_aControls[7].pHeading->GetLabel());
    p1->m_F1Config.m_pDTDInfo = nullptr;
    p1->ClearControls();
}

TEST_F(AttributesPanel, AnXMLTypeDocumentShowsOnlyTheSelectedNode)
{
    // Set before MakePanels, because the type of the document already decides there whether the
    // check box for incomplete entries is made.
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"XML");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pSense = f.AddSense(pEntry, L"fruit");
    f.AddSense(pEntry, L"tree");
    MakePanels();
    EXPECT_EQ(nullptr, p1->m_pIncompleteCheckBox);
    // With a node selected, the panel shows that node alone, without the rows of the entry. With
    // none selected, the same document gives the whole entry again, both senses included.
    state.pSelectedNode = pSense;
    Rebuild(pEntry);
    EXPECT_EQ("X", Kinds());
    EXPECT_EQ(pSense, p1->m_aControls[0].pNode);
    state.pSelectedNode = nullptr;
    Rebuild(pEntry);
    EXPECT_EQ("HTTTLXX", Kinds());
}

TEST_F(AttributesPanel, ShrinkingRebuildFreesIdsAndTheLowestFreeIdComesNext)
{
    tcEntry* pBig = f.AddEntry(f.pSection1, L"big");
    for (int i = 0; i < 5; ++i)
        f.AddSense(pBig, L"s");
    tcEntry* pSmall = f.AddEntry(f.pSection1, L"small");
    MakePanels();
    Rebuild(pBig);
    // Five rows belong to the entry itself and five to its senses, so the IDs 8206 to 8215 are in
    // use.
    ASSERT_EQ(10u, p1->m_aControls.size());
    EXPECT_EQ(10u, p1->m_setUsedIDs.size());
    // Three rows: three ids stay, the other seven are free again.
    p1->m_F1Config.m_setHiddenAttributes.insert(f.pHom);
    p1->m_F1Config.m_setHiddenAttributes.insert(f.pIncomplete);
    Rebuild(pSmall);
    EXPECT_EQ("HTL", Kinds());
    EXPECT_EQ(3u, p1->m_setUsedIDs.size());
    EXPECT_EQ(8206, p1->m_aControls[0].nID);
    // The three rows hold 8206, 8207 and 8208, so 8209 is the lowest free one. It is given back
    // straight away, as no row owns it and it would otherwise count as used.
    EXPECT_EQ(8209, p1->AllocateControlID());
    p1->ReleaseControlID(8209);
    Rebuild(pBig);
    auto editors = [this]
    {
        int n = 0;
        // A hidden editor can still be a child of the panel while it waits for deletion, so this
        // count takes the visible ones; the later count of nLeft takes hidden ones too.
        for (wxWindow* w : p1->GetChildren())
            n += dynamic_cast<WQXMLEditor*>(w) && w->IsShown();
        return n;
    };
    EXPECT_EQ(5, editors());
    p1->ClearControls();
    EXPECT_TRUE(p1->m_aControls.empty());
    // The IDs are free at once, although the editor windows still exist until the idle call below.
    EXPECT_EQ(8206, p1->AllocateControlID());
    // XML editors leave the screen at once and are deleted when idle.
    EXPECT_EQ(0, editors());
    wxTheApp->ProcessIdle();
    size_t nLeft = 0;
    for (wxWindow* w : p1->GetChildren())
        nLeft += dynamic_cast<WQXMLEditor*>(w) != nullptr;
    EXPECT_EQ(0u, nLeft);
}

TEST_F(AttributesPanel, MaxRebuildTimeIsLimitedAndCutsTheWalkShort)
{
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    f.AddSense(pEntry, L"one");
    f.AddSense(pEntry, L"two");
    MakePanels();
    tcOptions* pOptions = tGetOptions();
    // A limit of 0 and one above the range both end up as 60000. So 0 does not stop the rebuild at
    // once, and both senses appear.
    for (const wchar_t* s : {L"0", L"70000"})
    {
        pOptions->SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", s);
        Rebuild(pEntry);
        EXPECT_EQ(60000, state.nRebuildLimit) << s;
        EXPECT_EQ("HTTTLXX", Kinds());
    }
    pOptions->SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", L"1");
    tcStopWatch::SetClock(tFakeClock);
    // The limit is tested between nodes: the five rows of the entry are finished, then a heading
    // with the message stands in place of the two sense rows.
    Rebuild(pEntry);
    // The real clock and the usual limit come back before the ASSERT below, which leaves the
    // function when it fails and would hand the fake clock on to later tests.
    tcStopWatch::SetClock(nullptr);
    pOptions->SetProperty(tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", L"6000");
    EXPECT_EQ(1, state.nRebuildLimit);
    ASSERT_EQ("HTTTLH", Kinds());
    EXPECT_EQ(L"Attr MaxRebuildTime hit 1milliseconds, if this is too low, increase in Attributes F1 Settings",
              p1->m_aControls.back().pHeading->GetLabel());
    // The flag must be cleared on the early way out as well; a panel still marked as rebuilding
    // would be left in that state after the walk has ended.
    EXPECT_FALSE(p1->m_bRebuilding);
}

TEST_F(AttributesPanel, TheKeptControlKeepsItsWindowAndCaretAtItsNewRow)
{
    tcElement* pDefType = NewType(L"Def", 202, f.pEntryElement, 0);
    tcAttribute* pText = AddAttr(pDefType, 1, ATTR_CDATA, L"Text");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pDef = AddNode(pEntry, pDefType);
    pDef->SetAttributeS(pText, L"hello");
    MakePanels();
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLHT", Kinds());
    CTextCtrl* pField = p1->m_aControls[6].pText;
    pField->SetFocus();
    // A caret in the middle of "hello" tells a kept window from a new one, and also from one whose
    // text was set again, as setting the text moves the caret.
    pField->SetInsertionPoint(3);
    // A node before it: the field moves down two rows.
    tcNode* pFirst = f.doc.AllocateElement(pDefType, true, false);
    pEntry->InsertChild(0, pFirst);
    state.pKeptControl = pField;
    // The field is found again by node ID and attribute ID, not by row number, since the row is
    // what changes here.
    state.idKeptNode = pDef->GetID();
    state.idKeptAttr = 1;
    Rebuild(pEntry, true);
    ASSERT_EQ("HTTTLHTHT", Kinds());
    // The new node brings a heading and a text row, so the field goes from row 6 to row 8, and row
    // 6 gets a different window for the new node.
    EXPECT_EQ(pField, p1->m_aControls[8].pText);
    EXPECT_EQ(pDef, p1->m_aControls[8].pNode);
    EXPECT_EQ(3, pField->GetInsertionPoint());
    EXPECT_EQ(L"hello", pField->GetValue());
    EXPECT_NE(pField, p1->m_aControls[6].pText);
    // The request to keep a control holds for one rebuild; left set, it would point at this window
    // in later ones too.
    EXPECT_EQ(nullptr, state.pKeptControl);
}

TEST_F(AttributesPanel, AKeptControlWhoseNodeWentAwayLeavesTheRows)
{
    tcElement* pDefType = NewType(L"Def", 202, f.pEntryElement, 0);
    AddAttr(pDefType, 1, ATTR_CDATA, L"Text");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pDef = AddNode(pEntry, pDefType);
    MakePanels();
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLHT", Kinds());
    CTextCtrl* pField = p1->m_aControls[6].pText;
    state.pKeptControl = pField;
    // The ID is read while the node is still in the entry. After RemoveChild the rebuild finds no
    // node with it, which is the case under test.
    state.idKeptNode = pDef->GetID();
    state.idKeptAttr = 1;
    pEntry->RemoveChild(pDef);
    // The checks that follow use pField, which is valid just until idle processing deletes it;
    // that is why Settle comes after them.
    tRebuildAttributes(state, true);
    EXPECT_EQ("HTTTL", Kinds());
    // Hidden now, deleted when idle.
    EXPECT_FALSE(pField->IsShown());
    for (const tsF1Control& r : p1->m_aControls)
        EXPECT_NE(pField, r.pText);
    // The ID of the field is given back when its row goes, not when its window is deleted later.
    EXPECT_EQ(5u, p1->m_setUsedIDs.size());
    Settle();
    // Removed from the entry, the node belongs to the test. It is freed after Settle, when the
    // control that showed it is gone.
    delete pDef;
}

TEST_F(AttributesPanel, PlaceholdersComeBeforeTheirChildAndTheRestBeforeAnUnlistedOne)
{
    tcElement* pGrp = NewType(L"Grp", 210, f.pEntryElement, 0);
    tcElement* pA = NewType(L"A", 211, pGrp);
    tcElement* pB = NewType(L"B", 212, pGrp);
    NewType(L"C", 213, pGrp);
    tcElement* pD = NewType(L"D", 214, pGrp, 0);
    // Each line names a parent and a child type, and their order is the order of the boxes. It
    // must be set before MakePanels, which reads it into m_mapAutoNewControls.
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"UserInterface", L"AutoNewEditControls",
                                       L"Grp/A\nGrp/B\nGrp/C");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pGroup = AddNode(pEntry, pGrp);
    AddNode(pGroup, pB);
    AddNode(pGroup, pD);
    MakePanels(400, 600);
    ASSERT_EQ(3u, p1->m_F1Config.m_mapAutoNewControls[pGrp].size());
    Rebuild(pEntry);
    // Grp holds B and D. The box for A comes before B, its successor in the list; B has no text
    // yet and gets a heading with a text box of its own; C comes before D, which isn't in the
    // list. So the rows after the entry's own are Grp, A, B, B[text], C and D.
    ASSERT_EQ("HTTTLHXHXXH", Kinds());
    std::vector<std::wstring> asLabels;
    for (size_t i = 5; i < p1->m_aControls.size(); ++i)
    {
        const tsF1Control& r = p1->m_aControls[i];
        // Heading rows have pHeading and no label, the boxes the other way round.
        asLabels.push_back((r.pHeading ? r.pHeading : r.pLabel)->GetLabel().ToStdWstring());
    }
    EXPECT_EQ((std::vector<std::wstring>{L"Grp: ", L"\u00B0A#", L"B: ", L"\u00B0B[text]#", L"\u00B0C#", L"D: "}),
              asLabels);
    EXPECT_TRUE(p1->m_aControls[6].bNewBox);
    EXPECT_EQ(nullptr, p1->m_aControls[6].pNode);
    // A new box has no node, so its context carries the element type to create. The cast holds for
    // such boxes alone; an editor for an existing node has a null context.
    EXPECT_EQ(pA, static_cast<tsOnTextChangeData*>(p1->m_aControls[6].pXMLEditor->m_pTextChangedContext)->pElement);
    // Without the setting no box is offered.
    p1->m_F1Config.m_bShowNewBoxes = false;
    Rebuild(pEntry);
    // The headings of Grp, B and D stay, because those nodes exist; the boxes for A and C and the
    // one for the text of B are gone.
    EXPECT_EQ("HTTTLHHH", Kinds());
}

TEST_F(AttributesPanel, BuildersMakeAndReplaceTheControlsOfTheirKind)
{
    tcAttribute* pPicture = AddAttr(f.pEntryElement, 50, ATTR_CDATA, L"Picture", ATTRDEF_IMAGEFILE);
    tcAttrList* pColours = NewList(L"Colours");
    tcAttribute* pRTLChoice = AddAttr(f.pEntryElement, 51, ATTR_LIST, L"X&Y", ATTRDEF_IMPLIED, nullptr, pColours,
                                      ATTRFLAG_RTL);
    tcAttribute* pRTLCombo = AddAttr(f.pEntryElement, 52, ATTR_CDATA, L"A&B", ATTRDEF_IMPLIED, nullptr, pColours,
                                     ATTRFLAG_RTL);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    pEntry->SetAttributeS(pPicture, L"a.png");
    MakePanels(500, 400);
    // Fonts.txt with two lines for the row; the later one wins.
    const std::string sFonts = MakeTempDir("fonts") + "/Fonts.txt";
    WriteFile(sFonts, "English,Entry|LemmaSign,Serif\nOther,Entry|LemmaSign,Sans\nEnglish,Entry|LemmaSign,Monospace\n");
    // The font table is global. It is emptied here so that the count of 3 is exact, and again
    // further down so that later tests don't get these fonts.
    g_aUseFonts.clear();
    ASSERT_TRUE(tLoadUseFontsFile(wxString::FromUTF8(sFonts).ToStdWstring()));
    ASSERT_EQ(3u, g_aUseFonts.size());
    f.pSection1->SetAttributeSByID(1, L"English");
    // The language that picks the font line is read from this node, here the section whose
    // attribute 1 was just set to "English". The line for "Other" doesn't match, and the row for
    // the next attribute has no line, so its font name is empty.
    state.pLanguageNode = f.pSection1;
    Rebuild(pEntry);
    // The last three rows are the new attributes: an image file is a text field, a list attribute
    // a choice, and a CDATA attribute with a value list a combo box, letter C.
    ASSERT_EQ("HTTTLTLC", Kinds());
    // The later of two matching font lines wins.
    EXPECT_EQ(L"Monospace", p1->m_aControls[1].pText->GetFontName());
    EXPECT_EQ(L"", p1->m_aControls[2].pText->GetFontName());

    // The image field has a browse button with the row's id + 1200.
    tsF1Control& picture = p1->m_aControls[5];
    ASSERT_NE(nullptr, picture.pBrowse);
    EXPECT_EQ(picture.nID + 1200, picture.pBrowse->GetId());
    EXPECT_EQ(L"Browse...", picture.pBrowse->GetLabel());
    EXPECT_EQ(500 - 74, picture.pBrowse->GetPosition().x);
    EXPECT_EQ(L"a.png", picture.pText->GetValue());
    // The same row made read-only: a new control and no button.
    picture.pText->SetName(L"editable");
    p1->ModifyCtrl_Text(5, pEntry, pPicture, true);
    EXPECT_EQ(nullptr, picture.pBrowse);
    EXPECT_NE(L"editable", picture.pText->GetName());
    EXPECT_FALSE(picture.pText->IsEditable());
    // Unchanged read-only state keeps the window.
    CTextCtrl* pKeep = p1->m_aControls[1].pText;
    p1->ModifyCtrl_Text(1, pEntry, f.pLemma, false);
    EXPECT_EQ(pKeep, p1->m_aControls[1].pText);
    g_aUseFonts.clear();

    // A text row turned into a list row: a choice with "-" first, selected
    // for list ID 0.
    const int nID = p1->m_aControls[1].nID;
    // The row changes its kind in place: the text control goes and its pointer becomes null, while
    // the choice takes over the ID of the row.
    p1->ModifyCtrl_ListChoice(1, pEntry, f.pPOS, false, false, nullptr);
    tsF1Control& list = p1->m_aControls[1];
    EXPECT_EQ(nullptr, list.pText);
    ASSERT_NE(nullptr, list.pChoice);
    EXPECT_EQ(nID, list.pChoice->GetId());
    EXPECT_EQ(L"-", list.pChoice->GetString(0));
    EXPECT_EQ(0, list.pChoice->GetSelection());

    // Right-to-left items and ampersands.
    const tsF1Control& choice = p1->m_aControls[6];
    // The item is set between U+202E, which forces right-to-left order, and U+202C, which ends it.
    // Index 0 is the "-", so "red" is at 1; the combo box has no such first item and shows "green"
    // at 1.
    EXPECT_EQ(L"\u202Ered\u202C", choice.pChoice->GetString(1));
    EXPECT_EQ(L"X&Y", choice.pLabel->GetLabel());
    const tsF1Control& combo = p1->m_aControls[7];
    EXPECT_EQ(L"\u202E[green\u202C", combo.pCombo->GetString(1));
    // In a label a single ampersand marks the shortcut letter and isn't drawn, so it is doubled;
    // GetLabelText gives back the text as the user sees it.
    EXPECT_EQ(L"A&&B", combo.pLabel->GetLabel());
    EXPECT_EQ(L"A&B", combo.pLabel->GetLabelText());
    (void)pRTLChoice;
    (void)pRTLCombo;
}

TEST_F(AttributesPanel, CheckListColumnsSizeScrollAndUndoARefusedToggle)
{
    tcAttrList* pColours = NewList(L"Colours");
    tcAttribute* pTags = AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    AddAttr(f.pEntryElement, 61, ATTR_LISTNS, L"More", ATTRDEF_IMPLIED, nullptr, pColours);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    // Item 32 is "green", so box 1 is the one ticked.
    pEntry->AddAttributeListID(pTags, 32);
    MakePanels(500, 200);
    Rebuild(pEntry);
    ASSERT_EQ(2u, p2->m_aCheckLists.size());
    EXPECT_EQ(ID_F2_FIRST_CHECKLIST + 1, p2->m_aCheckLists[1].pList->GetId());
    EXPECT_EQ(L"Entry:Tags", p2->m_aCheckLists[0].pLabel->GetLabel());
    wxCheckListBox* pBox = p2->m_aCheckLists[0].pList;
    EXPECT_FALSE(pBox->IsChecked(0));
    EXPECT_TRUE(pBox->IsChecked(1));
    SendSize(p2);
    // Two lists share the 500 pixels, 250 each, and the second one starts where the first ends.
    EXPECT_EQ(250, p2->m_nColumnWidth);
    EXPECT_EQ(250, p2->m_aCheckLists[1].pList->GetSize().GetWidth());
    EXPECT_EQ(250, p2->m_aCheckLists[1].pLabel->GetPosition().x);

    // Panel widths give column widths.
    struct
    {
        int nWidth;
        bool bWide, bCompact;
        int nWant;
    } aSizes[] = {{300, false, false, 100}, {900, false, false, 160}, {150, false, false, 80}, {700, true, true, 100}};
    tcOptions* pOptions = tGetOptions();
    // Without lists, the width follows from the panel and the layout settings: a panel of 150
    // gives 80 and one of 900 gives 160, while the wide compact layout gives 100 at 700.
    p2->ClearControls();
    for (const auto& c : aSizes)
    {
        pOptions->SetProperty(tTYPE_BOOL, L"/UserInterface", L"WideToolsWindow", c.bWide ? L"1" : L"0");
        state.bCompactLayout = c.bCompact;
        p2->SetSize(c.nWidth, 200);
        SendSize(p2);
        EXPECT_EQ(c.nWant, p2->m_nColumnWidth) << c.nWidth;
    }
    pOptions->SetProperty(tTYPE_BOOL, L"/UserInterface", L"WideToolsWindow", L"0");
    state.bCompactLayout = false;

    // A refused toggle is undone in the box.
    Rebuild(pEntry);
    // Fetched again, because the earlier pointer belongs to the lists that ClearControls removed.
    pBox = p2->m_aCheckLists[0].pList;
    int nAsked = 0;
    // The callback gets the list ID of the item, 32, not its row. It refers to the local nAsked,
    // so it is taken out again before the test ends.
    state.fnSetMultiListItem = [&](tcNode*, tcNode*, tcAttribute*, unsigned nItem, bool bSet)
    {
        ++nAsked;
        EXPECT_EQ(32u, nItem);
        EXPECT_FALSE(bSet);
        return false;
    };
    // Check changes the box without sending an event, so the event is built by hand. The box is
    // already unticked when the handler runs, as after a real click, and the refusal has to tick
    // it again.
    pBox->Check(1, false);
    wxCommandEvent e(wxEVT_CHECKLISTBOX, pBox->GetId());
    e.SetInt(1);
    e.SetEventObject(pBox);
    p2->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(1, nAsked);
    EXPECT_TRUE(pBox->IsChecked(1));
    EXPECT_TRUE(pEntry->HasAttributeListID(pTags, 32));
    state.fnSetMultiListItem = nullptr;
}

TEST_F(AttributesPanel, TheLastOfTenColumnsScrollsToItsLeftEdge)
{
    tcAttrList* pColours = NewList(L"Colours");
    for (unsigned i = 0; i < 10; ++i)
        AddAttr(f.pEntryElement, 70 + i, ATTR_LISTN, (L"M" + std::to_wstring(i)).c_str(), ATTRDEF_IMPLIED, nullptr,
                pColours);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    MakePanels(400, 200);
    // Ten columns of 120 make 1200 in a panel of 400, so the largest scroll position is 800.
    p2->m_nColumnWidth = 120;
    Rebuild(pEntry);
    ASSERT_EQ(10u, p2->m_aCheckLists.size());
    EXPECT_TRUE(p2->m_bScrollbarShown);
    p2->EnsureRowVisible(9);
    // Column 9 starts at 1080, past the end of the range, so the position stops at 800, where the
    // column is in full view.
    EXPECT_EQ(800, p2->m_nScrollPos);
    EXPECT_EQ(800, p2->GetScrollPos(wxHORIZONTAL));
    // Rows outside 0 to 9 are ignored and the position stays.
    p2->EnsureRowVisible(-1);
    p2->EnsureRowVisible(10);
    EXPECT_EQ(800, p2->m_nScrollPos);
    // Page down and page up move one column.
    Scroll(p2, wxEVT_SCROLLWIN_PAGEUP, wxHORIZONTAL);
    EXPECT_EQ(680, p2->m_nScrollPos);
    Scroll(p2, wxEVT_SCROLLWIN_PAGEDOWN, wxHORIZONTAL);
    EXPECT_EQ(800, p2->m_nScrollPos);
    Scroll(p2, wxEVT_SCROLLWIN_LINEDOWN, wxHORIZONTAL);
    EXPECT_EQ(800, p2->m_nScrollPos);
}

TEST_F(AttributesPanel, TermbaseCaptionsCarryTheTerm)
{
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
    tcAttrList* pColours = NewList(L"Colours");
    AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    // Makes the lemma the term of the entry; the caption takes its text from there.
    f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(f.pLemma);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"big apple");
    MakePanels();
    Rebuild(pEntry);
    ASSERT_EQ(1u, p2->m_aCheckLists.size());
    // The space in "big apple" becomes a no-break space, U+00A0, like the one before the bracket,
    // so the caption has no place to wrap there. U+200D is a zero-width joiner and adds nothing
    // visible.
    EXPECT_EQ(L"Entry:Tags\u00A0\u200D[\u200Dbig\u00A0apple\u200D]", p2->m_aCheckLists[0].pLabel->GetLabel());
}

TEST_F(AttributesPanel, RemovedNodesDisableEditControlsOnly)
{
    tcAttribute* pPicture = AddAttr(f.pEntryElement, 50, ATTR_CDATA, L"Picture", ATTRDEF_IMAGEFILE);
    tcAttrList* pColours = NewList(L"Colours");
    AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    f.AddSense(pEntry, L"fruit");
    MakePanels();
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLTX", Kinds());
    // Every node still in the entry: nothing changes.
    controller.CheckForRemovedNodeControls(pEntry);
    EXPECT_TRUE(p1->m_aControls[1].pText->IsEnabled());
    // With no entry at all, each node counts as removed. The controls stay on the screen but are
    // cut off from their nodes, so no later edit can reach a node that may be deleted.
    controller.CheckForRemovedNodeControls(nullptr);
    for (const tsF1Control& r : p1->m_aControls)
    {
        // Rows without an edit control, for which this gives null, are passed over; labels and the
        // browse button stay enabled.
        if (wxWindow* w = CAttributes1::GetEditControl(r))
        {
            EXPECT_FALSE(w->IsEnabled());
            EXPECT_EQ(nullptr, r.pNode);
        }
        if (r.pLabel)
        {
            EXPECT_TRUE(r.pLabel->IsEnabled());
        }
    }
    EXPECT_TRUE(p1->m_aControls[5].pBrowse->IsEnabled());
    EXPECT_EQ(nullptr, p1->m_aControls[6].pXMLEditor->GetEditNode());
    EXPECT_FALSE(p2->m_aCheckLists[0].pList->IsEnabled());
    EXPECT_EQ(nullptr, p2->m_aCheckLists[0].pNode);
    // A disabled field is not reused: the next rebuild makes it anew.
    p1->m_aControls[1].pText->SetName(L"disabled");
    Rebuild(pEntry);
    EXPECT_NE(L"disabled", p1->m_aControls[1].pText->GetName());
    EXPECT_TRUE(p1->m_aControls[1].pText->IsEnabled());
    (void)pPicture;
}

TEST_F(AttributesPanel, AnUnknownAttributeTypeOrAMissingValueListIsSoftAndShowsNothing)
{
    tcAttribute* pOdd = AddAttr(f.pEntryElement, 80, ATTR_CDATA, L"Odd");
    tcAttrList* pColours = NewList(L"Colours");
    tcAttribute* pTags = AddAttr(f.pEntryElement, 81, ATTR_CDATA, L"Tags");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    // Stored while the attribute is still CDATA, so that after the change of type below the node
    // holds a text where a list of values is expected.
    pEntry->SetAttributeS(pTags, L"text where a list should be");
    MakePanels();
    // As a loaded file can have them: a type the program does not know, and
    // a multi-value attribute whose node holds no value list.
    pOdd->SetType(static_cast<teType>(7));
    pTags->SetType(ATTR_LISTN);
    pTags->SetList(pColours);
    tcAssertCounter asserts;
    Rebuild(pEntry);
    // The types are set back before the checks, so a failing ASSERT can't leave the schema with
    // type 7.
    pOdd->SetType(ATTR_CDATA);
    pTags->SetType(ATTR_CDATA);
    pTags->SetList(nullptr);
    // One soft assertion comes from the whole rebuild. Neither attribute gets a row in the first
    // panel; Tags still gets its check list in the second, with nothing ticked.
    EXPECT_EQ(1, asserts.nCount);
    EXPECT_EQ("HTTTL", Kinds());
    ASSERT_EQ(1u, p2->m_aCheckLists.size());
    wxCheckListBox* pBox = p2->m_aCheckLists[0].pList;
    ASSERT_EQ(3u, pBox->GetCount());
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_FALSE(pBox->IsChecked(i));
}

TEST_F(AttributesPanel, ANewBoxAsksTheGateAndCreatesItsNodeOnlyWhenAllowed)
{
    tcElement* pGrp = NewType(L"Grp", 210, f.pEntryElement, 0);
    tcElement* pA = NewType(L"A", 211, pGrp);
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"UserInterface", L"AutoNewEditControls", L"Grp/A");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pGroup = AddNode(pEntry, pGrp);
    MakePanels();
    // The handler is registered under this, so it must be removed before the fixture object goes
    // away.
    Evt_EntryChanged.AddHandler(this, tCountEntryChanged);
    g_nEntryChanged = 0;
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLHX", Kinds());
    WQXMLEditor* pBox = p1->m_aControls[6].pXMLEditor;
    // Building the entry can itself mark the document and the entry, so the marks are cleared
    // here; what is seen later comes from the edit.
    f.doc.ClearDirty();
    pEntry->ClearEditedFlags();

    // Refused: nothing is created, the box is empty again.
    checkout.bAnswer = false;
    pBox->SetValue(L"word");
    // One call in all: emptying the box after the refusal is a change of its text too, and must
    // not ask the gate a second time.
    EXPECT_EQ(1, checkout.nCalls);
    EXPECT_EQ(0u, pGroup->GetNumChildren());
    EXPECT_EQ(L"", pBox->GetValue());
    EXPECT_FALSE(f.doc.IsDirty());
    EXPECT_FALSE(pEntry->HasChanged());
    EXPECT_EQ(0, g_nEntryChanged);
    EXPECT_TRUE(p1->m_aControls[6].bNewBox);

    // Allowed: the child is made with the text, the row edits it, and the
    // entry and document are marked.
    checkout.bAnswer = true;
    // The refusal emptied the box, so the same word is a change again and the gate is asked anew.
    pBox->SetValue(L"word");
    EXPECT_EQ(2, checkout.nCalls);
    ASSERT_EQ(1u, pGroup->GetNumChildren());
    tcNode* pNew = pGroup->GetChild(0);
    EXPECT_EQ(pA, pNew->GetElement());
    ASSERT_EQ(1u, pNew->GetNumChildren());
    EXPECT_EQ(L"word", static_cast<tcText*>(pNew->GetChild(0))->GetTextStr());
    // The row passes from new box to editor of pNew in the same window. With bNewBox false and the
    // context null, further typing edits that node and doesn't create a second one.
    EXPECT_EQ(pBox, p1->m_aControls[6].pXMLEditor);
    EXPECT_EQ(pNew, p1->m_aControls[6].pNode);
    EXPECT_FALSE(p1->m_aControls[6].bNewBox);
    EXPECT_EQ(nullptr, pBox->m_pTextChangedContext);
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_TRUE(pEntry->HasChanged());
    EXPECT_EQ(1, g_nEntryChanged);
    Evt_EntryChanged.RemoveHandler(this);
}

TEST_F(AttributesPanel, ANewBoxWhoseParentWasRemovedCreatesNothing)
{
    tcElement* pGrp = NewType(L"Grp", 210, f.pEntryElement, 0);
    NewType(L"A", 211, pGrp);
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"UserInterface", L"AutoNewEditControls", L"Grp/A");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    tcNode* pGroup = AddNode(pEntry, pGrp);
    MakePanels();
    Rebuild(pEntry);
    ASSERT_EQ("HTTTLHX", Kinds());
    WQXMLEditor* pBox = p1->m_aControls[6].pXMLEditor;
    // The box still refers to the group, which is no longer in the entry. The edit is turned down
    // before the gate is asked, with one soft assertion, and the text is dropped.
    pEntry->RemoveChild(pGroup);
    tcAssertCounter asserts;
    pBox->SetValue(L"word");
    EXPECT_EQ(1, asserts.nCount);
    EXPECT_EQ(0, checkout.nCalls);
    EXPECT_EQ(0u, pGroup->GetNumChildren());
    EXPECT_EQ(L"", pBox->GetValue());
    // RemoveChild left the group to the test, which frees it after the last check that reads it.
    delete pGroup;
}

TEST_F(AttributesPanel, APanelNarrowerAndLowerThanItsLabelsSizesNoControlBelowZero)
{
    // Every row kind: text fields (one with a browse button), list choice,
    // combo box, CDATA, heading, XML editor, and F2 check lists.
    tcAttrList* pColours = NewList(L"Colours");
    tcAttribute* pPicture = AddAttr(f.pEntryElement, 50, ATTR_CDATA, L"Picture", ATTRDEF_IMAGEFILE);
    AddAttr(f.pEntryElement, 51, ATTR_LIST, L"Colour", ATTRDEF_IMPLIED, nullptr, pColours);
    AddAttr(f.pEntryElement, 52, ATTR_CDATA, L"Shade", ATTRDEF_IMPLIED, nullptr, pColours);
    AddAttr(f.pEntryElement, 60, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pColours);
    tcElement* pNote = NewType(L"Note", 201, f.pEntryElement);
    AddAttr(pNote, 1, ATTR_CDATA, L"Kind");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"apple");
    pEntry->SetAttributeS(pPicture, L"a.png");
    tcNode* pNoteNode = AddNode(pEntry, pNote);
    auto* pCDATA = new tcCDATA();
    pCDATA->SetText(L"raw");
    pNoteNode->AddChildLast(pCDATA);
    f.AddSense(pEntry, L"fruit");
    // Down to 60 pixels the labels are wider than the page and nothing may
    // complain; below that a page is smaller than its own scrollbars, which
    // the toolkit lays out as it can, but no size asked for is negative.
    struct
    {
        int nWidth, nHeight;
        bool bQuiet;
    } aSizes[] = {{400, 300, true}, {100, 300, true}, {60, 300, true}, {40, 300, false}, {8, 12, false}, {1, 1, false}};
    // From the first size below the scrollbars' own, the toolkit's
    // complaints about sizes are what this test provokes.
    std::optional<qtest::tcToolkitSizeComplaintsExpected> complaintsExpected;
    for (const auto& c : aSizes)
    {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight));
        // Made once, at 40x300, the first size that isn't quiet, and kept to the end of the test,
        // so the larger sizes run without the allowance.
        if (!c.bQuiet && !complaintsExpected)
            complaintsExpected.emplace();
        if (pFrame)
        {
            // The panels let go of their controls before the frame takes its windows down. Destroy
            // on a frame is carried out at idle time, hence the ProcessIdle call, and the null
            // pointer says that there is no frame any more.
            p1->ClearControls();
            p2->ClearControls();
            pFrame->Destroy();
            wxTheApp->ProcessIdle();
            pFrame = nullptr;
        }
        ::testing::internal::CaptureStderr();
        MakePanels(c.nWidth, c.nHeight);
        Rebuild(pEntry);
        // A rebuild that reuses the controls sizes them again.
        Rebuild(pEntry);
        // The toolkit allocates the sizes asked for at its next layout.
        PumpEvents(100);
        // Text still in the buffer would miss the capture, which ends on the next line.
        std::fflush(stderr);
        const std::string sErr = ::testing::internal::GetCapturedStderr();
        if (c.bQuiet)
        {
            EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "") << sErr;
        }
        // Checked at each size, the noisy ones included: this function name in the output means
        // that a size the toolkit can't accept was asked for.
        EXPECT_EQ(sErr.find("gtk_widget_set_size_request"), std::string::npos) << sErr;
        // The rows are the five of the entry, then Picture, Colour and Shade, the heading of Note
        // with its Kind field and CDATA, and the sense. The size of the panel must not change
        // which rows are made.
        EXPECT_EQ("HTTTLTLCHTDX", Kinds());
        for (const tsF1Control& row : p1->m_aControls)
            for (wxWindow* pWindow : std::initializer_list<wxWindow*>{row.pLabel, row.pText, row.pCombo, row.pChoice,
                                                                      row.pHeading, row.pBrowse})
                if (pWindow)
                {
                    EXPECT_GE(pWindow->GetSize().GetWidth(), 0);
                    EXPECT_GE(pWindow->GetSize().GetHeight(), 0);
                }
        ASSERT_EQ(1u, p2->m_aCheckLists.size());
        EXPECT_GE(p2->m_aCheckLists[0].pList->GetSize().GetHeight(), 0);
        // Pictures are written just when the variable is set. The width alone makes the file names
        // distinct, as no two sizes in the table share one.
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        {
            PumpEvents(100);
            SaveScreenshot(
                (std::string(sDir) + "/narrow_attributes_" + std::to_string(c.nWidth) + ".png").c_str());
        }
    }
}
