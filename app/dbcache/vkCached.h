// The cached database document source: a database document that keeps a
// local HDF5 copy of what it loaded (schema, blocks, sections and every
// entry it has seen), so that the next opening reads the file instead of
// every entry from the server.
//
// File layout (every dataset opaque bytes of the core's stream primitives):
//   "Partial"          group: per listed, not fully loaded entry, a dataset
//                      named by its node ID, the entry's node stream
//   "Cached"           group: per fully loaded entry, the same
//   "INCOMPLETECACHE"  int32 1 from creation until the first full load ends
//   "OPENCACHE"        int32 1 while a program has the file open
//   "CACHEVERSION"     float32 2.4
//   "Timestamps"       five date-times of the info row: document, users,
//                      styles, blocks, DTD
//   "DTD"              the native format's DTD-and-styles header + section
//   "SortOrders"       the sort-order stream
//   "DICTIONARY"       int32 root ID; six strings (root attributes 1..5, the
//                      sound path); root node stream without children;
//                      int32 S; S x (int32 ID, int32 Options, string Name,
//                      string AlphabetQuicklinks, int32 sort method index,
//                      roles: count + (element, attribute) pairs of TE and
//                      SENSE, the FREQ pair, count + pairs of OUTPUTLEMMASIGN
//                      and NOTES)
//   "BLOCKS"           int32 B; B x (16 GUID bytes, int32 version, string
//                      name, int32 N, N bytes)
#pragma once

#include "database/vkODBC.h"
#include "dbcache/vkCachedHDF5.h"

#include <string>
#include <vector>

class tcEntry;
class tcNode;
class wxMemoryOutputStream;

// The cache format version this program writes.
const float CACHE_FORMAT_VERSION = 2.4f;

// Schema versions closer than 0.04 are the same; the others compare
// strictly beyond that distance.
bool tVersionIsNewer(float a, float b);
bool tVersionIsOlder(float a, float b);
bool tVersionIsSame(float a, float b);
// Whether a file of cache version fCache serves a database of schema
// fSchema.
bool tCacheVersionTrusted(float fCache, float fSchema);

// One part of a cache file's relative name (the data-source name or the
// table prefix) as a single harmless path component: the characters a file
// name cannot hold become "_", as do NUL and control characters and the
// dots that lead the part (so "." and ".." never name a folder); an empty
// part is "_"; a very long part is cut and given a hash of the whole.
std::wstring tCacheNamePart(const std::wstring& sPart);
// The relative name: data-source part "/" prefix part. A password inside a
// connection string never reaches the name.
std::wstring tCacheRelativeName(const std::wstring& sDataSource, const std::wstring& sPrefix);
// Whether sPath lies strictly inside the folder sRoot, judged on the
// normalised text and on the real location of its parent folder (so that a
// symbolic link inside the cache cannot lead out of it).
bool tCachePathInside(const std::wstring& sRoot, const std::wstring& sPath);
// Removes sPath when it is a regular file inside sRoot (never a folder or
// what a symbolic link points to); true when nothing is left there that
// this may remove.
bool tRemoveCacheFile(const std::wstring& sRoot, const std::wstring& sPath);
// The exclusive lock of one cache file among processes: a lock file beside
// it. -1 when another holder has it (bBusy) or it cannot be made.
int tTakeCacheLock(const std::wstring& sCacheFile, bool& bBusy);
void tReleaseCacheLock(int& nFD);

// tcCached is the source of the IO type "cached": a tcODBC whose loads,
// saves and entry bookkeeping keep the cache file in step with the
// document. Without a usable file (another instance holds it, HDF5 of a
// different series, an unsafe path) it works as the plain database source
// and says why in the log.
class tcCached : public tcODBC
{
public:
    tcCached();
    // Removes "OPENCACHE" unless the file is to be discarded, closes the
    // file, and deletes it when a cache read or write failed.
    ~tcCached() override;

    // ==== tcIO ==============================================================
    int GetMaximumEntriesAllowedInMemory() override;
    // One step of the opening; 2 while more steps follow, 0 open, -1 failed.
    int LoadDictionaryPartial(int& nPercent, wchar_t* sMessage) override;

    // ==== tcODBC operations that also write the file =========================
    bool LoadPlugins() override;
    bool LoadSortOrders() override;
    bool LoadDTD() override;
    bool LoadCrossRefs() override;
    bool LoadStyles(bool bAllowReconnect) override;
    bool ODBCLoadDocument() override;
    bool WriteSortOrders() override;
    bool WriteStyles() override;
    bool SaveSortOrders() override;
    bool SaveRoot() override;
    bool SavePlugins() override;
    bool SaveStyles() override;
    bool SaveUsers() override;
    bool SaveReferenceTables() override;
    int SaveDTD() override;
    // The entry's dataset moves to "Cached" (unless checked out by this
    // user); false when the file could not be written.
    bool MarkNodeAsLoaded(tcEntry* pEntry) override;
    // The entry's dataset moves to "Partial".
    bool MarkNodeAsNotLoaded(tcEntry* pEntry) override;
    // The node's datasets leave both groups.
    void DeleteNode(tcNode* pNode) override;
    void SetDocumentModifiedTime(const wxDateTime& dt) override;
    void SetSeenDocumentVersion(long long nVersion) override;
    void SetUsersModifiedTime(const wxDateTime& dt) override;
    void SetStylesModifiedTime(const wxDateTime& dt) override;
    void SetBlocksModifiedTime(const wxDateTime& dt) override;
    void SetDTDModifiedTime(const wxDateTime& dt) override;

    // ==== the cache's own operations ========================================
    // The entries this user holds checked out: read unless the file gave
    // them, recorded as checked out and moved to "Partial".
    bool LoadCheckouts();
    bool WriteBlocksToFile();
    bool WriteTimestampsToFile();
    bool WriteDTDToFile();
    bool WriteSortOrdersToFile();
    bool WriteDictionaryToFile();
    bool ReadTimestampsFromFile();
    bool ReadDTDFromFile();
    bool ReadSortOrdersFromFile();
    bool ReadDictionaryFromFile();
    bool ReadBlocksFromFile();
    bool ReadNodesFromFiles();
    // Whether the source works with a cache file (false after it fell back
    // to the plain database source).
    bool UsesCache() const { return !m_bNoCache; }

    // ==== members ===========================================================
    int m_nCacheLoadStep = 0;
    std::wstring m_sCacheFolder;
    std::wstring m_sCacheName;
    std::wstring m_sCacheFile;
    std::wstring m_sCacheFolderName = L"ODBCCache__";
    // The folder the file must lie in: the cache folder, or the fallback
    // folder the file was created in.
    std::wstring m_sCacheRoot;
    tHDF5ID m_hFile = 0;
    tHDF5ID m_hPartialGroup = 0;
    tHDF5ID m_hCachedGroup = 0;
    bool m_bDiscardCache = false;
    // Set when the source opens through the database without a file.
    bool m_bNoCache = false;
    std::wstring m_sNoCacheReason;
    // How long the last ReadNodesFromFiles took for each group.
    long long m_nCachedReadMicro = 0;
    long long m_nPartialReadMicro = 0;

private:
    // Decides whether the existing file is trusted: 1 trusted (file open),
    // 0 not trusted (closed), 2 what is there is no file and the source goes
    // on without one, -1 the opening fails.
    int CheckExistingFile();
    // A new file with its groups and markers; false when none could be made
    // (m_bDiscardCache set) and, with bNoCache set, the source goes on
    // without a file.
    bool CreateFile();
    bool CreateFileAt(const std::wstring& sPath);
    void CloseFile();
    // Switches to the plain database source for this opening.
    void GoWithoutCache(const std::wstring& sWhy);
    // Writes the stream's bytes as a dataset of the file's root; a failure
    // ends in the failure stop.
    bool WriteRootDataset(const char* sName, wxMemoryOutputStream& out, const char* sScope, int nLine);
    bool WriteEntry(tHDF5ID hGroup, tcEntry* pEntry);
    bool ReadGroupEntries(tHDF5ID hGroup, bool bLoaded);
    // Ends the program after a failed cache write (or read of a partly
    // loaded entry): the file is discarded, the work backed up.
    void FailureStop(const char* sWhat, bool bRead, int nLine);
    int m_nLockFD = -1;
    // Set while the new file's "Cached" group has nothing in it: building
    // the entry list then skips a lookup per entry.
    bool m_bCachedEmpty = false;
};

// The factory and the select procedure of the "cached" IO type.
tcIO* tAllocateIO_Cached();
bool tSelectDatasource_Cached(std::wstring& sOut);
