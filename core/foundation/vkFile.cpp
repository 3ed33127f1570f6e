#include "foundation/vkFile.h"

#include "foundation/vkAppContext.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkSecretMask.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"

#include <wx/dir.h>
#include <wx/log.h>
#include <wx/string.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
int64_t tGetFileSize8(const std::string& s)
{
    struct stat st;
    if (s.empty() || stat(s.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::wstring tPathAppend(const std::wstring& sPath, const std::wstring& sName)
{
    if (sPath.empty())
        return sName;
    if (sPath.back() == L'/')
        return sPath + sName;
    return sPath + L"/" + sName;
}

std::string tStripTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// Mappings made by tMapFile. Kept for the whole process so that a document
// closed during exit still finds its mapping.
std::map<void*, unsigned long long>& tMappings()
{
    static std::map<void*, unsigned long long>* s_pMap = new std::map<void*, unsigned long long>;
    return *s_pMap;
}
}

namespace
{
// A file the program keeps open (a log, an export under way) must not stay
// open in a child it starts meanwhile.
std::string tCloseOnExecMode(std::string sMode)
{
    if (sMode.find('e') == std::string::npos)
        sMode += 'e';
    return sMode;
}
}

FILE* _wfopen(const wchar_t* sPath, const wchar_t* sMode)
{
    std::string sPath8 = tToUTF8(sPath);
    std::string sMode8 = tCloseOnExecMode(tToUTF8(sMode));
    return std::fopen(sPath8.c_str(), sMode8.c_str());
}

FILE* tOpenFile(const wchar_t* sPath, const wchar_t* sMode, bool)
{
    FILE* f = _wfopen(sPath, sMode);
    if (f)
        return f;
    std::string sPath8 = vkWCToMB(g_nEncoding, wxString(sPath ? sPath : L""));
    std::string sMode8 = tCloseOnExecMode(vkWCToMB(g_nEncoding, wxString(sMode ? sMode : L"")));
    f = std::fopen(sPath8.c_str(), sMode8.c_str());
    if (f)
        vkLog(L"tOpenFile failed on %s, succeeded on fopen.", sPath ? sPath : L"");
    else
        vkLog(L"tOpenFile totally failed on %s", sPath ? sPath : L"");
    return f;
}

bool tMkdir(const wchar_t* sPath, unsigned nMode)
{
    wxLogNull noLog;
    std::string s = tToUTF8(sPath);
    return !s.empty() && mkdir(s.c_str(), static_cast<mode_t>(nMode)) == 0;
}

bool tMkdir(const std::wstring& sPath, unsigned nMode) { return tMkdir(sPath.c_str(), nMode); }

bool tEnsureFolderTreeExists(const std::wstring& sPath, unsigned nMode)
{
    tcDebugInfo trace("tEnsureFolderTreeExists");
    if (sPath.empty())
        return false;
    if (tFolderExists(sPath))
        return true;

    std::wstring s = sPath;
    if (s == L"~" || s.compare(0, 2, L"~/") == 0)
        s = tPlatformHomeFolder() + s.substr(1);
    if (s.empty() || s[0] != L'/')
    {
        char* pCwd = getcwd(nullptr, 0);
        if (!pCwd)
            return false;
        s = tPathAppend(tFromUTF8(pCwd), s);
        std::free(pCwd);
    }
    // Resolve "." and ".." by name, before anything is created.
    std::vector<std::wstring> aPieces, aParts;
    tcStrTok::StrTokFast(s.c_str(), aPieces, L'/');
    for (const std::wstring& sPart : aPieces)
    {
        if (sPart == L"..")
        {
            if (!aParts.empty())
                aParts.pop_back();
        }
        else if (!sPart.empty() && sPart != L".")
            aParts.push_back(sPart);
    }

    std::wstring sCur = L"/";
    for (const std::wstring& sPart : aParts)
    {
        sCur = tPathAppend(sCur, sPart);
        if (!tFolderExists(sCur))
        {
            tMkdir(sCur, nMode);
            if (!tFolderExists(sCur))
                return false;
        }
    }
    // The resolved path answers: the given one may hold "~" or ".." through
    // folders that never existed.
    if (!tFolderExists(sCur))
        tMkdir(sCur, nMode);
    return tFolderExists(sCur);
}

bool tRmDir(wxString sPath, bool bRecursive)
{
    wxLogNull noLog;
    std::string s = tStripTrailingSlashes(tToUTF8(sPath.ToStdWstring()));
    if (s.empty())
        return false;
    if (!bRecursive)
        return rmdir(s.c_str()) == 0;
    struct stat st;
    if (lstat(s.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // remove_all removes symbolic links themselves and never enters them.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(s), ec);
    return !ec && lstat(s.c_str(), &st) != 0;
}

bool tRmFile(const wchar_t* sPath)
{
    if (!sPath || !*sPath)
        return true;
    wxLogNull noLog;
    std::string s = tToUTF8(sPath);
    return !s.empty() && unlink(s.c_str()) == 0;
}

bool tCopyFile(const std::wstring& sSource, const std::wstring& sTarget)
{
    const wchar_t* sSrc = sSource.c_str();
    const wchar_t* sTgt = sTarget.c_str();
    int64_t nSize = tGetFileSize8(tToUTF8(sSource));
    if (nSize < 0)
    {
        vkLogError(L"tCopyFile: Input path filesize returned -1 (%s => %s)", sSrc, sTgt);
        return false;
    }
    FILE* fIn = tOpenFile(sSrc, L"rb");
    if (!fIn)
    {
        vkLogError(L"tCopyFile: Couldn't open input path (%s => %s)", sSrc, sTgt);
        return false;
    }

    // The copy goes to a file beside the target, which is replaced only when
    // every byte was written and the file was closed without error.
    std::string sTarget8 = tToUTF8(sTarget);
    std::string sTemp8;
    int fd = -1;
    for (int nTry = 0; nTry < 100 && fd < 0 && !sTarget8.empty(); ++nTry)
    {
        sTemp8 = sTarget8 + ".~" + std::to_string(getpid()) + "-" + std::to_string(nTry);
        fd = open(sTemp8.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    FILE* fOut = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!fOut)
    {
        if (fd >= 0)
        {
            close(fd);
            unlink(sTemp8.c_str());
        }
        std::fclose(fIn);
        vkLogError(L"tCopyFile: Couldn't open output path (%s => %s)", sSrc, sTgt);
        return false;
    }
    struct stat stOld;
    if (stat(sTarget8.c_str(), &stOld) == 0 && S_ISREG(stOld.st_mode))
        fchmod(fd, stOld.st_mode & 0777);

    const uint64_t kChunk = 16384;
    std::vector<char> aBuf(kChunk);
    uint64_t uLeft = static_cast<uint64_t>(nSize);
    while (uLeft > 0)
    {
        uint64_t uChunk = uLeft < kChunk ? uLeft : kChunk;
        size_t nRead = std::fread(aBuf.data(), 1, uChunk, fIn);
        if (nRead < uChunk)
        {
            vkLogError(L"tCopyFile: %d,%d (actual,expected) read count mismatch", static_cast<int>(nRead),
                       static_cast<int>(uChunk));
            break;
        }
        size_t nWritten = std::fwrite(aBuf.data(), 1, uChunk, fOut);
        if (nWritten < uChunk)
        {
            vkLogError(L"tCopyFile: %d,%d (actual,expected) write count mismatch",
                       static_cast<int>(nWritten), static_cast<int>(uChunk));
            break;
        }
        uLeft -= uChunk;
    }
    std::fclose(fIn);
    bool bClosed = std::fclose(fOut) == 0;
    if (uLeft > 0 || !bClosed || rename(sTemp8.c_str(), sTarget8.c_str()) != 0)
    {
        unlink(sTemp8.c_str());
        vkLogError(L"tCopyFile: Error copying (%s => %s)", sSrc, sTgt);
        return false;
    }
    return true;
}

bool tCopyDir(wxString sSource, wxString sTarget, bool bUnused)
{
    std::wstring sSrc = sSource.ToStdWstring();
    std::wstring sTgt = sTarget.ToStdWstring();
    std::string sSrc8 = tToUTF8(sSrc);
    std::string sTgt8 = tToUTF8(sTgt);
    mkdir(sTgt8.c_str(), 0777);
    DIR* pDir = sSrc8.empty() ? nullptr : opendir(sSrc8.c_str());
    if (!pDir)
        return false;
    // The target itself is skipped when it lies inside the source, so that
    // a copy into a subfolder does not copy itself without end.
    struct stat stTarget;
    bool bHaveTarget = stat(sTgt8.c_str(), &stTarget) == 0;

    std::vector<std::wstring> aFolders, aLinks, aFiles;
    while (dirent* pEntry = readdir(pDir))
    {
        std::string sName8 = pEntry->d_name;
        if (sName8 == "." || sName8 == "..")
            continue;
        std::string sFull8 = sSrc8 + "/" + sName8;
        struct stat st;
        if (lstat(sFull8.c_str(), &st) != 0)
            continue;
        std::wstring sName = tFromUTF8(sName8);
        if (sName.empty())
            continue;
        if (S_ISDIR(st.st_mode))
        {
            if (bHaveTarget && st.st_dev == stTarget.st_dev && st.st_ino == stTarget.st_ino)
                continue;
            aFolders.push_back(sName);
        }
        else if (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && tGetFileSize8(sFull8) >= 0))
            aFiles.push_back(sName);
        else if (S_ISLNK(st.st_mode))
            aLinks.push_back(sName);
    }
    closedir(pDir);

    for (const std::wstring& sName : aFolders)
        if (!tCopyDir(wxString(sSrc + L"/" + sName), wxString(sTgt + L"/" + sName), bUnused))
            return false;
    // A link to a folder (or to nothing) is copied as a link; following it
    // could loop.
    for (const std::wstring& sName : aLinks)
    {
        std::string sFrom8 = tToUTF8(sSrc + L"/" + sName);
        std::string sTo8 = tToUTF8(sTgt + L"/" + sName);
        std::vector<char> aLink(4096);
        ssize_t n = readlink(sFrom8.c_str(), aLink.data(), aLink.size() - 1);
        if (n < 0)
            return false;
        aLink[n] = 0;
        unlink(sTo8.c_str());
        if (symlink(aLink.data(), sTo8.c_str()) != 0)
            return false;
    }
    for (const std::wstring& sName : aFiles)
        if (!tCopyFile(sSrc + L"/" + sName, sTgt + L"/" + sName))
            return false;
    return true;
}

void tFindAllFiles(std::vector<wxString>& aOut, const wxString& sFolder, const wxString& sPattern,
                   bool bRecursive)
{
    wxLogNull noLog;
    if (!tFolderExists(sFolder.ToStdWstring()))
        return;
    wxArrayString aFound;
    int nFlags = wxDIR_FILES | wxDIR_HIDDEN;
    // Links are not followed into folders, so that a link loop ends.
    if (bRecursive)
        nFlags |= wxDIR_DIRS | wxDIR_NO_FOLLOW;
    wxDir::GetAllFiles(sFolder, &aFound, sPattern, nFlags);
    for (const wxString& s : aFound)
        aOut.push_back(s);
}

void tFindAllFilesW(std::vector<std::wstring>& aOut, const std::wstring& sFolder,
                    const std::wstring& sPattern, bool bRecursive)
{
    std::vector<wxString> aFound;
    tFindAllFiles(aFound, wxString(sFolder), wxString(sPattern), bRecursive);
    for (const wxString& s : aFound)
        aOut.push_back(s.ToStdWstring());
}

std::vector<wxString> tFindAllFiles(const wxString& sFolder, const wxString& sPattern, bool bRecursive)
{
    std::vector<wxString> aOut;
    tFindAllFiles(aOut, sFolder, sPattern, bRecursive);
    return aOut;
}

int64_t tGetFileSize(const wxString& sPath) { return tGetFileSize8(tToUTF8(sPath.ToStdWstring())); }

void tMakeValidFilename(wxString& sName)
{
    static const wchar_t sForbidden[] = L"\\/:*?\"<>|";
    for (size_t i = 0; i < sName.length(); ++i)
        if (wcschr(sForbidden, static_cast<wchar_t>(sName[i].GetValue())))
            sName[i] = '_';
}

void* tMapFile(const wxString& sPath, unsigned long long& uSize)
{
    std::wstring sPathW = sPath.ToStdWstring();
    // A document name that is no file may be a connection string.
    vkLog(L"tMapFile(%s)", tMaskSecrets(sPathW).c_str());
    std::string sPath8 = tToUTF8(sPathW);
    int fd = sPath8.empty() ? -1 : open(sPath8.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        vkLog(L"Error opening file descriptor of file to memory map [%s]", tMaskSecrets(sPathW).c_str());
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        close(fd);
        vkLog(L"Error: could not STAT file to memory map [%s]", sPathW.c_str());
        return nullptr;
    }
    uSize = static_cast<unsigned long long>(st.st_size);
    void* p = mmap(nullptr, static_cast<size_t>(uSize), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED)
    {
        vkLog(L"Error executing mmap on file descriptor for file  [%s]", sPathW.c_str());
        return nullptr;
    }
    tMappings()[p] = uSize;
    return p;
}

int tUnmapFile(void* pAddress)
{
    tcLog::LogStr(std::string("tUnmapFile"), true);
    std::map<void*, unsigned long long>& m = tMappings();
    auto it = m.find(pAddress);
    if (it == m.end())
        tAssert("vkFile", __LINE__, "address was mapped by tMapFile");
    unsigned long long uSize = it->second;
    m.erase(it);
    return munmap(pAddress, static_cast<size_t>(uSize));
}

tcBackgroundProcessingLocker::tcBackgroundProcessingLocker() { tApp()->PreventBackgroundProcess(); }

tcBackgroundProcessingLocker::~tcBackgroundProcessingLocker() { tApp()->AllowBackgroundProcess(); }

bool tWriteAllToFD(int fd, const void* pData, size_t n)
{
    const char* p = static_cast<const char*>(pData);
    while (n > 0)
    {
        const ssize_t nDone = ::write(fd, p, n);
        if (nDone < 0 && errno == EINTR)
            continue;
        if (nDone <= 0)
            return false;
        p += nDone;
        n -= static_cast<size_t>(nDone);
    }
    return true;
}
