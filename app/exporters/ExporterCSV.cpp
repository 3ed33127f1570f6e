#include "exporters/ExporterCSV.h"

#include "export/vkExportFileNames.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "services/vkWindowList.h"

#include <cwchar>

namespace
{
std::wstring tNodeNameOrUnnamed(const tcNode* pNode)
{
    const wchar_t* s = pNode ? pNode->GetAttributeSByID(1) : nullptr;
    return (s && *s) ? std::wstring(s) : std::wstring(L"(Unnamed)");
}

// The section whose window the user sees: in the tabbed view the one
// window shown, for a focus event of a window made hidden while the
// document opened can leave the remembered index on another section; side
// by side (or without windows, a batch run) the remembered one.
tcLanguage* tShownSection(tcDictionary* pRoot)
{
    if (!pRoot)
        return nullptr;
    int nShown = -1, nShownCount = 0;
    for (uint32_t i = 0; i < tGetNumWQWindowsOfType(WQWINDOW_SECTION); ++i)
        if (CWQWindow* pWindow = tPeekWQWindowOfType(i, WQWINDOW_SECTION); pWindow && pWindow->IsShown())
        {
            nShown = static_cast<int>(i);
            ++nShownCount;
        }
    if (nShownCount == 1 && nShown < pRoot->GetNumSections())
        return pRoot->GetLanguage(nShown);
    return pRoot->GetLanguage(g_App.nSelectedSection);
}
}

CExporterCSV::CExporterCSV() { tDebugContextEnter(L"ExpCSV"); }

CExporterCSV::~CExporterCSV() { tDebugContextLeave(L"ExpCSV"); }

int CExporterCSV::ExportDictionary(const wchar_t* sTarget, const SExportOptions& options, tcProgress*)
{
    m_sDatasource = sTarget ? sTarget : L"";
    CCSV exporter;
    exporter.m_bOncePerEntry = true;
    CCSVGenerator generator;
    exporter.Init(m_sDatasource.c_str(), &options, &generator);
    if (!exporter.IsOpen())
        return -1;
    tcDictionary* pRoot = GetDoc() ? GetDoc()->GetDictionary() : nullptr;
    tcLanguage* pSection = tShownSection(pRoot);
    exporter.Export(pSection);
    exporter.Done();
    // A file that could not be put in place is no export.
    return exporter.HasWriteError() ? -1 : 0;
}

void CCSV::WriteAttributeValue(tcNode*, tcAttribute*, const tcStyle*, std::wstring& sText)
{
    if (!sText.empty())
        Outs(sText.c_str(), static_cast<unsigned>(sText.size()), false);
    else if (m_pGenerator)
        m_pGenerator->WriteStr(L"", 0);
}

CCSVGenerator::CCSVGenerator() { tDebugContextEnter(L"CSVGen"); }

CCSVGenerator::~CCSVGenerator() { tDebugContextLeave(L"CSVGen"); }

void CCSVGenerator::InitGenerator(wxOutputStream* pStream)
{
    m_Buffer.SetTarget(pStream);
    tcOutputGenerator::InitGenerator(pStream ? &m_Buffer : nullptr);
}

void CCSVGenerator::WriteHyperlink(const wchar_t* sText)
{
    if (sText)
        WriteStr(sText, static_cast<unsigned>(std::wcslen(sText)));
}

void CCSVGenerator::ParagraphBegin(tcStyleElement*) { m_nCells = 0; }

void CCSVGenerator::ParagraphEnd() { tWriteRaw(this, "\n", 1); }

namespace
{
// The cell of tCSVCell into s, which is reused between cells.
void tCSVCellInto(const wchar_t* sText, std::wstring& s)
{
    s.assign(1, L'"');
    bool bQuoted = false;
    for (const wchar_t* p = sText; *p; ++p)
    {
        const wchar_t c = *p;
        if (c == L'"')
        {
            s += L"\"\"";
            bQuoted = true;
            continue;
        }
        // A line break inside an unquoted cell would end the row for every
        // reader.
        if (c == L',' || c == L'\r' || c == L'\n')
            bQuoted = true;
        s += c;
    }
    // Readers trim the blanks around an unquoted cell; these are the value's.
    const size_t nLength = std::wcslen(sText);
    if (nLength > 0 && (std::wcschr(L" \t\v\f", sText[0]) || std::wcschr(L" \t\v\f", sText[nLength - 1])))
        bQuoted = true;
    if (bQuoted)
        s += L'"';
    else
        s.erase(0, 1);
}
}

std::wstring tCSVCell(const std::wstring& sText)
{
    std::wstring s;
    tCSVCellInto(sText.c_str(), s);
    return s;
}

void CCSVGenerator::WriteStr(const wchar_t* sText, unsigned int)
{
    if (m_nCells++ > 0)
        tWriteRaw(this, ",", 1);
    if (!sText || !*sText)
        return;
    tCSVCellInto(sText, m_sCell);
    m_sCell8.clear();
    tToUTF8(m_sCell.c_str(), m_sCell8);
    tWriteRaw(this, m_sCell8);
}

tcIO* tAllocExporterCSV() { return new CExporterCSV(); }

bool tSelectCSVExportFile(std::wstring& sPath)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    // A missing document name reads "(Unnamed)" here, as the section's does.
    const std::wstring sDocName = tNodeNameOrUnnamed(pRoot);
    tcLanguage* pSection = tShownSection(pRoot);
    const std::wstring sSectionName = tNodeNameOrUnnamed(pSection);
    const std::wstring sDefault = tMakeValidFilenameW(sDocName + L" - " + sSectionName + L".csv");
    const std::wstring sWildcard = tLocText("FILETYPE_CSV") + L" (*.csv)|*.csv|" + tLocText("FILETYPE_TEXT") +
                                   L" (*.txt)|*.txt|" + tLocText("FILETYPE_ALL") + L" (*.*)|*.*";
    const std::wstring sChosen = tAskExportFile(pDoc, sWildcard, sDefault, tLocText("DLG_FILE_SELECTOUTPUTFILE"));
    // The caller's buffer holds 65,536 characters with the terminator.
    if (sChosen.empty() || sChosen.size() >= 65536)
        return false;
    sPath = sChosen;
    return true;
}
