// The recovery folder of a served document's client: what the client has
// not stored on the server yet is on disk, so that a crash, a kill or an end
// without a user keeps it, and the next open of the same document by the
// same user says what it found.
//
// Layout below the user's recovery folder (tRecoveryRoot):
//   served_<host>_<user>_<hash>/    one served document opened as one user;
//                                   host and user only as letters, digits,
//                                   "." and "-", the hash of the exact pair
//     run_<time>_<pid>_<n>/         one run of a client
//       lock                        locked (flock) while the run lives
//       ended                       the run ended normally, leaving copies
//       entry_<ID>.node             an unsaved entry as the node stream
//       entry_<ID>.xml              the same entry as document XML (a copy
//                                   taken from a save's journal has none)
//       save.journal                the entries of the save going now that
//                                   have no copy of their own: "QJR1", then
//                                   per entry uint32 ID, uint32 N (both
//                                   little-endian), N bytes of node stream
// Nothing in a name comes from the server: the address and the user name
// are the ones this client used.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class tcDocument;
class tcEntry;

// tcClientRecovery is one run's part of that folder.
class tcClientRecovery
{
public:
    tcClientRecovery() = default;
    // The run's lock goes; its copies stay (read at the next open as a run
    // that did not end normally) unless End removed them.
    ~tcClientRecovery();
    tcClientRecovery(const tcClientRecovery&) = delete;
    tcClientRecovery& operator=(const tcClientRecovery&) = delete;

    // Begins the run for the document served at sAddress, opened as sUser
    // (empty: without a log-on), and finds what earlier runs that no longer
    // live left there.
    void Begin(const std::wstring& sAddress, const std::wstring& sUser);
    // Says what Begin found, once a run: how many entries, their headwords
    // (read with pDoc's schema), the folders, and whether the run ended
    // normally. A copy that holds what fStored gives as the stored entry of
    // its ID (null: none) is stored and goes first; the others stay where
    // they are. How many were said.
    int TellFound(tcDocument* pDoc, const std::function<tcEntry*(unsigned)>& fStored);

    // Before a save's request leaves: a copy of each entry it carries is on
    // disk (one already there that holds the same is not written again);
    // those without one go into the save's journal, one file for all.
    void BeforeSend(const std::vector<tcEntry*>& aEntries);
    // The server answered for these entries: the copies of those it stored
    // go; refused ones and ones still unsaved here stay until a later save
    // stores them.
    void Answered(const std::vector<tcEntry*>& aSent, const std::set<unsigned>& aRefused);
    // Copies of every new or changed entry of the document that changed
    // since its copy was written. bPrune: copies of entries that are neither
    // unsaved nor left unstored by a save go (the edit was given up). The
    // number of unsaved entries whose copy is on disk; their headwords in
    // pHeadwords.
    int KeepUnsaved(tcDocument* pDoc, bool bPrune, std::vector<std::wstring>* pHeadwords = nullptr);
    // Ends the run. bKeep: its copies stay for the next open, marked as left
    // by a normal end; otherwise the run's folder goes.
    void End(bool bKeep);

    // This run's folder; empty before Begin.
    const std::wstring& GetFolder() const { return m_sRunFolder; }
    // The entries of this run with a copy on disk.
    size_t GetNumCopies() const { return m_mapWritten.size(); }
    bool HasCopies() const { return !m_mapWritten.empty(); }

    // A runs' earlier copies found by Begin.
    struct tsFoundRun
    {
        std::wstring sFolder;
        std::vector<std::wstring> aFiles;
        bool bEndedNormally = false;
    };
    const std::vector<tsFoundRun>& GetFound() const { return m_aFound; }

private:
    bool MakeRunFolder();
    // Entries of the journal that now have a copy of their own, or need none
    // (with pUnsaved, the unsaved entries: given up), leave it; the journal
    // goes once it is empty.
    void ResolveJournal(const std::set<unsigned>* pUnsaved);
    // The entry's copy of its own from the journal's bytes (its XML is not
    // written: the entry may hold another text now).
    void WriteFromJournal(unsigned nID);
    // The entry's copy: false when it could not be written.
    bool Write(tcEntry* pEntry, bool bSync);
    void Remove(unsigned nID);

    std::wstring m_sDocFolder;
    std::wstring m_sRunFolder;
    bool m_bMade = false;
    int m_nLock = -1;
    // Entry ID to the hash of the node stream its copy holds.
    std::unordered_map<unsigned, size_t> m_mapWritten;
    // Sent and not stored: their copies stay though the entry may show the
    // stored version again.
    std::set<unsigned> m_setUnstored;
    // The entries in this run's journal, and whether its file is there.
    std::set<unsigned> m_setJournal;
    bool m_bHasJournal = false;
    std::vector<tsFoundRun> m_aFound;
    bool m_bTold = false;
};
