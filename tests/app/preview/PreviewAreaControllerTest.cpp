/*
 * Tests the controller of the preview area: it turns a section's quicklink text into labels and
 * targets, writes them as a bar of links, keeps the widgets of the shown page, and passes searches
 * to its view. Init does the parsing and connects to the view's page-loaded signal, while Destroy
 * releases both the widget manager and the connection. Most tests read the controller's members
 * directly, and one sends the bar through a real plain window. The side-by-side state reaches the
 * bar through a global function pointer.
 */
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewDisplay.h"
#include "preview/vkPreviewWidgets.h"

#include "vkExportFixture.h"
#include "vkLogCapture.h"
#include "vkTestSupport.h"

#include "foundation/vkWidget.h"
#include "model/vkLanguage.h"
#include "preview/vkHtmlProvider.h"
#include "vkRecordingHtmlView.h"

#include <wx/frame.h>
#include <wx/html/htmlwin.h>

using qtest::tcExportFixture;

namespace
{
struct tcQuicklinks
{
    explicit tcQuicklinks(const wchar_t* sText)
    {
        // The text has to be in place before Init, which parses it once into the label and target
        // lists.
        f.pSection1->SetAttributeSByID(4, sText);
        // Complaints about malformed pairs are logged during Init, so the log is captured around
        // that call.
        sLog = tCaptureLog([&] { c.Init(&f.doc, f.pSection1, nullptr, nullptr); });
    }
    std::wstring Labels() const { return Join(c.m_asQuicklinkLabels); }
    std::wstring Targets() const { return Join(c.m_asQuicklinkTargets); }
    static std::wstring Join(const std::vector<std::wstring>& a)
    {
        std::wstring s;
        // The comma depends on s having text, so an empty first item would leave no trace in the
        // result.
        for (const auto& x : a)
            s += (s.empty() ? L"" : L",") + x;
        return s;
    }
    tcExportFixture f;
    CPreviewAreaController c;
    std::string sLog;
};

// The hook is a plain function pointer and cannot capture a local, so the tests pass the state
// through this global.
bool g_bSideBySide = false;
bool tSideBySide() { return g_bSideBySide; }
}

TEST(PreviewAreaController, QuicklinkTextsParseAsPairs)
{
    struct
    {
        const wchar_t* sText;
        const wchar_t* sLabels;
        const wchar_t* sTargets;
    } aCases[] = {
        {L"A=a | B = b", L"A,B", L"a,b"},       {L"x=y=z", L"x=y", L"z"},
        {L"A=a|noequals|B=b", L"A,B", L"a,b"}, {L"A=a||B=b", L"A", L"a"},
        {L"|A=a", L"", L""},                   {L"", L"", L""},
        {L"A=a|B=b|Ch=ch", L"A,B,Ch", L"a,b,ch"},
    };
    for (const auto& c : aCases)
    {
        tcQuicklinks q(c.sText);
        EXPECT_EQ(c.sLabels, q.Labels()) << wxString(c.sText);
        EXPECT_EQ(c.sTargets, q.Targets()) << wxString(c.sText);
    }
    tcQuicklinks bad(L"A=a|noequals|B=b");
    // The rejected piece is reported with an empty label and its whole text as the target.
    EXPECT_NE(std::string::npos, bad.sLog.find("Invalid quicklink pair: (,noequals)")) << bad.sLog;
}

TEST(PreviewAreaController, BarSpacingAndSeparatorsFollowTheWidth)
{
    tcQuicklinks q(L"A=a|B=b");
    g_fIsTwoSectionSideBySide = tSideBySide;
    struct
    {
        int nWidth;
        bool bSideBySide;
        bool bSpacer;
        bool bBar;
    } aCases[] = {{339, false, false, false}, {340, false, false, false}, {341, false, false, true},
                  {389, false, false, true},  {390, false, true, true},   {390, true, false, true},
                  {800, true, false, true},   {801, true, true, true}};
    for (const auto& c : aCases)
    {
        g_bSideBySide = c.bSideBySide;
        std::string s;
        q.c.AppendAlphabetBarHTML(s, c.nWidth);
        const std::string sSp = c.bSpacer ? " " : "";
        // The separator stands between the two links only, never after the last, and the spaces go
        // inside the link, which widens the part that can be clicked.
        const std::string sExpected = "<span style=\"font-size:0.7em\">[<a href=\"vantor://ALPHABET/a/\"><font "
                                      "color=\"#000000\">" + sSp + "A" + sSp + "</font></a>" +
                                      (c.bBar ? "|" : "") +
                                      "<a href=\"vantor://ALPHABET/b/\"><font color=\"#000000\">" + sSp + "B" +
                                      sSp + "</font></a>]</span>";
        EXPECT_EQ(sExpected, s) << c.nWidth << " " << c.bSideBySide;
    }
    // Reset so that later tests do not go on calling this file's function.
    g_fIsTwoSectionSideBySide = nullptr;
    tcQuicklinks none(L"");
    std::string s;
    none.c.AppendAlphabetBarHTML(s, 800);
    EXPECT_EQ("", s);
}

TEST(PreviewAreaController, LabelsAndTargetsAreEscapedTargetsForAttributes)
{
    // The label is <b>& and the target is x"' onclick<, split at the equals sign.
    tcQuicklinks q(L"<b>&=x\"' onclick<");
    std::string s;
    q.c.AppendAlphabetBarHTML(s, 800);
    EXPECT_NE(std::string::npos, s.find("href=\"vantor://ALPHABET/x&quot;&#39; onclick&lt;/\"")) << s;
    EXPECT_NE(std::string::npos, s.find("&lt;b&gt;&amp;")) << s;
    // A bare quote here would close the href early and turn the rest of the target into
    // attributes.
    EXPECT_EQ(std::string::npos, s.find("x\"")) << s;
}

TEST(PreviewAreaController, ClearAndReinitDropAllPageObjects)
{
    tcQuicklinks q(L"A=a");
    ASSERT_NE(nullptr, q.c.m_pWidgetManager);
    tcWidget* pWidget = new tcWidgetEntryXML(nullptr, "x1", q.f.pSection1, 1);
    q.c.m_pWidgetManager->AddWidget(pWidget, "x1");
    // The same pointer sits in the manager and in this map, so clearing must empty both, or one
    // would keep a widget the other has dropped.
    q.c.m_mapEntryWidgets[1].push_back(pWidget);
    q.c.ClearAllObjects();
    EXPECT_TRUE(q.c.m_mapEntryWidgets.empty());
    EXPECT_FALSE(q.c.m_pWidgetManager->HasElementID("x1"));
    EXPECT_TRUE(q.c.m_pWidgetManager->GetWidgetManager()->GetRootWidget()->GetChildren().empty());

    // Indexing alone creates an empty entry for key 2, enough to show that a new Init clears the
    // map.
    q.c.m_mapEntryWidgets[2];
    q.c.Init(&q.f.doc, q.f.pSection2, nullptr, nullptr);
    EXPECT_TRUE(q.c.m_mapEntryWidgets.empty());
    EXPECT_EQ(q.f.pSection2, q.c.m_pLanguage);
    // The second section has no quicklink text, so labels left here would come from the first.
    EXPECT_TRUE(q.c.m_asQuicklinkLabels.empty());
    q.c.Destroy();
    EXPECT_EQ(nullptr, q.c.m_pWidgetManager);
    // Asked after Destroy, when the manager is already null, and still has to answer.
    EXPECT_FALSE(q.c.BlockUpdates());
}

TEST(PreviewAreaController, BarShownInARealViewThroughDisplayHTML)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    tcQuicklinks q(L"A=a|B=b");
    // The plain view, whose shown text the test reads back.
    const int64_t nEngine = g_nHTMLProvider;
    g_nHTMLProvider = 0;
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(600, 400));
    CHtmlProvider* pProvider = CreateHTMLWindow(pFrame, pFrame, nullptr, nullptr, 0);
    g_nHTMLProvider = nEngine;
    ASSERT_NE(nullptr, pProvider);
    pFrame->Show();
    q.c.Init(&q.f.doc, q.f.pSection1, pProvider, nullptr);
    std::string sPage = "<html><body>";
    // The bar in the shown text needs a client width above 340, which the 600 pixel frame leaves
    // room for.
    q.c.AppendAlphabetBarHTML(sPage, pProvider->GetWindow()->GetClientSize().GetWidth());
    sPage += "</body></html>";
    tsPreviewSection section;
    section.pProvider = pProvider;
    tDisplayHTML(section, sPage);
    qtest::PumpEvents(100);
    auto* pHtml = dynamic_cast<wxHtmlWindow*>(pProvider->GetWindow());
    ASSERT_NE(nullptr, pHtml);
    const wxString sShown = pHtml->ToText();
    EXPECT_NE(wxNOT_FOUND, sShown.Find("A")) << sShown;
    EXPECT_NE(wxNOT_FOUND, sShown.Find("|")) << sShown;
    // Without a view nothing happens.
    tDisplayHTML(tsPreviewSection(), sPage);
    // The controller lets go of the view first, while the signal it is connected to still exists.
    q.c.Destroy();
    DeleteHTMLWindow(pProvider);
    pFrame->Destroy();
    qtest::PumpEvents(50);
}

namespace
{
// Records the searches it is asked for.
struct tcFindRecorder : tcRecordingProvider
{
    std::vector<std::string> aFinds;
    bool Find(const wxString& s, bool bForward, bool bCase, bool bWrap, bool bHighlight) override
    {
        // Writes the flags as words, so one string comparison covers the text, the direction and
        // all options.
        aFinds.push_back(s.utf8_string() + (bForward ? " fwd" : " back") + (bCase ? " case" : "") +
                         (bWrap ? " wrap" : "") + (bHighlight ? " mark" : ""));
        return true;
    }
};
}

TEST(PreviewAreaController, FollowsThePageLoadsOfItsViewAndSearchesIt)
{
    tcExportFixture f;
    tcFindRecorder provider;
    CPreviewAreaController c;
    tCaptureLog([&] { c.Init(&f.doc, f.pSection1, &provider, nullptr); });
    EXPECT_TRUE(c.m_PageLoadedConnection);
    provider.m_PageLoaded.Emit();
    // The second argument is the direction, false for backwards. Both searches wrap and mark their
    // hits, and neither matches case.
    c.OnSearch(L"cat", false);
    c.OnSearch(L"dog", true);
    EXPECT_EQ(provider.aFinds, (std::vector<std::string>{"cat back wrap mark", "dog fwd wrap mark"}));
    // A second Init leaves one connection; Destroy drops it.
    tCaptureLog([&] { c.Init(&f.doc, f.pSection1, &provider, nullptr); });
    tCaptureLog([&] { c.Destroy(); });
    EXPECT_FALSE(c.m_PageLoadedConnection);
    provider.m_PageLoaded.Emit();
    c.OnSearch(L"gone", true);
    // Still two, so the search after Destroy did not reach the old view.
    EXPECT_EQ(provider.aFinds.size(), 2u);
}
