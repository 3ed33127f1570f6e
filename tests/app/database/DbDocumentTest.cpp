// Opening a database document: the data-source text, the hexadecimal
// pieces of sort methods and blocks, the info row, the DTD, the styles, the
// document skeleton and the loaded-entry record, on real databases.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniBlocks.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkEnglishCatalogue.h"
#include "../../support/vkDbBackends.h"
#include "services/vkLoggableSource.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qtest;

namespace
{


// The match is a plain substring search over the source's load errors, so a test can name just the
// telling part of a message. One match among several errors is enough, so tests that care about
// the number of errors check the size of the list as well.
bool tHasLoadError(tcIO& io, const std::wstring& sPart)
{
    for (const auto& s : io.GetLoadErrors())
        if (std::wstring(s).find(sPart) != std::wstring::npos)
            return true;
    return false;
}

// A null label set gives an empty vector. A missing set therefore shows up as a failed comparison
// with the expected IDs, not as a crash. The IDs come in the set's own index order, which is what
// the tests compare.
std::vector<unsigned> tLabelIDs(tcLabelSet* p)
{
    std::vector<unsigned> a;
    for (unsigned i = 0; p && i < p->GetNumLabels(); ++i)
        a.push_back(p->GetLabelIDFromIndex(i));
    return a;
}

// Calls a function for each firing of an event while it lives.
class tcEventListenerScope
{
public:
    // Registers the address of this object as the handler's context, so the object must stay where
    // it was built until its destructor takes the handler off again. Whatever the function
    // captures by reference has to outlive the object too, so declare those variables before it.
    tcEventListenerScope(tcEvent& e, std::function<void(void*, void*)> f) : m_event(e), m_f(std::move(f))
    {
        e.AddHandler(this, &tcEventListenerScope::On);
    }
    ~tcEventListenerScope() { m_event.RemoveHandler(this); }

private:
    // The event takes a plain function pointer with a context, so this static function turns the
    // context back into the object and calls the stored function. It passes on the two event
    // arguments and drops the event itself. The call runs inside the firing, in the middle of the
    // load step under test.
    static void On(tcEvent*, void* pContext, void* p1, void* p2) { static_cast<tcEventListenerScope*>(pContext)->m_f(p1, p2); }
    tcEvent& m_event;
    std::function<void(void*, void*)> m_f;
};

// The parameter is the database backend. Tests of this suite run once for each backend listed in
// the instantiation at the end of the file, and each one creates its own database and skips itself
// when that backend can't be had.
class DbDocument : public ::testing::TestWithParam<teBackend>
{
};
}

// ==== tables of cases without a database =====================================

TEST(DbDocumentText, TheDataSourceTextSplitsAtTheFirstBarAndRefusesUnsafePrefixes)
{
    // The bar divides name and prefix when there is text before it: "Main|wq_" gives "Main" and
    // "wq_". A leading bar divides nothing, so "|wq_" stays whole as a name with an empty prefix.
    // A semicolon, a second bar or a hyphen in the prefix refuses the text, while the name may
    // hold semicolons, blanks and slashes.
    struct
    {
        const wchar_t* sText;
        bool bOK;
        const wchar_t* sName;
        const wchar_t* sPrefix;
    } aCases[] = {{L"Main|wq_", true, L"Main", L"wq_"},
                  {L"Main", true, L"Main", L""},
                  {L"|wq_", true, L"|wq_", L""},
                  {L"DRIVER=x;Database=/tmp/a b.sqlite|t1", true, L"DRIVER=x;Database=/tmp/a b.sqlite", L"t1"},
                  {L"x|a;b", false, L"", L""},
                  {L"x|a|b", false, L"", L""},
                  {L"x|wq-", false, L"", L""}};
    for (const auto& c : aCases)
    {
        std::wstring sName, sPrefix, sError;
        EXPECT_EQ(tODBCSplitDatasource(c.sText, sName, sPrefix, sError), c.bOK) << Narrow(c.sText);
        // The refused texts in the table start with the two characters "x|", so substr(2) leaves
        // the prefix, such as "a;b", which the error has to quote. A new refused case needs a name
        // of one character as well, or this offset no longer fits.
        if (c.bOK)
        {
            EXPECT_EQ(sName, c.sName) << Narrow(c.sText);
            EXPECT_EQ(sPrefix, c.sPrefix) << Narrow(c.sText);
        }
        else
            EXPECT_NE(sError.find(std::wstring(c.sText).substr(2)), std::wstring::npos) << Narrow(sError);
    }
    tcTestDocument d;
    tcODBC source;
    source.SetDoc(&d.doc);
    // Opening with a refused prefix returns -1 and leaves the connection pointer null, which shows
    // that the text is checked before any connection is made. The error quotes the prefix, hence
    // the escaped quotation marks in the expected part.
    EXPECT_EQ(source.OpenDatasource(L"x|a;b"), -1);
    EXPECT_TRUE(tHasLoadError(source, L"\"a;b\""));
    EXPECT_EQ(source.m_pDb, nullptr) << "nothing was connected";
}

TEST(DbDocumentText, PasswordsOfConnectionStringsNeverReachTheLog)
{
    // The value is masked up to the next semicolon or the end of the text, and the fields after it
    // stay readable. Both PWD and password are recognised, whatever their case. An equals sign
    // inside the value doesn't end it: "a=b" disappears as a whole. A plain source name passes
    // through unchanged.
    EXPECT_EQ(tLoggableSource(L"DRIVER=x;UID=ann;PWD=s3cret;Server=h"), L"DRIVER=x;UID=ann;PWD=***;Server=h");
    EXPECT_EQ(tLoggableSource(L"Driver=x; password=a=b"), L"Driver=x; password=***");
    EXPECT_EQ(tLoggableSource(L"Main"), L"Main");
}

TEST(DbDocumentText, TheNextUserIDFollowsTheHighestStoredOne)
{
    // The result is the highest ID plus one, not the last ID plus one and not the first gap: 1, 2,
    // 7 gives 8, although 3 is free, and 7, 2 gives 8 as well. With no users the numbering starts
    // at 1.
    EXPECT_EQ(tODBCNextUserID({1, 2, 7}), 8u);
    EXPECT_EQ(tODBCNextUserID({}), 1u);
    EXPECT_EQ(tODBCNextUserID({7, 2}), 8u) << "rows out of order still give the next free ID";
}

TEST(DbDocumentText, SplitHexPiecesMustHoldTwoDigitsPerByte)
{
    // The size counts bytes, so the text must have exactly twice as many digits. "ABC" with size 1
    // has one digit too many and "AB" with size 2 has two too few. "zz" and "0 " have the right
    // length but hold characters that aren't hexadecimal digits. A negative size is refused, and
    // an empty text with size 0 is a valid empty piece.
    struct
    {
        const wchar_t* sHex;
        int nSize;
        bool bOK;
    } aCases[] = {{L"0A0b", 2, true}, {L"", 0, true},     {L"FF", 1, true},  {L"ABC", 1, false},
                  {L"AB", 2, false},  {L"zz", 1, false},  {L"AB", -1, false}, {L"0 ", 1, false}};
    for (const auto& c : aCases)
    {
        tcSplitHexReader r;
        std::wstring sError;
        EXPECT_EQ(r.AddPiece(c.sHex, c.nSize, sError), c.bOK) << Narrow(c.sHex) << " " << c.nSize;
        EXPECT_EQ(sError.empty(), c.bOK);
        // The reader is new for each case, so an empty result here means that the refused piece
        // left no partly decoded bytes behind. "zz" and "0 " matter most, since their length is
        // right and the fault lies in the digits.
        if (!c.bOK)
        {
            EXPECT_TRUE(r.Take().empty()) << "a refused piece adds nothing";
        }
    }
    tcSplitHexReader r;
    std::wstring sError;
    // Pieces are appended in call order: 01 02 and then 03 become three bytes. Take hands over the
    // collected bytes and empties the reader, so that one reader can serve a run of sort methods
    // or blocks without bytes of one reaching the next.
    ASSERT_TRUE(r.AddPiece(L"0102", 2, sError));
    ASSERT_TRUE(r.AddPiece(L"03", 1, sError));
    EXPECT_EQ(r.Take(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_TRUE(r.Take().empty()) << "Take starts afresh";
}

// ==== sort orders, blocks and the info row ===================================

TEST(DbDocumentPieces, ASortMethodInThreePiecesIsDecodedFromAllOfThemInOrder)
{
    QTEST_FIXTURE(fx);
    // A plug-in this build lacks keeps its configuration bytes as stored.
    const std::wstring sGUID = L"00112233445566778899AABBCCDDEEFF";
    // Pieces are numbered downwards: the one with the highest number comes first and number 0
    // comes last, bringing the name. For the first method, number 2 gives 00 01, number 1 gives 02
    // and number 0 gives 03, so the bytes are 0, 1, 2, 3 and the size is 2+1+1. The rows are
    // stored out of order, so the result depends on the sorting of the query and not on the order
    // of insertion.
    ASSERT_TRUE(fx.Insert(L"sortorders", L"sortorder,guid,number,name,size,data",
                          {{1, sGUID, 0, L"Second", 1, L"09"},
                           {0, sGUID, 1, L"", 1, L"02"},
                           {0, sGUID, 0, L"First", 1, L"03"},
                           {0, sGUID, 2, L"", 2, L"0001"}}))
        << Narrow(fx.LastError());
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadSortOrders());
    ASSERT_EQ(d.doc.GetNumSortMethods(), 2);
    tcSortMethod* p = d.doc.GetSortMethod(0);
    EXPECT_STREQ(p->GetName(), L"First");
    EXPECT_STREQ(d.doc.GetSortMethod(1)->GetName(), L"Second");
    EXPECT_EQ(tGUIDToString(p->GetID()), sGUID);
    ASSERT_EQ(p->GetCfgSize(), 4u) << "the sum of the three sizes";
    const auto* pBytes = static_cast<const unsigned char*>(p->GetCfgData());
    EXPECT_EQ(std::vector<unsigned char>(pBytes, pBytes + 4), (std::vector<unsigned char>{0, 1, 2, 3}));
}

TEST(DbDocumentPieces, DamagedSortMethodPiecesAreALoadErrorNotACrash)
{
    // The three texts fail in different ways: "zz" isn't hexadecimal, "0" is half a byte, and
    // "010203" holds three bytes where the row's size says 1. In each case the step returns false
    // and no half-built sort method stays in the document.
    for (const wchar_t* sData : {L"zz", L"0", L"010203"})
    {
        QTEST_FIXTURE(fx);
        ASSERT_TRUE(fx.Insert(L"sortorders", L"sortorder,guid,number,name,size,data",
                              {{0, L"00112233445566778899AABBCCDDEEFF", 0, L"Bad", 1, sData}}));
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        EXPECT_FALSE(s.LoadSortOrders()) << Narrow(sData);
        EXPECT_TRUE(tHasLoadError(s, L"damaged")) << Narrow(sData);
        EXPECT_EQ(d.doc.GetNumSortMethods(), 0);
    }
}

TEST(DbDocumentPieces, BlocksCloseOnTheirVersionRowAndOwnTableKindsAreSkipped)
{
    QTEST_FIXTURE(fx);
    const std::wstring sBlock = L"0123456789ABCDEF0123456789ABCDEF";
    // Negative numbers are leading pieces, and the row with a number of 0 or more closes the block
    // and gives its version. Thus -2, -1 and 5 yield the bytes 1 to 5 of version 5. The two rows
    // of the users kind are there to be passed over, including their leading piece AA, and the
    // closing row after them starts a new block.
    ASSERT_TRUE(fx.Insert(L"blocks", L"sortorder,guid,number,name,size,data",
                          {{0, sBlock, -2, L"", 2, L"0102"},
                           {0, sBlock, -1, L"", 1, L"03"},
                           {0, sBlock, 5, L"Plug", 2, L"0405"},
                           {1, tGUIDToString(g_UsersBlockGUID), -1, L"", 1, L"AA"},
                           {1, tGUIDToString(g_UsersBlockGUID), 0, L"Users", 1, L"BB"},
                           {2, sBlock, 0, L"Other", 1, L"06"}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadPlugins());
    tcBlock* p5 = d.doc.GetBlockByID(tStringToGUID(sBlock), 5);
    ASSERT_TRUE(p5);
    ASSERT_EQ(p5->GetSize(), 5u);
    EXPECT_EQ(std::vector<unsigned char>(static_cast<const unsigned char*>(p5->GetData()),
                                         static_cast<const unsigned char*>(p5->GetData()) + 5),
              (std::vector<unsigned char>{1, 2, 3, 4, 5}));
    // The same GUID with version 0 is a separate block. Its single byte 6 shows that neither the
    // five bytes of version 5 nor the skipped AA were carried over into it.
    tcBlock* p0 = d.doc.GetBlockByID(tStringToGUID(sBlock), 0);
    ASSERT_TRUE(p0);
    EXPECT_EQ(p0->GetSize(), 1u) << "decoded from its own pieces only";
    EXPECT_EQ(*static_cast<const unsigned char*>(p0->GetData()), 6);
    EXPECT_FALSE(d.doc.GetBlockByID(g_UsersBlockGUID, 0));
}

namespace
{
// Counts the document-lock requests of the info step.
class tcLockCounting : public tcODBC
{
public:
    // Grants the lock without going to the database and counts the request. The test can then tell
    // a document that opened because a lock was asked for from one that opened without asking.
    bool RequestDocLock() override
    {
        ++m_nLocks;
        return true;
    }
    int m_nLocks = 0;
};
}

TEST(DbDocumentInfo, TheLockUserDecidesWhetherTheDocumentOpens)
{
    LoadEnglishCatalogueOnce();
    // User 1 is the one logged on. Lock user 0 means no lock, and 1 is the user's own lock, which
    // is asked for again once. User 2 blocks the opening just while marked as logged in; with the
    // mark at 0 the lock is ignored. User 9 has no row in the user table, and that lock is ignored
    // too.
    struct
    {
        int nLockUser;
        int nLockUserLoggedIn;
        bool bOpens;
        int nLocks;
    } aCases[] = {{0, 0, true, 0}, {1, 1, true, 1}, {2, 1, false, 0}, {2, 0, true, 0}, {9, 0, true, 0}};
    for (const auto& c : aCases)
    {
        QTEST_FIXTURE(fx);
        ASSERT_TRUE(fx.AddInfoRow(c.nLockUser));
        ASSERT_TRUE(fx.AddUser(1, L"ann", L""));
        // The row for user 2 is added just when the case names that user, so the case with user 9
        // really has no matching row. The logged-in value of the other cases isn't stored
        // anywhere.
        if (c.nLockUser == 2)
        {
            ASSERT_TRUE(fx.AddUser(2, L"bob", L"", c.nLockUserLoggedIn));
        }
        tcTestDocument d;
        // The lock rule compares the stored lock user with the user logged on in memory, so the
        // document needs its own user with ID 1 besides the database row. ForceLogon makes that
        // user the current one before the info step runs.
        tcUser* pAnn = d.doc.GetUserManager()->AddUserLoad(1, L"ann", L"", L"", L"");
        d.doc.GetUserManager()->ForceLogon(pAnn);
        tcLockCounting s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        EXPECT_EQ(s.LoadInfo(), c.bOpens) << c.nLockUser;
        EXPECT_EQ(s.m_nLocks, c.nLocks) << c.nLockUser;
        EXPECT_EQ(tHasLoadError(s, L"locked"), !c.bOpens) << c.nLockUser;
        // This holds for the refused case as well: the modification times are taken from the row
        // whether or not the lock lets the document open.
        EXPECT_EQ(s.m_dtStylesModified, wxDateTime(1, wxDateTime::Mar, 2024, 9, 30, 0)) << c.nLockUser;
        d.doc.GetUserManager()->Logoff(false);
    }
}

TEST(DbDocumentInfo, AMissingInfoRowIsALoadError)
{
    QTEST_FIXTURE(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    // The tables exist but no info row was added, so the failure comes from the empty table and is
    // reported by its own message, apart from the one for a locked document.
    EXPECT_FALSE(s.LoadInfo());
    EXPECT_TRUE(tHasLoadError(s, L"no info row"));
}

// ==== DTD ====================================================================

TEST_P(DbDocument, TheNextTypeIDFollowsTheHighestElementOrAttributeID)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    // A backend that can't be set up on this machine skips the test and gives the reason, so a
    // missing server doesn't count as a failure of the loading code.
    if (!fx.Create(GetParam(), 3.1f, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    {
        // The inner block ends this document and its source before the inserts below, so the
        // second load starts from a new document and a new connection and not from the empty DTD
        // read here.
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        ASSERT_TRUE(s.LoadDTD());
        EXPECT_EQ(d.doc.GetDTD()->GetNextTypeID(), 2u) << "an empty DTD";
    }
    // Elements and attributes share one range of type IDs: the highest element is 12 and the
    // highest attribute 10003, so the next is 10004. Element 12 is inserted first but has
    // sortorder 1, so element 5 must come out at index 0.
    ASSERT_TRUE(fx.Insert(L"elements", L"id,classid,name,flags,sortorder", {{12, 0, L"Note", 0, 1}, {5, 0, L"Sense", 0, 0}}));
    ASSERT_TRUE(fx.Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                          {{3, 5, L"Number", 1, 0, L"", 0, 0, 0}, {10003, 12, L"Kind", 0, 0, L"", 0, 0, 1}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    tcDTD* pDTD = d.doc.GetDTD();
    EXPECT_EQ(pDTD->GetNextTypeID(), 10004u);
    ASSERT_EQ(pDTD->GetNumElements(), 2u);
    EXPECT_EQ(pDTD->GetElement(0)->GetID(), 5u) << "rows come in sortorder";
    ASSERT_TRUE(pDTD->GetElementByID(12)->FindAttributeByID(10003));
    EXPECT_TRUE(s.GetLoadErrors().empty());
}

TEST(DbDocumentDTD, RepeatedHighAttributeIDsWarnOncePerRepetition)
{
    QTEST_FIXTURE(fx);
    ASSERT_TRUE(fx.Insert(L"elements", L"id,classid,name,flags,sortorder", {{5, 0, L"A", 0, 0}, {12, 0, L"B", 0, 1}}));
    // ID 10005 occurs three times: the first is accepted, and the second and third each warn,
    // whether they repeat it on the same element or on another. ID 42 is also used twice, on two
    // elements, without a warning. No attribute is dropped or renumbered, so element 5 keeps
    // "first", "second" and "low1".
    ASSERT_TRUE(fx.Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                          {{10005, 5, L"first", 0, 0, L"", 0, 0, 0},
                           {10005, 5, L"second", 0, 0, L"", 0, 0, 1},
                           {10005, 12, L"third", 0, 0, L"", 0, 0, 2},
                           {42, 5, L"low1", 0, 0, L"", 0, 0, 3},
                           {42, 12, L"low2", 0, 0, L"", 0, 0, 4}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    ASSERT_EQ(s.GetLoadErrors().size(), 2u);
    EXPECT_EQ(s.GetLoadErrors()[0], L"WARNING: Non-unique attribute ID (10005) for attribute second.");
    EXPECT_EQ(s.GetLoadErrors()[1], L"WARNING: Non-unique attribute ID (10005) for attribute third.");
    EXPECT_EQ(d.doc.GetDTD()->GetElementByID(5)->GetNumAttributes(), 3u) << "the attributes stay as read";
}

TEST(DbDocumentDTD, LabelsFollowTheirListsItemOrderAndPairWithTheirOwnSet)
{
    QTEST_FIXTURE(fx);
    // List 1 has its items in the order 7, 3, 9, while its labels are stored as 3, 7, 9, so the
    // expected 7, 3, 9 proves that the item order wins. In list 2, label 3 belongs at index 2 like
    // its item. Item 2 has no label, and label 5, which has no item, fills the free index 1: hence
    // 1, 5, 3.
    ASSERT_TRUE(fx.Insert(L"lists", L"list_id,name,sortorder", {{1, L"Gender", 0}, {2, L"Usage", 1}, {3, L"Empty", 2}}));
    ASSERT_TRUE(fx.Insert(L"listitems", L"item_id,list_id,name,sortorder",
                          {{7, 1, L"m", 0}, {3, 1, L"f", 1}, {9, 1, L"n", 2},
                           {1, 2, L"a", 3}, {2, 2, L"b", 4}, {3, 2, L"c", 5}}));
    // Label sets 7, 2 and 5 of list 3 pair with their own labels; a label of
    // a set that does not exist is passed over.
    ASSERT_TRUE(fx.Insert(L"labelsets", L"ls_index,list_id,name",
                          {{0, 1, L"German"}, {0, 2, L"Xhosa"}, {7, 3, L"Seven"}, {2, 3, L"Two"}, {5, 3, L"Five"}}));
    ASSERT_TRUE(fx.Insert(L"labels", L"ls_index,list_id,item_id,name,sortorder",
                          {{0, 1, 3, L"weiblich", 0}, {0, 1, 7, L"maennlich", 1}, {0, 1, 9, L"saechlich", 2},
                           {0, 2, 1, L"one", 0}, {0, 2, 3, L"three", 1}, {0, 2, 5, L"five", 2},
                           {1, 3, 1, L"orphan", 0}, {2, 3, 20, L"two", 0}, {5, 3, 50, L"five", 0},
                           {7, 3, 70, L"seven", 0}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    tcDTD* pDTD = d.doc.GetDTD();
    ASSERT_EQ(pDTD->GetNumLists(), 3u);
    EXPECT_EQ(tLabelIDs(pDTD->FindListByID(1)->GetLabelSet(0)), (std::vector<unsigned>{7, 3, 9}));
    EXPECT_EQ(tLabelIDs(pDTD->FindListByID(2)->GetLabelSet(0)), (std::vector<unsigned>{1, 5, 3}));
    tcAttrList* p3 = pDTD->FindListByID(3);
    ASSERT_EQ(p3->GetNumLabelSets(), 3u);
    const wchar_t* aNames[] = {L"Two", L"Five", L"Seven"};
    const unsigned aIDs[] = {20, 50, 70};
    // GetLabelSet takes a position and not the stored number, so numbers 2, 5 and 7 are found at
    // 0, 1 and 2. Each set holds just the label stored under its own number; the label of the
    // absent set 1 must not slide into set "Two".
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(p3->GetLabelSet(i)->GetName(), aNames[i]) << "sets come in label-set number order";
        EXPECT_EQ(tLabelIDs(p3->GetLabelSet(i)), std::vector<unsigned>{aIDs[i]}) << i;
    }
}

TEST(DbDocumentDTD, RowsNamingAMissingOwnerAreSkippedWithAWarning)
{
    QTEST_FIXTURE(fx);
    // Each table gets a row that points at something absent: list 99 for an item, list 98 for a
    // label set, element 97 for an attribute, elements 96 and 95 for relations, and list 55 for an
    // attribute that is otherwise valid. The load still succeeds and keeps the good rows.
    ASSERT_TRUE(fx.Insert(L"lists", L"list_id,name,sortorder", {{1, L"L", 0}}));
    ASSERT_TRUE(fx.Insert(L"listitems", L"item_id,list_id,name,sortorder", {{1, 1, L"ok", 0}, {2, 99, L"lost", 1}}));
    ASSERT_TRUE(fx.Insert(L"labelsets", L"ls_index,list_id,name", {{0, 98, L"Nowhere"}}));
    ASSERT_TRUE(fx.Insert(L"elements", L"id,classid,name,flags,sortorder", {{5, 0, L"A", 0, 0}}));
    ASSERT_TRUE(fx.Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                          {{7, 97, L"stray", 0, 0, L"", 0, 0, 0}, {8, 5, L"unlisted", 2, 0, L"", 55, 0, 1}}));
    ASSERT_TRUE(fx.Insert(L"relations", L"element_id,child_id,type_id,flags,sortorder",
                          {{96, 5, 1, 0, 0}, {5, 95, 1, 0, 1}}));
    ASSERT_TRUE(fx.Insert(L"entities", L"sortorder,entity,value", {{0, L"amp", L"&"}, {1, L"amp", L"and"}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    tcDTD* pDTD = d.doc.GetDTD();
    EXPECT_EQ(pDTD->FindListByID(1)->GetNumItems(), 1u);
    EXPECT_EQ(pDTD->FindListByID(1)->GetNumLabelSets(), 0u);
    EXPECT_EQ(pDTD->GetElementByID(5)->GetNumAttributes(), 1u);
    EXPECT_EQ(pDTD->GetElementByID(5)->FindAttributeByID(8)->GetList(), nullptr) << "an unknown list gives none";
    EXPECT_EQ(pDTD->GetElementByID(5)->GetNumChildren(), 0u) << "a missing child adds nothing";
    // There are more odd rows than warnings. The two relation rows add one warning between them,
    // and neither the unknown list 55 nor the repeated entity name is reported. A change that
    // warns about any of these has to raise this count.
    EXPECT_EQ(s.GetLoadErrors().size(), 4u) << "item, label set, attribute, relation";
    ASSERT_EQ(pDTD->GetNumEntities(), 2u) << "both entities of one name stay";
    EXPECT_STREQ(pDTD->GetEntity(1)->GetValue(), L"and");
}

// ==== styles =================================================================

namespace
{
// A DTD with element 5 and its attribute 10 and list 3, and two style sets.
void tStyleSchema(tcDbDocumentFixture& fx)
{
    // The style sets are inserted with ID 20 before ID 10, so that reading in ID order gives index
    // 0 to "Screen" and index 1 to "Print". The style tables refer to sets by this index and not
    // by ID. A failed ASSERT in a helper like this ends the helper, and the calling test goes on.
    ASSERT_TRUE(fx.Insert(L"elements", L"id,classid,name,flags,sortorder", {{5, 0, L"Sense", 0, 0}, {6, 0, L"Note", 0, 1}}));
    ASSERT_TRUE(fx.Insert(L"attributes", L"id,element_id,name,datatype,attrtype,defvalue,list,flags,sortorder",
                          {{10, 5, L"Kind", 2, 0, L"", 3, 0, 0}, {11, 5, L"Text", 0, 0, L"", 0, 0, 1}}));
    ASSERT_TRUE(fx.Insert(L"lists", L"list_id,name,sortorder", {{3, L"Kinds", 0}}));
    ASSERT_TRUE(fx.Insert(L"stylesets", L"id,name", {{20, L"Print"}, {10, L"Screen"}}));
}

// Compares element pointers, so the element must come from the DTD of the document whose order is
// searched. A null result means that the element has no list in this order at all, which differs
// from a list without items.
tcElementOrderItems* tOrderOf(tcOrder* pOrder, tcElement* pElement)
{
    for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
        if (pOrder->GetOrderElementByIndex(i)->GetElement() == pElement)
            return pOrder->GetOrderElementByIndex(i);
    return nullptr;
}

// The set is named by its position in the document, not by its stored ID. Null means that the set
// has no style for the element, which is how the tests recognise rows that were skipped.
tcStyle* tElementStyle(tcDocument& doc, int nSet, unsigned nElement)
{
    return doc.GetStyleSet(nSet)->FindElementStyle(doc.GetDTD()->GetElementByID(nElement));
}
}

TEST(DbDocumentStyles, TheTextLayoutStoresEachStyleAsOneLineIn25And31)
{
    for (float fVersion : {3.1f, 2.5f})
    {
        QTEST_FIXTURE(fx, fVersion);
        tStyleSchema(fx);
        tcStyle proto;
        proto.sFont = L"Gentium";
        proto.nB = STYLE_ON;
        proto.fIndentL = 1.5f;
        proto.BorderB.SetColour(L"FF0000");
        // The stored line is written by the style class itself and the loaded style is turned into
        // text again for the comparison. The test thus checks the whole round trip and doesn't
        // depend on the order of the fields in the line.
        const std::wstring sLine = proto.GetStyleAsCSVString().ToStdWstring();
        // An attr_id of 0 makes the row a style of the element itself, and 11 makes it a style of
        // that attribute. With two sets the valid indexes are 0 and 1, so -1 and 2 are dropped, as
        // is the row for the absent element 99. None of these makes the step fail.
        ASSERT_TRUE(fx.Insert(L"styles", L"element_id,attr_id,styleset_index,style",
                              {{5, 0, 1, sLine}, {5, 11, 0, sLine}, {5, 0, -1, sLine}, {5, 0, 2, sLine}, {99, 0, 0, sLine}}))
            << Narrow(fx.LastError());
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        // The version passes through a database column and back into a float, and 3.1 has no exact
        // binary form, so the comparison allows a small difference.
        ASSERT_NEAR(s.m_fSchemaVersion, fVersion, 1e-5);
        ASSERT_TRUE(s.LoadDTD());
        ASSERT_TRUE(s.LoadStyles(true));
        ASSERT_EQ(d.doc.GetNumStyleSets(), 2);
        EXPECT_STREQ(d.doc.GetStyleSet(0)->GetName(), L"Screen") << "sets come in id order";
        tcStyle* p = tElementStyle(d.doc, 1, 5);
        ASSERT_TRUE(p) << fVersion;
        EXPECT_EQ(p->GetStyleAsCSVString().ToStdWstring(), sLine);
        EXPECT_FALSE(tElementStyle(d.doc, 0, 5)) << "index -1 and 2 are skipped";
        tcDTD* pDTD = d.doc.GetDTD();
        EXPECT_TRUE(d.doc.GetStyleSet(0)->FindAttributeStyle(pDTD->GetElementByID(5), pDTD->GetElementByID(5)->FindAttributeByID(11)));
    }
}

TEST(DbDocumentStyles, TheColumnLayoutOf30SwapsTheTwoCapitalSwitches)
{
    QTEST_FIXTURE(fx, 3.0f);
    tStyleSchema(fx);
    std::wstring sCols = L"element_id,attr_id,styleset_index,font,fontsize,bold,italics,underline,superscript,subscript,"
                         L"smallcaps,allcaps,colourfore,colourback,beforei,afteri,beforeo,aftero,beforem,afterm,betweenm,"
                         L"bparagraph,alignment,indentnested,indent,indentl,indentr,spacea,spaceb";
    // The values must stand in the same order as the names in sCols. The smallcaps and allcaps
    // columns get opposite values, on and off, because with equal ones the exchange of the two
    // switches would go unnoticed.
    tcDbRow row = {5, 0, 0, L"Charis", 11.5, STYLE_ON, STYLE_OFF, STYLE_INHERIT, STYLE_OFF, STYLE_OFF,
                   STYLE_ON, STYLE_OFF, L"112233", L"", L"(", L")", L"[", L"]", L"<", L">", L"; ",
                   1, ALIGN_CENTER, 0.25, 0.5, 1.0, 2.0, 3.0, 4.0};
    // Each round adds four column names and four values in step, which keeps the two lists
    // aligned. Width, colour and style differ on the left side alone, so a border read from the
    // wrong side shows. The padding is 0.75 on every side, so it checks the column and not the
    // side.
    for (const wchar_t* sSide : {L"top", L"bottom", L"left", L"right"})
    {
        const std::wstring s = sSide;
        sCols += L"," + s + L"_border_width," + s + L"_border_colour," + s + L"_border_style," + s + L"_border_padding";
        row.push_back(s == L"left" ? 2.5 : 0.0);
        row.push_back(s == L"left" ? L"00FF00" : L"000000");
        row.push_back(s == L"left" ? 1 : 0);
        row.push_back(0.75);
    }
    ASSERT_TRUE(fx.Insert(L"styles", sCols, {row})) << Narrow(fx.LastError());
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    ASSERT_TRUE(s.LoadStyles(true));
    tcStyle* p = tElementStyle(d.doc, 0, 5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sFont, L"Charis");
    EXPECT_FLOAT_EQ(p->fSize, 11.5f);
    EXPECT_EQ(p->nB, STYLE_ON);
    EXPECT_EQ(p->nC, STYLE_ON) << "the smallcaps column holds the all-capitals switch";
    EXPECT_EQ(p->nSC, STYLE_OFF) << "the allcaps column holds the small-capitals switch";
    EXPECT_EQ(p->sBetween, L"; ");
    EXPECT_TRUE(p->bParagraph);
    EXPECT_EQ(p->eAlignment, ALIGN_CENTER);
    EXPECT_FLOAT_EQ(p->fSpaceB, 4.0f);
    EXPECT_FLOAT_EQ(p->BorderL.GetWidth(), 2.5f);
    EXPECT_STREQ(p->BorderL.GetColour(), L"00FF00");
    EXPECT_EQ(p->BorderL.GetBorderStyle(), 1);
    EXPECT_FLOAT_EQ(p->BorderR.GetPadding(), 0.75f);
}

TEST(DbDocumentStyles, OrdersMasksAndAutoNumbersBuildTheirSets)
{
    QTEST_FIXTURE(fx);
    tStyleSchema(fx);
    tcStyle proto;
    const std::wstring sLine = proto.GetStyleAsCSVString().ToStdWstring();
    // The auto-number row below hangs on the style of attribute 10 in set 0, so that style must
    // exist first. Without it the whole style step fails, as the next test shows.
    ASSERT_TRUE(fx.Insert(L"styles", L"element_id,attr_id,styleset_index,style", {{5, 10, 0, sLine}}));
    // The two rows for attribute 10 make one item, and the later one decides its visibility. Type
    // 0 names the child element 6 and type 2 the text, so three items result. The row with the
    // unknown type 7, the one for the absent element 99 and the one for set index 5 add nothing.
    ASSERT_TRUE(fx.Insert(L"styles_order", L"styleset_index,element_id,type_id,item_id,visible,sortorder",
                          {{0, 5, 1, 10, 1, 0}, {0, 5, 1, 10, 0, 1}, {0, 5, 0, 6, 1, 2}, {0, 5, 2, 0, 1, 3},
                           {0, 5, 7, 0, 1, 4}, {0, 99, 1, 10, 1, 5}, {5, 5, 2, 0, 1, 6}}));
    // The items are a comma-separated list, and a part that isn't a number is left out: "3,x,12"
    // gives 3 and 12. The rows naming the absent list 77 and the absent set 9 are dropped, so set
    // 0 ends up without masks.
    ASSERT_TRUE(fx.Insert(L"styles_masks", L"styleset_index,attr_list_id,included,items",
                          {{1, 3, 1, L"3,x,12"}, {0, 77, 1, L"1"}, {9, 3, 1, L"1"}}));
    ASSERT_TRUE(fx.Insert(L"styles_autonumber", L"styleset_index,attribute,element,always,breadth,depth,style",
                          {{0, 10, 5, 1, 0, 1, 2}, {7, 10, 5, 1, 0, 1, 2}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    ASSERT_TRUE(s.LoadStyles(true));
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* p5 = pDTD->GetElementByID(5);
    tcOrder* pOrder = d.doc.GetStyleSet(0)->GetOrder();
    ASSERT_TRUE(pOrder);
    tcElementOrderItems* pItems = tOrderOf(pOrder, p5);
    ASSERT_TRUE(pItems);
    EXPECT_EQ(pItems->GetNumOrderItems(), 3u) << "one item for the attribute, the child and the text";
    const int nAttrItem = pItems->FindIndexAttribute(10);
    // The index is checked before the cast on the next line, because a negative value would turn
    // into a huge unsigned position.
    ASSERT_GE(nAttrItem, 0);
    EXPECT_FALSE(pItems->GetOrderItem(static_cast<unsigned>(nAttrItem))->IsVisible()) << "the second row's visibility";
    EXPECT_EQ(pOrder->GetNumElements(), 1u) << "an absent owner gets no list";
    tcMasks* pMasks = d.doc.GetStyleSet(1)->GetMasks();
    ASSERT_EQ(pMasks->GetNumMasks(), 1u);
    EXPECT_EQ(pMasks->GetMask(0)->m_aItems, (std::vector<int32_t>{3, 12}));
    EXPECT_EQ(d.doc.GetStyleSet(0)->GetMasks()->GetNumMasks(), 0u);
    tcStyleAttribute* pStyle = d.doc.GetStyleSet(0)->FindAttributeStyle(p5, p5->FindAttributeByID(10));
    ASSERT_TRUE(pStyle);
    ASSERT_EQ(pStyle->aAutoNumber.size(), 1u);
    EXPECT_EQ(pStyle->aAutoNumber[0].eStyle, 2);
    EXPECT_TRUE(pStyle->aAutoNumber[0].bAlways);
    EXPECT_FALSE(pStyle->aAutoNumber[0].bBreadth);
    EXPECT_TRUE(pStyle->aAutoNumber[0].bDepth);
    // The masks block holds what the native format writes for these masks.
    wxMemoryOutputStream out;
    SaveBlock_Masks(&out, &d.doc);
    tcBlock* pBlock = d.doc.GetBlockByID(g_MasksBlockGUID, 0);
    ASSERT_TRUE(pBlock);
    // The sizes must agree before the bytes are compared, since memcmp reads the same number of
    // bytes from both buffers. The ASSERT ends the test if the block is shorter.
    ASSERT_EQ(pBlock->GetSize(), static_cast<unsigned>(out.GetSize()));
    std::vector<unsigned char> a(out.GetSize());
    out.CopyTo(a.data(), a.size());
    EXPECT_EQ(0, memcmp(a.data(), pBlock->GetData(), a.size()));
}

TEST(DbDocumentStyles, AnEmptySetTableGivesOneDefaultSetAndAnUnstyledAutoNumberFails)
{
    {
        QTEST_FIXTURE(fx);
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        int nAdded = 0;
        // The counter is declared before the listener, so it is still there for any event fired
        // until the listener is removed. The default set comes into the document without the event
        // for an added set, hence the expected count of 0.
        tcEventListenerScope listen(Evt_StyleSetAdded, [&](void*, void*) { ++nAdded; });
        ASSERT_TRUE(s.LoadStyles(true));
        ASSERT_EQ(d.doc.GetNumStyleSets(), 1);
        EXPECT_STREQ(d.doc.GetStyleSet(0)->GetName(), L"Default styles");
        EXPECT_EQ(d.doc.GetCurrentStyleSet(), 0);
        EXPECT_EQ(nAdded, 0);
    }
    QTEST_FIXTURE(fx);
    tStyleSchema(fx);
    // This is the auto-number row of the previous test, but here the styles table is empty, so
    // attribute 10 has no style to hold the numbering. That is an error, while an index of a
    // missing set is merely skipped.
    ASSERT_TRUE(fx.Insert(L"styles_autonumber", L"styleset_index,attribute,element,always,breadth,depth,style",
                          {{0, 10, 5, 1, 0, 1, 2}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(s.LoadDTD());
    EXPECT_FALSE(s.LoadStyles(true));
    // A failed step doesn't undo its work: both sets read before the auto-number row remain in the
    // document. A caller that sees false must not take the document to be empty of styles.
    EXPECT_EQ(d.doc.GetNumStyleSets(), 2) << "the sets loaded so far stay";
}

// ==== the document skeleton ==================================================

namespace
{
// Skeleton, two sections and entries in no particular order.
void tFillDocument(tcDbDocumentFixture& fx)
{
    ASSERT_TRUE(fx.AddSkeleton());
    ASSERT_TRUE(fx.AddSortMethod(1, L"Second"));
    // The sort index -1 stands for the first method. With the method added above the document has
    // two, so index 2 is one past the end and leaves the section "Zulu" without a method.
    ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                          {{20, L"English", 3, L"abc", -1}, {10, L"Zulu", 0, L"", 2}}));
    // The IDs, names and numbers are mixed on purpose so that the order can't come from the table.
    // In section 20, "cat" occurs with numbers 2 and 1 and has to come out as 1, 2. Entry 104 is
    // marked as deleted and must not appear.
    ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                          {{105, 10, L"pear", 0, 0, wxDateTime::Now()},
                           {101, 20, L"cat", 2, 0, wxDateTime::Now()},
                           {102, 20, L"apple", 0, 0, wxDateTime::Now()},
                           {103, 20, L"cat", 1, 0, wxDateTime::Now()},
                           {104, 20, L"bee", 0, 1, wxDateTime::Now()},
                           {106, 10, L"fig", 0, 0, wxDateTime::Now()}}));
}

// Gives one text per child in the section's present order, such as "cat/1/103" for name, number
// and ID, so that a single comparison covers order and content. The cast is unchecked: the node
// passed in must be a section whose children are entries.
std::vector<std::wstring> tEntryTexts(tcNode* pSection)
{
    std::vector<std::wstring> a;
    for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
    {
        auto* p = static_cast<tcEntry*>(pSection->GetChild(static_cast<int>(i)));
        a.push_back(std::wstring(p->GetLemmaSign()) + L"/" + std::to_wstring(p->GetHomNum()) + L"/" +
                    std::to_wstring(p->GetID()));
    }
    return a;
}

// Sections are looked up by ID because the tests make no assumption about their order below the
// root. A null root gives null, so a document without a skeleton leads to a failed check and not
// to a crash.
tcNode* tSectionByID(tcNode* pRoot, unsigned nID)
{
    for (unsigned i = 0; pRoot && i < pRoot->GetNumChildren(); ++i)
        if (pRoot->GetChild(static_cast<int>(i))->GetID() == nID)
            return pRoot->GetChild(static_cast<int>(i));
    return nullptr;
}

// Runs the steps that have to come before the skeleton and stops at the first failure. The DTD
// precedes the styles because style rows name elements and attributes, and the sort methods must
// be present before sections pick theirs by index.
bool tLoadSchemaSteps(tcODBC& s)
{
    return s.LoadSortOrders() && s.LoadDTD() && s.LoadStyles(true) && s.LoadInfo();
}
}

TEST_P(DbDocument, TheSkeletonHasItsRootSectionsAndSortedUnloadedEntries)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(GetParam(), 3.1f, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    tFillDocument(fx);
    // Section -1 marks document-wide rows, where page 100 is the special type looked up at the
    // end, and both equal rows are kept. For section 20 the page selects the role: the repeated
    // pair in role 0 becomes one item, and of the two rows in role 1 the later, attribute 6,
    // replaces attribute 3. The expected description names the element first, so it reads 4, 6.
    ASSERT_TRUE(fx.Insert(L"specialtypes", L"section_id,page,attr_id,element_id",
                          {{-1, 100, 1, 4}, {-1, 100, 1, 4}, {20, 0, 1, 4}, {20, 0, 1, 4}, {20, 1, 3, 4}, {20, 1, 6, 4}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    ASSERT_TRUE(s.ODBCLoadDocument());
    tcDictionary* pRoot = d.doc.GetDictionary();
    ASSERT_TRUE(pRoot);
    EXPECT_EQ(pRoot->GetID(), 1u);
    EXPECT_STREQ(pRoot->GetAttributeSByID(1), L"Test termbase");
    ASSERT_EQ(pRoot->GetNumChildren(), 2u);
    auto* pEnglish = dynamic_cast<tcLanguage*>(tSectionByID(pRoot, 20));
    auto* pZulu = dynamic_cast<tcLanguage*>(tSectionByID(pRoot, 10));
    ASSERT_TRUE(pEnglish && pZulu);
    EXPECT_EQ(pEnglish->GetAttributeIByID(2), 3);
    EXPECT_STREQ(pEnglish->GetAttributeSByID(4), L"abc");
    EXPECT_EQ(pEnglish->GetSectionSortMethod(), d.doc.GetSortMethod(0)) << "index -1 selects the first method";
    EXPECT_EQ(pZulu->GetSectionSortMethod(), nullptr) << "an index equal to the count selects none";
    EXPECT_EQ(tEntryTexts(pEnglish), (std::vector<std::wstring>{L"apple/0/102", L"cat/1/103", L"cat/2/101"}));
    EXPECT_EQ(tEntryTexts(pZulu).size(), 2u) << "the deleted entry is absent";
    // ODBCLoadDocument creates the entry nodes with name, number and ID but doesn't record them as
    // loaded. IsEntryLoaded stays false until an entry is marked or checked out.
    EXPECT_FALSE(s.IsEntryLoaded(101)) << "every entry is a shell";
    EXPECT_EQ(pEnglish->m_aTEDesc.size(), 1u) << "a repeated pair is one item";
    EXPECT_EQ(pEnglish->m_FreqDesc, tcAttributeDesc(4, 6)) << "the later role-1 row wins";
    tcSpecialType* pSpecial = d.doc.FindSpecial(static_cast<teSpecialType>(100), false);
    ASSERT_TRUE(pSpecial);
    EXPECT_EQ(pSpecial->aDesc.size(), 2u) << "document-wide rows are taken as they are";
}

TEST_P(DbDocument, SectionsOfATypeWithoutQuickLinksLoadWithoutAnUnknownAttribute)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(GetParam(), 3.1f, &sWhy))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    tFillDocument(fx);
    // As a document whose section type has only its name and options.
    ASSERT_TRUE(fx.Exec(L"DELETE FROM " + fx.Prefix() + L"attributes" + L" WHERE element_id=2 AND id=4"));
    // The column that fed the removed attribute is emptied as well, so the sections carry no value
    // that would still need a place in the document.
    ASSERT_TRUE(fx.Exec(L"UPDATE " + fx.Prefix() + L"sections" + L" SET alphabetql=''"));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    bool bLoaded = false;
    // The unwanted message would go to standard output and not change the return value, so the
    // output is captured. The helper returns that text, which is why the result of the load leaves
    // the lambda through bLoaded.
    const std::string sLog = tCaptureStdout([&] { bLoaded = s.ODBCLoadDocument(); });
    ASSERT_TRUE(bLoaded);
    EXPECT_EQ(d.doc.GetDictionary()->GetNumChildren(), 2u);
    EXPECT_EQ(sLog.find("Unknown attribute"), std::string::npos) << sLog;
}

TEST(DbDocumentSkeleton, DamagedSkeletonsAreLoadErrors)
{
    struct
    {
        const char* sWhat;
        std::function<void(tcDbDocumentFixture&)> fDamage;
        const wchar_t* sError;
    } aCases[] = {
        {"entry of a missing section",
         [](tcDbDocumentFixture& fx) {
             fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified", {{300, 77, L"x", 0, 0, wxDateTime::Now()}});
         },
         L"missing a section entry"},
        {"no entry type", [](tcDbDocumentFixture& fx) { fx.Exec(L"DELETE FROM " + fx.Prefix() + L"elements WHERE id=4"); },
         L"no element type 4"},
        {"no sort method", [](tcDbDocumentFixture& fx) { fx.Exec(L"DELETE FROM " + fx.Prefix() + L"sortorders"); },
         L"no sort method"},
    };
    for (const auto& c : aCases)
    {
        QTEST_FIXTURE(fx);
        tFillDocument(fx);
        // The damage is done to a complete document, so each case differs from a good one in a
        // single respect. The fixture's own results aren't checked here; a change that failed to
        // apply would show as a load that succeeds.
        c.fDamage(fx);
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        // The earlier steps must still pass with the damage in place, even with no sort method or
        // without element 4. The lack is first noticed when the skeleton is built, and that is
        // where the message is expected.
        ASSERT_TRUE(tLoadSchemaSteps(s)) << c.sWhat;
        EXPECT_FALSE(s.ODBCLoadDocument()) << c.sWhat;
        EXPECT_TRUE(tHasLoadError(s, c.sError)) << c.sWhat;
    }
}

TEST(DbDocumentSkeleton, TheFirstDocumentRowIsTheRootAndAnEmptyTableFailsQuietly)
{
    {
        QTEST_FIXTURE(fx);
        tFillDocument(fx);
        // A second document row is tolerated, and the one with node ID 1 becomes the root. The
        // "too many root nodes" error concerns something else: a load into a document that already
        // has its root, as the second call below shows.
        ASSERT_TRUE(fx.Insert(L"document", L"node_id,name,description,createdby,copyright,url,schema_version,mediapath",
                              {{2, L"Second", L"", L"", L"", L"", 3.1, L""}}));
        tcTestDocument d;
        tcODBC s;
        ASSERT_TRUE(fx.Point(s, d.doc, true));
        ASSERT_TRUE(tLoadSchemaSteps(s));
        ASSERT_TRUE(s.ODBCLoadDocument());
        EXPECT_EQ(d.doc.GetDictionary()->GetID(), 1u);
        EXPECT_FALSE(s.ODBCLoadDocument()) << "a second run finds a root";
        EXPECT_TRUE(tHasLoadError(s, L"Too many root nodes in database"));
    }
    QTEST_FIXTURE(fx);
    tFillDocument(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    // On the source's own connection: SQLite keeps its read lock until then.
    ASSERT_TRUE(s.m_pDb->ExecSql(L"DELETE FROM " + fx.Prefix() + L"document"));
    ASSERT_TRUE(s.m_pDb->CommitTrans());
    EXPECT_FALSE(s.ODBCLoadDocument());
    // An empty document table returns false without leaving a message, unlike the damaged
    // skeletons above. Callers therefore can't rely on the error list alone to notice a failure.
    EXPECT_TRUE(s.GetLoadErrors().empty());
}

// ==== loaded-entry record ====================================================

TEST(DbDocumentEntries, TheRecordKeepsLoadedAndCheckedOutEntriesApart)
{
    tcTestDocument d;
    tcODBC s;
    s.SetDoc(&d.doc);
    std::vector<std::unique_ptr<tcEntry>> a;
    for (unsigned i = 1; i <= 13; ++i)
    {
        a.push_back(std::make_unique<tcEntry>());
        a.back()->SetID(i);
    }
    for (unsigned i = 0; i < 3; ++i)
        s.m_mapCheckedOut[a[i]->GetID()] = a[i].get();
    // Marking reports success for each of the 13 entries, but the three already checked out aren't
    // added to the loaded map, which leaves 10. An entry is held in one of the two maps, and
    // IsEntryLoaded looks at both.
    for (auto& p : a)
        EXPECT_TRUE(s.MarkNodeAsLoaded(p.get()));
    EXPECT_EQ(s.m_mapLoadedEntries.size(), 10u) << "checked-out entries are not marked";
    EXPECT_TRUE(s.IsEntryLoaded(1)) << "checked out counts as loaded";
    tcEntry again;
    again.SetID(5);
    s.MarkNodeAsLoaded(&again);
    EXPECT_EQ(s.m_mapLoadedEntries[5], &again) << "the later entry of an ID wins";
    // The total of loaded entries is 10 marked plus 3 checked out, 13 in all; replacing the entry
    // for ID 5 above didn't change the count. Known keys are overwritten, a missing one is added,
    // and keys of others stay as they were.
    tcIOStatusInfo info{{L"other", L"kept"}, {L"numloaded", L"0"}};
    s.GetStatistics(info);
    EXPECT_EQ(info[L"numloaded"], L"13");
    EXPECT_EQ(info[L"numcheckouts"], L"3");
    EXPECT_EQ(info[L"other"], L"kept");
    EXPECT_TRUE(s.MarkNodeAsNotLoaded(a[0].get())) << "only checked out: nothing changes";
    EXPECT_TRUE(s.MarkNodeAsNotLoaded(a[5].get()));
    EXPECT_EQ(s.m_mapLoadedEntries.size(), 9u);
    // The maps hold plain pointers and own nothing. The entries belong to the vector and the local
    // variable, which are destroyed before the source, so the maps are emptied while the pointers
    // are still valid.
    s.m_mapCheckedOut.clear();
    s.m_mapLoadedEntries.clear();
}

TEST(DbDocumentEntries, DeletingAnEntryOrItsSectionLeavesNoPointerToIt)
{
    QTEST_FIXTURE(fx);
    tFillDocument(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    ASSERT_TRUE(s.ODBCLoadDocument());
    tcNode* pEnglish = tSectionByID(d.doc.GetDictionary(), 20);
    ASSERT_TRUE(pEnglish);
    // Both maps are filled by hand, since loading the skeleton marks nothing as loaded. Section 20
    // has three entries, so one deletion must leave two in the loaded map.
    for (unsigned i = 0; i < pEnglish->GetNumChildren(); ++i)
    {
        auto* p = static_cast<tcEntry*>(pEnglish->GetChild(static_cast<int>(i)));
        s.MarkNodeAsLoaded(p);
        s.m_mapEntryByID[p->GetID()] = p;
    }
    // Child 1 is "cat" number 1 with ID 103, according to the sorted order apple, cat 1, cat 2.
    tcNode* pCat = pEnglish->GetChild(1);
    s.DeleteNode(pCat);
    EXPECT_FALSE(s.m_mapLoadedEntries.count(103));
    EXPECT_FALSE(s.m_mapEntryByID.count(103));
    EXPECT_EQ(s.m_mapLoadedEntries.size(), 2u);
    // A deleted entry without a parent is freed at once.
    ASSERT_FALSE(d.doc.GetDeleted().empty());
    d.doc.ClearDeleted();
    // Deleting the section must also remove its remaining entries, 102 and 101, from both maps,
    // though DeleteNode is called for the section alone. Otherwise the maps would keep pointers to
    // nodes that go away with it. A null node is accepted and does nothing here.
    s.DeleteNode(pEnglish);
    EXPECT_TRUE(s.m_mapLoadedEntries.empty());
    EXPECT_TRUE(s.m_mapEntryByID.empty());
    s.DeleteNode(nullptr);
}

TEST(DbDocumentEntries, TheStressChecksWantStoredChangesCheckedOut)
{
    QTEST_FIXTURE(fx);
    tFillDocument(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    ASSERT_TRUE(s.ODBCLoadDocument());
    tcNode* pEnglish = tSectionByID(d.doc.GetDictionary(), 20);
    auto* pApple = static_cast<tcEntry*>(pEnglish->GetChild(0));
    auto* pCat = static_cast<tcEntry*>(pEnglish->GetChild(1));
    auto* pCat2 = static_cast<tcEntry*>(pEnglish->GetChild(2));
    // The three entries cover the ways a change can stand: 102 is changed and stored but not
    // checked out, which the check reports as a failure; 103 is new, so nothing stored can clash
    // with it; 101 is changed and checked out.
    pApple->SetChanged(true, false);
    pCat->SetChanged(true, false);
    pCat->SetNew(true, false);
    pCat2->SetChanged(true, false);
    s.m_mapCheckedOut[pCat2->GetID()] = pCat2;
    const std::string sLog = tCaptureStdout([&] {
        s.DebugTestNodeState(pApple);
        s.DebugTestNodeState(pCat);
        s.DebugTestNodeState(pCat2);
        // This section has no sort method, so its first child is "pear" with ID 105, although
        // "fig" would come first by letters. It was not changed, so it passes without being
        // checked out.
        s.DebugTestNodeState(tSectionByID(d.doc.GetDictionary(), 10)->GetChild(0));
        s.DebugTestNodeState(nullptr);
    });
    EXPECT_NE(sLog.find("FAILTEST:102"), std::string::npos) << "changed, stored, not checked out";
    EXPECT_NE(sLog.find("PASSTEST:103"), std::string::npos) << "new";
    EXPECT_NE(sLog.find("PASSTEST:101"), std::string::npos) << "checked out";
    EXPECT_NE(sLog.find("PASSTEST:105"), std::string::npos) << "unchanged";
    // Deleted: a new entry and a checked-out one pass, a stored one breaks.
    const uint64_t nBreaks = tcDev::GetDebugBreakCount();
    // With its flags cleared, entry 102 is an ordinary stored entry that nobody has checked out.
    // Deleting it is what the second consistency check must object to, once, while 103 and 101 are
    // still among the deleted nodes and stay accepted. The break counter is compared with its
    // earlier value because it isn't reset here.
    pApple->ClearEditedFlags();
    s.DeleteNode(pCat);
    s.DeleteNode(pCat2);
    s.DebugConsistencyCheck_Deleteds();
    EXPECT_EQ(tcDev::GetDebugBreakCount(), nBreaks);
    s.DeleteNode(pApple);
    s.DebugConsistencyCheck_Deleteds();
    EXPECT_EQ(tcDev::GetDebugBreakCount(), nBreaks + 1);
    // The map goes first because it still points to entry 101, one of the deleted nodes that
    // ClearDeleted then disposes of.
    s.m_mapCheckedOut.clear();
    d.doc.ClearDeleted();
}

// ==== a lost connection in the middle of the DTD =============================

namespace
{
// The server process of the source's main connection (PostgreSQL).
int32_t tBackendPid(tcODBC& s)
{
    int32_t n = 0;
    // The process ID must be asked for on the source's own connection, as the function answers for
    // the connection it runs on. A failed query leaves 0, which the callers refuse before they try
    // to end anything.
    if (s.m_pDb->ExecSql(L"SELECT pg_backend_pid()") && s.m_pDb->GetNext())
        s.m_pDb->GetDataInt(1, n);
    s.m_pDb->CommitTrans();
    return n;
}

// Ends that process, as a lost network would end the connection.
int tKillBackend(int32_t nPid)
{
    std::string sOut;
    // The order is given over the test server's separate access, not over the connection to be
    // ended. pg_terminate_backend merely signals the process and returns, so the pause gives it
    // time to disappear before the source sends its next statement. The callers expect 0 on
    // success.
    const int n = SharedPostgreSQL(nullptr)->Query("SELECT pg_terminate_backend(" + std::to_string(nPid) + ")", &sOut);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return n;
}
}

TEST(DbDocumentReconnect, AKilledBackendDuringTheDTDLeavesNoDuplicates)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(BACKEND_POSTGRESQL, 3.1f, &sWhy))
        GTEST_SKIP() << "PostgreSQL: " << sWhy;
    ASSERT_TRUE(fx.AddSkeletonSchema());
    ASSERT_TRUE(fx.Insert(L"lists", L"list_id,name,sortorder", {{3, L"Kinds", 0}}));
    ASSERT_TRUE(fx.Insert(L"listitems", L"item_id,list_id,name,sortorder", {{1, 3, L"a", 0}, {2, 3, L"b", 1}}));
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    const int32_t nPid = tBackendPid(s);
    ASSERT_GT(nPid, 0);
    // The backend goes when the element types have been read.
    bool bKilled = false;
    // The handler runs inside LoadDTD and strikes when the third element, the last of the
    // skeleton, has been added. The flag limits this to one time, since the elements may be added
    // again when the step is repeated, and it later proves that the loss really happened during
    // the load.
    tcEventListenerScope listen(Evt_ElementAdded, [&](void*, void*) {
        if (bKilled || d.doc.GetDTD()->GetNumElements() < 3)
            return;
        bKilled = true;
        tKillBackend(nPid);
    });
    const bool bLoaded = s.LoadDTD();
    ASSERT_TRUE(bKilled);
    ASSERT_TRUE(bLoaded);
    tcDTD* pDTD = d.doc.GetDTD();
    // The lists and elements had been read before the loss and are read again after it. If the
    // repeated step built on what was already there, the counts would be doubled, so each must
    // equal the number of stored rows.
    EXPECT_EQ(pDTD->GetNumLists(), 1u);
    EXPECT_EQ(pDTD->FindListByID(3)->GetNumItems(), 2u);
    EXPECT_EQ(pDTD->GetNumElements(), 3u);
    EXPECT_EQ(pDTD->GetElementByID(4)->GetNumAttributes(), 2u);
    EXPECT_EQ(pDTD->GetElementByID(1)->GetNumAttributes(), 5u);
    EXPECT_FALSE(s.m_pDb->IsConnectionLost());
}

TEST(DbDocumentReconnect, AKilledBackendBeforeTheEntryListReadsTheSectionsAgainOnce)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(BACKEND_POSTGRESQL, 3.1f, &sWhy))
        GTEST_SKIP() << "PostgreSQL: " << sWhy;
    tFillDocument(fx);
    tcTestDocument d;
    tcODBC s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    ASSERT_TRUE(tLoadSchemaSteps(s));
    const int32_t nPid = tBackendPid(s);
    ASSERT_GT(nPid, 0);
    // The backend goes when both sections are in, before the entry list.
    bool bKilled = false;
    // Entries are inserted below a section, so the test on the parent leaves just the insertions
    // directly below the root. The root pointer can still be null when the first nodes arrive,
    // hence the check before its children are counted.
    tcEventListenerScope listen(Evt_NodeInserted, [&](void* pParent, void*) {
        tcDictionary* pRoot = d.doc.GetDictionary();
        if (bKilled || !pRoot || pParent != pRoot || pRoot->GetNumChildren() < 2)
            return;
        bKilled = true;
        tKillBackend(nPid);
    });
    const bool bLoaded = s.ODBCLoadDocument();
    ASSERT_TRUE(bKilled);
    ASSERT_TRUE(bLoaded);
    tcDictionary* pRoot = d.doc.GetDictionary();
    ASSERT_EQ(pRoot->GetNumChildren(), 2u) << "no section twice";
    ASSERT_TRUE(tSectionByID(pRoot, 20) && tSectionByID(pRoot, 10));
    EXPECT_EQ(tEntryTexts(tSectionByID(pRoot, 20)), (std::vector<std::wstring>{L"apple/0/102", L"cat/1/103", L"cat/2/101"}));
    EXPECT_EQ(tEntryTexts(tSectionByID(pRoot, 10)).size(), 2u);
    EXPECT_FALSE(s.m_pDb->IsConnectionLost());
}

namespace
{
// A source whose reconnects fail a given number of times first.
class tcFailingReconnects : public tcODBC
{
public:
    // While failures are left, the call returns false without trying to connect. After that the
    // real method takes over. The count starts at 0, so the source's first connection is made
    // normally and the failures apply from the moment the test sets them.
    bool Connect(bool bSilent) override
    {
        if (m_nFailuresLeft > 0)
        {
            --m_nFailuresLeft;
            return false;
        }
        return tcODBC::Connect(bSilent);
    }
    int m_nFailuresLeft = 0;
};
}

TEST(DbDocumentReconnect, TheStepRepeatsAfterAsManyDotsAsFailedReconnects)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    if (!fx.Create(BACKEND_POSTGRESQL, 3.1f, &sWhy))
        GTEST_SKIP() << "PostgreSQL: " << sWhy;
    ASSERT_TRUE(fx.AddInfoRow(0));
    ASSERT_TRUE(fx.Insert(L"stylesets", L"id,name", {{1, L"Screen"}}));
    tcTestDocument d;
    tcFailingReconnects s;
    ASSERT_TRUE(fx.Point(s, d.doc, true));
    const int32_t nPid = tBackendPid(s);
    ASSERT_GT(nPid, 0);
    // The connection is ended before either step starts, so the first statement of LoadInfo meets
    // the loss. LoadStyles then runs on the connection that was restored, and it must neither
    // reconnect again nor read anything twice.
    ASSERT_EQ(tKillBackend(nPid), 0);
    s.m_nFailuresLeft = 3;
    bool bInfo = false, bStyles = false;
    const std::string sLog = tCaptureStdout([&] {
        bInfo = s.LoadInfo();
        bStyles = s.LoadStyles(true);
    });
    EXPECT_TRUE(bInfo);
    EXPECT_TRUE(bStyles);
    EXPECT_EQ(s.m_nFailuresLeft, 0);
    // A dot ends each failed attempt; the next attempt's line follows it.
    size_t nDots = 0;
    // The search text starts with the dot, so an attempt is counted when the dot of a failed one
    // stands directly before it. Three failures and one success make four attempt lines, of which
    // the first has no dot in front: hence 3.
    for (size_t n = sLog.find(".Attempting to re-open"); n != std::string::npos; n = sLog.find(".Attempting to re-open", n + 1))
        ++nDots;
    EXPECT_EQ(nDots, 3u);
    EXPECT_NE(sLog.find("Reconnect successful, attempting to resume operation"), std::string::npos);
    EXPECT_NE(sLog.find("Handling ODBC reconnect in file [ODBC] at line ["), std::string::npos);
    // The value comes from the info row, so it shows that the interrupted step was really repeated
    // after the reconnect and not just reported as successful.
    EXPECT_EQ(s.m_dtBlocksModified, wxDateTime(1, wxDateTime::Mar, 2024, 9, 30, 0));
    ASSERT_EQ(d.doc.GetNumStyleSets(), 1) << "no style set twice";
    EXPECT_STREQ(d.doc.GetStyleSet(0)->GetName(), L"Screen");
}

// Runs every TEST_P of the suite on the three backends. The generated name becomes part of the
// test name, so it must differ for each backend and hold just characters that GoogleTest accepts
// in names.
INSTANTIATE_TEST_SUITE_P(Backends, DbDocument, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& info) { return BackendName(info.param); });
