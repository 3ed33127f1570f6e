// The user's recovery folder: where an entry that a save could not store
// (a database's refusal, a served document's) is kept as XML for the user.
#pragma once

#include <wx/string.h>

#include <string>
#include <vector>

class tcEntry;

// The user's folder of recovery files, where every folder below holds
// unsaved document data.
std::wstring tRecoveryRoot();
// A short, stable name for a folder below the root that stands for a text
// which must not appear in it (a connection text may hold a password, an
// address and a user name may hold anything): sixteen hexadecimal digits.
std::wstring tRecoveryFolderKey(const std::wstring& sText);
// Makes sFolder (the root or a folder below it) and the folders between
// them, each reachable by this user only; false when it cannot be made.
bool tMakeRecoveryFolder(const std::wstring& sFolder);
// The bytes as the whole of sPath (replaced whole or not at all), readable
// by this user only. Without bSync they outlive the process, not the
// machine.
bool tWriteRecoveryBytes(const std::wstring& sPath, const void* pData, size_t nBytes, bool bSync = true);
// The entry as document XML in sPath, written as tWriteRecoveryBytes
// writes.
bool tWriteEntryXMLFile(tcEntry* pEntry, const std::wstring& sPath, bool bSync = true);
// The entry element of a file tWriteEntryXMLFile wrote, without what stands
// before it (mark, declaration, the document's entities); its references to
// the document's entities are read with the document's own.
wxString tEntryXMLOfRecoveryFile(const wxString& sFileText);
// Headwords for a message of what was kept: each quoted and cut short, the
// first 100 of them, then how many more.
std::wstring tKeptHeadwords(const std::vector<std::wstring>& aHeadwords);
// The entry's XML in a new file of the recovery folder; its path, empty
// when it could not be written.
std::wstring tWriteRecoveryFile(tcEntry* pEntry);

#include <set>
#include <vector>

// tcRemoteSaveScope marks, on the GUI thread, a save that this program runs
// for a client of its served document: an entry of that client's that the
// save refuses is the client's to keep and to hear of, so no recovery file
// is written here and no message waits in this program's window.
class tcRemoteSaveScope
{
public:
    explicit tcRemoteSaveScope(std::set<unsigned> aEntryIDs);
    ~tcRemoteSaveScope();
    tcRemoteSaveScope(const tcRemoteSaveScope&) = delete;
    tcRemoteSaveScope& operator=(const tcRemoteSaveScope&) = delete;
    // The scope of the save running now; null outside one.
    static tcRemoteSaveScope* Current();
    // Whether the entry is one the client sent.
    bool IsClientEntry(unsigned nID) const { return m_aEntryIDs.count(nID) != 0; }
    // The client's entries the save refused, with the reason said to it.
    std::vector<std::pair<unsigned, std::wstring>> m_aRefused;
    // The save's messages, for the client instead of this window.
    std::vector<std::wstring> m_aMessages;

private:
    std::set<unsigned> m_aEntryIDs;
    tcRemoteSaveScope* m_pOuter;
};
