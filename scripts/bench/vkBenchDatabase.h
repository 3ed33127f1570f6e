// A generated termbase stored in a database and opened there by a program
// of its own, as the benchmarks of database documents do: the private
// PostgreSQL server's connection text, the Save As into a source, and a
// direct open that loads the whole document.
#pragma once

#include "database/vkODBC.h"
#include "dbcache/tcDbTable.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkBenchTermbase.h"

#include "../../tests/support/vkPostgreSQLServer.h"

#include <string>
#include <vector>

namespace qbench
{
// The connection text of the private PostgreSQL server, with its log-on.
inline std::wstring tPostgreSQLSource(const qtest::tcPostgreSQLServer& server)
{
    const std::string s = "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Server=127.0.0.1;Port=" +
                          std::to_string(server.Port()) + ";Database=" + server.Database() +
                          ";UID=quarn;PWD=quarn-test";
    return std::wstring(s.begin(), s.end());
}

// A user of the stored termbase: name and password.
struct tsBenchUser
{
    const wchar_t* sName;
    const wchar_t* sPassword;
};

// The termbase of the options, with the users (the first logged on, who
// saves it), saved as a new document into sSource ("connection|prefix");
// false when the Save As failed.
inline bool tStoreTermbase(const tsTermbaseOptions& options, const std::wstring& sSource,
                           const std::vector<tsBenchUser>& aUsers)
{
    tcDocument doc;
    BuildTermbase(doc, options);
    tcUserManager* pUsers = doc.GetUserManager();
    for (const tsBenchUser& u : aUsers)
        pUsers->AddUser(u.sName, u.sPassword, u.sName, L"", nullptr);
    pUsers->SetEnabled(true);
    if (!aUsers.empty())
        pUsers->Logon(aUsers.front().sName, aUsers.front().sPassword);
    tcODBC s;
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    const bool bSaved = s.SaveAs(sSource.c_str(), nullptr) == 1;
    s.DetachDoc();
    return bSaved;
}

// Opens the database document of sSource in doc through s as the user and
// loads it (with bEntries every entry too, as a program's idle loading
// does), with no read left open; false when it did not open.
inline bool tOpenDirect(tcODBC& s, tcDocument& doc, const std::wstring& sSource, const wchar_t* sUser,
                        const wchar_t* sPassword, bool bEntries = false)
{
    doc.CreateDoc(L"Terminology");
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(sUser, sPassword);
    if (s.OpenDatasource(sSource.c_str()) != 1)
        return false;
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0;
    for (int i = 0, n = 1; i < 40 && n > 0; ++i)
        n = s.LoadDictionary(nPercent, aBuffer.data());
    s.AttachDoc(&doc);
    bool bCancelled = false, bInvalidated = false;
    const bool bLoaded = !bEntries || s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated);
    s.m_pDb->CommitTrans();
    return bLoaded;
}
} // namespace qbench
