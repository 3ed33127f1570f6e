/*
 * Draws and redraws the parts of a preview page that can change without a new page: an entry's
 * article, its XML source and its two status cells. Each widget keeps an element ID and an entry
 * ID, looks the entry up again at every redraw and leaves the page alone if it is gone. The XML
 * and status widgets build HTML here and put it into their element through SetContent, while the
 * article widget hands the work to its section window. Widgets that use the window test that it is
 * still alive before calling it.
 */
#include "preview/vkPreviewWidgets.h"

#include "preview/vkHTMLPage.h"
#include "preview/vkPreviewEditController.h"

#include "foundation/vkAssert.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkLanguage.h"
#include "model/vkNodeXML.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkValueHelpers.h"
#include "services/vkSectionFace.h"

#include <wx/string.h>

#include <exception>

// Counts redraws of both kinds of status cell together while debug information is on, so the
// number shown in one cell also moves on when another is redrawn.
unsigned g_uPreviewStatusDebugCounter = 0;

namespace
{
// The longest prefix of at most nMax characters that ends outside any tag
// and any entity, so the cut view stays well-formed markup.
size_t tSafeCut(const std::wstring& s, size_t nMax)
{
    // Text that fits is returned whole. Past this point nMax must be at least 1, because the
    // searches below start at nCut - 1.
    if (s.size() <= nMax)
        return s.size();
    size_t nCut = nMax;
    const size_t nOpen = s.rfind(L'<', nCut - 1);
    const size_t nClose = s.rfind(L'>', nCut - 1);
    // A last '<' with no '>' after it means the cut falls inside a tag, so the cut moves back to
    // that '<'.
    if (nOpen != std::wstring::npos && (nClose == std::wstring::npos || nClose < nOpen))
        nCut = nOpen;
    const size_t nAmp = s.rfind(L'&', nCut - 1);
    const size_t nSemi = s.rfind(L';', nCut - 1);
    // Entities are treated like tags: for "abc&lt;def" and a limit of 5, the '&' at 3 has no ';'
    // up to 4, so the cut becomes 3 and "abc" is left. A tag cut can already have set nCut to 0,
    // where nCut - 1 wraps round and searches the whole text; the first test discards that result.
    if (nCut > 0 && nAmp != std::wstring::npos && (nSemi == std::wstring::npos || nSemi < nAmp))
        nCut = nAmp;
    return nCut;
}

tcNode* tFindEntry(tcLanguage* pLanguage, unsigned uEntryID)
{
    // Widgets store the ID and not the node pointer, so an entry removed since the page was drawn
    // comes back as null instead of a dangling pointer.
    return pLanguage ? pLanguage->FindEntryByID(uEntryID) : nullptr;
}
}

void tGenerateEntryXMLView(std::string& sOut, tcNode* pEntry)
{
    if (!pEntry)
        return;
    try
    {
        // What a user copies from the view stands alone as the copied entry does.
        std::wstring s = tEscapeHTMLChars(tStandaloneEntryXML(pEntry, false, false).c_str());
        // The text is escaped first, so colouring looks for the escaped brackets and adds real
        // tags around them. "<b>" becomes "&lt;b&gt;", then a green span opens before "&lt;" and
        // closes after "&gt;", and the replacements below put a blue span around the b.
        tStrReplaceW(s, L"&lt;", L"<span style=\"color:#218429\">&lt;", true);
        tStrReplaceW(s, L"&gt;", L"&gt;</span>", true);
        // The three patterns cover a name followed by attributes, a name alone and a closing tag.
        // They match names made of ASCII letters; other names keep the colour of the brackets.
        s = tRegReplaceW(s, L"&lt;([A-Za-z]+) ", L"&lt;<span style=\"color:#3152A5\">\\1</span> ", true);
        s = tRegReplaceW(s, L"&lt;([A-Za-z]+)&gt;", L"&lt;<span style=\"color:#3152A5\">\\1</span>&gt;", true);
        s = tRegReplaceW(s, L"&lt;/([A-Za-z]+)&gt;", L"&lt;/<span style=\"color:#3152A5\">\\1</span>&gt;", true);
        // The cut comes after the colouring, so the limit counts the added span markup as well as
        // the XML.
        s.resize(tSafeCut(s, XML_VIEW_MAX_CHARS));
        sOut += tToUTF8(s);
    }
    catch (const std::exception&)
    {
        // The message appears in the view at each failure, but the assertion is raised once per
        // run.
        static bool s_bReported = false;
        sOut += "(Unexpected error generating and displaying XML)";
        if (!s_bReported)
        {
            s_bReported = true;
            tSoftAssert(false, __FILE__, __LINE__, "0");
        }
    }
}

std::string tGetEntryUnsavedMarkerHTML(tcNode* pNode)
{
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (!pEntry || !tIsEntryNode(pNode))
        return std::string();
    // New is tested before changed, so an entry that is both gets the new-entry marker.
    if (pEntry->IsNew())
        return "<a style=\"text-decoration:none\" href=\"#\" title=\"New entry (unsaved)\">!\xF0\x9F\x86\x95</a>";
    if (pEntry->HasChanged())
        return "<a style=\"text-decoration:none\" href=\"#\" title=\"Unsaved changes\">*</a>";
    return std::string();
}

void tcWidgetHTML::SetContent(const std::string& sHTML)
{
    tScriptSetElementContent(m_pProvider, wxString::FromUTF8(m_sElementID).ToStdWstring().c_str(), sHTML.c_str());
}

tcWidgetEntryHTML::tcWidgetEntryHTML(tiSectionFace* pSection, CHtmlProvider* pProvider, const std::string& sElementID,
                                     tcDocument* pDoc, tcLanguage* pLanguage, unsigned uEntryID, tcStyles* pStyles)
    : tcWidgetHTML(pProvider, sElementID), m_pSection(pSection), m_nSectionSerial(pSection ? pSection->GetSerial() : 0),
      m_pDoc(pDoc), m_pLanguage(pLanguage), m_uEntryID(uEntryID), m_pStyles(pStyles)
{
}

void tcWidgetEntryHTML::RedrawWidget()
{
    if (!m_pLanguage || !m_pSection || !m_pDoc)
        return;
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"tcWidgetEntryHTML::RedrawWidget()");
    tcNode* pEntry = tFindEntry(m_pLanguage, m_uEntryID);
    if (!pEntry)
        return;
    // The liveness test uses the stored pointer together with the serial taken at construction,
    // and must stay ahead of the first call through m_pSection.
    if (tSectionFaceAlive(m_pSection, m_nSectionSerial))
        m_pSection->SmartPreview_DoRefreshEntry(pEntry, m_pStyles, m_sElementID);
}

void tcWidgetEntryXML::RedrawWidget()
{
    tcNode* pEntry = tFindEntry(m_pLanguage, m_uEntryID);
    if (!pEntry)
        return;
    std::string sHTML;
    tGenerateEntryXMLView(sHTML, pEntry);
    SetContent(sHTML);
}

tcWidgetEntryStatus::tcWidgetEntryStatus(tiSectionFace* pSection, tcDocument* pDoc, CHtmlProvider* pProvider,
                                         const std::string& sElementID, tcLanguage* pLanguage, unsigned uEntryID)
    : tcWidgetHTML(pProvider, sElementID), m_pSection(pSection), m_nSectionSerial(pSection ? pSection->GetSerial() : 0),
      m_pDoc(pDoc), m_pLanguage(pLanguage), m_uEntryID(uEntryID)
{
}

void tcWidgetEntryStatus::RedrawWidget()
{
    tcNode* pEntry = tFindEntry(m_pLanguage, m_uEntryID);
    if (!pEntry)
        return;
    std::string sHTML;
    // Once the window is gone the string stays empty, and SetContent then clears the cell instead
    // of leaving old icons in it.
    if (tSectionFaceAlive(m_pSection, m_nSectionSerial))
        sHTML = m_pSection->PreviewEntryStatusHTML(pEntry);
    if (g_bShowDebugInfo)
        sHTML += "<br>" + std::to_string(++g_uPreviewStatusDebugCounter);
    SetContent(sHTML);
}

void tcWidgetEntryEditStatus::RedrawWidget()
{
    tcNode* pEntry = tFindEntry(m_pLanguage, m_uEntryID);
    if (!pEntry)
        return;
    std::string sHTML = tGetEntryUnsavedMarkerHTML(pEntry);
    if (g_bShowDebugInfo)
    {
        sHTML += "<div id=\"DebugStatus\"><br>" + std::to_string(++g_uPreviewStatusDebugCounter);
        // The highlighted IDs are escaped because they are joined into markup, even though the
        // line is for debugging.
        for (const std::wstring& sID : tPreviewHighlightedIDs())
            sHTML += ",hl=" + tEscapeHTMLChars8(tToUTF8(sID).c_str());
        sHTML += "</div>";
    }
    SetContent(sHTML);
}
