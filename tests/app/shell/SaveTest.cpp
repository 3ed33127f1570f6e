// The frame writes the open document: Save in place and to a new file,
// refusals while busy, Save As for import-only sources, opened interchange
// files saved back in their own format, the error report,
// a save that fails on a full disk, the backups and restoring an entry
// from the saved file.
#include "../../support/vkDocFixture.h"
#include "vkExportFixture.h"
#include "../../support/vkFrameFixture.h"
#include "vkNativeLoad.h"
#include "vkScreenshot.h"
#include "vkTestProcess.h"
#include "vkUnderWindowManager.h"

#include "preview/vkPreviewSwitches.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "database/vkODBC.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "services/vkLoadGuards.h"
#include "section/Section.h"
#include "server/vkServedDocument.h"
#include "services/vkFatalIOStop.h"
#include "model/vkMainThreadQueue.h"
#include "foundation/vkAssert.h"
#include "foundation/vkReadersWriter.h"
#include "services/vkServiceHooks.h"
#include "services/vkWindowList.h"
#include "settings/vkAppProperties.h"

#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>
#include <wx/filename.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cctype>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>

namespace
{
const _tGUID kImportOnlyType = {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD,
                                 0xEE, 0xF0, 0x01}};

// A source that loads nothing and cannot save in place.
class CImportOnlyIO : public tcIO
{
public:
    // Reports success without reading anything, so the document in the frame stays as the test
    // made it.
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"imported.src"; }
};

// An IO whose save reports the errors it was given.
class CFailingIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"failing.src"; }
};

// Opens the real frame with a native and an import-only type registered and plays the user:
// questions are recorded and get their default answer, file choosers return m_sAnswerFile, or a
// cancel while it is empty. Counting the chooser requests lets a test prove that a save asked for
// no file.
class Save : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // Needed after the base call because a skip there does not stop this function; without it
        // a frame would be opened in a test that is already skipped.
        if (IsSkipped())
            return;
        tRegisterKelvoniFile(&m_Registry, nullptr);
        m_Registry.RegisterIO(kImportOnlyType, 0x10, L"importonly", L"Import only",
                              [] { return static_cast<tcIO*>(new CImportOnlyIO); }, nullptr);
        // A user, but every question and file chooser is answered here.
        tPromptSetNoUserInteraction(false);
        // What the default means depends on the question, and tests rely on that: it is No when a
        // file would be replaced, and it saves when a changed document is closed.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_asMessages.push_back(sText);
            return nDefault;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            // Counted before the cancel below, so a cancelled chooser counts as a question too.
            ++m_nFileQuestions;
            // Kept whole, so that the offered name and the filter can be checked after the save
            // has returned.
            m_LastFileRequest = r;
            if (m_sAnswerFile.empty())
                return false;
            aPaths.push_back(m_sAnswerFile);
            return true;
        });
        // Backups land in the test's own folder. The option is global, which is why TearDown has
        // to clear it again.
        g_Options.m_sBackupFolder = wxString::FromUTF8(m_sDir + "/Backups/").ToStdWstring();
        OpenFrame();
    }
    void TearDown() override
    {
        // The folder is cleared only after the base class has taken the frame down, and a skipped
        // test never set it.
        const bool bSkipped = IsSkipped();
        tcRegistryFrameTest::TearDown();
        if (!bSkipped)
            g_Options.m_sBackupFolder.clear();
    }
    // Opens a written document in the frame.
    void Open(const std::string& sPath)
    {
        m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), g_KelvoniFileGUID, L"", L"", true);
        qtest::PumpEvents(5);
        // An ASSERT in a helper returns from the helper only. The test is marked as failed but its
        // body goes on unless it checks for that.
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << Log();
    }
    // The first section window.
    CSection* Section()
    {
        // Windows of other kinds can stand in the same list, so the type is checked first. The
        // result is null when no section window is open.
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
            if (tGetWQWindow(i)->GetWindowType() == WQWINDOW_SECTION)
                return dynamic_cast<CSection*>(tGetWQWindow(i));
        return nullptr;
    }
    // An open document with no data source, as a new one has.
    void NewUntitledDocument()
    {
        const std::string sPath = m_sDir + "/seed.wqtbase";
        ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
        Open(sPath);
        // Drops only the IO: the document stays in the frame with the entries read from the seed
        // file, but now has no source to be saved to.
        m_pFrame->Delete_IO();
        ASSERT_EQ(g_App.GetCurrentIO(), nullptr);
        // Made dirty so that the flag tells a save that worked from one that was cancelled.
        g_App.GetCurrentDoc()->SetDirty();
    }
    bool AnyMessageHas(const std::wstring& s) const
    {
        for (const std::wstring& m : m_asMessages)
            if (m.find(s) != std::wstring::npos)
                return true;
        return false;
    }

    std::vector<std::wstring> m_asMessages;
    std::wstring m_sAnswerFile;
    int m_nFileQuestions = 0;
    tsPromptFileRequest m_LastFileRequest;
};
} // namespace

TEST_F(Save, InPlaceSaveWritesTheFileAndCleansTheDocument)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcLanguage* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    tcEntry* pBread = pSection->GetEntry(1);
    pBread->SetLemmaSign(L"brioche");
    // An in-place save is handed a list of changed entries, so the entry is marked as well as the
    // document.
    pBread->SetChanged(true, false);
    pDoc->SetDirty();
    // The edit above exists only in memory, so this is still the old file; comparing it after the
    // save shows that the disk was really written.
    const std::string sBefore = qtest::ReadFile(sPath);
    EXPECT_TRUE(m_pFrame->Save());
    EXPECT_FALSE(pDoc->IsDirty());
    // The save raises the busy count while it works and has to bring it back to zero, or the next
    // save would be refused as busy.
    EXPECT_EQ(m_pFrame->m_nBusy, 0);
    EXPECT_NE(qtest::ReadFile(sPath), sBefore);
    EXPECT_EQ(m_nFileQuestions, 0);
    // The log proves the order: the document is locked before the write, and the lock is let go
    // only after the file is saved.
    tExpectInOrder(Log(), {"FRM:Save", "Save:LockDoc", "Save:DocLocked", "Save:Saved:Unlock"});
}

TEST_F(Save, UntitledDocumentAsksForAFileAndCancellingDropsTheNewIO)
{
    NewUntitledDocument();
    EXPECT_EQ(g_App.GetCurrentIO(), nullptr);
    // m_sAnswerFile is still empty, so the chooser answers with a cancel.
    EXPECT_FALSE(m_pFrame->Save());
    EXPECT_EQ(m_nFileQuestions, 1);
    EXPECT_EQ(m_LastFileRequest.sWildcard.find(L"(*.wqtbase)|*.wqtbase") != std::wstring::npos, true);
    // An untitled document needs an IO before it can be written. After a cancel it must be gone
    // again, or the document would seem to have a source that was never saved.
    EXPECT_EQ(g_App.GetCurrentIO(), nullptr);
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_EQ(m_pFrame->m_nBusy, 0);

    // Saves the same document once more, now with a path. This also shows that the cancelled
    // attempt left nothing behind that blocks a later save.
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/new.wqtbase").ToStdWstring();
    EXPECT_TRUE(m_pFrame->Save());
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), m_sAnswerFile);
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_TRUE(wxFileName::FileExists(m_sAnswerFile));
    EXPECT_NE(Log().find("Save: Untitled document: Prompt for filename cancelled"), std::string::npos);
}

TEST_F(Save, AStressRunSavesAnUntitledDocumentUnderAnAutomaticNameWithoutAsking)
{
    NewUntitledDocument();
    const wxString sFolder = GetDefaultAppDocumentsFolder();
    // Lists the automatically named files in the default documents folder. That folder is not the
    // test's own and may hold files of earlier runs, so the test compares the count before and
    // after instead of expecting exactly one file.
    auto Saved = [&] {
        std::vector<std::string> a;
        wxArrayString aFiles;
        // A folder that does not exist yet counts as holding no files.
        if (wxDir::Exists(sFolder))
            wxDir::GetAllFiles(sFolder, &aFiles, L"MonkeyAuto_*", wxDIR_FILES);
        for (const wxString& s : aFiles)
            a.push_back(wxFileName(s).GetFullName().utf8_string());
        return a;
    };
    const size_t nBefore = Saved().size();
    // The hook is global. It is swapped for a single Save and put back before the first check, so
    // a failing ASSERT cannot leave the stress run switched on for later tests.
    auto& hook = tServiceHooks().StressTests.fRunning;
    const auto fOld = hook;
    hook = [] { return true; };
    const bool bSaved = m_pFrame->Save();
    hook = fOld;
    EXPECT_TRUE(bSaved);
    EXPECT_EQ(m_nFileQuestions, 0);
    const std::vector<std::string> aSaved = Saved();
    ASSERT_EQ(aSaved.size(), nBefore + 1);
    // "MonkeyAuto_" date "_" time with dashes "_" five digits ".wqtbase".
    const std::string& sName = aSaved.back();
    EXPECT_TRUE(wxString(sName).Matches(L"MonkeyAuto_\?\?\?\?-\?\?-\?\?_\?\?-\?\?-\?\?_\?\?\?\?\?.wqtbase"))
        << sName;
    // "MonkeyAuto_" takes positions 0 to 10, so the date starts at 11. The positions left out hold
    // separators: dashes at 15 and 18, an underscore at 21, dashes at 24 and 27 and an underscore
    // at 30. The five last digits are 31 to 35.
    for (size_t i : {11u, 12u, 13u, 14u, 16u, 17u, 19u, 20u, 22u, 23u, 25u, 26u, 28u, 29u, 31u, 32u, 33u, 34u, 35u})
        EXPECT_TRUE(i < sName.size() && std::isdigit(static_cast<unsigned char>(sName[i]))) << sName << " at " << i;
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    // Both sides go through wxFileName, so a closing slash on the folder name makes no difference.
    EXPECT_EQ(wxFileName(g_App.GetCurrentIO()->GetDatasource()).GetPath(), wxFileName::DirName(sFolder).GetPath());
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
}

TEST_F(Save, ANewDocumentIsOfferedItsTitleAndANameWithoutExtensionGetsTheNativeOne)
{
    const struct
    {
        const char* sCase;
        const wchar_t* sTitle;
        const char* sTyped;
        const wchar_t* sOffered;
        const char* sWritten;
    } aCases[] = {
        {"typed without extension", L"", "tb1", L"", "tb1.wqtbase"},
        {"typed with a final dot", L"", "tb2.", L"", "tb2.wqtbase"},
        {"typed with the extension", L"", "tb3.wqtbase", L"", "tb3.wqtbase"},
        {"another extension is kept", L"", "tb4.xml", L"", "tb4.xml"},
        {"the title is offered", L"Bird names: a/b", "Bird names_ a_b.wqtbase", L"Bird names_ a_b.wqtbase",
         "Bird names_ a_b.wqtbase"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        NewUntitledDocument();
        // Attribute 1 is the title from which the offered name is made; an empty title leads to an
        // empty offer.
        g_App.GetCurrentDoc()->GetDictionary()->SetAttributeSByID(1, c.sTitle);
        m_sAnswerFile = wxString::FromUTF8(m_sDir + "/" + c.sTyped).ToStdWstring();
        EXPECT_TRUE(m_pFrame->Save());
        // In the last case "Bird names: a/b" is offered as "Bird names_ a_b.wqtbase": the colon
        // and the slash, unfit for a file name, each become an underscore and the native extension
        // is added.
        EXPECT_EQ(m_LastFileRequest.sDefaultFile, c.sOffered);
        // The extension is added only where the typed name has none: "tb1" and "tb2." become
        // "tb1.wqtbase" and "tb2.wqtbase" without a doubled dot, while "tb4.xml" stays as it is,
        // though the content is native.
        const std::wstring sWritten = wxString::FromUTF8(m_sDir + "/" + c.sWritten).ToStdWstring();
        ASSERT_NE(g_App.GetCurrentIO(), nullptr);
        EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), sWritten);
        EXPECT_TRUE(wxFileName::FileExists(sWritten));
        // Where the name was completed, no second file may exist under the name as typed.
        if (std::string(c.sTyped) != c.sWritten)
        {
            EXPECT_FALSE(wxFileName::FileExists(m_sAnswerFile));
        }
        // The next case makes its own document, so this one is closed first. It was just saved and
        // is clean.
        m_pFrame->TryCloseCurrentDocument();
    }
}

TEST_F(Save, ANameThatGainsTheExtensionAsksBeforeReplacingTheFileOfThatName)
{
    const std::string sOld = m_sDir + "/kept.wqtbase";
    // The content is no document at all, so any write to the file would show in the comparison
    // below.
    qtest::WriteFile(sOld, "old file");
    NewUntitledDocument();
    // The chooser answers "kept", a name no file has. Only after the extension is added does it
    // meet kept.wqtbase, so the question about replacing it has to come from the frame and not
    // from the chooser.
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/kept").ToStdWstring();
    // The question is answered No (its default).
    EXPECT_FALSE(m_pFrame->Save());
    EXPECT_TRUE(AnyMessageHas(L"exists already"));
    EXPECT_EQ(qtest::ReadFile(sOld), "old file");
    // A refused replacement ends like a cancelled chooser: the new IO is dropped and the document
    // stays dirty.
    EXPECT_EQ(g_App.GetCurrentIO(), nullptr);
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
}

namespace
{
// The toolkit's own save chooser, typed into under a window manager (which
// gives it the keyboard as a user's desktop does).
class SaveChooser : public qtest::tcUnderWindowManager<Save>
{
protected:
    void SetUp() override
    {
        tcUnderWindowManager::SetUp();
        if (!Ready())
            return;
        // Takes away the answerer that Save::SetUp installed, so the real chooser of the toolkit
        // opens.
        tPromptSetFileAnswerer({});
        m_sFolderBefore = g_Options.m_sProjectFolder;
        // The test types a bare name without a folder; with the project folder set here the
        // chooser starts in the test's own directory and the file lands there.
        g_Options.m_sProjectFolder = wxString::FromUTF8(m_sDir).ToStdWstring();
    }
    void TearDown() override
    {
        const bool bSkipped = IsSkipped();
        // The driver captures locals of the test body, so it must not outlive a body that a failed
        // ASSERT left early.
        tPromptSetDialogDriver(nullptr);
        // Puts the option back only where the window manager came up, because m_sFolderBefore is
        // filled only after that point in SetUp.
        if (!bSkipped && m_WM.IsRunning())
            g_Options.m_sProjectFolder = m_sFolderBefore;
        tcUnderWindowManager::TearDown();
    }
    std::wstring m_sFolderBefore;
};
} // namespace

TEST_F(SaveChooser, ANameTypedIntoTheChooserAndReturnSaveTheFileWithTheNativeExtension)
{
    const struct
    {
        const char* sCase;
        const wchar_t* sTitle;
        // Typed over the offered name; empty keeps it.
        const char* sTyped;
        const char* sWritten;
    } aCases[] = {
        {"a typed name", L"", "tb1", "tb1.wqtbase"},
        {"the offered name kept", L"Glossary", "", "Glossary.wqtbase"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        NewUntitledDocument();
        g_App.GetCurrentDoc()->GetDictionary()->SetAttributeSByID(1, c.sTitle);
        bool bDriven = false;
        std::wstring sOffered;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* pChooser = dynamic_cast<wxFileDialog*>(pDialog);
            // The keys are sent once only, even if the driver is called again for the same
            // chooser.
            if (!pChooser || bDriven)
                return;
            bDriven = true;
            // Read before anything is typed, since typing replaces the offered name.
            sOffered = pChooser->GetFilename().ToStdWstring();
            // Simulated keys go to whatever window has the keyboard focus, so the chooser needs
            // time to appear and take it.
            qtest::PumpEvents(600);
            wxUIActionSimulator sim;
            if (*c.sTyped)
            {
                // The name field has the keyboard and its name selected.
                sim.KeyDown('A', wxMOD_CONTROL);
                sim.KeyUp('A', wxMOD_CONTROL);
                sim.Text(c.sTyped);
                qtest::PumpEvents(200);
            }
            // A picture is saved only when the variable is set. The pointer difference is the
            // index of the case, so the first case writes save-chooser-0.png.
            if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
                qtest::SaveScreenshot((std::string(sDir) + "/save-chooser-" + std::to_string(&c - aCases) + ".png").c_str());
            sim.Char(WXK_RETURN);
            // A loaded display can lose a key: once more, then fail rather
            // than wait for ever in the chooser.
            if (!qtest::PumpUntil([&] { return !pChooser->IsShown(); }, 10000))
            {
                sim.Char(WXK_RETURN);
                if (!qtest::PumpUntil([&] { return !pChooser->IsShown(); }, 10000))
                {
                    ADD_FAILURE() << "the chooser did not take the Return key";
                    // Closing the chooser as cancelled lets Save return, so the test ends with a
                    // failure instead of hanging.
                    pChooser->EndModal(wxID_CANCEL);
                }
            }
        });
        EXPECT_TRUE(m_pFrame->Save()) << Log();
        tPromptSetDialogDriver(nullptr);
        EXPECT_TRUE(bDriven);
        const std::wstring sWritten = wxString::FromUTF8(m_sDir + "/" + c.sWritten).ToStdWstring();
        EXPECT_TRUE(wxFileName::FileExists(sWritten));
        ASSERT_NE(g_App.GetCurrentIO(), nullptr);
        EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), sWritten);
        if (*c.sTitle)
        {
            // Only the titled case makes an offer worth checking: "Glossary" has to appear as
            // "Glossary.wqtbase".
            EXPECT_EQ(sOffered, std::wstring(c.sTitle) + L".wqtbase");
        }
        m_pFrame->TryCloseCurrentDocument();
        qtest::PumpEvents(100);
    }
}

TEST_F(Save, BusyRefusalsKeepTheCounter)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    g_App.GetCurrentDoc()->SetDirty();
    // Raised by hand to stand for a save or backup under way. Each refused call has to leave the
    // count at 1: one that lowered it would let a second save in, and one that raised it would
    // keep the frame busy after the real work is done.
    m_pFrame->m_nBusy = 1;
    EXPECT_FALSE(m_pFrame->Save());
    EXPECT_EQ(m_pFrame->m_nBusy, 1);
    EXPECT_TRUE(AnyMessageHas(L"Sorry, the document is busy (most probably busy performing an auto-backup?)"));
    EXPECT_FALSE(m_pFrame->SaveAs(g_KelvoniFileGUID, wxString::FromUTF8(m_sDir + "/other.wqtbase").ToStdWstring()));
    EXPECT_EQ(m_pFrame->m_nBusy, 1);
    EXPECT_FALSE(wxFileName::FileExists(m_sDir + "/other.wqtbase"));
    m_pFrame->AutoBackup();
    EXPECT_EQ(m_pFrame->m_nBusy, 1);
    // The refused backup leaves a status text that lasts 60000 ms, which is one minute.
    EXPECT_EQ(m_pFrame->m_nTransientStatusMs, 60000);
    wxCommandEvent backup(wxEVT_MENU, 26009);
    // Handled at once, unlike a posted event, so the checks can follow without pumping.
    m_pFrame->ProcessWindowEvent(backup);
    EXPECT_EQ(m_pFrame->m_nBusy, 1);
    // The backup folder is made only when a backup is written, so its absence shows that both
    // refusals came early enough.
    EXPECT_FALSE(wxFileName::DirExists(m_sDir + "/Backups"));
    // Lowered by hand, as nothing else undoes the 1 set above; TearDown then closes a frame that
    // is not busy.
    m_pFrame->m_nBusy = 0;
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
    // The first bare BUSY belongs to AutoBackup and the one after FRM:OnFileBackup to the menu
    // command, so the four refusals are told apart by their order.
    tExpectInOrder(Log(), {"Save:BUSY", "SaveAs:BUSY", "BUSY", "FRM:OnFileBackup", "BUSY"});
}

TEST_F(Save, ImportOnlySourceIsSavedAsANativeFile)
{
    NewUntitledDocument();
    // Gives the document a source that can be read but not written in place, so Save has to turn
    // to a chooser and a native file.
    m_pFrame->Create_IO(kImportOnlyType);
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/converted.wqtbase").ToStdWstring();
    EXPECT_TRUE(m_pFrame->Save());
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    // The import-only IO has been replaced by a native one, so later saves go straight to the new
    // file.
    EXPECT_TRUE(tGUIDsEqual(g_App.GetCurrentIO()->GetDatasourceType(), g_KelvoniFileGUID));
    EXPECT_TRUE(wxFileName::FileExists(m_sAnswerFile));
    // The proposed name is the title with the native extension, the one
    // the chooser's filter shows.
    const std::wstring& sProposed = m_LastFileRequest.sDefaultFile;
    // The extension ".wqtbase" has eight characters. A longer name proves that something stands
    // before it and keeps the substr below in range.
    ASSERT_GT(sProposed.size(), 8u) << wxString(sProposed).utf8_string();
    EXPECT_EQ(sProposed.substr(sProposed.size() - 8), L".wqtbase") << wxString(sProposed).utf8_string();
    EXPECT_NE(m_LastFileRequest.sWildcard.find(L"*.wqtbase"), std::wstring::npos);
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
}

TEST_F(Save, SaveErrorsListEightAndThenTheCount)
{
    // Sets a known text for the closing line, so the check does not depend on the language in use.
    g_LocEngine.SetLocString("DOC_LOAD_ERRORS_MORE", L"(%d errors in all)");
    // The two counts lie on either side of the limit: with 8 errors all are listed and no total
    // follows, with 9 the list stops after the eighth and "(9 errors in all)" is added.
    for (int nErrors : {8, 9})
    {
        m_asMessages.clear();
        CFailingIO io;
        for (int i = 1; i <= nErrors; ++i)
            io.AddSaveError(wxString::Format("problem %d", i));
        m_pFrame->ShowSaveErrors(-3, &io);
        ASSERT_EQ(m_asMessages.size(), 1u);
        const std::wstring& s = m_asMessages[0];
        EXPECT_NE(s.find(tLocText("DOC_SAVING_ERROR") + L" -3"), std::wstring::npos) << s;
        EXPECT_NE(s.find(L"8.\tproblem 8\n"), std::wstring::npos) << s;
        EXPECT_EQ(s.find(L"problem 9"), std::wstring::npos) << s;
        EXPECT_EQ(s.find(L"(9 errors in all)") != std::wstring::npos, nErrors == 9) << s;
        // Showing the errors also empties the list, so they are not reported again with the next
        // save.
        EXPECT_TRUE(io.GetSaveErrors().empty());
    }
    m_asMessages.clear();
    CFailingIO clean;
    // A result of 0 and an empty list must stay silent, or good saves would bring up a message
    // too.
    m_pFrame->ShowSaveErrors(0, &clean);
    EXPECT_TRUE(m_asMessages.empty());
}

TEST_F(Save, FullDiskKeepsTheOldFileByteForByteAndTheDocumentDirty)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(2)));
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcLanguage* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    // Far more than the limit below allows.
    for (int i = 0; i < 4000; ++i)
    {
        tcEntry* e = static_cast<tcEntry*>(pDoc->AllocateElementByID(4, true, false));
        // Each headword is more than 200 characters long, which makes over 800,000 characters in
        // all against a limit of 262,144 bytes.
        e->SetLemmaSign((L"entry" + std::to_wstring(i) + std::wstring(200, L'x')).c_str());
        e->SetChanged(true, false);
        pSection->InsertEntry(e);
    }
    pDoc->SetDirty();
    // Taken after the entries were added in memory, but the file still holds the two sections as
    // first written.
    const std::string sBefore = qtest::ReadFile(sPath);
    ASSERT_FALSE(sBefore.empty());

    // Root ignores file modes, so the disk is made "full" by the file size
    // limit; the signal would end the process instead of failing the write.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The signal is ignored before the limit is set, so a write past the limit comes back as an
    // error that Save can report.
    auto fOldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. A process may raise that again up to the hard limit without
    // special rights, while a lowered hard limit could not be undone by an ordinary user.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool bSaved = m_pFrame->Save();
    // The limit covers every file the process writes, the log among them, so it is lifted before
    // any check is made.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, fOldSignal);

    EXPECT_FALSE(bSaved);
    // The old content has to survive whole: a save that overwrote the file directly would leave it
    // cut off at the limit.
    EXPECT_EQ(qtest::ReadFile(sPath), sBefore);
    EXPECT_TRUE(pDoc->IsDirty());
    EXPECT_EQ(m_pFrame->m_nBusy, 0);
    EXPECT_TRUE(AnyMessageHas(tLocText("DOC_SAVING_ERROR")));
    ASSERT_NE(g_App.GetCurrentIO(), nullptr);
    // The document still belongs to its file, so the user can free some space and save again.
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), wxString::FromUTF8(sPath).ToStdWstring());
}

TEST_F(Save, AutomaticBackupWritesANativeCopyAndKeepsTheDocumentsOwnSource)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    // Kept to compare the pointers afterwards: the backup has to be written without replacing the
    // IO of the document.
    tcIO* pIO = g_App.GetCurrentIO();
    g_App.GetCurrentDoc()->SetDirty();
    m_pFrame->AutoBackup();
    EXPECT_EQ(m_pFrame->m_nBusy, 0);
    EXPECT_EQ(g_App.GetCurrentIO(), pIO);
    // The link from the IO back to the document is checked as well, since a backup that attached
    // the document elsewhere could break it.
    EXPECT_EQ(pIO->GetDoc(), g_App.GetCurrentDoc());
    // A backup is no save: the user's own file still lacks the changes, so the document must stay
    // dirty.
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
    const std::wstring sStatus = m_pFrame->m_sTransientStatus;
    EXPECT_NE(sStatus.find(wxString::FromUTF8(m_sDir + "/Backups/AutoBackup ").ToStdWstring()), std::wstring::npos)
        << sStatus;
    // The folder option ends with a slash, so joining it to the file name with another one would
    // show up here.
    EXPECT_EQ(sStatus.find(L"//"), std::wstring::npos) << sStatus;
    const size_t nOpen = sStatus.find(L" (");
    ASSERT_NE(nOpen, std::wstring::npos);
    // The path stands in brackets at the end of the status. The 3 taken off covers the space and
    // bracket before it and the bracket after it: in "Done (a.b)" nOpen is 4 and the size 10, so 3
    // characters from position 6 give "a.b".
    const std::wstring sBackup = sStatus.substr(nOpen + 2, sStatus.size() - nOpen - 3);
    EXPECT_TRUE(wxFileName::FileExists(sBackup)) << sBackup;
}

TEST_F(Save, RestoreFromTheSavedFileReattachesIncomingReferences)
{
    const std::string sPath = m_sDir + "/refs.wqtbase";
    {
        // The fixture's document has what this test needs: two homonyms named bank and a reference
        // to the first of them from apple.
        qtest::tcExportFixture f;
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    auto* pSection1 = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    CSection* p = Section();
    ASSERT_NE(p, nullptr);
    tcEntry* pApple = nullptr;
    tcEntry* pBank1 = nullptr;
    for (int i = 0; i < pSection1->GetNumEntries(); ++i)
    {
        tcEntry* e = pSection1->GetEntry(i);
        if (std::wstring(e->GetLemmaSign()) == L"apple")
            pApple = e;
        // The headword alone is not enough, as the homonyms share it; the number picks the one
        // that apple refers to.
        if (std::wstring(e->GetLemmaSign()) == L"bank" && e->GetHomNum() == 1)
            pBank1 = e;
    }
    ASSERT_TRUE(pApple && pBank1);
    const unsigned nID = pBank1->GetID();
    // Changed in memory only. The file still says bank, and that is what the restore has to bring
    // back.
    pBank1->SetLemmaSign(L"bench");
    pBank1->SetChanged(true, false);
    p->SetSelectedEntry(nID, true);
    ASSERT_EQ(p->GetSelectedEntry(), pBank1);
    // The restore runs without a user, so no question reaches the answerer.
    tPromptSetNoUserInteraction(true);
    wxCommandEvent restore(wxEVT_MENU, 26031);
    m_pFrame->ProcessWindowEvent(restore);
    // Looked up again by ID, because the restore puts another entry in place of the old one and
    // pBank1 may no longer be valid.
    tcEntry* pRestored = pSection1->FindEntryByID(nID);
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(std::wstring(pRestored->GetLemmaSign()), L"bank");
    EXPECT_EQ(pRestored->GetHomNum(), 1);
    // Apple's reference points at the restored entry again.
    bool bReferenced = false;
    // An entry can have several reference nodes among its children, so one that holds the ID is
    // enough.
    for (unsigned i = 0; i < pApple->GetNumChildren(); ++i)
        if (pApple->GetChild(static_cast<int>(i))->IsKindOfClass(NODE_REFERENCES))
            bReferenced = bReferenced ||
                          static_cast<tcReferences*>(pApple->GetChild(static_cast<int>(i)))->HasRefEntry(nID);
    EXPECT_TRUE(bReferenced);
    // The section window must follow the exchange too; a selection left on the replaced entry
    // would point at nothing valid.
    EXPECT_EQ(p->GetSelectedEntry(), pRestored);
}

TEST_F(Save, DuplicateIDRepairKeepsTheFirstNodesIDAndRenumbersTheOthers)
{
    const std::string sPath = m_sDir + "/dup.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    pDoc->GetDictionary()->SetAttributeSByID(1, L"Preset project");
    tGetOptions()->SetStringW(L"/UserInterface/Section", L"FirstPresetTitle", L"Preset project");
    auto* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    tcEntry* pFirst = pSection->GetEntry(0);
    tcEntry* pSecond = pSection->GetEntry(1);
    tcEntry* pThird = pSection->GetEntry(2);
    const unsigned nID = pFirst->GetID();
    // Three entries now share one ID, the state that the repair has to resolve.
    pSecond->SetID(nID);
    pThird->SetID(nID);
    // What a reference by that ID reaches before the repair.
    ASSERT_EQ(pSection->FindEntryByID(nID), pFirst);
    pDoc->SetDirty();
    // The switch is global, so it is put back straight after the save, before any check.
    const bool bOld = g_bRepairDupIDsOnSave;
    g_bRepairDupIDsOnSave = true;
    EXPECT_TRUE(m_pFrame->Save());
    g_bRepairDupIDsOnSave = bOld;
    tGetOptions()->SetStringW(L"/UserInterface/Section", L"FirstPresetTitle", L"");
    EXPECT_EQ(pFirst->GetID(), nID);
    EXPECT_NE(pSecond->GetID(), nID);
    EXPECT_NE(pThird->GetID(), nID);
    EXPECT_NE(pSecond->GetID(), pThird->GetID());
    // Three nodes share the ID and the first one keeps it, so the message counts 2 duplicates, not
    // 3.
    EXPECT_TRUE(AnyMessageHas(L"Duplicate IDs found in pre-save check: 2 - auto-repairing."));
    // A reference by the kept ID still reaches the node it reached before.
    EXPECT_EQ(pSection->FindEntryByID(nID), pFirst);
    // The new IDs must also work for lookups: a repair that changed only the nodes would leave
    // them unreachable by ID.
    EXPECT_EQ(pSection->FindEntryByID(pSecond->GetID()), pSecond);
    EXPECT_EQ(pSection->FindEntryByID(pThird->GetID()), pThird);
}

TEST_F(Save, SaveAsAnswersFalseAndWritesNothingWhenNotAllEntriesLoad)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    g_App.GetCurrentDoc()->SetDirty();
    tcIO* pIO = g_App.GetCurrentIO();
    const std::string sOther = m_sDir + "/other.wqtbase";
    // A load that is already running refuses the load of all entries.
    g_bInRequestLoad = true;
    // The path is passed in, so no chooser is involved and the refusal can only come from loading
    // the entries.
    const bool bSaved = m_pFrame->DoSaveAs(wxString::FromUTF8(sOther).ToStdWstring());
    // The flag is global and would refuse later loads as well, so it is reset before the checks.
    g_bInRequestLoad = false;
    EXPECT_FALSE(bSaved);
    EXPECT_FALSE(wxFileName::FileExists(sOther));
    EXPECT_EQ(g_App.GetCurrentIO(), pIO);
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_EQ(m_pFrame->m_nBusy, 0);
}

namespace
{
// Refuses every check-out.
struct tcRefuseAll : tcCheckoutController
{
    bool RequestModify(tcNode*, bool, wxWindow*, void*) override { return false; }
    bool RequestModify(tcNode*, teChangedStatus& eChanged, bool, wxWindow*, void*) override
    {
        // This overload also has an output value, which is set even on refusal so that the caller
        // does not read something undefined.
        eChanged = CHANGEDSTATUS_NONE;
        return false;
    }
};
}

TEST_F(Save, RestoreThatCannotCheckOutTheOldEntryKeepsItAndDropsTheCopy)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    auto* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    tcEntry* pBread = pSection->GetEntry(1);
    const unsigned nID = pBread->GetID();
    // The new name tells the entry in memory from the copy in the file, which is still called
    // bread.
    pBread->SetLemmaSign(L"brioche");
    pBread->SetChanged(true, false);
    CSection* p = Section();
    ASSERT_NE(p, nullptr);
    p->SetSelectedEntry(nID, true);
    tcRefuseAll controller;
    // Entered for this document alone. The map holds a pointer to a local variable, so the entry
    // has to be erased before the test ends.
    g_CheckoutControllers[pDoc] = &controller;
    tPromptSetNoUserInteraction(true);
    p->LemmaRestore();
    g_CheckoutControllers.erase(pDoc);
    // The same object has to be there still, and not just some entry with the same ID.
    EXPECT_EQ(pSection->FindEntryByID(nID), pBread);
    EXPECT_EQ(std::wstring(pBread->GetLemmaSign()), L"brioche");
    int nWithID = 0;
    // Counted in the list itself, because a lookup by ID returns one entry and would hide a
    // leftover copy that has the same ID.
    for (int i = 0; i < pSection->GetNumEntries(); ++i)
        nWithID += pSection->GetEntry(i)->GetID() == nID ? 1 : 0;
    EXPECT_EQ(nWithID, 1);
    EXPECT_EQ(pSection->GetNumEntries(), 3);
}

TEST_F(Save, SaveAsToAnotherTypeNeedsTheExportPrivilege)
{
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcUserManager* pUsers = pDoc->GetUserManager();
    ASSERT_NE(pUsers, nullptr);
    tcUser* pUser = pUsers->AddUser(L"u", L"pw", L"U", L"", nullptr);
    pUsers->SetEnabled(true);
    // Makes the new user the current one directly, without a log-on dialog.
    pUsers->ForceLogon(pUser);
    // With privilege 400 gone, a copy in another format is refused, while the native copy below
    // still goes through.
    pUser->RemovePrivilege(400);
    const std::string sCopy = m_sDir + "/copy.importonly";
    EXPECT_FALSE(m_pFrame->SaveAs(kImportOnlyType, wxString::FromUTF8(sCopy).ToStdWstring()));
    // The log gives the reason, so a refusal for some other cause does not pass this test.
    EXPECT_NE(Log().find("SaveAs: Insufficient privileges to export"), std::string::npos) << Log();
    EXPECT_FALSE(wxFileName::FileExists(sCopy));
    // A native copy takes nothing out of the program.
    const std::string sNative = m_sDir + "/copy.wqtbase";
    EXPECT_TRUE(m_pFrame->SaveAs(g_KelvoniFileGUID, wxString::FromUTF8(sNative).ToStdWstring()));
    EXPECT_TRUE(wxFileName::FileExists(sNative));
    // User checks are switched off and the current user cleared, so TearDown closes the document
    // without the reduced rights set up here.
    pUsers->SetEnabled(false);
    pUsers->m_pUser = nullptr;
}

namespace
{
// The headwords of the first section of a native file.
std::vector<std::wstring> tFirstSectionHeadwords(const std::string& sPath)
{
    // Loads the file into a separate document, so the result shows what is on disk whatever the
    // frame holds. It is empty if the file has no dictionary or the first child is no section.
    tcDocument doc;
    doc.CreateDoc(L"");
    std::vector<std::wstring> a;
    qtest::LoadNativeFile(doc, sPath);
    if (doc.GetDictionary() && doc.GetDictionary()->GetNumChildren() > 0)
        if (auto* pSection = dynamic_cast<tcLanguage*>(doc.GetDictionary()->GetChild(0)))
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
                a.push_back(pSection->GetEntry(i)->GetLemmaSignL());
    // The headwords were copied into strings above, so they outlast the document deleted here.
    doc.DeleteDoc();
    return a;
}

// Puts the frame's process flag back whatever the test does.
struct tsProcessEndsWithFrame
{
    explicit tsProcessEndsWithFrame(bool b) { CFrameWindow::SetProcessEndsWithFrame(b); }
    // Sets false and not an earlier value, so two such guards must not be nested.
    ~tsProcessEndsWithFrame() { CFrameWindow::SetProcessEndsWithFrame(false); }
};
}

// Only the frame of a process that ends with it leaves the tree to the
// system (except under the address sanitizer, whose leak check needs it
// freed); the save the user asked for is written first either way.
TEST_F(Save, TheSaveAskedForAtTheLastCloseIsWrittenBeforeTheTreeIsLeftOrFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    const bool bLeaves = false;
#else
    const bool bLeaves = true;
#endif
    struct tsCase
    {
        const char* sName;
        bool bProcessEnds;
        bool bCloseFrame;
        bool bTreeLeft;
    };
    const tsCase aCases[] = {
        {"program's frame closes", true, true, bLeaves},
        {"program's document closes, frame stays", true, false, false},
        {"frame of a process that goes on closes", false, true, false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // A case that closes the frame leaves m_pFrame null, and the next one needs a new frame.
        if (!m_pFrame)
            OpenFrame();
        const std::string sPath = m_sDir + "/last-close.wqtbase";
        ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
        Open(sPath);
        tcDocument* pDoc = g_App.GetCurrentDoc();
        tcEntry* pBread = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0))->GetEntry(1);
        pBread->SetLemmaSign(L"brioche");
        pBread->SetChanged(true, false);
        pDoc->SetDirty();
        m_asMessages.clear();
        // All cases write to one log, so its length is noted here and only what follows is
        // searched for this case.
        const size_t nLogFrom = qtest::ReadFile(m_sLog).size();
        {
            // The guard lives just for this block, so the flag is set while the frame or document
            // closes and is false again before the checks.
            tsProcessEndsWithFrame ends(c.bProcessEnds);
            if (c.bCloseFrame)
            {
                // Passing false makes this a normal close that may be refused, as when a user
                // closes the window, so the question about saving is asked.
                m_pFrame->Close(false);
                // Idle time deletes the destroyed frame.
                qtest::PumpEvents(20);
                wxTheApp->ProcessIdle();
                ASSERT_EQ(tFrameWindow(), nullptr);
                // The frame is deleted; the null keeps TearDown and the next case from using the
                // old pointer.
                m_pFrame = nullptr;
            }
            else
                ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
        }
        EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
        // Asked, answered with the default (save), and saved.
        EXPECT_EQ(m_asMessages.size(), 1u);
        // Read before the file is loaded again below, which logs too.
        const std::string sLog = qtest::ReadFile(m_sLog).substr(nLogFrom);
        const std::vector<std::wstring> aHeadwords = tFirstSectionHeadwords(sPath);
        EXPECT_NE(std::find(aHeadwords.begin(), aHeadwords.end(), L"brioche"), aHeadwords.end());
        // The file is saved and unlocked before the document starts to close, so nothing that
        // happens to the tree can cost the user's changes.
        tExpectInOrder(sLog, {"Save:Saved:Unlock", "OnDocumentClosing", "Delete_Doc", "DEL:document"});
        // The two log lines exclude each other: the tree either goes with the process or is
        // destroyed node by node. Outside the address sanitizer only the first case, where the
        // process ends and the frame closes, expects the tree to be left.
        EXPECT_EQ(sLog.find("the node tree goes with the process") != std::string::npos, c.bTreeLeft) << sLog;
        EXPECT_EQ(sLog.find("tcDictionary::Destroy(") != std::string::npos, !c.bTreeLeft) << sLog;
    }
}

namespace
{
// The interchange importers registered beside the native type.
class SaveInterchange : public Save
{
protected:
    void SetUp() override
    {
        Save::SetUp();
        if (IsSkipped())
            return;
        Init_TMXImporter();
        Init_XLIFFImporter();
        Init_TBXImporter();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The open document may have an IO of one of the interchange types, so it is closed
            // while those importers are still registered.
            if (m_pFrame && g_App.GetCurrentDoc())
            {
                // A failed test can leave the document dirty; without a user the close puts no
                // question to the answerer.
                tPromptSetNoUserInteraction(true);
                m_pFrame->TryCloseCurrentDocument();
            }
            Done_TBXImporter();
            Done_XLIFFImporter();
            Done_TMXImporter();
        }
        Save::TearDown();
    }
    void OpenAs(const std::string& sPath, const wchar_t* sTag)
    {
        _tGUID type{};
        // Looks the type up by its tag, so the test needs no type IDs of the importers.
        ASSERT_TRUE(m_Registry.GetIOTypeFromTag(sTag, type));
        // The load's notes (missing fonts) are not this test's business.
        tPromptSetNoUserInteraction(true);
        m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), type, L"", L"", true);
        qtest::PumpEvents(5);
        // Switched back before the checks, so questions asked later in the test are recorded
        // again.
        tPromptSetNoUserInteraction(false);
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << Log();
        ASSERT_NE(g_App.GetCurrentIO(), nullptr);
        ASSERT_TRUE(tGUIDsEqual(g_App.GetCurrentIO()->GetDatasourceType(), type));
    }
    void Menu(int nID)
    {
        wxCommandEvent event(wxEVT_MENU, nID);
        wxPostEvent(m_pFrame, event);
        qtest::PumpEvents(20);
    }
    // Every file a directory holds, by name.
    static std::vector<std::string> Files(const std::string& sDir)
    {
        std::vector<std::string> a;
        wxArrayString as;
        wxDir::GetAllFiles(wxString::FromUTF8(sDir), &as, wxEmptyString, wxDIR_FILES);
        for (const wxString& f : as)
            a.push_back(wxFileName(f).GetFullName().utf8_string());
        // A directory gives its files in no fixed order, so they are sorted to be compared with a
        // written list.
        std::sort(a.begin(), a.end());
        return a;
    }
};

// Replaces the first text or attribute value holding sOld below p.
bool tReplaceValue(tcNode* p, const std::wstring& sOld, const std::wstring& sNew)
{
    // Searches depth first and in order. A child is looked at before what lies below it, and the
    // first hit ends the whole search; p itself is not examined.
    for (tcNode* c : p->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE)
        {
            auto* pText = static_cast<tcText*>(c);
            // The whole value has to match, so a longer text that only contains sOld is left
            // alone.
            if (pText->GetTextStr() == sOld)
            {
                pText->SetText(sNew.c_str());
                return true;
            }
            continue;
        }
        // A format may keep a term in an attribute instead of a text node, so the values are
        // compared too, in the form in which they are displayed.
        if (tcElement* pElement = c->GetElement())
            for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
                if (tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
                    pAttr && c->GetAttributeDisplayAsString(pAttr, L",") == sOld)
                {
                    c->SetAttributeS(pAttr, sNew.c_str());
                    return true;
                }
        if (tReplaceValue(c, sOld, sNew))
            return true;
    }
    return false;
}

// The three samples hold the same pair, "Good morning" and "Guten Morgen", so one edit and one set
// of checks fits every format.
const char* const kSmallTMX = R"(<?xml version="1.0" encoding="UTF-8"?>
<tmx version="1.4">
  <header creationtool="t" creationtoolversion="1" datatype="plaintext" segtype="sentence" adminlang="en"
          srclang="en" o-tmf="t"/>
  <body>
    <tu tuid="1">
      <tuv xml:lang="en"><seg>Good morning</seg></tuv>
      <tuv xml:lang="de"><seg>Guten Morgen</seg></tuv>
    </tu>
  </body>
</tmx>
)";
const char* const kSmallXLIFF = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="a.txt" source-language="en" target-language="de" datatype="plaintext">
    <body>
      <trans-unit id="1">
        <source>Good morning</source>
        <target>Guten Morgen</target>
      </trans-unit>
    </body>
  </file>
</xliff>
)";
const char* const kSmallTBX = R"(<?xml version="1.0" encoding="UTF-8"?>
<martif type="TBX" xml:lang="en">
  <martifHeader><fileDesc><sourceDesc><p>t</p></sourceDesc></fileDesc></martifHeader>
  <text>
    <body>
      <termEntry id="c1">
        <langSet xml:lang="en"><tig><term>Good morning</term></tig></langSet>
        <langSet xml:lang="de"><tig><term>Guten Morgen</term></tig></langSet>
      </termEntry>
    </body>
  </text>
</martif>
)";
} // namespace

TEST_F(SaveInterchange, SaveWritesTheOpenedFileBackInItsFormatAndTheTitleNamesIt)
{
    const struct
    {
        const char* sName;
        const char* sText;
        const wchar_t* sTag;
        const char* sRoot;
    } aCases[] = {
        {"memory.tmx", kSmallTMX, L"TMXImporter", "<tmx"},
        {"strings.xlf", kSmallXLIFF, L"XLIFFImporter", "<xliff"},
        {"terms.tbx", kSmallTBX, L"TBXImporter", "<martif"},
    };
    // A folder of its own, apart from the log and other files in m_sDir, so that the listing at
    // the end can show exactly what was written.
    const std::string sDocs = m_sDir + "/docs";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(sDocs)));
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sPath = sDocs + "/" + c.sName;
        qtest::WriteFile(sPath, c.sText);
        OpenAs(sPath, c.sTag);
        // An ASSERT that fails inside OpenAs ends only OpenAs, so the test has to stop here by
        // itself.
        if (HasFatalFailure())
            return;
        EXPECT_NE(m_pFrame->GetTitle().utf8_string().find(c.sName), std::string::npos)
            << m_pFrame->GetTitle().utf8_string();
        tcDocument* pDoc = g_App.GetCurrentDoc();
        ASSERT_TRUE(tReplaceValue(pDoc->GetDictionary(), L"Guten Morgen", L"Guten Tag"));
        pDoc->SetDirty();
        // The counter is set to zero for each format, so a chooser opened for one is not blamed on
        // the next.
        m_nFileQuestions = 0;
        Menu(26004);
        EXPECT_EQ(m_nFileQuestions, 0) << "Save asks for no file";
        EXPECT_FALSE(pDoc->IsDirty());
        const std::string sSaved = qtest::ReadFile(sPath);
        EXPECT_NE(sSaved.find(c.sRoot), std::string::npos) << sSaved;
        EXPECT_NE(sSaved.find("Guten Tag"), std::string::npos) << sSaved;
        // The old translation must be gone, not just joined by the new one, while the English text
        // checked next stays untouched.
        EXPECT_EQ(sSaved.find("Guten Morgen"), std::string::npos) << sSaved;
        EXPECT_NE(sSaved.find("Good morning"), std::string::npos) << sSaved;
        // The document has to keep the format it was opened in; a save that moved it to the native
        // type would change this.
        EXPECT_TRUE(tGUIDsEqual(g_App.GetCurrentIO()->GetDatasourceType(), [&] {
            _tGUID t{};
            m_Registry.GetIOTypeFromTag(c.sTag, t);
            return t;
        }()));
        EXPECT_NE(m_pFrame->GetTitle().utf8_string().find(c.sName), std::string::npos);
    }
    // Nothing but the opened files was written.
    EXPECT_EQ(Files(sDocs), (std::vector<std::string>{"memory.tmx", "strings.xlf", "terms.tbx"}));
}

TEST_F(SaveInterchange, SaveAsOffersTheOpenedFormatFirstUnderItsOwnName)
{
    const std::string sPath = m_sDir + "/strings.xlf";
    qtest::WriteFile(sPath, kSmallXLIFF);
    OpenAs(sPath, L"XLIFFImporter");
    if (HasFatalFailure())
        return;
    _tGUID xliff{};
    ASSERT_TRUE(m_Registry.GetIOTypeFromTag(L"XLIFFImporter", xliff));

    // The native Save As: the opened format leads the list, and a name
    // with its extension keeps the format.
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/copy.xliff").ToStdWstring();
    // The empty path makes SaveAs ask for a file, and the answerer supplies copy.xliff.
    ASSERT_TRUE(m_pFrame->SaveAs(g_KelvoniFileGUID, std::wstring()));
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // XLIFF filter comes first and not merely that it is present.
    EXPECT_EQ(m_LastFileRequest.sWildcard.rfind(L"XLIFF files (*.xlf;*.xliff)|", 0), 0u)
        << m_LastFileRequest.sWildcard;
    EXPECT_NE(m_LastFileRequest.sWildcard.find(L"*.wqtbase"), std::wstring::npos);
    EXPECT_EQ(m_LastFileRequest.sDefaultFile, L"strings.xlf");
    // The native type was asked for, yet the extension .xliff in the answer decided the format.
    EXPECT_TRUE(tGUIDsEqual(g_App.GetCurrentIO()->GetDatasourceType(), xliff));
    EXPECT_NE(qtest::ReadFile(m_sDir + "/copy.xliff").find("<xliff"), std::string::npos);
    EXPECT_NE(m_pFrame->GetTitle().utf8_string().find("copy.xliff"), std::string::npos);

    // A native name writes a native document, which the next Save keeps.
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/native.wqtbase").ToStdWstring();
    ASSERT_TRUE(m_pFrame->SaveAs(g_KelvoniFileGUID, std::wstring()));
    EXPECT_TRUE(tGUIDsEqual(g_App.GetCurrentIO()->GetDatasourceType(), g_KelvoniFileGUID));
    // Checks the content too, as a native name could still hide a file in the old format.
    EXPECT_EQ(qtest::ReadFile(m_sDir + "/native.wqtbase").find("<xliff"), std::string::npos);

    // The format's own Save As item asks with a save chooser of that format.
    m_sAnswerFile = wxString::FromUTF8(m_sDir + "/again.xlf").ToStdWstring();
    // The document is native by now, so this also shows that it can go back to the interchange
    // format.
    ASSERT_TRUE(m_pFrame->SaveAs(xliff, std::wstring()));
    EXPECT_EQ(m_LastFileRequest.eKind, tePromptFileKind::Save);
    EXPECT_EQ(m_LastFileRequest.sWildcard.rfind(L"XLIFF files", 0), 0u) << m_LastFileRequest.sWildcard;
    EXPECT_NE(qtest::ReadFile(m_sDir + "/again.xlf").find("<xliff"), std::string::npos);
}

namespace
{
const _tGUID kSaveAsODBCType = {{0x5A, 0x11, 0xE0, 0xDB, 0x4C, 0x1E, 0x4D, 0x2A, 0x9E, 0x21, 0x6B, 0x3C, 0x0D, 0x41,
                                  0x77, 0x02}};
}

// A Save As into a database that cannot be: the target is judged before
// any question, and the user gets one message saying what is wrong;
// nothing is made and the document keeps its source.
TEST_F(Save, SaveAsIntoAnUnusableDatabaseSaysWhyInOneMessage)
{
    m_Registry.RegisterIO(kSaveAsODBCType, 287, L"odbc", L"ODBC database", &tAllocateIO_ODBC,
                          &tSelectDatasource_ODBC);
    const std::string sPath = m_sDir + "/doc.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    Open(sPath);
    const std::string sMissing = m_sDir + "/no-such-folder/below";
    struct tsCase
    {
        const char* sWhat;
        // A target is a data source, a bar and a table prefix, so "|wq_" has an empty source and
        // the second case names a file in a folder that is missing.
        std::wstring sTarget;
        std::wstring sSaid;
    } aCases[] = {
        {"no data source before the prefix", L"|wq_", L"No data source was given."},
        {"a file in a folder that does not exist", wxString::FromUTF8(sMissing + "/terms.sqlite|wq_").ToStdWstring(),
         L"does not exist"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        m_asMessages.clear();
        m_nFileQuestions = 0;
        EXPECT_FALSE(m_pFrame->SaveAs(kSaveAsODBCType, c.sTarget));
        ASSERT_EQ(m_asMessages.size(), 1u) << "one message";
        // The one message has to carry the actual cause, along with the general text that the save
        // failed, checked on the next line.
        EXPECT_NE(m_asMessages[0].find(c.sSaid), std::wstring::npos) << wxString(m_asMessages[0]).utf8_string();
        EXPECT_NE(m_asMessages[0].find(tLocText("DOC_SAVE_AS_FAILED")), std::wstring::npos);
        EXPECT_EQ(m_asMessages[0].find(L"Username or Password"), std::wstring::npos) << "no log-on is blamed";
        EXPECT_EQ(m_nFileQuestions, 0);
        // The missing folder must not be created on the way to the failure.
        EXPECT_FALSE(wxFileName::DirExists(wxString::FromUTF8(sMissing)));
        ASSERT_NE(g_App.GetCurrentIO(), nullptr);
        EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), wxString::FromUTF8(sPath).ToStdWstring());
    }
}

namespace
{
// A native file that notes, at each write, whether the writing thread
// holds the document's write lock.
class CLockCheckingFile : public tcKelvoniFile
{
public:
    int Save(std::vector<tcEntry*>& aChanged) override
    {
        // Taken before the real write starts and on the thread that does the writing, because the
        // question is whether that very thread holds the lock.
        Note();
        return tcKelvoniFile::Save(aChanged);
    }
    int SaveAs(const wchar_t* sTarget, tcProgress* pProgress) override
    {
        Note();
        return tcKelvoniFile::SaveAs(sTarget, pProgress);
    }
    int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress) override
    {
        Note();
        return tcKelvoniFile::ExportDictionary(sTarget, options, pProgress);
    }
    void Note()
    {
        tcDocument* pDoc = GetDoc();
        // An IO without a document counts as not held, so such a write would fail the test instead
        // of passing unseen.
        const bool bHeld = pDoc && pDoc->GetReadersWriter()->m_pMutex->OwnedByThisThread();
        (bHeld ? s_nHeld : s_nNotHeld)++;
    }
    // Static because the registry creates the objects and the test never sees them, atomic because
    // writes may come from different threads. The counts are not reset between cases, so a case
    // compares with an earlier sum.
    static std::atomic<int> s_nHeld;
    static std::atomic<int> s_nNotHeld;
};
std::atomic<int> CLockCheckingFile::s_nHeld{0};
std::atomic<int> CLockCheckingFile::s_nNotHeld{0};

struct tcSoftAssertCounter : tcAssertHandler
{
    void Notify(const char*, int, const char* sCondition, const wchar_t*) override
    {
        // Counts only the assertions marked [Soft]; others pass through this handler without being
        // counted.
        if (sCondition && std::string(sCondition).find("[Soft]") != std::string::npos)
            ++nSoft;
    }
    std::atomic<int> nSoft{0};
};

// Registers the lock-checking file under the native type ID, so when the frame opens or saves a
// native document it works with that class without knowing it. Soft assertions are counted from
// the moment the frame is open.
class ServedSave : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_Registry.RegisterIO(g_KelvoniFileGUID, g_nKelvoniFileIOFlags, L"wqdict", L"Kelvoni document",
                              [] { return static_cast<tcIO*>(new CLockCheckingFile); }, nullptr);
        tPromptSetNoUserInteraction(true);
        g_Options.m_sBackupFolder = wxString::FromUTF8(m_sDir + "/Backups/").ToStdWstring();
        OpenFrame();
        tcErrorHandlers::RegisterAssertHandler(&m_Asserts);
    }
    void TearDown() override
    {
        const bool bSkipped = IsSkipped();
        // The handler is a member of this fixture, so it is taken off the list before the frame is
        // closed and the fixture goes.
        if (!bSkipped)
            tcErrorHandlers::UnregisterAssertHandler(&m_Asserts);
        tcRegistryFrameTest::TearDown();
        if (!bSkipped)
            g_Options.m_sBackupFolder.clear();
    }
    tcSoftAssertCounter m_Asserts;
};
} // namespace

// Client edits run on request threads under the document's write lock while
// the GUI thread saves: whichever way the save comes, it waits for the lock
// and writes holding it.
TEST_F(ServedSave, EverySaveWaitsForTheWriteLockWhileTwelveClientsEdit)
{
    const std::string sPath = m_sDir + "/served.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), g_KelvoniFileGUID, L"", L"", true);
    qtest::PumpEvents(5);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr) << Log();
    tcLanguage* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
    // All twelve clients change this one entry, so a write without the lock would meet an edit in
    // progress.
    tcEntry* pEntry = pSection->GetEntry(1);

    std::atomic<bool> bStop{false};
    std::atomic<long> nEdits{0};
    std::vector<std::thread> aClients;
    // From here until the threads are joined no ASSERT may be used: an early return would destroy
    // threads that are still running, which ends the program.
    for (int i = 0; i < 12; ++i)
        aClients.emplace_back([&, i] {
            while (!bStop)
            {
                {
                    // The inner block ends the lock before the second pause, which gives the other
                    // clients and the save a chance to get it.
                    tcReadersWriterWriteLock lock(pDoc->GetReadersWriter());
                    pEntry->SetLemmaSign((L"client " + std::to_wstring(i)).c_str());
                    pEntry->SetChanged(true, false);
                    pDoc->SetDirty();
                    // Waiting with the lock held makes it likely that a save arrives while a
                    // client is editing.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                ++nEdits;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    struct tsCase
    {
        const char* sName;
        std::function<void()> fSave;
    };
    const tsCase aCases[] = {
        {"queued save of an edit", [] { tServerQueueSave(); }},
        {"queued save of a deletion", [] { tServerQueueSave(true); }},
        {"save in place", [this] { m_pFrame->Save(); }},
        {"save as", [this, sPath] { m_pFrame->DoSaveAs(wxString::FromUTF8(sPath + ".copy.wqtbase").ToStdWstring()); }},
        // What a failed write of the store does before the program stops.
        {"automatic backup", [pDoc] { tWriteAutomaticBackup(pDoc); }},
    };
    for (const tsCase& c : aCases)
    {
        const int nBefore = CLockCheckingFile::s_nHeld + CLockCheckingFile::s_nNotHeld;
        for (int n = 0; n < 5; ++n)
        {
            // Repeated five times with events pumped in between, so that the saves fall at
            // different moments of the clients' edits.
            c.fSave();
            // What the program's idle handler does with the queued calls.
            tRunMainThreadCalls();
            qtest::PumpEvents(30);
        }
        // One write in the five rounds is enough. Without this check a case that wrote nothing
        // would pass the next one too.
        EXPECT_GE(CLockCheckingFile::s_nHeld + CLockCheckingFile::s_nNotHeld, nBefore + 1) << c.sName;
        EXPECT_EQ(CLockCheckingFile::s_nNotHeld, 0) << c.sName;
        EXPECT_EQ(m_Asserts.nSoft, 0) << c.sName;
    }
    bStop = true;
    // The clients use locals of this test by reference and must have ended before those go, and
    // also before the final save, which expects a document nobody is changing.
    for (std::thread& t : aClients)
        t.join();
    EXPECT_GT(nEdits, 0);
    // The last edit after the last save keeps the document marked; a save
    // with no one editing cleans it.
    EXPECT_TRUE(m_pFrame->Save());
    EXPECT_FALSE(pDoc->IsDirty());
    EXPECT_EQ(std::string::npos, Log().find("document already locked")) << Log();
}
