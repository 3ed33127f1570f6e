// A dialog that needs the user while a progress window is up stands over
// that window: it is its transient window, shown above it, and a progress
// dialog's elapsed time goes on meanwhile. Checked as the X server stacks
// the windows, without a window manager and under one.
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "gui/vkLibWindows.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "languages/vkSortTable.h"
#include "services/vkMessageBox.h"
#include "users/vkDlgLogon.h"
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestProcess.h"
#include "vkUnderWindowManager.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/busyinfo.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/frame.h>
#include <wx/minifram.h>
// The toolkit header defines the styles the generic one relies on.
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The X window of a shown top-level window, through GTK and GDK as loaded
// by the toolkit; 0 when there is none.
unsigned long tFrontXWindowOf(wxWindow* pWindow)
{
    using tfWidgetWindow = void* (*)(void*);
    using tfXid = unsigned long (*)(void*);
    // The functions are looked up among the libraries already loaded, once per run, so the test
    // needs no GTK headers or link flags of its own. Where the toolkit does not run on GTK and X11
    // a lookup gives null and the result is 0.
    static const auto fWindow = reinterpret_cast<tfWidgetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto fXid = reinterpret_cast<tfXid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!fWindow || !fXid || !pWindow || !pWindow->GetHandle())
        return 0;
    // GTK has no GDK window for a widget that is not realized yet, so a window asked for too early
    // also gives 0.
    void* pGdk = fWindow(pWindow->GetHandle());
    return pGdk ? fXid(pGdk) : 0;
}

// Runs a shell command and returns what it wrote to its standard output. A command that cannot be
// started or fails silently gives an empty string, which the callers read as "nothing found".
std::string tFrontRunCommand(const std::string& sCommand)
{
    std::string sOut;
    if (FILE* p = ::popen(sCommand.c_str(), "r"))
    {
        char a[4096];
        // The count from fread is what gets appended, since the buffer is not terminated; 0 ends
        // the loop at the end of the output.
        for (size_t n; (n = std::fread(a, 1, sizeof a, p)) > 0;)
            sOut.append(a, n);
        ::pclose(p);
    }
    return sOut;
}

// The windows on the display's root, lowest first, as the X server stacks
// them.
std::vector<unsigned long> tFrontStacking()
{
    std::vector<unsigned long> a;
    std::istringstream in(tFrontRunCommand("xwininfo -root -children 2>/dev/null"));
    // Child lines are indented and start with the id; the indented "Root window id" and "Parent
    // window id" lines start with a word and do not match.
    const std::regex child("^\\s+(0x[0-9a-f]+) ");
    std::vector<unsigned long> aTopFirst;
    for (std::string sLine; std::getline(in, sLine);)
    {
        std::smatch m;
        if (std::regex_search(sLine, m, child))
            aTopFirst.push_back(std::stoul(m[1], nullptr, 16));
    }
    // xwininfo lists the topmost child first.
    a.assign(aTopFirst.rbegin(), aTopFirst.rend());
    // Reversed, so that a larger index means higher on the screen: a listing of C, B, A becomes A,
    // B, C, and C has index 2.
    return a;
}

// Finds the id only if the window is itself a child of the root, which holds without a window
// manager. Under one the client window sits inside a frame and this gives -1; tFrontStackIndexOf
// is for that case.
int tFrontStackIndex(const std::vector<unsigned long>& a, unsigned long n)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == n)
            return static_cast<int>(i);
    return -1;
}

// The child of the root that holds the X window: the window itself without
// a window manager, its frame under one.
unsigned long tFrontTopOf(unsigned long nWindow)
{
    static const std::regex root("Root window id: (0x[0-9a-f]+)");
    static const std::regex parent("Parent window id: (0x[0-9a-f]+)");
    // Climbs one parent per turn until the parent is the root. The limit of 16 levels keeps an
    // unexpected window tree from running on with a new process for each step.
    for (int nDepth = 0; nWindow && nDepth < 16; ++nDepth)
    {
        char sId[32];
        std::snprintf(sId, sizeof sId, "0x%lx", nWindow);
        const std::string s = tFrontRunCommand(std::string("xwininfo -children -id ") + sId + " 2>/dev/null");
        std::smatch mRoot, mParent;
        // No usable answer, for instance because the window was closed meanwhile: 0, which matches
        // no entry of a stacking list.
        if (!std::regex_search(s, mRoot, root) || !std::regex_search(s, mParent, parent))
            return 0;
        if (mParent[1] == mRoot[1])
            return nWindow;
        nWindow = std::stoul(mParent[1], nullptr, 16);
    }
    return 0;
}

// Where the window stands among the root's children, lowest first.
int tFrontStackIndexOf(const std::vector<unsigned long>& a, unsigned long nWindow)
{
    // The stacking list holds frames, not the client windows inside them, so the search is for the
    // ancestor directly under the root. If that is not found the result is -1.
    const unsigned long nTop = tFrontTopOf(nWindow);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] == nTop)
            return static_cast<int>(i);
    return -1;
}

// Ends a modal dialog as its own button would: the toolkit's native
// dialogs run a loop of their own that only a response ends.
void tFrontEndDialog(wxDialog* pDialog)
{
    // These three base classes cover the message box, the file chooser and the folder chooser;
    // other dialogs run the toolkit's own modal loop and are ended with EndModal.
    const bool bNative = dynamic_cast<wxMessageDialogBase*>(pDialog) || dynamic_cast<wxFileDialogBase*>(pDialog) ||
                         dynamic_cast<wxDirDialogBase*>(pDialog);
    using tfResponse = void (*)(void*, int);
    static const auto fResponse = reinterpret_cast<tfResponse>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    // If the GTK function or the widget is missing, a native dialog takes the EndModal path too.
    if (bNative && fResponse && pDialog->GetHandle())
        fResponse(pDialog->GetHandle(), -6 /* cancel */);
    else
        pDialog->EndModal(wxID_CANCEL);
}

// The window that WM_TRANSIENT_FOR of the X window names, or 0.
unsigned long tFrontTransientFor(unsigned long nWindow)
{
    char sId[32];
    std::snprintf(sId, sizeof sId, "0x%lx", nWindow);
    // xprop prints the owner as "window id # 0x..." when the property is set. Without the property
    // the pattern finds nothing and the result is 0.
    const std::string s = tFrontRunCommand(std::string("xprop -id ") + sId + " WM_TRANSIENT_FOR 2>/dev/null");
    std::smatch m;
    static const std::regex id("window id # (0x[0-9a-f]+)");
    return std::regex_search(s, m, id) ? std::stoul(m[1], nullptr, 16) : 0;
}

// The progress dialog's time labels ("0:00:03").
std::vector<wxString> tFrontTimeLabels(wxWindow* pDialog)
{
    std::vector<wxString> a;
    // The whole label must be a time, so captions next to the times are left out. The order is
    // that of the dialog's children, and the tests take the first entry as the elapsed time.
    static const std::regex time("^[0-9]+:[0-9]{2}:[0-9]{2}$");
    for (wxWindow* pChild : pDialog->GetChildren())
        if (auto* pText = dynamic_cast<wxStaticText*>(pChild))
            if (std::regex_match(pText->GetLabel().ToStdString(), time))
                a.push_back(pText->GetLabel());
    return a;
}

// What the timer read while the dialog was up, kept for the checks after it has closed, when its X
// window can no longer be asked. 0 and -1 mean not found; of two stack positions the larger is the
// higher window.
struct tsFrontSeen
{
    bool bShown = false;
    unsigned long nTransientFor = 0;
    int nDialogAt = -1;
    int nProgressAt = -1;
    std::vector<wxString> asTimes;
};

// Needs a display and the X tools, else the tests are skipped. The tests install a dialog driver,
// a callback that gets each dialog the prompts show, and answer the dialogs from there.
class DialogsToTheFront : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        if (tFrontRunCommand("command -v xwininfo xprop").empty())
            GTEST_SKIP() << "xwininfo and xprop are needed";
    }
    // The drivers refer to local variables of a test, so one left installed after the test has
    // returned would work on dead references at the next dialog.
    void TearDown() override { tPromptSetDialogDriver(nullptr); }
};
}

// Only a progress dialog or the toolkit's busy note counts as the work's
// window: a main window kept on top and a popup that stays on top do not,
// or every dialog would be lifted above all other programs' windows.
TEST_F(DialogsToTheFront, WindowsThatOnlyStayOnTopAreNoWorkWindows)
{
    // Both windows carry the stay-on-top style, so that style alone must not be enough for
    // tProgressWindowOnTop to choose them.
    auto* pMain = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(400, 300),
                              wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
    auto* pPopup = new wxMiniFrame(nullptr, wxID_ANY, "Popup", wxDefaultPosition, wxSize(200, 100),
                                   wxCAPTION | wxCLOSE_BOX | wxSTAY_ON_TOP);
    // The application object is shared by the tests of the process. Its top window is remembered
    // here and put back before the frame made here is destroyed.
    wxWindow* pTopBefore = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(pMain);
    pMain->Show();
    pPopup->Show();
    qtest::PumpEvents(50);
    // The check without a note has to come first: it shows that the window found below is there
    // because of the note.
    EXPECT_EQ(tProgressWindowOnTop(), nullptr);
    {
        // The note is up as long as this object lives, so the inner block ends it before the
        // windows are taken down.
        wxBusyInfo note(wxString(L"Saving document, please wait ..."));
        wxWindow* pNote = tProgressWindowOnTop();
        ASSERT_NE(pNote, nullptr);
        EXPECT_NE(pNote, pMain);
        EXPECT_NE(pNote, pPopup);
    }
    qtest::PumpEvents(50);
    wxTheApp->SetTopWindow(pTopBefore);
    pPopup->Destroy();
    pMain->Destroy();
    // Destroy only marks a top-level window for deletion; the event loop carries it out, so it is
    // turned once more before the test ends.
    qtest::PumpEvents(50);
}

// Asking blocks until the dialog is closed, so the looking is done from inside: the driver gets
// the dialog, starts a timer, and the timer fires in the dialog's own loop, reads the stacking and
// ends the dialog. Only then does the asking call return and the checks run.
TEST_F(DialogsToTheFront, ADialogAskedDuringAnOperationStandsOverItsProgressDialog)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(600, 400));
    pFrame->Show();
    qtest::PumpEvents(200);
    struct
    {
        const char* sCase;
        std::function<void()> fAsk;
    } aCases[] = {
        {"the program's message box", [] { tMessageBox(L"Someone is logged on already", L"Log-on", wxICON_EXCLAMATION); }},
        {"the library's message box",
         [] { tPromptMessageBox(L"The data source cannot be written", L"Error", wxOK | wxICON_ERROR, wxOK); }},
        {"the log-on dialog",
         [] {
             std::wstring sUser, sPassword;
             GetUserNameAndPassword(nullptr, sUser, sPassword, L"Administrator password");
         }},
        // A dialog of other code, made with the main window as its parent.
        {"an options dialog over the main window",
         [pFrame] {
             wxDialog dlg(pFrame, wxID_ANY, "Import options", wxDefaultPosition, wxSize(300, 200));
             dlg.ShowModal();
         }},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        // A new progress dialog for each kind of question, so the elapsed time starts at zero in
        // each round.
        tcProgressDialog progress;
        progress.Init(L"Saving document, please wait ...", L"Saving", 100, 227);
        wxGenericProgressDialog* pProgress = progress.GetDialog();
        ASSERT_NE(pProgress, nullptr);
        progress.Update(10, L"Saving");
        qtest::PumpEvents(200);

        tsFrontSeen seen;
        std::unique_ptr<wxTimer> pLook;
        // The progress dialog itself is passed over, and so is any dialog after the first: the
        // readings of one round belong to one dialog.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (pDialog == pProgress || seen.bShown)
                return;
            seen.bShown = true;
            // Read once the dialog has waited over two seconds.
            pLook = std::make_unique<wxTimer>();
            // The dialog's pointer is captured by value because the driver's parameter is gone
            // when the timer fires; the other captures are locals that live until the asking call
            // has returned.
            pLook->Bind(wxEVT_TIMER, [&, pDialog](wxTimerEvent&) {
                seen.nTransientFor = tFrontTransientFor(tFrontXWindowOf(pDialog));
                const std::vector<unsigned long> aStack = tFrontStacking();
                // The plain search is enough here, since without a window manager both windows are
                // children of the root.
                seen.nDialogAt = tFrontStackIndex(aStack, tFrontXWindowOf(pDialog));
                seen.nProgressAt = tFrontStackIndex(aStack, tFrontXWindowOf(pProgress));
                seen.asTimes = tFrontTimeLabels(pProgress);
                // Pictures are taken only when the variable is set; it gives the start of the file
                // name, and the row's index follows, such as "-0.png" for the first.
                if (const char* sShot = std::getenv("QUARN_DIALOG_FRONT_SHOT"))
                    qtest::SaveScreenshot((std::string(sShot) + "-" + std::to_string(&c - aCases) + ".png").c_str());
                // Comes last, because the readings above need both windows still on the screen.
                tFrontEndDialog(pDialog);
            });
            // Long enough that a clock which keeps running has left 0:00:00 by the time the labels
            // are read, even though it shows whole seconds.
            pLook->StartOnce(2600);
        });
        c.fAsk();
        tPromptSetDialogDriver(nullptr);
        ASSERT_TRUE(seen.bShown);
        EXPECT_EQ(seen.nTransientFor, tFrontXWindowOf(pProgress)) << "transient for the progress dialog";
        // Checked before the comparison: with a progress window that was not found, at -1, a
        // dialog at 0 would pass as being above it.
        ASSERT_GE(seen.nProgressAt, 0);
        EXPECT_GT(seen.nDialogAt, seen.nProgressAt) << "shown above the progress dialog";
        ASSERT_FALSE(seen.asTimes.empty());
        EXPECT_NE(seen.asTimes[0], "0:00:00") << "the elapsed time stood still";
        progress.Done();
        qtest::PumpEvents(100);
    }
    pFrame->Destroy();
    qtest::PumpEvents(100);
}

// The log window is not modal: the warning call returns at once, so this test needs neither driver
// nor timer and reads the stacking after a few turns of the event loop.
TEST_F(DialogsToTheFront, TheLogWindowStandsOverTheWindowItsWarningInterrupts)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(600, 400));
    pFrame->Show();
    wxWindow* pTopBefore = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(pFrame);
    qtest::PumpEvents(200);
    for (const bool bDuringProgress : {false, true})
    {
        SCOPED_TRACE(bDuringProgress ? "while a document opens" : "over the main window");
        // Made in both rounds but started only in the second. Done() is called in both, so it also
        // runs on a dialog that was never started.
        tcProgressDialog progress;
        // The window the log has to stand over: the main window at first, the progress dialog once
        // there is one.
        wxWindow* pOver = pFrame;
        if (bDuringProgress)
        {
            progress.Init(L"Opening document", L"Reading", 100, 227);
            ASSERT_NE(progress.GetDialog(), nullptr);
            pOver = progress.GetDialog();
            qtest::PumpEvents(200);
        }
        vkLogVisibleWarning(L"The unsaved changes of your previous session were restored");
        qtest::PumpEvents(300);
        wxFrame* pLog = vkLogWindowFrame();
        ASSERT_NE(pLog, nullptr);
        EXPECT_TRUE(pLog->IsShown());
        EXPECT_EQ(tFrontTransientFor(tFrontXWindowOf(pLog)), tFrontXWindowOf(pOver));
        const std::vector<unsigned long> aStack = tFrontStacking();
        EXPECT_GT(tFrontStackIndex(aStack, tFrontXWindowOf(pLog)), tFrontStackIndex(aStack, tFrontXWindowOf(pOver)));
        // Hidden between the rounds, so that the second round's check of IsShown speaks for the
        // second warning and not for the first.
        pLog->Hide();
        progress.Done();
        qtest::PumpEvents(100);
    }
    wxTheApp->SetTopWindow(pTopBefore);
    pFrame->Destroy();
    qtest::PumpEvents(100);
}

namespace
{
// The same under a window manager, which stacks the windows itself and
// keeps a busy note above every window of its layer.
class DialogsToTheFrontUnderAWindowManager : public qtest::tcUnderWindowManager<DialogsToTheFront>
{
};
} // namespace

// Runs three kinds of dialog over two kinds of progress window, six rounds in all. The readings
// work as in the test without a window manager, except that positions are compared by the frames
// the window manager puts around the windows.
TEST_F(DialogsToTheFrontUnderAWindowManager, EveryKindOfDialogStandsOverEachKindOfProgressWindow)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(600, 400));
    pFrame->Show();
    wxWindow* pTopBefore = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(pFrame);
    qtest::PumpEvents(300);
    const struct
    {
        const char* sCase;
        std::function<void()> fAsk;
    } aDialogs[] = {
        {"the library's message box",
         [] { tPromptMessageBox(L"The data source cannot be written", L"Error", wxOK | wxICON_ERROR, wxOK); }},
        {"the program's message box",
         [] { tMessageBox(L"The document was loaded, with these warnings", L"Error", wxICON_ERROR); }},
        {"the file chooser",
         [] {
             // The chosen path is of no interest: the timer cancels the chooser, and only where it
             // stood is checked.
             tsPromptFileRequest request;
             request.eKind = tePromptFileKind::Save;
             request.sTitle = L"Save as";
             std::vector<std::wstring> aPaths;
             tPromptAskFile(request, aPaths);
         }},
    };
    // Counts across the rounds, so the pictures of a later round do not overwrite those of an
    // earlier one.
    int nShot = 0;
    for (const bool bBusyNote : {false, true})
        for (const auto& d : aDialogs)
        {
            SCOPED_TRACE(std::string(d.sCase) + (bBusyNote ? " over a busy note" : " over a progress dialog"));
            // Only one of the two is brought up in a round; the other stays unused, and ending it
            // at the bottom of the loop has nothing to close.
            tcProgressDialog progress;
            std::unique_ptr<wxBusyInfo> pNote;
            wxWindow* pOver = nullptr;
            if (bBusyNote)
            {
                pNote = std::make_unique<wxBusyInfo>(wxString(L"Saving document, please wait ..."));
                // wxBusyInfo does not hand out its window, so the note is found with the same
                // function the other test checks.
                pOver = tProgressWindowOnTop();
            }
            else
            {
                progress.Init(L"Opening document", L"Loading ...", 100, 227);
                progress.Update(10, L"Loading ...");
                pOver = progress.GetDialog();
            }
            ASSERT_NE(pOver, nullptr);
            qtest::PumpEvents(300);

            bool bShown = false;
            unsigned long nTransientFor = 0;
            int nDialogAt = -1, nOverAt = -1;
            std::vector<wxString> asTimes;
            std::unique_ptr<wxTimer> pLook;
            tPromptSetDialogDriver([&](wxDialog* pDialog) {
                // Only the first dialog other than the progress window is measured.
                if (pDialog == pOver || bShown)
                    return;
                bShown = true;
                pLook = std::make_unique<wxTimer>();
                pLook->Bind(wxEVT_TIMER, [&, pDialog](wxTimerEvent&) {
                    const unsigned long nDialog = tFrontXWindowOf(pDialog);
                    nTransientFor = tFrontTransientFor(nDialog);
                    // One listing serves both positions, so they come from the same moment and can
                    // be compared.
                    const std::vector<unsigned long> aStack = tFrontStacking();
                    nDialogAt = tFrontStackIndexOf(aStack, nDialog);
                    nOverAt = tFrontStackIndexOf(aStack, tFrontXWindowOf(pOver));
                    // A busy note shows no times, so there is nothing to read from it and the
                    // check of the labels below is left out as well.
                    if (!bBusyNote)
                        asTimes = tFrontTimeLabels(pOver);
                    if (const char* sShot = std::getenv("QUARN_DIALOG_FRONT_SHOT"))
                        qtest::SaveScreenshot((std::string(sShot) + "-wm-" + std::to_string(nShot++) + ".png").c_str());
                    tFrontEndDialog(pDialog);
                });
                pLook->StartOnce(2200);
            });
            d.fAsk();
            tPromptSetDialogDriver(nullptr);
            ASSERT_TRUE(bShown);
            EXPECT_EQ(nTransientFor, tFrontXWindowOf(pOver)) << "transient for the progress window";
            // A missing progress window would have position -1 and let the comparison after it
            // pass for any dialog that was found.
            ASSERT_GE(nOverAt, 0);
            EXPECT_GT(nDialogAt, nOverAt) << "shown above the progress window";
            if (!bBusyNote)
            {
                ASSERT_FALSE(asTimes.empty());
                EXPECT_NE(asTimes[0], "0:00:00") << "the elapsed time stood still";
            }
            // The note or progress dialog is taken down and the events are run before the next
            // round, which otherwise could find the old window still on top.
            pNote.reset();
            progress.Done();
            qtest::PumpEvents(200);
        }
    wxTheApp->SetTopWindow(pTopBefore);
    pFrame->Destroy();
    qtest::PumpEvents(100);
}

// A question asked while a modal dialog is up is that dialog's: given the
// main window, the window manager may keep it under the dialog.
TEST_F(DialogsToTheFrontUnderAWindowManager, AMessageAskedFromAModalDialogStandsOverThatDialog)
{
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(600, 400));
    pFrame->Show();
    wxWindow* pTopBefore = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(pFrame);
    qtest::PumpEvents(300);
    wxDialog options(pFrame, wxID_ANY, "Import options", wxDefaultPosition, wxSize(400, 300));
    wxWindow* pBoxParent = nullptr;
    unsigned long nTransientFor = 0;
    int nAnswer = 0;
    // One timer each: the box's loop runs inside the options' timer.
    wxTimer ask, look;
    // The driver is called twice: first for the options dialog, where it arranges the question,
    // then for the message box, where it arranges the look. The options dialog is told apart by
    // its address.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (pDialog == &options)
        {
            // Fires inside the options dialog's loop. The message box then runs a loop of its own
            // within this handler, and only after the box is closed does the handler go on to end
            // the options dialog.
            ask.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                nAnswer = tPromptMessageBox(L"Use the value?", L"Import options", wxYES_NO | wxICON_QUESTION, wxNO);
                options.EndModal(wxID_OK);
            });
            ask.StartOnce(500);
            return;
        }
        look.Bind(wxEVT_TIMER, [&, pDialog](wxTimerEvent&) {
            // Read while the box is still open; after it is ended, the pointer may no longer be
            // used.
            pBoxParent = pDialog->GetParent();
            nTransientFor = tFrontTransientFor(tFrontXWindowOf(pDialog));
            tFrontEndDialog(pDialog);
        });
        look.StartOnce(1500);
    });
    // Returns only after both timers have done their work, so the values checked below are
    // complete.
    options.ShowModal();
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(pBoxParent, &options);
    EXPECT_EQ(nTransientFor, tFrontXWindowOf(&options)) << "transient for the modal dialog";
    // The box is cancelled, not answered. What exactly that gives is left open; it must just never
    // count as consent.
    EXPECT_NE(nAnswer, wxYES) << "closed, not answered Yes";
    wxTheApp->SetTopWindow(pTopBefore);
    pFrame->Destroy();
    qtest::PumpEvents(100);
}

// The choosers are the prompts' too: asked from a modal dialog each stands
// over that dialog, else over the main window. Without a parent the window
// manager may open one anywhere, even under the dialog that asked for it.
TEST_F(DialogsToTheFrontUnderAWindowManager, EveryChooserStandsOverTheModalDialogItIsAskedFromElseTheMainWindow)
{
    qtest::LoadEnglishCatalogueOnce();
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Main window", wxDefaultPosition, wxSize(600, 400));
    pFrame->Show();
    wxWindow* pTopBefore = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(pFrame);
    qtest::PumpEvents(300);
    // Makes the asking function for one kind of chooser. The kind is captured by value, because
    // the returned function is called long after this one has ended.
    const auto fFile = [](tePromptFileKind eKind)
    {
        return [eKind]
        {
            tsPromptFileRequest request;
            request.eKind = eKind;
            request.sTitle = L"Choose";
            std::vector<std::wstring> aPaths;
            tShowFileDialog(request, aPaths);
        };
    };
    const struct
    {
        const char* sCase;
        std::function<void()> fAsk;
    } aChoosers[] = {
        {"the file chooser", fFile(tePromptFileKind::Open)},
        {"the chooser of several files", fFile(tePromptFileKind::OpenMulti)},
        {"the save chooser", fFile(tePromptFileKind::Save)},
        {"the folder chooser", fFile(tePromptFileKind::Folder)},
        {"the choice among texts", [] { tShowSelectItemDialog({"first", "second"}); }},
        {"the sort table's editor",
         []
         {
             // Edits a table of its own, which is thrown away once the editor is closed.
             tcSortTable sort;
             tEditSortTable(sort);
         }},
    };
    // Six choosers, first asked from a modal dialog and then from the main window. The same checks
    // serve both; only the expected owner differs.
    for (const bool bFromDialog : {true, false})
        for (const auto& c : aChoosers)
        {
            SCOPED_TRACE(std::string(c.sCase) +
                         (bFromDialog ? " asked from a modal dialog" : " asked from the main window"));
            // Exists in both halves but is shown only in the first. In the second it is a hidden
            // dialog, which must not be picked as the chooser's parent.
            wxDialog options(pFrame, wxID_ANY, "Import options", wxDefaultPosition, wxSize(400, 300));
            wxWindow* const pOver = bFromDialog ? static_cast<wxWindow*>(&options) : pFrame;
            bool bShown = false;
            wxWindow* pParent = nullptr;
            unsigned long nTransientFor = 0;
            int nLooks = 0;
            // One timer each: the chooser's loop runs inside the options' timer.
            wxTimer ask, look;
            tPromptSetDialogDriver([&](wxDialog* pDialog) {
                if (pDialog == &options)
                {
                    // Used only in the first half: the chooser is opened from within the options
                    // dialog's loop, and the options dialog is ended once the chooser has closed.
                    ask.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                        c.fAsk();
                        options.EndModal(wxID_OK);
                    });
                    ask.StartOnce(300);
                    return;
                }
                // A chooser that brings up a further dialog does not restart the look, which
                // belongs to the first one.
                if (bShown)
                    return;
                bShown = true;
                // Read once the window is mapped and its owner set; given
                // up after a few seconds.
                look.Bind(wxEVT_TIMER, [&, pDialog](wxTimerEvent&) {
                    pParent = pDialog->GetParent();
                    nTransientFor = tFrontTransientFor(tFrontXWindowOf(pDialog));
                    // Looks every 100 ms, at most 30 times, so about three seconds. It stops early
                    // once the owner is the expected one; 0 is excluded because two windows that
                    // both cannot be resolved would look equal. If time runs out the last reading
                    // stays, and the checks below report it.
                    if ((nTransientFor != 0 && nTransientFor == tFrontXWindowOf(pOver)) || ++nLooks >= 30)
                    {
                        // This timer repeats, so it is stopped before the dialog ends; another
                        // turn would use a dialog that is already gone.
                        look.Stop();
                        tFrontEndDialog(pDialog);
                    }
                });
                look.Start(100);
            });
            // In the first half showing the options dialog sets everything going through the
            // driver. In the second the chooser is asked for directly, and it is the first dialog
            // the driver sees.
            if (bFromDialog)
                options.ShowModal();
            else
                c.fAsk();
            tPromptSetDialogDriver(nullptr);
            // The timer's handler refers to variables of this round, so it must not be running
            // when they go out of scope.
            look.Stop();
            ASSERT_TRUE(bShown);
            EXPECT_EQ(pParent, pOver) << "its parent";
            // Without this, a missing owner and an expected window without an X id, both 0, would
            // pass the comparison that follows.
            EXPECT_NE(nTransientFor, 0u);
            EXPECT_EQ(nTransientFor, tFrontXWindowOf(pOver)) << "transient for it";
            qtest::PumpEvents(50);
        }
    wxTheApp->SetTopWindow(pTopBefore);
    pFrame->Destroy();
    qtest::PumpEvents(100);
}

namespace
{
// The program's own operations under a window manager: every message they
// show while their progress window is up stands above that window.
class DialogsOverTheProgramsWork : public qtest::tcUnderWindowManager<tcRegistryFrameTest>
{
protected:
    void SetUp() override
    {
        tcUnderWindowManager::SetUp();
        // A skip inside the base class's SetUp only leaves that function, so control comes back
        // here and has to be stopped before a frame is opened without a display.
        if (!Ready())
            return;
        if (tFrontRunCommand("command -v xwininfo xprop").empty())
            GTEST_SKIP() << "xwininfo and xprop are needed";
        // The file type is put into the registry before the frame is opened; the cases load and
        // save through its id.
        tRegisterKelvoniFile(&m_Registry, nullptr);
        // The messages have to appear as real dialogs here, since the driver and the stacking
        // checks work on their windows.
        tPromptSetNoUserInteraction(false);
        OpenFrame();
    }
    void TearDown() override
    {
        // The driver goes first, so that a dialog shown while the frame is taken down does not
        // reach a callback of the finished test.
        tPromptSetDialogDriver(nullptr);
        tcUnderWindowManager::TearDown();
    }
};

// One message an operation showed. The two positions are filled in only if a progress window was
// up at that moment; otherwise they stay at -1 and bOverProgress is false.
struct tsMessageSeen
{
    wxString sText;
    bool bOverProgress = false;
    int nDialogAt = -1;
    int nProgressAt = -1;
};
} // namespace

TEST_F(DialogsOverTheProgramsWork, TheMessagesOfOpeningAndSavingStandOverTheirProgressWindows)
{
    const std::string sGarbage = m_sDir + "/damaged.wqtbase";
    // Four thousand times the same letter: a file that exists and can be read but holds no
    // document, so that the loading itself has to fail.
    qtest::WriteFile(sGarbage, std::string(4000, 'x'));
    const std::string sGood = m_sDir + "/good.wqtbase";
    ASSERT_TRUE(qshell::tWriteDocument(sGood, qshell::tSections(1)));
    const struct
    {
        const char* sCase;
        std::function<void()> fRun;
        // Whether the operation shows its message while its progress
        // window is still up.
        bool bDuringProgress;
    } aCases[] = {
        {"a file that cannot be opened",
         [&] { m_pFrame->LoadDatasource(wxString::FromUTF8(sGarbage).wc_str(), g_KelvoniFileGUID, L"", L"", false); },
         true},
        {"Save As into a folder that does not exist",
         [&] {
             m_pFrame->LoadDatasource(wxString::FromUTF8(sGood).wc_str(), g_KelvoniFileGUID, L"", L"", false);
             // A failed assertion here leaves only this lambda, not the test; it keeps SaveAs from
             // running without a document.
             ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
             m_pFrame->SaveAs(g_KelvoniFileGUID,
                              wxString::FromUTF8(m_sDir + "/no such folder/copy.wqtbase").ToStdWstring());
         },
         false},
    };
    int nShot = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        std::vector<tsMessageSeen> aSeen;
        std::unique_ptr<wxTimer> pLook;
        // Unlike the other drivers this one takes every dialog except a progress dialog, because
        // one operation may show several messages in a row. They are modal, so the timer of one
        // has fired before the next replaces it.
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (dynamic_cast<wxGenericProgressDialog*>(pDialog))
                return;
            pLook = std::make_unique<wxTimer>();
            pLook->Bind(wxEVT_TIMER, [&, pDialog](wxTimerEvent&) {
                tsMessageSeen seen;
                seen.sText = pDialog->GetTitle();
                // The message text is added for message boxes so that a failure says which message
                // was hidden; other dialogs are named by their title alone.
                if (auto* pMessage = dynamic_cast<wxMessageDialogBase*>(pDialog))
                    seen.sText += ": " + pMessage->GetMessage();
                // Whether a progress window is still up is asked at the moment of the look, as the
                // operation may have closed it before showing its message.
                if (wxWindow* pOver = tProgressWindowOnTop())
                {
                    seen.bOverProgress = true;
                    const std::vector<unsigned long> aStack = tFrontStacking();
                    seen.nDialogAt = tFrontStackIndexOf(aStack, tFrontXWindowOf(pDialog));
                    seen.nProgressAt = tFrontStackIndexOf(aStack, tFrontXWindowOf(pOver));
                }
                if (const char* sShot = std::getenv("QUARN_DIALOG_FRONT_SHOT"))
                    qtest::SaveScreenshot((std::string(sShot) + "-work-" + std::to_string(nShot++) + ".png").c_str());
                aSeen.push_back(seen);
                tFrontEndDialog(pDialog);
            });
            pLook->StartOnce(1500);
        });
        c.fRun();
        tPromptSetDialogDriver(nullptr);
        qtest::PumpEvents(200);
        // An operation that failed without telling the user would leave nothing to check, and the
        // loop below would pass on an empty list.
        ASSERT_FALSE(aSeen.empty()) << "no message was shown";
        int nOverProgress = 0;
        for (const tsMessageSeen& seen : aSeen)
        {
            // A message shown after the progress window has closed has nothing to stand over and
            // is not compared.
            if (!seen.bOverProgress)
                continue;
            ++nOverProgress;
            ASSERT_GE(seen.nProgressAt, 0) << seen.sText;
            EXPECT_GT(seen.nDialogAt, seen.nProgressAt) << "hidden behind the progress window: " << seen.sText;
        }
        // Makes sure the comparison above took place at all for an operation that must report
        // while its progress window is up. For the other case neither outcome is demanded.
        if (c.bDuringProgress)
        {
            EXPECT_GT(nOverProgress, 0);
        }
        if (g_App.GetCurrentDoc())
        {
            // Nobody would answer a question asked on closing, as the driver is already removed,
            // so interaction is switched off for the close and on again for the next case.
            tPromptSetNoUserInteraction(true);
            m_pFrame->TryCloseCurrentDocument();
            tPromptSetNoUserInteraction(false);
        }
    }
}
