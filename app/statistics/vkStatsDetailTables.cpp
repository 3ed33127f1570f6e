// Element details and the relation, pattern, sibling and child-value tables.
#include "statistics/vkStatsDetails.h"
#include "statistics/vkStatsTally.h"
#include "statistics/vkStatsTablesCommon.h"
#include "statistics/vkStatsView.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "commands/vkInterfaceLambda.h"
#include "services/vkSectionFace.h"
#include "services/vkCommandDesc.h"
#include "io/vkFanouts.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"

#include "model/vkFilter.h"
#include "filters/vkTreeItem.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCSV.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocInfo.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

// Orders by kind first, then by element ID. Keys of one kind must either all carry an element or
// all carry none, because a missing element compares equal to everything of its kind.
// tNodeTypeKeyOf pairs elements with kind 0.
bool tsNodeTypeKey::operator<(const tsNodeTypeKey& o) const
{
    if (nKind != o.nKind)
        return nKind < o.nKind;
    if (!pElement || !o.pElement)
        return false;
    return pElement->GetID() < o.pElement->GetID();
}

// Elements share kind 0 and differ by their element; other nodes are told apart by class type
// alone. A null node gives -1, the key that statsCEDRecurse also uses for a missing left
// neighbour.
tsNodeTypeKey tNodeTypeKeyOf(const tcNode* pNode)
{
    if (!pNode)
        return {-1, nullptr};
    if (pNode->GetElement())
        return {0, pNode->GetElement()};
    return {pNode->GetClassType(), nullptr};
}

// Null, which stands for a child without an element such as text, sorts before every element. Two
// nulls are equal, as a strict order requires.
bool tcElementIDLess::operator()(const tcElement* a, const tcElement* b) const
{
    if (!a || !b)
        return !a && b;
    return a->GetID() < b->GetID();
}

// Compares member by member, and a set that is the start of another comes first: IDs {2}, {2,5},
// {3} are in order.
bool tcElementSetLess::operator()(const tcElementSet& a, const tcElementSet& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), tcElementIDLess());
}

// Each node is looked at in two roles: as an occurrence of the element, for its parent, children
// and child pattern, and as the parent of occurrences, for their neighbours. The neighbours of the
// start node itself are therefore not counted, since its parent is not visited. The node must not
// be null.
void statsCEDRecurse(tcDocument* pDoc, tcElement* pElement, tcNode* pNode, tsElementDetails* pDetails)
{
    if (!pElement)
        tAssert("Statistics", 721, "pElem!=NULL");
    const tcNodeChildren apChildren = pNode->GetChildren();
    if (pNode->GetElement() == pElement)
    {
        // The root has no parent: it counts under "none".
        tcNode* pParent = pNode->GetParent();
        ++pDetails->Parents[pParent ? pParent->GetElement() : nullptr];
        // A set, so order and repeats drop out: text, B, text and B, text give the same pattern.
        // Children counts every single child instead.
        tcElementSet pattern;
        for (tcNode* pChild : apChildren)
        {
            ++pDetails->Children[pChild->GetElement()];
            pattern.insert(pChild->GetElement());
        }
        ++pDetails->ChildPatterns[pattern];
    }
    bool bHolds = false;
    for (size_t i = 0; i < apChildren.size(); ++i)
    {
        if (apChildren[i]->GetElement() != pElement)
            continue;
        bHolds = true;
        // For the children A, X, X, B with X as the element, Left gets A and X, Right gets X and
        // B, and Right2 gets B once. A first child counts under kind -1, while a last child adds
        // nothing on the right.
        ++pDetails->Left[i == 0 ? tsNodeTypeKey{-1, nullptr} : tNodeTypeKeyOf(apChildren[i - 1])];
        if (i + 1 < apChildren.size())
            ++pDetails->Right[tNodeTypeKeyOf(apChildren[i + 1])];
        if (i + 2 < apChildren.size())
            ++pDetails->Right2[tNodeTypeKeyOf(apChildren[i + 2])];
    }
    // Counted once per other child and not per occurrence: in A, X, X, B both A and B get 1.
    // Parents without the element add nothing.
    if (bHolds)
        for (tcNode* pChild : apChildren)
            if (pChild->GetElement() != pElement)
                ++pDetails->Siblings[pChild->GetElement()];
    for (tcNode* pChild : apChildren)
        statsCEDRecurse(pDoc, pElement, pChild, pDetails);
}

// Adds to the details it is given, so calls for several start nodes build up one result. A null
// start skips the walk and adds only the parents the schema declares.
void statsCED(tcDocument* pDoc, tcElement* pElement, tcNode* pStart, tsElementDetails* pDetails)
{
    tcDebugInfo debug("statsCED");
    if (!pElement)
        tAssert("Statistics", 798, "pElem!=NULL");
    if (pStart && pDetails)
        statsCEDRecurse(pDoc, pElement, pStart, pDetails);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !pDetails)
        return;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
    {
        tcElement* pE = pDTD->GetElement(static_cast<int>(i));
        tcChildRelation relation;
        // emplace leaves a parent that was already counted alone and adds the others with 0. That
        // makes repeated calls harmless, and statsED2H uses the 0 to leave out the filter link.
        if (pE && pE->GetChildByID(pElement->GetID(), relation))
            pDetails->Parents.emplace(pE, 0);
    }
}

namespace qdettab
{
using namespace qstats;

std::string N(long long n) { return std::to_string(n); }
std::string Href(const std::wstring& s) { return tStatsAttr8(s); }
std::string Text8(const std::wstring& s) { return tStatsText8(s.c_str()); }
std::string Loc8(const char* s) { return tStatsLocText8(s); }
unsigned ID(const tcElement* p) { return p ? p->GetID() : 0u; }

// Gives an empty string when any step on the way to the names is missing or the element has no
// entry; the caller then leaves out the brackets.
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

// The name goes in as it is, so the caller must pass text already escaped for HTML.
std::string DetailsLink(unsigned uID, const std::string& sName)
{
    return "<a href=\"vantor://SHOW_DETAILS_wqcmdsep_" + N(uID) + "/\" style=\"text-decoration:none\">" + sName +
           "</a>";
}

// Command and arguments are escaped for the attribute here, but the link text is inserted
// unchanged and must already be HTML.
std::string FilterLink(const std::wstring& sCommand, const std::wstring& sArgs, const std::string& sText)
{
    return "<a href=\"" + Href(sCommand + sArgs + L"/") + "\">" + sText + "</a>";
}

// Fills each "%d" from left to right: "%d,0,%d" with 7 and 3 gives "7,0,3". When the numbers run
// out a further "%d" is copied as it stands, and surplus numbers are ignored.
std::wstring Fmt(const wchar_t* sFormat, std::initializer_list<long long> an)
{
    std::wstring s;
    const wchar_t* p = sFormat;
    auto it = an.begin();
    // Only "%d" pieces and separators occur in the argument formats.
    while (*p)
    {
        if (p[0] == L'%' && p[1] == L'd' && it != an.end())
        {
            s += std::to_wstring(*it++);
            p += 2;
        }
        else
            s += *p++;
    }
    return s;
}

// Both texts are inserted as HTML, so element names must arrive escaped.
std::string HeadingRow(const std::string& sBold, const std::string& sCaption)
{
    return "<tr><td colspan=3 style=\"border-top:1px solid #808080; border-bottom:1px solid #A0A0A0;\"><b>" + sBold +
           "</b> (" + sCaption + ")</td></tr>";
}

std::string DataRow(const std::string& s1, int nCount, const std::string& s3)
{
    return "<tr><td>" + s1 + "</td><td>" + N(nCount) + "</td><td>" + s3 + "</td></tr>";
}

const char* const kSpacer = "<tr style=\"font-size:1.2em\"><td colspan=3 style=\"font-size:1.2em\">&nbsp;</td></tr>";

// Only elements have a details page to link to; other neighbours show the description of their
// kind.
std::string Neighbour(const tsNodeTypeKey& k)
{
    if (k.pElement)
        return DetailsLink(ID(k.pElement), Text8(Name(k.pElement)));
    return Text8(tNodeTypeDescriptorAsString(k.nKind, nullptr));
}
} // namespace qdettab
using namespace qdettab;

// Writes the collected details as one table with a heading row per relation. Without bLinks the
// filter cells are left empty, but the names still link to their details. The argument order in
// each link differs by relation and has to match what the filter command reads.
void statsED2H(std::string& sPage, tcDocument* pDoc, tcElement* pElement, const tsElementDetails& details,
               bool bLinks)
{
    if (!pElement)
        return;
    std::string L = Text8(Name(pElement));
    const std::wstring sAlt = AlternativeName(pDoc, pElement);
    if (!sAlt.empty())
        L += "(" + Text8(sAlt) + ")";
    const long long nID = ID(pElement);
    const std::string sFilter = Loc8("STATISTICS_FILTER");
    const std::string sTextNode = Loc8("TEXTNODE");
    auto link = [&](const wchar_t* sCommand, const std::wstring& sArgs) {
        return bLinks ? FilterLink(sCommand, sArgs, sFilter) : std::string();
    };
    sPage += "<p style=\"font-family: Arial; font-size:1.1em\"><table border=0 style=\"font-size:1.1em\">";

    vkLog(L"Stats: Parents");
    sPage += HeadingRow("(X) -&gt; " + L, "Parents of: " + L);
    for (const auto& r : details.Parents)
    {
        const std::string sItem = r.first ? DetailsLink(ID(r.first), Text8(Name(r.first))) : std::string("-");
        // A count of 0 is a parent that the schema allows but that did not occur, so there is
        // nothing to filter for.
        sPage += DataRow(sItem + " -&gt; " + L, r.second,
                         r.second > 0 ? link(L"vantor://FILTER_CHILD_wqcmdsep_", Fmt(L"%d,%d", {ID(r.first), nID}))
                                      : std::string());
    }

    vkLog(L"Stats: Children");
    sPage += kSpacer + HeadingRow(L + " -&gt; (X)", "Children");
    for (const auto& r : details.Children)
    {
        const std::string sItem = r.first ? DetailsLink(ID(r.first), Text8(Name(r.first))) : DetailsLink(0, sTextNode);
        // An element child is given as "parent,child". A child without an element has no ID, so 0
        // takes its place and the text node kind follows as a third number.
        const std::wstring sArgs =
            r.first ? Fmt(L"%d,%d", {nID, ID(r.first)}) : Fmt(L"%d,0,%d", {nID, NODE_TEXTNODE});
        sPage += DataRow(L + " -&gt; " + sItem, r.second, link(L"vantor://FILTER_CHILD_wqcmdsep_", sArgs));
    }

    vkLog(L"Stats: Child patterns of elements");
    sPage += kSpacer + HeadingRow(L + "-&gt;((X),(Y),...)", "Element Child Patterns [order not important]");
    for (const auto& r : details.ChildPatterns)
    {
        std::string sNames;
        // The element's own ID comes first, then those of the pattern's members, with 0 for text.
        // Pattern {8} under element 5 gives "5,8".
        std::wstring sArgs = Fmt(L"%d", {nID});
        bool bFirst = true;
        for (tcElement* p : r.first)
        {
            if (!bFirst)
                sNames += ",";
            bFirst = false;
            sNames += p ? Text8(Name(p)) : sTextNode;
            sArgs += Fmt(L",%d", {ID(p)});
        }
        std::string sCell;
        // Both links carry the same argument list; only the command decides how the pattern is
        // matched.
        if (bLinks)
            sCell = FilterLink(L"vantor://FILTER_CHILD_PATTERN_wqcmdsep_", sArgs, sFilter + "(=)") + "/" +
                    FilterLink(L"vantor://FILTER_CHILD_PATTERN_SUB_wqcmdsep_", sArgs, "(\xE2\x89\xA4)");
        sPage += DataRow(sNames, r.second, sCell);
    }

    vkLog(L"Stats: Siblings");
    sPage += kSpacer + HeadingRow("(X)," + L + ",(Y)", "Occurring Siblings [any order, i.e. not necessarily adjacent]");
    for (const auto& r : details.Siblings)
    {
        const std::string sName = r.first ? Text8(Name(r.first)) : Text8(tNodeTypeDescriptorAsString(NODE_TEXTNODE, nullptr));
        sPage += DataRow(DetailsLink(ID(r.first), sName), r.second,
                         link(L"vantor://FILTER_SIBLING_PATTERN_wqcmdsep_", Fmt(L"%d,%d", {nID, ID(r.first)})));
    }

    vkLog(L"Stats: LeftSiblings");
    sPage += kSpacer + HeadingRow("(X)," + L, "Occurring Left-Siblings");
    // Each node of the pair is written as kind and ID, left one first: element 8 before element 5
    // gives "0,8,0,5". An occurrence without a left neighbour gives "-1,0,0,5".
    for (const auto& r : details.Left)
        sPage += DataRow(Neighbour(r.first) + "," + L, r.second,
                         link(L"vantor://FILTER_SIBLING_PATTERN_ADJACENT_wqcmdsep_",
                              Fmt(L"%d,%d,%d,%d", {r.first.nKind, ID(r.first.pElement), 0, nID})));

    vkLog(L"Stats: RightSiblings");
    sPage += kSpacer + HeadingRow(L + ",(X)", "Occurring Right-Siblings");
    // Here the element itself is the left node, so the pairs swap places: element 5 followed by
    // element 8 gives "0,5,0,8".
    for (const auto& r : details.Right)
        sPage += DataRow(L + "," + Neighbour(r.first), r.second,
                         link(L"vantor://FILTER_SIBLING_PATTERN_ADJACENT_wqcmdsep_",
                              Fmt(L"%d,%d,%d,%d", {0, nID, r.first.nKind, ID(r.first.pElement)})));

    vkLog(L"Stats: RightSiblings2");
    sPage += kSpacer + HeadingRow(L + ",(X)", "Occurring 2-to-the-Right-Siblings");
    // These rows are for information only and have no filter link, whatever bLinks says.
    for (const auto& r : details.Right2)
        sPage += DataRow(L + "," + Neighbour(r.first), r.second, "&nbsp;");
    sPage += "</table>";
}

namespace qdettab
{
const char* const kHeadStyle = " style=\"font-size:1em;border-bottom:1px dotted grey\"";
const char* const kRowStyle = " style=\"font-size:1em\"";

// Gives the escaped name of the attribute, or of the element when no attribute is given, in its
// style colour. The element must not be null, as its ID selects the style even for an attribute.
std::string ColouredMember(tcStyles* pStyles, const tcElement* pElement, const tcAttribute* pAttr)
{
    const std::string sName = Text8(pAttr ? Name(pAttr) : Name(pElement));
    if (!pStyles)
        return sName;
    // -1 asks for the colour of the element itself and not of one of its attributes.
    const int nAttr = pAttr ? static_cast<int>(pAttr->GetID()) : -1;
    const std::string sColour =
        tStatsColour(GetStyleColour(pStyles, static_cast<int>(ID(pElement)), nAttr, "909090", true));
    return "<span style=\"color:#" + tEscapeHTMLAttr8(sColour) + "\">" + sName + "</span>";
}
} // namespace qdettab
using namespace qdettab;

// Patterns are lists here and not sets, so "A,B" and "B,A" have separate rows and links. A null
// member stands for text; bTextIncluded changes only the heading, as the caller has already
// counted with or without text.
void statsOCPC(std::string& sPage, tcDocument* pDoc, tcElement* pElement,
               const std::map<std::vector<tcElement*>, int>& counts, bool bTextIncluded)
{
    if (!pElement)
        return;
    tcStyles* pStyles = CurrentStyles(pDoc);
    const std::string sTextNode = Loc8("TEXTNODE");
    sPage += "<table style=\"border:1px solid blue\"><tr><td";
    sPage += kHeadStyle;
    sPage += " colspan=3><b>" + Text8(Name(pElement)) + "-&gt;*</b> (Attribute and Element Child Patterns [order important])";
    if (bTextIncluded)
        sPage += " (Including [" + sTextNode + "])";
    sPage += "</td></tr>";
    // Rows by the names' order: the counts table orders by identity.
    std::vector<std::pair<std::vector<tcElement*>, int>> aRows(counts.begin(), counts.end());
    // Compares by element ID, not by address, so the row order does not depend on where the
    // elements lie in memory. A shorter pattern comes before its extensions: 2, then 2,5, then 3.
    std::stable_sort(aRows.begin(), aRows.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            tcElementIDLess());
    });
    for (const auto& r : aRows)
    {
        std::wstring sArgs = Fmt(L"%d", {ID(pElement)});
        std::string sNames;
        for (size_t i = 0; i < r.first.size(); ++i)
        {
            tcElement* p = r.first[i];
            if (i)
                sNames += ",";
            sNames += p ? ColouredMember(pStyles, p, nullptr) : sTextNode;
            // Members keep their order in the link, with 0 for text: element 5 holding text and
            // then element 8 gives "5,0,8".
            sArgs += Fmt(L",%d", {ID(p)});
        }
        sPage += std::string("<tr><td") + kRowStyle + " align=right>" + N(r.second) + "</td><td" + kRowStyle + ">" +
                 FilterLink(L"vantor://FILTER_CHILD_PATTERN_MULTI_wqcmdsep_", sArgs, Loc8("STATISTICS_FILTER")) +
                 "</td><td" + kRowStyle + ">" + sNames + "</td></tr>";
    }
    sPage += "</table>";
}

// The attribute counterpart of statsOCPC: the link holds the element ID followed by the attribute
// IDs in pattern order.
void statsOAPC(std::string& sPage, tcDocument* pDoc, tcElement* pElement,
               const std::map<std::vector<tcAttribute*>, int>& counts)
{
    if (!pElement)
        return;
    tcStyles* pStyles = CurrentStyles(pDoc);
    sPage += std::string("<table style=\"border:1px solid grey\"><tr><td") + kHeadStyle + "><b>" +
             Text8(Name(pElement)) + "::*</b> (Occurring Attribute Patterns)</td><td" + kHeadStyle +
             ">&nbsp;</td><td" + kHeadStyle + ">&nbsp;</td></tr>";
    std::vector<std::pair<std::vector<tcAttribute*>, int>> aRows(counts.begin(), counts.end());
    std::stable_sort(aRows.begin(), aRows.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](const tcAttribute* x, const tcAttribute* y) {
                                                // A null attribute sorts as ID 0, the same number
                                                // its link argument gets below.
                                                return (x ? x->GetID() : 0u) < (y ? y->GetID() : 0u);
                                            });
    });
    for (const auto& r : aRows)
    {
        std::wstring sArgs = Fmt(L"%d", {ID(pElement)});
        std::string sNames;
        for (size_t i = 0; i < r.first.size(); ++i)
        {
            if (i)
                sNames += ",";
            sNames += ColouredMember(pStyles, pElement, r.first[i]);
            sArgs += Fmt(L",%d", {r.first[i] ? static_cast<long long>(r.first[i]->GetID()) : 0});
        }
        sPage += std::string("<tr><td") + kRowStyle + ">" + sNames + "</td><td" + kRowStyle + ">" + N(r.second) +
                 "</td><td" + kRowStyle + ">" +
                 FilterLink(L"vantor://FILTER_ATTRIBUTE_PATTERN_wqcmdsep_", sArgs, Loc8("STATISTICS_FILTER")) +
                 "</td></tr>";
    }
    sPage += "</table>";
}

namespace qdettab
{
// Non-breaking spaces keep runs of blanks visible, which HTML would otherwise collapse into one.
// The quotes show where the text starts and ends, and make an empty one visible.
std::wstring QuoteTextValue(const std::wstring& s)
{
    std::wstring r = s;
    std::replace(r.begin(), r.end(), L' ', L'\u00A0');
    return L"'" + r + L"'";
}

// Only text and CDATA nodes have text of their own here; every other kind gives an empty string.
// The node must not be null.
std::wstring NodeText(const tcNode* p)
{
    if (p->GetClassType() == NODE_TEXTNODE)
        return static_cast<const tcText*>(p)->GetTextStr();
    if (p->GetClassType() == NODE_CDATA)
        return static_cast<const tcCDATA*>(p)->GetTextStr();
    return std::wstring();
}

bool IsTextLike(const tcNode* p)
{
    return p->GetClassType() == NODE_TEXTNODE || p->GetClassType() == NODE_CDATA;
}

// D(node); false when the table skips that neighbour.
bool Describe(const tcNode* p, bool bSkipCDATA, bool bSkipOther, std::wstring& s)
{
    // A missing neighbour is described too and returns true, so the tables count occurrences at
    // the edge of their parent.
    if (!p)
        s = L"(_NULL_)";
    else if (p->GetElement())
        s = std::wstring(L"<") + p->GetElement()->GetName() + L">";
    else if (IsTextLike(p))
    {
        // On false the text in s is left as it was, so a caller may use it only after true.
        if (bSkipCDATA && p->GetClassType() == NODE_CDATA)
            return false;
        s = QuoteTextValue(NodeText(p));
    }
    else
    {
        if (bSkipOther)
            return false;
        // Callers reuse one string for all nodes; without clearing it, the text of the previous
        // node would be counted again.
        s.clear();
    }
    return true;
}

// The heading is inserted as HTML and must be escaped already, while the counted values are
// escaped here.
void CountTable(std::string& sPage, const char* sOpening, const std::string& sHeading, const tcTextCountList& list)
{
    sPage += sOpening;
    sPage += "<tr><td>&nbsp;</td><td><b>" + sHeading + "</b></td></tr>";
    for (const tsTextCount& r : tSortedTextCounts(list))
        sPage += "<tr><td>" + N(r.nCount) + "</td><td>" + Text8(r.sText) + "</td></tr>";
    sPage += "</table>";
}
} // namespace qdettab
using namespace qdettab;

namespace qdetplace
{
using tsPlaced = tsPlacedNode;

// Pre-order, the start itself included.
void CollectPlaced(tcNode* pNode, tcNode* pParent, size_t nIndex, const tcElement* pElement,
                   std::vector<tsPlaced>& a)
{
    // The position is stored with the node so that Sibling can reach its neighbours without
    // searching the parent. It holds only as long as the parent's child list stays unchanged.
    if (pNode->GetElement() == pElement)
        a.push_back({pNode, pParent, nIndex});
    const auto& apChildren = pNode->GetChildren();
    for (size_t i = 0; i < apChildren.size(); ++i)
        CollectPlaced(apChildren[i], pNode, i, pElement, a);
}

void CollectPlaced(tcNode* pStart, const tcElement* pElement, std::vector<tsPlaced>& a)
{
    tcNode* pParent = pStart->GetParent();
    size_t nIndex = 0;
    if (pParent)
    {
        // The start node was not reached through its parent, so its position has to be searched
        // for once.
        const auto& ap = pParent->GetChildren();
        nIndex = static_cast<size_t>(std::find(ap.begin(), ap.end(), pStart) - ap.begin());
    }
    CollectPlaced(pStart, pParent, nIndex, pElement, a);
}
} // namespace qdetplace
using namespace qdetplace;

// Collects all occurrences once and then goes over that list for five tables: next, previous,
// between, next two, and both sides. The list must start empty for each table, or the counts of
// one would run into the next.
void statsSSP(tcDocument* pDoc, tcElement* pElement, std::string& sPage)
{
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot || !pElement)
        return;
    std::vector<tsPlaced> apNodes;
    CollectPlaced(pRoot, pElement, apNodes);
    const std::string sName = Text8(Name(pElement));
    const std::wstring sTag = std::wstring(L"<") + Name(pElement) + L">";
    std::wstring s, s2;

    tcTextCountList list;
    // The next neighbour is left out when it is CDATA or neither element nor text; the table of
    // previous neighbours below does count CDATA.
    for (const tsPlaced& p : apNodes)
        if (Describe(p.Sibling(1), true, true, s))
            tAddTextCount(list, s);
    CountTable(sPage, "<table border=1 cellspacing=0 cellpadding=0 style=\"color:blue\">", "&lt;" + sName + "&gt;(X)",
               list);

    vkLog(L"Previous");
    list = tcTextCountList();
    for (const tsPlaced& p : apNodes)
        if (Describe(p.Sibling(-1), false, true, s))
            tAddTextCount(list, s);
    CountTable(sPage, "<table border=1 cellspacing=0 cellpadding=0 style=\"color:green\">", "(X)&lt;" + sName + "&gt;",
               list);

    vkLog(L"Between");
    list = tcTextCountList();
    for (const tsPlaced& p : apNodes)
    {
        tcNode* pNext = p.Sibling(1);
        tcNode* pAfter = p.Sibling(2);
        // Counts the node in the middle only when the one after it is of the same element type: X,
        // b, X gives one row for b.
        if (pAfter && pAfter->GetElement() == pElement && Describe(pNext, false, true, s))
            tAddTextCount(list, s);
    }
    CountTable(sPage, "<table border=1 cellspacing=0 cellpadding=0 style=\"color:red\">",
               "&lt;" + sName + "&gt;(X)&lt;" + sName + "&gt;", list);

    vkLog(L"Elem (X) (Y)");
    list = tcTextCountList();
    for (const tsPlaced& p : apNodes)
    {
        // With both skip flags off Describe returns true for every node and sets the string each
        // time, so its result need not be checked. An element followed by b and the text hi gives
        // the row <b>'hi'.
        Describe(p.Sibling(1), false, false, s);
        Describe(p.Sibling(2), false, false, s2);
        tAddTextCount(list, s + s2);
    }
    CountTable(sPage, "<table border=1 cellspacing=0 cellpadding=0>", "&lt;" + sName + "&gt;(X),(Y)", list);

    vkLog(L"(X) Elem (Y)");
    list = tcTextCountList();
    for (const tsPlaced& p : apNodes)
    {
        Describe(p.Sibling(-1), false, false, s);
        Describe(p.Sibling(1), false, false, s2);
        tAddTextCount(list, s + sTag + s2);
    }
    CountTable(sPage, "<table border=1 cellspacing=0 cellpadding=0 style=\"color:#700070\">",
               "(X)&lt;" + sName + "&gt;(Y)", list);
}

namespace qdettab
{
// Without tags, or for a node that is not an element, only the inner content is given. The added
// tags carry the bare name, so elements that differ only in their attributes count as the same
// value.
std::wstring Wrapped(tcNode* p, bool bWithTags)
{
    if (!bWithTags || !p->GetElement())
        return p->GenerateXMLChildren(false, true);
    const wchar_t* sName = p->GetElement()->GetName();
    std::wstring s = L"<";
    s += sName;
    s += L">";
    s += p->GenerateXMLChildren(false, true);
    s += L"</";
    s += sName;
    s += L">";
    return s;
}

// V grows by the sibling's part in document order.
void AddSide(std::wstring& V, std::wstring&& S, bool bLeft)
{
    // Left siblings are visited from the nearest outwards, so each goes in front: for A, B, X the
    // steps bring B and then A, and the value becomes AB.
    if (V.empty())
        V = std::move(S);
    else if (bLeft)
        V.insert(0, S);
    else
        V += S;
}
} // namespace qdettab
using namespace qdettab;

// Gives null for a node without a parent and for a place before the first or after the last child.
tcNode* tsPlacedNode::Sibling(long nOffset) const
{
    if (!pParent)
        return nullptr;
    // Signed arithmetic is needed: index 0 with offset -1 has to give -1 and not wrap to a huge
    // number.
    const long n = static_cast<long>(nIndex) + nOffset;
    const auto& a = pParent->GetChildren();
    return n < 0 || n >= static_cast<long>(a.size()) ? nullptr : a[static_cast<size_t>(n)];
}

// Unfiltered, the whole tree from the root is collected; filtered, only the entries that pass the
// current filter of their section, with everything below them. pOnly limits the collection to one
// element type, and null takes them all.
tcStatsSubjects::tcStatsSubjects(tcDocument* pDoc, bool bFiltered, const tcElement* pOnly)
    : m_pDoc(pDoc), m_bFiltered(bFiltered), m_pOnly(pOnly)
{
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot)
        return;
    if (!bFiltered)
    {
        tcNode* pParent = pRoot->GetParent();
        size_t nIndex = 0;
        if (pParent)
        {
            const auto& ap = pParent->GetChildren();
            nIndex = static_cast<size_t>(std::find(ap.begin(), ap.end(), pRoot) - ap.begin());
        }
        Collect(pRoot, pParent, nIndex);
        return;
    }
    // The walk starts at the entries, so the section nodes themselves are not collected. Only this
    // branch counts entries and passing entries.
    for (int nSection = 0; nSection < pDoc->GetNumSections(); ++nSection)
    {
        tcNode* pSection = pDoc->GetSection(nSection);
        if (!pSection)
            continue;
        tcFilter* pFilter = pDoc->GetCurrentFilter(nSection);
        const auto& apEntries = pSection->GetChildren();
        for (size_t i = 0; i < apEntries.size(); ++i)
        {
            ++m_nEntries;
            // A section without a current filter lets all its entries pass.
            if (pFilter && !pFilter->Pass(apEntries[i], nullptr))
                continue;
            ++m_nPassing;
            Collect(apEntries[i], pSection, i);
        }
    }
}

// Pre-order, the start itself included; runs of one type find their list
// without a search.
void tcStatsSubjects::Collect(tcNode* pStart, tcNode* pStartParent, size_t nStartIndex)
{
    // The walk keeps its own stack instead of calling itself, so deep trees do not use up the call
    // stack.
    struct tsStep
    {
        tcNode* pNode;
        tcNode* pParent;
        size_t nIndex;
    };
    std::vector<tsStep> aStack{{pStart, pStartParent, nStartIndex}};
    const tcElement* pLastType = nullptr;
    std::vector<tsPlacedNode>* pLastList = nullptr;
    while (!aStack.empty())
    {
        const tsStep step = aStack.back();
        aStack.pop_back();
        const tcElement* e = step.pNode->GetElement();
        if (e && (!m_pOnly || e == m_pOnly))
        {
            // The list is looked up again whenever the type changes, so no new type can be
            // inserted into the table between fetching the pointer and using it.
            if (e != pLastType || !pLastList)
            {
                pLastType = e;
                pLastList = &m_Nodes[e];
            }
            pLastList->push_back({step.pNode, step.pParent, step.nIndex});
        }
        const auto& apChildren = step.pNode->GetChildren();
        // Children are pushed last to first so that the first is taken next. With children A and
        // B, A and all below it come before B, which keeps the lists in document order.
        for (size_t i = apChildren.size(); i-- > 0;)
            aStack.push_back({apChildren[i], step.pNode, i});
    }
}

const std::vector<tsPlacedNode>& tcStatsSubjects::Of(const tcElement* pElement) const
{
    // A type that did not occur needs something to refer to, so one shared empty list serves them
    // all. Other references live only as long as this object.
    static const std::vector<tsPlacedNode> kNone;
    auto it = m_Nodes.find(pElement);
    return it == m_Nodes.end() ? kNone : it->second;
}

// Counts one value per occurrence of the element and appends the table to the page. bBetween takes
// the content between two neighbours of the type and overrides nSide; otherwise 0 means the node's
// own content, a negative side the nSteps siblings before it and a positive one those after it.
// False means no root, no element or a cancel, and the page is then unchanged.
bool statsSCV(bool bFiltered, tcDocument* pDoc, tcElement* pElement, std::string& sPage, int nSide, bool bWithTags,
              const std::wstring& sQuery, int nSteps, bool bBetween, tcProgress* pProgress,
              const tcStatsSubjects* pSubjects)
{
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    if (!pRoot || !pElement)
        return false;
    std::unique_ptr<tcStatsSubjects> pOwnSubjects;
    // A collection passed in saves another walk of the document, but only if it covers the same
    // document, the same filter mode and this element. Otherwise one is made for this element
    // alone.
    if (!pSubjects || pSubjects->Document() != pDoc || pSubjects->Filtered() != bFiltered ||
        !pSubjects->Holds(pElement))
    {
        pOwnSubjects.reset(new tcStatsSubjects(pDoc, bFiltered, pElement));
        pSubjects = pOwnSubjects.get();
    }
    const std::vector<tsPlaced>& apNodes = pSubjects->Of(pElement);
    const unsigned nEntries = pSubjects->Entries(), nPassing = pSubjects->Passing();

    std::unique_ptr<tcProgressDialog> pOwnDialog;
    // A dialog made here closes with the function; a reporter passed in stays with the caller.
    if (!pProgress)
    {
        pOwnDialog.reset(new tcProgressDialog);
        pProgress = pOwnDialog.get();
    }
    pProgress->Init(tLocText("GENERIC_PLEASEWAIT"), L"-", static_cast<unsigned>(apNodes.size()), 239);
    vkLog(L"Elem -> (X)");

    const std::wstring sElementName = Name(pElement);
    // Values can be whole sub-trees with long common prefixes: hashing
    // reads each once, where an ordered index compares them again and again.
    // The table is sorted for display at the end.
    tcTextTally values;
    // Copy texts keyed by value: the first node with a value decides.
    // Keyed by where the tally keeps the value: one text per value.
    std::unordered_map<const wchar_t*, std::wstring> copyTexts;
    for (size_t n = 0; n < apNodes.size(); ++n)
    {
        if (pProgress->ShouldUpdate())
        {
            wxString sMsg;
            sMsg.Printf(L"[%s] %d/%d", sElementName.c_str(), static_cast<int>(n + 1), static_cast<int>(apNodes.size()));
            if (!pProgress->Update(static_cast<unsigned>(n + 1), sMsg.ToStdWstring()))
                return false;
        }
        tcNode* pNode = apNodes[n].pNode;
        std::wstring V, C;
        if (bBetween)
        {
            tcNode* pNext = apNodes[n].Sibling(1);
            tcNode* pAfter = apNodes[n].Sibling(2);
            // A directly following node of the same type adds this row besides the value found
            // below, so such an occurrence counts in two rows.
            if (pNode->GetElement() && pNext && pNext->GetElement() == pNode->GetElement())
                values.Add(std::wstring(L"(nil between; directly-adjacent)"));
            // A node two places on implies one in between, so pNext needs no check of its own. In
            // X, b, X the first X gives the content of b and the second gives N/A.
            if (pAfter && pAfter->GetElement() == pNode->GetElement())
                V = pNext->GetClassType() == NODE_TEXTNODE ? L"[text:" + NodeText(pNext) + L"]"
                                                           : Wrapped(pNext, bWithTags);
            else
                V = L"(N/A)";
        }
        else if (nSide == 0)
            V = pNode->GenerateXMLChildren(false, true);
        else
        {
            for (int i = 0; i < nSteps; ++i)
            {
                // Steps run 1, 2 and so on away from the node, to the left with a negative offset.
                // The loop ends at the parent's first or last child, so fewer than nSteps siblings
                // may be joined.
                tcNode* pSibling = apNodes[n].Sibling(nSide < 0 ? -(i + 1) : i + 1);
                if (!pSibling)
                    break;
                std::wstring S;
                // A query replaces the sibling's content with its own result, for text siblings
                // too.
                if (!sQuery.empty())
                    S = tQueryS(pSibling, sQuery.c_str());
                else if (pSibling->GetClassType() == NODE_TEXTNODE)
                {
                    const std::wstring sText = NodeText(pSibling);
                    S = L"[text:" + sText + L"]";
                    // Copy text is made only for a single text sibling on the left. Text with a
                    // comma is put in quotes, so a,b is written as "a,b" and stays one part of the
                    // comma-separated pattern.
                    if (nSide < 0 && nSteps == 1 && pNode->GetElement())
                        C = L"root=t," + std::wstring(pNode->GetElementName()) + L"\rt=textnode:" +
                            (sText.find(L',') != std::wstring::npos ? L"\"" + sText + L"\"" : sText);
                }
                else
                    S = Wrapped(pSibling, bWithTags);
                AddSide(V, std::move(S), nSide < 0);
            }
        }
        // Replaced before counting, so values that differ only in ordinary and non-breaking spaces
        // fall into one row.
        std::replace(V.begin(), V.end(), L' ', L'\u00A0');
        // The returned address of the stored value is the key of its copy text, so the same value
        // always leads to the same key.
        const wchar_t* pKept = values.Add(std::move(V));
        if (!C.empty())
            copyTexts.try_emplace(pKept, std::move(C));
    }

    // Written straight into the page: nothing can fail from here on.
    if (bFiltered)
        sPage += "<div>USE FILTERS: " + N(nPassing) + "/" + N(nEntries) + " entries</div>";
    sPage += "\n<table border=1 cellspacing=0 cellpadding=0><tr><td>&nbsp;</td><td><b>&lt;" + Text8(sElementName) +
             "&gt;-&gt;(X)</b></td></tr>";
    tcInterface* pClipboard = tcInterfaceRegistry::FindNamedInterface("Clipboard");
    const std::vector<tcTextTally::tsRow> aRows = values.ByCount();
    size_t nBytes = 0;
    // Only an estimate, with 200 for the markup of each row; it spares repeated growth of a large
    // page, and the string still grows if it falls short.
    for (const tcTextTally::tsRow& r : aRows)
        nBytes += r.nLength + 200;
    sPage.reserve(sPage.size() + nBytes);
    for (const tcTextTally::tsRow& r : aRows)
    {
        sPage += "<tr><td align=right style=\"padding:1px\">";
        sPage += N(r.nCount);
        sPage += "</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
                 "border-right:1px dotted #A0A0A0\">";
        // The lookup compares addresses and not text, so it relies on the rows pointing at the
        // very storage that Add returned. Without any copy texts the search is skipped.
        auto it = copyTexts.empty() ? copyTexts.end() : copyTexts.find(r.pText);
        const bool bLink = pClipboard && it != copyTexts.end();
        if (bLink)
        {
            // The interface is passed as its address in decimal. The copy text is escaped as a CSV
            // field so that its commas and quotes do not split it into several arguments.
            const std::wstring sCommand = L"call," + tPointerToStringDec(pClipboard) + L",Copy," +
                                          tEscapeCSVString(wxString(it->second)).ToStdWstring();
            sPage += "<a href=\"" + Href(tMakeCommandsHexLink(sCommand)) + "\">";
        }
        if (r.nLength == 0)
            sPage += "&nbsp;";
        else
            tStatsAppendText8(sPage, r.pText, r.nLength);
        if (bLink)
            sPage += "</a>";
        sPage += "</span></td></tr>";
    }
    sPage += "</table><p>&nbsp;</p>";
    return true;
}

// Builds the whole details page for one element from the given start nodes and shows it in the
// view. Counts from all start nodes run together into one set of tables. Nothing is shown when the
// load request gives 0 or less.
void ShowElemDetails(tcStatsView* pView, tcElement* pElement, const std::vector<tcNode*>& apNodes)
{
    vkLog(L"ShowElemDetails");
    if (!pView || !pElement)
        return;
    if (tRequestLoadAll() <= 0)
        return;
    wxBusyCursor busy;
    tcDocument* pDoc = pView->m_pDoc;
    std::string sPage;
    StatsViewAppendDocPageHeader(sPage, pDoc);
    tStatsCommandBarHTML(sPage);
    // The patterns with text get a table of their own, and only for elements whose content may
    // include character data.
    if (pElement->AllowsPCDATA())
    {
        std::map<std::vector<tcElement*>, int> withText;
        for (tcNode* p : apNodes)
            GetChildPatternCounts(pDoc, p, pElement, withText, true);
        statsOCPC(sPage, pDoc, pElement, withText, true);
    }
    std::map<std::vector<tcElement*>, int> patterns;
    std::map<std::vector<tcAttribute*>, int> attrPatterns;
    tsElementDetails details;
    // One loop fills all three results, and the tables are written only after it, when the counts
    // are complete.
    for (tcNode* p : apNodes)
    {
        GetChildPatternCounts(pDoc, p, pElement, patterns, false);
        GetAttrPatternCounts(pDoc, p, pElement, attrPatterns);
        statsCED(pDoc, pElement, p, &details);
    }
    // With no nodes the declared parents still show.
    if (apNodes.empty())
        statsCED(pDoc, pElement, nullptr, &details);
    statsOCPC(sPage, pDoc, pElement, patterns, false);
    statsOAPC(sPage, pDoc, pElement, attrPatterns);
    statsED2H(sPage, pDoc, pElement, details, true);
    sPage += "</body></html>";
    pView->ShowPage(sPage);
}

namespace qdettab
{
// Only an element type of the current document's schema is accepted: the
// argument comes from a command text.
tcElement* ResolveElement(tcDocument* pDoc, const tcVariant& v)
{
    // The address may come as a pointer or as decimal text. Either way it is only compared with
    // the schema's elements and not followed until one of them matches.
    void* p = v.GetKind() == tcVariant::KIND_POINTER
                  ? v.GetPointer()
                  : reinterpret_cast<void*>(tcStringConv::StringDecToPointer(v.GetText()));
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !p)
        return nullptr;
    for (unsigned i = 0; i < pDTD->GetNumElements(); ++i)
        if (pDTD->GetElement(static_cast<int>(i)) == p)
            return static_cast<tcElement*>(p);
    return nullptr;
}
} // namespace qdettab
using namespace qdettab;

// Adds the command that shows the details of an element over the tagged entries of the selected
// section. Its first argument names the element as ResolveElement reads it.
void tAddElementCommandStatsMethods(tcInterfaceLambda* pInterface)
{
    if (!pInterface)
        return;
    pInterface->AddMethod("StatsElemDetailsTagged", [](const std::vector<tcVariant>& aArgs) {
        tiFrameFace* pFrame = tFrameFace();
        tiSectionFace* pSection = pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
        // False is returned when the argument, the section or its statistics view is missing, or
        // when the element is unknown. True means the request was passed on, even if
        // ShowElemDetails then stopped at loading.
        if (aArgs.empty() || !pSection || !pSection->GetStatsView())
            return tcVariant(false);
        tcElement* pElement = ResolveElement(pSection->GetStatsView()->m_pDoc, aArgs[0]);
        if (!pElement)
        {
            vkLog(L"StatsElemDetailsTagged: no such element type");
            return tcVariant(false);
        }
        std::vector<tcEntry*> apTagged;
        pSection->GetTaggedEntries(apTagged);
        // The entries are copied into a list of plain nodes, as a vector of entry pointers does
        // not convert by itself. With nothing tagged the list is empty, and the page shows just
        // the parents the schema declares.
        ShowElemDetails(pSection->GetStatsView(), pElement, std::vector<tcNode*>(apTagged.begin(), apTagged.end()));
        return tcVariant(true);
    });
}
