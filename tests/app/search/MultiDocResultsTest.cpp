// The multi-document results page as a string: the summary and its counts,
// the 200-block limit, escaping, the command links and their token, and the
// text-commands link before each term value of a rendered entry.
#include "vkMultiDocFixture.h"

#include "commands/vkInterfaceController.h"
#include "commands/vkController.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "search/vkMultiDocResults.h"

#include <regex>

using qmdoc::tcMultiDocTest;

namespace
{
// Counts hits that may overlap, because each search resumes one character after the start of the
// last hit: "aa" in "aaa" counts as 2. The tests pass parts that cannot overlap themselves, so
// there the count equals the number of blocks.
size_t MdCount(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p + 1))
        ++n;
    return n;
}

// The command text of every COMMANDS_HEX link of the page; false when one
// lacks this process's token.
bool MdDecodeCommandLinks(const std::string& sPage, std::vector<std::wstring>& aOut)
{
    // The token group is optional on purpose: a link without a token still matches, and the strip
    // below then reports it, where a stricter pattern would pass over it unnoticed. The closing
    // quote ties the match to the end of the attribute.
    const std::regex re("vantor://COMMANDS_HEX/([0-9A-F]*)(\\?wqt=[0-9a-f]*)?\"");
    for (auto it = std::sregex_iterator(sPage.begin(), sPage.end(), re); it != std::sregex_iterator(); ++it)
    {
        // Digits and token suffix are joined again because tStripLinkToken works on the whole
        // payload. The loop below reads what is left as hex digits.
        std::wstring sPayload = qmdoc::W((*it)[1].str() + (*it)[2].str());
        if (!tStripLinkToken(sPayload))
            return false;
        std::string sBytes;
        // Two digits make one byte, so "43616C6C" becomes "Call"; a last odd digit would be
        // dropped. The bytes are gathered before the UTF-8 conversion because one character can
        // span several pairs.
        for (size_t i = 0; i + 1 < sPayload.size(); i += 2)
            sBytes += char(std::stoi(tToUTF8(sPayload.substr(i, 2)), nullptr, 16));
        aOut.push_back(vkFromUTF8(sBytes.c_str()).ToStdWstring());
    }
    return true;
}

// Makes its own controller and termbase the global ones for the length of a test. Both are members
// of the fixture, so TearDown has to take the globals off them before the fixture is destroyed.
class tcResultsPageTest : public tcMultiDocTest
{
protected:
    void SetUp() override
    {
        tcMultiDocTest::SetUp();
        m_pOld = g_pControllerInterface;
        g_pControllerInterface = &m_Controller;
        g_App.AppSetDoc(&m_Termbase.doc);
    }
    void TearDown() override
    {
        g_App.AppSetDoc(nullptr);
        g_pControllerInterface = m_pOld;
        tcMultiDocTest::TearDown();
    }
    // Builds a match without lines. Leaving pEntry null gives a record with only a heading, so the
    // page has no entry to render for it.
    tsMatchInfo Match(const std::wstring& sText, tcEntry* pEntry = nullptr)
    {
        tsMatchInfo m;
        m.pDoc = &m_Termbase.doc;
        m.pEntry = pEntry;
        m.sText = sText;
        return m;
    }
    tcInterfaceController m_Controller{nullptr};
    tcInterfaceController* m_pOld = nullptr;
    qmdoc::tsTermbase m_Termbase;
    tcInterface m_Interface;
};
}

TEST_F(tcResultsPageTest, NoMatchesGiveTheLinkedTextOneDocumentZeroResultsAndTheThreeLinks)
{
    tsResultsTest r;
    std::string s;
    tGenerateResultsHTMLHelper(s, r, L"a<b", &g_MultiDocumentManager.m_Options, &m_Interface);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // page begins with this text. The "<" of the search text must arrive as "&lt;".
    EXPECT_EQ(s.rfind("Searched for: <strong><a href=\"vantor://TEXT_COMMAND_MENU_SEARCHSTRING/\">a&lt;b</a>"
                      "</strong> Documents: 1<br><b>Results: 0</b> <a href=",
                      0),
              0u)
        << s;
    // The trailing space matters: "Results: 0" in the summary does not contain "Result ", so only
    // the headings of result blocks would count.
    EXPECT_EQ(MdCount(s, "Result "), 0u);
    EXPECT_NE(s.find("<div>Partial matches: ON</div>"), std::string::npos);
    EXPECT_NE(s.find("<i>(Timing stats)</i></div>"), std::string::npos);
    std::vector<std::wstring> aCommands;
    ASSERT_TRUE(MdDecodeCommandLinks(s, aCommands));
    const std::wstring sID = tGetInterfaceHandleText(&m_Interface);
    // The vector comparison fixes the order of the links as well as their text. Each command names
    // the handle of the interface passed in, then the method to call on it.
    EXPECT_EQ(aCommands, (std::vector<std::wstring>{L"Call," + sID + L",TagAllMatches",
                                                      L"Call," + sID + L",UntagAllMatches",
                                                      L"Call," + sID + L",QuickFilterMatches"}));
}

TEST_F(tcResultsPageTest, TheBracketHoldsOnlyTheCountsThatAreNotZero)
{
    struct
    {
        int nEntries, nFields;
        const char* sExpected;
    } const aCases[] = {
        {5, 0, "<b>Results: 0 (Entries: 5)</b>"},
        {0, 1234, "<b>Results: 0 (Field matches: 1,234)</b>"},
        {2, 3, "<b>Results: 0 (Entries: 2 Field matches: 3)</b>"},
        {0, 0, "<b>Results: 0</b>"},
    };
    // aMatches stays empty in each row, so the total is 0 while the bracket changes with the two
    // counters. A zero counter drops out with its label, and 1234 is shown as "1,234".
    for (const auto& c : aCases)
    {
        tsResultsTest r;
        r.nEntries = c.nEntries;
        r.nFieldMatches = c.nFields;
        std::string s;
        tGenerateResultsHTMLHelper(s, r, L"x", nullptr, nullptr);
        EXPECT_NE(s.find(c.sExpected), std::string::npos) << s;
    }
}

TEST_F(tcResultsPageTest, ManyMatchesRenderTwoHundredBlocksAndTheFullCount)
{
    tsResultsTest r;
    // 2500 is well over the limit, so a total taken from the rendered blocks would show 200. The
    // summary groups the digits as "2,500", while the block headings use the plain "/2500".
    for (int i = 0; i < 2500; ++i)
        r.aMatches.push_back(Match(L"m" + std::to_wstring(i)));
    std::string s;
    tGenerateResultsHTMLHelper(s, r, L"m", &g_MultiDocumentManager.m_Options, nullptr);
    EXPECT_NE(s.find("<b>Results: 2,500</b>"), std::string::npos);
    EXPECT_EQ(MdCount(s, "<strong>Result "), 200u);
    EXPECT_NE(s.find("Result 1/2500: "), std::string::npos);
    EXPECT_NE(s.find("Result 200/2500: "), std::string::npos);
    // Together with the check for block 200 this pins the limit exactly, on both sides.
    EXPECT_EQ(s.find("Result 201/2500"), std::string::npos);
}

TEST_F(tcResultsPageTest, AnEmptyHeadingIsAMiddleDotWithoutAnchorAndShowAllHasNoLinkOrOptionsLine)
{
    tsResultsTest r;
    r.aMatches.push_back(Match(L""));
    r.aMatches.push_back(Match(L"x<y"));
    std::string s;
    tGenerateResultsHTMLHelper(s, r, L"", nullptr, nullptr);
    EXPECT_NE(s.find("Searched for: <strong></strong>"), std::string::npos);
    EXPECT_NE(s.find("Result 1/2: &middot;</strong>"), std::string::npos) << s;
    // The heading counts from one and the link from zero, so the second match is "2/2" in the text
    // and "/1" in the link.
    EXPECT_NE(s.find("Result 2/2: <a href=\"vantor://TEXT_COMMAND_MENU/1\">x&lt;y</a></strong>"), std::string::npos);
    EXPECT_EQ(s.find("Partial matches"), std::string::npos);
}

TEST_F(tcResultsPageTest, ACreateEntryLinkOfTheLinesCarriesTheToken)
{
    tsResultsTest r;
    r.aMatches.push_back(Match(L"house"));
    r.aMatches[0].aLines.push_back(tsLineInfo(L"house", L"en", 0, 5));
    std::string s;
    tGenerateResultsHTMLHelper(s, r, L"house", nullptr, nullptr);
    // The 0 is the index of the match in aMatches. Including the token suffix and the closing
    // quote in the search proves that nothing else follows the index.
    EXPECT_NE(s.find("vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/0" + tToUTF8(tLinkTokenSuffix()) + "\""),
              std::string::npos)
        << s;
}

TEST_F(tcResultsPageTest, TermValuesOfARenderedEntryGetOneTextCommandsArgumentEach)
{
    // Commas and quotes in a term must not break out of its argument. The third term would
    // otherwise add fields of its own to the command, and the one with a semicolon gets no link at
    // all.
    struct
    {
        const wchar_t* sTerm;
        bool bLink;
    } const aCases[] = {
        {L"plain", true},
        {L"one, two", true},
        {L"say \"hi\",Call,controller,Quit", true},
        {L"cut;Call,controller,Quit", false},
    };
    for (const auto& c : aCases)
    {
        tcEntry* pEntry = m_Termbase.Add({c.sTerm});
        tsResultsTest r;
        // The results hold only the entry just added, although the termbase keeps those of earlier
        // rows, so a page has one command link at most. The heading's own link is of another kind
        // and is not decoded.
        r.aMatches.push_back(Match(L"h", pEntry));
        std::string s;
        tGenerateResultsHTMLHelper(s, r, L"h", nullptr, nullptr);
        std::vector<std::wstring> aCommands;
        ASSERT_TRUE(MdDecodeCommandLinks(s, aCommands));
        ASSERT_EQ(aCommands.size(), c.bLink ? 1u : 0u) << tToUTF8(c.sTerm);
        if (!c.bLink)
            continue;
        EXPECT_NE(s.find("title=\"Show text commands menu\">\xE2\x96\xB6</a> "), std::string::npos);
        // Split as the command layer splits it.
        std::vector<std::wstring> aFields;
        tStrTokW(aCommands[0].c_str(), aFields, L",", L"\"");
        // The four fields are "Call", the handle, the method and the term. A term whose comma was
        // not protected by quotes would raise the count, as "one, two" would to five.
        ASSERT_EQ(aFields.size(), 4u) << tToUTF8(aCommands[0]);
        EXPECT_EQ(aFields[1], tGetInterfaceHandleText(&m_Controller));
        EXPECT_EQ(aFields[2], L"ShowTextCommandsMenu");
        EXPECT_EQ(aFields[3], c.sTerm);
    }
}
