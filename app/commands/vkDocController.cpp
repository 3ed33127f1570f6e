#include "commands/vkDocController.h"

#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkStyle.h"

void CDocController::DoDocCommand(int nCommand, const std::vector<tcVariant>& aArgs)
{
    if (nCommand != 6 || !m_pDoc)
        return;
    const int nIndex = aArgs.empty() ? 0 : tcVariant(aArgs[0]).GetInt();
    // The index comes from a link: anything but an existing set is refused.
    if (nIndex < 0 || nIndex >= m_pDoc->GetNumStyleSets())
    {
        vkLog(L"DoDocCommand: style set %d refused, the document has %d", nIndex, m_pDoc->GetNumStyleSets());
        return;
    }
    if (nIndex == m_pDoc->GetCurrentStyleSet())
        return;
    m_pDoc->SetCurrentStyleSet(nIndex);
    Evt_StylesChanged.Trigger(this, nullptr);
}
