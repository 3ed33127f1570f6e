// Section windows and the tab strip under a real frame: which arrangement a
// document gets, the labels, the side-by-side geometry, clicks on the
// strip and the expanded view.
#include "vkFrameFixture.h"

#include "../../core/model/DocTestSupport.h"

#include "model/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkSchemaEdit.h"
#include "section/Section.h"
#include "shell/vkTabs.h"
#include "shell/vkWindowList.h"

#include <wx/dcclient.h>

namespace
{
class SectionWindows : public tcFrameTest
{
protected:
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    // A current document with n sections: English [en], French [fr] and
    // German without a tag.
    tcDocument* MakeDoc(int n)
    {
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        tcDocument* pDoc = &m_pDoc->doc;
        tcAttribute* pLang = tCreateAttribute(pDoc, pDoc->GetDTD()->GetElementByID(2), L"xml:lang", ATTRDEF_IMPLIED,
                                              ATTR_CDATA, false, 30);
        const wchar_t* aNames[] = {L"English", L"French", L"German"};
        const wchar_t* aLangs[] = {L"en", L"fr", L""};
        for (int i = 0; i < n; ++i)
        {
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(aNames[i], 0);
            if (*aLangs[i])
                pSection->SetAttributeS(pLang, aLangs[i]);
            pSection->AddChildLast(m_pDoc->Entry(L"word"));
        }
        g_App.AppSetDoc(pDoc);
        return pDoc;
    }
    void Show(tcDocument* pDoc)
    {
        g_App.aSections.clear();
        m_pFrame->OnDocumentChanged(pDoc);
        qtest::PumpEvents(5);
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};
}

TEST_F(SectionWindows, ArrangementFollowsSectionCountAndTabbedMode)
{
    OpenFrame();
    struct tsCase
    {
        int nSections;
        bool bTabbed;
        bool bStrip;
        int nVisible;
    } aCases[] = {{1, true, false, 1}, {1, false, false, 1}, {2, true, true, 1},
                  {2, false, false, 2}, {3, true, true, 1},  {3, false, true, 1}};
    for (const auto& c : aCases)
    {
        m_pFrame->OnDocumentChanged(nullptr);
        tcDocument* pDoc = MakeDoc(c.nSections);
        m_pFrame->m_bTabbedMode = c.bTabbed;
        Show(pDoc);
        ASSERT_EQ(tGetNumWQWindows(), static_cast<uint32_t>(c.nSections)) << c.nSections << c.bTabbed;
        EXPECT_EQ(m_pFrame->m_pTabs != nullptr, c.bStrip) << c.nSections << c.bTabbed;
        int nVisible = 0;
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        {
            EXPECT_EQ(tGetWQWindow(i)->GetId(), 15999 + static_cast<int>(i));
            nVisible += tGetWQWindow(i)->IsShown() ? 1 : 0;
        }
        EXPECT_EQ(nVisible, c.nVisible) << c.nSections << c.bTabbed;
        if (c.bStrip)
        {
            std::vector<std::wstring> asWant = {L"1. English [en]", L"2. French [fr]", L"3. German"};
            asWant.resize(static_cast<size_t>(c.nSections));
            EXPECT_EQ(m_pFrame->m_pTabs->GetLabels(), asWant);
        }
        // A three-section document never leaves the tabs.
        if (c.nSections == 3)
        {
            m_pFrame->ToggleExpandedView();
            EXPECT_NE(m_pFrame->m_pTabs, nullptr);
            EXPECT_EQ(tGetNumWQWindows(), 3u);
        }
    }
    EXPECT_NE(Log().find("Tab title: 1. English [en]"), std::string::npos);
}

TEST_F(SectionWindows, SideBySideSplitsTheWidthAndTheLastTakesTheRest)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = false;
    Show(MakeDoc(2));
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    m_pFrame->PositionWindows(1001, 600);
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(2, 2, 496, 596));
    EXPECT_EQ(tGetWQWindow(1)->GetRect(), wxRect(502, 2, 497, 596));
    // One window fills the area; with tabs the windows lie under the strip.
    m_pFrame->ToggleExpandedView();
    ASSERT_EQ(tGetNumWQWindows(), 1u);
    m_pFrame->PositionWindows(1001, 600);
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(0, 0, 1001, 600));
    m_pFrame->ToggleExpandedView();
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    EXPECT_NE(tGetWQWindow(1)->GetId(), tGetWQWindow(0)->GetId());
    m_pFrame->SetUseTabbedView();
    ASSERT_NE(m_pFrame->m_pTabs, nullptr);
    m_pFrame->PositionWindows(1001, 600);
    const int h = m_pFrame->m_pTabs->GetSize().y;
    EXPECT_GE(h, 28);
    EXPECT_EQ(m_pFrame->m_pTabs->GetSize().x, 1001);
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(0, h, 1001, 600 - h));
}

TEST_F(SectionWindows, ClickOnATabShowsItsSectionWindow)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    Show(MakeDoc(3));
    CTabs* pTabs = m_pFrame->m_pTabs;
    ASSERT_NE(pTabs, nullptr);
    m_pFrame->PositionWindows(800, 500);
    pTabs->Update();
    qtest::PumpEvents(5);
    wxClientDC dc(pTabs);
    pTabs->DrawTabs(dc);
    const int e = CTabs::TabWidth(pTabs->GetClientSize().x, 3);
    ASSERT_EQ(pTabs->GetHitRects().size(), 3u);
    EXPECT_EQ(pTabs->GetHitRects().at(1), wxRect(e, 0, e - 1, pTabs->GetClientSize().y - 1));
    // The right edge of tab 1 still belongs to it.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetPosition(wxPoint(2 * e - 1, 5));
    click.SetEventObject(pTabs);
    pTabs->ProcessWindowEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 1);
    EXPECT_EQ(g_App.nSelectedSection, 1);
    EXPECT_TRUE(tGetWQWindow(1)->IsShown());
    EXPECT_FALSE(tGetWQWindow(0)->IsShown());
    EXPECT_FALSE(tGetWQWindow(2)->IsShown());
    // A click outside every tab changes nothing.
    click.SetPosition(wxPoint(3 * e + 5, 5));
    pTabs->ProcessWindowEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 1);
}

TEST(TabStrip, WidthsSelectionAndRelabelling)
{
    EXPECT_EQ(CTabs::TabWidth(420, 4), 100);
    EXPECT_EQ(CTabs::TabWidth(420, 1), 300);
    EXPECT_EQ(CTabs::TabWidth(420, 20), 40);
    EXPECT_EQ(CTabs::TabWidth(120, 5), 40);
    EXPECT_EQ(CTabs::TabWidth(10, 2), 300);
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "tabs");
    auto* pTabs = new CTabs(pFrame, wxPoint(0, 0), wxSize(420, 28));
    std::vector<std::pair<int, int>> aNotified;
    auto handle = pTabs->AddListener([&](int a, int b) { aNotified.push_back({a, b}); });
    pTabs->InitTabs({L"a", L"b", L"c"}, 7);
    EXPECT_EQ(pTabs->GetSelection(), 0);
    pTabs->SetSelection(0, true);
    pTabs->SetSelection(3, true);
    EXPECT_TRUE(aNotified.empty());
    pTabs->SetSelection(2, true);
    EXPECT_EQ(aNotified, (std::vector<std::pair<int, int>>{{0, 2}}));
    pTabs->UpdateTabLabels({L"x", L"y"});
    EXPECT_EQ(pTabs->GetSelection(), 0);
    EXPECT_EQ(aNotified.size(), 1u);
    pTabs->RemoveListener(handle);
    pTabs->SetSelection(1, true);
    EXPECT_EQ(aNotified.size(), 1u);
    pFrame->Destroy();
    qtest::PumpEvents(5);
}
