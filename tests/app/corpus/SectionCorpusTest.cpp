// The section window keeps a corpus: it loads the texts stored in the
// document and converts them while the program is idle.
#include "../section/vkSectionFixture.h"

#include "corpus/Corpus.h"
#include "corpus/CorpusManager.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(tcSectionTest, SectionLoadsItsCorpusAndConvertsWhenIdle)
{
    qtest::tcExportFixture& f = Doc();
    const std::string sPage = m_sDir + "/page.html";
    qtest::WriteFile(sPage, "<p>Ein Satz");
    {
        // What the configuration of an earlier run stored.
        CCorpus stored(&f.doc, f.pSection1, L"");
        stored.AddText(wxString::FromUTF8(sPage).ToStdWstring(), L"Page", L"", false, L"", L"");
        stored.SaveToDocument();
    }
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    ASSERT_NE(p->m_pCorpus, nullptr);
    ASSERT_NE(p->m_pCorpusManager, nullptr);
    ASSERT_EQ(p->m_pCorpus->GetNumTexts(), 1u);
    CText* pText = p->m_pCorpus->GetText(0);
    EXPECT_EQ(pText->GetName(), L"Page");
    ASSERT_TRUE(qtest::PumpUntil([&] {
        wxIdleEvent idle;
        p->ProcessWindowEvent(idle);
        return !pText->GetConvertedPath().empty();
    }));
    EXPECT_EQ(qtest::ReadFile(tToUTF8(pText->GetConvertedPath())), "\xEF\xBB\xBF\r\nEin Satz");
    // The other section has a corpus of its own, empty.
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    ASSERT_NE(p2->m_pCorpus, nullptr);
    EXPECT_EQ(p2->m_pCorpus->GetNumTexts(), 0u);
    CloseSections();
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("~corpusdone"), std::string::npos);
}
} // namespace
