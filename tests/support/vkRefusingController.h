// A check-out controller for tests: counts every check-out question and
// refuses the entries in its set.
#pragma once

#include "io/vkCheckout.h"

#include <set>

namespace qtest
{
struct tcRefusingController : tcCheckoutController
{
    std::set<tcNode*> refused;
    int nCalls = 0;
    bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) override
    {
        teChangedStatus e;
        return RequestModify(pNode, e, bQuiet, pParent, pContext);
    }
    bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool, wxWindow*, void*) override
    {
        ++nCalls;
        eChanged = CHANGEDSTATUS_NONE;
        return refused.count(pNode) == 0;
    }
};
} // namespace qtest
