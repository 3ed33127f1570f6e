#include "shell/vkRegistrations.h"

#include "export/vkExportFormatted.h"
#include "export/vkExportHTML.h"
#include "export/vkExportLists.h"
#include "export/vkExportRTF.h"
#include "export/vkExportText.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTermExport.h"
#include "database/vkODBC.h"
#include "dbcache/vkCached.h"
#include "exporters/ExportXMLFormatted.h"
#include "exporters/ExporterCSV.h"
#include "exporters/OnlineExportOptions.h"
#include "exporters/RawXMLExporter.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "importers/ImportCSV.h"
#include "importers/ImportXML.h"
#include "importers/ImportInterchange.h"
#include "importers/ImportTBX.h"
#include "importers/ImporterCEDICT.h"
#include "io/vkIORegistry.h"
#include "io/vkImporterXMLLineByLine.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkSectionKeys.h"
#include "services/vkServiceHooks.h"
#include "options/vkSortMethods.h"
#include "preview/vkSectionPreview.h"
#include "server/vkClientSelect.h"
#include "services/vkDatabaseIOTypes.h"

#include <string>

namespace
{
// Fixed per build; nothing stores them.
#define QUARN_APP_GUID(last) {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30, last}}
const _tGUID g_ExportCSVGUID = QUARN_APP_GUID(0x04);
const _tGUID g_HTMLGUID = QUARN_APP_GUID(0x0D);
const _tGUID g_RTFGUID = QUARN_APP_GUID(0x0E);
const _tGUID g_XMLGUID = QUARN_APP_GUID(0x0F);
const _tGUID g_XMLFGUID = QUARN_APP_GUID(0x10);
const _tGUID g_XMLTreeGUID = QUARN_APP_GUID(0x11);
const _tGUID g_XMLTreeEntryGUID = QUARN_APP_GUID(0x12);
const _tGUID g_XMLTreeFileGUID = QUARN_APP_GUID(0x13);
const _tGUID g_TextGUID = QUARN_APP_GUID(0x15);
const _tGUID g_HeadwordsGUID = QUARN_APP_GUID(0x16);
const _tGUID g_IndexGUID = QUARN_APP_GUID(0x17);
const _tGUID g_ClientGUID = QUARN_APP_GUID(0x18);
#undef QUARN_APP_GUID

// The registry takes an int result; the text export answers done or not.
int tExportTextProc(tcDocument* pDoc, const SExportOptions& options, void* pData)
{
    return Export_Text(pDoc, options, pData) ? 1 : 0;
}

// Shut-down order: the rows by number. The three raw-XML rows go in table
// order, everything else backwards.
const int g_anUnregisterOrder[] = {26, 25, 24, 23, 22, 21, 20, 17, 18, 19, 16, 15, 14, 13,
                                   12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
}

// Rows 11 ("TBXImpIATE") and 10 share the TBX importer's registration.
const tsIORegistration g_aIORegistrations[] = {
    {&g_KelvoniFileGUID, 2071, L"wqdict", L"DATASOURCE_KELVONITERMFILE", true, &tAllocateKelvoniFile, nullptr, nullptr,
     nullptr, nullptr},
    // The database sources and the CSV exporter come with their subsystems.
    {&g_ODBCGUID, 287, L"odbc", L"DATASOURCE_ODBC", true, &tAllocateIO_ODBC, nullptr, &tSelectDatasource_ODBC, nullptr,
     nullptr},
    {&g_CachedGUID, 273, L"cached", L"DATASOURCE_ODBC_WITH_CACHE", true, &tAllocateIO_Cached, nullptr,
     &tSelectDatasource_Cached, nullptr, nullptr},
    {&g_ExportCSVGUID, 8, L"exportcsv", L"DATASOURCE_EXPORT_CSV", true, &tAllocExporterCSV, nullptr,
     &tSelectCSVExportFile, nullptr, nullptr},
    // The importers register themselves through their Init_ functions once
    // they are built.
    {&g_XMLImporterGUID, 96, L"XMLImporter", L"DATASOURCE_XML", true, nullptr, nullptr, nullptr, &Init_XMLImporter,
     &Done_XMLImporter},
    {&g_XMLLineByLineGUID, 96, L"xmllinebyline", L"XML 'Line by Line'", false, nullptr, nullptr, nullptr,
     &Init_XMLLineByLine, &Done_XMLLineByLine},
    {&g_GenericXMLGUID, 96, L"xmlgeneric", L"Generic XML-mode XML importer [beta]", false, nullptr, nullptr, nullptr,
     &Init_GenericXMLImporter, &Done_GenericXMLImporter},
    {&g_XLIFFImporterGUID, 21, L"XLIFFImporter", L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]",
     false, nullptr, nullptr, nullptr, &Init_XLIFFImporter, &Done_XLIFFImporter},
    {&g_TMXImporterGUID, 21, L"TMXImporter", L"TMX (Translation Memory eXchange) in TMX mode [beta]", false, nullptr,
     nullptr, nullptr, &Init_TMXImporter, &Done_TMXImporter},
    {&g_TBXImporterGUID, 117, L"TBXImporter", L"TBX (TermBase eXchange)", false, nullptr, nullptr, nullptr,
     &Init_TBXImporter, &Done_TBXImporter},
    {&g_TBXImporterIATEGUID, 113, L"TBXImpIATE", L"IATE TBX (TermBase eXchange)", false, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {&g_CSVImporterGUID, 2208, L"csv", L"DATASOURCE_CSV", true, &AllocateIO_CSVImporter, nullptr,
     &SelectDataSource_CSVImporter, &Init_CSVImporter, nullptr},
    {&g_HTMLGUID, 520, L"html", L"DATASOURCE_HTML", true, nullptr, &Export_HTML, nullptr, nullptr, nullptr},
    {&g_RTFGUID, 520, L"rtf", L"DATASOURCE_RTF", true, nullptr, &Export_RTF, nullptr, nullptr, nullptr},
    {&g_XMLGUID, 8, L"xml", L"DATASOURCE_XML", true, nullptr, &Export_XML, nullptr, nullptr, nullptr},
    {&g_XMLFGUID, 520, L"exportxmlf", L"DATASOURCE_EXPORT_XMLF", true, nullptr, &Export_XMLF, nullptr, nullptr,
     nullptr},
    {&g_XMLTreeGUID, 8, L"xml_tree", L"XML (tree / raw)", false, nullptr, &tExport_RawXML, nullptr, nullptr, nullptr},
    {&g_XMLTreeEntryGUID, 1024, L"xml_tree_entry", L"XML (tree / raw)", false, nullptr, &tExport_RawXMLEntry, nullptr,
     nullptr, nullptr},
    {&g_XMLTreeFileGUID, 8, L"xml_tree_file", L"XML (tree / raw) as one file", false, nullptr,
     &tExport_RawXMLAsOneFile, nullptr, nullptr, nullptr},
    // The online publisher registers itself (and declares its sender key).
    {nullptr, 520, L"online", L"Vantor Online Publishing [Advanced]", false, nullptr, nullptr, nullptr,
     &tRegisterOnlinePublishingExporter, &tUnregisterOnlinePublishingExporter},
    {&g_TextGUID, 520, L"text", L"DATASOURCE_TEXT", true, nullptr, &tExportTextProc, nullptr, nullptr, nullptr},
    {&g_HeadwordsGUID, 8, L"hw", L"DATASOURCE_EXPORT_HEADWORDS", true, nullptr, &Export_LemmaSigns, nullptr, nullptr,
     nullptr},
    {&g_IndexGUID, 8, L"hw", L"Index (Entry List with sort-by if applied)", false, nullptr, &Export_Index, nullptr,
     nullptr, nullptr},
    {&g_ClientGUID, 279, L"wqclient", L"Open document by connecting to daDoravi", false, &tAllocateClientIO, nullptr,
     &tSelectDatasource_WQClient, nullptr, nullptr},
    {&g_CEDICTImporterGUID, 96, L"cedict", L"CEDICT Chinese - English Dictionary Format", false, nullptr, nullptr,
     nullptr, &Init_CEDICTImporter, &Done_CEDICTImporter},
    {&g_SRXImporterGUID, 21, L"SRXImporter", L"SRX (Segmentation Rules eXchange)", false, nullptr, nullptr, nullptr,
     &Init_SRXImporter, &Done_SRXImporter},
};
const size_t g_nIORegistrations = sizeof(g_aIORegistrations) / sizeof(g_aIORegistrations[0]);
static_assert(sizeof(g_aIORegistrations) / sizeof(g_aIORegistrations[0]) == 26, "one row per registered kind");

bool tIsIORegistrationBuilt(const tsIORegistration& row)
{
    return row.pInit || (row.pGUID && (row.pAllocateProc || row.pExportProc));
}

tcExportFormatted* tCreateDefaultFormattedExporter() { return new tcExportFormatted(); }

tcExportFormatted* tCreateTermExporter() { return new tcTermExport(); }

tcExportFormatted* tCreateTermbaseExporter()
{
    tcTermbaseExport* p = new tcTermbaseExport();
    tcOptions* pOptions = tGetOptions();
    p->SetSynonymsAsXRefs(pOptions->GetBool(SK_TermDisplay_SynonymsAsXRefs.m_sPath,
                                            SK_TermDisplay_SynonymsAsXRefs.m_sKey, true));
    p->SetReferenceArrowString(pOptions
                                   ->GetString(SK_TermDisplay_ReferenceArrowString.m_sPath,
                                               SK_TermDisplay_ReferenceArrowString.m_sKey, L" \u2192 ")
                                   .ToStdWstring());
    return p;
}

void tRegisterIOTypes()
{
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default formatted exporter",
                                                          &tCreateDefaultFormattedExporter);
    g_FormattedExporterRegistry.RegisterFormattedExporter(1, L"Terminology multiple-columns exporter",
                                                          &tCreateTermExporter);
    g_FormattedExporterRegistry.RegisterFormattedExporter(2, L"Terminology termbase exporter",
                                                          &tCreateTermbaseExporter);
    // The preview's XML tree view is the raw export of the one entry.
    tServiceHooks().fXMLTreeView = &tGenerateEntryXMLViewTreeForPreview;
    if (!g_pIORegistry)
        return;
    for (size_t i = 0; i < g_nIORegistrations; ++i)
    {
        const tsIORegistration& row = g_aIORegistrations[i];
        if (!tIsIORegistrationBuilt(row))
            continue;
        if (row.pInit)
        {
            row.pInit();
            continue;
        }
        const std::wstring sTagKey = row.sName;
        const wchar_t* sName = row.sName;
        std::wstring sNameText;
        if (row.bNameIsKey)
        {
            const std::string sKey(sTagKey.begin(), sTagKey.end());
            sNameText = g_LocEngine.FindTranslation(sKey.c_str());
            sName = sNameText.c_str();
        }
        if (row.pAllocateProc)
            g_pIORegistry->RegisterIO(*row.pGUID, row.nFlags, row.sTag, sName, row.pAllocateProc, row.pSelectProc);
        else
            g_pIORegistry->RegisterExporter(*row.pGUID, row.nFlags, row.sTag, sName, row.pExportProc,
                                            row.pSelectProc);
    }
}

void tUnregisterIOTypes()
{
    if (g_pIORegistry)
    {
        for (int nRow : g_anUnregisterOrder)
        {
            const tsIORegistration& row = g_aIORegistrations[nRow - 1];
            if (!tIsIORegistrationBuilt(row))
                continue;
            if (row.pDone)
                row.pDone();
            else
                g_pIORegistry->Unregister(*row.pGUID);
        }
    }
    g_FormattedExporterRegistry.UnregisterAll();
}

void Register_SortPlugins()
{
    tcDebugInfo di("Register_SortPlugins");
    vkLog(L"Register_SortPlugins");
    tRegisterWelshSort();
    tRegisterLuaSort();
}

void Unregister_SortPlugins()
{
    tcDebugInfo di("Unregister_SortPlugins");
    vkLog(L"Unregister_SortPlugins");
    tUnregisterLuaSort();
    tUnregisterWelshSort();
}
