#include "preview/vkPreviewWidgets.h"
#include "preview/vkPreviewEditController.h"

#include "vkExportFixture.h"
#include "../../support/vkSectionFaceDouble.h"

#include "foundation/vkPaths.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "vkRecordingHtmlView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// A view that keeps the element contents the widgets set by script.
class tcContentView : public tcRecordingProvider
{
public:
    tcContentView() : tcRecordingProvider(true) {}

    // Whether the element was set to the HTML.
    bool Has(const wchar_t* sID, const std::string& sHTML) const
    {
        const std::string s = tMakeSetElementContentScript(sID, sHTML.c_str());
        return std::find(asScripts.begin(), asScripts.end(), s) != asScripts.end();
    }
};

// A section window that counts the refreshes asked of it.
struct tcRefreshCounter : qtest::tcSectionFaceDouble
{
    void SmartPreview_DoRefreshEntry(tcNode*, tcStyles*, const std::string&) override { ++nRefreshes; }
    std::string PreviewEntryStatusHTML(tcNode*) override
    {
        ++nStatus;
        return "[status]";
    }
    int nRefreshes = 0;
    int nStatus = 0;
};

struct tcDebugScope
{
    ~tcDebugScope() { g_bShowDebugInfo = false; }
};
}

TEST(PreviewWidgets, UnsavedMarkerFollowsTheEntrysFlags)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const std::string sNew =
        "<a style=\"text-decoration:none\" href=\"#\" title=\"New entry (unsaved)\">!\xF0\x9F\x86\x95</a>";
    const std::string sChanged = "<a style=\"text-decoration:none\" href=\"#\" title=\"Unsaved changes\">*</a>";
    struct
    {
        bool bNew, bChanged;
        std::string sExpected;
    } aCases[] = {{false, false, ""}, {true, false, sNew}, {false, true, sChanged}, {true, true, sNew}};
    for (const auto& c : aCases)
    {
        pApple->ClearEditedFlags();
        pApple->SetNew(c.bNew, false);
        pApple->SetChanged(c.bChanged, false);
        EXPECT_EQ(c.sExpected, tGetEntryUnsavedMarkerHTML(pApple)) << c.bNew << c.bChanged;
    }
    EXPECT_EQ("", tGetEntryUnsavedMarkerHTML(nullptr));
    EXPECT_EQ("", tGetEntryUnsavedMarkerHTML(pApple->GetChildren()[0]));
}

TEST(PreviewWidgets, XMLViewColoursTagsGreenAndElementNamesBlue)
{
    tcExportFixture f;
    std::string s;
    tGenerateEntryXMLView(s, f.Find(f.pSection1, L"apple"));
    EXPECT_NE(std::string::npos, s.find("<span style=\"color:#218429\">&lt;<span style=\"color:#3152A5\">Entry</span> "))
        << s;
    EXPECT_NE(std::string::npos,
              s.find("<span style=\"color:#218429\">&lt;/<span style=\"color:#3152A5\">Sense</span>&gt;</span>"))
        << s;
    EXPECT_NE(std::string::npos, s.find("a round fruit"));
    std::string sNone = "x";
    tGenerateEntryXMLView(sNone, nullptr);
    EXPECT_EQ("x", sNone);
}

TEST(PreviewWidgets, LongXMLViewIsCutNeverInsideATagOrEntity)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // A plain filler sense brings the view up to the cut; a sense full of
    // entities and spans follows. Markup all the way would make each view
    // take seconds.
    tcText* pFiller = static_cast<tcText*>(f.AddSense(pApple, L"")->GetChildren()[0]);
    std::wstring sDense;
    for (int i = 0; i < 40; ++i)
        sDense += L"a&b<c ";
    f.AddSense(pApple, sDense.c_str());
    auto View = [&](size_t nFiller) {
        pFiller->SetText(std::wstring(nFiller, L'x').c_str());
        std::string s;
        tGenerateEntryXMLView(s, pApple);
        return wxString::FromUTF8(s).ToStdWstring();
    };
    // The uncut view with a short filler; a longer filler moves the rest of
    // it by the difference.
    const size_t nShort = 64;
    const std::wstring sShort = View(nShort);
    ASSERT_LT(sShort.size(), XML_VIEW_MAX_CHARS);
    const size_t nFillerAt = sShort.find(std::wstring(nShort, L'x'));
    ASSERT_NE(std::wstring::npos, nFillerAt);
    // One repetition of the dense text, well inside it.
    size_t nFrom = nFillerAt + nShort;
    for (int i = 0; i < 10; ++i)
        nFrom = sShort.find(L"a&amp;amp;b", nFrom + 1);
    const size_t nTo = sShort.find(L"a&amp;amp;b", nFrom + 1);
    ASSERT_NE(std::wstring::npos, nTo);
    bool bInsideCut = false;
    // The cut falls just before and just after each mark of a tag or entity
    // of that repetition in turn, and inside each span tag ("=").
    const std::wstring sMarks = L"<>&;=";
    for (size_t nAt = nFrom; nAt <= nTo; ++nAt)
    {
        if (sMarks.find(sShort[nAt]) == std::wstring::npos && sMarks.find(sShort[nAt - 1]) == std::wstring::npos)
            continue;
        const size_t nShift = XML_VIEW_MAX_CHARS - nAt;
        const std::wstring sWide = View(nShort + nShift);
        SCOPED_TRACE("cut before " + wxString(sShort.substr(nAt, 16)).ToStdString());
        ASSERT_LE(sWide.size(), XML_VIEW_MAX_CHARS);
        EXPECT_GT(sWide.size(), XML_VIEW_MAX_CHARS - 64);
        // The end is outside any tag and entity.
        const size_t nLt = sWide.rfind(L'<'), nGt = sWide.rfind(L'>');
        EXPECT_TRUE(nLt == std::wstring::npos || (nGt != std::wstring::npos && nGt > nLt))
            << sWide.substr(sWide.size() - 80);
        const size_t nAmp = sWide.rfind(L'&'), nSemi = sWide.rfind(L';');
        EXPECT_TRUE(nAmp == std::wstring::npos || (nSemi != std::wstring::npos && nSemi > nAmp))
            << sWide.substr(sWide.size() - 80);
        // What is kept is the view as it was, and no shorter than needed.
        const size_t nKept = sWide.size() - nShift;
        EXPECT_EQ(sShort.substr(nKept - 100, 100), sWide.substr(sWide.size() - 100));
        if (sShort[nAt] == L'<' || sShort[nAt] == L'&')
        {
            EXPECT_EQ(XML_VIEW_MAX_CHARS, sWide.size());
        }
        bInsideCut = bInsideCut || sWide.size() < XML_VIEW_MAX_CHARS;
    }
    EXPECT_TRUE(bInsideCut);
}

TEST(PreviewWidgets, XMLAndEditStatusWidgetsSetTheirElements)
{
    tcExportFixture f;
    tcContentView view;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->ClearEditedFlags();
    pApple->SetChanged(true, false);
    tcWidgetEntryXML xml(&view, "x1", f.pSection1, pApple->GetID());
    tcWidgetEntryEditStatus edit(&view, "s1", f.pSection1, pApple->GetID());
    xml.RedrawWidget();
    edit.RedrawWidget();
    std::string sXML;
    tGenerateEntryXMLView(sXML, pApple);
    EXPECT_TRUE(view.Has(L"x1", sXML));
    EXPECT_TRUE(view.Has(L"s1", tGetEntryUnsavedMarkerHTML(pApple)));
    EXPECT_EQ(2u, view.asScripts.size());
    EXPECT_EQ(L"tcWidgetEntryXML", xml.GetWidgetName());
    EXPECT_EQ(L"tcWidgetEntryEditStatus", edit.GetWidgetName());
    EXPECT_EQ(L"", tcWidgetHTML(nullptr, "").GetWidgetName());
}

TEST(PreviewWidgets, StatusWidgetsShareOneDebugCounter)
{
    tcExportFixture f;
    tcDebugScope debug;
    tcContentView view;
    g_bShowDebugInfo = true;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->ClearEditedFlags();
    tcWidgetEntryStatus status(nullptr, &f.doc, &view, "st", f.pSection1, pApple->GetID());
    tcWidgetEntryEditStatus edit(&view, "ed", f.pSection1, pApple->GetID());
    // The ids that edit-in-preview highlighted, escaped.
    CPreviewEditController editing(&f.doc, nullptr);
    // The list is the process's: what earlier tests left in it goes first.
    for (const std::wstring& sLeft : std::vector<std::wstring>(tPreviewHighlightedIDs()))
        editing.RemoveHighlightFromNode(sLeft);
    editing.HighlightNode(L"e1-2");
    editing.HighlightNode(L"a<b");
    const unsigned n = g_uPreviewStatusDebugCounter;
    edit.RedrawWidget();
    status.RedrawWidget();
    editing.RemoveHighlightFromNode(L"e1-2");
    editing.RemoveHighlightFromNode(L"a<b");
    EXPECT_TRUE(view.Has(L"ed", "<div id=\"DebugStatus\"><br>" + std::to_string(n + 1) + ",hl=a&lt;b,hl=e1-2</div>"));
    EXPECT_TRUE(view.Has(L"st", "<br>" + std::to_string(n + 2)));
}

TEST(PreviewWidgets, RedrawOfADeletedEntryChangesNothing)
{
    tcExportFixture f;
    tcContentView view;
    tcRefreshCounter window;
    const unsigned uGone = 987654;
    tcWidgetEntryXML xml(&view, "x", f.pSection1, uGone);
    tcWidgetEntryStatus status(&window, &f.doc, &view, "s", f.pSection1, uGone);
    tcWidgetEntryEditStatus edit(&view, "e", f.pSection1, uGone);
    tcWidgetEntryHTML html(&window, &view, "h", &f.doc, f.pSection1, uGone, nullptr);
    tcWidgetEntryXML noSection(&view, "n", nullptr, f.Find(f.pSection1, L"apple")->GetID());
    for (tcWidget* p : std::initializer_list<tcWidget*>{&xml, &status, &edit, &html, &noSection})
        p->RedrawWidget();
    EXPECT_TRUE(view.asScripts.empty());
    EXPECT_EQ(0, window.nRefreshes + window.nStatus);
}

// The widgets outlive nothing: a window that is not (or no longer) a live
// section window is never called, and its status cell is drawn empty.
TEST(PreviewWidgets, WidgetsOfAWindowThatIsGoneCallNothing)
{
    tcExportFixture f;
    tcContentView view;
    tcRefreshCounter window;
    const unsigned uApple = f.Find(f.pSection1, L"apple")->GetID();
    tcWidgetEntryHTML html(&window, &view, "h", &f.doc, f.pSection1, uApple, nullptr);
    tcWidgetEntryStatus status(&window, &f.doc, &view, "s", f.pSection1, uApple);
    html.RedrawWidget();
    status.RedrawWidget();
    EXPECT_EQ(0, window.nRefreshes + window.nStatus);
    EXPECT_TRUE(view.Has(L"s", ""));
}
