/*
 * Keeps plain-text copies of corpus texts that cannot be searched directly, such as HTML, PDF and
 * ebook files. When a text is added, the manager looks its resolved path up in an on-disk index. A
 * copy that still exists is attached to the text; otherwise a job is made that either goes to a
 * worker queue or, for outside tools, runs at once. Finished jobs wait until
 * ProcessConversionResults is called, which enters them in the index, tells listeners, or retries.
 * The rest is what the jobs call: an HTML parser with subclasses for text and links, charset
 * detection, and the launching of outside converters.
 */
#include "corpus/CorpusManager.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkMIME.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkTextConvert.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkThreads.h"
#include "foundation/vkUtils.h"
#include "foundation/vkXML.h"
#include "scripting/vkExternalPrograms.h"
#include "services/vkCrawler.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cwchar>
#include <cwctype>
#include <string_view>

// tcWorkConvertFile ---------------------------------------------------------------

bool tIsConvertedByOutsideTool(const std::wstring& sMIMEType)
{
    // StartJob and the retry loop use this to choose the thread: the types listed here are
    // converted on the calling thread, the others by the queue's worker.
    return sMIMEType == L"application/pdf" || sMIMEType == L"application/x-mobipocket-ebook" ||
           sMIMEType == L"application/x-chm" || sMIMEType == L"application/epub+zip" ||
           sMIMEType == L"application/x-fictionbook+xml" || sMIMEType == L"application/vnd.oasis.opendocument.text";
}

// The job keeps the text's handle rather than its pointer, because the text may be removed while
// the conversion runs; the handle is looked up again when the result is taken back. A null text
// gives 0, which no text has.
tcWorkConvertFile::tcWorkConvertFile(CText* pText, const std::wstring& sSource, const std::wstring& sTarget,
                                     const std::wstring& sMIMEType)
    : m_uHandle(pText ? pText->GetHandle() : 0), m_sSource(sSource), m_sTarget(sTarget), m_sMIMEType(sMIMEType)
{
}

// Chooses the converter by MIME type and leaves the outcome in m_bSuccess. A type that no branch
// knows counts as a failure and goes through the same retries.
bool tcWorkConvertFile::DoWork()
{
    const std::wstring& m = m_sMIMEType;
    bool bOK = false;
    if (m == L"text/html")
        bOK = tHTMLToText(m_sSource, m_sTarget);
    else if (m == L"text/markdown" || m == L"text/x-markdown" || m == L"application/markdown")
        bOK = tMarkdownToText(m_sSource, m_sTarget);
    else if (m == L"application/pdf")
        bOK = tIsPDFConverterPresent() && tPDFToText(m_sSource, m_sTarget);
    else if (m == L"application/x-subrip")
        bOK = tSRTToText(m_sSource, m_sTarget);
    // The types tested here differ from those above, so a failed HTML or PDF conversion is not
    // tried again with the ebook converter; it passes through and stays failed.
    if (!bOK && g_pConverterCalibre)
    {
        if (m == L"application/x-mobipocket-ebook")
            bOK = g_pConverterCalibre->MobiToText(m_sSource, m_sTarget);
        else if (m == L"application/x-chm")
            bOK = g_pConverterCalibre->CHMToText(m_sSource, m_sTarget);
        else if (m == L"application/epub+zip")
            bOK = g_pConverterCalibre->EPUBToText(m_sSource, m_sTarget);
        else if (m == L"application/x-fictionbook+xml")
            bOK = g_pConverterCalibre->FB2ToText(m_sSource, m_sTarget);
        else if (m == L"application/vnd.oasis.opendocument.text")
            bOK = g_pConverterCalibre->Convert(m_sSource, m_sTarget, std::wstring());
    }
    m_bSuccess = bOK;
    if (!m_bSuccess)
        vkLog(L"tcWorkConvertFile: Failed to convert file (%s)", m_sMIMEType.c_str());
    // The section's idle processing takes the result back.
    if (wxTheApp)
        wxWakeUpIdle();
    // True even when the conversion failed: the result is read from m_bSuccess, not from this
    // value.
    return true;
}

// tcCorpusManager -----------------------------------------------------------------

namespace
{
// Both flags last for the whole run and are shared by all managers, so adding a folder of PDFs or
// ebooks shows each warning once and not once per file.
bool g_bCorpPDFWarningShown = false;
bool g_bCorpEbookWarningShown = false;

bool tCorpIsEbookType(const std::wstring& sMIMEType)
{
    return tIsConvertedByOutsideTool(sMIMEType) && sMIMEType != L"application/pdf";
}

std::wstring tCorpNewGUIDText()
{
    _tGUID g;
    tCreateGUID(g);
    return tGUIDToString(g);
}

// The part after the last '/': "/a/b/c.pdf" gives "c.pdf", and a path without '/' comes back
// whole.
std::wstring tCorpFileNameOf(const std::wstring& sPath)
{
    size_t n = sPath.rfind(L'/');
    return n == std::wstring::npos ? sPath : sPath.substr(n + 1);
}
} // namespace

tcCorpusManager::tcCorpusManager() = default;

// Done asserts that there is a corpus, so it is called only while one is connected. Jobs in
// m_aFinished that were never processed are not touched by Done and are deleted here.
tcCorpusManager::~tcCorpusManager()
{
    if (m_pCorpus)
        Done();
    m_pCacheIndex.reset();
    for (tcWorkConvertFile* p : m_aFinished)
        delete p;
    m_aFinished.clear();
}

// With bConvert false, the queue and the index stay null, and the other methods test for that
// before converting anything. Texts already in the corpus are not looked at; only those whose
// added signal comes after this call are.
void tcCorpusManager::Init(CCorpus* pCorpus, bool bConvert, const std::wstring& sCacheBase)
{
    tcDebugInfo debug("tcCorpusManager::Init");
    m_pCorpus = pCorpus;
    if (bConvert)
    {
        if (tSoftAssert(m_pConversionQueue == nullptr, __FILE__, __LINE__, "m_pConversionQueue==NULL",
                        L"tcCorpusManager::Init"))
            return;
        // The index is loaded and the queue started before the signals are connected, so that the
        // first added text finds both ready.
        m_pCacheIndex.reset(new tsTextCacheIndex());
        m_pCacheIndex->m_sBase = sCacheBase;
        LoadCacheIndex(false);
        m_pConversionQueue = new tcWorkQueue();
        m_pConversionQueue->Start(1, 0);
    }
    if (!pCorpus)
        return;
    // The callbacks hold a bare this, so the tokens must be kept and disconnected in Done before
    // the manager goes away.
    m_uConnAdded = pCorpus->m_SigTextAdded.Connect([this](tTEXT_HANDLE u) { OnSigTextAdded(u); });
    m_uConnChanged =
        pCorpus->m_SigTextChanged.Connect([this](uint32_t uIndex, uint32_t uWhat) { OnSigTextChanged(uIndex, uWhat); });
    m_uConnRemove = pCorpus->m_SigTextRemove.Connect([this](tTEXT_HANDLE u) { OnSigTextRemove(u); });
}

// Takes the manager apart in a fixed order: signals first, so that no new job arrives, then the
// index is saved while it still exists, then the queue is ended and its jobs freed. A conversion
// that finished but was not taken back by ProcessConversionResults is not in the saved index and
// will be run again another time.
void tcCorpusManager::Done()
{
    tcDebugInfo debug("tcCorpusManager::Done");
    if (!m_pCorpus)
        tAssert(__FILE__, __LINE__, "m_pCorpus!=NULL");
    m_pCorpus->m_SigTextAdded.Disconnect(m_uConnAdded);
    m_pCorpus->m_SigTextChanged.Disconnect(m_uConnChanged);
    m_pCorpus->m_SigTextRemove.Disconnect(m_uConnRemove);
    m_uConnAdded = m_uConnChanged = m_uConnRemove = 0;
    // An index that gained nothing stays as it is on disk: rewriting it
    // would only drop lines that every load skips anyway.
    if (m_pCacheIndex && (m_bCacheIndexChanged || !tFileExists(CacheIndexFile())))
        SaveCacheIndex(true);
    if (m_pConversionQueue)
    {
        std::vector<tcWork*> aHandedOver;
        // Destroy fills the list with the jobs that still belong to a running worker. They must
        // leave m_setQueued before the loop below, or they would be deleted twice.
        m_pConversionQueue->Destroy(&aHandedOver);
        delete m_pConversionQueue;
        m_pConversionQueue = nullptr;
        // What the queue still held is ours, apart from the jobs whose
        // workers outlived the wait: those delete their own.
        for (tcWork* p : aHandedOver)
            m_setQueued.erase(static_cast<tcWorkConvertFile*>(p));
        for (tcWorkConvertFile* p : m_setQueued)
            delete p;
        m_setQueued.clear();
    }
    m_pCacheIndex.reset();
    m_pCorpus = nullptr;
}

// Creates the folder when it is absent, so a caller can write into the returned path. Without an
// index the result is empty.
std::wstring tcCorpusManager::GetTextCacheFolder()
{
    if (!m_pCacheIndex)
        return std::wstring();
    const std::wstring& sBase = m_pCacheIndex->m_sBase;
    if (!sBase.empty() && !wxFileName::DirExists(sBase))
        wxFileName::Mkdir(sBase, 0777, wxPATH_MKDIR_FULL);
    std::wstring sFolder = tPathCombineW(sBase, L"__txtcache__");
    if (!wxFileName::DirExists(sFolder))
        wxFileName::Mkdir(sFolder, 0777, wxPATH_MKDIR_FULL);
    return sFolder;
}

// Reads lines of the form source|copy. With bMerge the entries in memory stay, but a line for the
// same source replaces its entry; without it the map starts empty.
void tcCorpusManager::LoadCacheIndex(bool bMerge)
{
    if (!m_pCacheIndex)
        return;
    if (!bMerge)
        m_pCacheIndex->m_mapFiles.clear();
    const std::wstring sFile = CacheIndexFile();
    auto& mapFiles = m_pCacheIndex->m_mapFiles;
    tForEachTextFileLine(wxString(sFile), static_cast<teEncoding>(g_nEncoding), [&mapFiles](const std::wstring& sLine) {
        if (sLine.empty() || sLine.find(L'|') == std::wstring::npos)
            return true;
        size_t nBar = sLine.find(L'|');
        std::wstring sSource = sLine.substr(0, nBar);
        std::wstring sRest = sLine.substr(nBar + 1);
        // Cuts off whatever follows a second bar: "/t/a.pdf|/c/x.txt|more" gives the source
        // "/t/a.pdf" and the copy "/c/x.txt".
        std::wstring sCached = sRest.substr(0, sRest.find(L'|'));
        // A line whose copy has been deleted is skipped, so its text counts as unconverted and
        // gets a new job when it is added.
        if (!sCached.empty() && tFileExists(sCached))
            mapFiles[sSource] = sCached;
        return true;
    });
}

// Writes a temporary file and renames it over the index only when every write and the close
// succeeded, so a failure leaves the previous index in place. With bMerge the lines on disk are
// read in first, which keeps entries that were written there since the last load.
void tcCorpusManager::SaveCacheIndex(bool bMerge)
{
    if (!m_pCacheIndex)
        return;
    if (bMerge)
        LoadCacheIndex(true);
    const std::wstring sFile = CacheIndexFile();
    const std::wstring sTemp = sFile + L".tmp";
    FILE* pFile = tCreateUTF8TextFile(wxString(sTemp), false);
    if (!pFile)
    {
        vkLogError(L"CONVERT: Could not write the text cache index %s", sFile.c_str());
        return;
    }
    bool bOK = true;
    for (const auto& entry : m_pCacheIndex->m_mapFiles)
    {
        std::string sLine = tToUTF8(entry.first) + "|" + tToUTF8(entry.second) + "\n";
        if (std::fwrite(sLine.data(), 1, sLine.size(), pFile) != sLine.size())
            bOK = false;
    }
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here
    // although each fwrite succeeded.
    if (tCloseTextFile(pFile) != 0)
        bOK = false;
    if (!bOK || !wxRenameFile(sTemp, sFile, true))
    {
        vkLogError(L"CONVERT: Could not write the text cache index %s", sFile.c_str());
        wxRemoveFile(sTemp);
        return;
    }
    // Reached only after the rename, so after a failed save the index still counts as changed and
    // Done tries again.
    m_bCacheIndexChanged = false;
}

std::wstring tcCorpusManager::CacheIndexFile() { return tPathCombineW(GetTextCacheFolder(), L"Cache.dat"); }

// Returns a new job that the caller owns, or null when the tool its type needs is absent. bWarn
// lets the user be told about that; ResetTextCache passes false, since it goes through texts that
// are already in the corpus.
tcWorkConvertFile* tcCorpusManager::MakeJob(CText* pText, bool bWarn)
{
    const std::wstring sMIMEType = pText->GetMIMEType();
    // The resolved path is also the key in the index, so OnSigTextAdded must resolve the same way
    // for its lookup to hit.
    const std::wstring sSource = tResolveAppRelativePath(pText->GetPath());
    // The GUID keeps two sources of the same name apart: "/a/x.pdf" and "/b/x.pdf" get different
    // copies. A new conversion also never writes into a copy that a reader may have open.
    const std::wstring sTarget =
        GetTextCacheFolder() + L"/" + tCorpNewGUIDText() + L"_" + tCorpFileNameOf(sSource) + L".txt";
    if (sMIMEType == L"application/pdf" && !tIsPDFConverterPresent())
    {
        if (bWarn && !g_bCorpPDFWarningShown)
        {
            g_bCorpPDFWarningShown = true;
            vkLogVisibleWarning(L"PDF converter not present. For PDF support, please first install pdftotext from "
                                L"here: https://poppler.freedesktop.org/ (or on Debian, install with 'sudo apt-get "
                                L"install poppler-utils')");
        }
        return nullptr;
    }
    if (tCorpIsEbookType(sMIMEType) && !g_pConverterCalibre)
    {
        if (bWarn && !g_bCorpEbookWarningShown)
        {
            g_bCorpEbookWarningShown = true;
            vkLogVisibleWarning(L"Converter not present. Please first install : https://calibre-ebook.com/");
        }
        return nullptr;
    }
    vkLog(L"ConversionJobAdd:%s | %s => %s", pText->GetPath().c_str(), sSource.c_str(), sTarget.c_str());
    return new tcWorkConvertFile(pText, sSource, sTarget, sMIMEType);
}

// Takes the job over. An outside tool's job is run here, blocking the caller, and goes straight to
// m_aFinished; the others go to the queue. Either way the text learns of its copy only in
// ProcessConversionResults.
void tcCorpusManager::StartJob(tcWorkConvertFile* pJob)
{
    if (tIsConvertedByOutsideTool(pJob->m_sMIMEType))
    {
        pJob->DoWork();
        m_aFinished.push_back(pJob);
        return;
    }
    // The set records which jobs Done must delete if they never come back. The job is entered
    // before it is queued, while the worker cannot have it yet.
    m_setQueued.insert(pJob);
    m_pConversionQueue->EnqueueWork(pJob);
}

// Attaches a known copy or starts a conversion. Texts that are searched as they are need neither
// and return early.
void tcCorpusManager::OnSigTextAdded(tTEXT_HANDLE uHandle)
{
    tcDebugInfo debug("tcCorpusManager::OnSigTextAdded");
    if (!m_pCorpus)
        return;
    CText* pText = m_pCorpus->GetTextByTextHandle(uHandle);
    if (!pText)
        return;
    if (!m_pConversionQueue || !m_pCacheIndex || !pText->NeedsConversion())
        return;
    const std::wstring sSource = tResolveAppRelativePath(pText->GetPath());
    // Indexing the map creates an empty entry for an unknown source. An empty value means that
    // there is no copy yet, and LoadCacheIndex skips such lines.
    std::wstring& sCached = m_pCacheIndex->m_mapFiles[sSource];
    if (!sCached.empty())
    {
        if (tFileExists(sCached))
        {
            pText->SetConvertedPath(sCached);
            return;
        }
        // The copy has been deleted from disk since the index was loaded. sCached refers into the
        // erased entry, so it must not be used from here on.
        m_pCacheIndex->m_mapFiles.erase(sSource);
        m_bCacheIndexChanged = true;
    }
    if (tcWorkConvertFile* pJob = MakeJob(pText, true))
        StartJob(pJob);
}

void tcCorpusManager::OnSigTextChanged(uint32_t uIndex, uint32_t uWhat)
{
    (void)uIndex;
    (void)uWhat;
    vkLog(L"OnSigTextChanged");
}

void tcCorpusManager::OnSigTextRemove(tTEXT_HANDLE uHandle)
{
    (void)uHandle;
    vkLog(L"OnSigTextRemove");
}

// Takes finished jobs back and applies them to the corpus. Each job ends in one of three ways: a
// success is recorded and deleted, a failure is kept for another attempt, and one that has failed
// too often is deleted.
void tcCorpusManager::ProcessConversionResults()
{
    if (!m_pCorpus || !m_pConversionQueue)
        return;
    // Results are moved to m_aFinished first, so that jobs from the worker and those that StartJob
    // ran directly are handled by the same loop. Leaving m_setQueued means that Done no longer
    // deletes them; m_aFinished owns them now.
    while (tcWork* p = m_pConversionQueue->PopResult())
    {
        auto* pJob = static_cast<tcWorkConvertFile*>(p);
        m_setQueued.erase(pJob);
        m_aFinished.push_back(pJob);
    }
    std::vector<tcWorkConvertFile*> aRetry;
    while (!m_aFinished.empty())
    {
        tcWorkConvertFile* pJob = m_aFinished.front();
        m_aFinished.pop_front();
        vkLog(L"Process finished text conversion [%s,%s]", pJob->m_bSuccess ? L"success" : L"error",
              pJob->m_sSource.c_str());
        // The lock covers both the lookup and the use of pText, so the text cannot be removed
        // between them by a thread that also locks the corpus. pText is null when it was removed
        // earlier.
        m_pCorpus->Lock();
        CText* pText = m_pCorpus->GetTextByTextHandle(pJob->m_uHandle);
        if (pJob->m_bSuccess)
        {
            ProcessConvertedFile(pJob, pText);
            delete pJob;
        }
        else
        {
            vkLogError(L"CONVERT: [Retry %d] Failed to convert file: %s", static_cast<int>(pJob->m_uRetries),
                       pJob->m_sSource.c_str());
            ++pJob->m_uRetries;
            // The count goes up first: a job with 2 failures behind it reaches 3 and is tried
            // again, one with 3 reaches 4 and is dropped.
            if (pJob->m_uRetries >= 4)
            {
                vkLog(L"CONVERT: Giving up (%s)", pJob->m_sSource.c_str());
                delete pJob;
            }
            else
            {
                vkLog(L"CONVERT: Retrying (%s)", pJob->m_sSource.c_str());
                aRetry.push_back(pJob);
            }
        }
        m_pCorpus->Unlock();
    }
    // Retries start only after the loop above has emptied m_aFinished and the lock is released, so
    // a slow conversion here does not hold the corpus.
    const int nRetries = static_cast<int>(aRetry.size());
    for (int i = 0; i < nRetries; ++i)
    {
        tcWorkConvertFile* pJob = aRetry[static_cast<size_t>(i)];
        if (tIsConvertedByOutsideTool(pJob->m_sMIMEType))
        {
            // Outside tools run on this thread: the next call takes the
            // attempt back, so one call never loops over a failing tool.
            pJob->m_bSuccess = false;
            pJob->DoWork();
            m_aFinished.push_back(pJob);
            continue;
        }
        vkLog(L"CONVERT: Re-enqueue for retry [%d/%d ; retry %d, file %s]", i + 1, nRetries,
              static_cast<int>(pJob->m_uRetries), pJob->m_sSource.c_str());
        pJob->m_bSuccess = false;
        m_setQueued.insert(pJob);
        m_pConversionQueue->EnqueueWork(pJob);
    }
}

// Called with the corpus locked, so listeners of m_SigTextConverted run under that lock. The
// caller still owns the job and deletes it afterwards.
void tcCorpusManager::ProcessConvertedFile(tcWorkConvertFile* pJob, CText* pText)
{
    if (!m_pCacheIndex)
        return;
    // Without a text there is nothing to attach the copy to, and no index entry is made for it
    // either.
    if (!pText)
    {
        vkLogError(L"CONVERT: Failed to convert file, text is no longer present, so deleting job: %s",
                   pJob->m_sSource.c_str());
        return;
    }
    vkLog(L"CONVERT: SUCCESS: Adding cache entry for: %s (%s)", pJob->m_sSource.c_str(), pJob->m_sTarget.c_str());
    vkLog(L"CONVERT:1");
    m_pCacheIndex->m_mapFiles[pJob->m_sSource] = pJob->m_sTarget;
    m_bCacheIndexChanged = true;
    vkLog(L"CONVERT:2");
    // The path is set before the signal is raised, so that a listener can open the copy at once.
    pText->SetConvertedPath(pJob->m_sTarget);
    vkLog(L"CONVERT:3");
    m_SigTextConverted.Raise(pText);
}

// Forgets every copy and converts the corpus anew. The files of the old copies stay on disk; only
// the index and the texts' paths are cleared.
void tcCorpusManager::ResetTextCache()
{
    tcDebugInfo debug("tcCorpusManager::ResetTextCache");
    if (!m_pCorpus || !m_pCacheIndex)
        return;
    m_pCorpus->Lock();
    m_pCacheIndex->m_mapFiles.clear();
    m_bCacheIndexChanged = true;
    // Saved without merging, since a merge would read back the very lines that are to be
    // forgotten.
    SaveCacheIndex(false);
    if (m_pConversionQueue)
    {
        const unsigned n = m_pCorpus->GetNumTexts();
        for (unsigned i = 0; i < n; ++i)
        {
            CText* pText = m_pCorpus->GetText(i);
            if (!pText || !pText->NeedsConversion())
                continue;
            // Cleared before the signal, so that listeners find the text without a copy. The path
            // stays empty until the new job's result has been processed.
            pText->SetConvertedPath(std::wstring());
            m_SigTextCacheReset.Raise(pText);
            if (tcWorkConvertFile* pJob = MakeJob(pText, false))
                StartJob(pJob);
        }
    }
    m_pCorpus->Unlock();
}

// File properties -----------------------------------------------------------------

namespace
{
// The map is a local static, built at the first call, so it is ready even if another static
// object's constructor asks for a property.
std::map<std::wstring, std::map<std::wstring, std::wstring>>& tCorpFileProperties()
{
    static std::map<std::wstring, std::map<std::wstring, std::wstring>> s_map;
    return s_map;
}
} // namespace

void tSetFileProperty(const std::wstring& sFile, const std::wstring& sKey, const std::wstring& sValue)
{
    tCorpFileProperties()[sFile][sKey] = sValue;
    vkLogVisibleWarning(L"FILEPROPERTY[%s]:%s=%s", sFile.c_str(), sKey.c_str(), sValue.c_str());
}

// Uses find rather than indexing, so that asking does not create entries. An unset property and
// one set to an empty value look the same to the caller.
std::wstring tGetFileProperty(const std::wstring& sFile, const std::wstring& sKey)
{
    auto& map = tCorpFileProperties();
    auto it = map.find(sFile);
    if (it == map.end())
        return std::wstring();
    auto jt = it->second.find(sKey);
    return jt == it->second.end() ? std::wstring() : jt->second;
}

// HTML parsers ----------------------------------------------------------------------

namespace
{
// A string of nothing but white space gives an empty one: a runs up to b and the second loop has
// nothing left to do.
std::wstring tCorpTrimmed(const std::wstring& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::iswspace(static_cast<wint_t>(s[a])))
        ++a;
    while (b > a && std::iswspace(static_cast<wint_t>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::wstring tCorpLower(const std::wstring& s)
{
    std::wstring r(s);
    for (wchar_t& c : r)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return r;
}

// A string shorter than the prefix compares as different, so no length test is needed before the
// call.
bool tCorpStarts(const std::wstring& s, const wchar_t* sPrefix)
{
    return s.compare(0, std::wcslen(sPrefix), sPrefix) == 0;
}

// The text of the pattern's first group in the first match. Empty means no match or a pattern
// without a group, which callers treat as not found.
std::wstring tCorpFirstGroup(const std::wstring& sText, const std::wstring& sPattern)
{
    std::vector<tcMatch> aMatches = tRegSearch(sText, sPattern, false);
    if (aMatches.empty() || aMatches[0].GetNumSubmatches() < 1)
        return std::wstring();
    return aMatches[0].GetSubmatch(0).GetStrW();
}
} // namespace

void tcHTMLParser::Reset()
{
    m_nState = 0;
    m_sBuffer.clear();
}

// Hands the gathered run of text to Content with its character references resolved. A run that
// comes out empty is not reported.
void tcHTMLParser::ReportText()
{
    // Most runs hold no character reference.
    if (m_sBuffer.find(L'&') == std::wstring::npos)
    {
        Content(m_sBuffer);
        return;
    }
    std::wstring s = tUnescapeHTMLCharacters(nullptr, m_sBuffer.c_str()).ToStdWstring();
    if (!s.empty())
        Content(s);
}

// A state machine over single characters: 0 is running text, 1 a start tag, 6 an end tag and 4 a
// comment. State and buffer are members, so a page may come in pieces that split a tag anywhere.
// "a<b>x</b>" reports text "a", element "b" and, at the next '<', text "x", then the end of "b".
void tcHTMLParser::Parse(const wchar_t* pChars, unsigned nCount)
{
    for (unsigned i = 0; i < nCount; ++i)
    {
        const wchar_t c = pChars[i];
        // Tested before anything else, because '<' and '>' inside a comment are only part of it.
        // Just the last three characters are compared, and they are cut off again before the
        // comment is reported.
        if (m_nState == 4)
        {
            m_sBuffer += c;
            const size_t n = m_sBuffer.size();
            if (n >= 3 && m_sBuffer.compare(n - 3, 3, L"-->") == 0)
            {
                Comment(m_sBuffer.substr(0, n - 3));
                m_nState = 0;
                m_sBuffer.clear();
            }
            continue;
        }
        if (c == L'>')
        {
            // A ">" in running text is text, not the end of anything.
            if (m_nState == 0)
            {
                m_sBuffer += c;
                continue;
            }
            if (m_nState == 6)
                EndElement(tCorpTrimmed(m_sBuffer));
            else if (m_nState == 1)
            {
                std::wstring sTag = tCorpTrimmed(m_sBuffer);
                // "<>" and "< >" hold no name and are dropped, so Element gets at least one
                // character.
                if (!sTag.empty())
                    Element(sTag);
            }
            m_sBuffer.clear();
            m_nState = 0;
            continue;
        }
        // Ends a run of text. A tag still open at this point is discarded: "<a <b>" reports only
        // "b".
        if (c == L'<')
        {
            if (m_nState == 0 && !m_sBuffer.empty())
                ReportText();
            m_sBuffer.clear();
            m_nState = 1;
            continue;
        }
        if (m_nState == 1)
        {
            m_sBuffer += c;
            // The size test makes '/' count only right after '<': "</p>" switches to the end-tag
            // state with "p" to follow, while "br/" stays a start tag.
            if (m_sBuffer.size() == 1 && m_sBuffer == L"/")
            {
                m_nState = 6;
                m_sBuffer.clear();
            }
            else if (m_sBuffer.size() == 3 && m_sBuffer == L"!--")
            {
                m_nState = 4;
                m_sBuffer.clear();
                CommentStart();
            }
            continue;
        }
        m_sBuffer += c;
    }
}

// Reports the last run of text, which no '<' has ended. A tag or comment still open is dropped,
// and the parser is ready for another page.
void tcHTMLParser::Finish()
{
    if (m_nState == 0 && !m_sBuffer.empty())
        ReportText();
    m_sBuffer.clear();
    m_nState = 0;
}

void tcHTMLToTextParser::Content(const std::wstring& sText)
{
    if (!m_bSkip)
        m_sText += sText;
}

// Turns tags that separate text into a line break or a blank, so that words on both sides do not
// run together. It does so through the virtual Content, which makes the breaks take the same path
// as the text, including m_bSkip.
void tcHTMLToTextParser::Element(const std::wstring& sTag)
{
    // Every test looks at the first six characters, upper-cased, at most;
    // pages have a tag every few words, so each character is upper-cased
    // only once a test needs it, the tests are chosen by the first one, and
    // the head stays off the heap.
    static const std::wstring s_sLineBreak = L"\r\n", s_sBlank = L" ";
    wchar_t aHead[6];
    const size_t nHead = std::min<size_t>(6, sTag.size());
    if (nHead == 0)
        return;
    size_t nUpper = 0;
    // Upper-cases up to character i and remembers how far it got, so no character is converted
    // twice. i must be below nHead; both tests below check the length first.
    auto fAt = [&](size_t i) {
        for (; nUpper <= i; ++nUpper)
            aHead[nUpper] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(sTag[nUpper])));
        return aHead[i];
    };
    // Literals, so that their lengths are known without counting.
    auto fStarts = [&](const auto& sPrefix) {
        // The array size counts the closing zero, hence the 1 taken off: L"BR" has 3 elements and
        // gives 2.
        const size_t n = sizeof(sPrefix) / sizeof(wchar_t) - 1;
        if (n > nHead)
            return false;
        // Starts at 1 because the switch has already matched the first character. A test placed
        // under the wrong case label would thus go unnoticed.
        for (size_t i = 1; i < n; ++i)
            if (fAt(i) != sPrefix[i])
                return false;
        return true;
    };
    // A whole-tag test, which works only for literals of fewer than six characters: nHead is cut
    // to 6, so a longer tag would look the same as a six-character one. "BR /" has 4 and matches
    // just that tag.
    auto fIs = [&](const auto& sWhole) { return sizeof(sWhole) / sizeof(wchar_t) - 1 == nHead && fStarts(sWhole); };
    switch (fAt(0))
    {
    case L'S':
        // Text is dropped from here until EndElement clears the flag, which keeps scripts and
        // style rules out of the result.
        if (fStarts(L"SCRIPT") || fStarts(L"STYLE"))
            m_bSkip = true;
        break;
    case L'B':
        if (fIs(L"BR") || fIs(L"BR/") || fIs(L"BR /"))
            Content(s_sLineBreak);
        break;
    case L'P':
        if (fIs(L"P"))
            Content(s_sLineBreak);
        break;
    case L'T':
        if (fIs(L"TR"))
            Content(s_sLineBreak);
        else if (fIs(L"TD") || fStarts(L"TD "))
            Content(s_sBlank);
        break;
    case L'L':
        if (fStarts(L"LI"))
            Content(s_sLineBreak);
        break;
    case L'D':
        if (fStarts(L"DIV"))
            Content(s_sBlank);
        break;
    default:
        break;
    }
}

void tcHTMLToTextParser::EndElement(const std::wstring& sTag)
{
    (void)sTag;
    // The name is not looked at: the next end tag, whichever it is, lets text through again.
    m_bSkip = false;
}

// Tabs become blanks, and each run of blanks becomes one: "a\t  b" gives "a b". Line breaks stay
// and separate runs. What sOut held before is discarded, and the parser's own text is empty
// afterwards.
void tcHTMLToTextParser::TakeText(std::wstring& sOut)
{
    // Squeezed in place; the two strings trade buffers, so that a caller
    // taking text block by block allocates nothing after the first blocks.
    sOut.swap(m_sText);
    m_sText.clear();
    wchar_t* p = sOut.data();
    const size_t n = sOut.size();
    size_t w = 0;
    for (size_t r = 0; r < n; ++r)
    {
        wchar_t c = p[r];
        if (c == L'\t')
            c = L' ';
        // Looks at the last character written, not the last one read. w never passes r, so writing
        // does not overtake the characters still to be read.
        if (c == L' ' && w > 0 && p[w - 1] == L' ')
            continue;
        p[w++] = c;
    }
    sOut.resize(w);
}

tcLinkParser::~tcLinkParser()
{
    std::wstring().swap(m_sPendingKey);
    std::map<std::wstring, std::wstring>().swap(m_mapMetaTags);
    std::vector<std::wstring>().swap(m_asImages);
    std::vector<std::wstring>().swap(m_asLinks);
}

// Collects links, images and meta tags. The lower-case copy serves only to recognise the tag; the
// values are taken from sTag, because the case of an address can matter.
void tcLinkParser::Element(const std::wstring& sTag)
{
    const std::wstring l = tCorpLower(sTag);
    // Keeps the order of first appearance and drops empty and repeated entries.
    auto fAddOnce = [](std::vector<std::wstring>& a, const std::wstring& s) {
        if (!s.empty() && std::find(a.begin(), a.end(), s) == a.end())
            a.push_back(s);
    };
    // The blank in the prefix keeps out other tags that begin with an "a", such as "abbr".
    if (tCorpStarts(l, L"a "))
        fAddOnce(m_asLinks, tCorpFirstGroup(sTag, L"href[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?"));
    else if (tCorpStarts(l, L"img "))
        fAddOnce(m_asImages, tCorpFirstGroup(sTag, L"src[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?"));
    else if (tCorpStarts(l, L"title"))
        m_sPendingKey = L"title";
    else if (tCorpStarts(l, L"meta"))
    {
        std::wstring sName = tCorpFirstGroup(sTag, L"name[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?");
        std::wstring sContent = tCorpFirstGroup(sTag, L"content[ \\t]*=[ \\t]*[\"']?([^\"'<>]+)[\"']?");
        // Names are stored in lower case, so GetMetaTagValue has to be asked with a lower-case
        // key. A later tag of the same name replaces the earlier value.
        if (!sName.empty() && !sContent.empty())
            m_mapMetaTags[tCorpLower(sName)] = sContent;
    }
}

// Only the run of text that follows a title tag is kept. Clearing the key makes the text after it
// pass by unrecorded.
void tcLinkParser::Content(const std::wstring& sText)
{
    if (m_sPendingKey.empty())
        return;
    m_mapMetaTags[m_sPendingKey] = sText;
    m_sPendingKey.clear();
}

std::wstring tcLinkParser::GetMetaTagValue(const std::wstring& sKey) const
{
    auto it = m_mapMetaTags.find(sKey);
    return it == m_mapMetaTags.end() ? std::wstring() : it->second;
}

namespace
{
// Whether "<meta" appears in any letter case; no other character lower-cases
// to one of its letters.
bool tHasMetaTag(const std::wstring& s)
{
    // Four characters must follow the '<'. When they do not fit, no later '<' can have them
    // either, so the search ends.
    for (size_t i = s.find(L'<'); i != std::wstring::npos && i + 4 < s.size(); i = s.find(L'<', i + 1))
    {
        if ((s[i + 1] | 0x20) == L'm' && (s[i + 2] | 0x20) == L'e' && (s[i + 3] | 0x20) == L't' &&
            (s[i + 4] | 0x20) == L'a')
            return true;
    }
    return false;
}

// tcHTMLToUTF8Parser writes a page's text straight out in UTF-8, block by
// block of input, as TakeText and then tWideToUTF8 would give each block:
// blanks squeezed within the block, nothing of a block that holds a
// character beyond U+10FFFF, and a zero ending the block's text. The text
// is not gathered first: a converted page is all text.
class tcHTMLToUTF8Parser : public tcHTMLToTextParser
{
public:
    // Replaces the base class's gathering in m_sText. The line breaks and blanks from Element
    // arrive here too, since they are sent through the same virtual call.
    void Content(const std::wstring& sText) override
    {
        if (!m_bSkip)
            Put(sText.data(), sText.size());
    }
    // Ends the block that the last Parse read.
    void EndBlock()
    {
        // A refused block loses everything it wrote, including what came before the bad character:
        // the output is cut back to where the block began.
        if (m_bRefused)
            m_nOut = m_nBlockStart;
        m_nBlockStart = m_nOut;
        // m_cLast need not be cleared, because it is consulted only once m_bAny is set again. A
        // blank at the start of the next block is therefore kept even after one that ended this
        // block.
        m_bAny = m_bZero = m_bRefused = false;
    }
    // Writes what the ended blocks gave.
    void Write(FILE* pOut)
    {
        // Must come after EndBlock. Setting the block start to 0 in the middle of a block would
        // take away the place to which a refusal cuts back.
        if (m_nOut)
            std::fwrite(m_sOut.data(), 1, m_nOut, pOut);
        m_nOut = 0;
        m_nBlockStart = 0;
    }
    size_t GetPending() const { return m_nOut; }

private:
    // Appends one run as UTF-8 under the block's rules. Once the block is refused nothing more is
    // written, as EndBlock would remove it anyway.
    void Put(const wchar_t* s, size_t n)
    {
        if (m_bRefused || n == 0)
            return;
        // The buffer only grows; m_nOut bytes of it are the output. Runs of
        // text are short, so that a resize for each would cost more than
        // the characters.
        if (m_nOut + 4 * n > m_sOut.size())
            m_sOut.resize(std::max(2 * m_sOut.size(), m_nOut + 4 * n + 4096));
        // Taken after the resize, which may move the buffer. Four bytes per character is the
        // longest UTF-8 form, so no write below needs a bounds test. A first run of 10 characters
        // needs 40 bytes and makes the buffer 4136.
        char* const pBegin = &m_sOut[0];
        char* w = pBegin + m_nOut;
        // The state in locals: the writes through w could touch members.
        wchar_t cLast = m_cLast;
        bool bAny = m_bAny, bZero = m_bZero, bRefused = false;
        for (size_t i = 0; i < n; ++i)
        {
#ifdef __SSE2__
            // Four characters at a time while they are ASCII, no zero, no
            // tab and no blank after a blank: each is written as it is.
            if (!bZero)
            {
                const __m128i vOne = _mm_set1_epi32(1), vMax = _mm_set1_epi32(0x7F);
                const __m128i vTab = _mm_set1_epi32(L'\t'), vBlank = _mm_set1_epi32(L' ');
                while (i + 4 <= n)
                {
                    // The vector test compares only neighbours within the four characters, so a
                    // blank that follows the previous group's last blank has to be caught here.
                    if (s[i] == L' ' && bAny && cLast == L' ')
                        break;
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                    const __m128i vIsBlank = _mm_cmpeq_epi32(v, vBlank);
                    // Marks the characters that need the slow path. The shift moves each lane to
                    // the next, so a lane stays set only for a blank after a blank: in "a  b" that
                    // is lane 2. The comparisons are signed, so values from 0x80000000 up fall
                    // below 1 and are marked as well.
                    const __m128i vBad = _mm_or_si128(
                        _mm_or_si128(_mm_cmplt_epi32(v, vOne), _mm_cmpgt_epi32(v, vMax)),
                        _mm_or_si128(_mm_cmpeq_epi32(v, vTab), _mm_and_si128(vIsBlank, _mm_slli_si128(vIsBlank, 4))));
                    if (_mm_movemask_epi8(vBad))
                        break;
                    // Narrows 32 bits to 16 and then to 8. The values are known to be 1 to 0x7F,
                    // so saturation changes nothing, and the low four bytes are the characters in
                    // order.
                    const __m128i v16 = _mm_packs_epi32(v, v);
                    const int nBytes = _mm_cvtsi128_si32(_mm_packus_epi16(v16, v16));
                    std::memcpy(w, &nBytes, 4);
                    w += 4;
                    i += 4;
                    cLast = s[i - 1];
                    bAny = true;
                }
                if (i >= n)
                    break;
            }
#endif
            uint32_t c = static_cast<uint32_t>(s[i]);
            // ASCII without branching on blanks, which come at random: the
            // character is written, and kept unless it is a squeezed blank.
            if (c < 0x80 && c != 0 && !bZero)
            {
                if (c == L'\t')
                    c = L' ';
                const bool bSqueezed = (c == L' ') & (cLast == L' ') & bAny;
                *w = static_cast<char>(c);
                // A squeezed blank is written but w stays, so the next character overwrites it. In
                // "a  b" the second blank goes to position 2 and "b" replaces it there. At the end
                // of a run it lies beyond m_nOut and does not count.
                w += bSqueezed ? 0 : 1;
                cLast = static_cast<wchar_t>(c);
                bAny = true;
                continue;
            }
            // Only characters beyond ASCII, a zero, and whatever follows a zero in the block get
            // here.
            if (c == L'\t')
                c = L' ';
            if (c == L' ')
            {
                if (bAny && cLast == L' ')
                    continue;
            }
            else if (c > 0x10FFFF)
            {
                bRefused = true;
                break;
            }
            bAny = true;
            cLast = static_cast<wchar_t>(c);
            // Nothing is written after a zero, yet the scan goes on: a later character beyond
            // U+10FFFF must still refuse the whole block.
            if (bZero)
                continue;
            if (c < 0x80)
            {
                if (c == 0)
                    bZero = true;
                else
                    *w++ = static_cast<char>(c);
            }
            else if (c < 0x800)
            {
                // U+00E9 as an example: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29
                // give 0xA9.
                w[0] = static_cast<char>(0xC0 | (c >> 6));
                w[1] = static_cast<char>(0x80 | (c & 0x3F));
                w += 2;
            }
            else if (c < 0x10000)
            {
                // U+20AC gives 0xE2, 0x82, 0xAC: the top four bits, then six and six.
                w[0] = static_cast<char>(0xE0 | (c >> 12));
                w[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                w[2] = static_cast<char>(0x80 | (c & 0x3F));
                w += 3;
            }
            else
            {
                w[0] = static_cast<char>(0xF0 | (c >> 18));
                w[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                w[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                w[3] = static_cast<char>(0x80 | (c & 0x3F));
                w += 4;
            }
        }
        m_nOut = static_cast<size_t>(w - pBegin);
        m_cLast = cLast;
        m_bAny = bAny;
        m_bZero = bZero;
        m_bRefused = bRefused;
    }

    std::string m_sOut;
    size_t m_nOut = 0;
    // Where the current block's output begins; never beyond m_nOut.
    size_t m_nBlockStart = 0;
    // The last character of the block, with a tab counted as a blank. It is carried from one run
    // to the next, so blanks on both sides of a tag are squeezed too.
    wchar_t m_cLast = 0;
    bool m_bAny = false;
    bool m_bZero = false;
    bool m_bRefused = false;
};

// Whether the bytes from the file's position on hold "<meta" in any letter
// case, by the test above; the file is left at its end. Pages without a
// meta tag are thus not decoded line by line just to find none.
bool tBytesHoldMetaTag(FILE* pFile)
{
    const size_t nBlock = 1 << 16;
    // Room for a block plus the up to four bytes carried over from the one before.
    std::vector<unsigned char> aBuf(nBlock + 4);
    size_t nKeep = 0;
    for (;;)
    {
        const size_t n = std::fread(aBuf.data() + nKeep, 1, nBlock, pFile);
        // The at most four bytes carried over cannot hold the five of "<meta", so nothing is
        // missed by stopping here.
        if (n == 0)
            return false;
        const unsigned char* p = aBuf.data();
        const unsigned char* const pEnd = p + nKeep + n;
#ifdef __SSE2__
        // Tags are frequent: 16 places at a time are tested for a "<" with
        // an "m" after it, and only those are looked at closely.
        const __m128i vLT = _mm_set1_epi8('<'), vM = _mm_set1_epi8('m'), vCase = _mm_set1_epi8(0x20);
        // The last of the 16 places needs the bytes up to p + 19. With 21 available that is
        // covered, and at least 5 remain after the step for the loop below.
        while (pEnd - p >= 21)
        {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i v1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), vCase);
            unsigned uMask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v0, vLT), _mm_cmpeq_epi8(v1, vM))));
            // Each step clears the lowest set bit, so every marked place is looked at once, from
            // the front.
            for (; uMask; uMask &= uMask - 1)
            {
                const unsigned char* q = p + __builtin_ctz(uMask);
                if ((q[2] | 0x20) == 'e' && (q[3] | 0x20) == 't' && (q[4] | 0x20) == 'a')
                    return true;
            }
            p += 16;
        }
#endif
        // Handles what the wide loop left, or the whole block without SSE2. It ends with p null
        // when no '<' is left, so the code after it works from pEnd only.
        while ((p = static_cast<const unsigned char*>(std::memchr(p, '<', static_cast<size_t>(pEnd - p)))) &&
               pEnd - p >= 5)
        {
            if ((p[1] | 0x20) == 'm' && (p[2] | 0x20) == 'e' && (p[3] | 0x20) == 't' && (p[4] | 0x20) == 'a')
                return true;
            ++p;
        }
        // A tag may start in the last four bytes of the block.
        nKeep = std::min<size_t>(4, static_cast<size_t>(pEnd - aBuf.data()));
        // memmove, because after a short read the two ranges can overlap: with 5 bytes held, bytes
        // 1 to 4 move to 0 to 3.
        std::memmove(aBuf.data(), pEnd - nKeep, nKeep);
    }
}
} // namespace

// Looks for the charset named in a content-type meta tag, beginning at the file's current
// position, and takes "utf-8" when there is none. eDefault is returned for a null file and
// otherwise handed to the name lookup. The position afterwards depends on where reading stopped,
// so the caller must seek or reopen before reading the text.
int tDetectHTMLCharset(FILE* pFile, int nKind, int eDefault)
{
    if (!pFile)
        return eDefault;
    std::wstring sCharset = L"utf-8";
    // The meta tag is ASCII: 8-bit text is read as Latin-1, which takes every
    // byte, so that a line holding other characters in the page's own
    // encoding still shows its tag (minified pages are one line).
    const int nReadKind = (nKind == 1 || nKind == 2) ? nKind : 0;
    // Read as Latin-1, a line holds the file's bytes as characters: when the
    // bytes hold no tag, no line does.
    const long nStart = nReadKind == 0 ? std::ftell(pFile) : -1;
    if (nStart >= 0)
    {
        if (!tBytesHoldMetaTag(pFile))
        {
            vkLog(L"HTMLcharset=%s", sCharset.c_str());
            return tGetEncodingByNameW(sCharset, eDefault);
        }
        // The byte scan may have reached the end of the file. Its indicators have to be cleared,
        // or the loop below would not read a single line.
        std::clearerr(pFile);
        std::fseek(pFile, nStart, SEEK_SET);
    }
    tcTextFileLineReader reader(pFile, nReadKind, tGetEncodingByNameW(L"iso-8859-1", 29));
    while (!std::feof(pFile) && !std::ferror(pFile))
    {
        std::wstring sLine;
        reader.ReadLineIntoStr(sLine);
        // Most lines hold no meta tag; only those are worth lower-casing.
        if (!tHasMetaTag(sLine))
            continue;
        // The patterns are written in lower case, so the whole line is brought to it, and the
        // charset name comes out in lower case as well.
        const std::wstring l = tCorpLower(sLine);
        std::wstring sFound;
        // The two attributes may come in either order, with one pattern for each.
        // http-equiv="Content-Type" content="text/html; charset=ISO-8859-1" yields "iso-8859-1".
        if (l.find(L"<meta http-equiv") != std::wstring::npos)
            sFound = tCorpFirstGroup(l, L"<meta +http-equiv *= *[\"']?content-type[\"']? +content *= *[\"'][^;]+; "
                                    L"*charset=([a-z0-9\\-]+)[\"']? */?>");
        else if (l.find(L"<meta content=") != std::wstring::npos)
            sFound = tCorpFirstGroup(l, L"<meta +content *= *[\"'][^;]+; *charset=([a-z0-9\\-]+)[\"']? +http-equiv *= "
                                    L"*[\"']?content-type[\"']? */?>");
        if (!sFound.empty())
        {
            sCharset = sFound;
            vkLog(L"HTMLCHARSET=%s", sCharset.c_str());
            break;
        }
    }
    vkLog(L"HTMLcharset=%s", sCharset.c_str());
    return tGetEncodingByNameW(sCharset, eDefault);
}

// Opens the page with a provisional encoding, finds the one it declares, and then streams it
// through the parser into a UTF-8 file. False means that a file could not be opened or created.
bool tHTMLToText(const std::wstring& sInFile, const std::wstring& sOutFile)
{
    tcDebugInfo debug("tHTMLToText");
    int nKind = 0;
    FILE* pIn = tOpenTextFile(wxString(sInFile), nKind, 29);
    if (!pIn)
    {
        vkLogError(L"tHTMLToText tOpenTextFile");
        return false;
    }
    // Where the text starts: after a byte-order mark, if the file has one.
    const long nTextStart = std::ftell(pIn);
    int nEncoding = tDetectHTMLCharset(pIn, nKind, 29);
    // The page is already open with this encoding, so going back to the start of its text is
    // enough. Any other encoding needs a fresh open.
    if (nEncoding == 29)
    {
        std::clearerr(pIn);
        std::fseek(pIn, nTextStart, SEEK_SET);
    }
    else
    {
        tCloseTextFile(pIn);
        pIn = tOpenTextFile(wxString(sInFile), nKind, nEncoding);
        if (!pIn)
        {
            vkLogError(L"tHTMLToText tOpenTextFile re-open");
            return false;
        }
    }
    FILE* pOut = tCreateUTF8TextFile(wxString(sOutFile), false);
    if (!pOut)
    {
        vkLogError(L"tHTMLToText tCreateUTF8TextFile");
        tCloseTextFile(pIn);
        return false;
    }
    tcHTMLToUTF8Parser parser;
    parser.Reset();
    // This size is also the block of EndBlock. Blanks are squeezed, and a refused character drops
    // output, within one block, so another size can change the text that comes out.
    std::vector<wchar_t> aBuffer(4096);
    // The output is written in large pieces.
    const size_t nWriteAt = 1 << 20;
    for (;;)
    {
        unsigned n = tReadChars(nKind, pIn, nEncoding, aBuffer.data(), 4096);
        if (n == 0)
            break;
        parser.Parse(aBuffer.data(), n);
        parser.EndBlock();
        // Checked after EndBlock, where pending output is final. Memory thus stays near one
        // megabyte however long the page is.
        if (parser.GetPending() >= nWriteAt)
            parser.Write(pOut);
    }
    // Finish can still report a last run of text, so the block is ended and written once more
    // after it.
    parser.Finish();
    parser.EndBlock();
    parser.Write(pOut);
    tCloseTextFile(pOut);
    tCloseTextFile(pIn);
    return true;
}

// The in-memory counterpart of tHTMLToText. The whole string is one block, so blanks are squeezed
// throughout, and sText is replaced rather than appended to.
void tHTMLStringToTextString(const std::wstring& sHTML, std::wstring& sText)
{
    tcHTMLToTextParser parser;
    parser.Reset();
    parser.Parse(sHTML.c_str(), static_cast<unsigned>(sHTML.size()));
    parser.Finish();
    parser.TakeText(sText);
}

// Outside converters ------------------------------------------------------------------

std::wstring g_sPDFConverterPath;
// Null while the ebook converter is unavailable, which MakeJob and DoWork test. tConvertersInit
// and tConvertersDone own the object.
tcConverterCalibre* g_pConverterCalibre = nullptr;

// A path that does not exist is ignored, and one set earlier stays in force.
void tInitPDFConverter(const std::wstring& sPath)
{
    if (tFileExists(sPath))
        g_sPDFConverterPath = sPath;
}

// Tells only that a path was set at some time; tPDFToText checks again that the file is still
// there.
bool tIsPDFConverterPresent() { return !g_sPDFConverterPath.empty(); }

void tInitDocumentConverters()
{
    tcDebugInfo debug("tInitDocumentConverters");
    // Debian installs the tool in /usr/bin; the other two are where local
    // and ported installations put it.
    static const wchar_t* const asCandidates[] = {L"/usr/bin/pdftotext", L"/usr/local/bin/pdftotext",
                                                  L"/opt/local/bin/pdftotext"};
    for (const wchar_t* sPath : asCandidates)
        if (tFileExists(sPath))
        {
            vkLog(L"Xpdf present, initializing PDF converter with path: %s", sPath);
            tInitPDFConverter(sPath);
            break;
        }
    tConvertersInit();
    // A new parser for each page, so no links or tags carry over from the page before.
    tSetCrawlerPageParser([](const std::wstring& sPage, tsCrawlPageLinks& links) {
        tcLinkParser parser;
        parser.Reset();
        parser.Parse(sPage.c_str(), static_cast<unsigned>(sPage.size()));
        parser.Finish();
        links.asLinks = parser.m_asLinks;
        links.asImages = parser.m_asImages;
        links.mapMetaTags = parser.m_mapMetaTags;
        return true;
    });
}

// May be called again: the previous converter is deleted first. When the new one cannot be set up
// the pointer stays null, and ebook texts get no job.
void tConvertersInit()
{
    vkLog(L"tConvertersInit");
    vkLog(L"calibre");
    delete g_pConverterCalibre;
    g_pConverterCalibre = nullptr;
    auto* pConverter = new tcConverterCalibre();
    if (pConverter->InitConverterCalibre())
        g_pConverterCalibre = pConverter;
    else
        delete pConverter;
}

void tConvertersDone()
{
    vkLog(L"tConvertersDone");
    vkLog(L"~calibre");
    delete g_pConverterCalibre;
    g_pConverterCalibre = nullptr;
}

// A tool would take an argument that begins with '-' for an option. Such a path is relative, so
// "-a.pdf" can become "./-a.pdf" and still name the same file.
std::wstring tSafeToolPathArgument(const std::wstring& sPath)
{
    if (!sPath.empty() && sPath[0] == L'-')
        return L"./" + sPath;
    return sPath;
}

bool tPDFToText(const std::wstring& sInFile, const std::wstring& sOutFile)
{
    tcDebugInfo debug("tPDFToText");
    vkLog(L"%s", std::wstring(46, L'-').c_str());
    vkLog(L"tPDFToText(%s,%s)", sInFile.c_str(), sOutFile.c_str());
    // Holds back wxWidgets' own log messages until the function returns.
    wxLogNull noToolkitLog;
    if (g_sPDFConverterPath.empty())
        return false;
    if (!tFileExists(g_sPDFConverterPath))
    {
        vkLog(L"PDFToText convertor not present");
        return false;
    }
    const std::wstring sIn = tSafeToolPathArgument(sInFile);
    const std::wstring sOut = tSafeToolPathArgument(sOutFile);
    const std::vector<std::wstring> asCommand = {g_sPDFConverterPath, L"-enc", L"UTF-8", sIn, sOut};
    // Serves the log only. The tool is started from the argument list above, where blanks and
    // quotes in a path need no quoting.
    const std::wstring sCommand =
        L"\"" + g_sPDFConverterPath + L"\" -enc UTF-8 \"" + sIn + L"\" \"" + sOut + L"\"";
    vkLog(L"EXEC:%s", sCommand.c_str());
    std::vector<std::wstring> asOutput, asErrors;
    const long nStatus = tExecute(asCommand, asOutput, asErrors);
    // The exit status alone decides. Messages that the tool printed while succeeding are not
    // logged.
    if (nStatus == 0)
    {
        vkLog(L"EXEC_DONE:%s", sCommand.c_str());
        return true;
    }
    vkLog(L"tPDFToText: Error");
    if (!asOutput.empty())
    {
        vkLog(L"OUTPUT:");
        for (const std::wstring& s : asOutput)
            vkLog(L"%s", s.c_str());
    }
    if (!asErrors.empty())
    {
        vkLog(L"ERRORS:");
        for (const std::wstring& s : asErrors)
        {
            vkLog(L"%s", s.c_str());
            vkLogVisibleWarning(L"PDFToText:[%s]%s", sInFile.c_str(), s.c_str());
        }
    }
    vkLog(L"EXEC_DONE:%s", sCommand.c_str());
    return false;
}

bool tWordToText(const std::wstring& sInFile, const std::wstring& sOutFile)
{
    (void)sInFile;
    (void)sOutFile;
    vkLog(L"tWordToText stub function: Not implemented on non-Windows platforms, sorry");
    return true;
}
