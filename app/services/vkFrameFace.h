// The main frame as the rest of the program sees it: the few calls other
// folders make of it, and the frame's free services (user interaction,
// queued commands, the idle pump). The shell's frame implements the face and
// registers itself while it exists. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

class CFrameWindow;
class CMRU;
struct _tGUID;
class CSection;
class CTabs;
class CWQWindow;
class tcDocument;
class tcModuleManager;
class tiSectionFace;
class tcNode;
class wxChoice;
class wxFrame;
class wxSize;
class wxToolBar;
class wxWindow;

// tiFrameFace is the main frame's face.
class tiFrameFace
{
public:
    // The frame as a toolkit window (dialog parent, size, events).
    virtual wxFrame* GetFrame() = 0;

    // Documents.
    // Opens a document given by one name ("user:password?", "tag|", data
    // source). The caller's string is overwritten with 'D's.
    virtual void OpenDocument(std::wstring& sName, bool bSuppressUserInteraction = false, bool bMRU = true) = 0;
    // True when no document is open afterwards.
    virtual bool TryCloseCurrentDocument() = 0;
    // Asks about unsaved changes of the current document; false when the
    // user cancelled or the changes could not be saved.
    virtual bool TakeCareOfDirtyDocument() = 0;
    virtual void DoFileNew() = 0;
    // Writes the document back to its data source; false when refused,
    // cancelled or failed.
    virtual bool Save() = 0;
    // The automatic backup of the current document; true when it was made.
    // A caller that already holds the document's write lock (which is not
    // re-entrant) says so, and the backup does not take it again.
    virtual bool CreateAutoBackup(bool bWriteLockHeld = false) = 0;
    // Runs the export of the IO type with that tag; false when it did not.
    virtual bool DoExportByIOTag(const std::wstring& sTag) = 0;
    // Merges the data source through the IO type into the current document,
    // with or without a recent-documents entry: above 0 merged, 0
    // cancelled, below 0 failed.
    virtual int MergeDatasource(const std::wstring& sName, const _tGUID& type, bool bNoMRU) = 0;
    // Sets the frame up for the document, or clears it for null.
    virtual void OnDocumentChanged(tcDocument* pDoc) = 0;
    // Closes the frame; false when the close was refused.
    virtual bool CloseApplication() = 0;

    // Section windows and tabs.
    virtual CSection* GetSelectedSectionWindow() = 0;
    virtual CSection* GetSectionWindow(tcNode* pNode) = 0;
    // The faces of those windows, for callers that need no more of them;
    // null when there is none.
    virtual tiSectionFace* GetSelectedSectionFace() = 0;
    virtual tiSectionFace* GetSectionFace(tcNode* pNode) = 0;
    virtual tcNode* GetSelectedSection() = 0;
    virtual CWQWindow* GetSelectedWindow() = 0;
    virtual void SetSelectedTabBySectionWindow(CSection* pWindow) = 0;
    virtual void EnsureNotInExpandedView() = 0;
    virtual void OnSectionsChanged() = 0;
    virtual void UpdateTabTitles() = 0;
    // Closes, unregisters and destroys every registered window and the strip.
    virtual void DestroySectionWindows() = 0;
    // Whether the frame shows its section windows on tabs; the strip is
    // null when it shows them side by side.
    virtual bool IsTabbedMode() const = 0;
    virtual CTabs* GetTabs() = 0;
    // Whether View/Full screen is on.
    virtual bool IsFullScreenMode() const = 0;

    // Menus and toolbar.
    virtual void UpdateEntryMenuStates() = 0;
    // Enables Edit/Restore only when asked and the current IO can restore.
    virtual void EnableRestoreMenuItem(bool bEnable) = 0;
    // Builds the main toolbar.
    virtual void TBCreate() = 0;
    // The main toolbar; null when there is none.
    virtual wxToolBar* GetMainToolbar() = 0;
    // The toolbar's index-by chooser; null unless the document offers one.
    virtual wxChoice* GetIndexByChooser() = 0;
    // Opens the character tool over the frame, on the text's characters.
    virtual void OpenCharacterTool(const std::wstring& sText) = 0;
    // The recent-documents list.
    virtual CMRU* GetMRU() = 0;
    // The tool modules; null before they are loaded.
    virtual tcModuleManager* GetModuleManager() = 0;

    // Modeless dialogs; each is null while it is not open.
    virtual void OpenFindDialog(bool bReplace) = 0;
    virtual wxWindow* GetFindDialog() = 0;
    // Shows the multi-document manager, made on first use.
    virtual void OpenMultiDocumentManager(bool bFocus) = 0;
    virtual wxWindow* GetMultiDocManager() = 0;
    virtual wxWindow* GetCompareDialog() = 0;
    // Forgets the compare dialog, which is closing by itself.
    virtual void ClearCompareDialog() = 0;
    // The character tool's dialog, which the tool replaces itself.
    virtual wxWindow* GetCharacterDialog() = 0;
    virtual void SetCharacterDialog(wxWindow* pDialog) = 0;
    // The localisation editor's modeless window; answers bNew until the
    // editor exists.
    virtual int OpenLocalisationEditor(int bNew) = 0;
    // Closes every modeless dialog of the frame.
    virtual void CloseOpenDialogs() = 0;

    // Timers: runs each only while it has work (after edits were queued).
    virtual void UpdateTimers() = 0;
    // Restarts the timers with the current power mode's intervals.
    virtual void ApplyPowerMode() = 0;

    // Replaces the frame's help window by one showing the page (a file path
    // or address).
    virtual void ShowHelp(const std::wstring& sPage) = 0;
    // Pops the text-commands menu up for the term over the frame.
    virtual void ShowTextCommandsMenu(const std::wstring& sTerm) = 0;
    // A new modeless help window over the frame showing the page (a file
    // path or web address); it goes when the user closes it.
    virtual wxWindow* OpenPageWindow(const std::wstring& sAddress, int nWidth, int nHeight) = 0;

protected:
    ~tiFrameFace() = default;
};

// The frame, or null before start-up made it and after it was destroyed.
tiFrameFace* tFrameFace();
// The frame registers itself (and null when it goes).
void tSetFrameFace(tiFrameFace* pFace);
// The face of a frame held by its own type, which only the shell declares
// (the shell defines this); null for null.
tiFrameFace* tFaceOf(CFrameWindow* pFrame);
// The frame as a dialog's parent; null without a frame.
wxWindow* tFrameParent();
// The frame for a call made of it; without a frame null, after logging
// "<call>: no receiver yet, nothing done".
tiFrameFace* tFrameFaceFor(const char* sCall);

// Raised around work that must not ask the user; above 0 means no dialogs.
extern int32_t g_nNoUserInteraction;
// True while a load-on-demand request makes the current IO load entries.
extern bool g_bLoadAllInProgress;

// True while dialogs must not be shown.
bool tNoUserInteraction();
// Queues the menu command on the frame; it runs after the caller returns.
// Nothing without a frame.
void tPostUICommand(int nID);
// Moves a window whose top-left corner is left of or above (1, 1) to at
// least (1, 1), keeping its size.
void tClampWindowPosition(wxWindow* pWindow);
// The frame's OpenLocalisationEditor, or bNew without a frame.
int tOpenLocalisationEditor(int bNew);
// The low-power flag from which the frame sets its timer intervals.
extern bool g_bLowPowerMode;
// Flips the flag and lets the frame, when there is one, re-apply it.
void tToggleLowPowerMode();
// Keeps the interface alive during long work for about nMs milliseconds,
// in 10 ms rounds; nothing without a frame or for 0. Ends early once the
// program is asked to end.
void tFakeIdleProcessMessageLoop(int nMs);
