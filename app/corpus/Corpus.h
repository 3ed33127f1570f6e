// The corpus of a language section: its texts with their handles and
// notifications, the "Corpus tool" settings block, the memory cache of
// decoded text with its access counts, and the text reader that the
// searches read through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CCorpusSearch;
class tcDocument;
class tcHandleMap;
class tcMemoryCache;
class tcMutexRecursive;
class tcNode;
class tcTextFileInputStream;
class tcXTEAInputStream;
class wxFFileInputStream;
class wxInputStream;
class wxString;
struct tsCorpusSearchResult;

// A text's handle within its corpus; never 0.
typedef uint64_t tTEXT_HANDLE;

// tcNotificationList calls its callbacks in connection order. Raising works
// on a copy of the list, so a callback may connect or disconnect others.
template <typename... tArgs>
class tcNotificationList
{
public:
    using tfCallback = std::function<void(tArgs...)>;

    // The token that Disconnect takes; never 0.
    uint64_t Connect(tfCallback fCallback)
    {
        uint64_t uToken = ++m_uLastToken;
        m_aCallbacks.emplace_back(uToken, std::make_shared<tfCallback>(std::move(fCallback)));
        return uToken;
    }
    void Disconnect(uint64_t uToken)
    {
        for (auto it = m_aCallbacks.begin(); it != m_aCallbacks.end(); ++it)
            if (it->first == uToken)
            {
                m_aCallbacks.erase(it);
                return;
            }
    }
    void Raise(tArgs... args) const
    {
        auto aCopy = m_aCallbacks;
        for (auto& entry : aCopy)
            (*entry.second)(args...);
    }
    size_t GetNumConnections() const { return m_aCallbacks.size(); }

private:
    std::vector<std::pair<uint64_t, std::shared_ptr<tfCallback>>> m_aCallbacks;
    uint64_t m_uLastToken = 0;
};

// The folder that holds the program (application-relative corpus paths are
// taken from it), without a trailing '/'.
std::wstring tGetCorpusAppFolder();
// The path made absolute: "~" expanded, "." and ".." removed, a relative
// path taken from the application folder.
std::wstring tResolveAppRelativePath(const std::wstring& sPath);

// The key under which texts' passwords are stored: the secret setting
// /Corpus TextPasswordKey (32 hexadecimal digits), whose default is the
// program's fixed value. A stored value that is no key falls back to it.
void tGetCorpusPasswordKey(unsigned* pKey4);
// The four key words from which a text's file key is derived with
// GenerateKeyFromPassword; writers of protected texts start from the same.
void tGetCorpusTextKeyStart(unsigned* pKey4);
// The 16-byte file key of a protected text for a plain password.
void tMakeCorpusTextKey(const std::wstring& sPassword, unsigned char* pKey16);

// CText is one corpus text.
class CText
{
public:
    CText() = default;
    virtual ~CText() = default;
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    const std::wstring& GetPath() const { return m_sPath; }
    std::wstring GetName() const { return m_pName ? std::wstring(m_pName.get()) : std::wstring(); }
    // Nothing when the name does not change (absent counts as empty); null
    // leaves the text without a name.
    void SetName(const wchar_t* sName);
    bool IsRightToLeft() const { return m_bRightToLeft; }
    void SetRightToLeft(bool b) { m_bRightToLeft = b; }
    const std::wstring& GetLanguage() const { return m_sLanguage; }
    void SetLanguage(const std::wstring& s) { m_sLanguage = s; }
    const std::wstring& GetEncoding() const { return m_sEncoding; }
    void SetEncoding(const std::wstring& s) { m_sEncoding = s; }
    const std::wstring& GetConvertedPath() const { return m_sConvertedPath; }
    void SetConvertedPath(const std::wstring& s) { m_sConvertedPath = s; }
    tTEXT_HANDLE GetHandle() const { return m_uHandle; }
    // The enciphered form as stored in the settings block.
    const std::wstring& GetStoredPassword() const { return m_sPassword; }
    // The plain password; empty for a plain text.
    std::wstring GetPassword() const;
    // Stores the plain password enciphered; empty makes the text plain.
    void SetPassword(const std::wstring& sPassword);
    void AddFuture(const std::wstring& s) { m_asFuture.push_back(s); }
    int GetNumFuture() const { return static_cast<int>(m_asFuture.size()); }
    std::wstring GetFuture(int nIndex) const;

    // MIME type and conversion.
    std::wstring GetMIMEType() const;
    bool NeedsConversion() const;
    // After the path's last '.', the whole path when it has none.
    std::wstring GetExtension() const;
    // The file a reader opens, empty while a text that needs conversion has
    // no converted copy.
    std::wstring GetReadableFile() const;
    void GetTextFileAndEncoding(std::wstring& sFile, std::wstring& sEncoding) const;

    bool m_bRightToLeft = false;
    std::wstring m_sPassword;
    std::wstring m_sPath;
    std::unique_ptr<wchar_t[]> m_pName;
    std::wstring m_sLanguage;
    std::wstring m_sEncoding;
    std::vector<std::wstring> m_asFuture;
    std::wstring m_sConvertedPath;
    std::wstring m_sExtra1;
    std::wstring m_sExtra2;
    std::wstring m_sExtra3;
    tTEXT_HANDLE m_uHandle = 0;
};

// True for the MIME types that are searched through a converted copy.
bool tMIMETypeNeedsConversion(const std::wstring& sMIMEType);

// CCorpus is the corpus of one language section.
class CCorpus
{
public:
    CCorpus(tcDocument* pDocument, tcNode* pSection, const std::wstring& sSectionName);
    virtual ~CCorpus();
    CCorpus(const CCorpus&) = delete;
    CCorpus& operator=(const CCorpus&) = delete;

    // Null when the path is in the corpus already.
    CText* AddText(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sStoredPassword,
                   bool bRightToLeft, const std::wstring& sLanguage, const std::wstring& sEncoding,
                   const std::wstring& sExtra1 = std::wstring(), const std::wstring& sExtra2 = std::wstring(),
                   const std::wstring& sExtra3 = std::wstring());
    // Adds the folder's files that match the pattern (case ignored),
    // subfolders too with bRecurse. sPassword is asked for at the first
    // ".wqcrypt" file when empty and serves the later ones.
    void AddTexts(std::vector<CText*>* paAdded, const std::wstring& sFolder, const std::wstring& sPattern,
                  bool bRecurse, std::wstring& sPassword, bool bReportWrongPassword);
    void RemoveTextByIndex(int nIndex);
    void RemoveTextByText(CText* pText);
    unsigned GetNumTexts();
    CText* GetText(unsigned uIndex);
    CText* GetTextByTextHandle(tTEXT_HANDLE uHandle);
    void Lock();
    void Unlock();
    bool ContainsText(CText* pText);
    int GetTextIndex(CText* pText);
    std::wstring GetSectionName();
    void SetSectionName(const std::wstring& sName);
    tTEXT_HANDLE AllocateHandle(void* pObject);
    void ReleaseHandle(tTEXT_HANDLE uHandle);
    void DetectEncoding(int nIndex);
    void DetectLanguage(int nIndex);
    // Removes every text; the corpus stays usable.
    void Destroy();

    // The settings block.
    void SaveToDocument();
    void LoadFromDocument(wxInputStream* pIn);
    // The block's bytes as SaveToDocument stores them.
    std::vector<unsigned char> WriteBlock();
    std::vector<int>& GetSortOrder() { return *m_pSortOrder; }
    // The block index: the section's position among its siblings.
    unsigned GetBlockIndex() const;

    // Readers of texts.
    bool BeginTextAccess(tTEXT_HANDLE uHandle);
    void EndTextAccess(tTEXT_HANDLE uHandle);
    bool IsTextInUse(tTEXT_HANDLE uHandle);
    tcMemoryCache* GetMemCache() { return m_pMemCache; }
    // Deletes finished searches and then drops the cached text of removed
    // texts whose last reader has finished.
    void ClearCancelled();
    size_t GetNumPendingPurge();

    // Searches (GUI thread). A query searched before with the same options
    // and entry re-uses its search; 0 for an empty query. The entry passes
    // to the corpus when the query is not empty.
    uint32_t StartSearch(const std::wstring& sQuery, tcNode* pEntry);
    void SelectSearch(uint32_t uID);
    void PauseSearch();
    void ResumeSearch();
    void ClearSearch(uint32_t uID);
    void ClearSearches();
    void ResortAllSearches();
    // 0 keeps no searches for re-use and sets no limit.
    void SetMaxCachedSearches(int64_t nCount);
    CCorpusSearch* GetCurrentSearch() { return m_pCurrentSearch; }
    CCorpusSearch* FindSearchByID(uint32_t uID);
    bool IsSearchLive(uint32_t uID) { return FindSearchByID(uID) != nullptr; }
    // A search's lowest ID, 0 for none.
    uint32_t GetSearchID(CCorpusSearch* pSearch);
    uint32_t GetCurrentSearchID() { return GetSearchID(m_pCurrentSearch); }
    uint32_t GetSearchIDAt(size_t nIndex);
    uint32_t GetNumSearches() { return static_cast<uint32_t>(m_aSearches.size()); }
    uint32_t GetNumCancelledSearches() { return static_cast<uint32_t>(m_aCancelledSearches.size()); }
    int32_t GetSearchProgressRange();
    int32_t GetSearchProgressPosition();
    uint32_t GetSearchProgressRangeByID(uint32_t uID);
    uint32_t GetSearchProgressPositionByID(uint32_t uID);
    int32_t GetNumResultsByID(uint32_t uID);
    bool UpdateSearchResults();
    bool UpdateSearchResultsByID(uint32_t uID);
    // Copies of the current search's results; an empty record for a bad index.
    tsCorpusSearchResult GetResult(int nResult);
    // The sentence around a result: the before-text back to its last
    // sentence end, the match, the after-text up to its first one.
    std::wstring GetResultSentence(int nResult);

    tcDocument* m_pDocument;
    tcNode* m_pSection;
    std::wstring m_sSectionName;
    std::vector<CText*> m_apTexts;
    tcMutexRecursive* m_pMutex;
    tTEXT_HANDLE m_uLastHandle = 1;
    std::unique_ptr<tcHandleMap> m_pHandleMap;
    tcNotificationList<tTEXT_HANDLE> m_SigTextAdded;
    tcNotificationList<tTEXT_HANDLE> m_SigTextRemove;
    tcNotificationList<uint32_t, uint32_t> m_SigTextChanged;
    tcNotificationList<uint32_t> m_SigSearchRemoved;

    std::vector<int>* m_pSortOrder;
    // Strings kept after a sort column's number, by column.
    std::map<int, std::vector<std::wstring>> m_mapSortOrderExtra;
    struct tsKeptSection
    {
        std::wstring sName;
        std::vector<std::vector<std::wstring>> aRecords;
    };
    std::vector<tsKeptSection> m_aKeptSections;

    tcMemoryCache* m_pMemCache;
    std::map<tTEXT_HANDLE, uint32_t> m_mapTextAccess;
    std::set<tTEXT_HANDLE> m_setPendingPurge;

    // Live searches, oldest first; a re-used one moves to the end.
    std::vector<CCorpusSearch*> m_aSearches;
    // Told to stop; deleted once their worker has ended.
    std::vector<CCorpusSearch*> m_aCancelledSearches;
    CCorpusSearch* m_pCurrentSearch = nullptr;
    std::map<uint32_t, CCorpusSearch*> m_mapSearchIDs;
    uint32_t m_nLastSearchID = 100;
    int64_t m_nMaxCachedSearches = 20;

private:
    uint32_t IssueSearchID(CCorpusSearch* pSearch);
    void ForgetSearchIDs(CCorpusSearch* pSearch);
    // Out of the live list into the cancelled one.
    void DropSearch(CCorpusSearch* pSearch);
    tTEXT_HANDLE IssueHandle(void* pObject);
    void RemoveTextAt(size_t nIndex);
    void CompleteSortOrder();
};

// Raised by every search's destructor before the search goes away.
extern tcNotificationList<CCorpusSearch*> g_SigSearchPreDelete;

// The default order of result columns.
const std::vector<int>& tGetDefaultCorpusSortOrder();

// tcTextAccess is one registered reader of one text.
class tcTextAccess
{
public:
    tcTextAccess() = default;
    ~tcTextAccess();
    tcTextAccess(const tcTextAccess&) = delete;
    tcTextAccess& operator=(const tcTextAccess&) = delete;
    void RequestAccess(CCorpus* pCorpus, CText* pText);
    void AccessFinished();

    CCorpus* m_pCorpus = nullptr;
    tTEXT_HANDLE m_uHandle = 0;
    bool m_bGranted = false;
};

// tcCorpusTextStream hands out the lines of an open text: from the text
// stream of a file, or straight from the memory cache's decoded characters.
class tcCorpusTextStream
{
public:
    // Reads the file's text stream and owns it. An 8-bit or UTF-8 text is
    // read from pRaw (the stream under it, past its mark) in blocks.
    tcCorpusTextStream(tcTextFileInputStream* pStream, wxInputStream* pRaw, int nEncoding);
    // Reads the characters in place; they must outlive this.
    tcCorpusTextStream(const wchar_t* pText, size_t nLength);
    ~tcCorpusTextStream();
    tcCorpusTextStream(const tcCorpusTextStream&) = delete;
    tcCorpusTextStream& operator=(const tcCorpusTextStream&) = delete;

    // The next line without its end.
    wxString GetLine();
    // The next line without its end, appended to sOut: the same characters
    // as GetLine, without a string of its own. False, with nothing
    // appended, where GetLine would leave LastRead at 0.
    bool AppendLine(std::wstring& sOut);
    // 0 once GetLine found nothing more to read.
    int LastRead() const;
    bool IsFromMemory() const { return !m_pStream && !m_pRaw; }
    // The share of a text read from memory that the lines taken so far
    // cover, from 0 to 1.
    double MemoryShareRead() const;
    // False only when no line still to come can hold the word (see
    // tCorpusTextMayHoldWord); true when that cannot be told cheaply. The
    // rest of a UTF-8 file is read into memory for it, whole.
    bool MayHoldWord(const std::string& sWord, bool bCaseSensitive);

private:
    bool FillBytes();
    // Reads the rest of the raw stream into the byte buffer; false when it
    // is larger than nMax bytes (what was read stays in the buffer).
    bool ReadRest(size_t nMax);
    // Reads on until the next line end of the bytes is in the buffer (or
    // they are all read): its position, or the end of the buffer.
    size_t FindLineEnd();

    tcTextFileInputStream* m_pStream = nullptr;
    wxInputStream* m_pRaw = nullptr;
    int m_nKind = 0;
    int m_nEncoding = 0;
    std::string m_sBytes;
    size_t m_nBytePos = 0;
    const wchar_t* m_pBegin = nullptr;
    const wchar_t* m_pPos = nullptr;
    const wchar_t* m_pEnd = nullptr;
    int m_nLastRead = -1;
};

// tcCorpusTextReader opens one text after another for reading by line.
class tcCorpusTextReader
{
public:
    tcCorpusTextReader() = default;
    ~tcCorpusTextReader();
    tcCorpusTextReader(const tcCorpusTextReader&) = delete;
    tcCorpusTextReader& operator=(const tcCorpusTextReader&) = delete;

    // Opens the text; check m_bOK, then read m_pTextStream or m_aErrors.
    void GetTextAccess(CCorpus* pCorpus, tTEXT_HANDLE uHandle);
    void AccessFinished();
    void Cleanup();

    std::vector<std::wstring> m_aErrors;
    tcTextAccess m_Access;
    CCorpus* m_pOpenCorpus = nullptr;
    bool m_bOK = false;
    bool m_bRightToLeft = false;
    int m_nEncoding = 30;
    std::wstring m_sName;
    std::wstring m_sDescription;
    std::wstring m_sMIMEType;
    std::wstring m_sPath;
    std::wstring m_sOpenPath;
    std::wstring m_sConvertedPath;
    tcCorpusTextStream* m_pTextStream = nullptr;
    tcXTEAInputStream* m_pDecryptStream = nullptr;
    wxFFileInputStream* m_pFileStream = nullptr;

private:
    bool OpenFromCache(CCorpus* pCorpus, tTEXT_HANDLE uHandle);
};

// Whether a search for the word could match somewhere in the text: false
// only when no stretch of the characters spells the word, in either case
// unless bCaseSensitive, counting the characters beyond ASCII that the
// expression engine, ignoring case, takes for ASCII letters. The word is
// ASCII letters and digits, in lower case unless bCaseSensitive. Lets a
// search skip a text unread.
bool tCorpusTextMayHoldWord(const wchar_t* p, size_t n, const std::string& sWord, bool bCaseSensitive);
// The same over the bytes of a UTF-8 text, as the text stream decodes them
// (any byte sequence: what it decodes to, not what it should).
bool tCorpusUTF8MayHoldWord(const char* p, size_t n, const std::string& sWord, bool bCaseSensitive);

// The tags of a ".pos" text that a search for the entry's word may carry,
// as "(…|…)"; empty for other texts or without an entry.
std::wstring tGetPOSTagPattern(const std::wstring& sPath, tcNode* pEntry);
// Removes the part-of-speech tags from a result text.
void tStripPOSTags(wxString& sText);

// Loads the corpus's "Corpus tool" block from its document, when there is
// one; false when the document holds none.
bool tLoadCorpusBlock(CCorpus* pCorpus);
// Whether the document holds a "Corpus tool" block for the section's corpus
// (null: the whole document's).
bool tHasCorpusBlock(tcDocument* pDoc, tcNode* pSection);
