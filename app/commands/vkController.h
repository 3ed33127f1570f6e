// The controller: the program's command layer. It owns the named command
// interfaces, the document manager and one document controller per open
// document; links in the program's own pages reach the command interfaces
// through it. GUI main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

class CDocController;
class CDocumentManager;
class CFrameWindow;
class tiSectionFace;
class tcDocDTDInfo;
class tcDocument;
class tcEvent;
class tcInterface;
class tcInterfaceController;
class tcProperties;
class tcEvtHandlerTest;
class wxMenu;

// The translation-equivalent linked view (menu 26059) and the preview's XML
// view (menu 26060); false at start.
extern bool g_bLinkedViewTE;
extern bool g_bPreviewXML;
// (controller, null) after g_bLinkedViewTE flipped.
extern tcEvent Evt_LinkedViewModeChanged;

class CController
{
public:
    // Registers the "controller" interface.
    CController();
    // Unregisters "controller"; document controllers go with their documents.
    virtual ~CController();

    // The document manager, the AI query controller, the eleven command
    // interfaces and the document-event handlers. A frame already set is a
    // broken invariant.
    void Init(bool bUnused);
    // Declares the user preferences on the option set, with the other
    // subsystems' groups in between, reads the four mirrored flags after
    // their declarations and copies the two global option flags last.
    // Start-up calls it once, right after Init.
    virtual void InitUserPreferenceProperties(tcProperties& options);
    // Undoes Init, in reverse.
    void Done();
    void SetFrame(CFrameWindow* pFrame) { m_pFrame = pFrame; }

    CDocumentManager* GetDocumentManager() const { return m_pDocumentManager; }
    // The document's controller, or null.
    CDocController* GetDocController(tcDocument* pDoc) const;
    tcInterfaceController* GetControllerInterface() const { return m_pControllerInterface; }

    // Passes the signal to the document's controller; none: nothing.
    void DocSignal(tcDocument* pDoc, int nSignal, void* pObject);
    // 2: flips the linked view; 4: flips the preview's XML view.
    void DoCommand(int nCommand);
    // 26984, the network update of the current IO, when it supports one.
    void DoUICommand(int nID);

    // Evt_CreateDoc and Evt_DeleteDoc; the document is the second argument.
    static void OnDocEvent(tcEvent* pEvent, void* pContext, void* pFirst, void* pSecond);
    void OnDocumentCreated(tcDocument* pDoc);
    void OnDocumentDeleted(tcDocument* pDoc);

    // Runs the calls of a command string carried hex-encoded in a
    // "vantor://COMMANDS_HEX/" link: the payload is the part after
    // "COMMANDS_HEX/", UTF-8 bytes as pairs of hexadecimal digits followed by
    // "?wqt=" and the process's link token. A payload without the token or
    // with any other character runs nothing and is logged. Calls are
    // separated by ';', fields by ',' (double quotes protect commas): kind
    // ("call" in any case: variant call), interface (a handle in decimal or
    // a registered name), method, arguments. A call to no live interface is
    // logged; the other calls still run.
    static void ExecuteCommandsHex(const std::wstring& sPayload);

    // Opens the character information tool for the text over the frame,
    // replacing an open one; nothing without a frame.
    void OpenCharacterTool(const std::wstring& sText);

    // Tag commands (vkTagCommands.cpp) ------------------------------------------
    // Tag command 0 to 9 of the Edit menu (menu id minus 26035): 0 to 4 in
    // every section window, 5 to 9 in the selected one; sub-command = the
    // number modulo 5. Other numbers do nothing.
    void DoTagCommand(unsigned nCommand);
    // One sub-command in one window: 0 tag every listed row, 1 tag the range
    // to the selected entry, 2 clear the tags, 3 invert them, 4 filter the
    // tagged entries; other numbers and a null window do nothing.
    void DoSectionCommand(tiSectionFace* pSection, unsigned nCommand);
    // Deletes, after asking, the entries tagged and listed in the
    // document's section windows, window by window.
    void DeleteTaggedEntries(tcDocument* pDoc);
    // Every registered section window, in registration order.
    static std::vector<tiSectionFace*> GetAllSectionWindows();

    // Settings dialogs and the hamburger menu (vkSettingsMenus.cpp) ---------------
    // Each shows its property dialog over the option set modally (nothing
    // but the log lines without a user), then has every section window
    // re-apply that path's settings, whether or not anything changed.
    void TreeViewSettingsDialog();
    void Preview_SettingsDialog();
    void AttributesWindowSettingsDialog();
    // The frame exists, exactly two windows are registered and the frame
    // shows no tab strip.
    static bool IsTwoSectionSideBySide();
    // Builds the menu of toolbar, preview and interface switches and shows
    // it over the frame; under the stress tests five random items run
    // instead, and without a user nothing is shown.
    void PopupHamburgerMenu();
    // Appends the hamburger menu's items, linked on the handler; nothing
    // when either is null.
    void PopulateHamburgerMenuItems(wxMenu* pMenu, tcEvtHandlerTest* pHandler);
    // An item with an automatic id that calls the function when chosen; a
    // check item when bCheckable, checked when also bChecked.
    static void AppendFunctionMenuItem(wxMenu* pMenu, tcEvtHandlerTest* pHandler, const std::wstring& sLabel,
                                       const std::wstring& sHelp, bool bCheckable, bool bChecked,
                                       void (*pfnFunction)());
    // The frame's main toolbar made anew; nothing without a frame.
    static void RecreateMainToolbar();

    CController(const CController&) = delete;
    CController& operator=(const CController&) = delete;

private:
    tcInterfaceController* m_pControllerInterface = nullptr;
    CFrameWindow* m_pFrame = nullptr;
    CDocumentManager* m_pDocumentManager = nullptr;
    std::map<tcDocument*, CDocController*> m_DocControllers;
    // The command interfaces of Init, in registration order, owned.
    std::vector<std::pair<std::string, tcInterface*>> m_aInterfaces;
};

// Points the preview's side-by-side question at the controller; Init calls
// it.
void tInstallSettingsMenuRoutes();

// The one controller, or null before start-up and after shut-down.
CController* tController();
void tSetController(CController* pController);
// The schema summary (alternative field names) that the document's controller
// keeps; null without a controller or before the summary is built.
tcDocDTDInfo* tGetDocDTDInfo(tcDocument* pDoc);
// The controller's interface between Init and Done, else null.
extern tcInterfaceController* g_pControllerInterface;
