/*
 * Builds the top of a section preview page by appending HTML to the caller's string, from the page
 * description and its document. tAppendPreviewDashboardHTML fixes the order: snapshot toolbar,
 * advanced-search toolbar, administration notice, header table with the document's own toolbar as
 * a second row, then the status line. The small helpers return pieces that are already escaped, so
 * callers paste them in as they are; text taken straight from the document or the translations is
 * escaped where it is inserted. Nothing is kept between calls, so a changed setting shows once the
 * page is built again.
 */
#include "preview/vkPreviewDashboard.h"
#include "preview/vkHTMLClean.h"

#include "preview/vkHTMLPage.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkSectionPreview.h"

#include "foundation/vkLinkToken.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "scripting/vkInterfaces.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkCommandDesc.h"
#include "services/vkMenuItems.h"
#include "services/vkFrameFace.h"
#include "services/vkServiceHooks.h"

#include <wx/string.h>

// The attribute escape is the last step, after the path has become a URL and then UTF-8. Callers
// put the result straight between quotes; escaping it a second time would spoil any "&" in the
// path.
std::string tPreviewImageURL(const wchar_t* sImage)
{
    return tEscapeHTMLAttr8(tToUTF8(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), sImage))));
}

namespace
{
// Takes one or more commands as text, each beginning with a comma and the target's handle, and
// several separated by ";". A text of the form ",H,FirstSnapshot;,H,DiffOriginal" therefore gives
// one link that carries two commands for the target H.
std::string CommandLink(const std::wstring& sCommands)
{
    return tEscapeHTMLAttr8(tToUTF8(tMakeCommandsHexLink(sCommands)));
}

// A link command of the page's own that changes something carries the
// process's link token.
std::string TokenLink(const std::wstring& sLink) { return tEscapeHTMLAttr8(tToUTF8(tAddLinkToken(sLink))); }

std::string ToolTip(const tsSectionPreview& page, const wchar_t* sName)
{
    // The tooltip table is optional. Without it the link keeps an empty title attribute, so the
    // markup around the call needs no second form.
    if (!page.pToolTips)
        return std::string();
    return tEscapeHTMLAttr8(tToUTF8((*page.pToolTips)[sName]));
}

// A menu text up to its first tab, without "&".
std::wstring MenuLabel(const std::wstring& s)
{
    // "&Show all\tCtrl+L" becomes "Show all". With no tab, find returns npos and substr takes the
    // whole text. Each "&" is dropped, so a doubled "&&" leaves nothing behind either. The result
    // is plain text that the caller still has to escape.
    std::wstring sOut;
    for (wchar_t c : s.substr(0, s.find(L'\t')))
        if (c != L'&')
            sOut += c;
    return sOut;
}

// Empty without an attribute: a merge can turn a dictionary into a
// termbase whose sections index by nothing.
std::string SortByText(tcAttribute* pAttr)
{
    if (!pAttr)
        return std::string();
    // Gives the translated label, then ": ", then element and attribute joined by "::". An owner
    // that is missing or has no name shows as "(err)", and an attribute without a name leaves the
    // part after "::" empty, because a null name must not reach a std::wstring.
    tcElement* pOwner = pAttr->GetOwnerElement();
    std::wstring sElement = pOwner && pOwner->GetName() ? pOwner->GetName() : L"(err)";
    return tEscapeHTMLText8(tLocText("GENERIC_SORTBY")) + ": " + tEscapeHTMLText8(sElement) +
           "::" + tEscapeHTMLText8(pAttr->GetName() ? pAttr->GetName() : L"");
}

// This cell is complete with its end tag, while the two below only open theirs: whoever appends
// HEADER_CELL or BAR_CELL must also append the closing td.
const char* const EMPTY_CELL =
    "<td valign=top align=center style=\"background-color:#e2e0d3;color:black;margin:0;padding:0;\">&nbsp;</td>";
const char* const HEADER_CELL = "<td valign=top align=left style=\"overflow:hidden;background-color:#e2e0d3;color:"
                                "black;margin:0;padding:1px 2px 1px 2px;font-size:1em;border-bottom:1px solid #D0D0D0\">";
const char* const BAR_CELL = "<td valign=top align=center style=\"overflow:hidden;background-color:#e2e0d3;color:"
                             "black;margin:0;padding:1px 2px 1px 2px;border-bottom:1px solid #D0D0D0\">";

// Appends exactly one table cell on either path, so the columns after it stay in place whatever
// number of style sets the document has.
void AppendStyleSetCell(const tsSectionPreview& page, std::string& sOut)
{
    tcDocument* pDoc = page.Section.pDoc;
    const int nSets = pDoc ? pDoc->GetNumStyleSets() : 0;
    // A null document counts as zero sets and leaves here, so the code below can use pDoc without
    // testing it again.
    if (nSets <= 1)
    {
        sOut += EMPTY_CELL;
        return;
    }
    sOut += "<td class=\"pseudo_toolbar\" valign=top align=right style=\"color:black;font-size:0.9em;border-bottom:"
            "1px solid #D0D0D0\"><div class=\"pseudo_toolbar\" style=\"width:auto\">";
    const int nCurrent = pDoc->GetCurrentStyleSet();
    // A set that is null or has no name gives an empty text. The name is escaped here, so both
    // branches below can insert it directly.
    auto Name = [&](int i) {
        tcStyles* p = pDoc->GetStyleSet(i);
        return tEscapeHTMLText8(p && p->GetName() ? p->GetName() : L"");
    };
    // Up to four sets are listed side by side, the current one as plain text and the others as
    // links that carry their index. From five on there is a single link, labelled with the current
    // set, that moves to the next one. The range test on nCurrent leaves that label empty when no
    // valid set is current.
    if (nSets > 4)
        sOut += "<a title=\"Select next styleset\" href=\"" + TokenLink(L"vantor://UI_CMD_wqcmdsep_26109") + "\">" +
                (nCurrent >= 0 && nCurrent < nSets ? Name(nCurrent) : std::string()) + "</a>";
    else
        for (int i = 0; i < nSets; ++i)
        {
            sOut += "<span style=\"display:inline-block;padding-left:0.2em;padding-right:0.2em\"> ";
            if (i == nCurrent)
                sOut += "<span style=\"text-shadow:1px 1px black\">" + Name(i) + "</span>";
            else
                sOut += "<a title=\"Select style-set to preview\" href=\"" +
                        TokenLink(L"vantor://DOC_CMD/6," + std::to_wstring(i)) + "\">" + Name(i) + "</a>";
            sOut += " </span>";
        }
    // The columns toggle is left out while two sections stand side by side. Otherwise its class
    // shows whether column view is on.
    if (!page.bTwoSectionsSideBySide)
        sOut += std::string("<a class=\"") + (page.Settings.bColumnView ? "ctl_selected" : "ctl_notselected") +
                "\" title=\"" + ToolTip(page, L"preview_area/toggle_multiple_style_sets_columns_view") +
                "\" href=\"vantor://COMMAND/preview_area/toggle_multiple_style_sets_columns_view\"><img class=\"ctl\" "
                "align=top src=\"" +
                tPreviewImageURL(L"Images/Columns.png") + "\" border=0 width=16 height=16></a>";
    sOut += "</div></td>";
}

std::string StatusImage(const wchar_t* sImage)
{
    return "<img src=\"" + tPreviewImageURL(sImage) + "\" border=0 width=16 height=16 align=middle alt=\"\">";
}

void AppendStatusLine(const tsSectionPreview& page, std::string& sOut)
{
    tcDocument* pDoc = page.Section.pDoc;
    // The current filter is asked for by section position, so two sections of one document can
    // each report a filter of their own.
    tcFilter* pFilter = pDoc ? pDoc->GetCurrentFilter(page.SectionPosition()) : nullptr;
    const bool bTagged = page.panTagged && !page.panTagged->empty();
    tiFrameFace* pFrame = tFrameFace();
    const bool bFullScreen = pFrame && pFrame->IsFullScreenMode();
    tcAttribute* pSortBy = page.pIndexByAttribute;
    // This test repeats the conditions of the blocks below, so that no empty bar is drawn when
    // there is nothing to report. A new block needs its condition here too, or it stays hidden
    // whenever it is the only one that applies. Sorting counts only outside term documents,
    // because those show it in the header table.
    if (!page.bShowAll && !pFilter && !bTagged && !(!page.bTermDocument && pSortBy) && !page.Settings.bColumnView &&
        !bFullScreen)
        return;
    // Counts the direct children of the section node, and is 0 when there is no node. The filter
    // figures use this total, and so do the tagged ones except in the case below.
    const unsigned nTotal = page.pSectionNode ? static_cast<unsigned>(page.pSectionNode->GetChildren().size()) : 0;
    sOut += "<div align=center class=\"dashboard2\">";
    if (!page.bTermDocument && pSortBy)
        sOut += "<span class=\"dash_sortby_info\">" + SortByText(pSortBy) + "</span>";
    if (bTagged)
    {
        // In an XML-type document with a sorted list, the length of that list is the total instead
        // of the number of direct children. With 3 tagged and 120 in the list the text reads "3 /
        // 120".
        const unsigned nAll = tIsXMLTypeDocument(pDoc) && page.papSorted
                                  ? static_cast<unsigned>(page.papSorted->size())
                                  : nTotal;
        sOut += "<span class=\"dash_tagged_info\"> <b><span style=\"color:red\">[</span>&nbsp;" +
                StatusImage(L"Images/Menu/Tag.png") + "&nbsp;Tagged&nbsp;entries:&nbsp;" +
                std::to_string(page.panTagged->size()) + "&nbsp;/&nbsp;" + std::to_string(nAll) +
                "&nbsp;<span style=\"color:red\">]</span></b>\r\n</span>";
    }
    if (pFilter)
    {
        std::string sCounts = "<a href=\"vantor://FILTERED/\"><font color=\"#000000\">" +
                              tEscapeHTMLText8(tLocText("PREVIEW_FILTERED")) + "</font></a>: ";
        // The hit count and the overrides appear only when above zero. With 12 hits, 5 entries
        // passing, 80 in total and 2 added, the text after the label is "(12) in 5 / 80", then
        // ";", the overrides label and "2". Without hits and additions it is just "5 / 80".
        if (page.nFilterHits > 0)
            sCounts += "(" + std::to_string(page.nFilterHits) + ") in ";
        sCounts += std::to_string(page.nFilterPassing) + " / " + std::to_string(nTotal);
        if (page.nFilterAdded > 0)
            sCounts += "; " + tEscapeHTMLText8(tLocText("PREVIEW_FILTERED_OVERRIDES")) + ": " +
                       std::to_string(page.nFilterAdded);
        sOut += "<span class=\"dash_filter_info\"><b>[" + StatusImage(L"Images/Menu/Filter.png") + sCounts +
                " (<a href=\"vantor://FILTER_UNAPPLY/\">" + tEscapeHTMLText8(tLocText("FILTER_UNAPPLY")) +
                "</a>) <a href=\"" + TokenLink(L"vantor://UI_CMD_wqcmdsep_26033/") +
                "\" title=\"Go to next filter match (Ctrl+G)\">Next " + StatusImage(L"Images/Menu/Next.png") +
                "</a>]</b>\r\n</span>";
    }
    if (page.bShowAll)
        sOut += " [<a href=\"" + TokenLink(L"vantor://UI_CMD_wqcmdsep_26107") + "\">" +
                tEscapeHTMLText8(MenuLabel(tLocText("MENU_FORMAT_SHOWALL"))) + "</a>] ";
    if (bFullScreen)
        sOut += " [<a href=\"" + TokenLink(L"vantor://UI_CMD_wqcmdsep_26063") +
                "\"><img align=middle border=0 alt=\"\" src=\"" + tPreviewImageURL(L"Images/Menu/Fullscreen.png") +
                "\"> " + tEscapeHTMLText8(MenuLabel(ProcessMenuString(tLocText("MENU_VIEW_FULLSCREEN")))) + "</a>] ";
    if (page.Settings.bColumnView)
        sOut += " [<a title=\"" + ToolTip(page, L"preview_area/toggle_multiple_style_sets_columns_view") +
                "\" href=\"vantor://COMMAND/preview_area/toggle_multiple_style_sets_columns_view\"><img align=middle "
                "src=\"" +
                tPreviewImageURL(L"Images/Columns.png") + "\" border=0 width=16 height=16> Multi-Columns View</a>] ";
    sOut += "</div>";
}
} // namespace

void tAppendSnapshotsToolbarHTML(const tsSectionPreview& page, std::string& sOut, const std::wstring& sLabel)
{
    const int nMode = page.Settings.nSnapshots;
    if (nMode == 1)
        return;
    // Mode 3 keeps just the links whose bReduced is true, here "All with diffs" and "Show
    // Differences". A mode other than 1 and 3 gives the full toolbar.
    const bool bReduced = nMode == 3;
    // Commands address their target by handle text. "Restore" goes to the controller, since it
    // posts a command of the user interface, and the other links go to the section.
    const std::wstring sSection = tGetInterfaceHandleText(page.pInterfaceSection);
    const std::wstring sController = tGetInterfaceHandleText(page.pInterfaceController);
    struct tsLink
    {
        const char* sLabel;
        const char* sTitle;
        std::wstring sCommands;
        bool bReduced;
    };
    // Label and title are written into the page without escaping. That lets a label contain markup
    // such as the bold tag, but a title must not contain a double quote, which would end its
    // attribute early.
    const tsLink aLinks[] = {
        {"Restore", "Undo all current unsaved edits and restore to this last-saved-version snapshot",
         L"," + sController + L",PostUICommand,26031", false},
        {"Show all", "Quick-filter to find and show all entries with snapshots of original",
         L"," + sSection + L",QuickFilterSnapshots", false},
        {"All with diffs",
         "Quick-filter: Show entries with text-output differences with their original-snapshots (waypoints)",
         L"," + sSection + L",QuickFilterTextDiffs", true},
        {"First", "Jump to first entry in the Entry List that has a local original-snapshot",
         L"," + sSection + L",FirstSnapshot", false},
        {"First+Diffs", "Jump to first entry in the Entry List that has a local original-snapshot and Show Differences",
         L"," + sSection + L",FirstSnapshot;," + sSection + L",DiffOriginal", false},
        {"Next", "Jump to next entry in the Entry List that has a local original-snapshot",
         L"," + sSection + L",NextSnapshot", false},
        {"Next+Diffs", "Jump to next entry in the Entry List that has a local original-snapshot and Show Differences",
         L"," + sSection + L",NextSnapshot;," + sSection + L",DiffOriginal", false},
        {"<b>Show Differences</b>", "Show differences between current unsaved version and original",
         L"," + sSection + L",DiffOriginal", true},
        {"Pause", "Pause/Unpause creating of snapshots", L"," + sSection + L",TogglePauseSnapshots", false},
        {"Settings", "Change local user settings for the snapshot system", L"," + sSection + L",SnapshotSettings",
         false},
        {"Hide/Show", "Hide/show original-snapshot in Preview Area", L"," + sSection + L",ToggleShowSnapshots", false},
    };
    sOut += "<div class=\"waypoint-toolbar\">";
    if (!sLabel.empty())
        sOut += "<b>" + tEscapeHTMLText8(sLabel) + ":</b>";
    for (const tsLink& link : aLinks)
        if (!bReduced || link.bReduced)
            sOut += "<a href=\"" + CommandLink(link.sCommands) + "\" title=\"" + link.sTitle + "\">" + link.sLabel +
                    "</a>";
    sOut += "</div>";
}

std::string tRunCustomPreviewToolbar(const tsSectionPreview& page)
{
    tcDocument* pDoc = page.Section.pDoc;
    // Both tests come before the property is read, so a page without a document, or a document
    // without properties, simply has no toolbar of its own.
    if (!pDoc || !pDoc->GetProperties())
        return std::string();
    // The property holds the script text itself. An empty one returns before the runner is called,
    // so a document without a script never enters the script machinery on a page build.
    const std::wstring sScript = pDoc->GetProperties()->GetStringS(L"Preview", L"CustomPreviewToolbar", L"");
    if (sScript.empty())
        return std::string();
    // Code that comes with the document: trusted once, confined, limited.
    wxString sResult;
    // The runner calls a named function only when it passes arguments; main
    // gets one empty text that it is free to ignore.
    if (tRunDocumentScript(pDoc, L"Preview/CustomPreviewToolbar", sScript, sResult, "main", 1, L"string", L"") != 0)
        return std::string();
    // The page carries the link token: what the document returns may
    // format and link, never run script.
    return tCleanDocumentHTML(sResult.utf8_string());
}

void tAppendPreviewDashboardHTML(const tsSectionPreview& page, std::string& sOut)
{
    tcDocument* pDoc = page.Section.pDoc;
    tAppendSnapshotsToolbarHTML(page, sOut, std::wstring());
    // A setting of 1 hides this toolbar. Its links address the section, except for the search
    // dialog, which goes to the controller.
    if (page.Settings.nAdvancedSearch != 1)
    {
        const std::wstring sSection = tGetInterfaceHandleText(page.pInterfaceSection);
        const std::wstring sController = tGetInterfaceHandleText(page.pInterfaceController);
        const std::string sActions = "Parser-filter: Apply parser-filter actions (ADVANCED)";
        sOut += "<div class=\"generic-toolbar\" style=\"background-color:#48785b !important;\">";
        sOut += "<a href=\"" + CommandLink(L"," + sSection + L",TogglePreviewXML") + "\" title=\"\">xml</a>";
        sOut += "<a href=\"" + CommandLink(L"," + sSection + L",TogglePreviewXMLTree") + "\" title=\"\">tree-xml</a>";
        // The search command names its document by handle, with 0 standing in when the page has no
        // document.
        sOut += "<a href=\"" +
                CommandLink(L"," + sController + L",FilterParserMatches,FindAllMatching," +
                            std::to_wstring(pDoc ? pDoc->GetHandle() : 0) + L",0,UseDialog") +
                "\" title=\"Create complex search and filter queries with document node tree parsing "
                "rules\"><b>Advanced-Search</b></a>";
        // Each word serves twice, as the last argument of the command and as the text in the
        // link's brackets. Changing the wording on the page therefore changes the command as well.
        for (const wchar_t* sWhich : {L"filtered", L"tagged", L"selected"})
            sOut += "<a href=\"" +
                    CommandLink(L"," + sSection + L",ApplyActionToEntries,ParserApplyActions," + sWhich) +
                    "\" title=\"" + sActions + "\">Apply Actions (" + tToUTF8(sWhich) + ")</a>";
        sOut += "</div>";
    }
    // The hook may be unset, and calling an empty function object would throw, so it is tested
    // before the call.
    if (tServiceHooks().fAdminMode && tServiceHooks().fAdminMode())
        sOut += "<p align=center style=\"margin:2px;font-size:1em;padding:2px;font-weight:bold;border:1px dotted "
                "blue;background-color:white;color:blue\">[Administration features enabled]</p>";

    sOut += "<table width=\"100%\" border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0\"><tr>";
    // Without a document the type is an empty text, which matches none of the comparisons below.
    const std::wstring sType = pDoc ? pDoc->GetDocumentType() : std::wstring();
    tcAttribute* pSortBy = page.pIndexByAttribute;
    // A term document with an index attribute shows that attribute in place of the section name.
    // One without it gets this cell only when its type is "Vantor", and then shows the section
    // name like an ordinary dictionary.
    if (sType == L"Vantor" || (page.bTermDocument && pSortBy))
    {
        sOut += HEADER_CELL;
        if (page.bTermDocument && pSortBy)
            sOut += "<span class=\"dash_sortby_info\">" + SortByText(pSortBy) + "</span>";
        else
            sOut += std::string(page.bTwoSectionsSideBySide ? "<span style=\"font-size:0.7em;font-weight:bold\">"
                                                            : "<span style=\"font-size:0.9em;font-weight:bold\">") +
                    tEscapeHTMLText8(page.sSectionName) + "</span>";
        sOut += "</td>\r\n";
    }
    if (tIsXMLTypeDocument(pDoc))
    {
        // TMX and XLIFF get labels of their own, and other XML-type documents fall through to the
        // general one.
        const char* sMode = sType == L"TMX" ? "TMX Mode" : sType == L"XLIFF" ? "XLIFF Mode" : "XML mode";
        sOut += std::string("<td valign=top align=center style=\"font-weight:bold;overflow:hidden;background-color:"
                            "#e2e0d3;color:black;margin:0;padding:1px 2px 1px 2px;border-bottom:1px solid #D0D0D0\">") +
                sMode + " [beta]</td>";
    }
    // A page without a controller, or with no quick-link labels read, still gets a cell, so the
    // style-set cell after it does not slide to the left.
    if (!page.pController || page.pController->m_asQuicklinkLabels.empty())
        sOut += EMPTY_CELL;
    else
    {
        sOut += BAR_CELL;
        // The bar writes only the cell's contents, and it needs the view width to lay them out.
        // The opening tag comes from BAR_CELL above, and the closing one follows below.
        page.pController->AppendAlphabetBarHTML(sOut, page.nViewWidth);
        sOut += "</td>\r\n";
    }
    AppendStyleSetCell(page, sOut);
    // Only term documents have the columns toggle at the end of the row. Its yellow background
    // marks that formatted exporter 1 is the current one.
    if (page.bTermDocument)
        sOut += std::string(page.nCurrentFormattedExporter == 1
                                ? "<td style=\"width:16px;padding:0;background-color:yellow\">"
                                : "<td style=\"width:16px;padding:0;background-color:#e2e0d3\">") +
                "<a title=\"" + ToolTip(page, L"layout/toggle_columns_mode") +
                "\" href=\"vantor://COMMAND/layout/toggle_columns_mode\"><img src=\"" +
                tPreviewImageURL(L"Images/Columns.png") + "\" border=0 width=16 height=16></a></td>";
    sOut += "</tr>";
    // The document's script runs each time the dashboard is built, so a slow script delays the
    // whole page. Its result is inserted unescaped, as it is meant to contain markup and has
    // already been cleaned. An empty result adds no row.
    const std::string sToolbar = tRunCustomPreviewToolbar(page);
    if (!sToolbar.empty())
        sOut += "<tr><td style=\"background-color:#e2e0d3;\"></td><td valign=top align=left style=\"overflow:hidden;"
                "background-color:#e2e0d3;color:black;margin:0;padding:1px 2px 1px 2px;border-bottom:1px solid "
                "#D0D0D0\">" +
                sToolbar + "</td><td style=\"background-color:#e2e0d3;\"></td><td style=\"background-color:#e2e0d3;\"></td></tr>";
    sOut += "</table>";
    // The status line is a block of its own and must come after the table has been closed.
    AppendStatusLine(page, sOut);
}
