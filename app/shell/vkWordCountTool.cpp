/*
 * Counts the words of the open document in two ways and shows both in one HTML report.
 * tRunWordCount has all entries loaded, then tCountDocumentWords walks the node trees for the
 * stored words and renders the entries section by section for the styled ones. Both results
 * collect in a tsWordCountRun, whose two lists share their indexes, with 0 for the document.
 * tBuildWordCountReport turns the run into a page, which is skipped if the user cancels.
 */
#include "shell/vkWordCountTool.h"

#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"

#include "filters/vkWordParser.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkValueHelpers.h"
#include "services/vkEntryHelpers.h"
#include "preview/vkHTMLPage.h"
#include "services/vkSectionFace.h"
#include "services/vkLoadGuards.h"
#include "preview/vkHTMLPopup.h"
#include "services/vkAssertReports.h"

#include <wx/utils.h>

namespace
{
// The first section window whose language node is the section or one of
// its ancestors.
tiSectionFace* tWordCountSectionWindow(tcNode* pSection)
{
    const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
    for (uint32_t i = 0; i < n; ++i)
    {
        // A window that is not a section face, or has no section node yet, is passed over.
        tiSectionFace* pWindow = dynamic_cast<tiSectionFace*>(tGetWQWindowOfType(i, WQWINDOW_SECTION));
        if (!pWindow || !pWindow->GetSectionNode())
            continue;
        for (tcNode* p = pSection; p; p = p->GetParent())
            if (p == pWindow->GetSectionNode())
                return pWindow;
    }
    return nullptr;
}

std::string tWordCountNumber8(uint64_t n) { return tToUTF8(tCommafyInt(n).ToStdWstring()); }

// A null name becomes empty text, so callers can pass a name without testing it.
std::string tWordCountEscape8(const wchar_t* s) { return tToUTF8(tEscapeHTMLChars(s ? s : L"")); }

// The name is the value of the attribute with ID 1. A null section, or one without an element or
// that attribute, gives an empty string. The result is already escaped for the page.
std::string tWordCountSectionName8(tcNode* pSection)
{
    tcAttribute* pName = pSection && pSection->GetElement() ? pSection->GetElement()->FindAttributeByID(1) : nullptr;
    return pName ? tWordCountEscape8(pSection->GetAttributeDisplayAsString(pName, L",").c_str()) : std::string();
}

const char* const kWordCountTableStart = "<table border=0 style=\"border:1px solid gray;margin-bottom:4px;\">";
}

// Adds to nStyled without resetting it. After a cancel the entries counted so far remain in it, so
// the caller has to discard the run.
bool tCountStyledWordsOfSection(tcNode* pSection, uint64_t& nStyled)
{
    const unsigned nEntries = pSection->GetNumChildren();
    tcProgressDialog progress;
    progress.Init(tLocText("GENERIC_PLEASEWAIT"), L"-", nEntries, 239);
    for (unsigned i = 0; i < nEntries; ++i)
    {
        // Cancelling is noticed when an update is due, not at every entry. The label counts from
        // 1: the first of 200 entries shows "1/200".
        if (progress.ShouldUpdate() &&
            !progress.Update(i, wxString::Format(L"%d/%d", int(i + 1), int(nEntries)).ToStdWstring()))
        {
            progress.Done();
            return false;
        }
        if (tcNode* pEntry = pSection->GetChild(static_cast<int>(i)))
            nStyled += static_cast<uint64_t>(tCountWords(tExportNodeAsText(pSection, pEntry)));
    }
    progress.Done();
    return true;
}

bool tCountDocumentWords(tcDictionary* pRoot, tsWordCountRun& run)
{
    // Resets a run that was used before and makes sure that index 0 exists for the document.
    run.aRecords.assign(1, tsWordCounts());
    run.anStyled.assign(1, 0);
    const int nSections = pRoot->GetNumSections();
    std::vector<tcNode*> apSections;
    for (int i = 0; i < nSections; ++i)
        if (tcNode* pSection = pRoot->GetLanguage(i))
            apSections.push_back(pSection);
    {
        // The inner block ends the busy cursor before the styled count opens its progress dialogs.
        wxBusyCursor busy;
        if (nSections >= 2)
        {
            // Each section's tree is walked once; the document adds its own
            // words to the sections' sums. A section not directly under the
            // root could overlap another, so then the document is walked whole.
            bool bDisjoint = true;
            for (tcNode* pSection : apSections)
            {
                bDisjoint = bDisjoint && pSection->GetParent() == pRoot;
                run.aRecords.emplace_back();
                tCountWordsInNode(&run.aRecords.back(), pSection);
            }
            if (bDisjoint)
            {
                // Record 0 first gets the words outside the sections. With 7 of those and sections
                // of 100 and 50, the sums then bring it to 157 without a second walk of the
                // sections.
                tCountWordsInNodeExcept(&run.aRecords[0], pRoot, apSections);
                for (size_t j = 1; j < run.aRecords.size(); ++j)
                    tAddWordCounts(run.aRecords[0], run.aRecords[j]);
            }
            else
                tCountWordsInNode(&run.aRecords[0], pRoot);
        }
        else
            tCountWordsInNode(&run.aRecords[0], pRoot);
    }
    for (size_t j = 0; j < apSections.size(); ++j)
    {
        tcNode* pSection = apSections[j];
        // With fewer than two sections the count goes straight into the document's slot, so
        // nothing needs adding afterwards.
        uint64_t* pStyled = &run.anStyled[0];
        if (nSections >= 2)
        {
            // Pushed before the window test, so a skipped section keeps a 0 and the indexes still
            // match aRecords. The pointer is taken after the push, which may move the elements.
            run.anStyled.push_back(0);
            pStyled = &run.anStyled.back();
        }
        // A section without its window has no formatted view to count.
        if (!tWordCountSectionWindow(pSection))
            continue;
        if (!tCountStyledWordsOfSection(pSection, *pStyled))
            return false;
        if (nSections >= 2)
            run.anStyled[0] += *pStyled;
    }
    return true;
}

std::string tBuildWordCountReport(tcDictionary* pRoot, const tsWordCountRun& run)
{
    const int nSections = pRoot ? pRoot->GetNumSections() : 0;
    std::string s;
    tAppendHTMLPageHeader(s, "-", false, nullptr, nullptr, nullptr, nullptr);
    s += "<p style=\"font-family: arial;font-size:1em;\">";
    s += "<div><b>Total word counts:</b></div>";
    // Record 0 is the document, so record j belongs to section j - 1: record 1 takes its name from
    // GetLanguage(0).
    for (size_t j = 0; j < run.aRecords.size(); ++j)
    {
        if (j == 0)
            s += "<b>Total</b>";
        else
            s += wxString::Format("<b>Section %d/%d %s</b>", int(j), nSections,
                                  wxString::FromUTF8(tWordCountSectionName8(pRoot->GetLanguage(int(j) - 1))))
                     .utf8_string();
        s += kWordCountTableStart;
        s += "<tr><td>Data/Structured (e.g. 'Tree View' and Attributes)</td><td align=\"right\"><b>" +
             tWordCountNumber8(run.aRecords[j].nWords) + "</b></td></tr>";
        // A record without a styled count shows 0.
        s += "<tr><td>Styled/Formatted (e.g. Preview Area)</td><td align=\"right\"><b>" +
             tWordCountNumber8(j < run.anStyled.size() ? run.anStyled[j] : 0) + "</b></td></tr>";
        s += "</table>";
    }
    s += "<div>&nbsp;</div>";
    s += "<div><b>Per-field word counts:</b></div>";
    for (size_t j = 0; j < run.aRecords.size(); ++j)
    {
        const tsWordCounts& counts = run.aRecords[j];
        if (j == 0)
            s += "<b>Total</b>";
        else
            s += "<b>Section " + std::to_string(j) + "/" + std::to_string(nSections) + "</b>";
        s += kWordCountTableStart;
        s += "<tr><td>[text]</td><td align=\"right\">" + tWordCountNumber8(counts.nTextWords) + "</td></tr>";
        for (const auto& item : counts.TextWordsByElement)
            s += "<tr><td>" + tWordCountEscape8(item.first->GetName()) + "-&gt;[text]</td><td align=\"right\">" +
                 tWordCountNumber8(item.second) + "</td></tr>";
        for (const auto& item : counts.AttributeWords)
        {
            // An attribute without an owner element is listed with nothing before the "::".
            tcElement* pOwner = item.first->GetOwnerElement();
            s += "<tr><td>" + tWordCountEscape8(pOwner ? pOwner->GetName() : L"") + "::" + tWordCountEscape8(item.first->GetName()) +
                 "</td><td align=\"right\">" + tWordCountNumber8(item.second) + "</td></tr>";
        }
        s += "</table>";
    }
    s += "</body></html>";
    return s;
}

void tRunWordCount(CFrameWindow* pFrame)
{
    tcDebugInfo debug("WordCount");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    // The load comes before any counting, since both counts go through the entries.
    if (!pRoot || tRequestLoadAll() <= 0)
        return;
    // A section without a window gets no styled count, so with fewer windows than sections the
    // frame first leaves its expanded view.
    if (pFrame && tGetNumWQWindowsOfType(WQWINDOW_SECTION) < static_cast<uint32_t>(pRoot->GetNumSections()))
        pFrame->EnsureNotInExpandedView();
    tsWordCountRun run;
    // A cancelled run holds partial sums, so no report is built from it.
    if (!tCountDocumentWords(pRoot, run))
        return;
    const std::string sPage = tBuildWordCountReport(pRoot, run);
    // The stress tests keep their popups small.
    const bool bSmall = tStressTestsRunning();
    tHTMLPopup(nullptr, L"Word count", wxString::FromUTF8(sPage), -1, -1, bSmall ? 80 : -1, bSmall ? 70 : -1);
}
