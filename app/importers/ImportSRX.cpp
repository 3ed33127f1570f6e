#include "importers/ImportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"

CSRXImporter::CSRXImporter()
{
    m_sRootName = u"srx";
    m_Native.m_bUseIDAttribute = false;
    m_Native.m_bImportCDATA = true;
}

void CSRXImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                const tcXMLAttributes& attrs)
{
    if (!localname || std::u16string(localname) != u"srx")
        return m_Native.startElement(uri, localname, qname, attrs);
    StartFrame(L"xml", L"srxdoc", L"srx", nullptr, attrs);
}

void CSRXImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    if (!localname || std::u16string(localname) != u"srx")
        return m_Native.endElement(uri, localname, qname);
    m_Native.FlushText();
    m_Native.m_nState = 0;
    m_Native.m_bStopParsing = true;
}

int CSRXImporter::Save(std::vector<tcEntry*>&)
{
    SExportOptions options;
    return SaveWith(&OutputSRX, options);
}

tcIO* AllocateIO_SRXImporter() { return new CSRXImporter(); }

bool SelectDataSource_SRXImporter(std::wstring& sPath)
{
    return tSelectImportFile((tInterchangeFileFilter(g_SRXImporterGUID) + kAllFilesFilter).c_str(), sPath);
}

void Init_SRXImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_SRXImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"SRXImporter",
                                  L"SRX (Segmentation Rules eXchange)", &AllocateIO_SRXImporter,
                                  &SelectDataSource_SRXImporter);
}

void Done_SRXImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_SRXImporterGUID);
}
