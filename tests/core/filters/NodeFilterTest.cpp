// Node filters: the node walk with its text-node and parent tests, missing
// media files, the first N of each field, mask visibility, and node depth,
// ID and nesting.
#include "NodeFilterSupport.h"

#include "filters/vkFilterNode.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLocalisation.h"
#include "model/vkMask.h"
#include "model/vkStyle.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using qfnode::tcFixture;

namespace
{
// Looks the word up in the translation table, so the expected display text follows the active
// language.
std::wstring TextNodeWord()
{
    return g_LocEngine.FindTranslation("TEXTNODE");
}
}

TEST(NodeFilter, TypeGUIDsAndDisplayTexts)
{
    tcFixture f;
    tcFilterNode node;
    tcFilterText text;
    tcFilterHasParent parent(f.pSenseT), parentNull(nullptr);
    tcFilterMissingFile missing;
    // A count of 0 is raised to 1, visible both in the display text and in m_uCount.
    tcFilterNOfEach nOfEach(3), nOfEachZero(0);
    tcFilterMaskVisible mask(&f.doc);
    tcFilterNodeDepth depth(&f.doc, 2);
    tcFilterNodeID id(17);
    tcFilterNodeNestedDepth nested(&f.doc, 1);
    // Six of these types report the same GUID, from the missing-file filter to the nested depth,
    // so that GUID alone does not identify the filter; only the display text tells them apart.
    const struct
    {
        tcFilter* p;
        const wchar_t* sGUID;
        std::wstring sText;
    } aCases[] = {
        {&node, L"0EFF7468F3653D469246142CC7CD779F", L"-"},
        {&text, L"6DAF0C464737BB4FAD2C1FC3082E6453", L"[" + TextNodeWord() + L"]"},
        {&parent, L"66DADA41FD91D74FBA64C129201AF60B", L"HasParent:Sense"},
        {&parentNull, L"66DADA41FD91D74FBA64C129201AF60B", L"HasParent:(null-err)"},
        {&missing, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"[Error Check] Missing file"},
        {&nOfEach, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Show-N-of-each-field: 3"},
        {&nOfEachZero, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Show-N-of-each-field: 1"},
        {&mask, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Current style-set mask visible nodes [beta]"},
        {&depth, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Node depth (2)"},
        {&id, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"ID:17"},
        {&nested, L"08CDDD524AF4564CA2D0F1BFC0FFCAEB", L"Node nested depth (1)"},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.sGUID, tGUIDToString(c.p->GetFilterTypeGUID())) << c.sText;
        EXPECT_EQ(c.sText, c.p->GetFilterString());
        // Every node filter needs its entries loaded, since it looks into the tree below them.
        EXPECT_TRUE(c.p->RequiresLoadedEntries()) << c.sText;
    }
    EXPECT_EQ(1u, nOfEachZero.m_uCount);
}

// Each node filter over the entries of section A, without a vector (which
// entries pass) and with one (the marks left on each entry).
TEST(NodeFilter, NodeMatchWalkTable)
{
    tcFixture f;
    tcFilterNode none;
    tcFilterText text;
    tcFilterHasParent parentSense(f.pSenseT), parentEntry(f.pEntryT), parentNull(nullptr);
    // Text nodes report ID 0, so a filter for 0 finds them and no element.
    tcFilterNodeID idOfS4(f.s4->GetID()), idZero(0);
    // The marks expected per entry, in the order of aEntries below; an empty string means that the
    // entry must not pass.
    const struct
    {
        const char* sWhat;
        tcFilter* p;
        const wchar_t* sPassing;
        const wchar_t* aMarks[4]; // bank, Bank, house, mouse
    } aCases[] = {
        {"base matches nothing", &none, L"", {L"", L"", L"", L""}},
        {"text nodes", &text, L"bank", {L"text1", L"", L"", L""}},
        {"direct parent Sense", &parentSense, L"bank Bank", {L"te1", L"s4 s5", L"", L""}},
        {"direct parent Entry", &parentEntry, L"bank Bank house", {L"s1 text1 s2", L"s3", L"s6", L""}},
        {"no parent element", &parentNull, L"", {L"", L"", L"", L""}},
        {"node ID", &idOfS4, L"Bank", {L"", L"s4", L"", L""}},
        {"ID 0 is that of text nodes", &idZero, L"bank", {L"text1", L"", L"", L""}},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(c.sPassing, f.Passing(*c.p, f.A)) << c.sWhat;
        tcEntry* aEntries[] = {f.bank, f.Bank, f.house, f.mouse};
        for (int i = 0; i < 4; ++i)
        {
            bool bPassed = false;
            EXPECT_EQ(c.aMarks[i], f.MarksOf(*c.p, aEntries[i], &bPassed)) << c.sWhat << " entry " << i;
            // The first character of an empty string is its terminator, so this requires the
            // filter to pass exactly when it left a mark.
            EXPECT_EQ(bPassed, *c.aMarks[i] != 0) << c.sWhat << " entry " << i;
        }
    }
    EXPECT_FALSE(text.Pass(nullptr, nullptr));
}

TEST(NodeFilter, TextFilterSkipsCDATA)
{
    tcFixture f;
    // Bank has no text node of its own, so the CDATA node put below s3 is the only thing there the
    // filter could mistake for one.
    tcCDATA* pCData = new tcCDATA;
    pCData->SetText(L"raw");
    f.s3->AddChildLast(pCData);
    tcFilterText text;
    EXPECT_FALSE(text.Pass(f.Bank, nullptr));
    // The control: bank holds an ordinary text node, which still matches.
    EXPECT_TRUE(text.Pass(f.bank, nullptr));
}

TEST(NodeFilter, NodeHighlightHasDoubleBorders)
{
    tcFixture f;
    tcFilterText text;
    std::vector<tsHighlight> a;
    ASSERT_TRUE(text.Pass(f.bank, &a));
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(nullptr, a[0].pAttribute);
    // The mark covers the whole node, so it carries no text range.
    EXPECT_EQ(-1, a[0].nStart);
    EXPECT_EQ(BORDER_DOUBLE, a[0].Style.BorderT.GetBorderStyle());
}

TEST(NodeFilter, MissingFilesAreMarkedOncePerFile)
{
    tcFixture f;
    const std::string sMedia = qtest::MakeTempDir("media");
    // Relative file names such as pear.wav are looked up in this folder. It starts out empty, so
    // every file named by the fixture is missing at first.
    f.pRoot->SetSoundPath(wxString::FromUTF8(sMedia).wc_str());
    tcFilterMissingFile missing;

    // pear names pear.wav, which is not there.
    EXPECT_EQ(L"pear", f.MarksOf(missing, f.pear));
    EXPECT_EQ(L"pear", f.Passing(missing, f.B));

    // Two missing files in one node give two marks of that node.
    f.pear->SetAttributeS(f.pPicture, L"pear.png");
    EXPECT_EQ(L"pear pear", f.MarksOf(missing, f.pear));

    // Files that exist are not reported.
    qtest::WriteFile(sMedia + "/pear.wav", "RIFF");
    // Any content will do here: the audio and the picture are both found in the sound folder once
    // files of those names exist.
    qtest::WriteFile(sMedia + "/pear.png", "PNG");
    EXPECT_EQ(L"", f.MarksOf(missing, f.pear));
    EXPECT_FALSE(missing.Pass(f.pear, nullptr));

    // Empty values and embedded players are never files.
    const wchar_t* aNotFiles[] = {L"", L"<video src=\"x.mp4\">", L"<iframe src=\"https://x\">"};
    for (const wchar_t* s : aNotFiles)
    {
        f.apple->SetAttributeS(f.pAudio, s);
        EXPECT_FALSE(missing.Pass(f.apple, nullptr)) << s;
    }
    // The check walks the subtree: a missing file below the tested node
    // makes it pass.
    f.apple->SetAttributeS(f.pAudio, L"apple.wav");
    EXPECT_EQ(L"apple", f.MarksOf(missing, f.apple));
}

TEST(NodeFilter, MissingFileOutsideAnyDocumentReportsNothing)
{
    tcFixture f;
    // Never added to a section, so it has no way to a document and its sound folder. As no tree
    // owns it, the unique_ptr has to.
    std::unique_ptr<tcEntry> pLoose(f.Entry(L"loose"));
    pLoose->SetAttributeS(f.pAudio, L"nowhere.wav");
    tcFilterMissingFile missing;
    EXPECT_FALSE(missing.Pass(pLoose.get(), nullptr));
}

TEST(NodeFilter, NOfEachPassesTheFirstNOfEachFieldAndRestartsPerSection)
{
    tcFixture f;
    // Four entries of one element type with no values and no children.
    tcLanguage* C = f.pRoot->AddLanguage(L"C", 0);
    ASSERT_NE(nullptr, C);
    // Empty lemma signs leave the entries with nothing but their element to count, so the answers
    // depend on the element count alone.
    for (int i = 0; i < 4; ++i)
        C->AddChildLast(f.Entry(L""));
    tcLanguage* D = f.pRoot->AddLanguage(L"D", 0);
    D->AddChildLast(f.Entry(L""));

    // The filter keeps remaining counts between calls, so the answer for an entry depends on which
    // entries were tested before it.
    tcFilterNOfEach two(2);
    std::vector<bool> aPassed;
    for (int i = 0; i < 4; ++i)
        aPassed.push_back(two.Pass(C->GetEntry(i), nullptr));
    // The first two entries use up the count of 2, and the others find nothing left.
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), aPassed);
    // The first entry of the next section starts the counts again.
    EXPECT_TRUE(two.Pass(D->GetEntry(0), nullptr));

    // A field counts its values too: house holds the first pos value.
    EXPECT_EQ(L"bank Bank house", f.Passing(two, f.A));
    EXPECT_EQ(L"apple pear", f.Passing(two, f.B));

    // With a vector: the element marks, then the attribute values, down the
    // tree; the third Sense of the section is past its count.
    tcFilterNOfEach n(2);
    EXPECT_EQ(L"bank bank@LemmaSign s1 te1 te1@a1 s2", f.MarksOf(n, f.bank));
    // s1 and s2 took both places for Sense, so s3 gets no mark for its element; its def is the
    // first value of that attribute and is marked.
    EXPECT_EQ(L"Bank Bank@LemmaSign s3@def", f.MarksOf(n, f.Bank));
}

TEST(NodeFilter, NOfEachInitSkipsStructuralTypesAndNeedsADocument)
{
    tcFixture f;
    tcFilterNOfEach n(1);
    // Sets up the counts from the document's schema, with the filter's own number, here 1, for
    // each field.
    n.Init(&f.doc);
    // The elements with IDs 1 and 2 get no counter at all.
    EXPECT_EQ(0u, n.m_ElementsLeft.count(f.doc.GetDTD()->GetElementByID(1)));
    EXPECT_EQ(0u, n.m_ElementsLeft.count(f.doc.GetDTD()->GetElementByID(2)));
    EXPECT_EQ(1, n.m_ElementsLeft.at(f.pSenseT));
    EXPECT_EQ(1, n.m_AttributesLeft.at(f.pDef));

    // A tree outside any document: empty maps, nothing passes.
    std::unique_ptr<tcEntry> pLoose(f.Entry(L"loose"));
    // The maps were filled by Init above; testing an entry without a document empties them again
    // instead of using the old counts.
    EXPECT_FALSE(n.Pass(pLoose.get(), nullptr));
    EXPECT_TRUE(n.m_ElementsLeft.empty());
    EXPECT_FALSE(n.Pass(nullptr, nullptr));
}

TEST(NodeFilter, MaskVisibleTable)
{
    tcFixture f;
    tcStyles* pStyles = new tcStyles(L"set");
    f.doc.AddStyleSet(pStyles);
    f.doc.SetCurrentStyleSet(0);
    tcFilterMaskVisible visible(&f.doc);
    const struct
    {
        const char* sWhat;
        // Item numbers of the Pos list: 1 is noun, the pos of house, and 2 is verb, a tag of s6. A
        // row therefore hides the entry, its child or both.
        std::vector<int32_t> aMasked;
        int nStyleSet;
        const wchar_t* sPassing;
        const wchar_t* sHouseMarks;
    } aCases[] = {
        {"no mask", {}, 0, L"bank Bank house mouse", L"house s6"},
        {"masked entry fails, children not visited", {1}, 0, L"bank Bank mouse", L""},
        {"masked child loses its mark only", {2}, 0, L"bank Bank house mouse", L"house"},
        {"no current style set", {1, 2}, -1, L"bank Bank house mouse", L"house s6"},
        {"style set index beyond the list", {1, 2}, 5, L"bank Bank house mouse", L"house s6"},
    };
    for (const auto& c : aCases)
    {
        // Every row shares one style set, so the masks of the row before must go first.
        pStyles->GetMasks()->Destroy();
        if (!c.aMasked.empty())
        {
            tcMask* m = new tcMask;
            m->m_pList = f.pPos;
            m->m_aItems = c.aMasked;
            pStyles->GetMasks()->AddMask(m);
        }
        // Chosen before the filter runs, because it takes over the document's current style set
        // when it comes to an entry. With -1 or 5 there is no such set, and nothing is masked.
        f.doc.SetCurrentStyleSet(c.nStyleSet);
        EXPECT_EQ(c.sPassing, f.Passing(visible, f.A)) << c.sWhat;
        // With item 1 masked, s6 gets no mark either, though its own value is visible: the walk
        // does not go below a masked entry.
        EXPECT_EQ(c.sHouseMarks, f.MarksOf(visible, f.house)) << c.sWhat;
    }
    // The last row left the index at 5, so no mask applies, and every node of bank is marked, the
    // text node included.
    EXPECT_EQ(L"bank s1 te1 text1 s2", f.MarksOf(visible, f.bank));
}

TEST(NodeFilter, MaskVisibleUsesTheStyleSetOfTheLastEntry)
{
    tcFixture f;
    tcStyles* pStyles = new tcStyles(L"set");
    f.doc.AddStyleSet(pStyles);
    tcMask* m = new tcMask;
    m->m_pList = f.pPos;
    m->m_aItems = {2};
    pStyles->GetMasks()->AddMask(m);
    tcFilterMaskVisible visible(&f.doc);
    // Before any entry no style set is cached.
    EXPECT_TRUE(visible.Pass(f.s6, nullptr));
    // Testing an entry makes the filter remember the current style set, so the same s6 fails right
    // afterwards. The order of these three calls is the point of the test.
    EXPECT_TRUE(visible.Pass(f.house, nullptr));
    EXPECT_FALSE(visible.Pass(f.s6, nullptr));
    // Cleared by hand to show that FilterBeginEntry alone fetches the style set again.
    visible.m_pStyles = nullptr;
    visible.FilterBeginEntry();
    EXPECT_EQ(pStyles, visible.m_pStyles);
}

TEST(NodeFilter, DepthAndNestingTable)
{
    tcFixture f;
    // Depth is counted from the entry, even when the walk starts at a section. Nesting counts only
    // enclosing nodes of the same element: of the senses s3, s4 and s5, each inside the one
    // before, s3 has 0, s4 has 1 and s5 has 2, while te1 has 0 although it lies inside a sense.
    const struct
    {
        const char* sWhat;
        bool bNested;
        unsigned uDepth;
        tcNode* pNode;
        const wchar_t* sMarks;
    } aCases[] = {
        {"entries have depth 0", false, 0, f.bank, L"bank"},
        {"their children 1", false, 1, f.bank, L"s1 text1 s2"},
        {"grandchildren 2", false, 2, f.bank, L"te1"},
        {"deep sense", false, 3, f.Bank, L"s5"},
        {"nothing that deep", false, 4, f.Bank, L""},
        {"depth counted from a section", false, 0, f.A, L"bank Bank house mouse"},
        {"no nesting", true, 0, f.Bank, L"Bank s3"},
        {"nested once: the middle sense", true, 1, f.Bank, L"s4"},
        {"nested twice: the innermost", true, 2, f.Bank, L"s5"},
        {"text nodes have nesting 0", true, 0, f.bank, L"bank s1 te1 text1 s2"},
    };
    for (const auto& c : aCases)
    {
        std::unique_ptr<tcFilter> p;
        if (c.bNested)
            p.reset(new tcFilterNodeNestedDepth(&f.doc, c.uDepth));
        else
            p.reset(new tcFilterNodeDepth(&f.doc, c.uDepth));
        bool bPassed = false;
        EXPECT_EQ(c.sMarks, f.MarksOf(*p, c.pNode, &bPassed)) << c.sWhat;
        EXPECT_EQ(*c.sMarks != 0, bPassed) << c.sWhat;
        // Asked again without a vector, where the walk may stop at its first match; the answer
        // must be the same.
        EXPECT_EQ(*c.sMarks != 0, p->Pass(c.pNode, nullptr)) << c.sWhat;
    }
}

// A node filter of the program's kind: NodeMatch is all it provides.
TEST(NodeFilter, DerivedNodeFilterVisitsEveryNodeWithAVectorAndStopsEarlyWithout)
{
    struct tcCounting : tcFilterNode
    {
        int nCalls = 0;
        bool NodeMatch(tcNode* p) override
        {
            ++nCalls;
            // A text node has no element, so text1 is visited but not matched, which is why five
            // calls give four marks.
            return p->GetElement() != nullptr;
        }
    };
    tcFixture f;
    tcCounting c;
    std::vector<tsHighlight> a;
    EXPECT_TRUE(c.Pass(f.bank, &a));
    EXPECT_EQ(5, c.nCalls); // bank s1 te1 text1 s2, each once
    EXPECT_EQ(4u, a.size());
    // Reset so that the next count covers only the run without a vector, where bank itself matches
    // and ends the walk after one call.
    c.nCalls = 0;
    EXPECT_TRUE(c.Pass(f.bank, nullptr));
    EXPECT_EQ(1, c.nCalls);
    // The derived type does not override the GUID, so it reports that of the base node filter.
    EXPECT_EQ(L"0EFF7468F3653D469246142CC7CD779F", tGUIDToString(c.GetFilterTypeGUID()));
}
