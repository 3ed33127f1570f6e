// The "multidoc" interface: its questions, and what it does without a
// document, a user or a loaded document of the given path.
#include "commands/vkInterfaceMultiDoc.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Numbering starts at 1, so tPaths(31) ends with file31 and the last path's number equals the
// count.
std::vector<std::wstring> tPaths(int n)
{
    std::vector<std::wstring> a;
    for (int i = 1; i <= n; ++i)
        a.push_back(L"/docs/file" + std::to_wstring(i) + L".tmx");
    return a;
}

template <class F> std::string tLogged(F f)
{
    ::testing::internal::CaptureStdout();
    f();
    // The text may still sit in the C library's buffer. Without the flush it could miss the
    // capture and turn up in a later one.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

size_t tCount(const std::wstring& s, const std::wstring& sPart)
{
    size_t n = 0;
    // The search moves on by one character, not by the length of the part, so overlapping matches
    // would count too.
    for (size_t k = s.find(sPart); k != std::wstring::npos; k = s.find(sPart, k + 1))
        ++n;
    return n;
}
}

TEST(MultiDocInterface, SelectedDocumentsQuestionListsAtMostThirtyPaths)
{
    const std::wstring sTail =
        L"\n\nAre you sure?\n\nWARNING: This will potentially make many changes to your document; make sure you have "
        L"a backup first.";
    // These are the two sides of the limit: 30 paths all fit, while with 31 the last one gives way
    // to the "more not shown" line.
    for (int n : {30, 31})
    {
        const std::wstring s = tMultiDocAddSelectedQuestion(tPaths(n));
        EXPECT_EQ(s.rfind(L"Auto-add all entries from the following " + std::to_wstring(n) + L" file(s):", 0), 0u);
        // The leading line break ties each match to the start of a line, so this counts listed
        // lines. The heading still names the full number, 31, when 30 are listed.
        EXPECT_EQ(tCount(s, L"\n/docs/file"), 30u) << n;
        EXPECT_EQ(tCount(s, L"file30.tmx"), 1u);
        EXPECT_EQ(tCount(s, L"file31.tmx"), 0u);
        EXPECT_EQ(tCount(s, L"\n... more not shown"), n > 30 ? 1u : 0u) << n;
        EXPECT_EQ(s.substr(s.size() - sTail.size()), sTail);
    }
    EXPECT_EQ(tMultiDocAddAllQuestion(2).rfind(L"Auto-add all entries from all 2 file(s)\n\nAre you sure?", 0), 0u);
}

TEST(MultiDocInterface, QuestionsAreAskedOnlyWithADocumentAndAUser)
{
    tcInterfaceMultiDoc multidoc;
    std::vector<std::wstring> asAsked;
    // The answerer records each question and says no, so the commands reach the prompt but add
    // nothing. It refers to the local vector and must be taken out again before the test ends.
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        asAsked.push_back(sText);
        return wxNO;
    });
    const bool bOldNoUser = tApp()->GetNoUserInteraction();
    // The application and the prompt code each keep their own flag for running without a user.
    // Both are switched together here and below, so that the two agree.
    tApp()->SetNoUserInteraction(false);
    tPromptSetNoUserInteraction(false);

    std::string sLog = tLogged([&] {
        // A true result means the method name was recognised, not that entries were added. The
        // missing document shows in the log alone.
        EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_selected_documents", tPaths(2)));
        EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_all_documents", {}));
    });
    EXPECT_TRUE(asAsked.empty());
    EXPECT_NE(sLog.find("No document open; please first open or create a new document to add entries to"),
              std::string::npos)
        << sLog;

    qtest::tcExportFixture f;
    g_App.AppSetDoc(&f.doc);
    // Taken before the first run, so the last comparison covers both the refused question and the
    // run stopped by the unknown path.
    const unsigned nEntries = f.pSection1->GetNumChildren();
    EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_selected_documents", tPaths(31)));
    ASSERT_EQ(asAsked.size(), 1u);
    // With 31 paths the question is the shortened one, so this also shows that the command passes
    // the whole list to the question builder.
    EXPECT_EQ(asAsked[0], tMultiDocAddSelectedQuestion(tPaths(31)));

    // Without a user nothing is asked; a path of no loaded document stops
    // the run with a message.
    tApp()->SetNoUserInteraction(true);
    tPromptSetNoUserInteraction(true);
    sLog = tLogged([&] { EXPECT_TRUE(multidoc.ICallMethod("auto_add_all_from_selected_documents", tPaths(1))); });
    // The count is still 1 from the earlier call, so this run went ahead without asking.
    EXPECT_EQ(asAsked.size(), 1u);
    EXPECT_NE(sLog.find("Document not found"), std::string::npos) << sLog;
    EXPECT_EQ(f.pSection1->GetNumChildren(), nEntries);

    sLog = tLogged([&] {
        EXPECT_TRUE(multidoc.ICallMethod("show_all", {}));
        // The name is logged even though the method is not recognised, so the log line comes
        // whether or not the call succeeds.
        EXPECT_FALSE(multidoc.ICallMethod("show_none", {}));
    });
    EXPECT_NE(sLog.find("multidoc:show_all"), std::string::npos);
    EXPECT_NE(sLog.find("multidoc:show_none"), std::string::npos);

    // The document pointer is cleared before the fixture goes out of scope, and the answerer
    // before the vector it writes to. Both are process-wide and would reach into later tests.
    g_App.AppSetDoc(nullptr);
    tPromptSetAnswerer({});
    tPromptSetNoUserInteraction(false);
    tApp()->SetNoUserInteraction(bOldNoUser);
}
