// The XML source editor as a control: the styles it gives out for the style
// set's colours, the hidden id spans measured in bytes, what showing a node
// again keeps, entity tips, copying without ids and the focus flag.
#include "vkAttrPanelFixture.h"
#include "vkScreenshot.h"

#include "panels/WQXMLEditEvents.h"

#include "preview/vkPreviewSwitches.h"

#include "foundation/vkFileDialogs.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <cstdlib>

namespace
{
class XMLEditor : public ::testing::Test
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
        g_bUseNewEditController = true;
        tClearEditEvents(nullptr);
        pFrame = new wxFrame(nullptr, wxID_ANY, L"xml editor", wxPoint(0, 0), wxSize(640, 420));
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
    WQXMLEditor* Make(bool bColoured, bool bSingleLine = false)
    {
        return new WQXMLEditor(pFrame, wxID_ANY, &f.doc, bSingleLine, 0, bColoured, nullptr, wxPoint(0, 0),
                               wxSize(600, bSingleLine ? 30 : 380), 0);
    }
    tcElement* NewType(const wchar_t* sName, unsigned nID)
    {
        tcElement* p = qtest::AddType(*f.doc.GetDTD(), sName, nID, NODE_NODE, ELEMENTFLAG_PCDATA);
        f.pEntryElement->AddChildElement(p, CHILD_ZEROORMORE, 0);
        return p;
    }
    void Colour(tcElement* pElement, const wchar_t* sHex)
    {
        tcStyleElement* pStyle = f.pStyles->FindElementStyle(pElement);
        if (!pStyle)
        {
            pStyle = new tcStyleElement;
            pStyle->pElement = pElement;
            f.pStyles->AddStyle(pStyle);
        }
        pStyle->SetColourF(sHex);
    }
    static std::string Raw(WQXMLEditor* p)
    {
        const wxCharBuffer b = p->GetTextRaw();
        return b.data() ? std::string(b.data()) : std::string();
    }

    qtest::tcExportFixture f;
    wxFrame* pFrame = nullptr;
    bool m_bOldShowIDs = false;
    bool m_bOldController = true;
};
} // namespace

// A line of the editor is as tall as a line of Thai, whose marks above and
// below the letters come from a font that reaches further than the
// editor's own (the lower marks were cut off).
TEST_F(XMLEditor, ALineHoldsTheMarksOfThaiInFull)
{
    WQXMLEditor* p = Make(false, true);
    const wxString sThai = L"\u0E1C\u0E39\u0E49\u0E2B\u0E0D\u0E34\u0E07";
    p->SetText(sThai);
    qtest::PumpEvents(20);
    int nWidth = 0, nHeight = 0, nLatin = 0;
    const wxFont font = p->StyleGetFont(wxSTC_STYLE_DEFAULT);
    p->GetTextExtent(sThai, &nWidth, &nHeight, nullptr, nullptr, &font);
    p->GetTextExtent(L"S", &nWidth, &nLatin, nullptr, nullptr, &font);
    if (nHeight <= nLatin)
        GTEST_SKIP() << "no font on this machine reaches further for Thai (fonts-tlwg-loma)";
    EXPECT_GE(p->TextHeight(0), nHeight);
    // The fields of the F1 page are at least as tall.
    const tsTallScriptReach reach = tTallScriptReach(p, font);
    EXPECT_GE(nLatin + reach.nAbove + reach.nBelow, nHeight);
}

TEST_F(XMLEditor, ColoursShareStylesAndStyle32IsNeverGivenOut)
{
    Colour(f.pEntryElement, L"FF0000");
    Colour(f.pSenseElement, L"FF0000");
    Colour(f.pSubentryElement, L"00FF00");
    std::vector<tcElement*> apMore;
    for (unsigned i = 0; i < 31; ++i)
    {
        tcElement* p = NewType((L"C" + std::to_wstring(i)).c_str(), 100 + i);
        wchar_t sHex[8];
        std::swprintf(sHex, 8, L"0000%02X", i + 1);
        Colour(p, sHex);
        apMore.push_back(p);
    }
    WQXMLEditor* p = Make(true);
    const std::map<uint32_t, int32_t>& m = p->GetElementStyles();
    // The entry element and the element sharing its colour use the base style.
    EXPECT_EQ(32, m.at(4));
    EXPECT_EQ(32, m.at(f.pSenseElement->GetID()));
    // The first other colour in schema order gets style 2.
    EXPECT_EQ(2, m.at(f.pSubentryElement->GetID()));
    EXPECT_EQ(wxColour(0, 255, 0), p->StyleGetForeground(2));
    EXPECT_EQ(wxColour(255, 0, 0), p->StyleGetForeground(32));
    // 3 to 31 for the next 29 colours; the rest falls back to the base style.
    for (unsigned i = 0; i < 31; ++i)
        EXPECT_EQ(i < 29 ? static_cast<int>(i) + 3 : 32, m.at(100 + i)) << i;
    // Elements without a colour get no mapping.
    EXPECT_EQ(0u, m.count(f.pRefsElement->GetID()));
    for (const auto& e : m)
        EXPECT_NE(33, e.second);
}

TEST_F(XMLEditor, WithoutColourModeTheTextUsesTheSystemsColours)
{
    WQXMLEditor* p = Make(false);
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), p->StyleGetForeground(32));
    EXPECT_EQ(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW), p->StyleGetBackground(32));
    EXPECT_TRUE(p->GetElementStyles().empty());
}

TEST_F(XMLEditor, HiddenIdSpansAreMeasuredInBytesAndCarryStyleOne)
{
    tcElement* pWide = NewType(L"Ünterbedeutung", 300);
    Colour(f.pEntryElement, L"000000");
    Colour(pWide, L"0000FF");
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"zebra");
    tcNode* pNode = f.doc.AllocateElement(pWide, true, false);
    pEntry->AddChildLast(pNode);
    auto* pText = static_cast<tcText*>(f.doc.AllocateTextNode());
    pText->SetText(L"café crème");
    pNode->AddChildLast(pText);
    WQXMLEditor* p = Make(true);
    p->SetEditNode(pEntry, 0);
    const std::string s = Raw(p);
    const std::string sOpen = "<" + tToUTF8(L"Ünterbedeutung");
    const std::string sId = " id=\"" + std::to_string(pNode->GetID()) + "\"";
    ASSERT_EQ(0u, s.find(sOpen + sId + ">")) << s;
    const int nIdStart = static_cast<int>(sOpen.size());
    const int nIdEnd = nIdStart + static_cast<int>(sId.size());
    EXPECT_EQ(2, p->GetStyleAt(0));
    EXPECT_EQ(2, p->GetStyleAt(nIdStart - 1));
    for (int i = nIdStart; i < nIdEnd; ++i)
        EXPECT_EQ(1, p->GetStyleAt(i)) << i;
    EXPECT_EQ(2, p->GetStyleAt(nIdEnd));
    // The text and the end tag keep the element's colour, to the last byte.
    const size_t nText = s.find(tToUTF8(L"crème"));
    ASSERT_NE(std::string::npos, nText);
    EXPECT_EQ(2, p->GetStyleAt(static_cast<int>(nText) + 4));
    EXPECT_EQ(2, p->GetStyleAt(static_cast<int>(s.size()) - 1));
    EXPECT_FALSE(p->StyleGetVisible(1));

    // A text node shown on its own: its escaped text, no markup.
    p->SetEditNode(pText, 0);
    EXPECT_EQ(tToUTF8(L"café crème"), Raw(p));
}

TEST_F(XMLEditor, ShowingTheSameNodeKeepsTheCaretAnotherNodeEmptiesTheUndoHistory)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    WQXMLEditor* p = Make(false, true);
    p->SetEditNode(pApple->GetChild(0), 0);
    EXPECT_EQ(0, p->GetCurrentPos());
    p->GotoPos(3);
    p->AddText(L"X");
    EXPECT_TRUE(p->CanUndo());
    const int nFromEnd = p->GetTextLength() - p->GetCurrentPos();
    // The node's text changes meanwhile (the write-back did it).
    tApplyAllEditEvents();
    EXPECT_EQ(L"a rXound fruit", pApple->GetChild(0)->GenerateXMLChildren(false, true));
    p->SetEditNode(pApple->GetChild(0), 0);
    EXPECT_EQ(nFromEnd, p->GetTextLength() - p->GetCurrentPos());
    EXPECT_TRUE(p->CanUndo());
    p->SetEditNode(pBank->GetChild(0), 0);
    EXPECT_EQ(L"money", p->GetValue());
    EXPECT_FALSE(p->CanUndo());
    EXPECT_EQ(0, p->GetCurrentPos());
    EXPECT_TRUE(g_aXMLEditEvents.empty());
}

TEST_F(XMLEditor, EntityTipsNameTheValueOrAnUnknownEntity)
{
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    WQXMLEditor* p = Make(false);
    p->SetText(L"one &ndash; two x&ndash;y &what; plain");
    struct tsCase
    {
        const char* sAt;
        bool bTip;
        const wchar_t* sTip;
    };
    const tsCase aCases[] = {
        {"ndash; two", true, L"\u2013"},
        {"ndash;y", true, L"\u2013"},
        {"what;", true, L"Unkown entity type"},
        {"plain", false, L""},
        {"two", false, L""},
    };
    const std::string s = Raw(p);
    for (const tsCase& c : aCases)
    {
        const size_t n = s.find(c.sAt);
        ASSERT_NE(std::string::npos, n) << c.sAt;
        wxString sTip;
        EXPECT_EQ(c.bTip, p->GetEntityTipAt(static_cast<int>(n) + 2, sTip)) << c.sAt;
        if (c.bTip)
        {
            EXPECT_EQ(wxString(c.sTip), sTip) << c.sAt;
        }
    }
}

TEST_F(XMLEditor, CopiedTextLeavesWithoutItsIds)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    WQXMLEditor* p = Make(false);
    p->SetEditNode(pApple, 0);
    ASSERT_NE(wxNOT_FOUND, p->GetValue().Find(L" id=\""));
    p->SelectAll();
    p->Copy();
    const wxString sCopied = tCopyTextFromClipboard();
    ASSERT_FALSE(sCopied.empty());
    EXPECT_EQ(wxNOT_FOUND, sCopied.Find(L" id=\"")) << sCopied;
    EXPECT_NE(wxNOT_FOUND, sCopied.Find(L"<Sense>a round fruit</Sense>")) << sCopied;
}

// A type with an "id" of its own carries the node ID under the prefixed
// name; the copy loses the node ID and keeps the element's own id, even a
// numeric one.
TEST_F(XMLEditor, CopiedTextKeepsAnIdOfTheElementsOwn)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = nullptr;
    for (tcNode* pChild : pApple->GetChildren())
        if (pChild->GetElement() && std::wstring(pChild->GetElement()->GetName()) == L"Sense")
            pSense = pChild;
    ASSERT_NE(nullptr, pSense);
    tcAttribute* pOwn = tCreateAttribute(&f.doc, pSense->GetElement(), L"id", ATTRDEF_IMPLIED, ATTR_CDATA, false, 40);
    ASSERT_NE(nullptr, pOwn);
    pSense->SetAttributeS(pOwn, L"42");
    WQXMLEditor* p = Make(false);
    p->SetEditNode(pApple, 0);
    ASSERT_NE(wxNOT_FOUND, p->GetValue().Find(L"<Sense kelvonilex__id=\"")) << p->GetValue().ToStdString();
    p->SelectAll();
    p->Copy();
    const wxString sCopied = tCopyTextFromClipboard();
    EXPECT_EQ(wxNOT_FOUND, sCopied.Find(L"kelvonilex__id")) << sCopied;
    EXPECT_NE(wxNOT_FOUND, sCopied.Find(L"<Sense id=\"42\">a round fruit</Sense>")) << sCopied;
    EXPECT_EQ(wxNOT_FOUND, sCopied.Find(L"<References id=")) << sCopied;
}

TEST_F(XMLEditor, FocusLeavesTheInternalFocusFlagOnTheNewEditorOnly)
{
    WQXMLEditor* p1 = Make(false, true);
    WQXMLEditor* p2 = new WQXMLEditor(pFrame, wxID_ANY, &f.doc, true, 0, false, nullptr, wxPoint(0, 50),
                                      wxSize(600, 30), 0);
    auto* pOther = new wxTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 100), wxSize(100, 30));
    pOther->SetFocus();
    qtest::PumpEvents(30);
    // Flags left over on both, as the control can leave them.
    p1->SetSTCFocus(true);
    p2->SetSTCFocus(true);
    p2->SetFocus();
    qtest::PumpEvents(30);
    EXPECT_FALSE(p1->GetSTCFocus());
    EXPECT_TRUE(p2->GetSTCFocus());
    p2->SetSTCFocus(true);
    p1->SetFocus();
    qtest::PumpEvents(30);
    EXPECT_TRUE(p1->GetSTCFocus());
    EXPECT_FALSE(p2->GetSTCFocus());
}

TEST_F(XMLEditor, TheColouredSourceOfAnEntryLooksRight)
{
    Colour(f.pEntryElement, L"202020");
    Colour(f.pSenseElement, L"C00000");
    Colour(f.pRefsElement, L"0060C0");
    WQXMLEditor* p = Make(true);
    p->SetEditNode(f.Find(f.pSection1, L"apple"), 0);
    qtest::PumpEvents(200);
    if (const char* sShot = std::getenv("QUARN_XMLEDITOR_SHOT"))
    {
        EXPECT_TRUE(qtest::SaveScreenshot(sShot));
    }
    EXPECT_EQ(2, p->GetStyleAt(1));
}
