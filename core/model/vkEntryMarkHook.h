// The one call that marking an entry new or changed makes, so that whoever
// shares the document with others (the document server) learns which
// entries an edit touched, whatever route the edit took.
#pragma once

class tcEntry;

// Called with the entry on the thread that marks it; set once by the
// program, null by default.
typedef void (*tfEntryMarked)(tcEntry* pEntry);
void tSetEntryMarkedHook(tfEntryMarked fHook);
