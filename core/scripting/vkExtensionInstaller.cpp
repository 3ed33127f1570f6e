#include "scripting/vkExtensionInstaller.h"

#include "foundation/vkReplacingFile.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cwctype>
#include <memory>
#include <sys/stat.h>

namespace
{
// The path with every link, "." and ".." resolved; empty when it does not
// resolve (missing, or a dangling link).
std::string tRealPath(const std::string& s8)
{
    std::unique_ptr<char, decltype(&std::free)> p(realpath(s8.c_str(), nullptr), &std::free);
    return p ? std::string(p.get()) : std::string();
}

bool tIsInside(const std::string& sReal, const std::string& sRootReal)
{
    if (sReal.empty() || sRootReal.empty())
        return false;
    if (sRootReal == "/" || sReal == sRootReal)
        return true;
    return sReal.size() > sRootReal.size() && sReal.compare(0, sRootReal.size(), sRootReal) == 0 &&
           sReal[sRootReal.size()] == '/';
}

// Why an entry name may not be unpacked, or null when it may.
const wchar_t* tUnsafeNameReason(const std::wstring& sName)
{
    if (!sName.empty() && sName[0] == L'/')
        return L"absolute name";
    if (sName.size() >= 2 && sName[1] == L':' && std::iswalpha(sName[0]))
        return L"drive-letter name";
    size_t nStart = 0;
    while (nStart <= sName.size())
    {
        size_t nEnd = sName.find(L'/', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sName.size();
        if (sName.compare(nStart, nEnd - nStart, L"..") == 0)
            return L"\"..\" in the name";
        nStart = nEnd + 1;
    }
    return nullptr;
}

// Whether the folder, once created, lies inside the target: its deepest
// part that exists already is resolved (following any link there) and
// must be inside; the parts below it are made as plain folders.
bool tFolderStaysInside(const std::wstring& sFolder, const std::string& sRootReal)
{
    std::string s8 = tToUTF8(sFolder);
    while (!s8.empty())
    {
        struct stat st;
        if (lstat(s8.c_str(), &st) == 0)
            return tIsInside(tRealPath(s8), sRootReal);
        const size_t n = s8.rfind('/');
        if (n == std::string::npos || n == 0)
            return false;
        s8.erase(n);
    }
    return false;
}

std::wstring tParentFolder(const std::wstring& sPath)
{
    const size_t n = sPath.rfind(L'/');
    return n == std::wstring::npos ? std::wstring() : sPath.substr(0, n);
}

// Creates a destination folder after checking where it leads; false with a
// warning when it would lead outside or cannot be made.
bool tMakeFolderInside(const std::wstring& sFolder, const std::string& sRootReal, const std::wstring& sArchive,
                       bool& bSkipped)
{
    bSkipped = false;
    if (!tFolderStaysInside(sFolder, sRootReal))
    {
        vkLogVisibleWarning(L"Skipped %s from extension %s: a link there leads outside the target folder",
                            sFolder.c_str(), sArchive.c_str());
        bSkipped = true;
        return false;
    }
    if (!tEnsureFolderTreeExists(sFolder) || !tIsInside(tRealPath(tToUTF8(sFolder)), sRootReal))
    {
        vkLogVisibleWarning(L"Cannot create the folder %s (extension %s)", sFolder.c_str(), sArchive.c_str());
        return false;
    }
    return true;
}

// What the archive's central directory says of one entry, before the
// toolkit cleans it: the toolkit drops a leading "/" from names and the
// file type (link or not) from the attributes.
struct tsRawEntry
{
    std::string sName;
    unsigned nMadeBy = 0;
    uint32_t nExternal = 0;
};

uint32_t tLE(const unsigned char* p, int nBytes)
{
    uint32_t n = 0;
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | p[i];
    return n;
}

// The central directory by local-header offset. Layout used (little-endian):
//   end record   "PK\5\6" ... +12 directory size (4), +16 directory offset (4)
//   entry        "PK\1\2" +5 system made by (1), +28 name length (2),
//                +30 extra length (2), +32 comment length (2),
//                +38 external attributes (4), +42 local header offset (4),
//                +46 name
// Every length is checked against the bytes that remain. Empty when the
// directory cannot be read this way (for example a ZIP64 archive); the
// toolkit's own view of the entries is used then.
std::map<uint64_t, tsRawEntry> tReadCentralDirectory(const std::wstring& sArchive)
{
    std::map<uint64_t, tsRawEntry> aEntries;
    FILE* pFile = fopen(tToUTF8(sArchive).c_str(), "rb");
    if (!pFile)
        return aEntries;
    std::unique_ptr<FILE, decltype(&fclose)> closer(pFile, &fclose);
    if (fseeko(pFile, 0, SEEK_END) != 0)
        return aEntries;
    const off_t nSize = ftello(pFile);
    const off_t nTail = std::min<off_t>(nSize, 22 + 65535);
    if (nTail < 22 || fseeko(pFile, nSize - nTail, SEEK_SET) != 0)
        return aEntries;
    std::vector<unsigned char> aTail(static_cast<size_t>(nTail));
    if (fread(aTail.data(), 1, aTail.size(), pFile) != aTail.size())
        return aEntries;
    size_t nEnd = std::string::npos;
    for (size_t i = aTail.size() - 22 + 1; i-- > 0;)
        if (aTail[i] == 'P' && aTail[i + 1] == 'K' && aTail[i + 2] == 5 && aTail[i + 3] == 6)
        {
            nEnd = i;
            break;
        }
    if (nEnd == std::string::npos)
        return aEntries;
    const uint64_t nEndPos = static_cast<uint64_t>(nSize - nTail) + nEnd;
    const uint64_t nDirSize = tLE(&aTail[nEnd + 12], 4), nDirPos = tLE(&aTail[nEnd + 16], 4);
    if (nDirPos + nDirSize > nEndPos || fseeko(pFile, static_cast<off_t>(nDirPos), SEEK_SET) != 0)
        return aEntries;
    std::vector<unsigned char> aDir(static_cast<size_t>(nDirSize));
    if (fread(aDir.data(), 1, aDir.size(), pFile) != aDir.size())
        return aEntries;
    size_t n = 0;
    while (n + 46 <= aDir.size())
    {
        const unsigned char* p = &aDir[n];
        if (p[0] != 'P' || p[1] != 'K' || p[2] != 1 || p[3] != 2)
            break;
        const size_t nName = tLE(p + 28, 2), nExtra = tLE(p + 30, 2), nComment = tLE(p + 32, 2);
        if (46 + nName + nExtra + nComment > aDir.size() - n)
            break;
        tsRawEntry e;
        e.nMadeBy = p[5];
        e.nExternal = tLE(p + 38, 4);
        e.sName.assign(reinterpret_cast<const char*>(p + 46), nName);
        aEntries[tLE(p + 42, 4)] = e;
        n += 46 + nName + nExtra + nComment;
    }
    return aEntries;
}

// Copies the current entry into sDest, written beside it and renamed into
// place; false with a warning naming the file when anything failed.
bool tUnpackFile(wxZipInputStream& zip, const std::wstring& sDest, const std::wstring& sArchive)
{
    tcReplacingFileOutputStream out(sDest);
    bool bOk = out.IsOk();
    static char s_buf[65536];
    while (bOk)
    {
        vkLog(L"Zip.Read(%s)", sDest.c_str());
        zip.Read(s_buf, sizeof(s_buf));
        const size_t n = zip.LastRead();
        tcLog::LogStr(std::string("Zip.Read done"), true);
        if (n == 0)
            break;
        out.Write(s_buf, n);
        if (out.LastWrite() != n || !out.IsOk())
            bOk = false;
    }
    // A damaged entry (bad data or checksum) is a read error at its end.
    if (bOk && zip.GetLastError() == wxSTREAM_READ_ERROR)
    {
        vkLogVisibleWarning(L"Problem with Zip file, damaged entry for %s (%s)", sDest.c_str(), sArchive.c_str());
        return false;
    }
    if (!bOk || !out.Commit())
    {
        vkLogVisibleWarning(L"Could not write %s (extension %s)", sDest.c_str(), sArchive.c_str());
        return false;
    }
    return true;
}
}  // namespace

bool tInstallExtension(const std::wstring& sTarget, const std::wstring& sArchive)
{
    tcDebugInfo scope("tInstallExtension");
    vkLog(L"tInstallExtension");
    vkLog(L"tInstallExtension(%s,%s", sTarget.c_str(), sArchive.c_str());
    if (sTarget.empty() || sArchive.empty())
        return false;
    vkLog(L"EnsureFolderTreeExists:%s (to unpack extension file %s)", sTarget.c_str(), sArchive.c_str());
    tEnsureFolderTreeExists(sTarget);
    if (!tFolderExists(sTarget))
    {
        vkLogVisibleWarning(L"Target folder doesn't exist (%s) (extension %s)", sTarget.c_str(), sArchive.c_str());
        return false;
    }
    const std::string sRootReal = tRealPath(tToUTF8(sTarget));

    // The toolkit reports archive errors through its log, which must not
    // open a dialog; the warning below says it.
    wxLogNull noLog;
    tcLog::LogStr(std::string("Opening zip file"), true);
    wxFFileInputStream file(wxString(sArchive), wxT("rb"));
    const std::wstring sProblem = L"Problem with Zip file, please check the file is in the correct format (Zip). (%s)";
    if (!file.IsOk() || sRootReal.empty())
    {
        vkLogVisibleWarning(sProblem.c_str(), sArchive.c_str());
        return false;
    }
    wxZipInputStream zip(file, wxConvLocal);
    if (!zip.IsOk())
    {
        vkLogVisibleWarning(sProblem.c_str(), sArchive.c_str());
        return false;
    }
    const std::map<uint64_t, tsRawEntry> aRaw = tReadCentralDirectory(sArchive);
    int nEntries = 0;
    for (std::unique_ptr<wxZipEntry> pEntry(zip.GetNextEntry()); pEntry; pEntry.reset(zip.GetNextEntry()))
    {
        ++nEntries;
        std::wstring sName = pEntry->GetInternalName().ToStdWstring();
        unsigned nMadeBy = static_cast<unsigned>(pEntry->GetSystemMadeBy());
        uint32_t nExternal = pEntry->GetExternalAttributes();
        auto itRaw = aRaw.find(static_cast<uint64_t>(pEntry->GetOffset()));
        if (itRaw != aRaw.end())
        {
            sName = wxString(itRaw->second.sName.c_str(), wxConvLocal).ToStdWstring();
            nMadeBy = itRaw->second.nMadeBy;
            nExternal = itRaw->second.nExternal;
        }
        for (wchar_t& c : sName)
            if (c == L'\\')
                c = L'/';
        if (const wchar_t* sWhy = tUnsafeNameReason(sName))
        {
            vkLogVisibleWarning(L"Skipped the entry %s of extension %s (%s)", sName.c_str(), sArchive.c_str(), sWhy);
            continue;
        }
        if (nMadeBy == wxZIP_SYSTEM_UNIX && ((nExternal >> 16) & S_IFMT) == S_IFLNK)
        {
            vkLogVisibleWarning(L"Skipped the entry %s of extension %s (a link)", sName.c_str(), sArchive.c_str());
            continue;
        }
        while (!sName.empty() && sName.back() == L'/')
            sName.pop_back();
        if (sName.empty())
            continue;
        const std::wstring sDest = tPathCombineW(sTarget, sName);
        bool bSkipped = false;
        if (pEntry->IsDir())
        {
            vkLog(L"UNPACK_FOLDER[%s]", sDest.c_str());
            if (!tMakeFolderInside(sDest, sRootReal, sArchive, bSkipped) && !bSkipped)
                return false;
            continue;
        }
        vkLog(L"UNPACK[%s]", sDest.c_str());
        const std::wstring sFolder = tParentFolder(sDest);
        vkLog(L"DIR:%s", sFolder.c_str());
        if (!tMakeFolderInside(sFolder, sRootReal, sArchive, bSkipped))
        {
            if (bSkipped)
                continue;
            return false;
        }
        if (!tUnpackFile(zip, sDest, sArchive))
            return false;
    }
    // Walked to its end, or the file is not a readable archive.
    if (zip.GetLastError() != wxSTREAM_EOF && !(nEntries > 0 && zip.GetLastError() == wxSTREAM_NO_ERROR))
    {
        vkLogVisibleWarning(sProblem.c_str(), sArchive.c_str());
        return false;
    }
    tcLog::LogStr(std::string("tInstallExtension: Success"), true);
    return true;
}

std::vector<std::wstring> tInstallExtensions(const std::wstring& sTarget)
{
    tcDebugInfo scope("tInstallExtensions");
    vkLog(L"tInstallExtensions");
    const std::vector<std::wstring> asChosen =
        tDlgFileOpenMulti(L"*.zip", L"", L"Please select one or more installable extensions", true);
    for (const std::wstring& s : asChosen)
        vkLog(L"SelectedExtensionFile[%s]", s.c_str());
    std::vector<std::wstring> asInstalled;
    if (asChosen.empty())
        return asInstalled;
    if (!tAppNoUserInteraction())
    {
        std::wstring sText = L"Are you sure you would like to install the following?\n\n";
        for (const std::wstring& s : asChosen)
            sText += s + L"\n";
        sText += L"\nThey will be installed into:\n" + sTarget;
        if (tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                              wxNO) != wxYES)
            return asInstalled;
    }
    vkLog(L"Install extensions[%d]", static_cast<int>(asChosen.size()));
    for (const std::wstring& s : asChosen)
    {
        vkLog(L"InstallingExtensionFile[%s]", s.c_str());
        if (tInstallExtension(sTarget, s))
        {
            vkLog(L"Success[%s]", s.c_str());
            asInstalled.push_back(s);
        }
        else
            tcLog::LogStr(std::string("Failed; see log for reasons"), true);
        vkLog(L"InstallingExtensionFile[%s]:Done", s.c_str());
    }
    vkLog(L"Install extensions[%d]:Done", static_cast<int>(asChosen.size()));
    return asInstalled;
}
