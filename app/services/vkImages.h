// The program's image files: where images of a kind are looked for, and
// the process-wide image list that scripts and tree views refer to by
// number. Main thread only.
#pragma once

#include <string>
#include <vector>

class wxBitmap;
class wxString;

// The folders searched for images of a kind ("Menu", "Toolbar"), in order:
// the user's application-data folder, then the program's data folder, each
// joined with "Images/<kind>/".
std::vector<std::wstring> tGetImageFolders(const std::wstring& sKind);
// The path an image name stands for: the name itself when it holds a "/"
// (a path already); otherwise the first folder of the kind where the file
// exists, else the last folder joined with the name.
std::wstring tFindImageFile(const std::wstring& sKind, const std::wstring& sName);
// The PNG file as a bitmap; an invalid bitmap, without any message, when it
// cannot be read.
wxBitmap tLoadPNG(const std::wstring& sPath);
// Adds the toolkit's PNG reader unless it is there; before any PNG load.
void tEnsurePNGHandler();

// The image list; images are numbered from 1, 0 means no image.
extern std::vector<wxBitmap> g_aBitmaps;
// Appends the PNG file (also when it cannot be read, as an invalid image)
// and answers its number. A path that does not end in ".png" is a soft
// assertion and answers 0.
int tLoadBitmap(const wxString& sPath);
int tLoadBitmap(const std::wstring& sPath);
// The image with that number; 0, and any number outside the list (a soft
// assertion), give the null bitmap.
wxBitmap& tGetBitmap(int nNumber);
// Frees the list. Runs at shut-down while the toolkit still runs; the list
// starts again from 1 afterwards.
void tFreeBitmaps();
