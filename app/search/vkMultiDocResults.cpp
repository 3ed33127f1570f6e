/*
 * Builds the results page of a multi-document search as UTF-8 HTML. tGenerateResultsPage puts the
 * head and the closing tags around the body from tGenerateResultsHTMLHelper, which writes the
 * summary, one block per match and the timings. Matching entries are rendered through
 * tcCustomTest, which adds a command link to term attributes. Links name a match by its position
 * in results.aMatches, so the code that handles a click must hold the same list in the same order.
 */
#include "search/vkMultiDocResults.h"

#include "search/vkMultiDocManager.h"

#include "commands/vkController.h"
#include "commands/vkInterfaceController.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "services/vkCommandDesc.h"

#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "filters/vkResultsHTML.h"
#include "foundation/vkAssert.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkUtils.h"
#include "model/vkAttribute.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkValueHelpers.h"
#include "scripting/vkInterfaces.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// For text between tags. The command links, which stand inside an href, go through
// tEscapeHTMLAttr8 instead.
std::string Esc(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }

std::string U8(const std::wstring& s) { return tToUTF8(s); }

// tcCustomTest is the results page's entry exporter.
class tcCustomTest : public tcExportFormatted
{
public:
    void BeginAttribute(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr, const tcStyle* pStyle,
                        const wchar_t* sText) override
    {
        // The base class writes its part first, so the link comes after that opening and before
        // the value.
        tcExportFormatted::BeginAttribute(pNode, pElement, pAttr, pStyle, sText);
        if (!pNode || !pElement || !pAttr || !m_pGenerator || !IsMarked(pNode, pElement, pAttr))
            return;
        tcInterface* pController = g_pControllerInterface;
        if (!pController)
            return;
        // Several values are joined with commas, which stay inside the one quoted argument of the
        // call. A value that holds a semicolon yields an empty call and gets no link.
        const std::wstring sValue = pNode->GetAttributeDisplayAsString(pAttr, L",");
        const std::wstring sCall = tShowTextCommandsMenuCall(tGetInterfaceHandleText(pController), sValue);
        if (sCall.empty())
            return;
        const std::string sLink = "<a href=\"" + tEscapeHTMLAttr8(U8(tMakeCommandsHexLink(sCall))) +
                                  "\" title=\"Show text commands menu\">\xE2\x96\xB6</a> ";
        // The link is finished markup whose variable part is already escaped, so it is written
        // raw.
        tWriteRaw(m_pGenerator, sLink);
    }

private:
    // The marked attributes are those the termbase search walks: the term
    // attributes of the element type.
    bool IsMarked(tcNode* pNode, tcElement* pElement, tcAttribute* pAttr)
    {
        tcDocument* pDoc = tGetNodeDoc(pNode);
        if (!pDoc)
            return false;
        // The term attributes are looked up once per document and exporter. The list would not
        // notice attributes changed later, but the page makes a new exporter for each block, so it
        // lives only as long as one entry's rendering.
        if (pDoc != m_pMarkedDoc)
        {
            m_aMarked.clear();
            tFindSpecialAttributes(pDoc, SPECIAL_TERM_TERM, m_aMarked);
            m_pMarkedDoc = pDoc;
        }
        return pAttr->GetOwnerElement() == pElement &&
               std::find(m_aMarked.begin(), m_aMarked.end(), pAttr) != m_aMarked.end();
    }

    tcDocument* m_pMarkedDoc = nullptr;
    std::vector<tcAttribute*> m_aMarked;
};

// The create-entry links of the lines carry the token: a link of the same
// form inside a rendered side-document entry does not, and is refused.
std::string tAddCreateEntryLinkTokens(const std::string& sLines)
{
    static const std::string kLink = "vantor://MULTIDOC_CREATE_ENTRY_ALL_LINES/";
    const std::string sToken = tToUTF8(tLinkTokenSuffix());
    std::string s;
    size_t nAt = 0;
    for (size_t p; (p = sLines.find(kLink, nAt)) != std::string::npos;)
    {
        // The token goes directly behind the digits: "ALL_LINES/12" followed by a quote becomes
        // "ALL_LINES/12", the token, then the quote. The search goes on after the digits in the
        // unchanged input, so inserted text is not scanned again.
        size_t nEnd = p + kLink.size();
        while (nEnd < sLines.size() && sLines[nEnd] >= '0' && sLines[nEnd] <= '9')
            ++nEnd;
        s.append(sLines, nAt, nEnd - nAt);
        s += sToken;
        nAt = nEnd;
    }
    // Copies what follows the last link, or the whole text when there is none.
    s.append(sLines, nAt, std::string::npos);
    return s;
}

std::string Fmt(const char* sFormat, const std::string& s)
{
    // The length of the format includes its "%s", so the buffer has two characters to spare and
    // nothing is cut. A format must hold exactly one "%s" and no other percent sign; percent signs
    // in the argument do no harm.
    std::vector<char> a(s.size() + std::char_traits<char>::length(sFormat) + 1);
    std::snprintf(a.data(), a.size(), sFormat, s.c_str());
    return a.data();
}
}

tcExportFormatted* tNewCustomTestExporter() { return new tcCustomTest(); }

std::wstring tShowTextCommandsMenuCall(const std::wstring& sInterface, const std::wstring& sValue)
{
    // The command layer cuts calls at every ";", quoted or not: such a value
    // cannot be one argument, and a cut would run its tail as a call.
    if (sValue.find(L';') != std::wstring::npos)
        return std::wstring();
    std::wstring sQuoted = L"\"";
    for (wchar_t c : sValue)
    {
        // A quote inside the value is doubled: a "b", c becomes "a ""b"", c". An empty value
        // becomes a bare pair of quotes.
        if (c == L'"')
            sQuoted += L'"';
        sQuoted += c;
    }
    sQuoted += L'"';
    return L"Call," + sInterface + L",ShowTextCommandsMenu," + sQuoted;
}

void tGenerateResultsHTMLHelper(std::string& sPage, const tsResultsTest& results, const std::wstring& sSearch,
                                const CSearchOptions* pOptions, tcInterface* pInterface)
{
    sPage.reserve(sPage.size() + 2048);
    sPage += "Searched for: <strong>";
    if (!sSearch.empty())
        sPage += "<a href=\"vantor://TEXT_COMMAND_MENU_SEARCHSTRING/\">" + Esc(sSearch) + "</a>";
    sPage += "</strong>";
    // The open document is not a record of the manager, so it is counted separately.
    const size_t nDocuments = g_MultiDocumentManager.GetNumDocuments() + (g_App.GetCurrentDoc() ? 1 : 0);
    sPage += " Documents: " + std::to_string(nDocuments);
    sPage += "<br><b>Results: " + U8(tCommafyIntC(results.aMatches.size()));
    // With 3 entries and 5 field matches this reads "(Entries: 3 Field matches: 5)". A zero count
    // drops its part and the space, and two zeros drop the brackets too.
    if (results.nEntries != 0 || results.nFieldMatches != 0)
    {
        sPage += " (";
        if (results.nEntries != 0)
            sPage += "Entries: " + U8(tCommafyIntC(static_cast<unsigned long long>(results.nEntries)));
        if (results.nEntries != 0 && results.nFieldMatches != 0)
            sPage += " ";
        if (results.nFieldMatches != 0)
            sPage += "Field matches: " + U8(tCommafyIntC(static_cast<unsigned long long>(results.nFieldMatches)));
        sPage += ")";
    }
    sPage += "</b>";
    if (pInterface)
    {
        const std::wstring sID = tGetInterfaceHandleText(pInterface);
        // Makes a call such as "Call,<handle>,TagAllMatches". The method names must equal those
        // that tcSearchInterface::ICallMethodNew compares.
        auto link = [&](const wchar_t* sMethod) {
            return tEscapeHTMLAttr8(U8(tMakeCommandsHexLink(L"Call," + sID + L"," + sMethod)));
        };
        sPage += Fmt(" <a href=\"%s\" title=\"Tag all matching entries\">Tag all</a>", link(L"TagAllMatches"));
        sPage += Fmt(" <a href=\"%s\" title=\"Untag all matching entries\">Untag all</a>", link(L"UntagAllMatches"));
        sPage += Fmt(" <a href=\"%s\" title=\"Create a quick-filter to show only the matching entries as an F5 "
                     "'user filter'\">Entry-set quick-filter</a>",
                     link(L"QuickFilterMatches"));
    }

    const size_t nTotal = results.aMatches.size();
    // Only the blocks are capped. The summary and the "Result i/n" titles keep the full number of
    // matches.
    const size_t nShown = std::min(nTotal, MULTIDOC_MAX_RESULT_BLOCKS);
    tcResultsHTMLGenerator lines;
    for (size_t i = 0; i < nShown; ++i)
    {
        const tsMatchInfo& match = results.aMatches[i];
        // Empty for matches in the open document, whose blocks therefore show no path.
        const std::wstring sPath = g_MultiDocumentManager.GetDocumentPath(match.pDoc);
        // The skip comes before any markup of the block, so the div tags stay balanced. The
        // numbering still counts the skipped match.
        if (tSoftAssert(match.pDoc != nullptr, "MultiDocManager.cpp", 850, "pMatchingDoc!=NULL"))
            continue;
        sPage += "<div style=\"padding:0.2em; border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em #808080;"
                 "margin:0.5em 0.3em 0.5em 0.3em;\"><strong>";
        sPage += Esc(L"Result " + std::to_wstring(i + 1) + L"/" + std::to_wstring(nTotal)) + ": ";
        // The title counts from 1 but the link from 0: "Result 1/5" links to TEXT_COMMAND_MENU/0,
        // the index the panel looks up. The same test opens and closes the anchor, so a match
        // without text gets neither.
        if (match.sText.empty())
            sPage += "&middot;";
        else
            sPage += "<a href=\"vantor://TEXT_COMMAND_MENU/" + Esc(std::to_wstring(i)) + "\">";
        sPage += Esc(match.sText);
        if (!match.sText.empty())
            sPage += "</a>";
        sPage += "</strong><br><span style=\"font-size:0.8em\">" + Esc(sPath) + "</span><br>";
        if (match.pEntry)
        {
            SFormat format;
            format.FormatFrequency = false;
            format.FormatTimestamps = false;
            format.FormatUsernames = false;
            format.bIncompleteMarker = true;
            format.bHyperlink = false;
            format.bExpandTildes = true;
            format.FormatEntities = true;
            format.bNoTransforms = false;
            format.ShowNotes = false;
            std::unique_ptr<tcExportFormatted> pExporter(tNewCustomTestExporter());
            Entry2HTML(sPage, static_cast<tcNode*>(match.pEntry), format, nullptr, 0, 0, false, nullptr,
                       pExporter.get());
        }
        // The lines get a string of their own, so that tokens go only to links found there and not
        // to what Entry2HTML already wrote to the page.
        std::string sLines;
        lines.GenerateLines(sLines, static_cast<int>(i), match.aLines);
        sPage += tAddCreateEntryLinkTokens(sLines);
        sPage += "</div>";
    }
    if (pOptions)
        sPage += "<div>" + Esc(std::wstring(L"Partial matches: ") + (pOptions->m_bPartialMatches ? L"ON" : L"OFF")) +
                 "</div>";
    sPage += "<div style=\"font-size:0.9em;border-bottom:1px solid blue;padding-top:6px;padding-bottom:2px;"
             "color:#808080\">";
    // Writes the whole map, so times of earlier searches show as well. The keys contain the search
    // text and need escaping.
    for (const auto& t : g_TimingStats)
        sPage += Esc(t.first) + " " + std::to_string(t.second) + "ms<br>";
    sPage += "<i>(Timing stats)</i></div>";
}

std::string tGenerateResultsPage(const tsResultsTest& results, const std::wstring& sSearch,
                                 const CSearchOptions* pOptions, tcInterface* pInterface)
{
    std::string sPage;
    tAppendHTMLPageHeader(sPage, "-", false, "style=\"font-family:Arial;margin:6px;font-size:1em;margin-top:2px\"",
                          nullptr, nullptr, nullptr);
    tGenerateResultsHTMLHelper(sPage, results, sSearch, pOptions, pInterface);
    sPage += "</body></html>";
    return sPage;
}
