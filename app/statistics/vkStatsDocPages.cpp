/*
 * Gathers figures about a document and appends them as HTML fragments to a page string that the
 * caller owns. The page functions take the document from the view, collect counts in maps keyed by
 * node type, entity name or font, and then walk those maps to write table rows, so row order
 * follows the map order. Tree walks use an explicit stack instead of recursion, which keeps deeply
 * nested documents off the call stack. The field distribution page buckets nodes by the position
 * of their entry in a section and draws each bucket as a one-pixel column. The plot shading flag
 * is global state that carries over from one alphabet ruler to the next.
 */
#include "statistics/vkStatsDocPages.h"
#include "statistics/vkStatsView.h"

#include "filters/vkTreeItem.h"
#include "foundation/vkAssert.h"
#include "foundation/vkCase.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "model/vkMemStats.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkMessageBox.h"
#include "foundation/vkLocalisation.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <unistd.h>

// Flipped once per letter by tPlotAlphabet and not reset between calls. A ruler with an even
// number of letters, such as the 26 from A to Z, leaves the flag as it found it, so a given letter
// keeps its shade from ruler to ruler.
bool g_bPlotAlphabetShade = false;

namespace
{
std::string DocFmt(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
std::string DocFmt(const char* sFormat, ...)
{
    // Output beyond 1023 characters is cut off, so this helper is meant for short markup and
    // numbers. Text of unknown length, such as names and scripts, is appended to the page directly
    // instead.
    char s[1024];
    va_list args;
    va_start(args, sFormat);
    std::vsnprintf(s, sizeof s, sFormat, args);
    va_end(args);
    return s;
}

// Adds every "&name;" of the text: a name is one or more characters other
// than '&', ';' and blank; the search goes on behind each match.
void DocCountEntityRefs(const wchar_t* s, size_t n, tcEntityCounts* pCounts)
{
    size_t i = 0;
    while (i < n)
    {
        if (s[i] != L'&')
        {
            ++i;
            continue;
        }
        // j stops at the end of the text or at the first '&', ';' or blank. In "x&&amp;y" the
        // first '&' stops at once on the second one and is dropped, then the second one yields the
        // name "amp".
        size_t j = i + 1;
        while (j < n && s[j] != L'&' && s[j] != L';' && s[j] != L' ')
            ++j;
        // The last test rejects "&;", which has an empty name. After a failed match the scan
        // resumes at j, not behind it, because s[j] may itself be the '&' that starts the next
        // reference; j is at least i + 1, so the loop still advances.
        if (j < n && s[j] == L';' && j > i + 1)
        {
            ++(*pCounts)[std::wstring(s + i + 1, j - i - 1)];
            i = j + 1;
        }
        else
            i = j;
    }
}

const char* DocConstraintSymbol(int eConstraint)
{
    // A value outside the four known constraints gives an empty string, so the page then shows no
    // symbol at all.
    switch (eConstraint)
    {
    case CHILD_ONE:
        return "1";
    case CHILD_ZEROORMORE:
        return "*";
    case CHILD_ONEORMORE:
        return "+";
    case CHILD_ZEROORONE:
        return "?";
    default:
        return "";
    }
}

std::string DocLabel(const tsNodeTypeKey& k)
{
    return tStatsText8(tNodeTypeDescriptorAsString(k.nKind, k.pElement).c_str());
}

int DocCountAt(const std::map<unsigned, int>& m, unsigned n)
{
    // Uses find rather than operator[] so that reading a count does not insert an entry; a missing
    // index counts as 0.
    auto it = m.find(n);
    return it == m.end() ? 0 : it->second;
}

void DocSeed(tcChildParentCounts* pCounts, const tsNodeTypeKey& child, const tsNodeTypeKey& parent, unsigned nSections)
{
    // Index nSections holds the whole-document count and the indexes below it hold one section
    // each. With 3 sections the keys are 0, 1 and 2 for the sections and 3 for the total; with one
    // section just the total at key 1 is created. The values are assigned, not added, so seeding
    // has to come before counting or it would wipe the results.
    std::map<unsigned, int>& m = (*pCounts)[child][parent];
    if (nSections >= 2)
        for (unsigned i = 0; i < nSections; ++i)
            m[i] = 0;
    m[nSections] = 0;
}

unsigned DocNumSections(tcDocument* pDoc)
{
    // A null document and a negative count both become 0, so callers can use the result directly
    // as a loop limit.
    const int n = pDoc ? pDoc->GetNumSections() : 0;
    return n > 0 ? static_cast<unsigned>(n) : 0u;
}

// These openers pair with DocCell, which closes one font and one td. A new font constant must
// therefore open exactly one font tag, or the table markup goes out of balance.
const char* const kCell = "<td style=\"font-size:1.1em;\">";
const char* const kCellRight = "<td style=\"font-size:1.1em;\" align=\"right\">";
const char* const kFontGreen = "<font color=\"#00B000\" style=\"font-size:1.1em;color:green\">";
const char* const kFontRed = "<font color=\"#B00000\" style=\"font-size:1.1em;color:red;\">";
const char* const kFontPlain = "<font style=\"font-size:1.1em;\">";

void DocCell(std::string& sPage, const char* sCell, const char* sFont, const std::string& sContent)
{
    sPage += sCell;
    sPage += sFont;
    sPage += sContent;
    sPage += "</font></td>";
}

std::wstring DocNewlines(std::wstring s)
{
    // Each two-character "%n" shrinks to one line feed, so "a%nb" goes from four characters to
    // three. The search resumes at n + 1, just behind the inserted line feed.
    for (size_t n = s.find(L"%n"); n != std::wstring::npos; n = s.find(L"%n", n + 1))
        s.replace(n, 2, L"\n");
    return s;
}

// The Lua page's rows: three cells, the third in a fixed-width font.
void DocLuaRow(std::string& sPage, const std::wstring& s1, const std::wstring& s2, const std::wstring& sScript)
{
    const char* sCell = " style=\"font-size:1em;\"";
    const char* sFont = " size=-1 style=\"font-size:1em;\"";
    const char* sFontCode = " size=-1 style=\"font-size:1em;font-family:Courier New\"";
    sPage += DocFmt("<tr><td%s><font%s>", sCell, sFont);
    sPage += tStatsText8(s1.c_str());
    sPage += DocFmt("</font></td><td%s><font%s>", sCell, sFont);
    sPage += tStatsText8(s2.c_str());
    sPage += DocFmt("</font></td><td%s><font%s>", sCell, sFontCode);
    // The script is converted from plain text to HTML so that its own characters do not act as
    // markup. An empty script becomes a non-breaking space, which keeps the cell from being empty.
    sPage += sScript.empty() ? std::string("&nbsp;") : tToUTF8(tPlainTextToHTML(sScript.c_str()));
    sPage += "</font></td></tr>";
}

std::wstring DocStyleTarget(const tcStyle* pStyle)
{
    // An element style gives the element name, and an attribute style gives "element::attribute".
    // Any other style type, a null style or a style without its element or attribute gives an
    // empty string.
    if (const auto* p = dynamic_cast<const tcStyleElement*>(pStyle))
        return p->pElement && p->pElement->GetName() ? p->pElement->GetName() : L"";
    if (const auto* p = dynamic_cast<const tcStyleAttribute*>(pStyle))
    {
        if (!p->pElement || !p->pAttribute)
            return std::wstring();
        return std::wstring(p->pElement->GetName() ? p->pElement->GetName() : L"") + L"::" +
               (p->pAttribute->GetName() ? p->pAttribute->GetName() : L"");
    }
    return std::wstring();
}

// Constructing a std::wstring from a null pointer is undefined, so names that may be null pass
// through here and become empty strings.
std::wstring DocName(const wchar_t* s) { return s ? s : L""; }
} // namespace

// ---- counting ----

void tFindEntities(tcNode* pNode, tcEntityCounts* pCounts)
{
    tcDebugInfo debug("tFindEntities");
    if (!pNode || !pCounts)
        return;
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        const int nClass = p->GetClassType();
        if (nClass == NODE_TEXTNODE)
        {
            // The cast relies on the class type tested just before. Text nodes are handled apart
            // from the attribute branch, and their text may be null.
            const wchar_t* s = static_cast<tcText*>(p)->GetText();
            if (s)
                DocCountEntityRefs(s, std::wcslen(s), pCounts);
        }
        else if (nClass != NODE_ERROR && p->GetElement() && p->GetNumAttributes() > 0)
        {
            tcElement* pElement = p->GetElement();
            // The index has to be valid both in the element's attribute list and in the node's own
            // values, so the loop stops at the shorter of the two.
            for (unsigned i = 0; i < pElement->GetNumAttributes() && i < p->GetNumAttributes(); ++i)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
                if (!pAttr)
                    continue;
                // CDATA values are scanned in place as raw text. Values of other types are first
                // turned into a string, so references inside them are counted too.
                if (pAttr->GetType() == ATTR_CDATA)
                {
                    const wchar_t* s = p->GetAttributeSByIndex(i);
                    if (s)
                        DocCountEntityRefs(s, std::wcslen(s), pCounts);
                }
                else
                {
                    const std::wstring s = p->GetAttributeDeprecatedAsStringByIndex(i, L",");
                    DocCountEntityRefs(s.c_str(), s.size(), pCounts);
                }
            }
        }
        const tcNodeChildren apChildren = p->GetChildren();
        // Pushing the children last to first makes the first child the next one popped, so the
        // nodes are visited in document order.
        for (auto it = apChildren.rbegin(); it != apChildren.rend(); ++it)
            aStack.push_back(*it);
    }
}

void tCountChildParent(unsigned nIndex, tcNode* pNode, tcChildParentCounts* pCounts)
{
    if (!pNode || !pCounts)
        return;
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        // The start node is counted too, paired with its own parent even though that parent lies
        // outside the walk. nIndex just selects the counter, so the same walk serves a single
        // section and the whole document.
        ++(*pCounts)[tNodeTypeKeyOf(p)][tNodeTypeKeyOf(p->GetParent())][nIndex];
        const tcNodeChildren apChildren = p->GetChildren();
        for (auto it = apChildren.rbegin(); it != apChildren.rend(); ++it)
            aStack.push_back(*it);
    }
}

void tDoStatsCountChildParent(tcDocument* pDoc, tcChildParentCounts* pCounts)
{
    tcDebugInfo debug("tDoStatsCountChildParent");
    vkLog(L"tDoStatsCountChildParent");
    if (!pDoc || !pCounts)
        return;
    // The page function computes the same number again to find the total under index n, so both
    // must use DocNumSections.
    const unsigned n = DocNumSections(pDoc);
    // Every child and text relation that the DTD allows is seeded with zero first, so that allowed
    // but unused combinations still get a row. The keys written here must equal those from
    // tNodeTypeKeyOf, otherwise seeded and counted values would end up in separate rows.
    if (tcDTD* pDTD = pDoc->GetDTD())
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pParent = pDTD->GetElement(static_cast<int>(e));
            if (!pParent)
                continue;
            for (unsigned c = 0; c < pParent->GetNumChildren(); ++c)
            {
                const tcChildRelation* pRelation = pParent->GetChildRelation(static_cast<int>(c));
                if (pRelation && pRelation->pElement)
                    DocSeed(pCounts, {0, pRelation->pElement}, {0, pParent}, n);
            }
            if (pParent->AllowsPCDATA())
                DocSeed(pCounts, {NODE_TEXTNODE, nullptr}, {0, pParent}, n);
        }
    tcDebugInfo counting("tCountChildParent");
    // A single section gets no counters of its own and is covered by the total. The total comes
    // from a separate walk from the root, not from adding up sections, so it also includes nodes
    // that lie above or outside the sections.
    if (n > 1)
        for (unsigned k = 0; k < n; ++k)
            tCountChildParent(k, pDoc->GetSection(static_cast<int>(k)), pCounts);
    tCountChildParent(n, pDoc->GetDocumentRoot(), pCounts);
}

// ---- child-parent page ----

void DoStatsChildParent(tcStatsView* pView, std::string& sPage)
{
    vkLog(L"DoStatsChildParent");
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    if (!pDoc)
        return;
    tcChildParentCounts counts;
    tDoStatsCountChildParent(pDoc, &counts);
    tcDebugContext context(L"DoStatsChildParent_Display");
    const std::string sFilter = tStatsLocText8("STATISTICS_FILTER");
    const unsigned n = DocNumSections(pDoc);
    // The four fixed cells are the relation label, the marks, the total and the total's link; each
    // section adds a count and a link. Three sections give 10 cells. The child heading row is
    // padded to this width, so a column added below has to be added here as well.
    const unsigned nCells = 4 + (n > 1 ? 2 * n : 0);
    sPage += "<table border=1 cellspacing=0 cellpadding=2>";
    for (const auto& child : counts)
    {
        const tsNodeTypeKey& C = child.first;
        sPage += "<tr>";
        for (unsigned i = 0; i < nCells; ++i)
            DocCell(sPage, kCell, "<font style=\"font-size:1.2em;\">", i == 0 ? "<b>" + DocLabel(C) + "</b>" : "&nbsp;");
        sPage += "</tr>";
        for (const auto& parent : child.second)
        {
            const tsNodeTypeKey& P = parent.first;
            const std::map<unsigned, int>& m = parent.second;
            const int T = DocCountAt(m, n);
            // A filter link needs an element ID on both sides, so text nodes and special elements
            // get none.
            const bool bLinkable = P.nKind == 0 && P.pElement && C.nKind == 0 && C.pElement &&
                                   !tIsSpecialElement(P.pElement->GetID()) &&
                                   !tIsSpecialElement(C.pElement->GetID());
            // i is a section index, or n for the whole document. An empty result means no link,
            // either because the pair does not qualify or because its count is zero, and the
            // callers then write a blank cell.
            auto Link = [&](unsigned i) -> std::string {
                if (!bLinkable || DocCountAt(m, i) == 0)
                    return std::string();
                return "<a href=\"vantor://FILTER_CHILD_SECTION_wqcmdsep_" +
                       DocFmt("%u,%u,%u", i, P.pElement->GetID(), C.pElement->GetID()) + "/\">" + sFilter + "</a>";
            };
            // Green marks a combination that occurs; the plain font marks one that was seeded from
            // the DTD but has a count of zero.
            auto Font = [&](int nCount) { return nCount != 0 ? kFontGreen : kFontPlain; };
            sPage += "<tr>";
            DocCell(sPage, kCell, Font(T),
                 "&nbsp;&nbsp;&nbsp;&nbsp;" + DocLabel(P) + "&nbsp;-&gt;&nbsp;" + DocLabel(C));
            // The marks compare the pair with the DTD. A parent that allows text shows "#",
            // followed by the constraint symbol of the child element, for example "#" and "*" for
            // a parent with text and zero or more of that child. Red marks show an element or a
            // text that the DTD does not allow under this parent.
            std::string sMarks = "&nbsp;";
            if (P.nKind == 0 && P.pElement)
            {
                if (P.pElement->AllowsPCDATA())
                    sMarks += "#&nbsp;";
                if (C.nKind == 0 && C.pElement)
                {
                    tcChildRelation relation;
                    if (P.pElement->GetChildByID(C.pElement->GetID(), relation))
                        sMarks += DocConstraintSymbol(relation.eConstraint);
                    else
                        sMarks += "<span style=\"color:red\">(err_dtd)</span>";
                }
                else if (C.nKind == NODE_TEXTNODE && !P.pElement->AllowsPCDATA())
                    sMarks += "<span style=\"color:red\">(err_text#)</span>";
            }
            DocCell(sPage, kCell, Font(T), sMarks);
            // Each pass writes two cells, matching the 2 * n in nCells. The colour follows the
            // section's own count, so a row with a green total can have plain section cells.
            if (n > 1)
                for (unsigned s = 0; s < n; ++s)
                {
                    const int Y = DocCountAt(m, s);
                    DocCell(sPage, kCellRight, Font(Y), DocFmt("%d", Y));
                    const std::string sLink = Link(s);
                    DocCell(sPage, kCell, Font(Y), (sLink.empty() ? "&nbsp;" : sLink) + "&nbsp;&nbsp;&nbsp;&nbsp;");
                }
            DocCell(sPage, kCell, Font(T), DocFmt("%d", T));
            const std::string sLink = Link(n);
            DocCell(sPage, kCell, Font(T), sLink.empty() ? std::string("&nbsp;") : sLink + "&nbsp;&nbsp;&nbsp;");
            sPage += "</tr>";
        }
    }
    sPage += "</table>";
}

// ---- entity page ----

void StatsViewAppendEntity(tcStatsView* pView, std::string& sPage)
{
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    if (!pDoc)
        return;
    tcEntityCounts counts;
    tFindEntities(pDoc->GetDocumentRoot(), &counts);
    tcDTD* pDTD = pDoc->GetDTD();
    // Linear search by name that returns the first match. Without a DTD nothing is found, so every
    // referenced entity is then shown as undeclared.
    auto Find = [&](const std::wstring& sName) -> tcEntity* {
        if (!pDTD)
            return nullptr;
        for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        {
            tcEntity* p = pDTD->GetEntity(static_cast<int>(i));
            if (p && DocName(p->GetEntity()) == sName)
                return p;
        }
        return nullptr;
    };
    auto Value = [](const tcEntity* p) {
        return p && p->GetValue() && *p->GetValue() ? tStatsText8(p->GetValue()) : std::string("&nbsp");
    };
    auto Row = [&](const char* sFont, const std::wstring& sName, int nCount, const std::string& sValue) {
        sPage += "<tr>";
        DocCell(sPage, kCell, sFont, "&amp;" + tStatsText8(sName.c_str()) + ";");
        DocCell(sPage, kCell, sFont, DocFmt("%d", nCount));
        DocCell(sPage, kCell, sFont, sValue);
        sPage += "</tr>";
    };
    sPage += "<table border=1 cellspacing=0 cellpadding=2>";
    // Entities referenced in the document come first, green when the DTD declares them and red
    // when it does not.
    for (const auto& r : counts)
    {
        tcEntity* p = Find(r.first);
        Row(p ? kFontGreen : kFontRed, r.first, r.second, p ? Value(p) : std::string("&nbsp"));
    }
    if (pDTD)
        for (unsigned i = 0; i < pDTD->GetNumEntities(); ++i)
        {
            tcEntity* p = pDTD->GetEntity(static_cast<int>(i));
            if (!p)
                continue;
            // The second pass adds the declared entities that were not referenced, with a count of
            // 0. Those found in the counts already have their row from the first pass.
            auto it = counts.find(DocName(p->GetEntity()));
            if (it == counts.end() || it->second == 0)
                Row(kFontPlain, DocName(p->GetEntity()), 0, Value(p));
        }
    sPage += "</table>";
}

// ---- Lua page ----

void StatsViewAppendLua(tcStatsView* pView, std::string& sPage)
{
    tcDebugInfo debug("StatsViewAppendLua");
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    const char* const sOpen = "<table border=1 cellspacing=0 cellpadding=2>";
    vkLog(L"StatsViewAppendLua: smart styles");
    sPage += "<b>Lua Script Smart-Styles:</b><br>";
    sPage += sOpen;
    // The null test sits in the loop condition so that a missing document still yields the three
    // headings with empty tables.
    for (int s = 0; pDoc && s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        if (!pStyles)
            continue;
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            tcStyle* pStyle = pStyles->GetStyle(i);
            if (pStyle && pStyle->HasLuaModifier())
                DocLuaRow(sPage, DocName(pStyles->GetName()), DocStyleTarget(pStyle), pStyle->GetLuaModifier());
        }
    }
    sPage += "</table>";
    vkLog(L"StatsViewAppendLua: script attributes");
    sPage += "<br><b>Lua Script Attributes:</b><br>";
    sPage += sOpen;
    if (tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr)
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement)
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr || pAttr->GetType() != ATTR_LUASCRIPT)
                    continue;
                std::wstring sScript;
                // Just a fixed default is shown as script text; for the other default types the
                // script cell stays blank and the middle column names the type. The null test
                // matters because DocNewlines takes a std::wstring.
                if (pAttr->GetDefaultType() == ATTRDEF_FIXED && pAttr->GetDefault())
                    sScript = DocNewlines(pAttr->GetDefault());
                DocLuaRow(sPage, DocName(pElement->GetName()) + L"::" + DocName(pAttr->GetName()),
                       DocName(tGetAttrDefaultTypeString(static_cast<int>(pAttr->GetDefaultType()))), sScript);
            }
        }
    sPage += "</table>";
    vkLog(L"StatsViewAppendLua: document properties");
    sPage += "<br><b>Lua Scripts in Document Properties:</b><br>";
    sPage += sOpen;
    // The list fixes which script properties are shown and in which order. A property that does
    // not exist gets no row, whereas one that exists but is empty gets a row with a blank script
    // cell.
    if (tcDocumentProperties* pProps = pDoc ? pDoc->GetProperties() : nullptr)
        for (const wchar_t* sName : {L"OnDocumentOpen", L"OnDocumentClose", L"OnMergeImport", L"OnReverse",
                                     L"ExpandTilde"})
            if (pProps->PropertyExists(L"Lua", sName))
                DocLuaRow(sPage, L"Lua", sName,
                       DocNewlines(pProps->GetString(L"Lua", sName, wxString()).ToStdWstring()));
    sPage += "</table>";
    vkLog(L"StatsViewAppendLua: done");
}

// ---- font page ----

void AppendFontStatistics(tcStatsView* pView, std::string& sPage)
{
    tcDebugInfo debug("AppendFontStatistics");
    vkLog(L"AppendFontStatistics");
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    if (!pDoc)
        return;
    vkLog(L"AppendFontStatistics: collecting");
    std::map<std::wstring, unsigned> fontCounts;
    std::vector<std::pair<tcStyles*, tcStyle*>> fontStyles;
    std::set<std::wstring> missing;
    // One call fills all three containers: a number per font name, the styles that name a font
    // together with their style set, and the names of missing fonts. The style pointers are just
    // read here and not freed.
    tGetFontInfo(pDoc, fontCounts, fontStyles, missing);
    vkLog(L"AppendFontStatistics: displaying");
    sPage += "<h2>" + tStatsLocText8("GENERIC_FONTS") + "</h2>";
    sPage += "<table border=1 cellspacing=0 cellpadding=1 style=\"border:1px solid #808080\">\r\n";
    for (const auto& r : fontCounts)
        sPage += "<tr><td>" + tStatsText8(r.first.c_str()) + DocFmt("</td><td>%u</td></tr>", r.second);
    sPage += "</table><div>&nbsp;</div>";
    for (const auto& r : fontStyles)
    {
        // A style line turns red when its font is in the missing set, so the two must hold the
        // name in the same spelling.
        sPage += missing.count(r.second->sFont) ? "<div style=\"color:red\">" : "<div>";
        sPage += tStatsText8(DocName(r.first->GetName()).c_str()) + "," + tStatsText8(r.second->sFont.c_str()) + "," +
                 tStatsText8(DocStyleTarget(r.second).c_str()) + "</div>";
    }
    sPage += "<h2>Missing Fonts:</h2>";
    for (const std::wstring& s : missing)
        sPage += "<div>" + tStatsText8(s.c_str()) + "</div>";
}

// ---- memory page ----

void StatsViewAppendMemory(tcStatsView* pView, std::string& sPage)
{
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    tsMemStats stats;
    // Without a document the statistics keep their initial state, and the headings are still
    // written.
    if (pDoc)
        tcMemStats::GenerateDocumentStatistics(stats, pDoc->GetDocumentRoot());
    sPage += "<div><div><strong><div>Document Memory Statistics<br></strong></div>"
             "<div style=\"font-size:0.9em\">";
    for (const auto& r : stats.aBytes)
        sPage += "<div>" + tStatsText8(r.first.c_str()) + ": " + tToUTF8(tCommafyIntC(r.second)) + " bytes</div>";
    sPage += "</div><div><strong>Document Instance Statistics:</strong></div><div style=\"font-size:0.9em\">";
    for (const auto& r : stats.aCounts)
        sPage += "<div>" + tStatsText8(r.first.c_str()) + ": " + std::to_string(r.second) + "</div>";
    sPage += "</div></div>";
}

// ---- field distribution ----

unsigned tFieldDistributionWidth(size_t nEntries)
{
    // Above three entries the width is one pixel less than the entry count, up to a cap of 1400:
    // 100 entries give 99, 1400 give 1399 and 5000 give 1400. One to three entries give 2, the
    // smallest width that tPlotDistribution accepts. An empty section gets the full 1400.
    if (nEntries == 0 || nEntries > 1400)
        return 1400;
    if (nEntries < 4)
        return 2;
    return static_cast<unsigned>(nEntries - 1);
}

void tPlotAlphabet(std::string& sPage, const std::map<int, int>& letterCounts, int nWidth)
{
    long long nTotal = 0;
    for (const auto& r : letterCounts)
        nTotal += r.second;
    // A zero total would be the divisor below. Returning here also leaves the shading flag
    // untouched.
    if (letterCounts.empty() || nTotal == 0)
        return;
    std::vector<int> anStart;
    long long nBefore = 0;
    for (const auto& r : letterCounts)
    {
        // The start comes from the running sum of all earlier letters, not from adding rounded
        // widths, so rounding errors do not pile up.
        anStart.push_back(static_cast<int>(static_cast<double>(nBefore) / static_cast<double>(nTotal) * nWidth));
        nBefore += r.second;
    }
    std::vector<int> anWidth(anStart.size());
    // Each width is the gap to the next start, and the last letter takes what remains, so the
    // widths add up to exactly nWidth. Three equal counts at width 100 start at 0, 33 and 66 and
    // become 33, 33 and 34 pixels wide.
    for (size_t i = 0; i < anStart.size(); ++i)
        anWidth[i] = (i + 1 < anStart.size() ? anStart[i + 1] : nWidth) - anStart[i];
    size_t i = 0;
    if (g_bShowDebugInfo)
        for (const auto& r : letterCounts)
        {
            sPage += DocFmt("[%c,%d,%d,%d]<br>", static_cast<char>(r.first), r.second, anStart[i], anWidth[i]);
            ++i;
        }
    i = 0;
    for (const auto& r : letterCounts)
    {
        // The flip comes before the zero-width test, so letters too narrow to draw still take
        // their turn and the shade depends on the position in the alphabet, not on which letters
        // are visible.
        g_bPlotAlphabetShade = !g_bPlotAlphabetShade;
        const int w = anWidth[i++];
        if (w == 0)
            continue;
        sPage += DocFmt("<span style=\"max-width:%dpx;overflow:hidden;padding:0;margin:0;display:inline-block;"
                     "min-width:%dpx;width:%dpx;font-size:0.6em;border:0;",
                     w, w, w);
        if (g_bPlotAlphabetShade)
            sPage += "background-color:#C0C0C0;";
        const wchar_t sLetter[2] = {static_cast<wchar_t>(r.first), 0};
        sPage += "\">" + tStatsText8(sLetter) + "</span>";
    }
}

namespace
{
// One plot from counts per pixel column.
void DocPlotColumns(std::string& sPage, const std::vector<unsigned>& anColumns, unsigned W, unsigned uMask)
{
    // Shades are relative to the fullest column of this one plot, so equal shades in two plots do
    // not mean equal counts.
    unsigned m = 1;
    for (unsigned n : anColumns)
        m = std::max(m, n);
    sPage += DocFmt("<table width=%u cellpadding=0 cellspacing=0 style=\"margin:0;padding:0;width:%upx;height:16px\">"
                 "<tr><td style=\"width:%upx;height:16px;padding:0;margin:0\">"
                 "<div style=\"margin:0;padding:0;height:16px;position:relative\">",
                 W, W, W);
    // Every column is a zero-width div whose one-pixel right border is the visible line, placed at
    // x. anColumns must hold at least W values.
    for (unsigned x = 0; x < W; ++x)
    {
        const unsigned n = anColumns[x];
        if (n == 0)
            sPage += DocFmt("<div style=\"width:0px;height:16px;border-right:1px solid white;position:absolute;"
                         "left:%upx;top:0px\"></div>",
                         x);
        else
        {
            // The count is scaled to a darkness from just above 50 up to 255 and then inverted;
            // the offset of 50 keeps even a small count apart from the white of an empty column.
            // With n = 1 and m = 4 this is 255 - 101 = 154, or 9a in hex.
            const unsigned s = 255u - static_cast<unsigned>(static_cast<float>(n) / static_cast<float>(m) * 205.0f +
                                                            50.0f);
            // The grey value fills all three channels and the mask then forces one of them to
            // full. With mask 0xFF0000 the grey 9a9a9a becomes ff9a9a, and the fullest column
            // becomes pure ff0000.
            sPage += DocFmt("<div style=\"width:0px;height:16px;border-right:1px solid #%06x;position:absolute;"
                         "left:%upx;top:0px\"></div>",
                         (s * 0x10000u + s * 0x100u + s) | uMask, x);
        }
    }
    sPage += "</div></td></tr></table>";
}

unsigned DocColumn(double p, unsigned W)
{
    // p must lie between 0 and 1 and W must be at least 1, since the result indexes vectors of W
    // columns. Multiplying by W - 1 puts p = 1 on the last column. Four entries at width 3 have
    // positions 0, 1/3, 2/3 and 1 and fall into columns 0, 0, 1 and 2.
    const unsigned u = static_cast<unsigned>(p * static_cast<double>(W - 1));
    if (u >= W)
        tAssert(__FILE__, __LINE__, "uPos<uWidthPixels");
    return u;
}
} // namespace

void tPlotDistribution(std::string& sPage, const std::vector<double>& aPositions, unsigned uWidthPixels,
                       unsigned uColourMask)
{
    // A plot narrower than two columns is left out and the page stays unchanged.
    if (uWidthPixels < 2)
        return;
    std::vector<unsigned> anColumns(uWidthPixels, 0);
    for (double p : aPositions)
        ++anColumns[DocColumn(p, uWidthPixels)];
    DocPlotColumns(sPage, anColumns, uWidthPixels, uColourMask);
}

void DoStatsFieldDistribution_Section(tcStatsView* pView, std::string& sPage, tcNode* pSection)
{
    vkLog(L"DoStatsFieldDistribution_Section");
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    sPage += "<table border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0;border:1px solid blue\">";
    const std::vector<tcNode*> apEntries = pSection ? pSection->GetChildren().ToVector() : std::vector<tcNode*>();
    const size_t H = apEntries.size();
    const unsigned W = tFieldDistributionWidth(H);
    std::map<int, int> letters;
    // All 26 letters start at zero so that each ruler covers the same set; letters without entries
    // simply get no width.
    for (int c = 'A'; c <= 'Z'; ++c)
        letters[c] = 0;
    int nLetter = 'A';
    for (tcNode* p : apEntries)
    {
        auto* pEntry = dynamic_cast<tcEntry*>(p);
        const std::wstring s = tStrToUpper(pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"");
        for (wchar_t c : s)
            if (c >= L'A' && c <= L'Z')
            {
                nLetter = static_cast<int>(c);
                break;
            }
        ++letters[nLetter];
    }
    const char* const sCell =
        "<td valign=top style=\"border-top:1px solid gray;font-size:1.1em;height:20px;padding:0;margin:0\"><font>";
    auto Row = [&](const std::string& s1, const std::string& s2) {
        sPage += "<tr>";
        sPage += sCell + s1 + "</font></td>";
        sPage += sCell + s2 + "</font></td>";
        sPage += "</tr>";
    };
    // The ruler is W pixels wide like the plots, so its letters line up with the columns below it.
    // In an empty section the letter counts sum to zero and the cell stays blank.
    auto Ruler = [&] {
        std::string s;
        tPlotAlphabet(s, letters, static_cast<int>(W));
        Row(s, "&nbsp;");
    };
    Ruler();
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (pDTD && H > 0)
    {
        // One walk buckets every element type, attribute and user.
        const unsigned nElements = pDTD->GetNumElements();
        // Maps an element pointer back to its position in the DTD, which is also the first index
        // of the column tables. A null DTD slot ends up under the null key, which is not looked up
        // because nodes without an element are skipped.
        std::map<const tcElement*, unsigned> index;
        for (unsigned o = 0; o < nElements; ++o)
            index[pDTD->GetElement(static_cast<int>(o))] = o;
        std::vector<std::vector<unsigned>> aElementColumns(nElements, std::vector<unsigned>(W, 0));
        std::vector<std::vector<std::vector<unsigned>>> aAttrColumns(nElements);
        for (unsigned o = 0; o < nElements; ++o)
            if (tcElement* e = pDTD->GetElement(static_cast<int>(o)))
                aAttrColumns[o].assign(e->GetNumAttributes(), std::vector<unsigned>(W, 0));
        tcUserManager* pUsers = pDoc->GetUserManager();
        // Keyed by attribute index and user ID. Columns are created when a pair first occurs, so
        // users without entries take no memory here.
        std::map<std::pair<unsigned, unsigned>, std::vector<unsigned>> userColumns;
        std::vector<tcNode*> aStack;
        for (size_t x = 0; x < H; ++x)
        {
            // Entries are spread evenly from 0 to 1. A single entry is placed at 0, because H - 1
            // would be a zero divisor.
            const double p = H == 1 ? 0.0 : static_cast<double>(x) / static_cast<double>(H - 1);
            const unsigned col = DocColumn(p, W);
            // The walk covers the entry and everything below it, and all of these nodes count in
            // the entry's own column. Visiting order does not matter, as the nodes are just
            // counted.
            aStack.assign(1, apEntries[x]);
            while (!aStack.empty())
            {
                tcNode* pNode = aStack.back();
                aStack.pop_back();
                for (tcNode* pChild : pNode->GetChildren())
                    aStack.push_back(pChild);
                tcElement* e = pNode->GetElement();
                if (!e)
                    continue;
                auto it = index.find(e);
                if (it == index.end())
                    continue;
                ++aElementColumns[it->second][col];
                std::vector<std::vector<unsigned>>& aAttrs = aAttrColumns[it->second];
                for (unsigned k = 0; k < aAttrs.size(); ++k)
                {
                    tcAttribute* pAttr = e->GetAttribute(static_cast<int>(k));
                    if (!pAttr || !tAttributeHasValue(pNode, pAttr, false))
                        continue;
                    ++aAttrs[k][col];
                }
                // User columns come from the entry node itself, not from nodes inside it. The
                // output below repeats the same tests on element ID, user manager and default
                // type, so both places have to change together.
                if (pNode == apEntries[x] && e->GetID() == 4 && pUsers)
                    for (unsigned k = 0; k < aAttrs.size(); ++k)
                    {
                        tcAttribute* pAttr = e->GetAttribute(static_cast<int>(k));
                        if (!pAttr || (pAttr->GetDefaultType() != ATTRDEF_USERCREATED &&
                                       pAttr->GetDefaultType() != ATTRDEF_USERCHANGED))
                            continue;
                        const int nUser = pNode->GetAttributeI(pAttr);
                        // operator[] inserts an empty vector for a new pair, which must get its W
                        // zeros before a column is counted. The cast makes the key match the user
                        // ID that is looked up during output.
                        std::vector<unsigned>& a = userColumns[{k, static_cast<unsigned>(nUser)}];
                        if (a.empty())
                            a.assign(W, 0);
                        ++a[col];
                    }
            }
        }
        for (unsigned o = 0; o < nElements; ++o)
        {
            tcElement* e = pDTD->GetElement(static_cast<int>(o));
            if (!e || tIsSpecialElement(e->GetID()))
                continue;
            // Repeats the ruler to keep it near the plots. The test uses the DTD index, so skipped
            // elements can leave a longer run without a ruler.
            if (o % 2 == 0)
                Ruler();
            std::string sPlot;
            DocPlotColumns(sPlot, aElementColumns[o], W, 0xFF0000);
            Row(sPlot, tStatsText8(e->GetName()));
            for (unsigned k = 0; k < e->GetNumAttributes(); ++k)
            {
                tcAttribute* pAttr = e->GetAttribute(static_cast<int>(k));
                sPlot.clear();
                // The attribute columns were sized from GetNumAttributes before the walk and are
                // indexed with the same limit here, so the DTD must not change in between.
                DocPlotColumns(sPlot, aAttrColumns[o][k], W, 0x00FF00);
                Row(sPlot, "&nbsp;&nbsp;&nbsp;" + tStatsText8(pAttr ? pAttr->GetName() : L""));
                if (k % 2 == 1)
                    Ruler();
                if (e->GetID() == 4 && pAttr && pUsers &&
                    (pAttr->GetDefaultType() == ATTRDEF_USERCREATED || pAttr->GetDefaultType() == ATTRDEF_USERCHANGED))
                    for (tcUser* pUser : pUsers->m_aUsers)
                    {
                        if (!pUser)
                            continue;
                        auto it = userColumns.find({k, pUser->m_nID});
                        // A user with no recorded entries still gets a row, drawn from all-zero
                        // columns as a blank plot, so the same list of users appears under each
                        // such attribute.
                        const std::vector<unsigned> aEmpty(W, 0);
                        sPlot.clear();
                        DocPlotColumns(sPlot, it == userColumns.end() ? aEmpty : it->second, W, 0x0000FF);
                        Row(sPlot, "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + tStatsText8(pUser->m_sName.c_str()));
                    }
            }
            Row("&nbsp;", "&nbsp;");
        }
    }
    sPage += "</table>";
}

bool tSaveStatsPage(const std::wstring& sPath, const std::string& sPage)
{
    // The three leading bytes are the UTF-8 byte order mark, which tells readers of the saved file
    // how its text is encoded. The string passed in is not changed.
    return tReplaceFileContent(std::string(wxString(sPath).utf8_str()), "stats", "\xEF\xBB\xBF" + sPage);
}

void DoStatsFieldDistribution(tcStatsView* pView, std::string& sPage)
{
    vkLog(L"DoStatsFieldDistribution");
    tcDocument* pDoc = pView ? pView->m_pDoc : nullptr;
    // A null document gives n = 0, so the loop body may use pDoc without a test of its own.
    const unsigned n = DocNumSections(pDoc);
    for (unsigned i = 0; i < n; ++i)
    {
        DoStatsFieldDistribution_Section(pView, sPage, pDoc->GetSection(static_cast<int>(i)));
        // Asks for a file after each section. The page keeps growing over the loop, so a later
        // file also holds the sections before it. An empty path skips the save of this section and
        // the loop goes on.
        const std::wstring sPath = tDlgFileSave(L"*.html", L"", L"StatsFieldDistribution.html", L"", true);
        if (sPath.empty())
            continue;
        vkLog(L"Saving file:%s", sPath.c_str());
        if (tSaveStatsPage(sPath, sPage))
            vkLog(L"Saving file:%s:DONE", sPath.c_str());
        else
        {
            // A failed write is logged and reported, and the remaining sections are still
            // processed.
            vkLogError(L"Saving file:%s: could not write the file", sPath.c_str());
            tMessageBox(tLocText("FILE_COULD_NOT_SAVE").c_str(), nullptr, wxICON_ERROR);
        }
    }
}
