// The one way the library asks or tells the user something. On the main
// thread with a user it shows the toolkit's dialog (through the program's
// windows, foundation/vkLibraryWindows.h; without them it answers the
// default as a console tool does); off the main thread it
// shows nothing and answers the default; in no-user-interaction mode it logs
// "MSG:" with the kind and answers the default. Tests install an answerer.
#pragma once

#include <functional>
#include <string>
#include <vector>

class wxDialog;

// Whether the toolkit's GUI runs: an application object that is a GUI one.
// Batch tools and console runs have none, and no display to show anything.
bool tGuiRunning();

void tPromptSetNoUserInteraction(bool bNoUserInteraction);
bool tPromptNoUserInteraction();

// Style bits and answers are the toolkit's (wxYES_NO, wxICON_QUESTION, wxOK,
// wxYES, wxNO, wxCANCEL). nDefault is the answer given without a user.
// Without user interaction the log line is "MSG:", the kind from the icon
// bits ("WARNING:", "ERROR:", "QUESTION:", "INFO:", nothing for none) and
// the text.
int tPromptMessageBox(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault);
// The toolkit's title of a message box that names none.
inline constexpr wchar_t kPromptDefaultCaption[] = L"Message";

// A scripted answerer replaces the dialog (tests); an empty one removes it.
// It is asked on the main thread only, like the dialog.
using tfPromptAnswerer = std::function<int(const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault)>;
void tPromptSetAnswerer(tfPromptAnswerer fAnswerer);
// Whether a scripted answerer takes the place of the message boxes now.
bool tPromptHasAnswerer();

// Gates: whether a dialog may open now. Both need the main thread, a user
// (not no-user-interaction mode) and a running GUI; a progress dialog also
// the program's windows.
bool tPromptMayShowProgress();
bool tPromptMayShowModal();

// File and folder choosers. The request is what the dialog would show; the
// answer is the chosen paths (one for every kind but OpenMulti) or a cancel.
enum class tePromptFileKind
{
    Open,
    Save,
    OpenMulti,
    Folder,
};

struct tsPromptFileRequest
{
    tePromptFileKind eKind = tePromptFileKind::Open;
    std::wstring sTitle;
    std::wstring sDefaultFolder;
    std::wstring sDefaultFile;
    std::wstring sWildcard;
};

// A scripted file answerer (tests) takes the place of the chooser: it fills
// the paths and answers true, or answers false for Cancel. An empty one
// removes it. Asked on the main thread only.
using tfPromptFileAnswerer = std::function<bool(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths)>;
void tPromptSetFileAnswerer(tfPromptFileAnswerer fAnswerer);

// Whether a chooser may be asked at all: a user, the main thread, and an
// answerer or a running GUI with the program's windows. Callers answer
// their default otherwise.
bool tPromptMayAskFile();

// Asks the answerer, else shows the toolkit's chooser modally over the
// modal dialog that is up, else over the main window. Answers the toolkit's
// return code (wxID_OK when aPaths holds the choice). Call only when
// tPromptMayAskFile is true.
int tPromptAskFile(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths);

// The dialog driver (tests): called with every modal dialog once its modal
// loop runs, and with every progress dialog once the events after its
// opening are handled, so that a test can click, type, read controls and
// end the dialog. Runs on the main thread; an empty driver removes it.
using tfPromptDialogDriver = std::function<void(wxDialog* pDialog)>;
void tPromptSetDialogDriver(tfPromptDialogDriver fDriver);
// Hands a dialog that is not modal (a progress dialog) to the driver later,
// while it is still open.
void tPromptDriveDialog(wxDialog* pDialog);
// Tells the prompt layer that the dialog goes away, so the driver is never
// handed a dialog that is gone.
void tPromptForgetDialog(wxDialog* pDialog);

// Text-entry prompts: labelled fields with their initial texts. A scripted
// text answerer (tests) fills the texts and answers true for OK; an empty
// one removes it.
using tfPromptTextAnswerer =
    std::function<bool(const std::wstring& sMessage, const std::wstring& sCaption,
                       const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts)>;
void tPromptSetTextAnswerer(tfPromptTextAnswerer fAnswerer);
// Asks the answerer when one is set, else runs fShow (which shows the real
// prompt and fills the texts on OK) when a modal dialog may show. Without a
// user or off the main thread: false, texts unchanged.
bool tPromptTextEntry(const std::wstring& sMessage, const std::wstring& sCaption,
                      const std::vector<std::wstring>& asLabels, std::vector<std::wstring>& asTexts,
                      const std::function<bool(std::vector<std::wstring>& asTexts)>& fShow);
