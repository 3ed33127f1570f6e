#include "services/vkLoadGuards.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "model/vkNode.h"

#include <wx/string.h>

thread_local bool g_bInRequestLoad = false;

namespace
{
tcIO* CurrentIO() { return tApp() ? tApp()->GetCurrentIO() : nullptr; }

// Sets the re-entry flag and pauses background work for one load call.
class tcLoadScope
{
public:
    tcLoadScope() { g_bInRequestLoad = true; }
    ~tcLoadScope() { g_bInRequestLoad = false; }
    tcLoadScope(const tcLoadScope&) = delete;
    tcLoadScope& operator=(const tcLoadScope&) = delete;

private:
    tcBackgroundProcessingLocker m_Locker;
};

// The entry itself when it is one, else the entry that holds the node.
tcEntry* EntryOf(tcNode* pNode)
{
    for (tcNode* p = pNode; p; p = p->GetParent())
        if (p->IsKindOfClass(NODE_ENTRY))
            return static_cast<tcEntry*>(p);
    return nullptr;
}
}

int GetIOFlags(tcIO* pIO)
{
    if (!pIO || !g_pIORegistry)
        return 0;
    return g_pIORegistry->GetIOFlags(pIO->GetDatasourceType());
}

int tRequestLoadAll(tcLanguage* pSection, bool bOption, tcNode* pNode, bool* pReport)
{
    tcDebugInfo trace("tRequestLoadAll");
    tcIO* pIO = CurrentIO();
    if (!pIO)
        return 1;
    if (g_bInRequestLoad)
    {
        vkLogVisibleWarning(L"tRequestLoad[All] re-entry occurred");
        return -1;
    }
    bool bCancelled = false;
    bool bLocalReport = false;
    bool& bReport = pReport ? *pReport : bLocalReport;
    bool bOK;
    {
        tcLoadScope scope;
        bOK = pIO->LoadAll(pSection, bOption, pNode, bCancelled, bReport);
    }
    if (bCancelled)
        return 0;
    return bOK ? 1 : -1;
}

bool tRequestLoad(tcNode* pNode)
{
    if (!pNode)
        return false;
    tcIO* pIO = CurrentIO();
    if (!pIO)
        return true;
    if (g_bInRequestLoad)
    {
        vkLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoad");
        return false;
    }
    bool bInvalidated = false;
    bool bOK;
    {
        tcLoadScope scope;
        bOK = pIO->LoadEntry(pNode, bInvalidated, true);
    }
    return bOK && !bInvalidated;
}

bool tRequestLoadSafe(tcNode* pNode)
{
    if (!pNode)
        return false;
    tcIO* pIO = CurrentIO();
    if (!pIO)
        return true;
    if (tcEntry* pEntry = EntryOf(pNode))
        // Only the list itself: entries merely selected in a window are not
        // being built or replaced.
        if (tApp()->tcAppContext::IsProtected(pEntry))
            return true;
    if (g_bInRequestLoad)
    {
        vkLogVisibleWarning(L"tRequestLoad[All] re-entry occurred in tRequestLoad");
        return false;
    }
    bool bInvalidated = false;
    bool bOK;
    {
        tcLoadScope scope;
        bOK = pIO->LoadEntry(pNode, bInvalidated, false);
    }
    if (bInvalidated)
    {
        vkLogVisibleWarning(L"Entry invalidated inside 'tRequestLoadSafe' - This is dangerous and should not happen, "
                            L"please notify an administrator immediately");
        return false;
    }
    return bOK;
}

bool tGetPerDatasourceConfigPath(wxString& sPath, tcNode* pSection)
{
    tcIO* pIO = CurrentIO();
    if (!pIO)
        return false;
    const std::wstring sSource = pIO->GetDatasource().ToStdWstring();
    if (sSource.empty())
        return false;
    sPath = L"/PerDatasource/" + tMaskedGroupName(sSource);
    if (pSection)
        sPath += wxString::Format(L"/SectionID%u", pSection->GetID());
    return true;
}
