// The stop after a failed read or write of a document's cache or database:
// the program cannot go on safely, so it saves what it can and ends.
#pragma once

#include <string>

class tcDocument;

// Writes the frame's automatic backup of the document; under the write
// lock the caller holds when the document is locked for writing (the lock
// is not re-entrant). Without a frame only logs that no backup is written.
void tWriteAutomaticBackup(tcDocument* pDoc);

// Shows sMessage as an error, writes the automatic backup, saves the error
// log under sKind and leaves the main loop. The caller logs the failure.
void tFatalIOStop(tcDocument* pDoc, const std::wstring& sMessage, const wchar_t* sKind);
