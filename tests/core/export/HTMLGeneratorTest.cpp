/*
 * Drives tcHTMLGenerator call by call into a memory stream and compares the HTML it writes, mostly
 * as exact text. Many tests run a table of cases, each row holding a setup and the output it must
 * give, with a new generator per row. Where output is long or free in its form, the tests instead
 * check that the page parses, count its nodes by XPath or compare the text left without tags.
 * Begin and end calls have to be paired in nesting order, because the generator keeps open styles,
 * directions, table columns and indents between them. Some tests set program globals such as
 * g_nZoom or g_pHTMLLetterGroups and must put them back before they end, since later tests run in
 * the same process.
 */
#include "HTMLTestSupport.h"

#include "export/vkExportFormatted.h"
#include "export/vkExportHTML.h"
#include "export/vkExportInfo.h"
#include "export/vkHTMLGenerator.h"
#include "foundation/vkFonts.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cwchar>
#include <regex>

using qtest::tcExportFixture;

namespace
{
// A generator writing into memory.
struct tcHTMLOut
{
    // Must stay declared before gen: members are destroyed in reverse order, so the stream the
    // generator points to still exists while the generator's destructor runs.
    wxMemoryOutputStream mem;
    tcHTMLGenerator gen;
    explicit tcHTMLOut(bool bPreview = false, tcDocument* pDoc = nullptr)
    {
        // Set ahead of InitGenerator, because the export information has to report a preview as
        // soon as this constructor is done.
        gen.m_bPreview = bPreview;
        gen.InitGenerator(&mem);
        if (pDoc)
            gen.SetDoc(pDoc);
    }
    // Everything written so far.
    std::string Text() const
    {
        // The length is in bytes of the output, not characters. CopyTo leaves the stream as it is,
        // so the text can be read again and again; an empty stream skips the copy and gives an
        // empty string.
        const size_t n = mem.GetLength();
        std::string s(n, '\0');
        if (n)
            mem.CopyTo(&s[0], n);
        return s;
    }
    // What was written since the last call.
    std::string Next()
    {
        // Copies the whole output each time and cuts off the part handed out before. After a bold
        // tag of 3 bytes the first call returns those and m_nSeen is 3; the next call starts at
        // byte 3. Text() does not move the mark, so the two can be mixed freely. Many tests call
        // Next() and ignore the result just to drop output that is not their subject.
        const std::string s = Text();
        const std::string sNew = s.substr(m_nSeen);
        m_nSeen = s.size();
        return sNew;
    }
    // Needs a terminated, non-null string because of wcslen; the tests for null or for a length
    // differing from the text call gen.WriteStr themselves.
    void Str(const wchar_t* s) { gen.WriteStr(s, static_cast<unsigned>(std::wcslen(s))); }
    size_t m_nSeen = 0;
};

// Installed fonts are read once; Debian has no Tahoma (nor a metric
// substitute for it), no Arial but its metric substitute Liberation Sans
// (fonts-liberation2), and DejaVu Serif (fonts-dejavu-core), whose name has
// a blank.
void tEnsureFonts()
{
    if (g_FontFacesLower.empty())
        vkFontInit();
}

// Returns a raw pointer from new: the caller either passes it to a tcStyles or wraps it in a
// unique_ptr. The element set here is where the class name Sense in the expected output comes
// from.
tcStyleElement* tSenseStyle(tcExportFixture& f)
{
    auto* p = new tcStyleElement;
    p->pElement = f.pSenseElement;
    return p;
}
}

// Document frame ---------------------------------------------------------------

TEST(HTMLGenerator, HeaderStartsTheIndentRuleByDirection)
{
    for (bool bRTL : {false, true})
    {
        // A new generator for each direction, so that the header of the second pass is again at
        // offset 0 of its own stream.
        tcHTMLOut out;
        out.gen.WriteHeader(bRTL);
        out.gen.WriteFooter();
        const std::string s = out.Text();
        // Only the side of the margin depends on the direction; the negative text-indent, which
        // pulls the first line back out by the same 5pt, is the same in both.
        const std::string sRule = bRTL ? ".Indent{margin-right:5pt;text-indent:-5pt;}\r\n"
                                       : ".Indent{margin-left:5pt;text-indent:-5pt;}\r\n";
        EXPECT_EQ(0u, s.find("<!DOCTYPE html>\r\n<html><head>\r\n")) << s;
        // The rule is searched together with what surrounds it, so a second rule before or after
        // it would also fail the test: outside style sheet mode the header carries this one alone.
        EXPECT_NE(std::string::npos, s.find("<style><!--\r\n" + sRule + "//-->\r\n</style></head>\r\n<body>\r\n"))
            << s;
        EXPECT_NE(std::string::npos, s.find("charset=utf-8"));
        EXPECT_NE(std::string::npos, s.find("function tToggleVisibleInlineBlock(ID)"));
        EXPECT_NE(std::string::npos, s.find("</body></html>\r\n"));
        EXPECT_HTML_PARSES(s);
    }
}

TEST(HTMLGenerator, StyleSheetModeHeaderCarriesOneRulePerStyleAndTheSetsColours)
{
    tcExportFixture f;
    // The generator gets the document here, as the rules and the body colours expected below
    // belong to its style set.
    tcHTMLOut out(false, &f.doc);
    out.gen.m_nStyleSheetMode = 1;
    out.gen.WriteHeader(false);
    const std::string s = out.Text();
    // A style with nothing to declare still gets its rule, with empty braces. The searched text
    // runs on to the end of the style block, so no further rule may follow the one for the lemma
    // sign.
    EXPECT_NE(std::string::npos, s.find(".Entry{}\r\n.Sense{}\r\n.Entry__LemmaSign{font-weight:bold;}\r\n//-->")) << s;
    EXPECT_NE(std::string::npos, s.find("<body text=\"#000000\" bgcolor=\"#FFFFFF\">")) << s;
}

TEST(HTMLGenerator, RulesOfSingleStyles)
{
    tEnsureFonts();
    // An ASSERT, since without this font the preview row that names it would get an empty rule,
    // just as the Tahoma row does, and fail for a reason that has nothing to do with the
    // generator.
    ASSERT_TRUE(tIsFontInstalled(L"DejaVu Serif")) << "fonts-dejavu-core is not installed";
    tcExportFixture f;
    // Sizes do not all become whole numbers in the same way: a font size of 11.9 is cut to 11,
    // while a padding of 2.6 is rounded to 3. A border width of 0.5 comes out as 0px and the
    // border is still declared, but one whose style is none is left out whatever its width.
    // STYLE_INVERT gives no declaration because a class rule cannot know the text around it;
    // BeginStyle resolves it when the style is used.
    struct tsCase
    {
        const char* sName;
        // A plain function pointer, so the lambdas in the table cannot capture anything; what a
        // row needs has to be written out inside it.
        void (*fSetup)(tcStyle&);
        // Decides what happens to a font that is not installed here: the preview drops the name, a
        // file export keeps it. Arial survives the preview because its metric substitute counts as
        // installed.
        bool bPreview;
        const char* sRule;
    } aCases[] = {
        {"bold and size", [](tcStyle& s) { s.nB = STYLE_ON; s.fSize = 12; }, false,
         ".Sense{font-size:12pt;font-weight:bold;}\r\n"},
        {"size truncated", [](tcStyle& s) { s.fSize = 11.9f; }, false, ".Sense{font-size:11pt;}\r\n"},
        {"inherit and invert write nothing", [](tcStyle& s) { s.nB = STYLE_INVERT; s.nI = STYLE_INHERIT; }, false,
         ".Sense{}\r\n"},
        {"off switches", [](tcStyle& s) { s.nI = STYLE_OFF; s.nU = STYLE_OFF; s.nSC = STYLE_OFF; s.nC = STYLE_OFF; },
         false, ".Sense{font-style:normal;text-decoration:none;font-variant:normal;text-transform:none;}\r\n"},
        {"font with a blank", [](tcStyle& s) { s.SetFont(L"DejaVu Serif"); }, true,
         ".Sense{font-family:\"DejaVu Serif\";}\r\n"},
        {"missing font in the preview", [](tcStyle& s) { s.SetFont(L"Tahoma"); }, true, ".Sense{}\r\n"},
        {"missing font in a file export", [](tcStyle& s) { s.SetFont(L"Tahoma"); }, false,
         ".Sense{font-family:Tahoma;}\r\n"},
        {"metric substitute in the preview", [](tcStyle& s) { s.SetFont(L"Arial"); }, true,
         ".Sense{font-family:Arial;}\r\n"},
        {"colours", [](tcStyle& s) { s.SetColourF(L"FF0000"); s.SetColourB(L"00FF00"); }, false,
         ".Sense{background-color:#00FF00;color:#FF0000;}\r\n"},
        {"thin dotted border",
         [](tcStyle& s) { s.BorderL.SetWidth(0.5f); s.BorderL.SetBorderStyle(BORDER_DOTTED); }, false,
         ".Sense{border-left:0px dotted #000000;}\r\n"},
        {"border of style none", [](tcStyle& s) { s.BorderT.SetWidth(2); }, false, ".Sense{}\r\n"},
        {"padding rounded", [](tcStyle& s) { s.BorderB.SetPadding(2.6f); }, false, ".Sense{padding-bottom:3pt;}\r\n"},
        {"paragraph styles leave borders out",
         [](tcStyle& s) { s.bParagraph = true; s.BorderL.SetWidth(1); s.BorderL.SetBorderStyle(BORDER_SOLID); },
         false, ".Sense{}\r\n"},
    };
    for (const tsCase& c : aCases)
    {
        // A set of its own for every row, so the CSS compared below holds exactly one rule.
        tcStyles styles(L"one");
        tcStyleElement* p = tSenseStyle(f);
        c.fSetup(*p);
        styles.AddStyle(p);
        // No InitGenerator and no stream: GenerateCSS writes into the string it is given.
        tcHTMLGenerator gen;
        gen.m_bPreview = c.bPreview;
        std::string sCSS;
        gen.GenerateCSS(sCSS, &styles);
        EXPECT_EQ(c.sRule, sCSS) << c.sName;
    }
}

TEST(HTMLGenerator, ClassNamesOfStyles)
{
    tcExportFixture f;
    tcHTMLGenerator gen;
    tcStyleAttribute attr;
    attr.pElement = f.pEntryElement;
    attr.pAttribute = f.pLemma;
    // Element and attribute name are joined by two underscores.
    EXPECT_EQ("Entry__LemmaSign", gen.GetStyleName(&attr));
    // In a CSS selector a dot begins another class, so .a.b would match things with the two
    // classes a and b. The dot in the element name therefore becomes an underscore.
    tcElement* pDotted = qtest::AddType(*f.doc.GetDTD(), L"a.b", 77, NODE_NODE);
    tcStyleElement elem;
    elem.pElement = pDotted;
    EXPECT_EQ("a_b", gen.GetStyleName(&elem));
    tcStyle plain;
    // A style bound to neither element nor attribute is named by a single hyphen, which turns up
    // again as a class attribute in style sheet mode; a null style gives an empty name.
    EXPECT_EQ("-", gen.GetStyleName(&plain));
    EXPECT_EQ("", gen.GetStyleName(nullptr));
}

// Character styles ---------------------------------------------------------------

TEST(HTMLGenerator, CharacterStyleSpans)
{
    tEnsureFonts();
    ASSERT_TRUE(tIsFontInstalled(L"DejaVu Serif")) << "fonts-dejavu-core is not installed";
    // Bold, italic, underline and superscript switched on become tags of their own, closed in
    // reverse order; what has no such tag, including a switch that is off, is gathered in one
    // span. Since the style attribute is delimited by double quotes, a font name with a blank
    // stands in single quotes here, unlike in a class rule, and quotes and ampersands of the HTML
    // style are written as entities. Rows with empty strings expect neither a start nor an end
    // tag.
    struct tsCase
    {
        const char* sName;
        void (*fSetup)(tcStyle&);
        bool bPreview;
        const char* sOpen;
        const char* sClose;
    } aCases[] = {
        {"bold", [](tcStyle& s) { s.nB = STYLE_ON; }, false, "<b>", "</b>"},
        {"bold italic underline sup", [](tcStyle& s) { s.nB = s.nI = s.nU = s.nSup = STYLE_ON; }, false,
         "<b><i><u><sup>", "</sup></u></i></b>"},
        {"border and background",
         [](tcStyle& s) {
             // Border widths are written in px and paddings in pt: width 1 and padding 2 give 1px
             // and 2pt. The colour is not set and comes out as black.
             s.BorderL.SetWidth(1);
             s.BorderL.SetBorderStyle(BORDER_SOLID);
             s.BorderL.SetPadding(2);
             s.SetColourB(L"EEEEEE");
         },
         false, "<span style=\"border-left:1px solid #000000;padding-left:2pt;background-color:#EEEEEE\">", "</span>"},
        {"border of style none", [](tcStyle& s) { s.BorderL.SetWidth(3); }, false, "", ""},
        {"font with a blank, size, colour",
         [](tcStyle& s) { s.SetFont(L"DejaVu Serif"); s.fSize = 14; s.SetColourF(L"112233"); }, true,
         "<span style=\"font-family:'DejaVu Serif';font-size:14pt;color:#112233;\">", "</span>"},
        {"missing font in the preview", [](tcStyle& s) { s.SetFont(L"Tahoma"); }, true, "", ""},
        {"off switches", [](tcStyle& s) { s.nB = STYLE_OFF; s.nC = STYLE_OFF; }, false,
         "<span style=\"font-weight:normal;text-transform:none;\">", "</span>"},
        {"html style escaped", [](tcStyle& s) { s.SetHTMLStyle(L"font-family:\"A&B\""); }, false,
         "<span style=\"font-family:&quot;A&amp;B&quot;;\">", "</span>"},
    };
    for (const tsCase& c : aCases)
    {
        tcStyle style;
        c.fSetup(style);
        tcHTMLOut out(c.bPreview);
        out.gen.BeginStyle(&style, false);
        EXPECT_EQ(c.sOpen, out.Next()) << c.sName;
        out.gen.EndStyle(&style, false);
        EXPECT_EQ(c.sClose, out.Next()) << c.sName;
        // The pair must also balance for rows where neither call writes anything, or a later style
        // would be judged by one that has already ended.
        EXPECT_TRUE(out.gen.m_apStyles.empty());
    }
}

TEST(HTMLGenerator, InvertedSwitchesFollowTheEnclosingText)
{
    tcStyle bold;
    bold.nB = STYLE_ON;
    tcStyle invert;
    invert.nB = STYLE_INVERT;
    {
        // Inside bold text the inversion means normal weight. The styles end in the reverse of the
        // order they began, so the span closes before the bold tag does.
        tcHTMLOut out;
        out.gen.BeginStyle(&bold, false);
        out.gen.BeginStyle(&invert, false);
        out.Str(L"x");
        out.gen.EndStyle(&invert, false);
        out.gen.EndStyle(&bold, false);
        EXPECT_EQ("<b><span style=\"font-weight:normal;\">x</span></b>", out.Text());
    }
    {
        // In style sheet mode the class name alone is not enough: the class rule leaves inverted
        // switches out, so the weight has to stand in the style attribute beside it.
        tcHTMLOut out;
        out.gen.m_nStyleSheetMode = 1;
        out.gen.BeginStyle(&invert, false);
        out.gen.EndStyle(&invert, false);
        EXPECT_EQ("<span class=\"-\" style=\"font-weight:normal;\"></span>", out.Text());
    }
}

TEST(HTMLGenerator, AlwaysClassNamesAndFontTags)
{
    tcExportFixture f;
    tcStyleElement* p = tSenseStyle(f);
    // Frees the style when the test ends. The generator works with the raw pointer, so the style
    // has to live until its EndStyle.
    std::unique_ptr<tcStyleElement> own(p);
    p->nI = STYLE_ON;
    p->fSize = 18;
    p->SetColourF(L"0000FF");
    {
        tcHTMLOut out;
        // With this option the class is repeated on each span the style needs: an outer one with
        // an empty style attribute, then, inside the italic tag, a second one with size and
        // colour.
        out.gen.m_HTMLOptions.bAlwaysOutputClassNames = true;
        out.gen.BeginStyle(p, false);
        out.gen.EndStyle(p, false);
        EXPECT_EQ("<span class=\"Sense\" style=\"\"><i><span class=\"Sense\" style=\"font-size:18pt;color:#0000FF;\">"
                  "</span></i></span>",
                  out.Text());
    }
    {
        tcHTMLOut out;
        out.gen.m_HTMLOptions.bUseFontTags = true;
        out.gen.BeginStyle(p, false);
        out.gen.EndStyle(p, false);
        // With font tags the 18pt become the relative size +2. The comparison is exact, down to
        // the two blanks after the tag name.
        EXPECT_EQ("<i><font  size=\"+2\" color=\"#0000FF\"></font></i>", out.Text());
    }
}

TEST(HTMLGenerator, ParagraphStartClosesOpenStylesOnceAndTheLateEndOnlyReleasesTheIndent)
{
    tcStyle para;
    para.bParagraph = true;
    // The nested indent applies to whatever begins while this paragraph's style is open, and that
    // is how the next paragraph gets its left margin of 4pt.
    para.fIndentNested = 4;
    para.eAlignment = ALIGN_LEFT;
    tcStyle bold;
    bold.nB = STYLE_ON;
    tcStyle next;
    next.bParagraph = true;
    tcHTMLOut out;
    out.gen.ParagraphB(&para, 0);
    out.gen.BeginStyle(&para, false);
    out.gen.BeginStyle(&bold, false);
    // Drops the start of the first paragraph, so that the next comparison shows just what the
    // second ParagraphB writes.
    out.Next();
    // Begins a paragraph while bold and the first paragraph are still open. Paragraphs cannot nest
    // in HTML, so the generator closes both before it writes the new start tag. The new style sets
    // no alignment and therefore gets justify, although the first one was aligned left.
    out.gen.ParagraphB(&next, 0);
    EXPECT_EQ("</b></p>\r\n\r\n<p align=\"justify\" style=\"margin:0pt 0pt 0pt 4pt;\">", out.Next());
    // Closing the tags has not ended the styles: the indent stays at 4 until the EndStyle of the
    // paragraph that added it.
    EXPECT_FLOAT_EQ(4.0f, out.gen.m_fNestedIndent);
    // The tags of these two styles are already closed, so their ends must not write them again.
    // They are still needed: the end for para takes its 4pt back, without which every later
    // paragraph would be indented.
    out.gen.EndStyle(&bold, false);
    out.gen.EndStyle(&para, false);
    EXPECT_EQ("", out.Next());
    EXPECT_FLOAT_EQ(0.0f, out.gen.m_fNestedIndent);
}

TEST(HTMLGenerator, ParagraphDeclarations)
{
    // A direction of 0 takes that of the article, and 1 asks for left to right. The dir attribute
    // and the bdo element appear when the article runs right to left or the paragraph names its
    // direction; a plain paragraph in a left-to-right article has neither. If all four margins are
    // zero they shrink to one value.
    struct tsCase
    {
        const char* sName;
        void (*fSetup)(tcStyle&);
        bool bRTLArticle;
        int nDirection;
        const char* sOpen;
        const char* sClose;
    } aCases[] = {
        {"plain in a left-to-right article", [](tcStyle&) {}, false, 0,
         "\r\n<p align=\"justify\" style=\"margin:0pt;\">", "</p>\r\n"},
        {"right-to-left article", [](tcStyle&) {}, true, 0,
         "\r\n<p dir=\"RTL\" align=\"justify\" style=\"margin:0pt;\"><bdo dir=\"RTL\">", "</bdo></p>\r\n"},
        {"explicit left to right", [](tcStyle& s) { s.eAlignment = ALIGN_CENTER; }, true, 1,
         "\r\n<p dir=\"LTR\" align=\"center\" style=\"margin:0pt;\"><bdo dir=\"LTR\">", "</bdo></p>\r\n"},
        {"nested indent",
         [](tcStyle& s) {
             // The left margin is the sum of both indents, 10 + 5 = 15. The spacing of 2.7 is cut
             // to 2 and stands first, as the top margin, and the first-line indent keeps its sign.
             s.fIndentL = 10;
             s.fIndentNested = 5;
             s.fSpaceA = 2.7f;
             s.fIndent = -3;
         },
         false, 0, "\r\n<p align=\"justify\" style=\"margin:2pt 0pt 0pt 15pt;text-indent:-3pt;\">", "</p>\r\n"},
        {"border none is named",
         [](tcStyle& s) {
             // Unlike a character style, a paragraph does declare a border whose style is none, as
             // long as it has a width.
             s.BorderL.SetWidth(2);
             s.BorderT.SetPadding(3);
             s.SetColourB(L"ABCDEF");
             // For this alignment value no align attribute is written at all, not even the justify
             // that an unset one gives.
             s.eAlignment = 7;
         },
         false, 0,
         "\r\n<p style=\"margin:0pt;padding-top:3pt;border-left:2px none #000000;background-color:#ABCDEF;\">",
         "</p>\r\n"},
        {"html style escaped", [](tcStyle& s) { s.SetHTMLStyle(L"color:red\" onmouseover=\"alert(1)"); }, false, 0,
         "\r\n<p align=\"justify\" style=\"margin:0pt;color:red&quot; onmouseover=&quot;alert(1);\">", "</p>\r\n"},
    };
    for (const tsCase& c : aCases)
    {
        tcStyle style;
        style.bParagraph = true;
        c.fSetup(style);
        tcHTMLOut out;
        // Sets the direction that a row with nDirection 0 falls back on. It must write nothing
        // itself here, as its output would be compared as part of sOpen.
        out.gen.ArticleBegin(c.bRTLArticle);
        out.gen.ParagraphB(&style, c.nDirection);
        EXPECT_EQ(c.sOpen, out.Next()) << c.sName;
        out.Str(L"text");
        // Takes the text out, so that sClose is compared with the end tags alone.
        out.Next();
        out.gen.ParagraphE(&style);
        EXPECT_EQ(c.sClose, out.Next()) << c.sName;
        // ParagraphE has to undo all that ParagraphB stored: the direction, and the nested indent,
        // which goes from 5 back to 0 in the row that sets one.
        EXPECT_TRUE(out.gen.m_anDirection.empty()) << c.sName;
        EXPECT_FLOAT_EQ(0.0f, out.gen.m_fNestedIndent) << c.sName;
        EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
    }
}

TEST(HTMLGenerator, AStyleInjectedThroughTheHTMLStyleAddsNothingToThePage)
{
    // Sends one HTML style through paragraph, character style, table row and table cell, each of
    // which puts it into a style attribute by its own call.
    const auto fPage = [](const wchar_t* sHTMLStyle) {
        tcStyle para;
        para.bParagraph = true;
        para.SetHTMLStyle(sHTMLStyle);
        tcStyle chr;
        chr.SetHTMLStyle(sHTMLStyle);
        tcHTMLOut out;
        out.gen.ParagraphB(&para, 0);
        out.gen.BeginStyle(&chr, false);
        out.Str(L"x");
        out.gen.EndStyle(&chr, false);
        out.gen.ParagraphE(&para);
        out.gen.RowB(&chr, 1);
        out.gen.ColB(&chr, 1, 1);
        return qtest::HTMLPage(out.Text());
    };
    const std::string sBenign = fPage(L"color:red");
    const std::string sInjected = fPage(L"x\" onmouseover=\"alert(1)\"><script>alert(2)</script><b x=\"");
    EXPECT_HTML_PARSES(sInjected);
    // Counts the elements and attributes of the page together. Comparing with the page made from a
    // plain value needs no fixed number: had the quote in the other value ended the attribute, the
    // rest of it would have become new attributes and elements and raised the count.
    const char* sTree = "count(//*|//@*)";
    EXPECT_EQ(qtest::HTMLXPathCount(sBenign, sTree), qtest::HTMLXPathCount(sInjected, sTree));
    EXPECT_EQ(0, qtest::HTMLXPathCount(sInjected, "count(//script|//@onmouseover)"));
}

// Direction ------------------------------------------------------------------

TEST(HTMLGenerator, NestedRunsOfOneDirectionWriteOneSpan)
{
    tcHTMLOut out;
    out.gen.BeginRTL();
    out.gen.BeginRTL();
    out.Str(L"a");
    // Ends the inner of the two right-to-left runs and writes nothing, as the outer one is still
    // open. That is why the left-to-right span that follows lies inside the first span.
    out.gen.EndRTL();
    out.gen.BeginLTR();
    out.Str(L"b");
    out.gen.EndLTR();
    // The end that really closes the right-to-left span. The zero-width non-joiner comes after
    // this outer span and not after the inner one.
    out.gen.EndRTL();
    out.gen.EndRTL(); // unbalanced: nothing
    out.gen.EndLTR();
    EXPECT_EQ("<span dir=\"RTL\">a<span dir=\"LTR\">b</span></span>&zwnj;", out.Text());
    EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
}

// Edit in preview --------------------------------------------------------------

TEST(HTMLGenerator, EditInPreviewMarkersAroundElementsButNotEntries)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    // Makes sure that the first child really is the sense; all IDs and titles expected below rest
    // on it.
    ASSERT_EQ(f.pSenseElement, pSense->GetElement());
    tcStyleElement* pSenseStyle = tSenseStyle(f);
    std::unique_ptr<tcStyleElement> own(pSenseStyle);
    pSenseStyle->SetColourF(L"AA0000");
    tcStyleElement entryStyle;
    entryStyle.pElement = f.pEntryElement;

    tcHTMLOut out(true, &f.doc);
    // The two options work together: one makes the article an editable div, the other adds an
    // image at the start and the end of each element to mark its bounds.
    out.gen.m_HTMLOptions.bEditInPreview = true;
    out.gen.m_HTMLOptions.bEditInPreviewShowEditTags = true;
    out.gen.ArticleBegin(false);
    out.gen.BeginElement(pApple, &entryStyle);
    out.gen.BeginElement(pSense, pSenseStyle);
    // Text between these two calls is put in a span that cannot be edited, here the bracket.
    out.gen.BeginStyleBeforeI(pSenseStyle, false);
    out.Str(L"(");
    out.gen.EndStyleBeforeI(pSenseStyle, false);
    out.gen.EndElement(pSense, pSenseStyle);
    out.gen.EndElement(pApple, &entryStyle);
    out.gen.ArticleEnd();
    const std::string s = out.Text();
    // Element IDs are made of the entry's ID and the node's own. For the entry itself both are the
    // same, hence its ID twice in the span expected first.
    const std::string sIDs = std::to_string(pApple->GetID()) + "-" + std::to_string(pSense->GetID());
    EXPECT_EQ(0u, s.find("<div contentEditable='true'><span id=\"Xe" + std::to_string(pApple->GetID()) + "-" +
                         std::to_string(pApple->GetID()) + "\"><img id=\"e" + sIDs + "\""))
        << s;
    EXPECT_NE(std::string::npos, s.find("class=\"editinpreviewelemmarker\" src=\"file:///"));
    // The title is the element's name and the background the text colour of its style, AA0000
    // here.
    EXPECT_NE(std::string::npos, s.find("Images/TagStart.png\" title=\"Sense\" style=\"background-color:#AA0000;"
                                        "cursor:hand;visibility:visible\" border=\"0\">"));
    EXPECT_NE(std::string::npos, s.find("<span id=\"Xe" + sIDs +
                                        "\"><span class=\"stylecontent\" contentEditable=\"false\">(</span></span>"
                                        "<img id=\"e" +
                                        sIDs + "end\""));
    EXPECT_NE(std::string::npos, s.find("display:none;\" border=\"0\"></span></div>"));
    // One start and one end image, both of the sense. The entry has its span but no images.
    EXPECT_EQ(2, qtest::HTMLXPathCount(qtest::HTMLPage(s), "count(//img)"));
    EXPECT_HTML_PARSES(qtest::HTMLPage(s));

    // Outside the preview nothing of it is written but the element spans.
    tcHTMLOut file(false, &f.doc);
    // Same options, but not a preview: the editable div, the images and the span around style text
    // must all be missing, which the exact comparison at the end proves.
    file.gen.m_HTMLOptions = out.gen.m_HTMLOptions;
    file.gen.ArticleBegin(false);
    file.gen.BeginElement(pSense, pSenseStyle);
    file.gen.BeginStyleBeforeI(pSenseStyle, false);
    file.gen.EndElement(pSense, pSenseStyle);
    file.gen.ArticleEnd();
    EXPECT_EQ("<span id=\"Xe" + sIDs + "\"></span>", file.Text());
}

TEST(HTMLGenerator, ToggleHeadingsStartCollapsed)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    // This type is not in mapToggleHeadings. Its heading comes from the generator, which knows the
    // element by its name.
    tcElement* pVerbForms = qtest::AddType(*f.doc.GetDTD(), L"_VerbFormsFull", 78, NODE_NODE);
    tcNode* pForms = f.doc.AllocateElement(pVerbForms, true, false);
    pApple->AddChildLast(pForms);
    const std::string sSense = std::to_string(pSense->GetID());
    const std::string sForms = std::to_string(pForms->GetID());

    tcHTMLOut out(false, &f.doc);
    // Headings are looked up by element, and their text is escaped when written.
    out.gen.m_HTMLOptions.mapToggleHeadings[f.pSenseElement] = L"Senses <all>";
    out.gen.BeginElement(pSense, nullptr);
    out.Str(L"x");
    out.gen.EndElement(pSense, nullptr);
    // The ID in the onclick call and that of the hidden span must agree, or a click would open
    // nothing. The node's ID makes them unique, and the script function called is the one the
    // header defines. The style may be null here.
    EXPECT_EQ("<span class=\"tClickable\" onclick=\"tToggleVisibleInlineBlock('tTOGGLE" + sSense +
                  "');\">Senses &lt;all&gt;</span><br><span id=\"tTOGGLE" + sSense +
                  "\" style=\"display:none;\">x</span>",
              out.Next());
    out.gen.BeginElement(pForms, nullptr);
    out.gen.EndElement(pForms, nullptr);
    EXPECT_EQ("<span class=\"tClickable\" onclick=\"tToggleVisibleInlineBlock('tTOGGLE" + sForms +
                  "');\">Verb Forms (Full):</span><br><span id=\"tTOGGLE" + sForms + "\" style=\"display:none;\"></span>",
              out.Next());
    EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
}

// Text and markup ------------------------------------------------------------------

TEST(HTMLGenerator, MarkupTranslation)
{
    struct tsCase
    {
        const char* sIn;
        int nItalic;
        int nBold;
        // Shows a line break as a visible arrow in front of the br.
        bool bWhitespace;
        // A doubled percent sign gives one, and a percent sign at the end or before an unknown
        // letter is kept as it stands. Runs still open at the end of the text are closed there.
        const char* sOut;
    } aCases[] = {
        {"plain", 0, 0, false, "plain"},
        {"a%bx%by", 0, 0, false, "a<b>x</b>y"},
        {"a%bx%by", 0, 1, false, "a<span style=\"font-weight:normal\">x</span>y"},
        {"%ix%i", 1, 0, false, "<span style=\"font-style:normal\">x</span>"},
        {"%Bx%Iy", 1, 1, false, "<b>x<i>y</i></b>"},
        {"%ux", 0, 0, false, "<u>x</u>"},
        {"%bx", 0, 1, false, "<span style=\"font-weight:normal\">x</span>"},
        {"%kx%k%rs%r%ll%l%sc%s", 0, 0, false,
         "<strike>x</strike><sup>s</sup><sub>l</sub><span style=\"font-variant:small-caps\">c</span>"},
        {"100%%", 0, 0, false, "100%"},
        {"5%", 0, 0, false, "5%"},
        {"%x%z", 0, 0, false, "%x%z"},
        {"a%nb", 0, 0, false, "a<br>b"},
        {"a%nb", 0, 0, true, "a\xE2\x86\x90<br>b"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(c.sOut, HTMLTranslateMarkup2(c.sIn, c.nItalic, c.nBold, c.bWhitespace)) << c.sIn;
    EXPECT_EQ("", HTMLTranslateMarkup2(nullptr, 0, 0, false));
}

namespace
{
// The text a reader sees: the markup without its tags.
std::string tVisibleText(const std::string& sHTML) { return std::regex_replace(sHTML, std::regex("<[^>]*>"), ""); }
}

TEST(HTMLGenerator, RunsCloseInReverseOrderOfOpeningSoThatTagsNest)
{
    const std::string sNormal = "<span style=\"font-weight:normal\">";
    const std::string sCaps = "<span style=\"font-variant:small-caps\">";
    // The last row closes the outermost run twice. At the second %u, sup, strike and u all close
    // and strike and sup open again for the d; at the second %k, sup and strike close and only sup
    // opens again for the e. The f has no run left.
    struct tsCase
    {
        const char* sIn;
        int nBold;
        std::string sOut;
        const char* sVisible;
    } aCases[] = {
        // Left open: the last opened closes first.
        {"a %b bold? %i", 1, "a " + sNormal + " bold? <i></i></span>", "a  bold? "},
        {"%Bx%Iy", 0, "<b>x<i>y</i></b>", "xy"},
        // Bold closed while italic inside it is open: italic goes on after.
        {"%Bbold %Iboth%B italic%I", 0, "<b>bold <i>both</i></b><i> italic</i>", "bold both italic"},
        // Spans inside spans, the outer one closed first.
        {"%sA%bB%sC%bD", 1, sCaps + "A" + sNormal + "B</span></span>" + sNormal + "C</span>D", "ABCD"},
        {"%ua%kb%rc%ud%ke%rf", 0, "<u>a<strike>b<sup>c</sup></strike></u><strike><sup>d</sup></strike><sup>e</sup>f",
         "abcdef"},
    };
    for (const tsCase& c : aCases)
    {
        const std::string sOut = HTMLTranslateMarkup2(c.sIn, 0, c.nBold, false);
        EXPECT_EQ(c.sOut, sOut) << c.sIn;
        EXPECT_HTML_PARSES(qtest::HTMLPage(sOut));
        // Closing and reopening may move tags about but must neither lose nor double a character.
        EXPECT_EQ(c.sVisible, tVisibleText(sOut)) << c.sIn;
    }
}

TEST(HTMLGenerator, RunsLeftOpenInsideColouredStylesCloseInsideThem)
{
    tcStyle red, blue;
    red.sColourF = L"FF0000";
    blue.sColourF = L"0000FF";
    blue.nB = STYLE_ON;
    // Both ways must show the same text, though their tags can differ: without chunks each Str
    // closes the runs it opened, with chunks they last into the next Str.
    for (bool bChunks : {false, true})
    {
        tcHTMLOut out;
        out.gen.BeginStyle(&red, false);
        out.gen.BeginStyle(&blue, false);
        // The chunks lie inside both styles and end before them, so that runs left open close
        // inside the coloured spans.
        if (bChunks)
            out.gen.BeginChunks();
        out.Str(L"a %b bold? %i");
        out.Str(L"%Bb%Ic%B");
        if (bChunks)
            out.gen.EndChunks();
        out.gen.EndStyle(&blue, false);
        out.gen.EndStyle(&red, false);
        EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
        EXPECT_EQ("a  bold? bc", tVisibleText(out.Text())) << out.Text();
    }
}

TEST(HTMLGenerator, WriteStrEscapesTranslatesInContextAndWritesOnlyItsLength)
{
    tcStyle bold;
    bold.nB = STYLE_ON;
    tcHTMLOut out;
    out.Str(L"a<b>&\"c\"  d");
    // Quotes stay as they are in running text; it is only inside attributes that they need an
    // entity.
    EXPECT_EQ("a&lt;b&gt;&amp;\"c\"<span style=\"white-space:pre-wrap\">  </span>d", out.Next());
    out.gen.BeginStyle(&bold, false);
    out.Next();
    // The open bold style reaches the translation of the markup, so %b turns bold off here.
    out.Str(L"%bx%b");
    EXPECT_EQ("<span style=\"font-weight:normal\">x</span>", out.Next());
    out.gen.EndStyle(&bold, false);
    out.Next();
    // A highlighted segment is handed over as a length into a longer text.
    const wchar_t* sText = L"abcdef";
    // Must stop after 3 characters although the text goes on; reading to the terminator would show
    // the end of the text twice.
    out.gen.WriteStr(sText, 3);
    out.gen.WriteStr(sText + 3, 3);
    EXPECT_EQ("abcdef", out.Next());
    // A length past the end stops at the terminator, and a null pointer writes nothing whatever
    // the length.
    out.gen.WriteStr(L"ab", 10);
    out.gen.WriteStr(nullptr, 3);
    EXPECT_EQ("ab", out.Next());
    // Beyond ASCII the text is the escaped UTF-8 form (its blanks kept as
    // every text's are); a text UTF-8 cannot hold is left out as a whole.
    out.Str(L"\x00E9<  \x20AC \x0001D11E&");
    // The last character before the ampersand is one code unit of 0x1D11E, which needs a wchar_t
    // of 32 bits, and it takes four bytes in UTF-8.
    EXPECT_EQ("\xC3\xA9&lt;<span style=\"white-space:pre-wrap\">  </span>\xE2\x82\xAC \xF0\x9D\x84\x9E&amp;", out.Next());
    out.Str(L"a\xD800b");
    EXPECT_EQ(tEscapeHTMLChars8(tToUTF8(L"a\xD800b").c_str()), out.Next());
}

// Blanks go out as the text holds them, never as no-break spaces: a run
// that HTML would fold into one is kept by its span's white-space, so that
// the page shows it and copied text gets plain blanks back.
TEST(HTMLGenerator, BlanksAreWrittenAsTheTextHoldsThem)
{
    const std::string sKept = "<span style=\"white-space:pre-wrap\">";
    const struct
    {
        const wchar_t* sText;
        std::string sHTML;
    } aCases[] = {
        {L"one two", "one two"},
        {L"a  b", "a" + sKept + "  </span>b"},
        {L"   lead", sKept + "   </span>lead"},
        {L"trail  ", "trail" + sKept + "  </span>"},
        {L" x y ", " x y "},
        {L"a  b%bc%b", "a" + sKept + "  </span>b<b>c</b>"},
        // The general path (a code point UTF-8 cannot hold is dropped there).
        {L"\x00E9  \xD800z", ""},
    };
    for (const auto& c : aCases)
    {
        tcHTMLOut out;
        out.Str(c.sText);
        const std::string s = out.Next();
        // An empty expectation stands for no exact comparison; such a row still goes through the
        // checks that follow.
        if (!c.sHTML.empty())
        {
            EXPECT_EQ(c.sHTML, s) << wxString(c.sText);
        }
        EXPECT_EQ(std::string::npos, s.find("&nbsp;")) << s;
        // These two bytes are the no-break space in UTF-8, which a search for the entity would not
        // find.
        EXPECT_EQ(std::string::npos, s.find("\xC2\xA0")) << s;
        // Read as a page reads it: the blanks the text held, no more.
        std::string sRead = s;
        // The span's start tag has a blank of its own, so it is removed before counting; its end
        // tag has none.
        for (size_t n; (n = sRead.find(sKept)) != std::string::npos;)
            sRead.erase(n, sKept.size());
        EXPECT_EQ(std::count(c.sText, c.sText + std::wcslen(c.sText), L' '),
                  std::count(sRead.begin(), sRead.end(), ' '))
            << s;
    }
}

TEST(HTMLGenerator, ChunksCarryARunAcrossWritesAndCloseItAtTheEnd)
{
    tcHTMLOut out;
    // The italic run begins in one write and ends in the next: the first leaves it open after b,
    // the second closes it after c. The underline is still open after the last write and is closed
    // by EndChunks.
    out.gen.BeginChunks();
    out.Str(L"a%ib");
    out.Str(L"c%id");
    out.Str(L"%ue");
    out.gen.EndChunks();
    EXPECT_EQ("a<i>bc</i>d<u>e</u>", out.Text());
    EXPECT_EQ(0, out.gen.m_nChunkDepth);
    out.Next();
    // Outside chunks each write closes its own runs.
    out.Str(L"%ix");
    out.Str(L"y%i");
    // The %i of the second write cannot close a run of the first, which is already closed. It
    // opens a new one that ends at once, hence the empty pair.
    EXPECT_EQ("<i>x</i>y<i></i>", out.Next());
}

TEST(HTMLGenerator, VisibleWhitespace)
{
    tcStyle para;
    para.bParagraph = true;
    tcHTMLOut out;
    // The dot replaces the blank and would leave the line no place to break, so a wbr follows it.
    out.gen.m_HTMLOptions.bShowWhitespace = true;
    out.Str(L"a b%nc");
    EXPECT_EQ("a\xC2\xB7<wbr>b\xE2\x86\x90<br>c", out.Next());
    int nWorkaround = 1;
    // Points a global at a local variable, so it has to be null again before the test returns.
    g_pnUseHtmlProviderTempWorkaround = &nWorkaround;
    out.Str(L"a b");
    g_pnUseHtmlProviderTempWorkaround = nullptr;
    // The zero-width space takes the place of the wbr. The literal is split because a b right
    // after the last hexadecimal escape would be read as one more digit of it.
    EXPECT_EQ("a\xC2\xB7\xE2\x80\x8B"
              "b",
              out.Next());
    out.gen.ParagraphB(&para, 0);
    // The pilcrow marks the start of a paragraph and stands inside its tag.
    EXPECT_EQ("\r\n<p align=\"justify\" style=\"margin:0pt;\">\xC2\xB6", out.Next());
    out.gen.ParagraphE(&para);
    EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
}

// Links --------------------------------------------------------------------

TEST(HTMLGenerator, LinksToEntriesByLayout)
{
    tcExportFixture f;
    tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2);
    tcEntry* pSalaam = f.Find(f.pSection2, L"salaam");
    const std::string sID = std::to_string(pBank2->GetID());
    tcStyle red;
    red.SetColourF(L"FF0000");
    {
        tcHTMLOut out(false, &f.doc);
        out.gen.BeginHyperlink(pBank2, true, nullptr);
        out.Str(L"bank");
        out.gen.EndHyperlink();
        // By default a file export has no link target for an entry, so BeginHyperlink and
        // EndHyperlink both write nothing.
        EXPECT_EQ("bank", out.Text()) << "one file: plain text";
    }
    {
        tcHTMLOut out(true, &f.doc);
        // The colour of the open style is repeated in a font tag inside the link; otherwise the
        // text would take on the browser's link colour.
        out.gen.BeginStyle(&red, false);
        out.Next();
        out.gen.BeginHyperlink(pBank2, false, nullptr);
        out.gen.EndHyperlink();
        EXPECT_EQ("<a contentEditable=\"false\" href=\"vantor://L_wqcmdsep_" + sID +
                      "/\" style=\"text-decoration:none;\"><font color=\"#FF0000\"></font></a>",
                  out.Next());
    }
    {
        tcHTMLOut out(false, &f.doc);
        // In this mode the target is a file named after the lemma, with the number that tells the
        // two entries called bank apart.
        out.gen.m_HTMLOptions.nOutputMode = 2;
        out.gen.BeginHyperlink(pBank2, true, nullptr);
        out.gen.EndHyperlink();
        EXPECT_EQ("<a href=\"bank_2.html\"></a>", out.Text());
    }
    {
        std::vector<tsHTMLLetterGroup> aGroups;
        // Asking for a letter also creates its group. B gets the entry, A stays empty.
        tFindHTMLLetterGroup(aGroups, L'B', L"/tmp/out/dict", L"html")->apEntries.push_back(pBank2);
        tFindHTMLLetterGroup(aGroups, L'A', L"/tmp/out/dict", L"html");
        // Points to a local vector and must be reset before the block ends.
        g_pHTMLLetterGroups = &aGroups;
        tcHTMLOut out(false, &f.doc);
        out.gen.m_HTMLOptions.nOutputMode = 1;
        out.gen.BeginHyperlink(pBank2, true, nullptr);
        out.gen.EndHyperlink();
        EXPECT_EQ("<a href=\"dict_B.html#" + sID + "\"></a>", out.Next());
        // Entries outside the export have no anchor: plain text, no group.
        out.gen.BeginHyperlink(pSalaam, true, nullptr);
        out.Str(L"salaam");
        out.gen.EndHyperlink();
        EXPECT_EQ("salaam", out.Next());
        // Looking for an entry without a group must not create one: there are still the two made
        // above.
        EXPECT_EQ(2u, aGroups.size());
        // The group for A exists but does not list apple, so the letter alone is not enough for a
        // link.
        out.gen.BeginHyperlink(f.Find(f.pSection1, L"apple"), true, nullptr);
        out.gen.EndHyperlink();
        EXPECT_EQ("", out.Next());
        g_pHTMLLetterGroups = nullptr;
    }
}

TEST(HTMLGenerator, AddressLinksInFilesAndInThePreview)
{
    // A file export writes the address as given, only escaped, while the preview makes links of
    // certain schemes and shows the others as text. Upper case, a leading blank or a tab within
    // the scheme do not change that decision. An address with no scheme but an @ gets mailto: in
    // front; a relative page name stays text in the preview.
    struct tsCase
    {
        const wchar_t* sURL;
        bool bPreview;
        bool bUnderline;
        const char* sOut;
    } aCases[] = {
        {L"https://example.org/?a=1&b=\"2\"", false, true,
         "<a href=\"https://example.org/?a=1&amp;b=&quot;2&quot;\">T</a>"},
        {L"someone@example.org", false, false,
         "<a href=\"mailto:someone@example.org\" style=\"text-decoration:none;\">T</a>"},
        {L"mailto:someone@example.org", true, true, "<a href=\"mailto:someone@example.org\">T</a>"},
        {L"javascript:alert(1)", false, true, "<a href=\"javascript:alert(1)\">T</a>"},
        {L"javascript:alert(1)", true, true, "T"},
        {L" JaVa\tScript:alert(1)", true, true, "T"},
        {L"data:text/html,x", true, true, "T"},
        {L"page.html", true, true, "T"},
        {L"HTTP://example.org", true, true, "<a href=\"HTTP://example.org\">T</a>"},
        // A local page and the program's own commands never come from a
        // document's value.
        {L"file:///tmp/x.pdf", true, true, "T"},
        {L" FILE:/tmp/x.html", true, true, "T"},
        {L"vantor://L_wqcmdsep_5/", true, true, "T"},
        {L"Vantor://ShowDocumentInfo", true, true, "T"},
        {L"file:///tmp/x.pdf", false, true, "<a href=\"file:///tmp/x.pdf\">T</a>"},
    };
    for (const tsCase& c : aCases)
    {
        tcHTMLOut out(c.bPreview);
        out.gen.WriteHyperlinkB(c.sURL, c.bUnderline);
        out.gen.WriteHyperlink(L"T");
        // The end call gets the address too, because it has to reach the same decision as the
        // start: where no link was opened, no end tag may be written.
        out.gen.WriteHyperlinkE(c.sURL);
        EXPECT_EQ(c.sOut, out.Text()) << tToUTF8(c.sURL);
    }
    tcHTMLOut out;
    // The name goes into an attribute and has its quote escaped; a null name writes no anchor, and
    // a link's text has its angle brackets escaped.
    out.gen.WriteAnchorPoint(L"a\"b");
    out.gen.WriteAnchorPoint(nullptr);
    out.gen.WriteHyperlink(L"<x>");
    EXPECT_EQ("<a name=\"a&quot;b\"></a>&lt;x&gt;", out.Text());
}

TEST(HTMLGenerator, AJavascriptLinkInThePreviewAddsNothingToThePage)
{
    const auto fPage = [](const wchar_t* sURL) {
        tcHTMLOut out(true);
        out.gen.WriteHyperlinkB(sURL, true);
        out.gen.WriteHyperlink(L"go");
        out.gen.WriteHyperlinkE(sURL);
        return qtest::HTMLPage(out.Text());
    };
    const std::string sPage = fPage(L"javascript:alert(document.cookie)");
    EXPECT_HTML_PARSES(sPage);
    EXPECT_EQ(0, qtest::HTMLXPathCount(sPage, "count(//a)"));
    // Shows that the helper does produce a link for an ordinary address, so the zero above is not
    // due to a page that never has one.
    EXPECT_EQ(1, qtest::HTMLXPathCount(fPage(L"https://example.org"), "count(//a)"));
}

TEST(HTMLGenerator, AttributeAndTextLinksInThePreview)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    tcNode* pText = pSense->GetChild(0);
    const std::string sE = std::to_string(pApple->GetID());
    const std::string sS = std::to_string(pSense->GetID());
    tcStyle red;
    red.SetColourF(L"FF0000");
    {
        tcHTMLOut out(true, &f.doc);
        out.gen.BeginStyle(&red, false);
        out.Next();
        out.gen.BeginHyperlinkAttr(pApple, f.pPOS, false, nullptr);
        out.gen.EndHyperlinkAttr(pApple, f.pPOS);
        // The address holds entry ID, node ID and the attribute's number, 20 for pPOS. For the
        // entry both IDs are the same. Text nodes get 0 in place of an attribute number.
        EXPECT_EQ("<a href=\"vantor://ATTR/" + sE + "." + sE + ",20/\" style=\"text-decoration:none;\">"
                  "<font color=\"#FF0000\"></font></a>",
                  out.Next());
        out.gen.BeginHyperlinkAttr(pText, nullptr, false, nullptr);
        out.gen.EndHyperlinkAttr(pText, nullptr);
        EXPECT_EQ("<a href=\"vantor://SELECTTEXT/" + sE + "." + sS + ",0/\" style=\"text-decoration:none;\">"
                  "<font color=\"#FF0000\"></font></a>",
                  out.Next());
        // With a highlighted text the link takes another form and carries that text. Quotes and
        // angle brackets are left out of it, so only a b remains.
        out.gen.BeginChunks();
        out.gen.BeginHyperlinkAttr(pText, nullptr, false, L"a \"<b>\"");
        out.gen.EndHyperlinkAttr(pText, nullptr);
        out.gen.EndChunks();
        EXPECT_EQ("<a href=\"vantor://PCATTR_wqcmdsep_" + sE + "." + sS + ",0,a b/\" style=\"text-decoration:none;\">"
                  "<font color=\"#FF0000\"></font></a>",
                  out.Next());
    }
    {
        tcHTMLOut out(true, &f.doc);
        // Editing replaces the links by editable spans. Their IDs hold the same numbers, with an a
        // in front for attributes and a t for text.
        out.gen.m_HTMLOptions.bEditInPreview = true;
        out.gen.BeginHyperlinkAttr(pApple, f.pPOS, false, nullptr);
        out.gen.EndHyperlinkAttr(pApple, f.pPOS);
        out.gen.BeginHyperlinkAttr(pApple, f.pLemma, false, nullptr);
        out.gen.EndHyperlinkAttr(pApple, f.pLemma);
        out.gen.BeginHyperlinkAttr(pText, nullptr, false, nullptr);
        out.gen.EndHyperlinkAttr(pText, nullptr);
        EXPECT_EQ("<span id=\"a" + sE + "-" + sE + "_20\" contentEditable=\"true\"></span><span id=\"a" + sE + "-" +
                      sE + "_1\" contentEditable=\"true\"></span><span id=\"t" + sE + "-" + sS +
                      "_0\" contentEditable=\"true\"></span>",
                  out.Text());
    }
    {
        // The reference target is never clickable.
        f.doc.FindSpecial(SPECIAL_REFTARGET, true)->Select(f.pLemma);
        tcHTMLOut out(true, &f.doc);
        out.gen.BeginHyperlinkAttr(pApple, f.pLemma, false, nullptr);
        out.gen.EndHyperlinkAttr(pApple, f.pLemma);
        EXPECT_EQ("", out.Text());
    }
}

// Media ---------------------------------------------------------------------

TEST(HTMLGenerator, MediaElements)
{
    tcExportFixture f;
    // The root gets the attribute type first, so that the path set next has a place to be kept.
    f.pRoot->AttributeAdded(qtest::AddAttr(f.pRoot->GetElement(), 8, ATTR_CDATA, L"SoundPath"));
    f.pRoot->SetSoundPath(L"/media/snd");
    {
        tcHTMLOut out(false, &f.doc);
        out.gen.WriteImageFile(L"pic \"1\".png");
        EXPECT_EQ("<img src=\"/media/snd/pic &quot;1&quot;.png\" border=\"0\">", out.Next());
        out.gen.m_HTMLOptions.bOverrideImagePath = true;
        // The override replaces the whole folder and brings its own slash, as the result is simply
        // both parts joined.
        out.gen.m_HTMLOptions.sImagePathOverride = L"img/";
        out.gen.WriteImageFile(L"a.png");
        EXPECT_EQ("<img src=\"img/a.png\" border=\"0\">", out.Next());
    }
    {
        tcHTMLOut out(true, &f.doc);
        out.gen.m_HTMLOptions.bOverrideImagePath = true;
        out.gen.m_HTMLOptions.sImagePathOverride = L"/img dir/";
        out.gen.WriteImageFile(L"a.png");
        // The preview turns the path into a file URL, in which the blank has to be written as %20.
        EXPECT_EQ("<img src=\"file:///img%20dir/a.png\" border=\"0\">", out.Next());
    }
    {
        // A global switch between the audio element and the older link with an icon. It is turned
        // off again further down, and the rest of the block relies on that.
        g_bNewHTMLAudioTags = true;
        tcHTMLOut out(false, &f.doc);
        out.gen.m_HTMLOptions.sDocumentFolder = L"/docs";
        out.gen.m_HTMLOptions.sSoundFolder = L"snd";
        out.gen.m_HTMLOptions.bAudioTagNoDownload = true;
        out.gen.WriteSoundFile(L"a.mp3", L"");
        // The source is document folder, sound folder and file name joined; the type follows from
        // the extension.
        EXPECT_EQ("<audio controls controlsList=\"nodownload\"><source src=\"/docs/snd/a.mp3\" type=\"audio/mpeg\">"
                  "</audio>",
                  out.Next());
        // Takes the place of both folders, not just the sound folder.
        out.gen.m_HTMLOptions.sOverridePathSounds = L"/other";
        out.gen.m_HTMLOptions.bAudioTagControls = false;
        out.gen.m_HTMLOptions.bAudioTagNoDownload = false;
        out.gen.WriteSoundFile(L"a.mp3", L"");
        EXPECT_EQ("<audio><source src=\"/other/a.mp3\" type=\"audio/mpeg\"></audio>", out.Next());
        g_bNewHTMLAudioTags = false;
        out.gen.WriteSoundFile(L"a.mp3", L"say <a>");
        const std::string s = out.Next();
        EXPECT_EQ(0u, s.find(" <a href=\"vantor://a.mp3/\"><img src=\"")) << s;
        EXPECT_NE(std::string::npos, s.find("Speaker.gif\" border=0 width=16 height=14> say &lt;a&gt;</a>")) << s;
        // In the preview a name that leaves the media folder is text only.
        tcHTMLOut preview(true, &f.doc);
        // What counts is a path part of exactly two dots, with a backslash separating parts as a
        // slash does: a name beginning with three dots still links, and so does an absolute path.
        // A leading hyphen prevents the link. Sound and video must decide alike.
        const struct
        {
            const wchar_t* sName;
            bool bLink;
        } aNames[] = {{L"a.mp3", true},           {L"sub/a b.mp3", true},   {L"../tmp/run-me.mp3.desktop", false},
                      {L"x/../../y.mp3", false},  {L"..\\y.mp3", false},    {L"-x.mp3", false},
                      {L"...mp3", true},          {L"/abs/a.mp3", true}};
        for (const auto& n : aNames)
        {
            preview.gen.WriteSoundFile(n.sName, L"");
            EXPECT_EQ(n.bLink, preview.Next().find("<a href=") != std::string::npos) << tToUTF8(n.sName);
            preview.gen.WriteVideoFile(n.sName);
            EXPECT_EQ(n.bLink, preview.Next().find("<a href=") != std::string::npos) << tToUTF8(n.sName);
        }
        out.gen.WriteVideoFile(L"v.mp4");
        const std::string v = out.Next();
        EXPECT_NE(std::string::npos, v.find("Images/Video.png\" border=\"0\" width=\"16\" height=\"16\"> v.mp4</a>"))
            << v;
        EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
    }
}

// A colour that is not hex digits (set on the style past its setters)
// never reaches a declaration, so it cannot add one of its own.
TEST(HTMLGenerator, OnlyHexColoursReachTheStyleDeclarations)
{
    for (bool bPreview : {false, true})
    {
        tcStyle style;
        style.sColourF = L"000;background-image:url(http://e/)";
        style.sColourB = L"fff;background:url(http://e/)";
        style.BorderB.m_sColour = L"000;background:url(http://e/)";
        // With a width the border is one that could be written, so its colour has a way into the
        // output.
        style.BorderB.SetWidth(1);
        style.bParagraph = true;
        tcHTMLOut out(bPreview);
        out.gen.BeginStyle(&style, false);
        out.gen.WriteHyperlink(L"t");
        out.gen.EndStyle(&style, false);
        out.gen.TableB(&style, 1);
        out.gen.RowB(&style, 1);
        const std::string sOut = out.Text();
        EXPECT_EQ(std::string::npos, sOut.find("url(")) << sOut;
        // Looks for the tail of the address as well, in case only the front of the value was cut
        // off.
        EXPECT_EQ(std::string::npos, sOut.find("e/")) << sOut;
    }
    // The counterpart: a proper colour does arrive, so the loop above cannot pass merely because
    // colours are never written.
    tcStyle good;
    good.SetColourF(L"a0b0c0");
    tcHTMLOut out(true);
    out.gen.BeginStyle(&good, false);
    out.gen.WriteHyperlink(L"t");
    out.gen.EndStyle(&good, false);
    EXPECT_NE(std::string::npos, out.Text().find("a0b0c0")) << out.Text();
}

TEST(HTMLGenerator, EmbedCode)
{
    // In the preview a single iframe or video element with a web address becomes a link, labelled
    // with its title or else the address. Case, single quotes and blanks around it do not matter.
    // Another scheme, an event attribute, a missing source or anything after the element makes the
    // whole code appear as escaped text. An entity in the address is decoded before it is escaped
    // again, so the ampersand is not escaped twice. A file export writes the code unchanged.
    struct tsCase
    {
        const wchar_t* sCode;
        bool bPreview;
        const char* sOut;
    } aCases[] = {
        // No frame and no other site's player: a plain link the user may
        // follow.
        {L"<iframe width=\"560\" src=\"https://www.example.org/embed/x?a=1&amp;b=2\" allowfullscreen></iframe>", true,
         "<a href=\"https://www.example.org/embed/x?a=1&amp;b=2\">https://www.example.org/embed/x?a=1&amp;b=2</a>"},
        {L"<iframe src=\"http://example.org/\" title=\"A <film>\"></iframe>", true,
         "<a href=\"http://example.org/\">A &lt;film&gt;</a>"},
        {L" <VIDEO src='http://example.org/v.mp4' controls></video> ", true,
         "<a href=\"http://example.org/v.mp4\">http://example.org/v.mp4</a>"},
        {L"<iframe src=\"file:///etc/passwd\"></iframe>", true, "&lt;iframe src=\"file:///etc/passwd\"&gt;&lt;/iframe&gt;"},
        {L"<iframe src=\"https://x\" onload=\"alert(1)\"></iframe>", true,
         "&lt;iframe src=\"https://x\" onload=\"alert(1)\"&gt;&lt;/iframe&gt;"},
        {L"<iframe src=\"javascript:alert(1)\"></iframe>", true, "&lt;iframe src=\"javascript:alert(1)\"&gt;&lt;/iframe&gt;"},
        {L"<iframe src=\"https://x\"></iframe><script>alert(1)</script>", true,
         "&lt;iframe src=\"https://x\"&gt;&lt;/iframe&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
        {L"<script>alert(1)</script>", true, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {L"<iframe></iframe>", true, "&lt;iframe&gt;&lt;/iframe&gt;"},
        {L"<script>track()</script>", false, "<script>track()</script>"},
        {L"", true, ""},
    };
    for (const tsCase& c : aCases)
    {
        tcHTMLOut out(c.bPreview);
        out.gen.WriteEmbedCode(c.sCode);
        EXPECT_EQ(c.sOut, out.Text()) << tToUTF8(c.sCode);
    }
}

TEST(HTMLGenerator, AnEmbedInThePreviewAddsNothingToThePage)
{
    tcHTMLOut out(true);
    out.gen.WriteEmbedCode(L"<img src=x onerror=\"alert(1)\"><script>alert(2)</script>");
    const std::string sPage = qtest::HTMLPage(out.Text());
    EXPECT_HTML_PARSES(sPage);
    // The measure is a page holding one letter, so nothing but the frame of the page may be
    // counted.
    EXPECT_EQ(qtest::HTMLXPathCount(qtest::HTMLPage("x"), "count(//*|//@*)"),
              qtest::HTMLXPathCount(sPage, "count(//*|//@*)"));
}

// Tables --------------------------------------------------------------------

TEST(HTMLGenerator, TablesRowsAndCells)
{
    tcStyle table;
    table.SetTableWidth(50);
    table.SetTableWidthUnit(tUNIT_PERCENT);
    // Rounded to whole pixels, so 1.6 becomes 2px.
    table.TableBorder().SetWidth(1.6f);
    table.nB = STYLE_ON;
    tcStyle row;
    // The free HTML style comes after the declarations made from the style's own switches, so it
    // follows the italic one.
    row.SetHTMLStyle(L"height:2em");
    row.nI = STYLE_ON;
    tcStyle cell;
    cell.SetCellWidth(3.4f);
    cell.SetCellWidthUnit(tUNIT_CM);
    tcHTMLOut out;
    out.gen.TableB(&table, 2);
    EXPECT_EQ("\n<table cellpadding=0 cellspacing=0 border=0 style=\"width:50%;border: 2px solid black;"
              "font-weight:bold;\">",
              out.Next());
    out.gen.TableHeaderRowB();
    out.gen.TableHeading(L"Head <1>");
    out.gen.TableHeaderRowE();
    EXPECT_EQ("<tr><td><b><span style=\"font-size:10pt\">Head &lt;1&gt;</span></b></td></tr>", out.Next());
    out.gen.RowB(&row, 2);
    EXPECT_EQ("<tr style=\"font-style:italic;height:2em;\">", out.Next());
    out.gen.ColB(&cell, 1, 1);
    out.gen.ColE(&cell);
    EXPECT_EQ("<td valign=top style=\"width:3cm;\"></td>", out.Next());
    // A cell may have no style. The span attributes are written when above 1, so 2 and 1 give a
    // colspan alone.
    out.gen.ColB(nullptr, 2, 1);
    out.gen.ColE(nullptr);
    out.gen.ColB(nullptr, 1, 3);
    out.gen.ColE(nullptr);
    EXPECT_EQ("<td valign=top colspan=\"2\"></td><td valign=top rowspan=\"3\"></td>", out.Next());
    out.gen.RowE(&row);
    out.gen.TableE(&table);
    EXPECT_EQ("</tr>\n</table>\n", out.Next());
    // TableE has to remove what TableB stored about the columns, or a later table would find it.
    EXPECT_TRUE(out.gen.m_anTableColumns.empty());
    EXPECT_HTML_PARSES(qtest::HTMLPage(out.Text()));
}

TEST(HTMLGenerator, PreviewZoomScalesSizesOnlyAwayFromTheDefault)
{
    tcStyle table;
    table.SetTableWidth(100);
    table.SetTableWidthUnit(tUNIT_PIXELS);
    tcStyle chr;
    chr.fSize = 10;
    {
        tcHTMLOut out(true);
        out.gen.BeginStyle(&chr, false);
        out.gen.EndStyle(&chr, false);
        EXPECT_EQ("<span style=\"font-size:10pt;\"></span>", out.Text());
    }
    // With a factor of 2.0 the 10pt of the style and of the heading become 20pt, and the width of
    // 100 pixels becomes 200.
    g_nZoom = 17; // 2.0
    tcHTMLOut out(true);
    out.gen.BeginStyle(&chr, false);
    out.gen.EndStyle(&chr, false);
    out.gen.TableB(&table, 1);
    out.gen.TableHeading(L"h");
    // Written while the zoom is still set, to show that a file export ignores it.
    tcHTMLOut file(false);
    file.gen.BeginStyle(&chr, false);
    file.gen.EndStyle(&chr, false);
    // All output is already in memory, so the zoom can go back before the comparisons.
    g_nZoom = g_nZoomDefault;
    EXPECT_EQ("<span style=\"font-size:20pt;\"></span>\n<table cellpadding=0 cellspacing=0 border=0 "
              "style=\"width:200px;\"><td><b><span style=\"font-size:20pt\">h</span></b></td>",
              out.Text());
    EXPECT_EQ("<span style=\"font-size:10pt;\"></span>", file.Text());
}

TEST(HTMLGenerator, ReferenceSeparatorIsWrittenAsGiven)
{
    tcHTMLOut out;
    out.gen.WriteReferenceSeparator(L"; ");
    // In style sheet mode the separator gets a class of its own, so that the sheet can style it.
    out.gen.m_nStyleSheetMode = 1;
    out.gen.WriteReferenceSeparator(L", ");
    EXPECT_EQ("; <span class=\"referenceseparator\">, </span>", out.Text());
}

TEST(HTMLGenerator, InitAndDestructionMarkTheExportInformation)
{
    {
        tcHTMLOut out(true);
        EXPECT_EQ(L"HTML", tGetExportInfo().GetProperty(L"type"));
        EXPECT_TRUE(tGetExportInfo().IsPreviewExport());
    }
    // The generator was destroyed with the block above. Its destructor must clear the shared
    // export information, or code that runs later would still believe a preview export is going
    // on.
    EXPECT_EQ(L"", tGetExportInfo().GetProperty(L"type"));
    EXPECT_FALSE(tGetExportInfo().IsPreviewExport());
}

// Through the exporter ------------------------------------------------------------

TEST(HTMLGenerator, ASectionRenderedThroughTheExporterParses)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->SetLemmaSign(L"ap\"ple<");
    // Renders the same section without and with style sheet mode; both must give a page that
    // parses.
    for (int nMode : {0, 1})
    {
        wxMemoryOutputStream mem;
        tcHTMLGenerator gen;
        gen.m_bPreview = false;
        gen.m_nStyleSheetMode = nMode;
        tcExportFormatted exporter;
        SExportOptions options;
        // Init hands over both the stream and the generator, so InitGenerator is not called here;
        // the generator's own settings are made before it.
        exporter.Init(&mem, &options, &gen);
        exporter.Export(f.pSection1);
        exporter.Done();
        std::string s(mem.GetLength(), '\0');
        mem.CopyTo(&s[0], s.size());
        // The quote stays as it is in text while the angle bracket becomes an entity, the same
        // rule that WriteStr follows when called directly.
        EXPECT_NE(std::string::npos, s.find("ap\"ple&lt;")) << s;
        EXPECT_NE(std::string::npos, s.find("a round fruit")) << s;
        EXPECT_HTML_PARSES(s);
    }
}
