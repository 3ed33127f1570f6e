#include "io/vkExportInterchange.h"

#include "foundation/vkDebug.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

const tsInterchangeFormat g_TMXFormat = {L"ExportTMX", "<!-- Kelvora - TMX version 1.00 -->", true};
const tsInterchangeFormat g_XLIFFFormat = {L"ExportXLIFF", "<!-- Kelvora - XLIFF version 1.00 -->", false};
const tsInterchangeFormat g_SRXFormat = {L"ExportSRX", "<!-- Kelvora - SRX version 1.00 -->", true};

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
        const std::vector<tcNode*>& aChildren = pNode->GetChildren();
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
