// The XML bulk replace: the rules file, the passes of one rule, entries
// rewritten only when their XML parses, the marks and the cancel.
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkTools.h"
#include "tools/vkToolsUtilities.h"

#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkElement.h"
#include "model/vkUser.h"

#include <string>
#include <vector>

namespace
{
// Entries whose content is one Sense with one TE (attribute a1).
struct tcRegexDoc
{
    qdoc::tcTestDoc d{true};
    tcLanguage* pSection = nullptr;
    tcRegexDoc()
    {
        pSection = d.pRoot->AddLanguage(L"English", 0);
        g_App.AppSetDoc(&d.doc);
    }
    ~tcRegexDoc() { g_App.AppSetDoc(nullptr); }
    tcEntry* Entry(const wchar_t* sLemma, const std::wstring& sXML)
    {
        tcEntry* e = d.Entry(sLemma);
        pSection->AddChildLast(e);
        e->ParseXML(wxString(sXML), &d.doc, -1, nullptr);
        e->ClearEditedFlags();
        return e;
    }
    static std::wstring XML(tcNode* e) { return e->GenerateXMLChildren(false, false); }
};

std::vector<tsCompiledRegexRule> tRules(const std::vector<std::wstring>& asLines)
{
    return tCompileRegexRules(tParseRegexRules(asLines));
}

std::string tWriteRules(const std::string& sText)
{
    const std::string sPath = qtest::MakeTempDir("rules") + "/rules.txt";
    qtest::WriteFile(sPath, sText);
    return sPath;
}

// Answers the file dialog with one path.
struct tcFileAnswer
{
    int nAsked = 0;
    explicit tcFileAnswer(const std::string& sPath)
    {
        tPromptSetNoUserInteraction(false);
        tPromptSetFileAnswerer([this, sPath](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
            ++nAsked;
            a.push_back(wxString::FromUTF8(sPath).ToStdWstring());
            return true;
        });
    }
    ~tcFileAnswer() { tPromptSetFileAnswerer({}); }
};
}  // namespace

TEST(XMLRegexReplace, RulesFileLines)
{
    struct tsCase
    {
        const char* sName;
        std::vector<std::wstring> asLines;
        std::vector<std::pair<std::wstring, std::wstring>> aExpected;
    } aCases[] = {
        {"pattern and replacement", {L"<b>_<i>"}, {{L"<b>", L"<i>"}}},
        {"no underscore deletes", {L"abc"}, {{L"abc", L""}}},
        {"replacement keeps later underscores", {L"a_b_c"}, {{L"a", L"b_c"}}},
        {"empty pattern ignored", {L"_x"}, {}},
        {"comments and empty lines", {L"# note", L"", L"x_y"}, {{L"x", L"y"}}},
        {"exit with text after it ends the rules", {L"a_b", L"#!exit now", L"c_d"}, {{L"a", L"b"}}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::vector<tsRegexRule> a = tParseRegexRules(c.asLines);
        ASSERT_EQ(a.size(), c.aExpected.size());
        for (size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_EQ(a[i].sPattern, c.aExpected[i].first);
            EXPECT_EQ(a[i].sReplacement, c.aExpected[i].second);
        }
    }
    // The last line counts without a line break after it.
    std::vector<tsRegexRule> aRules;
    ASSERT_TRUE(tReadRegexRulesFile(wxString::FromUTF8(tWriteRules("a_b\r\nc_d")).ToStdWstring(), aRules));
    ASSERT_EQ(aRules.size(), 2u);
    EXPECT_EQ(aRules[1].sReplacement, L"d");
    EXPECT_FALSE(tReadRegexRulesFile(L"/nonexistent/rules.txt", aRules));
}

// A rule runs until it no longer matches; one whose replacement holds its
// pattern is cut off after 200 passes with one warning.
TEST(XMLRegexReplace, PassesOfOneRule)
{
    EXPECT_EQ(tApplyRegexRules(L"aaaa", tRules({L"aa_a"})), L"a");
    EXPECT_EQ(tApplyRegexRules(L"x<b>y</b>", tRules({L"(</?)b>_$1i>"})), L"x<i>y</i>");
    std::wstring sOut;
    const std::string sLog = qtest::tCaptureStdout([&] { sOut = tApplyRegexRules(L"a", tRules({L"^a_aa"})); });
    // Each pass adds one character: the 200-fold result stays.
    EXPECT_EQ(sOut, std::wstring(201, L'a'));
    size_t nWarnings = 0;
    for (size_t n = sLog.find("Possible infinite replacement broken (^a=>aa)"); n != std::string::npos;
         n = sLog.find("Possible infinite replacement broken (^a=>aa)", n + 1))
        ++nWarnings;
    EXPECT_EQ(nWarnings, 1u) << sLog;
    // An invalid pattern never matches and changes nothing.
    EXPECT_EQ(tApplyRegexRules(L"a(b", tRules({L"(_x"})), L"a(b");
}

TEST(XMLRegexReplace, OnlyChangedEntriesAreRewrittenAndMarked)
{
    tcRegexDoc doc;
    tcEntry* pCat = doc.Entry(L"one", L"<Sense><TE a1=\"cat\"/></Sense>");
    tcEntry* pDog = doc.Entry(L"two", L"<Sense><TE a1=\"dog\"/></Sense>");
    tcNode* pDogSense = pDog->GetChild(0);
    EXPECT_EQ(tXMLRegexReplaceEntry(&doc.d.doc, pCat, tRules({L"cat_lion"})), REGEXENTRY_CHANGED);
    EXPECT_EQ(tXMLRegexReplaceEntry(&doc.d.doc, pDog, tRules({L"cat_lion"})), REGEXENTRY_UNCHANGED);
    EXPECT_EQ(tcRegexDoc::XML(pCat), L"<Sense><TE a1=\"lion\"></TE></Sense>");
    EXPECT_TRUE(pCat->HasChanged());
    EXPECT_FALSE(pDog->HasChanged());
    EXPECT_EQ(pDog->GetChild(0), pDogSense);
}

// XML that no longer parses leaves the entry as it was, with a warning.
TEST(XMLRegexReplace, BadXMLLeavesTheEntry)
{
    tcRegexDoc doc;
    tcEntry* e = doc.Entry(L"one", L"<Sense><TE a1=\"cat\"/></Sense>");
    tcNode* pSense = e->GetChild(0);
    teRegexEntryResult eResult = REGEXENTRY_UNCHANGED;
    const std::string sLog = qtest::tCaptureStdout(
        [&] { eResult = tXMLRegexReplaceEntry(&doc.d.doc, e, tRules({L"</Sense>_</Sens>"})); });
    EXPECT_EQ(eResult, REGEXENTRY_BADXML);
    EXPECT_NE(sLog.find("is left unchanged"), std::string::npos) << sLog;
    ASSERT_EQ(e->GetNumChildren(), 1u);
    EXPECT_EQ(e->GetChild(0), pSense);
    EXPECT_EQ(tcRegexDoc::XML(e), L"<Sense><TE a1=\"cat\"></TE></Sense>");
    EXPECT_FALSE(e->HasChanged());
}

namespace
{
// Cancels at its first update; the clock moves 100 ms per reading.
// Counts into the test's own counter: the tool deletes its progress.
struct tcCancellingProgress : tcProgress
{
    static int64_t s_nNow;
    explicit tcCancellingProgress(int& nUpdates) : m_nUpdates(nUpdates) {}
    bool Update(unsigned, const std::wstring&) override
    {
        ++m_nUpdates;
        return false;
    }
    int& m_nUpdates;
};
int64_t tcCancellingProgress::s_nNow = 0;
}  // namespace

// The whole document from the rules file; a cancel stops before the next
// entry; without the right to edit entries nothing is asked.
TEST(XMLRegexReplace, WholeDocumentCancelAndPrivilege)
{
    tcRegexDoc doc;
    std::vector<tcEntry*> apEntries;
    for (int i = 0; i < 5; ++i)
        apEntries.push_back(doc.Entry((L"w" + std::to_wstring(i)).c_str(), L"<Sense><TE a1=\"cat\"/></Sense>"));
    tcFileAnswer answer(tWriteRules("# rules\ncat_lion\n"));

    tcStopWatch::SetClock([] { return tcCancellingProgress::s_nNow += 100; });
    int nMade = 0, nUpdates = 0;
    g_fnToolsProgress = [&] {
        ++nMade;
        return std::unique_ptr<tcProgress>(std::make_unique<tcCancellingProgress>(nUpdates));
    };
    qtest::tCaptureStdout([] { Tools_XMLRegexReplaceAll(); });
    g_fnToolsProgress = nullptr;
    tcStopWatch::SetClock(nullptr);
    EXPECT_EQ(answer.nAsked, 1);
    ASSERT_EQ(nMade, 1);
    EXPECT_EQ(nUpdates, 1);
    EXPECT_TRUE(apEntries[0]->HasChanged());
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(apEntries[i]->HasChanged()) << i;
    EXPECT_EQ(tcRegexDoc::XML(apEntries[1]), L"<Sense><TE a1=\"cat\"></TE></Sense>");

    tcUserManager* pUsers = doc.d.doc.GetUserManager();
    tcUser* pUser = pUsers->AddUser(L"reader", L"pw", L"Reader", L"", nullptr);
    pUsers->SetEnabled(true);
    pUser->RemovePrivilege(301);
    pUsers->ForceLogon(pUser);
    tPromptSetNoUserInteraction(true);
    qtest::tCaptureStdout([] { Tools_XMLRegexReplaceAll(); });
    EXPECT_EQ(answer.nAsked, 1);
    EXPECT_EQ(tcRegexDoc::XML(apEntries[1]), L"<Sense><TE a1=\"cat\"></TE></Sense>");
    pUsers->Logoff(false);
    pUsers->SetEnabled(false);

    // The entry mode without a section window asks for no file, and says
    // why it does nothing.
    tPromptSetNoUserInteraction(false);
    std::vector<std::wstring> asMessages;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int nDefault) {
        asMessages.push_back(sText);
        return nDefault;
    });
    qtest::tCaptureStdout([] { Tools_XMLRegexReplaceEntry(); });
    tPromptSetAnswerer({});
    EXPECT_EQ(answer.nAsked, 1);
    ASSERT_EQ(asMessages.size(), 1u);
    EXPECT_NE(asMessages[0].find(L"window is not ready yet"), std::wstring::npos);
}
