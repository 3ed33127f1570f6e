// The link commands of a section window: the one table a link is parsed
// against, and real windows running the links to their effects.
#include "vkTestSchema.h"
#include "../../support/vkSectionFixture.h"

#include "commands/vkTagCommands.h"
#include "filters/vkFilterCheck.h"
#include "filters/vkFilterElement.h"
#include "filters/vkFilterPattern.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkPrompt.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeCmp.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "statistics/vkStatsView.h"
#include "tree/LemmaTree.h"
#include "panels/vkSpecialFilters.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "section/vkSectionLinkParse.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// One link with what the parser must make of it: the table row it lands on, the cleaned command
// text, and whether it carried the program's own scheme.
struct tsRowCase
{
    const wchar_t* sLink;
    int nRow;
    const wchar_t* sCommand;
    bool bScheme;
};

TEST(SectionLinkParse, EachLinkFindsItsRowInTableOrder)
{
    // The cases pin the clean-up as well as the row: _wqcmdsep_ becomes a colon and a closing
    // slash is dropped, so L_wqcmdsep_42/ yields L:42. They also pin near misses. FILTERED must
    // match whole, so FILTEREDX falls through, while LX9 is an entry link. Names that begin alike,
    // such as ELEMENT and ELEMENT_COLLAPSED or STATS and STATS_SAVE, must land on their own rows.
    const tsRowCase aCases[] = {
        {L"vantor://L_wqcmdsep_42/", LINKROW_ENTRY, L"L:42", true},
        {L"vantor://FILTERED", LINKROW_FILTERED, L"FILTERED", true},
        {L"vantor://FILTERED/", LINKROW_FILTERED, L"FILTERED", true},
        {L"vantor://FILTEREDX", LINKROW_FALLTHROUGH, L"FILTEREDX", true},
        {L"vantor://LX9", LINKROW_ENTRY, L"LX9", true},
        {L"vantor://LUA_CMD_wqcmdsep_x", LINKROW_LUA_CMD, L"LUA_CMD:x", true},
        {L"vantor://ELEMENT_COLLAPSED_wqcmdsep_5/", LINKROW_ELEMENT_COLLAPSED, L"ELEMENT_COLLAPSED:5", true},
        {L"vantor://ELEMENT_wqcmdsep_0/", LINKROW_ELEMENT, L"ELEMENT:0", true},
        {L"vantor://", LINKROW_FALLTHROUGH, L"", true},
        {L"vantor:///", LINKROW_FALLTHROUGH, L"", true},
        {L"vantor://SEARCH_AS_FILTER_HIDE/", LINKROW_SEARCH_AS_FILTER_HIDE, L"SEARCH_AS_FILTER_HIDE", true},
        {L"vantor://SEARCH_AS_FILTER_wqcmdsep_3,0/", LINKROW_SEARCH_AS_FILTER, L"SEARCH_AS_FILTER:3,0", true},
        {L"vantor://FILTER_CHILD_NUM:1,2,3,0", LINKROW_FILTER_CHILD_NUM, L"FILTER_CHILD_NUM:1,2,3,0", true},
        {L"vantor://FILTER_CHILD_PATTERN_SUB:5,8", LINKROW_FILTER_CHILD_PATTERN, L"FILTER_CHILD_PATTERN_SUB:5,8",
         true},
        {L"vantor://FILTER_CHILD_PATTERN_MULTI:5,8", LINKROW_FILTER_CHILD_PATTERN_MULTI,
         L"FILTER_CHILD_PATTERN_MULTI:5,8", true},
        {L"vantor://FILTER_SIBLING_PATTERN_ADJACENT:0,1,0,2", LINKROW_FILTER_SIBLING_PATTERN_ADJACENT,
         L"FILTER_SIBLING_PATTERN_ADJACENT:0,1,0,2", true},
        {L"vantor://FILTER_ATTRIBUTE_PATTERN:4,1", LINKROW_FILTER_ATTRIBUTE_PATTERN, L"FILTER_ATTRIBUTE_PATTERN:4,1",
         true},
        {L"vantor://FILTER/tcFilterRedundantWhitespace", LINKROW_FILTER_CLASS, L"FILTER/tcFilterRedundantWhitespace",
         true},
        {L"vantor://STATS_FILTER_SUBTREE_EXCEPT/2", LINKROW_STATS_FILTER_SUBTREE_EXCEPT,
         L"STATS_FILTER_SUBTREE_EXCEPT/2", true},
        {L"vantor://STATS_SAVE", LINKROW_STATS_SAVE, L"STATS_SAVE", true},
        {L"vantor://STATS_EXTENDED:1", LINKROW_STATS_EXTENDED, L"STATS_EXTENDED:1", true},
        {L"vantor://STATS", LINKROW_STATS, L"STATS", true},
        {L"vantor://COMMAND/layout/toggle_columns_mode", LINKROW_COMMAND_LAYOUT, L"COMMAND/layout/toggle_columns_mode",
         true},
        {L"vantor://audio/a.MP3/", LINKROW_FALLTHROUGH, L"audio/a.MP3", true},
        {L"vantor://a.wave/x", LINKROW_MEDIA, L"a.wave/x", true},
        {L"vantor://clip.mpeg/", LINKROW_MEDIA, L"clip.mpeg", true},
        {L"vantor://x#top", LINKROW_ANCHOR, L"x#top", true},
        {L"mailto:a@example.org", LINKROW_FALLTHROUGH, L"mailto:a@example.org", false},
        {L"/etc/passwd", LINKROW_FALLTHROUGH, L"/etc/passwd", false},
        {L"file:///tmp/a.html", LINKROW_FALLTHROUGH, L"file:///tmp/a.html", false},
    };
    for (const tsRowCase& c : aCases)
    {
        tsSectionLink link;
        tParseSectionLink(c.sLink, link);
        EXPECT_EQ(link.nRow, c.nRow) << wxString(c.sLink);
        EXPECT_EQ(link.sCommand, c.sCommand) << wxString(c.sLink);
        EXPECT_EQ(link.bScheme, c.bScheme) << wxString(c.sLink);
        // None of these links has a token, so a true here would mean that the parser grants one by
        // itself.
        EXPECT_FALSE(link.bToken) << wxString(c.sLink);
    }
}

TEST(SectionLinkParse, TheTokenIsStrippedFirstAndOnlyThisProcessesTokenCounts)
{
    // The same struct is filled twice. The second parse must therefore set bToken back to false
    // and not leave the true from the first link.
    tsSectionLink link;
    tParseSectionLink(tAddLinkToken(L"vantor://UI_CMD_wqcmdsep_26112/"), link);
    EXPECT_TRUE(link.bToken);
    // The command is the same text a link without a token gives, so row matching never sees the
    // token.
    EXPECT_EQ(link.sCommand, L"UI_CMD:26112");
    EXPECT_EQ(link.nRow, LINKROW_UI_CMD);

    tParseSectionLink(L"vantor://UI_CMD_wqcmdsep_26112/?wqt=00000000000000000000000000000000", link);
    EXPECT_FALSE(link.bToken);
    EXPECT_EQ(link.nRow, LINKROW_UI_CMD);

    for (int n : {LINKROW_LUA_CMD, LINKROW_UI_CMD, LINKROW_DOC_CMD, LINKROW_COMMANDS_HEX,
                  LINKROW_FIX_REDUNDANTWHITESPACE, LINKROW_FIX_MISSINGCHILDRELATIONINDTD, LINKROW_FIX_ELEMENTORDERINDTD})
        EXPECT_TRUE(tSectionLinkRowNeedsToken(n)) << n;
    // Counting over the whole range catches a row that became gated without being named in the
    // list above. Rows are numbered from 1 to LINKROW_COUNT inclusive.
    int nGated = 0;
    for (int n = 1; n <= LINKROW_COUNT; ++n)
        nGated += tSectionLinkRowNeedsToken(n) ? 1 : 0;
    EXPECT_EQ(nGated, 7);
    // Fixed on purpose: adding a row fails here until someone has decided whether it needs the
    // token and updated both numbers.
    EXPECT_EQ(LINKROW_COUNT, 49);
}

// A program named like the system opener, first on PATH, that writes its
// arguments to a file.
class tcRecordingOpener
{
public:
    explicit tcRecordingOpener(const std::string& sDir) : m_sDir(sDir + "/bin"), m_sOut(sDir + "/opened.txt")
    {
        wxFileName::Mkdir(wxString::FromUTF8(m_sDir), 0700, wxPATH_MKDIR_FULL);
        const std::string sScript = m_sDir + "/xdg-open";
        // Writes one argument per line, which shows whether a link arrived as a single argument.
        // It appends, so several openings add up in the same file.
        qtest::WriteFile(sScript, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + m_sOut + "'\n");
        // Run synchronously, because the script must be executable before a click tries to start
        // it.
        wxExecute("chmod 700 " + wxString::FromUTF8(sScript), wxEXEC_SYNC);
        const char* sPath = std::getenv("PATH");
        // Copied into a string before PATH is changed, since the pointer from getenv may not stay
        // valid after setenv.
        m_sOldPath = sPath ? sPath : "";
        // Child processes inherit this PATH and search it from the left, so the script is found
        // ahead of a real opener further along.
        setenv("PATH", (m_sDir + ":" + m_sOldPath).c_str(), 1);
    }
    ~tcRecordingOpener() { setenv("PATH", m_sOldPath.c_str(), 1); }
    // What was opened so far, after waiting up to a few seconds for it.
    std::string Opened(bool bExpectSomething)
    {
        // The opener runs as a separate process, so its file is polled for: 100 rounds of 50 ms
        // make about five seconds, plus the event pumping. The wait ends as soon as the file
        // exists, so after a first recorded opening it no longer waits for a second one.
        for (int i = 0; i < 100 && bExpectSomething && !wxFileExists(wxString::FromUTF8(m_sOut)); ++i)
        {
            qtest::PumpEvents(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Absence can't be polled for. A fixed pause gives an unwanted opener time to show itself
        // before the result is read.
        if (!bExpectSomething)
        {
            qtest::PumpEvents(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return wxFileExists(wxString::FromUTF8(m_sOut)) ? qtest::ReadFile(m_sOut) : std::string();
    }
    std::string m_sDir, m_sOut, m_sOldPath;
};

class tcLinkTest : public tcSectionTest
{
protected:
    // Puts back process-wide state that a test may have changed. It runs after a failed assertion
    // too, so a test that stops early doesn't pass its settings to the next. The answerers matter
    // most: they capture locals of the test by reference, and those are gone by now.
    void TearDown() override
    {
        tcSettings::bAllSections = false;
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        tPromptSetNoUserInteraction(false);
        tScriptTrustReset();
        tcSectionTest::TearDown();
    }
    // Opens the first section of the fixture's document in a real window. The frame has to exist
    // before the section, and the events are pumped so that pending window work is done before a
    // link is clicked.
    CSection* Open()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        return p;
    }
    // True means the link was dealt with, which includes unknown and refused links. It doesn't
    // show that anything happened, so the tests check the effect as well. Anchors, file links and
    // links stopped by a click script give false.
    static bool Click(CSection* p, const std::wstring& sLink) { return CSection::SectionLinkClick(p, sLink.c_str()); }
    // The lemma must exist in the first section with that homonym number, because the result of
    // Find is used unchecked.
    unsigned ID(const wchar_t* sLemma, int nHom = 0) { return Doc().Find(Doc().pSection1, sLemma, nHom)->GetID(); }
    // Counts the entries the window lists at the moment, so an applied filter lowers it.
    static size_t Rows(CSection* p) { return p->m_apSorted.size(); }
};
} // namespace

TEST_F(tcLinkTest, SelectionLinksSelectTheirEntriesAndNodes)
{
    CSection* p = Open();
    // The lemma alone would not say which bank is meant, so homonym 1 is asked for.
    const unsigned nBank = ID(L"bank", 1);
    EXPECT_TRUE(Click(p, L"vantor://L_wqcmdsep_" + std::to_wstring(nBank) + L"/"));
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->GetSelectedEntry()->GetID(), nBank);

    const unsigned nApple = ID(L"apple");
    EXPECT_TRUE(Click(p, L"vantor://LX" + std::to_wstring(nApple)));
    EXPECT_EQ(p->GetSelectedEntry()->GetID(), nApple);

    // A node of another entry: that entry and node are selected.
    tcEntry* pBank = Doc().Find(Doc().pSection1, L"bank", 1);
    // Guards the access to child 0, so a changed fixture fails at the assertion below and not with
    // a crash.
    tcNode* pSense = pBank->GetChildren().empty() ? nullptr : pBank->GetChild(0);
    ASSERT_NE(pSense, nullptr);
    EXPECT_TRUE(Click(p, L"vantor://ELEMENT_wqcmdsep_" + std::to_wstring(pSense->GetID()) + L"/"));
    EXPECT_EQ(p->GetSelectedEntry(), pBank);
    EXPECT_EQ(p->GetSelectedNode(), pSense);

    // ELEMENT:0 and an unknown entry change nothing.
    EXPECT_TRUE(Click(p, L"vantor://ELEMENT_wqcmdsep_0/"));
    EXPECT_EQ(p->GetSelectedNode(), pSense);
    EXPECT_TRUE(Click(p, L"vantor://SELECTTEXT/999999.0,0"));
    EXPECT_EQ(p->GetSelectedEntry(), pBank);
    // The click on the unknown entry still returned true, so the log is where the failure can be
    // seen.
    EXPECT_NE(Log().find("Failed to find entry"), std::string::npos);
}

TEST_F(tcLinkTest, UnknownAnchorFileMailAndPathLinksTakeTheirOwnRoads)
{
    CSection* p = Open();
    tcRecordingOpener opener(m_sDir);
    EXPECT_TRUE(Click(p, L"vantor://FILTEREDX"));
    EXPECT_TRUE(Click(p, L"vantor://"));
    // Anchor and file links give false and are not sent to the opener, as the check further down
    // confirms.
    EXPECT_FALSE(Click(p, L"vantor://page#top"));
    EXPECT_FALSE(Click(p, L"file:///tmp/a.html"));
    // Refused: a plain path, another scheme, and a media path that would be an option.
    EXPECT_TRUE(Click(p, L"/etc/passwd"));
    EXPECT_TRUE(Click(p, L"ftp://example.org/x"));
    EXPECT_TRUE(Click(p, L"vantor://audio/a.MP3/"));
    // Checked before the mail link is clicked. Once the opener's file exists, it could no longer
    // be told which link had started it.
    EXPECT_EQ(opener.Opened(false), "");
    EXPECT_TRUE(Click(p, L"mailto:someone@example.org"));
    // Equality, not a search: the opener ran once with one argument, and none of the earlier links
    // turned up late.
    EXPECT_EQ(opener.Opened(true), "mailto:someone@example.org\n");
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("Link refused: only web and mail addresses are opened: /etc/passwd"), std::string::npos);
    EXPECT_NE(sLog.find("Link refused: only web and mail addresses are opened: ftp://example.org/x"),
              std::string::npos);
}

TEST_F(tcLinkTest, MediaLinksPlayTheJoinedPathThroughTheOpener)
{
    CSection* p = Open();
    tcRecordingOpener opener(m_sDir);
    EXPECT_TRUE(Click(p, L"vantor://a.wave/x"));
    const std::string sOpened = opener.Opened(true);
    ASSERT_FALSE(sOpened.empty());
    // The command is joined to a folder that the test doesn't fix, so the end of the path is
    // compared.
    EXPECT_NE(sOpened.find("a.wave/x\n"), std::string::npos) << sOpened;
    // A leading dash would make the opener read the path as an option.
    EXPECT_NE(sOpened[0], '-');
}

TEST_F(tcLinkTest, GatedCommandsRunOnlyWithTheProcessToken)
{
    CSection* p = Open();
    Lua_Init();
    // Five commands from rows that need the token. They are clicked first as they stand and later
    // with the token added, so the token is the one difference between the links of the two
    // rounds.
    const std::wstring aGated[] = {L"vantor://UI_CMD_wqcmdsep_26112/", L"vantor://DOC_CMD/6,1",
                                   L"vantor://LUA_CMD_wqcmdsep_return 'ran'", L"vantor://COMMANDS_HEX/6162",
                                   L"vantor://FIX_ELEMENTORDERINDTD:4-5,6"};
    for (const std::wstring& s : aGated)
        EXPECT_TRUE(Click(p, s));
    // The log is read and then started afresh, so that the second round's checks can't find lines
    // from the first. The flag tells the fixture that a log is open again.
    const std::string sBefore = Log();
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    size_t nRefused = 0;
    // Each search starts one character after the last hit, which counts every refusal. Five links
    // must give exactly five.
    for (size_t n = sBefore.find("Link command refused"); n != std::string::npos;
         n = sBefore.find("Link command refused", n + 1))
        ++nRefused;
    EXPECT_EQ(nRefused, 5u);
    // A refusal in the log isn't enough. These two checks show that the commands did not run as
    // well.
    EXPECT_EQ(sBefore.find("DOC_CMD:6"), std::string::npos);
    EXPECT_EQ(sBefore.find("RET[ran]"), std::string::npos);

    // Set before the commands are let through, so that none of them can stop the test to wait for
    // a user.
    tPromptSetNoUserInteraction(true);
    for (const std::wstring& s : aGated)
        EXPECT_TRUE(Click(p, tAddLinkToken(s)));
    const std::string sAfter = Log();
    // Together with the three checks that follow, this shows the token opens the gate and the
    // commands reach their handlers.
    EXPECT_EQ(sAfter.find("Link command refused"), std::string::npos);
    EXPECT_NE(sAfter.find("UI_CMD:26112"), std::string::npos);
    EXPECT_NE(sAfter.find("DOC_CMD:6"), std::string::npos);
    EXPECT_NE(sAfter.find("RET[ran]"), std::string::npos);
    // The controller saw the token on the payload again.
    EXPECT_EQ(sAfter.find("does not carry this program's link token"), std::string::npos);
    Lua_Done();
}

TEST_F(tcLinkTest, ALinkCommandThatADocumentScriptWritesIsRefused)
{
    CSection* p = Open();
    Lua_Init();
    tPromptSetNoUserInteraction(true);
    // Lets the script run without asking, so the refusal tested below comes from the missing token
    // and not from the script being blocked.
    tScriptTrustSetAllowWithoutUser(true);
    // Trusted or not, document code is confined and has no link token.
    wxString sLink;
    // The script tries to append the token function to its own link. In Lua an unknown global is
    // nil, and joining nil to a string is an error; tostring turns it into text, so the script
    // still finishes and returns a link to click.
    ASSERT_EQ(tRunDocumentScript(&Doc().doc, L"Lua/Page",
                                 L"return \"vantor://LUA_CMD_wqcmdsep_return 'ran'\" .. tostring(tGetLinkTokenSuffix)",
                                 sLink, "main", 0),
              0);
    // The return value is ignored because a refused link also counts as handled. The log decides.
    Click(p, sLink.ToStdWstring());
    const std::string sLog = Log();
    vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
    m_bLogOpen = true;
    EXPECT_NE(sLog.find("Link command refused"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("RET[ran]"), std::string::npos);
    tScriptTrustReset();
    Lua_Done();
}

TEST_F(tcLinkTest, AClickScriptThatDoesNotAnswerTrueStopsEveryLink)
{
    qtest::tcExportFixture& f = Doc();
    qtest::AddAttr(f.doc.GetDTD()->GetElementByID(2), 9001, ATTR_CDATA, L"ClickScript");
    // A section made after the schema change holds the script attribute.
    tcLanguage* pThird = f.pRoot->AddLanguage(L"Third", 0);
    f.AddEntry(pThird, L"alpha");
    const unsigned nBeta = f.AddEntry(pThird, L"beta")->GetID();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, pThird);
    qtest::PumpEvents(10);
    Lua_Init();
    tScriptTrustSetAllowWithoutUser(true);
    // The entry's own link is used throughout, so what happens to it depends on the script and on
    // trust alone.
    const std::wstring sLink = L"vantor://L_wqcmdsep_" + std::to_wstring(nBeta) + L"/";
    // The answer is the string 'false'. The link must stop, and the entry must stay unselected.
    pThird->SetClickScript("function main(s, l) return 'false' end");
    ASSERT_FALSE(pThird->GetClickScript().empty());
    EXPECT_FALSE(Click(p, sLink));
    EXPECT_EQ(p->GetSelectedEntry(), nullptr);
    pThird->SetClickScript("function main(s, l)%n if l == 'vantor://L:" + std::to_string(nBeta) +
                           "/' then return 'true' end%n return 'no'%nend");
    EXPECT_TRUE(Click(p, sLink));
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->GetSelectedEntry()->GetID(), nBeta);
    // An untrusted document's click script does not run, and the link stops.
    p->SetSelectedEntry(0, true);
    // The selection was cleared just above, so the null check below can't pass by accident. Trust
    // is then withdrawn and prompts are switched off, which leaves no way for the script to be
    // allowed.
    tScriptTrustReset();
    tScriptTrustSetAllowWithoutUser(false);
    tPromptSetNoUserInteraction(true);
    EXPECT_FALSE(Click(p, sLink));
    EXPECT_EQ(p->GetSelectedEntry(), nullptr);
    Lua_Done();
}

TEST_F(tcLinkTest, FilterBuildersFilterByTheirNumbers)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    const unsigned nEntry = f.pEntryElement->GetID();
    const unsigned nSense = f.pSenseElement->GetID();
    const size_t nAll = Rows(p);
    // The expected counts below are worked out for four entries, so a changed fixture stops the
    // test here.
    ASSERT_EQ(nAll, 4u);
    struct tsCase
    {
        std::wstring sLink;
        size_t nRows;
    };
    const std::wstring E = std::to_wstring(nEntry), S = std::to_wstring(nSense);
    // The last two cases give the same numbers to both pattern commands. The SUB form lists 2
    // entries and the plain form 1, so the handler must keep the two apart even though SUB has no
    // row of its own in the parse table.
    const tsCase aCases[] = {
        // Too few numbers: nothing applied, every entry listed.
        {L"vantor://FILTER_CHILD:" + E, nAll},
        {L"vantor://FILTER_NUMREFSCOUNT/-2,3,1", nAll},
        {L"vantor://FILTER_CHILD:" + E + L"," + S, 2},
        {L"vantor://FILTER_CHILD:" + S + L",0,13", 2},
        {L"vantor://FILTER_NUMREFSCOUNT/2,0", 1},
        {L"vantor://FILTER_NUMREFSCOUNT/-2,3", 1},
        {L"vantor://FILTER_NUMREFSCOUNT/0,2", 0},
        {L"vantor://FILTER_CHILD_PATTERN_SUB:" + E + L"," + S, 2},
        {L"vantor://FILTER_CHILD_PATTERN:" + E + L"," + S, 1},
    };
    for (const tsCase& c : aCases)
    {
        // Each case starts from the full list. Without this a filter left by the previous case
        // could change the count.
        p->UnapplyFilter();
        ASSERT_EQ(Rows(p), nAll);
        EXPECT_TRUE(Click(p, c.sLink));
        EXPECT_EQ(Rows(p), c.nRows) << wxString(c.sLink);
    }
}

TEST_F(tcLinkTest, AllSectionsModeGivesEachWindowItsOwnFilter)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    qtest::PumpEvents(10);
    // A process-wide switch: from here on, a click in one window also filters the other. TearDown
    // turns it off even if an assertion ends the test early.
    tcSettings::bAllSections = true;
    EXPECT_TRUE(Click(p1, L"vantor://FILTER_NUMREFSCOUNT/2,0"));
    ASSERT_EQ(p1->m_SpecialFilters.apInclude.size(), 1u);
    ASSERT_EQ(p2->m_SpecialFilters.apInclude.size(), 1u);
    // The windows must hold separate filter objects. With a shared one, a change or release
    // through one window would reach the other.
    EXPECT_NE(p1->m_SpecialFilters.apInclude[0], p2->m_SpecialFilters.apInclude[0]);
    EXPECT_NE(dynamic_cast<tcFilterNumRefsCount*>(p2->m_SpecialFilters.apInclude[0]), nullptr);
    // Only apple has a reference; the other section has none.
    EXPECT_EQ(Rows(p1), 1u);
    EXPECT_EQ(Rows(p2), 0u);
    // With the mode off, unapplying reaches just the clicked window: the first goes back to 4 rows
    // while the second stays at 0.
    tcSettings::bAllSections = false;
    EXPECT_TRUE(Click(p1, L"vantor://FILTER_UNAPPLY"));
    EXPECT_EQ(Rows(p1), 4u);
    EXPECT_EQ(Rows(p2), 0u);
}

TEST_F(tcLinkTest, DTDFixesAskThenChangeAndMarkTheSchemaChanged)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcElement* pEntry = f.pEntryElement;
    ASSERT_GE(pEntry->GetNumChildren(), 2u);
    const unsigned nFirst = pEntry->GetChildElement(0)->GetID();
    const unsigned nSecond = pEntry->GetChildElement(1)->GetID();
    // The link names the parent, a dash, and then the children in the wanted order. With the
    // second child put first, accepting it must swap the two.
    const std::wstring sOrder = tAddLinkToken(L"vantor://FIX_ELEMENTORDERINDTD:" + std::to_wstring(pEntry->GetID()) +
                                              L"-" + std::to_wstring(nSecond) + L"," + std::to_wstring(nFirst));
    int nAsked = 0;
    int nAnswer = wxNO;
    // Captures by reference, so changing nAnswer later changes the reply without installing a new
    // answerer. nAsked shows that the user was asked even when nothing changed.
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        return nAnswer;
    });
    int nEvents = 0;
    // Captures nothing, so that it converts to a plain function pointer. The counter travels as
    // the context pointer, which also serves as the key for removing the handler.
    vkPROC_EVENTHANDLER fnCount = [](tcEvent*, void* pContext, void*, void*) { ++*static_cast<int*>(pContext); };
    Evt_ElementChildRelationsChanged.AddHandler(&nEvents, fnCount);

    // The answer is still no: one question, the old order and no event.
    EXPECT_TRUE(Click(p, sOrder));
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(pEntry->GetChildElement(0)->GetID(), nFirst);
    EXPECT_EQ(nEvents, 0);

    // Cleared first, so that the dirty flag checked below can come from the fix alone.
    f.doc.ClearDirty();
    nAnswer = wxYES;
    EXPECT_TRUE(Click(p, sOrder));
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(pEntry->GetChildElement(0)->GetID(), nSecond);
    EXPECT_EQ(pEntry->GetChildElement(1)->GetID(), nFirst);
    EXPECT_EQ(nEvents, 1);
    EXPECT_TRUE(f.doc.IsDirty());

    // Already in order: asked, nothing changes.
    EXPECT_TRUE(Click(p, sOrder));
    EXPECT_EQ(nAsked, 3);
    EXPECT_EQ(pEntry->GetChildElement(1)->GetID(), nFirst);
    EXPECT_EQ(nEvents, 1);

    // A relation that exists already: asked, nothing triggered.
    const std::wstring sMissing = tAddLinkToken(L"vantor://FIX_MISSINGCHILDRELATIONINDTD:" +
                                                std::to_wstring(pEntry->GetID()) + L"," + std::to_wstring(nFirst));
    // The child is already there, so even a yes must neither add it twice nor raise the event.
    const unsigned nBefore = pEntry->GetNumChildren();
    EXPECT_TRUE(Click(p, sMissing));
    EXPECT_EQ(nAsked, 4);
    EXPECT_EQ(pEntry->GetNumChildren(), nBefore);
    EXPECT_EQ(nEvents, 1);
    // The event outlives the test and nEvents doesn't, so the handler must be removed before the
    // function returns.
    Evt_ElementChildRelationsChanged.RemoveHandler(&nEvents);
}

TEST_F(tcLinkTest, DTDFixesNeedTheSchemaPrivilege)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcElement* pEntry = f.pEntryElement;
    const unsigned nFirst = pEntry->GetChildElement(0)->GetID();
    const unsigned nSecond = pEntry->GetChildElement(1)->GetID();
    tcUserManager* pUsers = f.doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    tcUser* pUser = pUsers->AddUser(L"u", L"pw", L"U", L"", nullptr);
    // The privilege is taken away before user management is switched on and the user is logged on,
    // so the click runs as someone who may not edit the schema.
    pUser->RemovePrivilege(PRIVILEGE_EDIT_DTD);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pUser);
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        // Answers yes, so if the question were asked the order would change and the last check
        // would fail too.
        return wxYES;
    });
    EXPECT_TRUE(Click(p, tAddLinkToken(L"vantor://FIX_ELEMENTORDERINDTD:" + std::to_wstring(pEntry->GetID()) + L"-" +
                                       std::to_wstring(nSecond) + L"," + std::to_wstring(nFirst))));
    // No question at all: the privilege is checked before the prompt.
    EXPECT_EQ(nAsked, 0);
    EXPECT_EQ(pEntry->GetChildElement(0)->GetID(), nFirst);
    pUsers->SetEnabled(false);
}

TEST_F(tcLinkTest, StatisticsSaveWritesElementAndAttributeCounts)
{
    CSection* p = Open();
    const std::string sFile = m_sDir + "/stats.txt";
    // Stands in for the file dialog. Returning true with a path accepts the save, and false
    // cancels it.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aOut) {
        EXPECT_EQ(r.sDefaultFile, L"Statistics.txt");
        aOut = {wxString::FromUTF8(sFile).ToStdWstring()};
        return true;
    });
    EXPECT_TRUE(Click(p, L"vantor://STATS_SAVE/"));
    const std::string sText = qtest::ReadFile(sFile);
    ASSERT_GE(sText.size(), 3u);
    // The file begins with the three-byte UTF-8 byte order mark, which is cut off before the text
    // is compared.
    EXPECT_EQ(sText.substr(0, 3), "\xEF\xBB\xBF");
    // Both sections' counts in one record per element.
    EXPECT_EQ(sText.substr(3), "Entry\t5\n"
                               "Sense\t2\n"
                               "References\t1\n"
                               "Subentry\t0\n"
                               "Entry::LemmaSign\t5\t5\n"
                               "Entry::HomonymNumber\t2\t5\n"
                               "Entry::Incomplete\t1\t5\n"
                               "Entry::POS\t3\t5\n"
                               "Subentry::Headword\t0\t0\n")
        << sText;
    // A cancelled save writes nothing.
    wxRemoveFile(wxString::FromUTF8(sFile));
    // The file from the first save was deleted just above, so finding one now would mean that the
    // cancelled save wrote it.
    tPromptSetFileAnswerer([](const tsPromptFileRequest&, std::vector<std::wstring>&) { return false; });
    EXPECT_TRUE(Click(p, L"vantor://STATS_SAVE"));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile)));
}

// The number of a statistics link is the page's row-order switch: the page
// shown then offers the other order in its Count heading.
TEST_F(tcLinkTest, StatisticsLinksSetTheRowOrderThePageOffersToSwitch)
{
    CSection* p = Open();
    ASSERT_NE(p->GetStatsView(), nullptr);
    // The order of the cases matters. The links with 2 and with no number both expect 0 and come
    // right after a case that leaves 1, so a link that merely kept the old setting would fail.
    const struct
    {
        const wchar_t* sLink;
        int nSortByCount;
        const char* sOffered;
    } aCases[] = {
        {L"vantor://STATS_wqcmdsep_1/", 1, "vantor://STATS_wqcmdsep_0/"},
        {L"vantor://STATS_wqcmdsep_0/", 0, "vantor://STATS_wqcmdsep_1/"},
        {L"vantor://STATS_EXTENDED_wqcmdsep_1/", 1, "vantor://STATS_EXTENDED_wqcmdsep_0/"},
        {L"vantor://STATS_wqcmdsep_2/", 0, "vantor://STATS_wqcmdsep_1/"},
        {L"vantor://STATS_EXTENDED_wqcmdsep_1/", 1, "vantor://STATS_EXTENDED_wqcmdsep_0/"},
        {L"vantor://STATS", 0, "vantor://STATS_wqcmdsep_1/"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_TRUE(Click(p, c.sLink));
        EXPECT_EQ(p->GetStatsView()->m_nSortByCount, c.nSortByCount) << wxString(c.sLink);
        EXPECT_TRUE(p->m_bShowingStatistics);
        // The page must offer the opposite number under its own command: the extended page links
        // to STATS_EXTENDED and not to STATS.
        EXPECT_NE(p->m_sPreviewHTML.find(c.sOffered), std::string::npos) << wxString(c.sLink);
    }
}

// Subentries ordered by a number: A(1), B(3), C(5), B with two senses.
class tcAutoSortTest : public tcLinkTest
{
protected:
    // Builds the sorted entry before the window opens, then selects it and rebuilds the tree so
    // that its items exist when a test looks them up.
    CSection* OpenSorted()
    {
        qtest::tcExportFixture& f = Doc();
        m_pRank = qtest::AddAttr(f.pSubentryElement, 77, ATTR_NDATA, L"Rank");
        m_pEntry = f.AddEntry(f.pSection1, L"zeta");
        const wchar_t* asNames[] = {L"A", L"B", L"C"};
        for (int i = 0; i < 3; ++i)
        {
            m_apSub[i] = f.AddSubentry(m_pEntry, asNames[i]);
            // Gives 1, 3 and 5. The gaps leave room to move a node between two others: 2 falls
            // between A and B.
            m_apSub[i]->SetAttributeI(m_pRank, 1 + 2 * i);
        }
        // Two senses give B's tree item children, so a test can check that they and the collapsed
        // state survive a move.
        f.AddSense(m_apSub[1], L"b one");
        f.AddSense(m_apSub[1], L"b two");
        auto* pConfig = new tcNodeAutoSortConfig();
        auto* pCmp = new tcNodeCmpAttr();
        pCmp->Init(m_pRank, nullptr);
        pConfig->AddElementCmp(f.pSubentryElement, pCmp);
        // The sort setup is stored per section, and the comparison applies to subentries, by their
        // rank.
        f.doc.GetAutoSortManager()->m_mapConfigs[f.pSection1] = pConfig;
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        p->SetSelectedEntry(m_pEntry->GetID(), true);
        if (!p->m_pTree)
            p->TreeCreate();
        p->RecreateLemmaTree();
        qtest::PumpEvents(10);
        return p;
    }
    // The subentries' names in document order, and in tree order.
    std::wstring DocOrder()
    {
        // Children of other elements are skipped, so the string holds subentries alone.
        std::wstring s;
        for (tcNode* c : m_pEntry->GetChildren())
            if (c->GetElement() == Doc().pSubentryElement)
                s += c->GetAttributeDisplayAsString(Doc().pSubHeadword, nullptr);
        return s;
    }
    // Walks the entry's direct tree items and writes the letter of the subentry each belongs to.
    // Items of other nodes add nothing, so the result can be compared with DocOrder.
    std::wstring TreeOrder(CSection* p)
    {
        std::wstring s;
        const wxTreeItemId idEntry = p->m_pTree->FindItemForNode(m_pEntry);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId id = p->m_pTree->GetFirstChild(idEntry, cookie); id.IsOk();
             id = p->m_pTree->GetNextChild(idEntry, cookie))
            for (int i = 0; i < 3; ++i)
                if (p->m_pTree->FindItemBelow(idEntry, m_apSub[i]) == id)
                    s += static_cast<wchar_t>(L'A' + i);
        return s;
    }
    tcAttribute* m_pRank = nullptr;
    tcEntry* m_pEntry = nullptr;
    // Indexed by creation and not by position: index 1 stays B wherever sorting puts it.
    tcNode* m_apSub[3] = {};
};

TEST_F(tcAutoSortTest, AnEditMovesTheNodeAndItsTreeItemWithinItsRun)
{
    CSection* p = OpenSorted();
    ASSERT_NE(p->m_pTree, nullptr);
    // Both orders are checked first, since the moves below mean something only from this start.
    ASSERT_EQ(DocOrder(), L"ABC");
    ASSERT_EQ(TreeOrder(p), L"ABC");
    const wxTreeItemId idB = p->m_pTree->FindItemForNode(m_apSub[1]);
    ASSERT_TRUE(idB.IsOk());
    // Collapsed so that the checks after the move can tell whether the tree keeps this state.
    p->m_pTree->Collapse(idB);

    // C drops from 5 to 2, making the ranks A 1, C 2, B 3, so the order becomes ACB in document
    // and tree alike.
    EXPECT_TRUE(p->DoEdit_SetAttributeI(m_pEntry, m_apSub[2], m_pRank, 2));
    EXPECT_EQ(DocOrder(), L"ACB");
    EXPECT_EQ(TreeOrder(p), L"ACB");
    // Looked up anew, because the move may have replaced the item and left the old id stale.
    const wxTreeItemId idNewB = p->m_pTree->FindItemForNode(m_apSub[1]);
    ASSERT_TRUE(idNewB.IsOk());
    EXPECT_FALSE(p->m_pTree->IsExpanded(idNewB));
    EXPECT_EQ(p->m_pTree->GetChildrenCount(idNewB, false), 2u);

    // Equal to the neighbour before it, or to itself: nothing moves.
    EXPECT_TRUE(p->DoEdit_SetAttributeI(m_pEntry, m_apSub[2], m_pRank, 1));
    EXPECT_TRUE(p->DoEdit_SetAttributeI(m_pEntry, m_apSub[1], m_pRank, 3));
    EXPECT_EQ(DocOrder(), L"ACB");

    // Switched off, an edit that would reorder leaves the order.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/EditOptions", L"DisableAutoSortElements", "true");
    // Rank 0 would put B first, but with sorting off the value is stored and the node stays where
    // it is.
    EXPECT_TRUE(p->DoEdit_SetAttributeI(m_pEntry, m_apSub[1], m_pRank, 0));
    EXPECT_EQ(DocOrder(), L"ACB");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/EditOptions", L"DisableAutoSortElements", "false");
    // On again, the next edit sorts it to the front.
    EXPECT_TRUE(p->DoEdit_SetAttributeI(m_pEntry, m_apSub[1], m_pRank, 0));
    EXPECT_EQ(DocOrder(), L"BAC");
    EXPECT_EQ(TreeOrder(p), L"BAC");
}

TEST_F(tcLinkTest, AnEntryLinkClickedInTheWebPreviewSelectsTheEntry)
{
    // Set before the section opens, so that the choice is in place when the window creates its
    // preview.
    g_nHTMLProvider = 2;
    CSection* p = Open();
    ASSERT_NE(p->m_pHtml, nullptr);
    if (!p->m_pHtml->SupportsScripts())
        GTEST_SKIP() << "no web view on this display";
    // Apple's preview shows its reference to bank 1 as an entry link.
    bool bLoaded = false;
    // Connected before the entry is selected, so a fast load can't finish unnoticed.
    auto id = p->m_pHtml->m_PageLoaded.Connect([&bLoaded] { bLoaded = true; });
    p->SetSelectedEntry(ID(L"apple"), true);
    p->RefreshPreview();
    qtest::PumpUntil([&] { return bLoaded; }, 30000);
    // The handler refers to the local flag, so it is disconnected before either way out of the
    // test.
    p->m_pHtml->m_PageLoaded.Disconnect(id);
    if (!bLoaded)
        GTEST_SKIP() << "the web view did not load the preview on this display";
    // Makes sure there is a link to click. Without one querySelector would return null, and the
    // test would fail later with a less clear reason.
    ASSERT_EQ(p->m_pHtml->RunScriptWithResult("document.querySelectorAll('a[href*=\"L_wqcmdsep_\"]').length > 0"),
              "true");
    // Clicks inside the page instead of calling Click, so the route from the web view to the link
    // handler is tested as well.
    p->m_pHtml->RunScript("document.querySelector('a[href*=\"L_wqcmdsep_\"]').click()", "test");
    const unsigned nBank = ID(L"bank", 1);
    // The click takes effect later, through events. The wait may also run out, so the selection is
    // checked again below, first for null.
    qtest::PumpUntil([&] { return p->GetSelectedEntry() && p->GetSelectedEntry()->GetID() == nBank; });
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(p->GetSelectedEntry()->GetID(), nBank);
}
