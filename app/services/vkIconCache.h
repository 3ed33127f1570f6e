// Icons read from their files once: a file is decoded again only when it
// changed (modification time or size) or appeared, so toolbars and windows
// that are made again for every document reuse what they loaded before.
// Main thread only.
#pragma once

#include <string>

class wxBitmap;

// The PNG file's bitmap; an invalid bitmap when it cannot be read.
const wxBitmap& tCachedIcon(const std::wstring& sPath);
// The file's number in the program's bitmap table (tLoadBitmap, tGetBitmap),
// added once per version of the file.
int tCachedIconNumber(const std::wstring& sPath);
