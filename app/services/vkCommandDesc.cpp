#include "services/vkCommandDesc.h"

#include "foundation/vkLinkToken.h"
#include "foundation/vkUtils.h"
#include "services/vkToolPlugins.h"

void tStoreInterfaceCall(tcInterfaceCallMap& map, int nID, tcInterface* pInterface, const std::string& sMethod,
                         const std::vector<std::wstring>& asArgs)
{
    tsInterfaceCall& call = map[nID];
    call.m_pInterface = pInterface;
    call.m_sMethod = sMethod;
    call.m_asArgs = asArgs;
    call.m_bVariant = false;
}

void tStoreInterfaceCall(tcInterfaceCallMap& map, int nID, tcInterface* pInterface, const std::string& sMethod,
                         const std::vector<tcVariant>& aVarArgs)
{
    tsInterfaceCall& call = map[nID];
    call.m_pInterface = pInterface;
    call.m_sMethod = sMethod;
    call.m_aVarArgs = aVarArgs;
    call.m_bVariant = true;
}

std::wstring tMakeCommandsHexLink(const std::wstring& sCommands)
{
    return tAddLinkToken(L"vantor://COMMANDS_HEX/" + tFromUTF8(tUTF8ToHex(sCommands)));
}
