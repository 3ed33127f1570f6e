// The plain-text generator's markup and NUL handling, the text export of a
// document (one line per article, every section in one file, under a given
// style set) and the text export procedure with its dialog, its per-style-set
// files and its failures.
#include "export/vkExportText.h"
#include "export/vkTextGenerator.h"
#include "io/vkExportOptions.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"
#include "vkExportProcTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <functional>
#include <string>

using qtest::tcExportFixture;
using qtest::tcScriptedSaveDialogs;

namespace
{
// Binds a fresh generator to a memory stream, which must happen before fWrite gets it, and returns
// the raw bytes. The stream is read while the generator is still alive, so a test sees just what
// has reached the stream by then.
std::string tGenerated(const std::function<void(tcTextGenerator&)>& fWrite)
{
    wxMemoryOutputStream out;
    tcTextGenerator generator;
    generator.InitGenerator(&out);
    fWrite(generator);
    std::string s(out.GetLength(), '\0');
    // Empty output is a valid result and leaves nothing to copy.
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    return s;
}

// Passes pointer and length separately, so a case can end before the text does or run across an
// embedded NUL.
std::string tWritten(const std::wstring& sText, unsigned uLength)
{
    return tGenerated([&](tcTextGenerator& g) { g.WriteStr(sText.data(), uLength); });
}

std::string tPath(const std::string& sFolder, const char* sName) { return sFolder + "/" + sName; }
}

// Runs each text through WriteStr and compares the exact bytes. Style codes vanish, %n becomes CR
// LF, %% becomes one percent sign, and an unknown code or a lone percent sign at the end stays as
// written.
TEST(TextGenerator, MarkupAndNulTable)
{
    struct tsCase
    {
        std::wstring sText;
        int nLength; // -1: the whole text
        const char* sOut;
    };
    // In the first row "a%bb%b%nc" splits into a, %b, b, %b, %n, c: both %b drop out and %n turns
    // into the line end, giving "ab\r\nc". The rows with a NUL build the wstring with a count,
    // because construction from a bare literal would stop at the NUL. Output ends at the NUL even
    // when the length reaches past it, and a percent sign just before it is kept as plain text.
    const tsCase aCases[] = {
        {L"a%bb%b%nc", -1, "ab\r\nc"},
        {L"%B%I%b%i%k%l%r%s%uplain", -1, "plain"},
        {L"50%", -1, "50%"},
        {L"%x and %1", -1, "%x and %1"},
        {L"100%% sure", -1, "100% sure"},
        {L"%n%n", -1, "\r\n\r\n"},
        {std::wstring(L"ab\0cd", 5), 5, "ab"},
        {std::wstring(L"a%\0n", 4), 4, "a%"},
        {L"abcdef", 3, "abc"},
        {L"a%n", 2, "a%"},   // the code lies beyond the length
        {L"caf\u00e9 \u05e9", -1, "caf\xc3\xa9 \xd7\xa9"},
        {L"", 0, ""},
    };
    for (const tsCase& c : aCases)
    {
        // The length counts wide characters, not output bytes: the row with the accented and the
        // Hebrew letter has 6 characters and gives 8 bytes of UTF-8.
        const unsigned uLength = c.nLength < 0 ? unsigned(c.sText.size()) : unsigned(c.nLength);
        EXPECT_EQ(tWritten(c.sText, uLength), c.sOut) << qtest::N(c.sText);
    }
    // A null text writes nothing even though the length claims four characters.
    EXPECT_EQ(tGenerated([](tcTextGenerator& g) { g.WriteStr(nullptr, 4); }), "");
}

// Calls the structural methods in nested order, with null styles and a null link among the
// arguments, and expects no trace of table, cell or image in the output.
TEST(TextGenerator, StructureWritesOnlyLineEndsAndDirectionMarks)
{
    const std::string s = tGenerated([](tcTextGenerator& g) {
        g.ParagraphBegin(nullptr);
        g.BeginRTL();
        g.WriteHyperlink(L"link%n");
        g.WriteHyperlink(nullptr);
        g.EndRTL();
        g.TableB(nullptr, 2);
        g.RowB(nullptr, 2);
        g.ColB(nullptr, 1, 1);
        g.WriteImageFile(L"x.png");
        g.ColE(nullptr);
        g.RowE(nullptr);
        g.TableE(nullptr);
        g.ParagraphEnd();
    });
    // The bytes are U+202E from the start of the right-to-left run, the link text with its %n
    // expanded, and U+202C from the end of the run. The null link adds nothing. A single line end
    // follows for the table, row, cell, image and paragraph calls together.
    EXPECT_EQ(s, "\xe2\x80\xaelink\r\n\xe2\x80\xac\r\n");
}

TEST(TextExport, ThreeEntriesGiveThreeLines)
{
    qtest::tsExportFixtureOptions o;
    // The whole file is compared below, so the document may hold no entries but the three added
    // here.
    o.bEntries = false;
    tcExportFixture f(o);
    // A paragraph style inside the entry adds no line break of its own.
    f.pStyles->FindElementStyle(f.pSenseElement)->bParagraph = true;
    // The space between "alpha" and "first" comes from the sense's own text; the expected line
    // shows no separator added by the export.
    f.AddSense(f.AddEntry(f.pSection1, L"alpha"), L" first");
    f.AddEntry(f.pSection1, L"beta");
    f.AddEntry(f.pSection1, L"gamma");
    const std::string sDir = qtest::MakeTempDir("text3");
    const std::string sFile = tPath(sDir, "out.txt");
    // A null style set means the document's current one.
    EXPECT_TRUE(tExportTextFile(&f.doc, qtest::W(sFile), nullptr, SExportOptions()));
    EXPECT_EQ(qtest::ReadFile(sFile), "alpha first\r\nbeta\r\ngamma\r\n");
}

TEST(TextExport, EverySectionFollowsThePreviousInOneFile)
{
    tcExportFixture f;
    const std::string sFile = tPath(qtest::MakeTempDir("textall"), "all.txt");
    EXPECT_TRUE(tExportTextFile(&f.doc, qtest::W(sFile), nullptr, SExportOptions()));
    const std::string s = qtest::ReadFile(sFile);
    // UTF-8 without a byte-order mark; the right-to-left section's article
    // comes after the first section's.
    EXPECT_EQ(s.compare(0, 5, "apple"), 0) << s;
    // Guards the subtraction below, which would wrap around on a shorter text. The expected ending
    // is 16 bytes: two words of 6 letters, each with a 2-byte line end.
    ASSERT_GE(s.size(), 16u);
    EXPECT_EQ(s.substr(s.size() - 16), "cherry\r\nsalaam\r\n") << s;
}

// A given set wins over the current one, and without a given set the current index decides. The
// index must read the same after the export, even when it was out of range.
TEST(TextExport, GivenStyleSetIsUsedAndTheCurrentIndexRestored)
{
    tcExportFixture f;
    // A second set without styles or output order writes empty articles.
    auto* pBare = new tcStyles(L"Bare");
    f.doc.AddStyleSet(pBare);
    const std::string sDir = qtest::MakeTempDir("textset");
    struct tsCase
    {
        int nCurrent;
        tcStyles* pGiven;
        bool bFull; // the fixture's set is in force
    };
    // In the third row the bare set is current, so finding "apple" proves that the given set was
    // used.
    const tsCase aCases[] = {
        {0, nullptr, true},
        {0, pBare, false},
        {1, f.pStyles, true},
        {7, nullptr, false}, // out of range: no style set
        {-1, nullptr, false},
    };
    for (const tsCase& c : aCases)
    {
        f.doc.SetCurrentStyleSet(c.nCurrent);
        // The rows share one file name. The second row must not find the "apple" written by the
        // first, so an export has to replace the old contents, not append to them.
        const std::string sFile = tPath(sDir, "set.txt");
        EXPECT_TRUE(tExportTextFile(&f.doc, qtest::W(sFile), c.pGiven, SExportOptions()));
        EXPECT_EQ(f.doc.GetCurrentStyleSet(), c.nCurrent);
        const std::string s = qtest::ReadFile(sFile);
        EXPECT_EQ(s.find("apple") != std::string::npos, c.bFull) << c.nCurrent << " " << s;
    }
}

TEST(TextExport, FileThatCannotBeCreatedIsReportedAndAnswersFalse)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("textfail");
    // The folder "missing" is never created, so opening the file fails.
    const std::string sFile = sDir + "/missing/out.txt";
    f.doc.SetCurrentStyleSet(0);
    // Starts as true, so a false afterwards can only come from the call.
    bool bResult = true;
    const auto asWarnings = qtest::VisibleWarnings(
        [&] { bResult = tExportTextFile(&f.doc, qtest::W(sFile), f.pStyles, SExportOptions()); });
    EXPECT_FALSE(bResult);
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(asWarnings.size(), 1u);
    EXPECT_NE(asWarnings[0].find(sFile), std::string::npos) << asWarnings[0];
    EXPECT_EQ(f.doc.GetCurrentStyleSet(), 0);
    // Nothing to write at all is no file either, but no fault of the file.
    EXPECT_FALSE(tExportTextFile(nullptr, qtest::W(sDir + "/x.txt"), nullptr, SExportOptions()));
}

TEST(TextExportProcedure, OneFilePerStyleSetNamedAfterTheSet)
{
    // The dialog's wildcard and title are compared as English text below, so the catalogue has to
    // be loaded before the procedure runs.
    qtest::LoadCatalogue();
    tcExportFixture f;
    f.pStyles->SetName(L"Full");
    f.doc.AddStyleSet(new tcStyles(L"Short/Lite"));
    const std::string sDir = qtest::MakeTempDir("textsets");
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/out.txt")});
    bool bAll = true;
    // With the switch on, the chosen path serves as a pattern: "out.txt" gives "out_1_Full.txt"
    // and "out_2_Short_Lite.txt", numbered from 1 in set order, with the slash in the set's name
    // replaced by an underscore.
    EXPECT_TRUE(Export_Text(&f.doc, SExportOptions(), &bAll));
    ASSERT_EQ(dialogs.m_aRequests.size(), 1u);
    EXPECT_EQ(dialogs.m_aRequests[0].eKind, tePromptFileKind::Save);
    EXPECT_EQ(dialogs.m_aRequests[0].sDefaultFile, L"Untitled.txt");
    EXPECT_EQ(dialogs.m_aRequests[0].sWildcard, L"Text files (*.txt)|*.txt");
    EXPECT_EQ(dialogs.m_aRequests[0].sTitle, L"Choose the output file");
    EXPECT_NE(qtest::ReadFile(sDir + "/out_1_Full.txt").find("apple"), std::string::npos);
    EXPECT_TRUE(wxFileExists(sDir + "/out_2_Short_Lite.txt"));
    // The chosen name itself is not written in this mode.
    EXPECT_FALSE(wxFileExists(sDir + "/out.txt"));

    // Without the switch: the chosen file, with the current style set.
    tcScriptedSaveDialogs again({qtest::W(sDir + "/one.txt")});
    // Attribute 1 of the root supplies the proposed file name. Its colon becomes an underscore;
    // while the attribute was unset, the proposal was "Untitled.txt".
    f.pRoot->SetAttributeSByID(1, L"My:Dict");
    // A null switch counts as off.
    EXPECT_TRUE(Export_Text(&f.doc, SExportOptions(), nullptr));
    EXPECT_EQ(again.m_aRequests.at(0).sDefaultFile, L"My_Dict.txt");
    EXPECT_NE(qtest::ReadFile(sDir + "/one.txt").find("apple"), std::string::npos);
}

// Checks the pairing of paths and style sets by itself, without a dialog or a file.
TEST(TextExportProcedure, StyleSetTargetsTable)
{
    tcExportFixture f;
    f.pStyles->SetName(L"Full");
    tcStyles* pShort = new tcStyles(L"Short");
    f.doc.AddStyleSet(pShort);
    const auto aAll = tTextExportTargets(&f.doc, L"/d/out.txt", true);
    ASSERT_EQ(aAll.size(), 2u);
    EXPECT_EQ(aAll[0].sPath, L"/d/out_1_Full.txt");
    EXPECT_EQ(aAll[0].pStyles, f.pStyles);
    EXPECT_EQ(aAll[1].sPath, L"/d/out_2_Short.txt");
    EXPECT_EQ(aAll[1].pStyles, pShort);
    f.doc.SetCurrentStyleSet(1);
    const auto aOne = tTextExportTargets(&f.doc, L"/d/out.txt", false);
    ASSERT_EQ(aOne.size(), 1u);
    EXPECT_EQ(aOne[0].sPath, L"/d/out.txt");
    EXPECT_EQ(aOne[0].pStyles, pShort);
    // Index 5 is beyond the two sets. One target still comes back, with a null style set.
    f.doc.SetCurrentStyleSet(5);
    EXPECT_EQ(tTextExportTargets(&f.doc, L"/d/out.txt", false).at(0).pStyles, nullptr);
}

TEST(TextExportProcedure, CancelAnswersFalseAndWritesNothing)
{
    tcExportFixture f;
    // An empty scripted path makes the dialog helper answer as cancelled.
    tcScriptedSaveDialogs dialogs({L""});
    bool bAll = true;
    EXPECT_FALSE(Export_Text(&f.doc, SExportOptions(), &bAll));
    // One request in all: the per-set switch does not lead to a dialog for each set.
    EXPECT_EQ(dialogs.m_aRequests.size(), 1u);
}

TEST(TextExportProcedure, UnwrittenFileAnswersFalse)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("textprocfail");
    // The dialog accepts this path, so the failure arises only when the file is opened for
    // writing.
    tcScriptedSaveDialogs dialogs({qtest::W(sDir + "/missing/out.txt")});
    bool bResult = true;
    const auto asWarnings =
        qtest::VisibleWarnings([&] { bResult = Export_Text(&f.doc, SExportOptions(), nullptr); });
    EXPECT_FALSE(bResult);
    // One warning for the one failed file, and it names the full path.
    ASSERT_EQ(asWarnings.size(), 1u);
    EXPECT_NE(asWarnings[0].find(sDir + "/missing/out.txt"), std::string::npos);
}
