// Connecting to a database document and logging its user on: the
// data-source text, the database log-on (remembered per data source, the
// password only in the credential store), the extra connections of the
// loader threads, the users table and the document log-on.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkSecretSettings.h"
#include "services/vkFrameFace.h"
#include "foundation/vkAssert.h"
#include "services/vkAssertReports.h"
#include "users/vkDlgLogon.h"
#include "services/vkLoggableSource.h"
#include "users/vkUserPasswordKey.h"

#include <wx/defs.h>
#include <wx/fileconf.h>
#include <wx/utils.h>

#include <algorithm>
#include <cwctype>

namespace
{
const wchar_t* const s_sNotLoggedOnWarning =
    L"Error: Could not access the DSN (Data Source Name), or incorrect Username or Password for the ODBC DSN (this "
    L"should be an actual username/password for the relational database, not a Vantor/wqTerm/wqDatabase "
    L"username/password).";

// Overwrites the characters in place and keeps the length: "abc" becomes "DDD". A wiped string is
// therefore not empty, and code that uses it again has to clear or assign it.
void tWipe(std::wstring& s) { std::fill(s.begin(), s.end(), L'D'); }


// Whether a dialog may be shown now.
bool tMayAsk() { return !tPromptNoUserInteraction() && !tNoUserInteraction() && wxIsMainThread(); }


// The database password of the data source: from the credential store, or
// an enciphered value that older versions left in the settings file. That
// one is taken over only when the text key is configured (no key is built
// in); it then moves into the store and leaves the file.
std::wstring tStoredDbPassword(const std::wstring& sPath)
{
    // The credential store wins. The settings file is consulted only if the store has no entry.
    std::wstring s;
    if (tCredentialStoreGet(sPath, L"ODBCPassword", s))
        return s;
    if (!g_pConfig)
        return std::wstring();
    wxString sOld;
    if (!g_pConfig->Read(sPath + L"/ODBCPassword", &sOld) || sOld.empty())
        return std::wstring();
    unsigned aKey[4];
    // Without a configured text key the old value cannot be read. It stays in the settings file,
    // and the caller gets an empty password, which Connect treats as none remembered.
    if (!tGetTextEncryptionKeyWords(aKey))
    {
        vkLog(L"An old database password of this data source is kept enciphered; no text key is configured to "
              L"take it over");
        return std::wstring();
    }
    s = tDecryptStringW(sOld.wc_str(), aKey, 32);
    // The key words are overwritten as soon as they have been used.
    std::fill(aKey, aKey + 4, 0u);
    // An empty result is not written to the store.
    if (!s.empty())
        tWriteSecretSetting(sPath, L"ODBCPassword", s);
    return s;
}
}

// ==== free functions =========================================================

std::wstring tODBCColumn(const tcDbTable* p, const wchar_t* sName)
{
    // A null table gives the plain name. For user_id the result is "user_id" with the quotes when
    // the table quotes its identifiers, else user_id.
    return p && p->m_bQuoteIdentifiers ? L"\"" + std::wstring(sName) + L"\"" : std::wstring(sName);
}

std::wstring tODBCLocWithName(const char* sKey, const std::wstring& sName)
{
    // The first %s of the localised text is replaced by the name; a text without %s is returned as
    // it is.
    std::wstring s = tLocText(sKey);
    const size_t n = s.find(L"%s");
    // Load and save errors reach the log, the screen and the error reports.
    if (n != std::wstring::npos)
        s.replace(n, 2, tMaskSecrets(sName));
    return s;
}

// Splits "name|prefix" at the first bar: "Shop|ab_" gives the name Shop and the prefix ab_.
// Without a bar, or with one at the very start, the whole text is the name and the prefix is
// empty. sError is set only when false is returned.
bool tODBCSplitDatasource(const std::wstring& sSource, std::wstring& sName, std::wstring& sPrefix,
                          std::wstring& sError)
{
    const size_t nBar = sSource.find(L'|');
    if (nBar == std::wstring::npos || nBar == 0)
    {
        sName = sSource;
        sPrefix.clear();
        return true;
    }
    // A further bar would fall into the prefix, where the name check below decides on it.
    sName = sSource.substr(0, nBar);
    sPrefix = sSource.substr(nBar + 1);
    // The prefix becomes part of every table name in SQL text.
    if (!tDbIsSafeName(sPrefix))
    {
        sError = L"The table prefix \"" + sPrefix + L"\" may only hold the letters A to Z, digits and _.";
        return false;
    }
    return true;
}

// One more than the highest ID: 3, 7 and 5 give 8, and an empty table gives 1. OpenDatabaseAttempt
// passes the IDs of deleted users too, so theirs are not given out again.
unsigned tODBCNextUserID(const std::vector<unsigned>& aIDs)
{
    unsigned n = 0;
    for (unsigned u : aIDs)
        n = std::max(n, u);
    return n + 1;
}

// ==== connecting =============================================================

std::unique_ptr<tcDbConnection> tcODBC::OpenConnection(const tsDbConnectInfo& info, std::wstring* pError)
{
    return tDbGetConnection(info, pError);
}

// Before a connection has been made there is none to lose, so the answer is false and no reconnect
// is tried.
bool tcODBC::ConnectionLost() const { return m_pDb && m_pDb->IsConnectionLost(); }

// Returns 0 if the connection stands, 1 if it was lost and has been restored, and -1 if it was
// lost and could not be restored. After 1 the caller has to repeat its read, since whatever it had
// open belonged to the old connection.
int tcODBC::ReconnectIfLost(const char* sFile, int nLine)
{
    if (!ConnectionLost())
        return 0;
    return tODBCHandleReconnect(this, sFile, nLine) ? 1 : -1;
}

// Starts a read and tries again for as long as a lost connection can be restored. A start that
// fails on a standing connection returns false at once, so an SQL error does not loop.
bool tcODBC::StartReadOrReconnect(tcDbTable* tcODBC::*pTable, const std::wstring& sOrderBy,
                                  const std::wstring& sWhere, const char* sFile, int nLine)
{
    for (;;)
    {
        // Fetched again on each round, so that a table object exchanged during the reconnect is
        // picked up. A pointer kept from before the loop could be out of date.
        tcDbTable* p = this->*pTable;
        if (p && p->StartRead(sOrderBy, sWhere))
            return true;
        if (ReconnectIfLost(sFile, nLine) != 1)
            return false;
    }
}

// Opens the main connection and then the additional ones with the same log-on. It tries the
// remembered user and password, else the kept password of the connection string, else the log-on
// details as they came. If that fails and a dialog is allowed, the user is asked once. m_pDb is
// set only on success. bSilent keeps dialogs away and turns messages into log entries.
bool tcODBC::Connect(bool bSilent)
{
    tcDebugInfo di("Connect");
    vkLog(L"Attempting to open ODBC Datasource:%s", tLoggableSource(m_sDataSourceName.ToStdWstring()).c_str());
    tsDbConnectInfo info;
    std::wstring sError;
    if (!tODBCConnectInfoFor(m_sDataSourceName.ToStdWstring(), info, sError))
    {
        // During a reconnect a failure goes to the plain log, without the visible warning that
        // other silent calls give.
        if (bSilent && m_bReconnecting)
            vkLog(L"%s", sError.c_str());
        else if (bSilent)
            vkLogVisibleWarning(L"%s", sError.c_str());
        else
            tPromptMessageBox(sError, L"Error", wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    // The remembered database log-on counts only when both halves are there.
    const std::wstring sPath = LogonConfigPath();
    // A recent-documents entry keeps the connection string's password
    // masked: it comes from the credential store, else from a log-on.
    std::wstring sGivenPassword = tConnectionStringPassword(info.sConnectionString);
    std::wstring sKeptPassword;
    // If the connection string held a masked password, the mask is taken out and the real one is
    // looked up in the credential store.
    if (tTakeOutMaskedPassword(info.sConnectionString))
        tCredentialStoreGet(sPath, L"ConnectionPassword", sKeptPassword);
    std::wstring sUser, sPassword;
    if (g_pConfig)
    {
        wxString s;
        if (g_pConfig->Read(sPath + L"/ODBCUsername", &s))
            sUser = s.ToStdWstring();
    }
    sPassword = tStoredDbPassword(sPath);
    // A user name without its password, or the reverse, is not used; the kept connection password
    // then takes its place if there is one.
    if (!sUser.empty() && !sPassword.empty())
    {
        info.sUser = sUser;
        info.sPassword = sPassword;
    }
    else if (!sKeptPassword.empty())
        info.sPassword = sKeptPassword;
    // info.sPassword still holds a copy, which the connections below need. It is wiped separately
    // on each way out from here.
    tWipe(sPassword);
    tWipe(sKeptPassword);
    std::unique_ptr<tcDbConnection> pDb = OpenConnection(info, &sError);
    // Asked once: if the typed log-on fails as well, the method ends with an error instead of
    // asking again.
    if (!pDb && !bSilent && tMayAsk())
    {
        std::wstring sName, sPass;
        GetUserNameAndPassword(nullptr, sName, sPass, g_LocEngine.FindTranslation("ODBC_ENTER_USERNAME"));
        tWipe(info.sPassword);
        info.sUser = sName;
        info.sPassword = sPass;
        tWipe(sPass);
        pDb = OpenConnection(info, &sError);
        if (pDb)
        {
            // Remembered only after the connection has opened, so a mistyped log-on is not kept.
            // The user name goes into the settings, the password through tWriteSecretSetting.
            if (g_pConfig)
            {
                g_pConfig->Write(sPath + L"/ODBCUsername", wxString(info.sUser));
                g_pConfig->Flush();
            }
            tWriteSecretSetting(sPath, L"ODBCPassword", info.sPassword);
        }
        else
        {
            tWipe(info.sPassword);
            tPromptMessageBox(L"Error: Could not access the DSN, or incorrect Username or Password", L"Error",
                              wxOK | wxICON_ERROR, wxOK);
            return false;
        }
    }
    // Reached without a connection when no dialog was allowed; a failed dialog log-on has already
    // returned above.
    if (!pDb)
    {
        tWipe(info.sPassword);
        if (!sError.empty())
            vkLog(L"%s", sError.c_str());
        if (bSilent && m_bReconnecting)
            vkLog(L"%s", L"The database does not answer yet");
        else if (bSilent)
            vkLogVisibleWarning(L"%s", s_sNotLoggedOnWarning);
        else
            tPromptMessageBox(s_sNotLoggedOnWarning, L"Error", wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    // Kept for later only now that the database has accepted the connection.
    if (!sGivenPassword.empty())
        tCredentialStoreSet(sPath, L"ConnectionPassword", sGivenPassword);
    tWipe(sGivenPassword);
    // From here the raw member holds the connection; release() keeps the local pointer from
    // closing it.
    m_pDb = pDb.release();
    // A worker connection that cannot be opened is left out.
    for (int i = 0; i < m_nNumThreads; ++i)
    {
        std::unique_ptr<tcDbConnection> pWorker = OpenConnection(info, nullptr);
        if (pWorker)
            m_apWorkerDb.push_back(pWorker.release());
    }
    // Node-ID reservations commit on a connection of their own, so that
    // they never commit a save's transaction. Not on the embedded file,
    // whose writer would wait for the main connection's open reads.
    if (m_pDb->GetDbmsName().find(L"SQLite") == std::wstring::npos)
    {
        if (std::unique_ptr<tcDbConnection> pID = OpenConnection(info, nullptr))
            m_pIDDb = pID.release();
    }
    else
    {
        // The GUI thread's heartbeats and polls ask first on a connection
        // that waits only briefly for another program's lock (the driver
        // takes its wait from the connection string alone).
        tsDbConnectInfo beat = info;
        // A reference into the copy: the changed connection string affects the heartbeat
        // connection alone.
        std::wstring& s = beat.sConnectionString;
        // The lower-case copy serves the search only; the position found is then used in the
        // original text.
        const size_t n = wxString(s).Lower().ToStdWstring().find(L"timeout=");
        const std::wstring sWait = L"Timeout=" + std::to_wstring(m_nIdleBusyWaitMs);
        // A missing setting is appended, with a semicolon in front if needed; an existing one is
        // replaced up to the next semicolon or the end. With a wait of 50, "Database=a" becomes
        // "Database=a;Timeout=50", and "Timeout=900;Mode=x" becomes "Timeout=50;Mode=x".
        if (n == std::wstring::npos)
            s += (s.empty() || s.back() == L';' ? L"" : L";") + sWait;
        else
            s.replace(n, s.find(L';', n) == std::wstring::npos ? std::wstring::npos : s.find(L';', n) - n, sWait);
        if (std::unique_ptr<tcDbConnection> pBeat = OpenConnection(beat, nullptr))
            m_pBeatDb = pBeat.release();
        // The copy carries its own password, so it is wiped here in addition to the one in info.
        tWipe(beat.sPassword);
    }
    tWipe(info.sPassword);
    return true;
}

// ==== opening ================================================================

int tcODBC::OpenDatasource(const wchar_t* sSource)
{
    tcDebugInfo di("OpenDatasource");
    if (!sSource)
        tAssert("ODBC", __LINE__, "szDatasource != NULL");
    if (GetDoc() && GetDoc()->GetDictionary())
        tAssert("ODBC", __LINE__, "!GetDictionary()");
    vkLog(L"Open Datasource %s", tLoggableSource(sSource).c_str());
    std::wstring sName, sPrefix, sError;
    // Checked before anything is torn down, so a source with a bad prefix leaves the present
    // connection as it is.
    if (!tODBCSplitDatasource(sSource, sName, sPrefix, sError))
    {
        AddLoadError(sError);
        return -1;
    }
    if (tcUserManager* pUsers = GetDoc() ? GetDoc()->GetUserManager() : nullptr)
    {
        // The document log-on below is mandatory.
        pUsers->SetEnabled(true);
        pUsers->m_bAllowWithoutLogon = false;
    }
    // The old state is torn down before the new name and prefix are put in place.
    ODBC_Destroy();
    m_sDataSourceName = sName;
    m_sTablePrefix = sPrefix;
    // The log-on writes to the file: another program's lock is waited for
    // here, where the wait can be seen and given up.
    if (!WaitForEmbeddedFile(L"Opening", sError))
    {
        AddLoadError(sError);
        return -1;
    }
    if (!Connect(tPromptNoUserInteraction() || tNoUserInteraction()))
        return -1;
    // 1 means opened and logged on, -1 an error, and 0 that the document log-on did not succeed or
    // the schema question ended the opening. Only 1 sets the load step back to 0, so that loading
    // begins at the first step.
    const int n = OpenDatabase(true);
    if (n > 0)
    {
        m_nLoadStep = 0;
        return 1;
    }
    return n;
}

// With bOpen true, opens the existing tables and logs the user on; with false, creates the tables
// and does not log anybody on. The table objects have to be set up first in both cases.
int tcODBC::OpenDatabase(bool bOpen)
{
    tcDebugInfo di("OpenD");
    if (!SetupTables())
        return -1;
    if (!bOpen)
    {
        // The document table opening in create mode means the prefix is
        // taken: nothing is created or written over.
        const bool bExists = OpenTables(true) || (m_pDocumentTable && m_pDocumentTable->IsOpen());
        if (bExists)
        {
            tPromptMessageBox(L"There is an existing database which cannot be overwritten.", L"Error",
                              wxOK | wxICON_ERROR, wxOK);
            return -1;
        }
        if (CreateTables())
            return 1;
        AddSaveError(tODBCLocWithName("ODBC_EXPORT_FAILED", m_sDataSourceName.ToStdWstring()));
        return -1;
    }
    if (!OpenTables(false))
    {
        AddLoadError(tODBCLocWithName("ODBC_OPEN_FAILED", m_sDataSourceName.ToStdWstring()));
        return -1;
    }
    if (!GetDoc() || !GetDoc()->GetUserManager())
    {
        AddLoadError(L"The database document has no user manager.");
        return -1;
    }
    // The attempt returns 2 when the connection was lost and restored in the middle. It is then
    // run again from the start, including the reading of the users.
    for (;;)
    {
        const int n = OpenDatabaseAttempt();
        if (n != 2)
            return n;
    }
}

// Reads the users, logs one of them on, checks the schema version and marks the user as logged in.
// Returns 1 on success, 0 if the log-on or the schema check ends it, -1 on an error and 2 if a
// reconnect calls for a fresh attempt. The logged-in mark comes last, so an attempt that ends
// earlier does not set it.
int tcODBC::OpenDatabaseAttempt()
{
    tcUserManager* pUsers = GetDoc()->GetUserManager();
    // Each attempt starts with no users and nobody logged on.
    if (pUsers->GetLoggedOnUser())
        pUsers->Logoff(false);
    // The logged-on user and the acting user are let go before the user objects are deleted, as
    // both would otherwise point to freed memory.
    GetDoc()->SetActingUser(nullptr);
    for (tcUser* p : pUsers->m_aUsers)
        delete p;
    pUsers->m_aUsers.clear();

    if (m_pUsersTable && m_pUsersTable->Dbms() == DBMS_MY_SQL)
    {
        // At this level a read sees what other sessions have committed in the meantime; MySQL's
        // default would keep showing the state of the transaction's first read. The setting
        // belongs to a session, so it is made on the main connection and on each worker
        // connection. A failure is logged and does not stop the opening.
        const std::wstring sSQL = L"SET session tx_isolation='READ-COMMITTED'";
        if (!m_pDb->ExecSql(sSQL))
            vkLog(L"Could not set the isolation level: %s", m_pDb->GetLastError().c_str());
        m_pDb->CommitTrans();
        for (tcDbConnection* p : m_apWorkerDb)
        {
            if (!p->ExecSql(sSQL))
                vkLog(L"Could not set the isolation level: %s", p->GetLastError().c_str());
            p->CommitTrans();
        }
    }

    const std::wstring sOpenFailed = tODBCLocWithName("ODBC_OPEN_FAILED", m_sDataSourceName.ToStdWstring());
    if (!m_pUsersTable->StartRead(tODBCColumn(m_pUsersTable, L"user_id"), L""))
    {
        const int n = ReconnectIfLost("ODBC", __LINE__);
        if (n == 1)
            return 2;
        AddLoadError(sOpenFailed);
        return -1;
    }
    const bool bFieldPermissions = tSchemaUsesLayoutB(m_fSchemaVersion);
    // With field permissions the table has one more column at position 7, which moves the deleted
    // flag from 7 to 8.
    const int nDeletedColumn = bFieldPermissions ? 8 : 7;
    std::vector<unsigned> aIDs;
    while (m_pUsersTable->m_pReadTable && m_pUsersTable->SelectNext())
    {
        const unsigned nID = static_cast<unsigned>(m_pUsersTable->GetInt(0));
        tcUser* pUser = pUsers->AddUserLoad(nID, m_pUsersTable->GetColumnString(1).c_str(),
                                            m_pUsersTable->GetColumnString(2).c_str(),
                                            m_pUsersTable->GetColumnString(3).c_str(),
                                            m_pUsersTable->GetColumnString(4).c_str());
        if (pUser)
        {
            tSetPrivilegesFromString(pUser, m_pUsersTable->GetColumnString(6));
            if (bFieldPermissions)
            {
                pUser->m_sPackedFieldPrivileges = m_pUsersTable->GetColumnString(7);
                pUser->UnpackFieldPrivilegesString();
            }
            if (m_pUsersTable->GetInt(nDeletedColumn) != 0)
                pUser->m_bDeleted = true;
        }
        // Counted even if no user object came back, so that the next user ID stays above every
        // stored one.
        aIDs.push_back(nID);
    }
    m_pUsersTable->ClearBulkQueryBuffers(true);
    // Checked before the list is used: a read cut short could hide the highest ID and make the
    // next user ID too low.
    if (ReconnectIfLost("ODBC", __LINE__) == 1)
        return 2;
    pUsers->m_nNextUserID = tODBCNextUserID(aIDs);

    if (!LogonDocumentUser())
        return 0;
    tcUser* pUser = pUsers->GetLoggedOnUser();
    if (!pUser)
        return 0;

    // The user's row is read again after the log-on, because the dialog may have been open for a
    // while. The logged-in flag has to be seen before this session sets it to 1 below.
    const std::wstring sWhere = tODBCColumn(m_pUsersTable, L"user_id") + L" = '" + std::to_wstring(pUser->m_nID) + L"'";
    if (!m_pUsersTable->StartRead(L"", sWhere))
    {
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
            return 2;
        return -1;
    }
    // No row any more means the user was removed since the list was read, unless the connection
    // was lost, which leads to a new attempt.
    if (!m_pUsersTable->SelectNext())
    {
        m_pUsersTable->ClearBulkQueryBuffers(true);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
            return 2;
        return -1;
    }
    const bool bLoggedInElsewhere = m_pUsersTable->GetInt(5) == 1;
    m_pUsersTable->ClearBulkQueryBuffers(true);
    // No read stays open while a dialog waits: on the embedded file it
    // would hold every other program's writes up.
    if (tDbTableOpenTransactions(m_pDb).empty())
        m_pDb->CommitTrans();
    // A second running program of the same user is supported, and one that
    // ended abnormally is reported when this session starts: the warning is
    // left for a flag that no session explains.
    if (bLoggedInElsewhere && tMayAsk() && !UserHasRunningSession(pUser->m_nID))
        tPromptMessageBox(L"There is already a user with this name logged into the database. This could be because "
                          L"your previous session did not terminate normally, or because you are logged on with "
                          L"another computer. This is not recommended.",
                          L"Warning", wxOK | wxICON_WARNING, wxOK);

    // The version is a float, so it counts as older than 3.0 only if it is lower by more than the
    // tolerance. A stored 2.0 differs by 1.0 and enters here; a 3.0 with a small rounding error
    // does not.
    if (3.0f - m_fSchemaVersion > ODBC_SCHEMA_TOLERANCE)
    {
        // A user with privilege 100 may choose to go on; anyone else is told why the database
        // stays closed, and the opening ends with 0.
        if (pUser->HasPrivilege(100))
        {
            // Without anybody to answer, the database is left as it is.
            const int nAnswer = tPromptMessageBox(
                L"The database you are loading uses the old method of handling PCDATA.\nThis version of this "
                L"application uses the new method of handling PCDATA.\nIf you continue loading the database in this "
                L"version of this application then the database will be updated to use the new method of handling "
                L"PCDATA and all users will be required to have a version of this application that can handle "
                L"this.\nSelect 'cancel' if you want to continue using the old method of handling PCDATA.\n",
                L"Warning", wxOK | wxCANCEL | wxICON_WARNING, wxCANCEL);
            if (nAnswer != wxOK)
                return 0;
        }
        else
        {
            tPromptMessageBox(
                L"The database you are loading uses the old method of handling PCDATA.\nThis version of this "
                L"application uses the new method of handling PCDATA.\nThe database must be updated by an "
                L"administrator user before you can load it using this version of this application.\nAlternatively "
                L"you can continue using the database using an older version of this software instead.\nContact "
                L"your database administrator for further advice.",
                L"Warning", wxOK | wxICON_INFORMATION, wxOK);
            return 0;
        }
    }
    SetUserLoggedInState(pUser->m_nID, 1);
    // A session that already has an ID is kept when the database is opened again.
    if (!m_nSessionID)
        StartSession();
    return 1;
}

// Logs a user of the document on in one of three ways: with the stress tests' configured log-on,
// with a user name handed in beforehand, or by dialog. A log-on handed in beforehand is tried once
// and falls back to the dialog if one may be shown.
bool tcODBC::LogonDocumentUser()
{
    tcUserManager* pUsers = GetDoc()->GetUserManager();
    if (tStressTestsRunning())
    {
        // The stress tests log on as their configuration says; the password
        // is never logged.
        std::wstring sUser, sPass;
        tStressTestLogon(sUser, sPass);
        vkLog(L"Logging in as MONKEY: [%s]", sUser.c_str());
        // The return value does not decide here; the result below depends on whether a user is
        // logged on.
        if (!pUsers->Logon(sUser.c_str(), sPass.c_str()))
            tWarnLogonNeedsPasswordKey(pUsers, sUser);
        tWipe(sPass);
        tWipe(sUser);
        return pUsers->GetLoggedOnUser() != nullptr;
    }
    const std::wstring sPath = LogonConfigPath();
    std::wstring sUser, sPass;
    if (g_pConfig)
    {
        wxString s;
        // The name from the last successful log-on, offered in the dialog. A name handed in
        // beforehand replaces it.
        if (g_pConfig->Read(sPath + L"/Username", &s))
            sUser = s.ToStdWstring();
    }
    bool bRefused = false;
    if (!GetAuthUser().empty())
    {
        sUser = GetAuthUser();
        sPass = GetAuthPassword();
        const bool bOK = pUsers->Logon(sUser.c_str(), sPass.c_str());
        tWipe(sPass);
        if (bOK)
        {
            tWipe(sUser);
            return true;
        }
        // The general refusal is reported only if the missing password key was not already given
        // as the reason.
        if (!tWarnLogonNeedsPasswordKey(pUsers, sUser))
            tReportLogonRefused(tMayAsk());
        bRefused = true;
        // Wiping leaves the length unchanged, so the string is also emptied; the dialog would
        // otherwise receive a row of filler characters as the password.
        sPass.clear();
    }
    if (!tMayAsk())
    {
        tWipe(sUser);
        vkLog(L"Document log-on needs a user; none can answer");
        return false;
    }
    // Repeats until a log-on succeeds or the dialog is cancelled. After a refusal the dialog also
    // shows the refusal text.
    for (;;)
    {
        if (!GetUserNameAndPassword(nullptr, sUser, sPass, g_LocEngine.FindTranslation("LOGON_TITLE"),
                                    bRefused ? g_sLogonRefused : nullptr))
        {
            tWipe(sUser);
            tWipe(sPass);
            return false;
        }
        const bool bOK = pUsers->Logon(sUser.c_str(), sPass.c_str());
        tWipe(sPass);
        sPass.clear();
        if (bOK)
            break;
        if (!tWarnLogonNeedsPasswordKey(pUsers, sUser))
            tReportLogonRefused(true);
        bRefused = true;
    }
    if (g_pConfig)
    {
        // The name is remembered after a successful log-on only, and the password is not written
        // here.
        g_pConfig->Write(sPath + L"/Username", wxString(sUser));
        g_pConfig->Flush();
    }
    tWipe(sUser);
    return true;
}

// Returns the value of the database entry in a connection string, whatever the case of the key, or
// an empty string if there is none. "Server=a;DATABASE=shop;Uid=b" gives "shop".
std::wstring tODBCConnectionDatabase(const std::wstring& sConnection)
{
    static const wchar_t kKey[] = L"database=";
    // The array's size includes the closing zero, which is not part of the key; 9 characters
    // remain.
    const size_t nKey = std::size(kKey) - 1;
    // The bound is written as a sum, because sConnection.size() - nKey would wrap round to a huge
    // number for a text shorter than the key.
    for (size_t n = 0; n + nKey <= sConnection.size(); ++n)
    {
        size_t i = 0;
        // The key is spelt in lower case, so it is enough to lower the characters of the
        // connection string.
        while (i < nKey && std::towlower(static_cast<wint_t>(sConnection[n + i])) == static_cast<wint_t>(kKey[i]))
            ++i;
        if (i < nKey)
            continue;
        const size_t nEnd = sConnection.find(L';', n + nKey);
        // In "Server=a;Database=shop;Uid=b" the key starts at 9 and the value at 18, and the next
        // semicolon is at 22, so the length is 22 - 9 - 9 = 4. Without a further semicolon the
        // value runs to the end.
        return sConnection.substr(n + nKey, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - n - nKey);
    }
    return L"";
}
