// The connection side of the thin layer over unixODBC: connection
// information, one open connection with what the database back end reads
// of it (system kind, versions, the connection-lost flag), plain statements
// and the connection's one manual-commit transaction. The ODBC headers stay
// in the source files of the layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <chrono>
#include <string>
#include <vector>

// The database systems the back end tells apart; any other system is
// DBMS_UNKNOWN. The numbers are those the back end logs and switches on.
enum teDbms
{
    DBMS_UNKNOWN = 0,
    DBMS_ORACLE = 1,
    DBMS_SYBASE_ASA = 2,
    DBMS_SYBASE_ASE = 3,
    DBMS_MS_SQL_SERVER = 4,
    DBMS_MY_SQL = 5,
    DBMS_POSTGRES = 6,
    DBMS_ACCESS = 7,
    DBMS_DBASE = 8,
    DBMS_INFORMIX = 9,
    DBMS_VIRTUOSO = 10,
    DBMS_DB2 = 11,
    DBMS_INTERBASE = 12,
    DBMS_PERVASIVE_SQL = 13,
    DBMS_XBASE_SEQUITER = 14,
    DBMS_FIREBIRD = 15
};

// The kind of a system by the name its driver reports (SQL_DBMS_NAME);
// MariaDB counts as MySQL.
teDbms tDbmsFromName(const std::wstring& sDbmsName);
// The name the back end logs for a kind ("Unknown" for any other value).
const wchar_t* tDbmsLogName(int nDbms);

// tsDbVersion is a version as three numbers: major, minor, build.
struct tsDbVersion
{
    int nMajor = 0;
    int nMinor = 0;
    int nBuild = 0;
};
// The first three runs of digits of a driver's version text ("15.0018",
// "10.11.000019", "03.02.0000"); missing numbers are 0.
tsDbVersion tParseDbVersion(const std::wstring& sText);

// Whether a name may stand in SQL text as it is: one or more of
// [A-Za-z0-9_]. Table prefixes and charset names must pass.
bool tDbIsSafeName(const std::wstring& sName);
// A connection string for the PostgreSQL driver gets "CommLog=0" unless it
// sets CommLog itself: the system's driver entry may switch the driver's
// traffic log on, which writes every statement, readable by others, under
// the temporary folder. Other strings come back unchanged.
std::wstring tDbWithoutDriverLog(const std::wstring& sConnection);

// tsDbConnectInfo is what a connection is opened with: a configured data
// source name or a whole connection string (the string wins when both are
// set), and the log-on. The password is never logged.
struct tsDbConnectInfo
{
    std::wstring sDataSource;
    std::wstring sConnectionString;
    std::wstring sUser;
    std::wstring sPassword;
};

// The ODBC date-time record: 16 bytes, laid out as the driver's
// SQL_TIMESTAMP_STRUCT (checked in the source file).
//   0  int16  year
//   2  uint16 month (1 to 12), day, hour, minute, second
//  12  uint32 fraction of the second in nanoseconds
struct tsDbTimestamp
{
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint32_t fraction = 0;
};

// One diagnostic record of a failed call.
struct tsDbDiagnostic
{
    std::string sState;
    int nNative = 0;
    std::wstring sMessage;
};

// One bound value of a statement: an integer, a real, a text or a
// date-time (the DB_COL_ types of vkDbCursor.h, 1 to 6).
struct tsDbParam
{
    int nType = 2;
    int32_t n = 0;
    double f = 0;
    std::wstring s;
    tsDbTimestamp ts;
};

struct tsDbConnectionHandles;

// The values of one bound column of the rows of a bulk insert: integers,
// reals, date-times, or texts as the bytes that travel (UTF-8 or UTF-16,
// as the connection's texts), text i from pEnds[i - 1] (0 for the first)
// to pEnds[i].
struct tsDbRowValues
{
    int nType = 0;
    const int32_t* pInts = nullptr;
    const float* pReals = nullptr;
    const tsDbTimestamp* pTimes = nullptr;
    const char* pTexts = nullptr;
    const size_t* pEnds = nullptr;
};

// tiDbDirectWriter is another route to the same database that takes every
// write of a connection while it is set (the embedded file's own library
// for the rows of a new file): statements, bulk inserts, commit, rollback.
class tiDbDirectWriter
{
public:
    virtual ~tiDbDirectWriter() = default;
    virtual bool Exec(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams) = 0;
    // nRows rows of one INSERT (UTF-8, a ? per bound column).
    virtual bool InsertRows(const std::string& sStatement, const std::vector<tsDbRowValues>& aColumns, size_t nRows,
                            bool bWideTexts) = 0;
    virtual bool Commit() = 0;
    virtual bool Rollback() = 0;
    virtual std::wstring LastError() const = 0;
};

// What a statement hook answers: let the statement run, or take it as done
// or as failed without sending it (tests record statements and inject
// faults this way).
enum teDbHookAnswer
{
    DB_HOOK_RUN,
    DB_HOOK_SUCCEED,
    DB_HOOK_FAIL
};
using tfDbStatementHook = std::function<teDbHookAnswer(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams)>;

// tcDbConnection is one open connection in manual-commit mode. Every
// statement stays in the connection's transaction until CommitTrans or
// RollbackTrans. Used by one thread at a time.
class tcDbConnection
{
public:
    ~tcDbConnection();
    tcDbConnection(const tcDbConnection&) = delete;
    tcDbConnection& operator=(const tcDbConnection&) = delete;

    // A connection object without a server: it reports the given system and
    // versions and every statement fails (tests of the checks on systems
    // this machine has no driver for).
    static std::unique_ptr<tcDbConnection> CreateUnconnected(int nDbms, const tsDbVersion& dbms,
                                                             const tsDbVersion& driver,
                                                             const std::wstring& sDbmsName = L"");

    // The system kind (a teDbms value).
    int Dbms() const { return m_nDbms; }
    // The system's own name as its driver reports it.
    const std::wstring& GetDbmsName() const { return m_sDbmsName; }
    const tsDbVersion& GetDbmsVersion() const { return m_DbmsVersion; }
    const tsDbVersion& GetDriverVersion() const { return m_DriverVersion; }
    // Longest variable-length text and long text, in characters, that the
    // driver reports for its types (0 when it reports none).
    int GetMaxVarcharLength() const { return m_nMaxVarchar; }
    int GetMaxLongTextLength() const { return m_nMaxLongText; }
    // Set by a failed call that lost the connection (SQLSTATE class 08, the
    // drivers' server-gone errors, a dead connection); cleared by a failed
    // call that did not.
    bool IsConnectionLost() const { return m_bConnectionLost; }
    // When the call that found the connection lost began; a default value
    // while the connection has not been lost.
    std::chrono::steady_clock::time_point LostSince() const { return m_tLostSince; }
    // Whether the last failure was the database file locked by another
    // program past the busy timeout (the embedded SQLite file).
    bool IsLocked() const { return m_bLocked; }
    // Whether any failure since the last call was that lock; clears it.
    bool TakeLockedSeen()
    {
        const bool b = m_bLockedSeen;
        m_bLockedSeen = false;
        return b;
    }
    // The text of the last failure, for logs and messages.
    const std::wstring& GetLastError() const { return m_sLastError; }
    const std::vector<tsDbDiagnostic>& GetLastDiagnostics() const { return m_aLastDiagnostics; }
    // Whether the connection's texts travel as UTF-16 (otherwise UTF-8).
    bool UsesWideText() const { return m_bWideText; }

    // Runs one statement on the connection's own statement handle; its
    // result rows, if any, are then read with GetNext and GetData.
    bool ExecSql(const std::wstring& sStatement);
    // The same with each ? of the statement bound to the next value.
    bool ExecSql(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams);
    // Rows the last ExecSql changed; -1 when the driver does not say or a
    // hook answered for the statement.
    long long GetRowsAffected() const;
    // Fetches the next row of the last ExecSql; false when none is left.
    bool GetNext();
    // Column nColumn (1-based) of the current row: an integer, a real, a
    // date-time or a text; false when NULL or not readable.
    bool GetDataInt(int nColumn, int32_t& nValue);
    bool GetDataDouble(int nColumn, double& fValue);
    bool GetDataTimestamp(int nColumn, tsDbTimestamp& ts);
    bool GetDataText(int nColumn, std::wstring& sValue);

    bool CommitTrans();
    bool RollbackTrans();
    // While set, every write of the connection goes to it (not owned).
    void SetDirectWriter(tiDbDirectWriter* p) { m_pDirect = p; }
    tiDbDirectWriter* GetDirectWriter() const { return m_pDirect; }
    // bOk; when false, the direct writer's failure becomes the
    // connection's last one.
    bool DirectResult(bool bOk);

    // The name as an identifier of this system ("x", MySQL `x`), the
    // quotes inside doubled.
    std::wstring QuoteIdentifier(const std::wstring& sName) const;
    // Whether a table of that name exists.
    bool TableExists(const std::wstring& sTable);

    // Every statement of the connection and its cursors passes here before
    // it runs (commit and rollback as "COMMIT" and "ROLLBACK"): into the SQL
    // log when that is on, then to the hook when one is set. Bound values
    // never reach the log.
    teDbHookAnswer BeforeStatement(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams = {});
    bool HasStatementObservers() const { return m_pSqlLog || m_fHook; }
    void SetStatementHook(tfDbStatementHook fHook) { m_fHook = std::move(fHook); }
    // Writes each statement's text into sFile (replaced unless bAppend)
    // while on; false when the file cannot be opened.
    bool SetSqlLogging(bool bOn, const std::wstring& sFile = L"", bool bAppend = false);
    // The text limits a connection without a server reports.
    void SetTextLimits(int nMaxVarchar, int nMaxLongText)
    {
        m_nMaxVarchar = nMaxVarchar;
        m_nMaxLongText = nMaxLongText;
    }

    // The layer's own use: handles, diagnostics after a failure.
    tsDbConnectionHandles* Handles() const { return m_pHandles.get(); }
    // The socket to the server the driver opened for this connection, with
    // its inode so that a number used again is told apart; -1 and 0 for an
    // embedded file or when it was not told apart from others.
    int SocketFd() const { return m_nSocketFd; }
    unsigned long long SocketInode() const { return m_nSocketInode; }
    // Shuts the socket while it is still the connection's, so that freeing
    // the connection waits for no answer of a server that may have
    // stopped; the server rolls back what was open when it sees the end.
    void ShutSocket() const;
    // Reads the diagnostics of a failed call on the handle (type as ODBC's
    // SQL_HANDLE_ values), sets or clears the lost flag and the error text.
    void NoteFailure(short nHandleType, void* pHandle, const wchar_t* sWhat);
    // Records a failure that no handle describes (unconnected object).
    void NoteFailureText(const std::wstring& sText);

private:
    tcDbConnection();
    friend std::unique_ptr<tcDbConnection> tDbGetConnection(const tsDbConnectInfo&, std::wstring*);
    void ReadIdentity();

    std::unique_ptr<tsDbConnectionHandles> m_pHandles;
    int m_nDbms = DBMS_UNKNOWN;
    std::wstring m_sDbmsName;
    tsDbVersion m_DbmsVersion;
    tsDbVersion m_DriverVersion;
    int m_nMaxVarchar = 0;
    int m_nMaxLongText = 0;
    bool m_bConnectionLost = false;
    // The start of the last call sent, and of the one that found the
    // connection lost: an outage counts from the first failed call.
    std::chrono::steady_clock::time_point m_tCallStart;
    std::chrono::steady_clock::time_point m_tLostSince;
    bool m_bLocked = false;
    bool m_bLockedSeen = false;
    bool m_bWideText = true;
    std::wstring m_sLastError;
    std::vector<tsDbDiagnostic> m_aLastDiagnostics;
    std::FILE* m_pSqlLog = nullptr;
    tfDbStatementHook m_fHook;
    // Whether the last ExecSql reached the driver, so its row count is its own.
    bool m_bLastRan = false;
    tiDbDirectWriter* m_pDirect = nullptr;
    int m_nSocketFd = -1;
    unsigned long long m_nSocketInode = 0;
};

// How long the statements of a check-out wait for the database server to
// answer before its connection counts as lost.
inline constexpr std::chrono::seconds kDbCheckoutAnswerBound{15};

// While armed on a connection, a server that has not answered within the
// bound has the connection's socket shut, so that the waiting call fails as
// a lost connection and the reconnect loop takes over. A stopped server's
// kernel still acknowledges its traffic: neither a statement time-out of
// the server nor a time-out of the network ever ends that wait.
class tcDbAnswerBound
{
public:
    explicit tcDbAnswerBound(std::chrono::milliseconds bound = kDbCheckoutAnswerBound) : m_Bound(bound) {}
    ~tcDbAnswerBound() { Disarm(); }
    tcDbAnswerBound(const tcDbAnswerBound&) = delete;
    tcDbAnswerBound& operator=(const tcDbAnswerBound&) = delete;
    // The bound starts again on that connection (null or embedded: none).
    void Arm(const tcDbConnection* pDb);
    void Disarm();

private:
    std::chrono::milliseconds m_Bound;
    uint64_t m_nArmed = 0;
};

// Opens a connection (manual commit); null with the driver's error text in
// *pError on failure.
std::unique_ptr<tcDbConnection> tDbGetConnection(const tsDbConnectInfo& info, std::wstring* pError = nullptr);
// Whether unixODBC knows a data source of that name (odbc.ini of the user
// or the system).
bool tDbIsConfiguredDataSource(const std::wstring& sName);
// Rolls back what is open, closes and frees the connection; null does
// nothing.
void tDbFreeConnection(tcDbConnection* pDb);

// Text conversions of the layer (UTF-16 and UTF-8 against wide text).
std::u16string tDbToUTF16(const std::wstring& s);
std::wstring tDbFromUTF16(const char16_t* p, size_t n);
std::string tDbToUTF8(const std::wstring& s);
std::wstring tDbFromUTF8(const char* p, size_t n);

// An outage that holds the user's work up longer than this is said: "lost"
// once, then "back after N s" counted from the call that failed first,
// whichever ends it (a read tried again, or the reconnect loop).
inline constexpr std::chrono::milliseconds kDbOutageMoment{1000};
// Says once per outage that the connection was lost (that the server did
// not answer within the bound, when that was the cause). Any thread.
void tSayDbConnectionLost();
// The outage that began at tLost is over: says "back after N s" when "lost"
// was said or the outage outlasted a moment (saying "lost" first); nothing
// after a mere moment. Any thread.
void tSayDbConnectionBack(std::chrono::steady_clock::time_point tLost);
// Tests start afresh.
void tResetDbOutageSaid();
