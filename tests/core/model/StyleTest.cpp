// Styles and style sets: the stored style line, colours, look-ups, removals
// and the set's events.
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The line holds 43 fields: font, size, seven small numbers, two colours, seven texts, the
// paragraph flag, the alignment, six lengths, four fields for each of the four borders, and the
// Lua modifier. Font, colours and texts are empty, hence the run of commas, and the last comma
// opens the empty field 43. Other tests append to this text or search it for a pattern, so
// changing its shape changes what they check.
const wchar_t* const kDefaultLine =
    L",-1.000000,-1,-1,-1,-1,-1,-1,-1,,,,,,,,,,0,3,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
    L"0.000000,000000,0,0.000000,0.000000,000000,0,0.000000,0.000000,000000,0,0.000000,"
    L"0.000000,000000,0,0.000000,";

// Counts the commas and adds one, so an empty string gives 1. Quotes are not looked at: a comma
// inside a quoted field would count as a separator, which does not matter for the default line
// because it has no quoted field.
size_t CountFields(const wxString& s)
{
    size_t n = 1;
    for (wxUniChar c : s)
        n += c == ',';
    return n;
}

// Keeps the two arguments of every trigger of one event, from construction to destruction, so a
// test can check both how often the event fired and what it carried.
struct tsOneEventLog
{
    // The object registers itself as the handler's context and is removed by the same pointer, so
    // it must stay at one address while it lives, and the event must outlive it.
    explicit tsOneEventLog(tcEvent& e) : m_Event(e) { e.AddHandler(this, Record); }
    ~tsOneEventLog() { m_Event.RemoveHandler(this); }
    static void Record(tcEvent*, void* pContext, void* p1, void* p2)
    {
        // The handler is a static function without an object of its own, so the log comes back
        // through the context pointer given to AddHandler.
        static_cast<tsOneEventLog*>(pContext)->m_aCalls.push_back({p1, p2});
    }
    tcEvent& m_Event;
    std::vector<std::pair<void*, void*>> m_aCalls;
};

// Name and ID are set before the element goes to the DTD. The look-up test depends on both, since
// ID 4 and the name "Entry" have to lead to the same style.
tcElement* AddElementType(tcDTD& dtd, const wchar_t* sName, unsigned uID)
{
    auto* p = new tcElement(&dtd);
    p->SetName(sName);
    p->SetID(uID);
    dtd.AddElementLoad(p);
    return p;
}

// The new style belongs to no set yet. The callers hand it to AddStyle and do not delete it
// themselves.
tcStyleElement* ElementStyle(tcElement* p)
{
    auto* s = new tcStyleElement;
    s->pElement = p;
    return s;
}

// Both pointers have to be filled in, because an attribute style is found by its element and its
// attribute together.
tcStyleAttribute* AttributeStyle(tcElement* p, tcAttribute* a)
{
    auto* s = new tcStyleAttribute;
    s->pElement = p;
    s->pAttribute = a;
    return s;
}
}

TEST(StyleLine, DefaultStyleWritesTheFortyThreeDefaultFields)
{
    tcStyle style;
    const wxString s = style.GetStyleAsCSVString();
    EXPECT_EQ(s.ToStdWstring(), kDefaultLine);
    EXPECT_EQ(CountFields(s), 43u);
    // A plain tcStyle has no kind of its own and reports -1; the two derived classes report
    // theirs.
    EXPECT_EQ(style.GetType(), -1);
    EXPECT_EQ(tcStyleElement().GetType(), STYLE_ELEMENT);
    EXPECT_EQ(tcStyleAttribute().GetType(), STYLE_ATTRIBUTE);
}

// Comparing the text alone could miss a value that is read wrongly but written back the same, so
// some fields are also checked directly: alignment 3 in the line has to come back as
// ALIGN_JUSTIFY, and the empty HTML style must not create future fields.
TEST(StyleLine, DefaultLineReadIntoADefaultStyleChangesNothing)
{
    tcStyle style;
    style.SetStyleFromCSVString(kDefaultLine);
    EXPECT_EQ(style.GetStyleAsCSVString().ToStdWstring(), kDefaultLine);
    EXPECT_EQ(style.fSize, -1.0f);
    EXPECT_EQ(style.eAlignment, ALIGN_JUSTIFY);
    EXPECT_EQ(style.BorderR.m_sColour, L"000000");
    EXPECT_TRUE(style.sHTMLStyle.empty());
    EXPECT_TRUE(style.m_asFutureStyles.empty());
}

// The fields get values other than their defaults, so a field left out by the writer or the reader
// shows up as a default. The fractions, such as 10.5, 0.25 and 4.125, are exact in binary and need
// at most six decimals, which is why they can be compared with EXPECT_EQ after passing through
// text.
TEST(StyleLine, EveryFieldRoundTripsIncludingCommasAndQuotes)
{
    tcStyle a;
    a.SetFont(L"Gentium, Book \"Basic\"");
    a.fSize = 10.5f;
    a.nB = 1;
    a.nI = 0;
    a.nU = 2;
    a.nSup = 1;
    a.nSub = 0;
    a.nSC = 0;
    a.nC = 1;
    a.SetColourF(L"12ab9F");
    a.SetColourB(L"FFFFEE");
    a.sBeforeI = L"[";
    a.sAfterI = L"]";
    // A quote and a comma as whole field contents are the hard cases for the line format:
    // unquoted, the comma in sAfterO would shift every later field by one.
    a.sBeforeO = L"\"<";
    a.sAfterO = L",";
    a.sBeforeG = L"(";
    a.sAfterG = L")";
    a.sBetween = L"; ";
    a.bParagraph = true;
    a.eAlignment = ALIGN_RIGHT;
    a.fIndentNested = 0.25f;
    a.fIndent = -0.5f;
    a.fIndentL = 1.0f;
    a.fIndentR = 2.0f;
    a.fSpaceA = 3.0f;
    a.fSpaceB = 4.125f;
    a.BorderT = {0.5f, L"FF0000", BORDER_SOLID, 1.0f};
    a.BorderB = {0.75f, L"00FF00", BORDER_DOTTED, 2.0f};
    a.BorderL = {1.0f, L"0000FF", BORDER_DOUBLE, 3.0f};
    a.BorderR = {1.5f, L"ABCDEF", BORDER_OUTSET, 4.0f};
    a.SetLuaModifier(L"if x, \"y\" then end");
    a.SetHTMLStyle(L"font-variant: small-caps");
    a.m_asFutureStyles = {L"f1", L"f,2", L"f\"3\""};

    const wxString sLine = a.GetStyleAsCSVString();
    // The font holds a comma and quotes, so it is wrapped in quotes and its inner quotes are
    // doubled. The seven numbers 1,0,2,1,0,1,0 follow the order nB, nI, nU, nSup, nSub, nC, nSC,
    // with nC before nSC although the assignments above have them the other way round.
    EXPECT_TRUE(sLine.StartsWith(L"\"Gentium, Book \"\"Basic\"\"\",10.500000,1,0,2,1,0,1,0,12ab9F,FFFFEE,"));
    tcStyle b;
    b.SetStyleFromCSVString(sLine);
    EXPECT_EQ(b.sFont, a.sFont);
    EXPECT_EQ(b.fSize, a.fSize);
    EXPECT_EQ(b.nC, 1);
    EXPECT_EQ(b.nSC, 0);
    EXPECT_EQ(b.nU, 2);
    EXPECT_EQ(b.sColourF, L"12ab9F");
    EXPECT_EQ(b.sBeforeO, L"\"<");
    EXPECT_EQ(b.sAfterO, L",");
    EXPECT_EQ(b.sBetween, L"; ");
    EXPECT_TRUE(b.bParagraph);
    EXPECT_EQ(b.eAlignment, ALIGN_RIGHT);
    EXPECT_EQ(b.fIndent, -0.5f);
    EXPECT_EQ(b.fSpaceB, 4.125f);
    EXPECT_EQ(b.BorderL.m_sColour, L"0000FF");
    EXPECT_EQ(b.BorderL.m_nBorderStyle, BORDER_DOUBLE);
    EXPECT_EQ(b.BorderR.m_fPadding, 4.0f);
    EXPECT_EQ(b.m_sLuaModifier, a.m_sLuaModifier);
    EXPECT_EQ(b.sHTMLStyle, a.sHTMLStyle);
    EXPECT_EQ(b.m_asFutureStyles, a.m_asFutureStyles);
    // Writing the copy again covers the fields that are not compared one by one above, such as the
    // remaining borders and indents.
    EXPECT_EQ(b.GetStyleAsCSVString(), sLine);
}

TEST(StyleLine, HtmlStyleAndFutureFieldsSurviveRepeatedLoadAndSave)
{
    // An old line with one field after the Lua modifier: it is the HTML
    // style, and it must not be lost or turn into a future field.
    const std::wstring sOld = std::wstring(kDefaultLine) + L",color: red,x1,x2";
    tcStyle a;
    a.SetStyleFromCSVString(sOld);
    // The default line ends with an empty field 43, so the appended text starts at field 44, the
    // HTML style; x1 and x2 are fields 45 and 46 and are kept as future fields.
    EXPECT_EQ(a.sHTMLStyle, L"color: red");
    EXPECT_EQ(a.m_asFutureStyles, (std::vector<wxString>{L"x1", L"x2"}));
    wxString sLine = a.GetStyleAsCSVString();
    // A field that moved by one place per load and save would pass a single round, so the line
    // goes through three more and must then still equal the first text.
    for (int i = 0; i < 3; ++i)
    {
        tcStyle b;
        b.SetStyleFromCSVString(sLine);
        EXPECT_EQ(b.sHTMLStyle, L"color: red");
        EXPECT_EQ(b.m_asFutureStyles.size(), 2u);
        sLine = b.GetStyleAsCSVString();
    }
    EXPECT_EQ(sLine.ToStdWstring(), sOld);

    // Future fields without an HTML style keep their place after an empty 44.
    tcStyle c;
    // With no HTML style the writer still has to put out an empty field 44. Otherwise "only" would
    // land there and be read back as the HTML style.
    c.m_asFutureStyles = {L"only"};
    tcStyle d;
    d.SetStyleFromCSVString(c.GetStyleAsCSVString());
    EXPECT_TRUE(d.sHTMLStyle.empty());
    EXPECT_EQ(d.m_asFutureStyles, std::vector<wxString>{L"only"});
}

// The line has ten fields, from the font to the text colour. What lies beyond them keeps its
// earlier value, such as sBeforeI and fIndentL, but the future fields are replaced as a whole on
// each read and so end up empty.
TEST(StyleLine, ShortLineSetsOnlyItsFieldsAndEmptiesFutureFields)
{
    tcStyle s;
    s.sBeforeI = L"keep";
    s.fIndentL = 7.0f;
    s.m_asFutureStyles = {L"old"};
    s.SetStyleFromCSVString(L"Arial,12.000000,1,1,0,0,1,1,0,FF0000");
    EXPECT_EQ(s.sFont, L"Arial");
    EXPECT_EQ(s.fSize, 12.0f);
    EXPECT_EQ(s.nB, 1);
    EXPECT_EQ(s.nSub, 1);
    EXPECT_EQ(s.nC, 1);
    EXPECT_EQ(s.nSC, 0);
    EXPECT_EQ(s.sColourF, L"FF0000");
    EXPECT_EQ(s.sBeforeI, L"keep");
    EXPECT_EQ(s.fIndentL, 7.0f);
    EXPECT_TRUE(s.m_asFutureStyles.empty());

    s.m_asFutureStyles = {L"old"};
    // An empty line counts as no fields at all, not as one empty font field: the font stays
    // "Arial", while the future fields are still cleared.
    s.SetStyleFromCSVString(L"");
    EXPECT_EQ(s.sFont, L"Arial");
    EXPECT_TRUE(s.m_asFutureStyles.empty());
}

TEST(StyleLine, NumbersAreReadByTheirLeadingDigitsAndNonNumbersAsZero)
{
    struct
    {
        const wchar_t* sField;
        int nInt;
        float fFloat;
    } const aCases[] = {
        {L"7", 7, 7.0f},   {L"12abc", 12, 12.0f}, {L"abc", 0, 0.0f},
        {L"-3", -3, -3.0f}, {L"", 0, 0.0f},       {L" 2.5", 2, 2.5f},
    };
    for (const auto& c : aCases)
    {
        tcStyle s;
        // The sample stands in field 2, read as a float, and in field 8, read as an integer. So "
        // 2.5" gives 2.5 for fSize and 2 for nC, the leading blank being skipped.
        s.SetStyleFromCSVString(wxString(L"F,") + c.sField + L",1,1,1,1,1," + c.sField);
        EXPECT_EQ(s.nC, c.nInt) << c.sField;
        EXPECT_EQ(s.fSize, c.fFloat) << c.sField;
    }
    tcStyle p;
    // Eighteen commas put the value in field 19, the paragraph flag. A positive number such as 2
    // sets it, and -1 clears it again, so the test is not merely for non-zero.
    p.SetStyleFromCSVString(wxString(L",,,,,,,,,,,,,,,,,,2"));
    EXPECT_TRUE(p.bParagraph);
    p.SetStyleFromCSVString(wxString(L",,,,,,,,,,,,,,,,,,-1"));
    EXPECT_FALSE(p.bParagraph);
}

namespace
{
// A numeric locale with a decimal comma, built here: a fresh machine has
// no such locale generated. localedef warns about the categories left out
// (and exits 1) but writes the locale. The folder for LOCPATH, or empty.
std::string tBuildDecimalCommaLocale()
{
    const std::string sDir = qtest::MakeTempDir("locales");
    qtest::WriteFile(sDir + "/comma.src", "LC_NUMERIC\n"
                                          "decimal_point \"<U002C>\"\n"
                                          "thousands_sep \"<U002E>\"\n"
                                          "grouping 3;3\n"
                                          "END LC_NUMERIC\n");
    // The option -c makes localedef write its output in spite of warnings, and the slash in the
    // output path makes it write a folder there instead of adding to the system's locales.
    const std::string sCommand =
        "localedef -c -i '" + sDir + "/comma.src' '" + sDir + "/comma' >/dev/null 2>&1";
    std::system(sCommand.c_str());
    // The exit status cannot tell success from failure here, so the result is judged by whether a
    // non-empty LC_NUMERIC file exists.
    return qtest::ReadFile(sDir + "/comma/LC_NUMERIC").empty() ? std::string() : sDir;
}

// Puts the process's numeric locale back when the test ends.
struct tsNumericLocaleGuard
{
    // A copy, because the buffer returned by setlocale may be overwritten by the next call.
    std::string sSaved;
    tsNumericLocaleGuard()
    {
        const char* s = std::setlocale(LC_NUMERIC, nullptr);
        sSaved = s ? s : "C";
    }
    ~tsNumericLocaleGuard() { std::setlocale(LC_NUMERIC, sSaved.c_str()); }
};
}

// With a decimal comma in force, 1.5 would be printed as "1,500000" and split into two fields. The
// test sets such a locale, checks that it is really active, and then expects a point in the line,
// an unchanged locale name and a correct read.
TEST(StyleLine, WritingIgnoresAndKeepsTheProcessNumericLocale)
{
    const std::string sLocales = tBuildDecimalCommaLocale();
    if (sLocales.empty())
        GTEST_SKIP() << "localedef (libc-bin) could not build a locale with a decimal comma";
    // Created before the locale changes, so it saves the earlier name. Its destructor also runs
    // when one of the ASSERT lines below leaves the test early.
    tsNumericLocaleGuard restore;
    // Set for the whole test, so that a switch back to "comma" would find it.
    qtest::tcEnvGuard path("LOCPATH", sLocales.c_str());
    ASSERT_NE(std::setlocale(LC_NUMERIC, "comma"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const std::string sNow = std::setlocale(LC_NUMERIC, nullptr);
    tcStyle s;
    s.fSize = 1.5f;
    const wxString sLine = s.GetStyleAsCSVString();
    EXPECT_TRUE(sLine.StartsWith(L",1.500000,")) << sLine;
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), sNow);
    tcStyle r;
    r.SetStyleFromCSVString(sLine);
    EXPECT_EQ(r.fSize, 1.5f);
}

TEST(Style, ColoursAreStoredOnlyWhenSixHexDigits)
{
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sStored;
    } const aCases[] = {
        {L"12ab9F", L"12ab9F"}, {L"12ab9", L""}, {L"12ab9G", L""},
        {L"1234567", L""},      {nullptr, L""}, {L"", L""},
    };
    for (const auto& c : aCases)
    {
        tcStyle s;
        // Both colours start with a valid value, so the table shows that a rejected input empties
        // the field and does not leave the old colour in place. An accepted one keeps its letter
        // case, as in 12ab9F.
        s.sColourF = L"FFFFFF";
        s.sColourB = L"FFFFFF";
        s.SetColourF(c.sIn);
        s.SetColourB(c.sIn);
        EXPECT_STREQ(s.GetColourF(), c.sStored) << (c.sIn ? c.sIn : L"(null)");
        EXPECT_STREQ(s.GetColourB(), c.sStored);
    }
}

// A colour reaches pages inside a style declaration: whatever a document
// or a style line holds, only six hexadecimal digits are kept.
TEST(Style, AColourThatIsNotHexDigitsIsDroppedAtLoad)
{
    // The text contains no comma, so it stays within one field when placed in a line.
    const std::wstring sForged = L"000;background-image:url(http://e/)";
    std::wstring sLine = kDefaultLine;
    // Fields 10 and 11 (text and background colour), then the four border
    // colours, each six digits in the default line.
    const size_t nColours = sLine.find(L",,,,,,,,,,0,3");
    ASSERT_NE(std::wstring::npos, nColours);
    // Two of the ten commas are replaced by two commas each followed by the forged text. The
    // number of commas stays ten, so the later fields keep their places.
    sLine.replace(nColours, 2, L"," + sForged + L"," + sForged);
    // The search also hits the six decimals of the numbers: 0.000000 becomes "0.000;..." and is
    // read by its leading digits as 0. The next search starts behind the inserted text.
    for (size_t n = sLine.find(L"000000"); n != std::wstring::npos; n = sLine.find(L"000000", n + sForged.size()))
        sLine.replace(n, 6, sForged);
    tcStyle style;
    style.SetStyleFromCSVString(sLine);
    EXPECT_STREQ(style.GetColourF(), L"");
    EXPECT_STREQ(style.GetColourB(), L"");
    for (const tcBorder* b : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR})
        EXPECT_STREQ(b->GetColour(), L"");
    EXPECT_EQ(std::wstring::npos, style.GetStyleAsCSVString().ToStdWstring().find(L"url(")) << sLine;
    for (const wchar_t* sIn : {L"12ab9F", L"00000g", L"u\\72l(x", L"", L"0000000"})
    {
        tcBorder b;
        b.SetColour(sIn);
        // Of the samples, two have six characters, and the one ending in g is not hexadecimal, so
        // this condition picks out 12ab9F alone. The length is tested first, so sIn[5] is read
        // only where it exists.
        EXPECT_STREQ(b.GetColour(), std::wcslen(sIn) == 6 && sIn[5] != L'g' ? sIn : L"") << sIn;
    }
}

// The values set here differ from the defaults, so a member forgotten by the copy constructor
// would show. GetRowB and GetCellWidthUnit are left unset and check that a neighbouring setting
// was not copied into them.
TEST(Style, CopyCarriesEveryFieldWithTableSettings)
{
    tcStyleAttribute a;
    a.SetTableHeadings(L"h");
    a.SetRowE(true);
    a.SetTableWidthUnit(tUNIT_PERCENT);
    a.TableBorder().SetColour(L"123456");
    a.SetHidden(true);
    a.m_asFutureStyles = {L"f"};
    a.aAutoNumber.push_back({AUTONUMBER_ROMANL, true, false, false});
    tcStyleAttribute b(a);
    EXPECT_STREQ(b.GetTableHeadings(), L"h");
    EXPECT_TRUE(b.GetRowE());
    EXPECT_FALSE(b.GetRowB());
    EXPECT_EQ(b.GetTableWidthUnit(), tUNIT_PERCENT);
    EXPECT_EQ(b.GetCellWidthUnit(), tUNIT_CM);
    EXPECT_STREQ(b.GetTableBorder().GetColour(), L"123456");
    EXPECT_TRUE(b.IsHidden());
    b.ToggleHidden();
    EXPECT_FALSE(b.IsHidden());
    EXPECT_EQ(b.m_asFutureStyles, a.m_asFutureStyles);
    ASSERT_EQ(b.aAutoNumber.size(), 1u);
    EXPECT_EQ(b.aAutoNumber[0].eStyle, AUTONUMBER_ROMANL);
}

TEST(StyleSet, LookUpsFindTheFirstMatch)
{
    tcDTD dtd;
    tcElement* pEntry = AddElementType(dtd, L"Entry", 4);
    tcElement* pSense = AddElementType(dtd, L"Sense", 5);
    auto* pAttr = new tcAttribute(pSense);
    pAttr->SetName(L"n");
    pSense->AddAttribute(pAttr);
    tcStyles set(L"Default");
    tcStyleElement* s1 = ElementStyle(pEntry);
    tcStyleElement* s2 = ElementStyle(pEntry);
    tcStyleAttribute* s3 = AttributeStyle(pSense, pAttr);
    set.AddStyle(s1);
    set.AddStyle(s3);
    set.AddStyle(s2);
    EXPECT_EQ(set.FindElementStyle(pEntry), s1);
    // The set does hold a style whose pElement is Sense, but it is an attribute style, and the
    // element look-up passes over it.
    EXPECT_EQ(set.FindElementStyle(pSense), nullptr);
    EXPECT_EQ(set.FindAttributeStyle(pSense, pAttr), s3);
    // The attribute matches but the element does not, and both are required.
    EXPECT_EQ(set.FindAttributeStyle(pEntry, pAttr), nullptr);
    EXPECT_EQ(set.FindElementStyleByID(4), s1);
    EXPECT_EQ(set.FindElementStyleByName(L"Entry"), s1);
    EXPECT_EQ(set.FindElementStyleByName(L"entry"), nullptr);
    EXPECT_EQ(set.FindAttributeStyleByName(L"Sense", L"n"), s3);
    EXPECT_EQ(set.FindAttributeStyleByName(L"Sense", L"N"), nullptr);
    set.DeleteStyle(s1);
    EXPECT_EQ(set.FindElementStyle(pEntry), s2);
    set.DeleteStyle(s1); // gone already: nothing
    // Three styles were added and one went, so a second removal that took another style would show
    // as 1.
    EXPECT_EQ(set.GetNumStyles(), 2u);
}

TEST(StyleSet, RemoveElementCompletelyKeepsOtherElementsStyles)
{
    tcDTD dtd;
    tcElement* E = AddElementType(dtd, L"E", 10);
    tcElement* F = AddElementType(dtd, L"F", 11);
    auto* a = new tcAttribute(E);
    E->AddAttribute(a);
    auto* b = new tcAttribute(F);
    F->AddAttribute(b);
    tcStyles set(L"S");
    set.AddStyle(ElementStyle(E));
    set.AddStyle(AttributeStyle(E, a));
    tcStyleElement* pF = ElementStyle(F);
    tcStyleAttribute* pFb = AttributeStyle(F, b);
    set.AddStyle(pF);
    set.AddStyle(pFb);
    // The styles of E stand at positions 0, 1 and 4: two neighbours at the start and one at the
    // end. A removal loop that steps on after deleting would miss the second neighbour. The two
    // styles of F must remain in their order.
    set.AddStyle(AttributeStyle(E, a));
    set.RemoveElementCompletely(E);
    ASSERT_EQ(set.GetNumStyles(), 2u);
    EXPECT_EQ(set.GetStyle(0), pF);
    EXPECT_EQ(set.GetStyle(1), pFb);
    set.RemoveAttributeCompletely(b);
    ASSERT_EQ(set.GetNumStyles(), 1u);
    EXPECT_EQ(set.GetStyle(0), pF);
}

TEST(StyleSet, PageColoursComeFromTheFirstEntryStyle)
{
    tcDTD dtd;
    tcElement* pEntry = AddElementType(dtd, L"Entry", 4);
    EXPECT_EQ(tGetColourF(nullptr), "000000");
    EXPECT_EQ(tGetColourB(nullptr), "FFFFFF");
    tcStyles set(L"S");
    EXPECT_EQ(tGetColourB(&set), "FFFFFF");
    tcStyleElement* p = ElementStyle(pEntry);
    p->SetColourB(L"ffffee");
    p->SetColourF(L"102030");
    set.AddStyle(p);
    tcStyleElement* q = ElementStyle(pEntry);
    q->SetColourB(L"000000");
    set.AddStyle(q);
    EXPECT_EQ(tGetColourB(&set), "ffffee");
    EXPECT_EQ(tGetColourF(&set), "102030");
    // Written straight into the field, past SetColourB, which would have stored an empty text. So
    // tGetColourB has to check the value again when reading; it then falls back to FFFFFF and does
    // not go on to the 000000 of the second style.
    p->sColourB = L"fffff";
    EXPECT_EQ(tGetColourB(&set), "FFFFFF"); // the first entry style decides
    p->sColourB = L"f;x:y";
    EXPECT_EQ(tGetColourB(&set), "FFFFFF");
}

TEST(StyleSet, RenameAnnouncesSetNameDoesNot)
{
    // SetName changes the name silently, while RenameStyleSet also triggers the event, with the
    // set as first argument and null as second.
    tsOneEventLog log(Evt_StyleSetRenamed);
    tcStyles set(L"A");
    set.SetName(L"B");
    EXPECT_TRUE(log.m_aCalls.empty());
    set.RenameStyleSet(L"C");
    ASSERT_EQ(log.m_aCalls.size(), 1u);
    EXPECT_EQ(log.m_aCalls[0].first, &set);
    EXPECT_EQ(log.m_aCalls[0].second, nullptr);
    EXPECT_STREQ(set.GetName(), L"C");
}

TEST(StyleSet, DestroyLeavesNoStylesNoNameEmptyOrderNoMasks)
{
    tcDTD dtd;
    tcElement* E = AddElementType(dtd, L"E", 10);
    tcStyles set(L"S");
    set.AddStyle(ElementStyle(E));
    set.GetOrder()->Init(&dtd);
    set.GetMasks()->AddMask(new tcMask);
    tcOrder* pOrder = set.GetOrder();
    // Destroy empties the order and the masks but keeps the order object, so a pointer from
    // GetOrder still refers to the set's order afterwards. The name becomes null, not an empty
    // string.
    set.Destroy();
    EXPECT_EQ(set.GetNumStyles(), 0u);
    EXPECT_EQ(set.GetName(), nullptr);
    EXPECT_EQ(set.GetOrder(), pOrder);
    EXPECT_EQ(pOrder->GetNumElements(), 0u);
    EXPECT_EQ(set.GetMasks()->GetNumMasks(), 0u);

    auto* pNew = new tcOrder;
    set.SetOrder(pNew);
    EXPECT_EQ(set.GetOrder(), pNew);
}

TEST(StyleSet, DocumentDeletesItsStyleSetsAndAnnouncesEachDeletion)
{
    // The hooks are process-wide, so the earlier ones are saved here and put back at the end for
    // the tests that follow.
    const tsDocumentStyleHooks old = tGetDocumentStyleHooks();
    tInstallStyleHooks();
    tsOneEventLog log(Evt_StyleSetDeleted);
    // Each style set registers one handler with this event, so the number of handlers tells how
    // many sets are alive without touching a deleted one: two more after both are added, one more
    // after DeleteStyleSet, and the starting number after DeleteDoc.
    const unsigned nHandlers = Evt_ListItemRemoved.GetNumHandlers();
    {
        tcDocument doc;
        doc.CreateDoc(L"Dictionary");
        auto* pSet = new tcStyles(L"A");
        doc.AddStyleSet(pSet);
        doc.AddStyleSet(new tcStyles(L"B"));
        EXPECT_EQ(Evt_ListItemRemoved.GetNumHandlers(), nHandlers + 2);
        doc.DeleteStyleSet(0);
        ASSERT_EQ(log.m_aCalls.size(), 1u);
        EXPECT_EQ(log.m_aCalls[0].first, &doc);
        EXPECT_EQ(log.m_aCalls[0].second, nullptr);
        EXPECT_EQ(Evt_ListItemRemoved.GetNumHandlers(), nHandlers + 1); // the set is gone
        doc.DeleteDoc();
    }
    EXPECT_EQ(Evt_ListItemRemoved.GetNumHandlers(), nHandlers);
    tSetDocumentStyleHooks(old);
}
