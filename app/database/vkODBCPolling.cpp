// Change polling of a database document: the info row's stamps and lock,
// entries, plugin blocks, styles and users changed by other instances, the
// cached check-out statuses, and the work done while the user is idle.
#include "database/vkODBC.h"
#include "database/vkODBCPollLock.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "dbcache/vkNodeBinaryStream.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniBlocks.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "commands/vkController.h"
#include "services/vkEntryHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkFatalIOStop.h"
#include "services/vkRecoveryFiles.h"
#include "services/vkRelatedEntries.h"
#include "users/vkDlgLogon.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_map>

bool g_bInCheckIfDocModified = false;

// ==== the write lock of a poll ================================================

namespace
{
thread_local int t_nPollLockDepth = 0;
}

tcODBCPollLock::tcODBCPollLock(tcDocument* pDoc)
{
    tcReadersWriter* pRW = pDoc ? pDoc->GetReadersWriter() : nullptr;
    const bool bHeldHere = t_nPollLockDepth > 0 || (wxIsMainThread() && pDoc && pDoc->LockedForWriting());
    if (pRW && !bHeldHere)
        m_pLock = std::make_unique<tcReadersWriterWriteLock>(pRW);
    ++t_nPollLockDepth;
}

tcODBCPollLock::~tcODBCPollLock()
{
    --t_nPollLockDepth;
    m_pLock.reset();
}

bool tcODBCPollLock::HeldByThisThread() { return t_nPollLockDepth > 0; }

void tcODBC::EndReads()
{
    if (m_pDb && tDbTableOpenTransactions(m_pDb).empty())
        m_pDb->RollbackTrans();
}

bool tcODBC::FileLockedForIdleWork()
{
    if (!m_pBeatDb || !m_pInfoTable)
        return false;
    const bool bRead = m_pBeatDb->ExecSql(L"SELECT COUNT(*) FROM " + m_pInfoTable->GetTableName());
    if (bRead)
        while (m_pBeatDb->GetNext())
        {
        }
    const bool bLocked = !bRead && m_pBeatDb->IsLocked();
    m_pBeatDb->RollbackTrans();
    return bLocked;
}

bool tcODBC::FileWriteLockedNow()
{
    if (!m_pBeatDb || !m_pInfoTable || !m_pDb || !tDbTableOpenTransactions(m_pDb).empty())
        return false;
    const bool bFree = m_pBeatDb->ExecSql(L"UPDATE " + m_pBeatDb->QuoteIdentifier(m_pInfoTable->GetTableName()) +
                                          L" SET document_modified = document_modified");
    const bool bLocked = !bFree && m_pBeatDb->IsLocked();
    m_pBeatDb->RollbackTrans();
    return bLocked;
}

// ==== helpers =================================================================

namespace
{
const wchar_t* const s_sPollCacheFailed =
    L"An error occurred attempting to write to the cache file, a corrupted cache file can cause data loss.\nThe "
    L"program will now save an automatic backup of your work and close so that the corrupted cache file can be "
    L"removed.\nPlease contact support for further assistance.";

// The program ends after a failed cache write; the backup runs under the
// write lock the poll holds, never taking it a second time.
void tPollCacheFailure(tcDocument* pDoc, int nLine)
{
    vkLog(L"MarkNodeAsNotLoaded failed [%S] [%D], saving automatic backup and terminating.", "ODBC",
          static_cast<long>(nLine));
    tFatalIOStop(pDoc, s_sPollCacheFailed, L"ODBC");
}

void tRestart(wxStopWatch*& pWatch)
{
    delete pWatch;
    pWatch = new wxStopWatch();
}

const wchar_t* tLemma(tcEntry* p) { return p && p->GetLemmaSign() ? p->GetLemmaSign() : L""; }

// Whether a section window shows the entry as its selected one.
bool tIsViewedEntry(const tcEntry* pEntry)
{
    for (const auto& s : g_App.aSections)
        if (s.pSelectedEntry == pEntry)
            return true;
    return false;
}

// Lemma sign and homonym number as stored; the section re-sorts when the
// entry is in one.
void tApplyEntryFields(tcEntry* pEntry, const std::wstring& sName, int nNumber)
{
    const wchar_t* sOld = pEntry->GetLemmaSign();
    if ((sOld ? sOld : L"") == sName && pEntry->GetHomNum() == nNumber)
        return;
    pEntry->SetLemmaSign(sName.c_str());
    pEntry->SetAttributeIByID(tcEntry::ATTRID_HOMNUM, nNumber);
    if (pEntry->GetParent())
        tLemmaSignHasChanged(pEntry);
}

bool tHasReferencesNode(tcNode* pNode)
{
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (p != pNode && dynamic_cast<tcReferences*>(p))
            return true;
        for (tcNode* c : p->GetChildren())
            if (c)
                aStack.push_back(c);
    }
    return false;
}

// One row of the entries table as CIDM applies it.
struct tsChangedRow
{
    unsigned nID;
    unsigned nSection;
    std::wstring sName;
    int nNumber;
    bool bDeleted;
};

// One row of the users table as CIUM applies it.
struct tsUserRow
{
    unsigned nID;
    std::wstring sName, sPass, sFullName, sDescription, sPermissions, sFieldPermissions;
    bool bPurged;
};
}

bool tODBCWriteEntryNodes(tcEntry* pEntry, const std::wstring& sPath)
{
    tcDocument* pDoc = tGetNodeDoc(pEntry);
    wxMemoryOutputStream out;
    if (!pDoc || !tcNodeStreamCodec(pDoc).WriteNode(&out, pEntry, true))
        return false;
    std::vector<char> aBytes(out.GetSize());
    out.CopyTo(aBytes.data(), aBytes.size());
    return tWriteRecoveryBytes(sPath, aBytes.data(), aBytes.size());
}


void LEFT(tcEntry* pEntry, tcDbTable* pTable)
{
    tcDebugInfo di("LEFT");
    if (!pEntry || !pTable)
        return;
    tApplyEntryFields(pEntry, pTable->GetColumnString(2), pTable->GetInt(3));
}

void tcODBC::LoadEntryFieldsFromTable(tcEntry* pEntry, tcDbTable* pTable) { LEFT(pEntry, pTable); }

void tcODBC::ClearN(tcEntry* pEntry)
{
    tcDebugInfo di("ClearN");
    if (!pEntry)
        return;
    tcDocument* pDoc = GetDoc();
    while (pEntry->GetNumChildren() > 0)
    {
        tcNode* p = pEntry->GetChild(0);
        pEntry->RemoveChildByIndex(0);
        if (pDoc)
            pDoc->DeleteTreeFromMem(p);
        else
            delete p;
    }
    for (unsigned i = 0; i < pEntry->GetNumAttributes(); ++i)
    {
        tcAttribute* pDesc = pEntry->GetAttributeDescriptor(static_cast<int>(i));
        if (pDesc && (pDesc->GetID() == tcEntry::ATTRID_LEMMASIGN || pDesc->GetID() == tcEntry::ATTRID_HOMNUM))
            continue;
        pEntry->ResetAttributeValue(static_cast<int>(i));
    }
    if (tcLanguage* pSection = tGetNodeLanguage(pEntry))
        pSection->m_bRebuildRefCache = true;
}

void tcODBC::ClearEntryContent(tcEntry* pEntry) { ClearN(pEntry); }

tcUser* tcODBC::CurrentUser() const { return GetDoc() ? GetDoc()->GetCurrentUser() : nullptr; }

std::wstring tcODBC::UserNameFor(unsigned nUserID)
{
    tcUserManager* pUsers = GetDoc() ? GetDoc()->GetUserManager() : nullptr;
    tcUser* pUser = pUsers && nUserID ? pUsers->FindUserByID(nUserID) : nullptr;
    return pUser && !pUser->m_sName.empty() ? pUser->m_sName : std::wstring(L"another user");
}

long long tcODBC::ElapsedMicro(wxStopWatch* pWatch) { return pWatch ? pWatch->TimeInMicro().GetValue() : 0; }

long long tcODBC::MillisSinceUserActivity()
{
    const wxDateTime& last = g_App.GetLastActivity();
    if (!last.IsValid())
        return 0;
    const long long n = (wxDateTime::Now() - last).GetMilliseconds().GetValue();
    return n < 0 ? -n : n;
}

// ==== the document check =====================================================

bool tcODBC::CheckDocUpToDate(tcNode* pNode, bool& bInvalidated)
{
    tcDebugInfo di("CheckDocUpToDate");
    wxStopWatch watch;
    vkLog(L"<%s>", L"CheckDocUpToDate");
    // Another program's lock on the embedded file would hold this read for
    // the driver's whole wait without a word: it is waited for at most the
    // busy time-out, in the wait that names the holder.
    if (m_pBeatDb && m_pInfoTable && wxIsMainThread())
    {
        std::wstring sError;
        if (!WaitForEmbeddedFile(L"Checking for other users' changes", sError, true))
        {
            vkLogVisibleWarning(L"%s", sError.c_str());
            return false;
        }
    }
    if (!m_pInfoTable || !m_pInfoTable->StartRead(L"", L""))
    {
        tcLog::LogStr(std::string("m_pInfoTable->StartRead failed aborting checkdocuptodate"), true);
        return false;
    }
    if (!m_pInfoTable->SelectNext())
    {
        m_pInfoTable->ClearBulkQueryBuffers(true);
        tcLog::LogStr(std::string("m_pInfoTable->GetRow failed aborting checkdocuptodate"), true);
        return false;
    }
    const wxDateTime dtDocument = m_pInfoTable->GetDateTime(0);
    const wxDateTime dtStyles = m_pInfoTable->GetDateTime(1);
    const wxDateTime dtUsers = m_pInfoTable->GetDateTime(2);
    const wxDateTime dtBlocks = m_pInfoTable->GetDateTime(3);
    const long long nVersion = m_bStoredVersions && m_pInfoTable->GetNumColumns() > 6 ? m_pInfoTable->GetInt(6) : 0;
    if (!CFDL())
    {
        tcLog::LogStr(std::string("CheckDocLock failed aborting checkdocuptodate"), true);
        m_pInfoTable->ClearBulkQueryBuffers(true);
        return false;
    }
    m_pInfoTable->ClearBulkQueryBuffers(true);
    if (!CIDM(dtDocument, nVersion, pNode, bInvalidated) || !CIPM(dtBlocks) || !CISM(dtStyles) || !CIUM(dtUsers))
        return false;
    const long long nMicro = watch.TimeInMicro().GetValue();
    vkLogTimingEnd(L"CheckDocUpToDate", nMicro);
    return true;
}

bool tcODBC::CFDL()
{
    tcDebugInfo di("CFDL");
    if (m_bDocLockHeld)
        return true;
    const int nLockUser = m_pInfoTable && m_pInfoTable->GetNumColumns() > 5 ? m_pInfoTable->GetInt(5) : 0;
    if (nLockUser == 0)
        return true;
    tcUser* pMe = CurrentUser();
    if (pMe && pMe->m_nID == static_cast<unsigned>(nLockUser))
    {
        m_bDocLockHeld = true;
        return true;
    }
    const std::wstring sWhere = tODBCColumn(m_pUsersTable, L"user_id") + L" = '" + std::to_wstring(nLockUser) + L"'";
    if (!m_pUsersTable || !m_pUsersTable->StartRead(L"", sWhere))
    {
        vkLog(L"CheckDocLock failed [%s]", sWhere.c_str());
        if (m_pUsersTable)
            m_pUsersTable->ClearBulkQueryBuffers(true);
        return false;
    }
    std::wstring sName;
    if (m_pUsersTable->SelectNext())
        sName = m_pUsersTable->GetColumnString(1);
    m_pUsersTable->ClearBulkQueryBuffers(true);
    if (ConnectionLost())
        return false;
    if (m_pLockWarningTimer && ElapsedMicro(m_pLockWarningTimer) < 20001000)
        return true;
    tRestart(m_pLockWarningTimer);
    tPromptMessageBox(L"Sorry, this database has been locked for maintenance (by user: " + sName +
                          L"). If you have unsaved work, please save now, and log out in order for them to finish "
                          L"their maintenance work. If this persists, or you think it is in error, please contact "
                          L"your administrator.",
                      L"Warning", wxOK | wxICON_INFORMATION, wxOK);
    return true;
}

bool tcODBC::CIDM(const wxDateTime& dtStamp, long long nStoredVersion, tcNode* pNode, bool& bDeleted)
{
    tcDebugInfo di("CIDM");
    tcDocument* pDoc = GetDoc();
    if (!m_pEntriesTable || !pDoc)
        return false;
    const wxDateTime dtOurs = m_dtDocumentModified.IsValid() ? m_dtDocumentModified : wxDateTime(time_t(0));
    const long long nSeen = m_nSeenDocumentVersion;
    vkLog(L"CIDM [ODBC Stamp - %s : Our Stamp - %s] [ODBC Version - %lld : Our Version - %lld]",
          dtStamp.IsValid() ? m_pEntriesTable->FormatDateTimeLiteral(dtStamp).c_str() : L"NULL",
          m_pEntriesTable->FormatDateTimeLiteral(dtOurs).c_str(), nStoredVersion, nSeen);
    // Where the rows carry versions, the version alone says which another
    // save wrote: two saves within the resolution of the stamps carry the
    // same stamp, and a save whose clock was read twice leaves its entry
    // stamps a little above its info stamp, which would call this program's
    // own or an already read entry changed. Stamps decide only without them.
    const bool bNewer = m_bStoredVersions ? nStoredVersion > nSeen : dtStamp.IsValid() && dtStamp.IsLaterThan(dtOurs);
    if (!bNewer)
        return true;
    const std::wstring sWhere =
        m_bStoredVersions
            ? tODBCColumn(m_pEntriesTable, L"entry_version") + L" > " + std::to_wstring(nSeen)
            : tODBCColumn(m_pEntriesTable, L"modified") + L" > " + m_pEntriesTable->FormatDateTimeLiteral(dtOurs);
    vkLog(L"CIDM [%s]", sWhere.c_str());
    if (g_bInCheckIfDocModified)
    {
        vkLogVisibleWarning(L"ERROR: Recursive check-if-doc-modified detected");
        return true;
    }
    if (!m_pEntriesTable->StartRead(L"", sWhere))
    {
        if (!ConnectionLost())
            vkLog(L"CIDM: the changed entries could not be read");
        return false;
    }
    // Every row is read before any is applied: the handlers of the changes
    // may reach the database, and a read cut short applies nothing.
    std::vector<tsChangedRow> aRows;
    while (m_pEntriesTable->SelectNext())
        aRows.push_back({static_cast<unsigned>(m_pEntriesTable->GetInt(0)),
                         static_cast<unsigned>(m_pEntriesTable->GetInt(1)), m_pEntriesTable->GetColumnString(2),
                         m_pEntriesTable->GetInt(3), m_pEntriesTable->GetInt(4) == 1});
    // The rowset buffers stay bound for the next poll: allocating and
    // zeroing them again cost more than the poll's own rows.
    m_pEntriesTable->ClearBulkQueryBuffers(false);
    if (ConnectionLost())
        return false;

    bDeleted = false;
    // Taken now: the caller's node may go with an entry deleted below.
    const unsigned nCallerID = pNode ? pNode->GetID() : 0;
    g_bInCheckIfDocModified = true;
    std::vector<tcEntry*> aNew, aHomonyms;
    std::vector<unsigned> aRefreshed, aReferrersShown;
    tcDictionary* pRoot = pDoc->GetDictionary();
    std::unordered_map<unsigned, tcLanguage*> mapSections;
    std::unordered_map<unsigned, tcEntry*> mapEntries;
    for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
        if (auto* pSection = dynamic_cast<tcLanguage*>(pRoot->GetSection(i)))
        {
            mapSections[pSection->GetID()] = pSection;
            // A few rows are found through the remembered places: a map of
            // every entry would cost the whole document on each poll.
            if (aRows.size() > 1000)
                for (tcNode* c : pSection->GetChildren())
                    if (auto* e = dynamic_cast<tcEntry*>(c))
                        mapEntries[e->GetID()] = e;
        }
    auto fSection = [&](unsigned nID) -> tcLanguage* {
        auto it = mapSections.find(nID);
        return it == mapSections.end() ? nullptr : it->second;
    };
    bool bFatal = false;
    for (const tsChangedRow& row : aRows)
    {
        auto it = row.nID ? mapEntries.find(row.nID) : mapEntries.end();
        tcEntry* pEntry = it == mapEntries.end() ? nullptr : it->second;
        if (!pEntry && row.nID && aRows.size() <= 1000)
            if ((pEntry = FindSectionEntry(row.nID)) != nullptr)
                mapEntries[row.nID] = pEntry;
        if (row.bDeleted)
        {
            if (pNode && nCallerID == row.nID)
                bDeleted = true;
            if (!pEntry)
            {
                vkLog(L"Entry deleted in database but entry doesn't exist locally [%d]", static_cast<int>(row.nID));
                continue;
            }
            if (!MarkNodeAsNotLoaded(pEntry))
            {
                bFatal = true;
                break;
            }
            if (m_mapCheckedOut.count(row.nID) || pEntry->HasChanged())
            {
                // This user's version would be lost with the entry: it goes
                // to a file first.
                m_sLastRecoveryFile = tWriteRecoveryFile(pEntry);
                if (m_mapCheckedOut.count(row.nID))
                    vkLogVisibleWarning(L"An entry you are busy working on has been deleted by someone else, and the "
                                        L"changes you have made will be lost. Please notify an administrator "
                                        L"immediately. [%s] [%d]",
                                        tLemma(pEntry), static_cast<int>(row.nID));
                if (!m_sLastRecoveryFile.empty())
                    vkLogVisibleWarning(L"Your version of the entry [%s] was saved to %s", tLemma(pEntry),
                                        m_sLastRecoveryFile.c_str());
                else
                    vkLogVisibleWarning(L"Your version of the entry [%s] could not be saved to a recovery file",
                                        tLemma(pEntry));
                m_mapCheckedOut.erase(row.nID);
            }
            vkLog(L"Handling entry deleted: %s (ID %d)", tLemma(pEntry), static_cast<int>(row.nID));
            m_setStaleEntries.erase(row.nID);
            // Said before the views move the selection off it, so that the
            // user knows why the entry went.
            if (tIsViewedEntry(pEntry))
            {
                // The deleting save wrote its user into the row; the holder
                // last seen stands in where the row does not say.
                auto itHolder = m_mapSeenHolders.find(row.nID);
                unsigned nBy = ReadEntrySavedBy(row.nID);
                if (!nBy && itHolder != m_mapSeenHolders.end())
                    nBy = itHolder->second;
                vkLogVisibleWarning(L"The entry \"%s\" was deleted by %s.", tLemma(pEntry), UserNameFor(nBy).c_str());
            }
            m_mapSeenHolders.erase(row.nID);
            std::vector<tcReferences*> aReferrers;
            LemmaFindReferrers(pEntry, aReferrers);
            for (tcReferences* pRefs : aReferrers)
            {
                pRefs->RemoveRefEntry(row.nID);
                auto* pHolder = dynamic_cast<tcEntry*>(tGetNodeEntry(pRefs));
                if (pHolder && (m_mapCheckedOut.count(pHolder->GetID()) || pHolder->IsNew()))
                {
                    vkLogVisibleWarning(L"An entry you are working on contains a reference to an entry another user "
                                        L"has just deleted, the reference has been automatically been deleted as a "
                                        L"result. Reference was [%s] -> [%s]",
                                        tLemma(pHolder), tLemma(pEntry));
                    // This user's change of the holder: sent by nobody in
                    // particular, so that the document becomes dirty.
                    Evt_EntryChanged.Trigger(nullptr, pHolder);
                }
                else if (pHolder)
                {
                    // The views drop the reference as the list drops the
                    // entry; told once the poll is through.
                    mapEntries[pHolder->GetID()] = pHolder;
                    aReferrersShown.push_back(pHolder->GetID());
                }
            }
            tcLanguage* pSection = fSection(row.nSection);
            if (!pSection)
                pSection = tGetNodeLanguage(pEntry);
            if (pSection && (!aReferrers.empty() || tHasReferencesNode(pEntry)))
                pSection->m_bRebuildRefCache = true;
            ClearN(pEntry);
            // The views drop its row, its selection and its preview.
            Evt_EntryPreDelete.Trigger(this, pEntry);
            pEntry->PreDeleteFromDoc();
            if (pSection && pEntry->GetParent() == pSection)
                pSection->RemoveLemma(pEntry);
            else if (pEntry->GetParent())
                pEntry->RemoveNode();
            m_aCheckoutStatuses.erase(row.nID);
            mapEntries.erase(row.nID);
            DeleteNode(pEntry);
        }
        else if (pEntry)
        {
            const bool bMine = m_mapCheckedOut.count(row.nID) != 0;
            if (!bMine && !pEntry->HasChanged())
            {
                ClearN(pEntry);
                if (!MarkNodeAsNotLoaded(pEntry))
                {
                    bFatal = true;
                    break;
                }
                tApplyEntryFields(pEntry, row.sName, row.nNumber);
                if (tcLanguage* pSection = tGetNodeLanguage(pEntry))
                    pSection->m_bRebuildRefCache = true;
                vkLog(L"CIDM CHANGED [%d] [%s]", static_cast<int>(row.nID), tLemma(pEntry));
                aRefreshed.push_back(row.nID);
                m_setRefreshedEntries.insert(row.nID);
                m_setStaleEntries.erase(row.nID);
                continue;
            }
            // This copy is older than the stored one: the save refuses it
            // rather than write it over the other user's version.
            m_setStaleEntries.insert(row.nID);
            if (!bMine)
                vkLog(L"An entry you have modified has been modified by someone else; your version will not be "
                      L"written over theirs. [%s] [%d]",
                      tLemma(pEntry), static_cast<int>(row.nID));
            else
                vkLog(L"An entry you have checked out has been modified by someone else without checkout rights; "
                      L"your version will not be written over theirs. [%s] [%d]",
                      tLemma(pEntry), static_cast<int>(row.nID));
            if (row.nNumber != pEntry->GetHomNum())
            {
                vkLog(bMine ? L"The other users changes involved homonym numbers, preserving homoynm number changes, "
                              L"if this is all they have changed then the previous message can be safely ignored"
                            : L"The other user's changes involved homonym numbers, preserving homoynm number changes, "
                              L"if this is all they have changed then the previous message can be safely ignored");
                pEntry->SetAttributeIByID(tcEntry::ATTRID_HOMNUM, row.nNumber);
                aHomonyms.push_back(pEntry);
            }
        }
        else
        {
            tcLanguage* pSection = fSection(row.nSection);
            tcDTD* pDTD = pDoc->GetDTD();
            if (!pSection || !pDTD || !pDTD->GetElementByID(4))
            {
                vkLog(L"CIDM: the new entry [%d] names section [%d], which cannot take it; skipped",
                      static_cast<int>(row.nID), static_cast<int>(row.nSection));
                continue;
            }
            auto* pNew = dynamic_cast<tcEntry*>(pDoc->AllocateElementByID(4, false, false));
            if (!pNew)
                continue;
            pNew->SetID(row.nID);
            tApplyEntryFields(pNew, row.sName, row.nNumber);
            pSection->InsertEntry(pNew);
            mapEntries[row.nID] = pNew;
            aNew.push_back(pNew);
            vkLog(L"CIDM NEW LEMMA [%d %d]", static_cast<int>(row.nID), static_cast<int>(row.nSection));
            if (!MarkNodeAsNotLoaded(pNew))
            {
                bFatal = true;
                break;
            }
        }
    }
    g_bInCheckIfDocModified = false;
    if (bFatal)
    {
        tPollCacheFailure(pDoc, __LINE__);
        return false;
    }
    for (tcEntry* p : aNew)
        Helper_OnInsertNewLemma(p, false);
    for (tcEntry* p : aHomonyms)
        tLemmaSignHasChanged(p);
    if (ConnectionLost())
        return false;
    if (dtStamp.IsValid() && dtStamp.IsLaterThan(dtOurs))
        SetDocumentModifiedTime(dtStamp);
    if (m_bStoredVersions)
        SetSeenDocumentVersion(nStoredVersion);
    // What the views show as the database's last change.
    if (dtStamp.IsValid())
        pDoc->SetTimestamp(dtStamp);
    // The changed entries are whole again before any view hears of them: a
    // view redrawn from a cleared entry shows it without its content, and
    // an edit made there would save it so. The load runs after the stamp
    // moved, so that it finds the document up to date.
    std::vector<tcNode*> aReload;
    for (unsigned nID : aRefreshed)
    {
        auto it = mapEntries.find(nID);
        if (it != mapEntries.end())
            aReload.push_back(it->second);
    }
    if (!aReload.empty())
    {
        bool bCancelled = false, bReloadInvalidated = false;
        const bool bLoaded = LoadEntries(aReload, false, nullptr, bCancelled, bReloadInvalidated, false);
        if (!bLoaded && ConnectionLost())
            return false;
        for (tcNode* p : aReload)
            if (bLoaded && !bCancelled && !IsEntryLoaded(p->GetID()))
                if (auto* pEntry = dynamic_cast<tcEntry*>(p))
                    // No rows below it: complete as it stands.
                    MarkNodeAsLoaded(pEntry);
    }
    // They had no changes of this user's before (or they would not have
    // been read again) and hold the stored version now: applying the
    // stored headword is no edit of this program's.
    for (tcNode* p : aReload)
        if (auto* pEntry = dynamic_cast<tcEntry*>(p))
            pEntry->ClearEditedFlags();
    // The source is the sender, so that no view takes the change for this
    // user's own.
    for (tcNode* p : aReload)
        Evt_EntryChanged.Trigger(static_cast<tcIO*>(this), p);
    for (unsigned nID : aReferrersShown)
    {
        auto it = mapEntries.find(nID);
        if (it != mapEntries.end() && std::find(aRefreshed.begin(), aRefreshed.end(), nID) == aRefreshed.end())
            Evt_EntryChanged.Trigger(static_cast<tcIO*>(this), it->second);
    }
    return true;
}

bool tcODBC::CIPM(const wxDateTime& dtStamp)
{
    tcDebugInfo di("CIPM");
    if (!dtStamp.IsValid() || (m_dtBlocksModified.IsValid() && !dtStamp.IsLaterThan(m_dtBlocksModified)))
        return true;
    if (!LoadPlugins())
        return false;
    SetBlocksModifiedTime(dtStamp);
    return true;
}

bool tcODBC::CISM(const wxDateTime& dtStamp)
{
    tcDebugInfo di("CISM");
    tcDocument* pDoc = GetDoc();
    if (!pDoc)
        return false;
    if (!dtStamp.IsValid() || (m_dtStylesModified.IsValid() && !dtStamp.IsLaterThan(m_dtStylesModified)))
        return true;
    // The new sets load behind the current ones, which stay in use until
    // the whole reload has succeeded.
    const int nOld = pDoc->GetNumStyleSets();
    tcStyles* pCurrent = pDoc->GetCurrentStyles();
    const std::wstring sCurrent = pCurrent && pCurrent->GetName() ? pCurrent->GetName() : L"";
    const int nCurrent = pDoc->GetCurrentStyleSet();
    // The reload rewrites the masks block, which is no change of this user.
    const bool bPluginsChanged = pDoc->m_bPluginsChanged;
    m_nStyleSetBase = nOld;
    const bool bLoaded = LoadStyles(false);
    m_nStyleSetBase = 0;
    pDoc->m_bPluginsChanged = bPluginsChanged;
    if (!bLoaded)
    {
        while (pDoc->GetNumStyleSets() > nOld)
            pDoc->DeleteStyleSet(pDoc->GetNumStyleSets() - 1);
        pDoc->SetCurrentStyleSet(nCurrent);
        vkLog(L"CISM: the style sets could not be reloaded; the current ones stay");
        return false;
    }
    for (int i = 0; i < nOld; ++i)
        pDoc->DeleteStyleSet(0);
    int nSelect = 0;
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (pDoc->GetStyleSet(i) && pDoc->GetStyleSet(i)->GetName() && sCurrent == pDoc->GetStyleSet(i)->GetName())
        {
            nSelect = i;
            break;
        }
    pDoc->SetCurrentStyleSet(pDoc->GetNumStyleSets() ? nSelect : -1);
    // The masks block describes the sets now in use.
    wxMemoryOutputStream out;
    SaveBlock_Masks(&out, pDoc);
    std::vector<unsigned char> aBytes(out.GetSize());
    if (!aBytes.empty())
        out.CopyTo(aBytes.data(), aBytes.size());
    pDoc->SetBlockLoad(g_MasksBlockGUID, 0, g_sMasksBlockName, aBytes.empty() ? nullptr : aBytes.data(),
                       static_cast<unsigned>(aBytes.size()));
    SetStylesModifiedTime(dtStamp);
    return true;
}

bool tcODBC::CIUM(const wxDateTime& dtStamp)
{
    tcDebugInfo di("CIUM");
    tcDocument* pDoc = GetDoc();
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    if (!dtStamp.IsValid() || (m_dtUsersModified.IsValid() && !dtStamp.IsLaterThan(m_dtUsersModified)))
        return true;
    tcUser* pMe = CurrentUser();
    if (!pMe || !pUsers || !m_pUsersTable)
        return false;
    const std::wstring sName = pMe->m_sName;
    std::wstring sPass = pMe->m_sPassword;

    // The whole table first; the user stays logged on if it cannot be read.
    if (!m_pUsersTable->StartRead(tODBCColumn(m_pUsersTable, L"user_id"), L""))
        return false;
    const bool bFieldPermissions = tSchemaUsesLayoutB(m_fSchemaVersion) && m_pUsersTable->GetNumColumns() > 8;
    const int nDeletedColumn = bFieldPermissions ? 8 : 7;
    std::vector<tsUserRow> aRows;
    while (m_pUsersTable->SelectNext())
        aRows.push_back({static_cast<unsigned>(m_pUsersTable->GetInt(0)), m_pUsersTable->GetColumnString(1),
                         m_pUsersTable->GetColumnString(2), m_pUsersTable->GetColumnString(3),
                         m_pUsersTable->GetColumnString(4), m_pUsersTable->GetColumnString(6),
                         bFieldPermissions ? m_pUsersTable->GetColumnString(7) : std::wstring(),
                         m_pUsersTable->GetInt(nDeletedColumn) != 0});
    m_pUsersTable->ClearBulkQueryBuffers(true);
    if (ConnectionLost())
        return false;
    // The log-on below may ask the user.
    EndReads();

    pUsers->Logoff(true);
    std::vector<unsigned> aIDs;
    for (const tsUserRow& r : aRows)
    {
        aIDs.push_back(r.nID);
        tcUser* pUser = pUsers->FindUserByID(r.nID);
        if (pUser)
        {
            pUser->SetName(r.sName.c_str());
            pUser->SetPasswordHashed(r.sPass.c_str());
            pUser->SetFullname(r.sFullName.c_str());
            pUser->SetDescription(r.sDescription.c_str());
        }
        else
            pUser = pUsers->AddUserLoad(r.nID, r.sName.c_str(), r.sPass.c_str(), r.sFullName.c_str(),
                                        r.sDescription.c_str());
        if (!pUser)
            continue;
        tSetPrivilegesFromString(pUser, r.sPermissions);
        if (bFieldPermissions)
        {
            pUser->m_FieldPrivileges.clear();
            pUser->m_sPackedFieldPrivileges = r.sFieldPermissions;
            pUser->UnpackFieldPrivilegesString();
        }
        pUser->m_bDeleted = r.bPurged;
    }
    pUsers->m_nNextUserID = aRows.empty() ? 1 : aRows.back().nID + 1;
    std::vector<tcUser*> aGone;
    for (tcUser* p : pUsers->m_aUsers)
        if (p && std::find(aIDs.begin(), aIDs.end(), p->m_nID) == aIDs.end())
            aGone.push_back(p);
    for (tcUser* p : aGone)
        pUsers->PurgeUser(p);

    bool bLoggedOn = pUsers->LogonHashed(sName.c_str(), sPass.c_str());
    std::fill(sPass.begin(), sPass.end(), L'D');
    if (!bLoggedOn)
    {
        tcUser* pSame = pUsers->FindUserByName(sName.c_str());
        if (pSame && !pSame->m_bDeleted && tPromptMayShowModal())
        {
            std::wstring sUser = sName, sPlain;
            if (GetUserNameAndPassword(nullptr, sUser, sPlain, g_LocEngine.FindTranslation("LOGON_TITLE")))
                bLoggedOn = pUsers->Logon(sUser.c_str(), sPlain.c_str());
            std::fill(sPlain.begin(), sPlain.end(), L'D');
        }
    }
    if (!bLoggedOn)
        tPromptMessageBox(L"Failed to log on with your supplied username and password; you have been logged out and "
                          L"may have reduced access privileges as a result",
                          L"Warning", wxOK | wxICON_INFORMATION, wxOK);
    SetUsersModifiedTime(dtStamp);
    return true;
}

// ==== the status cache ========================================================

bool tcODBC::UpdateDocCheckoutStatuses()
{
    // Without the cache nothing can be stale; a flag left set would make
    // every idle call refresh and none load.
    if (!m_bCheckoutStatusCache)
    {
        m_bCheckoutStatusesStale = false;
        return true;
    }
    tcDebugInfo di("UpdateDocCO");
    wxStopWatch watch;
    vkLog(L"<%s>", L"UpdateDocCheckoutStatuses");
    m_bCheckoutStatusesStale = false;
    if (!m_pCheckoutsTable || !m_pCheckoutsTable->StartRead(L"", L""))
    {
        m_bCheckoutStatusesStale = true;
        return false;
    }
    std::map<unsigned, tcCheckout> mapNew;
    int nRows = 0;
    while (m_pCheckoutsTable->SelectNext())
    {
        if (++nRows > 101)
        {
            // Too many rows to copy on every refresh: every question asks
            // the table from now on.
            vkLog(L"More than 101 check-outs: the check-out status cache is switched off");
            m_bCheckoutStatusCache = false;
            mapNew.clear();
            break;
        }
        tcCheckout c;
        c.m_nStatus = CHECKOUT_CHECKEDOUT;
        c.m_nUserID = static_cast<unsigned>(m_pCheckoutsTable->GetInt(1));
        c.m_Time = m_pCheckoutsTable->GetDateTime(2);
        c.m_nSessionID = CheckoutRowSession(m_pCheckoutsTable);
        mapNew[static_cast<unsigned>(m_pCheckoutsTable->GetInt(0))] = c;
    }
    m_pCheckoutsTable->ClearBulkQueryBuffers(true);
    if (ConnectionLost())
    {
        m_bCheckoutStatusesStale = true;
        return false;
    }
    m_aCheckoutStatuses.swap(mapNew);
    for (const auto& c : m_aCheckoutStatuses)
        m_mapSeenHolders[c.first] = c.second.m_nUserID;
    const long long nMicro = watch.TimeInMicro().GetValue();
    vkLogTimingEnd(L"UpdateDocCheckoutStatuses", nMicro);
    return true;
}

// ==== the callers of the document check =======================================

bool tcODBC::IOUpdate()
{
    tcDebugInfo di("IOUpdate");
    tcODBCPollLock lock(GetDoc());
    for (;;)
    {
        bool bInvalidated = false;
        if (CheckDocUpToDate(nullptr, bInvalidated))
            return true;
        if (!ConnectionLost())
            return false;
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
    }
}

bool tcODBC::ProcessUserIdle()
{
    tcNode* pCurrent = nullptr;
    const int n = g_App.nSelectedSection;
    if (n >= 0 && static_cast<size_t>(n) < g_App.aSections.size())
        pCurrent = g_App.aSections[static_cast<size_t>(n)].pSelectedEntry;
    return ProcessUserIdleFor(pCurrent);
}

bool tcODBC::ProcessUserIdleFor(tcNode* pCurrent)
{
    tcDebugInfo di("UIdle");
    tcDocument* pDoc = GetDoc();
    if (!pDoc || !m_pDb)
        return true;
    // Another program's lock on the embedded file holds the GUI thread up
    // no longer than the probe's short wait; the work comes again on a
    // later call.
    if (wxIsMainThread() && FileLockedForIdleWork())
    {
        vkLog(L"The database file is locked by another program; the idle work comes again");
        return true;
    }
    SessionHeartbeat(false);
    tcODBCPollLock lock(pDoc);
    for (;;)
    {
        if (!m_pDocCheckTimer || ElapsedMicro(m_pDocCheckTimer) / 1000 > m_nDocCheckInterval)
        {
            vkLog(L"Background CheckDocUptodate()");
            tRestart(m_pDocCheckTimer);
            bool bInvalidated = false;
            if (CheckDocUpToDate(pCurrent, bInvalidated))
                return true;
            if (!ConnectionLost() && m_pDb->IsLocked())
            {
                // Nothing was applied: the next call checks again.
                vkLog(L"The database file is locked by another program; the document check comes again");
                EndReads();
                delete m_pDocCheckTimer;
                m_pDocCheckTimer = nullptr;
                return true;
            }
            if (!ConnectionLost())
                return false;
            if (!ODBC_HANDLE_RECONNECT(this))
                return false;
            // The entry may be gone after the reconnect's reload.
            pCurrent = nullptr;
            continue;
        }
        if (m_bCheckoutStatusesStale || !m_pCheckoutStatusTimer ||
            ElapsedMicro(m_pCheckoutStatusTimer) / 1000 > m_nCheckoutStatusInterval)
        {
            vkLog(L"Background UpdateCachedCheckoutStatuses()");
            tRestart(m_pCheckoutStatusTimer);
            if (UpdateDocCheckoutStatuses() || !ConnectionLost())
            {
                if (m_pDb->IsLocked())
                    EndReads();
                return true;
            }
            if (!ODBC_HANDLE_RECONNECT(this))
                return false;
            pCurrent = nullptr;
            continue;
        }
        break;
    }

    size_t nBatch = static_cast<size_t>(m_nIdleLoadBatch > 0 ? m_nIdleLoadBatch : 200);
    if (MillisSinceUserActivity() > 180000)
    {
        const int nBoost = m_nIdleBoostFactor > 0 ? m_nIdleBoostFactor : m_nNumThreads;
        nBatch *= static_cast<size_t>(nBoost > 0 ? nBoost : 1);
    }
    // The walk resumes where the last one stopped and goes round once, so
    // that a document whose entries are nearly all loaded costs little per
    // call.
    tcDictionary* pRoot = pDoc->GetDictionary();
    std::vector<tcNodeChildren> aSections;
    for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
        if (tcNode* p = pRoot->GetSection(i))
            aSections.push_back(p->GetChildren());
    const int nSections = static_cast<int>(aSections.size());
    std::vector<tcNode*> aCollect;
    size_t nTotal = 0;
    for (const tcNodeChildren& aChildren : aSections)
        nTotal += aChildren.size();
    const std::array<size_t, 3> aCounts{{nTotal, m_mapLoadedEntries.size(), m_mapCheckedOut.size()}};
    if (m_bIdleWalkDone && aCounts == m_aIdleWalkDoneAt)
        return true;
    m_bIdleWalkDone = false;
    if (m_nIdleWalkSection >= nSections || m_nIdleWalkSection < 0)
    {
        m_nIdleWalkSection = 0;
        m_nIdleWalkEntry = 0;
    }
    int s = m_nIdleWalkSection;
    unsigned e = m_nIdleWalkEntry;
    for (size_t nSeen = 0; nSections > 0 && nSeen < nTotal && aCollect.size() < nBatch;)
    {
        const tcNodeChildren& aChildren = aSections[static_cast<size_t>(s)];
        if (e >= aChildren.size())
        {
            s = (s + 1) % nSections;
            e = 0;
            continue;
        }
        tcNode* p = aChildren[e++];
        ++nSeen;
        if (!p)
            continue;
        const unsigned nID = p->GetID();
        if (!m_mapLoadedEntries.Has(nID) && !m_mapCheckedOut.count(nID) && dynamic_cast<tcEntry*>(p))
            aCollect.push_back(p);
    }
    m_nIdleWalkSection = s;
    m_nIdleWalkEntry = e;
    // Nothing left to load: the next walk waits until an entry is added,
    // unloaded or released. The user's last activity stays as it was, so
    // that the polls keep their own period.
    if (aCollect.empty())
    {
        m_bIdleWalkDone = true;
        m_aIdleWalkDoneAt = aCounts;
        return true;
    }
    vkLog(L"%s[%d]", L"Background LoadEntry", static_cast<int>(aCollect.size()));
    std::vector<unsigned> aIDs;
    aIDs.reserve(aCollect.size());
    for (tcNode* p : aCollect)
        aIDs.push_back(p->GetID());
    bool bCancelled = false, bInvalidated = false;
    if (LoadEntries(aCollect, false, nullptr, bCancelled, bInvalidated, false) && !bCancelled && !bInvalidated)
    {
        // An entry with no rows below it is complete as it stands; left
        // unmarked, every idle call would load it again. Entries are found
        // by ID, since the load may have brought the document up to date.
        for (unsigned nID : aIDs)
        {
            auto it = m_mapEntryByID.find(nID);
            if (it != m_mapEntryByID.end() && !IsEntryLoaded(nID))
                if (auto* pEntry = dynamic_cast<tcEntry*>(it->second))
                    MarkNodeAsLoaded(pEntry);
        }
        RefreshEntryLists();
    }
    return true;
}

void tcODBC::RefreshEntryLists()
{
    // The rows of loaded entries lose their "not loaded" mark: the virtual
    // lists ask for their texts again when they are repainted.
    if (!wxIsMainThread())
        return;
    for (tiSectionFace* pFace : CController::GetAllSectionWindows())
    {
        if (!pFace || pFace->GetDocument() != GetDoc())
            continue;
        std::vector<wxWindow*> aStack{pFace->GetWindow()};
        while (!aStack.empty())
        {
            wxWindow* p = aStack.back();
            aStack.pop_back();
            if (!p)
                continue;
            if (auto* pList = dynamic_cast<wxListCtrl*>(p))
                if (pList->IsVirtual())
                {
                    pList->Refresh(false);
                    continue;
                }
            for (wxWindow* c : p->GetChildren())
                aStack.push_back(c);
        }
    }
}
