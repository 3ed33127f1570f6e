// The sorting configuration panel and the sort-method chooser under the
// display, over a document with two test sort plug-ins: rows and button
// states read back from the controls, every handler reached by a button
// event, the chooser, questions, name prompts and file choosers answered
// by the prompt layer's answerers.
#include "options/DlgConfigureSorting.h"
#include "options/DlgSelectSortMethod.h"
#include "options/vkSortMethods.h"

#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStream.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "library/vkLibInit.h"
#include "foundation/vkAppContext.h"

#include "../../support/DocTestSupport.h"
#include "../../support/vkFrameFixture.h"
#include "../../support/CommandDescTestSupport.h"
#include "vkEnglishCatalogue.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The first two ids are registered as plug-ins in SetUp() and withdrawn in TearDown(). The third
// is never registered, so a method created with it has no sort behind it and drives the missing
// plug-in cases.
const _tGUID g_SortCfgForward = tStringToGUID(L"5EED0000000000000000000000050001");
const _tGUID g_SortCfgBackward = tStringToGUID(L"5EED0000000000000000000000050002");
const _tGUID g_SortCfgMissing = tStringToGUID(L"5EED0000000000000000000000050003");

// What the configurable plug-in's dialog does: it always flips the order,
// then answers this.
bool g_bSortCfgAccept = true;
// Counts the calls of ConfigureSortMethod(). Like the flag above it is a global, because the
// registry gets plain creating functions that can carry no pointer to the fixture; SetUp() resets
// both so that no test inherits another's values.
int g_nSortCfgCalls = 0;

// Plain code-unit order, forwards or backwards; the configuration block is
// the direction.
class tcSortCfgTestSort : public tcSort
{
public:
    tcSortCfgTestSort(bool bConfigurable, int nDirection) : m_bConfigurable(bConfigurable), m_nDirection(nDirection) {}
    // std::wcscmp promises only the sign of its result, so the product with the direction is
    // brought down to -1, 0 or 1. For "b" against "c" the forward sort gives -1; with direction -1
    // the product turns positive, the result is 1, and "c" comes first.
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        const int n = std::wcscmp(a, b) * m_nDirection;
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    // Ignores the block it is given, so a new sort keeps the direction its constructor set.
    int InitializeSort(const void*, unsigned) override { return 0; }
    bool CanConfigure() override { return m_bConfigurable; }
    bool ConfigureSortMethod() override
    {
        // The flip comes before the answer. A false answer therefore leaves the sort already
        // changed, and whoever called has to put the old configuration back;
        // ConfigureIsRolledBackWhenThePluginAnswersFalse depends on that.
        ++g_nSortCfgCalls;
        m_nDirection = -m_nDirection;
        return g_bSortCfgAccept;
    }
    // The block is a single 32-bit integer, and ReadCfgBlock() has to read exactly what is written
    // here. Directions 1 and -1 give different bytes, which lets a test notice a changed
    // configuration by comparing blocks.
    void SaveCfgBlock(wxOutputStream* pOut) override { Str_WriteInt32(pOut, m_nDirection); }
    bool ReadCfgBlock(wxInputStream* pIn) override
    {
        m_nDirection = Str_ReadInt32(pIn);
        return true;
    }
    int Direction() const { return m_nDirection; }

private:
    bool m_bConfigurable;
    // Either 1 or -1. Zero would make Cmp() call all strings equal.
    int m_nDirection;
};

// The two plug-ins differ in direction and also in whether they can be configured, so that the
// tests can tell a Configure button closed by the plug-in from one closed for want of a plug-in.
// The caller receives a newly allocated sort.
tcSort* tCreateSortCfgForward() { return new tcSortCfgTestSort(true, 1); }
tcSort* tCreateSortCfgBackward() { return new tcSortCfgTestSort(false, -1); }

std::wstring tSortRowText(wxListCtrl* pList, long nRow, int nColumn)
{
    return pList->GetItemText(nRow, nColumn).ToStdWstring();
}

// Reads the column from top to bottom into a vector, so that one comparison in a test covers the
// number of rows, their order and their texts.
std::vector<std::wstring> tSortColumn(wxListCtrl* pList, int nColumn)
{
    std::vector<std::wstring> a;
    for (long i = 0; i < pList->GetItemCount(); ++i)
        a.push_back(tSortRowText(pList, i, nColumn));
    return a;
}

// Starting from -1 makes the search include the first row. The result is -1 when no row is
// selected, and the tests compare against that value for "no selection".
long tSortSelectedRow(wxListCtrl* pList) { return pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

// A question, message or prompt the panel asked.
struct tsSortPrompt
{
    std::wstring sText;
    std::wstring sTitle;
    // The wx style flags of a question or message; name prompts have none and are stored with 0.
    long nStyle;
};

// Holds the document, the dialog and the scripted answers. A test fills the document, calls
// Open(), then acts through SelectMethod(), SelectSection() and Press(), and checks both the
// controls and the document. Questions and name prompts are collected in m_aAsked in the order
// they come.
class SortingConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves SetUp() here and the test body does not run, but TearDown() still
        // does. That is why TearDown() has to cope with a null dialog, a null document and a
        // registry that may not exist.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        tLibInit();
        qtest::LoadEnglishCatalogueOnce();
        // The order of these two calls matters. Tests expect the forward sort in the last row but
        // one of the plug-in list and the backward sort in the last, however many plug-ins were
        // registered before them.
        g_pSortRegistry->RegisterSortPlugin(g_SortCfgForward, L"Forward test sort", L"Code units, configurable",
                                            tCreateSortCfgForward);
        g_pSortRegistry->RegisterSortPlugin(g_SortCfgBackward, L"Backward test sort", L"Code units reversed",
                                            tCreateSortCfgBackward);
        g_bSortCfgAccept = true;
        g_nSortCfgCalls = 0;
        m_pDoc.reset(new qdoc::tcTestDoc(false));
        // Records the question first and then gives m_nAnswer, so a test can check the wording as
        // well as the effect. The lambda holds this, so it must be taken out before the fixture is
        // destroyed.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int) {
            m_aAsked.push_back({sText, sTitle, nStyle});
            return m_nAnswer;
        });
        // On entry asTexts holds the text the prompt would offer, which is kept in m_asDefaults
        // before it is overwritten. Returning false stands for a cancelled prompt; returning true
        // hands back m_sName, which may be empty.
        tPromptSetTextAnswerer([this](const std::wstring& sMessage, const std::wstring& sCaption,
                                      const std::vector<std::wstring>&, std::vector<std::wstring>& asTexts) {
            m_aAsked.push_back({sMessage, sCaption, 0});
            m_asDefaults.push_back(asTexts.empty() ? std::wstring() : asTexts[0]);
            if (!m_bNameOK)
                return false;
            asTexts.assign(1, m_sName);
            return true;
        });
    }
    void TearDown() override
    {
        // The dialog was given the address of the document, so it goes first and the document only
        // after the hooks are cleared. Deleting is harmless when no dialog was opened or a test
        // has already set the pointer to null.
        delete m_pDlg;
        m_pDlg = nullptr;
        // All hooks and the batch flag are reset here even if a test does so itself: a failed
        // ASSERT leaves the test body early and would otherwise carry its lambdas, with their
        // captured references, into the next test.
        tPromptSetAnswerer(nullptr);
        tPromptSetTextAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        m_pDoc.reset();
        if (g_pSortRegistry)
        {
            // Withdrawn so that the next SetUp() registers them afresh at the end of the list.
            // This follows the release of the document, whose methods use sorts made by these
            // plug-ins.
            g_pSortRegistry->UnregisterSortPlugin(g_SortCfgForward);
            g_pSortRegistry->UnregisterSortPlugin(g_SortCfgBackward);
        }
    }

    tcDocument& Doc() { return m_pDoc->doc; }
    // The id is set before the configuration step, which gets a null block of size 0, so that
    // there is no stored configuration to apply. With g_SortCfgMissing the method still joins the
    // list but has no sort. The document keeps the pointer; tests use the returned one for
    // comparing and must not use it once the method is deleted.
    tcSortMethod* AddMethod(const wchar_t* sName, const _tGUID& id)
    {
        auto* pMethod = new tcSortMethod;
        pMethod->Init(id);
        pMethod->SetName(sName);
        pMethod->InitUsingCfgData(nullptr, 0);
        Doc().AddSortMethod(pMethod);
        return pMethod;
    }
    // Sections with the names given, each holding the same three entries in
    // the order b, c, a.
    void AddSections(const std::vector<std::wstring>& asNames)
    {
        tcDictionary* pRoot = m_pDoc->pRoot;
        // A section is made with the document's first method, so a document
        // without one lends it one meanwhile.
        const bool bLend = Doc().GetNumSortMethods() == 0;
        if (bLend)
            AddMethod(L"Lent", g_SortCfgForward);
        for (const std::wstring& sName : asNames)
        {
            tcLanguage* pSection = pRoot->AddLanguage(sName, 0);
            ASSERT_NE(pSection, nullptr);
            // Cleared before the entries go in, so that they stay in the order b, c, a and no
            // section still refers to the lent method when it is deleted below. A test that wants
            // a section sorted has to set a method itself.
            pSection->SetSortMethod(nullptr);
            for (const wchar_t* s : {L"b", L"c", L"a"})
                pSection->AddChildLast(m_pDoc->Entry(s));
        }
        if (bLend)
            Doc().DeleteSortMethod(0);
    }
    tcLanguage* Section(int n) { return m_pDoc->pRoot->GetLanguage(n); }
    // The entries' lemma signs as the section stores them, not as a control shows them, so a test
    // sees whether a re-sort really moved the entries.
    std::vector<std::wstring> Order(int n)
    {
        std::vector<std::wstring> a;
        for (int i = 0; i < Section(n)->GetNumEntries(); ++i)
            a.push_back(Section(n)->GetEntry(i)->GetLemmaSign());
        return a;
    }

    // Uses Show() and not ShowModal(), so that control returns to the test, which then presses the
    // buttons itself. The dialog has no parent and belongs to the fixture. A test that opens a
    // second one must delete the first beforehand, since m_pDlg is overwritten.
    CSortingConfig* Open()
    {
        m_pDlg = new CDlgConfigureSorting(nullptr, &Doc(), wxSize(620, 440));
        m_pDlg->Show();
        qtest::PumpEvents(20);
        return m_pDlg->m_pPanel;
    }
    // Selects through the list control, so that the panel learns of it by its own selection
    // handling. Setting m_nSelectedSortMethod directly would leave the button states behind.
    void SelectMethod(long nRow)
    {
        m_pDlg->m_pPanel->m_pSortMethodList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    void SelectSection(long nRow)
    {
        m_pDlg->m_pPanel->m_pLanguageList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    void Press(int nID) { qtest::PressButton(m_pDlg->m_pPanel, nID); }
    // The chooser, when it opens, takes the row (-1: keeps its own) and
    // ends with the button.
    void DriveChooser(int nRow, int nButton)
    {
        // The driver stays in place until it is replaced, and dialogs other than the chooser are
        // passed over. Title and initial row are read before the row is picked, because picking
        // one changes m_nSelected; the button comes last since it ends the dialog.
        tPromptSetDialogDriver([this, nRow, nButton](wxDialog* p) {
            auto* pChooser = dynamic_cast<CDlgSelectSortMethod*>(p);
            if (!pChooser)
                return;
            m_nChooserMode = pChooser->GetTitle().ToStdWstring();
            m_nChooserInitial = pChooser->m_nSelected;
            if (nRow >= 0)
                pChooser->m_pList->SetItemState(nRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            qtest::PressButton(p, nButton);
        });
    }
    bool Changed() const { return m_pDoc->doc.m_bSortingChanged; }
    // Two separate marks are cleared. Choosing a method sets both, while a plain re-sort makes the
    // document dirty without touching m_bSortingChanged, so tests need to start with both down.
    void ClearChanged()
    {
        m_pDoc->doc.m_bSortingChanged = false;
        m_pDoc->doc.ClearDirty();
    }

    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
    CDlgConfigureSorting* m_pDlg = nullptr;
    std::vector<tsSortPrompt> m_aAsked;
    std::vector<std::wstring> m_asDefaults;
    int m_nAnswer = wxYES;
    bool m_bNameOK = true;
    std::wstring m_sName;
    // Holds the chooser's title, not a number. The title tells the modes apart, because the list
    // of plug-ins and the list of the document's methods have different ones.
    std::wstring m_nChooserMode;
    // Starts at -2, which is neither a row nor the -1 for "no row", so a chooser that never opened
    // cannot pass for one that did.
    int m_nChooserInitial = -2;
};
}  // namespace

// ---------------------------------------------------------------------------
// The chooser

TEST_F(SortingConfig, ChooserListsPluginsInModeTwoAndTheDocumentsMethodsInEveryOtherMode)
{
    // The method without a plug-in stands between two that have one, so the empty cells must
    // appear in its own row and the third row must still show the right plug-in.
    AddMethod(L"Alpha", g_SortCfgForward);
    AddMethod(L"Lost", g_SortCfgMissing);
    AddMethod(L"Gamma", g_SortCfgBackward);
    struct
    {
        int nMode;
        bool bPlugins;
    } aCases[] = {{0, false}, {1, false}, {2, true}, {3, false}};
    for (const auto& c : aCases)
    {
        CDlgSelectSortMethod dlg(&Doc(), nullptr, c.nMode, -1);
        if (c.bPlugins)
        {
            EXPECT_EQ(dlg.GetTitle(), tLocText("SORTPLUGINS_TITLE")) << c.nMode;
            EXPECT_EQ(dlg.m_pList->GetColumnCount(), 2) << c.nMode;
            ASSERT_EQ(unsigned(dlg.m_pList->GetItemCount()), g_pSortRegistry->GetNumSortPlugins());
            // Other plug-ins may be registered ahead of the test ones, so rows are counted from
            // the end. With five plug-ins, the forward sort would be in row 3 and the backward one
            // in row 4.
            const long nLast = dlg.m_pList->GetItemCount() - 1;
            EXPECT_EQ(tSortRowText(dlg.m_pList, nLast - 1, 0), L"Forward test sort");
            EXPECT_EQ(tSortRowText(dlg.m_pList, nLast, 1), L"Code units reversed");
        }
        else
        {
            EXPECT_EQ(dlg.GetTitle(), tLocText("SORTMETHODS_TITLE")) << c.nMode;
            EXPECT_EQ(dlg.m_pList->GetColumnCount(), 3) << c.nMode;
            EXPECT_EQ(tSortColumn(dlg.m_pList, 0), (std::vector<std::wstring>{L"(1) Alpha", L"(2) Lost", L"(3) Gamma"}));
            // The unregistered plug-in leaves both of its columns empty.
            EXPECT_EQ(tSortColumn(dlg.m_pList, 1),
                      (std::vector<std::wstring>{L"Forward test sort", L"", L"Backward test sort"}));
            EXPECT_EQ(tSortColumn(dlg.m_pList, 2), (std::vector<std::wstring>{L"Code units, configurable", L"", L"Code units reversed"}));
        }
        // The dialog was created with -1 as the initial row, and that leads to the first row in
        // both kinds of list.
        EXPECT_EQ(dlg.m_nSelected, 0) << c.nMode;
        EXPECT_EQ(tSortSelectedRow(dlg.m_pList), 0) << c.nMode;
    }
}

TEST_F(SortingConfig, ChooserInitialRowOKCancelAndClose)
{
    AddMethod(L"Alpha", g_SortCfgForward);
    AddMethod(L"Beta", g_SortCfgBackward);
    AddMethod(L"Gamma", g_SortCfgForward);
    {
        // An initial row past the end selects nothing.
        CDlgSelectSortMethod dlg(&Doc(), nullptr, 1, 3);
        EXPECT_EQ(dlg.m_nSelected, -1);
        EXPECT_EQ(tSortSelectedRow(dlg.m_pList), -1);
    }
    // An initial row of -1 turns into 0, and a picked row replaces the initial one. The fourth
    // case picks row 2 and cancels: m_nSelected is still 2 afterwards, so a caller has to go by
    // the result of ShowModal() before using the row.
    struct
    {
        int nInitial;
        int nPick;  // -1: none
        int nButton;
        int nResult;
        int nSelected;
    } aCases[] = {
        {-1, -1, wxID_OK, wxID_OK, 0},
        {2, -1, wxID_OK, wxID_OK, 2},
        {0, 1, wxID_OK, wxID_OK, 1},
        {0, 2, wxID_CANCEL, wxID_CANCEL, 2},
        {1, -1, 0, wxID_CANCEL, 1},  // 0: closed by the window's close box
    };
    for (const auto& c : aCases)
    {
        CDlgSelectSortMethod dlg(&Doc(), nullptr, 1, c.nInitial, L"Own help");
        // Has to be set before ShowModal(), which does not return until the dialog is ended. It
        // captures this round's dialog and case by reference, and so is replaced in each round.
        tPromptSetDialogDriver([&](wxDialog* p) {
            if (c.nPick >= 0)
                dlg.m_pList->SetItemState(c.nPick, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (c.nButton)
                qtest::PressButton(p, c.nButton);
            else
                p->Close();
        });
        EXPECT_EQ(dlg.ShowModal(), c.nResult) << c.nInitial << " " << c.nPick;
        EXPECT_EQ(dlg.m_nSelected, c.nSelected) << c.nInitial << " " << c.nPick;
    }
}

TEST_F(SortingConfig, ChooserOverAnEmptyListHasNoChoice)
{
    // Row 0 is already past the end of an empty list, so the same rule applies as for row 3 of
    // three: nothing is selected.
    CDlgSelectSortMethod dlg(&Doc(), nullptr, 1, 0);
    EXPECT_EQ(dlg.m_pList->GetItemCount(), 0);
    EXPECT_EQ(dlg.m_nSelected, -1);
}

// ---------------------------------------------------------------------------
// Rows and button states

TEST_F(SortingConfig, RowsShowNumbersPluginsAndSectionMethods)
{
    tcSortMethod* pAlpha = AddMethod(L"Alpha", g_SortCfgForward);
    AddMethod(L"Lost", g_SortCfgMissing);
    AddSections({L"Cymraeg", L"", L"English"});
    Section(0)->SetSortMethod(pAlpha);
    CSortingConfig* p = Open();
    // Runs only when the environment variable names a folder. The longer pumping gives the window
    // time to be painted before the picture is taken.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/sortingconfig.png").c_str());
    }
    EXPECT_EQ(m_pDlg->GetTitle(), tLocText("SORTING_TITLE"));
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 0), (std::vector<std::wstring>{L"(1) Alpha", L"(2) Lost"}));
    // The panel marks a missing plug-in with "?" in the name column, where the chooser leaves that
    // cell empty. The dash in the lower list serves two purposes: in the first column for a
    // section without a name, in the second for a section without a method.
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 1), (std::vector<std::wstring>{L"Forward test sort", L"?"}));
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 2), (std::vector<std::wstring>{L"Code units, configurable", L""}));
    EXPECT_EQ(tSortColumn(p->m_pLanguageList, 0), (std::vector<std::wstring>{L"Cymraeg", L"-", L"English"}));
    EXPECT_EQ(tSortColumn(p->m_pLanguageList, 1), (std::vector<std::wstring>{L"(1) Alpha", L"-", L"-"}));
    EXPECT_EQ(p->m_nSelectedSortMethod, 0);
    EXPECT_EQ(p->m_nSelectedLanguage, 0);
    EXPECT_EQ(tSortSelectedRow(p->m_pSortMethodList), 0);
    EXPECT_EQ(tSortSelectedRow(p->m_pLanguageList), 0);
    EXPECT_EQ(p->m_pBtnNoSort->GetLabel(), L"No auto-sorting");
}

TEST_F(SortingConfig, ButtonStatesFollowTheSelections)
{
    // Select is closed when the section already has the one method there is, so nothing else could
    // be chosen. No-sort needs a section that has a method, and Delete needs more than one method.
    // Configure and Save go together here: open for the configurable forward sort, closed both for
    // the backward sort, which cannot be configured, and for a method without a plug-in.
    struct
    {
        const char* sCase;
        std::vector<_tGUID> aMethods;
        int nSectionMethod;  // -1: none
        long nMethodRow;
        bool bSelect, bNoSort, bRename, bDelete, bConfigure;
    } aCases[] = {
        {"one method, section without", {g_SortCfgForward}, -1, 0, true, false, true, false, true},
        {"one method, section with it", {g_SortCfgForward}, 0, 0, false, true, true, false, true},
        {"two methods", {g_SortCfgForward, g_SortCfgBackward}, 0, 1, true, true, true, true, false},
        {"unregistered plug-in", {g_SortCfgForward, g_SortCfgMissing}, 1, 1, true, true, true, true, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        // A new document for each case, because the methods of the case before would change the
        // counts the buttons depend on. The old dialog is already gone by now, deleted at the end
        // of the previous round.
        m_pDoc.reset(new qdoc::tcTestDoc(false));
        for (size_t i = 0; i < c.aMethods.size(); ++i)
            AddMethod((L"M" + std::to_wstring(i)).c_str(), c.aMethods[i]);
        AddSections({L"S"});
        if (c.nSectionMethod >= 0)
            Section(0)->SetSortMethod(Doc().GetSortMethod(c.nSectionMethod));
        CSortingConfig* p = Open();
        // The section needs no selecting, since opening the panel selects its first row. The
        // method row is chosen per case.
        SelectMethod(c.nMethodRow);
        EXPECT_EQ(p->m_nSelectedSortMethod, c.nMethodRow);
        EXPECT_EQ(p->m_pBtnSelect->IsEnabled(), c.bSelect);
        EXPECT_EQ(p->m_pBtnNoSort->IsEnabled(), c.bNoSort);
        EXPECT_TRUE(p->m_pBtnResort->IsEnabled());
        EXPECT_EQ(p->m_pBtnRename->IsEnabled(), c.bRename);
        EXPECT_EQ(p->m_pBtnDelete->IsEnabled(), c.bDelete);
        EXPECT_EQ(p->m_pBtnConfigure->IsEnabled(), c.bConfigure);
        EXPECT_EQ(p->m_pBtnSave->IsEnabled(), c.bConfigure);
        EXPECT_TRUE(p->m_pBtnLoad->IsEnabled());
        EXPECT_TRUE(p->m_pBtnAdd->IsEnabled());
        // Deleted within the loop because the next round replaces the document this dialog points
        // to, and because Open() would overwrite the pointer.
        delete m_pDlg;
        m_pDlg = nullptr;
    }
}

TEST_F(SortingConfig, WithoutMethodsOnlyAddAndLoadAct)
{
    // AddSections() lends the document a method and takes it away again, so the panel opens on two
    // sections and no methods at all.
    AddSections({L"One", L"Two"});
    CSortingConfig* p = Open();
    EXPECT_EQ(p->m_pSortMethodList->GetItemCount(), 0);
    EXPECT_EQ(p->m_nSelectedSortMethod, -1);
    for (wxButton* pButton : {p->m_pBtnRename, p->m_pBtnDelete, p->m_pBtnConfigure, p->m_pBtnSave})
        EXPECT_FALSE(pButton->IsEnabled()) << pButton->GetLabel();
    EXPECT_TRUE(p->m_pBtnAdd->IsEnabled());
    EXPECT_TRUE(p->m_pBtnLoad->IsEnabled());
    for (long nRow : {0L, 1L})
    {
        SelectSection(nRow);
        EXPECT_FALSE(p->m_pBtnSelect->IsEnabled()) << nRow;
    }
    // Even reached, the handlers find nothing to act on.
    for (int nID : {ID_SORTCFG_RENAME, ID_SORTCFG_DELETE, ID_SORTCFG_CONFIGURE, ID_SORTCFG_SAVE})
        Press(nID);
    // Name prompts are recorded in the same list as questions, so an empty list shows that neither
    // kind came up.
    EXPECT_TRUE(m_aAsked.empty());
    EXPECT_FALSE(Changed());
    EXPECT_EQ(Doc().GetNumSortMethods(), 0);
}

TEST_F(SortingConfig, WithoutSectionsTheSectionButtonsAreClosed)
{
    // A method is present, so the missing section alone must close the buttons, including Re-sort,
    // which stays open in all cases of the button table above.
    AddMethod(L"Alpha", g_SortCfgForward);
    CSortingConfig* p = Open();
    EXPECT_EQ(p->m_pLanguageList->GetItemCount(), 0);
    for (wxButton* pButton : {p->m_pBtnSelect, p->m_pBtnNoSort, p->m_pBtnResort})
        EXPECT_FALSE(pButton->IsEnabled()) << pButton->GetLabel();
}

// ---------------------------------------------------------------------------
// Section handlers

TEST_F(SortingConfig, ChoosingAMethodResortsTheSectionAndMarksTheDocument)
{
    tcSortMethod* pForward = AddMethod(L"Forward", g_SortCfgForward);
    tcSortMethod* pBackward = AddMethod(L"Backward", g_SortCfgBackward);
    AddSections({L"One", L"Two"});
    Section(1)->SetSortMethod(pForward);
    CSortingConfig* p = Open();
    SelectSection(1);

    // Cancel changes nothing; the chooser started on the section's method.
    DriveChooser(1, wxID_CANCEL);
    // Row 1 was picked before Cancel, so the chooser's m_nSelected already points at the backward
    // sort. That the section keeps its method shows that the panel goes by the button and not by
    // the row.
    Press(ID_SORTCFG_SELECT);
    EXPECT_EQ(m_nChooserInitial, 0);
    EXPECT_EQ(m_nChooserMode, tLocText("SORTMETHODS_TITLE"));
    EXPECT_EQ(Section(1)->GetSectionSortMethod(), pForward);
    EXPECT_FALSE(Changed());
    EXPECT_FALSE(Doc().IsDirty());

    DriveChooser(1, wxID_OK);
    Press(ID_SORTCFG_SELECT);
    EXPECT_EQ(Section(1)->GetSectionSortMethod(), pBackward);
    // The entries began as b, c, a. Reversed order gives c, b, a, so the section was sorted again
    // with the new method and not just assigned to it.
    EXPECT_EQ(Order(1), (std::vector<std::wstring>{L"c", L"b", L"a"}));
    EXPECT_EQ(tSortRowText(p->m_pLanguageList, 1, 1), L"(2) Backward");
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(Doc().IsDirty());
    EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"b", L"c", L"a"})) << "the other section is left alone";

    // A section without a method starts the chooser on the first row.
    SelectSection(0);
    // With -1 the driver leaves the chooser's own row alone. The section has no method, so that
    // row is 0, the forward sort, and OK turns b, c, a into a, b, c.
    DriveChooser(-1, wxID_OK);
    Press(ID_SORTCFG_SELECT);
    EXPECT_EQ(m_nChooserInitial, 0);
    EXPECT_EQ(Section(0)->GetSectionSortMethod(), pForward);
    EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST_F(SortingConfig, NoSortAndResortAskWithAUserAndNotInABatchRun)
{
    tcSortMethod* pBackward = AddMethod(L"Backward", g_SortCfgBackward);
    AddMethod(L"Forward", g_SortCfgForward);
    AddSections({L"One"});
    Section(0)->SetSortMethod(pBackward);
    CSortingConfig* p = Open();
    const std::wstring sNoSortQuestion = L"Are you sure you want to disable auto-sorting of entries for this section?";

    // The third case runs without a user while the answerer is set to No. No question is recorded
    // and the action still happens, so the question is skipped rather than answered.
    struct
    {
        bool bBatch;
        int nAnswer;
        bool bActs;
        size_t nQuestions;
    } aCases[] = {{false, wxNO, false, 1}, {false, wxYES, true, 1}, {true, wxNO, true, 0}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.bBatch) + " " + std::to_string(c.nAnswer));
        // A round that acted has taken the method away, so it is put back here. This changes the
        // section without the panel knowing, hence the refresh of its list; the marks are cleared
        // last so that none of this preparation counts as a change.
        Section(0)->SetSortMethod(pBackward);
        p->RefreshLanguageList();
        ClearChanged();
        m_aAsked.clear();
        m_nAnswer = c.nAnswer;
        tPromptSetNoUserInteraction(c.bBatch);
        Press(ID_SORTCFG_NOSORT);
        ASSERT_EQ(m_aAsked.size(), c.nQuestions);
        if (c.nQuestions)
        {
            EXPECT_EQ(m_aAsked[0].sText, sNoSortQuestion);
            EXPECT_EQ(m_aAsked[0].sTitle, tLocText("MESSAGETITLE_CONFIRM"));
            // No is the preselected button, so confirming without reading does not switch sorting
            // off.
            EXPECT_TRUE(m_aAsked[0].nStyle & wxNO_DEFAULT);
        }
        EXPECT_EQ(Section(0)->GetSectionSortMethod() == nullptr, c.bActs);
        EXPECT_EQ(Changed(), c.bActs);
        EXPECT_EQ(tSortRowText(p->m_pLanguageList, 0, 1), c.bActs ? L"-" : L"(1) Backward");
        EXPECT_EQ(p->m_pBtnNoSort->IsEnabled(), !c.bActs);
        tPromptSetNoUserInteraction(false);
    }

    // Re-sorting a section without a method keeps the order yet marks the
    // document and reports the time.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE("resort " + std::to_string(c.bBatch) + " " + std::to_string(c.nAnswer));
        ClearChanged();
        m_aAsked.clear();
        m_nAnswer = c.nAnswer;
        tPromptSetNoUserInteraction(c.bBatch);
        // The time is reported to the log and not in a message, so the log is captured around the
        // button press. The line is expected only in the rounds where the re-sort took place.
        const std::string sLog = tCaptureLog([&] { Press(ID_SORTCFG_RESORT); });
        ASSERT_EQ(m_aAsked.size(), c.nQuestions);
        if (c.nQuestions)
        {
            EXPECT_EQ(m_aAsked[0].sText, L"Re-sort entries?");
        }
        EXPECT_EQ(Doc().IsDirty(), c.bActs);
        EXPECT_FALSE(Changed());
        EXPECT_EQ(sLog.find("INFO: Resort took ") != std::string::npos, c.bActs) << sLog;
        // The last round of the loop above left the section without a method, so there is no order
        // to apply and the entries stay b, c, a.
        EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"b", L"c", L"a"}));
        tPromptSetNoUserInteraction(false);
    }
}

// ---------------------------------------------------------------------------
// Method handlers

TEST_F(SortingConfig, AddTakesAPluginAndAName)
{
    AddMethod(L"Forward", g_SortCfgForward);
    AddSections({L"One"});
    CSortingConfig* p = Open();
    // The backward sort was registered last, so it has the last row of the chooser's plug-in list.
    const long nBackwardRow = long(g_pSortRegistry->GetNumSortPlugins()) - 1;

    // Cancelling either step adds nothing. An empty name and a name already used by another method
    // are both accepted, since methods are told apart by their number.
    struct
    {
        const char* sCase;
        int nButton;
        bool bNameOK;
        std::wstring sName;
        bool bAdds;
    } aCases[] = {
        {"chooser cancelled", wxID_CANCEL, true, L"x", false},
        {"name cancelled", wxID_OK, false, L"x", false},
        {"empty name", wxID_OK, true, L"", true},
        {"name in use", wxID_OK, true, L"Forward", true},
    };
    // Begins at 1 for the method already there and follows the expected total: the two cancelled
    // cases leave it at 1, the empty name makes it 2 and the name in use makes it 3.
    int nCount = 1;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        ClearChanged();
        m_asDefaults.clear();
        m_bNameOK = c.bNameOK;
        m_sName = c.sName;
        DriveChooser(int(nBackwardRow), c.nButton);
        Press(ID_SORTCFG_ADD);
        EXPECT_EQ(m_nChooserMode, tLocText("SORTPLUGINS_TITLE"));
        EXPECT_EQ(m_nChooserInitial, 0);
        if (c.nButton == wxID_OK)
        {
            // The name prompt offers the chosen plug-in's name. A cancelled chooser is left out of
            // this check because the prompt belongs to the step after it.
            EXPECT_EQ(m_asDefaults, (std::vector<std::wstring>{L"Backward test sort"}));
        }
        if (c.bAdds)
            ++nCount;
        ASSERT_EQ(Doc().GetNumSortMethods(), nCount);
        EXPECT_EQ(p->m_pSortMethodList->GetItemCount(), nCount);
        EXPECT_EQ(Changed(), c.bAdds);
        if (!c.bAdds)
            continue;
        // New methods are appended, so the newest has index nCount - 1 and is shown with the
        // number nCount. It also becomes the selected row.
        tcSortMethod* pNew = Doc().GetSortMethod(nCount - 1);
        EXPECT_TRUE(tGUIDsEqual(pNew->GetID(), g_SortCfgBackward));
        EXPECT_STREQ(pNew->GetName(), c.sName.c_str());
        EXPECT_NE(pNew->GetSort(), nullptr);
        EXPECT_EQ(tSortRowText(p->m_pSortMethodList, nCount - 1, 0), L"(" + std::to_wstring(nCount) + L") " + c.sName);
        EXPECT_EQ(tSortRowText(p->m_pSortMethodList, nCount - 1, 1), L"Backward test sort");
        EXPECT_EQ(tSortSelectedRow(p->m_pSortMethodList), nCount - 1);
        EXPECT_EQ(p->m_nSelectedSortMethod, nCount - 1);
    }
    // Two methods now: the section may choose.
    EXPECT_TRUE(p->m_pBtnSelect->IsEnabled());
}

TEST_F(SortingConfig, RenameToEmptyShowsOnlyTheNumber)
{
    tcSortMethod* pForward = AddMethod(L"Forward", g_SortCfgForward);
    AddSections({L"One"});
    Section(0)->SetSortMethod(pForward);
    CSortingConfig* p = Open();

    m_bNameOK = false;
    Press(ID_SORTCFG_RENAME);
    EXPECT_STREQ(pForward->GetName(), L"Forward");
    EXPECT_FALSE(Changed());
    // The prompt offers the method's present name. Cancelling it leaves both the name and the
    // change mark as they were.
    EXPECT_EQ(m_asDefaults, (std::vector<std::wstring>{L"Forward"}));

    m_bNameOK = true;
    // An empty text confirmed with OK is a valid name, unlike a cancelled prompt. The label then
    // ends after the number and its space, and the section list has to be refreshed too, because
    // it shows the same label.
    m_sName = L"";
    Press(ID_SORTCFG_RENAME);
    EXPECT_STREQ(pForward->GetName(), L"");
    EXPECT_EQ(tSortRowText(p->m_pSortMethodList, 0, 0), L"(1) ");
    EXPECT_EQ(tSortRowText(p->m_pLanguageList, 0, 1), L"(1) ");
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(Doc().IsDirty());
    EXPECT_EQ(p->m_nSelectedLanguage, 0) << "the section row stays selected";
}

TEST_F(SortingConfig, DeleteKeepsOneMethodWithAPlugin)
{
    AddMethod(L"Forward", g_SortCfgForward);
    AddMethod(L"Lost", g_SortCfgMissing);
    AddSections({L"One"});
    CSortingConfig* p = Open();

    SelectMethod(0);
    Press(ID_SORTCFG_DELETE);
    // Exactly one prompt, and it is the notice that one method must stay. The refusal comes in
    // place of the confirmation, so the waiting answer Yes has no effect.
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].sText, tLocText("SORTMETHOD_NEED_ONE"));
    EXPECT_EQ(m_aAsked[0].sTitle, tLocText("MESSAGETITLE_INFO"));
    EXPECT_EQ(Doc().GetNumSortMethods(), 2);
    EXPECT_FALSE(Changed());

    // The method whose plug-in is missing can go.
    m_aAsked.clear();
    SelectMethod(1);
    Press(ID_SORTCFG_DELETE);
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].sText, tLocText("SORTMETHOD_DELETE_ARE_YOU_SURE"));
    EXPECT_TRUE(m_aAsked[0].nStyle & wxICON_EXCLAMATION);
    EXPECT_EQ(Doc().GetNumSortMethods(), 1);
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 0), (std::vector<std::wstring>{L"(1) Forward"}));
    // Deleting leaves no method selected. A test or handler that goes on needs a new selection
    // first, as made below.
    EXPECT_EQ(p->m_nSelectedSortMethod, -1);
    EXPECT_TRUE(Changed());

    // The only method left: selecting it closes Delete.
    SelectMethod(0);
    EXPECT_FALSE(p->m_pBtnDelete->IsEnabled());
}

TEST_F(SortingConfig, DeletingAMethodMovesItsSectionsAndRenumbers)
{
    // The method without a plug-in comes first on purpose: a replacement taken simply as the first
    // other method would be this one, and the sections would end up without a usable sort.
    AddMethod(L"Lost", g_SortCfgMissing);
    tcSortMethod* pForward = AddMethod(L"Forward", g_SortCfgForward);
    tcSortMethod* pBackward = AddMethod(L"Backward", g_SortCfgBackward);
    AddMethod(L"Last", g_SortCfgBackward);
    AddSections({L"One", L"Two", L"Three"});
    Section(0)->SetSortMethod(pBackward);
    Section(1)->SetSortMethod(pForward);
    Section(2)->SetSortMethod(pBackward);
    CSortingConfig* p = Open();
    SelectSection(2);

    // No keeps everything.
    m_nAnswer = wxNO;
    SelectMethod(2);
    Press(ID_SORTCFG_DELETE);
    EXPECT_EQ(Doc().GetNumSortMethods(), 4);

    m_nAnswer = wxYES;
    // The row is still selected after the answer No, so the same button press now deletes the
    // backward sort in row 2.
    Press(ID_SORTCFG_DELETE);
    ASSERT_EQ(Doc().GetNumSortMethods(), 3);
    // The first other method with a plug-in, not the one without.
    EXPECT_EQ(Section(0)->GetSectionSortMethod(), pForward);
    EXPECT_EQ(Section(2)->GetSectionSortMethod(), pForward);
    EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(Order(2), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    // The numbers are positions in the list. With the third of four methods gone, the first two
    // keep their numbers and "Last" moves from (4) to (3).
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 0), (std::vector<std::wstring>{L"(1) Lost", L"(2) Forward", L"(3) Last"}));
    EXPECT_EQ(tSortColumn(p->m_pLanguageList, 1), (std::vector<std::wstring>{L"(2) Forward", L"(2) Forward", L"(2) Forward"}));
    EXPECT_EQ(p->m_nSelectedSortMethod, -1);
    // The section list was filled again with the new labels, and the row selected before the
    // deletion must still be the selected one.
    EXPECT_EQ(p->m_nSelectedLanguage, 2);
    EXPECT_TRUE(Changed());
}

TEST_F(SortingConfig, DeletingWithoutAReplacementLeavesSectionsUnsorted)
{
    // Neither method has a plug-in, so the rule that one usable method must remain does not
    // prevent this deletion. The sections are left with no method at all instead of being moved to
    // the other one, and their entries are not reordered.
    tcSortMethod* pLost = AddMethod(L"Lost", g_SortCfgMissing);
    AddMethod(L"Also lost", g_SortCfgMissing);
    AddSections({L"One", L"Two"});
    Section(0)->SetSortMethod(pLost);
    Section(1)->SetSortMethod(pLost);
    CSortingConfig* p = Open();
    SelectMethod(0);
    Press(ID_SORTCFG_DELETE);
    ASSERT_EQ(Doc().GetNumSortMethods(), 1);
    EXPECT_EQ(Section(0)->GetSectionSortMethod(), nullptr);
    EXPECT_EQ(Section(1)->GetSectionSortMethod(), nullptr);
    EXPECT_EQ(Order(1), (std::vector<std::wstring>{L"b", L"c", L"a"}));
    EXPECT_EQ(tSortColumn(p->m_pLanguageList, 1), (std::vector<std::wstring>{L"-", L"-"}));
}

TEST_F(SortingConfig, DeleteStillAsksInABatchRun)
{
    // Both methods have plug-ins, so deleting one would leave a usable method. The count of two at
    // the end therefore comes from the unanswered question and not from the refusal.
    AddMethod(L"Forward", g_SortCfgForward);
    AddMethod(L"Backward", g_SortCfgBackward);
    Open();
    SelectMethod(1);
    tPromptSetNoUserInteraction(true);
    // Unlike switching sorting off or re-sorting, which go ahead without asking in a batch run,
    // deleting still reaches its question, and the log is where that shows.
    const std::string sLog = tCaptureLog([&] { Press(ID_SORTCFG_DELETE); });
    tPromptSetNoUserInteraction(false);
    // Without a user the question answers its default, No.
    EXPECT_NE(sLog.find("MSG:"), std::string::npos) << sLog;
    EXPECT_EQ(Doc().GetNumSortMethods(), 2);
}

TEST_F(SortingConfig, ConfigureIsRolledBackWhenThePluginAnswersFalse)
{
    tcSortMethod* pForward = AddMethod(L"Forward", g_SortCfgForward);
    AddSections({L"One"});
    Section(0)->SetSortMethod(pForward);
    // Setting a method does not reorder the entries by itself, so they are sorted here to start
    // from a, b, c. Otherwise an unchanged order after the rejected configuration would prove
    // nothing.
    Section(0)->ResortEntries(false, false, false);
    // The cast holds because the forward plug-in's creating function makes this type. The pointer
    // is used again after both button presses, so configuring and undoing must work on this same
    // object and not replace it.
    auto* pSort = static_cast<tcSortCfgTestSort*>(pForward->GetSort());
    // Copies the bytes instead of keeping the pointer, because the method's stored block is
    // expected to change when the configuration is accepted.
    const std::vector<unsigned char> aBlock(static_cast<const unsigned char*>(pForward->GetCfgData()),
                                            static_cast<const unsigned char*>(pForward->GetCfgData()) +
                                                pForward->GetCfgSize());
    Open();

    g_bSortCfgAccept = false;
    Press(ID_SORTCFG_CONFIGURE);
    // One call shows that the plug-in's dialog really ran. Its direction went from 1 to -1 and has
    // to be back at 1, and the section must still be in forward order.
    EXPECT_EQ(g_nSortCfgCalls, 1);
    EXPECT_EQ(pSort->Direction(), 1) << "the change the dialog made is undone";
    EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_FALSE(Changed());

    g_bSortCfgAccept = true;
    Press(ID_SORTCFG_CONFIGURE);
    // This time the flip from 1 to -1 is kept, the section using the method is sorted again as c,
    // b, a, and the document is marked.
    EXPECT_EQ(pSort->Direction(), -1);
    EXPECT_EQ(Order(0), (std::vector<std::wstring>{L"c", L"b", L"a"}));
    EXPECT_TRUE(Changed());
    const std::vector<unsigned char> aNow(static_cast<const unsigned char*>(pForward->GetCfgData()),
                                          static_cast<const unsigned char*>(pForward->GetCfgData()) +
                                              pForward->GetCfgSize());
    EXPECT_NE(aNow, aBlock) << "the stored block follows the accepted configuration";
}

// The Lua sort's script box belongs to the sorting dialog, so that a window
// manager shows it over that modal dialog rather than behind it, out of the
// user's reach; left with Cancel, the script stays.
TEST_F(SortingConfig, TheScriptBoxComesOverTheDialog)
{
    const std::wstring sScript = L"function main(a, b) return 0 end";
    // Assembled by hand and not with AddMethod(), since the sort needs its script before it is
    // handed to the method with SetSort().
    auto* pMethod = new tcSortMethod;
    auto* pLua = new tcSortLua;
    pLua->SetScript(sScript);
    pMethod->SetSort(pLua);
    pMethod->SetName(L"Script");
    Doc().AddSortMethod(pMethod);
    CSortingConfig* p = Open();
    SelectMethod(0);
    ASSERT_TRUE(p->m_pBtnConfigure->IsEnabled());
    // The fixture's text answerer would reply in place of the script box. Without it a real dialog
    // opens and reaches the driver below, which can then look at its parent.
    tPromptSetTextAnswerer(nullptr);
    std::vector<wxWindow*> aOwners;
    tPromptSetDialogDriver([&](wxDialog* pBox) {
        // The box's parent may be a control inside a window, so the search goes up to the
        // top-level window. A box without a parent is recorded as null, which fails the comparison
        // below.
        aOwners.push_back(pBox->GetParent() ? wxGetTopLevelParent(pBox->GetParent()) : nullptr);
        pBox->EndModal(wxID_CANCEL);
    });
    Press(ID_SORTCFG_CONFIGURE);
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(aOwners, std::vector<wxWindow*>{m_pDlg});
    EXPECT_EQ(pLua->GetScript(), sScript);
    EXPECT_EQ(tcSortConfigureOwner::Get(), nullptr) << "the owner ends with the handler";
    EXPECT_FALSE(Changed());
}

TEST_F(SortingConfig, SaveAndLoadThroughTheFileChooserAndABrokenFileIsReported)
{
    AddMethod(L"Forward", g_SortCfgForward);
    AddSections({L"One"});
    CSortingConfig* p = Open();
    const std::string sDir = qtest::MakeTempDir("sortfiles");
    const std::wstring sFile = wxString::FromUTF8(sDir + "/mine.wqsort").ToStdWstring();
    const std::wstring sBroken = wxString::FromUTF8(sDir + "/broken.wqsort").ToStdWstring();
    // The length is given explicitly because the literal contains zero bytes; without it the
    // string would end at the first of them.
    qtest::WriteFile(sDir + "/broken.wqsort", std::string("\xAA\xBA\xEE\xFE\x01\x00\x00\x00", 8));

    std::vector<tsPromptFileRequest> aRequests;
    std::wstring sAnswer;
    // Stands in for the file chooser. An empty sAnswer means cancelled, and since the variable is
    // captured by reference, the test steers later button presses just by assigning a new path.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) {
        aRequests.push_back(request);
        if (sAnswer.empty())
            return false;
        aPaths.assign(1, sAnswer);
        return true;
    });

    // Cancelled choosers do nothing.
    Press(ID_SORTCFG_SAVE);
    Press(ID_SORTCFG_LOAD);
    ASSERT_EQ(aRequests.size(), 2u);
    EXPECT_EQ(aRequests[0].eKind, tePromptFileKind::Save);
    EXPECT_EQ(aRequests[1].eKind, tePromptFileKind::Open);
    EXPECT_EQ(aRequests[0].sWildcard, tLocText("FILETYPE_SORT") + L" (*.wqsort)|*.wqsort");
    EXPECT_EQ(aRequests[0].sWildcard, aRequests[1].sWildcard);
    EXPECT_EQ(Doc().GetNumSortMethods(), 1);

    sAnswer = sFile;
    Press(ID_SORTCFG_SAVE);
    ASSERT_TRUE(wxFileExists(sFile));
    Press(ID_SORTCFG_LOAD);
    // Loading appends the method from the file even though one with the same name and plug-in
    // exists, then selects the new row. A successful save and load show no message, so m_aAsked is
    // still empty.
    ASSERT_EQ(Doc().GetNumSortMethods(), 2);
    EXPECT_STREQ(Doc().GetSortMethod(1)->GetName(), L"Forward");
    EXPECT_TRUE(tGUIDsEqual(Doc().GetSortMethod(1)->GetID(), g_SortCfgForward));
    EXPECT_EQ(tSortColumn(p->m_pSortMethodList, 0), (std::vector<std::wstring>{L"(1) Forward", L"(2) Forward"}));
    EXPECT_EQ(tSortRowText(p->m_pSortMethodList, 1, 1), L"Forward test sort");
    EXPECT_EQ(p->m_nSelectedSortMethod, 1);
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(m_aAsked.empty());

    // A broken file adds nothing and now says so.
    ClearChanged();
    sAnswer = sBroken;
    Press(ID_SORTCFG_LOAD);
    EXPECT_EQ(Doc().GetNumSortMethods(), 2);
    EXPECT_FALSE(Changed());
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].sTitle, g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));

    // So does a file that cannot be written.
    m_aAsked.clear();
    // The folder "missing" is never created, so the file cannot be opened for writing and the save
    // has to report it.
    sAnswer = wxString::FromUTF8(sDir + "/missing/folder.wqsort").ToStdWstring();
    SelectMethod(0);
    Press(ID_SORTCFG_SAVE);
    ASSERT_EQ(m_aAsked.size(), 1u);
    EXPECT_EQ(m_aAsked[0].sText, g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE"));
}

// ---------------------------------------------------------------------------
// The dialog's size on the frame

TEST(SortingDialogSize, FiveSixthsOnceAFrameSideIsLargeEnough)
{
    // Each side is handled on its own: five sixths rounded down, but at least 620 wide and 440
    // high. A width of 745 gives 620.8 and so 620, while 746 gives 621.7 and so 621; 529 and 530
    // do the same for the height. The mixed cases enlarge one side while the other stays at its
    // minimum.
    struct
    {
        int w, h, nWidth, nHeight;
    } aCases[] = {
        {1080, 900, 900, 750}, {640, 480, 620, 440}, {745, 529, 620, 440},
        {746, 530, 621, 441},  {1080, 480, 900, 440}, {640, 900, 620, 750},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tConfigureSortingDialogSize(wxSize(c.w, c.h)), wxSize(c.nWidth, c.nHeight)) << c.w << "x" << c.h;
}

// ---------------------------------------------------------------------------
// Dictionary/Sorting in the main frame

namespace
{
// The command is posted to the queue and not run directly, so pending events have to be processed
// before its effect can be checked. Several rounds also let events posted by the handlers take
// their turn.
void tRunFrameCommand(int nID)
{
    tPostUICommand(nID);
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessPendingEvents();
}
}  // namespace

TEST_F(tcFrameTest, DictionarySortingOpensTheDialogOverTheOpenDocument)
{
    CFrameWindow* pFrame = OpenFrame();
    // Without a document the command does nothing.
    bool bShown = false;
    wxSize shownSize;
    tcDocument* pShownDoc = nullptr;
    // Notes are taken only for the sorting dialog, but OK is pressed in whichever dialog opens, so
    // that none stays up and blocks the test. The size is read here because the dialog is open
    // only while the command runs.
    tPromptSetDialogDriver([&](wxDialog* p) {
        if (auto* pDlg = dynamic_cast<CDlgConfigureSorting*>(p))
        {
            bShown = true;
            shownSize = pDlg->GetSize();
            pShownDoc = pDlg->m_pDoc;
        }
        qtest::PressButton(p, wxID_OK);
    });
    tRunFrameCommand(26089);
    EXPECT_FALSE(bShown);

    // Stays on from creating the document up to the check after it, so the same setting covers the
    // case in which a document is open but no user is there.
    tPromptSetNoUserInteraction(true);
    tRunFrameCommand(26002);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    // Nor in a batch run, where nobody could close it.
    tRunFrameCommand(26089);
    EXPECT_FALSE(bShown);
    tPromptSetNoUserInteraction(false);

    tRunFrameCommand(26089);
    EXPECT_TRUE(bShown);
    EXPECT_EQ(pShownDoc, g_App.GetCurrentDoc());
    // The expected size is computed from the frame's actual size, so the check does not depend on
    // how large the frame is on the display in use.
    EXPECT_EQ(shownSize, tConfigureSortingDialogSize(pFrame->GetSize()));
    EXPECT_EQ(pFrame->m_sLastHandler, "OnDictionaryConfigureSorting");
    // The driver refers to local variables of this test, so it is taken out once the dialog has
    // been seen.
    tPromptSetDialogDriver(nullptr);

    // Nothing unsaved to keep before the close.
    g_App.GetCurrentDoc()->ClearDirty();
    tPromptSetNoUserInteraction(true);
    // Runs with user interaction off, so that closing the document cannot wait for an answer.
    tRunFrameCommand(26003);
    tPromptSetNoUserInteraction(false);
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
}
