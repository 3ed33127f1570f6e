// The corpus page and the configuration dialog in real windows: a typed
// query fills the grid, copying, the hyphen rewrite of the section's query,
// sampling, adding and protecting texts, the right-to-left toggle and the
// sort order.
#include "corpus/Corpus.h"
#include "corpus/CorpusSearch.h"
#include "corpus/DlgCorpConfigure.h"
#include "corpus/DlgCorpSearch.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "options/vkDlgSelectDirectory.h"
#include "options/vkFieldEditControl.h"
#include "settings/vkOptions.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using qtest::CorpusFixture;

// Does nothing unless QUARN_SCREENSHOT_DIR is set, so a normal run does not pay for the wait that
// lets the window finish drawing.
void tShotAs(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
    }
}

// Gives each test a corpus of its own and, through OpenPanel, a frame with the search panel in it.
// Without a display the tests are skipped.
class CorpusPanel : public CorpusFixture
{
protected:
    void SetUp() override
    {
        CorpusFixture::SetUp();
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        m_pCorpus = new CCorpus(nullptr, nullptr, L"");
    }
    void TearDown() override
    {
        // These hooks are global and may hold lambdas that refer to locals of the finished test,
        // so they are cleared before anything else can open a dialog.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        // Gone at once: a frame left for idle time would keep its panel's
        // timer polling a corpus that is deleted next.
        delete m_pFrame;
        m_pFrame = nullptr;
        // Deleted after the frame, whose panel still points to the corpus. The capture keeps its
        // log out of the test output.
        qtest::tCaptureStdout([&] { delete m_pCorpus; });
        CorpusFixture::TearDown();
    }
    // Returns the panel laid out and ready for use. The frame owns it, so deleting the frame in
    // TearDown deletes the panel too.
    CDlgCorpSearch* OpenPanel()
    {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Corpus", wxPoint(20, 20), wxSize(900, 420));
        CDlgCorpSearch* p = new CDlgCorpSearch(m_pCorpus, m_pFrame, nullptr, nullptr);
        p->Init();
        wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
        pSizer->Add(p, 1, wxEXPAND);
        m_pFrame->SetSizer(pSizer);
        m_pFrame->Show();
        m_pFrame->Raise();
        qtest::PumpEvents(200);
        // Called by hand once the events of showing the frame have run, so the layout is based on
        // the final size.
        p->OnSize();
        return p;
    }
    // In spite of its name this is synchronous: the handler has finished when ProcessEvent
    // returns, so its effects can be checked on the next line. A handler that opens a modal dialog
    // returns only after that dialog has ended.
    static void Post(wxWindow* p, wxEventType type, int nID)
    {
        wxCommandEvent event(type, nID);
        event.SetEventObject(p);
        p->GetEventHandler()->ProcessEvent(event);
    }

    // Both pointers stay null when SetUp skips. TearDown runs even then, and deleting a null
    // pointer does nothing.
    CCorpus* m_pCorpus = nullptr;
    wxFrame* m_pFrame = nullptr;
};

TEST_F(CorpusPanel, TypedQueryFillsTheGridAndCtrlCCopiesTheRows)
{
    // Two sentences on two lines, each with one "cat", so the query must give two rows.
    m_pCorpus->AddText(File("story.txt", "The quick cat sat on the mat.\nA black cat ran away."), L"Story", L"", false,
                       L"", L"");
    CDlgCorpSearch* p = OpenPanel();
    wxGrid* pGrid = p->GetGrid();
    EXPECT_TRUE(p->GetGauge()->IsShown()) << "visible before the first search";
    EXPECT_FALSE(p->IsPolling()) << "no search, no timer waking the program";
    qtest::tCaptureStdout([&] {
        // Simulated keys go to whatever window has the focus, so the focus change is given time to
        // arrive before typing.
        p->GetSearchBox()->SetFocus();
        qtest::PumpEvents(100);
        wxUIActionSimulator sim;
        sim.Text("cat");
        sim.Char(WXK_RETURN);
        // Results come in from a timer, so the rows have to be waited for. A failed ASSERT leaves
        // only the lambda, and the capture still ends in order.
        ASSERT_TRUE(qtest::PumpUntil([&] { return pGrid->GetNumberRows() == 2; }));
    });
    EXPECT_EQ(p->GetSearchBox()->GetValue(), "cat");
    // Sorted by the word after the match: ran before sat.
    EXPECT_EQ(pGrid->GetCellValue(0, 1), "cat");
    // Column 0 holds the text before the match, 1 the match and 2 the text after it, with the
    // blanks next to the match kept.
    EXPECT_EQ(pGrid->GetCellValue(0, 2), " ran away.");
    EXPECT_EQ(pGrid->GetCellValue(1, 0), " The quick ");
    // Rows can appear while the search is still running, so its end is a separate wait.
    EXPECT_TRUE(qtest::PumpUntil([&] { return !p->GetGauge()->IsShown(); })) << "hidden once the search ended";
    EXPECT_FALSE(p->GetPauseButton()->IsShown());
    EXPECT_TRUE(qtest::PumpUntil([&] { return !p->IsPolling(); })) << "the timer stops once the search ended";
    EXPECT_EQ(pGrid->GetNumberRows(), 2) << "its last results stay shown";
    tShotAs("corpus_panel");

    // Ctrl+C copies the selected rows, and the grid must have the focus to receive it.
    pGrid->SelectAll();
    pGrid->SetFocus();
    qtest::PumpEvents(100);
    {
        wxUIActionSimulator sim;
        sim.Char('c', wxMOD_CONTROL);
    }
    qtest::PumpEvents(200);
    std::wstring sClip;
    ASSERT_TRUE(tCopyTextFromClipboard(sClip));
    // The last column is taken from the grid, so the check is about the copy format and not about
    // that cell's text.
    const std::wstring sRow1 = std::wstring(pGrid->GetCellValue(0, 0)) + L"\tcat\t ran away.\t" +
                               std::wstring(pGrid->GetCellValue(0, 3));
    // The text after the match runs on over the line break, which appears as a blank.
    const std::wstring sRow2 = L" The quick \tcat\t sat on the mat. A black cat ran away.\t" + std::wstring(pGrid->GetCellValue(1, 3));
    // Cells are parted by tabs, and a newline stands before the first row as well as after each
    // row.
    EXPECT_EQ(sClip, L"\n" + sRow1 + L"\n" + sRow2 + L"\n");
}

TEST_F(CorpusPanel, TheSectionsQueryRewritesHyphensOnlyWithAutoSearch)
{
    m_pCorpus->AddText(File("t.txt", "walking talking"), L"", L"", false, L"", L"");
    CDlgCorpSearch* p = OpenPanel();
    // With auto search off the call only logs; no search is created.
    std::string sLog = qtest::tCaptureStdout([&] { p->SetSearchQuery("-ing", nullptr); });
    EXPECT_EQ(m_pCorpus->GetNumSearches(), 0u);
    EXPECT_NE(sLog.find("SetSearchQuery(-ing)"), std::string::npos);
    EXPECT_NE(sLog.find("SetSearchQuery() DONE"), std::string::npos);
    p->SetAutoSearch(true);
    // Each hyphen is replaced on its own by .* wherever it stands: "walk-" gives walk.*, "--"
    // gives .*.* and "-al-" gives .*al.*.
    const std::pair<const char*, const wchar_t*> aCases[] = {
        {"-ing", L".*ing"}, {"walk-", L"walk.*"}, {"-", L".*"}, {"--", L".*.*"}, {"-al-", L".*al.*"}};
    for (const auto& c : aCases)
    {
        qtest::tCaptureStdout([&] { p->SetSearchQuery(c.first, nullptr); });
        // Stops here if no search was started, since the next line uses the pointer.
        ASSERT_NE(m_pCorpus->GetCurrentSearch(), nullptr);
        EXPECT_EQ(m_pCorpus->GetCurrentSearch()->GetQuery(), wxString(c.second)) << c.first;
    }
    // Typed into the box, the hyphen stays.
    qtest::tCaptureStdout([&] {
        // Auto search is still on, so it is the way the query comes in, and not the setting, that
        // keeps the hyphen.
        p->GetSearchBox()->SetValue("-ing");
        Post(p, wxEVT_BUTTON, ID_CORPUS_SEARCH);
    });
    EXPECT_EQ(m_pCorpus->GetCurrentSearch()->GetQuery(), "-ing");
}

TEST_F(CorpusPanel, ChangingTheSamplingClearsTheSearches)
{
    m_pCorpus->AddText(File("t.txt", "a cat and a cat"), L"", L"", false, L"", L"");
    CDlgCorpSearch* p = OpenPanel();
    qtest::tCaptureStdout([&] {
        p->StartSearch("cat");
        ASSERT_TRUE(qtest::PumpUntil([&] { return p->GetGrid()->GetNumberRows() == 2; }));
        p->GetSampleControl()->SetValue(3);
        // Setting a wxSpinCtrl from code sends no event, so the one a user's click would cause is
        // made here. It has to be a wxSpinEvent, which Post does not build.
        wxSpinEvent event(wxEVT_SPINCTRL, ID_CORPUS_SAMPLE);
        event.SetEventObject(p->GetSampleControl());
        p->GetEventHandler()->ProcessEvent(event);
    });
    // Results gathered with the old step do not fit the new one, so the searches are dropped and
    // the grid is emptied with them.
    EXPECT_EQ(m_pCorpus->GetNumSearches(), 0u);
    EXPECT_EQ(p->GetGrid()->GetNumberRows(), 0);
    // The new step is also stored as an option, not just kept in the panel.
    EXPECT_EQ(tGetOptions()->GetInt(L"/Corpus/Search", L"SampleEveryNthResult", 0), 3u);
    // Pause and resume switch the button's label.
    qtest::tCaptureStdout([&] { p->StartSearch("cat"); });
    // One button does both: the first press pauses and offers Resume, the second resumes and
    // offers Pause.
    Post(p, wxEVT_BUTTON, ID_CORPUS_PAUSE);
    EXPECT_EQ(p->GetPauseButton()->GetLabel(), "Resume");
    Post(p, wxEVT_BUTTON, ID_CORPUS_PAUSE);
    EXPECT_EQ(p->GetPauseButton()->GetLabel(), "Pause");
    // Puts the stored step back to 1, so that the 3 set above does not thin out the results of
    // later searches.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Corpus/Search", L"SampleEveryNthResult", "1");
}

TEST_F(CorpusPanel, ConfigurationAddsProtectsAndMarksTexts)
{
    CDlgCorpSearch* p = OpenPanel();
    // Shown without ShowModal, so the test keeps control and can press the buttons itself.
    CDlgCorpConfigure* pDialog = new CDlgCorpConfigure(p, m_pCorpus);
    pDialog->Show();
    qtest::PumpEvents(200);
    EXPECT_EQ(pDialog->GetNotebook()->GetSelection(), 1) << "opens on the sort page";

    // The order matters: row i of the grid, text i of the corpus and asFiles[i] are taken to be
    // the same file further down.
    std::vector<std::wstring> asFiles = {File("one.txt", "one"), File("two.txt", "two"), File("three.txt", "three")};
    size_t nNext = 0;
    // Stands in for the file dialog and hands out the next file on each request. There are three
    // files for the three presses below; a fourth request would read past the end of the vector.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
        aPaths = {asFiles[nNext++]};
        return true;
    });
    qtest::tCaptureStdout([&] {
        for (int i = 0; i < 3; ++i)
            Post(pDialog, wxEVT_BUTTON, ID_CORPUS_TEXTS_ADD_SINGLE);
    });
    ASSERT_EQ(m_pCorpus->GetNumTexts(), 3u);
    CCheckBoxGrid* pGrid = pDialog->GetTextsGrid();
    ASSERT_EQ(pGrid->GetNumberRows(), 3);
    EXPECT_EQ(pGrid->GetCellValue(1, 0), "two.txt");

    // One click on the right-to-left cell toggles it.
    pDialog->GetNotebook()->SetSelection(0);
    qtest::PumpEvents(200);
    // CellToRect gives a place in the whole scrolled grid. It is first turned into a place in the
    // visible window and then into screen coordinates, as the simulated mouse needs. The middle of
    // the cell keeps clear of its borders.
    const wxRect rect = pGrid->CellToRect(1, 2);
    const wxPoint point = pGrid->GetGridWindow()->ClientToScreen(
        pGrid->CalcScrolledPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    wxUIActionSimulator sim;
    sim.MouseMove(point);
    qtest::PumpEvents(50);
    sim.MouseClick();
    qtest::PumpEvents(200);
    EXPECT_EQ(pGrid->GetCellValue(1, 2), "1");
    // The click must reach the corpus itself and not just change what the cell shows.
    EXPECT_TRUE(m_pCorpus->GetText(1)->IsRightToLeft());
    tShotAs("corpus_configure_texts");
    // The pause and the small move keep the second click from being joined with the first into a
    // double click.
    sim.MouseMove(point + wxPoint(1, 0));
    qtest::PumpEvents(600);
    sim.MouseClick();
    qtest::PumpEvents(200);
    EXPECT_EQ(pGrid->GetCellValue(1, 2), "0");
    EXPECT_FALSE(m_pCorpus->GetText(1)->IsRightToLeft());

    int nAsked = 0;
    // Answers the password prompt and counts how often it comes: one password serves all three
    // texts, so nAsked must end at 1.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        ++nAsked;
        asTexts = {L"secret"};
        return true;
    });
    qtest::tCaptureStdout([&] { Post(pDialog, wxEVT_BUTTON, ID_CORPUS_ENCRYPT_ALL); });
    EXPECT_EQ(nAsked, 1);
    ASSERT_EQ(m_pCorpus->GetNumTexts(), 3u);
    const char* const asNames[] = {"one", "two", "three"};
    for (unsigned i = 0; i < 3; ++i)
    {
        CText* pText = m_pCorpus->GetText(i);
        // The suffix goes behind the full name, so one.txt becomes one.txt.wqcrypt, and the corpus
        // entry is switched to the new file. The stored path may be relative to the program, so it
        // is resolved before comparing.
        EXPECT_EQ(tResolveAppRelativePath(pText->GetPath()), asFiles[i] + L".wqcrypt");
        EXPECT_EQ(pText->GetPassword(), L"secret");
        EXPECT_TRUE(tFileExists(asFiles[i] + L".wqcrypt"));
        // Readable through text access with that password.
        tcCorpusTextReader reader;
        // Only the handle is passed: the password comes from the text itself, which shows that it
        // was stored correctly.
        reader.GetTextAccess(m_pCorpus, pText->GetHandle());
        ASSERT_TRUE(reader.m_bOK && reader.m_pTextStream);
        EXPECT_EQ(reader.m_pTextStream->GetLine(), asNames[i]);
    }
    // Protected texts are left alone the next time.
    qtest::tCaptureStdout([&] { Post(pDialog, wxEVT_BUTTON, ID_CORPUS_ENCRYPT_ALL); });
    EXPECT_EQ(m_pCorpus->GetNumTexts(), 3u);
    // Protecting the text a second time would have given a name ending in .wqcrypt.wqcrypt.
    EXPECT_EQ(tResolveAppRelativePath(m_pCorpus->GetText(0)->GetPath()), asFiles[0] + L".wqcrypt");

    // The first key moved up changes nothing.
    const std::vector<int> aOrder = m_pCorpus->GetSortOrder();
    pDialog->GetNotebook()->SetSelection(1);
    wxListCtrl* pList = pDialog->GetSortList();
    ASSERT_EQ(pList->GetItemCount(), static_cast<int>(aOrder.size()));
    EXPECT_EQ(pList->GetItemText(0), tGetCorpusSortColumnTitle(aOrder[0]));
    pList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Post(pDialog, wxEVT_BUTTON, ID_CORPUS_SORT_MOVE_UP);
    EXPECT_EQ(m_pCorpus->GetSortOrder(), aOrder);
    EXPECT_FALSE(pDialog->HasSortOrderChanged());
    // Row 1 is selected and row 0 cleared, so that the move applies to the second key alone.
    pList->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    pList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    Post(pDialog, wxEVT_BUTTON, ID_CORPUS_SORT_MOVE_UP);
    // The second key has moved to the front, and only now does the dialog report a change; the
    // move at the top did not count as one.
    EXPECT_EQ(m_pCorpus->GetSortOrder()[0], aOrder[1]);
    EXPECT_TRUE(pDialog->HasSortOrderChanged());
    tShotAs("corpus_configure_sort");
    // The answerer refers to nAsked, a local of this test, so it must not outlive it.
    tPromptSetTextAnswerer(nullptr);
    // Destroy on a top-level window only marks it for deletion; the events pumped after it let the
    // dialog go before TearDown deletes the corpus it points to.
    qtest::tCaptureStdout([&] { pDialog->Destroy(); qtest::PumpEvents(50); });
}

TEST_F(CorpusPanel, ATextThatCannotBeProtectedStaysAndIsNamed)
{
    // Only the name is made here and no file, so protecting this text has to fail.
    const std::wstring sGone = W(m_sDir + "/gone.txt");
    const std::wstring sHere = File("here.txt", "here");
    m_pCorpus->AddText(sGone, L"gone", L"", false, L"", L"");
    m_pCorpus->AddText(sHere, L"here", L"", false, L"", L"");
    CDlgCorpSearch* p = OpenPanel();
    CDlgCorpConfigure* pDialog = new CDlgCorpConfigure(p, m_pCorpus);
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        asTexts = {L"pw"};
        return true;
    });
    std::wstring sMessage;
    // Keeps the message for the check below and returns the default button, so no message box
    // waits for a user.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        sMessage = sText;
        return nDefault;
    });
    // The failing text comes first on purpose: the one after it must still be protected.
    qtest::tCaptureStdout([&] { pDialog->EncryptTexts({0, 1}); });
    ASSERT_EQ(m_pCorpus->GetNumTexts(), 2u);
    EXPECT_EQ(tResolveAppRelativePath(m_pCorpus->GetText(0)->GetPath()), sGone);
    EXPECT_EQ(tResolveAppRelativePath(m_pCorpus->GetText(1)->GetPath()), sHere + L".wqcrypt");
    EXPECT_NE(sMessage.find(sGone), std::wstring::npos) << wxString(sMessage);
    // The failed attempt must not leave a protected file behind either.
    EXPECT_FALSE(tFileExists(sGone + L".wqcrypt"));
    qtest::tCaptureStdout([&] { pDialog->Destroy(); qtest::PumpEvents(50); });
}
TEST_F(CorpusPanel, ConfigureReordersAndResortsTheShownSearch)
{
    m_pCorpus->AddText(File("t.txt", "a cat zz\nb cat yy"), L"", L"", false, L"", L"");
    // Written through the returned reference before the search starts. Key 5 sorts by the word
    // after the match, so yy comes before zz and the second line of the text is shown first.
    m_pCorpus->GetSortOrder() = {5, 1, 0};
    CDlgCorpSearch* p = OpenPanel();
    wxGrid* pGrid = p->GetGrid();
    qtest::tCaptureStdout([&] {
        p->StartSearch("cat");
        ASSERT_TRUE(qtest::PumpUntil([&] { return pGrid->GetNumberRows() == 2; }));
    });
    EXPECT_EQ(pGrid->GetCellValue(0, 2), " yy");
    bool bDriven = false;
    // Called with the dialogs that come up; any that is not the configuration dialog is left
    // alone. bDriven later proves that the right one was met.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        CDlgCorpConfigure* pConfigure = dynamic_cast<CDlgCorpConfigure*>(pDialog);
        if (!pConfigure)
            return;
        bDriven = true;
        // The word before the match goes first.
        pConfigure->GetSortList()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        // Moving the first key down turns {5, 1, 0} into {1, 5, 0}.
        Post(pConfigure, wxEVT_BUTTON, ID_CORPUS_SORT_MOVE_DOWN);
        pConfigure->EndModal(wxID_OK);
    });
    std::string sLog = qtest::tCaptureStdout([&] {
        // The button opens the dialog modally, so this returns only after the driver has ended it
        // with OK.
        Post(p, wxEVT_BUTTON, ID_CORPUS_CONFIGURE);
        ASSERT_TRUE(qtest::PumpUntil([&] { return pGrid->GetNumberRows() == 2; }));
    });
    EXPECT_TRUE(bDriven);
    EXPECT_EQ(m_pCorpus->GetSortOrder(), (std::vector<int>{1, 5, 0}));
    // The log line shows that the panel sorted again after the dialog closed.
    EXPECT_NE(sLog.find("Corpus: - Resort"), std::string::npos);
    // Key 1 now decides, and a comes before b, so the row with zz leads. Only its start is
    // compared, because the text after the match runs on into the next line.
    EXPECT_TRUE(pGrid->GetCellValue(0, 2).StartsWith(" zz")) << "sorted by the word before: a before b";
}

TEST_F(CorpusPanel, AddingAFolderAddsEachPatternsFiles)
{
    const std::string sFolder = m_sDir + "/texts";
    // Of the four files the picture is of no supported type, and d.txt is found only when
    // subfolders are searched, so three texts are expected.
    File("texts/a.txt", "a");
    File("texts/b.html", "<p>b");
    File("texts/c.png", "png");
    File("texts/sub/d.txt", "d");
    CDlgCorpSearch* p = OpenPanel();
    CDlgCorpConfigure* pDialog = new CDlgCorpConfigure(p, m_pCorpus);
    // Fills in the folder chooser as a user would and ends it with OK; other dialogs are ignored.
    tPromptSetDialogDriver([&](wxDialog* pShown) {
        CDlgSelectDirectory* pChooser = dynamic_cast<CDlgSelectDirectory*>(pShown);
        if (!pChooser)
            return;
        pChooser->m_pPath->SetValue(wxString::FromUTF8(sFolder));
        // The entry of all supported types.
        pChooser->m_pFileType->SetSelection(3);
        pChooser->m_pRecursive->SetValue(true);
        pChooser->EndModal(wxID_OK);
    });
    std::string sLog = qtest::tCaptureStdout([&] { Post(pDialog, wxEVT_BUTTON, ID_CORPUS_TEXTS_ADD_MULTIPLE); });
    // The log is printed on failure, and the test stops before it asks for text 2.
    ASSERT_EQ(m_pCorpus->GetNumTexts(), 3u) << sLog;
    // Pattern by pattern: the texts first, then the pages.
    EXPECT_TRUE(wxString(m_pCorpus->GetText(2)->GetPath()).EndsWith("b.html"));
    // The chosen folder is remembered in the options.
    EXPECT_EQ(tGetOptions()->GetString(L"/CorpusConfigure", L"LastFolderAddMulti", ""), wxString::FromUTF8(sFolder));
    EXPECT_EQ(pDialog->GetTextsGrid()->GetNumberRows(), 3);
    qtest::tCaptureStdout([&] { pDialog->Destroy(); qtest::PumpEvents(50); });
}
} // namespace
