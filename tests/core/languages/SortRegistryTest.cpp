/*
 * Checks the registry that maps a GUID to a sort factory, the sort methods that pair a sort with a
 * name and a configuration block, and the binary file that stores such a method. Tests of the
 * built-in sorts read the global registry, while those that register or unregister use a local
 * one. The file tests save a method, inspect or damage its bytes and read it back. Their offsets
 * follow one layout: 4 bytes of magic, 4 of version, 16 of GUID, a 4-byte name count, the name in
 * 2-byte units, a 4-byte block size and the block.
 */
#include "SortTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "languages/vkSortChinese.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "languages/vkSortTable.h"
#include "model/vkDocument.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
tcSort* NewTable() { return new tcSortTable; }

// Writes the 16 bytes in memory order, high half first: a byte 0x57 gives "57", the whole id 32
// characters.
std::string HexOf(const _tGUID& id)
{
    static const char* d = "0123456789ABCDEF";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&id);
    std::string s;
    for (int i = 0; i < 16; ++i)
    {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

const _tGUID g_A = tSortGUIDFromHex("000102030405060708090A0B0C0D0E0F");
const _tGUID g_B = tSortGUIDFromHex("101112131415161718191A1B1C1D1E1F");
const _tGUID g_C = tSortGUIDFromHex("202122232425262728292A2B2C2D2E2F");
}

TEST(SortRegistry, LibraryLoadRegistersTheThreeBuiltInsInOrder)
{
    ASSERT_NE(g_pSortRegistry, nullptr);
    ASSERT_EQ(g_pSortRegistry->GetNumSortPlugins(), 3u);
    const char* aGuids[] = {"57DC73A1E00C5940B576AEBED96F40FD", "D788B8620F275E428CEBBD583464B131",
                            "65CCC00626011A409C741359BD86170A"};
    const wchar_t* aNames[] = {L"Table-based (ISO 14651)", L"Chinese - Radical / stroke count",
                               L"Chinese - Pinyin sort"};
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ(HexOf(g_pSortRegistry->GetSortPlugin(i)->m_ID), aGuids[i]);
        EXPECT_EQ(g_pSortRegistry->GetSortPlugin(i)->m_sName, aNames[i]);
    }
    EXPECT_EQ(g_pSortRegistry->GetSortPlugin(0)->m_sDescription, L"Four-pass table-based sorting based on ISO 14651");
}

TEST(SortRegistry, EveryBuiltInFactoryMakesItsOwnSortClass)
{
    // The caller owns the result. A null one also fails below, as dynamic_cast of null gives null.
    std::unique_ptr<tcSort> pTable(g_pSortRegistry->AllocateSortMethod(g_pSortRegistry->GetSortPlugin(0)->m_ID));
    std::unique_ptr<tcSort> pRadStr(g_pSortRegistry->AllocateSortMethod(g_pSortRegistry->GetSortPlugin(1)->m_ID));
    std::unique_ptr<tcSort> pPinyin(g_pSortRegistry->AllocateSortMethod(g_pSortRegistry->GetSortPlugin(2)->m_ID));
    EXPECT_NE(dynamic_cast<tcSortTable*>(pTable.get()), nullptr);
    EXPECT_NE(dynamic_cast<tcSortChineseRadStr*>(pRadStr.get()), nullptr);
    EXPECT_NE(dynamic_cast<tcSortChinesePinyin*>(pPinyin.get()), nullptr);
}

TEST(SortRegistry, UnregisteringKeepsOrderAndIgnoresUnknownGuids)
{
    tcSortRegistry reg;
    reg.RegisterSortPlugin(g_A, L"A", L"", NewTable);
    reg.RegisterSortPlugin(g_B, L"B", L"", NewTable);
    reg.RegisterSortPlugin(g_C, L"C", L"", NewTable);
    // Removing the middle entry shows that the others close up in order, with C moving from index
    // 2 to 1.
    reg.UnregisterSortPlugin(g_B);
    reg.UnregisterSortPlugin(tSortGUIDFromHex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"));
    ASSERT_EQ(reg.GetNumSortPlugins(), 2u);
    EXPECT_EQ(reg.GetSortPlugin(0)->m_sName, L"A");
    EXPECT_EQ(reg.GetSortPlugin(1)->m_sName, L"C");
    EXPECT_FALSE(reg.IsSortPluginRegistered(g_B));
    // The marker text shows that a failed search leaves the output alone.
    tcSortRegistry::SSortPlugin out;
    out.m_sName = L"untouched";
    EXPECT_FALSE(reg.FindSortPlugin(g_B, out));
    EXPECT_EQ(out.m_sName, L"untouched");
    EXPECT_TRUE(reg.FindSortPlugin(g_C, out));
    EXPECT_EQ(out.m_sName, L"C");
    EXPECT_EQ(reg.AllocateSortMethod(g_B), nullptr);
    tUnregisterAllSortPlugins(&reg);
    EXPECT_EQ(reg.GetNumSortPlugins(), 0u);
}

TEST(SortRegistryDeathTest, RegisteringAGuidTwiceEndsTheProcess)
{
    // The statement runs in a child process, so its exit doesn't end the test program. The two
    // names differ: the GUID alone makes a duplicate.
    EXPECT_EXIT(
        {
            tcSortRegistry reg;
            reg.RegisterSortPlugin(g_A, L"A", L"", NewTable);
            reg.RegisterSortPlugin(g_A, L"A again", L"", NewTable);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(SortMethod, NamesAndBlocks)
{
    // Null and empty names are distinct: a new method has null, RenameSortMethod turns null into
    // empty text, and SetName puts null back.
    tcSortMethod m;
    EXPECT_EQ(m.GetName(), nullptr);
    m.RenameSortMethod(nullptr);
    ASSERT_NE(m.GetName(), nullptr);
    EXPECT_STREQ(m.GetName(), L"");
    m.SetName(nullptr);
    EXPECT_EQ(m.GetName(), nullptr);

    // g_A isn't in the global registry, so there's no sort. The block is still kept byte for byte,
    // though InitUsingCfgData returns false.
    tcSortMethod unknown;
    unknown.Init(g_A);
    EXPECT_EQ(unknown.GetSort(), nullptr);
    const char aBlock[] = {1, 2, 3};
    EXPECT_FALSE(unknown.InitUsingCfgData(aBlock, 3));
    ASSERT_EQ(unknown.GetCfgSize(), 3u);
    EXPECT_EQ(std::memcmp(unknown.GetCfgData(), aBlock, 3), 0);
}

TEST(SortMethod, TableSortWithoutBlockStoresItsDefaults)
{
    wxString sOld = g_sDataPath;
    // The default tables are found through this global path, so it's set before Init and put back
    // once they're loaded.
    g_sDataPath = QUARN_BIN_DIR;
    tcSortMethod m;
    m.Init(tSortGUIDFromHex(g_sSortGUIDTable));
    ASSERT_NE(m.GetSort(), nullptr);
    EXPECT_FALSE(m.InitUsingCfgData(nullptr, 0));
    g_sDataPath = sOld;
    EXPECT_GT(m.GetCfgSize(), 100u);
    EXPECT_EQ(m.GetSort()->Cmp(L"a", L"b"), -1);
}

namespace
{
// Gives the caller ownership of a method with a one-pass table sort. UpdateCfgData follows Fill so
// that the block describes the filled pass. A null sName leaves the method unnamed.
tcSortMethod* NewTableMethod(const wchar_t* sName, const sorttest::tsPass& pass)
{
    tcSortMethod* m = new tcSortMethod;
    m->Init(tSortGUIDFromHex(g_sSortGUIDTable));
    sorttest::Fill(*static_cast<tcSortTable*>(m->GetSort()), {pass});
    m->UpdateCfgData();
    if (sName)
        m->SetName(sName);
    return m;
}
}

TEST(SortMethodFile, RoundTripAndReplacingAnExistingFile)
{
    std::string sDir = qtest::MakeTempDir("wqsort");
    std::wstring sPath = tFromUTF8(sDir + "/m.wqsort");
    qtest::WriteFile(sDir + "/m.wqsort", "old contents");
    // This table puts b before a, so the last check would fail with a table in the usual order.
    std::unique_ptr<tcSortMethod> m(NewTableMethod(L"Mine \U0001F600", {{L"b", {L"b"}}, {L"a", {L"a"}}}));
    ASSERT_TRUE(tSaveSortPlugin(sPath, m.get(), nullptr));
    std::string s = qtest::ReadFile(sDir + "/m.wqsort");
    ASSERT_GE(s.size(), 32u);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(s.substr(0, 8), std::string("\xAA\xBA\xEE\xFE\x01\x00\x00\x00", 8));
    // The name count sits at 4 + 4 + 16 = 24. "Mine " has five units and the emoji two, so 7 is
    // stored even where wchar_t holds the emoji in one.
    EXPECT_EQ(s.substr(24, 4), std::string("\x07\x00\x00\x00", 4)) << "surrogate pair counts two units";

    teSortFileResult e;
    std::unique_ptr<tcSortMethod> a(tReadSortPluginFile(sPath, nullptr, &e));
    std::unique_ptr<tcSortMethod> b(tReadSortPluginFile(sPath, nullptr, &e));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(e, SORTFILE_OK);
    EXPECT_STREQ(a->GetName(), L"Mine \U0001F600");
    EXPECT_TRUE(tGUIDsEqual(a->GetID(), b->GetID()));
    EXPECT_EQ(a->GetSort()->Cmp(L"b", L"a"), -1);
}

TEST(SortMethodFile, EmptyMethodIsThirtyTwoBytes)
{
    tcSortMethod m;
    m.Init(tSortGUIDFromHex(g_sSortGUIDTable));
    // Overrides Cmp alone and writes no block. With no name either, the file takes 4 + 4 + 16 + 4
    // + 4 = 32 bytes.
    struct tcSilent : tcSort
    {
        int Cmp(const wchar_t*, const wchar_t*) override { return 0; }
    };
    // Until SetSort replaces it, m points to a deleted sort, so nothing may use m between these
    // two lines.
    delete m.GetSort();
    m.SetSort(new tcSilent);
    std::string sDir = qtest::MakeTempDir("wqsort");
    ASSERT_TRUE(tSaveSortPlugin(tFromUTF8(sDir + "/e.wqsort"), &m, nullptr));
    EXPECT_EQ(qtest::ReadFile(sDir + "/e.wqsort").size(), 32u);
}

TEST(SortMethodFile, RefusedFiles)
{
    std::string sDir = qtest::MakeTempDir("wqsort");
    std::unique_ptr<tcSortMethod> m(NewTableMethod(L"x", sorttest::Simple(L"ab")));
    std::wstring sGood = tFromUTF8(sDir + "/good.wqsort");
    ASSERT_TRUE(tSaveSortPlugin(sGood, m.get(), nullptr));
    std::string s = qtest::ReadFile(sDir + "/good.wqsort");

    struct tsCase
    {
        const char* sWhy;
        std::string sBytes;
        teSortFileResult eExpected;
    };
    std::string sV2 = s, sMagic = s, sNeg = s, sBig = s, sCut = s, sPlugin = s;
    sV2[4] = 2;
    sMagic[0] = 0;
    size_t nSizeAt = 24 + 4 + 2;  // name "x"
    sNeg.replace(nSizeAt, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    // Read low byte first this is 0x7F000000, which is positive but far beyond the bytes that
    // follow; the case above is -1 as a signed number.
    sBig.replace(nSizeAt, 4, std::string("\x00\x00\x00\x7F", 4));
    sCut.resize(s.size() - 1);
    // Flipping all eight bits changes the first GUID byte whatever it was.
    sPlugin[8] ^= 0xFF;
    const tsCase aCases[] = {
        {"version 2", sV2, SORTFILE_NOT_A_SORT_FILE},
        {"other magic", sMagic, SORTFILE_NOT_A_SORT_FILE},
        {"negative block size", sNeg, SORTFILE_DAMAGED},
        {"block size beyond the file", sBig, SORTFILE_DAMAGED},
        {"cut block", sCut, SORTFILE_DAMAGED},
        {"unknown plug-in", sPlugin, SORTFILE_UNKNOWN_PLUGIN},
    };
    for (const tsCase& c : aCases)
    {
        qtest::WriteFile(sDir + "/bad.wqsort", c.sBytes);
        // Starts as success, so a reader that leaves it unset fails the check.
        teSortFileResult e = SORTFILE_OK;
        EXPECT_EQ(tReadSortPluginFile(tFromUTF8(sDir + "/bad.wqsort"), nullptr, &e), nullptr) << c.sWhy;
        EXPECT_EQ(e, c.eExpected) << c.sWhy;
    }
    teSortFileResult e = SORTFILE_OK;
    EXPECT_EQ(tReadSortPluginFile(tFromUTF8(sDir + "/missing.wqsort"), nullptr, &e), nullptr);
    EXPECT_EQ(e, SORTFILE_CANNOT_OPEN);
}

TEST(SortMethodFile, LoadingAddsTheMethodToTheDocument)
{
    std::string sDir = qtest::MakeTempDir("wqsort");
    std::unique_ptr<tcSortMethod> m(NewTableMethod(L"Shared", sorttest::Simple(L"ab")));
    const std::wstring sPath = tFromUTF8(sDir + "/s.wqsort");
    ASSERT_TRUE(tSaveSortPlugin(sPath, m.get(), nullptr));
    tcDocument doc;
    EXPECT_EQ(tLoadSortPlugin(sPath, nullptr, nullptr), nullptr);
    tcSortMethod* a = tLoadSortPlugin(sPath, &doc, nullptr);
    tcSortMethod* b = tLoadSortPlugin(sPath, &doc, nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(doc.GetNumSortMethods(), 2);
    // The document holds the very object that was returned, so the test doesn't delete a or b.
    EXPECT_EQ(doc.GetSortMethod(1), b);
    EXPECT_STREQ(b->GetName(), L"Shared");
    // This file ends right after its version. Neither it nor the missing one may add a method, so
    // the count stays at 2.
    qtest::WriteFile(sDir + "/v2.wqsort", std::string("\xAA\xBA\xEE\xFE\x02\x00\x00\x00", 8));
    EXPECT_EQ(tLoadSortPlugin(tFromUTF8(sDir + "/v2.wqsort"), &doc, nullptr), nullptr);
    EXPECT_EQ(tLoadSortPlugin(tFromUTF8(sDir + "/missing.wqsort"), &doc, nullptr), nullptr);
    EXPECT_EQ(doc.GetNumSortMethods(), 2);
}
