#include "export/vkExportInfo.h"

#include "foundation/vkDebug.h"
#include "foundation/vkThreads.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"

namespace
{
// By document handle; 0 stands for no document. The main thread's records
// are the program's; a request thread renders with records of its own, so
// that neither sees the other's rendering half way.
std::map<unsigned long long, tcExportInfo>& tExportInfoMap()
{
    static std::map<unsigned long long, tcExportInfo> s_map;
    thread_local std::map<unsigned long long, tcExportInfo> t_map;
    return tcThreads::IsMainThread() ? s_map : t_map;
}

unsigned long long tKey(tcDocument* pDoc) { return pDoc ? pDoc->GetHandle() : 0; }
}

void tcExportInfo::SetProperty(const std::wstring& sName, const std::wstring& sValue)
{
    tcDebugInfo dbg("SetProperty");
    m_mapProperties[sName] = sValue;
}

std::wstring tcExportInfo::GetProperty(const std::wstring& sName)
{
    tcDebugInfo dbg("GetProperty");
    return m_mapProperties[sName];
}

tcExportInfo& tGetExportInfo(tcDocument* pDoc) { return tExportInfoMap()[tKey(pDoc)]; }

tcExportInfo& tGetExportInfo() { return tGetExportInfo(tApp() ? tApp()->GetCurrentDoc() : nullptr); }

void tDropExportInfo(tcDocument* pDoc)
{
    if (pDoc)
        tExportInfoMap().erase(tKey(pDoc));
}
