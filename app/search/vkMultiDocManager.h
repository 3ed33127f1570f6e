// The multi-document manager: side documents (translation memories, TBX,
// XLIFF and native documents) loaded beside the open document, never shown
// in section windows, searched together with it. GUI thread only.
#pragma once

#include "filters/vkSearchOptions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class tcDocument;
class tcIO;
class tcProgress;

// Every multi-document search time in milliseconds by key, ordered by code
// point; a new time replaces the old one, nothing is ever removed.
extern std::map<std::wstring, int32_t> g_TimingStats;

// CMultiDocumentManager holds the side documents in load order; it owns
// them until the program ends.
class CMultiDocumentManager
{
public:
    using tfDocumentAdded = std::function<void(uint32_t nIndex, const std::wstring& sPath)>;

    CMultiDocumentManager();
    ~CMultiDocumentManager();

    // The document of the first record whose path equals the path exactly;
    // null when none.
    tcDocument* FindDocumentByPath(const std::wstring& sPath) const;
    // The path of the first record holding the document; empty when none
    // does (the open document never is a record).
    std::wstring GetDocumentPath(const tcDocument* pDoc) const;
    void AddDocument(const std::wstring& sPath, tcDocument* pDoc);
    // Loads one file by its extension; true when the path is held now
    // (loaded now or earlier).
    bool LoadDocument(const std::wstring& sPath);
    // Loads the paths in order under a cancellable progress dialog; a failed
    // file does not stop the others, a cancel stops before the next one.
    void LoadDocuments(const std::vector<std::wstring>& aPaths);
    // Asks for files and loads them.
    void DoOpen();
    // Asks for a folder and loads every side-document file below it; a
    // cancelled choice loads nothing.
    void AddFolderRecursive();
    // Loads every side-document file below the folder, by pattern order.
    void AddFolder(const std::wstring& sFolder);

    // Appends a listener; the handle removes it again.
    int AddDocumentAddedListener(tfDocumentAdded fListener);
    void RemoveDocumentAddedListener(int nHandle);

    // Searches every side document for the text, with the manager's options.
    void DoSearchHelperMDMTest(const std::wstring& sText, tsResultsTest& results, const CSearchOptions& options);

    size_t GetNumDocuments() const { return m_aRecords.size(); }
    tcDocument* GetDocument(size_t n) const { return n < m_aRecords.size() ? m_aRecords[n].pDoc.get() : nullptr; }
    const std::wstring& GetPath(size_t n) const { return m_aRecords[n].sPath; }

    // The options every multi-document search uses.
    CSearchOptions m_Options;

    // How a batch load reports progress; the program's dialog when empty.
    std::function<std::unique_ptr<tcProgress>()> m_fnMakeProgress;

    // Frees every side document (process end, and tests).
    void Clear();

    CMultiDocumentManager(const CMultiDocumentManager&) = delete;
    CMultiDocumentManager& operator=(const CMultiDocumentManager&) = delete;

private:
    struct tsRecord
    {
        std::wstring sPath;
        std::unique_ptr<tcDocument> pDoc;
    };
    std::vector<tsRecord> m_aRecords;
    std::vector<std::pair<int, tfDocumentAdded>> m_aListeners;
    int m_nNextHandle = 1;
};

extern CMultiDocumentManager g_MultiDocumentManager;

// Frees a document that was built beside the open one.
void tFreeSideDocument(tcDocument* pDoc);
