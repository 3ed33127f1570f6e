// The pass that skips nodes where the root rule cannot begin: which element
// types a rule can begin with (and when the answer must be "anywhere"), and
// that the skipping pass finds exactly the nodes of the plain one, with the
// records a parse of their own makes.
#include "ParserRulesTestSupport.h"

#include "model/vkElement.h"
#include "filters/vkFilterParser.h"
#include "filters/vkParserConditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

using qparser::tcFixture;

namespace
{
bool LoadForStart(tcFixture& f, tcFilterParser& filter, const wchar_t* sRules)
{
    filter.m_Parser.m_Rules.ClearRules();
    filter.IMPORTANTOnRulesLoaded();
    tcParserRulesLoader loader;
    loader.LoadRulesFromMultiLineString(&filter.m_Parser.m_Rules, sRules, &f.doc);
    std::vector<std::wstring> asErrors;
    const bool bPrepared = filter.m_Parser.PrepParseGraph(asErrors);
    filter.IMPORTANTOnRulesLoaded();
    return bPrepared;
}

// The root rule's start types, sorted and joined by blanks; "all" when it
// may begin anywhere.
std::wstring StartsOf(const tcFilterParser& filter)
{
    std::vector<const tcElement*> ap;
    if (!tParserRuleStartElements(filter.m_Parser.m_Rules.FindRule(L"root"), ap))
        return L"all";
    std::vector<std::wstring> as;
    for (const tcElement* p : ap)
        as.push_back(p->GetName());
    std::sort(as.begin(), as.end());
    std::wstring s;
    for (const std::wstring& sName : as)
        s += (s.empty() ? L"" : L" ") + sName;
    return s.empty() ? L"none" : s;
}

const wchar_t* const kStartRuns[] = {
    L"Sense Example Note",
    L"Note(Sense(TE Example) 'abc') Example",
    L"'ab' Sense('a' TE) Sense{x}(Example Note)",
    L"Example(Sense Sense(Note)) Note 'x'",
    L"Sense(Sense(Sense Example)) TE(Example)",
    L"Subentry(Definition 'ab' Sense Note) '' Example(TE)",
};

// The skipping pass against the plain one on every run: same answer, same
// nodes in the same order.
void ExpectSamePasses(tcFixture& f, tcFilterParser& filter, tcFilterParserStartTest& start, const std::wstring& sWhat)
{
    for (const wchar_t* sRun : kStartRuns)
    {
        tcNode* pEntry = f.Run(sRun);
        std::vector<tcNode*> apPlain{nullptr}, apStart{nullptr};
        const bool bPlain = filter.PassNodes(pEntry, apPlain);
        const bool bStart = start.PassNodes(filter, pEntry, apStart);
        EXPECT_EQ(bPlain, bStart) << sWhat << " on " << sRun;
        std::wstring sPlain, sStart;
        for (tcNode* p : apPlain)
            sPlain += f.Name(p) + L" ";
        for (tcNode* p : apStart)
            sStart += f.Name(p) + L" ";
        EXPECT_EQ(sPlain, sStart) << sWhat << " on " << sRun;

        // The pass that keeps each node's records: the same nodes, and the
        // records a parse of its own at the node makes. Only the filters
        // whose match is the root rule's parse give records.
        const tsParserRule* pRoot = filter.m_Parser.m_Rules.FindRule(L"root");
        const bool bRecords = pRoot && (typeid(filter) == typeid(tcFilterParser) ||
                                        !static_cast<tcFilterParserNode&>(filter).m_bNegate);
        std::vector<tcNode*> apMatched{nullptr};
        std::wstring sMatched, sKept, sFresh;
        tsParseMatchInfo info;
        const bool bMatched = start.PassMatches(filter, pRoot, pEntry, apMatched, info,
                                                [&](tcNode* p, tsParseMatchInfo* pInfo) {
                                                    EXPECT_EQ(p, apMatched.back());
                                                    EXPECT_EQ(bRecords, pInfo != nullptr) << sWhat;
                                                    if (!pInfo)
                                                        return;
                                                    sKept += f.Records(pInfo->frames.back()) + L"|";
                                                    tsParseMatchInfo fresh;
                                                    tsNodeEat eat;
                                                    eat.pNode = p;
                                                    EXPECT_TRUE(filter.m_Parser.Parse(eat, pRoot, &fresh));
                                                    sFresh += f.Records(fresh.frames.back()) + L"|";
                                                });
        for (tcNode* p : apMatched)
            sMatched += f.Name(p) + L" ";
        EXPECT_EQ(bPlain, bMatched) << sWhat << " on " << sRun;
        EXPECT_EQ(sPlain, sMatched) << sWhat << " on " << sRun;
        EXPECT_EQ(sFresh, sKept) << sWhat << " on " << sRun;
    }
}
} // namespace

TEST(FilterParserStart, StartTypesAndSkippingPassAgreeWithEveryNodeParsed)
{
    const struct
    {
        const wchar_t* sRules;
        const wchar_t* sStarts;
    } aCases[] = {
        {L"root=Sense", L"Sense"},
        {L"root=elem:Sense,Example", L"Sense"},
        {L"root=Sense,Example|Note", L"Note Sense"},
        {L"root=Note,textnode|Sense,text-startswith:a", L"Note Sense"},
        {L"root=Sense>kids\nkids=[TE],Example", L"Sense"},
        // Groups are rules of their own, reached through references.
        {L"root=group,Note\ngroup=Sense|Example>kids\nkids=TE", L"Example Sense"},
        {L"root=rule:outer\nouter=inner|TE\ninner=elem:Note,Example", L"Note TE"},
        // Repeated starts: a rule that comes back to itself after a node.
        {L"root=list\nlist=Sense,list|Sense", L"Sense"},
        {L"root=false", L"none"},
        // Optional or empty starts let the next item begin.
        {L"root=[Sense],Example", L"all"},
        {L"root=[elem:Sense],Example", L"all"},
        {L"root=elem:Missing,Sense", L"all"},
        {L"root=Sense|[Note]", L"all"},
        // Wildcards, text tests and tests that consume nothing.
        {L"root=anyelem,Example", L"all"},
        {L"root=anynode", L"all"},
        {L"root=Sense|anynode", L"all"},
        {L"root=nonfinalnode,Note", L"all"},
        {L"root=textnode", L"all"},
        {L"root=textnode:ab", L"all"},
        {L"root=text-startswith:a", L"all"},
        {L"root=text-matchregex:b+", L"all"},
        {L"root=true", L"all"},
        {L"root=nil", L"all"},
        {L"root=hasparent:Sense", L"all"},
        {L"root=attr-matchstr:Sense/label/x,Sense", L"all"},
        {L"root=anynodeexcept:Sense", L"all"},
        // Left recursion: the rule begins with itself.
        {L"root=root,Sense|Example", L"all"},
        {L"root=a\na=b|Sense\nb=a,Note", L"all"},
    };
    for (const auto& c : aCases)
    {
        tcFixture f;
        tcFilterParser plain;
        tcFilterParserNode typed, negated;
        ASSERT_TRUE(LoadForStart(f, plain, c.sRules)) << c.sRules;
        ASSERT_TRUE(LoadForStart(f, typed, c.sRules)) << c.sRules;
        ASSERT_TRUE(LoadForStart(f, negated, c.sRules)) << c.sRules;
        typed.m_pElement = f.pSense;
        negated.m_pElement = f.pSense;
        negated.m_bNegate = true;
        EXPECT_EQ(c.sStarts, StartsOf(plain)) << c.sRules;
        tcFilterParserStartTest start;
        ExpectSamePasses(f, plain, start, c.sRules);
        ExpectSamePasses(f, typed, start, std::wstring(c.sRules) + L" (typed)");
        ExpectSamePasses(f, negated, start, std::wstring(c.sRules) + L" (negated)");
    }
}

TEST(FilterParserStart, FollowsReloadedRulesAndNegation)
{
    tcFixture f;
    tcFilterParserNode filter;
    tcFilterParserStartTest start;
    for (const wchar_t* sRules : {L"root=Sense", L"root=Note|Example", L"root=anynode", L"root=Example"})
    {
        ASSERT_TRUE(LoadForStart(f, filter, sRules));
        ExpectSamePasses(f, filter, start, sRules);
        filter.m_bNegate = true;
        ExpectSamePasses(f, filter, start, std::wstring(sRules) + L" (negated)");
        filter.m_bNegate = false;
    }
    // Rules added after a pass, without a reload.
    ASSERT_TRUE(LoadForStart(f, filter, L"root=Sense"));
    ExpectSamePasses(f, filter, start, L"before");
    tcParserRulesLoader more;
    more.LoadRulesFromMultiLineString(&filter.m_Parser.m_Rules, L"root=Note", &f.doc);
    std::vector<std::wstring> asErrors;
    ASSERT_TRUE(filter.m_Parser.PrepParseGraph(asErrors));
    filter.IMPORTANTOnRulesLoaded();
    ExpectSamePasses(f, filter, start, L"after");
}
