// Creating formatted exporters: the plain one, and the registry through
// which the program plugs in its own exporters and the core creates the one
// the user chose.
#pragma once

#include <map>
#include <string>

class tcDocument;
class tcExportFormatted;

// The procedure that creates one kind of exporter, owned by the caller.
typedef tcExportFormatted* (*tfAllocFormattedExporter)();

// tcFormattedExporterDescriptor is one registered exporter: its ID, display
// name and allocate procedure. A new descriptor is empty.
class tcFormattedExporterDescriptor
{
public:
    unsigned int m_nID = 0;
    std::wstring m_sName;
    tfAllocFormattedExporter m_pAllocateProc = nullptr;
};

// tcFormattedExporterRegistry maps exporter IDs (ascending) to their
// descriptors; it holds no exporter objects. Registration happens on the
// main thread at start-up and shut-down; look-ups take no lock.
class tcFormattedExporterRegistry
{
public:
    tcFormattedExporterRegistry() = default;
    // Removes every descriptor.
    ~tcFormattedExporterRegistry();

    // Registers or replaces the descriptor of the ID. A null procedure is a
    // programming error and ends the process.
    void RegisterFormattedExporter(unsigned int id, const std::wstring& sName, tfAllocFormattedExporter pAllocateProc);
    // The ID is registered.
    bool IsValidExporterID(unsigned int id) const;
    // A new exporter from the registered procedure, owned by the caller;
    // null for an unknown ID, a missing procedure or a procedure that made
    // none.
    tcExportFormatted* AllocExporter(unsigned int id) const;
    // Deletes an exporter through its virtual destructor; null is ignored.
    void DelExporter(tcExportFormatted* pExporter) const;
    void UnregisterAll();

    // The descriptors by ID.
    const std::map<unsigned int, tcFormattedExporterDescriptor>& GetDescriptors() const { return m_mapExporters; }

    tcFormattedExporterRegistry(const tcFormattedExporterRegistry&) = delete;
    tcFormattedExporterRegistry& operator=(const tcFormattedExporterRegistry&) = delete;

private:
    std::map<unsigned int, tcFormattedExporterDescriptor> m_mapExporters;
};

// The one registry of the process.
extern tcFormattedExporterRegistry g_FormattedExporterRegistry;
// The ID of the exporter the user selected for termbase output; 0 at start.
extern unsigned int g_idCurrentFormattedExporter;

// A new plain exporter, owned by the caller.
tcExportFormatted* tAllocExporter();
// A new exporter for the document, never null: the selected one for a
// termbase, the one of ID 0 for every other document, and the plain
// exporter when that ID has none. A selection that is not registered is
// reset to 0 first.
tcExportFormatted* tAllocCurrentSelectedExporter(tcDocument* pDoc);
// Deletes an exporter made by an allocation function of this unit.
void tDelExporter(tcExportFormatted* pExporter);
