// The element details page over a section window's tagged entries, reached
// through the element command interface, in a real section window.
#include "../../support/vkTenRowFixture.h"

#include "commands/vkInterfaceLambda.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "statistics/vkStatsDetails.h"
#include "statistics/vkStatsView.h"
#include "vkScreenshot.h"

#include <wx/html/htmlwin.h>

#include <cstdlib>

namespace
{
// Fixture with the two helpers of the test below: Type finds the element type that the command
// needs, and Count tallies a phrase in the page it gives. The test opens a section window, tags
// entries, then puts a recording provider in the statistics view's place for HTML, so the first
// pages are checked as strings. The view's own provider goes back in for the final call, whose
// page is read from the real HTML window.
class StatsDetailsWindow : public tcSectionTest
{
protected:
    // Linear search by exact, case-sensitive name. An element type without a name is skipped,
    // since wcscmp can't take null. A name that is not in the DTD gives null, so the caller has to
    // check.
    static tcElement* Type(tcDocument* pDoc, const wchar_t* sName)
    {
        tcDTD* pDTD = pDoc->GetDTD();
        for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
            if (tcElement* p = pDTD->GetElement(static_cast<int>(i)); p && p->GetName() && wcscmp(p->GetName(), sName) == 0)
                return p;
        return nullptr;
    }
    // Moves on by one character after a hit, so overlapping matches count too.
    static size_t Count(const std::string& s, const std::string& sPart)
    {
        size_t n = 0;
        for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
            ++n;
        return n;
    }
};
} // namespace

TEST_F(StatsDetailsWindow, TaggedEntriesGiveTheDetailsPageOfTheSelectedSectionWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1100, 760));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    p->UpdateLayout();
    qtest::PumpEvents(10);
    // The command calls below pass an element but no window, so the selection has to lead to this
    // window first.
    g_App.nSelectedSection = 0;
    ASSERT_EQ(m_pFrame->GetSelectedSectionWindow(), p);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    ASSERT_TRUE(pApple && pBank);
    p->Tag(pApple);
    p->Tag(pBank);
    tcElement* pSense = f.pSection1->GetNumEntries() ? Type(&f.doc, L"Sense") : nullptr;
    ASSERT_NE(pSense, nullptr);

    tcInterfaceLambda commands;
    tAddElementCommandStatsMethods(&commands);
    tcRecordingProvider recording(false);
    CHtmlProvider* pOld = p->m_pStatsView->m_pHTML;
    // The view holds a bare pointer to this local recorder; pOld keeps the real provider until it
    // is put back below.
    p->m_pStatsView->m_pHTML = &recording;
    // A pointer that is no element type of the document is refused.
    int nNotAnElement = 0;
    EXPECT_FALSE(commands.ICallMethodNew("StatsElemDetailsTagged", {tcVariant(tPointerToStringDec(&nNotAnElement))})
                     .GetBool());
    EXPECT_TRUE(recording.asPages.empty());
    EXPECT_TRUE(
        commands.ICallMethodNew("StatsElemDetailsTagged", {tcVariant(tPointerToStringDec(pSense))}).GetBool());
    ASSERT_EQ(recording.asPages.size(), 1u);
    const std::string& s = recording.asPages[0];
    EXPECT_NE(s.find("class=\"tCmdBar\""), std::string::npos);
    // Both expectations follow the element's own PCDATA flag: where text is allowed, the pattern
    // table is expected twice, otherwise once.
    EXPECT_EQ(s.find("(Including") != std::string::npos, pSense->AllowsPCDATA());
    EXPECT_EQ(Count(s, "(Attribute and Element Child Patterns [order important])"), pSense->AllowsPCDATA() ? 2u : 1u);
    EXPECT_NE(s.find("(Occurring Attribute Patterns)"), std::string::npos);
    // apple and bank 1 hold one sense each; bank 2 is not tagged.
    const std::string sEntryRow = "style=\"text-decoration:none\">" + std::string(wxString(pApple->GetElement()->GetName()).utf8_str()) +
                                  "</a> -&gt; Sense</td><td>2</td>";
    EXPECT_NE(s.find(sEntryRow), std::string::npos) << s;
    // The closing tags are 7 characters each, 14 together, so nothing may follow them.
    EXPECT_EQ(s.substr(s.size() - 14), "</body></html>");

    // No tagged entries: the tables without counts.
    p->ClearAllTags();
    commands.ICallMethodNew("StatsElemDetailsTagged", {tcVariant(tPointerToStringDec(pSense))});
    ASSERT_EQ(recording.asPages.size(), 2u);
    // A cell of 2 was the count over both tagged entries; without tags it must be gone.
    EXPECT_EQ(recording.asPages[1].find("</td><td>2</td>"), std::string::npos);
    EXPECT_NE(recording.asPages[1].find("(Occurring 2-to-the-Right-Siblings)"), std::string::npos);

    // The page in the window's own view, to look at.
    p->m_pStatsView->m_pHTML = pOld;
    p->Tag(pApple);
    p->Tag(pBank);
    // The element menu's record passes the element as a pointer variant.
    EXPECT_TRUE(commands.ICallMethodNew("StatsElemDetailsTagged", {tcVariant(static_cast<void*>(pSense))}).GetBool());
    qtest::PumpEvents(30);
    // Null covers both a missing HTML view and a window of another class.
    auto* pView = dynamic_cast<wxHtmlWindow*>(p->m_pHtml ? p->m_pHtml->GetWindow() : nullptr);
    ASSERT_NE(pView, nullptr);
    EXPECT_NE(pView->ToText().Find("(Occurring Left-Siblings)"), wxNOT_FOUND);
    // Without the environment variable the run writes no image.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/statistics-element-details-tagged.png").c_str());
}
