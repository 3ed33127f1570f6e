// The cross-reference editor as a real window under the display: built
// without its modal loop, driven by posted events, and read back from the
// edited node, the changes flag and the controls.
#include "vkEditFixture.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "model/vkAutoNumber.h"
#include "options/vkFieldEditControl.h"
#include "preview/vkHtmlProvider.h"
#include "tree/RefEdit.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>

namespace qedit
{
namespace
{
// Supplies apple, pear and plum in rows 0 to 2 of the entry list, two senses under pear and an
// empty reference node under apple, which the dialog edits. Tests may fill pRefs before opening
// the dialog, then post events and compare the node with the rows shown.
class RefEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_nOldProvider = g_nHTMLProvider;
        g_nHTMLProvider = 0;
        // Added first, so this is the type a new reference gets and it sits at index 1 of the type
        // list; index 0 stands for no type. "compare" follows at index 2.
        pSeeAlso = t.doc.GetDTD()->AddNewRefType(L"see also");
        pCompare = t.doc.GetDTD()->AddNewRefType(L"compare");
        pS1 = t.AddSense(t.pPear, L"fruit");
        pS2 = t.AddSense(t.pPear, L"tree");
        pRefs = t.AddRefs(t.pApple);
        // Sense rows begin with the automatic number, as in "1 : fruit", so the numbers must be
        // worked out before the dialog reads them.
        CalculateAutoNumberingForElement(t.pPear, ID_SENSE);
    }
    void TearDown() override
    {
        if (pDlg)
            pDlg->Destroy();
        pDlg = nullptr;
        // Destroy only schedules a dialog for deletion. Pumping lets it go while the document and
        // pRefs, which it points to, still exist.
        qtest::PumpEvents(10);
        g_nHTMLProvider = m_nOldProvider;
    }
    CDlgRefEdit* Open(const wxSize& size = wxSize(1000, 700))
    {
        pDlg = new CDlgRefEdit(nullptr, size, t.pLang, pRefs, tsFormatSettings());
        // Show returns at once, where ShowModal would keep control until a user closed the dialog.
        pDlg->Show();
        qtest::PumpEvents(20);
        return pDlg;
    }
    void PostList(wxListCtrl* pList, wxEventType type, long nRow)
    {
        wxListEvent e(type, pList->GetId());
        e.SetEventObject(pList);
        // The row travels in the event alone; the list control's own selection is not changed by
        // posting it.
        e.m_itemIndex = nRow;
        wxPostEvent(pList, e);
        qtest::PumpEvents(10);
    }
    void Click(wxButton* pButton)
    {
        wxCommandEvent e(wxEVT_BUTTON, pButton->GetId());
        e.SetEventObject(pButton);
        wxPostEvent(pButton, e);
        qtest::PumpEvents(10);
    }
    void Choose(wxChoice* pChoice, int n)
    {
        // SetSelection sends no event in wx, so the one a user's choice would cause is posted by
        // hand.
        pChoice->SetSelection(n);
        wxCommandEvent e(wxEVT_CHOICE, pChoice->GetId());
        e.SetEventObject(pChoice);
        e.SetInt(n);
        wxPostEvent(pChoice, e);
        qtest::PumpEvents(10);
    }
    std::string RefRow(int n) const { return pDlg->m_pRefs->GetItemText(n).ToStdString(); }

    tcEditDoc t;
    int64_t m_nOldProvider = 0;
    int pSeeAlso = 0, pCompare = 0;
    tcNode *pS1 = nullptr, *pS2 = nullptr;
    tcReferences* pRefs = nullptr;
    // Null until a test opens a dialog, either through Open or with its own constructor call;
    // TearDown destroys whichever one is here.
    CDlgRefEdit* pDlg = nullptr;
};
}

TEST_F(RefEdit, StartsEmptyAndAddsEntriesOnce)
{
    Open();
    EXPECT_EQ(0, pDlg->m_pRefs->GetItemCount());
    // The entry being edited is listed along with the others, which is why the count is 3 and not
    // 2.
    EXPECT_EQ(3, pDlg->m_pEntries->GetItemCount());
    // The section list is created only when references to all sections are allowed.
    EXPECT_EQ(nullptr, pDlg->m_pSections);
    for (wxWindow* w : std::initializer_list<wxWindow*>{pDlg->m_pTypes, pDlg->m_pMoveUp, pDlg->m_pMoveDown,
                                                         pDlg->m_pAdd, pDlg->m_pAddSense, pDlg->m_pRemove})
        EXPECT_FALSE(w->IsEnabled());
    EXPECT_TRUE(pDlg->m_pClose->IsEnabled());

    // Selecting pear lists its senses and enables Add.
    PostList(pDlg->m_pEntries, wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_EQ(1, pDlg->m_nSelectedLemma);
    EXPECT_TRUE(pDlg->m_pAdd->IsEnabled());
    ASSERT_EQ(2, pDlg->m_pSenses->GetItemCount());
    EXPECT_EQ(pS1, pDlg->GetSenseRowNode(0));
    // A position of 0 means the text starts this way; what may follow is left open.
    EXPECT_EQ(0u, pDlg->m_pSenses->GetItemText(0).find("1 : fruit"));
    PostList(pDlg->m_pSenses, wxEVT_LIST_ITEM_SELECTED, 0);
    EXPECT_TRUE(pDlg->m_pAddSense->IsEnabled());

    Click(pDlg->m_pAdd);
    ASSERT_TRUE(pRefs->HasRefEntry(t.pPear->GetID()));
    EXPECT_EQ(unsigned(pSeeAlso), pRefs->GetRefTypeByEntry(t.pPear->GetID()));
    EXPECT_TRUE(pDlg->m_bChangesMade);
    EXPECT_EQ("pear [all senses] (see also)", RefRow(0));
    // The new reference is selected at once, which is also what enables Remove and sets the type
    // list.
    EXPECT_EQ(0, pDlg->m_nSelectedRef);
    EXPECT_TRUE(pDlg->m_pRemove->IsEnabled());
    EXPECT_EQ(1, pDlg->m_pTypes->GetSelection());

    // A second add of the same entry changes nothing, not even the flag.
    pDlg->m_bChangesMade = false;
    Click(pDlg->m_pAdd);
    EXPECT_EQ(1u, pRefs->GetNumRefEntries());
    EXPECT_FALSE(pDlg->m_bChangesMade);
    if (const char* sShot = std::getenv("QUARN_REFEDIT_SHOT"))
        qtest::SaveScreenshot(sShot);
}

TEST_F(RefEdit, SensesJoinTheirEntrysReferenceAndKeepItsType)
{
    Open();
    // A sense of an entry not yet referenced: a new reference, default type.
    PostList(pDlg->m_pEntries, wxEVT_LIST_ITEM_SELECTED, 1);
    // Activating a sense row adds it directly, without the Add button. The missing entry reference
    // is made along with it.
    PostList(pDlg->m_pSenses, wxEVT_LIST_ITEM_ACTIVATED, 1);
    ASSERT_EQ(1, pRefs->GetNumRefSenses(t.pPear->GetID()));
    EXPECT_EQ(unsigned(pSeeAlso), pRefs->GetRefTypeByEntry(t.pPear->GetID()));
    // One row for the entry and one for its sense. The entry row loses its "[all senses]" as soon
    // as a sense is named.
    ASSERT_EQ(2, pDlg->m_pRefs->GetItemCount());
    EXPECT_EQ("pear (see also)", RefRow(0));
    EXPECT_EQ(pS2, pDlg->GetRefRowNode(1));
    EXPECT_EQ(1, pDlg->m_nSelectedRef);

    // A type chosen on the sense row belongs to the whole reference.
    Choose(pDlg->m_pTypes, 2);
    EXPECT_EQ(unsigned(pCompare), pRefs->GetRefTypeByEntry(t.pPear->GetID()));
    EXPECT_EQ("pear (compare)", RefRow(0));
    // The next sense keeps that type.
    PostList(pDlg->m_pSenses, wxEVT_LIST_ITEM_ACTIVATED, 0);
    EXPECT_EQ(2, pRefs->GetNumRefSenses(t.pPear->GetID()));
    EXPECT_EQ(unsigned(pCompare), pRefs->GetRefTypeByEntry(t.pPear->GetID()));
    EXPECT_EQ(3, pDlg->m_pRefs->GetItemCount());

    // Removing both sense rows leaves the whole-entry reference.
    PostList(pDlg->m_pRefs, wxEVT_LIST_ITEM_ACTIVATED, 2);
    PostList(pDlg->m_pRefs, wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_TRUE(pRefs->HasRefEntry(t.pPear->GetID()));
    EXPECT_EQ(0, pRefs->GetNumRefSenses(t.pPear->GetID()));
    EXPECT_EQ("pear [all senses] (compare)", RefRow(0));
    // The selection falls back to the entry row, the one row left.
    EXPECT_EQ(0, pDlg->m_nSelectedRef);
    // The only row goes: nothing selected, Remove disabled.
    Click(pDlg->m_pRemove);
    EXPECT_EQ(0, pDlg->m_pRefs->GetItemCount());
    EXPECT_EQ(-1, pDlg->m_nSelectedRef);
    EXPECT_FALSE(pDlg->m_pRemove->IsEnabled());
}

TEST_F(RefEdit, MovesStopAtTheEndsAndSkipSenseRows)
{
    pRefs->AddRefEntry(t.pPear, unsigned(pSeeAlso));
    pRefs->AddRefSense(t.pPear->GetID(), pS1->GetID(), unsigned(pSeeAlso));
    // Type 0 means a reference without a type.
    pRefs->AddRefEntry(t.pPlum, 0);
    Open();
    // pear, its sense, plum; row 0 is selected at the start.
    ASSERT_EQ(3, pDlg->m_pRefs->GetItemCount());
    EXPECT_EQ(0, pDlg->m_nSelectedRef);
    EXPECT_FALSE(pDlg->m_pMoveUp->IsEnabled());
    EXPECT_TRUE(pDlg->m_pMoveDown->IsEnabled());
    // Moves reorder whole references, so a sense row can be moved neither up nor down.
    PostList(pDlg->m_pRefs, wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_FALSE(pDlg->m_pMoveUp->IsEnabled());
    EXPECT_FALSE(pDlg->m_pMoveDown->IsEnabled());
    PostList(pDlg->m_pRefs, wxEVT_LIST_ITEM_SELECTED, 2);
    EXPECT_TRUE(pDlg->m_pMoveUp->IsEnabled());
    EXPECT_FALSE(pDlg->m_pMoveDown->IsEnabled());
    // Plum is in row 2 but passes pear and its sense in a single step, because positions are
    // counted in references: from index 1 to index 0. The rows are then plum, pear, sense.
    Click(pDlg->m_pMoveUp);
    EXPECT_EQ(t.pPlum->GetID(), pRefs->GetRefEntryID(0));
    EXPECT_EQ(t.pPlum, pDlg->GetRefRowNode(0));
    EXPECT_EQ(0, pDlg->m_nSelectedRef);
    // Move down on the last reference while its sense row follows: nothing.
    PostList(pDlg->m_pRefs, wxEVT_LIST_ITEM_SELECTED, 1);
    pDlg->m_bChangesMade = false;
    wxCommandEvent e;
    // Called directly, since the handler itself must refuse. Pear is in row 1 of 0 to 2 but is the
    // last reference, so a check against the number of rows would let the move through.
    pDlg->OnMoveD(e);
    EXPECT_EQ(t.pPear->GetID(), pRefs->GetRefEntryID(1));
    EXPECT_FALSE(pDlg->m_bChangesMade);
}

TEST_F(RefEdit, QuickSearchFindsTheRowBeforeWhichTheTextSorts)
{
    tcEntry* pBank1 = t.NewEntry(L"bank");
    tcEntry* pBank2 = t.NewEntry(L"bank");
    t.pLang->InsertEntries({pBank1, pBank2});
    Open();
    // Either homonym may come first, so the lower index is taken. With apple in row 0 this is the
    // first of the two bank rows.
    const int nBank = pBank1->FindOurIndex() < pBank2->FindOurIndex() ? pBank1->FindOurIndex()
                                                                      : pBank2->FindOurIndex();
    struct tsCase
    {
        const wchar_t* sText;
        int nRow;
    };
    // The rows are apple, bank, bank, pear, plum. "b" sorts after apple and before bank, so it
    // stops at the first bank; "zzz" sorts after everything and is held at the last row, 4.
    const tsCase aCases[] = {
        {L"zzz", 4}, {L"bank", nBank}, {L"b", nBank}, {L"pear", 3}, {L"a", 0},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sText).ToStdString());
        // SetValue sends the text event itself, so the search runs as if the text had been typed.
        pDlg->m_pSearch->SetValue(c.sText);
        qtest::PumpEvents(10);
        EXPECT_EQ(c.nRow, pDlg->m_nSelectedLemma);
        EXPECT_TRUE(pDlg->m_pAdd->IsEnabled());
    }
}

TEST_F(RefEdit, AnEmptySectionSelectsNothingAndAddChangesNothing)
{
    tcLanguage* pEmpty = t.pDict->AddLanguage(L"Empty", 0);
    pDlg = new CDlgRefEdit(nullptr, wxSize(900, 600), pEmpty, pRefs, tsFormatSettings());
    pDlg->Show();
    pDlg->m_pSearch->SetValue(L"x");
    qtest::PumpEvents(10);
    EXPECT_EQ(-1, pDlg->m_nSelectedLemma);
    // Typing enables Add even though no row was found, so the handler meets a selection of -1 and
    // must leave the node as it is.
    EXPECT_TRUE(pDlg->m_pAdd->IsEnabled());
    Click(pDlg->m_pAdd);
    EXPECT_EQ(0u, pRefs->GetNumRefEntries());
    EXPECT_FALSE(pDlg->m_bChangesMade);
}

TEST_F(RefEdit, AllSectionsModeOpensOnTheFirstTargetsSection)
{
    tcLanguage* pSecond = t.pDict->AddLanguage(L"Second", 0);
    tcEntry* pFig = t.NewEntry(L"fig");
    pSecond->InsertEntries({pFig});
    pRefs->AddRefEntry(pFig, 0);
    // Set before the dialog is built, because the constructor decides from it whether there is a
    // section list and how the rest is laid out.
    t.doc.GetProperties()->SetProperty(tTYPE_BOOL, L"References", L"AllowRefsToAllSections", L"1");
    Open(wxSize(1000, 700));
    EXPECT_TRUE(pDlg->GetAllowRefsToAllSections());
    // Open passes t.pLang, but the first reference points to fig, and the section of that target
    // wins.
    EXPECT_EQ(pSecond, pDlg->GetCurrentSection());
    ASSERT_NE(nullptr, pDlg->m_pSections);
    EXPECT_EQ(2u, pDlg->m_pSections->GetCount());
    EXPECT_EQ(1, pDlg->m_pSections->GetSelection());
    EXPECT_EQ("1.  First", pDlg->m_pSections->GetString(0).ToStdString());
    // The section list takes the top of the dialog and pushes the search field down by 25; without
    // it the field starts at 0.
    EXPECT_EQ(25, pDlg->m_pSearch->GetPosition().y);
    EXPECT_EQ(0, pDlg->m_nSelectedLemma);
    Choose(pDlg->m_pSections, 0);
    EXPECT_EQ(t.pLang, pDlg->GetCurrentSection());
    EXPECT_EQ(3, pDlg->m_pEntries->GetItemCount());
    EXPECT_NE(std::string::npos, pDlg->GetPreviewHTML().find("AllowRefsToAllSections:ON"));
}

TEST_F(RefEdit, LayoutFollowsTheClientSize)
{
    Open(wxSize(300, 300));
    pDlg->SetClientSize(300, 300);
    qtest::PumpEvents(20);
    // OnSize is called directly, so the layout is up to date even if no size event has arrived
    // from the window manager.
    wxSizeEvent e(pDlg->GetSize());
    pDlg->OnSize(e);
    // Laid out as 400 x 400: L = 164, B = 150.
    EXPECT_EQ(0, pDlg->m_pSearch->GetPosition().y);
    EXPECT_EQ(164, pDlg->m_pEntries->GetSize().GetWidth());
    EXPECT_EQ(wxPoint(168, 74), pDlg->m_pAdd->GetPosition());
    // The button keeps its distance from the bottom edge and the middle: 400 - 30 = 370 and 400 /
    // 2 - 50 = 150 here, 800 - 30 = 770 and 1200 / 2 - 50 = 550 for the larger size below.
    EXPECT_EQ(wxPoint(150, 370), pDlg->m_pClose->GetPosition());

    pDlg->SetClientSize(1200, 800);
    qtest::PumpEvents(20);
    wxSizeEvent e2(pDlg->GetSize());
    pDlg->OnSize(e2);
    const wxSize c = pDlg->GetClientSize();
    // The numbers below hold for exactly 1200 x 800, and a window manager is free to grant another
    // size.
    if (c != wxSize(1200, 800))
        GTEST_SKIP() << "the window manager kept another size";
    // L = 250, R = 250 + (1200 - 808) / 4 = 348, B = 550.
    EXPECT_EQ(250, pDlg->m_pEntries->GetSize().GetWidth());
    EXPECT_EQ(525, pDlg->m_pEntries->GetSize().GetHeight());
    EXPECT_EQ(wxRect(558, 450, 348, 195), pDlg->m_pRefs->GetRect());
    // Move down starts at the middle of the reference list: half of its width of 348 is 174.
    EXPECT_EQ(wxPoint(558 + 174, 675), pDlg->m_pMoveDown->GetPosition());
    EXPECT_EQ(wxPoint(550, 770), pDlg->m_pClose->GetPosition());
}

TEST_F(RefEdit, PreviewShowsTheEntryItsTargetsAndItsReferrers)
{
    // No AddRefEntry for pear is needed first: naming the sense also makes the entry's reference,
    // which gives two of the three rows counted below.
    pRefs->AddRefSense(t.pPear->GetID(), pS1->GetID(), unsigned(pSeeAlso));
    // An ID that belongs to no entry in the document, so the reference cannot be resolved.
    pRefs->AddRefEntry(987654u, 0);
    tcReferences* pPlumRefs = t.AddRefs(t.pPlum);
    pPlumRefs->AddRefEntry(t.pApple, 0);
    // Who refers to apple is looked up in this cache; plum's new reference must be in it before
    // the dialog builds its preview.
    t.pLang->RebuildRefCache(true);
    tsFormatSettings format;
    format.ExportOptions.bHyperlink = true;
    // Not shown: the constructor alone fills the preview and the reference rows.
    pDlg = new CDlgRefEdit(nullptr, wxSize(900, 600), t.pLang, pRefs, format);
    const std::string& s = pDlg->GetPreviewHTML();
    EXPECT_NE(std::string::npos, s.find("border:1px dotted #808080"));
    // One line per target (the unresolvable one too) and per referrer.
    EXPECT_NE(std::string::npos, s.find("Cross-references to &gt;&gt;</b><br><br><br><p>"));
    // The breaks count the lines. After the heading's own break comes one per line: three breaks
    // for the two targets, two for the one referrer.
    EXPECT_NE(std::string::npos, s.find("&gt;&gt; Referenced from</b><br><br><div"));
    EXPECT_NE(std::string::npos, s.find("AllowRefsToAllNodeTypes:OFF; AllowRefsToAllSections:OFF"));
    // Links were asked for in the format above, yet the preview leaves them out.
    EXPECT_EQ(std::string::npos, s.find("<a href"));
    // The unresolvable reference shows as its own row without node.
    ASSERT_EQ(3, pDlg->m_pRefs->GetItemCount());
    EXPECT_EQ("[INVALID CROSS-REFERENCE]", RefRow(2));
    EXPECT_EQ(nullptr, pDlg->GetRefRowNode(2));
    // and can still be removed.
    pDlg->m_nSelectedRef = 2;
    wxCommandEvent e;
    pDlg->OnRemove(e);
    EXPECT_FALSE(pRefs->HasRefEntry(987654u));
    // Row 2 was the last one, so the selection moves up to the new last row.
    EXPECT_EQ(1, pDlg->m_nSelectedRef);
}

TEST_F(RefEdit, TypesAndRowTextsWithoutDTDTypes)
{
    // Deletes the type at index 0 again and again, as the remaining ones move up after each
    // deletion.
    while (t.doc.GetDTD()->GetNumCrossRefTypes())
        t.doc.GetDTD()->DeleteCrossRefType(t.doc.GetDTD()->GetCrossRefTypeByIndex(0)->GetID());
    tcNode* pInner = t.AddSense(pS1, L"inner");
    CalculateAutoNumberingForElement(pS1, ID_SENSE);
    Open();
    // Just the choice for no type is left, which the row text shows as "(-)".
    EXPECT_EQ(1u, pDlg->m_pTypes->GetCount());
    PostList(pDlg->m_pEntries, wxEVT_LIST_ITEM_SELECTED, 1);
    Click(pDlg->m_pAdd);
    EXPECT_EQ("pear [all senses] (-)", RefRow(0));
    // A nested sense shows both numbers, the outer one first.
    EXPECT_EQ(0u, pDlg->GetSenseString(pInner).find("1 1 : inner"));
    // A virtual list may be asked for a row that is no longer there; the answer is an empty text.
    EXPECT_TRUE(pDlg->m_pEntries->OnGetItemText(99, 0).empty());
    t.pPlum->SetLemmaSign(L"");
    // The dash stands in when the row text would be empty. With a homonym number there is
    // something to show, so the dash is dropped below.
    EXPECT_EQ("-", pDlg->m_pEntries->OnGetItemText(2, 0).ToStdString());
    t.pPlum->SetHomNum(3);
    EXPECT_EQ(" [3]", pDlg->m_pEntries->OnGetItemText(2, 0).ToStdString());
    EXPECT_EQ(wxSize(640, 440), tRefEditDefaultSizeFor(700, 480));
    // The results fit seven eighths of the given size, with 640 x 440 as the least: 1920 gives
    // 1680 and 1080 gives 945, while 700 x 480 would give 612 x 420 and is raised.
    EXPECT_EQ(wxSize(1680, 945), tRefEditDefaultSizeFor(1920, 1080));
}

TEST_F(RefEdit, AnEntryGoneWhileOpenDropsTheSelection)
{
    Open();
    PostList(pDlg->m_pEntries, wxEVT_LIST_ITEM_SELECTED, 2);
    EXPECT_EQ(2, pDlg->m_nSelectedLemma);
    t.io.gone.insert(t.pPear);
    PostList(pDlg->m_pEntries, wxEVT_LIST_ITEM_SELECTED, 1);
    // The earlier selection of plum is not kept: after a failed lookup no entry is selected, the
    // senses are cleared and Add is disabled.
    EXPECT_EQ(-1, pDlg->m_nSelectedLemma);
    EXPECT_EQ(0, pDlg->m_pSenses->GetItemCount());
    EXPECT_FALSE(pDlg->m_pAdd->IsEnabled());
    // The row itself stays in the list; only the selection is given up.
    EXPECT_EQ(3, pDlg->m_pEntries->GetItemCount());
    EXPECT_FALSE(pDlg->m_bChangesMade);
}

TEST_F(RefEdit, StressTesterRegistersItsFourActions)
{
    Open();
    // A local object, so it is gone before TearDown destroys the dialog it works on.
    tcStressTest_RefEdit tester(pDlg);
    ASSERT_EQ(4u, tester.GetActionList().GetNumActions());
    EXPECT_EQ("ListCtrl_Lemmas_Activate", tester.GetActionList().GetActionByID(6100)->m_sName);
    EXPECT_EQ("TextCtrl_Search", tester.GetActionList().GetActionByIndex(2)->m_sName);
    tester.InitTester();
    // Still four: InitTester does not register the actions a second time.
    EXPECT_EQ(4u, tester.GetActionList().GetNumActions());
    // A tester made directly does not enter itself in the global pointer.
    EXPECT_EQ(nullptr, g_pStressTestRefEdit);
}
}
