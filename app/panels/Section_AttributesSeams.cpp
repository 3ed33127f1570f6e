// Interim bodies of the attribute panel's edit callbacks, until the edit
// handlers come: the edit gate refuses every typed change, values show as
// they are stored, focus is passed on, and a list placeholder creates
// nothing. Nothing reaches the document through these.
#include "panels/Section_Attributes.h"

#include "model/vkAttribute.h"
#include "model/vkNode.h"

#include <wx/event.h>

bool Attributes1_OnAttemptEditCallback(wxWindow* /*pControl*/, void* /*pPanel*/) { return false; }

std::wstring GetAttributes1AttrEditString(CAttributes1* /*pPanel*/, tcNode* pNode, tcAttribute* pAttribute)
{
    if (!pNode || !pAttribute)
        return std::wstring();
    switch (pAttribute->GetType())
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
    {
        const wchar_t* s = pNode->GetAttributeS(pAttribute);
        return s ? s : L"";
    }
    case ATTR_NDATA:
        return std::to_wstring(pNode->GetAttributeI(pAttribute));
    default:
        return std::wstring();
    }
}

void Attributes1_OnFocus(CAttributes1* /*pPanel*/, wxFocusEvent& event) { event.Skip(); }

void tPROC_UI_CONTROL_CALLBACK_NewListElem(tsOnTextChangeData* /*pData*/, int /*nKind*/, int /*nValue*/,
                                           const std::wstring& /*sText*/)
{
}
