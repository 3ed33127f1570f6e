// What the XML source editor gives back: a node shown and written back
// without a change keeps every value as typed, and a parse error fixed
// afterwards leaves one copy of each child.
#include "vkAttrPanelFixture.h"
#include "vkDialogKeys.h"

#include "panels/WQXMLEditEvents.h"

#include "preview/vkPreviewSwitches.h"

#include "model/vkDTD.h"
#include "model/vkTextNode.h"

#include <wx/frame.h>
#include <wx/timer.h>

namespace
{
// Both write-back routes: the queued edit events and the editor's own timer.
class XMLEditorValues : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        if (g_Options.m_aUIConfig.empty())
            AddDefaultUIItems(g_Options);
        m_bOldShowIDs = g_bShowIDs;
        g_bShowIDs = false;
        m_bOldController = g_bUseNewEditController;
        g_bUseNewEditController = GetParam();
        tClearEditEvents(nullptr);
        parts = qtest::tAddSearchFixtureParts(f);
        f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
        pFrame = new wxFrame(nullptr, wxID_ANY, L"xml values", wxPoint(0, 0), wxSize(640, 420));
        pEditor = new WQXMLEditor(pFrame, wxID_ANY, &f.doc, false, 0, false, nullptr, wxPoint(0, 0),
                                  wxSize(600, 380), 0);
        pFrame->Show();
    }
    void TearDown() override
    {
        if (!qtest::HaveGui())
            return;
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
        g_bShowIDs = m_bOldShowIDs;
        g_bUseNewEditController = m_bOldController;
        tClearEditEvents(nullptr);
    }
    tcNode* Sense(tcEntry* pEntry)
    {
        for (tcNode* pChild : pEntry->GetChildren())
            if (pChild->GetElement() == f.pSenseElement)
                return pChild;
        return nullptr;
    }
    // The whole text of pTo (the full editor when null) replaced and
    // written back, as after typing.
    void Retype(const wxString& sText, WQXMLEditor* pTo = nullptr)
    {
        WQXMLEditor* p = pTo ? pTo : pEditor;
        p->SetText(sText);
        if (GetParam())
            tApplyAllEditEvents();
        else
        {
            wxTimer timer;
            wxTimerEvent event(timer);
            p->OnTextModTimer(event);
        }
    }
    // A one-line row below the full editor.
    WQXMLEditor* NewRow()
    {
        return new WQXMLEditor(pFrame, wxID_ANY, &f.doc, true, 0, false, nullptr, wxPoint(0, 390), wxSize(600, 24),
                               0);
    }

    qtest::tcExportFixture f;
    qtest::tsSearchFixtureParts parts;
    wxFrame* pFrame = nullptr;
    WQXMLEditor* pEditor = nullptr;
    bool m_bOldShowIDs = false;
    bool m_bOldController = true;
};
} // namespace

TEST_P(XMLEditorValues, AnEntryWrittenBackUnchangedKeepsEveryValueAsTyped)
{
    const wchar_t* const aValues[] = {
        L"R&D", L"a < b", L"&amp;", L"&#233;", L"x &ndash; y", L"tab\there", L"two\nlines", L"\"quoted\" 'too'",
        L"&lt;b&gt;", L"AT&T &nbsp;",
    };
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = Sense(pApple);
    ASSERT_NE(nullptr, pSense);
    for (const wchar_t* sValue : aValues)
    {
        SCOPED_TRACE(wxString(sValue).utf8_str().data());
        pSense->SetAttributeS(parts.pDefinition, sValue);
        ASSERT_GT(pSense->GetNumChildren(), 0u);
        ASSERT_TRUE(pSense->GetChild(0)->IsClass(NODE_TEXTNODE));
        static_cast<tcText*>(pSense->GetChild(0))->SetText(sValue);
        const std::wstring sBefore = pApple->GenerateXML(true, true, true);
        pEditor->SetEditNode(pApple, 0);
        Retype(pEditor->GetValue());
        tcNode* pNow = Sense(pApple);
        ASSERT_NE(nullptr, pNow);
        EXPECT_EQ(sValue, pNow->GetAttributeDisplayAsString(parts.pDefinition, L","));
        ASSERT_TRUE(pNow->GetChild(0)->IsClass(NODE_TEXTNODE));
        EXPECT_EQ(sValue, static_cast<tcText*>(pNow->GetChild(0))->GetTextStr());
        EXPECT_EQ(sBefore, pApple->GenerateXML(true, true, true));
    }
}

// The one-line XML row of a field: a letter typed and taken back leaves the
// node byte for byte as it was, line breaks, carriage returns and control
// characters included.
TEST_P(XMLEditorValues, ALetterTypedAndTakenBackInTheOneLineRowChangesNothing)
{
    const wchar_t* const aValues[] = {
        L"two\nlines", L"cr\r\nlf", L"lone\rcr", L"ctrl\u0001x", L"tab\there", L"R&D <b> &amp; caf&#233;",
        L"line\u2028sep", L"  blanks  ",
    };
    WQXMLEditor* pRow = NewRow();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = Sense(pApple);
    ASSERT_NE(nullptr, pSense);
    for (const wchar_t* sValue : aValues)
    {
        SCOPED_TRACE(wxString(sValue).utf8_str().data());
        ASSERT_TRUE(pSense->GetChild(0)->IsClass(NODE_TEXTNODE));
        static_cast<tcText*>(pSense->GetChild(0))->SetText(sValue);
        // The field's value too, shown in the row's own tag.
        pSense->SetAttributeS(parts.pDefinition, sValue);
        const std::wstring sBefore = pApple->GenerateXML(true, true, true);
        pRow->SetEditNode(pSense, 0);
        const wxString sShown = pRow->GetValue();
        for (const wxString& sTyped : {sShown + L"x", sShown})
            Retype(sTyped, pRow);
        tcNode* pNow = Sense(pApple);
        ASSERT_NE(nullptr, pNow);
        ASSERT_TRUE(pNow->GetChild(0)->IsClass(NODE_TEXTNODE));
        EXPECT_EQ(sValue, static_cast<tcText*>(pNow->GetChild(0))->GetTextStr());
        EXPECT_EQ(sValue, pNow->GetAttributeDisplayAsString(parts.pDefinition, L","));
        EXPECT_EQ(sBefore, pApple->GenerateXML(true, true, true));
        pSense = pNow;
    }
}

// A CDATA section holding a character XML cannot hold is shown with it in
// place: typed and taken back in the row, the section keeps it.
TEST_P(XMLEditorValues, ACDATASectionKeepsACharacterXMLCannotHoldThroughTheRow)
{
    WQXMLEditor* pRow = NewRow();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = Sense(pApple);
    ASSERT_NE(nullptr, pSense);
    tcCDATA* pCData = static_cast<tcCDATA*>(f.doc.AllocateCDataNode());
    pCData->SetText(L"c\u0001d ]]> e");
    pSense->AddChildLast(pCData);
    pRow->SetEditNode(pSense, 0);
    pEditor->SetEditNode(pSense, 0);
    wxYield();
    qtest::Shot(GetParam() ? "xml-editor-cdata.png" : "xml-editor-cdata-timer.png");
    const wxString sShown = pRow->GetValue();
    EXPECT_NE(wxNOT_FOUND, sShown.Find(wxString(L"<![CDATA[c\u0001d ]]]]><![CDATA[> e]]>")))
        << sShown.utf8_str().data();
    for (const wxString& sTyped : {sShown + L"x", sShown})
        Retype(sTyped, pRow);
    tcNode* pNow = Sense(pApple);
    ASSERT_NE(nullptr, pNow);
    ASSERT_TRUE(pNow->GetNumChildren() > 0 && pNow->GetChild(pNow->GetNumChildren() - 1)->IsClass(NODE_CDATA));
    EXPECT_EQ(L"c\u0001d ]]> e",
              static_cast<tcCDATA*>(pNow->GetChild(pNow->GetNumChildren() - 1))->GetTextStr());
}

TEST_P(XMLEditorValues, AParseErrorFixedLaterLeavesOneCopyOfEachChild)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = Sense(pApple);
    ASSERT_NE(nullptr, pSense);
    // The whole entry, and the part after its first child, as a section
    // window's pages show them.
    for (int nFirst : {0, 1})
    {
        pEditor->SetEditNode(pApple, nFirst);
        const wxString sGood = pEditor->GetValue();
        const std::wstring sTree = pApple->GenerateXML(true, false, true);
        const unsigned nChildren = pApple->GetNumChildren();
        auto replaced = [&sGood](const wchar_t* sFrom, const wchar_t* sTo)
        {
            wxString s = sGood;
            s.Replace(sFrom, sTo, false);
            return s;
        };
        // Errors of several kinds, each typed and then taken back.
        const wxString aBroken[] = {
            sGood.BeforeLast(L'>'),
            L"<Sense>" + sGood,
            sGood + L"<",
            sGood + L"</Sense>",
            replaced(L"round", L"round <"),
            replaced(L"Definition=\"\"", L"Definition=\""),
            replaced(L"</Sense>", L"</Sense"),
            replaced(L"type=\"0\"", L"type=\"x\""),
            L"x>" + sGood,
        };
        for (const wxString& sBroken : aBroken)
        {
            SCOPED_TRACE(std::to_string(nFirst) + ": " + sBroken.utf8_str().data());
            Retype(sBroken);
            Retype(sGood);
            EXPECT_EQ(nChildren, pApple->GetNumChildren());
            EXPECT_EQ(sTree, pApple->GenerateXML(true, false, true));
            // Once more after the display showed the error.
            Retype(sBroken);
            pEditor->SetEditNode(pApple, nFirst);
            Retype(sGood);
            EXPECT_EQ(nChildren, pApple->GetNumChildren());
            EXPECT_EQ(sTree, pApple->GenerateXML(true, false, true));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WriteBack, XMLEditorValues, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "EditEvents" : "EditorTimer"; });
