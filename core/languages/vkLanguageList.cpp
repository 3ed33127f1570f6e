/*
 * Parses the registry text file once, in the constructor, into a map from name to subtag and a
 * vector of subtag and name pairs. Load collects one record at a time and stores it when the "%%"
 * separator arrives. The two lookups then only read these containers, the map for names and the
 * vector for codes.
 */
#include "languages/vkLanguageList.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "foundation/vkTextFile.h"
#include "languages/vkLanguageDatabase.h"

#include <wx/string.h>

#include <cstdio>

namespace
{
// The record types of this reader and their labels, in the order tried.
// Only the language records' Subtag and Description are kept.
struct tsListType
{
    const wchar_t* sTypeLine;
    const wchar_t* asLabels[8];
};

// The position of a row is its record type, so the language row must stay at index kLanguage, with
// the subtag and description labels first. Each label list must end in nullptr, which stops the
// scan in Load; the language row already fills all eight slots.
const tsListType g_aTypes[] = {
    {L"Type: language",
     {L"Subtag: ", L"Description: ", L"Added: ", L"Suppress-Script: ", L"Preferred-Value: ", L"Deprecated: ",
      L"Comments: ", nullptr}},
    {L"Type: script", {L"Subtag: ", L"Description: ", L"Added: ", nullptr}},
    {L"Type: region",
     {L"Subtag: ", L"Description: ", L"Added: ", L"Preferred-Value: ", L"Deprecated: ", L"Comments: ", nullptr}},
    {L"Type: variant", {L"Subtag: ", L"Description: ", L"Added: ", L"Prefix: ", L"Comments: ", nullptr}},
    {L"Type: grandfathered",
     {L"Tag: ", L"Description: ", L"Added: ", L"Preferred-Value: ", L"Deprecated: ", L"Comments: ", nullptr}},
    {L"Type: redundant", {L"Tag: ", L"Description: ", L"Added: ", nullptr}},
};
const int kNoRecord = -1;
const int kLanguage = 0;
}

tcLanguageList::tcLanguageList()
{
    // g_sDataPath must be set before an object is made, since the path is built here and not read
    // again.
    Load(tPathCombine(g_sDataPath, L"language-subtag-registry.txt").ToStdWstring());
}

tcLanguageList::~tcLanguageList() {}

void tcLanguageList::Load(const std::wstring& sPath)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, static_cast<teEncoding>(g_nEncoding));
    // Without the file both containers stay empty: GetLanguageCode then returns its argument and
    // GetLanguageFromCode an empty string.
    if (!pFile)
        return;
    tcTextFileLineReader reader(pFile, nKind, static_cast<teEncoding>(g_nEncoding));
    wchar_t aBuf[2048];
    reader.ReadLineIntoBuf(aBuf, 2048);  // the file-date line
    int nType = kNoRecord;
    std::wstring sSubtag;
    std::vector<std::wstring> asDescriptions;
    while (!std::feof(pFile))
    {
        // Cleared so that text from the previous line cannot pass for a new line at the end of the
        // file.
        aBuf[0] = 0;
        reader.ReadLineIntoBuf(aBuf, 2048);
        if (std::feof(pFile) && !aBuf[0])
            break;
        std::wstring sLine = tUnescapeXMLCharRefs(aBuf);
        if (sLine == L"%%")
        {
            if (nType == kLanguage)
                for (const std::wstring& sName : asDescriptions)
                {
                    // With the descriptions "Spanish" and "Castilian" under "es", both names map
                    // to "es", while a lookup of "es-MX" gives "Spanish", the first pair stored.
                    m_NameTable[sName] = sSubtag;
                    m_aLanguages.emplace_back(sSubtag, sName);
                }
            nType = kNoRecord;
            continue;
        }
        if (nType == kNoRecord)
        {
            // A type not in the table, such as "Type: extlang", leaves nType at kNoRecord, so the
            // rest of that record is passed over.
            for (int t = 0; t < static_cast<int>(sizeof(g_aTypes) / sizeof(g_aTypes[0])); ++t)
                if (sLine == g_aTypes[t].sTypeLine)
                {
                    nType = t;
                    sSubtag.clear();
                    asDescriptions.clear();
                    break;
                }
            continue;
        }
        // Other lines (continuations, fields of later registry revisions)
        // contain none of the labels and are skipped.
        for (const wchar_t* const* p = g_aTypes[nType].asLabels; *p; ++p)
        {
            if (sLine.find(*p) == std::wstring::npos)
                continue;
            if (nType == kLanguage && p - g_aTypes[nType].asLabels < 2)
            {
                std::wstring sValue = sLine;
                tStrReplaceW(sValue, *p, L"", true);
                if (p == g_aTypes[nType].asLabels)
                    sSubtag = sValue;
                else
                    asDescriptions.push_back(sValue);
            }
            break;
        }
    }
    tCloseTextFile(pFile);
}

std::wstring tcLanguageList::GetLanguageCode(const std::wstring& sName) const
{
    auto it = m_NameTable.find(sName);
    return it == m_NameTable.end() ? sName : it->second;
}

std::wstring tcLanguageList::GetLanguageFromCode(const std::wstring& sCode) const
{
    std::wstring sPrimary = tStrBeforeFirst(sCode, L'-');
    // A linear scan in stored order, which makes the first description win.
    for (const auto& p : m_aLanguages)
        if (p.first == sPrimary)
            return p.second;
    return std::wstring();
}
