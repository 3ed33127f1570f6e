/*
 * Builds small TMX and XLIFF documents in memory, searches them and compares every returned line
 * with its label and highlight range. Lines() flattens a match into tuples, so that one
 * expectation covers a whole result. tcXLIFF sets up its schema by numeric IDs, and its File() and
 * Unit() then create nodes by those same IDs. Results gather in a vector that a search with no
 * hits leaves as it was, so the tests clear it between searches or rely on its old content. Each
 * format is also searched once through DoSearchHelper.
 */
#include "SearchTestSupport.h"

#include "filters/vkDocSearch.h"
#include "filters/vkTMSearch.h"

#include <gtest/gtest.h>

using namespace qsearch;

namespace
{
// In order: text, label, highlight start, highlight length. The order must stay in step with
// Lines(), which fills the fields by position.
typedef std::tuple<std::wstring, std::wstring, int, int> tsLine;

std::vector<tsLine> Lines(const tsMatchInfo& m)
{
    std::vector<tsLine> v;
    for (const tsLineInfo& l : m.aLines)
        v.emplace_back(l.sText, l.sLabel, l.nHighlightStart, l.nHighlightLength);
    return v;
}

// An XLIFF file: section(srcLang, trgLang) { file(source-language,
// target-language) { unit { source, target } ... } ... }.
struct tcXLIFF
{
    // Declared before doc, so it is constructed first and destroyed last, and the path scope spans
    // the whole life of the document.
    qdoc::tcDataPathScope path;
    tcDocument doc;
    tcLanguage* pSection = nullptr;

    tcXLIFF()
    {
        using namespace qnode;
        doc.CreateDoc(L"XLIFF");
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pRootT = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
        tcElement* pSectionT = AddType(dtd, L"Language", 2, NODE_SECTION);
        AddAttr(pSectionT, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Name");
        AddAttr(pSectionT, 10, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"srcLang");
        AddAttr(pSectionT, 11, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"trgLang");
        pRootT->AddChildElement(pSectionT, CHILD_ZEROORMORE, 0);
        // The numbers 20 to 23 are the IDs that File() and Unit() pass to AllocateElementByID, and
        // attributes 1 and 2 are the ones File() sets. A change here needs the same change there.
        tcElement* pFile = AddType(dtd, L"file", 20);
        AddAttr(pFile, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"source-language");
        AddAttr(pFile, 2, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"target-language");
        AddType(dtd, L"unit", 21);
        // Text is enabled for source and target only, since these are the two elements to which
        // Unit() adds text nodes.
        AddType(dtd, L"source", 22)->SetAllowPCDATA(true);
        AddType(dtd, L"target", 23)->SetAllowPCDATA(true);
        doc.SetupDefaultSorting();
        auto* pRoot = static_cast<tcDictionary*>(doc.AllocateElementByID(1, true, false));
        doc.SetDictionary(pRoot);
        pSection = pRoot->AddLanguage(L"X", 0);
    }
    ~tcXLIFF()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Appends to the section's end, so files stand in call order. The XLIFF expectations depend on
    // that order.
    tcNode* File(const wchar_t* sSrc, const wchar_t* sTgt)
    {
        tcNode* p = doc.AllocateElementByID(20, true, false);
        p->SetAttributeSByID(1, sSrc);
        p->SetAttributeSByID(2, sTgt);
        pSection->AddChildLast(p);
        return p;
    }
    // Puts source before target and hangs the unit into the file only when both are filled.
    void Unit(tcNode* pFile, const wchar_t* sSrc, const wchar_t* sTgt)
    {
        tcNode* pUnit = doc.AllocateElementByID(21, true, false);
        tcNode* pS = doc.AllocateElementByID(22, true, false);
        pS->AddChildLast(Text(sSrc));
        tcNode* pT = doc.AllocateElementByID(23, true, false);
        pT->AddChildLast(Text(sTgt));
        pUnit->AddChildLast(pS);
        pUnit->AddChildLast(pT);
        pFile->AddChildLast(pUnit);
    }
};
}

TEST(TMXSearch, MatchingSegmentsWithAndWithoutIndex)
{
    tcTMX m;
    // The bar splits the string into two en segments, "hello world" and "say hello hello". The
    // expectations below treat them as separate matches.
    m.Unit({{L"en", L"hello world|say hello hello"}, {L"de", L"hallo welt"}, {L"fr", L"salut"}});
    m.Unit({{L"en", L"an ice-cream please"}, {L"de", L"ein Eis"}});
    m.Unit({{L"en", L"icecream"}, {L"de", L"Eis"}});
    m.Unit({{L"en", L"ice cream apart"}});
    tcManagerScope scope;
    // Done after the last unit has been added, so that the indexed pass can find all four units.
    scope.Index(m.doc);
    // The same expectations run with the index off and then on, so both ways of searching must
    // agree.
    for (bool bIndex : {false, true})
    {
        g_bUseSearchIndex = bIndex;
        std::vector<tsMatchInfo> a;
        DoSearchTMX(&m.doc, L"Hello", a, tcSearchContextTest(L"Hello"));
        // Each matching segment gives one result, whatever its count.
        ASSERT_EQ(a.size(), 2u) << bIndex;
        EXPECT_EQ(a[0].nScore, 0);
        EXPECT_EQ(a[0].sText, L"Hello");
        EXPECT_EQ(a[0].pEntry, nullptr);
        // The highlight covers the whole matching segment (11 characters), not just the word.
        // Lines in the other languages get start -1 and length 0, and the second en segment is
        // absent because it forms a match of its own.
        EXPECT_EQ(Lines(a[0]), (std::vector<tsLine>{{L"hello world", L"en", 0, 11},
                                                    {L"hallo welt", L"de", -1, 0},
                                                    {L"salut", L"fr", -1, 0}}));
        EXPECT_EQ(std::get<0>(Lines(a[1])[0]), L"say hello hello");
        // Two words match one segment word that joins them, never two.
        a.clear();
        DoSearchTMX(&m.doc, L"ice cream", a, tcSearchContextTest(L"ice cream"));
        ASSERT_EQ(a.size(), 2u) << bIndex;
        // Collected in a set, so the order of the two results does not matter. The unit with "ice
        // cream apart" must be missing.
        std::set<std::wstring> segs{std::get<0>(Lines(a[0])[0]), std::get<0>(Lines(a[1])[0])};
        EXPECT_EQ(segs, (std::set<std::wstring>{L"an ice-cream please", L"icecream"}));
        a.clear();
        DoSearchTMX(&m.doc, L"absent", a, tcSearchContextTest(L"absent"));
        EXPECT_TRUE(a.empty());
    }
    // Routed here by the helper for a TMX document.
    tsResultsTest r;
    unsigned int uCount = 0;
    DoSearchHelper(&m.doc, false, nullptr, m.pSection, L"salut", r, uCount, CSearchOptions(), nullptr);
    ASSERT_EQ(r.aMatches.size(), 1u);
    EXPECT_EQ(Lines(r.aMatches[0])[2], (tsLine{L"salut", L"fr", 0, 5}));
}

TEST(TMXSearch, ShowAllAndTheLangAttribute)
{
    tcTMX m(L"lang");
    m.Unit({{L"en", L"one|two"}, {L"de", L"eins"}});
    // A unit whose one segment is empty still counts as a result when everything is shown, but it
    // has no lines.
    m.Unit({{L"en", L""}});
    std::vector<tsMatchInfo> a;
    DoShowAllTMX(&m.doc, a);
    ASSERT_EQ(a.size(), 2u);
    // Showing all gives score 100 and no heading, while a TMX search gives score 0 and the search
    // text as heading.
    EXPECT_EQ(a[0].nScore, 100);
    EXPECT_TRUE(a[0].sText.empty());
    EXPECT_EQ(Lines(a[0]), (std::vector<tsLine>{{L"one", L"en", -1, 0}, {L"two", L"en", -1, 0}, {L"eins", L"de", -1, 0}}));
    EXPECT_TRUE(a[1].aLines.empty());
    a.clear();
    DoSearchTMX(&m.doc, L"eins", a, tcSearchContextTest(L"eins"));
    ASSERT_EQ(a.size(), 1u);
    // For a hit in de, the en side gives only its first segment: "one" is listed and "two" is not.
    // The hit covers all 4 characters of "eins".
    EXPECT_EQ(Lines(a[0]), (std::vector<tsLine>{{L"one", L"en", -1, 0}, {L"eins", L"de", 0, 4}}));
    // Missing pieces give nothing.
    DoSearchTMX(nullptr, L"x", a, tcSearchContextTest(L"x"));
    tcTMX n;
    // The rename comes before the unit is added. Although the unit holds "eins", neither the
    // search nor the full listing finds anything in it.
    n.doc.GetDTD()->GetElementByID(14)->SetName(L"segment");
    n.Unit({{L"en", L"eins"}});
    DoSearchTMX(&n.doc, L"eins", a, tcSearchContextTest(L"eins"));
    DoShowAllTMX(&n.doc, a);
    // The vector was not cleared, so the one result is the earlier hit. A size of 1 proves that
    // the last three calls added nothing.
    EXPECT_EQ(a.size(), 1u);
}

TEST(XLIFFSearch, SourceTargetAndBothLanguageForms)
{
    tcXLIFF x;
    // These section languages take effect where a file names none: the second file has empty
    // attributes, and its lines are labelled en-GB and nl. The first file keeps its own en and de.
    x.pSection->SetAttributeSByID(10, L"en-GB");
    x.pSection->SetAttributeSByID(11, L"nl");
    tcNode* f1 = x.File(L"en", L"de");
    x.Unit(f1, L"the black cat", L"die schwarze Katze");
    x.Unit(f1, L"a dog", L"ein Hund cat");
    tcNode* f2 = x.File(L"", L"");
    x.Unit(f2, L"cat", L"kat");
    // The headings are the full text of whichever side matched, in document order. "cat" hits a
    // source, then a target, then a source again. With partial matches off, "CAT" finds only the
    // text that is "cat" as a whole, with case ignored.
    struct
    {
        const wchar_t* sText;
        bool bPartial;
        std::vector<std::wstring> aHeadings;
    } cases[] = {
        {L"cat", true, {L"the black cat", L"ein Hund cat", L"cat"}},
        {L"black cat", true, {L"the black cat"}},
        {L"CAT", false, {L"cat"}},
        {L"Katze", true, {L"die schwarze Katze"}},
        {L"bird", true, {}},
    };
    for (const auto& c : cases)
    {
        CSearchOptions o;
        o.m_bPartialMatches = c.bPartial;
        std::vector<tsMatchInfo> a;
        DoSearchXLIFF(&x.doc, c.sText, a, o);
        std::vector<std::wstring> aHeadings;
        for (const tsMatchInfo& m : a)
        {
            aHeadings.push_back(m.sText);
            EXPECT_EQ(m.nScore, 100);
        }
        EXPECT_EQ(aHeadings, c.aHeadings) << wxString(c.sText).utf8_str();
    }
    std::vector<tsMatchInfo> a;
    DoSearchXLIFF(&x.doc, L"cat", a, CSearchOptions());
    ASSERT_EQ(a.size(), 3u);
    // Here the side without a hit has -1 for both start and length, unlike TMX lines and the
    // show-all lines below, where the length is 0.
    EXPECT_EQ(Lines(a[0]), (std::vector<tsLine>{{L"the black cat", L"en", 0, 13}, {L"die schwarze Katze", L"de", -1, -1}}));
    EXPECT_EQ(Lines(a[1]), (std::vector<tsLine>{{L"a dog", L"en", -1, -1}, {L"ein Hund cat", L"de", 0, 12}}));
    EXPECT_EQ(Lines(a[2]), (std::vector<tsLine>{{L"cat", L"en-GB", 0, 3}, {L"kat", L"nl", -1, -1}}));
    a.clear();
    DoShowAllXLIFF(&x.doc, a);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[2].sText.empty());
    EXPECT_EQ(Lines(a[2]), (std::vector<tsLine>{{L"cat", L"en-GB", -1, 0}, {L"kat", L"nl", -1, 0}}));
    // Routed by the helper.
    tsResultsTest r;
    unsigned int uCount = 0;
    DoSearchHelper(&x.doc, false, nullptr, x.pSection, L"kat", r, uCount, CSearchOptions(), nullptr);
    EXPECT_EQ(r.aMatches.size(), 1u);
}
