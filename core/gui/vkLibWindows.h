// The library's windows: what libquarn shows when a GUI runs. The program
// links this part (and with it the GUI toolkit) and installs it at start-up;
// a console tool links libquarn alone and shows nothing.
#pragma once

#include <string>
#include <vector>

// Fills the library's window slots (tsLibraryWindows, the sort table's
// editor) with the toolkit's dialogs. Call once, on the main thread, before
// anything may show a window.
void tInstallLibraryWindows();

// --- the slots' implementations ---------------------------------------------

class tcProgressWindow;
class tcSortTable;
class wxBusyInfo;
class wxFrame;
class wxString;
class wxWindow;
enum class teProgressLook;
struct tsPromptFileRequest;

// The window a prompt is shown over: the modal dialog that is up, else the
// main window.
wxWindow* tPromptParentWindow();
int tShowMessageDialog(const std::wstring& sText, const std::wstring& sTitle, long nStyle);
int tShowFileDialog(const tsPromptFileRequest& request, std::vector<std::wstring>& aPaths);
void tWatchModalDialogs(bool bWatch);
int tShowSelectItemDialog(const std::vector<std::string>& asChoices);
tcProgressWindow* tOpenProgressWindow(teProgressLook eLook, const std::wstring& sTitle, const std::wstring& sMessage,
                                      unsigned uRange, unsigned uFlags);
// The newest shown progress window (a progress dialog or a busy note), or
// null. Every dialog shown while one is up is made its transient window and
// raised above it, by the filter and hook that tInstallDialogsToTheFront
// installs once.
wxWindow* tProgressWindowOnTop();
void tInstallDialogsToTheFront();
// Makes the top-level window the transient window of pOver, which the
// window manager keeps it above, and raises it.
void tShowOver(wxWindow* pWindow, wxWindow* pOver);
bool tShowLogWindow(const wxString* pText);
wxFrame* tLogWindowFrame();
wxBusyInfo* tOpenBusyInfo(const std::wstring& sText);
void tCloseBusyInfo(wxBusyInfo* pInfo);
void tSetBusyCursor(bool bBusy);
bool tPutClipboardText(const wxString& sText);
bool tGetClipboardText(std::wstring& sText);
void tEnumerateToolkitFontFaces();
bool tEditSortTable(tcSortTable& edited);
