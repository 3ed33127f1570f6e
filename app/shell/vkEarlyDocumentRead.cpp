#include "shell/vkEarlyDocumentRead.h"

#include "shell/KelvoniLexFrm.h"
#include "shell/vkDocumentOpen.h"

#include "commands/vkDocumentManager.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDocument.h"
#include "model/vkSortMethod.h"
#include "options/vkSortMethods.h"
#include "options/vkPluginFiles.h"

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace
{
// What identifies the file's contents closely enough to see a change.
struct tsFileStamp
{
    dev_t nDevice = 0;
    ino_t nInode = 0;
    off_t nSize = 0;
    struct timespec tModified = {};
    struct timespec tChanged = {};
};

bool tStampFile(const std::wstring& sPath, tsFileStamp& stamp)
{
    struct stat st;
    if (::stat(wxString(sPath).utf8_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.nDevice = st.st_dev;
    stamp.nInode = st.st_ino;
    stamp.nSize = st.st_size;
    stamp.tModified = st.st_mtim;
    stamp.tChanged = st.st_ctim;
    return true;
}

bool tSameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool tSameStamp(const tsFileStamp& a, const tsFileStamp& b)
{
    return a.nDevice == b.nDevice && a.nInode == b.nInode && a.nSize == b.nSize &&
           tSameTime(a.tModified, b.tModified) && tSameTime(a.tChanged, b.tChanged);
}

// A plug-in library loaded later in the start-up may register sort methods
// or IO types while the worker reads.
bool tAnyPluginLibrary() { return !tPluginLibraryNames(g_sAppPath).empty(); }

// A script sort runs document code that may look at the program's state, and
// on the worker that state is not yet what a load on the main thread sees.
bool tSortsByScript(tcDocument* pDoc)
{
    const _tGUID lua = tSortGUIDFromHex(g_sSortGUIDLua);
    for (int i = 0; i < pDoc->GetNumSortMethods(); ++i)
        if (tcSortMethod* pMethod = pDoc->GetSortMethod(i))
            if (tGUIDsEqual(pMethod->GetID(), lua))
                return true;
    return false;
}

// tsEarlyState is the read in progress; only the main thread holds it.
struct tsEarlyState
{
    std::wstring sPath;
    tsFileStamp stamp;
    std::unique_ptr<tsEarlyDocumentRead> pRead;
    // Set by the worker: the read ran to its end (whatever its result).
    bool bRan = false;
    std::thread worker;

    ~tsEarlyState()
    {
        if (worker.joinable())
            worker.join();
    }
};

std::unique_ptr<tsEarlyState>& tState()
{
    static std::unique_ptr<tsEarlyState> s_pState;
    return s_pState;
}

// The worker: the part of the frame's load from the new document to the end
// of the read, with the same log lines. The announcements and everything
// that needs the program's windows wait in the recording.
void tReadEarly(tsEarlyState* pState)
{
    tsEarlyDocumentRead& read = *pState->pRead;
    tcThreadDeferral::tcRecording recording(read.work);
    try
    {
        vkLog(L"Create_Doc");
        read.pDoc = CDocumentManager::NewEmptyDocument(std::wstring());
        // The frame announces the new document here.
        read.work.AddMark();
        vkLog(L"Create_IO");
        read.pIO->AttachDoc(read.pDoc);
        // The frame makes the IO current here.
        read.work.AddMark();
        vkLog(L"OpenDatasource:TryLock");
        tcReadersWriterWriteLock lock(read.pDoc->GetReadersWriter());
        vkLog(L"OpenDatasource:Locked");
        const int nOpened = read.pIO->OpenDatasource(pState->sPath.c_str());
        vkLog(L"OpenDatasource:Ret=%d", nOpened);
        if (nOpened > 0)
        {
            bool bCancelled = false;
            read.nResult = tReadDatasource(read.pIO, nOpened, nullptr, bCancelled);
        }
        pState->bRan = nOpened > 0;
    }
    catch (...)
    {
        pState->bRan = false;
    }
}

// Frees what the worker made. What that announces or removes is recorded
// with the rest and forgotten with it: nobody was told of the document.
void tDiscard(tsEarlyDocumentRead& read)
{
    {
        tcThreadDeferral::tcRecording recording(read.work);
        if (read.pIO)
        {
            if (read.pDoc)
                read.pIO->DetachDoc();
            delete read.pIO;
            read.pIO = nullptr;
        }
        if (read.pDoc)
        {
            read.pDoc->DeleteDoc();
            delete read.pDoc;
            read.pDoc = nullptr;
        }
    }
    read.work.Discard();
}

void tDropState(std::unique_ptr<tsEarlyState> pState, const wchar_t* sWhy)
{
    if (pState->worker.joinable())
        pState->worker.join();
    vkLog(L"EarlyRead: not used (%s)", sWhy);
    tDiscard(*pState->pRead);
}
}

bool tStartEarlyDocumentRead(const std::wstring& sName)
{
    if (tState() || sName.empty())
        return false;
    const char* sSwitch = std::getenv("WQTERM_EARLY_READ");
    if (sSwitch && std::strcmp(sSwitch, "0") == 0)
        return false;
    // With a user, the read could ask or show its progress: only the main
    // thread may.
    if (!tPromptNoUserInteraction() || tIsPluginFileName(sName))
        return false;
    const tsDocumentName parts = tSplitDocumentName(sName);
    if (!parts.sUser.empty() || parts.sRest != sName || sName.find(L'|') != std::wstring::npos)
        return false;
    const _tGUID type = CFrameWindow::ChooseIOTypeForName(sName);
    if (!tGUIDsEqual(type, g_KelvoniFileGUID) || !g_pIORegistry || !g_pIORegistry->GetIOFlags(type))
        return false;
    auto pState = std::make_unique<tsEarlyState>();
    pState->sPath = sName;
    if (!tStampFile(sName, pState->stamp) || tAnyPluginLibrary())
        return false;
    pState->pRead = std::make_unique<tsEarlyDocumentRead>();
    // Made here: the registry is the main thread's.
    pState->pRead->pIO = g_pIORegistry->AllocateIO(type);
    if (!pState->pRead->pIO)
        return false;
    try
    {
        pState->worker = std::thread(tReadEarly, pState.get());
    }
    catch (const std::system_error&)
    {
        delete pState->pRead->pIO;
        return false;
    }
    tState() = std::move(pState);
    return true;
}

std::unique_ptr<tsEarlyDocumentRead> tTakeEarlyDocumentRead(const std::wstring& sSource)
{
    std::unique_ptr<tsEarlyState> pState = std::move(tState());
    if (!pState)
        return nullptr;
    wxStopWatch wait;
    pState->worker.join();
    vkLog(L"InitTime[EarlyReadWait]:%dms", static_cast<int>(wait.Time()));
    tsEarlyDocumentRead& read = *pState->pRead;
    tsFileStamp now;
    const wchar_t* sWhy = nullptr;
    if (pState->sPath != sSource)
        sWhy = L"another document is opened";
    else if (!pState->bRan || read.nResult != 0)
        sWhy = L"the read failed";
    else if (!read.pIO->GetLoadErrors().empty())
        sWhy = L"the read has messages";
    else if (read.work.IsRefused())
        sWhy = L"the read removed nodes";
    else if (tSortsByScript(read.pDoc))
        sWhy = L"the document sorts by script";
    else if (!tStampFile(sSource, now) || !tSameStamp(now, pState->stamp))
        sWhy = L"the file changed";
    if (sWhy)
    {
        tDropState(std::move(pState), sWhy);
        return nullptr;
    }
    vkLog(L"EarlyRead: adopted");
    return std::move(pState->pRead);
}

void tDropEarlyDocumentRead()
{
    if (std::unique_ptr<tsEarlyState> pState = std::move(tState()))
        tDropState(std::move(pState), L"not opened");
}
