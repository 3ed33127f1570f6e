// Snapshots of a section window: the HTML of entries as they were before
// their first unsaved edit (or whenever the user asked), kept in memory.
#include "section/Section.h"

#include "foundation/vkAssert.h"
#include "model/vkNode.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkSnapshotStore.h"

#include <wx/string.h>

void CSection::CreateSnapshotOfEntry(tcEntry* pEntry)
{
    if (!pEntry || !m_pSnapshots || m_pSnapshots->m_nPaused > 0)
        return;
    const std::string sHTML = wxString(GetEntryHTML(pEntry, true)).utf8_string();
    // Without a snapshot before, the page has no box to fill in place.
    const auto itBefore = m_pSnapshots->m_mapSnapshots.find(pEntry->GetID());
    const bool bHadBox = itBefore != m_pSnapshots->m_mapSnapshots.end() && !itBefore->second.empty();
    m_pSnapshots->Add(pEntry->GetID(), sHTML);
    if (pEntry != m_pSelectedEntry || !m_pHtml || sHTML.empty())
        m_bRefreshListRows = true;
    else if (bHadBox && g_bSmartPreview && m_pHtml->SupportsScripts())
    {
        // The page shows the selected entry's snapshot area under this id;
        // replacing its content spares a rebuild of the page.
        const std::wstring sID = L"wp_entry-" + std::to_wstring(pEntry->GetID());
        tScriptSetElementContent(m_pHtml, sID.c_str(), sHTML.c_str());
        m_bRefreshListRows = true;
    }
    else
    {
        m_bRefreshPreview = true;
        m_bRefreshListRows = true;
    }
}

namespace
{
// The first row from nFrom on whose node has a snapshot, or -1.
int FindSnapshotRow(CSection* pSection, const tsSnapshotStore& store, int nFrom, int nRows)
{
    for (int i = std::max(nFrom, 0); i < nRows; ++i)
    {
        tcNode* pNode = pSection->GetSortedEntryAt(static_cast<unsigned>(i));
        if (tSoftAssert(pNode != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
            continue;
        if (store.Has(pNode->GetID()))
            return i;
    }
    return -1;
}
} // namespace

bool CSection::SelectFirstWithSnapshot()
{
    if (!m_pSnapshots)
        return false;
    const int nRow = FindSnapshotRow(this, *m_pSnapshots, 0, static_cast<int>(m_apSorted.size()));
    if (nRow < 0)
        return false;
    SelectListRow(nRow, false);
    return true;
}

bool CSection::SelectNextWithSnapshot()
{
    if (!m_pSnapshots || m_apSorted.empty())
        return false;
    const int nRow =
        FindSnapshotRow(this, *m_pSnapshots, GetCurrentEntryListIndex() + 1, static_cast<int>(m_apSorted.size()));
    if (nRow < 0)
        return false;
    SelectListRow(nRow, false);
    return true;
}
