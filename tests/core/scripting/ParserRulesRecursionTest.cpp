// Rules that come back to themselves: a rule re-entered at the cursor where
// it is already being tried fails instead of recursing for ever, nesting is
// capped, and repetition that consumes still works.
#include "ParserRulesTestSupport.h"

#include <gtest/gtest.h>

using qparser::tcFixture;
using qparser::tsOutcome;

namespace
{
std::wstring Senses(int n)
{
    std::wstring s;
    for (int i = 0; i < n; ++i)
        s += L"Sense ";
    return s + L"Example";
}
} // namespace

TEST(ParserRecursion, RulesReenteredWithoutConsumingEnd)
{
    const struct
    {
        const wchar_t* sRules;
        bool bMatch;
        const wchar_t* sCursor;
    } aCases[] = {
        // The inner reference fails, the optional around it answers true.
        {L"root=A\nA=[A]", true, L"Sense1"},
        {L"root=A\nA=A", false, L"Sense1"},
        {L"root=[root]", true, L"Sense1"},
        {L"root=A\nA=B\nB=A", false, L"Sense1"},
        {L"root=A\nA=B|Sense\nB=A", true, L"Sense2"},
        // A zero-width item before the self-reference.
        {L"root=X\nX=_isfirst,X", false, L"Sense1"},
        {L"root=X\nX=_isempty,[X],Sense", true, L"Sense2"},
        {L"root=X\nX=true,X", false, L"Sense1"},
        // Back to the start rule itself.
        {L"root=A\nA=root", false, L"Sense1"},
        // An excluded rule that excludes itself.
        {L"root=X\nX=anynodeexcept:X", true, L"Sense2"},
    };
    for (const auto& c : aCases)
    {
        tcFixture f;
        tcParser parser;
        ASSERT_TRUE(f.Load(parser, c.sRules)) << c.sRules;
        const tsOutcome o = f.Parse(parser, f.Run(L"Sense Sense"));
        EXPECT_EQ(c.bMatch, o.bMatch) << c.sRules;
        EXPECT_EQ(c.sCursor, o.sCursor) << c.sRules;
        // The path is left empty: the next parse works as before, also
        // without match info (the filter's way).
        const tsOutcome again = f.Parse(parser, f.Run(L"Sense Sense"));
        EXPECT_EQ(c.bMatch, again.bMatch) << c.sRules;
        tcNode* pRun = f.Run(L"Sense Sense");
        tsNodeEat eat{pRun->GetChild(0), 0};
        EXPECT_EQ(c.bMatch, parser.Parse(eat, parser.m_Rules.FindRule(L"root"), nullptr)) << c.sRules;
    }
}

TEST(ParserRecursion, RepetitionConsumesLongRuns)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=Sense,[MoreSenses],Example\nMoreSenses=Sense,[MoreSenses]"));
    tcNode* pRun = f.Run(Senses(3000));
    for (tsParseMatchInfo* pInfo : {static_cast<tsParseMatchInfo*>(nullptr), new tsParseMatchInfo})
    {
        tsNodeEat eat{pRun->GetChild(0), 0};
        EXPECT_TRUE(parser.Parse(eat, parser.m_Rules.FindRule(L"root"), pInfo));
        EXPECT_EQ(nullptr, eat.pNode);
        if (pInfo)
        {
            EXPECT_EQ(3001u, pInfo->frames.back().size());
            delete pInfo;
        }
    }
}

TEST(ParserRecursion, NestingDeeperThanTheCapFailsTheWholeParse)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=Sense,[MoreSenses]\nMoreSenses=Sense,[MoreSenses]"));
    tcNode* pLong = f.Run(Senses(kParserMaxNesting + 10));
    tsParseMatchInfo info;
    tsNodeEat eat{pLong->GetChild(0), 0};
    // Without the cap the optional would hide the failed reference and the
    // parse would report a match that stopped half-way.
    EXPECT_FALSE(parser.Parse(eat, parser.m_Rules.FindRule(L"root"), &info));
    // The next parse starts afresh.
    tcNode* pShort = f.Run(Senses(5));
    tsNodeEat eat2{pShort->GetChild(0), 0};
    EXPECT_TRUE(parser.Parse(eat2, parser.m_Rules.FindRule(L"root"), nullptr));
}

TEST(ParserRecursion, ChildRulesNestedDeeperThanTheCapFail)
{
    tcFixture f;
    tcParser parser;
    ASSERT_TRUE(f.Load(parser, L"root=elem:Sense>Kids\nKids=elem:Sense>Kids|nil"));
    auto nested = [&](int nDepth) {
        f.apHolders.emplace_back(f.Element(f.pEntry));
        tcNode* p = f.apHolders.back().get();
        for (int i = 0; i < nDepth; ++i)
        {
            tcNode* pChild = f.Element(f.pSense);
            p->AddChildLast(pChild);
            p = pChild;
        }
        return f.apHolders.back().get();
    };
    tcNode* pShallow = nested(100);
    tsNodeEat eat{pShallow->GetChild(0), 0};
    EXPECT_TRUE(parser.Parse(eat, parser.m_Rules.FindRule(L"root"), nullptr));
    tcNode* pDeep = nested(kParserMaxNesting + 10);
    tsNodeEat eatDeep{pDeep->GetChild(0), 0};
    EXPECT_FALSE(parser.Parse(eatDeep, parser.m_Rules.FindRule(L"root"), nullptr));
}
