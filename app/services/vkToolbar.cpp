/*
 * Sets up the toolbar base class: icon size, image folder, the pushed event handler and the
 * reaction to core events. InitToolbar has to run before AddItem, which builds icon paths from the
 * folder chosen there. Core events arrive through a static adapter and end in the virtual
 * UpdateEnabledStates, which does nothing here and is left to derived classes.
 */
#include "services/vkToolbar.h"
#include "services/vkIconCache.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkImages.h"

#include <wx/image.h>

#include <algorithm>

bool g_bLargeToolbarIcons = false;

namespace
{
// Horizontal, flat, dockable, text labels, no border.
constexpr long kToolbarStyle = 0x200164;
}

std::wstring tEditionDataFile(const std::wstring& sRelative)
{
    const std::wstring sEdition = tPathCombineW(g_sAppDataPath.ToStdWstring(), sRelative);
    if (tFileExists(sEdition))
        return sEdition;
    return tPathCombineW(g_sDataPath.ToStdWstring(), sRelative);
}

// The size follows the setting alone: 16 gives 16, anything else 32. Width and scale decide only
// the flag, which a setting of 16 clears. A width of 1200 at scale 1.0 gives 32 and true with
// setting 0, but 16 and false with setting 16.
int tToolbarIconSize(unsigned nWidth, double dScale, long nSetting, bool& bLarge)
{
    bLarge = nWidth > 999 || dScale > 1.1;
    int nSize = 32;
    if (nSetting == 16 || nSetting == 32)
        nSize = static_cast<int>(nSetting);
    if (nSetting == 16)
        bLarge = false;
    return nSize;
}

// ---- CWQToolbar ------------------------------------------------------------------

CWQToolbar::CWQToolbar(wxWindow* pParent, bool bHidden)
{
    // Hidden from the start, the toolkit does not map each tool as it is
    // added; the owner shows the toolbar once it is filled.
    if (bHidden)
        Hide();
    Create(pParent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kToolbarStyle, wxString());
}

CWQToolbar::~CWQToolbar()
{
    if (m_pDispatchHandler)
    {
        // A pushed handler must leave the window's chain before either is destroyed. The pointer
        // is null when InitToolbar never ran.
        RemoveEventHandler(m_pDispatchHandler);
        delete m_pDispatchHandler;
        m_pDispatchHandler = nullptr;
    }
}

void CWQToolbar::InitToolbar(unsigned nWidth, unsigned nHeight, const std::wstring& sKey)
{
    SetMargins(0, 0);
    SetToolPacking(0);
    SetToolSeparation(0);
    // Run this once per toolbar: the destructor removes only the handler that this member holds.
    m_pDispatchHandler = new tcEvtHandlerTest;
    PushEventHandler(m_pDispatchHandler);
    m_nIconSize = 32;
    g_bLargeToolbarIcons = false;
    const double dScale = GetContentScaleFactor();
    vkLog(L"InitToolbar ContainerSize=%d,%d ScaleFactor=%.3lf", static_cast<int>(nWidth), static_cast<int>(nHeight),
          dScale);
    const long nSetting = tGetOptions()->GetInt(L"/UserInterface", sKey, 0);
    m_nIconSize = tToolbarIconSize(nWidth, dScale, nSetting, g_bLargeToolbarIcons);
    // Small icons still get a 20 by 20 tool bitmap size, while m_nIconSize stays 16.
    const int nBitmap = std::max(m_nIconSize, 20);
    SetToolBitmapSize(wxSize(nBitmap, nBitmap));
    m_sImageFolder = tPathCombineW(g_sAppDataPath.ToStdWstring(),
                                   m_nIconSize == 32 ? L"Images/Toolbar/32/" : L"Images/Toolbar/16/");
}

void CWQToolbar::UpdateState(int) {}
void CWQToolbar::UpdateEnabledStates() {}
void CWQToolbar::PrepareTools() {}

void CWQToolbar::AddItem(int nKind, int nNumber, const std::string& sFirst, const std::string& sSecond,
                         const std::wstring& sIconFile)
{
    tsItem item;
    item.nKind = nKind;
    item.nNumber = nNumber;
    item.sFirst = sFirst;
    item.sSecond = sSecond;
    item.nIcon = tCachedIconNumber(tPathCombineW(m_sImageFolder, sIconFile));
    m_aItems.push_back(item);
}

void CWQToolbar::AddSeparatorItem()
{
    tsItem item;
    item.nKind = 1;
    m_aItems.push_back(item);
}

void CWQToolbar::OnEvent(tcEvent*, void*, void*) { UpdateEnabledStates(); }

void CWQToolbar::StaticOnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    // The cast from void* checks nothing, so the context must have been passed as a CWQToolbar
    // pointer.
    static_cast<CWQToolbar*>(pContext)->OnEvent(pEvent, p1, p2);
}

wxBitmap CWQToolbar::ToolBitmap(int nIcon) const
{
    wxBitmap& bitmap = tGetBitmap(nIcon);
    if (bitmap.IsOk())
        return bitmap;
    wxImage empty(m_nIconSize, m_nIconSize);
    // A new wxImage has no alpha channel; without this call GetAlpha would return null. Filling it
    // with 0 makes each pixel fully transparent.
    empty.InitAlpha();
    std::fill(empty.GetAlpha(), empty.GetAlpha() + m_nIconSize * m_nIconSize, 0);
    return wxBitmap(empty);
}
