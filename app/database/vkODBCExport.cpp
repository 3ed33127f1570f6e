// Writing a whole document into a new set of tables (export and Save As)
// and refreshing the planner statistics of a database document.
#include "database/vkODBC.h"
#include "database/vkODBCBulkSQLite.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "services/vkServiceHooks.h"
#include "users/DlgUsers.h"
#include "services/vkLoggableSource.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cwctype>

bool tNoUserInteraction();

namespace
{
// Overwrites a secret before its memory is released.
void tWipe(std::wstring& s) { std::fill(s.begin(), s.end(), L'\0'); }

void tReport(tcProgress* p, unsigned n, const wchar_t* s)
{
    if (p)
        p->Update(n, s);
}

// Every table of a database document, in the order they are created.
std::vector<tcDbTable*> tAllTables(const tcODBC& o)
{
    return {o.m_pBlocksTable,         o.m_pSortOrdersTable,  o.m_pSpecialTypesTable, o.m_pStylesMasksTable,
            o.m_pStylesAutoNumberTable, o.m_pElementsTable,  o.m_pAttributesTable,   o.m_pRelationsTable,
            o.m_pEntitiesTable,       o.m_pListsTable,       o.m_pListItemsTable,    o.m_pRefTypesTable,
            o.m_pRefLabelSetsTable,   o.m_pRefLabelsTable,   o.m_pStyleSetsTable,    o.m_pStylesTable,
            o.m_pStylesOrderTable,    o.m_pLabelSetsTable,   o.m_pLabelsTable,       o.m_pDocumentTable,
            o.m_pSectionsTable,       o.m_pEntriesTable,     o.m_pTreeTable,         o.m_pNextIDTable,
            o.m_pUsersTable,          o.m_pInfoTable,        o.m_pCheckoutsTable};
}

// The SQLite file that connecting to the source would create: empty when the
// source is no SQLite file or the file is there already.
std::wstring tNewSQLiteFile(const std::wstring& sName)
{
    tsDbConnectInfo info;
    std::wstring sError;
    if (!tODBCConnectInfoFor(sName, info, sError))
        return L"";
    std::wstring sLower = info.sConnectionString;
    for (wchar_t& c : sLower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    std::wstring sFile;
    if (sLower.find(L"sqlite") != std::wstring::npos)
        sFile = tODBCConnectionDatabase(info.sConnectionString);
    tWipe(info.sPassword);
    tWipe(info.sConnectionString);
    return !sFile.empty() && !wxFileExists(sFile) ? sFile : std::wstring();
}

// A new file that a failed export leaves is removed whole, with its journal.
void tRemoveNewFile(const std::wstring& sFile)
{
    for (const wchar_t* s : {L"", L"-journal", L"-wal", L"-shm"})
        if (wxFileExists(sFile + s) && !wxRemoveFile(sFile + s))
            vkLog(L"The file %s of the failed export could not be removed", tLoggableSource(sFile + s).c_str());
}

// A failed export leaves no half-written target: the tables it created go
// again, so that the prefix is free for the next attempt.
void tDropCreatedTables(const tcODBC& o)
{
    if (!o.m_pDb)
        return;
    for (tcDbTable* p : tAllTables(o))
        if (p && !p->DropCreated())
            vkLog(L"The table %s of the failed export could not be removed", p->GetTableName().c_str());
}
}

namespace
{
// Without a user nobody sees a box or the save errors: the reasons of a
// refusal go where a batch run's caller looks (its standard error), unless
// the step succeeded (Done) or handed on to one that says its own.
class tcSayRefusal
{
public:
    explicit tcSayRefusal(const tcIO& io) : m_IO(io), m_nBefore(io.GetSaveErrors().size()) {}
    ~tcSayRefusal()
    {
        if (m_bDone || !(tPromptNoUserInteraction() || tNoUserInteraction()))
            return;
        const std::vector<std::wstring>& a = m_IO.GetSaveErrors();
        for (size_t i = m_nBefore; i < a.size(); ++i)
            vkLogVisibleWarning(L"Export into a database refused: %s", tMaskSecrets(a[i]).c_str());
    }
    void Done() { m_bDone = true; }
    tcSayRefusal(const tcSayRefusal&) = delete;
    tcSayRefusal& operator=(const tcSayRefusal&) = delete;

private:
    const tcIO& m_IO;
    const size_t m_nBefore;
    bool m_bDone = false;
};
} // namespace

bool tODBCAskAdminPassword(std::wstring& sPassword)
{
    std::vector<std::wstring> a(1);
    const std::wstring sMessage = L"The document has no users yet.\nA database document needs an administrator: "
                                  L"enter the password of the new user \"Admin\".";
    const std::wstring sCaption = L"Administrator password";
    for (;;)
    {
        a[0].clear();
        const bool bOK = tPromptTextEntry(sMessage, sCaption, {L"Password"}, a, [&](std::vector<std::wstring>& t) {
            wxPasswordEntryDialog dlg(nullptr, sMessage, sCaption);
            dlg.SetName(L"ODBCAdminPassword");
            if (dlg.ShowModal() != wxID_OK)
                return false;
            t[0] = dlg.GetValue().ToStdWstring();
            return true;
        });
        if (!bOK)
            return false;
        if (!a[0].empty())
        {
            sPassword = a[0];
            tWipe(a[0]);
            return true;
        }
        if (!tPromptMayShowModal())
            return false;
        tPromptMessageBox(L"The password must not be empty.", sCaption, wxOK | wxICON_WARNING, wxOK);
    }
}

int tcODBC::ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress)
{
    tcDebugInfo di("ExportDictionary");
    tcSayRefusal say(*this);
    const std::wstring sSource = sTarget ? sTarget : L"";
    vkLog(L"Export Dictionary %s", tLoggableSource(sSource).c_str());
    m_bExportIncludeIncomplete = options.bIncludeIncomplete;
    m_bExportUseFilter = options.bUseFilter;
    std::wstring sName, sPrefix, sError;
    if (sSource.empty() || !tODBCSplitDatasource(sSource, sName, sPrefix, sError))
    {
        AddSaveError(sError.empty() ? std::wstring(L"No data source was given for the export.") : sError);
        return -1;
    }
    tcDocument* pDoc = GetDoc();
    if (!pDoc || !pDoc->GetDictionary() || !pDoc->GetUserManager())
    {
        AddSaveError(L"There is no document to export.");
        return -1;
    }
    if (!LoadWholeDocument(sError))
    {
        AddSaveError(sError);
        return -1;
    }
    // The first administrator needs a password before anything is created;
    // nothing of this program's holds the embedded file while it is asked.
    EndReads();
    const bool bAsk = pDoc->GetUserManager()->m_aUsers.empty() && m_sInitialAdminPassword.empty();
    // The target is checked before the question.
    if (bAsk && !CheckNewTarget(sSource, sError))
    {
        AddSaveError(sError);
        return -1;
    }
    if (bAsk && !tODBCAskAdminPassword(m_sInitialAdminPassword))
    {
        AddSaveError(L"The document has no users and no password was given for its first administrator "
                     L"\"Admin\"; nothing was exported.");
        return -1;
    }
    ODBC_Destroy();
    m_sDataSourceName = sName;
    m_sTablePrefix = sPrefix;
    m_fSchemaVersion = ODBC_SCHEMA_VERSION;
    if (!WaitForEmbeddedFile(L"Exporting", sError))
    {
        AddSaveError(sError);
        return -1;
    }
    m_sExportNewFile = tNewSQLiteFile(sName);
    const std::wstring sNewFile = m_sExportNewFile;
    auto failed = [&](int nResult) {
        m_sExportNewFile.clear();
        if (!sNewFile.empty())
        {
            ODBC_Destroy();
            tRemoveNewFile(sNewFile);
        }
        return nResult;
    };
    if (!Connect(tPromptNoUserInteraction() || tNoUserInteraction()))
        return failed(-1);
    tReport(pProgress, 0, L"Creating Tables");
    const int n = OpenDatabase(false);
    if (n > 0 && WriteAll(pProgress))
    {
        m_sExportNewFile.clear();
        say.Done();
        return 1;
    }
    // A new file goes whole; dropping its tables first could wait on the
    // program whose lock made the export fail.
    if (sNewFile.empty())
        tDropCreatedTables(*this);
    return failed(n < 0 ? n : -1);
}

bool tcODBC::LoadWholeDocument(std::wstring& sError)
{
    tcDocument* pDoc = GetDoc();
    // The document's own source: this one, or the program's current one
    // when a script exports through a source of its own.
    tcIO* pSource = g_App.GetCurrentIO();
    if (!pSource || pSource->GetDoc() != pDoc)
        pSource = this;
    if (auto* pODBC = dynamic_cast<tcODBC*>(pSource))
    {
        if (!pODBC->m_pDb)
            return true;
        // Another program's exclusive lock on the source's file would hold
        // each of the reads below for the driver's wait.
        if (wxIsMainThread() && !pODBC->WaitForEmbeddedFile(L"Saving", sError, true))
            return false;
        // The source's counter: IDs it handed out may be in no entry here yet.
        if (tcDbTable* t = pODBC->m_pNextIDTable)
        {
            if (t->StartRead(L"", L"") && t->SelectNext() && t->GetInt(0) > 0)
                m_nExportNextID = static_cast<unsigned>(t->GetInt(0));
            t->ClearBulkQueryBuffers(true);
        }
        bool bWhole = true;
        for (int s = 0; bWhole && s < pDoc->GetNumSections(); ++s)
            for (tcNode* c : pDoc->GetSection(s)->GetChildren())
            {
                auto* pEntry = dynamic_cast<tcEntry*>(c);
                if (pEntry && !pEntry->IsNew() && !pODBC->m_mapLoadedEntries.count(pEntry->GetID()) &&
                    !pODBC->m_mapCheckedOut.count(pEntry->GetID()))
                {
                    bWhole = false;
                    break;
                }
            }
        if (bWhole)
            return true;
    }
    vkLog(L"The entries not read yet are read before the document is written elsewhere");
    bool bCancelled = false, bInvalidated = false;
    const bool bOK = pSource->LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated);
    if (bOK && !bCancelled)
        return true;
    sError = bCancelled ? std::wstring(L"The reading of the document's entries was cancelled; nothing was written.")
                        : std::wstring(L"Not every entry of the document could be read from its database, so it "
                                       L"cannot be written whole; nothing was written.");
    return false;
}

bool tcODBC::CheckNewTarget(const std::wstring& sSource, std::wstring& sError)
{
    tcDebugInfo di("CheckNewTarget");
    std::wstring sName, sPrefix;
    tsDbConnectInfo info;
    if (sSource.empty() || !tODBCSplitDatasource(sSource, sName, sPrefix, sError))
    {
        if (sError.empty())
            sError = L"No data source was given.";
        return false;
    }
    if (!tODBCConnectInfoFor(sName, info, sError))
        return false;
    tWipe(info.sPassword);
    // The embedded file that connecting would create: an empty one made
    // only by this check goes again, so that a Save As given up leaves none.
    std::wstring sNewFile;
    const std::wstring sDriver = L"sqlite";
    const auto SameLetter = [](wchar_t a, wchar_t b) {
        return std::towlower(static_cast<wint_t>(a)) == static_cast<wint_t>(b);
    };
    if (std::search(info.sConnectionString.begin(), info.sConnectionString.end(), sDriver.begin(), sDriver.end(),
                    SameLetter) != info.sConnectionString.end())
    {
        sNewFile = tODBCConnectionDatabase(info.sConnectionString);
        if (wxFileExists(sNewFile))
            sNewFile.clear();
    }
    tWipe(info.sConnectionString);
    auto forgetNewFile = [&] {
        if (!sNewFile.empty() && wxFileExists(sNewFile) && wxFileName::GetSize(sNewFile) == 0)
            wxRemoveFile(sNewFile);
    };
    ODBC_Destroy();
    m_sDataSourceName = sName;
    m_sTablePrefix = sPrefix;
    if (!WaitForEmbeddedFile(L"Saving", sError))
        return false;
    if (!Connect(tPromptNoUserInteraction() || tNoUserInteraction()))
    {
        forgetNewFile();
        sError = L"No connection to the data source " + tLoggableSource(sName) + L" could be made.";
        return false;
    }
    const bool bTaken = m_pDb->TableExists((m_sTablePrefix + L"document").ToStdWstring());
    // Nothing of this source waits on the target while its user is asked.
    ODBC_Destroy();
    forgetNewFile();
    if (bTaken)
    {
        sError = L"There is an existing database which cannot be overwritten.";
        return false;
    }
    return true;
}

bool tcODBC::WriteAll(tcProgress* pProgress)
{
    tcDebugInfo di("WriteAll");
    vkLog(L"Doing WriteAll");
    tReport(pProgress, 3, L"Writing plugins");
    if (!WritePlugins())
    {
        AddSaveError(L"Error: Could not write the plugins table");
        return false;
    }
    tReport(pProgress, 3, L"Writing users");
    if (!WriteUsers())
    {
        AddSaveError(L"Error: Could not write the users table");
        return false;
    }
    tReport(pProgress, 4, L"Writing DTD");
    if (!WriteDTD())
    {
        AddSaveError(L"Error: Could not write the DTD");
        return false;
    }
    tReport(pProgress, 4, L"Writing Reference tables");
    if (!WriteRefLabelSets())
        AddSaveError(L"Error: Could not write the reference labels");
    if (!WriteRefDescs())
        AddSaveError(L"Error: Could not write the ref descs");
    tReport(pProgress, 5, L"Writing sort information");
    if (!WriteSortOrders())
    {
        AddSaveError(L"Error: Could not write the Sort orders");
        return false;
    }
    tReport(pProgress, 5, L"Writing styles");
    if (!WriteStyles())
    {
        AddSaveError(L"Error: Could not write the Styles");
        return false;
    }
    // The stamp of the info row and of every entry row is one time, taken
    // as they are written: an older stamp on the info row would tell the
    // other programs that every entry changed after it.
    const wxDateTime dtNow = m_pInfoTable->GetNow();
    SetDocumentModifiedTime(dtNow.IsValid() ? dtNow : wxDateTime::UNow());
    tReport(pProgress, 6, L"Writing database information");
    if (!WriteInfo())
    {
        AddSaveError(L"Error: Could not write database info");
        return false;
    }
    // The rows of a new target go in first and its indexes are made once
    // over them.
    tReport(pProgress, 6, L"Writing data");
    // A new SQLite file takes its rows, indexes and statistics through the
    // database's own library, in one transaction committed at the end: the
    // driver would parse every row's statement again.
    std::unique_ptr<tcSQLiteDirectWriter> pDirect;
    if (!m_sExportNewFile.empty() && m_pDb && tODBCSQLiteLibraryWrites())
    {
        EndReads();
        m_pDb->CommitTrans();
        pDirect = std::make_unique<tcSQLiteDirectWriter>();
        if (pDirect->Open(m_sExportNewFile, m_pDocumentTable->GetTableName(), tODBCBusyTimeoutMs()))
        {
            vkLog(L"The rows of the new file go in through the SQLite library");
            m_pDb->SetDirectWriter(pDirect.get());
        }
        else
        {
            vkLog(L"The rows go through the driver: %s", pDirect->LastError().c_str());
            pDirect.reset();
        }
    }
    // Before any later statement of the driver's connection.
    auto endDirect = [&](bool bCommit) {
        if (!pDirect)
            return true;
        const bool bOk = bCommit && m_pDb->DirectResult(pDirect->Finish());
        if (pDirect->Failed())
            AddSaveError(L"Error: Could not write database: " + WriteFailureReason());
        m_pDb->SetDirectWriter(nullptr);
        pDirect.reset();
        return bOk;
    };
    bool bBulk = true;
    for (tcDbTable* p : {m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable})
        bBulk = bBulk && p->BeginBulkWrite();
    if (!bBulk || !WriteDictionary(pProgress))
    {
        AddSaveError(L"Error: Could not write database");
        for (tcDbTable* p : {m_pNextIDTable, m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable})
            if (p && p->InTransaction())
            {
                p->EndBulkInsert();
                p->EndAtomicTransaction(false);
            }
        endDirect(false);
        return false;
    }
    tReport(pProgress, 99, L"Writing indexes");
    for (tcDbTable* p : {m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable})
        if (!p->EndBulkWrite())
        {
            AddSaveError(L"Error: Could not write the indexes of table " + p->GetTableName());
            endDirect(false);
            return false;
        }
    const bool bStatistics = OptimiseIndexes();
    if (pDirect)
        vkLog(L"The rows of the new file are committed");
    if (!endDirect(true))
        return false;
    if (!bStatistics)
    {
        AddSaveError(L"Failed to update table statistics for query planner, this is not critical but may result in "
                     L"poor performance.\nThis can be fixed by manually updating the table statistics.");
        tReport(pProgress, 100, L"Done");
    }
    return true;
}

int tcODBC::SaveAs(const wchar_t* sTarget, tcProgress* pProgress)
{
    tcDebugInfo di("ODBCSaveAs");
    vkLog(L"ODBCSaveAs");
    tcSayRefusal say(*this);
    tcDocument* pDoc = GetDoc();
    if (!pDoc || !pDoc->GetUserManager())
    {
        AddSaveError(L"There is no document to save.");
        return -1;
    }
    // Read while this source is still connected to the document's database.
    {
        std::wstring sError;
        if (!LoadWholeDocument(sError))
        {
            AddSaveError(sError);
            return -1;
        }
    }
    // The dialogs below wait for the user: nothing of this program's may
    // hold the embedded file meanwhile.
    EndReads();
    // The target is tried on this source's own connection. A source that
    // serves an open document (a script's Save As through it) goes back to
    // its database when the Save As fails, as the program's own Save As,
    // which exports through a new source, leaves it: its check-outs and its
    // session stay as they were.
    const bool bWasOpen = m_pDb != nullptr;
    const wxString sOldName = m_sDataSourceName;
    const wxString sOldPrefix = m_sTablePrefix;
    const float fOldVersion = m_fSchemaVersion;
    auto fFailed = [&]() {
        if (!bWasOpen)
            return -1;
        ODBC_Destroy();
        m_sDataSourceName = sOldName;
        m_sTablePrefix = sOldPrefix;
        m_fSchemaVersion = fOldVersion;
        if (!Reconnect())
            AddSaveError(L"The document's own database could not be reached again after the failed Save As: " +
                         WriteFailureReason() + L".");
        return -1;
    };
    // A target that cannot take the document is refused before anything is
    // asked or changed.
    {
        std::wstring sError;
        if (!CheckNewTarget(sTarget ? sTarget : L"", sError))
        {
            AddSaveError(sError);
            return fFailed();
        }
    }
    tcUserManager* pUsers = pDoc->GetUserManager();
    const bool bWasDirty = pDoc->IsDirty();
    // A failed save leaves the user's rights as they were: the users this
    // save adds go again, and the switches and the log-on come back.
    const bool bHadUsers = !pUsers->m_aUsers.empty();
    const bool bWasEnabled = pUsers->IsEnabled();
    const bool bAllowedWithoutLogon = pUsers->m_bAllowWithoutLogon;
    const unsigned nNextUserID = pUsers->m_nNextUserID;
    auto restoreUsers = [&] {
        if (!bHadUsers)
        {
            if (pUsers->GetLoggedOnUser())
                pUsers->Logoff(true);
            while (!pUsers->m_aUsers.empty())
                pUsers->PurgeUser(pUsers->m_aUsers.back());
            pUsers->m_nNextUserID = nNextUserID;
        }
        pUsers->m_bAllowWithoutLogon = bAllowedWithoutLogon;
        if (pUsers->IsEnabled() != bWasEnabled)
            pUsers->SetEnabled(bWasEnabled);
        if (!bWasDirty && pDoc->IsDirty())
            pDoc->ClearDirty();
    };
    while (pUsers->m_aUsers.empty())
    {
        std::wstring sPassword;
        if (!tODBCAskAdminPassword(sPassword))
        {
            AddSaveError(L"The document has no users and no password was given for its first administrator "
                         L"\"Admin\"; nothing was saved.");
            restoreUsers();
            return fFailed();
        }
        pUsers->AddUser(L"Admin", sPassword.c_str(), L"Admin", L"Admin", nullptr);
        pUsers->Logon(L"Admin", sPassword.c_str());
        tWipe(sPassword);
        if (!tPromptMayShowModal())
            break;
        CDlgUsers dlg(pDoc, nullptr, 620, 440);
        dlg.ForceEnableUserManagement();
        dlg.Raise();
        dlg.ShowModal();
    }
    pUsers->SetEnabled(true);
    pUsers->m_bAllowWithoutLogon = false;
    const SExportOptions options;
    say.Done();
    const int nResult = ExportDictionary(sTarget, options, pProgress);
    if (nResult == -1)
    {
        restoreUsers();
        return fFailed();
    }
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcNode* pSection = pDoc->GetSection(s);
        for (unsigned i = 0; pSection && i < pSection->GetNumChildren(); ++i)
        {
            tcEntry* pEntry = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
            if (!pEntry)
                continue;
            if (!MarkNodeAsLoaded(pEntry))
            {
                tODBCCacheMarkFailed(__LINE__);
                return 0;
            }
            pEntry->ClearEditedFlags();
        }
    }
    // A source that served the document ends its session in the old
    // database as closing it would: its check-outs go and its user is logged
    // off there unless another of the user's programs runs, so that nobody
    // there is refused by a holder that left, nor told of an abnormal end.
    if (nResult == 1 && bWasOpen && m_nSessionID)
    {
        const wxString sNewName = m_sDataSourceName;
        const wxString sNewPrefix = m_sTablePrefix;
        const float fNewVersion = m_fSchemaVersion;
        ODBC_Destroy();
        m_sDataSourceName = sOldName;
        m_sTablePrefix = sOldPrefix;
        m_fSchemaVersion = fOldVersion;
        if (Reconnect())
        {
            tcUser* pMe = CurrentUser();
            if (!ReleaseAllCheckouts())
                vkLog(L"ODBCSaveAs: the check-outs in the old document could not be given back");
            const bool bOthers = pMe && UserHasOtherLiveSession(pMe->m_nID);
            EndSession();
            if (pMe && !bOthers)
                SetUserLoggedInState(pMe->m_nID, 0);
        }
        else
            vkLog(L"ODBCSaveAs: the old document could not be reached to end this program's session there");
        // Its number and what was held under it mean nothing in the new one.
        m_nSessionID = 0;
        m_mapCheckedOut.clear();
        m_aCheckoutStatuses.clear();
        m_mapHolderSilence.clear();
        ODBC_Destroy();
        m_sDataSourceName = sNewName;
        m_sTablePrefix = sNewPrefix;
        m_fSchemaVersion = fNewVersion;
        if (!Reconnect())
            AddSaveError(L"The document was saved, but its new database could not be reached again afterwards: " +
                         WriteFailureReason() + L".");
    }
    // The program now works in the new document as after a log-on: its
    // check-outs carry a session with a heartbeat and a recovery folder.
    if (nResult == 1 && !m_nSessionID)
        if (tcUser* pMe = CurrentUser())
        {
            // The tables were made here, with the check-outs' session column.
            m_bCheckoutSessions = m_pCheckoutsTable && m_pCheckoutsTable->GetNumColumns() > 3;
            SetUserLoggedInState(pMe->m_nID, 1);
            if (!StartSession())
                vkLog(L"ODBCSaveAs: no session could be started in the new document");
        }
    return nResult;
}

bool tcODBC::OptimiseIndexes()
{
    tcDebugInfo di("Optimise");
    for (;;)
    {
        bool bFailed = false;
        for (tcDbTable* p : tAllTables(*this))
            if (!p || !p->UpdateStatistics())
            {
                bFailed = true;
                break;
            }
        if (!bFailed)
            return true;
        if (!ConnectionLost())
            return false;
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
        vkLog(L"Reconnect successful, attempting to resume operation");
    }
}
