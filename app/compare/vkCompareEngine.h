// The compare engine: pairs the entries of a section of the current document
// with those of a section of another document, classes every pair and keeps
// the item list and its counters up to date while entries change. The
// compare dialog owns one and draws what it holds; the engine itself opens
// no window except its progress dialog.
#pragma once

#include "io/vkExportOptions.h"
#include "model/vkNodeCompare.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcOptions;
class tcProperties;
class tcSpecialType;
struct tsHighlight;

// One compared pair; at least one side is set. The entries are not owned.
struct tsCompareItem
{
    // < 0 only in the current document, > 0 only in the other; for a pair
    // 0 same, else different.
    int32_t nResult = 0;
    int32_t nChanges = 0;
    int32_t nOnlyLeft = 0;
    int32_t nOnlyRight = 0;
    tcNode* pLeft = nullptr;
    tcNode* pRight = nullptr;
};

struct tsCompareState
{
    tsCompareState();
    bool bCompareByNodeID = false;
    tcDocument* pDocLeft = nullptr;
    tcDocument* pDocRight = nullptr;
    // Template copied for every tree comparison.
    tsCompareContext Context;
    tcAttribute* pTermAttrLeft = nullptr;
    tcAttribute* pTermAttrRight = nullptr;
    tcSpecialType* pTermTypeLeft = nullptr;
    tcSpecialType* pTermTypeRight = nullptr;
};

// Declares the compare and merge preferences in the option set.
void tCompareMergeAddPreferences(tcProperties* pOptions);
void ReadCompareStateSettings(tsCompareState& state, tcOptions* pOptions);
// Fills the term fields of the state from its two documents.
void InitCompare(tsCompareState& state);

// tiCompareView is what the engine tells the view that draws it; the
// compare dialog implements it. Each call does nothing by default, so an
// engine without a view (reports, tests) draws nothing.
class tiCompareView
{
public:
    virtual ~tiCompareView() = default;
    // The list is to be rebuilt from the items (after a compare).
    virtual void UpdateList() {}
    // One shown row is to be redrawn from its item.
    virtual void UpdateRow(tsCompareItem* pItem, int nRow);
    // The row showing the item, -1 when it is not shown.
    virtual int FindRow(const tsCompareItem* pItem) const;
    virtual void DeleteRow(int nRow);
    // Every row is to be removed.
    virtual void ClearList() {}
    virtual void UpdateTitle() {}
    virtual void UpdateButtonStates() {}
    // The report buttons follow whether a result exists.
    virtual void EnableReports(bool bEnable);
    // The apply button follows whether the chosen sections differ.
    virtual void EnableApply(bool bEnable);
    // The list's label of an entry; by default its headword.
    virtual std::wstring EntryLabel(tcNode* pEntry) const;
    // Whether the list's show flags accept the item; by default all are.
    virtual bool IsItemShown(const tsCompareItem* pItem) const;
    // The preview page is to be shown (UTF-8).
    virtual void ShowPreview(const std::string& sPage);
};

// Where a report goes; a failed write makes every later one fail too.
class tcReportSink
{
public:
    virtual ~tcReportSink() = default;
    bool Write(const std::string& s);
    bool Failed() const { return m_bFailed; }

protected:
    virtual bool WriteBytes(const char* p, size_t n) = 0;
    bool m_bFailed = false;
};

// A report file: written beside the target and renamed over it only when
// every write and the close succeeded, so a failure keeps the old file.
class tcReplacingFileSink : public tcReportSink
{
public:
    explicit tcReplacingFileSink(const std::wstring& sPath);
    ~tcReplacingFileSink() override;
    tcReplacingFileSink(const tcReplacingFileSink&) = delete;
    tcReplacingFileSink& operator=(const tcReplacingFileSink&) = delete;
    // Closes and renames; false (temporary file removed) on any failure.
    bool Commit();

protected:
    bool WriteBytes(const char* p, size_t n) override;
    virtual long RawWrite(int nFd, const char* p, size_t n);

private:
    std::string m_sTarget, m_sTemp;
    int m_nFd = -1;
};

class tcCompareEngine
{
public:
    tcCompareEngine();
    ~tcCompareEngine();
    tcCompareEngine(const tcCompareEngine&) = delete;
    tcCompareEngine& operator=(const tcCompareEngine&) = delete;

    void CleanExistingCompare();
    void CompareDatabases();
    // Sets the item's entries and classes it again; nRow -1 when not shown.
    void Recompare(tsCompareItem* pItem, int nRow, tcNode* pLeft, tcNode* pRight);
    // Before an entry of the current document is deleted.
    void OnEntryPreDelete(tcNode* pEntry);

    // Preview writers.
    void UpdatePreview();
    std::string BuildPreviewPage();
    void UpdatePreview_WriteItem(std::string& sPage, tsCompareItem* pItem);
    void OutputPreview(int nSectionIndex, std::string& sOut, tcNode* pNode, std::vector<tsHighlight>* pHighlights);
    void StructuredView(int nSectionIndex, std::string& sOut, tcNode* pNode, std::vector<tsHighlight>* pHighlights);
    void WriteNode_Structured(int nSectionIndex, std::string& sOut, tcNode* pNode, int& nDepth,
                              std::vector<tsHighlight>* pHighlights);

    // Report: asks for the file, writes it; failures are shown.
    void SaveHTMLReport(const std::wstring& sDefaultName, bool bFull);
    // Writes the report to the path through a temporary file renamed over
    // it only when everything was written; false (old file kept) otherwise.
    bool SaveHTMLReportTo(const std::wstring& sPath, bool bFull);
    bool SaveHTMLReportTo(tcReplacingFileSink& sink, bool bFull);
    bool WriteHTMLReport(tcReportSink& sink, bool bFull);
    void SetReportDate(const std::wstring& sDate) { m_sReportDate = sDate; }

    // Counter sum equals the number of items.
    bool CountersConsistent() const;

    // The view told of every change; null: none.
    tiCompareView* m_pView = nullptr;

    std::vector<tsCompareItem*> m_apCompareItems;
    std::vector<tsCompareItem*> m_apSelectedItems;
    std::vector<int> m_anSelectedRows;
    int32_t m_nSame = 0;
    int32_t m_nDifferent = 0;
    int32_t m_nOnlyInCurrent = 0;
    int32_t m_nOnlyInOther = 0;
    int32_t m_nAdded = 0;

    tcDocument* m_pDocLeft = nullptr;
    tcDocument* m_pDocRight = nullptr;
    int m_nSectionLeft = 0;
    int m_nSectionRight = 0;
    int m_nNewSectionLeft = 0;
    int m_nNewSectionRight = 0;
    std::wstring m_sOtherPath;

    bool m_bPreviewDirty = false;
    bool m_bCompareOutputText = false;
    bool m_bAttrTypesStrict = true;
    bool m_bCompareElementTypeIDs = true;
    bool m_bCompareElementTypesByName = false;
    bool m_bCompareNodeIDs = false;
    bool m_bStructuredView = true;
    SExportOptions m_ExportOptions;

    tsCompareState m_CompareState;

private:
    tsCompareContext MakeContext(bool bRecord) const;
    void ComparePair(tsCompareItem* pItem);
    void CompareOutputText(tsCompareItem* pItem);
    void BuildHighlights(const tsCompareContext& ctx, std::vector<tsHighlight>& aLeft,
                         std::vector<tsHighlight>& aRight);
    std::wstring Label(tcNode* pEntry) const;
    // The view, or one that draws nothing.
    tiCompareView& View() const;
    void ClearItems();
    std::wstring m_sReportDate;
};

// Marks two texts against each other; both results HTML-escaped UTF-8 with
// the side-by-side marker HTML.
void tDoTextCompareHelper(const std::wstring& sLeft, const std::wstring& sRight, std::string& sLeftHTML,
                          std::string& sRightHTML);
void AppendIndent(std::string& sOut, int nDepth);
