// Direct attribute edits of the section window (check boxes, list items,
// the incomplete flag), the markup commands, the headword as text, and the
// matching of the entry controls to the user's privileges.
#include "section/Section.h"

#include "panels/Section_Attributes.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkMessageBox.h"
#include "services/vkPrivileges.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

namespace
{
// The attribute with ID 8 (Incomplete) of the entry's element type.
tcAttribute* IncompleteAttribute(tcNode* pEntry)
{
    return pEntry && pEntry->GetElement() ? pEntry->GetElement()->FindAttributeByID(8) : nullptr;
}

tcEntry* AsEntry(tcNode* pNode)
{
    return pNode && pNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pNode) : nullptr;
}

// Hands a Ctrl key with the control code of a letter to the focused window
// as if typed.
void SendMarkupKey(int nCode)
{
    wxWindow* pFocus = wxWindow::FindFocus();
    if (!pFocus)
        return;
    wxKeyEvent event(wxEVT_CHAR);
    event.SetControlDown(true);
    event.SetRawControlDown(true);
    event.m_keyCode = nCode;
    event.m_uniChar = WXK_NONE;
    event.SetEventObject(pFocus);
    event.SetId(pFocus->GetId());
    pFocus->GetEventHandler()->ProcessEvent(event);
}
} // namespace

bool CSection::DoEdit_SetAttributeI(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, int nValue)
{
    tcDebugInfo trace("DoEdit_SetAttributeI");
    if (!pNode || !pAttribute)
        return false;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pEntry ? static_cast<tcNode*>(pEntry) : pNode, &eStatus, false, nullptr))
    {
        if (!tPromptNoUserInteraction())
            tMessageBox(L"Edit failed (possibly externally modified)", nullptr, wxOK);
        UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
        return false;
    }
    pNode->SetAttributeI(pAttribute, nValue);
    OnAttributeEdited(pNode, pAttribute);
    return true;
}

bool CSection::DoEdit_SetSingleListItem(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nItemID)
{
    tcDebugInfo trace("DoEdit_SetSingleListItem");
    if (!pNode || !pAttribute)
        return false;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pEntry ? static_cast<tcNode*>(pEntry) : pNode, &eStatus, false, nullptr))
    {
        tMessageBox(L"Edit failed (entry was possibly externally modified, e.g. by another user - please reselect "
                    L"and try again, if entry still present)",
                    L"Edit failed due to entry-changed detection", wxICON_INFORMATION);
        UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
        return false;
    }
    pNode->SetAttributeListID(pAttribute, nItemID);
    OnAttributeEdited(pNode, pAttribute);
    return true;
}

bool CSection::DoEdit_SetMultiListItem(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nItemID,
                                       bool bSet)
{
    tcDebugInfo trace("DoEdit_SetMultiListItem");
    if (!pNode || !pAttribute)
        return false;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    if (!tRequestModify(pEntry ? static_cast<tcNode*>(pEntry) : pNode, &eStatus, false, nullptr))
    {
        UpdateSectionUIIfEntryChanged(static_cast<int>(eStatus));
        return false;
    }
    if (bSet)
    {
        if (!pNode->HasAttributeListID(pAttribute, nItemID))
            pNode->AddAttributeListID(pAttribute, nItemID);
    }
    else
        pNode->RemoveAttributeListID(pAttribute, nItemID);
    OnAttributeEdited(pNode, pAttribute);
    return true;
}

void CSection::LemmaToggleIncomplete()
{
    tcDebugInfo trace("LemmaToggleIncomplete");
    tcAttribute* pAttribute = IncompleteAttribute(m_pSelectedEntry);
    if (!pAttribute)
        return;
    DoEdit_SetAttributeI(m_pSelectedEntry, m_pSelectedEntry, pAttribute,
                         m_pSelectedEntry->GetAttributeI(pAttribute) == 0 ? 1 : 0);
    if (m_pSelectedEntry && m_pAttributes1 && m_pAttributes1->m_pIncompleteCheckBox)
        if (tcAttribute* pNow = IncompleteAttribute(m_pSelectedEntry))
            m_pAttributes1->m_pIncompleteCheckBox->SetValue(m_pSelectedEntry->GetAttributeI(pNow) != 0);
}

std::wstring CSection::GetSelectedEntryTerm()
{
    if (!m_pSelectedEntry)
        return std::wstring();
    if (m_bTermDocument)
    {
        tcAttribute* pIndexBy = g_pIndexByAttribute;
        tcElement* pOwner = pIndexBy ? pIndexBy->GetOwnerElement() : nullptr;
        if (!pOwner)
            return std::wstring();
        tcNode* pNode = tGetFirstNodeOfTypeInTree(m_pSelectedEntry, pOwner);
        return pNode ? pNode->GetAttributeDisplayAsString(pIndexBy, nullptr) : std::wstring();
    }
    const wchar_t* s = m_pSelectedEntry->GetLemmaSign();
    return s ? s : L"";
}

void CSection::DoBold()
{
    tcDebugInfo trace("DoBold");
    SendMarkupKey(2);
}

void CSection::DoItalics()
{
    tcDebugInfo trace("DoItalics");
    SendMarkupKey(9);
}

void CSection::DoUnderline()
{
    tcDebugInfo trace("DoUnderline");
    SendMarkupKey(21);
}

void CSection::OnPrivilegesChanged()
{
    tcDebugInfo trace("OnPrivilegesChanged");
    vkLog(L"CSection::OnPrivilegesChanged");
    InstallAttributeEditHooks();
    if (m_pAttributes1 && m_pAttributes1->m_pIncompleteCheckBox)
        m_pAttributes1->m_pIncompleteCheckBox->Enable(m_pSelectedEntry && tMayEditEntries(m_pDoc));
    if (wxWindow* pNew = FindWindow(ID_SECTION_ENTRY_NEW))
        pNew->Enable(tMayCreateEntries(m_pDoc));
    if (wxWindow* pDelete = FindWindow(ID_SECTION_ENTRY_DELETE))
        pDelete->Enable(m_pSelectedEntry && tMayDeleteEntries(m_pDoc));
    m_bRebuildAttributesPending = true;
}

void CSection::InstallAttributeEditHooks()
{
    if (!m_pF1State || m_pF1State->fnSetAttributeI)
        return;
    tsF1SectionState& state = *m_pF1State;
    state.fnSetAttributeI = [this](tcNode* pEntry, tcNode* pNode, tcAttribute* pAttribute, int nValue)
    { return DoEdit_SetAttributeI(AsEntry(pEntry), pNode, pAttribute, nValue); };
    state.fnSetSingleListItem = [this](tcNode* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nID)
    { return DoEdit_SetSingleListItem(AsEntry(pEntry), pNode, pAttribute, nID); };
    state.fnSetMultiListItem = [this](tcNode* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nID,
                                      bool bSet)
    { return DoEdit_SetMultiListItem(AsEntry(pEntry), pNode, pAttribute, nID, bSet); };
    state.fnAttributeEdited = [this](tcNode*, tcNode* pNode, tcAttribute* pAttribute)
    { OnAttributeEdited(pNode, pAttribute); };
    state.fnUpdateIfEntryChanged = [this](tcNode*, int nStatus) { UpdateSectionUIIfEntryChanged(nStatus); };
    state.fnRebuildAttributes = [this](bool bKeepScroll) { RebuildAttributes(bKeepScroll); };
    state.fnSelectedEntryHasChanged = [this](tcNode*) { SelectedEntryHasChanged(true); };
}
