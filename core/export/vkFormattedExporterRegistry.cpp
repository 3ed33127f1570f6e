#include "export/vkFormattedExporterRegistry.h"

#include "export/vkExportFormatted.h"

tcExportFormatted* tAllocExporter() { return new tcExportFormatted(); }

void tDelExporter(tcExportFormatted* pExporter) { delete pExporter; }
