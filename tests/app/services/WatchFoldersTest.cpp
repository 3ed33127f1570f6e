// Watch folders over a real frame: a document loaded through a scripted IO
// that counts its saves, and an importer under the XML importer's tag whose
// answer comes from the file name ("ok" merges, "cancel" cancels, anything
// else fails).
#include "../../support/vkFrameFixture.h"
#include "vkCaptureStdout.h"

#include "../../support/DocTestSupport.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkGUID.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "services/vkUsageLog.h"
#include "services/vkWatchFolders.h"

#include <dirent.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace
{
// The registry creates the IO objects through factories without arguments, so the tests cannot
// reach them and read these globals instead. SetUp empties both before each test.
int g_nSaves = 0;
std::vector<std::wstring> g_asMerged;

// A document source that reads no file: it builds a small document in memory and counts saves
// where a real one would write.
class CWatchedDocIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t* sSource) override
    {
        m_sSource = sSource ? sSource : L"";
        return 1;
    }
    wxString GetDatasource() override { return m_sSource; }
    // Builds the least the frame needs: the schema, the sorting, a root dictionary and one
    // language. The schema comes first, since the root is allocated by its element number.
    int LoadDictionary(int& nPercent, wchar_t* sMessage) override
    {
        nPercent = 100;
        sMessage[0] = 0;
        tcDocument* pDoc = GetDoc();
        qdoc::BuildSchema(*pDoc->GetDTD());
        pDoc->SetupDefaultSorting();
        auto* pRoot = static_cast<tcDictionary*>(pDoc->AllocateElementByID(1, true, false));
        pDoc->SetDictionary(pRoot);
        pRoot->AddLanguage(L"English", 0);
        return 0;
    }
    int Save(std::vector<tcEntry*>&) override
    {
        ++g_nSaves;
        return 1;
    }
    std::wstring m_sSource;
};

// Notes each path as it is opened, before the outcome is decided. The list therefore holds
// cancelled and failed files too, not just merged ones.
class CNamedImporter : public tcIO
{
public:
    int OpenDatasource(const wchar_t* sSource) override
    {
        m_sSource = sSource ? sSource : L"";
        g_asMerged.push_back(m_sSource);
        const std::wstring sName = m_sSource.substr(m_sSource.rfind(L'/') + 1);
        // Only the start of the bare file name counts: "ok-a.xml" gives 1 for success,
        // "cancel-c.xml" 0 and "bad-d.xml" -1.
        if (sName.rfind(L"ok", 0) == 0)
            return 1;
        if (sName.rfind(L"cancel", 0) == 0)
            return 0;
        return -1;
    }
    wxString GetDatasource() override { return m_sSource; }
    // Reports success without adding anything, as the tests look at what happens to the files and
    // not at the document.
    int LoadMerge(int& nPercent, wchar_t* sMessage) override
    {
        nPercent = 100;
        sMessage[0] = 0;
        return 0;
    }
    std::wstring m_sSource;
};

// The identifiers differ in the last byte only, so each call needs its own number to keep the
// registrations apart.
_tGUID Guid(unsigned char b)
{
    _tGUID g{};
    g.m_aBytes[0] = 0x3c;
    g.m_aBytes[15] = b;
    return g;
}
const _tGUID kDocType = Guid(1);
const _tGUID kImporterType = Guid(2);

// Leaves out names that begin with a dot, among them "." and "..". A missing folder gives an empty
// set, and the set's own order makes the order of the directory irrelevant.
std::set<std::string> Files(const std::string& sDir)
{
    std::set<std::string> a;
    if (DIR* d = opendir(sDir.c_str()))
    {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                a.insert(e->d_name);
        closedir(d);
    }
    return a;
}

class WatchFolders : public tcRegistryFrameTest
{
public:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base class ends only the base's SetUp, so it has to be asked for here
        // before anything uses the frame.
        if (IsSkipped())
            return;
        m_Registry.RegisterIO(kDocType, 0x1 | 0x10 | 0x100 | 0x800, L"watched", L"Watched document",
                              [] { return static_cast<tcIO*>(new CWatchedDocIO); }, nullptr);
        RegisterImporter();
        g_nSaves = 0;
        g_asMerged.clear();
        m_nAsked = 0;
        m_nAnswer = wxYES;
        m_sRoot = m_sDir;
        m_sIn = m_sRoot + "/in";
        m_sDone = m_sRoot + "/done";
        m_sFailed = m_sRoot + "/failed";
        for (const std::string& s : {m_sIn, m_sDone, m_sFailed})
            mkdir(s.c_str(), 0700);
        OpenFrame();
        // The ticks are the test's own.
        m_pFrame->m_FrameTimer.Stop();
        // No question may come up while the document loads. The flag is cleared right after,
        // because the approval of a folder list needs a user.
        tPromptSetNoUserInteraction(true);
        m_pFrame->LoadDatasource(tFromUTF8(m_sRoot + "/terms.watched").c_str(), kDocType, L"", L"", true);
        tPromptSetNoUserInteraction(false);
        ASSERT_NE(m_pDoc = g_App.GetCurrentDoc(), nullptr);
        // Stands in for the user at the approval question and checks each time that the question
        // defaults to no.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
            ++m_nAsked;
            m_sQuestion = sText;
            EXPECT_EQ(nDefault, wxNO);
            EXPECT_TRUE(nStyle & wxNO_DEFAULT);
            return m_nAnswer;
        });
        // Holds the milliseconds counted since the last poll. Starting from zero, a test's first
        // 5000 ms are exactly one interval.
        tGetWatchFolderState() = 0;
    }
    void TearDown() override
    {
        if (!IsSkipped())
            tGetWatchFolderState() = 0;
        tcRegistryFrameTest::TearDown();
    }
    void RegisterImporter()
    {
        m_Registry.RegisterIO(kImporterType, 0x2, L"XMLImporter", L"XML import",
                              [] { return static_cast<tcIO*>(new CNamedImporter); }, nullptr);
    }
    // Rereading at once makes the new value count for the very next update. Without it the change
    // would be noticed only after some ticks.
    void Set(const wchar_t* sKey, const std::string& sValue, teVarType eType = tTYPE_STRING)
    {
        m_pDoc->GetProperties()->SetProperty(eType, L"WatchFolders", sKey, tFromUTF8(sValue));
        // As an editor of the properties does.
        tWatchFoldersReread();
    }
    // Folders in, done and failed, moved files kept by name, *.xml.
    void Watch()
    {
        Set(L"WatchFolders", m_sIn);
        Set(L"MoveImportedFilesToFolder", m_sDone);
        Set(L"MoveFailedFilesToFolder", m_sFailed);
        Set(L"ImportFileTypes", "*.xml");
        // Matches the 5000 ms that Poll() passes in, so one call is always due under these
        // settings.
        Set(L"CheckIntervalMilliseconds", "5000", tTYPE_INTEGER);
    }
    // Writes into the watched folder unless another is named. The content follows from the name,
    // so the same name gives the same bytes everywhere.
    void Drop(const std::string& sName, const std::string& sFolder = std::string())
    {
        qtest::WriteFile((sFolder.empty() ? m_sIn : sFolder) + "/" + sName, "<x>" + sName + "</x>");
    }
    // One due poll; its log.
    std::string Poll()
    {
        return qtest::tCaptureStdout([&] { WatchFolderManager_Update(m_pDoc, 5000); });
    }
    // Hands out the bare names in the order they were opened and empties the list, so each call
    // covers only the time since the one before.
    std::vector<std::string> MergedNames()
    {
        std::vector<std::string> a;
        for (const std::wstring& s : g_asMerged)
            a.push_back(tToUTF8(s.substr(s.rfind(L'/') + 1)));
        g_asMerged.clear();
        return a;
    }
    tcDocument* m_pDoc = nullptr;
    std::string m_sRoot, m_sIn, m_sDone, m_sFailed;
    int m_nAsked = 0;
    int m_nAnswer = wxYES;
    std::wstring m_sQuestion;
};
}  // namespace

TEST_F(WatchFolders, OnePollImportsMovesAndSavesOnce)
{
    Watch();
    Drop("ok-b.xml");
    // Dropped after ok-b on purpose: the expected order comes from sorting and not from the order
    // of arrival.
    Drop("ok-a.xml");
    Drop("cancel-c.xml");
    Drop("bad-d.xml");
    Drop("notes.txt");
    const std::string sLog = Poll();
    EXPECT_EQ(m_nAsked, 1);
    // Ascending full path, each once, only the configured kind.
    EXPECT_EQ(MergedNames(), (std::vector<std::string>{"bad-d.xml", "cancel-c.xml", "ok-a.xml", "ok-b.xml"}));
    // Two files were imported, yet the document is saved once, after the last of them.
    EXPECT_EQ(g_nSaves, 1);
    EXPECT_EQ(Files(m_sIn), (std::set<std::string>{"cancel-c.xml", "notes.txt"}));
    EXPECT_EQ(Files(m_sDone), (std::set<std::string>{"ok-a.xml", "ok-b.xml"}));
    EXPECT_EQ(Files(m_sFailed), (std::set<std::string>{"bad-d.xml"}));
    // The number in the success text is the value of OnSuccessfulImport, as the rows with modes 1
    // and 2 below confirm. The save comes after the imports.
    tExpectInOrder(sLog, {"FILE: " + m_sIn + "/", "WATCHFOLDER: Do file: " + m_sIn + "/bad-d.xml:", "FAILED",
                          "WATCHFOLDER: Do file: " + m_sIn + "/cancel-c.xml:", "CANCELLED",
                          "WATCHFOLDER: Do file: " + m_sIn + "/ok-a.xml:", "SUCCESS(0," + m_sFailed + ")", "FRM:Save"});
    // Without a user for the imports only: the flag is back afterwards.
    EXPECT_FALSE(tPromptNoUserInteraction());
    EXPECT_FALSE(g_App.GetNoUserInteraction());

    // The cancelled file comes again; nothing else does, and nothing is saved.
    Poll();
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"cancel-c.xml"});
    EXPECT_EQ(g_nSaves, 1);
}

// An import from a watched folder is the frame's merge and leaves its usage
// line, as a merge from the menu does.
TEST_F(WatchFolders, AnImportFromTheFolderWritesTheMergesUsageLine)
{
    // Uses a settings file of its own, so that taking part can be switched on without touching
    // another test's settings.
    const std::string sSettings = tToUTF8(tPlatformVendorSettingsFile(L"QuarnTests", L"WatchUsage"));
    std::filesystem::create_directories(std::filesystem::path(sSettings).parent_path());
    qtest::WriteFile(sSettings, "[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n");
    const std::string sUsage = qtest::MakeTempDir("watch-usage") + "/usage.log";
    // Init reads the settings, so the file must be written before. This is the program's shared
    // usage log, the one the frame's merge writes to, and Done() ends it before the file is read.
    tGetUsageLog()->Init(L"QuarnTests", L"WatchUsage", tFromUTF8(sUsage));
    Watch();
    Drop("ok-a.xml");
    Poll();
    tGetUsageLog()->Done(false);
    std::filesystem::remove(sSettings);
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"ok-a.xml"});
    const std::string sGot = qtest::ReadFile(sUsage);
    EXPECT_NE(sGot.find("ui,MergeDatasource\n"), std::string::npos) << sGot;
}

// Every row starts from the same folders and settings, changes one or two things, runs one poll
// and states where each file must end up. Expected merges include failed files, since the importer
// notes every open.
TEST_F(WatchFolders, CasesOfOnePollAsATable)
{
    struct tsRow
    {
        const char* sCase;
        std::function<void(WatchFolders&)> fSetUp;
        std::vector<std::string> asMerged;
        std::set<std::string> asLeftIn, asDone, asFailed;
        int nSaves;
        // Null means that the row says nothing about the log.
        const char* sLogLine;
    };
    const std::vector<tsRow> aRows = {
        {"a pattern and a wildcard matching one file import it once",
         [](WatchFolders& t) {
             // The file matches all three patterns, so three separate searches would import it
             // three times.
             t.Set(L"ImportFileTypes", "ok-a.xml;*.xml;ok-?.xml");
             t.Drop("ok-a.xml");
         },
         {"ok-a.xml"}, {}, {"ok-a.xml"}, {}, 1, "SUCCESS"},
        {"without a move-to folder the file stays and comes again",
         [](WatchFolders& t) {
             t.Set(L"MoveImportedFilesToFolder", "");
             t.Drop("ok-a.xml");
         },
         {"ok-a.xml"}, {"ok-a.xml"}, {}, {}, 1, "SUCCESS"},
        {"a file already imported is ignored and left",
         [](WatchFolders& t) {
             // The copy in the done folder has the same name and bytes, and it is what marks the
             // new file as already imported.
             t.Drop("ok-a.xml");
             t.Drop("ok-a.xml", t.m_sDone);
         },
         {}, {"ok-a.xml"}, {"ok-a.xml"}, {}, 0, "IGNORE"},
        {"a move never overwrites a file of that name",
         [](WatchFolders& t) {
             // With the ignoring off the file is imported although its name is taken in the done
             // folder. The move then cannot happen, so the new file stays where it was, and the
             // import is still saved.
             t.Set(L"IgnoreFilesAlreadyImported", "0", tTYPE_BOOL);
             t.Drop("ok-a.xml");
             qtest::WriteFile(t.m_sDone + "/ok-a.xml", "kept");
             t.Drop("bad-b.xml");
             qtest::WriteFile(t.m_sFailed + "/bad-b.xml", "kept too");
         },
         {"bad-b.xml", "ok-a.xml"}, {"bad-b.xml", "ok-a.xml"}, {"ok-a.xml"}, {"bad-b.xml"}, 1, "FAILED"},
        {"delete mode removes an imported file",
         [](WatchFolders& t) {
             // Mode 1 deletes a file only after a successful import; the failed one is moved as
             // usual.
             t.Set(L"OnSuccessfulImport", "1", tTYPE_INTEGER);
             t.Drop("ok-a.xml");
             t.Drop("bad-b.xml");
         },
         {"bad-b.xml", "ok-a.xml"}, {}, {}, {"bad-b.xml"}, 1, "SUCCESS(1,"},
        {"another mode leaves an imported file",
         [](WatchFolders& t) {
             // With mode 2 the file is neither moved nor deleted, even though a done folder is
             // set.
             t.Set(L"OnSuccessfulImport", "2", tTYPE_INTEGER);
             t.Drop("ok-a.xml");
         },
         {"ok-a.xml"}, {"ok-a.xml"}, {}, {}, 1, "SUCCESS(2,"},
        {"without automatic saving nothing is saved",
         [](WatchFolders& t) {
             t.Set(L"AutoSave", "0", tTYPE_BOOL);
             t.Drop("ok-a.xml");
         },
         {"ok-a.xml"}, {}, {"ok-a.xml"}, {}, 0, "SUCCESS"},
        {"a pattern with a path reaches nothing outside the folder",
         [](WatchFolders& t) {
             // Joined to the watched folder, this pattern would lead to the done folder, where a
             // matching file waits. It must not be opened.
             t.Set(L"ImportFileTypes", "../done/*.xml");
             t.Drop("ok-a.xml", t.m_sDone);
         },
         {}, {}, {"ok-a.xml"}, {}, 0, nullptr},
        {"two folders, one missing",
         [](WatchFolders& t) {
             // The list is split at semicolons. The missing folder is passed over without stopping
             // the next one, and the slash at the end does no harm.
             t.Set(L"WatchFolders", t.m_sRoot + "/missing;" + t.m_sIn + "/");
             t.Drop("ok-a.xml");
         },
         {"ok-a.xml"}, {}, {"ok-a.xml"}, {}, 1, "SUCCESS"},
    };
    for (const tsRow& row : aRows)
    {
        SCOPED_TRACE(row.sCase);
        for (const std::string& s : {m_sIn, m_sDone, m_sFailed})
            for (const std::string& f : Files(s))
                unlink((s + "/" + f).c_str());
        Watch();
        // Watch() does not set these three, so they are put back by hand, or a row would inherit
        // them from the row before.
        Set(L"OnSuccessfulImport", "0", tTYPE_INTEGER);
        Set(L"IgnoreFilesAlreadyImported", "1", tTYPE_BOOL);
        Set(L"AutoSave", "1", tTYPE_BOOL);
        row.fSetUp(*this);
        // Cleared after the row's own preparation, so that only the poll is counted.
        g_nSaves = 0;
        g_asMerged.clear();
        const std::string sLog = Poll();
        EXPECT_EQ(MergedNames(), row.asMerged);
        EXPECT_EQ(Files(m_sIn), row.asLeftIn);
        EXPECT_EQ(Files(m_sDone), row.asDone);
        EXPECT_EQ(Files(m_sFailed), row.asFailed);
        EXPECT_EQ(g_nSaves, row.nSaves);
        if (row.sLogLine)
        {
            EXPECT_NE(sLog.find(row.sLogLine), std::string::npos) << sLog;
        }
        // Picks the row by a word of its description; these two checks depend on that word staying
        // in it.
        if (std::string(row.sCase).find("overwrites") != std::string::npos)
        {
            EXPECT_EQ(qtest::ReadFile(m_sDone + "/ok-a.xml"), "kept");
            EXPECT_EQ(qtest::ReadFile(m_sFailed + "/bad-b.xml"), "kept too");
        }
    }
    // Asked whenever the list differs from the one approved last: rows 1,
    // 2, 3 (back to the first list), 5, 6 and 9.
    EXPECT_EQ(m_nAsked, 6);
}

TEST_F(WatchFolders, PollsComeAtTheIntervalAndNotWhileLoading)
{
    Watch();
    Drop("ok-a.xml");
    // Without a done folder the file stays, so every poll in this test finds the same one and the
    // imports count the polls.
    Set(L"MoveImportedFilesToFolder", "");
    // 5000 ms at 100 ms a tick: the fiftieth tick polls.
    for (int i = 1; i < 50; ++i)
        WatchFolderManager_Update(m_pDoc, 100);
    // 49 ticks make 4900 ms, one tick short of the interval.
    EXPECT_TRUE(g_asMerged.empty());
    WatchFolderManager_Update(m_pDoc, 100);
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"ok-a.xml"});
    EXPECT_EQ(tGetWatchFolderState(), 0u);

    struct tsRow
    {
        const char* sInterval;
        int nTicks;  // of 100 ms until the poll
    };
    // An interval of zero or below falls back to 5000 ms, so it takes 50 ticks like the default,
    // while 300 ms are reached with the third tick.
    for (const tsRow& row : {tsRow{"0", 50}, tsRow{"-20", 50}, tsRow{"300", 3}})
    {
        SCOPED_TRACE(row.sInterval);
        Set(L"CheckIntervalMilliseconds", row.sInterval, tTYPE_INTEGER);
        tGetWatchFolderState() = 0;
        for (int i = 1; i < row.nTicks; ++i)
            WatchFolderManager_Update(m_pDoc, 100);
        EXPECT_TRUE(g_asMerged.empty());
        WatchFolderManager_Update(m_pDoc, 100);
        EXPECT_EQ(MergedNames().size(), 1u);
    }
    // A long tick is one poll, and the rest counts on.
    Set(L"CheckIntervalMilliseconds", "300", tTYPE_INTEGER);
    tGetWatchFolderState() = 0;
    WatchFolderManager_Update(m_pDoc, 1000);
    EXPECT_EQ(MergedNames().size(), 1u);
    // Three intervals of 300 fit into 1000 ms but cause one poll, and the remaining 100 ms count
    // towards the next.
    EXPECT_EQ(tGetWatchFolderState(), 100u);

    // The frame's tick feeds it; while a document loads it does not.
    Set(L"CheckIntervalMilliseconds", "1", tTYPE_INTEGER);
    m_pFrame->m_bLoading = true;
    // At an interval of 1 ms any tick is due, so only the loading flag can hold this one back.
    m_pFrame->FrmTimerTick();
    m_pFrame->m_bLoading = false;
    EXPECT_TRUE(g_asMerged.empty());
    m_pFrame->FrmTimerTick();
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"ok-a.xml"});

    // An edit nobody announced is seen within two seconds of ticks.
    Set(L"CheckIntervalMilliseconds", "100000", tTYPE_INTEGER);
    tGetWatchFolderState() = 0;
    WatchFolderManager_Update(m_pDoc, 100);
    // Written directly and not through Set(), so nothing asks for a reread and the old interval of
    // 100000 stays in use for now.
    m_pDoc->GetProperties()->SetProperty(tTYPE_INTEGER, L"WatchFolders", L"CheckIntervalMilliseconds", L"300");
    for (int i = 0; i < 19; ++i)
        WatchFolderManager_Update(m_pDoc, 100);
    // 1900 ms have passed since the edit, more than the new 300 but short of the two seconds. The
    // next tick makes 2000, the new value is read and the time already counted is enough for a
    // poll.
    EXPECT_TRUE(g_asMerged.empty());
    WatchFolderManager_Update(m_pDoc, 100);
    EXPECT_EQ(MergedNames().size(), 1u);

    // Nothing without both folders and kinds.
    Set(L"ImportFileTypes", "");
    tGetWatchFolderState() = 0;
    WatchFolderManager_Update(m_pDoc, 100000);
    EXPECT_TRUE(g_asMerged.empty());
    // With no kinds to look for, time is not even added up, so a later setting does not start with
    // a poll that is long overdue.
    EXPECT_EQ(tGetWatchFolderState(), 0u);
    // There may be no document; the call only has to return.
    WatchFolderManager_Update(nullptr, 100000);
}

// The document names the folders, but the user of this computer decides whether they are acted on.
// The test goes through no, a batch run, yes and another changed list, and the count of questions
// shows which polls asked.
TEST_F(WatchFolders, AListActsOnlyOnceTheUserApprovedIt)
{
    Watch();
    Drop("ok-a.xml");
    // No: nothing is listed or imported, and the question is not repeated.
    m_nAnswer = wxNO;
    // A poll that is refused does not even read the folder, which is why no "FILE:" line may
    // appear. The question has to name all three folders.
    std::string sLog = Poll();
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_NE(m_sQuestion.find(tFromUTF8(m_sIn)), std::wstring::npos);
    EXPECT_NE(m_sQuestion.find(tFromUTF8(m_sDone)), std::wstring::npos);
    EXPECT_NE(m_sQuestion.find(tFromUTF8(m_sFailed)), std::wstring::npos);
    EXPECT_EQ(sLog.find("FILE:"), std::string::npos) << sLog;
    Poll();
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_TRUE(g_asMerged.empty());
    EXPECT_EQ(Files(m_sIn), std::set<std::string>{"ok-a.xml"});

    // A batch run neither asks nor approves a changed list.
    Set(L"OnSuccessfulImport", "1", tTYPE_INTEGER);
    g_App.SetNoUserInteraction(true);
    Poll();
    g_App.SetNoUserInteraction(false);
    // The switch to deleting made a new list, so the earlier no does not cover it. The batch run
    // leaves it undecided, and the next poll with a user still asks.
    EXPECT_EQ(m_nAsked, 1);
    EXPECT_TRUE(g_asMerged.empty());

    // With a user the changed list is asked about once; yes lasts.
    m_nAnswer = wxYES;
    Poll();
    EXPECT_EQ(m_nAsked, 2);
    EXPECT_NE(m_sQuestion.find(L"deleted"), std::wstring::npos);
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"ok-a.xml"});
    // The first file was deleted after its import under mode 1, so this poll finds only the new
    // one and the earlier yes still holds.
    Drop("ok-b.xml");
    Poll();
    EXPECT_EQ(m_nAsked, 2);
    EXPECT_EQ(MergedNames(), std::vector<std::string>{"ok-b.xml"});

    // The answer is this computer's, kept with the data source.
    g_pConfig->Flush();
    const std::string sSettings = qtest::ReadFile(m_sDir + "/wqTerm.conf");
    EXPECT_NE(sSettings.find("/WatchFolders]"), std::string::npos) << sSettings;
    EXPECT_NE(sSettings.find("Approved="), std::string::npos) << sSettings;

    // Another folder in the document is a new list again; batch runs still
    // leave it alone.
    Set(L"WatchFolders", m_sIn + ";" + m_sRoot);
    g_App.SetNoUserInteraction(true);
    Drop("ok-c.xml");
    Poll();
    g_App.SetNoUserInteraction(false);
    EXPECT_EQ(m_nAsked, 2);
    EXPECT_TRUE(g_asMerged.empty());
}

// Every file is handed to whatever is registered as the XML importer. With none there, a file
// counts as failed and is moved away instead of coming back at each poll, and nothing is saved.
TEST_F(WatchFolders, WithoutTheXMLImporterEveryFileFails)
{
    // SetUp has already registered the importer, so it is taken out here, before the first poll
    // looks for it.
    m_Registry.Unregister(kImporterType);
    Watch();
    Drop("ok-a.xml");
    const std::string sLog = Poll();
    EXPECT_NE(sLog.find("FAILED"), std::string::npos) << sLog;
    EXPECT_TRUE(g_asMerged.empty());
    EXPECT_EQ(Files(m_sFailed), std::set<std::string>{"ok-a.xml"});
    EXPECT_EQ(g_nSaves, 0);
}
