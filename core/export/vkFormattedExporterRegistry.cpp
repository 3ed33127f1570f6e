/*
 * Keeps a map from exporter IDs to allocation procedures and makes the exporter for the current
 * ID. tAllocCurrentSelectedExporter goes through the global registry and falls back to a plain
 * tcExportFormatted, so its caller gets an exporter even when nothing is registered. The caller
 * owns the result and gives it to tDelExporter.
 */
#include "export/vkFormattedExporterRegistry.h"

#include "export/vkExportFormatted.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeHelpers.h"

tcFormattedExporterRegistry g_FormattedExporterRegistry;
unsigned int g_idCurrentFormattedExporter = 0;

tcFormattedExporterRegistry::~tcFormattedExporterRegistry() { UnregisterAll(); }

void tcFormattedExporterRegistry::RegisterFormattedExporter(unsigned int id, const std::wstring& sName,
                                                            tfAllocFormattedExporter pAllocateProc)
{
    vkLog(L"RegisterFormattedExporter(%d,%s)", static_cast<int>(id), sName.c_str());
    tcDebugInfo debug("RegisterFormattedExporter");
    if (!pAllocateProc)
        tAssert("vkFormattedExporterRegistry", __LINE__, "pAllocateProc!=NULL");
    // Registering an ID again overwrites its name and procedure.
    tcFormattedExporterDescriptor& d = m_mapExporters[id];
    d.m_nID = id;
    d.m_sName = sName;
    d.m_pAllocateProc = pAllocateProc;
}

bool tcFormattedExporterRegistry::IsValidExporterID(unsigned int id) const
{
    return m_mapExporters.find(id) != m_mapExporters.end();
}

tcExportFormatted* tcFormattedExporterRegistry::AllocExporter(unsigned int id) const
{
    const auto it = m_mapExporters.find(id);
    if (it == m_mapExporters.end() || !it->second.m_pAllocateProc)
        return nullptr;
    // The object is later freed with delete, so the procedure has to create it with new.
    return it->second.m_pAllocateProc();
}

void tcFormattedExporterRegistry::DelExporter(tcExportFormatted* pExporter) const { delete pExporter; }

void tcFormattedExporterRegistry::UnregisterAll() { m_mapExporters.clear(); }

tcExportFormatted* tAllocExporter() { return new tcExportFormatted(); }

tcExportFormatted* tAllocCurrentSelectedExporter(tcDocument* pDoc)
{
    // An ID that is not registered is put back to 0 in the global itself, not just for this call.
    if (!g_FormattedExporterRegistry.IsValidExporterID(g_idCurrentFormattedExporter))
        g_idCurrentFormattedExporter = 0;
    // Other documents use ID 0 whatever is selected: with 7 selected and registered, only a term
    // document gets exporter 7.
    const unsigned int id = tIsTermDocument(pDoc) ? g_idCurrentFormattedExporter : 0;
    if (tcExportFormatted* pExporter = g_FormattedExporterRegistry.AllocExporter(id))
        return pExporter;
    return tAllocExporter();
}

void tDelExporter(tcExportFormatted* pExporter) { delete pExporter; }
