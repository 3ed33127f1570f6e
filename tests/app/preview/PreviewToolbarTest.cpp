// The preview formatting toolbar in a real frame, the pop-up menu choice
// under the action simulator, and collocate tables.
#include "preview/vkCollocates.h"
#include "preview/vkHTMLToolbar.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPopupMenu.h"

#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "filters/vkWordParser.h"
#include "foundation/vkPaths.h"
#include "settings/vkOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <random>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// Make sets both switches for a test and TearDown puts the old values back.
extern bool g_bSmartPreview;
extern bool g_bEditPreview;

namespace
{
// Holds a frame with one web view and one toolbar, and records what the toolbar's signals report.
// The window is not built in SetUp: each test calls Make with the switches it wants, and until
// then the pointers are null.
class PreviewToolbar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        // The Show Tags tool flips this option, so it has to exist; one that is already registered
        // keeps its value.
        if (tGetOptions()->FindPropertyIndex(L"/Preview", L"EditInPreviewShowEditTags") < 0)
            tGetOptions()->AddProperty(tTYPE_BOOL, L"/Preview", L"EditInPreviewShowEditTags", L"1", L"");
        m_sOldDataPath = g_sDataPath;
        // The data path is global as well, so the old one is kept for TearDown.
        g_sDataPath = QUARN_BIN_DIR;
        m_bSmart = g_bSmartPreview;
        m_bEdit = g_bEditPreview;
    }
    void TearDown() override
    {
        g_bSmartPreview = m_bSmart;
        g_bEditPreview = m_bEdit;
        g_sDataPath = m_sOldDataPath;
        // Null when the test was skipped before it came to Make.
        if (m_pFrame)
        {
            // The toolbar was built on the provider and goes before it. Deleting a child window
            // takes it out of its parent, so the frame, which goes last, doesn't delete either of
            // them again.
            delete m_pToolbar;
            DeleteHTMLWindow(m_pProvider);
            m_pFrame->Destroy();
            // Destroy only marks a frame for deletion; the event loop has to run for it to go.
            qtest::PumpEvents(20);
        }
    }
    void Make(bool bSmart, bool bEdit)
    {
        // The switches come before the toolbar, whose set-up reads them for the enabled states of
        // its tools. After a later change those states need UpdateEnabledStates.
        g_bSmartPreview = bSmart;
        g_bEditPreview = bEdit;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "preview toolbar", wxDefaultPosition, wxSize(760, 300));
        m_pProvider = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 0);
        m_pToolbar = new CWQHTMLToolbar(m_pFrame, m_pProvider);
        auto* pSizer = new wxBoxSizer(wxVERTICAL);
        pSizer->Add(m_pToolbar, 0, wxEXPAND);
        pSizer->Add(m_pProvider->GetWindow(), 1, wxEXPAND);
        m_pFrame->SetSizer(pSizer);
        m_pToolbar->InitToolbar(1200, 900, L"PreviewToolbarIconSize");
        // The direction is kept as a sign before the text: a forward search for ab is noted as
        // "+ab", a backward one as "-ab". One list thus shows texts, directions and order
        // together.
        m_pToolbar->m_Search.Connect([this](const wxString& s, bool b) {
            asSearches.push_back((b ? "+" : "-") + s.ToStdString());
        });
        m_pToolbar->m_Bold.Connect([this] { ++nBold; });
        m_pToolbar->m_ShowTagsChanged.Connect([this] { ++nShowTags; });
        m_pFrame->Show();
        m_pFrame->Layout();
        qtest::PumpEvents(100);
    }
    // Through the window's whole handler chain, as a key's command goes.
    void Command(wxWindow* pTarget, wxEventType type, int nID)
    {
        // ProcessEvent returns only after the handlers have run, so the counters can be checked on
        // the next line.
        wxCommandEvent event(type, nID);
        event.SetEventObject(pTarget);
        pTarget->GetEventHandler()->ProcessEvent(event);
    }
    wxFrame* m_pFrame = nullptr;
    CHtmlProvider* m_pProvider = nullptr;
    CWQHTMLToolbar* m_pToolbar = nullptr;
    std::vector<std::string> asSearches;
    int nBold = 0;
    int nShowTags = 0;
    bool m_bSmart = false;
    bool m_bEdit = false;
    wxString m_sOldDataPath;
};
} // namespace

TEST_F(PreviewToolbar, SearchFieldSearchesForwardAsTheTextChanges)
{
    Make(true, true);
    // Events are pumped after each change, so that each text is searched for before the next one
    // replaces it.
    m_pToolbar->m_pSearch->SetValue("a");
    qtest::PumpEvents(20);
    m_pToolbar->m_pSearch->AppendText("b");
    qtest::PumpEvents(20);
    m_pToolbar->m_pSearch->Clear();
    qtest::PumpEvents(50);
    // Emptying the field is a change too and searches for the empty text, hence the bare "+".
    EXPECT_EQ(asSearches, (std::vector<std::string>{"+a", "+ab", "+"}));
    asSearches.clear();
    // ChangeValue sends no text event, unlike SetValue, so the list holds just the searches of the
    // two tools.
    m_pToolbar->m_pSearch->ChangeValue("ab");
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_PREVIOUS);
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_NEXT);
    EXPECT_EQ(asSearches, (std::vector<std::string>{"-ab", "+ab"}));
    // The styling tools work with both switches on, from the toolbar and
    // from the page's accelerators.
    EXPECT_TRUE(m_pToolbar->GetToolEnabled(ID_HTMLTB_BOLD));
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_BOLD);
    Command(m_pProvider->GetWindow(), wxEVT_MENU, ID_HTMLTB_BOLD);
    EXPECT_EQ(nBold, 2);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/preview-toolbar.png").c_str());
}

TEST_F(PreviewToolbar, ASecondWindowsToolbarShowsTheSameImages)
{
    Make(false, false);
    // The second section window's toolbar, in a frame of its own.
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "second", wxDefaultPosition, wxSize(760, 300));
    CHtmlProvider* pProvider = CreateHTMLWindow(pFrame, nullptr, nullptr, nullptr, 0);
    auto* pSecond = new CWQHTMLToolbar(pFrame, pProvider);
    pSecond->InitToolbar(1200, 900, L"PreviewToolbarIconSize");
    pFrame->Show();
    qtest::PumpEvents(50);
    // Asserted before the loop, which looks up the same ids in both toolbars.
    ASSERT_EQ(pSecond->GetToolsCount(), m_pToolbar->GetToolsCount());
    int nDrawn = 0;
    // The ids from NEXT to SHOWTAGS have to be consecutive and each needs a tool in the bar:
    // FindById gives null for a missing one, and its result is used at once.
    for (int nID = ID_HTMLTB_NEXT; nID <= ID_HTMLTB_SHOWTAGS; ++nID)
    {
        const wxBitmap first = m_pToolbar->FindById(nID)->GetNormalBitmap();
        const wxBitmap second = pSecond->FindById(nID)->GetNormalBitmap();
        ASSERT_TRUE(first.IsOk() && second.IsOk()) << nID;
        const wxImage a = first.ConvertToImage(), b = second.ConvertToImage();
        ASSERT_EQ(a.GetSize(), b.GetSize()) << nID;
        // wxImage holds three bytes a pixel, so images of 16 by 16 compare 768 bytes. The sizes
        // are asserted equal first, or memcmp could read past the end of the smaller one. Alpha is
        // stored apart and not compared.
        EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth() * a.GetHeight() * 3)), 0)
            << nID;
        EXPECT_EQ(pSecond->GetToolEnabled(nID), m_pToolbar->GetToolEnabled(nID)) << nID;
        // One bitmap for both windows, also for the images drawn from text.
        EXPECT_TRUE(second.IsSameAs(first)) << nID;
        // Only these three tools can have an image drawn from text, told by an image number of 0
        // or less. The others count as 1 and so never add to nDrawn.
        const int nFile = nID == ID_HTMLTB_SUPERSCRIPT   ? m_pToolbar->m_nImgSuperscript
                          : nID == ID_HTMLTB_SUBSCRIPT   ? m_pToolbar->m_nImgSubscript
                          : nID == ID_HTMLTB_SHOWTAGS    ? m_pToolbar->m_nImgEditTags
                                                         : 1;
        nDrawn += nFile <= 0;
    }
    // With no drawn image among the tools, the loop would have shown nothing about sharing those.
    EXPECT_GT(nDrawn, 0) << "the theme lacks some of the icons";
    // The other icon size draws its own.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"PreviewToolbarIconSize",
                               m_pToolbar->m_nIconSize == 32 ? L"16" : L"32");
    auto* pThird = new CWQHTMLToolbar(pFrame, pProvider);
    pThird->InitToolbar(1200, 900, L"PreviewToolbarIconSize");
    // Set to "0" right after the set-up, so that the other size doesn't stay in the options. The
    // third toolbar keeps the size it has taken up.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"PreviewToolbarIconSize", L"0");
    EXPECT_NE(pThird->m_nIconSize, m_pToolbar->m_nIconSize);
    const wxBitmap small = pThird->FindById(ID_HTMLTB_SUBSCRIPT)->GetNormalBitmap();
    EXPECT_EQ(small.GetWidth(), pThird->m_nIconSize);
    // The shared bitmaps are told apart by size, or the third toolbar would get the first one's.
    EXPECT_FALSE(small.IsSameAs(m_pToolbar->FindById(ID_HTMLTB_SUBSCRIPT)->GetNormalBitmap()));
    // Both toolbars here were built on pProvider, so they go before it, and the frame goes last.
    delete pThird;
    delete pSecond;
    DeleteHTMLWindow(pProvider);
    pFrame->Destroy();
    qtest::PumpEvents(20);
}

TEST_F(PreviewToolbar, StylingIsOffWithoutSmartPreview)
{
    Make(false, true);
    // BOLD to SHOWTAGS are the tools that need both switches; searching, checked below, stays
    // available.
    for (int nID = ID_HTMLTB_BOLD; nID <= ID_HTMLTB_SHOWTAGS; ++nID)
        EXPECT_FALSE(m_pToolbar->GetToolEnabled(nID)) << nID;
    EXPECT_TRUE(m_pToolbar->GetToolEnabled(ID_HTMLTB_NEXT));
    EXPECT_TRUE(m_pToolbar->m_pSearch->IsEnabled());
    // A command sent to the page's window, as by an accelerator, doesn't pass the toolbar's
    // disabled button. The handler has to turn it down by itself.
    Command(m_pProvider->GetWindow(), wxEVT_MENU, ID_HTMLTB_BOLD);
    EXPECT_EQ(nBold, 0);
    g_bSmartPreview = true;
    // The tools take up the changed switch through this call.
    m_pToolbar->UpdateEnabledStates();
    EXPECT_TRUE(m_pToolbar->GetToolEnabled(ID_HTMLTB_ITALIC));
    // A second set-up loads no images again.
    const int nBoldImage = m_pToolbar->m_nImgBold;
    m_pToolbar->ClearTools();
    m_pToolbar->InitToolbar(1200, 900, L"PreviewToolbarIconSize");
    EXPECT_EQ(m_pToolbar->m_nImgBold, nBoldImage);
}

TEST_F(PreviewToolbar, ShowTagsTwiceGivesTheSettingBack)
{
    Make(true, true);
    // The starting value is read, not assumed, since the option may already have been set either
    // way.
    const bool bBefore = tGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true);
    EXPECT_EQ(m_pToolbar->GetToolState(ID_HTMLTB_SHOWTAGS), bBefore);
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_SHOWTAGS);
    EXPECT_EQ(tGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true), !bBefore);
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_SHOWTAGS);
    EXPECT_EQ(tGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true), bBefore);
    EXPECT_EQ(nShowTags, 2);
    // Without EditPreview the setting still flips, silently.
    g_bEditPreview = false;
    // This third flip leaves the option opposite to its start, but the signal count stays at 2.
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_SHOWTAGS);
    EXPECT_EQ(tGetOptions()->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true), !bBefore);
    EXPECT_EQ(nShowTags, 2);
    // The fourth flip brings the option back to its starting value for the tests that follow.
    Command(m_pToolbar, wxEVT_TOOL, ID_HTMLTB_SHOWTAGS);
}

// Pop-up menu choice -------------------------------------------------------------------

namespace
{
// Keys typed into the menu once it is open.
void tTypeLater(std::vector<int> anKeys)
{
    // tPopupMenu doesn't return until its menu is closed, so the keys have to be arranged before
    // it is called. The timer fires once after 400 ms, inside the menu's own event loop, and types
    // the keys 30 ms apart. A menu that opens later than that would miss them.
    auto* pTimer = new wxTimer;
    pTimer->Bind(wxEVT_TIMER, [pTimer, anKeys](wxTimerEvent&) {
        wxUIActionSimulator sim;
        for (int nKey : anKeys)
        {
            sim.Char(nKey);
            wxMilliSleep(30);
        }
        pTimer->Stop();
        // The timer owns the handler that is running here, so it can't be deleted on the spot;
        // CallAfter puts that off until the handler has returned.
        wxTheApp->CallAfter([pTimer] { delete pTimer; });
    });
    pTimer->StartOnce(400);
}
}

TEST(PopupMenu, EscapeAnswersNothingAndTheThirdLabelTwo)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "popup", wxDefaultPosition, wxSize(300, 300));
    pFrame->Show();
    qtest::PumpEvents(100);
    int nWindowSaw = 0;
    pFrame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++nWindowSaw; });
    const std::vector<std::wstring> asLabels = {L"one", L"two", L"three"};
    tTypeLater({WXK_ESCAPE});
    // Leaving the menu without a choice answers -1, which can't be mistaken for the first label's
    // 0.
    EXPECT_EQ(tPopupMenu(pFrame, asLabels), -1);
    const std::vector<bool> abTicks = {true, false, true};
    // The menu opens with nothing selected: the first Down goes to "one", the third to "three",
    // whose index from zero is 2. The ticks only mark labels and don't shift the answer.
    tTypeLater({WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN});
    EXPECT_EQ(tPopupMenu(pFrame, asLabels, &abTicks), 2);
    // The pushed handler took the command: the window never saw it.
    EXPECT_EQ(nWindowSaw, 0);
    // No keys are waiting this time, so an empty list has to return by itself and not open a menu.
    EXPECT_EQ(tPopupMenu(pFrame, std::vector<std::wstring>()), -1);
    pFrame->Destroy();
    qtest::PumpEvents(50);
}

// Collocates ----------------------------------------------------------------------------

namespace
{
// Search results kept in memory: a test fills the lines directly and the code under test reads
// them through the interface. The mutex makes the struct impossible to copy, so the tests replace
// the lines inside it.
struct tcLines : tcConcordanceResults
{
    std::mutex& GetResultMutex() override { return m; }
    const std::deque<tsConcordanceLine>& GetResultLines() const override { return a; }
    std::mutex m;
    std::deque<tsConcordanceLine> a;
};

// Writes one column as text in ranking order, such as "a 1|the 1". Negative positions lie before
// the match and positive ones after it: -1 reads mapBefore[0], 3 reads mapAfter[2].
std::wstring Column(const tsCollocates& t, int nPos)
{
    std::wstring s;
    for (int r = 0; r < tGetCollocatesRowCount(&t); ++r)
    {
        const std::wstring w = tGetCollocate(&t, r, nPos);
        // A column shorter than the table ends here, and so does a position outside -3 to 3,
        // before a map is indexed with it.
        if (w.empty())
            break;
        // The word comes from the ranking and the count from the map, so the lookup relies on each
        // ranked word being in the map.
        auto it = nPos < 0 ? t.mapBefore[-nPos - 1].find(w) : t.mapAfter[nPos - 1].find(w);
        s += (s.empty() ? L"" : L"|") + w + L" " + std::to_wstring(it->second);
    }
    return s;
}
}

TEST(Collocates, WordsAroundTheMatchAreRankedByFrequency)
{
    tcLines lines;
    // Positions are counted outwards from the match: "the big Dog" gives dog at -1, big at -2 and
    // the at -3. Case is dropped, so Dog and dog make one word with the count 2.
    lines.a = {{L"the big Dog", L"ran far away"}, {L"a big dog", L"ran"}};
    tsCollocates t;
    tUpdateCollocatesFromSearch(&t, &lines, 100, false);
    // Words with equal counts stand in alphabetical order, as a and the do at -3.
    const struct
    {
        int nPos;
        const wchar_t* sColumn;
    } aCases[] = {
        {-1, L"dog 2"}, {-2, L"big 2"}, {-3, L"a 1|the 1"}, {1, L"ran 2"}, {2, L"far 1"}, {3, L"away 1"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Column(t, c.nPos), c.sColumn) << c.nPos;
    EXPECT_EQ(tGetCollocate(&t, 0, 0), L"");
    EXPECT_EQ(tGetCollocate(&t, 0, 4), L"");
    EXPECT_EQ(tGetCollocate(&t, 0, -4), L"");
    // A short column ends while a longer one goes on.
    EXPECT_EQ(tGetCollocatesRowCount(&t), 2);
    EXPECT_EQ(tGetCollocate(&t, 1, -1), L"");
    EXPECT_EQ(tGetCollocate(&t, 1, -3), L"the");

    tUpdateCollocatesFromSearch(&t, &lines, 100, true);
    // With phrases on, the nearest position also counts the two and three words next to the match.
    // The first line adds dog, big dog and the big dog. "big dog" and "dog" both reach 2, and the
    // alphabet puts "big dog" first.
    EXPECT_EQ(Column(t, -1), L"big dog 2|dog 2|a big dog 1|the big dog 1");
    EXPECT_EQ(Column(t, 1), L"ran 2|ran far 1|ran far away 1");
    // Clearing drops the words but keeps the row limit.
    ClearCollocates(&t);
    EXPECT_EQ(tGetCollocatesRowCount(&t), 0);
    EXPECT_EQ(t.nRowLimit, 100);
    // A null table or null results make the call do nothing: the limit stays at 100 and doesn't
    // become 5.
    tUpdateCollocatesFromSearch(nullptr, &lines, 5, false);
    tUpdateCollocatesFromSearch(&t, nullptr, 5, false);
    EXPECT_EQ(t.nRowLimit, 100);
}

TEST(Collocates, TheRowLimitCapsTheRowCount)
{
    tcLines lines;
    // Twelve different words, w0 to w11. The ranking keeps all of them; the limit of 5 applies
    // only to the number of rows reported.
    for (int i = 0; i < 12; ++i)
        lines.a.push_back({L"w" + std::to_wstring(i), L""});
    tsCollocates t;
    tUpdateCollocatesFromSearch(&t, &lines, 5, false);
    EXPECT_EQ(t.setBefore[0].size(), 12u);
    EXPECT_EQ(tGetCollocatesRowCount(&t), 5);
}

namespace
{
// The table as the plain reading of the rules builds it: the n-th word from
// either end, one ordered map per position, the ranking copied from it.
tsCollocates ReferenceCollocates(const tcLines& lines, int32_t nRowLimit, bool bCountPhrases)
{
    auto lower = [](const wxString& s) {
        std::wstring w = s.ToStdWstring();
        for (wchar_t& c : w)
            c = static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
        return w;
    };
    tsCollocates t;
    t.nRowLimit = nRowLimit;
    for (int nSide = 0; nSide < 2; ++nSide)
        for (int d = 1; d <= 3; ++d)
        {
            std::map<std::wstring, int32_t>& map = nSide == 0 ? t.mapBefore[d - 1] : t.mapAfter[d - 1];
            for (const tsConcordanceLine& line : lines.a)
            {
                const wxString s = nSide == 0 ? line.sBefore : line.sAfter;
                // Both ways count from the match: n = 1 is the last word of the text before it or
                // the first word of the text after it.
                auto nth = [&](int n) { return lower(nSide == 0 ? tGetNthWordFromEnd(s, n) : tGetNthWord(s, n)); };
                const std::wstring w = nth(d);
                if (!w.empty())
                    ++map[w];
                // Phrases are counted in the nearest column only, along with its single words.
                if (d != 1 || !bCountPhrases)
                    continue;
                // Phrases keep reading order on both sides. Before the match w is dog, w2 big and
                // w3 the, which gives "big dog" and "the big dog"; after it w stands first. A side
                // with fewer words leaves w2 or w3 empty and adds fewer phrases.
                const std::wstring w2 = nth(2), w3 = nth(3);
                if (!w2.empty())
                    ++map[nSide == 0 ? w2 + L" " + w : w + L" " + w2];
                if (!w3.empty())
                    ++map[nSide == 0 ? w3 + L" " + w2 + L" " + w : w + L" " + w2 + L" " + w3];
            }
            // The ranking is filled only once the counts are complete, as a pair inserted earlier
            // would hold an outdated count.
            for (const auto& item : map)
                if (item.second > 0)
                    (nSide == 0 ? t.setBefore[d - 1] : t.setAfter[d - 1]).insert(item);
        }
    return t;
}

std::deque<tsConcordanceLine> RandomLines(unsigned nSeed, const std::vector<wchar_t>& aLetters)
{
    // Few short words, so that counts tie and phrases repeat; separators of
    // several kinds, and sides with fewer than three words.
    const wchar_t aSeparators[] = {L' ', L' ', L' ', L',', L'.', L'\t', L'\n', 0x00A0, 0x2013, L'('};
    // A fixed seed gives the same numbers on each run. The remainder is used and not a standard
    // distribution, whose results may differ between libraries.
    std::mt19937 rng(nSeed);
    auto text = [&] {
        std::wstring s;
        // Zero to five words, so that a side can also be empty.
        const int nWords = int(rng() % 6);
        for (int w = 0; w < nWords; ++w)
        {
            // A separator stands before each later word, and one time in three before the first,
            // so some texts begin with one.
            if (!s.empty() || rng() % 3 == 0)
                s += aSeparators[rng() % std::size(aSeparators)];
            const int nLen = 1 + int(rng() % 3);
            for (int k = 0; k < nLen; ++k)
                s += aLetters[rng() % aLetters.size()];
        }
        if (rng() % 4 == 0)
            s += aSeparators[rng() % std::size(aSeparators)];
        return s;
    };
    std::deque<tsConcordanceLine> a;
    // The braces evaluate the first side before the second, so the order of the random numbers is
    // fixed as well.
    for (int i = 0; i < 3000; ++i)
        a.push_back({text(), text()});
    return a;
}
}

TEST(Collocates, TablesEqualThePlainReadingOnRandomLines)
{
    const struct
    {
        const char* sName;
        std::vector<wchar_t> aLetters;
    } aFixtures[] = {
        {"letters", {L'a', L'b', L'B', L'c', L'x', L'\u00C4', L'\u00E4', L'\u00DF', L'1', L'-', 0x1F600}},
        // A code below the blank (as a signed wide character) in a word:
        // phrases then sort apart from their words.
        {"out-of-range code", {L'a', L'b', L'A', static_cast<wchar_t>(0x80000001u)}},
    };
    for (const auto& f : aFixtures)
        for (bool bPhrases : {false, true})
        {
            tcLines lines;
            // The same seed serves both runs of a fixture, so the words are counted on the same
            // lines with and without phrases.
            lines.a = RandomLines(11, f.aLetters);
            tsCollocates t;
            tUpdateCollocatesFromSearch(&t, &lines, 7, bPhrases);
            const tsCollocates ref = ReferenceCollocates(lines, 7, bPhrases);
            EXPECT_EQ(t.nRowLimit, 7);
            for (int d = 0; d < 3; ++d)
            {
                // The maps show the counts and the sets the order. Both are compared in full,
                // since the row limit of 7 doesn't shorten them.
                EXPECT_EQ(t.mapBefore[d], ref.mapBefore[d]) << f.sName << " " << bPhrases << " " << d;
                EXPECT_EQ(t.mapAfter[d], ref.mapAfter[d]) << f.sName << " " << bPhrases << " " << d;
                EXPECT_EQ(t.setBefore[d], ref.setBefore[d]) << f.sName << " " << bPhrases << " " << d;
                EXPECT_EQ(t.setAfter[d], ref.setAfter[d]) << f.sName << " " << bPhrases << " " << d;
            }
            // Two empty tables would be equal too; this makes sure that there was something to
            // compare.
            EXPECT_GT(t.setBefore[0].size(), 20u) << f.sName;
        }
}

TEST(Collocates, ACopyOrMoveKeepsItsRankingsWhenTheOriginalGoes)
{
    tcLines lines;
    lines.a = {{L"the big Dog", L"ran far away"}, {L"a big dog", L"ran"}};
    // Kept on the heap so that it can be destroyed while its copies live on.
    auto pOriginal = std::make_unique<tsCollocates>();
    tUpdateCollocatesFromSearch(pOriginal.get(), &lines, 100, true);
    const std::wstring sExpected = Column(*pOriginal, -1);
    ASSERT_EQ(sExpected, L"big dog 2|dog 2|a big dog 1|the big dog 1");
    tsCollocates copy(*pOriginal);
    // Made empty first, so that the next line goes through assignment and not through the copy
    // constructor.
    tsCollocates assigned;
    assigned = *pOriginal;
    // The move comes last because the original isn't read after it. Rankings that still pointed
    // into the original's maps would be invalid once it is gone.
    tsCollocates moved(std::move(*pOriginal));
    pOriginal.reset();
    for (const tsCollocates* p : {&copy, &assigned, &moved})
    {
        EXPECT_EQ(Column(*p, -1), sExpected);
        EXPECT_EQ(Column(*p, 3), L"away 1");
    }
    // A copy of a copy, the source then recomputed from other lines.
    tsCollocates again(copy);
    lines.a = {{L"x", L"y"}};
    // Computing again replaces the old words and doesn't add to them, so copy ends up with x
    // alone. The table copied from it has to stay as it was.
    tUpdateCollocatesFromSearch(&copy, &lines, 100, true);
    EXPECT_EQ(Column(again, -1), sExpected);
    EXPECT_EQ(Column(copy, -1), L"x 1");
}
