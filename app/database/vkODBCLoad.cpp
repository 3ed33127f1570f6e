// Opening steps of a database document that read its small tables: the
// info row, the sort methods and blocks stored as hexadecimal pieces, the
// DTD and the style sets. Each read that fails on a lost connection runs
// the reconnect and repeats what the step says.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "io/vkKelvoniBlocks.h"
#include "foundation/vkLocalisation.h"
#include "model/vkSortMethod.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"

#include <wx/mstream.h>

#include <algorithm>
#include <map>

namespace
{

// "a, b" in the table's spelling.
std::wstring tCols(const tcDbTable* p, std::initializer_list<const wchar_t*> aNames, const wchar_t* sSuffix = L"")
{
    std::wstring s;
    for (const wchar_t* n : aNames)
    {
        if (!s.empty())
            s += L", ";
        // The name passes through tODBCColumn, so a table that quotes its identifiers gets
        // "list_id", "ls_index" and another gets list_id, ls_index from the same call. Order
        // clauses built here therefore fit the table they are given.
        s += tODBCColumn(p, n);
    }
    // The suffix is added once, behind the whole list. In an order clause a suffix of " desc"
    // would turn round the last column only.
    return s + sSuffix;
}

// The document blocks that live in tables of their own.
bool tIsOwnTableBlock(const _tGUID& id)
{
    // Converted on the first call and kept, since this test runs for each completed block of a
    // load.
    static const _tGUID s_special = tStringToGUID(L"35A6C2ACF9584A43957F589EF0952239");
    return tGUIDsEqual(id, g_MasksBlockGUID) || tGUIDsEqual(id, g_UsersBlockGUID) || tGUIDsEqual(id, s_special);
}

}

// ==== split hexadecimal pieces ===============================================

bool tcSplitHexReader::AddPiece(const std::wstring& sHex, int nSize, std::wstring& sError)
{
    // The sign is tested before the cast, because -1 cast to size_t would become a huge count. Two
    // digits make one byte: a size of 3 needs exactly 6 digits, and 5 or 8 digits are refused.
    // Nothing has been appended at this point, so the bytes of earlier pieces are untouched.
    if (nSize < 0 || sHex.size() != 2 * static_cast<size_t>(nSize))
    {
        sError = L"a piece of " + std::to_wstring(sHex.size()) + L" hexadecimal digits gives its size as " +
                 std::to_wstring(nSize) + L" bytes";
        return false;
    }
    // Marks where this piece starts. If a bad digit turns up halfway, the buffer is cut back to
    // this length, so a refused piece leaves no partial bytes behind.
    const size_t nOld = m_aBytes.size();
    m_aBytes.resize(nOld + static_cast<size_t>(nSize));
    for (int i = 0; i < nSize; ++i)
    {
        const int nHigh = tHexDigitValue(sHex[2 * i]);
        const int nLow = tHexDigitValue(sHex[2 * i + 1]);
        if (nHigh < 0 || nLow < 0)
        {
            m_aBytes.resize(nOld);
            sError = L"a piece holds a character that is no hexadecimal digit at position " + std::to_wstring(2 * i);
            return false;
        }
        // The first digit of a pair is the high half: "4F" gives 4 * 16 + 15 = 79.
        m_aBytes[nOld + i] = static_cast<unsigned char>(nHigh * 16 + nLow);
    }
    return true;
}

// Hands the collected bytes to the caller and leaves the reader empty. The callers depend on that:
// the next AddPiece then starts the next object instead of adding to the finished one.
std::vector<unsigned char> tcSplitHexReader::Take()
{
    std::vector<unsigned char> a;
    a.swap(m_aBytes);
    return a;
}

// ==== info row ===============================================================

bool tcODBC::LoadInfo()
{
    tcDebugInfo di("LoadInfo");
    vkLog(L"=== Load dictionary info");
    // The table is named by a pointer to the member, not by its value, so that a retry after a
    // reconnect looks the member up again.
    if (!StartReadOrReconnect(&tcODBC::m_pInfoTable, L"", L"", "ODBC", __LINE__))
        return false;
    // The info table is used for its first row alone; a table without rows fails the load with a
    // message.
    if (!m_pInfoTable->SelectNext())
    {
        m_pInfoTable->ClearBulkQueryBuffers(true);
        AddLoadError(L"The database has no info row.");
        return false;
    }
    // Columns are read by position: 0 to 4 are the modified times, 5 is the ID of the user holding
    // the document lock and 6 is the document version. A change to the table's column order has to
    // be followed here.
    SetDocumentModifiedTime(m_pInfoTable->GetDateTime(0));
    SetStylesModifiedTime(m_pInfoTable->GetDateTime(1));
    SetUsersModifiedTime(m_pInfoTable->GetDateTime(2));
    SetBlocksModifiedTime(m_pInfoTable->GetDateTime(3));
    SetDTDModifiedTime(m_pInfoTable->GetDateTime(4));
    // Column 6 exists only when there are at least seven columns, hence the test for more than 6.
    // Without it, or without stored versions, the seen version is left as it was.
    if (m_bStoredVersions && m_pInfoTable->GetNumColumns() > 6)
        SetSeenDocumentVersion(m_pInfoTable->GetInt(6));
    if (GetDoc() && m_dtDocumentModified.IsValid())
        GetDoc()->SetTimestamp(m_dtDocumentModified);
    // A table with no column 5 counts as unlocked, the same as a stored 0.
    const int nLockUser = m_pInfoTable->GetNumColumns() > 5 ? m_pInfoTable->GetInt(5) : 0;
    tcUser* pMe = GetDoc() ? GetDoc()->GetCurrentUser() : nullptr;
    if (nLockUser == 0)
    {
        m_pInfoTable->ClearBulkQueryBuffers(true);
        return true;
    }
    // The lock is recorded under the current user's own ID, so it is asked for again instead of
    // being treated as somebody else's. The info read is closed before the request is made.
    if (pMe && static_cast<unsigned>(nLockUser) == pMe->m_nID)
    {
        m_pInfoTable->ClearBulkQueryBuffers(true);
        RequestDocLock();
        return true;
    }
    // The lock names another user. It stops the load only if that user's row can be found and its
    // column 5 is 1, the value OpenDatabaseAttempt writes for a logged-on user. A holder who has
    // no row, or whose flag is not 1, does not keep the document from opening.
    const std::wstring sWhere = tODBCColumn(m_pUsersTable, L"user_id") + L" = '" + std::to_wstring(nLockUser) + L"'";
    bool bResult = true;
    if (!m_pUsersTable->StartRead(L"", sWhere))
        bResult = false;
    else
    {
        if (m_pUsersTable->SelectNext() && m_pUsersTable->GetInt(5) == 1)
        {
            AddLoadError(tODBCLocWithName("ODBC_OPEN_FAILED_LOCKED", m_sDataSourceName.ToStdWstring()));
            bResult = false;
        }
        m_pUsersTable->ClearBulkQueryBuffers(true);
    }
    // The info read stayed open during the look-up of the user. It is closed here for both
    // outcomes.
    m_pInfoTable->ClearBulkQueryBuffers(true);
    return bResult;
}

// ==== sort orders and blocks =================================================

bool tcODBC::LoadSortOrders()
{
    tcDebugInfo di("LoadSO");
    tcDocument* pDoc = GetDoc();
    // One pass reads the whole table. Another pass follows only after a successful reconnect, and
    // by then the sort methods have been removed, so none is loaded twice.
    for (;;)
    {
        // Within one method the pieces are numbered downwards, so a method stored in three pieces
        // arrives as 2, 1, 0. Piece 0 comes last and marks the method as complete. Reading in
        // ascending order would join the bytes wrongly and finish each method too early.
        const std::wstring sOrder = tODBCColumn(m_pSortOrdersTable, L"sortorder") + L" asc, " +
                                    tODBCColumn(m_pSortOrdersTable, L"number") + L" desc";
        if (!StartReadOrReconnect(&tcODBC::m_pSortOrdersTable, sOrder, L"", "ODBC", __LINE__))
            return false;
        tcSplitHexReader pieces;
        std::wstring sError;
        bool bDamaged = false;
        while (m_pSortOrdersTable->SelectNext())
        {
            // The bytes are taken in before the piece number is looked at, so that piece 0
            // contributes its own bytes too.
            if (!pieces.AddPiece(m_pSortOrdersTable->GetColumnStringRaw(5), m_pSortOrdersTable->GetInt(4), sError))
            {
                bDamaged = true;
                break;
            }
            // Any other number means that more pieces follow. The GUID and the name are taken from
            // the row of piece 0.
            if (m_pSortOrdersTable->GetInt(2) != 0)
                continue;
            _tGUID id;
            // Checked before the sort method is created, so a bad GUID leaves no object to
            // release.
            if (!tTryStringToGUID(id, m_pSortOrdersTable->GetColumnString(1)))
            {
                sError = L"the sort method \"" + m_pSortOrdersTable->GetColumnString(3) + L"\" has no valid GUID";
                bDamaged = true;
                break;
            }
            const std::vector<unsigned char> aBytes = pieces.Take();
            tcSortMethod* pMethod = new tcSortMethod;
            pMethod->Init(id);
            // An empty vector's data() need not be null, so a method without bytes is given an
            // explicit null and a size of 0.
            pMethod->InitUsingCfgData(aBytes.empty() ? nullptr : aBytes.data(), static_cast<unsigned>(aBytes.size()));
            pMethod->SetName(m_pSortOrdersTable->GetColumnString(3).c_str());
            pDoc->AddSortMethod(pMethod);
        }
        m_pSortOrdersTable->ClearBulkQueryBuffers(true);
        if (bDamaged)
        {
            AddLoadError(L"The stored sort methods are damaged: " + sError + L".");
            return false;
        }
        // The end of the loop alone does not show that all rows came: a lost connection can end it
        // as well. The connection is therefore asked afterwards, and a result of 1 means it was
        // restored and the table must be read again.
        const int n = ReconnectIfLost("ODBC", __LINE__);
        if (n != 1)
            return true;
        // Deletes from the front until none is left, since the repeated read adds each method
        // again.
        while (pDoc->GetNumSortMethods() > 0)
            pDoc->DeleteSortMethod(0);
    }
}

// Loads the document blocks, joining their pieces as LoadSortOrders does but with another end
// mark: here the pieces come in ascending order, and the first number that is not negative closes
// the block. Rows numbered -2, -1 and 4 make one block, which is handed on with the number 4.
// There is no reconnect in this step; a connection lost on the way makes it return false.
bool tcODBC::LoadPlugins()
{
    tcDebugInfo di("LoadPlugins");
    tcDocument* pDoc = GetDoc();
    // A missing table and a read that does not start are both answered with false, with no message
    // added here.
    if (!m_pBlocksTable || !m_pBlocksTable->StartRead(tCols(m_pBlocksTable, {L"sortorder", L"number"}), L""))
        return false;
    tcSplitHexReader pieces;
    std::wstring sError;
    bool bDamaged = false;
    while (m_pBlocksTable->SelectNext())
    {
        if (!pieces.AddPiece(m_pBlocksTable->GetColumnStringRaw(5), m_pBlocksTable->GetInt(4), sError))
        {
            bDamaged = true;
            break;
        }
        const int nNumber = m_pBlocksTable->GetInt(2);
        // A negative number marks a piece with more to follow; its bytes are already in the
        // reader.
        if (nNumber < 0)
            continue;
        _tGUID id;
        if (!tTryStringToGUID(id, m_pBlocksTable->GetColumnString(1)))
        {
            sError = L"the block \"" + m_pBlocksTable->GetColumnString(3) + L"\" has no valid GUID";
            bDamaged = true;
            break;
        }
        // The bytes are taken before the block is sorted out below. If a skipped block left them
        // in the reader, they would end up at the front of the next block.
        const std::vector<unsigned char> aBytes = pieces.Take();
        // The masks block, for one, is built afresh by LoadStyles from the masks table, so a
        // stored copy is passed over.
        if (tIsOwnTableBlock(id))
            continue;
        pDoc->SetBlockLoad(id, static_cast<unsigned>(nNumber), m_pBlocksTable->GetColumnString(3).c_str(),
                           aBytes.empty() ? nullptr : aBytes.data(), static_cast<unsigned>(aBytes.size()));
    }
    m_pBlocksTable->ClearBulkQueryBuffers(true);
    if (bDamaged)
    {
        AddLoadError(L"The stored document blocks are damaged: " + sError + L".");
        return false;
    }
    // Rows that stop because the connection dropped look like the end of the table, so success is
    // reported only while the connection still stands.
    return !ConnectionLost();
}

// ==== DTD ====================================================================

namespace
{
// How a stage of a multi-stage load ended.
enum teStage
{
    STAGE_DONE,
    STAGE_FAILED,
    STAGE_RESTART
};
}

// Builds the DTD in three loops, each of which can be repeated by itself after a reconnect: lists
// with items and labels, then element types with attributes and relations, then entities. The
// order matters, because attributes look up their list by ID and relations look up two element
// types. A reconnect discards what the current loop has built and keeps the results of the loops
// before it. A row that names a missing list or element type is skipped and does not fail the
// load.
bool tcODBC::LoadDTD()
{
    tcDebugInfo di("LoadDTD");
    vkLog(L"=== Load DTD");
    tcDTD* pDTD = GetDoc()->GetDTD();
    // The highest ID among element types and attributes together, as both feed the same next-ID
    // counter. It needs no reset on a restart: reading the same rows again leads to the same
    // maximum.
    unsigned nMaxID = 1;
    std::vector<unsigned> aSeenIDs;
    std::vector<tcAttribute*> aRepeated;
    // For rows that are skipped while the load goes on: the text goes to the log and, marked as a
    // warning, into the load errors.
    auto fWarn = [this](const std::wstring& s) {
        vkLog(L"%s", s.c_str());
        AddLoadError(L"WARNING: " + s);
    };
    // The front list is deleted until none is left. A restart goes back to the lists because items
    // and label sets are attached to them.
    auto fDropLists = [pDTD] {
        while (pDTD->GetNumLists() > 0)
            pDTD->DeleteList(pDTD->GetAttrList(0));
    };
    auto fDropElements = [pDTD] {
        while (pDTD->GetNumElements() > 0)
            pDTD->DeleteElement(pDTD->GetElement(0));
    };

    // Stages 1 to 3: lists, their items, label sets and labels.
    for (;;)
    {
        if (!StartReadOrReconnect(&tcODBC::m_pListsTable, tODBCColumn(m_pListsTable, L"sortorder"), L"", "ODBC", __LINE__))
            return false;
        while (m_pListsTable->SelectNext())
        {
            tcAttrList* pList = new tcAttrList(m_pListsTable->GetColumnString(1).c_str());
            // The ID must be set, because items, label sets and attributes find their list through
            // FindListByID.
            pList->SetID(static_cast<unsigned>(m_pListsTable->GetInt(0)));
            pDTD->AddAttrList(pList);
            vkLog(L"AddList(%d, %s)", static_cast<int>(pList->GetID()), pList->GetName() ? pList->GetName() : L"");
        }
        m_pListsTable->ClearBulkQueryBuffers(false);
        int n = ReconnectIfLost("ODBC", __LINE__);
        // Only a successful reconnect repeats the stage. The lists read so far are dropped first,
        // otherwise the second read would double them.
        if (n == 1)
        {
            fDropLists();
            continue;
        }

        if (!StartReadOrReconnect(&tcODBC::m_pListItemsTable, tODBCColumn(m_pListItemsTable, L"sortorder"), L"", "ODBC",
                                  __LINE__))
            return false;
        while (m_pListItemsTable->SelectNext())
        {
            const int nListID = m_pListItemsTable->GetInt(1);
            tcAttrList* pList = pDTD->FindListByID(static_cast<unsigned>(nListID));
            // One stray item costs a warning, not the whole document.
            if (!pList)
            {
                fWarn(L"The list item " + std::to_wstring(m_pListItemsTable->GetInt(0)) + L" names the list " +
                      std::to_wstring(nListID) + L", which does not exist; the item is skipped.");
                continue;
            }
            const std::wstring sText = m_pListItemsTable->GetColumnString(2);
            pList->AddListItem(m_pListItemsTable->GetInt(0), sText.c_str(), true);
            vkLog(L"AddListItem(%d, %s)", m_pListItemsTable->GetInt(0), sText.c_str());
        }
        m_pListItemsTable->ClearBulkQueryBuffers(false);
        n = ReconnectIfLost("ODBC", __LINE__);
        if (n == 1)
        {
            // The lists were complete, but some items are already attached to them, so the lists
            // are dropped and read again as well.
            fDropLists();
            continue;
        }

        // Label sets and labels: two ordered reads merged by (list, index).
        const std::wstring sSetOrder = tCols(m_pLabelSetsTable, {L"list_id", L"ls_index"});
        const std::wstring sLabelOrder = tCols(m_pLabelsTable, {L"list_id", L"ls_index", L"item_id"});
        bool bRestart = false;
        // The merge below needs both reads open at the same time. If the labels cannot be started
        // because the connection was lost, the loop begins again with the label sets, whose read
        // belonged to the lost connection.
        for (;;)
        {
            if (!StartReadOrReconnect(&tcODBC::m_pLabelSetsTable, sSetOrder, L"", "ODBC", __LINE__))
                return false;
            if (m_pLabelsTable && m_pLabelsTable->StartRead(sLabelOrder, L""))
                break;
            const int nLost = ReconnectIfLost("ODBC", __LINE__);
            if (nLost != 1)
            {
                // The label-set read is already open here and has to be closed before giving up.
                if (m_pLabelSetsTable)
                    m_pLabelSetsTable->ClearBulkQueryBuffers(true);
                return false;
            }
        }
        // bPending tells whether the labels table stands on a row that no label set has used yet.
        // While it is false, the current label row must not be read.
        bool bPending = m_pLabelsTable->SelectNext();
        if (!bPending)
        {
            m_pLabelsTable->ClearBulkQueryBuffers(true);
            // No first label may mean an empty table or a lost connection. This is settled before
            // the merge, so that a lost connection is not taken for a DTD without labels.
            if (ReconnectIfLost("ODBC", __LINE__) == 1)
            {
                fDropLists();
                continue;
            }
        }
        // Key of a row: (list, label-set index).
        auto fKeyLess = [](int nList1, int nSet1, int nList2, int nSet2) {
            // Compares the list first and the set index second, as both order clauses do: (3, 1)
            // comes before (3, 2), and (3, 2) before (4, 0). The merge works only while this
            // comparison and the two clauses agree.
            return nList1 < nList2 || (nList1 == nList2 && nSet1 < nSet2);
        };
        // Each label set takes the labels with its own key, and the label read moves forward only.
        // With sets (3, 0) and (3, 1) and labels (2, 5), (3, 0) and (3, 1), the first set passes
        // over (2, 5), takes (3, 0) and stops at (3, 1), which waits for the second set.
        while (m_pLabelSetsTable->SelectNext())
        {
            const int nSet = m_pLabelSetsTable->GetInt(0);
            const int nListID = m_pLabelSetsTable->GetInt(1);
            tcAttrList* pList = pDTD->FindListByID(static_cast<unsigned>(nListID));
            tcLabelSet* pSet = nullptr;
            // pSet stays null for a set without a list, but the row is still carried through the
            // merge so that its labels are consumed.
            if (!pList)
                fWarn(L"The label set \"" + m_pLabelSetsTable->GetColumnString(2) + L"\" names the list " +
                      std::to_wstring(nListID) + L", which does not exist; it is skipped.");
            else
            {
                pSet = new tcLabelSet;
                pSet->SetName(m_pLabelSetsTable->GetColumnString(2).c_str());
                pList->AddLabelSet(pSet);
            }
            // Labels of no label set sort before this one: passed over, so
            // that the following sets keep theirs.
            while (bPending && fKeyLess(m_pLabelsTable->GetInt(1), m_pLabelsTable->GetInt(0), nListID, nSet))
            {
                vkLog(L"A label of item %d names no label set (list %d, label set %d); it is skipped",
                      m_pLabelsTable->GetInt(2), m_pLabelsTable->GetInt(1), m_pLabelsTable->GetInt(0));
                bPending = m_pLabelsTable->SelectNext();
            }
            // Runs for a skipped set too. Its labels are read and dropped, which leaves the label
            // read in front of the next set's key.
            while (bPending && m_pLabelsTable->GetInt(1) == nListID && m_pLabelsTable->GetInt(0) == nSet)
            {
                if (pSet)
                    pSet->AddLabel(static_cast<unsigned>(m_pLabelsTable->GetInt(2)),
                                   m_pLabelsTable->GetColumnString(3).c_str());
                bPending = m_pLabelsTable->SelectNext();
            }
            // Labels arrive by item ID, while the list keeps its items in their stored order, so
            // the labels are moved to match. With items 9, 7, 8 and labels 7, 8, 9, step 0 swaps
            // positions 0 and 2 to give 9, 8, 7, and step 1 swaps positions 1 and 2 to give 9, 7,
            // 8.
            if (pSet)
                for (unsigned i = 0; i < pList->GetNumItems(); ++i)
                {
                    const int p = pSet->GetIndexFromID(pList->GetItemID(i));
                    // A negative index means the item has no label in this set; nothing is moved
                    // for it.
                    if (p != static_cast<int>(i) && p >= 0)
                        pSet->SwopLabels(static_cast<int>(i), p);
                }
        }
        m_pLabelSetsTable->ClearBulkQueryBuffers(false);
        m_pLabelsTable->ClearBulkQueryBuffers(true);
        // Both reads have ended by now, so one check covers them. A reconnect means that either
        // may have been cut short, and everything from the lists on is repeated.
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
            bRestart = true;
        if (bRestart)
        {
            fDropLists();
            continue;
        }
        break;
    }

    // Stages 4, 5 and 7: element types, attributes and relations.
    for (;;)
    {
        // A reconnect in any of the three stages of this loop comes back to this point, because
        // attributes and relations are attached to the element types and have to be built again
        // with them.
        if (!StartReadOrReconnect(&tcODBC::m_pElementsTable, tODBCColumn(m_pElementsTable, L"sortorder"), L"", "ODBC",
                                  __LINE__))
            return false;
        while (m_pElementsTable->SelectNext())
        {
            tcElement* pElement = new tcElement(pDTD);
            const unsigned nID = static_cast<unsigned>(m_pElementsTable->GetInt(0));
            pElement->SetID(nID);
            pElement->SetClass(m_pElementsTable->GetInt(1));
            pElement->SetName(m_pElementsTable->GetColumnString(2).c_str());
            pElement->SetFlags(static_cast<unsigned>(m_pElementsTable->GetInt(3)));
            pDTD->AddElement(pElement);
            nMaxID = std::max(nMaxID, nID);
            vkLog(L"AddElement(%d, %d, %s, %d)", static_cast<int>(nID), pElement->GetClass(),
                  pElement->GetName() ? pElement->GetName() : L"", static_cast<int>(pElement->GetFlags()));
        }
        m_pElementsTable->ClearBulkQueryBuffers(false);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
        {
            fDropElements();
            continue;
        }

        vkLog(L"Attributes");
        // Cleared on each pass, because aRepeated holds pointers to attributes of element types
        // that a restart has deleted. Old IDs left in aSeenIDs would also make every attribute
        // checked for repeats look repeated.
        aSeenIDs.clear();
        aRepeated.clear();
        if (!StartReadOrReconnect(&tcODBC::m_pAttributesTable, tODBCColumn(m_pAttributesTable, L"sortorder"), L"", "ODBC",
                                  __LINE__))
            return false;
        while (m_pAttributesTable->SelectNext())
        {
            const int nElementID = m_pAttributesTable->GetInt(1);
            const unsigned nID = static_cast<unsigned>(m_pAttributesTable->GetInt(0));
            // An attribute is built for its element type, so one whose element type is missing
            // cannot be placed and is skipped with a warning.
            tcElement* pElement = pDTD->GetElementByID(static_cast<unsigned>(nElementID));
            if (!pElement)
            {
                fWarn(L"The attribute " + std::to_wstring(nID) + L" names the element type " +
                      std::to_wstring(nElementID) + L", which does not exist; the attribute is skipped.");
                continue;
            }
            tcAttribute* pAttr = new tcAttribute(pElement);
            pAttr->SetID(nID);
            pAttr->SetName(m_pAttributesTable->GetColumnString(2).c_str());
            pAttr->SetType(static_cast<teType>(m_pAttributesTable->GetInt(3)));
            pAttr->SetDefaultType(static_cast<teDefaultType>(m_pAttributesTable->GetInt(4)));
            pAttr->SetDefault(m_pAttributesTable->GetColumnString(5).c_str());
            // The lists are complete by now. An ID that matches none of them gives null, and the
            // attribute is then set to no list, without a warning.
            pAttr->SetList(pDTD->FindListByID(static_cast<unsigned>(m_pAttributesTable->GetInt(6))));
            pAttr->SetFlags(static_cast<unsigned>(m_pAttributesTable->GetInt(7)));
            pElement->AddAttribute(pAttr);
            nMaxID = std::max(nMaxID, nID);
            // Repeats are looked for among IDs from 10000 on; a repeated lower ID is loaded
            // without comment. The first attribute with an ID goes into aSeenIDs and each further
            // one into aRepeated, so three attributes with the ID 10005 give two warnings. A
            // repeated attribute stays in the DTD.
            if (nID >= 10000)
            {
                if (std::find(aSeenIDs.begin(), aSeenIDs.end(), nID) != aSeenIDs.end())
                    aRepeated.push_back(pAttr);
                else
                    aSeenIDs.push_back(nID);
            }
            vkLog(L"AddAttribute(%s: %d, %s)", pElement->GetName() ? pElement->GetName() : L"",
                  static_cast<int>(nID), pAttr->GetName() ? pAttr->GetName() : L"");
        }
        m_pAttributesTable->ClearBulkQueryBuffers(false);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
        {
            fDropElements();
            continue;
        }

        // Possible only now that element types and attributes are both read in full. With element
        // types up to 12 and attributes up to 10040, the next ID is 10041.
        pDTD->SetNextTypeID(nMaxID + 1);
        // The warnings wait until the attribute read is known to be complete, so repeating that
        // read does not report an attribute twice.
        for (tcAttribute* p : aRepeated)
        {
            wchar_t s[64];
            swprintf(s, 64, L"%d", static_cast<int>(p->GetID()));
            AddLoadError(std::wstring(L"WARNING: Non-unique attribute ID (") + s + L") for attribute " +
                         (p->GetName() ? p->GetName() : L"") + L".");
        }

        // Relations come after all element types, since a row may name a child that is sorted
        // behind its parent.
        if (!StartReadOrReconnect(&tcODBC::m_pRelationsTable, tODBCColumn(m_pRelationsTable, L"sortorder"), L"", "ODBC",
                                  __LINE__))
            return false;
        while (m_pRelationsTable->SelectNext())
        {
            const int nElementID = m_pRelationsTable->GetInt(0);
            tcElement* pElement = pDTD->GetElementByID(static_cast<unsigned>(nElementID));
            if (!pElement)
            {
                fWarn(L"A child relation names the element type " + std::to_wstring(nElementID) +
                      L", which does not exist; it is skipped.");
                continue;
            }
            tcElement* pChild = pDTD->GetElementByID(static_cast<unsigned>(m_pRelationsTable->GetInt(1)));
            // A missing child is passed over without a warning, unlike a missing parent above.
            if (pChild)
                pElement->AddChildElement(pChild, static_cast<teChildRelationConstraint>(m_pRelationsTable->GetInt(2)),
                                          m_pRelationsTable->GetInt(3));
        }
        m_pRelationsTable->ClearBulkQueryBuffers(false);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
        {
            fDropElements();
            continue;
        }
        break;
    }

    // Stage 8: entities, appended as stored (a repeated name stays).
    for (;;)
    {
        // Emptied at the top of each pass, the first included. That is why a reconnect further
        // down needs nothing but a jump back to the start.
        while (pDTD->GetNumEntities() > 0)
            pDTD->DeleteEntity(0);
        if (!StartReadOrReconnect(&tcODBC::m_pEntitiesTable, tODBCColumn(m_pEntitiesTable, L"sortorder"), L"", "ODBC",
                                  __LINE__))
            return false;
        while (m_pEntitiesTable->SelectNext())
        {
            tcEntity* pEntity = new tcEntity(pDTD);
            pEntity->SetEntity(m_pEntitiesTable->GetColumnString(1).c_str());
            pEntity->SetValue(m_pEntitiesTable->GetColumnString(2).c_str());
            pDTD->AddEntityLoad(pEntity);
        }
        m_pEntitiesTable->ClearBulkQueryBuffers(false);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
            continue;
        break;
    }
    return true;
}

// ==== styles =================================================================

namespace
{
// The column layout's properties, columns 3 to 44.
void tStyleFromColumns(tcStyle* p, tcDbTable* t)
{
    // Columns 0 to 2 are not properties: LoadStyles uses them to find the element type, the
    // attribute and the style set. The positions here are fixed, so a column inserted into the
    // table would shift everything behind it.
    p->sFont = t->GetColumnString(3);
    p->fSize = t->GetReal(4);
    p->nB = t->GetInt(5);
    p->nI = t->GetInt(6);
    p->nU = t->GetInt(7);
    p->nSup = t->GetInt(8);
    p->nSub = t->GetInt(9);
    // The stored names of these two columns are swapped against the
    // properties; older versions wrote them so.
    p->nC = t->GetInt(10);
    p->nSC = t->GetInt(11);
    p->sColourF = t->GetColumnString(12);
    p->sColourB = t->GetColumnString(13);
    p->sBeforeI = t->GetColumnString(14);
    p->sAfterI = t->GetColumnString(15);
    p->sBeforeO = t->GetColumnString(16);
    p->sAfterO = t->GetColumnString(17);
    p->sBeforeG = t->GetColumnString(18);
    p->sAfterG = t->GetColumnString(19);
    p->sBetween = t->GetColumnString(20);
    p->bParagraph = t->GetInt(21) != 0;
    p->eAlignment = t->GetInt(22);
    p->fIndentNested = t->GetReal(23);
    p->fIndent = t->GetReal(24);
    p->fIndentL = t->GetReal(25);
    p->fIndentR = t->GetReal(26);
    p->fSpaceA = t->GetReal(27);
    p->fSpaceB = t->GetReal(28);
    // Four borders of four columns each follow from column 29: BorderT has 29 to 32, BorderB 33 to
    // 36, BorderL 37 to 40 and BorderR 41 to 44. For i = 2 the first column is 29 + 4 * 2 = 37.
    // The order of this array must therefore stay that of the columns.
    tcBorder* aBorders[] = {&p->BorderT, &p->BorderB, &p->BorderL, &p->BorderR};
    for (int i = 0; i < 4; ++i)
    {
        const int c = 29 + 4 * i;
        aBorders[i]->SetWidth(t->GetReal(c));
        aBorders[i]->SetColour(t->GetColumnString(c + 1).c_str());
        aBorders[i]->SetBorderStyle(t->GetInt(c + 2));
        aBorders[i]->SetPadding(t->GetReal(c + 3));
    }
}
}

// Reads the style sets and then the tables that refer to them by number. The DTD has to be loaded
// first, as element types, attributes and lists are looked up in it by ID. Styles must come before
// auto-numbering, which is attached to attribute styles already present. With bAllowReconnect
// false, a lost connection ends the load with false and leaves the reconnect to others.
bool tcODBC::LoadStyles(bool bAllowReconnect)
{
    tcDebugInfo di("LoadStyles");
    tcDocument* pDoc = GetDoc();
    tcDTD* pDTD = pDoc->GetDTD();
    // Chooses between two table layouts: all properties as one text in column 3, or one property
    // per column.
    const bool bCSV = tSchemaUsesLayoutB(m_fSchemaVersion);
    // A failed start: reconnect (when allowed) and start again.
    auto fStart = [&](tcDbTable* tcODBC::*pTable, const std::wstring& sOrder) {
        if (bAllowReconnect)
            return StartReadOrReconnect(pTable, sOrder, L"", "ODBC", __LINE__);
        // Without leave to reconnect there is one try, and a missing table counts as a failed
        // start.
        return (this->*pTable) && (this->*pTable)->StartRead(sOrder, L"");
    };
    // A reload puts the sets behind the ones in use, from nBase on.
    const int nBase = m_nStyleSetBase;
    // After a stage's rows: STAGE_DONE go on, STAGE_RESTART start again,
    // STAGE_FAILED give up.
    auto fAfterRows = [&]() {
        if (!ConnectionLost())
            return STAGE_DONE;
        if (!bAllowReconnect)
            return STAGE_FAILED;
        if (!ODBC_HANDLE_RECONNECT(this))
            return STAGE_DONE;
        // Always deletes at nBase, since the later sets move down: with nBase 2 and five sets,
        // index 2 is deleted three times. The sets below nBase are in use and stay.
        while (pDoc->GetNumStyleSets() > nBase)
            pDoc->DeleteStyleSet(nBase);
        return STAGE_RESTART;
    };
    auto fSet = [pDoc, nBase](int n) {
        // Rows name a set by its position among the stored ones, counted from 0. With nBase 2, the
        // stored number 1 means index 3 of the document. A number outside the loaded sets gives
        // null, and the callers skip the row.
        return n >= 0 && n + nBase < pDoc->GetNumStyleSets() ? pDoc->GetStyleSet(n + nBase) : nullptr;
    };

    // A restart at any stage returns to the style sets, because everything read later is attached
    // to them.
    for (;;)
    {
        // 1. Style sets, 2. the default set.
        if (!fStart(&tcODBC::m_pStyleSetsTable, tODBCColumn(m_pStyleSetsTable, L"id")))
            return false;
        while (m_pStyleSetsTable->SelectNext())
        {
            tcStyles* pStyles = new tcStyles(m_pStyleSetsTable->GetColumnString(1).c_str());
            pDoc->AddStyleSet(pStyles);
            Evt_StyleSetAdded.Trigger(this, pStyles);
        }
        m_pStyleSetsTable->ClearBulkQueryBuffers(true);
        teStage e = fAfterRows();
        if (e == STAGE_FAILED)
            return false;
        if (e == STAGE_RESTART)
            continue;
        // Compared with nBase and not with 0, so that sets already in use do not hide an empty
        // table. The default set then answers to the stored number 0.
        if (pDoc->GetNumStyleSets() == nBase)
            pDoc->AddStyleSet(new tcStyles(L"Default styles"));

        // 3. Styles.
        if (!fStart(&tcODBC::m_pStylesTable, L""))
            return false;
        while (m_pStylesTable->SelectNext())
        {
            tcStyles* pStyles = fSet(m_pStylesTable->GetInt(2));
            tcElement* pElement = pDTD->GetElementByID(static_cast<unsigned>(m_pStylesTable->GetInt(0)));
            // Rows naming a set or element type that does not exist are skipped without a message.
            if (!pStyles || !pElement)
                continue;
            const int nAttr = m_pStylesTable->GetInt(1);
            tcStyle* pStyle = nullptr;
            // Attribute ID 0 marks the style of the element type itself; any other value names one
            // of its attributes.
            if (nAttr != 0)
            {
                tcAttribute* pAttr = pElement->FindAttributeByID(static_cast<unsigned>(nAttr));
                if (!pAttr)
                    continue;
                tcStyleAttribute* p = pStyles->FindAttributeStyle(pElement, pAttr);
                // A style that is already there is filled again instead of added a second time, so
                // a pair of element type and attribute keeps one style even if two rows name it.
                if (!p)
                {
                    p = new tcStyleAttribute;
                    p->pElement = pElement;
                    p->pAttribute = pAttr;
                    pStyles->AddStyle(p);
                }
                pStyle = p;
            }
            else
            {
                tcStyleElement* p = pStyles->FindElementStyle(pElement);
                if (!p)
                {
                    p = new tcStyleElement;
                    p->pElement = pElement;
                    pStyles->AddStyle(p);
                }
                pStyle = p;
            }
            if (bCSV)
                pStyle->SetStyleFromCSVString(m_pStylesTable->GetColumnString(3));
            else
                tStyleFromColumns(pStyle, m_pStylesTable);
        }
        m_pStylesTable->ClearBulkQueryBuffers(true);
        e = fAfterRows();
        if (e == STAGE_FAILED)
            return false;
        if (e == STAGE_RESTART)
            continue;

        // 4. Output order.
        if (!fStart(&tcODBC::m_pStylesOrderTable, tODBCColumn(m_pStylesOrderTable, L"sortorder")))
            return false;
        while (m_pStylesOrderTable->SelectNext())
        {
            tcStyles* pStyles = fSet(m_pStylesOrderTable->GetInt(0));
            tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
            tcElement* pOwner = pDTD->GetElementByID(static_cast<unsigned>(m_pStylesOrderTable->GetInt(1)));
            if (!pOrder || !pOwner)
                continue;
            const unsigned nItem = static_cast<unsigned>(m_pStylesOrderTable->GetInt(3));
            const bool bVisible = m_pStylesOrderTable->GetInt(4) != 0;
            // Column 2 tells what the row places in the owner's order: 0 a child element type, 1
            // an attribute of the owner, 2 its PCDATA. Column 3 holds the ID for the first two and
            // is not used for PCDATA. Rows of another kind, or with an ID that is not found, add
            // nothing.
            switch (m_pStylesOrderTable->GetInt(2))
            {
            case 0:
                if (tcElement* pChild = pDTD->GetElementByID(nItem))
                    pOrder->AddElementOrderChild(pOwner, pChild, bVisible);
                break;
            case 1:
                if (tcAttribute* pAttr = pOwner->FindAttributeByID(nItem))
                    pOrder->AddElementOrderAttribute(pOwner, pAttr, bVisible);
                break;
            case 2:
                pOrder->AddElementOrderPCDATA(pOwner, bVisible);
                break;
            default:
                break;
            }
        }
        m_pStylesOrderTable->ClearBulkQueryBuffers(true);
        e = fAfterRows();
        if (e == STAGE_FAILED)
            return false;
        if (e == STAGE_RESTART)
            continue;

        // 5. Masks, 6. the masks block.
        if (!fStart(&tcODBC::m_pStylesMasksTable, L""))
            return false;
        while (m_pStylesMasksTable->SelectNext())
        {
            tcStyles* pStyles = fSet(m_pStylesMasksTable->GetInt(0));
            tcMasks* pMasks = pStyles ? pStyles->GetMasks() : nullptr;
            tcAttrList* pList = pDTD->FindListByID(static_cast<unsigned>(m_pStylesMasksTable->GetInt(1)));
            // A mask needs both its style set and the list it applies to. This is tested before
            // the mask is created, so a skipped row leaves nothing behind.
            if (!pMasks || !pList)
                continue;
            tcMask* pMask = new tcMask;
            pMask->m_pList = pList;
            for (int n : tStringToIntList(m_pStylesMasksTable->GetColumnString(3)))
                pMask->m_aItems.push_back(n);
            pMasks->AddMask(pMask);
        }
        m_pStylesMasksTable->ClearBulkQueryBuffers(true);
        e = fAfterRows();
        if (e == STAGE_FAILED)
            return false;
        if (e == STAGE_RESTART)
            continue;
        // Writes the masks just loaded into memory and sets the result as the document's masks
        // block, the one LoadPlugins leaves out. Skipped without a connection, as the mask rows
        // may then be incomplete.
        if (!ConnectionLost())
        {
            wxMemoryOutputStream out;
            SaveBlock_Masks(&out, pDoc);
            const size_t nSize = out.GetSize();
            std::vector<unsigned char> aBytes(nSize);
            // With nothing written, the copy is left out and the block is set with null and a size
            // of 0.
            if (nSize)
                out.CopyTo(aBytes.data(), nSize);
            pDoc->SetBlock(g_MasksBlockGUID, 0, g_sMasksBlockName, aBytes.empty() ? nullptr : aBytes.data(),
                           static_cast<unsigned>(nSize));
        }

        // 7. Auto-numbering.
        if (!fStart(&tcODBC::m_pStylesAutoNumberTable, L""))
            return false;
        while (m_pStylesAutoNumberTable->SelectNext())
        {
            tcDbTable* t = m_pStylesAutoNumberTable;
            tcStyles* pStyles = fSet(t->GetInt(0));
            tcElement* pElement = pDTD->GetElementByID(static_cast<unsigned>(t->GetInt(2)));
            // The attribute is searched for within its element type, so a missing element type
            // makes pAttr null as well, and one test below covers both.
            tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(static_cast<unsigned>(t->GetInt(1))) : nullptr;
            if (!pStyles || !pAttr)
            {
                vkLog(L"An auto-numbering row names style set %d, element type %d and attribute %d, which do not "
                      L"all exist; it is skipped",
                      t->GetInt(0), t->GetInt(2), t->GetInt(1));
                continue;
            }
            tcStyleAttribute* pStyle = pStyles->FindAttributeStyle(pElement, pAttr);
            // Auto-numbering has nowhere to go without the attribute style from the styles stage.
            // Unlike a row with unknown IDs, this ends the whole load; the read is closed first.
            if (!pStyle)
            {
                t->ClearBulkQueryBuffers(true);
                return false;
            }
            tcAutoNumber a;
            a.eStyle = t->GetInt(6);
            a.bAlways = t->GetInt(3) != 0;
            a.bBreadth = t->GetInt(4) != 0;
            a.bDepth = t->GetInt(5) != 0;
            // Each row appends one entry, so several rows for the same attribute add up.
            pStyle->aAutoNumber.push_back(a);
        }
        m_pStylesAutoNumberTable->ClearBulkQueryBuffers(true);
        e = fAfterRows();
        if (e == STAGE_FAILED)
            return false;
        if (e == STAGE_RESTART)
            continue;
        return true;
    }
}
