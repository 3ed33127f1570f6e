/*
 * Puts a TMX front on the native XML importer held in m_Native. The parser's events arrive here
 * first: the root tag is checked by AcceptRoot and StartFrame sets up the document around it, and
 * later tags go on to m_Native under the name ElementName gives them. The closing tmx tag ends the
 * reading, and Save writes back through OutputTMX.
 */
#include "importers/ImportInterchange.h"

#include "foundation/vkDebug.h"
#include "io/vkExportInterchange.h"
#include "io/vkExportOptions.h"
#include "io/vkIORegistry.h"

#include <string_view>

CTMXImporter::CTMXImporter()
{
    tcDebugInfo di("CTMXImporter");
    m_sRootName = u"tmx";
    m_sFormatName = L"TMX";
    static const char16_t* const s_asNamespaces[] = {u"http://www.lisa.org/tmx", nullptr};
    m_asNamespaces = s_asNamespaces;
    m_Native.m_bUseIDAttribute = false;
    m_Native.m_bImportCDATA = true;
    m_Native.m_Options.m_sStyleBetween = L"%n%n";
    m_Native.KeepInterchangeText(g_TMXFormat);
}

CTMXImporter::~CTMXImporter() { tcDebugInfo di("~CTMXImporter"); }

void CTMXImporter::startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                                const tcXMLAttributes& attrs)
{
    // The state alone would not do: endElement sets it back to 0, and a tag after the root must
    // not be taken for a new root.
    if (m_Native.m_nState != 0 || m_Native.m_pDictionary || m_Native.m_bStopParsing)
        return m_Native.startElement(uri, ElementName(uri, localname, qname), qname, attrs);
    if (!AcceptRoot(uri, localname, qname))
        return;
    ElementName(uri, localname, qname);
    StartFrame(L"xml", L"tmxdoc", L"tmx", L"TMX", attrs);
}

void CTMXImporter::endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname)
{
    // State 3 with an empty stack is the level directly inside the entry, so a tmx element nested
    // deeper does not end the document.
    if (m_Native.m_nState != 3 || !m_Native.m_Stack.empty() || !localname || std::u16string_view(localname) != u"tmx")
        return m_Native.endElement(uri, ElementName(uri, localname, qname), qname);
    m_Native.FlushText();
    m_Native.m_nState = 0;
    m_Native.m_bStopParsing = true;
}

int CTMXImporter::Save(std::vector<tcEntry*>&)
{
    tcDebugInfo di("Save");
    SExportOptions options;
    return SaveWith(&OutputTMX, options);
}

tcIO* AllocateIO_TMXImporter()
{
    tcDebugInfo di("AllocateIO_TMXImporter");
    return new CTMXImporter();
}

bool SelectDataSource_TMXImporter(std::wstring& sPath)
{
    return tSelectImportFile((tInterchangeFileFilter(g_TMXImporterGUID) + kAllFilesFilter).c_str(), sPath);
}

void Init_TMXImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->RegisterIO(g_TMXImporterGUID, IOFLAG_OPEN | IOFLAG_SAVEAS | IOFLAG_SAVE, L"TMXImporter",
                                  L"TMX (Translation Memory eXchange) in TMX mode [beta]", &AllocateIO_TMXImporter,
                                  &SelectDataSource_TMXImporter);
}

void Done_TMXImporter()
{
    if (g_pIORegistry)
        g_pIORegistry->Unregister(g_TMXImporterGUID);
}
