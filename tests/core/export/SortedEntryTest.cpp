/*
 * Checks the text that the record types of a sorted export give for the nodes they point to, and
 * the order in which a list keeps such records. Records are filled through SetValAttr, pRowNode or
 * pValNode and then read by GetVal, which replaces the caller's string or appends to it, depending
 * on the mode. One case deletes the value node between two reads, and the last one adds entries
 * with and without a comparator.
 */
#include "export/vkSortedEntry.h"
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <wx/string.h>

using qtest::tcExportFixture;

TEST(SortedEntry, GetValOfEachRecordKind)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = pApple->GetChild(0);
    wxString s = L"keep";

    tcSortedEntry none;
    // A failing read overwrites the caller's text with "-", so "keep" must be gone.
    EXPECT_FALSE(none.GetVal(s));
    EXPECT_EQ(s, wxString(L"-"));

    tcSortedEntry noValue(pApple);
    EXPECT_FALSE(noValue.GetVal(s));
    EXPECT_EQ(s, wxString(L"-"));

    tcSortedEntry valued(pApple);
    valued.SetValAttr(pApple, f.pPOS);
    EXPECT_TRUE(valued.GetVal(s));
    EXPECT_EQ(s, wxString(L"noun"));
    EXPECT_EQ(valued.GetValAttr(), f.pPOS);
    std::wstring ws;
    EXPECT_TRUE(valued.GetValS(ws));
    EXPECT_EQ(ws, L"noun");

    tcSortedEntry cleared(pApple);
    cleared.SetValAttr(pApple, nullptr);
    // A null attribute leaves the record without a value, even though a node was passed along with
    // it.
    EXPECT_EQ(cleared.idValNode, 0);
    EXPECT_EQ(cleared.pValNode, nullptr);
    EXPECT_FALSE(cleared.GetVal(s));

    // Row mode appends.
    tcSortedEntry row;
    // "x" becomes "x-" as long as there is no value node. Because the text is appended, s is
    // emptied before each further read.
    row.pRowNode = pSense;
    s = L"x";
    EXPECT_TRUE(row.GetVal(s));
    EXPECT_EQ(s, wxString(L"x-"));
    row.pValNode = pSense;
    s = L"";
    EXPECT_TRUE(row.GetVal(s));
    EXPECT_EQ(s, wxString(L"a round fruit"));

    tcExperimentalXML xml;
    // The three ancestors of the sense give three leading spaces; the root has none and stands at
    // the margin.
    xml.pRowNode = pSense; // root > section > entry > sense
    s = L"";
    EXPECT_TRUE(xml.GetVal(s));
    EXPECT_EQ(s, wxString(L"   Sense"));
    xml.pRowNode = f.pRoot;
    s = L"";
    xml.GetVal(s);
    EXPECT_EQ(s, wxString(L"Dictionary"));

    tcExperimentalXLIFFFile file;
    s = L"";
    EXPECT_TRUE(file.GetVal(s));
    EXPECT_EQ(s, wxString(L"file:"));

    tcExperimentalXLIFF xliff;
    // The entry lies below root and section, which matches the two leading spaces of the text.
    xliff.pRowNode = pApple;
    xliff.pValNode = pSense;
    s = L"";
    EXPECT_TRUE(xliff.GetVal(s));
    EXPECT_EQ(s, wxString(L"  a round fruit")); // no target: no brackets

    tcExperimentalTMX tmx(&f.doc);
    // The segment element is null for this document, and the call leaves both lists empty.
    EXPECT_EQ(tmx.m_pSegElement, nullptr);
    std::vector<std::wstring> aTexts, aLangs;
    tmx.pRowNode = pApple;
    tmx.GetTextCommandStrings(aTexts, aLangs);
    EXPECT_TRUE(aTexts.empty() && aLangs.empty());
}

TEST(SortedEntry, ValueNodeThatWasDeletedGivesDash)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSub = f.AddSubentry(pApple, L"core");
    tcSortedEntry r(pApple);
    // The record belongs to apple while its value sits in the subentry, so the value can vanish
    // although the entry lives on.
    r.SetValAttr(pSub, f.pSubHeadword);
    wxString s;
    EXPECT_TRUE(r.GetVal(s));
    EXPECT_EQ(s, wxString(L"core"));
    // Unlinked from its parent before it is freed, so that apple keeps no child that is gone.
    pApple->RemoveChild(pSub);
    f.doc.DeleteTreeFromMem(pSub);
    // The read has to notice the deletion without following the old pointer, which is null after
    // these reads.
    EXPECT_FALSE(r.GetVal(s));
    EXPECT_EQ(s, wxString(L"-"));
    EXPECT_EQ(r.GetValAttr(), nullptr);
    EXPECT_EQ(r.pValNode, nullptr);
}

TEST(SortedEntry, DepthHelperCountsAncestors)
{
    tcExportFixture f;
    int n = 5;
    tcExperimentalXML::CalcNodeDepthHelper(f.pRoot, n);
    EXPECT_EQ(n, 5);
    // The helper adds to the number it is given: 5 plus the two ancestors of an entry makes 7.
    tcExperimentalXML::CalcNodeDepthHelper(f.Find(f.pSection1, L"apple"), n);
    EXPECT_EQ(n, 7);
}

TEST(LemmaCmp, TieTable)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    struct tsCase
    {
        std::vector<std::pair<const wchar_t*, int>> aInsert;
        const wchar_t* sOrder;
    };
    // "b0#3" reads as headword b, homonym number 0, inserted third. Unnumbered entries come first
    // here, unlike in FindEntryInsertPosition, which puts them behind numbered ones.
    const tsCase aCases[] = {
        {{{L"b", 0}, {L"b", 0}, {L"b", 0}}, L"b0#1 b0#2 b0#3"}, // insertion order kept
        {{{L"b", 2}, {L"b", 1}, {L"b", 0}}, L"b0#3 b1#2 b2#1"}, // none, 1, 2
        {{{L"c", 0}, {L"a", 1}, {L"b", 0}}, L"a1#2 b0#3 c0#1"},
    };
    for (const tsCase& c : aCases)
    {
        tcLemmaCmp cmp(f.pSection1);
        // List and map are new for each case, so the insertion numbers start at 1 again although
        // the fixture keeps the earlier entries.
        tcSortedEntryList list;
        std::map<tcEntry*, int> mapOrder;
        int n = 0;
        for (const auto& it : c.aInsert)
        {
            tcEntry* e = f.AddEntry(f.pSection1, it.first, it.second);
            mapOrder[e] = ++n;
            list.AddEntrySorted(e, &cmp);
        }
        std::wstring s;
        for (tcSortedEntry* r : list.m_apEntries)
            s += (s.empty() ? L"" : L" ") + std::wstring(r->pEntry->GetLemmaSign()) +
                 std::to_wstring(r->pEntry->GetHomNum()) + L"#" + std::to_wstring(mapOrder[r->pEntry]);
        EXPECT_EQ(s, c.sOrder);
    }
    tcSortedEntryList plain;
    // A null entry is ignored and adds no record.
    plain.AddEntrySorted(nullptr, nullptr);
    EXPECT_TRUE(plain.m_apEntries.empty());
    tcEntry* z = f.AddEntry(f.pSection1, L"z");
    tcEntry* a = f.AddEntry(f.pSection1, L"a");
    plain.AddEntrySorted(z, nullptr);
    plain.AddEntrySorted(a, nullptr);
    EXPECT_EQ(plain.m_apEntries[1]->pEntry, a); // no comparator: appended
    EXPECT_EQ(tcLemmaCmp(f.pSection1).CmpNode(a, z) < 0, true);
}
