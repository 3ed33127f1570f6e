// A stored entry-list width wider than the window: the sample glossary
// opened in the real frame keeps room for the notebook and the preview,
// the preview is drawn, and full screen there and back draws it again; the
// toolkit complains of no widget given less room than it needs.
#include "../../support/vkSectionFixture.h"
#include "vkNewTermbase.h"
#include "vkScreenshot.h"

#include "foundation/vkPrompt.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkMRU.h"
#include "services/vkNativeWidget.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// The process's standard error goes to a file while it lives; the
// toolkit's messages are written there.
class tcStderrToFile
{
public:
    explicit tcStderrToFile(const std::string& sPath) : m_sPath(sPath)
    {
        std::fflush(stderr);
        m_nSaved = dup(2);
        const int fd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
    }
    ~tcStderrToFile() { Restore(); }
    std::string Restore()
    {
        if (m_nSaved >= 0)
        {
            std::fflush(stderr);
            dup2(m_nSaved, 2);
            close(m_nSaved);
            m_nSaved = -1;
        }
        return qtest::ReadFile(m_sPath);
    }

private:
    std::string m_sPath;
    int m_nSaved = -1;
};

// Pixels of the window's area on screen that are not near white.
long tInkedPixels(wxWindow* pWindow, const std::string& sShot)
{
    if (!qtest::SaveScreenshot(sShot.c_str()))
        return -1;
    wxImage img;
    if (!img.LoadFile(wxString::FromUTF8(sShot), wxBITMAP_TYPE_PNG))
        return -1;
    const wxRect rc = pWindow->GetScreenRect().Intersect(wxRect(0, 0, img.GetWidth(), img.GetHeight()));
    long n = 0;
    for (int y = rc.y; y < rc.GetBottom(); ++y)
        for (int x = rc.x; x < rc.GetRight(); ++x)
            if (img.GetRed(x, y) < 200 || img.GetGreen(x, y) < 200 || img.GetBlue(x, y) < 200)
                ++n;
    return n;
}

class WideEntryList : public tcSectionTest
{
};

// Where the toolkit holds a notebook page's tab (its label), and the page.
struct tsNativeRect
{
    int x, y, nWidth, nHeight;
};
// Events and idle time, a few turns of the loop.
void tSettle(int nTurns)
{
    for (int i = 0; i < nTurns; ++i)
    {
        qtest::PumpEvents(20);
        wxTheApp->ProcessIdle();
    }
}

tsNativeRect tNativeAllocation(void* pWidget)
{
    static const auto fGet = reinterpret_cast<void (*)(void*, tsNativeRect*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    tsNativeRect r{};
    if (fGet && pWidget)
        fGet(pWidget, &r);
    return r;
}
tsNativeRect tNativeTab(wxNotebook* pNotebook, size_t nPage)
{
    static const auto fTab = reinterpret_cast<void* (*)(void*, void*)>(dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
    return tNativeAllocation(fTab ? fTab(pNotebook->GetHandle(), pNotebook->GetPage(nPage)->GetHandle()) : nullptr);
}
} // namespace

TEST_F(WideEntryList, TheNotebookAndPreviewKeepTheirRoomAndThePreviewIsDrawnBeforeAndAfterFullScreen)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    wxInitAllImageHandlers();
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    tcStderrToFile err(m_sDir + "/stderr.txt");
    OpenFrame("[UserInterface/Section]\nSidePanelWidth=5000\n", wxSize(1000, 700));
    // The width the user dragged to last time, as the next start reads it.
    SetSectionSetting(L"SidePanelWidth", L"5000");
    std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    const auto settle = [] {
        for (int i = 0; i < 15; ++i)
        {
            qtest::PumpEvents(20);
            wxTheApp->ProcessIdle();
        }
    };
    settle();
    CSection* p = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->m_pHtml && p->m_pHtml->GetWindow());
    wxWindow* pPreview = p->m_pHtml->GetWindow();

    const auto check = [&](const char* sWhen) {
        SCOPED_TRACE(sWhen);
        const tsSectionLayout& l = p->m_LastLayout;
        int cw = 0, ch = 0;
        p->GetClientSize(&cw, &ch);
        EXPECT_GE(cw - l.rcEntryList.w, std::min(kLeastWidthRightOfEntryList, cw - kDefaultSidePanelWidth));
        EXPECT_EQ(l.rcNotebook.w + l.rcPreview.w, cw - l.rcEntryList.w);
        EXPECT_GE(l.rcPreview.w, 30);
        EXPECT_GE(l.rcNotebook.w, kLeastNotebookWidth);
        EXPECT_GT(pPreview->GetSize().GetWidth(), 30);
        EXPECT_GT(pPreview->GetSize().GetHeight(), 30);
        EXPECT_GT(tInkedPixels(pPreview, m_sDir + "/shot.png"), 50) << "the preview shows nothing";
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/wide-entry-list-" + sWhen + ".png").c_str());
    };
    check("opened");
    // The stored width stays what the user chose; only the layout cuts it.
    EXPECT_EQ(tGetOptions()->GetInt(g_sSectionSettingsPath, L"SidePanelWidth", 0), 5000);

    for (const char* sWhen : {"full-screen", "back"})
    {
        wxCommandEvent f11(wxEVT_MENU, 26063);
        m_pFrame->GetEventHandler()->ProcessEvent(f11);
        settle();
        check(sWhen);
    }

    m_pFrame->TryCloseCurrentDocument();
    settle();
    tPromptSetNoUserInteraction(bNoUser);
    const std::string sStderr = err.Restore();
    for (const char* sBad : {"Gtk-CRITICAL", "Gtk-WARNING", "Negative content width"})
        EXPECT_EQ(sStderr.find(sBad), std::string::npos) << sStderr;
}

// A main window made short and small, from a large one and from full
// screen, at the sizes a user reaches: the entry-list pane never squeezes
// its lists below their scroll bars (the toolkit complains on the terminal
// then); its recent entries give way to the entry list when the pane is
// too low for both. The dictionary's pane has its bilingual references, the
// termbase's list its heading.
TEST_F(WideEntryList, AShortMainWindowKeepsTheEntryListWholeAndTheTerminalQuiet)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    const std::string sTermbase = m_sDir + "/terms.wqtbase";
    std::vector<std::wstring> asTerms;
    for (int i = 0; i < 40; ++i)
        asTerms.push_back(L"term number " + std::to_wstring(i));
    std::vector<std::vector<const wchar_t*>> aConcepts;
    for (const std::wstring& s : asTerms)
        aConcepts.push_back({s.c_str(), L"terme"});
    ASSERT_TRUE(qtest::WriteNewTermbase(sTermbase, {{L"English", L"en"}, {L"French", L"fr"}}, aConcepts));
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    tcStderrToFile err(m_sDir + "/stderr.txt");
    OpenFrame("", wxSize(1000, 700));
    const auto settle = [] {
        for (int i = 0; i < 15; ++i)
        {
            qtest::PumpEvents(20);
            wxTheApp->ProcessIdle();
        }
    };
    for (const auto& [sFile, sKind] : {std::make_pair(sCopy, std::string("dictionary")),
                                       std::make_pair(sTermbase, std::string("termbase"))})
    {
        SCOPED_TRACE(sKind);
        m_pFrame->SetSize(wxSize(1000, 700));
        std::wstring sName = wxString::FromUTF8(sFile).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        settle();
        CSection* p = m_pFrame->GetSelectedSectionWindow();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pEntryList, nullptr);
        const auto check = [&](const std::string& sWhen, bool bListWhole = true) {
            SCOPED_TRACE(sWhen);
            EXPECT_GE(p->m_pEntryList->GetSize().GetHeight(), p->m_pEntryList->GetMinSize().GetHeight());
            // The list lies inside the pane, unless the window is lower
            // than the walk's small one; the recent entries are inside it or
            // hidden.
            const int nPane = p->m_pEntryList->GetParent()->GetClientSize().GetHeight();
            if (bListWhole)
            {
                EXPECT_LE(p->m_pEntryList->GetRect().GetBottom(), nPane);
            }
            if (p->m_pMRUList->IsShown())
            {
                EXPECT_LE(p->m_pMRUList->GetRect().GetBottom(), nPane);
            }
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
                qtest::SaveScreenshot((std::string(sDir) + "/short-main-window-" + sKind + "-" + sWhen + ".png").c_str());
        };
        check("opened");
        EXPECT_TRUE(p->m_pMRUList->IsShown()) << "a tall window shows the recent entries";
        for (const wxSize& size : {wxSize(700, 500), wxSize(640, 380), wxSize(1000, 700), wxSize(640, 460),
                                   wxSize(640, 300), wxSize(700, 500)})
        {
            m_pFrame->SetSize(size);
            settle();
            check(std::to_string(size.x) + "x" + std::to_string(size.y), size.y >= 460);
        }
        // From full screen straight to a small window, as the walk does.
        for (int i = 0; i < 2; ++i)
        {
            wxCommandEvent f11(wxEVT_MENU, 26063);
            m_pFrame->GetEventHandler()->ProcessEvent(f11);
            settle();
            if (i == 0)
                check("full-screen");
        }
        m_pFrame->SetSize(wxSize(640, 380));
        settle();
        check("small-after-full-screen", false);
        m_pFrame->SetSize(wxSize(1000, 700));
        settle();
        check("large-again");
        EXPECT_TRUE(p->m_pMRUList->IsShown()) << "the recent entries come back with the room";
        m_pFrame->TryCloseCurrentDocument();
        settle();
    }
    tPromptSetNoUserInteraction(bNoUser);
    const std::string sStderr = err.Restore();
    for (const char* sBad : {"Gtk-CRITICAL", "Gtk-WARNING"})
        EXPECT_EQ(sStderr.find(sBad), std::string::npos) << sStderr;
}

namespace
{
wxDialog* tShownDialog()
{
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(p))
            if (d->IsShown())
                return d;
    return nullptr;
}
} // namespace

// F11's box says what full screen is and how to leave it, and each of its
// controls reads as what it does.
TEST_F(WideEntryList, TheFullScreenBoxHasItsTextAndEveryControlItsLabel)
{
    OpenFrame("[UserInterface]\nDontShowFullscreenWarning=0\n", wxSize(900, 600));
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    static std::vector<std::pair<std::string, std::string>> s_aControls;
    static std::string s_sTitle;
    s_aControls.clear();
    s_sTitle.clear();
    static int s_nTries;
    s_nTries = 0;
    static std::function<void()> s_fLook;
    s_fLook = [] {
        wxDialog* d = tShownDialog();
        if (!d)
        {
            if (++s_nTries < 2000)
                wxTheApp->CallAfter(s_fLook);
            return;
        }
        qtest::PumpEvents(200);
        s_sTitle = d->GetTitle().utf8_string();
        for (wxWindow* c : d->GetChildren())
            if (dynamic_cast<wxButton*>(c) || dynamic_cast<wxCheckBox*>(c) || dynamic_cast<wxStaticText*>(c))
                s_aControls.emplace_back(c->GetClassInfo()->GetClassName() ? wxString(c->GetClassInfo()->GetClassName()).utf8_string() : "",
                                         c->GetLabel().utf8_string());
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/full-screen-box.png").c_str());
        d->EndModal(4);
    };
    wxTheApp->CallAfter(s_fLook);
    wxCommandEvent f11(wxEVT_MENU, 26063);
    m_pFrame->GetEventHandler()->ProcessEvent(f11);
    tPromptSetNoUserInteraction(true);
    m_pFrame->GetEventHandler()->ProcessEvent(f11);
    qtest::PumpEvents(50);
    tPromptSetNoUserInteraction(bNoUser);
    EXPECT_EQ(s_sTitle, "Information");
    bool bOK = false, bText = false;
    for (const auto& [sClass, sLabel] : s_aControls)
    {
        SCOPED_TRACE(sClass);
        EXPECT_FALSE(wxString::FromUTF8(sLabel).Trim().empty());
        EXPECT_EQ(sLabel.find('_'), std::string::npos) << sLabel << ": a key, not its text";
        bOK = bOK || sLabel == "OK";
        bText = bText || sLabel.find("F11") != std::string::npos;
    }
    EXPECT_TRUE(bOK) << "no OK button";
    EXPECT_TRUE(bText) << "the box does not say how to leave full screen";
}

// The section window's pages through their keys, each built when first
// shown, in main windows of the sizes a user has: every page shown and its
// tab get their size before they are drawn (the toolkit said "Drawing a
// gadget with negative dimensions" for the tab at each one, from the first
// F5 on). The window's panes are placed while the toolkit lays the window
// out, and it did not lay the notebook out again for the new page.
TEST_F(WideEntryList, EachPageShownHasItsSizeAndItsTabBeforeTheyAreDrawn)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    tcStderrToFile err(m_sDir + "/stderr.txt");
    const auto settle = [] { tSettle(10); };
    for (const wxSize& size : {wxSize(1000, 700), wxSize(640, 460), wxSize(1280, 1000)})
    {
        const std::string sSize = std::to_string(size.x) + "x" + std::to_string(size.y);
        SCOPED_TRACE(sSize);
        OpenFrame("", size);
        std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        settle();
        CSection* p = m_pFrame->GetSelectedSectionWindow();
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->m_pNotebook, nullptr);
        // F5 first, as the walk through the windows does, then the pages
        // back and forth: each new one built, each built one shown again.
        for (int nPage : {4, 1, 0, 4, 2, 3, 4, 5, 1, 4})
        {
            SCOPED_TRACE("F" + std::to_string(nPage + 1));
            wxCommandEvent key(wxEVT_MENU, ID_SECTION_PAGE_F1 + nPage);
            p->GetEventHandler()->ProcessEvent(key);
            settle();
            wxNotebook* pNotebook = p->m_pNotebook;
            ASSERT_EQ(pNotebook->GetSelection(), nPage);
            const tsNativeRect page = tNativeAllocation(pNotebook->GetPage(static_cast<size_t>(nPage))->GetHandle());
            const tsNativeRect notebook = tNativeAllocation(pNotebook->GetHandle());
            EXPECT_EQ(page.nWidth, notebook.nWidth - 2) << "the page is " << page.nWidth << "x" << page.nHeight;
            EXPECT_GT(page.nHeight, 30);
            const tsNativeRect tab = tNativeTab(pNotebook, static_cast<size_t>(nPage));
            EXPECT_GT(tab.nWidth, 1) << "the shown page's tab has no size";
            EXPECT_GE(tab.x, 0);
        }
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/notebook-pages-" + sSize + ".png").c_str());
        m_pFrame->TryCloseCurrentDocument();
        settle();
        CloseFrame();
    }
    tPromptSetNoUserInteraction(bNoUser);
    const std::string sStderr = err.Restore();
    for (const char* sBad : {"Gtk-CRITICAL", "Gtk-WARNING"})
        EXPECT_EQ(sStderr.find(sBad), std::string::npos) << sStderr;
}

// The main window's tool bar and the preview's two tool bars have more
// tools than fit, and show the arrow that opens the rest: the arrow has its
// place once the window is laid out, in a dictionary's first and second
// section and at other window sizes. The toolkit showed the arrow without
// ever placing it, and a later layout of the arrow alone at its 1x1
// placeholder printed "Negative content width -19 ... GtkToggleButton".
TEST_F(WideEntryList, EveryToolbarsOverflowArrowHasItsPlace)
{
    const std::string sCopy = CopyOfSample();
    if (sCopy.empty())
        GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    OpenFrame("", wxSize(1000, 700));
    std::wstring sName = wxString::FromUTF8(sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    const auto settle = [] { tSettle(10); };
    const auto check = [&](const std::string& sWhen) {
        SCOPED_TRACE(sWhen);
        settle();
        std::vector<wxToolBar*> apShown;
        const std::function<void(wxWindow*)> find = [&](wxWindow* pWindow) {
            if (auto* pToolbar = dynamic_cast<wxToolBar*>(pWindow))
                if (pToolbar->IsShownOnScreen())
                    apShown.push_back(pToolbar);
            for (wxWindow* pChild : pWindow->GetChildren())
                find(pChild);
        };
        find(m_pFrame);
        EXPECT_GE(apShown.size(), 3u) << "the main tool bar and the preview's two";
        for (wxToolBar* pToolbar : apShown)
            EXPECT_FALSE(tNativeToolbarArrowUnplaced(pToolbar))
                << "a tool bar of " << pToolbar->GetSize().x << "x" << pToolbar->GetSize().y << " with "
                << pToolbar->GetToolsCount() << " tools";
    };
    check("opened");
    tcDictionary* pRoot = g_App.GetCurrentDoc()->GetDictionary();
    ASSERT_GE(pRoot->GetNumLanguages(), 2);
    CSection* pSecond = m_pFrame->GetSectionWindow(pRoot->GetSection(1));
    ASSERT_NE(pSecond, nullptr);
    m_pFrame->SetSelectedTabBySectionWindow(pSecond);
    check("second section");
    for (const wxSize& size : {wxSize(700, 600), wxSize(1200, 700)})
    {
        m_pFrame->SetSize(size);
        check(std::to_string(size.x) + "x" + std::to_string(size.y));
    }
    m_pFrame->TryCloseCurrentDocument();
    settle();
    tPromptSetNoUserInteraction(bNoUser);
}

// A termbase opened from the recent list, again after a close and once
// more over itself, lays out every control at no less than its minimum:
// the toolkit writes nothing to standard error.
TEST_F(WideEntryList, ATermbaseOpenedFromTheRecentListLeavesTheTerminalFreeOfToolkitLines)
{
    const std::string sTermbase = m_sDir + "/recent.wqtbase";
    ASSERT_TRUE(qtest::WriteNewTermbase(sTermbase, {{L"English", L"en"}, {L"German", L"de"}},
                                        {{L"water", L"Wasser"}, {L"fire", L"Feuer"}}));
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    const bool bNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    OpenFrame("", wxSize(1000, 700));
    std::wstring sName = wxString::FromUTF8(sTermbase).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, true);
    tSettle(10);
    ASSERT_NE(m_pFrame->GetSelectedSectionWindow(), nullptr);
    m_pFrame->TryCloseCurrentDocument();
    tSettle(5);
    ASSERT_NE(m_pFrame->GetMRU(), nullptr);
    ASSERT_GE(m_pFrame->GetMRU()->size(), 1u);
    ASSERT_EQ(m_pFrame->GetMRU()->GetFile(0).Find(wxString::FromUTF8("recent.wqtbase")) != wxNOT_FOUND, true);
    std::string sErr;
    {
        tcStderrToFile err(m_sDir + "/stderr.txt");
        for (const char* sWhen : {"opened from the recent list", "opened over itself"})
        {
            SCOPED_TRACE(sWhen);
            wxCommandEvent open(wxEVT_MENU, 26014);
            m_pFrame->OnFileMRU(open);
            tSettle(10);
            ASSERT_NE(m_pFrame->GetSelectedSectionWindow(), nullptr);
        }
        sErr = err.Restore();
    }
    tPromptSetNoUserInteraction(bNoUser);
    std::string sToolkit;
    std::istringstream lines(sErr);
    for (std::string s; std::getline(lines, s);)
        if (s.find("Gtk-") != std::string::npos || s.find("Gdk-") != std::string::npos)
            sToolkit += s + "\n";
    EXPECT_EQ(sToolkit, "");
}
