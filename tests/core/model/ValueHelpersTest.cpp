// Markup removal, entity expansion, HTML escaping, file URLs, colour codes
// and the timestamp text of date-changed attributes.
#include "model/vkDTD.h"
#include "model/vkValueHelpers.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/datetime.h>

using namespace qnode;

// A percent sign counts as markup only together with a known character after it. In the first row
// %% shrinks to one sign, %b and %B vanish, and the last sign stays because nothing follows it; %x
// stays because x is no code. Four signs give two, so the signs are taken in pairs and the result
// is not scanned again.
TEST(ValueHelpers, StripMarkupDropsFormattingCodesOnly)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"10%% %bbold%B and 50%", L"10% bold and 50%"},
        {L"%x stays", L"%x stays"},
        {L"%i%I%k%l%n%r%s%u%b%B", L""},
        {L"plain", L"plain"},
        {L"%", L"%"},
        {L"%%%%", L"%%"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tStripMarkup(c.sIn), c.sOut) << c.sIn;
    EXPECT_EQ(tStripMarkup(nullptr), L"");
}

// A reference is replaced only when a semicolon closes it and it stands for something known;
// otherwise its characters come back unchanged. So tm without its semicolon stays although the
// name is registered. Numbers are hexadecimal after #x and decimal after #: 41 hex is 65, the
// letter A. 1114112 is 110000 hex, one past the last code point, and 55296 is D800 hex, the first
// surrogate.
TEST(ValueHelpers, EntitiesExpandWithAndWithoutEndCharacter)
{
    tcDTD dtd;
    dtd.AddEntity(L"amp", L"&");
    dtd.AddEntity(L"tm", L"(TM)");
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"a&amp;b", L"a&b"},
        {L"a&#x41;B", L"aAB"},
        {L"a&#x;b", L"a&#x;b"},
        {L"a&#x41b", L"a&#x41b"},
        {L"a&tmb", L"a&tmb"},
        {L"&unknown;", L"&unknown;"},
        {L"a&#x110000;b", L"a&#x110000;b"}, // beyond Unicode stays as written
        // Decimal references are expanded as the hexadecimal ones are.
        {L"caf&#233;", L"caf\u00E9"},
        {L"&#x1F600;&#128512;", L"\U0001F600\U0001F600"},
        {L"a&#;b", L"a&#;b"},
        {L"a&#65b", L"a&#65b"},
        {L"a&#1114112;b", L"a&#1114112;b"},
        {L"a&#55296;b", L"a&#55296;b"}, // a surrogate
        {L"a&#0;b", L"a&#0;b"},
        {L"no refs", L"no refs"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tExpandEntities(&dtd, c.sIn), c.sOut) << c.sIn;
    EXPECT_EQ(tExpandEntities(&dtd, L""), L"");
    EXPECT_EQ(tExpandEntities(&dtd, nullptr), L"");
}

// Three blanks between x and y give one plain blank and two non-breaking ones, which keeps the
// width of the run and still leaves a place to break the line.
TEST(ValueHelpers, HtmlEscapingKeepsTheFirstBlankOfARun)
{
    EXPECT_EQ(tEscapeHTMLChars(L"a<b  "), L"a&lt;b &nbsp;");
    EXPECT_EQ(tEscapeHTMLChars(L"x   y & z>"), L"x &nbsp;&nbsp;y &amp; z&gt;");
    EXPECT_EQ(tEscapeHTMLChars(nullptr), L"");
    // The narrow form works on UTF-8: the two bytes of the umlaut pass through untouched, while
    // the ASCII characters after them are replaced as in the wide form.
    EXPECT_EQ(tEscapeHTMLChars8("\xc3\xa4<  "), "\xc3\xa4&lt; &nbsp;");
}

// With the prefix, a path starting with a slash and one starting with a drive letter both end up
// with three slashes after the scheme. A path that is a file URL already comes back as it is, so
// converting twice does no harm. Without the prefix the blanks are still encoded.
TEST(ValueHelpers, FileUrlsEncodeBlanksAndBackslashes)
{
    const struct
    {
        const wchar_t* sPath;
        bool bPrefix;
        const wchar_t* sURL;
    } aCases[] = {
        {L"/Users/a b/c.png", true, L"file:///Users/a%20b/c.png"},
        {L"C:\\My Pics\\x.png", true, L"file:///C:/My%20Pics/x.png"},
        {L"file:///already/there", true, L"file:///already/there"},
        {L"rel dir/x", false, L"rel%20dir/x"},
        {L"", true, L"file:///"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tCreateLocalFileURL2(c.sPath, c.bPrefix), c.sURL) << c.sPath;
    EXPECT_EQ(tGetFilenameString8(L"\u00e4.txt"), "\xc3\xa4.txt");
}

TEST(ValueHelpers, DigitAndColourStrings)
{
    // A colour needs exactly six hexadecimal digits. Null is no colour, yet it passes as a
    // hexadecimal string, so IsValidHexString cannot stand in for a null check.
    EXPECT_TRUE(IsValidColourString(L"ff00AA"));
    EXPECT_FALSE(IsValidColourString(L"ff00A"));
    EXPECT_FALSE(IsValidColourString(L"ff00AA0"));
    EXPECT_FALSE(IsValidColourString(L"gg00AA"));
    EXPECT_FALSE(IsValidColourString(nullptr));
    EXPECT_TRUE(IsValidHexString(nullptr));
    EXPECT_TRUE(IsValidHexString(L"09afAF"));
    EXPECT_FALSE(IsValidHexString(L"0x1"));
    EXPECT_TRUE(IsValidOctalString(L"012345678"));
    EXPECT_FALSE(IsValidOctalString(L"9"));
    // Two digits make one channel, in the order red, green, blue: 00 is 0, FF is 255, 80 is 128.
    // Alpha is not in the text and comes out opaque.
    const wxColour c = HexToColour("00FF80");
    EXPECT_EQ(c.Red(), 0);
    EXPECT_EQ(c.Green(), 255);
    EXPECT_EQ(c.Blue(), 128);
    EXPECT_EQ(c.Alpha(), 255);
    EXPECT_EQ(HexToColour("zz0000").Red(), 0);
}

TEST(ValueHelpers, TimestampTextRoundTripsToTheSecond)
{
    const wxDateTime dt(5, wxDateTime::Mar, 2024, 14, 7, 9);
    EXPECT_EQ(tDateTimeToStr(dt), wxString(L"2024-03-05 14:07:09"));
    const wxDateTime back = tStrToDateTime(tDateTimeToStr(dt));
    ASSERT_TRUE(back.IsValid());
    // Ticks are whole seconds, which is all the text can carry.
    EXPECT_EQ(back.GetTicks(), dt.GetTicks());
    // Text after a complete stamp does not spoil it, but a different date layout gives an invalid
    // date.
    EXPECT_TRUE(tStrToDateTime(L"2024-03-05 14:07:09 and more").IsValid());
    EXPECT_FALSE(tStrToDateTime(L"").IsValid());
    EXPECT_FALSE(tStrToDateTime(L"05.03.2024").IsValid());
    EXPECT_EQ(tDateTimeToStr(wxDateTime()), wxString());
}

// Stamps within one second reuse one text; the next second, and seconds
// before the epoch, must still get their own.
TEST(ValueHelpers, TimestampTextFollowsEverySecond)
{
    // The last argument is milliseconds: 100 and 900 lie in the same second and must share a text.
    const wxDateTime dt(5, wxDateTime::Mar, 2024, 14, 7, 9, 100);
    EXPECT_EQ(tDateTimeToStr(dt), wxString(L"2024-03-05 14:07:09"));
    EXPECT_EQ(tDateTimeToStr(wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 9, 900)), wxString(L"2024-03-05 14:07:09"));
    EXPECT_EQ(tDateTimeToStr(wxDateTime(5, wxDateTime::Mar, 2024, 14, 7, 10)), wxString(L"2024-03-05 14:07:10"));
    // Half a second either side of the epoch lies in two seconds.
    const wxString sBefore = tDateTimeToStr(wxDateTime(wxLongLong(-500)));
    // Dividing milliseconds by 1000 with truncation would put -500 and 500 both into second 0.
    // Rounding down gives -1 and 0, and -1 is also the second of -1000. The texts are only
    // compared with each other, so the local time zone does not matter.
    EXPECT_NE(tDateTimeToStr(wxDateTime(wxLongLong(500))), sBefore);
    EXPECT_EQ(tDateTimeToStr(wxDateTime(wxLongLong(-1000))), sBefore);
    // Going back to the first stamp shows that a reused text is tied to its own second and not
    // just to the latest call.
    EXPECT_EQ(tDateTimeToStr(dt), wxString(L"2024-03-05 14:07:09"));
}

TEST(ValueHelpers, ChangedTimestampAttributesAreWrittenAndRead)
{
    tcDTD dtd;
    tcElement* e = AddType(dtd, L"E", 10);
    // A plain attribute stands before the two dated ones, so the date has to be found by its
    // default kind and not by its position.
    AddAttr(e, 1, ATTR_CDATA);
    tcAttribute* d1 = AddAttr(e, 2, ATTR_CDATA, ATTRDEF_DATECHANGED);
    tcAttribute* d2 = AddAttr(e, 3, ATTR_CDATA, ATTRDEF_DATECHANGED);
    tcElement* plain = AddType(dtd, L"P", 11);
    AddAttr(plain, 1, ATTR_CDATA);
    std::unique_ptr<tcNode> n(Make(e));
    std::unique_ptr<tcNode> p(Make(plain));
    EXPECT_FALSE(tGetChangedTimestamp(n.get()).IsValid()); // empty slot
    const wxDateTime dt(1, wxDateTime::Jan, 2023, 0, 0, 1);
    // One call fills both date-changed attributes with the same text; reading works for the node
    // as a whole or for one given attribute.
    tSetChangedTimestamp(n.get(), dt);
    EXPECT_STREQ(n->GetAttributeS(d1), L"2023-01-01 00:00:01");
    EXPECT_STREQ(n->GetAttributeS(d2), L"2023-01-01 00:00:01");
    EXPECT_EQ(tGetChangedTimestamp(n.get()).GetTicks(), dt.GetTicks());
    EXPECT_EQ(tGetChangedTimestampAttr(n.get(), d2).GetTicks(), dt.GetTicks());
    EXPECT_FALSE(tGetChangedTimestampAttr(n.get(), nullptr).IsValid());
    // An element type without a date-changed attribute gives an invalid date, as an empty slot
    // does.
    EXPECT_FALSE(tGetChangedTimestamp(p.get()).IsValid());
}
