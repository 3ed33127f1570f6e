#include "services/vkMenuItems.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "services/vkImages.h"

#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/menu.h>

#include <map>

namespace
{
const std::wstring g_sPlatformMarker = L"/mac/";

std::wstring tThisPlatformText(const std::wstring& sText)
{
    const size_t nMarker = sText.find(g_sPlatformMarker);
    return nMarker == std::wstring::npos ? sText : sText.substr(0, nMarker);
}

// A menu label and its accelerator (after the tab) each carry their own
// variants; an accelerator after the other platform's label is both's.
std::wstring tThisPlatformMenuText(const std::wstring& sLabel)
{
    const size_t nTab = sLabel.find(L'\t');
    if (nTab == std::wstring::npos)
        return tThisPlatformText(sLabel);
    return tThisPlatformText(sLabel.substr(0, nTab)) + L'\t' + tThisPlatformText(sLabel.substr(nTab + 1));
}

// A missing file is read as before and not cached: asking its time would
// report an error.
wxBitmap tMenuImage(const std::wstring& sPath)
{
    return tFileExists(sPath) ? tCachedMenuIcon(sPath) : tLoadPNG(sPath);
}
}

const wxBitmap& tCachedMenuIcon(const std::wstring& sPath)
{
    struct tsEntry
    {
        time_t nTime = 0;
        wxBitmap bitmap;
    };
    static std::map<std::wstring, tsEntry> s_mapIcons;
    const time_t nTime = wxFileModificationTime(wxString(sPath));
    tsEntry& entry = s_mapIcons[sPath];
    if (!entry.bitmap.IsOk() || entry.nTime != nTime)
    {
        entry.bitmap = tLoadPNG(sPath);
        entry.nTime = nTime;
    }
    return entry.bitmap;
}

wxString EscapeMenuString(const wchar_t* sText) { return tStrReplace(sText ? sText : L"", L"&", L"&&"); }

wxString UnEscapeMenuString(const wchar_t* sText) { return tStrReplace(sText ? sText : L"", L"&&", L"&"); }

std::wstring ProcessMenuString(const std::wstring& sLabel) { return tThisPlatformMenuText(sLabel); }

std::wstring ProcessButtonString(const std::wstring& sText) { return tThisPlatformText(sText); }

std::wstring ProcessMessageBoxString(const std::wstring& sText) { return tThisPlatformText(sText); }

std::wstring ProcessMultiPlatformStringGeneric(const std::wstring& sText) { return tThisPlatformText(sText); }

void AppendMenuItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxString& sHelp, const wxString& sImage,
                    bool bCheckable, const wxString& sCheckedImage)
{
    if (!pMenu)
        return;
    wxMenuItem* pItem = new wxMenuItem(pMenu, nID, wxString(ProcessMenuString(sLabel.ToStdWstring())), sHelp,
                                       bCheckable ? wxITEM_CHECK : wxITEM_NORMAL);
    if (!sImage.empty())
    {
        // Both names share the folder of the first.
        const std::wstring sPath = tFindImageFile(L"Menu", sImage.ToStdWstring());
        const std::wstring sFolder = sPath.substr(0, sPath.size() - sImage.ToStdWstring().size());
        if (bCheckable && !sCheckedImage.empty())
            pItem->SetBitmap(tMenuImage(sFolder + sCheckedImage.ToStdWstring()));
        else
            pItem->SetBitmap(tMenuImage(sPath));
    }
    pMenu->Append(pItem);
}

void AppendMenuItem(wxMenu* pMenu, int nID, const std::wstring& sLabel, const std::wstring& sHelp,
                    const std::wstring& sImage, bool bCheckable, const std::wstring& sCheckedImage)
{
    AppendMenuItem(pMenu, nID, wxString(sLabel), wxString(sHelp), wxString(sImage), bCheckable,
                   wxString(sCheckedImage));
}

void AppendCheckItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxString& sHelp, const wxString& sImage,
                     const wxString& sCheckedImage)
{
    AppendMenuItem(pMenu, nID, sLabel, sHelp, sImage, true, sCheckedImage);
}

void AppendMenuItem(wxMenu* pMenu, int nID, const wxString& sLabel, const wxBitmap& bitmap)
{
    if (!pMenu)
        return;
    wxMenuItem* pItem = new wxMenuItem(pMenu, nID, sLabel, wxString(), wxITEM_NORMAL);
    if (bitmap.IsOk())
        pItem->SetBitmap(bitmap);
    pMenu->Append(pItem);
}

wxMenuItem* tAppendMenuItem(wxMenu* pMenu, int nID, const std::wstring& sLabel, const std::wstring& sHelp,
                            const std::wstring& sIconPath)
{
    tcDebugInfo debug("tAppendMenuItem");
    if (!pMenu)
        return nullptr;
    wxMenuItem* pItem = new wxMenuItem(pMenu, nID, wxString(ProcessMenuString(sLabel)), wxString(sHelp));
    if (!sIconPath.empty() && tFileExists(sIconPath))
    {
        wxBitmap bitmap = tLoadPNG(sIconPath);
        if (bitmap.IsOk())
            pItem->SetBitmap(bitmap);
    }
    return pMenu->Append(pItem);
}

void GetCommandListFromMenuIDs(wxMenu* pMenu, std::vector<int>& aIDs)
{
    tcDebugInfo di("GetCommandListFromMenuIDs");
    if (!pMenu)
        return;
    const wxMenuItemList items = pMenu->GetMenuItems();
    for (wxMenuItem* pItem : items)
    {
        if (!pItem || pItem->IsSeparator())
            continue;
        vkLog(L"|||%s|%d", pItem->GetItemLabel().wc_str(), pItem->GetId());
        aIDs.push_back(pItem->GetId());
        if (pItem->GetSubMenu())
            GetCommandListFromMenuIDs(pItem->GetSubMenu(), aIDs);
    }
}
