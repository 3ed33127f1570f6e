/*
 * Tests CMRU, a most-recent-first list of strings, in memory and stored through a wxFileConfig.
 * Load appends the numbered Document keys of the RecentDocuments group to the list, AddFile and
 * RemoveFile edit it, and Save replaces the stored group with it. Each test gets its own settings
 * file, so a test can flush one config object and then check the bytes or open a second object
 * over them. GetFile is checked together with the log lines it writes.
 */
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "services/vkMRU.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A settings file of its own below the test HOME.
class MRUTest : public ::testing::Test
{
protected:
    void SetUp() override { m_sFile = qtest::MakeTempDir("mru") + "/wqTerm.conf"; }
    // The settings object over the file, first holding sContent.
    std::unique_ptr<wxFileConfig> Open(const std::string& sContent = std::string())
    {
        // With no content the file stays as it is, which lets a later Open() read what an earlier
        // object flushed.
        if (!sContent.empty())
            qtest::WriteFile(m_sFile, sContent);
        return std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_sFile), wxString(),
                                              wxCONFIG_USE_LOCAL_FILE);
    }
    std::string m_sFile;
};

// Builds a list from literals to keep the table rows short. A null pointer must not be passed,
// because each element is turned into a std::wstring.
std::vector<std::wstring> L(std::initializer_list<const wchar_t*> a)
{
    std::vector<std::wstring> v;
    for (const wchar_t* s : a)
        v.push_back(s);
    return v;
}

std::string Group(const std::vector<std::string>& aLines)
{
    std::string s = "[RecentDocuments]\n";
    for (const std::string& sLine : aLines)
        s += sLine + "\n";
    return s;
}
}

// Load tries as many indexes as the group has values, from 0 up, and skips those without a key.
// Document0, Document1 and Document3 make three values, so 0, 1 and 2 are tried and Document3 is
// not reached. With Document1, Document2 and Other the count is three as well, and the unrelated
// key is what lets index 2 be tried.
TEST_F(MRUTest, StoredGroupsLoadAsTheKeysBelowTheValueCountAllow)
{
    struct tsRow
    {
        const char* sCase;
        std::vector<std::string> aLines;
        // Entries held before Load, which adds to the list and neither clears it nor drops
        // duplicates.
        std::vector<std::wstring> aPreset;
        std::vector<std::wstring> aExpected;
    };
    std::vector<std::string> a300;
    for (int i = 0; i < 300; ++i)
        a300.push_back("Document" + std::to_string(i) + "=f" + std::to_string(i));
    const std::vector<tsRow> aRows = {
        {"a gap: Document3 is never asked for", {"Document0=a", "Document1=b", "Document3=d"}, {}, L({L"a", L"b"})},
        {"keys out of order", {"Document1=b", "Document0=a"}, {}, L({L"a", L"b"})},
        {"a missing key is skipped, the loop goes on", {"Document1=b", "Document2=c", "Other=x"}, {},
         L({L"b", L"c"})},
        {"appended after the held entries, duplicates kept", {"Document0=a", "Document1=x"}, L({L"x"}),
         L({L"x", L"a", L"x"})},
        {"texts with separators and non-ASCII", {"Document0=XML|/home/u/d\xC3\xA9 1.xml"}, {},
         L({L"XML|/home/u/d\u00e9 1.xml"})},
        {"no group", {}, {}, {}},
    };
    for (const tsRow& row : aRows)
    {
        // The row without lines gets an unrelated group, so the file exists but has no
        // RecentDocuments in it.
        auto pConfig = Open(row.aLines.empty() ? std::string("[Other]\nx=1\n") : Group(row.aLines));
        CMRU mru;
        mru.m_asFiles = row.aPreset;
        mru.Load(pConfig.get());
        EXPECT_EQ(mru.m_asFiles, row.aExpected) << row.sCase;
        // Load leaves the config's current path on its group, so a caller that uses relative keys
        // afterwards has to set the path again.
        EXPECT_EQ(pConfig->GetPath(), L"/RecentDocuments") << row.sCase;
    }

    auto pConfig = Open(Group(a300));
    CMRU mru;
    mru.Load(pConfig.get());
    // The file holds 300 entries and loading stops after 256, that is f0 to f255.
    ASSERT_EQ(mru.size(), 256u);
    EXPECT_EQ(mru.m_asFiles.front(), L"f0");
    EXPECT_EQ(mru.m_asFiles.back(), L"f255");
}

// AddFile takes out the first equal entry and then inserts at the front. Adding b to b, a, b first
// leaves a, b and then gives b, a, b, so the list looks untouched and the second b stays.
TEST_F(MRUTest, AddAndRemoveKeepTheOrderOfTheOthers)
{
    struct tsRow
    {
        const char* sCase;
        std::vector<std::wstring> aStart;
        bool bAdd;
        const wchar_t* sEntry;
        std::vector<std::wstring> aExpected;
    };
    const std::vector<tsRow> aRows = {
        {"add moves an entry at position 3 to the front", L({L"a", L"b", L"c", L"d", L"e"}), true, L"d",
         L({L"d", L"a", L"b", L"c", L"e"})},
        {"add of the front entry keeps one copy", L({L"a", L"b"}), true, L"a", L({L"a", L"b"})},
        {"add removes only the first equal entry", L({L"b", L"a", L"b"}), true, L"b", L({L"b", L"a", L"b"})},
        {"add is case-sensitive", L({L"a"}), true, L"A", L({L"A", L"a"})},
        {"add of null does nothing", L({L"a"}), true, nullptr, L({L"a"})},
        {"add to an empty list", {}, true, L"x", L({L"x"})},
        {"remove takes the first equal entry only", L({L"a", L"b", L"a"}), false, L"a", L({L"b", L"a"})},
        {"remove of an absent entry", L({L"a"}), false, L"z", L({L"a"})},
        {"remove of null", L({L"a"}), false, nullptr, L({L"a"})},
        {"remove from an empty list", {}, false, L"a", {}},
    };
    for (const tsRow& row : aRows)
    {
        CMRU mru;
        mru.m_asFiles = row.aStart;
        if (row.bAdd)
            mru.AddFile(row.sEntry);
        else
            mru.RemoveFile(row.sEntry);
        EXPECT_EQ(mru.m_asFiles, row.aExpected) << row.sCase;
    }

    CMRU twice;
    twice.AddFile(L"x");
    twice.AddFile(L"x");
    EXPECT_EQ(twice.m_asFiles, L({L"x"}));
}

TEST_F(MRUTest, SaveReplacesTheStoredGroupAndLoadReadsItBack)
{
    {
        // Stray is not a Document key, so its disappearance shows that Save drops the whole group
        // and does not just overwrite the numbered keys.
        auto pConfig = Open(Group({"Document0=old0", "Document1=old1", "Document2=old2", "Stray=s"}));
        CMRU mru;
        mru.AddFile(L"B|/b & c");
        // Added last, so it is at the front and comes back first after loading.
        mru.AddFile(L"A|/a");
        mru.Save(pConfig.get());
        pConfig->Flush();
    }
    const std::string sBytes = qtest::ReadFile(m_sFile);
    EXPECT_EQ(sBytes.find("old"), std::string::npos) << sBytes;
    EXPECT_EQ(sBytes.find("Stray"), std::string::npos) << sBytes;
    {
        auto pConfig = Open();
        CMRU mru;
        mru.Load(pConfig.get());
        EXPECT_EQ(mru.m_asFiles, L({L"A|/a", L"B|/b & c"}));
    }

    // All entries are written, beyond the load cap too.
    {
        auto pConfig = Open();
        CMRU mru;
        // Filled directly because AddFile puts each new entry at the front, which would store f299
        // as Document0.
        for (int i = 0; i < 300; ++i)
            mru.m_asFiles.push_back(L"f" + std::to_wstring(i));
        mru.Save(pConfig.get());
        pConfig->Flush();
    }
    EXPECT_NE(qtest::ReadFile(m_sFile).find("Document299=f299"), std::string::npos);
}

TEST_F(MRUTest, SavingAnEmptyListLeavesAnEmptyGroup)
{
    {
        auto pConfig = Open(Group({"Document0=a", "Document1=b"}) + "[Other]\nkeep=1\n");
        CMRU mru;
        mru.Save(pConfig.get());
        pConfig->Flush();
        // The group still exists in the config object although it has no entries.
        EXPECT_TRUE(pConfig->HasGroup(L"/RecentDocuments"));
        pConfig->SetPath(L"/RecentDocuments");
        EXPECT_EQ(pConfig->GetNumberOfEntries(false), 0u);
    }
    const std::string sBytes = qtest::ReadFile(m_sFile);
    // This search also covers the group header, as "RecentDocuments" contains the word. The empty
    // group is therefore known to the object above but has no line in the file.
    EXPECT_EQ(sBytes.find("Document"), std::string::npos) << sBytes;
    EXPECT_NE(sBytes.find("keep=1"), std::string::npos) << sBytes;
    CMRU nothing;
    // A null config is accepted by both calls and leaves the list empty.
    nothing.Load(nullptr);
    nothing.Save(nullptr);
    EXPECT_EQ(nothing.size(), 0u);
}

TEST_F(MRUTest, GetFileOutOfRangeIsEmptyWithAnErrorLine)
{
    const std::string sLog = qtest::MakeTempDir("mrulog") + "/wqTerm.log";
    vkLogInit(tFromUTF8(sLog).c_str());
    CMRU mru;
    mru.AddFile(L"b");
    mru.AddFile(L"a");
    const wxString s0 = mru.GetFile(0);
    const wxString s2 = mru.GetFile(2);
    // This index fits an unsigned 32-bit value but would turn negative as a signed one, where a
    // check against the upper bound alone would let it through.
    const wxString sHuge = mru.GetFile(4000000000u);
    // The log is closed before its file is read below.
    vkLogDone();
    EXPECT_EQ(s0, L"a");
    EXPECT_EQ(mru.GetFile(1), L"b");
    EXPECT_TRUE(s2.empty());
    EXPECT_TRUE(sHuge.empty());
    const std::string sText = qtest::ReadFile(sLog);
    // A successful lookup is logged too, with the index and the entry; a failed one names the
    // index and the number of items.
    EXPECT_NE(sText.find("CMRU::GetFile(0): a"), std::string::npos) << sText;
    EXPECT_NE(sText.find("ERROR:CMRU::GetFile(2) Index out of range (2 items)"), std::string::npos) << sText;
}
