// Backups of the open document: the names of backup folders and files, the
// backup folder itself, and the File/Create backup command that the main
// frame runs.
#pragma once

#include <string>
#include <vector>

class tcDocument;
class wxDateTime;
class wxWindow;
struct SExportOptions;

// The document name a backup uses: "Unnamed" for an empty title, else the
// title's first 100 characters.
std::wstring tBackupDocumentName(const std::wstring& sTitle);
// A label the user typed: its first 200 characters, made valid as a file
// name.
std::wstring tBackupLabel(const std::wstring& sEntered);
// The folder with one trailing "/" (or else one trailing "\") taken away.
std::wstring tBackupRootFolder(const std::wstring& sFolder);
// "<name> (YYYY-MM-DD HHhMM)", then " <label>" when the trimmed label is not
// empty, the whole made valid as a file name. Local time.
std::wstring tBackupFolderName(const std::wstring& sName, const wxDateTime& when, const std::wstring& sLabel);
// sRoot + "/" + sFolderName, or, while a folder of that path exists, the
// first of "<that> (2)", "<that> (3)", ... that does not.
std::wstring tUniqueBackupFolder(const std::wstring& sRoot, const std::wstring& sFolderName);
// "Backup YYYY-MM-DD <name>" cut to 200 characters, then ".wqtbase", made
// valid as a file name.
std::wstring tBackupFileName(const std::wstring& sName, const wxDateTime& when);
// The automatic backup's file: "AutoBackup YYYY-MM-DD <title>" ("Unnamed"
// for an empty title) cut to 200 characters, then ".wqtbase", made valid as
// a file name.
std::wstring tAutoBackupFileName(const std::wstring& sTitle, const wxDateTime& when);
// The automatic backup's full path in the folder (one trailing separator of
// the folder taken away). The same title on the same day gives the same path.
std::wstring tAutoBackupPath(const std::wstring& sFolder, const std::wstring& sTitle, const wxDateTime& when);

// A backup copy holds the document's data: mode 0600 once written.
void tMakeBackupFilePrivate(const std::wstring& sPath);

// "Backups" in the program's folder of the user's documents.
std::wstring tDefaultBackupFolder();
// The backup folder of the options record; an empty one is set to the
// default first, for the rest of the run.
const std::wstring& tBackupFolder();
// The export options of every backup: the defaults with every entry,
// filtered out or incomplete, written.
SExportOptions tBackupExportOptions();

// What one run of the backup command did.
struct tsFileBackupOutcome
{
    // Nothing was done because a save or backup was running (the counter was
    // above zero) or the document was locked for writing elsewhere.
    bool bBusy = false;
    // The load of all entries did not complete.
    bool bPartial = false;
    // The export's result: negative when the backup failed.
    int nResult = -1;
    // The backup file, once its name is known.
    std::wstring sPath;
};

// The backup command: with the save-in-progress counter above zero it logs
// "BUSY" and does nothing; otherwise it raises the counter for its run and
// lowers it on every way out. It loads all entries, asks for an optional
// label (only with a user), creates a new dated folder under the backup
// folder and writes the document into it through a second native IO while
// holding the document's write lock; when that lock is held elsewhere it
// reports the document busy and writes nothing. The document is attached to
// its own IO again afterwards. Messages go to pFrame. pWhen replaces the
// current local time (tests).
tsFileBackupOutcome tDoFileBackup(int& nSaveBusy, wxWindow* pFrame, const wxDateTime* pWhen = nullptr);

// The document written whole to sPath through a second native IO, the
// document given back to its own IO afterwards; the export's result. The
// caller holds the document's write lock.
int tWriteNativeCopy(tcDocument* pDoc, const std::wstring& sPath);
// The document's automatic backup written without a word to the user, if
// its write lock is free now; its path, or empty.
std::wstring tKeepUnsavedCopy(tcDocument* pDoc);

// Recovery copies: the automatic backup written when the system ended the
// program (a log-out, a shut-down) while the document had unsaved changes,
// offered at the next start.
// The automatic backup's path, once one was written in this run.
void tNoteAutoBackupWritten(const std::wstring& sPath);
const std::wstring& tLastAutoBackup();
struct tsRecoveryCopy
{
    // The document the changes were made in, and the copy that holds them.
    std::wstring sDocument;
    std::wstring sCopy;
};
// Adds the copy to those the next start offers (a record readable by this
// user only); false when it cannot be kept.
bool tRememberRecoveryCopy(const std::wstring& sDocument, const std::wstring& sCopy);
// The copies to offer whose files still exist.
std::vector<tsRecoveryCopy> tRecoveryCopiesToOffer();
// Once the user has answered.
void tForgetRecoveryCopies();

// The record of a running program, one file per process in the recovery
// folder: it names the copy this run keeps of unsaved changes. A record left
// by a process that is gone is a run that did not end normally (killed,
// crashed, the machine stopped).
struct tsEndedRun
{
    // The document and the copy the run kept of its unsaved changes; the
    // copy is empty when there was none, or none newer than the document.
    std::wstring sDocument;
    std::wstring sCopy;
    // The run's record.
    std::wstring sRecord;
};
// The runs whose records a process that is gone left; writes this run's
// record.
std::vector<tsEndedRun> tStartRunRecord();
// Once the user was told of them.
void tForgetEndedRuns(const std::vector<tsEndedRun>& aEnded);
// The copy this run keeps now (empty: none, the changes were saved).
bool tNoteRunCopy(const std::wstring& sDocument, const std::wstring& sCopy);
// At a normal end.
void tEndRunRecord();
// The frame's idle step: while a file's or a new document's changes are
// unsaved, a copy of it is written once the user has paused (at most every
// 30 s) and this run's record names it, so that an abnormal end loses
// nothing that copy holds. bBusy: a load or save runs; nothing is written.
void tKeepUnsavedAtIdle(bool bBusy);
