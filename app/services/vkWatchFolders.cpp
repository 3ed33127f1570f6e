/*
 * Polls the folders a document names and merges matching new files into it through the frame.
 * WatchFolderManager_Update is driven by timer ticks: it adds up elapsed time against cached
 * settings, and once the interval is up it reads them afresh, requires the stored approval,
 * gathers the files of all folders and only then imports them one by one. Each file's result
 * decides whether it is deleted, moved or left. The counter, the cached settings and the asking
 * flag are shared by the whole process without a lock, so calls must come from one thread.
 */
#include "services/vkWatchFolders.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkConfig.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"

#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <dirent.h>
#include <fnmatch.h>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const wchar_t* const kWatchSection = L"WatchFolders";
const uint32_t kWatchDefaultInterval = 5000;
// Applies when the interval is missing or not a whole number; a number of 0 or less gets
// kWatchDefaultInterval instead.
const uint32_t kWatchMissingInterval = 20000;

uint32_t g_uWatchFolderCounter = 0;
// True while the approval box is open. The box can let timer ticks through, and a poll that falls
// due then must not open a second one.
bool g_bAsking = false;

// What the tick needs of a document's settings: whether it watches at all
// (folders and kinds both set) and its interval.
const uint32_t kWatchReread = 2000;
struct tsWatchTickCache
{
    // Only compared with the current document, never followed, so a change of document forces a
    // fresh read.
    tcDocument* pDoc = nullptr;
    bool bActive = false;
    uint32_t uInterval = kWatchDefaultInterval;
    uint32_t uSinceRead = 0;
};
tsWatchTickCache g_WatchTickCache;

// Fills the cache straight from the property store. It runs about every two seconds of ticks, so
// the key strings are static and not built anew each time.
void tWatchReadTickSettings(tcDocument* pDoc, tsWatchTickCache& cache)
{
    static const std::wstring sSection = kWatchSection, sFoldersKey = L"WatchFolders",
                              sTypesKey = L"ImportFileTypes", sIntervalKey = L"CheckIntervalMilliseconds";
    const tcProperties* pProps = pDoc->GetProperties();
    // A result of -2 counts as empty just as an equal comparison does.
    auto fEmpty = [&](const std::wstring& sKey) {
        const int n = pProps->CmpStringS(sSection, sKey, std::wstring());
        return n == -2 || n == 0;
    };
    cache.pDoc = pDoc;
    cache.uSinceRead = 0;
    cache.bActive = !fEmpty(sFoldersKey) && !fEmpty(sTypesKey);
    long nInterval = kWatchMissingInterval;
    const int nIndex = pProps->FindPropertyIndex(sSection, sIntervalKey);
    if (nIndex >= 0)
    {
        const std::wstring sValue = pProps->GetPropertyValue(static_cast<unsigned>(nIndex));
        wchar_t* pEnd = nullptr;
        // The whole text must be a number: "5000" is taken, while "5000ms" stops at the "m" and
        // leaves 20000.
        const long n = std::wcstol(sValue.c_str(), &pEnd, 10);
        if (pEnd != sValue.c_str() && *pEnd == 0)
            nInterval = n;
    }
    if (nInterval <= 0)
        nInterval = kWatchDefaultInterval;
    // long can be wider than 32 bits; the cap keeps a huge value from wrapping round to a short
    // interval.
    cache.uInterval = static_cast<uint32_t>(std::min<long>(nInterval, 0xFFFFFFFFL));
}

std::wstring tWatchText(tcDocument* pDoc, const wchar_t* sKey)
{
    return pDoc->GetProperties()->GetValue(kWatchSection, sKey, wxString()).ToStdWstring();
}

// Returns nMissing both for an absent key and for text that is not a number. It does not return n
// after a failed conversion, since n may then hold a partly read value.
long tWatchNumber(tcDocument* pDoc, const wchar_t* sKey, long nMissing)
{
    tcProperties* pProps = pDoc->GetProperties();
    if (!pProps->PropertyExists(kWatchSection, sKey))
        return nMissing;
    long n = nMissing;
    if (!pProps->GetValue(kWatchSection, sKey, wxString()).ToLong(&n))
        return nMissing;
    return n;
}

// Passes true as the default, so a document that does not mention the flag has it on.
bool tWatchFlag(tcDocument* pDoc, const wchar_t* sKey)
{
    return pDoc->GetProperties()->GetBool(kWatchSection, sKey, true);
}

// An empty path stays empty. Turning it into "/" would make an unset target folder look like the
// root folder.
std::wstring tWatchWithSeparator(std::wstring s)
{
    if (!s.empty() && s.back() != L'/')
        s += L'/';
    return s;
}

// Entries may come out empty, so the poll skips those itself.
std::vector<std::wstring> tWatchSplit(const std::wstring& s)
{
    std::vector<std::wstring> a;
    tcStrTok::StrTokFast(s.c_str(), a, L';');
    return a;
}

// lstat does not follow links, so a link whose target is gone still counts as a taken name.
bool tWatchExists(const std::string& s8)
{
    struct stat st;
    return lstat(s8.c_str(), &st) == 0;
}

// Renames the file into the folder under its own name; an existing file of
// that name is never replaced.
bool tWatchMoveNoReplace(const std::wstring& sFile, const std::wstring& sFolder)
{
    const std::wstring sName = wxFileNameFromPath(wxString(sFile)).ToStdWstring();
    const std::string sFrom = tToUTF8(sFile), sTo = tToUTF8(tWatchWithSeparator(sFolder) + sName);
    // RENAME_NOREPLACE makes the check for a free name and the rename one step in the kernel.
    if (renameat2(AT_FDCWD, sFrom.c_str(), AT_FDCWD, sTo.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, such as EEXIST for a taken name, end here and leave the file where it was.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return false;
    // Another file system, or one without the flag: a hard link is made only
    // when the name is free; across file systems the file is copied.
    if (errno != EXDEV && link(sFrom.c_str(), sTo.c_str()) == 0)
        return unlink(sFrom.c_str()) == 0;
    // Reached across file systems, or when the hard link could not be made. A taken name ends the
    // move here, and the original is removed only after the copy succeeded.
    if (tWatchExists(sTo) || !wxCopyFile(wxString(sFile), wxString(tWatchWithSeparator(sFolder) + sName), false))
        return false;
    return unlink(sFrom.c_str()) == 0;
}

// The settings path of the approval, or empty when none can be kept.
wxString tWatchApprovalPath()
{
    wxString sPath;
    if (!g_pConfig || !tGetPerDatasourceConfigPath(sPath))
        return wxString();
    return sPath + L"/WatchFolders";
}

// Shows the user the same facts that tWatchFolderApprovalText records; the two must be changed
// together, or the user would approve something other than what is stored.
bool tWatchAskApproval(tcDocument* pDoc)
{
    std::wstring sText = tLocText("WATCHFOLDERS_APPROVE") + L"\n\n" + tLocText("WATCHFOLDERS_WATCH");
    for (const std::wstring& s : tWatchSplit(tWatchText(pDoc, L"WatchFolders")))
        sText += L"\n    " + s;
    const std::wstring sMoveTo = tWatchText(pDoc, L"MoveImportedFilesToFolder");
    const std::wstring sFailed = tWatchText(pDoc, L"MoveFailedFilesToFolder");
    // Delete mode wins over a move-to folder, as it does after an import, so the folder is not
    // mentioned then.
    if (tWatchNumber(pDoc, L"OnSuccessfulImport", 0) == 1)
        sText += L"\n" + tLocText("WATCHFOLDERS_DELETE");
    else if (!sMoveTo.empty())
        sText += L"\n" + tLocText("WATCHFOLDERS_MOVETO") + L"\n    " + sMoveTo;
    if (!sFailed.empty())
        sText += L"\n" + tLocText("WATCHFOLDERS_FAILED") + L"\n    " + sFailed;
    const int nAnswer = tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"),
                                          wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO);
    // Anything but a clear Yes counts as a refusal.
    return nAnswer == wxYES;
}
}  // namespace

uint32_t& tGetWatchFolderState() { return g_uWatchFolderCounter; }

// An empty cache holds no document, so the next tick reads again. The gathered time is kept, and
// the next poll is not put off.
void tWatchFoldersReread() { g_WatchTickCache = tsWatchTickCache(); }

std::wstring tWatchFolderApprovalText(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetProperties())
        return std::wstring();
    const std::wstring sFolders = tWatchText(pDoc, L"WatchFolders");
    if (sFolders.empty())
        return sFolders;
    // Only mode 1 deletes, so all other modes give the same "delete=0" text. Changing from 0 to 2
    // therefore does not ask again, while changing to 1 does.
    const long nMode = tWatchNumber(pDoc, L"OnSuccessfulImport", 0);
    return L"watch=" + sFolders + L"\tmoveto=" + tWatchText(pDoc, L"MoveImportedFilesToFolder") + L"\tfailed=" +
           tWatchText(pDoc, L"MoveFailedFilesToFolder") + L"\tdelete=" + (nMode == 1 ? L"1" : L"0");
}

bool tWatchFoldersApproved(tcDocument* pDoc)
{
    const std::wstring sList = tWatchFolderApprovalText(pDoc);
    const wxString sPath = tWatchApprovalPath();
    if (sList.empty() || sPath.empty())
        return false;
    // The settings object is shared and keeps a current path, so each use here goes back to "/"
    // before anything else can run or return.
    g_pConfig->SetPath(sPath);
    const wxString sApproved = g_pConfig->Read(L"Approved", wxString());
    const wxString sRefused = g_pConfig->Read(L"Refused", wxString());
    g_pConfig->SetPath(L"/");
    if (sApproved == sList)
        return true;
    // A refused list stays idle until it changes; batch runs never decide.
    if (sRefused == sList || g_bAsking || tAppNoUserInteraction())
        return false;
    bool bYes = false;
    {
        g_bAsking = true;
        bYes = tWatchAskApproval(pDoc);
        g_bAsking = false;
    }
    vkLog(L"WatchFolderManager: the user %s the watch folders", bYes ? L"approved" : L"refused");
    // The path was put back before the question, so it has to be set again. Only the key for this
    // answer is written: an earlier list under the other key keeps its own answer if the document
    // returns to it.
    g_pConfig->SetPath(sPath);
    g_pConfig->Write(bYes ? L"Approved" : L"Refused", wxString(sList));
    g_pConfig->SetPath(L"/");
    g_pConfig->Flush();
    return bYes;
}

bool WatchFolderManager_Watching(tcDocument* pDoc)
{
    if (!pDoc || !pDoc->GetProperties())
        return false;
    // A local cache gives the settings as they are now without disturbing what the tick has
    // stored.
    tsWatchTickCache probe;
    tWatchReadTickSettings(pDoc, probe);
    return probe.bActive;
}

void WatchFolderManager_Update(tcDocument* pDoc, int nElapsedMs)
{
    if (!pDoc || !pDoc->GetProperties())
        return;
    // Every tick of the frame comes here. The settings are read again when
    // the document changes, every kWatchReread ms of ticks and when a poll
    // is due, so that most ticks only count.
    tsWatchTickCache& cache = g_WatchTickCache;
    if (cache.pDoc != pDoc || cache.uSinceRead >= kWatchReread)
        tWatchReadTickSettings(pDoc, cache);
    // Added after the read above, which sets the value to 0. With ticks of 100 ms, twenty ticks
    // reach 2000 and the next one reads again.
    if (nElapsedMs > 0)
        cache.uSinceRead += static_cast<uint32_t>(nElapsedMs);
    // Time is not gathered while nothing is watched.
    if (!cache.bActive)
        return;
    uint32_t& uCounter = tGetWatchFolderState();
    if (nElapsedMs > 0)
        uCounter += static_cast<uint32_t>(nElapsedMs);
    if (uCounter < cache.uInterval)
        return;
    // Due by what was read last; the settings as they are now decide.
    tWatchReadTickSettings(pDoc, cache);
    // If the interval was just raised from 5000 to 20000, the 5000 ms gathered so far stay and
    // counting goes on.
    if (!cache.bActive || uCounter < cache.uInterval)
        return;
    // Keeps the remainder: 5200 ms at an interval of 5000 leaves 200. After a long pause several
    // intervals give one poll, not several in a row. It comes before the approval check, so an
    // unapproved list also waits a full interval.
    uCounter %= cache.uInterval;
    tcDebugContext context(L"WatchFolderManager_Update");
    if (!tWatchFoldersApproved(pDoc))
        return;

    // Keeps the toolkit's own error messages, such as those of a failed copy, from showing during
    // an unattended poll.
    wxLogNull noLog;
    const bool bSkipImported = tWatchFlag(pDoc, L"IgnoreFilesAlreadyImported");
    const std::wstring sMoveTo = tWatchWithSeparator(tWatchText(pDoc, L"MoveImportedFilesToFolder"));
    std::vector<std::string> asPatterns;
    for (const std::wstring& sPattern : tWatchSplit(tWatchText(pDoc, L"ImportFileTypes")))
        // A kind of file, never a path that could lead out of the folder.
        if (!sPattern.empty() && sPattern.find(L'/') == std::wstring::npos)
            asPatterns.push_back(tToUTF8(sPattern));
    // The files are gathered before any import, so moving them cannot disturb a folder listing.
    // The set also drops duplicates ("/in;/in/" yields each file once) and fixes the order by
    // path.
    std::set<std::wstring> asFiles;
    for (const std::wstring& sFolder0 : tWatchSplit(tWatchText(pDoc, L"WatchFolders")))
    {
        if (sFolder0.empty() || asPatterns.empty())
            continue;
        const std::wstring sFolder = tWatchWithSeparator(sFolder0);
        const std::string sFolder8 = tToUTF8(sFolder);
        // One pass over the folder for all patterns; the entry's type from
        // the folder listing, so that files of other kinds cost no stat.
        DIR* pDir = opendir(sFolder8.c_str());
        if (!pDir)
            continue;
        while (dirent* pEntry = readdir(pDir))
        {
            // Hidden files are often still being written.
            if (pEntry->d_name[0] == '.')
                continue;
            bool bMatch = false;
            // Without flags the match is case-sensitive: "*.xml" does not take "A.XML".
            for (const std::string& sPattern : asPatterns)
                if (fnmatch(sPattern.c_str(), pEntry->d_name, 0) == 0)
                {
                    bMatch = true;
                    break;
                }
            if (!bMatch)
                continue;
            if (pEntry->d_type != DT_REG)
            {
                struct stat st;
                if (pEntry->d_type != DT_LNK && pEntry->d_type != DT_UNKNOWN)
                    continue;
                // A link, or an entry whose type the file system does not report, is followed to
                // its target, which must be a regular file.
                if (stat((sFolder8 + pEntry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
            }
            const std::wstring sName = tFromUTF8(pEntry->d_name);
            // With an empty name the path below would be the folder itself.
            if (sName.empty())
                continue;
            const std::wstring sFile = sFolder + sName;
            vkLog(L"FILE: %s", sFile.c_str());
            // A file whose name is already in the move-to folder counts as imported and stays
            // where it is. Without a move-to folder there is nothing to compare with.
            if (bSkipImported && !sMoveTo.empty() && tWatchExists(tToUTF8(sMoveTo + sName)))
            {
                vkLog(L"IGNORE");
                continue;
            }
            asFiles.insert(sFile);
        }
        closedir(pDir);
    }
    if (asFiles.empty())
        return;

    const long nOnSuccess = tWatchNumber(pDoc, L"OnSuccessfulImport", 0);
    const std::wstring sFailedRaw = tWatchText(pDoc, L"MoveFailedFilesToFolder");
    const std::wstring sFailed = tWatchWithSeparator(sFailedRaw);
    const bool bAppNoUser = g_App.GetNoUserInteraction();
    const bool bPromptNoUser = tPromptNoUserInteraction();
    // Imports run without questions to the user. Both flags are saved above and restored at the
    // end, so a new early return between would leave the program silent.
    g_App.SetNoUserInteraction(true);
    _tGUID type{};
    const bool bHaveImporter = g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"XMLImporter", type);
    bool bImported = false;
    for (const std::wstring& sFile : asFiles)
    {
        vkLogN(L"WATCHFOLDER: Do file: %s:", sFile.c_str());
        // Stays -1 when there is no importer or no frame, so such a file is handled as failed.
        int nResult = -1;
        if (!bHaveImporter)
            vkLogN(L"(no XMLImporter)");
        else if (tiFrameFace* pFrame = tFrameFace())
            nResult = pFrame->MergeDatasource(sFile, type, true);
        if (nResult > 0)
        {
            vkLog(L"SUCCESS(%d,%s)", static_cast<int>(nOnSuccess), sFailedRaw.c_str());
            bImported = true;
            // Mode 0 moves the file and mode 1 deletes it; in other modes, or in mode 0 without a
            // folder, it stays and can be found again at the next poll.
            if (nOnSuccess == 1)
                unlink(tToUTF8(sFile).c_str());
            else if (nOnSuccess == 0 && !sMoveTo.empty())
                tWatchMoveNoReplace(sFile, sMoveTo);
        }
        else if (nResult == 0)
            vkLog(L"CANCELLED");
        else
        {
            vkLog(L"FAILED");
            // Without a failed folder the file stays and is tried again at the next poll, as is a
            // cancelled one.
            if (!sFailed.empty())
                tWatchMoveNoReplace(sFile, sFailed);
        }
    }
    // One save after the whole batch, and only if at least one file was merged. It comes before
    // the flags are restored, so saving runs without questions too.
    if (bImported && tWatchFlag(pDoc, L"AutoSave") && tFrameFace())
        tFrameFace()->Save();
    g_App.SetNoUserInteraction(bAppNoUser);
    tPromptSetNoUserInteraction(bPromptNoUser);
}
