// The schema editor dialog as a real window: both modes, the element
// buttons' rule, the parent colours and the copy buttons, read back from the
// controls and the clipboard.
#include "vkDTDFixture.h"
#include "vkCaptureStdout.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"

#include "../../support/vkWindowManagerBorders.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkPrompt.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/notebook.h>
#include <wx/settings.h>

#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace qdtd
{
namespace
{
// Does nothing unless QUARN_SCREENSHOT_DIR is set, so ordinary runs write no pictures. With it set
// to "/tmp/shots", "dtd_schema_mode.png" is saved as "/tmp/shots/dtd_schema_mode.png".
void MaybeScreenshot(const char* sName)
{
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName).c_str());
}

// A null pointer counts as disabled. An EXPECT_FALSE on this therefore also passes for a button
// that does not exist; an EXPECT_TRUE proves both that it exists and that it is enabled.
bool Enabled(wxWindow* p) { return p && p->IsEnabled(); }

// A row never coloured shows the list's own colours.
wxColour Back(wxListCtrl* pList, long nRow)
{
    // A row without a colour of its own gives an invalid colour. Mapping that to the window colour
    // lets a row never touched and a row set back to the window colour compare equal.
    const wxColour c = pList->GetItemBackgroundColour(nRow);
    return c.IsOk() ? c : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
}
}

TEST_F(tcDTDDialogTest, SchemaModeShowsTheStructurePageAndEveryTypeInSchemaOrder)
{
    Open();
    // An ASSERT, since the page is dereferenced further down and a null pointer would crash the
    // whole test program.
    ASSERT_NE(nullptr, pDlg->m_pStructure);
    EXPECT_FALSE(pDlg->m_bStylesMode);
    EXPECT_EQ(pDlg->FindWindow(ID_DTD_ELEMENT_LIST), pDlg->m_pElementList);
    EXPECT_EQ(pDlg->FindWindow(ID_DTD_NOTEBOOK), pDlg->m_pNotebook);
    ASSERT_GE(pDlg->m_pNotebook->GetPageCount(), 1u);
    EXPECT_EQ(0, pDlg->m_pNotebook->GetSelection());
    EXPECT_EQ("Structure", pDlg->m_pNotebook->GetPageText(0).ToStdString());
    EXPECT_EQ("Customise DTD", pDlg->GetTitle().ToStdString());

    wxListCtrl* pList = pDlg->m_pElementList;
    ASSERT_EQ(6, pList->GetItemCount());
    EXPECT_EQ("Dictionary", pList->GetItemText(0, 0).ToStdString());
    EXPECT_EQ("DocumentRoot", pList->GetItemText(0, 1).ToStdString());
    EXPECT_EQ("1 [DocumentRoot/Dictionary/Termbase]", pList->GetItemText(0, 2).ToStdString());
    EXPECT_EQ("Entry", pList->GetItemText(2, 1).ToStdString());
    EXPECT_EQ("User", pList->GetItemText(4, 1).ToStdString());
    EXPECT_EQ("11", pList->GetItemText(4, 2).ToStdString());
    // The row data is a number of the type, not its row: row 5 carries 12, and row 4 of the
    // candidate list below carries the 11 that the third column shows for row 4 here.
    EXPECT_EQ(12, pList->GetItemData(5));
    // The candidate list mirrors the element list.
    ASSERT_EQ(6, pDlg->m_pStructure->m_pCandidateList->GetItemCount());
    EXPECT_EQ("Note", pDlg->m_pStructure->m_pCandidateList->GetItemText(4).ToStdString());
    EXPECT_EQ(11, pDlg->m_pStructure->m_pCandidateList->GetItemData(4));

    // With no preselection the index is -1. The four buttons that act on a selected row are then
    // off, while adding, sorting and the two copies work on the list as a whole and stay on.
    EXPECT_EQ(-1, pDlg->m_nSelectedElement);
    for (wxWindow* p : std::initializer_list<wxWindow*>{pDlg->m_pBtnRename, pDlg->m_pBtnRemove, pDlg->m_pBtnMoveUp,
                                                         pDlg->m_pBtnMoveDown})
        EXPECT_FALSE(Enabled(p));
    for (int nID : {ID_DTD_ELEMENT_ADD, ID_DTD_ELEMENT_SORT, ID_DTD_ELEMENTS_COPY, ID_DTD_ELEMENTS_COPY_FULL})
        EXPECT_TRUE(Enabled(pDlg->FindWindow(nID))) << nID;
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), Back(pList, 3));
    EXPECT_NE(nullptr, pDlg->FindWindow(wxID_OK));
    EXPECT_FALSE(pDlg->m_pBtnAdd->GetToolTipText().empty());

    // Selected after the last check, purely so that the picture shows a filled page.
    SelectRow(3);
    MaybeScreenshot("dtd_schema_mode.png");
}

TEST_F(tcDTDDialogTest, StylesModeHasNoButtonsAndThePreselectionReachesThePages)
{
    // The first argument picks the mode (1 for styles, 0 for the schema) and the second the type
    // selected at the start.
    Open(1, t.pEntryType);
    EXPECT_TRUE(pDlg->m_bStylesMode);
    EXPECT_EQ("Styles", pDlg->GetTitle().ToStdString());
    EXPECT_EQ(nullptr, pDlg->m_pStructure);
    // FindWindow gives null for an ID no child has, so this shows that the buttons were never
    // created, not merely disabled.
    for (int nID : {ID_DTD_ELEMENT_ADD, ID_DTD_ELEMENT_RENAME, ID_DTD_ELEMENT_REMOVE, ID_DTD_ELEMENT_MOVEUP,
                    ID_DTD_ELEMENT_MOVEDOWN, ID_DTD_ELEMENT_SORT, ID_DTD_ELEMENTS_COPY, ID_DTD_ELEMENTS_COPY_FULL})
        EXPECT_EQ(nullptr, pDlg->FindWindow(nID)) << nID;
    EXPECT_EQ(2, pDlg->m_nSelectedElement);
    EXPECT_EQ(t.pEntryType, pDlg->m_pSelectedElement);
    // Starting at -1 makes the search include row 0. It asks the control itself, so the visible
    // selection is checked as well as the dialog's own index.
    EXPECT_EQ(2, pDlg->m_pElementList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));

    // Selecting rows never colours them here.
    SelectRow(4);
    EXPECT_EQ(t.pNoteType, pDlg->m_pSelectedElement);
    // Row 2 is Entry, a parent of the Note type just selected. In schema mode this same selection
    // turns it green.
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), Back(pDlg->m_pElementList, 2));
    MaybeScreenshot("dtd_styles_mode.png");
}

TEST_F(tcDTDDialogTest, SchemaModeWithAPreselectionShowsItOnTheStructurePage)
{
    // Sense sits in row 3, and the dialog and the structure page must agree on both that index and
    // the type pointer.
    Open(0, t.pSenseType);
    EXPECT_EQ(3, pDlg->m_nSelectedElement);
    EXPECT_EQ(t.pSenseType, pDlg->m_pStructure->m_pElement);
    EXPECT_EQ(3, pDlg->m_pStructure->m_nElement);
    EXPECT_EQ(2, pDlg->m_pStructure->m_pChildList->GetItemCount());
}

// The button rule over the six types (NODELETE on the first three) and a
// schema of exactly three.
struct tsButtonCase
{
    // The row to select and the state expected of the rename, remove, up and down buttons once it
    // is selected.
    int nRow;
    bool bRename, bRemove, bUp, bDown;
};

// Empty on purpose: it joins the dialog fixture to the parameter interface that TEST_P needs, and
// gives the cases a suite of their own.
class DTDButtonRule : public tcDTDDialogTest, public ::testing::WithParamInterface<tsButtonCase>
{
};

TEST_P(DTDButtonRule, FollowsTheSelectedRow)
{
    const tsButtonCase& c = GetParam();
    Open();
    SelectRow(c.nRow);
    // Checked first, so that a wrong button state can be told apart from a selection that never
    // reached the dialog.
    EXPECT_EQ(c.nRow, pDlg->m_nSelectedElement);
    EXPECT_EQ(c.bRename, Enabled(pDlg->m_pBtnRename));
    EXPECT_EQ(c.bRemove, Enabled(pDlg->m_pBtnRemove));
    EXPECT_EQ(c.bUp, Enabled(pDlg->m_pBtnMoveUp));
    EXPECT_EQ(c.bDown, Enabled(pDlg->m_pBtnMoveDown));
}

// Rows 0 and 1 stay where they are. Row 2 may go down but not up, since going up would take it
// into the first two places. Row 3 may do everything, and row 5 lacks only the way down because it
// is the last. Renaming is open to them all, removing only to rows past the NODELETE types.
INSTANTIATE_TEST_SUITE_P(Rows, DTDButtonRule,
                         ::testing::Values(tsButtonCase{0, true, false, false, false},
                                           tsButtonCase{1, true, false, false, false},
                                           tsButtonCase{2, true, false, false, true},
                                           tsButtonCase{3, true, true, true, true},
                                           tsButtonCase{5, true, true, true, false}));

TEST_F(tcDTDDialogTest, TheThirdOfThreeTypesMovesNeitherWay)
{
    tcDocument small;
    small.CreateDoc(L"Three");
    tcDTD& dtd = *small.GetDTD();
    qtest::AddType(dtd, L"Root", ID_DICT, NODE_DICTIONARY);
    qtest::AddType(dtd, L"Section", ID_LANG, NODE_SECTION);
    qtest::AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
    // The third argument puts the dialog on this document instead of the fixture's. Row 2 is here
    // both the third type and the last, so the way down closes too, and without NODELETE it can be
    // removed, unlike row 2 of the six types.
    Open(0, nullptr, &small);
    SelectRow(2);
    EXPECT_TRUE(Enabled(pDlg->m_pBtnRename));
    EXPECT_TRUE(Enabled(pDlg->m_pBtnRemove));
    EXPECT_FALSE(Enabled(pDlg->m_pBtnMoveUp));
    EXPECT_FALSE(Enabled(pDlg->m_pBtnMoveDown));
    // The dialog works on a local document, so it has to go before that document is emptied and
    // leaves scope. Clearing the pointer keeps the fixture from holding a deleted window.
    delete pDlg;
    pDlg = nullptr;
    small.DeleteDoc();
}

TEST_F(tcDTDDialogTest, ParentsOfTheSelectedTypeTurnGreenAndDeselectingRestoresEverything)
{
    Open();
    SelectRow(4); // Note: allowed under Entry (NODELETE) and Sense
    wxListCtrl* pList = pDlg->m_pElementList;
    const wxColour green(200, 255, 200);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    EXPECT_EQ(green, Back(pList, 2));
    // Both parents get the same green, but the NODELETE one keeps a greyer text (64, 64, 64) than
    // the black of Sense, so the mark stays visible on the coloured row.
    EXPECT_EQ(wxColour(64, 64, 64), pList->GetItemTextColour(2));
    EXPECT_EQ(green, Back(pList, 3));
    EXPECT_EQ(wxColour(0, 0, 0), pList->GetItemTextColour(3));
    // The selected row 4 is among the uncoloured ones: only its parents are marked, not the type
    // itself.
    for (int i : {0, 1, 4, 5})
        EXPECT_EQ(window, Back(pList, i)) << i;
    // Rows that are no parents keep the system colours, grey text for the NODELETE row 0 and
    // normal text for row 5.
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), pList->GetItemTextColour(0));
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), pList->GetItemTextColour(5));
    // Text and data survive the recolouring.
    EXPECT_EQ("Entry", pList->GetItemText(2).ToStdString());
    EXPECT_EQ(4, pList->GetItemData(2));
    EXPECT_EQ(t.pNoteType, pDlg->m_pStructure->m_pElement);

    // Selecting -1 clears the selection. The index, the type pointer and the structure page must
    // all let go of Note, and the green of rows 2 and 3 must be taken back.
    SelectRow(-1);
    EXPECT_EQ(-1, pDlg->m_nSelectedElement);
    EXPECT_EQ(nullptr, pDlg->m_pSelectedElement);
    EXPECT_EQ(nullptr, pDlg->m_pStructure->m_pElement);
    for (int i = 0; i < pList->GetItemCount(); ++i)
        EXPECT_EQ(window, Back(pList, i)) << i;
    for (wxWindow* p : std::initializer_list<wxWindow*>{pDlg->m_pBtnRename, pDlg->m_pBtnRemove, pDlg->m_pBtnMoveUp,
                                                         pDlg->m_pBtnMoveDown})
        EXPECT_FALSE(Enabled(p));
}

TEST_F(tcDTDDialogTest, CopyButtonsPutTheTypeNamesOnTheClipboard)
{
    Open();
    // A known text goes in first, so that names left on the clipboard by something else cannot
    // make the checks below pass.
    tCopyTextToClipboard(L"before");
    qtest::PressButton(pDlg, ID_DTD_ELEMENTS_COPY);
    const std::wstring sNames = tCopyTextFromClipboard();
    EXPECT_NE(std::wstring::npos, sNames.find(L"Dictionary"));
    EXPECT_NE(std::wstring::npos, sNames.find(L"Example"));
    // Gloss belongs to Sense and is no row of the list. The short copy leaves it out, while the
    // full copy writes it as "Sense/Gloss".
    EXPECT_EQ(std::wstring::npos, sNames.find(L"Gloss"));
    qtest::PressButton(pDlg, ID_DTD_ELEMENTS_COPY_FULL);
    const std::wstring sFull = tCopyTextFromClipboard();
    EXPECT_NE(std::wstring::npos, sFull.find(L"Sense/Gloss"));
    EXPECT_NE(std::wstring::npos, sFull.find(L"Sense/Domain"));
    delete pDlg;

    tcDocument empty;
    empty.CreateDoc(L"Empty");
    // Built directly on a document without types. The clipboard still holds the full list from
    // above, so reading an empty text shows that the press replaced it even with nothing to copy.
    pDlg = new CDlgDTD(nullptr, &empty, wxSize(700, 500), 0, nullptr);
    EXPECT_EQ(0, pDlg->m_pElementList->GetItemCount());
    qtest::PressButton(pDlg, ID_DTD_ELEMENTS_COPY);
    EXPECT_EQ(L"", tCopyTextFromClipboard());
    delete pDlg;
    pDlg = nullptr;
    empty.DeleteDoc();
}

TEST_F(tcDTDDialogTest, OpeningTwiceKeepsTheTypeNames)
{
    Open();
    delete pDlg;
    Open();
    EXPECT_EQ("Section", pDlg->m_pElementList->GetItemText(1, 1).ToStdString());
    // The table of names outlives a single dialog, so opening the editor a second time must not
    // enter a class again: NODE_SECTION has to be found exactly once.
    EXPECT_EQ(1, static_cast<int>(std::count_if(tNodeClassNameTable().begin(), tNodeClassNameTable().end(),
                                                [](const tsNodeClassName& e) { return e.nCode == NODE_SECTION; })));
}
}

namespace qdtd
{
namespace
{
// Every column is at least as wide as its heading and each of its cells.
void ExpectColumnsShowTheirTexts(wxListCtrl* pList, const char* sName)
{
    // Gathers the heading and the cells of one column, then measures each text in the list's own
    // font. A width equal to the text passes; no extra padding is asked for.
    for (int nCol = 0; nCol < pList->GetColumnCount(); ++nCol)
    {
        wxListItem heading;
        // The mask tells GetColumn which fields to fill. Without it the heading text would not be
        // fetched, and a heading that is cut short would go unnoticed.
        heading.SetMask(wxLIST_MASK_TEXT);
        // A failed ASSERT leaves this helper only; the calling test goes on with its next list.
        ASSERT_TRUE(pList->GetColumn(nCol, heading));
        std::vector<wxString> asTexts{heading.GetText()};
        for (long nRow = 0; nRow < pList->GetItemCount(); ++nRow)
            asTexts.push_back(pList->GetItemText(nRow, nCol));
        for (const wxString& s : asTexts)
            EXPECT_GE(pList->GetColumnWidth(nCol), pList->GetTextExtent(s).GetWidth())
                << sName << " column " << nCol << ": " << s;
    }
}
}

// The columns cut their texts short ("Docu.", "Sectio", "Default ty").
TEST_F(tcDTDDialogTest, TheTypeAndAttributeColumnsShowTheirWholeTexts)
{
    Open();
    // The attribute list needs a selected type to have rows. The ASSERT below on its count keeps
    // the test from passing on headings alone.
    SelectRow(2);
    ASSERT_NE(nullptr, pDlg->m_pStructure);
    ASSERT_GT(pDlg->m_pStructure->m_pAttributeList->GetItemCount(), 0);
    ExpectColumnsShowTheirTexts(pDlg->m_pElementList, "types");
    ExpectColumnsShowTheirTexts(pDlg->m_pStructure->m_pAttributeList, "attributes");
}
}

namespace qdtd
{
// Shown at the sizes the frame gives it, through every one of its tabs, and
// made smaller and larger by the user, the editor leaves no toolkit
// complaint on the terminal.
TEST_F(tcDTDDialogTest, ShownThroughItsTabsAndResizedItLeavesTheTerminalQuiet)
{
    for (const wxSize& size : {wxSize(900, 640), wxSize(600, 420)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        // Lives on the stack, so each size gets a fresh editor and the former one is gone before
        // the next is built.
        CDlgDTD dlg(nullptr, &t.doc, size, 0, nullptr);
        const std::string sErr = qtest::tStderrShownAndResized(dlg, [&] {
            for (size_t i = 0; i < dlg.m_pNotebook->GetPageCount(); ++i)
            {
                dlg.m_pNotebook->SetSelection(i);
                // Events are handled after each switch, so that a page is laid out and drawn, and
                // can complain, before the next one takes its place.
                qtest::PumpEvents(150);
            }
        });
        EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "");
    }
}
}  // namespace qdtd

namespace qdtd
{
// Before its first show the toolkit already holds the editor's own size:
// a first layout at the 1 or 2 pixel placeholder, which a slow window
// manager lets happen, squeezed its buttons ("negative content height").
TEST_F(tcDTDDialogTest, BeforeItsFirstShowTheToolkitHoldsItsSize)
{
    // GTK writes four ints through the pointer it is given, so the types and their order must
    // match its rectangle: x, y, width, height.
    struct tsNativeRect
    {
        int x, y, nWidth, nHeight;
    };
    // Looked up by name among the libraries already loaded, so the test needs no GTK headers and
    // still builds for other toolkits, where the null result leads to the skip.
    static const auto fGet =
        reinterpret_cast<void (*)(void*, tsNativeRect*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    if (!fGet)
        GTEST_SKIP() << "not the GTK toolkit";
    for (const wxSize& size : {wxSize(900, 640), wxSize(600, 420)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        CDlgDTD dlg(nullptr, &t.doc, size, 0, nullptr);
        // Starts as zeros, so an allocation that GTK leaves at nothing falls short of the minimum
        // size and fails.
        tsNativeRect allocation{};
        fGet(dlg.GetHandle(), &allocation);
        EXPECT_GE(allocation.nWidth, dlg.GetMinSize().x);
        EXPECT_GE(allocation.nHeight, dlg.GetMinSize().y);
    }
}
}  // namespace qdtd

namespace qdtd
{
// Run over a main window whose field has the keyboard, under a window
// manager, paged through with a control of its last page focused and closed
// each way a user closes it (its Close button, the manager's close box,
// Escape), then deleted as the frame deletes it: the focus goes back to the
// field and the terminal stays quiet.
TEST_F(tcDTDDialogTest, ClosedEachWayOverAMainWindowItLeavesTheTerminalQuiet)
{
    qtest::tcGuiWindowManager wm;
    // Without an installed window manager the test still runs; one that is installed but does not
    // start ends it.
    if (qtest::tcGuiWindowManager::Installed())
    {
        ASSERT_TRUE(wm.Start());
    }
    qtest::PumpEvents(500);
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(1000, 720));
    wxTextCtrl* pField = new wxTextCtrl(pFrame, wxID_ANY, "field");
    pFrame->Show();
    qtest::PumpEvents(400);
    for (const char* sHow : {"close button", "window manager", "escape"})
    {
        SCOPED_TRACE(sHow);
        const std::string sWay = sHow;
        // The focus is put back on the field for each way of closing, so the check at the end of
        // the loop compares against a known start.
        pField->SetFocus();
        qtest::PumpEvents(200);
        // The capture spans building, running and deleting the editor and the events that follow,
        // because a toolkit may complain as late as the clean-up.
        const std::string sErr = qtest::tCaptureStderr([&] {
            CDlgDTD* p = new CDlgDTD(pFrame, &t.doc, wxSize(900, 640), 0, nullptr);
            // Must be set before ShowModal, which does not return until the dialog ends. The
            // function inside pages through the tabs and then closes the dialog in the way under
            // test.
            tPromptSetDialogDriver([&](wxDialog* pDialog) {
                qtest::PumpEvents(300);
                for (size_t i = 0; i < p->m_pNotebook->GetPageCount(); ++i)
                {
                    p->m_pNotebook->SetSelection(i);
                    qtest::PumpEvents(150);
                }
                // After the loop the last tab is the current one, so the editor is closed while
                // the focus is inside that page.
                if (wxWindow* pPage = p->m_pNotebook->GetCurrentPage())
                    pPage->SetFocus();
                qtest::PumpEvents(150);
                if (sWay == "close button")
                    qtest::PressButton(pDialog, wxID_OK);
                else if (sWay == "window manager")
                    pDialog->Close();
                else
                {
                    // Stands in for the Escape key: dialogs watch for it in the character hook
                    // event, which is handed to the dialog's handler directly, with no real
                    // keyboard involved.
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    key.SetEventObject(pDialog);
                    pDialog->GetEventHandler()->ProcessEvent(key);
                }
            });
            p->ShowModal();
            // The driver refers to locals of this capture, among them the dialog deleted next, so
            // it is taken out first.
            tPromptSetDialogDriver(nullptr);
            delete p;
            qtest::PumpEvents(400);
        });
        EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "") << sErr;
        EXPECT_EQ(wxWindow::FindFocus(), pField);
    }
    // Destroy on a frame is put off until events are handled, hence the pump after it.
    pFrame->Destroy();
    qtest::PumpEvents(50);
}
}  // namespace qdtd
