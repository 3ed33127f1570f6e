/*
 * Writes entries as private XML files below a per-user Recovery folder, and extracts the entry's
 * XML from the text of such a file. Writing goes from making the folder, through the entry's XML
 * text, to a replacing file that is committed last. Separately, a chain of scope objects keeps the
 * entry IDs of a remote save within reach while it runs.
 */
#include "services/vkRecoveryFiles.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkUtils.h"
#include "io/vkExportXML.h"
#include "model/vkNode.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <sys/stat.h>
#include <unistd.h>

std::wstring tRecoveryFolderKey(const std::wstring& sText)
{
    // FNV-1a over the characters: the names of folders already written must
    // stay what they were.
    unsigned long long h = 1469598103934665603ULL;
    // Each character goes in whole, not as bytes, and the product wraps at 64 bits. The key comes
    // out as 16 lower-case hex digits, padded with zeros.
    for (wchar_t c : sText)
    {
        h ^= static_cast<unsigned long long>(c);
        h *= 1099511628211ULL;
    }
    return wxString::Format(L"%016llx", h).ToStdWstring();
}

std::wstring tRecoveryRoot() { return tPlatformUserDataFolder(g_sAppName.ToStdWstring()) + L"/Recovery"; }

bool tMakeRecoveryFolder(const std::wstring& sFolder)
{
    if (!wxFileName::Mkdir(sFolder, 0700, wxPATH_MKDIR_FULL))
        return false;
    // A folder made open to others before (by hand, or by an older
    // version) is closed; one not ours, or a link, is left alone.
    const std::wstring sRoot = tRecoveryRoot();
    if (sFolder.compare(0, sRoot.size(), sRoot) != 0)
        return true;
    // Walks from the root down: for a folder a/b below the root it checks the root, a and a/b, and
    // nothing above the root. lstat does not follow a link, so a link fails the directory test. A
    // failed chmod does not change the result.
    size_t nEnd = sRoot.size();
    while (true)
    {
        const std::string s8 = tToUTF8(sFolder.substr(0, nEnd));
        struct stat st;
        if (::lstat(s8.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0)
            ::chmod(s8.c_str(), 0700);
        if (nEnd >= sFolder.size())
            break;
        nEnd = sFolder.find(L'/', nEnd + 1);
        if (nEnd == std::wstring::npos)
            nEnd = sFolder.size();
    }
    return true;
}

// Each step runs only if the one before succeeded, so Commit is reached only with the mode set and
// all bytes written.
bool tWriteRecoveryBytes(const std::wstring& sPath, const void* pData, size_t nBytes, bool bSync)
{
    tcReplacingFile file;
    // Private before the first byte: a file replaced would otherwise pass
    // on the looser mode of an older one.
    return file.Create(tToUTF8(sPath), "rec") && ::fchmod(file.GetFD(), 0600) == 0 &&
           tWriteAllToFD(file.GetFD(), pData, nBytes) && file.Commit(bSync);
}

bool tWriteEntryXMLFile(tcEntry* pEntry, const std::wstring& sPath, bool bSync)
{
    const std::string sText = tEntryXMLFile(pEntry, true);
    return tWriteRecoveryBytes(sPath, sText.data(), sText.size(), bSync);
}

// A declaration or document type that lacks its end yields an empty text rather than a part of
// one.
wxString tEntryXMLOfRecoveryFile(const wxString& sFileText)
{
    wxString sText = sFileText;
    const size_t nStart = sText.find(L"<", sText.StartsWith(L"\uFEFF") ? 1 : 0);
    if (nStart != wxString::npos && sText.compare(nStart, 5, L"<?xml") == 0)
    {
        const size_t nEnd = sText.find(L"?>", nStart);
        sText = nEnd == wxString::npos ? wxString() : sText.Mid(nEnd + 2);
    }
    sText.Trim(false).Trim(true);
    if (sText.StartsWith(L"<!DOCTYPE"))
    {
        // Its declarations hold no "]>": their values are escaped.
        const size_t nEnd = sText.find(L"]>");
        sText = nEnd == wxString::npos ? wxString() : sText.Mid(nEnd + 2);
        sText.Trim(false);
    }
    return sText;
}

// A headword of 61 characters is cut to 60 and three dots, while one of 60 stays whole. 103
// headwords give the first 100 in quotes, then "and 3 more".
std::wstring tKeptHeadwords(const std::vector<std::wstring>& aHeadwords)
{
    const size_t nMaxNamed = 100, nMaxLength = 60;
    std::wstring s;
    for (size_t i = 0; i < aHeadwords.size() && i < nMaxNamed; ++i)
    {
        std::wstring sName = aHeadwords[i];
        if (sName.size() > nMaxLength)
            sName = sName.substr(0, nMaxLength) + L"...";
        s += (i ? L", \"" : L"\"") + sName + L"\"";
    }
    if (aHeadwords.size() > nMaxNamed)
        s += L" and " + std::to_wstring(aHeadwords.size() - nMaxNamed) + L" more";
    return s;
}

std::wstring tWriteRecoveryFile(tcEntry* pEntry)
{
    const std::wstring sFolder = tRecoveryRoot();
    if (!tMakeRecoveryFolder(sFolder))
        return L"";
    // The time goes down to the millisecond, so that saving one entry twice normally gives two
    // files.
    const std::wstring sPath = sFolder + L"/entry_" + std::to_wstring(pEntry->GetID()) + L"_" +
                               wxDateTime::UNow().Format(L"%Y%m%d_%H%M%S_%l").ToStdWstring() + L".xml";
    return tWriteEntryXMLFile(pEntry, sPath) ? sPath : L"";
}

namespace
{
// GUI thread only, as every save.
tcRemoteSaveScope* g_pRemoteSave = nullptr;
}

// m_pOuter takes the previous scope before the body replaces it, so scopes can nest and must end
// in the reverse order of their start. Current gives the innermost one, or null outside of any.
tcRemoteSaveScope::tcRemoteSaveScope(std::set<unsigned> aEntryIDs)
    : m_aEntryIDs(std::move(aEntryIDs)), m_pOuter(g_pRemoteSave)
{
    g_pRemoteSave = this;
}

tcRemoteSaveScope::~tcRemoteSaveScope() { g_pRemoteSave = m_pOuter; }

tcRemoteSaveScope* tcRemoteSaveScope::Current() { return g_pRemoteSave; }
