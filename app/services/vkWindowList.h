// The registered-window list: the frame's document windows in section order,
// and the abstract base class every registered window derives from. Main
// thread only; the list never owns, creates or destroys a window.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <vector>

// Window type of a section window (the only type there is).
enum : int
{
    WQWINDOW_SECTION = 0
};

// CWQWindow is a document window that the frame registers in the list.
class CWQWindow : public wxPanel
{
public:
    CWQWindow(wxWindow* pParent, wxWindowID nID, const wxPoint& pos, const wxSize& size, long nStyle,
              const wxString& sName);
    // Every reference a script holds to the window is emptied.
    ~CWQWindow() override;

    // The window type, WQWINDOW_SECTION for a section window.
    virtual int GetWindowType() = 0;
    // Redraws the contents from the document; the base does nothing.
    virtual void RefreshWindow();
    // The window is about to be destroyed; the base logs "OnWindowClosing".
    virtual void OnWindowClosing();
    // The window received the keyboard focus; the base does nothing.
    virtual void OnWQSetFocus();
    // A window made hidden may leave its contents until first needed: this
    // builds them, and does nothing once built. The base has nothing to build.
    virtual void EnsureBuilt();

    // Logs "OnSetFocus", tells the subclass and lets the toolkit go on.
    void OnSetFocus(wxFocusEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// While one lives, new registered windows start hidden: a window that the
// frame would hide right after making it never maps its controls, and
// gives them native windows only when it is first shown.
class tcHiddenWQWindowCreation
{
public:
    tcHiddenWQWindowCreation();
    ~tcHiddenWQWindowCreation();
    tcHiddenWQWindowCreation(const tcHiddenWQWindowCreation&) = delete;
    tcHiddenWQWindowCreation& operator=(const tcHiddenWQWindowCreation&) = delete;

private:
    bool m_bBefore;
};

// While one lives, new registered windows leave their contents until they
// are first drawn or reached, shown ones too: its owner knows that nothing
// will draw them before the run ends, as in a batch run that exits after
// its start-up.
class tcDeferredWQWindowBuilds
{
public:
    tcDeferredWQWindowBuilds();
    ~tcDeferredWQWindowBuilds();
    tcDeferredWQWindowBuilds(const tcDeferredWQWindowBuilds&) = delete;
    tcDeferredWQWindowBuilds& operator=(const tcDeferredWQWindowBuilds&) = delete;

private:
    bool m_bBefore;
};
bool tWQWindowBuildsDeferred();

// The list, in the order the frame appended or inserted the windows.
extern std::vector<CWQWindow*> g_apWQWindows;

void tAddWQWindow(CWQWindow* pWindow);
// Before the element at nIndex; nIndex equal to the count appends.
void tInsertWQWindow(uint32_t nIndex, CWQWindow* pWindow);
// Removes the first occurrence; nothing when absent.
void tRemoveWQWindow(CWQWindow* pWindow);
uint32_t tGetNumWQWindows();
// Null when the index is not below the count. The window's contents are
// built first, so that a caller sees the window it would have had before.
CWQWindow* tGetWQWindow(uint32_t nIndex);
// The window as it is, contents not built: for placing, showing, hiding and
// comparing windows.
CWQWindow* tPeekWQWindow(uint32_t nIndex);
uint32_t tGetNumWQWindowsOfType(int nType);
// The n-th (from 0) window of the type in list order, or null, its contents
// built. Note the order: ordinal first.
CWQWindow* tGetWQWindowOfType(uint32_t nOrdinal, int nType);
// The same window as it is, contents not built.
CWQWindow* tPeekWQWindowOfType(uint32_t nOrdinal, int nType);
// The index of the first occurrence, or uint32_t(-1) when absent.
uint32_t tFindWQWindowIndex(CWQWindow* pWindow);
void tRefreshAllWQWindows();
