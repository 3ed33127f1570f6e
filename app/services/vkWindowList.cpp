/*
 * Keeps the ordered list of registered document windows and the base behaviour they share. The
 * list holds plain pointers, and lookups come in pairs: the Peek functions return a window as it
 * is, and the Get functions call them and then have the window build its contents. Two scope
 * objects set flags for the time they live; one makes the constructor create windows hidden and
 * without native widgets, the other is only reported to callers.
 */
#include "services/vkWindowList.h"

#include "foundation/vkLog.h"
#include "model/vkDeletionHook.h"
#include "services/vkNativeWidget.h"

#include <algorithm>

std::vector<CWQWindow*> g_apWQWindows;

wxBEGIN_EVENT_TABLE(CWQWindow, wxPanel)
    EVT_SET_FOCUS(CWQWindow::OnSetFocus)
wxEND_EVENT_TABLE()

namespace
{
bool s_bCreateHidden = false;
bool s_bDeferBuilds = false;
}

// The earlier value is kept and put back by the destructor, so nested scopes work: leaving the
// inner one does not end the outer one.
tcHiddenWQWindowCreation::tcHiddenWQWindowCreation() : m_bBefore(s_bCreateHidden) { s_bCreateHidden = true; }

tcHiddenWQWindowCreation::~tcHiddenWQWindowCreation() { s_bCreateHidden = m_bBefore; }

tcDeferredWQWindowBuilds::tcDeferredWQWindowBuilds() : m_bBefore(s_bDeferBuilds) { s_bDeferBuilds = true; }

tcDeferredWQWindowBuilds::~tcDeferredWQWindowBuilds() { s_bDeferBuilds = m_bBefore; }

bool tWQWindowBuildsDeferred() { return s_bDeferBuilds; }

// The panel is built in two steps, with Create called in the body, because Hide has to come before
// the native window exists.
CWQWindow::CWQWindow(wxWindow* pParent, wxWindowID nID, const wxPoint& pos, const wxSize& size, long nStyle,
                     const wxString& sName)
{
    // Hidden before it exists, so that its controls are made unmapped.
    if (s_bCreateHidden)
        Hide();
    Create(pParent, nID, pos, size, nStyle, sName);
    // Its controls are then made without native windows too: a tab that is
    // never selected never pays for them.
    if (s_bCreateHidden)
        tUnrealizeNativeWidget(this);
}

// The list is not touched here, so a registered window has to be taken out with tRemoveWQWindow
// before it is destroyed.
CWQWindow::~CWQWindow() { tModelObjectDeleted(this); }

void CWQWindow::RefreshWindow()
{
}

void CWQWindow::OnWindowClosing()
{
    tcLog::LogStr(std::string("OnWindowClosing"), true);
}

void CWQWindow::OnWQSetFocus()
{
}

void CWQWindow::EnsureBuilt()
{
}

void CWQWindow::OnSetFocus(wxFocusEvent& event)
{
    tcLog::LogStr(std::string("OnSetFocus"), true);
    OnWQSetFocus();
    // Without Skip the panel's own focus handling, which passes the focus on to a child control,
    // would not run.
    event.Skip();
}

void tAddWQWindow(CWQWindow* pWindow)
{
    g_apWQWindows.push_back(pWindow);
}

void tInsertWQWindow(uint32_t nIndex, CWQWindow* pWindow)
{
    // Callers insert at an existing section's index; beyond the end appends.
    if (nIndex > g_apWQWindows.size())
        nIndex = static_cast<uint32_t>(g_apWQWindows.size());
    // With three windows, index 1 puts the new one second, while index 7 is cut to 3 and appends.
    // Windows behind it move up by one, so indices kept from before no longer fit.
    g_apWQWindows.insert(g_apWQWindows.begin() + nIndex, pWindow);
}

// Closes the gap, so later windows move down by one index.
void tRemoveWQWindow(CWQWindow* pWindow)
{
    auto it = std::find(g_apWQWindows.begin(), g_apWQWindows.end(), pWindow);
    if (it != g_apWQWindows.end())
        g_apWQWindows.erase(it);
}

uint32_t tGetNumWQWindows()
{
    return static_cast<uint32_t>(g_apWQWindows.size());
}

CWQWindow* tGetWQWindow(uint32_t nIndex)
{
    // The bounds check is in the Peek function; an index out of range gives null and builds
    // nothing.
    CWQWindow* p = tPeekWQWindow(nIndex);
    if (p)
        p->EnsureBuilt();
    return p;
}

CWQWindow* tPeekWQWindow(uint32_t nIndex)
{
    return nIndex < g_apWQWindows.size() ? g_apWQWindows[nIndex] : nullptr;
}

// The walks below read the length at every step: a window's GetWindowType or
// RefreshWindow may change the list.
uint32_t tGetNumWQWindowsOfType(int nType)
{
    uint32_t n = 0;
    for (size_t i = 0; i < g_apWQWindows.size(); ++i)
        if (g_apWQWindows[i]->GetWindowType() == nType)
            ++n;
    return n;
}

CWQWindow* tGetWQWindowOfType(uint32_t nOrdinal, int nType)
{
    CWQWindow* p = tPeekWQWindowOfType(nOrdinal, nType);
    if (p)
        p->EnsureBuilt();
    return p;
}

CWQWindow* tPeekWQWindowOfType(uint32_t nOrdinal, int nType)
{
    uint32_t n = 0;
    for (size_t i = 0; i < g_apWQWindows.size(); ++i)
    {
        CWQWindow* p = g_apWQWindows[i];
        // The counter rises only for windows of the right type. If those stand at indices 0, 2 and
        // 5, ordinal 1 skips the first and returns the one at 2.
        if (p->GetWindowType() == nType && n++ == nOrdinal)
            return p;
    }
    return nullptr;
}

uint32_t tFindWQWindowIndex(CWQWindow* pWindow)
{
    auto it = std::find(g_apWQWindows.begin(), g_apWQWindows.end(), pWindow);
    return it == g_apWQWindows.end() ? static_cast<uint32_t>(-1)
                                     : static_cast<uint32_t>(it - g_apWQWindows.begin());
}

// Refreshes windows as they are, without calling EnsureBuilt first, so an override must cope with
// contents not yet built.
void tRefreshAllWQWindows()
{
    for (size_t i = 0; i < g_apWQWindows.size(); ++i)
        g_apWQWindows[i]->RefreshWindow();
}
