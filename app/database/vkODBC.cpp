/*
 * Turns a data source name into connection information, converts the small list texts stored in
 * the database, and runs the life of an open document from construction to closing. A name becomes
 * a connection string, a configured source or an SQLite file, tested in that order. The
 * constructor only sets starting values. After the tables are open, the caller calls the
 * dictionary load again and again: each call does one step, and m_nLoadStep carries the position
 * between calls. Closing ends the session and the user's log-on flag first, because both need the
 * tables and connections that ODBC_Destroy then frees.
 */
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "database/vkODBCReconnect.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "model/vkPCDATAConversion.h"
#include "model/vkDTD.h"
#include "foundation/vkAssert.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "services/vkUsageLog.h"
#include "services/vkDatabaseIOTypes.h"

#include <wx/defs.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <thread>

// ==== free functions =========================================================

tcIO* tAllocateODBC() { return new tcODBC(); }

tcIO* tAllocateIO_ODBC() { return new tcODBC(); }

// Picks the format by size: 45 gives "45s", 754 gives "12:34" and 7384 gives "2:03:04". Hours are
// neither padded nor limited, so long runs simply show more digits.
std::wstring tFormatDuration(int nSeconds)
{
    wchar_t s[64];
    if (nSeconds < 60)
        swprintf(s, 64, L"%ds", nSeconds);
    else if (nSeconds < 3600)
        swprintf(s, 64, L"%02d:%02d", nSeconds / 60, nSeconds % 60);
    else
        swprintf(s, 64, L"%d:%02d:%02d", nSeconds / 3600, (nSeconds / 60) % 60, nSeconds % 60);
    return s;
}

std::wstring tIntListToString(const std::vector<int>& aList)
{
    std::wstring s;
    for (size_t i = 0; i < aList.size(); ++i)
    {
        if (i)
            s += L',';
        s += std::to_wstring(aList[i]);
    }
    return s;
}

// Reads "3,,x,7" as 3 and 7: empty pieces and pieces with trailing characters are dropped without
// an error. Empty text gives an empty list.
std::vector<int> tStringToIntList(const std::wstring& sText)
{
    std::vector<int> a;
    size_t nStart = 0;
    // The test includes the end position, so a last piece without a comma after it is still read;
    // nStart then becomes size + 1 and the loop stops.
    while (nStart <= sText.size())
    {
        size_t nEnd = sText.find(L',', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sText.size();
        const std::wstring sPiece = sText.substr(nStart, nEnd - nStart);
        if (!sPiece.empty())
        {
            wchar_t* pEnd = nullptr;
            // wcstoll sets errno only on a range error and never clears it, so an old value would
            // make a good piece look bad.
            errno = 0;
            const long long n = wcstoll(sPiece.c_str(), &pEnd, 10);
            if (pEnd && *pEnd == 0 && pEnd != sPiece.c_str() && errno == 0)
                a.push_back(static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(n))));
        }
        nStart = nEnd + 1;
    }
    return a;
}

// The text lists what the user lacks, so an empty text means every privilege. A missing document,
// manager or user gives the empty text as well.
std::wstring tGetRevokedPrivilegesString(tcDocument* pDoc, tcUser* pUser)
{
    std::vector<int> a;
    tcUserManager* pManager = pDoc ? pDoc->GetUserManager() : nullptr;
    if (pManager && pUser)
        for (const tsPrivilege& p : pManager->m_aPrivilegeTypes)
            if (!pUser->HasPrivilege(p.m_nID))
                a.push_back(p.m_nID);
    return tIntListToString(a);
}

// Granting must come before the removals, or it would undo them. The result therefore depends on
// the text alone, not on what the user held before, and a privilege type the text does not name
// ends up granted.
void tSetPrivilegesFromString(tcUser* pUser, const std::wstring& sText)
{
    if (!pUser)
        return;
    pUser->SetAllPrivileges();
    for (int n : tStringToIntList(sText))
        pUser->RemovePrivilege(n);
}

// With the tolerance of 0.04, versions 2.1 and 3.1 use layout B, while 2.0 and 3.0 do not. The gap
// around 3.0 is deliberate in the test: a plain "greater than 2" would give 3.0 the wrong layout.
bool tSchemaUsesLayoutB(float fVersion)
{
    const float t = ODBC_SCHEMA_TOLERANCE;
    return fVersion > 3.0f + t || (fVersion > 2.0f + t && fVersion < 3.0f - t);
}

int tODBCNumThreads()
{
    const unsigned nHardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; that counts as one, giving 3.
    // Eight hardware threads give 10. A stored setting replaces this sum and passes through the
    // same clamp.
    long n = static_cast<long>(nHardware ? nHardware : 1) + 2;
    long nStored = 0;
    if (g_pConfig && g_pConfig->Read(L"/Settings/ODBCNumThreads", &nStored))
        n = nStored;
    // Each thread holds a server connection of its own; a mistyped value
    // must not open thousands.
    return static_cast<int>(std::clamp<long>(n, 1, 64));
}

namespace
{
// The first path that exists wins, and the result points to static text that the caller must not
// free. Null means that no listed path has the driver.
const wchar_t* tSQLiteDriver()
{
    static const wchar_t* const s_as[] = {L"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                                          L"/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
                                          L"/usr/lib/odbc/libsqlite3odbc.so", L"/usr/lib64/libsqlite3odbc.so"};
    for (const wchar_t* s : s_as)
        if (wxFileName::FileExists(s))
            return s;
    return nullptr;
}

// Accepts "my words-2" but not "a/b", ".." or a name with non-ASCII letters. Without a slash or a
// leading dot the name stays a single visible file inside the folder it is joined to.
bool tIsPlainFileName(const std::wstring& s)
{
    if (s.empty() || s[0] == L'.')
        return false;
    for (wchar_t c : s)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-' || c == L'.' || c == L' '))
            return false;
    return true;
}
}

int tODBCBusyTimeoutMs()
{
    long n = 5000;
    if (g_pConfig)
        g_pConfig->Read(L"/Database/BusyTimeoutMs", &n);
    // Values outside the range are moved to its ends: 20 becomes 100 ms, and 900000 becomes 600000
    // ms, which is ten minutes.
    return static_cast<int>(std::clamp(n, 100L, 600000L));
}

namespace
{
// The folder of an embedded database file must be there: the driver would
// fail to make the file and the failure would read as a refused log-on.
bool tSQLiteFolderExists(const std::wstring& sPath, std::wstring& sError)
{
    const wxString sFolder = wxFileName(sPath).GetPath();
    // An empty folder part means a bare file name, for which there is nothing to check.
    if (sFolder.empty() || wxFileName::DirExists(sFolder))
        return true;
    sError = L"The folder \"" + tMaskSecrets(sFolder.ToStdWstring()) +
             L"\" does not exist, so the database file cannot be made there.";
    return false;
}

bool tNamesSQLiteDriver(const std::wstring& s)
{
    return wxString(s).Lower().Find(L"sqlite") != wxNOT_FOUND;
}
}

// On failure info is left empty and sError holds the reason. Success only means that the text
// could be formed; no connection is tried here.
bool tODBCConnectInfoFor(const std::wstring& sName, tsDbConnectInfo& info, std::wstring& sError)
{
    info = tsDbConnectInfo();
    // A text that starts with the prefix's bar names no data source at all.
    if (sName.empty() || sName[0] == L'|')
    {
        sError = L"No data source was given.";
        return false;
    }
    if (sName.find(L'=') != std::wstring::npos)
    {
        info.sConnectionString = sName;
        if (tNamesSQLiteDriver(sName))
        {
            const std::wstring sFile = tODBCConnectionDatabase(sName);
            // Only absolute paths are checked. A relative one is left to the driver, since its
            // folder depends on how the driver resolves it.
            if (!sFile.empty() && sFile[0] == L'/' && !tSQLiteFolderExists(sFile, sError))
            {
                info = tsDbConnectInfo();
                return false;
            }
            // Every embedded file waits a bounded time for another
            // program's lock.
            if (wxString(sName).Lower().Find(L"timeout=") == wxNOT_FOUND)
                info.sConnectionString += (sName.back() == L';' ? L"" : L";") + std::wstring(L"Timeout=") +
                                          std::to_wstring(tODBCBusyTimeoutMs());
        }
        return true;
    }
    // Checked before the file names, so a configured source wins over a database file of the same
    // name.
    if (tDbIsConfiguredDataSource(sName))
    {
        info.sDataSource = sName;
        return true;
    }
    // Without a configured data source the document is an SQLite file on
    // this computer: no server needed.
    std::wstring sPath;
    if (sName[0] == L'/')
        sPath = sName;
    else if (tIsPlainFileName(sName))
    {
        const std::wstring sFolder = tPlatformUserDataFolder(g_sAppName.ToStdWstring()) + L"/Databases";
        // The result is not tested here; a folder that could not be made is reported by the folder
        // check further down. Mode 0700 gives access to the owner alone.
        wxFileName::Mkdir(sFolder, 0700, wxPATH_MKDIR_FULL);
        sPath = sFolder + L"/" + sName;
        // The length test keeps size() - 7 from wrapping below zero. The comparison is
        // case-sensitive: "words" and "words.SQLITE" both get the suffix, "words.sqlite" does not.
        // Absolute paths never come through here and keep their name as given.
        if (sPath.size() < 7 || sPath.compare(sPath.size() - 7, 7, L".sqlite") != 0)
            sPath += L".sqlite";
    }
    else
    {
        sError = L"The data source name \"" + sName + L"\" is neither a configured ODBC data source nor a file name.";
        return false;
    }
    const wchar_t* sDriver = tSQLiteDriver();
    if (!sDriver)
    {
        sError = L"The SQLite ODBC driver is not installed (Debian package libsqliteodbc).";
        return false;
    }
    // These characters structure a connection string: a ";" in the path would end the Database
    // value and turn the rest into another key. The whole path is tested because the folder may
    // contain them too.
    if (sPath.find_first_of(L";{}") != std::wstring::npos)
    {
        sError = L"The database file name must not contain ; { or }.";
        return false;
    }
    if (!tSQLiteFolderExists(sPath, sError))
        return false;
    info.sConnectionString = std::wstring(L"DRIVER=") + sDriver + L";Database=" + sPath +
                             L";Timeout=" + std::to_wstring(tODBCBusyTimeoutMs());
    return true;
}

// ==== the object =============================================================

tcODBC::tcODBC()
    : m_dtDocumentModified(wxLongLong(0)), m_dtUsersModified(wxLongLong(0)), m_dtStylesModified(wxLongLong(0)),
      m_dtBlocksModified(wxLongLong(0)), m_dtDTDModified(wxLongLong(0))
{
    tLogUsage("func", "tcODBC");
    tDebugContextEnter(L"tcODBC");
    vkLog(L"tcODBC instantiated");
    m_nNumThreads = tODBCNumThreads();
}

// The order matters: the lock is tested before any closing write, other sessions are looked up
// before this one ends, and the tables are freed last.
tcODBC::~tcODBC()
{
    tDebugContextEnter(L"~tcODBC");
    tcDocument* pDoc = GetDoc();
    tcUser* pUser = pDoc ? pDoc->GetCurrentUser() : nullptr;
    // Another program's lock on the embedded file is waited for once, at
    // most the busy timeout; the closing writes are left out when it stays
    // (the session then reads as ended abnormally at the next start).
    std::wstring sLocked;
    // When m_bClosingLocked is set, the wait is skipped and sLocked stays empty, so nothing is
    // logged. Without a session or a second connection there is no wait either.
    if (m_bClosingLocked ||
        (m_pBeatDb && m_pSessionsTable && m_nSessionID && !WaitForEmbeddedFile(L"Closing", sLocked)))
    {
        if (!sLocked.empty())
            vkLog(L"%s", sLocked.c_str());
        // Zero stands for no session, as the test above reads it, and the null user skips both the
        // query for other sessions and the log-on flag update below.
        m_nSessionID = 0;
        pUser = nullptr;
    }
    // The user stays logged on while another of the user's programs runs.
    const bool bOthers = pUser && UserHasOtherLiveSession(pUser->m_nID);
    EndSession();
    if (pUser && m_pUsersTable && !bOthers)
    {
        m_pUsersTable->StartAtomicTransaction();
        m_pUsersTable->Update("iWi", L"loggedin", 0, L"user_id", static_cast<int>(pUser->m_nID));
        m_pUsersTable->EndAtomicTransaction(true);
    }
    ODBC_Destroy();
    vkLog(L"tcODBC destroyed");
    tDebugContextLeave(L"~tcODBC");
    // Closes the context that the constructor entered, so that one spans the object's whole life
    // and must be left after the inner one.
    tDebugContextLeave(L"tcODBC");
}

// Reconnecting uses this as well as closing, so every pointer is reset to null for a new setup or
// a second call. Loaded entries, check-outs, the session ID and the load step are not touched.
void tcODBC::ODBC_Destroy()
{
    tcDebugInfo di("ODBC_Destroy");
    delete m_pLockWarningTimer;
    delete m_pDocCheckTimer;
    delete m_pCheckoutStatusTimer;
    m_pLockWarningTimer = m_pDocCheckTimer = m_pCheckoutStatusTimer = nullptr;
    // The list holds addresses of the members, so that each can be deleted and nulled in one loop.
    // A new table member must be added here or in the second list below, or it leaks and outlives
    // its connection.
    for (tcDbTable** pp :
         {&m_pBlocksTable, &m_pSortOrdersTable, &m_pElementsTable, &m_pAttributesTable, &m_pRelationsTable,
          &m_pEntitiesTable, &m_pListsTable, &m_pListItemsTable, &m_pRefTypesTable, &m_pRefLabelSetsTable,
          &m_pRefLabelsTable, &m_pLabelSetsTable, &m_pLabelsTable, &m_pSpecialTypesTable, &m_pStyleSetsTable,
          &m_pStylesTable, &m_pStylesOrderTable, &m_pStylesMasksTable, &m_pStylesAutoNumberTable, &m_pDocumentTable,
          &m_pSectionsTable, &m_pEntriesTable, &m_pEntryListTable, &m_pTreeTable})
    {
        delete *pp;
        *pp = nullptr;
    }
    for (tcDbTable* p : m_apWorkerTreeTables)
        delete p;
    m_apWorkerTreeTables.clear();
    for (tcDbTable** pp :
         {&m_pNextIDTable, &m_pUsersTable, &m_pInfoTable, &m_pCheckoutsTable, &m_pIDNextIDTable, &m_pSessionsTable})
    {
        delete *pp;
        *pp = nullptr;
    }
    // Connections go after all the table objects that work on them.
    tDbFreeConnection(m_pDb);
    m_pDb = nullptr;
    for (tcDbConnection* p : m_apWorkerDb)
        tDbFreeConnection(p);
    m_apWorkerDb.clear();
    tDbFreeConnection(m_pIDDb);
    m_pIDDb = nullptr;
    tDbFreeConnection(m_pBeatDb);
    m_pBeatDb = nullptr;
}

// The masking matters because "/" separates groups in a configuration path: a source given as a
// file path would otherwise create nested groups. Sources differing only in punctuation, such as
// "my-db" and "my_db", share one path.
std::wstring tcODBC::LogonConfigPath() const
{
    const std::wstring sSource = (m_sDataSourceName + L"|" + m_sTablePrefix).ToStdWstring();
    return L"/PerDatasource/" + tMaskedGroupName(sSource) + L"/User";
}

// The bar is there even when the prefix is empty, as in "words|".
wxString tcODBC::GetDatasource() { return m_sDataSourceName + L"|" + m_sTablePrefix; }

int tcODBC::LoadMerge(int&, wchar_t*) { return -1; }

void tcODBC::ClearRestoreInfo() {}

bool tcODBC::CanOptimiseIndexes() { return true; }

bool tcODBC::CanModifyDTDWithoutLocking() { return false; }

int tcODBC::GetMaximumEntriesAllowedInMemory() { return -1; }

// There is no separate load in one go: this too does a single step, and the caller repeats it
// while the result is 2.
int tcODBC::LoadDictionary(int& nPercent, wchar_t* sMessage) { return LoadDictionaryPartial(nPercent, sMessage); }

namespace
{
// The caller's status buffer holds 8192 wide characters (the tcIO
// contract); longer texts are cut.
void tCopyStatus(wchar_t* sBuffer, const std::wstring& sText)
{
    if (!sBuffer)
        return;
    // One place of the 8192 is kept for the terminating zero.
    const size_t n = std::min<size_t>(sText.size(), 8191);
    wmemcpy(sBuffer, sText.c_str(), n);
    sBuffer[n] = 0;
}
}

// Returns 2 while steps remain, 0 when finished and -1 on failure. The steps run 0, 1, 2, 3, 6, 4,
// 9, 7, 8, 10, then 12 for an old schema, then 11; the numbers are labels, not an order. A new
// load needs m_nLoadStep set to 0, as its initial -1 ends in the default case.
int tcODBC::LoadDictionaryPartial(int& nPercent, wchar_t* sMessage)
{
    tcDebugInfo di("LoadDictionaryPartial");
    tcLog::LogStr(std::string("Load Dictionary(Partial)"), true);
    std::wstring sStatus;
    bool bStatus = false;
    // The text names the step that comes next, so the user sees it while that step runs. A
    // negative progress or a null text leaves the caller's value as it was.
    auto next = [&](int nNext, int nProgress, const wchar_t* sText) {
        m_nLoadStep = nNext;
        if (nProgress >= 0)
            nPercent = nProgress;
        if (sText)
        {
            sStatus = sText;
            bStatus = true;
        }
    };
    // m_nLoadStep stays unchanged, so another call would try the failed step again.
    auto fail = [&](const wchar_t* sError) {
        AddLoadError(sError);
        return -1;
    };
    int nResult = 2;
    switch (m_nLoadStep)
    {
    case 0:
        next(1, 0, L"Loading sort orders");
        break;
    case 1:
        tcLog::LogStr(std::string("Load SortOrders"), true);
        if (!LoadSortOrders())
            return fail(L"Loading sort orders failed");
        next(2, 0, L"Loading DTD");
        break;
    case 2:
        tcLog::LogStr(std::string("Load DTD"), true);
        if (!LoadDTD())
            return fail(L"Loading DTD failed");
        next(3, 1, L"Loading cross-reference types");
        break;
    case 3:
        tcLog::LogStr(std::string("Load cross references"), true);
        if (!LoadCrossRefs())
            return fail(L"Loading cross references failed");
        next(6, 2, L"Loading plugins");
        break;
    case 6:
    {
        bool bOK = LoadPlugins();
        // The only step that reconnects itself: the blocks are read again.
        while (!bOK && ConnectionLost())
        {
            if (!ODBC_HANDLE_RECONNECT(this))
                break;
            bOK = LoadPlugins();
        }
        if (!bOK)
            return fail(L"Loading plugins failed");
        next(4, 3, L"Loading styles");
        break;
    }
    case 4:
        tcLog::LogStr(std::string("Load Styles"), true);
        if (!LoadStyles(true))
            return fail(L"Loading styles failed");
        next(9, 3, L"Info");
        break;
    case 9:
        tcLog::LogStr(std::string("Load INFO"), true);
        if (!LoadInfo())
            return fail(L"Loading database info failed");
        next(7, 4, L"Loading document");
        break;
    case 7:
        tcLog::LogStr(std::string("Load Document"), true);
        if (!ODBCLoadDocument())
            return fail(L"Loading document failed");
        next(8, 5, L"Loading special types");
        break;
    case 8:
        // Loads nothing: the special types are read at the end of ODBCLoadDocument, and this step
        // only moves the progress on.
        next(10, 6, L"Opening checkouts table");
        break;
    case 10:
        tcLog::LogStr(std::string("Load CHECKOUTS"), true);
        if (!LoadCheckouts())
            return fail(L"Loading checkouts table failed");
        // Must follow LoadCheckouts, which loads the checked-out entries that the recovery copies
        // are put into.
        RestoreRecoveryFiles();
        // Only versions within 0.04 of 2.0 take the conversion step: 2.03 does, 2.1 goes straight
        // to 11.
        next(std::fabs(m_fSchemaVersion - 2.0f) <= ODBC_SCHEMA_TOLERANCE ? 12 : 11, -1, nullptr);
        break;
    case 12:
    {
        // The lock comes before loading and converting, as the conversion changes the whole
        // document and other users must not edit it meanwhile.
        if (!RequestDocLock())
            return fail(L"Failed to lock document for PCDATA schema upgrade");
        bool bCancelled = false, bInvalidated = false;
        // A cancelled load leaves entries in the old model that the
        // conversion would never reach: the open fails instead.
        if (!LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated) || bCancelled)
            return fail(L"Loading of entire database failed during PCDATA schema upgrade");
        if (!tConvertDocumentFromOldAttrPCDATAModel(GetDoc()))
            return fail(L"PCDATA schema upgrade failed");
        next(11, -1, nullptr);
        break;
    }
    case 11:
        tcLog::LogStr(std::string("Load Finished"), true);
        // Done last so that the numbering also covers what the conversion step may have changed.
        if (GetDoc() && GetDoc()->GetDTD())
            GetDoc()->GetDTD()->CalculateNextListID();
        // Back to the start, so that the next call begins a fresh load.
        m_nLoadStep = 0;
        nResult = 0;
        break;
    default:
        tAssert(__FILE__, __LINE__, "0");
        return -1;
    }
    if (bStatus)
        tCopyStatus(sMessage, sStatus);
    return nResult;
}

bool tcODBC::IsEntryAvailable(unsigned nEntryID) { return IsEntryLoaded(nEntryID); }

bool tcODBC::CanIOUpdate() { return true; }

int tcODBC::GetNumCheckouts() { return static_cast<int>(m_mapCheckedOut.size()); }

// Answers from the remembered flag without asking the database.
bool tcODBC::CheckDocLock() { return m_bDocLockHeld; }

void tcODBC::GetStatusInfo(tcIOStatusInfo& info) { GetStatistics(info); }

void tcODBC::SetUserLoggedInState(unsigned nUserID, int nState)
{
    if (!m_pUsersTable)
        return;
    tcDebugInfo di("SetUserLoggedInState");
    m_pUsersTable->StartAtomicTransaction();
    const bool bOK = m_pUsersTable->Update("iWi", L"loggedin", nState, L"user_id", static_cast<int>(nUserID));
    // Read before the transaction ends, so that ending it cannot change the answer. Only a lock is
    // reported to the user; other failures pass silently here.
    const bool bLocked = !bOK && m_pDb && m_pDb->IsLocked();
    m_pUsersTable->EndAtomicTransaction(bOK);
    if (bLocked)
        vkLogVisibleWarning(L"%s", LockedMessage(nState ? L"Recording the log-on" : L"Recording the log-off").c_str());
}

