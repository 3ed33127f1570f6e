/*
 * Runs whole entries through the exporter and checks how nested elements are framed, grouped,
 * ordered, masked, linked and replaced. tcWalkRun ties a fixture to an exporter and a recording
 * generator; Entry returns the calls, Text the plain text and Bytes the raw stream. Most tests cut
 * the part they care about out of the calls with Slice and compare it with an exact sequence. Two
 * small subclasses look at what calls alone don't show: the position passed to WriteElement and
 * the element that is current while output is under way.
 */
#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "model/vkHighlight.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "vkTestSchema.h"
#include "vkWalkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qtest;

namespace
{
// Picks the first child whose element type has ID 5, the sense, whatever other children stand
// before it.
tcNode* FirstSense(tcEntry* e) { return e->GetNthChildOfElementType(5, 0); }
// Gives a node the same name the recorder uses, so expected calls can be built from nodes.
std::wstring N(const tcNode* p) { return tcRecordingGenerator::Name(p); }

// Records where each element was written in its run.
class tcPositionExporter : public tcExportFormatted
{
public:
    void WriteElement(tcNode* pNode, const tcStyle* pStyle, int nPosition, int nCount) override
    {
        // ID 50 is the example type that the mixed content test adds. The null check comes first
        // because the node's element is read next.
        if (pNode && pNode->GetElement() && pNode->GetElement()->GetID() == 50)
            asPositions.push_back(std::to_wstring(nPosition) + L"/" + std::to_wstring(nCount));
        // The base call does the real output, so the recording changes nothing in the text.
        tcExportFormatted::WriteElement(pNode, pStyle, nPosition, nCount);
    }
    std::vector<std::wstring> asPositions;
};

// Tells which element was current when the generator opened each one.
class tcStackGenerator : public tcRecordingGenerator
{
public:
    void BeginElement(tcNode* pNode, const tcStyle* pStyle) override
    {
        // The comparison is made before the base class records the call, so it captures the state
        // at the moment the element opens.
        apCurrent.push_back(tCurrentElement() == pNode);
        tcRecordingGenerator::BeginElement(pNode, pStyle);
    }
    std::vector<bool> apCurrent;
};
}

TEST(ElementOutput, StyleFrameWritesOuterAndInnerTextsAroundTheContent)
{
    tcExportFixture f;
    tcStyleElement* s = SenseStyle(f);
    s->sBeforeO = L"[";
    s->sBeforeI = L"(";
    s->sAfterI = L")";
    s->sAfterO = L"]";
    tcWalkRun run(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const std::wstring sSense = N(FirstSense(pApple));
    const auto a = Slice(run.Entry(pApple), L"ParagraphB(Sense", L"ParagraphE(Sense");
    // From the outside in: paragraph, outer texts, style, inner texts, element. The outer texts
    // therefore lack the style's formatting and the inner ones have it. The closing calls mirror
    // the opening ones.
    const std::vector<std::wstring> expected = {
        L"ParagraphB(Sense,0)", L"BeginStyleBeforeO(Sense,false)", L"WriteStr([)", L"EndStyleBeforeO(Sense,false)",
        L"BeginStyle(Sense,false)", L"BeginStyleBeforeI(Sense,false)", L"WriteStr(()", L"EndStyleBeforeI(Sense,false)",
        L"BeginElement(" + sSense + L",Sense)", L"WriteStr(a round fruit)", L"EndElement(" + sSense + L",Sense)",
        L"BeginStyleAfterI(Sense,false)", L"WriteStr())", L"EndStyleAfterI(Sense,false)", L"EndStyle(Sense,false)",
        L"BeginStyleAfterO(Sense,false)", L"WriteStr(])", L"EndStyleAfterO(Sense,false)", L"ParagraphE(Sense)"};
    EXPECT_EQ(a, expected);
    EXPECT_EQ(run.Text(), L"apple" L"noun" L"[(a round fruit)]" L"bank");
}

TEST(ElementOutput, EmptyStyleOnlyOpensAndClosesAndAForceClosedStyleGetsNoParagraphEnd)
{
    tcExportFixture f;
    tcWalkRun run(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const auto a = run.Entry(pApple);
    const auto sense = Slice(a, L"ParagraphB(Sense", L"ParagraphE(Sense");
    // Without texts, seven calls remain: paragraph, style and element opened, the text at index 3,
    // and the same three closed in reverse. That puts the style at indexes 1 and 5.
    ASSERT_EQ(sense.size(), 7u);
    EXPECT_EQ(sense[1], L"BeginStyle(Sense,false)");
    EXPECT_EQ(sense[5], L"EndStyle(Sense,false)");

    // A paragraph sense style force-closes the entry's open style: the
    // entry's own end then writes its suffix but no paragraph end.
    SenseStyle(f)->bParagraph = true;
    f.pStyles->FindElementStyle(f.pEntryElement)->sAfterO = L"!";
    const auto b = run.Entry(pApple);
    const auto tail = Slice(b, L"EndElement(entry:apple", L"EndStyleAfterO(Entry");
    EXPECT_FALSE(tail.empty());
    EXPECT_EQ(Count(b, L"ParagraphE(Entry)"), 1); // the generator's own forced close
    EXPECT_EQ(b.back(), L"EndStyleAfterO(Entry,false)");
}

TEST(ElementOutput, GroupsOfARightToLeftElementHaveTheDirectionOutsideTheGroupTexts)
{
    tcExportFixture f;
    // The flag is added to those already set, so the sense keeps its other properties.
    f.pSenseElement->SetFlags(f.pSenseElement->GetFlags() | ELEMENTFLAG_DIRECTION_RTL);
    tcStyleElement* s = SenseStyle(f);
    s->sBeforeG = L"<";
    s->sBetween = L"|";
    s->sAfterG = L">";
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    f.AddSense(pApple, L"second");
    // AddSense appends at the end, behind the cross-references. Moving the new sense to index 1
    // puts the two senses side by side, so they form one group with one separator.
    pApple->MoveChild(static_cast<int>(pApple->GetNumChildren()) - 1, 1);
    tcWalkRun run(f);
    auto a = run.Entry(pApple);
    // The slice includes both ends: index 0 is BeginRTL, index 1 the opening group text, and the
    // closing group text is second from the end, just before EndRTL.
    auto group = Slice(a, L"BeginRTL", L"EndRTL");
    ASSERT_FALSE(group.empty());
    EXPECT_EQ(group[1], L"WriteStr(<)");
    EXPECT_EQ(group[2], L"ParagraphB(Sense,-1)");
    EXPECT_EQ(group[group.size() - 2], L"WriteStr(>)");
    EXPECT_TRUE(Has(group, L"WriteStr(|)"));
    EXPECT_EQ(run.Text(), L"applenoun<a round fruit|second>bank");

    // A paragraph style takes the direction itself: no direction run.
    s->bParagraph = true;
    a = run.Entry(pApple);
    EXPECT_EQ(Count(a, L"BeginRTL"), 0);
    EXPECT_EQ(Count(a, L"EndRTL"), 0);
    // Each of the two senses is now a paragraph of its own and carries -1 itself.
    EXPECT_EQ(Count(a, L"ParagraphB(Sense,-1)"), 2);
}

TEST(ElementOutput, EachOrderItemOfAChildTypeWritesItsOwnBlock)
{
    tcExportFixture f;
    // Senses a b | subentry | c | subentry | d, and an order naming senses twice.
    tcEntry* e = f.AddEntry(f.pSection1, L"blocks");
    f.AddSense(e, L"a");
    f.AddSense(e, L"b");
    f.AddSubentry(e, L"s1");
    f.AddSense(e, L"c");
    f.AddSubentry(e, L"s2");
    f.AddSense(e, L"d");
    // Adds a second item for senses at the end of the entry's order, behind the items that the
    // fixture has set up.
    f.pStyles->GetOrder()->AddElementOrderChild(f.pEntryElement, f.pSenseElement, true);
    tcWalkRun run(f);
    run.Entry(e);
    // Items: senses (block 0), subentries (block 0), refs, senses (block 1).
    EXPECT_EQ(run.Text(), L"blocks" L"ab" L"s1" L"c");
}

TEST(ElementOutput, MixedContentRunSkipsAMaskedMiddleChild)
{
    tcExportFixture f;
    tcDTD& dtd = *f.doc.GetDTD();
    tcElement* pEx = AddType(dtd, L"Ex", 50, NODE_NODE, ELEMENTFLAG_PCDATA);
    // The attribute shares the part-of-speech list, so the fixture's mask on verbs applies to
    // examples too.
    tcAttribute* pExPOS = AddAttr(pEx, 51, ATTR_LIST, L"POS", ATTRDEF_IMPLIED, nullptr, f.pPOSList);
    f.pSenseElement->AddChildElement(pEx, CHILD_ZEROORMORE, 0);
    // The order gets the example inside the sense and the text inside the example, so both levels
    // have an item to be written by.
    f.pStyles->GetOrder()->AddElementOrderChild(f.pSenseElement, pEx, true);
    f.pStyles->GetOrder()->AddElementOrderPCDATA(pEx, true);
    auto* pExStyle = new tcStyleElement;
    pExStyle->pElement = pEx;
    pExStyle->sBeforeG = L"{";
    pExStyle->sBetween = L";";
    pExStyle->sAfterG = L"}";
    f.pStyles->AddStyle(pExStyle);

    tcEntry* e = f.AddEntry(f.pSection1, L"mixed");
    tcNode* pSense = f.AddSense(e, L"t:");
    for (const wchar_t* s : {L"one", L"two", L"three"})
    {
        tcNode* x = f.doc.AllocateElementByID(50, true, false);
        tcText* t = static_cast<tcText*>(f.doc.AllocateTextNode());
        t->SetText(s);
        x->AddChildLast(t);
        pSense->AddChildLast(x);
    }
    // Child 0 is the text "t:", so the examples are children 1 to 3 and index 2 is "two".
    pSense->GetChild(2)->SetAttributeListID(pExPOS, f.nVerb); // masked

    // Declared before the run, which works with this exporter in place of its own, so that it
    // outlives the run.
    tcPositionExporter x;
    tcWalkRun run(f, &x);
    const auto a = run.Entry(e);
    // The masked child leaves no trace: one separator, not two, and the others count as 1 of 2 and
    // 2 of 2 with no gap.
    EXPECT_EQ(run.Text(), L"mixedt:{one;three}");
    EXPECT_EQ(x.asPositions, (std::vector<std::wstring>{L"1/2", L"2/2"}));

    // With bShowAll the masked child is a candidate again.
    run.options.bShowAll = true;
    // The exporter is shared by both passes and goes on appending, so the old positions are
    // removed first.
    x.asPositions.clear();
    run.Entry(e);
    EXPECT_EQ(x.asPositions, (std::vector<std::wstring>{L"1/3", L"2/3", L"3/3"}));
}

TEST(ElementOutput, HighlightsSplitATextIntoChunks)
{
    tcExportFixture f;
    tcEntry* e = f.AddEntry(f.pSection1, L"hl");
    tcNode* pSense = f.AddSense(e, L"abcdefg");
    // The exporter is given the address of this vector, so the changes made to it further down
    // take effect in the next run without another SetHighlights.
    std::vector<tsHighlight> aHighlights(1);
    aHighlights[0].pNode = pSense->GetChild(0);
    aHighlights[0].nStart = 2;
    aHighlights[0].nLength = 3;
    tcWalkRun run(f);
    run.e.SetHighlights(&aHighlights);
    auto a = Slice(run.Entry(e), L"BeginChunks", L"EndChunks");
    std::vector<std::wstring> texts;
    // Keeps texts and style changes and drops the chunk calls; 9, 10 and 8 are the lengths of the
    // prefixes compared.
    for (const auto& c : a)
        if (c.compare(0, 9, L"WriteStr(") == 0 || c.compare(0, 10, L"BeginStyle") == 0 ||
            c.compare(0, 8, L"EndStyle") == 0)
            texts.push_back(c);
    // Start 2 and length 3 cover "cde" in "abcdefg", which leaves "ab" before and "fg" after in
    // the normal style.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"WriteStr(ab)", L"BeginStyle(style,false)", L"WriteStr(cde)",
                                                L"EndStyle(style,false)", L"WriteStr(fg)"}));

    // A start and length of -1 mean the whole text: one piece, styled once.
    aHighlights[0].nStart = -1;
    aHighlights[0].nLength = -1;
    a = Slice(run.Entry(e), L"BeginChunks", L"EndChunks");
    EXPECT_EQ(Count(a, L"WriteStr("), 1);
    EXPECT_TRUE(Has(a, L"WriteStr(abcdefg)"));
    EXPECT_EQ(Count(a, L"BeginStyle(style"), 1);

    // A highlight past the end of a shorter text writes nothing out of it.
    aHighlights[0].nStart = 5;
    aHighlights[0].nLength = 40;
    // The text has 7 characters and the highlight would run from 5 to 45, so it has to be cut off
    // at the end.
    run.Entry(e);
    EXPECT_EQ(run.Text(), L"hlabcdefg");
}

TEST(ElementOutput, MaskedRuleMaskedHiddenNotesAndExcludedContentAgainstShowAll)
{
    tcExportFixture f;
    tcEntry* pVerb = f.Find(f.pSection1, L"bank", 2); // masked by the set (verb)
    tcEntry* pApple = f.Find(f.pSection1, L"apple");

    // Masks by headword. The node class is tested before the cast, because the condition may be
    // asked about nodes that are not entries. The runs hold its address, so it is declared ahead
    // of them.
    struct tcAppleRule : tcNodeCondition
    {
        std::wstring GetConditionString() override { return L"apple"; }
        bool Test(tcNode* p) override
        {
            return p->IsKindOfClass(NODE_ENTRY) && std::wstring(static_cast<tcEntry*>(p)->GetLemmaSign()) == L"apple";
        }
    } rule;

    struct tsCase
    {
        const char* sName;
        // The setup gets the run after it was built, so it can change that run's options as well
        // as the shared fixture.
        std::function<void(tcWalkRun&)> fSetup;
        tcEntry* pEntry;
        bool bWritten;
    };
    const std::vector<tsCase> cases = {
        {"masked entry", [](tcWalkRun&) {}, pVerb, false},
        {"masked entry, show all", [](tcWalkRun& r) { r.options.bShowAll = true; }, pVerb, true},
        {"masked entry, show masked",
         [](tcWalkRun&) { SExportOptions::bShowMaskedEntries = true; }, pVerb, true},
        {"rule-masked entry", [&](tcWalkRun& r) { r.options.setMaskConditions.insert(&rule); }, pApple, false},
        {"rule-masked entry, show all",
         [&](tcWalkRun& r) {
             r.options.setMaskConditions.insert(&rule);
             r.options.bShowAll = true;
         },
         pApple, true},
        {"hidden entry style",
         [&](tcWalkRun&) { f.pStyles->FindElementStyle(f.pEntryElement)->SetHidden(true); }, pApple, false},
        {"hidden entry style, show all",
         [&](tcWalkRun& r) {
             f.pStyles->FindElementStyle(f.pEntryElement)->SetHidden(true);
             r.options.bShowAll = true;
         },
         pApple, true},
        {"excluded element", [&](tcWalkRun& r) { r.options.apExcludeElem.push_back(f.pEntryElement); }, pApple, false},
        {"notes element", [&](tcWalkRun&) { f.pSection1->m_aNotesDesc = {tcAttributeDesc(4, 0)}; }, pApple, false},
        {"notes element, notes on",
         [&](tcWalkRun& r) {
             f.pSection1->m_aNotesDesc = {tcAttributeDesc(4, 0)};
             r.options.bNotes = true;
         },
         pApple, true},
    };
    for (const tsCase& c : cases)
    {
        // All cases use one fixture, and bShowMaskedEntries is static. Without these resets a
        // hidden style, a notes setting or the switch would carry over into the cases that follow.
        f.pStyles->FindElementStyle(f.pEntryElement)->SetHidden(false);
        f.pSection1->m_aNotesDesc.clear();
        SExportOptions::bShowMaskedEntries = false;
        tcWalkRun run(f);
        c.fSetup(run);
        run.Entry(c.pEntry);
        EXPECT_EQ(!run.Text().empty(), c.bWritten) << c.sName;
        // Reset once more so that the last case leaves nothing set for other tests.
        SExportOptions::bShowMaskedEntries = false;
    }
}

TEST(ElementOutput, IncompleteMarkerAndEntryIDComeBeforeTheEntry)
{
    tcExportFixture f;
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tcWalkRun run(f);
    run.options.bIncompleteMarker = true;
    run.options.bOutputEntryID = true;
    const auto a = run.Entry(pCherry);
    const std::string sBytes = run.Bytes();
    const std::string sID = std::to_string(pCherry->GetID());
    // The marker takes the first two bytes, so the ID starts at offset 2.
    EXPECT_EQ(sBytes.compare(0, 2, "? "), 0);
    EXPECT_EQ(sBytes.substr(2, sID.size()), sID);
    // The ID is an "xml:id" value, written before the entry's frame.
    const auto idFrame = Slice(a, L"BeginStyle(Entry@xml:id", L"EndStyle(Entry@xml:id");
    ASSERT_FALSE(idFrame.empty());
    EXPECT_TRUE(Has(idFrame, L"WriteStr(" + tFromUTF8(sID) + L")"));
    // The ID must not appear a second time inside the entry's own frame.
    EXPECT_EQ(Count(Slice(a, L"ParagraphB(Entry,", L"EndElement(entry"), L"WriteStr(" + tFromUTF8(sID)), 0);

    // An entry that is complete gets no marker.
    run.mem.SeekO(0);
    tcWalkRun run2(f);
    run2.options.bIncompleteMarker = true;
    run2.Entry(f.Find(f.pSection1, L"apple"));
    EXPECT_NE(run2.Bytes().compare(0, 2, "? "), 0);
}

TEST(ElementOutput, ContentOverrideReplacesTheNodesOutput)
{
    tcExportFixture f;
    SenseStyle(f)->m_sContentOverride = L"OVR";
    auto* pRefsStyle = new tcStyleElement;
    pRefsStyle->pElement = f.pRefsElement;
    pRefsStyle->m_sContentOverride = L"see";
    f.pStyles->AddStyle(pRefsStyle);
    tcWalkRun run(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    const auto a = run.Entry(pApple);
    // "OVR" stands where "a round fruit" was and "see" where "bank" was; the headword and the part
    // of speech are not affected.
    EXPECT_EQ(run.Text(), L"applenounOVRsee");
    // On a cross-reference node the override links to the node's entry.
    const auto link = Slice(a, L"BeginHyperlink(entry:apple,true,References", L"EndHyperlink");
    // Three calls mean the link opens, writes the override and closes, with nothing else inside
    // it.
    ASSERT_EQ(link.size(), 3u);
    EXPECT_EQ(link[1], L"WriteStr(see)");
}

TEST(ElementOutput, CollapsedChildWritesALinkedPlaceholder)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pSense = FirstSense(pApple);
    // The exporter gets the address of this list, so it has to stay alive while the entry is
    // written.
    std::vector<tcNode*> aCollapse = {pSense};
    tcWalkRun run(f);
    run.e.SetCollapse(&aCollapse);
    const auto a = run.Entry(pApple);
    EXPECT_EQ(run.Text(), L"applenoun {Sense}bank");
    const std::string sLink = "vantor://ELEMENT_COLLAPSED_wqcmdsep_" + std::to_string(pSense->GetID()) + "/";
    const std::string sBytes = run.Bytes();
    const size_t nLink = sBytes.find(sLink);
    ASSERT_NE(nLink, std::string::npos);
    // Checks the order in the raw stream: the opening brace, then the link with the node's ID,
    // then the element name that closes the link and the brace.
    EXPECT_LT(sBytes.find(" {"), nLink);
    EXPECT_LT(nLink, sBytes.find("Sense</a>}"));
    EXPECT_FALSE(Has(a, L"WriteStr(a round fruit)"));
}

TEST(ElementOutput, CellStyleReceivesTheNodesSpans)
{
    tcExportFixture f;
    // The span is found by the attribute's name; its value is plain text that has to be turned
    // into a number.
    tcAttribute* pSpan = AddAttr(f.pSenseElement, 60, ATTR_CDATA, L"colspan");
    SenseStyle(f)->SetColB(true);
    SenseStyle(f)->SetCol(true);
    tcEntry* pCell = f.AddEntry(f.pSection1, L"cell");
    tcNode* pSense = f.AddSense(pCell, L"c");
    pSense->SetAttributeS(pSpan, L"2");
    tcWalkRun run(f);
    auto a = run.Entry(pCell);
    // The 2 comes from the attribute. The other span has no attribute, and inside an element it is
    // passed as 0.
    EXPECT_EQ(Count(a, L"ColB(Sense,2,0)"), 1);
    EXPECT_EQ(Count(a, L"ColE(Sense)"), 1);
    // Without a span attribute a cell gets 1 and 1 only outside an element.
    run.g.Clear();
    run.e.StyleBegin(SenseStyle(f), 0);
    EXPECT_TRUE(Has(run.g.m_asCalls, L"ColB(Sense,1,1)"));
    run.e.StyleEnd(SenseStyle(f));
}

TEST(ElementOutput, CurrentElementIsTheInnermostDuringOutputAndNullOutside)
{
    tcExportFixture f;
    EXPECT_EQ(tCurrentElement(), nullptr);
    tcExportFormatted e;
    tcStackGenerator g;
    wxMemoryOutputStream mem;
    // Built by hand to plug in the special generator: Init connects stream and generator,
    // SetLanguage comes before the entry is written, and Done ends the output.
    e.Init(&mem, nullptr, &g);
    e.SetLanguage(f.pSection1);
    e.WriteLemmaNode(f.Find(f.pSection1, L"apple"));
    e.Done();
    // At least two elements must have opened, or the loop would prove nothing about nesting.
    ASSERT_GE(g.apCurrent.size(), 2u);
    for (bool b : g.apCurrent)
        EXPECT_TRUE(b);
    EXPECT_EQ(tCurrentElement(), nullptr);
}

TEST(ElementOutput, ErrorNodeIsItsSuggestionInRedLinkedWithItsTextNeighbour)
{
    tcExportFixture f;
    tcEntry* e = f.AddEntry(f.pSection1, L"err");
    tcNode* pSense = f.AddSense(e, L"text");
    pSense->AddChildLast(f.doc.AllocateErrorNode());
    tcWalkRun run(f);
    run.options.bClickToSelect = true;
    const auto a = run.Entry(e);
    // The error node has no text of its own to select, so its link names the text node before it,
    // child 0.
    const std::wstring sText = N(pSense->GetChild(0));
    const std::vector<std::wstring> red = {L"BeginHyperlinkAttr(" + sText + L",null,false,null)",
                                           L"BeginStyle(style,false)", L"WriteStr(?)", L"EndStyle(style,false)",
                                           L"EndHyperlinkAttr(" + sText + L",null)"};
    // The search needs the five calls in one unbroken row, so nothing may come between the link,
    // the style and the question mark.
    EXPECT_NE(std::search(a.begin(), a.end(), red.begin(), red.end()), a.end());
    // The text node's own link ends with the element being written.
    EXPECT_TRUE(Has(a, L"EndHyperlinkAttr(" + N(pSense) + L",null)"));

    // In the web view an open chunk keeps the end of the link out.
    run.options.nHTMLProvider = 2;
    // Pretends that a chunk is open when the element ends. The depth belongs to the generator and
    // is not part of the options, so it is put back by hand afterwards.
    run.g.m_nChunkDepth = 1;
    const auto b = run.Entry(e);
    EXPECT_FALSE(Has(b, L"EndHyperlinkAttr(" + N(pSense) + L",null)"));
    run.g.m_nChunkDepth = 0;
}

TEST(ElementOutput, StyleAndGroupTextsExpandEntitiesEvenWithoutTransforms)
{
    tcExportFixture f;
    // Gives the entity a replacement that differs from its usual character, so an expansion from
    // this table can't be mistaken for another one.
    f.doc.GetDTD()->AddEntity(L"amp", L"+");
    SenseStyle(f)->sBeforeI = L"&amp;";
    SenseStyle(f)->sBeforeG = L"&amp;";
    tcEntry* e = f.AddEntry(f.pSection1, L"x");
    f.AddSense(e, L"a&amp;b");
    tcWalkRun run(f);
    run.options.bNoTransforms = true;
    run.Entry(e);
    // One plus comes from the group text and one from the inner text, so a lone sense still gets
    // its group text. The sense's own "a&amp;b" stays as it is because transforms are off.
    EXPECT_EQ(run.Text(), L"x++a&amp;b");
}
