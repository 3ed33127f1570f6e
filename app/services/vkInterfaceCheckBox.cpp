#include "services/vkInterfaceCheckBox.h"

#include "foundation/vkDebug.h"
#include "services/vkCommandDescMenus.h"

void LinkIDToInterfaceCallCheckBox(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pCheckBox,
                                   int nID, const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    tcDebugInfo debug("LinkIDToInterfaceCallCheckBox");
    if (!pHandler)
        return;
    tStoreInterfaceCall(pHandler->m_mapInterfaceCalls, nID, pInterface, sMethod, aArgs);
    wxEvtHandler* pTarget = pCheckBox ? pCheckBox : pHandler;
    // One binding per identifier, however often it is linked.
    pTarget->Unbind(wxEVT_CHECKBOX, &tcEvtHandlerTest::OnCheckBoxInterfaceCall, pHandler, nID, nID);
    pTarget->Bind(wxEVT_CHECKBOX, &tcEvtHandlerTest::OnCheckBoxInterfaceCall, pHandler, nID, nID);
}
