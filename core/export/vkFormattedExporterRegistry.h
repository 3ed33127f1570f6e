// Creating formatted exporters: the plain one, and the one the user chose
// among those the program registers.
#pragma once

class tcExportFormatted;

// A new plain exporter, owned by the caller.
tcExportFormatted* tAllocExporter();
// Deletes an exporter made by an allocation function of this unit.
void tDelExporter(tcExportFormatted* pExporter);
