// The section's side of the attribute window: the F1 and F2 pages of its
// notebook, their controller, and the rebuild for the current selection.
#include "foundation/vkLog.h"
#include "section/Section.h"

#include "panels/Section_Attributes.h"

#include "foundation/vkLocalisation.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <wx/notebook.h>

void CSection::CreateAttributePages()
{
    m_pF1State = new tsF1SectionState();
    m_pF1Controller = new CF1Controller();
    m_pF1State->pDocument = m_pDoc;
    m_pF1State->pLanguageNode = m_pLanguage;
    m_pF1State->pF1Controller = m_pF1Controller;
    m_pAttributes1 = new CAttributes1(m_pF1State, m_pNotebook);
    m_pAttributes2 = new CAttributes2(m_pF1State, m_pNotebook);
    m_pF1State->pAttributes1 = m_pAttributes1;
    m_pF1State->pAttributes2 = m_pAttributes2;
    static const char* const asKeys[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES"};
    wxWindow* apPages[] = {m_pAttributes1, m_pAttributes2};
    for (int i = 0; i < 2; ++i)
    {
        const wchar_t* sTitle = g_LocEngine.FindTranslation(asKeys[i]);
        // F2 is the page shown at start.
        m_pNotebook->AddPage(apPages[i], sTitle ? sTitle : L"", i == 1, i);
        m_apPanels[static_cast<size_t>(i)] = apPages[i];
    }
    InitF1Controller();
    m_pAttributes1->Init();
    m_pAttributes2->Init();
}

void CSection::InitF1Controller()
{
    if (m_pF1Controller)
        m_pF1Controller->InitF1Controller(m_pDoc, m_pAttributes1, m_pAttributes2);
}

void CSection::RebuildAttributes(bool bKeepScroll)
{
    // A window being closed has let its fields go and builds none again.
    if (m_bClosing)
        return;
    vkLog(L"CSection::RebuildAttributes");
    if (!m_pF1State)
        return;
    tsF1SectionState& state = *m_pF1State;
    state.pDocument = m_pDoc;
    state.pSelectedEntry = m_pSelectedEntry;
    state.pSelectedNode = m_pSelectedNode;
    state.pLanguageNode = m_pLanguage;
    state.bCompactLayout = m_bCompactLayout;
    tRebuildAttributes(state, bKeepScroll);
    m_nRebuildAttributesLimitMs = static_cast<unsigned>(state.nRebuildLimit);
    m_bRebuildAttributesPending = false;
}

void CSection::ClearAttributePanels()
{
    if (m_pAttributes1)
    {
        m_pAttributes1->ClearControls();
        m_pAttributes1->m_pSection = nullptr;
        m_pAttributes1->m_pF1Controller = nullptr;
    }
    if (m_pAttributes2)
    {
        m_pAttributes2->ClearControls();
        m_pAttributes2->m_pSection = nullptr;
    }
    delete m_pF1Controller;
    m_pF1Controller = nullptr;
    delete m_pF1State;
    m_pF1State = nullptr;
}

void CSection::AttributesClearControls()
{
    if (m_pAttributes1)
        m_pAttributes1->ClearControls();
}

void CSection::AttributesLoadF1Settings()
{
    if (m_pAttributes1)
        m_pAttributes1->LoadF1Settings(m_pDoc);
}

bool CSection::AttributesHaveControlsForNode(void* pSender)
{
    if (!m_pAttributes1 || !pSender)
        return false;
    for (const tsF1Control& row : m_pAttributes1->m_aControls)
    {
        if (pSender == &row)
            return true;
        if (row.paSubControls)
            for (const tsF1Control& sub : *row.paSubControls)
                if (pSender == &sub)
                    return true;
    }
    return false;
}

void CSection::F1CheckForRemovedNodeControls(tcEntry* pEntry)
{
    if (m_pF1Controller)
        m_pF1Controller->CheckForRemovedNodeControls(pEntry);
}
