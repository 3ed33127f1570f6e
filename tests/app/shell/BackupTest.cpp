// Backup folder and file names, the backup folder, and the backup command
// on a small document: where it writes, what the copy holds, and how it
// refuses while the document is busy.
#include "shell/vkBackup.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "io/vkExportOptions.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"

#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"
#include "../../support/vkDocFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace
{
namespace fs = std::filesystem;

// An empty result means an empty string or bytes that were not valid UTF-8, since
// wxString::FromUTF8 then gives an empty string instead of an error.
std::wstring W(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }

// Takes the month as people write it, 1 to 12.
wxDateTime tAt(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    // wxDateTime counts months from 0 (Jan), hence the subtraction: tAt(2024, 3, 5, 9, 7) passes
    // 2, which is Mar, and gives 5 March 2024, 09:07. Seconds and milliseconds stay at their
    // default of 0.
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(nDay), static_cast<wxDateTime::Month>(nMonth - 1), nYear,
                      static_cast<wxDateTime::wxDateTime_t>(nHour), static_cast<wxDateTime::wxDateTime_t>(nMinute));
}

// The moment used for nearly all expected names. tDoFileBackup takes it by address in place of the
// current time, so the tests can spell out whole paths, and two backups in one test fall into the
// same minute and compete for the same folder name.
const wxDateTime g_When = tAt(2024, 3, 5, 9, 7);
}

TEST(BackupNames, FolderNamesCarryNameDateTimeAndTrimmedLabel)
{
    // Longer than the 100 characters kept of a title, so the row that uses it shows the cut.
    const std::wstring s150(150, L'x');
    // Each row gives a title, a label as typed, a moment and the folder name they must produce. A
    // label of blanks only counts as no label and leaves no blank after the bracket. Characters
    // such as / : and | each become one underscore, so "A/B: C" turns into "A_B_ C". A title is
    // cut at 100 characters and a label at 200, each on its own and not as a whole name.
    struct
    {
        std::wstring sTitle, sEntered;
        wxDateTime when;
        std::wstring sFolder;
    } aCases[] = {
        {L"Ndebele", L"before merge", g_When, L"Ndebele (2024-03-05 09h07) before merge"},
        {L"Ndebele", L"  before merge\t", g_When, L"Ndebele (2024-03-05 09h07) before merge"},
        {L"Ndebele", L"   ", g_When, L"Ndebele (2024-03-05 09h07)"},
        {L"Ndebele", L"", tAt(1999, 12, 31, 23, 59), L"Ndebele (1999-12-31 23h59)"},
        {L"", L"", g_When, L"Unnamed (2024-03-05 09h07)"},
        {L"A/B: C", L"x|y", g_When, L"A_B_ C (2024-03-05 09h07) x_y"},
        {s150, L"", g_When, std::wstring(100, L'x') + L" (2024-03-05 09h07)"},
        {L"N", std::wstring(250, L'l'), g_When, L"N (2024-03-05 09h07) " + std::wstring(200, L'l')},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sFolder).utf8_str().data());
        // The three helpers are checked as one chain, in the order title to document name, typed
        // text to label, then both joined with the time. A row that fails does not by itself say
        // which of them changed.
        EXPECT_EQ(c.sFolder,
                  tBackupFolderName(tBackupDocumentName(c.sTitle), c.when, tBackupLabel(c.sEntered)));
    }
}

TEST(BackupNames, FileNamesCarryDateAndNameCutAt200)
{
    struct
    {
        std::wstring sTitle;
        // The limit of 200 leaves out the extension. "AutoBackup 2024-03-05 " has 22 characters,
        // so 178 of the 300 y's remain and ".wqtbase" follows after them. With 150 x's the name
        // has 172 characters and nothing is cut.
        std::wstring sBackup, sAutoBackup;
    } aCases[] = {
        {L"Ndebele", L"Backup 2024-03-05 Ndebele.wqtbase", L"AutoBackup 2024-03-05 Ndebele.wqtbase"},
        {L"", L"Backup 2024-03-05 Unnamed.wqtbase", L"AutoBackup 2024-03-05 Unnamed.wqtbase"},
        {L"a/b:c*d?e\"f<g>h|i\\j", L"Backup 2024-03-05 a_b_c_d_e_f_g_h_i_j.wqtbase",
         L"AutoBackup 2024-03-05 a_b_c_d_e_f_g_h_i_j.wqtbase"},
        // The command's name is cut to 100 first; the automatic backup keeps
        // the title and cuts the whole name at 200.
        {std::wstring(150, L'x'), L"Backup 2024-03-05 " + std::wstring(100, L'x') + L".wqtbase",
         L"AutoBackup 2024-03-05 " + std::wstring(150, L'x') + L".wqtbase"},
        {std::wstring(300, L'y'), L"Backup 2024-03-05 " + std::wstring(100, L'y') + L".wqtbase",
         L"AutoBackup 2024-03-05 " + std::wstring(200 - 22, L'y') + L".wqtbase"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sBackup).utf8_str().data());
        EXPECT_EQ(c.sBackup, tBackupFileName(tBackupDocumentName(c.sTitle), g_When));
        // The automatic backup gets the raw title, without tBackupDocumentName. It must therefore
        // replace an empty title and the characters unfit for file names by itself.
        EXPECT_EQ(c.sAutoBackup, tAutoBackupFileName(c.sTitle, g_When));
    }
}

TEST(BackupNames, OneTrailingSeparatorOfTheFolderIsDropped)
{
    // Slash and backslash both count as separators, and just one is taken off: "/home/u/Backups//"
    // keeps its first slash. An empty folder stays empty.
    struct
    {
        std::wstring sFolder, sRoot;
    } aCases[] = {
        {L"/home/u/Backups", L"/home/u/Backups"},
        {L"/home/u/Backups/", L"/home/u/Backups"},
        {L"/home/u/Backups\\", L"/home/u/Backups"},
        {L"/home/u/Backups//", L"/home/u/Backups/"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sRoot, tBackupRootFolder(c.sFolder)) << wxString(c.sFolder).utf8_str().data();
    // The automatic backup's path must come out the same whether or not the folder was entered
    // with a slash at its end, so that one setting never leads to two spellings of a path.
    EXPECT_EQ(tAutoBackupPath(L"/b", L"T", g_When), tAutoBackupPath(L"/b/", L"T", g_When));
    EXPECT_EQ(L"/b/AutoBackup 2024-03-05 T.wqtbase", tAutoBackupPath(L"/b/", L"T", g_When));
}

TEST(BackupNames, ExistingFoldersGetTheNextNumber)
{
    // Numbers start at 2, because the folder without a number counts as the first. The number goes
    // behind the complete name, and the next free one is found by looking at what exists on disk,
    // which is why the test creates each folder before it asks again.
    const std::wstring sRoot = W(qtest::MakeTempDir("backupnames"));
    const std::wstring sName = L"Ndebele (2024-03-05 09h07)";
    EXPECT_EQ(sRoot + L"/" + sName, tUniqueBackupFolder(sRoot, sName));
    fs::create_directory(fs::path(sRoot + L"/" + sName));
    EXPECT_EQ(sRoot + L"/" + sName + L" (2)", tUniqueBackupFolder(sRoot, sName));
    fs::create_directory(fs::path(sRoot + L"/" + sName + L" (2)"));
    EXPECT_EQ(sRoot + L"/" + sName + L" (3)", tUniqueBackupFolder(sRoot, sName));
}

TEST(BackupNames, TheDefaultFolderIsBackupsInTheUsersDocuments)
{
    const wxString sOldAppPath = g_sAppPath;
    // A made-up program folder gives the last check below a known text to look for. The old value
    // is put back before any expectation runs, so the other tests of this binary do not see the
    // change.
    g_sAppPath = L"/opt/wqterm";
    const std::wstring sDefault = tDefaultBackupFolder();
    g_sAppPath = sOldAppPath;
    EXPECT_EQ(tPathCombineW(GetDefaultAppDocumentsFolder(), L"Backups"), sDefault);
    // Position 0 means the default path begins with the documents folder; finding it further
    // inside the path would not do.
    EXPECT_EQ(0u, sDefault.find(tGetUserDocumentsFolder())) << "not under the documents folder";
    EXPECT_EQ(std::wstring::npos, sDefault.find(L"/opt/wqterm")) << "not in the program's folder";

    const std::wstring sOld = g_Options.m_sBackupFolder;
    // With the option empty, tBackupFolder() must work out the default and also store it in the
    // option. A later value in the option wins over the default. As the option is global, the test
    // puts the old one back at the end.
    g_Options.m_sBackupFolder.clear();
    EXPECT_EQ(sDefault, tBackupFolder());
    EXPECT_EQ(sDefault, g_Options.m_sBackupFolder) << "kept for the rest of the run";
    g_Options.m_sBackupFolder = L"/elsewhere";
    EXPECT_EQ(L"/elsewhere", tBackupFolder());
    g_Options.m_sBackupFolder = sOld;
}

TEST(BackupNames, TheCopyIncludesFilteredOutAndIncompleteEntries)
{
    const SExportOptions options = tBackupExportOptions();
    // A default-constructed set of options is the yardstick for those the backup has no reason to
    // change, so the test still holds if such a default changes.
    const SExportOptions defaults;
    EXPECT_FALSE(options.bUseFilter);
    EXPECT_TRUE(options.bIncludeIncomplete);
    EXPECT_EQ(defaults.bExpandTildes, options.bExpandTildes);
    EXPECT_EQ(defaults.bNoIdExport, options.bNoIdExport);
}

namespace
{
// The document's own data source: records attaching and loading.
struct tcOwnIO : tcIO
{
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"/data/own.source"; }
    // Loads nothing: it counts the call and answers with what the test has set in bCancel and
    // bResult. The two are independent, so a test can have a load that was cancelled, one that
    // failed, or both.
    bool LoadAll(tcLanguage*, bool, tcNode*, bool& bCancelled, bool&) override
    {
        ++nLoadAll;
        bCancelled = bCancel;
        return bResult;
    }
    void AttachDoc(tcDocument* pDoc) override
    {
        // The lock state is written down at the moment of the call, so a test can tell from the
        // text alone whether the document changed hands under its write lock.
        asCalls.push_back(pDoc->LockedForWriting() ? L"attach locked" : L"attach");
        tcIO::AttachDoc(pDoc);
    }
    void DetachDoc() override
    {
        // The state is read before the base class lets go of the document. The check of GetDoc()
        // covers a call made while no document is attached.
        asCalls.push_back(GetDoc() && GetDoc()->LockedForWriting() ? L"detach locked" : L"detach");
        tcIO::DetachDoc();
    }
    std::vector<std::wstring> asCalls;
    int nLoadAll = 0;
    bool bResult = true;
    bool bCancel = false;
};

// Gives each test a document titled Ndebele that is open in the program through the recording IO,
// with backups going to a fresh temporary place. The program's registry, backup folder and
// user-interaction setting are global, so SetUp keeps the old values and TearDown restores them.
class FileBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A registry of the test's own, so that the registration tests of
        // this binary still start from the program's.
        m_pOldRegistry = g_pIORegistry;
        g_pIORegistry = &m_Registry;
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
        m_bOldNoUser = tApp()->GetNoUserInteraction();
        // The program and the prompt module each hold a switch of their own. Both are set, so that
        // no message waits for an answer in a test that has nobody to give one.
        tApp()->SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
        m_sOldFolder = g_Options.m_sBackupFolder;
        // The Backups folder itself is not created here. The backup has to make it, and a test can
        // tell that nothing was written from its absence.
        m_sRoot = W(qtest::MakeTempDir("filebackup")) + L"/Backups";
        // The slash at the end is deliberate: the expected paths are built from m_sRoot without
        // it, so they match only if the backup drops it.
        g_Options.m_sBackupFolder = m_sRoot + L"/";
        f.pRoot->SetAttributeSByID(1, L"Ndebele");
        io.AttachDoc(&f.doc);
        // Attaching the document above was recorded too. Clearing the list leaves just the calls
        // that the backup itself makes.
        io.asCalls.clear();
        g_App.AppSetDoc(&f.doc);
        g_App.AppSetIO(&io);
    }
    void TearDown() override
    {
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        io.DetachDoc();
        g_Options.m_sBackupFolder = m_sOldFolder;
        tApp()->SetNoUserInteraction(m_bOldNoUser);
        tPromptSetNoUserInteraction(m_bOldNoUser);
        g_pIORegistry = m_pOldRegistry;
    }
    tcIORegistry m_Registry;
    tcIORegistry* m_pOldRegistry = nullptr;
    // The expected folder for a backup at g_When. The suffix is what follows the bracket, for
    // instance " (2)" for the second backup of that minute.
    std::wstring Folder(const std::wstring& sSuffix = L"") const
    {
        return m_sRoot + L"/Ndebele (2024-03-05 09h07)" + sSuffix;
    }
    size_t NumFolders() const
    {
        // A directory_iterator throws on a folder that does not exist, and here a missing root
        // simply means that no backup was made.
        if (!fs::exists(fs::path(m_sRoot)))
            return 0;
        return static_cast<size_t>(std::distance(fs::directory_iterator(fs::path(m_sRoot)), fs::directory_iterator()));
    }
    // Runs the backup while another thread holds the document's write lock,
    // and lets that thread go once the backup has returned.
    tsFileBackupOutcome BackUpWhileLockedElsewhere(int& nBusy)
    {
        std::mutex m;
        std::condition_variable cv;
        // Both flags are guarded by m and tested in the wait conditions. A notification that comes
        // before the other side waits, or a wake-up without cause, therefore does no harm.
        bool bLocked = false, bRelease = false;
        // The write lock is taken before bLocked is set, so the backup starts only when the
        // document is certainly locked. Waiting on cv releases m but keeps the write lock until
        // bRelease is set.
        std::thread writer([&] {
            tcReadersWriterWriteLock lock(f.doc.GetReadersWriter());
            std::unique_lock<std::mutex> g(m);
            bLocked = true;
            cv.notify_all();
            cv.wait(g, [&] { return bRelease; });
        });
        {
            std::unique_lock<std::mutex> g(m);
            cv.wait(g, [&] { return bLocked; });
        }
        // The writer is released only after this returns. A backup that waited for the lock
        // instead of refusing would hang the test here.
        const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
        {
            std::lock_guard<std::mutex> g(m);
            bRelease = true;
        }
        cv.notify_all();
        // Joining makes sure the write lock is gone before the caller looks at LockedForWriting().
        // It is also required, as destroying a std::thread that is still joinable ends the
        // process.
        writer.join();
        return out;
    }

    qtest::tcExportFixture f;
    tcOwnIO io;
    std::wstring m_sRoot, m_sOldFolder;
    bool m_bOldNoUser = false;
};

// The headwords of the first section of a native file.
std::vector<std::wstring> tHeadwordsOf(const std::wstring& sPath)
{
    // Reads the file into a document of its own, apart from the one the program has open, so the
    // check rests on what is on disk and leaves the program's state alone.
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.OpenDatasource(sPath.c_str());
    int nPercent = 0, nResult = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    // The file is loaded in steps: a result of 1 or more asks for another call, 0 means the load
    // is complete, and a negative result is a failure. After a failure the list stays empty, which
    // a comparison with expected headwords then shows.
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    file.DetachDoc();
    std::vector<std::wstring> a;
    // The children of the section are taken to be entries without a check. An entry without a
    // headword still adds an empty string, so the length of the list equals the number of entries.
    if (nResult == 0 && doc.GetDictionary() && doc.GetDictionary()->GetNumChildren() > 0)
        for (tcNode* p : doc.GetDictionary()->GetChild(0)->GetChildren())
            a.push_back(static_cast<tcEntry*>(p)->GetLemmaSign() ? static_cast<tcEntry*>(p)->GetLemmaSign() : L"");
    // The headwords were copied into strings of their own above, so the document can be taken down
    // before the list is returned.
    doc.DeleteDoc();
    doc.ClearDeleted();
    return a;
}
}

TEST_F(FileBackup, WritesEveryEntryIntoANewDatedFolderAndGivesTheDocumentBack)
{
    // The counter belongs to the caller and is shared with saving: 0 means nothing is running. The
    // backup must leave it as it found it on every way out, which is why nearly all tests here
    // check it afterwards.
    int nBusy = 0;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_FALSE(out.bBusy);
    EXPECT_FALSE(out.bPartial);
    EXPECT_GE(out.nResult, 0);
    EXPECT_EQ(0, nBusy);
    EXPECT_EQ(1, io.nLoadAll) << "all entries are loaded first";
    EXPECT_EQ(Folder() + L"/Backup 2024-03-05 Ndebele.wqtbase", out.sPath);
    ASSERT_TRUE(fs::exists(fs::path(out.sPath)));
    // The copy holds the document's data: the user's alone, in folders
    // that are the user's alone.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
              fs::status(fs::path(out.sPath)).permissions() & fs::perms::all);
    // The mask takes in the special bits as well as those for group and others, so equality means
    // the owner's three rights and nothing else.
    EXPECT_EQ(fs::perms::owner_all, fs::status(fs::path(out.sPath).parent_path()).permissions() & fs::perms::all);
    EXPECT_EQ(fs::perms::owner_all, fs::status(fs::path(m_sRoot)).permissions() & fs::perms::all);
    // The incomplete entry (cherry) goes too.
    const std::vector<std::wstring> asWant = {L"apple", L"bank", L"bank", L"cherry"};
    // Two entries share the headword bank, and both have to arrive: the copy must not merge
    // entries by their headword.
    EXPECT_EQ(asWant, tHeadwordsOf(out.sPath));
    // The document leaves its IO and comes back under the write lock.
    const std::vector<std::wstring> asAttach = {L"detach locked", L"attach locked"};
    EXPECT_EQ(asAttach, io.asCalls) << "the document is attached to its own IO again";
    EXPECT_EQ(&io, tApp()->GetCurrentIO());
    EXPECT_FALSE(f.doc.LockedForWriting());

    // The same moment gives the same folder name, so the second backup must move on to " (2)" and
    // leave the first copy untouched. The file name inside stays the same.
    const tsFileBackupOutcome second = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_EQ(Folder(L" (2)") + L"/Backup 2024-03-05 Ndebele.wqtbase", second.sPath);
    EXPECT_TRUE(fs::exists(fs::path(second.sPath)));
    EXPECT_EQ(0, nBusy);
}

TEST_F(FileBackup, WhileASaveRunsItOnlyLogsBusyAndKeepsTheCounter)
{
    // A count of 1 stands for the running save. The backup must turn back before it loads entries
    // or makes a folder, and must not lower a count it did not raise.
    int nBusy = 1;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_TRUE(out.bBusy);
    EXPECT_EQ(1, nBusy);
    EXPECT_EQ(0, io.nLoadAll);
    EXPECT_EQ(0u, NumFolders());
}

TEST_F(FileBackup, ADocumentLockedForWritingElsewhereIsReportedBusyAndNothingIsWritten)
{
    int nBusy = 0;
    const tsFileBackupOutcome out = BackUpWhileLockedElsewhere(nBusy);

    // Busy is told apart from failure: here bBusy is set along with the negative result, while a
    // folder that cannot be created gives a negative result with bBusy false.
    EXPECT_TRUE(out.bBusy);
    EXPECT_LT(out.nResult, 0);
    EXPECT_EQ(0, nBusy) << "the refusal gives its count back";
    EXPECT_EQ(0u, NumFolders()) << "no folder is left behind";
    EXPECT_TRUE(io.asCalls.empty()) << "the document never left its IO";
    EXPECT_FALSE(f.doc.LockedForWriting());

    // Once the writer is gone the backup goes ahead.
    const tsFileBackupOutcome again = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_FALSE(again.bBusy);
    EXPECT_GE(again.nResult, 0);
}

TEST_F(FileBackup, AnIncompleteLoadStillBacksUpAndMarksThePartialCopy)
{
    // The first round is a load the user cancelled, the second one that failed by itself. Both
    // must still give a copy, since some of the entries are better than none, but the outcome has
    // to say that it may be partial. The second round lands in the " (2)" folder.
    for (bool bCancel : {true, false})
    {
        io.bCancel = bCancel;
        io.bResult = false;
        int nBusy = 0;
        const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
        EXPECT_TRUE(out.bPartial);
        EXPECT_GE(out.nResult, 0);
        EXPECT_TRUE(fs::exists(fs::path(out.sPath)));
        EXPECT_EQ(0, nBusy);
    }
}

TEST_F(FileBackup, AFolderThatCannotBeCreatedFailsWithoutWriting)
{
    // A file where the backup folder should be.
    const std::string sFile = qtest::MakeTempDir("filebackup-blocked") + "/file";
    qtest::WriteFile(sFile, "x");
    // A folder below a regular file cannot be created by any user. Taking away permissions would
    // not stop a test that runs as root.
    g_Options.m_sBackupFolder = W(sFile) + L"/Backups";
    int nBusy = 0;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_FALSE(out.bBusy);
    EXPECT_LT(out.nResult, 0);
    // The path stays empty when there is no copy, so a caller cannot point the user to a file that
    // does not exist.
    EXPECT_TRUE(out.sPath.empty());
    EXPECT_EQ(0, nBusy);
    EXPECT_TRUE(io.asCalls.empty());
}

TEST_F(FileBackup, ADocumentWithoutItsOwnIOIsBackedUpAsWell)
{
    // Without an IO there is nothing to load from and nothing to return the document to. The
    // backup must manage without both steps and must not leave its own file object behind as the
    // current IO.
    g_App.AppSetIO(nullptr);
    int nBusy = 0;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_GE(out.nResult, 0);
    EXPECT_TRUE(fs::exists(fs::path(out.sPath)));
    EXPECT_EQ(nullptr, tApp()->GetCurrentIO());
}

namespace
{
// The texts a dialog shows in its static texts.
std::wstring tShownText(wxWindow* p)
{
    std::wstring s;
    for (wxWindow* pChild : p->GetChildren())
    {
        if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
        {
            // Wrapping turns blanks into line ends.
            std::wstring sLabel = pText->GetLabel().ToStdWstring();
            std::replace(sLabel.begin(), sLabel.end(), L'\n', L' ');
            s += sLabel + L"|";
        }
        s += tShownText(pChild);
    }
    return s;
}

// Runs the same backup with a user present, played by two callbacks: one answers the question for
// a label, the other notes and closes every dialog. The tests read afterwards what was asked and
// shown.
class FileBackupWithUser : public FileBackup
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        FileBackup::SetUp();
        // This has to follow the base class's SetUp, which turns interaction off in both places.
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        // Returning false plays a user who cancels the question, and the texts are then left as
        // they were. Otherwise the answer is one text, m_sLabel.
        tPromptSetTextAnswerer([this](const std::wstring& sMessage, const std::wstring&,
                                      const std::vector<std::wstring>&, std::vector<std::wstring>& asTexts) {
            m_asAsked.push_back(sMessage);
            if (!m_bAnswerOK)
                return false;
            asTexts.assign(1, m_sLabel);
            return true;
        });
        tPromptSetDialogDriver([this](wxDialog* pDialog) {
            m_asShown.push_back(pDialog->GetTitle().ToStdWstring() + L": " + tShownText(pDialog));
            // Gathered over all dialogs of a test: once one of them appeared under the write lock,
            // the flag stays set.
            m_bLockedDuringMessage = m_bLockedDuringMessage || f.doc.LockedForWriting();
            // Ends the dialog's modal loop at once; otherwise the test would wait for a click.
            pDialog->EndModal(wxID_OK);
        });
    }
    void TearDown() override
    {
        // Both callbacks hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        tPromptSetTextAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        FileBackup::TearDown();
    }
    std::wstring m_sLabel;
    bool m_bAnswerOK = true;
    std::vector<std::wstring> m_asAsked, m_asShown;
    bool m_bLockedDuringMessage = false;
};
}

TEST_F(FileBackupWithUser, TheLabelJoinsTheFolderNameAndTheUserIsToldWhereTheCopyIs)
{
    m_sLabel = L"  before merge ";
    int nBusy = 0;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    ASSERT_EQ(1u, m_asAsked.size());
    EXPECT_NE(std::wstring::npos, m_asAsked[0].find(L"Enter optional descriptive label"));
    EXPECT_EQ(m_sRoot + L"/Ndebele (2024-03-05 09h07) before merge/Backup 2024-03-05 Ndebele.wqtbase", out.sPath);
    EXPECT_TRUE(fs::exists(fs::path(out.sPath)));
    ASSERT_EQ(1u, m_asShown.size());
    // The text is matched only up to "Took", because the time that follows differs from run to
    // run.
    EXPECT_NE(std::wstring::npos, m_asShown[0].find(L"Backup created successfully. [Took ")) << m_asShown[0];
    EXPECT_NE(std::wstring::npos, m_asShown[0].find(L"(" + out.sPath + L")"));
    EXPECT_EQ(std::wstring::npos, m_asShown[0].find(L"partial backup"));
    EXPECT_FALSE(m_bLockedDuringMessage) << "no lock is held while the user reads";
    EXPECT_EQ(0, nBusy);
}

TEST_F(FileBackupWithUser, ACancelledLabelAndLoadGiveAnUnlabelledCopyMarkedPartial)
{
    // Cancelling the question for a label gives up the label and not the backup. bResult keeps its
    // value of true here, so the cancelled flag alone must be enough to mark the copy as partial.
    m_bAnswerOK = false;
    io.bCancel = true;
    int nBusy = 0;
    const tsFileBackupOutcome out = tDoFileBackup(nBusy, nullptr, &g_When);
    EXPECT_EQ(Folder() + L"/Backup 2024-03-05 Ndebele.wqtbase", out.sPath);
    EXPECT_TRUE(out.bPartial);
    ASSERT_EQ(2u, m_asShown.size()) << "the load warning, then the result";
    EXPECT_NE(std::wstring::npos, m_asShown[0].find(L"PARTIAL BACKUP ONLY"));
    EXPECT_NE(std::wstring::npos,
              m_asShown[1].find(L"[WARNING] Possible partial backup only - it is recommended you try again"));
}

TEST_F(FileBackupWithUser, ALockedDocumentIsReportedToTheUser)
{
    int nBusy = 0;
    const tsFileBackupOutcome out = BackUpWhileLockedElsewhere(nBusy);
    EXPECT_TRUE(out.bBusy);
    ASSERT_EQ(1u, m_asShown.size());
    EXPECT_NE(std::wstring::npos, m_asShown[0].find(L"The document is busy"));
    EXPECT_EQ(0u, NumFolders());
}

namespace
{
// The single quotes keep the shell from splitting a title at its blanks or reading signs such as $
// in a pattern.
std::string tQuotedWord(const std::string& s) { return "'" + s + "'"; }
// True only for exit status 0. A search that finds no window ends with another status, so the same
// call can both act on a window and ask whether it is there.
bool tXdotool(const std::string& sArgs) { return std::system(("xdotool " + sArgs + " >/dev/null 2>&1").c_str()) == 0; }

// The program's own shown windows whose title matches sName: a window of
// the test process's own (an earlier test's) may bear the same title.
std::string tProgramWindow(pid_t nPid, const std::string& sName)
{
    // With --all a window must meet every condition, process and title alike. The title is a
    // regular expression. Text can be added behind the search, such as windowactivate, which then
    // acts on the windows found.
    return "search --all --onlyvisible --pid " + std::to_string(nPid) + " --name " + tQuotedWord(sName);
}

// Whether a window of the program whose title matches sName is shown
// (bShown) or gone within about nMs.
bool tWindowBecomes(pid_t nPid, const std::string& sName, bool bShown, int nMs)
{
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nMs));
    for (;;)
    {
        // Looked at before the clock, so the window is checked at least once however short the
        // time.
        if (tXdotool(tProgramWindow(nPid, sName)) == bShown)
            return true;
        if (std::chrono::steady_clock::now() >= tBy)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The rest of the log's line that starts with sLine at or after nFrom, once
// it is there (empty when it did not come within about nMs).
std::string tWaitForLogLine(const std::string& sLog, const std::string& sLine, size_t nFrom = 0, int nMs = 60000)
{
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nMs));
    for (;;)
    {
        const std::string s = qtest::ReadFile(sLog);
        const size_t n = s.find(sLine, nFrom);
        // The line counts only once its line end is there, so a line still being written is not
        // returned cut short. For "Earlier runs ended abnormally: 1" and the text up to the blank,
        // the result is "1".
        if (n != std::string::npos && s.find('\n', n) != std::string::npos)
            return s.substr(n + sLine.size(), s.find('\n', n) - n - sLine.size());
        if (std::chrono::steady_clock::now() >= tBy)
            return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The program is given a home of its own, so it neither reads nor changes the settings of whoever
// runs the tests. Its log lands under sHome/state, where tsUnsavedEditHome expects it. The caller
// has to collect the process with waitpid or tEnded.
pid_t tStartProgram(const std::string& sHome, const std::vector<std::string>& aArgs)
{
    qtest::tcEnvGuard home("HOME", sHome.c_str());
    qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
    qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
    qtest::tcEnvGuard dataHome("XDG_DATA_HOME", (sHome + "/data").c_str());
    std::vector<std::string> a = {std::string(QUARN_BIN_DIR) + "/wqTerm"};
    a.insert(a.end(), aArgs.begin(), aArgs.end());
    return qtest::SpawnProgram(a, "", nullptr);
}

bool tEnded(pid_t nPid, int nMs)
{
    int nStatus = 0;
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nMs));
    while (std::chrono::steady_clock::now() < tBy)
    {
        // This also collects the process, so the number must not be waited for or signalled again
        // afterwards. How the process ended is not passed on.
        if (waitpid(nPid, &nStatus, WNOHANG) == nPid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A program that outstays its time is killed and collected, so it cannot disturb later tests,
    // but the answer is still false.
    kill(nPid, SIGKILL);
    waitpid(nPid, &nStatus, 0);
    return false;
}

// A home with a saved file of two sections, and a script for the program
// that types an edit into a headword and leaves it unsaved.
struct tsUnsavedEditHome
{
    explicit tsUnsavedEditHome(const std::string& sName)
        : sHome(qtest::MakeTempDir(sName)), sFile(sHome + "/two.wqtbase"), sLog(sHome + "/state/wqTerm/wqTerm.log"),
          sEdit(sHome + "/edit.lua")
    {
        // A constructor cannot use ASSERT_TRUE, which returns from the function with a value-less
        // return, so the result is kept for the test to check.
        bWritten = qshell::tWriteDocument(sFile, qshell::tSections(2));
        // The script changes the second entry (index 1) and marks the document as changed. EDITED
        // is logged last, so once it is in the log the edit has been made.
        qtest::WriteFile(sEdit, "local w = tFrameWindow():GetLanguageWindow(tFrameWindow():GetSelectedSection())\n"
                                "w:GetLemmaListEntry(1):SetLemmaSign('typedbutunsaved')\n"
                                "tApp():GetCurrentDoc():SetDirty()\n"
                                "tLuaLog('EDITED')\n");
    }
    // Members are initialised in the order declared here, and the other three paths are built from
    // sHome, so it must stay first.
    std::string sHome, sFile, sLog, sEdit;
    bool bWritten = false;
};

// The recovery copy holds the whole document with the edit and only its
// user may read it; the saved file is as it was.
void tExpectTheCopyHoldsTheEdit(const std::string& sCopy, const std::string& sFile)
{
    struct stat st;
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_EQ(0, stat(sCopy.c_str(), &st)) << sCopy;
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    const std::vector<std::wstring> aCopy = tHeadwordsOf(W(sCopy));
    EXPECT_NE(std::find(aCopy.begin(), aCopy.end(), L"typedbutunsaved"), aCopy.end()) << sCopy;
    const std::vector<std::wstring> aSaved = tHeadwordsOf(W(sFile));
    EXPECT_EQ(std::find(aSaved.begin(), aSaved.end(), L"typedbutunsaved"), aSaved.end());
    // The edit renames one entry, so equal numbers show that the copy lost and added none.
    EXPECT_EQ(aCopy.size(), aSaved.size());
}
} // namespace


// The system ends the real program (SIGTERM, as a log-out does) while its
// window holds an unsaved edit: the edit goes into a recovery copy that
// only the user may read, the document stays as it was saved, and the next
// start offers the copy.
TEST(RecoveryCopyEndToEnd, SigtermKeepsTheUnsavedEditAndTheNextStartOffersIt)
{
    qtest::tcExportFixture data;
    const tsUnsavedEditHome h("sigterm-unsaved");
    ASSERT_TRUE(h.bWritten);
    const std::string& sLog = h.sLog;
    const pid_t nPid = tStartProgram(h.sHome, {"--runluascript", h.sEdit, h.sFile});
    ASSERT_GT(nPid, 0);
    const auto tEditedBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (qtest::ReadFile(sLog).find("EDITED") == std::string::npos && std::chrono::steady_clock::now() < tEditedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The script logs EDITED while it is still running, so the program gets a little longer to
    // finish it before the signal comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(1000)));
    kill(nPid, SIGTERM);
    int nStatus = 0;
    bool bEnded = false;
    const auto tEndBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(30000));
    // The process is asked for before the clock, and once it has been collected the loop ends
    // without a second waitpid. tEnded would not do here, since the exit status is needed below.
    while (!(bEnded = waitpid(nPid, &nStatus, WNOHANG) == nPid) && std::chrono::steady_clock::now() < tEndBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!bEnded)
    {
        kill(nPid, SIGKILL);
        waitpid(nPid, &nStatus, 0);
    }
    const std::string sText = qtest::ReadFile(sLog);
    ASSERT_TRUE(bEnded) << "the program did not end on SIGTERM: " << sText;
    ASSERT_NE(sText.find("EDITED"), std::string::npos) << sText;
    // WIFEXITED is false for a process that died of the signal, so this demands that the program
    // caught SIGTERM and shut down by itself.
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    const std::string sSaid = "were written to the recovery copy ";
    const size_t nSaid = sText.find(sSaid);
    ASSERT_NE(nSaid, std::string::npos) << sText;
    // The path is the rest of that log line, from the end of the phrase to the line end.
    const std::string sCopy = sText.substr(nSaid + sSaid.size(), sText.find('\n', nSaid) - nSaid - sSaid.size());
    tExpectTheCopyHoldsTheEdit(sCopy, h.sFile);

    // The next start offers it; without a user it is offered again later.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        const qe2e::tsRun r = qe2e::tRunAutoExit("", h.sHome);
        EXPECT_EQ(0, r.nExit);
        const int nOffer = qe2e::tFind(r.aLines, "Recovery copy offered: " + sCopy);
        ASSERT_GE(nOffer, 0) << r.sStdout;
        // Searched from the offer onwards, so that an earlier message is not taken for it.
        ASSERT_GE(qe2e::tFind(r.aLines, "MSG:", nOffer), 0) << r.sStdout;
    }
}

// The real program is killed (SIGKILL: nothing of it runs) while its window
// holds an unsaved edit of a file: the copy it kept at idle holds the edit,
// the next start says the run did not end normally and offers the copy in a
// window, Yes opens it, and the start after that says nothing more.
TEST(RecoveryCopyEndToEnd, KillKeepsTheUnsavedEditAndTheNextStartSaysSoAndRestoresIt)
{
    if (access("/usr/bin/xdotool", X_OK) != 0 || !qtest::tcWindowManager::Installed())
        GTEST_SKIP() << "needs xdotool and a window manager (openbox)";
    qtest::LoadEnglishCatalogueOnce();
    qtest::tcExportFixture data;
    const tsUnsavedEditHome h("kill-unsaved");
    ASSERT_TRUE(h.bWritten);
    const std::string& sHome = h.sHome;
    const std::string& sLog = h.sLog;
    qtest::tcWindowManager wm;
    ASSERT_TRUE(wm.Start());

    pid_t nPid = tStartProgram(sHome, {"--runluascript", h.sEdit, h.sFile});
    ASSERT_GT(nPid, 0);
    // The kill must wait for this line: nothing can be saved after SIGKILL, so the copy has to be
    // on disk already.
    const std::string sCopy = tWaitForLogLine(sLog, "Unsaved changes kept in ");
    ASSERT_FALSE(sCopy.empty()) << qtest::ReadFile(sLog);
    kill(nPid, SIGKILL);
    ASSERT_TRUE(tEnded(nPid, 10000));
    tExpectTheCopyHoldsTheEdit(sCopy, h.sFile);

    // The next start asks in a window of its own; Yes opens the copy.
    // Each start writes its log afresh.
    std::remove(sLog.c_str());
    // The old log has just been removed, so searching from its start cannot meet lines of the
    // killed run.
    const size_t nBefore = 0;
    // Logs the data source of the document that is open, which tells whether the recovery copy was
    // really opened.
    qtest::WriteFile(sHome + "/which.lua", "tLuaLog('OPEN=' .. tApp():GetCurrentIO():GetDatasource())\n");
    nPid = tStartProgram(sHome, {"--runluascript", sHome + "/which.lua"});
    ASSERT_GT(nPid, 0);
    const std::string sQuestion = tWaitForLogLine(sLog, "Recovery question: ", nBefore);
    ASSERT_FALSE(sQuestion.empty()) << qtest::ReadFile(sLog);
    // rfind with position 0 looks only at the start of the text, so this checks that the question
    // begins with the notice of the abnormal end.
    EXPECT_EQ(sQuestion.rfind(tToUTF8(g_LocEngine.FindTranslation("ABNORMAL_END_NOTICE")), 0), 0u) << sQuestion;
    const std::string sTitle = tToUTF8(g_LocEngine.FindTranslation("RECOVERY_COPY_TITLE"));
    ASSERT_TRUE(tWindowBecomes(nPid, sTitle, true, 30000)) << "no window \"" << sTitle << "\"";
    std::string sOpened;
    // A key press is lost when the window does not have the focus yet, so it is sent up to five
    // times until the script's line shows that a file is open.
    for (int nTry = 0; nTry < 5 && sOpened.empty(); ++nTry)
    {
        tXdotool(tProgramWindow(nPid, sTitle) + " windowactivate --sync");
        tXdotool("key alt+y");
        sOpened = tWaitForLogLine(sLog, "OPEN=", nBefore, 10000);
    }
    EXPECT_EQ(sOpened, sCopy) << qtest::ReadFile(sLog);

    // Killed again with nothing unsaved: the next start says so in a window
    // of its own, with nothing to offer.
    kill(nPid, SIGKILL);
    ASSERT_TRUE(tEnded(nPid, 10000));
    std::remove(sLog.c_str());
    nPid = tStartProgram(sHome, {});
    ASSERT_GT(nPid, 0);
    // The count is 1 and not 2: the first kill was already reported at the start before this one.
    ASSERT_EQ(tWaitForLogLine(sLog, "Earlier runs ended abnormally: "), "1") << qtest::ReadFile(sLog);
    const std::string sInfo = tToUTF8(g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
    // Anchored at both ends, because an unanchored pattern would also match a longer title that
    // merely contains this one.
    const std::string sInfoWindow = "^" + sInfo + "$";
    EXPECT_TRUE(tWindowBecomes(nPid, sInfoWindow, true, 30000)) << "no window \"" << sInfo << "\"\n" << qtest::ReadFile(sLog);
    EXPECT_EQ(qtest::ReadFile(sLog).find("Recovery question: "), std::string::npos) << "nothing is offered";
    // The notice counts as said once it is closed: the program is ended
    // only after that, which a loaded machine may take a while to do.
    bool bClosed = false;
    for (int nTry = 0; nTry < 5 && !bClosed; ++nTry)
    {
        tXdotool(tProgramWindow(nPid, sInfoWindow) + " windowactivate --sync");
        tXdotool("key Return");
        bClosed = tWindowBecomes(nPid, sInfoWindow, false, 10000);
    }
    EXPECT_TRUE(bClosed) << "the notice \"" << sInfo << "\" stayed";
    // A normal end this time, so that the last start below has no new abnormal end to report.
    kill(nPid, SIGTERM);
    EXPECT_TRUE(tEnded(nPid, 30000));

    // Said once: the start after a normal end says nothing of it.
    const qe2e::tsRun r = qe2e::tRunAutoExit("", sHome);
    EXPECT_EQ(0, r.nExit);
    // A negative position means that no line of the output holds the text.
    EXPECT_LT(qe2e::tFind(r.aLines, "Earlier runs ended abnormally"), 0) << r.sStdout;
    EXPECT_LT(qe2e::tFind(r.aLines, "Recovery question: "), 0) << r.sStdout;
}
