#include "export/vkExportFormatted.h"

#include "export/vkOutputGenerator.h"
#include "foundation/vkReplacingFile.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkXML.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"

#include <wx/mstream.h>

#include <cwchar>

// tcError ----------------------------------------------------------------

void tcError::SetError(const wchar_t* sMessage) { m_sMessage = sMessage ? sMessage : L""; }

void tcError::SetNode(tcNode* pNode)
{
    while (pNode && pNode->GetID() == 0 && pNode->GetParent())
        pNode = pNode->GetParent();
    m_pNode = pNode;
}

// Opening and closing -----------------------------------------------------

tcExportFormatted::tcExportFormatted() { tDebugContextEnter(L"ExpFormatted"); }

tcExportFormatted::~tcExportFormatted()
{
    if (m_bOwnStreams)
    {
        // Never closed: the temporary file goes and the target stays.
        delete m_pStream;
        if (m_pFileStream != m_pStream)
            delete m_pFileStream;
    }
    tDebugContextLeave(L"ExpFormatted");
}

bool tcExportFormatted::IsOpen() { return m_pStream != nullptr; }

void tcExportFormatted::ClearSmartRefTypes()
{
    m_pSmartRefGroupElement = nullptr;
    m_pSmartRefGroupTypeAttr = nullptr;
    m_pSmartRefElement = nullptr;
    m_pSmartRefTargetAttr = nullptr;
    m_pSmartRefHomNumAttr = nullptr;
    m_pSmartRefSenseNumAttr = nullptr;
}

void tcExportFormatted::ClearSmartRefs()
{
    ClearSmartRefTypes();
    m_pRefTargetSpecial = nullptr;
    m_pRefDisplaySpecial = nullptr;
    m_mapSmartRefEntries.clear();
}

void tcExportFormatted::ClearSectionState()
{
    m_nLanguage = -1;
    m_pLanguage = nullptr;
    ClearSmartRefs();
}

void tcExportFormatted::ForgetRendering()
{
    // Everything a rendering sets, as the constructor and the members'
    // initialisers leave it.
    m_pHighlights = nullptr;
    m_pCollapse = nullptr;
    m_pDoc = nullptr;
    m_pGenerator = nullptr;
    m_Options = SExportOptions();
    m_pStream = nullptr;
    m_pFileStream = nullptr;
    m_bOwnStreams = false;
    ClearSectionState();
    m_sSenseReferencePrefix = L":";
    m_bCollateReferencedHomonyms = false;
    m_bReferencesDisplayChildren = false;
    m_bInReferences = false;
    m_idCurrentRefEntry = 0xFFFFFFFFu;
    m_pErrors = nullptr;
    m_bShowProgress = false;
    m_bOncePerEntry = false;
    m_mapOrderOverrides.clear();
    m_anColSpan.clear();
    m_anRowSpan.clear();
    m_pProgress = nullptr;
    m_bWriteError = false;
    m_nArticlesAsked = 0;
    m_nEntriesWritten = 0;
    m_pTopNode = nullptr;
    m_bWroteNoEntry = false;
    m_pStyleCacheSet = nullptr;
    m_pStyleCacheElement = nullptr;
    m_pStyleCacheStyle = nullptr;
    m_nWalkDepth = 0;
    m_pWalkCacheSet = nullptr;
    m_ElementStyles.Clear();
    m_AttributeStyles.Clear();
    m_OrderItems.Clear();
}

bool tcExportFormatted::IsRTL() const { return m_pLanguage && (m_pLanguage->GetAttributeIByID(2) & LANG_RTL) != 0; }

void tcExportFormatted::Init(const wchar_t* sFile, const SExportOptions* pOptions, tcOutputGenerator* pGenerator)
{
    ClearSectionState();
    if (pOptions)
        m_Options = *pOptions;
    m_pGenerator = pGenerator;
    m_bWriteError = false;
    m_bWroteNoEntry = false;
    auto* pFile = new tcReplacingFileOutputStream(sFile ? sFile : L"");
    if (!pFile->IsOk())
    {
        delete pFile;
        m_pStream = nullptr;
        m_pFileStream = nullptr;
        m_pGenerator = nullptr;
        return;
    }
    if (pGenerator && pGenerator->RequiresPostWriteHeader())
    {
        m_pStream = new wxMemoryOutputStream;
        m_pFileStream = pFile;
    }
    else
    {
        m_pStream = pFile;
        m_pFileStream = nullptr;
    }
    m_bOwnStreams = true;
    if (m_pGenerator)
        m_pGenerator->InitGenerator(m_pStream);
}

void tcExportFormatted::Init(wxOutputStream* pStream, const SExportOptions* pOptions, tcOutputGenerator* pGenerator)
{
    if (!pStream)
        tAssert(__FILE__, __LINE__, "pStream");
    if (m_pStream)
        tAssert(__FILE__, __LINE__, "!m_pStream");
    m_pGenerator = pGenerator;
    ClearSectionState();
    m_bWriteError = false;
    m_bWroteNoEntry = false;
    if (pGenerator && pGenerator->RequiresPostWriteHeader())
    {
        m_pFileStream = pStream;
        m_pStream = new wxMemoryOutputStream;
    }
    else
    {
        m_pFileStream = nullptr;
        m_pStream = pStream;
    }
    if (m_pGenerator)
        m_pGenerator->InitGenerator(m_pStream);
    m_bOwnStreams = false;
    if (pOptions)
        m_Options = *pOptions;
}

namespace
{
// Puts an owned file in its target's place; a failure keeps the old file
// and is shown with the file's name.
bool tFinishFile(wxOutputStream* pStream)
{
    auto* pFile = dynamic_cast<tcReplacingFileOutputStream*>(pStream);
    if (!pFile || pFile->Commit())
        return true;
    const std::wstring sMessage = std::wstring(g_LocEngine.FindTranslation("EXPORT_FILE_NOT_WRITTEN")) + L" " +
                                  pFile->GetTarget();
    vkLogVisibleWarning(L"%s", sMessage.c_str());
    return false;
}
}

void tcExportFormatted::Done()
{
    if (m_pGenerator && m_pGenerator->RequiresPostWriteHeader() && m_pFileStream)
    {
        m_pGenerator->SetStream(m_pFileStream);
        m_pGenerator->PostWriteHeader(IsRTL());
        if (auto* pMemory = dynamic_cast<wxMemoryOutputStream*>(m_pStream))
        {
            wxStreamBuffer* pBuffer = pMemory->GetOutputStreamBuffer();
            const size_t nSize = static_cast<size_t>(pMemory->GetLength());
            if (nSize)
                m_pFileStream->Write(pBuffer->GetBufferStart(), nSize);
        }
        delete m_pStream;
        m_pStream = nullptr;
        if (m_bOwnStreams)
        {
            m_bWriteError = !tFinishFile(m_pFileStream);
            delete m_pFileStream;
        }
        m_pFileStream = nullptr;
    }
    else
    {
        if (m_bOwnStreams)
        {
            m_bWriteError = !tFinishFile(m_pStream);
            delete m_pStream;
            if (m_pFileStream != m_pStream)
                delete m_pFileStream;
        }
        m_pStream = nullptr;
        m_pFileStream = nullptr;
    }
    m_bOwnStreams = false;
    m_nLanguage = -1;
    m_pLanguage = nullptr;
    m_pGenerator = nullptr;
}

bool tcExportFormatted::Export(tcLanguage* pLanguage)
{
    SetLanguage(pLanguage);
    if (m_pGenerator)
        m_pGenerator->WriteHeader(IsRTL());
    WriteEntriesPre();
    m_nArticlesAsked = 0;
    m_nEntriesWritten = 0;
    bool bResult = WriteLanguage(pLanguage);
    WriteEntriesPost();
    if (m_pGenerator)
        m_pGenerator->WriteFooter();
    // Entries asked for and none written: an empty file is no success.
    if (bResult && m_nArticlesAsked > 0 && m_nEntriesWritten == 0)
    {
        const std::wstring sName = pLanguage ? pLanguage->GetName().ToStdWstring() : std::wstring();
        vkLogVisibleWarning(L"Export: none of the %u entries of section '%s' was written; the schema or the options "
                            L"hide the entries' element from every output",
                            m_nArticlesAsked, sName.c_str());
        m_bWroteNoEntry = true;
        bResult = false;
    }
    return bResult;
}

// Text output --------------------------------------------------------------

namespace
{
// True when the name is "#" with decimal digits or "#x" with hexadecimal
// digits only; uCode is then the character, or 0 for codes that are no
// character (zero, surrogates, above U+10FFFF, too many digits), which are
// dropped.
bool tParseNumericReference(const wchar_t* p, size_t n, unsigned& uCode)
{
    uCode = 0;
    if (n < 2 || p[0] != L'#')
        return false;
    const bool bHex = p[1] == L'x';
    const unsigned uBase = bHex ? 16 : 10;
    const size_t uFirst = bHex ? 2 : 1;
    if (n <= uFirst)
        return false;
    bool bTooLarge = false;
    for (size_t k = uFirst; k < n; ++k)
    {
        const wchar_t c = p[k];
        unsigned d;
        if (c >= L'0' && c <= L'9')
            d = unsigned(c - L'0');
        else if (bHex && c >= L'A' && c <= L'F')
            d = unsigned(c - L'A' + 10);
        else if (bHex && c >= L'a' && c <= L'f')
            d = unsigned(c - L'a' + 10);
        else
            return false;
        if (uCode > 0x10FFFFu)
            bTooLarge = true;
        else
            uCode = uCode * uBase + d;
    }
    if (bTooLarge || uCode > 0x10FFFFu || (uCode >= 0xD800u && uCode <= 0xDFFFu))
        uCode = 0;
    return true;
}
}

void tcExportFormatted::Outs(const wchar_t* sText, unsigned int uLength, bool bForce)
{
    if (!m_pGenerator)
        return;
    if (!m_Options.bEntities || (!bForce && m_Options.bNoTransforms))
    {
        m_pGenerator->WriteStr(sText, uLength);
        return;
    }
    m_sOutsBuffer.clear();
    if (!sText || !*sText || uLength == 0)
        return;
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    const wchar_t cStart = pDTD ? pDTD->GetEntityStartChar() : L'&';
    const wchar_t cEnd = pDTD ? pDTD->GetEntityEndChar() : L';';
    if (!cStart || !std::wmemchr(sText, cStart, uLength))
    {
        m_pGenerator->WriteStr(sText, uLength);
        return;
    }
    m_sOutsBuffer.reserve(uLength);
    const size_t nLen = uLength;
    const unsigned nEntities = pDTD ? pDTD->GetNumEntities() : 0;
    size_t i = 0;
    while (i < nLen)
    {
        // Runs without the start character are copied in one piece.
        const wchar_t* pNext = std::wmemchr(sText + i, cStart, nLen - i);
        const size_t nStart = pNext ? size_t(pNext - sText) : nLen;
        if (nStart > i)
            m_sOutsBuffer.append(sText + i, nStart - i);
        i = nStart;
        if (i >= nLen)
            break;

        bool bMatched = false;
        for (unsigned e = 0; e < nEntities && !bMatched; ++e)
        {
            const tcEntity* pEntity = pDTD->GetEntity(static_cast<int>(e));
            const wchar_t* sName = pEntity ? pEntity->GetEntity() : nullptr;
            if (!sName)
                continue;
            const size_t n = std::wcslen(sName);
            const size_t nAfter = i + 1 + n;
            if (nAfter > nLen || std::wmemcmp(sText + i + 1, sName, n) != 0)
                continue;
            if (cEnd && (nAfter >= nLen || sText[nAfter] != cEnd))
                continue;
            const wchar_t* sValue = pEntity->GetValue();
            if (sValue)
                m_sOutsBuffer.append(sValue);
            i = nAfter + (cEnd ? 1 : 0);
            bMatched = true;
        }
        if (bMatched)
            continue;

        size_t j = i + 1;
        if (cEnd)
        {
            const wchar_t* pEnd = std::wmemchr(sText + j, cEnd, nLen - j);
            if (!pEnd)
            {
                m_sOutsBuffer.append(1, cStart);
                ++i;
                continue;
            }
            j = size_t(pEnd - sText);
        }
        else
            j = nLen;
        unsigned uCode;
        if (tParseNumericReference(sText + i + 1, j - i - 1, uCode))
        {
            if (uCode)
                m_sOutsBuffer.append(1, static_cast<wchar_t>(uCode));
            i = j + (cEnd ? 1 : 0);
            continue;
        }
        const std::wstring sName(sText + i + 1, j - i - 1);
        // A predefined reference of XML that the schema does not declare is
        // text the user typed (the ampersand rule keeps a reference only for
        // the schema's entities): shown as it stands, and no unknown entity.
        if (cStart == L'&' && cEnd == L';' &&
            (sName == L"amp" || sName == L"lt" || sName == L"gt" || sName == L"quot" || sName == L"apos"))
        {
            m_sOutsBuffer.append(sText + i, j - i + 1);
            i = j + 1;
            continue;
        }
        m_sOutsBuffer.append(1, cStart);
        // Only what could be a reference is one that is missing: an "&"
        // followed by words and a far ";" is a character of the text.
        if (m_pErrors && tIsValidXMLName(sName.c_str()) == 0)
        {
            tcError error;
            error.SetError(tStrFormat(L"Warning: Unknown entity &%s;", sName.c_str()).c_str());
            m_pErrors->push_back(error);
        }
        ++i;
    }
    m_pGenerator->WriteStr(m_sOutsBuffer.wx_str(), static_cast<unsigned int>(m_sOutsBuffer.length()));
}

// Styles and groups ------------------------------------------------------------
// The frame of one styled element: table, row, cell, paragraph start, outer
// prefix, style start, inner prefix, content, inner suffix, style end, outer
// suffix, paragraph end, cell, row, table end. Style texts are written with
// the force flag, so entities in them expand even with bNoTransforms.

namespace
{
bool tHasTable(const tcStyle* p) { return p->GetTable() || p->GetTableB(); }
bool tHasRow(const tcStyle* p) { return p->GetRow() || p->GetRowB(); }
bool tHasCol(const tcStyle* p) { return p->GetCol() || p->GetColB(); }
}

void tcExportFormatted::WriteStyleText(const std::wstring& sText)
{
    if (!sText.empty())
        Outs(sText.c_str(), static_cast<unsigned int>(sText.size()), true);
}

void tcExportFormatted::StyleBegin(const tcStyle* pStyle, int nDirection)
{
    if (!pStyle || !m_pGenerator)
        return;
    if (tHasTable(pStyle))
        m_pGenerator->TableB(pStyle, 2);
    if (tHasRow(pStyle))
        m_pGenerator->RowB(pStyle, 0);
    if (tHasCol(pStyle))
    {
        const int nColSpan = m_anColSpan.empty() ? 1 : m_anColSpan.back();
        const int nRowSpan = m_anRowSpan.empty() ? 1 : m_anRowSpan.back();
        m_pGenerator->ColB(pStyle, static_cast<unsigned int>(nColSpan), static_cast<unsigned int>(nRowSpan));
    }
    m_pGenerator->ParagraphB(pStyle, nDirection);
    if (!pStyle->sBeforeO.empty())
    {
        m_pGenerator->BeginStyleBeforeO(pStyle, false);
        WriteStyleText(pStyle->sBeforeO);
        m_pGenerator->EndStyleBeforeO(pStyle, false);
    }
    m_pGenerator->BeginStyle(pStyle, false);
    if (!pStyle->sBeforeI.empty())
    {
        m_pGenerator->BeginStyleBeforeI(pStyle, false);
        WriteStyleText(pStyle->sBeforeI);
        m_pGenerator->EndStyleBeforeI(pStyle, false);
    }
}

void tcExportFormatted::StyleEnd(const tcStyle* pStyle)
{
    if (!pStyle || !m_pGenerator)
        return;
    if (!pStyle->sAfterI.empty())
    {
        m_pGenerator->BeginStyleAfterI(pStyle, false);
        WriteStyleText(pStyle->sAfterI);
        m_pGenerator->EndStyleAfterI(pStyle, false);
    }
    // A later paragraph style may have closed this one already; then it
    // gets no paragraph end of its own.
    const bool bInnermost = !m_pGenerator->m_apStyles.empty() && m_pGenerator->m_apStyles.back() == pStyle;
    m_pGenerator->EndStyle(pStyle, false);
    if (!pStyle->sAfterO.empty())
    {
        m_pGenerator->BeginStyleAfterO(pStyle, false);
        WriteStyleText(pStyle->sAfterO);
        m_pGenerator->EndStyleAfterO(pStyle, false);
    }
    if (bInnermost)
        m_pGenerator->ParagraphE(pStyle);
    if (tHasCol(pStyle))
        m_pGenerator->ColE(pStyle);
    if (tHasRow(pStyle))
        m_pGenerator->RowE(pStyle);
    if (tHasTable(pStyle))
        m_pGenerator->TableE(pStyle);
}

void tcExportFormatted::BeginGroup(tcElement* pElement, const tcStyleElement* pStyle)
{
    if (!pStyle)
        return;
    if (!pStyle->bParagraph && m_pGenerator && pElement)
    {
        const int nDirection = pElement->GetDirection();
        if (nDirection == 1)
            m_pGenerator->BeginLTR();
        else if (nDirection == -1)
            m_pGenerator->BeginRTL();
    }
    WriteStyleText(pStyle->sBeforeG);
}

void tcExportFormatted::InGroup(tcElement*, const tcStyleElement* pStyle)
{
    if (pStyle)
        WriteStyleText(pStyle->sBetween);
}

void tcExportFormatted::EndGroup(tcElement* pElement, const tcStyleElement* pStyle)
{
    if (!pStyle)
        return;
    WriteStyleText(pStyle->sAfterG);
    if (!pStyle->bParagraph && m_pGenerator && pElement)
    {
        const int nDirection = pElement->GetDirection();
        if (nDirection == 1)
            m_pGenerator->EndLTR();
        else if (nDirection == -1)
            m_pGenerator->EndRTL();
    }
}

// Element, attribute and entry output: vkExportElements.cpp and
// vkExportAttributes.cpp; cross-reference output: vkExportReferences.cpp.

void tcExportFormatted::WriteEntriesPre() {}
void tcExportFormatted::WriteEntriesPost() {}
