/*
 * Checks the RTF text that the generator produces, from single characters and inline markup
 * through the font, colour and style tables to whole paragraphs, tables and direction runs. The
 * tests write into a memory stream and compare its bytes, or read the generator's tables directly.
 * WriteHeader(false) only numbers the styles and fills the tables, while PostWriteHeader writes
 * the header out; tests that use character styles therefore call WriteHeader first and still see
 * just the body text. The fixture's style set takes the numbers 500 to 502, so a further style
 * made by a test starts at 503.
 */
#include "export/vkExportFormatted.h"
#include "export/vkRTFGenerator.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <string>

using qtest::tcExportFixture;

namespace
{
// A generator writing into memory, bound to the fixture's document.
struct tcGen
{
    // The generator is given the address of this fixture's document, so f is declared first and
    // destroyed last.
    tcExportFixture f;
    tcRTFGenerator g;
    wxMemoryOutputStream out;
    explicit tcGen(const tsRTFOptions& options = tsRTFOptions())
    {
        g.SetRTFOptions(options);
        // out is declared after g, but by the time this body runs both are built, so its address
        // can be handed over here.
        g.InitGenerator(&out);
        g.SetDoc(&f.doc);
    }
    // Copies what has been written so far and leaves the stream as it is, so a test may call it
    // more than once, as the last one does.
    std::string Text()
    {
        const size_t n = static_cast<size_t>(out.GetLength());
        std::string s(n, '\0');
        if (n)
            out.CopyTo(&s[0], n);
        return s;
    }
};

bool Contains(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

std::string Escaped(wchar_t c)
{
    std::string s;
    RTFEscapeChar(s, c);
    return s;
}
}

TEST(RTFText, CharactersAreEscapedForTheCodePage)
{
    struct tsCase
    {
        wchar_t c;
        const char* sOut;
    };
    const tsCase aCases[] = {
        {L'a', "a"},
        {L'{', "\\{"},
        {L'}', "\\}"},
        {L'\\', "\\\\"},
        // Readers skip raw control characters: breaks and tabs become
        // control words, the others hex escapes.
        {L'\n', "\\line "},
        {L'\r', "\\line "},
        {L'\t', "\\tab "},
        {L'\x01', "\\'01"},
        {L'\x0B', "\\'0b"},
        {L'\x1F', "\\'1f"},
        {L'\x7F', "\\'7f"},
        {L'\x80', "\\u128 ?"},
        {L'\u00E9', "\\u233 ?"},
        {L'\u20AC', "\\u8364 ?"},
        {L'\uFEFF', "\\u-257 ?"},
        {L'\uFFFF', "\\u-1 ?"},
        // Above U+FFFF: the two escapes of the surrogate pair D83D DE00.
        {static_cast<wchar_t>(0x1F600), "\\u-10179 ?\\u-8704 ?"},
        {static_cast<wchar_t>(0x10000), "\\u-10240 ?\\u-9216 ?"},
        {static_cast<wchar_t>(0x10FFFF), "\\u-9217 ?\\u-8193 ?"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(Escaped(c.c), c.sOut) << static_cast<unsigned>(c.c);
    // Runs through the codes 1 to 7F, so a control character missing from the table above is
    // caught as well.
    for (wchar_t c = 1; c < 0x80; ++c)
    {
        const std::string s = Escaped(c);
        EXPECT_EQ(std::count_if(s.begin(), s.end(), [](unsigned char b) { return b < 0x20 || b == 0x7F; }), 0)
            << static_cast<unsigned>(c);
    }
}

TEST(RTFText, InlineMarkupIsTranslated)
{
    struct tsCase
    {
        const wchar_t* sIn;
        // The state of the text around the string. %i and %b switch against it, so in bold text
        // "%bx%b" becomes a \b0 group, while %B means bold in either case.
        bool bItalic, bBold;
        const char* sOut;
    };
    // Codes that are not known stay as they are ("%q", a "%" at the end), and "%%" gives one
    // percent sign. RTF groups can only nest, so ending an outer run means closing the inner
    // groups too and opening them again: in "%Bbold %Iboth%B italic%I" the second %B closes both
    // groups and a new \i group carries on. For "%B%bx%B" the reopened %b run has no text left,
    // which gives the empty "{\b }".
    const tsCase aCases[] = {
        {L"%bx%b", false, true, "{\\b0 x}"},
        {L"%bx%b", false, false, "{\\b x}"},
        {L"%ix%i", true, false, "{\\i0 x}"},
        {L"%ix%i", false, false, "{\\i x}"},
        {L"%Bx%B", false, true, "{\\b x}"},
        {L"a%nb", false, false, "a\\line b"},
        // A line break in the value is one break whichever convention it
        // follows; CR LF is one, LF CR two.
        {L"line\nbreak", false, false, "line\\line break"},
        {L"line\r\nbreak", false, false, "line\\line break"},
        {L"line\rbreak", false, false, "line\\line break"},
        {L"a\r\r\nb\n\rc", false, false, "a\\line \\line b\\line \\line c"},
        {L"a\r", false, false, "a\\line "},
        {L"a\r%nb", false, false, "a\\line \\line b"},
        {L"%Ba\tb%B", false, false, "{\\b a\\tab b}"},
        {L"50%", false, false, "50%"},
        {L"%q", false, false, "%q"},
        {L"100%%", false, false, "100%"},
        {L"%{x%}", false, false, "%\\{x%\\}"},
        {L"a\\b", false, false, "a\\\\b"},
        // Runs still open at the end close there; %b and %B toggle apart.
        {L"%Bx", false, false, "{\\b x}"},
        {L"%B%bx%B", false, false, "{\\b {\\b x}}{\\b }"},
        // A run closed before a later one ends only its own group: the
        // later run goes on in a group of its own.
        {L"%Bbold %Iboth%B italic%I", false, false, "{\\b bold {\\i both}}{\\i  italic}"},
        {L"%Ba%Ib%uc%Bd%Ie%u", false, false, "{\\b a{\\i b{\\ul c}}}{\\i {\\ul d}}{\\ul e}"},
        {L"%uu%u%kk%k%rr%r%ll%l%ss%s", false, false, "{\\ul u}{\\strike k}{\\super r}{\\sub l}{\\scaps s}"},
        {L"caf\u00E9", false, false, "caf\\u233 ?"},
        {L"", false, false, ""},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(RTFTranslateMarkup(c.sIn, c.bItalic, c.bBold), c.sOut) << c.sIn;
    EXPECT_EQ(RTFTranslateMarkup(nullptr, false, false), "");
}

TEST(RTFText, WriteStrWritesTheLengthItIsGiven)
{
    struct tsCase
    {
        const wchar_t* sIn;
        unsigned n;
        const char* sOut;
    };
    // A "%" cut from its code by the length stays a percent sign.
    // A CR cut from its LF by the length is a break of its own.
    for (const tsCase& c : {tsCase{L"abcdef", 3, "abc"}, tsCase{L"ab%bcd", 3, "ab%"}, tsCase{L"ab", 0, ""},
                            tsCase{L"a\0b", 3, "a"}, tsCase{L"a\r\nb", 2, "a\\line "}})
    {
        tcGen t;
        t.g.WriteStr(c.sIn, c.n);
        EXPECT_EQ(t.Text(), c.sOut) << c.sIn;
    }
}

TEST(RTFText, MarkupFollowsTheBoldOfTheOpenStyle)
{
    tcGen t;
    tcStyle bold;
    bold.nB = STYLE_ON;
    t.g.WriteHeader(false);
    t.g.BeginStyle(&bold, false);
    // The string has five characters. The generator passes on the bold of the style opened above,
    // so the run is written as \b0; the second brace expected below is the one from EndStyle.
    t.g.WriteStr(L"%bx%b", 5);
    t.g.EndStyle(&bold, false);
    EXPECT_TRUE(Contains(t.Text(), "{\\b0 x}}")) << t.Text();
}

TEST(RTFTables, StylesOfTheStyleSetAreNumberedFrom500)
{
    tcGen t;
    t.g.WriteHeader(false);
    // The three tables below are indexed by position in the style set, and the RTF number is 500
    // plus that index. The "@" of a style's name is written as "__" in the stylesheet.
    ASSERT_EQ(t.g.m_asStyleOpen.size(), 3u);
    // Entry (nothing set), Sense (nothing set), Entry@LemmaSign (bold).
    EXPECT_EQ(t.g.m_asStyleOpen[0], L"{\\cs500 ");
    EXPECT_EQ(t.g.m_asStyleSheet[0], L"{\\*\\cs500 \\additive Entry;}\n");
    EXPECT_EQ(t.g.m_asStyleOpen[2], L"{\\cs502\\b ");
    EXPECT_EQ(t.g.m_asStyleSheet[2], L"{\\*\\cs502 \\additive \\b Entry__LemmaSign;}\n");
    // Holds the number given out last, not the next free one; the style added below gets 503.
    EXPECT_EQ(t.g.m_nNextStyle, 502);
    // IndexStyle answers the position, here 1, whereas AddRTFStyle answers the RTF number.
    EXPECT_EQ(t.g.IndexStyle(t.f.pStyles->GetStyle(1)), 1);
    tcStyle plain;
    // A style with neither element nor attribute has no name of its own and is listed as
    // "stylenoelement".
    EXPECT_EQ(t.g.AddRTFStyle(&plain, nullptr, nullptr), 503);
    EXPECT_EQ(t.g.m_asStyleSheet[3], L"{\\*\\cs503 \\additive stylenoelement;}\n");
}

TEST(RTFTables, ParagraphStylesBecomeRTFParagraphStyles)
{
    tsRTFOptions o;
    o.bGenerateParagraphStyles = true;
    tcGen t(o);
    // Has to be set before WriteHeader, which decides there between \s and \cs. Both kinds share
    // one run of numbers, so the character style after it is 502.
    t.f.pStyles->GetStyle(1)->bParagraph = true; // Sense, number 501
    t.g.WriteHeader(false);
    EXPECT_EQ(t.g.m_asStyleOpen[0], L"{\\s500 ");
    EXPECT_EQ(t.g.m_asStyleOpen[1].rfind(L"{\\s501", 0), 0u);
    EXPECT_EQ(t.g.m_asStyleSheet[1].rfind(L"{\\*\\s501 \\additive ", 0), 0u);
    EXPECT_EQ(t.g.m_asStyleOpen[2].rfind(L"{\\cs502", 0), 0u);
    // The paragraph names its style.
    t.g.ParagraphB(t.f.pStyles->GetStyle(1), 0);
    // \pard and \plain reset the paragraph and the text formatting, so the style number has to
    // come after them.
    EXPECT_TRUE(Contains(t.Text(), "\\par\\pard\\plain \\s501\\sb0")) << t.Text();
}

TEST(RTFTables, StyleFormatWords)
{
    tsRTFOptions o;
    o.bColours = true;
    // \fs counts in half points: 10 * 1.5 = 15 points gives \fs30.
    o.fFontScale = 1.5f;
    tcGen t(o);
    tcStyle s;
    s.sFont = L"Gentium";
    s.fSize = 10;
    s.nB = STYLE_INVERT;
    s.nI = STYLE_OFF;
    s.nU = STYLE_ON;
    s.nSup = STYLE_ON;
    s.nSC = STYLE_OFF;
    s.nC = STYLE_ON;
    s.sColourF = L"FF0000";
    s.sColourB = L"00FF00";
    // Font and colour have to be entered before the format is asked for, because the words carry
    // their indexes. Arial is font 0, so Gentium becomes 1. Colours count from 1, the entry 0 of
    // an RTF colour table being the automatic colour.
    t.g.IndexFont(&s);
    t.g.IndexColour(&s);
    EXPECT_EQ(t.g.GetStyleFormat(&s), "\\f1\\fs30\\b0\\i0\\ul\\super\\scaps0\\caps\\cf1\\chcbpat2");
    // Inverted inside bold text: nothing; a paragraph's background is left
    // to the paragraph.
    t.g.m_abBold.push_back(true);
    s.bParagraph = true;
    EXPECT_EQ(t.g.GetStyleFormat(&s), "\\f1\\fs30\\i0\\ul\\super\\scaps0\\caps\\cf1");
    EXPECT_EQ(t.g.GetFontIndex(L"Arial"), 0);
    // Asking for an unknown font gives -1 and does not add it.
    EXPECT_EQ(t.g.GetFontIndex(L"Missing"), -1);
}

TEST(RTFTables, ALuaStyleGetsAStyleForEachNewFormatting)
{
    tcGen t;
    tcStyleElement* pSense = static_cast<tcStyleElement*>(t.f.pStyles->GetStyle(1));
    pSense->m_sLuaModifier = L"gCurrentStyle.nB = 1";
    t.g.WriteHeader(false);
    // The changes a script would make are made by hand on a copy. The copy has its own address, so
    // the styles found below must have been matched by their formatting.
    tcStyleElement copy(*pSense);
    copy.nB = STYLE_ON;
    EXPECT_EQ(t.g.AddRTFStyle(&copy, t.f.pSenseElement, nullptr), 503);
    EXPECT_EQ(t.g.m_asStyleSheet.back(), L"{\\*\\cs503 \\additive \\b Sense_lua_1;}\n");
    // The same formatting again finds its style; the first one is kept.
    EXPECT_EQ(t.g.AddRTFStyle(&copy, t.f.pSenseElement, nullptr), 503);
    copy.nB = STYLE_INHERIT;
    // With bold back to inherit the copy looks like the Sense style of the style set again, so its
    // original number 501 is found.
    EXPECT_EQ(t.g.AddRTFStyle(&copy, t.f.pSenseElement, nullptr), 501);
    copy.nI = STYLE_ON;
    EXPECT_EQ(t.g.AddRTFStyle(&copy, t.f.pSenseElement, nullptr), 504);
    EXPECT_EQ(t.g.m_asStyleSheet.back(), L"{\\*\\cs504 \\additive \\i Sense_lua_2;}\n");
}

TEST(RTFTables, StyleNamesAreEscapedInTheStylesheet)
{
    tcGen t;
    // A bare brace in the name would end the entry's group early or open a new one, and a bare
    // backslash would begin a control word.
    t.f.pEntryElement->SetName(L"Entr\u00E9{x}\\");
    t.g.WriteHeader(false);
    EXPECT_EQ(t.g.m_asStyleSheet[0], L"{\\*\\cs500 \\additive Entr\\u233 ?\\{x\\}\\\\;}\n");
}

TEST(RTFHeader, HeaderTablesAndRunningHeaders)
{
    tsRTFOptions o;
    o.bColours = true;
    o.bRunningHeader = true;
    // Element 4 with attribute 1 is the entry's lemma sign, as the style name in the STYLEREF
    // fields below shows.
    o.nRunningHeaderElementID = 4;
    o.nRunningHeaderAttributeID = 1;
    tcGen t(o);
    tcStyle* pLemma = t.f.pStyles->GetStyle(2);
    // The hex pairs 10, 20 and 30 are 16, 32 and 48 in the colour table. This is colour 2 in the
    // style line, because the black of the borders was entered first.
    pLemma->sColourF = L"102030";
    pLemma->sFont = L"Gentium";
    t.g.WriteHeader(false);
    t.g.PostWriteHeader(false);
    const std::string s = t.Text();
    EXPECT_EQ(s.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\n\n{\\fonttbl\n", 0), 0u) << s;
    EXPECT_TRUE(Contains(s, "{\\f0 Arial;}\n{\\f1 Gentium;}\n}\n")) << s;
    // Border colours of the styles count too (black, the default).
    EXPECT_TRUE(Contains(s, "{\\colortbl;\\red0\\green0\\blue0;\n\\red16\\green32\\blue48;\n}")) << s;
    EXPECT_TRUE(Contains(s, "{\\stylesheet\n{\\sa60\\sb60\\ql \\f0\\fs24 \\snext0 Normal;}\n{\\*\\cs500 ")) << s;
    EXPECT_TRUE(Contains(s, "\\additive \\f1\\b\\cf2 Entry__LemmaSign;}\n}\n\\lnbrkrule\n")) << s;
    // The plain STYLEREF picks the first headword of the page and the one with \l the last. The
    // switch's backslash is doubled in the file, since a single one would be read as an RTF
    // control word.
    EXPECT_TRUE(Contains(s, "{\\headerl \\pard\\plain \\tqr\\tx9400 {\\field{\\*\\fldinst STYLEREF "
                            "\"Entry__LemmaSign\"}}\\tab {\\field{\\*\\fldinst STYLEREF \"Entry__LemmaSign\"\\\\l}}"
                            "\\par}\n{\\headerr "))
        << s;
}

TEST(RTFHeader, NoColourWordsWithoutColours)
{
    tcExportFixture f;
    tcStyle* pLemma = f.pStyles->GetStyle(2);
    // Each of the words looked for below needs a source: the text colour for \cf, the background
    // of this character style for \chcbpat, that of the entry's paragraph for \cbpat, and the
    // borders for \brdrcf. Without them the round with colours would fail.
    pLemma->sColourF = L"FF0000";
    pLemma->sColourB = L"00FF00";
    pLemma->BorderL.SetBorderStyle(BORDER_SOLID);
    pLemma->BorderL.SetWidth(10);
    tcStyle* pEntry = f.pStyles->GetStyle(0);
    pEntry->sColourB = L"0000FF";
    pEntry->BorderB.SetBorderStyle(BORDER_DOTTED);
    pEntry->BorderB.SetWidth(10);
    // The first round shows that colours set in the styles leave no trace when the option is off,
    // the second that the same styles do produce each word.
    for (bool bColours : {false, true})
    {
        tsRTFOptions o;
        o.bColours = bColours;
        tcRTFGenerator g;
        g.SetRTFOptions(o);
        wxMemoryOutputStream out;
        tcExportFormatted e;
        e.Init(&out, nullptr, &g);
        e.Export(f.pSection1);
        e.Done();
        std::string s(static_cast<size_t>(out.GetLength()), '\0');
        out.CopyTo(&s[0], s.size());
        for (const char* sWord : {"\\colortbl", "\\cf", "\\chcbpat", "\\cbpat", "\\brdrcf"})
            EXPECT_EQ(Contains(s, sWord), bColours) << sWord << " " << s;
    }
}

TEST(RTFBody, Fragments)
{
    struct tsCase
    {
        const char* sName;
        // Changes the style and the options before the generator exists, since the tcGen
        // constructor hands the options over.
        void (*fSetUp)(tcStyle&, tsRTFOptions&);
        void (*fRun)(tcRTFGenerator&, tcStyle&);
        const char* sExpected; // the whole output
    };
    // Captures nothing, which is what allows it to be stored as a plain function pointer, like the
    // other steps in the table.
    auto paragraph = [](tcRTFGenerator& g, tcStyle& s) { g.ParagraphB(&s, 0); };
    // In the last case a single backslash of the path ends up as four: the field wants it doubled,
    // and each of the two is then escaped for RTF.
    const tsCase aCases[] = {
        {"plain paragraph",
         [](tcStyle& s, tsRTFOptions&) {
             s.bParagraph = true;
             s.eAlignment = ALIGN_LEFT;
         },
         paragraph, "\n\\par\\pard\\plain\\sb0\\sa0\\ql\\pnhang\\li0\\fi0\\ri0 "},
        {"lengths and alignment",
         [](tcStyle& s, tsRTFOptions&) {
             s.bParagraph = true;
             s.eAlignment = ALIGN_CENTER;
             // Lengths lose their fraction, so 60.7 is written as \sb60. fSpaceA supplies \sb and
             // fSpaceB supplies \sa.
             s.fSpaceA = 60.7f;
             s.fSpaceB = 20;
             s.fIndentL = 100;
             s.fIndent = -50;
             s.fIndentR = 5;
         },
         paragraph, "\n\\par\\pard\\plain\\sb60\\sa20\\qc\\pnhang\\li100\\fi-50\\ri5 "},
        {"border 100 wide",
         [](tcStyle& s, tsRTFOptions&) {
             s.bParagraph = true;
             s.BorderT.SetBorderStyle(BORDER_SOLID);
             // A width of 100 is written as half, \brdrw50, together with \brdrth for double
             // thickness. The 75 of the next case is written as it stands.
             s.BorderT.SetWidth(100);
             s.BorderT.SetPadding(3);
         },
         paragraph,
         "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0"
         "\\brdrt\\brdrbtw\\brdrs\\brsp3\\brdrw50\\brdrth "},
        {"border 75 wide, grouped",
         [](tcStyle& s, tsRTFOptions& o) {
             s.bParagraph = true;
             s.BorderB.SetBorderStyle(BORDER_DOUBLE);
             s.BorderB.SetWidth(75);
             // Grouping leaves out \brdrbtw, the border between paragraphs, which the case before
             // has.
             o.bGroupConsecutiveParagraphBorders = true;
         },
         paragraph, "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0\\brdrb\\brdrdb\\brsp0\\brdrw75 "},
        {"border of style 1 (hidden), coloured",
         [](tcStyle& s, tsRTFOptions& o) {
             s.bParagraph = true;
             s.BorderL.SetBorderStyle(BORDER_HIDDEN);
             // Neither the width nor the colour option brings out a hidden border: the paragraph
             // looks like one with no border.
             s.BorderL.SetWidth(10);
             o.bColours = true;
         },
         paragraph, "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0 "},
        {"outset border uses the inset word",
         [](tcStyle& s, tsRTFOptions&) {
             s.BorderL.SetBorderStyle(BORDER_OUTSET);
             s.BorderL.SetWidth(2);
         },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.WriteHeader(false);
             g.BeginStyle(&s, false);
             g.EndStyle(&s, false);
         },
         "{\\cs503 \\chbrdr\\brdrinset\\brdrw2 }"},
        {"three columns",
         [](tcStyle&, tsRTFOptions&) {},
         [](tcRTFGenerator& g, tcStyle& s) {
             // The row's width of 8631 is shared by three columns of 2877, and \cellx gives right
             // edges, so they add up to 2877, 5754 and 8631. The three edges come from the column
             // count, although only one cell is written.
             g.TableB(&s, 3);
             g.RowB(&s, 0);
             g.ColB(&s, 1, 1);
             g.ColE(&s);
             g.RowE(&s);
             g.TableE(&s);
         },
         "{\\par\\trowd\\trgaph90\n\\cellx2877\\cellx5754\\cellx8631\n\\pard\\plain \\intbl \\cell\n\\row}"},
        {"a right-to-left article's paragraph",
         [](tcStyle& s, tsRTFOptions&) { s.bParagraph = true; },
         [](tcRTFGenerator& g, tcStyle& s) {
             // ParagraphB is given direction 0 and takes the article's, hence \rtlpar. In the next
             // case only a direction run is open, and that does not turn the paragraph round.
             g.ArticleBegin(true);
             g.ParagraphB(&s, 0);
             g.ParagraphE(&s);
         },
         "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0\\rtlpar \n"},
        {"inherited right to left gets no rtlpar",
         [](tcStyle& s, tsRTFOptions& o) {
             s.bParagraph = true;
             o.bZeroWidthNonJoiner = false;
         },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.BeginRTL();
             g.ParagraphB(&s, 0);
             g.ParagraphE(&s);
             g.EndRTL();
         },
         "{\\rtlch \n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0 \n}"},
        {"nested right to left in left to right: one non-joiner",
         [](tcStyle& s, tsRTFOptions&) { s.bParagraph = true; },
         [](tcRTFGenerator& g, tcStyle& s) {
             // The 1 makes this a left-to-right paragraph; the -1 in the next case makes a
             // right-to-left one. The non-joiner, U+200C or 8204, is written once, when the outer
             // of the two runs ends, and only in the first of these paragraphs.
             g.ParagraphB(&s, 1);
             g.BeginRTL();
             g.BeginRTL();
             g.EndRTL();
             g.EndRTL();
         },
         "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0 {\\rtlch {\\rtlch }}\\u8204 ?"},
        {"nested right to left in a right-to-left paragraph: none",
         [](tcStyle& s, tsRTFOptions& o) {
             s.bParagraph = true;
             // \plain resets the character formatting, so it is written ahead of \rtlch.
             o.bPlainWithDirectionTag = true;
         },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.ParagraphB(&s, -1);
             g.BeginRTL();
             g.EndRTL();
         },
         "\n\\par\\pard\\plain\\sb0\\sa0\\qj\\pnhang\\li0\\fi0\\ri0\\rtlpar {\\plain\\rtlch }"},
        {"right-to-left marker at a character style",
         [](tcStyle& s, tsRTFOptions& o) {
             s.nI = STYLE_ON;
             o.bRTLMarkersAtCharStyles = true;
         },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.WriteHeader(false);
             g.BeginRTL();
             g.BeginStyle(&s, false);
         },
         "{\\rtlch {\\rtlch\\cs503\\i "},
        {"left-to-right marker at a character style",
         [](tcStyle&, tsRTFOptions& o) { o.bLTRMarkersAtCharStyles = true; },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.WriteHeader(false);
             g.BeginLTR();
             g.BeginStyle(&s, false);
         },
         "{\\ltrch\\cs503 "},
        {"both directions, the current one last",
         [](tcStyle& s, tsRTFOptions& o) {
             s.nB = STYLE_ON;
             // The style number and its formatting are repeated for each direction, here \ltrch
             // first and \rtlch last because a right-to-left run is open.
             o.bBothDirectionMarkersWithCharStyles = true;
         },
         [](tcRTFGenerator& g, tcStyle& s) {
             g.WriteHeader(false);
             g.BeginRTL();
             g.BeginStyle(&s, false);
         },
         "{\\rtlch {\\ltrch\\cs503\\b \\rtlch\\cs503\\b "},
        {"no marker outside a direction run",
         [](tcStyle&, tsRTFOptions& o) { o.bRTLMarkersAtCharStyles = o.bLTRMarkersAtCharStyles = true; },
         [](tcRTFGenerator& g, tcStyle& s) {
             // Both marker options are on, but neither BeginRTL nor BeginLTR was called, so there
             // is no direction to mark.
             g.WriteHeader(false);
             g.BeginStyle(&s, false);
         },
         "{\\cs503 "},
        {"links are plain text",
         [](tcStyle&, tsRTFOptions&) {},
         [](tcRTFGenerator& g, tcStyle&) {
             // The calls before and after the text write nothing; the text itself is escaped like
             // any other.
             g.WriteHyperlinkB(L"https://x", true);
             g.WriteHyperlink(L"see {x}");
             g.WriteHyperlinkE(L"https://x");
         },
         "see \\{x\\}"},
        {"a picture path is escaped, its backslashes doubled for the field",
         [](tcStyle&, tsRTFOptions&) {},
         [](tcRTFGenerator& g, tcStyle&) { g.WriteImageFile(L"C:\\pics\\\u00E9{1}.png"); },
         "{\\field{\\*\\fldinst {\\rtlch  INCLUDEPICTURE \"C:\\\\\\\\pics\\\\\\\\\\u233 ?\\{1\\}.png\" \\\\* "
         "MERGEFORMAT \\\\d }}}"},
    };
    for (const tsCase& c : aCases)
    {
        tcStyle style;
        tsRTFOptions o;
        c.fSetUp(style, o);
        tcGen t(o);
        c.fRun(t.g, style);
        EXPECT_EQ(t.Text(), c.sExpected) << c.sName;
    }
}

TEST(RTFBody, ABorderColourFirstMetInTheBodyJoinsTheTable)
{
    tsRTFOptions o;
    o.bColours = true;
    tcGen t(o);
    tcStyle s;
    s.BorderL.SetBorderStyle(BORDER_SOLID);
    s.BorderL.SetWidth(1);
    s.BorderL.SetColour(L"ABCDEF");
    std::string sOut;
    // Called without a header, so the colour is not in the table yet and is added on the spot. It
    // gets number 1 and sits at position 0, the numbers in the text being one higher than the
    // positions.
    t.g.BorderStyle(sOut, s.BorderL, "chbrdr");
    EXPECT_EQ(sOut, "\\chbrdr\\brdrs\\brdrw1\\brdrcf1");
    ASSERT_EQ(t.g.m_asColours.size(), 1u);
    EXPECT_EQ(t.g.m_asColours[0], L"ABCDEF");
}

TEST(RTFBody, AParagraphStyleClosesTheOpenCharacterStyles)
{
    tcGen t;
    tcStyle outer, inner, para;
    para.bParagraph = true;
    t.g.WriteHeader(false);
    t.g.BeginStyle(&outer, false);
    t.g.BeginStyle(&inner, false);
    t.g.ParagraphB(&para, 0);
    EXPECT_TRUE(t.g.m_apStyles.empty());
    // Each opening, "{\cs503 ", is eight characters long. Both styles have the same formatting and
    // share one number.
    EXPECT_EQ(t.Text().substr(0, 16), "{\\cs503 {\\cs503 ");
    // The two closing braces come before the line feed that starts the paragraph, so no character
    // group stays open across it.
    EXPECT_EQ(t.Text().substr(16, 3), "}}\n");
}
