// Rules files that include themselves, directly or through others, and
// chains of includes too deep to be real: each is refused where it comes
// back with one error line, and the load goes on.
#include "ParserRulesTestSupport.h"
#include "ScriptTestSupport.h"

#include "foundation/vkPrompt.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using qparser::tcFixture;
using qscript::W;

namespace
{
// Loads the file without a user, so that the line reports only go to the
// log.
struct tsLoad
{
    // Stays true when an include is refused: the refusal is only seen in loader.m_asErrors.
    bool bLoaded = false;
    tcParserRules rules;
    tcParserRulesLoader loader;

    // The load runs in the constructor, so the members can be read at once. Declare the fixture
    // before this object, as the tests do, so that the document outlives the rules.
    tsLoad(tcFixture& f, const std::string& sPath)
    {
        tPromptSetNoUserInteraction(true);
        bLoaded = loader.LoadRules(&rules, W(sPath), &f.doc);
        // Goes back to false, not to the value found before.
        tPromptSetNoUserInteraction(false);
    }
};
} // namespace

TEST(RulesLoaderCycle, FileIncludingItselfIsReadOnce)
{
    const std::string sDir = qtest::MakeTempDir("rules-self");
    // Two spellings of the same file. Both must be refused, so comparing the path texts alone
    // would not be enough.
    qtest::WriteFile(sDir + "/self.rules", "include:self.rules\nroot=Sense\ninclude:./self.rules\n");
    tcFixture f;
    tsLoad l(f, sDir + "/self.rules");
    EXPECT_TRUE(l.bLoaded);
    EXPECT_NE(nullptr, l.rules.FindRule(L"root"));
    const std::wstring sPath = W(sDir + "/self.rules");
    // The message shows the path as joined, with the "./" kept.
    const std::wstring sDotted = W(sDir + "/./self.rules");
    EXPECT_EQ((std::vector<std::wstring>{L"ERROR:Include cycle, file is already being read:" + sPath,
                                         L"ERROR:Include cycle, file is already being read:" + sDotted}),
              l.loader.m_asErrors);
    // The file's own three lines, once: neither include added any.
    EXPECT_EQ(3u, l.loader.m_asLines.size());
}

// a reads sub/b, b reads c, and c comes back to a. The name c.rules inside sub/b.rules means the
// file beside a.rules, since includes go by the first file's folder.
TEST(RulesLoaderCycle, CycleThroughOtherFilesIsCut)
{
    const std::string sDir = qtest::MakeTempDir("rules-ring");
    mkdir((sDir + "/sub").c_str(), 0700);
    qtest::WriteFile(sDir + "/a.rules", "include:sub/b.rules\nroot=Sense,[B],[C]\n");
    qtest::WriteFile(sDir + "/sub/b.rules", "include:c.rules\nB=Example\n");
    qtest::WriteFile(sDir + "/c.rules", "include:a.rules\nC=Note\n");
    tcFixture f;
    tsLoad l(f, sDir + "/a.rules");
    EXPECT_TRUE(l.bLoaded);
    EXPECT_EQ((std::vector<std::wstring>{L"ERROR:Include cycle, file is already being read:" + W(sDir + "/a.rules")}),
              l.loader.m_asErrors);
    // C stands after the refused include in c.rules, so finding it shows that reading went on
    // there.
    for (const wchar_t* s : {L"root", L"B", L"C"})
        EXPECT_NE(nullptr, l.rules.FindRule(s)) << s;
}

TEST(RulesLoaderCycle, TheSameFileIncludedTwiceSideBySideIsNoCycle)
{
    const std::string sDir = qtest::MakeTempDir("rules-twice");
    qtest::WriteFile(sDir + "/main.rules", "include:x.rules\ninclude:x.rules\nroot=X\n");
    qtest::WriteFile(sDir + "/x.rules", "X=Sense\n");
    tcFixture f;
    tsLoad l(f, sDir + "/main.rules");
    EXPECT_TRUE(l.bLoaded);
    EXPECT_TRUE(l.loader.m_asErrors.empty());
    // Three lines of main.rules plus the one line of x.rules, counted twice.
    EXPECT_EQ(5u, l.loader.m_asLines.size());
}

TEST(RulesLoaderCycle, IncludeDepthIsCapped)
{
    const std::string sDir = qtest::MakeTempDir("rules-deep");
    // More files than the cap allows, so the chain is cut by the depth and not by a missing file.
    const int nFiles = kParserRulesMaxIncludeDepth + 8;
    for (int i = 0; i < nFiles; ++i)
        qtest::WriteFile(sDir + "/f" + std::to_string(i) + ".rules",
                         "include:f" + std::to_string(i + 1) + ".rules\nR" + std::to_string(i) + "=Note\n");
    tcFixture f;
    tsLoad l(f, sDir + "/f0.rules");
    EXPECT_TRUE(l.bLoaded);
    // f0 is depth 0. With a cap of 3, f0 to f3 would be read and f4 refused.
    const std::string sRefused = std::to_string(kParserRulesMaxIncludeDepth + 1);
    EXPECT_EQ((std::vector<std::wstring>{L"ERROR:Includes nested too deeply:" + W(sDir + "/f" + sRefused + ".rules")}),
              l.loader.m_asErrors);
    EXPECT_NE(nullptr, l.rules.FindRule(L"R" + std::to_wstring(kParserRulesMaxIncludeDepth)));
    EXPECT_EQ(nullptr, l.rules.FindRule(W("R" + sRefused)));
}
