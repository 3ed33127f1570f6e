// A TMX or XLIFF document opened in the real frame is read-only, as its type
// makes it: the first key typed into one of its fields, its XML editor, or
// an edit command of its tree says so once, and nothing of the document
// changes.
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
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>

namespace
{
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

class InterchangeReadOnly : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        Init_TMXImporter();
        Init_XLIFFImporter();
        m_bNoUser = tPromptNoUserInteraction();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tPromptSetNoUserInteraction(true);
            if (m_pFrame && g_App.GetCurrentDoc())
                m_pFrame->TryCloseCurrentDocument();
            qtest::PumpEvents(20);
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
        m_sPath = sPath;
        OpenFrame(std::string(), wxSize(1200, 800));
        _tGUID type{};
        EXPECT_TRUE(g_pIORegistry->GetIOTypeFromTag(sTag, type));
        tPromptSetNoUserInteraction(true);
        m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), type, L"", L"", true);
        qtest::PumpEvents(50);
        return m_pFrame->GetSelectedSectionWindow();
    }
    std::string LogSoFar() { return qtest::ReadFile(m_sLog); }
    bool m_bNoUser = false;
    std::string m_sPath;
};
} // namespace

namespace
{
size_t ReadOnlyNotices(const std::string& sLog)
{
    size_t n = 0;
    const std::string sKey = "MSG:INFO:This TMX document is open read-only";
    for (size_t p = sLog.find(sKey); p != std::string::npos; p = sLog.find(sKey, p + 1))
        ++n;
    return n;
}

// The first row of the kind in the attribute page: 'X' an XML editor, 'T' a
// text field.
tsF1Control* F1Row(CSection* p, char cKind)
{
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
        std::function<wxString()> fText;
        if (c.cWhere == '7')
        {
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
        const size_t nBefore = ReadOnlyNotices(LogSoFar());
        {
            tcDisplayInputLock lock;
            pTarget->SetFocus();
            qtest::PumpEvents(50);
            wxUIActionSimulator sim;
            sim.Char('x');
            qtest::PumpEvents(100);
            sim.Char('y');
            qtest::PumpEvents(100);
        }
        EXPECT_EQ(fText(), sBefore);
        EXPECT_FALSE(pDoc->IsDirty());
        // Said once, however many keys follow.
        EXPECT_EQ(ReadOnlyNotices(LogSoFar()) - nBefore, 1u) << LogSoFar();
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/tmx-readonly-" + c.cWhere + ".png").c_str());
        m_pFrame->TryCloseCurrentDocument();
        qtest::PumpEvents(20);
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
    ASSERT_EQ(aSegs.size(), 2u);
    CLemmaTree* pTree = p->GetTree();
    ASSERT_TRUE(pTree->SelectNode(aSegs[0]));
    CEdit* pEdit = pTree->GetEditOfItem(pTree->GetSelection());
    ASSERT_NE(pEdit, nullptr);
    const size_t nBefore = ReadOnlyNotices(LogSoFar());
    pTree->RunTreeCommand(pEdit, ID_Node_AddOrEditTextDlg);
    qtest::PumpEvents(50);
    EXPECT_EQ(ReadOnlyNotices(LogSoFar()) - nBefore, 1u) << LogSoFar();
    EXPECT_EQ(aSegs[0]->GetNumChildren(), 1u);
    EXPECT_FALSE(pDoc->IsDirty());
}

TEST_F(InterchangeReadOnly, ReplaceOpensAsFindAndSaysWhy)
{
    CSection* p = Open("memory.tmx", kReadOnlyMemory, L"TMXImporter");
    ASSERT_NE(p, nullptr);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    const size_t nBefore = ReadOnlyNotices(LogSoFar());
    auto* pDlg = new CDlgSearchAndReplace(m_pFrame, pDoc, true, wxDefaultPosition, wxDefaultSize);
    qtest::PumpEvents(50);
    EXPECT_EQ(pDlg->GetTitle(), L"Find");
    EXPECT_EQ(ReadOnlyNotices(LogSoFar()) - nBefore, 1u) << LogSoFar();
    pDlg->Destroy();
    qtest::PumpEvents(20);
}
