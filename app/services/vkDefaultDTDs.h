// Schema helpers of the program: the default schema of a generic database
// (a Database root, Sections and Entries with a "Default styles" style
// set), the two user-tracking attributes of the entry element, and the
// display names of the attribute default-type kinds.
#pragma once

class tcDocument;

// Builds the generic-database schema into a document whose schema has no
// element types yet; one that has some is logged and left alone. Nothing
// for null.
void tCreateDefaultDTDwqDatabase(tcDocument* pDoc);
// Gives the entry element (type 4) a "ModifiedBy" and a "CreatedBy" user
// attribute where it has no attribute of that kind, with their styles, and
// fires Evt_ElementAttributesChanged; true when at least one was added.
bool tCreateUserTrackingAttributesIfNotExist(tcDocument* pDoc);
// The interface text of an attribute default type (0 to 12), else "?".
const wchar_t* tGetAttrDefaultTypeString(int nKind);
