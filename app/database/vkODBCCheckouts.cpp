// Entry check-outs of a database document: one row per checked-out entry in
// the checkouts table, whose key lets only the first of two instances in.
#include "database/vkODBC.h"
#include "database/vkODBCPollLock.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkUser.h"
#include "services/vkFatalIOStop.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <charconv>
#include <cstring>

tcEntry* tCheckoutEntry(tcNode* pNode)
{
    if (auto* p = dynamic_cast<tcEntry*>(pNode))
        return p;
    return dynamic_cast<tcEntry*>(tGetNodeEntry(pNode));
}

namespace
{
// The timing lines of a status question, "<GCOS>" and "<~GCOS:ms,us>",
// written as they stand: the question comes before every edit, and the
// formatted log costs more than a cached answer.
void tLogStatusStart()
{
    static const char kLine[] = "<GCOS>";
    tcLog::WaitWritten(tcLog::LogLineUnwaited(kLine, sizeof kLine - 1));
}

void tLogStatusTime(long long nMicro)
{
    static const char kLead[] = "<~GCOS:";
    char sLine[64];
    std::memcpy(sLine, kLead, sizeof kLead - 1);
    char* p = sLine + sizeof kLead - 1;
    // Room is kept for the comma and the closing bracket after each number.
    char* const pEnd = sLine + sizeof sLine - 2;
    p = std::to_chars(p, pEnd, static_cast<int>(nMicro / 1000)).ptr;
    *p++ = ',';
    p = std::to_chars(p, pEnd, static_cast<int>(nMicro % 1000)).ptr;
    *p++ = '>';
    tcLog::WaitWritten(tcLog::LogLineUnwaited(sLine, static_cast<size_t>(p - sLine)));
}

}

int tcODBC::CheckoutRowSession(tcDbTable* pTable) const
{
    return m_bCheckoutSessions && pTable && pTable->GetNumColumns() > 3 ? pTable->GetInt(3) : 0;
}

std::wstring tcODBC::OwnCheckoutsWhere() const
{
    tcUser* pMe = CurrentUser();
    std::wstring s = tODBCColumn(m_pCheckoutsTable, L"user_id") + L" = '" +
                     std::to_wstring(pMe ? pMe->m_nID : 0) + L"'";
    if (m_bCheckoutSessions && m_nSessionID)
        s += L" AND COALESCE(" + tODBCColumn(m_pCheckoutsTable, L"session_id") + L", 0) = " +
             std::to_wstring(m_nSessionID);
    return s;
}

namespace
{
// The holder of the row just read.
void tTakeRow(tcDbTable* pTable, tcCheckout& status, int nStatus, int nSession)
{
    status.m_nStatus = nStatus;
    status.m_nUserID = static_cast<unsigned>(pTable->GetInt(1));
    status.m_Time = pTable->GetDateTime(2);
    status.m_nSessionID = nSession;
}
}

bool tcODBC::IsLeftOwnCheckout(const tcCheckout& status, bool bInsertSent) const
{
    const tcUser* pMe = CurrentUser();
    if (!pMe || status.m_nStatus != CHECKOUT_CHECKEDOUT || status.m_nUserID != pMe->m_nID)
        return false;
    // No other program has this session.
    if (m_bCheckoutSessions && m_nSessionID)
        return status.m_nSessionID == m_nSessionID;
    return bInsertSent;
}

void tcODBC::DropLeftOwnCheckouts()
{
    // Only a row that names this session is known to be this program's.
    if (!m_bCheckoutSessions || !m_nSessionID || !CurrentUser() || !m_pCheckoutsTable || !m_pDb)
        return;
    std::vector<unsigned> aLeft;
    if (!m_pCheckoutsTable->StartRead(L"", OwnCheckoutsWhere()))
        return;
    while (m_pCheckoutsTable->SelectNext())
    {
        const unsigned nID = static_cast<unsigned>(m_pCheckoutsTable->GetInt(0));
        if (!m_mapCheckedOut.count(nID) && nID != m_nCheckoutUnderWay)
            aLeft.push_back(nID);
    }
    m_pCheckoutsTable->ClearBulkQueryBuffers(true);
    if (aLeft.empty())
    {
        if (tDbTableOpenTransactions(m_pDb).empty())
            m_pDb->CommitTrans();
        return;
    }
    m_pCheckoutsTable->StartAtomicTransaction();
    bool bOK = true;
    for (unsigned nID : aLeft)
        bOK = bOK && m_pCheckoutsTable->Delete(tODBCColumn(m_pCheckoutsTable, L"node_id") + L" = '" +
                                               std::to_wstring(nID) + L"' AND " + OwnCheckoutsWhere());
    bOK = m_pCheckoutsTable->EndAtomicTransaction(bOK) && bOK;
    vkLog(L"Reconnect: %d check-out row(s) of this session that no check-out holds %s", static_cast<int>(aLeft.size()),
          bOK ? L"removed" : L"could not be removed");
    if (bOK)
        for (unsigned nID : aLeft)
            m_aCheckoutStatuses.erase(nID);
}

void tcODBC::GetCheckoutStatus(tcNode* pNode, tcCheckout& status, bool bQuiet)
{
    tcDebugInfo di("GCOS");
    tcEntry* pEntry = tCheckoutEntry(pNode);
    if (!pEntry)
    {
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return;
    }
    wxStopWatch watch;
    tLogStatusStart();
    auto fDone = [&]() { tLogStatusTime(watch.TimeInMicro().GetValue()); };
    if (pEntry->IsNew())
    {
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        fDone();
        return;
    }
    const unsigned nID = pEntry->GetID();
    // A server that stops answering holds the check-out no longer than the
    // bound; after a reconnect the bound starts again on the new connection.
    tcDbAnswerBound bound;
    for (;;)
    {
        bound.Arm(m_pDb);
        // Another program's exclusive lock would hold every read of the
        // status for the driver's wait, again and again: it is waited for
        // once, where the user can see the wait, give it up and learn who
        // holds the file.
        if (!m_mapCheckedOut.count(nID) && (m_bCheckoutStatusesStale || !m_bCheckoutStatusCache) && m_pBeatDb &&
            wxIsMainThread())
        {
            std::wstring sError;
            if (bQuiet && m_nFileHeldSeenMs != 0 && wxGetLocalTimeMillis() - m_nFileHeldSeenMs < tODBCBusyTimeoutMs())
            {
                status.m_nStatus = CHECKOUT_UNKNOWN;
                // Without a user the caller's refusal would have no reason.
                if (tPromptNoUserInteraction() && !m_sFileHeldText.empty())
                {
                    vkLogVisibleWarning(L"%s", m_sFileHeldText.c_str());
                    status.m_bReported = true;
                }
                break;
            }
            m_nFileHeldSeenMs = 0;
            if (!WaitForEmbeddedFile(L"Reading the check-out status", sError, true))
            {
                m_nFileHeldSeenMs = wxGetLocalTimeMillis();
                m_sFileHeldText = sError;
                status.m_nStatus = CHECKOUT_UNKNOWN;
                if (!bQuiet || tPromptNoUserInteraction())
                {
                    if (tPromptNoUserInteraction())
                        vkLogVisibleWarning(L"%s", sError.c_str());
                    else
                        tPromptMessageBox(sError, L"Warning", wxOK | wxICON_WARNING, wxOK);
                    status.m_bReported = true;
                }
                break;
            }
        }
        if (m_bCheckoutStatusesStale && !UpdateDocCheckoutStatuses() && ConnectionLost())
        {
            if (!ODBC_HANDLE_RECONNECT(this))
            {
                status.m_nStatus = CHECKOUT_UNKNOWN;
                break;
            }
            continue;
        }
        if (m_mapCheckedOut.count(nID))
        {
            status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
            break;
        }
        if (m_bCheckoutStatusCache)
        {
            auto it = m_aCheckoutStatuses.find(nID);
            if (it == m_aCheckoutStatuses.end())
                status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
            else
                status = it->second;
            break;
        }
        const std::wstring sWhere = tODBCColumn(m_pCheckoutsTable, L"node_id") + L" = '" + std::to_wstring(nID) + L"' ";
        if (!m_pCheckoutsTable || !m_pCheckoutsTable->StartRead(L"", sWhere))
        {
            if (ConnectionLost())
            {
                if (!ODBC_HANDLE_RECONNECT(this))
                {
                    status.m_nStatus = CHECKOUT_UNKNOWN;
                    break;
                }
                continue;
            }
            status.m_nStatus = CHECKOUT_UNKNOWN;
            break;
        }
        const bool bRow = m_pCheckoutsTable->SelectNext();
        if (bRow)
            tTakeRow(m_pCheckoutsTable, status, CHECKOUT_CHECKEDOUT, CheckoutRowSession(m_pCheckoutsTable));
        m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        if (!bRow && ConnectionLost())
        {
            if (!ODBC_HANDLE_RECONNECT(this))
            {
                status.m_nStatus = CHECKOUT_UNKNOWN;
                break;
            }
            continue;
        }
        if (!bRow)
            status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
        break;
    }
    // This program's own row that none of its check-outs holds is free to
    // it: its check-out takes the row on.
    if (IsLeftOwnCheckout(status, false))
    {
        status = tcCheckout();
        status.m_nStatus = CHECKOUT_NOTCHECKEDOUT;
    }
    // Whether the holder may be gone matters only to a question the user
    // sees.
    status.m_bHolderSilent = false;
    status.m_sWhy.clear();
    if (status.m_nStatus == CHECKOUT_CHECKEDOUT)
        m_mapSeenHolders[nID] = status.m_nUserID;
    if (status.m_nStatus == CHECKOUT_CHECKEDOUT && !bQuiet && m_nSessionID)
        status.m_bHolderSilent =
            IsHolderSilentCached(status.m_nUserID, status.m_nSessionID, status.m_HolderSeen, &status.m_sWhy);
    fDone();
}

bool tcODBC::RequestCheckout(tcNode* pNode, tcCheckout& status, teChangedStatus& eChanged)
{
    tcDebugInfo di("RequestCheckout");
    tcEntry* pEntry = tCheckoutEntry(pNode);
    if (!pEntry)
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
    tcUser* pMe = CurrentUser();
    if (!pMe)
    {
        tSoftAssert(false, __FILE__, __LINE__, "a check-out request needs a current user");
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    }
    const int nMe = static_cast<int>(pMe->m_nID);
    const std::wstring sWhere = tODBCColumn(m_pCheckoutsTable, L"node_id") + L" = " + std::to_wstring(nID);
    // A row this request committed but cannot honour would block the entry
    // for everybody: it goes again.
    auto fDropOwnRow = [&]() {
        if (!m_pCheckoutsTable)
            return;
        m_pCheckoutsTable->StartAtomicTransaction();
        const bool bOK = m_pCheckoutsTable->Delete(sWhere + L" AND " + OwnCheckoutsWhere());
        m_pCheckoutsTable->EndAtomicTransaction(bOK);
        if (!bOK)
            vkLog(L"RequestCheckout: the check-out row of [%d] could not be removed", static_cast<int>(nID));
        m_aCheckoutStatuses.erase(nID);
    };
    // The holder's row as it is now; false when the request must start over.
    auto fReadRow = [&](int nStatus, bool& bAgain) {
        bAgain = false;
        const bool bStarted = m_pCheckoutsTable->StartRead(L"", sWhere);
        const bool bRow = bStarted && m_pCheckoutsTable->SelectNext();
        if (bRow)
        {
            tTakeRow(m_pCheckoutsTable, status, nStatus, CheckoutRowSession(m_pCheckoutsTable));
            if (nStatus == CHECKOUT_CHECKEDOUT)
                m_mapSeenHolders[nID] = status.m_nUserID;
            if (m_bCheckoutStatusCache)
                m_bCheckoutStatusesStale = true;
        }
        m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        if (bRow)
            return true;
        if (ConnectionLost())
        {
            bAgain = true;
            return false;
        }
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    };

    // Not refused by a holder: the file was busy for longer than the busy
    // timeout.
    auto fSayLocked = [&]() {
        status.m_nStatus = CHECKOUT_UNKNOWN;
        const std::wstring sText = LockedMessage(L"Checking the entry out");
        if (tPromptNoUserInteraction())
            vkLogVisibleWarning(L"%s", sText.c_str());
        else
            tPromptMessageBox(sText, L"Warning", wxOK | wxICON_WARNING, wxOK);
        status.m_bReported = true;
    };
    // After a lost connection: true when it is back and the request starts
    // over.
    auto fReconnected = [&]() {
        if (ODBC_HANDLE_RECONNECT(this))
            return true;
        status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    };

    // The check or the load of the entry after the row is in place failed:
    // true when the request starts over after a reconnect. A lost connection
    // leaves the committed row in place, and the request goes on with it;
    // otherwise the row goes again, as does an entry found deleted, rather
    // than let a copy not known to be current be edited.
    auto fStartsOver = [&](bool bDeleted) {
        if (!bDeleted && ConnectionLost())
            return fReconnected();
        fDropOwnRow();
        if (bDeleted)
            eChanged = CHANGEDSTATUS_DELETED;
        else
            status.m_nStatus = CHECKOUT_UNKNOWN;
        return false;
    };

    // Either check below may read the entry again; the caller learns of it
    // from either, since what it was about to change is gone.
    m_setRefreshedEntries.erase(nID);
    // Whether an insert of this request reached the connection before it
    // was lost, and may have been committed.
    bool bInsertSent = false;
    struct tsUnderWay
    {
        unsigned& n;
        ~tsUnderWay() { n = 0; }
    } underWay{m_nCheckoutUnderWay};
    tcDbAnswerBound bound;
    for (;;)
    {
        bound.Arm(m_pDb);
        bool bDeleted = false;
        bool bUpToDate;
        {
            // Server threads read the document while entries are cleared
            // and deleted here.
            tcODBCPollLock lock(GetDoc());
            bUpToDate = CheckDocUpToDate(pEntry, bDeleted);
        }
        if (!bUpToDate && ConnectionLost())
        {
            if (!fReconnected())
                return false;
            continue;
        }
        if (bDeleted)
        {
            eChanged = CHANGEDSTATUS_DELETED;
            return false;
        }
        if (!m_pCheckoutsTable)
        {
            status.m_nStatus = CHECKOUT_UNKNOWN;
            return false;
        }
        // The check's read is ended first: on the embedded file a read kept
        // open while this insert waits for the write lock holds up another
        // program's commit, and each waits for the other until a timeout.
        if (tDbTableOpenTransactions(m_pDb).empty())
            m_pDb->CommitTrans();
        const bool bSentBefore = bInsertSent;
        bInsertSent = true;
        m_pCheckoutsTable->StartAtomicTransaction();
        const bool bInserted = m_pCheckoutsTable->GetNumColumns() > 3
                                   ? m_pCheckoutsTable->InsertRow("??n?", static_cast<int>(nID), nMe, m_nSessionID)
                                   : m_pCheckoutsTable->InsertRow("??n", static_cast<int>(nID), nMe);
        bool bAgain = false;
        if (bInserted)
        {
            if (!m_pCheckoutsTable->EndAtomicTransaction(true) && !ConnectionLost())
            {
                if (m_pDb->IsLocked())
                    fSayLocked();
                status.m_nStatus = CHECKOUT_UNKNOWN;
                return false;
            }
            fReadRow(CHECKOUT_CHECKEDOUTSELF, bAgain);
            if (bAgain)
            {
                if (!fReconnected())
                    return false;
                continue;
            }
        }
        else
        {
            if (ConnectionLost())
            {
                if (!fReconnected())
                    return false;
                continue;
            }
            const bool bLocked = m_pDb->IsLocked();
            m_pCheckoutsTable->EndAtomicTransaction(false);
            if (bLocked)
            {
                fSayLocked();
                return false;
            }
            const bool bRow = fReadRow(CHECKOUT_CHECKEDOUT, bAgain);
            if (bAgain)
            {
                if (!fReconnected())
                    return false;
                continue;
            }
            // The row of this program's own check-out whose insert was
            // committed before the connection was lost goes on as this
            // check-out; anybody else's row refuses it.
            if (!bRow)
                return false;
            if (!IsLeftOwnCheckout(status, bSentBefore))
            {
                // The refusal says whether the holder's program has ended
                // or is overdue, as the question before an edit does.
                if (m_nSessionID && status.m_nSessionID)
                {
                    wxDateTime dtSeen;
                    IsHolderSilentCached(status.m_nUserID, status.m_nSessionID, dtSeen, &status.m_sWhy);
                }
                return false;
            }
            vkLog(L"RequestCheckout: the check-out row of [%d] is this program's own, left by a check-out the lost "
                  L"connection interrupted",
                  static_cast<int>(nID));
            status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
            m_mapSeenHolders.erase(nID);
        }
        m_nCheckoutUnderWay = nID;
        // Another program may have saved the entry between the check above
        // and the insert: its version is read now, before this program edits
        // a copy older than the stored one.
        bool bGone = false;
        bool bChecked;
        {
            tcODBCPollLock lock(GetDoc());
            bChecked = CheckDocUpToDate(pEntry, bGone);
        }
        if (bGone || !bChecked)
        {
            if (fStartsOver(bGone))
                continue;
            return false;
        }
        if (m_setRefreshedEntries.erase(nID))
            eChanged = CHANGEDSTATUS_RELOADED;
        if (!m_mapLoadedEntries.count(nID))
        {
            const bool bDue = !m_pDocCheckTimer || ElapsedMicro(m_pDocCheckTimer) / 1000 > m_nLoadCheckInterval;
            bool bInvalidated = false;
            bool bLoaded;
            {
                tcODBCPollLock lock(GetDoc());
                bLoaded = LoadEntry(pEntry, bInvalidated, bDue);
            }
            if (bInvalidated || !bLoaded)
            {
                if (fStartsOver(bInvalidated))
                    continue;
                return false;
            }
            eChanged = CHANGEDSTATUS_RELOADED;
        }
        if (!MarkNodeAsNotLoaded(pEntry))
        {
            vkLog(L"MarkNodeAsNotLoaded failed [%S] [%D], saving automatic backup and terminating.", "ODBC",
                  static_cast<long>(__LINE__));
            tFatalIOStop(GetDoc(),
                         L"An error occurred attempting to write to the cache file, a corrupted cache file "
                         L"can cause data loss.\nThe program will now save an automatic backup of your work "
                         L"and close so that the corrupted cache file can be removed (close the document and "
                         L"use 'Tools/Reset cache').\nPlease contact support for further assistance.",
                         L"ODBC");
            return false;
        }
        m_mapCheckedOut[nID] = pEntry;
        return true;
    }
}

bool tcODBC::ReleaseAllCheckouts()
{
    tcDebugInfo di("ReleaseAllCheckouts");
    if (!m_pCheckoutsTable || !m_pCheckoutsTable->StartAtomicTransaction())
        return false;
    for (const auto& it : m_mapCheckedOut)
        if (!m_pCheckoutsTable->Delete(tODBCColumn(m_pCheckoutsTable, L"node_id") + L" = '" +
                                       std::to_wstring(it.first) + L"' AND " + OwnCheckoutsWhere()))
        {
            m_pCheckoutsTable->EndAtomicTransaction(false);
            return false;
        }
    // The set empties only once the deletes are committed.
    if (!m_pCheckoutsTable->EndAtomicTransaction(true))
        return false;
    if (m_bCheckoutStatusCache)
        for (const auto& it : m_mapCheckedOut)
            m_aCheckoutStatuses.erase(it.first);
    m_mapCheckedOut.clear();
    PruneRecoveryFiles();
    return true;
}
