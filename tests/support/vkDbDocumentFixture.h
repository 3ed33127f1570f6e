// A database document for tests: the tables of a new document under a fresh
// table prefix on the embedded SQLite file or the test's PostgreSQL or
// MariaDB server, rows inserted from small tables of values, a skeleton
// schema (root, section and entry types, a sort method, a user) and a
// source on it with its own document.
#pragma once

#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"

#include "vkDbBackends.h"

#include <wx/datetime.h>
#include <wx/fileconf.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace qtest
{
// One value of a fixture row: an integer, a real, a text or a date-time.
struct tsDbValue
{
    tsDbValue(int n) { m.nType = 2, m.n = n; }
    tsDbValue(unsigned n) { m.nType = 2, m.n = static_cast<int32_t>(n); }
    tsDbValue(double f) { m.nType = 3, m.f = f; }
    tsDbValue(const wchar_t* s) { m.nType = 1, m.s = s ? s : L""; }
    tsDbValue(const std::wstring& s) { m.nType = 1, m.s = s; }
    tsDbValue(const wxDateTime& dt) { m.nType = 4, m.ts = tDateTimeToSQLTimestamp(dt); }
    tsDbParam m;
};
typedef std::vector<tsDbValue> tcDbRow;

// The schema version a fixture is made with when a test names none.
inline float FixtureVersion(float f = 3.1f) { return f; }

// No dialog and no message box waits for a user while it lives; message
// boxes answer their default.
class tcNoUserInteraction
{
public:
    tcNoUserInteraction() : m_bWas(tPromptNoUserInteraction()) { tPromptSetNoUserInteraction(true); }
    ~tcNoUserInteraction() { tPromptSetNoUserInteraction(m_bWas); }
    tcNoUserInteraction(const tcNoUserInteraction&) = delete;
    tcNoUserInteraction& operator=(const tcNoUserInteraction&) = delete;

private:
    bool m_bWas;
};

// The plain password of the skeleton's users.
inline const wchar_t* DbFixturePassword() { return L"secret"; }

// The stored form of a plain password, as the users table keeps it.
inline std::wstring StoredPassword(const wchar_t* sPlain)
{
    tcUser u;
    u.SetPassword(sPlain);
    return u.m_sPassword;
}

// The bytes as upper-case hexadecimal digits.
inline std::wstring HexOf(const std::vector<unsigned char>& a)
{
    static const wchar_t* s = L"0123456789ABCDEF";
    std::wstring r;
    for (unsigned char c : a)
    {
        r += s[c >> 4];
        r += s[c & 15];
    }
    return r;
}

// Remembers the database log-on of the source's data source as the
// program does: the name in the settings, the password in the credential
// store. The SQLite file needs none.
inline void RememberDbLogon(const tcODBC& s, const tsDbConnectInfo& info)
{
    if (info.sUser.empty())
        return;
    if (tCredentialStoreBackend() != teCredentialBackend::CREDENTIALS_MEMORY)
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
    const std::wstring sPath = s.LogonConfigPath();
    if (!g_pConfig)
        tCreateSettingsFile(MakeTempDir("conf") + "/wqTerm.conf");
    if (g_pConfig)
    {
        g_pConfig->Write(sPath + L"/ODBCUsername", wxString(info.sUser));
        g_pConfig->Flush();
    }
    tCredentialStoreSet(sPath, L"ODBCPassword", info.sPassword);
}

class tcDbDocumentFixture
{
public:
    tcDbDocumentFixture() = default;
    tcDbDocumentFixture(const tcDbDocumentFixture&) = delete;
    tcDbDocumentFixture& operator=(const tcDbDocumentFixture&) = delete;

    // Creates every table of a new document under a fresh prefix in the
    // layout of fVersion, with its `document` row unless bDocumentRow is
    // false. False with *pWhy when the backend cannot run here.
    bool Create(teBackend eBackend, float fVersion = 3.1f, std::string* pWhy = nullptr, bool bDocumentRow = true)
    {
        static int s_n = 0;
        m_eBackend = eBackend;
        m_sPrefix = L"fx" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
        m_fVersion = fVersion;
        std::string sWhy;
        if (!BackendConnectInfo(eBackend, m_info, &sWhy))
        {
            if (pWhy)
                *pWhy = sWhy;
            return false;
        }
        m_pCreator = std::make_unique<tcODBC>();
        m_pCreator->m_sDataSourceName = m_info.sConnectionString;
        m_pCreator->m_sTablePrefix = m_sPrefix;
        m_pCreator->m_nNumThreads = 0;
        m_pCreator->m_fSchemaVersion = fVersion;
        RememberDbLogon();
        if (!m_pCreator->Connect(true) || !m_pCreator->SetupTables())
            return Fail(pWhy, "cannot connect or define the tables");
        m_pCreator->OpenTables(true);
        if (!m_pCreator->CreateTables())
            return Fail(pWhy, "cannot create the tables");
        if (bDocumentRow &&
            !Insert(L"document", L"node_id,name,description,createdby,copyright,url,schema_version,mediapath",
                    {{1, L"Test termbase", L"", L"", L"", L"", static_cast<double>(fVersion), L""}}))
            return Fail(pWhy, "cannot write the document row");
        return true;
    }

    // Inserts the rows; sColumns names the columns, separated by ",".
    bool Insert(const std::wstring& sTable, const std::wstring& sColumns, const std::vector<tcDbRow>& aRows)
    {
        size_t nColumns = 1;
        for (wchar_t c : sColumns)
            nColumns += c == L',';
        std::wstring sMarks;
        for (size_t i = 0; i < nColumns; ++i)
            sMarks += i ? L",?" : L"?";
        const std::wstring sSQL = L"INSERT INTO " + m_sPrefix + sTable + L" (" + sColumns + L") VALUES (" + sMarks + L")";
        for (const tcDbRow& row : aRows)
        {
            std::vector<tsDbParam> a;
            for (const tsDbValue& v : row)
                a.push_back(v.m);
            if (a.size() != nColumns || !Db()->ExecSql(sSQL, a))
            {
                m_sLastError = Db()->GetLastError();
                Db()->RollbackTrans();
                return false;
            }
        }
        return Db()->CommitTrans();
    }

    // Runs one statement of the test's own and commits.
    bool Exec(const std::wstring& sSQL)
    {
        if (!Db()->ExecSql(sSQL))
        {
            m_sLastError = Db()->GetLastError();
            Db()->RollbackTrans();
            return false;
        }
        return Db()->CommitTrans();
    }

    // The skeleton a document needs to open: the root (1), section (2)
    // and entry (4) types with their usual attributes, one sort method, the
    // info row and the users "ann" (every privilege) and "bob" (no DTD
    // editing), both with DbFixturePassword().
    bool AddSkeleton()
    {
        return AddSkeletonSchema() && AddSortMethod(0, L"Default table-based sorting") && AddInfoRow(0) &&
               AddUser(1, L"ann", L"") && AddUser(2, L"bob", L"100");
    }
    bool AddSkeletonSchema()
    {
        return Insert(L"elements", L"id,classid,name,flags,sortorder",
                      {{1, 1, L"Dictionary", 0, 0}, {2, 2, L"Language", 0, 1}, {4, 4, L"Entry", 0, 2}}) &&
               Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                      {{1, 1, L"Name", 0, 0, L"", 0, 0, 0},
                       {2, 1, L"Description", 0, 0, L"", 0, 0, 1},
                       {3, 1, L"CreatedBy", 0, 0, L"", 0, 0, 2},
                       {4, 1, L"Copyright", 0, 0, L"", 0, 0, 3},
                       {5, 1, L"URL", 0, 0, L"", 0, 0, 4},
                       {1, 2, L"Name", 0, 0, L"", 0, 0, 5},
                       {2, 2, L"Options", 1, 0, L"0", 0, 0, 6},
                       {4, 2, L"AlphabetQuicklinks", 0, 0, L"", 0, 0, 7},
                       {1, 4, L"LemmaSign", 0, 0, L"", 0, 0, 8},
                       {6, 4, L"HomonymNumber", 1, 0, L"0", 0, 0, 9}}) &&
               Insert(L"relations", L"element_id,child_id,type_id,flags,sortorder", {{1, 2, 1, 0, 0}, {2, 4, 1, 0, 1}});
    }
    // A sort method of the default plug-in, cut into pieces as the program
    // writes them (falling numbers ending with 0).
    bool AddSortMethod(int nPosition, const wchar_t* sName)
    {
        tcSortMethod m;
        m.Init(tSortGUIDFromHex(g_sDefaultSortGUID));
        m.InitUsingCfgData(nullptr, 0);
        std::vector<unsigned char> a;
        if (m.GetCfgData())
            a.assign(static_cast<const unsigned char*>(m.GetCfgData()),
                     static_cast<const unsigned char*>(m.GetCfgData()) + m.GetCfgSize());
        // Pieces short enough for the data column of every system.
        const size_t nPiece = 500;
        const int nPieces = static_cast<int>(a.empty() ? 1 : (a.size() + nPiece - 1) / nPiece);
        std::vector<tcDbRow> aRows;
        for (int i = 0; i < nPieces; ++i)
        {
            const size_t nFrom = static_cast<size_t>(i) * nPiece;
            const std::vector<unsigned char> aPart(a.begin() + static_cast<long>(std::min(nFrom, a.size())),
                                                   a.begin() + static_cast<long>(std::min(nFrom + nPiece, a.size())));
            aRows.push_back({nPosition, tGUIDToString(m.GetID()), nPieces - 1 - i, i == nPieces - 1 ? sName : L"",
                             static_cast<int>(aPart.size()), HexOf(aPart)});
        }
        return Insert(L"sortorders", L"sortorder,guid,number,name,size,data", aRows);
    }
    bool AddInfoRow(int nLockUser)
    {
        const wxDateTime dt(1, wxDateTime::Mar, 2024, 9, 30, 0);
        return Insert(L"info",
                      L"document_modified,styles_modified,users_modified,blocks_modified,dtd_modified,"
                      L"database_lock_user_id",
                      {{dt, dt, dt, dt, dt, nLockUser}});
    }
    // A user in the layout of the document's version.
    bool AddUser(int nID, const wchar_t* sName, const wchar_t* sRevoked, int nLoggedIn = 0, int nDeleted = 0)
    {
        const std::wstring sPass = StoredPassword(DbFixturePassword());
        if (tSchemaUsesLayoutB(m_fVersion))
            return Insert(L"users", L"user_id,name,pass,fullname,description,loggedin,permissions,fieldpermissions,deleted",
                          {{nID, sName, sPass, sName, L"", nLoggedIn, sRevoked, L"", nDeleted}});
        return Insert(L"users", L"user_id,name,pass,fullname,description,loggedin,permissions,deleted",
                      {{nID, sName, sPass, sName, L"", nLoggedIn, sRevoked, nDeleted}});
    }

    // The text OpenDatasource takes.
    std::wstring SourceText() const { return m_info.sConnectionString + L"|" + m_sPrefix; }
    const std::wstring& Prefix() const { return m_sPrefix; }
    const tsDbConnectInfo& Info() const { return m_info; }
    teBackend Backend() const { return m_eBackend; }
    tcDbConnection* Db() const { return m_pCreator ? m_pCreator->m_pDb : nullptr; }
    const std::wstring& LastError() const { return m_sLastError; }

    // Remembers the database log-on of the data source as the program does.
    void RememberDbLogon() const
    {
        tcODBC probe;
        probe.m_sDataSourceName = m_info.sConnectionString;
        probe.m_sTablePrefix = m_sPrefix;
        qtest::RememberDbLogon(probe, m_info);
    }

    // Points a source at the fixture's data source; bOpen also connects and
    // sets up and opens the tables (no log-on).
    bool Point(tcODBC& s, tcDocument& doc, bool bOpen, int nThreads = 0) const
    {
        s.SetDoc(&doc);
        s.m_sDataSourceName = m_info.sConnectionString;
        s.m_sTablePrefix = m_sPrefix;
        s.m_nNumThreads = nThreads;
        if (!bOpen)
            return true;
        return s.Connect(true) && s.SetupTables() && s.OpenTables(false);
    }

private:
    bool Fail(std::string* pWhy, const std::string& s)
    {
        if (pWhy)
            *pWhy = s + ": " + Narrow(Db() ? Db()->GetLastError() : L"");
        return false;
    }

    teBackend m_eBackend = BACKEND_SQLITE;
    tsDbConnectInfo m_info;
    std::wstring m_sPrefix;
    float m_fVersion = 3.1f;
    std::unique_ptr<tcODBC> m_pCreator;
    std::wstring m_sLastError;
};

// A document ready to be filled by a database source.
struct tcTestDocument
{
    tcTestDocument() { doc.CreateDoc(L"Terminology"); }
    ~tcTestDocument() { doc.DeleteDoc(); }
    tcDocument doc;
};
}

// A fixture named fx on the SQLite file (optionally of a schema version),
// with no user interaction for the test's scope, or the test fails.
#define QTEST_FIXTURE(fx, ...)                                                                                        \
    qtest::tcNoUserInteraction noUser_##fx;                                                                           \
    qtest::tcDbDocumentFixture fx;                                                                                    \
    {                                                                                                                 \
        std::string sWhy;                                                                                             \
        ASSERT_TRUE(fx.Create(qtest::BACKEND_SQLITE, qtest::FixtureVersion(__VA_ARGS__), &sWhy)) << sWhy;             \
    }
