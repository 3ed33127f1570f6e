// The controller's parser filter and similarity commands on a real section
// window: the filters they apply, the analyzer they leave, the rule log and
// the subtree statistics report with its links.
#include "../../support/vkSectionFixture.h"

#include "commands/vkParserActions.h"
#include "commands/vkParserFilterCommands.h"
#include "commands/vkSimilarSubtrees.h"
#include "filters/vkFilterLogical.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "filters/vkFilterParser.h"
#include "tree/vkTreeLabels.h"
#include "services/vkTextInput.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Each test calls the commands with the string arguments they take and plays the user through
// prompt callbacks. The results sit in process globals: the current analyzer, the path of its
// rules file and the stored subtree shapes. These outlive a test object, so TearDown empties them.
class tcParserFilterTest : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        // GTEST_SKIP returns only from the function it stands in, so a skip in the base SetUp
        // still comes back here and has to be checked for.
        if (IsSkipped())
            return;
        const char* sHome = std::getenv("HOME");
        m_sOldHome = sHome ? sHome : "";
        // The final 1 overwrites an existing HOME, so whatever looks up its place through that
        // variable lands below the test's own directory.
        setenv("HOME", (m_sDir + "/home").c_str(), 1);
        m_nMessages = 0;
        // The answerers below stand in for the user; an earlier test may
        // have left the process without one.
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            m_asMessages.push_back(wxString(sText).utf8_string());
            ++m_nMessages;
            return wxOK;
        });
    }
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        // The answerer captures this fixture, and the file answerers capture locals of a test body
        // that has already returned, so neither may stay installed.
        tPromptSetAnswerer(nullptr);
        tPromptSetFileAnswerer(nullptr);
        // A node analyzer keeps a raw pointer to an element of the fixture's document, so it is
        // released before the base class tears down.
        g_pParserAnalyzer.reset();
        g_sParserAnalyzerRulesFile.clear();
        g_aSubtreeShapes.clear();
        tApp()->AppSetDoc(nullptr);
        if (!m_sOldHome.empty())
            setenv("HOME", m_sOldHome.c_str(), 1);
        tcSectionTest::TearDown();
    }
    // The default fixture's English section in a selected window.
    CSection* Open()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        // The commands are handed a document and a node but no window, so this section is made the
        // current one first.
        g_App.nSelectedSection = 0;
        tApp()->AppSetDoc(&f.doc);
        qtest::PumpEvents(10);
        return p;
    }
    std::wstring Rules(const std::string& sName, const std::string& sText)
    {
        qtest::WriteFile(m_sDir + "/" + sName, sText);
        return wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring();
    }
    // Builds mode, document pointer, node pointer and option, with both pointers as decimal text.
    // An empty option is left out, which gives three arguments and not an empty fourth one.
    std::vector<std::wstring> Args(const wchar_t* sMode, tcNode* pNode, const std::wstring& sOption)
    {
        std::vector<std::wstring> a = {sMode, tPointerToStringDec(&Doc().doc), tPointerToStringDec(pNode)};
        if (!sOption.empty())
            a.push_back(sOption);
        return a;
    }
    static size_t Rows(CSection* p) { return p->m_apSorted.size(); }
    // Reads the whole log afresh on every call. Counts taken from it therefore add up over a test,
    // as in 2 after the first command and 3 after the next.
    std::string Log() { return qtest::ReadFile(wxString(tRuleLogPath()).utf8_string()); }
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
            ++n;
        return n;
    }
    std::string m_sOldHome;
    int m_nMessages = 0;
    std::vector<std::string> m_asMessages;
};
} // namespace

TEST_F(tcParserFilterTest, FilterParserMatchesAppliesTheFilterAndKeepsTheAnalyzer)
{
    CSection* p = Open();
    ASSERT_EQ(Rows(p), 4u);
    const std::wstring sFile = Rules("sense.txt", "root=Sense\n");
    tFilterParserMatches(Args(L"FindAllMatching", nullptr, sFile));
    // apple and bank 1 hold a sense.
    EXPECT_EQ(Rows(p), 2u);
    ASSERT_TRUE(g_pParserAnalyzer);
    // This mode leaves an analyzer that is not bound to a node type; the cast yields a node
    // analyzer only for the OfType modes used below.
    EXPECT_EQ(dynamic_cast<tcFilterParserNode*>(g_pParserAnalyzer.get()), nullptr);
    EXPECT_EQ(g_sParserAnalyzerRulesFile, sFile);
    EXPECT_EQ(m_nMessages, 0);
    // Both loads (filter and analyzer) are logged, each in its frame.
    const std::string sLog = Log();
    EXPECT_EQ(Count(sLog, "# PARSERLOG\n"), 2u);
    EXPECT_EQ(Count(sLog, "#" + std::string(70, '-') + "start\nroot=Sense\n#" + std::string(70, '-') + "end\n"), 2u);
    // rfind with position 0 can match only at the very start, which makes this a starts-with
    // check.
    EXPECT_EQ(sLog.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_EQ(Count(sLog, "\xEF\xBB\xBF"), 1u) << "one mark, at the start";

    // The analyzer alone: a file is asked for, no filter is added.
    p->UnapplyFilter();
    // The row count is read only after pending window events have run.
    qtest::PumpEvents(5);
    ASSERT_EQ(Rows(p), 4u);
    // A weak pointer watches the old analyzer without keeping it alive, so its expiry below proves
    // that the command dropped the last owner.
    std::weak_ptr<tcFilterParser> pOld = g_pParserAnalyzer;
    int nAsked = 0;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        ++nAsked;
        EXPECT_EQ(r.sWildcard, L"*.txt");
        a = {sFile};
        return true;
    });
    tcNode* pSense = Doc().Find(Doc().pSection1, L"apple")->GetChild(0);
    // The option is a keyword here and not a path, so the rules file has to come from the file
    // prompt answered above.
    tFilterParserMatches(Args(L"FindAllMatchingOfType", pSense, L"NoFilterAnalyzerOnly"));
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(Rows(p), 4u);
    auto* pNode = dynamic_cast<tcFilterParserNode*>(g_pParserAnalyzer.get());
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->m_pElement, Doc().pSenseElement);
    EXPECT_FALSE(pNode->m_bNegate);
    EXPECT_TRUE(pOld.expired()) << "nobody held the old analyzer";
    // Only the analyzer was loaded this time, so one frame joins the two from before.
    EXPECT_EQ(Count(Log(), "# PARSERLOG\n"), 3u);

    // A typeless node: parser objects with no type.
    tFilterParserMatches(Args(L"FindAllOfTypeFailingToMatch", nullptr, sFile));
    // The command replaced the analyzer, so the earlier raw pointer is stale and has to be fetched
    // again.
    pNode = dynamic_cast<tcFilterParserNode*>(g_pParserAnalyzer.get());
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->m_pElement, nullptr);
    EXPECT_TRUE(pNode->m_bNegate);
}

TEST_F(tcParserFilterTest, LoadMessagesWarnButOnlyErrorsStopTheFilter)
{
    CSection* p = Open();
    // Without a user the message boxes go to the log.
    tPromptSetNoUserInteraction(true);
    // A file that includes itself loads with a message.
    const std::wstring sWarn = Rules("warn.txt", "root=Sense\ninclude:warn.txt\n");
    tFilterParserMatches(Args(L"FindAllMatching", nullptr, sWarn));
    EXPECT_EQ(Rows(p), 2u);
    // m_sLog receives the message boxes and load errors; Log() reads the separate rule log.
    std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("MSG:There were errors loading the parse rules, check the warning log window for details"),
              std::string::npos);
    EXPECT_NE(sLog.find("PARSE-RULES-LOAD-ERROR:"), std::string::npos);
    EXPECT_EQ(Count(Log(), "# PARSERLOG\n"), 2u) << "still logged";

    // Without a root rule nothing is applied.
    p->UnapplyFilter();
    qtest::PumpEvents(5);
    const std::wstring sBad = Rules("bad.txt", "other=Sense\n");
    tFilterParserMatches(Args(L"FindAllMatching", nullptr, sBad));
    EXPECT_EQ(Rows(p), 4u);
    sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("MSG:There were errors prepping the parse rules, check the warning log window for details"),
              std::string::npos);
    EXPECT_NE(sLog.find("PARSE-RULES-PREP-ERROR:No root rule found"), std::string::npos);

    // Too few arguments, a foreign document or a missing file: nothing.
    tFilterParserMatches({L"FindAllMatching", tPointerToStringDec(&Doc().doc)});
    // 12345 stands where the document's address belongs and matches no document of this test. All
    // three calls start from the unfiltered four rows, so one that did filter would show in the
    // count below.
    tFilterParserMatches({L"FindAllMatching", L"12345", L"0", sWarn});
    tFilterParserMatches(Args(L"FindAllMatching", nullptr, sWarn + L".missing"));
    EXPECT_EQ(Rows(p), 4u);
    tPromptSetNoUserInteraction(false);
}

TEST_F(tcParserFilterTest, ReloadReadsTheRulesFileAgainAndEmptiesTheResults)
{
    Open();
    const std::wstring sFile = Rules("reload.txt", "root=Sense\n");
    tFilterParserMatches(Args(L"FindAllMatching", nullptr, sFile));
    ASSERT_TRUE(g_pParserAnalyzer);
    tcNode* pApple = Doc().Find(Doc().pSection1, L"apple");
    EXPECT_TRUE(g_pParserAnalyzer->Pass(pApple, nullptr));
    qtest::WriteFile(m_sDir + "/reload.txt", "root=References\n");
    // Seeded by hand, so that finding the set empty after the reload means something.
    g_setParserAnalyzerHashNodes.insert(pApple);
    // No path is passed: the reload has to go by the file remembered from the earlier command.
    tReloadParserAnalyzerRules({tPointerToStringDec(&Doc().doc)});
    EXPECT_TRUE(g_setParserAnalyzerHashNodes.empty());
    EXPECT_FALSE(g_pParserAnalyzer->Pass(Doc().Find(Doc().pSection1, L"bank", 2), nullptr));
    EXPECT_TRUE(g_pParserAnalyzer->Pass(pApple, nullptr));
    // This count shows that the new text was read. Apple passes and bank 2, which has no sense,
    // fails under the old rule as well as the new one.
    EXPECT_EQ(Count(Log(), "start\nroot=References\n"), 1u);
}

TEST_F(tcParserFilterTest, SubtreeStatisticsListEveryShapeWithWorkingLinks)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    // Senses: apple's and bank 1's hold one text each; a third, empty one.
    f.Find(f.pSection1, L"cherry")->AddChildLast(f.doc.AllocateElementByID(5, true, false));
    const std::string sOut = m_sDir + "/out.txt";
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        EXPECT_EQ(r.sDefaultFile, L"SimilarSubtreeStats.txt");
        a = {wxString::FromUTF8(sOut).ToStdWstring()};
        return true;
    });
    tSimilarSubtreeStats(f.Find(f.pSection1, L"apple")->GetChild(0), false);
    // Three senses fall into two shapes, as apple's and bank 1's are alike. The link indices below
    // rely on this size.
    ASSERT_EQ(g_aSubtreeShapes.size(), 2u);
    qtest::PumpEvents(50);
    const std::string sShots = std::string(QUARN_BIN_DIR) + "/../screenshots";
    wxFileName::Mkdir(wxString::FromUTF8(sShots), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    qtest::SaveScreenshot((sShots + "/subtree-stats.png").c_str());
    // The literal is split after the byte order mark because a hex escape would otherwise swallow
    // the digit 1 that follows. The rarer shape comes first, so index 0 is the empty sense and
    // index 1 the one with text.
    EXPECT_EQ(qtest::ReadFile(sOut), "\xEF\xBB\xBF" "1\t<Sense/>\n2\t<Sense>text</Sense>\n");
    EXPECT_EQ(qtest::ReadFile(sOut + ".csv"), "\xEF\xBB\xBF" "1,<Sense/>\n2,<Sense>text</Sense>\n");

    // The links: one shape, everything but one shape, nothing beyond.
    DoFilterTest(1, false);
    qtest::PumpEvents(5);
    // Shape 1 is the sense with text, held by apple and bank 1.
    EXPECT_EQ(p->m_apSorted.size(), 2u);
    p->UnapplyFilter();
    DoFilterTest(1, true);
    qtest::PumpEvents(5);
    // Not the complement, which would be 4 - 2 = 2 rows: an entry needs one of the other shapes.
    // Only cherry holds the empty sense, and bank 2 without a sense stays out.
    EXPECT_EQ(p->m_apSorted.size(), 1u);
    p->UnapplyFilter();
    qtest::PumpEvents(5);
    // Valid indices are 0 and 1, so 2 leaves all four rows in place.
    DoFilterTest(2, false);
    qtest::PumpEvents(5);
    EXPECT_EQ(p->m_apSorted.size(), 4u);

    // With one stored shape, "Filter-" is an OR of nothing: no entry passes.
    g_aSubtreeShapes.resize(1);
    DoFilterTest(0, true);
    qtest::PumpEvents(5);
    EXPECT_EQ(p->m_apSorted.size(), 0u);
}

TEST_F(tcParserFilterTest, TheScriptDialogOffersTheNodesTypeAndItsHelp)
{
    CSection* p = Open();
    tcNode* pSense = Doc().Find(Doc().pSection1, L"apple")->GetChild(0);
    std::wstring sOffered, sTitle;
    int nDialogs = 0;
    // The driver runs while the command below is waiting on its dialog, so it has to fill in the
    // text and press OK itself.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        ++nDialogs;
        sTitle = pDialog->GetTitle().ToStdWstring();
        wxTextCtrl* pText = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
        if (!pText)
            for (wxWindow* w : pDialog->GetChildren())
                if (!pText)
                    pText = dynamic_cast<wxTextCtrl*>(w);
        // A failed ASSERT leaves only this lambda, not the test body.
        ASSERT_NE(pText, nullptr);
        sOffered = pText->GetValue().ToStdWstring();
        pDialog->SetSize(700, 420);
        qtest::PumpEvents(50);
        const std::string sShots = std::string(QUARN_BIN_DIR) + "/../screenshots";
        wxFileName::Mkdir(wxString::FromUTF8(sShots), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        qtest::SaveScreenshot((sShots + "/parser-script-dialog.png").c_str());
        // Replaces the offered text, so the two rows checked below come from this rule.
        pText->SetValue(L"root=Sense\n");
        qtest::PressButton(pDialog, wxID_OK);
    });
    tFilterParserMatches(Args(L"FindAllMatching", pSense, L"UseDialog"));
    // The driver holds references to locals of this test, and TearDown does not remove it, so it
    // is cleared here.
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(nDialogs, 1);
    EXPECT_EQ(sTitle, L"Enter script (see help for guidance on syntax)");
    EXPECT_EQ(sOffered, L"root=elem:Sense");
    EXPECT_EQ(Rows(p), 2u);
    EXPECT_TRUE(g_sParserAnalyzerRulesFile.empty()) << "the rules came from the dialog";
    // The help text keeps its empty lines and its tab.
    const std::wstring& sHelp = tParserScriptHelpText();
    EXPECT_EQ(sHelp.rfind(L"Enter script (see help for guidance on syntax).\nThis parser-based-search", 0), 0u);
    EXPECT_NE(sHelp.find(L"\n\troot=Sense,[Example],Subentry\n"), std::wstring::npos);
    EXPECT_NE(sHelp.find(L"ChildRuleName=ElementName\n\nComma"), std::wstring::npos);
    const std::wstring sLastLine = L"action:TE=SetAttribute,TE,\"hello, world\"";
    // Guards the unsigned subtraction below, which would wrap around on a shorter text.
    ASSERT_GT(sHelp.size(), sLastLine.size());
    // Takes one character more than the line itself, so the newline before it is checked too and
    // nothing may follow it.
    EXPECT_EQ(sHelp.substr(sHelp.size() - sLastLine.size() - 1), L"\n" + sLastLine);
}
