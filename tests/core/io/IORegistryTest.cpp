/*
 * Exercises the registry that maps a type GUID to its flags, tag, name and procedures, for two
 * kinds of entry: I/O types, which have a factory and an optional source picker, and exporters,
 * which have a single export procedure. Apart from the start-up check, each test fills a registry
 * of its own, so entries don't leak from one test to the next. The fake procedures stand in for
 * real ones and answer through fixed return values and two globals, g_LastExport and g_sChoice.
 * Those globals outlive a test, so a test that reads them sets them first.
 */
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace
{
_tGUID TypeGuid(unsigned char n)
{
    // Only the last byte varies, so different n give different GUIDs. The non-zero first byte
    // keeps each of them apart from the zeroed GUID that GetIOType returns for a bad index.
    _tGUID g = {};
    g.m_aBytes[0] = 0xA0;
    g.m_aBytes[15] = n;
    return g;
}

struct tcFakeIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L""; }
};
tcIO* NewFakeIO() { return new tcFakeIO; }

// Records the last call of the export procedure.
struct tsExportCall
{
    tcDocument* pDoc = nullptr;
    // Holds the address of the caller's options, not a copy, so a test can prove that the same
    // object was passed through. Compare it only while that object is alive.
    const SExportOptions* pOptions = nullptr;
    void* pContext = nullptr;
    int nCalls = 0;
} g_LastExport;
int ExportProc(tcDocument* pDoc, const SExportOptions& options, void* pContext)
{
    g_LastExport.pDoc = pDoc;
    g_LastExport.pOptions = &options;
    g_LastExport.pContext = pContext;
    ++g_LastExport.nCalls;
    return 7;
}
// Returns 8 where ExportProc returns 7, so the result of Export tells which of the two was
// registered.
int OtherExportProc(tcDocument*, const SExportOptions&, void*) { return 8; }

std::wstring g_sChoice;
bool SelectChoice(std::wstring& sOut)
{
    sOut = g_sChoice;
    return true;
}
bool SelectCancel(std::wstring&) { return false; }

std::vector<std::wstring> Tags(const tcIORegistry& reg)
{
    std::vector<std::wstring> a;
    // Goes from index to GUID to tag, so the result shows the registration order as callers of the
    // registry see it.
    for (int i = 0; i < reg.GetNumIO(); ++i)
        a.push_back(reg.GetIOTag(reg.GetIOType(i)));
    return a;
}

TEST(IORegistryTest, LibraryStartUpCreatesAnEmptyRegistry)
{
    ASSERT_NE(nullptr, g_pIORegistry);
}

TEST(IORegistryTest, RepeatedGuidKeepsTheFirstRegistration)
{
    tcIORegistry reg;
    reg.RegisterIO(TypeGuid(1), IOFLAG_OPEN, L"first", L"First", NewFakeIO, nullptr);
    reg.RegisterIO(TypeGuid(1), IOFLAG_EXPORT, L"second", L"Second", NewFakeIO, nullptr);
    // The GUID must be unique across both kinds: an exporter can't take over the GUID of an I/O
    // type either.
    reg.RegisterExporter(TypeGuid(1), IOFLAG_EXPORT, L"third", L"Third", ExportProc, nullptr);
    EXPECT_EQ(1, reg.GetNumIO());
    EXPECT_STREQ(L"first", reg.GetIOTag(TypeGuid(1)));
    EXPECT_STREQ(L"First", reg.GetIOName(TypeGuid(1)));
    EXPECT_EQ(IOFLAG_OPEN, reg.GetIOFlags(TypeGuid(1)));
    EXPECT_FALSE(reg.IsProcExporter(TypeGuid(1)));

    reg.RegisterExporter(TypeGuid(2), IOFLAG_EXPORT, L"exp", L"Exporter", ExportProc, nullptr);
    reg.RegisterExporter(TypeGuid(2), IOFLAG_FORMATTED, L"exp2", L"Exporter 2", OtherExportProc, nullptr);
    EXPECT_EQ(2, reg.GetNumIO());
    // 7 comes from ExportProc; an 8 would mean that the second registration had replaced the
    // first.
    EXPECT_EQ(7, reg.Export(TypeGuid(2), nullptr, SExportOptions(), nullptr));
}

TEST(IORegistryTest, UnregisterKeepsTheOrderOfTheOthersAndIgnoresUnknownGuids)
{
    tcIORegistry reg;
    for (unsigned char n = 1; n <= 4; ++n)
        reg.RegisterIO(TypeGuid(n), IOFLAG_OPEN, (L"t" + std::to_wstring(n)).c_str(), L"n", NewFakeIO, nullptr);
    reg.Unregister(TypeGuid(2));
    reg.Unregister(TypeGuid(99));
    EXPECT_EQ((std::vector<std::wstring>{L"t1", L"t3", L"t4"}), Tags(reg));
    // Shut-down order: last registered first.
    for (int i = reg.GetNumIO() - 1; i >= 0; --i)
        reg.Unregister(reg.GetIOType(i));
    // The loop counts down because removing an entry moves the later ones forward. Counting up
    // would skip the entry that slides into the freed index.
    EXPECT_EQ(0, reg.GetNumIO());
    EXPECT_STREQ(L"", reg.GetIOTag(TypeGuid(1)));
}

TEST(IORegistryTest, TagLookupFindsTheFirstExactMatch)
{
    tcIORegistry reg;
    // Unlike GUIDs, tags may repeat. Both entries stay registered, and the lookup returns the
    // earlier one.
    reg.RegisterExporter(TypeGuid(1), IOFLAG_EXPORT, L"hw", L"Headword list", ExportProc, nullptr);
    reg.RegisterExporter(TypeGuid(2), IOFLAG_EXPORT, L"hw", L"Headword index", ExportProc, nullptr);
    reg.RegisterIO(TypeGuid(3), IOFLAG_OPEN, L"wqdict", L"Native", NewFakeIO, nullptr);

    _tGUID out = TypeGuid(77);
    EXPECT_TRUE(reg.GetIOTypeFromTag(L"hw", out));
    EXPECT_TRUE(tCmpGUID(TypeGuid(1), out));
    EXPECT_TRUE(reg.GetIOTypeFromTag(L"wqdict", out));
    EXPECT_TRUE(tCmpGUID(TypeGuid(3), out));
    // Covers wrong case, a missing letter, a trailing space, an empty tag and null. The cast is
    // needed because a bare nullptr has another type than the literals, and the list's element
    // type could not be deduced.
    for (const wchar_t* s : {L"WQDICT", L"wqdic", L"wqdict ", L"", static_cast<const wchar_t*>(nullptr)})
    {
        // Reset to a marker that isn't registered, so the check below shows that a failed lookup
        // leaves the output alone.
        out = TypeGuid(77);
        EXPECT_FALSE(reg.GetIOTypeFromTag(s, out));
        EXPECT_TRUE(tCmpGUID(TypeGuid(77), out));
    }
}

TEST(IORegistryTest, FlagsPickTheKindsOfEachMenuInRegistrationOrder)
{
    tcIORegistry reg;
    int n = 0;
    // The GUID number is the table index plus one, so reordering the built-in table changes the
    // lists expected below as well as the GUID checked for hw.
    for (size_t i = 0; i < g_nBuiltinIOKinds; ++i)
    {
        const tsBuiltinIOKind& k = g_aBuiltinIOKinds[i];
        if (k.bExporter)
            reg.RegisterExporter(TypeGuid(++n), k.nFlags, k.sTag, k.sTag, ExportProc, nullptr);
        else
            reg.RegisterIO(TypeGuid(++n), k.nFlags, k.sTag, k.sTag, NewFakeIO, nullptr);
    }
    ASSERT_EQ(static_cast<int>(g_nBuiltinIOKinds), reg.GetNumIO());
    auto WithFlag = [&](int nFlag) {
        std::vector<std::wstring> a;
        for (int i = 0; i < reg.GetNumIO(); ++i)
            if (reg.GetIOFlags(reg.GetIOType(i)) & nFlag)
                a.push_back(reg.GetIOTag(reg.GetIOType(i)));
        return a;
    };
    EXPECT_EQ((std::vector<std::wstring>{L"wqdict", L"odbc", L"cached", L"wqclient", L"TBXImporter", L"TBXImpIATE",
                                         L"TMXImporter", L"SRXImporter", L"XLIFFImporter"}),
              WithFlag(IOFLAG_OPEN));
    // Every opened file is saved back where it came from, in its format.
    EXPECT_EQ((std::vector<std::wstring>{L"wqdict", L"odbc", L"cached", L"wqclient", L"TBXImporter", L"TBXImpIATE",
                                         L"TMXImporter", L"SRXImporter", L"XLIFFImporter"}),
              WithFlag(IOFLAG_SAVE));
    EXPECT_EQ((std::vector<std::wstring>{L"odbc", L"cached", L"wqclient"}), WithFlag(IOFLAG_NETWORK));
    EXPECT_EQ((std::vector<std::wstring>{L"html", L"rtf", L"text", L"exportxmlf", L"online"}),
              WithFlag(IOFLAG_FORMATTED));
    EXPECT_EQ((std::vector<std::wstring>{L"xml_tree_entry"}), WithFlag(IOFLAG_EXPORTENTRY));
    EXPECT_EQ((std::vector<std::wstring>{L"wqdict", L"csv"}), WithFlag(IOFLAG_FILE));
    EXPECT_EQ((std::vector<std::wstring>{L"csv"}), WithFlag(IOFLAG_MERGEONLY));
    // The native type's flags as stored settings know them.
    _tGUID g;
    ASSERT_TRUE(reg.GetIOTypeFromTag(L"wqdict", g));
    // The lists above use the flag constants and would still pass if these were renumbered. The
    // literal value 0x817, with five bits set, would not.
    EXPECT_EQ(0x817, reg.GetIOFlags(g));
    ASSERT_TRUE(reg.GetIOTypeFromTag(L"hw", g));
    // 15 means that hw is the fifteenth entry of the built-in table, at index 14.
    EXPECT_TRUE(tCmpGUID(TypeGuid(15), g));
}

TEST(IORegistryTest, AllocateStampsTheObjectAndExportRunsTheProcedure)
{
    tcIORegistry reg;
    reg.RegisterIO(TypeGuid(1), IOFLAG_OPEN, L"io", L"IO", NewFakeIO, nullptr);
    reg.RegisterExporter(TypeGuid(2), IOFLAG_EXPORT, L"exp", L"Exporter", ExportProc, nullptr);

    tcIO* pIO = reg.AllocateIO(TypeGuid(1));
    ASSERT_NE(nullptr, pIO);
    EXPECT_NE(nullptr, dynamic_cast<tcFakeIO*>(pIO));
    // The factory takes no arguments and can't know the GUID, so AllocateIO has to set it on the
    // new object. The caller then owns the object and deletes it.
    EXPECT_TRUE(tCmpGUID(TypeGuid(1), pIO->GetDatasourceType()));
    delete pIO;
    EXPECT_EQ(nullptr, reg.AllocateIO(TypeGuid(9)));
    // An exporter has no factory, so it gives null just as an unknown GUID does.
    EXPECT_EQ(nullptr, reg.AllocateIO(TypeGuid(2)));

    EXPECT_TRUE(reg.IsProcExporter(TypeGuid(2)));
    EXPECT_FALSE(reg.IsProcExporter(TypeGuid(1)));
    EXPECT_FALSE(reg.IsProcExporter(TypeGuid(9)));

    tcDocument doc;
    SExportOptions options;
    int nContext = 0;
    // Clears what earlier tests recorded, since they may have run ExportProc too; the count
    // checked at the end depends on it.
    g_LastExport = tsExportCall();
    EXPECT_EQ(7, reg.Export(TypeGuid(2), &doc, options, &nContext));
    EXPECT_EQ(&doc, g_LastExport.pDoc);
    EXPECT_EQ(&options, g_LastExport.pOptions);
    EXPECT_EQ(&nContext, g_LastExport.pContext);
    EXPECT_EQ(-1, reg.Export(TypeGuid(9), &doc, options, nullptr));
    EXPECT_EQ(-1, reg.Export(TypeGuid(1), &doc, options, nullptr));
    // Still 1, so neither of the two failed exports reached the procedure.
    EXPECT_EQ(1, g_LastExport.nCalls);
}

TEST(IORegistryTest, UnknownGuidsGiveEmptyAnswers)
{
    tcIORegistry reg;
    EXPECT_EQ(0, reg.GetIOFlags(TypeGuid(5)));
    EXPECT_STREQ(L"", reg.GetIOTag(TypeGuid(5)));
    EXPECT_STREQ(L"", reg.GetIOName(TypeGuid(5)));
    std::wstring s = L"kept";
    EXPECT_FALSE(reg.SelectDatasource(TypeGuid(5), s));
    EXPECT_EQ(L"kept", s);
    // With nothing registered, index 0 is already out of range, as is the negative one.
    EXPECT_TRUE(tCmpGUID(_tGUID{}, reg.GetIOType(0)));
    EXPECT_TRUE(tCmpGUID(_tGUID{}, reg.GetIOType(-1)));
}

TEST(IORegistryTest, SelectedSourceIsCutToTheCallersBuffer)
{
    tcIORegistry reg;
    reg.RegisterIO(TypeGuid(1), IOFLAG_OPEN, L"io", L"IO", NewFakeIO, SelectChoice);
    reg.RegisterIO(TypeGuid(2), IOFLAG_OPEN, L"cancel", L"Cancel", NewFakeIO, SelectCancel);
    reg.RegisterExporter(TypeGuid(3), IOFLAG_EXPORT, L"noselect", L"No select", ExportProc, nullptr);

    g_sChoice = L"/home/user/Documents/terms.wqtbase";
    std::wstring s;
    EXPECT_TRUE(reg.SelectDatasource(TypeGuid(1), s));
    EXPECT_EQ(g_sChoice, s);
    EXPECT_FALSE(reg.SelectDatasource(TypeGuid(2), s));
    // A cancelled choice and a type without a picker both give false, so the caller can't tell
    // them apart by the result.
    EXPECT_FALSE(reg.SelectDatasource(TypeGuid(3), s));

    // The program's 65536-character buffer takes any path; a short buffer
    // gets what fits, terminated, and nothing beyond it is written.
    std::vector<wchar_t> aBig(65536, L'\0');
    EXPECT_TRUE(reg.SelectDatasource(TypeGuid(1), aBig.data(), aBig.size()));
    EXPECT_EQ(g_sChoice, std::wstring(aBig.data()));

    g_sChoice.assign(70000, L'x');
    // Overwrites the zeros and the earlier path, so the length measured below depends on the
    // terminator written by this call: 65535 characters plus the terminator fill the 65536 slots.
    std::fill(aBig.begin(), aBig.end(), L'?');
    EXPECT_TRUE(reg.SelectDatasource(TypeGuid(1), aBig.data(), aBig.size()));
    EXPECT_EQ(65535u, std::wcslen(aBig.data()));

    wchar_t aSmall[8];
    std::fill(std::begin(aSmall), std::end(aSmall), L'?');
    g_sChoice = L"/a/long/path";
    // The size passed is 5 although the array has 8 elements. Four characters and the terminator
    // fill indexes 0 to 4, and the '?' at index 5 shows that writing stopped there.
    EXPECT_TRUE(reg.SelectDatasource(TypeGuid(1), aSmall, 5));
    EXPECT_STREQ(L"/a/l", aSmall);
    EXPECT_EQ(L'?', aSmall[5]);
    EXPECT_FALSE(reg.SelectDatasource(TypeGuid(1), aSmall, 0));
    EXPECT_FALSE(reg.SelectDatasource(TypeGuid(1), nullptr, 10));
}

TEST(IORegistryTest, OverlongTagsAndNamesAreCutToTheirStoredLength)
{
    tcIORegistry reg;
    std::wstring sTag(200, L't'), sName(500, L'n');
    reg.RegisterIO(TypeGuid(1), IOFLAG_OPEN, sTag.c_str(), sName.c_str(), NewFakeIO, nullptr);
    EXPECT_EQ(std::wstring(63, L't'), reg.GetIOTag(TypeGuid(1)));
    EXPECT_EQ(std::wstring(127, L'n'), reg.GetIOName(TypeGuid(1)));
    _tGUID g;
    // Lookup works with the tag as stored, so a cut tag is found by its first 63 characters.
    EXPECT_TRUE(reg.GetIOTypeFromTag(std::wstring(63, L't').c_str(), g));
}

TEST(IORegistryDeathTest, MissingFlagsProceduresTagOrNameEndTheProcess)
{
    // EXPECT_EXIT runs its statement in a child process, so the exit doesn't end the test program.
    // Each call below spoils one required argument, while the null picker passed to RegisterIO is
    // allowed.
    auto reg = [] { return new tcIORegistry; };
    EXPECT_EXIT(reg()->RegisterIO(TypeGuid(1), 0, L"t", L"n", NewFakeIO, nullptr), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(reg()->RegisterIO(TypeGuid(1), 1, L"t", L"n", nullptr, nullptr), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(reg()->RegisterIO(TypeGuid(1), 1, nullptr, L"n", NewFakeIO, nullptr), ::testing::ExitedWithCode(255),
                "");
    EXPECT_EXIT(reg()->RegisterIO(TypeGuid(1), 1, L"t", nullptr, NewFakeIO, nullptr), ::testing::ExitedWithCode(255),
                "");
    EXPECT_EXIT(reg()->RegisterExporter(TypeGuid(1), 1, L"t", L"n", nullptr, nullptr), ::testing::ExitedWithCode(255),
                "");
    EXPECT_EXIT(reg()->RegisterExporter(TypeGuid(1), 0, L"t", L"n", ExportProc, nullptr),
                ::testing::ExitedWithCode(255), "");
}
}
