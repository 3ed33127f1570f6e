// Watch folders: a document names folders whose new files of given kinds
// are merged into it through the XML importer, then moved away, deleted or
// set aside. The settings travel with the document (properties
// "WatchFolders"), so they act only once the user of this computer approved
// exactly that list of folders and what happens to the files; the answer is
// kept in the data source's own settings and asked again after a change.
#pragma once

#include <cstdint>
#include <string>

class tcDocument;

// Milliseconds gathered since the last poll; one counter for the process.
uint32_t& tGetWatchFolderState();

// The tick keeps what it read of the document's settings for a short while;
// editors of the watch-folder properties call this so that the next tick
// reads them again.
void tWatchFoldersReread();

// Called on every tick of the main frame's general timer (not while a
// document loads) with the tick's length. Polls when the document's
// interval (CheckIntervalMilliseconds; 0 or less counts as 5000) is up and
// its folders are approved.
void WatchFolderManager_Update(tcDocument* pDoc, int nElapsedMs);
// Whether the document names folders and file types to watch, as the
// settings stand now.
bool WatchFolderManager_Watching(tcDocument* pDoc);

// What the approval covers: the watched, move-to and failed folders and the
// delete mode, as one text; empty when the document watches nothing.
std::wstring tWatchFolderApprovalText(tcDocument* pDoc);
// Whether the user approved the document's list on this computer. Asks once
// per changed list when a user is there (never in batch runs) and keeps the
// answer under the data source's settings path; false without a data
// source or settings file.
bool tWatchFoldersApproved(tcDocument* pDoc);
