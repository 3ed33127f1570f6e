// The compare preview (selected items side by side with the differences
// outlined and a structured view of each entry) and the HTML report.
#include "compare/vkCompareEngine.h"
#include "compare/vkCompareText.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "preview/vkHTMLPage.h"

#include <wx/busyinfo.h>
#include <wx/datetime.h>
#include <wx/defs.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace qcmpview
{
std::string EscapeU8(const std::wstring& s) { return tToUTF8(tEscapeHTMLChars(s.c_str())); }

// Must run after the HTML escaping. The marker words hold only letters and underscores and so pass
// through it unchanged, while tags put in earlier would be escaped into visible text.
void ReplaceMarkers(std::string& s, bool bStructured)
{
    tReplaceAllFromStart(s, "___wqdeletion___",
                         bStructured ? "<u><span style=\"border:1px dotted navy\">|</span></u>"
                                     : "<u><span style=\"border:1px solid red\">|</span></u>");
    tReplaceAllFromStart(s, "___wqinsstart___",
                         bStructured ? "<u><span style=\"border:1px dotted navy\">"
                                     : "<u><span style=\"border:1px solid navy\">");
    tReplaceAllFromStart(s, "___wqinsend___", "</span></u>");
}

// An empty text node holds no text at all, which the difference treats
// apart from an empty string.
const wchar_t* NodeText(tcNode* p)
{
    const wchar_t* s = nullptr;
    if (p && p->IsClass(NODE_TEXTNODE))
        s = static_cast<tcText*>(p)->GetText();
    else if (p && p->IsClass(NODE_CDATA))
        s = static_cast<tcCDATA*>(p)->GetText();
    return s && *s ? s : nullptr;
}

// Sets the other document's first style set of the same name current.
void FollowStyleSet(tcDocument* pL, int s, tcDocument* pR)
{
    // The sets are matched by exact name, because the same index may hold a different set in the
    // other document. Without a match the other document keeps its current set.
    tcStyles* pSet = pL->GetStyleSet(s);
    if (!pR || !pSet || !pSet->GetName())
        return;
    for (int k = 0; k < pR->GetNumStyleSets(); ++k)
        if (tcStyles* p = pR->GetStyleSet(k); p && p->GetName() && wcscmp(p->GetName(), pSet->GetName()) == 0)
        {
            pR->SetCurrentStyleSet(k);
            return;
        }
}
}

using namespace qcmpview;

void AppendIndent(std::string& sOut, int nDepth)
{
    sOut += "<font size=\"-1\">";
    for (int i = 0; i < nDepth; ++i)
        sOut += "&nbsp;&nbsp;&nbsp;&nbsp;";
    sOut += "</font size=\"-1\">";
}

void tDoTextCompareHelper(const std::wstring& sLeft, const std::wstring& sRight, std::string& sLeftHTML,
                          std::string& sRightHTML)
{
    tcCharMarks aL, aR;
    tFindCharDifferences(sLeft.c_str(), sRight.c_str(), aL, aR);
    // The marks count characters of the raw text, so the markers go in before escaping. An escaped
    // "&" is longer than one character and would shift every later position.
    sLeftHTML = EscapeU8(tInsertCharMarkers(sLeft, aL));
    sRightHTML = EscapeU8(tInsertCharMarkers(sRight, aR));
    ReplaceMarkers(sLeftHTML, false);
    ReplaceMarkers(sRightHTML, false);
}

void tcCompareEngine::BuildHighlights(const tsCompareContext& ctx, std::vector<tsHighlight>& aLeft,
                                      std::vector<tsHighlight>& aRight)
{
    // Both sides take their border colour from the left document's current styles, so a difference
    // looks the same in either column.
    const std::string sColour = tGetColourF(m_pDocLeft ? m_pDocLeft->GetCurrentStyles() : nullptr);
    const std::wstring wColour(sColour.begin(), sColour.end());
    auto build = [&](const std::vector<tcCompareHighlight>& a, std::vector<tsHighlight>& out) {
        for (const tcCompareHighlight& c : a)
        {
            tsHighlight h;
            h.pNode = c.pNode;
            h.pAttribute = c.pAttr;
            // Carries the matching node of the other document. WriteNode_Structured casts it back
            // to compare the two texts character by character.
            h.pReserved1 = c.pNodeOther;
            for (tcBorder* b : {&h.Style.BorderT, &h.Style.BorderB, &h.Style.BorderL, &h.Style.BorderR})
            {
                b->SetWidth(1.0f);
                b->m_sColour = wColour;
                // A dotted border marks a differing attribute, a solid one a whole node.
                b->SetBorderStyle(c.pAttr ? BORDER_DOTTED : BORDER_SOLID);
            }
            out.push_back(h);
        }
    };
    build(ctx.aHighlightsL, aLeft);
    build(ctx.aHighlightsR, aRight);
}

std::string tcCompareEngine::BuildPreviewPage()
{
    std::string sPage;
    if (m_apSelectedItems.empty())
    {
        tAppendHTMLPageHeader(sPage, "-", false, nullptr, nullptr, nullptr, nullptr);
        sPage += "<p></body></html>";
        return sPage;
    }
    sPage.reserve(2048 * std::min<size_t>(5, m_apSelectedItems.size()));
    tAppendHTMLPageHeader(sPage, "-", false, nullptr, nullptr, nullptr, nullptr);
    int n = 0;
    // Goes from the end of the selection backwards and stops after five items. With seven
    // selected, the items at index 6 down to 2 are written.
    for (auto it = m_apSelectedItems.rbegin(); it != m_apSelectedItems.rend() && n < 5; ++it, ++n)
        UpdatePreview_WriteItem(sPage, *it);
    sPage += "</body></html>\n";
    return sPage;
}

void tcCompareEngine::UpdatePreview()
{
    // Cleared before the page is built, so a change flagged during the build or the display stays
    // pending.
    m_bPreviewDirty = false;
    const std::string sPage = BuildPreviewPage();
    View().ShowPreview(sPage);
}

void tcCompareEngine::UpdatePreview_WriteItem(std::string& sPage, tsCompareItem* pItem)
{
    if (!pItem)
        return;
    // Classed here for the highlights only; the item, its counters and its
    // row keep what the engine decided.
    tsCompareContext ctx = MakeContext(true);
    // Trees are compared only when the keys match. Entries paired under different keys would
    // differ nearly everywhere, so ctx stays without highlights and both sides are drawn unmarked.
    if (pItem->pLeft && pItem->pRight &&
        CompareEntryKeys(m_CompareState, tGetNodeLanguage(pItem->pLeft), pItem->pLeft, pItem->pRight) == 0)
        pItem->pLeft->CompareTree(pItem->pRight, ctx);
    std::vector<tsHighlight> aHL, aHR;
    BuildHighlights(ctx, aHL, aHR);

    std::vector<tcEntry*> aRefL, aRefR;
    if (pItem->pLeft && pItem->pLeft->IsKindOfClass(NODE_ENTRY))
        tEntryFindReferred(static_cast<tcEntry*>(pItem->pLeft), aRefL);
    if (pItem->pRight && pItem->pRight->IsKindOfClass(NODE_ENTRY))
        tEntryFindReferred(static_cast<tcEntry*>(pItem->pRight), aRefR);
    // Referred entries are set side by side by their index, not by content. The longer list gives
    // the row count and the shorter side is filled with blanks.
    const size_t nRows = std::max(aRefL.size(), aRefR.size());

    sPage += "<p><table border=1 cellspacing=0 cellpadding=2 width=\"100%\">\n";
    if (pItem->pLeft && !pItem->pRight)
    {
        tcDictionary* pDict = m_pDocLeft ? m_pDocLeft->GetDictionary() : nullptr;
        tcLanguage* pSection = pDict ? pDict->GetLanguage(m_nSectionLeft) : nullptr;
        const bool bRTL = pSection && (pSection->GetOptions() & 4) != 0;
        sPage += std::string("<tr><td") + (bRTL ? " DIR=\"RTL\"" : " DIR=\"LTR\"") + " valign=top width=\"50%\">";
        OutputPreview(m_nSectionLeft, sPage, pItem->pLeft, nullptr);
        sPage += "</td><td width=\"50%\">&nbsp;</td></tr>\n";
    }
    else if (pItem->pRight && !pItem->pLeft)
    {
        sPage += "<tr><td width=\"50%\">&nbsp;</td><td valign=top width=\"50%\">";
        OutputPreview(m_nSectionRight, sPage, pItem->pRight, nullptr);
        sPage += "</td></tr>\n";
    }
    else if (pItem->pLeft && pItem->pRight && !m_bCompareOutputText)
    {
        sPage += "<tr><td valign=top width=\"50%\">";
        // An empty list is passed as null, which the callees take as nothing to highlight.
        OutputPreview(m_nSectionLeft, sPage, pItem->pLeft, aHL.empty() ? nullptr : &aHL);
        sPage += "</td><td valign=top width=\"50%\">";
        OutputPreview(m_nSectionRight, sPage, pItem->pRight, aHR.empty() ? nullptr : &aHR);
        sPage += "</td></tr>\n";
    }
    else if (pItem->pLeft && pItem->pRight && m_pDocLeft)
    {
        // The current style set is state of the document that tExportNodeAsText is run under, so
        // the loop has to switch it and put the left document's choice back afterwards. Each style
        // set of the left document gives one row.
        const int nSaved = m_pDocLeft->GetCurrentStyleSet();
        for (int s = 0; s < m_pDocLeft->GetNumStyleSets(); ++s)
        {
            m_pDocLeft->SetCurrentStyleSet(s);
            FollowStyleSet(m_pDocLeft, s, m_pDocRight);
            // The added line breaks also keep both texts from being empty. tFindCharDifferences
            // returns without a mark when its first text is empty, so an entry exporting to
            // nothing would otherwise show no difference.
            const std::wstring l = tExportNodeAsText(tGetNodeLanguage(pItem->pLeft), pItem->pLeft) + L"\n\n";
            const std::wstring r = tExportNodeAsText(tGetNodeLanguage(pItem->pRight), pItem->pRight) + L"\n\n";
            std::string sL, sR;
            tDoTextCompareHelper(l, r, sL, sR);
            // Line breaks become tags only now, since the helper has escaped the text already and
            // would have escaped these tags too.
            tReplaceAllFromStart(sL, "\n", "<br>");
            tReplaceAllFromStart(sR, "\n", "<br>");
            sPage += "<tr><td valign=top width=\"50%\">" + sL + "</td><td valign=top width=\"50%\">" + sR +
                     "</td></tr>\n";
        }
        m_pDocLeft->SetCurrentStyleSet(nSaved);
    }

    if (!m_bCompareOutputText)
    {
        const auto t0 = std::chrono::steady_clock::now();
        size_t i = 0;
        for (; i < nRows; ++i)
        {
            const auto nMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
            // The limits are tested before a row is begun, so a slow row is still finished. At
            // most 30 rows are written, fewer once a second has passed.
            if (nMs > 999 || i >= 30)
                break;
            sPage += "<tr><td valign=top width=\"50%\">";
            if (i < aRefL.size())
                OutputPreview(m_nSectionLeft, sPage, aRefL[i], nullptr);
            else
                sPage += "&nbsp;";
            sPage += "</td><td valign=top width=\"50%\">";
            if (i < aRefR.size())
                OutputPreview(m_nSectionRight, sPage, aRefR[i], nullptr);
            else
                sPage += "&nbsp;";
            sPage += "</td></tr>\n";
        }
        // True only when a limit ended the loop. With 40 entries on the left and 10 on the right,
        // the loop stops at 30 and the left cell gets "..." while the right one stays blank.
        if (i < nRows)
            sPage += std::string("<tr><td valign=top width=\"50%\">") + (i < aRefL.size() ? "..." : "&nbsp;") +
                     "</td><td valign=top width=\"50%\">" + (i < aRefR.size() ? "..." : "&nbsp;") + "</td></tr>\n";
    }
    sPage += "</table></font>\n";
}

// Appends up to two parts to sOut: the formatted article from the exporter, then the structured
// view if that is switched on. For a null node the article is left out, but the structured view's
// frame is still written. The highlights stay the caller's and must outlive the call.
void tcCompareEngine::OutputPreview(int nSectionIndex, std::string& sOut, tcNode* pNode,
                                    std::vector<tsHighlight>* pHighlights)
{
    if (pNode)
    {
        wxMemoryOutputStream stream;
        tcHTMLGenerator generator;
        tcOptions* pOptions = tGetOptions();
        generator.m_HTMLOptions.bShowWhitespace = pOptions && pOptions->GetBool(L"/Preview", L"ShowWhitespace", false);
        // The exporter comes from tAllocExporter and has to go back through tDelExporter, hence
        // the custom deleter.
        std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
        if (pExporter)
        {
            pExporter->Init(&stream, &m_ExportOptions, &generator);
            pExporter->SetLanguage(tGetNodeLanguage(pNode));
            pExporter->SetHighlights(pHighlights);
            pExporter->WriteArticle(static_cast<tcEntry*>(pNode));
            pExporter->SetHighlights(nullptr);
            // Destroyed before the stream is measured, so that anything the exporter writes while
            // it closes is counted too. It also holds pointers to the stream and the generator,
            // which must outlive it.
            pExporter.reset();
        }
        const size_t n = stream.GetLength();
        std::string s(n, '\0');
        if (n)
            stream.CopyTo(&s[0], n);
        // The text is cut at the first zero byte, so the page never receives an embedded
        // terminator.
        const size_t z = s.find('\0');
        if (z != std::string::npos)
            s.resize(z);
        sOut += s;
    }
    if (m_bStructuredView)
    {
        sOut += "<div style=\"border-top:2px solid #808080;margin:20px 10px 10px 10px;padding:4px;\">";
        if (pNode)
        {
            tcDebugInfo trace("StructuredView");
            StructuredView(nSectionIndex, sOut, pNode, pHighlights);
        }
        sOut += "</div>";
    }
}

void tcCompareEngine::StructuredView(int nSectionIndex, std::string& sOut, tcNode* pNode,
                                     std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return;
    sOut += "<font face=\"Arial\" style=\"font-size:1em\">";
    // One counter is shared by the whole recursion. WriteNode_Structured leaves it on return as it
    // found it.
    int nDepth = 0;
    WriteNode_Structured(nSectionIndex, sOut, pNode, nDepth, pHighlights);
    sOut += "</font>";
}

void tcCompareEngine::WriteNode_Structured(int nSectionIndex, std::string& sOut, tcNode* pNode, int& nDepth,
                                           std::vector<tsHighlight>* pHighlights)
{
    if (!pNode)
        return;
    // The first highlight of this node is taken, whether it marks the node itself or one of its
    // attributes. The pointer goes into the caller's vector, which must not change during the
    // recursion.
    const tsHighlight* pHL = nullptr;
    if (pHighlights)
        for (const tsHighlight& h : *pHighlights)
            if (h.pNode == pNode)
            {
                pHL = &h;
                break;
            }
    tcNode* pPartner = pHL ? static_cast<tcNode*>(pHL->pReserved1) : nullptr;
    if (pHL)
        sOut += "<font color=\"#FF3030\">";
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE)
    {
        const wchar_t* sOwn = NodeText(pNode);
        if (pPartner)
        {
            tcCharMarks aFirst, aSecond;
            // The current document's text is always the first: the section
            // index alone cannot tell the sides apart when both compare
            // the same index.
            const bool bOwnFirst = m_pDocLeft ? tGetNodeDoc(pNode) == m_pDocLeft : nSectionIndex == 0;
            // The comparison is not symmetric: it walks the first text and marks what the second
            // lacks. Both columns therefore pass the texts in the same order and each picks its
            // own marks, aFirst or aSecond.
            if (bOwnFirst)
                tFindCharDifferences(sOwn, NodeText(pPartner), aFirst, aSecond);
            else
                tFindCharDifferences(NodeText(pPartner), sOwn, aFirst, aSecond);
            std::string s = EscapeU8(tInsertCharMarkers(sOwn ? sOwn : L"", bOwnFirst ? aFirst : aSecond));
            ReplaceMarkers(s, true);
            sOut += " text:'" + s + "'";
        }
        else
            sOut += " text:'" + EscapeU8(sOwn ? sOwn : L"") + "'";
    }
    else if (nClass == NODE_CDATA)
    {
        const wchar_t* s = NodeText(pNode);
        sOut += " cdata:'" + EscapeU8(s ? s : L"") + "'";
    }
    else if (nClass == NODE_ERROR)
        sOut += "[errornode]";
    else if (tcElement* pElement = pNode->GetElement())
    {
        sOut += "<b>" + EscapeU8(pElement->GetName() ? pElement->GetName() : L"") + "</b>";
        for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
        {
            tcAttribute* pA = pElement->GetAttribute(int(k));
            if (!pA)
                continue;
            const std::wstring v = pNode->GetAttributeDeprecatedAsStringByIndex(k, nullptr);
            bool bMarked = false;
            if (pHighlights)
                for (const tsHighlight& h : *pHighlights)
                    if (h.pNode == pNode && h.pAttribute == pA)
                    {
                        bMarked = true;
                        break;
                    }
            const std::string sName = EscapeU8(pA->GetName() ? pA->GetName() : L"");
            // A marked attribute is written even when its value is empty, since the missing value
            // may be the difference. Unmarked attributes without a value are left out.
            if (bMarked)
                sOut += " " + sName + "=\"<font color=\"#FF00FF\">" + EscapeU8(v) + "</font>\"";
            else if (!v.empty())
                sOut += " " + sName + "=\"<font color=\"#007700\">" + EscapeU8(v) + "</font>\"";
        }
    }
    // Closed before the children are written, so the red covers only this node's own name,
    // attributes or text. A differing child opens its own colour.
    if (pHL)
        sOut += "</font>";
    const unsigned nChildren = pNode->GetNumChildren();
    // A single child without an element, such as a text, stays on its parent's line and at its
    // depth. An element holding only "abc" thus reads as its name followed by text:'abc'.
    if (nChildren == 1 && pNode->GetChild(0) && !pNode->GetChild(0)->GetElement())
    {
        WriteNode_Structured(nSectionIndex, sOut, pNode->GetChild(0), nDepth, pHighlights);
        return;
    }
    ++nDepth;
    if (nChildren == 0)
    {
        --nDepth;
        return;
    }
    for (unsigned c = 0; c < nChildren; ++c)
    {
        // Every other child starts a new line, indented one level deeper than this node.
        sOut += "<br>";
        AppendIndent(sOut, nDepth);
        WriteNode_Structured(nSectionIndex, sOut, pNode->GetChild(int(c)), nDepth, pHighlights);
    }
    --nDepth;
}

// --- Report ---------------------------------------------------------------------

tcReplacingFileSink::tcReplacingFileSink(const std::wstring& sPath) : m_sTarget(tToUTF8(sPath))
{
    // The temporary file lies beside the target, because rename cannot move a file across file
    // systems. O_EXCL refuses a name that exists, and only that error leads to the next number;
    // others end the search. For "r.html" and process 812 the first name tried is
    // "r.html.tmp812_0".
    for (int k = 0; k < 100 && m_nFd < 0; ++k)
    {
        m_sTemp = m_sTarget + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(k);
        m_nFd = open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_nFd < 0 && errno != EEXIST)
            break;
    }
    if (m_nFd < 0)
        m_bFailed = true;
}

tcReplacingFileSink::~tcReplacingFileSink()
{
    // An open descriptor here means that Commit was not reached. The unfinished file is removed
    // and an existing target stays as it was.
    if (m_nFd >= 0)
    {
        close(m_nFd);
        unlink(m_sTemp.c_str());
    }
}

bool tcReplacingFileSink::Commit()
{
    if (m_nFd < 0)
        return false;
    const int nFd = m_nFd;
    // Given up before closing, so the destructor neither closes the descriptor twice nor unlinks
    // the name again. A second Commit finds -1 and answers false.
    m_nFd = -1;
    // The result counts, because some file systems report a failed write only on closing.
    const bool bClosed = close(nFd) == 0;
    // The file is closed even after an earlier failure, and only then discarded. The rename
    // replaces the target in one step, so a reader sees either the old report or the complete new
    // one.
    if (m_bFailed || !bClosed || rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0)
    {
        unlink(m_sTemp.c_str());
        return false;
    }
    return true;
}

bool tcReplacingFileSink::WriteBytes(const char* p, size_t n)
{
    while (n > 0)
    {
        // write may take fewer bytes than asked: if 600 of 1000 are accepted, the next round sends
        // the remaining 400. An interrupted call is repeated, while any other error or a zero
        // result ends in failure.
        const long w = RawWrite(m_nFd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Without an open file the descriptor is -1, write fails and WriteBytes answers false.
long tcReplacingFileSink::RawWrite(int nFd, const char* p, size_t n) { return long(::write(nFd, p, n)); }

namespace qcmpview
{
std::wstring DocName(tcDocument* pDoc)
{
    tcDictionary* pDict = pDoc ? pDoc->GetDictionary() : nullptr;
    const wchar_t* s = pDict ? pDict->GetAttributeSByID(1) : nullptr;
    return s ? s : L"";
}

std::wstring DataSourceOf(tcDocument* pDoc)
{
    tcIO* pIO = g_App.GetCurrentIO();
    // Only the document of the current IO has a source that can be asked for here; any other gives
    // an empty string. The source goes through tMaskSecrets before it can reach the report.
    if (pDoc && pIO && pIO->GetDoc() == pDoc)
        return tMaskSecrets(pIO->GetDatasource().ToStdWstring());
    return std::wstring();
}
}

// Streams the report to the sink, a header first and then one write for each item, so only one row
// is held in memory at a time. The first failed write ends it with false. Without bFull, items the
// view does not show are skipped.
bool tcCompareEngine::WriteHTMLReport(tcReportSink& sink, bool bFull)
{
    // A date set beforehand replaces the clock, which lets two runs give the same text.
    const std::wstring sDate =
        !m_sReportDate.empty() ? m_sReportDate : wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S").ToStdWstring();
    std::string s;
    tAppendHTMLPageHeader(s, tToUTF8(tLocText("MERGE_COMPARE_RESULTS_REPORT_HEADER")).c_str(), false, nullptr,
                          nullptr, nullptr, nullptr);
    // Names and paths come from documents and the file system: escaped.
    s += "<p style=\"font-family: verdana; font-size: 1.1em\">Compared: " + EscapeU8(DocName(m_pDocLeft)) + " (" +
         EscapeU8(DataSourceOf(m_pDocLeft)) + ")<br>\nTo: " + EscapeU8(DocName(m_pDocRight)) + " (" +
         EscapeU8(m_sOtherPath) + ")<br>Date: " + EscapeU8(sDate);
    s += "<p><table border=1 cellspacing=0 style=\"font-family: verdana; font-size: 1.1em\">\n";
    if (!sink.Write(s))
        return false;
    for (tsCompareItem* pItem : m_apCompareItems)
    {
        if (!bFull && !View().IsItemShown(pItem))
            continue;
        std::string row;
        row.reserve(1024);
        if (pItem->pLeft && !pItem->pRight)
        {
            row += "<tr><td>&nbsp;</td><td valign=top>";
            OutputPreview(m_nSectionLeft, row, pItem->pLeft, nullptr);
            row += "</td><td>&nbsp;</td></tr>\n";
        }
        else if (pItem->pRight && !pItem->pLeft)
        {
            row += "<tr><td>&nbsp;</td><td>&nbsp;</td><td valign=top>";
            OutputPreview(m_nSectionRight, row, pItem->pRight, nullptr);
            row += "</td></tr>\n";
        }
        else if (pItem->pLeft && pItem->pRight)
        {
            tsCompareContext ctx = MakeContext(true);
            // This comparison only collects the highlights. The word in the first column comes
            // from the stored nResult.
            pItem->pLeft->CompareTree(pItem->pRight, ctx);
            std::vector<tsHighlight> aHL, aHR;
            BuildHighlights(ctx, aHL, aHR);
            row += std::string("<tr><td>") + (pItem->nResult != 0 ? "DIFF." : "EQUAL") + "</td><td valign=top>";
            OutputPreview(m_nSectionLeft, row, pItem->pLeft, aHL.empty() ? nullptr : &aHL);
            row += "</td><td valign=top>";
            OutputPreview(m_nSectionRight, row, pItem->pRight, aHR.empty() ? nullptr : &aHR);
            row += "</td></tr>\n";
        }
        // An item with neither side leaves the row empty and adds nothing to the table.
        if (!sink.Write(row))
            return false;
    }
    return sink.Write("</table></body></html>\n");
}

bool tcCompareEngine::SaveHTMLReportTo(const std::wstring& sPath, bool bFull)
{
    tcReplacingFileSink sink(sPath);
    return SaveHTMLReportTo(sink, bFull);
}

bool tcCompareEngine::SaveHTMLReportTo(tcReplacingFileSink& sink, bool bFull)
{
    // Checked first, so no report is built for a file that could not be opened. On either early
    // return nothing is committed, and the sink's destructor removes the temporary file.
    if (sink.Failed())
        return false;
    if (!WriteHTMLReport(sink, bFull))
        return false;
    return sink.Commit();
}

void tcCompareEngine::SaveHTMLReport(const std::wstring& sDefaultName, bool bFull)
{
    // A file dialog may change the working directory, so it is put back whether or not a file was
    // chosen.
    const wxString sCwd = wxGetCwd();
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Save;
    request.sTitle = tLocText("DLG_FILE_SELECTOUTPUTFILE");
    request.sDefaultFile = sDefaultName;
    request.sWildcard = tLocText("FILETYPE_HTML") + L" (*.html;*.htm)|*.html;*.htm|" + tLocText("FILETYPE_ALL") +
                        L" (*.*)|*.*";
    std::vector<std::wstring> aPaths;
    // Where prompting is not allowed this ends like a cancelled dialog: nothing is saved and no
    // message appears.
    const bool bChosen = tPromptMayAskFile() && tPromptAskFile(request, aPaths) == wxID_OK && !aPaths.empty();
    wxSetWorkingDirectory(sCwd);
    if (!bChosen)
        return;
    // The inner scope destroys the busy window before the error box below can open.
    bool bSaved;
    {
        std::unique_ptr<wxBusyInfo> pBusy;
        // wxBusyInfo is a window, so it needs a running GUI and the main thread. Otherwise the
        // report is written without it.
        if (tGuiRunning() && !tPromptNoUserInteraction() && wxIsMainThread())
            pBusy.reset(new wxBusyInfo(tLocText("MERGE_GENERATING_REPORT")));
        bSaved = SaveHTMLReportTo(aPaths.front(), bFull);
    }
    if (!bSaved)
    {
        vkLog(L"CMP:SaveHTMLReport failed: %s", aPaths.front().c_str());
        tPromptMessageBox(tLocText("FILE_COULD_NOT_SAVE"), tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
    }
}
