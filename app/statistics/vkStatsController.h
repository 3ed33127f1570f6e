// The statistics controller interface: the sibling-pattern links of the
// statistics pages filter the entry lists of every section window through
// it. Main thread only.
#pragma once

#include "scripting/vkInterfaces.h"

// tcInterfaceStatsController builds one filter per section window and hands
// it over as a temporary user filter and the window's special filter.
class tcInterfaceStatsController : public tcInterface
{
public:
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;
};

// The statistics command interface of the link commands; null until the
// statistics view exists.
extern tcInterface* g_pInterfaceStatsController;

// The one instance, made the section windows' statistics controller.
void tInstallStatsController();
