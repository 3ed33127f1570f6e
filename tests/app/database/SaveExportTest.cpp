// Saving into a database: node IDs reserved in the database, the rows of
// entries and schema tables, export and Save As into a new prefix read back
// by the opening steps, and Save of changes in one transaction.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"
#include "database/vkODBCIDAssigner.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkGUID.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "io/vkExportOptions.h"
#include "model/vkIDAssigner.h"
#include "model/vkBlock.h"
#include "services/vkAssertReports.h"
#include "users/DlgUsers.h"
#include "services/vkPrivileges.h"

#include "../../support/vkSaveFixture.h"
#include "../../support/vkDbBackends.h"
#include "../../support/vkDialogKeys.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkLogCapture.h"
#include "vkTwoInstances.h"

#include <wx/textdlg.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace qtest;
using namespace qsave;

namespace
{
// The stress-test mode for the test's scope.
class tcStressMode
{
public:
    // Puts the process into stress mode by replacing the StressTests service hooks with a set
    // whose fRunning is true. Hooks and working folder are process-wide, so the object must live
    // only as long as the code that is to see the mode. The destructor puts back default hooks,
    // not the ones found here, so two nested objects would end the mode at the inner one's end.
    tcStressMode()
    {
        // The SQL log of stress runs goes into the working folder.
        char s[4096];
        // Falls back to "." when the current folder cannot be read, so that the destructor's chdir
        // then stays where the process is instead of failing on an empty path.
        m_sOld = getcwd(s, sizeof s) ? s : ".";
        // The folder changes before the hooks are installed, so nothing that runs under them can
        // write to the old folder. ADD_FAILURE is used because an ASSERT macro returns from its
        // function, which a constructor does not allow.
        if (chdir(MakeTempDir("stress").c_str()) != 0)
            ADD_FAILURE() << "no temporary folder";
        tsStressTestHooks h;
        h.fRunning = [] { return true; };
        tServiceHooks().StressTests = h;
    }
    ~tcStressMode()
    {
        // The mode is switched off before the folder changes back, the reverse of the
        // constructor's order, so no stress-mode code runs in the old folder.
        tServiceHooks().StressTests = tsStressTestHooks();
        if (chdir(m_sOld.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_sOld;
    }

private:
    // The folder the constructor found, to which the destructor returns.
    std::string m_sOld;
};

// Reads the stored ID counter through a source and document of its own, so the tests compare what
// the database holds and not what the source under test remembers. Gives -1 when the source cannot
// be pointed at the database, the read does not start or the table has no row; no test here
// expects -1, so each of these shows up as a wrong count.
int tCounter(tcDbDocumentFixture& fx)
{
    // The document outlives the source that points at it.
    tcTestDocument d;
    tcODBC s;
    if (!fx.Point(s, d.doc, true) || !s.m_pNextIDTable->StartRead(L"", L"") || !s.m_pNextIDTable->SelectNext())
        return -1;
    // The value is taken out before the buffers are cleared, since the column is read from the row
    // that SelectNext fetched.
    const int n = s.m_pNextIDTable->GetInt(0);
    s.m_pNextIDTable->ClearBulkQueryBuffers(true);
    return n;
}

// A tree row as read back.
struct tsSavedRow
{
    // The node the row belongs to: for a child row the parent, for an attribute row the node that
    // has the attribute.
    int nNode;
    std::wstring sEntry;
    // Read together with nSort: an attribute ID at position 0, the child's element type at a
    // negative position, and the kind of reference at a positive one.
    int nType;
    // The value as text: an attribute's value, the words of a text node, or for a child element or
    // a reference the ID it leads to, in decimal.
    std::wstring sData;
    // Tells the three kinds of row apart. 0 is an attribute. Negative values are children, counted
    // up to -1 for the last, so three senses get -3, -2, -1. Positive values number the references
    // of one reference node from 1.
    int nSort;
};

// Reads tree rows through an already connected source, all of them or those that sWhere selects.
// The list is empty both when nothing matches and when the read does not start, so a test that
// relies on rows being there has to ask for that first, as the export test does with its source
// rows.
std::vector<tsSavedRow> tTreeRows(tcODBC& s, const std::wstring& sWhere = L"")
{
    // The rows come in the order the table gives them; callers that compare whole lists and do not
    // rely on that order sort first.
    std::vector<tsSavedRow> a;
    if (!s.m_pTreeTable->StartRead(L"", sWhere))
        return a;
    while (s.m_pTreeTable->SelectNext())
        a.push_back({s.m_pTreeTable->GetInt(0), s.m_pTreeTable->GetColumnString(1), s.m_pTreeTable->GetInt(2),
                     s.m_pTreeTable->GetColumnString(3), s.m_pTreeTable->GetInt(4)});
    s.m_pTreeTable->ClearBulkQueryBuffers(true);
    return a;
}

// A source text under a fresh prefix on a new database of the backend.
bool tNewTarget(teBackend e, std::wstring& sSource, tsDbConnectInfo& info, std::string* pWhy)
{
    // Counts the targets made by this process. Together with the process ID it keeps prefixes
    // apart, both between tests of one run and between runs that share a server.
    static int s_n = 0;
    // A backend without connection data ends here with the reason in pWhy. Callers with a server
    // parameter turn that into a skipped test, callers that use SQLite into a failure.
    if (!BackendConnectInfo(e, info, pWhy))
        return false;
    // For process 4711 and its third target the source text is the connection string followed by
    // "|sv4711_3_". Table names are the prefix with the plain name after it, for example
    // sv4711_3_entries.
    sSource = info.sConnectionString + L"|sv" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
    // The probe is not connected here. It only carries the data source name and the prefix for
    // RememberDbLogon, to which the backend's logon data is handed, so that later sources can be
    // opened from the source text alone.
    tcODBC probe;
    std::wstring sName, sPrefix, sError;
    tODBCSplitDatasource(sSource, sName, sPrefix, sError);
    probe.m_sDataSourceName = sName;
    probe.m_sTablePrefix = sPrefix;
    RememberDbLogon(probe, info);
    return true;
}

// Joins the collected save errors, one to a line, as the text of a failed expectation. An empty
// result means that the save gave no reason.
std::string tSaveErrors(const tcIO& s)
{
    std::string r;
    for (const auto& e : s.GetSaveErrors())
        r += Narrow(e) + "\n";
    return r;
}

// Looks for a part of a message, so that tests fix only the words that matter and not the names or
// numbers around them.
bool tHasSaveError(const tcIO& s, const std::wstring& sPart)
{
    for (const auto& e : s.GetSaveErrors())
        if (e.find(sPart) != std::wstring::npos)
            return true;
    return false;
}

// Runs its tests once for each database kind given at the instantiation further down: the embedded
// SQLite file and the two servers. A server that is not available skips its tests.
class SaveExport : public ::testing::TestWithParam<teBackend>
{
};
}

// ==== node IDs ===============================================================

TEST(ODBCAssigner, ReservesBlocksFromTheCounterAndHandsThemOutInOrder)
{
    // A block is the counter's next ID and a fixed number after it: 200 normally, 20 in stress
    // mode. From a counter of 1000 that gives 1001 to 1201, or 1001 to 1021, and the counter is
    // stored as the last ID of the block.
    struct
    {
        bool bStress;
        // The last ID of the first block; one more AssignID needs a new reservation.
        unsigned nLast;
        int nCounterAfter;
    } aCases[] = {{false, 1201, 1201}, {true, 1021, 1021}};
    for (const auto& c : aCases)
    {
        QTEST_FIXTURE(fx);
        ASSERT_TRUE(fx.Insert(L"nextid", L"nextnodeid", {{1000}}));
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        // After the tables are made, which write an SQL log in stress mode.
        std::unique_ptr<tcStressMode> pStress(c.bStress ? new tcStressMode : nullptr);
        // A leftover local value far below the stored counter. If attaching took it over, the
        // first ID would be near 40 and could collide with nodes already in the database.
        d.doc.GetIDAssigner()->m_nNextID = 40;
        s.AttachDoc(&d.doc);
        // Fetched only after AttachDoc, which gives the document an assigner that works on the
        // database. DetachDoc swaps it again, so p must not be used past that call, and the checks
        // after it ask the document anew.
        tcIDAssigner* p = d.doc.GetIDAssigner();
        ASSERT_NE(dynamic_cast<tcODBCwassigner*>(p), nullptr);
        EXPECT_EQ(p->AssignID(), 1001u) << "the first ID comes from a new block, not from the carried-over 40";
        EXPECT_EQ(tCounter(fx), c.nCounterAfter);
        unsigned nLast = 1001;
        // Uses up the block: 1001 was taken above, so this takes the remaining 200 IDs, or 20 in
        // stress mode. The counter check that follows then shows that none of these calls reserved
        // anything.
        for (unsigned n = 1002; n <= c.nLast; ++n)
            nLast = p->AssignID();
        EXPECT_EQ(nLast, c.nLast);
        EXPECT_EQ(tCounter(fx), c.nCounterAfter) << "IDs inside a block touch no database";
        // Giving back an ID from the middle of the used block does not bring it into circulation
        // again: the next ID expected is still the one after the block and not 1005.
        p->UnassignID(1005);
        EXPECT_EQ(p->RetrieveNextID(), c.nLast + 1);
        EXPECT_EQ(p->AssignID(), c.nLast + 1) << "a fresh block after RetrieveNextID";
        // The second block starts at 1202 and ends at 1402, so the counter is 1402. In stress mode
        // it runs from 1022 to 1042.
        EXPECT_EQ(tCounter(fx), static_cast<int>(c.nLast + 1 + (c.bStress ? 20 : 200)));
        s.DetachDoc();
        EXPECT_EQ(dynamic_cast<tcODBCwassigner*>(d.doc.GetIDAssigner()), nullptr);
        EXPECT_EQ(d.doc.GetIDAssigner()->GetNextID(), static_cast<unsigned>(tCounter(fx) + 1))
            << "the local assigner continues above every reserved block";
    }
}

// Attaching only installs the assigner; a block is reserved by the first AssignID. Opening and
// closing a document must therefore leave the counter at 1000, and the local assigner goes on at
// 1001.
TEST(ODBCAssigner, DetachRightAfterAttachReservesNothing)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.Insert(L"nextid", L"nextnodeid", {{1000}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    s.AttachDoc(&d.doc);
    s.DetachDoc();
    EXPECT_EQ(tCounter(fx), 1000);
    EXPECT_EQ(d.doc.GetIDAssigner()->GetNextID(), 1001u);
}

// Two programs on one server (the embedded file has one user).
class ODBCAssignerServers : public ::testing::TestWithParam<teBackend>
{
};

// Lets two sources take turns at one counter, 150 IDs at a time. The first takes 400 IDs and the
// second 300, more than the 201 of one block, so each has to reserve again after the other has
// moved the counter. A reservation that trusted a remembered counter would hand out an ID twice.
TEST_P(ODBCAssignerServers, TwoSourcesOnOneDatabaseNeverShareAnID)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(GetParam(), 3.1f, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    ASSERT_TRUE(fx.Insert(L"nextid", L"nextnodeid", {{1}}));
    // Both documents are declared before the sources that point at them, so they are destroyed
    // after them.
    tcTestDocument d1, d2;
    tcODBC s1, s2;
    ASSERT_TRUE(fx.Point(s1, d1.doc, true));
    ASSERT_TRUE(fx.Point(s2, d2.doc, true));
    s1.AttachDoc(&d1.doc);
    s2.AttachDoc(&d2.doc);
    std::set<unsigned> aSeen;
    for (int i = 0; i < 700; ++i)
    {
        // Picks the source by the run of 150 that i falls into: 0 to 149 the first, 150 to 299 the
        // second, 300 to 449 the first again. The switch comes inside a block, so each source also
        // has to keep its unused IDs while the other works.
        tcIDAssigner* p = (i / 150) % 2 ? d2.doc.GetIDAssigner() : d1.doc.GetIDAssigner();
        const unsigned n = p->AssignID();
        // 0 means that no ID could be reserved. It stops the test here, since every further 0
        // would only be reported as a duplicate.
        ASSERT_NE(n, 0u);
        EXPECT_TRUE(aSeen.insert(n).second) << "ID " << n << " handed out twice";
    }
    s1.DetachDoc();
    s2.DetachDoc();
}

// Covers the two ways a reservation gives nothing, no counter table and a block that does not fit
// below 2^31, and the range before that in which IDs are still given with a warning. From
// 2147383700 the block ends at 2147383901, under the limit of 2147483647. From 2147483600 it would
// end at 2147483801, so no ID is given.
TEST(ODBCAssigner, AFailedOrOverflowingReservationHandsOutNoID)
{
    struct
    {
        const wchar_t* sLabel;
        int nCounter; // -1: the nextid table is gone
        // The ID expected from the first call; 0 stands for a refused reservation.
        unsigned nFirst;
        const wchar_t* sSupport;
        const char* sWarningEnd; // of the overflow warning; null: none
    } aCases[] = {{L"no counter table", -1, 0, L"", nullptr},
                  {L"near 2^31: warned, handed out", 2147383700, 2147383701u, L"", "request assistance from an "
                                                                                   "administrator, or contact"},
                  {L"warned with the support address", 2147383700, 2147383701u, L"help@example.org",
                   "or contact help@example.org"},
                  {L"a block past 2^31 - 1", 2147483600, 0, L"help@example.org", nullptr}};
    // The support address is a setting of the whole process and each case replaces it, so the
    // earlier one is kept and put back after the loop.
    const std::wstring sOldSupport = tGetSupportAddress();
    for (const auto& c : aCases)
    {
        tSetSupportAddress(c.sSupport);
        QTEST_FIXTURE(fx);
        if (c.nCounter >= 0)
        {
            ASSERT_TRUE(fx.Insert(L"nextid", L"nextnodeid", {{c.nCounter}}));
        }
        else
        {
            ASSERT_TRUE(fx.Exec(L"DROP TABLE " + fx.Prefix() + L"nextid"));
        }
        tcTestDocument d;
        tcODBC s;
        // Only a fixture that still has its counter table is pointed at with true. For the case
        // without the table, connecting and setting up the tables is done by the test itself in
        // the next step.
        ASSERT_TRUE(fx.Point(s, d.doc, c.nCounter >= 0)) << Narrow(c.sLabel);
        if (c.nCounter < 0)
        {
            ASSERT_TRUE(s.Connect(true) && s.SetupTables());
        }
        s.AttachDoc(&d.doc);
        tcIDAssigner* p = d.doc.GetIDAssigner();
        // Starts at 1 and not 0, so that an expected 0 has to come from AssignID and cannot be the
        // initial value.
        unsigned nID = 1;
        // Only the first call is captured, because the overflow warning belongs to the reservation
        // and the check below wants it exactly once.
        const std::string sOut = tCaptureLog([&] { nID = p->AssignID(); });
        EXPECT_EQ(nID, c.nFirst) << Narrow(c.sLabel);
        std::vector<std::string> aOverflow;
        // Other warnings, such as one about the lost table, are let through; only those about the
        // overflow are counted.
        for (const std::string& w : tVisibleWarnings(sOut))
            if (w.find("about to overflow") != std::string::npos)
                aOverflow.push_back(w);
        if (c.sWarningEnd)
        {
            ASSERT_EQ(aOverflow.size(), 1u) << Narrow(c.sLabel) << "\n" << sOut;
            const std::string sEnd = c.sWarningEnd;
            // Compares the end of the warning. The length is checked first, because the
            // subtraction of unsigned sizes would wrap round for a warning shorter than the
            // expected end.
            EXPECT_TRUE(aOverflow[0].size() >= sEnd.size() &&
                        aOverflow[0].compare(aOverflow[0].size() - sEnd.size(), sEnd.size(), sEnd) == 0)
                << Narrow(c.sLabel) << ": " << aOverflow[0];
        }
        else
        {
            EXPECT_TRUE(aOverflow.empty()) << Narrow(c.sLabel) << "\n" << sOut;
        }
        // A second call after a failed one must fail as well. If the failure left an empty block
        // behind, the assigner could go on counting from 1 and hand out IDs of existing nodes.
        if (c.nFirst == 0)
        {
            EXPECT_EQ(p->AssignID(), 0u) << Narrow(c.sLabel) << ": still none, never 1 ... 200";
        }
        s.DetachDoc();
    }
    tSetSupportAddress(sOldSupport);
}

// ==== rows ===================================================================

TEST(ODBCRows, SplitHexPiecesCarryTheirNumbersAndSizes)
{
    // Writes byte strings of sizes around the piece length and checks both the numbering of the
    // rows and that the reader joins them again. The length is taken from the connected table,
    // since it depends on the column width of the database.
    QTEST_FIXTURE(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    // The number of bytes in a full piece: a column of 4000 characters, for example, would give
    // 980. It must follow the writer's own formula, or the sizes below no longer sit on the piece
    // boundaries.
    const int P = s.m_pBlocksTable->GetMaxVarcharLength() / 4 - 20;
    ASSERT_GT(P, 0);
    struct
    {
        bool bBlocks;
        int nSize;
        // A piece's number is the count of bytes still to write divided by P. For a sort order of
        // 2P + 5 bytes that is 2, 1, 0. Blocks store it negated, and their last piece carries the
        // block number 7 instead. So 3P bytes give -3, -2, 7 without a -1, while P + 1 bytes give
        // -1, 7. Empty data still writes one row.
        std::vector<std::pair<int, int>> aRows; // (number, size)
    } aCases[] = {{true, P, {{7, P}}},
                  {true, P + 1, {{-1, P}, {7, 1}}},
                  {true, 3 * P, {{-3, P}, {-2, P}, {7, P}}},
                  {true, 0, {{7, 0}}},
                  {false, 2 * P + 5, {{2, P}, {1, P}, {0, 5}}},
                  {false, 0, {{0, 0}}}};
    // Gives every case its own sort order number, by which the read below finds only the rows of
    // that case in the shared table.
    int nSort = 0;
    for (const auto& c : aCases)
    {
        tcDbTable* t = c.bBlocks ? s.m_pBlocksTable : s.m_pSortOrdersTable;
        std::vector<unsigned char> aData(static_cast<size_t>(c.nSize));
        // The byte values change along the data, so that lost or shifted bytes show when the
        // pieces are joined.
        for (size_t i = 0; i < aData.size(); ++i)
            aData[i] = static_cast<unsigned char>(i * 7 + 3);
        ASSERT_TRUE(t->StartAtomicTransaction());
        // The writer is called inside a transaction opened by the test, and the rows are read only
        // after it has been committed.
        ASSERT_TRUE(s.WriteSplitHex(t, c.bBlocks, ++nSort, L"G", c.bBlocks ? 7 : 0, L"name", aData.data(),
                                    static_cast<unsigned>(aData.size())));
        ASSERT_TRUE(t->EndAtomicTransaction(true));
        ASSERT_TRUE(t->StartRead(L"", tODBCColumn(t, L"sortorder") + L" = '" + std::to_wstring(nSort) + L"'"));
        std::vector<std::pair<int, int>> aRows;
        tcSplitHexReader reader;
        // Holds the pieces in the order in which the reader must get them, whatever order the rows
        // arrive in.
        std::multimap<int, std::pair<std::wstring, int>> mapPieces;
        while (t->SelectNext())
        {
            aRows.emplace_back(t->GetInt(2), t->GetInt(4));
            // The keys sort ascending. Block numbers already do, with the negative ones first and
            // 7 last. Sort order numbers count down, so they are negated: 2, 1, 0 become -2, -1,
            // 0.
            mapPieces.emplace(c.bBlocks ? t->GetInt(2) : -t->GetInt(2), std::make_pair(t->GetColumnString(5), t->GetInt(4)));
        }
        t->ClearBulkQueryBuffers(true);
        // Brings the rows into the order the case table is written in: blocks by rising number,
        // sort orders by falling number.
        std::sort(aRows.begin(), aRows.end(), [&](auto a, auto b) { return c.bBlocks ? a.first < b.first : a.first > b.first; });
        EXPECT_EQ(aRows, c.aRows) << "size " << c.nSize;
        std::wstring sError;
        for (auto& piece : mapPieces)
            ASSERT_TRUE(reader.AddPiece(piece.second.first, piece.second.second, sError)) << Narrow(sError);
        EXPECT_EQ(reader.Take(), aData) << "the pieces give the bytes back, size " << c.nSize;
    }
}

TEST(ODBCRows, AnExportWritesTheRowsTheLoaderReads)
{
    // Exports the fixture and then reads the raw tables through the exporting source, whose table
    // objects refer to the target after ExportDictionary. It fixes what is stored and what is left
    // out, which the round trip tests cannot see because a loader may fill in a default.
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    tcODBC s;
    s.SetDoc(&tb.doc);
    ASSERT_EQ(s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), 1) << tSaveErrors(s);

    tcEntry* pApple = tb.pEnglish->FindEntryByID(tb.pEnglish->GetChild(1)->GetID());
    tcEntry* pBank = nullptr;
    for (unsigned i = 0; i < tb.pEnglish->GetNumChildren(); ++i)
    {
        // The headword is checked for null before a string is made of it, since an entry need not
        // have one, and a std::wstring must not be built from a null pointer.
        auto* e = dynamic_cast<tcEntry*>(tb.pEnglish->GetChild(static_cast<int>(i)));
        if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"apple")
            pApple = e;
        if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"bank")
            pBank = e;
    }
    ASSERT_TRUE(pApple && pBank);
    const std::wstring sApple = std::to_wstring(pApple->GetID());
    const std::vector<tsSavedRow> aApple = tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" + sApple + L"'");
    std::vector<int> aSenseOrders;
    std::vector<std::wstring> aSenseLevels;
    bool bSubject = false;
    bool bLevel = false;
    int nRefRows = 0;
    for (const tsSavedRow& r : aApple)
    {
        // The children of the entry itself. The expected -3, -2, -1 further down shows that their
        // positions count up to -1 over all three senses.
        if (r.nNode == static_cast<int>(pApple->GetID()) && r.nType == T_SENSE)
            aSenseOrders.push_back(r.nSort);
        // The subject is a list with more than one value, stored in a single row: the items 1 and
        // 3 with the separator text between them.
        if (r.nNode == static_cast<int>(pApple->GetID()) && r.nType == A_SUBJECT)
        {
            bSubject = true;
            EXPECT_EQ(r.sData, L"1&___kelvonilex__list__separator___;3");
            EXPECT_EQ(r.nSort, 0);
        }
        if (r.nType == A_LEVEL)
            bLevel = true;
        // 13 is the type under which a text node is written, as the SaveNode test below also
        // shows, so this row holds the words themselves and not an ID.
        if (r.nType == 13)
        {
            EXPECT_EQ(r.sData, L"An apple a day");
        }
        // Only reference rows have a position above 0, so this counts the references of the whole
        // entry, at whatever depth they stand.
        if (r.nSort > 0)
            ++nRefRows;
        if (r.nSort == 0 && r.nType == A_SLEVEL)
            aSenseLevels.push_back(r.sData);
        if (r.nSort == 0 && r.nNode == static_cast<int>(pApple->GetID()))
        {
            EXPECT_TRUE(r.nType != 1 && r.nType != 6) << "the lemma sign and number live in the entries row";
        }
    }
    EXPECT_EQ(aSenseLevels, std::vector<std::wstring>{L"0"}) << "0 against the default 5 is written, 5 is not";
    EXPECT_EQ(aSenseOrders, (std::vector<int>{-3, -2, -1}));
    EXPECT_TRUE(bSubject);
    EXPECT_TRUE(bLevel) << "a value the shell of an entry does not get back is written";
    EXPECT_EQ(nRefRows, 2) << "one entry and one sense reference";

    // The bank: level 0 against the default 5 and an empty note against
    // "none" are both kept.
    const std::vector<tsSavedRow> aBank =
        tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(pBank->GetID()) + L"'");
    bool bNote = false;
    for (const tsSavedRow& r : aBank)
        if (r.nType == A_NOTE)
        {
            bNote = true;
            EXPECT_EQ(r.sData, L"");
        }
    EXPECT_TRUE(bNote) << "an empty text whose default is not empty is written";

    // Reference rows of the German entry: 1 and 2, one per target.
    tcEntry* pApfel = dynamic_cast<tcEntry*>(tb.pGerman->GetChild(0));
    std::vector<int> aRefOrders;
    for (const tsSavedRow& r : tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" +
                                           std::to_wstring(pApfel->GetID()) + L"'"))
        if (r.nSort > 0)
            aRefOrders.push_back(r.nSort);
    // The read promises no order here, so the positions are sorted before they are compared with 1
    // and 2.
    std::sort(aRefOrders.begin(), aRefOrders.end());
    EXPECT_EQ(aRefOrders, (std::vector<int>{1, 2}));

    // No block row for the three blocks of their own tables.
    ASSERT_TRUE(s.m_pBlocksTable->StartRead(L"", L""));
    std::set<std::wstring> aGUIDs;
    while (s.m_pBlocksTable->SelectNext())
        aGUIDs.insert(s.m_pBlocksTable->GetColumnString(1));
    s.m_pBlocksTable->ClearBulkQueryBuffers(true);
    // The fixture's own block must be found; without it the two zero counts that follow would also
    // hold for an empty table.
    EXPECT_EQ(aGUIDs.count(tGUIDToString(tStringToGUID(L"0123456789ABCDEF0123456789ABCDEF"))), 1u);
    EXPECT_EQ(aGUIDs.count(tGUIDToString(g_MasksBlockGUID)), 0u);
    EXPECT_EQ(aGUIDs.count(tGUIDToString(g_UsersBlockGUID)), 0u);
}

// Finds out the limit for long texts from a connected source, sets a definition one character
// longer and expects the export to fail with both lengths in its message. The exact excess of one
// would reveal a limit that is off by one as well as a silent cut.
TEST(ODBCRows, TextsLongerThanTheirColumnFailTheExportAndAreNeverCut)
{
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    tcTestDocument d;
    tcODBC probe;
    // The long-text limit of the embedded database.
    {
        std::wstring sName, sPrefix, sError;
        tODBCSplitDatasource(sSource, sName, sPrefix, sError);
        probe.m_sDataSourceName = sName;
        probe.m_sTablePrefix = sPrefix;
        probe.SetDoc(&d.doc);
        // The limit belongs to the table object, so the probe connects and sets up its tables
        // before GetMaxMemoLength is asked.
        ASSERT_TRUE(probe.Connect(true) && probe.SetupTables());
    }
    const int nMax = probe.m_pTreeTable->GetMaxMemoLength();
    tcNode* pSense = tb.pGerman->GetChild(0)->GetChild(0);
    // The definition sits on a sense below an entry, so the check has to work for nodes deep in
    // the tree and not only for the entry's own values.
    pSense->SetAttributeSByID(A_DEF, std::wstring(static_cast<size_t>(nMax) + 1, L'x').c_str());
    tcODBC s;
    s.SetDoc(&tb.doc);
    EXPECT_EQ(s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), -1);
    EXPECT_TRUE(tHasSaveError(s, L"The length of an attribute (" + std::to_wstring(nMax + 1) +
                                     L") exceeds the maximum length allowed in your database (" +
                                     std::to_wstring(nMax) + L"), saving failed"))
        << tSaveErrors(s);
}

namespace
{
// Calls f with each row of the whole table in its buffers; false when the
// read does not start.
bool tEachRow(tcDbTable* t, const std::function<void()>& f)
{
    // An empty table gives true without a call of f, so callers can tell "no rows" from "not
    // readable". f reads the columns through the table object and has to copy what it wants to
    // keep, because the next SelectNext replaces the row. It must not start another read on the
    // same table.
    if (!t->StartRead(L"", L""))
        return false;
    while (t->SelectNext())
        f();
    t->ClearBulkQueryBuffers(true);
    return true;
}

// Keeps every message of the progress sink.
class tcRecordingProgress : public tcProgress
{
public:
    // Returns true each time, which lets the export run to its end. The number that comes with the
    // message is not kept.
    bool Update(unsigned, const std::wstring& sMessage) override
    {
        aMessages.push_back(sMessage);
        return true;
    }
    std::vector<std::wstring> aMessages;
};
}

TEST(ODBCRows, LeftOutEntriesStillCountInTheProgressAndASectionWithoutSortingStoresMinusOne)
{
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    // An entry with a headword but no status and no children, used below to see what is written
    // for an entry that has only its own values.
    tcEntry* pSolo = tb.AddEntry(tb.pEnglish, L"solo", nullptr, L"");
    tcEntry* pBank = nullptr;
    for (unsigned i = 0; i < tb.pEnglish->GetNumChildren(); ++i)
    {
        auto* e = dynamic_cast<tcEntry*>(tb.pEnglish->GetChild(static_cast<int>(i)));
        if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == L"bank")
            pBank = e;
    }
    ASSERT_TRUE(pBank);
    // Marked incomplete so that bIncludeIncomplete = false leaves it out of the export; it is
    // still part of nEntries, which is counted after this.
    pBank->SetAttributeIByID(tcEntry::ATTRID_INCOMPLETE, 1);
    tb.pGerman->SetSortMethod(nullptr);
    // Counts the entries of all sections after solo was added, the left-out one included, because
    // the progress runs over all of them.
    int nEntries = 0;
    for (int i = 0; i < tb.doc.GetNumSections(); ++i)
        nEntries += static_cast<int>(tb.doc.GetSection(i)->GetNumChildren());
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    tcODBC s;
    s.SetDoc(&tb.doc);
    SExportOptions options;
    options.bIncludeIncomplete = false;
    tcRecordingProgress progress;
    ASSERT_EQ(s.ExportDictionary(sSource.c_str(), options, &progress), 1) << tSaveErrors(s);

    std::vector<std::wstring> aCounts;
    // Keeps only the messages that count entries; the export also reports other steps. With six
    // entries the kept ones would run from "Writing data [1 / 6]" to "Writing data [6 / 6]".
    for (const std::wstring& m : progress.aMessages)
        if (m.rfind(L"Writing data [", 0) == 0)
            aCounts.push_back(m);
    ASSERT_EQ(aCounts.size(), static_cast<size_t>(nEntries)) << "one step per entry, left out or not";
    const std::wstring sTotal = L" / " + std::to_wstring(nEntries) + L"]";
    EXPECT_EQ(aCounts.front(), L"Writing data [1" + sTotal);
    EXPECT_EQ(aCounts.back(), L"Writing data [" + std::to_wstring(nEntries) + sTotal);

    std::set<unsigned> aStored;
    ASSERT_TRUE(tEachRow(s.m_pEntriesTable, [&] {
        aStored.insert(static_cast<unsigned>(s.m_pEntriesTable->GetInt(0)));
    }));
    // One row fewer than there are entries; the checks on both IDs then show that it is the bank
    // that is left out and not solo.
    EXPECT_EQ(aStored.size(), static_cast<size_t>(nEntries - 1));
    EXPECT_EQ(aStored.count(pBank->GetID()), 0u) << "the incomplete entry is left out";
    EXPECT_EQ(aStored.count(pSolo->GetID()), 1u);
    // Its defaults are written (a reload would not give them back), but no
    // node of it has a row.
    for (const tsSavedRow& r :
         tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(pSolo->GetID()) + L"'"))
    {
        EXPECT_EQ(r.nNode, static_cast<int>(pSolo->GetID()));
        EXPECT_EQ(r.nSort, 0) << "an attribute row only";
    }

    std::map<unsigned, int> mapSortIndex;
    ASSERT_TRUE(tEachRow(s.m_pSectionsTable, [&] {
        // The fifth column holds the index of the section's sort order, with -1 for a section that
        // has none.
        mapSortIndex[static_cast<unsigned>(s.m_pSectionsTable->GetInt(0))] = s.m_pSectionsTable->GetInt(4);
    }));
    EXPECT_EQ(mapSortIndex[tb.pGerman->GetID()], -1);
    EXPECT_EQ(mapSortIndex[tb.pEnglish->GetID()], 0);
}

namespace
{
// The rows a table holds now.
int tRowCount(tcDbTable* t)
{
    // Gives -1 when the table cannot be read, so that an unreadable table is not taken for an
    // empty one.
    int n = 0;
    return tEachRow(t, [&] { ++n; }) ? n : -1;
}

// Takes the counts in the order given. Callers compare the lists from before and after a save, and
// also pick single counts by position, so reordering a list changes what such an index means.
std::vector<int> tRowCounts(std::initializer_list<tcDbTable*> a)
{
    std::vector<int> r;
    for (tcDbTable* t : a)
        r.push_back(tRowCount(t));
    return r;
}
}

// Changes the model so that lists are empty, rights are revoked and a user is marked deleted,
// exports it and reads the schema tables. Each of these states must be stored as a value of its
// own, or a later load would fill in something else.
TEST(ODBCRows, SchemaRowsKeepEmptyDesignationsListsAndRightsAsTheirOwnValues)
{
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    tcUserManager* pUsers = tb.doc.GetUserManager();
    tcUser* pAnn = pUsers->FindUserByName(L"ann");
    tcUser* pBob = pUsers->FindUserByName(L"bob");
    ASSERT_TRUE(pAnn && pBob);
    // Bob loses two rights while ann keeps all of hers, so the table must show both an empty and a
    // filled list of revoked rights.
    pBob->m_aRevoked = {PRIVILEGE_DELETE_ENTRIES, PRIVILEGE_EXPORT};
    pBob->m_bDeleted = true;
    tcLanguage* pGerman = tb.pGerman;
    // Takes every designation list from the German section and resets its frequency description,
    // so the one row it still writes can only be the frequency row.
    pGerman->m_aTEDesc.clear();
    pGerman->m_aSenseDesc.clear();
    pGerman->m_aOutputLemmaSignDesc.clear();
    pGerman->m_aNotesDesc.clear();
    pGerman->m_FreqDesc = tcAttributeDesc();
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    tcODBC s;
    s.SetDoc(&tb.doc);
    ASSERT_EQ(s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), 1) << tSaveErrors(s);

    std::map<unsigned, std::pair<std::wstring, int>> mapUsers; // permissions, deleted
    ASSERT_TRUE(tEachRow(s.m_pUsersTable, [&] {
        mapUsers[static_cast<unsigned>(s.m_pUsersTable->GetInt(0))] = {s.m_pUsersTable->GetColumnString(6),
                                                                       s.m_pUsersTable->GetInt(8)};
    }));
    EXPECT_EQ(mapUsers[pAnn->m_nID], (std::pair<std::wstring, int>(L"", 0))) << "every right held: nothing revoked";
    EXPECT_EQ(mapUsers[pBob->m_nID].second, 1) << "a purged user";
    EXPECT_EQ(mapUsers[pBob->m_nID].first, tGetRevokedPrivilegesString(&tb.doc, pBob));
    // Needed besides the comparison above: if both the stored text and the function's result were
    // empty, that one would pass without a revoked right being stored.
    EXPECT_FALSE(mapUsers[pBob->m_nID].first.empty());

    // A section without designations still writes its frequency row; the
    // other writes one row per pair besides it.
    std::multimap<int, std::tuple<int, int, int>> mapSpecial; // section: page, attribute, element
    ASSERT_TRUE(tEachRow(s.m_pSpecialTypesTable, [&] {
        mapSpecial.emplace(s.m_pSpecialTypesTable->GetInt(0),
                           std::make_tuple(s.m_pSpecialTypesTable->GetInt(1), s.m_pSpecialTypesTable->GetInt(2),
                                           s.m_pSpecialTypesTable->GetInt(3)));
    }));
    const int nGerman = static_cast<int>(pGerman->GetID());
    ASSERT_EQ(mapSpecial.count(nGerman), 1u);
    EXPECT_EQ(mapSpecial.find(nGerman)->second, std::make_tuple(1, 0, 0));
    tcLanguage* pEnglish = tb.pEnglish;
    // One frequency row and one row for each designation in the four lists. The sizes are taken
    // from the model, so the check still holds when the fixture's lists change.
    EXPECT_EQ(mapSpecial.count(static_cast<int>(pEnglish->GetID())),
              1 + pEnglish->m_aTEDesc.size() + pEnglish->m_aSenseDesc.size() + pEnglish->m_aOutputLemmaSignDesc.size() +
                  pEnglish->m_aNotesDesc.size());

    std::map<int, int> mapLists; // attribute: list
    ASSERT_TRUE(tEachRow(s.m_pAttributesTable, [&] {
        mapLists[s.m_pAttributesTable->GetInt(0)] = s.m_pAttributesTable->GetInt(6);
    }));
    EXPECT_EQ(mapLists[A_DEF], 0) << "an attribute without list";
    EXPECT_EQ(mapLists[A_STATUS], static_cast<int>(tb.pStatus->GetID()));

    // One numbering row per level of an attribute style, none for a style
    // without levels.
    size_t nLevels = 0;
    // Sums the numbering levels over all style sets. The cast leaves out styles of other kinds,
    // which have no such levels.
    for (int t = 0; t < tb.doc.GetNumStyleSets(); ++t)
        for (unsigned i = 0; i < tb.doc.GetStyleSet(t)->GetNumStyles(); ++i)
            if (auto* p = dynamic_cast<tcStyleAttribute*>(tb.doc.GetStyleSet(t)->GetStyle(i)))
                nLevels += p->aAutoNumber.size();
    EXPECT_EQ(tRowCount(s.m_pStylesAutoNumberTable), static_cast<int>(nLevels));
}

// ==== export and Save As round trip ==========================================

TEST_P(SaveExport, SaveAsIntoANewPrefixOpensAsTheSameDocument)
{
    // Saves a document into a new prefix, opens it with a second source and compares trees, users,
    // styles, DTD and block. Then it tries to export over the same prefix and opens the target
    // once more to see that nothing changed.
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    tcDocument native;
    const std::string sFile = MakeTempDir("saveas") + "/fixture.wqdict";
    // Sends the fixture through a native file first, so the document saved to the database is one
    // that was loaded from disk, as it is for a user.
    ASSERT_TRUE(NativeRoundTrip(tb.doc, native, sFile));
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    if (!tNewTarget(GetParam(), sSource, info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    {
        // This source has its own scope and is gone before the target is opened below, so what is
        // compared can only come from the stored rows.
        tcODBC s;
        s.SetDoc(&native);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(s);
        for (int i = 0; i < native.GetNumSections(); ++i)
            for (unsigned k = 0; k < native.GetSection(i)->GetNumChildren(); ++k)
            {
                auto* e = dynamic_cast<tcEntry*>(native.GetSection(i)->GetChild(static_cast<int>(k)));
                // After Save As the entries in memory and in the database agree, so each must
                // count as loaded and carry no edit mark. Otherwise the next save would write them
                // again or treat them as partial.
                EXPECT_TRUE(s.IsEntryLoaded(e->GetID()));
                EXPECT_EQ(e->GetEditFlags(), 0u);
            }
    }
    tcTestDocument back;
    {
        tcODBC s;
        ASSERT_TRUE(OpenAll(s, back.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        ExpectSameTree(native, back.doc);
        // Users, styles, the DTD's lists and the block.
        tcUserManager* a = native.GetUserManager();
        tcUserManager* b = back.doc.GetUserManager();
        ASSERT_EQ(a->m_aUsers.size(), b->m_aUsers.size());
        // Compares users position by position, so their order has to survive as well. Passwords
        // are compared in the form the model stores them.
        for (size_t i = 0; i < a->m_aUsers.size(); ++i)
        {
            EXPECT_EQ(a->m_aUsers[i]->m_sName, b->m_aUsers[i]->m_sName);
            EXPECT_EQ(a->m_aUsers[i]->m_sPassword, b->m_aUsers[i]->m_sPassword);
            EXPECT_EQ(a->m_aUsers[i]->m_nID, b->m_aUsers[i]->m_nID);
        }
        ASSERT_EQ(native.GetNumStyleSets(), back.doc.GetNumStyleSets());
        for (int t = 0; t < native.GetNumStyleSets(); ++t)
        {
            tcStyles* x = native.GetStyleSet(t);
            tcStyles* y = back.doc.GetStyleSet(t);
            ASSERT_EQ(x->GetNumStyles(), y->GetNumStyles());
            // The CSV text takes in a style's settings at once, so a lost property shows without
            // naming each one.
            for (unsigned i = 0; i < x->GetNumStyles(); ++i)
                EXPECT_EQ(x->GetStyle(i)->GetStyleAsCSVString(), y->GetStyle(i)->GetStyleAsCSVString()) << i;
        }
        EXPECT_EQ(native.GetDTD()->GetNumLists(), back.doc.GetDTD()->GetNumLists());
        EXPECT_EQ(native.GetDTD()->GetNumCrossRefTypes(), back.doc.GetDTD()->GetNumCrossRefTypes());
        ASSERT_EQ(back.doc.GetDTD()->GetNumRefLabelSets(), 1u);
        EXPECT_STREQ(back.doc.GetDTD()->GetRefLabelSet(0)->GetLabelS(2), L"compare");
        EXPECT_STREQ(back.doc.GetDictionary()->GetAttributeSByID(1), L"Saved <test> base");
        tcBlock* pBlock = nullptr;
        // Looks the block up by its GUID instead of its position, as other blocks may stand before
        // it.
        for (unsigned i = 0; i < back.doc.GetNumBlocks(); ++i)
            if (tGUIDsEqual(back.doc.GetBlock(i)->GetID(), tStringToGUID(L"0123456789ABCDEF0123456789ABCDEF")))
                pBlock = back.doc.GetBlock(i);
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(pBlock->GetSize(), 6u);
        EXPECT_EQ(pBlock->GetBlockNum(), 3u);
        s.DetachDoc();
    }
    // The same prefix again is refused and nothing is touched.
    {
        tcODBC again;
        again.SetDoc(&native);
        // Changes the title before the refused export. If that export wrote anything, the check
        // below would find the new title in the target instead of the old one.
        native.GetDictionary()->SetAttributeSByID(1, L"Overwritten?");
        EXPECT_EQ(again.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), -1);
        EXPECT_TRUE(again.GetSaveErrors().empty()) << "refused before any table is created: " << tSaveErrors(again);
    }
    {
        tcTestDocument check;
        tcODBC s;
        ASSERT_TRUE(OpenAll(s, check.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        EXPECT_STREQ(check.doc.GetDictionary()->GetAttributeSByID(1), L"Saved <test> base");
        s.DetachDoc();
    }
    // native is a plain tcDocument and not the tcTestDocument used elsewhere, so the test empties
    // it itself, once no source works on it.
    native.DeleteDoc();
    native.ClearDeleted();
}

// Makes a Save As fail after tables were created and rows written, then checks with a separate
// connection that the target tables are gone. A second Save As to the same prefix must then
// succeed, which it could not if tables had stayed behind, since a taken prefix is refused.
TEST_P(SaveExport, ASaveAsThatFailsMidwayLeavesNoTargetTables)
{
    tcNoUserInteraction noUser;
    tcSaveTermbase tb;
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    if (!tNewTarget(GetParam(), sSource, info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    std::wstring sName, sPrefix, sError;
    ASSERT_TRUE(tODBCSplitDatasource(sSource, sName, sPrefix, sError));
    // A text no column of any system here holds: the schema, the users and
    // the first rows are written when the save fails.
    tcNode* pSense = tb.pGerman->GetChild(0)->GetChild(0);
    // Copied into a string, because setting the attribute may free the text that the returned
    // pointer refers to. It is put back for the second attempt.
    const std::wstring sKept = pSense->GetAttributeSByID(A_DEF);
    // 6 << 20 is 6291456 characters, one fixed size that exceeds the limit on each backend tested.
    pSense->SetAttributeSByID(A_DEF, std::wstring(size_t(6) << 20, L'x').c_str());
    {
        tcODBC s;
        s.SetDoc(&tb.doc);
        EXPECT_EQ(s.SaveAs(sSource.c_str(), nullptr), -1);
        s.DetachDoc();
    }
    {
        // Uses a new connection, so it sees the state of the database as others do and not what
        // the failed source may still hold.
        tcODBC probe;
        probe.m_sDataSourceName = sName;
        probe.m_sTablePrefix = sPrefix;
        RememberDbLogon(probe, info);
        ASSERT_TRUE(probe.Connect(true));
        // The tables are listed by hand; a table added to the schema is only checked here once its
        // name is added too.
        for (const wchar_t* s :
             {L"blocks", L"sortorders", L"specialtypes", L"elements", L"attributes", L"relations", L"entities", L"lists",
              L"listitems", L"reference_types", L"reference_labelsets", L"reference_labels", L"stylesets", L"styles",
              L"styles_order", L"styles_autonumber", L"styles_masks", L"labelsets", L"labels", L"document", L"sections",
              L"entries", L"nextid", L"users", L"checkouts", L"info", L"tree"})
            EXPECT_FALSE(probe.m_pDb->TableExists(sPrefix + s)) << Narrow(sPrefix + s);
    }
    // The target is free: the mended document goes in whole.
    pSense->SetAttributeSByID(A_DEF, sKept.c_str());
    tcODBC again;
    again.SetDoc(&tb.doc);
    EXPECT_EQ(again.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(again);
    again.DetachDoc();
    tcTestDocument back;
    tcODBC s;
    ASSERT_TRUE(OpenAll(s, back.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    ExpectSameTree(tb.doc, back.doc);
    s.DetachDoc();
}

// A database document needs an administrator. With no users, no password given and nobody to ask,
// both ways of writing must refuse and leave the model and the target alone. Once
// m_sInitialAdminPassword is set, the same export goes through and adds the user Admin.
TEST(SaveExportUsers, WithoutAUserNoAdministratorIsMadeSilently)
{
    tcNoUserInteraction noUser;
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    tcSaveTermbase tb;
    // The manager's list holds plain pointers, so the users are deleted one by one before the list
    // is cleared.
    for (tcUser* p : tb.doc.GetUserManager()->m_aUsers)
        delete p;
    tb.doc.GetUserManager()->m_aUsers.clear();
    // The first pass goes through SaveAs and the second through ExportDictionary, each with a
    // source of its own so that errors do not carry over.
    for (int nCall = 0; nCall < 2; ++nCall)
    {
        tcODBC s;
        s.SetDoc(&tb.doc);
        int n = 0;
        const std::string sOut = tCaptureLog([&] {
            n = nCall == 0 ? s.SaveAs(sSource.c_str(), nullptr)
                           : s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr);
        });
        EXPECT_EQ(n, -1);
        EXPECT_TRUE(tHasSaveError(s, L"no password was given for its first administrator")) << tSaveErrors(s);
        // Said as a warning, which a batch run writes to its standard error.
        const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
        // Exactly one warning is expected: none would leave a batch run without a reason, and two
        // would say the same thing twice.
        EXPECT_EQ(1, std::count_if(aSaid.begin(), aSaid.end(), [](const std::string& w) {
                      return w.find("Export into a database refused: The document has no users") != std::string::npos;
                  })) << sOut;
        EXPECT_TRUE(tb.doc.GetUserManager()->m_aUsers.empty()) << "no Admin with an empty password";
    }
    // Nothing was created: no file, and the prefix is still free.
    const std::wstring& sConn = info.sConnectionString;
    // Cuts the file path out of the connection string; 9 is the length of "Database=". From
    // "Database=/tmp/a.db;" it takes /tmp/a.db. This works because the target is the embedded
    // file, whose connection string names it.
    const size_t nFile = sConn.find(L"Database=") + 9;
    EXPECT_FALSE(wxFileExists(sConn.substr(nFile, sConn.find(L';', nFile) - nFile)));
    tcODBC s;
    s.SetDoc(&tb.doc);
    s.m_sInitialAdminPassword = L"Adm1n!";
    EXPECT_EQ(s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr), 1) << tSaveErrors(s);
    ASSERT_EQ(tb.doc.GetUserManager()->m_aUsers.size(), 1u);
    EXPECT_EQ(tb.doc.GetUserManager()->m_aUsers[0]->m_sName, L"Admin");
    EXPECT_TRUE(s.m_sInitialAdminPassword.empty()) << "the password is not kept";
}

// Save As of a document without users asks for the administrator's
// password and then shows the user management, as a user sees them.
TEST(SaveExportUsers, SaveAsAsksForTheAdministratorPasswordAndShowsTheUsers)
{
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    // Whether prompts are allowed is a process-wide switch. It is remembered here and put back at
    // the end, so that later tests run as they would have without this one.
    const bool bWas = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    std::vector<std::string> aSeen;
    bool bEnabledInDialog = false;
    {
        tcSaveTermbase tb;
        for (tcUser* p : tb.doc.GetUserManager()->m_aUsers)
            delete p;
        tb.doc.GetUserManager()->m_aUsers.clear();
        tb.doc.GetUserManager()->SetEnabled(false);
        // The driver is handed each dialog in place of a user and must end it, or the modal loop
        // would wait for good. It notes the two expected kinds in order and cancels any other.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (auto* pPassword = dynamic_cast<wxPasswordEntryDialog*>(pDialog))
            {
                aSeen.push_back("password");
                // The password box has no known name to ask for, so its text field is found among
                // the direct children.
                wxTextCtrl* pText = nullptr;
                for (wxWindow* w : pPassword->GetChildren())
                    if (auto* t = dynamic_cast<wxTextCtrl*>(w))
                        pText = t;
                // Inside the lambda this returns only from the lambda. The test itself goes on and
                // fails through the later checks.
                ASSERT_NE(pText, nullptr);
                TypeInto(pText, "Adm1n!");
                Shot("saveas_admin_password.png");
                PressOK(pDialog);
            }
            else if (auto* pUsers = dynamic_cast<CDlgUsers*>(pDialog))
            {
                aSeen.push_back("users");
                // Read while the dialog is open: the test switched user management off, so true
                // here shows that SaveAs turned it on before showing the dialog.
                bEnabledInDialog = pUsers->m_pUsers && pUsers->m_pUsers->IsEnabled();
                Shot("saveas_users.png");
                pDialog->EndModal(wxID_OK);
            }
            else
                pDialog->EndModal(wxID_CANCEL);
        });
        tcODBC s;
        s.SetDoc(&tb.doc);
        EXPECT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(s);
        // The driver refers to local variables of this test, so it has to be removed before they
        // go out of scope.
        tPromptSetDialogDriver(nullptr);
        EXPECT_EQ(aSeen, (std::vector<std::string>{"password", "users"}));
        EXPECT_TRUE(bEnabledInDialog) << "the dialog opens with user management switched on";
        ASSERT_EQ(tb.doc.GetUserManager()->m_aUsers.size(), 1u);
        // The new administrator is also logged on in the open document, so the user can go on
        // working without a second logon.
        EXPECT_EQ(tb.doc.GetUserManager()->GetLoggedOnUser(), tb.doc.GetUserManager()->m_aUsers[0]);
    }
    tPromptSetNoUserInteraction(true);
    tcTestDocument back;
    tcODBC s;
    std::string sWhy;
    // Logging on with the typed password shows that the text from the dialog reached the stored
    // user.
    EXPECT_TRUE(OpenAll(s, back.doc, sSource, L"Admin", L"Adm1n!", &sWhy)) << sWhy;
    s.DetachDoc();
    tPromptSetNoUserInteraction(bWas);
}

// A Save As into a database that already exists fails; it must leave the
// user's rights as they were, so that a Save As in another format that was
// allowed before still is.
TEST(SaveExportUsers, AFailedSaveAsLeavesTheUsersAndTheirRightsAsTheyWere)
{
    // Fills a prefix with a first document and then tries to save others over it, once without
    // users and once with users but user management off. Everything SaveAs may set up for a
    // database document, that is users, next ID, switch and logon, has to be as before the
    // attempt.
    tcNoUserInteraction noUser;
    std::wstring sSource;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, nullptr));
    {
        tcSaveTermbase first;
        tcODBC s;
        s.SetDoc(&first.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(s);
        s.DetachDoc();
    }
    // Offers a password to any text question, so a SaveAs that asked for the administrator first
    // would get its answer and go on to add one. The checks below would then show it.
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        asTexts.assign(1, L"Adm1n!");
        return true;
    });
    for (const bool bUsers : {false, true})
    {
        tcSaveTermbase tb;
        tcUserManager* pUsers = tb.doc.GetUserManager();
        if (!bUsers)
        {
            for (tcUser* p : pUsers->m_aUsers)
                delete p;
            pUsers->m_aUsers.clear();
        }
        pUsers->SetEnabled(false);
        const size_t nUsers = pUsers->m_aUsers.size();
        // Part of the comparison because an administrator who was added and removed again would
        // leave the list unchanged but the next user ID higher.
        const unsigned nNextID = pUsers->m_nNextUserID;
        // The precondition of the whole case: exporting is allowed now, so a refusal after the
        // failed save can only be its doing.
        ASSERT_TRUE(tMayExport(&tb.doc));
        tcODBC s;
        s.SetDoc(&tb.doc);
        EXPECT_EQ(s.SaveAs(sSource.c_str(), nullptr), -1) << "the tables exist already";
        EXPECT_EQ(pUsers->m_aUsers.size(), nUsers) << bUsers;
        EXPECT_EQ(pUsers->m_nNextUserID, nNextID) << bUsers;
        EXPECT_FALSE(pUsers->IsEnabled()) << bUsers;
        EXPECT_TRUE(pUsers->m_bAllowWithoutLogon) << bUsers;
        EXPECT_EQ(pUsers->GetLoggedOnUser(), nullptr) << bUsers;
        EXPECT_TRUE(tMayExport(&tb.doc)) << "exports are allowed as before; users: " << bUsers;
    }
    tPromptSetTextAnswerer(nullptr);
}

// A Save As whose target cannot take the document is refused before any
// question: no administrator password, no user management, and the
// document stays as it was, not marked changed.
TEST(SaveExportUsers, ASaveAsToAnUnusableTargetAsksNothingAndLeavesTheDocumentAsItWas)
{
    // Tries four targets that cannot take a document and counts every question asked on the way.
    // The target has to be checked before SaveAs asks for a password or changes the users, since a
    // user should not answer questions for a save that cannot work.
    std::wstring sTaken;
    tsDbConnectInfo info;
    ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sTaken, info, nullptr));
    {
        // Prompts are off only while the taken prefix is filled; the cases below run without this
        // guard, so that a question could really be asked.
        tcNoUserInteraction noUser;
        tcSaveTermbase first;
        tcODBC s;
        s.SetDoc(&first.doc);
        ASSERT_EQ(s.SaveAs(sTaken.c_str(), nullptr), 1) << tSaveErrors(s);
        s.DetachDoc();
    }
    // A user who would answer every question.
    qpoll::tcPollPromptRecorder boxes(wxOK);
    std::vector<std::string> aDialogs;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        aDialogs.push_back(pDialog->GetName().utf8_string());
        pDialog->EndModal(wxID_CANCEL);
    });
    // Counted over all cases and never reset, so a single question makes its own case and the
    // following ones fail.
    int nTextQuestions = 0;
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        ++nTextQuestions;
        asTexts.assign(1, L"Adm1n!");
        return true;
    });
    const struct
    {
        const char* sWhat;
        std::wstring sTarget;
        const wchar_t* sError;
    } aCases[] = {
        {"no data source before the prefix", L"|wq_", L"No data source was given"},
        {"nothing at all", L"", L"No data source was given"},
        {"a prefix unfit for a table name", L"Main|wq-1", L"may only hold"},
        {"a prefix already taken", sTaken, L"cannot be overwritten"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tcSaveTermbase tb;
        tcUserManager* pUsers = tb.doc.GetUserManager();
        for (tcUser* p : pUsers->m_aUsers)
            delete p;
        pUsers->m_aUsers.clear();
        pUsers->SetEnabled(false);
        // Removing the users above may itself mark the document changed. Clearing the mark here
        // makes the later check speak only about SaveAs.
        tb.doc.ClearDirty();
        tcODBC s;
        s.SetDoc(&tb.doc);
        EXPECT_EQ(s.SaveAs(c.sTarget.c_str(), nullptr), -1);
        EXPECT_TRUE(tHasSaveError(s, c.sError)) << tSaveErrors(s);
        EXPECT_EQ(nTextQuestions, 0) << "no administrator password was asked for";
        // front() is evaluated only when the expectation fails, and then the list has an entry.
        EXPECT_TRUE(aDialogs.empty()) << aDialogs.front();
        EXPECT_TRUE(pUsers->m_aUsers.empty()) << "no Admin was added";
        EXPECT_FALSE(pUsers->IsEnabled()) << "user management stays off";
        EXPECT_FALSE(tb.doc.IsDirty()) << "the document is not marked changed";
        EXPECT_EQ(s.m_pDb, nullptr) << "no connection is left open";
    }
    tPromptSetTextAnswerer(nullptr);
    tPromptSetDialogDriver(nullptr);
}

namespace
{
// One integer a statement reads, on a connection of its own; -1 when none.
int tReadInt(const tsDbConnectInfo& info, const std::wstring& sStatement, const std::vector<tsDbValue>& aValues)
{
    // Opens its own connection for each question, so the answer is what another program would read
    // at that moment. A failed connection, a failed statement and an empty result all give -1,
    // which differs from the 0 and 1 the callers expect.
    std::unique_ptr<tcDbConnection> pDb = tDbGetConnection(info);
    if (!pDb)
        return -1;
    std::vector<tsDbParam> a;
    for (const auto& v : aValues)
        a.push_back(v.m);
    int32_t n = -1;
    // GetDataInt counts columns from 1, unlike GetInt of the table objects, where the first column
    // is 0.
    if (!pDb->ExecSql(sStatement, a) || !pDb->GetNext() || !pDb->GetDataInt(1, n))
        n = -1;
    // Ends the read's transaction, so that it does not stand in the way of the sources under test.
    pDb->CommitTrans();
    return n;
}
}

// A Save As under a new prefix of the database the document is open in, as
// the frame does it: a new source writes the copy, then the old one is
// closed. The old session ends and its user is logged off there, and the
// user's next start on the old prefix finds nothing amiss.
TEST_P(SaveExport, SaveAsIntoItsOwnDatabaseEndsTheOldSessionAndLogsTheUserOff)
{
    // Follows one session through the change: it is active before, the copy is written while the
    // old source is still attached, then the old source is closed. The session and the logon must
    // be ended in the old prefix, and no step may wait for a lock that this program itself holds.
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    if (!tNewTarget(GetParam(), sSource, info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    {
        tcNoUserInteraction noUser;
        tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(s);
        s.DetachDoc();
    }
    const size_t nBar = sSource.find(L'|');
    const std::wstring sPrefix = sSource.substr(nBar + 1);
    // Extends the old prefix, so "sv4711_3_" becomes "sv4711_3_copy_" in the same database.
    const std::wstring sTarget = sSource + L"copy_";
    {
        tcODBC probe;
        probe.m_sDataSourceName = sSource.substr(0, nBar);
        probe.m_sTablePrefix = sPrefix + L"copy_";
        RememberDbLogon(probe, info);
    }
    tcTestDocument doc;
    // Held by a pointer so that the old source can be destroyed inside the measured part below,
    // while the document lives on.
    auto pOld = std::make_unique<tcODBC>();
    {
        tcNoUserInteraction noUser;
        ASSERT_TRUE(OpenAll(*pOld, doc.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    }
    const int nSession = pOld->m_nSessionID;
    ASSERT_GT(nSession, 0);
    const std::wstring sState = L"SELECT state FROM " + sPrefix + L"sessions WHERE session_id = ?";
    const std::wstring sLoggedIn = L"SELECT loggedin FROM " + sPrefix + L"users WHERE name = ?";
    // Ends the reads that opening left behind. The commit follows only when no table has a
    // transaction open, as it would otherwise commit that one half done. The checks after it read
    // on connections of their own.
    pOld->EndReads();
    if (pOld->m_pDb && tDbTableOpenTransactions(pOld->m_pDb).empty())
        pOld->m_pDb->CommitTrans();
    // The starting state, active session and user logged in, without which the two zeros at the
    // end would prove nothing.
    ASSERT_EQ(tReadInt(info, sState, {nSession}), 1);
    ASSERT_EQ(tReadInt(info, sLoggedIn, {L"ann"}), 1);

    std::string sOut;
    long long nSaveMs = 0, nCloseMs = 0;
    {
        tcNoUserInteraction noUser;
        // A second source on the same document, while pOld is still attached to it. This is the
        // situation in which the two could block each other.
        tcODBC copy;
        copy.SetDoc(&doc.doc);
        sOut = tCaptureLog([&] {
            const auto t0 = std::chrono::steady_clock::now();
            EXPECT_EQ(copy.SaveAs(sTarget.c_str(), nullptr), 1) << tSaveErrors(copy);
            const auto t1 = std::chrono::steady_clock::now();
            // Only after SaveAs returned: the document is detached first and the source destroyed
            // next. Both lie inside the captured part, so a lock wait or an uncommitted change
            // while closing is seen in the log as well.
            pOld->DetachDoc();
            pOld.reset();
            const auto t2 = std::chrono::steady_clock::now();
            nSaveMs = std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
            nCloseMs = std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count();
        });
        copy.DetachDoc();
    }
    std::printf("Save As %lld ms, closing the old source %lld ms\n", nSaveMs, nCloseMs);
    EXPECT_EQ(sOut.find("locked"), std::string::npos) << "nothing waited for this program's own lock:\n" << sOut;
    EXPECT_EQ(sOut.find("Not Committing Changes"), std::string::npos) << sOut;
    EXPECT_EQ(tReadInt(info, sState, {nSession}), 0) << "the old session ended";
    EXPECT_EQ(tReadInt(info, sLoggedIn, {L"ann"}), 0) << "ann was logged off the old document";

    // Ann's next start on the old prefix.
    tcTestDocument again;
    tcODBC next;
    {
        // Would answer the question about an earlier run with No. No guard against prompts is in
        // force here, so that the question could come up and be counted.
        qpoll::tcPollPromptRecorder prompts(wxNO);
        ASSERT_TRUE(OpenAll(next, again.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        EXPECT_EQ(prompts.Count(L"did not end normally"), 0);
    }
    next.DetachDoc();
}

// The administrator's password takes the user a while: the stamp of the
// document is taken as the entries are written, so that another program
// that opens it finds no entry changed after it.
TEST_P(SaveExport, SaveAsStampsTheDocumentWhenItsEntriesAreWritten)
{
    // Delays the answers to the questions of a Save As, then compares the entries' times with the
    // document's stamp as a second program reads it. A stamp taken before the questions would be
    // older than the entries, and that program would take all of them for changed.
    std::wstring sSource;
    tsDbConnectInfo info;
    std::string sWhy;
    if (!tNewTarget(GetParam(), sSource, info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    const bool bWas = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        // Each wait is longer than a second, so the difference would show even in a database whose
        // times count whole seconds.
        wxMilliSleep(1100);
        asTexts.assign(1, L"Adm1n!");
        return true;
    });
    // The user management the user looks through next.
    tPromptSetDialogDriver([](wxDialog* pDialog) {
        wxMilliSleep(1100);
        pDialog->EndModal(wxID_OK);
    });
    tcSaveTermbase tb;
    tcUserManager* pUsers = tb.doc.GetUserManager();
    for (tcUser* p : pUsers->m_aUsers)
        delete p;
    pUsers->m_aUsers.clear();
    tcODBC s;
    s.SetDoc(&tb.doc);
    // The result is kept and the hooks are taken away before it is checked, because a failing
    // ASSERT leaves the test at once and would leave them in place for the next one.
    const int nSaved = s.SaveAs(sSource.c_str(), nullptr);
    tPromptSetDialogDriver(nullptr);
    tPromptSetTextAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    tcNoUserInteraction noUser;
    ASSERT_EQ(nSaved, 1) << tSaveErrors(s);
    // Closes what the save left open on its connection before the second source opens the same
    // database.
    if (s.m_pDb)
        s.m_pDb->CommitTrans();

    tcTestDocument other;
    tcODBC b;
    ASSERT_TRUE(OpenAll(b, other.doc, sSource, L"Admin", L"Adm1n!", &sWhy)) << sWhy;
    ASSERT_TRUE(b.m_dtDocumentModified.IsValid());
    // The question the other program's poll asks.
    ASSERT_TRUE(b.m_pDb->ExecSql(L"SELECT COUNT(*) FROM " + b.m_pEntriesTable->GetTableName() + L" WHERE " +
                                 tODBCColumn(b.m_pEntriesTable, L"modified") + L" > " +
                                 b.m_pEntriesTable->FormatDateTimeLiteral(b.m_dtDocumentModified)));
    ASSERT_TRUE(b.m_pDb->GetNext());
    // Starts at -1, so that the expected 0 can only come from the query.
    int32_t nLater = -1;
    ASSERT_TRUE(b.m_pDb->GetDataInt(1, nLater));
    b.m_pDb->CommitTrans();
    EXPECT_EQ(nLater, 0) << "no entry is stamped after the document";
    EXPECT_TRUE(s.m_dtDocumentModified.IsValid());
    b.DetachDoc();
    s.DetachDoc();
    tPromptSetNoUserInteraction(bWas);
}

// Leaves out SQLite, since these tests need two programs that are connected and writing side by
// side.
INSTANTIATE_TEST_SUITE_P(Servers, ODBCAssignerServers, ::testing::Values(BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });
namespace
{
// Opens a database document as the program does, its entries read only as
// far as their headwords.
bool tOpenListOnly(tcODBC& s, tcDocument& doc, const std::wstring& sSource, std::string* pWhy)
{
    // Performs the opening steps itself instead of through OpenAll, and stops when the entry list
    // is there. m_nNumThreads is 0 and nothing asks for an entry, so their contents stay unread,
    // which the callers check before they rely on it.
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    if (s.OpenDatasource(sSource.c_str()) != 1)
    {
        *pWhy = "OpenDatasource failed";
        return false;
    }
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0;
    // LoadDictionary is called step by step: a positive result means there is more to do, 0 that
    // it is done and a negative one that it failed. The limit of 40 calls keeps a load that never
    // ends from hanging the test, and it then counts as a failure.
    int n = 1;
    for (int i = 0; i < 40 && n > 0; ++i)
        n = s.LoadDictionary(nPercent, aBuffer.data());
    s.AttachDoc(&doc);
    return n == 0;
}

// Reads the counter through the open source it is given, unlike tCounter, which opens one of its
// own. Gives -1 when there is no row or no read.
int tNextIDCounter(tcODBC& s)
{
    int n = -1;
    if (s.m_pNextIDTable->StartRead(L"", L"") && s.m_pNextIDTable->SelectNext())
        n = s.m_pNextIDTable->GetInt(0);
    s.m_pNextIDTable->ClearBulkQueryBuffers(true);
    return n;
}
}

// A document opened from the embedded file, most of its entries not read
// yet, exported into a new database of each kind: through its own source,
// and through a source a script makes for the export. The target holds
// every entry whole (the same tree rows), and its counter is the source's.
TEST_P(SaveExport, AnExportOfADatabaseDocumentWritesEveryEntryWholeAndTheCounter)
{
    // Exports a document of which only the list is loaded, and compares the target with the source
    // at three levels: the trees, the raw tree rows and the ID counter. An export that wrote
    // unread entries as it finds them in memory would lose their contents.
    tcNoUserInteraction noUser;
    std::string sWhy;
    for (bool bOwnSource : {true, false})
    {
        SCOPED_TRACE(bOwnSource ? "through its own source" : "through a source made for the export");
        tcSaveTermbase tb;
        std::wstring sSource, sTarget;
        tsDbConnectInfo info, infoTarget;
        ASSERT_TRUE(tNewTarget(BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
        if (!tNewTarget(GetParam(), sTarget, infoTarget, &sWhy))
            GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
        {
            tcODBC s;
            s.SetDoc(&tb.doc);
            ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1) << tSaveErrors(s);
        }
        // The stored rows and counter, and the document fully read, as a
        // fourth program sees them.
        tcTestDocument whole;
        std::vector<tsSavedRow> aSourceRows;
        int nSourceCounter = 0;
        {
            tcODBC s;
            ASSERT_TRUE(OpenAll(s, whole.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
            aSourceRows = tTreeRows(s);
            nSourceCounter = tNextIDCounter(s);
            s.DetachDoc();
        }
        ASSERT_FALSE(aSourceRows.empty());

        tcTestDocument open;
        tcODBC src;
        ASSERT_TRUE(tOpenListOnly(src, open.doc, sSource, &sWhy)) << sWhy;
        // Counts the entries without loaded contents. With none of them the export would have
        // nothing to fetch and the test would pass without testing it.
        size_t nUnread = 0;
        for (int i = 0; i < open.doc.GetNumSections(); ++i)
            for (tcNode* c : open.doc.GetSection(i)->GetChildren())
                nUnread += src.IsEntryLoaded(c->GetID()) ? 0 : 1;
        ASSERT_GT(nUnread, 0u) << "the fixture must leave entries unread";
        if (bOwnSource)
            ASSERT_EQ(src.ExportDictionary(sTarget.c_str(), SExportOptions(), nullptr), 1) << tSaveErrors(src);
        else
        {
            // The exporting source has no rows of its own for this document, so the source that
            // can supply the unread entries is made the program's current one. The earlier one is
            // put back before the result is checked, because a failing ASSERT would leave the
            // program pointing at a source that no longer exists.
            tcIO* pWasCurrent = g_App.GetCurrentIO();
            g_App.AppSetIO(&src);
            tcODBC out;
            out.SetDoc(&open.doc);
            const int n = out.ExportDictionary(sTarget.c_str(), SExportOptions(), nullptr);
            g_App.AppSetIO(pWasCurrent);
            ASSERT_EQ(n, 1) << tSaveErrors(out);
            out.ODBC_Destroy();
        }
        src.DetachDoc();
        src.ODBC_Destroy();

        tcTestDocument back;
        tcODBC t;
        ASSERT_TRUE(OpenAll(t, back.doc, sTarget, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        ExpectSameTree(whole.doc, back.doc);
        std::vector<tsSavedRow> aTargetRows = tTreeRows(t);
        // Compares all five columns of a row. The lists are sorted by the same key, as the two
        // databases may give their rows in different orders.
        auto fKey = [](const tsSavedRow& r) { return std::make_tuple(r.nNode, r.sEntry, r.nType, r.sData, r.nSort); };
        auto fLess = [&](const tsSavedRow& a, const tsSavedRow& b) { return fKey(a) < fKey(b); };
        std::sort(aSourceRows.begin(), aSourceRows.end(), fLess);
        std::sort(aTargetRows.begin(), aTargetRows.end(), fLess);
        ASSERT_EQ(aTargetRows.size(), aSourceRows.size());
        for (size_t i = 0; i < aSourceRows.size(); ++i)
            EXPECT_TRUE(fKey(aSourceRows[i]) == fKey(aTargetRows[i])) << "row " << i;
        // Has to be read before the AssignID below, which reserves a block and moves the counter.
        EXPECT_EQ(tNextIDCounter(t), nSourceCounter);
        // A new entry of the target gets an ID no node holds.
        unsigned nMax = 0;
        // Walks the tree with a stack of its own to find the highest node ID in it, sections and
        // entries included.
        std::vector<tcNode*> aStack{back.doc.GetDictionary()};
        while (!aStack.empty())
        {
            tcNode* p = aStack.back();
            aStack.pop_back();
            nMax = std::max(nMax, p->GetID());
            for (unsigned k = 0; k < p->GetNumChildren(); ++k)
                aStack.push_back(p->GetChild(static_cast<int>(k)));
        }
        // If the counter had not been carried over, this ID could lie in the range already used by
        // the exported nodes.
        EXPECT_GT(back.doc.GetIDAssigner()->AssignID(), nMax);
        t.DetachDoc();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SaveExport, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

// ==== Save ===================================================================

namespace
{
// A termbase saved into a new prefix, and a second copy opened from it.
struct tsSavedBase
{
    // Writes the fixture with a first source and opens the result with src, on which the tests
    // then work. False comes with the reason, both for a backend that is not available and for a
    // save or an open that failed. Tests that want to skip an absent server therefore ask
    // BackendConnectInfo before.
    bool Make(teBackend e, std::string* pWhy)
    {
        if (!tNewTarget(e, sSource, info, pWhy))
            return false;
        tcODBC s;
        s.SetDoc(&tb.doc);
        if (s.SaveAs(sSource.c_str(), nullptr) != 1)
        {
            *pWhy = "SaveAs: " + tSaveErrors(s);
            return false;
        }
        return OpenAll(src, open.doc, sSource, L"ann", DbFixturePassword(), pWhy);
    }
    // Gives the first entry with this headword in section order, or null. The document is a
    // parameter, because the tests also look into copies opened by other sources.
    tcEntry* Find(tcDocument& doc, const wchar_t* sLemma)
    {
        for (int i = 0; i < doc.GetNumSections(); ++i)
            for (unsigned k = 0; k < doc.GetSection(i)->GetNumChildren(); ++k)
            {
                auto* e = dynamic_cast<tcEntry*>(doc.GetSection(i)->GetChild(static_cast<int>(k)));
                if (e && e->GetLemmaSign() && std::wstring(e->GetLemmaSign()) == sLemma)
                    return e;
            }
        return nullptr;
    }
    // Ends the open reads of this program's connection, which on the
    // embedded file would keep another program from writing.
    void Quiet()
    {
        // Commits only while no table has a transaction open, since it would otherwise end that
        // one early and make half of it permanent.
        if (src.m_pDb && tDbTableOpenTransactions(src.m_pDb).empty())
            src.m_pDb->CommitTrans();
    }
    // The database as another program opens it now.
    void ExpectStoredAs(tcDocument& expected)
    {
        // The reads of src are ended first; the other source logs on while opening, which writes
        // to the database and could be blocked on the embedded file.
        Quiet();
        tcTestDocument again;
        tcODBC s;
        std::string sWhy;
        ASSERT_TRUE(OpenAll(s, again.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
        ExpectSameTree(expected, again.doc);
        s.DetachDoc();
    }
    // Detaches src while the open document still exists. The destructor's body runs before the
    // members are destroyed.
    ~tsSavedBase() { src.DetachDoc(); }

    tcSaveTermbase tb;
    std::wstring sSource;
    tsDbConnectInfo info;
    // Declared before src on purpose: members are destroyed in reverse order, so the source goes
    // before the document it points to.
    tcTestDocument open;
    tcODBC src;
};
}

// ==== one entry's rows on a save ============================================

TEST(SaveNodeRows, EachKindOfNodeGivesTheRowsTheLoaderReads)
{
    // Builds two entries in memory, one bare and one with every kind of child, writes them with
    // SaveNode and compares the raw rows with a list worked out by hand. It fixes the row format
    // on its own, apart from whatever a loader would make of it.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    ASSERT_TRUE(b.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    b.Quiet();
    tcDocument& doc = b.open.doc;
    auto fAdd = [&](tcNode* pParent, unsigned nType) {
        tcNode* p = doc.AllocateElementByID(nType, true, false);
        pParent->AddChildLast(p);
        return p;
    };
    auto fText = [&](tcNode* pParent, const wchar_t* sText) {
        tcNode* p = doc.AllocateTextNode();
        static_cast<tcText*>(p)->SetText(sText);
        pParent->AddChildLast(p);
        return p;
    };
    // Outside any section: the rows are what is looked at.
    std::unique_ptr<tcNode> pBare(doc.AllocateElementByID(4, true, true));
    // Kept by the test in a unique_ptr, because the entry is never put into a section. Its
    // children belong to it and go with it.
    std::unique_ptr<tcNode> pEntry(doc.AllocateElementByID(4, true, true));
    tcNode* s1 = fAdd(pEntry.get(), T_SENSE);
    tcNode* s2 = fAdd(pEntry.get(), T_SENSE);
    tcNode* s3 = fAdd(pEntry.get(), T_SENSE);
    fText(s1, L"striped");
    auto* r1 = static_cast<tcReferences*>(fAdd(s1, T_REFS));
    // The order of the four calls matters: the positions expected below run from 1 to 4 in this
    // order, across both kinds of reference.
    r1->AddRefEntry(9001u, 1);
    r1->AddRefSense(9001u, 9101u, 1);
    r1->AddRefSense(9001u, 9102u, 1);
    r1->AddRefEntry(9002u, 2);
    // An empty text is still a node and must get its row, or the loaded sense would have one child
    // fewer.
    fText(s2, L"");
    // A reference node without references: it appears as a child of s3 but has no rows under its
    // own ID.
    tcNode* r2 = fAdd(s3, T_REFS);

    for (tcNode* p : {pBare.get(), pEntry.get()})
        ASSERT_TRUE(b.src.SaveNode(p, p->GetID(), 0)) << tSaveErrors(b.src);
    // The rows of the nodes below the entry; the entry's own values, at
    // position 0 under its ID, are the attribute writer's.
    auto fRows = [&](tcNode* p) {
        // Leaves out sEntry, which the filter already fixes, and the entry's own attribute rows.
        // The sort makes the comparison independent of the order of the rows.
        std::vector<std::tuple<int, int, std::wstring, int>> a;
        for (const tsSavedRow& r :
             tTreeRows(b.src, tODBCColumn(b.src.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(p->GetID()) + L"'"))
            if (r.nSort != 0 || r.nNode != static_cast<int>(p->GetID()))
                a.emplace_back(r.nNode, r.nType, r.sData, r.nSort);
        std::sort(a.begin(), a.end());
        return a;
    };
    EXPECT_TRUE(fRows(pBare.get()).empty()) << "an entry without children has no row of a node";
    const int e = static_cast<int>(pEntry->GetID());
    auto fID = [](tcNode* p) { return static_cast<int>(p->GetID()); };
    auto fDec = [](tcNode* p) { return std::to_wstring(p->GetID()); };
    // Each tuple is node, type, data, position. Children are filed under their parent, with
    // positions ending at -1, so s1 holds its text at -2 and its references at -1. An entry
    // reference stores its type, 1 or 2, and the entry's ID. A sense reference stores the type
    // negated, -1, and the ID of the sense alone.
    std::vector<std::tuple<int, int, std::wstring, int>> aWant = {
        {e, T_SENSE, fDec(s1), -3},      {e, T_SENSE, fDec(s2), -2},  {e, T_SENSE, fDec(s3), -1},
        {fID(s1), 13, L"striped", -2},   {fID(s1), T_REFS, fDec(r1), -1},
        {fID(r1), 1, L"9001", 1},        {fID(r1), -1, L"9101", 2},   {fID(r1), -1, L"9102", 3},
        {fID(r1), 2, L"9002", 4},        {fID(s2), 13, L"", -1},      {fID(s3), T_REFS, fDec(r2), -1}};
    std::sort(aWant.begin(), aWant.end());
    EXPECT_EQ(fRows(pEntry.get()), aWant);
}

// ==== the schema groups of a save ============================================

namespace
{
// The statement hook that refuses the inserts into one table.
tfDbStatementHook tRefuseInsertsInto(const std::wstring& sTable)
{
    // The " (" after the name ends the match there, so that refusing "styles" does not also refuse
    // "styles_order" or "styles_masks", whose names begin the same way.
    const std::wstring sLead = L"INSERT INTO " + sTable + L" (";
    // The text is captured by value, because the hook is used after this function has returned.
    return [sLead](const std::wstring& sStatement, const std::vector<tsDbParam>&) {
        return sStatement.rfind(sLead, 0) == 0 ? DB_HOOK_FAIL : DB_HOOK_RUN;
    };
}
}

TEST(SaveSchemaGroups, AGroupIsRewrittenWholeOrLeftAsItWas)
{
    // Goes through DTD, styles and reference tables. For the first two it refuses the inserts into
    // one table and checks that the whole group, the change mark and the stamp stay as they were.
    // For the third it records the order of the inserts.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    ASSERT_TRUE(b.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    b.Quiet();
    tcODBC& s = b.src;
    tcDocument& doc = b.open.doc;
    const std::wstring sPrefix = s.m_sTablePrefix.ToStdWstring();

    // An unchanged DTD sends nothing.
    doc.m_bDTDChanged = false;
    // Every statement on this connection is counted, so the expected 0 shows that an unchanged DTD
    // causes no traffic at all, not even a read.
    int nStatements = 0;
    s.m_pDb->SetStatementHook([&](const std::wstring&, const std::vector<tsDbParam>&) {
        ++nStatements;
        return DB_HOOK_RUN;
    });
    const wxDateTime dtDTD = s.m_dtDTDModified;
    EXPECT_EQ(s.SaveDTD(), 0);
    EXPECT_EQ(nStatements, 0);
    EXPECT_EQ(s.m_dtDTDModified, dtDTD);
    s.m_pDb->SetStatementHook(nullptr);

    // A DTD whose relations cannot be written leaves all nine tables.
    const auto fDTDTables = [&] {
        // The order counts, as the check below takes index 1 for the elements table.
        return tRowCounts({s.m_pAttributesTable, s.m_pElementsTable, s.m_pEntitiesTable, s.m_pListItemsTable,
                           s.m_pSpecialTypesTable, s.m_pListsTable, s.m_pLabelSetsTable, s.m_pLabelsTable,
                           s.m_pRelationsTable});
    };
    const std::vector<int> aDTDBefore = fDTDTables();
    // With an empty table, the equal counts after the failed save would not show that deleted rows
    // came back.
    ASSERT_GT(aDTDBefore[1], 0);
    doc.m_bDTDChanged = true;
    s.m_pDb->SetStatementHook(tRefuseInsertsInto(sPrefix + L"relations"));
    // 2 marks the failed save and 0, as above, the one with nothing to do, so callers must not
    // read this result as a truth value.
    EXPECT_EQ(s.SaveDTD(), 2);
    s.m_pDb->SetStatementHook(nullptr);
    // The mark has to stay, as it is what makes the next SaveDTD write the group again.
    EXPECT_TRUE(doc.m_bDTDChanged);
    EXPECT_EQ(s.m_dtDTDModified, dtDTD);
    EXPECT_EQ(fDTDTables(), aDTDBefore);

    // Styles that cannot be written: the message, and the five tables as
    // they were.
    const auto fStyleTables = [&] {
        return tRowCounts({s.m_pStylesTable, s.m_pStylesOrderTable, s.m_pStyleSetsTable, s.m_pStylesMasksTable,
                           s.m_pStylesAutoNumberTable});
    };
    const std::vector<int> aStylesBefore = fStyleTables();
    ASSERT_GT(aStylesBefore[0], 0);
    doc.m_bStylesChanged = true;
    s.m_pDb->SetStatementHook(tRefuseInsertsInto(sPrefix + L"styles"));
    EXPECT_FALSE(s.SaveStyles());
    s.m_pDb->SetStatementHook(nullptr);
    EXPECT_TRUE(tHasSaveError(s, L"Error writing styles table")) << tSaveErrors(s);
    EXPECT_TRUE(doc.m_bStylesChanged);
    EXPECT_EQ(fStyleTables(), aStylesBefore);

    // The reference tables: label sets and labels before the types, and
    // no stamp moves.
    std::vector<std::wstring> aInserts;
    s.m_pDb->SetStatementHook([&](const std::wstring& sStatement, const std::vector<tsDbParam>&) {
        const std::wstring sLead = L"INSERT INTO " + sPrefix;
        // Cuts the bare table name out of the statement: from "INSERT INTO sv4711_3_labels (" the
        // lead up to the prefix and everything from " (" on are removed, which leaves "labels".
        if (sStatement.rfind(sLead, 0) == 0)
            aInserts.push_back(sStatement.substr(sLead.size(), sStatement.find(L" (") - sLead.size()));
        return DB_HOOK_RUN;
    });
    // Copies of the five stamps, compared one by one after the save. The list in aAfter has to
    // keep the same order.
    const wxDateTime aStamps[] = {s.m_dtDocumentModified, s.m_dtUsersModified, s.m_dtStylesModified,
                                  s.m_dtBlocksModified, s.m_dtDTDModified};
    EXPECT_TRUE(s.SaveReferenceTables()) << tSaveErrors(s);
    s.m_pDb->SetStatementHook(nullptr);
    const auto itTypes = std::find(aInserts.begin(), aInserts.end(), L"reference_types");
    ASSERT_NE(itTypes, aInserts.end());
    for (const wchar_t* sTable : {L"reference_labelsets", L"reference_labels"})
    {
        const auto it = std::find(aInserts.begin(), aInserts.end(), sTable);
        ASSERT_NE(it, aInserts.end()) << Narrow(sTable);
        // Compares the first insert into each table, so label sets and labels have to be started
        // before the first reference type is written.
        EXPECT_LT(it - aInserts.begin(), itTypes - aInserts.begin()) << Narrow(sTable);
    }
    const wxDateTime aAfter[] = {s.m_dtDocumentModified, s.m_dtUsersModified, s.m_dtStylesModified,
                                 s.m_dtBlocksModified, s.m_dtDTDModified};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(aAfter[i], aStamps[i]) << i;
}

TEST(SaveSchemaGroups, UsersAreUpdatedInPlaceAndNewOnesInserted)
{
    // Changes one user, adds another and sets ann's logged-in state only in the table. If
    // SaveUsers deleted and rewrote the rows, the state that the model does not know about would
    // be lost.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    ASSERT_TRUE(b.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    b.Quiet();
    tcODBC& s = b.src;
    tcUserManager* pUsers = b.open.doc.GetUserManager();
    tcUser* pAnn = pUsers->FindUserByName(L"ann");
    tcUser* pBob = pUsers->FindUserByName(L"bob");
    ASSERT_TRUE(pAnn && pBob);
    // Ann's stored state stays as the table has it.
    ASSERT_TRUE(s.m_pUsersTable->StartAtomicTransaction());
    // The letters describe the arguments: a whole number to set, then W for the condition, then a
    // whole number to compare. So loggedin becomes 1 where user_id is ann's.
    ASSERT_TRUE(s.m_pUsersTable->Update("iWi", L"loggedin", 1, L"user_id", static_cast<int>(pAnn->m_nID)));
    ASSERT_TRUE(s.m_pUsersTable->EndAtomicTransaction(true));
    pBob->m_sFullname = L"Robert";
    tcUser* pCy = pUsers->AddUser(L"cy", L"pw3", L"Cy", L"", nullptr);
    ASSERT_TRUE(pCy);
    // The new full name was assigned directly to the member, which sets no mark, so the users are
    // marked as changed here.
    b.open.doc.m_bUsersChanged = true;
    const wxDateTime dtBefore = s.m_dtUsersModified;
    // Lets the clock move on, because the new stamp has to be strictly later than the one just
    // kept.
    wxMilliSleep(20);
    // SaveUsers runs here inside a transaction of the caller, as one part of a larger save would.
    // The result is only checked after that transaction has ended, so a failure does not leave it
    // open.
    ASSERT_TRUE(s.m_pInfoTable->StartAtomicTransaction());
    const bool bSaved = s.SaveUsers();
    ASSERT_TRUE(s.m_pInfoTable->EndAtomicTransaction(true));
    ASSERT_TRUE(bSaved) << tSaveErrors(s);
    EXPECT_FALSE(b.open.doc.m_bUsersChanged);
    EXPECT_TRUE(s.m_dtUsersModified.IsLaterThan(dtBefore));

    std::map<unsigned, std::pair<std::wstring, int>> mapRows;
    ASSERT_TRUE(tEachRow(s.m_pUsersTable, [&] {
        mapRows[static_cast<unsigned>(s.m_pUsersTable->GetInt(0))] = {s.m_pUsersTable->GetColumnString(3),
                                                                      s.m_pUsersTable->GetInt(5)};
    }));
    // ann, bob and the new cy: a known user that was inserted instead of updated would show up as
    // a further row.
    ASSERT_EQ(mapRows.size(), 3u);
    EXPECT_EQ(mapRows[pAnn->m_nID].second, 1) << "a known user keeps its logged-in state";
    EXPECT_EQ(mapRows[pBob->m_nID].first, L"Robert");
    EXPECT_EQ(mapRows[pCy->m_nID], (std::pair<std::wstring, int>(L"Cy", 0)));
}

namespace
{
// Only a checked-out entry's change is saved.
void tCheckOut(tcODBC& src, tcEntry* pEntry)
{
    // Fails the test when the check-out is refused, but the ASSERT leaves only this helper, so the
    // calling test goes on. Status and change information are filled in by the call and not looked
    // at.
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(src.RequestCheckout(pEntry, status, eChanged)) << Narrow(pEntry->GetLemmaSign());
}
}

TEST_P(SaveExport, SaveWritesNewChangedAndDeletedEntriesInOneTransaction)
{
    // Saves first without a change and then with one changed, one new and one deleted entry, and
    // compares the database with the model through another source. It also looks at the row of the
    // deleted entry, which a normal load would not show.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    // Asks for the server before Make does, so that an absent server skips the test while a
    // failing Make on a present one makes it fail.
    if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), b.info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    ASSERT_TRUE(b.Make(GetParam(), &sWhy)) << sWhy;
    tcDocument& doc = b.open.doc;

    // Nothing changed: still a save, with a new stamp.
    std::vector<tcEntry*> aWritten;
    const wxDateTime dtBefore = b.src.m_dtDocumentModified;
    ASSERT_EQ(b.src.Save(aWritten), 0) << tSaveErrors(b.src);
    EXPECT_TRUE(aWritten.empty());
    // An equal stamp is accepted too, since a database that counts whole seconds may give the same
    // one twice within a second.
    EXPECT_TRUE(b.src.m_dtDocumentModified.IsLaterThan(dtBefore) || b.src.m_dtDocumentModified == dtBefore);

    // New, changed and deleted.
    tcEntry* pApple = b.Find(doc, L"apple");
    tcEntry* pBank = b.Find(doc, L"bank");
    tcEntry* pApfel = b.Find(doc, L"Apfel");
    ASSERT_TRUE(pApple && pBank && pApfel);
    tCheckOut(b.src, pApple);
    pApple->GetChild(0)->SetAttributeSByID(A_DEF, L"a round fruit");
    pApple->SetChanged(true, false);
    // The new entry takes its ID from the attached source's assigner. No check-out is requested
    // for it, as no other program can know it yet.
    tcEntry* pNew = static_cast<tcEntry*>(doc.AllocateElementByID(4, true, false));
    ASSERT_GT(pNew->GetID(), 0u) << "the ID comes from the database";
    pNew->SetLemmaSign(L"cherry");
    tcNode* pSense = doc.AllocateElementByID(T_SENSE, true, false);
    pSense->SetAttributeSByID(A_DEF, L"a small fruit");
    pNew->AddChildLast(pSense);
    // From here on b.tb.pEnglish points into the opened document and no longer into b.tb.doc; code
    // added below must not use it for the original fixture.
    b.tb.pEnglish = dynamic_cast<tcLanguage*>(doc.GetSection(0));
    b.tb.pEnglish->InsertEntry(pNew);
    // Both marks are set after the entry is in its section; new and changed together make the save
    // insert it instead of updating a row.
    pNew->SetNew(true, false);
    pNew->SetChanged(true, false);
    // An entry no other entry refers to.
    tcEntry* pGone = nullptr;
    for (unsigned k = 0; k < doc.GetSection(0)->GetNumChildren() && !pGone; ++k)
    {
        auto* p = dynamic_cast<tcEntry*>(doc.GetSection(0)->GetChild(static_cast<int>(k)));
        if (p && (!p->GetLemmaSign() || !*p->GetLemmaSign()))
            pGone = p;
    }
    ASSERT_NE(pGone, nullptr);
    // Holds the ID of the deleted entry pGone, not that of pBank. It is taken before the deletion,
    // because the save clears the deleted nodes and the pointer must not be used after that.
    const unsigned nBank = pGone->GetID();
    doc.DeleteTreeFromDoc(pGone);
    ASSERT_EQ(doc.GetDeleted().size(), 1u);
    aWritten.clear();
    ASSERT_EQ(b.src.Save(aWritten), 0) << tSaveErrors(b.src);
    // Fixes the order of the list as well: apple and the new cherry are in the same section, so
    // this order comes from the two passes and not from their places in the document.
    EXPECT_EQ(aWritten, (std::vector<tcEntry*>{pApple, pNew})) << "modified first, then new";
    EXPECT_EQ(pApple->GetEditFlags(), 0u);
    EXPECT_EQ(pNew->GetEditFlags(), 0u);
    EXPECT_TRUE(doc.GetDeleted().empty());
    EXPECT_TRUE(b.src.IsEntryLoaded(pNew->GetID()));
    b.ExpectStoredAs(doc);
    // The deleted entry keeps its row, marked deleted, and loses its nodes.
    ASSERT_TRUE(b.src.m_pEntriesTable->StartRead(L"", tODBCColumn(b.src.m_pEntriesTable, L"node_id") + L" = '" +
                                                          std::to_wstring(nBank) + L"'"));
    ASSERT_TRUE(b.src.m_pEntriesTable->SelectNext());
    // The fifth column is the deleted mark; the row stays so that other programs can learn of the
    // deletion.
    EXPECT_EQ(b.src.m_pEntriesTable->GetInt(4), 1);
    b.src.m_pEntriesTable->ClearBulkQueryBuffers(true);
    EXPECT_TRUE(tTreeRows(b.src, tODBCColumn(b.src.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(nBank) + L"'")
                    .empty());
}

// Two programs save into one database at once: the one that comes second
// hears that the lock is busy within its wait, loses nothing, and saves
// once the first is done; the first's lock is gone after its commit.
TEST_P(SaveExport, ASecondSaverHearsTheSaveLockIsBusyThenSavesAfterTheFirst)
{
    // Starts the second save from a statement hook of the first, so the overlap is certain in a
    // single thread and does not depend on timing. The second must give up with a message and keep
    // its change, then both save in turn and a third source reads both notes.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), b.info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    ASSERT_TRUE(b.Make(GetParam(), &sWhy)) << sWhy;
    b.Quiet();
    tcTestDocument other;
    tcODBC s2;
    ASSERT_TRUE(OpenAll(s2, other.doc, b.sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    // Shortens the second saver's wait to half a second, since it cannot get the lock as long as
    // the first one is stopped inside the hook.
    s2.m_nSaveLockWaitMs = 500;
    tcEntry* pMine = b.Find(b.open.doc, L"apple");
    tcEntry* pTheirs = b.Find(other.doc, L"Apfel");
    ASSERT_TRUE(pMine && pTheirs);
    // Each program checks out an entry of its own, so the save lock is the only thing the two can
    // meet on.
    tCheckOut(b.src, pMine);
    tCheckOut(s2, pTheirs);
    pMine->SetAttributeSByID(A_NOTE, L"first saver");
    pMine->SetChanged(true, false);
    pTheirs->SetAttributeSByID(A_NOTE, L"second saver");
    pTheirs->SetChanged(true, false);

    // The second program saves while the first holds the lock, right after
    // the first has stamped the info table.
    int nSecond = 99;
    std::vector<tcEntry*> aSecond;
    auto tStart = std::chrono::steady_clock::now();
    double dSecondMs = 0;
    // The hook sits on the first saver's connection only, so the statements of s2 do not come back
    // into it. It waits for the first UPDATE that names the entries table, at which point the
    // first saver is inside its transaction and has the lock.
    b.src.m_pDb->SetStatementHook([&](const std::wstring& sStatement, const std::vector<tsDbParam>&) {
        if (nSecond == 99 && sStatement.find(L"entries") != std::wstring::npos &&
            sStatement.find(L"UPDATE") != std::wstring::npos)
        {
            tStart = std::chrono::steady_clock::now();
            nSecond = s2.Save(aSecond);
            dSecondMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
        }
        return DB_HOOK_RUN;
    });
    std::vector<tcEntry*> aFirst;
    const int nFirst = b.src.Save(aFirst);
    b.src.m_pDb->SetStatementHook(nullptr);
    ASSERT_EQ(nFirst, 0) << tSaveErrors(b.src);
    EXPECT_EQ(aFirst, std::vector<tcEntry*>{pMine});
    EXPECT_EQ(nSecond, -1);
    EXPECT_TRUE(tHasSaveError(s2, L"Save lock is busy. This could indicate someone else is busy saving data - please "
                                  L"try again shortly."))
        << tSaveErrors(s2);
    EXPECT_TRUE(aSecond.empty());
    EXPECT_TRUE(pTheirs->HasChanged()) << "the refused save keeps the change for the next one";
    if (GetParam() != BACKEND_SQLITE)
    {
        // The embedded file's wait is its driver's busy timeout.
        EXPECT_LT(dSecondMs, 5000.0) << "the wait is bounded by the second saver's setting";
    }

    // Now one after the other: both saves go through, each sees the lock free.
    b.Quiet();
    // The same change is saved without touching the entry again, which shows that the refused save
    // kept both the change and the check-out.
    ASSERT_EQ(s2.Save(aSecond), 0) << tSaveErrors(s2);
    EXPECT_EQ(aSecond, std::vector<tcEntry*>{pTheirs});
    if (s2.m_pDb)
        s2.m_pDb->CommitTrans();
    // A new check-out is needed, because a successful save releases the ones it held.
    tCheckOut(b.src, pMine);
    pMine->SetAttributeSByID(A_NOTE, L"first saver again");
    pMine->SetChanged(true, false);
    aFirst.clear();
    EXPECT_EQ(b.src.Save(aFirst), 0) << tSaveErrors(b.src);
    s2.DetachDoc();

    b.Quiet();
    tcTestDocument again;
    tcODBC s3;
    ASSERT_TRUE(OpenAll(s3, again.doc, b.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    tcEntry* pApple = b.Find(again.doc, L"apple");
    tcEntry* pApfel = b.Find(again.doc, L"Apfel");
    ASSERT_TRUE(pApple && pApfel);
    // The first saver's later text must be there, next to the second one's, so neither save wrote
    // over the other.
    EXPECT_EQ(std::wstring(pApple->GetAttributeSByID(A_NOTE)), L"first saver again");
    EXPECT_EQ(std::wstring(pApfel->GetAttributeSByID(A_NOTE)), L"second saver");
    s3.DetachDoc();
}

// A schema table group saved on its own keeps its change mark when its
// commit fails, so that the next save writes it again.
TEST_P(SaveExport, ASchemaGroupWhoseCommitFailsStaysChanged)
{
    // Lets the rows of a group go in and refuses only the commit. A mark that was cleared after
    // the rows but before the commit would be lost here, and with it the change.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), b.info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    ASSERT_TRUE(b.Make(GetParam(), &sWhy)) << sWhy;
    b.Quiet();
    tcDocument& doc = b.open.doc;
    doc.m_bSortingChanged = true;
    b.src.m_pDb->SetStatementHook([](const std::wstring& sStatement, const std::vector<tsDbParam>&) {
        // Compares the whole statement, so that only the commit itself fails and the inserts
        // before it run.
        return sStatement == L"COMMIT" ? DB_HOOK_FAIL : DB_HOOK_RUN;
    });
    EXPECT_FALSE(b.src.SaveSortOrders());
    b.src.m_pDb->SetStatementHook(nullptr);
    // The rows of the failed attempt are thrown away before the second one, which must write the
    // whole group again on its own.
    b.src.m_pDb->RollbackTrans();
    EXPECT_TRUE(doc.m_bSortingChanged);
    EXPECT_TRUE(b.src.SaveSortOrders()) << tSaveErrors(b.src);
    EXPECT_FALSE(doc.m_bSortingChanged);
}

TEST_P(SaveExport, AFaultInTheThirdEntryRollsBackTheWholeSave)
{
    // Changes the styles and three entries, of which the last one written cannot be stored. By
    // then the styles and two entries have been sent, so the test shows that all of it goes back,
    // both in the database and in the marks and stamps in memory.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    if (GetParam() != BACKEND_SQLITE && !BackendConnectInfo(GetParam(), b.info, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << " not available: " << sWhy;
    ASSERT_TRUE(b.Make(GetParam(), &sWhy)) << sWhy;
    tcDocument& doc = b.open.doc;
    // The stored state as another program reads it before the save.
    b.Quiet();
    // A copy read by another source before the save serves as the expected state, since doc itself
    // carries the changes from here on.
    tcTestDocument snapshot;
    tcODBC sBefore;
    ASSERT_TRUE(OpenAll(sBefore, snapshot.doc, b.sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    sBefore.DetachDoc();
    if (sBefore.m_pDb)
        sBefore.m_pDb->CommitTrans();
    tcDocument& before = snapshot.doc;
    const wxDateTime dtStyles = b.src.m_dtStylesModified;
    // A changed style set (rewritten first) and three changed entries, the
    // third with a text no row can hold.
    doc.m_bStylesChanged = true;
    // The third item picks the entry without a headword through the else branch below, as Find
    // skips entries that have none.
    const wchar_t* aNames[] = {L"apple", L"Apfel", L""};
    std::vector<tcEntry*> aChanged;
    for (const wchar_t* s : aNames)
    {
        tcEntry* e = nullptr;
        if (*s)
            e = b.Find(doc, s);
        else
            for (unsigned k = 0; k < doc.GetSection(0)->GetNumChildren() && !e; ++k)
            {
                auto* p = dynamic_cast<tcEntry*>(doc.GetSection(0)->GetChild(static_cast<int>(k)));
                if (p && (!p->GetLemmaSign() || !*p->GetLemmaSign()))
                    e = p;
            }
        ASSERT_NE(e, nullptr);
        // Checked out before it is changed, so that the save fails on the long text alone and not
        // on a check-out.
        tCheckOut(b.src, e);
        e->SetAttributeSByID(A_NOTE, L"changed");
        e->SetChanged(true, false);
        aChanged.push_back(e);
    }
    // Modified entries are written section by section: Apfel, in the
    // second section, is the third.
    tcEntry* pLast = aChanged[1];
    // One character over the limit of the connected database, in place of the note set in the
    // loop.
    pLast->SetAttributeSByID(A_NOTE, std::wstring(static_cast<size_t>(b.src.m_pTreeTable->GetMaxMemoLength()) + 1, L'y').c_str());
    std::vector<tcEntry*> aWritten;
    EXPECT_EQ(b.src.Save(aWritten), -1);
    EXPECT_TRUE(tHasSaveError(b.src, L"exceeds the maximum length")) << tSaveErrors(b.src);
    EXPECT_TRUE(aWritten.empty());
    for (tcEntry* e : aChanged)
        EXPECT_TRUE(e->HasChanged()) << "the entries stay changed for the next save";
    EXPECT_TRUE(doc.m_bStylesChanged) << "the styles flag comes back with the rollback";
    EXPECT_EQ(b.src.m_dtStylesModified, dtStyles) << "no stamp of a rolled-back save";
    // Compares with the snapshot: the styles and the two entries sent before the fault must not be
    // visible to another program.
    b.ExpectStoredAs(before);
    // The next save writes all of them. MariaDB's stamps count whole
    // seconds: a save within the second of the first would stamp the same.
    if (GetParam() == BACKEND_MARIADB)
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    pLast->SetAttributeSByID(A_NOTE, L"fits now");
    ASSERT_EQ(b.src.Save(aWritten), 0) << tSaveErrors(b.src);
    // All three entries are written this time, although two of them had already been sent once;
    // their marks had survived the rollback.
    EXPECT_EQ(aWritten.size(), 3u);
    EXPECT_FALSE(doc.m_bStylesChanged);
    EXPECT_TRUE(b.src.m_dtStylesModified.IsValid() && b.src.m_dtStylesModified != dtStyles);
    b.ExpectStoredAs(doc);
}

// Puts check-outs into the table directly, one for ann's session and one for bob, and goes through
// three saves: refused for the schema version, refused for bob's check-out, and accepted. Only the
// accepted one may release anything, and only what belongs to this program.
TEST(SaveRefusals, OtherUsersCheckOutsAndAnOldSchemaAreRefusedOwnCheckOutsReleased)
{
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    ASSERT_TRUE(b.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    tcDocument& doc = b.open.doc;
    tcODBC& s = b.src;
    tcEntry* pApple = b.Find(doc, L"apple");
    tcEntry* pApfel = b.Find(doc, L"Apfel");
    tcEntry* pBank = b.Find(doc, L"bank");
    // Gives the table as a map from entry to user ID, so one comparison shows both which entries
    // are held and by whom.
    auto fCheckouts = [&] {
        std::map<int, int> m;
        EXPECT_TRUE(s.m_pCheckoutsTable->StartRead(L"", L""));
        while (s.m_pCheckoutsTable->SelectNext())
            m[s.m_pCheckoutsTable->GetInt(0)] = s.m_pCheckoutsTable->GetInt(1);
        s.m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        return m;
    };
    ASSERT_TRUE(s.m_pCheckoutsTable->StartAtomicTransaction());
    // Rows record the program (session) that holds them.
    ASSERT_TRUE(s.m_pCheckoutsTable->InsertRow("????", static_cast<int>(pApfel->GetID()), 1,
                                               tDateTimeToSQLTimestamp(wxDateTime::Now()), s.m_nSessionID));
    ASSERT_TRUE(s.m_pCheckoutsTable->InsertRow("????", static_cast<int>(pBank->GetID()), 2,
                                               tDateTimeToSQLTimestamp(wxDateTime::Now()), 0));
    ASSERT_TRUE(s.m_pCheckoutsTable->EndAtomicTransaction(true));
    // The row was inserted without RequestCheckout, so the source's own list of check-outs is
    // filled in by hand to match the table.
    s.m_mapCheckedOut[pApfel->GetID()] = pApfel;
    // Takes Apfel out of the loaded entries, so that the last check can only pass if releasing the
    // check-out puts it back.
    s.m_mapLoadedEntries.erase(pApfel->GetID());

    // A schema under update: refused before anything is locked.
    const float fVersion = s.m_fSchemaVersion;
    // Only the number in memory is changed, to pretend an older schema. It is put back right
    // after, as every later save would be refused as well.
    s.m_fSchemaVersion = 2.0f;
    std::vector<tcEntry*> aWritten;
    EXPECT_EQ(s.Save(aWritten), -1);
    EXPECT_TRUE(tHasSaveError(s, L"Cannot save to same database when performing a schema update")) << tSaveErrors(s);
    s.m_fSchemaVersion = fVersion;

    // Bob holds the bank: a change of it is refused, named by its first 500
    // characters.
    const std::wstring sLong(600, L'b');
    pBank->SetLemmaSign(sLong.c_str());
    pBank->SetChanged(true, false);
    // Errors collect in the source from save to save. Without this, the search below could find a
    // text left by the earlier refusal.
    s.ClearSaveErrors();
    EXPECT_EQ(s.Save(aWritten), -1);
    EXPECT_TRUE(tHasSaveError(s, L"The entry " + sLong.substr(0, 500) + L" is checked out by bob;"))
        << tSaveErrors(s);
    EXPECT_FALSE(tHasSaveError(s, sLong.substr(0, 501)));
    EXPECT_EQ(fCheckouts().size(), 2u) << "nothing released by a refused save";

    // Without that change: Ann's check-out is released, Bob's stays.
    pBank->SetLemmaSign(L"bank");
    // Takes the bank out of the set of entries to save. With its mark left on, bob's check-out
    // would refuse this save too.
    pBank->ClearEditedFlags();
    s.ClearSaveErrors();
    ASSERT_EQ(s.Save(aWritten), 0) << tSaveErrors(s);
    EXPECT_EQ(fCheckouts(), (std::map<int, int>{{static_cast<int>(pBank->GetID()), 2}}));
    EXPECT_TRUE(s.m_mapCheckedOut.empty());
    EXPECT_TRUE(s.IsEntryLoaded(pApfel->GetID())) << "a released entry counts as loaded";
    (void)pApple;
}

TEST(SaveRefusals, AChangedEntryThatWasNeverLoadedUpdatesOnlyItsRecord)
{
    // Opens only the entry list in a second source, changes a value that is kept in the entry's
    // own record and saves. If the save rewrote the tree rows of an entry whose children were
    // never read, it would delete them all.
    tcNoUserInteraction noUser;
    tsSavedBase b;
    std::string sWhy;
    ASSERT_TRUE(b.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    b.Quiet();
    // A second program that has only the entry list.
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    // No loading threads and no request for an entry, so apple keeps only what the list gives; the
    // check on IsEntryLoaded below confirms it.
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    ASSERT_EQ(s.OpenDatasource(b.sSource.c_str()), 1);
    std::vector<wchar_t> aBuffer(8192, 0);
    int nPercent = 0, n = 1;
    for (int i = 0; i < 40 && n > 0; ++i)
        n = s.LoadDictionary(nPercent, aBuffer.data());
    ASSERT_EQ(n, 0);
    s.AttachDoc(&d.doc);
    tcEntry* pApple = b.Find(d.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    ASSERT_FALSE(s.IsEntryLoaded(pApple->GetID()));
    // The number of stored tree rows before the save, to be compared after it. It must not be 0,
    // or losing all rows could not be seen.
    const size_t nRows =
        tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(pApple->GetID()) + L"'").size();
    ASSERT_GT(nRows, 0u);
    // The homonym number is stored in the entries table, so it can be written without knowing the
    // children.
    pApple->SetHomNum(4);
    pApple->SetChanged(true, false);
    std::vector<tcEntry*> aWritten;
    ASSERT_EQ(s.Save(aWritten), 0) << tSaveErrors(s);
    EXPECT_TRUE(pApple->HasChanged()) << "a partial entry is written again by the next save";
    EXPECT_TRUE(aWritten.empty());
    EXPECT_EQ(tTreeRows(s, tODBCColumn(s.m_pTreeTable, L"entry_id") + L" = '" + std::to_wstring(pApple->GetID()) + L"'")
                  .size(),
              nRows)
        << "its nodes are not touched";
    ASSERT_TRUE(s.m_pEntriesTable->StartRead(L"", tODBCColumn(s.m_pEntriesTable, L"node_id") + L" = '" +
                                                      std::to_wstring(pApple->GetID()) + L"'"));
    ASSERT_TRUE(s.m_pEntriesTable->SelectNext());
    // The fourth column is the homonym number, so the 4 set above has reached the record even
    // though the entry still counts as changed.
    EXPECT_EQ(s.m_pEntriesTable->GetInt(3), 4);
    s.m_pEntriesTable->ClearBulkQueryBuffers(true);
    s.DetachDoc();
}
