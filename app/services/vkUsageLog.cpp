#include "services/vkUsageLog.h"

#include "foundation/vkAssert.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkThreads.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "services/vkAssertReports.h"
#include "services/vkLogsFolder.h"

#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
const wchar_t* const kGroup = L"/ImprovementProgram";
// What a usage line's copy in the main log starts with.
const char kCopyLead[] = "UEIP:";
constexpr size_t kCopyLeadLen = sizeof kCopyLead - 1;

const wchar_t* const kQuestion =
    L"Would you like to participate in our User Experience Improvement Program? This can be turned off or on at any "
    L"time later via the application options. If enabled, a small amount of anonymous application usage data may "
    L"be automatically sent to our servers, such as performance data. This information will greatly assist us in "
    L"improving this product.";

std::unique_ptr<wxFileConfig> tOpenOwnSettings(const std::wstring& sApplication, const std::wstring& sVendor,
                                               const std::wstring& sFile)
{
    wxFileName::Mkdir(wxFileName(sFile).GetPath(), 0700, wxPATH_MKDIR_FULL);
    auto p = std::make_unique<wxFileConfig>(sApplication, sVendor, sFile, wxEmptyString,
                                            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
    p->SetExpandEnvVars(false);
    p->SetPath(kGroup);
    return p;
}

// Holds a tcMutex for its scope. Log holds it for well under a microsecond,
// much less than a sleeping thread takes to wake: a waiter tries a while
// before it sleeps.
class tcSpinningLocker
{
public:
    explicit tcSpinningLocker(tcMutex* pMutex) : m_pMutex(pMutex)
    {
        // Backing off between tries keeps the waiters off the lock's memory.
        constexpr int kTries = 64;
        constexpr int kMaxPauses = 32;
        for (int n = 0, nPauses = 1; n < kTries; ++n, nPauses = std::min(2 * nPauses, kMaxPauses))
        {
            if (m_pMutex->TryLock())
                return;
            for (int i = 0; i < nPauses; ++i)
                tCpuPause();
        }
        m_pMutex->Lock();
    }
    ~tcSpinningLocker() { m_pMutex->Unlock(); }
    tcSpinningLocker(const tcSpinningLocker&) = delete;
    tcSpinningLocker& operator=(const tcSpinningLocker&) = delete;

private:
    tcMutex* m_pMutex;
};

// Whether the question can reach a user now: never in a batch run.
bool tMayAskUser()
{
    return !tApp()->GetNoUserInteraction() && tPromptMayShowModal();
}
}

tcImprovementProgram::tcImprovementProgram() : m_bParticipating(false), m_pMutex(new tcMutex), m_pLog(nullptr) {}

tcImprovementProgram::~tcImprovementProgram()
{
    if (m_pLog)
        std::fclose(m_pLog);
    delete m_pMutex;
}

std::wstring tcImprovementProgram::SettingsFile() const
{
    return tPlatformVendorSettingsFile(m_sVendor, m_sApplication);
}

void tcImprovementProgram::Init(const std::wstring& sVendor, const std::wstring& sApplication,
                                const std::wstring& sLogPath)
{
    tSoftAssert(m_pLog == nullptr, "../Shared/ImprovementProgram", 45, "m_pLog==NULL");
    tSoftAssert(m_sVendor.empty(), "../Shared/ImprovementProgram", 46, "m_sVendor.Len()==0");
    tSoftAssert(m_sApplication.empty(), "../Shared/ImprovementProgram", 47, "m_sApplication.Len()==0");
    m_sVendor = sVendor;
    m_sApplication = sApplication;

    bool bParticipate = true;
    {
        std::unique_ptr<wxFileConfig> pConfig = tOpenOwnSettings(m_sApplication, m_sVendor, SettingsFile());
        bool bAlreadyAsked = false;
        pConfig->Read(L"AlreadyAsked", &bAlreadyAsked, false);
        pConfig->Read(L"Participate", &bParticipate, true);
        if (!bAlreadyAsked)
        {
            bParticipate = false;
            // Without a user nobody answered, and without a report host
            // nothing would be sent: the question waits for a run that has
            // both, rather than speak of servers there are none of.
            if (tGetFaultReportHost().empty())
                vkLog(L"ImprovementProgram: no report host; not asked");
            else if (tMayAskUser())
            {
                const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM");
                const int nAnswer =
                    tPromptMessageBox(kQuestion, sTitle ? sTitle : L"", wxYES_NO | wxICON_QUESTION, wxNO);
                bParticipate = nAnswer == wxYES;
                pConfig->Write(L"Participate", bParticipate);
                pConfig->Write(L"AlreadyAsked", true);
            }
        }
        pConfig->Flush();
    }

    tcMutexLocker lock(m_pMutex);
    m_bParticipating = bParticipate;
    m_sLogPath = sLogPath;
    if (m_bParticipating && !m_sLogPath.empty())
    {
        wxLogNull noLog;
        m_pLog = tCreateUTF8TextFile(wxString(m_sLogPath), false);
        if (m_pLog)
            std::fflush(m_pLog);
    }
}

void tcImprovementProgram::SetParticipating(bool bParticipating)
{
    {
        tcMutexLocker lock(m_pMutex);
        m_bParticipating = bParticipating;
    }
    if (m_sApplication.empty() && m_sVendor.empty())
        return;
    std::unique_ptr<wxFileConfig> pConfig = tOpenOwnSettings(m_sApplication, m_sVendor, SettingsFile());
    pConfig->Write(L"Participate", bParticipating);
    pConfig->Flush();
}

void tcImprovementProgram::Log(const char* sText)
{
    if (!sText || !*sText)
        return;
    // Built before the lock, which covers the two writes only.
    const std::string sCopy = kCopyLead + std::string(sText) + '\n';
    uint64_t nCopy = 0;
    {
        tcSpinningLocker lock(m_pMutex);
        if (!m_bParticipating || !m_pLog)
            return;
        // The mutex serialises every use of the file.
        fwrite_unlocked(sCopy.data() + kCopyLeadLen, 1, sCopy.size() - kCopyLeadLen, m_pLog);
        // One write, so that the copy is one line of the main log; its place
        // there is taken under the lock, next to the usage line.
        nCopy = tcLog::LogLineUnwaited(sCopy.data(), sCopy.size() - 1);
    }
    // Other threads queue their lines while this one reaches the file.
    tcLog::WaitWritten(nCopy);
}

void tcImprovementProgram::Done(bool bPack, const wxDateTime* pNow)
{
    {
        tcMutexLocker lock(m_pMutex);
        if (m_pLog)
            std::fclose(m_pLog);
        m_pLog = nullptr;
    }
    m_sVendor.clear();
    m_sApplication.clear();
    m_sLastArchive.clear();
    if (!m_bParticipating || !bPack)
        return;
    if (m_sLogPath.empty() || tGetFileSizeW(m_sLogPath) <= 0)
        return;
    const std::wstring sPending = tGetLogsSubfolder(L"Pending");
    if (sPending.empty())
        return;

    const wxDateTime when = pNow ? *pNow : wxDateTime::Now();
    const std::wstring sEntry = tUsageLogEntryName(when, tIsRunningOutsideAppBundle());
    const std::wstring sArchive = tPathCombineW(sPending, sEntry + L".zip");
    // Written beside its place and renamed there once complete, so that the
    // sender never takes a half-written archive.
    const std::wstring sPartial = sArchive + L".part";
    bool bWritten = false;
    {
        wxLogNull noLog;
        wxFFileOutputStream file(sPartial, L"wb");
        if (file.IsOk())
        {
            wxZipOutputStream zip(file, 9, wxConvUTF8);
            wxFFileInputStream in(m_sLogPath, L"rb");
            if (in.IsOk())
            {
                auto* pEntry = new wxZipEntry(sEntry, when);
                if (zip.PutNextEntry(pEntry))
                {
                    zip.Write(in);
                    zip.CloseEntry();
                }
            }
            bWritten = zip.Close() && file.Close();
        }
    }
    if (bWritten && wxRenameFile(sPartial, sArchive, true))
        m_sLastArchive = sArchive;
    else
    {
        vkLogError(L"ImprovementProgram: could not write %s", sArchive.c_str());
        tRmFile(sPartial.c_str());
    }
    m_sLogPath.clear();
}

tcImprovementProgram* tGetUsageLog()
{
    // Lives to the end of the process: threads may still log during exit.
    static tcImprovementProgram* p = new tcImprovementProgram;
    return p;
}

std::wstring tUsageLogEntryName(const wxDateTime& when, bool bDevelopmentRun)
{
    return tStrFormat(bDevelopmentRun ? L"USAGELOGDEV_LD-%04d-%02d-%02d_%02dh%02d-%02d.txt"
                                      : L"USAGELOG_LD-%04d-%02d-%02d_%02dh%02d-%02d.txt",
                      when.GetYear(), static_cast<int>(when.GetMonth()) + 1, static_cast<int>(when.GetDay()),
                      static_cast<int>(when.GetHour()), static_cast<int>(when.GetMinute()),
                      static_cast<int>(when.GetSecond()));
}

void tLogUsage(const char* sKind, const char* sName)
{
    std::string s = sKind ? sKind : "";
    s += ',';
    s += sName ? sName : "";
    tGetUsageLog()->Log(s.c_str());
}
