// The document-wide statistics pages: entity and child-parent counts and
// their pages, the Lua, font and memory pages, and the field distribution
// with its save.
#include "../../support/vkEnglishCatalogue.h"
#include "../../support/vkFileSizeLimit.h"
#include "vkStatsTestDoc.h"

#include "filters/vkTreeItem.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkPrompt.h"
#include "model/vkMemStats.h"
#include "foundation/vkUtils.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "model/vkUser.h"
#include "statistics/vkStatsDocPages.h"
#include "statistics/vkStatsView.h"
#include "vkTestSupport.h"

#include <wx/arrstr.h>
#include <wx/filefn.h>

#include <unistd.h>

namespace qdocpages
{
using namespace qstatstest;

// Builds small documents with tcStatsDoc, runs the statistics functions over them and compares the
// count maps or the HTML they append to a string with exact expected pieces. The page functions
// take a tcStatsView made on the document, while the counting functions take the document or its
// root node directly. DPHas and DPCount look into the HTML, and DPAt reads one relation out of the
// child-parent counts. Every test has its own documents, but the font lists, the file prompt, the
// log and the working directory are shared by the process, so a test that changes one of them sets
// it back or closes it before its checks.
bool DPHas(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }
// Counts overlapping matches as well. Callers pass an open "<td" to catch cells with attributes,
// and the full "<tr>" for plain rows.
size_t DPCount(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}

class StatsDocPages : public ::testing::Test
{
protected:
    // Some expected strings are English interface texts, such as "Missing Fonts:", so the
    // catalogue has to be there before a page is built.
    void SetUp() override { qtest::LoadEnglishCatalogueOnce(); }
};

using tcCounts = std::map<unsigned, int>;

// The outer key is the child, the inner one the parent, and the innermost map goes from section
// index to count. A missing relation gives the impossible {9999, -1}, which differs from an empty
// map and from counts of 0. find is used because operator[] would add the relation that is being
// asked for.
tcCounts DPAt(tcChildParentCounts& m, tsNodeTypeKey c, tsNodeTypeKey p)
{
    auto it = m.find(c);
    if (it == m.end())
        return {{9999, -1}};
    auto jt = it->second.find(p);
    return jt == it->second.end() ? tcCounts{{9999, -1}} : jt->second;
}
} // namespace qdocpages
using namespace qdocpages;

TEST_F(StatsDocPages, EntityReferencesInTextsAndAttributeValues)
{
    // A reference needs '&', a name and ';'. In "&lt x" a space comes before any semicolon, so lt
    // doesn't count. In "&a&b;" the second '&' starts over and only b is found. A space or nothing
    // after '&' gives no name, and letters outside ASCII are accepted.
    struct
    {
        const wchar_t* sText;
        tcEntityCounts expected;
    } aCases[] = {
        {L"&amp; then &lt x", {{L"amp", 1}}},
        {L"&a&b;", {{L"b", 1}}},
        {L"& x; &; &&", {}},
        {L"&x;&x; &y;", {{L"x", 2}, {L"y", 1}}},
        {L"&\u00e9t\u00e9;", {{L"\u00e9t\u00e9", 1}}},
    };
    for (const auto& c : aCases)
    {
        // A new document and a new map for each case, so no count carries over to the next.
        tcStatsDoc t(false);
        t.Text(t.Child(t.Entry(t.pEnglish, L"a"), 5), c.sText);
        tcEntityCounts counts;
        tFindEntities(t.d.pRoot, &counts);
        EXPECT_EQ(counts, c.expected) << wxString(c.sText);
    }
    // Text attributes and text nodes count alike.
    tcStatsDoc t(false);
    tcAttribute* pNotes = t.pEntryType->FindAttributeByID(7);
    tcEntry* e = t.Entry(t.pEnglish, L"a");
    e->SetAttributeS(pNotes, L"&q; &r;");
    t.Text(t.Child(e, 5), L"&q;");
    e->SetAttributeS(t.pPOS, L"&r;");
    tcEntityCounts counts;
    tFindEntities(t.d.pRoot, &counts);
    // q comes once from the notes attribute and once from the text; r comes once from notes and
    // once from the part of speech attribute.
    EXPECT_EQ(counts, (tcEntityCounts{{L"q", 2}, {L"r", 2}}));
}

TEST_F(StatsDocPages, ChildParentCountsSeedTheSchemaAndCountEachSection)
{
    tcStatsDoc t(true);
    tcElement* pRoot = t.pDTD->GetElementByID(1);
    tcElement* pSection = t.pDTD->GetElementByID(2);
    tcElement* pEntry = t.pEntryType;
    tcElement* pSense = t.pDTD->GetElementByID(5);
    tcElement* pTE = t.pDTD->GetElementByID(8);
    // Or-ing keeps the other flags. TE now allows text but has none, which gives the declared
    // relation with zero counts checked below.
    pTE->SetFlags(pTE->GetFlags() | ELEMENTFLAG_PCDATA);
    tcNode* pSenseNode = t.Child(t.Entry(t.pEnglish, L"apple"), 5);
    t.Text(pSenseNode, L"fruit");
    t.Entry(t.pFrench, L"pomme");
    t.Entry(t.pFrench, L"poire");
    tcChildParentCounts m;
    tDoStatsCountChildParent(&t.d.doc, &m);
    // Index 0 is the English section, 1 the French one and 2 the whole document. Entries are 1 and
    // 2, so 3 in all. A kind of 0 comes with an element type, 13 stands for text, and {-1,
    // nullptr} is the parent of the root. A relation the schema declares has a 0 where it isn't
    // used, while the undeclared text under Sense has no key 1 at all.
    struct
    {
        tsNodeTypeKey c, p;
        tcCounts expected;
    } aCases[] = {
        // The root only in the whole-document pass.
        {{0, pRoot}, {-1, nullptr}, {{2, 1}}},
        {{0, pSection}, {0, pRoot}, {{0, 1}, {1, 1}, {2, 2}}},
        {{0, pEntry}, {0, pSection}, {{0, 1}, {1, 2}, {2, 3}}},
        {{0, pSense}, {0, pEntry}, {{0, 1}, {1, 0}, {2, 1}}},
        // Declared and unused.
        {{0, pTE}, {0, pSense}, {{0, 0}, {1, 0}, {2, 0}}},
        // The PCDATA flag without any text.
        {{13, nullptr}, {0, pTE}, {{0, 0}, {1, 0}, {2, 0}}},
        // Text where the schema allows none: counted, not seeded.
        {{13, nullptr}, {0, pSense}, {{0, 1}, {2, 1}}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(DPAt(m, c.c, c.p), c.expected) << tNodeTypeDescriptorAsString(c.c.nKind, c.c.pElement) << " under "
                                               << tNodeTypeDescriptorAsString(c.p.nKind, c.p.pElement);

    // One section: the whole-document index alone.
    tcStatsDoc one(false);
    one.Entry(one.pEnglish, L"a");
    tcChildParentCounts m1;
    tDoStatsCountChildParent(&one.d.doc, &m1);
    // The document index equals the number of sections, so here it is 1, and there is no separate
    // key 0 for the single section.
    EXPECT_EQ(DPAt(m1, {0, one.pDTD->GetElementByID(2)}, {0, one.pDTD->GetElementByID(1)}), (tcCounts{{1, 1}}));
    EXPECT_EQ(DPAt(m1, {0, one.pEntryType}, {0, one.pDTD->GetElementByID(2)}), (tcCounts{{1, 1}}));
    EXPECT_EQ(DPAt(m1, {0, one.pDTD->GetElementByID(8)}, {0, one.pDTD->GetElementByID(5)}), (tcCounts{{1, 0}}));
}

TEST_F(StatsDocPages, ChildParentPageMarksAndLinks)
{
    tcStatsDoc t(true);
    tcNode* pSense = t.Child(t.Entry(t.pEnglish, L"apple"), 5);
    t.Text(pSense, L"fruit");
    tcEntry* pPomme = t.Entry(t.pFrench, L"pomme");
    t.Child(pPomme, 30); // references under an entry: not declared
    tcElement* pTE = t.pDTD->GetElementByID(8);
    // Makes the text "Apfel" below TE allowed, while "fruit" below Sense stays against the schema,
    // so the page has one relation of either sort.
    pTE->SetFlags(pTE->GetFlags() | ELEMENTFLAG_PCDATA);
    t.Text(t.Child(pSense, 8), L"Apfel");
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    DoStatsChildParent(&view, s);
    EXPECT_EQ(s.rfind("<table border=1 cellspacing=0 cellpadding=2>", 0), 0u);
    EXPECT_NE(s.find("</table>"), std::string::npos);
    // Text below Sense is not allowed; below TE it is ("#"), with no mark.
    EXPECT_TRUE(DPHas(s, "&nbsp;&nbsp;&nbsp;&nbsp;Sense&nbsp;-&gt;&nbsp;[Text]"));
    EXPECT_EQ(DPCount(s, "(err_text#)"), 1u);
    EXPECT_TRUE(DPHas(s, "TE&nbsp;-&gt;&nbsp;[Text]</font></td><td style=\"font-size:1.1em;\"><font color=\"#00B000\" "
                       "style=\"font-size:1.1em;color:green\">&nbsp;#&nbsp;</font>"));
    // The one undeclared element relation is the type with ID 30 directly under the pomme entry.
    EXPECT_EQ(DPCount(s, "(err_dtd)"), 1u);
    // Entry -> Sense: links for the first section and the document, none
    // for the French section, which has no sense.
    EXPECT_TRUE(DPHas(s, "vantor://FILTER_CHILD_SECTION_wqcmdsep_0,4,5/"));
    // The numbers in a link are the section index, the parent's element ID and the child's. 2,4,5
    // therefore means Sense under Entry in the whole document, as index 2 follows the sections 0
    // and 1.
    EXPECT_TRUE(DPHas(s, "vantor://FILTER_CHILD_SECTION_wqcmdsep_2,4,5/"));
    EXPECT_FALSE(DPHas(s, "vantor://FILTER_CHILD_SECTION_wqcmdsep_1,4,5/"));
    // Relations with the structural types or with text get none.
    EXPECT_FALSE(DPHas(s, "_wqcmdsep_0,2,4/"));
    EXPECT_FALSE(DPHas(s, "_wqcmdsep_2,1,2/"));
    // A declared relation nobody uses: plain, 0 everywhere, no link.
    EXPECT_TRUE(DPHas(s, "<font style=\"font-size:1.1em;\">&nbsp;&nbsp;&nbsp;&nbsp;Entry&nbsp;-&gt;&nbsp;TE</font>"));
    EXPECT_FALSE(DPHas(s, "_wqcmdsep_2,4,8/"));
    // Eight cells per row with two sections.
    const size_t nRow = s.find("Entry&nbsp;-&gt;&nbsp;Sense");
    // Cuts out the single table row around the relation: back to the nearest "<tr>" and on to the
    // next "</tr>".
    const std::string sRow = s.substr(s.rfind("<tr>", nRow), s.find("</tr>", nRow) - s.rfind("<tr>", nRow));
    EXPECT_EQ(DPCount(sRow, "<td"), 8u);

    tcStatsDoc one(false);
    one.Child(one.Entry(one.pEnglish, L"a"), 5);
    tcStatsView view1(&one.d.doc, nullptr);
    std::string s1;
    DoStatsChildParent(&view1, s1);
    // With one section the whole document has index 1, so the same relation is linked as 1,4,5.
    EXPECT_TRUE(DPHas(s1, "vantor://FILTER_CHILD_SECTION_wqcmdsep_1,4,5/"));
    const size_t n1 = s1.find("Entry&nbsp;-&gt;&nbsp;Sense");
    const std::string sRow1 = s1.substr(s1.rfind("<tr>", n1), s1.find("</tr>", n1) - s1.rfind("<tr>", n1));
    EXPECT_EQ(DPCount(sRow1, "<td"), 4u);
}

TEST_F(StatsDocPages, EntityPageListsUsedThenUnusedDeclaredEntities)
{
    tcStatsDoc t(false);
    // The three declared entities cover a used one, a used one with an empty value and an unused
    // one. The text below also uses zz, which is not declared.
    t.pDTD->AddEntity(L"amp", L"&");
    t.pDTD->AddEntity(L"blank", L"");
    t.pDTD->AddEntity(L"never", L"<n>");
    t.Text(t.Child(t.Entry(t.pEnglish, L"a"), 5), L"&amp; &amp; &blank; &zz;");
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    StatsViewAppendEntity(&view, s);
    // Green marks a used and declared entity, red a used one without declaration, and plain text a
    // declared one that nobody uses.
    const std::string sGreen = "<td style=\"font-size:1.1em;\"><font color=\"#00B000\" style=\"font-size:1.1em;color:green\">";
    const std::string sRed = "<td style=\"font-size:1.1em;\"><font color=\"#B00000\" style=\"font-size:1.1em;color:red;\">";
    const std::string sPlain = "<td style=\"font-size:1.1em;\"><font style=\"font-size:1.1em;\">";
    // Name and value are both escaped: the reference &amp; is written as &amp;amp; and its value &
    // as &amp;. The text holds it twice.
    EXPECT_TRUE(DPHas(s, sGreen + "&amp;amp;</font></td>" + sGreen + "2</font></td>" + sGreen + "&amp;</font></td>"));
    // An empty value is shown as a non-breaking space, as is the value of the undeclared zz.
    EXPECT_TRUE(DPHas(s, sGreen + "&amp;blank;</font></td>" + sGreen + "1</font></td>" + sGreen + "&nbsp</font></td>"));
    EXPECT_TRUE(DPHas(s, sRed + "&amp;zz;</font></td>" + sRed + "1</font></td>" + sRed + "&nbsp</font></td>"));
    const size_t nNever = s.find(sPlain + "&amp;never;</font></td>" + sPlain + "0</font></td>" + sPlain + "&lt;n&gt;");
    ASSERT_NE(nNever, std::string::npos);
    // Unused entities come after the used ones, whatever their names.
    EXPECT_GT(nNever, s.find("zz"));
    // amp, blank, zz and never make four rows, so there is no heading row.
    EXPECT_EQ(DPCount(s, "<tr>"), 4u);

    tcStatsDoc empty(false);
    tcStatsView emptyView(&empty.d.doc, nullptr);
    std::string sEmpty;
    StatsViewAppendEntity(&emptyView, sEmpty);
    // Without any entities the table is still opened and closed, so the page stays well formed.
    EXPECT_EQ(sEmpty, "<table border=1 cellspacing=0 cellpadding=2></table>");
}

TEST_F(StatsDocPages, LuaPageShowsModifiersScriptAttributesAndTheFiveHooks)
{
    tcStatsDoc t(false);
    auto* pStyles = new tcStyles(L"Print");
    auto* pWith = new tcStyleElement;
    pWith->pElement = t.pEntryType;
    pWith->SetLuaModifier(L"return x");
    // A style without a Lua modifier must get no row; the two rows expected in the first table are
    // the entry style and the attribute style.
    auto* pWithout = new tcStyleElement;
    pWithout->pElement = t.pDTD->GetElementByID(5);
    auto* pAttrStyle = new tcStyleAttribute;
    pAttrStyle->pElement = t.pEntryType;
    pAttrStyle->pAttribute = t.pPOS;
    pAttrStyle->SetLuaModifier(L"y");
    pStyles->AddStyle(pWith);
    pStyles->AddStyle(pWithout);
    pStyles->AddStyle(pAttrStyle);
    t.d.doc.AddStyleSet(pStyles);
    // The fixed value is shown as script, with "%n" turned into a line break. The implied
    // attribute after it still gets a row, but with a blank in place of its default.
    qnode::AddAttr(t.pDTD->GetElementByID(5), 40, ATTR_LUASCRIPT, ATTRDEF_FIXED, L"a = 1%nb = 2", nullptr, L"calc");
    qnode::AddAttr(t.pDTD->GetElementByID(5), 41, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, L"ignored", nullptr, L"free");
    tcDocumentProperties* pProps = t.d.doc.GetProperties();
    pProps->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentOpen", L"\tif x  then%nend");
    // Same group as the hook above but another name, so it must stay off the page.
    pProps->AddProperty(tTYPE_STRING, L"Lua", L"Other", L"not shown");
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    StatsViewAppendLua(&view, s);
    const size_t n2 = s.find("<b>Lua Script Attributes:</b>");
    const size_t n3 = s.find("<b>Lua Scripts in Document Properties:</b>");
    ASSERT_EQ(s.find("<b>Lua Script Smart-Styles:</b><br><table border=1 cellspacing=0 cellpadding=2>"), 0u);
    ASSERT_NE(n2, std::string::npos);
    ASSERT_NE(n3, std::string::npos);
    // Splitting the page at its headings lets the rows be counted for each table by itself.
    const std::string sStyles = s.substr(0, n2), sAttrs = s.substr(n2, n3 - n2), sProps = s.substr(n3);
    EXPECT_EQ(DPCount(sStyles, "<tr>"), 2u);
    EXPECT_TRUE(DPHas(sStyles, ">Print</font></td><td style=\"font-size:1em;\"><font size=-1 style=\"font-size:1em;\">"
                             "Entry</font></td><td style=\"font-size:1em;\"><font size=-1 style=\"font-size:1em;"
                             "font-family:Courier New\">return&nbsp;x</font></td></tr>"));
    EXPECT_TRUE(DPHas(sStyles, ">Entry::pos<"));
    EXPECT_EQ(DPCount(sAttrs, "<tr>"), 2u);
    EXPECT_TRUE(DPHas(sAttrs, "Sense::calc"));
    EXPECT_TRUE(DPHas(sAttrs, "a&nbsp;=&nbsp;1<br>b&nbsp;=&nbsp;2"));
    EXPECT_TRUE(DPHas(sAttrs, "Courier New\">&nbsp;</font></td></tr>"));
    EXPECT_FALSE(DPHas(sAttrs, "ignored"));
    EXPECT_EQ(DPCount(sProps, "<tr>"), 1u);
    // A tab becomes four non-breaking spaces, and the two spaces after x stay two, so the script
    // keeps its indentation in HTML.
    EXPECT_TRUE(DPHas(sProps, "&nbsp;&nbsp;&nbsp;&nbsp;if&nbsp;x&nbsp;&nbsp;then<br>end"));
    EXPECT_FALSE(DPHas(sProps, "not shown"));
}

TEST_F(StatsDocPages, FontPageCountsFontsAndMarksMissingOnes)
{
    // Both font lists are global, so they are copied here and put back right after the page is
    // built.
    const wxArrayString oldFaces = g_FontFaces;
    const std::set<std::wstring> oldLower = g_FontFacesLower;
    // Makes Arial count as installed on any machine. The set holds lower-case names, while the
    // styles say "Arial".
    g_FontFacesLower.insert(L"arial");
    tcStatsDoc t(false);
    auto Style = [&](tcStyles* p, tcElement* e, const wchar_t* sFont) {
        auto* s = new tcStyleElement;
        s->pElement = e;
        s->SetFont(sFont);
        p->AddStyle(s);
    };
    auto* pA = new tcStyles(L"A");
    auto* pB = new tcStyles(L"B");
    Style(pA, t.pEntryType, L"Arial");
    Style(pA, t.pDTD->GetElementByID(5), L"Arial");
    // An empty font name is no use of a font: this style shows up neither in the counts nor in the
    // list.
    Style(pA, t.pDTD->GetElementByID(8), L"");
    Style(pB, t.pEntryType, L"Arial");
    Style(pB, t.pDTD->GetElementByID(5), L"NoSuchFace Q");
    Style(pB, t.pDTD->GetElementByID(8), L"NoSuchFace Q");
    t.d.doc.AddStyleSet(pA);
    t.d.doc.AddStyleSet(pB);
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    AppendFontStatistics(&view, s);
    g_FontFaces = oldFaces;
    g_FontFacesLower = oldLower;
    EXPECT_EQ(s.find("<h2>"), 0u);
    // Arial is used twice in A and once in B, so 3; the missing face is used twice in B.
    EXPECT_TRUE(DPHas(s, "<table border=1 cellspacing=0 cellpadding=1 style=\"border:1px solid #808080\">\r\n"
                       "<tr><td>Arial</td><td>3</td></tr><tr><td>NoSuchFace Q</td><td>2</td></tr></table>"
                       "<div>&nbsp;</div>"));
    EXPECT_TRUE(DPHas(s, "<div>A,Arial,Entry</div><div>A,Arial,Sense</div><div>B,Arial,Entry</div>"
                       "<div style=\"color:red\">B,NoSuchFace Q,Sense</div><div style=\"color:red\">B,NoSuchFace Q,TE</div>"));
    EXPECT_TRUE(DPHas(s, "<h2>Missing Fonts:</h2><div>NoSuchFace Q</div>"));
    // The missing font is used twice but listed once. The style lines don't match here, because
    // the element name follows the font in them.
    EXPECT_EQ(DPCount(s, "NoSuchFace Q</div>"), 1u);
    // A view without a document adds nothing, not even the heading.
    tcStatsView none(nullptr, nullptr);
    std::string sNone;
    AppendFontStatistics(&none, sNone);
    EXPECT_TRUE(sNone.empty());
}

TEST_F(StatsDocPages, MemoryPageListsBothMapsInKeyOrder)
{
    tcStatsDoc t(false);
    t.Text(t.Child(t.Entry(t.pEnglish, L"a"), 5), L"x");
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    StatsViewAppendMemory(&view, s);
    tsMemStats stats;
    // The expected names and counts come from the same generator, as fixed numbers would have to
    // change with the model. The two assertions after it make sure that the loops have something
    // to check.
    tcMemStats::GenerateDocumentStatistics(stats, t.d.pRoot);
    ASSERT_FALSE(stats.aBytes.empty());
    ASSERT_FALSE(stats.aCounts.empty());
    EXPECT_EQ(s.find("<div><div><strong><div>Document Memory Statistics<br></strong></div>"
                     "<div style=\"font-size:0.9em\">"),
              0u);
    const size_t nInstances = s.find("<div><strong>Document Instance Statistics:</strong></div>");
    ASSERT_NE(nInstances, std::string::npos);
    // The last position carries over from the first loop to the second, so the lines must follow
    // each other in map order through the whole page.
    size_t nLast = 0;
    for (const auto& r : stats.aBytes)
    {
        const size_t n = s.find("<div>" + tToUTF8(tEscapeHTMLChars(r.first.c_str())) + ": ");
        ASSERT_NE(n, std::string::npos);
        EXPECT_GT(n, nLast);
        EXPECT_LT(n, nInstances);
        nLast = n;
    }
    for (const auto& r : stats.aCounts)
    {
        const std::string sLine =
            "<div>" + tToUTF8(tEscapeHTMLChars(r.first.c_str())) + ": " + std::to_string(r.second) + "</div>";
        // Starting at the second heading keeps a line of the byte table from matching. The count
        // is compared here, while the first loop checks the name alone.
        const size_t n = s.find(sLine, nInstances);
        ASSERT_NE(n, std::string::npos) << sLine;
        EXPECT_GT(n, nLast);
        nLast = n;
    }
    EXPECT_TRUE(DPHas(s, " bytes</div>"));
    // Two closing tags of 6 characters each.
    EXPECT_EQ(s.substr(s.size() - 12), "</div></div>");
}

TEST_F(StatsDocPages, FieldDistributionWidthsLettersShadesAndRulers)
{
    // The width is the number of entries less one, but at least 2: 4 entries give 3, while 1 and 3
    // both give 2. 1401 entries give 1400, and no entries give 1400 too.
    const std::pair<size_t, unsigned> aWidths[] = {{0, 1400}, {1, 2}, {3, 2}, {4, 3}, {1400, 1399}, {1401, 1400}};
    for (const auto& c : aWidths)
        EXPECT_EQ(tFieldDistributionWidth(c.first), c.second) << c.first;

    // Shades: full colour for the largest column, half of it, the faintest.
    std::string s;
    // The values are positions from 0 to 1. A thousand entries at 0 fall into column 0 and one at
    // 1.0 into column 10 of 11, which leaves 9 white columns.
    std::vector<double> a(1000, 0.0);
    a.push_back(1.0);
    tPlotDistribution(s, a, 11, 0xFF0000);
    EXPECT_TRUE(DPHas(s, "border-right:1px solid #ff0000;position:absolute;left:0px;top:0px"));
    // One entry against a thousand still gets a visible tint: the other two channels stop at 0xcd,
    // which is 205, well short of white.
    EXPECT_TRUE(DPHas(s, "border-right:1px solid #ffcdcd;position:absolute;left:10px;top:0px"));
    EXPECT_EQ(DPCount(s, "solid white"), 9u);
    EXPECT_EQ(s.find("<table width=11 cellpadding=0 cellspacing=0 style=\"margin:0;padding:0;width:11px;height:16px\">"),
              0u);
    s.clear();
    tPlotDistribution(s, {0.0, 0.0, 0.5}, 11, 0x00FF00);
    EXPECT_TRUE(DPHas(s, "#00ff00;position:absolute;left:0px"));
    // Position 0.5 of 11 columns is column 5. It holds one entry against two in column 0, so it
    // has half the strength.
    EXPECT_TRUE(DPHas(s, "#67ff67;position:absolute;left:5px"));
    s.clear();
    // A single column can't show a distribution, so nothing is written.
    tPlotDistribution(s, {0.0}, 1, 0xFF0000);
    EXPECT_TRUE(s.empty());

    // Rulers: every second letter shaded, a letter of width 0 still counts.
    std::map<int, int> letters;
    // B has width 0 and the other 25 letters have 1 each, so 250 pixels give 10 for each letter
    // drawn.
    for (int c = 'A'; c <= 'Z'; ++c)
        letters[c] = c == 'B' ? 0 : 1;
    // Set once before both runs, so the second ruler starts from what the first one left. It must
    // look the same, which fits 26 letters counted, an even number of changes of shade.
    g_bPlotAlphabetShade = false;
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        s.clear();
        tPlotAlphabet(s, letters, 250);
        EXPECT_EQ(DPCount(s, "<span"), 25u);
        EXPECT_TRUE(DPHas(s, "width:10px;font-size:0.6em;border:0;background-color:#C0C0C0;\">A</span>"));
        EXPECT_FALSE(DPHas(s, ">B</span>"));
        EXPECT_TRUE(DPHas(s, "width:10px;font-size:0.6em;border:0;background-color:#C0C0C0;\">C</span>"));
        EXPECT_TRUE(DPHas(s, "width:10px;font-size:0.6em;border:0;\">D</span>"));
    }
    s.clear();
    tPlotAlphabet(s, std::map<int, int>{{'A', 0}}, 100);
    // All widths are 0, so there is no total to divide the pixels by, and no ruler.
    EXPECT_TRUE(s.empty());

    // Letters: a digit or an accented capital is skipped; no letter at all
    // counts for the entry before ('A' at the start).
    tcStatsDoc t(false);
    for (const wchar_t* sLemma : {L"??", L"1d", L"\u00e9b", L"!!", L"", L"zebra"})
        t.Entry(t.pEnglish, sLemma);
    tcStatsView view(&t.d.doc, nullptr);
    // Debug output adds the bracketed figures per letter, which are read below. It is switched off
    // again straight after the call.
    g_bShowDebugInfo = true;
    s.clear();
    DoStatsFieldDistribution_Section(&view, s, t.pEnglish);
    g_bShowDebugInfo = false;
    for (const char* sLetter : {"[A,1,0,0]", "[B,3,", "[D,1,", "[Z,1,", "[C,0,"})
        EXPECT_TRUE(DPHas(s, sLetter)) << sLetter;
}

TEST_F(StatsDocPages, FieldDistributionTableRowsAndUsers)
{
    tcStatsDoc t(false);
    // The attribute holds user IDs, so the page can break the entries down by the names loaded
    // below.
    tcAttribute* pCreator = qnode::AddAttr(t.pEntryType, 50, ATTR_NDATA, ATTRDEF_USERCREATED, nullptr, nullptr, L"creator");
    tcUserManager* pUsers = t.d.doc.GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    pUsers->AddUserLoad(7, L"ann", L"", L"", L"");
    pUsers->AddUserLoad(8, L"bob", L"", L"", L"");
    for (int i = 0; i < 5; ++i)
    {
        tcEntry* e = t.Entry(t.pEnglish, (L"w" + std::to_wstring(i)).c_str());
        // ann has the first four entries and bob the last one. Only the first entry gets a Sense.
        e->SetAttributeI(pCreator, i == 4 ? 8 : 7);
        if (i == 0)
            t.Child(t.Child(e, 5), 8);
    }
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    DoStatsFieldDistribution_Section(&view, s, t.pEnglish);
    EXPECT_EQ(s.find("<table border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0;border:1px solid blue\">"),
              0u);
    // W = 4: every plot has four columns.
    EXPECT_TRUE(DPHas(s, "<table width=4 "));
    EXPECT_TRUE(DPHas(s, ">Sense</font>"));
    EXPECT_TRUE(DPHas(s, "&nbsp;&nbsp;&nbsp;creator</font>"));
    // Users under the entry's user-stamp attribute, bob's one entry last.
    const size_t nAnn = s.find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;ann</font>");
    const size_t nBob = s.find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;bob</font>");
    ASSERT_NE(nAnn, std::string::npos);
    ASSERT_NE(nBob, std::string::npos);
    // The plot stands before its label in the row, so the nearest table of that width before bob's
    // name is his.
    const size_t nBobPlot = s.rfind("<table width=4", nBob);
    // The last of five entries falls into the last of the columns 0 to 3; the other three stay
    // white.
    EXPECT_TRUE(DPHas(s.substr(nBobPlot, nBob - nBobPlot), "#0000ff;position:absolute;left:3px"));
    EXPECT_EQ(DPCount(s.substr(nBobPlot, nBob - nBobPlot), "solid white"), 3u);
    // The Sense row has its one node at column 0; no plots for the
    // structural types.
    EXPECT_FALSE(DPHas(s, ">Language</font>"));
    EXPECT_FALSE(DPHas(s, ">Dictionary</font>"));

    tcStatsDoc empty(false);
    tcStatsView emptyView(&empty.d.doc, nullptr);
    std::string sEmpty;
    DoStatsFieldDistribution_Section(&emptyView, sEmpty, empty.pEnglish);
    // An empty section leaves a single row, without letters and without rows for element types.
    EXPECT_EQ(DPCount(sEmpty, "<tr>"), 1u);
    EXPECT_FALSE(DPHas(sEmpty, "<span"));
}

TEST_F(StatsDocPages, FieldDistributionAsksOncePerSectionAndSavesTheStartedPage)
{
    const std::string sDir = qtest::MakeTempDir("fielddist");
    const std::wstring sTarget = wxString::FromUTF8(sDir + "/out.html").ToStdWstring();
    tcStatsDoc t(true);
    t.Entry(t.pEnglish, L"one");
    t.Entry(t.pFrench, L"deux");
    tcStatsView view(&t.d.doc, nullptr);
    std::vector<std::wstring> asDefaults;
    int nAsked = 0;
    // Refuses the first request and answers the second with the target path. The refusal must not
    // stop the second section from asking.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        asDefaults.push_back(r.sDefaultFile);
        if (++nAsked == 1)
            return false;
        aPaths.push_back(sTarget);
        return true;
    });
    // Stands for a page the caller has already begun; what is saved has to include it.
    std::string s = "<head>";
    DoStatsFieldDistribution(&view, s);
    // The answerer refers to local variables, so it has to go before they do.
    tPromptSetFileAnswerer(nullptr);
    EXPECT_EQ(asDefaults, (std::vector<std::wstring>{L"StatsFieldDistribution.html", L"StatsFieldDistribution.html"}));
    const std::string sFile = qtest::ReadFile(sDir + "/out.html");
    // The file is the UTF-8 byte order mark followed by the whole string, so nothing is added to
    // the page after saving.
    EXPECT_EQ(sFile, "\xEF\xBB\xBF" + s);
    // Both sections' tables are in the file, although the save for the first one was refused: the
    // page grows from section to section.
    EXPECT_EQ(DPCount(sFile, "border:1px solid blue"), 2u);
    EXPECT_FALSE(DPHas(sFile, "</html>"));
    // Nothing but the target is left in the folder.
    EXPECT_EQ(wxFindFirstFile(wxString::FromUTF8(sDir + "/*")), wxString::FromUTF8(sDir + "/out.html"));
    EXPECT_TRUE(wxFindNextFile().empty());
}

TEST_F(StatsDocPages, AFailedSaveKeepsTheOldFileAndTellsTheUser)
{
    const std::string sDir = qtest::MakeTempDir("fielddist-fail");
    const std::string sLog = sDir + "/log.txt";
    vkLogInit(wxString::FromUTF8(sLog).wc_str());
    char sOld[4096];
    ASSERT_NE(getcwd(sOld, sizeof sOld), nullptr);
    // No answerer is set here, and the old file is placed under the default name, so the working
    // directory decides which file the save would replace.
    ASSERT_EQ(chdir(sDir.c_str()), 0);
    qtest::WriteFile(sDir + "/StatsFieldDistribution.html", "old");
    tcStatsDoc t(false);
    // 300 entries with a Sense each make a page larger than the limit below.
    for (int i = 0; i < 300; ++i)
        t.Child(t.Entry(t.pEnglish, (L"w" + std::to_wstring(i)).c_str()), 5);
    tcStatsView view(&t.d.doc, nullptr);
    std::string s;
    // Nobody can answer a prompt or a message here, so the error is looked for in the log instead.
    tPromptSetNoUserInteraction(true);
    {
        // The limit lasts for this block alone, so it can't get in the way of the steps after it.
        qtest::tcFileSizeLimit limit(256 * 1024);
        DoStatsFieldDistribution(&view, s);
    }
    tPromptSetNoUserInteraction(false);
    ASSERT_EQ(chdir(sOld), 0);
    // The log is closed before it is read.
    vkLogDone();
    // Proves that the limit was really hit; a smaller page would have been saved, and the checks
    // below would say nothing about a failure.
    EXPECT_GT(s.size(), 256u * 1024u);
    // A failed write must leave the earlier file as it was, neither cut short nor removed.
    EXPECT_EQ(qtest::ReadFile(sDir + "/StatsFieldDistribution.html"), "old");
    const std::string sLogText = qtest::ReadFile(sLog);
    EXPECT_TRUE(DPHas(sLogText, "MSG:ERROR:The file could not be saved.")) << sLogText;
    EXPECT_FALSE(DPHas(sLogText, ":DONE"));
}
