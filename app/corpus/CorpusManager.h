// Conversion of corpus texts into a plain-text cache on disk: the corpus
// manager with its conversion jobs and "Cache.dat" index, the HTML
// tokenizer with its text and link parsers, and the outside converters
// (pdftotext, the e-book converter).
#pragma once

#include "corpus/Corpus.h"
#include "foundation/vkWorkQueue.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcConverterCalibre;

// tcWorkConvertFile converts one text's file into its plain-text copy.
class tcWorkConvertFile : public tcWork
{
public:
    tcWorkConvertFile(CText* pText, const std::wstring& sSource, const std::wstring& sTarget,
                      const std::wstring& sMIMEType);
    ~tcWorkConvertFile() override = default;
    // Always true; the outcome is m_bSuccess.
    bool DoWork() override;

    tTEXT_HANDLE m_uHandle;
    bool m_bSuccess = false;
    uint32_t m_uRetries = 0;
    std::wstring m_sSource;
    std::wstring m_sTarget;
    std::wstring m_sMIMEType;
};

// The six types that outside programs convert; their jobs run at once on
// the thread that makes them.
bool tIsConvertedByOutsideTool(const std::wstring& sMIMEType);

// tsTextCacheIndex maps source paths to their cached copies.
struct tsTextCacheIndex
{
    std::wstring m_sBase;
    std::map<std::wstring, std::wstring> m_mapFiles;
};

// tcCorpusManager converts one corpus's texts in the background.
class tcCorpusManager
{
public:
    tcCorpusManager();
    virtual ~tcCorpusManager();
    tcCorpusManager(const tcCorpusManager&) = delete;
    tcCorpusManager& operator=(const tcCorpusManager&) = delete;

    void Init(CCorpus* pCorpus, bool bConvert, const std::wstring& sCacheBase);
    void Done();
    void ResetTextCache();
    // Takes finished jobs back; on the GUI thread, from idle processing.
    void ProcessConversionResults();
    void ProcessConvertedFile(tcWorkConvertFile* pJob, CText* pText);

    virtual void OnSigTextAdded(tTEXT_HANDLE uHandle);
    virtual void OnSigTextChanged(uint32_t uIndex, uint32_t uWhat);
    virtual void OnSigTextRemove(tTEXT_HANDLE uHandle);

    // The cache folder, created when missing; empty without an index.
    std::wstring GetTextCacheFolder();
    void LoadCacheIndex(bool bMerge);
    void SaveCacheIndex(bool bMerge);
    // The index file "Cache.dat" in the cache folder.
    std::wstring CacheIndexFile();

    // Jobs made but not yet taken back (queued, running or finished).
    size_t GetNumOpenJobs() const { return m_setQueued.size() + m_aFinished.size(); }

    tcNotificationList<CText*> m_SigTextConverted;
    tcNotificationList<CText*> m_SigTextCacheReset;
    CCorpus* m_pCorpus = nullptr;
    uint64_t m_uConnAdded = 0;
    uint64_t m_uConnChanged = 0;
    uint64_t m_uConnRemove = 0;
    std::deque<tcWorkConvertFile*> m_aFinished;
    std::unique_ptr<tsTextCacheIndex> m_pCacheIndex;
    tcWorkQueue* m_pConversionQueue = nullptr;

private:
    // Makes the job for a text, or nothing when its converter is missing.
    tcWorkConvertFile* MakeJob(CText* pText, bool bWarn);
    void StartJob(tcWorkConvertFile* pJob);
    // Jobs handed to the queue and not yet popped back.
    std::set<tcWorkConvertFile*> m_setQueued;
    // The index differs from what was last read or written: only then (or
    // without a file yet) does Done write it.
    bool m_bCacheIndexChanged = false;
};

// A process-wide store of named values per file.
void tSetFileProperty(const std::wstring& sFile, const std::wstring& sKey, const std::wstring& sValue);
std::wstring tGetFileProperty(const std::wstring& sFile, const std::wstring& sKey);

// tcHTMLParser is a forgiving HTML tokenizer that reports to its hooks.
class tcHTMLParser
{
public:
    tcHTMLParser() = default;
    virtual ~tcHTMLParser() = default;
    virtual void CommentStart() {}
    virtual void Comment(const std::wstring& sText) { (void)sText; }
    virtual void Content(const std::wstring& sText) { (void)sText; }
    virtual void Element(const std::wstring& sTag) { (void)sTag; }
    virtual void EndElement(const std::wstring& sTag) { (void)sTag; }

    void Reset();
    void Parse(const wchar_t* pChars, unsigned nCount);
    void Finish();

    // 0 text, 1 tag, 4 comment, 6 closing tag.
    int m_nState = 0;
    std::wstring m_sBuffer;

private:
    void ReportText();
};

// tcHTMLToTextParser collects a page's readable text.
class tcHTMLToTextParser : public tcHTMLParser
{
public:
    void Content(const std::wstring& sText) override;
    void Element(const std::wstring& sTag) override;
    void EndElement(const std::wstring& sTag) override;
    // The text collected so far, tabs and runs of blanks made single
    // blanks; the collection starts again empty.
    void TakeText(std::wstring& sOut);

    std::wstring m_sText;
    bool m_bSkip = false;
};

// tcLinkParser collects links, image sources, the title and meta values.
class tcLinkParser : public tcHTMLParser
{
public:
    tcLinkParser() = default;
    // Releases its own data, the pending name first, before the base part
    // releases the buffer.
    ~tcLinkParser() override;
    void Content(const std::wstring& sText) override;
    void Element(const std::wstring& sTag) override;
    std::wstring GetMetaTagValue(const std::wstring& sKey) const;

    std::vector<std::wstring> m_asLinks;
    std::vector<std::wstring> m_asImages;
    std::map<std::wstring, std::wstring> m_mapMetaTags;
    std::wstring m_sPendingKey;
};

// The encoding that the page's Content-Type meta tag names, else eDefault.
int tDetectHTMLCharset(FILE* pFile, int nKind, int eDefault);
bool tHTMLToText(const std::wstring& sInFile, const std::wstring& sOutFile);
void tHTMLStringToTextString(const std::wstring& sHTML, std::wstring& sText);

// Outside converters.
extern std::wstring g_sPDFConverterPath;
extern tcConverterCalibre* g_pConverterCalibre;
// Start-up: finds pdftotext ("/usr/bin", then "/usr/local/bin", then
// "/opt/local/bin"), sets it up and calls tConvertersInit; also gives the
// crawler its page parser.
void tInitDocumentConverters();
void tConvertersInit();
void tConvertersDone();
void tInitPDFConverter(const std::wstring& sPath);
bool tIsPDFConverterPresent();
bool tPDFToText(const std::wstring& sInFile, const std::wstring& sOutFile);
bool tWordToText(const std::wstring& sInFile, const std::wstring& sOutFile);
// An argument for an outside program that it cannot take for an option.
std::wstring tSafeToolPathArgument(const std::wstring& sPath);
