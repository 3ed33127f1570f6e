/*
 * Checks the bookkeeping that the output generator does while styles, paragraphs, tables and
 * chunks open and close. The tests call the generator directly and compare its public stacks and
 * counters after each step. Where the order of calls matters they use the recording generator,
 * whose joined log also shows the calls that one method makes to others. Styles go in by address
 * and have to be closed in the reverse order of opening.
 */
#include "export/vkOutputGenerator.h"
#include "model/vkStyle.h"
#include "vkRecordingGenerator.h"

#include <gtest/gtest.h>

namespace
{
tcStyle Style(int nB, int nI, const wchar_t* sColour = L"")
{
    tcStyle s;
    s.nB = nB;
    s.nI = nI;
    s.sColourF = sColour;
    return s;
}
}

TEST(OutputGenerator, SwitchesResolveAgainstTheEnclosingStyle)
{
    struct tsCase
    {
        int nOuterB; // -99: no enclosing style
        int nInnerB;
        bool bExpected;
    };
    const tsCase aCases[] = {
        {-99, STYLE_INVERT, false}, {-99, STYLE_INHERIT, false}, {-99, STYLE_ON, true},
        {STYLE_ON, STYLE_INVERT, false}, {STYLE_ON, STYLE_INHERIT, true}, {STYLE_ON, STYLE_OFF, false},
        {STYLE_OFF, STYLE_INVERT, true}, {STYLE_OFF, STYLE_INHERIT, false},
    };
    for (const tsCase& c : aCases)
    {
        tcOutputGenerator g;
        tcStyle outer = Style(c.nOuterB, c.nOuterB);
        tcStyle inner = Style(c.nInnerB, c.nInnerB);
        // With -99 the inner style stands alone and resolves against "off", so both invert and
        // inherit give false. Under STYLE_ON the two part: invert gives false, inherit gives true.
        if (c.nOuterB != -99)
            g.BeginStyle(&outer, false);
        g.BeginStyle(&inner, false);
        // The bold stack gets one entry per open style, even for a style that only inherits,
        // unlike the colour stack, which skips styles without a colour.
        ASSERT_EQ(g.m_abBold.size(), g.m_apStyles.size());
        EXPECT_EQ(g.m_abBold.back(), c.bExpected) << c.nOuterB << "/" << c.nInnerB;
        EXPECT_EQ(g.m_abItalic.back(), c.bExpected) << c.nOuterB << "/" << c.nInnerB;
    }
}

TEST(OutputGenerator, EndStyleClosesOnlyTheInnermostStyle)
{
    tcOutputGenerator g;
    tcStyle a = Style(STYLE_ON, STYLE_OFF, L"FF0000"), b = Style(STYLE_INHERIT, STYLE_ON);
    g.EndStyle(&a, false); // empty stacks: nothing
    g.BeginStyle(&a, false);
    g.BeginStyle(&b, false);
    EXPECT_EQ(g.m_asColourF.size(), 1u); // b has no colour
    g.EndStyle(&a, false);                // not the innermost
    EXPECT_EQ(g.m_apStyles.size(), 2u);
    g.EndStyle(&b, false);
    EXPECT_EQ(g.m_asColourF.size(), 1u);
    // What is on top again is a's own entry, bold on and italic off, although b had italic on.
    EXPECT_TRUE(g.m_abBold.back());
    EXPECT_FALSE(g.m_abItalic.back());
    g.EndStyle(&a, false);
    EXPECT_TRUE(g.m_apStyles.empty());
    EXPECT_TRUE(g.m_asColourF.empty());
    EXPECT_TRUE(g.m_abBold.empty() && g.m_abItalic.empty());
}

TEST(OutputGenerator, ParagraphStyleClosesOpenStylesAndCallsParagraphEOnce)
{
    qtest::tcRecordingGenerator g;
    tcStyleElement outer, inner;
    tcStyle para;
    para.bParagraph = true;
    para.fIndentNested = 5.0f;
    g.BeginStyle(&outer, false);
    g.BeginStyle(&inner, false);
    g.Clear();
    g.ParagraphB(&para, 0);
    // The log shows the nesting: both character styles end inside ParagraphB, and ParagraphE
    // follows once after them, not once per style.
    EXPECT_EQ(g.Joined(), L"ParagraphB(style,0)|EndStyle(?,false)|EndStyle(?,false)|ParagraphE(?)");
    EXPECT_TRUE(g.m_apStyles.empty());
    EXPECT_FLOAT_EQ(g.m_fNestedIndent, 5.0f); // the forced close leaves the indent
    EXPECT_FALSE(g.m_bClosingStyles);
    g.ParagraphE(&para);
    EXPECT_FLOAT_EQ(g.m_fNestedIndent, 0.0f);

    // Inside a table nothing is closed; a zero or negative indent changes
    // nothing.
    g.BeginStyle(&outer, false);
    // The open table is what keeps outer on the stack through the next ParagraphB.
    g.TableB(nullptr, 2);
    para.fIndentNested = -1.0f;
    g.ParagraphB(&para, 0);
    EXPECT_EQ(g.m_apStyles.size(), 1u);
    EXPECT_FLOAT_EQ(g.m_fNestedIndent, 0.0f);
    g.TableE(nullptr);
    g.TableE(nullptr); // no open table: nothing
    EXPECT_TRUE(g.m_anTableColumns.empty());

    // A style that is no paragraph style does nothing.
    tcStyle plain;
    g.ParagraphB(&plain, 0);
    EXPECT_EQ(g.m_apStyles.size(), 1u);
}

TEST(OutputGenerator, BaseStateOperations)
{
    qtest::tcRecordingGenerator g;
    g.BeginChunks();
    g.BeginChunks();
    g.EndChunks();
    // Two begins and one end leave a depth of 1, which InitGenerator below puts back to 0.
    EXPECT_EQ(g.m_nChunkDepth, 1);
    g.ArticleBegin(true);
    EXPECT_TRUE(g.m_bRTLArticle);
    g.SetDoc(nullptr);
    EXPECT_FALSE(g.m_bRTLArticle);
    g.InitGenerator(nullptr);
    EXPECT_EQ(g.m_nChunkDepth, 0);
    g.Clear();
    g.WriteReferenceSeparator(L", ");
    EXPECT_EQ(g.Joined(), L"WriteReferenceSeparator(, )|WriteStr(, )");
}
