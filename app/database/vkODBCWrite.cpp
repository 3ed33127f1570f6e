// Writing a document into the tables of a database: the content rows
// (document, sections, entries, tree, nextid) and the writers of the schema
// tables, in the row layouts the opening steps read back.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "model/vkFilter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "model/vkIDAssigner.h"
#include "io/vkKelvoniBlocks.h"
#include "model/vkSortMethod.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkReference.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"

#include <wx/mstream.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Overwrites a secret before its memory is released.
void tWipe(std::wstring& s) { std::fill(s.begin(), s.end(), L'\0'); }

// Joins the values of a multi-value list attribute into one string. ReloadDefaults and
// WriteNodeAttributes must use the same separator for such attributes, or a value equal to its
// default would not compare as equal and would be written needlessly.
const wchar_t* const s_sListSeparator = L"&___kelvonilex__list__separator___;";

// Tree rows hold the entry ID and, for elements and references, the target ID in text columns, so
// numbers are turned into decimal text before they are bound.
std::wstring tDec(long long n) { return std::to_wstring(n); }

void tTiming(const wchar_t* sLabel, wxStopWatch& sw)
{
    const long long n = sw.TimeInMicro().GetValue();
    vkLogTimingEnd(sLabel, n);
}

// Turns a null string into an empty one. Several callers build a std::wstring from the result,
// which is undefined for a null pointer, and the insert calls get a valid string in place of a
// missing name.
const wchar_t* tStr(const wchar_t* s) { return s ? s : L""; }

// The document blocks whose content lives in tables of their own.
bool tIsOwnTableBlock(const _tGUID& id)
{
    // Parsed from text on the first call only and kept for the later ones, as WritePlugins asks
    // this for each block it meets.
    static const _tGUID s_special = tStringToGUID(L"35A6C2ACF9584A43957F589EF0952239");
    return tGUIDsEqual(id, g_MasksBlockGUID) || tGUIDsEqual(id, g_UsersBlockGUID) || tGUIDsEqual(id, s_special);
}

// Stops at the first table that is null or does not start, and later tables in the list are then
// not touched. A true result means that all of them are ready for rows.
bool tStartBulk(std::initializer_list<tcDbTable*> a)
{
    for (tcDbTable* p : a)
        if (!p || !p->StartBulkInsert())
            return false;
    return true;
}
bool tEndBulk(std::initializer_list<tcDbTable*> a)
{
    // Unlike tStartBulk this goes on after a failure, so that each remaining table still gets its
    // end call. The result is false if any table was null or failed.
    bool b = true;
    for (tcDbTable* p : a)
        if (!p || !p->EndBulkInsert())
            b = false;
    return b;
}
}

// ==== split hexadecimal values ===============================================

bool tcODBC::WriteSplitHex(tcDbTable* pTable, bool bBlocks, int nSortOrder, const std::wstring& sGUID,
                           int nLastNumber, const wchar_t* sName, const unsigned char* pData, unsigned nSize)
{
    // Bytes per row: a quarter of the column's limit less 20, which leaves room for the
    // hexadecimal form. A limit of 4000 gives 980 bytes. The floor of 1 matters for small limits:
    // 80 would give 0, and the division below would then divide by zero.
    const int nP = std::max(1, pTable->GetMaxVarcharLength() / 4 - 20);
    unsigned nDone = 0;
    // The loop always writes at least one row. With nSize 0 the first pass is also the last one,
    // so an empty block is stored as a single row with an empty string and its final number, and
    // its name and GUID are kept.
    for (;;)
    {
        const unsigned nRemaining = nSize - nDone;
        const bool bLast = nRemaining <= static_cast<unsigned>(nP);
        const unsigned nPiece = bLast ? nRemaining : static_cast<unsigned>(nP);
        // Leading pieces count down and the last one takes nLastNumber. With nP 980 and 2500 bytes
        // the remainders are 2500, 1520 and 540, so the numbers are 2, 1 and nLastNumber, or -2,
        // -1 and nLastNumber for blocks. An exact multiple such as 1960 gives 2 and then
        // nLastNumber, as a remainder equal to nP already counts as last.
        const int nPieces = static_cast<int>(nRemaining / static_cast<unsigned>(nP));
        // The minus sign keeps the leading pieces of a block apart from a final number of zero or
        // more, which is the block's own number. Sort orders end with 0, so their positive numbers
        // cannot meet it.
        const int nNumber = bLast ? nLastNumber : (bBlocks ? -nPieces : nPieces);
        const std::wstring sHex =
            nPiece ? tBinToHex(pData + nDone, static_cast<int>(nPiece), 0).ToStdWstring() : std::wstring();
        // Each row repeats the GUID, name and sort order, and states its own byte count beside the
        // hexadecimal text, so the length of a piece can be known without decoding it.
        if (!pTable->InsertRow("??????", nSortOrder, sGUID.c_str(), nNumber, tStr(sName), static_cast<int>(nPiece),
                               sHex.c_str()))
            return false;
        nDone += nPiece;
        if (bLast)
            return true;
    }
}

// ==== schema writers =========================================================

bool tcODBC::WritePlugins()
{
    tcDebugInfo di("WritePlugins");
    vkLog(L"Doing Write Plugins");
    tcDocument* pDoc = GetDoc();
    // One table takes all blocks, so bulk mode is opened once around the whole loop and closed on
    // both the failing and the normal way out.
    if (!tStartBulk({m_pBlocksTable}))
        return false;
    for (unsigned b = 0; b < pDoc->GetNumBlocks(); ++b)
    {
        tcBlock* pBlock = pDoc->GetBlock(b);
        // Masks, users and the one special block are left out here because their content goes to
        // separate tables. The index b still counts them, so the stored sort order can have gaps
        // but keeps the document's order.
        if (!pBlock || tIsOwnTableBlock(pBlock->GetID()))
            continue;
        // The block's index goes in as the sort order, while its own number marks the last piece.
        // The two are different values and must not be swapped.
        if (!WriteSplitHex(m_pBlocksTable, true, static_cast<int>(b), tGUIDToString(pBlock->GetID()),
                           static_cast<int>(pBlock->GetBlockNum()), pBlock->GetName(), pBlock->GetData(),
                           pBlock->GetSize()))
        {
            vkLog(L"Error Writing plugins");
            m_pBlocksTable->EndBulkInsert();
            return false;
        }
    }
    if (!tEndBulk({m_pBlocksTable}))
        return false;
    vkLog(L"Done Write Plugins");
    return true;
}

// Users are written inside a transaction with bulk mode nested in it. The order is start
// transaction, start bulk, rows, end bulk, end transaction, and each way out below undoes just the
// steps already taken.
bool tcODBC::WriteUsers()
{
    tcDebugInfo di("WriteUsers");
    vkLog(L"Doing WriteUsers");
    tcUserManager* pUsers = GetDoc()->GetUserManager();
    if (!pUsers || !m_pUsersTable->StartAtomicTransaction())
        return false;
    // Closes in reverse order, bulk mode first and then the transaction with false. It returns
    // false itself, so a caller can write "return fFail()". It may be used only while bulk mode is
    // open.
    auto fFail = [this] {
        m_pUsersTable->EndBulkInsert();
        m_pUsersTable->EndAtomicTransaction(false);
        return false;
    };
    // Bulk mode did not start here, so only the transaction is ended; fFail would also end a bulk
    // insert that was never opened.
    if (!m_pUsersTable->StartBulkInsert())
    {
        m_pUsersTable->EndAtomicTransaction(false);
        return false;
    }
    // With no users, an administrator is added to the document's own user manager and not just to
    // the table. The loop further down then writes it like any other user.
    if (pUsers->m_aUsers.empty())
    {
        // Never an account with an empty or built-in password.
        if (m_sInitialAdminPassword.empty())
        {
            // The reason is recorded through AddSaveError before leaving, since the false result
            // alone would not tell the user that a password is needed.
            AddSaveError(L"The document has no users and no password was given for its first administrator "
                         L"\"Admin\"; nothing was exported.");
            return fFail();
        }
        pUsers->AddUser(L"Admin", m_sInitialAdminPassword.c_str(), L"Admin", L"Admin", nullptr);
        pUsers->Logon(L"Admin", m_sInitialAdminPassword.c_str());
        // clear() alone would only set the length to zero and could leave the characters in the
        // buffer, so they are overwritten first. Afterwards the member is empty, and a further
        // export of a document without users needs it to be set again.
        tWipe(m_sInitialAdminPassword);
        m_sInitialAdminPassword.clear();
    }
    // Both settings are changed on the document in memory, and also when it already had users:
    // from here on its user manager is enabled and logon is required.
    pUsers->SetEnabled(true);
    pUsers->m_bAllowWithoutLogon = false;
    // Layout B has one more column, the packed field privileges, placed before the deleted flag.
    // The count of question marks and the list of values have to change together in each of the
    // two branches below.
    const bool bB = tSchemaUsesLayoutB(m_fSchemaVersion);
    for (tcUser* pUser : pUsers->m_aUsers)
    {
        const std::wstring sRevoked = tGetRevokedPrivilegesString(GetDoc(), pUser);
        // Has to come before the insert, because the layout B row reads m_sPackedFieldPrivileges
        // from the user right after it.
        pUser->PackFieldPrivilegesString();
        const int nDeleted = pUser->m_bDeleted ? 1 : 0;
        const bool bOK =
            bB ? m_pUsersTable->InsertRow("?????????", static_cast<int>(pUser->m_nID), pUser->m_sName.c_str(),
                                          pUser->m_sPassword.c_str(), pUser->m_sFullname.c_str(),
                                          pUser->m_sDescription.c_str(), 0, sRevoked.c_str(),
                                          pUser->m_sPackedFieldPrivileges.c_str(), nDeleted)
               : m_pUsersTable->InsertRow("????????", static_cast<int>(pUser->m_nID), pUser->m_sName.c_str(),
                                          pUser->m_sPassword.c_str(), pUser->m_sFullname.c_str(),
                                          pUser->m_sDescription.c_str(), 0, sRevoked.c_str(), nDeleted);
        if (!bOK)
            return fFail();
    }
    // The bulk insert has been ended by this very call, even if it failed, so only the transaction
    // is left to close. fFail would end the bulk insert a second time.
    if (!m_pUsersTable->EndBulkInsert())
    {
        m_pUsersTable->EndAtomicTransaction(false);
        return false;
    }
    if (!m_pUsersTable->EndAtomicTransaction(true))
        return false;
    vkLog(L"Done WriteUsers");
    return true;
}

// Lists and their items are filled in one pass, so both tables are in bulk mode at once. Each item
// row names its list by ID, and the last column of both tables holds the position, which keeps the
// order apart from the IDs.
bool tcODBC::WriteLists()
{
    vkLog(L"Doing WriteLists");
    tcDTD* pDTD = GetDoc()->GetDTD();
    if (!tStartBulk({m_pListsTable, m_pListItemsTable}))
        return false;
    vkLog(L"Doing DTD lists");
    for (unsigned l = 0; l < pDTD->GetNumLists(); ++l)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(l));
        if (!m_pListsTable->InsertRow("???", static_cast<int>(pList->GetID()), tStr(pList->GetName()),
                                      static_cast<int>(l)))
            return false;
        // Logged for the first list only, so that the log shows the step once instead of once per
        // list. WriteDTD and WriteStyles use the same pattern.
        if (l == 0)
            vkLog(L"Doing DTD List Items");
        for (unsigned i = 0; i < pList->GetNumItems(); ++i)
            if (!m_pListItemsTable->InsertRow("????", static_cast<int>(pList->GetItemID(i)),
                                              static_cast<int>(pList->GetID()), tStr(pList->GetItemText(i)),
                                              static_cast<int>(i)))
                return false;
    }
    if (!tEndBulk({m_pListsTable, m_pListItemsTable}))
        return false;
    vkLog(L"Done WriteLists");
    return true;
}

// Label sets belong to a list and are numbered from 0 within it, so a set is identified only by
// its index together with the list ID. Two sets of list 7 give (0, 7) and (1, 7), and the first
// set of list 9 gives (0, 9).
bool tcODBC::WriteLabelSets()
{
    vkLog(L"Doing WriteLabelSets");
    tcDTD* pDTD = GetDoc()->GetDTD();
    if (!tStartBulk({m_pLabelSetsTable, m_pLabelsTable}))
        return false;
    const bool bB = tSchemaUsesLayoutB(m_fSchemaVersion);
    for (unsigned l = 0; l < pDTD->GetNumLists(); ++l)
    {
        tcAttrList* pList = pDTD->GetAttrList(static_cast<int>(l));
        const int nList = static_cast<int>(pList->GetID());
        for (unsigned j = 0; j < pList->GetNumLabelSets(); ++j)
        {
            tcLabelSet* pSet = pList->GetLabelSet(j);
            if (!m_pLabelSetsTable->InsertRow("???", static_cast<int>(j), nList, tStr(pSet->GetName())))
                return false;
            for (unsigned k = 0; k < pSet->GetNumLabels(); ++k)
            {
                // The label is tied to its list item by ID, while k is just its place in the set.
                // Only layout B has a column for that place; the other layout stores the label
                // without it.
                const int nItem = static_cast<int>(pSet->GetLabelIDFromIndex(k));
                const wchar_t* sLabel = tStr(pSet->GetLabelByIndex(k));
                const bool bOK = bB ? m_pLabelsTable->InsertRow("?????", static_cast<int>(j), nList, nItem, sLabel,
                                                                static_cast<int>(k))
                                    : m_pLabelsTable->InsertRow("????", static_cast<int>(j), nList, nItem, sLabel);
                if (!bOK)
                    return false;
            }
        }
    }
    if (!tEndBulk({m_pLabelSetsTable, m_pLabelsTable}))
        return false;
    vkLog(L"Done WriteLabelSets");
    return true;
}

// Writes five tables in one pass over the elements, entities and special types, and closes them
// before it calls WriteLists and WriteLabelSets, which open and close tables of their own.
// Attribute rows refer to lists by ID although the list rows come later.
bool tcODBC::WriteDTD()
{
    tcDebugInfo di("WriteDTD");
    vkLog(L"Doing WriteDTD");
    tcDocument* pDoc = GetDoc();
    tcDTD* pDTD = pDoc->GetDTD();
    if (!tStartBulk({m_pElementsTable, m_pAttributesTable, m_pRelationsTable, m_pEntitiesTable, m_pSpecialTypesTable}))
        return false;
    vkLog(L"Writing DTD Elements");
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        const int nID = static_cast<int>(pElement->GetID());
        if (!m_pElementsTable->InsertRow("?????", nID, pElement->GetClass(), tStr(pElement->GetName()),
                                         static_cast<int>(pElement->GetFlags()), static_cast<int>(e)))
            return false;
        if (e == 0)
            vkLog(L"Writing DTD Attributes");
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
            // An attribute without a list is stored with list ID 0, so the column always has a
            // number.
            const int nList = pAttr->GetList() ? static_cast<int>(pAttr->GetList()->GetID()) : 0;
            if (!m_pAttributesTable->InsertRow("?????????", static_cast<int>(pAttr->GetID()), nID,
                                               tStr(pAttr->GetName()), static_cast<int>(pAttr->GetType()),
                                               static_cast<int>(pAttr->GetDefaultType()), tStr(pAttr->GetDefault()),
                                               nList, static_cast<int>(pAttr->GetFlags()), static_cast<int>(a)))
                return false;
        }
        if (e == 0)
            vkLog(L"Writing DTD Relations");
        for (unsigned r = 0; r < pElement->GetNumChildren(); ++r)
        {
            const tcChildRelation* pRel = pElement->GetChildRelation(static_cast<int>(r));
            // A relation without a target element has no ID to store and is skipped. The position
            // r is not renumbered: if the second of three relations is skipped, the rows carry 0
            // and 2, which still gives the right order.
            if (!pRel || !pRel->pElement)
                continue;
            if (!m_pRelationsTable->InsertRow("?????", nID, static_cast<int>(pRel->pElement->GetID()),
                                              static_cast<int>(pRel->eConstraint), pRel->nFlags, static_cast<int>(r)))
                return false;
        }
    }
    vkLog(L"Writing DTD Entities");
    for (unsigned x = 0; x < pDTD->GetNumEntities(); ++x)
    {
        tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(x));
        // Entities are keyed by their index in the DTD, not by an ID of their own, so their
        // numbers follow the order at the time of writing.
        if (!m_pEntitiesTable->InsertRow("???", static_cast<int>(x), tStr(pEntity->GetEntity()),
                                         tStr(pEntity->GetValue())))
            return false;
    }
    vkLog(L"Done Writing DTD Entities");
    vkLog(L"Writing DTD Special Types");
    // All special type rows go through here. The first column is a section ID, or -1 for a
    // description that holds for the whole document; the second is the kind of special type,
    // followed by the attribute and the element.
    auto fSpecial = [this](int nSection, int nPage, const tcAttributeDesc& d) {
        return m_pSpecialTypesTable->InsertRow("????", nSection, nPage, static_cast<int>(d.idAttribute),
                                               static_cast<int>(d.idElement));
    };
    for (const tcSpecialType& t : pDoc->m_aSpecial)
        for (const tcAttributeDesc& d : t.aDesc)
            if (!fSpecial(-1, static_cast<int>(t.eID), d))
                return false;
    for (int s = 0; s < pDoc->GetNumSections(); ++s)
    {
        // Only sections that are a tcLanguage carry the descriptions read below, and the cast
        // gives null for the others, or for a missing section, which are passed over.
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
        if (!pSection)
            continue;
        const int nSection = static_cast<int>(pSection->GetID());
        for (const tcAttributeDesc& d : pSection->m_aTEDesc)
            if (!fSpecial(nSection, SPECIAL_TE, d))
                return false;
        // The frequency has a single description and not a list, so each language section gets
        // exactly one such row. The other kinds write one row per item and none when their list is
        // empty.
        if (!fSpecial(nSection, SPECIAL_FREQ, pSection->m_FreqDesc))
            return false;
        for (const tcAttributeDesc& d : pSection->m_aSenseDesc)
            if (!fSpecial(nSection, SPECIAL_SENSE, d))
                return false;
        for (const tcAttributeDesc& d : pSection->m_aOutputLemmaSignDesc)
            if (!fSpecial(nSection, SPECIAL_OUTPUTLEMMASIGN, d))
                return false;
        for (const tcAttributeDesc& d : pSection->m_aNotesDesc)
            if (!fSpecial(nSection, SPECIAL_NOTES, d))
                return false;
    }
    vkLog(L"Done Writing DTD Special Types");
    // Has to happen before the two calls below, so that a failure there is reported with its own
    // message after the five tables are already closed.
    if (!tEndBulk({m_pElementsTable, m_pAttributesTable, m_pRelationsTable, m_pEntitiesTable, m_pSpecialTypesTable}))
        return false;
    if (!WriteLists())
    {
        AddSaveError(L"Error: Could not write the Lists");
        return false;
    }
    if (!WriteLabelSets())
    {
        AddSaveError(L"Error: Could not Write the labelsets");
        return false;
    }
    vkLog(L"Done WriteDTD");
    return true;
}

bool tcODBC::WriteRefLabelSets()
{
    vkLog(L"Doing WriteRefLabelSets");
    tcDTD* pDTD = GetDoc()->GetDTD();
    if (!tStartBulk({m_pRefLabelSetsTable}))
        return false;
    for (unsigned s = 0; s < pDTD->GetNumRefLabelSets(); ++s)
    {
        tcRefLabelSet* pSet = pDTD->GetRefLabelSet(static_cast<int>(s));
        if (!m_pRefLabelSetsTable->InsertRow("??", static_cast<int>(s), tStr(pSet->GetName())))
            return false;
        for (unsigned k = 0; k < pSet->GetNumLabels(); ++k)
        {
            // The index k only serves to find the type ID. Both label texts are then looked up by
            // that type, and the type, not the index, is stored.
            const int nType = pSet->GetLabelTypeIDByIndex(k);
            if (!m_pRefLabelsTable->InsertRow("????", static_cast<int>(s), nType, tStr(pSet->GetLabelS(nType)),
                                              tStr(pSet->GetLabelP(nType))))
                return false;
        }
    }
    if (!tEndBulk({m_pRefLabelSetsTable}))
        return false;
    vkLog(L"Done WriteRefLabelSets");
    return true;
}

bool tcODBC::WriteRefDescs()
{
    vkLog(L"Doing WriteRefDescs");
    tcDTD* pDTD = GetDoc()->GetDTD();
    if (!tStartBulk({m_pRefTypesTable}))
        return false;
    for (unsigned t = 0; t < pDTD->GetNumCrossRefTypes(); ++t)
    {
        tcRefType* pType = pDTD->GetCrossRefTypeByIndex(static_cast<int>(t));
        // The type's own ID and its position are stored side by side, since the ID need not follow
        // the order in which the types are listed.
        if (!m_pRefTypesTable->InsertRow("???", pType->GetID(), tStr(pType->GetName()), static_cast<int>(t)))
            return false;
    }
    if (!tEndBulk({m_pRefTypesTable}))
        return false;
    vkLog(L"Done WriteRefDescs");
    return true;
}

bool tcODBC::WriteInfo()
{
    vkLog(L"Doing WriteInfo");
    if (!m_pInfoTable->StartAtomicTransaction())
        return false;
    // One timestamp is made for all five time columns, so they agree exactly. A document without a
    // valid modification date gets time 0 instead, as an invalid date cannot be turned into a
    // usable timestamp.
    const tsDbTimestamp ts = tDateTimeToSQLTimestamp(m_dtDocumentModified.IsValid() ? m_dtDocumentModified
                                                                                    : wxDateTime(time_t(0)));
    // The table's real column count, not the schema version, picks the layout here: with more than
    // six columns a second trailing zero is added.
    const bool bOK = m_pInfoTable->GetNumColumns() > 6 ? m_pInfoTable->InsertRow("???????", ts, ts, ts, ts, ts, 0, 0)
                                                        : m_pInfoTable->InsertRow("??????", ts, ts, ts, ts, ts, 0);
    // EndAtomicTransaction stands first in the condition so that it runs in either case. After a
    // failed insert it is called with false, and the second test then makes the method fail even
    // if the transaction ended well.
    if (!m_pInfoTable->EndAtomicTransaction(bOK) || !bOK)
        return false;
    vkLog(L"Done WriteInfo");
    return true;
}

bool tcODBC::WriteSortOrders()
{
    tcDocument* pDoc = GetDoc();
    if (!tStartBulk({m_pSortOrdersTable}))
        return false;
    for (int m = 0; m < pDoc->GetNumSortMethods(); ++m)
    {
        tcSortMethod* pMethod = pDoc->GetSortMethod(m);
        const std::wstring sGUID = tGUIDToString(pMethod->GetID());
        vkLog(L"%s", sGUID.c_str());
        // Uses the positive numbering of WriteSplitHex with 0 for the last piece: settings that
        // need three rows are numbered 2, 1, 0. The index m is the sort order shared by all rows
        // of one method.
        if (!WriteSplitHex(m_pSortOrdersTable, false, m, sGUID, 0, tStr(pMethod->GetName()),
                           static_cast<const unsigned char*>(pMethod->GetCfgData()), pMethod->GetCfgSize()))
        {
            m_pSortOrdersTable->EndBulkInsert();
            return false;
        }
    }
    return tEndBulk({m_pSortOrdersTable});
}

// Style sets are keyed by their index t, which each row of the other four tables repeats. After
// the tables are closed, the masks are also packed into a block of the document.
bool tcODBC::WriteStyles()
{
    tcDebugInfo di("WriteStyles");
    vkLog(L"Doing WriteStyles");
    tcDocument* pDoc = GetDoc();
    if (!tStartBulk({m_pStyleSetsTable, m_pStylesAutoNumberTable, m_pStylesTable, m_pStylesOrderTable,
                     m_pStylesMasksTable}))
        return false;
    // Layout B keeps a whole style as one CSV string; the other layout has a column for each
    // property. Only the style table differs, while the tables for numbering, order and masks are
    // the same for both.
    const bool bCSV = tSchemaUsesLayoutB(m_fSchemaVersion);
    for (int t = 0; t < pDoc->GetNumStyleSets(); ++t)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(t);
        if (t == 0)
            vkLog(L"Doing Stylesets");
        if (!m_pStyleSetsTable->InsertRow("??", t, tStr(pStyles->GetName())))
            return false;
        if (t == 0)
            vkLog(L"Doing Styles");
        for (unsigned i = 0; i < pStyles->GetNumStyles(); ++i)
        {
            tcStyle* p = pStyles->GetStyle(i);
            // Attribute ID 0 marks a style of an element as a whole. An attribute style fills both
            // IDs, so the pair tells the two kinds apart in the one table.
            int nElement = 0;
            int nAttr = 0;
            if (auto* pE = dynamic_cast<tcStyleElement*>(p))
            {
                // A style whose element is gone has nothing to be attached to and is left out,
                // without failing the export. The same holds below for an attribute style that
                // lacks its element or attribute, and for styles of other kinds.
                if (!pE->pElement)
                    continue;
                nElement = static_cast<int>(pE->pElement->GetID());
            }
            else if (auto* pA = dynamic_cast<tcStyleAttribute*>(p))
            {
                if (!pA->pElement || !pA->pAttribute)
                    continue;
                nElement = static_cast<int>(pA->pElement->GetID());
                nAttr = static_cast<int>(pA->pAttribute->GetID());
                // These rows start with set, attribute, element, while the style row below starts
                // with element, attribute, set. All are plain integers, so a mix-up would not be
                // noticed by the compiler.
                for (const tcAutoNumber& a : pA->aAutoNumber)
                    if (!m_pStylesAutoNumberTable->InsertRow("???????", t, nAttr, nElement, a.bAlways ? 1 : 0,
                                                             a.bBreadth ? 1 : 0, a.bDepth ? 1 : 0, a.eStyle))
                        return false;
            }
            else
                continue;
            bool bOK;
            if (bCSV)
            {
                const std::wstring sStyle = p->GetStyleAsCSVString().ToStdWstring();
                bOK = m_pStylesTable->InsertRow("????", nElement, nAttr, t, sStyle.c_str());
            }
            else
            {
                // The order top, bottom, left, right is the order of the column groups. Each
                // border gives width, colour, style and padding, so reordering this array would
                // store the values under the wrong side.
                const tcBorder* b[] = {&p->BorderT, &p->BorderB, &p->BorderL, &p->BorderR};
                // The stored smallcaps and allcaps columns take nC and nSC, as
                // the reader takes them back.
                bOK = m_pStylesTable->InsertRow(
                    "?????????????????????????????????????????????", nElement, nAttr, t, p->sFont.c_str(),
                    static_cast<double>(p->fSize), p->nB, p->nI, p->nU, p->nSup, p->nSub, p->nC, p->nSC,
                    p->sColourF.c_str(), p->sColourB.c_str(), p->sBeforeI.c_str(), p->sAfterI.c_str(),
                    p->sBeforeO.c_str(), p->sAfterO.c_str(), p->sBeforeG.c_str(), p->sAfterG.c_str(),
                    p->sBetween.c_str(), p->bParagraph ? 1 : 0, p->eAlignment, static_cast<double>(p->fIndentNested),
                    static_cast<double>(p->fIndent), static_cast<double>(p->fIndentL), static_cast<double>(p->fIndentR),
                    static_cast<double>(p->fSpaceA), static_cast<double>(p->fSpaceB),
                    static_cast<double>(b[0]->GetWidth()), b[0]->GetColour(), b[0]->GetBorderStyle(),
                    static_cast<double>(b[0]->GetPadding()), static_cast<double>(b[1]->GetWidth()), b[1]->GetColour(),
                    b[1]->GetBorderStyle(), static_cast<double>(b[1]->GetPadding()),
                    static_cast<double>(b[2]->GetWidth()), b[2]->GetColour(), b[2]->GetBorderStyle(),
                    static_cast<double>(b[2]->GetPadding()), static_cast<double>(b[3]->GetWidth()), b[3]->GetColour(),
                    b[3]->GetBorderStyle(), static_cast<double>(b[3]->GetPadding()));
            }
            if (!bOK)
                return false;
        }
        if (t == 0)
            vkLog(L"Doing StyleOrders");
        // A style set may have no order object, and then it simply gets no order rows. The same
        // goes for masks further down.
        if (tcOrder* pOrder = pStyles->GetOrder())
            for (unsigned e = 0; e < pOrder->GetNumElements(); ++e)
            {
                tcElementOrderItems* pItems = pOrder->GetOrderElementByIndex(e);
                if (!pItems || !pItems->GetElement())
                    continue;
                const int nOwner = static_cast<int>(pItems->GetElement()->GetID());
                for (unsigned k = 0; k < pItems->GetNumOrderItems(); ++k)
                {
                    tcOrderItem* pItem = pItems->GetOrderItem(k);
                    // Stays 0 when the item is neither an element nor an attribute, or points to
                    // nothing; the row is still written, so its visibility and place are kept. The
                    // item type in the row tells whether the number is an element or an attribute
                    // ID.
                    int nItem = 0;
                    if (auto* pE = dynamic_cast<tcOrderElement*>(pItem))
                        nItem = pE->GetElement() ? static_cast<int>(pE->GetElement()->GetID()) : 0;
                    else if (auto* pA = dynamic_cast<tcOrderAttribute*>(pItem))
                        nItem = pA->GetAttribute() ? static_cast<int>(pA->GetAttribute()->GetID()) : 0;
                    if (!m_pStylesOrderTable->InsertRow("??????", t, nOwner, pItem->GetType(), nItem,
                                                        pItem->IsVisible() ? 1 : 0, static_cast<int>(k)))
                        return false;
                }
            }
        if (t == 0)
            vkLog(L"Doing Style Masks");
        if (tcMasks* pMasks = pStyles->GetMasks())
            for (unsigned m = 0; m < pMasks->GetNumMasks(); ++m)
            {
                tcMask* pMask = pMasks->GetMask(m);
                // A mask is stored under the ID of its list, so one without a list cannot be
                // written.
                if (!pMask || !pMask->m_pList)
                    continue;
                // The items are copied into a vector of int because that is what the helper is
                // given, and they end up together in one text column, one row per mask.
                const std::wstring sItems =
                    tIntListToString(std::vector<int>(pMask->m_aItems.begin(), pMask->m_aItems.end()));
                if (!m_pStylesMasksTable->InsertRow("????", t, static_cast<int>(pMask->m_pList->GetID()), 0,
                                                    sItems.c_str()))
                    return false;
            }
    }
    if (!tEndBulk({m_pStyleSetsTable, m_pStylesAutoNumberTable, m_pStylesTable, m_pStylesOrderTable,
                   m_pStylesMasksTable}))
        return false;
    // The masks are packed a second time into the document's own masks block, so that it matches
    // the rows just written. WritePlugins skips this block, so it does not reach the blocks table.
    wxMemoryOutputStream out;
    SaveBlock_Masks(&out, pDoc);
    const size_t nSize = out.GetSize();
    std::vector<unsigned char> aBytes(nSize);
    if (nSize)
        out.CopyTo(aBytes.data(), nSize);
    // An empty stream is passed as null with size 0, and no pointer is taken from a vector without
    // elements.
    pDoc->SetBlock(g_MasksBlockGUID, 0, g_sMasksBlockName, aBytes.empty() ? nullptr : aBytes.data(),
                   static_cast<unsigned>(nSize));
    vkLog(L"Done WriteStyles");
    return true;
}

// ==== content rows ===========================================================

const std::vector<std::pair<bool, std::wstring>>& tcODBC::ReloadDefaults(tcNode* pNode)
{
    // The result depends on the element alone, so it is worked out on the first node of each kind
    // and then taken from the map. The element must not be null; WriteNodeAttributes checks that
    // before it calls.
    tcElement* pElement = pNode->GetElement();
    auto it = m_mapReloadDefaults.find(pElement);
    if (it != m_mapReloadDefaults.end())
        return it->second;
    std::vector<std::pair<bool, std::wstring>>& a = m_mapReloadDefaults[pElement];
    // Nodes made as the loader makes them: other nodes with their default
    // texts; entries as shells without defaults, or cleared to their
    // defaults before a reload. A value counts as restored only when every
    // way gives it back.
    const bool bEntry = pElement->GetID() == tcEntry::ELEMENTID;
    std::vector<tcNode*> aProbes;
    aProbes.push_back(GetDoc()->AllocateElement(pElement, false, false));
    if (bEntry)
        aProbes.push_back(GetDoc()->AllocateElement(pElement, false, true));
    // One pair is added per attribute, in the element's order, so the caller can use the same
    // index k for the attribute and its default. An attribute that fails the checks still gets its
    // pair, with false, and is therefore always written.
    for (unsigned k = 0; k < pElement->GetNumAttributes(); ++k)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
        std::pair<bool, std::wstring> v(true, std::wstring());
        // The first probe sets the value and the others must match it. If one way gives "1" and
        // the other an empty string, the flag becomes false and neither value is ever left out for
        // this attribute.
        for (size_t i = 0; i < aProbes.size(); ++i)
        {
            tcNode* p = aProbes[i];
            if (!p || k >= p->GetNumAttributes())
            {
                v.first = false;
                break;
            }
            const std::wstring s = (pAttr->GetType() == ATTR_CDATA || pAttr->GetType() == ATTR_LUASCRIPT)
                                       ? std::wstring(tStr(p->GetAttributeSByIndex(k)))
                                       : p->GetAttributeRawAsString(pAttr, s_sListSeparator);
            if (i == 0)
                v.second = s;
            else if (s != v.second)
                v.first = false;
        }
        a.push_back(v);
    }
    // The probes were made only for comparison and are owned here, so they are deleted. A probe
    // that could not be made is null, and deleting null does nothing.
    for (tcNode* p : aProbes)
        delete p;
    return a;
}

// Writes one tree row per attribute: the node's ID in the parent column, the entry, the attribute
// ID, the value as text and sort order 0. Child rows from WriteNode are numbered below 0 and
// reference rows above 0, so the three never share a sort order under one node.
bool tcODBC::WriteNodeAttributes(tcNode* pNode, unsigned nEntryID)
{
    tcElement* pElement = pNode->GetElement();
    // A node without an element has no attributes to name, which counts as success and not as an
    // error.
    if (!pElement)
        return true;
    const std::vector<std::pair<bool, std::wstring>>& aDefaults = ReloadDefaults(pNode);
    const std::wstring sEntry = tDec(nEntryID);
    const bool bEntry = pElement->GetID() == tcEntry::ELEMENTID;
    for (unsigned k = 0; k < pElement->GetNumAttributes() && k < pNode->GetNumAttributes(); ++k)
    {
        tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(k));
        const unsigned nID = pAttr->GetID();
        // These two have columns of their own in the entries table and are written there by
        // WriteDictionary, so a row here would store them twice.
        if (bEntry && (nID == tcEntry::ATTRID_LEMMASIGN || nID == tcEntry::ATTRID_HOMNUM))
            continue;
        std::wstring sValue;
        const teType eType = pAttr->GetType();
        // Within this switch, "continue" goes on with the next attribute of the loop, while
        // "break" goes down to the comparison and the insert. A list attribute without its list is
        // skipped, since its value could not be resolved.
        switch (eType)
        {
        case ATTR_NDATA:
            sValue = pNode->GetAttributeRawAsString(pAttr, L"");
            break;
        case ATTR_LIST:
            if (!pAttr->GetList())
                continue;
            sValue = pNode->GetAttributeRawAsString(pAttr, L"");
            break;
        case ATTR_LISTN:
        case ATTR_LISTNS:
            if (!pAttr->GetList())
                continue;
            sValue = pNode->GetAttributeRawAsString(pAttr, s_sListSeparator);
            break;
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
            sValue = tStr(pNode->GetAttributeSByIndex(k));
            break;
        default:
            vkLog(L"The attribute %d has the unknown data type %d; it is not written", static_cast<int>(nID),
                  static_cast<int>(eType));
            continue;
        }
        // Only what a reloaded node would get back by itself is left out.
        if (k < aDefaults.size() && aDefaults[k].first && sValue == aDefaults[k].second)
            continue;
        // The limit is tested before the insert, so a value that is too long stops the export with
        // a message. A length equal to the limit still passes. The size is widened to long long to
        // be compared with a signed int.
        const int nMax = m_pTreeTable->GetMaxMemoLength();
        if (static_cast<long long>(sValue.size()) > nMax)
        {
            wchar_t s[256];
            swprintf(s, 256,
                     L"The length of an attribute (%d) exceeds the maximum length allowed in your database (%d), "
                     L"saving failed",
                     static_cast<int>(sValue.size()), nMax);
            AddSaveError(s);
            return false;
        }
        if (!m_pTreeTable->InsertRow("?????", static_cast<int>(pNode->GetID()), sEntry.c_str(), static_cast<int>(nID),
                                     sValue.c_str(), 0))
            return false;
    }
    return true;
}

namespace
{
// A node text the tree table cannot hold is refused, never cut.
bool tTextFits(tcODBC* pSource, tcDbTable* pTree, const wchar_t* sText)
{
    // A null text counts as length 0 and so fits. On a refusal the message is recorded here;
    // WriteNode joins this test to its insert with &&, so the insert is then not tried at all.
    const size_t n = sText ? wcslen(sText) : 0;
    const int nMax = pTree->GetMaxMemoLength();
    if (static_cast<long long>(n) <= nMax)
        return true;
    wchar_t s[256];
    swprintf(s, 256, L"The length of a text (%d) exceeds the maximum length allowed in your database (%d), saving failed",
             static_cast<int>(n), nMax);
    pSource->AddSaveError(s);
    return false;
}
}

bool tcODBC::WriteNode(tcNode* pNode, std::vector<tcNode*>& aRefs, std::vector<unsigned>& aOwners, unsigned nEntryID,
                       int nSortOrder)
{
    // Writes a node and everything below it, depth first. The rows are flat: each names its parent
    // and entry, so the tree can be built again from parent IDs and sort orders.
    const std::wstring sEntry = tDec(nEntryID);
    const int nParent = pNode->GetParent() ? static_cast<int>(pNode->GetParent()->GetID()) : 0;
    // Text, error and CDATA nodes are leaves with one row each and return at once. Their class
    // number stands in the column where other nodes have their element ID, and their content
    // stands in the value column in place of a node ID.
    switch (pNode->GetClassType())
    {
    case 13:
    {
        const wchar_t* s = tStr(static_cast<tcText*>(pNode)->GetText());
        return tTextFits(this, m_pTreeTable, s) &&
               m_pTreeTable->InsertRow("?????", nParent, sEntry.c_str(), 13, s, nSortOrder);
    }
    case 14:
    {
        const std::wstring s = tDec(static_cast<tcErrorNode*>(pNode)->GetErrorType());
        return m_pTreeTable->InsertRow("?????", nParent, sEntry.c_str(), 14, s.c_str(), nSortOrder);
    }
    case 15:
    {
        const wchar_t* s = tStr(static_cast<tcCDATA*>(pNode)->GetText());
        return tTextFits(this, m_pTreeTable, s) &&
               m_pTreeTable->InsertRow("?????", nParent, sEntry.c_str(), 15, s, nSortOrder);
    }
    default:
        break;
    }
    tcElement* pElement = pNode->GetElement();
    // The entry's own row is in the entries table, so a node with the entry's ID gets no tree row,
    // though its attributes and children are still written. Other nodes store their own ID as the
    // value, and the rows of their children point back to it.
    if (pNode->GetID() != nEntryID)
    {
        const std::wstring sID = tDec(pNode->GetID());
        if (!m_pTreeTable->InsertRow("?????", nParent, sEntry.c_str(), pElement ? static_cast<int>(pElement->GetID()) : 0,
                                     sID.c_str(), nSortOrder))
            return false;
    }
    // Only gathered here, not resolved: WriteDictionary writes the targets once all entries of the
    // section are done. The two vectors run in parallel, so they must always grow together, or a
    // reference would be filed under the wrong entry.
    if (pElement && pElement->GetID() == 6)
    {
        aRefs.push_back(pNode);
        aOwners.push_back(nEntryID);
    }
    if (!WriteNodeAttributes(pNode, nEntryID))
        return false;
    const int n = static_cast<int>(pNode->GetNumChildren());
    // Children are numbered from -n up to -1, so three children get -3, -2 and -1. That keeps
    // their order and leaves 0 to the attributes and the positive numbers to the references of the
    // same node.
    for (int i = 0; i < n; ++i)
        if (!WriteNode(pNode->GetChild(i), aRefs, aOwners, nEntryID, i - n))
            return false;
    return true;
}

// The order matters: transactions are opened, then bulk mode, then come the document row, each
// section with its entries and references, and the next ID. Bulk mode is ended before the
// transactions are closed.
bool tcODBC::WriteDictionary(tcProgress* pProgress)
{
    tcDebugInfo di("WriteDictionary");
    wxStopWatch swAll;
    vkLog(L"<%s>", L"WriteDictionary");
    vkLog(L"Doing WriteNodes");
    tcDocument* pDoc = GetDoc();
    tcDictionary* pRoot = pDoc->GetDictionary();
    if (!pRoot)
        return false;
    // The map is keyed by element pointers, so what an earlier run left behind must not be used
    // for the elements of this one.
    m_mapReloadDefaults.clear();
    // The info row's stamp: no entry reads as changed after it.
    const tsDbTimestamp tsStamp =
        tDateTimeToSQLTimestamp(m_dtDocumentModified.IsValid() ? m_dtDocumentModified : wxDateTime::UNow());
    for (tcDbTable* p : {m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable})
        if (!p->StartAtomicTransaction())
            return false;
    if (!tStartBulk({m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable}))
        return false;
    if (!m_pDocumentTable->InsertRow("????????", static_cast<int>(pRoot->GetID()), tStr(pRoot->GetAttributeSByID(1)),
                                     tStr(pRoot->GetAttributeSByID(2)), tStr(pRoot->GetAttributeSByID(3)),
                                     tStr(pRoot->GetAttributeSByID(4)), tStr(pRoot->GetAttributeSByID(5)),
                                     static_cast<double>(ODBC_SCHEMA_VERSION), tStr(pRoot->GetSoundPath())))
        return false;
    const int nSections = pDoc->GetNumSections();
    // Counts children before any filter is applied. The loop likewise raises nCount before it
    // decides whether to skip one, so the progress text keeps pace with the total even when many
    // entries are left out.
    int nTotal = 0;
    for (int s = 0; s < nSections; ++s)
        if (tcNode* p = pDoc->GetSection(s))
            nTotal += static_cast<int>(p->GetNumChildren());
    int nCount = 0;
    std::vector<tcNode*> aRefs;
    std::vector<unsigned> aOwners;
    for (int s = 0; s < nSections; ++s)
    {
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(pDoc->GetSection(s));
        if (!pSection)
            continue;
        const int nSectionID = static_cast<int>(pSection->GetID());
        // A section without a sort method is stored with -1, as 0 is the index of the first
        // method.
        const int nSort =
            pSection->GetSectionSortMethod() ? pDoc->GetSortMethodIndex(pSection->GetSectionSortMethod()) : -1;
        if (!m_pSectionsTable->InsertRow("?????", nSectionID, tStr(pSection->GetAttributeSByID(1)),
                                         pSection->GetAttributeIByID(2), tStr(pSection->GetAttributeSByID(4)), nSort))
            return false;
        wxStopWatch swEntries;
        vkLog(L"<%s>", L"WriteEntries");
        tcFilter* pFilter = pDoc->GetCurrentFilter(s);
        const int n = static_cast<int>(pSection->GetNumChildren());
        for (int g = 0; g < n; ++g)
        {
            tcEntry* pEntry = dynamic_cast<tcEntry*>(pSection->GetChild(g));
            ++nCount;
            if (pProgress)
            {
                // The first 6 percent are left to earlier steps and the other 94 are shared
                // equally among the sections. With 2 sections, the second one at entry 100 of 200
                // gives 6 + 47 + 23.5, shown as 76.
                double p = 6 + (94 / std::max(1, nSections)) * s;
                if (g > 0)
                    p += g * (94.0 / nSections / n);
                wchar_t sMsg[64];
                swprintf(sMsg, 64, L"Writing data [%d / %d]", nCount, nTotal);
                pProgress->Update(static_cast<unsigned>(p), sMsg);
            }
            if (!pEntry)
                continue;
            // Both tests come before the first insert for the entry, so a skipped one leaves no
            // rows in any table. The filter counts only when its use is switched on and the
            // section has one.
            if (!m_bExportIncludeIncomplete && pEntry->GetAttributeIByID(tcEntry::ATTRID_INCOMPLETE) != 0)
                continue;
            if (m_bExportUseFilter && pFilter && !pFilter->Pass(pEntry, nullptr))
                continue;
            const unsigned nEntryID = pEntry->GetID();
            // This row carries the lemma sign and homonym number that WriteNodeAttributes leaves
            // out, and all entries share one timestamp.
            if (!m_pEntriesTable->InsertRow("??????", static_cast<int>(nEntryID), nSectionID,
                                            tStr(pEntry->GetLemmaSign()), pEntry->GetAttributeIByID(tcEntry::ATTRID_HOMNUM),
                                            0, tsStamp))
            {
                AddSaveError(m_pEntriesTable->GetLastFailedInsert());
                return false;
            }
            if (!WriteNodeAttributes(pEntry, nEntryID))
                return false;
            // The entry itself does not pass through WriteNode, so its children are numbered here
            // by the same rule, from -c up to -1.
            const int c = static_cast<int>(pEntry->GetNumChildren());
            for (int i = 0; i < c; ++i)
                if (!WriteNode(pEntry->GetChild(i), aRefs, aOwners, nEntryID, i - c))
                    return false;
        }
        tTiming(L"WriteEntries", swEntries);
        wxStopWatch swRefs;
        vkLog(L"<%s>", L"WriteReferences");
        for (size_t r = 0; r < aRefs.size(); ++r)
        {
            auto* pRefs = dynamic_cast<tcReferences*>(aRefs[r]);
            if (!pRefs)
                continue;
            const std::wstring sEntry = tDec(aOwners[r]);
            // Runs over targets and senses together, starting from 1 for each references node. A
            // sense has type -1 and does not name its target; it belongs to the target row before
            // it. With two senses on the first of two targets, the rows are target 1, senses 2 and
            // 3, target 4.
            int nCounter = 0;
            for (unsigned k = 0; k < pRefs->GetNumRefEntries(); ++k)
            {
                const unsigned nTarget = pRefs->GetRefEntryID(static_cast<int>(k));
                const std::wstring sTarget = tDec(nTarget);
                if (!m_pTreeTable->InsertRow("?????", static_cast<int>(pRefs->GetID()), sEntry.c_str(),
                                             static_cast<int>(pRefs->GetRefType(static_cast<int>(k))), sTarget.c_str(),
                                             ++nCounter))
                {
                    AddSaveError(m_pTreeTable->GetLastFailedInsert());
                    return false;
                }
                for (int j = 0; j < pRefs->GetNumRefSenses(nTarget); ++j)
                {
                    const std::wstring sSense = tDec(pRefs->GetRefSenseID(nTarget, j));
                    if (!m_pTreeTable->InsertRow("?????", static_cast<int>(pRefs->GetID()), sEntry.c_str(), -1,
                                                 sSense.c_str(), ++nCounter))
                    {
                        AddSaveError(m_pTreeTable->GetLastFailedInsert());
                        return false;
                    }
                }
            }
        }
        // The nodes belong to this section only. Without this, the next section would write their
        // reference rows again.
        aRefs.clear();
        aOwners.clear();
        tTiming(L"WriteReferences", swRefs);
    }
    if (!m_pNextIDTable->StartAtomicTransaction())
        return false;
    // Above every ID in use, whatever the assigner at hand counts from (a
    // source made for this export starts afresh): a new entry of the target
    // must never meet a node it holds.
    unsigned nNext = pDoc->GetIDAssigner() ? pDoc->GetIDAssigner()->GetNextID() : 1;
    {
        // Walks the whole document with a stack of its own instead of recursion, so deep trees do
        // not use up the call stack. Entries that were left out of the export are included, so
        // their IDs are not given out again either.
        unsigned nMax = 0;
        std::vector<tcNode*> aStack{pRoot};
        while (!aStack.empty())
        {
            tcNode* p = aStack.back();
            aStack.pop_back();
            nMax = std::max(nMax, p->GetID());
            for (unsigned k = 0; k < p->GetNumChildren(); ++k)
                if (tcNode* c = p->GetChild(static_cast<int>(k)))
                    aStack.push_back(c);
        }
        // The test keeps nMax + 1 from wrapping round to 0. Otherwise the largest candidate wins:
        // with the assigner at 1, a highest ID of 5000 and an export value of 0, the result is
        // 5001.
        if (nMax != 0xFFFFFFFFu)
            nNext = std::max({nNext, nMax + 1, m_nExportNextID, 1u});
    }
    // This table holds a single row and has a transaction but no bulk mode. That is why the
    // failures from here on end its transaction separately.
    if (!m_pNextIDTable->InsertRow("?", static_cast<int>(nNext)))
    {
        AddSaveError(m_pNextIDTable->GetLastFailedInsert());
        m_pNextIDTable->EndAtomicTransaction(false);
        return false;
    }
    if (!tEndBulk({m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable}))
    {
        m_pNextIDTable->EndAtomicTransaction(false);
        return false;
    }
    bool bOK = true;
    // The transactions are closed one table at a time, and after the first failure the rest are no
    // longer asked to commit.
    for (tcDbTable* p : {m_pNextIDTable, m_pDocumentTable, m_pSectionsTable, m_pEntriesTable, m_pTreeTable})
        if (bOK && !p->EndAtomicTransaction(true))
            bOK = false;
    if (!bOK)
        return false;
    m_mapReloadDefaults.clear();
    vkLog(L"Done WriteNodes");
    tTiming(L"WriteDictionary", swAll);
    return true;
}
