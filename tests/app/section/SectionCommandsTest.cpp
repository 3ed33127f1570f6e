// The section commands of a real window: stepping through filter matches,
// the numbered commands and the clipboard.
#include "../../support/vkSectionFixture.h"

#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkPrompt.h"
#include "model/vkNode.h"
#include "model/vkNodeXML.h"
#include "settings/vkOptions.h"

#include <wx/clipbrd.h>

#include <set>
#include <string>

namespace
{
// Passes the entries named, highlighting the listed nodes of each in order.
class tcPickFilter : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override
    {
        bool bPass = m_setEntries.count(pNode) > 0;
        for (tcNode* p : m_apMarks)
            if (tGetNodeEntryConst(p) == pNode && pHighlights)
            {
                tsHighlight h;
                h.pNode = p;
                pHighlights->push_back(h);
                bPass = true;
            }
        return bPass;
    }
    std::wstring GetFilterString() override { return L"pick"; }
    static const tcNode* tGetNodeEntryConst(tcNode* p)
    {
        while (p && !p->IsKindOfClass(NODE_ENTRY))
            p = p->GetParent();
        return p;
    }
    std::set<tcNode*> m_setEntries;
    std::vector<tcNode*> m_apMarks;
};

class tcCommandTest : public tcSectionTest
{
protected:
    void TearDown() override
    {
        tPromptSetNoUserInteraction(false);
        tcSectionTest::TearDown();
    }
    CSection* Open()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame();
        CSection* p = OpenSection(&f.doc, f.pSection1);
        qtest::PumpEvents(10);
        return p;
    }
    tcEntry* Row(CSection* p, int n) { return p->GetLemmaListEntry(n); }
    static tcNode* FirstSense(tcEntry* pEntry)
    {
        for (tcNode* c : pEntry->GetChildren())
            if (c->GetElement() && c->GetElement()->GetID() == 5)
                return c;
        return nullptr;
    }
    static std::wstring Clipboard()
    {
        std::wstring s;
        tCopyTextFromClipboard(s);
        return s;
    }
};
} // namespace

TEST_F(tcCommandTest, NextFilterMatchStepsThroughHighlightsAndWraps)
{
    CSection* p = Open();
    ASSERT_EQ(p->m_apSorted.size(), 4u);
    tcEntry* pFirst = Row(p, 0);
    tcEntry* pSecond = Row(p, 1);
    tcEntry* pLast = Row(p, 3);
    tcNode* pSenseFirst = FirstSense(pFirst);
    ASSERT_NE(pSenseFirst, nullptr);
    tcPickFilter filter;
    filter.m_apMarks = {pSenseFirst};
    filter.m_setEntries = {pLast};

    struct tsStep
    {
        tcEntry* pEntry;
        tcNode* pNode;
    };
    // Nothing selected: the first row, then its highlight after the entry
    // node; then the last row as a whole (no highlights); then back to the
    // first row's highlight.
    p->SetSelectedEntry(0, true);
    p->SelectNextFilterMatch(&filter, false);
    EXPECT_EQ(p->GetSelectedEntry(), pFirst);
    EXPECT_EQ(p->GetSelectedNode(), pSenseFirst);
    const tsStep aSteps[] = {{pLast, pLast}, {pFirst, pSenseFirst}, {pLast, pLast}};
    for (const tsStep& s : aSteps)
    {
        p->SelectNextFilterMatch(&filter, false);
        EXPECT_EQ(p->GetSelectedEntry(), s.pEntry);
        EXPECT_EQ(p->GetSelectedNode(), s.pNode);
    }
    // The only match lies in the selected entry before the selected node:
    // found again on the last, wrapping try.
    filter.m_setEntries.clear();
    p->SetNodeSelection(pFirst, pSenseFirst, 0, false, true);
    p->SelectNextFilterMatch(&filter, false);
    EXPECT_EQ(p->GetSelectedEntry(), pFirst);
    EXPECT_EQ(p->GetSelectedNode(), pSenseFirst);
    (void)pSecond;
}

TEST_F(tcCommandTest, NumberedCommandsCopyAndIgnoreWhatTheyDoNotKnow)
{
    CSection* p = Open();
    tPromptSetNoUserInteraction(true);
    p->DoCommand1(1);
    std::wstring sRows;
    for (size_t i = 0; i < p->m_apSorted.size(); ++i)
    {
        wxString s;
        p->m_apSorted[i]->GetVal(s);
        sRows += (i ? L"\n" : L"") + s.ToStdWstring();
    }
    const std::wstring sCopied = Clipboard();
    if (sCopied.empty())
        GTEST_SKIP() << "no clipboard on this display";
    EXPECT_EQ(sCopied, sRows);

    tcEntry* pEntry = Row(p, 0);
    p->SetSelectedEntry(pEntry->GetID(), true);
    p->DoCommand1(3);
    // The entry XML handed out stands alone: no ids, no attributes the
    // entry holds no value for.
    EXPECT_EQ(Clipboard(), tStandaloneEntryXML(pEntry, false, false));
    EXPECT_EQ(Clipboard().find(L" id=\""), std::wstring::npos);
    EXPECT_EQ(Clipboard().find(L"=\"\""), std::wstring::npos) << wxString(Clipboard());

    p->CopySelectedArticleToClipboard();
    const std::wstring sText = Clipboard();
    EXPECT_NE(sText.find(L"apple"), std::wstring::npos) << wxString(sText);
    EXPECT_EQ(sText, p->GetEntryAsText(pEntry));

    // Kinds 2 and 4 and id 12299 change nothing; paste without the
    // interchange text adds nothing.
    const size_t nChildren = pEntry->GetNumChildren();
    p->DoCommand1(2);
    p->DoCommand1(4);
    p->DoCommand2(12299);
    p->DoCommand1(5);
    EXPECT_EQ(Clipboard(), sText);
    EXPECT_EQ(pEntry->GetNumChildren(), nChildren);

    // The arrow commands store their arrow.
    const std::pair<int, const wchar_t*> aArrows[] = {{12300, L" \u2192 "}, {12301, L" \u21D2 "}, {12302, L" \u21E8 "}};
    for (const auto& a : aArrows)
    {
        p->m_bRefreshPreview = false;
        p->DoCommand2(a.first);
        EXPECT_EQ(tGetOptions()->GetStringS(L"/TermDisplay", L"ReferenceArrowString", L""), a.second);
        EXPECT_TRUE(p->m_bRefreshPreview);
    }
}

TEST_F(tcCommandTest, WebSearchTextHasEntitiesExpandedAndMarkupRemoved)
{
    CSection* p = Open();
    tcEntry* pEntry = Row(p, 0);
    p->SetSelectedEntry(pEntry->GetID(), true);
    wxString sRow;
    p->m_apSorted[0]->GetVal(sRow);
    EXPECT_EQ(p->SelectedRowSearchText(), sRow.ToStdWstring());
    p->SetSelectedEntry(0, true);
    EXPECT_EQ(p->SelectedRowSearchText(), L"");
}
