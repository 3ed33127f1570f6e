// The document error check of a section window: its steps and progress,
// the report page in the search panel, the whitespace repair of the
// report's links, and the check of every section window that the frame and
// scripts run.
#include "tools/vkErrCheck.h"

#include "export/vkExportFormatted.h"
#include "model/vkHighlight.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "model/vkNodeActions.h"
#include "services/vkEntryHelpers.h"
#include "services/vkServiceHooks.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkSectionPreview.h"
#include "preview/vkFormatSettings.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "services/vkUsageLog.h"
#include "services/vkWindowList.h"
#include "services/vkPrivileges.h"

#include <wx/notebook.h>
#include <wx/utils.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <unordered_set>
#include <utility>

// Runs the error check over one section, turns the findings into an HTML report, and carries out
// the whitespace repairs that the report's links ask for. The walk appends nodes to the lists of a
// tsErrorCheckLists, and the report builder reads the same lists twice, first for a summary with
// breakdowns and then for the rendered entries. The two-letter category codes tie these parts
// together: they pick the list, name the page anchor and choose the rendering. Links in the page
// carry element or entry IDs rather than pointers, so a clicked repair looks its entry up again.
// The lists hold plain node pointers, so the nodes must outlive the building of the report.
std::function<std::unique_ptr<tcProgress>()> g_fnErrorCheckProgress;

// Sums the findings of the eleven categories. paFirstError is left out because it runs parallel to
// pa, so adding it would count each parse error twice.
size_t tsErrorCheckLists::Total() const
{
    return bc.size() + bo.size() + mr.size() + pa.size() + ue.size() + ir.size() + ed.size() + el.size() +
           bm.size() + rw.size() + dt.size();
}

namespace
{
const char* const kGrey = "B0B0B0";

// Formats into a stack buffer first and allocates only when the text is too long for it. Arguments
// must match the format exactly, since nothing checks them here; std::string values go in through
// c_str(), whose temporaries live until the call's full expression ends.
std::string ReportFmt(const char* sFormat, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, sFormat);
    const int n = std::vsnprintf(buf, sizeof(buf), sFormat, args);
    va_end(args);
    // A negative count is a formatting failure and yields an empty string, so the report loses
    // that fragment but goes on.
    if (n < 0)
        return std::string();
    // The count excludes the terminating zero, hence the strict comparison: 1023 characters fit in
    // the 1024 bytes, while 1024 characters would be cut and take the second pass.
    if (static_cast<size_t>(n) < sizeof(buf))
        return std::string(buf, static_cast<size_t>(n));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again before the
    // second pass.
    va_start(args, sFormat);
    std::vsnprintf(&s[0], s.size(), sFormat, args);
    va_end(args);
    // Drops the extra byte that was reserved for the terminating zero.
    s.resize(static_cast<size_t>(n));
    return s;
}

// Document and translated text as page text.
std::string ReportEsc(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }
// A value inside an attribute.
std::string ReportAttr(const std::string& s) { return tEscapeHTMLAttr8(s); }

// A null element stands for a text node and gets the localised label for one. An element without a
// name gives an empty string, so callers can join the result without a null test.
std::wstring ReportName(const tcElement* pElement)
{
    if (!pElement)
        return tLocText("TEXTNODE");
    return pElement->GetName() ? pElement->GetName() : L"";
}

std::wstring ReportStepMessage(const std::wstring& sMessage, const char* sKey)
{
    return sMessage + L"[ " + tLocText(sKey) + L"]";
}

void ReportSetAllBorders(tcStyle& style, float fWidth, int nStyle, const wchar_t* sColour)
{
    for (tcBorder* p : {&style.BorderT, &style.BorderB, &style.BorderL, &style.BorderR})
    {
        p->SetWidth(fWidth);
        p->SetBorderStyle(nStyle);
        p->SetColour(sColour);
    }
}

// Builds a red border one unit wide around a finding. The caller picks the line style: dashed for
// parse errors, entities and inline references, dotted for markup and bracket errors.
tsHighlight ReportHighlight(tcNode* pNode, tcAttribute* pAttr, int nStyle)
{
    tsHighlight h;
    h.pNode = pNode;
    h.pAttribute = pAttr;
    h.nStart = 0;
    h.nLength = -1;
    ReportSetAllBorders(h.Style, 1.0f, nStyle, L"FF2222");
    return h;
}

// Copies the window's format settings so that entries in the report look as they do in that
// window. Without a window the default format is returned.
SFormat ReportSectionFormat(tiSectionFace* pWindow)
{
    SFormat format;
    if (!pWindow)
        return format;
    // This is a reference to the window's own settings, so the assignment to bHyperlink below
    // changes the window and not just the report.
    tsFormatSettings& f = pWindow->GetFormatSettings();
    // The report's links need the hyperlink switch; it stays on.
    f.ExportOptions.bHyperlink = true;
    format.FormatFrequency = f.bFrequency;
    format.FormatTimestamps = f.bTimestamps;
    format.FormatUsernames = f.bUsernames;
    format.FormatEntities = f.bEntities;
    format.FormatReferenceLabelSet = f.nReferenceLabelSet;
    format.FormatLabelSetMap = f.mapLabelSets;
    format.bHyperlink = true;
    format.bExpandTildes = f.ExportOptions.bExpandTildes;
    format.bNoTransforms = f.ExportOptions.bNoTransforms;
    format.ShowNotes = f.ExportOptions.bNotes;
    return format;
}
} // namespace

// Lets through just six hexadecimal digits, without a leading #, because callers write the #
// themselves. "1A2B3C" is returned as it is; "#1A2B3C" has seven characters and an empty string
// has none, so both give the grey.
std::string tErrorCheckLinkColour(const std::string& sColour)
{
    if (sColour.size() != 6)
        return kGrey;
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char c : sColour)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return kGrey;
    return sColour;
}

// Writes one line of the summary. The code becomes the target of an in-page link, so it must be
// the same code that tAppendErrorCheckHeading later uses as the anchor name.
void tAppendErrorCheckSummaryLine(std::string& sHTML, const char* sCode, const std::wstring& sTitle, int nCount)
{
    // An empty category gets no link, since its heading is not written either and the link would
    // lead nowhere.
    if (nCount == 0)
    {
        sHTML += ReportFmt("<br><font color=\"#B0B0B0\">%s</font>: %d", ReportEsc(sTitle).c_str(), nCount);
        return;
    }
    sHTML += ReportFmt("<br><a href=\"#%s\"><font color=\"#B0B0B0\"><b>%s</b></font></a><b>: %d</b>",
                 ReportAttr(sCode).c_str(), ReportEsc(sTitle).c_str(), nCount);
    const char* sClass = nullptr;
    // Compared as std::string so that the characters decide and not the addresses of the two
    // literals.
    if (std::string(sCode) == "bm")
        sClass = "tcFilterMarkupOrBracketError";
    else if (std::string(sCode) == "rw")
        sClass = "tcFilterRedundantWhitespace";
    if (sClass)
        sHTML += std::string(" (<a href=\"vantor://FILTER/") + sClass + "\">" + ReportEsc(tLocText("STATISTICS_FILTER")) +
                 "</a>)";
}

// Writes the anchor and title above a category's entries, or just a log line when there are none.
// The title keeps the full count even when fewer entries are rendered, so it agrees with the
// summary.
void tAppendErrorCheckHeading(std::string& sHTML, const char* sCode, const std::wstring& sTitle, int nCount)
{
    vkLog(L"ErrCheck:GenerateHTML:%d,%s [%d]", nCount, sTitle.c_str(), static_cast<int>(sHTML.size()));
    if (nCount == 0)
        return;
    if (nCount <= ERRORCHECK_MAX_SHOWN)
        sHTML += ReportFmt("<p><a name=\"%s\"></a><b>%s: %d</b><p>", ReportAttr(sCode).c_str(), ReportEsc(sTitle).c_str(), nCount);
    else
        sHTML += ReportFmt("<p><a name=\"%s\"></a><b>%s: %d (Showing only %d)</b><p>", ReportAttr(sCode).c_str(),
                     ReportEsc(sTitle).c_str(), nCount, ERRORCHECK_MAX_SHOWN);
}

// Builds the page in one pass: header and total, a summary with breakdowns, then the rendered
// entries for each category. Text is appended to s, which is not cleared first, and the caller
// still has the whole page in s when there is no window or view to show it.
void tBuildErrorCheckReport(tiSectionFace* pWindow, tcDocument* pDoc, tsErrorCheckLists& lists, std::string& s)
{
    // Goes at the end of the links that change something, the FIX_ ones. Filter and jump links are
    // written without it.
    const std::string sToken = tToUTF8(tLinkTokenSuffix());
    tAppendHTMLPageHeader(s, "-", false, nullptr, nullptr, nullptr, nullptr);
    s += ReportFmt("<b>%s %d</b>", ReportEsc(tLocText("ERRORCHECK_FOUND")).c_str(), static_cast<int>(lists.Total()));
    s += "<p>";

    const SFormat format = ReportSectionFormat(pWindow);
    tcIO* pIO = tApp() ? tApp()->GetCurrentIO() : nullptr;
    // Decides whether links that alter the DTD are offered. It needs a document, the privilege and
    // an IO without the tested flag; repairs of entries have their own condition below.
    const bool bFixable = pDoc && tUserHasPrivilege(100, pDoc) && !(GetIOFlags(pIO) & 0x100);
    // Blank repairs change entries: offered only to who may edit them.
    const bool bMayRepair = pDoc && tMayEditEntries(pDoc);
    vkLog(L"ErrCheck:GenerateHTML:DTD_VALIDATION");
    const std::wstring P = L"[" + tLocText("GENERIC_DTD_VALIDATION_ERROR") + L"] ";
    tcStyles* pStyles = pDoc ? pDoc->GetStyleSet(pDoc->GetCurrentStyleSet()) : nullptr;
    // A missing style set gives an empty colour, which tErrorCheckLinkColour turns into the grey,
    // so the font tags below always get a usable value.
    const std::string C = ReportAttr(tErrorCheckLinkColour(pStyles ? tGetColourF(pStyles) : std::string()));
    const std::string L = ReportEsc(tLocText("STATISTICS_FILTER"));
    const std::wstring sTextNode = tLocText("TEXTNODE");

    struct tsCategory
    {
        const char* sCode;
        std::wstring sSummary;
        std::wstring sDetail;
        int nCount;
    };
    // Both loops below run over this table, which keeps summary and details in the same order. The
    // code selects the branch in each loop, so a new category needs a row here, a branch in the
    // detail loop and a term in Total(). Summary and detail titles differ only for pa and ue.
    const tsCategory aCategories[] = {
        {"bc", P + tLocText("ERRORCHECK_CHILDRELATION"), P + tLocText("ERRORCHECK_CHILDRELATION"),
         static_cast<int>(lists.bc.size())},
        {"bo", P + tLocText("ERRORCHECK_ORDER"), P + tLocText("ERRORCHECK_ORDER"), static_cast<int>(lists.bo.size())},
        {"mr", P + tLocText("ERRORCHECK_MISSINGREQUIRED"), P + tLocText("ERRORCHECK_MISSINGREQUIRED"),
         static_cast<int>(lists.mr.size())},
        {"pa", P + L"Parse error", P + L"Parse Error", static_cast<int>(lists.pa.size())},
        {"ue", P + L"Undefined entities", P + L"Unknown entity", static_cast<int>(lists.ue.size())},
        {"ir", L"Invalid inline references", L"Invalid inline references", static_cast<int>(lists.ir.size())},
        {"ed", tLocText("ERRORCHECK_EMPTY_DEFINITIONS"), tLocText("ERRORCHECK_EMPTY_DEFINITIONS"),
         static_cast<int>(lists.ed.size())},
        {"el", tLocText("ERRORCHECK_EMPTY_ENTRIES"), tLocText("ERRORCHECK_EMPTY_ENTRIES"),
         static_cast<int>(lists.el.size())},
        {"bm", tLocText("ERRORCHECK_NESTING"), tLocText("ERRORCHECK_NESTING"), static_cast<int>(lists.bm.size())},
        {"rw", tLocText("ERRORCHECK_WHITESPACE"), tLocText("ERRORCHECK_WHITESPACE"),
         static_cast<int>(lists.rw.size())},
        {"dt", tLocText("ERRORCHECK_DUPLICATE_TRANSLATIONS"), tLocText("ERRORCHECK_DUPLICATE_TRANSLATIONS"),
         static_cast<int>(lists.dt.size())},
    };
    const std::string sBoxStart =
        "<div style=\"font-size:1em;margin:4px;padding:3px;border:1px solid #808080\">";

    for (const tsCategory& cat : aCategories)
    {
        const std::string sCode = cat.sCode;
        if (sCode == "bo")
            vkLog(L"ErrCheck:GenerateHTML:ERRORCHECK_ORDER");
        if (sCode == "pa")
            vkLog(L"ErrCheck:GenerateHTML:Parse error");
        tAppendErrorCheckSummaryLine(s, cat.sCode, cat.sSummary, cat.nCount);
        if (sCode == "bc" && !lists.bc.empty())
        {
            tcDebugInfo trace("BreakdownConstraintViolation");
            // Groups the violations by parent and child ID, with 0 for a missing element. Each
            // value holds the first violation of the pair, for its names, and a count: three
            // violations of pair 5,9 give one line starting with "3 : ". The stored pointers stay
            // valid because lists.bc does not change while the map is in use.
            std::map<std::pair<unsigned, unsigned>, std::pair<const SConstraintViolation*, int>> mapPairs;
            for (const SConstraintViolation& r : lists.bc)
            {
                auto key = std::make_pair(r.pElement ? r.pElement->GetID() : 0u,
                                          r.pChildElement ? r.pChildElement->GetID() : 0u);
                auto& entry = mapPairs[key];
                if (!entry.first)
                    entry.first = &r;
                ++entry.second;
            }
            s += sBoxStart;
            for (const auto& item : mapPairs)
            {
                const SConstraintViolation& r = *item.second.first;
                tcElement* E = r.pElement;
                tcElement* D = r.pChildElement;
                s += ReportFmt("%d : %s-&gt;%s", item.second.second, ReportEsc(ReportName(E)).c_str(), ReportEsc(ReportName(D)).c_str());
                // Links need both IDs, so a pair with a missing element, such as text inside an
                // element, gets its count and names only.
                if (E && D)
                {
                    const unsigned e = E->GetID();
                    const unsigned d = D->GetID();
                    s += " [ ";
                    tcChildRelation rel;
                    // Splits the pairs in two: a relation that the DTD has but the entry breaks,
                    // and one that the DTD lacks altogether.
                    if (E->FindChildByID(d) && E->GetChildByID(d, rel))
                    {
                        s += ReportFmt("Specified child relation in DTD: \"%s\" ",
                                 ReportEsc(tGetChildConstraintName(rel.eConstraint)).c_str());
                        // The last two numbers are the count and the way to compare it. As the
                        // labels show, 0,0 asks for no such child and 2,1 for two or more. sText
                        // is inserted as it stands, so callers must pass escaped text.
                        auto Link = [&](int nCount, int nCompare, const std::string& sText)
                        {
                            return ReportFmt("| <a href=\"vantor://FILTER_CHILD_NUM_wqcmdsep_%u,%u,%d,%d/\">", e, d, nCount,
                                       nCompare) +
                                   "<font color=\"#" + C + "\">" + sText + "</font></a>";
                        };
                        switch (rel.eConstraint)
                        {
                        // Exactly one child can be broken in two ways, so this case gets two
                        // filters. One or more fails only at zero, and zero or one fails only from
                        // two upwards, so those cases need a single filter each.
                        case CHILD_ONE:
                            s += Link(0, 0, L + "_0") + " " + Link(2, 1, L + "_&gt;=2");
                            break;
                        case CHILD_ONEORMORE:
                            s += Link(0, 0, L);
                            break;
                        case CHILD_ZEROORONE:
                            s += Link(2, 1, L);
                            break;
                        default:
                            break;
                        }
                    }
                    else
                    {
                        if (bFixable)
                            s += ReportFmt("<a href=\"vantor://FIX_MISSINGCHILDRELATIONINDTD_wqcmdsep_%u,%u/", e, d) +
                                 sToken + "\"><font color=\"#" + C +
                                 "\">Fix missing child relation in DTD</font></a> | ";
                        // The DTD does not have this relation, so a single child is already an
                        // error and the filter asks for one or more.
                        s += ReportFmt("<a href=\"vantor://FILTER_CHILD_NUM_wqcmdsep_%u,%u,1,1/\">", e, d) +
                             "<font color=\"#" + C + "\">" + L + "</font></a>";
                    }
                    s += " ]";
                }
                s += "<br>";
            }
            s += "</div>";
        }
        if (sCode == "mr" && !lists.mr.empty())
        {
            tcDebugInfo trace("BreakdownMissingRequired");
            // Keyed by attribute pointer, so each attribute gets one line with its number of
            // findings. The lines follow pointer order, not the alphabet.
            std::map<tcAttribute*, int> mapAttributes;
            for (const SRequiredAttribute& r : lists.mr)
                ++mapAttributes[r.pAttribute];
            s += sBoxStart;
            for (const auto& item : mapAttributes)
            {
                tcAttribute* pAttr = item.first;
                // tSoftAssert returns true when its condition fails, which skips the attribute.
                // The order of the tests matters: each one makes sure of the pointer that the next
                // one goes through.
                if (tSoftAssert(pAttr != nullptr, "Section_ErrCheck", 1006, "iter->first!=NULL") ||
                    tSoftAssert(pAttr->GetName() != nullptr, "Section_ErrCheck", 1007,
                                "iter->first->GetName()!=NULL") ||
                    tSoftAssert(pAttr->GetOwnerElement() != nullptr, "Section_ErrCheck", 1008,
                                "iter->first->GetOwnerElement()!=NULL") ||
                    tSoftAssert(pAttr->GetOwnerElement()->GetName() != nullptr, "Section_ErrCheck", 1009,
                                "iter->first->GetOwnerElement()->GetName()!=NULL"))
                    continue;
                s += ReportFmt("%d : %s::%s<br>", item.second, ReportEsc(pAttr->GetOwnerElement()->GetName()).c_str(),
                         ReportEsc(pAttr->GetName()).c_str());
            }
            s += "</div>";
        }
    }
    s += "<p>_____________________________________________<p>";

    const int nClick = g_Options.m_bClickToSelect ? 1 : 0;
    // One buffer shared by the highlighted categories. It is cleared before each use, so an entry
    // shows just the finding it is listed for.
    std::vector<tsHighlight> aHighlights;
    // Renders one entry into the page. Findings whose entry can't be determined still get a
    // "(null)" line, so the number of items keeps matching the heading.
    auto Render = [&](tcNode* pEntry, std::vector<tsHighlight>* pHighlights)
    {
        if (!pEntry)
        {
            s += "(null)";
            return;
        }
        Entry2HTML(s, pEntry, format, pHighlights, nClick, 0, true, nullptr, nullptr);
    };
    // Takes any node inside an entry, renders the entry around it and marks that node or
    // attribute.
    auto RenderMarked = [&](tcNode* pNode, tcAttribute* pAttr, int nStyle)
    {
        aHighlights.clear();
        aHighlights.push_back(ReportHighlight(pNode, pAttr, nStyle));
        Render(tGetNodeEntry(pNode), &aHighlights);
    };
    // Caps only the rendered entries. Totals and breakdowns above are made from the complete
    // lists.
    auto Shown = [](size_t n) { return std::min<size_t>(n, ERRORCHECK_MAX_SHOWN); };

    for (const tsCategory& cat : aCategories)
    {
        const std::string sCode = cat.sCode;
        tAppendErrorCheckHeading(s, cat.sCode, cat.sDetail, cat.nCount);
        if (sCode == "bc")
            for (size_t i = 0; i < Shown(lists.bc.size()); ++i)
            {
                const SConstraintViolation& r = lists.bc[i];
                Render(tGetNodeEntry(r.pNode), nullptr);
                // Text nodes come first because they have no child element to name. CHILD_MAXIMUM
                // marks a pair that the DTD has no relation for, so adding one is offered; the
                // remaining constraints are real rules, shown by name with no repair link.
                if (r.nNodeClass == NODE_TEXTNODE)
                    s += " <b>(Invalid child type in DTD: " + ReportEsc(ReportName(r.pElement)) + "-&gt;" + ReportEsc(sTextNode) +
                         ")</b>";
                else if (r.eConstraint == CHILD_MAXIMUM)
                {
                    s += " <b>(Invalid child type in DTD: " + ReportEsc(ReportName(r.pElement)) + "-&gt;" +
                         ReportEsc(ReportName(r.pChildElement)) + ")</b>";
                    if (bFixable && r.pElement && r.pChildElement)
                        s += ReportFmt(" <a href=\"vantor://FIX_MISSINGCHILDRELATIONINDTD_wqcmdsep_%u,%u/",
                                 r.pElement->GetID(), r.pChildElement->GetID()) +
                             sToken + "\"><font color=\"#" + C + "\">[FIX IN DTD]</font></a><br>";
                }
                else
                    s += " <b>(Rule: " + ReportEsc(tGetChildConstraintName(r.eConstraint)) + ": " + ReportEsc(ReportName(r.pElement)) +
                         "-&gt;" + ReportEsc(ReportName(r.pChildElement)) + ")</b>";
                s += "<br>";
            }
        else if (sCode == "bo")
            for (size_t i = 0; i < Shown(lists.bo.size()); ++i)
            {
                const SOrderViolation& r = lists.bo[i];
                tcNode* pEntry = tGetNodeEntry(r.pChild);
                Render(pEntry, nullptr);
                s += " <b>(Invalid order in relation to next sibling: ";
                // Jumps to the entry; 0 stands in when there is none.
                s += ReportFmt("<a href=\"vantor://L_wqcmdsep_%u/\">", pEntry ? pEntry->GetID() : 0u);
                s += ReportEsc(ReportName(r.pElement) + L":" + ReportName(r.pPrevElement) + L"-" + ReportName(r.pChildElement)) + "</a>";
                // The argument is parent-previous,child, for example 5-7,9. All three elements are
                // needed, so the link is dropped if one is missing.
                if (bFixable && r.pElement && r.pPrevElement && r.pChildElement)
                    s += ReportFmt(" <a href=\"vantor://FIX_ELEMENTORDERINDTD_wqcmdsep_%u-%u,%u/", r.pElement->GetID(),
                             r.pPrevElement->GetID(), r.pChildElement->GetID()) +
                         sToken + "\"><font color=\"#" + C + "\">[FIX IN DTD]</font></a>";
                s += ")</b><br>";
            }
        else if (sCode == "mr")
            for (size_t i = 0; i < Shown(lists.mr.size()); ++i)
            {
                const SRequiredAttribute& r = lists.mr[i];
                Render(tGetNodeEntry(r.pNode), nullptr);
                s += " (" + ReportEsc(ReportName(r.pElement)) + "::" + ReportEsc(r.pAttribute ? r.pAttribute->GetName() : L"") +
                     ")<br>";
            }
        else if (sCode == "pa")
            for (size_t i = 0; i < Shown(lists.pa.size()); ++i)
            {
                aHighlights.clear();
                // pa and paFirstError run in step: item i of one is the entry and item i of the
                // other is its first error node.
                aHighlights.push_back(ReportHighlight(lists.paFirstError[i], nullptr, BORDER_DASHED));
                Render(lists.pa[i], &aHighlights);
            }
        else if (sCode == "ue" || sCode == "ir")
        {
            const std::vector<tcNode*>& a = sCode == "ue" ? lists.ue : lists.ir;
            for (size_t i = 0; i < Shown(a.size()); ++i)
                RenderMarked(a[i], nullptr, BORDER_DASHED);
        }
        else if (sCode == "ed")
            for (size_t i = 0; i < Shown(lists.ed.size()); ++i)
            {
                Render(tGetNodeEntry(lists.ed[i]), nullptr);
                s += "<br>";
            }
        else if (sCode == "el" || sCode == "dt")
        {
            const std::vector<tcNode*>& a = sCode == "el" ? lists.el : lists.dt;
            for (size_t i = 0; i < Shown(a.size()); ++i)
            {
                Render(a[i], nullptr);
                s += "<br>";
            }
        }
        else if (sCode == "bm")
            for (size_t i = 0; i < Shown(lists.bm.size()); ++i)
            {
                RenderMarked(lists.bm[i].pNode, lists.bm[i].pAttribute, BORDER_DOTTED);
                s += "<br>";
            }
        else if (sCode == "rw")
        {
            // Covers the whole section and not just the entries rendered below, because the ALL
            // argument makes tFixRedundantWhitespaceLink go through every child of the language.
            if (!lists.rw.empty() && bMayRepair)
                s += " <a href=\"vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_ALL/" + sToken + "\"><font color=\"#" +
                     C + "\">[FIX ALL]</font></a><br>";
            for (size_t i = 0; i < Shown(lists.rw.size()); ++i)
            {
                Render(lists.rw[i], nullptr);
                // The ID is that of the entry itself, since rw holds children of the section, and
                // tFixRedundantWhitespaceLink looks it up with FindEntryByID.
                if (bMayRepair)
                    s += ReportFmt(" <a href=\"vantor://FIX_REDUNDANTWHITESPACE_wqcmdsep_%u/", lists.rw[i]->GetID()) +
                         sToken + "\"><font color=\"#" + C + "\">[FIX]</font></a>";
                s += "<br>";
            }
        }
    }
    s += "</body></html>";
    vkLog(L"ErrCheck:GenerateHTML:SetPage");
    if (CHtmlProvider* pView = pWindow ? pWindow->GetSearchResultsView() : nullptr)
        pView->SetPage8(s);
    vkLog(L"ErrCheck:GenerateHTML:DONE");
}

namespace
{
// Everything the check asks of one node, so that the section is walked
// once: a walk of two million nodes costs about as much as the checks of a
// node, so the steps share one pre-order walk and fill their lists in the
// order their own walks would.
struct tsCheckWalk
{
    // Must be set before the first visit, as CheckNodeVisitor dereferences it without a test. The
    // switches below start off, which leaves just the three DTD validations.
    tsErrorCheckLists* pLists = nullptr;
    bool bOther = false;
    bool bDefinitions = false;
    bool bEmptyEntries = false;
    bool bMarkup = false;
    bool bBlanks = false;
    // True only while an entry's nodes are visited. It keeps the checks that report per entry away
    // from the section node itself.
    bool bInEntry = false;
    std::unordered_set<std::wstring> setEntities;
    tcLanguage* pLanguage = nullptr;
    tcSpecialType* pRole = nullptr;
    // Per entry.
    tcNode* pFirstError = nullptr;
    // Set at the first redundant blank, which ends the blank test for the rest of the entry, so
    // the entry enters rw once however many blanks it has.
    bool bBlankFound = false;
};

// Runs the checks that are switched on for one node. Most findings go straight into the lists;
// parse errors and blanks are only noted in the context, and tRunErrorCheckWalks turns those notes
// into one list item per entry.
bool CheckNodeVisitor(tcNode* pNode, void* pContext)
{
    tsCheckWalk& w = *static_cast<tsCheckWalk*>(pContext);
    tsErrorCheckLists& l = *w.pLists;
    // These three stand outside the switches on purpose, so they still cover the remaining nodes
    // after a cancel.
    tDTDValidate_BrokenConstraint(pNode, l.bc);
    tDTDValidate_BrokenOrder(pNode, l.bo);
    tDTDValidate_MissingRequired(pNode, l.mr);
    if (w.bInEntry && w.bOther)
    {
        // Keeps the first error node in walk order; later ones in the same entry are not recorded.
        if (!w.pFirstError && pNode->GetClassType() == NODE_ERROR)
            w.pFirstError = pNode;
        tFindUndefinedEntitiesInNode(pNode, w.setEntities, l.ue);
        if (w.pRole)
            tFindInvalidInlineReferencesInNode(pNode, w.pLanguage, w.pRole, l.ir);
    }
    if (w.bDefinitions && pNode->GetElementTypeID() == 10)
    {
        tcElement* pElement = pNode->GetElement();
        // Needs the attribute as well as an empty definition, so elements that lack the attribute
        // are not reported.
        if (pElement && pElement->FindAttributeByID(1) && GetDefDefinition(pNode).empty())
            l.ed.push_back(pNode);
    }
    if (w.bEmptyEntries && pNode->IsKindOfClass(NODE_ENTRY) && NodeIsEmpty(pNode))
        l.el.push_back(pNode);
    if (w.bMarkup)
        tCollectMarkupErrors(pNode, l.bm);
    if (w.bInEntry && w.bBlanks && !w.bBlankFound && tNodeHasRedundantWhitespace(pNode))
        w.bBlankFound = true;
    return true;
}
} // namespace

// Fills the lists from one section. Findings are appended and nothing is cleared, so pass empty
// lists for a fresh check. Without a section the lists stay as they are; without a progress object
// a silent local one is used.
void tRunErrorCheckWalks(tcDocument* pDoc, tcNode* pSection, tsErrorCheckLists& lists, tcProgress* pProgress)
{
    if (!pSection)
        return;
    tcProgress silent;
    tcProgress& progress = pProgress ? *pProgress : silent;
    const std::wstring M = tLocText("ERRORCHECK_PROGRESS_MESSAGE");

    // The steps share one walk (see tsCheckWalk), so the bar follows the
    // entries walked rather than the steps' names. A cancel stops every
    // check but the three DTD validations, which always cover the section.
    tsCheckWalk w;
    w.pLists = &lists;
    vkLog(L"ErrCheck:CHILDRELATION");
    vkLog(L"ErrCheck:ORDER");
    vkLog(L"ErrCheck:MISSINGREQUIRED");
    // A false answer is a cancel before the walk starts. It leaves the other switches off, and the
    // walk then runs for the DTD validations alone.
    const bool bGoOn = progress.Update(10, ReportStepMessage(M, "ERRORCHECK_CHILDRELATION"));
    w.bOther = bGoOn;
    if (w.bOther)
    {
        vkLog(L"ErrCheck:NODE_ERROR");
        vkLog(L"ErrCheck:ENTITIES");
        vkLog(L"ErrCheck:INLINEREFS");
        // Entity names and the inline reference role are looked up once here, because they belong
        // to the section and would be costly to find again for each node.
        w.setEntities = tEntityNamesOf(pSection);
        w.pRole = tInlineReferenceRole(pSection);
        w.pLanguage = dynamic_cast<tcLanguage*>(pSection);
        vkLog(L"ErrCheck:EMPTY_DEFINITIONS");
        vkLog(L"ErrCheck:EMPTY_ENTRIES");
        vkLog(L"ErrCheck:NESTING");
        vkLog(L"ErrCheck:PerEntryChecks");
    }
    // In a termbase element type 10 is a language or a field, not a definition.
    w.bDefinitions = bGoOn && !tIsTermDocument(pDoc);
    w.bEmptyEntries = bGoOn;
    w.bMarkup = bGoOn;
    w.bBlanks = bGoOn;

    // Visits the section node by itself with bInEntry still false, so it gets the DTD, definition,
    // empty entry and markup checks but not the per-entry ones. Its children are walked in the
    // loop below.
    CheckNodeVisitor(pSection, &w);
    const tcNodeChildren apEntries = pSection->GetChildren();
    const size_t nEntries = apEntries.size();
    bool bCancelled = !bGoOn;
    for (size_t i = 0; i < nEntries; ++i)
    {
        tcNode* pNode = apEntries[i];
        if (!pNode)
            continue;
        w.bInEntry = true;
        // The per-entry notes have to be reset before each walk, or a finding would carry over to
        // the next entry.
        w.pFirstError = nullptr;
        w.bBlankFound = false;
        pNode->ForAllNodes(&CheckNodeVisitor, &w);
        w.bInEntry = false;
        if (w.pFirstError)
        {
            // Both lists must grow together, as the report reads them with the same index.
            lists.pa.push_back(pNode);
            lists.paFirstError.push_back(w.pFirstError);
        }
        // This switch also governs the duplicate translation test, which looks at a whole entry
        // and so runs here instead of in the visitor.
        if (w.bBlanks)
        {
            if (w.bBlankFound)
                lists.rw.push_back(pNode);
            if (tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode))
                if (tHasDuplicateTranslations(pEntry))
                    lists.dt.push_back(pNode);
        }
        // Asked every 100 entries and whenever the last answer is a moment
        // old, so that a cancel is heard soon even among large entries.
        if (bCancelled || (i % 100 != 0 && !progress.ShouldUpdate()))
            continue;
        // Maps the entries onto 10 to 90. With 200 entries, i = 100 gives 10 + 101 * 80 / 200 =
        // 50, and the last entry gives 90. Multiplying before the integer division keeps the steps
        // fine; nEntries can't be zero inside the loop.
        const unsigned nValue = 10 + static_cast<unsigned>((i + 1) * 80 / nEntries);
        if (!progress.Update(nValue, M))
        {
            bCancelled = true;
            // The loop goes on after a cancel, because the DTD validations still have to see the
            // remaining entries. Findings collected so far stay in the lists.
            w.bOther = w.bDefinitions = w.bEmptyEntries = w.bMarkup = w.bBlanks = false;
        }
    }
    vkLog(L"ErrCheck:90%%");
    progress.Update(90, M);
}

// Handles a click on a whitespace repair link. The argument is either ALL or the decimal ID of one
// entry, and windows that don't show a language section are ignored.
void tFixRedundantWhitespaceLink(tiSectionFace* pWindow, const std::wstring& sArgument)
{
    tcDebugInfo trace("FixRedundantWhitespace");
    if (!pWindow || !pWindow->IsLanguageSection() || !pWindow->GetLanguage())
        return;
    tcDocument* pDoc = pWindow->GetDocument();
    auto FixOne = [&](tcEntry* pEntry, bool bQuiet)
    {
        // With false this only asks whether there is something to repair. Entries without
        // redundant blanks therefore leave here, before a permission test or a modify request is
        // made for them.
        if (!pEntry || !tFixRedundantWhitespace(pDoc, pEntry, false))
            return;
        // Tested again at the time of the click, since the page may have been built earlier under
        // other conditions.
        if (!tMayEditEntries(pDoc))
        {
            vkLog(L"FIX_REDUNDANTWHITESPACE refused: the user may not edit entries");
            return;
        }
        teChangedStatus eStatus = CHANGEDSTATUS_NONE;
        // The entry may be changed only after this request is granted. On refusal the window is
        // given the status, so that it can show an entry that changed in the meantime.
        if (!tRequestModify(pEntry, &eStatus, bQuiet, nullptr))
        {
            pWindow->UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
            return;
        }
        // The call with true makes the repair, and the entry is marked as changed only if it
        // reports one.
        if (tFixRedundantWhitespace(pDoc, pEntry, true))
            pWindow->MarkEntryChanged(pEntry);
    };
    if (sArgument == L"ALL")
    {
        tcDebugInfo traceAll("All");
        // The pointer holds the busy cursor until this block ends, on return as well. It stays
        // empty when user interaction is turned off.
        std::unique_ptr<wxBusyCursor> pBusy;
        if (!tPromptNoUserInteraction())
            pBusy = std::make_unique<wxBusyCursor>();
        // Works on a copy of the child list, so that repairs can't disturb the list being walked.
        // Children that are not entries become null in the cast and are skipped by FixOne.
        const std::vector<tcNode*> apEntries = pWindow->GetLanguage()->GetChildren().ToVector();
        for (tcNode* pNode : apEntries)
            FixOne(dynamic_cast<tcEntry*>(pNode), true);
        return;
    }
    unsigned long nID = 0;
    // The whole string has to be a number: "12" is accepted, while "12x" or an empty argument does
    // nothing.
    if (sArgument.empty() || !wxString(sArgument).ToULong(&nID))
        return;
    FixOne(pWindow->GetLanguage()->FindEntryByID(static_cast<unsigned>(nID)), false);
}

// Returns false when there is no document or loading it does not succeed. True means that the
// section windows were checked, not that they are free of errors, and it is also the answer when
// no section window is open.
bool tErrorCheck()
{
    tLogUsage("cmd", "ErrorCheck");
    if (!tApp() || !tApp()->GetCurrentDoc())
        return false;
    tcDebugInfo trace("ErrorCheck");
    // Comes before the windows are collected, so the checks run on a loaded document; zero and
    // negative results both end the command.
    if (tRequestLoadAll() <= 0)
        return false;
    // A check's report may change the window list; take a copy first.
    std::vector<tiSectionFace*> apWindows;
    for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
    {
        CWQWindow* pWindow = tGetWQWindow(i);
        if (pWindow && pWindow->GetWindowType() == WQWINDOW_SECTION)
            if (tiSectionFace* p = dynamic_cast<tiSectionFace*>(pWindow))
                apWindows.push_back(p);
    }
    for (tiSectionFace* p : apWindows)
        p->DoErrorCheck();
    return true;
}

// Puts GetEntryErrors into the service hook table, so that services can call it through the hook
// without depending on this tool directly. It has to run before the hook is first used.
void tInstallErrorCheckSeams() { tServiceHooks().fGetEntryErrors = &GetEntryErrors; }
