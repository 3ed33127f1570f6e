#include "foundation/vkFile.h"

#include "foundation/vkUtils.h"

// Minimal form until the file helpers land.
FILE* tOpenFile(const wchar_t* sPath, const wchar_t* sMode, bool)
{
    if (!sPath || !sMode)
        return nullptr;
    return std::fopen(tToUTF8(sPath).c_str(), tToUTF8(sMode).c_str());
}
