// The bulk rename of element types and attributes of the current document's
// schema, driven by a two-column file the user picks.
#pragma once

// Asks twice, renames what the file lists, reports every line as a visible
// warning and announces one schema change at the end. Without a user it
// stops before asking for the file.
void tBulkElemAndAttrRename();
