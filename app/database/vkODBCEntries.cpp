// Cross-reference types, check-outs, entries loaded on demand from the tree
// table, and restoring an entry from the database.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "services/vkRelatedEntries.h"
#include "services/vkFrameFace.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>

#include <unordered_map>

namespace
{
const wchar_t* const LIST_SEPARATOR = L"&___kelvonilex__list__separator___;";

// Reads a number from data text. The text must consist of digits only, without a sign or a space,
// and its value must fit 64 bits. "123" gives (1*10+2)*10+3 = 123; a null or empty text gives 0.
int64_t tDigits(const wchar_t* s)
{
    int64_t n = 0;
    if (s)
        for (; *s; ++s)
            n = n * 10 + (*s - L'0');
    return n;
}

tcEntry* tFindEntryInSections(tcDocument* pDoc, unsigned nID)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    for (int i = 0; pRoot && i < pRoot->GetNumSections(); ++i)
        if (auto* pSection = dynamic_cast<tcLanguage*>(pRoot->GetSection(i)))
            if (tcEntry* p = pSection->FindEntryByID(nID))
                return p;
    return nullptr;
}

// The program ends after a failed cache write: the backup and an error
// report first.
void tStopAfterCacheFailure(const char* sWhat, const char* sFile, int nLine, const wchar_t* sMessage)
{
    // ExitMainLoop only asks the event loop to end, so control comes back and the caller must
    // still return false. The message is shown first; the backup is made only if there is a frame.
    vkLog(L"%S failed [%S] [%d], saving automatic backup and terminating.", sWhat, sFile, nLine);
    tPromptMessageBox(sMessage, L"Error", wxOK | wxICON_ERROR, wxOK);
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->CreateAutoBackup();
    vkSaveErrorLog(nullptr, L"ODBC", nullptr);
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

// Holds back the node events while ProcessLoad builds nodes. The destructor allows them again, so
// each return path of ProcessLoad restores them. Copying is deleted, because a copy would allow
// them a second time.
class tcProcLoadEvents
{
public:
    tcProcLoadEvents()
    {
        Evt_NodeModified.Suppress();
        Evt_NodeInserted.Suppress();
    }
    void SuppressAttributes()
    {
        Evt_AttributeModified.Suppress();
        m_bAttributes = true;
    }
    ~tcProcLoadEvents()
    {
        if (m_bAttributes)
            Evt_AttributeModified.Allow();
        Evt_NodeInserted.Allow();
        Evt_NodeModified.Allow();
    }
    tcProcLoadEvents(const tcProcLoadEvents&) = delete;
    tcProcLoadEvents& operator=(const tcProcLoadEvents&) = delete;

private:
    bool m_bAttributes = false;
};
}

// ==== cross-reference types ===================================================

bool tcODBC::LoadCrossRefs()
{
    // Fills the DTD with reference types, label sets and labels. After a reconnect only the
    // current stage is repeated: types already complete stay when the label sets have to be read
    // again.
    tcDebugInfo di("LoadCrossRefs");
    vkLog(L"=== Load cross-reference types");
    tcDTD* pDTD = GetDoc() ? GetDoc()->GetDTD() : nullptr;
    if (!pDTD)
        return false;
    // Stage 1: types; a lost connection drops what was read and starts again.
    for (;;)
    {
        bool bStarted = m_pRefTypesTable && m_pRefTypesTable->StartRead(tODBCColumn(m_pRefTypesTable, L"sortorder"), L"");
        if (bStarted)
        {
            while (m_pRefTypesTable->SelectNext())
                pDTD->AddCrossRefType(new tcRefType(m_pRefTypesTable->GetInt(0),
                                                    m_pRefTypesTable->GetColumnString(1).c_str()));
            m_pRefTypesTable->ClearBulkQueryBuffers(true);
        }
        if (!ConnectionLost())
        {
            if (!bStarted)
                return false;
            break;
        }
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
        while (pDTD->GetNumCrossRefTypes() > 0)
            pDTD->DeleteCrossRefType(pDTD->GetCrossRefTypeByIndex(0)->GetID());
    }
    // Stages 2 and 3: label sets, then their labels.
    for (;;)
    {
        // The order by id matters, because labels name their set by its position in the DTD: the
        // first set read is 0, the second is 1.
        bool bStarted = m_pRefLabelSetsTable &&
                        m_pRefLabelSetsTable->StartRead(tODBCColumn(m_pRefLabelSetsTable, L"id"), L"");
        if (bStarted)
        {
            while (m_pRefLabelSetsTable->SelectNext())
            {
                auto* pSet = new tcRefLabelSet();
                pSet->SetName(m_pRefLabelSetsTable->GetColumnString(1).c_str());
                pDTD->AddRefLabelSet(pSet);
            }
            m_pRefLabelSetsTable->ClearBulkQueryBuffers(true);
        }
        bool bLost = ConnectionLost();
        if (!bStarted && !bLost)
            return false;
        if (!bLost)
        {
            // The labels' read is started again on its own after a reconnect.
            for (;;)
            {
                // No label has been added when this read fails to start, so the sets can stay and
                // only the read is repeated. A loss between rows is found after the loop and takes
                // the longer way: all sets are deleted and read again with their labels.
                bStarted = m_pRefLabelsTable && m_pRefLabelsTable->StartRead(L"", L"");
                if (bStarted)
                    break;
                if (!ConnectionLost())
                    return false;
                if (!ODBC_HANDLE_RECONNECT(this))
                    return false;
            }
            while (m_pRefLabelsTable->SelectNext())
            {
                const int nSet = m_pRefLabelsTable->GetInt(0);
                if (nSet < 0 || nSet >= static_cast<int>(pDTD->GetNumRefLabelSets()))
                {
                    vkLogVisibleWarning(L"A reference label names the label set %d, which does not exist - discarded",
                                        nSet);
                    continue;
                }
                pDTD->GetRefLabelSet(nSet)->AddLabel(m_pRefLabelsTable->GetInt(1),
                                                     m_pRefLabelsTable->GetColumnString(2).c_str(),
                                                     m_pRefLabelsTable->GetColumnString(3).c_str());
            }
            m_pRefLabelsTable->ClearBulkQueryBuffers(true);
            bLost = ConnectionLost();
        }
        if (!bLost)
            break;
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
        while (pDTD->GetNumRefLabelSets() > 0)
            pDTD->DeleteRefLabelSet(0);
    }
    return true;
}

// ==== check-outs ==============================================================

bool tcODBC::LoadCheckouts()
{
    // Loads the content of the user's checked-out entries and records them in m_mapCheckedOut. The
    // skeleton must exist, because the IDs are looked up under the root. AdoptUnknownCheckouts
    // stands outside the loop, so a reconnect does not repeat it.
    tcDebugInfo di("LoadCheckouts");
    vkLog(L"LoadCheckouts");
    tcDocument* pDoc = GetDoc();
    tcUser* pMe = pDoc ? pDoc->GetCurrentUser() : nullptr;
    const int nMe = pMe ? static_cast<int>(pMe->m_nID) : 0;
    (void)nMe;
    AdoptUnknownCheckouts();
    for (;;)
    {
        const std::wstring sWhere = OwnCheckoutsWhere();
        std::vector<unsigned> aIDs;
        std::vector<tcNode*> aLoad;
        bool bOK = m_pCheckoutsTable && m_pCheckoutsTable->StartRead(L"", sWhere);
        if (bOK)
        {
            tcNode* pRoot = pDoc->GetDictionary();
            while (m_pCheckoutsTable->SelectNext())
            {
                const unsigned nID = static_cast<unsigned>(m_pCheckoutsTable->GetInt(0));
                aIDs.push_back(nID);
                if (nID && pRoot)
                    if (tcNode* p = pRoot->FindDescendantByID(nID))
                        aLoad.push_back(p);
            }
            m_pCheckoutsTable->ClearBulkQueryBuffers(true);
            bool bCancelled = false, bInvalidated = false;
            bOK = LoadEntries(aLoad, false, nullptr, bCancelled, bInvalidated, true);
        }
        if (!bOK)
        {
            if (!ConnectionLost())
                return false;
            if (!ODBC_HANDLE_RECONNECT(this))
                return false;
            continue;
        }
        tcNode* pRoot = pDoc->GetDictionary();
        for (unsigned nID : aIDs)
        {
            // The nodes are looked up again by ID instead of being taken from aLoad, so that one
            // which left the tree during the load is reported and not recorded.
            tcEntry* pEntry = nID && pRoot ? dynamic_cast<tcEntry*>(pRoot->FindDescendantByID(nID)) : nullptr;
            if (!pEntry)
            {
                vkLogVisibleWarning(L"An entry you have checked out has been deleted by someone else. [%d]",
                                    static_cast<int>(nID));
                continue;
            }
            m_mapCheckedOut[nID] = pEntry;
            if (!MarkNodeAsNotLoaded(pEntry))
            {
                tStopAfterCacheFailure("MarkNodeAsNotLoaded", __FILE__, __LINE__,
                                       L"An error occurred attempting to write to the cache file, a corrupted cache "
                                       L"file can cause data loss.\nThe program will now save an automatic backup of "
                                       L"your work and close so that the corrupted cache file can be removed.\nPlease "
                                       L"contact support for further assistance.");
                return false;
            }
        }
        return true;
    }
}

// ==== entries by ID ==========================================================

tcEntry* tcODBC::FindSectionEntry(unsigned nID)
{
    // Finds an entry by a remembered place, its section and its position there, and checks the
    // place before using it. If it is wrong or missing, all sections are searched. The places only
    // save time; null means that no section holds the ID.
    tcDocument* pDoc = GetDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return nullptr;
    // Entries move when others are inserted or removed before them; after
    // a few places found wrong, all are taken again in one walk.
    if (m_mapEntryPlaces.empty() || m_nEntryPlaceMisses > 16)
    {
        // The walk runs on first use and again once more than 16 places have proved wrong: the
        // 17th miss still searches the sections, and the next call takes all places anew.
        m_mapEntryPlaces.clear();
        m_nEntryPlaceMisses = 0;
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
            if (auto* pSection = dynamic_cast<tcLanguage*>(pRoot->GetSection(i)))
            {
                const tcNodeChildren a = pSection->GetChildren();
                for (size_t k = 0; k < a.size(); ++k)
                    if (a[k] && a[k]->IsKindOfClass(NODE_ENTRY))
                        m_mapEntryPlaces.emplace(a[k]->GetID(), tsEntryPlace{pSection, k});
            }
    }
    auto it = m_mapEntryPlaces.find(nID);
    if (it != m_mapEntryPlaces.end())
    {
        // The section is compared, never followed, until it is known to
        // be one of the document's.
        const tsEntryPlace& e = it->second;
        for (int i = 0; i < pRoot->GetNumSections(); ++i)
            if (pRoot->GetSection(i) == e.pSection)
            {
                const tcNodeChildren a = pRoot->GetSection(i)->GetChildren();
                // Position, ID and kind are all tested because the children may have shifted since
                // the walk. If entry 7 was recorded at position 4 and another is inserted before
                // it, position 4 now holds a different ID and the search below takes over. The
                // kind test also makes the static_cast valid.
                if (e.nPos < a.size() && a[e.nPos] && a[e.nPos]->GetID() == nID && a[e.nPos]->IsKindOfClass(NODE_ENTRY))
                    return static_cast<tcEntry*>(a[e.nPos]);
                break;
            }
    }
    tcEntry* pEntry = tFindEntryInSections(pDoc, nID);
    // An entry that no section holds says nothing about the places.
    if (pEntry)
        ++m_nEntryPlaceMisses;
    return pEntry;
}

// ==== the on-demand query =====================================================

tsEntryQueryDialect tODBCEntryQueryDialect(const tcDbTable* pTree, const tcDbConnection* pDb)
{
    tsEntryQueryDialect d;
    if (!pTree)
        return d;
    d.nDbms = pTree->Dbms();
    d.bQuote = pTree->m_bQuoteIdentifiers;
    d.sCastPrefix = pTree->GetTextCastPrefix();
    d.sCastSuffix = pTree->GetTextCastSuffix();
    d.sTable = pTree->GetTableName();
    d.nServerMajor = pDb ? pDb->GetDbmsVersion().nMajor : 0;
    return d;
}

std::wstring tODBCEntryQuery(const tsEntryQueryDialect& d, unsigned nEntryID, bool bPresent,
                             const std::vector<unsigned>& aExclude)
{
    // Builds one query for the tree rows of an entry and of its neighbours: those it refers to and
    // those that refer to it. If 7 refers to 12 and 20 refers to 7, the inner SELECT gives 12, 20
    // and 7, and the outer one fetches the rows of all three. With bPresent the entry's own rows
    // are not asked for.
    auto col = [&](const wchar_t* s) { return d.bQuote ? L"\"" + std::wstring(s) + L"\"" : std::wstring(s); };
    const std::wstring& T = d.sTable;
    const std::wstring& P = d.sCastPrefix;
    const std::wstring& S = d.sCastSuffix;
    const std::wstring N = L"'" + std::to_wstring(nEntryID) + L"'";
    const bool bSqlServer = d.nDbms == DBMS_MS_SQL_SERVER;
    std::wstring sExclude, sExtra;
    if (bPresent)
    {
        // For the IDs 12 and 7 this gives AND entry_id NOT IN('12','7'), the last comma being
        // turned into the bracket. With an empty list the opening bracket is overwritten instead,
        // so the whole condition is cleared. It belongs to the second SELECT of the union only;
        // loaded entries that come through the first are skipped by ProcessLoad.
        sExclude = L"AND " + col(L"entry_id") + L" NOT IN(";
        for (unsigned n : aExclude)
            sExclude += L"'" + std::to_wstring(n) + L"',";
        sExclude.back() = L')';
        if (aExclude.empty())
            sExclude.clear();
    }
    else
        sExtra = L"or (" + col(L"entry_id") + L" = " + N + L")";
    // The row loop reads the columns by position, so the order node_id, entry_id, type_id, data,
    // sortorder is fixed. The table's own order must be the same, because the form with .* relies
    // on it.
    std::wstring sColumns;
    if (bSqlServer || P.empty())
        sColumns = T + L".*";
    else
        sColumns = T + L".\"node_id\"," + T + L".\"entry_id\"," + T + L".\"type_id\"," + P + T + L".\"data\"" + S + L"," +
                   T + L".\"sortorder\"";
    // Selects the rows that hold a reference to an entry. Rows of type -1 hold the ID of a sense,
    // and without this test a sense 7 would be taken for the entry 7.
    const std::wstring sCond = col(L"sortorder") + L" > 0 and " + col(L"type_id") + L" != -1";
    // PostgreSQL indexes the long data text only in this form.
    const std::wstring sData = d.nDbms == DBMS_POSTGRES ? L"substr(" + col(L"data") + L",1,500)"
                               : bSqlServer             ? col(L"data")
                                                        : P + col(L"data") + S;
    // The first SELECT turns data values into entry IDs, which is why data is renamed to entry_id;
    // the second finds the entries whose references hold this ID. Where there is a cast, both
    // columns get it, so that the union joins values of one type.
    std::wstring sSub = L"(SELECT " + P + col(L"data") + S + L" AS " + col(L"entry_id") + L" FROM " + T + L" WHERE (" +
                        col(L"entry_id") + L" = " + N + L" and " + sCond + L") union SELECT " + P +
                        col(L"entry_id") + S + L" FROM " + T + L" WHERE ((" + sCond + L" and " +
                        sData + L" = " + N + L") " + sExtra + L")" +
                        sExclude + L")";
    // ProcessLoad depends on this order: the rows of one entry must follow each other, siblings
    // must come by sort order, and a sense must come after its entry reference.
    std::wstring s = L"SELECT DISTINCT " + sColumns + L" from " + T + L", " + sSub + L" temp WHERE " + T + L"." +
                     col(L"entry_id") + L" = temp." + col(L"entry_id") + L" ORDER BY " + T + L"." + col(L"entry_id") +
                     L"," + T + L"." + col(L"node_id") + L"," + T + L"." + col(L"sortorder");
    if (bSqlServer && d.nServerMajor < 9)
    {
        // In SQL Server a column of the type text can neither go into DISTINCT nor be compared
        // with =. The union already gives each ID once, so no row is doubled without DISTINCT, and
        // LIKE on digits without wildcards works as equality.
        const size_t n = s.find(L" DISTINCT");
        if (n != std::wstring::npos)
            s.erase(n, 9);
        for (size_t i = 0; (i = s.find(L" = ", i)) != std::wstring::npos; i += 6)
            s.replace(i, 3, L" LIKE ");
    }
    return s;
}

bool tcODBC::LoadEntry(tcNode* pEntry, bool& bInvalidated, bool bCheckUpToDate)
{
    return LoadEntriesByQuery(pEntry, bInvalidated, false, bCheckUpToDate);
}

bool tcODBC::LoadEntriesByQuery(tcNode* pNode, bool& bInvalidated, bool bForce, bool bCheckUpToDate)
{
    // Brings the content of an entry and its neighbours into memory. The checks of the document
    // and the check-outs come first, even for an entry already loaded; then comes the query, and
    // ProcessLoad builds the nodes. True can also mean that nothing had to be read, and it can
    // come with bInvalidated set, so the caller must look at both.
    tcDebugInfo di("LE");
    if (!m_pDb)
        return false;
    bInvalidated = false;
    if (!pNode)
        return false;
    // Each pass is one attempt; a lost connection that comes back starts
    // the next.
    for (;;)
    {
        // ConnectionLost is asked first, so a failure on a working connection goes to the caller
        // and does not start a reconnect.
        auto retry = [&]() { return ConnectionLost() && ODBC_HANDLE_RECONNECT(this); };
        if (bCheckUpToDate && (!m_pDocCheckTimer || m_pDocCheckTimer->Time() > m_nLoadCheckInterval))
        {
            if (!CheckDocUpToDate(pNode, bInvalidated))
            {
                if (retry())
                    continue;
                return false;
            }
            delete m_pDocCheckTimer;
            m_pDocCheckTimer = new wxStopWatch();
        }
        if (bInvalidated)
            return false;
        if (m_bCheckoutStatusesStale)
        {
            if (!UpdateDocCheckoutStatuses() && retry())
                continue;
            delete m_pCheckoutStatusTimer;
            m_pCheckoutStatusTimer = new wxStopWatch();
        }
        auto* pEntry = dynamic_cast<tcEntry*>(pNode);
        if (pEntry && pEntry->IsNew())
            return true;
        if (g_pIndexByAttribute)
        {
            vkLog(L"Index by mode enabled, doing LoadAll instead...");
            bool bCancelled = false;
            return LoadAll(nullptr, false, pNode, bCancelled, bInvalidated) && !bInvalidated;
        }
        const unsigned nID = pNode->GetID();
        // An entry in either map is already in memory, and reading it again would replace its
        // content. bForce passes this test, which Restore needs for a checked-out entry.
        if (!m_bAlwaysReloadEntries && !bForce && (m_mapLoadedEntries.count(nID) || m_mapCheckedOut.count(nID)))
            return true;
        std::vector<unsigned> aExclude;
        // With m_bAlwaysReloadEntries a loaded entry gives true, and only further neighbours are
        // asked for. Restore takes the entry out of the loaded map and forces the load, so the
        // value is false and the entry's own rows are fetched.
        const bool bPresent = m_mapLoadedEntries.count(nID) || (!bForce && m_mapCheckedOut.count(nID));
        if (bPresent)
        {
            vkLog(L"Get related references");
            std::vector<tcEntry*> aReferenced, aReferring;
            if (pEntry)
                tGetRelatedReferences(pEntry, aReferenced, aReferring);
            vkLog(L"Done Get related references");
            for (tcEntry* p : aReferring)
                aExclude.push_back(p->GetID());
            for (tcEntry* p : aReferenced)
                aExclude.push_back(p->GetID());
            aExclude.push_back(nID);
        }
        const std::wstring sSQL =
            tODBCEntryQuery(tODBCEntryQueryDialect(m_pTreeTable, m_pDb), nID, bPresent, aExclude);
        if (!m_pTreeTable || !m_pTreeTable->StartSQLRead(sSQL))
        {
            if (retry())
                continue;
            tPromptMessageBox(
                L"Failed to retrieve entry information from database.\n Please ensure with your database administrator "
                L"that the database is functioning correctly.\nIf this problem is persistent then it could be the result "
                L"of an unsupported database configuration, or a migration to a newer DBMS that has been performed via "
                L"a database dump instead of via a saved .wqdict file.\nPlease contact Kelvora support for further "
                L"information.",
                L"Error", wxOK | wxICON_ERROR, wxOK);
            return false;
        }
        // All rows are copied before any node is touched. A connection lost while reading thus
        // costs only this list, and the read of the table is over before ProcessLoad may call
        // CheckDocUpToDate.
        std::vector<tsTreeRow> aRows;
        aRows.reserve(64);
        while (m_pTreeTable->SelectNext())
        {
            tsTreeRow r;
            r.nNodeID = m_pTreeTable->GetInt(0);
            const void* pEntryID = m_pTreeTable->GetField(1);
            r.nEntryID = pEntryID ? tWideDigitsToInt(static_cast<const char16_t*>(pEntryID)) : 0;
            r.nTypeID = m_pTreeTable->GetInt(2);
            r.sData.reset(m_pTreeTable->GetColumnStringCopy(3));
            r.nSortOrder = m_pTreeTable->GetInt(4);
            aRows.push_back(std::move(r));
        }
        m_pTreeTable->ClearBulkQueryBuffers(true);
        if (ConnectionLost())
        {
            if (retry())
                continue;
            return false;
        }
        if (!ProcessLoad(bInvalidated, bForce, pNode, aRows))
        {
            if (retry())
                continue;
            return false;
        }
        if (bInvalidated)
        {
            // A flag of its own, so that this second check cannot reset bInvalidated, which the
            // caller still has to see.
            bool bOwn = false;
            if (!CheckDocUpToDate(pNode, bOwn))
            {
                if (retry())
                    continue;
                return false;
            }
        }
        return true;
    }
}

// ==== rows into nodes =========================================================

bool tcODBC::ProcessLoad(bool& bInvalidated, bool bForce, tcNode* pNode, std::vector<tsTreeRow>& aRows)
{
    // Turns the rows into nodes in passes, since a row can name a node that comes later: all nodes
    // are made, then attached, then given attributes and references. sortorder tells the kind of
    // row: 0 is an attribute of node_id, a positive value a reference, a negative one a child of
    // node_id. Existing content of an entry is cleared at its first row, so the rows replace it.
    wxStopWatch watch;
    vkLog(L"<%s>", L"ProcLoad");
    bInvalidated = false;
    tcDocument* pDoc = GetDoc();
    tcProcLoadEvents events;

    struct tsNewNode
    {
        tcEntry* pEntry;
        tcNode* pNode;
        int64_t nParentID;
    };
    struct tsAttrRow
    {
        tcEntry* pEntry;
        int64_t nNodeID;
        int64_t nAttrID;
        std::unique_ptr<wchar_t[]> sData;
    };
    struct tsRefRow
    {
        unsigned nEntryID;
        int64_t nNodeID;
        int64_t nValue;
        int64_t nType;
    };
    // Maps IDs to nodes for entries and elements alike, so one number must not stand for both.
    // Pass 2 also stores null for a parent it could not find, and later passes must therefore test
    // the pointer and not only the iterator.
    std::unordered_map<int64_t, tcNode*> mapID;
    mapID.reserve(aRows.size() + 16);
    std::vector<tsNewNode> aNodes;
    std::vector<tsAttrRow> aAttrs;
    std::vector<tsRefRow> aRefs;
    // Collected here and marked as loaded only after the last pass, so that an entry does not
    // count as loaded while it is half built.
    std::vector<tcEntry*> aTouched;
    int64_t nLastEntry = -1;
    tcEntry* pCurrent = nullptr;

    // Pass 1: every node is made before any is attached.
    for (tsTreeRow& row : aRows)
    {
        const unsigned nEntryID = static_cast<unsigned>(row.nEntryID);
        if (nEntryID != nLastEntry || !pCurrent)
        {
            // Content in memory goes before the database here: rewriting a checked-out entry would
            // lose unsaved changes. A forced load lifts this for check-outs only, which is why
            // Restore first removes the entry from the loaded map.
            if (m_mapLoadedEntries.count(nEntryID) || (!bForce && m_mapCheckedOut.count(nEntryID)))
                continue;
            tcEntry* pEntry = nullptr;
            auto it = mapID.find(nEntryID);
            if (it != mapID.end())
                pEntry = dynamic_cast<tcEntry*>(it->second);
            if (!pEntry && !m_mapEntryByID.empty())
            {
                auto jt = m_mapEntryByID.find(nEntryID);
                if (jt != m_mapEntryByID.end())
                    pEntry = dynamic_cast<tcEntry*>(jt->second);
            }
            if (!pEntry)
                pEntry = FindSectionEntry(nEntryID);
            if (pEntry)
                mapID[nEntryID] = pEntry;
            else
            {
                vkLog(L"ProcessLoad: %s", L"Entry still NULL, make sure it is not a referenced entry that we have deleted");
                vkLog(L"ProcessLoad: %s [%d]", L"m_pDoc->m_apDeleted.size()", static_cast<int>(pDoc->GetDeleted().size()));
                bool bDeleted = false;
                // The database can still have the rows of an entry that was deleted in memory, for
                // example as a neighbour of the one being loaded. Such rows are skipped.
                for (tcNode* p : pDoc->GetDeleted())
                    if (p && p->GetID() == nEntryID)
                        bDeleted = true;
                if (bDeleted)
                {
                    vkLog(L"ProcessLoad: %s", L"Entry deleted, skipping");
                    continue;
                }
                vkLog(L"ProcessLoad: %s", L"CheckDocUptodate  <---- Warning this should not happen");
                // An ID that is neither in the sections nor deleted suggests a skeleton older than
                // the database, so the document is checked and the sections are searched once
                // more. If the entry is still missing, its rows are skipped and the others are
                // loaded.
                if (!CheckDocUpToDate(pNode, bInvalidated))
                    return false;
                if (bInvalidated)
                    vkLog(L"ProcessLoad: %s", L"CheckDocUptodate, node invalidated");
                pEntry = FindSectionEntry(nEntryID);
                if (!pEntry)
                {
                    vkLog(L"Node Does not exist aborting... [%d]", static_cast<int>(nEntryID));
                    vkLogVisibleWarning(L"Error - Encountered non-existent entry during load, this could indicate a "
                                        L"severe problem, please close the database, do 'Tools/Reset cache', and log "
                                        L"back in before doing any further work. If the problem persists please "
                                        L"contact support [%d]",
                                        static_cast<int>(nEntryID));
                    continue;
                }
            }
            if (nEntryID != nLastEntry)
            {
                ClearEntryContent(pEntry);
                aTouched.push_back(pEntry);
                nLastEntry = nEntryID;
            }
            pCurrent = pEntry;
        }
        tcEntry* pEntry = pCurrent;
        if (row.nSortOrder == 0)
            aAttrs.push_back({pEntry, row.nNodeID, row.nTypeID, std::move(row.sData)});
        else if (row.nSortOrder > 0)
        {
            aRefs.push_back({nEntryID, row.nNodeID, tDigits(row.sData.get()), row.nTypeID});
            row.sData.reset();
        }
        else
        {
            tcNode* pNew = nullptr;
            // The types 13, 14 and 15 are a text, an error node and a CDATA node; their data
            // column holds the content itself, or the digits of the error type. For elements it
            // holds the node's own ID. Only elements enter mapID here, so the other three do not
            // become parents.
            if (row.nTypeID == 15)
            {
                pNew = pDoc->AllocateCDataNode();
                if (auto* p = dynamic_cast<tcCDATA*>(pNew))
                    p->SetText(row.sData.get());
            }
            else if (row.nTypeID == 14)
            {
                pNew = pDoc->AllocateErrorNode();
                if (auto* p = dynamic_cast<tcErrorNode*>(pNew))
                    p->SetErrorType(static_cast<unsigned>(tDigits(row.sData.get())));
            }
            else if (row.nTypeID == 13)
                pNew = new tcText(row.sData.release());
            else
            {
                // An unknown type loses only this node. Its children then find no parent in pass 2
                // and are attached to the entry itself, and its attributes are reported and
                // dropped in pass 3.
                pNew = row.nTypeID > 0 ? pDoc->AllocateElementByID(static_cast<unsigned>(row.nTypeID), false, false)
                                       : nullptr;
                if (pNew)
                {
                    const int64_t nOwnID = tDigits(row.sData.get());
                    pNew->SetID(static_cast<unsigned>(nOwnID));
                    mapID[nOwnID] = pNew;
                }
                else
                    vkLogVisibleWarning(L"Node of unknown element type %d found on entry - discarded [%s] [%d]",
                                        static_cast<int>(row.nTypeID),
                                        pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"",
                                        static_cast<int>(nEntryID));
            }
            row.sData.reset();
            if (pNew)
                aNodes.push_back({pEntry, pNew, row.nNodeID});
        }
    }

    // Pass 2: attach in row order, so siblings keep their sort order.
    for (tsNewNode& n : aNodes)
    {
        tcNode* pParent = nullptr;
        auto it = mapID.find(n.nParentID);
        if (it != mapID.end())
            pParent = it->second;
        else
        {
            pParent = n.pEntry->FindDescendantByID(static_cast<unsigned>(n.nParentID));
            mapID[n.nParentID] = pParent;
        }
        // Keeps the tree free of loops. If A names B as its parent and B names A, A goes under B
        // first; then A is already a descendant of B, so B goes under the entry. A node whose
        // parent is missing ends there too, which keeps its content.
        if (!pParent || pParent == n.pNode || pParent->IsDescendantOf(n.pNode))
        {
            vkLog(L"orphaned[%d]", static_cast<int>(n.nParentID));
            n.pEntry->AddChildLast(n.pNode);
        }
        else
            pParent->AddChildLast(n.pNode);
    }

    // Pass 3: attribute values.
    events.SuppressAttributes();
    for (tsAttrRow& a : aAttrs)
    {
        tcNode* pTarget = nullptr;
        auto it = mapID.find(a.nNodeID);
        if (it != mapID.end())
            pTarget = it->second;
        if (!pTarget)
            pTarget = a.pEntry->FindDescendantByID(static_cast<unsigned>(a.nNodeID));
        if (!pTarget)
        {
            vkLog(L"VWp2");
            vkLogVisibleWarning(L"Attribute for non-existent node found on entry - discarding attribute contents [%s] [%d]",
                                a.pEntry->GetLemmaSign() ? a.pEntry->GetLemmaSign() : L"",
                                static_cast<int>(a.pEntry->GetID()));
            continue;
        }
        tcElement* pElement = pTarget->GetElement();
        tcAttribute* pDef = pElement ? pElement->FindAttributeByID(static_cast<unsigned>(a.nAttrID)) : nullptr;
        if (pDef)
            pTarget->SetAttributeRawByString(pDef, a.sData ? a.sData.get() : L"", false, LIST_SEPARATOR);
    }

    // Pass 4: cross-references; a sense belongs to the entry reference
    // before it.
    unsigned nCurEntry = 0;
    // Together with nCurEntry this holds the last entry reference. The rows (12, type 3), (40,
    // type -1), (41, type -1) give AddRefEntry(12, 3), then AddRefSense(12, 40, 3) and
    // AddRefSense(12, 41, 3).
    unsigned nCurType = 0;
    for (const tsRefRow& r : aRefs)
    {
        auto it = mapID.find(r.nNodeID);
        auto* pRefs = it != mapID.end() ? dynamic_cast<tcReferences*>(it->second) : nullptr;
        if (!pRefs)
        {
            vkLogVisibleWarning(L"Cross-reference for a node that is not a references node - discarding [%d] [%d]",
                                static_cast<int>(r.nNodeID), static_cast<int>(r.nEntryID));
            continue;
        }
        if (tcLanguage* pSection = tGetNodeLanguage(pRefs))
            pSection->m_bRebuildRefCache = true;
        if (r.nType == -1)
        {
            if (nCurEntry == 0)
            {
                auto* pEntry = dynamic_cast<tcEntry*>(tGetNodeEntry(pRefs));
                vkLogVisibleWarning(L"Sense reference with no lemma reference - discarding [%s] [%d]",
                                    pEntry && pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"",
                                    static_cast<int>(r.nValue));
            }
            else
                pRefs->AddRefSense(nCurEntry, static_cast<unsigned>(r.nValue), nCurType);
        }
        else
        {
            pRefs->AddRefEntry(static_cast<unsigned>(r.nValue), static_cast<unsigned>(r.nType));
            nCurEntry = static_cast<unsigned>(r.nValue);
            nCurType = static_cast<unsigned>(r.nType);
        }
    }

    // Pass 5.
    for (tcEntry* pEntry : aTouched)
        if (!MarkNodeAsLoaded(pEntry))
        {
            tStopAfterCacheFailure("MarkNodeAsLoaded", __FILE__, __LINE__,
                                   L"An error occurred attempting to write to the cache file; a corrupted cache file "
                                   L"can cause data loss.\nThe program will now save an automatic backup of your work "
                                   L"and close so that the corrupted cache file can be removed.\nPlease contact support "
                                   L"for further assistance.");
            return false;
        }
    const long long nMicro = watch.TimeInMicro().GetValue();
    vkLogTimingEnd(L"ProcLoad", nMicro);
    return true;
}

// ==== restore =================================================================

bool tcODBC::CanRestore()
{
    tcDebugInfo di("CanR");
    // Stored rows name element types and attributes by ID, and ProcessLoad looks them up in the
    // DTD in memory. After a change to the DTD these IDs may no longer mean the same, so restoring
    // is refused.
    return GetDoc() && !GetDoc()->m_bDTDChanged;
}

tcEntry* tcODBC::Restore(tcEntry* pEntry)
{
    // Replaces the entry's content in memory with the database state: the fields from the entries
    // table, the nodes from the tree table. Each turn of the loop is a full attempt that clears
    // the entry first, so a reconnect leaves nothing doubled. Null is returned for a new entry,
    // which has no stored state, and on failure.
    tcDebugInfo di("ODBC_Restore");
    if (!pEntry || pEntry->IsNew())
        return nullptr;
    const unsigned nID = pEntry->GetID();
    vkLog(L"Doing Restore - Lemma ID[%d]", static_cast<int>(nID));
    for (;;)
    {
        // An entry being restored is normally checked out and absent from the loaded map. One in
        // both maps breaks the rule that MarkNodeAsLoaded keeps, and the restore is refused; one
        // that is loaded without a check-out is logged and still restored.
        if (m_mapLoadedEntries.count(nID))
        {
            if (m_mapCheckedOut.count(nID))
            {
                vkLogVisibleWarning(L"Sorry, something went wrong. Please try close and re-open the document; if that "
                                    L"doesn't help, try 'Tools / Reset Cache' and try again. If the problem persists "
                                    L"please contact Kelvora.");
                tSoftAssert(false, __FILE__, __LINE__, "nODBCRestoreInLoadedListAndCheckoutList==0");
                return nullptr;
            }
            vkLog(L"An entry has been modified and restored without being checked out - [%s] [%d]",
                  pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L"", static_cast<int>(nID));
            tSoftAssert(false, __FILE__, __LINE__, "nODBCRestoreInLoadedListButNotCheckoutList==0");
            // Out of the loaded map first, or the forced load would skip the
            // entry's own rows and leave an empty shell.
            if (!MarkNodeAsNotLoaded(pEntry))
                return nullptr;
        }
        ClearEntryContent(pEntry);
        const std::wstring sWhere = tODBCColumn(m_pEntriesTable, L"node_id") + L" = '" + std::to_wstring(nID) + L"' ";
        if (!m_pEntriesTable || !m_pEntriesTable->StartRead(L"", sWhere))
        {
            if (ConnectionLost() && ODBC_HANDLE_RECONNECT(this))
                continue;
            vkLogVisibleWarning(L"The entry could not be read from the database, nothing was restored. [%d]",
                                static_cast<int>(nID));
            return nullptr;
        }
        if (m_pEntriesTable->SelectNext())
            LoadEntryFieldsFromTable(pEntry, m_pEntriesTable);
        else
            vkLog(L"Restore: LemmasTable GetRow() failed");
        m_pEntriesTable->ClearBulkQueryBuffers(true);
        bool bInvalidated = false;
        if (!LoadEntriesByQuery(pEntry, bInvalidated, true, false))
        {
            if (ConnectionLost() && ODBC_HANDLE_RECONNECT(this))
                continue;
            vkLogVisibleWarning(L"The entry could not be read from the database, nothing was restored. [%d]",
                                static_cast<int>(nID));
            return nullptr;
        }
        // ProcessLoad puts an entry without a check-out into the loaded map. It is taken out
        // again, so the next LoadEntry reads it anew; a checked-out one stays in m_mapCheckedOut
        // and still counts as loaded.
        MarkNodeAsNotLoaded(pEntry);
        if (bInvalidated)
        {
            vkLogVisibleWarning(L"The entry was changed by another user while it was restored. [%d]",
                                static_cast<int>(nID));
            return nullptr;
        }
        // The changed mark is cleared only after a complete restore; the returns above leave it as
        // it is.
        pEntry->SetChanged(false, false);
        return pEntry;
    }
}
