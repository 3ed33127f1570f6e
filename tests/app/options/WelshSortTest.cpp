/*
 * Checks a comparison of words by the Welsh alphabet, in which pairs such as "ch" and "ll" count
 * as letters of their own. The main idea is a slow reference: tReferenceReplace turns the pairs
 * into private characters one pair at a time, the plain table compares the results, and the sort's
 * quick comparison has to give the same answer. Those tests use a CWelshSort directly, set up
 * without configuration. The last two go through the registry instead, which has to be initialised
 * and hold the Welsh sort before a method can be made from its GUID; one of them also takes the
 * method through a saved document.
 */
#include "io/vkKelvoniFile.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "library/vkLibInit.h"
#include "options/vkSortMethods.h"
#include "vkTestSupport.h"

#include "../../support/IOTestSupport.h"
#include "../../support/DocTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
// The plug-in as start-up registers it, for the tests that go through the
// registry.
struct tcWelshRegistered
{
    // Set when this object did the registering, so the destructor leaves alone a registration that
    // was there before. The library is initialised first because the registry is used straight
    // after.
    bool bOwn = false;
    tcWelshRegistered()
    {
        tLibInit();
        if (!g_pSortRegistry->IsSortPluginRegistered(tSortGUIDFromHex(g_sSortGUIDWelsh)))
        {
            tRegisterWelshSort();
            bOwn = true;
        }
    }
    ~tcWelshRegistered()
    {
        if (bOwn)
            tUnregisterWelshSort();
    }
};

struct tcWelsh
{
    CWelshSort sort;
    tcWelsh() { sort.InitializeSort(nullptr, 0); }
};

// The sixteen replacements one after another, in map order.
std::wstring tReferenceReplace(const CWelshSort& sort, const std::wstring& sText)
{
    std::wstring s = sText;
    // The map order matters where pairs overlap. "Ll" comes before "ll", so "Lll" becomes the
    // character for "Ll" and a plain "l"; the other way round the capital would stay alone in
    // front of the character for "ll".
    for (const auto& [sDigraph, c] : sort.GetDigraphMap())
    {
        std::wstring sOut;
        for (size_t i = 0; i < s.size();)
        {
            // At the last position the compared part has one character and cannot equal a pair, so
            // no separate end check is needed. After a match both characters are skipped: "lll"
            // gives one replacement and a single "l".
            if (s.compare(i, 2, sDigraph) == 0)
            {
                sOut += c;
                i += 2;
            }
            else
                sOut += s[i++];
        }
        s = sOut;
    }
    return s;
}

std::vector<std::wstring> tWelshWords(unsigned nCount, unsigned nSeed)
{
    // Single letters stand beside whole pairs, so that joining pieces makes further pairs and
    // overlaps, such as "c" before "h" or "l" before "ll".
    static const wchar_t* const aPieces[] = {
        L"a",  L"b",  L"c",  L"ch", L"Ch", L"CH", L"d",  L"dd", L"Dd", L"e",  L"f",  L"ff", L"Ff",
        L"g",  L"ng", L"Ng", L"h",  L"i",  L"l",  L"ll", L"Ll", L"L",  L"m",  L"n",  L"o",  L"p",
        L"ph", L"r",  L"rh", L"Rh", L"s",  L"t",  L"th", L"Th", L"u",  L"w",  L"y",  L"\u0175",
        L"\u00e2", L"\u00e9", L"\u00ff", L"\u00c2", L"-", L"'", L" ", L"1", L"lll", L"LL",
        // Beyond Latin-1 and Extended-A, a private character, and ASCII
        // neighbours of the letters.
        L"\u1e83", L"\u1ef3", L"\u1e82", L"\U00100003", L"\U00100008", L"_", L"{", L"`", L"\u0080"};
    // The fixed seed gives the same words on repeated runs, so a failure can be reproduced.
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<size_t> piece(0, std::size(aPieces) - 1);
    std::uniform_int_distribution<int> length(1, 8);
    std::vector<std::wstring> a;
    for (unsigned i = 0; i < nCount; ++i)
    {
        std::wstring s;
        for (int n = length(rng); n > 0; --n)
            s += aPieces[piece(rng)];
        a.push_back(s);
    }
    return a;
}
}  // namespace

TEST(WelshSort, OrdersTheEdgeCasesOfTheWelshAlphabet)
{
    tcWelsh w;
    // The two texts become "a", 63 times "1" and then "7" or "8", so they differ in the 65th
    // character alone. The table below expects a tie for them, although "a1" and "a2" differ: the
    // comparison does not look that far.
    std::wstring sLong1 = L"a", sLong2 = L"a";
    for (int i = 0; i < 63; ++i)
    {
        sLong1 += L'1';
        sLong2 += L'1';
    }
    sLong1 += L'7';
    sLong2 += L'8';
    // This is the private character that stands for "ch", so a word which already contains it ties
    // with "chwarae". The value needs a wchar_t wider than 16 bits.
    const std::wstring sPrivateCh = std::wstring(1, wchar_t(0x100003)) + L"warae";
    // Pairs sort after their first letter whatever follows, so "lwyd" comes before "llan", and
    // "ng" lies between "g" and "h". "CH" in capitals is not a pair but "C" and "H", which puts
    // "CHWARAE" before "chwarae" yet after "caws". In "Lll" against "Llan" the first letter is
    // "Ll" in both, and "l" after "a" decides.
    struct
    {
        const wchar_t* a;
        const wchar_t* b;
        int nExpected;
    } aCases[] = {
        {L"", L"", 0},
        {L"", L"a", -1},
        {nullptr, L"a", -1},
        {nullptr, L"", 0},
        {L"cyw", L"chwarae", -1},
        {L"lwyd", L"llan", -1},
        {L"gwlad", L"ngwlad", -1},
        {L"ngwlad", L"haf", -1},
        {L"chwarae", L"Chwarae", -1},
        {L"CHWARAE", L"chwarae", -1},
        {L"caws", L"CHWARAE", -1},
        {L"cafe", L"caf\u00e9", -1},
        {L"wyr", L"\u0175yr", -1},
        {L"abc", L"ab-c", -1},
        {L"a1", L"a2", -1},
        {L"a10", L"a9", -1},
        {L"ab", L"a b", -1},
        {sLong1.c_str(), sLong2.c_str(), 0},
        {sPrivateCh.c_str(), L"chwarae", 0},
        {L"Lll", L"Lll", 0},
        {L"Lll", L"Llan", 1},
        {L"Llan", L"Lo", 1},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << (c.a ? wxString(c.a) : wxString("(null)")) << " / " << wxString(c.b));
        EXPECT_EQ(c.nExpected, w.sort.Cmp(c.a, c.b));
        // Swapping the words has to turn the sign. Null is tried as the left word only, so it
        // becomes an empty text when it would move to the right.
        EXPECT_EQ(-c.nExpected, w.sort.Cmp(c.b, c.a ? c.a : L""));
    }
}

TEST(WelshSort, DigraphsGetTheirPrivateCharactersInMapOrderAndLllKeepsItsCapital)
{
    tcWelsh w;
    const auto& map = w.sort.GetDigraphMap();
    // The capitals come first in this order, which the replacement relies on. The small form has
    // the number after its capital, as with 0x100002 for "Ch" and 0x100003 for "ch", so the
    // characters are not numbered in map order.
    const std::vector<std::pair<std::wstring, wchar_t>> aExpected = {
        {L"Ch", 0x100002}, {L"Dd", 0x100004}, {L"Ff", 0x100006}, {L"Ll", 0x10000A}, {L"Ng", 0x100008},
        {L"Ph", 0x10000C}, {L"Rh", 0x10000E}, {L"Th", 0x100010}, {L"ch", 0x100003}, {L"dd", 0x100005},
        {L"ff", 0x100007}, {L"ll", 0x10000B}, {L"ng", 0x100009}, {L"ph", 0x10000D}, {L"rh", 0x10000F},
        {L"th", 0x100011}};
    const std::vector<std::pair<std::wstring, wchar_t>> aActual(map.begin(), map.end());
    EXPECT_EQ(aExpected, aActual);
    EXPECT_EQ(std::wstring(1, wchar_t(0x10000A)) + L"l", w.sort.ReplaceDigraphs(L"Lll"));
    ASSERT_EQ(4u, w.sort.GetTable().m_aPasses.size());
    EXPECT_EQ(34u, w.sort.GetTable().m_aPasses[0].m_aLetters.size());
    EXPECT_EQ(29u, w.sort.GetTable().m_aPasses[1].m_aLetters.size());
}

TEST(WelshSort, OnePassReplacementGivesTheOrderOfTheSixteenReplacements)
{
    tcWelsh w;
    std::vector<std::wstring> aWords = tWelshWords(5000, 57);
    for (const std::wstring& s : aWords)
        ASSERT_EQ(tReferenceReplace(w.sort, s), w.sort.ReplaceDigraphs(s.c_str())) << wxString(s);

    // The cast lets the test call the table's own comparison, which knows nothing of pairs and is
    // given words already replaced.
    tcSortTable& table = const_cast<tcSortTable&>(w.sort.GetTable());
    std::vector<std::wstring> aByCmp = aWords, aByReference = aWords;
    // Both sorts are stable and start from the same list, so tied words keep their order and the
    // results differ as soon as one comparison treats a tie differently.
    std::stable_sort(aByCmp.begin(), aByCmp.end(),
                     [&](const std::wstring& a, const std::wstring& b) { return w.sort.Cmp(a.c_str(), b.c_str()) < 0; });
    std::stable_sort(aByReference.begin(), aByReference.end(), [&](const std::wstring& a, const std::wstring& b) {
        return table.Cmp(tReferenceReplace(w.sort, a).c_str(), tReferenceReplace(w.sort, b).c_str()) < 0;
    });
    EXPECT_EQ(aByReference, aByCmp);

    // Shared beginnings that end inside or just before a digraph.
    const std::pair<const wchar_t*, const wchar_t*> aPrefixPairs[] = {
        {L"lll", L"llm"},  {L"llla", L"lll"}, {L"cyl", L"cyll"}, {L"ang", L"an"},   {L"anga", L"anh"},
        {L"ffa", L"ff"},   {L"Dd", L"D"},     {L"dda", L"ddd"},  {L"Lll", L"Llm"}, {L"rhh", L"rh"},
        {L"nga", L"ngh"},  {L"thth", L"tht"}, {L"a-b", L"a'b"},  {L"C", L"Ch"},    {L"chch", L"chc"},
    };
    for (const auto& pair : aPrefixPairs)
        for (int nOrder = 0; nOrder < 2; ++nOrder)
        {
            const wchar_t* a = nOrder ? pair.second : pair.first;
            const wchar_t* b = nOrder ? pair.first : pair.second;
            EXPECT_EQ(table.Cmp(tReferenceReplace(w.sort, a).c_str(), tReferenceReplace(w.sort, b).c_str()),
                      w.sort.Cmp(a, b))
                << wxString(a) << " " << wxString(b);
        }

    // Pair by pair the lazy comparison answers what the table answers on the
    // replaced words, ties and near-ties included.
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> any(0, aWords.size() - 1);
    for (size_t i = 0; i < 20000; ++i)
    {
        const std::wstring& a = aWords[any(rng)];
        // A quarter of the rounds compares a word with itself, a quarter takes neighbours from the
        // sorted list, and the rest are random pairs. For i = 5, i / 4 is 1, so b and c are the
        // sorted words 1 and 2. With 20000 rounds and 5000 words each neighbouring pair comes up
        // once, the last word being paired with the first.
        const std::wstring& b = i % 4 == 0 ? a : i % 4 == 1 ? aByCmp[(i / 4) % aByCmp.size()] : aWords[any(rng)];
        const std::wstring& c = i % 4 == 1 ? aByCmp[(i / 4 + 1) % aByCmp.size()] : b;
        ASSERT_EQ(table.Cmp(tReferenceReplace(w.sort, b).c_str(), tReferenceReplace(w.sort, c).c_str()),
                  w.sort.Cmp(b.c_str(), c.c_str()))
            << wxString(b) << " " << wxString(c);
        ASSERT_EQ(table.Cmp(tReferenceReplace(w.sort, a).c_str(), tReferenceReplace(w.sort, b).c_str()),
                  w.sort.Cmp(a.c_str(), b.c_str()))
            << wxString(a) << " " << wxString(b);
    }
}

TEST(WelshSort, ASecondSetUpChangesNothing)
{
    tcWelsh w;
    const auto mapBefore = w.sort.GetDigraphMap();
    // Configuration data is accepted with result 0 and has no effect. A set-up that added to the
    // table instead of keeping it would leave more than 4 passes.
    EXPECT_EQ(0, w.sort.InitializeSort("x", 1));
    EXPECT_EQ(mapBefore, w.sort.GetDigraphMap());
    EXPECT_EQ(4u, w.sort.GetTable().m_aPasses.size());
    EXPECT_EQ(-1, w.sort.Cmp(L"lwyd", L"llan"));
}

TEST(WelshSort, StoresAnEmptyConfigurationAndIsNotConfigurable)
{
    // Declared before the method, so it is destroyed after it and the sort is still registered
    // while the method goes away.
    tcWelshRegistered reg;
    tcSortMethod method;
    method.Init(tSortGUIDFromHex(g_sSortGUIDWelsh));
    ASSERT_NE(nullptr, method.GetSort());
    method.InitUsingCfgData(nullptr, 0);
    method.UpdateCfgData();
    EXPECT_EQ(0u, method.GetCfgSize());
    EXPECT_FALSE(method.GetSort()->CanConfigure());
    EXPECT_FALSE(method.GetSort()->ConfigureSortMethod());
    wxMemoryInputStream in("", 0);
    EXPECT_TRUE(method.GetSort()->ReadCfgBlock(&in));
    // By plain character order "llan" would come first, so this answer shows the Welsh order still
    // in force after the empty block was read.
    EXPECT_EQ(-1, method.GetSort()->Cmp(L"lwyd", L"llan"));
}

TEST(WelshSort, ADocumentWithAWelshMethodSavesAndReloadsItWithItsGUID)
{
    tcWelshRegistered reg;
    // The inner block ends before loading starts, so the saving document is gone and the method
    // found later comes from the file.
    const std::string sPath = qtest::MakeTempDir("welsh-sort") + "/welsh.wqdict";
    {
        qdoc::tcTestDoc t;
        tcSortMethod* pMethod = new tcSortMethod;
        pMethod->Init(tSortGUIDFromHex(g_sSortGUIDWelsh));
        pMethod->SetName(L"Cymraeg");
        pMethod->InitUsingCfgData(nullptr, 0);
        pMethod->UpdateCfgData();
        // The document is given the pointer and the test does not delete it afterwards.
        t.doc.AddSortMethod(pMethod);
        ASSERT_EQ(0, qio::SaveDoc(t.doc, sPath));
    }
    qdoc::tcDataPathScope path;
    struct tcLoaded
    {
        tcDocument doc;
        // Clears the document in the destructor, so that it also happens when an ASSERT leaves the
        // test early.
        ~tcLoaded()
        {
            doc.DeleteDoc();
            doc.ClearDeleted();
        }
    } loaded;
    loaded.doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&loaded.doc);
    file.OpenDatasource(qio::W(sPath).c_str());
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    int nResult;
    // Loading goes in steps: a result of 1 or more asks for another call, and the 0 expected below
    // means the file was read to its end.
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    // Detached before the result is checked, so a failed load does not leave the test with the
    // document still attached.
    file.DetachDoc();
    ASSERT_EQ(0, nResult);
    tcSortMethod* pFound = nullptr;
    // The method is looked up by name because its place in the list is not fixed here; the GUID is
    // then compared separately.
    for (int i = 0; i < loaded.doc.GetNumSortMethods(); ++i)
        if (wxString(loaded.doc.GetSortMethod(i)->GetName()) == L"Cymraeg")
            pFound = loaded.doc.GetSortMethod(i);
    ASSERT_NE(nullptr, pFound);
    EXPECT_TRUE(tGUIDsEqual(pFound->GetID(), tSortGUIDFromHex(g_sSortGUIDWelsh)));
    EXPECT_EQ(0u, pFound->GetCfgSize());
    ASSERT_NE(nullptr, pFound->GetSort());
    EXPECT_EQ(-1, pFound->GetSort()->Cmp(L"gwlad", L"ngwlad"));
}
