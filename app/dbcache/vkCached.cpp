// The cached database document source: its file's place, its opening from
// the file or through the database, and the failure stop.
#include "dbcache/vkCached.h"

#include "database/vkODBCReconnect.h"
#include "dbcache/tcDbTable.h"
#include "dbcache/vkCacheFolders.h"
#include "dbcache/vkNodeBinaryStream.h"
#include "dbcache/vkSortOrderStream.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStream.h"
#include "io/vkKelvoniBlocks.h"
#include "io/vkKelvoniDTD.h"
#include "model/vkPCDATAConversion.h"
#include "foundation/vkAppContext.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "services/vkFatalIOStop.h"
#include "services/vkLoggableSource.h"

#include <wx/app.h>
#include <wx/defs.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ==== versions, names and paths ===============================================

bool tVersionIsNewer(float a, float b) { return a - b > ODBC_SCHEMA_TOLERANCE; }
// Versions are floats, so two that differ by less than ODBC_SCHEMA_TOLERANCE count as the same,
// and neither the newer nor the older test holds for them.
bool tVersionIsOlder(float a, float b) { return b - a > ODBC_SCHEMA_TOLERANCE; }
bool tVersionIsSame(float a, float b) { return std::fabs(a - b) < ODBC_SCHEMA_TOLERANCE; }

bool tCacheVersionTrusted(float fCache, float fSchema)
{
    if (tVersionIsSame(fCache, CACHE_FORMAT_VERSION) && tVersionIsSame(fSchema, 3.1f))
        return true;
    return (tVersionIsSame(fCache, CACHE_FORMAT_VERSION) || tVersionIsNewer(CACHE_FORMAT_VERSION, fCache)) &&
           tVersionIsOlder(fSchema, 3.0f);
}

// Makes one path component out of free text. A replaced character leaves bLeading set, so dots
// behind it are still leading dots: "..\a:b" becomes "___a_b", and ":.x" becomes "__x". Dots after
// the first kept character stay as they are.
std::wstring tCacheNamePart(const std::wstring& sPart)
{
    std::wstring s;
    s.reserve(sPart.size());
    bool bLeading = true;
    for (wchar_t c : sPart)
    {
        const bool bBad = c < 32 || c == 127 || wcschr(L"\\/:*?\"<>|", c) != nullptr;
        // Leading dots would make "." and "..", or a hidden file.
        if (bBad || (bLeading && c == L'.'))
            s += L'_';
        else
        {
            s += c;
            bLeading = false;
        }
    }
    // An empty part, such as an empty table prefix, would leave a path ending in "/", which names
    // a folder and not a file.
    if (s.empty())
        s = L"_";
    // One path component holds at most 255 bytes; long connection strings
    // keep their start and a hash of the whole.
    if (s.size() > 120)
    {
        // The hash is taken over the untouched text, so long strings that differ only after their
        // hundredth character still get different names, barring a hash collision. The result has
        // 100 + 1 + 16 = 117 characters.
        const size_t nHash = std::hash<std::wstring>()(sPart);
        wchar_t sHash[32];
        swprintf(sHash, 32, L"_%016zx", nHash);
        s = s.substr(0, 100) + sHash;
    }
    return s;
}

// One folder for the data source, one file in it for the table prefix. Slashes inside the parts
// were replaced, so the result holds exactly one "/", and CreateFile relies on that when it splits
// the name there.
std::wstring tCacheRelativeName(const std::wstring& sDataSource, const std::wstring& sPrefix)
{
    return tCacheNamePart(tLoggableSource(sDataSource)) + L"/" + tCacheNamePart(sPrefix);
}

namespace
{
// The POSIX and HDF5 calls below take byte strings, so wide paths are converted with wxWidgets'
// file name encoding first.
std::string tNarrowPath(const std::wstring& s) { return wxString(s).ToStdString(wxConvFile); }

// The path with "." parts dropped and ".." parts applied; empty when ".."
// would climb above the start.
std::wstring tNormalise(const std::wstring& sPath)
{
    // Works on the text alone and does not touch the disk. "/a/./b/../c" collects a, then b, drops
    // b at "..", adds c and gives "/a/c". Doubled and trailing slashes vanish because empty parts
    // are skipped.
    std::vector<std::wstring> aParts;
    size_t i = 0;
    while (i <= sPath.size())
    {
        size_t j = sPath.find(L'/', i);
        if (j == std::wstring::npos)
            j = sPath.size();
        const std::wstring sPart = sPath.substr(i, j - i);
        if (sPart == L"..")
        {
            if (aParts.empty())
                return std::wstring();
            aParts.pop_back();
        }
        else if (!sPart.empty() && sPart != L".")
            aParts.push_back(sPart);
        i = j + 1;
    }
    std::wstring r;
    for (const auto& p : aParts)
        r += L"/" + p;
    // A path that reduces to nothing is the root folder; the empty string is kept for the failure
    // above, and tCachePathInside tells the two apart.
    return r.empty() ? L"/" : r;
}

// Resolves symbolic links through realpath, which needs the folder to exist; a folder that is
// missing or cannot be resolved gives an empty string. The buffer comes from malloc, hence the
// free.
std::wstring tRealFolder(const std::wstring& sFolder)
{
    char* p = realpath(tNarrowPath(sFolder).c_str(), nullptr);
    if (!p)
        return std::wstring();
    const std::wstring r = wxString(p, wxConvFile).ToStdWstring();
    free(p);
    return r;
}

// The slash added to the root stops "/a/bc" from counting as inside "/a/b". The root itself does
// not count as inside either, since the path must be longer than root and slash together.
bool tStartsWithFolder(const std::wstring& sPath, const std::wstring& sRoot)
{
    const std::wstring sBase = sRoot == L"/" ? sRoot : sRoot + L"/";
    return sPath.size() > sBase.size() && sPath.compare(0, sBase.size(), sBase) == 0;
}

// lstat does not follow links, so a symbolic link to a folder is no directory here. tIsRegularFile
// treats a link to a file the same way.
bool tIsDirectory(const std::wstring& sPath)
{
    struct stat st;
    return lstat(tNarrowPath(sPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True for a file, a folder or a link, even one whose target is missing, so a dangling link is not
// mistaken for a free place.
bool tExistsAnything(const std::wstring& sPath)
{
    struct stat st;
    return lstat(tNarrowPath(sPath).c_str(), &st) == 0;
}

bool tIsRegularFile(const std::wstring& sPath)
{
    struct stat st;
    return lstat(tNarrowPath(sPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
std::wstring tParentOf(const std::wstring& sPath)
{
    const size_t n = sPath.rfind(L'/');
    return n == std::wstring::npos || n == 0 ? std::wstring(L"/") : sPath.substr(0, n);
}

const wchar_t* const s_sWriteText =
    L"An error occurred attempting to write to the cache file, a corrupted cache file can cause data loss.\nThe "
    L"program will now save an automatic backup of your work and close so that the corrupted cache file can be "
    L"removed.\nPlease contact support for further assistance.";
const wchar_t* const s_sReadText =
    L"An error occurred attempting to read from the cache file, a corrupted cache file can cause data loss.\nThe "
    L"program will now save an automatic backup of your work and close so that the corrupted cache file can be "
    L"removed.\nPlease contact support for further assistance.";

// The caller's status buffer holds 8192 wide characters.
void tCopyStatus(wchar_t* sBuffer, const std::wstring& sText)
{
    if (!sBuffer)
        return;
    // 8191 characters and the closing null fill the buffer exactly; a longer text is cut.
    const size_t n = std::min<size_t>(sText.size(), 8191);
    wmemcpy(sBuffer, sText.c_str(), n);
    sBuffer[n] = 0;
}

// Two invalid stamps count as the same, and a valid one never equals an invalid one. IsEqualTo is
// only reached with two valid dates.
bool tSameStamp(const wxDateTime& a, const wxDateTime& b)
{
    if (!a.IsValid() || !b.IsValid())
        return a.IsValid() == b.IsValid();
    return a.IsEqualTo(b);
}

// Counts read from the file are bounded by the bytes left.
bool tReadCount(wxInputStream* pIn, int& n, int nMinBytes)
{
    // nMinBytes is the least one item can take in the stream. A count of 1000 with nMinBytes 8 is
    // refused unless 8000 bytes are left, so callers can size buffers by the count. The product is
    // formed in 64 bits and cannot overflow. On failure n may hold the bad value.
    if (tStreamBytesLeft(pIn) < 4)
        return false;
    n = Str_ReadInt32(pIn);
    return n >= 0 && int64_t(n) * nMinBytes <= tStreamBytesLeft(pIn);
}

bool tReadInt(wxInputStream* pIn, int& n)
{
    if (tStreamBytesLeft(pIn) < 4)
        return false;
    n = Str_ReadInt32(pIn);
    return true;
}

// The stored length counts UTF-16 units, two bytes each, whatever the width of wchar_t. On failure
// s keeps its former value.
bool tReadString(wxInputStream* pIn, std::wstring& s)
{
    int n = 0;
    if (!tReadCount(pIn, n, 2))
        return false;
    std::u16string units(static_cast<size_t>(n), u'\0');
    if (n && tStreamReadRaw(pIn, &units[0], size_t(n) * 2) != size_t(n) * 2)
        return false;
    s = tUTF16ToWide(units.data(), units.size());
    return true;
}

const char* const s_sPartial = "Partial";
const char* const s_sCached = "Cached";
}

// Tests in two stages: first the text of the path with its ".." parts applied, then the real
// folders on disk. Both the removal of a file and its creation at a fallback place depend on this
// answer.
bool tCachePathInside(const std::wstring& sRoot, const std::wstring& sPath)
{
    const std::wstring sNormRoot = tNormalise(sRoot);
    const std::wstring sNormPath = tNormalise(sPath);
    // A null character inside the path would end it early in the C calls, so the path tested would
    // not be the path used.
    if (sNormRoot.empty() || sNormPath.empty() || sPath.find(L'\0') != std::wstring::npos ||
        !tStartsWithFolder(sNormPath, sNormRoot))
        return false;
    // The parent folder's real place: a symbolic link inside the cache must
    // not lead the path out of it.
    const std::wstring sRealRoot = tRealFolder(sNormRoot);
    const std::wstring sRealParent = tRealFolder(tParentOf(sNormPath));
    // Before the first run the source folder does not exist yet, so a parent that cannot be
    // resolved passes on its text alone. A parent that resolves while the root does not is
    // refused.
    if (sRealRoot.empty() || sRealParent.empty())
        return !sRealRoot.empty() || sRealParent.empty();
    return sRealParent == sRealRoot || tStartsWithFolder(sRealParent, sRealRoot);
}

// Returns true when nothing is left at the path, which includes the case that nothing was there.
// Callers may therefore create a new file right after a true result.
bool tRemoveCacheFile(const std::wstring& sRoot, const std::wstring& sPath)
{
    if (!tExistsAnything(sPath))
        return true;
    if (!tCachePathInside(sRoot, sPath) || !tIsRegularFile(sPath))
    {
        vkLog(L"The cache path [%s] is not a file inside the cache folder; it is left alone", sPath.c_str());
        return false;
    }
    // ENOENT means the file went away between the test and the unlink, which is the wanted state
    // anyway.
    return unlink(tNarrowPath(sPath).c_str()) == 0 || errno == ENOENT;
}

// Locks a file of its own beside the cache file, because the cache file is removed and created
// anew while the lock has to hold. The lock lasts as long as the returned descriptor stays open. A
// result of -1 with bBusy set means another holder; without it, the lock file could not be opened
// or locked.
int tTakeCacheLock(const std::wstring& sCacheFile, bool& bBusy)
{
    bBusy = false;
    const std::string sLock = tNarrowPath(sCacheFile + L".lock");
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock beyond our own close. O_NOFOLLOW makes the open fail when the lock's name is a
    // symbolic link.
    const int fd = open(sLock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // errno is read before close, which may change it.
        bBusy = errno == EWOULDBLOCK;
        close(fd);
        return -1;
    }
    return fd;
}

// Resets the descriptor to -1, so a second call does nothing. The lock file itself stays on disk
// for the next user.
void tReleaseCacheLock(int& nFD)
{
    if (nFD >= 0)
    {
        flock(nFD, LOCK_UN);
        close(nFD);
    }
    nFD = -1;
}

namespace
{
// An older version made the cache folder readable by everyone.
void tMakeFolderPrivate(const std::wstring& sFolder)
{
    // Only a real directory owned by the effective user is changed, and only when group or others
    // have some right: 0755 & 077 leaves 055, so it becomes 0700, while 0700 leaves 0 and is not
    // touched.
    const std::string sName = tNarrowPath(sFolder);
    struct stat st;
    if (lstat(sName.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) != 0)
        chmod(sName.c_str(), 0700);
}
}

// ==== construction ============================================================

tcCached::tcCached()
{
    tDebugContextEnter("Cached");
    tcDebugInfo di("Cached::Cached");
    // Registered here so that a fallback folder can be stored in it.
    if (tcOptions* pOptions = tGetOptions())
        pOptions->AddProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"", L"");
    // The folder has to be known here so that it can be created. LoadDictionaryPartial works out
    // both paths again in its first step, so a CachePath set after construction still counts.
    m_sCacheFolder = tODBCCacheFolder();
    m_sCacheRoot = tODBCCacheBase() + L"/" + m_sCacheFolderName;
    {
        // Keeps wxWidgets' own messages quiet while the folder is made; a failure shows later,
        // when the cache file cannot be created.
        wxLogNull noLog;
        if (!tIsDirectory(m_sCacheFolder))
            tEnsureFolderTreeExists(m_sCacheFolder, 0700);
        tMakeFolderPrivate(m_sCacheFolder);
    }
    m_nLoadCheckInterval = 150000;
    m_bAlwaysReloadEntries = false;
    m_bCheckoutStatusCache = true;
}

tcCached::~tcCached()
{
    {
        tcDebugContext ctx(L"~Cached");
        // Taking OPENCACHE out and flushing marks the file as properly closed. A cache to be
        // discarded keeps the marker, so if its removal below fails, CheckExistingFile still turns
        // it down at the next start.
        if (m_hFile > 0 && !m_bDiscardCache)
        {
            if (HDF5CheckIfFileExists(m_hFile, "OPENCACHE"))
                tHDF5Unlink(m_hFile, "OPENCACHE");
            tHDF5Flush(m_hFile);
        }
        // The order matters: close the file, remove it if it is to be discarded, and only then
        // give up the lock. Released earlier, the lock could let another instance open a file that
        // is about to be deleted.
        CloseFile();
        if (m_bDiscardCache && !m_sCacheFile.empty())
            tRemoveCacheFile(m_sCacheRoot, m_sCacheFile);
        tReleaseCacheLock(m_nLockFD);
    }
    tDebugContextLeave("Cached");
}

// The groups go first, because by default HDF5 keeps a file open as long as an object in it is
// open.
void tcCached::CloseFile()
{
    tHDF5CloseGroup(m_hPartialGroup);
    tHDF5CloseGroup(m_hCachedGroup);
    tHDF5CloseFile(m_hFile);
}

// Switches this object to plain database work for the rest of its life: step 3 of the load and
// LoadCheckouts then call the base class directly. The reason is kept in m_sNoCacheReason as well
// as logged.
void tcCached::GoWithoutCache(const std::wstring& sWhy)
{
    vkLog(L"Opening [%s] through the database without the local cache: %s",
          tLoggableSource(m_sDataSourceName.ToStdWstring()).c_str(), sWhy.c_str());
    m_bNoCache = true;
    m_sNoCacheReason = sWhy;
    CloseFile();
}

int tcCached::GetMaximumEntriesAllowedInMemory()
{
    // Protected entries use up the budget of 200: with 30 protected, 170 remain. The cast makes
    // the result negative, not a huge unsigned number, when more than 200 are protected.
    return 200 - static_cast<int>(g_App.GetNumProtected());
}

// ==== the failure stop ========================================================

void tcCached::FailureStop(const char* sWhat, bool bRead, int nLine)
{
    // The flag comes before the stop, so that the destructor deletes the file however the stop
    // ends. Callers still return a failure after this call, in case control comes back.
    m_bDiscardCache = true;
    vkLog(L"%S failed [%S] [%d], saving automatic backup and terminating.", sWhat, "CachedIO", nLine);
    tFatalIOStop(GetDoc(), bRead ? s_sReadText : s_sWriteText, L"CachedIO");
}

// ==== datasets ================================================================

bool tcCached::WriteRootDataset(const char* sName, wxMemoryOutputStream& out, const char* sScope, int nLine)
{
    tcDebugInfo di(sScope);
    if (m_hFile <= 0)
        return true;
    const size_t n = out.GetLength();
    std::vector<unsigned char> a(n);
    if (n)
        out.CopyTo(a.data(), n);
    if (!WriteBinaryStream(m_hFile, sName, a.data(), n))
    {
        FailureStop("Writebinarystream", false, nLine);
        return false;
    }
    return true;
}

// Layout: the count, then for each block 16 identifier bytes, its number, name, size and data.
// ReadBlocksFromFile reads in this order, so the two must change together. Without a document a
// count of 0 is written.
bool tcCached::WriteBlocksToFile()
{
    tcDocument* pDoc = GetDoc();
    wxMemoryOutputStream out;
    const unsigned nBlocks = pDoc ? pDoc->GetNumBlocks() : 0;
    Str_WriteInt32(&out, static_cast<int>(nBlocks));
    for (unsigned i = 0; i < nBlocks; ++i)
    {
        tcBlock* p = pDoc->GetBlock(i);
        out.Write(p->GetID().m_aBytes, 16);
        Str_WriteInt32(&out, static_cast<int>(p->GetBlockNum()));
        Str_WriteString(&out, p->GetName());
        Str_WriteInt32(&out, static_cast<int>(p->GetSize()));
        if (p->GetSize())
            out.Write(p->GetData(), p->GetSize());
    }
    return WriteRootDataset("BLOCKS", out, "cWriteBTF", __LINE__);
}

// Writes all five stamps and the version on each call, as the dataset is replaced as a whole. The
// order of the list must match the one in ReadTimestampsFromFile, since the stamps carry no names.
bool tcCached::WriteTimestampsToFile()
{
    wxMemoryOutputStream out;
    for (const wxDateTime* p :
         {&m_dtDocumentModified, &m_dtUsersModified, &m_dtStylesModified, &m_dtBlocksModified, &m_dtDTDModified})
        Str_WriteDateTime(&out, *p);
    // The document version the cached entries are current with follows the
    // stamps; a cache written without it is taken as older than every
    // versioned save.
    Str_WriteInt32(&out, static_cast<int>(m_nSeenDocumentVersion));
    return WriteRootDataset("Timestamps", out, "cWTTF", __LINE__);
}

// This dataset holds more than the name says: loading or saving styles, cross references, users or
// reference tables rewrites it too. ReadDTDFromFile takes the header and the body in the same
// order.
bool tcCached::WriteDTDToFile()
{
    tcDocument* pDoc = GetDoc();
    wxMemoryOutputStream out;
    Save_DTDAndStylesHeader(pDoc, &out);
    Save_DTDAndStyles(&out, pDoc);
    return WriteRootDataset("DTD", out, "cWriteDTDTF", __LINE__);
}

bool tcCached::WriteSortOrdersToFile()
{
    wxMemoryOutputStream out;
    WriteSortOrdersToStream(GetDoc(), &out);
    return WriteRootDataset("SortOrders", out, "cWSOTF", __LINE__);
}

namespace
{
// A count followed by pairs of 4 + 4 bytes; tReadRoles passes that 8 to tReadCount as the least
// size of an item.
void tWriteRoles(wxOutputStream* pOut, const std::vector<tcAttributeDesc>& a)
{
    Str_WriteInt32(pOut, static_cast<int>(a.size()));
    for (const auto& d : a)
    {
        Str_WriteInt32(pOut, static_cast<int>(d.idElement));
        Str_WriteInt32(pOut, static_cast<int>(d.idAttribute));
    }
}

bool tReadPair(wxInputStream* pIn, tcAttributeDesc& d)
{
    int nElement = 0, nAttribute = 0;
    if (!tReadInt(pIn, nElement) || !tReadInt(pIn, nAttribute))
        return false;
    d = tcAttributeDesc(static_cast<unsigned>(nElement), static_cast<unsigned>(nAttribute));
    return true;
}

// The list is emptied only once the count has proved plausible. If a pair is missing, the list
// stays partly filled, so the caller has to drop its owner.
bool tReadRoles(wxInputStream* pIn, std::vector<tcAttributeDesc>& a)
{
    int n = 0;
    if (!tReadCount(pIn, n, 8))
        return false;
    a.clear();
    for (int i = 0; i < n; ++i)
    {
        tcAttributeDesc d;
        if (!tReadPair(pIn, d))
            return false;
        a.push_back(d);
    }
    return true;
}
}

// Stores the root and its sections but no entries; those have datasets of their own, written by
// WriteEntry. The order is root ID, five texts, sound path, the root's node data, then the
// sections. Without a root nothing is written and the call succeeds.
bool tcCached::WriteDictionaryToFile()
{
    tcDocument* pDoc = GetDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    if (!pRoot)
        return true;
    wxMemoryOutputStream out;
    Str_WriteInt32(&out, static_cast<int>(pRoot->GetID()));
    // Missing texts are stored as empty ones, so the reader can count on exactly six strings, the
    // sound path being the sixth.
    for (unsigned n = 1; n <= 5; ++n)
    {
        const wchar_t* s = pRoot->GetAttributeSByID(n);
        Str_WriteString(&out, s ? s : L"");
    }
    Str_WriteString(&out, pRoot->GetSoundPath() ? pRoot->GetSoundPath() : L"");
    tcNodeStreamCodec codec(pDoc, this);
    if (!codec.WriteNode(&out, pRoot, false))
    {
        FailureStop("Writebinarystream", false, __LINE__);
        return false;
    }
    // The sections are collected first because their count precedes them in the stream, and
    // children of another type must not be counted.
    std::vector<tcLanguage*> aSections;
    for (unsigned i = 0; i < pRoot->GetNumChildren(); ++i)
        if (auto* p = dynamic_cast<tcLanguage*>(pRoot->GetChild(static_cast<int>(i))))
            aSections.push_back(p);
    Str_WriteInt32(&out, static_cast<int>(aSections.size()));
    for (tcLanguage* p : aSections)
    {
        Str_WriteInt32(&out, static_cast<int>(p->GetID()));
        Str_WriteInt32(&out, p->GetAttributeIByID(2));
        const wchar_t* sName = p->GetAttributeSByID(1);
        const wchar_t* sLinks = p->GetAttributeSByID(4);
        Str_WriteString(&out, sName ? sName : L"");
        Str_WriteString(&out, sLinks ? sLinks : L"");
        // The sort method is stored as its position in the document's list, with -1 for none. The
        // number is only good together with the SortOrders dataset of the same file.
        Str_WriteInt32(&out, p->GetSectionSortMethod() ? pDoc->GetSortMethodIndex(p->GetSectionSortMethod()) : -1);
        tWriteRoles(&out, p->m_aTEDesc);
        tWriteRoles(&out, p->m_aSenseDesc);
        Str_WriteInt32(&out, static_cast<int>(p->m_FreqDesc.idElement));
        Str_WriteInt32(&out, static_cast<int>(p->m_FreqDesc.idAttribute));
        tWriteRoles(&out, p->m_aOutputLemmaSignDesc);
        tWriteRoles(&out, p->m_aNotesDesc);
    }
    return WriteRootDataset("DICTIONARY", out, "cWDALTF", __LINE__);
}

// Restores the stamps that step 7 and the later check for changes compare with the database. Fewer
// than 5 * 13 = 65 bytes cannot hold five stamps and condemn the cache.
bool tcCached::ReadTimestampsFromFile()
{
    tcDebugInfo di("cRTFF");
    std::vector<unsigned char> a;
    if (!ReadBinaryStream(m_hFile, "Timestamps", a) || a.size() < 5 * 13)
    {
        m_bDiscardCache = true;
        return false;
    }
    wxMemoryInputStream in(a.data(), a.size());
    for (wxDateTime* p :
         {&m_dtDocumentModified, &m_dtUsersModified, &m_dtStylesModified, &m_dtBlocksModified, &m_dtDTDModified})
        Str_ReadDateTime(&in, *p);
    m_nSeenDocumentVersion = 0;
    // The version is optional. With 65 bytes in the dataset and all used by the stamps, nothing is
    // left and 0 stands; with 69, the last 4 are read. A negative number is raised to 0.
    if (a.size() - static_cast<size_t>(in.TellI()) >= 4)
        m_nSeenDocumentVersion = std::max(0, Str_ReadInt32(&in));
    return true;
}

bool tcCached::ReadDTDFromFile()
{
    tcDebugInfo di("cReadDTDFF");
    std::vector<unsigned char> a;
    if (!ReadBinaryStream(m_hFile, "DTD", a))
    {
        m_bDiscardCache = true;
        return false;
    }
    wxMemoryInputStream in(a.data(), a.size());
    int nVersion = 0;
    bool bTextFlag = false;
    // The header has to be read first, as it supplies the version and text flag the body is read
    // with; the || keeps that order and skips the body when the header fails.
    if (Load_DTDAndStylesHeader(GetDoc(), &in, nVersion, bTextFlag) != 0 ||
        Load_DTDAndStyles(&in, GetDoc(), nVersion, bTextFlag, nullptr) != 0)
    {
        AddLoadError(L"The DTD of the local cache file cannot be read.");
        m_bDiscardCache = true;
        return false;
    }
    return true;
}

// A missing dataset and an unreadable one are treated alike: the cache is marked for removal and
// the load step fails.
bool tcCached::ReadSortOrdersFromFile()
{
    tcDebugInfo di("cRSOFF");
    std::vector<unsigned char> a;
    if (!ReadBinaryStream(m_hFile, "SortOrders", a))
    {
        m_bDiscardCache = true;
        return false;
    }
    wxMemoryInputStream in(a.data(), a.size());
    if (!ReadSortOrdersFromStream(GetDoc(), &in))
    {
        m_bDiscardCache = true;
        return false;
    }
    return true;
}

// Rebuilds the root and its sections in the order WriteDictionaryToFile stored them. Until
// SetDictionary the new root belongs to this method and every failure deletes it; afterwards the
// document holds it and a later failure leaves it there.
bool tcCached::ReadDictionaryFromFile()
{
    tcDebugInfo di("cReadDALFF");
    tcDocument* pDoc = GetDoc();
    std::vector<unsigned char> a;
    auto fail = [&](const wchar_t* sWhy) {
        AddLoadError(std::wstring(L"The sections of the local cache file cannot be read: ") + sWhy);
        m_bDiscardCache = true;
        return false;
    };
    if (!ReadBinaryStream(m_hFile, "DICTIONARY", a))
    {
        m_bDiscardCache = true;
        return false;
    }
    // A second root would replace one that other nodes may already hang from, so the load stops
    // here.
    if (pDoc->GetDictionary())
        return fail(L"the document has a root already");
    wxMemoryInputStream in(a.data(), a.size());
    int nRootID = 0;
    if (!tReadInt(&in, nRootID))
        return fail(L"no root");
    // The node is made from element type 1 of the document's DTD, so the DTD must be loaded before
    // this. The cast checks that the type really yields a root; deleting a null pointer is
    // harmless.
    tcNode* pNode = pDoc->AllocateElementByID(1, false, true);
    tcDictionary* pRoot = dynamic_cast<tcDictionary*>(pNode);
    if (!pRoot)
    {
        delete pNode;
        return fail(L"the element type 1 is no document root");
    }
    pRoot->SetID(static_cast<unsigned>(nRootID));
    std::wstring aTexts[6];
    for (auto& s : aTexts)
        if (!tReadString(&in, s))
        {
            delete pRoot;
            return fail(L"the root's texts end early");
        }
    // aTexts[0] to aTexts[4] belong to attributes 1 to 5, and aTexts[5] is the sound path.
    for (unsigned n = 1; n <= 5; ++n)
        pRoot->SetAttributeSByID(n, aTexts[n - 1].c_str());
    pRoot->SetSoundPath(aTexts[5].c_str());
    tcNodeStreamCodec codec(pDoc, this);
    // Passing the root makes the codec fill this node, whereas ReadGroupEntries passes null and
    // gets a new one.
    if (!codec.ReadNode(&in, pRoot))
    {
        delete pRoot;
        return fail(codec.GetFailure().c_str());
    }
    pDoc->SetDictionary(pRoot);
    pRoot->SetDoc(pDoc);
    int nSections = 0;
    // The 28 bytes are a lower bound. With empty texts and role lists a section still takes 44:
    // five numbers or lengths of 4, four list counts of 4 and the 8 of the frequency pair. A
    // genuine count therefore always passes.
    if (!tReadCount(&in, nSections, 4 * 5 + 8))
        return fail(L"bad section count");
    for (int i = 0; i < nSections; ++i)
    {
        int nID = 0, nOptions = 0, nSort = 0;
        std::wstring sName, sLinks;
        if (!tReadInt(&in, nID) || !tReadInt(&in, nOptions) || !tReadString(&in, sName) || !tReadString(&in, sLinks) ||
            !tReadInt(&in, nSort))
            return fail(L"a section ends early");
        tcNode* p = pDoc->AllocateElementByID(2, false, true);
        tcLanguage* pSection = dynamic_cast<tcLanguage*>(p);
        if (!pSection)
        {
            delete p;
            return fail(L"the element type 2 is no section");
        }
        pSection->SetID(static_cast<unsigned>(nID));
        pSection->SetAttributeIByID(2, nOptions);
        pSection->SetAttributeSByID(1, sName.c_str());
        // As the database load: no quick links, no attribute.
        if (!sLinks.empty())
            pSection->SetAttributeSByID(4, sLinks.c_str());
        // An index of -1 or one beyond the document's list leaves the section without a sort
        // method instead of failing the load.
        pSection->SetSortMethod(nSort >= 0 && nSort < pDoc->GetNumSortMethods() ? pDoc->GetSortMethod(nSort) : nullptr);
        tcAttributeDesc freq;
        if (!tReadRoles(&in, pSection->m_aTEDesc) || !tReadRoles(&in, pSection->m_aSenseDesc) ||
            !tReadPair(&in, freq) || !tReadRoles(&in, pSection->m_aOutputLemmaSignDesc) ||
            !tReadRoles(&in, pSection->m_aNotesDesc))
        {
            delete pSection;
            return fail(L"the roles of a section end early");
        }
        pSection->m_FreqDesc = freq;
        // If no ordered place is found, the section goes to the end. Only when the parent shows
        // that neither call took it is it still ours to delete.
        if (pRoot->AddChildOrdered(pSection) < 0)
            pRoot->AddChildLast(pSection);
        if (pSection->GetParent() != pRoot)
        {
            delete pSection;
            return fail(L"a section cannot be placed under the root");
        }
    }
    return true;
}

bool tcCached::ReadBlocksFromFile()
{
    tcDebugInfo di("cReadBFF");
    tcDocument* pDoc = GetDoc();
    std::vector<unsigned char> a;
    if (!ReadBinaryStream(m_hFile, "BLOCKS", a))
    {
        m_bDiscardCache = true;
        return false;
    }
    wxMemoryInputStream in(a.data(), a.size());
    int nBlocks = 0;
    // The smallest block takes 16 identifier bytes plus three numbers of 4: block number, name
    // length and data size.
    if (!tReadCount(&in, nBlocks, 16 + 12))
    {
        m_bDiscardCache = true;
        return false;
    }
    for (int i = 0; i < nBlocks; ++i)
    {
        _tGUID id;
        int nVersion = 0, nSize = 0;
        std::wstring sName;
        // The data size goes through tReadCount with one byte per item, so the buffer below is
        // never larger than what is left in the stream.
        if (tStreamReadRaw(&in, id.m_aBytes, 16) != 16 || !tReadInt(&in, nVersion) || !tReadString(&in, sName) ||
            !tReadCount(&in, nSize, 1))
        {
            AddLoadError(L"The blocks of the local cache file cannot be read.");
            m_bDiscardCache = true;
            return false;
        }
        std::vector<unsigned char> aData(static_cast<size_t>(nSize));
        if (nSize && tStreamReadRaw(&in, aData.data(), aData.size()) != aData.size())
        {
            m_bDiscardCache = true;
            return false;
        }
        pDoc->SetBlockLoad(id, static_cast<unsigned>(nVersion), sName.c_str(), aData.empty() ? nullptr : aData.data(),
                           static_cast<unsigned>(aData.size()));
    }
    // The masks are parsed out of their block's bytes, so this has to wait until the loop has
    // handed the blocks to the document. An empty masks block is skipped.
    if (tcBlock* p = pDoc->GetBlockByID(g_MasksBlockGUID, 0))
        if (p->GetSize())
        {
            wxMemoryInputStream masks(p->GetData(), p->GetSize());
            ReadBlock_Masks(&masks, p->GetSize(), pDoc);
        }
    // The document-wide special types travel in their block.
    pDoc->ReadSpecialsBlock();
    return true;
}

// The dataset is named after the entry's ID in decimal, so entry 42 is "42" in whichever group it
// is written to. A failure is only returned; the callers decide whether the cache is lost.
bool tcCached::WriteEntry(tHDF5ID hGroup, tcEntry* pEntry)
{
    wxMemoryOutputStream out;
    tcNodeStreamCodec codec(GetDoc(), this);
    if (!codec.WriteNode(&out, pEntry, true))
        return false;
    const size_t n = out.GetLength();
    std::vector<unsigned char> a(n);
    if (n)
        out.CopyTo(a.data(), n);
    return WriteBinaryStream(hGroup, std::to_string(pEntry->GetID()).c_str(), a.data(), n);
}

// Decodes each dataset of a group into an entry. With bLoaded the entries are also put into
// m_mapLoadedEntries, keyed by the ID in the decoded node and not by the dataset's name. The first
// dataset that cannot be read or decoded ends the whole read.
bool tcCached::ReadGroupEntries(tHDF5ID hGroup, bool bLoaded)
{
    std::vector<std::string> aNames;
    if (!tHDF5LinkNames(hGroup, aNames))
        return false;
    tcNodeStreamCodec codec(GetDoc(), this);
    std::vector<unsigned char> a;
    for (const std::string& sName : aNames)
    {
        if (!ReadBinaryStream(hGroup, sName.c_str(), a))
            return false;
        wxMemoryInputStream in(a.data(), a.size());
        tcNode* pNode = codec.ReadNode(&in, nullptr);
        tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
        if (!pEntry)
        {
            vkLog(L"The cached entry [%S] cannot be decoded: %s", sName.c_str(), codec.GetFailure().c_str());
            return false;
        }
        if (bLoaded)
            m_mapLoadedEntries[pEntry->GetID()] = pEntry;
    }
    return true;
}

// Entries in the Cached group count as fully loaded, those in Partial do not. A failure in Cached
// only condemns the file, while one in Partial goes through FailureStop.
bool tcCached::ReadNodesFromFiles()
{
    wxStopWatch watch;
    vkLog(L"<%s>", L"ReadNodesFromFiles");
    if (!ReadGroupEntries(m_hCachedGroup, true))
    {
        m_bDiscardCache = true;
        return false;
    }
    m_nCachedReadMicro = watch.TimeInMicro().GetValue();
    if (!ReadGroupEntries(m_hPartialGroup, false))
    {
        FailureStop("Readbinarystream", true, __LINE__);
        return false;
    }
    const long long nMicro = watch.TimeInMicro().GetValue();
    // The watch runs on through both groups, so the partial time is a difference: 500 in total
    // with 300 after the first group gives 200.
    m_nPartialReadMicro = nMicro - m_nCachedReadMicro;
    vkLogTimingEnd(L"ReadNodesFromFiles", nMicro);
    return true;
}

// ==== opening =================================================================

int tcCached::CheckExistingFile()
{
    if (!tExistsAnything(m_sCacheFile))
    {
        tcLog::LogStr(std::string("No existing cache found"), true);
        return 0;
    }
    if (!tIsRegularFile(m_sCacheFile))
    {
        // A folder or a link where the file belongs is never opened,
        // emptied or replaced.
        GoWithoutCache(L"something other than a cache file is at " + m_sCacheFile);
        return 2;
    }
    vkLog(L"Trying to open cache file [%s]", m_sCacheFile.c_str());
    if (!(m_hFile = tHDF5OpenFile(tNarrowPath(m_sCacheFile))))
    {
        vkLog(L"Opening cache file failed [%s]", m_sCacheFile.c_str());
        return -1;
    }
    m_hPartialGroup = tHDF5OpenGroup(m_hFile, s_sPartial);
    m_hCachedGroup = tHDF5OpenGroup(m_hFile, s_sCached);
    if (!m_hPartialGroup || !m_hCachedGroup)
    {
        CloseFile();
        return -1;
    }
    bool bTrusted = false;
    // Both markers count as soon as they exist, whatever they contain. OPENCACHE is left by a
    // session that did not close the file properly, INCOMPLETECACHE by a full load that did not
    // finish. Only a file with neither of them gets its version read, and one without a version
    // stays untrusted.
    if (HDF5CheckIfFileExists(m_hFile, "OPENCACHE"))
        tcLog::LogStr(std::string("Potentially corrupted cache found, removing it and generating a new one"), true);
    else if (HDF5CheckIfFileExists(m_hFile, "INCOMPLETECACHE"))
        tcLog::LogStr(std::string("Incomplete cache found, removing it and generating a new one"), true);
    else if (HDF5CheckIfFileExists(m_hFile, "CACHEVERSION"))
    {
        std::vector<unsigned char> a;
        if (!ReadBinaryStream(m_hFile, "CACHEVERSION", a) || a.size() < 4)
        {
            m_bDiscardCache = true;
            CloseFile();
            return -1;
        }
        wxMemoryInputStream in(a.data(), a.size());
        const float v = Str_ReadFloat(&in);
        bTrusted = tCacheVersionTrusted(v, m_fSchemaVersion);
        if (!bTrusted)
            tcLog::LogStr(std::string("Outdated cache version found, removing it and generating a new one"), true);
    }
    // The rejected file is closed but not deleted here; CreateFile removes it in the next step.
    if (!bTrusted)
        CloseFile();
    return bTrusted ? 1 : 0;
}

// On success m_hFile is open and the file is private to the user. If the rights cannot be set, the
// file is closed and deleted again, so CreateFile can try the next place. Network paths are
// refused before anything is created.
bool tcCached::CreateFileAt(const std::wstring& sPath)
{
    if (tIsNetworkPath(sPath))
        return false;
    const std::string sName = tNarrowPath(sPath);
    m_hFile = tHDF5CreateFile(sName);
    if (m_hFile <= 0)
        return false;
    // The library creates it for everyone to read; it holds no document
    // data yet, and the folder above lets nobody else in meanwhile.
    if (chmod(sName.c_str(), 0600) != 0)
    {
        vkLog(L"Cannot make the cache file [%s] private", sPath.c_str());
        tHDF5CloseFile(m_hFile);
        unlink(sName.c_str());
        return false;
    }
    return true;
}

// Starts an empty cache file for a full load, at the usual place or else under one of three
// fallback folders. When it returns false, m_bNoCache tells the caller whether to carry on without
// a file or to give up.
bool tcCached::CreateFile()
{
    CloseFile();
    const size_t nSlash = m_sCacheName.find(L'/');
    const std::wstring sSourcePart = m_sCacheName.substr(0, nSlash);
    if (tExistsAnything(m_sCacheFile) && !tRemoveCacheFile(m_sCacheRoot, m_sCacheFile))
    {
        // A folder or a link where the file belongs is never emptied.
        GoWithoutCache(L"something other than a cache file is at " + m_sCacheFile);
        return false;
    }
    {
        wxLogNull noLog;
        const std::wstring sFolder = m_sCacheFolder + sSourcePart;
        // mkdir makes one level only; the cache folder above it was created by the constructor.
        if (!tIsDirectory(sFolder))
            mkdir(tNarrowPath(sFolder).c_str(), 0700);
    }
    vkLog(L"Trying to create cache file [%s]", m_sCacheFile.c_str());
    bool bCreated = CreateFileAt(m_sCacheFile);
    if (!bCreated)
    {
        vkLog(L"Failed to create cache file [%s]", m_sCacheFile.c_str());
        wxLogNull noLog;
        // Tried in this order, and the first folder that takes the file wins. An empty name, as
        // for a folder that cannot be determined, is skipped.
        const std::wstring aFolders[] = {wxStandardPaths::Get().GetDocumentsDir().ToStdWstring(),
                                         wxStandardPaths::Get().GetUserConfigDir().ToStdWstring(),
                                         tPlatformHomeFolder()};
        for (const std::wstring& sFolder : aFolders)
        {
            if (sFolder.empty())
                continue;
            const std::wstring sBase = sFolder + L"/VantorCache/";
            const std::wstring sPath = sBase + m_sCacheFolderName + L"/" + m_sCacheName;
            const std::wstring sRoot = sBase + m_sCacheFolderName;
            bool bBusy = false;
            // The folders are created before tCachePathInside is asked, so that it can resolve
            // them and see where a link really leads.
            if (!tIsNetworkPath(sPath) && tEnsureFolderTreeExists(tParentOf(sPath), 0700) &&
                tCachePathInside(sRoot, sPath))
            {
                // The new place is locked before an old file there is removed, since another
                // instance may be using it. If a later part of the condition fails, the release at
                // the end of the block gives the lock back.
                int nFD = tTakeCacheLock(sPath, bBusy);
                if (nFD >= 0 && tRemoveCacheFile(sRoot, sPath) && CreateFileAt(sPath))
                {
                    // The lock of the first place is exchanged for the new one, so the object
                    // holds one lock, the one that fits m_sCacheFile. The root changes with it,
                    // because the destructor checks the file against the root before deleting.
                    tReleaseCacheLock(m_nLockFD);
                    m_nLockFD = nFD;
                    m_sCacheFile = sPath;
                    m_sCacheRoot = sRoot;
                    vkLog(L"Success creating cache file at fallback path [%s]", sPath.c_str());
                    // The fallback is stored as the setting, so the next start looks there at
                    // once. The trailing slash does no harm, as tODBCCacheBase strips it.
                    if (tcOptions* pOptions = tGetOptions())
                        pOptions->SetStringW(L"/ODBC", L"CachePath", sBase);
                    bCreated = true;
                    break;
                }
                tReleaseCacheLock(nFD);
            }
            vkLog(L"Failed to create cache file [%s]", sPath.c_str());
        }
    }
    if (!bCreated)
    {
        m_bDiscardCache = true;
        return false;
    }
    m_hPartialGroup = tHDF5CreateGroup(m_hFile, s_sPartial);
    m_hCachedGroup = tHDF5CreateGroup(m_hFile, s_sCached);
    // Spares MarkNodeAsNotLoaded a lookup in the Cached group for each entry of a full load, until
    // MarkNodeAsLoaded stores the first one there.
    m_bCachedEmpty = true;
    wxMemoryOutputStream one;
    Str_WriteInt32(&one, 1);
    // The number goes through the stream writer, so its bytes on disk follow the same format as
    // the other numbers in the file.
    int32_t nOne = 0;
    one.CopyTo(&nOne, 4);
    wxMemoryOutputStream ver;
    Str_WriteFloat(&ver, CACHE_FORMAT_VERSION);
    unsigned char aVersion[4];
    ver.CopyTo(aVersion, 4);
    // Both markers are flushed to the file before the version is written. A crash in between can
    // thus not leave a file that has a version but no sign of being unfinished.
    const bool bOK = m_hPartialGroup && m_hCachedGroup && WriteBinaryStream(m_hFile, "INCOMPLETECACHE", &nOne, 4) &&
                     WriteBinaryStream(m_hFile, "OPENCACHE", &nOne, 4) && tHDF5Flush(m_hFile) &&
                     WriteBinaryStream(m_hFile, "CACHEVERSION", aVersion, 4) && tHDF5Flush(m_hFile);
    if (!bOK)
    {
        HDF5ReportErrors();
        m_bDiscardCache = true;
        return false;
    }
    return true;
}

// Does one step for each call and returns 2 while there is more to do, 0 when finished and -1 on
// failure. From a valid cache the steps run 0, 1, 7, 8, 4, 5, 6, 9, 11, 10, 12, then 13 for schema
// 2.0 only, and 14. A full load runs 0, 1, 2 and then stays in 3 until the base class is done.
int tcCached::LoadDictionaryPartial(int& nPercent, wchar_t* sMessage)
{
    char sScope[32];
    snprintf(sScope, sizeof sScope, "cLPart:%d", m_nCacheLoadStep);
    tcDebugInfo di(sScope);
    vkLog(L"cLoadP:%d", m_nCacheLoadStep);
    // Without a cache the base class does the whole load, and its result needs no follow-up on a
    // file.
    if (m_bNoCache && m_nCacheLoadStep == 3)
        return tcODBC::LoadDictionaryPartial(nPercent, sMessage);
    // A negative progress leaves the percentage as it was, and a null text leaves the message.
    auto next = [&](int nStep, int nProgress, const wchar_t* sText) {
        m_nCacheLoadStep = nStep;
        if (nProgress >= 0)
            nPercent = nProgress;
        if (sText)
            tCopyStatus(sMessage, sText);
        return 2;
    };
    // Only marks the file; the destructor deletes it once it is closed.
    auto fail = [&]() {
        m_bDiscardCache = true;
        return -1;
    };
    tcDocument* pDoc = GetDoc();
    switch (m_nCacheLoadStep)
    {
    case 0:
    {
        m_sCacheFolder = tODBCCacheFolder();
        m_sCacheRoot = tODBCCacheBase() + L"/" + m_sCacheFolderName;
        m_sCacheName = tCacheRelativeName(m_sDataSourceName.ToStdWstring(), m_sTablePrefix.ToStdWstring());
        m_sCacheFile = m_sCacheFolder + m_sCacheName;
        std::wstring sWhy;
        bool bBusy = false;
        // The HDF5 library and the path are checked before any folder or lock file is made, so a
        // refused path leaves nothing behind on disk.
        if (!tHDF5VersionUsable(sWhy))
            GoWithoutCache(sWhy);
        else if (!tCachePathInside(m_sCacheRoot, m_sCacheFile))
            GoWithoutCache(L"the cache path leaves the cache folder");
        else
        {
            {
                wxLogNull noLog;
                const std::wstring sFolder = tParentOf(m_sCacheFile);
                if (!tIsDirectory(sFolder))
                    tEnsureFolderTreeExists(sFolder, 0700);
            }
            m_nLockFD = tTakeCacheLock(m_sCacheFile, bBusy);
            if (bBusy)
                GoWithoutCache(L"another instance of the program has its cache file [" + m_sCacheFile + L"] open");
        }
        if (m_bNoCache)
            return next(3, 0, L"Loading from the database");
        return next(1, 0, L"Checking for cache");
    }
    case 1:
    {
        const int n = CheckExistingFile();
        if (n < 0)
            return -1;
        if (n == 2)
            return next(3, 2, L"Loading from the database");
        if (n == 1)
            return next(7, 2, L"Loading dates from cache");
        return next(2, -1, L"No valid cache found - doing full load");
    }
    case 2:
        if (!CreateFile())
        {
            if (m_bNoCache)
            {
                // With no file in use there is nothing to discard, and the destructor must not
                // delete what is at that path.
                m_bDiscardCache = false;
                return next(3, 2, nullptr);
            }
            vkLog(L"Failed to create cache file [%s]", m_sCacheFile.c_str());
            return -1;
        }
        return next(3, 2, nullptr);
    case 3:
    {
        const int n = tcODBC::LoadDictionaryPartial(nPercent, sMessage);
        // The step number stays at 3, so the next call continues the base class load. The base
        // class reports its own progress and message.
        if (n > 0)
            return 2;
        if (n == 0)
        {
            if (m_hFile > 0)
            {
                // The blocks are written once more at the end, and only then does INCOMPLETECACHE
                // go. OPENCACHE remains until the destructor removes it, so a crash later in the
                // session still invalidates the file.
                if (!WriteBlocksToFile())
                    return -1;
                tHDF5Unlink(m_hFile, "INCOMPLETECACHE");
                tHDF5Flush(m_hFile);
            }
            return 0;
        }
        // A full load that fails leaves a half-filled file, which is removed at once. Without a
        // cache the file at that path may belong to another instance and is left alone.
        CloseFile();
        if (!m_bNoCache)
            tRemoveCacheFile(m_sCacheRoot, m_sCacheFile);
        return -1;
    }
    case 7:
    {
        // OPENCACHE is set and flushed before anything is read. If the session ends without the
        // destructor, the next start finds the marker and builds a new cache.
        wxMemoryOutputStream one;
        Str_WriteInt32(&one, 1);
        int32_t nOne = 0;
        one.CopyTo(&nOne, 4);
        if (!WriteBinaryStream(m_hFile, "OPENCACHE", &nOne, 4) || !tHDF5Flush(m_hFile))
            return fail();
        if (!ReadTimestampsFromFile())
            return fail();
        if (!m_pInfoTable || !m_pInfoTable->StartRead(L"", L""))
            return fail();
        if (!m_pInfoTable->SelectNext())
        {
            // The buffers are released on both ways out of the read, so the table can be queried
            // again.
            m_pInfoTable->ClearBulkQueryBuffers(true);
            return fail();
        }
        const wxDateTime dt = m_pInfoTable->GetDateTime(4);
        m_pInfoTable->ClearBulkQueryBuffers(true);
        // Any difference counts, even an older date in the database. The stored nodes are decoded
        // by the DTD, so a changed one makes the whole file useless, and the load goes back to
        // step 2 for a new file.
        if (tSameStamp(dt, m_dtDTDModified))
            return next(8, 4, L"Loading DTD from cache");
        CloseFile();
        return next(2, 0, L"DTD has changed, so entire cache is invalidated, doing full load ...");
    }
    case 8:
        if (!ReadDTDFromFile())
            return fail();
        return next(4, 6, L"Loading sort orders from cache");
    // Sort orders come before the sections, because ReadDictionaryFromFile looks up each stored
    // index in the document's list of sort methods.
    case 4:
        if (!ReadSortOrdersFromFile())
            return fail();
        return next(5, 7, L"Loading sections from cache");
    case 5:
        if (!ReadDictionaryFromFile())
            return fail();
        return next(6, 8, L"Loading blocks from cache");
    case 6:
        if (!ReadBlocksFromFile())
            return fail();
        return next(9, 9, L"Loading nodes from local disk cache");
    case 9:
        if (!ReadNodesFromFiles())
            return fail();
        return next(11, 10, L"Sorting entries");
    case 11:
    {
        wxStopWatch watch;
        vkLog(L"<%s>", L"SortEntries");
        tcDictionary* pRoot = pDoc->GetDictionary();
        // Entries come in as the group lists their datasets, not in a section's own sort order, so
        // each section is sorted once after all of them are read.
        for (unsigned i = 0; pRoot && i < pRoot->GetNumChildren(); ++i)
            if (auto* p = dynamic_cast<tcLanguage*>(pRoot->GetChild(static_cast<int>(i))))
                p->ResortEntries(false, false, false);
        const long long nMicro = watch.TimeInMicro().GetValue();
        vkLogTimingEnd(L"SortEntries", nMicro);
        return next(10, 12, L"Updating status of checked-out nodes");
    }
    case 10:
        if (!LoadCheckouts())
            return fail();
        return next(12, 12, L"Updating Entry List");
    case 12:
    {
        bool bInvalidated = false;
        if (!CheckDocUpToDate(nullptr, bInvalidated))
            return fail();
        if (tVersionIsSame(m_fSchemaVersion, 2.0f))
            return next(13, 12, L"Performing PCDATA upgrade");
        return next(14, 12, L"Finished loading");
    }
    case 13:
    {
        // The conversion changes the document as a whole, so it needs the lock first and then all
        // entries in memory, not just those the cache holds as loaded.
        if (!RequestDocLock())
        {
            AddLoadError(L"Failed to lock document for PCDATA schema upgrade");
            return fail();
        }
        bool bCancelled = false, bInvalidated = false;
        if (!LoadAll(nullptr, false, nullptr, bCancelled, bInvalidated))
        {
            AddLoadError(L"Loading of entire database failed during PCDATA schema upgrade");
            return fail();
        }
        if (!tConvertDocumentFromOldAttrPCDATAModel(pDoc))
        {
            AddLoadError(L"PCDATA schema upgrade failed");
            return fail();
        }
        // Moves on without touching the percentage or the message.
        m_nCacheLoadStep = 14;
        return 2;
    }
    case 14:
        tcLog::LogStr(std::string("Load Finished"), true);
        // Back to 0, so that a later load with this object starts from the beginning.
        m_nCacheLoadStep = 0;
        if (pDoc && pDoc->GetDTD())
            pDoc->GetDTD()->CalculateNextListID();
        return 0;
    default:
        tAssert("CachedIO", __LINE__, "0");
        return -1;
    }
}

// ==== check-outs ==============================================================

bool tcCached::LoadCheckouts()
{
    tcDebugInfo di("cLC");
    if (m_bNoCache)
        return tcODBC::LoadCheckouts();
    tcDocument* pDoc = GetDoc();
    tcUser* pMe = pDoc ? pDoc->GetCurrentUser() : nullptr;
    const int nMe = pMe ? static_cast<int>(pMe->m_nID) : 0;
    (void)nMe;
    AdoptUnknownCheckouts();
    for (;;)
    {
        // The IDs are gathered before any entry is queried, so the check-outs query is finished
        // first. The set also folds duplicate rows into one.
        std::set<unsigned> aIDs;
        const std::wstring sWhere = OwnCheckoutsWhere();
        if (!m_pCheckoutsTable || !m_pCheckoutsTable->StartRead(L"", sWhere))
            return false;
        while (m_pCheckoutsTable->SelectNext())
            aIDs.insert(static_cast<unsigned>(m_pCheckoutsTable->GetInt(0)));
        m_pCheckoutsTable->ClearBulkQueryBuffers(true);
        bool bRestart = false;
        for (unsigned nID : aIDs)
        {
            // Asks only whether the entry's row still exists and is not marked as deleted; the
            // entry itself is loaded further down.
            const std::wstring sEntryWhere = tODBCColumn(m_pEntriesTable, L"node_id") + L" = '" +
                                             std::to_wstring(nID) + L"' and " +
                                             tODBCColumn(m_pEntriesTable, L"deleted") + L" = '0'";
            if (!m_pEntriesTable->StartRead(L"", sEntryWhere))
            {
                m_pEntriesTable->ClearBulkQueryBuffers(true);
                return false;
            }
            const bool bRow = m_pEntriesTable->SelectNext();
            m_pEntriesTable->ClearBulkQueryBuffers(true);
            if (!bRow)
            {
                // No row can mean a deleted entry or a broken connection. A result of 1 means the
                // connection was restored, so nothing read in this pass is relied on. Otherwise
                // the entry is taken as deleted and skipped with a warning, which does not fail
                // the load.
                if (ReconnectIfLost(__FILE__, __LINE__) == 1)
                {
                    bRestart = true;
                    break;
                }
                if (tODBCExitRequested())
                    return false;
                vkLogVisibleWarning(L"Checked-out entry seems to be deleted [nodeid %d]. It's unlikely to be harmful, "
                                    L"but if this keeps happening please click 'Send' to send a report to the "
                                    L"administrators.",
                                    static_cast<int>(nID));
                continue;
            }
            tcNode* pRoot = pDoc->GetDictionary();
            tcNode* pNode = nID && pRoot ? pRoot->FindDescendantByID(nID) : nullptr;
            bool bInvalidated = false;
            if (!LoadEntriesByQuery(pNode, bInvalidated, false, true))
                return false;
            tcEntry* pEntry = dynamic_cast<tcEntry*>(pNode);
            if (!pEntry)
                return false;
            // Entered in the map first: while it is there, MarkNodeAsLoaded leaves the entry out
            // of the file. The next call then moves its dataset from Cached to Partial, so a later
            // session does not take the checked-out state for the stored one.
            m_mapCheckedOut[nID] = pEntry;
            if (!MarkNodeAsNotLoaded(pEntry))
            {
                FailureStop("MarkNodeAsNotLoaded", false, __LINE__);
                return false;
            }
            if (auto* pSection = dynamic_cast<tcLanguage*>(pEntry->GetParent()))
                pSection->m_bRebuildRefCache = true;
        }
        if (!bRestart)
            return true;
    }
}

// ==== loads and saves that rewrite a dataset ==================================

bool tcCached::LoadPlugins()
{
    tcDebugInfo di("cLoadPlugins");
    for (;;)
    {
        if (tcODBC::LoadPlugins())
            return WriteBlocksToFile();
        if (ReconnectIfLost(__FILE__, __LINE__) != 1)
            return false;
    }
}

// This and the following methods share one pattern: the database work comes first, and the &&
// rewrites the matching dataset only if it succeeded. The file thus never holds a change the
// database refused.
bool tcCached::LoadSortOrders()
{
    tcDebugInfo di("cLoadSortOrders");
    return tcODBC::LoadSortOrders() && WriteSortOrdersToFile();
}

bool tcCached::LoadDTD()
{
    tcDebugInfo di("cLoadDTD");
    return tcODBC::LoadDTD() && WriteDTDToFile();
}

bool tcCached::LoadCrossRefs()
{
    tcDebugInfo di("cLoadXRefs");
    return tcODBC::LoadCrossRefs() && WriteDTDToFile();
}

// The argument is ignored and the base class is always called with true; the whole DTD dataset is
// then rewritten.
bool tcCached::LoadStyles(bool)
{
    tcDebugInfo di("cLoadStyles");
    return tcODBC::LoadStyles(true) && WriteDTDToFile();
}

// The DICTIONARY dataset is written once the base class has built the root and sections, since it
// is taken from the document in memory.
bool tcCached::ODBCLoadDocument()
{
    tcDebugInfo di("cLoadDoc");
    return tcODBC::ODBCLoadDocument() && WriteDictionaryToFile();
}

bool tcCached::WriteSortOrders()
{
    tcDebugInfo di("cWriteSortOrders");
    return tcODBC::WriteSortOrders() && WriteSortOrdersToFile();
}

// Both datasets are rewritten here and in SaveStyles. If the first write fails, the second is not
// tried.
bool tcCached::WriteStyles()
{
    tcDebugInfo di("cWriteStyles");
    return tcODBC::WriteStyles() && WriteDTDToFile() && WriteBlocksToFile();
}

bool tcCached::SaveSortOrders()
{
    tcDebugInfo di("cSaveSorting");
    return tcODBC::SaveSortOrders() && WriteSortOrdersToFile();
}

// The root shares its dataset with the sections, so saving it writes all sections again.
bool tcCached::SaveRoot()
{
    tcDebugInfo di("cSaveRN");
    return tcODBC::SaveRoot() && WriteDictionaryToFile();
}

bool tcCached::SavePlugins()
{
    tcDebugInfo di("cSavePlugins");
    return tcODBC::SavePlugins() && WriteBlocksToFile();
}

bool tcCached::SaveStyles()
{
    tcDebugInfo di("cSaveStyles");
    return tcODBC::SaveStyles() && WriteDTDToFile() && WriteBlocksToFile();
}

bool tcCached::SaveUsers()
{
    tcDebugInfo di("cSaveU");
    return tcODBC::SaveUsers() && WriteDTDToFile();
}

bool tcCached::SaveReferenceTables()
{
    tcDebugInfo di("cSaveRT");
    return tcODBC::SaveReferenceTables() && WriteDTDToFile();
}

// Only a result of 1 leads to a cache write. The caller gets the database result alone, because a
// failed write has already gone through FailureStop.
int tcCached::SaveDTD()
{
    tcDebugInfo di("cSaveDTD");
    const int n = tcODBC::SaveDTD();
    if (n == 1)
        WriteDTDToFile();
    return n;
}

// ==== entry bookkeeping =======================================================

bool tcCached::MarkNodeAsLoaded(tcEntry* pEntry)
{
    if (!tcODBC::MarkNodeAsLoaded(pEntry))
    {
        m_bDiscardCache = true;
        return false;
    }
    // A checked-out entry keeps its place in Partial, so that a later session loads it from the
    // database again.
    if (!pEntry || m_hFile <= 0 || m_mapCheckedOut.count(pEntry->GetID()))
        return true;
    const std::string sName = std::to_string(pEntry->GetID());
    // The old dataset goes before the new one is written. An entry present in both groups would be
    // created twice by ReadNodesFromFiles.
    if (HDF5CheckIfFileExists(m_hPartialGroup, sName.c_str()) && !tHDF5Unlink(m_hPartialGroup, sName.c_str()))
    {
        m_bDiscardCache = true;
        return false;
    }
    if (!WriteEntry(m_hCachedGroup, pEntry))
    {
        m_bDiscardCache = true;
        return false;
    }
    m_bCachedEmpty = false;
    return true;
}

// The way back: the entry leaves the Cached group and is written to Partial. Without an open file
// only the base class bookkeeping takes place.
bool tcCached::MarkNodeAsNotLoaded(tcEntry* pEntry)
{
    if (!tcODBC::MarkNodeAsNotLoaded(pEntry))
    {
        m_bDiscardCache = true;
        return false;
    }
    if (!pEntry || m_hFile <= 0)
        return true;
    const std::string sName = std::to_string(pEntry->GetID());
    if (!m_bCachedEmpty && HDF5CheckIfFileExists(m_hCachedGroup, sName.c_str()) &&
        !tHDF5Unlink(m_hCachedGroup, sName.c_str()))
    {
        m_bDiscardCache = true;
        return false;
    }
    // An entry without a parent has no place in the document to return to, so it is taken out of
    // Cached but not written to Partial.
    if (pEntry->GetParent() && !WriteEntry(m_hPartialGroup, pEntry))
    {
        m_bDiscardCache = true;
        return false;
    }
    return true;
}

void tcCached::DeleteNode(tcNode* pNode)
{
    tcDebugInfo di("cDN");
    if (pNode && m_hFile > 0)
    {
        // Every entry of the tree leaves the file: a dataset left behind by
        // a deleted section would name a section that is gone.
        std::vector<tcNode*> aStack{pNode};
        // Walks the tree with a stack of its own instead of recursion, so deep nesting costs no
        // call depth. It stops at entries, as nodes below them are stored inside the entry's
        // dataset.
        while (!aStack.empty())
        {
            tcNode* p = aStack.back();
            aStack.pop_back();
            if (dynamic_cast<tcEntry*>(p))
            {
                const std::string sName = std::to_string(p->GetID());
                for (tHDF5ID h : {m_hCachedGroup, m_hPartialGroup})
                    if (HDF5CheckIfFileExists(h, sName.c_str()))
                        tHDF5Unlink(h, sName.c_str());
                continue;
            }
            for (unsigned i = 0; i < p->GetNumChildren(); ++i)
                if (tcNode* c = p->GetChild(static_cast<int>(i)))
                    aStack.push_back(c);
        }
    }
    // The base class comes last, because the walk above still needs the nodes and their IDs.
    tcODBC::DeleteNode(pNode);
}

// In this and the other setters the base class call has to come first: WriteTimestampsToFile
// stores the members as they stand, and the other way round would put the old value in the file.
void tcCached::SetDocumentModifiedTime(const wxDateTime& dt)
{
    tcDebugInfo di("cSDMT");
    tcODBC::SetDocumentModifiedTime(dt);
    WriteTimestampsToFile();
}

// The version shares the dataset of the stamps and is stored in 32 bits there.
void tcCached::SetSeenDocumentVersion(long long nVersion)
{
    tcODBC::SetSeenDocumentVersion(nVersion);
    WriteTimestampsToFile();
}

void tcCached::SetUsersModifiedTime(const wxDateTime& dt)
{
    tcDebugInfo di("cSUMT");
    tcODBC::SetUsersModifiedTime(dt);
    WriteTimestampsToFile();
}

void tcCached::SetStylesModifiedTime(const wxDateTime& dt)
{
    tcDebugInfo di("cSSMT");
    tcODBC::SetStylesModifiedTime(dt);
    WriteTimestampsToFile();
}

void tcCached::SetBlocksModifiedTime(const wxDateTime& dt)
{
    tcDebugInfo di("cSPMT");
    tcODBC::SetBlocksModifiedTime(dt);
    WriteTimestampsToFile();
}

void tcCached::SetDTDModifiedTime(const wxDateTime& dt)
{
    tcDebugInfo di("cSDMT");
    tcODBC::SetDTDModifiedTime(dt);
    WriteTimestampsToFile();
}

// ==== the IO type =============================================================

tcIO* tAllocateIO_Cached() { return new tcCached(); }
