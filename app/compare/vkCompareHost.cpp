/*
 * Serves the compare dialog from the main frame through one static host with a single adapter.
 * SectionWindowFor points that adapter at the section of the requested node, so each call
 * redirects the object returned earlier; finish with one section before asking for the next.
 */
#include "compare/vkCompareHost.h"

#include "services/vkSectionFace.h"
#include "services/vkFrameFace.h"

namespace
{
class tcSectionAdapter : public tcCompareSection
{
public:
    tiSectionFace* m_pSection = nullptr;
    void EntryDelete(tcEntry* pEntry) override { m_pSection->EntryDelete(pEntry, true); }
    void OnInsertNewLemma(tcEntry* pEntry) override { m_pSection->OnInsertNewLemma(pEntry); }
    void MarkEntryChanged(tcEntry* pEntry) override { m_pSection->MarkEntryChanged(pEntry); }
    void SetSelectedEntry(unsigned nEntryID) override { m_pSection->SetSelectedEntry(nEntryID); }
    void Tag(tcNode* pNode) override { m_pSection->Tag(pNode); }
    void RefreshAfterTagging() override
    {
        m_pSection->SetRefreshPreview();
        m_pSection->SetRefreshListRows();
    }
};

class tcFrameHost : public tcCompareHost
{
public:
    tcCompareSection* SectionWindowFor(tcNode* pNode) override
    {
        tiFrameFace* pFrame = tFrameFace();
        if (!pFrame || !pNode)
            return nullptr;
        pFrame->EnsureNotInExpandedView();
        m_Adapter.m_pSection = pFrame->GetSectionFace(pNode);
        // The adapter's methods use m_pSection without a check, so the adapter is handed out only
        // when a section was found.
        return m_Adapter.m_pSection ? &m_Adapter : nullptr;
    }
    void CompareDialogClosed(wxWindow* pDialog) override
    {
        tiFrameFace* pFrame = tFrameFace();
        // Another dialog registered with the frame stays registered.
        if (pFrame && pFrame->GetCompareDialog() == pDialog)
            pFrame->ClearCompareDialog();
    }

private:
    tcSectionAdapter m_Adapter;
};
}

tcCompareHost* tFrameCompareHost()
{
    static tcFrameHost host;
    return &host;
}
