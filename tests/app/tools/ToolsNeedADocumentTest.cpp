// Tools commands that work on the open document say why they cannot run
// when there is none, or while its section window is not made yet, instead
// of returning without a word.
#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include "tools/vkTools.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "services/vkFrameFace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs Tools commands by their row title, first with no document and then with a document that has
// no section window, and checks that each refuses with one message. The answerers set in SetUp
// record message texts and count file questions, so a test can tell a refusal from a command that
// went on. Both tests clear the messages before each command, because the fixture lives through
// the whole loop.
class ToolsNeedADocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is global, so the value found here is put back in TearDown.
        m_bNoUser = tPromptNoUserInteraction();
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_asMessages.push_back(sText);
            return nDefault;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest&, std::vector<std::wstring>&) {
            ++m_nFileQuestions;
            return false;
        });
    }
    void TearDown() override
    {
        tPromptSetAnswerer({});
        tPromptSetFileAnswerer({});
        tPromptSetNoUserInteraction(m_bNoUser);
    }
    // Runs the Tools row of that title.
    void Run(const std::wstring& sTitle)
    {
        // Rows can have a null title, which must not reach the comparison.
        for (const tsToolRow& r : tToolRows())
            if (r.sTitle && sTitle == r.sTitle)
            {
                r.fn();
                return;
            }
        // Reached only when no row matched, so a renamed title fails the test instead of passing
        // without a run.
        ADD_FAILURE() << "no Tools row";
    }

    bool m_bNoUser = false;
    std::vector<std::wstring> m_asMessages;
    int m_nFileQuestions = 0;
};

const wchar_t* const kNeedsDocument = L"Please first open or select the desired document";
} // namespace

TEST_F(ToolsNeedADocument, EachDocumentCommandSaysSoWithoutADocument)
{
    // A document left in g_App would let the commands do their real work instead of refusing.
    ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
    for (const wchar_t* sTitle : {L"Auto-sort elements", L"Copy field", L"Copy entry as JSON (structured)",
                                  L"[Experimental] XML bulk regex replace (all)",
                                  L"[Experimental] XML bulk regex replace (entry)",
                                  L"[Advanced] Bulk element/attribute rename", L"Save current styleset",
                                  L"[Advanced] Convert attribute to PCDATA [beta]",
                                  L"Generate a report of before/after/between styling with Lua smart-styling "
                                  L"accounted for. [beta]",
                                  L"[Advanced] Create dynamic-ref-tree smartref elements"})
    {
        SCOPED_TRACE(wxString(sTitle).ToStdString());
        m_asMessages.clear();
        m_nFileQuestions = 0;
        Run(sTitle);
        // Has to stop the test on failure, since the next lines read the first message.
        ASSERT_EQ(m_asMessages.size(), 1u);
        EXPECT_NE(m_asMessages[0].find(kNeedsDocument), std::wstring::npos);
        EXPECT_NE(m_asMessages[0].find(L"File/Open"), std::wstring::npos);
        // Nothing is asked before the refusal.
        EXPECT_EQ(m_nFileQuestions, 0);
    }
}

TEST_F(ToolsNeedADocument, EntryCommandsSayTheSectionWindowIsNotReadyWhileItIsNotMade)
{
    qdoc::tcTestDoc d(true);
    d.pRoot->AddLanguage(L"English", 0)->AddChildLast(d.Entry(L"word"));
    tcDocument* pDoc = &d.doc;
    // Building the document may have marked it as changed. Clearing the mark lets the later check
    // speak for the commands alone.
    pDoc->ClearDirty();
    tcDocument* pBefore = g_App.GetCurrentDoc();
    g_App.AppSetDoc(pDoc);
    // No frame at all and a frame without a selected section both give null, and either one is the
    // state under test.
    ASSERT_EQ(tFrameFace() ? tFrameFace()->GetSelectedSectionFace() : nullptr, nullptr);
    for (const wchar_t* sTitle :
         {L"Copy entry as JSON (structured)", L"[Experimental] XML bulk regex replace (entry)"})
    {
        SCOPED_TRACE(wxString(sTitle).ToStdString());
        m_asMessages.clear();
        Run(sTitle);
        ASSERT_EQ(m_asMessages.size(), 1u);
        EXPECT_NE(m_asMessages[0].find(L"window is not ready yet"), std::wstring::npos);
        EXPECT_FALSE(pDoc->IsDirty());
    }
    // The document is a local, so g_App gets its former pointer back before this one is destroyed.
    g_App.AppSetDoc(pBefore);
}
