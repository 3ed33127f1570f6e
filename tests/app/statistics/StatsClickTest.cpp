// The statistics link commands: which links they take, where each page
// goes (the section's view or the popup), refused loads, bad IDs and
// cancelled walks.
#include "../../support/vkEnglishCatalogue.h"
#include "vkStatsTestDoc.h"
#include "vkTestSupport.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "preview/vkHtmlProvider.h"
#include "vkRecordingHtmlView.h"
#include "preview/vkHTMLPopup.h"
#include "statistics/vkStatsClick.h"
#include "statistics/vkStatsView.h"

#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>

#include <chrono>
#include <thread>

namespace qclick
{
using namespace qstatstest;

bool CKHas(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// Reports nothing, or cancels at its first update.
struct tcClickProgress : tcProgress
{
    bool bCancel = false;
    explicit tcClickProgress(bool b) : bCancel(b) {}
    void Init(const std::wstring& s1, const std::wstring& s2, unsigned u1, unsigned u2) override
    {
        tcProgress::Init(s1, s2, u1, u2);
        // The wait lets the update interval that the base Init started run out, so a short walk
        // over this small document reaches an update that can be refused.
        if (bCancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(95));
    }
    // A false result asks the running walk to stop.
    bool Update(unsigned, const std::wstring&) override { return !bCancel; }
};

// An IO whose load-all the user cancels.
struct tcCancellingIO : tcIO
{
    int nCalls = 0;
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "cancelling"; }
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        // The count shows how many commands really asked for the entries to be loaded.
        ++nCalls;
        bCancelled = true;
        return false;
    }
};

// Gives an empty title when no popup is open, so a comparison fails with a readable message
// instead of reading through null.
std::string PopupTitle() { return g_pHTMLPopup ? std::string(g_pHTMLPopup->GetTitle().utf8_str()) : std::string(); }
std::string PopupPage()
{
    // The provider's window is a wxHtmlWindow only for some providers, hence the checked cast. A
    // null at this or the next step ends in an empty page text.
    auto* p = g_pHTMLPopupProvider ? dynamic_cast<wxHtmlWindow*>(g_pHTMLPopupProvider->GetWindow()) : nullptr;
    const wxString* s = p && p->GetParser() ? p->GetParser()->GetSource() : nullptr;
    return s ? std::string(s->utf8_str()) : std::string();
}

class StatsClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        // Saved before it is overwritten, so that TearDown can put the setting of the process
        // back.
        m_nOldProvider = g_nHTMLProvider;
        g_nHTMLProvider = 0;
        // The factory reads m_bCancel when a progress object is made, so a test can switch to
        // cancelling between two clicks. It captures this, which is why TearDown must remove it.
        tSetStatsProgressFactory([this] { return std::unique_ptr<tcProgress>(new tcClickProgress(m_bCancel)); });
        // Answers file requests with a refusal, so that no file dialog waits for a user during the
        // run.
        tPromptSetFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>&) { return false; });
        m_pEntry = t.Entry(t.pEnglish, L"apple");
        m_pEntry->SetAttributeS(t.pPOS, L"noun");
        // The text holds an entity in its source form. The entities page escapes it once more for
        // display, which gives the &amp;amp; that the table below looks for.
        t.Text(t.Child(m_pEntry, 5), L"fruit &amp;");
        t.Entry(t.pFrench, L"pomme")->SetAttributeS(t.pPOS, L"noun");
    }
    void TearDown() override
    {
        tHTMLPopupClose();
        tSetStatsProgressFactory(nullptr);
        tPromptSetFileAnswerer(nullptr);
        g_nHTMLProvider = m_nOldProvider;
    }
    // Runs the link on a fresh view; the popup is closed first.
    bool Click(const wchar_t* sLink)
    {
        // With the old popup closed, a popup found after the call must come from this link. The
        // recorded pages are cleared for the same reason.
        tHTMLPopupClose();
        view.m_pDoc = &t.d.doc;
        rec.asPages.clear();
        return StatsViewClick(&view, sLink);
    }
    // The order of these members matters: view is initialised from t.d.doc and rec, so both stand
    // before it.
    tcStatsDoc t{true};
    tcEntry* m_pEntry = nullptr;
    tcRecordingProvider rec;
    tcStatsView view{&t.d.doc, &rec};
    bool m_bCancel = false;
    int64_t m_nOldProvider = 0;
};
} // namespace qclick
using namespace qclick;

TEST_F(StatsClick, EveryCommandWithAndWithoutPrefixAndSlashShowsItsPage)
{
    struct
    {
        const wchar_t* sCommand;
        const char* sPopup; // null: the view
        const char* sPart;
    } aCases[] = {
        {L"STATS_LUA", "Lua scripts", "<b>Lua Script Smart-Styles:</b>"},
        {L"STATS_DOC_FONTS", nullptr, "<h2>Fonts</h2>"},
        {L"STATS_DOC_MEMORY_USAGE", nullptr, "Document Memory Statistics"},
        {L"STATS_CHILDPARENT", nullptr, "FILTER_CHILD_SECTION_wqcmdsep_2,4,5/"},
        {L"STATS_FIELD_DISTRIBUTION", "Stats: Field distribution", "border:1px solid blue"},
        {L"STATS_ENTITIES", "Stats: Entities", "&amp;amp;"},
        {L"SHOW_DETAILS:5", nullptr, "Section 2: "},
        {L"SHOW_DETAILS:0", nullptr, "font-family: Arial; border:1px solid gray\"><b>Sense</b>"},
        {L"SHOW_SIBLING_PATTERNS:5", nullptr, "tCmdBar"},
        {L"SHOW_SIBLING_PATTERNS", nullptr, "<p>&nbsp;</p>"},
        {L"SHOW_CHARACTERS:4,20", "Characters", "<tr><td>4</td><td>n</td>"},
        {L"SHOW_CHARACTERS:0,0", "Characters", "<b>text</b>"},
        {L"SHOW_VALUES:4,20", "Values", "<tr><td>2</td><td><span style=\"background-color:#F6F6F6;"},
        {L"SHOW_VALUES", "Values", "<b>Entry::pos</b>"},
        {L"SHOW_CHILD_VALUES:5", nullptr, "<a href=\"#h5\">_h5_</a>"},
        {L"SHOW_CHILD_VALUES_L:5", nullptr, "tQuery:text() 2"},
        {L"SHOW_CHILD_VALUES_BETWEEN:5", nullptr, "_h1_"},
        {L"FILTERED_SHOW_CHILD_VALUES:5", nullptr, "_h3_"},
    };
    // Runs each command bare, with prefix and slash, with the slash alone and with the prefix
    // alone: 18 commands give 72 clicks.
    for (const auto& c : aCases)
        for (const std::wstring& sForm : {std::wstring(c.sCommand), L"vantor://" + std::wstring(c.sCommand) + L"/",
                                          std::wstring(c.sCommand) + L"/", L"vantor://" + std::wstring(c.sCommand)})
        {
            const std::string sLabel(wxString(sForm).utf8_str());
            EXPECT_TRUE(Click(sForm.c_str())) << sLabel;
            if (c.sPopup)
            {
                // A page goes to one place, so a popup command must leave the view without a page,
                // and a view command must leave no popup.
                EXPECT_TRUE(rec.asPages.empty()) << sLabel;
                EXPECT_EQ(PopupTitle(), c.sPopup) << sLabel;
                EXPECT_TRUE(CKHas(PopupPage(), c.sPart)) << sLabel;
            }
            else
            {
                EXPECT_EQ(g_pHTMLPopup, nullptr) << sLabel;
                // An ASSERT, since the next lines read asPages[0].
                ASSERT_EQ(rec.asPages.size(), 1u) << sLabel;
                EXPECT_TRUE(CKHas(rec.asPages[0], c.sPart)) << sLabel;
                // 14 is the length of the closing tags; the page must end with them and nothing
                // after.
                EXPECT_EQ(rec.asPages[0].substr(rec.asPages[0].size() - 14), "</body></html>") << sLabel;
            }
        }
}

TEST_F(StatsClick, OtherLinksAreLeftToTheSection)
{
    // Commands are case-sensitive and must match as a whole: SHOW_DETAIL is a mere beginning of
    // SHOW_DETAILS and is refused like an empty link.
    for (const wchar_t* s : {L"stats_lua", L"vantor://Stats_Lua/", L"STATS", L"vantor://STATS_EXTENDED/",
                             L"FILTER_CHILD:4,5", L"vantor://NOTHING/", L"", L"SHOW_DETAIL"})
    {
        EXPECT_FALSE(Click(s)) << wxString(s);
        EXPECT_TRUE(rec.asPages.empty());
        EXPECT_EQ(g_pHTMLPopup, nullptr);
    }
    EXPECT_FALSE(StatsViewClick(&view, nullptr));
}

TEST_F(StatsClick, RefusedLoadBadIDsAndCancelShowNothingButAreStatisticsCommands)
{
    tcCancellingIO io;
    tcIO* pOld = g_App.GetCurrentIO();
    // The IO lives on the stack of this test, so the old one is put back below, before the test
    // ends.
    g_App.AppSetIO(&io);
    for (const wchar_t* s : {L"STATS_CHILDPARENT", L"SHOW_DETAILS:5", L"SHOW_VALUES:4,20", L"STATS_ENTITIES"})
    {
        // True means that the link was recognised as a statistics command, not that a page was
        // shown.
        EXPECT_TRUE(Click(s));
        EXPECT_TRUE(rec.asPages.empty());
        EXPECT_EQ(g_pHTMLPopup, nullptr);
    }
    // Four clicks and four calls: a cancelled load is asked for once per command and not tried
    // again.
    EXPECT_EQ(io.nCalls, 4);
    // The Lua page needs no loaded entries.
    EXPECT_TRUE(Click(L"STATS_LUA"));
    EXPECT_EQ(PopupTitle(), "Lua scripts");
    g_App.AppSetIO(pOld);

    // An element type or attribute that does not exist.
    for (const wchar_t* s : {L"SHOW_VALUES:99,20", L"SHOW_VALUES:4,999", L"SHOW_CHARACTERS:0,20",
                             L"SHOW_CHARACTERS:4,abc"})
    {
        EXPECT_TRUE(Click(s)) << wxString(s);
        EXPECT_EQ(g_pHTMLPopup, nullptr) << wxString(s);
    }
    // An unknown ID gives the form for every element type.
    EXPECT_TRUE(Click(L"SHOW_DETAILS:777"));
    ASSERT_EQ(rec.asPages.size(), 1u);
    EXPECT_TRUE(CKHas(rec.asPages[0], "<b>Entry</b>"));

    // Cancelled walks: the character, value and child-value pages show
    // nothing, the sibling patterns what was written.
    m_bCancel = true;
    // From here on, the progress objects that the factory makes refuse their first update.
    for (const wchar_t* s : {L"SHOW_VALUES:0,0", L"SHOW_VALUES:4,20", L"SHOW_CHARACTERS", L"SHOW_CHARACTERS:4,20"})
    {
        EXPECT_TRUE(Click(s)) << wxString(s);
        EXPECT_EQ(g_pHTMLPopup, nullptr) << wxString(s);
    }
    EXPECT_TRUE(Click(L"SHOW_CHILD_VALUES:5"));
    // Click empties the recorded pages, so nothing here comes from the SHOW_DETAILS page above.
    EXPECT_TRUE(rec.asPages.empty());
    EXPECT_TRUE(Click(L"SHOW_SIBLING_PATTERNS"));
    ASSERT_EQ(rec.asPages.size(), 1u);
    // The cancelled sibling page is still a complete one, closed by its end tags.
    EXPECT_TRUE(CKHas(rec.asPages[0], "</body></html>"));
}

TEST_F(StatsClick, FilterLinkWithoutAControllerOrWithBadPartsChangesNothing)
{
    // The first four have a bad section, too few parts or an unknown type. The last has the same
    // form as a link from the child-parent page and stays without effect as no controller is
    // there. They are taken as statistics commands in either case.
    for (const wchar_t* s : {L"FILTER_CHILD_SECTION:-1,4,5", L"FILTER_CHILD_SECTION:3,4,5", L"FILTER_CHILD_SECTION:0,4",
                             L"FILTER_CHILD_SECTION:0,4,999", L"vantor://FILTER_CHILD_SECTION:2,4,5/"})
    {
        EXPECT_TRUE(Click(s)) << wxString(s);
        EXPECT_TRUE(rec.asPages.empty());
        EXPECT_EQ(g_pHTMLPopup, nullptr);
    }
}

TEST_F(StatsClick, ValuesAndCharactersOfEveryFieldMatchTheOneFieldTables)
{
    // The shared walk gives each field the rows its own table has.
    for (const wchar_t* sKind : {L"SHOW_VALUES", L"SHOW_CHARACTERS"})
    {
        ASSERT_TRUE(Click((std::wstring(sKind) + L":4,20").c_str()));
        std::string sOne = PopupPage();
        // 16 is the length of the table tag, so sOne becomes just the rows of the one-field table.
        const size_t nStart = sOne.find("<table border=0>") + 16;
        sOne = sOne.substr(nStart, sOne.find("</table>") - nStart);
        ASSERT_TRUE(Click(sKind));
        const std::string sAll = PopupPage();
        const size_t nPos = sAll.find("<b>Entry::pos</b>");
        ASSERT_NE(nPos, std::string::npos);
        // Moves past the heading row that names the field; 5 is the length of the closing row tag.
        // The rows after it must equal sOne over its whole length.
        const size_t nRows = sAll.find("</tr>", nPos) + 5;
        EXPECT_EQ(sAll.substr(nRows, sOne.size()), sOne) << wxString(sKind);
    }
}
