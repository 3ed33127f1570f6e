/*
 * Declares the settings of online publishing, keeps its profile passwords and parses its setting
 * texts. InitLocalSettings declares the application's preferences and InitDocumentProperties the
 * numbered profiles of a loaded document; both take the replacement default from
 * DefaultReplacementsString, so the two agree. Profile properties are found through
 * tGetOnlineProfilePath, with numbers starting at 1. Passwords go to the credential store under a
 * name built from profile number and document path, and a look-up turns to the document's own
 * property when the store gives nothing.
 */
#include "exporters/OnlinePublishingOptions.h"

#include "foundation/vkCSV.h"
#include "foundation/vkCredentialStore.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "settings/vkAppProperties.h"
#include "foundation/vkProperties.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "commands/vkStartupSettings.h"
#include "settings/vkExportersKeys.h"

#include <wx/string.h>

#include <cstdlib>

namespace
{
const wchar_t* const kOnlinePath = L"/Exporters/OnlinePublishing";

bool tIsOnlinePublishingKey(const tsSettingKey& key)
{
    const std::wstring sPath = key.m_sPath;
    // Only the start is compared, so sub-paths such as /Exporters/OnlinePublishing/IndexGen match
    // too; a shorter path simply fails.
    return sPath.compare(0, wcslen(kOnlinePath), kOnlinePath) == 0;
}

const wchar_t* tPreferenceHelp(const tsSettingKey& key)
{
    return key.m_sHelp ? key.m_sHelp : L"";
}

// The credential-store name of a profile's password: the document's path
// and the profile number, so two documents never share one.
std::wstring tProfileSecretPath(tcDocument* pDoc, int nProfile)
{
    // Reading and writing both build the name here. A changed format would put passwords already
    // stored out of reach.
    return L"/OnlinePublishing/" + std::to_wstring(nProfile) + L"/" + (pDoc ? pDoc->GetDocumentPath() : std::wstring());
}

const wchar_t* const kPasswordKey = L"PublishURLPassword";
}

void InitLocalSettings(tcProperties& options)
{
    const std::wstring sReplacements = DefaultReplacementsString();
    std::wstring sOutputFolder = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(sOutputFolder, L"_wqOnlinePublishExport_");
    for (const tsSettingKey* pKey : g_apSettingsStartupBatch)
    {
        if (!tIsOnlinePublishingKey(*pKey))
            continue;
        // Keys are recognised by address, not by path, so the batch must point at these very
        // objects.
        if (pKey == &SK_Exporters_OnlinePublishing_IndexGen_Replacements)
            tDeclareSetting(options, *pKey, sReplacements.c_str());
        else if (pKey == &SK_Exporters_OnlinePublishing_OutputFolder)
            tDeclareSetting(options, *pKey, sOutputFolder.c_str());
        else
            tDeclareSetting(options, *pKey);
    }
}

void InitLocalSettings(tcProperties* pOptions)
{
    if (pOptions)
        InitLocalSettings(*pOptions);
}

// Text that does not start with a number counts as 0, as wcstol returns 0 for it. A stored 67
// gives 3 and 64 gives 0; the subtraction happens once, so 130 gives 66.
int tGetOnlineProfileCount(tcProperties* pProperties)
{
    if (!pProperties)
        return 0;
    const wxString sValue = pProperties->GetValue(L"OnlinePublishing", L"NumProfiles", wxString(L"0"));
    long n = std::wcstol(sValue.wc_str(), nullptr, 10);
    if (n < 0)
        n = 0;
    // Older documents stored the count with 64 added.
    if (n >= 64)
        n -= 64;
    return static_cast<int>(n);
}

std::wstring tGetOnlineProfilePath(int nProfile)
{
    return L"OnlinePublishing/" + std::to_wstring(nProfile);
}

void InitDocumentProperties(tcProperties* pProperties, tcDocument* pDoc)
{
    if (!pDoc || !pProperties)
        return;
    pProperties->AddProperty(tTYPE_INTEGER, L"OnlinePublishing", L"NumProfiles", wxString(L"0"),
                             wxString(L"Number of online publishing export profiles (these could each correspond to "
                                      L"e.g. different stylesets if you have 'multiple dictionaries in one "
                                      L"database'). Default is 0."));
    int nCount = tGetOnlineProfileCount(pProperties);
    if (nCount == 0)
    {
        // A count of 0 beside an existing profile 1 is raised to 1, so that profile is not passed
        // over. Only number 1 is looked for; without it nothing further is declared.
        if (!pProperties->PathExists(L"OnlinePublishing/1"))
            return;
        pProperties->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
        nCount = 1;
    }
    tcDictionary* pRoot = pDoc->GetDictionary();
    const int nSections = pRoot ? pRoot->GetNumSections() : 0;
    // The default follows the section count: three sections give ON, two give OFF, and a missing
    // dictionary counts as 0 sections. ExportSections reads this setting.
    pProperties->AddProperty(
        tTYPE_BOOL, L"OnlinePublishing", L"AutoIncrementTitleIDForEachSection", wxString(nSections > 2 ? L"ON" : L"OFF"),
        wxString(L"If ON, the online exporter automatically increments the title ID on each next section for "
                 L"multi-section documents (the default, OFF, indicates to use the same title ID for all sections). "
                 L"(If you have a TitleIDQuery specified then this setting should have no effect.)"));

    const std::wstring sReplacements = DefaultReplacementsString();
    for (int p = 1; p <= nCount; ++p)
    {
        const std::wstring sPath = tGetOnlineProfilePath(p);
        auto add = [&](teVarType eType, const std::wstring& sP, const wchar_t* sKey, const std::wstring& sDefault,
                       const wchar_t* sHelp, teMetatype eMeta = tMETATYPE_UNSPECIFIED)
        { pProperties->AddProperty(eType, sP, sKey, wxString(sDefault), wxString(sHelp), eMeta); };
        add(tTYPE_STRING, sPath, L"StyleSet", L"",
            L"[Optional] Set of styles to associate with this profile. This assists in exporting multiple "
            L"dictionaries from one database, as well as helps ensure you export the correct styleset when "
            L"publishing. If not entered, then exports using the currently selected styleset.");
        add(tTYPE_STRING, sPath, L"TablePrefix", L"", L"Database table name prefix");
        add(tTYPE_STRING, sPath, L"StopWords", L"",
            L"Stop-word list, separated by commas (e.g. prevent common words like 'the' from being fully indexed), "
            L"e.g. 0,1,2,3,4,5,6,7,8,9,a,the,an,and,is,are,which");
        add(tTYPE_STRING, sPath, L"PublishURL", L"",
            L"Address (URL) of script to 'receive', accept and handle instant-publish data");
        add(tTYPE_STRING, sPath, kPasswordKey, L"", L"Password for instant-publish access", tMETATYPE_PASSWORD);
        add(tTYPE_INTEGER, sPath, L"EntryIDBase", L"0",
            L"First 'base' remapped entry ID to use (original entry IDs are remapped during export)");
        add(tTYPE_INTEGER, sPath, L"TitleID", L"1", L"Title ID (or base title ID)");
        add(tTYPE_STRING, sPath, L"EntryIDQuery", L"", tPreferenceHelp(SK_Exporters_OnlinePublishing_EntryIDQuery));
        add(tTYPE_STRING, sPath, L"TitleIDQuery", L"", tPreferenceHelp(SK_Exporters_OnlinePublishing_TitleIDQuery));
        add(tTYPE_STRING, sPath, L"OverridePathImages", L"",
            tPreferenceHelp(SK_Exporters_OnlinePublishing_OverridePathImages));
        const std::wstring sIndexGen = sPath + L"/IndexGen";
        add(tTYPE_STRING, sIndexGen, L"HeadwordRegexSplitters", L"",
            tPreferenceHelp(SK_Exporters_OnlinePublishing_IndexGen_HeadwordRegexSplitters));
        add(tTYPE_STRING, sIndexGen, L"Prefixes", L"", tPreferenceHelp(SK_Exporters_OnlinePublishing_IndexGen_Prefixes));
        add(tTYPE_STRING, sIndexGen, L"Suffixes", L"!\r?",
            tPreferenceHelp(SK_Exporters_OnlinePublishing_IndexGen_Suffixes));
        add(tTYPE_STRING, sIndexGen, L"Replacements", sReplacements,
            tPreferenceHelp(SK_Exporters_OnlinePublishing_IndexGen_Replacements));

        // A clear password of an older document goes into the credential
        // store; it stays in the document only when no store took it.
        const std::wstring sClear = pProperties->GetStringS(sPath.c_str(), kPasswordKey, L"");
        if (!sClear.empty())
        {
            if (tSetOnlineProfilePassword(pDoc, p, sClear))
            {
                // Reached only after the store has accepted the password; blanking it earlier
                // would lose it on a refusal. The next load finds an empty value and does not
                // repeat the move.
                pProperties->SetStringW(sPath, kPasswordKey, L"");
                vkLog(L"Online publishing profile %d: publish password moved into the credential store", p);
            }
            else
                vkLog(L"Online publishing profile %d: no credential store, publish password left in the document", p);
        }
    }
}

bool tGetOnlineProfilePassword(tcDocument* pDoc, int nProfile, std::wstring& sPassword)
{
    // Emptied first, so that a null document cannot leave an earlier password in the caller's
    // string.
    sPassword.clear();
    if (!pDoc)
        return false;
    // A stored but empty password counts as none and leads on to the document's value.
    if (tCredentialStoreGet(tProfileSecretPath(pDoc, nProfile), kPasswordKey, sPassword) && !sPassword.empty())
        return true;
    if (tcProperties* pProperties = pDoc->GetProperties())
        sPassword = pProperties->GetStringS(tGetOnlineProfilePath(nProfile).c_str(), kPasswordKey, L"");
    return !sPassword.empty();
}

bool tSetOnlineProfilePassword(tcDocument* pDoc, int nProfile, const std::wstring& sPassword)
{
    // A null document gives false without reaching the store. InitDocumentProperties takes false
    // as the sign to keep the clear value.
    return pDoc && tCredentialStoreSet(tProfileSecretPath(pDoc, nProfile), kPasswordKey, sPassword);
}

// Adds to the map without clearing it; keys named in the groups are overwritten, others stay.
void GetDefaultReplacements(std::map<std::wstring, std::wstring>& aMap)
{
    static const struct
    {
        const wchar_t* sTo;
        const wchar_t* sFrom;
    } kGroups[] = {
        {L"a", L"\u00C0\u00C1\u00C2\u00C4\u00E0\u00E1\u00E2\u00E4\u0101\u01CE"},
        {L"e", L"\u00C8\u00C9\u00CA\u00CB\u00E8\u00E9\u00EA\u00EB\u0113\u011B"},
        {L"i", L"\u00CC\u00CD\u00CE\u00CF\u00EC\u00ED\u00EE\u00EF\u012B\u01D0"},
        {L"o", L"\u00D2\u00D3\u00D4\u00D6\u00F2\u00F3\u00F4\u00F6\u014D\u01D2"},
        {L"u", L"\u00D9\u00DA\u00DB\u00DC\u00F9\u00FA\u00FB\u00FC\u016B\u01D4"},
        {L"s", L"\u0160\u0161"},
        {L"", L"'.\u2019"},
    };
    // Each character of sFrom becomes a key of its own: U+00C4 and U+00E4 both map to "a", and the
    // last group maps to an empty text. A character that needs two wchar_t units would be split
    // here, so the groups must not contain one.
    for (const auto& group : kGroups)
        for (const wchar_t* p = group.sFrom; *p; ++p)
            aMap[std::wstring(1, *p)] = group.sTo;
}

std::wstring DefaultReplacementsString()
{
    std::map<std::wstring, std::wstring> aMap;
    GetDefaultReplacements(aMap);
    std::wstring s;
    // The map sorts by character code, the apostrophe (0x27) before the full stop (0x2E), so the
    // text comes out the same each time. Both halves are escaped because a comma or quote may
    // occur in them.
    for (const auto& [sKey, sValue] : aMap)
    {
        s += tEscapeCSVString(wxString(sKey)).ToStdWstring();
        s += L',';
        s += tEscapeCSVString(wxString(sValue)).ToStdWstring();
        s += L'\n';
    }
    return s;
}

std::vector<std::wstring> tGetLines(const std::wstring& sText)
{
    std::vector<std::wstring> aLines;
    std::set<std::wstring> aSeen;
    size_t nStart = 0;
    const size_t n = sText.size();
    // Runs one step past the last character, so the end of the text closes the last line as a
    // separator would. For "a\r\nb\na" the pieces are "a", an empty one between CR and LF, "b" and
    // "a" again; the result is "a", "b".
    for (size_t i = 0; i <= n; ++i)
    {
        if (i < n && sText[i] != L'\r' && sText[i] != L'\n')
            continue;
        std::wstring sLine = sText.substr(nStart, i - nStart);
        // insert copies the line before the move empties it. The set only detects repeats; the
        // vector keeps the order of first appearance.
        if (!sLine.empty() && aSeen.insert(sLine).second)
            aLines.push_back(std::move(sLine));
        nStart = i + 1;
    }
    return aLines;
}

bool tIsSafeSQLName(const std::wstring& sName)
{
    // Explicit ranges keep the answer independent of the locale: U+00E9, a space or a backquote
    // fails.
    for (wchar_t c : sName)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}
