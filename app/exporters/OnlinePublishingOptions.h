// The configuration of online publishing: the user preferences under
// /Exporters/OnlinePublishing, the document's publishing profiles, the
// default search-index replacements and the option record of one run.
#pragma once

#include "io/vkExportOptions.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcProperties;

// tsOnlinePublishingOptions carries one run's configuration from the export
// dialog through the option panel into the run. It owns its texts and
// containers, never the attribute definitions m_aExcludedFields names.
struct tsOnlinePublishingOptions
{
    std::wstring m_sOutputFolder = L"/";
    std::wstring m_sTablePrefix;
    // Fields kept out of the search index (the option panel's unticked
    // fields).
    std::set<tcAttribute*> m_aExcludedFields;
    std::wstring m_sStopWords =
        L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,usually";
    std::map<std::wstring, std::wstring> m_aReplacements;
    std::vector<std::wstring> m_aPrefixes;
    std::vector<std::wstring> m_aSuffixes;
    std::vector<std::wstring> m_aHeadwordRegexSplitters;
    SExportOptions m_ExportOptions;
    // Empty: command files only, nothing is uploaded.
    std::wstring m_sPublishURL;
    // For this run only; never written to settings, properties or log.
    std::wstring m_sPublishPassword;
    // Empty keeps the document's current style set.
    std::wstring m_sStyleSet;
    bool m_bUseCSS = false;
    bool m_bAlwaysOutputClassNames = false;
    uint32_t m_nTitleID = 1;
    uint32_t m_nEntryIDBase = 10000000;
    uint32_t m_nEntryIDMax = 9999999;
    bool m_bOutputDropTables = false;
    bool m_bOutputCreateTables = false;
    std::wstring m_sTableCharset = L"utf8mb4";
    std::wstring m_sTableCollation = L"utf8mb4_general_ci";
    std::wstring m_sCharset = L"utf8mb4";
    bool m_bOutputDeleteEntries = false;
    bool m_bUpdateIndexes = true;
    uint32_t m_nBatchSize = 50000;
    std::wstring m_sEntryIDQuery;
    std::wstring m_sTitleIDQuery;
    std::wstring m_sOverridePathImages;
    std::wstring m_sOverridePathSounds;
    bool m_bAudioTag = true;
    bool m_bAudioTagNoDownload = true;
    bool m_bAudioTagControls = true;
    // Set by the run for a termbase, which always gets the entry list.
    bool m_bTermDocument = false;
    uint32_t m_nMinScorePercent = 0;
    bool m_bGenerateTableList = true;
    bool m_bGenerateTableFullText = true;
    bool m_bGenerateTableReverseIndex = true;
    bool m_bGenerateTableRefs = true;
    bool m_bGenerateTableFieldIndex = true;
    bool m_bOptimizeTables = true;
};

// Declares the 35 preferences of /Exporters/OnlinePublishing in the set
// (the start-up batch calls it in their place).
void InitLocalSettings(tcProperties& options);
void InitLocalSettings(tcProperties* pOptions);

// Declares the document's publishing profiles after a load; nothing for a
// null document. A clear publish password found in a profile is moved into
// the credential store and blanked in the document.
void InitDocumentProperties(tcProperties* pProperties, tcDocument* pDoc);

// The profile count as both readers of NumProfiles take it: negative counts
// as 0, 64 and more lose 64.
int tGetOnlineProfileCount(tcProperties* pProperties);
// "OnlinePublishing/%d".
std::wstring tGetOnlineProfilePath(int nProfile);

// The publish password of a profile: from the credential store, else from a
// clear value still in the document (old documents).
bool tGetOnlineProfilePassword(tcDocument* pDoc, int nProfile, std::wstring& sPassword);
// Keeps it in the credential store; false when no store took it.
bool tSetOnlineProfilePassword(tcDocument* pDoc, int nProfile, const std::wstring& sPassword);

// The 55 default search-index replacements.
void GetDefaultReplacements(std::map<std::wstring, std::wstring>& aMap);
// The same as CSV lines "key,value\n" in map order.
std::wstring DefaultReplacementsString();

// The lines of a multi-line setting: CR, LF and their pairs separate lines;
// empty and repeated lines are dropped.
std::vector<std::wstring> tGetLines(const std::wstring& sText);

// Whether a table prefix, charset or collation name is safe to write into a
// statement unquoted: only letters A-Z, a-z, digits and "_" (empty passes).
bool tIsSafeSQLName(const std::wstring& sName);
