/*
 * Checks the process-wide font lists and the lookups made on them, then two small conversions for
 * colours and point sizes. vkFontInit fills g_FontFaces and g_FontFacesLower, vkFontDone empties
 * them, and tIsFontInstalled and vkFontExists answer in between without regard to case. The
 * fixture empties the lists around each test because they are globals that would otherwise carry
 * faces from one test to the next.
 */
#include "gui/vkFontEnumerator.h"
#include "foundation/vkFonts.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/arrstr.h>

#include <string>
#include <vector>

namespace
{
// Each test starts and ends with empty lists.
class Fonts : public ::testing::Test
{
protected:
    void SetUp() override { vkFontDone(); }
    void TearDown() override { vkFontDone(); }
};

// Shared by the tests with and without a GUI, so both must see the same answers. It goes through
// one full cycle and leaves the lists empty.
void ExpectDejaVuOnlyBetweenInitAndDone()
{
    const std::vector<std::wstring> aNames{L"DejaVu Sans", L"dejavu sans", L"DEJAVU SANS", L"dEjAvU sAnS"};
    for (const std::wstring& s : aNames)
    {
        EXPECT_FALSE(tIsFontInstalled(s)) << "before init";
        EXPECT_FALSE(vkFontExists(wxString(s))) << "before init";
    }
    vkFontInit();
    for (const std::wstring& s : aNames)
    {
        EXPECT_TRUE(tIsFontInstalled(s)) << std::string(wxString(s).utf8_str());
        EXPECT_TRUE(vkFontExists(wxString(s))) << std::string(wxString(s).utf8_str());
    }
    EXPECT_FALSE(tIsFontInstalled(L"DejaVu Sans Qz9 Missing"));
    // Stops here when nothing was listed, since the loop below would pass without checking a
    // single face.
    ASSERT_FALSE(g_FontFaces.IsEmpty());
    EXPECT_NE(g_FontFaces.Index(L"DejaVu Sans"), wxNOT_FOUND) << "listed as the system spells it";
    for (size_t i = 0; i < g_FontFaces.size(); ++i)
    {
        EXPECT_FALSE(g_FontFaces[i].StartsWith(L"@"));
        if (i > 0)
        {
            // Cmp respects case, so the order is by character code and an upper-case name comes
            // before a lower-case one.
            EXPECT_LE(g_FontFaces[i - 1].Cmp(g_FontFaces[i]), 0) << "sorted ascending";
        }
    }
    vkFontDone();
    EXPECT_TRUE(g_FontFaces.IsEmpty());
    EXPECT_TRUE(g_FontFacesLower.empty());
    for (const std::wstring& s : aNames)
        EXPECT_FALSE(tIsFontInstalled(s)) << "after done";
}
}

TEST_F(Fonts, FacesStartingWithAtAreLeftOutOfBothLists)
{
    // The callbacks are called directly, without vkFontInit, so the lists hold just these names
    // whatever the machine has installed.
    tcFontEnumerator enumerator;
    EXPECT_TRUE(enumerator.OnFacename(L"@Gentium"));
    EXPECT_TRUE(enumerator.OnFacename(L"Gentium"));
    EXPECT_TRUE(enumerator.OnFacename(L"@"));
    // Reporting an encoding returns true like the other callbacks but adds no face: the size below
    // stays 1.
    EXPECT_TRUE(enumerator.OnFontEncoding(L"Gentium", L"iso8859-1"));
    ASSERT_EQ(g_FontFaces.size(), 1u);
    EXPECT_EQ(g_FontFaces[0], L"Gentium");
    EXPECT_EQ(g_FontFacesLower, std::set<std::wstring>{L"gentium"});
    EXPECT_TRUE(vkFontExists(L"GENTIUM"));
    EXPECT_TRUE(vkFontExists(L"gentium"));
    EXPECT_TRUE(tIsFontInstalled(L"GeNtIuM"));
    EXPECT_FALSE(tIsFontInstalled(L"@Gentium"));
    // The trailing blank counts; names are not trimmed before the lookup.
    EXPECT_FALSE(tIsFontInstalled(L"Gentium "));
}

TEST_F(Fonts, InstalledFaceIsFoundInAnyCaseOnlyBetweenInitAndDoneWithTheGui)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    ExpectDejaVuOnlyBetweenInitAndDone();
}

TEST_F(Fonts, InstalledFaceIsFoundInAnyCaseOnlyBetweenInitAndDoneWithoutAGui)
{
    if (qtest::HaveGui())
    {
        // Runs this same test in a process without a display, where HaveGui is false and the
        // checks below are reached. The string must match the suite and test name, so renaming the
        // test means changing it too.
        EXPECT_EQ(
            qtest::RunTestWithoutDisplay("Fonts.InstalledFaceIsFoundInAnyCaseOnlyBetweenInitAndDoneWithoutAGui"), 0);
        return;
    }
    // Asked of the console base: without a display the instance is no wxApp.
    ASSERT_FALSE(wxAppConsole::GetInstance() && wxAppConsole::GetInstance()->IsGUI());
    ExpectDejaVuOnlyBetweenInitAndDone();
}

// The program's default faces are present where fontconfig binds an
// installed metric-compatible face to them (the font package the setup
// installs), while a name that only falls back to a generic face is not.
TEST_F(Fonts, MetricCompatibleSubstituteCountsAsPresentAndAGenericFallbackDoesNot)
{
    vkFontInit();
    ASSERT_TRUE(tIsFontInstalled(L"Liberation Sans")) << "the setup installs the metric-compatible faces";
    // Shows that the lookups below succeed through substitution and not because the face itself is
    // in the list.
    EXPECT_EQ(g_FontFacesLower.count(L"arial"), 0u) << "Arial itself is not installed here";
    for (const wchar_t* s : {L"Arial", L"arial", L"Times New Roman", L"Courier New"})
        EXPECT_TRUE(tIsFontInstalled(s)) << std::string(wxString(s).utf8_str());
    for (const wchar_t* s : {L"NoSuchFace Qz9", L"", L"sans-serif Qz9"})
        EXPECT_FALSE(tIsFontInstalled(s)) << std::string(wxString(s).utf8_str());
    vkFontDone();
    EXPECT_FALSE(tIsFontInstalled(L"Arial")) << "nothing counts as installed before init or after done";
}

TEST(Colours, DarkOnlyWhenEveryChannelIsAtMost1F)
{
    // One channel above 1F is enough to make a colour not dark: 000020 has blue at 32, over the
    // limit of 31. An empty text gives three channels of 0 and so counts as dark.
    const struct
    {
        const wchar_t* sColour;
        bool bDark;
    } aCases[] = {
        {L"1F1F1F", true}, {L"202020", false}, {L"000020", false}, {L"101010", true},
        {L"0G0000", true}, // a non-digit counts as 0
        {L"1f1f1f", true}, {L"1F1F1F99", true}, // only six characters are read
        {L"1F1", true},    // short: 1F, 10, 00
        {L"1F2", false},   // short: 1F, 20, 00
        {L"", true},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tIsColourDarkish(c.sColour), c.bDark) << std::string(wxString(c.sColour).utf8_str());
}

TEST(Colours, PointsBecomePixelsAtThreeQuarters)
{
    // Points are divided by 0.75: 12 / 0.75 = 16 and 7.5 / 0.75 = 10.
    EXPECT_FLOAT_EQ(tPtToPixels(12), 16);
    EXPECT_FLOAT_EQ(tPtToPixels(9), 12);
    EXPECT_FLOAT_EQ(tPtToPixels(7.5f), 10);
    EXPECT_FLOAT_EQ(tPtToPixels(0), 0);
}
