#include "importers/ImportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"
#include "model/vkLibInit.h"

CXLIFFImporter::CXLIFFImporter()
{
    tDebugContextEnter(L"ImportXLIFF");
    m_bUseIDAttribute = false;
    m_bImportCDATA = true;
    // XLIFF keeps its text as the parser delivers it; the writer escapes.
    m_bEscapeText = false;
}

CXLIFFImporter::~CXLIFFImporter() { tDebugContextLeave(L"ImportXLIFF"); }

void CXLIFFImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                  const tcXMLAttributes& attrs)
{
    if (!localname || std::u16string(localname) != u"xliff")
        return CXMLImporter::startElement(uri, localname, qname, attrs);
    StartFrame(L"xml", L"xliff", nullptr, L"XLIFF", attrs);
}

void CXLIFFImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    if (!localname || std::u16string(localname) != u"xliff")
        return CXMLImporter::endElement(uri, localname, qname);
    FlushText();
    m_nState = 0;
    m_bStopParsing = true;
}

int CXLIFFImporter::Save(std::vector<tcEntry*>&)
{
    SExportOptions options;
    options.bNotes = true;
    options.bIncompleteMarker = true;
    options.mapLabelSets[0] = tsSectionLabelSets();
    return SaveWith(&OutputXLIFF, options);
}

tcIO* AllocateIO_XLIFFImporter() { return new CXLIFFImporter(); }

bool SelectDataSource_XLIFFImporter(std::wstring& sPath)
{
    tcDebugInfo di("SelectDataSource_XLIFFImporter");
    return tSelectImportFile(L"XLIFF files (*.xlf;*.xliff)|*.xlf;*.xliff|All files (*.*)|*.*", sPath);
}

void Init_XLIFFImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_XLIFFImporterGUID, IOFLAG_OPEN, L"XLIFFImporter",
                                  L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]",
                                  &AllocateIO_XLIFFImporter, &SelectDataSource_XLIFFImporter);
}

void Done_XLIFFImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_XLIFFImporterGUID);
}
