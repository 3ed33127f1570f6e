#include "panels/WQXMLEditor.h"

#include "model/vkNode.h"
#include "model/vkTextNode.h"

#include <wx/app.h>

WQXMLEditor::WQXMLEditor(wxWindow* pParent, wxWindowID id, tcDocument* pDoc, int /*nFlag*/, bool bReadOnly,
                         bool /*bUseStyleColours*/, const _tGUID* /*pFontGUID*/, const wxPoint& pos,
                         const wxSize& size, long nStyle)
    : wxTextCtrl(pParent, id, wxString(), pos, size, nStyle | wxTE_MULTILINE | (bReadOnly ? wxTE_READONLY : 0)),
      m_pDocument(pDoc), m_bCreateReadOnly(bReadOnly)
{
    Bind(wxEVT_TEXT, &WQXMLEditor::OnText, this);
}

void WQXMLEditor::SetEditNode(tcNode* pNode, int nEditMode)
{
    m_pNode = pNode;
    m_nEditMode = nEditMode;
    m_bTold = false;
    std::wstring sText;
    if (pNode && pNode->IsClass(NODE_TEXTNODE))
        sText = static_cast<tcText*>(pNode)->GetTextStr();
    else if (pNode)
    {
        const unsigned nFirst = nEditMode < 0 ? 0u : static_cast<unsigned>(nEditMode);
        for (unsigned i = nFirst; i < pNode->GetNumChildren(); ++i)
            sText += pNode->GetChild(static_cast<int>(i))->GenerateXML(true, false, true);
    }
    // No change event: showing a node is not an edit.
    if (GetValue() != wxString(sText))
        ChangeValue(sText);
}

bool WQXMLEditor::Destroy()
{
    m_pfnTextChanged = nullptr;
    m_pAttachedData = nullptr;
    m_pNode = nullptr;
    Hide();
    if (!wxTheApp)
        return wxTextCtrl::Destroy();
    wxTheApp->ScheduleForDestruction(this);
    return true;
}

void WQXMLEditor::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (m_pNode || m_bTold || !m_pfnTextChanged)
        return;
    const wxString sText = GetValue();
    if (sText.empty())
        return;
    m_bTold = true;
    m_pfnTextChanged(m_pTextChangedUserData, m_pAttachedData, m_nTextChangedArg, this, sText);
}
