// Edit-in-preview in the real section window: the web view shows the page,
// a value typed there and a bold reach the document; and the preview
// configuration menu with its toggles.
#include "../../support/vkSectionFixture.h"

#include "export/vkFormattedExporterRegistry.h"
#include "foundation/vkWidget.h"
#include "model/vkTextNode.h"
#include "preview/vkHTMLToolbar.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewEditController.h"
#include "services/vkCommandDescMenus.h"
#include "vkScreenshot.h"

#include <wx/menu.h>
#include <wx/stopwatch.h>

#include <cstdlib>
#include <iostream>
#include <functional>

// Process-wide switches. The fixture below saves both before a test and puts them back after it,
// so a test may set them freely.
extern bool g_bSmartPreview;
extern bool g_bEditPreview;

namespace
{
// Pumps events between two checks, so that the page and the window can go on working while the
// test waits. The condition is tested before the clock: one that already holds returns true
// without pumping. When nMs has passed the answer is false, up to one check and one pump late.
bool WaitUntil(const std::function<bool()>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    while (!fDone())
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
    }
    return true;
}

void tSetOption(const wchar_t* sPath, const wchar_t* sName, bool b)
{
    // An option that isn't registered yet is added with the value "0" first; a later call finds it
    // and only stores b.
    if (tGetOptions()->FindPropertyIndex(sPath, sName) < 0)
        tGetOptions()->AddProperty(tTYPE_BOOL, sPath, sName, L"0", L"");
    tGetOptions()->SetBool(sPath, sName, b);
}

// A factory that makes nothing, for the columns test, which needs valid exporter ids and compares
// only those.
tcExportFormatted* tNoExporter() { return nullptr; }

// The command records' items carry their state before the title.
int tFindTitled(wxMenu* pMenu, const wchar_t* sTitle)
{
    // The first match in menu order wins and submenus are not entered, so a title has to be
    // distinctive at the top level.
    for (wxMenuItem* pItem : pMenu->GetMenuItems())
        if (pItem->GetItemLabelText().Contains(sTitle))
            return pItem->GetId();
    return wxNOT_FOUND;
}

// Keeps the two switches and the current exporter id across a test, since the tests change all
// three, by the options or directly.
class PreviewEditInPage : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // A skip in the base set-up only leaves the base function, so it has to be asked for here
        // again.
        if (IsSkipped())
            return;
        m_bSmart = g_bSmartPreview;
        m_bEdit = g_bEditPreview;
        m_uExporter = g_idCurrentFormattedExporter;
    }
    void TearDown() override
    {
        tSetOption(L"/Preview", L"SmartPreview", false);
        tSetOption(L"/Preview", L"EditPreview", false);
        tcSectionTest::TearDown();
        // The globals go back last, so that neither the option writes nor the base tear-down can
        // leave another value in them.
        g_bSmartPreview = m_bSmart;
        g_bEditPreview = m_bEdit;
        g_idCurrentFormattedExporter = m_uExporter;
    }
    bool m_bSmart = false;
    bool m_bEdit = false;
    unsigned m_uExporter = 0;
};

// The result comes back as text, which is why the tests compare with "1" or "object". Scripts that
// only change the page end in "; 1" to have a plain value as their result.
std::string Js(CSection* p, const std::string& s) { return p->m_pHtml->RunScriptWithResult(s); }
} // namespace

TEST_F(PreviewEditInPage, ATypedValueAndABoldReachTheDocument)
{
    // The provider and both options are set before the section is opened, so that its window
    // starts out with them.
    g_nHTMLProvider = 2;
    tSetOption(L"/Preview", L"SmartPreview", true);
    tSetOption(L"/Preview", L"EditPreview", true);
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1100, 760));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    // The test wrote the options, not these globals; everything below needs both to be on, so it
    // stops here otherwise.
    ASSERT_TRUE(g_bEditPreview && g_bSmartPreview);
    ASSERT_NE(p->m_pPreviewToolbar, nullptr);
    p->UpdateLayout();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p->SetSelectedEntry(pApple->GetID());
    // An entry with ID 7 gives "a7-7_1".
    const std::string sID = "a" + std::to_string(pApple->GetID()) + "-" + std::to_string(pApple->GetID()) + "_1";
    const std::string sSpan = "document.getElementById('" + sID + "')";
    // The span may not exist until the page has loaded, so the script answers an empty text for a
    // null element and the wait goes on. On a timeout the start of the page's HTML is printed.
    ASSERT_TRUE(WaitUntil([&] { return Js(p, sSpan + " ? " + sSpan + ".textContent : ''") == "apple"; }))
        << p->m_sPreviewHTML.substr(0, 4000);
    CPreviewEditController* pEdit = p->m_pPreviewAreaController->m_pEditController;
    ASSERT_NE(pEdit, nullptr);
    // typeof gives "undefined" for a name that doesn't exist yet instead of throwing, so it can be
    // polled. A change made before the observer exists would go unseen by it.
    ASSERT_TRUE(WaitUntil([&] { return Js(p, "typeof observer") == "object"; }));

    // Typing: the text of the value's span changes in the page.
    // The headword's style makes it bold: its text sits inside a b element.
    const std::string sFirstText =
        "document.createTreeWalker(" + sSpan + ", NodeFilter.SHOW_TEXT).nextNode()";
    // Setting data changes the text node in place, as typing does. The & is a plain character in
    // the DOM and has to arrive in the attribute as such, not as an entity.
    Js(p, sFirstText + ".data = 'pear & plum'; 1");
    ASSERT_TRUE(WaitUntil([&] { return std::wstring(pApple->GetAttributeSByID(1)) == L"pear & plum"; }))
        << wxString(pApple->GetAttributeSByID(1));
    EXPECT_TRUE(pApple->HasChanged());
    EXPECT_TRUE(f.doc.IsDirty());

    // Bold on the selected "ear": the page deletes the selection, calls back
    // and the marks arrive around it.
    Js(p, "var r = document.createRange(); var t = " + sFirstText +
              "; r.setStart(t, 1); r.setEnd(t, 4); var s = window.getSelection(); s.removeAllRanges(); "
              "s.addRange(r); 1");
    // Offsets 1 to 4 of "pear & plum" span "ear". The script looked the text node up anew, and
    // bold works on what is selected in the page, so the selection is checked first.
    ASSERT_EQ(Js(p, "window.getSelection().toString()"), "ear");
    p->m_pPreviewAreaController->OnBold();
    // The same mark opens and closes bold: p, %b, ear, %b, then the untouched rest.
    ASSERT_TRUE(WaitUntil([&] { return std::wstring(pApple->GetAttributeSByID(1)) == L"p%bear%b & plum"; }))
        << wxString(pApple->GetAttributeSByID(1));
    qtest::PumpEvents(200);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/preview-edit.png").c_str());
}

namespace
{
// A widget whose redraw replaces the content of its region in the page, as
// the status widgets do.
class tcReplacingWidget : public tcWidget
{
public:
    // The count lives outside: a rebuilt page deletes the widget.
    tcReplacingWidget(CHtmlProvider* pProvider, int& nRedraws) : m_pProvider(pProvider), m_nRedraws(nRedraws) {}
    void RedrawWidget() override
    {
        // Setting innerHTML removes the region's old child, marker included. That is the removal
        // which the observer must not take for the user's.
        ++m_nRedraws;
        m_pProvider->RunScript("document.getElementById('wqregion').innerHTML = '<div>redrawn</div>';",
                               "SetElementContent");
    }
    CHtmlProvider* m_pProvider;
    int& m_nRedraws;
};
} // namespace

// The page's observer takes a removed element whose first grandchild has an
// id for an element the user deleted; a widget redraw is none.
TEST_F(PreviewEditInPage, AWidgetRedrawDeletesNoNodeOfTheDocument)
{
    g_nHTMLProvider = 2;
    tSetOption(L"/Preview", L"SmartPreview", true);
    tSetOption(L"/Preview", L"EditPreview", true);
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1100, 760));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    ASSERT_TRUE(g_bEditPreview && g_bSmartPreview);
    p->UpdateLayout();
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p->SetSelectedEntry(pApple->GetID());
    tcNode* pSense = nullptr;
    // The children may include null and other elements. The loop runs on after a match, so of
    // several senses the last is taken.
    for (tcNode* pChild : pApple->GetChildren())
        if (pChild && pChild->GetElement() == f.pSenseElement)
            pSense = pChild;
    ASSERT_NE(pSense, nullptr);
    const unsigned uSense = pSense->GetID();
    const std::string sID = "a" + std::to_string(pApple->GetID()) + "-" + std::to_string(pApple->GetID()) + "_1";
    ASSERT_TRUE(WaitUntil([&] { return Js(p, "document.getElementById('" + sID + "') ? 1 : 0") == "1"; }));
    ASSERT_TRUE(WaitUntil([&] { return Js(p, "typeof observer") == "object"; }));
    qtest::PumpEvents(300);
    // A refresh still due could rebuild the page and drop the region added below.
    ASSERT_FALSE(p->m_bRefreshPreview);
    // The state before the redraw is kept for comparison, so the test doesn't depend on the
    // document starting out clean.
    const bool bDirty = f.doc.IsDirty();

    // The region's first child holds the sense's start marker as its first
    // grandchild.
    const std::string sMarker = "e" + std::to_string(pApple->GetID()) + "-" + std::to_string(uSense);
    // Entry 7 and sense 9 give the marker "e7-9". The redraw removes the inner div, and the image
    // is its grandchild through the span.
    Js(p, "var r = document.createElement('div'); r.id = 'wqregion'; r.innerHTML = '<div><span><img id=\"" + sMarker +
              "\"></span></div>'; document.body.appendChild(r); 1");
    // The observer gets the insertion on its own here, not in one batch with the removal that
    // follows.
    qtest::PumpEvents(300);
    tcWidget* pRoot = p->PreviewRootWidget();
    ASSERT_NE(pRoot, nullptr);
    int nRedraws = 0;
    // Handed over to the widget tree, so the test doesn't delete it.
    auto* pWidget = new tcReplacingWidget(p->m_pHtml, nRedraws);
    pRoot->AddChildWidget(pWidget);
    pWidget->SetRedrawPending(true);
    // The idle event is sent by hand: the pending redraw is then done before ProcessEvent returns,
    // and the count can be checked at once.
    wxIdleEvent idle;
    p->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(nRedraws, 1);
    EXPECT_EQ(Js(p, "document.getElementById('wqregion').textContent"), "redrawn");
    // A deletion would reach the document only later, through the observer's callback. Without
    // this wait the checks below could pass too early.
    qtest::PumpEvents(1000);
    EXPECT_NE(pApple->FindDescendantByID(uSense), nullptr) << "the redraw deleted the sense";
    EXPECT_EQ(f.doc.IsDirty(), bDirty);
    // The observer watches the page again after the redraw.
    EXPECT_EQ(Js(p, "typeof observer"), "object");
    ASSERT_NE(p->m_pPreviewAreaController->m_pEditController, nullptr);
    EXPECT_TRUE(p->m_pPreviewAreaController->m_pEditController->IsStarted());
}

TEST_F(PreviewEditInPage, TheConfigurationMenuOffersWhatTheSectionHas)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // Sets the switches and fills a fresh menu from them. The handler ends with the call, so these
    // menus are only looked at and none of their items is invoked.
    auto Items = [&](bool bSmart, bool bEdit) {
        g_bSmartPreview = bSmart;
        g_bEditPreview = bEdit;
        auto* pMenu = new wxMenu;
        tcEvtHandlerTest handler;
        p->Preview_FillConfigMenu(pMenu, &handler);
        return std::unique_ptr<wxMenu>(pMenu);
    };
    std::unique_ptr<wxMenu> pMenu = Items(true, false);
    // The plain view runs no scripts: no print item.
    EXPECT_EQ(pMenu->FindItem(12309), nullptr);
    // The two items follow the section: they are expected just when it has a page format.
    EXPECT_EQ(pMenu->FindItem(12307) != nullptr, p->FormatPage() != nullptr);
    EXPECT_EQ(pMenu->FindItem(12308) != nullptr, p->FormatPage() != nullptr);
    // The fixture has two sections: side by side is offered.
    EXPECT_NE(pMenu->FindItem(26206), nullptr);
    const int nSmart = tFindTitled(pMenu.get(), L"Smart-Preview (Edit-in-Preview)");
    ASSERT_NE(nSmart, wxNOT_FOUND);
    // Smart preview alone doesn't tick the item; with edit preview on as well it is ticked below.
    EXPECT_FALSE(pMenu->IsChecked(nSmart));
    pMenu = Items(true, true);
    EXPECT_TRUE(pMenu->IsChecked(tFindTitled(pMenu.get(), L"Smart-Preview (Edit-in-Preview)")));
    // The arrow submenu.
    wxMenuItem* pArrows = pMenu->FindItem(12299);
    ASSERT_NE(pArrows, nullptr);
    ASSERT_NE(pArrows->GetSubMenu(), nullptr);
    EXPECT_EQ(pArrows->GetSubMenu()->GetLabel(12300), wxString(L"Default single-line rightwards arrow (\u2192)"));
    EXPECT_EQ(pArrows->GetSubMenu()->GetLabel(12301), wxString(L"Rightwards double arrow (\u21d2)"));
    EXPECT_EQ(pArrows->GetSubMenu()->GetLabel(12302), wxString(L"Rightwards white arrow (\u21e8)"));
    // Without user management everybody is the superuser.
    EXPECT_NE(tFindTitled(pMenu.get(), L"SUPERUSER: Toggle No-Update-Timestamps"), wxNOT_FOUND);
    EXPECT_NE(pMenu->FindItem(5101), nullptr);
    // The Smart-Preview item calls the controller's toggle of both.
    tcEvtHandlerTest handler;
    // Filled with a handler that lives on, so that the calls linked to the items can be read from
    // it. Both switches are still on from the last Items call.
    std::unique_ptr<wxMenu> pLinked(new wxMenu);
    p->Preview_FillConfigMenu(pLinked.get(), &handler);
    const int nLinked = tFindTitled(pLinked.get(), L"Smart-Preview (Edit-in-Preview)");
    // Asked with count first, because the index operator would insert an empty record for a
    // missing id.
    ASSERT_TRUE(handler.m_mapInterfaceCalls.count(nLinked));
    EXPECT_EQ(handler.m_mapInterfaceCalls[nLinked].m_sMethod, "ToggleEditPreviewBothAtOnce");
}

TEST_F(PreviewEditInPage, ColumnsModeCyclesBetweenTheDefaultAndColumns)
{
    // Ids 0 to 2 have to be valid for the toggle; those already registered keep their exporter.
    for (unsigned id = 0; id < 3; ++id)
        if (!g_FormattedExporterRegistry.IsValidExporterID(id))
            g_FormattedExporterRegistry.RegisterFormattedExporter(id, L"test", &tNoExporter);
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    // uFirst and uSecond are the ids after one and two toggles. With bTerm the ids 1 and 2
    // alternate, so a start at 0 gives 2, then 1 and never 0 again; without it 0 and 1 alternate.
    struct
    {
        bool bTerm;
        unsigned uStart;
        unsigned uFirst;
        unsigned uSecond;
    } aCases[] = {{true, 2, 1, 2}, {false, 0, 1, 0}, {true, 0, 2, 1}};
    for (const auto& c : aCases)
    {
        p->m_bTermDocument = c.bTerm;
        g_idCurrentFormattedExporter = c.uStart;
        // Cleared first, so that the flag found below was set by the toggle itself.
        p->m_bRefreshPreview = false;
        p->Preview_TerminologyToggleColumnsMode();
        EXPECT_EQ(g_idCurrentFormattedExporter, c.uFirst) << c.bTerm << c.uStart;
        EXPECT_TRUE(p->m_bRefreshPreview);
        p->Preview_TerminologyToggleColumnsMode();
        EXPECT_EQ(g_idCurrentFormattedExporter, c.uSecond) << c.bTerm << c.uStart;
    }
    // Synonyms as cross-references flip and are stored.
    const bool bBefore = g_bTermSynonymsAsXRefs;
    p->Preview_TerminologySynonymsAsXRefs();
    EXPECT_EQ(g_bTermSynonymsAsXRefs, !bBefore);
    // The fallback is the old value, so an option that was never stored fails here.
    EXPECT_EQ(tGetOptions()->GetBool(L"/TermDisplay", L"SynonymsAsXRefs", bBefore), !bBefore);
    // Flipped back, since the switch is global and outlives the test.
    p->Preview_TerminologySynonymsAsXRefs();
    // Notes flip in the section's format.
    const bool bNotes = p->m_FormatSettings.ExportOptions.bNotes;
    p->ToggleNotes();
    EXPECT_EQ(p->m_FormatSettings.ExportOptions.bNotes, !bNotes);
}
