// The CSV export of the selected language section, an export-only IO type:
// one line per entry, one cell per piece of text the formatted exporter
// produces for it. Also the tcIO answers that every export-only type keeps.
#pragma once

#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "exporters/ExportWriteBuffer.h"
#include "io/vkIO.h"

#include <string>

// CExportOnlyIO is the base of the IO types that only export: nothing loads
// or saves, every check-out and lock is granted, every entry counts as
// loaded.
class CExportOnlyIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    int LoadMerge(int&, wchar_t*) override { return -1; }
    bool CanRestore() override { return false; }
    tcEntry* Restore(tcEntry*) override { return nullptr; }
    void ClearRestoreInfo() override {}
    bool CanOptimiseIndexes() override { return false; }
    bool OptimiseIndexes() override { return true; }
    bool CanModifyDTDWithoutLocking() override { return true; }
    int GetMaximumEntriesAllowedInMemory() override { return -1; }
    // Nothing to load from: a failure, so no load loop takes it for done.
    int LoadDictionary(int&, wchar_t*) override { return -1; }
    int LoadDictionaryPartial(int& nPercent, wchar_t* sMessage) override { return LoadDictionary(nPercent, sMessage); }
    int Save(std::vector<tcEntry*>&) override { return -1; }
    int SaveAs(const wchar_t*, tcProgress*) override { return -1; }
    bool IOUpdate() override { return true; }
    bool CanIOUpdate() override { return false; }
    void GetCheckoutStatus(tcNode*, tcCheckout& status, bool) override { status.m_nStatus = CHECKOUT_CHECKEDOUTSELF; }
    bool RequestCheckout(tcNode*, tcCheckout&, teChangedStatus&) override { return true; }
    int GetNumCheckouts() override { return 0; }
    bool ReleaseAllCheckouts() override { return true; }
    bool RequestDocLock() override { return true; }
    bool RequestDocUnlock() override { return true; }
    bool CheckDocLock() override { return true; }
    bool LoadEntry(tcNode*, bool& bDeleted, bool) override
    {
        bDeleted = false;
        return true;
    }
    bool LoadEntries(const std::vector<tcNode*>&, bool, tcNode*, bool& bLoaded, bool& bFailed, bool) override
    {
        bLoaded = false;
        bFailed = false;
        return true;
    }
    bool ProcessUserIdle() override { return true; }
};

// CExporterCSV writes the selected section of the attached document.
class CExporterCSV : public CExportOnlyIO
{
public:
    CExporterCSV();
    ~CExporterCSV() override;

    wxString GetDatasource() override { return wxString(m_sDatasource); }
    // 0 written, -1 when the file could not be written.
    int ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress* pProgress) override;

    // The path of the last export.
    std::wstring m_sDatasource;
};

// CCSV lets only attribute values and the exporter's other texts through:
// group texts and style before/after texts are dropped, and every value,
// even an empty one, makes exactly one cell.
class CCSV : public tcExportFormatted
{
public:
    void BeginGroup(tcElement*, const tcStyleElement*) override {}
    void InGroup(tcElement*, const tcStyleElement*) override {}
    void EndGroup(tcElement*, const tcStyleElement*) override {}
    void StyleBegin(const tcStyle*, int) override {}
    void StyleEnd(const tcStyle*) override {}
    void WriteAttributeValue(tcNode* pNode, tcAttribute* pAttr, const tcStyle* pStyle, std::wstring& sText) override;
};

// CCSVGenerator turns texts into cells and paragraphs into rows.
class CCSVGenerator : public tcOutputGenerator
{
public:
    CCSVGenerator();
    ~CCSVGenerator() override;

    // Writes go through a buffer of the generator's, flushed by the footer.
    void InitGenerator(wxOutputStream* pStream) override;
    void WriteHeader(bool) override {}
    void WriteFooter() override { m_Buffer.Flush(); }
    void BeginRTL() override {}
    void EndRTL() override {}
    void WriteImageFile(const wchar_t*) override {}
    void WriteSoundFile(const wchar_t*, const wchar_t*) override {}
    void WriteVideoFile(const wchar_t*) override {}
    void WriteHyperlink(const wchar_t* sText) override;
    void ParagraphBegin(tcStyleElement* pStyle) override;
    void ParagraphEnd() override;
    // One cell, the text up to its terminator (the length is not used).
    void WriteStr(const wchar_t* sText, unsigned int uLength) override;

    // Cells written in the current row.
    int m_nCells = 0;

private:
    tcExportWriteBuffer m_Buffer;
    std::wstring m_sCell;
    std::string m_sCell8;
};

// The cell as written: quotes doubled, and enclosed in quotes when it held
// a quote, a comma, a carriage return or a line feed, or begins or ends
// with a blank or a tab.
std::wstring tCSVCell(const std::wstring& sText);

// The registry's allocate and select procedures of "exportcsv".
tcIO* tAllocExporterCSV();
// The save dialog; copies the chosen path into sPath. False on cancel.
bool tSelectCSVExportFile(std::wstring& sPath);
