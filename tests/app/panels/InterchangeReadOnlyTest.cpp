// A TMX or XLIFF document opened in the real frame is read-only, as its type
// makes it: the first key typed into one of its fields, its XML editor, or
// an edit command of its tree says so once, and nothing of the document
// changes; the keys that are commands (Ctrl+O) and the menu bar still work.
#include "../../support/vkSectionFixture.h"
#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"

#include "importers/ImportInterchange.h"
#include "search/DlgSearchAndReplace.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "options/vkFieldEditControl.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "services/vkModifyGate.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
// One unit in two languages. The tests rely on its shape: a tuid attribute for the text field, and
// exactly two seg elements, each with a single text child.
const char* const kReadOnlyMemory = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="t" creationtoolversion="1" datatype="plaintext" segtype="sentence" adminlang="en"
          srclang="en" o-tmf="t"/>
  <body>
    <tu tuid="1">
      <tuv xml:lang="en"><seg>Good morning</seg></tuv>
      <tuv xml:lang="de"><seg>Guten Morgen</seg></tuv>
    </tu>
  </body>
</tmx>
)";

// Fixture that writes a document to disk, opens it through the frame with its importer, and leaves
// the test to type into it or run commands. Prompts are switched off, so notices are looked for in
// the log instead of being answered in a box. Tests compare text, dirty flag, child count or file
// content from before and after to show that nothing was changed.
class InterchangeReadOnly : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // The base class may skip the test. Nothing below is set up then, and TearDown() makes the
        // same check so that it doesn't undo what was never done.
        if (IsSkipped())
            return;
        Init_TMXImporter();
        Init_XLIFFImporter();
        // The setting is global to the program, so its old value is remembered here and restored
        // in TearDown().
        m_bNoUser = tPromptNoUserInteraction();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // Set again before closing, so that a box raised by closing the document can't wait
            // for a user.
            tPromptSetNoUserInteraction(true);
            // A test may already have closed its document and frame, hence both checks.
            if (m_pFrame && g_App.GetCurrentDoc())
                m_pFrame->TryCloseCurrentDocument();
            qtest::PumpEvents(20);
            // The document is closed before its importer goes away, and the importers are ended in
            // the reverse order of their start.
            Done_XLIFFImporter();
            Done_TMXImporter();
            tPromptSetNoUserInteraction(m_bNoUser);
        }
        tcSectionTest::TearDown();
    }
    // The file opened through the frame as the shell opens it; its section
    // window.
    CSection* Open(const std::string& sName, const char* sText, const wchar_t* sTag)
    {
        const std::string sPath = m_sDir + "/" + sName;
        qtest::WriteFile(sPath, sText);
        // Kept so that a test can read the file again and compare it with its content before the
        // typing.
        m_sPath = sPath;
        OpenFrame(std::string(), wxSize(1200, 800));
        _tGUID type{};
        // EXPECT is used because the ASSERT macros return without a value and can't stand in a
        // function that returns one. Callers check the returned window for null instead.
        EXPECT_TRUE(g_pIORegistry->GetIOTypeFromTag(sTag, type));
        tPromptSetNoUserInteraction(true);
        m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), type, L"", L"", true);
        qtest::PumpEvents(50);
        return m_pFrame->GetSelectedSectionWindow();
    }
    // Returns the whole log, including what earlier steps wrote, so tests count notices before and
    // after an action and use the difference.
    std::string LogSoFar() { return qtest::ReadFile(m_sLog); }
    bool m_bNoUser = false;
    std::string m_sPath;
};
// The id of the menu-bar item whose accelerator is the key; wxID_NONE
// without one.
int tMenuIDOfAccelerator(wxMenuBar* pBar, int nFlags, int nKey)
{
    // A std::function rather than a plain lambda, because the search calls itself for submenus.
    // Submenus are searched depth first, and the first match ends the search.
    std::function<int(wxMenu*)> fFind = [&](wxMenu* pMenu) {
        for (wxMenuItem* pItem : pMenu->GetMenuItems())
        {
            if (pItem->GetSubMenu())
                if (const int n = fFind(pItem->GetSubMenu()); n != wxID_NONE)
                    return n;
            // GetAccel() returns a new object that the caller must delete, or null for an item
            // without a key.
            std::unique_ptr<wxAcceleratorEntry> pAccel(pItem->GetAccel());
            // The flags must be equal, not just contained: Ctrl+Shift+O doesn't count as Ctrl+O.
            if (pAccel && pAccel->GetFlags() == nFlags && pAccel->GetKeyCode() == nKey)
                return pItem->GetId();
        }
        // The cast gives all returns of the lambda the type int, which a lambda without a declared
        // return type needs.
        return static_cast<int>(wxID_NONE);
    };
    // A null menu bar skips the loop and gives wxID_NONE.
    for (size_t i = 0; pBar && i < pBar->GetMenuCount(); ++i)
        if (const int n = fFind(pBar->GetMenu(i)); n != wxID_NONE)
            return n;
    return wxID_NONE;
}
} // namespace

namespace
{
size_t ReadOnlyNotices(const std::string& sLog)
{
    size_t n = 0;
    // The text names the TMX type, so a notice for another document type isn't counted.
    const std::string sKey = "MSG:INFO:This TMX document is open read-only";
    for (size_t p = sLog.find(sKey); p != std::string::npos; p = sLog.find(sKey, p + 1))
        ++n;
    return n;
}

// The first row of the kind in the attribute page: 'X' an XML editor, 'T' a
// text field.
tsF1Control* F1Row(CSection* p, char cKind)
{
    // A row with an XML editor counts as 'X' even if it has a text control too. The result points
    // into the panel's own list and must not be kept once that list is rebuilt.
    for (tsF1Control& r : p->m_pAttributes1->m_aControls)
        if ((cKind == 'X' && r.pXMLEditor) || (cKind == 'T' && r.pText && !r.pXMLEditor))
            return &r;
    return nullptr;
}
} // namespace

TEST_F(InterchangeReadOnly, TheFirstKeyInAFieldOrTheXMLEditorSaysTheDocumentIsReadOnly)
{
    const struct
    {
        const char* sWhere;
        // 'X' the segment's field, 'T' the first attribute field (tuid),
        // '7' the XML editor page.
        char cWhere;
    } aCases[] = {{"segment field", 'X'}, {"attribute field", 'T'}, {"F7 XML editor", '7'}};
    // Each case opens the document afresh and closes the frame at its end, because the notice is
    // expected once for each opening.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhere);
        CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
        ASSERT_NE(p, nullptr);
        tcDocument* pDoc = g_App.GetCurrentDoc();
        ASSERT_NE(pDoc, nullptr);
        p->SelectListRow(0, false);
        qtest::PumpEvents(100);
        wxWindow* pTarget = nullptr;
        // Reads the text of whichever control is tested, so that the checks below are the same for
        // all three cases.
        std::function<wxString()> fText;
        if (c.cWhere == '7')
        {
            // The pages count from 0, so the F7 editor is page 6.
            p->m_pNotebook->SetSelection(6);
            qtest::PumpEvents(100);
            ASSERT_NE(p->m_pXMLEditor, nullptr);
            pTarget = p->m_pXMLEditor;
            fText = [&] { return p->m_pXMLEditor->GetText(); };
        }
        else
        {
            p->m_pNotebook->SetSelection(0);
            qtest::PumpEvents(100);
            tsF1Control* pRow = F1Row(p, c.cWhere);
            ASSERT_NE(pRow, nullptr);
            if (pRow->pXMLEditor)
            {
                WQXMLEditor* pEditor = pRow->pXMLEditor;
                pTarget = pEditor;
                fText = [pEditor] { return pEditor->GetText(); };
            }
            else
            {
                CTextCtrl* pField = pRow->pText;
                pTarget = pField;
                fText = [pField] { return pField->GetValue(); };
            }
        }
        const wxString sBefore = fText();
        const std::string sFileBefore = qtest::ReadFile(m_sPath);
        // Notices logged before the typing, for example by an earlier case, are subtracted below.
        const size_t nBefore = ReadOnlyNotices(LogSoFar());
        {
            // The simulator types into whichever window has the keyboard focus, so the focus is
            // set and its events handled before the first key. The lock is held for this block
            // alone.
            tcDisplayInputLock lock;
            pTarget->SetFocus();
            qtest::PumpEvents(50);
            wxUIActionSimulator sim;
            sim.Char('x');
            qtest::PumpEvents(100);
            // The second key is there to show that the notice isn't repeated.
            sim.Char('y');
            qtest::PumpEvents(100);
        }
        EXPECT_EQ(fText(), sBefore);
        EXPECT_FALSE(pDoc->IsDirty());
        // Said once, however many keys follow.
        EXPECT_EQ(ReadOnlyNotices(LogSoFar()) - nBefore, 1u) << LogSoFar();
        // And the way the units reach a termbase.
        EXPECT_NE(LogSoFar().find("choose \"Auto-add all entries from selected document(s)\""), std::string::npos);
        // Pictures are taken just when the variable names a directory; the F7 case gives
        // tmx-readonly-7.png.
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/tmx-readonly-" + c.cWhere + ".png").c_str());
        m_pFrame->TryCloseCurrentDocument();
        qtest::PumpEvents(20);
        // Compared after closing, so that a write made by the closing itself would be noticed too.
        EXPECT_EQ(qtest::ReadFile(m_sPath), sFileBefore);
        CloseFrame();
    }
}

TEST_F(InterchangeReadOnly, TheTextChildDialogOfTheTreeSaysTheDocumentIsReadOnly)
{
    CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
    ASSERT_NE(p, nullptr);
    p->SelectListRow(0, false);
    qtest::PumpEvents(100);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcElement* pSegType = pDoc->GetDTD()->FindElementByName(L"seg");
    ASSERT_NE(pSegType, nullptr);
    std::vector<tcNode*> aSegs;
    pDoc->GetDictionary()->FindDescendantsOfElementType(pSegType->GetID(), aSegs);
    // One seg for each of the two languages; the check also protects the access to aSegs[0] below.
    ASSERT_EQ(aSegs.size(), 2u);
    CLemmaTree* pTree = p->GetTree();
    ASSERT_TRUE(pTree->SelectNode(aSegs[0]));
    CEdit* pEdit = pTree->GetEditOfItem(pTree->GetSelection());
    ASSERT_NE(pEdit, nullptr);
    const size_t nBefore = ReadOnlyNotices(LogSoFar());
    // The command is run directly on the tree, without a menu or key, so the refusal has to come
    // from the command's own path.
    pTree->RunTreeCommand(pEdit, ID_Node_AddOrEditTextDlg);
    qtest::PumpEvents(50);
    EXPECT_EQ(ReadOnlyNotices(LogSoFar()) - nBefore, 1u) << LogSoFar();
    // The one child is the text loaded from the file; an added text would make it two.
    EXPECT_EQ(aSegs[0]->GetNumChildren(), 1u);
    EXPECT_FALSE(pDoc->IsDirty());
}

TEST_F(InterchangeReadOnly, ReplaceOpensAsFindAndSaysWhy)
{
    CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
    ASSERT_NE(p, nullptr);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    // A box would stop a test that opens the dialog; the status bar is read.
    tPromptSetNoUserInteraction(false);
    auto* pDlg = new CDlgSearchAndReplace(m_pFrame, pDoc, true, wxDefaultPosition, wxDefaultSize);
    qtest::PumpEvents(50);
    tPromptSetNoUserInteraction(true);
    EXPECT_EQ(pDlg->GetTitle(), L"Find");
    ASSERT_NE(m_pFrame->GetStatusBar(), nullptr);
    EXPECT_EQ(m_pFrame->GetStatusBar()->GetStatusText(0).ToStdWstring(), tReadOnlyDocumentText(pDoc));
    // Destroy() may delay the deletion of a top-level window until events are handled, so the loop
    // is pumped once more.
    pDlg->Destroy();
    qtest::PumpEvents(20);
}

TEST_F(InterchangeReadOnly, CtrlOInTheXMLEditorOpensAFile)
{
    CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
    ASSERT_NE(p, nullptr);
    p->SelectListRow(0, false);
    p->m_pNotebook->SetSelection(6);
    qtest::PumpEvents(100);
    WQXMLEditor* pEditor = p->m_pXMLEditor;
    ASSERT_NE(pEditor, nullptr);
    // The ID is looked up by its key in the real menu bar, so the test also fails if no menu item
    // has Ctrl+O.
    const int nOpenID = tMenuIDOfAccelerator(m_pFrame->GetMenuBar(), wxACCEL_CTRL, 'O');
    ASSERT_NE(nOpenID, wxID_NONE);
    int nOpens = 0;
    auto onMenu = [&](wxCommandEvent& e) {
        nOpens += e.GetId() == nOpenID;
        // The open itself is not this test's business.
        if (e.GetId() != nOpenID)
            e.Skip();
    };
    // Handlers added with Bind() run before those of the event table, so an open command that
    // isn't skipped goes no further and no file dialog blocks the test.
    m_pFrame->Bind(wxEVT_MENU, onMenu);
    {
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        pEditor->SetFocus();
        qtest::PumpEvents(50);
        // Without the focus in the editor, the key would test the frame's shortcut and not the
        // editor's handling of it.
        EXPECT_EQ(wxWindow::FindFocus(), pEditor);
        sim.Char('o', wxMOD_CONTROL);
        qtest::PumpUntil([&] { return nOpens > 0; }, 3000);
    }
    // The handler refers to local variables, so it must be removed before they go out of scope.
    m_pFrame->Unbind(wxEVT_MENU, onMenu);
    // Exactly one: a key handled by both the editor and the menu bar would count twice.
    EXPECT_EQ(nOpens, 1);
}

TEST_F(InterchangeReadOnly, TheMenuBarOpensAtTheFirstClickAfterTypingInASegment)
{
    CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
    ASSERT_NE(p, nullptr);
    p->SelectListRow(0, false);
    p->m_pNotebook->SetSelection(0);
    qtest::PumpEvents(100);
    tsF1Control* pRow = F1Row(p, 'X');
    ASSERT_NE(pRow, nullptr);
    int nOpened = 0;
    auto onOpen = [&](wxMenuEvent& e) {
        ++nOpened;
        // Skipped so that the menu really opens; the handler just counts.
        e.Skip();
    };
    m_pFrame->Bind(wxEVT_MENU_OPEN, onOpen);
    {
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        pRow->pXMLEditor->SetFocus();
        qtest::PumpEvents(50);
        sim.Text("ab");
        qtest::PumpEvents(100);
        const wxRect r = m_pFrame->GetMenuBar()->GetScreenRect();
        // A point 15 pixels in from the left edge at half height, meant to fall on the first menu
        // title: a bar at left 100, top 50 and height 20 gives 115, 60.
        sim.MouseMove(r.GetLeft() + 15, r.GetTop() + r.GetHeight() / 2);
        sim.MouseClick();
        qtest::PumpUntil([&] { return nOpened > 0; }, 3000);
        // Closes the menu again, so that it isn't left open when the handler is removed and the
        // fixture closes the frame.
        sim.Char(WXK_ESCAPE);
        qtest::PumpEvents(200);
    }
    m_pFrame->Unbind(wxEVT_MENU_OPEN, onOpen);
    // Just one click is sent, so any count above zero means that the first click was enough.
    EXPECT_GE(nOpened, 1);
}
