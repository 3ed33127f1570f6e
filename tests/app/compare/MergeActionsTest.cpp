// The compare dialog's merge actions and batch merge on a real dialog: what
// the current document holds afterwards, the items, counters and rows.
#include "vkDlgCompareFixture.h"

#include "model/vkElement.h"
#include "model/vkUser.h"

#include <wx/checklst.h>

using namespace qcmptest;

namespace
{
constexpr unsigned ID_NOTE = 32;

// Each test fills two tcCmpDoc, writes the right one to disk with Save and hands the left one to
// Open. It then runs a dialog action and checks the left document, the compare items, the engine's
// counters or the recorded host calls. The right document reaches the dialog only through its
// file.
class MergeActions : public DlgCompare
{
protected:
    // Keeps the order of the children and passes over other element types, so one comparison
    // checks the number, order and repeats of the terms.
    std::vector<std::wstring> Terms(tcNode* pEntry)
    {
        std::vector<std::wstring> a;
        for (unsigned i = 0; i < pEntry->GetNumChildren(); ++i)
        {
            tcNode* c = pEntry->GetChild(static_cast<int>(i));
            if (c->GetElementTypeID() == ID_TERM)
                a.push_back(c->GetAttributeSByID(ATTR_TERM));
        }
        return a;
    }
    // Searches the dialog's compare items rather than its rows, so it also finds items that the
    // list has filtered out. With equal headwords the first item wins, and nullptr means that no
    // item has the headword.
    tsCompareItem* Item(const wchar_t* sLemma)
    {
        for (tsCompareItem* p : m_pDlg->m_apCompareItems)
        {
            tcNode* n = p->pLeft ? p->pLeft : p->pRight;
            if (std::wstring(static_cast<tcEntry*>(n)->GetLemmaSign()) == sLemma)
                return p;
        }
        return nullptr;
    }
    std::vector<std::wstring> m_aSummaries;
    void CaptureMessages()
    {
        // The answerer speaks for the user; the batch's progress stays silent.
        tPromptSetNoUserInteraction(false);
        // The lambda holds this, so it must not outlive the fixture; TearDown takes it out again.
        // A question whose default is No is answered Yes, any other message gets its own default.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_aSummaries.push_back(sText);
            return nDefault == wxNO ? wxYES : nDefault;
        });
    }
};
}

// In the Standard documents "d" exists only on the right. Adding it raises the same count from 1
// ("b") to 2, drops the only-in-other count from 1 to 0 and takes the left section from 3 entries
// to 4.
TEST_F(MergeActions, AddOnlyInOtherMakesAPair)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    tsCompareItem* pItem = Item(L"d");
    ASSERT_NE(pItem, nullptr);
    m_pDlg->m_apSelectedItems = {pItem};
    m_pDlg->m_anSelectedRows = {m_pDlg->FindRow(pItem)};
    wxCommandEvent add(wxEVT_BUTTON, ID_CMP_ADD);
    m_pDlg->GetEventHandler()->ProcessEvent(add);
    ASSERT_NE(pItem->pLeft, nullptr);
    EXPECT_EQ(pItem->nResult, 0);
    EXPECT_EQ(L.pSection->GetNumEntries(), 4);
    EXPECT_EQ(m_pDlg->m_Engine.m_nOnlyInOther, 0);
    EXPECT_EQ(m_pDlg->m_Engine.m_nSame, 2);
    EXPECT_EQ(m_pDlg->m_Engine.m_nAdded, 1);
    EXPECT_TRUE(m_pDlg->m_Engine.CountersConsistent());
    EXPECT_EQ(m_Host.m_Section.m_aCalls.back(), L"insert d");
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"-a", L"=b", L"!c", L"=d"}));
    EXPECT_NE(m_pDlg->GetTitle().Find(L"| Added: 1"), wxNOT_FOUND);
}

// DoAdd on an item that already has a left entry creates another left entry of that headword and
// leaves the pair as it is, still different.
TEST_F(MergeActions, AddOnAPairInsertsBelowTheRowsOfTheSameHeadword)
{
    struct
    {
        const char* sName;
        std::vector<std::wstring> aLeft;
        std::vector<std::wstring> aRows;
    } aCases[] = {
        {"pair alone", {L"a", L"c"}, {L"-a", L"!c", L"-c", L"+d"}},
        {"below an older copy", {L"a", L"c", L"c"}, {L"-a", L"!c", L"-c", L"-c", L"+d"}},
    };
    for (const auto& c : aCases)
    {
        tcCmpDoc L, R;
        L.Add(c.aLeft);
        std::vector<tcEntry*> aR = R.Add({L"c", L"d"});
        R.Term(aR[0], L"extra");
        Open(L, Save(R));
        tsCompareItem* pPair = nullptr;
        for (tsCompareItem* p : m_pDlg->m_apCompareItems)
            if (p->pLeft && p->pRight)
                pPair = p;
        ASSERT_NE(pPair, nullptr) << c.sName;
        // Read before DoAdd changes the list. The pair stands at row 1 in both cases, so the new
        // row is 1 + 2 - 1 = 2 with two left entries and 1 + 3 - 1 = 3 with three.
        const int nRow = m_pDlg->FindRow(pPair);
        m_pDlg->DoAdd(pPair, nRow);
        EXPECT_EQ(Rows(), c.aRows) << c.sName;
        // The new row is the current document's colour; the pair stays.
        const long nNew = nRow + static_cast<long>(c.aLeft.size()) - 1;
        EXPECT_EQ(m_pDlg->m_pList->RowTextColour(nNew), wxColour(0, 0, 128)) << c.sName;
        // The one child is the "extra" term copied from the right entry. The left entries were
        // added without terms, which tells the new row from an older copy.
        EXPECT_EQ(m_pDlg->m_pList->m_aRows[static_cast<size_t>(nNew)].pItem->pLeft->GetNumChildren(), 1u) << c.sName;
        EXPECT_NE(pPair->nResult, 0) << c.sName;
        EXPECT_TRUE(m_pDlg->m_Engine.CountersConsistent()) << c.sName;
        // Open overwrites m_pDlg without deleting the dialog it held, so each case has to end its
        // own. The null keeps TearDown from deleting the last one again.
        delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
    }
}

// Both entries hold "t1", and only the right one holds "t2". With skipping on, "t1" is not added
// again and the pair becomes the same. With it off, both right terms are appended, and t1, t1, t2
// still differs from the right entry.
TEST_F(MergeActions, MergeSkipsDuplicatesOnlyWhenAsked)
{
    struct
    {
        bool bSkip;
        std::vector<std::wstring> aTerms;
        bool bSame;
    } aCases[] = {{true, {L"t1", L"t2"}, true}, {false, {L"t1", L"t1", L"t2"}, false}};
    for (const auto& c : aCases)
    {
        tcCmpDoc L, R;
        tcEntry* pL = L.Add({L"m"})[0];
        L.Term(pL, L"t1");
        tcEntry* pR = R.Add({L"m"})[0];
        R.Term(pR, L"t1");
        R.Term(pR, L"t2");
        Open(L, Save(R));
        // Equal building steps gave the two "t1" nodes the same ID. With matching by ID off, the
        // duplicate flag alone decides the result.
        m_pDlg->m_bSameID = false;
        m_pDlg->m_bSkipDuplicateSubtreesDuringMerge = c.bSkip;
        tsCompareItem* pItem = Item(L"m");
        m_pDlg->DoMerge(pItem, m_pDlg->FindRow(pItem));
        EXPECT_EQ(Terms(pL), c.aTerms) << c.bSkip;
        EXPECT_EQ(pItem->nResult == 0, c.bSame) << c.bSkip;
        EXPECT_EQ(m_Host.m_Section.m_aCalls.back(), L"changed m");
        EXPECT_TRUE(m_pDlg->m_Engine.CountersConsistent());
        delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
    }
}

TEST_F(MergeActions, MergeIntoASingleOccurrenceChildAddsNoSecond)
{
    tcCmpDoc L, R;
    for (tcCmpDoc* d : {&L, &R})
    {
        tcDTD& dtd = *d->d.doc.GetDTD();
        tcElement* pNote = qnode::AddType(dtd, L"Note", 33);
        qnode::AddAttr(pNote, 50, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Text");
        qnode::AddAttr(pNote, 51, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Source");
        dtd.GetElementByID(4)->AddChildElement(pNote, CHILD_ZEROORONE, 0);
    }
    tcEntry* pL = L.Add({L"m"})[0];
    L.Node(pL, 33)->SetAttributeSByID(50, L"mine");
    tcEntry* pR = R.Add({L"m"})[0];
    tcNode* pNoteR = R.Node(pR, 33);
    pNoteR->SetAttributeSByID(50, L"theirs");
    pNoteR->SetAttributeSByID(51, L"book");
    Open(L, Save(R));
    m_pDlg->m_bSameID = false;
    // With skipping off, a repeatable child such as a Term is appended even if it is a duplicate.
    // Here only the CHILD_ZEROORONE limit can keep the Note count at 1.
    m_pDlg->m_bSkipDuplicateSubtreesDuringMerge = false;
    tsCompareItem* pItem = Item(L"m");
    m_pDlg->DoMerge(pItem, m_pDlg->FindRow(pItem));
    ASSERT_EQ(pL->GetNumChildrenOfElementType(33), 1);
    tcNode* pNote = pL->GetChild(0);
    // A merge keeps values the current node has and fills the missing.
    EXPECT_EQ(std::wstring(pNote->GetAttributeSByID(50)), L"mine");
    EXPECT_EQ(std::wstring(pNote->GetAttributeSByID(51)), L"book");
}

// Nodes with equal IDs count as the same node, so the left term takes the right value and "old"
// becomes "new". The ID of "extra" has no partner on the left, so that term is appended.
TEST_F(MergeActions, MergeByNodeIDRebuildsTheMatchAndAddsTheRest)
{
    tcCmpDoc L, R;
    tcEntry* pL = L.Add({L"m"})[0];
    tcNode* pTermL = L.Term(pL, L"old");
    tcEntry* pR = R.Add({L"m"})[0];
    tcNode* pTermR = R.Term(pR, L"new");
    R.Term(pR, L"extra");
    // The test depends on this match. Both documents took the same steps up to this term; one more
    // allocation on either side before it would shift the IDs apart.
    ASSERT_EQ(pTermL->GetID(), pTermR->GetID());
    Open(L, Save(R));
    ASSERT_TRUE(m_pDlg->m_bSameID);
    tsCompareItem* pItem = Item(L"m");
    m_pDlg->DoMerge(pItem, m_pDlg->FindRow(pItem));
    EXPECT_EQ(Terms(pL), (std::vector<std::wstring>{L"new", L"extra"}));
    EXPECT_EQ(pL->GetChild(0), pTermL);
}

// Replace takes over the right entry's terms in full, so "mine" is gone. The homonym number 2 was
// set on the left only and has to survive.
TEST_F(MergeActions, ReplaceKeepsNodeIDAndHomonymNumber)
{
    tcCmpDoc L, R;
    tcEntry* pL = L.Add({L"r"})[0];
    pL->SetHomNum(2);
    L.Term(pL, L"mine");
    tcEntry* pR = R.Add({L"r"})[0];
    R.Term(pR, L"a");
    R.Term(pR, L"b");
    Open(L, Save(R));
    const unsigned nID = pL->GetID();
    tsCompareItem* pItem = Item(L"r");
    m_pDlg->DoReplace(pItem, m_pDlg->FindRow(pItem));
    EXPECT_EQ(Terms(pL), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(pL->GetID(), nID);
    EXPECT_EQ(pL->GetHomNum(), 2);
    EXPECT_EQ(m_Host.m_Section.m_aCalls.back(), L"changed r");
}

// The recording section logs EntryDelete and removes nothing, so the check is on the request, not
// on the document.
TEST_F(MergeActions, DeleteGoesThroughTheSection)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    m_pDlg->DoDeleteLeft(Item(L"a"));
    EXPECT_EQ(m_Host.m_Section.m_aCalls.back(), L"delete a");
}

// For this user DoAdd leaves the item without a left entry and the section at 3 entries. DoMerge
// still works on the pair "c", where it only adds a child to an existing entry.
TEST_F(MergeActions, EditWithoutCreateRightsMergesButDoesNotAdd)
{
    tcCmpDoc L, R;
    Standard(L, R);
    tcUserManager* pUsers = L.d.doc.GetUserManager();
    pUsers->SetEnabled(true);
    tcUser* pUser = pUsers->AddUser(L"ed", L"pw", L"Ed", L"", nullptr);
    pUser->RemovePrivilege(300);
    pUsers->ForceLogon(pUser);
    Open(L, Save(R));
    tsCompareItem* pOnly = Item(L"d");
    m_pDlg->DoAdd(pOnly, m_pDlg->FindRow(pOnly));
    EXPECT_EQ(pOnly->pLeft, nullptr);
    EXPECT_EQ(L.pSection->GetNumEntries(), 3);
    tsCompareItem* pPair = Item(L"c");
    m_pDlg->DoMerge(pPair, m_pDlg->FindRow(pPair));
    EXPECT_EQ(pPair->nResult, 0);
    EXPECT_EQ(Terms(pPair->pLeft), std::vector<std::wstring>{L"extra"});
}

// Each case starts from the rows -a, =b, !c, +d. The defaults add "d" alone, while "replace
// always" and "merge selected" change only "c". The options are filled by position with plain
// bools, so reordering the fields of tsBatchMergeOptions would still compile but change what the
// cases mean.
TEST_F(MergeActions, BatchMergeOptionsAsTable)
{
    struct
    {
        const char* sName;
        tsBatchMergeOptions o;
        bool bSelectPair;
        std::vector<std::wstring> aRows;
        int nAdded, nReplaced, nMerged;
    } aCases[] = {
        {"defaults", {}, false, {L"-a", L"=b", L"!c", L"=d"}, 1, 0, 0},
        {"empty selection", {true, true, false, false, false}, false, {L"-a", L"=b", L"!c", L"+d"}, 0, 0, 0},
        // No change times on either side: the other entry is not newer.
        {"replace newer, equal times", {false, false, false, true, false}, false, {L"-a", L"=b", L"!c", L"+d"}, 0, 0,
         0},
        {"replace always", {false, false, true, false, false}, false, {L"-a", L"=b", L"=c", L"+d"}, 0, 1, 0},
        {"merge selected", {true, true, false, false, true}, true, {L"-a", L"=b", L"=c", L"+d"}, 0, 0, 1},
    };
    for (const auto& c : aCases)
    {
        tcCmpDoc L, R;
        Standard(L, R);
        Open(L, Save(R));
        CaptureMessages();
        m_aSummaries.clear();
        // In the "empty selection" case both vectors stay empty. The batch then handles no item
        // instead of falling back to the whole list, so "d" stays unpaired.
        if (c.bSelectPair)
        {
            tsCompareItem* p = Item(L"c");
            m_pDlg->m_apSelectedItems = {p};
            m_pDlg->m_anSelectedRows = {m_pDlg->FindRow(p)};
        }
        m_pDlg->DoBatchMerge(c.o);
        EXPECT_EQ(Rows(), c.aRows) << c.sName;
        ASSERT_FALSE(m_aSummaries.empty()) << c.sName;
        // The 23 spaces belong to the expected text. Only the last message is compared, so
        // questions may come before the summary.
        const std::wstring sWant = L"Batch merge summary:" + std::wstring(23, L' ') + L"\nAdded: " +
                                   std::to_wstring(c.nAdded) + L"\nReplaced: " + std::to_wstring(c.nReplaced) +
                                   L"\nMerged: " + std::to_wstring(c.nMerged);
        EXPECT_EQ(m_aSummaries.back(), sWant) << c.sName;
        delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
    }
}

// The batch looks for each item's row from the last one found on: a
// selection made from the bottom up still reaches each item's own row.
TEST_F(MergeActions, BatchOverASelectionMadeBottomUpUpdatesEachItemsOwnRow)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    CaptureMessages();
    tsCompareItem* pD = Item(L"d");
    tsCompareItem* pC = Item(L"c");
    // "d" is at row 3 and "c" at row 2, so the second item lies above the first. A search that
    // only went down from row 3 would miss it.
    m_pDlg->m_apSelectedItems = {pD, pC};
    m_pDlg->m_anSelectedRows = {m_pDlg->FindRow(pD), m_pDlg->FindRow(pC)};
    ASSERT_GT(m_pDlg->m_anSelectedRows[0], m_pDlg->m_anSelectedRows[1]);
    m_pDlg->DoBatchMerge({true, true, false, false, true});
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"-a", L"=b", L"=c", L"=d"}));
    // Starting at row 3, below "c", the search still has to return its row 2.
    EXPECT_EQ(m_pDlg->FindRow(pC, 3), m_pDlg->FindRow(pC));
}

TEST_F(MergeActions, BatchProcessesItemsFilteredOutOfTheList)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    CaptureMessages();
    wxCommandEvent e(wxEVT_CHECKBOX, ID_CMP_SHOW_ONLYRIGHT);
    e.SetInt(0);
    m_pDlg->GetEventHandler()->ProcessEvent(e);
    // FindRow gives -1 for an item without a row. The batch must add "d" all the same, because it
    // works through the compare items and not the visible rows.
    ASSERT_EQ(m_pDlg->FindRow(Item(L"d")), -1);
    m_pDlg->DoBatchMerge(tsBatchMergeOptions());
    EXPECT_NE(Item(L"d")->pLeft, nullptr);
    EXPECT_EQ(L.pSection->GetNumEntries(), 4);
}

// Ticking merge clears replace-always in both the box and m_Options, and clearing merge does not
// bring it back. Add-all stays on when selection is ticked.
TEST_F(MergeActions, ExclusiveBoxesOfTheBatchPage)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    CBatchMerge* p = m_pDlg->m_pBatchMerge;
    EXPECT_TRUE(p->m_pAddAllCheck->GetValue());
    EXPECT_TRUE(p->m_pDoBatchMergeButton->IsEnabled());
    // SetValue changes a wxCheckBox without sending an event, so the event of a real click is
    // built by hand with the same ID, source and state.
    auto click = [&](wxCheckBox* pBox, bool b) {
        pBox->SetValue(b);
        wxCommandEvent e(wxEVT_CHECKBOX, pBox->GetId());
        e.SetEventObject(pBox);
        e.SetInt(b ? 1 : 0);
        p->GetEventHandler()->ProcessEvent(e);
    };
    click(p->m_pReplaceAllAlwaysCheck, true);
    click(p->m_pMergeAllCheck, true);
    EXPECT_FALSE(p->m_pReplaceAllAlwaysCheck->GetValue());
    EXPECT_FALSE(p->m_Options.bReplaceAllAlways);
    EXPECT_TRUE(p->m_Options.bMergeAll);
    click(p->m_pMergeAllCheck, false);
    EXPECT_FALSE(p->m_Options.bMergeAll || p->m_Options.bReplaceAll || p->m_Options.bReplaceAllAlways);
    click(p->m_pSelectionCheck, true);
    EXPECT_TRUE(p->m_Options.bSelection);
    EXPECT_TRUE(p->m_Options.bAddAll);
}

TEST_F(MergeActions, RestrictionsPageOffersListAttributesAndKeepsChecks)
{
    tcCmpDoc L, R;
    // Only the right document gets "Status", so its row in the list must come from the other
    // document. It has to exist before Save writes the file.
    R.AddStatusAttr();
    Standard(L, R);
    Open(L, Save(R));
    CRestrict* p = m_pDlg->m_pRestrict;
    long nRow = -1;
    for (long i = 0; i < p->m_pAttrList->GetItemCount(); ++i)
        if (p->m_pAttrList->GetItemText(i) == L"Term::Status")
            nRow = i;
    ASSERT_NE(nRow, -1);
    ASSERT_EQ(p->m_aAttrRows.size(), static_cast<size_t>(p->m_pAttrList->GetItemCount()));
    auto select = [&](long n) {
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, ID_CMP_RESTRICT_ATTRS);
        e.m_itemIndex = n;
        p->GetEventHandler()->ProcessEvent(e);
    };
    auto check = [&](unsigned n, bool b) {
        p->m_pValueList->Check(n, b);
        wxCommandEvent e(wxEVT_CHECKLISTBOX, ID_CMP_RESTRICT_VALUES);
        e.SetInt(static_cast<int>(n));
        p->GetEventHandler()->ProcessEvent(e);
    };
    select(nRow);
    ASSERT_EQ(p->m_pValueList->GetCount(), 2u);
    check(1, true);
    ASSERT_EQ(p->m_aRestrictions.size(), 1u);
    // A restriction stores the ID of the list item, not its position: box 1 is "draft", which has
    // the ID 9.
    EXPECT_EQ(p->m_aRestrictions[0].nItemID, 9u);
    select(nRow);
    EXPECT_FALSE(p->m_pValueList->IsChecked(1));
    EXPECT_EQ(p->m_aRestrictions.size(), 1u);
    check(1, false);
    EXPECT_TRUE(p->m_aRestrictions.empty());
}

// "old1" and "new1" share a node ID. Without conditions the right value replaces the left one and
// the rest is added. With "approved" ticked, the draft "new1" is passed over and "old1" stays,
// "new2" is added, and the Notes, which have no Status, stay out.
TEST_F(MergeActions, MergeByNodeIDTakesOnlyChildrenWithAChosenListValue)
{
    // The Notes' third attribute is an integer, at the index where a Term
    // holds its Status: a Note of level 7 must not pass for "approved".
    struct
    {
        const char* sName;
        bool bRestrict;
        std::vector<std::wstring> aTerms;
        std::vector<int> anNotes;
    } aCases[] = {{"no conditions", false, {L"new1", L"new2"}, {7, 3}},
                  {"approved only", true, {L"old1", L"new2"}, {}}};
    for (const auto& c : aCases)
    {
        tcCmpDoc L, R;
        tcAttribute* pAttr = qnode::AddAttr(R.pTermType, 60, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, nullptr, L"Status");
        auto* pList = new tcAttrList(L"Status");
        pList->AddListItem(7, L"approved", true);
        pList->AddListItem(9, L"draft", true);
        R.d.doc.GetDTD()->AddAttrList(pList);
        pAttr->SetList(pList);
        tcAttribute* pLevel = nullptr;
        // R comes last, so pLevel ends up as the attribute of R's DTD, which the Note nodes of R
        // need below. Swapping the order would leave it pointing to L's.
        for (tcCmpDoc* pDoc : {&L, &R})
        {
            tcElement* pNote = qnode::AddType(*pDoc->d.doc.GetDTD(), L"Note", ID_NOTE);
            qnode::AddAttr(pNote, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Text");
            qnode::AddAttr(pNote, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Source");
            pLevel = qnode::AddAttr(pNote, 3, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Level");
            pDoc->d.doc.GetDTD()->GetElementByID(4)->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
        }
        // Status is third after Term and Abbr, Level is third after Text and Source. If the
        // indexes differed, a Note of level 7 could not be mistaken for "approved" and the case
        // would prove nothing.
        ASSERT_EQ(pLevel->GetAttributeIndex(), pAttr->GetAttributeIndex());
        tcEntry* pL = L.Add({L"m"})[0];
        L.Term(pL, L"old1");
        tcEntry* pR = R.Add({L"m"})[0];
        R.Term(pR, L"new1")->SetAttributeListID(pAttr, 9);
        R.Term(pR, L"new2")->SetAttributeListID(pAttr, 7);
        R.Node(pR, ID_NOTE)->SetAttributeI(pLevel, 7);
        R.Node(pR, ID_NOTE)->SetAttributeI(pLevel, 3);
        Open(L, Save(R));
        ASSERT_TRUE(m_pDlg->m_bSameID);
        CRestrict* p = m_pDlg->m_pRestrict;
        if (c.bRestrict)
        {
            // The user picks "Term::Status" and ticks "approved".
            long nRow = -1;
            for (long i = 0; i < p->m_pAttrList->GetItemCount(); ++i)
                if (p->m_pAttrList->GetItemText(i) == L"Term::Status")
                    nRow = i;
            ASSERT_NE(nRow, -1) << c.sName;
            wxListEvent select(wxEVT_LIST_ITEM_SELECTED, ID_CMP_RESTRICT_ATTRS);
            select.m_itemIndex = nRow;
            p->GetEventHandler()->ProcessEvent(select);
            ASSERT_EQ(p->m_pValueList->GetString(0), L"approved");
            p->m_pValueList->Check(0, true);
            wxCommandEvent tick(wxEVT_CHECKLISTBOX, ID_CMP_RESTRICT_VALUES);
            tick.SetInt(0);
            p->GetEventHandler()->ProcessEvent(tick);
        }
        ASSERT_EQ(p->m_aRestrictions.size(), c.bRestrict ? 1u : 0u) << c.sName;
        tsCompareItem* pItem = Item(L"m");
        m_pDlg->m_apSelectedItems = {pItem};
        m_pDlg->m_anSelectedRows = {m_pDlg->FindRow(pItem)};
        wxCommandEvent merge(wxEVT_BUTTON, ID_CMP_MERGE);
        m_pDlg->GetEventHandler()->ProcessEvent(merge);
        EXPECT_EQ(Terms(pL), c.aTerms) << c.sName;
        std::vector<int> anNotes;
        for (unsigned i = 0; i < pL->GetNumChildren(); ++i)
            if (pL->GetChild(static_cast<int>(i))->GetElementTypeID() == ID_NOTE)
                anNotes.push_back(pL->GetChild(static_cast<int>(i))->GetAttributeIByID(3));
        EXPECT_EQ(anNotes, c.anNotes) << c.sName;
        delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
    }
}
