/*
 * Opens a database through ODBC, runs statements on it and turns the driver's errors into one
 * last-error text with flags for a lost link and a locked file. tDbGetConnection logs on, switches
 * autocommit off and reads what the server is; ExecSql, GetNext and the GetData calls then share
 * one statement handle, so a new statement ends the previous result. A log, a hook or a direct
 * writer can stand before ODBC. Calls can be given a time bound: a watcher thread shuts the socket
 * of one that exceeds it, and the outage messages share two process-wide atomics.
 */
#include "database/vkDbConnection.h"
#include "database/vkDbDriverLog.h"
#include "database/vkDbHandles.h"
#include "foundation/vkLog.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <dirent.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

// The timestamp functions copy the record bytewise to and from the driver's structure, which works
// only while both have the same size.
static_assert(sizeof(tsDbTimestamp) == sizeof(SQL_TIMESTAMP_STRUCT), "the record is the driver's layout");
// tGetInfoText hands a char16_t buffer straight to the wide calls, and texts are bound and read as
// UTF-16 units.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's wide characters are UTF-16");

// ==== text ===================================================================

std::u16string tDbToUTF16(const std::wstring& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (wchar_t wc : s)
    {
        uint32_t c = static_cast<uint32_t>(wc);
        // Surrogates standing alone as a wchar_t and values beyond Unicode have no encoding, so
        // each becomes the replacement character U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000)
        {
            // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits are 0x3D and its lower ten
            // 0x200, which gives the pair D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::wstring tDbFromUTF16(const char16_t* p, size_t n)
{
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t c = p[i];
        // A high surrogate counts only with a low one right behind it inside the n units. The pair
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and the second unit is skipped. A
        // half without its partner becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

std::string tDbToUTF8(const std::wstring& s)
{
    std::string out;
    out.reserve(s.size());
    for (wchar_t wc : s)
    {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            // The lead byte tells the length and each further byte carries six bits. U+20AC takes
            // the three-byte branch below: E2, 82, AC.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::wstring tDbFromUTF8(const char* p, size_t n)
{
    std::wstring out;
    out.reserve(n);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = s[i];
        // The replacement character and length 1 stand for a byte that can start no sequence, such
        // as a continuation byte on its own.
        uint32_t c = 0xFFFD;
        size_t nLen = 1;
        if (b < 0x80)
            c = b;
        else if ((b & 0xE0) == 0xC0)
            nLen = 2, c = b & 0x1F;
        else if ((b & 0xF0) == 0xE0)
            nLen = 3, c = b & 0x0F;
        else if ((b & 0xF8) == 0xF0)
            nLen = 4, c = b & 0x07;
        if (nLen > 1)
        {
            // A sequence cut off by the end of the input gives one replacement character for all
            // bytes that remain.
            if (i + nLen > n)
            {
                c = 0xFFFD;
                nLen = n - i;
            }
            else
                for (size_t k = 1; k < nLen; ++k)
                {
                    if ((s[i + k] & 0xC0) != 0x80)
                    {
                        // Only the bytes before the offending one are consumed, so that byte is
                        // read again as a possible start: E2 41 gives U+FFFD and then the letter
                        // A.
                        c = 0xFFFD;
                        nLen = k;
                        break;
                    }
                    c = (c << 6) | (s[i + k] & 0x3F);
                }
        }
        out.push_back(static_cast<wchar_t>(c));
        i += nLen;
    }
    return out;
}

// ==== names and versions =====================================================

namespace
{
// Works character by character, so the result has the same length as the input. tConnectionValue
// relies on this when it uses positions found in the lowered text to cut the original.
std::wstring tLower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

bool tHas(const std::wstring& s, const wchar_t* sPart) { return s.find(sPart) != std::wstring::npos; }
}

// The first match wins, so the order of the tests is part of the rule. An unrecognised or empty
// name gives DBMS_UNKNOWN.
teDbms tDbmsFromName(const std::wstring& sDbmsName)
{
    const std::wstring s = tLower(sDbmsName);
    // Longer names first: Sybase's enterprise server also reports
    // "SQL Server", Microsoft's its own prefix.
    if (tHas(s, L"adaptive server anywhere") || tHas(s, L"sql anywhere"))
        return DBMS_SYBASE_ASA;
    // An exact comparison, because the name "Microsoft SQL Server" contains these words too and
    // has to reach the next test.
    if (tHas(s, L"adaptive server enterprise") || s == L"sql server")
        return DBMS_SYBASE_ASE;
    if (tHas(s, L"microsoft sql server"))
        return DBMS_MS_SQL_SERVER;
    if (tHas(s, L"oracle"))
        return DBMS_ORACLE;
    if (tHas(s, L"mysql") || tHas(s, L"mariadb"))
        return DBMS_MY_SQL;
    if (tHas(s, L"postgres"))
        return DBMS_POSTGRES;
    if (tHas(s, L"access"))
        return DBMS_ACCESS;
    if (tHas(s, L"dbase"))
        return DBMS_DBASE;
    if (tHas(s, L"informix"))
        return DBMS_INFORMIX;
    if (tHas(s, L"virtuoso"))
        return DBMS_VIRTUOSO;
    // DB2 is recognised by the start of the name only, so that a suffix for its platform does not
    // matter.
    if (s.compare(0, 3, L"db2") == 0)
        return DBMS_DB2;
    if (tHas(s, L"interbase"))
        return DBMS_INTERBASE;
    if (tHas(s, L"pervasive"))
        return DBMS_PERVASIVE_SQL;
    if (tHas(s, L"xbase") || tHas(s, L"sequiter"))
        return DBMS_XBASE_SEQUITER;
    if (tHas(s, L"firebird"))
        return DBMS_FIREBIRD;
    return DBMS_UNKNOWN;
}

const wchar_t* tDbmsLogName(int nDbms)
{
    // Indexed by the DBMS number itself, so the order of the texts must follow that numbering.
    // Numbers outside 1 to 15 give the first text.
    static const wchar_t* const s_asNames[] = {L"Unknown",
                                               L"Oracle",
                                               L"Adaptive Server Anywhere",
                                               L"Adaptive Server Enterprise",
                                               L"Microsoft SQL Server",
                                               L"MySQL",
                                               L"PostgreSQL",
                                               L"Microsoft Access",
                                               L"DBASE",
                                               L"Informix",
                                               L"Virtuoso",
                                               L"DB2",
                                               L"Interbase",
                                               L"Pervasive SQL",
                                               L"XBASE Sequiter",
                                               L"Firebird"};
    return nDbms >= 1 && nDbms <= 15 ? s_asNames[nDbms] : s_asNames[0];
}

// Takes the first three runs of digits, whatever stands between them: "PostgreSQL 9.6.24" gives 9,
// 6, 24, and "08.00" gives 8, 0, 0. Runs that are not there stay 0.
tsDbVersion tParseDbVersion(const std::wstring& sText)
{
    int an[3] = {0, 0, 0};
    int nFound = 0;
    size_t i = 0;
    while (i < sText.size() && nFound < 3)
    {
        if (!std::iswdigit(static_cast<wint_t>(sText[i])))
        {
            ++i;
            continue;
        }
        long long n = 0;
        while (i < sText.size() && std::iswdigit(static_cast<wint_t>(sText[i])))
        {
            // Stops adding digits once the number has nine significant ones, so the result always
            // fits an int. The remaining digits are still passed over and do not start a new part.
            if (n < 100000000)
                n = n * 10 + (sText[i] - L'0');
            ++i;
        }
        an[nFound++] = static_cast<int>(n);
    }
    return {an[0], an[1], an[2]};
}

// Accepts ASCII letters, digits and the underscore only. An empty name is refused, and so are
// letters with accents, whatever the locale says about them.
bool tDbIsSafeName(const std::wstring& sName)
{
    if (sName.empty())
        return false;
    for (wchar_t c : sName)
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

// Adds CommLog=0 for a PostgreSQL driver unless the string already sets that key.
// "Driver={PostgreSQL Unicode};Server=db" comes back with ";CommLog=0" at its end. A string
// without a DRIVER key, for instance one with a DSN only, is returned as it is.
std::wstring tDbWithoutDriverLog(const std::wstring& sConnection)
{
    std::wstring sLower = sConnection;
    for (wchar_t& c : sLower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    // The value of the DRIVER key, braced or not.
    size_t nKey = std::wstring::npos;
    for (size_t n = sLower.find(L"driver"); n != std::wstring::npos; n = sLower.find(L"driver", n + 1))
    {
        size_t k = n + 6;
        while (k < sLower.size() && sLower[k] == L' ')
            ++k;
        // The word counts as a key only at the start or after a semicolon or space, and with an
        // equals sign behind it. Otherwise the same letters inside another key or a value would
        // match.
        const bool bAtStart = n == 0 || sLower[n - 1] == L';' || sLower[n - 1] == L' ';
        if (bAtStart && k < sLower.size() && sLower[k] == L'=')
        {
            nKey = k + 1;
            break;
        }
    }
    if (nKey == std::wstring::npos)
        return sConnection;
    const size_t nEnd = sLower[nKey] == L'{' ? sLower.find(L'}', nKey) : sLower.find(L';', nKey);
    const std::wstring sDriver = sLower.substr(nKey, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nKey);
    if (sDriver.find(L"postgres") == std::wstring::npos && sDriver.find(L"psqlodbc") == std::wstring::npos)
        return sConnection;
    if (sLower.find(L"commlog") != std::wstring::npos)
        return sConnection;
    std::wstring s = sConnection;
    if (!s.empty() && s.back() != L';')
        s += L';';
    return s + L"CommLog=0";
}

// ==== the connection =========================================================

tsDbConnectionHandles::~tsDbConnectionHandles()
{
    // The order is from the inside out: the statement belongs to the connection and the connection
    // to the environment, and ODBC refuses to free a parent before its child.
    if (hStmt)
        SQLFreeHandle(SQL_HANDLE_STMT, hStmt);
    if (hDbc)
    {
        if (bConnected)
        {
            // Ends the open transaction first, since with manual commit SQLDisconnect fails while
            // one is running. Work that was not committed is dropped here.
            SQLEndTran(SQL_HANDLE_DBC, hDbc, SQL_ROLLBACK);
            SQLDisconnect(hDbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, hDbc);
    }
    if (hEnv)
        SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
}

tcDbConnection::tcDbConnection() = default;
// Closes the log only. The ODBC handles are released by the record in m_pHandles, which rolls back
// what is still open.
tcDbConnection::~tcDbConnection()
{
    if (m_pSqlLog)
        std::fclose(m_pSqlLog);
}

// Called before a statement runs. Callers go on only with DB_HOOK_RUN; for any other answer they
// return at once, true for DB_HOOK_SUCCEED and false otherwise, and the database sees nothing.
teDbHookAnswer tcDbConnection::BeforeStatement(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams)
{
    if (m_pSqlLog)
    {
        // Written before the hook is asked, so a refused statement is in the log too. Only the
        // statement text goes there, not the parameter values. The flush keeps the last line
        // should the process end abruptly.
        const std::string s = tDbToUTF8(sStatement);
        std::fprintf(m_pSqlLog, "%s\n", s.c_str());
        std::fflush(m_pSqlLog);
    }
    if (!m_fHook)
        return DB_HOOK_RUN;
    const teDbHookAnswer e = m_fHook(sStatement, aParams);
    if (e == DB_HOOK_FAIL)
        NoteFailureText(L"statement refused");
    return e;
}

bool tcDbConnection::SetSqlLogging(bool bOn, const std::wstring& sFile, bool bAppend)
{
    // The previous log is closed in every case, so a second call never leaks it. When the new file
    // cannot be opened the pointer stays null, logging is off and the answer is false.
    if (m_pSqlLog)
        std::fclose(m_pSqlLog);
    m_pSqlLog = nullptr;
    if (!bOn)
        return true;
    // The e in the mode opens the file close-on-exec, so child programs do not inherit it.
    m_pSqlLog = std::fopen(tDbToUTF8(sFile).c_str(), bAppend ? "ae" : "we");
    return m_pSqlLog != nullptr;
}

// A connection object that knows its database kind but has no handles. Running a statement on it
// fails with "not connected" unless a hook or a direct writer answers.
std::unique_ptr<tcDbConnection> tcDbConnection::CreateUnconnected(int nDbms, const tsDbVersion& dbms,
                                                                  const tsDbVersion& driver,
                                                                  const std::wstring& sDbmsName)
{
    std::unique_ptr<tcDbConnection> p(new tcDbConnection());
    p->m_nDbms = nDbms;
    p->m_DbmsVersion = dbms;
    p->m_DriverVersion = driver;
    p->m_sDbmsName = sDbmsName.empty() ? tDbmsLogName(nDbms) : sDbmsName;
    // With no driver to ask, fixed limits stand in for those that ReadIdentity would read.
    p->m_nMaxVarchar = 255;
    p->m_nMaxLongText = 65535;
    return p;
}

namespace
{
// MySQL's client errors for a server that went away or a lost link.
bool tIsMySQLServerGone(int nNative) { return nNative == 2006 || nNative == 2013 || nNative == 2055; }

bool tMessageSaysGone(const std::wstring& sMessage)
{
    const std::wstring s = tLower(sMessage);
    return tHas(s, L"server closed the connection") || tHas(s, L"no connection to the server") ||
           tHas(s, L"terminating connection") || tHas(s, L"server has gone away") ||
           tHas(s, L"lost connection to") || tHas(s, L"connection is dead") || tHas(s, L"could not send data") ||
           tHas(s, L"could not receive data");
}
}

// The embedded file's lock, held by another connection past the busy
// timeout: SQLite's SQLITE_BUSY (5) and SQLITE_LOCKED (6).
bool tMessageSaysLocked(const std::wstring& sMessage)
{
    const std::wstring s = tLower(sMessage);
    return tHas(s, L"database is locked") || tHas(s, L"database table is locked") || tHas(s, L"database is busy");
}

// Builds the last error from sWhat and the diagnostics of the handle, and sets the lost and locked
// flags. It has to run before another call on the same handle, because that call discards the
// diagnostics. A null handle leaves just the text.
void tcDbConnection::NoteFailure(short nHandleType, void* pHandle, const wchar_t* sWhat)
{
    m_aLastDiagnostics.clear();
    std::wstring sText = sWhat ? sWhat : L"";
    bool bLost = false;
    bool bLocked = false;
    if (pHandle)
    {
        // Records count from 1, and the loop ends at the first one missing. The upper limit keeps
        // a driver that never stops answering from holding the loop.
        for (SQLSMALLINT i = 1; i < 20; ++i)
        {
            SQLCHAR sState[6] = {0};
            SQLINTEGER nNative = 0;
            SQLCHAR sMsg[2048] = {0};
            SQLSMALLINT nLen = 0;
            const SQLRETURN r = SQLGetDiagRecA(nHandleType, pHandle, i, sState, &nNative, sMsg, sizeof sMsg, &nLen);
            if (!SQL_SUCCEEDED(r))
                break;
            tsDbDiagnostic d;
            d.sState = reinterpret_cast<const char*>(sState);
            d.nNative = nNative;
            d.sMessage = tDbFromUTF8(reinterpret_cast<const char*>(sMsg), strnlen(reinterpret_cast<char*>(sMsg), sizeof sMsg));
            // SQLSTATE class 08 is a connection error, and the three 57P codes are PostgreSQL
            // shutting down or not yet accepting sessions. The native numbers are compared only
            // for MySQL, as other servers use the same numbers for other errors.
            if (d.sState.compare(0, 2, "08") == 0 || d.sState == "57P01" || d.sState == "57P02" ||
                d.sState == "57P03" || (m_nDbms == DBMS_MY_SQL && tIsMySQLServerGone(d.nNative)) ||
                tMessageSaysGone(d.sMessage))
                bLost = true;
            if (tMessageSaysLocked(d.sMessage))
                bLocked = true;
            if (!sText.empty())
                sText += L": ";
            // Each record is added as its state in brackets and its message, for example "commit
            // failed: [HY000] database is locked", which also sets the locked flag.
            sText += L"[" + tDbFromUTF8(d.sState.data(), d.sState.size()) + L"] " + d.sMessage;
            m_aLastDiagnostics.push_back(d);
        }
    }
    // Some drivers report a broken link with a general error; the
    // connection's own dead flag decides then.
    if (!bLost && m_pHandles && m_pHandles->hDbc && m_pHandles->bConnected)
    {
        // Asked only after a successful log-on and only when no record already told of the loss.
        SQLUINTEGER nDead = SQL_CD_FALSE;
        if (SQL_SUCCEEDED(SQLGetConnectAttr(m_pHandles->hDbc, SQL_ATTR_CONNECTION_DEAD, &nDead, 0, nullptr)) &&
            nDead == SQL_CD_TRUE)
            bLost = true;
    }
    // Set only when the state changes from connected to lost, so failed attempts afterwards do not
    // move the start of the outage. The start of the failed call is taken, as the wait for an
    // answer belongs to the outage; before any call has started, the present moment is used.
    if (bLost && !m_bConnectionLost)
        m_tLostSince = m_tCallStart.time_since_epoch().count() ? m_tCallStart : std::chrono::steady_clock::now();
    // Both flags describe this failure alone and go back to false with the next different one.
    // m_bLockedSeen is only ever set here, so it still tells of a lock that later errors have
    // covered.
    m_bConnectionLost = bLost;
    m_bLocked = bLocked;
    if (bLocked)
        m_bLockedSeen = true;
    m_sLastError = sText;
}

bool tcDbConnection::DirectResult(bool bOk)
{
    if (bOk)
        return true;
    // NoteFailureText clears the locked flag, so the flag is worked out from the new text
    // afterwards and not before.
    NoteFailureText(m_pDirect ? m_pDirect->LastError() : std::wstring(L"no direct writer"));
    m_bLocked = tMessageSaysLocked(m_sLastError);
    if (m_bLocked)
        m_bLockedSeen = true;
    return false;
}

// For failures that have no ODBC diagnostics. Earlier records and both flags are cleared, so that
// they cannot be taken for details of this failure.
void tcDbConnection::NoteFailureText(const std::wstring& sText)
{
    m_aLastDiagnostics.clear();
    m_bConnectionLost = false;
    m_bLocked = false;
    m_sLastError = sText;
}

namespace
{
std::wstring tGetInfoText(SQLHDBC hDbc, SQLUSMALLINT nInfo)
{
    // The wide call: the driver manager does not narrow every Unicode
    // driver's answers, and it widens an ANSI driver's.
    char16_t s[512] = {0};
    SQLSMALLINT n = 0;
    // The size is given in bytes and leaves out the last character, so the zeroed buffer still
    // ends in a zero. A failed call gives an empty text.
    if (!SQL_SUCCEEDED(SQLGetInfoW(hDbc, nInfo, s, sizeof s - 2, &n)))
        return {};
    // The length is counted up to the first zero, within the buffer, and not taken from the length
    // the driver reports.
    size_t nLen = 0;
    while (nLen < 511 && s[nLen])
        ++nLen;
    return tDbFromUTF16(s, nLen);
}

// The largest column size the driver gives for any of its types of that
// SQL type; 0 when it names none.
int tMaxTypeSize(SQLHDBC hDbc, SQLSMALLINT nType)
{
    // A statement handle of its own, so the connection's shared one and its result are left alone.
    SQLHSTMT h = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &h)))
        return 0;
    long long nMax = 0;
    if (SQL_SUCCEEDED(SQLGetTypeInfo(h, nType)))
    {
        while (SQL_SUCCEEDED(SQLFetch(h)))
        {
            SQLINTEGER n = 0;
            SQLLEN nInd = 0;
            // Column 3 of the type list is the column size. A null there counts as no statement
            // and does not change the maximum.
            if (SQL_SUCCEEDED(SQLGetData(h, 3, SQL_C_SLONG, &n, 0, &nInd)) && nInd != SQL_NULL_DATA)
                nMax = std::max<long long>(nMax, n);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return static_cast<int>(std::min<long long>(nMax, 0x7FFFFFFF));
}
}

// Needs a connected handle. It fills what later calls depend on: the kind of database decides
// quoting and the reading of native error codes, and m_bWideText decides how texts are bound and
// fetched.
void tcDbConnection::ReadIdentity()
{
    SQLHDBC hDbc = m_pHandles->hDbc;
    m_sDbmsName = tGetInfoText(hDbc, SQL_DBMS_NAME);
    m_nDbms = tDbmsFromName(m_sDbmsName);
    m_DbmsVersion = tParseDbVersion(tGetInfoText(hDbc, SQL_DBMS_VER));
    m_DriverVersion = tParseDbVersion(tGetInfoText(hDbc, SQL_DRIVER_VER));
    // Drivers list wide and narrow text types separately and may leave one out with 0, so the
    // larger of the two answers is the limit.
    m_nMaxVarchar = std::max(tMaxTypeSize(hDbc, SQL_WVARCHAR), tMaxTypeSize(hDbc, SQL_VARCHAR));
    m_nMaxLongText = std::max(tMaxTypeSize(hDbc, SQL_WLONGVARCHAR), tMaxTypeSize(hDbc, SQL_LONGVARCHAR));
    // The SQLite driver has no wide entry points: its texts are UTF-8.
    const std::wstring sDriver = tLower(tGetInfoText(hDbc, SQL_DRIVER_NAME));
    m_bWideText = sDriver.find(L"sqlite") == std::wstring::npos;
}

namespace
{
// The inode of the socket open as nFd; 0 when nFd is no socket.
unsigned long long tSocketInode(int nFd)
{
    char sPath[48];
    char sLink[64];
    std::snprintf(sPath, sizeof sPath, "/proc/self/fd/%d", nFd);
    const ssize_t n = readlink(sPath, sLink, sizeof sLink - 1);
    if (n <= 0)
        return 0;
    // readlink writes no closing zero; the size passed to it left room for this one.
    sLink[n] = 0;
    unsigned long long nInode = 0;
    // A socket's link reads like "socket:[12345]", which gives 12345. Files and pipes have other
    // texts and give 0.
    return std::sscanf(sLink, "socket:[%llu]", &nInode) == 1 ? nInode : 0;
}

// The sockets open in the process now.
std::set<std::pair<int, unsigned long long>> tOpenSockets()
{
    // Number and inode together identify a socket. If a number is closed and given to another
    // socket, the pair differs although the number is the same.
    std::set<std::pair<int, unsigned long long>> a;
    DIR* pDir = opendir("/proc/self/fd");
    if (!pDir)
        return a;
    while (const dirent* p = readdir(pDir))
    {
        const int nFd = std::atoi(p->d_name);
        // The names "." and ".." are passed over. The descriptor of the directory being read is in
        // the listing too, but it is no socket and drops out.
        if (p->d_name[0] >= '0' && p->d_name[0] <= '9')
            if (const unsigned long long nInode = tSocketInode(nFd))
                a.emplace(nFd, nInode);
    }
    closedir(pDir);
    return a;
}

// The bound that passed last, for the message of the outage it began; 0
// when the outage has another cause.
std::atomic<long long> g_nBoundPassedS{0};

// How long a log-on waits for the server's answer.
constexpr int kLogOnSeconds = 10;

// The value of a key of a connection string (the key lower case), without
// its braces; empty when the string has none.
std::wstring tConnectionValue(const std::wstring& sConnection, const std::wstring& sKey)
{
    // The search runs on a lowered copy and the value is cut from the original, so its case is
    // kept. For "DSN=Words;UID=a" and the key dsn the equals sign is at 3, the value runs from 4
    // to before 9, and the answer is "Words".
    const std::wstring sLower = tLower(sConnection);
    for (size_t n = sLower.find(sKey); n != std::wstring::npos; n = sLower.find(sKey, n + 1))
    {
        size_t k = n + sKey.size();
        while (k < sLower.size() && sLower[k] == L' ')
            ++k;
        // The key has to begin a part of the string: the dsn inside "FILEDSN=" follows an e and is
        // passed over.
        if ((n && sLower[n - 1] != L';' && sLower[n - 1] != L' ') || k >= sLower.size() || sLower[k] != L'=')
            continue;
        const bool bBraced = k + 1 < sLower.size() && sLower[k + 1] == L'{';
        const size_t nStart = k + (bBraced ? 2 : 1);
        const size_t nEnd = sLower.find(bBraced ? L'}' : L';', nStart);
        return sConnection.substr(nStart, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart);
    }
    return std::wstring();
}

// Whether the driver, given by name or by its library's path, is MariaDB's
// connector: the name says so, or the installed driver of that name has
// the connector's library.
bool tIsMariaDBDriver(SQLHENV hEnv, const std::wstring& sDriver)
{
    auto fNames = [](const std::wstring& s) {
        const std::wstring sLower = tLower(s);
        return tHas(sLower, L"mariadb") || tHas(sLower, L"maodbc");
    };
    // A library's path says it alone.
    if (sDriver.empty() || fNames(sDriver) || tHas(sDriver, L"/"))
        return !sDriver.empty() && fNames(sDriver);
    // From here the name is a driver's name as the driver manager lists it, which may say nothing
    // about the library behind it.
    SQLCHAR sName[256];
    // Two zeros stay at the end, whatever the driver manager writes.
    SQLCHAR sAttributes[2048] = {};
    SQLSMALLINT nName = 0, nAttributes = 0;
    SQLUSMALLINT nDirection = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversA(hEnv, nDirection, sName, sizeof sName, &nName, sAttributes,
                                     sizeof sAttributes - 2, &nAttributes)))
    {
        // Set before any continue, since asking for the first driver again would never end the
        // loop.
        nDirection = SQL_FETCH_NEXT;
        const char* p = reinterpret_cast<const char*>(sName);
        if (tLower(tDbFromUTF8(p, strnlen(p, sizeof sName))) != tLower(sDriver))
            continue;
        // The attributes are key=value texts, each ended by a zero.
        for (const char* a = reinterpret_cast<const char*>(sAttributes); *a; a += strlen(a) + 1)
            if (strncasecmp(a, "driver=", 7) == 0 && fNames(tDbFromUTF8(a + 7, strlen(a + 7))))
                return true;
        // The named driver was found and its library is another one, so the remaining drivers
        // cannot change the answer.
        return false;
    }
    return false;
}

// Whether the driver manager knows a data source of that name; its driver
// as the manager names it in *pDriver.
bool tFindDataSource(SQLHENV hEnv, const std::wstring& sDataSource, std::wstring* pDriver)
{
    SQLCHAR sDsn[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR sDriver[512];
    SQLSMALLINT n1 = 0, n2 = 0;
    SQLUSMALLINT nDirection = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSourcesA(hEnv, nDirection, sDsn, sizeof sDsn, &n1, sDriver, sizeof sDriver, &n2)))
    {
        nDirection = SQL_FETCH_NEXT;
        const char* p = reinterpret_cast<const char*>(sDsn);
        // The name has to match exactly, in case as well. The second text of the pair is the
        // driver that the manager gives for this data source.
        if (tDbFromUTF8(p, strnlen(p, sizeof sDsn)) != sDataSource)
            continue;
        const char* d = reinterpret_cast<const char*>(sDriver);
        if (pDriver)
            *pDriver = tDbFromUTF8(d, strnlen(d, sizeof sDriver));
        return true;
    }
    return false;
}

std::wstring tDataSourceDriver(SQLHENV hEnv, const std::wstring& sDataSource)
{
    std::wstring s;
    return tFindDataSource(hEnv, sDataSource, &s) ? s : std::wstring();
}
}

// Returns a connection in manual-commit mode that has been identified, or null with the reason in
// *pError. Every early return destroys p, whose handle record frees what had been allocated up to
// then and disconnects if the log-on had succeeded.
std::unique_ptr<tcDbConnection> tDbGetConnection(const tsDbConnectInfo& info, std::wstring* pError)
{
    std::unique_ptr<tcDbConnection> p(new tcDbConnection());
    p->m_pHandles = std::make_unique<tsDbConnectionHandles>();
    tsDbConnectionHandles& h = *p->m_pHandles;
    // Notes the failure on the half-built object first and copies the text out, because the object
    // is gone once the caller gets null.
    auto fail = [&](short nType, void* pHandle, const wchar_t* sWhat) {
        p->NoteFailure(nType, pHandle, sWhat);
        if (pError)
            *pError = p->m_sLastError;
        return nullptr;
    };
    // Comes before the first ODBC call of the function.
    tDbKeepDriverLogsOff();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.hEnv)))
        return fail(0, nullptr, L"no ODBC environment");
    // ODBC demands the version before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(h.hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.hEnv, &h.hDbc)))
        return fail(SQL_HANDLE_ENV, h.hEnv, L"no ODBC connection handle");
    // Has to be set before the connection is made, as it limits the log-on itself.
    SQLSetConnectAttr(h.hDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLogOnSeconds), 0);
    // MariaDB's connector takes no log-on time-out from ODBC: without its
    // own option it waits for the server's greeting without end, and a
    // stopped server's kernel accepts the connection. A data source of that
    // driver is then opened by its name with the option.
    std::wstring sString = info.sConnectionString;
    bool bMariaDB = false;
    if (!sString.empty())
    {
        // The DRIVER key decides when it is there. Otherwise the string's DSN is looked up, and
        // the driver configured for it is tested.
        std::wstring sDriver = tConnectionValue(sString, L"driver");
        if (sDriver.empty())
            sDriver = tDataSourceDriver(h.hEnv, tConnectionValue(sString, L"dsn"));
        bMariaDB = tIsMariaDBDriver(h.hEnv, sDriver);
    }
    // A name that a connection string would read otherwise keeps the plain
    // log-on.
    else if (info.sDataSource.find_first_of(L";{}=") == std::wstring::npos &&
             tIsMariaDBDriver(h.hEnv, tDataSourceDriver(h.hEnv, info.sDataSource)))
    {
        bMariaDB = true;
        sString = L"DSN=" + info.sDataSource;
    }
    // A time-out already in the string is respected. "DSN=words" becomes
    // "DSN=words;CONN_TIMEOUT=10".
    if (bMariaDB && tConnectionValue(sString, L"conn_timeout").empty())
        sString += (sString.back() == L';' ? L"" : L";") + std::wstring(L"CONN_TIMEOUT=") +
                   std::to_wstring(kLogOnSeconds);

    SQLRETURN r;
    // The one socket the driver opens is the connection's; with others
    // opened meanwhile by other threads it is not told apart, and none is
    // taken. An embedded file opens none.
    const auto aSocketsBefore = tOpenSockets();
    if (!sString.empty())
    {
        // From here sString is no longer needed: it is overwritten once copied, since a connection
        // string may carry a password. The same is done below with the other texts that hold one.
        std::wstring s = tDbWithoutDriverLog(sString);
        std::fill(sString.begin(), sString.end(), L'D');
        // Values with ; or braces go inside braces, closing braces doubled.
        auto attr = [&s](const wchar_t* sKey, const std::wstring& sValue) {
            if (sValue.empty())
                return;
            // Braces only where the value needs them: not every driver
            // takes them off again.
            const bool bBraces = sValue.find_first_of(L";{}=") != std::wstring::npos || sValue.front() == L' ' ||
                                 sValue.back() == L' ';
            // The password a;b}c becomes {a;b}}c}. A value with a closing brace always gets outer
            // braces too, so the doubled form is never used without them.
            std::wstring v;
            for (wchar_t c : sValue)
                v += c == L'}' ? std::wstring(L"}}") : std::wstring(1, c);
            if (!s.empty() && s.back() != L';')
                s += L';';
            s += std::wstring(sKey) + L"=" + (bBraces ? L"{" + v + L"}" : sValue);
        };
        // An empty user or password adds no key, so the values in the string or in the data
        // source's own configuration apply.
        attr(L"UID", info.sUser);
        attr(L"PWD", info.sPassword);
        std::string s8 = tDbToUTF8(s);
        std::fill(s.begin(), s.end(), L'D');
        SQLCHAR sOut[1024];
        SQLSMALLINT nOut = 0;
        // NOPROMPT makes the driver fail when something is missing instead of opening a dialog.
        // The completed string it returns in sOut can contain the password and is wiped unread.
        r = SQLDriverConnectA(h.hDbc, nullptr, reinterpret_cast<SQLCHAR*>(s8.data()), SQL_NTS, sOut, sizeof sOut,
                              &nOut, SQL_DRIVER_NOPROMPT);
        std::fill(s8.begin(), s8.end(), 'D');
        memset(sOut, 0, sizeof sOut);
    }
    else
    {
        // The plain log-on by data source name, used when no connection string was given or built.
        std::string sDsn = tDbToUTF8(info.sDataSource), sUser = tDbToUTF8(info.sUser),
                    sPass = tDbToUTF8(info.sPassword);
        r = SQLConnectA(h.hDbc, reinterpret_cast<SQLCHAR*>(sDsn.data()), SQL_NTS,
                        reinterpret_cast<SQLCHAR*>(sUser.data()), SQL_NTS, reinterpret_cast<SQLCHAR*>(sPass.data()),
                        SQL_NTS);
        std::fill(sPass.begin(), sPass.end(), 'D');
    }
    if (!SQL_SUCCEEDED(r))
        return fail(SQL_HANDLE_DBC, h.hDbc, L"connection failed");
    // From here the handle record rolls back and disconnects when it is destroyed, which the
    // failure returns below need.
    h.bConnected = true;
    {
        std::vector<std::pair<int, unsigned long long>> aNew;
        for (const auto& it : tOpenSockets())
            if (!aSocketsBefore.count(it))
                aNew.push_back(it);
        // Exactly one new socket is taken as the connection's. With none or several the connection
        // still works, but it has no socket to shut and therefore no time bound.
        if (aNew.size() == 1)
        {
            p->m_nSocketFd = aNew.front().first;
            p->m_nSocketInode = aNew.front().second;
        }
    }
    // Without manual commit each statement would be final at once, and RollbackTrans would have
    // nothing to undo. The connection is given up when the driver refuses.
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(h.hDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        return fail(SQL_HANDLE_DBC, h.hDbc, L"manual commit refused");
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.hDbc, &h.hStmt)))
        return fail(SQL_HANDLE_DBC, h.hDbc, L"no statement handle");
    p->ReadIdentity();
    return p;
}

// A null pointer is allowed. Work not yet committed is rolled back with the handles.
void tDbFreeConnection(tcDbConnection* pDb) { delete pDb; }

// Looks the name up in the driver manager's list with an environment of its own. No connection is
// tried, so true says that the source is configured and not that its server answers.
bool tDbIsConfiguredDataSource(const std::wstring& sName)
{
    tDbKeepDriverLogsOff();
    SQLHENV hEnv = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv)))
        return false;
    SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    const bool bFound = tFindDataSource(hEnv, sName, nullptr);
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
    return bFound;
}

bool tcDbConnection::ExecSql(const std::wstring& sStatement)
{
    // Cleared first, so a statement that is refused, fails or goes elsewhere cannot lend its
    // predecessor's row count to GetRowsAffected.
    m_bLastRan = false;
    if (HasStatementObservers())
        if (const teDbHookAnswer e = BeforeStatement(sStatement); e != DB_HOOK_RUN)
            return e == DB_HOOK_SUCCEED;
    if (m_pDirect)
        return DirectResult(m_pDirect->Exec(sStatement, {}));
    if (!m_pHandles || !m_pHandles->hStmt)
    {
        NoteFailureText(L"not connected");
        return false;
    }
    SQLHSTMT h = m_pHandles->hStmt;
    // Closes the result left by the previous statement; executing with an open cursor is an error
    // in ODBC. Rows not yet fetched are lost.
    SQLFreeStmt(h, SQL_CLOSE);
    std::string s = tDbToUTF8(sStatement);
    // NoteFailure takes this moment as the start of an outage if the call fails on a lost link.
    m_tCallStart = std::chrono::steady_clock::now();
    const SQLRETURN r = SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), static_cast<SQLINTEGER>(s.size()));
    // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that met no row. That is a success
    // here.
    if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA)
    {
        m_bLastRan = true;
        return true;
    }
    NoteFailure(SQL_HANDLE_STMT, h, nullptr);
    return false;
}

long long tcDbConnection::GetRowsAffected() const
{
    // -1 means that no count is known. This holds after a failure, after an answer by the hook or
    // the direct writer, and after a statement with parameters, as only the overload without them
    // sets m_bLastRan.
    if (!m_bLastRan || !m_pHandles || !m_pHandles->hStmt)
        return -1;
    SQLLEN n = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(m_pHandles->hStmt, &n)))
        return -1;
    return static_cast<long long>(n);
}

bool tcDbConnection::ExecSql(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams)
{
    if (aParams.empty())
        return ExecSql(sStatement);
    m_bLastRan = false;
    if (HasStatementObservers())
        if (const teDbHookAnswer e = BeforeStatement(sStatement, aParams); e != DB_HOOK_RUN)
            return e == DB_HOOK_SUCCEED;
    if (m_pDirect)
        return DirectResult(m_pDirect->Exec(sStatement, aParams));
    if (!m_pHandles || !m_pHandles->hStmt)
    {
        NoteFailureText(L"not connected");
        return false;
    }
    SQLHSTMT h = m_pHandles->hStmt;
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    // Binding only stores addresses, which the driver reads when the statement executes. The three
    // vectors therefore get their full size now; growing them in the loop would move values
    // already bound.
    std::vector<std::string> aText(aParams.size());
    std::vector<SQLLEN> aInd(aParams.size(), 0);
    std::vector<SQL_TIMESTAMP_STRUCT> aTs(aParams.size());
    for (size_t i = 0; i < aParams.size(); ++i)
    {
        const tsDbParam& p = aParams[i];
        // ODBC counts parameters from 1.
        const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN r;
        switch (p.nType)
        {
        case 2:
            aInd[i] = sizeof(SQLINTEGER);
            r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, const_cast<int32_t*>(&p.n), 0, &aInd[i]);
            break;
        case 3:
            aInd[i] = sizeof(double);
            r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, const_cast<double*>(&p.f), 0, &aInd[i]);
            break;
        case 4:
            memcpy(&aTs[i], &p.ts, sizeof aTs[i]);
            aInd[i] = sizeof(SQL_TIMESTAMP_STRUCT);
            // 23 is the length of a timestamp written with three decimals, as in 2001-02-03
            // 04:05:06.789, and 3 is that number of decimals.
            r = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &aTs[i],
                                 sizeof aTs[i], &aInd[i]);
            break;
        default:
        {
            if (m_bWideText)
            {
                const std::u16string u = tDbToUTF16(p.s);
                aText[i].assign(reinterpret_cast<const char*>(u.data()), u.size() * 2);
                aText[i].append(2, '\0');
            }
            else
            {
                aText[i] = tDbToUTF8(p.s);
                aText[i].push_back('\0');
            }
            const size_t nTerm = m_bWideText ? 2 : 1;
            // The length excludes the terminator that was appended. In wide mode "ab" is stored in
            // 6 bytes, with a length of 4 and a column size of 2 characters.
            aInd[i] = static_cast<SQLLEN>(aText[i].size() - nTerm);
            // An empty text is declared one character wide, since drivers may reject a column size
            // of 0. Its length stays 0, so the value itself is still empty.
            const SQLULEN nChars = std::max<SQLULEN>(1, m_bWideText ? aInd[i] / 2 : aInd[i]);
            // Type 6 is bound as a long text type; the other types that reach this branch are
            // bound as ordinary variable-length text.
            const bool bLong = p.nType == 6;
            r = SQLBindParameter(h, n, SQL_PARAM_INPUT, m_bWideText ? SQL_C_WCHAR : SQL_C_CHAR,
                                 m_bWideText ? (bLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR) : (bLong ? SQL_LONGVARCHAR : SQL_VARCHAR),
                                 nChars, 0, aText[i].data(), static_cast<SQLLEN>(aText[i].size()), &aInd[i]);
        }
        }
        if (!SQL_SUCCEEDED(r))
        {
            NoteFailure(SQL_HANDLE_STMT, h, L"binding failed");
            // The handle outlives this call and the bound buffers do not, so the parameters
            // already bound are taken off before returning.
            SQLFreeStmt(h, SQL_RESET_PARAMS);
            return false;
        }
    }
    std::string s = tDbToUTF8(sStatement);
    m_tCallStart = std::chrono::steady_clock::now();
    const SQLRETURN r = SQLExecDirectA(h, reinterpret_cast<SQLCHAR*>(s.data()), static_cast<SQLINTEGER>(s.size()));
    // The driver's diagnostics go with the next call on the handle: read
    // before the bound values, which live only for this call, are reset.
    const bool bOK = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    if (!bOK)
        NoteFailure(SQL_HANDLE_STMT, h, nullptr);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    return bOK;
}

// False stands both for the end of the rows and for a failure; only a failure writes the last
// error. Call it once before reading the first row.
bool tcDbConnection::GetNext()
{
    if (!m_pHandles || !m_pHandles->hStmt)
        return false;
    const SQLRETURN r = SQLFetch(m_pHandles->hStmt);
    if (SQL_SUCCEEDED(r))
        return true;
    if (r != SQL_NO_DATA)
        NoteFailure(SQL_HANDLE_STMT, m_pHandles->hStmt, nullptr);
    return false;
}

// A database NULL and a failed read both give false and leave nValue as it was, so a caller can
// preset a default. Columns count from 1. The double and timestamp readers follow the same rule.
bool tcDbConnection::GetDataInt(int nColumn, int32_t& nValue)
{
    SQLLEN nInd = 0;
    SQLINTEGER n = 0;
    if (!m_pHandles || !SQL_SUCCEEDED(SQLGetData(m_pHandles->hStmt, static_cast<SQLUSMALLINT>(nColumn), SQL_C_SLONG, &n, 0, &nInd)) ||
        nInd == SQL_NULL_DATA)
        return false;
    nValue = n;
    return true;
}

bool tcDbConnection::GetDataDouble(int nColumn, double& fValue)
{
    SQLLEN nInd = 0;
    double f = 0;
    if (!m_pHandles || !SQL_SUCCEEDED(SQLGetData(m_pHandles->hStmt, static_cast<SQLUSMALLINT>(nColumn), SQL_C_DOUBLE, &f, 0, &nInd)) ||
        nInd == SQL_NULL_DATA)
        return false;
    fValue = f;
    return true;
}

bool tcDbConnection::GetDataTimestamp(int nColumn, tsDbTimestamp& ts)
{
    SQLLEN nInd = 0;
    SQL_TIMESTAMP_STRUCT t{};
    if (!m_pHandles ||
        !SQL_SUCCEEDED(SQLGetData(m_pHandles->hStmt, static_cast<SQLUSMALLINT>(nColumn), SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &nInd)) ||
        nInd == SQL_NULL_DATA)
        return false;
    // A bytewise copy, valid because both records have the same layout.
    memcpy(static_cast<void*>(&ts), &t, sizeof ts);
    return true;
}

bool tcDbConnection::GetDataText(int nColumn, std::wstring& sValue)
{
    if (!m_pHandles)
        return false;
    return tDbReadText(m_pHandles->hStmt, static_cast<SQLUSMALLINT>(nColumn), m_bWideText, sValue);
}

// Reads a text of any length in pieces. False means NULL or a failed read, and sValue is then
// empty; an empty text gives true.
bool tDbReadText(SQLHSTMT h, SQLUSMALLINT nColumn, bool bWide, std::wstring& sValue)
{
    sValue.clear();
    std::u16string s16;
    std::string s8;
    for (;;)
    {
        char buf[8192];
        SQLLEN nInd = 0;
        const SQLRETURN r = SQLGetData(h, nColumn, bWide ? SQL_C_WCHAR : SQL_C_CHAR, buf, sizeof buf, &nInd);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return false;
        if (nInd == SQL_NULL_DATA)
            return false;
        const size_t nTerm = bWide ? 2 : 1;
        // The driver reports the length still to come and not what it put in the buffer. When that
        // does not fit, the piece is the buffer without its terminator. A wide text of 20000 bytes
        // comes as 8190, 8190 and 3620.
        size_t nGot = (nInd == SQL_NO_TOTAL || nInd >= static_cast<SQLLEN>(sizeof buf)) ? sizeof buf - nTerm
                                                                                         : static_cast<size_t>(nInd);
        if (bWide)
            s16.append(reinterpret_cast<const char16_t*>(buf), nGot / 2);
        else
            s8.append(buf, nGot);
        // Plain success marks the last piece; success with information means that the text was cut
        // and more follows.
        if (r == SQL_SUCCESS)
            break;
    }
    // Converted only when complete, because a piece may end in the middle of a UTF-8 sequence or a
    // surrogate pair.
    sValue = bWide ? tDbFromUTF16(s16.data(), s16.size()) : tDbFromUTF8(s8.data(), s8.size());
    return true;
}

bool tcDbConnection::CommitTrans()
{
    // The hook and the log see the commit as a statement named COMMIT, so a hook can make it fail
    // or skip it like any other.
    if (HasStatementObservers())
        if (const teDbHookAnswer e = BeforeStatement(L"COMMIT"); e != DB_HOOK_RUN)
            return e == DB_HOOK_SUCCEED;
    if (m_pDirect)
        return DirectResult(m_pDirect->Commit());
    if (!m_pHandles || !m_pHandles->hDbc)
    {
        NoteFailureText(L"not connected");
        return false;
    }
    // Ends an open result before the transaction ends. Rows not fetched by then cannot be read
    // after the commit.
    SQLFreeStmt(m_pHandles->hStmt, SQL_CLOSE);
    m_tCallStart = std::chrono::steady_clock::now();
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_pHandles->hDbc, SQL_COMMIT)))
        return true;
    NoteFailure(SQL_HANDLE_DBC, m_pHandles->hDbc, L"commit failed");
    return false;
}

// In the plain case the last error is left untouched, so a caller can roll back and still report
// why.
bool tcDbConnection::RollbackTrans()
{
    if (HasStatementObservers())
        if (const teDbHookAnswer e = BeforeStatement(L"ROLLBACK"); e != DB_HOOK_RUN)
            return e == DB_HOOK_SUCCEED;
    if (m_pDirect)
        return DirectResult(m_pDirect->Rollback());
    if (!m_pHandles || !m_pHandles->hDbc)
    {
        NoteFailureText(L"not connected");
        return false;
    }
    SQLFreeStmt(m_pHandles->hStmt, SQL_CLOSE);
    // What ended the transaction stays the reason told.
    const std::wstring sBefore = m_sLastError;
    const std::vector<tsDbDiagnostic> aBefore = m_aLastDiagnostics;
    const bool bLockedBefore = m_bLocked;
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_pHandles->hDbc, SQL_ROLLBACK)))
        return true;
    NoteFailure(SQL_HANDLE_DBC, m_pHandles->hDbc, L"rollback failed");
    // The database ended the transaction itself (the embedded file does on
    // a full disk) while the driver still counts it open, and would run
    // the next statements outside any transaction, each committed at once:
    // a later failed save would then keep what it deleted. Switching
    // autocommit on asks the driver to commit, which the database refuses
    // as well; a transaction begun for the driver's count to end puts the
    // two in step again.
    if (m_sLastError.find(L"no transaction is active") == std::wstring::npos)
        return false;
    ExecSql(L"BEGIN");
    SQLFreeStmt(m_pHandles->hStmt, SQL_CLOSE);
    if (SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_pHandles->hDbc, SQL_ROLLBACK)))
    {
        // The repair wrote errors of its own into these members, so the state from before the
        // rollback is put back.
        m_sLastError = sBefore;
        m_aLastDiagnostics = aBefore;
        m_bLocked = bLockedBefore;
        m_bConnectionLost = false;
        return true;
    }
    NoteFailure(SQL_HANDLE_DBC, m_pHandles->hDbc, L"rollback failed");
    return false;
}

std::wstring tcDbConnection::QuoteIdentifier(const std::wstring& sName) const
{
    // MySQL quotes names with backticks, the others here with double quotes. A quote inside the
    // name is doubled: a"b becomes "a""b".
    const wchar_t q = m_nDbms == DBMS_MY_SQL ? L'`' : L'"';
    std::wstring s(1, q);
    for (wchar_t c : sName)
    {
        if (c == q)
            s += q;
        s += c;
    }
    s += q;
    return s;
}

bool tcDbConnection::TableExists(const std::wstring& sTable)
{
    if (!m_pHandles || !m_pHandles->hDbc)
        return false;
    // A handle of its own, so a result being read on the shared handle stays open. False can also
    // mean that the catalogue call failed, in which case the last error is set.
    SQLHSTMT h = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_pHandles->hDbc, &h)))
        return false;
    bool bFound = false;
    // Drivers differ in the case they keep; both spellings are asked. No
    // probing SELECT: on some systems a failed statement spoils the open
    // transaction.
    for (const std::wstring& sName : {sTable, tLower(sTable)})
    {
        std::string s = tDbToUTF8(sName);
        SQLFreeStmt(h, SQL_CLOSE);
        if (!SQL_SUCCEEDED(SQLTablesA(h, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(s.data()), SQL_NTS, nullptr, 0)))
        {
            NoteFailure(SQL_HANDLE_STMT, h, nullptr);
            break;
        }
        if (SQL_SUCCEEDED(SQLFetch(h)))
        {
            bFound = true;
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return bFound;
}

namespace
{
std::atomic<bool> g_bLostSaid{false};
}

void tResetDbOutageSaid()
{
    // Forgets the announced outage and the passed bound, so the next loss is told as a new one.
    g_bLostSaid = false;
    g_nBoundPassedS = 0;
}

void tSayDbConnectionLost()
{
    // The exchange lets exactly one caller through per outage, even when several threads notice
    // the loss together.
    if (g_bLostSaid.exchange(true))
        return;
    // Taking the bound also resets it, so a later outage with another cause does not get this
    // wording.
    if (const long long nBound = g_nBoundPassedS.exchange(0))
        vkLogVisibleWarning(L"The database server did not answer within %lld s; the connection counts as lost. "
                            L"Your unsaved edits are kept; trying to reconnect until it answers again.",
                            nBound);
    else
        vkLogVisibleWarning(L"%s", L"The connection to the database was lost; trying to reconnect until it answers "
                                   L"again.");
}

namespace
{
// One thread for every bound of the process, started with the first: a
// check-out costs a lock and a wake-up, not a thread.
class tcAnswerWatcher
{
public:
    // Registers a deadline for one socket and returns a number for Disarm. Numbers start at 1,
    // which leaves 0 free to mean that nothing is armed.
    uint64_t Arm(int nFd, unsigned long long nInode, std::chrono::milliseconds bound)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_bStarted)
        {
            m_bStarted = true;
            std::thread([this] { Run(); }).detach();
        }
        const uint64_t nID = ++m_nLastID;
        const auto tDue = std::chrono::steady_clock::now() + bound;
        // The last value is for the messages only and is cut to whole seconds: 2500 ms is told as
        // 2 s. The deadline keeps the full precision.
        m_mapArmed[nID] = {tDue, nFd, nInode, std::chrono::duration_cast<std::chrono::seconds>(bound).count()};
        // A thread already due to wake earlier finds this one then.
        if (tDue < m_tWake)
            m_Cv.notify_one();
        return nID;
    }
    // Since the watcher shuts sockets under the same lock, no shutdown for this number can happen
    // after the return. A number whose deadline has already passed is no longer in the map, and
    // erasing it does nothing.
    void Disarm(uint64_t nID)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_mapArmed.erase(nID);
    }

private:
    struct tsArmed
    {
        std::chrono::steady_clock::time_point tDue;
        int nFd;
        unsigned long long nInode;
        long long nBoundS;
    };
    // Handles what is due, notes the earliest remaining deadline and sleeps until then. The mutex
    // is held except while waiting, and everything is computed anew after each wake-up, so an
    // early or needless one does no harm.
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            auto tNext = std::chrono::steady_clock::time_point::max();
            const auto tNow = std::chrono::steady_clock::now();
            for (auto it = m_mapArmed.begin(); it != m_mapArmed.end();)
            {
                if (it->second.tDue > tNow)
                {
                    tNext = std::min(tNext, it->second.tDue);
                    ++it;
                    continue;
                }
                // Only the socket still open as the connection's: the number
                // may name another one by now. Shut while the bound is held,
                // so that its owner has not moved on meanwhile.
                if (tSocketInode(it->second.nFd) == it->second.nInode)
                {
                    g_nBoundPassedS = it->second.nBoundS;
                    vkLog(L"The database server did not answer within %lld s: its connection is shut",
                          it->second.nBoundS);
                    // Shut and not closed: the descriptor still belongs to the driver. A call
                    // blocked on the socket returns with an error, and the driver closes it in its
                    // own time.
                    shutdown(it->second.nFd, SHUT_RDWR);
                }
                it = m_mapArmed.erase(it);
            }
            // Published before the wait releases the lock, so Arm can tell whether its deadline is
            // earlier. If the thread sleeps for another 30 s, a bound of 10 s wakes it and one of
            // 40 s does not.
            m_tWake = tNext;
            if (tNext == std::chrono::steady_clock::time_point::max())
                m_Cv.wait(lock);
            else
                m_Cv.wait_until(lock, tNext);
            // While the thread is awake no deadline is earlier than this, so Arm sends no needless
            // notification.
            m_tWake = std::chrono::steady_clock::time_point::min();
        }
    }
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::map<uint64_t, tsArmed> m_mapArmed;
    uint64_t m_nLastID = 0;
    bool m_bStarted = false;
    // When the thread wakes next; the earliest time while it is awake.
    std::chrono::steady_clock::time_point m_tWake = std::chrono::steady_clock::time_point::min();
};

// Never destroyed: its thread may wait on it while the process ends.
tcAnswerWatcher& tWatcher()
{
    static tcAnswerWatcher* s_p = new tcAnswerWatcher();
    return *s_p;
}
}

void tcDbConnection::ShutSocket() const
{
    // The inode is compared again, because the driver may have closed the socket and the number
    // may now belong to something else.
    if (m_nSocketFd >= 0 && m_nSocketInode && tSocketInode(m_nSocketFd) == m_nSocketInode)
        shutdown(m_nSocketFd, SHUT_RDWR);
}

void tcDbAnswerBound::Arm(const tcDbConnection* pDb)
{
    // One object guards one call at a time, so an earlier bound is dropped first. Without a
    // connection or a known socket nothing is armed, and the call runs without this bound.
    Disarm();
    if (pDb && pDb->SocketFd() >= 0)
        m_nArmed = tWatcher().Arm(pDb->SocketFd(), pDb->SocketInode(), m_Bound);
}

void tcDbAnswerBound::Disarm()
{
    if (m_nArmed)
        tWatcher().Disarm(m_nArmed);
    // Back to 0, so a second Disarm does nothing.
    m_nArmed = 0;
}

void tSayDbConnectionBack(std::chrono::steady_clock::time_point tLost)
{
    const long long nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tLost).count();
    // A short break that nobody was told about passes in silence. Once the loss has been
    // announced, the return is told however short it was.
    if (!g_bLostSaid && nMs < kDbOutageMoment.count())
        return;
    // Does nothing if the loss was already told; otherwise the user would read of a return without
    // the loss before it. The flag is cleared afterwards, ready for the next outage.
    tSayDbConnectionLost();
    g_bLostSaid = false;
    vkLogVisibleWarning(L"The connection to the database is back after %ld s; the interrupted work goes on.",
                        static_cast<long>((nMs + 500) / 1000));
}
