/*
 * Reads an SRX segmentation-rules file into a document by way of the shared native XML importer,
 * and saves it through the SRX writer. The root element is handled here and opens a fixed frame;
 * once the state, dictionary or stop flag shows that the root was met, elements go to m_Native.
 * The closing srx tag, met with nothing left open, ends the parse.
 */
#include "importers/ImportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"

#include <string_view>

CSRXImporter::CSRXImporter()
{
    m_sRootName = u"srx";
    m_sFormatName = L"SRX";
    static const char16_t* const s_asNamespaces[] = {u"http://www.lisa.org/srx", nullptr};
    m_asNamespaces = s_asNamespaces;
    m_Native.m_bUseIDAttribute = false;
    m_Native.m_bImportCDATA = true;
    // Comments, layout and extension elements come back as the file had them.
    m_Native.KeepInterchangeText(g_SRXFormat);
}

void CSRXImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                const tcXMLAttributes& attrs)
{
    // A non-zero state, an existing dictionary or a stop request each mean that the root is behind
    // us, so the element is passed on without another root test.
    if (m_Native.m_nState != 0 || m_Native.m_pDictionary || m_Native.m_bStopParsing)
        return m_Native.startElement(uri, ElementName(uri, localname, qname), qname, attrs);
    if (!AcceptRoot(uri, localname, qname))
        return;
    ElementName(uri, localname, qname);
    StartFrame(L"xml", L"srxdoc", L"srx", nullptr, attrs);
}

void CSRXImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    // With anything still on the stack, or in another state, an srx end tag closes ordinary
    // content.
    if (m_Native.m_nState != 3 || !m_Native.m_Stack.empty() || !localname || std::u16string_view(localname) != u"srx")
        return m_Native.endElement(uri, ElementName(uri, localname, qname), qname);
    // Buffered text is stored while the state still says that content is open.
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
