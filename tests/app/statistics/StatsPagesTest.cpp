// The statistics pages: command bar, page frame, the main page and its
// list and parent/child tables, read back by fragments and links.
#include "vkStatsTestDoc.h"
#include "../../support/vkEnglishCatalogue.h"

#include "foundation/vkFonts.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsView.h"

#include <wx/string.h>

using namespace qstatstest;

namespace
{
// Each search resumes after the whole match, so matches never overlap: "aa" in "aaaa" counts 2.
// The part must not be empty, since the search would then advance by nothing and never end.
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + sPart.size()))
        ++n;
    return n;
}

bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// The row whose first cell starts with the label text, up to its end.
std::string RowOf(const std::string& s, const std::string& sLabel)
{
    // The first occurrence in the whole string decides. A label such as a type name can appear in
    // several tables, so callers first cut the page down to the table they mean.
    const size_t i = s.find(sLabel);
    // An absent label gives an empty string, in which Has finds nothing. A test that expects
    // something to be missing from a row therefore needs another check to show that the row
    // exists.
    if (i == std::string::npos)
        return std::string();
    // Searching backwards from the label finds the row it stands in, not the first row of the
    // table. The end position is that of the closing row tag, which is left out of the result; a
    // check that needs this tag has to append it.
    const size_t nStart = s.rfind("<tr>", i);
    const size_t nEnd = s.find("</tr>", i);
    return s.substr(nStart, nEnd - nStart);
}

// The returned pointer is the same object the document now holds, so a test can still change
// colours through it after this call and see them on the page.
tcStyles* AddStyles(tcDocument* pDoc)
{
    auto* pStyles = new tcStyles(L"Default");
    tCreateDefaultStyles(pDoc, pStyles);
    pDoc->AddStyleSet(pStyles);
    pDoc->SetCurrentStyleSet(0);
    return pStyles;
}

// Builds the page with a new view for each call, so no sort order or result carries over from an
// earlier one. The view has no HTML provider; the page only goes into the string. English is
// passed for both section arguments, which means that nodes in French show up in the total columns
// but not in the section's own counts. bSeveral switches those total columns.
std::string MainPage(tcStatsDoc& t, bool bFull, int nSort = 0, bool bSeveral = true)
{
    tcStatsView view(&t.d.doc, nullptr);
    // The order has to be set before the page is appended, because the rows are written in it.
    view.SetSortByCount(nSort);
    std::string s;
    StatsViewAppendMain(&view, s, bFull, bSeveral, t.pEnglish, t.pEnglish);
    return s;
}

class StatsPages : public ::testing::Test
{
protected:
    // The expected strings contain English captions such as "Number of nodes (Total)", so the
    // catalogue must be loaded before any page is built.
    void SetUp() override { qtest::LoadEnglishCatalogueOnce(); }
    void TearDown() override
    {
        // The font set and the current document are global and outlive a test. They are reset here
        // and not at the end of the test bodies, so a body that stops early leaves nothing behind.
        // The documents are locals of those bodies, already destroyed at this point, so their
        // address must not stay in g_App.
        g_FontFacesLower.erase(L"arial unicode ms");
        g_App.AppSetDoc(nullptr);
    }
};
} // namespace

TEST_F(StatsPages, CommandBarNamesArialUnicodeOnlyWhenInstalled)
{
    // The font may or may not be known at this point, so both states are set by hand: erased for
    // the first half, inserted for the second. The entry is spelled in lower case, as in the set.
    g_FontFacesLower.erase(L"arial unicode ms");
    std::string sWithout;
    tStatsCommandBarHTML(sWithout);
    EXPECT_TRUE(Has(sWithout, "font-family:arial\" class=\"tCmdBar\"")) << sWithout;
    g_FontFacesLower.insert(L"arial unicode ms");
    std::string sWith;
    tStatsCommandBarHTML(sWith);
    EXPECT_TRUE(Has(sWith, "font-family:arial unicode ms,arial\" class=\"tCmdBar\"")) << sWith;
}

TEST_F(StatsPages, CommandBarCaptionsStayOnOneLineAndTheWordCountCarriesTheToken)
{
    std::string s;
    tStatsCommandBarHTML(s);
    EXPECT_TRUE(Has(s, "<a class=\"tCmd\" href=\"vantor://STATS/\">Element&nbsp;statistics</a> | "
                       "<a class=\"tCmd\" href=\"vantor://STATS_EXTENDED/\">Full&nbsp;statistics</a> | <br>"))
        << s;
    // These three show the different treatment of captions: blanks turned into non-breaking ones,
    // a caption that keeps its plain blank, and a less-than sign written as an entity.
    EXPECT_TRUE(Has(s, ">Lua&nbsp;Scripts&nbsp;</a>"));
    EXPECT_TRUE(Has(s, ">Memory Analysis</a>"));
    EXPECT_TRUE(Has(s, ">Child&lt;-Parent</a>"));
    // The suffix is asked for at run time instead of being written into the expected text, so the
    // link must carry the same token that the program hands out now.
    const std::string sToken = wxString(tLinkTokenSuffix()).utf8_string();
    EXPECT_TRUE(Has(s, "href=\"vantor://UI_CMD_wqcmdsep_26112/" + sToken + "\">Word&nbsp;count</a>")) << s;
    // Nine links to statistics pages plus the word count command. A new command on the bar changes
    // this number and the one in the web view test.
    EXPECT_EQ(Count(s, "class=\"tCmd\""), 10u);
    // The closing font tag has 7 characters and the closing div tag 6; both uses of 13 in the
    // comparison are the length of that literal and must change with it.
    EXPECT_TRUE(s.size() > 6 && s.compare(s.size() - 13, 13, "</font></div>") == 0);
}

TEST_F(StatsPages, SpacesBecomeNonBreakingSpaces)
{
    // Two blanks in a row must give two entities, since a browser would otherwise fold them into
    // one. Text without blanks and the empty string pass through unchanged.
    const std::pair<std::string, std::string> aCases[] = {
        {"plain", "plain"}, {"three word text", "three&nbsp;word&nbsp;text"}, {"a  b", "a&nbsp;&nbsp;b"}, {"", ""}};
    for (const auto& c : aCases)
        EXPECT_EQ(tSpacesToNbsp(c.first), c.second);
}

TEST_F(StatsPages, LinkCSSTurnsBlueOnlyOnDarkEntryBackgrounds)
{
    const std::string sPlain = "a{text-decoration:none;}\r\na:hover{text-decoration:underline}";
    const std::string sBlue = "a{color:#3030F0;text-decoration:none;}\r\na:hover{color:#3030F0;text-decoration:underline}";
    // Blue needs both a current style set and a dark entry background. The cases put the limit
    // between 1F1F1F, still blue, and 202020, already plain. A value with a leading # or an empty
    // one counts as not dark.
    struct tsCase
    {
        int nStyleSet;
        const wchar_t* sBackground;
        // A reference, not a copy: it binds to sPlain or sBlue, which are declared before the
        // array and so outlive it.
        const std::string& sExpected;
    } aCases[] = {
        {-1, L"000000", sPlain}, {1, L"000000", sPlain},   {0, L"000000", sBlue},  {0, L"1F1F1F", sBlue},
        {0, L"202020", sPlain},  {0, L"#000000", sPlain}, {0, L"", sPlain},
    };
    for (const tsCase& c : aCases)
    {
        tcStatsDoc t;
        tcStyles* pStyles = AddStyles(&t.d.doc);
        // Style 4 belongs to the Entry type, whose background is the one that decides the link
        // colour.
        pStyles->FindElementStyleByID(4)->sColourB = c.sBackground;
        // AddStyles has left set 0 current, and the case's index now replaces it. With -1 or 1 the
        // black background just stored must have no effect.
        t.d.doc.SetCurrentStyleSet(c.nStyleSet);
        EXPECT_EQ(tGetLinkStyleCSS(&t.d.doc), c.sExpected) << c.nStyleSet << " " << wxString(c.sBackground);
    }
}

TEST_F(StatsPages, PlainTextShowsItsBlanksTabsAndLineBreaks)
{
    // A tab becomes four non-breaking spaces. Of a line end the carriage return stays and the line
    // feed turns into a break. The markup characters become entities, so stored text is shown and
    // not interpreted, and a null pointer gives an empty string.
    const std::pair<const wchar_t*, std::wstring> aCases[] = {
        {L"a  b", L"a&nbsp;&nbsp;b"},
        {L"\tx", L"&nbsp;&nbsp;&nbsp;&nbsp;x"},
        {L"1\r\n2", L"1\r<br>2"},
        {L"<a&b>", L"&lt;a&amp;b&gt;"},
        {nullptr, L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tPlainTextToHTML(c.first), c.second);
}

TEST_F(StatsPages, StylesheetLinkHasOneSlashBeforeItsFolderWhateverTheDataPathEnds)
{
    // The data path is global and the fixture's TearDown does not reset it, so the test keeps the
    // old value and puts it back itself.
    const wxString sOld = g_sDataPath;
    // With and without the final slash the link must come out the same. The blank in the folder
    // name checks that the path is written as a URL, with %20 in its place.
    for (const char* sPath : {"/tmp/quarn data/", "/tmp/quarn data"})
    {
        g_sDataPath = sPath;
        std::string sFixed, sDoc;
        StatsViewAppendPageHeader(sFixed);
        StatsViewAppendDocPageHeader(sDoc, nullptr);
        for (const std::string& s : {sFixed, sDoc})
            EXPECT_TRUE(Has(s, "<link href=\"file:///tmp/quarn%20data/Preview/stats.css\" rel=\"stylesheet\" "
                               "type=\"text/css\" >"))
                << s;
        // The white background rule belongs to the fixed header alone; the document header must
        // not contain it, even when it is given no document.
        EXPECT_TRUE(Has(sFixed, "body,p,td,table,tr,div{background-color:#FFFFFF;color:black;}"));
        EXPECT_FALSE(Has(sDoc, "body,p,td,table,tr,div{background-color:#FFFFFF"));
    }
    g_sDataPath = sOld;
}

// ---- List table ----------------------------------------------------------------

TEST_F(StatsPages, ListTableWithoutListsIsAnEmptyTable)
{
    qdoc::tcTestDoc d(true);
    tcStatsView view(&d.doc, nullptr);
    std::string s;
    StatsViewAppendList(&view, s, true);
    // The whole string is compared, so the anchor and the table frame must be there with no row or
    // placeholder text in between.
    EXPECT_EQ(s, "<br><a name=\"list\"></a><table border=0 cellspacing=0 cellpadding=1 "
                 "style=\"padding-right:1px;border:1px solid #808080\">\r\n</table>");
}

TEST_F(StatsPages, ListTableSumsSharedAttributesAndShowsUsesElsewhereOnlyInTheTotal)
{
    tcStatsDoc t;
    // Sense gets an attribute on the same list that the Entry attributes use, so the list's counts
    // have to be collected across element types.
    tcAttribute* pSenseAttr =
        qnode::AddAttr(t.pDTD->GetElementByID(5), 50, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, t.pList, L"kind");
    auto* pEmpty = new tcAttrList(L"Empty");
    pEmpty->SetID(8);
    t.pDTD->AddAttrListLoad(pEmpty);
    // Three uses of one list: noun on an English entry, item 1 (noun again) on an English Sense,
    // and verb on a French entry. The list's own row must therefore show 2 for the section and 3
    // for the document, the noun row 2, and the verb row 0 and 1.
    t.Entry(t.pEnglish, L"a")->SetAttributeS(t.pPOS, L"noun");
    t.Child(t.Entry(t.pEnglish, L"b"), 5)->SetAttributeListID(pSenseAttr, 1);
    t.Entry(t.pFrench, L"c")->SetAttributeS(t.pPOS, L"verb");
    const std::string s = MainPage(t, true);
    const size_t nList = s.find("<a name=\"list\"></a>");
    // The piece between the two anchors is the list table alone; the element table above it can
    // hold the same names.
    const std::string sList = s.substr(nList, s.find("<a name=\"pare\"></a>") - nList);
    EXPECT_TRUE(Has(sList, "<b>POS</b> [Entry::pos | Entry::tags | Sense::kind]")) << sList;
    const std::string sRow = RowOf(sList, "<b>POS</b>");
    // The second number in the link is the item: 0 stands for the list as a whole, 1 for noun and
    // 2 for verb.
    EXPECT_TRUE(Has(sRow, "href=\"vantor://FILTER_LIST_wqcmdsep_7,0/\""));
    EXPECT_TRUE(Has(sRow, "<font style=\"font-size:1em;\">2</font></td><td style=\"font-size:1em;border-bottom:1px "
                          "solid #808080;font-weight:bold\"><font style=\"font-size:1em;\">3</font>"))
        << sRow;
    // "verb" is used only in French: no filter link, but the total.
    const std::string sVerb = RowOf(sList, "</font>verb");
    EXPECT_FALSE(Has(sVerb, "FILTER_LIST_wqcmdsep_7,2/")) << sVerb;
    EXPECT_TRUE(Has(sVerb, ">0</font>"));
    // RowOf stops before the closing row tag. Appending it here ties the 1 to the row's last cell,
    // which is the total.
    EXPECT_TRUE(Has(sVerb + "</tr>", ">1</font></td></tr>")) << sVerb;
    EXPECT_TRUE(Has(RowOf(sList, "</font>noun"), "FILTER_LIST_wqcmdsep_7,1/"));
    // A list without items: its row only, sum 0.
    const std::string sEmpty = RowOf(sList, "<b>Empty</b>");
    EXPECT_TRUE(Has(sEmpty, "<b>Empty</b> []"));
    // The POS list has its own row and one for each of its two items; the list without items adds
    // a single one.
    EXPECT_EQ(Count(sList, "<tr>"), 3u + 1u);
}

TEST_F(StatsPages, OneSectionWritesNoTotalColumn)
{
    tcStatsDoc t(false);
    t.Entry(t.pEnglish, L"a")->SetAttributeS(t.pPOS, L"noun");
    const std::string s = MainPage(t, true, 0, false);
    // The caption comes from the same localisation lookup the page uses, so the check holds if its
    // wording changes.
    EXPECT_FALSE(Has(s, tToUTF8(tLocText("STATISTICS_TOTAL")) + ":</b>"));
    const std::string sList = s.substr(s.find("<a name=\"list\"></a>"), s.find("<a name=\"pare\"></a>") -
                                                                            s.find("<a name=\"list\"></a>"));
    // Label, filter and count only.
    EXPECT_EQ(Count(RowOf(sList, "<b>POS</b>"), "<td"), 3u);
    const std::string sPare = s.substr(s.find("<a name=\"pare\"></a>"));
    EXPECT_EQ(Count(RowOf(sPare, "name=\"par_4\""), "<td"), 3u);
}

// ---- Parent/child tables ----------------------------------------------------

TEST_F(StatsPages, ChildCountRowsOfferOnlyTheComparisonsThatMeanSomething)
{
    // Entry a has one TE and entry b has two, so the TE table under Entry gets two keys, 1 and 2.
    // Two are needed to tell the row of the highest count from a lower one.
    tcStatsDoc t;
    tcEntry* pOne = t.Entry(t.pEnglish, L"a");
    t.Child(pOne, 8);
    tcEntry* pTwo = t.Entry(t.pEnglish, L"b");
    t.Child(pTwo, 8);
    t.Child(pTwo, 8);
    // The only Sense sits in the French section, where it reaches the totals but not the English
    // counts.
    t.Child(t.Entry(t.pFrench, L"c"), 5);
    const std::string s = MainPage(t, true);
    const std::string sPare = s.substr(s.find("<a name=\"pare\"></a>"), s.find("<a name=\"pach\"></a>") -
                                                                             s.find("<a name=\"pare\"></a>"));
    // TE under Entry is declared "?": two of them are flagged, one is not.
    EXPECT_TRUE(Has(sPare, "</font>&nbsp;&nbsp;&nbsp;?</font>")) << sPare;
    EXPECT_TRUE(Has(sPare, "<span style=\"color:red\">(!)</span>Child count: 2"));
    EXPECT_FALSE(Has(sPare, "<span style=\"color:red\">(!)</span>Child count: 1"));
    // The last key has no "greater" links; key 1 has them.
    const std::string sTwo = RowOf(sPare, "Child count: 2");
    // The numbers in the link are parent type, child type, child count and comparison: 4,8,2,-1
    // asks about TE under Entry with the count 2. The comparison 0 is the equal one, as the zero
    // row further down shows.
    EXPECT_TRUE(Has(sTwo, "FILTER_CHILD_NUM_wqcmdsep_4,8,2,-1/"));
    EXPECT_FALSE(Has(sTwo, "FILTER_CHILD_NUM_wqcmdsep_4,8,2,1/"));
    // These three bytes are the greater-or-equal sign in UTF-8.
    EXPECT_FALSE(Has(sTwo, "\xE2\x89\xA5"));
    // RowOf takes the first match, and "Child count: 1" can stand under other child types as well.
    // Starting at the TE heading makes sure that the row found is the one for TE.
    const std::string sTEBlock = sPare.substr(sPare.find("<b>TE</b></font>&nbsp;&nbsp;&nbsp;?"));
    EXPECT_TRUE(Has(RowOf(sTEBlock, "Child count: 1"), "FILTER_CHILD_NUM_wqcmdsep_4,8,1,2/"));
    // TE never has children: its only row is for 0, with "(=)" alone.
    const std::string sTE = sPare.substr(sPare.find("name=\"par_8\""));
    const std::string sZero = RowOf(sTE, "Child count [Total]: 0");
    // With 0 as the only count there is nothing smaller or greater to compare with, so a single
    // link is left. Its child type 0 goes with the "[Total]" row, which covers children of every
    // type.
    EXPECT_EQ(Count(sZero, "<a href"), 1u) << sZero;
    EXPECT_TRUE(Has(sZero, "FILTER_CHILD_NUM_wqcmdsep_8,0,0,0/"));
    // Sense is declared under Entry but occurs only in French.
    const std::string sSense = RowOf(sPare, "-&gt;<font size=\"-1\" color=\"#");
    // The section has two entries and neither holds a Sense, which gives 0/2 although the French
    // entry has one.
    EXPECT_TRUE(Has(sPare, "(=0)</a></font></td><td style=\"font-size:1em;border-bottom:1px dotted #808080\"><font "
                           "size=\"-1\" style=\"font-size:1em\">0/2</font>"))
        << sPare;
}

TEST_F(StatsPages, UndeclaredChildIsMarkedAndEveryCountFlagged)
{
    tcStatsDoc t;
    // TE directly under Sense is declared; Sense under TE is not.
    tcNode* pTE = t.Child(t.Entry(t.pEnglish, L"a"), 8);
    t.Child(pTE, 5);
    const std::string s = MainPage(t, true);
    const std::string sTE = s.substr(s.find("name=\"par_8\""));
    // The mark directly before the font tag belongs to the child type's heading, not to a count
    // row; those are checked separately below.
    const std::string sBlock = RowOf(sTE, "<span style=\"color:red\">(!)</span><font");
    EXPECT_FALSE(sBlock.empty()) << sTE;
    EXPECT_FALSE(Has(sBlock, "&nbsp;&nbsp;&nbsp;*"));
    // A single child is enough for the mark here. Under a child declared with "?" the count 1
    // stays unmarked, but an undeclared child is wrong in any number.
    EXPECT_TRUE(Has(sTE, "<span style=\"color:red\">(!)</span>Child count: 1"));
    // The overview names TE as the parent of Sense.
    const std::string sPach = s.substr(s.find("<a name=\"pach\"></a>"));
    // The 1 is the number of Sense nodes found under a TE.
    EXPECT_TRUE(Has(sPach, "TE(1) ")) << sPach;
    // A type without parents, special children or children.
    EXPECT_EQ(Count(RowOf(sPach, ">Refs</font>"), ">&nbsp;</font>"), 3u) << RowOf(sPach, ">Refs</font>");
}

// ---- Main page -------------------------------------------------------------------

TEST_F(StatsPages, OnlyStructuralTypesGiveNoElementRows)
{
    qdoc::tcTestDoc d(true);
    tcDTD* pDTD = d.doc.GetDTD();
    // Takes away the three element types that the other tests work with (Entry, Sense and TE), so
    // that the element table has no rows of its own to show.
    for (unsigned id : {4u, 5u, 8u})
        pDTD->DeleteElement(pDTD->GetElementByID(id));
    tcLanguage* pSection = d.pRoot->AddLanguage(L"English", 0);
    tcStatsView view(&d.doc, nullptr);
    std::string s;
    // Called directly because MainPage needs a tcStatsDoc with its entries; here the section is
    // empty.
    StatsViewAppendMain(&view, s, false, false, pSection, pSection);
    // The expected text stops inside the attribute bracket and so leaves the number of attributes
    // open.
    EXPECT_TRUE(Has(s, "<b>Element [0/2] Attribute [0/")) << s;
    EXPECT_TRUE(Has(s, "[Text]"));
    EXPECT_TRUE(Has(s, "[CDATA]"));
    EXPECT_TRUE(Has(s, "Number of nodes (Total)"));
    // The PCDATA note and the details link must go with the element rows, while the text, CDATA
    // and node total rows above stay even at zero.
    EXPECT_FALSE(Has(s, "<sup>#</sup> = PCDATA"));
    EXPECT_FALSE(Has(s, "SHOW_DETAILS_wqcmdsep_4/"));
}

TEST_F(StatsPages, ElementPageLeavesOutTheFullParts)
{
    tcStatsDoc t;
    t.Entry(t.pEnglish, L"a")->SetAttributeS(t.pPOS, L"noun");
    const std::string s = MainPage(t, false);
    EXPECT_TRUE(Has(s, "<div><a href=\"vantor://STATS_SAVE/\">SAVE</a></div>"));
    // With the schema order current, the link offers the other one, 1.
    EXPECT_TRUE(Has(s, "href=\"vantor://STATS_wqcmdsep_1/\""));
    for (const char* sPart : {"href=\"#elem\"", "FILTER_ATTRIBUTE_", "Parent-&gt;Child</a>]", "name=\"list\"",
                              "name=\"pare\"", "name=\"pach\""})
        EXPECT_FALSE(Has(s, sPart)) << sPart;
    // The same document gives the full page, which shows that the parts above are left out by the
    // page type and not for want of data. Its sort link goes to STATS_EXTENDED, so changing the
    // order stays on the full page.
    const std::string sFull = MainPage(t, true);
    for (const char* sPart : {"href=\"#elem\"", "FILTER_ATTRIBUTE_wqcmdsep_4,20/", "href=\"#par_4\"",
                              "href=\"vantor://STATS_EXTENDED_wqcmdsep_1/\""})
        EXPECT_TRUE(Has(sFull, sPart)) << sPart;
}

TEST_F(StatsPages, SortByCountOrdersRowsByTotalAndOffersTheSwitchBack)
{
    tcStatsDoc t;
    tcEntry* pEntry = t.Entry(t.pEnglish, L"a");
    // Every pass puts a TE inside a new Sense, and the line after the loop adds one directly under
    // the entry. The counts 1, 3 and 4 thus run against the type order 4, 5, 8, and sorting by
    // count has to reverse it.
    for (int i = 0; i < 3; ++i)
        t.Child(t.Child(pEntry, 5), 8);
    t.Child(pEntry, 8);
    const std::string sSorted = MainPage(t, false, 1);
    EXPECT_TRUE(Has(sSorted, "href=\"vantor://STATS_wqcmdsep_0/\""));
    // TE (4) before Sense (3) before Entry (1).
    const size_t nTE = sSorted.find("SHOW_DETAILS_wqcmdsep_8/");
    const size_t nSense = sSorted.find("SHOW_DETAILS_wqcmdsep_5/");
    const size_t nEntry = sSorted.find("SHOW_DETAILS_wqcmdsep_4/");
    EXPECT_LT(nTE, nSense);
    EXPECT_LT(nSense, nEntry);
    const std::string sSchema = MainPage(t, false, 0);
    // With sort 0 the rows go back to schema order, Entry first, whatever the counts are.
    EXPECT_LT(sSchema.find("SHOW_DETAILS_wqcmdsep_4/"), sSchema.find("SHOW_DETAILS_wqcmdsep_8/"));
}

TEST_F(StatsPages, EntryRowHasNoFilterNorPatternLinks)
{
    tcStatsDoc t;
    t.Child(t.Entry(t.pEnglish, L"a"), 8);
    const std::string s = MainPage(t, true);
    // Entry loses just the filter and the sibling pattern link and keeps its details link. TE has
    // all three, so it serves as the comparison.
    EXPECT_FALSE(Has(s, "FILTER_ELEMENT_wqcmdsep_4/"));
    EXPECT_FALSE(Has(s, "SHOW_SIBLING_PATTERNS_wqcmdsep_4/"));
    EXPECT_TRUE(Has(s, "SHOW_DETAILS_wqcmdsep_4/"));
    EXPECT_TRUE(Has(s, "FILTER_ELEMENT_wqcmdsep_8/"));
    EXPECT_TRUE(Has(s, "SHOW_SIBLING_PATTERNS_wqcmdsep_8/"));
    // Sense occurs nowhere: italic, italic bold total, no links.
    const std::string sSense = RowOf(s, "<i><b>Sense</b>");
    EXPECT_TRUE(Has(sSense, "<i><b>0</b></i>")) << sSense;
    EXPECT_FALSE(Has(sSense, "SHOW_DETAILS"));
}

TEST_F(StatsPages, NearBlackOnBlackRowsAreGreyAndMalformedColoursEmpty)
{
    tcStatsDoc t;
    t.Child(t.Entry(t.pEnglish, L"a"), 8);
    tcStyles* pStyles = AddStyles(&t.d.doc);
    // Black behind the entry is what makes dark text unreadable; the TE colour below is close to
    // it and must be replaced by grey.
    pStyles->FindElementStyleByID(4)->sColourB = L"000000";
    // Style colours are looked up in the current document's schema.
    g_App.AppSetDoc(&t.d.doc);
    pStyles->FindElementStyleByID(8)->sColourF = L"101010";
    // Not a colour, and its quote would end the attribute it is written into. The page must write
    // the # with nothing after it, as the last check of this test expects.
    pStyles->FindElementStyleByID(5)->sColourF = L"\"><x1y";
    const std::string s = MainPage(t, true);
    EXPECT_TRUE(Has(RowOf(s, "<b>TE</b>"), "color=\"#808080\"")) << RowOf(s, "<b>TE</b>");
    EXPECT_FALSE(Has(s, "\"><x1y"));
    EXPECT_TRUE(Has(s, "<font size=\"-1\" color=\"#\"><b>Sense</b></font>"));
}

TEST_F(StatsPages, ReferenceRowsCoverEveryTypeAndZeroReferences)
{
    tcStatsDoc t;
    const int nSyn = t.pDTD->AddNewRefType(L"syn");
    t.pDTD->AddNewRefType(L"ant");
    tcEntry* pEntry = t.Entry(t.pEnglish, L"a");
    // A node of type 30 without any reference, so that the row for zero references has something
    // to count.
    t.Child(pEntry, 30);
    // The cast relies on type 30 being allocated as tcReferences. The entry refers to the first
    // one by its ID, with the type syn.
    static_cast<tcReferences*>(t.Child(t.Entry(t.pEnglish, L"b"), 30))
        ->AddRefEntry(pEntry->GetID(), static_cast<unsigned>(nSyn));
    const std::string s = MainPage(t, true);
    // Type 0 was not added here, yet it gets a row next to the two new ones.
    EXPECT_TRUE(Has(s, "reftype=- (id=0)"));
    EXPECT_TRUE(Has(s, "reftype=syn (id=" + std::to_string(nSyn) + ")"));
    EXPECT_TRUE(Has(s, "reftype=ant (id="));
    // Only a type in use gets a filter link: syn occurs once, while ant has a row but nothing to
    // filter for.
    EXPECT_TRUE(Has(RowOf(s, "reftype=syn"), "vantor://FILTER_REFTYPE/" + std::to_string(nSyn)));
    EXPECT_FALSE(Has(RowOf(s, "reftype=ant"), "FILTER_REFTYPE"));
    const std::string sZero = RowOf(s, "numrefs=0");
    // Fewer than zero references cannot occur, so the less-than link is missing here. The zero row
    // has three links where the row for one reference has five.
    EXPECT_EQ(Count(sZero, "<a href"), 3u) << sZero;
    EXPECT_FALSE(Has(sZero, "(&lt;)"));
    EXPECT_EQ(Count(RowOf(s, "numrefs=1"), "<a href"), 5u);
}

TEST_F(StatsPages, NameWithAQuoteStaysInsideItsAttribute)
{
    tcStatsDoc t;
    // The name mixes a double quote, an apostrophe and angle brackets, because each has to be
    // handled differently in an attribute and in text.
    t.pDTD->GetElementByID(8)->SetName(L"T\"E' <x>");
    t.Child(t.Entry(t.pEnglish, L"a"), 8);
    const std::string s = MainPage(t, true);
    // Escaped twice over: the text escaper first, the attribute escaper on top.
    EXPECT_TRUE(Has(s, "title=\"Show instances of the element &#39;T&quot;E&#39; &amp;lt;x&amp;gt;&#39;\"") ||
                Has(s, "title=\"Show instances of the element &#39;T&quot;E&#39; &lt;x&gt;&#39;\""))
        << RowOf(s, "FILTER_ELEMENT_wqcmdsep_8");
    EXPECT_FALSE(Has(s, "element 'T\"E"));
    // In running text the quotes may stay as they are; just the angle brackets have to become
    // entities.
    EXPECT_TRUE(Has(s, "<b>T\"E' &lt;x&gt;</b>"));
}

TEST_F(StatsPages, ParseErrorRowsFollowWhereTheErrorsAre)
{
    struct tsCase
    {
        // The row appears if there is an error anywhere in the document, but its filter link needs
        // one in the shown section. An error in French alone therefore gives the row without the
        // link.
        bool bInEnglish, bInFrench;
        bool bRow, bFilter;
    } aCases[] = {{false, false, false, false}, {false, true, true, false}, {true, true, true, true}};
    for (const tsCase& c : aCases)
    {
        // A new document for every case keeps the errors of one from being counted in the next.
        tcStatsDoc t;
        // Puts an error node of type 3 under a new entry of the given section. The 3 returns in
        // the breakdown link checked below.
        auto AddError = [&](tcLanguage* pSection) {
            auto* pError = static_cast<tcErrorNode*>(t.d.doc.AllocateErrorNode());
            pError->SetErrorType(3);
            t.Entry(pSection, L"x")->AddChildLast(pError);
        };
        if (c.bInEnglish)
            AddError(t.pEnglish);
        if (c.bInFrench)
            AddError(t.pFrench);
        const std::string s = MainPage(t, false);
        EXPECT_EQ(Has(s, "[parse_error]"), c.bRow);
        // Type 0 in the link covers errors of all types, in contrast to the 3 of the breakdown.
        EXPECT_EQ(Has(s, "FILTER_PARSEERRORTYPE_wqcmdsep_0/"), c.bFilter);
        // The breakdown by type covers the section's own errors.
        EXPECT_EQ(Has(s, "FILTER_PARSEERRORTYPE_wqcmdsep_3/"), c.bInEnglish);
    }
}
