// The local cache of a database document is a copy of its data: its folders
// and its file are the user's alone, whatever the umask.
#include "dbcache/vkCached.h"
#include "dbcache/vkCacheFolders.h"

#include "model/vkDocument.h"
#include "settings/vkOptions.h"

#include "../../support/vkDbBackends.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qtest;

namespace
{
// Returns the nine permission bits of the path itself, not of a link's target. On failure it
// returns 01000, a bit outside the 0777 mask, so a missing file can't equal any expected mode.
mode_t tPermissions(const std::wstring& sPath)
{
    struct stat st;
    if (lstat(wxString(sPath).ToStdString(wxConvFile).c_str(), &st) != 0)
        return 01000;
    return st.st_mode & 0777;
}
}

TEST(PrivateCache, ANewCacheIsMadeOfPrivateFoldersAndAPrivateFile)
{
    tcNoUserInteraction noUser;
    tcDbDocumentFixture fx;
    std::string sWhy;
    ASSERT_TRUE(fx.Create(BACKEND_SQLITE, 3.1f, &sWhy) && fx.AddSkeleton()) << sWhy;
    ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                          {{20, L"English", 0, L"", -1}}));
    ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                          {{101, 20, L"cat", 0, 0, wxDateTime::Now()}}));
    // The cached source opens its own connection, which sees these rows only once they are
    // committed.
    fx.Db()->CommitTrans();
    // Folders made below the configured base are the cache's own.
    const std::wstring sBase = wxString::FromUTF8(MakeTempDir("privatecache")).ToStdWstring() + L"/cache";
    tGetOptions()->AddProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"", L"");
    tGetOptions()->SetStringW(L"/ODBC", L"CachePath", sBase);
    // With this mask, files created the ordinary way end up 0644 and folders 0755, so 0600 and
    // 0700 appear only if the cache asks for them itself.
    const mode_t nOldMask = umask(022);
    std::wstring sFile;
    {
        // Declared before the source, which holds a pointer to its document, so that the source is
        // destroyed first.
        tcTestDocument d;
        tcCached s;
        s.SetDoc(&d.doc);
        s.m_nNumThreads = 0;
        s.SetAuthCredentials(L"ann", DbFixturePassword());
        ASSERT_EQ(s.OpenDatasource(fx.SourceText().c_str()), 1);
        std::vector<wchar_t> aBuffer(8192, 0);
        // The 2 merely gets the loop started. It ends at 0, at a negative result or after 100
        // calls, and the check after it accepts 0 alone.
        int nPercent = 0, n = 2, nCalls = 0;
        while (n > 0 && nCalls++ < 100)
            n = s.LoadDictionary(nPercent, aBuffer.data());
        ASSERT_EQ(n, 0);
        ASSERT_FALSE(s.m_bNoCache) << Narrow(s.m_sNoCacheReason);
        sFile = s.m_sCacheFile;
        EXPECT_EQ(tPermissions(sFile), 0600u) << Narrow(sFile);
        // Climbs from the file's folder up to and including the base: for base /t/cache and file
        // /t/cache/a/f it checks /t/cache/a and /t/cache, then stops at /t, which is shorter.
        for (std::wstring sFolder = sFile.substr(0, sFile.rfind(L'/')); sFolder.size() >= sBase.size();
             sFolder = sFolder.substr(0, sFolder.rfind(L'/')))
            EXPECT_EQ(tPermissions(sFolder), 0700u) << Narrow(sFolder);
    }
    // The mask belongs to the whole process, so later tests would inherit it.
    umask(nOldMask);
    tGetOptions()->SetStringW(L"/ODBC", L"CachePath", L"");
    EXPECT_EQ(tPermissions(sFile), 0600u) << "still private once closed";
}
