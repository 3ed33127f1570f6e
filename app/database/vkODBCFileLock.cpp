// Another program's lock on an embedded database file: a short probe asks
// for the file's write lock again and again, under a progress window that
// can cancel the wait, until the busy timeout has passed. The driver's own
// wait inside a statement cannot be cancelled, so the long wait happens
// here, between probes that each wait a tenth of a second.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"

#include <wx/filefn.h>
#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/utils.h>


namespace
{
const int kProbeWaitMs = 100;

// "5 s", "1.5 s".
std::wstring tSecondsText(int nMs)
{
    wchar_t s[32];
    if (nMs % 1000 == 0)
        swprintf(s, 32, L"%d s", nMs / 1000);
    else
        swprintf(s, 32, L"%.1f s", nMs / 1000.0);
    return s;
}

// The connection text with its driver wait set to nMs.
std::wstring tWithTimeout(std::wstring s, int nMs)
{
    const std::wstring sWait = L"Timeout=" + std::to_wstring(nMs);
    const size_t n = wxString(s).Lower().ToStdWstring().find(L"timeout=");
    if (n == std::wstring::npos)
        return s + (s.empty() || s.back() == L';' ? L"" : L";") + sWait;
    const size_t nEnd = s.find(L';', n);
    s.replace(n, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - n, sWait);
    return s;
}
}

bool tcODBC::WaitForEmbeddedFile(const std::wstring& sWhat, std::wstring& sError, bool bRead)
{
    // A read on the open document's second connection: the common case of a
    // free file costs that one statement.
    auto fRead = [&](tcDbConnection* p) {
        bool bOK = p->ExecSql(L"SELECT 1 FROM " + p->QuoteIdentifier(m_pInfoTable->GetTableName()));
        while (bOK && p->GetNext())
        {
        }
        return bOK;
    };
    if (bRead && m_pBeatDb && m_pInfoTable)
    {
        const bool bFree = fRead(m_pBeatDb);
        const bool bLocked = !bFree && m_pBeatDb->IsLocked();
        m_pBeatDb->RollbackTrans();
        if (!bLocked)
            return true;
    }
    tsDbConnectInfo info;
    std::wstring sIgnored;
    if (!tODBCConnectInfoFor(m_sDataSourceName.ToStdWstring(), info, sIgnored) ||
        wxString(info.sConnectionString).Lower().Find(L"sqlite") == wxNOT_FOUND)
        return true;
    const std::wstring sFile = tODBCConnectionDatabase(info.sConnectionString);
    // A file that is not there yet has no other holder.
    if (sFile.empty() || !wxFileExists(sFile))
        return true;
    tsDbConnectInfo probe = info;
    probe.sConnectionString = tWithTimeout(info.sConnectionString, kProbeWaitMs);
    // An open document asks on its second connection, which waits briefly
    // anyway; a document being opened or made asks on a connection of its
    // own.
    tcDbConnection* pKept = m_pBeatDb;
    const int nLimitMs = tODBCBusyTimeoutMs();
    wxStopWatch watch;
    std::unique_ptr<tcProgressDialog> pProgress;
    bool bCancelled = false;
    for (;;)
    {
        // Not through OpenConnection: the probe is no connection of the document.
        std::unique_ptr<tcDbConnection> pOwn = pKept ? nullptr : tDbGetConnection(probe, nullptr);
        tcDbConnection* p = pKept ? pKept : pOwn.get();
        if (!p)
            return true; // the real connection says what is wrong
        // A write that changes nothing asks for the write lock; it is rolled
        // back. An open document writes its info row, as the save lock
        // does; a file being opened or made sets the header's user version
        // to its own value.
        bool bFree;
        if (bRead && pKept && m_pInfoTable)
            bFree = fRead(p);
        else if (pKept && m_pInfoTable)
            bFree = p->ExecSql(L"UPDATE " + p->QuoteIdentifier(m_pInfoTable->GetTableName()) +
                               L" SET document_modified = document_modified");
        else
        {
            int32_t nVersion = 0;
            bFree = p->ExecSql(L"PRAGMA user_version") && p->GetNext() && p->GetDataInt(1, nVersion);
            while (bFree && p->GetNext())
            {
            }
            bFree = bFree && (bRead || p->ExecSql(L"PRAGMA user_version = " + std::to_wstring(nVersion)));
        }
        const bool bLocked = !bFree && p->IsLocked();
        p->RollbackTrans();
        pOwn.reset();
        if (!bLocked)
            return true;
        // This program's own open read would keep the holder from ending
        // its write while we wait for it.
        EndReads();
        const long nElapsed = watch.Time();
        if (nElapsed >= nLimitMs)
            break;
        if (wxIsMainThread() && tPromptMayShowModal())
        {
            const std::wstring sText = L"Waiting for another program to release the database file " +
                                       tMaskSecrets(sFile) + L"…";
            if (!pProgress)
            {
                pProgress = std::make_unique<tcProgressDialog>();
                pProgress->Init(L"Database file locked", sText, static_cast<unsigned>(nLimitMs),
                                PROGRESS_APP_MODAL | PROGRESS_CAN_ABORT | PROGRESS_AUTO_HIDE);
            }
            if (!pProgress->Update(static_cast<unsigned>(nElapsed), sText))
            {
                bCancelled = true;
                break;
            }
        }
        wxMilliSleep(50);
    }
    pProgress.reset();
    // An open document names the holder by its session where it has one.
    const std::wstring sHolder = m_pSessionsTable && m_pDb ? LockHolderText() : tODBCFileLockHolder(sFile);
    sError = sWhat + L" failed: the database file is locked by another program" +
             (sHolder.empty() ? std::wstring() : L" (" + sHolder + L")") +
             (bCancelled ? std::wstring(L"; you stopped waiting for it.")
                         : L", which held it for longer than " + tSecondsText(nLimitMs) + L".") +
             L" Please try again shortly; if this persists, ask its user to save or close it. (" +
             tMaskSecrets(sFile) + L")";
    vkLog(L"%s", sError.c_str());
    return false;
}
