// What the program puts into the library's registries at start-up and takes
// out at shut-down: document sources, importers, export procedures, the
// formatted exporters and the sort plug-ins.
#pragma once

#include "io/vkIORegistry.h"

#include <cstddef>

class tcExportFormatted;

// tsIORegistration is one row of the program's IO table, in registry order.
// A row whose kind is not built yet has neither procedure nor init function
// and registers nothing.
struct tsIORegistration
{
    const _tGUID* pGUID;
    int nFlags;
    const wchar_t* sTag;
    // A catalogue key when bNameIsKey, else the display name itself.
    const wchar_t* sName;
    bool bNameIsKey;
    IO_ALLOCATER pAllocateProc;
    IO_EXPORTPROC pExportProc;
    IO_SELECTDATASOURCE pSelectProc;
    // Kinds that register themselves (their own GUID and chooser).
    void (*pInit)();
    void (*pDone)();
};

// The 26 rows, in registry order.
extern const tsIORegistration g_aIORegistrations[];
extern const size_t g_nIORegistrations;
// Whether the row registers anything in this build.
bool tIsIORegistrationBuilt(const tsIORegistration& row);

// Registers the formatted exporters 0, 1 and 2, then every built row.
void tRegisterIOTypes();
// Removes what tRegisterIOTypes registered, in the shut-down order, then
// every formatted exporter.
void tUnregisterIOTypes();

void Register_SortPlugins();
void Unregister_SortPlugins();

// Factories; the caller owns what they return.
tcExportFormatted* tCreateDefaultFormattedExporter();
tcExportFormatted* tCreateTermExporter();
// Takes /TermDisplay SynonymsAsXRefs and ReferenceArrowString from the option
// set as they are at the call.
tcExportFormatted* tCreateTermbaseExporter();
