/*
 * Puts exported text into files below one folder on disk, either picked by the user or kept in the
 * user's private temporary folder. Choose has to succeed first, because it fills m_sFolder, which
 * EnsureFoldersForFile and WriteItem put in front of relative names. Both kinds of target write
 * through CExportTargetDisk::WriteFile, which adds the UTF-8 mark and records failures for
 * GetNumErrors and GetError to report later.
 */
#include "exporters/ExportTarget.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkFile.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"

#include <wx/choicdlg.h>
#include <wx/filename.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kUTF8Mark[] = "\xEF\xBB\xBF";

}

std::wstring CExportTarget::GetDefaultFolderStructureLua() { return std::wstring(); }

bool CExportTarget::EnsureFoldersForFile(const std::wstring& sRelativePath)
{
    std::wstring sFull;
    if (!m_sFolder.empty())
        sFull = tFromUTF8(m_sFolder) + L"/" + sRelativePath;
    else
        sFull = sRelativePath;
    if (sFull.empty())
        return true;
    // Deepest first, then walked from the shortest.
    std::vector<std::wstring> asPrefixes;
    std::wstring sRest = sFull;
    // With folder "/out" and file "a/b/x.xml" this collects "/out/a/b", "/out/a" and "/out". The
    // leading slash leaves an empty prefix, which is skipped.
    for (size_t nSlash = sRest.rfind(L'/'); nSlash != std::wstring::npos; nSlash = sRest.rfind(L'/'))
    {
        sRest.resize(nSlash);
        if (!sRest.empty() && m_asEnsuredFolders.count(sRest) == 0)
            asPrefixes.push_back(sRest);
    }
    for (auto it = asPrefixes.rbegin(); it != asPrefixes.rend(); ++it)
    {
        // Stops at the first failure, since deeper folders depend on this one. The failed folder
        // is not remembered, so the next file tries it again.
        if (!EnsureFolder(*it))
            return false;
        m_asEnsuredFolders.insert(*it);
    }
    return true;
}

bool CExportTarget::WriteItem(const std::string& sRelativeName, const std::string& sContent, bool bAppend)
{
    return WriteFile(m_sFolder + "/" + sRelativeName, sContent, bAppend);
}

bool CExportTargetDisk::Choose()
{
    if (!tPromptMayAskFile())
        return false;
    tsPromptFileRequest request;
    request.eKind = tePromptFileKind::Folder;
    request.sTitle = L"Choose target directory";
    std::vector<std::wstring> aPaths;
    if (tPromptAskFile(request, aPaths) != wxID_OK || aPaths.empty() || aPaths.front().empty())
        return false;
    m_sFolder = tToUTF8(aPaths.front());
    return true;
}

std::wstring CExportTargetDisk::GetSettings() { return L"Settings:\nFolder:" + tFromUTF8(m_sFolder); }

std::wstring CExportTargetDisk::GetError(int nIndex)
{
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_asErrors.size())
        return std::wstring();
    return m_asErrors[static_cast<size_t>(nIndex)];
}

bool CExportTargetDisk::EnsureFolder(const std::wstring& sPath) { return tEnsureFolderTreeExists(sPath); }

bool CExportTargetDisk::WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend)
{
    int nFlags = O_WRONLY | O_CREAT | O_CLOEXEC | (bAppend ? O_APPEND : O_TRUNC);
    // Makes the open fail when the last part of the path is a symbolic link; links among the
    // parent folders are still followed.
    if (m_bNoFollowLinks)
        nFlags |= O_NOFOLLOW;
    const int fd = ::open(sPath.c_str(), nFlags, m_bNoFollowLinks ? 0600 : 0666);
    bool bOK = fd >= 0;
    if (bOK)
    {
        // The mark starts the file; an appending write into a file that
        // already has content must not put a second one in the middle.
        struct stat st;
        // Without bAppend the file was just truncated, so it is empty without asking. If fstat
        // fails, the file counts as having content and gets no mark.
        const bool bEmpty = !bAppend || (::fstat(fd, &st) == 0 && st.st_size == 0);
        if (bEmpty)
            bOK = tWriteAllToFD(fd, kUTF8Mark, 3);
        bOK = bOK && tWriteAllToFD(fd, sContent.data(), sContent.size());
        // The close stands first so that it also runs after a failed write, and its own error
        // counts as a failure too.
        bOK = (::close(fd) == 0) && bOK;
    }
    if (!bOK)
    {
        // The count and the list grow together, so each index below GetNumErrors has a text.
        ++m_nErrors;
        m_asErrors.push_back(L"Failed to create file [" + tFromUTF8(sPath) + L"]");
    }
    return bOK;
}

CExportTargetDiskTemp::~CExportTargetDiskTemp()
{
    if (!m_sLastFile.empty() && wxFileName::FileExists(m_sLastFile))
        wxRemoveFile(m_sLastFile);
}

bool CExportTargetDiskTemp::Choose()
{
    // The user's own 0700 folder: a shared temporary folder would let
    // another user plant the folder or a link in it beforehand.
    const std::wstring sPrivate = tPrivateTempFolder();
    // Without it there is no safe place, and an empty folder would put the
    // files at the root of the file system.
    if (sPrivate.empty())
        return false;
    const std::wstring sFolder = sPrivate + L"/vantorExport";
    tEnsureFolderTreeExists(sFolder);
    m_sFolder = tToUTF8(sFolder);
    return true;
}

bool CExportTargetDiskTemp::WriteFile(const std::string& sPath, const std::string& sContent, bool bAppend)
{
    // Set before the write, so a file left half written by a failure is also deleted by the
    // destructor.
    m_sLastFile = tFromUTF8(sPath);
    if (bAppend)
        m_sContent += sContent;
    else
        m_sContent = sContent;
    return CExportTargetDisk::WriteFile(sPath, sContent, bAppend);
}

CExportTarget* tChooseExportTarget()
{
    wxArrayString asKinds;
    asKinds.Add(L"Local disk");
    if (asKinds.size() == 1)
        return new CExportTargetDisk();
    const int nChoice = wxGetSingleChoiceIndex(L"Select where you would like to export the files", L"Choose a target",
                                               asKinds, nullptr);
    if (nChoice >= 0 && asKinds[static_cast<size_t>(nChoice)] == L"Local disk")
        return new CExportTargetDisk();
    return nullptr;
}
