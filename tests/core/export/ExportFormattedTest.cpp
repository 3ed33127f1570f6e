/*
 * Exercises the formatted exporter from single pieces of text up to whole exports. The exporter
 * gets a recording generator, and the tests compare either the calls it received or the bytes it
 * wrote to the stream. Text tests call Outs directly after Init and collect errors in a vector
 * attached to the exporter. Tests of finished output call Done first and only then read the file
 * or memory stream. The recorder is cleared after initialisation where just the later calls should
 * count.
 */
#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "vkExportFixture.h"
#include "vkRecordingGenerator.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <csignal>
#include <sys/resource.h>

using qtest::tcExportFixture;
using qtest::tcRecordingGenerator;

namespace
{
// An exporter ready for direct Outs calls. "amp" is declared as "x", so an expanded reference
// differs from one passed through, and "nothing" is declared without a value.
struct tcOutsFixture
{
    tcExportFixture f;
    tcRecordingGenerator g;
    tcExportFormatted e;
    std::vector<tcError> aErrors;
    wxMemoryOutputStream out;
    tcOutsFixture()
    {
        f.doc.GetDTD()->AddEntity(L"amp", L"x");
        f.doc.GetDTD()->AddEntity(L"nothing", nullptr);
        e.Init(&out, nullptr, &g);
        e.InitFormattedExporter(&f.doc);
        e.m_pErrors = &aErrors;
        // Drops the calls recorded during initialisation, so that Joined() shows those of Outs
        // alone.
        g.Clear();
    }
};
}

TEST(ExportOuts, TextTable)
{
    struct tsCase
    {
        const wchar_t* sIn;
        // References are expanded only with bEntities on. bNoTransforms then keeps them as typed
        // unless bForce overrides it: "A&amp;B" stays the same with (true, true, false) and gives
        // "AxB" with (true, true, true).
        bool bEntities, bNoTransforms, bForce;
        const wchar_t* sCalls; // the recorded calls
        int nErrors;
    };
    // Numeric references to no usable character vanish, so "a&#xD800;b" gives "ab", while a
    // malformed one such as "&#12a;" stays as typed. A complete reference with an undeclared name
    // stays too, but adds one error. Empty input makes no call with entities on and one empty
    // WriteStr with them off.
    const tsCase aCases[] = {
        {L"A&amp;B", true, false, false, L"WriteStr(AxB)", 0},
        {L"&#x41;", true, false, false, L"WriteStr(A)", 0},
        {L"a&#x0;b", true, false, false, L"WriteStr(ab)", 0},
        {L"a&#x110000;b", true, false, false, L"WriteStr(ab)", 0},    // above the last code point
        {L"a&#xD800;b", true, false, false, L"WriteStr(ab)", 0},      // a surrogate
        {L"a&#x1000000000041;b", true, false, false, L"WriteStr(ab)", 0}, // too long to convert
        {L"&#x1F600;", true, false, false, L"WriteStr(\U0001F600)", 0},
        // Decimal and lower-case hexadecimal references are characters alike.
        {L"&#65;", true, false, false, L"WriteStr(A)", 0},
        {L"caf&#233;", true, false, false, L"WriteStr(caf\u00E9)", 0},
        {L"&#x4a;", true, false, false, L"WriteStr(J)", 0},
        {L"&#12a;", true, false, false, L"WriteStr(&#12a;)", 0},
        // An "&" before words and a far ";" is no reference, and no warning.
        {L"a&b \u2026 ;", true, false, false, L"WriteStr(a&b \u2026 ;)", 0},
        {L"&nothing;!", true, false, false, L"WriteStr(!)", 0},
        {L"A &", true, false, false, L"WriteStr(A &)", 0},
        {L"&amp", true, false, false, L"WriteStr(&amp)", 0},
        {L"&unknown; &amp;", true, false, false, L"WriteStr(&unknown; x)", 1},
        {L"plain", true, false, false, L"WriteStr(plain)", 0},
        {L"A&amp;B", true, true, false, L"WriteStr(A&amp;B)", 0},
        {L"A&amp;B", true, true, true, L"WriteStr(AxB)", 0},
        {L"A&amp;B", false, false, true, L"WriteStr(A&amp;B)", 0},
        {L"", true, false, false, L"", 0},
        {L"", false, false, false, L"WriteStr()", 0},
    };
    for (const tsCase& c : aCases)
    {
        // A new fixture for each row keeps the calls and errors of earlier rows out of the
        // comparison.
        tcOutsFixture t;
        t.e.m_Options.bEntities = c.bEntities;
        t.e.m_Options.bNoTransforms = c.bNoTransforms;
        const std::wstring s = c.sIn;
        t.e.Outs(s.c_str(), static_cast<unsigned>(s.size()), c.bForce);
        EXPECT_EQ(t.g.Joined(), c.sCalls) << s;
        // This is an ASSERT because the check below indexes the first error.
        ASSERT_EQ(static_cast<int>(t.aErrors.size()), c.nErrors) << s;
        if (c.nErrors)
        {
            // The first 25 characters end with the "&", so the entity's name is not compared here.
            EXPECT_EQ(t.aErrors[0].m_sMessage.ToStdWstring().substr(0, 25), L"Warning: Unknown entity &") << s;
        }
    }
}

// Without a declaration of its own, a predefined reference of XML is text
// as typed, and a reference the schema declares is its value: neither is an
// unknown entity.
TEST(ExportOuts, PredefinedAndDeclaredReferencesAreNoUnknownEntities)
{
    tcExportFixture f;
    f.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
    tcRecordingGenerator g;
    tcExportFormatted e;
    std::vector<tcError> aErrors;
    wxMemoryOutputStream out;
    e.Init(&out, nullptr, &g);
    e.InitFormattedExporter(&f.doc);
    e.m_pErrors = &aErrors;
    e.m_Options.bEntities = true;
    e.m_Options.bNoTransforms = false;
    g.Clear();
    // Of these names the test declares only ndash, so only that reference changes. The last "&amp"
    // has no semicolon and stays as text.
    const std::wstring s = L"R&amp;D &lt;b&gt; &quot;q&apos; x &ndash; y &amp";
    e.Outs(s.c_str(), static_cast<unsigned>(s.size()), false);
    EXPECT_EQ(L"WriteStr(R&amp;D &lt;b&gt; &quot;q&apos; x \u2013 y &amp)", g.Joined());
    EXPECT_TRUE(aErrors.empty()) << (aErrors.empty() ? "" : aErrors[0].m_sMessage.utf8_str().data());
}

TEST(ExportOuts, UnknownEntityRecordNamesTheEntity)
{
    tcOutsFixture t;
    const std::wstring s = L"&nosuch;";
    t.e.Outs(s.c_str(), static_cast<unsigned>(s.size()), false);
    ASSERT_EQ(t.aErrors.size(), 1u);
    EXPECT_EQ(t.aErrors[0].m_sMessage, wxString(L"Warning: Unknown entity &nosuch;"));
    // Outs was called directly, with no node being exported, so the record has none.
    EXPECT_EQ(t.aErrors[0].m_pNode, nullptr);
}

TEST(ExportOuts, OnlyTheGivenLengthIsRead)
{
    tcOutsFixture t;
    const std::wstring s = L"ab&amp;cd";
    // The semicolon sits at index 6, just past the length, so the reference is incomplete although
    // the string goes on.
    t.e.Outs(s.c_str(), 6, false); // "ab&amp": no end character within the length
    EXPECT_EQ(t.g.Joined(), L"WriteStr(ab&amp)");
}

TEST(ExportError, NodeWithoutIDIsReplacedByItsNearestAncestorWithOne)
{
    tcExportFixture f;
    tcEntry* e = f.Find(f.pSection1, L"apple");
    tcNode* pSense = e->GetChild(0);
    tcNode* pText = pSense->GetChild(0);
    tcError err;
    // SetNode climbs from the text node to its parent, the first node on the way up that has an
    // ID.
    err.SetNode(pText);
    EXPECT_EQ(err.m_pNode, pSense);
    // A null message is accepted and leaves the text empty.
    err.SetError(nullptr);
    EXPECT_TRUE(err.m_sMessage.empty());
}

TEST(ExportFormatted, PostWrittenHeaderPrecedesTheBodyForBothInitForms)
{
    tcExportFixture f;
    const std::string sDir = qtest::MakeTempDir("export");
    // Form 0 writes to a path and form 1 to a stream owned by the test; both must give the same
    // bytes.
    for (int nForm = 0; nForm < 2; ++nForm)
    {
        tcRecordingGenerator g;
        g.m_bPostWriteHeader = true;
        g.m_bWriteToStream = true;
        g.m_bQuietText = true;
        tcExportFormatted e;
        const std::string sPath = sDir + "/out" + std::to_string(nForm) + ".txt";
        wxMemoryOutputStream mem;
        if (nForm == 0)
            e.Init(tFromUTF8(sPath).c_str(), nullptr, &g);
        else
            e.Init(&mem, nullptr, &g);
        ASSERT_TRUE(e.IsOpen());
        EXPECT_TRUE(e.Export(f.pSection2));
        e.Done();
        EXPECT_FALSE(e.IsOpen());
        EXPECT_FALSE(e.HasWriteError());
        std::string sBytes;
        if (nForm == 0)
            sBytes = qtest::ReadFile(sPath);
        else
        {
            // CopyTo fills an existing buffer, so the string must have its full size first.
            sBytes.resize(mem.GetLength());
            mem.CopyTo(&sBytes[0], sBytes.size());
        }
        // The body (the one entry) follows the post-written header.
        EXPECT_EQ(sBytes, "[post-header][header]salaam[footer]") << nForm;
        const auto aCalls = g.Calls({L"PostWriteHeader", L"SetStream", L"WriteHeader"});
        // The size is asserted because index 3 is read below.
        ASSERT_EQ(aCalls.size(), 4u);
        EXPECT_EQ(aCalls[1], L"WriteHeader(true)"); // the second section is right to left
        EXPECT_EQ(aCalls[3], L"PostWriteHeader(true)");
    }
}

TEST(ExportFormatted, FileThatCannotBeCreatedLeavesTheExporterClosed)
{
    tcRecordingGenerator g;
    tcExportFormatted e;
    e.Init(L"/nonexistent-folder/x/out.html", nullptr, &g);
    EXPECT_FALSE(e.IsOpen());
    // After a failed Init the exporter keeps no generator, and calling Done is still allowed.
    EXPECT_EQ(e.m_pGenerator, nullptr);
    e.Done();
    EXPECT_FALSE(e.IsOpen());
    tcExportFormatted e2;
    e2.Done(); // without Init: only resets
    EXPECT_EQ(e2.m_nLanguage, -1);
}

TEST(ExportFormatted, FailingWriteKeepsTheOldFileAndTellsTheCaller)
{
    tcExportFixture f;
    const std::string sPath = qtest::MakeTempDir("export") + "/old.txt";
    qtest::WriteFile(sPath, "previous export");
    tcRecordingGenerator g;
    g.m_bWriteToStream = true;
    tcExportFormatted e;
    e.Init(tFromUTF8(sPath).c_str(), nullptr, &g);
    ASSERT_TRUE(e.IsOpen());
    // Files of this process may not grow beyond 64 bytes while it writes.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write returns an error instead, and that is the case wanted here.
    void (*fOld)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::wstring sLong(200, L'x');
    e.Outs(sLong.c_str(), static_cast<unsigned>(sLong.size()), false);
    // Pushes the 200 characters to the file while the 64-byte limit holds. Text still buffered
    // when the limit is lifted could be written without an error.
    e.m_pStream->Sync();
    // Limit and signal handling are restored before the checks, so the rest of the process writes
    // normally. The exporter has to remember the failure until Done decides whether to replace the
    // old file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, fOld);
    e.Done();
    EXPECT_TRUE(e.HasWriteError());
    EXPECT_EQ(qtest::ReadFile(sPath), "previous export");
    // No temporary file is left beside it.
    EXPECT_EQ(qtest::ReadFile(sPath + ".tmp"), "");

    // The next successful export replaces it and clears the error.
    e.Init(tFromUTF8(sPath).c_str(), nullptr, &g);
    e.Outs(L"new", 3, false);
    e.Done();
    EXPECT_FALSE(e.HasWriteError());
    EXPECT_EQ(qtest::ReadFile(sPath), "new");
}

TEST(ExportFormatted, ExportWithoutASectionWritesHeaderAndFooterOnly)
{
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    tcExportFormatted e;
    e.Init(&out, nullptr, &g);
    g.Clear();
    // Header and footer are written although the result is false. Without a section the document
    // passed on is null and the direction is not right to left.
    EXPECT_FALSE(e.Export(nullptr));
    EXPECT_EQ(g.Joined(), L"SetDoc(null)|WriteHeader(false)|WriteFooter");
    e.Done();
}
