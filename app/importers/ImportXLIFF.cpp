/*
 * Puts an XLIFF front on the native XML importer held in m_Native. The root tag is checked and
 * StartFrame builds the document around it; later tags pass to m_Native, which reads file elements
 * as entries. The closing xliff tag in state 2 ends the reading, and Save writes back through
 * OutputXLIFF.
 */
#include "importers/ImportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"

#include <string_view>

CXLIFFImporter::CXLIFFImporter()
{
    tDebugContextEnter(L"ImportXLIFF");
    m_sRootName = u"xliff";
    m_sFormatName = L"XLIFF";
    static const char16_t* const s_asNamespaces[] = {u"urn:oasis:names:tc:xliff:document:", nullptr};
    m_asNamespaces = s_asNamespaces;
    m_Native.m_bUseIDAttribute = false;
    m_Native.m_bImportCDATA = true;
    m_Native.KeepInterchangeText(g_XLIFFFormat);
    // Elements of other namespaces beside the file elements stay in place.
    m_Native.m_bOtherEntryTypes = true;
}

CXLIFFImporter::~CXLIFFImporter() { tDebugContextLeave(L"ImportXLIFF"); }

void CXLIFFImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                  const tcXMLAttributes& attrs)
{
    if (m_Native.m_nState != 0 || m_Native.m_pDictionary || m_Native.m_bStopParsing)
        return m_Native.startElement(uri, ElementName(uri, localname, qname), qname, attrs);
    if (!AcceptRoot(uri, localname, qname))
        return;
    // The file elements are the entries, whatever comes first; the root's
    // prefix, if any, is kept for writing back.
    ElementName(uri, localname, qname);
    StartFrame(L"xml", L"xliff", nullptr, L"XLIFF", attrs);
    // Set before the first entry arrives, since the native reader would otherwise take the name of
    // whichever element comes first. The entry type (ID 4) gets the same name, because the reader
    // looks that type up by it.
    m_Native.m_psEntryElement = std::make_unique<std::wstring>(L"file");
    if (tcElement* p = m_pDoc->GetDTD()->GetElementByID(4))
        p->SetName(L"file");
}

void CXLIFFImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    // State 2 lies between entries, where the closing xliff tag is the root's own.
    if (m_Native.m_nState != 2 || !localname || std::u16string_view(localname) != u"xliff")
        return m_Native.endElement(uri, ElementName(uri, localname, qname), qname);
    // Gathered text is stored while the state still stands; after that m_bStopParsing makes the
    // native reader ignore further events.
    m_Native.FlushText();
    m_Native.m_nState = 0;
    m_Native.m_bStopParsing = true;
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
    return tSelectImportFile((tInterchangeFileFilter(g_XLIFFImporterGUID) + kAllFilesFilter).c_str(), sPath);
}

void Init_XLIFFImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_XLIFFImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"XLIFFImporter",
                                  L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]",
                                  &AllocateIO_XLIFFImporter, &SelectDataSource_XLIFFImporter);
}

void Done_XLIFFImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_XLIFFImporterGUID);
}
