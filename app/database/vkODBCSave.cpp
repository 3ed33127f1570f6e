// Saving a database document: every change in one transaction under the
// save lock on `info`, the rows of changed entries and the schema tables
// group by group.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkIDAssigner.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "model/vkEvent.h"
#include "services/vkFatalIOStop.h"
#include "services/vkKeptCheckouts.h"
#include "services/vkRecoveryFiles.h"

#include <wx/app.h>

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>
#include <set>

// A cache file that cannot be written may lose data: the work is backed up
// and the program ends.
void tODBCCacheMarkFailed(int nLine)
{
    vkLog(L"MarkNodeAsLoaded failed [%S] [%d], saving automatic backup and terminating.", "ODBC", nLine);
    tFatalIOStop(nullptr,
                 L"An error occurred attempting to write to the cache file, a corrupted cache file can "
                 L"cause data loss.\nThe program will now save an automatic backup of your work and close "
                 L"so that the corrupted cache file can be removed.\nPlease contact support for further "
                 L"assistance.",
                 L"ODBC");
}

namespace
{
const wchar_t* const s_sSaveLockBusy =
    L"Save lock is busy. This could indicate someone else is busy saving data - please try again shortly.";

// The name of an entry in logs and messages: its lemma sign, or its node
// ID in parentheses, cut to nMax characters.
std::wstring tDisplayName(tcEntry* pEntry, size_t nMax)
{
    const wchar_t* s = pEntry ? pEntry->GetLemmaSign() : nullptr;
    std::wstring r = s && *s ? std::wstring(s) : L"(" + std::to_wstring(pEntry ? pEntry->GetID() : 0) + L")";
    if (r.size() > nMax)
        r.resize(nMax);
    return r;
}

// A name cut to a few words for a message.
std::wstring tShortName(const std::wstring& s)
{
    return s.size() <= 60 ? s : s.substr(0, 60) + L"\u2026";
}

std::wstring tFmt(const wchar_t* sFormat, const std::wstring& sName)
{
    std::wstring s = sFormat;
    const size_t n = s.find(L"%s");
    if (n != std::wstring::npos)
        s.replace(n, 2, sName);
    return s;
}

std::wstring tIDWhere(tcDbTable* p, const wchar_t* sColumn, unsigned nID)
{
    return tODBCColumn(p, sColumn) + L" = '" + std::to_wstring(nID) + L"'";
}

bool tVersionNear(float a, float b) { return a > b - ODBC_SCHEMA_TOLERANCE && a < b + ODBC_SCHEMA_TOLERANCE; }
}

void tcODBC::SetSchemaStamp(int n, const wxDateTime& dt)
{
    if (m_bDeferStamps)
    {
        m_aPendingStamps.emplace_back(n, dt);
        return;
    }
    switch (n)
    {
    case 0: SetUsersModifiedTime(dt); break;
    case 1: SetStylesModifiedTime(dt); break;
    case 2: SetBlocksModifiedTime(dt); break;
    default: SetDTDModifiedTime(dt); break;
    }
}

// ==== one entry's nodes ======================================================

bool tcODBC::SaveNode(tcNode* pNode, unsigned nEntryID, int nSortOrder)
{
    tcDebugInfo di("SaveNode");
    vkLog(L" SaveNode");
    const std::wstring e = std::to_wstring(nEntryID);
    const float v = m_fSchemaVersion;
    const bool b30 = v > 3.0f - ODBC_SCHEMA_TOLERANCE;
    const bool b31 = v > 3.1f - ODBC_SCHEMA_TOLERANCE;
    const int nParent = pNode->GetParent() ? static_cast<int>(pNode->GetParent()->GetID()) : 0;
    const int nClass = pNode->GetClassType();
    const int nMax = m_pTreeTable->GetMaxMemoLength();
    auto fText = [&](int nType, const wchar_t* s) {
        s = s ? s : L"";
        if (static_cast<long long>(wcslen(s)) > nMax)
        {
            wchar_t sMsg[256];
            swprintf(sMsg, 256,
                     L"The length of a text (%d) exceeds the maximum length allowed in your database (%d), saving failed",
                     static_cast<int>(wcslen(s)), nMax);
            AddSaveError(sMsg);
            return false;
        }
        return m_pTreeTable->InsertRow("?????", nParent, e.c_str(), nType, s, nSortOrder);
    };
    if (b30 && nClass == 13)
        return fText(13, static_cast<tcText*>(pNode)->GetText());
    if (b30 && nClass == 14)
        return fText(14, std::to_wstring(static_cast<tcErrorNode*>(pNode)->GetErrorType()).c_str());
    if (b31 && nClass == 15)
        return fText(15, static_cast<tcCDATA*>(pNode)->GetText());
    tcElement* pElement = pNode->GetElement();
    if (pNode->GetID() != nEntryID)
    {
        const std::wstring sID = std::to_wstring(pNode->GetID());
        if (!m_pTreeTable->InsertRow("?????", nParent, e.c_str(), pElement ? static_cast<int>(pElement->GetID()) : 0,
                                     sID.c_str(), nSortOrder))
            return false;
    }
    if (pElement && pElement->GetID() == 6)
        if (auto* pRefs = dynamic_cast<tcReferences*>(pNode))
        {
            int n = 0;
            const int nOwn = static_cast<int>(pNode->GetID());
            for (unsigned k = 0; k < pRefs->GetNumRefEntries(); ++k)
            {
                const unsigned nTarget = pRefs->GetRefEntryID(static_cast<int>(k));
                const std::wstring sTarget = std::to_wstring(nTarget);
                if (!m_pTreeTable->InsertRow("?????", nOwn, e.c_str(),
                                             static_cast<int>(pRefs->GetRefType(static_cast<int>(k))), sTarget.c_str(),
                                             ++n))
                    return false;
                for (int j = 0; j < pRefs->GetNumRefSenses(nTarget); ++j)
                {
                    const std::wstring sSense = std::to_wstring(pRefs->GetRefSenseID(nTarget, j));
                    if (!m_pTreeTable->InsertRow("?????", nOwn, e.c_str(), -1, sSense.c_str(), ++n))
                        return false;
                }
            }
        }
    if (!WriteNodeAttributes(pNode, nEntryID))
        return false;
    for (int i = 0; i < static_cast<int>(pNode->GetNumChildren()); ++i)
    {
        const int c = static_cast<int>(pNode->GetNumChildren());
        if (!SaveNode(pNode->GetChild(i), nEntryID, i - c))
            return false;
    }
    return true;
}

// ==== schema tables ==========================================================

namespace
{
// The common course: transactions, deletes, the writer, the stamp.
bool tSaveGroup(tcODBC* pSource, const std::vector<tcDbTable*>& aStart, const std::vector<tcDbTable*>& aDelete,
                const std::function<bool()>& fWrite, const wchar_t* sStamp, int nStamp, bool& bFlag,
                const std::vector<tcDbTable*>& aRollback)
{
    std::vector<tcDbTable*> aOpen;
    bool bOK = true;
    for (tcDbTable* p : aStart)
    {
        if (!p || !p->StartAtomicTransaction())
        {
            bOK = false;
            break;
        }
        aOpen.push_back(p);
    }
    for (tcDbTable* p : aDelete)
        if (bOK && !p->Delete(L""))
            bOK = false;
    if (bOK && fWrite && !fWrite())
        bOK = false;
    if (bOK && sStamp)
    {
        tcDbTable* pInfo = pSource->m_pInfoTable;
        if (!pInfo->Update("n", sStamp))
            bOK = false;
        else
            pSource->SetSchemaStamp(nStamp, pInfo->GetLastNow());
    }
    // Ended in the group's order, then any other the group opened.
    std::vector<tcDbTable*> aEnd = bOK ? aDelete : aRollback;
    aEnd.insert(aEnd.end(), aOpen.begin(), aOpen.end());
    std::vector<tcDbTable*> aEnded;
    for (tcDbTable* p : aEnd)
        if (std::find(aOpen.begin(), aOpen.end(), p) != aOpen.end() &&
            std::find(aEnded.begin(), aEnded.end(), p) == aEnded.end())
        {
            aEnded.push_back(p);
            if (!p->EndAtomicTransaction(bOK))
                bOK = false;
        }
    // The change is saved only once its transaction ended well.
    if (bOK)
        bFlag = false;
    return bOK;
}
}

int tcODBC::SaveDTD()
{
    tcDebugInfo di("SaveDTD");
    tcDocument* pDoc = GetDoc();
    if (!pDoc->m_bDTDChanged)
        return 0;
    vkLog(L"SaveDTD");
    const std::vector<tcDbTable*> aDelete = {m_pAttributesTable, m_pElementsTable, m_pEntitiesTable,
                                             m_pSpecialTypesTable, m_pListItemsTable, m_pListsTable,
                                             m_pLabelSetsTable,  m_pLabelsTable,   m_pRelationsTable};
    const bool bOK = tSaveGroup(this,
                                {m_pAttributesTable, m_pElementsTable, m_pEntitiesTable, m_pListItemsTable,
                                 m_pSpecialTypesTable, m_pListsTable, m_pLabelSetsTable, m_pLabelsTable,
                                 m_pRelationsTable},
                                aDelete, [this] { return WriteDTD(); }, L"dtd_modified", 3, pDoc->m_bDTDChanged, aDelete);
    return bOK ? 1 : 2;
}

bool tcODBC::SaveSortOrders()
{
    tcDebugInfo di("SaveS");
    return tSaveGroup(this, {m_pSortOrdersTable}, {m_pSortOrdersTable}, [this] { return WriteSortOrders(); }, nullptr,
                      0, GetDoc()->m_bSortingChanged, {m_pSortOrdersTable});
}

bool tcODBC::SaveRoot()
{
    tcDebugInfo di("SaveR");
    tcDocument* pDoc = GetDoc();
    auto fWrite = [this, pDoc] {
        tcDictionary* pRoot = pDoc->GetDictionary();
        if (!pRoot)
            return false;
        auto s = [](const wchar_t* p) { return p ? p : L""; };
        if (!m_pDocumentTable->InsertRow("????????", static_cast<int>(pRoot->GetID()), s(pRoot->GetAttributeSByID(1)),
                                         s(pRoot->GetAttributeSByID(2)), s(pRoot->GetAttributeSByID(3)),
                                         s(pRoot->GetAttributeSByID(4)), s(pRoot->GetAttributeSByID(5)),
                                         static_cast<double>(ODBC_SCHEMA_VERSION), s(pRoot->GetSoundPath())))
            return false;
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
        {
            tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(i));
            if (!pSection)
                continue;
            const int nSort =
                pSection->GetSectionSortMethod() ? pDoc->GetSortMethodIndex(pSection->GetSectionSortMethod()) : -1;
            if (!m_pSectionsTable->InsertRow("?????", static_cast<int>(pSection->GetID()),
                                             s(pSection->GetAttributeSByID(1)), pSection->GetAttributeIByID(2),
                                             s(pSection->GetAttributeSByID(4)), nSort))
                return false;
        }
        return true;
    };
    return tSaveGroup(this, {m_pDocumentTable, m_pSectionsTable}, {m_pDocumentTable, m_pSectionsTable}, fWrite,
                      nullptr, 0, pDoc->m_bRootNodeChanged, {m_pDocumentTable, m_pSectionsTable});
}

bool tcODBC::SavePlugins()
{
    tcDebugInfo di("SaveP");
    return tSaveGroup(this, {m_pBlocksTable}, {m_pBlocksTable}, [this] { return WritePlugins(); }, L"blocks_modified",
                      2, GetDoc()->m_bPluginsChanged, {m_pBlocksTable});
}

bool tcODBC::SaveStyles()
{
    tcDebugInfo di("SaveS");
    const bool bOK = tSaveGroup(
        this, {m_pStylesTable, m_pStylesOrderTable, m_pStyleSetsTable, m_pStylesMasksTable, m_pStylesAutoNumberTable},
        {m_pStylesTable, m_pStyleSetsTable, m_pStylesOrderTable, m_pStylesMasksTable, m_pStylesAutoNumberTable},
        [this] { return WriteStyles(); }, L"styles_modified", 1, GetDoc()->m_bStylesChanged,
        {m_pStylesAutoNumberTable, m_pStylesMasksTable, m_pStylesTable, m_pStylesOrderTable, m_pStyleSetsTable});
    if (!bOK)
        AddSaveError(L"Error writing styles table");
    return bOK;
}

bool tcODBC::SaveUsers()
{
    tcDebugInfo di("SaveU");
    vkLog(L"Save users");
    vkLog(L"Users changed saving");
    tcDocument* pDoc = GetDoc();
    tcUserManager* pUsers = pDoc->GetUserManager();
    if (!pUsers || !m_pUsersTable->StartRead(L"", L""))
        return false;
    std::set<unsigned> aStored;
    while (m_pUsersTable->SelectNext())
        aStored.insert(static_cast<unsigned>(m_pUsersTable->GetInt(0)));
    m_pUsersTable->ClearBulkQueryBuffers(true);
    auto fWrite = [&] {
        const bool bB = tSchemaUsesLayoutB(m_fSchemaVersion);
        std::set<unsigned> aKept;
        for (tcUser* pUser : pUsers->m_aUsers)
        {
            const std::wstring sRevoked = tGetRevokedPrivilegesString(pDoc, pUser);
            pUser->PackFieldPrivilegesString();
            const int nID = static_cast<int>(pUser->m_nID);
            const int nDeleted = pUser->m_bDeleted ? 1 : 0;
            aKept.insert(pUser->m_nID);
            bool bOK;
            if (aStored.count(pUser->m_nID))
                bOK = bB ? m_pUsersTable->Update("ssssssiWi", L"name", pUser->m_sName.c_str(), L"pass",
                                                 pUser->m_sPassword.c_str(), L"fullname", pUser->m_sFullname.c_str(),
                                                 L"description", pUser->m_sDescription.c_str(), L"permissions",
                                                 sRevoked.c_str(), L"fieldpermissions",
                                                 pUser->m_sPackedFieldPrivileges.c_str(), L"deleted", nDeleted,
                                                 L"user_id", nID)
                         : m_pUsersTable->Update("sssssiWi", L"name", pUser->m_sName.c_str(), L"pass",
                                                 pUser->m_sPassword.c_str(), L"fullname", pUser->m_sFullname.c_str(),
                                                 L"description", pUser->m_sDescription.c_str(), L"permissions",
                                                 sRevoked.c_str(), L"deleted", nDeleted, L"user_id", nID);
            else
                bOK = bB ? m_pUsersTable->InsertRow("?????????", nID, pUser->m_sName.c_str(), pUser->m_sPassword.c_str(),
                                                    pUser->m_sFullname.c_str(), pUser->m_sDescription.c_str(), 0,
                                                    sRevoked.c_str(), pUser->m_sPackedFieldPrivileges.c_str(), nDeleted)
                         : m_pUsersTable->InsertRow("????????", nID, pUser->m_sName.c_str(), pUser->m_sPassword.c_str(),
                                                    pUser->m_sFullname.c_str(), pUser->m_sDescription.c_str(), 0,
                                                    sRevoked.c_str(), nDeleted);
            if (!bOK)
                return false;
        }
        // A user removed from the document may no longer log on.
        for (unsigned nID : aStored)
            if (!aKept.count(nID) &&
                !m_pUsersTable->Update("iWi", L"deleted", 1, L"user_id", static_cast<int>(nID)))
                return false;
        return true;
    };
    return tSaveGroup(this, {m_pUsersTable}, {}, fWrite, L"users_modified", 0, pDoc->m_bUsersChanged, {m_pUsersTable});
}

bool tcODBC::SaveReferenceTables()
{
    tcDebugInfo di("SaveRT");
    bool bFlag = true;
    return tSaveGroup(this, {m_pRefTypesTable, m_pRefLabelSetsTable, m_pRefLabelsTable},
                      {m_pRefTypesTable, m_pRefLabelSetsTable, m_pRefLabelsTable},
                      [this] { return WriteRefLabelSets() && WriteRefDescs(); }, nullptr, 0, bFlag,
                      {m_pRefTypesTable, m_pRefLabelSetsTable, m_pRefLabelsTable});
}

// ==== the save ===============================================================

bool tcODBC::CheckEntriesWritable(const std::vector<tcEntry*>& aNew, const std::vector<tcEntry*>& aModified,
                                  const std::vector<tcNode*>& aDeleted, const std::map<unsigned, unsigned>& mapOthers,
                              bool bSchemaRewrite,
                                  std::vector<tcEntry*>& aConflicts)
{
    tcDocument* pDoc = GetDoc();
    tcUserManager* pUsers = pDoc->GetUserManager();
    tcUser* pMe = CurrentUser();
    // Rights count where the document has users, as for every edit.
    const bool bRights = pUsers && pUsers->IsEnabled() && pUsers->GetNumActiveUsers() > 0;
    auto fMay = [&](int nPrivilege) { return !bRights || (pMe && pMe->HasPrivilege(nPrivilege)); };
    bool bOK = true;
    if (!aNew.empty() && !fMay(PRIVILEGE_CREATE_ENTRIES))
    {
        AddSaveError(L"You may not create entries; the new entry " + tDisplayName(aNew.front(), 500) +
                     L" was not saved, and nothing else was.");
        bOK = false;
    }
    if (!aDeleted.empty() && !fMay(PRIVILEGE_DELETE_ENTRIES))
    {
        AddSaveError(L"You may not delete entries; the document was not saved.");
        bOK = false;
    }
    const bool bMayEdit = fMay(PRIVILEGE_EDIT_ENTRIES);
    for (tcEntry* pEntry : aModified)
    {
        const unsigned nID = pEntry->GetID();
        const std::wstring sName = tDisplayName(pEntry, 500);
        if (m_setStaleEntries.count(nID))
        {
            const std::wstring sBy = UserNameFor(ReadEntrySavedBy(nID));
            vkLog(L"ODBC: the entry %s was changed by %s after this copy was read; not written", sName.c_str(),
                  sBy.c_str());
            const std::wstring sWhat = L"The entry " + sName + L" was changed by " + sBy +
                                       L" after you began to edit it, so your version was not saved over theirs";
            aConflicts.push_back(pEntry);
            bOK = false;
            // The client that sent this version keeps it and hears of it.
            if (tcRemoteSaveScope* pRemote = tcRemoteSaveScope::Current())
                if (pRemote->IsClientEntry(nID))
                {
                    pRemote->m_aRefused.emplace_back(nID, L"it was changed by " + sBy +
                                                              L" after you began to edit it");
                    continue;
                }
            const std::wstring sKept = tWriteRecoveryFile(pEntry);
            std::wstring sText = sWhat + L" and the document was not saved. ";
            sText += sKept.empty() ? std::wstring(L"Your version could not be kept in a file.")
                                   : L"Your version was kept in " + sKept + L".";
            sText += L" The entry now shows the stored version.";
            AddSaveError(sText);
            continue;
        }
        if (!bMayEdit)
        {
            AddSaveError(L"You may not change entries; the entry " + sName + L" and the rest of the document were "
                         L"not saved.");
            bOK = false;
            break;
        }
        // A rewrite of the schema and the maintenance lock speak for every
        // entry; otherwise only a check-out does.
        // Another's check-out is said as such when the entries are written.
        // An entry changed without a check-out refuses the save, where only
        // a log line would have let it overwrite another user's edits of
        // the same entry unseen.
        if (!bSchemaRewrite && !m_bDocLockHeld && !m_mapCheckedOut.count(nID) && !mapOthers.count(nID))
        {
            vkLog(L"ODBC: The entry %s is changed without being checked out; not written", sName.c_str());
            AddSaveError(L"The entry " + sName + L" was changed without being checked out; the document was not "
                         L"saved.");
            bOK = false;
        }
    }
    return bOK;
}

bool tcODBC::CheckRecordOnlyEntries(const std::vector<tcEntry*>& aPartial)
{
    bool bOK = true;
    for (tcEntry* pEntry : aPartial)
    {
        const unsigned nID = pEntry->GetID();
        const std::wstring sName = tDisplayName(pEntry, 500);
        bool bMore = pEntry->GetNumChildren() > 0;
        if (!bMore)
        {
            const std::wstring sSQL = L"SELECT " + tODBCColumn(m_pEntriesTable, L"name") + L", " +
                                      tODBCColumn(m_pEntriesTable, L"section_id") + L" FROM " +
                                      m_pDb->QuoteIdentifier(m_pEntriesTable->GetTableName()) + L" WHERE " +
                                      tODBCColumn(m_pEntriesTable, L"node_id") + L" = " + std::to_wstring(nID);
            std::wstring sStored;
            int32_t nSection = 0;
            if (!m_pDb->ExecSql(sSQL) || !m_pDb->GetNext() || !m_pDb->GetDataText(1, sStored) ||
                !m_pDb->GetDataInt(2, nSection))
            {
                AddSaveError(L"The stored record of the entry " + sName + L" could not be read: " +
                             WriteFailureReason() + L". Nothing was saved.");
                return false;
            }
            const wchar_t* sLemma = pEntry->GetLemmaSign();
            const int nOwnSection = pEntry->GetParent() ? static_cast<int>(pEntry->GetParent()->GetID()) : 0;
            bMore = sStored != (sLemma ? sLemma : L"") || nSection != nOwnSection;
        }
        if (!bMore)
            continue;
        vkLog(L"ODBC: The entry %s, of which only the record was read, is changed without being checked out; not "
              L"written",
              sName.c_str());
        AddSaveError(L"The entry " + sName + L" was changed without being checked out: its content was not read "
                     L"from the database, so no more than its homonym number could be stored. The document was not "
                     L"saved; check the entry out and make the change again.");
        bOK = false;
    }
    return bOK;
}

int tcODBC::Save(std::vector<tcEntry*>& aChanged)
{
    tcDebugInfo di("ODBC_Save");
    tcDocument* pDoc = GetDoc();
    if (!pDoc || !m_pDb)
    {
        AddSaveError(L"The document is not connected to its database.");
        return -1;
    }
    // What the save read last (the stored version of a refused entry, say)
    // is not held open while its messages wait for the user: on the
    // embedded file that read would stop every other program's writes.
    struct tsEndReads
    {
        tcODBC* p;
        ~tsEndReads()
        {
            if (p->m_pDb && tDbTableOpenTransactions(p->m_pDb).empty())
                p->m_pDb->CommitTrans();
        }
    } endReads{this};
    if (m_fSchemaVersion < ODBC_SCHEMA_VERSION - ODBC_SCHEMA_TOLERANCE && tVersionNear(m_fSchemaVersion, 2.0f))
    {
        AddSaveError(L"Cannot save to same database when performing a schema update, please save to a new "
                     L"database(different prefix) or to a  wqdict file.");
        return -1;
    }
    // Another program's lock on the embedded file is waited for where the
    // user can see the wait and give it up, not inside the driver.
    if (wxIsMainThread() && m_pBeatDb)
    {
        std::wstring sError;
        if (!WaitForEmbeddedFile(L"Saving", sError))
        {
            AddSaveError(s_sSaveLockBusy);
            AddSaveError(sError);
            return -1;
        }
    }
    if (!AssignMissingIDs())
        return -1;
    // An entry whose check-out another took over while this program was
    // not heard from is not written over the new holder's, and the save
    // that held its changes did not store them: it is refused.
    std::vector<std::wstring> aLostTexts;
    const int nLost = FindLostCheckouts(&aLostTexts);
    // Changes given up when the program found their take-over before this
    // save were not stored by it either: said once, by this save.
    if (!tcRemoteSaveScope::Current())
    {
        aLostTexts.insert(aLostTexts.begin(), m_aRefusalsForNextSave.begin(), m_aRefusalsForNextSave.end());
        m_aRefusalsForNextSave.clear();
    }
    if (nLost > 0 || !aLostTexts.empty())
    {
        for (const std::wstring& s : aLostTexts)
            AddSaveError(s);
        AddSaveError(L"Nothing else was saved; save again to store your other changes.");
        return -1;
    }
    // The flags the schema writers clear come back after a rollback.
    const bool aFlags[] = {pDoc->m_bDTDChanged,     pDoc->m_bSortingChanged, pDoc->m_bRootNodeChanged,
                           pDoc->m_bPluginsChanged, pDoc->m_bStylesChanged,  pDoc->m_bUsersChanged,
                           pDoc->m_bReferencesChanged};
    m_pDb->TakeLockedSeen();
    m_nSaveRestarts = 0;
    for (;;)
    {
        m_aSaveConflicts.clear();
        m_bDeferStamps = true;
        m_aPendingStamps.clear();
        const int n = SaveAttempt(aChanged);
        m_bDeferStamps = false;
        if (n == 0)
        {
            for (const auto& s : m_aPendingStamps)
                SetSchemaStamp(s.first, s.second);
            m_aPendingStamps.clear();
            return 0;
        }
        m_aPendingStamps.clear();
        pDoc->m_bDTDChanged = aFlags[0];
        pDoc->m_bSortingChanged = aFlags[1];
        pDoc->m_bRootNodeChanged = aFlags[2];
        pDoc->m_bPluginsChanged = aFlags[3];
        pDoc->m_bStylesChanged = aFlags[4];
        pDoc->m_bUsersChanged = aFlags[5];
        pDoc->m_bReferencesChanged = aFlags[6];
        // The other program that holds the file is named, not guessed at.
        if (n != 2 && m_pDb && m_pDb->TakeLockedSeen())
            AddSaveError(LockedMessage(L"Saving"));
        if (n != 2)
        {
            // The user's copies are kept in files; the entries show what is
            // stored, so that the next save does not meet them again.
            std::vector<tcEntry*> aConflicts;
            aConflicts.swap(m_aSaveConflicts);
            for (tcEntry* pEntry : aConflicts)
            {
                m_setStaleEntries.erase(pEntry->GetID());
                if (!m_mapCheckedOut.count(pEntry->GetID()) && m_mapLoadedEntries.count(pEntry->GetID()) &&
                    !MarkNodeAsNotLoaded(pEntry))
                    continue;
                if (tcEntry* pShown = Restore(pEntry))
                {
                    pShown->ClearEditedFlags();
                    Evt_EntryChanged.Trigger(static_cast<tcIO*>(this), pShown);
                }
            }
            return -1;
        }
    }
}

namespace
{
tsDbParam tTextParam(const std::wstring& s)
{
    tsDbParam p;
    p.nType = 1;
    p.s = s;
    return p;
}

// The single value of a one-row answer as text; false when there is none.
bool tReadOneText(tcDbConnection* pDb, std::wstring& s)
{
    return pDb->GetNext() && pDb->GetDataText(1, s);
}

// One integer column of an entry's row (0 where it is empty). The read opens
// no write; it is ended so that the embedded file is not held, unless a
// transaction of the caller is open.
bool tReadEntryInteger(tcDbConnection* pDb, tcDbTable* pEntries, const wchar_t* sColumn, unsigned nEntryID,
                       long long& n)
{
    n = 0;
    const std::wstring sSQL = L"SELECT COALESCE(" + tODBCColumn(pEntries, sColumn) + L", 0) FROM " +
                              pDb->QuoteIdentifier(pEntries->GetTableName()) + L" WHERE " +
                              tODBCColumn(pEntries, L"node_id") + L" = " + std::to_wstring(nEntryID);
    std::wstring s;
    const bool bOK = pDb->ExecSql(sSQL) && tReadOneText(pDb, s);
    if (tDbTableOpenTransactions(pDb).empty())
        pDb->CommitTrans();
    if (bOK)
        n = wcstoll(s.c_str(), nullptr, 10);
    return bOK;
}
}

bool tcODBC::TakeSaveLock()
{
    if (!m_pInfoTable->StartAtomicTransaction())
        return false;
    const int nWaitMs = std::max(1, m_nSaveLockWaitMs);
    tcDbConnection* pDb = m_pDb;
    switch (pDb->Dbms())
    {
    case DBMS_POSTGRES:
    {
        // The table lock would wait for ever; the server's lock timeout
        // bounds it for this transaction only and is restored once the lock
        // is held, so the save's own statements wait as configured.
        std::wstring sOld;
        if (!pDb->ExecSql(L"SELECT current_setting('lock_timeout')") || !tReadOneText(pDb, sOld))
            return false;
        if (!pDb->ExecSql(L"SELECT set_config('lock_timeout', ?, true)",
                          {tTextParam(std::to_wstring(nWaitMs) + L"ms")}))
            return false;
        if (!m_pInfoTable->LockTableForExclusiveWrite())
            return false;
        return pDb->ExecSql(L"SELECT set_config('lock_timeout', ?, true)", {tTextParam(sOld)});
    }
    case DBMS_MY_SQL:
    {
        // The table layer's named lock would wait without a limit, where
        // the server takes a negative wait at all; the lock is taken here
        // with a limit first.
        const std::wstring& sName = m_pInfoTable->GetTableName();
        tsDbParam wait;
        wait.nType = 3;
        wait.f = nWaitMs / 1000.0;
        std::wstring sGot;
        if (!pDb->ExecSql(L"SELECT GET_LOCK(?, ?)", {tTextParam(sName), wait}) || !tReadOneText(pDb, sGot))
            return false;
        if (sGot != L"1")
        {
            vkLog(L"Save lock [%s] not obtained within %d ms", sName.c_str(), nWaitMs);
            return false;
        }
        const bool bLocked = m_pInfoTable->LockTableForExclusiveWrite();
        // Where a negative wait is refused (MariaDB answers NULL and takes
        // nothing) ours is the only hold; where it took the lock again, the
        // extra hold is given back so that the layer's one release at the
        // end of the transaction frees the lock.
        std::wstring sAgain;
        if (bLocked && tReadOneText(pDb, sAgain) && sAgain == L"1")
            pDb->ExecSql(L"SELECT RELEASE_LOCK(?)", {tTextParam(sName)});
        if (!bLocked)
            pDb->ExecSql(L"SELECT RELEASE_LOCK(?)", {tTextParam(sName)});
        return bLocked;
    }
    default:
        break;
    }
    if (pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos)
    {
        // The file has no table lock: a write to the info table takes the
        // file's write lock now, so a second saver stops here after the
        // driver's busy timeout instead of failing somewhere mid-save.
        const std::wstring sTable = pDb->QuoteIdentifier(m_pInfoTable->GetTableName());
        if (!pDb->ExecSql(L"UPDATE " + sTable + L" SET document_modified = document_modified"))
            return false;
    }
    return m_pInfoTable->LockTableForExclusiveWrite();
}

int tcODBC::SaveAttempt(std::vector<tcEntry*>& aChanged)
{
    tcDocument* pDoc = GetDoc();
    m_mapReloadDefaults.clear();
    // Every table transaction of the attempt ends with a rollback.
    auto fRollbackAll = [this] {
        for (tcDbTable* p : {m_pEntriesTable, m_pTreeTable, m_pCheckoutsTable, m_pInfoTable})
            if (p && p->InTransaction())
                p->EndAtomicTransaction(false);
    };
    // A failed statement: 2 when a reconnect brought the connection back.
    auto fLost = [this, &fRollbackAll]() {
        if (!ConnectionLost())
            return 0;
        fRollbackAll();
        return ODBC_HANDLE_RECONNECT(this) ? 2 : -1;
    };

    // 2. Save lock. A transaction of this connection still open from an
    // earlier read would keep that read's snapshot on servers that repeat
    // reads: the save must read what is committed once it holds the lock.
    if (tDbTableOpenTransactions(m_pDb).empty())
        m_pDb->CommitTrans();
    if (!TakeSaveLock())
    {
        if (fLost() == 2)
            return 2;
        AddSaveError(s_sSaveLockBusy);
        fRollbackAll();
        return -1;
    }
    // 3. Other users' changes.
    bool bInvalidated = false;
    if (!CheckDocUpToDate(nullptr, bInvalidated) && fLost() == 2)
        return 2;
    // 4. The save time stamp, and the document version every row this save
    // writes carries.
    const std::wstring sVersionColumn = tODBCColumn(m_pInfoTable, L"document_version");
    const std::wstring sNextVersion = L"COALESCE(" + sVersionColumn + L", 0) + 1";
    long long nVersion = 0;
    if (!(m_bStoredVersions ? m_pInfoTable->Update("nd", L"document_modified", L"document_version", sNextVersion.c_str())
                            : m_pInfoTable->Update("n", L"document_modified")) ||
        (m_bStoredVersions && !ReadSaveVersion(nVersion)))
    {
        if (fLost() == 2)
            return 2;
        fRollbackAll();
        AddSaveError(L"Failed to update info table.");
        return -1;
    }
    if (m_bStoredVersions && nVersion != m_nSeenDocumentVersion + 1)
    {
        // Another program's save came between this one's look at the
        // document and its own count, so what it wrote has not been read
        // here: the attempt starts again rather than write over it.
        vkLog(L"Save: the document version moved from %lld to %lld meanwhile; starting again", m_nSeenDocumentVersion,
              nVersion - 1);
        fRollbackAll();
        if (++m_nSaveRestarts <= 5)
            return 2;
        AddSaveError(L"Other programs kept saving this document while this save was being prepared; nothing was "
                     L"saved. Please save again.");
        return -1;
    }
    const wxDateTime dtSave = m_pInfoTable->GetLastNow();
    const int nSavedBy = CurrentUser() ? static_cast<int>(CurrentUser()->m_nID) : 0;
    const std::wstring sSaveLiteral = m_pTreeTable->FormatDateTimeLiteral(dtSave);
    // Some servers read their clock again for the value handed back, so the
    // info row is given the very stamp the entry rows get: a later entry
    // stamp would tell the other programs of a change that is not one.
    if (!m_pInfoTable->Update("d", L"document_modified", m_pInfoTable->FormatDateTimeLiteral(dtSave).c_str()))
    {
        if (fLost() == 2)
            return 2;
        fRollbackAll();
        AddSaveError(L"Failed to update info table.");
        return -1;
    }
    vkLog(L"Save Timestamp [%s]", m_pInfoTable->FormatDateTimeLiteral(dtSave).c_str());

    // 5. Schema tables.
    const int nDTD = SaveDTD();
    if (nDTD == 2)
    {
        if (fLost() == 2)
            return 2;
        fRollbackAll();
        return -1;
    }
    bool bSchema = true;
    if (nDTD == 1)
        bSchema = SaveSortOrders() && SaveRoot() && SavePlugins() && SaveStyles() && SaveUsers() &&
                  SaveReferenceTables();
    else
    {
        if (bSchema && pDoc->m_bSortingChanged)
            bSchema = SaveSortOrders() && SaveRoot();
        if (bSchema && (pDoc->m_bRootNodeChanged || pDoc->m_bSortingChanged))
            bSchema = SaveRoot();
        if (bSchema && pDoc->m_bPluginsChanged)
            bSchema = SavePlugins();
        if (bSchema && pDoc->m_bStylesChanged)
            bSchema = SaveStyles();
        if (bSchema && pDoc->m_bUsersChanged)
            bSchema = SaveUsers();
        if (bSchema && pDoc->m_bReferencesChanged)
            bSchema = SaveReferenceTables();
    }
    if (!bSchema)
    {
        if (fLost() == 2)
            return 2;
        fRollbackAll();
        return -1;
    }

    // 7. Classify the entries.
    std::vector<tcEntry*> aNew, aModified, aPartial;
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcNode* pSection = pDoc->GetSection(s);
        for (unsigned i = 0; pSection && i < pSection->GetNumChildren(); ++i)
        {
            tcEntry* pEntry = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
            if (!pEntry)
                continue;
            if (pEntry->IsNew())
                aNew.push_back(pEntry);
            else if (pEntry->HasChanged())
            {
                if (m_mapLoadedEntries.count(pEntry->GetID()) || m_mapCheckedOut.count(pEntry->GetID()))
                    aModified.push_back(pEntry);
                else
                    aPartial.push_back(pEntry);
            }
        }
    }
    const std::vector<tcNode*> aDeleted = pDoc->GetDeleted();

    // Other users' check-outs: their entries are not ours to write.
    std::map<unsigned, unsigned> mapOthers;
    // Another program of the same user counts as another holder.
    if (!m_pCheckoutsTable->StartRead(L"", L"NOT (" + OwnCheckoutsWhere() + L")"))
    {
        if (fLost() == 2)
            return 2;
        fRollbackAll();
        AddSaveError(L"The check-outs could not be read; nothing was saved.");
        return -1;
    }
    while (m_pCheckoutsTable->SelectNext())
        mapOthers[static_cast<unsigned>(m_pCheckoutsTable->GetInt(0))] = static_cast<unsigned>(m_pCheckoutsTable->GetInt(1));
    m_pCheckoutsTable->ClearBulkQueryBuffers(true);

    // Entries this save may not write stop it before anything is written.
    if (!CheckEntriesWritable(aNew, aModified, aDeleted, mapOthers, nDTD == 1, m_aSaveConflicts) ||
        !CheckRecordOnlyEntries(aPartial))
    {
        fRollbackAll();
        return -1;
    }

    // 8. Progress.
    const int nTotal = static_cast<int>(aNew.size() + aDeleted.size() + aModified.size() + aPartial.size());
    int nCount = 0;
    tcProgressDialog progress;
    progress.Init(g_LocEngine.FindTranslation("DOC_SAVING"), std::wstring(L"0/") + std::to_wstring(nTotal) +
                      std::wstring(69, L' '),
                  static_cast<unsigned>(std::max(1, nTotal)), 231);
    auto fAdvance = [&](tcEntry* pEntry, const std::wstring& sName) {
        ++nCount;
        (void)pEntry;
        progress.Update(static_cast<unsigned>(nCount),
                        std::to_wstring(nCount) + L"/" + std::to_wstring(nTotal) + L" " + sName);
    };

    // 9. The writing tables.
    m_pCheckoutsTable->StartAtomicTransaction();
    m_pEntriesTable->StartAtomicTransaction();
    m_pTreeTable->StartAtomicTransaction();
    bool bOK = m_pTreeTable->StartBulkInsert();
    std::vector<tcEntry*> aMarkLoaded;
    int nRestart = 0;
    // A failure: its message with the database's reason, and whether a
    // reconnect asks for a restart. The entry is named by a few words: a
    // headword can be as long as the value the database refused.
    auto fFail = [&](const wchar_t* sFormat, const std::wstring& sName) {
        const std::wstring sReason = WriteFailureReason();
        if (fLost() == 2)
        {
            nRestart = 2;
            return;
        }
        if (sFormat)
            AddSaveError(tFmt(sFormat, tShortName(sName)) + L": " + sReason + L". Nothing was saved.");
        bOK = false;
    };
    const int nMaxName = m_pEntriesTable->GetMaxVarcharLength();
    auto fNameFits = [&](tcEntry* pEntry) {
        const wchar_t* s = pEntry->GetLemmaSign();
        const size_t n = s ? wcslen(s) : 0;
        if (static_cast<long long>(n) <= nMaxName)
            return true;
        AddSaveError(L"The lemma sign of the entry " + tDisplayName(pEntry, 500) + L" is " + std::to_wstring(n) +
                     L" characters long, more than your database allows (" + std::to_wstring(nMaxName) +
                     L"); the document was not saved.");
        bOK = false;
        return false;
    };
    auto fOthers = [&](unsigned nID, const std::wstring& sName) {
        if (!mapOthers.count(nID))
            return true;
        AddSaveError(L"The entry " + sName + L" is checked out by " + UserNameFor(mapOthers.at(nID)) +
                     L"; the document was not saved.");
        bOK = false;
        return false;
    };

    // 10. New entries.
    for (tcEntry* pEntry : aNew)
    {
        if (!bOK || nRestart)
            break;
        const std::wstring sName = tDisplayName(pEntry, 500);
        vkLog(L"ODBC: Saving new entry: %s", sName.c_str());
        if (!fNameFits(pEntry))
            break;
        const unsigned nID = pEntry->GetID();
        const int nSection = pEntry->GetParent() ? static_cast<int>(pEntry->GetParent()->GetID()) : 0;
        const wchar_t* sLemma = pEntry->GetLemmaSign();
        if (!m_pEntriesTable->InsertRow("??????", static_cast<int>(nID), nSection, sLemma ? sLemma : L"",
                                        pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM), 0,
                                        tDateTimeToSQLTimestamp(dtSave)))
        {
            fFail(L"Entry INSERT failed on entry: %s", sName);
            break;
        }
        if (!SaveNode(pEntry, nID, 0))
        {
            fFail(L"Node save failed on entry: %s", sName);
            break;
        }
        aMarkLoaded.push_back(pEntry);
        fAdvance(pEntry, tDisplayName(pEntry, 100));
    }
    if (bOK && !nRestart && m_bStoredVersions && !aNew.empty() && !WriteEntryVersions(aNew, nVersion, nSavedBy))
        fFail(L"The version of the new entries could not be written%s", L"");
    // 11. The rows still queued go now.
    if (!m_pTreeTable->EndBulkInsert() && bOK && !nRestart)
        fFail(L"Writing the rows of the new entries failed%s", L"");
    // 12. Deleted entries.
    for (tcNode* pNode : aDeleted)
    {
        if (!bOK || nRestart)
            break;
        const unsigned nID = pNode->GetID();
        const std::wstring sName = L"(" + std::to_wstring(nID) + L")";
        vkLog(L"ODBC: Deleting node: %s", sName.c_str());
        if (!fOthers(nID, sName))
            break;
        if (!m_pCheckoutsTable->Delete(tIDWhere(m_pCheckoutsTable, L"node_id", nID) + L" AND " +
                                       OwnCheckoutsWhere()))
        {
            fFail(L"Checkout table delete failed on node: %s", sName);
            break;
        }
        if (!(m_bStoredVersions ? m_pEntriesTable->Update("idiiWi", L"deleted", 1, L"modified", sSaveLiteral.c_str(),
                                                          L"entry_version", static_cast<int>(nVersion),
                                                          L"entry_saved_by", nSavedBy, L"node_id", static_cast<int>(nID))
                                : m_pEntriesTable->Update("idWi", L"deleted", 1, L"modified", sSaveLiteral.c_str(),
                                                          L"node_id", static_cast<int>(nID))))
        {
            fFail(L"UPDATE failed on deleting node: %s", sName);
            break;
        }
        if (!m_pTreeTable->Delete(tIDWhere(m_pTreeTable, L"entry_id", nID)))
        {
            fFail(L"Tree table delete failed while deleting node: %s", sName);
            break;
        }
        fAdvance(nullptr, sName);
    }
    // 13.
    if (bOK && !nRestart && !m_pTreeTable->StartBulkInsert())
        fFail(L"Writing the rows of the changed entries failed%s", L"");
    // 14. Modified entries.
    for (tcEntry* pEntry : aModified)
    {
        if (!bOK || nRestart)
            break;
        const std::wstring sName = tDisplayName(pEntry, 500);
        vkLog(L"ODBC: Saving modified entry: %s", sName.c_str());
        const unsigned nID = pEntry->GetID();
        if (!fOthers(nID, sName) || !fNameFits(pEntry))
            break;
        if (!m_mapCheckedOut.count(nID) && nDTD == 0)
            vkLog(L"An entry has been modified and saved without being checked out - [%s] [%d]",
                  pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", static_cast<int>(nID));
        if (!m_pCheckoutsTable->Delete(tIDWhere(m_pCheckoutsTable, L"node_id", nID) + L" AND " +
                                       OwnCheckoutsWhere()))
        {
            fFail(L"Checkout delete failed on entry: %s", sName);
            break;
        }
        const wchar_t* sLemma = pEntry->GetLemmaSign();
        const int nSection = pEntry->GetParent() ? static_cast<int>(pEntry->GetParent()->GetID()) : 0;
        const bool bUpdated =
            m_bStoredVersions
                ? m_pEntriesTable->Update("idiisiiWi", L"deleted", 0, L"modified", sSaveLiteral.c_str(), L"section_id",
                                          nSection, L"number", pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM),
                                          L"name", sLemma ? sLemma : L"", L"entry_version", static_cast<int>(nVersion),
                                          L"entry_saved_by", nSavedBy, L"node_id", static_cast<int>(nID))
                : m_pEntriesTable->Update("idiisWi", L"deleted", 0, L"modified", sSaveLiteral.c_str(), L"section_id",
                                          nSection, L"number", pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM),
                                          L"name", sLemma ? sLemma : L"", L"node_id", static_cast<int>(nID));
        if (!bUpdated)
        {
            fFail(L"UPDATE failed on entry: %s", sName);
            break;
        }
        if (!m_pTreeTable->Delete(tIDWhere(m_pTreeTable, L"entry_id", nID)))
        {
            fFail(L"TreeTable delete failed on entry: %s", sName);
            break;
        }
        if (!SaveNode(pEntry, nID, 0))
        {
            fFail(L"Failed to save node to database for entry: %s", sName);
            break;
        }
        aMarkLoaded.push_back(pEntry);
        fAdvance(pEntry, tDisplayName(pEntry, 100));
    }
    // 15.
    if (!m_pTreeTable->EndBulkInsert() && bOK && !nRestart)
        fFail(L"Writing the rows of the changed entries failed%s", L"");
    // 16. Partial entries.
    for (tcEntry* pEntry : aPartial)
    {
        if (!bOK || nRestart)
            break;
        const std::wstring sName = tDisplayName(pEntry, 500);
        vkLog(L"ODBC: Saving modified partial entry: %s", sName.c_str());
        if (!(m_bStoredVersions
                  ? m_pEntriesTable->Update("diiiWi", L"modified", sSaveLiteral.c_str(), L"number",
                                            pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM), L"entry_version",
                                            static_cast<int>(nVersion), L"entry_saved_by", nSavedBy, L"node_id",
                                            static_cast<int>(pEntry->GetID()))
                  : m_pEntriesTable->Update("diWi", L"modified", sSaveLiteral.c_str(), L"number",
                                            pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM), L"node_id",
                                            static_cast<int>(pEntry->GetID()))))
        {
            fFail(L"UPDATE failed on entry: %s", sName);
            break;
        }
        fAdvance(pEntry, tDisplayName(pEntry, 100));
    }
    // 17. Release the own check-outs, but those a client of the served
    // document holds: its edit goes on under this program's row.
    std::map<unsigned, tcEntry*> mapKept;
    for (const auto& c : m_mapCheckedOut)
    {
        if (!bOK || nRestart)
            break;
        if (tCheckoutStillHeld(pDoc, c.first))
        {
            mapKept.insert(c);
            continue;
        }
        if (!m_pCheckoutsTable->Delete(tIDWhere(m_pCheckoutsTable, L"node_id", c.first) + L" AND " +
                                       OwnCheckoutsWhere()))
        {
            fFail(L"Releasing the check-out failed on entry: %s",
                  c.second ? tDisplayName(c.second, 500) : L"(" + std::to_wstring(c.first) + L")");
            break;
        }
        if (nDTD == 0 && c.second && std::find(aMarkLoaded.begin(), aMarkLoaded.end(), c.second) == aMarkLoaded.end())
            aMarkLoaded.push_back(c.second);
    }
    if (nRestart)
        return 2;
    // 18. Commit or roll back.
    if (!bOK)
    {
        fRollbackAll();
        return -1;
    }
    for (tcDbTable* p : {m_pEntriesTable, m_pTreeTable, m_pCheckoutsTable, m_pInfoTable})
        if (!p->EndAtomicTransaction(true))
        {
            const bool bLocked = m_pDb->IsLocked();
            const std::wstring sReason = WriteFailureReason();
            const int n = fLost();
            if (n == 2)
                return 2;
            fRollbackAll();
            // Whether or not the connection came back, nothing may count
            // as saved that the database did not commit; the connection's
            // transaction goes too, so that the next save starts clean.
            if (n == 0)
                m_pDb->RollbackTrans();
            // The database's own reason is told: a bare "not saved" leaves
            // the user nothing to act on.
            if (n == 0 && !bLocked)
                AddSaveError(L"The database did not accept the save: " + sReason + L". Nothing was saved.");
            return -1;
        }
    // 19. After the commit.
    for (tcEntry* p : aModified)
        aChanged.push_back(p);
    for (tcEntry* p : aNew)
        aChanged.push_back(p);
    for (tcEntry* p : aModified)
        p->ClearEditedFlags();
    if (m_bCheckoutStatusCache)
        for (const auto& c : m_mapCheckedOut)
            m_aCheckoutStatuses.erase(c.first);
    m_mapCheckedOut.swap(mapKept);
    PruneRecoveryFiles();
    // The deleted trees leave the source's records; the document frees
    // them and empties its deleted list.
    for (tcNode* pNode : aDeleted)
    {
        if (m_bCheckoutStatusCache)
            m_aCheckoutStatuses.erase(pNode->GetID());
        aMarkLoaded.erase(std::remove(aMarkLoaded.begin(), aMarkLoaded.end(), pNode), aMarkLoaded.end());
        ForgetTree(pNode);
    }
    pDoc->ClearDeleted();
    for (tcEntry* p : aNew)
        p->ClearEditedFlags();
    for (tcEntry* p : aMarkLoaded)
        if (!MarkNodeAsLoaded(p))
        {
            tODBCCacheMarkFailed(__LINE__);
            return 0;
        }
    SetDocumentModifiedTime(dtSave);
    if (m_bStoredVersions)
        SetSeenDocumentVersion(nVersion);
    return 0;
}

std::wstring tcODBC::WriteFailureReason() const
{
    if (!m_pDb)
        return L"the document is not connected to its database";
    if (m_pDb->IsConnectionLost())
        return L"the connection to the database was lost";
    std::wstring sDriver = m_pDb->GetLastError();
    // The driver's text may quote the statement and its values.
    if (sDriver.size() > 160)
        sDriver = sDriver.substr(0, 160) + L"\u2026";
    std::wstring sLower = sDriver;
    for (wchar_t& c : sLower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    auto fHas = [&](const wchar_t* s) { return sLower.find(s) != std::wstring::npos; };
    const std::wstring sQuoted = sDriver.empty() ? std::wstring() : L" (" + sDriver + L")";
    if (fHas(L"disk is full") || fHas(L"no space left") || fHas(L"disk full") || fHas(L"table is full") ||
        fHas(L"could not extend") || fHas(L"out of disk"))
        return L"the disk of the database is full" + sQuoted;
    if (m_pDb->IsLocked())
        return L"the database file is held by another program" + sQuoted;
    if (fHas(L"read-only") || fHas(L"readonly") || fHas(L"permission denied") || fHas(L"access denied") ||
        fHas(L"command denied"))
        return L"the database refused the write" + sQuoted;
    return sDriver.empty() ? std::wstring(L"the database gave no reason") : L"the database answered: " + sDriver;
}

bool tcODBC::AssignMissingIDs()
{
    // A node made while the ID counter was busy or out of reach has no ID;
    // it gets one now, before the save lock is taken (the counter has a
    // connection of its own, which that lock on the embedded file would
    // shut out). Without one nothing is written: two rows of ID 0 would be
    // taken for one node.
    tcDocument* pDoc = GetDoc();
    tcIDAssigner* pIDs = pDoc->GetIDAssigner();
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        tcNode* pSection = pDoc->GetSection(s);
        for (unsigned i = 0; pSection && i < pSection->GetNumChildren(); ++i)
        {
            auto* pEntry = dynamic_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
            if (!pEntry || (!pEntry->IsNew() && !pEntry->HasChanged()))
                continue;
            std::vector<tcNode*> aStack{pEntry};
            while (!aStack.empty())
            {
                tcNode* p = aStack.back();
                aStack.pop_back();
                for (unsigned k = 0; k < p->GetNumChildren(); ++k)
                    if (tcNode* c = p->GetChild(static_cast<int>(k)))
                        aStack.push_back(c);
                const int nClass = p->GetClassType();
                // Texts are stored under their parent's ID and have none.
                if (p->GetID() != 0 || nClass == 13 || nClass == 14 || nClass == 15 || (p != pEntry && !p->GetElement()))
                    continue;
                const unsigned nNew = pIDs ? pIDs->AssignID() : 0;
                if (nNew == 0)
                {
                    AddSaveError(std::wstring(p == pEntry ? L"The new entry \"" : L"A new part of the entry \"") +
                                 tDisplayName(pEntry, 100) +
                                 L"\" has no ID: the database's ID counter could not be reached or stayed busy "
                                 L"longer than the wait, and no ID could be given to it now. Nothing was saved; "
                                 L"save again once the database answers.");
                    return false;
                }
                p->SetID(nNew);
                vkLog(L"ODBC: the node without an ID in the entry %s now has the ID %d", tDisplayName(pEntry, 100).c_str(),
                      static_cast<int>(nNew));
            }
        }
    }
    return true;
}

bool tcODBC::ReadSaveVersion(long long& nVersion)
{
    // Read inside the save's transaction, under the save lock: the value
    // this save's own update made.
    std::wstring s;
    if (!m_pDb->ExecSql(L"SELECT " + tODBCColumn(m_pInfoTable, L"document_version") + L" FROM " +
                        m_pDb->QuoteIdentifier(m_pInfoTable->GetTableName())) ||
        !tReadOneText(m_pDb, s))
        return false;
    nVersion = wcstoll(s.c_str(), nullptr, 10);
    if (nVersion <= 0 || nVersion > INT32_MAX)
    {
        vkLog(L"The document version read back is not usable [%s]", s.c_str());
        return false;
    }
    return true;
}

bool tcODBC::WriteEntryVersions(const std::vector<tcEntry*>& aEntries, long long nVersion, int nSavedBy)
{
    // The rows went in without it (the insert writes the table's defined
    // columns); a few statements set it for all of them.
    const std::wstring sHead = L"UPDATE " + m_pDb->QuoteIdentifier(m_pEntriesTable->GetTableName()) + L" SET " +
                               tODBCColumn(m_pEntriesTable, L"entry_version") + L" = " + std::to_wstring(nVersion) +
                               L", " + tODBCColumn(m_pEntriesTable, L"entry_saved_by") + L" = " +
                               std::to_wstring(nSavedBy) + L" WHERE " + tODBCColumn(m_pEntriesTable, L"node_id") + L" IN (";
    for (size_t i = 0; i < aEntries.size(); i += 500)
    {
        std::wstring sSQL = sHead;
        for (size_t k = i; k < aEntries.size() && k < i + 500; ++k)
            sSQL += (k == i ? L"" : L", ") + std::to_wstring(aEntries[k]->GetID());
        if (!m_pDb->ExecSql(sSQL + L")"))
            return false;
    }
    return true;
}

bool tcODBC::ReadStoredEntryVersion(unsigned nEntryID, long long& nVersion)
{
    nVersion = 0;
    if (!m_bStoredVersions || !m_pDb || !m_pEntriesTable)
        return false;
    return tReadEntryInteger(m_pDb, m_pEntriesTable, L"entry_version", nEntryID, nVersion);
}

unsigned tcODBC::ReadEntrySavedBy(unsigned nEntryID)
{
    if (!m_bStoredVersions || !m_pDb || !m_pEntriesTable)
        return 0;
    long long n = 0;
    tReadEntryInteger(m_pDb, m_pEntriesTable, L"entry_saved_by", nEntryID, n);
    return n > 0 && n <= INT32_MAX ? static_cast<unsigned>(n) : 0;
}

bool tcODBC::IsStoredEntryNewer(unsigned nEntryID, bool& bNewer)
{
    bNewer = m_setStaleEntries.count(nEntryID) != 0;
    if (bNewer)
        return true;
    long long nStored = 0;
    if (!ReadStoredEntryVersion(nEntryID, nStored))
        return false;
    bNewer = nStored > m_nSeenDocumentVersion;
    return true;
}

void tcODBC::SetSeenDocumentVersion(long long nVersion) { m_nSeenDocumentVersion = nVersion; }
