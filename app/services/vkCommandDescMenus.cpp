#include "services/vkCommandDescMenus.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkImages.h"
#include "services/vkMenuItems.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/bmpbuttn.h>
#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
// Binds exactly one identifier, once: linking it again must not make a
// second binding that would run the same call twice.
template <typename Method>
void tBindOnce(wxEvtHandler* pTarget, const wxEventTypeTag<wxCommandEvent>& type, Method method,
               tcEvtHandlerTest* pHandler, int nID)
{
    pTarget->Unbind(type, method, pHandler, nID, nID);
    pTarget->Bind(type, method, pHandler, nID, nID);
}

wxEvtHandler* tTargetOr(wxEvtHandler* pBindTarget, tcEvtHandlerTest* pHandler)
{
    return pBindTarget ? pBindTarget : pHandler;
}

bool tIsSeparator(const tsCommandDesc& command)
{
    return !command.m_pInterface && command.m_sMethod.empty() && !command.m_pfnFunction &&
           command.m_aChildren.empty();
}

std::wstring tProperty(const tsCommandDesc& command, const wchar_t* sKey)
{
    auto it = command.m_Properties.find(sKey);
    return it == command.m_Properties.end() ? std::wstring() : it->second;
}
}

tcEvtHandlerTest::tcEvtHandlerTest() = default;

tcEvtHandlerTest::~tcEvtHandlerTest()
{
    m_mapInterfaceCalls.clear();
    m_mapFunctionCalls.clear();
}

void tcEvtHandlerTest::OnInterfaceCall(wxCommandEvent& event)
{
    auto it = m_mapInterfaceCalls.find(event.GetId());
    if (it == m_mapInterfaceCalls.end() || !it->second.m_pInterface)
    {
        event.Skip();
        return;
    }
    // A copy: the method may link or unlink identifiers of this handler.
    const tsInterfaceCall call = it->second;
    bool bRefused = false;
    if (call.m_bVariant)
    {
        const tcVariant result = call.m_pInterface->ICallMethodNew(call.m_sMethod, call.m_aVarArgs);
        bRefused = result.GetKind() == tcVariant::KIND_BOOL && !result.GetBool();
    }
    else
        bRefused = !call.m_pInterface->ICallMethod(call.m_sMethod, call.m_asArgs);
    // An interface whose method table is not wired yet answers false.
    if (bRefused)
        vkLog(L"Menu command \"%S\": the interface refused the call", call.m_sMethod.c_str());
}

void tcEvtHandlerTest::OnFunctionCall(wxCommandEvent& event)
{
    auto it = m_mapFunctionCalls.find(event.GetId());
    if (it == m_mapFunctionCalls.end() || !it->second)
    {
        event.Skip();
        return;
    }
    void (*pfnFunction)() = it->second;
    pfnFunction();
}

void tcEvtHandlerTest::OnCheckBoxInterfaceCall(wxCommandEvent& event)
{
    auto it = m_mapInterfaceCalls.find(event.GetId());
    if (it == m_mapInterfaceCalls.end() || !it->second.m_pInterface)
    {
        event.Skip();
        return;
    }
    const tsInterfaceCall call = it->second;
    std::vector<tcVariant> aArgs;
    aArgs.reserve(call.m_aVarArgs.size() + 1);
    aArgs.emplace_back(event.GetInt() != 0);
    aArgs.insert(aArgs.end(), call.m_aVarArgs.begin(), call.m_aVarArgs.end());
    call.m_pInterface->ICallMethodNew(call.m_sMethod, aArgs);
}

void LinkIDToInterfaceCall(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pBindTarget, int nID,
                           const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    tcDebugInfo debug("LinkIDToInterfaceCall");
    if (!pHandler)
        return;
    tStoreInterfaceCall(pHandler->m_mapInterfaceCalls, nID, pInterface, sMethod, asArgs);
    tBindOnce(tTargetOr(pBindTarget, pHandler), wxEVT_MENU, &tcEvtHandlerTest::OnInterfaceCall, pHandler, nID);
}

void LinkIDToInterfaceCall2(tcEvtHandlerTest* pHandler, tcInterface* pInterface, wxEvtHandler* pBindTarget, int nID,
                            const std::string& sMethod, const std::vector<tcVariant>& aVarArgs)
{
    if (!pHandler)
        return;
    tStoreInterfaceCall(pHandler->m_mapInterfaceCalls, nID, pInterface, sMethod, aVarArgs);
    tBindOnce(tTargetOr(pBindTarget, pHandler), wxEVT_MENU, &tcEvtHandlerTest::OnInterfaceCall, pHandler, nID);
}

void LinkIDToFunctionCall(tcEvtHandlerTest* pHandler, wxEvtHandler* pBindTarget, int nID, void (*pfnFunction)())
{
    if (!pHandler)
        return;
    pHandler->m_mapFunctionCalls[nID] = pfnFunction;
    tBindOnce(tTargetOr(pBindTarget, pHandler), wxEVT_MENU, &tcEvtHandlerTest::OnFunctionCall, pHandler, nID);
}

void AddHandlerButton2(tcEvtHandlerTest2* pHandler, tcInterface* pInterface, int nID, const std::string& sMethod,
                       const std::vector<std::wstring>& asArgs)
{
    tcDebugInfo debug("AddHandlerButton2");
    if (!pHandler)
        return;
    tStoreInterfaceCall(pHandler->m_mapInterfaceCalls, nID, pInterface, sMethod, asArgs);
    if (pHandler->m_pButtonWindow)
        tBindOnce(pHandler->m_pButtonWindow, wxEVT_BUTTON, &tcEvtHandlerTest::OnInterfaceCall, pHandler, nID);
}

void AddHandlerButton(tcEvtHandlerTest2* pHandler, tcInterface* pInterface, int nID, const std::string& sMethod)
{
    AddHandlerButton2(pHandler, pInterface, nID, sMethod, std::vector<std::wstring>());
}

void tCreateCommandMenuItems2(wxMenu* pMenu, const std::vector<tsCommandDesc>& aCommands,
                              tcEvtHandlerTest* pHandler)
{
    if (!pMenu)
        return;
    for (const tsCommandDesc& command : aCommands)
    {
        if (tIsSeparator(command))
        {
            pMenu->AppendSeparator();
            continue;
        }
        const std::wstring sDescription = tProperty(command, L"description");
        if (!command.m_aChildren.empty())
        {
            // The entry's label carries the title; a titled submenu would
            // repeat it as its first row here.
            wxMenu* pSubmenu = new wxMenu;
            tCreateCommandMenuItems2(pSubmenu, command.m_aChildren, pHandler);
            pMenu->AppendSubMenu(pSubmenu, wxString(command.m_sTitle + L" ..."), wxString());
            continue;
        }
        std::wstring sLabel = command.m_sTitle;
        const bool bCheckItem = command.m_Properties.count(L"checked") > 0;
        bool bChecked = false;
        if (bCheckItem)
        {
            bChecked = tStrIsTrueHelper(tProperty(command, L"checked").c_str());
            sLabel = std::wstring(L"[") + (bChecked ? L"ON" : L"OFF") + L"] " + command.m_sTitle;
        }
        wxMenuItem* pItem = new wxMenuItem(pMenu, wxID_ANY, wxString(sLabel), wxString(sDescription),
                                           bCheckItem ? wxITEM_CHECK : wxITEM_NORMAL);
        const std::wstring sIcon = tProperty(command, L"icon");
        if (!sIcon.empty())
        {
            if (tFileExists(sIcon))
                pItem->SetBitmap(tCachedMenuIcon(sIcon));
            else
                vkLogError(L"WARNING: Image file not found: %s", sIcon.c_str());
        }
        pMenu->Append(pItem);
        if (bChecked)
            pItem->Check(true);
        const int nID = pItem->GetId();
        if (command.m_pfnFunction)
            LinkIDToFunctionCall(pHandler, pHandler, nID, command.m_pfnFunction);
        else if (!command.m_sMethod.empty())
        {
            if (!command.m_aVarArgs.empty() || command.m_bCallNew)
                LinkIDToInterfaceCall2(pHandler, command.m_pInterface, pHandler, nID, command.m_sMethod,
                                       command.m_aVarArgs);
            else
                LinkIDToInterfaceCall(pHandler, command.m_pInterface, pHandler, nID, command.m_sMethod,
                                      command.m_asArgs);
        }
        else
            vkLogVisibleWarning(L"menu addhandler warning, empty method");
    }
}

wxMenu* tCreateCommandSubmenu(wxMenu* pParent, const std::wstring& sTitle, const std::vector<tsCommandDesc>& aCommands,
                              tcEvtHandlerTest* pHandler)
{
    wxMenu* pMenu = pParent ? new wxMenu : new wxMenu(wxString(sTitle));
    tCreateCommandMenuItems2(pMenu, aCommands, pHandler);
    if (pParent)
        pParent->AppendSubMenu(pMenu, wxString(sTitle), wxString());
    return pMenu;
}

void tSetCommandChecked(tsCommandDesc& command, bool bOn) { command.m_Properties[L"checked"] = bOn ? L"t" : L"f"; }

void tSetCommandDescription(tsCommandDesc& command, const std::wstring& sText)
{
    command.m_Properties[L"description"] = sText;
}

void tInitFunctionCommand(tsCommandDesc& command, const std::wstring& sTitle, void (*pfnFunction)(),
                          const std::wstring& sIconPath)
{
    command = tsCommandDesc();
    command.m_sTitle = sTitle;
    command.m_pfnFunction = pfnFunction;
    command.m_Properties[L"icon"] = sIconPath;
}

tsCommandDesc& tAddFunctionCommand(tsCommandDesc& parent, const std::wstring& sTitle, void (*pfnFunction)())
{
    parent.m_aChildren.emplace_back();
    tsCommandDesc& child = parent.m_aChildren.back();
    child.m_sTitle = sTitle;
    child.m_pfnFunction = pfnFunction;
    return child;
}

std::function<void(wxWindow* pWindow, wxMenu* pMenu)> g_fnShowPopupMenu;

void tShowPopupMenu(wxWindow* pWindow, wxMenu* pMenu)
{
    if (!pWindow || !pMenu)
        return;
    if (g_fnShowPopupMenu)
    {
        g_fnShowPopupMenu(pWindow, pMenu);
        return;
    }
    // The menu waits for a choice, which nobody makes without a user.
    if (tPromptMayShowModal())
        pWindow->PopupMenu(pMenu);
}

void PopupMenuHelper(wxWindow* pWindow, const std::vector<tsCommandDesc>& aCommands, const std::wstring& sTitle)
{
    if (!pWindow || (!g_fnShowPopupMenu && !tPromptMayShowModal()))
        return;
    tcDebugInfo debug("PopupMenuHelper");
    // Declared first, gone last: the menu's links point into it.
    tcEvtHandlerTest handler;
    pWindow->PushEventHandler(&handler);
    wxMenu menu{wxString(sTitle)};
    tCreateCommandMenuItems2(&menu, aCommands, &handler);
    tShowPopupMenu(pWindow, &menu);
    pWindow->PopEventHandler(false);
}

CGenericPanel::CGenericPanel() : m_pControlMap(new tcUIControlMap) {}

CGenericPanel::~CGenericPanel()
{
    CleanupGenericPanel();
    delete m_pControlMap;
    m_pControlMap = nullptr;
}

void CGenericPanel::InitGenericPanel(wxWindow* pParent)
{
    if (m_pPanel || m_pHandler)
        tAssert(__FILE__, __LINE__, "m_pPanel==NULL");
    wxPanel* pPanel = new wxPanel(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    m_pPanel = pPanel;
    m_pHandler = new tcEvtHandlerTest2(pPanel);
    pPanel->PushEventHandler(m_pHandler);
    // A parent that goes first takes the panel with it; the pushed handler
    // must be off the panel before the panel goes.
    pPanel->Bind(wxEVT_DESTROY, [this, pPanel](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() != pPanel || !m_pHandler)
            return;
        pPanel->RemoveEventHandler(m_pHandler);
        // Still on the stack of this very event.
        if (wxTheApp)
            wxTheApp->ScheduleForDestruction(m_pHandler);
        m_pHandler = nullptr;
    });
}

void CGenericPanel::CleanupGenericPanel()
{
    if (m_pPanel)
    {
        wxPanel* pPanel = m_pPanel;
        if (m_pHandler)
            pPanel->RemoveEventHandler(m_pHandler);
        delete m_pHandler;
        m_pHandler = nullptr;
        pPanel->Destroy();
    }
    m_pPanel = nullptr;
}

CMinibar::~CMinibar() { CleanupMinibar(); }

void CMinibar::InitMinibar(wxWindow* pParent, const std::wstring& sHeading, tcInterface* pInterface,
                           const std::string& sMethod)
{
    InitGenericPanel(pParent);
    wxPanel* pPanel = m_pPanel;
    m_pSizer = new wxBoxSizer(wxHORIZONTAL);

    wxBitmap bitmap = tLoadPNG(tFindImageFile(L"Toolbar", L"MiniConfig.png"));
    // Without the image file the button still has to show.
    if (!bitmap.IsOk())
        bitmap = wxArtProvider::GetBitmap(wxART_GO_DOWN, wxART_BUTTON, wxSize(16, 16));
    if (!bitmap.IsOk())
        bitmap = wxBitmap(16, 16);
    wxBitmapButton* pButton = new wxBitmapButton(pPanel, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize,
                                                 wxBU_EXACTFIT);
    m_pSizer->Add(pButton, 0, wxALL, 0);
    m_pControlMap->AddControl(pButton, L"button_miniconfig");
    AddHandlerButton(m_pHandler, pInterface, pButton->GetId(), sMethod);

    m_pHeading = new wxStaticText(pPanel, wxID_ANY, wxString(sHeading));
    m_pControlMap->AddControl(m_pHeading, L"heading");
    // Before the interface fonts are loaded the GUI font's face stands in.
    wxString sFace = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
    if (!g_Options.m_aUIConfig.empty())
        sFace = GetUIConfig(g_Options, g_guidUIItemDefault).m_sFont;
    m_pHeading->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, sFace,
                               static_cast<wxFontEncoding>(vkGetEncoding(g_nEncoding))));
    m_pSizer->Add(m_pHeading, 1, wxEXPAND | wxTOP | wxBOTTOM, 1);
    pPanel->SetSizer(m_pSizer);
}

void CMinibar::CleanupMinibar()
{
    if (m_pControlMap && m_pPanel)
    {
        if (m_pHeading)
            m_pControlMap->DelWindow(m_pHeading);
        m_pControlMap->DelWindow(L"button_miniconfig");
    }
    else if (m_pControlMap)
    {
        // The panel took its controls with it; forget them all.
        delete m_pControlMap;
        m_pControlMap = new tcUIControlMap;
    }
    CleanupGenericPanel();
    m_pHeading = nullptr;
    m_pSizer = nullptr;
}
