// The DTD page's buttons of the compare dialog.
#include "compare/vkCompareDTD.h"
#include "compare/vkDlgCompare.h"

#include "foundation/vkLog.h"

#include <wx/event.h>

void CDlgCompare::OnCompareMergeDTDCommand(wxCommandEvent& event)
{
    const std::wstring sName = m_ControlMap.GetControlNameFromID(event.GetId());
    vkLog(L"CMP:OnCompareMergeDTDCommand(%s)", sName.c_str());
    if (!m_pDocLeft || !m_pDocRight)
        return;
    if (sName == L"comparedtd")
        DoCompareDTD(m_pDocLeft, m_pDocRight);
}
