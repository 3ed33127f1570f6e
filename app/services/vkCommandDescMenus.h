// Menus from command records, the event handler that links toolkit
// identifiers of menu items, buttons and check boxes to interface method
// calls or plain functions, and the small generic tool panel with the
// section window's mini tool bar built on it. GUI thread only.
#pragma once

#include "services/vkCommandDesc.h"

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class tcUIControlMap;
class wxBoxSizer;
class wxMenu;
class wxStaticText;
class wxWindow;

// tcEvtHandlerTest carries the links of one menu, panel or dialog: an
// interface-call map and a function map, keyed by item identifier. Linking
// an identifier again replaces its entry. Its user creates it (on the stack
// for a pop-up menu, as a member of a window object otherwise) and pushes it
// on a window or binds on a target.
class tcEvtHandlerTest : public wxEvtHandler
{
public:
    tcEvtHandlerTest();
    ~tcEvtHandlerTest() override;

    // Menu events (and button events bound by AddHandlerButton): the linked
    // interface call; an identifier without a link or without a target
    // travels on to the next handler.
    void OnInterfaceCall(wxCommandEvent& event);
    // Menu events: the linked function; otherwise the event travels on.
    void OnFunctionCall(wxCommandEvent& event);
    // Check-box events: the linked method, called in its variant form with
    // the box's new state in front of the stored arguments.
    void OnCheckBoxInterfaceCall(wxCommandEvent& event);

    tcInterfaceCallMap m_mapInterfaceCalls;
    std::map<int, void (*)()> m_mapFunctionCalls;
};

// tcEvtHandlerTest2 also records the window whose buttons it serves and
// onto which it is pushed.
class tcEvtHandlerTest2 : public tcEvtHandlerTest
{
public:
    explicit tcEvtHandlerTest2(wxWindow* pButtonWindow) : m_pButtonWindow(pButtonWindow) {}
    // Not owned; null binds no button.
    wxWindow* m_pButtonWindow;
};

// Link rules: the call goes into pHandler's map; the toolkit event of
// exactly that identifier is bound on pBindTarget (pHandler when null).
// The string form of an interface call.
void LinkIDToInterfaceCall(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pBindTarget, int nID,
                           const std::string& sMethod, const std::vector<std::wstring>& asArgs);
// The variant form.
void LinkIDToInterfaceCall2(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pBindTarget, int nID,
                            const std::string& sMethod, const std::vector<tcVariant>& aVarArgs);
void LinkIDToFunctionCall(tcEvtHandlerTest* pHandler, wxEvtHandler* pBindTarget, int nID, void (*pfnFunction)());
// A button of the handler's window: the method with the text arguments,
// bound to the button event on that window. The call is recorded also when
// the handler has no window, but then nothing is bound.
void AddHandlerButton2(tcEvtHandlerTest2* pHandler, tcInterface* pInterface, int nID, const std::string& sMethod,
                       const std::vector<std::wstring>& asArgs);
// As AddHandlerButton2 without arguments.
void AddHandlerButton(tcEvtHandlerTest2* pHandler, tcInterface* pInterface, int nID, const std::string& sMethod);

// Record helpers of the menus that the section code fills; none fails.
// "checked" becomes "t" or "f" (the key added when absent).
void tSetCommandChecked(tsCommandDesc& command, bool bOn);
// "description" becomes the text.
void tSetCommandDescription(tsCommandDesc& command, const std::wstring& sText);
// Makes the record anew: the title, the plain function and the "icon"
// property; no interface, method or arguments.
void tInitFunctionCommand(tsCommandDesc& command, const std::wstring& sTitle, void (*pfnFunction)(),
                          const std::wstring& sIconPath);
// Appends a child with the title and the plain function; the reference is
// valid until the parent's children change.
tsCommandDesc& tAddFunctionCommand(tsCommandDesc& parent, const std::wstring& sTitle, void (*pfnFunction)());

// Test seam: when set, the pop-up menus of the program's menu builders are
// handed to it instead of being shown (also without a user); it may send
// menu events to the window meanwhile.
extern std::function<void(wxWindow* pWindow, wxMenu* pMenu)> g_fnShowPopupMenu;
// Shows the menu on the window at the pointer through the seam when it is
// set, else only when a user may answer (without one the menu is built but
// never shown). Returns once the menu closed and the choice ran.
void tShowPopupMenu(wxWindow* pWindow, wxMenu* pMenu);

// Appends one entry per record, in order, linking each on the handler:
// separators, submenus ("<title> ..."), check items ("[ON] title", "[OFF]
// title") and normal items with the "description" as help and the "icon"
// image. Item identifiers come from the toolkit.
void tCreateCommandMenuItems2(wxMenu* pMenu, const std::vector<tsCommandDesc>& aCommands,
                              tcEvtHandlerTest* pHandler);
// A new menu filled with the records; with a parent menu it is appended
// there as a submenu labelled with the title (the parent owns it), else the
// caller owns it and the menu carries the title.
wxMenu* tCreateCommandSubmenu(wxMenu* pParent, const std::wstring& sTitle, const std::vector<tsCommandDesc>& aCommands,
                              tcEvtHandlerTest* pHandler);
// Shows the records as a pop-up menu on the window at the pointer and
// returns once the choice (if any) has been dispatched; the links live only
// while the menu is shown. Nothing without a window or without a user.
void PopupMenuHelper(wxWindow* pWindow, const std::vector<tsCommandDesc>& aCommands, const std::wstring& sTitle);

// CGenericPanel is a small tool panel: the panel window, its control map and
// the pushed handler that its buttons link on.
class CGenericPanel
{
public:
    CGenericPanel();
    ~CGenericPanel();
    CGenericPanel(const CGenericPanel&) = delete;
    CGenericPanel& operator=(const CGenericPanel&) = delete;

    // Creates the panel in the parent and pushes the handler; a second call
    // is a fatal assertion.
    void InitGenericPanel(wxWindow* pParent);
    // Pops and deletes the handler and destroys the panel; safe when nothing
    // was initialised or the parent destroyed the panel already.
    void CleanupGenericPanel();

    // Owned.
    tcUIControlMap* m_pControlMap;
    // Owned by its parent window; null until initialised and once gone.
    wxWeakRef<wxPanel> m_pPanel;
    // Owned while pushed on the panel.
    tcEvtHandlerTest2* m_pHandler = nullptr;
};

// CMinibar is the section window's mini tool bar: a configuration button
// that calls a method of an interface, and a heading.
class CMinibar : public CGenericPanel
{
public:
    CMinibar() = default;
    ~CMinibar();

    void InitMinibar(wxWindow* pParent, const std::wstring& sHeading, tcInterface* pInterface,
                     const std::string& sMethod);
    void CleanupMinibar();

    wxBoxSizer* m_pSizer = nullptr;
    wxStaticText* m_pHeading = nullptr;
};
