/*
 * Registers windows under their id and, if they have one, a name, and uses that register to apply
 * tooltips, images and enabling. Three maps work together: window by id, id by name and name by
 * id, so a lookup by name goes through the id. An id may be registered without a window, which is
 * why a known control can still yield null. Nothing here deletes a window, so one must be taken
 * out before it is destroyed. The free functions at the end adjust fonts, icons and sizes without
 * the register.
 */
#include "gui/vkUIControlMap.h"

#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>

void tcUIControlMap::AddName(int nID, const std::wstring& sName)
{
    // A window without a name is registered by id alone; otherwise nameless windows would share
    // the empty name as their key.
    if (sName.empty())
        return;
    m_aIDByName[sName] = nID;
    m_aNameByID[nID] = sName;
}

void tcUIControlMap::AddWindow(wxWindow* pWindow, const std::wstring& sName)
{
    tcDebugInfo debug("AddWindow");
    if (!pWindow)
        return;
    const int nID = pWindow->GetId();
    // An id holds one window: registering another with the same id replaces the pointer.
    m_aWindows[nID] = pWindow;
    AddName(nID, sName);
}

void tcUIControlMap::AddControl(wxControl* pControl, const std::wstring& sName)
{
    tcDebugInfo debug("AddControl");
    AddWindow(pControl, sName);
}

void tcUIControlMap::AddControl(int nID, const std::wstring& sName)
{
    tcDebugInfo debug("AddControl");
    // Makes the id known before its window exists: HaveControl(nID) is then true and
    // HaveWindow(nID) false, until AddWindow with that id supplies the pointer.
    m_aWindows[nID] = nullptr;
    AddName(nID, sName);
}

void tcUIControlMap::DelWindow(wxWindow* pWindow)
{
    tcDebugInfo debug("DelWindow");
    if (!pWindow)
        return;
    // The entry is found by the window's id, so the window must still be alive at this call.
    const int nID = pWindow->GetId();
    auto it = m_aWindows.find(nID);
    if (it == m_aWindows.end())
        return;
    m_aWindows.erase(it);
    auto itName = m_aNameByID.find(nID);
    if (itName == m_aNameByID.end())
        return;
    // The name belongs to the entry itName points to, so that entry has to be erased last.
    m_aIDByName.erase(itName->second);
    m_aNameByID.erase(itName);
}

void tcUIControlMap::DelWindow(const std::wstring& sName)
{
    if (wxWindow* pWindow = GetControlByName(sName))
        DelWindow(pWindow);
}

wxWindow* tcUIControlMap::GetControlByName(const std::wstring& sName) const
{
    auto it = m_aIDByName.find(sName);
    // Null means either an unknown name or a known id without a window; HaveControl tells the two
    // apart.
    return it == m_aIDByName.end() ? nullptr : GetControl(it->second);
}

wxWindow* tcUIControlMap::GetControl(int nID) const
{
    auto it = m_aWindows.find(nID);
    return it == m_aWindows.end() ? nullptr : it->second;
}

int tcUIControlMap::GetControlID(const std::wstring& sName) const
{
    auto it = m_aIDByName.find(sName);
    // The value -1 stands for an unknown name; it is also wxID_ANY, so test it before using it as
    // an id.
    return it == m_aIDByName.end() ? -1 : it->second;
}

std::wstring tcUIControlMap::GetControlNameFromID(int nID) const
{
    auto it = m_aNameByID.find(nID);
    return it == m_aNameByID.end() ? std::wstring() : it->second;
}

bool tcUIControlMap::HaveControl(const std::wstring& sName) const
{
    return m_aIDByName.count(sName) != 0;
}

bool tcUIControlMap::HaveControl(int nID) const
{
    // Counts the entry even if its window is null, unlike HaveWindow below.
    return m_aWindows.count(nID) != 0;
}

bool tcUIControlMap::HaveWindow(int nID) const
{
    return GetControl(nID) != nullptr;
}

void tcUIControlMap::EnableControl(int nID, bool bEnable)
{
    if (wxWindow* pWindow = GetControl(nID))
        pWindow->Enable(bEnable);
}

void tApplyControlTooltipsByID(tcUIControlMap& map, const std::map<int, std::wstring>& aTooltips)
{
    tcDebugInfo debug("tApplyControlTooltipsByID");
    for (const auto& [nID, sText] : aTooltips)
    {
        wxWindow* pWindow = map.GetControl(nID);
        // An empty text leaves the tooltip the window already has; it does not clear it.
        if (pWindow && !sText.empty())
            pWindow->SetToolTip(sText);
    }
}

void tApplyControlTooltipsByName(tcUIControlMap& map, const std::map<std::wstring, std::wstring>& aTooltips)
{
    tcDebugInfo debug("tApplyControlTooltipsByName");
    for (const auto& [sName, sText] : aTooltips)
    {
        if (sName.empty() || sText.empty())
            continue;
        if (wxWindow* pWindow = map.GetControlByName(sName))
            pWindow->SetToolTip(sText);
    }
}

namespace
{
// A file that does not load is skipped quietly, so the toolkit's own error
// report is held back.
wxBitmap LoadPNG(const std::wstring& sPath)
{
    // The handler is added once, at the first load, and belongs to wxImage from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Logging stays off until this object goes out of scope, so it has to be declared before the
    // load.
    wxLogNull noLog;
    wxImage image;
    // The empty bitmap marks the failure; callers test IsOk before they use the result.
    if (!image.LoadFile(sPath, wxBITMAP_TYPE_PNG))
        return wxBitmap();
    return wxBitmap(image);
}

void ApplyButtonImage(const std::wstring& sFolder, const std::wstring& sFile, wxWindow* pControl)
{
    const std::wstring sPath = tPathCombineW(sFolder, sFile);
    if (!tFileExists(sPath))
        return;
    // The cast yields null for a null control as well as for one that is not a wxButton, so the
    // callers can pass on a failed lookup unchecked.
    if (auto* pButton = dynamic_cast<wxButton*>(pControl))
        tSetBitmapButton(pButton, sPath);
}
}

void tApplyButtonImages(const std::wstring& sFolder, const std::map<int, std::wstring>& aImages,
                        const std::map<int, wxWindow*>& aControls)
{
    tcDebugInfo debug("tApplyButtonImages");
    for (const auto& [nID, sFile] : aImages)
    {
        auto it = aControls.find(nID);
        ApplyButtonImage(sFolder, sFile, it == aControls.end() ? nullptr : it->second);
    }
}

void tApplyButtonImages(const std::wstring& sFolder, const std::map<std::wstring, std::wstring>& aImages,
                        tcUIControlMap& map)
{
    tcDebugInfo debug("tApplyButtonImages");
    for (const auto& [sName, sFile] : aImages)
        ApplyButtonImage(sFolder, sFile, map.GetControlByName(sName));
}

void tSetBitmapButton(wxButton* pButton, const std::wstring& sPath)
{
    if (!pButton)
        return;
    const wxBitmap bitmap = LoadPNG(sPath);
    // A picture that could not be loaded leaves the button as it was.
    if (!bitmap.IsOk() || bitmap.GetWidth() <= 0)
        return;
    pButton->SetBitmap(bitmap, wxLEFT);
    pButton->SetBitmapMargins(0, 0);
}

void tTryAdjustFont(wxWindow* pWindow, bool bBold, int nPointChange)
{
    tcDebugInfo debug("tTryAdjustFont");
    if (!pWindow)
        return;
    // This is a copy, so the changes below show only once SetFont hands it back to the window.
    wxFont font = pWindow->GetFont();
    if (!font.IsOk())
        return;
    if (bBold)
        font.SetWeight(wxFONTWEIGHT_BOLD);
    // The change is relative and may be negative: 9 points with 2 become 11, with -1 they become
    // 8. Calling this twice therefore adds up.
    if (nPointChange != 0 && font.IsOk())
        font.SetPointSize(font.GetPointSize() + nPointChange);
    if (font.IsOk())
        pWindow->SetFont(font);
}

void tSetWindowIcon(wxTopLevelWindow* pWindow, const std::wstring& sPath)
{
    tcDebugInfo debug("tSetWindowIcon");
    if (!pWindow || !tFileExists(sPath))
        return;
    const wxBitmap bitmap = LoadPNG(sPath);
    if (!bitmap.IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    if (icon.IsOk())
        pWindow->SetIcon(icon);
}

void tFitToMinSize(wxWindow* pWindow, unsigned uMinWidth, unsigned uMinHeight)
{
    tcDebugInfo debug("tFitToMinSize");
    if (!pWindow)
        return;
    const wxSize best = pWindow->GetBestSize();
    // Width and height are settled separately: a best size of 300 x 80 with a minimum of 400 x 60
    // gives 400 x 80.
    const unsigned uWidth = std::max(static_cast<unsigned>(best.GetWidth()), uMinWidth);
    const unsigned uHeight = std::max(static_cast<unsigned>(best.GetHeight()), uMinHeight);
    pWindow->SetSize(static_cast<int>(uWidth), static_cast<int>(uHeight));
}

void tKeepAtLeastSizerSize(wxTopLevelWindow* pWindow)
{
    wxSizer* pSizer = pWindow ? pWindow->GetSizer() : nullptr;
    if (!pSizer)
        return;
    const int nDisplay = wxDisplay::GetFromWindow(pWindow);
    // A window that lies on no display is measured against the first one. The client area leaves
    // out space such as the taskbar's.
    const wxRect area = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    const wxSize least = pSizer->GetMinSize();
    // The sizer's minimum is capped by the display, or the window could be forced larger than the
    // screen: a need of 1400 x 1100 on an area of 1920 x 1040 gives 1400 x 1040.
    pWindow->SetMinClientSize(wxSize(std::min(least.x, area.width), std::min(least.y, area.height)));
    // Applies the least size to the window's present size.
    pWindow->SetSize(pWindow->GetSize());
}

