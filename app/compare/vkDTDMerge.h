// Taking the other document's schema, style sets and users over into the
// current document of the compare dialog. The other document is only read.
#pragma once

class tcDocument;

// Adds the lists, items, entities, element types, attributes and child
// relations the current schema lacks and takes over the other document's
// element and attribute styles and text flags; each step is reported.
void DoMergeDTD(tcDocument* pCurrent, tcDocument* pOther);
// Updates users of the same name and adds the missing ones with their
// privileges; existing users keep their IDs. False when nothing was done.
bool tMergeUsers(tcDocument* pCurrent, tcDocument* pOther);
