// The main statistics page: the element table with its breakdowns.
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsTablesCommon.h"
#include "statistics/vkStatsView.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"

#include <wx/colour.h>

#include <algorithm>

using namespace qstats;

// Builds the main statistics page: a table with rows for text, CDATA and parse errors, then the
// schema's elements with their counts, links and, in the full form, attribute and reference
// breakdowns. StatsViewAppendMain drives it: it writes the top of the page, lets tcMainPage print
// the heading, runs statsCalc into the view, sorts the records if asked and then prints the rows
// from them. The view's m_Stats and m_aElementStats are the shared state, so the row methods must
// come after statsCalc. In the full form the list and parent/child tables follow and read the same
// results.
int tCountElementTypes(tcDTD* pDTD, bool bAll)
{
    int n = 0;
    // A null schema ends the loop at once and gives 0. Without bAll the elements with IDs 1 and 2
    // are left out, as in ElementRows; a schema of 12 elements that has both shows as 10/12 in the
    // heading.
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
        if (tcElement* pElement = pDTD->GetElement(static_cast<int>(i)))
            if (bAll || (pElement->GetID() != 1 && pElement->GetID() != 2))
                ++n;
    return n;
}

// Adds up the attributes element by element, so three elements with four attributes each give 12.
// bAll works as in tCountElementTypes.
int tCountAttributeDefinitions(tcDTD* pDTD, bool bAll)
{
    int n = 0;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
        if (tcElement* pElement = pDTD->GetElement(static_cast<int>(i)))
            if (bAll || (pElement->GetID() != 1 && pElement->GetID() != 2))
                n += static_cast<int>(pElement->GetNumAttributes());
    return n;
}

// Equal totals compare false both ways, as the sort requires, and std::stable_sort then leaves
// them in their earlier order. The document total is compared, so the order does not depend on the
// section shown.
bool tCompareElementStatsByTotal(const tsElementStats& a, const tsElementStats& b)
{
    return a.nCountAll > b.nCountAll;
}

namespace
{
// Takes long long so that int and 32-bit unsigned values both print unchanged.
std::string N(long long n) { return std::to_string(n); }

// Looks up a second name for the element through the document's controller. A gap at any step, or
// an element without an entry, gives an empty string, and the row then omits the parentheses.
std::wstring AlternativeName(tcDocument* pDoc, tcElement* pElement)
{
    CController* pController = tController();
    CDocController* pDocController = pController && pDoc ? pController->GetDocController(pDoc) : nullptr;
    tcDocDTDInfo* pInfo = pDocController ? pDocController->m_DocInfo.m_pDTDInfo : nullptr;
    if (!pInfo)
        return std::wstring();
    auto it = pInfo->m_ElementNames.find(pElement);
    return it == pInfo->m_ElementNames.end() ? std::wstring() : it->second;
}

// Black on near-black or white on near-white would be unreadable.
std::string ReadableRowColour(const std::string& sColour, const std::string& sBackground)
{
    // The check needs two six-digit colours. With anything else, such as the empty colour of a
    // document without styles, the row's colour is returned unchanged.
    if (sColour.size() != 6 || sBackground.size() != 6)
        return sColour;
    const wxColour a = HexToColour(sColour);
    const wxColour b = HexToColour(sBackground);
    const int aC[6] = {a.Red(), a.Green(), a.Blue(), b.Red(), b.Green(), b.Blue()};
    // The channels of both colours are tested together: 101010 on 000000 has none above 31 and
    // turns into 808080, while 101010 on FFFFFF keeps its colour.
    const bool bDark = std::all_of(aC, aC + 6, [](int c) { return c <= 31; });
    const bool bLight = std::all_of(aC, aC + 6, [](int c) { return c >= 223; });
    return bDark || bLight ? std::string("808080") : sColour;
}

// Prints the rows of the element table into the caller's string; the table's opening and closing
// tags are left to the caller. The methods set the styles in m_Row before they print, and a style
// stays in force until it is changed, so moving a Row call can alter its look. Heading needs no
// results, while SpecialRows, ElementRows and Summary read those in the view.
class tcMainPage
{
public:
    tcMainPage(tcStatsView* pView, std::string& sPage, bool bFull, bool bSeveral)
        : m_pView(pView), m_sPage(sPage), m_bFull(bFull), m_bSeveral(bSeveral), m_pDoc(pView->m_pDoc),
          m_pStyles(CurrentStyles(m_pDoc)), m_sFilter(tStatsLocText8("STATISTICS_FILTER"))
    {
    }

    void Heading()
    {
        tcDTD* pDTD = m_pDoc->GetDTD();
        m_Row.m_sCell = " style=\"border-top:1px solid gray; border-bottom:1px solid gray;font-weight:bold;"
                        "font-size:1.1em\"";
        m_Row.m_sFont.clear();
        const std::string sCount = "<b>" + tStatsLocText8("STATISTICS_COUNT") + "</b>";
        // The link carries the state to switch to: 0 while the view sorts by count, otherwise 1.
        const std::string sSwitch = m_pView->m_nSortByCount == 1 ? "0" : "1";
        Row("<b>" + tStatsLocText8("STATISTICS_ELEMENT") + " [" + N(tCountElementTypes(pDTD, false)) + "/" +
                N(tCountElementTypes(pDTD, true)) + "] " + tStatsLocText8("STYLE_ATTRIBUTE") + " [" +
                N(tCountAttributeDefinitions(pDTD, false)) + "/" + N(tCountAttributeDefinitions(pDTD, true)) +
                "]&nbsp;&nbsp;</b>",
            "&nbsp;",
            Link(std::string(m_bFull ? "vantor://STATS_EXTENDED_wqcmdsep_" : "vantor://STATS_wqcmdsep_") + sSwitch +
                     "/",
                 sCount),
            "<b>" + tStatsLocText8("STATISTICS_TOTAL") + ":</b>",
            "<b>(" + Link("vantor://SHOW_DETAILS_wqcmdsep_-1/", "Details") + "|" +
                Link("vantor://SHOW_VALUES_wqcmdsep_0,0/", "Values") + "|" +
                Link("vantor://SHOW_CHARACTERS_wqcmdsep_0,0/", "Chars") + ")</b>");
    }

    void SpecialRows()
    {
        const tsStatsData& s = m_pView->m_Stats;
        m_Row.m_sCell = " style=\"border-bottom:1px dotted #808080\"";
        m_Row.m_sFont = " size=\"-1\" style=\"font-size:1em\"";
        Row("[" + tStatsLocText8("TEXTNODE") + "]", "&nbsp;", N(s.nText), N(s.nTextAll), "&nbsp;");
        Row("[" + tStatsLocText8("cdata") + "]", "&nbsp;", N(s.nCDATA), N(s.nCDATAAll), "&nbsp;");
        vkLog(L"PREVIEW: STATS: tcErrorNode count");
        // Tests the document total, so errors outside the subject still show: nError 0 with
        // nErrorAll 5 prints 0 and 5, without a filter link.
        if (s.nErrorAll != 0)
        {
            m_Row.m_sFont = " size=\"-1\" color=\"#FF0000\" style=\"font-size:1em;color:red\"";
            Row("[" + tStatsText8(L"parse_error") + "]",
                s.nError != 0 ? Link("vantor://FILTER_PARSEERRORTYPE_wqcmdsep_0/", m_sFilter) : std::string("&nbsp;"),
                N(s.nError), N(s.nErrorAll), "&nbsp;");
        }
        vkLog(L"PREVIEW: STATS: tcErrorNode error type count breakdown");
        // The filter link takes the type's number where the row above passes 0. ErrorTypes holds
        // one count per type, so the total column stays blank.
        for (const auto& type : s.ErrorTypes)
        {
            m_Row.m_sFont = " size=\"-1\" style=\"font-size:0.9em;color:red\"";
            Row("[" + tStatsText8(tGetErrorText(static_cast<int>(type.first)).c_str()) + "]",
                Link("vantor://FILTER_PARSEERRORTYPE_wqcmdsep_" + N(type.first) + "/", m_sFilter), N(type.second),
                "&nbsp;", "&nbsp;");
        }
    }

    // Walks the records in their current order, sorted or not, and passes over IDs 1 and 2. In the
    // full form an element's reference rows and attribute rows follow directly beneath it.
    void ElementRows()
    {
        const std::string sBackground = tStatsColour(m_pStyles ? tGetColourB(m_pStyles) : std::string());
        for (tsElementStats& R : m_pView->m_aElementStats)
        {
            tcElement* pElement = R.pElement;
            if (!pElement || pElement->GetID() == 1 || pElement->GetID() == 2)
                continue;
            const unsigned uID = pElement->GetID();
            const std::string sID = N(uID);
            const std::string sColour = ReadableRowColour(ElementColour(m_pStyles, pElement), sBackground);
            // Italics mark an element that the subject lacks. It may still occur elsewhere in the
            // document, which the total column shows.
            const bool bZero = R.nCount == 0;
            const char* sI = bZero ? "<i>" : "";
            const char* sIEnd = bZero ? "</i>" : "";
            const std::wstring sName = Name(pElement);
            const std::wstring sAlternative = AlternativeName(m_pDoc, pElement);
            const bool bText = CarriesText(pElement);
            // Remembers whether some row bore the # mark, so that Summary, which must run later,
            // explains the mark just when it was used.
            m_bLegend = m_bLegend || bText;
            std::string sDetails = "&nbsp;";
            // Checks both counts, so an element found in the document but not in the subject keeps
            // its links. One found nowhere gets a blank cell.
            if (R.nCount != 0 || R.nCountAll != 0)
            {
                sDetails = "<span style=\"font-size:0.8em\">[" +
                           Link("vantor://SHOW_DETAILS_wqcmdsep_" + sID + "/", "Details");
                // ID 4 keeps the Details link but gets neither these links nor the filter link of
                // the row below.
                if (uID != 4)
                    sDetails += "|" + Link("vantor://SHOW_SIBLING_PATTERNS_wqcmdsep_" + sID + "/", "Sibling Patterns") +
                                "|" + Link("vantor://SHOW_CHILD_VALUES_wqcmdsep_" + sID + "/", "Child Values") + "|" +
                                Link("vantor://FILTERED_SHOW_CHILD_VALUES_wqcmdsep_" + sID + "/",
                                     "Child Values (Filtered)");
                // The target, par_ plus the element's ID, is written by
                // StatsViewAppendParentChild, which runs for the full page alone. The two
                // spellings must agree.
                if (m_bFull)
                    sDetails += " | " + Link("#par_" + sID, "Parent-&gt;Child");
                sDetails += "]</span>";
            }
            m_Row.m_sFont = " size=\"-1\" color=\"#" + sColour + "\" style=\"font-size:1em\"";
            Row(std::string(sI) + "<b>" + tStatsText8(sName.c_str()) + "</b>" +
                    (sAlternative.empty() ? std::string() : " (" + tStatsText8(sAlternative.c_str()) + ")") +
                    (bText ? "<sup>#</sup>" : "") + sIEnd,
                R.nCount != 0 && uID != 4
                    ? TitledLink("vantor://FILTER_ELEMENT_wqcmdsep_" + sID + "/",
                                 L"Show instances of the element '" + sName + L"'", m_sFilter)
                    : std::string("&nbsp;"),
                std::string(sI) + "<b>" + N(R.nCount) + "</b>" + sIEnd,
                R.nCountAll == 0 ? std::string("<i><b>0</b></i>") : "<b>" + N(R.nCountAll) + "</b>", sDetails);
            if (!m_bFull)
                continue;
            if (pElement->GetClass() == NODE_REFERENCES)
                ReferenceRows(sColour);
            AttributeRows(R);
        }
    }

    // Prints the node totals of the scope and of the document, which statsCalc stored in the view.
    // With a single section just the first is visible, since Row drops the fourth cell.
    void Summary()
    {
        m_Row.m_sFont = " style=\"font-size:1.2em;font-weight:bold\"";
        Row(tStatsLocText8("STATISTICS_NUM_ELEMENTS") + " (" + tStatsLocText8("STATISTICS_TOTAL") + ")", "&nbsp;",
            tToUTF8(tCommafyInt(m_pView->m_nScopeNodes).ToStdWstring()),
            tToUTF8(tCommafyInt(m_pView->m_nDocNodes).ToStdWstring()), "&nbsp;");
        if (m_bLegend)
        {
            m_Row.m_sFont = " size=\"-1\" style=\"font-size:1em\"";
            Row("<sup>#</sup> = PCDATA", "&nbsp;", "&nbsp;", "&nbsp;", "&nbsp;");
        }
    }

private:
    // Drops s4, the document total, when there is a single section, which gives four cells instead
    // of five. A row written past this method could break the table's columns.
    void Row(const std::string& s1, const std::string& s2, const std::string& s3, const std::string& s4,
             const std::string& s5)
    {
        if (m_bSeveral)
            m_Row.Row(m_sPage, {s1, s2, s3, s4, s5});
        else
            m_Row.Row(m_sPage, {s1, s2, s3, s5});
    }

    // The counts come from m_Stats and not from the element's own record. The rows list the
    // reference types, then the numbers of references, then the entries of RefSenses.
    void ReferenceRows(const std::string& sColour)
    {
        const tsStatsData& s = m_pView->m_Stats;
        tcDTD* pDTD = m_pDoc->GetDTD();
        m_Row.m_sCell = " style=\"border-bottom:1px dotted #808080\"";
        m_Row.m_sFont = " size=\"-1\" color=\"#" + sColour + "\" style=\"font-size:0.9em\"";
        for (const auto& type : s.RefTypes)
        {
            // ID 0 skips the lookup and is shown as "-", as is an ID without a type or a type
            // without a name.
            tcRefType* pType = type.first != 0 ? pDTD->GetCrossRefTypeByID(static_cast<int>(type.first)) : nullptr;
            const std::wstring sName = pType && pType->GetName() ? pType->GetName() : L"-";
            auto itAll = s.RefTypesAll.find(type.first);
            Row(std::string(kIndent5) + "reftype=" + tStatsText8(sName.c_str()) + " (id=" + N(type.first) + ")",
                type.second != 0 ? Link("vantor://FILTER_REFTYPE/" + N(type.first), m_sFilter) : std::string("&nbsp;"),
                N(type.second), N(itAll == s.RefTypesAll.end() ? 0 : itAll->second), "&nbsp;");
        }
        for (const auto& refs : s.RefCounts)
        {
            // The first number in these links is the comparison: -2 less than, -1 at most, 0
            // equal, 1 at least, 2 greater than. The second is the count. For a count of 0 the two
            // downward links are left out, since nothing can have fewer references than none.
            const std::string sN = N(refs.first);
            std::string sLinks;
            if (refs.first != 0)
                sLinks += Link("vantor://FILTER_NUMREFSCOUNT/-2," + sN, "(&lt;)") + " " +
                          Link("vantor://FILTER_NUMREFSCOUNT/-1," + sN, "(&lt;=)") + " ";
            sLinks += Link("vantor://FILTER_NUMREFSCOUNT/0," + sN, m_sFilter + "(=)") + " " +
                      Link("vantor://FILTER_NUMREFSCOUNT/1," + sN, "(&gt;=)") + " " +
                      Link("vantor://FILTER_NUMREFSCOUNT/2," + sN, "(&gt;)");
            Row(std::string(kIndent5) + "numrefs=" + sN, sLinks, N(refs.second), "&nbsp;", "&nbsp;");
        }
        for (const auto& senses : s.RefSenses)
            Row(std::string(kIndent5) + "numrefsenses=" + N(static_cast<long long>(senses.first)), "",
                N(static_cast<long long>(senses.second)), "&nbsp;", "&nbsp;");
    }

    // Pairs attribute a of the schema with record a of R.aAttr, so both must be in the same order.
    // The loop stops at the shorter of the two.
    void AttributeRows(const tsElementStats& R)
    {
        tcElement* pElement = R.pElement;
        const std::string sID = N(pElement->GetID());
        for (size_t a = 0; a < pElement->GetNumAttributes() && a < R.aAttr.size(); ++a)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            if (!pAttr)
                continue;
            const tsAttributeStats& A = R.aAttr[a];
            const std::string sAID = N(pAttr->GetID());
            const std::string sColour =
                m_pStyles ? tStatsColour(GetStyleColour(m_pStyles, static_cast<int>(pElement->GetID()),
                                                        static_cast<int>(pAttr->GetID()), "909090", true))
                          : std::string();
            std::string sBackground;
            if (m_pStyles)
                if (tcStyleAttribute* pStyle = m_pStyles->FindAttributeStyle(pElement, pAttr))
                    sBackground = tStatsColour(tToUTF8(pStyle->GetColourB() ? pStyle->GetColourB() : L""));
            // Built anew for each attribute, so that one attribute's background does not carry
            // over to the next.
            m_Row.m_sCell = " style=\"border-bottom:1px dotted #808080" +
                            (sBackground.empty() ? std::string() : ";background-color:#" + sBackground) + "\"";
            m_Row.m_sFont = " size=\"-1\" color=\"#" + sColour + "\" style=\"font-size:0.9em\"";
            const bool bZero = A.nCount == 0;
            const std::string sI = bZero ? "<i>" : "";
            const std::string sIEnd = bZero ? "</i>" : "";
            const std::wstring sElement = Name(pElement);
            const std::wstring sAttr = Name(pAttr);
            Row(std::string(kIndent5) + sI + tStatsText8(sAttr.c_str()) + ": " + sIEnd,
                TitledLink("vantor://FILTER_ATTRIBUTE_wqcmdsep_" + sID + "," + sAID + "/",
                           L"Show instances of the element '" + sElement + L"' where the attribute '" + sAttr +
                               L"' contains a value",
                           m_sFilter),
                sI + N(A.nCount) + sIEnd, A.nCountAll == 0 ? std::string("<i>0</i>") : N(A.nCountAll),
                "<span style=\"font-size:0.8em\">(" +
                    TitledLink("vantor://SHOW_VALUES_wqcmdsep_" + sID + "," + sAID + "/",
                               L"Show all occurring values of attribute '" + sElement + L"::" + sAttr + L"'",
                               "Values") +
                    "|" + Link("vantor://SHOW_CHARACTERS_wqcmdsep_" + sID + "," + sAID + "/", "Chars") + ")</span>");
            tcAttrList* pList = pAttr->GetList();
            const teType eType = pAttr->GetType();
            // Item rows follow when the attribute has values in the subject and a list type. The
            // test takes ATTR_LIST to ATTR_LISTNS as one unbroken run, so a type inserted between
            // them in teType would be treated as a list too.
            if (A.nCount == 0 || !pList || eType < ATTR_LIST || eType > ATTR_LISTNS)
                continue;
            m_Row.m_sFont = " style=\"font-size:0.8em\" color=\"#" + sColour + "\"";
            // c is the subject's count and o the count outside it. The rows print c and c + o, so
            // 3 and 4 appear as 3 and 7.
            auto Value = [&](int nID, int& c, int& o) {
                c = LSValue(A.ItemCounts, nID);
                o = LSValue(A.ItemCountsOther, nID);
            };
            int c = 0, o = 0;
            Value(0, c, o);
            // Key 0 is printed as a dash ahead of the list's items, without a filter link, and
            // just when one of its counts is above 0. The items below get their row even at 0.
            if (c > 0 || o > 0)
                Row(std::string(kIndent10) + (c == 0 ? "<i>" : "") + "- " + (c == 0 ? "</i>" : ""), "&nbsp;",
                    (c == 0 ? "<i>" : "") + N(c) + (c == 0 ? "</i>" : ""), N(c + o), "&nbsp;");
            for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            {
                const int nItem = static_cast<int>(pList->GetItemID(i));
                Value(nItem, c, o);
                const char* sOpen = c == 0 ? "<i>" : "";
                const char* sClose = c == 0 ? "</i>" : "";
                Row(std::string(kIndent10) + sOpen + "&bull; " + tStatsText8(pList->GetItemText(i)) + " " + sClose,
                    c > 0 || o > 0 ? Link("vantor://FILTER_LIST_ITEM_wqcmdsep_" + sID + "," + sAID + "," + N(nItem) +
                                              "/",
                                          m_sFilter)
                                   : std::string("&nbsp;"),
                    sOpen + N(c) + sClose, N(c + o), "&nbsp;");
            }
            // The key goes both into the brackets and into the filter link: a key of 2 reads [2]
            // and asks the filter for 2.
            for (const auto& selected : A.SelectedCounts)
                Row(std::string(kIndent10) + tStatsLocText8("STATISTICS_COUNT") + "[" + N(selected.first) + "]",
                    Link("vantor://FILTER_NUM_LIST_ITEMS_COUNT_wqcmdsep_" + sID + "," + sAID + "," +
                             N(selected.first) + "/",
                         m_sFilter),
                    N(selected.second), "&nbsp;", "&nbsp;");
        }
    }

    tcStatsView* m_pView;
    // Refers to the caller's string, which must outlive this object. StatsViewAppendMain appends
    // to the same string between the calls.
    std::string& m_sPage;
    const bool m_bFull;
    const bool m_bSeveral;
    // Must stay declared before m_pStyles: members are initialised in declaration order, and
    // m_pStyles is built from this one.
    tcDocument* m_pDoc;
    tcStyles* m_pStyles;
    const std::string m_sFilter;
    tcRowWriter m_Row;
    bool m_bLegend = false;
};
} // namespace

// Appends nothing without a view or a document. Each run replaces the results held in the view, so
// whatever reads them later sees the subject of the latest call.
void StatsViewAppendMain(tcStatsView* pView, std::string& sPage, bool bFull, bool bSeveralSections,
                         tcNode* pSubject, tcNode* pSection)
{
    tcDebugInfo debug("StatsViewAppendMain");
    if (!pView || !pView->m_pDoc)
        return;
    tcDocument* pDoc = pView->m_pDoc;
    tStatsCommandBarHTML(sPage);
    // The links jump to anchors on the same page: elem is set just below, and list, pare and pach
    // by the three functions called at the end.
    if (bFull)
        sPage += "<br>[ <a class=\"tCmdSub\" href=\"#elem\">ELEMENTS</a> | <a class=\"tCmdSub\" "
                 "href=\"#list\">LISTS</a> | <a class=\"tCmdSub\" href=\"#pare\">PARENT-&gt;CHILD</a> (<a "
                 "class=\"tCmdSub\" href=\"#pach\">Overview</a>) ]";
    sPage += "<div><a href=\"vantor://STATS_SAVE/\">SAVE</a></div><a name=\"elem\"></a>"
             "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid navy;\">\r\n";
    // Can be built before the run, because it keeps the view's pointer and reads the results when
    // its row methods are called.
    tcMainPage page(pView, sPage, bFull, bSeveralSections);
    page.Heading();

    pView->ClearResults();
    statsCalc(pDoc->GetDictionary(), pSubject, pSection, &pView->m_Stats, &pView->m_aElementStats, bFull,
              &pView->m_nScopeNodes, &pView->m_nDocNodes);
    // Reorders the records but not the aChild lists inside them. Without the flag the order of the
    // run remains.
    if (pView->m_nSortByCount == 1)
        std::stable_sort(pView->m_aElementStats.begin(), pView->m_aElementStats.end(), tCompareElementStatsByTotal);

    page.SpecialRows();
    page.ElementRows();
    page.Summary();
    sPage += "</table>";
    // The element table has to be closed by now, since each of these functions opens a table of
    // its own.
    if (bFull)
    {
        StatsViewAppendList(pView, sPage, bSeveralSections);
        StatsViewAppendParentChild(pView, sPage, bSeveralSections);
        AppendParentAndChildStatistics(pView, sPage);
    }
}
