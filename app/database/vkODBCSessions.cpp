// The sessions of a database document: one row per running program, whose
// heartbeat tells the others that its check-outs are still held, and by
// which a program killed while it held check-outs is found at its user's
// next start.
#include "database/vkODBC.h"
#include "database/vkODBCPollLock.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "services/vkRecoveryFiles.h"
#include "settings/vkConfig.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/stopwatch.h>
#include <wx/time.h>
#include <wx/timer.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
enum
{
    SESSION_ENDED = 0,
    SESSION_RUNNING = 1,
    // Found dead by its user's next start.
    SESSION_ENDED_ABNORMALLY = 2
};

struct tsSessionRow
{
    int nID = 0;
    unsigned nUserID = 0;
    wxDateTime dtStarted;
    wxDateTime dtBeat;
    std::wstring sHost;
    int nPid = 0;
};

long tSessionSetting(const wchar_t* sKey, long nDefault, long nMin, long nMax)
{
    long n = nDefault;
    if (g_pConfig)
        g_pConfig->Read(sKey, &n);
    return std::clamp(n, nMin, nMax);
}

std::wstring tSessionHost()
{
    char s[256] = {};
    if (gethostname(s, sizeof s - 1) != 0)
        return L"";
    return wxString::FromUTF8(s).ToStdWstring();
}

// A process of this machine that no longer runs: its session ended without
// a word, whatever its last heartbeat says.
bool tSessionProcessGone(const tsSessionRow& row)
{
    if (row.nPid <= 0 || row.sHost.empty() || row.sHost != tSessionHost())
        return false;
    const pid_t nPid = static_cast<pid_t>(row.nPid);
    if (kill(nPid, 0) != 0 && errno == ESRCH)
        return true;
    // A killed program stays a zombie until its parent reaps it: it still
    // answers the signal test but holds nothing and never beats again.
    std::ifstream in("/proc/" + std::to_string(nPid) + "/stat");
    std::string sStat;
    if (!std::getline(in, sStat))
        return false;
    // The state follows the command name, which may hold ") " itself.
    const size_t n = sStat.rfind(')');
    if (n == std::string::npos || n + 2 >= sStat.size())
        return false;
    const char cState = sStat[n + 2];
    return cState == 'Z' || cState == 'X' || cState == 'x';
}

// The driver's account of the last failure, for a log line; a connection
// text it may quote keeps its secrets masked.
std::wstring tSessionFailureText(const tcDbConnection* pDb)
{
    if (!pDb || pDb->GetLastError().empty())
        return L"";
    return L" (" + tMaskSecrets(pDb->GetLastError()) + L")";
}

// Reads the rows of one statement; the statement and its values are the
// caller's, every value bound.
template <class F>
bool tSessionQuery(tcDbConnection* pDb, const std::wstring& sStatement, const std::vector<tsDbParam>& aParams, F fRow)
{
    if (!pDb || !pDb->ExecSql(sStatement, aParams))
        return false;
    while (pDb->GetNext())
        fRow();
    // A read left open would keep the embedded file's writers waiting.
    if (tDbTableOpenTransactions(pDb).empty())
        pDb->CommitTrans();
    return true;
}

tsDbParam tSessionTimestamp(const wxDateTime& dt)
{
    tsDbParam p;
    p.nType = 4;
    p.ts = tDateTimeToSQLTimestamp(dt);
    return p;
}

tsDbParam tSessionInt(int n)
{
    tsDbParam p;
    p.nType = 2;
    p.n = n;
    return p;
}

// Removes a recovery copy: its XML and the node stream beside it.
void tRemoveRecoveryCopy(const wxString& sFile)
{
    wxRemoveFile(sFile);
    const wxString sNodes = wxFileName(sFile).GetPathWithSep() + wxFileName(sFile).GetName() + L".node";
    if (wxFileExists(sNodes))
        wxRemoveFile(sNodes);
}

wxDateTime tSessionTime(tcDbConnection* pDb, int nColumn)
{
    tsDbTimestamp ts;
    return pDb->GetDataTimestamp(nColumn, ts) ? tSQLTimestampToDateTime(ts) : wxDateTime();
}
}

std::wstring tcODBC::SessionRecoveryFolder(int nSessionID) const
{
    return tRecoveryRoot() + L"/" +
           tRecoveryFolderKey((m_sDataSourceName + L"|" + m_sTablePrefix).ToStdWstring()) + L"/session_" +
           std::to_wstring(nSessionID);
}

namespace
{
// The processes other than this one that hold a lock on the file, from the
// system's lock table (the file is never opened here: closing a descriptor
// of it would drop this process's own locks on it). Writers come first.
std::vector<int> tFileLockHolders(const std::wstring& sPath)
{
    std::vector<int> aWriters, aReaders;
    struct stat st;
    if (sPath.empty() || stat(wxString(sPath).fn_str(), &st) != 0)
        return {};
    std::ifstream in("/proc/locks");
    std::string sLine;
    const int nMe = static_cast<int>(getpid());
    while (std::getline(in, sLine))
    {
        std::istringstream f(sLine);
        std::string sNumber, sKind, sMode, sType, sDevIno;
        int nPid = 0;
        if (!(f >> sNumber >> sKind))
            continue;
        if (sKind == "->")
            continue;
        if (!(f >> sMode >> sType >> nPid >> sDevIno))
            continue;
        unsigned nMajor = 0, nMinor = 0;
        unsigned long long nIno = 0;
        if (std::sscanf(sDevIno.c_str(), "%x:%x:%llu", &nMajor, &nMinor, &nIno) != 3)
            continue;
        if (nIno != static_cast<unsigned long long>(st.st_ino) || nMajor != major(st.st_dev) ||
            nMinor != minor(st.st_dev) || nPid <= 0 || nPid == nMe)
            continue;
        std::vector<int>& a = sType == "WRITE" ? aWriters : aReaders;
        if (std::find(a.begin(), a.end(), nPid) == a.end())
            a.push_back(nPid);
    }
    for (int n : aReaders)
        if (std::find(aWriters.begin(), aWriters.end(), n) == aWriters.end())
            aWriters.push_back(n);
    return aWriters;
}

// The short name the system gives the process, or empty.
std::wstring tProcessName(int nPid)
{
    std::ifstream in("/proc/" + std::to_string(nPid) + "/comm");
    std::string s;
    std::getline(in, s);
    return wxString::FromUTF8(s).ToStdWstring();
}

}

std::wstring tODBCFileLockHolder(const std::wstring& sFile)
{
    std::wstring sText;
    for (int nPid : tFileLockHolders(sFile))
    {
        const std::wstring sName = tProcessName(nPid);
        sText += (sText.empty() ? L"" : L"; ") + (sName.empty() ? std::wstring(L"a program") : sName) +
                 L" on this machine, process " + std::to_wstring(nPid);
    }
    return sText;
}

namespace
{
// The running sessions of a user.
namespace
{
// The running sessions, of one user when pUserID is given.
bool tReadSessions(tcDbConnection* pDb, tcDbTable* pTable, const unsigned* pUserID, std::vector<tsSessionRow>& aRows)
{
    auto c = [&](const wchar_t* s) { return tODBCColumn(pTable, s); };
    std::wstring sSQL = L"SELECT " + c(L"session_id") + L", " + c(L"user_id") + L", " + c(L"started") + L", " +
                        c(L"heartbeat") + L", " + c(L"host") + L", " + c(L"pid") + L" FROM " +
                        pTable->GetTableName() + L" WHERE ";
    std::vector<tsDbParam> aParams;
    if (pUserID)
    {
        sSQL += c(L"user_id") + L" = ? AND ";
        aParams.push_back(tSessionInt(static_cast<int>(*pUserID)));
    }
    sSQL += c(L"state") + L" = ?";
    aParams.push_back(tSessionInt(SESSION_RUNNING));
    return tSessionQuery(pDb, sSQL, aParams, [&]() {
        tsSessionRow r;
        int32_t n = 0;
        if (pDb->GetDataInt(1, n))
            r.nID = n;
        if (pDb->GetDataInt(2, n))
            r.nUserID = static_cast<unsigned>(n);
        r.dtStarted = tSessionTime(pDb, 3);
        r.dtBeat = tSessionTime(pDb, 4);
        pDb->GetDataText(5, r.sHost);
        if (pDb->GetDataInt(6, n))
            r.nPid = n;
        aRows.push_back(r);
    });
}
}

// One session's row whatever its state; false when there is none.
bool tReadSessionRow(tcDbConnection* pDb, tcDbTable* pTable, int nSessionID, tsSessionRow& row, int& nState)
{
    auto c = [&](const wchar_t* s) { return tODBCColumn(pTable, s); };
    bool bFound = false;
    tSessionQuery(pDb,
                  L"SELECT " + c(L"user_id") + L", " + c(L"started") + L", " + c(L"heartbeat") + L", " + c(L"state") +
                      L" FROM " + pTable->GetTableName() + L" WHERE " + c(L"session_id") + L" = ?",
                  {tSessionInt(nSessionID)}, [&]() {
                      int32_t n = 0;
                      bFound = true;
                      row.nID = nSessionID;
                      if (pDb->GetDataInt(1, n))
                          row.nUserID = static_cast<unsigned>(n);
                      row.dtStarted = tSessionTime(pDb, 2);
                      row.dtBeat = tSessionTime(pDb, 3);
                      nState = pDb->GetDataInt(4, n) ? n : -1;
                  });
    return bFound;
}

bool tReadRunningSessions(tcDbConnection* pDb, tcDbTable* pTable, unsigned nUserID, std::vector<tsSessionRow>& aRows)
{
    return tReadSessions(pDb, pTable, &nUserID, aRows);
}

// The running sessions of every user.
bool tReadAllRunningSessions(tcDbConnection* pDb, tcDbTable* pTable, std::vector<tsSessionRow>& aRows)
{
    return tReadSessions(pDb, pTable, nullptr, aRows);
}

bool tSessionSilent(const tsSessionRow& r, const wxDateTime& dtNow, int nStaleSeconds)
{
    if (tSessionProcessGone(r))
        return true;
    if (!r.dtBeat.IsValid() || !dtNow.IsValid())
        return !r.dtBeat.IsValid();
    return (dtNow - r.dtBeat).GetSeconds().ToLong() > nStaleSeconds;
}

// What a refusal adds about the holding session's program: that it has
// ended (a process of this machine that no longer runs), or that it is
// overdue (not heard from for two heartbeats, not yet silent) and when the
// check-out can be taken over. Empty while it beats as it should.
std::wstring tHolderProgramText(const std::wstring& sUser, const tsSessionRow& r, const wxDateTime& dtNow,
                                int nHeartbeatSeconds, int nStaleSeconds)
{
    const std::wstring sProgram =
        sUser + L"'s program on " +
        (r.sHost.empty() ? std::wstring(L"an unknown machine")
         : r.sHost == tSessionHost() ? std::wstring(L"this machine")
                                     : r.sHost) +
        (r.nPid > 0 ? L" (process " + std::to_wstring(r.nPid) + L")" : std::wstring());
    if (tSessionProcessGone(r))
        return sProgram + L" has ended without giving the entry back; the check-out can be taken over now.";
    if (!r.dtBeat.IsValid() || !dtNow.IsValid())
        return L"";
    const long nQuiet = (dtNow - r.dtBeat).GetSeconds().ToLong();
    if (nQuiet <= 2L * nHeartbeatSeconds || nQuiet > nStaleSeconds)
        return L"";
    return sProgram + L" has not been heard from for " + std::to_wstring(nQuiet) +
           L" s; unless it is heard from again, the check-out can be taken over in " +
           std::to_wstring(nStaleSeconds - nQuiet + 1) + L" s.";
}

std::wstring tSessionTimeText(const wxDateTime& dt)
{
    return dt.IsValid() ? dt.Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring() : std::wstring(L"an unknown time");
}

// What is known of the holding session, for the log: how it ended and when
// it was last heard from, read from its row whatever its state.
std::wstring tHolderSessionText(tcDbConnection* pDb, tcDbTable* pTable, int nSessionID, const wxDateTime& dtSeen)
{
    if (!nSessionID)
        return dtSeen.IsValid() ? L"whose programs were not heard from since " + tSessionTimeText(dtSeen)
                                : std::wstring(L"whose check-out names no session and who has no running program");
    int nState = -1;
    wxDateTime dtBeat;
    if (pDb && pTable)
        tSessionQuery(pDb,
                      L"SELECT " + tODBCColumn(pTable, L"state") + L", " + tODBCColumn(pTable, L"heartbeat") +
                          L" FROM " + pTable->GetTableName() + L" WHERE " + tODBCColumn(pTable, L"session_id") +
                          L" = ?",
                      {tSessionInt(nSessionID)}, [&]() {
                          int32_t n = -1;
                          if (pDb->GetDataInt(1, n))
                              nState = n;
                          dtBeat = tSessionTime(pDb, 2);
                      });
    const std::wstring sSession = L"whose session " + std::to_wstring(nSessionID);
    auto fAt = [](const wchar_t* sWhat, const wxDateTime& dt) {
        return dt.IsValid() ? sWhat + tSessionTimeText(dt) : std::wstring();
    };
    switch (nState)
    {
    case SESSION_ENDED:
        return sSession + L" ended normally" + fAt(L" at ", dtBeat);
    case SESSION_ENDED_ABNORMALLY:
        return sSession + L" did not end normally" + fAt(L" and was last heard from at ", dtBeat);
    case SESSION_RUNNING:
        return sSession + L" was not heard from since " + tSessionTimeText(dtBeat.IsValid() ? dtBeat : dtSeen);
    default:
        return sSession + L" is no longer recorded";
    }
}
}

bool tcODBC::IsHolderSilent(unsigned nUserID, int nSessionID, wxDateTime& dtSeen, std::wstring* pWhy)
{
    dtSeen = wxDateTime();
    if (pWhy)
        pWhy->clear();
    if (!m_pSessionsTable || !m_pDb)
        return false;
    if (nSessionID && nSessionID == m_nSessionID)
        return false;
    const wxDateTime dtNow = m_pSessionsTable->GetNow();
    std::vector<tsSessionRow> aRows;
    if (!tReadRunningSessions(m_pDb, m_pSessionsTable, nUserID, aRows))
        return false;
    if (nSessionID)
    {
        // The holding program alone: another program of the same user that
        // runs does not keep a dead one's check-outs.
        for (const tsSessionRow& r : aRows)
            if (r.nID == nSessionID)
            {
                dtSeen = r.dtBeat;
                if (pWhy)
                    *pWhy = tHolderProgramText(UserNameFor(nUserID), r, dtNow, m_nHeartbeatSeconds, m_nStaleSeconds);
                return tSessionSilent(r, dtNow, m_nStaleSeconds);
            }
        // Ended, or found dead by its user's next start.
        return true;
    }
    // An unknown session of the user: every running one but this program.
    bool bAny = false;
    for (const tsSessionRow& r : aRows)
    {
        if (r.nID == m_nSessionID)
            continue;
        bAny = true;
        if (!tSessionSilent(r, dtNow, m_nStaleSeconds))
            return false;
        if (r.dtBeat.IsValid() && (!dtSeen.IsValid() || r.dtBeat.IsLaterThan(dtSeen)))
            dtSeen = r.dtBeat;
    }
    // This user's own row of an earlier program has no other holder; another
    // user's without any session is kept on purpose.
    if (!bAny)
        return nUserID == (CurrentUser() ? CurrentUser()->m_nID : 0) && m_nSessionID != 0;
    return true;
}

std::wstring tcODBC::LockHolderText()
{
    std::vector<tsSessionRow> aRows;
    if (m_pSessionsTable && m_pDb)
    {
        // Asked after the refused write: nothing of it may stay open.
        EndReads();
        // The short wait: the file is locked.
        tReadAllRunningSessions(m_pBeatDb ? m_pBeatDb : m_pDb, m_pSessionsTable, aRows);
        if (m_pBeatDb)
            m_pBeatDb->RollbackTrans();
    }
    // The message may wait for the user.
    EndReads();
    tcUserManager* pUsers = GetDoc() ? GetDoc()->GetUserManager() : nullptr;
    auto fSession = [&](const tsSessionRow& r) {
        tcUser* pUser = pUsers ? pUsers->FindUserByID(r.nUserID) : nullptr;
        const std::wstring sUser = pUser ? pUser->m_sName : L"user " + std::to_wstring(r.nUserID);
        return sUser + L" on " + (r.sHost.empty() ? std::wstring(L"an unknown machine") : r.sHost) + L", process " +
               std::to_wstring(r.nPid);
    };
    // The embedded file names its holder: the processes of this machine
    // whose locks on it are listed by the system, a writer first.
    const std::vector<int> aHolders = tFileLockHolders(SQLiteFilePath());
    if (!aHolders.empty())
    {
        const std::wstring sHost = tSessionHost();
        std::wstring sText;
        for (size_t i = 0; i < aHolders.size(); ++i)
        {
            std::wstring sOne = L"process " + std::to_wstring(aHolders[i]);
            for (const tsSessionRow& r : aRows)
                if (r.nPid == aHolders[i] && r.sHost == sHost && r.nID != m_nSessionID)
                {
                    sOne = fSession(r);
                    break;
                }
            if (sOne.rfind(L"process ", 0) == 0)
            {
                // A program with no session on this document: another
                // document in the same file, or another program.
                const std::wstring sName = tProcessName(aHolders[i]);
                sOne = (sName.empty() ? std::wstring(L"a program") : sName) + L" on this machine, " + sOne;
            }
            sText += (i ? L"; " : L"") + sOne;
        }
        return (aHolders.size() == 1 ? L"" : L"one of ") + sText;
    }
    const wxDateTime dtNow = m_pSessionsTable && !m_pBeatDb ? m_pSessionsTable->GetNow() : wxDateTime::Now();
    EndReads();
    std::wstring sText;
    int n = 0;
    for (const tsSessionRow& r : aRows)
    {
        if (r.nID == m_nSessionID || tSessionSilent(r, dtNow, m_nStaleSeconds))
            continue;
        sText += (n++ ? L"; " : L"") + fSession(r);
    }
    if (n == 0)
        return L"a program that is not one of this document's running sessions";
    return (n == 1 ? L"" : L"one of ") + sText;
}

std::wstring tcODBC::SQLiteFilePath() const
{
    if (!m_pDb || m_pDb->GetDbmsName().find(L"SQLite") == std::wstring::npos)
        return L"";
    return tODBCConnectionDatabase(m_sDataSourceName.ToStdWstring());
}

std::wstring tcODBC::LockedMessage(const std::wstring& sWhat)
{
    const std::wstring sHolder = LockHolderText();
    vkLog(L"The database file is locked by %s", sHolder.c_str());
    return sWhat + L" failed: the database file is locked by another program (" + sHolder +
           L"), which is writing to it. Please try again shortly; if this persists, ask its user to save or close "
           L"it.";
}

bool tcODBC::OpenSessionsTable()
{
    if (m_pSessionsTable)
        return true;
    if (!m_pDb)
        return false;
    const std::wstring sName = (m_sTablePrefix + L"sessions").ToStdWstring();
    auto* p = new tcDbTable(sName, 7, m_pDb);
    p->AddColumn(L"session_id", 2, 1);
    p->AddColumn(L"user_id", 2, 3);
    p->AddColumn(L"started", 4, 0);
    p->AddColumn(L"heartbeat", 4, 0);
    p->AddColumn(L"host", 1, 0);
    p->AddColumn(L"pid", 2, 0);
    p->AddColumn(L"state", 2, 0);
    p->SetBulkCounts(1, 20);
    // Two programs may make it at once: the loser opens the winner's.
    const bool bExisted = m_pDb->TableExists(sName);
    bool bOK = bExisted ? p->Open(false) : p->Create();
    std::wstring sWhy = m_pDb->GetLastError();
    if (!bOK && m_pDb->TableExists(sName))
        bOK = p->Open(false);
    // The embedded file's driver can report the table made when the file
    // could not grow to hold it: what a later read would say ("no such
    // table") is not the reason.
    if (bOK && !bExisted && !m_pDb->TableExists(sName))
    {
        bOK = false;
        vkLog(L"Sessions: the table %s was reported made but is not in the database%s", sName.c_str(),
              tSessionFailureText(m_pDb).c_str());
        const std::wstring sMade =
            L"the table could not be made in it (the disk may be full, or the file may not grow any larger)";
        sWhy = sWhy.empty() || sWhy.find(L"no such table") != std::wstring::npos ? sMade : sWhy + L"; " + sMade;
    }
    if (bOK && !p->IsOpen())
        bOK = p->Open(false);
    if (!bOK)
    {
        delete p;
        if (sWhy.empty())
            sWhy = m_pDb->GetLastError();
        vkLog(L"Sessions: the table %s cannot be used; check-outs of ended programs are not found", sName.c_str());
        SaySessionsRefused(L"did not take this program's session table (" + sName + L")", sWhy);
        return false;
    }
    m_pSessionsTable = p;
    return true;
}

void tcODBC::SaySessionsRefused(const std::wstring& sWhat, const std::wstring& sWhy)
{
    // Said once, with the database's reason (a full disk, a lock): without
    // a session the check-outs of a program that ends abnormally are not
    // found, and stay its own until someone gives them back.
    if (m_bSessionsTableRefusalSaid)
        return;
    m_bSessionsTableRefusalSaid = true;
    vkLogVisibleWarning(L"The database %s%s%s. Check-outs of a program that ends abnormally cannot be found and "
                        L"taken over until it does.",
                        sWhat.c_str(), sWhy.empty() ? L"" : L": ", sWhy.c_str());
}

bool tcODBC::IsHolderSilentCached(unsigned nUserID, int nSessionID, wxDateTime& dtSeen, std::wstring* pWhy)
{
    const long long nNow = wxGetLocalTimeMillis().GetValue();
    const auto key = std::make_pair(nUserID, nSessionID);
    auto it = m_mapHolderSilence.find(key);
    if (it != m_mapHolderSilence.end() && nNow - it->second.nAtMs >= 0 && nNow - it->second.nAtMs <= m_nSilenceCacheMs)
    {
        dtSeen = it->second.dtSeen;
        if (pWhy)
            *pWhy = it->second.sWhy;
        return it->second.bSilent;
    }
    tsHolderSilence& h = m_mapHolderSilence[key];
    h.bSilent = IsHolderSilent(nUserID, nSessionID, h.dtSeen, &h.sWhy);
    h.nAtMs = nNow;
    dtSeen = h.dtSeen;
    if (pWhy)
        *pWhy = h.sWhy;
    return h.bSilent;
}

bool tcODBC::StartSession()
{
    tcDebugInfo di("StartSession");
    tcUser* pMe = CurrentUser();
    if (!m_pDb || !pMe)
        return false;
    m_nHeartbeatSeconds = static_cast<int>(tSessionSetting(L"/Database/SessionHeartbeatSeconds", 30, 1, 3600));
    m_nStaleSeconds = static_cast<int>(tSessionSetting(L"/Database/StaleSessionSeconds", 180, 2, 86400));
    if (m_nStaleSeconds <= m_nHeartbeatSeconds)
        m_nStaleSeconds = 2 * m_nHeartbeatSeconds;
    if (!OpenSessionsTable())
        return false;
    const unsigned nMe = pMe->m_nID;

    // An earlier session of this user that never ended.
    const wxDateTime dtNow = m_pSessionsTable->GetNow();
    std::vector<tsSessionRow> aRunning, aDead;
    tReadRunningSessions(m_pDb, m_pSessionsTable, nMe, aRunning);
    bool bOtherAlive = false;
    for (const tsSessionRow& r : aRunning)
        if (tSessionSilent(r, dtNow, m_nStaleSeconds))
            aDead.push_back(r);
        else
            bOtherAlive = true;
    for (const tsSessionRow& r : aDead)
    {
        m_pSessionsTable->StartAtomicTransaction();
        const bool bOK = m_pSessionsTable->Update("iWi", L"state", SESSION_ENDED_ABNORMALLY, L"session_id", r.nID);
        m_pSessionsTable->EndAtomicTransaction(bOK);
    }

    // This session's row; the highest number plus one, again when another
    // program took that number first.
    const std::wstring sHost = tSessionHost();
    std::wstring sWhy;
    for (int nTry = 0; nTry < 5 && !m_nSessionID; ++nTry)
    {
        int nMax = 0;
        tSessionQuery(m_pDb, L"SELECT MAX(" + tODBCColumn(m_pSessionsTable, L"session_id") + L") FROM " +
                                 m_pSessionsTable->GetTableName(),
                      {}, [&]() {
                          int32_t n = 0;
                          if (m_pDb->GetDataInt(1, n))
                              nMax = n;
                      });
        m_pSessionsTable->StartAtomicTransaction();
        const bool bOK = m_pSessionsTable->InsertRow("??nn???", nMax + 1, static_cast<int>(nMe), sHost.c_str(),
                                                     static_cast<int>(getpid()), static_cast<int>(SESSION_RUNNING));
        if (!bOK)
            sWhy = m_pDb->GetLastError();
        if (m_pSessionsTable->EndAtomicTransaction(bOK) && bOK)
            m_nSessionID = nMax + 1;
    }
    if (!m_nSessionID)
    {
        vkLog(L"Sessions: this session could not be recorded");
        SaySessionsRefused(L"did not record this program's session", sWhy);
        return false;
    }
    // Sessions of this user that are no longer running but left unsaved
    // copies behind that nobody took or gave up: offered again, with the
    // dead ones.
    std::vector<tsSessionRow> aLeft;
    {
        const wxString sDocFolder = wxFileName(SessionRecoveryFolder(0)).GetPath();
        wxDir dir;
        wxString sSub;
        if (wxDirExists(sDocFolder) && dir.Open(sDocFolder) && dir.GetFirst(&sSub, L"session_*", wxDIR_DIRS))
            do
            {
                long nID = 0;
                if (!sSub.Mid(8).ToLong(&nID) || nID <= 0 || nID == m_nSessionID ||
                    std::any_of(aDead.begin(), aDead.end(), [&](const tsSessionRow& r) { return r.nID == nID; }))
                    continue;
                wxArrayString aFiles;
                if (wxDir::GetAllFiles(sDocFolder + L"/" + sSub, &aFiles, L"entry_*.xml", wxDIR_FILES) == 0)
                    continue;
                tsSessionRow r;
                int nState = -1;
                if (tReadSessionRow(m_pDb, m_pSessionsTable, static_cast<int>(nID), r, nState) && r.nUserID == nMe &&
                    nState != SESSION_RUNNING)
                    aLeft.push_back(r);
            } while (dir.GetNext(&sSub));
    }
    // Told once this session has its number, to which kept check-outs move.
    if (!aDead.empty() || !aLeft.empty())
    {
        std::vector<int> aIDs;
        wxDateTime dtStarted, dtSeen;
        for (const std::vector<tsSessionRow>* pRows : {&aDead, &aLeft})
            for (const tsSessionRow& r : *pRows)
            {
                aIDs.push_back(r.nID);
                if (r.dtStarted.IsValid() && (!dtStarted.IsValid() || r.dtStarted.IsEarlierThan(dtStarted)))
                    dtStarted = r.dtStarted;
                if (r.dtBeat.IsValid() && (!dtSeen.IsValid() || r.dtBeat.IsLaterThan(dtSeen)))
                    dtSeen = r.dtBeat;
            }
        ReportAbnormalEnd(aIDs, dtStarted, dtSeen, bOtherAlive, aDead.empty());
    }
    vkLog(L"Sessions: session %d of user [%d] started; heartbeat every %d s, silent after %d s", m_nSessionID,
          static_cast<int>(nMe), m_nHeartbeatSeconds, m_nStaleSeconds);
    delete m_pHeartbeatWatch;
    m_pHeartbeatWatch = new wxStopWatch;
    if (wxTheApp && wxIsMainThread() && !m_pHeartbeatTimer)
    {
        m_pHeartbeatTimer = new wxTimer;
        m_pHeartbeatTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { SessionHeartbeat(true); });
        m_pHeartbeatTimer->Start(m_nHeartbeatSeconds * 1000);
    }
    // The unsaved versions of the held entries go to files soon after an
    // edit, not only with the heartbeat: a program killed meanwhile loses
    // no more than those few seconds.
    m_nRecoverySeconds = static_cast<int>(tSessionSetting(L"/Database/RecoveryCopySeconds", 3, 1, 3600));
    if (wxTheApp && wxIsMainThread() && !m_pRecoveryTimer)
    {
        m_pRecoveryTimer = new wxTimer;
        m_pRecoveryTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { WriteRecoveryCopies(); });
        m_pRecoveryTimer->Start(m_nRecoverySeconds * 1000);
    }
    return true;
}

void tcODBC::ReportAbnormalEnd(const std::vector<int>& aSessionIDs, const wxDateTime& dtStarted,
                               const wxDateTime& dtSeen, bool bOtherAlive, bool bEndedNormally)
{
    tcDebugInfo di("ReportAbnormalEnd");
    tcUser* pMe = CurrentUser();
    if (!pMe || !m_pCheckoutsTable || aSessionIDs.empty())
        return;
    const int nMe = static_cast<int>(pMe->m_nID);
    auto c = [&](tcDbTable* p, const wchar_t* s) { return tODBCColumn(p, s); };
    // The rows of the ended sessions; where rows record no session, this
    // user's rows that no running program of the user may hold.
    std::wstring sHeldWhere = c(m_pCheckoutsTable, L"user_id") + L" = ?";
    std::vector<tsDbParam> aHeldParams = {tSessionInt(nMe)};
    if (m_bCheckoutSessions)
    {
        sHeldWhere += L" AND COALESCE(" + c(m_pCheckoutsTable, L"session_id") + L", 0) IN (";
        for (size_t i = 0; i < aSessionIDs.size(); ++i)
        {
            sHeldWhere += i ? L", ?" : L"?";
            aHeldParams.push_back(tSessionInt(aSessionIDs[i]));
        }
        if (!bOtherAlive)
        {
            sHeldWhere += L", ?";
            aHeldParams.push_back(tSessionInt(0));
        }
        sHeldWhere += L")";
    }
    // What it held, with the headwords the entries table gives them.
    std::vector<int> aHeld;
    tSessionQuery(m_pDb, L"SELECT " + c(m_pCheckoutsTable, L"node_id") + L" FROM " + m_pCheckoutsTable->GetTableName() +
                             L" WHERE " + sHeldWhere,
                  aHeldParams, [&]() {
                      int32_t n = 0;
                      if (m_pDb->GetDataInt(1, n))
                          aHeld.push_back(n);
                  });
    std::sort(aHeld.begin(), aHeld.end());
    std::wstring sHeld;
    for (size_t i = 0; i < aHeld.size() && i < 20; ++i)
    {
        std::wstring sName;
        if (m_pEntriesTable)
            tSessionQuery(m_pDb, L"SELECT " + c(m_pEntriesTable, L"name") + L" FROM " +
                                     m_pEntriesTable->GetTableName() + L" WHERE " + c(m_pEntriesTable, L"node_id") +
                                     L" = ?",
                          {tSessionInt(aHeld[i])}, [&]() { m_pDb->GetDataText(1, sName); });
        sHeld += (i ? L", \"" : L"\"") + (sName.empty() ? L"#" + std::to_wstring(aHeld[i]) : sName) + L"\"";
    }
    if (aHeld.size() > 20)
        sHeld += L" and " + std::to_wstring(aHeld.size() - 20) + L" more";
    // The unsaved versions its heartbeats kept.
    wxArrayString aFiles;
    std::wstring sFolders;
    for (int nID : aSessionIDs)
    {
        const std::wstring sFolder = SessionRecoveryFolder(nID);
        wxArrayString aOne;
        if (wxDirExists(sFolder) && wxDir::GetAllFiles(sFolder, &aOne, L"*.xml", wxDIR_FILES) > 0)
        {
            sFolders += (sFolders.empty() ? L"" : L"\n") + sFolder;
            for (const wxString& f : aOne)
                aFiles.push_back(f);
        }
    }

    // Entries whose unsaved versions were kept but whose check-outs are no
    // longer the session's: another program took them over meanwhile.
    std::wstring sTaken, sTakenNames;
    int nTaken = 0;
    wxArrayString aKept, aTakenFiles;
    for (const wxString& f : aFiles)
    {
        long nID = 0;
        const wxString sBase = wxFileName(f).GetName();
        if (!sBase.StartsWith(L"entry_") || !sBase.Mid(6).BeforeFirst(L'_').ToLong(&nID) ||
            std::find(aHeld.begin(), aHeld.end(), static_cast<int>(nID)) != aHeld.end())
        {
            aKept.push_back(f);
            continue;
        }
        bool bHeldByAnyone = false;
        tSessionQuery(m_pDb, L"SELECT " + c(m_pCheckoutsTable, L"user_id") + L" FROM " +
                                 m_pCheckoutsTable->GetTableName() + L" WHERE " + c(m_pCheckoutsTable, L"node_id") +
                                 L" = ?",
                      {tSessionInt(static_cast<int>(nID))}, [&]() { bHeldByAnyone = true; });
        // Nobody holds it and this user's own save wrote it last: the copy
        // is older than what is stored, left from before that save.
        if (!bHeldByAnyone && ReadEntrySavedBy(static_cast<unsigned>(nID)) == static_cast<unsigned>(nMe))
        {
            vkLog(L"Sessions: %s is older than this user's own save of the entry; removed", f.wc_str());
            tRemoveRecoveryCopy(f);
            continue;
        }
        aKept.push_back(f);
        aTakenFiles.push_back(f);
        std::wstring sName, sHolder = UserNameFor(ReadEntrySavedBy(static_cast<unsigned>(nID))) + L", who has saved "
                                                                                                  L"it since";
        if (m_pEntriesTable)
            tSessionQuery(m_pDb, L"SELECT " + c(m_pEntriesTable, L"name") + L" FROM " +
                                     m_pEntriesTable->GetTableName() + L" WHERE " + c(m_pEntriesTable, L"node_id") +
                                     L" = ?",
                          {tSessionInt(static_cast<int>(nID))}, [&]() { m_pDb->GetDataText(1, sName); });
        tSessionQuery(m_pDb, L"SELECT " + c(m_pCheckoutsTable, L"user_id") + L" FROM " +
                                 m_pCheckoutsTable->GetTableName() + L" WHERE " + c(m_pCheckoutsTable, L"node_id") +
                                 L" = ?",
                      {tSessionInt(static_cast<int>(nID))}, [&]() {
                          int32_t n = 0;
                          if (m_pDb->GetDataInt(1, n))
                              sHolder = UserNameFor(static_cast<unsigned>(n));
                      });
        const std::wstring sQuoted = L"\"" + (sName.empty() ? L"#" + std::to_wstring(nID) : sName) + L"\"";
        sTakenNames += (nTaken ? L", " : L"") + sQuoted;
        sTaken += (nTaken++ ? L", " : L"") + sQuoted + L" by " + sHolder;
    }
    aFiles = aKept;
    // Until the user answers for them, the copies of entries taken over
    // stay where they are and are offered again at every start.
    const std::wstring sTakenQuestion =
        nTaken == 0 ? std::wstring()
                    : L"Restore your unsaved " + std::wstring(nTaken == 1 ? L"version of " : L"versions of ") +
                          sTakenNames +
                          L" into the document? Yes: the entry is checked out to you and shows your version as an "
                          L"unsaved change, which a save stores over the version saved since. No: your version is "
                          L"given up and its file removed. Cancel: you are asked again at your next start.";
    auto fAnswerTaken = [&](int nAnswer) {
        if (nAnswer == wxYES)
            m_aTakenRecoveryFiles.assign(aTakenFiles.begin(), aTakenFiles.end());
        else if (nAnswer == wxNO)
            for (const wxString& f : aTakenFiles)
            {
                tRemoveRecoveryCopy(f);
                vkLog(L"Sessions: %s, of an entry saved by another since, was given up; removed", f.wc_str());
            }
        else
            vkLog(L"Sessions: the copies of %d entries saved by others since stay for the next start", nTaken);
    };

    std::wstring sText =
        bEndedNormally
            ? L"Your previous session on this document (started " + tSessionTimeText(dtStarted) + L", ended " +
                  tSessionTimeText(dtSeen) + L") ended without saving unsaved changes that nobody gave up.\n\n"
            : L"Your previous session on this document (started " + tSessionTimeText(dtStarted) +
                  L", last heard from " + tSessionTimeText(dtSeen) + L") did not end normally.\n\n";
    if (aHeld.empty() && nTaken)
        sText += nTaken == 1 ? L"The entry it held checked out was taken over meanwhile: " + sTaken + L"."
                             : L"The entries it held checked out were taken over meanwhile: " + sTaken + L".";
    else if (aHeld.empty())
        sText += L"It held no entries checked out.";
    else
        sText += L"It held " + std::to_wstring(aHeld.size()) + (aHeld.size() == 1 ? L" entry" : L" entries") +
                 L" checked out: " + sHeld + L"." +
                 (nTaken ? L" Taken over meanwhile: " + sTaken + L"." : std::wstring());
    if (!aFiles.empty())
        sText += L"\n\nIts unsaved changes to " + std::to_wstring(aFiles.size()) +
                 (aFiles.size() == 1 ? L" entry were" : L" entries were") +
                 L" kept as document XML, one file per entry, in:\n" + sFolders;
    vkLog(L"Sessions: session %d of user [%d] ended %s; %d check-outs, %d unsaved entries kept", aSessionIDs.front(),
          nMe, bEndedNormally ? L"leaving unsaved copies" : L"abnormally", static_cast<int>(aHeld.size()),
          static_cast<int>(aFiles.size()));
    // A batch run's user reads its standard error, not its log.
    const bool bBatch = tPromptNoUserInteraction();
    const wchar_t* sTakenKept =
        nTaken ? L"\n\nNo user to answer: the unsaved versions of the entries saved by others since stay in their "
                 L"files and are offered again at the next start."
               : L"";
    if (aHeld.empty())
    {
        if (bBatch)
            vkLogVisibleWarning(L"%s%s", sText.c_str(), sTakenKept);
        if (!nTaken)
        {
            tPromptMessageBox(sText, L"Warning", wxOK | wxICON_WARNING, wxOK);
            return;
        }
        // Without a user the answer is Cancel: nothing is given up.
        fAnswerTaken(bBatch ? wxCANCEL
                            : tPromptMessageBox(sText + L"\n\n" + sTakenQuestion, L"Warning",
                                                wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING, wxCANCEL));
        return;
    }
    // The held entries' question comes first; the copies of the entries
    // taken over are asked about after it.
    auto fAskTaken = [&]() {
        if (!nTaken)
            return;
        fAnswerTaken(bBatch ? wxCANCEL
                            : tPromptMessageBox(L"Your previous session also kept unsaved changes to " +
                                                    std::wstring(nTaken == 1 ? L"an entry" : L"entries") +
                                                    L" that other users have saved since.\n\n" + sTakenQuestion,
                                                L"Warning", wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING,
                                                wxCANCEL));
    };
    if (bBatch)
        vkLogVisibleWarning(L"%s%s%s", sText.c_str(),
                            aFiles.size() == aTakenFiles.size()
                                ? L"\n\nNo user to answer: the entries stay checked out to this run."
                                : L"\n\nNo user to answer: the entries stay checked out to this run and "
                                  L"get their unsaved changes back from the files.",
                            sTakenKept);
    sText += L"\n\nKeep these entries checked out to you? Choose No to give them back to the other users.";
    if (!aFiles.empty())
        sText += L" Kept entries get their unsaved changes back from the files; with No the unsaved changes are "
                 L"given up and their files removed.";
    const bool bKeep = tPromptMessageBox(sText, L"Warning", wxYES_NO | wxICON_WARNING, wxYES) != wxNO;
    m_pCheckoutsTable->StartAtomicTransaction();
    bool bOK;
    if (bKeep)
    {
        // Kept: the rows are this session's now, and load as its own.
        if (!m_bCheckoutSessions)
        {
            m_pCheckoutsTable->EndAtomicTransaction(false);
            m_aRecoveryFiles.assign(aFiles.begin(), aFiles.end());
            fAskTaken();
            return;
        }
        std::vector<tsDbParam> aParams = {tSessionInt(m_nSessionID)};
        aParams.insert(aParams.end(), aHeldParams.begin(), aHeldParams.end());
        bOK = m_pDb->ExecSql(L"UPDATE " + m_pCheckoutsTable->GetTableName() + L" SET " +
                                 c(m_pCheckoutsTable, L"session_id") + L" = ? WHERE " + sHeldWhere,
                             aParams);
    }
    else
        bOK = m_pDb->ExecSql(L"DELETE FROM " + m_pCheckoutsTable->GetTableName() + L" WHERE " + sHeldWhere,
                             aHeldParams);
    if (m_pCheckoutsTable->EndAtomicTransaction(bOK) && bOK)
    {
        if (bKeep)
        {
            vkLog(L"Sessions: the %d check-outs of the ended session are kept", static_cast<int>(aHeld.size()));
            m_aRecoveryFiles.assign(aFiles.begin(), aFiles.end());
        }
        else
        {
            vkLog(L"Sessions: the %d check-outs of the ended session were given back", static_cast<int>(aHeld.size()));
            for (int n : aHeld)
                m_aCheckoutStatuses.erase(static_cast<unsigned>(n));
            // Given up by the user: the copies of the entries given back go.
            for (const wxString& f : aFiles)
            {
                long nID = 0;
                const wxString sBase = wxFileName(f).GetName();
                if (!sBase.Mid(6).BeforeFirst(L'_').ToLong(&nID) ||
                    std::find(aHeld.begin(), aHeld.end(), static_cast<int>(nID)) == aHeld.end())
                    continue;
                tRemoveRecoveryCopy(f);
                vkLog(L"Sessions: %s was given up with its check-out; removed", f.wc_str());
            }
        }
    }
    else
        vkLogVisibleWarning(L"%s", bKeep ? L"The check-outs of your previous session could not be kept."
                                         : L"The check-outs of your previous session could not be given back.");
    fAskTaken();
}

void tcODBC::TakeRestoredEntry(tcEntry* pEntry, tcEntry* pRead)
{
    tcDocument* pDoc = GetDoc();
    ClearN(pEntry);
    tCopyAttributes(pRead, pEntry, nullptr);
    while (pRead->GetNumChildren() > 0)
    {
        tcNode* c = pRead->GetChild(0);
        pRead->RemoveChildByIndex(0);
        pEntry->AddChildLast(c);
    }
    if (!pRead->GetParent())
        pDoc->DeleteTreeFromMem(pRead);
    if (pEntry->GetParent())
        tLemmaSignHasChanged(pEntry);
    // This user's change, to be saved as any other: sent by nobody in
    // particular.
    pEntry->SetChanged(true, false);
    pDoc->SetDirty();
    Evt_EntryChanged.Trigger(nullptr, pEntry);
}

int tcODBC::RestoreRecoveryFiles()
{
    std::vector<wxString> aFiles, aTakenBack;
    aFiles.swap(m_aRecoveryFiles);
    aTakenBack.swap(m_aTakenRecoveryFiles);
    tcDocument* pDoc = GetDoc();
    if (!pDoc || (aFiles.empty() && aTakenBack.empty()))
        return 0;
    tcDebugInfo di("RestoreRecoveryFiles");
    // Copies of entries others saved since, which the user takes back: the
    // entry is checked out first, showing what is stored, and the copy
    // then goes in as below. One held by another now stays for the next
    // start.
    for (const wxString& sFile : aTakenBack)
    {
        unsigned long nID = 0;
        if (!wxFileName(sFile).GetName().Mid(6).ToULong(&nID))
            continue;
        tcEntry* pEntry = FindSectionEntry(static_cast<unsigned>(nID));
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        if (pEntry && RequestCheckout(pEntry, status, eChanged))
        {
            if (std::find(aFiles.begin(), aFiles.end(), sFile) == aFiles.end())
                aFiles.push_back(sFile);
            continue;
        }
        const std::wstring sHolder = status.m_nStatus == CHECKOUT_CHECKEDOUT ? UserNameFor(status.m_nUserID) : L"";
        vkLogVisibleWarning(L"Your unsaved version of the entry [%s] could not be restored: %s. It stays in %s and "
                            L"is offered again at your next start.",
                            pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"",
                            !pEntry ? L"the entry is no longer in the document"
                            : sHolder.empty() ? L"the entry could not be checked out"
                                              : (sHolder + L" holds it checked out").c_str(),
                            sFile.wc_str());
    }
    // Why each copy whose entry is not checked out here cannot go back (who
    // holds it now), read before the poll lock is taken.
    std::map<unsigned, std::wstring> mapWhyNot;
    for (const wxString& sFile : aFiles)
    {
        unsigned long nID = 0;
        if (!wxFileName(sFile).GetName().Mid(6).ToULong(&nID) || m_mapCheckedOut.count(static_cast<unsigned>(nID)))
            continue;
        tcEntry* pEntry = FindSectionEntry(static_cast<unsigned>(nID));
        tcCheckout status;
        if (pEntry)
            GetCheckoutStatus(pEntry, status, true);
        mapWhyNot[static_cast<unsigned>(nID)] =
            !pEntry ? L"no longer in the document"
            : status.m_nStatus == CHECKOUT_CHECKEDOUT ? L"taken over by " + UserNameFor(status.m_nUserID)
                                                     : L"no longer checked out to you";
    }
    tcODBCPollLock lock(pDoc);
    int nRestored = 0;
    std::vector<std::pair<unsigned, wxString>> aTaken;
    // What could not be put back, each named with why; its copy stays.
    std::vector<std::wstring> aNotPutBack;
    for (const wxString& sFile : aFiles)
    {
        unsigned long nID = 0;
        const wxString sName = wxFileName(sFile).GetName();
        if (!sName.StartsWith(L"entry_") || !sName.Mid(6).ToULong(&nID))
            continue;
        auto it = m_mapCheckedOut.find(static_cast<unsigned>(nID));
        tcEntry* pEntry = it == m_mapCheckedOut.end() ? nullptr : it->second;
        tcNode* pParent = pEntry ? pEntry->GetParent() : nullptr;
        if (!pParent || !pParent->GetElement())
        {
            vkLog(L"Sessions: the unsaved version in %s has no checked-out entry to go to", sFile.wc_str());
            // A copy taken back above was said there.
            if (std::find(aTakenBack.begin(), aTakenBack.end(), sFile) == aTakenBack.end())
                aNotPutBack.push_back(NotPutBackText(static_cast<unsigned>(nID), sFile,
                                                     mapWhyNot[static_cast<unsigned>(nID)]));
            continue;
        }
        // The node stream beside the XML reads back whole; the XML is the
        // way for copies that have none.
        const wxString sNodes = wxFileName(sFile).GetPathWithSep() + sName + L".node";
        if (wxFileExists(sNodes))
        {
            wxFile bin;
            std::vector<char> aBytes;
            if (bin.Open(sNodes) && bin.Length() > 0)
            {
                aBytes.resize(static_cast<size_t>(bin.Length()));
                if (bin.Read(aBytes.data(), aBytes.size()) != static_cast<ssize_t>(aBytes.size()))
                    aBytes.clear();
            }
            wxMemoryInputStream nodes(aBytes.data(), aBytes.size());
            auto* pScratchEntry = static_cast<tcEntry*>(pDoc->AllocateElementByID(4, false, true));
            tcNodeStreamCodec codec(pDoc);
            // The header names the entry's place; the scratch entry is
            // read into instead, its header skipped by the reader.
            if (!aBytes.empty() && pScratchEntry && codec.ReadNode(&nodes, pScratchEntry))
            {
                TakeRestoredEntry(pEntry, pScratchEntry);
                ++nRestored;
                aTaken.emplace_back(static_cast<unsigned>(nID), sFile);
                vkLog(L"Sessions: the unsaved version of [%s] [%d] was restored from %s",
                      pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", static_cast<int>(nID), sNodes.wc_str());
                continue;
            }
            vkLog(L"Sessions: %s could not be read back (%s); its XML is tried", sNodes.wc_str(),
                  codec.GetFailure().c_str());
            if (pScratchEntry)
                pDoc->DeleteTreeFromMem(pScratchEntry);
        }
        wxFile in;
        wxString sText;
        if (!in.Open(sFile) || !in.ReadAll(&sText, wxConvUTF8))
        {
            vkLogVisibleWarning(L"The unsaved version of an entry could not be read from %s", sFile.wc_str());
            continue;
        }
        sText = tEntryXMLOfRecoveryFile(sText);
        // Parsed beside the document first: a file that does not parse
        // into one entry leaves the stored version as it is.
        tcNode* pScratch = pDoc->AllocateElement(pParent->GetElement(), false, true);
        tcEntry* pParsed = nullptr;
        if (pScratch && pScratch->ParseXML(sText, pDoc, 0, nullptr))
            for (tcNode* c : pScratch->GetChildren())
                if (c && c->IsKindOfClass(NODE_ENTRY))
                {
                    pParsed = static_cast<tcEntry*>(c);
                    break;
                }
        if (!pParsed)
        {
            vkLogVisibleWarning(L"The unsaved version of an entry in %s could not be read back; the file stays",
                                sFile.wc_str());
            if (pScratch)
                pDoc->DeleteTreeFromMem(pScratch);
            continue;
        }
        TakeRestoredEntry(pEntry, pParsed);
        pDoc->DeleteTreeFromMem(pScratch);
        ++nRestored;
        aTaken.emplace_back(static_cast<unsigned>(nID), sFile);
        vkLog(L"Sessions: the unsaved version of [%s] [%d] was restored from %s",
              pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", static_cast<int>(nID), sFile.wc_str());
    }
    // The restored versions are this session's unsaved changes now: kept in
    // its own folder at once, so that a later kill offers them again (and a
    // save or a normal end removes them), and the ended session's copies go.
    const std::wstring sFolder = m_nSessionID ? SessionRecoveryFolder(m_nSessionID) : std::wstring();
    for (const auto& taken : aTaken)
    {
        auto it = m_mapCheckedOut.find(taken.first);
        if (sFolder.empty() || it == m_mapCheckedOut.end() || !it->second || !tMakeRecoveryFolder(sFolder))
            continue;
        const std::wstring sBase = sFolder + L"/entry_" + std::to_wstring(taken.first);
        if (!tODBCWriteEntryNodes(it->second, sBase + L".node") || !tWriteEntryXMLFile(it->second, sBase + L".xml"))
            continue;
        const wxString sOld = wxFileName(taken.second).GetPathWithSep() + wxFileName(taken.second).GetName();
        wxRemoveFile(taken.second);
        if (wxFileExists(sOld + L".node"))
            wxRemoveFile(sOld + L".node");
    }
    std::wstring sText;
    if (nRestored)
        sText = L"The unsaved changes of your previous session to " + std::to_wstring(nRestored) +
                (nRestored == 1 ? L" entry were" : L" entries were") + L" restored; save to keep them.";
    if (!aNotPutBack.empty())
    {
        sText += std::wstring(sText.empty() ? L"" : L"\n\n") + L"Your unsaved " +
                 (aNotPutBack.size() == 1 ? L"version of this entry" : L"versions of these entries") +
                 L" could not be put back; " + (aNotPutBack.size() == 1 ? L"its copy stays" : L"their copies stay") +
                 L" where " + (aNotPutBack.size() == 1 ? L"it is" : L"they are") + L", to be taken over by hand:";
        for (const std::wstring& sEntry : aNotPutBack)
            sText += L"\n" + sEntry;
    }
    if (!sText.empty())
        vkLogVisibleWarning(L"%s", sText.c_str());
    return nRestored;
}

std::wstring tcODBC::NotPutBackText(unsigned nID, const wxString& sFile, const std::wstring& sWhy)
{
    tcEntry* pEntry = FindSectionEntry(nID);
    const std::wstring sName = pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
    return L"- \"" + (sName.empty() ? L"entry " + std::to_wstring(nID) : sName) + L"\" (" +
           (sWhy.empty() ? std::wstring(L"no longer checked out to you") : sWhy) + L"): " + sFile.ToStdWstring();
}

bool tcODBC::SessionHeartbeat(bool bForce)
{
    // A reconnect made the tables again.
    if (!m_nSessionID || !m_pDb || !OpenSessionsTable())
        return false;
    // Its own clock: the stopwatches tests drive are the polling's.
    if (!bForce && m_pHeartbeatWatch && m_pHeartbeatWatch->Time() < static_cast<long>(m_nHeartbeatSeconds) * 1000)
        return false;
    tcDocument* pDoc = GetDoc();
    // A save or a load owns the connection now; the next beat comes soon.
    if ((pDoc && pDoc->LockedForWriting()) || !tDbTableOpenTransactions(m_pDb).empty() ||
        m_pSessionsTable->IsReading())
        return false;
    tcDebugInfo di("SessionHeartbeat");
    delete m_pHeartbeatWatch;
    m_pHeartbeatWatch = new wxStopWatch;
    bool bOK;
    if (m_pBeatDb && wxIsMainThread())
    {
        // On the GUI thread another program's lock is waited for briefly;
        // the beat missed comes with the next. The file's clock is this
        // machine's.
        bOK = m_pBeatDb->ExecSql(L"UPDATE " + m_pSessionsTable->GetTableName() + L" SET " +
                                     tODBCColumn(m_pSessionsTable, L"heartbeat") + L" = ? WHERE " +
                                     tODBCColumn(m_pSessionsTable, L"session_id") + L" = ?",
                                 {tSessionTimestamp(wxDateTime::UNow()), tSessionInt(m_nSessionID)}) &&
              m_pBeatDb->CommitTrans();
        if (!bOK)
        {
            const bool bLocked = m_pBeatDb->IsLocked();
            // Taken before the rollback, which notes its own outcome.
            const std::wstring sWhy = tSessionFailureText(m_pBeatDb);
            m_pBeatDb->RollbackTrans();
            vkLog(L"Sessions: the heartbeat of session %d failed%s%s", m_nSessionID,
                  bLocked ? L": the database file is locked by another program" : L"", sWhy.c_str());
            if (bLocked)
                return false;
        }
    }
    else
    {
        m_pSessionsTable->StartAtomicTransaction();
        bOK = m_pSessionsTable->Update("nWi", L"heartbeat", L"session_id", m_nSessionID);
        const std::wstring sWhy = bOK ? std::wstring() : tSessionFailureText(m_pDb);
        m_pSessionsTable->EndAtomicTransaction(bOK);
        if (!bOK)
            vkLog(L"Sessions: the heartbeat of session %d failed%s", m_nSessionID, sWhy.c_str());
    }

    FindLostCheckouts();
    WriteRecoveryCopies();
    return bOK;
}

void tcODBC::WriteRecoveryCopies()
{
    // Unsaved versions of what this session holds, for its user's next
    // start should this program be killed. A save or load that owns the
    // document now is not waited for: the next round comes soon.
    tcDocument* pDoc = GetDoc();
    if (!m_nSessionID || !pDoc || pDoc->LockedForWriting())
        return;
    const std::wstring sFolder = SessionRecoveryFolder(m_nSessionID);
    for (const auto& it : m_mapCheckedOut)
        if (it.second && it.second->HasChanged() && tMakeRecoveryFolder(sFolder))
        {
            const std::wstring sBase = sFolder + L"/entry_" + std::to_wstring(it.first);
            tODBCWriteEntryNodes(it.second, sBase + L".node");
            tWriteEntryXMLFile(it.second, sBase + L".xml");
        }
    PruneRecoveryFiles();
}

void tcODBC::PruneRecoveryFiles()
{
    if (!m_nSessionID)
        return;
    const std::wstring sFolder = SessionRecoveryFolder(m_nSessionID);
    if (!wxDirExists(sFolder))
        return;
    wxArrayString aFiles;
    wxDir::GetAllFiles(sFolder, &aFiles, L"entry_*.xml", wxDIR_FILES);
    for (const wxString& sFile : aFiles)
    {
        unsigned long nID = 0;
        const wxString sName = wxFileName(sFile).GetName();
        if (!sName.Mid(6).ToULong(&nID))
            continue;
        const auto it = m_mapCheckedOut.find(static_cast<unsigned>(nID));
        // A file whose entry is held unsaved is the newest version there is.
        if (it == m_mapCheckedOut.end() || !it->second || !it->second->HasChanged())
        {
            wxRemoveFile(sFile);
            const wxString sNodes = wxFileName(sFile).GetPathWithSep() + sName + L".node";
            if (wxFileExists(sNodes))
                wxRemoveFile(sNodes);
        }
    }
}

int tcODBC::FindLostCheckouts(std::vector<std::wstring>* pTexts)
{
    if (m_mapCheckedOut.empty() || !m_pCheckoutsTable || !m_pDb)
        return 0;
    tcUser* pMe = CurrentUser();
    if (!pMe)
        return 0;
    auto c = [&](const wchar_t* s) { return tODBCColumn(m_pCheckoutsTable, s); };
    std::set<unsigned> aMine;
    // This program's rows: another program of the same user may have taken
    // one over.
    if (!tSessionQuery(m_pDb, L"SELECT " + c(L"node_id") + L" FROM " + m_pCheckoutsTable->GetTableName() + L" WHERE " +
                                  OwnCheckoutsWhere(),
                       {}, [&]() {
                           int32_t n = 0;
                           if (m_pDb->GetDataInt(1, n))
                               aMine.insert(static_cast<unsigned>(n));
                       }))
        return 0;
    std::vector<std::pair<unsigned, tcEntry*>> aLost;
    for (const auto& it : m_mapCheckedOut)
        if (!aMine.count(it.first))
            aLost.push_back(it);
    if (aLost.empty())
        return 0;
    int nChanged = 0;
    tcODBCPollLock lock(GetDoc());
    tcRemoteSaveScope* pRemote = tcRemoteSaveScope::Current();
    for (const auto& lost : aLost)
    {
        const unsigned nID = lost.first;
        tcEntry* pEntry = lost.second;
        m_mapCheckedOut.erase(nID);
        m_aCheckoutStatuses.erase(nID);
        m_aLostCheckouts.push_back(nID);
        // No row: the new holder saved the entry and gave it back since; the
        // row's last writer is that holder.
        std::wstring sHolder;
        tSessionQuery(m_pDb, L"SELECT " + c(L"user_id") + L" FROM " + m_pCheckoutsTable->GetTableName() + L" WHERE " +
                                 c(L"node_id") + L" = ?",
                      {tSessionInt(static_cast<int>(nID))}, [&]() {
                          int32_t n = 0;
                          if (m_pDb->GetDataInt(1, n))
                              sHolder = UserNameFor(static_cast<unsigned>(n));
                      });
        if (sHolder.empty())
            sHolder = UserNameFor(ReadEntrySavedBy(nID)) + L", who has saved it since";
        if (!pEntry)
            continue;
        const std::wstring sLemma = pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"";
        vkLog(L"Sessions: the check-out of [%s] [%d] was taken over by %s", sLemma.c_str(), static_cast<int>(nID),
              sHolder.c_str());
        if (pEntry->HasChanged())
        {
            ++nChanged;
            const std::wstring sWhat =
                L"The check-out of the entry [" + sLemma + L"] was taken over by " + sHolder +
                L" while this program was not heard from, so your changes to it were not saved.";
            if (pRemote && pRemote->IsClientEntry(nID))
                // The client that sent the changes keeps them.
                pRemote->m_aRefused.emplace_back(nID, L"its check-out was taken over by " + sHolder);
            else
            {
                const std::wstring sKept = tWriteRecoveryFile(pEntry);
                const std::wstring sText = sWhat +
                                           (sKept.empty() ? std::wstring(L" They could not be kept in a file.")
                                                          : L" They were kept in " + sKept + L".") +
                                           L" The entry now shows the stored version.";
                if (pTexts)
                    pTexts->push_back(sText);
                else
                {
                    // Said in full now; the next save, which did not store
                    // the changes either, names the entry without saying
                    // the take-over a second time.
                    vkLogVisibleWarning(L"%s", sText.c_str());
                    m_aRefusalsForNextSave.push_back(L"Your changes to the entry [" + sLemma +
                                                     L"] were not stored: they were given up when its check-out "
                                                     L"was found to be another's, as said then.");
                }
            }
        }
        else
            vkLogVisibleWarning(L"The check-out of the entry [%s] was taken over by %s while this program was not "
                                L"heard from; the entry now shows the stored version.",
                                sLemma.c_str(), sHolder.c_str());
        // What the new holder saves is what counts: the entry is read again,
        // so that the refused text is not shown as if stored. Where it cannot
        // be read now it is emptied and read when next shown.
        pEntry->ClearEditedFlags();
        MarkNodeAsNotLoaded(pEntry);
        if (tcEntry* pShown = Restore(pEntry))
            pShown->ClearEditedFlags();
        else
        {
            ClearN(pEntry);
            pEntry->ClearEditedFlags();
            MarkNodeAsNotLoaded(pEntry);
        }
        Evt_EntryChanged.Trigger(static_cast<tcIO*>(this), pEntry);
    }
    return nChanged;
}

void tcODBC::EndSession()
{
    delete m_pHeartbeatTimer;
    m_pHeartbeatTimer = nullptr;
    delete m_pRecoveryTimer;
    m_pRecoveryTimer = nullptr;
    delete m_pHeartbeatWatch;
    m_pHeartbeatWatch = nullptr;
    // A reconnect (after a failed Save As through this source, or a lost
    // connection) leaves the table to be made again: the session still
    // ends, or the next start would report it ended abnormally.
    if (!m_nSessionID || !m_pDb || !OpenSessionsTable())
        return;
    tcDebugInfo di("EndSession");
    if (!tDbTableOpenTransactions(m_pDb).empty())
        m_pDb->RollbackTrans();
    m_pSessionsTable->StartAtomicTransaction();
    const bool bOK = m_pSessionsTable->Update("inWi", L"state", SESSION_ENDED, L"heartbeat", L"session_id", m_nSessionID);
    m_pSessionsTable->EndAtomicTransaction(bOK);
    // What a normal end leaves unsaved was given up by its user. A run
    // without a user gave up nothing: the unsaved versions of the entries
    // it holds (its own edits, and those it got back from an earlier
    // session) stay, with their check-outs, for the next start to offer.
    const std::wstring sFolder = SessionRecoveryFolder(m_nSessionID);
    int nKept = 0;
    std::vector<std::wstring> aNames;
    if (tPromptNoUserInteraction())
        for (const auto& it : m_mapCheckedOut)
        {
            if (!it.second || !it.second->HasChanged() || !tMakeRecoveryFolder(sFolder))
                continue;
            const std::wstring sBase = sFolder + L"/entry_" + std::to_wstring(it.first);
            if (!tODBCWriteEntryNodes(it.second, sBase + L".node") || !tWriteEntryXMLFile(it.second, sBase + L".xml"))
                continue;
            ++nKept;
            aNames.push_back(it.second->GetLemmaSign() ? it.second->GetLemmaSign() : L"");
        }
    if (nKept)
    {
        wxArrayString aFiles;
        if (wxDirExists(sFolder))
            wxDir::GetAllFiles(sFolder, &aFiles, L"entry_*", wxDIR_FILES);
        for (const wxString& f : aFiles)
        {
            unsigned long nID = 0;
            if (!wxFileName(f).GetName().Mid(6).ToULong(&nID) || !m_mapCheckedOut.count(nID) ||
                !m_mapCheckedOut[nID] || !m_mapCheckedOut[nID]->HasChanged())
                wxRemoveFile(f);
        }
        vkLog(L"Sessions: %d unsaved %s kept for the next start: nobody saved or gave them up", nKept,
              nKept == 1 ? L"entry is" : L"entries are");
        // A batch run's user reads its standard error.
        vkLogVisibleWarning(L"The document closes with unsaved changes to %d checked-out %s (%s), which were not "
                            L"saved: they were kept in %s, and the entries stay checked out to you; the next start "
                            L"offers them.",
                            nKept, nKept == 1 ? L"entry" : L"entries", tKeptHeadwords(aNames).c_str(),
                            sFolder.c_str());
    }
    else if (wxDirExists(sFolder))
        wxFileName::Rmdir(sFolder, wxPATH_RMDIR_RECURSIVE);
    vkLog(L"Sessions: session %d ended", m_nSessionID);
    m_nSessionID = 0;
}

void tcODBC::AdoptUnknownCheckouts()
{
    tcUser* pMe = CurrentUser();
    if (!m_bCheckoutSessions || !m_nSessionID || !pMe || !m_pCheckoutsTable || !m_pDb ||
        UserHasOtherLiveSession(pMe->m_nID))
        return;
    auto c = [&](const wchar_t* s) { return tODBCColumn(m_pCheckoutsTable, s); };
    m_pCheckoutsTable->StartAtomicTransaction();
    const bool bOK = m_pDb->ExecSql(L"UPDATE " + m_pCheckoutsTable->GetTableName() + L" SET " + c(L"session_id") +
                                        L" = ? WHERE " + c(L"user_id") + L" = ? AND COALESCE(" + c(L"session_id") +
                                        L", 0) = 0",
                                    {tSessionInt(m_nSessionID), tSessionInt(static_cast<int>(pMe->m_nID))});
    m_pCheckoutsTable->EndAtomicTransaction(bOK);
}

bool tcODBC::UserHasOtherLiveSession(unsigned nUserID)
{
    if (!m_pSessionsTable || !m_pDb)
        return false;
    const wxDateTime dtNow = m_pSessionsTable->GetNow();
    std::vector<tsSessionRow> aRows;
    tReadRunningSessions(m_pDb, m_pSessionsTable, nUserID, aRows);
    for (const tsSessionRow& r : aRows)
        if (r.nID != m_nSessionID && !tSessionSilent(r, dtNow, m_nStaleSeconds))
            return true;
    return false;
}

bool tcODBC::UserHasRunningSession(unsigned nUserID)
{
    if (!OpenSessionsTable())
        return false;
    std::vector<tsSessionRow> aRows;
    tReadRunningSessions(m_pDb, m_pSessionsTable, nUserID, aRows);
    if (tDbTableOpenTransactions(m_pDb).empty())
        m_pDb->CommitTrans();
    return std::any_of(aRows.begin(), aRows.end(), [&](const tsSessionRow& r) { return r.nID != m_nSessionID; });
}

bool tcODBC::TakeOverCheckout(tcNode* pNode, tcCheckout& status, teChangedStatus& eChanged)
{
    tcDebugInfo di("TakeOverCheckout");
    tcEntry* pEntry = tCheckoutEntry(pNode);
    if (!pEntry || !m_pCheckoutsTable || !m_pDb)
    {
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    }
    const unsigned nID = pEntry->GetID();
    if (pEntry->IsNew() || m_mapCheckedOut.count(nID))
    {
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        return true;
    }
    const unsigned nHolder = status.m_nUserID;
    const int nHolderSession = status.m_nSessionID;
    m_mapHolderSilence.erase(std::make_pair(nHolder, nHolderSession));
    // Asked again: the holder may have come back while the user read the
    // question.
    if (!IsHolderSilent(nHolder, nHolderSession, status.m_HolderSeen))
    {
        status.m_bHolderSilent = false;
        status.m_nStatus = CHECKOUT_CHECKEDOUT;
        return false;
    }
    auto c = [&](const wchar_t* s) { return tODBCColumn(m_pCheckoutsTable, s); };
    m_pCheckoutsTable->StartAtomicTransaction();
    std::wstring sSQL = L"DELETE FROM " + m_pCheckoutsTable->GetTableName() + L" WHERE " + c(L"node_id") +
                        L" = ? AND " + c(L"user_id") + L" = ?";
    std::vector<tsDbParam> aParams = {tSessionInt(static_cast<int>(nID)), tSessionInt(static_cast<int>(nHolder))};
    // Only the silent program's row: another program of that user may have
    // checked the entry out since.
    if (m_bCheckoutSessions)
    {
        sSQL += L" AND COALESCE(" + c(L"session_id") + L", 0) = ?";
        aParams.push_back(tSessionInt(nHolderSession));
    }
    const bool bOK = m_pDb->ExecSql(sSQL, aParams);
    if (!m_pCheckoutsTable->EndAtomicTransaction(bOK) || !bOK)
    {
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    }
    vkLog(L"Sessions: the check-out of [%d] is taken over from user [%d], %s", static_cast<int>(nID),
          static_cast<int>(nHolder),
          tHolderSessionText(m_pDb, m_pSessionsTable, m_bCheckoutSessions ? nHolderSession : 0, status.m_HolderSeen)
              .c_str());
    m_aCheckoutStatuses.erase(nID);
    if (m_bCheckoutStatusCache)
        m_bCheckoutStatusesStale = true;
    // The first insert wins, as for any check-out: another user taking it
    // over at the same moment is named as its holder.
    status.m_bHolderSilent = false;
    return RequestCheckout(pEntry, status, eChanged);
}
