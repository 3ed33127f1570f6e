// The rules text loader: error texts, stored actions, line ends, includes
// against the first file's folder, include cycles, and the reports of
// failing lines of a file through the prompt layer.
#include "ParserRulesTestSupport.h"
#include "ScriptTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

using qparser::tcFixture;
using qscript::W;

namespace
{
// The rule names in list order after the built-in and element rules, and
// the action table, as one text.
std::wstring Dump(const tcParserRules& rules, size_t nSkip)
{
    // The form is "name;" for each rule, then " key=action|param|param" for each action, for
    // example "root; Sense=InsertParent|Subentry".
    std::wstring s;
    for (size_t i = nSkip; i < rules.m_apRules.size(); ++i)
        s += rules.m_apRules[i]->sName + L";";
    // Actions come out by key, capitals before small letters, and within one key in the order they
    // were stored. That is why the tests expect Sense, TE, root.
    for (const auto& kv : rules.m_Actions)
        for (const tsParseAction& a : kv.second)
        {
            s += L" " + kv.first + L"=" + a.sName;
            for (const std::wstring& p : a.asParams)
                s += L"|" + p;
        }
    return s;
}

// The number of rules that every load adds first.
size_t SpecialCount(tcFixture& f)
{
    // Counted on a separate rule set because the number depends on the elements of the schema; a
    // fixed number would break when the fixture gets another element.
    tcParserRules rules;
    tcParserRulesLoader::CreateSpecialRules(&rules, &f.doc);
    return rules.m_apRules.size();
}

// Records every message box the loader asks for.
struct tcAnswererScope
{
    std::vector<std::tuple<std::wstring, std::wstring, long>> aBoxes;
    tcAnswererScope()
    {
        // The lambda holds this, so the object must stay where it is while the answerer is
        // installed. Returning nDefault lets the loader go on as if the default button had been
        // chosen.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault) {
            aBoxes.emplace_back(sText, sTitle, nStyle);
            return nDefault;
        });
    }
    // Removes the answerer altogether and does not bring back an earlier one, so two of these
    // scopes must not overlap.
    ~tcAnswererScope() { tPromptSetAnswerer(nullptr); }
};
} // namespace

// Only the loader runs here, not the preparation. So "root=[]" and an empty text load without
// errors, although preparing them would fail.
TEST(RulesLoader, ErrorTextsTable)
{
    // Action lines use this long text; rule lines only say "Need equals".
    const std::wstring sLongEquals = L"Need equals (syntax is rulename=actionname or "
                                     L"rulename=actionname,paramater1,parameter2 etc. in CSV on right side of =)";
    const struct
    {
        const wchar_t* sText;
        // Independent of the error list: a syntax error makes it false, while an unknown element
        // or too few parameters only add a line. Not every unknown name is reported either:
        // _hasparent and _hasprevious do so, hasparent and _nothasparent stay silent.
        bool bLoaded;
        std::vector<std::wstring> asErrors;
    } aCases[] = {
        {L"root=Sense\nfoo\nroot=Example", false, {L"Syntax error[foo]:Need equals"}},
        {L"  =Sense", false, {L"Syntax error[=Sense]:Need something on both side of equals"}},
        {L"root=", false, {L"Syntax error[root=]:Need something on both side of equals"}},
        {L" = ", false, {L"Syntax error[= ]:Need something on both side of equals"}},
        {L"root=||", false, {L"Syntax error[root=||]:OR found with no actual conditions on either side"}},
        {L"root=elem:Nothing,Sense", true, {L"WARNING[root=elem:Nothing,Sense]:Element not found:Nothing"}},
        {L"root=attr-matchstr:Sense/label", true, {L"ERROR:Not enough parameters:attr-matchstr:Sense/label"}},
        {L"root=attr-matchregex:Sense", true, {L"ERROR:Not enough parameters:attr-matchregex:Sense"}},
        {L"root=attr-matchstr:Sense/nolabel/x", true, {}},
        {L"root=_hasparent:Nothing", true, {L"ERROR:_hasparent: Element not found:Nothing"}},
        {L"root=_hasprevious:Nothing", true, {L"ERROR:_hasprevious: Element not found:Nothing"}},
        {L"root=hasparent:Nothing,_nothasparent:Nothing", true, {}},
        {L"action:Sense", false, {L"Syntax error[Sense]:" + sLongEquals}},
        {L"action:=X", false, {L"Actions: Syntax error[=X]:Need something on both side of equals"}},
        {L"action:X=", false, {L"Actions: Syntax error[X=]:Need something on both side of equals"}},
        {L"actions:\n  root\n:actions", false, {L"Syntax error[root]:" + sLongEquals}},
        // Trailing blanks make the block markers ordinary lines.
        {L"actions: ", false, {L"Syntax error[actions: ]:Need equals"}},
        {L"   # comment\n    \n\troot=Sense\naction:# none", true, {}},
        {L"root=[]", true, {}},
        {L"root=[", true, {}},
        {L"", true, {}},
    };
    for (const auto& c : aCases)
    {
        tcFixture f;
        tcParserRules rules;
        tcParserRulesLoader loader;
        EXPECT_EQ(c.bLoaded, loader.LoadRulesFromMultiLineString(&rules, c.sText, &f.doc)) << c.sText;
        EXPECT_EQ(c.asErrors, loader.m_asErrors) << c.sText;
    }
}

TEST(RulesLoader, TextStopsAtItsFirstFailingLine)
{
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    // The third line would be valid and the fourth is bad again. One error and a single root in
    // the dump show that neither was read.
    EXPECT_FALSE(loader.LoadRulesFromMultiLineString(&rules, L"root=Sense\nbad\nroot=Example\nalso bad", &f.doc));
    EXPECT_EQ(1u, loader.m_asErrors.size());
    EXPECT_EQ(L"root;", Dump(rules, SpecialCount(f)));
    // The failing line itself is kept, as the last one.
    EXPECT_EQ((std::vector<std::wstring>{L"root=Sense", L"bad"}), loader.m_asLines);
}

TEST(RulesLoader, ActionsAreStoredWithTheirQuotedParameters)
{
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    // Inside the block every line is an action, even one that looks like a rule: "root=Looks,..."
    // is stored under the key root. After the end marker "root=Sense" is a rule again. Comments
    // and empty lines in the block are skipped.
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(
        &rules,
        L"action:Sense=InsertParent,Subentry\n"
        L"action:TE=SetAttribute,TE,\"hello, world\"\n"
        L"actions:\n"
        L"# a comment\n"
        L"\n"
        L"root=Looks,Like,A,Rule\n"
        L" Sense =Mark,\"say \"\"hi\"\"\"\n"
        L":actions\n"
        L"root=Sense",
        &f.doc));
    EXPECT_TRUE(loader.m_asErrors.empty());
    // Both ways of writing an action feed the same table, so Sense has two entries in text order.
    // The blanks around its name are gone, and the doubled quotes have become single ones.
    EXPECT_EQ(L"root; Sense=InsertParent|Subentry Sense=Mark|say \"hi\" TE=SetAttribute|TE|hello, world "
              L"root=Looks|Like|A|Rule",
              Dump(rules, SpecialCount(f)));
    ASSERT_EQ(1u, rules.m_Actions[L"TE"].size());
    // The action name is not a parameter, and the quoted comma does not split: TE and "hello,
    // world" make two.
    EXPECT_EQ(2u, rules.m_Actions[L"TE"][0].asParams.size());
}

TEST(RulesLoader, AllFourLineEndFormsLoadTheSameRules)
{
    // The empty line puts two line ends next to each other, where a pair such as \r\n could be
    // miscounted as two ends or two ends as one.
    const std::vector<std::wstring> asLines = {L"root=Sense,[More]", L"More=Example|Note", L"action:Sense=Mark,1",
                                               L"# comment", L"", L"x=\"textnode:,\""};
    std::wstring sFirst;
    for (const wchar_t* sEnd : {L"\n", L"\r\n", L"\n\r", L"\r"})
    {
        tcFixture f;
        tcParserRules rules;
        tcParserRulesLoader loader;
        std::wstring sText;
        for (const std::wstring& s : asLines)
            sText += s + sEnd;
        ASSERT_TRUE(loader.LoadRulesFromMultiLineString(&rules, sText, &f.doc));
        // The text ends with a line end, and the empty rest after it counts as a line: six lines
        // give seven.
        EXPECT_EQ(asLines.size() + 1, loader.m_asLines.size());
        const std::wstring sDump = Dump(rules, SpecialCount(f));
        if (sFirst.empty())
            sFirst = sDump;
        EXPECT_EQ(sFirst, sDump);
    }
    // Fixes the common result too, as four equally wrong loads would pass the comparison above.
    EXPECT_EQ(L"root;More;x; Sense=Mark|1", sFirst);
}

TEST(RulesLoader, QuotedItemKeepsItsCommaAndItemsAreCollected)
{
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    // The quotes go round the whole item, not just the comma. Without them the comma would end the
    // item.
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(&rules, L"root=Definition,\"textnode:,\"", &f.doc));
    ASSERT_EQ(2u, loader.m_aItems.size());
    EXPECT_NE(nullptr, loader.m_aItems[0].pCondition);
    EXPECT_TRUE(loader.m_aItems[1].bTextNode);
    EXPECT_EQ(L",", loader.m_aItems[1].sExactText);
}

TEST(RulesLoader, KeywordItemsAddRulesNamedLikeTheItem)
{
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(
        &rules, L"root=[_isempty],emptyNote,attr-matchstr:Sense/label/a/b,_isempty", &f.doc));
    // Each keyword item adds a rule of its own, also a repeated one; a name
    // that merely begins with a keyword is taken as the keyword.
    EXPECT_EQ(L"_isempty;emptyNote;attr-matchstr:Sense/label/a/b;_isempty;root;", Dump(rules, SpecialCount(f)));
    tcParser parser;
    std::vector<std::wstring> asErrors;
    tcParserRulesLoader l2;
    ASSERT_TRUE(l2.LoadRulesFromMultiLineString(&parser.m_Rules, L"root=Sense>Missing", &f.doc));
    // A child rule on a lone reference is never looked at.
    EXPECT_TRUE(parser.PrepParseGraph(asErrors));
}

// The null document is refused before anything is added: not even the built-in rules are in the
// set.
TEST(RulesLoader, EveryLoadNeedsADocument)
{
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    EXPECT_FALSE(loader.LoadRulesFromMultiLineString(&rules, L"root=Sense", nullptr));
    EXPECT_FALSE(loader.LoadRules(&rules, L"/nonexistent/x.rules", nullptr));
    EXPECT_FALSE(loader.LoadRulesInternal(&rules, L"", L"/nonexistent/x.rules", nullptr));
    EXPECT_TRUE(rules.m_apRules.empty());
    // A first file that cannot be read fails the load, unlike a missing include, which is only
    // reported.
    EXPECT_FALSE(loader.LoadRules(&rules, L"/nonexistent/x.rules", &f.doc));
}

TEST(RulesLoader, IncludesResolveAgainstTheFirstFilesFolder)
{
    const std::string sDir = qtest::MakeTempDir("rules-include");
    mkdir((sDir + "/sub").c_str(), 0700);
    qtest::WriteFile(sDir + "/main.rules", "include: sub/a.rules \nroot=Sense,[FromB]\n");
    qtest::WriteFile(sDir + "/sub/a.rules", "include:b.rules\r\nFromA=Note\r\n");
    qtest::WriteFile(sDir + "/b.rules", "FromB=Example");
    // A decoy with the same name beside a.rules. If includes went by the including file's folder,
    // FromB would be Subentry and the last check would stop at Example1.
    qtest::WriteFile(sDir + "/sub/b.rules", "FromB=Subentry\n");
    tcFixture f;
    tcParser parser;
    tcParserRulesLoader loader;
    ASSERT_TRUE(loader.LoadRules(&parser.m_Rules, W(sDir + "/main.rules"), &f.doc));
    EXPECT_TRUE(loader.m_asErrors.empty());
    // Lines are listed in reading order, the included ones right after their include line. They
    // are kept as written, with the blanks round the path. Unlike a text, a file that ends with a
    // line end adds no empty last line.
    EXPECT_EQ((std::vector<std::wstring>{L"include: sub/a.rules ", L"include:b.rules", L"FromB=Example",
                                         L"FromA=Note", L"root=Sense,[FromB]"}),
              loader.m_asLines);
    std::vector<std::wstring> asErrors;
    ASSERT_TRUE(parser.PrepParseGraph(asErrors));
    EXPECT_EQ(L"end", f.Parse(parser, f.Run(L"Sense Example")).sCursor);
}

TEST(RulesLoader, IncludesOfATextResolveAgainstTheCurrentFolder)
{
    const std::string sDir = qtest::MakeTempDir("rules-cwd");
    // Starts with a UTF-8 byte order mark, which must not become part of the first rule's name, or
    // root would not be found. The second name checks that the bytes are read as UTF-8.
    qtest::WriteFile(sDir + "/x.rules", "\xEF\xBB\xBFroot=Sense\n\xC3\x84rger=Note\n");
    char aOld[4096];
    ASSERT_NE(nullptr, getcwd(aOld, sizeof aOld));
    ASSERT_EQ(0, chdir(sDir.c_str()));
    tcFixture f;
    tcParserRules rules;
    tcParserRulesLoader loader;
    // The current folder belongs to the whole process, so the result is only stored here and
    // checked after the way back.
    const bool bLoaded = loader.LoadRulesFromMultiLineString(&rules, L"include:x.rules", &f.doc);
    ASSERT_EQ(0, chdir(aOld));
    EXPECT_TRUE(bLoaded);
    EXPECT_NE(nullptr, rules.FindRule(L"root"));
    EXPECT_NE(nullptr, rules.FindRule(L"\u00C4rger"));
}

TEST(RulesLoader, FailingLinesOfAFileAreReportedAndTheLoadGoesOn)
{
    const std::string sDir = qtest::MakeTempDir("rules-report");
    qtest::WriteFile(sDir + "/r.rules", "root=Sense\nbad line\ninclude:missing.rules\nnext=Note\n");
    {
        // Set explicitly, as the boxes are only asked for when a user is assumed to be there.
        tPromptSetNoUserInteraction(false);
        tcAnswererScope boxes;
        tcFixture f;
        tcParserRules rules;
        tcParserRulesLoader loader;
        EXPECT_TRUE(loader.LoadRules(&rules, W(sDir + "/r.rules"), &f.doc));
        EXPECT_NE(nullptr, rules.FindRule(L"next"));
        // The missing include gets a box but no line in m_asErrors, so neither list alone shows
        // all failures.
        EXPECT_EQ((std::vector<std::wstring>{L"Syntax error[bad line]:Need equals"}), loader.m_asErrors);
        ASSERT_TRUE(tcThreads::IsMainThread());
        // Guards the indexed reads around it.
        ASSERT_EQ(2u, boxes.aBoxes.size());
        EXPECT_EQ(L"[Line 2] ERROR: bad line", std::get<0>(boxes.aBoxes[0]));
        EXPECT_EQ(L"Message", std::get<1>(boxes.aBoxes[0]));
        EXPECT_EQ(long(wxOK | wxCENTRE), std::get<2>(boxes.aBoxes[0]));
        EXPECT_EQ(L"[Line 3] ERROR: include:missing.rules", std::get<0>(boxes.aBoxes[1]));
    }
    // Without a user the reports go to the log, and no box is asked for.
    tcAnswererScope boxes;
    // The first scope has ended with its block by now. Otherwise its destructor would remove the
    // answerer that the second one installed.
    tPromptSetNoUserInteraction(true);
    const std::string sLog = qscript::CaptureOutput([&] {
        tcFixture f;
        tcParserRules rules;
        tcParserRulesLoader loader;
        EXPECT_TRUE(loader.LoadRules(&rules, W(sDir + "/r.rules"), &f.doc));
    });
    tPromptSetNoUserInteraction(false);
    EXPECT_TRUE(boxes.aBoxes.empty());
    // The same two texts as in the boxes, each behind "MSG:".
    EXPECT_EQ((std::vector<std::string>{"MSG:[Line 2] ERROR: bad line", "MSG:[Line 3] ERROR: include:missing.rules"}),
              qscript::MsgLines(sLog));
}
