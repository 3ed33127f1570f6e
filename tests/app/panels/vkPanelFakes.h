// Stand-ins the attribute-panel tests put under a document: an IO that
// opens anything, a check-out controller that counts its requests, and a
// counter of entry changes.
#pragma once

#include "io/vkCheckout.h"
#include "io/vkIO.h"

#include <wx/string.h>

class tcEvent;

struct tcFakePanelIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"fake"; }
};

// Counts the requests and answers bAnswer.
struct tcFakeCheckout : tcCheckoutController
{
    int nCalls = 0;
    bool bAnswer = true;
    bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) override
    {
        teChangedStatus e;
        return RequestModify(pNode, e, bQuiet, pParent, pContext);
    }
    bool RequestModify(tcNode*, teChangedStatus& eChanged, bool, wxWindow*, void*) override
    {
        ++nCalls;
        eChanged = CHANGEDSTATUS_NONE;
        return bAnswer;
    }
};

// Counts Evt_EntryChanged while registered as one of its handlers.
inline int g_nEntryChanged = 0;
inline void tCountEntryChanged(tcEvent*, void*, void*, void*) { ++g_nEntryChanged; }
