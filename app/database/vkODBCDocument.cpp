// The skeleton of a database document: the root from the `document` row,
// the sections, every live entry as an unloaded shell, the special types;
// and the record of which entries are loaded or checked out.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkElement.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFatalIOStop.h"
#include "services/vkAssertReports.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cwchar>
#include <map>

namespace
{

// A named timing in the log: "<name>" at the start, "<~name:ms,us>" at the
// end.
class tcLogTiming
{
public:
    explicit tcLogTiming(const wchar_t* sName) : m_sName(sName) { vkLog(L"<%s>", sName); }
    void End()
    {
        // End can be called early to fix the measured time; the destructor calls it again, and the
        // flag keeps that second call from writing another end line. On an early return the
        // destructor alone closes the timing.
        if (m_bDone)
            return;
        m_bDone = true;
        const long long nMicro = m_watch.TimeInMicro().GetValue();
        vkLogTimingEnd(m_sName, nMicro);
    }
    ~tcLogTiming() { End(); }

private:
    const wchar_t* m_sName;
    wxStopWatch m_watch;
    bool m_bDone = false;
};

// Empties a node before a restarted load. Each child is unlinked before it is deleted, so the
// parent's list does not keep a freed node. A null node or one without children is left as it is.
void tRemoveChildren(tcNode* pNode)
{
    while (pNode && pNode->GetNumChildren() > 0)
    {
        tcNode* p = pNode->GetChild(0);
        pNode->RemoveChildByIndex(0);
        delete p;
    }
}
}

// ==== document, sections, entries ============================================

bool tcODBC::ODBCLoadDocument()
{
    // Builds the skeleton in a fixed order: root, sections, entries, special types. The DTD and
    // the sort methods must be in the document before the call, because nodes are made from
    // element types and sections point to sort methods. Entries stay without content, which
    // LoadEntriesByQuery brings later. A false result can leave a partly built document behind.
    tcDebugInfo di("ODBCLoadDocument");
    tcDocument* pDoc = GetDoc();
    vkLog(L"=== Load document root node");
    // The load makes its own root, so a document that already has one is refused; a second call on
    // the same document ends here.
    if (pDoc->GetDictionary())
    {
        AddLoadError(L"Too many root nodes in database");
        return false;
    }
    // The three node kinds of the skeleton must be in the DTD.
    for (unsigned nType : {1u, 2u, 4u})
        if (!pDoc->GetDTD() || !pDoc->GetDTD()->GetElementByID(nType))
        {
            AddLoadError(L"The DTD of the database has no element type " + std::to_wstring(nType) +
                         L", so the document cannot be built.");
            return false;
        }

    // Root.
    if (!StartReadOrReconnect(&tcODBC::m_pDocumentTable, L"", L"", "ODBC", __LINE__))
        return false;
    if (!m_pDocumentTable->SelectNext())
    {
        m_pDocumentTable->ClearBulkQueryBuffers(true);
        return false;
    }
    {
        // The DTD decides which class element type 1 becomes, so the cast checks that it really is
        // a tcDictionary. Until SetDictionary the node belongs to this block, which therefore
        // deletes it on failure; for a null result the delete does nothing.
        tcNode* pNode = pDoc->AllocateElementByID(1, false, false);
        tcDictionary* pRoot = dynamic_cast<tcDictionary*>(pNode);
        if (!pRoot)
        {
            delete pNode;
            m_pDocumentTable->ClearBulkQueryBuffers(true);
            AddLoadError(L"The element type 1 of the database is no document root.");
            return false;
        }
        pRoot->SetID(static_cast<unsigned>(m_pDocumentTable->GetInt(0)));
        // An empty column leaves its attribute unset, so that a root type
        // without that attribute loads without an error.
        for (unsigned n = 1; n <= 5; ++n)
        {
            // Column number and attribute ID are the same here: column 3 fills attribute 3. Column
            // 0 was the node ID, and column 7, read below, is the sound path.
            const std::wstring sValue = m_pDocumentTable->GetColumnString(static_cast<int>(n));
            if (!sValue.empty())
                pRoot->SetAttributeSByID(n, sValue.c_str());
        }
        const std::wstring sSoundPath = m_pDocumentTable->GetColumnString(7);
        if (!sSoundPath.empty())
            pRoot->SetSoundPath(sSoundPath.c_str());
        m_pDocumentTable->ClearBulkQueryBuffers(true);
        pDoc->SetDictionary(pRoot);
        pRoot->SetDoc(pDoc);
    }
    tcDictionary* pRoot = pDoc->GetDictionary();
    if (!pRoot)
    {
        AddLoadError(L"No root node in database");
        return false;
    }
    if (pDoc->GetNumSortMethods() == 0)
    {
        AddLoadError(L"The database has no sort method, so its sections cannot be sorted.");
        return false;
    }

    int nNumEntries = 0;
    // Each pass reads sections and entries together. When the connection comes back after a loss,
    // the root is emptied and both are read again, because nodes kept from the broken pass would
    // otherwise appear twice.
    for (;;)
    {
        // Sections.
        vkLog(L"=== Load sections");
        // Finds a section by its node ID for the entry rows, and reveals a repeated ID. It is made
        // anew in each pass, since tRemoveChildren frees the sections that the old pointers named.
        std::map<unsigned, tcLanguage*> mapSections;
        if (!StartReadOrReconnect(&tcODBC::m_pSectionsTable, L"", L"", "ODBC", __LINE__))
            return false;
        bool bBadSection = false;
        while (m_pSectionsTable->SelectNext())
        {
            tcNode* pNode = pDoc->AllocateElementByID(2, false, false);
            tcLanguage* pSection = dynamic_cast<tcLanguage*>(pNode);
            if (!pSection)
            {
                delete pNode;
                bBadSection = true;
                break;
            }
            const unsigned nID = static_cast<unsigned>(m_pSectionsTable->GetInt(0));
            pSection->SetID(nID);
            pSection->SetAttributeIByID(2, m_pSectionsTable->GetInt(2));
            pSection->SetAttributeSByID(1, m_pSectionsTable->GetColumnString(1).c_str());
            // Only a section with quick links has the attribute: its
            // element type need not define it.
            const std::wstring sLinks = m_pSectionsTable->GetColumnString(3);
            if (!sLinks.empty())
                pSection->SetAttributeSByID(4, sLinks.c_str());
            // A negative index is raised to 0, and one past the end gives no sort method. With
            // three methods, -1 gives the first, 2 the last, and 3 a null pointer.
            const int nIndex = std::max(0, m_pSectionsTable->GetInt(4));
            pSection->SetSortMethod(nIndex < pDoc->GetNumSortMethods() ? pDoc->GetSortMethod(nIndex) : nullptr);
            if (mapSections.count(nID))
            {
                // A second row of the same node ID would leave two sections
                // that entries cannot tell apart.
                AddLoadError(L"WARNING: The section " + std::to_wstring(nID) + L" is stored twice; the second is "
                             L"skipped.");
                delete pSection;
                continue;
            }
            // A negative result means that the ordered insert did not take the section, so it goes
            // to the end. The parent test afterwards tells whether either call attached it; if
            // not, it is still owned here and has to be deleted.
            if (pRoot->AddChildOrdered(pSection) < 0)
                pRoot->AddChildLast(pSection);
            if (pSection->GetParent() != pRoot)
            {
                delete pSection;
                bBadSection = true;
                break;
            }
            mapSections[nID] = pSection;
        }
        m_pSectionsTable->ClearBulkQueryBuffers(true);
        if (bBadSection)
        {
            AddLoadError(L"The element type 2 of the database is no section.");
            return false;
        }
        // The index moves on only when nothing was removed: after a removal the next child stands
        // at the same index, and stepping on would leave it unchecked.
        for (unsigned i = 0; i < pRoot->GetNumChildren();)
        {
            if (!pRoot->GetChild(static_cast<int>(i)))
            {
                AddLoadError(L"Invalid language index");
                pRoot->RemoveChildByIndex(i);
            }
            else
                ++i;
        }

        // Entries: one plain query, appended unsorted, each section sorted
        // once at the end.
        tcLogTiming timeAll(L"LoadEntries");
        vkLog(L"=== Load Entries");
        tcLogTiming timeQuery(L"LoadEntriesQuery");
        vkLogN(L"EntriesTable_StartRead_Before");
        if (!m_pEntryListTable->StartRead(L"", tODBCColumn(m_pEntryListTable, L"deleted") + L"='0'"))
        {
            // The sections are already under the root here, so a successful reconnect does not
            // just repeat the query: they are removed and the whole pass starts again. Any other
            // result ends the load.
            if (ReconnectIfLost("ODBC", __LINE__) == 1)
            {
                tRemoveChildren(pRoot);
                continue;
            }
            return false;
        }
        vkLogN(L"EntriesTable_StartRead_After");
        timeQuery.End();
        tcLogTiming timeCreate(L"CreateEntries");
        nNumEntries = 0;
        tcElement* pEntryType = pDoc->GetDTD()->GetElementByID(tcEntry::ELEMENTID);
        // A lemma sign held as plain text is made with its node; any other
        // kind goes through the entry's own setter.
        const tcAttribute* pLemmaSign = pEntryType->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN);
        if (pLemmaSign && pLemmaSign->GetType() != ATTR_CDATA)
            pLemmaSign = nullptr;
        // Remembers the section of the previous row, so that a run of rows from one section needs
        // a single map search: the sections 5, 5, 7, 5 need three. The null test covers the first
        // row, whose section ID could equal the initial 0.
        tcLanguage* pLast = nullptr;
        unsigned nLastSection = 0;
        while (m_pEntryListTable->SelectNext())
        {
            const unsigned nSection = static_cast<unsigned>(m_pEntryListTable->GetInt(1));
            if (!pLast || nSection != nLastSection)
            {
                auto it = mapSections.find(nSection);
                if (it == mapSections.end())
                {
                    AddLoadError(L"The database is missing a section entry, and cannot be loaded");
                    m_pEntryListTable->ClearBulkQueryBuffers(true);
                    return false;
                }
                pLast = it->second;
                nLastSection = nSection;
            }
            // The lemma sign is made with the node: no default to replace.
            const std::wstring sNameText = m_pEntryListTable->GetColumnString(2);
            const wchar_t* sName = sNameText.c_str();
            tcNode* pNode = pLemmaSign ? pDoc->AllocateElementWithText(pEntryType, false, true, pLemmaSign, sName, sNameText.size())
                                       : pDoc->AllocateElement(pEntryType, false, true);
            tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
            if (!pEntry)
            {
                delete pNode;
                AddLoadError(L"The element type 4 of the database is no entry.");
                m_pEntryListTable->ClearBulkQueryBuffers(true);
                return false;
            }
            pEntry->SetID(static_cast<unsigned>(m_pEntryListTable->GetInt(0)));
            if (!pLemmaSign)
                pEntry->SetLemmaSign(sName);
            // Zero stands for no number, and SetHomNum is then not called.
            if (const int nNumber = m_pEntryListTable->GetInt(3))
                pEntry->SetHomNum(nNumber);
            pLast->AddChildLast(pEntry);
            ++nNumEntries;
            // A shell must not count as loaded: LoadEntriesByQuery normally returns at once for an
            // ID in the loaded map, and the entry would stay without content.
            if (!MarkNodeAsNotLoaded(pEntry))
            {
                vkLog(L"MarkNodeAsNotLoaded failed [%S] [%D], saving automatic backup and terminating.", "ODBC",
                      static_cast<long>(__LINE__));
                m_pEntryListTable->ClearBulkQueryBuffers(true);
                tFatalIOStop(pDoc,
                             L"An error occurred attempting to write to the cache file, a corrupted cache file "
                             L"can cause data loss.\nThe program will now save an automatic backup of your work "
                             L"and close so that the corrupted cache file can be removed.\nPlease contact "
                             L"support for further assistance.",
                             L"ODBC");
                return false;
            }
        }
        m_pEntryListTable->ClearBulkQueryBuffers(true);
        timeCreate.End();
        // Catches a connection lost while rows were being read. The entry list may then be cut
        // short, so it is thrown away with its sections instead of being sorted and used.
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
        {
            tRemoveChildren(pRoot);
            continue;
        }
        tcLogTiming timeSort(L"SortEntries");
        for (auto& section : mapSections)
            section.second->ResortEntries(false, false, false);
        timeSort.End();
        vkLog(L"NumLemmas = %d", nNumEntries);
        timeAll.End();
        break;
    }
    if (!LoadSpecialTypes())
    {
        AddLoadError(L"Loading special types");
        return false;
    }
    return true;
}

bool tcODBC::LoadSpecialTypes()
{
    // Reads first the rows with section_id -1, which describe the whole document, then the rows of
    // each section in a query of its own. A successful reconnect starts both parts again. The
    // document's list is replaced only at the end, so a failed read leaves it as it was; the
    // section lists change as they are read.
    tcDebugInfo di("LoadST");
    tcDocument* pDoc = GetDoc();
    tcDictionary* pRoot = pDoc->GetDictionary();
    std::map<int, tcSpecialType> mapRoles;
    const std::wstring sColumn = tODBCColumn(m_pSpecialTypesTable, L"section_id");
    for (bool bRestart = true; bRestart;)
    {
        bRestart = false;
        mapRoles.clear();
        if (!StartReadOrReconnect(&tcODBC::m_pSpecialTypesTable, L"", sColumn + L" = '-1'", "ODBC", __LINE__))
            return false;
        while (m_pSpecialTypesTable->SelectNext())
        {
            const int nRole = m_pSpecialTypesTable->GetInt(1);
            // The first row of a role creates its record and later rows add to it: two rows of
            // role 2 give one tcSpecialType with two descriptions. Column 3 goes before column 2
            // in a description, as for the sections below.
            tcSpecialType& r = mapRoles[nRole];
            r.eID = static_cast<teSpecialType>(nRole);
            r.aDesc.emplace_back(static_cast<unsigned>(m_pSpecialTypesTable->GetInt(3)),
                                 static_cast<unsigned>(m_pSpecialTypesTable->GetInt(2)));
        }
        m_pSpecialTypesTable->ClearBulkQueryBuffers(true);
        if (ReconnectIfLost("ODBC", __LINE__) == 1)
        {
            bRestart = true;
            continue;
        }
        for (unsigned i = 0; pRoot && i < pRoot->GetNumChildren() && !bRestart; ++i)
        {
            tcLanguage* pSection = dynamic_cast<tcLanguage*>(pRoot->GetChild(static_cast<int>(i)));
            if (!pSection)
                continue;
            pSection->m_aTEDesc.clear();
            pSection->m_aSenseDesc.clear();
            pSection->m_aOutputLemmaSignDesc.clear();
            pSection->m_aNotesDesc.clear();
            pSection->m_FreqDesc = tcAttributeDesc();
            const std::wstring sWhere = sColumn + L" = '" + std::to_wstring(pSection->GetID()) + L"'";
            if (!m_pSpecialTypesTable->StartRead(L"", sWhere))
            {
                if (ReconnectIfLost("ODBC", __LINE__) == 1)
                {
                    bRestart = true;
                    break;
                }
                return false;
            }
            while (m_pSpecialTypesTable->SelectNext())
            {
                const tcAttributeDesc d(static_cast<unsigned>(m_pSpecialTypesTable->GetInt(3)),
                                        static_cast<unsigned>(m_pSpecialTypesTable->GetInt(2)));
                std::vector<tcAttributeDesc>* pList = nullptr;
                switch (m_pSpecialTypesTable->GetInt(1))
                {
                case SPECIAL_TE:
                    pList = &pSection->m_aTEDesc;
                    break;
                case SPECIAL_FREQ:
                    // This role has a single description, so a later row replaces an earlier one;
                    // pList stays null and nothing is appended below.
                    pSection->m_FreqDesc = d;
                    break;
                case SPECIAL_SENSE:
                    pList = &pSection->m_aSenseDesc;
                    break;
                case SPECIAL_OUTPUTLEMMASIGN:
                    pList = &pSection->m_aOutputLemmaSignDesc;
                    break;
                case SPECIAL_NOTES:
                    pList = &pSection->m_aNotesDesc;
                    break;
                default:
                    vkLog(L"A special type of section %d has the role %d, which sections do not have; it is "
                          L"skipped",
                          static_cast<int>(pSection->GetID()), m_pSpecialTypesTable->GetInt(1));
                    break;
                }
                // A repeated description is dropped and the first one keeps its place, so the
                // lists follow the order of the rows.
                if (pList && std::find(pList->begin(), pList->end(), d) == pList->end())
                    pList->push_back(d);
            }
            m_pSpecialTypesTable->ClearBulkQueryBuffers(true);
            if (ReconnectIfLost("ODBC", __LINE__) == 1)
                bRestart = true;
        }
    }
    pDoc->m_aSpecial.clear();
    for (auto& r : mapRoles)
        pDoc->m_aSpecial.push_back(r.second);
    pDoc->UpdateSpecialsBlock();
    return true;
}

// ==== loaded-entry bookkeeping ===============================================

bool tcODBC::IsEntryLoaded(unsigned nEntryID)
{
    return m_mapLoadedEntries.count(nEntryID) || m_mapCheckedOut.count(nEntryID);
}

bool tcODBC::MarkNodeAsLoaded(tcEntry* pEntry)
{
    // The two maps are kept apart, and the check-out wins. GetStatistics adds their sizes and
    // Restore treats an ID in both as an error, so an entry must not enter the loaded map while it
    // is checked out. A null entry is ignored and still gives true.
    if (pEntry && !m_mapCheckedOut.count(pEntry->GetID()))
        m_mapLoadedEntries[pEntry->GetID()] = pEntry;
    return true;
}

bool tcODBC::MarkNodeAsNotLoaded(tcEntry* pEntry)
{
    if (pEntry)
        m_mapLoadedEntries.erase(pEntry->GetID());
    return true;
}

void tcODBC::DeleteNode(tcNode* pNode)
{
    tcDebugInfo di("DelN");
    if (!pNode)
        return;
    vkLog(L"DeleteNode");
    // The maps must let go of the tree before the calls below can free it. A tree without a parent
    // is freed at once; one in the document is unlinked first.
    ForgetTree(pNode);
    if (!pNode->GetParent())
    {
        GetDoc()->DeleteTreeFromMem(pNode);
        return;
    }
    GetDoc()->DeleteTreeFromDoc(pNode);
    // Only an entry waits on the document's deleted list; any other tree
    // (a section) is only unlinked and is freed here.
    const std::vector<tcNode*>& apDeleted = GetDoc()->GetDeleted();
    if (std::find(apDeleted.begin(), apDeleted.end(), pNode) == apDeleted.end())
        GetDoc()->DeleteTreeFromMem(pNode);
}

void tcODBC::ForgetTree(tcNode* pNode)
{
    // Entries of the tree leave both maps before the tree may be freed, so
    // that neither keeps a pointer to a freed entry.
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (auto* pEntry = dynamic_cast<tcEntry*>(p))
        {
            auto it = m_mapLoadedEntries.find(pEntry->GetID());
            // The ID alone is not enough: the map may hold another node with the same ID, and that
            // record must stay. m_mapCheckedOut is not changed, and DebugConsistencyCheck_Deleteds
            // expects a deleted entry that is not new to be still in it.
            if (it != m_mapLoadedEntries.end() && it->second == pEntry)
                m_mapLoadedEntries.erase(it);
            auto jt = m_mapEntryByID.find(pEntry->GetID());
            if (jt != m_mapEntryByID.end() && jt->second == pEntry)
                m_mapEntryByID.erase(jt);
            continue;
        }
        for (unsigned i = 0; i < p->GetNumChildren(); ++i)
            if (tcNode* c = p->GetChild(static_cast<int>(i)))
                aStack.push_back(c);
    }
}

void tcODBC::GetStatistics(tcIOStatusInfo& info)
{
    // The sum is right only because no ID is meant to be in both maps. With 10 loaded and 3
    // checked out, numloaded is 13 and numcheckouts is 3.
    info[L"numloaded"] = std::to_wstring(m_mapCheckedOut.size() + m_mapLoadedEntries.size());
    info[L"numcheckouts"] = std::to_wstring(m_mapCheckedOut.size());
}

void tcODBC::DebugConsistencyCheck_Deleteds()
{
    tcDebugInfo di("DebugConsistencyCheck_Deleteds");
    if (!GetDoc())
        return;
    for (tcNode* p : GetDoc()->GetDeleted())
    {
        auto* pEntry = dynamic_cast<tcEntry*>(p);
        // An entry from the database may be deleted only while it is checked out; a new one needs
        // no check-out and is passed over.
        if (pEntry && !pEntry->IsNew() && !m_mapCheckedOut.count(pEntry->GetID()))
            tcDev::DebugBreak();
    }
}

void tcODBC::DebugTestNodeState(tcNode* pNode)
{
    if (!pNode)
        return;
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    const bool bFail = pEntry && pEntry->HasChanged() && !pEntry->IsNew() && !m_mapCheckedOut.count(pNode->GetID());
    vkLog(bFail ? L"FAILTEST:%d" : L"PASSTEST:%d", static_cast<int>(pNode->GetID()));
}

void tcODBC::SetDocumentModifiedTime(const wxDateTime& dt) { m_dtDocumentModified = dt; }
void tcODBC::SetUsersModifiedTime(const wxDateTime& dt) { m_dtUsersModified = dt; }
void tcODBC::SetStylesModifiedTime(const wxDateTime& dt) { m_dtStylesModified = dt; }
void tcODBC::SetBlocksModifiedTime(const wxDateTime& dt) { m_dtBlocksModified = dt; }
void tcODBC::SetDTDModifiedTime(const wxDateTime& dt) { m_dtDTDModified = dt; }
