// The compare dialog under Xvfb: the other document read from a file, the
// list's rows, labels and colours, the settings page, the selection, the
// log-on to the other document, the merge actions and the batch merge.
#include "vkDlgCompareFixture.h"

using namespace qcmptest;

TEST_F(DlgCompare, RowsLabelsAndColoursFollowTheClasses)
{
    tcCmpDoc L, R;
    Standard(L, R);
    // The right document goes through a file, so the dialog works on its own loaded copy and not
    // on R.
    Open(L, Save(R));
    ASSERT_NE(m_pDlg->m_pDocRight, nullptr);
    // The sign in front gives the class: minus for only left, equals for the same, an exclamation
    // mark for different and plus for only right.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"-a", L"=b", L"!c", L"+d"}));
    CCompareList* p = m_pDlg->m_pList;
    const wxColour grey(200, 200, 200);
    // Only the equal pair keeps the list's own text colour and a plain background; the three
    // classes that need attention get a colour of their own on grey.
    struct
    {
        long nRow;
        wxColour text;
        bool bGrey;
    } aColours[] = {{0, wxColour(0, 0, 128), true},
                    {1, p->GetTextColour(), false},
                    {2, wxColour(192, 0, 0), true},
                    {3, wxColour(0, 128, 0), true}};
    for (const auto& c : aColours)
    {
        EXPECT_EQ(p->RowTextColour(c.nRow), c.text) << c.nRow;
        EXPECT_EQ(p->RowBackground(c.nRow) == grey, c.bGrey) << c.nRow;
    }
    // The other side of a one-sided row stays empty.
    EXPECT_EQ(p->RowText(0, 1), wxString());
    EXPECT_EQ(p->RowText(3, 0), wxString());
    // The different pair has one node only on the right: "+" on that side.
    EXPECT_EQ(p->RowText(2, 1), wxString(L"c     +  [ADD. ONLY]"));
    // The three spaces after the headword stay even when no star or plus follows.
    EXPECT_EQ(p->RowText(2, 0), wxString(L"c   "));
    const wxString sTitle = m_pDlg->GetTitle();
    EXPECT_NE(sTitle.Find(L"Same: 1, different: 1, only in current: 1, only in other: 1 (total 4)"), wxNOT_FOUND)
        << sTitle;
    // Each side counts its own entries: the equal and the different pair plus one entry without a
    // partner make 3, although the list has 4 rows.
    EXPECT_NE(sTitle.Find(L"| Left: 3, Right: 3"), wxNOT_FOUND) << sTitle;

    // Pictures are taken only if the environment names a directory. The first page is selected
    // again at the end, as the settings page was opened just for its picture.
    if (const char* sDir = getenv("QUARN_SCREENSHOT_DIR"))
    {
        m_pDlg->Raise();
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/compare-dialog.png").c_str());
        m_pDlg->m_pNotebook->SetSelection(1);
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/compare-dialog-settings.png").c_str());
        m_pDlg->m_pNotebook->SetSelection(0);
    }
}

TEST_F(DlgCompare, LabelsOfHomonymsAndDifferenceCounts)
{
    tcCmpDoc L, R;
    L.Add({L"x"});
    // These entries are never added to the document's tree, so the test owns them and deletes them
    // at the end.
    tcEntry* pBank1 = L.d.Entry(L"bank", 1);
    tcEntry* pBank0 = L.d.Entry(L"bank", 0);
    Open(L, Save(R));
    m_pDlg->m_bDiffCounts = false;
    // The homonym number is shown only when it is not 0.
    EXPECT_EQ(m_pDlg->GetLemmaSignF(&L.d.doc, pBank1, 0, 0, false), L"bank [1]");
    EXPECT_EQ(m_pDlg->GetLemmaSignF(&L.d.doc, pBank0, 0, 0, false), L"bank");
    EXPECT_EQ(m_pDlg->GetLemmaSignF(nullptr, pBank0, 0, 0, false), L"");
    m_pDlg->m_bDiffCounts = true;
    // Headword, three spaces, two spaces and a star per change, two spaces
    // and a plus per node only on that side.
    EXPECT_EQ(m_pDlg->GetLemmaSignF(&L.d.doc, pBank0, 2, 1, false), L"bank     **  +");
    // With no changes the star group disappears together with its two spaces, which leaves three
    // and two, so five spaces, before the plus. The last argument appends the note in brackets.
    EXPECT_EQ(m_pDlg->GetLemmaSignF(&L.d.doc, pBank0, 0, 1, true), L"bank     +  [ADD. ONLY]");
    delete pBank1;
    delete pBank0;
}

TEST_F(DlgCompare, ColumnTitlesShortenFrom51Characters)
{
    // The leading q differs from the rest, so the expected text shows that the start is cut and
    // the end is kept. Three dots and 47 characters make 50 again.
    const std::wstring s50(50, L'p'), s51 = L"q" + std::wstring(50, L'r');
    EXPECT_EQ(tCompareColumnTitle(s50), s50);
    EXPECT_EQ(tCompareColumnTitle(s51), L"..." + std::wstring(47, L'r'));
    tcCmpDoc L, R;
    Standard(L, R);
    const std::wstring sPath = Save(R, "a-long-enough-name-for-the-header-of-the-list.wqdict");
    Open(L, sPath);
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT);
    m_pDlg->m_pList->GetColumn(1, col);
    // The path depends on the directory the test runs in; below 51 characters the title would not
    // be shortened and the next check would have no meaning.
    ASSERT_GE(sPath.size(), 51u);
    EXPECT_EQ(col.GetText().ToStdWstring(), L"..." + sPath.substr(sPath.size() - 47));
}

TEST_F(DlgCompare, FreshStoreTicksAllNineBoxes)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_NE(m_pDlg->m_apChecks[i], nullptr) << i;
        EXPECT_TRUE(m_pDlg->m_apChecks[i]->GetValue()) << 6219 + i;
    }
}

TEST_F(DlgCompare, ShowFlagRefillsKeepingSelectionSameIDDoesNot)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    Click(2);
    ASSERT_EQ(m_pDlg->m_apSelectedItems.size(), 1u);
    // The item's address is kept to check that a refill reuses the compare items; if they were
    // built anew, the selection would point to deleted ones.
    tsCompareItem* pSelected = m_pDlg->m_apSelectedItems[0];
    EXPECT_EQ(pSelected->pLeft ? std::wstring(static_cast<tcEntry*>(pSelected->pLeft)->GetLemmaSign()) : L"", L"c");
    // The jump to the entry follows AutoSelect.
    EXPECT_EQ(m_Host.m_Section.m_aCalls.back(), L"select " + std::to_wstring(pSelected->pLeft->GetID()));

    auto toggle = [&](int nID, bool bValue) {
        // The boxes are indexed by their ID's distance from the first one, so the IDs must be
        // consecutive and in the array's order.
        wxCheckBox* p = m_pDlg->m_apChecks[nID - ID_CMP_SHOW_ONLYLEFT];
        p->SetValue(bValue);
        // Setting a check box from code sends no event in wxWidgets, so the event a click would
        // cause is built and processed by hand.
        wxCommandEvent e(wxEVT_CHECKBOX, nID);
        e.SetEventObject(p);
        e.SetInt(bValue ? 1 : 0);
        p->GetEventHandler()->ProcessEvent(e);
    };
    toggle(ID_CMP_SHOW_ONLYLEFT, false);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"=b", L"!c", L"+d"}));
    ASSERT_EQ(m_pDlg->m_apSelectedItems.size(), 1u);
    EXPECT_EQ(m_pDlg->m_apSelectedItems[0], pSelected);
    // Without the row for a, the entry c moves from row 2 to row 1; the selection follows the item
    // and not the row number.
    EXPECT_EQ(m_pDlg->m_anSelectedRows[0], 1);
    EXPECT_EQ(m_pDlg->m_pList->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    wxFileConfig* pConfig = g_pConfig;
    EXPECT_FALSE(pConfig->ReadBool(L"/Compare/ShowOnlyInCurrent", true));
    toggle(ID_CMP_SHOW_ONLYLEFT, true);
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_EQ(m_pDlg->m_anSelectedRows, std::vector<int>{2});

    // SameID only saves: the rows stay as they are, other labels and all.
    m_pDlg->m_pList->RowText(0, 0);
    // Overwrites the row text that was just read. A refill would build the label again, so the
    // marker survives only if the rows are left alone.
    m_pDlg->m_pList->m_aRows[0].asText[0] = L"marker";
    toggle(ID_CMP_SAMEID, false);
    EXPECT_EQ(m_pDlg->m_pList->RowText(0, 0), wxString(L"marker"));
    EXPECT_FALSE(m_pDlg->m_bSameID);
    EXPECT_FALSE(pConfig->ReadBool(L"/Compare/SameID", true));

    // Every show flag off: empty list, counts still in the title, no action.
    for (int nID = ID_CMP_SHOW_ONLYLEFT; nID <= ID_CMP_SHOW_SAME; ++nID)
        toggle(nID, false);
    EXPECT_EQ(m_pDlg->m_pList->GetItemCount(), 0);
    // The title counts the results of the comparison and not the visible rows, so hiding every
    // class leaves the total at 4.
    EXPECT_NE(m_pDlg->GetTitle().Find(L"(total 4)"), wxNOT_FOUND);
    for (wxButton* b : {m_pDlg->m_pDeleteButton, m_pDlg->m_pAddButton, m_pDlg->m_pMergeButton,
                        m_pDlg->m_pReplaceButton})
        EXPECT_FALSE(b->IsEnabled());
}

TEST_F(DlgCompare, CtrlASelectsAllWithoutJumpingAndOnePreview)
{
    tcCmpDoc L, R;
    Standard(L, R);
    Open(L, Save(R));
    qtest::PumpEvents(50);
    // Taken after the pending events have run, so a preview still due from opening the dialog is
    // not counted as one caused by the key.
    const int nBuilds = m_pDlg->m_nPreviewBuilds;
    m_Host.m_Section.m_aCalls.clear();
    // The simulator sends a real key press to the window that has the focus, so the list needs it
    // first and the events must run before the key is sent.
    m_pDlg->m_pList->SetFocus();
    qtest::PumpEvents(30);
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    qtest::PumpEvents(150);
    EXPECT_EQ(m_pDlg->m_apSelectedItems.size(), 4u);
    EXPECT_EQ(m_pDlg->m_anSelectedRows, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(m_Host.m_Section.m_aCalls.empty());
    // Selecting four rows can raise several selection events; together they may cost one preview
    // and no jump in the main window.
    EXPECT_EQ(m_pDlg->m_nPreviewBuilds, nBuilds + 1);
    // The jumps are left out without turning the user's AutoSelect setting off for good.
    EXPECT_TRUE(m_pDlg->m_bAutoSelect);
    EXPECT_NE(m_pDlg->GetTitle().Find(L"| Selected: 4"), wxNOT_FOUND) << m_pDlg->GetTitle();
    // Several selected: only Add stays possible.
    EXPECT_TRUE(m_pDlg->m_pAddButton->IsEnabled());
    EXPECT_FALSE(m_pDlg->m_pMergeButton->IsEnabled());
}

TEST_F(DlgCompare, LanguageControlsAndApply)
{
    {
        tcCmpDoc L, R;
        Standard(L, R);
        Open(L, Save(R));
        EXPECT_FALSE(m_pDlg->m_pLeftLanguageList->IsEnabled());
        EXPECT_FALSE(m_pDlg->m_pApplyButton->IsEnabled());
        // The dialog works on L, so it is deleted before the block ends and the documents go.
        delete m_pDlg;
        m_pDlg = nullptr;
    }
    tcCmpDoc L, R;
    Standard(L, R);
    tcLanguage* pSecond = L.d.pRoot->AddLanguage(L"French", 0);
    pSecond->AddChildLast(L.d.Entry(L"d"));
    Open(L, Save(R));
    EXPECT_TRUE(m_pDlg->m_pLeftLanguageList->IsEnabled());
    EXPECT_EQ(m_pDlg->m_pLeftLanguageList->GetItemCount(), 2);
    // Sends the selection event straight to the dialog and returns the state of the Apply button
    // that results.
    auto choose = [&](int nID, long nRow) {
        wxListEvent e(wxEVT_LIST_ITEM_SELECTED, nID);
        e.m_itemIndex = nRow;
        m_pDlg->GetEventHandler()->ProcessEvent(e);
        return m_pDlg->m_pApplyButton->IsEnabled();
    };
    // The steps build on each other. Row 0 on both sides is what is being compared already, so
    // Apply stays off; row 1 on the left differs and turns it on. A row of -1 means no choice and
    // turns it off even though the other side has one.
    struct
    {
        int nID;
        long nRow;
        bool bApply;
    } aSteps[] = {{ID_CMP_LEFT_LANGUAGE, 0, false}, {ID_CMP_RIGHT_LANGUAGE, 0, false},
                  {ID_CMP_LEFT_LANGUAGE, 1, true},  {ID_CMP_LEFT_LANGUAGE, 0, false},
                  {ID_CMP_LEFT_LANGUAGE, -1, false}, {ID_CMP_LEFT_LANGUAGE, 1, true}};
    for (const auto& s : aSteps)
        EXPECT_EQ(choose(s.nID, s.nRow), s.bApply) << s.nID << " " << s.nRow;
    wxCommandEvent apply(wxEVT_BUTTON, ID_CMP_APPLY);
    m_pDlg->GetEventHandler()->ProcessEvent(apply);
    EXPECT_EQ(m_pDlg->m_Engine.m_nSectionLeft, 1);
    // The second left language holds only d, which now equals the right d, while b and c have lost
    // their partners.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"+b", L"+c", L"=d"}));
}

namespace
{
// One situation of opening a document with its own users: who is logged on at the left, what the
// right demands, how a dialog would be answered, and whether a comparison results after how many
// dialogs.
struct tsLogonCase
{
    const char* sName;
    bool bLeftLoggedOn;
    // The left user's own record and this session's log-on with it; null
    // for a copy of the other document's record, logged on without one.
    const wchar_t* sLeftPassword;
    bool bAllowWithoutLogon;
    bool bUser;        // somebody may answer
    const wchar_t* sAnswer; // password typed, null for Cancel
    bool bCompared;
    int nDialogs;
};
}

TEST_F(DlgCompare, LogOnToTheOtherDocument)
{
    // A left log-on is tried on the other document first, and a dialog appears only if that does
    // not fit and somebody may answer. With the password other against pw it does not fit, so one
    // dialog comes up; it is cancelled and nothing is compared. In a batch run only the other
    // document's own permission decides.
    const tsLogonCase aCases[] = {
        {"same credentials", true, nullptr, false, true, nullptr, true, 0},
        {"same password, own record", true, L"pw", false, true, nullptr, true, 0},
        {"same password, own record, batch", true, L"pw", false, false, nullptr, true, 0},
        {"other password, own record", true, L"other", false, true, nullptr, false, 1},
        {"cancel, allowed", false, nullptr, true, true, nullptr, true, 1},
        {"cancel, needed", false, nullptr, false, true, nullptr, false, 1},
        {"right password", false, nullptr, false, true, L"pw", true, 1},
        {"batch, allowed", false, nullptr, true, false, nullptr, true, 0},
        {"batch, needed", false, nullptr, false, false, nullptr, false, 0},
    };
    for (const tsLogonCase& c : aCases)
    {
        tcCmpDoc L, R;
        Standard(L, R);
        // The users are set up before the document is saved, because the dialog sees only what is
        // in the file.
        tcUserManager* pUsersR = R.d.doc.GetUserManager();
        ASSERT_NE(pUsersR, nullptr);
        pUsersR->SetEnabled(true);
        pUsersR->m_bAllowWithoutLogon = c.bAllowWithoutLogon;
        tcUser* pAnn = pUsersR->AddUser(L"ann", L"pw", L"Ann", L"", nullptr);
        tcUser* pAnnLeft = nullptr;
        if (c.bLeftLoggedOn)
        {
            tcUserManager* pUsersL = L.d.doc.GetUserManager();
            pUsersL->SetEnabled(true);
            if (c.sLeftPassword)
            {
                // Salted: the two records never hold the same text.
                pAnnLeft = pUsersL->AddUser(L"ann", c.sLeftPassword, L"Ann", L"", nullptr);
                ASSERT_NE(pAnnLeft->m_sPassword, pAnn->m_sPassword);
                // As the stored texts differ, the match can come only from the password typed for
                // this session, tried against the other record.
                ASSERT_TRUE(pUsersL->Logon(L"ann", c.sLeftPassword));
            }
            else
            {
                // Here no password was typed; ID and stored text are copied from the other record,
                // and these alone must be enough to open the document.
                pAnnLeft = pUsersL->AddUserLoad(pAnn->m_nID, L"ann", pAnn->m_sPassword.c_str(), L"Ann", L"");
                pUsersL->ForceLogon(pAnnLeft);
            }
        }
        const std::wstring sPath = Save(R);
        g_App.SetNoUserInteraction(!c.bUser);
        tPromptSetNoUserInteraction(!c.bUser);
        int nDialogs = 0;
        // Must be in place before the dialog is opened, since the log-on runs while the document
        // is loaded. Dialogs of other kinds are passed over and not counted.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog);
            if (!pLogon)
                return;
            ++nDialogs;
            // Only the first log-on dialog gets the answer. A second one is cancelled, so a
            // refused password ends in a wrong count and not in an endless loop.
            if (c.sAnswer && nDialogs == 1)
            {
                pLogon->m_pUserName->ChangeValue(L"ann");
                pLogon->m_pPassword->ChangeValue(c.sAnswer);
                // What the dialog's OK button does.
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                pLogon->GetEventHandler()->ProcessEvent(ok);
            }
            else
                pLogon->EndModal(wxID_CANCEL);
        });
        Open(L, sPath);
        EXPECT_EQ(m_pDlg->m_pDocRight != nullptr, c.bCompared) << c.sName;
        EXPECT_EQ(m_pDlg->m_apCompareItems.empty(), !c.bCompared) << c.sName;
        EXPECT_EQ(nDialogs, c.nDialogs) << c.sName;
        delete m_pDlg;
        m_pDlg = nullptr;
        qtest::PumpEvents(10);
        // The driver refers to this round's local variables and must be removed before they go out
        // of scope.
        tPromptSetDialogDriver(nullptr);
        // Both switches are global, so they return to the unattended mode for the next test.
        g_App.SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
    }
}
