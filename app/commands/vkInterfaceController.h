// tcInterfaceController: the named interface "controller" of the command
// controller. Its methods are not wired yet: every call answers false.
#pragma once

#include "scripting/vkInterfaces.h"

class CController;

class tcInterfaceController : public tcInterface
{
public:
    explicit tcInterfaceController(CController* pController) : m_pController(pController) {}
    CController* GetController() const { return m_pController; }

private:
    CController* m_pController;
};
