/*
 * Checks the conversions between wide text and UTF-8, the name of the operating system, and the
 * opening of files and addresses through the desktop's own command. The conversion tests share one
 * table of character shapes and run each through the returning, replacing and appending variants.
 * The opening tests put fake xdg-open or xdg-mime scripts on PATH and judge by the files those
 * scripts leave behind, because the command runs as a separate process. A result therefore has to
 * be polled for, and a refusal shows only as a record that stays absent.
 */
#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
struct tsShape
{
    std::wstring sWide;
    std::string sUTF8;
};

// Covers encodings of one to four bytes up to the last code point, U+10FFFF. For example U+20AC is
// 0010 000010 101100 in bits, which gives E2 82 AC. The characters above U+FFFF are built from a
// single wchar_t, which relies on that type having 32 bits.
const tsShape g_aShapes[] = {
    {L"abc", "abc"},
    {L"\u00e9", "\xC3\xA9"},
    {L"\u20ac", "\xE2\x82\xAC"},
    {L"\u0416\u05d0", "\xD0\x96\xD7\x90"},
    {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
    {std::wstring(1, wchar_t(0x20000)), "\xF0\xA0\x80\x80"},
    {std::wstring(1, wchar_t(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
    {L"a\u00e9\u20ac" + std::wstring(1, wchar_t(0x1F600)) + L"z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
};
}

TEST(UTF8, EveryShapeEncodesAndDecodes)
{
    for (const tsShape& c : g_aShapes)
    {
        SCOPED_TRACE(c.sUTF8);
        EXPECT_EQ(tToUTF8(c.sWide), c.sUTF8);
        EXPECT_EQ(tToUTF8(c.sWide.c_str()), c.sUTF8);
        // Starts with old content to show that this variant replaces the string, whereas the
        // append variant below keeps the "<" it finds.
        std::string sOut = "old";
        tToUTF8(c.sWide.c_str(), sOut);
        EXPECT_EQ(sOut, c.sUTF8);
        EXPECT_EQ(tFromUTF8(c.sUTF8), c.sWide);
        EXPECT_EQ(tFromUTF8(c.sUTF8.c_str()), c.sWide);
        std::wstring sAppend = L"<";
        tFromUTF8Append(c.sUTF8.c_str(), sAppend);
        EXPECT_EQ(sAppend, L"<" + c.sWide);
    }
}

// A null pointer counts as empty text in both directions. The out parameter must still be cleared,
// or a caller reusing a string would go on with its previous content.
TEST(UTF8, NullAndEmptyGiveEmptyAndTheOutParameterIsEmptied)
{
    EXPECT_EQ(tToUTF8(std::wstring()), "");
    EXPECT_EQ(tToUTF8(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(tToUTF8(L""), "");
    std::string sOut = "something";
    tToUTF8(nullptr, sOut);
    EXPECT_EQ(sOut, "");
    sOut = "something";
    tToUTF8(L"", sOut);
    EXPECT_EQ(sOut, "");
    EXPECT_EQ(tFromUTF8(std::string()), L"");
    EXPECT_EQ(tFromUTF8(static_cast<const char*>(nullptr)), L"");
}

TEST(UTF8, AppendKeepsWhatTheStringHeld)
{
    std::wstring s = L"xyz";
    tFromUTF8Append(nullptr, s);
    EXPECT_EQ(s, L"xyz");
    tFromUTF8Append("abc", s);
    EXPECT_EQ(s, L"xyzabc");
    // A lead byte without its continuation adds nothing and leaves the earlier text intact.
    tFromUTF8Append("\xC3", s);
    EXPECT_EQ(s, L"xyzabc");
}

TEST(UTF8, RejectedInputGivesEmptyText)
{
    // One bad sequence discards the whole text, including a valid start such as "abc". The rows
    // are a byte that UTF-8 does not use, a sequence cut off after its lead byte, an overlong
    // zero, a lone continuation byte, a three-byte sequence lacking its last byte, and a five-byte
    // form.
    const char* aInvalid[] = {"\xFF", "abc\xC3", "\xC0\x80", "\x80", "a\xE2\x82", "\xF8\x88\x80\x80\x80"};
    for (const char* s : aInvalid)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(tFromUTF8(s), L"");
        EXPECT_EQ(tFromUTF8(std::string(s)), L"");
    }
    // A value beyond Unicode cannot be encoded.
    EXPECT_EQ(tToUTF8(std::wstring{L'a', wchar_t(0x110000)}), "");
}

TEST(UTF8, DecodingStopsAtTheFirstZeroByte)
{
    // The explicit length carries the zero and the letters after it into the string; the result
    // still ends at "ab", so text with embedded zeros does not survive a conversion.
    EXPECT_EQ(tFromUTF8(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(tToUTF8(std::wstring(L"ab\0cd", 5)), "ab");
}

TEST(OSInfo, KindIsRecordedOnceAndNamed)
{
    // The kind is process-wide and reads -1 until tDetermineOSVersion has run. This line therefore
    // holds only if nothing earlier in the same process has called it.
    EXPECT_EQ(tGetOSVersion(), -1);
    EXPECT_EQ(tGetOSName(tGetOSVersion()), L"Unknown");
    EXPECT_TRUE(tDetermineOSVersion());
    EXPECT_EQ(tGetOSVersion(), 20);
    EXPECT_EQ(tGetOSName(tGetOSVersion()), L"Linux");
    EXPECT_FALSE(tIsWin9X());
    struct
    {
        int nKind;
        const wchar_t* sName;
    } aCases[] = {{0, L"Windows NT or higher"}, {3, L"Windows XP (SP2)"}, {13, L"Windows Me"},
                  {19, L"Windows NT-based"},    {20, L"Linux"},           {22, L"Unknown"},
                  {-1, L"Unknown"},             {-100, L"Unknown"}};
    for (const auto& c : aCases)
        EXPECT_EQ(tGetOSName(c.nKind), c.sName) << c.nKind;
}

// A leading dash is refused because the open command could take it for an option; the same name
// written as "./-x" passes. Text without a scheme counts as a path, and schemes are compared
// without regard to case, as "HTTPS:" shows.
TEST(ShellOpen, TargetsAreAllowedByKindAndScheme)
{
    struct
    {
        const wchar_t* sTarget;
        bool bAllowed;
    } aCases[] = {
        {L"/tmp/some file.txt", true},
        {L"relative/path.html", true},
        {L"./-x", true},
        {L"file:///tmp/a.txt", true},
        {L"http://example.org/a?b=c;d", true},
        {L"HTTPS://example.org/", true},
        {L"mailto:someone@example.org", true},
        {L"-x", false},
        {L"--help", false},
        {L"", false},
        {L"javascript:alert(1)", false},
        {L"ftp://example.org/", false},
        {L"smb://host/share", false},
        {L"x-scheme-handler:foo", false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tIsShellOpenTargetAllowed(wxString(c.sTarget)), c.bAllowed) << wxString(c.sTarget);
}

namespace
{
// Puts a stand-in for the system's open command first on PATH; it records
// its argument count and first argument in a file.
class tcFakeOpen
{
public:
    // The script writes to a temporary name and then renames it. A rename is atomic within a
    // directory, so whoever polls for "record" finds the complete text and not a half-written
    // file.
    tcFakeOpen()
        : m_Opener("xdg-open", "d=\"$(dirname \"$0\")\"\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$d/record.tmp\"\n"
                               "mv \"$d/record.tmp\" \"$d/record\"\n")
    {
        m_sDir = m_Opener.Dir();
        m_sRecord = m_sDir + "/record";
    }

    // What the command received, or empty when it did not run in time.
    std::string WaitForRecord(int nMs = 20000)
    {
        qtest::PumpUntil([&] { return access(m_sRecord.c_str(), F_OK) == 0; }, nMs);
        return qtest::ReadFile(m_sRecord);
    }

private:
    qtest::tcFakeProgram m_Opener;
    std::string m_sDir, m_sRecord;
};
}

TEST(ShellOpen, RefusedTargetsStartNothing)
{
    tcFakeOpen fake;
    EXPECT_FALSE(tShellExecuteW(L"", L"anything"));
    EXPECT_FALSE(tShellExecute(wxString("-x"), wxString()));
    EXPECT_FALSE(tShellExecuteW(L"--version", L""));
    EXPECT_FALSE(tShellExecuteW(L"javascript:alert(1)", L""));
    // The wait is short because it runs to its end when nothing starts, which is the expected
    // outcome here.
    EXPECT_EQ(fake.WaitForRecord(300), "");
}

TEST(ShellOpen, TargetReachesTheOpenCommandAsOneArgument)
{
    tcFakeOpen fake;
    // Quotes, a semicolon, a variable and backquotes would be altered or split if the target
    // passed through a shell. The recorded count of 1 also shows that the parameters text is not
    // handed on.
    const std::string sTarget = "/tmp/a \"quoted\" name; $HOME `x`.txt";
    ASSERT_TRUE(tShellExecuteW(tFromUTF8(sTarget), L"ignored parameters"));
    EXPECT_EQ(fake.WaitForRecord(), "1\n" + sTarget);
}

TEST(ShellOpen, WorksFromAWorkerThread)
{
    tcFakeOpen fake;
    bool bStarted = false;
    // Joining at once makes bStarted safe to read on the next line.
    std::thread([&] { bStarted = tShellExecuteW(L"https://example.org/?q=a b", L""); }).join();
    ASSERT_TRUE(bStarted);
    EXPECT_EQ(fake.WaitForRecord(), "1\nhttps://example.org/?q=a b");
}

// The system's viewer is asked of before a file is opened: the default
// program of the file's type, or of the address's scheme; with none the
// opener is not started at all. What the opener prints reaches no terminal.
TEST(ShellOpen, AViewerIsOnlyTakenWhereTheSystemNamesOneForTheTypeOrScheme)
{
    // Answers the two questions in turn. For report.rtf the type is application/rtf and its
    // default is writer.desktop, so a viewer exists; notes.txt has a type but no default, and
    // missing.pdf not even a type. Addresses skip the first question and ask for x-scheme-handler/
    // plus the scheme. The noise on standard error must not be mistaken for an answer.
    qtest::tcFakeProgram mime("xdg-mime", "case \"$2 $3\" in\n"
                                          "'filetype /docs/report.rtf') echo application/rtf ;;\n"
                                          "'filetype /docs/notes.txt') echo text/plain ;;\n"
                                          "'default application/rtf') echo writer.desktop ;;\n"
                                          "'default x-scheme-handler/https') echo browser.desktop ;;\n"
                                          "esac\necho noise >&2\n");
    const struct
    {
        const wchar_t* sTarget;
        bool bViewer;
    } aCases[] = {{L"/docs/report.rtf", true},      {L"file:/docs/report.rtf", true}, {L"/docs/notes.txt", false},
                  {L"/docs/missing.pdf", false},    {L"https://example.org/", true},  {L"mailto:a@example.org", false},
                  {L"-x", false}};
    for (const auto& c : aCases)
        EXPECT_EQ(tSystemViewerExists(wxString(c.sTarget)), c.bViewer) << wxString(c.sTarget);
}

TEST(ShellOpen, WhatTheOpenerPrintsReachesNoTerminal)
{
    // The marker file is touched after both lines are printed, so once it exists the output has
    // already been written.
    qtest::tcFakeProgram opener("xdg-open", "echo 'opener noise'\necho 'opener error' >&2\n"
                                            "touch \"$(dirname \"$0\")/ran\"\n");
    const std::string sRan = opener.Dir() + "/ran";
    // Capturing has to begin before the opener starts, since a child process inherits the streams
    // that are open at that moment.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(tShellExecuteW(L"/tmp/some file.txt", L""));
    qtest::PumpUntil([&] { return access(sRan.c_str(), F_OK) == 0; }, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Both captures end before the checks below, so that a failure message reaches the real
    // output.
    const std::string sOut = testing::internal::GetCapturedStdout();
    const std::string sErr = testing::internal::GetCapturedStderr();
    EXPECT_EQ(access(sRan.c_str(), F_OK), 0) << "the opener did not run";
    EXPECT_EQ(sOut.find("opener"), std::string::npos) << sOut;
    EXPECT_EQ(sErr.find("opener"), std::string::npos) << sErr;
}
