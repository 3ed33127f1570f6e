// The two termbase layouts: terms side by side in one table per exported
// section (rows of terms, details and the entry's own attributes), and
// synonyms written as one-line cross-references to the main term.
#include "export/vkSortedEntry.h"
#include "export/vkTermExport.h"
#include "export/vkTextGenerator.h"
#include "io/vkExportOptions.h"
#include "model/vkOrder.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "vkExportFixture.h"
#include "vkExportProcTestSupport.h"
#include "vkRecordingGenerator.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

using qtest::tcExportFixture;
using qtest::tcRecordingGenerator;

namespace
{
// The export fixture's schema with two term languages: EnTerm (10) with
// Term (100) and DeTerm (11) with Term (110) and Gender (111), both terms
// in the term role. car holds the English terms car and automobile and the
// German Auto (neuter); bike holds only the English bike.
struct tcTermFixture
{
    // Declared first because the constructor adds types, styles and entries to its document. It
    // starts without entries, so section 1 holds only car and bike.
    tcExportFixture f{tNoEntries()};
    tcElement* pEn = nullptr;
    tcElement* pDe = nullptr;
    tcAttribute* pEnTerm = nullptr;
    tcAttribute* pDeTerm = nullptr;
    tcAttribute* pGender = nullptr;
    tcEntry* pCar = nullptr;
    tcEntry* pBike = nullptr;
    tcStyleElement* pEnStyle = nullptr;
    tcStyleAttribute* pEnTermStyle = nullptr;

    // Static because it is called while f is being initialised, when the other members do not
    // exist yet.
    static qtest::tsExportFixtureOptions tNoEntries()
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        return o;
    }

    // Without the role the terms are ordinary attributes, and the table exporter finds no term
    // attributes to make columns of.
    explicit tcTermFixture(bool bRole = true)
    {
        tcDTD& dtd = *f.doc.GetDTD();
        pEn = qtest::AddType(dtd, L"EnTerm", 10, NODE_NODE);
        pEnTerm = qtest::AddAttr(pEn, 100, ATTR_CDATA, L"Term");
        pDe = qtest::AddType(dtd, L"DeTerm", 11, NODE_NODE);
        pDeTerm = qtest::AddAttr(pDe, 110, ATTR_CDATA, L"Term");
        pGender = qtest::AddAttr(pDe, 111, ATTR_CDATA, L"Gender");
        // Each language may occur any number of times in an entry, which lets car have two English
        // terms.
        f.pEntryElement->AddChildElement(pEn, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pDe, CHILD_ZEROORMORE, 0);
        if (bRole)
        {
            // The second selection adds to the first, so both attributes hold the role and each
            // gets a column.
            f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pEnTerm);
            f.doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pDeTerm);
        }
        pEnStyle = new tcStyleElement;
        pEnStyle->pElement = pEn;
        f.pStyles->AddStyle(pEnStyle);
        auto* pDeStyle = new tcStyleElement;
        pDeStyle->pElement = pDe;
        f.pStyles->AddStyle(pDeStyle);
        pEnTermStyle = new tcStyleAttribute;
        pEnTermStyle->pElement = pEn;
        pEnTermStyle->pAttribute = pEnTerm;
        f.pStyles->AddStyle(pEnTermStyle);
        // The order lists put English before German and, within German, the term before its
        // gender. The expected cells follow this order.
        tcOrder* pOrder = f.pStyles->GetOrder();
        pOrder->AddElementOrderChild(f.pEntryElement, pEn, true);
        pOrder->AddElementOrderChild(f.pEntryElement, pDe, true);
        pOrder->AddElementOrderAttribute(pEn, pEnTerm, true);
        pOrder->AddElementOrderAttribute(pDe, pDeTerm, true);
        pOrder->AddElementOrderAttribute(pDe, pGender, true);

        pCar = f.AddEntry(f.pSection1, L"car", 0, L"noun");
        AddTerm(pCar, pEn, pEnTerm, L"car");
        AddTerm(pCar, pEn, pEnTerm, L"automobile");
        AddTerm(pCar, pDe, pDeTerm, L"Auto")->SetAttributeS(pGender, L"n");
        pBike = f.AddEntry(f.pSection1, L"bike", 0, L"noun");
        AddTerm(pBike, pEn, pEnTerm, L"bike");
    }

    // Terms are appended, so the order of the calls is the order in the entry: car comes before
    // automobile and is the main term that the synonym line points to. The node is returned so
    // that further attributes can be set, as with the gender of Auto.
    tcNode* AddTerm(tcEntry* pEntry, tcElement* pElement, tcAttribute* pAttr, const wchar_t* sTerm)
    {
        tcNode* p = f.doc.AllocateElement(pElement, true, false);
        p->SetAttributeS(pAttr, sTerm);
        pEntry->AddChildLast(p);
        return p;
    }
};

// The text of each table cell, from ColB to ColE, in order.
std::vector<std::wstring> tCells(const tcRecordingGenerator& g)
{
    std::vector<std::wstring> a;
    bool bIn = false;
    // A cell opens with an empty string at ColB and collects text until ColE, so an empty cell
    // keeps its place in the list. Text outside cells is skipped. Two texts in one cell are joined
    // without a separator, which is why the English cell of car reads "carautomobile".
    for (const std::wstring& s : g.m_asCalls)
    {
        if (s.rfind(L"ColB(", 0) == 0)
        {
            a.emplace_back();
            bIn = true;
        }
        else if (s.rfind(L"ColE(", 0) == 0)
            bIn = false;
        else if (bIn && s.rfind(L"WriteStr(", 0) == 0)
            a.back() += s.substr(9, s.size() - 10);
    }
    return a;
}

// Leaves out the texts and keeps the calls that open and close tables, rows and cells, in their
// recorded order.
std::vector<std::wstring> tTableCalls(const tcRecordingGenerator& g)
{
    return g.Calls({L"TableB", L"TableE", L"RowB", L"RowE", L"ColB", L"ColE"});
}

// The lines a termbase export of section 1 writes through the text
// generator, UTF-8 decoded.
std::vector<std::wstring> tTermbaseLines(tcTermFixture& t, tcTermbaseExport& e, SExportOptions options)
{
    wxMemoryOutputStream out;
    tcTextGenerator g;
    // options is a copy, so setting the sort attribute here does not change the caller's object.
    options.pAttrSortBy = t.pEnTerm;
    e.Init(&out, &options, &g);
    e.Export(t.f.pSection1);
    // Done comes before the stream is read, and while the local generator, options and stream
    // still exist.
    e.Done();
    // The buffer gets its full length first because CopyTo fills existing memory; with an empty
    // output there is nothing to copy.
    std::string s(out.GetLength(), '\0');
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    std::vector<std::wstring> a;
    const std::wstring w = tFromUTF8(s);
    // Splits at CR LF and steps over its two characters. Text behind the last line break is not
    // returned, so each line counted has been ended by the generator.
    for (size_t i = 0, j; (j = w.find(L"\r\n", i)) != std::wstring::npos; i = j + 2)
        a.push_back(w.substr(i, j - i));
    return a;
}
}

TEST(TermExport, ExportedSectionIsOneTableOfOneColumnPerTerm)
{
    tcTermFixture t;
    tcTermExport e;
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    SExportOptions options;
    e.Init(&out, &options, &g);
    e.Export(t.f.pSection1);
    e.Done();
    // One table spans the whole section, and its 2 columns stand for the English and the German
    // term.
    EXPECT_EQ(g.Calls({L"TableB", L"TableE"}), (std::vector<std::wstring>{L"TableB(style,2)", L"TableE(style)"}));
    EXPECT_EQ(e.m_nTableDepth, 0);
    // Two entries of three rows each: terms, details, the entry's own.
    EXPECT_EQ(g.Calls({L"RowB"}), (std::vector<std::wstring>{L"RowB(null,0)", L"RowB(null,0)", L"RowB(null,1)",
                                                             L"RowB(null,0)", L"RowB(null,0)", L"RowB(null,1)"}));
    // Sorted: bike first. Its German cells are opened but hold no term.
    const std::vector<std::wstring> asCells = tCells(g);
    // Two term cells, two detail cells and one wide cell make five for each entry, so bike has the
    // indexes 0 to 4 and car 5 to 9.
    ASSERT_EQ(asCells.size(), 10u);
    EXPECT_EQ(asCells[0], L"bike");
    EXPECT_EQ(asCells[1], L"");
    EXPECT_EQ(asCells[2], L"");
    EXPECT_EQ(asCells[3], L"");
    EXPECT_EQ(asCells[4].find(L"bike"), 0u) << asCells[4];
    EXPECT_EQ(asCells[5], L"carautomobile");
    EXPECT_EQ(asCells[6], L"Auto");
    EXPECT_EQ(asCells[7], L"");
    EXPECT_EQ(asCells[8], L"n");
    // The entry's own attributes across both columns, without terms.
    EXPECT_EQ(asCells[9], L"carnoun");
    // The wide cell occurs once per entry.
    EXPECT_EQ(g.Calls({L"ColB(null,2"}).size(), 2u);
    // The table style: a solid black border of width 1, padding 2.
    EXPECT_EQ(e.m_TableStyle.GetTableBorder().GetWidth(), 1.0f);
    EXPECT_EQ(e.m_TableStyle.GetTableBorder().GetBorderStyle(), BORDER_SOLID);
    EXPECT_EQ(e.m_TableStyle.GetTableBorder().GetPadding(), 2.0f);
    EXPECT_EQ(std::wstring(e.m_TableStyle.GetTableBorder().GetColour()), L"000000");
}

TEST(TermExport, NoShownEntryAttributeGivesTwoRowsAndTheListsAreRestored)
{
    tcTermFixture t;
    tcTermExport e;
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    SExportOptions options;
    // These are the entry's own attributes and its senses. With all of them excluded nothing is
    // left for the third row, and two entries of two rows give 4.
    options.apExclude = {t.f.pLemma, t.f.pHom, t.f.pPOS};
    options.apExcludeElem = {t.f.pSenseElement};
    e.Init(&out, &options, &g);
    e.Export(t.f.pSection1);
    EXPECT_EQ(g.Calls({L"RowB"}).size(), 4u);
    EXPECT_TRUE(g.Calls({L"RowB(null,1)"}).empty());
    // Compared before Done, against the lists as they were passed to Init, so any change the walk
    // makes to the exporter's copies must have been undone by now.
    EXPECT_EQ(e.m_Options.apExclude, options.apExclude);
    EXPECT_EQ(e.m_Options.apExcludeElem, options.apExcludeElem);
    e.Done();
}

TEST(TermExport, EntryWrittenOnItsOwnOpensAndClosesItsOwnTable)
{
    tcTermFixture t;
    tcTermExport e;
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    e.Init(&out, nullptr, &g);
    // No Export has opened a table here, so the article has to open one and close it again.
    e.WriteArticle(t.pCar);
    const std::vector<std::wstring> a = tTableCalls(g);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front(), L"TableB(style,2)");
    EXPECT_EQ(a.back(), L"TableE(style)");
    EXPECT_EQ(g.Calls({L"TableB"}).size(), 1u);
    EXPECT_EQ(e.m_nTableDepth, 0);
    // A null entry must not open a second table.
    e.WriteArticle(nullptr);
    EXPECT_EQ(g.Calls({L"TableB"}).size(), 1u);
    e.Done();
}

TEST(TermExport, WithoutTermAttributesEntriesAreWrittenAsUsual)
{
    tcTermFixture t(false);
    tcTermExport e;
    tcRecordingGenerator g;
    // The base exporter serves as the yardstick: with the same entries it has to record the same
    // calls, character by character.
    tcExportFormatted plain;
    tcRecordingGenerator gPlain;
    wxMemoryOutputStream out, outPlain;
    e.Init(&out, nullptr, &g);
    plain.Init(&outPlain, nullptr, &gPlain);
    e.Export(t.f.pSection1);
    plain.Export(t.f.pSection1);
    EXPECT_TRUE(e.m_apTermAttrs.empty());
    EXPECT_TRUE(tTableCalls(g).empty());
    EXPECT_EQ(g.Joined(), gPlain.Joined());
    e.Done();
    plain.Done();
}

TEST(TermbaseExport, SynonymIsOneLineToTheMainTerm)
{
    tcTermFixture t;
    tcTermbaseExport e;
    EXPECT_TRUE(e.GetSynonymsAsXRefs());
    EXPECT_EQ(e.GetReferenceArrowString(), L" \u2192 ");
    const std::vector<std::wstring> a = tTermbaseLines(t, e, SExportOptions());
    // Three English terms give three lines, sorted as automobile, bike and car, so the entry car
    // is written twice.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], L"automobile \u2192 car");
    EXPECT_EQ(a[1].find(L"bike"), 0u) << a[1];
    // The main term writes the whole entry, synonym and German term too.
    EXPECT_NE(a[2].find(L"automobile"), std::wstring::npos) << a[2];
    EXPECT_NE(a[2].find(L"Auto"), std::wstring::npos) << a[2];
}

TEST(TermbaseExport, SynonymLineTable)
{
    struct tsCase
    {
        const char* sName;
        bool bIncompleteMarker;
        bool bIncomplete;
        bool bMasked;
        const wchar_t* sArrow;
        const wchar_t* sLine;
    };
    // A null arrow keeps the exporter's default. The marker appears only if the option is on and
    // the entry is incomplete.
    const tsCase aCases[] = {
        {"arrow", false, false, false, L" => ", L"automobile => car"},
        {"incomplete marker", true, true, false, nullptr, L"? automobile \u2192 car"},
        {"incomplete without marker", false, true, false, nullptr, L"automobile \u2192 car"},
        {"masked entry: empty article", false, false, true, nullptr, L""},
    };
    for (const tsCase& c : aCases)
    {
        tcTermFixture t;
        if (c.bIncomplete)
            t.pCar->SetIncomplete(true);
        // Turning the part of speech into a verb makes car the masked entry. Its synonym line is
        // still begun and ended, so an empty line comes first.
        if (c.bMasked)
            t.pCar->SetAttributeListID(t.f.pPOS, t.f.nVerb);
        tcTermbaseExport e;
        if (c.sArrow)
            e.SetReferenceArrowString(c.sArrow);
        SExportOptions options;
        options.bIncompleteMarker = c.bIncompleteMarker;
        const std::vector<std::wstring> a = tTermbaseLines(t, e, options);
        ASSERT_FALSE(a.empty()) << c.sName;
        // automobile sorts before bike and car, so the synonym line is the first one.
        EXPECT_EQ(a[0], c.sLine) << c.sName;
    }
}

TEST(TermbaseExport, LineBreakMarkupIsDroppedFromTheTermStyles)
{
    tcTermFixture t;
    // A %n in any of these texts would break the reference over several lines. It is dropped while
    // the rest stays: element brackets outside, attribute brackets inside, which gives
    // "[<automobile>]".
    t.pEnStyle->sBeforeO = L"%n[";
    t.pEnStyle->sAfterO = L"]%n";
    t.pEnTermStyle->sBeforeI = L"%n<";
    t.pEnTermStyle->sAfterI = L">";
    tcTermbaseExport e;
    const std::vector<std::wstring> a = tTermbaseLines(t, e, SExportOptions());
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0], L"[<automobile>] \u2192 [<car>]");
    // The styles in the set keep their texts.
    EXPECT_EQ(t.pEnStyle->sBeforeO, L"%n[");
}

TEST(TermbaseExport, SynonymsOffWriteTheWholeEntryForEveryTerm)
{
    tcTermFixture t;
    tcTermbaseExport e;
    e.SetSynonymsAsXRefs(false);
    const std::vector<std::wstring> a = tTermbaseLines(t, e, SExportOptions());
    ASSERT_EQ(a.size(), 3u);
    // The lines for automobile and car are the same whole entry, with bike between them.
    EXPECT_EQ(a[0], a[2]);
    EXPECT_NE(a[0].find(L"Auto"), std::wstring::npos) << a[0];
}

TEST(TermbaseExport, LinkedMainTermAndPlainWritesWithoutRecord)
{
    tcTermFixture t;
    tcTermbaseExport e;
    tcRecordingGenerator g;
    wxMemoryOutputStream out;
    SExportOptions options;
    options.pAttrSortBy = t.pEnTerm;
    options.bHyperlink = true;
    e.Init(&out, &options, &g);
    e.Export(t.f.pSection1);
    // Filtered down to article frames, links and the three texts of a synonym line, which makes
    // the sequence short enough to compare as a whole.
    const std::vector<std::wstring> a = g.Calls({L"ArticleBegin", L"ArticleEnd", L"BeginHyperlink", L"EndHyperlink",
                                                 L"WriteStr(automobile)", L"WriteStr( \u2192 )", L"WriteStr(car)"});
    ASSERT_GE(a.size(), 7u);
    // The synonym line comes first, so its seven calls lead the list. Only the main term lies
    // inside the link; the synonym and the arrow come before it.
    EXPECT_EQ(std::vector<std::wstring>(a.begin(), a.begin() + 7),
              (std::vector<std::wstring>{L"ArticleBegin(false)", L"WriteStr(automobile)", L"WriteStr( \u2192 )",
                                         L"BeginHyperlink(entry:car,true,null)", L"WriteStr(car)", L"EndHyperlink",
                                         L"ArticleEnd"}));
    // Without a record the entry is written whole.
    g.Clear();
    e.WriteEntrySorted(t.pCar, nullptr);
    EXPECT_FALSE(g.Calls({L"WriteStr(Auto)"}).empty());
    g.Clear();
    // A null entry writes nothing, not even an empty article. The recording was cleared just
    // before, so it must still be empty.
    e.WriteEntrySorted(nullptr, nullptr);
    EXPECT_TRUE(g.m_asCalls.empty());
    e.Done();
}
