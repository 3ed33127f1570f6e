// The windows the library shows when a GUI runs: dialogs, progress, the log
// window, busy notices, the clipboard and the installed font faces. The
// library links no GUI toolkit; the program fills these slots at start-up
// (tInstallLibraryWindows of core/gui). An empty slot does what a console
// tool does: no window, the default answer.
#pragma once

#include <string>
#include <vector>

class tcProgressWindow;
class wxBusyInfo;
class wxFrame;
class wxString;
struct tsPromptFileRequest;

// How a progress dialog looks: the toolkit's generic dialog, at least 650
// pixels wide and centred on the screen, or its own dialog over the
// application's top window.
enum class teProgressLook
{
    Generic,
    OverTopWindow,
};

struct tsLibraryWindows
{
    // Shows the message dialog over the top window with the toolkit's style
    // bits; answers the dialog's ID (wxID_YES, wxID_OK, ...).
    int (*pfnMessageDialog)(const std::wstring& sText, const std::wstring& sTitle, long nStyle) = nullptr;
    // Shows the file or folder chooser modally; answers the toolkit's return
    // code, with the chosen paths on wxID_OK.
    int (*pfnFileDialog)(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths) = nullptr;
    // Starts (true) or stops handing every modal dialog of the process to
    // the prompt layer's dialog driver.
    void (*pfnWatchModalDialogs)(bool bWatch) = nullptr;
    // The modal choice among the texts: the index taken, or -1.
    int (*pfnSelectItem)(const std::vector<std::string>& asChoices) = nullptr;
    // Opens a progress dialog; null when none opens. The caller owns it.
    tcProgressWindow* (*pfnOpenProgress)(teProgressLook eLook, const std::wstring& sTitle,
                                         const std::wstring& sMessage, unsigned uRange, unsigned uFlags) = nullptr;
    // Shows the log window, adding the text as a line when there is one;
    // false when the window has no frame.
    bool (*pfnShowLogWindow)(const wxString* pText) = nullptr;
    // The log window's frame, or null while there is none.
    wxFrame* (*pfnLogWindowFrame)() = nullptr;
    // The busy notice with the text, until it is closed.
    wxBusyInfo* (*pfnOpenBusyInfo)(const std::wstring& sText) = nullptr;
    void (*pfnCloseBusyInfo)(wxBusyInfo* pInfo) = nullptr;
    // The busy cursor on (true) or off; calls nest.
    void (*pfnBusyCursor)(bool bBusy) = nullptr;
    // The clipboard's text: false when it cannot be opened (or holds none).
    bool (*pfnCopyTextToClipboard)(const wxString& sText) = nullptr;
    bool (*pfnCopyTextFromClipboard)(std::wstring& sText) = nullptr;
    // Adds every font face the toolkit knows to the installed-face lists
    // (tAddFontFace).
    void (*pfnEnumerateFontFaces)() = nullptr;
};
void tSetLibraryWindows(const tsLibraryWindows& windows);
const tsLibraryWindows& tGetLibraryWindows();
