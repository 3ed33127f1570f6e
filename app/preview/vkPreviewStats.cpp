/*
 * Builds the HTML block that describes a document rather than an entry, appending to the caller's
 * string from top to bottom. Heading, time and data source come first, then debugging values,
 * index and sort state, then a command bar, and last either the timed statistics page or the
 * statistics command bar. Document, language, data source and window may each be null; the text
 * then falls back to a dash, an empty name or a left-out part. The statistics themselves are
 * produced by the section window, which this code only calls.
 */
#include "preview/vkPreviewStats.h"

#include "preview/vkSectionPreview.h"

#include "preview/vkPreviewSwitches.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkFonts.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSortMethod.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkValueHelpers.h"
#include "scripting/vkLua.h"
#include "services/vkSectionFace.h"

#include <wx/datetime.h>
#include <wx/stopwatch.h>

#include <cstdio>

namespace
{
// Gives an empty name for null and for a node that is not a tcLanguage, so callers can pass the
// result of a lookup without testing it.
std::wstring SectionName(tcNode* pSection)
{
    if (!pSection)
        return std::wstring();
    auto* pLanguage = dynamic_cast<tcLanguage*>(pSection);
    return pLanguage ? pLanguage->GetName().ToStdWstring() : std::wstring();
}

// Frame commands from the page carry the process's link token.
std::string UICommand(const std::wstring& sLink) { return tEscapeHTMLAttr8(tToUTF8(tAddLinkToken(sLink))); }

const char* YesNo(bool b) { return b ? "Y" : "N"; }
const char* OnOff(bool b) { return b ? "ON" : "OFF"; }
} // namespace

// The string is extended and never cleared here, because the page header is already in it. bFilter
// is handed on to the statistics page and has no effect unless bStatistics is set.
void tPreviewGenerateStats(const tsSectionPreview& page, std::string& sOut, bool bStatistics, bool bFilter)
{
    tcDocument* pDoc = page.Section.pDoc;
    tcLanguage* pLanguage = page.Section.pLanguage;
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    sOut += "<div style=\"margin:0.2em;padding:0.2em;border:1px dotted #808080;\">";
    if (pRoot && pRoot->GetNumLanguages() == 2)
    {
        // With exactly two languages the heading shows a direction, from the current section to
        // the other one. Position 0 picks index 1 and position 1 picks index 0; without a language
        // index 1 is taken and the left name stays empty.
        const int nOther = !pLanguage || page.SectionPosition() == 0 ? 1 : 0;
        sOut += "<b>" + tEscapeHTMLText8(SectionName(pLanguage)) + "</b> -&gt; <b>" +
                tEscapeHTMLText8(SectionName(pRoot->GetLanguage(nOther))) + "</b><br>";
    }
    else
        sOut += "<b>" + tEscapeHTMLText8(SectionName(pLanguage)) + "</b><br>";
    // The dash stays when there is no document or its timestamp is not valid. The same text is
    // used twice, under the heading and in the last-modified line.
    std::wstring sTime = L"-";
    if (pDoc && pDoc->GetTimestamp().IsValid())
        sTime = (pDoc->GetTimestamp().FormatISODate() + L" " + pDoc->GetTimestamp().FormatISOTime()).ToStdWstring();
    sOut += tEscapeHTMLText8(sTime);
    sOut += "<div style=\"font-size:0.8em;\">";
    if (page.Section.bIsLanguageSection)
        sOut += "<span style=\"font-size:1em\"><b>" + tEscapeHTMLText8(tLocText("PREVIEW_RECORDS")) + ":</b> " +
                std::to_string(page.pSectionNode ? page.pSectionNode->GetChildren().size() : 0) + "</span><br>";
    sOut += tEscapeHTMLText8(tLocText("PREVIEW_DATABASELASTMODIFIED")) + ": " + tEscapeHTMLText8(sTime) + "<br>";
    // Masking works on the raw data source and comes before the HTML escaping, so it sees the text
    // as the data source gave it. An empty result is shown as a dash.
    std::wstring sSource = page.pIO ? tMaskSecrets(page.pIO->GetDatasource().ToStdWstring()) : std::wstring();
    sOut += tEscapeHTMLText8(tLocText("PREVIEW_DATASOURCE")) + ": \"" +
            tEscapeHTMLText8(sSource.empty() ? L"-" : sSource) + "\"<br>";
    sOut += "DocType=" + tEscapeHTMLText8(pDoc ? pDoc->GetDocumentType() : std::wstring()) + " ";
    std::wstring sLang;
    // The language is looked up only when the section's own element declares a language attribute;
    // otherwise lang is shown as an empty string.
    if (page.pSectionNode && page.pSectionNode->GetElement() && tGetXMLLangAttr(page.pSectionNode->GetElement()))
        sLang = tGetXMLLang(page.pSectionNode);
    sOut += "lang=\"" + tEscapeHTMLText8(sLang) + "\" ";
    if (g_bShowDebugInfo)
    {
        sOut += "(rootnode id=" + std::to_string(pRoot ? pRoot->GetID() : 0);
        if (page.Section.bIsLanguageSection && pRoot)
            for (int i = 0; i < pRoot->GetNumLanguages(); ++i)
                sOut += ",section id=" + std::to_string(pRoot->GetLanguage(i) ? pRoot->GetLanguage(i)->GetID() : 0);
        sOut += ")<br>";
        sOut += std::string("RepairDupIDsOnSave:") + OnOff(g_bRepairDupIDsOnSave) + "<br>";
        sOut += std::string("AllowAddChildWithNoChildRelation:") +
                OnOff(tsSuperuserSettings::bAllowAddChildWithNoChildRelation) + "<br>";
        sOut += "LuaStackSize:" + std::to_string(tcLua::GetStackSize()) + "<br />";
    }
    sOut += "Search index:";
    if (g_bUseSearchIndex)
        sOut += "On<br>Search indexes on document:" +
                std::to_string(g_SearchIndexManager.GetNumSearchIndexesForDocument(pDoc));
    else
        sOut += "Off";
    if (page.Section.bIsLanguageSection && pLanguage)
    {
        // A section without a sort method, or with one that has no name, is shown as disabled. The
        // link goes through UICommand, which adds the token first and escapes the complete link
        // afterwards.
        tcSortMethod* pMethod = pLanguage->GetSectionSortMethod();
        sOut += "<br><a href=\"" + UICommand(L"vantor://UI_CMD_wqcmdsep_26089") + "\">Entry auto-sort method</a>:";
        sOut += pMethod && pMethod->GetName() ? tEscapeHTMLText8(pMethod->GetName()) : std::string("(disabled)");
    }
    // Both reference properties count as false when the document, its property list or the entry
    // is absent.
    const bool bNodeTypes = pDoc && pDoc->GetProperties() &&
                            pDoc->GetProperties()->GetBool(L"References", L"AllowRefsToAllNodeTypes", false);
    const bool bSections = pDoc && pDoc->GetProperties() &&
                           pDoc->GetProperties()->GetBool(L"References", L"AllowRefsToAllSections", false);
    sOut += std::string("<br>AllowRefsToAllNodeTypes:") + YesNo(bNodeTypes) + ",AllowRefsToAllSections:" +
            YesNo(bSections);
    sOut += "</div></div>";
    sOut += vkFontExists(L"Arial Unicode MS")
                ? "<div style=\"font-size:0.9em;font-family:arial unicode ms,arial\" class=\"tCmdBar\">"
                : "<div style=\"font-size:0.9em;font-family:arial\" class=\"tCmdBar\">";
    sOut += "<a class=\"tCmd\" href=\"vantor://COMMAND/preview_area/ToggleDuplicateFinder\">"
            "Terminology&nbsp;Duplicate&nbsp;Finder</a>";
    sOut += "<a class=\"tCmd\" href=\"" + UICommand(L"vantor://UI_CMD_wqcmdsep_26093/") + "\">Error Checks</a></div>";
    if (bStatistics)
    {
        // The watch covers the statistics page and the help line. Its milliseconds are divided by
        // 1000.0 to keep the fraction, so 1500 is logged as 1.500 s.
        wxStopWatch watch;
        if (page.pWindow)
            page.pWindow->AppendStatisticsPage(sOut, bFilter, page.pSectionNode, page.Section.bIsLanguageSection);
        sOut += "<p><font size=\"-1\"><i>" + tEscapeHTMLText8(tLocText("STATISTICS_HELPMESSAGE")) + "</i></font>";
        vkLog(L"STATS: took %.3f s", watch.Time() / 1000.0);
    }
    else if (page.pWindow)
        page.pWindow->AppendStatisticsCommandBar(sOut);
}
