// The character information tool: its page for texts, codes and name
// searches over the shipped character databases, its links, and the real
// dialog over the main frame.
#include "../../support/vkFrameFixture.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "languages/vkUnicode.h"
#include "languages/vkUnihan.h"
#include "options/vkFieldEditControl.h"
#include "preview/vkHtmlProvider.h"
#include "search/DlgCharacterHelper.h"
#include "tree/Edit.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <regex>

namespace
{
// The search moves on by one character after each hit, not by the length of the part, so
// overlapping occurrences are counted too. The tags counted here cannot overlap, so for them the
// result is the plain number of tags.
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + 1))
        ++n;
    return n;
}

// The helper passes the address of the text, so an empty string still means "a text of length 0".
// The case without a text needs a null pointer, and the test for it calls the page function
// directly.
std::string Page(const std::wstring& sText) { return tMakeCharacterHelperPage(&sText); }

// The result is empty both when the clipboard cannot be opened and when it holds no text, so a
// check against a non-empty string fails in either case. Close is called only after a successful
// Open.
std::wstring ClipboardText()
{
    std::wstring s;
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            s = data.GetText().ToStdWstring();
        wxTheClipboard->Close();
    }
    return s;
}

// The databases live in globals and are loaded once for the whole suite. The character table and
// the Unihan data are skipped when something else in the same process has already loaded them; the
// block list is read again each time.
class CharacterTool : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::wstring sFolder = wxString::FromUTF8(QUARN_BIN_DIR "/CharacterDatabase").ToStdWstring();
        if (g_UnicodeDB.GetNumChars() == 0)
            g_UnicodeDB.LoadUnicodeDB(sFolder);
        g_UnicodeDB.LoadUnicodeBlocks(sFolder);
        if (!tIsUnihanDBLoaded())
            LoadUnihanDB(sFolder);
    }
};
}  // namespace

TEST_F(CharacterTool, CodesBuildTheTextAndOneRowPerCharacter)
{
    // Plain numbers are decimal and a leading x or X means hexadecimal, so 65 66 x43 X44 gives
    // 0x41 to 0x44, which is ABCD. The page then has five rows: the heading and one for each of
    // the four characters.
    const std::wstring sText = tCharacterCodesToText(L"65 66 x43 X44");
    EXPECT_EQ(sText, L"ABCD");
    const std::string s = Page(sText);
    EXPECT_EQ(Count(s, "<tr>"), 5u);
    EXPECT_NE(s.find("<p><b>Text:</b> ABCD<br>Length: 4<br>\n"), std::string::npos);
    EXPECT_NE(s.find("<p>C/C++:&nbsp;\"\\u0041\\u0042\\u0043\\u0044\"</p>"), std::string::npos) << s;
}

TEST_F(CharacterTool, CodesThatAreNoCharacterAreSkipped)
{
    // Each case mixes tokens that must be dropped with ones that must stay. In the second, only 6
    // is a whole decimal number above zero, so U+0006 is left: a sign, a 0x prefix, a bare x, a
    // fraction or a stray letter rejects the token. In the third, 1114112 is x110000, one past the
    // last code point, and 55296 is the surrogate xD800, which leaves x10FFFF. The fourth holds
    // numbers too big for 32 bits, which must not wrap round into a valid code.
    struct
    {
        const wchar_t* sCodes;
        const wchar_t* sText;
    } aCases[] = {
        {L"  65   x42 ", L"AB"},
        {L"0x41 0 -65 +65 6 5x x 4.1 x4G", L"\x06"},
        {L"x110000 1114112 xD800 55296 xDFFF x10FFFF", L"\U0010FFFF"},
        {L"99999999999999999999 xFFFFFFFFFFFFFFFFFF", L""},
        {L"x1F600", L"\U0001F600"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tCharacterCodesToText(c.sCodes), c.sText) << wxString(c.sCodes);
}

TEST_F(CharacterTool, ALetterRowShowsCodeBytesBlockNameAndLinks)
{
    const std::string s = Page(L"A");
    // Cut out the first row that opens with a styled cell, up to its closing tag, so that the
    // checks below cannot be met by text elsewhere on the page. The second argument is a length,
    // hence the end position minus the start.
    const std::string sRow = s.substr(s.find("<tr><td style"), s.find("</tr>\n", s.find("<tr><td style")) -
                                                                    s.find("<tr><td style"));
    EXPECT_NE(sRow.find(">0041 (65)</span>"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("<span style=\"font-size:0.9em\">41</span>"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("[Basic Latin]"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("LATIN CAPITAL LETTER A"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("/info/unicode/char/41/\">info</a>&nbsp;"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("<a href=\"vantor://tCopyUTF32CharToClipboard(65)\">copy</a>"), std::string::npos) << sRow;
    EXPECT_NE(s.find("table.chartool{padding:3px;box-shadow:1px 1px 4px #808080;}"), std::string::npos);
    // The closing tags are 14 characters long, so this also proves that nothing follows them, not
    // even a newline.
    EXPECT_EQ(s.substr(s.size() - 14), "</body></html>");
    // Markup in the text is text.
    const std::string sMarkup = Page(L"<b>&");
    EXPECT_NE(sMarkup.find("<b>Text:</b> &lt;b&gt;&amp;<br>"), std::string::npos);
    EXPECT_EQ(sMarkup.find("<td style=\"background-color:#F0F0F0\"><</td>"), std::string::npos);
}

TEST_F(CharacterTool, ACJKIdeographShowsItsBytesBlockAndUnihanData)
{
    // U+4E2D is 20013 in decimal and takes three bytes in UTF-8, E4 B8 AD. The row has to show all
    // three forms.
    const std::string s = Page(L"\u4e2d");
    EXPECT_NE(s.find(">4e2d (20013)</span>"), std::string::npos);
    EXPECT_NE(s.find(">E4 B8 AD</span>"), std::string::npos);
    // The pattern fixes the radical and the stroke count but asks only for some non-empty Pinyin
    // text before the bracket closes, so the exact reading is left open.
    const std::regex info(R"(\[CJK Unified Ideographs\]\[Unihan: Radical 2 Strokes 4 Pinyin [^\]]+\])");
    EXPECT_TRUE(std::regex_search(s, info)) << s;
    EXPECT_NE(s.find("CJK UNIFIED IDEOGRAPH-4E2D"), std::string::npos);
}

TEST_F(CharacterTool, CharactersBeyondTheBasicPlaneAndSurrogatePairs)
{
    // This character needs a wchar_t that holds the whole code point. It then counts as one unit,
    // with four UTF-8 bytes and a single escape in the C/C++ line.
    const std::string s = Page(L"\U0001F600");
    EXPECT_NE(s.find(">1f600 (128512)</span>"), std::string::npos);
    EXPECT_NE(s.find(">F0 9F 98 80</span>"), std::string::npos);
    EXPECT_NE(s.find("GRINNING FACE"), std::string::npos);
    EXPECT_NE(s.find("/info/unicode/char/1f600/"), std::string::npos);
    EXPECT_NE(s.find("C/C++:&nbsp;\"\\u1f600\""), std::string::npos);
    // Two units that form a pair are one character.
    const std::wstring sPair{wchar_t(0xD83D), wchar_t(0xDE00)};
    // The pair combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, so the page has the heading
    // and one row. The C/C++ line still lists the two units as they stand in the text.
    const std::string sPairPage = Page(sPair);
    EXPECT_EQ(Count(sPairPage, "<tr>"), 2u);
    EXPECT_NE(sPairPage.find("01f600 (Surrogate pair: d83d de00) (128512)"), std::string::npos) << sPairPage;
    EXPECT_NE(sPairPage.find("C/C++:&nbsp;\"\\ud83d\\ude00\""), std::string::npos);
    // A lone surrogate has no block, name or Unihan entry.
    const std::string sLone = Page(std::wstring(1, wchar_t(0xD800)));
    // The row is still made, with the bare code and a blank cell, so broken text stays visible in
    // the tool and is not dropped.
    EXPECT_NE(sLone.find(">d800 (55296)</span>"), std::string::npos);
    EXPECT_NE(sLone.find("<td>&nbsp;</td>"), std::string::npos);
}

TEST_F(CharacterTool, AnEmptyTextHasOnlyTheHeadingAndNoTextMeansNoTable)
{
    // An empty text still gets the table with its heading row and a length of 0, but no C/C++
    // line. A null pointer leaves out the table altogether.
    const std::string s = Page(L"");
    EXPECT_NE(s.find("Length: 0<br>"), std::string::npos);
    EXPECT_EQ(Count(s, "<tr>"), 1u);
    EXPECT_EQ(s.find("C/C++"), std::string::npos);
    const std::string sNone = tMakeCharacterHelperPage(nullptr);
    EXPECT_NE(sNone.find("<p>\n</body></html>"), std::string::npos);
    EXPECT_EQ(sNone.find("<table"), std::string::npos);
}

TEST_F(CharacterTool, TheNameSearchIgnoresCaseAndStopsAtAThousand)
{
    const std::wstring sLower = tCharacterNameSearchText(L"greek small letter alpha");
    EXPECT_EQ(sLower, tCharacterNameSearchText(L"GREEK SMALL LETTER ALPHA"));
    EXPECT_NE(sLower.find(L'\u03b1'), std::wstring::npos);
    // This search must stay below the limit, so the bounds of 500 and 1000 show that many names
    // match and that the result has not been cut off.
    const std::wstring sLatin = tCharacterNameSearchText(L"LATIN SMALL");
    EXPECT_EQ(sLatin, tCharacterNameSearchText(L"latin small"));
    EXPECT_GT(sLatin.size(), 500u);
    EXPECT_LT(sLatin.size(), 1000u);
    EXPECT_EQ(sLatin[0], L'a');
    // Far more names hold LETTER: the first thousand in database order.
    const std::wstring sLetters = tCharacterNameSearchText(L"letter");
    // The size is asserted before the first character is read, so a failed search ends the test
    // here and does not index into an empty string.
    ASSERT_EQ(sLetters.size(), 1000u);
    EXPECT_EQ(sLetters[0], L'A');
    EXPECT_EQ(tCharacterNameSearchText(L"NO SUCH CHARACTER NAME"), L"");
}

TEST_F(CharacterTool, TheCopyLinkPutsExactlyThatCharacterOnTheClipboard)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    // The rows depend on their order: a refused link is checked against what the last accepted one
    // left behind, so 128512 must come before the refusals. A link with the vantor scheme counts
    // as handled even when nothing is copied, while another scheme is reported as not handled. The
    // last row shows that copying still works after the refusals.
    struct
    {
        const wchar_t* sLink;
        bool bHandled;
        const wchar_t* sClipboard;
    } aCases[] = {
        {L"vantor://tCopyUTF32CharToClipboard(20013)", true, L"\u4e2d"},
        {L"vantor://tCopyUTF32CharToClipboard(128512)", true, L"\U0001F600"},
        // Not characters: the clipboard keeps what it had.
        {L"vantor://tCopyUTF32CharToClipboard(1114112)", true, L"\U0001F600"},
        {L"vantor://tCopyUTF32CharToClipboard(55296)", true, L"\U0001F600"},
        {L"vantor://tCopyUTF32CharToClipboard(-65)", true, L"\U0001F600"},
        {L"vantor://tCopyUTF32CharToClipboard(99999999999999)", true, L"\U0001F600"},
        {L"vantor://Other(65)", true, L"\U0001F600"},
        {L"file:///etc/passwd", false, L"\U0001F600"},
        {L"vantor://tCopyUTF32CharToClipboard(65)", true, L"A"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tCharacterHelperOnLink(c.sLink), c.bHandled) << wxString(c.sLink);
        EXPECT_EQ(ClipboardText(), c.sClipboard) << wxString(c.sLink);
    }
}

namespace
{
// Runs the dialog over a real frame with the same databases as the page tests. The data path is a
// global, so it is pointed at the build folder before the frame opens and put back afterwards.
class CharacterDialog : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        const std::wstring sFolder = wxString::FromUTF8(QUARN_BIN_DIR "/CharacterDatabase").ToStdWstring();
        if (g_UnicodeDB.GetNumChars() == 0)
            g_UnicodeDB.LoadUnicodeDB(sFolder);
        g_UnicodeDB.LoadUnicodeBlocks(sFolder);
        if (!tIsUnihanDBLoaded())
            LoadUnihanDB(sFolder);
        m_sSavedDataPath = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
        OpenFrame();
    }
    void TearDown() override
    {
        // A skipped SetUp returns before the old path is saved. Restoring it then would overwrite
        // the global with an empty string.
        if (!IsSkipped())
            g_sDataPath = m_sSavedDataPath;
        tcFrameTest::TearDown();
    }
    // The pointer is read from the frame on each call because opening the tool again replaces the
    // dialog. It is null when the frame holds no dialog of this class.
    CDlgCharacterHelper* Dialog() { return dynamic_cast<CDlgCharacterHelper*>(m_pFrame->m_pCharacterDialog); }
    wxString m_sSavedDataPath;
};
}  // namespace

TEST_F(CharacterDialog, TypingInEachBoxRebuildsThePage)
{
    ASSERT_TRUE(tOpenCharacterTool(m_pFrame, L"x"));
    CDlgCharacterHelper* pDialog = Dialog();
    ASSERT_NE(pDialog, nullptr);
    EXPECT_TRUE(pDialog->IsShown());
    EXPECT_FALSE(pDialog->IsModal());
    EXPECT_EQ(pDialog->GetParent(), m_pFrame);
    EXPECT_EQ(pDialog->GetTitle(), "Character information");
    EXPECT_EQ(pDialog->m_pText->GetValue(), "x");
    EXPECT_NE(pDialog->m_sPage.find("LATIN SMALL LETTER X"), std::string::npos);
    // 780 wide: 546 by 409, plus the frame.
    EXPECT_EQ(pDialog->GetSize(), wxSize(546 + 60, 409 + 20));
    EXPECT_EQ(dynamic_cast<CTextCtrl*>(pDialog->FindWindow(9300)), pDialog->m_pCodes);

    // Six codes give seven rows with the heading. The events are pumped after each change so that
    // the dialog can react before its text and page are read.
    pDialog->m_pCodes->SetValue("65 66 x43 X44 x4e2d x1F600");
    qtest::PumpEvents(50);
    EXPECT_EQ(pDialog->m_pText->GetValue().ToStdWstring(), L"ABCD\u4e2d\U0001F600");
    EXPECT_EQ(Count(pDialog->m_sPage, "<tr>"), 7u);
    pDialog->m_pSearch->SetValue("greek small letter alpha");
    qtest::PumpEvents(50);
    EXPECT_NE(pDialog->m_pText->GetValue().Find(wxUniChar(0x03b1)), wxNOT_FOUND);
    EXPECT_NE(pDialog->m_sPage.find("GREEK SMALL LETTER ALPHA"), std::string::npos);
    // A search without a hit must clear the text that the search before it had filled in.
    pDialog->m_pSearch->SetValue("no such character name");
    qtest::PumpEvents(50);
    EXPECT_EQ(pDialog->m_pText->GetValue(), "");

    pDialog->m_pCodes->SetValue("72 105 x4e2d x1F600 65");
    pDialog->Raise();
    qtest::PumpEvents(2500);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/character-tool.png").c_str());

    // Close hides; opening again replaces the dialog.
    wxCommandEvent close(wxEVT_BUTTON, wxID_OK);
    close.SetEventObject(pDialog);
    pDialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(pDialog->IsShown());
    // Opened with an empty string, the dialog shows the page without a table, as for a null text,
    // and not the one with a lone heading row.
    ASSERT_TRUE(tOpenCharacterTool(m_pFrame, L""));
    qtest::PumpEvents(50);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->m_pText->GetValue(), "");
    EXPECT_NE(Dialog()->m_sPage.find("<p>\n</body>"), std::string::npos);
    EXPECT_FALSE(tOpenCharacterTool(nullptr, L"x"));
}

TEST_F(CharacterDialog, TheFrameRoutesTheToolAndTheTextCommandsHere)
{
    // These entries are plain hooks that the edit menu calls through. Once the frame is open they
    // must be set, and the tool must also open over the window that the frame interface hands out.
    EXPECT_TRUE(tEditMenuCalls().fnGenerateTextCommands);
    EXPECT_TRUE(tEditMenuCalls().fnGetNodeTermCandidates);
    EXPECT_TRUE(tEditMenuCalls().fnCreateTextCommandSubmenu);
    EXPECT_TRUE(tOpenCharacterTool(tFrameFace(), L"\u00e9"));
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->m_pText->GetValue().ToStdWstring(), L"\u00e9");
    EXPECT_NE(Dialog()->m_sPage.find("LATIN SMALL LETTER E WITH ACUTE"), std::string::npos);
    EXPECT_NE(Dialog()->m_sPage.find(">C3 A9</span>"), std::string::npos);
}
