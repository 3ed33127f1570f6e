/*
 * Writes styles as comma-separated lines and reads them back, using texts whose quotes and commas
 * make the line hard to split. What SetStyleFromCSVString reads is compared with the texts that
 * went in, or with what the general tokeniser tStrTok makes of the same line. TextFields and
 * g_anTextFieldNumbers list the same nine fields in the same order, and they have to stay in step
 * because results are compared by position.
 */
#include "foundation/vkStrSplit.h"
#include "model/vkStyle.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include <string>
#include <vector>

namespace
{
// The free text fields of a style line, by their 1-based field numbers
// (the colours, fields 10 and 11, hold hexadecimal digits only).
std::vector<std::wstring*> TextFields(tcStyle& s)
{
    // The pointers lead into s, so the style must outlive the returned list.
    return {&s.sFont,   &s.sBeforeI, &s.sAfterI, &s.sBeforeO, &s.sAfterO,
            &s.sBeforeG, &s.sAfterG, &s.sBetween, &s.m_sLuaModifier};
}
const std::vector<size_t> g_anTextFieldNumbers = {1, 12, 13, 14, 15, 16, 17, 18, 43};

// The texts as the general tokeniser reads the line (the earlier reader).
std::vector<std::wstring> OldFields(const wxString& sLine)
{
    wxArrayString a;
    tStrTok(sLine.wc_str(), a, L",", L"\"");
    std::vector<std::wstring> out;
    // Field numbers count from 1, hence a[k - 1]. A field behind the end of a short line gives an
    // empty text.
    for (size_t k : g_anTextFieldNumbers)
        out.push_back(k <= a.size() ? a[k - 1].ToStdWstring() : std::wstring());
    return out;
}

std::vector<std::wstring> NewFields(const wxString& sLine)
{
    tcStyle s;
    s.SetStyleFromCSVString(sLine);
    std::vector<std::wstring> out;
    for (std::wstring* p : TextFields(s))
        out.push_back(*p);
    return out;
}
}

TEST(StyleLine, EveryTextReadsBackAsWritten)
{
    const std::vector<std::wstring> texts = {L"",    L"\"", L"\"\"", L"\"\"\"", L"a,b", L"\"a\"",
                                             L",",   L"x\"\"y", L"\"a", L"a\"", L"\",\"", L"a\"b,c"};
    for (const std::wstring& t : texts)
    {
        // The same text goes into all nine fields, so a wrongly read quote also shows up in the
        // neighbouring fields.
        tcStyle s;
        for (std::wstring* p : TextFields(s))
            *p = t;
        s.nB = 1;
        s.fSize = 12.5f;
        const wxString sLine = s.GetStyleAsCSVString();
        tcStyle back;
        back.SetStyleFromCSVString(sLine);
        for (std::wstring* p : TextFields(back))
            EXPECT_EQ(*p, t) << "line: " << sLine.ToStdString();
        EXPECT_EQ(back.nB, 1);
        EXPECT_FLOAT_EQ(back.fSize, 12.5f);
        // Writing the style that was read gives the same line again, so repeated saving does not
        // change it.
        EXPECT_EQ(back.GetStyleAsCSVString(), sLine);
    }
}

TEST(StyleLine, LinesWithoutAllQuoteTextsReadAsBefore)
{
    // Lines the writer makes, and lines it never makes (quotes inside
    // unquoted fields, text after a closing quote, an unclosed quote).
    std::vector<wxString> lines;
    for (const wchar_t* t : {L"plain", L"a,b", L"x\"\"y", L"\"a", L"say \"hi\", then"})
    {
        tcStyle s;
        s.sFont = t;
        s.sBeforeI = std::wstring(t) + L"!";
        s.m_sLuaModifier = L"gCurrentStyle.sBeforeI = \"x\"";
        lines.push_back(s.GetStyleAsCSVString());
    }
    lines.push_back(L"ab\"c,d\"e,-1.000000,1,0,0,0,0,0,0,\"q\"r,s,t");
    lines.push_back(L"\"open,-1.000000,1");
    lines.push_back(L"a,,b,");
    for (const wxString& sLine : lines)
        EXPECT_EQ(NewFields(sLine), OldFields(sLine)) << sLine.ToStdString();
}

TEST(StyleLine, AllQuoteTextsNoLongerLoseTheirQuotes)
{
    tcStyle s;
    s.sBeforeI = L"\"";
    s.sAfterI = L"\"\"";
    const wxString sLine = s.GetStyleAsCSVString();
    // The earlier reader read these back as "" and ".
    const auto old = OldFields(sLine);
    // The index is the position in g_anTextFieldNumbers and not the field number: 1 is sBeforeI, 2
    // is sAfterI.
    EXPECT_EQ(old[1], L"");
    EXPECT_EQ(old[2], L"\"");
    tcStyle back;
    back.SetStyleFromCSVString(sLine);
    EXPECT_EQ(back.sBeforeI, L"\"");
    EXPECT_EQ(back.sAfterI, L"\"\"");
}

TEST(StyleLine, EmptyAndShortLines)
{
    tcStyle s;
    s.sFont = L"keep";
    s.m_asFutureStyles = {L"f"};
    // An empty line leaves the font alone but still clears the future styles.
    s.SetStyleFromCSVString(L"");
    EXPECT_EQ(s.sFont, L"keep");
    EXPECT_TRUE(s.m_asFutureStyles.empty());
    // The line stops after three fields, and nI, which it does not reach, reads as STYLE_INHERIT.
    s.SetStyleFromCSVString(L"Serif,10.000000,1");
    EXPECT_EQ(s.sFont, L"Serif");
    EXPECT_FLOAT_EQ(s.fSize, 10.0f);
    EXPECT_EQ(s.nB, 1);
    EXPECT_EQ(s.nI, STYLE_INHERIT);
}
