// The list table and the two parent/child tables of the full statistics page.
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsTablesCommon.h"
#include "statistics/vkStatsView.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"

#include <map>

namespace qstats
{
// Prints the closing tables of the full statistics page from the records of the last run: how
// often list items are used, which elements occur as children of which, and a short overview of
// parents and children. The qstats helpers at the top build rows, links, names and colours, and
// the main page uses them too. statsCalc must have filled the view's m_aElementStats first. Those
// records may have been sorted since, so the parent/child tables find an element's index in aChild
// with ComputedPositions.
void tcRowWriter::Row(std::string& sPage, const std::vector<std::string>& asCells) const
{
    for (size_t i = 0; i < asCells.size(); ++i)
    {
        // A cell after the first begins by closing the one before it, and the end of the row
        // closes the last. The texts are written as they stand, so they must already be HTML.
        sPage += i == 0 ? "<tr><td" : "</font></td><td";
        sPage += m_sCell;
        sPage += "><font";
        sPage += m_sFont;
        sPage += ">";
        sPage += asCells[i];
    }
    sPage += "</font></td></tr>";
}

// Escapes neither argument. Callers pass entities and nested markup as the text, so plain text has
// to go through tStatsText8 first.
std::string Link(const std::string& sHref, const std::string& sText)
{
    return "<a href=\"" + sHref + "\">" + sText + "</a>";
}

// Escapes the title alone, into which callers put element and attribute names. The address and the
// text are written as in Link.
std::string TitledLink(const std::string& sHref, const std::wstring& sTitle, const std::string& sText)
{
    return "<a href=\"" + sHref + "\" title=\"" + tStatsAttr8(sTitle) + "\">" + sText + "</a>";
}

// A null element or a null name gives an empty string, so callers can join names without a check.
std::wstring Name(const tcElement* pElement)
{
    return pElement && pElement->GetName() ? std::wstring(pElement->GetName()) : std::wstring();
}

std::wstring Name(const tcAttribute* pAttr)
{
    return pAttr && pAttr->GetName() ? std::wstring(pAttr->GetName()) : std::wstring();
}

// Gives null when there is no document or when the current index lies outside the style sets.
// Callers must expect that; ElementColour answers it with an empty colour.
tcStyles* CurrentStyles(tcDocument* pDoc)
{
    if (!pDoc)
        return nullptr;
    const int n = pDoc->GetCurrentStyleSet();
    return n >= 0 && n < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n) : nullptr;
}

// Passes -1 where the attribute rows of the main page pass an attribute ID, since the element's
// own colour is wanted.
std::string ElementColour(tcStyles* pStyles, const tcElement* pElement)
{
    if (!pStyles || !pElement)
        return std::string();
    return tStatsColour(GetStyleColour(pStyles, static_cast<int>(pElement->GetID()), -1, "909090", true));
}

std::string ColouredName(tcStyles* pStyles, const tcElement* pElement)
{
    return "<font size=\"-1\" color=\"#" + ElementColour(pStyles, pElement) + "\"><b>" +
           tStatsText8(Name(pElement).c_str()) + "</b></font>";
}

// True if the element allows text itself or has an attribute that FindAttributePCData finds. The
// element table and the parent/child table mark such elements with #.
bool CarriesText(const tcElement* pElement)
{
    return pElement && (pElement->AllowsPCDATA() || pElement->FindAttributePCData());
}

// A negative answer from the map becomes 0, so the result can be added to a sum or printed as a
// count without a check.
int LSValue(const tcLSMap& map, int nKey)
{
    const int v = map.Get(nKey);
    return v < 0 ? 0 : v;
}

// Maps an element to its index in each aChild. With the IDs 1, 2, 7 and 9 in schema order, 7 gets
// 0 and 9 gets 1. The elements skipped here must be the ones the run skips, or the tables would
// read another element's counts.
std::map<const tcElement*, size_t> ComputedPositions(tcDTD* pDTD)
{
    // The run built its records, and so every aChild, in schema order
    // without the two structural types; sorting the records later does not
    // reorder aChild.
    std::map<const tcElement*, size_t> positions;
    size_t n = 0;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(i));
        if (!pElement || pElement->GetID() == 1 || pElement->GetID() == 2)
            continue;
        positions.emplace(pElement, n++);
    }
    return positions;
}

// Indents for the two levels below an element. Callers wrap them in std::string first, because two
// character pointers cannot be joined with +.
const char* const kIndent5 = "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
const char* const kIndent10 =
    "<font size=\"1\" style=\"font-size:1em\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</font>";
// Whoever appends this must also append the closing tag; the three table functions below each do
// so at their end.
const char* const kTableStart =
    "<table border=0 cellspacing=0 cellpadding=1 style=\"padding-right:1px;border:1px solid #808080\">\r\n";
} // namespace qstats

using namespace qstats;

// ---- List table ---------------------------------------------------------------

void StatsViewAppendList(tcStatsView* pView, std::string& sPage, bool bSeveralSections)
{
    tcDebugInfo debug("StatsViewAppendList");
    // Without a schema nothing is appended, not even the anchor.
    if (!pView || !pView->m_pDoc || !pView->m_pDoc->GetDTD())
        return;
    tcDTD* pDTD = pView->m_pDoc->GetDTD();
    const std::string sFilter = tStatsLocText8("STATISTICS_FILTER");
    sPage += "<br><a name=\"list\"></a>";
    sPage += kTableStart;
    for (unsigned l = 0; l < pDTD->GetNumLists(); ++l)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(l));
        if (!pList)
            continue;
        // Sums for this list over the attributes that use it. If two attributes hold item 5 three
        // and four times in the subject, subject has 7 for it; with 2 more outside, the total
        // column shows 9.
        tcLSMap subject, other;
        long long nSum = 0, nSumOther = 0;
        if (pList->GetNumItems() > 0)
            for (const tsElementStats& R : pView->m_aElementStats)
                for (size_t a = 0; R.pElement && a < R.pElement->GetNumAttributes() && a < R.aAttr.size(); ++a)
                {
                    // aAttr runs parallel to the element's attributes, so one index serves both.
                    // Lists are compared by address, which keeps two lists with equal items apart.
                    tcAttribute* pAttr = R.pElement->GetAttribute(static_cast<int>(a));
                    if (!pAttr || pAttr->GetList() != pList)
                        continue;
                    for (unsigned i = 0; i < pList->GetNumItems(); ++i)
                    {
                        const int nID = static_cast<int>(pList->GetItemID(i));
                        const int c = LSValue(R.aAttr[a].ItemCounts, nID);
                        const int o = LSValue(R.aAttr[a].ItemCountsOther, nID);
                        // Set stores a new value, so the old sum is read back and added to.
                        subject.Set(nID, LSValue(subject, nID) + c);
                        other.Set(nID, LSValue(other, nID) + o);
                        nSum += c;
                        nSumOther += o;
                    }
                }
        // Collects the attributes that use the list from the schema and not from the records, so
        // the names keep schema order however the records are sorted.
        std::wstring sUsers;
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            for (unsigned a = 0; pElement && a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr || pAttr->GetList() != pList)
                    continue;
                if (!sUsers.empty())
                    sUsers += L" | ";
                sUsers += Name(pElement) + L"::" + Name(pAttr);
            }
        }
        const std::string sListID = std::to_string(pList->GetID());
        tcRowWriter row;
        row.m_sCell = " style=\"font-size:1em;border-bottom:1px solid #808080;font-weight:bold\"";
        row.m_sFont = " style=\"font-size:1em;\"";
        // The link of the heading row passes 0 in the place where the item rows below pass an
        // item's ID.
        std::vector<std::string> asCells{
            "<b>" + tStatsText8(pList->GetName()) + "</b> [" + tStatsText8(sUsers.c_str()) + "]",
            nSum != 0 ? Link("vantor://FILTER_LIST_wqcmdsep_" + sListID + ",0/", sFilter) : std::string("&nbsp;"),
            std::to_string(nSum)};
        // The heading and item rows test the same flag, which keeps the number of columns equal
        // throughout the table.
        if (bSeveralSections)
            asCells.push_back(std::to_string(nSum + nSumOther));
        row.Row(sPage, asCells);

        row.m_sCell = " style=\"font-size:0.9em;border-bottom:1px solid #808080;\"";
        row.m_sFont = " style=\"font-size:0.9em;\"";
        for (unsigned i = 0; i < pList->GetNumItems(); ++i)
        {
            const int nID = static_cast<int>(pList->GetItemID(i));
            const int c = LSValue(subject, nID);
            // An item that the subject lacks keeps its row with 0 but has no link, even when the
            // total column is above 0.
            asCells = {std::string(kIndent5) + tStatsText8(pList->GetItemText(i)),
                       c >= 1 ? Link("vantor://FILTER_LIST_wqcmdsep_" + sListID + "," + std::to_string(nID) + "/",
                                     sFilter)
                              : std::string("&nbsp;"),
                       std::to_string(c)};
            if (bSeveralSections)
                asCells.push_back(std::to_string(c + LSValue(other, nID)));
            row.Row(sPage, asCells);
        }
    }
    sPage += "</table>";
}

// ---- Parent->child table ------------------------------------------------------

namespace
{
// How many children of one kind a parent may have. With bLimit false there is no upper bound and
// nMost is ignored. The defaults allow none, so for an undeclared child any count above 0 is
// flagged.
struct tsAllowed
{
    const char* sSymbol = "";
    int nFewest = 0;
    int nMost = 0;
    bool bLimit = true;
};

// Turns the schema's rule for the pair into a range: + becomes at least 1 without an upper bound,
// ? becomes 0 to 1. bDeclared tells the caller whether the schema has the pair; if not, relation
// is not read and the defaults are returned.
tsAllowed AllowedCounts(const tcElement* pParent, const tcElement* pChild, bool& bDeclared)
{
    tsAllowed allowed;
    tcChildRelation relation;
    bDeclared = pParent && pChild && pParent->GetChildByID(pChild->GetID(), relation);
    if (!bDeclared)
        return allowed;
    switch (relation.eConstraint)
    {
    case CHILD_ONE:
        return {"1", 1, 1, true};
    case CHILD_ZEROORMORE:
        return {"*", 0, 0, false};
    case CHILD_ONEORMORE:
        return {"+", 1, 0, false};
    case CHILD_ZEROORONE:
        return {"?", 0, 1, true};
    default:
        return allowed;
    }
}

// The comparison links of the count k at position p of nKeys keys. pChild
// null: element level.
std::string ComparisonLinks(const tcElement* pParent, const tcElement* pChild, int k, size_t p, size_t nKeys,
                            const std::string& sFilter)
{
    const std::string sParentID = std::to_string(pParent->GetID());
    // 0 takes the place of the child's ID when the links concern children of any kind.
    const std::string sChildID = pChild ? std::to_string(pChild->GetID()) : std::string("0");
    const std::wstring sParent = Name(pParent);
    const std::wstring sOfType = pChild ? L" of type '" + Name(pChild) + L"'" : std::wstring();
    const std::wstring sK = std::to_wstring(k);
    // One possible link. nCode is the comparison sent to the filter, with the same meaning from -2
    // to 2 as in the numrefs links of the main page.
    struct tsLink
    {
        int nCode;
        bool bShown;
        const wchar_t* sWhat;
        std::string sText;
    };
    // The last key has nothing above it, so its two upward links are left out; this relies on
    // ascending keys. For the keys 0, 2 and 5, count 0 gets the exact and upward links, count 2
    // gets all five, and count 5 gets the exact and downward ones.
    const bool bLast = p + 1 >= nKeys;
    // The child-level texts are written as entities too: a bare "<" or ">"
    // in the text would not be well-formed HTML.
    const tsLink aLinks[5] = {
        {0, true, L"exactly", sFilter + "(=)"},
        {-2, k > 0, L"less than", "&lt;"},
        {-1, k > 0, L"less than or equal to", "\xE2\x89\xA4"},
        {1, !bLast, L"greater than or equal to", "\xE2\x89\xA5"},
        {2, !bLast, L"greater than", "&gt;"},
    };
    std::string s;
    bool bFirst = true;
    for (const tsLink& link : aLinks)
    {
        if (!link.bShown)
            continue;
        // The separator goes ahead of a link and not after it, so links that are left out leave no
        // gap.
        if (!bFirst)
            s += "&nbsp;";
        bFirst = false;
        const std::string sHref = "vantor://FILTER_CHILD_NUM_wqcmdsep_" + sParentID + "," + sChildID + "," +
                                  std::to_string(k) + "," + std::to_string(link.nCode) + "/";
        const std::wstring sTitle = L"Show cases where the element '" + sParent + L"' has " + link.sWhat + L" " + sK +
                                    L" child element(s)" + sOfType;
        s += TitledLink(sHref, sTitle, link.sText);
    }
    return s;
}
} // namespace

// Prints for each element its own row, then its text, CDATA and error children, the spread of its
// child totals and last its child kinds, each with the spread of its counts.
void StatsViewAppendParentChild(tcStatsView* pView, std::string& sPage, bool bAllColumn)
{
    if (!pView || !pView->m_pDoc)
        return;
    tcDocument* pDoc = pView->m_pDoc;
    tcStyles* pStyles = CurrentStyles(pDoc);
    const std::map<const tcElement*, size_t> positions = ComputedPositions(pDoc->GetDTD());
    const std::string sFilter = tStatsLocText8("STATISTICS_FILTER");
    const std::string sChildCount = tStatsLocText8("STATISTICS_CHILD_COUNT");
    const std::string sTotal = tStatsLocText8("STATISTICS_TOTAL");
    std::vector<tsElementStats>& aStats = pView->m_aElementStats;

    sPage += "<br><a name=\"pare\"></a>";
    sPage += kTableStart;
    tcRowWriter heading;
    heading.m_sCell = " style=\"font-size:1.1em;border-bottom:1px solid #808080;font-weight:bold\"";
    std::vector<std::string> asCells{"<b>" + tStatsLocText8("STATISTICS_ELEMENT_CHILD_COUNTS") + "</b>", "&nbsp;",
                                     "&nbsp;"};
    if (bAllColumn)
        asCells.push_back("&nbsp;");
    heading.Row(sPage, asCells);

    std::string sAny;
    // Shortcuts with 0 in place of both IDs, so they are not tied to one element. The eleven lines
    // share one cell. n = 3 offers equal, less, at most, at least and greater; n = 0 lacks less
    // and at most.
    for (int n = 0; n <= 10; ++n)
    {
        const std::string sN = std::to_string(n);
        const std::string sBase = "vantor://FILTER_CHILD_NUM_wqcmdsep_0,0," + sN + ",";
        sAny += sFilter + " " + Link(sBase + "0/", " =" + sN);
        if (n >= 1)
        {
            sAny += "&nbsp;&nbsp;&nbsp;" + Link(sBase + "-2/", "&lt;" + sN);
            sAny += "&nbsp;&nbsp;&nbsp;" + Link(sBase + "-1/", "&lt;=" + sN);
        }
        sAny += "&nbsp;&nbsp;&nbsp;" + Link(sBase + "1/", "&gt;=" + sN);
        sAny += "&nbsp;&nbsp;&nbsp;" + Link(sBase + "2/", "&gt;" + sN);
        sAny += "<br>";
    }
    asCells[0] = sAny;
    heading.Row(sPage, asCells);

    // One writer for each depth of the table: elements, their children, and the counts of a child
    // kind.
    tcRowWriter element, child, count;
    element.m_sCell = " style=\"font-size:1.1em;border-top:1px solid #505050;border-bottom:1px dotted "
                      "#505050;padding-top:10px\"";
    element.m_sFont = " size=\"-1\" style=\"font-size:1.1em\"";
    child.m_sCell = " style=\"font-size:1em;border-bottom:1px dotted #808080\"";
    child.m_sFont = " size=\"-1\" style=\"font-size:1em\"";
    count.m_sCell = " style=\"font-size:0.9em;border-bottom:1px dotted #808080\"";
    count.m_sFont = " size=\"-1\" style=\"font-size:0.9em\"";
    // Takes four cells and drops the last when there is no document-wide column, so that these
    // rows are as wide as the two heading rows.
    auto Cells = [&](std::string s1, std::string s2, std::string s3, std::string s4) {
        std::vector<std::string> a{std::move(s1), std::move(s2), std::move(s3)};
        if (bAllColumn)
            a.push_back(std::move(s4));
        return a;
    };

    for (size_t i = 0; i < aStats.size(); ++i)
    {
        // aChild is indexed by schema position and so needs one entry per record. The check
        // further down still skips an index past its end.
        if (aStats[i].aChild.size() != aStats.size())
            tAssert("Statistics", __LINE__, "m_aElementStats[i].aChild.size()==m_aElementStats.size()");
        const tsElementStats& E = aStats[i];
        const tcElement* pE = E.pElement;
        const std::string sE = ColouredName(pStyles, pE);
        // The anchor is the target of the Parent->Child links in the element table, so its name
        // must stay par_ plus the element's ID.
        element.Row(sPage, Cells("<a name=\"par_" + std::to_string(pE->GetID()) + "\"></a>" + sE +
                                     (CarriesText(pE) ? "<sup>#</sup>" : ""),
                                 "&nbsp;", std::to_string(E.nCountAll), "&nbsp;"));
        // These children are counted in fields of their own, outside aChild, and get a row just
        // when there are some.
        const std::pair<uint32_t, const char*> aSpecial[3] = {
            {E.nTextChildren, "text"}, {E.nCDATAChildren, "CDATA"}, {E.nErrorChildren, "error"}};
        for (const auto& special : aSpecial)
            if (special.first != 0)
                child.Row(sPage, Cells(std::string(kIndent5) + sE + "-&gt;<font size=\"-1\">" + special.second +
                                           "</font>",
                                       "", std::to_string(special.first), "&nbsp;"));
        const size_t nKeys = E.ChildCounts.m_aKeys.size();
        for (size_t p = 0; p < nKeys; ++p)
        {
            // k is a number of children, and the value beside it tells how many elements have that
            // many. The null child makes the links cover children of any kind.
            const int k = E.ChildCounts.m_aKeys[p];
            child.Row(sPage, Cells(std::string(kIndent5) + sChildCount + " [" + sTotal + "]: " + std::to_string(k),
                                   ComparisonLinks(pE, nullptr, k, p, nKeys, sFilter),
                                   std::to_string(E.ChildCounts.m_aValues[p]), "&nbsp;"));
        }
        for (const tsElementStats& C : aStats)
        {
            // The inner loop follows the order of the records, but the counts are stored by schema
            // position: if sorting moves an element from position 4 to the front, its counts are
            // still in aChild[4].
            auto itPos = positions.find(C.pElement);
            if (itPos == positions.end() || itPos->second >= E.aChild.size())
                continue;
            const tsChildStats& s = E.aChild[itPos->second];
            const tcElement* pC = C.pElement;
            bool bDeclared = false;
            const tsAllowed allowed = AllowedCounts(pE, pC, bDeclared);
            // Leaves out a pair that the schema does not declare and that occurs nowhere in the
            // document. A declared pair is shown even at 0, and an undeclared one that occurs gets
            // the red (!) mark.
            if (s.nParents == 0 && !bDeclared && s.nParentsAll == 0)
                continue;
            const std::string sIDs = std::to_string(pE->GetID()) + "," + std::to_string(pC->GetID());
            const std::wstring sNames = L"'" + Name(pE) + L"' has ";
            std::string sLinks =
                s.nParents > 0
                    ? TitledLink("vantor://FILTER_CHILD_wqcmdsep_" + sIDs + "/",
                                 L"Show cases where the element " + sNames + L"child elements of type '" + Name(pC) +
                                     L"'",
                                 sFilter)
                    : std::string("&nbsp;");
            // Added whether or not such children occur. The last two numbers are the count 0 and
            // the code 0 for an exact match.
            sLinks += "&nbsp;&nbsp;&nbsp;" +
                      TitledLink("vantor://FILTER_CHILD_NUM_wqcmdsep_" + sIDs + ",0,0/",
                                 L"Show cases where the element " + sNames + L"no child elements of type '" +
                                     Name(pC) + L"'",
                                 "(=0)");
            // Sets the parents that have such a child against all instances of the element:
            // nParents 3 with nCount 10 reads 3/10. The fourth cell gives the same ratio for the
            // whole document.
            child.Row(sPage, Cells(std::string(kIndent5) +
                                       (bDeclared ? "" : "<span style=\"color:red\">(!)</span>") + sE + "-&gt;" +
                                       ColouredName(pStyles, pC) +
                                       (bDeclared ? std::string("&nbsp;&nbsp;&nbsp;") + allowed.sSymbol : ""),
                                   sLinks, std::to_string(s.nParents) + "/" + std::to_string(E.nCount),
                                   "<font size=\"-1\">" + std::to_string(s.nParentsAll) + "/" +
                                       std::to_string(E.nCountAll)));
            // The rows below follow the keys of Map and look them up in MapAll, so a count that
            // occurs just outside the subject is shown only if Map has its key as well.
            if (s.Map.m_aKeys.size() != s.MapAll.m_aKeys.size())
                tAssert("Statistics", __LINE__,
                        "ChildStats.Map.GetNumMapEntries() == ChildStats.MapAll.GetNumMapEntries()");
            const size_t nMapKeys = s.Map.m_aKeys.size();
            for (size_t p = 0; p < nMapKeys; ++p)
            {
                const int k = s.Map.m_aKeys[p];
                // At 0 no parent in the subject has this count; the row then has no links but
                // still shows the document's figure.
                const int v = s.Map.m_aValues[p];
                // Marks a count outside the allowed range: 2 under ? exceeds the one allowed, 0
                // under + falls short of 1, and 5 under * passes because bLimit is false.
                const bool bFlagged = k < allowed.nFewest || (allowed.bLimit && k > allowed.nMost);
                count.Row(sPage, Cells(std::string(kIndent10) +
                                           (bFlagged ? "<span style=\"color:red\">(!)</span>" : "") + sChildCount +
                                           ": " + std::to_string(k),
                                       v < 1 ? std::string("&nbsp;") : ComparisonLinks(pE, pC, k, p, nMapKeys, sFilter),
                                       std::to_string(v), std::to_string(LSValue(s.MapAll, k))));
            }
        }
    }
    sPage += "</table>";
}

// ---- Parent-and-child overview ------------------------------------------------

void AppendParentAndChildStatistics(tcStatsView* pView, std::string& sPage)
{
    if (!pView || !pView->m_pDoc)
        return;
    vkLog(L"AppendParentAndChildStatistics");
    tcStyles* pStyles = CurrentStyles(pView->m_pDoc);
    const std::map<const tcElement*, size_t> positions = ComputedPositions(pView->m_pDoc->GetDTD());
    std::vector<tsElementStats>& aStats = pView->m_aElementStats;
    sPage += "<br><a name=\"pach\"></a>";
    sPage += kTableStart;
    // An empty list becomes a non-breaking space, so the cell is not left without content. Names
    // are escaped here, after the list has been joined.
    auto List = [](const std::wstring& s) { return s.empty() ? std::string("&nbsp;") : tStatsText8(s.c_str()); };
    // Gives entries such as name(3) with a space behind them, so they can be appended to one
    // another directly.
    auto Item = [](const std::wstring& sName, uint32_t n) { return sName + L"(" + std::to_wstring(n) + L") "; };
    for (size_t i = 0; i < aStats.size(); ++i)
    {
        if (aStats[i].aChild.size() != aStats.size())
            tAssert("Statistics", __LINE__, "m_aElementStats[i].aChild.size()==m_aElementStats.size()");
        const tsElementStats& E = aStats[i];
        // This element's index, at which each possible parent's aChild is read below.
        auto itE = positions.find(E.pElement);
        std::wstring sParents, sSpecial, sChildren;
        // Finds the parents by asking each record P whether it has E as a child. The number is
        // document-wide: the P elements that hold at least one E.
        for (const tsElementStats& P : aStats)
        {
            if (P.aChild.size() != aStats.size())
                tAssert("Statistics", __LINE__, "m_aElementStats[iP].aChild.size() == m_aElementStats.size()");
            if (itE != positions.end() && itE->second < P.aChild.size() && P.aChild[itE->second].nParentsAll > 0)
                sParents += Item(Name(P.pElement), P.aChild[itE->second].nParentsAll);
        }
        if (E.nTextChildren)
            sSpecial += Item(tLocText("TEXTNODE"), E.nTextChildren);
        if (E.nCDATAChildren)
            sSpecial += Item(L"CDATA", E.nCDATAChildren);
        if (E.nErrorChildren)
            sSpecial += Item(L"error", E.nErrorChildren);
        // The same relation read from the other side, in E's own aChild. A pair therefore shows
        // the same number in the parent's list of children and in the child's list of parents.
        for (const tsElementStats& C : aStats)
        {
            auto itC = positions.find(C.pElement);
            if (itC != positions.end() && itC->second < E.aChild.size() && E.aChild[itC->second].nParentsAll > 0)
                sChildren += Item(Name(C.pElement), E.aChild[itC->second].nParentsAll);
        }
        tcRowWriter row;
        row.m_sCell = " style=\"font-size:1em;border-bottom:1px dotted #808080\"";
        row.m_sFont = " size=\"-1\" style=\"font-size:1.1em\" color=\"#" + ElementColour(pStyles, E.pElement) + "\"";
        // The cells run down the tree from left to right: parents, the element itself, its text,
        // CDATA and error children, then its child elements.
        row.Row(sPage, {List(sParents), tStatsText8(Name(E.pElement).c_str()), List(sSpecial), List(sChildren)});
    }
    sPage += "</table>";
}
