#include "filters/vkResultsHTML.h"

#include <gtest/gtest.h>

TEST(ResultsHTML, LinesWithLinksBorderAndEscaping)
{
    tcResultsHTMLGenerator g;
    std::string s = "<p>";
    g.GenerateLines(s, 3, {tsLineInfo(L"a <b>&c\u00E9", L"en", 0, 8), tsLineInfo(L"", L"d\"e<", -1, 0)});
    EXPECT_EQ(s, "<p>"
                 "<span style=\"font-size:0.9em\"><a href=\"vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/3\">"
                 "&nbsp;&#x25B6;&nbsp;Create new entry with all lines</a> </span>"
                 "<div style=\"margin:0;padding:0.1em;color:#970000;border:1px dotted grey;font-size:0.9em\">"
                 "<a href=\"vantor://TEXT_COMMAND_MENU/3/0\">&nbsp;&#x25B6;&nbsp;</a> [en] a &lt;b&gt;&amp;c\xC3\xA9</div>"
                 "<div style=\"margin:0;padding:0.1em;color:#AD4A18;font-size:0.9em\">[d\"e&lt;] </div>");
}

TEST(ResultsHTML, WithoutPositionNoLinesAndColourWrap)
{
    tcResultsHTMLGenerator g;
    std::string s;
    g.GenerateLines(s, -1, {tsLineInfo(L"x  y", L"", 0, -1)});
    EXPECT_EQ(s, "<div style=\"margin:0;padding:0.1em;color:#970000;font-size:0.9em\">x &nbsp;y</div>");
    s.clear();
    g.GenerateLines(s, 0, {});
    EXPECT_EQ(s, "");
    std::vector<tsLineInfo> a(11, tsLineInfo(L"t", L"", -1, 0));
    g.GenerateLines(s, 7, a);
    EXPECT_NE(s.find("TEXT_COMMAND_MENU/7/10\""), std::string::npos);
    const std::string sTenth = "color:#21004A;font-size:0.9em\"><a href=\"vantor://TEXT_COMMAND_MENU/7/9\"";
    const std::string sEleventh = "color:#970000;font-size:0.9em\"><a href=\"vantor://TEXT_COMMAND_MENU/7/10\"";
    EXPECT_NE(s.find(sTenth), std::string::npos);
    EXPECT_NE(s.find(sEleventh), std::string::npos);
}
