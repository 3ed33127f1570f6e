#include "export/vkExportInfo.h"

#include "foundation/vkDebug.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"

namespace
{
// By document handle; 0 stands for no document.
std::map<unsigned long long, tcExportInfo>& tExportInfoMap()
{
    static std::map<unsigned long long, tcExportInfo> s_map;
    return s_map;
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
