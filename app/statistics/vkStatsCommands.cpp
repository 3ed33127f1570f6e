/*
 * Runs the frame's two statistics commands across every open section window. Showing the
 * statistics pages passes the request on to each window. The tagged word count builds one HTML
 * page in a string, with a table for each language section that has tagged entries, and then opens
 * it in the popup. An empty string is how the builder tells the command that the user cancelled,
 * since a finished report holds at least its header and closing tags.
 */
#include "statistics/vkStatsCommands.h"

#include "commands/vkController.h"
#include "services/vkSectionFace.h"

#include "export/vkSortedEntry.h"
#include "filters/vkWordParser.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "preview/vkHTMLPage.h"
#include "services/vkLoadGuards.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkUsageLog.h"
#include "services/vkAssertReports.h"

#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

void tShowStatisticsInAllSections(bool bFull)
{
    // Usage is logged before the document check, so the command counts as used even when no
    // document is open.
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log("ui,ShowStatistics");
    tcDebugInfo debug("ShowStats");
    if (!g_App.GetCurrentDoc())
        return;
    wxBusyCursor busy;
    wxStopWatch watch;
    for (tiSectionFace* pWindow : CController::GetAllSectionWindows())
        if (pWindow)
            pWindow->ShowStatistics(bFull);
    vkLog(L"STATS: TOTAL: Took %d ms", static_cast<int>(watch.Time()));
}

// Goes section by section: collect the tagged IDs, find their entries, load and sort them, then
// write one table. A cancel in a later section also throws away the tables already written.
std::string tBuildTaggedWordCountReport()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    std::string s;
    tAppendHTMLPageHeader(s, "-", false, nullptr, nullptr, nullptr, nullptr);
    s += "<div><b>Tagged Entry Word Counts:</b></div>";
    for (tiSectionFace* pWindow : CController::GetAllSectionWindows())
    {
        tcLanguage* pLanguage = pWindow ? pWindow->GetLanguage() : nullptr;
        if (!pWindow || !pWindow->IsLanguageSection() || !pLanguage)
            continue;
        std::set<int> ids;
        pWindow->AddTaggedIDsToSet(ids);
        if (ids.empty())
            continue;
        std::unique_ptr<tcLemmaCmp> pCmp;
        // Without a sort method of its own the section gets no comparator, and its rows stay in
        // ascending ID order, the order of the set.
        if (pLanguage->GetSectionSortMethod())
            pCmp.reset(new tcLemmaCmp(pLanguage));
        tcSortedEntryList list;
        // One pass over the section, looking each child up among the tagged
        // IDs (a small table) instead of a table of the whole section; the
        // first child with an ID wins, as FindEntryByID answers.
        std::unordered_map<unsigned, size_t> mapTagged;
        mapTagged.reserve(ids.size());
        // Each ID gets the next free slot, its position in the ascending set: IDs 7, 12 and 40 get
        // slots 0, 1 and 2. The slots index apFound and abSeen.
        for (int nID : ids)
            mapTagged.emplace(static_cast<unsigned>(nID), mapTagged.size());
        std::vector<tcEntry*> apFound(ids.size(), nullptr);
        std::vector<char> abSeen(ids.size(), 0);
        for (tcNode* pChild : pLanguage->GetChildren())
        {
            if (!pChild)
                continue;
            const auto it = mapTagged.find(pChild->GetID());
            if (it == mapTagged.end() || abSeen[it->second])
                continue;
            // The seen mark is kept apart from the pointer because the first child with an ID may
            // not be an entry. Its slot then stays null, and a later child with the same ID must
            // not fill it.
            abSeen[it->second] = 1;
            apFound[it->second] = pChild->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pChild) : nullptr;
        }
        tcProgressDialog progress;
        progress.Init(tLocText("GENERIC_PLEASEWAIT"), L"-", static_cast<int>(ids.size()), 239);
        std::vector<tcEntry*> apEntries;
        apEntries.reserve(ids.size());
        int nPosition = 0;
        for (tcEntry* pEntry : apFound)
        {
            // Counted before the null and load checks, so progress reaches the full number of IDs
            // even when some have no entry.
            ++nPosition;
            if (progress.ShouldUpdate() &&
                !progress.Update(nPosition, std::to_wstring(nPosition) + L"/" + std::to_wstring(ids.size())))
            {
                progress.Done();
                return std::string();
            }
            // Entries that cannot be loaded are left out of both the table and the total.
            if (pEntry && tRequestLoadSafe(pEntry))
                apEntries.push_back(pEntry);
        }
        // Sorting once gives the order of inserting each after every entry
        // that does not compare greater, without moving the list each time.
        if (pCmp)
            std::stable_sort(apEntries.begin(), apEntries.end(),
                             [&](tcEntry* a, tcEntry* b) { return pCmp->CmpNode(b, a) > 0; });
        list.m_apEntries.reserve(apEntries.size());
        // The order is settled by now, so the entries go in without a comparator.
        for (tcEntry* pEntry : apEntries)
            list.AddEntrySorted(pEntry, nullptr);
        progress.Done();
        s += "<div>&nbsp;</div><div><b>Section:</b></div><div>&nbsp;</div>"
             "<table border=0 cellspacing=1 cellpadding=1>";
        long long nTotal = 0;
        for (tcSortedEntry* pRecord : list.m_apEntries)
        {
            tcEntry* pEntry = pRecord ? pRecord->GetEntry() : nullptr;
            if (!pEntry)
                continue;
            // The count is shown as returned, but only a positive one enters the total.
            const int nWords = tCountWords(pWindow->GetEntryAsText(pEntry));
            if (nWords > 0)
                nTotal += nWords;
            s += "<tr><td align=right>" + std::to_string(nWords) + "</td><td>" +
                 tEscapeHTMLText8(tGetEntryFriendlyString(pDoc, pEntry, 100)) + "</td></tr>";
        }
        s += "<tr><td align=right>" + std::to_string(nTotal) + "</td><td><b>" +
             tEscapeHTMLText8(tLocText("STATISTICS_TOTAL")) + "</b></td></tr></table><div>&nbsp;</div>";
    }
    s += "</body></html>";
    return s;
}

void tRunTaggedWordCount()
{
    tcDebugInfo debug("DoWordCountToolTagged");
    tcLog::LogStr("DoWordCountToolTagged", true);
    if (tcImprovementProgram* pUsage = tGetUsageLog())
        pUsage->Log("cmd,WordCountTagged");
    if (!g_App.GetCurrentDoc())
        return;
    std::string sPage;
    {
        wxBusyCursor busy;
        sPage = tBuildTaggedWordCountReport();
    }
    // Empty means cancelled here, so no popup appears.
    if (sPage.empty())
        return;
    // While stress tests run the popup gets a fixed small size; otherwise -1 is passed for both
    // dimensions.
    const bool bSmall = tStressTestsRunning();
    tHTMLPopup(nullptr, L"Word count", wxString::FromUTF8(sPage), -1, -1, bSmall ? 80 : -1, bSmall ? 70 : -1);
}
