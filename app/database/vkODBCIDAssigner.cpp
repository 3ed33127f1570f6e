#include "database/vkODBCIDAssigner.h"

#include "database/vkDbConnection.h"
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "services/vkAssertReports.h"

#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <string>

const wchar_t* const g_sODBCIDOverflowWarning =
    L"Warning! The database ids are about to overflow, please stop all work immediately and request assistance "
    L"from an administrator, or contact";
const wchar_t* const g_sODBCInvalidIDError =
    L"Error! Invalid node Id assigned - please stop all work and contact an administrator immediately to prevent "
    L"loss of work.";

namespace
{
void tTimingLine(const wchar_t* sLabel, wxStopWatch& sw)
{
    const long long n = sw.TimeInMicro().GetValue();
    vkLogTimingEnd(sLabel, n);
}
}

tcODBCwassigner::tcODBCwassigner(tcODBC* pSource, tcDbTable* const& pTable)
    : m_pSource(pSource), m_pNextIDTable(pTable)
{
}

int tcODBCwassigner::BlockSize() { return tStressTestsRunning() ? 20 : 200; }

unsigned tcODBCwassigner::AssignID()
{
    tcDebugInfo di("oAssignID");
    if (m_nLastIDOfBlock != 0xFFFFFFFFu && m_nNextID <= m_nLastIDOfBlock)
        return m_nNextID++;
    for (;;)
    {
        wxStopWatch sw;
        vkLog(L"<%s>", L"ASSIGNID");
        const int b = BlockSize();
        int r = 0;
        // Another program writing the embedded file would hold the counter's
        // update for the driver's whole wait, on the GUI thread and for each
        // node made: the node gets its ID at the save, which waits for the
        // file once, where the wait can be seen and given up. (A request
        // thread waits as before: the second connection is the GUI's.)
        if (m_pSource && wxIsMainThread() && m_pSource->FileWriteLockedNow())
        {
            vkLog(L"ASSIGNID: the database file is held by another program; the node gets its ID at the save");
            tTimingLine(L"ASSIGNID", sw);
            m_nLastIDOfBlock = 0xFFFFFFFFu;
            return 0;
        }
        if (m_pNextIDTable && !m_pNextIDTable->IsOpen())
            m_pNextIDTable->Open(false);
        if (m_pNextIDTable)
            r = m_pNextIDTable->Increment(L"nextnodeid", 0, L"", b + 1);
        const bool bLost = m_pNextIDTable && m_pNextIDTable->m_pDb && m_pNextIDTable->m_pDb->IsConnectionLost();
        if (r == 0 && bLost && m_pSource && ODBC_HANDLE_RECONNECT(m_pSource))
            continue;
        // Another program held the counter past the busy timeout: nothing is
        // wrong with any ID, the node gets one when it is saved.
        if (r == 0 && !bLost && m_pNextIDTable && m_pNextIDTable->m_pDb && m_pNextIDTable->m_pDb->IsLocked())
        {
            vkLog(L"ASSIGNID: the ID counter is held by another program; the node gets its ID at the save");
            tTimingLine(L"ASSIGNID", sw);
            m_nLastIDOfBlock = 0xFFFFFFFFu;
            return 0;
        }
        // A counter at or past 2^31 has left the range the tables' integer
        // columns hold: such IDs would collide on reading back.
        if (r <= 0 || static_cast<long long>(r) + b > 2147483647LL)
        {
            vkLogVisibleWarning(L"%s", g_sODBCInvalidIDError);
            tTimingLine(L"ASSIGNID", sw);
            // No ID rather than one another user may hold.
            m_nLastIDOfBlock = 0xFFFFFFFFu;
            return 0;
        }
        if (static_cast<unsigned>(r) >= ODBC_ID_WARN_FROM)
        {
            std::wstring sWarning = g_sODBCIDOverflowWarning;
            const std::wstring sAddress = tGetSupportAddress();
            if (!sAddress.empty())
                sWarning += L" " + sAddress;
            vkLogVisibleWarning(L"%s", sWarning.c_str());
        }
        m_nLastIDOfBlock = static_cast<unsigned>(r) + static_cast<unsigned>(b);
        m_nNextID = static_cast<unsigned>(r) + 1;
        tTimingLine(L"ASSIGNID", sw);
        return static_cast<unsigned>(r);
    }
}

unsigned tcODBCwassigner::RetrieveNextID()
{
    tcDebugInfo di("RetrID");
    if (!m_pNextIDTable)
        return m_nNextID;
    vkLog(L"RetrieveNextID");
    for (;;)
    {
        wxStopWatch sw;
        vkLog(L"<%s>", L"RETRIEVENEXTID");
        tcDbTable* t = m_pNextIDTable;
        if (!t->IsOpen())
            t->Open(false);
        if (!t->StartRead(L"", L""))
        {
            if (t->m_pDb && t->m_pDb->IsConnectionLost() && m_pSource)
            {
                tcDebugInfo di2("RetrIDnsr");
                if (ODBC_HANDLE_RECONNECT(m_pSource) && m_pNextIDTable)
                    continue;
            }
            return m_nNextID;
        }
        const bool bRow = t->SelectNext();
        const unsigned nCounter = bRow ? static_cast<unsigned>(t->GetInt(0)) : 0;
        t->ClearBulkQueryBuffers(true);
        if (t->m_pDb && t->m_pDb->IsConnectionLost() && m_pSource)
        {
            tcDebugInfo di2("RetrIDcf");
            if (ODBC_HANDLE_RECONNECT(m_pSource) && m_pNextIDTable)
                continue;
            return m_nNextID;
        }
        // Without its row the counter says nothing: keep the own next ID.
        if (bRow && nCounter + 1 > m_nNextID)
            m_nNextID = nCounter + 1;
        // Whatever was read, the next AssignID reserves afresh.
        tTimingLine(L"RETRIEVENEXTID", sw);
        return m_nNextID;
    }
}

// ==== attaching ==============================================================

void tcODBC::AttachDoc(tcDocument* pDoc)
{
    tcDebugInfo di("ADoc");
    vkLog(L"AttachDoc");
    m_bClosingLocked = false;
    tcIO::AttachDoc(pDoc);
    pDoc->ReassignIDAssigner(new tcODBCwassigner(this, m_pIDNextIDTable));
}

void tcODBC::DetachDoc()
{
    tcDebugInfo di("DDoc");
    vkLog(L"DetachDoc");
    // Handing the unused IDs back writes to the file: another program's
    // lock is waited for once, at most the busy timeout, and the IDs are
    // given up rather than the close held up.
    std::wstring sLocked;
    if (!m_bClosingLocked && m_pIDNextIDTable && m_pBeatDb && m_nSessionID && !WaitForEmbeddedFile(L"Closing", sLocked))
    {
        vkLog(L"%s", sLocked.c_str());
        m_bClosingLocked = true;
    }
    tcDbTable* pIDs = m_pIDNextIDTable;
    if (m_bClosingLocked)
        m_pIDNextIDTable = nullptr;
    tcIO::DetachDoc();
    m_pIDNextIDTable = pIDs;
}
