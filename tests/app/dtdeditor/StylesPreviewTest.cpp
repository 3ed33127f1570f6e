// An edit on the styles page reaches an open section window's preview at
// the next idle, with one rebuild for the edit.
#include "../../support/vkTenRowFixture.h"

#include "dtdeditor/DlgDTD_Styles.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

namespace
{
using StylesPreview = tcTagTest;
}

TEST_F(StylesPreview, TheOpenSectionShowsTheNewColourAfterOneIdle)
{
    CSection* pSection = OpenTen();
    Select(pSection, 0);
    tcDocument* pDoc = &Doc().doc;
    if (pDoc->GetNumStyleSets() == 0)
        pDoc->AddStyleSet(new tcStyles(L"Styles"));
    if (pDoc->GetCurrentStyleSet() < 0)
        pDoc->SetCurrentStyleSet(0);
    wxFrame* pHost = new wxFrame(nullptr, wxID_ANY, "styles", wxDefaultPosition, wxSize(900, 600));
    CStyles* pPage = new CStyles(pHost);
    pPage->Init(pDoc);
    pHost->Show();
    qtest::PumpEvents(20);
    long nRow = -1;
    for (size_t i = 0; i < pPage->m_aRows.size(); ++i)
        if (pPage->m_aRows[i].pElement && pPage->m_aRows[i].pElement->GetID() == 4 && !pPage->m_aRows[i].pAttribute)
            nRow = static_cast<long>(i);
    ASSERT_GE(nRow, 0);
    const long nState = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    pPage->m_pListStyles->SetItemState(nRow, nState, nState);
    qtest::PumpEvents(20);
    ASSERT_EQ(nRow, pPage->m_nCurStyle);

    CHtmlProvider* pReal = pSection->m_pHtml;
    tcRecordingProvider rec(false);
    pSection->m_pHtml = &rec;
    // Two edits before the idle pass: the handlers rebuild nothing, the one
    // idle pass rebuilds once with the last colour.
    pPage->m_pTextColourF->SetValue(L"00AA00");
    pPage->m_pTextColourF->SetValue(L"C01234");
    EXPECT_TRUE(rec.asPages.empty());
    EXPECT_TRUE(pSection->m_bRefreshPreview);
    wxIdleEvent idle;
    pSection->SectOnIdle(idle);
    pSection->m_pHtml = pReal;
    ASSERT_EQ(1u, rec.asPages.size());
    EXPECT_NE(std::string::npos, rec.asPages.back().find("C01234")) << rec.asPages.back().substr(0, 3000);
    EXPECT_FALSE(pSection->m_bRefreshPreview);
    // At once: the page must not outlive the fixture's document.
    delete pHost;
}
