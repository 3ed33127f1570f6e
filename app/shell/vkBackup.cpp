/*
 * Writes whole copies of the open document and keeps small text records that let a later start
 * find them. The backup command and the idle copy share one path: work out folder and name, take
 * the document's write lock without waiting, lend the document to a second native IO for the
 * export, then make the file private. The recovery folder holds a list of copies to offer and one
 * file per running process that names its current copy. tStartRunRecord has to succeed before idle
 * copies are made, because it sets the shared flag that they and tNoteRunCopy test; tEndRunRecord
 * clears it.
 */
#include "shell/vkBackup.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "services/vkMessageBox.h"
#include "services/vkRecoveryFiles.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkUtils.h"
#include "services/vkTextInput.h"

#include <boost/thread/shared_mutex.hpp>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <wx/busyinfo.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/log.h>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <cwchar>
#include <memory>

namespace
{
constexpr size_t NAME_MAX_CHARS = 100;
constexpr size_t LABEL_MAX_CHARS = 200;
// Counts the characters before the extension, so a cut name still ends in ".wqtbase" and can reach
// 200 + 8 = 208 characters.
constexpr size_t FILE_MAX_CHARS = 200;

// The result has to fit in 511 characters and a terminator. The callers here format only dates,
// times and a duration; names and paths of unknown length are joined on outside.
std::wstring tFormat(const wchar_t* sFormat, ...)
{
    wchar_t buf[512];
    va_list args;
    va_start(args, sFormat);
    vswprintf(buf, sizeof(buf) / sizeof(buf[0]), sFormat, args);
    va_end(args);
    return buf;
}

std::wstring tDate(const wxDateTime& when)
{
    // wxDateTime counts months from 0, so January needs the 1 added to print as 01.
    return tFormat(L"%04d-%02d-%02d", when.GetYear(), static_cast<int>(when.GetMonth()) + 1, when.GetDay());
}

std::wstring tCut(const std::wstring& s, size_t nMax) { return s.size() > nMax ? s.substr(0, nMax) : s; }

std::wstring tValid(const std::wstring& s)
{
    wxString w(s);
    tMakeValidFilename(w);
    return w.ToStdWstring();
}

bool tHaveUser() { return !tApp()->GetNoUserInteraction() && !tPromptNoUserInteraction(); }

void tShow(const std::wstring& sText, const char* sTitleKey, int nStyle, wxWindow* pFrame)
{
    tMessageBox(sText.c_str(), tLocText(sTitleKey).c_str(), nStyle, pFrame);
}

// The document's write lock taken without waiting: the backup must not
// block the GUI thread behind a writer, nor take the lock a second time on
// a thread that holds it (it is not re-entrant). Keeps the lock's "locked"
// mark as the library's own write guard does.
class tcTryWriteLock
{
public:
    explicit tcTryWriteLock(tcReadersWriter* pRW) : m_pRW(pRW)
    {
        // The mark is tested before the mutex is touched, so a thread that already holds the lock
        // gets a refusal and never tries the mutex again. A null lock object, a null mutex, a set
        // mark and a failed try_lock all leave m_bOwns false, so a caller must ask Owns() before
        // it relies on the lock.
        if (m_pRW && m_pRW->m_pMutex && !m_pRW->m_bLocked && m_pRW->m_pMutex->try_lock())
        {
            m_bOwns = true;
            m_pRW->m_bLocked = true;
        }
    }
    ~tcTryWriteLock()
    {
        if (!m_bOwns)
            return;
        // The mark is cleared while the mutex is still held. After the unlock another thread may
        // already have set it for itself, and clearing it then would wipe out that thread's mark.
        m_pRW->m_bLocked = false;
        m_pRW->m_pMutex->unlock();
    }
    bool Owns() const { return m_bOwns; }

    tcTryWriteLock(const tcTryWriteLock&) = delete;
    tcTryWriteLock& operator=(const tcTryWriteLock&) = delete;

private:
    // Not owned; the document's lock object has to outlive the guard.
    tcReadersWriter* m_pRW;
    bool m_bOwns = false;
};

// Failures are reported by the command, not by the toolkit. A backup holds
// the document's data: its folders are the user's alone.
bool tMakeBackupFolder(const std::wstring& sPath, bool bWithParents)
{
    wxLogNull noToolkitLog;
    // With parents, a folder that already exists counts as success. Without them, an existing
    // folder is a failure, so success means that this call made the folder.
    return bWithParents ? wxFileName::Mkdir(sPath, 0700, wxPATH_MKDIR_FULL) : wxMkdir(sPath, 0700);
}

// Lowers the save-in-progress counter on every way out.
class tcBusyCount
{
public:
    explicit tcBusyCount(int& nCount) : m_nCount(nCount) { ++m_nCount; }
    ~tcBusyCount() { --m_nCount; }
    tcBusyCount(const tcBusyCount&) = delete;
    tcBusyCount& operator=(const tcBusyCount&) = delete;

private:
    // A reference to the caller's counter, which has to outlive this object.
    int& m_nCount;
};
}

void tMakeBackupFilePrivate(const std::wstring& sPath)
{
    // A failure is only logged: the copy is already written and is kept with the mode it has.
    if (::chmod(tToUTF8(sPath).c_str(), 0600) != 0)
        vkLog(L"Backup: the copy could not be made private: %s", sPath.c_str());
}

std::wstring tBackupDocumentName(const std::wstring& sTitle)
{
    return sTitle.empty() ? std::wstring(L"Unnamed") : tCut(sTitle, NAME_MAX_CHARS);
}

std::wstring tBackupLabel(const std::wstring& sEntered) { return tMakeValidFilenameW(tCut(sEntered, LABEL_MAX_CHARS)); }

std::wstring tBackupRootFolder(const std::wstring& sFolder)
{
    if (!sFolder.empty() && (sFolder.back() == L'/' || sFolder.back() == L'\\'))
        return sFolder.substr(0, sFolder.size() - 1);
    return sFolder;
}

std::wstring tBackupFolderName(const std::wstring& sName, const wxDateTime& when, const std::wstring& sLabel)
{
    // Hour and minute are padded to two digits, so 9:05 gives "09h05". The time stops at the
    // minute, and two backups in the same minute get the same name here; tUniqueBackupFolder tells
    // them apart.
    std::wstring s = sName + tFormat(L" (%ls %02dh%02d)", tDate(when).c_str(), when.GetHour(), when.GetMinute());
    std::wstring sTrimmed = sLabel;
    tStrTrim(sTrimmed);
    // A label of blanks only is empty after the trim and adds nothing, not even the space before
    // it.
    if (!sTrimmed.empty())
        s += L" " + sTrimmed;
    return tValid(s);
}

std::wstring tUniqueBackupFolder(const std::wstring& sRoot, const std::wstring& sFolderName)
{
    const std::wstring sFirst = sRoot + L"/" + sFolderName;
    std::wstring sPath = sFirst;
    for (int n = 2; tFolderExists(sPath); ++n)
    {
        // Built from sFirst each time, not from the last path tried, so the third folder is "X
        // (3)" and not "X (2) (3)".
        sPath = sFirst + L" (" + std::to_wstring(n) + L")";
        vkLog(L"[%s]", sPath.c_str());
    }
    return sPath;
}

std::wstring tBackupFileName(const std::wstring& sName, const wxDateTime& when)
{
    // "Backup ", the date and a space take 18 characters. With a name from tBackupDocumentName, at
    // most 100 long, that makes 118, so the cut at 200 only matters for longer names from another
    // caller.
    return tValid(tCut(L"Backup " + tDate(when) + L" " + sName, FILE_MAX_CHARS) + L".wqtbase");
}

std::wstring tAutoBackupFileName(const std::wstring& sTitle, const wxDateTime& when)
{
    const std::wstring sName = sTitle.empty() ? std::wstring(L"Unnamed") : sTitle;
    // The title is not shortened beforehand: "AutoBackup ", the date and a space take 22
    // characters, which leaves 178 for the title.
    return tValid(tCut(L"AutoBackup " + tDate(when) + L" " + sName, FILE_MAX_CHARS) + L".wqtbase");
}

std::wstring tAutoBackupPath(const std::wstring& sFolder, const std::wstring& sTitle, const wxDateTime& when)
{
    return tBackupRootFolder(sFolder) + L"/" + tAutoBackupFileName(sTitle, when);
}

std::wstring tDefaultBackupFolder()
{
    std::wstring s = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(s, L"Backups");
    return s;
}

const std::wstring& tBackupFolder()
{
    // The reference returned is to the options field itself, so a later change of the option shows
    // through it. A caller that needs a steady value has to copy it.
    if (g_Options.m_sBackupFolder.empty())
        g_Options.m_sBackupFolder = tDefaultBackupFolder();
    return g_Options.m_sBackupFolder;
}

SExportOptions tBackupExportOptions()
{
    SExportOptions options;
    options.bUseFilter = false;
    options.bIncludeIncomplete = true;
    return options;
}

// The document is moved from its current IO to a temporary one and back. Once it is detached, the
// failure paths have to run through the re-attachment at the end; a return in between would leave
// the document without its IO.
int tWriteNativeCopy(tcDocument* pDoc, const std::wstring& sPath)
{
    tcIO* pIO = g_pIORegistry ? g_pIORegistry->AllocateIO(g_KelvoniFileGUID) : nullptr;
    // Tested before anything is detached, so this return leaves the document attached as it was.
    if (!pIO)
    {
        vkLog(L"Backup: the native document type is not registered");
        return -1;
    }
    tcIO* pCurrentIO = tApp()->GetCurrentIO();
    if (pCurrentIO)
        pCurrentIO->DetachDoc();
    pIO->AttachDoc(pDoc);
    int nResult = pIO->OpenDatasource(sPath.c_str());
    // Callers take a result of zero or more as success. An open that returns 0 is therefore turned
    // into -1, while a negative code is passed on unchanged.
    if (nResult <= 0)
        nResult = nResult < 0 ? nResult : -1;
    else
        nResult = pIO->ExportDictionary(sPath.c_str(), tBackupExportOptions(), nullptr);
    pIO->DetachDoc();
    // The IO from AllocateIO belongs to this function. It lets go of the document before it is
    // deleted, and only then does the current IO get the document back.
    delete pIO;
    if (pCurrentIO)
        pCurrentIO->AttachDoc(pDoc);
    return nResult;
}

tsFileBackupOutcome tDoFileBackup(int& nSaveBusy, wxWindow* pFrame, const wxDateTime* pWhen)
{
    tsFileBackupOutcome out;
    tcDebugInfo trace("OnFileBackup");
    vkLog(L"FRM:OnFileBackup");
    if (nSaveBusy > 0)
    {
        tcLog::LogStr(std::string("BUSY"), true);
        out.bBusy = true;
        return out;
    }
    tcDocument* pDoc = tApp()->GetDoc();
    // Returns the default outcome: not busy, result -1 and an empty path, with no message.
    if (!pDoc || !pDoc->GetDictionary())
        return out;
    // Raised before the load and the prompts, so a second backup command that arrives while one of
    // them is open finds the counter above zero and stops.
    tcBusyCount busy(nSaveBusy);
    const bool bUser = tHaveUser();

    // A result other than 1 marks the backup as partial but does not stop it; the closing message
    // repeats the warning.
    if (tRequestLoadAll(nullptr) != 1)
    {
        tMessageBox(L"WARNING: The 'load all entries' process did not complete (it was either cancelled, or there "
                    L"was an error), so the backup may be a PARTIAL BACKUP ONLY - to ensure a complete backup, the "
                    L"'load all' must complete successfully. It is recommended you try again.",
                    tLocText("MESSAGETITLE_WARNING").c_str(), wxICON_INFORMATION);
        out.bPartial = true;
    }

    // A copy, because the label prompt below can stay open for a while and the folder should not
    // change in the middle of the run.
    const std::wstring sFolderSetting = tBackupFolder();
    const wchar_t* sTitle = pDoc->GetDictionary()->GetAttributeSByID(1);
    const std::wstring sName = tBackupDocumentName(sTitle ? sTitle : L"");

    std::wstring sLabel;
    if (bUser)
    {
        std::wstring sEntered;
        // Cancelling the prompt leaves the label empty and the backup goes on without one.
        if (vkGetTextFromUser(sEntered,
                              L"Enter optional descriptive label to add to output folder name (or press enter to "
                              L"continue)",
                              L"Enter optional descriptive label for output folder name"))
            sLabel = tBackupLabel(sEntered);
    }

    // Read once, after the prompt, so that the folder and the file in it carry the same date even
    // when the run passes midnight.
    const wxDateTime when = pWhen ? *pWhen : wxDateTime::Now();
    const std::wstring sRoot = tBackupRootFolder(sFolderSetting);
    if (!tFolderExists(sRoot) && !tMakeBackupFolder(sRoot, true))
        tShow(tLocText("BACKUP_FOLDER_CREATE_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR, pFrame);
    const std::wstring sFolder = tUniqueBackupFolder(sRoot, tBackupFolderName(sName, when, sLabel));
    if (!tMakeBackupFolder(sFolder, false))
    {
        vkLog(L"OnFileBackup: cannot create [%s]", sFolder.c_str());
        tShow(tLocText("BACKUP_FOLDER_CREATE_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR, pFrame);
        return out;
    }
    const std::wstring sPath = sFolder + L"/" + tBackupFileName(sName, when);

    // The export reads the whole document: no other writer may change it
    // meanwhile, and none may be waited for on the GUI thread. The lock is
    // not held while a message waits for the user.
    auto pLock = std::make_unique<tcTryWriteLock>(pDoc->GetReadersWriter());
    if (!pLock->Owns())
    {
        pLock.reset();
        // The folder was made a moment ago and is empty.
        wxRmdir(sFolder);
        tcLog::LogStr(std::string("BUSY"), true);
        vkLog(L"OnFileBackup: the document is locked for writing; no backup made");
        if (bUser)
            tShow(tLocText("BACKUP_DOCUMENT_BUSY"), "MESSAGETITLE_ERROR", wxICON_ERROR, pFrame);
        out.bBusy = true;
        return out;
    }
    // Set only once the lock is held, so a busy outcome has no path. It stays set when the export
    // fails: test nResult, not the path, to learn whether a backup exists.
    out.sPath = sPath;

    tcStopWatch watch;
    watch.Resume();
    std::unique_ptr<wxBusyInfo> pBusyInfo;
    if (bUser && tPromptMayShowModal())
        pBusyInfo = std::make_unique<wxBusyInfo>(wxString(tLocText("DOC_SAVING") + L"\n" + out.sPath));
    const int nResult = tWriteNativeCopy(pDoc, out.sPath);
    // The export is over, so writers may go on; the message boxes below can wait for the user
    // without holding them up.
    pLock.reset();
    if (nResult >= 0)
        tMakeBackupFilePrivate(out.sPath);
    const uint64_t nMs = watch.GetTime();
    // Taken down before a result message appears.
    pBusyInfo.reset();
    out.nResult = nResult;
    vkLog(L"OnFileBackup: result %d [%s]", nResult, out.sPath.c_str());

    if (!bUser)
        return out;
    if (nResult < 0)
    {
        tShow(tLocText("BACKUP_FAILED"), "MESSAGETITLE_ERROR", wxICON_ERROR, pFrame);
        return out;
    }
    // Only the text shown gets forward slashes; the outcome keeps the path that was written.
    std::wstring sPathShown = out.sPath;
    for (wchar_t& c : sPathShown)
        if (c == L'\\')
            c = L'/';
    std::wstring sMessage = tLocText("BACKUP_CREATED_SUCCESSFULLY") +
                            tFormat(L" [Took %dms]", static_cast<int>(nMs)) + L"\n(" + sPathShown + L")";
    if (out.bPartial)
        sMessage += L"\n\n[WARNING] Possible partial backup only - it is recommended you try again, allowing the "
                    L"'load all' to complete.";
    tShow(sMessage, "MESSAGETITLE_INFO", wxICON_INFORMATION, pFrame);
    return out;
}

// ---- recovery copies written when the system ends the program ----

namespace
{
std::wstring g_sLastAutoBackup;

std::wstring tRecoveryListPath() { return tRecoveryRoot() + L"/Closed with unsaved changes.txt"; }
}

void tNoteAutoBackupWritten(const std::wstring& sPath) { g_sLastAutoBackup = sPath; }

const std::wstring& tLastAutoBackup() { return g_sLastAutoBackup; }

// The list is read, merged in memory and written back whole. Reading it through
// tRecoveryCopiesToOffer also drops entries whose files are gone. An older entry for the same copy
// is left out and the new one goes last: a list of A, B becomes B, A when A is remembered again.
bool tRememberRecoveryCopy(const std::wstring& sDocument, const std::wstring& sCopy)
{
    if (!tMakeRecoveryFolder(tRecoveryRoot()))
        return false;
    std::string sText;
    for (const tsRecoveryCopy& copy : tRecoveryCopiesToOffer())
        if (copy.sCopy != sCopy)
            sText += tToUTF8(copy.sDocument) + '\t' + tToUTF8(copy.sCopy) + '\n';
    // A tab or line break in a name would break the record's lines.
    auto clean = [](std::wstring s) {
        for (wchar_t& c : s)
            if (c == L'\t' || c == L'\n' || c == L'\r')
                c = L' ';
        return s;
    };
    sText += tToUTF8(clean(sDocument)) + '\t' + tToUTF8(clean(sCopy)) + '\n';
    const std::string sPath8 = tToUTF8(tRecoveryListPath());
    if (!tReplaceFileContent(sPath8, "recovery", sText))
        return false;
    ::chmod(sPath8.c_str(), 0600);
    return true;
}

std::vector<tsRecoveryCopy> tRecoveryCopiesToOffer()
{
    std::vector<tsRecoveryCopy> a;
    // With no list file the stream does not open, the loop does not run and the result is empty.
    std::ifstream in(tToUTF8(tRecoveryListPath()));
    for (std::string sLine; std::getline(in, sLine);)
    {
        // One entry per line, the document before the first tab and the copy after it. A line
        // without a tab is passed over.
        const size_t nTab = sLine.find('\t');
        if (nTab == std::string::npos)
            continue;
        tsRecoveryCopy copy{tFromUTF8(sLine.substr(0, nTab)), tFromUTF8(sLine.substr(nTab + 1))};
        // A copy the user removed meanwhile is not offered.
        if (wxFileExists(copy.sCopy))
            a.push_back(copy);
    }
    return a;
}

void tForgetRecoveryCopies() { std::remove(tToUTF8(tRecoveryListPath()).c_str()); }

// ---- the record of a running program ----

namespace
{
std::wstring tRunsFolder() { return tRecoveryRoot() + L"/Running"; }
// Only the program's own run has a record (not a test's process).
bool g_bRunRecorded = false;
// The file name is the process number in decimal, which tStartRunRecord reads back to ask whether
// that process still runs.
std::wstring tOwnRunRecord() { return tRunsFolder() + L"/" + std::to_wstring(static_cast<long>(::getpid())); }

// Signal 0 sends nothing and only asks whether the process can be signalled. EPERM means that it
// exists but belongs to another user, so it counts as alive. Zero and negative numbers are refused
// first because kill takes them as groups of processes.
bool tProcessAlive(long nPid) { return nPid > 0 && (::kill(static_cast<pid_t>(nPid), 0) == 0 || errno == EPERM); }

// A tab or line break in a name would break the record's lines.
std::string tRecordField(std::wstring s)
{
    for (wchar_t& c : s)
        if (c == L'\t' || c == L'\n' || c == L'\r')
            c = L' ';
    return tToUTF8(s);
}

// Replaces the whole record. Empty text still leaves a file behind, and that file says the run is
// going but has no copy to offer.
bool tWriteRunRecord(const std::string& sText)
{
    if (!tMakeRecoveryFolder(tRunsFolder()))
        return false;
    const std::string sPath8 = tToUTF8(tOwnRunRecord());
    if (!tReplaceFileContent(sPath8, "run", sText))
        return false;
    ::chmod(sPath8.c_str(), 0600);
    return true;
}
}

// Call this once at the start, before the idle step can do anything. The records it reports stay
// on disk until tForgetEndedRuns, so if the program ends before the user is told, the next start
// reports them again.
std::vector<tsEndedRun> tStartRunRecord()
{
    std::vector<tsEndedRun> aEnded;
    const std::string sFolder8 = tToUTF8(tRunsFolder());
    if (DIR* pDir = ::opendir(sFolder8.c_str()))
    {
        const long nOwn = static_cast<long>(::getpid());
        while (const dirent* pEntry = ::readdir(pDir))
        {
            char* pEnd = nullptr;
            const long nPid = std::strtol(pEntry->d_name, &pEnd, 10);
            // The name has to be a positive number from end to end. "." and ".." give 0, and
            // "123.tmp" stops at the dot, so those are skipped, as are this process and others
            // still running.
            if (nPid <= 0 || !pEnd || *pEnd || nPid == nOwn || tProcessAlive(nPid))
                continue;
            const std::string sRecord = sFolder8 + "/" + pEntry->d_name;
            tsEndedRun run;
            std::ifstream in(sRecord);
            for (std::string sLine; std::getline(in, sLine);)
            {
                const size_t nTab = sLine.find('\t');
                if (nTab == std::string::npos)
                    continue;
                run.sDocument = tFromUTF8(sLine.substr(0, nTab));
                run.sCopy = tFromUTF8(sLine.substr(nTab + 1));
            }
            // The copy is dropped when its file is missing or the document was written later. With
            // a copy from 10:05, a document saved at 10:00 keeps it and one saved at 10:10 drops
            // it; equal times keep it, and so does a document that does not exist, such as one
            // never saved.
            in.close();
            // Offered only while it holds more than the document does.
            if (!run.sCopy.empty() &&
                (!wxFileExists(run.sCopy) ||
                 (wxFileExists(run.sDocument) &&
                  wxFileModificationTime(run.sDocument) > wxFileModificationTime(run.sCopy))))
                run.sCopy.clear();
            run.sRecord = tFromUTF8(sRecord);
            // Added even without a copy, so the caller still learns that the run did not end
            // normally.
            aEnded.push_back(run);
        }
        ::closedir(pDir);
    }
    g_bRunRecorded = tWriteRunRecord(std::string());
    // With the flag false, tKeepUnsavedAtIdle and tNoteRunCopy do nothing for the rest of the run.
    if (!g_bRunRecorded)
        vkLogError(L"The record of this run could not be written in %s", tRunsFolder().c_str());
    return aEnded;
}

bool tNoteRunCopy(const std::wstring& sDocument, const std::wstring& sCopy)
{
    // An empty copy empties the record but leaves the file in place, since the run goes on. A new
    // document has no path, so its line begins with the tab and reads back as an empty document
    // name.
    return g_bRunRecorded && tWriteRunRecord(sCopy.empty() ? std::string()
                                         : tRecordField(sDocument) + '\t' + tRecordField(sCopy) + '\n');
}

void tForgetEndedRuns(const std::vector<tsEndedRun>& aEnded)
{
    for (const tsEndedRun& run : aEnded)
        std::remove(tToUTF8(run.sRecord).c_str());
}

void tEndRunRecord()
{
    if (g_bRunRecorded)
        std::remove(tToUTF8(tOwnRunRecord()).c_str());
    // Clearing the flag keeps a later idle step from writing the record again after the normal
    // end. A second call does nothing.
    g_bRunRecorded = false;
}

// Returns an empty string for each kind of failure. The caller must not hold the document's write
// lock, because the attempt below would then be refused.
std::wstring tKeepUnsavedCopy(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetDictionary())
        return std::wstring();
    const std::wstring sRoot = tBackupRootFolder(tBackupFolder());
    if (!tFolderExists(sRoot) && !tMakeBackupFolder(sRoot, true))
        return std::wstring();
    const wchar_t* sTitle = pDoc->GetDictionary()->GetAttributeSByID(1);
    const std::wstring sPath = tAutoBackupPath(sRoot, sTitle ? sTitle : L"", wxDateTime::Now());
    // Never waited for: the next idle time tries again.
    tcTryWriteLock lock(pDoc->GetReadersWriter());
    // The lock is tested first, so the export does not start without it; the guard then holds it
    // until the function returns.
    if (!lock.Owns() || tWriteNativeCopy(pDoc, sPath) < 0)
        return std::wstring();
    tMakeBackupFilePrivate(sPath);
    return sPath;
}

namespace
{
// Quiet time after the user's last key or click before a copy is written,
// and the least time between two copies.
const long kKeepQuietMs = 2000;
const long kKeepEveryMs = 30000;
// Invalid means that no copy has been tried since the document was last clean or last changed for
// another.
wxDateTime g_KeptAt;
unsigned long long g_nKeptDocument = 0;
// Whether the record on disk names a copy. It spares a rewrite of the record on each idle pass
// while there is nothing to clear.
bool g_bRunCopyNoted = false;
}

void tKeepUnsavedAtIdle(bool bBusy)
{
    if (!g_bRunRecorded || !tHaveUser())
        return;
    tcDocument* pDoc = tApp()->GetDoc();
    tcIO* pIO = tApp()->GetCurrentIO();
    // A database's or a served document's source keeps its own copies of
    // unsaved entries; a file and a new document have only this one.
    const bool bFile = pDoc && (!pIO || pIO->GetDatasource().empty() ||
                                tGUIDsEqual(pIO->GetDatasourceType(), g_KelvoniFileGUID));
    // A different document with unsaved changes resets the state and then goes on. As g_KeptAt is
    // then invalid, only the quiet time holds back its first copy, not the 30 seconds. The flag
    // stays set when the record could not be emptied, so the next pass through here tries again.
    if (!bFile || !pDoc->IsDirty() || pDoc->GetHandle() != g_nKeptDocument)
    {
        // Saved, closed or another document: the record no longer names it.
        if (g_bRunCopyNoted)
            g_bRunCopyNoted = !tNoteRunCopy(L"", L"");
        g_KeptAt = wxDateTime();
        g_nKeptDocument = pDoc ? pDoc->GetHandle() : 0;
        if (!bFile || !pDoc->IsDirty())
            return;
    }
    // Comes after the reset above, so the record of a saved or closed document is cleared even
    // during a load or save. It comes before g_KeptAt is set, so a locked document does not use up
    // the interval.
    if (bBusy || pDoc->LockedForWriting())
        return;
    // Now has milliseconds but the last activity is kept to the second. A key at 12:00:00.9 counts
    // as 12:00:00, so the 2 seconds can be over after a real pause of 1.1.
    const wxDateTime now = wxDateTime::UNow();
    const wxDateTime& last = tApp()->GetLastActivity();
    // Not while the user types.
    if (last.IsValid() && (now - last).GetMilliseconds() < kKeepQuietMs)
        return;
    // After a copy, the next one needs both newer activity and 30 seconds. With a copy at 12:00:00
    // and a key at 12:00:10, an idle pass at 12:00:20 is too early and one at 12:00:30 writes;
    // without that key nothing would be written.
    if (g_KeptAt.IsValid() &&
        (!last.IsValid() || last <= g_KeptAt || (now - g_KeptAt).GetMilliseconds() < kKeepEveryMs))
        return;
    g_KeptAt = now;
    const std::wstring sCopy = tKeepUnsavedCopy(pDoc);
    if (sCopy.empty())
    {
        vkLog(L"Unsaved changes: no copy could be kept now");
        return;
    }
    // The record is written only after the copy exists, so it does not name a file that was never
    // finished.
    g_bRunCopyNoted = tNoteRunCopy(pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring(), sCopy);
    vkLog(L"Unsaved changes kept in %s", sCopy.c_str());
}
