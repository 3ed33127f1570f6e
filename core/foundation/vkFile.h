// Files, folders and memory-mapped files. Paths are wide text, handed to the
// system as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class wxString;

// fopen with a wide path and mode; null counts as empty.
FILE* _wfopen(const wchar_t* sPath, const wchar_t* sMode);
// As _wfopen; when that fails, tries the path in the default 8-bit encoding
// and logs the outcome of the second attempt. The third argument is unused.
FILE* tOpenFile(const wchar_t* sPath, const wchar_t* sMode, bool bUnused = false);

// Creates one folder with the permission bits nMode (less the umask); false
// for an empty path or when it was not created (an existing folder included).
bool tMkdir(const wchar_t* sPath, unsigned nMode = 0777);
bool tMkdir(const std::wstring& sPath, unsigned nMode = 0777);
// Creates every missing folder along the path, each with the permission bits
// nMode (less the umask); true when it exists at the end.
bool tEnsureFolderTreeExists(const std::wstring& sPath, unsigned nMode = 0777);
// Removes a folder; with bRecursive everything inside it as well. Symbolic
// links inside are removed, never followed.
bool tRmDir(wxString sPath, bool bRecursive);
// Deletes one file; true for a null or empty path.
bool tRmFile(const wchar_t* sPath);
// Writes all n bytes to the descriptor, going on after interruptions; false
// on a failed write.
bool tWriteAllToFD(int fd, const void* p, size_t n);
// Copies one file, replacing the target only once the copy is complete.
bool tCopyFile(const std::wstring& sSource, const std::wstring& sTarget);
// Copies a folder with its files and subfolders into sTarget. The third
// argument is unused.
bool tCopyDir(wxString sSource, wxString sTarget, bool bUnused);
// Appends the full paths of the files of sFolder whose names match the
// wildcard sPattern (empty: every file), hidden files included.
void tFindAllFiles(std::vector<wxString>& aOut, const wxString& sFolder, const wxString& sPattern,
                   bool bRecursive);
void tFindAllFilesW(std::vector<std::wstring>& aOut, const std::wstring& sFolder,
                    const std::wstring& sPattern, bool bRecursive);
std::vector<wxString> tFindAllFiles(const wxString& sFolder, const wxString& sPattern, bool bRecursive);
// Size in bytes of a regular file, or -1.
int64_t tGetFileSize(const wxString& sPath);
// Replaces each of \ / : * ? " < > | by "_".
void tMakeValidFilename(wxString& sName);

// Maps a whole file read-only; null on failure. uSize receives the size.
void* tMapFile(const wxString& sPath, unsigned long long& uSize);
// Unmaps an address returned by tMapFile (0 on success); any other address
// is a fatal error.
int tUnmapFile(void* pAddress);

// tcBackgroundProcessingLocker keeps background work from starting for its
// scope (open, save, import, close); guards nest.
class tcBackgroundProcessingLocker
{
public:
    tcBackgroundProcessingLocker();
    ~tcBackgroundProcessingLocker();
    tcBackgroundProcessingLocker(const tcBackgroundProcessingLocker&) = delete;
    tcBackgroundProcessingLocker& operator=(const tcBackgroundProcessingLocker&) = delete;
};
