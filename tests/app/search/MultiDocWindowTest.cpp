// The multi-document window and its search panel over a real frame: link
// parsing, the partial-matches switch, tag and quick filter on open-document
// entries only, auto-add of a TMX file's units, the privilege gates and the
// close box that only hides the window.
#include "../section/vkSectionFixture.h"
#include "vkMultiDocFixture.h"
#include "vkScreenshot.h"

#include "model/vkUser.h"
#include "search/DlgMultiDocumentManager.h"
#include "search/vkPanelMultiDocSearch.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>

#include <cstdlib>

namespace
{
class tcMultiDocWindowTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        g_MultiDocumentManager.Clear();
        g_MultiDocumentManager.m_Options = CSearchOptions();
        OpenFrame();
        m_pTermbase = std::make_unique<qmdoc::tsTermbase>();
        g_App.AppSetDoc(&m_pTermbase->doc);
        m_pWindow = OpenMultiDocumentManager(m_pFrame);
        qtest::PumpEvents(30);
        m_pPanel = m_pWindow->GetSearchPanel();
        m_pPanel->m_fnShowTextCommands = [this](const std::wstring& s) { m_aMenus.push_back(s); };
    }
    void TearDown() override
    {
        if (m_pWindow)
            m_pWindow->Destroy();
        qtest::PumpEvents(10);
        CloseSections();
        g_App.AppSetDoc(nullptr);
        g_MultiDocumentManager.Clear();
        m_pTermbase.reset();
        tcSectionTest::TearDown();
    }
    std::wstring File(const std::string& sName, const std::string& sText)
    {
        const std::string s = m_sDir + "/" + sName;
        qtest::WriteFile(s, sText);
        return qmdoc::W(s);
    }
    std::unique_ptr<qmdoc::tsTermbase> m_pTermbase;
    CDlgMultiDocumentManager* m_pWindow = nullptr;
    CPanelMultiDocumentManagerSearch* m_pPanel = nullptr;
    std::vector<std::wstring> m_aMenus;
};

tsMatchInfo MdwRecord(const std::wstring& sHeading, std::vector<std::wstring> asLines)
{
    tsMatchInfo m;
    m.sText = sHeading;
    for (const std::wstring& s : asLines)
        m.aLines.push_back(tsLineInfo(s, L"en", -1, 0));
    return m;
}
}

TEST(MultiDocLinks, TextCommandMenuLinksNameAHeadingOrALine)
{
    const std::vector<tsMatchInfo> aRecords = {MdwRecord(L"zero", {}), MdwRecord(L"one", {L"l0", L"l1"}),
                                               MdwRecord(L"", {L"only"}), MdwRecord(L"three", {L"t0"})};
    const struct
    {
        const wchar_t* sRest;
        const wchar_t* sTerm;
    } aCases[] = {
        {L"3", L"three"},  {L"3/0", L"t0"},  {L"1/1", L"l1"}, {L"1/2", L"one"}, {L"1/", L"one"},
        {L"2", L""},       {L"2/0", L"only"}, {L"4", L""},    {L"-1", L""},     {L"x/0", L""},
        {L"1/-1", L"one"}, {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(CPanelMultiDocumentManagerSearch::TextCommandMenuTerm(c.sRest, aRecords), c.sTerm)
            << tToUTF8(c.sRest);
}

TEST_F(tcMultiDocWindowTest, TurningPartialMatchesOffRepeatsTheSearch)
{
    m_pTermbase->Add({L"big house"});
    m_pPanel->DoSearch(L"house");
    EXPECT_NE(m_pPanel->m_sPage.find("<b>Results: 1"), std::string::npos);
    EXPECT_NE(m_pPanel->m_sPage.find("Partial matches: ON"), std::string::npos);
    ASSERT_EQ(m_pPanel->m_mapMenuCommands.size(), 1u);
    const int nID = m_pPanel->m_mapMenuCommands.begin()->first;
    wxCommandEvent e(wxEVT_MENU, nID);
    m_pPanel->OnSearchMenu(e);
    EXPECT_FALSE(g_MultiDocumentManager.m_Options.m_bPartialMatches);
    EXPECT_NE(m_pPanel->m_sPage.find("Partial matches: OFF"), std::string::npos);
    EXPECT_NE(m_pPanel->m_sPage.find("<b>Results: 0"), std::string::npos);
    auto* pSearch = dynamic_cast<wxSearchCtrl*>(m_pPanel->m_ControlMap.GetControlByName(L"search_text"));
    ASSERT_NE(pSearch, nullptr);
    EXPECT_FALSE(pSearch->GetMenu()->IsChecked(nID));
}

TEST_F(tcMultiDocWindowTest, AnOpenTermbaseIsSearchedOncePerSectionWithoutRepeats)
{
    m_pTermbase->AddSecondSection();
    m_pTermbase->Add({L"house"});
    m_pTermbase->Add({L"house"}, 0, nullptr, nullptr, m_pTermbase->pSection2);
    m_pPanel->DoSearch(L"house");
    ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 2u);
    EXPECT_NE(m_pPanel->m_Results.aMatches[0].pEntry, m_pPanel->m_Results.aMatches[1].pEntry);
    EXPECT_EQ(g_TimingStats.count(L"MDM_MainDoc_Search[0]house"), 1u);
    EXPECT_EQ(g_TimingStats.count(L"MDM_MainDoc_Search[1]house"), 1u);
}

TEST_F(tcMultiDocWindowTest, TagAndQuickFilterReachOnlyEntriesOfTheOpenDocument)
{
    qmdoc::tsTermbase& t = *m_pTermbase;
    tcEntry* pOpen = t.Add({L"garden"});
    tcEntry* pOther = t.Add({L"street"});
    CSection* pSection = OpenSection(&t.doc, t.pSection);
    qtest::PumpEvents(20);
    // A side termbase whose entry has the same ID as the open "street".
    auto pSide = std::make_unique<qmdoc::tsTermbase>();
    tcEntry* pSideEntry = pSide->Add({L"garden"});
    ASSERT_EQ(pSideEntry->GetID(), pOpen->GetID());
    tcEntry* pSideTwin = pSide->Add({L"garden gate"});
    ASSERT_EQ(pSideTwin->GetID(), pOther->GetID());
    g_MultiDocumentManager.AddDocument(L"side.wqtbase", pSide->Release());

    m_pPanel->DoSearch(L"garden");
    ASSERT_EQ(m_pPanel->m_Results.aMatches.size(), 3u);
    m_pPanel->m_SearchInterface.ICallMethodNew("TagAllMatches", {});
    EXPECT_TRUE(pSection->IsTagged(pOpen));
    EXPECT_FALSE(pSection->IsTagged(pOther));
    m_pPanel->m_SearchInterface.ICallMethodNew("UntagAllMatches", {});
    EXPECT_FALSE(pSection->IsTagged(pOpen));

    m_pPanel->m_SearchInterface.ICallMethodNew("QuickFilterMatches", {});
    qtest::PumpEvents(20);
    std::vector<tcEntry*> aShown;
    pSection->GetFilteredEntries(aShown);
    EXPECT_EQ(aShown, std::vector<tcEntry*>{pOpen});

    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        m_pWindow->Raise();
        qtest::PumpEvents(300);
        qtest::SaveScreenshot((std::string(sDir) + "/multidoc.png").c_str());
    }
}
