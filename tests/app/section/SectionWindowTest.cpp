// The section window as the frame creates it: panes, lists, notebook and
// the log line of its opening.
#include "../../support/vkSectionFixture.h"
#include "section/vkEntryListCtrl.h"

#include "foundation/vkPrompt.h"
#include "model/vkReference.h"
#include "settings/vkOptions.h"

#include <wx/listctrl.h>
#include "services/vkEntryHelpers.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include "panels/Section_Search.h"
#include "tree/LemmaTree.h"
#include "vkScreenshot.h"
#include "options/vkFieldEditControl.h"
#include "services/vkFrameFace.h"

#include <cstdlib>

TEST_F(tcSectionTest, TwoSectionDocumentOpensTwoWindowsWithBilingualReferences)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    EXPECT_EQ(p1->GetWindowType(), WQWINDOW_SECTION);
    EXPECT_EQ(p1->GetDocument(), &f.doc);
    EXPECT_EQ(p2->GetSectionNode(), f.pSection2);
    // The fixture's document has exactly two sections, which is the condition for this list.
    ASSERT_NE(p1->m_pBilingualRefs, nullptr);
    ASSERT_NE(p2->m_pBilingualRefs, nullptr);
    ASSERT_NE(p1->m_pEntryList, nullptr);
    EXPECT_EQ(p1->m_pEntryList->GetItemCount(), f.pSection1->GetNumEntries());
    EXPECT_EQ(p1->m_pEntryList->GetItemText(0), "apple");
    ASSERT_NE(p1->m_pNotebook, nullptr);
    // Pages count from 0, so a window starts on its second page.
    EXPECT_EQ(p1->m_pNotebook->GetSelection(), 1);
    CloseSections();
    const std::string sLog = Log();
    // The line gives the section's name and its number of entries.
    EXPECT_NE(sLog.find("Section window opened: English, 4 entries"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("Section window opened: Arabic, 1 entries"), std::string::npos);
}

// The frame counts its new windows down over their first idles: each
// window's first idle paints its rows, and the count ends at 0 and stays.
TEST_F(tcSectionTest, TheFramesNewWindowsCountDownOverTheirFirstIdles)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // The counter and the window list are global, so both are emptied to make the numbers below
    // come from this document alone.
    g_nSectionsAwaitingFirstIdle = 0;
    g_App.aSections.clear();
    // Here the frame creates the windows itself in answer to the document change, and not through
    // OpenSection, because the count belongs to that path.
    m_pFrame->OnDocumentChanged(&f.doc);
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    EXPECT_EQ(g_nSectionsAwaitingFirstIdle, 2);
    m_pFrame->RepositionWindows(m_pFrame->GetClientSize());
    qtest::PumpEvents(20);
    // The shown window's idles count for both: the hidden tab is built, and
    // idles, only when it is first shown.
    auto* p = dynamic_cast<CSection*>(tGetWQWindow(0));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsBuilt());
    wxIdleEvent idle;
    // Two windows wait, so the first idle leaves 1 and the second 0. The third shows that the
    // count does not go below 0.
    for (int nExpected : {1, 0, 0})
    {
        p->SectOnIdle(idle);
        EXPECT_EQ(g_nSectionsAwaitingFirstIdle, nExpected);
    }
    // These windows were made by the frame, so it is told that the document is gone, and the list
    // is emptied after that.
    m_pFrame->OnDocumentChanged(nullptr);
    g_App.aSections.clear();
    qtest::PumpEvents(5);
}

// Both sections of a two-section document side by side in one frame; with
// QUARN_SECTION_SHOT set the screen goes to that PNG file.
TEST_F(tcSectionTest, TwoSectionsSideBySideScreenshot)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1200, 800));
    // Outside tabbed mode both windows can be visible at once, each with half of the client width.
    m_pFrame->m_bTabbedMode = false;
    wxSize client = m_pFrame->GetClientSize();
    CSection* p1 = OpenSection(&f.doc, f.pSection1, wxSize(client.GetWidth() / 2, client.GetHeight()));
    CSection* p2 = OpenSection(&f.doc, f.pSection2, wxSize(client.GetWidth() / 2, client.GetHeight()));
    p2->SetPosition(wxPoint(client.GetWidth() / 2, 0));
    p1->UpdateLayout();
    p2->UpdateLayout();
    qtest::PumpEvents(300);
    // Two windows side by side use the stacked arrangement.
    EXPECT_FALSE(p1->m_bCompactLayout);
    // In the stacked arrangement the list takes the side panel's width unchanged.
    EXPECT_EQ(p1->m_LastLayout.rcEntryList.w, p1->m_nSidePanelWidth);
    if (const char* sShot = std::getenv("QUARN_SECTION_SHOT"))
    {
        qtest::SaveScreenshot(sShot);
    }
}

namespace
{
// The windows held by a vertical sizer, in order.
// The windows of the panel's sizer, those of its inner sizers in their
// places, in order.
void AddSizerWindows(wxSizer* pSizer, std::vector<wxWindow*>& a)
{
    // Inner sizers are walked where they stand, so the result follows the order on screen. Spacers
    // have neither a window nor a sizer and are passed over.
    for (wxSizerItem* pItem : pSizer->GetChildren())
        if (pItem->GetWindow())
            a.push_back(pItem->GetWindow());
        else if (pItem->GetSizer())
            AddSizerWindows(pItem->GetSizer(), a);
}

std::vector<wxWindow*> SizerWindows(wxWindow* pPanel)
{
    std::vector<wxWindow*> a;
    // A null panel, or one without a sizer, gives an empty vector. The size checks in the tests
    // then fail before any element is read.
    if (wxSizer* pSizer = pPanel ? pPanel->GetSizer() : nullptr)
        AddSizerWindows(pSizer, a);
    return a;
}

wxString LabelOf(wxWindow* p) { return p ? p->GetLabel() : wxString(); }

void MakeTermbase(qtest::tcExportFixture& f)
{
    // The document's type property is what makes it a termbase. A window opened before this call
    // has already been built for the other type, so tests set it first.
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
}
} // namespace

TEST_F(tcSectionTest, OnlyTwoSectionDocumentsGetTheBilingualReferencesList)
{
    for (int nSections : {1, 2, 3})
    {
        // Dropping the fixture makes Doc() build a new document with two sections, from which one
        // is removed or to which one is added. The windows of the previous round are closed by
        // then.
        m_pFixture.reset();
        qtest::tcExportFixture& f = Doc();
        if (nSections == 1)
        {
            delete f.pSection2;
            f.pSection2 = nullptr;
        }
        if (nSections == 3)
            f.pRoot->AddLanguage(L"French", 0);
        // The frame is created in the first round and kept for the others.
        if (!m_pFrame)
            OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        EXPECT_EQ(p->m_pBilingualRefs != nullptr, nSections == 2) << nSections;
        // Above the quick-search label, below the buttons.
        const std::vector<wxWindow*> a = SizerWindows(p->m_pEntryListPanel);
        // The first two windows are the buttons, and the third is the one in question, so the
        // sizer must hold enough of them before a[2] is read.
        ASSERT_GE(a.size(), 4u);
        if (nSections == 2)
            EXPECT_EQ(a[2], p->m_pBilingualRefs);
        else
            EXPECT_EQ(LabelOf(a[2]), "Quick-search (Esc):");
        CloseSections();
    }
}

TEST_F(tcSectionTest, StoredLayoutValuesAreReplacedAsReadBackFromTheControls)
{
    // Stored side widths of 0 and 10001 both give 140, and 5 is raised to 20. With 0 stored for
    // the first column, it gets the side width less 50, held between 70 and 500: 140 gives 90, 40
    // gives 70 and 600 gives 500. A column of 2001 or a preview share of 0.049 is just out of
    // range and falls back to its default.
    struct
    {
        const wchar_t* sSide;
        const wchar_t* sCol0;
        const wchar_t* sPreview;
        int nSide;
        int nCol0;
        double dPreview;
    } aCases[] = {
        {L"0", L"0", L"0.55", 140, 90, 0.55},   {L"5", L"0", L"0.55", 20, 70, 0.55},
        {L"10001", L"0", L"0.55", 140, 90, 0.55}, {L"40", L"0", L"0.55", 40, 70, 0.55},
        {L"600", L"0", L"0.55", 600, 500, 0.55}, {L"140", L"2000", L"0.05", 140, 2000, 0.05},
        {L"140", L"2001", L"0.049", 140, 90, 0.55}, {L"20", L"0", L"0.55", 20, 70, 0.55},
    };
    qtest::tcExportFixture& f = Doc();
    MakeTermbase(f);
    OpenFrame();
    for (const auto& c : aCases)
    {
        // The values are stored as text before the window opens, since this case is about what it
        // makes of them at opening.
        SetSectionSetting(L"SidePanelWidth", c.sSide);
        SetSectionSetting(L"EntryListWidthCol0", c.sCol0);
        SetSectionSetting(L"PreviewWidth", c.sPreview);
        CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1000, 600));
        p->UpdateLayout();
        EXPECT_EQ(p->m_pSashEntryList->GetSize().GetWidth(), c.nSide) << c.sSide;
        ASSERT_EQ(p->m_pEntryList->GetColumnCount(), 2);
        EXPECT_EQ(p->m_pEntryList->GetColumnWidth(0), c.nCol0) << c.sSide << " " << c.sCol0;
        EXPECT_EQ(p->m_pEntryList->GetColumnWidth(1), 320);
        EXPECT_DOUBLE_EQ(p->m_dPreviewWidth, c.dPreview) << c.sPreview;
        // R is the width to the right of the list. With a list of 140 it is 860, and a share of
        // 0.55 asks for 473 pixels, which are cut if the notebook would get too little. The
        // preview never goes below 30.
        const int R = 1000 - c.nSide;
        // The notebook beside the preview keeps the room its tabs need.
        EXPECT_EQ(p->m_pSashPreview->GetSize().GetWidth(),
                  std::max(std::min(static_cast<int>(R * c.dPreview), R - kLeastNotebookWidth), 30));
        CloseSections();
    }
}

TEST_F(tcSectionTest, ATermbaseListHasTermsAndDashColumnsOtherListsOneColumn)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_EQ(p->m_pEntryList->GetColumnCount(), 1);
    wxListItem item;
    // GetColumn fills in only what the mask asks for, so without it the title would stay empty.
    item.SetMask(wxLIST_MASK_TEXT);
    p->m_pEntryList->GetColumn(0, item);
    EXPECT_EQ(item.GetText(), "Entries");
    EXPECT_EQ(p->m_pEntryList->GetColumnWidth(0), 320);
    CloseSections();
    // The type is changed while no section window is open, and the next window builds its columns
    // from it.
    MakeTermbase(f);
    p = OpenSection(&f.doc, f.pSection1);
    ASSERT_EQ(p->m_pEntryList->GetColumnCount(), 2);
    p->m_pEntryList->GetColumn(0, item);
    EXPECT_EQ(item.GetText(), "Terms");
    p->m_pEntryList->GetColumn(1, item);
    EXPECT_EQ(item.GetText(), "-");
}

TEST_F(tcSectionTest, WithoutTheDeleteButtonTheQuickSearchLabelMovesUp)
{
    qtest::tcExportFixture& f = Doc();
    // With one section there is no bilingual references list, so the panel's windows are exactly
    // those listed below.
    delete f.pSection2;
    f.pSection2 = nullptr;
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    std::vector<wxWindow*> a = SizerWindows(p->m_pEntryListPanel);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0]->GetId(), ID_SECTION_ENTRY_NEW);
    EXPECT_EQ(a[1]->GetId(), ID_SECTION_ENTRY_DELETE);
    EXPECT_EQ(LabelOf(a[2]), "Quick-search (Esc):");
    EXPECT_EQ(a[3], p->m_pQuickSearch);
    EXPECT_EQ(LabelOf(a[4]), "Entry List: (Esc, Tab)");
    EXPECT_EQ(a[5], p->m_pEntryList);
    EXPECT_EQ(LabelOf(a[6]), "Recent Entries:");
    EXPECT_EQ(a[7], p->m_pMRUList);
    CloseSections();

    // The button is left out when the window is built, so the window is opened again to see the
    // effect.
    SetSectionSetting(L"ShowDeleteEntryButton", L"OFF");
    p = OpenSection(&f.doc, f.pSection1);
    a = SizerWindows(p->m_pEntryListPanel);
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0]->GetId(), ID_SECTION_ENTRY_NEW);
    EXPECT_EQ(LabelOf(a[1]), "Quick-search (Esc):");
    // The button must be missing from the control map too, and not merely hidden in the panel.
    EXPECT_EQ(p->m_ControlMap.GetControlByName(L"entry/delete"), nullptr);
    CloseSections();

    // The second preset title hides it too; an empty preset matches nothing.
    SetSectionSetting(L"ShowDeleteEntryButton", L"ON");
    // Attribute 1 of the root holds the document's title. No preset is stored yet, so the button
    // stays and eight windows are counted.
    ASSERT_TRUE(f.pRoot->SetAttributeSByID(1, L"Preset Two"));
    p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(SizerWindows(p->m_pEntryListPanel).size(), 8u);
    CloseSections();
    // Title and preset are now equal, which takes the button away although ShowDeleteEntryButton
    // is still ON.
    SetSectionSetting(L"SecondPresetTitle", L"Preset Two");
    p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(SizerWindows(p->m_pEntryListPanel).size(), 7u);
}

TEST_F(tcSectionTest, FirstPresetTitleTurnsOnSmartAndEditPreview)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // The title is already the later preset's, but no preset is stored for the first window, so
    // both previews must stay off there.
    ASSERT_TRUE(f.pRoot->SetAttributeSByID(1, L"Preset One"));
    // Both options start from a stored false, so a true value later can come only from the preset.
    tGetOptions()->SetStringW(L"/Preview", L"SmartPreview", L"false");
    tGetOptions()->SetStringW(L"/Preview", L"EditPreview", L"false");
    OpenSection(&f.doc, f.pSection1);
    EXPECT_FALSE(g_bSmartPreview);
    EXPECT_FALSE(g_bEditPreview);
    CloseSections();
    SetSectionSetting(L"FirstPresetTitle", L"Preset One");
    OpenSection(&f.doc, f.pSection1);
    EXPECT_TRUE(g_bSmartPreview);
    EXPECT_TRUE(g_bEditPreview);
    CloseSections();
    // The two switches are global and would otherwise stay on for the tests that follow.
    g_bSmartPreview = g_bEditPreview = false;
}

TEST_F(tcSectionTest, NotebookTitlesAreShortBelow400Pixels)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // The loop below reads six page titles, so at least that many pages must exist.
    ASSERT_GE(p->m_pNotebook->GetPageCount(), 6u);
    // 399 is the widest size that still gives short titles, and 400 the first that gives long
    // ones. The method is called directly, so the result does not wait for a size event.
    p->m_pNotebook->SetSize(399, 300);
    p->MacSmartAdaptNotebookTitlesOnSize();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(p->m_pNotebook->GetPageText(i), wxString::Format("F%d", static_cast<int>(i + 1)));
    p->m_pNotebook->SetSize(400, 300);
    p->MacSmartAdaptNotebookTitlesOnSize();
    EXPECT_EQ(p->m_pNotebook->GetPageText(0), "F1 Attributes");
    EXPECT_EQ(p->m_pNotebook->GetPageText(2), "F3 Search");
    EXPECT_EQ(p->m_pNotebook->GetPageText(5), "F6 Corpus");
    // After this call the first page has its key at the end, in brackets, while the sixth keeps it
    // in front. The two forms are both expected.
    p->OnInterfaceLanguageChanged();
    EXPECT_EQ(p->m_pNotebook->GetPageText(0), "Attributes (F1)");
    EXPECT_EQ(p->m_pNotebook->GetPageText(5), "F6 Corpus");
}

TEST_F(tcSectionTest, PostedSashDragsStoreWidthAndSharesForEveryWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    CSection* p1 = OpenSection(&f.doc, f.pSection1, wxSize(900, 600));
    CSection* p2 = OpenSection(&f.doc, f.pSection2, wxSize(900, 600));
    // The frame places its windows on its next layout; the drags below are
    // measured against 900 pixels.
    qtest::PumpEvents(30);
    for (CSection* p : {p1, p2})
        p->SetSize(0, 0, 900, 600);
    qtest::PumpEvents(30);
    // The event is posted with the sash's ID and so takes the way of a real drag through the
    // window's event table. The pumping lets it be handled, and the new layout done, before
    // anything is checked.
    auto drag = [](CSection* p, int nID, const wxRect& rc, wxSashDragStatus eStatus)
    {
        wxSashEvent ev(nID, wxSASH_RIGHT);
        ev.SetDragRect(rc);
        ev.SetDragStatus(eStatus);
        wxPostEvent(p, ev);
        qtest::PumpEvents(30);
    };
    // The drag goes to the first window only. The width is stored in the options, and the second
    // window must take it over from there without being opened again.
    drag(p1, ID_SECTION_SASH_ENTRYLIST, wxRect(0, 0, 200, 600), wxSASH_STATUS_OK);
    EXPECT_EQ(tGetOptions()->GetValue(g_sSectionSettingsPath, L"SidePanelWidth", wxString()), "200");
    EXPECT_EQ(p1->m_nSidePanelWidth, 200);
    EXPECT_EQ(p2->m_nSidePanelWidth, 200);
    EXPECT_EQ(p2->m_pSashEntryList->GetSize().GetWidth(), 200);

    // A drag that ended out of range is ignored, so the 500 pixels of its rectangle leave the
    // width at 200.
    drag(p1, ID_SECTION_SASH_ENTRYLIST, wxRect(0, 0, 500, 600), wxSASH_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(p2->m_nSidePanelWidth, 200);
    // A drag that ended normally but is too narrow is not ignored: 3 is raised to the least width
    // of 20.
    drag(p1, ID_SECTION_SASH_ENTRYLIST, wxRect(0, 0, 3, 600), wxSASH_STATUS_OK);
    EXPECT_EQ(p2->m_nSidePanelWidth, 20);
    // Back to 200, because the preview shares below are measured over the remaining 900 - 200 =
    // 700 pixels.
    drag(p1, ID_SECTION_SASH_ENTRYLIST, wxRect(0, 0, 200, 600), wxSASH_STATUS_OK);

    // The preview share is the dragged width over what is right of the list.
    ASSERT_TRUE(p1->m_bCompactLayout);
    drag(p1, ID_SECTION_SASH_PREVIEW, wxRect(550, 0, 350, 600), wxSASH_STATUS_OK);
    // 350 of 700 pixels make one half.
    EXPECT_DOUBLE_EQ(p1->m_dPreviewWidth, 0.5);
    EXPECT_DOUBLE_EQ(p2->m_dPreviewWidth, 0.5);
    EXPECT_EQ(p2->m_pSashPreview->GetSize().GetWidth(), 350);
    // 5000 over 700 is far above 1 and is held at the largest share, 0.95.
    drag(p1, ID_SECTION_SASH_PREVIEW, wxRect(0, 0, 5000, 600), wxSASH_STATUS_OK);
    EXPECT_DOUBLE_EQ(p2->m_dPreviewWidth, 0.95);

    // This sash sets a height: 150 of 600 pixels give 0.25. It is posted to the second window and
    // read from the first, so sharing is shown in the other direction as well.
    drag(p2, ID_SECTION_SASH_NOTEBOOK, wxRect(0, 300, 400, 150), wxSASH_STATUS_OK);
    EXPECT_DOUBLE_EQ(p1->m_dEditPanelsHeight, 0.25);
    EXPECT_DOUBLE_EQ(tGetOptions()->GetDouble(g_sSectionSettingsPath, L"EditPanelsHeight", 0), 0.25);
}

TEST_F(tcSectionTest, TheEntryListFitsItsRowsUntilTheUserChoosesItsWidth)
{
    // The widest row gets 24 pixels added: 50 makes 74, which is below 140, so the default is
    // used.
    EXPECT_EQ(tFittedSidePanelWidth(50, false, 1400), 140) << "never below the default";
    // 200 + 24 = 224, which lies between the default and a quarter of 1400.
    EXPECT_EQ(tFittedSidePanelWidth(200, false, 1400), 224);
    EXPECT_EQ(tFittedSidePanelWidth(200, true, 1400), 274) << "a termbase's first column is 50 narrower";
    // 900 + 24 = 924 is cut to 1400 / 4 = 350.
    EXPECT_EQ(tFittedSidePanelWidth(900, false, 1400), 350) << "at most a quarter of the window";
    // A quarter of 400 is only 100, which is less than the default, and the default wins.
    EXPECT_EQ(tFittedSidePanelWidth(900, false, 400), 140);

    qtest::tcExportFixture& f = Doc();
    // The long headword makes the widest row need more than 140 pixels, so a fitted width can be
    // told from the default one.
    f.AddEntry(f.pSection1, L"a headword the default width cuts");
    OpenFrame();
    // The quarter is taken from the frame's width, so the frame is made wide and not just the
    // section window.
    m_pFrame->SetSize(1400, 900);
    struct
    {
        const wchar_t* sStored;
        int nChosen; // 0: not chosen by the user
    } aCases[] = {{L"0", 0}, {L"140", 0}, {L"180", 180}, {L"600", 600}};
    // A stored 140 equals the default and counts as not chosen, so the list is still fitted. 180
    // and 600 are taken as the user's own widths.
    for (const auto& c : aCases)
    {
        SetSectionSetting(L"SidePanelWidth", c.sStored);
        CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1400, 800));
        p->UpdateLayout();
        auto* pList = dynamic_cast<CWQListCtrl*>(p->m_pEntryList);
        ASSERT_NE(pList, nullptr);
        // The widest row is measured here one text at a time, so the expected width does not come
        // from the function that fits the list.
        int nWidest = 0;
        for (long i = 0; i < pList->GetItemCount(); ++i)
            nWidest = std::max(nWidest, pList->GetTextExtent(pList->OnGetItemText(i, 0)).GetWidth());
        const int nWindow = wxGetTopLevelParent(p)->GetClientSize().GetWidth();
        // If a quarter of the frame were less than the fitted width, the limit would apply and the
        // comparison below would not hold.
        ASSERT_GE(nWindow / 4, nWidest + 24) << "the frame leaves room for the widest row";
        const int nWidth = p->m_pSashEntryList->GetSize().GetWidth();
        if (c.nChosen == 0)
            EXPECT_EQ(nWidth, nWidest + 24) << c.sStored;
        else
            EXPECT_EQ(nWidth, c.nChosen) << "the user's width is kept";
        EXPECT_EQ(tGetOptions()->GetValue(g_sSectionSettingsPath, L"SidePanelWidth", wxString()), c.sStored)
            << "fitting stores nothing";
        CloseSections();
    }
}

TEST_F(tcSectionTest, TheWidestRowMeasuresAsEachRowMeasuredAlone)
{
    // No section is needed here, as the measuring function takes any window and a set of texts. A
    // plain list in the frame is enough.
    OpenFrame();
    auto* pList = new wxListCtrl(m_pFrame, wxID_ANY, wxDefaultPosition, wxSize(300, 300), wxLC_REPORT);
    // Rows like the generated termbase's, many of one length.
    std::vector<wxString> asTerms;
    // Every seventh row, starting with 0, gets the tail, and the others end in a blank. The rows
    // fall into groups of equal length that differ only in a digit or two.
    for (int i = 0; i < 500; ++i)
        asTerms.push_back(wxString::Format("term %d of the bench termbase %s", i, i % 7 ? "" : "with a tail"));
    // Half of a surrogate pair on its own is no valid character, and the measuring has to cope
    // with it in the middle of a row.
    const wxString sLoneSurrogate(wxUniChar(0xD800));
    // The sets are picked so that the number of characters does not tell the width: twelve "i"
    // against four "W", kerned pairs, ligatures, combining accents, wide and right-to-left
    // scripts, tabs and line breaks. A short cut that goes by length alone would fail on some of
    // them.
    const std::vector<std::vector<wxString>> aCases = {
        {"a", "bb", "ccc"},
        {"WWWW", "iiiiiiiiiiii", "AV AV To", "ffi fl"},
        {"AVAVAVAVAVAV", "AAAAAAAAAAAA", "VVVVVVVVVVVV", "ffiffiffiffi", "Te,Te,Te,Te"},
        {"mmmm", wxString::FromUTF8("\xCE\xA9\xCE\xA9\xCE\xA9"), wxString::FromUTF8("\xD0\x96\xD0\x96\xD0\x96")},
        {"", "", ""},
        {"", "x"},
        {wxString::FromUTF8("e\xCC\x81te\xCC\x81"), wxString::FromUTF8("\xC3\xA9t\xC3\xA9")},
        {wxString::FromUTF8("\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA"), "kanji"},
        {wxString::FromUTF8("\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 long arabic"), "ab"},
        {wxString::FromUTF8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), wxString::FromUTF8("abc \xD7\xA9\xD7\x9C")},
        {"tab\tin the middle", "trailing spaces   ", "   leading"},
        {"two\nlines that are long", "short"},
        {"before", sLoneSurrogate + "after a bad character", "x"},
        {wxString(L'm', 400), "m"},
        asTerms,
    };
    // The first font is kept as a copy, since the loop changes the list's font and the bold and
    // scaled ones are made from the original.
    const wxFont normal = pList->GetFont();
    // The same texts are measured in three fonts on one window, so a width remembered from an
    // earlier font would give a wrong result.
    for (const wxFont& font : {normal, normal.Bold(), normal.Scaled(1.7f)})
    {
        pList->SetFont(font);
        for (size_t i = 0; i < aCases.size(); ++i)
        {
            int nWant = 0;
            // The reference is the plain way: each text is measured alone and the largest width is
            // kept.
            for (const wxString& s : aCases[i])
                nWant = std::max(nWant, pList->GetTextExtent(s).GetWidth());
            EXPECT_EQ(tWidestTextWidth(pList, aCases[i]), nWant) << "case " << i << " " << font.GetNativeFontInfoDesc();
        }
    }
    // Without texts, or without a window to measure in, the width is 0.
    EXPECT_EQ(tWidestTextWidth(pList, {}), 0);
    EXPECT_EQ(tWidestTextWidth(nullptr, {"a"}), 0);
    pList->Destroy();
}

TEST_F(tcSectionTest, SidePanelWidthChangesArePositiveIntegersOnly)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(12000, 600));
    // The rows depend on their order. 50000 is cut to 10000, and the four values after it are
    // refused, so the 10000 stays. 19 is then raised to 20, and 21 is taken as it is.
    struct
    {
        const wchar_t* sValue;
        int nExpected;
    } aCases[] = {{L"300", 300}, {L"50000", 10000}, {L"abc", 10000}, {L"0", 10000}, {L"-5", 10000},
                  {L"12x", 10000}, {L"19", 20},     {L"21", 21}};
    for (const auto& c : aCases)
    {
        // The window stays open throughout, so each value reaches it through the notification of
        // the change and not by being read at opening.
        SetSectionSetting(L"SidePanelWidth", c.sValue);
        EXPECT_EQ(p->m_nSidePanelWidth, c.nExpected) << c.sValue;
    }
    // The notification clamps proportions instead of replacing them.
    SetSectionSetting(L"PreviewWidth", L"0.01");
    EXPECT_DOUBLE_EQ(p->m_dPreviewWidth, 0.05);
    // At opening, a stored 0.99 is replaced by 0.5; here the same value becomes the nearest
    // allowed one, 0.95.
    SetSectionSetting(L"EditPanelsHeight", L"0.99");
    EXPECT_DOUBLE_EQ(p->m_dEditPanelsHeight, 0.95);
}

TEST_F(tcSectionTest, SectionCommandIdsReachOnCommand)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // IDs that must reach the handler stand beside neighbours that must not, such as 12311 and
    // 12312, so a range that is one too wide or too narrow is noticed.
    struct
    {
        int nID;
        bool bReaches;
    } aCases[] = {{12298, true}, {12300, true},  {12305, true},  {12311, true}, {12160, true},
                  {12170, true}, {12180, true},  {12299, false}, {12159, false}, {12181, false}, {12312, false}};
    // Some of the commands flip these global switches, so their values are kept and put back after
    // the loop.
    const bool bSenseNumbers = g_bShowSenseNumbersIfAllSensesReferenced;
    const bool bSynonyms = g_bTermSynonymsAsXRefs;
    tPromptSetNoUserInteraction(true);
    for (const auto& c : aCases)
    {
        // The window's command handler logs each command it gets.
        Log();
        // The log is started again for each command. A line left from the command before would
        // make an ID look as if it had reached the handler.
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
        wxCommandEvent ev(wxEVT_MENU, c.nID);
        ev.SetEventObject(p);
        // The event stays in this window, so the frame above cannot answer in its place.
        ev.StopPropagation();
        p->GetEventHandler()->ProcessEvent(ev);
        EXPECT_EQ(Log().find("DoCommand2") != std::string::npos, c.bReaches) << c.nID;
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
    }
    g_bShowSenseNumbersIfAllSensesReferenced = bSenseNumbers;
    g_bTermSynonymsAsXRefs = bSynonyms;
    // The switch is also kept in the stored options, and the two have to agree again after the
    // test.
    tGetOptions()->SetBool(L"/TermDisplay", L"SynonymsAsXRefs", bSynonyms);
    tPromptSetNoUserInteraction(false);
}

TEST_F(tcSectionTest, EntryLabelsMarkUnsavedChangesOnlyWhenAsked)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    std::wstring s = L"x";
    // A null entry is allowed: "(null)" is added to the text that the caller passed in.
    p->GetEntryListLabel(s, nullptr, true);
    EXPECT_EQ(s, L"x(null)");
    pApple->SetChanged(true, false);
    s.clear();
    p->GetEntryListLabel(s, pApple, false);
    EXPECT_EQ(s, L"apple");
    // The text still holds "apple" from the call before. The result is "apple (*)", so for a real
    // entry the label replaces the text and is not added to it.
    p->GetEntryListLabel(s, pApple, true);
    EXPECT_EQ(s, L"apple (*)");
    pApple->SetChanged(false, false);
    p->GetEntryListLabel(s, pApple, true);
    EXPECT_EQ(s, L"apple");
    // Indexed by an attribute: an entry without a row keeps the caller's
    // text, and an empty text reads "-".
    tcAttribute* pOld = g_pIndexByAttribute;
    g_pIndexByAttribute = f.pPOS;
    s = L"kept";
    p->GetEntryListLabel(s, pApple, false);
    EXPECT_EQ(s, L"noun");
    // This takes the entry's row out of the window, while the entry itself still exists and can be
    // asked for a label.
    p->LC_EntryPreDelete(pApple);
    ASSERT_FALSE(p->IsEntryVisible(pApple));
    s = L"kept";
    p->GetEntryListLabel(s, pApple, false);
    EXPECT_EQ(s, L"kept");
    // An empty string passed for an entry without a row would give a blank label, and "-" stands
    // in for it.
    s.clear();
    p->GetEntryListLabel(s, pApple, false);
    EXPECT_EQ(s, L"-");
    g_pIndexByAttribute = pOld;
}

// One section window filling the frame; with QUARN_SECTION_SHOT1 set the
// screen goes to that PNG file.
TEST_F(tcSectionTest, OneSectionFillsTheFrameWithThePreviewAtTheRight)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1200, 800));
    // The section gets the whole client area of the frame, which leads to the compact arrangement
    // checked below.
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    p->UpdateLayout();
    qtest::PumpEvents(300);
    EXPECT_TRUE(p->m_bCompactLayout);
    const wxRect rcList = p->m_pSashEntryList->GetRect();
    const wxRect rcNotebook = p->m_pSashNotebook->GetRect();
    const wxRect rcPreview = p->m_pSashPreview->GetRect();
    // GetRight is the last pixel inside a rectangle, so adding 1 gives the left edge of the next
    // one. The three checks together show that the panes fill the width with no gap and no
    // overlap.
    EXPECT_EQ(rcList.GetRight() + 1, rcNotebook.GetLeft());
    EXPECT_EQ(rcNotebook.GetRight() + 1, rcPreview.GetLeft());
    EXPECT_EQ(rcPreview.GetRight() + 1, p->GetClientSize().GetWidth());
    if (const char* sShot = std::getenv("QUARN_SECTION_SHOT1"))
    {
        qtest::SaveScreenshot(sShot);
    }
}

TEST_F(tcSectionTest, AWindowNotYetPlacedKeepsTheStoredListWidth)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    SetSectionSetting(L"SidePanelWidth", L"600");
    // The window is created by hand, without OpenSection, so that it has no size of its own yet
    // while the events below are handled.
    CSection* p = new CSection(m_pFrame, wxID_ANY, &f.doc, f.pSection1);
    tAddWQWindow(p);
    // The fixture's list is what makes the window known to it for closing.
    m_apSections.push_back(p);
    // Layouts that run now see a window that is still tiny. They must not cut the stored 600 down
    // to fit, or the width would stay small after the window gets its real size.
    qtest::PumpEvents(200);
    p->SetSize(0, 0, 1100, 600);
    qtest::PumpEvents(100);
    EXPECT_EQ(p->m_pSashEntryList->GetSize().GetWidth(), 600) << p->GetClientSize().GetWidth();
}

TEST_F(tcSectionTest, ANewWindowHasSixShortPageTitlesAndTheXMLPageWithPageOneSelected)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // The value is above the allowed range, and at opening such a value is replaced by the default
    // of 0.5.
    SetSectionSetting(L"EditPanelsHeight", L"0.99");
    CSection* p = new CSection(m_pFrame, wxID_ANY, &f.doc, f.pSection1);
    m_apSections.push_back(p);
    tAddWQWindow(p);
    // Six pages with short titles and the XML page. No events have been pumped yet, so the titles
    // are still the ones given at creation.
    ASSERT_EQ(p->m_pNotebook->GetPageCount(), 7u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(p->m_pNotebook->GetPageText(i), wxString::Format("F%d", static_cast<int>(i + 1)));
    EXPECT_EQ(p->m_pNotebook->GetPageText(6), "XML editor (F7)");
    EXPECT_EQ(p->m_pNotebook->GetSelection(), 1);
    EXPECT_DOUBLE_EQ(p->m_dEditPanelsHeight, 0.5);
    CloseSections();
    // A share within the range is kept as stored, in contrast to the 0.99 above.
    SetSectionSetting(L"EditPanelsHeight", L"0.6");
    p = OpenSection(&f.doc, f.pSection1);
    EXPECT_DOUBLE_EQ(p->m_dEditPanelsHeight, 0.6);
}

TEST_F(tcSectionTest, ListEventsReachTheirHandlersById)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // The events below use row 3, the last of the four.
    ASSERT_EQ(p->m_pEntryList->GetItemCount(), 4);
    // Row 3 of the entry list and row 3 of the recent entries (listed in
    // the opposite order) hold different entries.
    auto fillRecent = [p]
    {
        p->m_pMRUList->DeleteAllItems();
        // The rows are added from the last entry to the first, so row 0 of the recent list holds
        // entry 3 and row 3 holds entry 0. Handling an event with the wrong list then selects a
        // different entry.
        for (int i = 3; i >= 0; --i)
            p->AppendMRURow(p->GetLemmaListEntry(i));
    };
    // The events are told apart by type and control ID only, so each pair that the window handles
    // has a row here.
    struct
    {
        wxEventType eType;
        int nID;
        const char* sHandler;
        bool bRecent;
    } aCases[] = {
        {wxEVT_LIST_ITEM_SELECTED, ID_SECTION_MRULIST, "OnMRU", true},
        {wxEVT_LIST_ITEM_ACTIVATED, ID_SECTION_MRULIST, "OnMRU", true},
        {wxEVT_LIST_ITEM_SELECTED, ID_SECTION_ENTRYLIST, "OnListEntry", false},
        {wxEVT_LIST_ITEM_ACTIVATED, ID_SECTION_ENTRYLIST, "EntryListActivate", false},
    };
    for (const auto& c : aCases)
    {
        // Selecting an entry changes the order of the recent list, so it is filled again for every
        // case.
        fillRecent();
        // The selection is cleared, so that the result of the case before cannot pass for this
        // one's.
        p->SetSelectedEntry(0, false);
        ASSERT_EQ(p->m_pSelectedEntry, nullptr);
        // The expected entry is fetched before the event, because handling it may move the rows.
        tcEntry* pExpected = c.bRecent ? p->GetMRUEntry(3) : p->GetLemmaListEntry(3);
        ASSERT_NE(p->GetMRUEntry(3), p->GetLemmaListEntry(3));
        wxListEvent ev(c.eType, c.nID);
        ev.m_itemIndex = 3;
        ev.StopPropagation();
        p->GetEventHandler()->ProcessEvent(ev);
        EXPECT_EQ(p->m_pSelectedEntry, pExpected) << c.sHandler;
    }
    // The cases above may have recorded calls of their own, so the record is emptied before the
    // last event.
    s_aSeamCalls.clear();
    wxListEvent ev(wxEVT_LIST_ITEM_SELECTED, ID_SECTION_BILINGUALREFS);
    ev.m_itemIndex = 3;
    ev.StopPropagation();
    p->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(SeamCount("OnBilingualRefs", 3, p), 1);
    // One call in all: the event reached this handler and no other recorded one.
    EXPECT_EQ(s_aSeamCalls.size(), 1u);
}

TEST_F(tcSectionTest, TheFrameAnswersForTheSelectedSectionWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    tiFrameFace* pFrame = tFrameFace();
    ASSERT_TRUE(pFrame);
    // With no section selected the frame has no face to give and returns null.
    g_App.nSelectedSection = -1;
    EXPECT_EQ(pFrame->GetSelectedSectionFace(), nullptr);
    // The entry and the word count are written straight into the window, so the face must read
    // them from there and not from a copy of its own.
    p2->m_pSelectedEntry = f.pSection2->GetEntry(0);
    p2->m_nWordCount = 7;
    p2->OnWQSetFocus();
    tiSectionFace* pSelected = pFrame->GetSelectedSectionFace();
    ASSERT_EQ(pSelected, tSectionFace(p2));
    EXPECT_EQ(pSelected->GetSelectedEntry(), f.pSection2->GetEntry(0));
    EXPECT_EQ(pSelected->GetWordCount(), 7);
    // The frame finds a window from an entry by its section, and from a section node directly.
    EXPECT_EQ(pFrame->GetSectionFace(f.pSection2->GetEntry(0)), tSectionFace(p2));
    EXPECT_EQ(pFrame->GetSectionFace(f.pSection1), tSectionFace(p1));
    // The other window gets a selection too, which shows below that clearing through the face
    // touches only its own window.
    p1->m_pSelectedEntry = f.pSection1->GetEntry(0);
    pSelected->SetSelectedEntry(0, false);
    EXPECT_EQ(p2->m_pSelectedEntry, nullptr);
    EXPECT_EQ(p1->m_pSelectedEntry, f.pSection1->GetEntry(0));
}

TEST_F(tcSectionTest, TheFaceHandsOutTheSearchPanelAsATabOfTheWindowAndItsResultsView)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1000, 600));
    tiSectionFace* pFace = tSectionFace(p);
    wxWindow* pPanel = pFace->GetSearchPanelWindow();
    ASSERT_NE(pPanel, nullptr);
    // The face hands out the page itself, so callers and the window work with the same object.
    EXPECT_EQ(pPanel, static_cast<wxWindow*>(p->SearchPage()));
    ASSERT_NE(p->m_pNotebook, nullptr);
    EXPECT_NE(p->m_pNotebook->FindPage(pPanel), wxNOT_FOUND);
    ASSERT_NE(p->SearchPage()->GetResultsView(), nullptr);
    EXPECT_EQ(pFace->GetSearchResultsView(), p->SearchPage()->GetResultsView());

    // Selecting the tab through the face shows that page.
    pFace->SetSelectedTab(pPanel, false);
    // A new window starts on page index 1, and the search page has index 2, so it can be current
    // only because of the call above.
    EXPECT_EQ(p->m_pNotebook->GetCurrentPage(), pPanel);
}

TEST_F(tcSectionTest, TheTreeViewHasItsTitleBarUntilItIsDestroyed)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1000, 600));
    ASSERT_NE(p->m_pTree, nullptr);
    ASSERT_NE(p->m_pTreeToolPanel, nullptr);
    ASSERT_NE(p->m_pTreeTitle, nullptr);
    // Only the fixed start, ten characters long, is compared; whatever follows it in the title is
    // left open.
    EXPECT_EQ(p->m_pTreeTitle->GetLabel().Left(10), "Tree View:");
    EXPECT_NE(p->m_ControlMap.GetControlByName(L"treeview_button_miniconfig"), nullptr);
    EXPECT_EQ(p->m_ControlMap.GetControlByName(L"title_treeview"), p->m_pTreeTitle);
    EXPECT_FALSE(p->m_pTreeTitle->GetToolTipText().empty());
    // The bar stands right above the tree, as wide as it.
    const wxRect rcBar = p->m_pTreeToolPanel->GetRect(), rcTree = p->m_pTree->GetRect();
    EXPECT_EQ(rcBar.GetBottom() + 1, rcTree.GetTop());
    EXPECT_EQ(rcBar.GetWidth(), rcTree.GetWidth());
    // Destroying the tree must also clear the members and take the names out of the control map.
    // Otherwise later lookups would return controls that no longer exist.
    p->TreeDestroy();
    EXPECT_EQ(p->m_pTreeToolPanel, nullptr);
    EXPECT_EQ(p->m_pTreeTitle, nullptr);
    EXPECT_FALSE(p->m_ControlMap.HaveControl(L"treeview_button_miniconfig"));
    EXPECT_FALSE(p->m_ControlMap.HaveControl(L"title_treeview"));
    // Closing comes after the tree is already gone, so the window has to close without it.
    CloseSections();
}

TEST_F(tcSectionTest, TheEntryListTakesTheHeightTheOtherListsLeave)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // A small window, as a frame that is not maximised gives.
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(760, 420));
    qtest::PumpEvents(20);
    // All three lists must share the small height, which is the tight case for the entry list.
    ASSERT_NE(p->m_pBilingualRefs, nullptr);
    const int nList = p->m_pEntryList->GetSize().GetHeight();
    EXPECT_GT(nList, p->m_pMRUList->GetSize().GetHeight());
    EXPECT_GT(nList, p->m_pBilingualRefs->GetSize().GetHeight());
    // The recent entries still show a few rows.
    EXPECT_GE(p->m_pMRUList->GetSize().GetHeight(), 3 * p->m_pMRUList->GetCharHeight());
    CloseSections();
}

TEST_F(tcSectionTest, EntryListPresetTitleGivesTheRowsTheirSuffix)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    // The form and the query are stored, but without a preset title they have no effect on the
    // rows.
    SetSectionSetting(L"EntryListPresetForm", L"1");
    SetSectionSetting(L"EntryListPresetQuery1", L"@POS");
    CSection* p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(p->m_pEntryList->GetItemText(0), "apple") << "no preset title";
    // A title is stored now, but the document has another one, so the rows stay as they were.
    SetSectionSetting(L"EntryListPresetTitle", L"Preset Rows");
    EXPECT_EQ(p->m_pEntryList->GetItemText(0), "apple") << "another title";
    // Attribute 1 of the root is the document's title. Once it equals the preset's, the open
    // window shows the new rows without being opened again.
    ASSERT_TRUE(f.pRoot->SetAttributeSByID(1, L"Preset Rows"));
    // The query @POS yields the entry's part of speech, which follows the headword after five
    // blanks and in brackets.
    EXPECT_EQ(p->m_pEntryList->GetItemText(0), "apple     (noun)");
    // The suffix comes after the number that tells entries with the same headword apart.
    EXPECT_EQ(p->m_pEntryList->GetItemText(2), "bank [2]     (verb)");
}
