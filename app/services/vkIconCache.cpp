#include "services/vkIconCache.h"

#include "services/vkImages.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/log.h>

#include <filesystem>
#include <map>
#include <system_error>

namespace
{
// What identifies one version of a file: absent, or its time and size.
struct tsFileStamp
{
    bool bExists = false;
    std::filesystem::file_time_type tWritten{};
    std::uintmax_t nSize = 0;

    bool operator==(const tsFileStamp& o) const
    {
        return bExists == o.bExists && tWritten == o.tWritten && nSize == o.nSize;
    }
};

tsFileStamp Stamp(const std::wstring& sPath)
{
    tsFileStamp stamp;
    std::error_code error;
    const std::filesystem::path path(sPath);
    if (!std::filesystem::is_regular_file(path, error))
        return stamp;
    stamp.tWritten = std::filesystem::last_write_time(path, error);
    if (error)
        return stamp;
    stamp.nSize = std::filesystem::file_size(path, error);
    stamp.bExists = !error;
    return stamp;
}

struct tsIcon
{
    tsFileStamp stamp;
    wxBitmap bitmap;
};

struct tsIconNumber
{
    tsFileStamp stamp;
    int nNumber = 0;
};
}

const wxBitmap& tCachedIcon(const std::wstring& sPath)
{
    // Kept to the end of the process: bitmaps must not outlive the toolkit
    // in a static destructor.
    static auto* s_pMap = new std::map<std::wstring, tsIcon>;
    const tsFileStamp stamp = Stamp(sPath);
    auto it = s_pMap->find(sPath);
    if (it != s_pMap->end() && it->second.stamp == stamp)
        return it->second.bitmap;
    tsIcon& icon = (*s_pMap)[sPath];
    icon.stamp = stamp;
    icon.bitmap = wxBitmap();
    if (stamp.bExists)
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        wxLogNull noLog;
        wxImage image;
        if (image.LoadFile(wxString(sPath), wxBITMAP_TYPE_PNG) && image.IsOk())
            icon.bitmap = wxBitmap(image);
    }
    return icon.bitmap;
}

int tCachedIconNumber(const std::wstring& sPath)
{
    static std::map<std::wstring, tsIconNumber> s_map;
    const tsFileStamp stamp = Stamp(sPath);
    auto it = s_map.find(sPath);
    if (it != s_map.end() && it->second.stamp == stamp)
        return it->second.nNumber;
    tsIconNumber& entry = s_map[sPath];
    entry.stamp = stamp;
    entry.nNumber = tLoadBitmap(sPath);
    return entry.nNumber;
}
