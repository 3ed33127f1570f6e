// The bilingual references of a two-section document: the list of the other
// section's entries that the selected entry's translation equivalents name,
// and the linked views that show them (and, in the TE-linked view, the
// other side's entries naming this one) in the other section's preview.
#include "section/Section.h"
#include "section/vkBilingualRefs.h"

#include "commands/vkController.h"
#include "section/vkSectionHandlers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkValueHelpers.h"
#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkSectionPreview.h"
#include "services/vkLoadGuards.h"
#include "services/vkStyleFallbacks.h"
#include "services/vkUsageLog.h"
#include "services/vkWindowList.h"

#include <wx/listctrl.h>
#include <wx/utils.h>

#include <string>
#include <vector>

namespace
{
// The entry element and its lemma-sign attribute, whose style gives the
// page's heading font.
constexpr int kBilingualEntryElement = 4;
constexpr int kBilingualLemmaAttribute = 1;

// Appends one row; its item data is the entry's node ID (0 for none), so a
// row never holds an entry that may have been deleted meanwhile.
void BilingualAppendRow(wxListCtrl* pList, const std::wstring& sText, unsigned nID)
{
    const long nRow = pList->InsertItem(pList->GetItemCount(), sText);
    if (nRow >= 0)
        pList->SetItemData(nRow, static_cast<wxUIntPtr>(nID));
}

// Each entry as the preview shows it, with "* " before unsaved changes;
// with bLoad each is loaded on demand first, and one that does not load
// is left out.
void BilingualAppendEntries(std::string& sPage, const std::vector<tcEntry*>& apEntries, const SFormat& format,
                            bool bLoad)
{
    for (tcEntry* pEntry : apEntries)
    {
        if (bLoad && !tRequestLoad(pEntry))
            continue;
        Entry2HTML(sPage, pEntry, format, nullptr, 0, 0, true, nullptr, nullptr);
        sPage += "<br>";
    }
}
} // namespace

CSection* CSection::GetOtherSectionWindow()
{
    tcLanguage* pOther = tBilingualOtherSection(m_pDoc, m_pLanguage);
    if (!pOther)
        return nullptr;
    const uint32_t nWindows = tGetNumWQWindows();
    for (uint32_t i = 0; i < nWindows; ++i)
    {
        CWQWindow* pWindow = tPeekWQWindow(i);
        if (!pWindow || pWindow->GetWindowType() != WQWINDOW_SECTION)
            continue;
        auto* pSection = static_cast<CSection*>(pWindow);
        if (pSection->m_pLanguage == pOther)
        {
            pSection->EnsureBuilt();
            return pSection;
        }
    }
    return nullptr;
}

void CSection::RecreateBilingualRefs()
{
    // Tests count the rebuilds.
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(this, "RecreateBilingualRefs", 0);
    vkLog(L"CSection::RecreateBilingualRefs");
    if (!m_bIsLanguage || !m_pBilingualRefs)
        return;

    tcLanguage* pOther = nullptr;
    tsBilingualRefs refs;
    {
        tcWindowPaintFreezer freeze(m_pBilingualRefs);
        m_pBilingualRefs->DeleteAllItems();
        if (!m_pSelectedEntry || !m_pDoc)
            return;
        pOther = tBilingualOtherSection(m_pDoc, m_pLanguage);
        if (!pOther)
            return;
        tCollectBilingualRefs(m_pDoc, m_pLanguage, m_pSelectedEntry, pOther, refs);
        std::wstring sLabel;
        for (tcEntry* pEntry : refs.apExact)
        {
            sLabel.clear();
            GetEntryListLabel(sLabel, pEntry, true);
            BilingualAppendRow(m_pBilingualRefs, sLabel, pEntry->GetID());
        }
        BilingualAppendRow(m_pBilingualRefs, g_sBilingualRefsSeparator, 0);
        for (tcEntry* pEntry : refs.apInexact)
        {
            const wchar_t* sLemma = pEntry->GetLemmaSign();
            BilingualAppendRow(m_pBilingualRefs, sLemma ? sLemma : L"", pEntry->GetID());
        }
    }

    // Asked only when it is to be shown: reaching the other window builds it.
    if (!g_bLinkedView && !g_bLinkedViewTE)
        return;
    CSection* pOtherWindow = GetOtherSectionWindow();
    if (!pOtherWindow)
        return;

    std::string sPage;
    tAppendHTMLPageHeader(sPage, "-", false, nullptr, nullptr, nullptr, nullptr);
    tcStyles* pStyles = m_pDoc->GetCurrentStyles();
    const wchar_t* sSelectedLemma = m_pSelectedEntry->GetLemmaSign();
    const std::wstring sLemma = sSelectedLemma ? sSelectedLemma : L"";
    const std::string sFont = GetStyleFont(pStyles, kBilingualEntryElement, kBilingualLemmaAttribute);
    sPage += "<b><font face=\"" + tEscapeHTMLAttr8(sFont) + "\" size=\"+2\">[" + tEscapeHTMLText8(sLemma) +
             "]</font></b><p>";
    // The entries are shown as the other window formats its own preview.
    const SFormat format = pOtherWindow->MakePreviewRecord().Format;

    if (g_bLinkedView)
    {
        BilingualAppendEntries(sPage, refs.apExact, format, g_App.GetCurrentIO() != nullptr);
        if (!refs.apInexact.empty())
        {
            sPage += "<br><b>Inexact matches:</b><br>";
            BilingualAppendEntries(sPage, refs.apInexact, format, g_App.GetCurrentIO() != nullptr);
        }
    }

    if (g_bLinkedViewTE && m_pSelectedEntry)
    {
        wxBusyCursor busy;
        const unsigned nSelectedID = m_pSelectedEntry->GetID();
        if (tRequestLoadAll(pOther) <= 0 || pOther->GetNumEntries() == 0)
            sPage += "<br><b>TE-Linked-View: Cancelled</b><br>";
        else
        {
            // A full load may replace or drop entries, the selected one too;
            // only its ID is trusted across it.
            tcEntry* pSelected = m_pLanguage->FindEntryByID(nSelectedID);
            if (!pSelected)
            {
                vkLogVisibleWarning(L"Selected entry appears to have been deleted while generating linked view");
                return;
            }
            std::vector<tcEntry*> apMatches;
            tFindTEMatches(m_pDoc, m_pLanguage, pSelected->GetLemmaSign(), pOther, apMatches);
            sPage += "<br><b>TE-Linked-View matches:</b><br>";
            BilingualAppendEntries(sPage, apMatches, format, false);
        }
    }

    sPage += "</body></html>";
    pOtherWindow->m_sPreviewHTML = sPage;
    pOtherWindow->DisplayHTML();
}

void CSection::OnBilingualRefs(wxListEvent& event)
{
    tLogUsage("ui", "OnBilingualRefs");
    const long nRow = event.GetIndex();
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(this, "OnBilingualRefs", static_cast<int>(nRow));
    if (nRow < 0 || !m_pBilingualRefs || nRow >= m_pBilingualRefs->GetItemCount())
        return;
    const unsigned nID = static_cast<unsigned>(m_pBilingualRefs->GetItemData(nRow));
    if (nID == 0)
        return;
    CSection* pOtherWindow = GetOtherSectionWindow();
    if (!pOtherWindow || !pOtherWindow->m_pLanguage)
        return;
    // The row's entry is looked up again: it may have been deleted or
    // reloaded since the list was built.
    if (!pOtherWindow->m_pLanguage->FindEntryByID(nID))
        return;
    pOtherWindow->SetSelectedEntry(nID, false);
}
