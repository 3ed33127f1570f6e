// The user's recovery folder: where an entry that a save could not store
// (a database's refusal, a served document's) is kept as XML for the user.
#pragma once

#include <wx/string.h>

#include <string>

class tcEntry;

// The user's folder of recovery files, where every folder below holds
// unsaved document data.
std::wstring tRecoveryRoot();
// Makes sFolder (the root or a folder below it) and the folders between
// them, each reachable by this user only; false when it cannot be made.
bool tMakeRecoveryFolder(const std::wstring& sFolder);
// The entry as document XML in sPath (replaced whole or not at all),
// readable by this user only.
bool tWriteEntryXMLFile(tcEntry* pEntry, const std::wstring& sPath);
// The entry element of a file tWriteEntryXMLFile wrote, without what stands
// before it (mark, declaration, the document's entities); its references to
// the document's entities are read with the document's own.
wxString tEntryXMLOfRecoveryFile(const wxString& sFileText);
// The entry's XML in a new file of the recovery folder; its path, empty
// when it could not be written.
std::wstring tWriteRecoveryFile(tcEntry* pEntry);
