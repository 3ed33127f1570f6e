// The rule parser: rules texts matched against sibling runs, with the
// result, the cursor afterwards, the match records (record references on)
// and the touched nodes; preparation errors; and the edges of Parse.
#include "ParserRulesTestSupport.h"

#include "filters/vkParserConditions.h"

#include <gtest/gtest.h>

using qparser::tcFixture;
using qparser::tsOutcome;

namespace
{
// One row is parsed several times, so the expected values describe the state after any of these
// parses. The run is written in the notation of tcFixture::Run. Labels count per name within one
// run: in "Sense Example Example Subentry" the second Example is Example2.
struct tsRuleRow
{
    // Rules are separated by line ends, and the parse starts at the rule called root, wherever it
    // stands in the text.
    const wchar_t* sRules;
    const wchar_t* sRun;
    bool bMatch;
    // Checked for failed rows too, where it shows how far the sequence got.
    // "Sense,[Example],Subentry" on two Examples stops at Example2, because the optional took the
    // first and Subentry does not match the second.
    const wchar_t* sCursor;
    // Taken from the last frame, or empty when the parse left none. A failed sequence keeps the
    // records of the items that matched before the failure, so a row with bMatch false can still
    // have some.
    const wchar_t* sRecords;
    // Sorted as text, not in run order, so quoted text nodes come before element names: "'Cat.'
    // Sense1" although Sense1 is the earlier sibling.
    const wchar_t* sTouched;
};

// With references recorded, an element name gives two records: Sense1:root for the item in root,
// then Sense1:Sense for the rule it leads to. Ranges count from the start of the whole text node,
// not from the cursor: on 'abc', "text-startswith:a" takes [0+1] and moves to position 1, then the
// regex c gives [2+1], skipping the b. A node used up to its last character moves the cursor on to
// the next sibling, so "Cat." after [3+1] as last node reads "end", while after [0+1] and [1+1] it
// reads "'Cat.'@2".
const tsRuleRow kRows[] = {
    // Optional items.
    {L"root=Sense,[Example],Subentry", L"Sense Subentry", true, L"end",
     L"Sense1:root Sense1:Sense Subentry1:root Subentry1:Subentry", L"Sense1 Subentry1"},
    {L"root=Sense,[Example],Subentry", L"Sense Example Subentry", true, L"end",
     L"Sense1:root Sense1:Sense Example1:root Example1:Example Subentry1:root Subentry1:Subentry",
     L"Example1 Sense1 Subentry1"},
    {L"root=Sense,[Example],Subentry", L"Sense Example Example Subentry", false, L"Example2",
     L"Sense1:root Sense1:Sense Example1:root Example1:Example", L"Example1 Sense1"},
    {L"root=[text-startswith:x],Sense", L"Sense", true, L"end", L"Sense1:root Sense1:Sense", L"Sense1"},
    // Open end and "nil".
    {L"root=Sense,Subentry", L"Sense Subentry Example", true, L"Example1",
     L"Sense1:root Sense1:Sense Subentry1:root Subentry1:Subentry", L"Sense1 Subentry1"},
    {L"root=Sense,Subentry", L"Sense Example Subentry", false, L"Example1", L"Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=Sense,Subentry,nil", L"Sense Subentry Example", false, L"Example1",
     L"Sense1:root Sense1:Sense Subentry1:root Subentry1:Subentry", L"Sense1 Subentry1"},
    {L"root=Sense,Subentry,nil", L"Sense Subentry", true, L"end",
     L"Sense1:root Sense1:Sense Subentry1:root Subentry1:Subentry -:root -:nil[0+0]", L"Sense1 Subentry1"},
    {L"root=nil", L"Sense", false, L"Sense1", L"", L""},
    // Ordered choice: the first alternative that matches stands; a failed
    // one leaves no records but its nodes stay touched.
    {L"root=Sense|Sense,Example", L"Sense Example", true, L"Example1", L"Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=Sense,Example,Subentry|Sense", L"Sense Example Note", true, L"Example1", L"Sense1:root Sense1:Sense",
     L"Example1 Sense1"},
    // Repetition through an optional self-reference.
    {L"root=Sense,[MoreSenses]\nMoreSenses=Sense,[MoreSenses]", L"Sense Sense Sense Example", true, L"Example1",
     L"Sense1:root Sense1:Sense Sense2:root Sense2:MoreSenses Sense2:Sense Sense3:MoreSenses Sense3:MoreSenses "
     L"Sense3:Sense",
     L"Sense1 Sense2 Sense3"},
    // Built-in rules.
    {L"root=Sense,true", L"Sense", true, L"end", L"Sense1:root Sense1:Sense -:root", L"Sense1"},
    {L"root=Sense,anynode", L"Sense", false, L"end", L"Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=Sense,anyelem", L"Sense", false, L"end", L"Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=anyelem,Sense", L"'x' Sense", false, L"'x'", L"", L""},
    {L"root=anyelem,Sense", L"Example Sense", true, L"end", L"Example1:root Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=Sense,anynode,anynode", L"Sense 'Cat.' Example", true, L"end",
     L"Sense1:root Sense1:Sense 'Cat.':root 'Cat.':root[0+4] Example1:root Example1:anynode",
     L"'Cat.' Example1 Sense1"},
    {L"root=nonfinalnode,Sense", L"Example Sense", true, L"end", L"Example1:root Sense1:root Sense1:Sense",
     L"Sense1"},
    {L"root=Sense,nonfinalnode", L"Sense Example", false, L"Example1", L"Sense1:root Sense1:Sense", L"Sense1"},
    // Zero-width and consuming keyword forms.
    {L"root=_isempty,Note", L"Note", true, L"end", L"Note1:root Note1:root Note1:Note", L"Note1"},
    {L"root=isempty,Note", L"Note Note('x')", true, L"end", L"Note1:root Note2:root Note2:Note", L"Note2"},
    {L"root=isempty,Note", L"Note", false, L"end", L"Note1:root", L""},
    {L"root=_notempty,Note", L"Note('x')", true, L"end", L"Note1:root Note1:root Note1:Note", L"Note1"},
    {L"root=Sense,_isfinal,Example", L"Sense Example", true, L"end",
     L"Sense1:root Sense1:Sense Example1:root Example1:root Example1:Example", L"Example1 Sense1"},
    {L"root=Sense,_isfinal,Example", L"Sense Example Note", false, L"Example1", L"Sense1:root Sense1:Sense",
     L"Sense1"},
    {L"root=_isfirst,Sense", L"Sense", true, L"end", L"Sense1:root Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=_hasparent:Entry,Sense", L"Sense", true, L"end", L"Sense1:root Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=_hasparent:Sense,Sense", L"Sense", false, L"Sense1", L"", L""},
    {L"root=hasparent:Entry,Example", L"Sense Example", true, L"end", L"Sense1:root Example1:root Example1:Example",
     L"Example1"},
    {L"root=_nothasparent:Sense,Sense", L"Sense", true, L"end", L"Sense1:root Sense1:root Sense1:Sense",
     L"Sense1"},
    {L"root=Sense,_hasprevious:Sense,Example", L"Sense Example", true, L"end",
     L"Sense1:root Sense1:Sense Example1:root Example1:root Example1:Example", L"Example1 Sense1"},
    {L"root=_advancetofinalnode,Note", L"Sense Example Note", true, L"end", L"Sense1:root Note1:root Note1:Note",
     L"Note1"},
    {L"root=attr-matchstr:Sense/label/verb,Sense", L"Sense{verb}", true, L"end",
     L"Sense1:root Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=attr-matchstr:Sense/label/verb,Sense", L"Sense{verbs}", false, L"Sense1", L"", L""},
    {L"root=attr-matchregex:Sense/label/v.*b,Sense", L"Sense{verb}", true, L"end",
     L"Sense1:root Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=attr-matchregex:Sense/label/v.*b,Sense", L"Sense{verbs}", false, L"Sense1", L"", L""},
    // Child rules: a prefix of the children must match; a failing child
    // rule fails the sequence even on an optional item.
    {L"root=elem:Sense>Kids,Example\nKids=TE,nil", L"Sense(TE) Example", true, L"end",
     L"Sense1:root TE1:Kids TE1:TE -:Kids -:nil[0+0] Example1:root Example1:Example", L"Example1 Sense1 TE1"},
    {L"root=elem:Sense>Kids,Example\nKids=TE,nil", L"Sense(TE Note) Example", false, L"Sense1", L"Sense1:root",
     L"Sense1 TE1"},
    {L"root=elem:Sense>Kids\nKids=TE", L"Sense(TE Note)", true, L"end", L"Sense1:root TE1:Kids TE1:TE",
     L"Sense1 TE1"},
    {L"root=elem:Sense>nil", L"Sense", true, L"end", L"Sense1:root", L"Sense1"},
    {L"root=elem:Sense>nil", L"Sense(TE)", false, L"Sense1", L"Sense1:root", L"Sense1"},
    {L"root=[elem:Sense>nil],Example", L"Sense(TE) Example", false, L"Sense1", L"Sense1:root", L"Sense1"},
    {L"root=[elem:Sense],Example", L"Example", true, L"end", L"Example1:root Example1:Example", L"Example1"},
    // Text conditions on "Cat." with positions.
    {L"root=text-startswith:C,text-startswith:a", L"'Cat.'", true, L"'Cat.'@2", L"'Cat.':root[0+1] 'Cat.':root[1+1]",
     L"'Cat.'"},
    {L"root=Sense,text-final:.", L"Sense 'Cat.'", true, L"end", L"Sense1:root Sense1:Sense 'Cat.':root[3+1]",
     L"'Cat.' Sense1"},
    {L"root=text-beforeendswith:.,text-startswith:.", L"'Cat.'", true, L"end",
     L"'Cat.':root 'Cat.':root[0+3] 'Cat.':root[3+1]", L"'Cat.'"},
    {L"root=text-matchregex:a.", L"'Cat.'", true, L"'Cat.'@3", L"'Cat.':root[1+2]", L"'Cat.'"},
    {L"root=text-startswith:a,text-matchregex:c", L"'abc'", true, L"end", L"'abc':root[0+1] 'abc':root[2+1]",
     L"'abc'"},
    {L"root=text-startswith:C,textnode", L"'Cat.'", true, L"end", L"'Cat.':root[0+1] 'Cat.':root[1+3]", L"'Cat.'"},
    {L"root=textnode:Cat.", L"'Cat.'", true, L"end", L"'Cat.':root[0+4]", L"'Cat.'"},
    {L"root=textnode:Dog", L"'Cat.'", false, L"'Cat.'", L"", L""},
    {L"root=text-endswith:t.", L"'Cat.'", true, L"end", L"'Cat.':root[0+4]", L"'Cat.'"},
    {L"root=text-notcontains:", L"'Cat.'", false, L"'Cat.'", L"", L""},
    {L"root=text-notcontains:x", L"'Cat.'", true, L"end", L"'Cat.':root[0+4]", L"'Cat.'"},
    {L"root=text-notstartswith:C", L"'Cat.'", false, L"'Cat.'", L"", L""},
    {L"root=text-notendswith:x", L"'Cat.'", true, L"end", L"'Cat.':root[0+4]", L"'Cat.'"},
    {L"root=text-startswith:,Sense", L"'' Sense", true, L"end", L"'':root[0+0] Sense1:root Sense1:Sense",
     L"'' Sense1"},
    {L"root=text-startswith:C", L"Sense", false, L"Sense1", L"", L""},
    {L"root=Definition,\"textnode:,\"", L"Definition ','", true, L"end",
     L"Definition1:root Definition1:Definition ',':root[0+1]", L"',' Definition1"},
    // Names: a user rule takes over an element's name; the later "root"
    // stands; "rule:" reaches a name that reads as a keyword.
    {L"Sense=Example\nroot=Sense", L"Example", true, L"end", L"Example1:root Example1:Sense Example1:Example",
     L"Example1"},
    {L"root=Example\nroot=Sense", L"Sense", true, L"end", L"Sense1:root Sense1:Sense", L"Sense1"},
    {L"root=rule:textnode\ntextnode=Note", L"Note", true, L"end", L"Note1:root Note1:textnode Note1:Note",
     L"Note1"},
};
} // namespace

// Each row is parsed four times: through tcFixture::Parse with a new info, with no info at all,
// and twice with the shared one. Match and cursor must not depend on whether anything is recorded.
TEST(ParserRules, RulesTextAgainstSiblingRunTable)
{
    // One info for every row, cleared in between: the buffers it keeps
    // from earlier parses, matched or failed, change no record.
    tsParseMatchInfo reused;
    // Set once before the loop, so the record comparison below relies on Clear() leaving this flag
    // on. It has to equal what tcFixture::Parse sets, as both are compared with the same sRecords.
    reused.bRecordReferences = true;
    for (const tsRuleRow& r : kRows)
    {
        // The fixture is declared before the parser, so the parser and its rules are destroyed
        // first, while the document they were loaded against still exists. Keep this order.
        tcFixture f;
        tcParser parser;
        std::vector<std::wstring> asErrors;
        // A row that does not load ends the whole test, and the rows after it are not tried.
        ASSERT_TRUE(f.Load(parser, r.sRules, &asErrors)) << r.sRules;
        // Load can succeed and still leave warnings, such as for an unknown element, so the list
        // is checked on its own.
        EXPECT_TRUE(asErrors.empty()) << r.sRules;
        const tsOutcome o = f.Parse(parser, f.Run(r.sRun));
        const std::wstring sWhat = std::wstring(r.sRules) + L" on " + r.sRun;
        EXPECT_EQ(r.bMatch, o.bMatch) << sWhat;
        EXPECT_EQ(r.sCursor, o.sCursor) << sWhat;
        EXPECT_EQ(r.sRecords, o.sRecords) << sWhat;
        EXPECT_EQ(r.sTouched, o.sTouched) << sWhat;
        // Without match info (the filter's way) the answer and the cursor
        // are the same.
        tcNode* pRun = f.Run(r.sRun);
        // GetChild(0) is only asked for when there is a child; an empty run would start the parse
        // at a null cursor.
        tsNodeEat eat{pRun->GetNumChildren() ? pRun->GetChild(0) : nullptr, 0};
        EXPECT_EQ(r.bMatch, parser.Parse(eat, parser.m_Rules.FindRule(L"root"), nullptr)) << sWhat;
        // Run restarts its counters, so the nodes of this second run carry the same labels as
        // those of the first and the row's expectation fits both. The text is built in the same
        // way as in tcFixture::Parse.
        std::wstring sCursor = eat.pNode ? f.Name(eat.pNode) : L"end";
        // Position 0 is left out: a parse that stops at the start of a text node gives 'Cat.', one
        // that has taken two characters gives 'Cat.'@2.
        if (eat.nPos)
            sCursor += L"@" + std::to_wstring(eat.nPos);
        EXPECT_EQ(r.sCursor, sCursor) << sWhat;
        // The first pass meets what the previous row left in the shared info, the second what this
        // same row left there a moment ago.
        for (int nTwice = 0; nTwice < 2; ++nTwice)
        {
            reused.Clear();
            // Parse moves the cursor it is given, so each pass needs a new one at the first child.
            tsNodeEat again{pRun->GetNumChildren() ? pRun->GetChild(0) : nullptr, 0};
            EXPECT_EQ(r.bMatch, parser.Parse(again, parser.m_Rules.FindRule(L"root"), &reused)) << sWhat;
            // back() on an empty vector is undefined, so no frame is read as no records, just as
            // tcFixture::Parse leaves sRecords empty then.
            EXPECT_EQ(r.sRecords, reused.frames.empty() ? std::wstring() : f.Records(reused.frames.back())) << sWhat;
        }
    }
}

// The counterpart of the table, with bRecordReferences left at its default. Sense then gives the
// single record Sense1:Sense, without the Sense1:root that the table expects before it, and
// Example is labelled with its own rule and not with More, through which it was reached.
TEST(ParserRules, WithoutRecordReferencesOnlyConsumedNodesAreRecorded)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=Sense,[More],text-beforeendswith:.\nMore=Example"));
    tcNode* pRun = f.Run(L"Sense Example 'Cat.'");
    tsParseMatchInfo info;
    tsNodeEat eat{pRun->GetChild(0), 0};
    ASSERT_TRUE(parser.Parse(eat, parser.m_Rules.FindRule(L"root"), &info));
    // One frame must remain after a match, although the parse went through More and the keyword
    // rule: what they recorded has ended up in the frame read below. The check also guards back().
    ASSERT_EQ(1u, info.frames.size());
    // The reference to the keyword rule starts an empty frame, so the text
    // it eats is labelled with the keyword rule itself.
    EXPECT_EQ(L"Sense1:Sense Example1:Example 'Cat.':text-beforeendswith:.[0+3]", f.Records(info.frames.back()));
}

// The text also names a rule that does not exist. The exact one-element list shows that without a
// root this second problem is not reported.
TEST(ParserRules, RuleSetWithoutRootFailsPreparationWithOneError)
{
    tcFixture f;
    tcParser parser;
    std::vector<std::wstring> asErrors;
    EXPECT_FALSE(f.Load(parser, L"other=Sense, Missing", &asErrors));
    EXPECT_EQ(std::vector<std::wstring>{L"No root rule found"}, asErrors);
}

// The whole list is compared, so an extra, lost or reordered line fails the row. In "root=Sense,
// Example" the blank after the comma belongs to the name: " Example" is looked up and not found,
// although Example is an element of the schema, and the blank shows up in the message.
TEST(ParserRules, PreparationReportsEveryUnresolvedName)
{
    const struct
    {
        const wchar_t* sRules;
        // Lines of the loader come first, then those of the preparation, as tcFixture::Load joins
        // them. The last row expects both missing names because each stands in a rule of its own,
        // whereas in "Missing1|Missing2" they are alternatives of the same rule and only the first
        // is reported.
        std::vector<std::wstring> asErrors;
    } aCases[] = {
        {L"root=Sense, Example", {L"Invalid user-rule name, rule not found: Example"}},
        {L"root=[]", {L"Invalid user-rule name, rule not found:"}},
        {L"root=[", {L"Invalid user-rule name, rule not found:["}},
        {L"root=elem:Sense>Missing,Example", {L"ERROR:MatchRuleKids not found:Missing"}},
        {L"root=anynodeexcept:Missing", {L"AnyNodeExcept:Rule not found"}},
        {L"root=hasparent:Missing", {L"Invalid user-rule name, rule not found:hasparent:Missing"}},
        // Alternatives stop preparing at the first one that fails.
        {L"root=Missing1|Missing2", {L"Invalid user-rule name, rule not found:Missing1"}},
        {L"root=A\nA=B|C\nB=Missing1\nC=Missing2",
         {L"Invalid user-rule name, rule not found:Missing1", L"Invalid user-rule name, rule not found:Missing2"}},
    };
    for (const auto& c : aCases)
    {
        tcFixture f;
        tcParser parser;
        std::vector<std::wstring> asErrors;
        // Load prepares the graph even when the text itself did not load, and answers true only if
        // both steps did.
        EXPECT_FALSE(f.Load(parser, c.sRules, &asErrors)) << c.sRules;
        EXPECT_EQ(c.asErrors, asErrors) << c.sRules;
    }
}

// A failed preparation does not block parsing. What was resolved keeps working, and an unresolved
// part counts as an item that does not match: "Sense|Missing" matches Sense by its first
// alternative, and on Example both alternatives fail.
TEST(ParserRules, UnresolvedPartsOfAFailedGraphSimplyDoNotMatch)
{
    const struct
    {
        const wchar_t* sRules;
        const wchar_t* sRun;
        bool bMatch;
    } aCases[] = {
        {L"root=Sense|Missing", L"Sense", true},
        {L"root=Sense|Missing", L"Example", false},
        // Preparing stopped at the failed alternative, so the one after it
        // stays unresolved too.
        {L"root=Missing|Sense", L"Sense", false},
        {L"root=elem:Sense>Missing", L"Sense", false},
    };
    for (const auto& c : aCases)
    {
        tcFixture f;
        tcParser parser;
        // The failure is wanted here, and the parse below runs on the graph in the state it leaves
        // behind.
        EXPECT_FALSE(f.Load(parser, c.sRules)) << c.sRules;
        EXPECT_EQ(c.bMatch, f.Parse(parser, f.Run(c.sRun)).bMatch) << c.sRules << L" on " << c.sRun;
    }
}

// Four calls that Parse must refuse: a cursor without a node, a null rule, a name that is not
// found, and a rule without a condition.
TEST(ParserRules, ParseWithoutStartRuleOrConditionIsFalseAndLeavesFramesAlone)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=Sense"));
    // Added after Load, so the preparation has not seen this rule. It can be passed to Parse
    // directly but has nothing to match with.
    tsParserRule* pEmpty = parser.m_Rules.AddRule(L"empty", nullptr);
    tcNode* pRun = f.Run(L"Sense");
    tsParseMatchInfo info;
    // Left as constructed and not set to any node of the run, while the rule passed with it is a
    // good one. The calls after it turn this round: good cursor, unusable rule.
    tsNodeEat none;
    EXPECT_FALSE(parser.Parse(none, parser.m_Rules.FindRule(L"root"), &info));
    tsNodeEat eat{pRun->GetChild(0), 0};
    EXPECT_FALSE(parser.Parse(eat, nullptr, &info));
    // FindRule gives null for an unknown name, so callers may pass its result on without checking
    // it first.
    EXPECT_FALSE(parser.Parse(eat, parser.m_Rules.FindRule(L"missing"), &info));
    EXPECT_FALSE(parser.Parse(eat, pEmpty, &info));
    // All four calls share this info, so one check proves that none of them opened a frame.
    EXPECT_TRUE(info.frames.empty());
    // The same cursor went through three refused calls and must still be at its start.
    EXPECT_EQ(pRun->GetChild(0), eat.pNode);
}

// The three names looked up after clearing stand for the three sources of rules: root from the
// text, Sense from the schema's elements, nil from the built-in ones. After ClearRules not even
// nil resolves until a load adds it again.
TEST(ParserRules, ClearRulesForgetsRulesAndActions)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=Sense\naction:Sense=InsertParent,Subentry"));
    EXPECT_FALSE(parser.m_Rules.m_Actions.empty());
    EXPECT_TRUE(parser.m_Rules.ClearRules());
    EXPECT_EQ(nullptr, parser.m_Rules.FindRule(L"root"));
    EXPECT_EQ(nullptr, parser.m_Rules.FindRule(L"Sense"));
    EXPECT_EQ(nullptr, parser.m_Rules.FindRule(L"nil"));
    EXPECT_TRUE(parser.m_Rules.m_apRules.empty());
    EXPECT_TRUE(parser.m_Rules.m_Actions.empty());
}

TEST(ParserRules, ChildRuleWithoutConditionFailsItsItem)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=elem:Sense>Kids\nKids=TE"));
    // The rule the child name reaches loses its condition after preparing.
    tsParserRule* pKids = parser.m_Rules.FindRule(L"Kids");
    // The pointer must be set to null after the delete, or the parse below would follow it into
    // freed memory.
    delete pKids->pCondition;
    pKids->pCondition = nullptr;
    tcNode* pRun = f.Run(L"Sense(TE)");
    tsNodeEat eat{pRun->GetChild(0), 0};
    // The Sense item itself would match, and its child TE fits the rule as it was loaded, so only
    // the lost condition can make this false. A child rule without a condition is thus a failure,
    // not "no demand on the children".
    EXPECT_FALSE(parser.Parse(eat, parser.m_Rules.FindRule(L"root"), nullptr));
}

TEST(ParserRules, AnyNodeExceptConsumesWhatTheExcludedRuleDoesNotMatch)
{
    tcFixture f;
    tcParser parser;
    // Two items, so a match needs two nodes that are not an Example, and the second item shows
    // that the first has moved the cursor.
    ASSERT_TRUE(f.Load(parser, L"root=anynodeexcept:Example,anynodeexcept:Example"));
    // Text nodes count as nodes here: Sense goes to the first item and 'x' to the second.
    EXPECT_TRUE(f.Parse(parser, f.Run(L"Sense 'x'")).bMatch);
    // The first item takes Sense1. The second finds the excluded rule matching at Example1 and
    // fails, and trying that rule must not move the cursor past the node.
    const tsOutcome o = f.Parse(parser, f.Run(L"Sense Example"));
    EXPECT_FALSE(o.bMatch);
    EXPECT_EQ(L"Example1", o.sCursor);
}
