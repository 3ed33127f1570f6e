// The early read: the document file named on the command line is read on a
// worker while the start-up builds the program's windows, and the frame's
// open takes the finished document over instead of reading the file again.
// The worker records its log lines, its events and its handler changes (see
// foundation/vkLogDeferral.h); the frame replays them in its own load's
// place, so that the log and the program's listeners see what a load on the
// main thread gives. Anything unexpected and the read is dropped: the open
// then takes its usual way, with its messages.
#pragma once

#include "foundation/vkLogDeferral.h"

#include <memory>
#include <string>

class tcDocument;
class tcIO;

// tsEarlyDocumentRead is what the worker leaves for the frame: the document,
// its IO (attached), the result of the read and the worker's recording.
struct tsEarlyDocumentRead
{
    tcDocument* pDoc = nullptr;
    tcIO* pIO = nullptr;
    // As tReadDatasource answers it: 0 for a complete read.
    int nResult = -1;
    tcThreadDeferral work;
};

// Starts the read of sName on a worker when it is the plain case: a local
// file of the program's own format (no data source tag, no credentials, no
// plug-in file), a run without a user (nothing could ask), no plug-in
// library whose loading could change what the read finds, and the
// environment does not turn the early read off (WQTERM_EARLY_READ=0). Called
// once the sort plug-ins and IO types are registered; false when not started.
bool tStartEarlyDocumentRead(const std::wstring& sName);

// Waits for the worker and hands its read over when it read sSource
// completely, found nothing to report and the file is as it was when the
// read began; otherwise the read is dropped (its document and IO freed, its
// recording forgotten) and the answer is null. Only the first call finds a
// read.
std::unique_ptr<tsEarlyDocumentRead> tTakeEarlyDocumentRead(const std::wstring& sSource);

// Drops a read nobody took.
void tDropEarlyDocumentRead();
