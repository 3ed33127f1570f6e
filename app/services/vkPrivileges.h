// Privilege checks: whether the user at work may change, create, delete or
// export entries, edit the schema, or edit or see one field. Every part of
// the program that changes or exports anything asks here first. The checks
// read the document's user manager afresh on every call, change nothing and
// show nothing.
//
// The checking user is the document's acting user (set for the length of a
// remote request), else the logged-on user. A null document stands for the
// current document. Every check answers false without a document and true
// while user management is off or no user is active.
#pragma once

class tcDocument;
class tcUser;

// The checking user holds the privilege code.
bool tUserHasPrivilege(int nPrivilege, tcDocument* pDoc = nullptr);
// The given user holds the code; a null user is refused (only while user
// management applies).
bool tGivenUserHasPrivilege(tcUser* pUser, int nPrivilege, tcDocument* pDoc = nullptr);
// Field rights of the checking user in the current document: none of the
// kind's bits is denied for the element type, or for that attribute of it.
bool tMayEditElement(unsigned nElementID, unsigned nKind);
bool tMayEditAttribute(unsigned nElementID, unsigned nAttributeID, unsigned nKind);

// Edit, create and delete entries (301, 300, 302). A document passed in that
// is of type "XLIFF", "TMX" or "XML" is refused whatever the rights.
bool tMayEditEntries(tcDocument* pDoc = nullptr);
bool tMayCreateEntries(tcDocument* pDoc = nullptr);
bool tMayDeleteEntries(tcDocument* pDoc = nullptr);
// Edit the schema (100) and export (400).
bool tMayEditDTD(tcDocument* pDoc = nullptr);
bool tMayExport(tcDocument* pDoc = nullptr);
