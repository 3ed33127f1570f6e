// The ODBC document source: a document that lives in a relational database
// (PostgreSQL, MariaDB, or by default an SQLite file on this computer) in
// one set of prefixed tables, with its connections, table objects,
// schema version and the reconnect after a lost connection.
#pragma once

#include "database/vkLoadedEntryMap.h"
#include "io/vkIO.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

class tcDbConnection;
struct tsDbConnectInfo;
class tcLanguage;
class tcDbTable;
class tcEntry;
class tcNode;
class tcUser;
class wxStopWatch;
class wxTimer;

// The schema version this program writes.
const float ODBC_SCHEMA_VERSION = 3.1f;
// Versions closer than this count as the same.
const float ODBC_SCHEMA_TOLERANCE = 0.04f;

// tsTreeRow is one row of the tree table as read: the node (or parent)
// ID, the entry it belongs to, the type, the data text and the sort order
// whose sign tells the kind of row.
struct tsTreeRow
{
    int64_t nNodeID = 0;
    int32_t nEntryID = 0;
    int64_t nTypeID = 0;
    std::unique_ptr<wchar_t[]> sData;
    int32_t nSortOrder = 0;
};

// What one bulk-load pass did; kept for the log and for tests.
struct tsBulkPassInfo
{
    int nWorkers = 0;
    int nBatches = 0;
    int nRows = 0;
    bool bMainConnection = false;
    std::wstring sLastProgress;
};

// tcODBC is one open database document: it owns its connections (the main
// one and one per loader thread), one table object per table, the change
// stamps it last applied and the maps of loaded and checked-out entries.
// Used on the GUI thread. The members are those the back end's operations
// read and write; they are public for the same reason.
// The entry a check-out question is about: the node itself or its entry.
tcEntry* tCheckoutEntry(tcNode* pNode);

class tcODBC : public tcIO
{
public:
    tcODBC();
    // Marks the current user logged out, then frees everything.
    ~tcODBC() override;

    // ==== tcIO ==============================================================
    // "name|prefix": connects, sets up and opens the tables; 1 when open.
    int OpenDatasource(const wchar_t* sSource) override;
    // The data source name and the table prefix joined by "|".
    wxString GetDatasource() override;
    int LoadMerge(int& nPercent, wchar_t* sMessage) override;
    void ClearRestoreInfo() override;
    bool CanOptimiseIndexes() override;
    bool CanModifyDTDWithoutLocking() override;
    int GetMaximumEntriesAllowedInMemory() override;
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override;
    int LoadDictionaryPartial(int& nPercent, wchar_t* sMessage) override;
    // In the loaded-entry map or the check-out set.
    bool IsEntryAvailable(unsigned nEntryID) override;
    bool CanIOUpdate() override;
    int GetNumCheckouts() override;
    bool CheckDocLock() override;
    // "numloaded" and "numcheckouts".
    void GetStatusInfo(tcIOStatusInfo& info) override;
    // While the schema has no unsaved changes.
    bool CanRestore() override;
    // Throws the entry's local changes away and applies its stored rows;
    // the entry, or null when nothing was restored.
    tcEntry* Restore(tcEntry* pEntry) override;
    // The entry with the entries one cross-reference away; bInvalidated
    // tells that the caller's node was replaced while the document was
    // brought up to date.
    bool LoadEntry(tcNode* pEntry, bool& bInvalidated, bool bCheckUpToDate) override;
    // Brings the document up to date, then loads the section's (or every)
    // entry in bulk.
    bool LoadAll(tcLanguage* pSection, bool bFlag, tcNode* pNode, bool& bCancelled, bool& bInvalidated) override;
    // Loads the listed entries that are not in memory yet, in batches on
    // the loader connections; true also when cancelled or nothing to do.
    bool LoadEntries(const std::vector<tcNode*>& aEntries, bool bFlag, tcNode* pNode, bool& bCancelled,
                     bool& bInvalidated, bool bShowProgress) override;
    // New node IDs come from blocks reserved in the database while the
    // document is attached.
    void AttachDoc(tcDocument* pDoc) override;
    void DetachDoc() override;
    // Writes every change in one transaction under the save lock on `info`;
    // 0 saved, -1 failed with the database as before.
    int Save(std::vector<tcEntry*>& aChanged) override;
    // Creates the tables under a new prefix and writes the whole document;
    // 1 or -1. Existing tables are never overwritten.
    int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress) override;
    // Export, then the document lives in the new database.
    int SaveAs(const wchar_t* sTarget, tcProgress* pProgress) override;
    // Refreshes the planner statistics of every table.
    bool OptimiseIndexes() override;

    // ==== the source's own operations =======================================
    // Frees every table object, the stop-watches and all connections; the
    // object can then be set up again.
    void ODBC_Destroy();
    // Opens the main connection and one per worker thread with the current
    // log-on; silent, it asks nothing and logs a failure as a visible
    // warning. True when the main connection is open.
    virtual bool Connect(bool bSilent);
    // One reconnect attempt: frees everything, connects silently, sets up
    // and opens the tables again.
    bool Reconnect();
    // Defines the table objects; false when the database system is refused.
    bool SetupTables();
    // Adapts the definitions to the stored schema and opens the tables;
    // always false with bCreate (the definitions are then ready for
    // CreateTables).
    bool OpenTables(bool bCreate);
    // Reads and judges the stored schema version.
    bool LoadSchema();
    bool CreateTables();
    // Sets `loggedin` of the user's row; failures are not reported.
    virtual void SetUserLoggedInState(unsigned nUserID, int nState);
    // bOpen: sets up and opens the tables, reads the users and logs the
    // document's user on (1 logged on, 0 refused or cancelled, -1 failed).
    // Otherwise creates the tables of a new database (1, or -1 when they
    // exist already or cannot be made).
    int OpenDatabase(bool bOpen);

    // ==== opening steps =====================================================
    // The time stamps and the document lock of the `info` row; false when a
    // logged-in user holds the lock or the row cannot be read.
    bool LoadInfo();
    // Sort methods from their hexadecimal pieces.
    virtual bool LoadSortOrders();
    virtual bool LoadDTD();
    // Named blocks from their pieces; runs no reconnect itself.
    virtual bool LoadPlugins();
    // Style sets, styles, output orders, masks and auto-numbering.
    virtual bool LoadStyles(bool bAllowReconnect);
    // The root, the sections and every live entry as an unloaded shell,
    // sorted per section; then the special types.
    virtual bool ODBCLoadDocument();
    bool LoadSpecialTypes();
    // Cross-reference types and reference label sets.
    virtual bool LoadCrossRefs();
    // This user's check-outs: their entries are loaded and kept as checked
    // out.
    bool LoadCheckouts();
    // The session column of the check-outs table, added when missing; the
    // table object goes without it when it cannot be added.
    bool OpenCheckoutSessions();
    // The condition (without WHERE) of this session's own check-out rows:
    // its user's, and its session's where rows record one.
    std::wstring OwnCheckoutsWhere() const;
    // The session of the check-out row just read; 0 when unknown.
    int CheckoutRowSession(tcDbTable* pTable) const;
    bool m_bCheckoutSessions = false;
    // This user's rows without a session become this session's when no
    // other program of the user runs (they were an earlier program's).
    void AdoptUnknownCheckouts();
    // Whether the check-out row read into status is this program's own
    // although none of its check-outs holds it: a check-out whose insert
    // was committed before the connection was lost left it. Without
    // sessions in the rows, only a row of this user that this request's
    // own earlier insert may have made (bInsertSent) counts.
    bool IsLeftOwnCheckout(const tcCheckout& status, bool bInsertSent) const;
    // After a reconnect: this session's rows of entries it does not hold
    // go, as they came from check-outs that the lost connection ended.
    void DropLeftOwnCheckouts();
    // The entry whose check-out row RequestCheckout has in place while it
    // goes on (0: none): a reconnect meanwhile keeps that row.
    unsigned m_nCheckoutUnderWay = 0;
    // One query for the entry and its related entries; bForce also queries
    // a present entry and applies rows of checked-out entries.
    bool LoadEntriesByQuery(tcNode* pNode, bool& bInvalidated, bool bForce, bool bCheckUpToDate);
    // Turns rows (ordered by entry, node, sort order; all rows of an entry
    // together) into the entries' content; takes the rows' texts.
    bool ProcessLoad(bool& bInvalidated, bool bForce, tcNode* pNode, std::vector<tsTreeRow>& aRows);
    // Removes the entry's children and resets its attributes except the
    // lemma sign and homonym number.
    void ClearEntryContent(tcEntry* pEntry);
    // The entry of that ID in the sections, as a walk in section order
    // finds it.
    tcEntry* FindSectionEntry(unsigned nID);
    // Reads the info row and applies what other instances changed: the
    // maintenance lock, entries, plugin blocks, styles and users, stopping
    // at the first check that fails. bInvalidated is set when pNode was
    // deleted in the database. The caller holds the document's write lock.
    virtual bool CheckDocUpToDate(tcNode* pNode, bool& bInvalidated);

    // ==== stored versions ===================================================
    // Each save adds one to the document version of the info row
    // (`document_version`) and gives every entry row it writes that value
    // (`entry_version`), inside the save's transaction and under the save
    // lock. What changed since a program last looked is then told by a
    // number, never by comparing time stamps, whose resolution differs by
    // database system (whole seconds on some).
    // Whether the database carries the versions (added when opened).
    bool HasStoredVersions() const { return m_bStoredVersions; }
    // The document version this program's copy has caught up with: the one
    // read at open, by the last document check or written by its own save.
    long long GetSeenDocumentVersion() const { return m_nSeenDocumentVersion; }
    // The version stored in the entry's row now (0 for a row no versioned
    // save wrote); false when it cannot be read or the entry has no row.
    bool ReadStoredEntryVersion(unsigned nEntryID, long long& nVersion);
    // Whether the stored entry is newer than this program's copy: its row
    // was written after the version this program has caught up with, or a
    // document check found it changed while this copy held edits.
    bool IsStoredEntryNewer(unsigned nEntryID, bool& bNewer);
    // The document version last read or written.
    virtual void SetSeenDocumentVersion(long long nVersion);
    // Adds the version columns where they are missing; without them (a
    // database that refuses the change) the stamps are compared as before.
    bool OpenStoredVersions();
    // Inside a save: the document version its update of the info row made,
    // and that version written to the rows of new entries.
    bool ReadSaveVersion(long long& nVersion);
    // Gives an ID to every node of a new or changed entry that has none;
    // false, with the save error, when the counter gives none.
    bool AssignMissingIDs();
    // What the last failed write of the connection met, in a few words: a
    // full disk, a lost connection, a refusal, or the driver's own text.
    std::wstring WriteFailureReason() const;
    // Reads every entry of the document that is not read yet from the
    // document's own source, so that an export or Save As writes each whole;
    // false with the reason when one cannot be read.
    bool LoadWholeDocument(std::wstring& sError);
    // The ID counter of the document's database as the last such read found
    // it; the export's counter is at least this.
    unsigned m_nExportNextID = 0;
    // The SQLite file the running export creates (empty for any other
    // target): its rows go in through the library, and a failed export
    // removes it.
    std::wstring m_sExportNewFile;
    bool WriteEntryVersions(const std::vector<tcEntry*>& aEntries, long long nVersion, int nSavedBy);
    // The user ID the entry's row names as its last writer (`entry_saved_by`);
    // 0 when not known.
    unsigned ReadEntrySavedBy(unsigned nEntryID);
    bool m_bStoredVersions = false;
    long long m_nSeenDocumentVersion = 0;
    // Attempts of the current save started again because another program's
    // save came in between.
    int m_nSaveRestarts = 0;
    // Set by the reconnect loop after its first failed attempt: a refused
    // connection is then logged without a warning of its own.
    bool m_bReconnecting = false;
    // Refreshes the status cache from the whole checkouts table; false when
    // the refresh failed (the cache is then stale and kept). Once the
    // table holds more than 101 rows the cache is off for good.
    virtual bool UpdateDocCheckoutStatuses();

    // ==== check-outs, maintenance lock, change polling =======================
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool bQuiet) override;
    // Brings the document up to date, then inserts the check-out row (the
    // first insert wins); the holder comes back in status on a refusal.
    bool RequestCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged) override;
    // Deletes every row this instance holds in one transaction; false and
    // nothing changed when a delete fails.
    bool ReleaseAllCheckouts() override;
    // Deletes the silent holder's row, then checks the entry out as
    // RequestCheckout does.
    bool TakeOverCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged) override;

    // ==== sessions ==========================================================
    // Each running program on the document has a row in the `sessions`
    // table (made when missing) whose `heartbeat` it refreshes; a holder
    // whose every running session went silent can lose its check-outs.
    // Called once the user is logged on: an earlier session of this user
    // that ended abnormally is reported (its check-outs kept or given
    // back), then this session's row goes in. False when the document
    // has no sessions (the table cannot be made): everything else works
    // as without them.
    bool StartSession();
    // The `sessions` table object, made and opened when missing.
    bool OpenSessionsTable();
    // Who may hold the database file's write lock: the other running
    // sessions (user, machine, process).
    std::wstring LockHolderText();
    // The user's message for a write (sWhat, "Saving" ...) refused for
    // that lock.
    std::wstring LockedMessage(const std::wstring& sWhat);
    // The question about an earlier session of this user that never
    // ended: what it held, where its unsaved entries are, and whether its
    // check-outs stay (the default) or go back; then whether its copies of
    // entries others saved since are restored, given up, or offered again
    // at the next start (the default).
    // aSessionIDs are the ended sessions; kept check-outs move to this one.
    // bEndedNormally: every one of them ended normally, leaving copies that
    // nobody saved or gave up.
    void ReportAbnormalEnd(const std::vector<int>& aSessionIDs, const wxDateTime& dtStarted, const wxDateTime& dtSeen,
                           bool bOtherAlive, bool bEndedNormally = false);
    // The unsaved versions of kept check-outs, restored once the entries
    // are loaded.
    std::vector<wxString> m_aRecoveryFiles;
    // Unsaved versions of entries others saved since, which the user chose
    // to take back: checked out and restored with them.
    std::vector<wxString> m_aTakenRecoveryFiles;
    // Puts them into their entries, which become changed; the count. Those
    // it cannot put back are named, with why and where their copies stay.
    int RestoreRecoveryFiles();
    // One line naming an entry whose copy in sFile was not put back, and why.
    std::wstring NotPutBackText(unsigned nID, const wxString& sFile, const std::wstring& sWhy);
    // The checked-out entry takes the content of one read back from a
    // recovery copy (which is freed when it has no parent), as an edit of
    // this user's.
    void TakeRestoredEntry(tcEntry* pEntry, tcEntry* pRead);
    // Check-outs of the check-out set whose rows are gone or another's:
    // the entry's unsaved version goes to a recovery file, the entry is
    // read again, and the user is told, with the taker's name (in pTexts
    // when given). How many of them held unsaved changes.
    int FindLostCheckouts(std::vector<std::wstring>* pTexts = nullptr);
    // Whether another running session of the user was heard from lately.
    bool UserHasOtherLiveSession(unsigned nUserID);
    // Whether the sessions table records a running session of the user,
    // live or silent: then the sessions, not the log-on flag, tell whether
    // another program of the user runs.
    bool UserHasRunningSession(unsigned nUserID);
    // This session's row ends; the user stays logged on while another of
    // the user's sessions runs.
    void EndSession();
    // Refreshes the heartbeat when due (or bForce), keeps the unsaved
    // versions of checked-out entries in the session's recovery folder and
    // finds check-outs another took over. False when nothing was done.
    bool SessionHeartbeat(bool bForce);
    // Whether every running session of the user has gone silent (heartbeat
    // older than the stale limit, or a process of this machine that is
    // gone); dtSeen gets the last heartbeat. False for a user without a
    // running session, whose check-outs are kept on purpose.
    // With nSessionID (a row that records its session) only that session
    // counts; without, every running session of the user but this one.
    // pWhy gets what a refusal says of that session's program when it has
    // ended or is overdue (empty otherwise).
    bool IsHolderSilent(unsigned nUserID, int nSessionID, wxDateTime& dtSeen, std::wstring* pWhy = nullptr);
    // The same, answered from the last look at that holder when it is at
    // most m_nSilenceCacheMs old: status questions come before every edit.
    bool IsHolderSilentCached(unsigned nUserID, int nSessionID, wxDateTime& dtSeen, std::wstring* pWhy = nullptr);
    struct tsHolderSilence
    {
        long long nAtMs = 0;
        bool bSilent = false;
        wxDateTime dtSeen;
        std::wstring sWhy;
    };
    // By user and session.
    std::map<std::pair<unsigned, int>, tsHolderSilence> m_mapHolderSilence;
    long long m_nSilenceCacheMs = 5000;
    // The folder where this session keeps its unsaved entries.
    std::wstring SessionRecoveryFolder(int nSessionID) const;
    // Removes this session's recovery files of entries it no longer holds
    // with unsaved changes (saved, released, taken over or deleted).
    void PruneRecoveryFiles();
    int m_nSessionID = 0;
    int m_nHeartbeatSeconds = 30;
    int m_nStaleSeconds = 180;
    tcDbTable* m_pSessionsTable = nullptr;
    // Why the sessions table could not be made, opened or written was said.
    bool m_bSessionsTableRefusalSaid = false;
    // Says once what the database refused of the sessions table, and why.
    void SaySessionsRefused(const std::wstring& sWhat, const std::wstring& sWhy);
    wxTimer* m_pHeartbeatTimer = nullptr;
    // Writes the recovery copies of the held entries with unsaved edits
    // every m_nRecoverySeconds (a setting, 3 s by default).
    wxTimer* m_pRecoveryTimer = nullptr;
    int m_nRecoverySeconds = 3;
    void WriteRecoveryCopies();
    wxStopWatch* m_pHeartbeatWatch = nullptr;
    // The entries whose check-outs the last heartbeat found taken over.
    std::vector<unsigned> m_aLostCheckouts;
    // Unsaved changes given up for a take-over found outside a save (and
    // said there): the next save is refused once naming their entries, as
    // it did not store them.
    std::vector<std::wstring> m_aRefusalsForNextSave;
    // When a status read last found the embedded file held against readers:
    // quiet reads (the entry list's) do not wait for it again at once.
    wxLongLong m_nFileHeldSeenMs = 0;
    // What that read said about the holder, said again for a refusal in a
    // batch run in place of a reason-less one.
    std::wstring m_sFileHeldText;

    // Takes the maintenance lock and waits in CDlgDocLock until no other
    // user is logged on; false when another user holds it or the wait was
    // given up.
    bool RequestDocLock() override;
    // Gives the lock back where this user holds it; refused while the DTD
    // has unsaved changes.
    bool RequestDocUnlock() override;
    // The document check at once, under the write lock, reconnecting as
    // needed.
    bool IOUpdate() override;
    // One piece of idle work for the current entry of the selected section
    // window.
    bool ProcessUserIdle() override;
    bool HasUserIdleWork() const override { return true; }
    // One piece of idle work under the write lock: the document check, the
    // status-cache refresh, or loading a batch of entries not loaded yet.
    virtual bool ProcessUserIdleFor(tcNode* pCurrent);
    // Repaints the entry lists of the document's section windows.
    void RefreshEntryLists();
    // The embedded file's second connection, for the GUI thread's periodic
    // work: it waits m_nIdleBusyWaitMs for another program's lock, and the
    // work comes again on a later call. Null on a server.
    tcDbConnection* m_pBeatDb = nullptr;
    int m_nIdleBusyWaitMs = 50;
    // Whether another program holds the embedded file locked, as a short
    // read on the second connection finds; false on a server.
    bool FileLockedForIdleWork();
    // Whether another program holds the embedded file's write lock now, as
    // a short write that changes nothing on the second connection finds;
    // false on a server and while this program's own writes are open.
    bool FileWriteLockedNow();
    // Ends what the main connection holds open between statements (a read
    // on the embedded file keeps other programs from writing): before a
    // dialog waits for the user, and after a refused statement.
    void EndReads();
    // Before work that writes to an embedded database file: waits while
    // another program holds the file's write lock, at most the busy timeout
    // and under a progress window that can cancel on the GUI thread. False
    // with sError (sWhat "Opening", "Saving" ...) naming the lock and the
    // holder where it is known; true at once for a server or a new file.
    // With bRead, before work that only reads: waits in the same way while
    // another program holds the file against readers too (an exclusive
    // lock), which the driver would wait for statement after statement.
    bool WaitForEmbeddedFile(const std::wstring& sWhat, std::wstring& sError, bool bRead = false);
    // The file of an embedded database, or empty.
    std::wstring SQLiteFilePath() const;
    // The maintenance lock named in the info row just read: the flag when
    // it is this user's, a warning (at most every 20,001,000 us) when
    // another user's. False when the holder's name cannot be read.
    bool CFDL();
    // Entries changed or deleted since the remembered stamp become stubs
    // or go; new ones arrive as stubs in their sections.
    bool CIDM(const wxDateTime& dtStamp, long long nStoredVersion, tcNode* pEntry, bool& bDeleted);
    bool CIPM(const wxDateTime& dtStamp);
    // Reloads the style sets beside the current ones and swaps on success;
    // the current set is kept by name.
    bool CISM(const wxDateTime& dtStamp);
    // Reads the whole users table before anything changes; the current user
    // stays logged on when the read fails.
    bool CIUM(const wxDateTime& dtStamp);
    // The entry keeps its ID, lemma sign and homonym number and is otherwise
    // empty, like an entry never loaded.
    void ClearN(tcEntry* pEntry);
    // The user whose ID check-outs and the lock carry: the acting user, else
    // the logged-on one; null without a document or user.
    tcUser* CurrentUser() const;
    // Microseconds elapsed on a stopwatch; tests drive the clock through it.
    virtual long long ElapsedMicro(wxStopWatch* pWatch);
    // Milliseconds between now and the last user activity, either way.
    virtual long long MillisSinceUserActivity();
    // Entries loaded per idle call, and the factor once the user has been
    // away for more than 180000 ms (below 1: the loader connection count).
    int m_nIdleLoadBatch = 200;
    int m_nIdleBoostFactor = -1;
    // Where the next idle walk for unloaded entries starts: the section and
    // entry index where the last walk stopped.
    int m_nIdleWalkSection = 0;
    unsigned m_nIdleWalkEntry = 0;
    // The entry, loaded and checked-out counts when a walk last found
    // nothing to load: while they stand, no walk is needed.
    std::array<size_t, 3> m_aIdleWalkDoneAt{{0, 0, 0}};
    bool m_bIdleWalkDone = false;
    // While the style sets are reloaded beside the current ones, the index
    // of the first set being loaded.
    int m_nStyleSetBase = 0;
    // The recovery file the last entry deleted elsewhere while it had
    // unsaved changes here was written to.
    std::wstring m_sLastRecoveryFile;
    // Entries another program changed in the database after this program's
    // copy was read, while this copy held unsaved changes or the check-out:
    // a save never writes such a copy over the newer version.
    std::set<unsigned> m_setStaleEntries;
    // Entries a document check read again because another program changed
    // them; emptied by whoever asks.
    std::set<unsigned> m_setRefreshedEntries;
    // The holder each entry's check-out row last named when this program
    // read it, so that a deletion can be said with its user's name.
    std::map<unsigned, unsigned> m_mapSeenHolders;
    // The user's name for a user ID of the document, or "another user".
    std::wstring UserNameFor(unsigned nUserID);
    // The entries of aModified that may not be written: changed elsewhere
    // since this copy was read (their copy goes to a recovery file and the
    // entry shows the stored version again), not checked out here, or not
    // the user's to change. The reasons go to the save errors; false when
    // any was found.
    bool CheckEntriesWritable(const std::vector<tcEntry*>& aNew, const std::vector<tcEntry*>& aModified,
                              const std::vector<tcNode*>& aDeleted, const std::map<unsigned, unsigned>& mapOthers,
                              bool bSchemaRewrite,
                              std::vector<tcEntry*>& aConflicts);
    // Entries changed of which only the record was read: the save can store
    // their homonym number, nothing else. A changed lemma sign or section,
    // or content added, refuses the save with the reason; false then.
    bool CheckRecordOnlyEntries(const std::vector<tcEntry*>& aPartial);
    // The entries the last save attempt refused as changed elsewhere.
    std::vector<tcEntry*> m_aSaveConflicts;
    // Another program held the embedded file locked when the document was
    // detached: the closing writes are left out rather than waited for.
    bool m_bClosingLocked = false;
    // Lemma sign and homonym number from the entries table's current row.
    void LoadEntryFieldsFromTable(tcEntry* pEntry, tcDbTable* pTable);

    // ==== writing ===========================================================
    // Whether a new document can be written under the data-source text: a
    // name that connects and a prefix not taken. Asks nothing beyond the
    // database log-on and holds no connection afterwards; false with sError.
    bool CheckNewTarget(const std::wstring& sSource, std::wstring& sError);
    // Every table of a freshly created database, in order.
    bool WriteAll(tcProgress* pProgress);
    // Document, sections, entries, tree and nextid rows.
    bool WriteDictionary(tcProgress* pProgress);
    bool WriteNode(tcNode* pNode, std::vector<tcNode*>& aRefs, std::vector<unsigned>& aOwners, unsigned nEntryID,
                   int nSortOrder);
    // One tree row per attribute value that the loader would not restore
    // by itself.
    bool WriteNodeAttributes(tcNode* pNode, unsigned nEntryID);
    bool WritePlugins();
    bool WriteUsers();
    bool WriteDTD();
    bool WriteLists();
    bool WriteLabelSets();
    bool WriteRefLabelSets();
    bool WriteRefDescs();
    bool WriteInfo();
    virtual bool WriteSortOrders();
    virtual bool WriteStyles();
    // One value as hexadecimal pieces (blocks: leading numbers negative,
    // the last one nLastNumber; sort orders: falling to 0).
    bool WriteSplitHex(tcDbTable* pTable, bool bBlocks, int nSortOrder, const std::wstring& sGUID, int nLastNumber,
                       const wchar_t* sName, const unsigned char* pData, unsigned nSize);
    // An entry's rows below the entry (save of changed entries).
    bool SaveNode(tcNode* pNode, unsigned nEntryID, int nSortOrder);
    // 0 nothing to save, 1 saved, 2 failed.
    virtual int SaveDTD();
    virtual bool SaveSortOrders();
    virtual bool SaveRoot();
    virtual bool SavePlugins();
    virtual bool SaveStyles();
    virtual bool SaveUsers();
    virtual bool SaveReferenceTables();

    // The connection and nextid table the node-ID assigner reserves on, so
    // that a reservation never commits a save's open transaction.
    tcDbConnection* m_pIDDb = nullptr;
    tcDbTable* m_pIDNextIDTable = nullptr;
    // The initial password of the first administrator that an export gives
    // a document without users; wiped after use.
    std::wstring m_sInitialAdminPassword;
    // While a save runs the schema stamps wait for its commit.
    bool m_bDeferStamps = false;
    std::vector<std::pair<int, wxDateTime>> m_aPendingStamps;
    // How long a save waits for another saver's lock, in milliseconds,
    // before it reports the lock busy. On SQLite the driver's busy timeout
    // of the connection bounds the wait instead.
    int m_nSaveLockWaitMs = 10000;
    // Sets stamp n (0 users, 1 styles, 2 blocks, 3 DTD), or keeps it for
    // the commit.
    void SetSchemaStamp(int n, const wxDateTime& dt);

    // ==== loaded-entry bookkeeping ==========================================
    // Loaded or checked out.
    bool IsEntryLoaded(unsigned nEntryID);
    // Nothing for a checked-out entry; always true here.
    virtual bool MarkNodeAsLoaded(tcEntry* pEntry);
    virtual bool MarkNodeAsNotLoaded(tcEntry* pEntry);
    // Takes the tree out of the document (or frees a parentless one); its
    // entries leave the loaded map and the ID map first.
    virtual void DeleteNode(tcNode* pNode);
    // The tree's entries leave the loaded map and the ID map.
    virtual void ForgetTree(tcNode* pNode);
    // "numloaded" and "numcheckouts"; other keys stay.
    void GetStatistics(tcIOStatusInfo& info);
    // Stress-test checks: a deleted entry that was stored must be checked
    // out (a developer break for each that is not); a changed stored entry
    // must be checked out ("FAILTEST:%d", else "PASSTEST:%d" in the log).
    void DebugConsistencyCheck_Deleteds();
    void DebugTestNodeState(tcNode* pNode);
    virtual void SetDocumentModifiedTime(const wxDateTime& dt);
    virtual void SetUsersModifiedTime(const wxDateTime& dt);
    virtual void SetStylesModifiedTime(const wxDateTime& dt);
    virtual void SetBlocksModifiedTime(const wxDateTime& dt);
    virtual void SetDTDModifiedTime(const wxDateTime& dt);

    // ==== members ===========================================================
    wxString m_sDataSourceName;
    wxString m_sTablePrefix;
    wxDateTime m_dtDocumentModified;
    wxDateTime m_dtUsersModified;
    wxDateTime m_dtStylesModified;
    wxDateTime m_dtBlocksModified;
    wxDateTime m_dtDTDModified;
    tcLoadedEntryMap m_mapLoadedEntries;
    std::map<unsigned, tcEntry*> m_mapCheckedOut;
    std::map<unsigned, tcCheckout> m_aCheckoutStatuses;
    // Entry nodes by ID for the bulk load; rebuilt by each pass.
    std::unordered_map<unsigned, tcNode*> m_mapEntryByID;
    // Where each entry stood in its section when last looked at, so that a
    // load finds the entries of its rows without walking the sections. A
    // place is only believed after its section and child are checked.
    struct tsEntryPlace
    {
        const tcNode* pSection;
        size_t nPos;
    };
    std::unordered_map<unsigned, tsEntryPlace> m_mapEntryPlaces;
    int m_nEntryPlaceMisses = 0;
    int64_t m_nLoadCheckInterval = 10000;
    int64_t m_nDocCheckInterval = 10000;
    int64_t m_nCheckoutStatusInterval = 60000;
    bool m_bAlwaysReloadEntries = true;
    bool m_bCheckoutStatusCache = false;
    bool m_bCheckoutStatusesStale = true;
    float m_fSchemaVersion = ODBC_SCHEMA_VERSION;
    tcDbConnection* m_pDb = nullptr;
    std::vector<tcDbConnection*> m_apWorkerDb;
    int m_nEntryBatchSize = 200;
    int m_nNumThreads = 1;
    int m_nLoadStep = -1;
    tsBulkPassInfo m_LastBulkPass;
    bool m_bExportIncludeIncomplete = false;
    bool m_bExportAllEntries = false;
    bool m_bExportUseFilter = false;
    bool m_bDocLockHeld = false;
    wxStopWatch* m_pLockWarningTimer = nullptr;
    wxStopWatch* m_pDocCheckTimer = nullptr;
    wxStopWatch* m_pCheckoutStatusTimer = nullptr;

    tcDbTable* m_pBlocksTable = nullptr;
    tcDbTable* m_pSortOrdersTable = nullptr;
    tcDbTable* m_pElementsTable = nullptr;
    tcDbTable* m_pAttributesTable = nullptr;
    tcDbTable* m_pRelationsTable = nullptr;
    tcDbTable* m_pEntitiesTable = nullptr;
    tcDbTable* m_pListsTable = nullptr;
    tcDbTable* m_pListItemsTable = nullptr;
    tcDbTable* m_pRefTypesTable = nullptr;
    tcDbTable* m_pRefLabelSetsTable = nullptr;
    tcDbTable* m_pRefLabelsTable = nullptr;
    tcDbTable* m_pLabelSetsTable = nullptr;
    tcDbTable* m_pLabelsTable = nullptr;
    tcDbTable* m_pSpecialTypesTable = nullptr;
    tcDbTable* m_pStyleSetsTable = nullptr;
    tcDbTable* m_pStylesTable = nullptr;
    tcDbTable* m_pStylesOrderTable = nullptr;
    tcDbTable* m_pStylesMasksTable = nullptr;
    tcDbTable* m_pStylesAutoNumberTable = nullptr;
    tcDbTable* m_pDocumentTable = nullptr;
    tcDbTable* m_pSectionsTable = nullptr;
    tcDbTable* m_pEntriesTable = nullptr;
    // The entries table as the entry list reads it (no `modified`).
    tcDbTable* m_pEntryListTable = nullptr;
    tcDbTable* m_pTreeTable = nullptr;
    std::vector<tcDbTable*> m_apWorkerTreeTables;
    tcDbTable* m_pNextIDTable = nullptr;
    tcDbTable* m_pUsersTable = nullptr;
    tcDbTable* m_pInfoTable = nullptr;
    tcDbTable* m_pCheckoutsTable = nullptr;

    // Where the log-ons of this data source are remembered: "/PerDatasource/"
    // and the data-source text with every character but ASCII letters and
    // digits made "_", then "/User".
    std::wstring LogonConfigPath() const;

protected:
    // Opens one connection; the one place connections are made, so that a
    // test can refuse some.
    virtual std::unique_ptr<tcDbConnection> OpenConnection(const tsDbConnectInfo& info, std::wstring* pError);
    // Starts a read on the table the member names, reconnecting and
    // starting again while the connection is lost; false when the read
    // cannot be started or the user gave up the reconnect.
    bool StartReadOrReconnect(tcDbTable* tcODBC::*pTable, const std::wstring& sOrderBy, const std::wstring& sWhere,
                              const char* sFile, int nLine);
    // A set lost flag runs the reconnect: 1 reconnected, -1 given up, 0 the
    // connection was not lost.
    int ReconnectIfLost(const char* sFile, int nLine);

private:
    // One attempt of the save: 0 saved, -1 failed, 2 start again after a
    // reconnect.
    int SaveAttempt(std::vector<tcEntry*>& aChanged);
    // Opens the info table's transaction and takes the save lock, waiting
    // at most m_nSaveLockWaitMs for another saver.
    bool TakeSaveLock();
    // Per (element, attribute position) the raw value a reloaded node has
    // without a row; filled during one write.
    // (known, value): unknown where the loader's ways disagree.
    std::map<const void*, std::vector<std::pair<bool, std::wstring>>> m_mapReloadDefaults;
    const std::vector<std::pair<bool, std::wstring>>& ReloadDefaults(tcNode* pNode);
    // One attempt of the open mode's restartable part: 1, 0, -1, or 2 when
    // the connection was lost and came back (the attempt starts again).
    int OpenDatabaseAttempt();
    // The document log-on: handed-in credentials, then the dialog.
    bool LogonDocumentUser();
    // Whether the main connection reports itself lost.
    bool ConnectionLost() const;
};

// A column name as the table's own SQL text spells it (double quotes on
// the systems that need them).
std::wstring tODBCColumn(const tcDbTable* pTable, const wchar_t* sName);
// A catalogue text with its one %s replaced by sName; the text is never
// used as a format, so that a damaged catalogue cannot read stray arguments.
std::wstring tODBCLocWithName(const char* sKey, const std::wstring& sName);


// The data-source text split at its first "|": without one, or with the
// "|" first, the whole text is the name and the prefix is empty. False with
// sError when the prefix holds anything but A-Z, a-z, 0-9 and _ .
bool tODBCSplitDatasource(const std::wstring& sSource, std::wstring& sName, std::wstring& sPrefix,
                          std::wstring& sError);
// The user ID after the highest one read; 1 for none.
unsigned tODBCNextUserID(const std::vector<unsigned>& aIDs);

// tcSplitHexReader gathers one object stored as hexadecimal text cut into
// pieces over several rows (the `blocks` and `sortorders` tables): each
// piece holds two digits per byte of its `size`.
class tcSplitHexReader
{
public:
    // False with the reason in sError when the piece's length is not twice
    // its size or it holds anything but hexadecimal digits.
    bool AddPiece(const std::wstring& sHex, int nSize, std::wstring& sError);
    // The bytes gathered since the last Take; the reader starts afresh.
    std::vector<unsigned char> Take();
    void Clear() { m_aBytes.clear(); }

private:
    std::vector<unsigned char> m_aBytes;
};

// The factory of the "odbc" IO type.
tcIO* tAllocateODBC();
tcIO* tAllocateIO_ODBC();
// Asks for the data-source name and the table prefix; "name|prefix".
bool tSelectDatasource_ODBC(std::wstring& sOut);
// Asks for the data source and the table prefix under sIntro; sOut gets
// "name|prefix". False when cancelled or without a prefix.
bool tAskODBCDatasource(const std::wstring& sIntro, std::wstring& sOut);

// The SQL of an entry's on-demand load: the entry with every entry one
// cross-reference away in both directions. With bPresent the entries in
// aExclude (the related entries in memory, then the entry itself) are left
// out; otherwise the entry itself is added.
struct tsEntryQueryDialect
{
    int nDbms = 0;
    bool bQuote = false;
    std::wstring sCastPrefix;
    std::wstring sCastSuffix;
    std::wstring sTable;
    int nServerMajor = 0;
};
std::wstring tODBCEntryQuery(const tsEntryQueryDialect& d, unsigned nEntryID, bool bPresent,
                             const std::vector<unsigned>& aExclude);
tsEntryQueryDialect tODBCEntryQueryDialect(const tcDbTable* pTree, const tcDbConnection* pDb);
// The where clause of one bulk batch: entry_id IN('12','15').
std::wstring tODBCBatchWhere(bool bQuote, const std::vector<int32_t>& aIDs, size_t nFrom, size_t nTo);
// The workers of a bulk pass: IDs / batch size, at least 1, at most the
// tables.
int tODBCBulkWorkers(int nIDs, int nBatchSize, int nTables);
// The progress text of the bulk load: "%d%% %d/%d. %d entries/second."
// with the elapsed, remaining and total time once the load runs long
// enough.
std::wstring tODBCBulkProgressText(int nDone, int nTotal, double fRate, int nElapsedSeconds);

// "59s", "01:02", "1:02:05".
std::wstring tFormatDuration(int nSeconds);
// Integers joined by ","; and back, skipping pieces that are no integer.
std::wstring tIntListToString(const std::vector<int>& aList);
std::vector<int> tStringToIntList(const std::wstring& sText);
// The `permissions` text of the users table: the privilege types of the
// document's user manager that the user does not hold.
std::wstring tGetRevokedPrivilegesString(tcDocument* pDoc, tcUser* pUser);
// Grants everything, then revokes each number of the text.
void tSetPrivilegesFromString(tcUser* pUser, const std::wstring& sText);
// Whether a stored schema version uses the later layout of the styles,
// users and labels tables; the one test for every caller.
bool tSchemaUsesLayoutB(float fVersion);
// The number of loader connections: the setting when stored (0 or less
// gives 1, more than 64 gives 64), else the hardware threads + 2.
int tODBCNumThreads();
// The connection information for a data source name: a connection string
// (a name with "="), a configured data source, or else an SQLite file (an
// absolute path, or a plain name in the user's data folder). Empty
// information and sError set when the name cannot be used.
struct tsDbConnectInfo;
bool tODBCConnectInfoFor(const std::wstring& sName, tsDbConnectInfo& info, std::wstring& sError);
// The other process that holds a lock on the file ("process 123, name"),
// as the system's lock table tells it; empty when none is found.
std::wstring tODBCFileLockHolder(const std::wstring& sFile);
// How long an embedded database file waits for another program's lock, in
// milliseconds: the setting /Database/BusyTimeoutMs, 5000 by default.
int tODBCBusyTimeoutMs();
// The value of a connection text's "Database=" key, in any case, up to the
// next ";"; "" without one. Makes no copy of the rest, which may hold secrets.
std::wstring tODBCConnectionDatabase(const std::wstring& sConnection);

// Lemma sign and homonym number from the entries table's current row; the
// section re-sorts the entry when they changed.
void LEFT(tcEntry* pEntry, tcDbTable* pTable);
// The entry with its subtree in the node binary stream, beside its recovery
// XML: what a restart reads back (the XML is for the user).
bool tODBCWriteEntryNodes(tcEntry* pEntry, const std::wstring& sPath);
// True while the entries changed by other instances are applied.
extern bool g_bInCheckIfDocModified;

// Reports a cache file that could not be written, backs the work up and
// ends the program.
void tODBCCacheMarkFailed(int nLine);
