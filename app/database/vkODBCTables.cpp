// The tables of a database document: their definitions, the refusal of
// unsuitable systems, the schema version and its two table layouts.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "services/vkLoggableSource.h"

#include <wx/defs.h>
#include <wx/stopwatch.h>

#include <cmath>
#include <initializer_list>

namespace
{
// The column types. tDefine hands them to tcDbTable::AddColumn unchanged, so a value added or
// renumbered here must mean the same thing there.
enum
{
    T = 1,  // text
    I = 2,  // integer
    R = 3,  // real
    D = 4,  // date-time
    B = 5,  // bytes kept as text
    L = 6   // long text
};
// The column kinds, passed to AddColumn beside the type. The values are not consecutive, so keep
// them explicit when adding one.
enum
{
    PLAIN = 0,
    KEY = 1,
    INDEX = 3
};

// One column of a table definition. Its position in the list is its index in the table, counted
// from 0, and values are fetched by that index: moving a column or inserting one before it changes
// what existing reads return.
struct tsColumn
{
    const wchar_t* sName;
    int nType;
    int nKind;
};

// The bulk counts of a table; every count is 1 on Oracle.
struct tsCounts
{
    // Rows per write on systems other than MySQL and Oracle.
    int nWrite;
    // Takes the place of nWrite on MySQL. Many tables give 1 here and 100 in nWrite, so their
    // writes are batched elsewhere but go row by row on MySQL.
    int nWriteMySQL;
    // Rows per read, shared by MySQL and the other systems except Oracle.
    int nRead;
};

// Serves two tables, blocks and sortorders, so a change here alters both. As with the lists below,
// the array behind the list lives as long as the named constant does, which lets tDefine walk it
// at any later time.
const std::initializer_list<tsColumn> g_aBlocks = {{L"sortorder", I, INDEX}, {L"guid", T, PLAIN}, {L"number", I, INDEX},
                                                   {L"name", T, PLAIN},      {L"size", I, PLAIN}, {L"data", B, PLAIN}};
const std::initializer_list<tsColumn> g_aSpecialTypes = {
    {L"section_id", I, INDEX}, {L"page", I, PLAIN}, {L"attr_id", I, PLAIN}, {L"element_id", I, PLAIN}};
const std::initializer_list<tsColumn> g_aElements = {
    {L"id", I, PLAIN}, {L"classid", I, PLAIN}, {L"name", T, PLAIN}, {L"flags", I, PLAIN}, {L"sortorder", I, KEY}};
const std::initializer_list<tsColumn> g_aAttributes = {
    {L"id", I, PLAIN},      {L"element_id", I, PLAIN}, {L"name", T, PLAIN},  {L"datatype", I, PLAIN},
    {L"attrtype", I, PLAIN}, {L"defvalue", T, PLAIN},  {L"list", I, PLAIN}, {L"flags", I, PLAIN},
    {L"sortorder", I, INDEX}};
const std::initializer_list<tsColumn> g_aRelations = {{L"element_id", I, PLAIN},
                                                      {L"child_id", I, PLAIN},
                                                      {L"type_id", I, PLAIN},
                                                      {L"flags", I, PLAIN},
                                                      {L"sortorder", I, INDEX}};
const std::initializer_list<tsColumn> g_aEntities = {{L"sortorder", I, KEY}, {L"entity", T, PLAIN}, {L"value", T, PLAIN}};
const std::initializer_list<tsColumn> g_aLists = {{L"list_id", I, PLAIN}, {L"name", T, PLAIN}, {L"sortorder", I, KEY}};
const std::initializer_list<tsColumn> g_aListItems = {
    {L"item_id", I, PLAIN}, {L"list_id", I, PLAIN}, {L"name", T, PLAIN}, {L"sortorder", I, INDEX}};
const std::initializer_list<tsColumn> g_aRefTypes = {{L"id", I, PLAIN}, {L"name", T, PLAIN}, {L"sortorder", I, INDEX}};
const std::initializer_list<tsColumn> g_aRefLabelSets = {{L"id", I, KEY}, {L"name", T, PLAIN}};
const std::initializer_list<tsColumn> g_aRefLabels = {
    {L"labelset", I, PLAIN}, {L"id", I, PLAIN}, {L"name", T, PLAIN}, {L"plural", T, PLAIN}};
const std::initializer_list<tsColumn> g_aStyleSets = {{L"id", I, KEY}, {L"name", T, PLAIN}};
// Layout A of the styles table: one column for each property of a style. SetupTables starts with
// it, and OpenTables replaces it with g_aStylesB when the schema version calls for layout B.
const std::initializer_list<tsColumn> g_aStylesA = {
    {L"element_id", I, PLAIN},          {L"attr_id", I, PLAIN},
    {L"styleset_index", I, PLAIN},      {L"font", T, PLAIN},
    {L"fontsize", R, PLAIN},            {L"bold", I, PLAIN},
    {L"italics", I, PLAIN},             {L"underline", I, PLAIN},
    {L"superscript", I, PLAIN},         {L"subscript", I, PLAIN},
    {L"smallcaps", I, PLAIN},           {L"allcaps", I, PLAIN},
    {L"colourfore", T, PLAIN},          {L"colourback", T, PLAIN},
    {L"beforei", T, PLAIN},             {L"afteri", T, PLAIN},
    {L"beforeo", T, PLAIN},             {L"aftero", T, PLAIN},
    {L"beforem", T, PLAIN},             {L"afterm", T, PLAIN},
    {L"betweenm", T, PLAIN},            {L"bparagraph", I, PLAIN},
    {L"alignment", I, PLAIN},           {L"indentnested", R, PLAIN},
    {L"indent", R, PLAIN},              {L"indentl", R, PLAIN},
    {L"indentr", R, PLAIN},             {L"spacea", R, PLAIN},
    {L"spaceb", R, PLAIN},              {L"top_border_width", R, PLAIN},
    {L"top_border_colour", T, PLAIN},   {L"top_border_style", I, PLAIN},
    {L"top_border_padding", R, PLAIN},  {L"bottom_border_width", R, PLAIN},
    {L"bottom_border_colour", T, PLAIN}, {L"bottom_border_style", I, PLAIN},
    {L"bottom_border_padding", R, PLAIN}, {L"left_border_width", R, PLAIN},
    {L"left_border_colour", T, PLAIN},  {L"left_border_style", I, PLAIN},
    {L"left_border_padding", R, PLAIN}, {L"right_border_width", R, PLAIN},
    {L"right_border_colour", T, PLAIN}, {L"right_border_style", I, PLAIN},
    {L"right_border_padding", R, PLAIN}};
// Layout B keeps the three leading columns of layout A at the same indexes and puts the whole
// style into one long text at index 3, where layout A has the font.
const std::initializer_list<tsColumn> g_aStylesB = {
    {L"element_id", I, PLAIN}, {L"attr_id", I, PLAIN}, {L"styleset_index", I, PLAIN}, {L"style", L, PLAIN}};
const std::initializer_list<tsColumn> g_aStylesOrder = {{L"styleset_index", I, PLAIN}, {L"element_id", I, PLAIN},
                                                        {L"type_id", I, PLAIN},        {L"item_id", I, PLAIN},
                                                        {L"visible", I, PLAIN},        {L"sortorder", I, INDEX}};
const std::initializer_list<tsColumn> g_aStylesAutoNumber = {
    {L"styleset_index", I, PLAIN}, {L"attribute", I, PLAIN}, {L"element", I, PLAIN}, {L"always", I, PLAIN},
    {L"breadth", I, PLAIN},        {L"depth", I, PLAIN},     {L"style", I, PLAIN}};
const std::initializer_list<tsColumn> g_aStylesMasks = {
    {L"styleset_index", I, PLAIN}, {L"attr_list_id", I, PLAIN}, {L"included", I, PLAIN}, {L"items", T, PLAIN}};
const std::initializer_list<tsColumn> g_aLabelSets = {{L"ls_index", I, PLAIN}, {L"list_id", I, PLAIN}, {L"name", T, PLAIN}};
const std::initializer_list<tsColumn> g_aLabelsA = {
    {L"ls_index", I, PLAIN}, {L"list_id", I, PLAIN}, {L"item_id", I, PLAIN}, {L"name", T, PLAIN}};
// Layout B only appends sortorder, so indexes 0 to 3 mean the same in both label layouts.
const std::initializer_list<tsColumn> g_aLabelsB = {{L"ls_index", I, PLAIN},
                                                    {L"list_id", I, PLAIN},
                                                    {L"item_id", I, PLAIN},
                                                    {L"name", T, PLAIN},
                                                    {L"sortorder", I, PLAIN}};
// schema_version stands at index 6, and LoadSchema reads it with GetReal(6). A column inserted
// before it would make that call read another value, so a new column belongs at the end.
const std::initializer_list<tsColumn> g_aDocument = {{L"node_id", I, PLAIN},    {L"name", T, PLAIN},
                                                     {L"description", T, PLAIN}, {L"createdby", T, PLAIN},
                                                     {L"copyright", T, PLAIN},   {L"url", T, PLAIN},
                                                     {L"schema_version", R, PLAIN}, {L"mediapath", T, PLAIN}};
// The sections are read up to 1000 rows at a time, as set in SetupTables.
const std::initializer_list<tsColumn> g_aSections = {{L"node_id", I, KEY},
                                                     {L"name", T, PLAIN},
                                                     {L"options", I, PLAIN},
                                                     {L"alphabetql", T, PLAIN},
                                                     {L"sortmethod_index", I, PLAIN}};
// The first five columns must stay in step with g_aEntryList, which describes the same table. The
// columns entry_version and entry_saved_by are not listed here: OpenStoredVersions adds them to
// the database with ALTER TABLE, for new databases as well.
const std::initializer_list<tsColumn> g_aEntries = {{L"node_id", I, KEY},   {L"section_id", I, INDEX},
                                                    {L"name", T, INDEX},    {L"number", I, PLAIN},
                                                    {L"deleted", I, INDEX}, {L"modified", D, INDEX}};
// The entry list reads the entries table without `modified`, which it does
// not use: the time stamp of every row is not fetched and converted.
const std::initializer_list<tsColumn> g_aEntryList = {{L"node_id", I, KEY},   {L"section_id", I, INDEX},
                                                      {L"name", T, INDEX},    {L"number", I, PLAIN},
                                                      {L"deleted", I, INDEX}};
const std::initializer_list<tsColumn> g_aNextID = {{L"nextnodeid", I, PLAIN}};
const std::initializer_list<tsColumn> g_aUsersA = {{L"user_id", I, KEY},       {L"name", T, PLAIN},
                                                   {L"pass", T, PLAIN},        {L"fullname", T, PLAIN},
                                                   {L"description", T, PLAIN}, {L"loggedin", I, PLAIN},
                                                   {L"permissions", T, PLAIN}, {L"deleted", I, PLAIN}};
// Layout B puts fieldpermissions before deleted, so deleted moves from index 7 to index 8. Code
// that reads it by number has to know which layout is in use.
const std::initializer_list<tsColumn> g_aUsersB = {
    {L"user_id", I, KEY},      {L"name", T, PLAIN},        {L"pass", T, PLAIN},
    {L"fullname", T, PLAIN},   {L"description", T, PLAIN}, {L"loggedin", I, PLAIN},
    {L"permissions", T, PLAIN}, {L"fieldpermissions", T, PLAIN}, {L"deleted", I, PLAIN}};
// The session column came later: a table without it gets it when opened.
const std::initializer_list<tsColumn> g_aCheckouts = {
    {L"node_id", I, KEY}, {L"user_id", I, PLAIN}, {L"modified", D, PLAIN}, {L"session_id", I, PLAIN}};
// The fallback of OpenCheckoutSessions when session_id can't be added. It is g_aCheckouts without
// its last column, so the remaining indexes are the same.
const std::initializer_list<tsColumn> g_aCheckoutsNoSession = {
    {L"node_id", I, KEY}, {L"user_id", I, PLAIN}, {L"modified", D, PLAIN}};
// Only the starting definition made by SetupTables. OpenTables replaces it with six or seven
// columns before the info table is opened or created.
const std::initializer_list<tsColumn> g_aInfo5 = {{L"document_modified", D, PLAIN},
                                                  {L"styles_modified", D, PLAIN},
                                                  {L"users_modified", D, PLAIN},
                                                  {L"blocks_modified", D, PLAIN},
                                                  {L"database_lock_user_id", I, PLAIN}};
// dtd_modified comes before database_lock_user_id, which therefore stands at index 5 here and at
// index 4 in g_aInfo5. g_aInfo7 appends its extra column and keeps these six indexes.
const std::initializer_list<tsColumn> g_aInfo6 = {
    {L"document_modified", D, PLAIN}, {L"styles_modified", D, PLAIN}, {L"users_modified", D, PLAIN},
    {L"blocks_modified", D, PLAIN},   {L"dtd_modified", D, PLAIN},    {L"database_lock_user_id", I, PLAIN}};
// The document version came later: an info table without it gets it when
// opened.
const std::initializer_list<tsColumn> g_aInfo7 = {
    {L"document_modified", D, PLAIN}, {L"styles_modified", D, PLAIN}, {L"users_modified", D, PLAIN},
    {L"blocks_modified", D, PLAIN},   {L"dtd_modified", D, PLAIN},    {L"database_lock_user_id", I, PLAIN},
    {L"document_version", I, PLAIN}};
const std::initializer_list<tsColumn> g_aTree = {{L"node_id", I, INDEX},
                                                 {L"entry_id", T, INDEX},
                                                 {L"type_id", I, INDEX},
                                                 {L"data", L, INDEX},
                                                 {L"sortorder", I, INDEX}};

// Builds the description of one table on the given connection; nothing is opened or created in the
// database yet. The table name is the prefix directly followed by sName, so the prefix "x_" and
// L"styles" give "x_styles". The caller owns the returned object and deletes it before putting
// another definition in its place.
tcDbTable* tDefine(tcDbConnection* pDb, const wxString& sPrefix, const wchar_t* sName,
                   const std::initializer_list<tsColumn>& aColumns, const tsCounts& counts)
{
    // The number of columns is fixed at construction, so it is taken from the same list that the
    // loop then adds.
    tcDbTable* p = new tcDbTable((sPrefix + sName).ToStdWstring(), static_cast<unsigned short>(aColumns.size()), pDb);
    for (const tsColumn& c : aColumns)
        p->AddColumn(c.sName, c.nType, c.nKind);
    // Picks the batch sizes by system. The counts {100, 15, 20} give 100 rows per write and 20 per
    // read on PostgreSQL, 15 and 20 on MySQL, and 1 and 1 on Oracle.
    const int nDbms = pDb->Dbms();
    if (nDbms == DBMS_ORACLE)
        p->SetBulkCounts(1, 1);
    else
        p->SetBulkCounts(nDbms == DBMS_MY_SQL ? counts.nWriteMySQL : counts.nWrite, counts.nRead);
    return p;
}

const wchar_t* const g_sAccessRefused =
    L"Unfortunately we do not support Microsoft Access as a database backend. We recommend PostgreSQL as a good free "
    L"database backend or Microsoft SQL Server as a commercial backend.";
const wchar_t* const g_sNativeClientAddress = L"https://learn.microsoft.com/sql/connect/odbc/download-odbc-driver-for-sql-server";
}

// This text and the next end in "from " because SetupTables appends the download address to them.
// The text for SQL Server 2000 is complete as it stands.
const wchar_t* const g_sOdbcRefuse2008 =
    L"The ODBC driver you are attempting to use is too old to be used with SQL server 2008 or greater.\n"
    L"Please use the correct ODBC driver for this server named  \"SQL Native Client\" not \"SQL Server\". \n"
    L"You can get this ODBC driver from ";
const wchar_t* const g_sOdbcRefuse2005 =
    L"The ODBC driver you are attempting to use is too old to be used with SQL server 2005 or greater.\n"
    L"Please use the correct ODBC driver for this server named  \"SQL Native Client\" not \"SQL Server\". \n"
    L"You can get this ODBC driver from ";
const wchar_t* const g_sOdbcRefuse2000 =
    L"The ODBC driver you are attempting to use is too new to be used with SQL server 2000.\n"
    L"Please use the ODBC driver that is packaged with SQL server 2000 named \"SQL Server\" not \"SQL Native Client\".";

// Checks the prefix and the database system, then builds the table objects for the main
// connection, the worker connections and the ID connection. It must run before OpenTables, which
// needs the document table object. It assigns the member pointers without deleting earlier objects
// and appends to the list of worker tables, so both must have been cleared before it runs again.
bool tcODBC::SetupTables()
{
    tcDebugInfo di("SetupTables");
    vkLog(L"Setting up the database tables");
    if (!m_pDb)
        return false;
    // The prefix stands in SQL text: anything but [A-Za-z0-9_] is refused;
    // no prefix at all is allowed.
    if (!m_sTablePrefix.empty() && !tDbIsSafeName(m_sTablePrefix.ToStdWstring()))
    {
        const std::wstring s = L"The table prefix \"" + m_sTablePrefix.ToStdWstring() +
                               L"\" may only hold the letters A to Z, digits and _.";
        // The refusal is recorded for loading and for saving, because the same setup may serve
        // either.
        AddLoadError(s);
        AddSaveError(s);
        return false;
    }
    const wxString& p = m_sTablePrefix;
    // This one is defined ahead of the system checks, so a refusal below returns with the blocks
    // table set and the tables after it not yet defined by this call.
    m_pBlocksTable = tDefine(m_pDb, p, L"blocks", g_aBlocks, {1, 1, 10});
    const tsDbVersion& v = m_pDb->GetDbmsVersion();
    const tsDbVersion& d = m_pDb->GetDriverVersion();
    vkLog(L"Database name: %s", tDbmsLogName(m_pDb->Dbms()));
    vkLog(L"Database version: %d,%d,%d", v.nMajor, v.nMinor, v.nBuild);
    vkLog(L"ODBC Driver version: %d,%d,%d", d.nMajor, d.nMinor, d.nBuild);
    // Access is refused with a message box alone; unlike the refusals below, no load or save error
    // is recorded.
    if (m_pDb->Dbms() == DBMS_ACCESS)
    {
        tPromptMessageBox(g_sAccessRefused, L"Error", wxOK | wxICON_ERROR, wxOK);
        return false;
    }
    if (m_pDb->Dbms() == DBMS_MS_SQL_SERVER)
    {
        // Server and driver are compared by major version, newest server first. Server 10 with
        // driver 9 is refused as too old, and so is server 9 with driver 8; server 9 with driver 9
        // passes. Server 8 is the other way round: driver 3 passes and driver 4 is refused as too
        // new. An empty text means that the pair is accepted.
        std::wstring sRefusal;
        if (v.nMajor >= 10 && d.nMajor <= 9)
            sRefusal = std::wstring(g_sOdbcRefuse2008) + g_sNativeClientAddress;
        else if (v.nMajor == 9 && d.nMajor <= 8)
            sRefusal = std::wstring(g_sOdbcRefuse2005) + g_sNativeClientAddress;
        else if (v.nMajor < 9 && d.nMajor >= 4)
            sRefusal = g_sOdbcRefuse2000;
        if (!sRefusal.empty())
        {
            AddLoadError(sRefusal);
            AddSaveError(sRefusal);
            return false;
        }
    }
    const bool bOracle = m_pDb->Dbms() == DBMS_ORACLE;
    // Has the same columns as the blocks table but larger batches, since the counts belong to the
    // table object and not to the column list.
    m_pSortOrdersTable = tDefine(m_pDb, p, L"sortorders", g_aBlocks, {100, 1, 20});
    m_pSpecialTypesTable = tDefine(m_pDb, p, L"specialtypes", g_aSpecialTypes, {100, 1, 20});
    m_pElementsTable = tDefine(m_pDb, p, L"elements", g_aElements, {100, 1, 20});
    m_pAttributesTable = tDefine(m_pDb, p, L"attributes", g_aAttributes, {100, 1, 20});
    m_pRelationsTable = tDefine(m_pDb, p, L"relations", g_aRelations, {100, 1, 20});
    m_pEntitiesTable = tDefine(m_pDb, p, L"entities", g_aEntities, {2, 2, 2});
    m_pListsTable = tDefine(m_pDb, p, L"lists", g_aLists, {100, 1, 10});
    m_pListItemsTable = tDefine(m_pDb, p, L"listitems", g_aListItems, {100, 1, 10});
    m_pRefTypesTable = tDefine(m_pDb, p, L"reference_types", g_aRefTypes, {100, 1, 10});
    m_pRefLabelSetsTable = tDefine(m_pDb, p, L"reference_labelsets", g_aRefLabelSets, {100, 1, 10});
    m_pRefLabelsTable = tDefine(m_pDb, p, L"reference_labels", g_aRefLabels, {100, 15, 10});
    m_pStyleSetsTable = tDefine(m_pDb, p, L"stylesets", g_aStyleSets, {5, 5, 5});
    // Styles, users and labels start in layout A because the schema version is not known until
    // LoadSchema has read the document table. OpenTables swaps them afterwards where needed.
    m_pStylesTable = tDefine(m_pDb, p, L"styles", g_aStylesA, {100, 1, 100});
    m_pStylesOrderTable = tDefine(m_pDb, p, L"styles_order", g_aStylesOrder, {100, 15, 100});
    m_pStylesAutoNumberTable = tDefine(m_pDb, p, L"styles_autonumber", g_aStylesAutoNumber, {15, 15, 20});
    m_pStylesMasksTable = tDefine(m_pDb, p, L"styles_masks", g_aStylesMasks, {10, 10, 10});
    m_pLabelSetsTable = tDefine(m_pDb, p, L"labelsets", g_aLabelSets, {10, 10, 10});
    m_pLabelsTable = tDefine(m_pDb, p, L"labels", g_aLabelsA, {5, 5, 5});
    m_pDocumentTable = tDefine(m_pDb, p, L"document", g_aDocument, {5, 5, 5});
    m_pSectionsTable = tDefine(m_pDb, p, L"sections", g_aSections, {100, 15, 1000});
    // The entries table is read in large batches; its writes keep the
    // layer's default.
    m_pEntriesTable = tDefine(m_pDb, p, L"entries", g_aEntries, {1, 1, 10000});
    if (bOracle)
        m_pEntriesTable->SetBulkCounts(1, 1);
    // A second object on the same database table as m_pEntriesTable, with a shorter column list.
    // OpenTables opens both, but CreateTables creates only the first.
    m_pEntryListTable = tDefine(m_pDb, p, L"entries", g_aEntryList, {1, 1, 10000});
    m_pNextIDTable = tDefine(m_pDb, p, L"nextid", g_aNextID, {1, 1, 1});
    m_pUsersTable = tDefine(m_pDb, p, L"users", g_aUsersA, {15, 15, 20});
    m_pCheckoutsTable = tDefine(m_pDb, p, L"checkouts", g_aCheckouts, {50, 15, 50});
    m_pInfoTable = tDefine(m_pDb, p, L"info", g_aInfo5, {1, 1, 1});
    m_pTreeTable = tDefine(m_pDb, p, L"tree", g_aTree, {200, 1, 200});
    // Each worker connection gets its own object for the tree table, bound to that connection.
    // They all describe the one table in the database, so they are opened with the others but not
    // created.
    for (tcDbConnection* pWorker : m_apWorkerDb)
    {
        tcDbTable* pTree = tDefine(pWorker, p, L"tree", g_aTree, {0, 0, 100});
        if (pWorker->Dbms() == DBMS_ORACLE)
            pTree->SetBulkCounts(1, 1);
        m_apWorkerTreeTables.push_back(pTree);
    }
    // Uses the separate ID connection when there is one and the main connection otherwise. It
    // describes the same table as m_pNextIDTable, which is the object that OpenTables opens and
    // CreateTables creates.
    m_pIDNextIDTable = tDefine(m_pIDDb ? m_pIDDb : m_pDb, p, L"nextid", g_aNextID, {1, 1, 1});
    vkLog(L"The database tables are set up");
    return true;
}

// Reads the schema version, settles the table layouts that follow from it and opens the tables.
// With bCreate set it returns false on every path, even when nothing failed: the call then serves
// to choose the layouts, and CreateTables does the creating. Without that earlier call
// CreateTables would make the info table with the five columns of g_aInfo5.
bool tcODBC::OpenTables(bool bCreate)
{
    tcDebugInfo di("OpenTables");
    wxStopWatch sw;
    vkLog(L"<%s>", L"OPENTABLES");
    if (!m_pDb || !m_pDocumentTable)
        return false;
    // The document table comes first because its row holds the version that decides the layouts.
    // When creating, a failure to open is expected, as the table may not exist yet;
    // m_fSchemaVersion then keeps the value it already had.
    if (m_pDocumentTable->Open(bCreate))
    {
        if (!LoadSchema())
            return false;
    }
    else if (!bCreate)
    {
        vkLog(L"Failed to open %s table", L"Dictionary");
        return false;
    }
    // LoadSchema may have reconnected, which built new table objects.
    if (!m_pDb || !m_pInfoTable)
        return false;
    // The definition from SetupTables is dropped in either case. An existing database starts with
    // six columns, since its info table may lack document_version; OpenStoredVersions moves on to
    // seven once the column is known to be there.
    delete m_pInfoTable;
    // A new database gets the document version with its info table.
    m_pInfoTable = tDefine(m_pDb, m_sTablePrefix, L"info", bCreate ? g_aInfo7 : g_aInfo6, {1, 1, 1});
    // The three tables change together, so a database is in layout A or layout B as a whole. The
    // objects must be exchanged before the list below is built and before any of them is opened or
    // created.
    if (tSchemaUsesLayoutB(m_fSchemaVersion))
    {
        delete m_pStylesTable;
        m_pStylesTable = tDefine(m_pDb, m_sTablePrefix, L"styles", g_aStylesB, {100, 15, 100});
        delete m_pUsersTable;
        m_pUsersTable = tDefine(m_pDb, m_sTablePrefix, L"users", g_aUsersB, {15, 15, 20});
        delete m_pLabelsTable;
        m_pLabelsTable = tDefine(m_pDb, m_sTablePrefix, L"labels", g_aLabelsB, {100, 15, 20});
    }
    // The definitions are now ready for CreateTables. There is nothing to open yet, and false is
    // what the caller gets here.
    if (bCreate)
        return false;
    vkLog(L"Opening the database tables");
    struct tsOpen
    {
        tcDbTable* p;
        const wchar_t* sName;
    };
    // The list copies the pointers, so it has to be built after the exchanges above; otherwise it
    // would hold deleted objects. The names are used for the log only and often differ from the
    // table names: "Lemmas" is the entries table and "plugins" the blocks table. The document
    // table is absent because it was opened at the start.
    std::vector<tsOpen> a = {{m_pBlocksTable, L"plugins"},
                             {m_pSortOrdersTable, L"dtdsortorders"},
                             {m_pSpecialTypesTable, L"specialtypes"},
                             {m_pStylesMasksTable, L"masks"},
                             {m_pStylesAutoNumberTable, L"AutoNumber"},
                             {m_pElementsTable, L"dtdelements"},
                             {m_pAttributesTable, L"dtdattributes"},
                             {m_pRelationsTable, L"dtdrelations"},
                             {m_pEntitiesTable, L"dtdentities"},
                             {m_pListsTable, L"dtdlists"},
                             {m_pListItemsTable, L"dtdlistitems"},
                             {m_pRefTypesTable, L"refdesc"},
                             {m_pRefLabelSetsTable, L"reflabelsets"},
                             {m_pRefLabelsTable, L"reflabels"},
                             {m_pStyleSetsTable, L"stylesets"},
                             {m_pStylesTable, L"styles"},
                             {m_pStylesOrderTable, L"stylesorder"},
                             {m_pLabelSetsTable, L"labelsets"},
                             {m_pLabelsTable, L"labels"},
                             {m_pSectionsTable, L"Language"},
                             {m_pEntriesTable, L"Lemmas"},
                             {m_pEntryListTable, L"Lemmas"},
                             {m_pTreeTable, L"Attribute"}};
    // The worker objects are logged under the same name as the main tree table, so a failure line
    // does not tell which connection it came from.
    for (tcDbTable* p : m_apWorkerTreeTables)
        a.push_back({p, L"Attribute"});
    a.push_back({m_pNextIDTable, L"nextid"});
    a.push_back({m_pUsersTable, L"users"});
    a.push_back({m_pInfoTable, L"info"});
    a.push_back({m_pCheckoutsTable, L"checkouts"});
    // Stops at the first object that is missing or fails to open; those opened before it stay
    // open.
    for (const tsOpen& o : a)
        if (!o.p || !o.p->Open(false))
        {
            vkLog(L"Failed to open %s table", o.sName);
            return false;
        }
    // These two run last because they probe, and may alter, tables that have just been opened, and
    // may replace the check-outs and info objects. A database that merely can't take the new
    // columns still opens; false here means a lost connection, a missing object or a replaced
    // table that did not open.
    if (!OpenCheckoutSessions() || !OpenStoredVersions())
        return false;
    const long long nMicro = sw.TimeInMicro().GetValue();
    vkLogTimingEnd(L"OPENTABLES", nMicro);
    return true;
}

namespace
{
// Whether the table has the column; a failed probe leaves some servers'
// transaction unusable, so it ends either way.
bool tHasColumn(tcDbConnection* pDb, const std::wstring& sTable, const std::wstring& sColumn)
{
    // The condition is never true, so no rows come back and only the names are tested. A lost
    // connection also makes this false, which is why callers ask IsConnectionLost before they take
    // the column for missing.
    const bool bOK = pDb->ExecSql(L"SELECT " + sColumn + L" FROM " + sTable + L" WHERE 1 = 0");
    if (bOK)
        pDb->CommitTrans();
    else
        pDb->RollbackTrans();
    return bOK;
}

// Adds an integer column that old rows and older programs' inserts leave 0;
// true when the table has it afterwards (another program may have added it
// at the same moment).
bool tAddIntegerColumn(tcDbConnection* pDb, const std::wstring& sTable, const std::wstring& sColumn)
{
    // Success of the ALTER itself is not what counts. If two programs open the database together,
    // the second ALTER can fail because the column exists; it is rolled back, the probe below
    // finds the column and the result is still true.
    if (pDb->ExecSql(L"ALTER TABLE " + sTable + L" ADD " + sColumn + L" INTEGER DEFAULT 0"))
        pDb->CommitTrans();
    else
        pDb->RollbackTrans();
    return tHasColumn(pDb, sTable, sColumn);
}
}

// Makes sure that the entries table has entry_version and entry_saved_by and that the info table
// has document_version, adding what is missing. m_bStoredVersions becomes true only when all three
// are there. If one can't be added the result is still true and changes are told by time stamps;
// false is kept for a lost connection, a missing object or an info table that fails to reopen.
// Both OpenTables and CreateTables end with it.
bool tcODBC::OpenStoredVersions()
{
    // Cleared first, so that every early return leaves the version columns marked as not in use.
    m_bStoredVersions = false;
    if (!m_pDb || !m_pEntriesTable || !m_pInfoTable)
        return false;
    const std::wstring sEntries = m_pEntriesTable->GetTableName();
    const std::wstring sEntryColumn = tODBCColumn(m_pEntriesTable, L"entry_version");
    const std::wstring sInfo = m_pInfoTable->GetTableName();
    const std::wstring sInfoColumn = tODBCColumn(m_pInfoTable, L"document_version");
    bool bEntries = tHasColumn(m_pDb, sEntries, sEntryColumn);
    if (!bEntries && !m_pDb->IsConnectionLost())
    {
        // The index is tried only when this call has added the column. For the table "x_entries"
        // it is named "x_entries_entry_version". If creating it fails, the transaction is rolled
        // back and the column is used without an index.
        bEntries = tAddIntegerColumn(m_pDb, sEntries, sEntryColumn);
        // The document check looks the changed rows up by version.
        if (bEntries && m_pDb->ExecSql(L"CREATE INDEX " + sEntries + L"_entry_version ON " + sEntries + L" (" +
                                       sEntryColumn + L")"))
            m_pDb->CommitTrans();
        else if (bEntries)
            m_pDb->RollbackTrans();
    }
    // Who wrote the row last, so that a deletion can be said with the name
    // of its user.
    const std::wstring sByColumn = tODBCColumn(m_pEntriesTable, L"entry_saved_by");
    // If this column can't be had, bEntries turns false and entry_version is not used either: the
    // two count only together.
    if (bEntries && !tHasColumn(m_pDb, sEntries, sByColumn))
        bEntries = !m_pDb->IsConnectionLost() && tAddIntegerColumn(m_pDb, sEntries, sByColumn);
    // With bEntries false the info table is neither probed nor altered, as its version is of no
    // use without those of the entries.
    bool bInfo = bEntries && tHasColumn(m_pDb, sInfo, sInfoColumn);
    if (bEntries && !bInfo && !m_pDb->IsConnectionLost())
        bInfo = tAddIntegerColumn(m_pDb, sInfo, sInfoColumn);
    // Checked before bInfo is judged, because a lost connection makes the probes fail just as a
    // missing column does and must not be taken for a database without versions.
    if (m_pDb->IsConnectionLost())
        return false;
    if (!bInfo)
    {
        vkLog(L"The database has no version columns and none can be added; changes are told by their time stamps");
        return true;
    }
    // True for an existing database, which OpenTables opened with six columns. A new one already
    // has the seven of g_aInfo7 and keeps its object.
    if (m_pInfoTable->GetNumColumns() < 7)
    {
        delete m_pInfoTable;
        m_pInfoTable = tDefine(m_pDb, m_sTablePrefix, L"info", g_aInfo7, {1, 1, 1});
        if (!m_pInfoTable->Open(false))
            return false;
    }
    m_bStoredVersions = true;
    return true;
}

// Finds out whether check-outs can be recorded by session, adding the session_id column if needed.
// It uses m_pDb and m_pCheckoutsTable without testing them, so it has to follow the opening loop
// of OpenTables, which has already checked the table. Without the column it still succeeds, with
// m_bCheckoutSessions false, as long as the shorter definition opens.
bool tcODBC::OpenCheckoutSessions()
{
    m_bCheckoutSessions = false;
    const std::wstring sTable = m_pCheckoutsTable->GetTableName();
    const std::wstring sColumn = tODBCColumn(m_pCheckoutsTable, L"session_id");
    auto fHasColumn = [&]() {
        const bool bOK = m_pDb->ExecSql(L"SELECT " + sColumn + L" FROM " + sTable + L" WHERE 1 = 0");
        // A failed statement leaves some servers' transaction unusable.
        if (bOK)
            m_pDb->CommitTrans();
        else
            m_pDb->RollbackTrans();
        return bOK;
    };
    if (fHasColumn())
    {
        m_bCheckoutSessions = true;
        return true;
    }
    // A failed probe on a dead connection says nothing about the column, so no ALTER is tried.
    if (m_pDb->IsConnectionLost())
        return false;
    // Old rows keep a NULL session: held by an unknown session of their user.
    if (m_pDb->ExecSql(L"ALTER TABLE " + sTable + L" ADD " + sColumn + L" INTEGER"))
        m_pDb->CommitTrans();
    else
        m_pDb->RollbackTrans();
    // Another program may have added it at the same moment.
    if (fHasColumn())
    {
        vkLog(L"The check-outs table now records the session of each check-out");
        m_bCheckoutSessions = true;
        return true;
    }
    if (m_pDb->IsConnectionLost())
        return false;
    vkLog(L"The check-outs table has no session column and none can be added; check-outs are told apart by user only");
    // The definition must match the table, so the object is rebuilt without session_id. The new
    // object has not been opened yet, and its Open decides the result.
    delete m_pCheckoutsTable;
    m_pCheckoutsTable = tDefine(m_pDb, m_sTablePrefix, L"checkouts", g_aCheckoutsNoSession, {50, 15, 50});
    return m_pCheckoutsTable->Open(false);
}

// Reads the schema version from the document table into m_fSchemaVersion and decides whether the
// database can be loaded. A lost connection is restored and the read repeated. That may replace
// the table objects, so callers must fetch the member pointers again afterwards.
bool tcODBC::LoadSchema()
{
    tcDebugInfo di("LoadSchema");
    vkLog(L"Loading the database schema");
    vkLog(L"Highest supported schema version[%f]", static_cast<double>(ODBC_SCHEMA_VERSION));
    for (;;)
    {
        // Tested on every round, because a reconnect builds new table objects; a pointer kept from
        // the round before could be stale.
        if (!m_pDocumentTable)
            return false;
        const bool bRead = m_pDocumentTable->StartRead(L"", L"");
        if (bRead && m_pDocumentTable->SelectNext())
            break;
        // Taken before the buffers are cleared, so that the cause of the failed read decides
        // between giving up and reconnecting. Only a read that started, found no row and kept its
        // connection is reported as an incomplete document.
        const bool bLost = m_pDb && m_pDb->IsConnectionLost();
        if (m_pDocumentTable)
            m_pDocumentTable->ClearBulkQueryBuffers(true);
        // The document's row goes in with its entries, in one transaction:
        // tables without it are what a save cut short leaves behind.
        if (bRead && !bLost)
            AddLoadError(L"The data source " + tLoggableSource(m_sDataSourceName.ToStdWstring()) +
                         L" holds no complete document under the prefix \"" + m_sTablePrefix +
                         L"\": its tables are there but the document's row is not, as a save into it that did "
                         L"not finish leaves them.");
        if (!bLost)
            return false;
        if (!ODBC_HANDLE_RECONNECT(this))
            return false;
    }
    // The index of schema_version in g_aDocument. The value is taken while the row is still held,
    // before the buffers are cleared.
    const float v = m_pDocumentTable->GetReal(6);
    // Stored before the version is judged, so it is set even when the schema is refused below.
    m_fSchemaVersion = v;
    m_pDocumentTable->ClearBulkQueryBuffers(true);
    vkLog(L"Database schema version[%f]", static_cast<double>(v));
    const float t = ODBC_SCHEMA_TOLERANCE;
    const float fOurs = ODBC_SCHEMA_VERSION;
    // The versions are floats, so they are compared within a tolerance; an exact comparison could
    // take a rounded copy of the same version for an older or newer one.
    if (std::fabs(v - fOurs) < t)
        return true;
    if (v < fOurs)
    {
        // A stored 0 is treated like schema 1.0, and both are refused.
        if (std::fabs(v) < t || std::fabs(v - 1.0f) < t)
        {
            tPromptMessageBox(L"The database you are loading uses an old deprecated Schema [Schema 1.0] that is no longer "
                              L"supported. Please contact Kelvora support for assistance with upgrading.",
                              L"Warning", wxOK | wxICON_INFORMATION, wxOK);
            return false;
        }
        // Version 2.0 loads without the warning that the other older versions get.
        if (std::fabs(v - 2.0f) < t)
            return true;
        const wchar_t* sOlder =
            L"The database you are loading uses an older schema.\nIt is recommended that you should update to the latest "
            L"schema as soon as possible.\nYou can do this by saving this database to a new ODBC database with a "
            L"different prefix, or by saving to file, erasing this database and then creating a new ODBC database in "
            L"its place with the same prefix.\nContact the administrator or Kelvora support team for further "
            L"information if necessary.";
        // Where no user can answer, the warning goes to the log instead of a message box; the
        // database is loaded either way.
        if (tPromptNoUserInteraction())
            vkLogVisibleWarning(L"%s", sOlder);
        else
            tPromptMessageBox(sOlder, L"Warning", wxOK | wxICON_INFORMATION, wxOK);
        return true;
    }
    // Only the whole part decides here. If ours were 4.1, a database with 4.3 would load after a
    // warning, while 5.0 would be refused with a load error.
    if (std::floor(v) == std::floor(fOurs))
    {
        tPromptMessageBox(
            L"The database is using a newer schema version than the schema this version of the software uses.\nYou will "
            L"be able to load the database, but some features may be unavailable.\nYou should update to the most recent "
            L"release of this application as soon as possible in order to make proper use of the new schema (use "
            L"'Help/Check for updates').",
            L"Warning", wxOK | wxICON_INFORMATION, wxOK);
        return true;
    }
    AddLoadError(L"The schema of this database is newer than the schema this version of the software is capable of "
                 L"loading, you should update to the latest version (use 'Help/Check for updates').");
    return false;
}

// Creates the tables of a new database from the definitions that SetupTables made and OpenTables,
// called with bCreate, adjusted. It stops at the first failure and does not remove the tables
// created before it.
bool tcODBC::CreateTables()
{
    tcDebugInfo di("CreateTables");
    wxStopWatch sw;
    vkLog(L"<%s>", L"CREATETABLES");
    vkLog(L"Creating the database tables");
    // Each database table appears once. The entry list, the worker tree tables and the ID
    // connection's nextid object are left out because they are further objects on tables already
    // in this list.
    for (tcDbTable* p : {m_pBlocksTable,         m_pSortOrdersTable,       m_pSpecialTypesTable, m_pStylesMasksTable,
                         m_pStylesAutoNumberTable, m_pElementsTable,       m_pAttributesTable,   m_pRelationsTable,
                         m_pEntitiesTable,       m_pListsTable,            m_pListItemsTable,    m_pRefTypesTable,
                         m_pRefLabelSetsTable,   m_pRefLabelsTable,        m_pStyleSetsTable,    m_pStylesTable,
                         m_pStylesOrderTable,    m_pLabelSetsTable,        m_pLabelsTable,       m_pDocumentTable,
                         m_pSectionsTable,       m_pEntriesTable,          m_pTreeTable,         m_pNextIDTable,
                         m_pUsersTable,          m_pInfoTable,             m_pCheckoutsTable})
        if (!p || !p->Create())
            return false;
    // The entries table has just been created without its version columns, so this adds them and
    // the index. The info table already has document_version when it was defined from g_aInfo7.
    if (!OpenStoredVersions())
        return false;
    const long long nMicro = sw.TimeInMicro().GetValue();
    vkLogTimingEnd(L"CREATETABLES", nMicro);
    return true;
}
