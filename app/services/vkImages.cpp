#include "services/vkImages.h"

#include "foundation/vkAssert.h"
#include "foundation/vkPaths.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/module.h>

std::vector<wxBitmap> g_aBitmaps;

namespace
{
// Bitmaps hold toolkit resources: they go while the toolkit still runs,
// not with the static objects after it.
class tcImageListModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override { tFreeBitmaps(); }

private:
    wxDECLARE_DYNAMIC_CLASS(tcImageListModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(tcImageListModule, wxModule);
}

std::vector<std::wstring> tGetImageFolders(const std::wstring& sKind)
{
    const std::wstring sSub = L"Images/" + sKind + L"/";
    return {tPathCombineW(g_sAppDataPath.ToStdWstring(), sSub), tPathCombineW(g_sDataPath.ToStdWstring(), sSub)};
}

std::wstring tFindImageFile(const std::wstring& sKind, const std::wstring& sName)
{
    if (sName.find(L'/') != std::wstring::npos)
        return sName;
    const std::vector<std::wstring> asFolders = tGetImageFolders(sKind);
    for (const std::wstring& sFolder : asFolders)
        if (tFileExists(sFolder + sName))
            return sFolder + sName;
    return asFolders.back() + sName;
}

void tEnsurePNGHandler()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
}

wxBitmap tLoadPNG(const std::wstring& sPath)
{
    tEnsurePNGHandler();
    if (!tFileExists(sPath))
        return wxBitmap();
    wxLogNull noLog;
    wxImage image;
    if (!image.LoadFile(wxString(sPath), wxBITMAP_TYPE_PNG) || !image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

int tLoadBitmap(const wxString& sPath)
{
    if (tSoftAssert(sPath.EndsWith(".png"), __FILE__, __LINE__, "sPath ends in .png", sPath.wc_str()))
        return 0;
    g_aBitmaps.push_back(tLoadPNG(sPath.ToStdWstring()));
    return static_cast<int>(g_aBitmaps.size());
}

int tLoadBitmap(const std::wstring& sPath) { return tLoadBitmap(wxString(sPath)); }

wxBitmap& tGetBitmap(int nNumber)
{
    static wxBitmap s_nullBitmap;
    if (nNumber == 0)
        return s_nullBitmap;
    if (tSoftAssert(nNumber > 0 && static_cast<size_t>(nNumber) <= g_aBitmaps.size(), __FILE__, __LINE__,
                    "nNumber<=g_aBitmaps.size()"))
        return s_nullBitmap;
    return g_aBitmaps[static_cast<size_t>(nNumber) - 1];
}

void tFreeBitmaps()
{
    std::vector<wxBitmap>().swap(g_aBitmaps);
}
