/*
 * Tests which highlight records tAddHighlights collects for one entry of a preview section. The
 * records mark the selected node, example and translation words without a headword, repeated
 * values, adjacent text nodes and the hits of the section's filter. Each test sets the matching
 * options on the section, calls Collect, and picks its records out by node and attribute. The
 * option flags and the selected entry live in the section, so they carry over between calls within
 * a test.
 */
#include "preview/vkPreviewDisplay.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "model/vkAttribute.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

using qtest::tcExportFixture;

namespace
{
// Builds a small two-section document, adds an example and a translation attribute to the subentry
// type, and makes apple the selected entry. Tests change the section between calls to Collect,
// which starts with an empty list each time.
struct tcHighlightFixture
{
    tcHighlightFixture()
    {
        // The subentry type takes the example's place (element ID 9).
        pExText = qtest::AddAttr(f.pSubentryElement, 1, ATTR_CDATA, L"Example");
        pExTrans = qtest::AddAttr(f.pSubentryElement, 2, ATTR_CDATA, L"Translation");
        pApple = f.Find(f.pSection1, L"apple");
        section.pDoc = &f.doc;
        section.pLanguage = f.pSection1;
        section.pSelectedEntry = pApple;
    }
    std::vector<tsHighlight> Collect(tcNode* pEntry = nullptr)
    {
        std::vector<tsHighlight> a;
        tAddHighlights(section, pEntry ? pEntry : pApple, a);
        return a;
    }
    size_t CountFor(const std::vector<tsHighlight>& a, tcNode* pNode, tcAttribute* pAttr = nullptr)
    {
        size_t n = 0;
        // The comparison adds 0 or 1. With no attribute given, only records for the node as a
        // whole count, not those for one of its attributes.
        for (const tsHighlight& h : a)
            n += h.pNode == pNode && h.pAttribute == pAttr;
        return n;
    }

    tcExportFixture f;
    tcAttribute* pExText = nullptr;
    tcAttribute* pExTrans = nullptr;
    tcEntry* pApple = nullptr;
    tsPreviewSection section;
};
}

TEST(PreviewHighlights, SelectedNodeRecordDependsOnEngineAndEditMode)
{
    tcHighlightFixture x;
    tcNode* pSense = x.pApple->GetChildren()[0];
    x.section.pSelectedNode = pSense;
    struct
    {
        int nEngine;
        bool bEditPreview;
        bool bSelectEntryItself;
        bool bRecord;
        bool bBrackets;
    } aCases[] = {{2, false, false, true, false},
                  {0, false, false, true, true},
                  {2, true, false, false, false},
                  {2, false, true, false, false}};
    for (const auto& c : aCases)
    {
        x.section.nHTMLEngine = c.nEngine;
        x.section.bEditPreview = c.bEditPreview;
        x.section.pSelectedNode = c.bSelectEntryItself ? static_cast<tcNode*>(x.pApple) : pSense;
        const auto a = x.Collect();
        const tsHighlight* pRecord = nullptr;
        for (const tsHighlight& h : a)
            if (h.pNode == x.section.pSelectedNode && !h.pAttribute)
                pRecord = &h;
        ASSERT_EQ(c.bRecord, pRecord != nullptr) << c.nEngine << c.bEditPreview << c.bSelectEntryItself;
        if (!pRecord)
            continue;
        EXPECT_STREQ(L"f0dddd", pRecord->Style.GetColourB());
        // The record covers the whole node, so it has no start position; the word records further
        // down carry a real one.
        EXPECT_EQ(-1, pRecord->nStart);
        EXPECT_EQ(c.bBrackets ? L"[" : L"", std::wstring(pRecord->Style.GetBeforeI()));
        EXPECT_EQ(c.bBrackets ? L"]" : L"", std::wstring(pRecord->Style.GetAfterI()));
        for (const tcBorder* b : {&pRecord->Style.BorderT, &pRecord->Style.BorderB, &pRecord->Style.BorderL,
                                  &pRecord->Style.BorderR})
        {
            EXPECT_EQ(c.bBrackets ? BORDER_NONE : BORDER_DOTTED, b->GetBorderStyle());
            EXPECT_EQ(c.bBrackets ? 0.0f : 1.0f, b->GetWidth());
        }
    }
    // Another entry than the selected one gets no selected-node record.
    x.section.bEditPreview = false;
    x.section.pSelectedNode = pSense;
    // The sense belongs to apple, so collecting for cherry must not bring it in.
    EXPECT_EQ(0u, x.CountFor(x.Collect(x.f.Find(x.f.pSection1, L"cherry")), pSense));
}

TEST(PreviewHighlights, OnlyWordsWithoutHeadwordAreMarkedIncludingTheLastOne)
{
    tcHighlightFixture x;
    // Both words become headwords of the section, and the capital in The must not stop it from
    // matching the.
    x.f.AddEntry(x.f.pSection1, L"the");
    x.f.AddEntry(x.f.pSection1, L"cat");
    tcNode* pEx = x.f.AddSubentry(x.pApple, L"sub");
    pEx->SetAttributeS(x.pExText, L"The cat sat");
    x.section.bHighlightUndefinedEx = true;
    const auto a = x.Collect();
    // These pointers lead into a, which is const and so cannot move its elements while they are
    // used.
    std::vector<const tsHighlight*> aEx;
    for (const tsHighlight& h : a)
        if (h.pAttribute == x.pExText)
            aEx.push_back(&h);
    ASSERT_EQ(1u, aEx.size());
    EXPECT_EQ(pEx, aEx[0]->pNode);
    // In "The cat sat" the words start at 0, 4 and 8, so the one record covers sat with length 3.
    // No space follows it, which tests that a word ended by the end of the text is looked up too.
    EXPECT_EQ(8, aEx[0]->nStart);
    EXPECT_EQ(3, aEx[0]->nLength);
    EXPECT_STREQ(L"FFFF22", aEx[0]->Style.GetColourF());
    EXPECT_STREQ(L"555555", aEx[0]->Style.GetColourB());
    EXPECT_EQ(BORDER_DASHED, aEx[0]->Style.BorderL.GetBorderStyle());
    EXPECT_STREQ(L"FF2222", aEx[0]->Style.BorderR.GetColour());
    EXPECT_EQ(2.0f, aEx[0]->Style.BorderB.GetWidth());
}

TEST(PreviewHighlights, TranslationsAreLookedUpInTheOtherSection)
{
    tcHighlightFixture x;
    tcNode* pEx = x.f.AddSubentry(x.pApple, L"sub");
    // The word salaam is a headword of the second section, so it is known there although the entry
    // is in the first. Only nope, after six letters and a space, is marked, at 7.
    pEx->SetAttributeS(x.pExTrans, L"salaam nope");
    x.section.bHighlightUndefinedEx = true;
    const auto a = x.Collect();
    std::vector<const tsHighlight*> aTrans;
    for (const tsHighlight& h : a)
        if (h.pAttribute == x.pExTrans)
            aTrans.push_back(&h);
    ASSERT_EQ(1u, aTrans.size());
    EXPECT_EQ(7, aTrans[0]->nStart);
    // Differs from the colours of example words, so the two kinds of unknown word can be told
    // apart.
    EXPECT_STREQ(L"C0FF22", aTrans[0]->Style.GetColourF());
    EXPECT_STREQ(L"306030", aTrans[0]->Style.GetColourB());
}

TEST(PreviewHighlights, RepeatedValuesGetOneRecordEachAndEmptyNeverRepeats)
{
    tcHighlightFixture x;
    x.section.bHighlightDuplicates = true;
    tcNode* p1 = x.f.AddSubentry(x.pApple, L"same");
    tcNode* p2 = x.f.AddSubentry(x.pApple, L"same");
    tcNode* pOther = x.f.AddSubentry(x.pApple, L"other");
    auto a = x.Collect();
    EXPECT_EQ(1u, x.CountFor(a, p1, x.f.pSubHeadword));
    EXPECT_EQ(1u, x.CountFor(a, p2, x.f.pSubHeadword));
    EXPECT_EQ(0u, x.CountFor(a, pOther, x.f.pSubHeadword));
    // The empty example attributes of all three never count.
    EXPECT_EQ(0u, x.CountFor(a, p1, x.pExText));
    // Three equal values form three pairs, and a record for each pair would mark every node twice.
    // One per node is expected.
    tcNode* p3 = x.f.AddSubentry(x.pApple, L"same");
    a = x.Collect();
    for (tcNode* p : {p1, p2, p3})
        EXPECT_EQ(1u, x.CountFor(a, p, x.f.pSubHeadword));
    for (const tsHighlight& h : a)
        if (h.pAttribute == x.f.pSubHeadword)
        {
            EXPECT_STREQ(L"FFFF22", h.Style.GetColourF());
            EXPECT_STREQ(L"888888", h.Style.BorderT.GetColour());
            EXPECT_EQ(BORDER_DASHED, h.Style.BorderL.GetBorderStyle());
        }
}

TEST(PreviewHighlights, AdjacentTextNodesOfTheSelectedEntryAreDashedAboveAndBelow)
{
    tcHighlightFixture x;
    tcNode* pSense = x.pApple->GetChildren()[0];
    // The sense already holds a text node, so this one makes a run of two neighbours.
    auto* pSecond = static_cast<tcText*>(x.f.doc.AllocateTextNode());
    pSecond->SetText(L" more");
    pSense->AddChildLast(pSecond);
    const auto a = x.Collect();
    // The first node of the run carries the mark.
    tcNode* pFirst = pSense->GetChildren()[0];
    ASSERT_EQ(1u, x.CountFor(a, pFirst));
    EXPECT_EQ(0u, x.CountFor(a, pSecond));
    for (const tsHighlight& h : a)
        if (h.pNode == pFirst)
        {
            EXPECT_STREQ(L"B03030", h.Style.BorderT.GetColour());
            EXPECT_EQ(BORDER_DASHED, h.Style.BorderT.GetBorderStyle());
            // Top and bottom borders are equally wide and the sides have none, so the run is
            // framed only above and below.
            EXPECT_EQ(h.Style.BorderB.GetWidth(), h.Style.BorderT.GetWidth());
            EXPECT_EQ(0.0f, h.Style.BorderL.GetWidth());
            EXPECT_EQ(0.0f, h.Style.BorderR.GetWidth());
        }
    // Not for another entry.
    x.section.pSelectedEntry = nullptr;
    EXPECT_EQ(0u, x.CountFor(x.Collect(), pFirst));
}

TEST(PreviewHighlights, NullEntryAddsNothingAndAllStyleSetsNeedsTwo)
{
    tcHighlightFixture x;
    std::vector<tsHighlight> a;
    // Called directly because Collect would replace a null entry with apple.
    tAddHighlights(x.section, nullptr, a);
    EXPECT_TRUE(a.empty());
    x.section.bPreviewAllStyleSets = true;
    // The flag is not enough by itself: with one style set the answer must be false, so the
    // expected value comes from the document's own count.
    EXPECT_EQ(x.f.doc.GetNumStyleSets() > 1, tIsPreviewingAllStyleSets(x.section));
    x.section.bPreviewAllStyleSets = false;
    EXPECT_FALSE(tIsPreviewingAllStyleSets(x.section));
}

TEST(PreviewHighlights, TheSectionsCurrentFilterAddsItsHitsAfterTheSelectedNode)
{
    // Marks the entry it is asked about.
    struct tcMarkAll : tcFilter
    {
        bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override
        {
            // The list may be null when only the verdict is wanted, so it is tested before a
            // record is added.
            if (pHighlights)
                tAddNodeHighlight(*pHighlights, pNode);
            return true;
        }
    } filter;
    // Declared after the filter and so destroyed before it, which means the document never holds a
    // pointer to a filter that is gone.
    tcHighlightFixture x;
    tcNode* pSense = x.pApple->GetChildren()[0];
    x.section.pSelectedNode = pSense;
    x.f.doc.SetFilter(0, &filter);
    auto a = x.Collect();
    // Stops the test before the two index accesses below if records are missing.
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(pSense, a[0].pNode);
    // The order matters here: the selected node comes first and the filter's record for the entry
    // second.
    EXPECT_EQ(x.pApple, a[1].pNode);
    // Another section's filter is not this section's.
    x.f.doc.SetFilter(0, nullptr);
    // Slot 0 belongs to the first section and slot 1 to the second, so the filter must have no
    // effect while the section shows the first language.
    x.f.doc.SetFilter(1, &filter);
    EXPECT_EQ(0u, x.CountFor(x.Collect(), x.pApple));
    x.section.pLanguage = x.f.pSection2;
    tcNode* pSalaam = x.f.Find(x.f.pSection2, L"salaam");
    // The selected entry is still apple, so the filter's hit does not depend on the entry being
    // selected.
    EXPECT_EQ(1u, x.CountFor(x.Collect(pSalaam), pSalaam));
    x.f.doc.SetFilter(1, nullptr);
}
