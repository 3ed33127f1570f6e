// File names, the wildcard search over a folder of the test, the file and
// folder dialogs (through the scripted answerer and as real choosers ended
// by the dialog driver), the clipboard and the schema exports to it.
#include "foundation/vkFileDialogs.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkSchemaListings.h"

#include "FoundationTestSupport.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using qfound::tWaitFor;
using qfound::W;
using qtest::tCaptureStdout;

namespace
{
// Puts the prompt layer, the help address and the working folder back.
class FileDialogs : public ::testing::Test
{
protected:
    // The working folder belongs to the whole process, so it is noted before the body runs and put
    // back in TearDown, even when the body ends early at a failed ASSERT.
    void SetUp() override { m_sWorkingFolder = wxGetCwd(); }
    void TearDown() override
    {
        // The answerer and the driver are lambdas that refer to locals of the test body. Those are
        // gone by now, so both hooks must be cleared before another test opens a dialog.
        tPromptSetFileAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(false);
        tSetFileDialogHelpAddress(L"");
        wxSetWorkingDirectory(m_sWorkingFolder);
    }
    wxString m_sWorkingFolder;
};

class RealFileDialogs : public FileDialogs
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and a skipped SetUp keeps the test body from running, so
        // no real chooser is opened without a display.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        FileDialogs::SetUp();
    }
};

// A stand-in for the system's open command first on PATH; it appends each
// argument list it gets to a record, one line per start.
class tcRecordingOpen
{
public:
    // The script writes the argument count, a colon and then the arguments. An address passed as
    // one argument therefore gives "1:address", while one split in two would start with "2:".
    tcRecordingOpen() : m_Opener("xdg-open", "echo \"$#:$*\" >> \"$(dirname \"$0\")/record\"\n")
    {
        // The script finds its record through its own path, so the folder of the fake program is
        // also where the record has to be read from.
        m_sDir = m_Opener.Dir();
        m_sRecord = m_sDir + "/record";
    }
    // Until the opener has been started there is no record, and the tests count on that reading as
    // an empty string.
    std::string Record() const { return qtest::ReadFile(m_sRecord); }

private:
    qtest::tcFakeProgram m_Opener;
    std::string m_sDir, m_sRecord;
};

// The title the window system shows, read from the toolkit's GTK window;
// the entry point is looked up so that the test needs no GTK headers.
std::wstring tShownTitle(wxDialog* pDialog)
{
    using tfGetTitle = const char* (*)(void*);
    // The lookup happens once, on the first call. It gives null when GTK is not loaded in the
    // process, and the next line then falls back to an empty title.
    static auto fGetTitle = reinterpret_cast<tfGetTitle>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    const char* s = fGetTitle && pDialog->GetHandle() ? fGetTitle(pDialog->GetHandle()) : nullptr;
    return s ? wxString::FromUTF8(s).ToStdWstring() : std::wstring();
}

// One request as the answerer saw it, copied into strings of its own so that the test can look at
// it after the dialog call has returned. nShowing is the dialog count at that moment, not at the
// time of the check.
struct tsFileAsked
{
    tePromptFileKind eKind;
    std::wstring sTitle, sFolder, sFile, sWildcard;
    int nShowing;
};

// An answerer that records what it was asked and gives one scripted answer.
class tcScriptedAnswers
{
public:
    // The registered lambda holds the address of this object, so the object must not be moved or
    // destroyed while a dialog may still ask. Tests change the answer between calls through the
    // public fields, which are read anew on each request.
    explicit tcScriptedAnswers(std::vector<std::wstring> aAnswer = {}, bool bOk = true)
        : m_aAnswer(std::move(aAnswer)), m_bOk(bOk)
    {
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            // The request is recorded before the hook runs, so an outer dialog comes ahead of one
            // that the hook opens.
            m_aAsked.push_back({r.eKind, r.sTitle, r.sDefaultFolder, r.sDefaultFile, r.sWildcard, tDlgFileShowingCount()});
            if (m_fDuring)
                m_fDuring();
            // The paths are handed over even when m_bOk is false. That lets a test show that a
            // cancelled dialog ignores paths it was given.
            aPaths = m_aAnswer;
            return m_bOk;
        });
    }
    std::vector<tsFileAsked> m_aAsked;
    std::vector<std::wstring> m_aAnswer;
    bool m_bOk;
    // Optional action that runs while the dialog counts as showing, used to move the working
    // folder or to open a nested dialog.
    std::function<void()> m_fDuring;
};
}

TEST(FileNames, ExtensionNameAndFolderOfAPath)
{
    // The last dot of the name decides, and the case of the extension is kept. A dot in a folder
    // name (/a/b.c/readme) or at the start of the name (.profile) makes no extension. A trailing
    // slash leaves the name empty, and a file in the root has the folder "/", not an empty one.
    struct
    {
        const wchar_t* sPath;
        const wchar_t* sExt;
        const wchar_t* sName;
        const wchar_t* sFolder;
    } const aCases[] = {
        {L"/a/b/report.final.TXT", L"TXT", L"report.final.TXT", L"/a/b"},
        {L"/a/b.c/readme", L"", L"readme", L"/a/b.c"},
        {L"/home/u/.profile", L"", L".profile", L"/home/u"},
        {L"c.txt", L"txt", L"c.txt", L""},
        {L"/a/b/", L"", L"", L"/a/b"},
        {L"/x.y", L"y", L"x.y", L"/"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sPath);
        EXPECT_EQ(tFilenameGetExt(c.sPath), c.sExt);
        EXPECT_EQ(tFilenameGetNameWithoutPath(c.sPath), c.sName);
        EXPECT_EQ(tcFilename::GetFolder(c.sPath), c.sFolder);
    }
}

TEST_F(FileDialogs, WildcardSearchFindsPlainFilesOnly)
{
    // d.CSV.bak has the wanted extension in the middle of its name and in another case, so it must
    // not match *.csv.
    const std::string sDir = qtest::MakeTempDir("find");
    for (const char* s : {"a.csv", "b.csv", "c.txt", "d.CSV.bak"})
        qtest::WriteFile(sDir + "/" + s, "x");
    // This folder's name fits *.csv, so it would turn up in the first case if the search did not
    // leave folders out.
    mkdir((sDir + "/folder.csv").c_str(), 0700);

    // tFindNextFile takes no argument and goes on with the search that tFindFirstFile began, so
    // one search runs at a time. The names go into a set because their order is not part of the
    // check, and a repeated name ends the loop instead of letting it run forever.
    auto tAll = [](const std::wstring& sSpec) {
        std::set<std::wstring> a;
        for (std::wstring s = tFindFirstFile(sSpec); !s.empty(); s = tFindNextFile())
            if (!a.insert(s).second)
                break;
        return a;
    };
    const std::wstring d = W(sDir);
    struct
    {
        std::wstring sSpec;
        std::set<std::wstring> aFound;
    } const aCases[] = {
        {d + L"/*.csv", {d + L"/a.csv", d + L"/b.csv"}},
        {d + L"/?.txt", {d + L"/c.txt"}},
        {d + L"/*.xml", {}},
        {d + L"/missing/*", {}},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tAll(c.sSpec), c.aFound) << std::string(c.sSpec.begin(), c.sSpec.end());

    // A spec without a folder searches the working folder, written as ".".
    ASSERT_TRUE(wxSetWorkingDirectory(d));
    EXPECT_EQ(tAll(L"*.txt"), (std::set<std::wstring>{L"./c.txt"}));

    // A new search abandons the one before.
    EXPECT_FALSE(tFindFirstFile(d + L"/*.csv").empty());
    EXPECT_EQ(tFindFirstFile(d + L"/*.txt"), d + L"/c.txt");
    // The abandoned *.csv search still had a match to give. An empty result here shows that
    // nothing of it leaks into the new search, whose one match has already been returned.
    EXPECT_EQ(tFindNextFile(), L"");
}

TEST_F(FileDialogs, TitlesAndRequestsReachTheAnswerer)
{
    // A catalogue that knows the save key; the open key stays unknown, so
    // the interface text is the key itself.
    g_LocEngine.AddLocString("DLG_FILE_SELECTOUTPUTFILE", L"Choose the output file", L"");
    tcScriptedAnswers answers({L"/picked"});
    using K = tePromptFileKind;
    // An empty title takes the default of the dialog kind, plain text is shown as it is, and a raw
    // key is not shown to the user. For Save the two differ: an empty title gives the catalogue's
    // "Choose the output file", while the key passed as the title gives "Choose a file".
    struct
    {
        K eKind;
        const wchar_t* sTitle;
        const wchar_t* sShown;
    } const aCases[] = {
        {K::Open, L"", L"Choose a file"},
        {K::Open, L"DLG_FILE_CHOOSE_A_FILE", L"Choose a file"},
        {K::Open, L"Import terms", L"Import terms"},
        {K::Save, L"", L"Choose the output file"},
        {K::Save, L"DLG_FILE_SELECTOUTPUTFILE", L"Choose a file"},
        {K::Save, L"Export as", L"Export as"},
        {K::OpenMulti, L"", L"Choose one or more files"},
        {K::OpenMulti, L"DLG_FILE_CHOOSE_A_FILE", L"Choose one or more files"},
        {K::OpenMulti, L"Add files", L"Add files"},
        {K::Folder, L"", L"Choose a directory"},
    };
    // Pairs of description and pattern separated by bars, the form wxWidgets file dialogs take. It
    // has to reach the answerer unchanged.
    const std::wstring sWildcard = L"CSV (*.csv)|*.csv|All (*)|*";
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::wstring(c.sTitle) + L" -> " + c.sShown);
        // Emptied for each case, so that the size check below proves one request per dialog call.
        answers.m_aAsked.clear();
        switch (c.eKind)
        {
        case K::Open: EXPECT_EQ(tDlgFileOpen(sWildcard, L"/start", L"x.csv", c.sTitle, false), L"/picked"); break;
        case K::Save: EXPECT_EQ(tDlgFileSave(sWildcard, L"/start", L"x.csv", c.sTitle, false), L"/picked"); break;
        case K::OpenMulti:
            EXPECT_EQ(tDlgFileOpenMulti(sWildcard, L"/start", c.sTitle, false), std::vector<std::wstring>{L"/picked"});
            break;
        case K::Folder: EXPECT_EQ(tDlgSelectFolder(L"/start"), L"/picked"); break;
        }
        // An ASSERT, because the next line indexes the first entry.
        ASSERT_EQ(answers.m_aAsked.size(), 1u);
        const tsFileAsked& a = answers.m_aAsked[0];
        EXPECT_EQ(a.eKind, c.eKind);
        EXPECT_EQ(a.sTitle, c.sShown);
        EXPECT_EQ(a.sFolder, L"/start");
        const bool bFolder = c.eKind == K::Folder;
        // The calls for several files and for a folder have no parameter for a default file, so
        // their requests must carry an empty one.
        EXPECT_EQ(a.sFile, c.eKind == K::Open || c.eKind == K::Save ? L"x.csv" : L"");
        EXPECT_EQ(a.sWildcard, bFolder ? L"" : sWildcard);
        // The folder chooser is no member of the counted family.
        EXPECT_EQ(a.nShowing, bFolder ? 0 : 1);
    }
    EXPECT_EQ(tDlgFileShowingCount(), 0);
}

TEST_F(FileDialogs, AnswersWithoutAUserAndOffTheMainThreadComeWithoutDialogOrLogLine)
{
    // The scripted "/picked" differs from the defaults passed below, so an answerer that was asked
    // by mistake would show in the results too.
    tcScriptedAnswers answers({L"/picked"});
    struct tsResults
    {
        std::wstring sOpen, sOpenEmpty, sSave, sFolder;
        // Filled beforehand so that a run which did not happen cannot pass for the expected empty
        // list.
        std::vector<std::wstring> aMulti{L"not asked"};
    };
    // Without a dialog, open and save answer with their default file, which may be empty, the
    // folder call answers with its start folder, and the call for several files gives an empty
    // list.
    auto tAskAll = [] {
        tsResults r;
        r.sOpen = tDlgFileOpen(L"*", L"/start", L"default.txt", L"", true);
        r.sOpenEmpty = tDlgFileOpen(L"*", L"/start", L"", L"", false);
        r.sSave = tDlgFileSave(L"*", L"/start", L"out.txt", L"T", true);
        r.aMulti = tDlgFileOpenMulti(L"*", L"/start", L"T", true);
        r.sFolder = tDlgSelectFolder(L"/start/folder");
        return r;
    };
    for (int nCase = 0; nCase < 2; ++nCase)
    {
        SCOPED_TRACE(nCase ? "worker thread" : "no user");
        // The second case clears the flag again, so there the thread alone is the reason for the
        // missing dialog.
        tPromptSetNoUserInteraction(nCase == 0);
        tsResults r;
        // The worker is joined inside the captured block, so its output is complete and r is fully
        // written before either is read.
        const std::string sOut = tCaptureStdout([&] {
            if (nCase == 0)
                r = tAskAll();
            else
                std::thread([&] { r = tAskAll(); }).join();
        });
        EXPECT_EQ(r.sOpen, L"default.txt");
        EXPECT_EQ(r.sOpenEmpty, L"");
        EXPECT_EQ(r.sSave, L"out.txt");
        EXPECT_TRUE(r.aMulti.empty());
        EXPECT_EQ(r.sFolder, L"/start/folder");
        EXPECT_TRUE(answers.m_aAsked.empty());
        // A dialog that is really asked logs ShowModal lines, as the next test checks, so their
        // absence shows that this path was not entered.
        EXPECT_EQ(sOut.find("ShowModal"), std::string::npos) << sOut;
    }
}

TEST_F(FileDialogs, ResultsLogLinesAndTheWorkingFolder)
{
    const std::string sElsewhere = qtest::MakeTempDir("elsewhere");
    tcScriptedAnswers answers;
    // The user's choosing moves the working folder, as some choosers do.
    answers.m_fDuring = [&] { wxSetWorkingDirectory(sElsewhere); };
    // 5100 is wxID_OK and 5101 is wxID_CANCEL. The second row cancels although a path was given.
    // The third gives two paths: open and save return the first, and the call for several files
    // returns both.
    struct
    {
        bool bOk;
        bool bRestore;
        std::vector<std::wstring> aAnswer;
        const wchar_t* sOpen;      // the open and save dialogs' result
        const char* sRet;
    } const aCases[] = {
        {true, true, {L"/a/one.txt"}, L"/a/one.txt", "Ret=5100"},
        {false, true, {L"/a/one.txt"}, L"", "Ret=5101"},
        {true, false, {L"/a/one.txt", L"/b/two.txt"}, L"/a/one.txt", "Ret=5100"},
        {false, false, {}, L"", "Ret=5101"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::string(c.sRet) + (c.bRestore ? " restoring" : " not restoring"));
        answers.m_bOk = c.bOk;
        answers.m_aAnswer = c.aAnswer;
        const std::vector<std::wstring> aMultiExpected = c.bOk ? c.aAnswer : std::vector<std::wstring>{};
        // Open and save return one string, wrapped here in a list so that the three dialogs can
        // share the checks. A cancelled open thus gives a list with one empty string, while a
        // cancelled tDlgFileOpenMulti gives an empty list.
        struct
        {
            const char* sName;
            std::function<std::vector<std::wstring>()> fAsk;
        } const aDialogs[] = {
            {"tDlgFileOpen", [&] { return std::vector<std::wstring>{tDlgFileOpen(L"*", L"/", L"d", L"", c.bRestore)}; }},
            {"tDlgFileSave", [&] { return std::vector<std::wstring>{tDlgFileSave(L"*", L"/", L"d", L"", c.bRestore)}; }},
            {"tDlgFileOpenMulti", [&] { return tDlgFileOpenMulti(L"*", L"/", L"", c.bRestore); }},
        };
        for (const auto& d : aDialogs)
        {
            SCOPED_TRACE(d.sName);
            // The previous dialog may have left the process in sElsewhere, and a restoring dialog
            // would then put back the wrong folder.
            wxSetWorkingDirectory(m_sWorkingFolder);
            std::vector<std::wstring> aGot;
            const std::string sOut = tCaptureStdout([&] { aGot = d.fAsk(); });
            const bool bMulti = std::string(d.sName) == "tDlgFileOpenMulti";
            EXPECT_EQ(aGot, bMulti ? aMultiExpected : std::vector<std::wstring>{c.sOpen});
            // The line break is part of the search text. Without it the later line with the return
            // code would match as well, and a missing first line would go unnoticed.
            EXPECT_NE(sOut.find(std::string(d.sName) + ":ShowModal\n"), std::string::npos) << sOut;
            EXPECT_NE(sOut.find(std::string(d.sName) + ":ShowModal:" + c.sRet + "\n"), std::string::npos) << sOut;
            EXPECT_EQ(wxGetCwd(), c.bRestore ? m_sWorkingFolder : wxString(sElsewhere));
        }
    }
    EXPECT_EQ(tDlgFileShowingCount(), 0);
}

TEST_F(FileDialogs, ANestedDialogOpensTheHelpAddressOnlyWhenOneIsSet)
{
    tcRecordingOpen open;
    tcScriptedAnswers answers({L"/x"});
    std::vector<int> aShowing;
    bool bNested = false;
    // The hook runs for the inner dialog too. The flag stops it there, so the nesting is one level
    // deep: the outer call records 1, the inner one 2.
    answers.m_fDuring = [&] {
        aShowing.push_back(tDlgFileShowingCount());
        if (bNested)
            return;
        bNested = true;
        tDlgFileSave(L"*", L"", L"", L"", false);
        bNested = false;
    };
    EXPECT_TRUE(tGetFileDialogHelpAddress().empty());
    EXPECT_EQ(tDlgFileOpen(L"*", L"", L"", L"", false), L"/x");
    EXPECT_EQ(aShowing, (std::vector<int>{1, 2}));
    // That nothing was started cannot be waited for, so the event loop is given some time in which
    // a wrongly started opener could write its record.
    qtest::PumpEvents(300);
    EXPECT_EQ(open.Record(), "");
}

TEST_F(RealFileDialogs, DriverSeesTheTitleAndCountAndCancelRestoresTheWorkingFolder)
{
    const std::string sStart = qtest::MakeTempDir("chooser-start");
    const std::string sElsewhere = qtest::MakeTempDir("chooser-elsewhere");
    struct tsSeen
    {
        std::wstring sTitle;
        long nStyle;
        int nShowing;
    };
    std::vector<tsSeen> aSeen;
    // The driver takes the user's place while the chooser is modal. It has to end the dialog
    // itself, or the dialog call would go on waiting for input.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        aSeen.push_back({tShownTitle(pDialog), pDialog->GetWindowStyleFlag(), tDlgFileShowingCount()});
        // Moves the working folder away, so that the checks after the calls have a change to see
        // undone.
        wxSetWorkingDirectory(sElsewhere);
        pDialog->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(tDlgFileOpen(L"Text (*.txt)|*.txt", W(sStart), L"a.txt", L"Open a list", true), L"");
    EXPECT_EQ(wxGetCwd(), m_sWorkingFolder);
    EXPECT_EQ(tDlgFileSave(L"*", W(sStart), L"b.txt", L"DLG_FILE_SELECTOUTPUTFILE", true), L"");
    EXPECT_EQ(tDlgFileOpenMulti(L"*", W(sStart), L"", true), std::vector<std::wstring>{});
    EXPECT_EQ(wxGetCwd(), m_sWorkingFolder);
    EXPECT_EQ(tDlgSelectFolder(W(sStart)), L"");
    // The entries follow the order of the calls: open, save, several files, folder. The size must
    // hold before they are indexed.
    ASSERT_EQ(aSeen.size(), 4u);
    EXPECT_EQ(aSeen[0].sTitle, L"Open a list");
    EXPECT_EQ(aSeen[1].sTitle, L"Choose a file");
    EXPECT_TRUE(aSeen[1].nStyle & wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(aSeen[2].sTitle, L"Choose one or more files");
    EXPECT_TRUE(aSeen[2].nStyle & wxFD_MULTIPLE);
    EXPECT_EQ(aSeen[3].sTitle, L"Choose a directory");
    EXPECT_EQ(aSeen[0].nShowing, 1);
    EXPECT_EQ(aSeen[3].nShowing, 0);
    EXPECT_EQ(tDlgFileShowingCount(), 0);
    // The folder chooser restores nothing.
    EXPECT_EQ(wxGetCwd(), wxString(sElsewhere));
}

TEST_F(RealFileDialogs, ANestedChooserFirstOpensTheHelpAddress)
{
    tcRecordingOpen open;
    const std::wstring sHelp = L"https://help.example.org/file-dialogs";
    tSetFileDialogHelpAddress(sHelp);
    std::vector<int> aShowing;
    std::vector<std::wstring> aTitles;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        aShowing.push_back(tDlgFileShowingCount());
        aTitles.push_back(tShownTitle(pDialog));
        // True for the first dialog alone, since the inner one has already made the size 2. The
        // inner save runs to its end in here, and the outer dialog is cancelled after it.
        if (aShowing.size() == 1)
            tDlgFileSave(L"*", L"", L"", L"Inner", false);
        pDialog->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(tDlgFileOpen(L"*", L"", L"", L"Outer", false), L"");
    EXPECT_EQ(aShowing, (std::vector<int>{1, 2}));
    EXPECT_EQ(aTitles, (std::vector<std::wstring>{L"Outer", L"Inner"}));
    EXPECT_EQ(tDlgFileShowingCount(), 0);
    // The opener is a separate process and may write its record after both dialogs have closed, so
    // the test waits for it instead of reading at once.
    ASSERT_TRUE(tWaitFor([&] { return !open.Record().empty(); }));
    EXPECT_EQ(open.Record(), "1:https://help.example.org/file-dialogs\n");
}

TEST(Clipboard, TextRoundTripsAndSchemaExports)
{
    if (!qtest::HaveGui())
    {
        // Without a display both directions report failure, and the caller's string must keep its
        // old text instead of being emptied.
        EXPECT_FALSE(tCopyTextToClipboard(L"x"));
        std::wstring s = L"kept";
        EXPECT_FALSE(tCopyTextFromClipboard(s));
        EXPECT_EQ(s, L"kept");
        return;
    }
    // The three forms of putting text there, each read back by another form.
    ASSERT_TRUE(tCopyTextToClipboard(L"C string \x00FC"));
    std::wstring sRead;
    EXPECT_TRUE(tCopyTextFromClipboard(sRead));
    EXPECT_EQ(sRead, L"C string \x00FC");
    ASSERT_TRUE(tCopyTextToClipboard(std::wstring(L"two\nlines")));
    EXPECT_EQ(tCopyTextFromClipboard(), L"two\nlines");
    ASSERT_TRUE(tCopyTextToClipboard(wxString(L"toolkit \x4E2D")));
    EXPECT_EQ(tCopyTextFromClipboard(), L"toolkit \x4E2D");
    // The cast names the C string form. A null pointer counts as success there.
    EXPECT_TRUE(tCopyTextToClipboard(static_cast<const wchar_t*>(nullptr)));

    // Off the main thread the clipboard is out of reach.
    bool bPut = true, bGot = true;
    std::wstring sKept = L"kept";
    // The flags start as true, so the false values checked below must have come from the two calls
    // on the worker.
    std::thread([&] {
        bPut = tCopyTextToClipboard(L"from a worker");
        bGot = tCopyTextFromClipboard(sKept);
    }).join();
    EXPECT_FALSE(bPut);
    EXPECT_FALSE(bGot);
    EXPECT_EQ(sKept, L"kept");

    // E holds a and b and allows F and a relation naming no type; F holds
    // nothing; the third type has no name.
    tcDTD dtd;
    // Name and ID are set before the element is added to the schema. The returned pointer is used
    // below to attach attributes and child relations.
    auto tAdd = [&](const wchar_t* sName, unsigned uID) {
        tcElement* p = new tcElement(&dtd);
        p->SetName(sName);
        p->SetID(uID);
        dtd.AddElementLoad(p);
        return p;
    };
    tcElement* pE = tAdd(L"E", 10000);
    tcElement* pF = tAdd(L"F", 10001);
    tAdd(L"", 10002);
    for (const wchar_t* s : {L"a", L"b"})
    {
        tcAttribute* pAttribute = new tcAttribute(pE);
        pAttribute->SetName(s);
        pE->AddAttribute(pAttribute);
    }
    pE->AddChildElement(pF, CHILD_ZEROORMORE, 0);
    // Goes in at position 1, right after F. The relation names no type and is exported as an empty
    // line, so the allowed children read "F" and then a blank.
    pE->AddChildElementAt(1, tcChildRelation{});

    // Each entry ends with a line break, and a nameless one keeps its line: E, F and the third
    // type give "E\nF\n\n". The full list puts an element's attributes straight after it as E/a
    // and E/b.
    struct
    {
        std::function<void()> fExport;
        const wchar_t* sText;
    } const aExports[] = {
        {[&] { tCopyElementListToClipboard(&dtd); }, L"E\nF\n\n"},
        {[&] { tCopyAttributeListToClipboard(pE); }, L"a\nb\n"},
        {[&] { tCopyAllowedChildElementsListToClipboard(pE); }, L"F\n\n"},
        {[&] { tCopyFullElementListToClipboard(&dtd); }, L"E\nE/a\nE/b\nF\n\n"},
        // Nothing to list still replaces what the clipboard held.
        {[&] { tCopyAllowedChildElementsListToClipboard(pF); }, L""},
        {[&] { tCopyAttributeListToClipboard(pF); }, L""},
        // A null schema or element leaves the clipboard alone.
        {[&] { tCopyElementListToClipboard(nullptr); }, L"before"},
        {[&] { tCopyAttributeListToClipboard(nullptr); }, L"before"},
        {[&] { tCopyAllowedChildElementsListToClipboard(nullptr); }, L"before"},
        {[&] { tCopyFullElementListToClipboard(nullptr); }, L"before"},
    };
    for (const auto& e : aExports)
    {
        SCOPED_TRACE(e.sText);
        // A known text is put there before each export. It tells an export that cleared the
        // clipboard from one that did not touch it.
        ASSERT_TRUE(tCopyTextToClipboard(L"before"));
        e.fExport();
        EXPECT_EQ(tCopyTextFromClipboard(), e.sText);
    }
}

TEST(MenuLabels, MnemonicsAndAcceleratorsAreStripped)
{
    // The tab and what follows it are cut off, a single & is dropped, and a doubled && stands for
    // one real ampersand.
    struct
    {
        const wchar_t* sLabel;
        const wchar_t* sStripped;
    } const aCases[] = {
        {L"&Save\tCtrl+S", L"Save"},
        {L"Black && White", L"Black & White"},
        {L"Save &As...", L"Save As..."},
        {L"Plain", L"Plain"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tStripMenuCodes(c.sLabel), c.sStripped) << c.sLabel;
}
