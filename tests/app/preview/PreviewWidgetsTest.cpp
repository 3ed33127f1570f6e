#include "preview/vkPreviewWidgets.h"
#include "preview/vkPreviewEditController.h"

#include "vkExportFixture.h"

#include "foundation/vkPaths.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <map>

using qtest::tcExportFixture;

namespace
{
// What the widgets put into the page, per element id.
std::map<std::wstring, std::string> g_mapContent;
void tRecordContent(CHtmlProvider*, const std::wstring& sID, const std::string& sHTML) { g_mapContent[sID] = sHTML; }

struct tcHookScope
{
    tcHookScope()
    {
        g_mapContent.clear();
        g_PreviewWidgetHooks.fSetElementContent = tRecordContent;
    }
    ~tcHookScope()
    {
        g_PreviewWidgetHooks = tsPreviewWidgetHooks();
        g_bShowDebugInfo = false;
    }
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
        nFrom = sShort.find(L"a&amp;b", nFrom + 1);
    const size_t nTo = sShort.find(L"a&amp;b", nFrom + 1);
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
    tcHookScope hooks;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->ClearEditedFlags();
    pApple->SetChanged(true, false);
    tcWidgetEntryXML xml(nullptr, "x1", f.pSection1, pApple->GetID());
    tcWidgetEntryEditStatus edit(nullptr, "s1", f.pSection1, pApple->GetID());
    xml.RedrawWidget();
    edit.RedrawWidget();
    std::string sXML;
    tGenerateEntryXMLView(sXML, pApple);
    EXPECT_EQ(sXML, g_mapContent[L"x1"]);
    EXPECT_EQ(tGetEntryUnsavedMarkerHTML(pApple), g_mapContent[L"s1"]);
    EXPECT_EQ(L"tcWidgetEntryXML", xml.GetWidgetName());
    EXPECT_EQ(L"tcWidgetEntryEditStatus", edit.GetWidgetName());
    EXPECT_EQ(L"", tcWidgetHTML(nullptr, "").GetWidgetName());
}

TEST(PreviewWidgets, StatusWidgetsShareOneDebugCounter)
{
    tcExportFixture f;
    tcHookScope hooks;
    g_bShowDebugInfo = true;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->ClearEditedFlags();
    tcWidgetEntryStatus status(nullptr, &f.doc, nullptr, "st", f.pSection1, pApple->GetID());
    tcWidgetEntryEditStatus edit(nullptr, "ed", f.pSection1, pApple->GetID());
    // The ids that edit-in-preview highlighted, escaped.
    CPreviewEditController editing(&f.doc, nullptr);
    editing.HighlightNode(L"e1-2");
    editing.HighlightNode(L"a<b");
    const unsigned n = g_uPreviewStatusDebugCounter;
    edit.RedrawWidget();
    status.RedrawWidget();
    editing.RemoveHighlightFromNode(L"e1-2");
    editing.RemoveHighlightFromNode(L"a<b");
    EXPECT_EQ("<div id=\"DebugStatus\"><br>" + std::to_string(n + 1) + ",hl=a&lt;b,hl=e1-2</div>",
              g_mapContent[L"ed"]);
    EXPECT_EQ("<br>" + std::to_string(n + 2), g_mapContent[L"st"]);
}

TEST(PreviewWidgets, RedrawOfADeletedEntryChangesNothing)
{
    tcExportFixture f;
    tcHookScope hooks;
    int nRefreshes = 0;
    static int* s_pRefreshes = nullptr;
    s_pRefreshes = &nRefreshes;
    g_PreviewWidgetHooks.fRefreshEntry = [](void*, tcNode*, tcStyles*, const std::string&) { ++*s_pRefreshes; };
    const unsigned uGone = 987654;
    int nSection = 1;
    tcWidgetEntryXML xml(nullptr, "x", f.pSection1, uGone);
    tcWidgetEntryStatus status(&nSection, &f.doc, nullptr, "s", f.pSection1, uGone);
    tcWidgetEntryEditStatus edit(nullptr, "e", f.pSection1, uGone);
    tcWidgetEntryHTML html(&nSection, nullptr, "h", &f.doc, f.pSection1, uGone, nullptr);
    tcWidgetEntryXML noSection(nullptr, "n", nullptr, f.Find(f.pSection1, L"apple")->GetID());
    for (tcWidget* p : std::initializer_list<tcWidget*>{&xml, &status, &edit, &html, &noSection})
        p->RedrawWidget();
    EXPECT_TRUE(g_mapContent.empty());
    EXPECT_EQ(0, nRefreshes);
    tcWidgetEntryHTML live(&nSection, nullptr, "h", &f.doc, f.pSection1, f.Find(f.pSection1, L"apple")->GetID(),
                           nullptr);
    live.RedrawWidget();
    EXPECT_EQ(1, nRefreshes);
}
