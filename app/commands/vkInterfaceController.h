// tcInterfaceController: the named interface "controller" of the command
// controller, the receiver of developer and power-user commands from menus
// and links. Unknown methods answer false; a known method answers true even
// when a missing argument made it do nothing.
#pragma once

#include "scripting/vkInterfaces.h"

class CController;

class tcInterfaceController : public tcInterface
{
public:
    explicit tcInterfaceController(CController* pController) : m_pController(pController) {}
    CController* GetController() const { return m_pController; }

    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs) override;

private:
    CController* m_pController;
};
