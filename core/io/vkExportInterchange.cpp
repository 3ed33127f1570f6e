#include "io/vkExportInterchange.h"

#include "foundation/vkDebug.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include "model/vkElement.h"

#include <cwchar>

namespace
{
// Elements of the formats whose content models allow text (TMX 1.4 DTD,
// XLIFF 1.2 schema, SRX 2.0).
const wchar_t* const kTMXMixed[] = {L"seg", L"bpt", L"ept", L"it", L"ph", L"ut", L"sub", L"hi", L"note", L"prop",
                                    nullptr};
const wchar_t* const kXLIFFMixed[] = {L"source", L"target", L"seg-source", L"mrk",  L"g",    L"sub",  L"bpt",
                                      L"ept",    L"ph",     L"it",         L"note", L"context", L"prop", nullptr};
const wchar_t* const kSRXMixed[] = {L"beforebreak", L"afterbreak", nullptr};
}

const tsInterchangeFormat g_TMXFormat = {L"ExportTMX", "<!-- Kelvora - TMX version 1.00 -->", true, kTMXMixed};
const tsInterchangeFormat g_XLIFFFormat = {L"ExportXLIFF", "<!-- Kelvora - XLIFF version 1.00 -->", false,
                                           kXLIFFMixed};
const tsInterchangeFormat g_SRXFormat = {L"ExportSRX", "<!-- Kelvora - SRX version 1.00 -->", true, kSRXMixed};

namespace
{
const wchar_t kEntryTypeSuffix[] = L" (beside entries)";
}

std::wstring tInterchangeEntryTypeName(const std::wstring& sElement) { return sElement + kEntryTypeSuffix; }

std::wstring tInterchangeFileName(const std::wstring& sTypeName)
{
    const size_t n = std::wcslen(kEntryTypeSuffix);
    if (sTypeName.size() > n && sTypeName.compare(sTypeName.size() - n, n, kEntryTypeSuffix) == 0)
        return sTypeName.substr(0, sTypeName.size() - n);
    return sTypeName;
}

bool tIsInterchangeMixedElement(const tsInterchangeFormat& format, const wchar_t* sName)
{
    if (!sName || !format.asMixedElements)
        return false;
    if (const wchar_t* pColon = std::wcsrchr(sName, L':'))
        sName = pColon + 1;
    for (const wchar_t* const* p = format.asMixedElements; *p; ++p)
        if (std::wcscmp(*p, sName) == 0)
            return true;
    return false;
}

tcExportInterchange::tcExportInterchange(const tsInterchangeFormat& format) : m_Format(format)
{
    tDebugContextEnter(m_Format.sContext);
}

tcExportInterchange::~tcExportInterchange() { tDebugContextLeave(m_Format.sContext); }

void tcExportInterchange::WriteAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    if (pNode && pAttr && !IsProgramAttribute(pNode, pAttr))
        tcExportXML::WriteAttribute(pNode, pAttr);
}

bool tcExportInterchange::WritesContentAsIs(tcNode* pNode, const tcElement* pElement) const
{
    if (pElement && tIsInterchangeMixedElement(m_Format, pElement->GetName()))
        return true;
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && (pChild->GetClassType() == NODE_TEXTNODE || pChild->GetClassType() == NODE_CDATA))
            return true;
    return false;
}

std::wstring tcExportInterchange::FileElementName(const tcElement* pElement) const
{
    return tInterchangeFileName(tcExportXML::FileElementName(pElement));
}

int tcExportInterchange::WriteXMLHeader(const wchar_t*)
{
    WriteInterchangeHeader(m_Format.sHeaderComment);
    return 0;
}

void tcExportInterchange::WriteXMLDTD() {}

void tcExportInterchange::WriteXMLDoc() { WriteNode(m_pDoc->GetDocumentRoot()); }

void tcExportInterchange::WriteNode(tcNode* pNode)
{
    if (!pNode)
        return;
    const unsigned nID = pNode->GetElementTypeID();
    if (nID == 1 || (nID == 2 && m_Format.bUnwrapSections))
    {
        const tcNodeChildren aChildren = pNode->GetChildren();
        for (size_t i = 0; i < aChildren.size(); ++i)
        {
            if (nID == 1)
                m_nSection = static_cast<unsigned>(i);
            WriteNode(aChildren[i]);
        }
        return;
    }
    tcExportXML::WriteNode(pNode, false);
}

namespace
{
int Output(tcExportInterchange& writer, tcDocument* pDoc, const wchar_t* sPath, const SExportOptions& options,
           tsXMLExportOptions* pXMLOptions)
{
    tsXMLExportOptions none;
    tsXMLExportOptions* p = pXMLOptions ? pXMLOptions : &none;
    p->bCrossReferencesAsText = true;
    p->bListAttributesAsText = true;
    p->bExportEmptyAttributes = true;
    p->bXSLStylesheet = false;
    p->bUseHiddenCharactersForPCDATA = false;
    SExportOptions copy = options;
    copy.bNoIdExport = true;
    return writer.WriteXML(pDoc, sPath, copy, p);
}
}

int OutputTMX(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions)
{
    tcExportTMX writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}

int OutputXLIFF(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
                tsXMLExportOptions* pXMLOptions)
{
    tcExportXLIFF writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}

int OutputSRX(tcDocument* pDoc, tcDictionary&, const wchar_t* sPath, const SExportOptions& options,
              tsXMLExportOptions* pXMLOptions)
{
    tcExportSRX writer;
    return Output(writer, pDoc, sPath, options, pXMLOptions);
}
