// The cached database source on real databases: the first opening fills the
// local file, the next one reads it; what makes the file untrusted; entries
// moving between its groups; the failure stop; and a file held by another
// instance.
#include "dbcache/vkCached.h"
#include "dbcache/vkCacheFolders.h"

#include "foundation/vkFile.h"
#include "foundation/vkStream.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkServiceHooks.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkSaveFixture.h"
#include "../../support/vkFrameFaceDouble.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qtest;
using namespace qsave;

namespace
{
// Exports a saved termbase under a new database prefix, opens it through tcCached and checks the
// HDF5 file the source keeps in the cache folder. tOpen drives an opening and returns its number
// of load steps, which tells the paths apart: 12 when the file is read, more when it is filled
// from the database. Sources sit in inner scopes because the file is closed, or deleted when
// discarded, as its source goes; after that a test can edit it or open it again. The cache folder
// belongs to the fixture, so a second source in one test meets the first one's file.
std::string tNarrow(const std::wstring& s) { return wxString(s).ToStdString(wxConvFile); }

bool tExists(const std::wstring& s)
{
    // lstat looks at the name itself and does not follow a link, so a link whose target is gone
    // still counts as existing.
    struct stat st;
    return lstat(tNarrow(s).c_str(), &st) == 0;
}

// The cache folder of the test: a fresh CachePath for each use.
class tcCacheFolder
{
public:
    // Points the cache option at a new folder. The property is added before its value is set, and
    // the files of the sources opened afterwards lie below m_sBase.
    tcCacheFolder()
    {
        m_sBase = wxString::FromUTF8(MakeTempDir("cachebase")).ToStdWstring();
        tGetOptions()->AddProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"", L"");
        tGetOptions()->SetStringW(L"/ODBC", L"CachePath", m_sBase);
    }
    // Clears the option so that a later test does not inherit the folder; nothing is removed from
    // disk here.
    ~tcCacheFolder() { tGetOptions()->SetStringW(L"/ODBC", L"CachePath", L""); }
    std::wstring m_sBase;
};

// The termbase written into a new prefix of the backend.
bool tExportTermbase(teBackend e, tcSaveTermbase& tb, std::wstring& sSource, std::string* pWhy)
{
    // Process id and counter make the prefix new for each export: process 4711 gets "ch4711_1_"
    // first and "ch4711_2_" next, so tests running side by side do not share tables.
    static int s_n = 0;
    tsDbConnectInfo info;
    if (!BackendConnectInfo(e, info, pWhy))
        return false;
    sSource = info.sConnectionString + L"|ch" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
    {
        // The source text is split into data source name and prefix, and the logon is remembered
        // for them. This comes before the export, which is handed only the source text and no
        // logon.
        tcODBC probe;
        std::wstring sName, sPrefix, sError;
        tODBCSplitDatasource(sSource, sName, sPrefix, sError);
        probe.m_sDataSourceName = sName;
        probe.m_sTablePrefix = sPrefix;
        RememberDbLogon(probe, info);
    }
    tcODBC s;
    s.SetDoc(&tb.doc);
    // A result other than 1 counts as failure. The reason goes back through pWhy, and the caller
    // prints it when it skips or fails the test.
    if (s.ExportDictionary(sSource.c_str(), SExportOptions(), nullptr) != 1)
    {
        *pWhy = "export failed";
        return false;
    }
    return true;
}

// One error per line for the failure messages; empty when the source has recorded none.
std::string tErrors(const tcIO& s)
{
    std::string r;
    for (const auto& e : s.GetLoadErrors())
        r += Narrow(e) + "\n";
    return r;
}

// Opens through the steps; the number of LoadDictionary calls, -1 when the
// opening failed.
int tOpen(tcCached& s, tcDocument& doc, const std::wstring& sSource)
{
    // Document, thread count and credentials are set before OpenDatasource, and the document is
    // attached only after the last load step has returned 0.
    s.SetDoc(&doc);
    s.m_nNumThreads = 0;
    s.SetAuthCredentials(L"ann", DbFixturePassword());
    if (s.OpenDatasource(sSource.c_str()) != 1)
        return -1;
    std::vector<wchar_t> aBuffer(8192, 0);
    // n starts at 2 only to enter the loop. A positive result asks for another step, 0 ends the
    // load and a negative one is a failure. The cap of 100 calls stops a load that does not
    // finish; n is then still positive, so the opening counts as failed.
    int nPercent = 0, n = 2, nCalls = 0;
    while (n > 0 && nCalls < 100)
    {
        n = s.LoadDictionary(nPercent, aBuffer.data());
        ++nCalls;
    }
    if (n != 0)
        return -1;
    s.AttachDoc(&doc);
    return nCalls;
}

bool tLoadAll(tcCached& s)
{
    // The two flags are filled but not looked at; callers judge by the result and print tErrors.
    bool bCancelled = false, bInvalidated = false;
    return s.LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated);
}

size_t tGroupSize(tHDF5ID hFile, const char* sGroup)
{
    // Counts the links in the group. "Partial" and "Cached" hold one link per entry, named by its
    // ID, so the size can be compared with tNumEntries.
    tHDF5ID h = tHDF5OpenGroup(hFile, sGroup);
    std::vector<std::string> a;
    tHDF5LinkNames(h, a);
    tHDF5CloseGroup(h);
    return a.size();
}

int tNumEntries(tcDocument& doc)
{
    // Adds up the direct children of the sections; nodes further down are not counted.
    int n = 0;
    for (int i = 0; i < doc.GetNumSections(); ++i)
        n += static_cast<int>(doc.GetSection(i)->GetNumChildren());
    return n;
}

// Changes the closed file with f, then closes it again.
void tEditFile(const std::wstring& sPath, const std::function<void(tHDF5ID)>& f)
{
    // The source that wrote the file must be gone before this runs. A failed assertion returns
    // from this helper only: f is skipped, but the calling test goes on.
    tHDF5ID h = tHDF5OpenFile(tNarrow(sPath));
    ASSERT_GT(h, 0);
    f(h);
    tHDF5Flush(h);
    tHDF5CloseFile(h);
}

void tWriteInt(tHDF5ID h, const char* sName, int n)
{
    // The bytes come from the stream writer rather than from the int in memory, so their order is
    // that of the stream format and not of the machine.
    wxMemoryOutputStream out;
    Str_WriteInt32(&out, n);
    unsigned char a[4];
    out.CopyTo(a, 4);
    ASSERT_TRUE(WriteBinaryStream(h, sName, a, 4));
}

void tWriteFloat(tHDF5ID h, const char* sName, float f)
{
    // Same route as the integer: the float takes four bytes of the stream format.
    wxMemoryOutputStream out;
    Str_WriteFloat(&out, f);
    unsigned char a[4];
    out.CopyTo(a, 4);
    ASSERT_TRUE(WriteBinaryStream(h, sName, a, 4));
}

// What every test of the cached source starts from: no user, a cache folder
// of its own, and the saved termbase exported into a database (sSource).
class tcCachedTest : public ::testing::Test
{
protected:
    // On success sSource names the exported termbase; on failure sWhy holds the reason.
    bool Export(teBackend backend) { return tExportTermbase(backend, tb, sSource, &sWhy); }

    // Members are destroyed after the locals of a test, so a source declared in a test closes its
    // file while the cache folder option is still set.
    tcNoUserInteraction noUser;
    tcCacheFolder folder;
    tcSaveTermbase tb;
    std::wstring sSource;
    std::string sWhy;
};

// Runs once for each backend listed at the instantiation. A failed export skips the test here, so
// a machine without the server still passes.
class CachedSource : public tcCachedTest, public ::testing::WithParamInterface<teBackend>
{
};
// These tests use the embedded database alone, so a failed export is a failure and not a skip.
class CachedFailures : public tcCachedTest
{
};
class CachedInstances : public tcCachedTest
{
};
}

TEST(CachedVersions, TheCacheVersionServesOnlyTheSchemasItWasMadeFor)
{
    // Trust depends on the pair, not on the cache version alone: 2.4 serves schemas 3.1 and 2.5
    // but not 3.0, and 2.3 serves 2.0. Small differences are ignored, so 2.41 with 3.12 counts as
    // 2.4 with 3.1, while 2.45 is too far from 2.4.
    const struct
    {
        float fCache, fSchema;
        bool bTrusted;
    } aCases[] = {{2.4f, 3.1f, true}, {2.4f, 3.0f, false}, {2.3f, 2.0f, true}, {2.45f, 3.1f, false},
                  {2.4f, 2.5f, true}, {2.5f, 2.0f, false}, {2.41f, 3.12f, true}};
    for (const auto& c : aCases)
        EXPECT_EQ(tCacheVersionTrusted(c.fCache, c.fSchema), c.bTrusted) << c.fCache << " / " << c.fSchema;
    // The tolerance lies between the two gaps tried here: 0.03 (3.1 and 3.13) is the same version,
    // 0.05 (3.1 and 3.15, 2.0 and 2.05) is a different one.
    EXPECT_TRUE(tVersionIsSame(3.1f, 3.13f));
    EXPECT_FALSE(tVersionIsNewer(3.13f, 3.1f));
    EXPECT_TRUE(tVersionIsNewer(3.15f, 3.1f));
    EXPECT_TRUE(tVersionIsOlder(2.0f, 2.05f));
}

TEST(CachedNames, NamePartsNeverNameAFolderOutsideTheirOwnPlace)
{
    // Separators, colons and zero characters become underscores, and so do dots at the start of a
    // path part, one for one: "../../etc" has six such characters before "etc" and gets six
    // underscores. A dot inside a name stays, and an empty name becomes "_" so that the path has
    // no empty part.
    const struct
    {
        std::wstring sIn;
        std::wstring sOut;
    } aCases[] = {{L"TERMS", L"TERMS"},
                  {L"a/b:c", L"a_b_c"},
                  {L"..", L"__"},
                  {L".", L"_"},
                  {L"", L"_"},
                  {L"../../etc", L"______etc"},
                  {L".hidden", L"_hidden"},
                  {std::wstring(L"x\0y", 3), L"x_y"},
                  {L"a.b", L"a.b"}};
    for (const auto& c : aCases)
        EXPECT_EQ(tCacheNamePart(c.sIn), c.sOut) << Narrow(c.sIn);
    // Both parts are cleaned before they are joined, so the one slash in the result is the joining
    // one, even for "..".
    EXPECT_EQ(tCacheRelativeName(L"TERMS", L"wq_"), L"TERMS/wq_");
    EXPECT_EQ(tCacheRelativeName(L"x", L".."), L"x/__");
    EXPECT_EQ(tCacheRelativeName(L"..", L".."), L"__/__");
    // A password in a connection string stays out of the file name.
    EXPECT_EQ(tCacheRelativeName(L"DRIVER=x;PWD=topsecret", L"wq_").find(L"topsecret"), std::wstring::npos);
    // Names are cut to at most 120 characters, yet 400 and 401 letters must give different names.
    // A plain cut would map both to the same text and let two sources share one file.
    EXPECT_LE(tCacheNamePart(std::wstring(400, L'a')).size(), 120u);
    EXPECT_NE(tCacheNamePart(std::wstring(400, L'a')), tCacheNamePart(std::wstring(401, L'a')));
}

TEST(CachedNames, OnlyRegularFilesInsideTheCacheFolderAreEverRemoved)
{
    const std::wstring sBase = wxString::FromUTF8(MakeTempDir("cachepaths")).ToStdWstring();
    const std::wstring sRoot = sBase + L"/ODBCCache__";
    const std::wstring sOutside = sBase + L"/outside.txt";
    ASSERT_TRUE(tEnsureFolderTreeExists(sRoot + L"/src/folder"));
    std::ofstream(tNarrow(sRoot + L"/src/folder/keep.txt")) << "keep";
    std::ofstream(tNarrow(sOutside)) << "outside";
    std::ofstream(tNarrow(sRoot + L"/src/file")) << "cache";
    // Two ways out of the folder through links: "link" is itself a link to a file outside, "up" is
    // a link to the parent folder in the middle of a path.
    ASSERT_EQ(symlink(tNarrow(sOutside).c_str(), tNarrow(sRoot + L"/src/link").c_str()), 0);
    ASSERT_EQ(symlink(tNarrow(sBase).c_str(), tNarrow(sRoot + L"/src/up").c_str()), 0);

    EXPECT_TRUE(tCachePathInside(sRoot, sRoot + L"/src/file"));
    // The path begins with the root as text but climbs out through "..", so comparing the
    // beginnings would not be enough.
    EXPECT_FALSE(tCachePathInside(sRoot, sRoot + L"/src/../../outside.txt"));
    // The root does not count as inside itself, which keeps the cache folder as a whole from being
    // taken for a cache file.
    EXPECT_FALSE(tCachePathInside(sRoot, sRoot));
    EXPECT_FALSE(tCachePathInside(sRoot, sRoot + L"/src/up/outside.txt")) << "a link out of the folder";

    EXPECT_FALSE(tRemoveCacheFile(sRoot, sRoot + L"/src/folder")) << "a folder is never removed";
    EXPECT_TRUE(tExists(sRoot + L"/src/folder/keep.txt"));
    // The link is refused, and the file it points to must still be there.
    EXPECT_FALSE(tRemoveCacheFile(sRoot, sRoot + L"/src/link"));
    EXPECT_TRUE(tExists(sOutside));
    EXPECT_FALSE(tRemoveCacheFile(sRoot, sRoot + L"/../outside.txt"));
    EXPECT_TRUE(tExists(sOutside));
    // The counterpart to the refusals: a regular file in the same folder does go.
    EXPECT_TRUE(tRemoveCacheFile(sRoot, sRoot + L"/src/file"));
    EXPECT_FALSE(tExists(sRoot + L"/src/file"));
}

TEST_P(CachedSource, TheFirstOpeningFillsTheFileAndTheSecondReadsItInTwelveSteps)
{
    if (!Export(GetParam()))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    std::wstring sFile;
    // Declared outside the block because its tree is compared with the second opening after the
    // first source has gone.
    tcTestDocument first;
    {
        tcCached s;
        std::string sLog;
        int nCalls = 0;
        sLog = tCaptureStdout([&] { nCalls = tOpen(s, first.doc, sSource); });
        ASSERT_GT(nCalls, 12) << tErrors(s) << sLog;
        EXPECT_NE(sLog.find("No existing cache found"), std::string::npos);
        sFile = s.m_sCacheFile;
        EXPECT_EQ(sFile.compare(0, folder.m_sBase.size(), folder.m_sBase), 0);
        // The two markers have different lives: OPENCACHE is there while a source holds the file,
        // INCOMPLETECACHE only until the first fill has finished.
        EXPECT_TRUE(HDF5CheckIfFileExists(s.m_hFile, "OPENCACHE"));
        EXPECT_FALSE(HDF5CheckIfFileExists(s.m_hFile, "INCOMPLETECACHE"));
        for (const char* sName : {"CACHEVERSION", "Timestamps", "DTD", "SortOrders", "DICTIONARY", "BLOCKS"})
            EXPECT_TRUE(HDF5CheckIfFileExists(s.m_hFile, sName)) << sName;
        // Opening alone puts the entries into "Partial"; loading them moves each one to "Cached",
        // so the first group ends empty and no entry is in both.
        EXPECT_EQ(tGroupSize(s.m_hFile, "Partial"), static_cast<size_t>(tNumEntries(first.doc)));
        ASSERT_TRUE(tLoadAll(s)) << tErrors(s);
        EXPECT_EQ(tGroupSize(s.m_hFile, "Partial"), 0u);
        EXPECT_EQ(tGroupSize(s.m_hFile, "Cached"), static_cast<size_t>(tNumEntries(first.doc)));
    }
    // The source went with its block, so the file can be opened here and must have lost its
    // marker.
    tEditFile(sFile, [](tHDF5ID h) { EXPECT_FALSE(HDF5CheckIfFileExists(h, "OPENCACHE")) << "removed at close"; });

    tcTestDocument second;
    {
        tcCached s;
        int nCalls = 0;
        const std::string sLog = tCaptureStdout([&] { nCalls = tOpen(s, second.doc, sSource); });
        EXPECT_EQ(nCalls, 12) << tErrors(s) << sLog;
        // The log of the second opening must not name the read of the entries table; a step count
        // of 12 alone would not show where the list came from.
        EXPECT_EQ(sLog.find("EntriesTable_StartRead"), std::string::npos) << "the entry list comes from the file";
        // Every entry came whole from "Cached": loading asks the database
        // for nothing more.
        EXPECT_EQ(s.m_mapLoadedEntries.size(), static_cast<size_t>(tNumEntries(second.doc)));
        ExpectSameTree(first.doc, second.doc);
        EXPECT_EQ(second.doc.GetNumSortMethods(), first.doc.GetNumSortMethods());
        EXPECT_EQ(second.doc.GetNumBlocks(), first.doc.GetNumBlocks());
        EXPECT_EQ(second.doc.GetNumStyleSets(), first.doc.GetNumStyleSets());
        for (int i = 0; i < first.doc.GetNumSections(); ++i)
        {
            auto* a = dynamic_cast<tcLanguage*>(first.doc.GetSection(i));
            auto* b = dynamic_cast<tcLanguage*>(second.doc.GetSection(i));
            EXPECT_EQ(a->m_aSenseDesc, b->m_aSenseDesc);
            // A null attribute is turned into an empty text first, because a std::wstring must not
            // be built from a null pointer. Missing and empty therefore compare as equal.
            EXPECT_EQ(a->GetAttributeSByID(1) ? std::wstring(a->GetAttributeSByID(1)) : L"",
                      b->GetAttributeSByID(1) ? std::wstring(b->GetAttributeSByID(1)) : L"");
            // Compared by position, since each document has sort method objects of its own and the
            // pointers would differ.
            EXPECT_EQ(first.doc.GetSortMethodIndex(a->GetSectionSortMethod()),
                      second.doc.GetSortMethodIndex(b->GetSectionSortMethod()));
        }
    }
}

TEST_P(CachedSource, AnUntrustedFileIsRebuiltByAFullLoad)
{
    if (!Export(GetParam()))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    // The first source makes a good file and closes it at the end of its block; the path is kept
    // for the damage done below.
    std::wstring sFile;
    {
        tcTestDocument d;
        tcCached s;
        ASSERT_GT(tOpen(s, d.doc, sSource), 12) << tErrors(s);
        sFile = s.m_sCacheFile;
    }
    // Each case damages one thing in an otherwise good file. A null log line means that only the
    // rebuild is checked, not a message.
    const struct
    {
        const char* sName;
        std::function<void(tHDF5ID)> fDamage;
        const char* sLogLine;
    } aCases[] = {
        {"left open", [](tHDF5ID h) { tWriteInt(h, "OPENCACHE", 1); }, "Potentially corrupted cache found"},
        {"never completed", [](tHDF5ID h) { tWriteInt(h, "INCOMPLETECACHE", 1); }, "Incomplete cache found"},
        {"no version", [](tHDF5ID h) { tHDF5Unlink(h, "CACHEVERSION"); }, nullptr},
        {"version 2.45", [](tHDF5ID h) { tWriteFloat(h, "CACHEVERSION", 2.45f); }, "Outdated cache version found"},
        {"version 2.3 on schema 3.1", [](tHDF5ID h) { tWriteFloat(h, "CACHEVERSION", 2.3f); },
         "Outdated cache version found"},
        // The server's DTD stamp no longer matches the file's.
        {"DTD stamp",
         [](tHDF5ID h) {
             // Five equal time stamps of 1 January 2001 replace the stored ones, so the file stays
             // readable but its stamps no longer agree with the database.
             wxMemoryOutputStream out;
             for (int i = 0; i < 5; ++i)
                 Str_WriteDateTime(&out, wxDateTime(1, wxDateTime::Jan, 2001));
             std::vector<unsigned char> a(out.GetLength());
             out.CopyTo(a.data(), a.size());
             ASSERT_TRUE(WriteBinaryStream(h, "Timestamps", a.data(), a.size()));
         },
         nullptr},
    };
    // The cases build on each other: each one damages the file that the case before it rebuilt, so
    // a rebuild that went wrong would show in the next case too.
    for (const auto& c : aCases)
    {
        tEditFile(sFile, c.fDamage);
        tcTestDocument d;
        tcCached s;
        int nCalls = 0;
        const std::string sLog = tCaptureStdout([&] { nCalls = tOpen(s, d.doc, sSource); });
        EXPECT_GT(nCalls, 12) << c.sName << ": " << tErrors(s);
        if (c.sLogLine)
        {
            EXPECT_NE(sLog.find(c.sLogLine), std::string::npos) << c.sName;
        }
        // More than 12 steps shows that the load went through the database; the missing marker and
        // the full "Partial" group show that the new file was also finished.
        EXPECT_FALSE(HDF5CheckIfFileExists(s.m_hFile, "INCOMPLETECACHE")) << c.sName;
        EXPECT_EQ(tGroupSize(s.m_hFile, "Partial"), static_cast<size_t>(tNumEntries(d.doc))) << c.sName;
    }
    // Rebuilt each time: the next opening reads the file again.
    tcTestDocument d;
    // The entries are still in "Partial" here, so the 12 steps do not depend on their having been
    // loaded before.
    tcCached s;
    EXPECT_EQ(tOpen(s, d.doc, sSource), 12) << tErrors(s);
}

TEST_P(CachedSource, EntriesMoveBetweenTheGroupsAsTheyAreLoadedUnloadedAndDeleted)
{
    if (!Export(GetParam()))
        GTEST_SKIP() << BackendName(GetParam()) << ": " << sWhy;
    tcTestDocument d;
    tcCached s;
    ASSERT_GT(tOpen(s, d.doc, sSource), 12) << tErrors(s);
    auto* pEntry = dynamic_cast<tcEntry*>(d.doc.GetSection(0)->GetChild(0));
    ASSERT_NE(pEntry, nullptr);
    const std::string sName = std::to_string(pEntry->GetID());
    // Gives "P", "C", "PC" or an empty text; "PC" would mean that a move left a copy behind.
    auto fWhere = [&] {
        return std::string(HDF5CheckIfFileExists(s.m_hPartialGroup, sName.c_str()) ? "P" : "") +
               (HDF5CheckIfFileExists(s.m_hCachedGroup, sName.c_str()) ? "C" : "");
    };
    EXPECT_EQ(fWhere(), "P");
    bool bInvalidated = false;
    ASSERT_TRUE(s.LoadEntry(pEntry, bInvalidated, false)) << tErrors(s);
    EXPECT_EQ(fWhere(), "C");
    EXPECT_TRUE(s.m_mapLoadedEntries.count(pEntry->GetID()));
    // Unloading takes the entry back to "Partial", the reverse of what LoadEntry did.
    ASSERT_TRUE(s.MarkNodeAsNotLoaded(pEntry));
    EXPECT_EQ(fWhere(), "P");
    // A checked-out entry is never stored as loaded.
    s.m_mapCheckedOut[pEntry->GetID()] = pEntry;
    // The call succeeds although nothing moves: being checked out is no error, it only holds the
    // entry in "Partial". Once the map is cleared the same call moves it.
    ASSERT_TRUE(s.MarkNodeAsLoaded(pEntry));
    EXPECT_EQ(fWhere(), "P");
    s.m_mapCheckedOut.clear();
    ASSERT_TRUE(s.MarkNodeAsLoaded(pEntry));
    EXPECT_EQ(fWhere(), "C");
    s.DeleteNode(pEntry);
    EXPECT_EQ(fWhere(), "");
    // A failed write would have set this flag, so the moves and the deletion above went through.
    EXPECT_FALSE(s.m_bDiscardCache);
    // Protected nodes use up part of the allowance of 200: with 3 protected, 197 entries may stay
    // in memory.
    EXPECT_EQ(s.GetMaximumEntriesAllowedInMemory(), 200 - static_cast<int>(g_App.GetNumProtected()));
}

// The backend's name becomes part of the test name, so a failure shows which database it came
// from.
INSTANTIATE_TEST_SUITE_P(Backends, CachedSource, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return BackendName(i.param); });

TEST_F(CachedFailures, AFailedWriteSavesABackupEndsTheProgramAndDiscardsTheFile)
{
    ASSERT_TRUE(Export(BACKEND_SQLITE)) << sWhy;
    int nBackups = 0;
    tcFrameFaceDouble frame;
    // Stands in for the frame's backup, counts the calls and reports success.
    frame.fnCreateAutoBackup = [&](bool) {
        ++nBackups;
        return true;
    };
    std::wstring sFile;
    {
        tcTestDocument d;
        tcCached s;
        ASSERT_GT(tOpen(s, d.doc, sSource), 12) << tErrors(s);
        sFile = s.m_sCacheFile;
        // A file identifier that HDF5 does not know makes every write fail.
        const tHDF5ID hReal = s.m_hFile;
        // The real identifier is put back before anything is checked, because the source needs it
        // to close the file at the end of the block.
        s.m_hFile = hReal + 1000000;
        bool bWritten = true;
        const std::string sLog = tCaptureStdout([&] { bWritten = s.WriteDictionaryToFile(); });
        s.m_hFile = hReal;
        EXPECT_FALSE(bWritten);
        EXPECT_TRUE(s.m_bDiscardCache);
        EXPECT_EQ(nBackups, 1);
        EXPECT_NE(sLog.find("Writebinarystream failed [CachedIO]"), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("MSG:"), std::string::npos) << "the error message box";
    }
    // The flag alone deletes nothing; the file goes when the source is destroyed, which is why
    // this check stands outside the block.
    EXPECT_FALSE(tExists(sFile)) << "a discarded file is deleted when the source goes";
}

TEST_F(CachedFailures, AFileHDF5CannotOpenFailsTheOpeningAndIsKept)
{
    ASSERT_TRUE(Export(BACKEND_SQLITE)) << sWhy;
    std::wstring sFile;
    {
        tcTestDocument d;
        tcCached s;
        ASSERT_GT(tOpen(s, d.doc, sSource), 12) << tErrors(s);
        sFile = s.m_sCacheFile;
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next opening.
    std::ofstream(tNarrow(sFile), std::ios::trunc) << "not an HDF5 file";
    {
        tcTestDocument d;
        tcCached s;
        std::string sLog = tCaptureStdout([&] { EXPECT_EQ(tOpen(s, d.doc, sSource), -1); });
        EXPECT_NE(sLog.find("Opening cache file failed"), std::string::npos);
    }
    std::ifstream f(tNarrow(sFile));
    // The extra brackets around the first iterator keep the line from being read as the
    // declaration of a function.
    std::string sText((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sText, "not an HDF5 file");
}

TEST_F(CachedFailures, AFolderWhereTheFileBelongsIsLeftAloneAndTheDatabaseOpensWithoutACache)
{
    ASSERT_TRUE(Export(BACKEND_SQLITE)) << sWhy;
    std::wstring sName, sPrefix, sError;
    tODBCSplitDatasource(sSource, sName, sPrefix, sError);
    // Built the way the source builds its own path, from the cache folder and the cleaned name and
    // prefix, so that the folder made here lies exactly where the file would go.
    const std::wstring sPath = tODBCCacheFolder() + tCacheRelativeName(sName, sPrefix);
    ASSERT_TRUE(tEnsureFolderTreeExists(sPath + L"/inner"));
    std::ofstream(tNarrow(sPath + L"/inner/keep.txt")) << "keep";
    tcTestDocument d;
    tcCached s;
    std::string sLog;
    int nCalls = 0;
    sLog = tCaptureStdout([&] { nCalls = tOpen(s, d.doc, sSource); });
    // Only success is asked for, not more than 12 steps, because the step count that tells the
    // paths apart applies to sources with a cache file.
    EXPECT_GT(nCalls, 0) << tErrors(s);
    EXPECT_FALSE(s.UsesCache());
    EXPECT_TRUE(tExists(sPath + L"/inner/keep.txt"));
    EXPECT_GT(tNumEntries(d.doc), 0);
}

TEST_F(CachedInstances, ASecondInstanceOpensThroughTheDatabaseWithoutTheFile)
{
    // Two sources on one SQLite file wait for each other's locks: a server.
    if (!Export(BACKEND_POSTGRESQL))
        GTEST_SKIP() << "PostgreSQL: " << sWhy;
    // The first source stays open to the end of the test and so holds the file while the second
    // one opens.
    tcTestDocument d1;
    tcCached s1;
    ASSERT_GT(tOpen(s1, d1.doc, sSource), 12) << tErrors(s1);
    ASSERT_TRUE(s1.UsesCache());
    {
        tcTestDocument d2;
        tcCached s2;
        std::string sLog;
        sLog = tCaptureStdout([&] { EXPECT_GT(tOpen(s2, d2.doc, sSource), 0) << tErrors(s2); });
        EXPECT_FALSE(s2.UsesCache());
        EXPECT_NE(sLog.find("another instance of the program has its cache file"), std::string::npos) << sLog;
        ExpectSameTree(d1.doc, d2.doc);
    }
    // The first instance's file is whole: its markers are where they were.
    EXPECT_TRUE(HDF5CheckIfFileExists(s1.m_hFile, "OPENCACHE"));
    EXPECT_TRUE(HDF5CheckIfFileExists(s1.m_hFile, "DICTIONARY"));
}

TEST_F(CachedInstances, ALockHeldByAnotherProcessKeepsThisOneOffTheFile)
{
    ASSERT_TRUE(Export(BACKEND_SQLITE)) << sWhy;
    std::wstring sName, sPrefix, sError;
    tODBCSplitDatasource(sSource, sName, sPrefix, sError);
    const std::wstring sPath = tODBCCacheFolder() + tCacheRelativeName(sName, sPrefix);
    // Only the parent folder is made. The other process needs it for the lock file, while sPath
    // itself must stay absent for the later check.
    ASSERT_TRUE(tEnsureFolderTreeExists(sPath.substr(0, sPath.rfind(L'/'))));
    // One pipe for each direction: the child reports through aUp that it has the lock and waits on
    // aDown for leave to go.
    int aUp[2], aDown[2];
    ASSERT_EQ(pipe(aUp), 0);
    ASSERT_EQ(pipe(aDown), 0);
    const std::string sLock = tNarrow(sPath + L".lock");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The other process: only the lock, then wait to be told to go.
        const int fd = open(sLock.c_str(), O_RDWR | O_CREAT, 0600);
        // LOCK_NB makes a lock that is already taken fail at once, so the child answers '0'
        // instead of hanging and leaving the parent waiting.
        const char c = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
        (void)!write(aUp[1], &c, 1);
        char x;
        (void)!read(aDown[0], &x, 1);
        // _exit skips destructors and exit handlers, so the copied fixture and test framework do
        // not run their clean-up a second time in the child.
        _exit(0);
    }
    char c = 0;
    // Waits for the answer; without it the source could open before the child had taken the lock.
    ASSERT_EQ(read(aUp[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    {
        tcTestDocument d;
        tcCached s;
        EXPECT_GT(tOpen(s, d.doc, sSource), 0) << tErrors(s);
        EXPECT_FALSE(s.UsesCache());
        EXPECT_FALSE(tExists(sPath)) << "no file was made while the other process holds it";
    }
    (void)!write(aDown[1], "x", 1);
    int nStatus = 0;
    // The lock goes when the child's descriptor closes at its exit, so the child must have ended
    // before the next opening.
    waitpid(pid, &nStatus, 0);
    for (int fd : {aUp[0], aUp[1], aDown[0], aDown[1]})
        close(fd);
    tcTestDocument d;
    tcCached s;
    // More than 12 steps: no file was made during the first opening, so this one has to fill it.
    EXPECT_GT(tOpen(s, d.doc, sSource), 12) << tErrors(s);
    EXPECT_TRUE(s.UsesCache()) << "the lock went with the other process";
}
