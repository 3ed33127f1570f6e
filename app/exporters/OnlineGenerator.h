// The HTML of the online dictionary: the generator that points entry links
// at the site's entry page and media at the web server, the exporter that
// renders one entry through it, and the test of which entries are
// published.
#pragma once

#include "exporters/OnlinePublishingOptions.h"

#include "export/vkExportFormatted.h"
#include "export/vkHTMLGenerator.h"

#include <cstdint>
#include <map>
#include <string>

class tcDocument;
class tcEntry;
class tcNode;

// COnlineGenerator is the HTML generator without click-to-select links and
// colour markup, whose entry links go to "index.php?qi=<site entry ID>".
class COnlineGenerator : public tcHTMLGenerator
{
public:
    explicit COnlineGenerator(const tsOnlinePublishingOptions& options);
    ~COnlineGenerator() override;

    void BeginHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr, bool bFlag, const wchar_t* sText) override;
    void EndHyperlinkAttr(tcNode* pNode, tcAttribute* pAttr) override;
    void BeginHyperlink(tcEntry* pTarget, bool bUnderline, tcReferences* pRefs) override;
    void EndHyperlink() override;
    void WriteImageFile(const wchar_t* sFile) override;
    void WriteSoundFile(const wchar_t* sFile, const wchar_t* sLabel) override;
    void WriteVideoFile(const wchar_t* sFile) override;

    // The run's node ID to site entry ID map; null uses node IDs. Not owned.
    std::map<uint32_t, int32_t>* m_pEntryIDMap = nullptr;
    std::wstring m_sEntryLinkFormat = L"index.php?qi=%d";
    tsOnlinePublishingOptions m_Options;
};

// COnlineExport renders one entry for the online tables with the base's
// steps unchanged.
class COnlineExport : public tcExportFormatted
{
public:
    COnlineExport() = default;
    ~COnlineExport() override = default;
};

// Whether the entry of the section at nSection is published: not masked by
// the selected style set, not hidden by an exclusion rule, complete unless
// incomplete entries are wanted, and passing the section's filter when the
// filter is used.
bool tIncludeEntryOnline(tcDocument* pDoc, int nSection, tcNode* pEntry, const SExportOptions& options);
