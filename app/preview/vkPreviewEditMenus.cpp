// Edit-in-preview: the menus that a click in the page opens (the value menu
// of a list attribute, the element menu of an element marker) and the
// cross-reference editor of a reference. The element menu and the editor
// are the tree's, which the section window that owns the page shows.
#include "preview/vkPreviewEditController.h"

#include "preview/vkHtmlProvider.h"
#include "preview/vkPopupMenu.h"

#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "services/vkModifyGate.h"
#include "services/vkSectionFace.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>

void CPreviewEditController::ShowValueMenu(const std::wstring& sID, tcNode* pEntry, tcNode* pNode, tcAttribute* pAttr)
{
    tcAttrList* pList = pAttr ? pAttr->GetList() : nullptr;
    DocumentSelectNodeContents(sID);
    std::vector<unsigned> auCurrent;
    if (pAttr->GetType() == ATTR_LIST)
        auCurrent.push_back(pNode->GetAttributeListID(pAttr));
    else if (const std::vector<unsigned>* p = pNode->GetAttributeListN(pAttr))
        auCurrent = *p;
    std::vector<std::wstring> asLabels;
    std::vector<bool> abTicks;
    for (unsigned i = 0; pList && i < pList->GetNumItems(); ++i)
    {
        const wchar_t* sText = pList->GetItemText(i);
        asLabels.push_back(sText ? sText : L"");
        abTicks.push_back(std::find(auCurrent.begin(), auCurrent.end(), pList->GetItemID(i)) != auCurrent.end());
    }
    wxWindow* pWindow = m_pProvider ? m_pProvider->GetWindow() : nullptr;
    const int nChoice = m_fnChooseValue ? m_fnChooseValue(asLabels, abTicks) : tPopupMenu(pWindow, asLabels, &abTicks);
    if (nChoice >= 0 && pEntry->GetClassType() == NODE_ENTRY && Gate(pEntry, true, true))
    {
        tcEntry* pE = static_cast<tcEntry*>(pEntry);
        const unsigned uItem =
            pList && nChoice < static_cast<int>(pList->GetNumItems()) ? pList->GetItemID(nChoice) : 0;
        m_pDoc->SetDirty();
        tNodeModified(m_pDoc, pNode, true, true);
        Evt_NodeModified.Trigger(pNode, pNode);
        {
            tcEventSuppressor suppress(&Evt_AttributeModified);
            pE->SetChanged(true, true);
            m_EntryChangedListeners.Call(pE);
            if (pAttr->GetType() == ATTR_LIST)
                pNode->SetAttributeListID(pAttr, uItem);
            else
                pNode->ToggleAttributeListID(pAttr, uItem);
        }
    }
    ClearDocumentSelection();
    RemoveHighlightFromNode(sID);
}

void CPreviewEditController::ShowElementMenu(const std::wstring& sID)
{
    tcNode* pEntry = GetEntryFromID(sID);
    tcNode* pNode = GetNodeFromID(sID, pEntry);
    if (!pEntry || !pNode)
        return;
    HighlightNode(sID);
    if (m_pSection)
        m_pSection->PopupPreviewElementMenu(pNode, m_pProvider ? m_pProvider->GetWindow() : nullptr);
    RemoveHighlightFromNode(sID);
}

bool CPreviewEditController::EditReference(const std::wstring& sID)
{
    tcNode* pEntry = GetEntryFromID(sID.size() > 2 ? sID.substr(2) : std::wstring());
    tcNode* pNode = GetNodeFromID(sID, pEntry);
    if (!pEntry || !pNode || pEntry->GetClassType() != NODE_ENTRY || pNode->GetClassType() != NODE_REFERENCES)
        return false;
    wxWindow* pWindow = m_pProvider ? m_pProvider->GetWindow() : nullptr;
    if (!tRequestModify(pEntry, false, pWindow))
        return false;
    tcLanguage* pSection = nullptr;
    for (tcNode* p = pEntry->GetParent(); p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_SECTION))
        {
            pSection = static_cast<tcLanguage*>(p);
            break;
        }
    const bool bChanged = m_pSection && m_pSection->EditReferencesInDialog(pSection, pNode);
    if (!bChanged)
        return false;
    if (pSection)
        pSection->RebuildRefCache(false);
    tNodeModified(m_pDoc, pNode, true, true);
    m_pDoc->SetDirty();
    tcEventSuppressor suppress(&Evt_AttributeModified);
    tcEntry* pE = static_cast<tcEntry*>(pEntry);
    pE->SetChanged(true, true);
    m_EntryChangedListeners.Call(pE);
    Evt_EntryChanged.Trigger(nullptr, pE);
    return true;
}
