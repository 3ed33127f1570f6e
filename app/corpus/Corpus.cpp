/*
 * Keeps a document's list of texts, saves and reloads that list through a document block, and
 * turns a text's file into decoded lines. A text is known by its handle, which is the shared key
 * of the handle map, the access counts, the memory cache and the set of purges still pending; the
 * corpus's recursive mutex guards them. A reader first takes an access count on the text, then
 * serves it from the memory cache, decodes its file into that cache, or streams it from disk.
 * Removing a text leaves cached memory that is still being read in place until ClearCancelled
 * finds it unused. A cheap word test tells which texts need no search at all, and the last
 * functions build and strip word-class tags and load the block.
 */
#include "corpus/Corpus.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkMemory.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStream.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkThreads.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkHandleMap.h"
#include "model/vkNode.h"
#include "settings/vkSecretSettings.h"
#include "services/vkTextInput.h"
#include "services/vkTextProbes.h"

#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <cwchar>

tcNotificationList<CCorpusSearch*> g_SigSearchPreDelete;

// The search side of the corpus (CorpusSearches.cpp).
int64_t tReadMaxCorpusCachedSearches();
void tDeleteFinishedSearches(CCorpus* pCorpus);
void tForceDeleteCancelledSearches(CCorpus* pCorpus);

namespace
{
// Together with the number from GetBlockIndex this names the block that SaveToDocument writes and
// tLoadCorpusBlock looks up. With another value the lists already saved would no longer be found.
const wchar_t* const s_sCorpCorpusBlockGUID = L"F2CB502C9E905A4CA8D81577DCFEBDA1";
// Closes a record of the block. The reader stops at this string and not at a count, which is what
// lets a record carry extra strings that this code doesn't interpret.
const wchar_t* const s_sCorpEndSection = L"--ENDSECTION--";

// The default of the secret setting /Corpus TextPasswordKey: the key that
// documents written so far used for their texts' passwords.
const wchar_t* const s_sCorpDefaultPasswordKey = L"6AA92555A673BD056C74CDB22CBB42A4";
// The starting words of every protected text's file key.
const unsigned s_aCorpTextKeyStart[4] = {0x3C6EF372u, 0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu};

// 150 MiB, given to the memory cache when the corpus is built.
const uint64_t s_uCorpMemCacheLimit = 157286400;
// One byte under 20 MiB. The test against it is "at most", so a file of exactly 20 MiB is streamed
// and not cached.
const int64_t s_nCorpMaxCachedFileSize = 20971519;
// Counts wide characters, not bytes, and is tested after a line has been added, so the last line
// may run over it.
const size_t s_nCorpMaxCachedChars = 104857600;
// A text is read whole to be skipped only up to this size.
const size_t s_nCorpMaxWholeRead = 64u << 20;

// Works on a local array and copies it out at the end, so a string of the wrong length or with a
// stray character leaves pKey4 untouched.
bool tCorpParseHexKey(const std::wstring& sHex, unsigned* pKey4)
{
    if (sHex.size() != 32)
        return false;
    unsigned aKey[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i)
    {
        wchar_t c = sHex[i];
        unsigned v;
        if (c >= L'0' && c <= L'9')
            v = static_cast<unsigned>(c - L'0');
        else if (c >= L'A' && c <= L'F')
            v = static_cast<unsigned>(c - L'A' + 10);
        else if (c >= L'a' && c <= L'f')
            v = static_cast<unsigned>(c - L'a' + 10);
        else
            return false;
        // Eight digits fill one word, the most significant first: at the digits 1 and A the word
        // goes from 0 to 1 to 0x1A. Digits 0 to 7 go to word 0, digits 8 to 15 to word 1.
        aKey[i / 8] = (aKey[i / 8] << 4) | v;
    }
    std::memcpy(pKey4, aKey, sizeof aKey);
    return true;
}

// Tests for a leading slash alone, so "~/a.txt" counts as relative here; the tilde is dealt with
// in tResolveAppRelativePath.
bool tCorpIsAbsolutePath(const std::wstring& sPath) { return !sPath.empty() && sPath[0] == L'/'; }

// Readers of the settings block that tell a value cut short from an empty
// one: everything is bounded by the bytes the block still holds.
bool tCorpBlockReadInt(wxInputStream* pIn, int& nOut)
{
    // A negative result skips this test, and the raw read below then decides whether four bytes
    // were there.
    int64_t nLeft = tStreamBytesLeft(pIn);
    if (nLeft >= 0 && nLeft < 4)
        return false;
    unsigned char a[4];
    if (tStreamReadRaw(pIn, a, 4) != 4)
        return false;
    // The low byte comes first whatever the machine's byte order: 2C 01 00 00 gives 300. The
    // widening to uint32_t keeps the top byte from being shifted into the sign bit of an int.
    nOut = static_cast<int>(static_cast<uint32_t>(a[0]) | (static_cast<uint32_t>(a[1]) << 8) |
                            (static_cast<uint32_t>(a[2]) << 16) | (static_cast<uint32_t>(a[3]) << 24));
    return true;
}

// A string is a count of UTF-16 units followed by two bytes for each unit. A count of 0 is a valid
// empty string and gives true; a negative count or missing bytes give false.
bool tCorpBlockReadString(wxInputStream* pIn, std::wstring& sOut)
{
    int nCount = 0;
    if (!tCorpBlockReadInt(pIn, nCount) || nCount < 0)
        return false;
    sOut.clear();
    if (nCount == 0)
        return true;
    int64_t nLeft = tStreamBytesLeft(pIn);
    // Tested before the buffers are allocated, so that where the stream knows its length a damaged
    // count can't ask for gigabytes. The product is made in 64 bits: a count of 1500000000 needs
    // 3000000000 bytes, which an int can't hold.
    if (nLeft >= 0 && nLeft < static_cast<int64_t>(nCount) * 2)
        return false;
    std::vector<char16_t> aUnits(static_cast<size_t>(nCount));
    size_t nBytes = static_cast<size_t>(nCount) * 2;
    std::vector<unsigned char> aRaw(nBytes);
    if (tStreamReadRaw(pIn, aRaw.data(), nBytes) != nBytes)
        return false;
    // The units are stored low byte first as well: 41 00 is the letter A.
    for (size_t i = 0; i < aUnits.size(); ++i)
        aUnits[i] = static_cast<char16_t>(aRaw[2 * i] | (aRaw[2 * i + 1] << 8));
    sOut = tUTF16ToWide(aUnits.data(), aUnits.size());
    return true;
}

// Strings up to the end marker; false when the block ends first.
bool tCorpBlockReadRecord(wxInputStream* pIn, std::vector<std::wstring>& asOut)
{
    std::wstring s;
    while (tCorpBlockReadString(pIn, s))
    {
        if (s == s_sCorpEndSection)
            return true;
        asOut.push_back(s);
    }
    // Strings read before the cut stay in asOut. LoadFromDocument keeps them for a text and for a
    // sort column, but drops such a record in a section it doesn't know.
    return false;
}

bool tCorpMatchesPattern(const wxString& sName, const wxString& sPattern)
{
    // Lowering both sides makes the match ignore case. The last argument gives a leading dot its
    // special meaning, so "*.txt" does not match ".notes.txt".
    return wxMatchWild(sPattern.Lower(), sName.Lower(), true);
}
} // namespace

// Paths ------------------------------------------------------------------------

std::wstring tGetCorpusAppFolder()
{
    // The full path ends in a file name, which is cut off with its slash; without a full path the
    // plain application path is used as it is.
    wxString sFolder = g_sAppPathFull.empty() ? g_sAppPath : g_sAppPathFull.BeforeLast(L'/');
    std::wstring s = sFolder.ToStdWstring();
    // Trailing slashes go, but the root folder "/" keeps its one: "/opt/app/" becomes "/opt/app".
    while (s.size() > 1 && s.back() == L'/')
        s.pop_back();
    return s;
}

// An empty path stays empty instead of turning into the application folder. With "/opt/app" as
// that folder, "../texts/a.txt" gives "/opt/texts/a.txt". The file need not exist.
std::wstring tResolveAppRelativePath(const std::wstring& sPath)
{
    if (sPath.empty())
        return sPath;
    std::wstring s = sPath;
    // Just "~" and "~/..." are expanded, since the rest of the string is joined straight to the
    // home folder.
    if (s[0] == L'~' && (s.size() == 1 || s[1] == L'/'))
        s = tPlatformHomeFolder() + s.substr(1);
    wxFileName fn(s);
    fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, tGetCorpusAppFolder());
    return fn.GetFullPath().ToStdWstring();
}

// Keys --------------------------------------------------------------------------

void tGetCorpusPasswordKey(unsigned* pKey4)
{
    // This key covers the passwords kept with the texts, not the texts' contents. A setting that
    // is missing or isn't 32 hex digits falls back to the default. A password stored under one key
    // can't be read back under another, so changing the setting or the default cuts off those
    // already saved.
    std::wstring sKey;
    if (tReadSecretSetting(L"/Corpus", L"TextPasswordKey", sKey) && tCorpParseHexKey(sKey, pKey4))
        return;
    tCorpParseHexKey(s_sCorpDefaultPasswordKey, pKey4);
}

void tGetCorpusTextKeyStart(unsigned* pKey4) { std::memcpy(pKey4, s_aCorpTextKeyStart, sizeof s_aCorpTextKeyStart); }

// AddTexts derives a key here to test a password, and GetTextAccess derives it again to open the
// file, so equal passwords must go on giving equal bytes. A change to the start words or to the
// derivation would shut out the protected files that exist.
void tMakeCorpusTextKey(const std::wstring& sPassword, unsigned char* pKey16)
{
    unsigned aKey[4];
    // The password is worked into this array in place, so each call needs a fresh copy of the
    // start words.
    tGetCorpusTextKeyStart(aKey);
    GenerateKeyFromPassword(wxString(sPassword), aKey);
    std::memcpy(pKey16, aKey, 16);
}

// CText -------------------------------------------------------------------------

void CText::SetName(const wchar_t* sName)
{
    // The new name is copied before the old array is freed, so sName may point into this text's
    // own present name. A null counts as an empty name in the comparison.
    const std::wstring sNew = sName ? sName : L"";
    if (sNew == GetName())
        return;
    if (!sName)
    {
        m_pName.reset();
        return;
    }
    m_pName.reset(new wchar_t[sNew.size() + 1]);
    // The extra element copied is the closing NUL.
    std::wmemcpy(m_pName.get(), sNew.c_str(), sNew.size() + 1);
}

// m_sPassword holds the encrypted form, which is also what AddText takes and WriteBlock stores.
// This call gives the plain one, fetching the key again each time. No password is kept as an empty
// string and does not go through the cipher.
std::wstring CText::GetPassword() const
{
    if (m_sPassword.empty())
        return std::wstring();
    unsigned aKey[4];
    tGetCorpusPasswordKey(aKey);
    return tDecryptStringW(m_sPassword.c_str(), aKey, 32);
}

void CText::SetPassword(const std::wstring& sPassword)
{
    if (sPassword.empty())
    {
        m_sPassword.clear();
        return;
    }
    unsigned aKey[4];
    tGetCorpusPasswordKey(aKey);
    m_sPassword = tEncryptStringW(sPassword.c_str(), aKey, 32);
}

// These are the strings that LoadFromDocument found after the right-to-left flag in a text's
// record and did not interpret. WriteBlock puts them back in the same order.
std::wstring CText::GetFuture(int nIndex) const
{
    // tSoftAssert gives true when its condition fails, so a bad index is reported and answered
    // with an empty string. The negative case has to go first, because the index is cast to size_t
    // below.
    if (tSoftAssert(nIndex >= 0, __FILE__, __LINE__, "nIndex >= 0", L"CText::GetFuture"))
        return std::wstring();
    if (tSoftAssert(nIndex < static_cast<int>(m_asFuture.size()), __FILE__, __LINE__,
                    "nIndex < (int)m_asFuture.size()", L"CText::GetFuture"))
        return std::wstring();
    return m_asFuture[static_cast<size_t>(nIndex)];
}

// A text of a listed type is opened through its converted copy; other types are read from the file
// itself. The comparison is exact, so a type written in capitals or followed by parameters doesn't
// match.
bool tMIMETypeNeedsConversion(const std::wstring& sMIMEType)
{
    static const wchar_t* const asTypes[] = {
        L"text/html",
        L"text/markdown",
        L"text/x-markdown",
        L"application/markdown",
        L"application/msword",
        L"application/rtf",
        L"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        L"application/vnd.ms-excel",
        L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        L"application/vnd.ms-powerpoint",
        L"application/vnd.openxmlformats-officedocument.presentationml.presentation",
        L"text/xml",
        L"application/postscript",
        L"application/json",
        L"application/pdf",
        L"application/rss+xml",
        L"application/xhtml+xml",
        L"application/x-mobipocket-ebook",
        L"application/x-chm",
        L"application/epub+zip",
        L"application/x-fictionbook+xml",
        L"application/vnd.oasis.opendocument.text",
        L"application/x-subrip",
    };
    for (const wchar_t* s : asTypes)
        if (sMIMEType == s)
            return true;
    return false;
}

std::wstring CText::GetMIMEType() const { return tGetMIMEType(m_sPath); }

bool CText::NeedsConversion() const { return tMIMETypeNeedsConversion(GetMIMEType()); }

// The part after the last dot: "texts/a.tar.gz" gives "gz". A path without a dot comes back whole,
// not empty.
std::wstring CText::GetExtension() const
{
    size_t n = m_sPath.rfind(L'.');
    return n == std::wstring::npos ? m_sPath : m_sPath.substr(n + 1);
}

// An empty result means that the text has to be converted and no converted copy is there.
// Otherwise the path comes back as stored, which may be relative to the application folder.
std::wstring CText::GetReadableFile() const
{
    if (!NeedsConversion())
        return m_sPath;
    if (!m_sConvertedPath.empty() && tFileExists(m_sConvertedPath))
        return m_sConvertedPath;
    return std::wstring();
}

// Both results stay empty when a needed converted copy is missing. A converted copy is taken as
// UTF-8 whatever encoding is set on the text, since that one describes the source file.
void CText::GetTextFileAndEncoding(std::wstring& sFile, std::wstring& sEncoding) const
{
    sFile.clear();
    sEncoding.clear();
    if (NeedsConversion())
    {
        if (!m_sConvertedPath.empty() && tFileExists(m_sConvertedPath))
        {
            sFile = m_sConvertedPath;
            sEncoding = L"utf-8";
        }
        return;
    }
    sFile = m_sPath;
    sEncoding = m_sEncoding;
}

// CCorpus -----------------------------------------------------------------------

const std::vector<int>& tGetDefaultCorpusSortOrder()
{
    // Column numbers in display order. A new column has to be listed here too, or
    // CompleteSortOrder won't add it to sort orders saved earlier.
    static const std::vector<int> aOrder = {0, 5, 1, 9, 2, 3, 4, 6, 7, 8};
    return aOrder;
}

CCorpus::CCorpus(tcDocument* pDocument, tcNode* pSection, const std::wstring& sSectionName)
    : m_pDocument(pDocument), m_pSection(pSection), m_pMutex(new tcMutexRecursive()),
      m_pHandleMap(new tcHandleMap()), m_pSortOrder(nullptr), m_pMemCache(nullptr)
{
    m_nMaxCachedSearches = tReadMaxCorpusCachedSearches();
    vkLog(L"CACHE:Create(MaxMemUsage=%d)", static_cast<int>(s_uCorpMemCacheLimit));
    m_pMemCache = new tcMemoryCache(s_uCorpMemCacheLimit);
    m_pSortOrder = new std::vector<int>();
    // Takes the corpus lock, which works because the initialiser list has already made the mutex.
    SetSectionName(sSectionName);
    // The list is still empty here, so this fills it with the whole default order until a block is
    // loaded.
    CompleteSortOrder();
}

CCorpus::~CCorpus()
{
    vkLog(L"~CCorpus");
    vkLog(L"~corpusdestroy");
    // Has to come before the deletes: it takes the mutex, and removing texts asks the memory cache
    // about them. The mutex goes last for the same reason.
    Destroy();
    vkLog(L"~corpussortorder");
    delete m_pSortOrder;
    m_pSortOrder = nullptr;
    vkLog(L"~corpustextcache");
    delete m_pMemCache;
    m_pMemCache = nullptr;
    vkLog(L"~corpusmutex");
    delete m_pMutex;
    m_pMutex = nullptr;
    vkLog(L"~corpusdone");
}

// The mutex is recursive, so a thread that holds it through Lock can still call the members that
// lock it themselves. Each Lock needs its own Unlock.
void CCorpus::Lock() { m_pMutex->lock(); }
void CCorpus::Unlock() { m_pMutex->unlock(); }

// The caller must hold the corpus mutex, which guards m_uLastHandle. The search goes on from the
// last handle issued, so a released number isn't handed out again at once: after 7, with 8 and 9
// taken, the result is 10. Past the largest value it wraps to 1, because 0 means "no handle".
tTEXT_HANDLE CCorpus::IssueHandle(void* pObject)
{
    tTEXT_HANDLE uHandle = m_uLastHandle + 1;
    if (uHandle == 0)
        uHandle = 1;
    // The map stays locked from the search to the Add, so no other user of the map can take the
    // number in between.
    m_pHandleMap->Lock();
    while (m_pHandleMap->Exists(uHandle))
    {
        ++uHandle;
        if (uHandle == 0)
            uHandle = 1;
    }
    m_pHandleMap->Add(pObject, uHandle);
    m_pHandleMap->Unlock();
    m_uLastHandle = uHandle;
    return uHandle;
}

tTEXT_HANDLE CCorpus::AllocateHandle(void* pObject)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return IssueHandle(pObject);
}

void CCorpus::ReleaseHandle(tTEXT_HANDLE uHandle)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    m_pHandleMap->Remove(uHandle);
}

// Returns null when a text with the same stored path is already listed. The corpus owns the new
// text and deletes it on removal. sStoredPassword is the encrypted form; a plain password goes
// through SetPassword afterwards.
CText* CCorpus::AddText(const std::wstring& sPath, const std::wstring& sName, const std::wstring& sStoredPassword,
                        bool bRightToLeft, const std::wstring& sLanguage, const std::wstring& sEncoding,
                        const std::wstring& sExtra1, const std::wstring& sExtra2, const std::wstring& sExtra3)
{
    tcDebugInfo debug("CCorpus::AddText");
    const std::wstring sAppFolder = tGetCorpusAppFolder();
    std::wstring sFull = sPath;
    // A relative path is tried under the application folder, with backslashes turned into slashes,
    // so "texts\a.txt" can be found as "/opt/app/texts/a.txt". If nothing is there, the path goes
    // on as given.
    if (!tCorpIsAbsolutePath(sPath))
    {
        std::wstring sCandidate = sAppFolder;
        tStrPathAppendW(sCandidate, sPath.c_str());
        std::replace(sCandidate.begin(), sCandidate.end(), L'\\', L'/');
        if (tFileExists(sCandidate))
            sFull = sCandidate;
    }
    // The form relative to the application folder replaces the given path only when a file is
    // found under it. The form chosen here is what gets saved and what the test for duplicates
    // compares.
    std::wstring sStore = sPath;
    {
        wxFileName fn(sFull);
        if (fn.MakeRelativeTo(sAppFolder))
        {
            std::wstring sRelative = fn.GetFullPath().ToStdWstring();
            if (!sRelative.empty() && tFileExists(sRelative))
                sStore = sRelative;
        }
    }

    // Taken after the file tests above, so that they don't hold up other users of the corpus.
    tcMutexRecursiveLocker lock(m_pMutex);
    for (CText* p : m_apTexts)
        if (p->m_sPath == sStore)
            return nullptr;
    CText* pText = new CText();
    pText->m_sPath = sStore;
    if (!sName.empty())
        pText->SetName(sName.c_str());
    pText->m_sPassword = sStoredPassword;
    pText->m_bRightToLeft = bRightToLeft;
    pText->m_sLanguage = sLanguage;
    pText->m_sEncoding = sEncoding;
    pText->m_sExtra1 = sExtra1;
    pText->m_sExtra2 = sExtra2;
    pText->m_sExtra3 = sExtra3;
    // The handle must be set before the notice below goes out, as listeners get nothing else to
    // find the text by.
    pText->m_uHandle = IssueHandle(pText);
    m_apTexts.push_back(pText);
    vkLog(L"ADD1[%d]%s", static_cast<int>(m_apTexts.size()), sStore.c_str());
    // Raised with the lock held; as the mutex is recursive, a callback on this thread can call
    // back into the corpus.
    m_SigTextAdded.Raise(pText->m_uHandle);
    vkLog(L"ADD2[%d]%s", static_cast<int>(m_apTexts.size()), sStore.c_str());
    return pText;
}

// sPassword goes in and out: the first protected file asks for it if it is empty, and the answer
// then serves the remaining files and subfolders. bReportWrongPassword is this call's own copy.
// paAdded may be null, and texts that were already listed are not put into it.
void CCorpus::AddTexts(std::vector<CText*>* paAdded, const std::wstring& sFolder, const std::wstring& sPattern,
                       bool bRecurse, std::wstring& sPassword, bool bReportWrongPassword)
{
    tcDebugInfo debug("CCorpus::AddTexts");
    if (!wxDir::Exists(sFolder))
        return;
    std::vector<wxString> asFiles;
    std::vector<wxString> asFolders;
    {
        // The inner block closes the folder before the files are handled and the subfolders
        // visited, so a deep tree does not keep one open for each level.
        wxDir dir(sFolder);
        if (!dir.IsOpened())
            return;
        wxString sName;
        for (bool b = dir.GetFirst(&sName, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); b; b = dir.GetNext(&sName))
            if (tCorpMatchesPattern(sName, sPattern))
                asFiles.push_back(sName);
        // Without the flags for hidden and dot entries, hidden folders are skipped and "." and
        // ".." are not returned; the latter would make the recursion endless.
        for (bool b = dir.GetFirst(&sName, wxEmptyString, wxDIR_DIRS); b; b = dir.GetNext(&sName))
            asFolders.push_back(sName);
    }
    // A stable order, so that a scan adds its texts the same way every time.
    std::sort(asFiles.begin(), asFiles.end());
    std::sort(asFolders.begin(), asFolders.end());

    for (const wxString& sFile : asFiles)
    {
        const std::wstring sMatch = tPathCombineW(sFolder, sFile.ToStdWstring());
        size_t nSlash = sMatch.rfind(L'/');
        const std::wstring sName = nSlash == std::wstring::npos ? std::wstring() : sMatch.substr(nSlash + 1);
        // Only protected texts take a password: a plain file read through
        // the cipher would be refused or read as noise.
        const bool bProtected = sMatch.find(L".wqcrypt") != std::wstring::npos;
        if (bProtected && sPassword.empty())
        {
            std::wstring sAnswer;
            vkGetTextFromUser(sAnswer, tLocText("CORPUS_ENCRYPT_PASSWORD"), tLocText("CORPUS_ENCRYPT_PASSWORD_CAPTION"),
                              std::wstring(), nullptr, -1, -1, true, false, false, false, true);
            sPassword = sAnswer;
            // No answer ends this call. Texts added so far stay, while the remaining files and the
            // subfolders of this folder are left out.
            if (sPassword.empty())
                return;
        }
        CText* pText = AddText(sMatch, sName, std::wstring(), false, std::wstring(), std::wstring());
        // Already listed under this path: the existing text and its password are left alone.
        if (!pText)
            continue;
        if (bProtected && !sPassword.empty())
        {
            // Set after AddText because that takes a password already encrypted, while sPassword
            // is plain.
            pText->SetPassword(sPassword);
            // Stays false when the file can't be opened either, so such a text is taken out again
            // just like one with a wrong password.
            bool bFits = false;
            {
                wxFFileInputStream file(sMatch, "rb");
                if (file.IsOk())
                {
                    unsigned char aKey[16];
                    tMakeCorpusTextKey(pText->GetPassword(), aKey);
                    try
                    {
                        // Building the stream is the whole test: it throws when the key does not
                        // fit the file, and nothing needs to be read from it.
                        tcXTEAInputStream check(&file, aKey, true);
                        bFits = true;
                    }
                    catch (const teInvalidKeyError&)
                    {
                        bFits = false;
                    }
                }
            }
            if (!bFits)
            {
                if (bReportWrongPassword)
                {
                    tPromptMessageBox(L"The password you provided was not correct for one or more texts, these "
                                      L"texts will not be added",
                                      tLocText("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
                    // One message is enough: the rest of this folder and the subfolders visited
                    // from here stay silent.
                    bReportWrongPassword = false;
                }
                // Deletes the text, so pText must not be used after this. Listeners have seen it
                // added and now see it removed.
                RemoveTextByText(pText);
                continue;
            }
        }
        if (paAdded)
            paAdded->push_back(pText);
    }
    if (!bRecurse)
        return;
    for (const wxString& sSub : asFolders)
        AddTexts(paAdded, tPathCombine(wxString(sFolder), sSub).ToStdWstring(), sPattern, true, sPassword,
                 bReportWrongPassword);
}

// The caller holds the mutex and gives a valid index. The CText goes at once, but its cached
// characters and its handle may have to stay for a while.
void CCorpus::RemoveTextAt(size_t nIndex)
{
    CText* pText = m_apTexts[nIndex];
    // Copied first, because a callback may remove the text itself and then pText is gone.
    const tTEXT_HANDLE uHandle = pText->m_uHandle;
    // Raised while the text is still in the list, so that a callback can still look it up by its
    // handle.
    m_SigTextRemove.Raise(uHandle);
    // The callbacks may have changed the list.
    auto it = std::find(m_apTexts.begin(), m_apTexts.end(), pText);
    // A callback has already removed and deleted the text, so there is nothing left to do and
    // pText must not be touched.
    if (it == m_apTexts.end())
        return;
    m_apTexts.erase(it);
    const bool bCached = m_pMemCache->IsCached(static_cast<int64_t>(uHandle));
    // A reader of a cached text points straight into the cache's memory, so the item has to
    // outlive the text while it is read. The handle stays in the map as well, or it could be
    // issued again and meet the old cached characters. ClearCancelled finishes both later.
    if (bCached && IsTextInUse(uHandle))
        m_setPendingPurge.insert(uHandle);
    else
    {
        if (bCached)
            m_pMemCache->RemoveCachedItem(static_cast<int64_t>(uHandle));
        m_pHandleMap->Remove(uHandle);
    }
    // Possible even while a reader is open: GetTextAccess has copied the fields it needs, and the
    // access is counted by handle.
    delete pText;
}

void CCorpus::RemoveTextByIndex(int nIndex)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_apTexts.size())
        return;
    RemoveTextAt(static_cast<size_t>(nIndex));
}

// A null or unknown pointer matches nothing and changes nothing.
void CCorpus::RemoveTextByText(CText* pText)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    for (size_t i = 0; i < m_apTexts.size(); ++i)
        if (m_apTexts[i] == pText)
        {
            RemoveTextAt(i);
            // The list has changed under the loop, so it must not go on.
            return;
        }
}

unsigned CCorpus::GetNumTexts()
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return static_cast<unsigned>(m_apTexts.size());
}

// Null when the index is past the end. The corpus still owns the text, so a caller that goes on
// using the pointer has to keep others from removing it, for instance with Lock.
CText* CCorpus::GetText(unsigned uIndex)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return uIndex < m_apTexts.size() ? m_apTexts[uIndex] : nullptr;
}

CText* CCorpus::GetTextByTextHandle(tTEXT_HANDLE uHandle)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    // A pending handle is still in the map, but its entry is the address of a deleted text. A new
    // text could get that same address and be taken for the old one in the search below.
    if (uHandle == 0 || m_setPendingPurge.count(uHandle))
        return nullptr;
    void* p = m_pHandleMap->FindByHandle(uHandle);
    if (!p)
        return nullptr;
    // The map also holds objects other than texts (AllocateHandle).
    for (CText* pText : m_apTexts)
        if (pText == p)
            return pText;
    return nullptr;
}

bool CCorpus::ContainsText(CText* pText)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return std::find(m_apTexts.begin(), m_apTexts.end(), pText) != m_apTexts.end();
}

// Gives -1 for a text that isn't listed. The index holds only until the list next changes.
int CCorpus::GetTextIndex(CText* pText)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    auto it = std::find(m_apTexts.begin(), m_apTexts.end(), pText);
    return it == m_apTexts.end() ? -1 : static_cast<int>(it - m_apTexts.begin());
}

std::wstring CCorpus::GetSectionName()
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return m_sSectionName;
}

void CCorpus::SetSectionName(const std::wstring& sName)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    m_sSectionName = sName;
}

void CCorpus::DetectEncoding(int nIndex)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_apTexts.size())
        return;
    CText* pText = m_apTexts[static_cast<size_t>(nIndex)];
    std::wstring sEncoding = tDetectTextFileEncoding(tResolveAppRelativePath(pText->m_sPath)).ToStdWstring();
    // An empty result means nothing was recognised, and the encoding set before is kept.
    if (!sEncoding.empty() && sEncoding != pText->m_sEncoding)
    {
        pText->m_sEncoding = sEncoding;
        // The second value tells what has changed: 0 the encoding here, 1 the language and 2 the
        // writing direction in DetectLanguage.
        m_SigTextChanged.Raise(static_cast<uint32_t>(nIndex), 0u);
    }
}

void CCorpus::DetectLanguage(int nIndex)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_apTexts.size())
        return;
    CText* pText = m_apTexts[static_cast<size_t>(nIndex)];
    // The guess reads the file with the encoding stored on the text, so DetectEncoding should run
    // first where both are wanted.
    std::wstring sLanguage =
        tGuessTextFileLanguage(tResolveAppRelativePath(pText->m_sPath), wxString(pText->m_sEncoding)).ToStdWstring();
    if (!sLanguage.empty() && sLanguage != pText->m_sLanguage)
    {
        pText->m_sLanguage = sLanguage;
        m_SigTextChanged.Raise(static_cast<uint32_t>(nIndex), 1u);
    }
    // Compared apart from the language, since the flag can differ while the language name stays
    // the same.
    const bool bRightToLeft = tIsRightToLeftLanguage(sLanguage);
    if (bRightToLeft != pText->m_bRightToLeft)
    {
        pText->m_bRightToLeft = bRightToLeft;
        m_SigTextChanged.Raise(static_cast<uint32_t>(nIndex), 2u);
    }
}

void CCorpus::Destroy()
{
    tcLog::LogStr(std::string("Destroy"), true);
    tcLog::LogStr(std::string("<<"), true);
    vkLogIndentInc();
    // The searches go before the texts: the running one is stopped, then the list is cleared and
    // the finished and cancelled ones are deleted. After that no search is left to use a text
    // removed below.
    if (m_pCurrentSearch)
    {
        vkLog(L"Destroy:StopCurrentSearch (%s)", tPointerToStringHex(m_pCurrentSearch).c_str());
        PauseSearch();
    }
    vkLog(L"Destroy:ClearSearches");
    ClearSearches();
    vkLog(L"Destroy:GC");
    ClearCancelled();
    tForceDeleteCancelledSearches(this);
    m_mapSearchIDs.clear();
    {
        tcMutexRecursiveLocker lock(m_pMutex);
        vkLog(L"Destroy:RemoveTexts(%d)", static_cast<int>(m_apTexts.size()));
        // Index 0 fits each round because the list shrinks from the front. The size is tested
        // again every time, as callbacks may remove further texts.
        while (!m_apTexts.empty())
            RemoveTextAt(0);
        m_mapTextAccess.clear();
    }
    vkLogIndentDec();
    tcLog::LogStr(std::string(">>"), true);
}

// Readers and the memory cache --------------------------------------------------

bool CCorpus::BeginTextAccess(tTEXT_HANDLE uHandle)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    if (uHandle == 0)
        return false;
    bool bFound = false;
    // Looks through the list and not the handle map, so the handle of a removed text or of some
    // other object is refused.
    for (CText* p : m_apTexts)
        if (p->m_uHandle == uHandle)
        {
            bFound = true;
            break;
        }
    if (!bFound)
        return false;
    // A new entry starts at 0 and becomes 1. Each true result needs one matching EndTextAccess, or
    // the text counts as in use until Destroy.
    ++m_mapTextAccess[uHandle];
    return true;
}

void CCorpus::EndTextAccess(tTEXT_HANDLE uHandle)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    auto it = m_mapTextAccess.find(uHandle);
    if (it == m_mapTextAccess.end())
        return;
    // The last access removes the entry, so the map holds counts of 1 or more: 2 goes to 1, and 1
    // is erased. Calls for an unknown handle are ignored.
    if (it->second < 2)
        m_mapTextAccess.erase(it);
    else
        --it->second;
}

bool CCorpus::IsTextInUse(tTEXT_HANDLE uHandle)
{
    tcMutexRecursiveLocker lock(m_pMutex);
    auto it = m_mapTextAccess.find(uHandle);
    return it != m_mapTextAccess.end() && it->second != 0;
}

size_t CCorpus::GetNumPendingPurge()
{
    tcMutexRecursiveLocker lock(m_pMutex);
    return m_setPendingPurge.size();
}

// Finishes what RemoveTextAt had to put off. It has to be called again as long as
// GetNumPendingPurge is above 0, because a text still being read is passed over.
void CCorpus::ClearCancelled()
{
    // Done ahead of the test of the access counts, so that an access given back along with a
    // finished search no longer holds up the purge below.
    tDeleteFinishedSearches(this);
    tcMutexRecursiveLocker lock(m_pMutex);
    if (m_setPendingPurge.empty())
        return;
    // A copy, because the loop erases from the set.
    std::vector<tTEXT_HANDLE> aPending(m_setPendingPurge.begin(), m_setPendingPurge.end());
    for (tTEXT_HANDLE uHandle : aPending)
    {
        if (tSoftAssert(uHandle != 0, __FILE__, __LINE__, "idHandle!=0", L"CCorpus::ClearCancelled"))
            return;
        const bool bCached = m_pMemCache->IsCached(static_cast<int64_t>(uHandle));
        if (bCached && IsTextInUse(uHandle))
            continue;
        if (bCached)
            m_pMemCache->RemoveCachedItem(static_cast<int64_t>(uHandle));
        // From here on IssueHandle may give the number out again, which is why the cached item had
        // to go first.
        m_pHandleMap->Remove(uHandle);
        tcLog::LogStr(std::string("GC:ERASE"), true);
        m_setPendingPurge.erase(uHandle);
    }
    tcLog::LogStr(std::string("GC:DONE2"), true);
}

// The settings block --------------------------------------------------------------

namespace
{
// A section's corpus is stored in the block of the section's index.
unsigned tCorpusBlockIndex(tcNode* pSection)
{
    // A corpus without a section, or with one whose index isn't found, uses block 0.
    if (!pSection)
        return 0;
    int n = pSection->FindOurIndex();
    return n < 0 ? 0u : static_cast<unsigned>(n);
}
}

unsigned CCorpus::GetBlockIndex() const { return tCorpusBlockIndex(m_pSection); }

// The layout is a start mark, then sections, then an end mark. A section is its name, a count and
// that many records, each closed by the end-of-section string: with two texts the first section is
// "Files", 2 and two records. LoadFromDocument reads the fields in this same order. Language,
// encoding and the extra strings of a text aren't written.
std::vector<unsigned char> CCorpus::WriteBlock()
{
    tcMutexRecursiveLocker lock(m_pMutex);
    wxMemoryOutputStream out;
    Str_WriteString(&out, L"---BEGINBLOCKS---");
    Str_WriteString(&out, L"Files");
    Str_WriteInt32(&out, static_cast<int>(m_apTexts.size()));
    for (CText* p : m_apTexts)
    {
        Str_WriteString(&out, p->m_sPath.c_str());
        Str_WriteString(&out, p->GetName().c_str());
        Str_WriteString(&out, p->m_sPassword.c_str());
        Str_WriteString(&out, p->m_bRightToLeft ? L"1" : L"0");
        // Whatever followed the known fields when the record was loaded goes back unchanged, so a
        // load and a save lose nothing.
        for (const std::wstring& s : p->m_asFuture)
            Str_WriteString(&out, s.c_str());
        Str_WriteString(&out, s_sCorpEndSection);
    }
    Str_WriteString(&out, L"Sort Orders");
    Str_WriteInt32(&out, static_cast<int>(m_pSortOrder->size()));
    // A record here begins with a number and not a string, so the generic record reader alone
    // can't read it.
    for (int nColumn : *m_pSortOrder)
    {
        Str_WriteInt32(&out, nColumn);
        auto it = m_mapSortOrderExtra.find(nColumn);
        if (it != m_mapSortOrderExtra.end())
            for (const std::wstring& s : it->second)
                Str_WriteString(&out, s.c_str());
        Str_WriteString(&out, s_sCorpEndSection);
    }
    // Sections that loading did not recognise are written back as they were read.
    for (const tsKeptSection& section : m_aKeptSections)
    {
        Str_WriteString(&out, section.sName.c_str());
        Str_WriteInt32(&out, static_cast<int>(section.aRecords.size()));
        for (const auto& record : section.aRecords)
        {
            for (const std::wstring& s : record)
                Str_WriteString(&out, s.c_str());
            Str_WriteString(&out, s_sCorpEndSection);
        }
    }
    Str_WriteString(&out, L"---ENDBLOCKS---");
    std::vector<unsigned char> aBytes(out.GetSize());
    if (!aBytes.empty())
        out.CopyTo(aBytes.data(), aBytes.size());
    return aBytes;
}

void CCorpus::SaveToDocument()
{
    tcDebugInfo debug("CCorpus::SaveToDocument");
    // A corpus without a document has nowhere to save to, and the call does nothing.
    if (!m_pDocument)
        return;
    tcMutexRecursiveLocker lock(m_pMutex);
    std::vector<unsigned char> aBytes = WriteBlock();
    // tLoadCorpusBlock and tHasCorpusBlock look for the same GUID and index, so the three must
    // change together.
    m_pDocument->SetBlock(tStringToGUID(s_sCorpCorpusBlockGUID), GetBlockIndex(), L"Corpus tool", aBytes.data(),
                          static_cast<unsigned>(aBytes.size()));
}

// Adds to the texts already listed, and AddText passes over those it has, but replaces the sort
// order when the block brings one. Reading stops where the block is cut short, and what was read
// up to there is kept.
void CCorpus::LoadFromDocument(wxInputStream* pIn)
{
    tcDebugInfo debug("CCorpus::LoadFromDocument");
    if (!pIn)
        return;
    tcMutexRecursiveLocker lock(m_pMutex);
    std::wstring s;
    // Without the start mark nothing has been changed yet, and the corpus stays as it was.
    if (!tCorpBlockReadString(pIn, s) || s != L"---BEGINBLOCKS---")
        return;
    for (;;)
    {
        std::wstring sSection;
        if (!tCorpBlockReadString(pIn, sSection) || sSection == L"---ENDBLOCKS---")
            break;
        int nCount = 0;
        if (!tCorpBlockReadInt(pIn, nCount))
            break;
        bool bCut = false;
        if (sSection == L"Files")
        {
            // A negative count simply gives no rounds, and a cut ends the loop before the next
            // record.
            for (int i = 0; i < nCount && !bCut; ++i)
            {
                std::wstring sPath, sName, sPassword, sFourth;
                if (!tCorpBlockReadString(pIn, sPath) || !tCorpBlockReadString(pIn, sName) ||
                    !tCorpBlockReadString(pIn, sPassword) || !tCorpBlockReadString(pIn, sFourth))
                {
                    bCut = true;
                    break;
                }
                // A shorter record holds just path, name and password, so the fourth string is
                // already its end mark. The text is then taken as left-to-right, and no further
                // strings may be read for it.
                if (sFourth == s_sCorpEndSection)
                {
                    AddText(sPath, sName, sPassword, false, std::wstring(), std::wstring());
                    continue;
                }
                CText* pText = AddText(sPath, sName, sPassword, sFourth == L"1", std::wstring(), std::wstring());
                std::vector<std::wstring> asFuture;
                // Read even when AddText gave null for a duplicate; otherwise the next record
                // would start in the middle of this one.
                bCut = !tCorpBlockReadRecord(pIn, asFuture);
                if (pText)
                    for (const std::wstring& sFuture : asFuture)
                        pText->AddFuture(sFuture);
            }
        }
        else if (sSection == L"Sort Orders")
        {
            m_pSortOrder->clear();
            m_mapSortOrderExtra.clear();
            for (int i = 0; i < nCount && !bCut; ++i)
            {
                int nColumn = 0;
                if (!tCorpBlockReadInt(pIn, nColumn))
                {
                    bCut = true;
                    break;
                }
                // The first mention of a column wins. The record of a repeated one is still read,
                // to keep the place in the stream, but its strings are dropped.
                const bool bNew = std::find(m_pSortOrder->begin(), m_pSortOrder->end(), nColumn) == m_pSortOrder->end();
                if (bNew)
                    m_pSortOrder->push_back(nColumn);
                std::vector<std::wstring> asExtra;
                bCut = !tCorpBlockReadRecord(pIn, asExtra);
                if (bNew && !asExtra.empty())
                    m_mapSortOrderExtra[nColumn] = asExtra;
            }
        }
        else
        {
            tsKeptSection section;
            section.sName = sSection;
            for (int i = 0; i < nCount && !bCut; ++i)
            {
                std::vector<std::wstring> asRecord;
                bCut = !tCorpBlockReadRecord(pIn, asRecord);
                // A record cut short is left out, so that WriteBlock doesn't later write half of
                // it as if it were whole.
                if (!bCut)
                    section.aRecords.push_back(asRecord);
            }
            m_aKeptSections.push_back(section);
        }
        if (bCut)
            break;
    }
    // Reached after a cut too. It is needed because the sort order was cleared before it was read
    // and may lack columns.
    CompleteSortOrder();
}

// Appends missing columns at the end and leaves the order found alone: a saved order of 1, 0
// becomes 1, 0, 5, 9, 2, 3, 4, 6, 7, 8.
void CCorpus::CompleteSortOrder()
{
    for (int n : tGetDefaultCorpusSortOrder())
        if (std::find(m_pSortOrder->begin(), m_pSortOrder->end(), n) == m_pSortOrder->end())
            m_pSortOrder->push_back(n);
}

// tcTextAccess --------------------------------------------------------------------

tcTextAccess::~tcTextAccess() { AccessFinished(); }

// One object holds one access at a time, so AccessFinished must come before the next request.
// There is no return value: callers look at m_bGranted, which stays false for null arguments and
// for a text that is no longer listed.
void tcTextAccess::RequestAccess(CCorpus* pCorpus, CText* pText)
{
    if (tSoftAssert(m_pCorpus == nullptr, __FILE__, __LINE__, "m_pCorpus==NULL", L"tcTextAccess::RequestAccess"))
        return;
    if (!pCorpus || !pText)
        return;
    if (pCorpus->BeginTextAccess(pText->GetHandle()))
    {
        m_pCorpus = pCorpus;
        m_uHandle = pText->GetHandle();
        m_bGranted = true;
    }
}

// May be called any number of times: the reset below keeps a second call, such as the
// destructor's, from giving back an access twice.
void tcTextAccess::AccessFinished()
{
    if (m_pCorpus && m_uHandle && m_bGranted)
        m_pCorpus->EndTextAccess(m_uHandle);
    m_pCorpus = nullptr;
    m_uHandle = 0;
    m_bGranted = false;
}

// tcCorpusTextStream --------------------------------------------------------------

namespace
{
// tUTF8AppendTo over the bytes up to n or the first NUL, whichever comes
// first: the same characters, the same refusals (nothing appended), the same
// cut at an overlong zero. Runs of ASCII are widened 16 bytes at a time; the
// texts are mostly ASCII and every search decodes the uncached ones again.
bool tCorpAppendUTF8(const char* pBytes, size_t n, std::wstring& sOut)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pBytes);
    const size_t nStart = sOut.size();
    // Never more characters than bytes.
    sOut.resize(nStart + n);
    // sOut was grown to the largest possible size, so characters are written through a plain
    // pointer and the surplus is cut off at the end. Nothing may resize sOut in between unless the
    // function then returns.
    wchar_t* const pBegin = &sOut[0] + nStart;
    wchar_t* w = pBegin;
    // Where the first overlong zero would stand. Decoding goes on behind it, because a malformed
    // sequence further on must still refuse the whole input.
    size_t nCut = std::wstring::npos;
    size_t i = 0;
    while (i < n)
    {
#ifdef __SSE2__
        const __m128i vZero = _mm_setzero_si128();
        while (i + 16 <= n)
        {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            // A block with a byte above 0x7F or a NUL is left to the code for single bytes, which
            // takes one character and then comes back here.
            if (_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, vZero)))
                break;
            // Setting zero bytes in between widens 8 bits to 16 and then to 32, the size of
            // wchar_t here. The 16 bytes thus become four stores of four characters each.
            const __m128i vLo = _mm_unpacklo_epi8(v, vZero);
            const __m128i vHi = _mm_unpackhi_epi8(v, vZero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi16(vLo, vZero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4), _mm_unpackhi_epi16(vLo, vZero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpacklo_epi16(vHi, vZero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 12), _mm_unpackhi_epi16(vHi, vZero));
            i += 16;
            w += 16;
        }
        if (i >= n)
            break;
#endif
        const unsigned c = p[i++];
        if (c == 0)
            break;
        if (c < 0x80)
        {
            *w++ = static_cast<wchar_t>(c);
            continue;
        }
        unsigned nMore, nCode;
        if (!tUTF8Lead(c, nMore, nCode))
        {
            // Back to the length at entry, so that a refused input leaves nothing of itself in
            // sOut.
            sOut.resize(nStart);
            return false;
        }
        for (; nMore > 0; --nMore, ++i)
        {
            if (i >= n || (p[i] & 0xC0) != 0x80)
            {
                sOut.resize(nStart);
                return false;
            }
            // A following byte adds its low six bits. For C3 A9 the lead leaves 3, and 3 * 64 +
            // 0x29 gives 0xE9.
            nCode = (nCode << 6) | (p[i] & 0x3F);
        }
        if (nCode == 0 && nCut == std::wstring::npos)
            nCut = static_cast<size_t>(w - pBegin);
        *w++ = static_cast<wchar_t>(nCode);
    }
    sOut.resize(nStart + (nCut != std::wstring::npos ? nCut : static_cast<size_t>(w - pBegin)));
    return true;
}

// Where the line that starts at p ends: its first LF or CR, or pEnd. Both
// are looked for in one pass, four characters at a time.
const wchar_t* tCorpLineEnd(const wchar_t* p, const wchar_t* pEnd)
{
#ifdef __SSE2__
    const __m128i vLF = _mm_set1_epi32(L'\n'), vCR = _mm_set1_epi32(L'\r');
    for (; pEnd - p >= 4; p += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The mask has four bits for each character, so the lowest set bit divided by 4 is its
        // position: an LF in the third one sets bits 8 to 11, and 8 >> 2 is 2.
        if (const int nMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(v, vLF), _mm_cmpeq_epi32(v, vCR))))
            return p + (__builtin_ctz(static_cast<unsigned>(nMask)) >> 2);
    }
#endif
    // Takes the last characters that don't fill a block, and the whole line where SSE2 is absent.
    while (p < pEnd && *p != L'\n' && *p != L'\r')
        ++p;
    return p;
}

// The same over bytes, sixteen at a time.
const char* tCorpLineEnd(const char* p, const char* pEnd)
{
#ifdef __SSE2__
    const __m128i vLF = _mm_set1_epi8('\n'), vCR = _mm_set1_epi8('\r');
    for (; pEnd - p >= 16; p += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Here the mask has one bit for each byte, so the bit number is the position without a
        // shift.
        if (const int nMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vLF), _mm_cmpeq_epi8(v, vCR))))
            return p + __builtin_ctz(static_cast<unsigned>(nMask));
    }
#endif
    while (p < pEnd && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

// Decodes a whole 8-bit or UTF-8 text as tcTextFileInputStream reads it line by
// line, each line ended with CR LF for the memory cache; false for UTF-16
// texts, which the stream reads.
bool tCorpDecodeForCache(std::string& sBytes, int nEncoding, std::wstring& sAll)
{
    const auto uByte = [&sBytes](size_t i) { return static_cast<unsigned char>(sBytes[i]); };
    size_t i = 0;
    int nKind = 0;
    if (sBytes.size() >= 2)
    {
        if ((uByte(0) == 0xFE && uByte(1) == 0xFF) || (uByte(0) == 0xFF && uByte(1) == 0xFE))
            return false;
        // The mark decides for UTF-8 whatever nEncoding says, and its three bytes are not part of
        // the text. Without a mark, encoding 29 picks the UTF-8 decoder.
        if (sBytes.size() >= 3 && uByte(0) == 0xEF && uByte(1) == 0xBB && uByte(2) == 0xBF)
        {
            nKind = 3;
            i = 3;
        }
        else
            nKind = nEncoding == 29 ? 3 : 0;
    }
    if (nKind == 0 && nEncoding < 0)
        nEncoding = g_nEncoding;
    const size_t nEnd = sBytes.size();
    // Gives the last line a byte to put its NUL in when the file doesn't end with a line end. The
    // pointer is taken after this, as the string may move.
    sBytes.push_back('\0');
    char* p = &sBytes[0];
    while (i < nEnd)
    {
        size_t j = i;
        while (j < nEnd && p[j] != '\n' && p[j] != '\r')
            ++j;
        // Steps over LF, CR or CR LF as one line end: in "a\r\nb" the end is found at 1 and the
        // next line starts at 3.
        size_t nNext = j;
        if (j < nEnd && p[nNext++] == '\r' && nNext < nEnd && p[nNext] == '\n')
            ++nNext;
        // The decoders read up to a NUL.
        p[j] = '\0';
        // A line that is not valid UTF-8 adds no characters but still gets its line end below, so
        // the lines after it keep their numbers.
        if (nKind == 3)
            tCorpAppendUTF8(p + i, j - i, sAll);
        else
        {
            const wxString sLine = vkMBToWC(nEncoding, p + i);
            sAll.append(sLine.wc_str(), sLine.length());
        }
        sAll += L"\r\n";
        if (sAll.size() >= s_nCorpMaxCachedChars)
            break;
        i = nNext;
    }
    return true;
}
} // namespace

// Takes over pStream, which has read any byte order mark and so knows the kind. Kinds 0 and 3 are
// then read from pRaw by the faster code here, and the others stay with pStream. pRaw is not owned
// and must outlive this object.
tcCorpusTextStream::tcCorpusTextStream(tcTextFileInputStream* pStream, wxInputStream* pRaw, int nEncoding)
    : m_pStream(pStream), m_nKind(pStream->GetKind()), m_nEncoding(nEncoding < 0 ? g_nEncoding : nEncoding)
{
    if (pRaw && (m_nKind == 0 || m_nKind == 3))
    {
        // The text stream has read the mark; the rest goes through here.
        delete m_pStream;
        m_pStream = nullptr;
        m_pRaw = pRaw;
    }
}

// Returns false when no more bytes came. Used bytes are dropped from the front first, so positions
// in m_sBytes kept by a caller are out of date afterwards; only distances from m_nBytePos still
// hold.
bool tcCorpusTextStream::FillBytes()
{
    if (!m_pRaw || m_pRaw->Eof())
        return false;
    if (m_nBytePos > 0)
    {
        m_sBytes.erase(0, m_nBytePos);
        m_nBytePos = 0;
    }
    const size_t nHave = m_sBytes.size(), nBlock = 1 << 16;
    m_sBytes.resize(nHave + nBlock);
    m_pRaw->Read(&m_sBytes[nHave], nBlock);
    // The string was grown by a whole block; this takes off what the read didn't fill.
    m_sBytes.resize(nHave + m_pRaw->LastRead());
    return m_sBytes.size() > nHave;
}

// Borrows the characters. For cached texts the access count is what keeps them in memory, so it
// must be held as long as this stream is used.
tcCorpusTextStream::tcCorpusTextStream(const wchar_t* pText, size_t nLength)
    : m_pBegin(pText), m_pPos(pText), m_pEnd(pText ? pText + nLength : pText)
{
}

double tcCorpusTextStream::MemoryShareRead() const
{
    // An empty text counts as read to the end, which also avoids dividing by zero. With 250 of
    // 1000 characters passed the result is 0.25.
    if (m_pEnd <= m_pBegin)
        return 1.0;
    return static_cast<double>(m_pPos - m_pBegin) / static_cast<double>(m_pEnd - m_pBegin);
}

tcCorpusTextStream::~tcCorpusTextStream() { delete m_pStream; }

// Gives the position of the line's first CR or LF, or the end of the bytes when the data runs out
// first. It may refill and shift the buffer, so m_nBytePos has to be read again after the call.
size_t tcCorpusTextStream::FindLineEnd()
{
    size_t j = m_nBytePos;
    for (;;)
    {
        const char* b = m_sBytes.data();
        const size_t n = m_sBytes.size();
        if (j < n)
            j = static_cast<size_t>(tCorpLineEnd(b + j, b + n) - b);
        // A CR needs the byte after it to know whether an LF goes with it.
        if (j + 1 < m_sBytes.size() || (j < m_sBytes.size() && m_sBytes[j] == '\n'))
            break;
        // Kept as a distance because FillBytes moves the bytes. The search goes on from there, so
        // a long line isn't scanned again with every block.
        const size_t nOffset = j - m_nBytePos;
        // Nothing more to come: a last line without an end, or a CR as the last byte, is taken as
        // it stands.
        if (!FillBytes())
            break;
        j = m_nBytePos + nOffset;
    }
    return j;
}

// Adds the next line, without its end, to sOut from whichever of the three sources is in use.
// False means the end of the text; an empty line gives true.
bool tcCorpusTextStream::AppendLine(std::wstring& sOut)
{
    if (m_pStream)
    {
        const wxString sLine = m_pStream->GetLine();
        if (m_pStream->LastRead() == 0)
            return false;
        sOut.append(sLine.wc_str(), sLine.length());
        return true;
    }
    if (m_pRaw)
    {
        const size_t j = FindLineEnd();
        // No byte left at all. An empty line differs from this in having its line end at j.
        if (j == m_nBytePos && j >= m_sBytes.size())
        {
            m_nLastRead = 0;
            return false;
        }
        size_t nNext = j;
        if (j < m_sBytes.size() && m_sBytes[nNext++] == '\r' && nNext < m_sBytes.size() && m_sBytes[nNext] == '\n')
            ++nNext;
        // At least 1, because a LastRead of 0 is the sign for the end. The line end counts here:
        // "a\r\n" gives 3.
        m_nLastRead = static_cast<int>(std::max<size_t>(nNext - m_nBytePos, 1));
        // The decoders read up to a NUL: the line end is one for a moment.
        char* p = &m_sBytes[0];
        // The byte is kept and put back after decoding. For a line at the very end no NUL has to
        // be written, as the string has its own.
        const char cEnd = j < m_sBytes.size() ? p[j] : '\0';
        if (j < m_sBytes.size())
            p[j] = '\0';
        if (m_nKind == 3)
            tCorpAppendUTF8(p + m_nBytePos, j - m_nBytePos, sOut);
        else
        {
            const wxString sLine = vkMBToWC(m_nEncoding, p + m_nBytePos);
            sOut.append(sLine.wc_str(), sLine.length());
        }
        if (j < m_sBytes.size())
            p[j] = cEnd;
        m_nBytePos = nNext;
        return true;
    }
    if (m_pPos >= m_pEnd)
    {
        m_nLastRead = 0;
        return false;
    }
    const wchar_t* p = tCorpLineEnd(m_pPos, m_pEnd);
    sOut.append(m_pPos, static_cast<size_t>(p - m_pPos));
    // In memory the line end isn't counted, so an empty line would give 0 and look like the end of
    // the text without the minimum of 1.
    m_nLastRead = static_cast<int>(std::max<ptrdiff_t>(p - m_pPos, 1));
    if (p < m_pEnd && *p++ == L'\r' && p < m_pEnd && *p == L'\n')
        ++p;
    m_pPos = p;
    return true;
}

// Does what AppendLine does but returns the line. An empty string may be an empty line or the end,
// so callers must ask LastRead, which is 0 only at the end.
wxString tcCorpusTextStream::GetLine()
{
    if (m_pStream)
        return m_pStream->GetLine();
    if (m_pRaw)
    {
        const size_t j = FindLineEnd();
        if (j == m_nBytePos && j >= m_sBytes.size())
        {
            m_nLastRead = 0;
            return wxString();
        }
        size_t nNext = j;
        if (j < m_sBytes.size() && m_sBytes[nNext++] == '\r' && nNext < m_sBytes.size() && m_sBytes[nNext] == '\n')
            ++nNext;
        const std::string sLine = m_sBytes.substr(m_nBytePos, j - m_nBytePos);
        m_nLastRead = static_cast<int>(std::max<size_t>(nNext - m_nBytePos, 1));
        m_nBytePos = nNext;
        return m_nKind == 3 ? vkFromUTF8(sLine.c_str()) : vkMBToWC(m_nEncoding, sLine.c_str());
    }
    if (m_pPos >= m_pEnd)
    {
        m_nLastRead = 0;
        return wxString();
    }
    // Lines end as in the text file stream: LF, CR LF or a lone CR.
    const wchar_t* p = tCorpLineEnd(m_pPos, m_pEnd);
    wxString sLine(m_pPos, static_cast<size_t>(p - m_pPos));
    m_nLastRead = static_cast<int>(std::max<ptrdiff_t>(p - m_pPos, 1));
    if (p < m_pEnd && *p++ == L'\r' && p < m_pEnd && *p == L'\n')
        ++p;
    m_pPos = p;
    return sLine;
}

int tcCorpusTextStream::LastRead() const { return m_pStream ? m_pStream->LastRead() : m_nLastRead; }

// Skipping texts that cannot hold a word --------------------------------------------

namespace
{
// The characters beyond ASCII that the expression engine, ignoring case,
// takes for an ASCII letter (their lower case is one): the capital I with
// dot and the Kelvin sign.
struct tsCorpFolding
{
    char cLetter;
    wchar_t cBeyond;
};
const tsCorpFolding s_aCorpFoldings[] = {{'i', 0x0130}, {'k', 0x212A}};

template <class C> unsigned tCorpCode(C c) { return static_cast<unsigned>(c); }
// Through unsigned char, so that a byte such as C3 gives 195 and not a sign-extended huge number.
template <> unsigned tCorpCode(char c) { return static_cast<unsigned char>(c); }

// Whether the word stands at p, in ASCII case folding unless bCase.
template <class C> bool tCorpWordAt(const C* p, const std::string& sWord, bool bCase)
{
    // Reads as many elements as the word is long, so the caller has to make sure they are there.
    for (size_t k = 0; k < sWord.size(); ++k)
    {
        unsigned c = tCorpCode(p[k]);
        // Only the text is folded, so without bCase the word must be in lower case already. The
        // unsigned subtraction catches A to Z alone: anything below A wraps to a large number.
        if (!bCase && c - 'A' < 26u)
            c |= 0x20;
        if (c != static_cast<unsigned char>(sWord[k]))
            return false;
    }
    return true;
}

// Looks for the word in p[0, n): true when found. pbPlain is set to
// whether every element is ASCII, when the word is not found.
template <class C> bool tCorpFindWord(const C* p, size_t n, const std::string& sWord, bool bCase, bool* pbPlain)
{
    const size_t m = sWord.size();
    unsigned uHigh = 0;
    size_t i = 0;
    if (n >= m)
    {
#ifdef __SSE2__
        // Candidates by the first and the last letter, a block at a time;
        // OR-ing in 0x20 folds ASCII upper case and only adds candidates.
        constexpr size_t nLanes = 16 / sizeof(C);
        const unsigned uFold = bCase ? 0 : 0x20;
        __m128i vFirst, vLast, vFold, vHigh = _mm_setzero_si128();
        if (sizeof(C) == 1)
        {
            vFirst = _mm_set1_epi8(static_cast<char>(sWord[0]));
            vLast = _mm_set1_epi8(static_cast<char>(sWord[m - 1]));
            vFold = _mm_set1_epi8(static_cast<char>(uFold));
        }
        else
        {
            vFirst = _mm_set1_epi32(static_cast<unsigned char>(sWord[0]));
            vLast = _mm_set1_epi32(static_cast<unsigned char>(sWord[m - 1]));
            vFold = _mm_set1_epi32(static_cast<int>(uFold));
        }
        // The bound keeps the second load, m - 1 elements further on, inside the text. For 40
        // bytes and a word of three, blocks start at 0 and 16; one at 32 would need 50 bytes, so
        // the last 8 go through the loop below.
        for (; i + m - 1 + nLanes <= n; i += nLanes)
        {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + m - 1));
            // Collects the bits of all elements passed, so that one test after the loop tells
            // whether any lay beyond ASCII.
            vHigh = _mm_or_si128(vHigh, v0);
            __m128i vEq;
            if (sizeof(C) == 1)
                vEq = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v0, vFold), vFirst),
                                    _mm_cmpeq_epi8(_mm_or_si128(v1, vFold), vLast));
            else
                vEq = _mm_and_si128(_mm_cmpeq_epi32(_mm_or_si128(v0, vFold), vFirst),
                                    _mm_cmpeq_epi32(_mm_or_si128(v1, vFold), vLast));
            unsigned uMask = static_cast<unsigned>(_mm_movemask_epi8(vEq));
            while (uMask)
            {
                const unsigned nByte = static_cast<unsigned>(__builtin_ctz(uMask));
                // A candidate only agrees in its first and last letter, and the folding lets other
                // characters through, so the whole word is compared. For wide characters the bit
                // number is divided by 4 to get the element.
                if (tCorpWordAt(p + i + nByte / sizeof(C), sWord, bCase))
                    return true;
                // The other bytes of this lane.
                uMask &= ~((sizeof(C) == 1 ? 1u : 0xFu) << nByte);
            }
        }
        alignas(16) uint32_t aHigh[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(aHigh), vHigh);
        if (sizeof(C) == 1)
            uHigh = (aHigh[0] | aHigh[1] | aHigh[2] | aHigh[3]) & 0x80808080u;
        else
            uHigh = (aHigh[0] | aHigh[1] | aHigh[2] | aHigh[3]) & ~0x7Fu;
#endif
    }
    // Runs to n and not just to the last place where the word would fit, because the test for
    // ASCII has to see every element.
    for (; i < n; ++i)
    {
        uHigh |= tCorpCode(p[i]) & ~0x7Fu;
        if (i + m <= n && tCorpWordAt(p + i, sWord, bCase))
            return true;
    }
    *pbPlain = uHigh == 0;
    return false;
}
} // namespace

// False means that the word can't match here; true just means that it can't be ruled out. The text
// may then be skipped on false, but must be searched on true.
bool tCorpusTextMayHoldWord(const wchar_t* p, size_t n, const std::string& sWord, bool bCaseSensitive)
{
    if (sWord.empty())
        return true;
    bool bPlain = false;
    if (tCorpFindWord(p, n, sWord, bCaseSensitive, &bPlain))
        return true;
    // Then the plain search was final. The special characters matter only when case is ignored and
    // something beyond ASCII is present.
    if (bPlain || bCaseSensitive)
        return false;
    // The place of the character isn't checked: for "kind", one Kelvin sign anywhere is enough to
    // have the text searched.
    for (const tsCorpFolding& f : s_aCorpFoldings)
        if (sWord.find(f.cLetter) != std::string::npos && std::find(p, p + n, f.cBeyond) != p + n)
            return true;
    return false;
}

bool tCorpusUTF8MayHoldWord(const char* p, size_t n, const std::string& sWord, bool bCaseSensitive)
{
    if (sWord.empty())
        return true;
    bool bPlain = false;
    if (tCorpFindWord(p, n, sWord, bCaseSensitive, &bPlain))
        return true;
    // In plain ASCII there are neither overlong sequences nor special letters, so the search above
    // was final.
    if (bPlain)
        return false;
    // The decoder takes a three- or four-byte sequence at its value, so an
    // overlong one can stand for any ASCII letter.
    const char* const pEnd = p + n;
    // A three-byte sequence that starts with E0 is overlong when its second byte is below A0: E0
    // 81 A1 decodes to 0x61, the letter a. This matters for searches that heed case too, so it
    // comes before that test.
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\xE0', pEnd - q))) && q + 1 < pEnd; ++q)
        if (static_cast<unsigned char>(q[1]) < 0xA0)
            return true;
    // The same for four bytes, where F0 has to be followed by at least 90.
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\xF0', pEnd - q))) && q + 1 < pEnd; ++q)
        if (static_cast<unsigned char>(q[1]) < 0x90)
            return true;
    if (bCaseSensitive)
        return false;
    std::string sBeyond;
    for (const tsCorpFolding& f : s_aCorpFoldings)
    {
        if (sWord.find(f.cLetter) == std::string::npos)
            continue;
        sBeyond.clear();
        tAppendUTF8CodePoint(sBeyond, static_cast<uint32_t>(f.cBeyond));
        // Looks for the character as the file spells it; the Kelvin sign is E2 84 AA.
        if (memmem(p, n, sBeyond.data(), sBeyond.size()))
            return true;
    }
    return false;
}

bool tcCorpusTextStream::ReadRest(size_t nMax)
{
    // A file says how much is left: one read then, in the common case. One
    // byte more is asked for, so that the read meets the end of the file
    // and the stream knows it; a stream that tells no length, or a short
    // one, is read on until it gives nothing more.
    const wxFileOffset nLength = m_pRaw->GetLength(), nAt = m_pRaw->TellI();
    size_t nBlock = 1 << 16;
    // With a length of 1000 and the position at 3, this asks for 998 bytes: the 997 that are left
    // and one more.
    if (nLength != wxInvalidOffset && nAt != wxInvalidOffset && nLength > nAt &&
        static_cast<uint64_t>(nLength - nAt) <= nMax)
        nBlock = static_cast<size_t>(nLength - nAt) + 1;
    while (!m_pRaw->Eof())
    {
        // More is left than allowed. What has been read stays buffered, and line reading goes on
        // from there.
        if (m_sBytes.size() - m_nBytePos > nMax)
            return false;
        const size_t nHave = m_sBytes.size();
        m_sBytes.resize(nHave + nBlock);
        m_pRaw->Read(&m_sBytes[nHave], nBlock);
        const size_t nRead = m_pRaw->LastRead();
        m_sBytes.resize(nHave + nRead);
        if (nRead == 0)
            break;
        nBlock = 1 << 16;
    }
    return m_sBytes.size() - m_nBytePos <= nMax;
}

bool tcCorpusTextStream::MayHoldWord(const std::string& sWord, bool bCaseSensitive)
{
    // Judges from the current position on, so it belongs before the first line is read if the
    // whole text is meant.
    if (IsFromMemory())
        return tCorpusTextMayHoldWord(m_pPos, static_cast<size_t>(m_pEnd - m_pPos), sWord, bCaseSensitive);
    // Other encodings may spell an ASCII letter in other bytes.
    if (!m_pRaw || m_nKind != 3 || !ReadRest(s_nCorpMaxWholeRead))
        return true;
    return tCorpusUTF8MayHoldWord(m_sBytes.data() + m_nBytePos, m_sBytes.size() - m_nBytePos, sWord,
                                  bCaseSensitive);
}

// tcCorpusTextReader --------------------------------------------------------------

tcCorpusTextReader::~tcCorpusTextReader() { Cleanup(); }

void tcCorpusTextReader::AccessFinished() { Cleanup(); }

// The streams go in this order because each may read from the next: text, decryption, file. The
// access is given back after the text stream, which may point into cached memory. The error
// messages are cleared too, so they have to be fetched before this.
void tcCorpusTextReader::Cleanup()
{
    delete m_pTextStream;
    m_pTextStream = nullptr;
    delete m_pDecryptStream;
    m_pDecryptStream = nullptr;
    delete m_pFileStream;
    m_pFileStream = nullptr;
    m_Access.AccessFinished();
    m_pOpenCorpus = nullptr;
    m_bOK = false;
    m_nEncoding = 30;
    m_sName.clear();
    m_sDescription.clear();
    m_sMIMEType.clear();
    m_sPath.clear();
    m_sOpenPath.clear();
    m_sConvertedPath.clear();
    m_aErrors.clear();
}

// The stream reads the cached characters in place, without a copy, so the access must already be
// granted: it is what makes RemoveTextAt and ClearCancelled leave the item alone. The item's
// length is in bytes and is turned into characters.
bool tcCorpusTextReader::OpenFromCache(CCorpus* pCorpus, tTEXT_HANDLE uHandle)
{
    tcCachedItem* pItem = pCorpus->GetMemCache()->GetCachedItem(static_cast<int64_t>(uHandle));
    if (!pItem)
        return false;
    m_pTextStream = new tcCorpusTextStream(reinterpret_cast<const wchar_t*>(pItem->m_pData),
                                           pItem->m_nLength / sizeof(wchar_t));
    m_pOpenCorpus = pCorpus;
    m_bOK = true;
    return true;
}

// Ends with m_bOK true and an open text stream, or with m_bOK false and, for some failures, a
// message in m_aErrors. Anything opened before is closed first. The access stays held until
// Cleanup when the text opens.
void tcCorpusTextReader::GetTextAccess(CCorpus* pCorpus, tTEXT_HANDLE uHandle)
{
    tcDebugInfo debug("GetTextAccess");
    Cleanup();
    m_bOK = false;
    if (!pCorpus || uHandle == 0)
        return;
    std::wstring sPassword;
    {
        // The text can be removed by another thread once this lock is gone, so everything needed
        // later, down to the password, is copied while it is held.
        tcMutexRecursiveLocker lock(pCorpus->m_pMutex);
        CText* pText = pCorpus->GetTextByTextHandle(uHandle);
        if (!pText)
            return;
        m_Access.RequestAccess(pCorpus, pText);
        if (!m_Access.m_bGranted)
            return;
        m_bRightToLeft = pText->IsRightToLeft();
        m_nEncoding = tGetEncodingByNameW(pText->GetEncoding(), g_nEncoding);
        m_sMIMEType = tGetMIMEType(pText->GetPath());
        m_sPath = pText->GetPath();
        m_sName = pText->GetName();
        m_sDescription = pText->m_sExtra1;
        m_sOpenPath.clear();
        m_sConvertedPath.clear();
        if (pText->NeedsConversion())
        {
            m_sConvertedPath = pText->GetConvertedPath();
            // A text that has not been converted yet is passed over without an error message.
            if (m_sConvertedPath.empty() || !tFileExists(m_sConvertedPath))
            {
                m_Access.AccessFinished();
                return;
            }
            // Converted copies are UTF-8, so the encoding set for the source file doesn't apply.
            m_nEncoding = 29;
            m_sOpenPath = m_sConvertedPath;
        }
        else
            m_sOpenPath = tResolveAppRelativePath(m_sPath);
        if (m_sOpenPath.empty() || !tFileExists(m_sOpenPath))
        {
            m_aErrors.push_back(L"File does not exist: " + m_sOpenPath);
            m_Access.AccessFinished();
            return;
        }
        if (m_sMIMEType == L"application/x-wqcorpus-encrypted")
            sPassword = pText->GetPassword();
        if (tSoftAssert(uHandle != 0, __FILE__, __LINE__, "idMemCacheHandle!=0", L"GetTextAccess"))
            return;
    }

    if (OpenFromCache(pCorpus, uHandle))
        return;

    tcMemoryCache* pCache = pCorpus->GetMemCache();
    const int64_t nFileSize = tGetFileSizeW(m_sOpenPath);
    const uint64_t uTotal = pCache->m_uTotalBytes;
    // A negative size rules caching out, and the cast to unsigned is reached only after that test.
    // A file that is too large, or would bring the total up to the limit, is read from disk line
    // by line.
    const bool bCache = uTotal < pCache->m_uSizeLimit && nFileSize >= 0 && nFileSize <= s_nCorpMaxCachedFileSize &&
                        static_cast<uint64_t>(nFileSize) + uTotal < pCache->m_uSizeLimit;

    // The "e" asks the C library to close the file in programs that this one starts.
    m_pFileStream = new wxFFileInputStream(m_sOpenPath, "rbe");
    if (!m_pFileStream->IsOk())
    {
        m_aErrors.push_back(L"Error opening file: " + m_sOpenPath);
        delete m_pFileStream;
        m_pFileStream = nullptr;
        m_Access.AccessFinished();
        return;
    }
    const bool bProtected = m_sMIMEType == L"application/x-wqcorpus-encrypted";
    const int nReadEncoding = m_nEncoding;
    if (bCache && !bProtected)
    {
        // Read whole: a stream read for every byte costs more than the decoding.
        bool bDecoded = false, bStored = false;
        try
        {
            std::string sBytes(static_cast<size_t>(nFileSize), '\0');
            if (nFileSize > 0)
                m_pFileStream->Read(&sBytes[0], sBytes.size());
            // Cuts the buffer to what was really read, in case the file gave less than its size
            // said.
            sBytes.resize(nFileSize > 0 ? m_pFileStream->LastRead() : 0);
            std::wstring sAll;
            sAll.reserve(sBytes.size() + 1024);
            bDecoded = tCorpDecodeForCache(sBytes, nReadEncoding, sAll);
            // The cache takes its length in bytes, hence the multiplication, and OpenFromCache
            // divides it again.
            if (bDecoded)
                bStored = pCache->AddCachedItem(static_cast<int64_t>(uHandle), sAll.data(),
                                                static_cast<uint32_t>(sAll.size() * sizeof(wchar_t)), true) != nullptr;
        }
        catch (...)
        {
            vkLogError(L"GetTextAccess() exception error generating memcached version");
        }
        if (bDecoded)
        {
            // The file is finished with once the text is decoded. m_bOK is set by OpenFromCache,
            // so it needs the copy to be in the cache.
            delete m_pFileStream;
            m_pFileStream = nullptr;
            if (bStored)
                OpenFromCache(pCorpus, uHandle);
            return;
        }
        // Reached for UTF-16 texts and after an exception during decoding. The bytes have been
        // read already, so the stream below has to start again from the front.
        m_pFileStream->SeekI(0);
    }
    if (bProtected)
    {
        unsigned char aKey[16];
        tMakeCorpusTextKey(sPassword, aKey);
        try
        {
            m_pDecryptStream = new tcXTEAInputStream(m_pFileStream, aKey, true);
        }
        catch (const teInvalidKeyError&)
        {
            m_pDecryptStream = nullptr;
            tcLog::LogStr(std::string("teInvalidKeyError"), true);
            tcLog::LogStr(std::string("***********************!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!! ERROR"), true);
            // Without a message the user would only see a text without hits.
            m_aErrors.push_back(L"Wrong password for " + m_sPath);
            // The same clean-up as for a file that didn't open: without it the access would go on
            // counting for a text that isn't being read.
            delete m_pFileStream;
            m_pFileStream = nullptr;
            m_Access.AccessFinished();
            return;
        }
        // The new stream takes over the inner text stream but not the decrypting one, which
        // Cleanup deletes.
        m_pTextStream =
            new tcCorpusTextStream(new tcTextFileInputStream(*m_pDecryptStream, nReadEncoding, -1), m_pDecryptStream,
                                   nReadEncoding);
    }
    else
        m_pTextStream =
            new tcCorpusTextStream(new tcTextFileInputStream(*m_pFileStream, nReadEncoding, -1), m_pFileStream,
                                   nReadEncoding);

    // Not to be cached: the streams stay open and the caller reads from disk through them.
    if (!bCache)
    {
        m_pOpenCorpus = pCorpus;
        m_bOK = true;
        return;
    }

    bool bStored = false;
    try
    {
        std::wstring sAll;
        if (nFileSize > 0)
            sAll.reserve(static_cast<size_t>(nFileSize) + 1024);
        // Protected and UTF-16 texts come through here. They are read to the end into the same
        // form that tCorpDecodeForCache makes, each line closed with CR LF.
        for (;;)
        {
            wxString sLine = m_pTextStream->GetLine();
            // An empty line must not end the loop, so the test is on LastRead and not on the
            // string.
            if (m_pTextStream->LastRead() == 0)
                break;
            sAll.append(sLine.wc_str(), sLine.length());
            sAll += L"\r\n";
            if (sAll.size() >= s_nCorpMaxCachedChars)
                break;
        }
        bStored = pCache->AddCachedItem(static_cast<int64_t>(uHandle), sAll.data(),
                                        static_cast<uint32_t>(sAll.size() * sizeof(wchar_t)), true) != nullptr;
    }
    catch (...)
    {
        vkLogError(L"GetTextAccess() exception error generating memcached version");
        bStored = false;
    }
    // The stream has been read to its end and is of no more use; the caller gets a new one over
    // the cached copy.
    delete m_pTextStream;
    m_pTextStream = nullptr;
    delete m_pDecryptStream;
    m_pDecryptStream = nullptr;
    delete m_pFileStream;
    m_pFileStream = nullptr;
    if (bStored)
        OpenFromCache(pCorpus, uHandle);
}

// Part-of-speech tags -------------------------------------------------------------

namespace
{
bool tCorpListHolds(const std::vector<unsigned int>* pList, unsigned int uItem)
{
    return pList && std::find(pList->begin(), pList->end(), uItem) != pList->end();
}

// Null when the entry has no element or the element lacks the attribute. tCorpListHolds takes a
// null list as one that holds nothing, so its callers need no test of their own.
const std::vector<unsigned int>* tCorpEntryList(tcNode* pEntry, unsigned int uAttribute)
{
    tcElement* pElement = pEntry->GetElement();
    if (!pElement)
        return nullptr;
    tcAttribute* pAttribute = pElement->FindAttributeByID(uAttribute);
    return pAttribute ? pEntry->GetAttributeListN(pAttribute) : nullptr;
}
} // namespace

// Gives an alternation in brackets for files ending in exactly ".pos", and an empty string for
// other files or without an entry. With 4 in the first list and 166 in the second the result is
// "(_N+ng|_N_PROP+ng)".
std::wstring tGetPOSTagPattern(const std::wstring& sPath, tcNode* pEntry)
{
    size_t nDot = sPath.rfind(L'.');
    if (!pEntry || nDot == std::wstring::npos || sPath.substr(nDot + 1) != L"pos")
        return std::wstring();
    static const std::map<unsigned int, const wchar_t*> mapTags = {
        {10, L"_ADV"},       {22, L"_POSS_constr"},    {46, L"_CONJ"},    {47, L"_INTERJ"},   {52, L"_DEM"},
        {53, L"_DEM-COP"},   {93, L"_OC"},              {94, L"_SC"},      {95, L"_PC"},       {122, L"_AUX_V"},
        {123, L"_ENUM"},     {134, L"_PRO_abs"},        {135, L"_IDEO"},   {148, L"_OCcl1+V"}, {164, L"_OC1sg+V"},
        {169, L"_PRO_poss"}, {170, L"_POSS"},           {177, L"_PRO_quant"}, {180, L"_POT"},  {181, L"_FUT"},
        {184, L"_NEG"},      {189, L"_SC_ind"},         {190, L"_NEUT"},   {191, L"_PRO_comm_poss"},
        {193, L"_COP_V"},    {196, L"_AGTp"},           {197, L"_CONp"},   {198, L"_COPp"},    {199, L"_HRTp"},
        {200, L"_INSp"},     {201, L"_LOCp"},           {202, L"_QSTp"},   {203, L"_TMPp"},    {204, L"_MPG"},
        {230, L"_EXCL"},     {260, L"_PRES"},           {261, L"_PAST"},   {262, L"_LOCps"},
    };
    const std::vector<unsigned int>* pL1 = tCorpEntryList(pEntry, 10003);
    const std::vector<unsigned int>* pL2 = tCorpEntryList(pEntry, 10049);
    std::wstring sOut;
    auto fAdd = [&sOut](const std::wstring& s) {
        if (!sOut.empty())
            sOut += L"|";
        sOut += s;
    };
    const std::wstring sLemma =
        pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntry)->GetLemmaSign() : L"";
    if (pL1)
        for (unsigned int uItem : *pL1)
        {
            if (uItem == 4)
            {
                const wchar_t* sNg = tCorpListHolds(pL2, 166) ? L"+ng" : L"";
                fAdd(std::wstring(L"_N") + sNg);
                fAdd(std::wstring(L"_N_PROP") + sNg);
            }
            else if (uItem == 6)
            {
                std::wstring s = L"_V";
                // The order decides when several items are present: 263 or 165 gives "+ng", and
                // 192 is looked at only without them.
                if (tCorpListHolds(pL2, 263) || tCorpListHolds(pL2, 165))
                    s += L"+ng";
                else if (tCorpListHolds(pL2, 192))
                    s += L"+go";
                fAdd(s);
                fAdd(L"_V+eng");
            }
            else if (uItem == 183)
                fAdd(tCorpListHolds(pL2, 192) ? L"_ASP+go" : L"_ASP");
            else if (uItem == 209)
            {
                // Without item 108 in that further list nothing is added, and if no other item
                // gives a tag the full list below is used.
                if (tCorpListHolds(tCorpEntryList(pEntry, 10031), 108))
                    fAdd(L"_CP15");
            }
            else
            {
                auto it = mapTags.find(uItem);
                if (it != mapTags.end())
                    fAdd(it->second);
            }
            // Tested inside the loop, so these tags are added only for an entry whose first list
            // isn't empty.
            if (sLemma == L"kang")
                fAdd(L"_ka+eng");
            else if (sLemma == L"keng")
                fAdd(L"_ke+eng");
            else if (sLemma == L"nka")
                fAdd(L"_ke+ka");
        }
    // No tag found: any tag is allowed then, instead of an empty pair of brackets that would
    // demand nothing.
    if (sOut.empty())
        sOut = L"_ADJ|_ADV|_AGTp|_ASP|_ASP+go|_AUX_V|_CONJ|_CONp|_COP_V|_COPp|_CP15|_DEM|_DEM-COP|_ENUM|_EXCL|_FUT|"
               L"_HRTp|_IDEO|_INSp|_INTERJ|_ka+eng|_ke+eng|_ke+ka|_LOCp|_LOCps|_MPG|_N|_N+ng|_N_PROP|_N_PROP+ng|_NEG|"
               L"_NEUT|_OC|_OC1sg+V|_OCcl1+V|_PAST|_PC|_POSS|_POSS_constr|_POT|_PRES|_PRO_abs|_PRO_comm_poss|"
               L"_PRO_poss|_PRO_quant|_QSTp|_SC|_SC_ind|_TMPp|_V|_V+ng|_V+go|_V+eng|_unknown";
    return L"(" + sOut + L")";
}

void tStripPOSTags(wxString& sText)
{
    // A tag that begins with another one stands before it. With "_N" first, "word_N+ng" would
    // become "word+ng" and the rest would stay; in this order it becomes "word". New tags have to
    // keep to this.
    static const wchar_t* const asTags[] = {
        L"_PUNC",     L"_ADJ",      L"_ADV",      L"_AGTp",        L"_ASP+go",        L"_ASP",      L"_AUX_V",
        L"_CONJ",     L"_CONp",     L"_COP_V",    L"_COPp",        L"_CP15",          L"_DEM-COP",  L"_DEM",
        L"_ENUM",     L"_EXCL",     L"_FUT",      L"_HRTp",        L"_IDEO",          L"_INSp",     L"_INTERJ",
        L"_ka+eng",   L"_ke+eng",   L"_ke+ka",    L"_LOCps",       L"_LOCp",          L"_MPG",      L"_NEG",
        L"_NEUT",     L"_N_PROP+ng", L"_N_PROP",  L"_N+ng",        L"_N",             L"_OC1sg+V",  L"_OCcl1+V",
        L"_OC",       L"_PAST",     L"_PC",       L"_POSS_constr", L"_POSS",          L"_POT",      L"_PRES",
        L"_PRO_abs",  L"_PRO_comm_poss", L"_PRO_poss", L"_PRO_quant", L"_QSTp",       L"_SC_ind",   L"_SC",
        L"_TMPp",     L"_V+ng",     L"_V+go",     L"_V+eng",       L"_V",             L"_unknown",
    };
    for (const wchar_t* sTag : asTags)
        sText.Replace(sTag, wxEmptyString, true);
}

// True tells that the document holds a block for this corpus, not that all of it could be read.
bool tLoadCorpusBlock(CCorpus* pCorpus)
{
    if (!pCorpus || !pCorpus->m_pDocument)
        return false;
    tcBlock* pBlock = pCorpus->m_pDocument->GetBlockByID(tStringToGUID(s_sCorpCorpusBlockGUID), pCorpus->GetBlockIndex());
    if (!pBlock)
        return false;
    // Reads the block's own bytes without copying them, so the block has to stay as it is until
    // loading is done.
    wxMemoryInputStream in(pBlock->GetData(), pBlock->GetSize());
    pCorpus->LoadFromDocument(&in);
    return true;
}

// Uses the same index rule as GetBlockIndex, so the question can be asked before there is a corpus
// for the section.
bool tHasCorpusBlock(tcDocument* pDoc, tcNode* pSection)
{
    return pDoc && pDoc->GetBlockByID(tStringToGUID(s_sCorpCorpusBlockGUID), tCorpusBlockIndex(pSection));
}
