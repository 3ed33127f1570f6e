// What a section window shows when it opens does not depend on work it
// shares with other windows or leaves until it is needed: the entry-list
// pane's layout, the attribute page's row height and the tree's button
// image are those each window would have worked out alone.
#include "../../support/vkDialogKeys.h"
#include "../../support/vkScreenshot.h"
#include "../../support/vkSectionFixture.h"

#include "foundation/vkPrompt.h"
#include "options/vkFieldEditControl.h"
#include "panels/Section_Attributes.h"
#include "services/vkIconCache.h"
#include "services/vkImages.h"
#include "services/vkTabs.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>

#include <vector>

namespace
{
std::vector<wxRect> ChildRects(wxWindow* pParent)
{
    std::vector<wxRect> a;
    for (wxWindow* p : pParent->GetChildren())
        a.push_back(p->GetRect());
    return a;
}
} // namespace

TEST_F(tcSectionTest, TheEntryListPaneIsLaidOutWhenPlacedAndAgainWhenItsFontsChange)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    qtest::PumpEvents(20);
    wxPanel* pPanel = p->m_pEntryListPanel;
    ASSERT_NE(pPanel, nullptr);
    ASSERT_NE(p->m_pMRUList, nullptr);
    ASSERT_GT(pPanel->GetSize().GetWidth(), 20);
    // The pane as placed is the pane its sizer lays out.
    const std::vector<wxRect> aPlaced = ChildRects(pPanel);
    pPanel->Layout();
    EXPECT_EQ(ChildRects(pPanel), aPlaced);
    EXPECT_EQ(p->m_pMRUList->GetSize().GetHeight(), p->m_pMRUList->GetMinSize().GetHeight());
    EXPECT_EQ(p->m_pMRUList->GetSize().GetWidth(), pPanel->GetClientSize().GetWidth() - 2);

    // A larger font in a placed window: the recent list grows to its three
    // rows at once.
    const int nBefore = p->m_pMRUList->GetSize().GetHeight();
    wxFont font = p->m_pMRUList->GetFont();
    font.SetPointSize(font.GetPointSize() * 2);
    p->m_pMRUList->SetFont(font);
    p->OnFontsChanged();
    if (g_Options.m_aUIConfig.empty())
    {
        EXPECT_GT(p->m_pMRUList->GetMinSize().GetHeight(), nBefore);
        EXPECT_EQ(p->m_pMRUList->GetSize().GetHeight(), p->m_pMRUList->GetMinSize().GetHeight());
    }
    const std::vector<wxRect> aRefitted = ChildRects(pPanel);
    pPanel->Layout();
    EXPECT_EQ(ChildRects(pPanel), aRefitted);
}

TEST_F(tcSectionTest, EveryWindowsAttributeRowsAreAsHighAsAFreshTextControl)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* apWindows[] = {OpenSection(&f.doc, f.pSection1), OpenSection(&f.doc, f.pSection2),
                             OpenSection(&f.doc, f.pSection1)};
    qtest::PumpEvents(20);
    // Three windows tiled: each notebook scrolls its tabs in its narrow pane.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/three_tiled_section_windows.png").c_str());
    for (CSection* p : apWindows)
    {
        CAttributes1* pPage = p->m_pAttributes1;
        ASSERT_NE(pPage, nullptr);
        auto* pProbe = new CTextCtrl(pPage, wxID_ANY, L"S", wxDefaultPosition, wxDefaultSize, 0);
        EXPECT_EQ(pPage->m_nControlHeight, tF1RowHeightFromProbe(tF1FieldHeight(pProbe)));
        pProbe->Destroy();
    }
    qtest::PumpEvents(5);
}

TEST_F(tcSectionTest, EveryWindowsTreeButtonShowsTheSameImage)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    const wxBitmap& file = tCachedIcon(tFindImageFile(L"Toolbar", L"MiniConfig.png"));
    const wxSize wanted = file.IsOk() ? file.GetSize() : wxArtProvider::GetBitmap(wxART_GO_DOWN, wxART_BUTTON,
                                                                                  wxSize(16, 16)).GetSize();
    for (int i = 0; i < 2; ++i)
    {
        CSection* p = OpenSection(&f.doc, i ? f.pSection2 : f.pSection1);
        qtest::PumpEvents(10);
        auto* pButton =
            dynamic_cast<wxBitmapButton*>(p->m_ControlMap.GetControlByName(L"treeview_button_miniconfig"));
        ASSERT_NE(pButton, nullptr) << i;
        const wxBitmap shown = pButton->GetBitmapLabel();
        ASSERT_TRUE(shown.IsOk()) << i;
        EXPECT_EQ(shown.GetSize(), wanted) << i;
    }
}

namespace
{
wxRect Rect(const tsPaneRect& rc) { return wxRect(rc.x, rc.y, rc.w, rc.h); }

// The panes where the window's last layout put them.
void ExpectPanesAsLaidOut(CSection* p, const char* sWhen)
{
    const tsSectionLayout& l = p->m_LastLayout;
    ASSERT_TRUE(l.rcEntryList.bShown) << sWhen;
    ASSERT_TRUE(l.rcPreview.bShown) << sWhen;
    EXPECT_EQ(p->m_pSashEntryList->GetRect(), Rect(l.rcEntryList)) << sWhen;
    EXPECT_EQ(p->m_pSashPreview->GetRect(), Rect(l.rcPreview)) << sWhen;
    EXPECT_EQ(p->m_pSashNotebook->GetRect(), Rect(l.rcNotebook)) << sWhen;
    EXPECT_EQ(l.bCompactLayout, p->m_bCompactLayout) << sWhen;
}
} // namespace

TEST_F(tcSectionTest, TheSampleOpensOnItsFirstTabAndTheOtherIsLaidOutWhenSelected)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    tPromptSetNoUserInteraction(true);
    OpenFrame(std::string(), wxSize(1100, 700));
    std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    qtest::PumpEvents(60);
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    ASSERT_NE(m_pFrame->GetTabs(), nullptr);
    const wxSize client = m_pFrame->GetClientSize();
    const int h = std::max(28, m_pFrame->GetTabs()->GetSize().GetHeight());
    CSection* ap[2] = {dynamic_cast<CSection*>(tGetWQWindow(0)), dynamic_cast<CSection*>(tGetWQWindow(1))};
    ASSERT_NE(ap[0], nullptr);
    ASSERT_NE(ap[1], nullptr);
    for (CSection* p : ap)
    {
        EXPECT_EQ(p->GetRect(), wxRect(0, h, client.GetWidth(), client.GetHeight() - h));
        EXPECT_EQ(p->m_pNotebook->GetSelection(), 1);
        EXPECT_GT(p->m_pEntryList->GetItemCount(), 0);
    }
    EXPECT_TRUE(ap[0]->IsShownOnScreen());
    EXPECT_FALSE(ap[1]->IsShown());
    // The hidden tab already knows the shape its preview is written for.
    EXPECT_TRUE(ap[1]->m_bCompactLayout);
    ExpectPanesAsLaidOut(ap[0], "first tab at open");
    EXPECT_TRUE(ap[0]->m_bCompactLayout) << "tabbed windows are compact";
    qtest::PumpEvents(200);
    qtest::Shot("opened-sample-tab1.png");

    // The second tab: laid out before it paints, as the first was.
    m_pFrame->GetTabs()->SetSelection(1, true);
    qtest::PumpEvents(60);
    ASSERT_TRUE(ap[1]->IsShownOnScreen());
    EXPECT_FALSE(ap[0]->IsShown());
    ExpectPanesAsLaidOut(ap[1], "second tab shown");
    EXPECT_TRUE(ap[1]->m_bCompactLayout);
    EXPECT_EQ(ap[1]->m_LastLayout.rcPreview.h, ap[0]->m_LastLayout.rcPreview.h);
    // Laying it out again moves nothing.
    const tsSectionLayout shown = ap[1]->m_LastLayout;
    ap[1]->UpdateLayout();
    EXPECT_TRUE(ap[1]->m_LastLayout.rcEntryList == shown.rcEntryList);
    EXPECT_TRUE(ap[1]->m_LastLayout.rcNotebook == shown.rcNotebook);
    EXPECT_TRUE(ap[1]->m_LastLayout.rcPreview == shown.rcPreview);
    ExpectPanesAsLaidOut(ap[1], "laid out again");
    qtest::PumpEvents(200);
    qtest::Shot("opened-sample-tab2.png");

    // A resize while it is hidden reaches the first tab when it comes back.
    m_pFrame->SetSize(wxSize(900, 600));
    qtest::PumpEvents(30);
    ExpectPanesAsLaidOut(ap[1], "resized while shown");
    m_pFrame->GetTabs()->SetSelection(0, true);
    qtest::PumpEvents(30);
    const wxSize smaller = m_pFrame->GetClientSize();
    EXPECT_EQ(ap[0]->GetRect(), wxRect(0, h, smaller.GetWidth(), smaller.GetHeight() - h));
    ExpectPanesAsLaidOut(ap[0], "first tab after the resize");
    EXPECT_EQ(ap[0]->m_LastLayout.rcPreview.h, ap[0]->GetClientSize().GetHeight() < 280
                                                    ? 280
                                                    : ap[0]->GetClientSize().GetHeight());
    tPromptSetNoUserInteraction(false);
}
