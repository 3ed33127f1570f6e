/*
 * Drives the load guards tRequestLoadAll, tRequestLoad and tRequestLoadSafe against a fake data
 * source that counts its calls and returns scripted results, so a guard's answer can be compared
 * with what the source reported. The fixture installs the fake as the application's IO, and the
 * guards find it there, not through a parameter. g_bInRequestLoad is the shared re-entry flag: a
 * test sets it directly or raises it by calling guards from inside a load. The later tests use the
 * same fake for settings paths built from the source name and for flags looked up by IO type.
 */
#include "../../support/CommandDescTestSupport.h"

#include "foundation/vkFile.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "services/vkLoadGuards.h"
#include "vkExportFixture.h"

#include <wx/string.h>

#include <functional>

namespace
{
// A data source that counts the load calls and does what the test says.
struct tcLoadCountingIO : tcIO
{
    std::wstring sSource = L"C:\\data base\\terms.v1:é";
    int nLoadAll = 0;
    int nLoadEntry = 0;
    // tRequestLoad arrives here with true and tRequestLoadSafe with false, which tells the two
    // guards apart at the source.
    bool bLastEntryFlag = false;
    // Sampled while the load runs, because the block is lifted again by the time the guard
    // returns.
    bool bBackgroundBlockedDuringLoad = false;
    bool bResult = true;
    bool bCancel = false;
    bool bInvalidate = false;
    // Runs in the middle of a load, so a test can call guards while an outer one is still active.
    std::function<void()> fnInside;

    int OpenDatasource(const wchar_t* s) override
    {
        sSource = s;
        return 1;
    }
    wxString GetDatasource() override { return sSource; }
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        ++nLoadAll;
        bBackgroundBlockedDuringLoad = !tApp()->CanBackgroundProcess();
        if (fnInside)
            fnInside();
        bCancelled = bCancel;
        return bResult;
    }
    bool LoadEntry(tcNode*, bool& bInvalidated, bool bFlag) override
    {
        ++nLoadEntry;
        bLastEntryFlag = bFlag;
        bBackgroundBlockedDuringLoad = !tApp()->CanBackgroundProcess();
        if (fnInside)
            fnInside();
        bInvalidated = bInvalidate;
        return bResult;
    }
};

class LoadGuards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_App.AppSetDoc(&f.doc);
        io.SetDoc(&f.doc);
        g_App.AppSetIO(&io);
        // The flag is global, and a value left set by an earlier test would make the guards refuse
        // here.
        g_bInRequestLoad = false;
    }
    void TearDown() override
    {
        // The fake is a member of the fixture and dies with it, so the application has to let go
        // of its pointer first.
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        g_bInRequestLoad = false;
    }
    qtest::tcExportFixture f;
    tcLoadCountingIO io;
};
}

// With no IO there is nothing to load, so an existing entry counts as ready, while a null entry is
// still refused by both entry guards.
TEST_F(LoadGuards, WithoutAnIONothingIsCalledAndEverythingPasses)
{
    g_App.AppSetIO(nullptr);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    EXPECT_EQ(1, tRequestLoadAll());
    EXPECT_TRUE(tRequestLoad(pApple));
    EXPECT_TRUE(tRequestLoadSafe(pApple));
    EXPECT_FALSE(tRequestLoad(nullptr));
    EXPECT_FALSE(tRequestLoadSafe(nullptr));
    // The detached fake is still alive, so its zero counts show that no guard reached it.
    EXPECT_EQ(0, io.nLoadAll + io.nLoadEntry);
    EXPECT_EQ(0, GetIOFlags(nullptr));
}

TEST_F(LoadGuards, EachGuardAnswersWhatTheLoadReported)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    struct tsCase
    {
        const char* sName;
        bool bResult, bCancel, bInvalidate;
        // Answer of tRequestLoadAll: 1 for loaded, -1 for failed, 0 for cancelled. Cancelling wins
        // over the result, so the row that is both cancelled and failed expects 0.
        int nAll;
        // The entry guards have no cancelled outcome, since LoadEntry reports only its result and
        // the invalidation. The cancelled row therefore passes them, and an invalidated entry
        // fails them even though the load returned true.
        bool bLoad, bSafe;
        size_t nWarnings; // of tRequestLoadSafe
    } aCases[] = {
        {"loaded", true, false, false, 1, true, true, 0},
        {"failed", false, false, false, -1, false, false, 0},
        {"cancelled", true, true, false, 0, true, true, 0},
        {"cancelled and failed", false, true, false, 0, false, false, 0},
        {"entry invalidated", true, false, true, 1, false, false, 1},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        io.bResult = c.bResult;
        io.bCancel = c.bCancel;
        io.bInvalidate = c.bInvalidate;
        // Counters restart for each row, so the checks at the end of the loop expect one LoadAll
        // call and two LoadEntry calls, one from each entry guard.
        io.nLoadAll = io.nLoadEntry = 0;
        EXPECT_EQ(c.nAll, tRequestLoadAll());
        EXPECT_TRUE(io.bBackgroundBlockedDuringLoad);
        EXPECT_EQ(c.bLoad, tRequestLoad(pApple));
        EXPECT_TRUE(io.bLastEntryFlag);
        std::vector<std::string> aWarnings;
        bool bSafe = false;
        aWarnings = tVisibleWarnings(tCaptureLog([&] { bSafe = tRequestLoadSafe(pApple); }));
        EXPECT_EQ(c.bSafe, bSafe);
        EXPECT_FALSE(io.bLastEntryFlag);
        ASSERT_EQ(c.nWarnings, aWarnings.size());
        if (c.nWarnings)
        {
            EXPECT_NE(std::string::npos, aWarnings[0].find("Entry invalidated inside 'tRequestLoadSafe'"));
        }
        EXPECT_EQ(1, io.nLoadAll);
        EXPECT_EQ(2, io.nLoadEntry);
        // The flag and the background block must be released after failure and cancelling too, or
        // the next row would be refused.
        EXPECT_FALSE(g_bInRequestLoad);
        EXPECT_TRUE(tApp()->CanBackgroundProcess());
    }
}

TEST_F(LoadGuards, AGuardInsideALoadIsRefusedWithAWarningAndTheFlagClearsAfterwards)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    bool bInner = true, bInnerSafe = true;
    int nInnerAll = 0;
    // The refused guards must not reach the source. If one did, the load would run this lambda
    // again and recurse without end.
    io.fnInside = [&] {
        bInner = tRequestLoad(pApple);
        bInnerSafe = tRequestLoadSafe(pApple);
        nInnerAll = tRequestLoadAll();
    };
    int nOuter = 0;
    const auto aWarnings = tVisibleWarnings(tCaptureLog([&] { nOuter = tRequestLoadAll(); }));
    EXPECT_EQ(1, nOuter);
    EXPECT_FALSE(bInner);
    EXPECT_FALSE(bInnerSafe);
    EXPECT_EQ(-1, nInnerAll);
    // One warning for each refused call, in call order: index 0 comes from tRequestLoad and index
    // 2 from tRequestLoadAll.
    ASSERT_EQ(3u, aWarnings.size());
    EXPECT_NE(std::string::npos, aWarnings[0].find("tRequestLoad[All] re-entry occurred in tRequestLoad"));
    EXPECT_NE(std::string::npos, aWarnings[2].find("tRequestLoad[All] re-entry occurred"));
    EXPECT_EQ(1, io.nLoadAll);
    EXPECT_EQ(0, io.nLoadEntry);
    EXPECT_FALSE(g_bInRequestLoad);
    // Without this the next LoadEntry would run the nested guards once more.
    io.fnInside = nullptr;
    EXPECT_TRUE(tRequestLoad(pApple));
}

TEST_F(LoadGuards, AFlagSetByAScriptBlocksEveryGuardUntilItIsCleared)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // No load is running here, so the refusals come from the flag alone.
    g_bInRequestLoad = true;
    tCaptureLog([&] {
        EXPECT_EQ(-1, tRequestLoadAll());
        EXPECT_FALSE(tRequestLoad(pApple));
        EXPECT_FALSE(tRequestLoadSafe(pApple));
    });
    EXPECT_EQ(0, io.nLoadAll + io.nLoadEntry);
    g_bInRequestLoad = false;
    EXPECT_TRUE(tRequestLoad(pApple));
}

TEST_F(LoadGuards, AProtectedEntryPassesTheSafeGuardEvenDuringALoad)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    g_App.PushProtected(pApple);
    g_bInRequestLoad = true;
    // Protection is decided before the re-entry flag and covers the child as well. Both calls pass
    // without loading, and once the protection is popped the flag refuses the same entry.
    EXPECT_TRUE(tRequestLoadSafe(pApple));
    EXPECT_TRUE(tRequestLoadSafe(pApple->GetChild(0)));
    g_App.PopProtected(pApple);
    tCaptureLog([&] { EXPECT_FALSE(tRequestLoadSafe(pApple)); });
    EXPECT_EQ(0, io.nLoadEntry);
}

TEST_F(LoadGuards, DataSourceNamesBecomeSettingsPaths)
{
    struct tsCase
    {
        const wchar_t* sSource;
        bool bSection;
        bool bOK;
        // Each character other than an ASCII letter or digit turns into one underscore and nothing
        // is merged, so the colon and the accented letter at the end of the first source give two.
        const wchar_t* sPath;
    } aCases[] = {
        {L"C:\\data base\\terms.v1:é", false, true, L"/PerDatasource/C__data_base_terms_v1__"},
        {L"DSN=Terms;UID=x", true, true, L"/PerDatasource/DSN_Terms_UID_x/SectionID"},
        {L"plain09AZ", false, true, L"/PerDatasource/plain09AZ"},
        {L"", false, false, L"unchanged"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sSource).utf8_str().data());
        io.sSource = c.sSource;
        // A recognisable start value shows that a failed call leaves the output string alone.
        wxString sPath = L"unchanged";
        EXPECT_EQ(c.bOK, tGetPerDatasourceConfigPath(sPath, c.bSection ? f.pSection1 : nullptr));
        std::wstring sWant = c.sPath;
        // The table holds the path only up to "SectionID", because the number is known only at run
        // time.
        if (c.bSection)
            sWant += std::to_wstring(f.pSection1->GetID());
        EXPECT_EQ(sWant, sPath.ToStdWstring());
    }
    g_App.AppSetIO(nullptr);
    wxString sPath;
    EXPECT_FALSE(tGetPerDatasourceConfigPath(sPath));
}

TEST_F(LoadGuards, ASectionWithIDTwelveAddsItsSegment)
{
    io.sSource = L"a.b";
    // A fixed ID lets the whole path be written out, independent of the string building in the
    // previous test.
    f.pSection1->SetID(12);
    wxString sPath;
    ASSERT_TRUE(tGetPerDatasourceConfigPath(sPath, f.pSection1));
    EXPECT_EQ(L"/PerDatasource/a_b/SectionID12", sPath.ToStdWstring());
}

TEST_F(LoadGuards, IOFlagsComeFromTheRegistryByTheIOsType)
{
    ASSERT_NE(nullptr, g_pIORegistry);
    const _tGUID type = tStringToGUID(L"5EED0000000000000000000000000001");
    g_pIORegistry->RegisterIO(
        type, IOFLAG_NETWORK | IOFLAG_OPEN, L"fakesource", L"Fake source", []() -> tcIO* { return new tcLoadCountingIO; },
        [](std::wstring&) { return false; });
    io.SetDatasourceType(type);
    // The lookup goes by the type alone: this object was not made by the registered factory and
    // still gets the registered flags.
    EXPECT_EQ(IOFLAG_NETWORK | IOFLAG_OPEN, GetIOFlags(&io));
    // The registry is global, so the type is taken out again, after which the same object has no
    // flags.
    g_pIORegistry->Unregister(type);
    EXPECT_EQ(0, GetIOFlags(&io));
    io.SetDatasourceType(_tGUID{});
    EXPECT_EQ(0, GetIOFlags(&io));
}
